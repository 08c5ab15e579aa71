// Reads the driver's command line into its options (options.h), refusing through the usage what it
// does not take: an unknown option or value, a missing value, options that do not go together.
#include "options.h"

#include "fault_runs.h"
#include "player_follower.h"
#include "player_match.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace whole_program::driver {

// Being noreturn, it lets the callers below carry on after a failed check without a return or a
// fallback value.
[[noreturn]] void usage(const std::string& why) {
    // The reason goes in as an argument and not as the format, since it can hold text from the
    // command line: a percent sign in it prints as it stands.
    std::fprintf(stderr, "whole_program_driver: %s\n", why.c_str());
    std::fprintf(stderr, "usage: whole_program_driver --program P --image F --work DIR [--expect-through STAGE] "
                         "[--skip STAGE]... [--expect-stop TEXT] [--compare-frames N] [--digests-may-differ] "
                         "[--validation-layer required|if-found|off] [--run-guard SECONDS] "
                         "[--player-match keyboard|pad [--player-through STAGE] [--player-restart "
                         "[--player-step-down]] [--player-stops-at STAGE] [--player-mirror] [--default-size]] | "
                         "--present-frames | --fault RUN\n");
    std::exit(2);
}

namespace {

Stage stage_argument(const std::string& name) {
    const std::optional<Stage> stage = whole_program::stage_by_name(name);
    if (!stage) {
        usage("no stage named " + name);
    }
    // Reached only with a stage found, as usage() does not come back; the dereference relies on
    // that.
    return *stage;
}

// The value among `choices` that `value` names; any other ends the driver through usage() with `why`.
template <typename Value, std::size_t count>
Value choice_argument(const std::string& value, const std::pair<const char*, Value> (&choices)[count],
                      const std::string& why) {
    // The comparison is of std::string with a C string, so it goes by the text and not by the
    // pointer, and the whole word must match, case included.
    const auto named =
        std::find_if(std::begin(choices), std::end(choices), [&value](const auto& c) { return value == c.first; });
    if (named == std::end(choices)) {
        usage(why);
    }
    return named->second;
}

// Every player's stage by name: the mirror picks' way holds the README's and two more.
std::vector<whole_program::PlayerStage> all_player_stages() {
    // The widest list is needed because a stage's name is checked as soon as its option is read,
    // when a --player-mirror further along the line has not been seen yet.
    return whole_program::player_match_stages(whole_program::DataFolder::New, whole_program::MatchEnd::OnTime,
                                              whole_program::Picks::Mirror);
}

} // namespace

// Works in two steps: the loop stores each option as it comes, and the checks of options against
// each other wait until after it, so the order on the command line does not matter. A repeated
// option with a value replaces the earlier one, except --skip, which adds to a set.
Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The options that take no value.
        constexpr std::pair<const char*, bool Options::*> switches[] = {
            {"--digests-may-differ", &Options::digests_may_differ}, {"--player-restart", &Options::player_restart},
            {"--player-step-down", &Options::player_step_down},     {"--present-frames", &Options::present_frames},
            {"--player-mirror", &Options::player_mirror},           {"--default-size", &Options::default_size},
        };
        const auto flag =
            std::find_if(std::begin(switches), std::end(switches), [&arg](const auto& s) { return arg == s.first; });
        // Switches are dealt with before the check for a value, so one may stand last on the line.
        if (flag != std::end(switches)) {
            o.*(flag->second) = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("missing value after " + arg);
        }
        // Moves i past the value, so that the loop goes on at the next option. The value is taken
        // whatever it looks like: "--skip --work" asks for a stage named "--work".
        const std::string value = argv[++i];
        if (arg == "--program") {
            o.program = value;
        } else if (arg == "--image") {
            o.image = value;
        } else if (arg == "--work") {
            o.work = value;
        } else if (arg == "--expect-through") {
            o.through = stage_argument(value);
        } else if (arg == "--skip") {
            o.skipped.insert(stage_argument(value));
        } else if (arg == "--expect-stop") {
            o.expect_stop = value;
        } else if (arg == "--compare-frames") {
            o.compare_frames = static_cast<std::size_t>(std::stoul(value));
        } else if (arg == "--validation-layer") {
            constexpr std::pair<const char*, Validation> layers[] = {
                {"required", Validation::required}, {"if-found", Validation::if_found}, {"off", Validation::off}};
            o.validation = choice_argument(value, layers, "--validation-layer takes required, if-found or off");
        } else if (arg == "--run-guard") {
            o.run_guard = std::chrono::seconds(std::stoul(value));
        } else if (arg == "--player-match") {
            constexpr std::pair<const char*, PlayerDevice> devices[] = {{"keyboard", PlayerDevice::keyboard},
                                                                        {"pad", PlayerDevice::pad}};
            o.player = choice_argument(value, devices, "--player-match takes keyboard or pad");
        } else if (arg == "--player-through") {
            // PlayerMatchFollower's constructor runs through all its stages when it does not find
            // the name, so a misspelt one has to be refused here.
            if (!PlayerMatchFollower::valid_through(all_player_stages(), value)) {
                usage("no player stage named " + value);
            }
            o.player_through = value;
        } else if (arg == "--fault") {
            if (!whole_program::is_fault_run(value)) {
                usage("no fault run named " + value);
            }
            o.fault = value;
        } else if (arg == "--player-stops-at") {
            if (!PlayerMatchFollower::valid_through(all_player_stages(), value)) {
                usage("no player stage named " + value);
            }
            o.player_stops_at = value;
        } else {
            usage("unknown option " + arg);
        }
    }
    // Comes before the paths are made absolute, while an option left out still shows as an empty
    // path.
    if (o.program.empty() || o.image.empty() || o.work.empty()) {
        usage("--program, --image and --work are needed");
    }
    if (o.present_frames && (o.player != PlayerDevice::none || !o.expect_stop.empty())) {
        usage("--present-frames is a run of its own");
    }
    // An empty string stands for an option not given. --player-step-down is not in the list
    // because the next check ties it to --player-restart, which is.
    if (o.player == PlayerDevice::none && (o.player_restart || !o.player_stops_at.empty() ||
                                           !o.player_through.empty() || o.player_mirror || o.default_size)) {
        usage("--player-through, --player-restart, --player-stops-at, --player-mirror and --default-size go with "
              "--player-match");
    }
    if (o.player_step_down && !o.player_restart) {
        usage("--player-step-down goes with --player-restart");
    }
    // Both sides must agree: the stage is left out exactly when there is no player or no expected
    // stop. With pad and --expect-stop but no stage, the left is true and the right false, so it
    // is refused; with --expect-stop alone both are true and it passes.
    if (o.player_stops_at.empty() != (o.player == PlayerDevice::none || o.expect_stop.empty())) {
        usage("a player's run with --expect-stop needs --player-stops-at, and only it");
    }
    // The program starts in its run's folder.
    o.program = fs::absolute(o.program);
    o.image = fs::absolute(o.image);
    // absolute() does not look at the disk, so the folder need not exist yet.
    o.work = fs::absolute(o.work);
    return o;
}

} // namespace whole_program::driver

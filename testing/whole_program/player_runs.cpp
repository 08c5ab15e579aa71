// The player's runs (player_runs.h): the player's stages played on one start of the program, and the
// match's records checked in the report and the save image after each match.
#include "player_runs.h"

#include "player_follower.h"
#include "player_inputs.h"
#include "player_match.h"
#include "session.h"
#include "stages.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace whole_program::driver {

namespace {

// The outcome counts of list characters 1 and 2 (the match's two, the player's and the computer's)
// in the save image's outcome block: each its first (wins), second (losses) and third (draws).
using SavedCounts = std::array<std::array<std::uint32_t, 3>, 2>;
SavedCounts saved_counts(const std::string& save) {
    SavedCounts counts{};
    const std::size_t at = tvn2::fesave::save_ram_image_offset + tvn2::fesave::outcome_block;
    if (save.size() < at + tvn2::fesave::outcome_block_bytes) {
        return counts;
    }
    const auto* block = reinterpret_cast<const std::uint8_t*>(save.data() + at);
    for (std::uint32_t character = 1; character <= 2; ++character) {
        for (std::uint32_t kind = 0; kind < 3; ++kind) {
            counts[character - 1][kind] =
                tvn2::fesave::saved_outcome_count(block, tvn2::fesave::outcome_block_bytes, character, kind);
        }
    }
    return counts;
}

std::string counts_text(const SavedCounts& c) {
    const auto one = [](const std::array<std::uint32_t, 3>& k) {
        return std::to_string(k[0]) + "/" + std::to_string(k[1]) + "/" + std::to_string(k[2]);
    };
    return one(c[0]) + " and " + one(c[1]);
}

// Saves the picture the follower's stage wants now, as <folder>/<stage>.ppm.
void save_due_picture(Display* display, Window window, PlayerMatchFollower& follower, const fs::path& folder) {
    if (const std::string due = follower.take_picture_due(); !due.empty() && window != 0) {
        save_window_picture(display, window, folder / (due + ".ppm"));
    }
}

// One run of the player's stages: the program started on `run` (its folder new or kept), the
// follower's inputs held, its pictures saved in `pictures`, its end checked. False when a stage was
// not reached (the problem is in `outcome`). `save_at_start` takes the save image as the player's
// stages began.
bool play_stages(const Options& o, Display* display, Run& run, PlayerMatchFollower& follower, const fs::path& pictures,
                 bool expect_stop, Outcome& outcome, std::optional<std::string>& save_at_start) {
    const bool validation = o.validation == Validation::required;
    PlayerInputs inputs(display, o.player, run.pad_commands);
    const fs::path save = run.folder / "data" / program_folder / save_file;
    fs::create_directories(pictures);
    RunHooks hooks;
    hooks.each_pass = [&](Window window, bool second) {
        if (second && follower.in_player_stages()) {
            const std::string bytes = read_file(save);
            if (!save_at_start) {
                save_at_start = bytes;
            }
            follower.set_save_changed(bytes != *save_at_start);
        }
        save_due_picture(display, window, follower, pictures);
        if (window != 0 && follower.wants_figure()) {
            if (const std::optional<float> arms = player_arms(display, window)) {
                follower.on_figure(*arms);
            }
        }
        const std::set<PlayerInput> wanted = follower.take_held();
        inputs.apply(wanted, window, follower.brief_inputs());
    };
    hooks.before_close = [&](Window window) { inputs.release_all(window); };
    follow(o, run, follower, display, validation, 0, expect_stop, outcome, hooks);
    print_outcome(run, follower);
    if (expect_stop) {
        return true;
    }
    if (follower.progress() == StageFollower::Progress::Failed) {
        outcome.problem(run.name + ": " + follower.failure() + "; the program's last message: " + run.last_message);
        return false;
    }
    if (follower.progress() == StageFollower::Progress::Following) {
        const std::string at = follower.current_stage(), reached = follower.reached();
        outcome.problem(run.name + ": the last stage not reached: the run ended in stage " +
                        (at.empty() ? std::string("(none)") : at) + " after reaching " +
                        (reached.empty() ? std::string("no stage") : reached) + "; passed: " + follower.passed_text() +
                        "; last " + follower.last_words() + "; the program's last message: " + run.last_message);
        return false;
    }
    return true;
}

// The match's records after a run of the player's stages: the history's first row in the report,
// and the outcome counts of the match's characters in the save, each one more than `before` held
// in the kind of the match's outcome: a draw for each (decided on time), or a win for the computer's
// and a loss for the player's (stepped down). False (with the problem in `outcome`) when they are not.
bool records_written(const std::string& name, const PlayerMatchFollower& follower, const std::string& saved,
                     const std::string& before, whole_program::MatchEnd end, Outcome& outcome) {
    const std::uint32_t first = follower.last_word("history0_a").value_or(0);
    const std::uint32_t second = follower.last_word("history0_b").value_or(0);
    const SavedCounts now = saved_counts(saved), then = saved_counts(before);
    SavedCounts wanted = then;
    if (end == whole_program::MatchEnd::OnTime) {
        ++wanted[0][2];
        ++wanted[1][2];
    } else {
        ++wanted[0][1];
        ++wanted[1][0];
    }
    std::printf("[%s] the match's records: history row 0 of characters 0x%04X and 0x%04X; wins/losses/draws %s "
                "(%s before)\n",
                name.c_str(), first, second, counts_text(now).c_str(), counts_text(then).c_str());
    if (first == 0 || second == 0) {
        outcome.problem(name + ": the match history's first row is empty after the match");
        return false;
    }
    if (now != wanted) {
        outcome.problem(name + ": the save's outcome counts of the match's characters are " + counts_text(now) +
                        ", not " + counts_text(wanted) +
                        (end == whole_program::MatchEnd::OnTime
                             ? " (a draw for each)"
                             : " (a loss for the player's, a win for the computer's)"));
        return false;
    }
    return true;
}
} // namespace

void follow_player(const Options& o, Display* display, const whole_program::ImageFont* font, Run run, Run again,
                   Outcome& outcome) {
    const bool validation = o.validation == Validation::required;
    if (validation && !loader_finds_validation_layer()) {
        outcome.problem(std::string("the Vulkan loader does not find the validation layer ") + validation_layer);
        return;
    }
    run.original_resolution = !o.default_size;
    run.default_size = o.default_size;
    if (o.player == PlayerDevice::pad) {
        run.pad_commands = run.folder / "pad_commands.txt";
    }
    const std::vector<whole_program::PlayerStage> stages = whole_program::player_match_stages(
        whole_program::DataFolder::New, whole_program::MatchEnd::OnTime,
        o.player_mirror ? whole_program::Picks::Mirror : whole_program::Picks::Different);
    const std::string through = o.player_through.empty() ? stages.back().name : o.player_through;
    PlayerMatchFollower follower(stages, through);
    follower.set_image_font(font);
    const fs::path save = run.folder / "data" / program_folder / save_file;
    std::optional<std::string> save_at_start;
    const bool expect_stop = !o.expect_stop.empty();
    std::printf("[player] driven by the %s through stage %s%s\n",
                o.player == PlayerDevice::pad ? "test pad" : "keyboard", through.c_str(),
                validation ? ", under the Vulkan validation layer" : "");
    const bool played = play_stages(o, display, run, follower, run.folder, expect_stop, outcome, save_at_start);
    if (expect_stop) {
        // The program stopped by itself (follow checked its status and message): at the stage named.
        const std::string at = follower.current_stage();
        std::printf("[player] the program stopped during stage %s\n", at.empty() ? "(none)" : at.c_str());
        if (follower.progress() == StageFollower::Progress::Failed) {
            outcome.problem("player: " + follower.failure() + "; the program's last message: " + run.last_message);
        } else if (at != o.player_stops_at) {
            outcome.problem("player: the program stopped during stage " + (at.empty() ? "(none)" : at) + ", not " +
                            o.player_stops_at + "; passed: " + follower.passed_text());
        }
        return;
    }
    if (!played || !o.player_restart) {
        return;
    }
    const std::string saved = read_file(save);
    if (!records_written("player", follower, saved, save_at_start.value_or(std::string{}),
                         whole_program::MatchEnd::OnTime, outcome)) {
        return;
    }
    // Started again on the same data folder (as a player does the next day): the records are there
    // (the power-on count goes on from the save), and a second match is played there by the same
    // way, set up as the first, decided and recorded as the first.
    again.folder = run.folder;
    again.report = run.folder / "report_restart.txt";
    again.output = run.folder / "output_restart.txt";
    again.keep_folder = true;
    again.original_resolution = true;
    again.pad_commands = run.pad_commands;
    const whole_program::MatchEnd second_end =
        o.player_step_down ? whole_program::MatchEnd::SteppedDown : whole_program::MatchEnd::OnTime;
    std::vector<whole_program::PlayerStage> second_stages =
        whole_program::player_match_stages(whole_program::DataFolder::Kept, second_end);
    second_stages.insert(second_stages.begin(),
                         whole_program::records_kept_stage(follower.last_word("power_on").value_or(0)));
    PlayerMatchFollower kept(second_stages, through);
    std::optional<std::string> kept_at_start;
    kept.set_image_font(font);
    std::printf("[restart] the program started again on the same data folder, for a second match%s\n",
                o.player_step_down ? " decided before time by the step down" : "");
    if (!play_stages(o, display, again, kept, run.folder / "second-match", false, outcome, kept_at_start)) {
        return;
    }
    // The save as the restart found it still held the first match's counts.
    if (const SavedCounts kept_counts = saved_counts(kept_at_start.value_or(std::string{}));
        kept_counts != saved_counts(saved)) {
        outcome.problem("restart: the save's outcome counts of the match's characters were " +
                        counts_text(kept_counts) + " after the restart, not what the first match left");
        return;
    }
    records_written("restart", kept, read_file(save), saved, second_end, outcome);
}

} // namespace whole_program::driver

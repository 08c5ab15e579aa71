// The attract runs (attract_runs.h): the attract cycle followed through its stages and digested twice,
// the two runs' frames compared; and the run that must stop by itself.
#include "attract_runs.h"

#include "session.h"
#include "stages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace whole_program::driver {

bool follow_attract(const Options& o, Display* display, Run first, Run second, Outcome& outcome) {
    // The loader is asked only when validation is not off; with a setting other than required, a
    // missing layer merely leaves the second run without it.
    const bool validation = o.validation != Validation::off && loader_finds_validation_layer();
    if (o.validation == Validation::required && !validation) {
        // Asked for and not there: the runs would not show what they are for.
        std::printf("FAILED: the Vulkan loader does not find the validation layer %s (no manifest of it in "
                    "the loader's search paths)\nwhole_program_driver: failed\n",
                    validation_layer);
        return false;
    }
    first.original_resolution = true;
    StageFollower follower(o.through, o.skipped);
    follow(o, first, follower, display, false, 0, false, outcome);
    print_outcome(first, follower);
    // A failed stage and a run that ended while still following are reported apart. Neither
    // returns early: the frames digested so far are still compared below.
    if (follower.progress() == StageFollower::Progress::Failed) {
        outcome.problem("first: " + follower.failure() + "; the program's last message: " + first.last_message);
    } else if (follower.progress() == StageFollower::Progress::Following) {
        outcome.problem("first: stage of the run not reached; passed: " + follower.passed_text() + "; last " +
                        follower.last_words() + "; the program's last message: " + first.last_message);
    }
    // The frames compared: every one through the end of the first demo match (the front end's
    // return), or the count asked for.
    std::size_t compare = o.compare_frames;
    // A count of 0 means up to the end of the first demo match, taken from the number of frames at
    // the FrontEndReturns stage. If that stage was not reached, compare stays 0, which also skips
    // the second run and the frame-count complaints below.
    if (compare == 0) {
        const std::optional<std::uint64_t> end = follower.frames_at(Stage::FrontEndReturns);
        if (!end) {
            outcome.problem("first: the first demo match did not end: no frames to compare");
        }
        compare = end ? static_cast<std::size_t>(*end) : 0;
    }
    // The second run only digests: as many frames as the first gave, up to the compared count.
    const std::size_t wanted = std::min(compare, first.digests.size());
    // This follower's progress is not judged below: the second run counts by its digests alone.
    StageFollower digests_only(Stage::Boot, {});
    if (wanted > 0) {
        follow(o, second, digests_only, display, validation, wanted, false, outcome);
        print_outcome(second, digests_only);
        std::puts(validation                        ? "[second] ran under the Vulkan validation layer"
                  : o.validation == Validation::off ? "[second] ran without the Vulkan validation layer"
                                                    : "[second] the Vulkan loader does not find the validation "
                                                      "layer: ran without it");
    }
    if (wanted < compare) {
        outcome.problem("the first run gave " + std::to_string(first.digests.size()) + " frames, fewer than the " +
                        std::to_string(compare) + " compared");
    }
    if (second.digests.size() < wanted) {
        outcome.problem("the second run gave " + std::to_string(second.digests.size()) + " frames of " +
                        std::to_string(wanted));
    }
    // first_other is a frame number counted from 1, so that 0 can mean no difference. The loop
    // goes on past the first mismatch: if only index 41 of 100 differs, same ends at 99 and
    // first_other at 42. It stops at the shorter list, since the second run may have given fewer
    // frames than wanted.
    std::size_t same = 0, first_other = 0;
    for (std::size_t i = 0; i < std::min(wanted, second.digests.size()); ++i) {
        if (first.digests[i] == second.digests[i]) {
            ++same;
        } else if (first_other == 0) {
            first_other = i + 1;
        }
    }
    if (first_other != 0) {
        const std::string text = std::to_string(same) + " of the first " + std::to_string(wanted) +
                                 " frames submit the same display lists in both runs; frame " +
                                 std::to_string(first_other) + " is the first that differs";
        // When the options allow differing digests, the same text is printed as a note and the
        // outcome is left alone.
        if (o.digests_may_differ) {
            std::printf("note: %s\n", text.c_str());
        } else {
            outcome.problem(text);
        }
    } else if (wanted > 0) {
        std::printf("the first %zu frames submit the same display lists in both runs\n", wanted);
    }
    const std::string save_a = read_file(first.folder / "data" / program_folder / save_file);
    const std::string save_b = read_file(second.folder / "data" / program_folder / save_file);
    // Differing saves are only noted and do not fail the outcome. The check on wanted matters
    // because without a second run there is no second save to compare.
    if (wanted > 0 && save_a != save_b) {
        std::puts("note: the two runs' save images differ");
    }
    // True means that the runs were not refused, not that they passed: problems found on the way
    // are in outcome, from which the caller takes its verdict.
    return true;
}

void follow_stop(const Options& o, Display* display, Run run, Outcome& outcome) {
    run.original_resolution = true; // where and how the run stops does not depend on it
    // The follower aims at a late stage, but a run that ends before it is no problem here, unlike
    // in follow_attract; only a failed stage is reported.
    StageFollower follower(Stage::SecondAttract, {Stage::MenusDrawn});
    follow(o, run, follower, display, false, 0, true, outcome);
    print_outcome(run, follower);
    if (follower.progress() == StageFollower::Progress::Failed) {
        outcome.problem("stop: " + follower.failure());
    }
    // WEXITSTATUS has a meaning only after a normal exit, so a run ended by a signal is printed as
    // -1.
    std::printf("[stop] the program stopped after stage %s with status %d\n",
                follower.last_passed() ? whole_program::stage_name(*follower.last_passed()) : "(none)",
                WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1);
}

} // namespace whole_program::driver

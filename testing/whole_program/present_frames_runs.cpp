// The present-frames runs (present_frames_runs.h): the match on a new data folder decided on time,
// then on the kept folder decided before time, each presented frame judged as it comes.
#include "present_frames_runs.h"

#include "player_follower.h"
#include "player_inputs.h"
#include "present_frames.h"
#include "session.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace whole_program::driver {

namespace {

// One run of the present-frames stages: the program started on `run` (its folder new or kept)
// without lock-step and with its present capture on, the test pad's inputs held, each frame it
// presents judged as it comes (present_frames.h), its outputs in `results`. False when a stage was
// not reached; the problems, a frame's that failed among them, are in `outcome`.
bool judge_present_frames(const Options& o, Display* display, const whole_program::ImageFont* font, Run& run,
                          whole_program::DataFolder folder, whole_program::MatchEnd end, const fs::path& results,
                          Outcome& outcome) {
    run.original_resolution = true;
    run.lockstep = false;
    // Every present from the first the capture takes (the 240th) is written as a picture.
    run.environment = {{"JTN_PRESENT_LUM", "1"},
                       {"JTN_BMP_START", "240"},
                       {"JTN_BMP_COUNT", "1000000000"},
                       {"JTN_LUM_END", "1000000000"}};
    std::vector<whole_program::PlayerStage> stages = whole_program::present_frame_stages(folder, end);
    if (run.keep_folder) {
        stages.insert(stages.begin(), whole_program::records_kept_stage(run.power_ons_before));
    }
    PlayerMatchFollower follower(stages, stages.back().name);
    follower.set_image_font(font);
    PlayerInputs inputs(display, PlayerDevice::pad, run.pad_commands);
    whole_program::PresentedFrameJudge judge(run.folder, results, end, font);
    const fs::path save = run.folder / "data" / program_folder / save_file;
    std::optional<std::string> save_at_start;
    RunHooks hooks;
    hooks.each_pass = [&](Window window, bool second) {
        judge.set_cast(follower.cast());
        judge.take(follower.current_stage());
        if (second && follower.in_player_stages()) {
            const std::string bytes = read_file(save);
            if (!save_at_start) {
                save_at_start = bytes;
            }
            follower.set_save_changed(bytes != *save_at_start);
        }
        inputs.apply(follower.take_held(), window, follower.brief_inputs());
    };
    hooks.before_close = [&](Window window) {
        judge.take(follower.current_stage());
        inputs.release_all(window);
    };
    follow(o, run, follower, display, false, 0, false, outcome, hooks);
    print_outcome(run, follower);
    const std::string problems = judge.problems();
    std::printf("[%s] judged %zu presented frames (each one's contents in %s):\n%s", run.name.c_str(), judge.judged(),
                (results / "frames.csv").c_str(), judge.summary().c_str());
    run.power_ons_before = follower.last_word("power_on").value_or(0);
    const bool ok = follower.progress() == StageFollower::Progress::Passed;
    if (!ok) {
        outcome.problem(run.name + ": " +
                        (follower.progress() == StageFollower::Progress::Failed
                             ? follower.failure()
                             : "stage " + stages.back().name + " not reached; passed: " + follower.passed_text() +
                                   "; last " + follower.last_words()) +
                        "; the program's last message: " + run.last_message);
    }
    if (!problems.empty()) {
        outcome.problem(run.name + ": " + problems);
    }
    return ok;
}
} // namespace

void follow_present_frames(const Options& o, Display* display, const whole_program::ImageFont* font, Run run,
                           Outcome& outcome) {
    run.pad_commands = run.folder / "pad_commands.txt";
    std::printf("[frames] the test pad's way into the match without lock-step; every presented frame from the "
                "introduction to the result display judged\n");
    if (!judge_present_frames(o, display, font, run, whole_program::DataFolder::New, whole_program::MatchEnd::OnTime,
                              run.folder, outcome)) {
        return;
    }
    Run again;
    again.name = "frames-kept";
    again.folder = run.folder;
    again.report = run.folder / "report_restart.txt";
    again.output = run.folder / "output_restart.txt";
    again.pad_commands = run.pad_commands;
    again.keep_folder = true;
    again.power_ons_before = run.power_ons_before;
    std::printf("[frames-kept] the program started again on the same data folder, for a second match decided "
                "before time by the step down\n");
    judge_present_frames(o, display, font, again, whole_program::DataFolder::Kept, whole_program::MatchEnd::SteppedDown,
                         run.folder / "second-match", outcome);
}

} // namespace whole_program::driver

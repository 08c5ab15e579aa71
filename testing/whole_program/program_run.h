// One run of the program as the driver makes it: started on a folder of its own with the game report
// on, its window found and made smaller, the report followed pass by pass until its follower ends,
// the window closed as a player does ("Quit" chosen in the prompt), and its end checked (exit
// status, crash and sanitizer reports, the runtime's shutdown, the validation layer, the save image).
#pragma once

#include "options.h"
#include "session.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program::driver {

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";
constexpr const char* save_file = "saves/tvn.tvn2.jp.bin";

// True when the Vulkan loader lists the validation layer: its manifest lies in one of the loader's
// search paths (the system's and the user's layer folders, VK_LAYER_PATH, VK_ADD_LAYER_PATH) and
// names it. The program started with the same environment finds it there too.
bool loader_finds_validation_layer();

// One start of the program: its folder and files, how it is started, its process and its end, and
// what it gave (the frames' digests, its output).
struct Run {
    std::string name;
    fs::path folder, report, output;
    pid_t child = -1;
    int status = 0;
    bool exited = false;
    std::vector<std::uint64_t> digests;
    std::string text; // the program's output, and its logs
    // The run renders at the game's own resolution (a graphics setting written into its fresh data
    // folder before the start), which the software Vulkan driver draws several times faster than
    // the window-sized default; the display lists the game submits do not depend on it.
    bool original_resolution = false;
    // The test pad's command file (JTN_TEST_PAD), made empty at the start; none: no pad.
    fs::path pad_commands;
    // Started on the data folder a run before left (the program started again), not a fresh one.
    bool keep_folder = false;
    // The window left at the program's own size, as a player's is.
    bool default_size = false;
    // The program's last line of output when its follower stopped following (before the window was
    // closed), for the report of a failed run.
    std::string last_message;
    // Lock-step (JTN_LOCKSTEP); without it the game is paced by the host's clock, as a player runs it.
    bool lockstep = true;
    // The game's count of power-ons when the run ended, which a run on its kept folder goes on from.
    std::uint32_t power_ons_before = 0;
    std::vector<std::pair<std::string, std::string>> environment; // set besides the run's own
};

// The problems of the driver's runs; the driver fails when there is one.
struct Outcome {
    bool ok = true;
    std::vector<std::string> problems;
    void problem(const std::string& text) {
        ok = false;
        problems.push_back(text);
    }
};

// What a run's follower may do besides reading the report: act once per pass of the loop (after the
// new lines; `second` when a second line came), and before the window is closed.
struct RunHooks {
    std::function<void(Window window, bool second)> each_pass;
    std::function<void(Window window)> before_close;
};

// Follows a run until the follower (a StageFollower or a PlayerMatchFollower) ends (or, with
// `frames_wanted`, until that many frames were digested), then closes the window and waits for the
// end. With `expect_stop` the program must end by itself.
template <typename Follower>
void follow(const Options& o, Run& run, Follower& follower, Display* display, bool validation,
            std::size_t frames_wanted, bool expect_stop, Outcome& outcome, const RunHooks& hooks = {});

// Prints the stages a run passed, its follower's last words and its count of digested frames.
template <typename Follower> void print_outcome(const Run& run, const Follower& follower);

} // namespace whole_program::driver

// The whole-program driver's options, read from its command line:
//
//   whole_program_driver --program P --image F --work DIR [--expect-through STAGE] [--skip STAGE]...
//                        [--expect-stop TEXT] [--compare-frames N] [--digests-may-differ]
//                        [--validation-layer required|if-found|off] [--run-guard SECONDS]
//                        [--player-match keyboard|pad [--player-through STAGE] [--player-restart
//                                                     [--player-step-down]] [--player-stops-at STAGE]
//                                                     [--player-mirror] [--default-size]]
//                        | --present-frames | --fault RUN
//
// With --expect-stop, one run must end by itself with exit status 1, no crash report and TEXT in
// its output; the stage it reached is reported. --compare-frames N compares the first N frames in
// place of those through the first demo match. --digests-may-differ reports frames whose digests
// differ between the runs without failing. With --validation-layer required a second run without
// the layer loaded fails the test. --run-guard sets the wall-clock guard against a hung run (900
// seconds). Without a display the driver exits with 77 (skipped).
//
// With --player-match, one run is driven as a player drives it (player_match.h): through screen 0,
// then the player's stages, their inputs held as keys sent through the X server (keyboard) or as
// commands to the test build's pad (pad: JTN_TEST_PAD names a command file in the run's folder, to
// which the driver appends lines), through the stage --player-through names (all of them, by
// default), saving a picture of the window for the stages that want one as <stage>.ppm in the run's
// folder, and reading back the regions of the screen that its stages compare; the run's end is
// checked as the attract run's, and with --validation-layer required it runs under the layer.
// --player-restart then checks the match's records (the history's first row in the report, the
// characters' draw counts in the save) and starts the program again on the same data folder, where
// the game must take its save back (its count of power-ons goes on, the save still holds the
// counts) and a second match is played by the same way (the kept folder's), its pictures in the
// folder's second-match/, its records written on top of the first's; with --player-step-down that
// match is decided before time by the README's step down (player_match.h, MatchEnd), and its
// records are the computer's win and the player's loss. With --expect-stop TEXT, the run must
// instead stop by itself with TEXT during the stage --player-stops-at names. --player-mirror picks
// GREEN for both sides (player_match.h, Picks::Mirror); --default-size keeps the program's window
// at its own size (1280 x 960) and its default settings (the resolution following the window).
//
// With --present-frames, one run is driven by the test pad into the match without lock-step, with
// the program's present capture on, and every frame it presents in the match and its result display
// is judged (present_frames.h).
//
// With --fault RUN, one of the runs of the program under faults (fault_runs.h) is made instead.
#pragma once

#include "stages.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace whole_program::driver {

namespace fs = std::filesystem;

enum class Validation { required, if_found, off };
enum class PlayerDevice { none, keyboard, pad };

struct Options {
    fs::path program, image, work;
    Stage through = Stage::SecondAttract;
    std::set<Stage> skipped;
    std::string expect_stop;
    std::size_t compare_frames = 0; // 0: every frame through the end of the first demo match
    bool digests_may_differ = false;
    Validation validation = Validation::if_found;
    std::chrono::seconds run_guard{900};
    PlayerDevice player = PlayerDevice::none;
    std::string player_through;
    bool player_restart = false;
    bool player_step_down = false; // the second match decided before time, by the README's step down
    bool player_mirror = false;    // both sides pick GREEN
    bool default_size = false;     // the window and the graphics settings left as the program has them
    std::string player_stops_at;
    std::string fault;           // a run of fault_runs.h in place of the above
    bool present_frames = false; // the run that judges every presented frame of the match
};

// Prints `why` and the usage to stderr and exits with status 2.
[[noreturn]] void usage(const std::string& why);

// The options of the command line, the paths made absolute; a wrong or missing one ends the driver
// through usage().
Options parse_options(int argc, char** argv);

} // namespace whole_program::driver

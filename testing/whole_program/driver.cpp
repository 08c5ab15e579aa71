// Runs the real program on a cartridge image as a player would start it (JTN_AUTOBOOT, a fresh data
// folder, no launcher, no input) with the game report on and the runtime in lock-step
// (JTN_LOCKSTEP: the guest's time counts VI ticks, and each tick waits for the guest to settle, so
// that a run depends on the image alone, whatever the host's speed), and follows the stages of the
// run (stages.h) from the report. Then it closes the window as a player does (the window's close button,
// then "Quit" in the prompt, answered by keys through the X server) and checks the end: the program
// ends by itself with exit status 0, no crash or sanitizer report, every thread joined, the save
// image valid. A second run of the same image must submit the same display lists (and the bytes
// they read) for every frame through the end of the first demo match. The long first run draws at
// the game's own resolution (its data folder holds only that graphics setting); the second starts
// from an empty data folder, with the default settings, and has the Vulkan validation layer on
// when the Vulkan loader finds it (it slows the software driver several times over), and no
// validation error may appear. Once the program's window is up, the driver makes it smaller, as a
// player may resize it: the software driver draws every frame's picture at the window's size. A
// run at the game's own resolution gets a window of the picture's own size (320 x 240, the
// picture shown texel for texel); the run with the default settings gets 640 x 480, which it
// renders at twice the game's resolution; a player's run with --default-size keeps the program's
// own size and settings.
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
#include "fault_runs.h"
#include "image_text.h"
#include "player_follower.h"
#include "player_match.h"
#include "present_frames.h"
#include "session.h"
#include "stages.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vulkan/vulkan.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using whole_program::find_window;
using whole_program::ignore_x_errors;
using whole_program::player_arms;
using whole_program::PlayerInput;
using whole_program::PlayerMatchFollower;
using whole_program::press_key;
using whole_program::program_folder;
using whole_program::read_file;
using whole_program::sanitizer_report;
using whole_program::save_image_valid;
using whole_program::save_window_picture;
using whole_program::send_close_request;
using whole_program::Stage;
using whole_program::StageFollower;
using whole_program::window_has_content;

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";
constexpr const char* save_file = "saves/tvn.tvn2.jp.bin";
// Guards against a hung process only; the stages are judged in frames of the game's own report.
constexpr auto silent_report_guard = 180s;
constexpr auto exit_guard = 90s;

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

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "whole_program_driver: %s\n", why.c_str());
    std::fprintf(stderr, "usage: whole_program_driver --program P --image F --work DIR [--expect-through STAGE] "
                         "[--skip STAGE]... [--expect-stop TEXT] [--compare-frames N] [--digests-may-differ] "
                         "[--validation-layer required|if-found|off] [--run-guard SECONDS] "
                         "[--player-match keyboard|pad [--player-through STAGE] [--player-restart "
                         "[--player-step-down]] [--player-stops-at STAGE] [--player-mirror] [--default-size]] | "
                         "--present-frames | --fault RUN\n");
    std::exit(2);
}

Stage stage_argument(const std::string& name) {
    const std::optional<Stage> stage = whole_program::stage_by_name(name);
    if (!stage) {
        usage("no stage named " + name);
    }
    return *stage;
}

// Every player's stage by name: the mirror picks' way holds the README's and two more.
std::vector<whole_program::PlayerStage> all_player_stages() {
    return whole_program::player_match_stages(whole_program::DataFolder::New, whole_program::MatchEnd::OnTime,
                                              whole_program::Picks::Mirror);
}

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
        if (flag != std::end(switches)) {
            o.*(flag->second) = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("missing value after " + arg);
        }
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
            if (value == "required") {
                o.validation = Validation::required;
            } else if (value == "if-found") {
                o.validation = Validation::if_found;
            } else if (value == "off") {
                o.validation = Validation::off;
            } else {
                usage("--validation-layer takes required, if-found or off");
            }
        } else if (arg == "--run-guard") {
            o.run_guard = std::chrono::seconds(std::stoul(value));
        } else if (arg == "--player-match") {
            if (value == "keyboard") {
                o.player = PlayerDevice::keyboard;
            } else if (value == "pad") {
                o.player = PlayerDevice::pad;
            } else {
                usage("--player-match takes keyboard or pad");
            }
        } else if (arg == "--player-through") {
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
    if (o.program.empty() || o.image.empty() || o.work.empty()) {
        usage("--program, --image and --work are needed");
    }
    if (o.present_frames && (o.player != PlayerDevice::none || !o.expect_stop.empty())) {
        usage("--present-frames is a run of its own");
    }
    if (o.player == PlayerDevice::none && (o.player_restart || !o.player_stops_at.empty() ||
                                           !o.player_through.empty() || o.player_mirror || o.default_size)) {
        usage("--player-through, --player-restart, --player-stops-at, --player-mirror and --default-size go with "
              "--player-match");
    }
    if (o.player_step_down && !o.player_restart) {
        usage("--player-step-down goes with --player-restart");
    }
    if (o.player_stops_at.empty() != (o.player == PlayerDevice::none || o.expect_stop.empty())) {
        usage("a player's run with --expect-stop needs --player-stops-at, and only it");
    }
    // The program starts in its run's folder.
    o.program = fs::absolute(o.program);
    o.image = fs::absolute(o.image);
    o.work = fs::absolute(o.work);
    return o;
}

// --- The validation layer ---------------------------------------------------------------------------

// True when the Vulkan loader lists the validation layer: its manifest lies in one of the loader's
// search paths (the system's and the user's layer folders, VK_LAYER_PATH, VK_ADD_LAYER_PATH) and
// names it. The program started with the same environment finds it there too.
bool loader_finds_validation_layer() {
    std::uint32_t count = 0;
    if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) {
        return false;
    }
    std::vector<VkLayerProperties> layers(count);
    if (vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) {
        return false;
    }
    layers.resize(count);
    return std::any_of(layers.begin(), layers.end(),
                       [](const VkLayerProperties& l) { return std::strcmp(l.layerName, validation_layer) == 0; });
}

// The loader's own line (VK_LOADER_DEBUG=layer) when it puts the layer into an instance.
std::string validation_layer_loaded_line() {
    return std::string("Insert instance layer \"") + validation_layer + "\"";
}

// --- The player's inputs ---------------------------------------------------------------------------

// Holds the console inputs a player stage asks for, as a person's keyboard does (key presses and
// releases through the X server, into the program's window) or through the test pad's commands
// (lines appended to its command file); the program's default bindings map both to the console's.
class PlayerInputs {
public:
    PlayerInputs(Display* display, PlayerDevice device, fs::path pad_commands)
        : display_(display), device_(device), pad_commands_(std::move(pad_commands)) {}

    // Presses what is wanted and not held, lets go of what is held and not wanted. The test pad taps
    // a `brief` input in one go, held for the game's own ticks (its commands run at the game's
    // ticks, which the report's lines may run ahead of), and lets go of nothing for it later.
    void apply(const std::set<PlayerInput>& wanted, Window window, const std::set<PlayerInput>& brief = {}) {
        for (auto it = held_.begin(); it != held_.end();) {
            if (wanted.count(*it) == 0) {
                if (tapped_.erase(*it) == 0) {
                    send(*it, false, window);
                }
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        for (const PlayerInput input : wanted) {
            if (!held_.insert(input).second) {
                continue;
            }
            if (device_ == PlayerDevice::pad && brief.count(input) != 0) {
                std::ofstream(pad_commands_, std::ios::app)
                    << command_of(input, true) << "\nwait " << whole_program::brief_press_ticks << '\n'
                    << command_of(input, false) << '\n';
                std::printf("[player] pad: tap %s\n", command_of(input, true).c_str());
                tapped_.insert(input);
            } else {
                send(input, true, window);
            }
        }
    }
    void release_all(Window window) { apply({}, window); }

private:
    // The keys and pad commands of the bindings' table (player_match.cpp), which the README quotes.
    static KeySym key_of(PlayerInput input) { return XStringToKeysym(whole_program::binding_of(input).keysym); }
    static std::string command_of(PlayerInput input, bool down) {
        const whole_program::PlayerBinding& b = whole_program::binding_of(input);
        return down ? b.pad_down : b.pad_up;
    }

    void send(PlayerInput input, bool down, Window window) {
        if (device_ == PlayerDevice::pad) {
            std::ofstream(pad_commands_, std::ios::app) << command_of(input, down) << '\n';
            std::printf("[player] pad: %s\n", command_of(input, down).c_str());
            return;
        }
        if (window != 0) {
            // As a person clicks into the window before typing.
            XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        }
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key_of(input)), down ? True : False, 0);
        XFlush(display_);
        std::printf("[player] key %s %s\n", XKeysymToString(key_of(input)), down ? "down" : "up");
    }

    Display* display_;
    PlayerDevice device_;
    fs::path pad_commands_;
    std::set<PlayerInput> held_;
    std::set<PlayerInput> tapped_; // held_ inputs the pad tapped, let go of by their own command
};

// --- One run --------------------------------------------------------------------------------------

// The size the driver gives the program's window (its own default is 1280 x 960): the game's
// picture's own for a run at the game's resolution, twice that for one with the default settings,
// whose resolution follows the window.
constexpr unsigned picture_window_width = 320, picture_window_height = 240;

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

// The last line of the program's output that is not empty.
std::string last_output_line(const std::string& text) {
    const std::size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) {
        return "(no output)";
    }
    const std::size_t newline = text.rfind('\n', end);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(begin, end + 1 - begin);
}

pid_t start_program(const Options& o, Run& run, bool validation) {
    std::error_code ec;
    if (!run.keep_folder) {
        fs::remove_all(run.folder, ec);
    }
    fs::create_directories(run.folder / "data");
    fs::create_directories(run.folder / "config");
    fs::create_directories(run.folder / "cache");
    if (run.original_resolution && !run.keep_folder) {
        fs::create_directories(run.folder / "data" / program_folder);
        std::ofstream(run.folder / "data" / program_folder / "graphics.json")
            << R"({"res_option": "Original", "msaa_option": "None"})" << '\n';
    }
    if (!run.pad_commands.empty()) {
        std::ofstream(run.pad_commands, std::ios::trunc);
    }
    whole_program::ProgramStart start;
    start.program = o.program;
    start.folder = run.folder;
    start.output = run.output;
    start.set = {{"XDG_DATA_HOME", (run.folder / "data").string()},
                 {"XDG_CONFIG_HOME", (run.folder / "config").string()},
                 {"XDG_CACHE_HOME", (run.folder / "cache").string()},
                 {"JTN_AUTOBOOT", fs::absolute(o.image).string()},
                 {"JTN_GAME_REPORT", run.report.string()},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", "dummy"},
                 // No controllers but the test pad, when the run has one.
                 {"SDL_JOYSTICK_DISABLE", "1"}};
    if (run.lockstep) {
        // Lock-step: each VI tick waits for the guest to settle after the one before, and the guest's
        // time counts the ticks, so both runs are the same run whatever the host's speed.
        start.set.emplace_back("JTN_LOCKSTEP", "1");
    } else {
        start.unset.emplace_back("JTN_LOCKSTEP");
    }
    start.set.insert(start.set.end(), run.environment.begin(), run.environment.end());
    if (!run.pad_commands.empty()) {
        start.set.emplace_back("JTN_TEST_PAD", run.pad_commands.string());
    } else {
        start.unset.emplace_back("JTN_TEST_PAD");
    }
    if (validation) {
        start.set.emplace_back("VK_INSTANCE_LAYERS", validation_layer);
        // The loader says which layers it puts into each instance: the run shows that the layer loaded.
        start.set.emplace_back("VK_LOADER_DEBUG", "layer");
    } else {
        start.unset.insert(start.unset.end(), {"VK_INSTANCE_LAYERS", "VK_LOADER_DEBUG"});
    }
    return whole_program::start_program(start);
}

bool wait_exit(Run& run, std::chrono::steady_clock::duration limit) {
    if (const std::optional<int> status = whole_program::wait_exit(run.child, limit)) {
        run.status = *status;
        run.exited = true;
        return true;
    }
    return false;
}

void collect_text(Run& run) {
    run.text = whole_program::output_and_logs(run.output, run.folder);
}

// Reads the report's new whole lines.
class ReportReader {
public:
    explicit ReportReader(fs::path path) : path_(std::move(path)) {}
    std::vector<std::string> new_lines() {
        std::vector<std::string> lines;
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            return lines;
        }
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        offset_ += chunk.size();
        partial_ += chunk;
        std::size_t start = 0, end = 0;
        while ((end = partial_.find('\n', start)) != std::string::npos) {
            lines.push_back(partial_.substr(start, end - start));
            start = end + 1;
        }
        partial_.erase(0, start);
        return lines;
    }

private:
    fs::path path_;
    std::size_t offset_ = 0;
    std::string partial_;
};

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

// Reads `region` of the game's screen (its 480 x 240 layer, which the window shows whole) back from
// the window, every `step`th pixel of every `step`th row.
std::optional<whole_program::RegionPixels> read_region(Display* display, Window window,
                                                       const whole_program::ScreenRegion& region) {
    const whole_program::WindowPart part{region.x0 / 480.0, region.y0 / 240.0, region.x1 / 480.0, region.y1 / 240.0};
    std::optional<whole_program::Picture> picture = whole_program::take_picture(display, window, part, region.step);
    if (!picture) {
        return std::nullopt;
    }
    return whole_program::RegionPixels{picture->width, picture->height, std::move(picture->pixels)};
}

// Follows a run until the follower (a StageFollower or a PlayerMatchFollower) ends (or, with
// `frames_wanted`, until that many frames were digested), then closes the window and waits for the
// end. With `expect_stop` the program must end by itself.
template <typename Follower>
void follow(const Options& o, Run& run, Follower& follower, Display* display, bool validation,
            std::size_t frames_wanted, bool expect_stop, Outcome& outcome, const RunHooks& hooks = {}) {
    run.child = start_program(o, run, validation);
    ReportReader reader(run.report);
    const fs::path save = run.folder / "data" / program_folder / save_file;
    Window window = 0;
    const auto started = std::chrono::steady_clock::now();
    auto last_line = started;
    bool read_back_due = false;
    bool box_answered = false;
    for (;;) {
        int status = 0;
        if (waitpid(run.child, &status, WNOHANG) == run.child) {
            run.status = status;
            run.exited = true;
        }
        for (const std::string& line : reader.new_lines()) {
            last_line = std::chrono::steady_clock::now();
            whole_program::Second second;
            whole_program::Frame frame;
            if (whole_program::parse_frame(line, frame)) {
                follower.on_frame(frame);
                run.digests.push_back(frame.digest);
            } else if (whole_program::parse_second(line, second)) {
                if (follower.wants_save_check()) {
                    follower.set_save_valid(save_image_valid(save));
                }
                follower.on_second(second);
                read_back_due = true;
            }
        }
        if (window == 0) {
            window = find_window(display, run.child);
            if (window != 0 && !run.default_size) {
                // Made smaller, as a player may make it: the software driver draws each frame's
                // picture at the window's size, and the game's display lists do not depend on it.
                const unsigned scale = run.original_resolution ? 1 : 2;
                XResizeWindow(display, window, picture_window_width * scale, picture_window_height * scale);
                XFlush(display);
            }
        }
        if (read_back_due && window != 0 && follower.wants_read_back()) {
            if (const std::optional<bool> content = window_has_content(display, window)) {
                if (!fs::exists(run.folder / "screen0.ppm")) {
                    save_window_picture(display, window, run.folder / "screen0.ppm");
                }
                follower.on_read_back(*content);
                std::printf("[%s] window read-back at screen 0: %s\n", run.name.c_str(),
                            *content ? "content" : "one flat colour");
            }
        }
        if constexpr (requires { follower.wants_region(); }) {
            // The regions a player's stage compares, read after its second line.
            for (int n = 0; n < 12 && read_back_due && window != 0; ++n) {
                const std::optional<whole_program::ScreenRegion> region = follower.wants_region();
                const std::optional<whole_program::RegionPixels> pixels =
                    region ? read_region(display, window, *region) : std::nullopt;
                if (!pixels) {
                    break;
                }
                if (!follower.on_region(*pixels)) {
                    break; // no other region due after this line
                }
            }
        }
        if (expect_stop && !box_answered && window == 0) {
            // A start refused before any window (the ROM check) tells the player in a box: looked
            // at and answered by a key, as a player does.
            if (const Window box = whole_program::find_unowned_window(display, "Torvane 2: Quorixiled", 0); box != 0) {
                std::this_thread::sleep_for(1s);
                save_window_picture(display, box, run.folder / "box.ppm");
                std::printf("[%s] a message box is open (picture in %s); Return closes it\n", run.name.c_str(),
                            (run.folder / "box.ppm").c_str());
                press_key(display, XK_Return, box);
                box_answered = true;
            }
        }
        if (hooks.each_pass) {
            hooks.each_pass(window, read_back_due);
        }
        read_back_due = false;
        if (run.exited) {
            break;
        }
        if (frames_wanted != 0) {
            if (run.digests.size() >= frames_wanted) {
                break;
            }
        } else if (follower.progress() == StageFollower::Progress::Failed ||
                   (follower.progress() == StageFollower::Progress::Passed && !expect_stop)) {
            // A run that is to stop by itself and parks or stalls instead is over too.
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_line > silent_report_guard) {
            outcome.problem(run.name + ": the program stopped reporting (hung?) at " + follower.last_words());
            break;
        }
        if (now - started > o.run_guard) {
            outcome.problem(run.name + ": the run took longer than its wall-clock guard, at " + follower.last_words());
            break;
        }
        bool quick = false;
        if constexpr (requires { follower.wants_quick_poll(); }) {
            quick = follower.wants_quick_poll();
        }
        std::this_thread::sleep_for(quick ? 5ms : 100ms);
    }

    run.last_message = last_output_line(read_file(run.output));
    if (hooks.before_close) {
        hooks.before_close(window);
    }
    if (!run.exited && !expect_stop) {
        // As a player closes it: the close button, then "Quit" in the prompt a running game opens.
        // The close is the mouse's, so the prompt opens with nothing focused: Left shows the focus on
        // "Quit" (from "Cancel", had a key focused it), and Return chooses it. Each try asks again.
        if (window == 0) {
            window = find_window(display, run.child);
        }
        if (window == 0) {
            outcome.problem(run.name + ": the program's window was not found");
            kill(run.child, SIGTERM);
        } else {
            // A slow machine may take seconds to draw the prompt and to take the keys: each try
            // waits longer.
            for (int attempt = 0; attempt < 3 && !run.exited; ++attempt) {
                std::printf("[%s] closing the window and choosing \"Quit\"\n", run.name.c_str());
                send_close_request(display, window);
                if (wait_exit(run, 3s * (attempt + 1))) {
                    break;
                }
                save_window_picture(display, window, run.folder / "closing.ppm");
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                press_key(display, XK_Left);
                std::this_thread::sleep_for(500ms * (attempt + 1));
                press_key(display, XK_Return);
                wait_exit(run, 10s * (attempt + 1));
            }
            if (!run.exited) {
                // A player could not have closed it: a failure, though the signal still ends it so
                // that the rest of the end is checked.
                outcome.problem(run.name + ": the program did not end when its window was closed and \"Quit\" " +
                                "chosen by keys (prompt picture in " + (run.folder / "closing.ppm").string() +
                                "); it was stopped by the termination signal");
                kill(run.child, SIGTERM);
            }
        }
    }
    if (!run.exited && expect_stop) {
        outcome.problem(run.name + ": the program did not stop by itself");
        kill(run.child, SIGTERM);
    }
    if (!run.exited && !wait_exit(run, exit_guard)) {
        outcome.problem(run.name + ": the program did not end when asked to");
        kill(run.child, SIGKILL);
        waitpid(run.child, &run.status, 0);
        run.exited = true;
    }
    collect_text(run);
    const bool clean_exit = WIFEXITED(run.status);
    if (!clean_exit) {
        outcome.problem(run.name + ": the program ended by signal " + std::to_string(WTERMSIG(run.status)));
    }
    if (run.text.find("==== [jtn]") != std::string::npos) {
        outcome.problem(run.name + ": the output holds a crash report");
    }
    if (const std::string report = sanitizer_report(run.text); !report.empty()) {
        outcome.problem(run.name + ": the output holds a sanitizer report: " + report);
    }
    if (expect_stop) {
        if (run.text.find(o.expect_stop) == std::string::npos) {
            outcome.problem(run.name + ": the output does not hold \"" + o.expect_stop + "\"");
        }
        if (clean_exit && WEXITSTATUS(run.status) != 1) {
            outcome.problem(run.name + ": exit status " + std::to_string(WEXITSTATUS(run.status)) + ", not 1");
        }
        return;
    }
    if (clean_exit && WEXITSTATUS(run.status) != 0) {
        outcome.problem(run.name + ": exit status " + std::to_string(WEXITSTATUS(run.status)));
    }
    // The front-end stage reports scene data it cannot show (an asset file number out of range,
    // pools or tables overrun) once: the image's scene must load whole.
    if (const std::size_t at = run.text.find("front-end stage: the scene data has"); at != std::string::npos) {
        outcome.problem(run.name + ": " + run.text.substr(at, run.text.find('\n', at) - at));
    }
    if (run.text.find("[jtn] quorix::start returned") == std::string::npos) {
        outcome.problem(run.name + ": the runtime's shutdown did not finish (\"quorix::start returned\" missing)");
    }
    if (validation && run.text.find("Validation Error") != std::string::npos) {
        outcome.problem(run.name + ": the validation layer reported an error");
    }
    if (validation && o.validation == Validation::required &&
        run.text.find(validation_layer_loaded_line()) == std::string::npos) {
        outcome.problem(run.name + ": the Vulkan loader did not load the validation layer into the program");
    }
    std::string why;
    if (!save_image_valid(save, &why)) {
        outcome.problem(run.name + ": after the run: " + why);
    }
}

template <typename Follower> void print_outcome(const Run& run, const Follower& follower) {
    std::printf("[%s] stages passed: %s\n", run.name.c_str(), follower.passed_text().c_str());
    std::printf("[%s] last words: %s\n", run.name.c_str(), follower.last_words().c_str());
    std::printf("[%s] frames digested: %zu; output in %s\n", run.name.c_str(), run.digests.size(), run.output.c_str());
}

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

// The player's run (and, with --player-restart, the program started again on its data folder,
// which must take its records back, and a second match played there by the same way); with
// --expect-stop, the run must stop by itself during the stage --player-stops-at names.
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

// The runs that judge every presented frame: the README's way into the match by the test pad,
// without lock-step (the game paced by the host's clock, as a player runs it) and with the
// program's present capture on; on a new data folder the match paused once and left to run to its
// decision on time, its result display left up and its outcome saved; then the program started again
// on the same folder and the second match decided before time by the step down, its result display
// left up. Each frame the program presents from the introduction to the result display is judged as
// it comes (present_frames.h).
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

} // namespace

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    if (!o.fault.empty()) {
        for (const fs::path& file : {o.program, o.image}) {
            if (!fs::is_regular_file(file)) {
                usage("no file " + file.string());
            }
        }
        return whole_program::run_fault(o.fault, {o.program, o.image, o.work});
    }
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') {
        std::puts("whole_program_driver: no display; skipped");
        return 77;
    }
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        std::puts("whole_program_driver: the display cannot be opened; skipped");
        return 77;
    }
    XSetErrorHandler(&ignore_x_errors);
    for (const fs::path& file : {o.program, o.image}) {
        if (!fs::is_regular_file(file)) {
            usage("no file " + file.string());
        }
    }
    Outcome outcome;
    auto make_run = [&](const std::string& name) {
        Run run;
        run.name = name;
        run.folder = fs::absolute(o.work) / name;
        run.report = run.folder / "report.txt";
        run.output = run.folder / "output.txt";
        return run;
    };

    // The cartridge's font, by which the player's runs read the screen's texts.
    std::optional<whole_program::ImageFont> font;
    if (o.present_frames || o.player != PlayerDevice::none) {
        std::string why;
        font = whole_program::ImageFont::read(o.image, &why);
        if (!font) {
            std::printf("[font] the image's font is not read (%s): the checks that read texts do not pass\n",
                        why.c_str());
        }
    }
    const whole_program::ImageFont* image_font = font ? &*font : nullptr;
    if (o.present_frames) {
        follow_present_frames(o, display, image_font, make_run("frames"), outcome);
    } else if (o.player != PlayerDevice::none) {
        follow_player(o, display, image_font, make_run("player"), make_run("restart"), outcome);
    } else if (!o.expect_stop.empty()) {
        Run run = make_run("stop");
        run.original_resolution = true; // where and how the run stops does not depend on it
        StageFollower follower(Stage::SecondAttract, {Stage::MenusDrawn});
        follow(o, run, follower, display, false, 0, true, outcome);
        print_outcome(run, follower);
        if (follower.progress() == StageFollower::Progress::Failed) {
            outcome.problem("stop: " + follower.failure());
        }
        std::printf("[stop] the program stopped after stage %s with status %d\n",
                    follower.last_passed() ? whole_program::stage_name(*follower.last_passed()) : "(none)",
                    WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1);
    } else {
        const bool validation = o.validation != Validation::off && loader_finds_validation_layer();
        if (o.validation == Validation::required && !validation) {
            // Asked for and not there: the runs would not show what they are for.
            std::printf("FAILED: the Vulkan loader does not find the validation layer %s (no manifest of it in "
                        "the loader's search paths)\nwhole_program_driver: failed\n",
                        validation_layer);
            XCloseDisplay(display);
            return 1;
        }
        Run first = make_run("first");
        first.original_resolution = true;
        StageFollower follower(o.through, o.skipped);
        follow(o, first, follower, display, false, 0, false, outcome);
        print_outcome(first, follower);
        if (follower.progress() == StageFollower::Progress::Failed) {
            outcome.problem("first: " + follower.failure() + "; the program's last message: " + first.last_message);
        } else if (follower.progress() == StageFollower::Progress::Following) {
            outcome.problem("first: stage of the run not reached; passed: " + follower.passed_text() + "; last " +
                            follower.last_words() + "; the program's last message: " + first.last_message);
        }
        // The frames compared: every one through the end of the first demo match (the front end's
        // return), or the count asked for.
        std::size_t compare = o.compare_frames;
        if (compare == 0) {
            const std::optional<std::uint64_t> end = follower.frames_at(Stage::FrontEndReturns);
            if (!end) {
                outcome.problem("first: the first demo match did not end: no frames to compare");
            }
            compare = end ? static_cast<std::size_t>(*end) : 0;
        }
        // The second run only digests: as many frames as the first gave, up to the compared count.
        const std::size_t wanted = std::min(compare, first.digests.size());
        Run second = make_run("second");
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
        if (wanted > 0 && save_a != save_b) {
            std::puts("note: the two runs' save images differ");
        }
    }
    XCloseDisplay(display);
    for (const std::string& problem : outcome.problems) {
        std::printf("FAILED: %s\n", problem.c_str());
    }
    std::puts(outcome.ok ? "whole_program_driver: passed" : "whole_program_driver: failed");
    return outcome.ok ? 0 : 1;
}

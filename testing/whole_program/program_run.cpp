// One run of the program (program_run.h): its start, its window, the pass loop over the game report,
// the close and the checks of its end.
#include "program_run.h"

#include "player_follower.h"
#include "stages.h"
#include "window_judges.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vulkan/vulkan.h>

namespace whole_program::driver {

namespace {

using namespace std::chrono_literals;

// Guards against a hung process only; the stages are judged in frames of the game's own report.
constexpr auto silent_report_guard = 180s;
constexpr auto exit_guard = 90s;

// The loader's own line (VK_LOADER_DEBUG=layer) when it puts the layer into an instance.
std::string validation_layer_loaded_line() {
    return std::string("Insert instance layer \"") + validation_layer + "\"";
}

// The size the driver gives the program's window (its own default is 1280 x 960): the game's
// picture's own for a run at the game's resolution, twice that for one with the default settings,
// whose resolution follows the window.
constexpr unsigned picture_window_width = 320, picture_window_height = 240;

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

} // namespace

// --- The validation layer ---------------------------------------------------------------------------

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

// --- One run ---------------------------------------------------------------------------------------

template <typename Follower>
void follow(const Options& o, Run& run, Follower& follower, Display* display, bool validation,
            std::size_t frames_wanted, bool expect_stop, Outcome& outcome, const RunHooks& hooks) {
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

// The driver's two followers: the attract's stages and the player's.
template void follow(const Options&, Run&, StageFollower&, Display*, bool, std::size_t, bool, Outcome&,
                     const RunHooks&);
template void follow(const Options&, Run&, PlayerMatchFollower&, Display*, bool, std::size_t, bool, Outcome&,
                     const RunHooks&);
template void print_outcome(const Run&, const StageFollower&);
template void print_outcome(const Run&, const PlayerMatchFollower&);

} // namespace whole_program::driver

// The program under faults, driven as a player drives it (fault_runs.h).
#include "fault_runs.h"

#include "session.h"
#include "stages.h"

#include "quorix_testing/private_x_server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/keysym.h>

namespace whole_program {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* program_folder = "Tvn2QuorixiledCartridge";
// The game's id, which names its stored ROM and its save file.
constexpr const char* game_id = "tvn.tvn2.jp";
constexpr const char* window_title = "Torvane 2: Quorixiled";
constexpr const char* dialog_title = "Open File";
// The fill of a prompt's focused button ("OK"), which nothing else on the launcher or in the
// settings shows, and how many of its pixels make the button (it is about 120 x 40).
constexpr std::uint32_t prompt_button_fill = 0x501616;
constexpr std::size_t prompt_button_pixels = 1500;
// Guards against a hung step only: a slow machine may need long for the first frames, GTK's start
// and the game's first save on the software renderer.
constexpr auto window_guard = 90s;
constexpr auto step_guard = 30s;
constexpr auto save_guard = 240s;
constexpr auto exit_guard = 90s;
// How long a file dialog that was given a path may stay open before the path is given again.
constexpr auto retype_after = 20s;
// How long the first key may take to show the launcher's focus (nothing fails when it does not).
constexpr auto wake_guard = 15s;
// What "no process behind" allows after the program's end.
constexpr auto leftover_limit = 5s;

struct Problems {
    std::vector<std::string> list;
    void add(const std::string& text) {
        std::printf("problem: %s\n", text.c_str());
        list.push_back(text);
    }
};

template <typename Done> bool wait_for(Clock::duration limit, Done done, std::chrono::milliseconds step = 100ms) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

std::size_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    return ec ? 0 : static_cast<std::size_t>(size);
}

// Marks in `changed` the pixels in which `b` differs from `a` (pictures of one size).
void mark_changes(const Picture& a, const Picture& b, std::vector<bool>& changed) {
    if (a.pixels.size() != b.pixels.size() || changed.size() != a.pixels.size()) {
        return;
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            changed[i] = true;
        }
    }
}

// `marks` with every marked pixel grown into a square of `radius` around it.
std::vector<bool> widened(const std::vector<bool>& marks, int width, int height, int radius) {
    std::vector<bool> out(marks.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]) {
                continue;
            }
            for (int v = std::max(0, y - radius); v <= std::min(height - 1, y + radius); ++v) {
                for (int u = std::max(0, x - radius); u <= std::min(width - 1, x + radius); ++u) {
                    out[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + static_cast<std::size_t>(u)] =
                        true;
                }
            }
        }
    }
    return out;
}

// The pixels in which `b` differs from `a` outside `ignored` (empty: none ignored); a picture of
// another size counts as changed everywhere.
std::size_t changed_pixels(const Picture& a, const Picture& b, const std::vector<bool>& ignored) {
    if (a.pixels.size() != b.pixels.size()) {
        return std::max(a.pixels.size(), b.pixels.size());
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i] && (ignored.empty() || !ignored[i])) {
            ++count;
        }
    }
    return count;
}

// One run of the program in a fresh folder of its own (its data, config and cache homes, its home
// folder), on `display`, in a process group of its own.
class Session {
public:
    // The data home is `data` in the run's folder unless `data_home` names another folder in it.
    Session(const FaultRunOptions& options, Display* display, std::string display_name, Problems& problems,
            const std::string& data_home = "data")
        : options_(options), display_(display), display_name_(std::move(display_name)), problems_(problems),
          data_home_(options.work / data_home), folder_(options.work) {
        std::error_code ec;
        fs::remove_all(options.work, ec);
        fs::create_directories(data());
        for (const char* home : {"config", "cache"}) {
            fs::create_directories(options.work / home);
        }
        // The game's own resolution, which the software renderer draws several times faster.
        std::ofstream(data() / "graphics.json") << R"({"res_option": "Original", "msaa_option": "None"})" << '\n';
    }
    ~Session() {
        if (pid_ > 0 && !status_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    fs::path data_home() const { return data_home_; }
    fs::path data() const { return data_home_ / program_folder; }
    // The working folder the program starts in (the run's folder unless set), and what becomes of
    // it once the program is in it.
    void set_working_folder(const fs::path& folder, ProgramStart::Folder after) {
        folder_ = folder;
        folder_after_ = after;
    }
    fs::path saves() const { return data() / "saves"; }
    fs::path stored_rom() const { return data() / (std::string(game_id) + ".z64"); }
    fs::path output() const { return options_.work / "output.txt"; }
    // The game report (JTN_GAME_REPORT) of the starts after this call, in the run's folder.
    void write_report() { report_ = options_.work / "report.txt"; }
    fs::path report() const { return report_; }
    pid_t pid() const { return pid_; }
    Window window() const { return window_; }

    // Starts the program; with `autoboot`, on the image without the launcher.
    void start(bool autoboot, const std::optional<std::pair<uid_t, gid_t>>& user = std::nullopt) {
        pid_ = start_program(program_start(autoboot, user));
        status_.reset();
        window_ = 0;
    }

    // How `start` starts the program: on the run's folders, `image` in place of the run's image
    // (autoboot), its output to `output` in place of the run's.
    ProgramStart program_start(bool autoboot, const std::optional<std::pair<uid_t, gid_t>>& user = std::nullopt,
                               const fs::path& image = {}, const fs::path& output = {}) const {
        ProgramStart start;
        start.program = options_.program;
        start.folder = folder_;
        start.folder_after_start = folder_after_;
        start.output = output.empty() ? this->output() : output;
        start.own_group = true;
        start.user = user;
        start.set = {{"DISPLAY", display_name_},
                     {"HOME", options_.work.string()},
                     {"XDG_DATA_HOME", data_home_.string()},
                     {"XDG_CONFIG_HOME", (options_.work / "config").string()},
                     {"XDG_CACHE_HOME", (options_.work / "cache").string()},
                     {"SDL_VIDEODRIVER", "x11"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"SDL_JOYSTICK_DISABLE", "1"}};
        start.unset = {"JTN_AUTOBOOT", "JTN_GAME_REPORT", "JTN_LOCKSTEP", "JTN_TEST_PAD", "VK_INSTANCE_LAYERS"};
        if (autoboot) {
            start.set.emplace_back("JTN_AUTOBOOT", (image.empty() ? options_.image : image).string());
        }
        if (!report_.empty()) {
            start.set.emplace_back("JTN_GAME_REPORT", report_.string());
        }
        return start;
    }

    bool running() {
        if (!status_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            }
        }
        return pid_ > 0 && !status_;
    }

    // Waits for the program to end; false (and a problem) when it did not within the limit.
    bool wait_end(Clock::duration limit, const std::string& after) {
        if (running()) {
            status_ = whole_program::wait_exit(pid_, limit);
        }
        if (!status_) {
            problems_.add("the program did not end " + after);
        }
        return status_.has_value();
    }
    std::optional<int> status() const { return status_; }

    // Waits for the program's window and its first picture with content.
    bool wait_window() {
        const bool found = wait_for(window_guard, [&] {
            window_ = running() ? find_window(display_, pid_, window_title) : 0;
            return window_ != 0 || !running();
        });
        if (!found || window_ == 0) {
            problems_.add("the program's window did not appear");
            return false;
        }
        if (!wait_for(
                window_guard, [&] { return window_has_content(display_, window_).value_or(false) || !running(); },
                250ms) ||
            !running()) {
            problems_.add("the program's window showed nothing");
            return false;
        }
        settle();
        return true;
    }

    Picture picture() { return take_picture(display_, window_).value_or(Picture{}); }

    // The picture once each taken 300 ms apart over a second differs from the one before in less
    // than 1 % of its pixels (the focused entry's label keeps pulsing, a text field's cursor
    // blinks), or the guard passed; of the program's window unless `window` names another of its
    // windows. One calm pair is not enough: on a machine shared with other runs the program may
    // show no new frame for longer than 300 ms in the middle of a screen's opening, and a key
    // pressed then is lost to the screen that is not there yet.
    Picture settle(Window window = 0) {
        constexpr int calm_pairs = 3;
        const Window watched = window != 0 ? window : window_;
        const auto take = [&] { return take_picture(display_, watched).value_or(Picture{}); };
        Picture last = take();
        int calm = 0;
        wait_for(
            step_guard,
            [&] {
                Picture now = take();
                const bool still = changed_pixels(last, now, {}) * 100 < now.pixels.size() && !now.pixels.empty();
                calm = still ? calm + 1 : 0;
                last = std::move(now);
                return calm >= calm_pairs;
            },
            300ms);
        return last;
    }

    // Presses `key` in the window and waits for its picture to change beyond what moves by itself
    // (the pixels that change within a second before the key), then to settle again; false (and a
    // problem naming `what`) when it did not change.
    bool press(KeySym key, const std::string& what) {
        const Picture before = settle();
        const std::vector<bool> moving = moving_pixels(before);
        std::printf("[fault] %s: key %s\n", what.c_str(), XKeysymToString(key));
        press_key(display_, key, window_);
        if (!wait_for(
                step_guard, [&] { return changed_pixels(before, picture(), moving) > 30 || !running(); }, 100ms) ||
            !running()) {
            problems_.add(what + ": nothing changed in the window");
            save_picture(before, options_.work / "stuck.ppm");
            return false;
        }
        settle();
        return true;
    }
    bool press_all(std::initializer_list<KeySym> keys, const std::string& what) {
        for (const KeySym key : keys) {
            if (!press(key, what)) {
                return false;
            }
        }
        return true;
    }

    // The pixels of `before` that change by themselves within a second (widened a little).
    std::vector<bool> moving_pixels(const Picture& before) {
        std::vector<bool> moving(before.pixels.size(), false);
        for (int look = 0; look < 3; ++look) {
            std::this_thread::sleep_for(300ms);
            mark_changes(before, picture(), moving);
        }
        return widened(moving, before.width, before.height, 4);
    }

    // The first key after the start only gives the launcher's entries the focus: the next key is
    // pressed once the focused entry shows, since on a slow machine the launcher may take both
    // keys in one frame and the second before it has an entry to give it to.
    void wake() {
        const Picture before = settle();
        const std::vector<bool> moving = moving_pixels(before);
        press_key(display_, XK_Shift_L, window_);
        if (!wait_for(
                wake_guard, [&] { return changed_pixels(before, picture(), moving) > 30 || !running(); }, 100ms)) {
            std::printf("[fault] the first key changed nothing in the window\n");
        }
        std::this_thread::sleep_for(500ms);
        settle();
    }

    // Opens the file dialog from the launcher's first entry; its window, or 0 (a problem).
    Window open_dialog() {
        press_key(display_, XK_Return, window_);
        Window dialog = 0;
        if (!wait_for(window_guard, [&] {
                dialog = find_window(display_, pid_, dialog_title);
                return dialog != 0 || !running();
            })) {
            problems_.add("Load ROM did not open the file dialog");
        }
        // Its contents follow the window itself, and on a slow machine the folder it shows (read
        // apart from its drawing) later still: a player waits until it stops changing.
        std::this_thread::sleep_for(1s);
        if (dialog != 0) {
            settle(dialog);
        }
        return dialog;
    }
    bool wait_dialog_closed(const std::string& what) {
        if (!wait_for(step_guard, [&] { return find_window(display_, pid_, dialog_title) == 0; })) {
            problems_.add(what + ": the file dialog did not close");
            if (const Window dialog = find_window(display_, pid_, dialog_title); dialog != 0) {
                save_window_picture(display_, dialog, options_.work / "dialog.ppm");
            }
            return false;
        }
        settle();
        return true;
    }
    // Escape in the open file dialog `dialog`; true once it has closed. On a machine shared with
    // other runs the toolkit has been seen to leave the dialog open after the first Escape: as a
    // person would, Escape is pressed once more while the same dialog stays open.
    bool cancel_dialog(Window dialog) {
        press_key(display_, XK_Escape, dialog);
        if (!wait_for(retype_after, [&] { return find_window(display_, pid_, dialog_title) != dialog; }) && running()) {
            std::printf("[fault] the file dialog is still open after Escape; it is pressed again\n");
            save_window_picture(display_, dialog, options_.work / "dialog-escape.ppm");
            press_key(display_, XK_Escape, dialog);
        }
        return wait_dialog_closed("Escape in the file dialog");
    }

    // Load ROM, and `file` chosen in the dialog by typing its path (printable ASCII) into its
    // location field, as a person does; true once the dialog has closed.
    bool choose_in_dialog(const fs::path& file) {
        const Window chooser = open_dialog();
        if (chooser == 0) {
            return false;
        }
        give_path(chooser, file);
        return wait_dialog_closed("a file chosen in the file dialog");
    }

    // `file` typed into the location field of the open file dialog `chooser`, and Return.
    void give_path(Window chooser, const fs::path& file) {
        // The location field, shown by Ctrl+L, takes the typed path once it is there and the
        // folder it switches to is read (until then the toolkit may still reset the field); the
        // path is typed once it is (over whatever the field held), and Return pressed once the
        // path and what the field offers to complete it with are drawn.
        const auto enter_path = [&] {
            const Picture before = settle(chooser);
            press_key_with(display_, XK_Control_L, XK_l, chooser);
            if (!wait_for(step_guard, [&] {
                    const std::optional<Picture> now = take_picture(display_, chooser);
                    return !now || changed_pixels(before, *now, {}) > 30 || !running();
                })) {
                std::printf("[fault] Ctrl+L changed nothing in the file dialog\n");
            }
            std::this_thread::sleep_for(500ms);
            settle(chooser);
            press_key_with(display_, XK_Control_L, XK_a, chooser);
            type_text(display_, file.string(), chooser);
            std::this_thread::sleep_for(300ms);
            settle(chooser);
            press_key(display_, XK_Return, chooser);
        };
        enter_path();
        // On a machine shared with other runs the toolkit may finish drawing its first view (the
        // recently used files, read apart) only after the location field took the path, and show
        // that view with the path in the field but Return then chooses nothing: as a person
        // would, the path is given once more while the same dialog stays open.
        if (!wait_for(retype_after, [&] { return find_window(display_, pid_, dialog_title) != chooser; }) &&
            running()) {
            std::printf("[fault] the file dialog is still open with the path; it is given again\n");
            save_window_picture(display_, chooser, options_.work / "dialog-first.ppm");
            enter_path();
        }
    }

    // The launcher's Load ROM: the dialog cancelled, then opened again and the image chosen by its
    // path; true once the stored copy is in place.
    bool load_rom_through_dialog() {
        const Window cancelled = open_dialog();
        if (cancelled == 0) {
            return false;
        }
        if (!cancel_dialog(cancelled)) {
            return false;
        }
        std::printf("[fault] the file dialog was opened and cancelled\n");
        if (!choose_in_dialog(options_.image)) {
            return false;
        }
        const std::size_t image_size = file_size_or_zero(options_.image);
        if (!wait_for(step_guard, [&] { return file_size_or_zero(stored_rom()) >= image_size || !running(); }) ||
            !running()) {
            problems_.add("the chosen image was not stored (the ROM check did not finish)");
            return false;
        }
        std::printf("[fault] the image was chosen in the file dialog and stored\n");
        settle();
        return true;
    }

    std::size_t prompt_pixels() { return pixels_near(picture(), prompt_button_fill, 10); }

    std::string text() const { return output_and_logs(output(), options_.work); }

    // The end every run must have: by itself, with `status`, no crash or sanitizer report.
    void expect_end(int status, const std::string& text) {
        if (!status_) {
            return;
        }
        if (!WIFEXITED(*status_)) {
            problems_.add("the program ended by signal " + std::to_string(WTERMSIG(*status_)));
        } else if (WEXITSTATUS(*status_) != status) {
            problems_.add("exit status " + std::to_string(WEXITSTATUS(*status_)) + ", not " + std::to_string(status));
        }
        if (text.find("==== [jtn]") != std::string::npos) {
            problems_.add("the output holds a crash report");
        }
        if (const std::string report = sanitizer_report(text); !report.empty()) {
            problems_.add("the output holds a sanitizer report: " + report);
        }
        for (const char* mark : {"terminate called", "terminate handler called", "unhandled exception"}) {
            if (text.find(mark) != std::string::npos) {
                problems_.add(std::string("the output holds \"") + mark + "\"");
            }
        }
    }

    void expect_line(const std::string& text, const std::string& line) {
        if (text.find(line) == std::string::npos) {
            problems_.add("the output does not hold \"" + line + "\"");
        }
    }

private:
    const FaultRunOptions& options_;
    Display* display_;
    std::string display_name_;
    Problems& problems_;
    fs::path data_home_;
    fs::path folder_;
    fs::path report_;
    ProgramStart::Folder folder_after_ = ProgramStart::Folder::kept;
    pid_t pid_ = -1;
    std::optional<int> status_;
    Window window_ = 0;
};

int finish(const std::string& name, const Problems& problems) {
    for (const std::string& problem : problems.list) {
        std::printf("FAILED: %s\n", problem.c_str());
    }
    std::printf("whole_program_driver: %s %s\n", name.c_str(), problems.list.empty() ? "passed" : "failed");
    return problems.list.empty() ? 0 : 1;
}

Display* open_display(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display != nullptr) {
        XSetErrorHandler(&ignore_x_errors);
    }
    return display;
}

// The display of the run ($DISPLAY), its name in `name`; nullptr, having said why the run is
// skipped, when there is none or it cannot be opened.
Display* open_run_display(const char*& name) {
    name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        std::puts("whole_program_driver: no display; skipped");
        return nullptr;
    }
    Display* display = open_display(name);
    if (display == nullptr) {
        std::puts("whole_program_driver: the display cannot be opened; skipped");
    }
    return display;
}

// --- window-closed --------------------------------------------------------------------------------

// A newer version's controls file and a general settings file with a key this version does not
// know and a choice it does not have.
const std::string newer_controls = R"({
  "version": 4,
  "layouts": ["split"],
  "profiles": [
    {"key": "keyboard_sp", "name": "Keyboard", "device": "Keyboard", "colour": "red",
     "mappings": {"A": [{"input_type": 1, "input_id": 44}], "TILT": [{"input_type": 9, "input_id": 2}]}}
  ]
}
)";
const std::string general_with_unknowns = R"({
  "rumble_strength": 25,
  "background_input_mode": "Sometimes",
  "later_option": {"level": [1, 2.5, "x"]}
}
)";

// Both files after the settings were closed twice: the original bytes kept once beside each, what
// this version does not know carried through, the change made by keys saved.
void check_settings_files(const Session& session, const std::string& text, Problems& problems) {
    for (const auto& [file, original] :
         {std::pair{"controls.json", &newer_controls}, std::pair{"general.json", &general_with_unknowns}}) {
        const fs::path path = session.data() / file;
        fs::path kept = path;
        kept += ".kept1";
        fs::path second = path;
        second += ".kept2";
        if (read_file(kept) != *original) {
            problems.add(std::string(file) + ": its own bytes were not kept in " + kept.string());
        }
        if (fs::exists(second)) {
            problems.add(std::string(file) + ": a second copy was kept (" + second.string() + ")");
        }
        const std::string line =
            path.string() + " holds what this version does not read; its own bytes are kept in " + kept.string();
        const std::size_t first = text.find(line);
        if (first == std::string::npos || text.find(line, first + 1) != std::string::npos) {
            problems.add(std::string(file) + ": the console does not say once that its bytes were kept");
        }
    }
    const std::string controls = read_file(session.data() / "controls.json");
    for (const char* carried : {R"("layouts")", R"("colour": "red")", R"("TILT")"}) {
        if (controls.find(carried) == std::string::npos) {
            problems.add(std::string("controls.json: ") + carried + " was not carried through");
        }
    }
    const std::string general = read_file(session.data() / "general.json");
    if (general.find(R"("later_option")") == std::string::npos || general.find("2.5") == std::string::npos) {
        problems.add("general.json: the key this version does not know was not carried through");
    }
    if (general.find(R"("rumble_strength": 25)") != std::string::npos) {
        problems.add("general.json: the rumble strength changed by keys was not saved");
    }
}

// What the game report says of the game's power-on: whether the power-on was counted (the start's
// normal path) and whether the game went to its Controller Pak manager (states 70-75), which Start
// held at power-on opens in place of counting it.
struct PowerOnSeen {
    bool counted = false;
    bool pak_manager = false;
};

PowerOnSeen power_on_in_report(const fs::path& report) {
    PowerOnSeen seen;
    std::ifstream in(report);
    std::string line;
    Second second;
    while (std::getline(in, line)) {
        if (!parse_second(line, second)) {
            continue;
        }
        for (const std::uint32_t power_on : second.values("power_on")) {
            seen.counted = seen.counted || power_on != 0;
        }
        for (const std::uint32_t state : second.values("state")) {
            seen.pak_manager = seen.pak_manager || (state >= 70 && state <= 75);
        }
    }
    return seen;
}

int window_closed(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        std::ofstream(session.data() / "controls.json") << newer_controls;
        std::ofstream(session.data() / "general.json") << general_with_unknowns;
        session.write_report();
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            // Twice: Controls (closed at once), then Settings with the rumble strength raised by two
            // steps; each close writes its tab's file. The launcher's focus is back on its first
            // entry after each.
            bool ok = true;
            for (int round = 0; round < 2 && ok; ++round) {
                ok = session.press_all({XK_Down, XK_Return, XK_Escape}, "Controls opened and closed") &&
                     session.press_all({XK_Down, XK_Down, XK_Return, XK_Down, XK_Right, XK_Right, XK_Escape},
                                       "a setting changed and the settings closed");
            }
            if (ok) {
                std::printf("[fault] the settings were closed twice\n");
                check_settings_files(session, session.text(), problems);
            }
            if (ok && session.load_rom_through_dialog()) {
                // Start Game by Return held as a person holds it, then the game's first save. The game
                // starts as at any power-on: Return is also Start, and Start held at power-on would
                // open its Controller Pak manager.
                hold_key(display, XK_Return, 200ms, session.window());
                const fs::path save = session.saves() / (std::string(game_id) + ".bin");
                PowerOnSeen power_on;
                if (!wait_for(
                        save_guard, [&] { return save_image_valid(save) || !session.running(); }, 250ms) ||
                    !session.running()) {
                    problems.add("the game did not start and save after Start Game");
                } else {
                    wait_for(
                        step_guard,
                        [&] {
                            power_on = power_on_in_report(session.report());
                            return power_on.counted || power_on.pak_manager || !session.running();
                        },
                        250ms);
                    if (power_on.pak_manager) {
                        problems.add("Start Game by Return opened the game's Controller Pak manager (Start held at "
                                     "its power-on)");
                    } else if (!power_on.counted) {
                        problems.add("the game's report never counted its power-on after Start Game");
                    } else {
                        std::printf("[fault] Start Game by Return: the game counted its power-on\n");
                    }
                    std::printf("[fault] the game runs and saved; its window is destroyed from outside\n");
                    // As `xdotool windowclose` or a window manager's kill does.
                    XDestroyWindow(display, session.window());
                    XSync(display, False);
                    session.wait_end(exit_guard, "after its window was destroyed from outside");
                }
            }
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, "[jtn] the window was closed from outside; shutting down");
        session.expect_line(text, "[jtn] quorix::start returned");
        const fs::path save = session.saves() / (std::string(game_id) + ".bin");
        std::string why;
        if (session.status() && !save_image_valid(save, &why)) {
            problems.add("after the run: " + why);
        }
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(session.saves(), ec)) {
            if (entry.path().extension() == ".temp") {
                problems.add("a temporary file is left: " + entry.path().string());
            }
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("window-closed", problems);
}

// --- box-at-interrupt -----------------------------------------------------------------------------

int box_at_interrupt(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        fs::path temp = session.stored_rom();
        temp += ".temp";
        // Opened for writing, the pipe would wait for a reader for good, before any window.
        if (mkfifo(temp.c_str(), 0600) != 0) {
            problems.add("no named pipe could be made at " + temp.string());
        }
        // A folder at the save file's path, which the game's start renames aside with a message box.
        const fs::path save = session.saves() / (std::string(game_id) + ".bin");
        fs::create_directories(save);
        session.start(true);
        Window box = 0;
        if (session.wait_window()) {
            wait_for(window_guard, [&] {
                box = find_unowned_window(display, window_title, session.window());
                return box != 0 || !session.running();
            });
        }
        if (box == 0) {
            problems.add("no message box about the folder at the save file's path appeared");
        } else {
            std::this_thread::sleep_for(1s);
            save_window_picture(display, box, options.work / "box.ppm");
            std::printf("[fault] a message box is open; Ctrl+C to the program's process group\n");
            // As a terminal's Ctrl+C: the interrupt to every process of the foreground group.
            kill(-session.pid(), SIGINT);
            if (session.wait_end(exit_guard, "after Ctrl+C")) {
                if (!wait_for(leftover_limit, [&] { return !group_alive(session.pid()); })) {
                    problems.add("a process of the program (its message box) is still there 5 s after the program "
                                 "ended");
                    kill(-session.pid(), SIGKILL);
                }
            }
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, "[jtn] interrupt received; shutting down");
        session.expect_line(text, "\"" + temp.string() +
                                      "\" is not a file (a named pipe is in its place). It has been "
                                      "renamed to \"" +
                                      temp.string() + ".old\"");
        session.expect_line(text, "The save file \"" + save.string() + "\" is not a file (a folder is in its place)");
        std::error_code ec;
        if (fs::status(temp.string() + ".old", ec).type() != fs::file_type::fifo) {
            problems.add("the pipe was not renamed aside to " + temp.string() + ".old");
        }
        if (file_size_or_zero(session.stored_rom()) != file_size_or_zero(options.image)) {
            problems.add("the stored copy of the image was not written");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("box-at-interrupt", problems);
}

// --- display-lost ---------------------------------------------------------------------------------

int display_lost(const FaultRunOptions& options) {
    std::optional<std::pair<uid_t, gid_t>> user;
    if (geteuid() == 0) {
        // Root writes into a folder of mode 500: the run is made as a user who is refused.
        user = unprivileged_user();
        if (!user || !user_can_run(*user, options.program, options.image)) {
            std::puts("whole_program_driver: run as root, and no unprivileged user (nobody) can run the program and "
                      "read the image here, so a read-only folder cannot refuse the settings; skipped");
            return 77;
        }
    }
    if (!quorix_testing::xvfb_available()) {
        std::puts("whole_program_driver: no Xvfb for an X server of the run's own; skipped");
        return 77;
    }
    quorix_testing::PrivateXServer server(1280, 1024);
    if (!server.running()) {
        std::puts("whole_program_driver: Xvfb did not start; skipped");
        return 77;
    }
    Display* display = open_display(server.display_name());
    if (display == nullptr) {
        std::puts("whole_program_driver: the run's X server cannot be opened; skipped");
        return 77;
    }
    Problems problems;
    {
        Session session(options, display, server.display_name(), problems);
        if (user) {
            std::error_code ec;
            for (const auto& entry : fs::recursive_directory_iterator(options.work, ec)) {
                (void)!lchown(entry.path().c_str(), user->first, user->second);
            }
            (void)!lchown(options.work.c_str(), user->first, user->second);
        }
        session.start(false, user);
        bool ready = session.wait_window();
        if (ready) {
            session.wake();
            if (session.prompt_pixels() >= prompt_button_pixels) {
                problems.add("a prompt was shown before any setting was changed");
            }
            // The start wrote every settings file; from now on none can be replaced.
            fs::permissions(session.data(), fs::perms::owner_read | fs::perms::owner_exec);
            ready = session.press_all({XK_Down, XK_Down, XK_Return, XK_Down, XK_Right, XK_Right, XK_Escape},
                                      "a setting changed and the settings closed");
        }
        if (ready) {
            if (!wait_for(
                    step_guard, [&] { return session.prompt_pixels() >= prompt_button_pixels; }, 250ms)) {
                problems.add("no prompt was shown in the window when the settings could not be saved");
                save_window_picture(display, session.window(), options.work / "no_prompt.ppm");
            } else {
                save_window_picture(display, session.window(), options.work / "prompt.ppm");
                std::printf("[fault] the prompt is shown (picture in %s)\n", (options.work / "prompt.ppm").c_str());
                session.expect_line(session.text(), "The settings cannot be saved in \"" + session.data().string() +
                                                        "\": \"general.json\" could not be written (Permission "
                                                        "denied)");
                // OK closes it; a second close that fails alike is not told again.
                session.press(XK_Return, "OK in the prompt");
                session.press_all({XK_Down, XK_Down, XK_Return, XK_Down, XK_Right, XK_Escape},
                                  "a setting changed and the settings closed again");
                std::this_thread::sleep_for(2s);
                if (session.prompt_pixels() >= prompt_button_pixels) {
                    problems.add("the prompt was shown a second time for the same folder");
                    save_window_picture(display, session.window(), options.work / "second_prompt.ppm");
                }
            }
            fs::permissions(session.data(), fs::perms::owner_all);
            // The file dialog once (GTK starts and puts its handlers in place), then the X server
            // goes.
            const Window dialog = session.open_dialog();
            if (dialog != 0) {
                session.cancel_dialog(dialog);
                std::printf("[fault] the file dialog was opened and cancelled; the X server is killed\n");
            }
            // This process must not lose a display itself.
            XCloseDisplay(display);
            display = nullptr;
            server.kill_now();
            session.wait_end(exit_guard, "after the loss of the X server");
        }
        const std::string text = session.text();
        session.expect_end(ready ? 1 : 0, text);
        if (ready) {
            session.expect_line(text, "[jtn] lost the connection to the X display; saving and exiting");
            session.expect_line(text, "[jtn] saved; exiting after the loss of the X display");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    return finish("display-lost", problems);
}

// --- launcher-box ---------------------------------------------------------------------------------

// The CPU time the process has used so far (user and system, every thread), from /proc.
std::optional<double> cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    // After the name come the state (field 3) and so on; user and system time are fields 14 and 15.
    std::istringstream fields(text.substr(name_end + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) {
        fields >> skipped;
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(fields >> user >> system)) {
        return std::nullopt;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time the process uses over `span`; nothing when it ended meanwhile.
std::optional<double> cpu_over(pid_t pid, Clock::duration span) {
    const std::optional<double> before = cpu_seconds(pid);
    std::this_thread::sleep_for(span);
    const std::optional<double> after = cpu_seconds(pid);
    if (!before || !after) {
        return std::nullopt;
    }
    return *after - *before;
}

// How long the CPU time is measured, and what an open box may cost beyond the launcher at rest (a
// slow machine's launcher costs more at rest, and its measure wavers more).
constexpr auto cpu_span = 4s;
constexpr double cpu_factor = 1.5;
constexpr double cpu_margin = 0.6; // seconds over the span

enum class Ending { window_destroyed, interrupt };

// The box "This ROM is not the correct game." open over the launcher, after an image with another
// game's name was chosen in the file dialog; then the program ended from outside.
void launcher_box_run(const FaultRunOptions& base, Display* display, const std::string& display_name, Ending ending,
                      Problems& problems) {
    FaultRunOptions options = base;
    options.work = base.work / (ending == Ending::interrupt ? "interrupt" : "window-destroyed");
    Session session(options, display, display_name, problems);
    // The cartridge with another game's name in its header.
    std::string wrong = read_file(options.image);
    constexpr std::size_t name_offset = 0x20;
    if (wrong.size() <= name_offset) {
        problems.add("the image is too short to be given another name");
        return;
    }
    wrong[name_offset] = wrong[name_offset] == 'X' ? 'Y' : 'X';
    const fs::path other = options.work / "other_game.z64";
    std::ofstream(other, std::ios::binary) << wrong;
    session.start(false);
    if (!session.wait_window()) {
        return;
    }
    session.wake();
    const std::optional<double> at_rest = cpu_over(session.pid(), cpu_span);
    if (!session.choose_in_dialog(other)) {
        return;
    }
    Window box = 0;
    wait_for(step_guard, [&] {
        box = find_unowned_window(display, window_title, session.window());
        return box != 0 || !session.running();
    });
    if (box == 0) {
        problems.add("no message box appeared after another game's image was chosen");
        return;
    }
    std::this_thread::sleep_for(1s);
    save_window_picture(display, box, options.work / "box.ppm");
    const std::optional<double> with_box = cpu_over(session.pid(), cpu_span);
    if (at_rest && with_box) {
        std::printf("[fault] CPU time over %lld s: %.2f s at rest, %.2f s with the box open\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(cpu_span).count()),
                    *at_rest, *with_box);
        if (*with_box > *at_rest * cpu_factor + cpu_margin) {
            problems.add("an open box costs more CPU time than the launcher at rest");
        }
    } else {
        problems.add("the program's CPU time could not be read");
    }
    const auto ended_from = Clock::now();
    if (ending == Ending::interrupt) {
        std::printf("[fault] the box is open; SIGINT to the program's own process alone\n");
        kill(session.pid(), SIGINT);
    } else {
        std::printf("[fault] the box is open; the program's window is destroyed from outside\n");
        XDestroyWindow(display, session.window());
        XSync(display, False);
    }
    if (session.wait_end(exit_guard, ending == Ending::interrupt ? "after SIGINT" : "after its window was destroyed")) {
        if (!wait_for(leftover_limit, [&] { return !group_alive(session.pid()); })) {
            problems.add("a process of the program (its message box) is still there 5 s after the program ended");
            kill(-session.pid(), SIGKILL);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - ended_from).count();
        std::printf("[fault] no process left %.1f s after the ending\n", seconds);
        if (Clock::now() - ended_from > leftover_limit) {
            problems.add("the program and its box took more than 5 s to end");
        }
    }
    const std::string text = session.text();
    session.expect_end(0, text);
    session.expect_line(text, ending == Ending::interrupt ? "[jtn] interrupt received; shutting down"
                                                          : "[jtn] the window was closed from outside; shutting down");
    // The box was ended by the program, not a box that could not be shown.
    if (text.find("the message box could not be shown") != std::string::npos) {
        problems.add("the output says the box ended by the program's end could not be shown");
    }
    std::printf("[fault] output in %s\n", session.output().c_str());
}

int launcher_box(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    launcher_box_run(options, display, name, Ending::window_destroyed, problems);
    launcher_box_run(options, display, name, Ending::interrupt, problems);
    XCloseDisplay(display);
    return finish("launcher-box", problems);
}

// --- dialog-fifo ----------------------------------------------------------------------------------

constexpr const char* recent_list = "recently-used.xbel";

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> child_processes(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t name_end = text.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        std::istringstream fields(text.substr(name_end + 1));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

int dialog_fifo(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        const fs::path recent = session.data_home() / recent_list;
        if (mkfifo(recent.c_str(), 0600) != 0) {
            problems.add("no named pipe could be made at " + recent.string());
        }
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            // Load ROM: the dialog cannot open, and a box says so.
            press_key(display, XK_Return, session.window());
            Window box = 0;
            wait_for(step_guard, [&] {
                box = find_unowned_window(display, window_title, session.window());
                return box != 0 || !session.running();
            });
            if (find_window(display, session.pid(), dialog_title) != 0) {
                problems.add("the file dialog opened over the pipe");
            }
            if (box == 0) {
                problems.add("Load ROM did not tell that the file dialog cannot open");
            } else {
                std::this_thread::sleep_for(1s);
                save_window_picture(display, box, options.work / "box.ppm");
                // As a task manager ends it: the box's process, a child of the program's.
                std::printf("[fault] the box says the dialog cannot open; its process is ended, then the window's "
                            "close button\n");
                for (const pid_t child : child_processes(session.pid())) {
                    kill(child, SIGTERM);
                }
                if (!wait_for(step_guard,
                              [&] { return find_unowned_window(display, window_title, session.window()) == 0; })) {
                    problems.add("the box stayed after its process was ended");
                }
                // SDL tries its other ways to show a box first; the close request waits for the end
                // of the box's call, or the program's end would take the box for one it closed.
                wait_for(step_guard,
                         [&] { return session.text().find("[ERROR] The file dialog") != std::string::npos; });
            }
            send_close_request(display, session.window());
            session.wait_end(exit_guard, "after the close request");
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, "The file dialog cannot open: \"" + recent.string() +
                                      "\" is not a file (a named pipe is in its place).");
        session.expect_line(text, "[jtn] the message box was closed without an answer (its process ended)");
        if (text.find("the message box could not be shown") != std::string::npos) {
            problems.add("the output says the box whose process was ended could not be shown");
        }
        std::error_code ec;
        if (fs::status(recent, ec).type() != fs::file_type::fifo) {
            problems.add("the pipe at the recently-used list was replaced");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    {
        // The pipe made while the dialog is open: the toolkit, told of the change, may read it and
        // hang in the dialog thread. Its watchdog then says so in a box, and the close request ends
        // the program within the 5 s the player is promised.
        FaultRunOptions later = options;
        later.work = options.work / "while-open";
        Session session(later, display, name, problems);
        const fs::path recent = session.data_home() / recent_list;
        bool told = false;
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            const Window dialog = session.open_dialog();
            if (dialog != 0) {
                std::error_code ec;
                fs::remove(recent, ec);
                if (mkfifo(recent.c_str(), 0600) != 0) {
                    problems.add("no named pipe could be made at " + recent.string());
                }
                // The toolkit's file monitor reports the change after a moment.
                Window box = 0;
                wait_for(10s, [&] {
                    box = find_unowned_window(display, window_title, session.window());
                    return box != 0 || !session.running();
                });
                told = box != 0;
                if (told) {
                    std::this_thread::sleep_for(1s);
                    save_window_picture(display, box, later.work / "box.ppm");
                    std::printf("[fault] a pipe at the recently-used list while the dialog is open: the box says "
                                "the dialog stopped answering; OK, then the close request\n");
                    press_key(display, XK_Return, box);
                    if (!wait_for(step_guard,
                                  [&] { return find_unowned_window(display, window_title, session.window()) == 0; })) {
                        problems.add("the box that the dialog stopped answering did not close on Return");
                    }
                } else {
                    std::printf("[fault] a pipe at the recently-used list while the dialog is open: no box within "
                                "10 s (the toolkit closed its dialog before it read the pipe); the close request\n");
                }
                const auto asked = Clock::now();
                send_close_request(display, session.window());
                if (session.wait_end(exit_guard, "after the close request with the dialog open")) {
                    const double took = std::chrono::duration<double>(Clock::now() - asked).count();
                    std::printf("[fault] the program ended %.1f s after the close request\n", took);
                    if (took > 5.0) {
                        problems.add("the program took " + std::to_string(took) +
                                     " s to end after the close request with the dialog open, not 5 s at most");
                    }
                }
            }
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        if (told) {
            session.expect_line(text, "The file dialog stopped answering: its toolkit is held up opening \"" +
                                          recent.string() + "\", which is not a file (a named pipe is in its place).");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    {
        // A pipe at a file the toolkit reads that no check lists (fontconfig's settings, which a
        // helper thread of the toolkit reads as the dialog starts): Load ROM tells it in a box within
        // a few seconds, naming the file, and the launcher goes on.
        FaultRunOptions fonts = options;
        fonts.work = options.work / "fonts-conf";
        Session session(fonts, display, name, problems);
        const fs::path conf = fonts.work / "config" / "fontconfig" / "fonts.conf";
        std::error_code ec;
        fs::create_directories(conf.parent_path(), ec);
        if (mkfifo(conf.c_str(), 0600) != 0) {
            problems.add("no named pipe could be made at " + conf.string());
        }
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            const auto asked = Clock::now();
            press_key(display, XK_Return, session.window());
            Window box = 0;
            wait_for(step_guard, [&] {
                box = find_unowned_window(display, window_title, session.window());
                return box != 0 || !session.running();
            });
            if (box == 0) {
                problems.add("Load ROM did not tell that the file dialog is held up by the pipe at " + conf.string());
            } else {
                const double took = std::chrono::duration<double>(Clock::now() - asked).count();
                std::printf("[fault] a pipe at fontconfig's settings: the box says so %.1f s after Return\n", took);
                // The watchdog's limit for a dialog that does not come up at all.
                if (took > 8.0) {
                    problems.add("the box about the pipe at fontconfig's settings took " + std::to_string(took) +
                                 " s to show");
                }
                std::this_thread::sleep_for(1s);
                save_window_picture(display, box, fonts.work / "box.ppm");
                press_key(display, XK_Return, box);
                if (!wait_for(step_guard,
                              [&] { return find_unowned_window(display, window_title, session.window()) == 0; })) {
                    problems.add("the box about the pipe at fontconfig's settings did not close on Return");
                }
                // The launcher goes on: its focus moves to the next entry.
                session.press(XK_Down, "the launcher after the box");
            }
            send_close_request(display, session.window());
            session.wait_end(exit_guard, "after the close request");
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, "The file dialog cannot open: its toolkit is held up opening \"" + conf.string() +
                                      "\", which is not a file (a named pipe is in its place).");
        if (fs::status(conf, ec).type() != fs::file_type::fifo) {
            problems.add("the pipe at fontconfig's settings was replaced");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("dialog-fifo", problems);
}

// --- odd-folders ----------------------------------------------------------------------------------

// The game started from a data folder whose path holds bytes that are not UTF-8 and Ctrl+C once its
// window shows; the launcher started in a working folder that was removed, and closed; the program
// started in a working folder that cannot be searched, which must say why it cannot start.
int odd_folders(const FaultRunOptions& options) {
    if (!quorix_testing::xvfb_available()) {
        std::puts("whole_program_driver: no Xvfb for an X server of the run's own; skipped");
        return 77;
    }
    quorix_testing::PrivateXServer server(1280, 1024);
    if (!server.running()) {
        std::puts("whole_program_driver: Xvfb did not start; skipped");
        return 77;
    }
    Display* display = open_display(server.display_name());
    if (display == nullptr) {
        std::puts("whole_program_driver: the run's X server cannot be opened; skipped");
        return 77;
    }
    Problems problems;
    {
        FaultRunOptions own = options;
        own.work = options.work / "not-utf8";
        // Latin-1 bytes of "Données" and a byte no encoding of UTF-8 has.
        Session session(own, display, server.display_name(), problems,
                        "Donn\xe9"
                        "es\xff");
        const fs::path save = session.saves() / (std::string(game_id) + ".bin");
        session.start(true);
        if (session.wait_window()) {
            // The game's first save, in the saves folder of the data folder that is not UTF-8.
            if (!wait_for(
                    save_guard, [&] { return save_image_valid(save) || !session.running(); }, 250ms) ||
                !session.running()) {
                problems.add("the game did not save in the data folder that is not UTF-8");
            } else {
                std::printf("[fault] the game saved in the data folder that is not UTF-8\n");
            }
            std::printf("[fault] the game's window shows from a data folder that is not UTF-8; Ctrl+C\n");
            kill(session.pid(), SIGINT);
            session.wait_end(exit_guard, "after Ctrl+C");
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        if (text.find("The renderer could not be created") != std::string::npos) {
            problems.add("the renderer could not be created in a data folder that is not UTF-8");
        }
        // What a conversion of the path to wide or UTF-8 text throws.
        if (text.find("Cannot convert character sequence") != std::string::npos) {
            problems.add("a path that is not UTF-8 was converted to text somewhere");
        }
        if (file_size_or_zero(session.stored_rom()) != file_size_or_zero(options.image)) {
            problems.add("the stored copy of the image was not written in the data folder that is not UTF-8");
        }
        std::string why;
        if (!save_image_valid(save, &why)) {
            problems.add("the save in the data folder that is not UTF-8, after the run: " + why);
        }
        std::error_code ec;
        if (fs::exists(fs::symlink_status(save.string() + ".temp", ec))) {
            problems.add("a temporary save file is left in the data folder that is not UTF-8");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    {
        FaultRunOptions own = options;
        own.work = options.work / "removed";
        Session session(own, display, server.display_name(), problems);
        const fs::path gone = own.work / "gone";
        fs::create_directories(gone);
        session.set_working_folder(gone, ProgramStart::Folder::removed);
        session.start(false);
        if (session.wait_window()) {
            std::printf("[fault] the launcher shows from a working folder that was removed; the close button\n");
            send_close_request(display, session.window());
            session.wait_end(exit_guard, "after the close request");
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        if (!fs::is_regular_file(session.data() / "general.json")) {
            problems.add("no settings were written in the data folder");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    std::optional<std::pair<uid_t, gid_t>> user;
    if (geteuid() == 0) {
        user = unprivileged_user();
        if (!user || !user_can_run(*user, options.program, options.image)) {
            std::puts("[fault] run as root, and no unprivileged user can run the program here: the working folder "
                      "that cannot be searched is not tried");
            XCloseDisplay(display);
            return finish("odd-folders", problems);
        }
    }
    {
        FaultRunOptions own = options;
        own.work = options.work / "unsearchable";
        Session session(own, display, server.display_name(), problems);
        const fs::path closed = own.work / "closed";
        fs::create_directories(closed);
        if (user) {
            std::error_code ec;
            for (const auto& entry : fs::recursive_directory_iterator(own.work, ec)) {
                (void)!lchown(entry.path().c_str(), user->first, user->second);
            }
            (void)!lchown(own.work.c_str(), user->first, user->second);
            // Root owns the folder the program starts in, so that it cannot give itself back the right.
            (void)!lchown(closed.c_str(), 0, 0);
        }
        session.set_working_folder(closed, ProgramStart::Folder::unsearchable);
        session.start(false, user);
        const std::string why = "The program cannot start: its working folder \"" + closed.string() +
                                "\" cannot be searched for \"portable.txt\" (Permission denied); start it from "
                                "another folder.";
        Window box = 0;
        wait_for(window_guard, [&] {
            box = find_unowned_window(display, window_title, 0);
            return box != 0 || !session.running();
        });
        if (box == 0) {
            problems.add("no box says why the program cannot start");
        } else {
            std::this_thread::sleep_for(1s);
            save_window_picture(display, box, own.work / "box.ppm");
            press_key(display, XK_Return, box);
        }
        session.wait_end(exit_guard, "after its box was closed");
        const std::string text = session.text();
        session.expect_end(1, text);
        session.expect_line(text, why);
        std::error_code ec;
        fs::permissions(closed, fs::perms::owner_all, ec);
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("odd-folders", problems);
}

// --- rom-refused ----------------------------------------------------------------------------------

// A copy of the image made from its first `keep` bytes, or whole with one byte changed at `flip`.
bool write_altered_image(const fs::path& from, const fs::path& to, std::size_t keep, std::size_t flip) {
    std::string bytes = read_file(from);
    if (bytes.size() <= keep || bytes.size() <= flip) {
        return false;
    }
    if (keep != 0) {
        bytes.resize(keep);
    } else {
        bytes[flip] = static_cast<char>(bytes[flip] ^ 0x5A);
    }
    std::ofstream(to, std::ios::binary) << bytes;
    return true;
}

// Waits for a message box of the program (a window of its title that no process owns, other than
// `except`), saves its picture as `picture` and answers it with Return; false (a problem) when none
// appeared.
bool answer_box(Display* display, Session& session, Window except, const fs::path& picture, const std::string& what) {
    Window box = 0;
    wait_for(window_guard, [&] {
        box = find_unowned_window(display, window_title, except);
        return box != 0 || !session.running();
    });
    if (box == 0) {
        return false;
    }
    std::this_thread::sleep_for(1s);
    save_window_picture(display, box, picture);
    std::printf("[fault] %s: a message box is open (picture in %s); Return answers it\n", what.c_str(),
                picture.c_str());
    press_key(display, XK_Return, box);
    return true;
}

// The sentences the player reads for an image cut short and for one with its contents changed.
constexpr const char* cut_short_text = "This ROM file is too short: it is the start of the game's image, but the rest "
                                       "is missing";
constexpr const char* damaged_text = "This ROM file is damaged: it is the game's image at its full size, but some of "
                                     "its contents differ from the supported image.";

int rom_refused(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        const fs::path cut = options.work / "cut_short.z64";
        const fs::path changed = options.work / "changed.z64";
        const std::size_t size = file_size_or_zero(options.image);
        if (!write_altered_image(options.image, cut, size / 2, 0) ||
            !write_altered_image(options.image, changed, 0, size / 2 + 1)) {
            problems.add("the altered images could not be written");
        }
        // Started on each by JTN_AUTOBOOT: a box says what is wrong, and the program ends with status 1
        // once it is answered.
        for (const auto& [image, text] : {std::pair{cut, cut_short_text}, std::pair{changed, damaged_text}}) {
            const std::string what = "autoboot on " + image.filename().string();
            const fs::path output = options.work / (image.stem().string() + ".txt");
            ProgramStart start = session.program_start(true, std::nullopt, image, output);
            const pid_t pid = start_program(start);
            Window box = 0;
            wait_for(window_guard, [&] {
                box = find_unowned_window(display, window_title, 0);
                return box != 0 || waitpid(pid, nullptr, WNOHANG) == pid;
            });
            if (box == 0) {
                problems.add(what + ": no message box appeared");
                kill(-pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                continue;
            }
            std::this_thread::sleep_for(1s);
            const fs::path picture = options.work / (image.stem().string() + "_box.ppm");
            save_window_picture(display, box, picture);
            std::printf("[fault] %s: a message box is open (picture in %s); Return answers it\n", what.c_str(),
                        picture.c_str());
            press_key(display, XK_Return, box);
            const std::optional<int> status = wait_exit(pid, exit_guard);
            if (!status) {
                problems.add(what + ": the program did not end after its box was answered");
                kill(-pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 1) {
                problems.add(what + ": the program did not end with status 1");
            }
            const std::string out = read_file(output);
            if (out.find(text) == std::string::npos) {
                problems.add(what + ": the output does not hold \"" + text + "\"");
            }
        }
        // The launcher's Load ROM on the cut-short image: the same sentence in a box, and the
        // launcher goes on without a stored copy.
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            const Window chooser = session.open_dialog();
            if (chooser != 0) {
                session.give_path(chooser, cut);
                if (!answer_box(display, session, session.window(), options.work / "launcher_box.ppm",
                                "Load ROM on the cut-short image")) {
                    problems.add("Load ROM on the cut-short image: no message box appeared");
                }
                std::this_thread::sleep_for(1s);
                if (!session.running()) {
                    problems.add("the launcher ended after the box");
                }
                if (fs::exists(session.stored_rom())) {
                    problems.add("the cut-short image was stored");
                }
            }
            XDestroyWindow(display, session.window());
            XSync(display, False);
            session.wait_end(exit_guard, "after its window was destroyed from outside");
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, std::string("[ERROR] ") + cut_short_text);
        std::printf("[fault] output in %s\n", options.work.c_str());
    }
    XCloseDisplay(display);
    return finish("rom-refused", problems);
}

// --- two-instances --------------------------------------------------------------------------------

// Every regular file of the data folder with its bytes, to see that a run wrote nothing there.
std::vector<std::pair<fs::path, std::string>> folder_files(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) {
            files.emplace_back(entry.path(), read_file(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int two_instances(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session first(options, display, name, problems);
        first.start(false);
        if (first.wait_window()) {
            const auto before = folder_files(first.data());
            // A second copy on the same data folder: told in a box, it ends and writes nothing there.
            const fs::path output = options.work / "second.txt";
            const pid_t second = start_program(first.program_start(false, std::nullopt, {}, output));
            Window box = 0;
            wait_for(window_guard, [&] {
                box = find_unowned_window(display, window_title, first.window());
                return box != 0 || waitpid(second, nullptr, WNOHANG) == second;
            });
            if (box == 0) {
                problems.add("the second copy showed no message box");
            } else {
                std::this_thread::sleep_for(1s);
                save_window_picture(display, box, options.work / "second_box.ppm");
                std::printf("[fault] the second copy's box is open (picture in %s); Return answers it\n",
                            (options.work / "second_box.ppm").c_str());
                press_key(display, XK_Return, box);
            }
            const std::optional<int> status = wait_exit(second, exit_guard);
            if (!status) {
                problems.add("the second copy did not end");
                kill(-second, SIGKILL);
                waitpid(second, nullptr, 0);
            } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 1) {
                problems.add("the second copy did not end with status 1");
            }
            const std::string said = read_file(output);
            const std::string sentence = "Torvane 2: Quorixiled is already running with the data folder \"" +
                                         first.data().string() + "\" (process " + std::to_string(first.pid()) + ")";
            if (said.find(sentence) == std::string::npos) {
                problems.add("the second copy does not say \"" + sentence + "\"");
            }
            if (folder_files(first.data()) != before) {
                problems.add("the second copy changed a file in the data folder");
            }
            if (find_window(display, second, window_title) != 0) {
                problems.add("the second copy opened a window");
            }
            if (!first.running()) {
                problems.add("the first copy ended");
            }
            // A crash of the first copy leaves its lock file; the next start is not blocked by it.
            std::printf("[fault] the first copy is killed, as a crash ends it\n");
            kill(-first.pid(), SIGKILL);
            first.wait_end(exit_guard, "after SIGKILL");
            first.start(false);
            if (first.wait_window()) {
                if (find_unowned_window(display, window_title, first.window()) != 0) {
                    problems.add("a box was shown at the start after the crash");
                }
                std::printf("[fault] the start after the crash shows its launcher; its window is destroyed\n");
                XDestroyWindow(display, first.window());
                XSync(display, False);
                first.wait_end(exit_guard, "after its window was destroyed from outside");
                const std::string text = first.text();
                first.expect_end(0, text);
                if (text.find("already running") != std::string::npos) {
                    problems.add("the start after the crash was told the folder is in use");
                }
            }
        }
        std::printf("[fault] output in %s\n", options.work.c_str());
    }
    XCloseDisplay(display);
    return finish("two-instances", problems);
}

// --- large-controls -------------------------------------------------------------------------------

// A controls file of `count` keyboard profiles with no mappings of their own (each takes the
// defaults), written compactly as a player's tool might.
std::string many_profiles(std::size_t count) {
    std::string text = R"({"version":3,"controllers":[],"profiles":[)";
    for (std::size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::string(R"({"key":"pad_)") + std::to_string(i) + R"(","name":"Pad )" +
                std::to_string(i) + R"(","device":"Keyboard","custom":true})";
    }
    return text + "]}";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

int large_controls(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        const fs::path controls = session.data() / "controls.json";
        // 2,000 profiles: written with every mapping, the file would pass the readers' limit indented.
        std::ofstream(controls) << many_profiles(2000);
        std::string rewritten;
        for (int start = 0; start < 2; ++start) {
            session.start(false);
            if (!session.wait_window()) {
                break;
            }
            session.wake();
            if (!session.press_all({XK_Down, XK_Return, XK_Escape}, "Controls opened and closed")) {
                break;
            }
            std::this_thread::sleep_for(1s);
            const std::string now = read_file(controls);
            std::printf("[fault] start %d: Controls closed; controls.json is %zu bytes\n", start + 1, now.size());
            if (count_of(now, R"("key":"pad_)") + count_of(now, R"("key": "pad_)") != 2000) {
                problems.add("start " + std::to_string(start + 1) +
                             ": the rewritten controls.json does not hold the "
                             "2,000 profiles");
            }
            if (now.size() > (std::size_t{8} << 20)) {
                problems.add("the rewritten controls.json is larger than the 8 MiB the program reads back");
            }
            if (start == 1 && now != rewritten) {
                problems.add("after the restart, Controls closed without a change did not write the same bytes");
            }
            rewritten = now;
            XDestroyWindow(display, session.window());
            XSync(display, False);
            session.wait_end(exit_guard, "after its window was destroyed from outside");
            const std::string text = session.text();
            session.expect_end(0, text);
            if (text.find("Could not read the") != std::string::npos) {
                problems.add("start " + std::to_string(start + 1) +
                             ": a file was refused: " + text.substr(text.find("Could not read the"), 200));
            }
        }
        if (fs::exists(controls.string() + ".bad")) {
            problems.add("controls.json was kept aside as damaged");
        }
        // 100,000 profiles (some 7.6 MB): the launcher comes up, and the start rewrites nothing. The
        // Controls tab opens and closes with them as with a few, Exit ends the program at once, and
        // the profiles are kept (with the per-player ones the page made), within what is read back.
        const std::string large = many_profiles(100000);
        std::ofstream(controls, std::ios::trunc) << large;
        const auto begun = Clock::now();
        session.start(false);
        if (session.wait_window()) {
            std::printf("[fault] 100,000 profiles (%zu bytes): the launcher shows after %.1f s\n", large.size(),
                        std::chrono::duration<double>(Clock::now() - begun).count());
            if (read_file(controls) != large) {
                problems.add("the start changed the 100,000-profile controls.json");
            }
            session.wake();
            // Each key is timed to the window settled after it (some two seconds of that are the
            // watching and the settling); ten seconds tell a tab that builds every profile from one
            // that does not.
            constexpr auto answer_guard = 10s;
            const auto timed = [&](const char* what, std::initializer_list<KeySym> keys) {
                const auto from = Clock::now();
                const bool answered = session.press_all(keys, what);
                const double took = std::chrono::duration<double>(Clock::now() - from).count();
                std::printf("[fault] 100,000 profiles: %s, settled after %.1f s\n", what, took);
                if (answered && Clock::now() - from > answer_guard) {
                    problems.add(std::string("100,000 profiles: ") + what + " took longer than 10 s");
                }
                return answered;
            };
            if (session.press(XK_Down, "down to Controls") && timed("Controls opened", {XK_Return}) &&
                timed("Controls closed", {XK_Escape}) &&
                session.press_all({XK_Down, XK_Down, XK_Down}, "down to Exit")) {
                const auto from = Clock::now();
                press_key(display, XK_Return, session.window());
                session.wait_end(exit_guard, "after Exit was chosen");
                const double took = std::chrono::duration<double>(Clock::now() - from).count();
                std::printf("[fault] 100,000 profiles: Exit ended the program after %.1f s\n", took);
                if (Clock::now() - from > answer_guard) {
                    problems.add("100,000 profiles: Exit took longer than 10 s to end the program");
                }
            } else {
                XDestroyWindow(display, session.window());
                XSync(display, False);
                session.wait_end(exit_guard, "after its window was destroyed from outside");
            }
            session.expect_end(0, session.text());
            const std::string kept = read_file(controls);
            std::printf("[fault] 100,000 profiles: controls.json is %zu bytes after Controls\n", kept.size());
            if (count_of(kept, R"("key":"pad_)") + count_of(kept, R"("key": "pad_)") != 100000) {
                problems.add("the controls.json written after Controls does not hold the 100,000 profiles");
            }
            if (kept.size() > (std::size_t{8} << 20)) {
                problems.add("the controls.json written after Controls is larger than the 8 MiB the program reads "
                             "back");
            }
            if (session.text().find("cannot be saved") != std::string::npos) {
                problems.add("100,000 profiles: the controls could not be saved");
            }
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("large-controls", problems);
}

// --- linked-files ---------------------------------------------------------------------------------

int linked_files(const FaultRunOptions& options) {
    const char* name = nullptr;
    Display* display = open_run_display(name);
    if (display == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    {
        Session session(options, display, name, problems);
        // The save file and the general settings are links into a folder elsewhere (a synced one).
        const fs::path synced = options.work / "synced";
        fs::create_directories(synced);
        fs::create_directories(session.saves());
        const fs::path save = session.saves() / (std::string(game_id) + ".bin");
        const fs::path general = session.data() / "general.json";
        std::ofstream(synced / "general.json") << general_with_unknowns;
        fs::create_symlink(synced / "save.bin", save);
        fs::create_symlink(synced / "general.json", general);
        session.start(false);
        if (session.wait_window()) {
            session.wake();
            if (session.press_all({XK_Down, XK_Down, XK_Return, XK_Down, XK_Right, XK_Right, XK_Escape},
                                  "a setting changed and the settings closed")) {
                std::this_thread::sleep_for(1s);
                if (read_file(synced / "general.json").find(R"("rumble_strength": 25)") != std::string::npos) {
                    problems.add("the change was not written to the file the link names");
                }
                if (!fs::exists(synced / "general.json.bak")) {
                    problems.add("the backup of general.json is not beside the file the link names");
                }
            }
            XDestroyWindow(display, session.window());
            XSync(display, False);
            session.wait_end(exit_guard, "after its window was destroyed from outside");
        }
        session.expect_end(0, session.text());
        // The game's first save, on the same folder.
        session.start(true);
        if (!wait_for(
                save_guard, [&] { return save_image_valid(synced / "save.bin") || !session.running(); }, 250ms) ||
            !session.running()) {
            problems.add("the game did not save into the file the link names");
        } else {
            std::printf("[fault] the game saved through the link; the program is interrupted\n");
        }
        kill(session.pid(), SIGINT);
        session.wait_end(exit_guard, "after SIGINT");
        session.expect_end(0, session.text());
        for (const fs::path& link : {save, general}) {
            if (!fs::is_symlink(fs::symlink_status(link))) {
                problems.add(link.string() + " is no longer a link");
            }
        }
        for (const char* beside : {".temp", ".bak"}) {
            if (fs::exists(fs::symlink_status(save.string() + beside)) ||
                fs::exists(fs::symlink_status(general.string() + beside))) {
                problems.add(std::string("a ") + beside + " file was made beside a link, not beside its file");
            }
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    }
    XCloseDisplay(display);
    return finish("linked-files", problems);
}

struct NamedRun {
    const char* name;
    int (*run)(const FaultRunOptions&);
};
constexpr NamedRun runs[] = {
    {"window-closed", &window_closed}, {"box-at-interrupt", &box_at_interrupt}, {"display-lost", &display_lost},
    {"launcher-box", &launcher_box},   {"dialog-fifo", &dialog_fifo},           {"odd-folders", &odd_folders},
    {"rom-refused", &rom_refused},     {"two-instances", &two_instances},       {"large-controls", &large_controls},
    {"linked-files", &linked_files},
};

} // namespace

bool is_fault_run(const std::string& name) {
    return std::any_of(std::begin(runs), std::end(runs), [&](const NamedRun& r) { return name == r.name; });
}

int run_fault(const std::string& name, const FaultRunOptions& options) {
    // Each step is seen at once, also when a guard ends the run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (const NamedRun& r : runs) {
        if (name == r.name) {
            return r.run(options);
        }
    }
    return 2;
}

} // namespace whole_program

// The steps the runs under faults share (fault_steps.h).
#include "fault_steps.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

namespace whole_program::fault {

namespace fs = std::filesystem;

// Starts the program in a fresh folder, drives it with synthetic keys and judges the outcome from
// pictures of its windows, the files it writes and its exit status. A run enters through
// run_on_display or run_parts, which open a display, pass a shared Problems list to the body and
// turn that list into an exit code. Inside the body a Session builds the environment, hands the
// process to its Child and keeps the window that wait_window finds, which the key steps need. A
// key step settles the picture, learns which pixels move by themselves, presses, and waits for a
// change beyond those. Steps record what went wrong instead of throwing it, so the caller decides
// whether to go on.
const std::string general_with_unknowns = R"({
  "rumble_strength": 25,
  "background_input_mode": "Sometimes",
  "later_option": {"level": [1, 2.5, "x"]}
}
)";

// Gives 0 for a missing file, a directory or a failed query, so that a wait can poll a file that
// does not exist yet.
std::size_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    // A file that vanishes between the two calls makes file_size return its error value, a huge
    // number; the check of `ec` keeps that from passing as a size.
    return ec ? 0 : static_cast<std::size_t>(size);
}

std::optional<std::vector<std::string>> process_stat_fields(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) state ...": the name may hold spaces and parentheses.
    const std::size_t name_end = text.rfind(')');
    // A process that is gone leaves the stream unopened and the text empty, so it ends here too.
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    // Cutting at the last parenthesis keeps a name such as "a) b" from shifting the fields: "7 (a)
    // b) S 1" gives {"S", "1"}. Field n of the file is therefore at index n - 3.
    std::istringstream rest(text.substr(name_end + 1));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
    return fields;
}

namespace {

// Marks in `changed` the pixels in which `b` differs from `a` (pictures of one size).
void mark_changes(const Picture& a, const Picture& b, std::vector<bool>& changed) {
    // A picture that could not be taken arrives empty, and one of another size cannot be compared
    // by index; either leaves the marks as they were.
    if (a.pixels.size() != b.pixels.size() || changed.size() != a.pixels.size()) {
        return;
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // Marks are set and never cleared, so repeated calls with one `changed` gather the union
        // of the changes.
        if (a.pixels[i] != b.pixels[i]) {
            changed[i] = true;
        }
    }
}

// `marks` with every marked pixel grown into a square of `radius` around it.
std::vector<bool> widened(const std::vector<bool>& marks, int width, int height, int radius) {
    // The result is a separate vector: growing `marks` in place would let freshly marked pixels
    // grow in turn and spread over the rest of the picture.
    std::vector<bool> out(marks.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]) {
                continue;
            }
            // The square is clipped at the borders. With radius 4 a mark at x = 2 covers columns 0
            // to 6, and one in the middle covers 9 x 9 pixels.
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
    // An empty picture against one of 1000 pixels gives 1000, so a failed capture or a resize
    // reads as a full change; two empty pictures give 0.
    if (a.pixels.size() != b.pixels.size()) {
        return std::max(a.pixels.size(), b.pixels.size());
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // `ignored` is indexed like the pictures, so unless empty it must be as long as `a`. The
        // key steps ensure this by building it from the same `before` that they pass as `a`.
        if (a.pixels[i] != b.pixels[i] && (ignored.empty() || !ignored[i])) {
            ++count;
        }
    }
    return count;
}

int finish(const std::string& name, const Problems& problems) {
    for (const std::string& problem : problems.list) {
        std::printf("FAILED: %s\n", problem.c_str());
    }
    std::printf("whole_program_driver: %s %s\n", name.c_str(), problems.list.empty() ? "passed" : "failed");
    return problems.list.empty() ? 0 : 1;
}

// The X error handler belongs to the whole process, not to this connection. Xlib's default handler
// would end the driver at the first error, for example when a window disappears between being
// found and being used.
Display* open_display(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display != nullptr) {
        XSetErrorHandler(&ignore_x_errors);
    }
    return display;
}

} // namespace

// --- The display ----------------------------------------------------------------------------------

RunDisplay::RunDisplay(Server server) {
    // Every early return below leaves `display_` null, which run_on_display turns into the skipped
    // status.
    if (server == Server::run) {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') {
            std::puts("whole_program_driver: no display; skipped");
            return;
        }
        name_ = name;
        display_ = open_display(name_);
        if (display_ == nullptr) {
            std::puts("whole_program_driver: the display cannot be opened; skipped");
        }
        return;
    }
    if (!quorix_testing::xvfb_available()) {
        std::puts("whole_program_driver: no Xvfb for an X server of the run's own; skipped");
        return;
    }
    // The server lives in an optional member, so it lasts as long as this object. The destructor's
    // close() runs before members are destroyed, so the connection goes before the server does.
    server_.emplace(1280, 1024);
    if (!server_->running()) {
        std::puts("whole_program_driver: Xvfb did not start; skipped");
        return;
    }
    name_ = server_->display_name();
    display_ = open_display(name_);
    if (display_ == nullptr) {
        std::puts("whole_program_driver: the run's X server cannot be opened; skipped");
    }
}

// Resetting the pointer allows repeated calls: kill_server, run_on_display and the destructor may
// all close the same object.
void RunDisplay::close() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

void RunDisplay::kill_server() {
    close();
    // With Server::run there is no server to kill, and the call only closes the connection. In
    // either case display() is null afterwards.
    if (server_) {
        server_->kill_now();
    }
}

int run_on_display(const std::string& name, Server server,
                   const std::function<void(RunDisplay& screen, Problems& problems)>& body) {
    RunDisplay screen(server);
    // The body is not called without a display, so it may rely on a non-null one at its start.
    if (screen.display() == nullptr) {
        return 77; // skipped
    }
    Problems problems;
    body(screen, problems);
    screen.close();
    return finish(name, problems);
}

int run_parts(const std::string& name, Server server, const FaultRunOptions& options,
              std::initializer_list<RunPart> parts) {
    return run_on_display(name, server, [&](RunDisplay& screen, Problems& problems) {
        // The parts share one display and one list of problems. A problem in one part does not
        // stop the next, and a part that kills the server leaves a null display to those after it.
        for (const RunPart part : parts) {
            part(options, screen, problems);
        }
    });
}

// --- Another user ---------------------------------------------------------------------------------

bool refusing_user(const FaultRunOptions& options, std::optional<User>& user) {
    user.reset();
    if (geteuid() != 0) {
        return true;
    }
    user = unprivileged_user();
    // `user` can stay set although the result is false, so callers must go by the result and not
    // by whether `user` holds a value.
    return user && user_can_run(*user, options.program, options.image);
}

void hand_over(const fs::path& folder, const User& user) {
    std::error_code ec;
    // The iterator lists what lies below `folder` but not `folder` itself, hence the separate call
    // after the loop. It does not descend through links to directories, so what they lead to keeps
    // its owner.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        (void)!lchown(entry.path().c_str(), user.first, user.second);
    }
    (void)!lchown(folder.c_str(), user.first, user.second);
}

// --- A process ------------------------------------------------------------------------------------

void Child::start(const ProgramStart& start) {
    pid_ = start_program(start);
    // Without the reset, the end of an earlier process would make the new one look ended. The
    // earlier pid is gone from here on, so stop() reaches only the newest process.
    status_.reset();
}

// This does more than ask: it reaps a process that has ended and keeps its status. waitpid hands
// out a status only once, so the later calls must answer from `status_`.
bool Child::running() {
    if (!status_ && pid_ > 0) {
        int status = 0;
        // With WNOHANG the result is 0 while the process still runs; only its own pid means that
        // `status` was filled in.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        }
    }
    return pid_ > 0 && !status_;
}

std::optional<int> Child::wait_end(Clock::duration limit) {
    // A process that has already ended, or was never started, skips the wait: the first returns
    // its stored status, the second nothing.
    if (running()) {
        status_ = wait_exit(pid_, limit);
    }
    return status_;
}

void Child::stop() {
    if (pid_ > 0 && !status_) {
        // The negative pid addresses the whole process group, which needs the process to lead a
        // group of its own (`own_group` in program_start). The kill is sent only while the process
        // is unreaped, so its pid cannot have passed to another process.
        kill(-pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
    }
}

bool exited_with(int status, int code) {
    // The exit code means something only after a normal exit, so an end by signal matches no code,
    // not even 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// --- Message boxes --------------------------------------------------------------------------------

Window wait_box(Display* display, Clock::duration limit, Window except, const std::function<bool()>& alive) {
    Window box = 0;
    // The result of the wait is dropped because `box` tells the outcome. The box is looked for
    // before `alive` is asked, so one found in the same look as the program's end is still
    // returned.
    wait_for(limit, [&] {
        box = find_unowned_window(display, window_title, except);
        return box != 0 || !alive();
    });
    return box;
}

void picture_box(Display* display, Window box, const fs::path& picture) {
    std::this_thread::sleep_for(1s);
    save_window_picture(display, box, picture);
}

void answer_box(Display* display, Window box, const fs::path& picture, const std::string& what) {
    picture_box(display, box, picture);
    std::printf("[fault] %s: a message box is open (picture in %s); Return answers it\n", what.c_str(),
                picture.c_str());
    press_key(display, XK_Return, box);
}

// --- The session ----------------------------------------------------------------------------------

Session::Session(const FaultRunOptions& options, Display* display, std::string display_name, Problems& problems,
                 const std::string& data_home)
    : options_(options), display_(display), display_name_(std::move(display_name)), problems_(problems),
      data_home_(options.work / data_home), folder_(options.work) {
    std::error_code ec;
    // Whatever an earlier Session left in the same work folder is lost here. Sessions whose files
    // must outlive one another need separate folders, as run_part gives them.
    fs::remove_all(options.work, ec);
    fs::create_directories(data());
    for (const char* home : {"config", "cache"}) {
        fs::create_directories(options.work / home);
    }
    // The game's own resolution, which the software renderer draws several times faster.
    std::ofstream(data() / "graphics.json") << R"({"res_option": "Original", "msaa_option": "None"})" << '\n';
}

void Session::start(bool autoboot, const std::optional<User>& user) {
    start(program_start(autoboot, user));
}

void Session::start(const ProgramStart& start) {
    child_.start(start);
    // A window of the previous start must not receive keys or be pictured, so wait_window has to
    // run again before any key step.
    window_ = 0;
}

bool Session::start_launcher(const std::optional<User>& user) {
    start(false, user);
    if (!wait_window()) {
        return false;
    }
    wake();
    return true;
}

ProgramStart Session::program_start(bool autoboot, const std::optional<User>& user, const fs::path& image,
                                    const fs::path& output) const {
    ProgramStart start;
    start.program = options_.program;
    start.folder = folder_;
    start.folder_after_start = folder_after_;
    // The parameter `output` hides the method of that name, hence `this->`.
    start.output = output.empty() ? this->output() : output;
    start.own_group = true;
    start.user = user;
    // The home and data folders all point into the work folder, so a run neither reads nor changes
    // the settings of the user who starts it.
    start.set = {{"DISPLAY", display_name_},
                 {"HOME", options_.work.string()},
                 {"XDG_DATA_HOME", data_home_.string()},
                 {"XDG_CONFIG_HOME", (options_.work / "config").string()},
                 {"XDG_CACHE_HOME", (options_.work / "cache").string()},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"SDL_JOYSTICK_DISABLE", "1"}};
    // These could be inherited from the driver's own environment and would change the run.
    // JTN_AUTOBOOT is in both lists when `autoboot` is on, so that case relies on `set` taking
    // effect after `unset`.
    start.unset = {"JTN_AUTOBOOT", "JTN_GAME_REPORT",    "JTN_LOCKSTEP",
                   "JTN_TEST_PAD", "VK_INSTANCE_LAYERS", "JTN_DISPLAY_LOSS_PAUSE"};
    if (autoboot) {
        start.set.emplace_back("JTN_AUTOBOOT", (image.empty() ? options_.image : image).string());
    }
    if (!report_.empty()) {
        start.set.emplace_back("JTN_GAME_REPORT", report_.string());
    }
    start.set.insert(start.set.end(), switches_.begin(), switches_.end());
    return start;
}

bool Session::wait_end(Clock::duration limit, const std::string& after) {
    if (!child_.wait_end(limit)) {
        problems_.add("the program did not end " + after);
        return false;
    }
    return true;
}

void Session::expect_no_process_left() {
    // The child keeps its pid after it was reaped, and here that number names its group. If the
    // program itself were still running, it would count as the leftover and be killed.
    if (!wait_for(leftover_limit, [&] { return !group_alive(pid()); })) {
        problems_.add("a process of the program (its message box) is still there 5 s after the program ended");
        kill(-pid(), SIGKILL);
    }
}

void Session::destroy_window() {
    XDestroyWindow(display_, window_);
    // Xlib only queues the destroy request; XSync sends it and waits until the server has handled
    // it. Otherwise it could stay in the buffer while the caller already waits for the program's
    // end.
    XSync(display_, False);
}

bool Session::end_by_destroying_window() {
    destroy_window();
    return wait_end(exit_guard, "after its window was destroyed from outside");
}

bool Session::end_by_close_button() {
    send_close_request(display_, window_);
    return wait_end(exit_guard, "after the close request");
}

bool Session::wait_window() {
    // The wait also stops when the program ends, so that a crash does not cost the full 90 s.
    // `found` can thus be true without a window, which is why `window_` is checked as well.
    const bool found = wait_for(window_guard, [&] {
        window_ = running() ? find_window(display_, pid(), window_title) : 0;
        return window_ != 0 || !running();
    });
    if (!found || window_ == 0) {
        problems_.add("the program's window did not appear");
        return false;
    }
    // This is a second wait with its own guard: a program that is merely slow can take 90 s to
    // show the window, 90 s more for content and up to 30 s to settle.
    if (!wait_for(
            window_guard, [&] { return window_has_content(display_, window_).value_or(false) || !running(); }, 250ms) ||
        !running()) {
        problems_.add("the program's window showed nothing");
        return false;
    }
    settle();
    return true;
}

bool Session::wait_save(const fs::path& save) {
    // The last running() tells the two ways out of the wait apart. A valid save left by a program
    // that has since ended gives false.
    return wait_for(
               save_guard, [&] { return save_image_valid(save) || !running(); }, 250ms) &&
           running();
}

Window Session::wait_box(Clock::duration limit) {
    // The qualifier is needed because this method hides the free function of the same name.
    return fault::wait_box(display_, limit, window_, [&] { return running(); });
}

bool Session::wait_box_gone() {
    // Whether the program runs is not asked here, so a box that outlives it still counts as shown.
    return wait_for(step_guard, [&] { return find_unowned_window(display_, window_title, window_) == 0; });
}

Picture Session::picture() {
    // A failed capture becomes an empty picture, which changed_pixels counts as changed everywhere
    // when compared with a real one.
    return take_picture(display_, window_).value_or(Picture{});
}

Picture Session::settle(Window window) {
    constexpr int calm_pairs = 3;
    const Window watched = window != 0 ? window : window_;
    const auto take = [&] { return take_picture(display_, watched).value_or(Picture{}); };
    Picture last = take();
    int calm = 0;
    wait_for(
        step_guard,
        [&] {
            Picture now = take();
            // The comparison is in whole numbers: of 307200 pixels (640 x 480) up to 3071 may
            // differ, since 3071 * 100 is below 307200 and 3072 * 100 is not. A resize counts as a
            // full change and is never still.
            const bool still = changed_pixels(last, now, {}) * 100 < now.pixels.size() && !now.pixels.empty();
            // One restless pair starts the count again, so the calm pairs must follow one another
            // directly.
            calm = still ? calm + 1 : 0;
            last = std::move(now);
            return calm >= calm_pairs;
        },
        300ms);
    // Running into the guard is no failure here: the caller gets the last picture and goes on.
    return last;
}

bool Session::press(KeySym key, const std::string& what) {
    // The picture to compare with and the pixels that move by themselves must both be taken before
    // the key, or the key's own effect would be ignored as movement.
    const Picture before = settle();
    const std::vector<bool> moving = moving_pixels(before);
    std::printf("[fault] %s: key %s\n", what.c_str(), XKeysymToString(key));
    press_key(display_, key, window_);
    // More than 30 pixels outside the moving ones must differ. A picture that cannot be taken
    // counts as a full change, and that may be the program ending, so running() is asked again
    // after the wait.
    if (!wait_for(
            step_guard, [&] { return changed_pixels(before, picture(), moving) > 30 || !running(); }, 100ms) ||
        !running()) {
        problems_.add(what + ": nothing changed in the window");
        // The saved picture is the one from before the key, the state in which the program did not
        // react.
        save_picture(before, options_.work / "stuck.ppm");
        return false;
    }
    settle();
    return true;
}

bool Session::press_all(const std::vector<KeySym>& keys, const std::string& what) {
    for (const KeySym key : keys) {
        // The later keys assume the screen that the earlier ones opened, so the first failure ends
        // the sequence.
        if (!press(key, what)) {
            return false;
        }
    }
    return true;
}

bool Session::open_and_close_controls() {
    // The Downs count from the launcher's first entry, here and in raise_rumble_strength, so that
    // entry must have the focus.
    return press_all({XK_Down, XK_Return, XK_Escape}, "Controls opened and closed");
}

bool Session::raise_rumble_strength(int steps, const std::string& what) {
    // With `steps` = 2 the keys are Down, Down, Return, Down, Right, Right, Escape. `steps` must
    // not be negative, as the cast would make it a huge count. Each Right has to change the
    // picture, so a step that shows no effect fails the whole sequence.
    std::vector<KeySym> keys{XK_Down, XK_Down, XK_Return, XK_Down};
    keys.insert(keys.end(), static_cast<std::size_t>(steps), XK_Right);
    keys.push_back(XK_Escape);
    return press_all(keys, what);
}

std::vector<bool> Session::moving_pixels(const Picture& before) {
    std::vector<bool> moving(before.pixels.size(), false);
    for (int look = 0; look < 3; ++look) {
        std::this_thread::sleep_for(300ms);
        // All three looks, at about 300, 600 and 900 ms, are compared with the same `before`, so a
        // pixel that has returned to its old value by the last look is still marked by an earlier
        // one.
        mark_changes(before, picture(), moving);
    }
    return widened(moving, before.width, before.height, 4);
}

void Session::wake() {
    const Picture before = settle();
    const std::vector<bool> moving = moving_pixels(before);
    press_key(display_, XK_Shift_L, window_);
    if (!wait_for(
            wake_guard, [&] { return changed_pixels(before, picture(), moving) > 30 || !running(); }, 100ms)) {
        // This is only printed and is no problem of the run: if the launcher really is stuck, the
        // next press() reports it.
        std::printf("[fault] the first key changed nothing in the window\n");
    }
    std::this_thread::sleep_for(500ms);
    settle();
}

Window Session::open_dialog() {
    // Return goes to whichever entry has the focus, so the launcher must be awake and on its first
    // entry.
    press_key(display_, XK_Return, window_);
    Window dialog = 0;
    if (!wait_for(window_guard, [&] {
            dialog = find_window(display_, pid(), dialog_title);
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

bool Session::wait_dialog_closed(const std::string& what) {
    // The windows of a program that ended are gone too, so its end also counts as closed. A caller
    // that needs the program alive has to ask, as load_rom_through_dialog does after choosing the
    // image.
    if (!wait_for(step_guard, [&] { return find_window(display_, pid(), dialog_title) == 0; })) {
        problems_.add(what + ": the file dialog did not close");
        // The dialog is looked up anew, since it may have closed between the last look of the wait
        // and this line.
        if (const Window dialog = find_window(display_, pid(), dialog_title); dialog != 0) {
            save_window_picture(display_, dialog, options_.work / "dialog.ppm");
        }
        return false;
    }
    settle();
    return true;
}

bool Session::cancel_dialog(Window dialog) {
    press_key(display_, XK_Escape, dialog);
    // Comparing with `dialog` rather than 0 limits the second Escape to the very window that got
    // the first.
    if (!wait_for(retype_after, [&] { return find_window(display_, pid(), dialog_title) != dialog; }) && running()) {
        std::printf("[fault] the file dialog is still open after Escape; it is pressed again\n");
        save_window_picture(display_, dialog, options_.work / "dialog-escape.ppm");
        press_key(display_, XK_Escape, dialog);
    }
    return wait_dialog_closed("Escape in the file dialog");
}

bool Session::choose_in_dialog(const fs::path& file) {
    const Window chooser = open_dialog();
    if (chooser == 0) {
        return false;
    }
    // give_path reports no failure itself; whether the path was accepted shows in the dialog
    // closing.
    give_path(chooser, file);
    return wait_dialog_closed("a file chosen in the file dialog");
}

void Session::give_path(Window chooser, const fs::path& file) {
    // The location field, shown by Ctrl+L, takes the typed path once it is there and the
    // folder it switches to is read (until then the toolkit may still reset the field); the
    // path is typed once it is (over whatever the field held), and Return pressed once the
    // path and what the field offers to complete it with are drawn.
    const auto enter_path = [&] {
        const Picture before = settle(chooser);
        press_key_with(display_, XK_Control_L, XK_l, chooser);
        if (!wait_for(step_guard, [&] {
                const std::optional<Picture> now = take_picture(display_, chooser);
                // A picture that cannot be taken ends the wait as well, since the chooser may have
                // closed.
                return !now || changed_pixels(before, *now, {}) > 30 || !running();
            })) {
            std::printf("[fault] Ctrl+L changed nothing in the file dialog\n");
        }
        std::this_thread::sleep_for(500ms);
        settle(chooser);
        // Ctrl+A selects what the field holds so that the typing replaces it. This matters most
        // the second time, when the first path may still be there and the two would be joined.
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
    if (!wait_for(retype_after, [&] { return find_window(display_, pid(), dialog_title) != chooser; }) && running()) {
        std::printf("[fault] the file dialog is still open with the path; it is given again\n");
        save_window_picture(display_, chooser, options_.work / "dialog-first.ppm");
        enter_path();
    }
}

bool Session::load_rom_through_dialog() {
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
    // The copy counts as stored once it is at least as large as the chosen image, so a
    // half-written file keeps the wait going. This needs an image that can be read: a size of 0
    // would be reached at once.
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

std::size_t Session::prompt_pixels() {
    // The count is to be compared with `prompt_button_pixels`: a button of about 120 x 40 has 4800
    // pixels, so the 1500 asked for leave room for its label and edges.
    return pixels_near(picture(), prompt_button_fill, 10);
}

void Session::expect_end(int status, const std::string& text) {
    // This reads only a status already collected, so wait_end() or running() must have seen the
    // end before. Without one nothing is checked, not even `text`; a wait_end() that ran out has
    // already added its problem.
    const std::optional<int> ended = child_.status();
    if (!ended) {
        return;
    }
    // A signal has to be ruled out before the exit code is read. The checks of `text` follow in
    // either case, so one bad end can add several problems.
    if (!WIFEXITED(*ended)) {
        problems_.add("the program ended by signal " + std::to_string(WTERMSIG(*ended)));
    } else if (WEXITSTATUS(*ended) != status) {
        problems_.add("exit status " + std::to_string(WEXITSTATUS(*ended)) + ", not " + std::to_string(status));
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

void Session::expect_line(const std::string& text, const std::string& line) {
    // `line` may stand anywhere in the text, also as part of a longer line.
    if (text.find(line) == std::string::npos) {
        problems_.add("the output does not hold \"" + line + "\"");
    }
}

FaultRunOptions run_part(const FaultRunOptions& options, const std::string& part) {
    FaultRunOptions own = options;
    // Only the work folder differs from the run's options. Parts with different names do not clear
    // each other's files, but a Session made on the run's own folder would remove the folders of
    // all parts.
    own.work = options.work / part;
    return own;
}

} // namespace whole_program::fault

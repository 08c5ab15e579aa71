// What the runs under faults (fault_runs.h) share: the display a run is made on, the program started
// on a run's own folders and driven by keys as a player drives it (the launcher, the file dialog, the
// settings), its message boxes waited for and answered, and the end every run must have. Each run is
// written in the file of its subject; fault_runs.cpp lists them.
//
//   Names and guards       what the program shows and how long a step may take
//   Problems               what a run saw go wrong, and its verdict
//   The display            $DISPLAY, or an X server of the run's own
//   Another user           for runs that need writes refused to the program
//   A process              the program's process and its group
//   Message boxes          waited for, pictured, answered
//   The session            one run of the program on folders of its own, driven by keys
//   The runs               one function per run, in the files of their subjects
#pragma once

#include "fault_runs.h"
#include "session.h"

#include "quorix_testing/private_x_server.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace whole_program::fault {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- Names and guards -----------------------------------------------------------------------------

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

// A general settings file with a key this version does not know and a choice it does not have.
extern const std::string general_with_unknowns;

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

std::size_t file_size_or_zero(const std::filesystem::path& path);

// The fields of /proc/<pid>/stat after the process's name, its state (field 3) first; none when
// the process is gone.
std::optional<std::vector<std::string>> process_stat_fields(const std::string& pid);

// --- Problems -------------------------------------------------------------------------------------

struct Problems {
    std::vector<std::string> list;
    void add(const std::string& text) {
        std::printf("problem: %s\n", text.c_str());
        list.push_back(text);
    }
};

// --- The display ----------------------------------------------------------------------------------

enum class Server {
    run, // the run's display ($DISPLAY)
    own, // an X server of the run's own, which the run may kill
};

// The display a run is made on, opened with X errors ignored.
class RunDisplay {
public:
    // `display()` is nullptr, having said why the run is skipped, when there is none or it cannot be
    // opened.
    explicit RunDisplay(Server server);
    ~RunDisplay() { close(); }
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }
    void close();
    // The run's own X server killed at once, after this process closed its connection (it must not
    // lose a display itself).
    void kill_server();

private:
    std::optional<quorix_testing::PrivateXServer> server_;
    std::string name_;
    Display* display_ = nullptr;
};

// Makes the run `name`: `body` on its display, then the problems it found, each as a failure, and
// the verdict. 0 when it passed, 1 when it failed, 77 when there is no display.
int run_on_display(const std::string& name, Server server,
                   const std::function<void(RunDisplay& screen, Problems& problems)>& body);

// A part of a run: its steps and checks, on the run's display.
using RunPart = void (*)(const FaultRunOptions& options, RunDisplay& screen, Problems& problems);
// Makes the run `name` of `parts`, one after the other on one display, as `run_on_display` does.
int run_parts(const std::string& name, Server server, const FaultRunOptions& options,
              std::initializer_list<RunPart> parts);

// --- Another user ---------------------------------------------------------------------------------

using User = std::pair<uid_t, gid_t>;

// As whom a run whose folders must refuse the program's writes is made: this process (`user` left
// empty) unless it is root, which every folder mode lets write, else an unprivileged user that can
// run the program and read the image; false when root has no such user here.
bool refusing_user(const FaultRunOptions& options, std::optional<User>& user);

// `folder` and everything under it handed to `user` (links themselves, not what they name).
void hand_over(const std::filesystem::path& folder, const User& user);

// --- A process ------------------------------------------------------------------------------------

// A process of the program that a run started, in a process group of its own: it and its group are
// killed when the run leaves it running.
class Child {
public:
    Child() = default;
    explicit Child(const ProgramStart& start) { this->start(start); }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void start(const ProgramStart& start);
    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `limit` for its end; its status as waitpid gives it, or nothing.
    std::optional<int> wait_end(Clock::duration limit);
    std::optional<int> status() const { return status_; }
    // Kills its group and waits for it, when it still runs.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

bool exited_with(int status, int code);

// --- Message boxes --------------------------------------------------------------------------------

// Waits up to `limit` for a message box of the program (a window of its title that no process owns,
// other than `except`) while `alive` holds; the box, or 0.
Window wait_box(Display* display, Clock::duration limit, Window except, const std::function<bool()>& alive);

// A second's wait for the box to be drawn, then its picture saved as `picture`.
void picture_box(Display* display, Window box, const std::filesystem::path& picture);

// The box pictured, then answered with Return; `what` names it in the run's output.
void answer_box(Display* display, Window box, const std::filesystem::path& picture, const std::string& what);

// --- The session ----------------------------------------------------------------------------------

// One run of the program in a fresh folder of its own (its data, config and cache homes, its home
// folder), on `display`, in a process group of its own.
class Session {
public:
    // The data home is `data` in the run's folder unless `data_home` names another folder in it.
    Session(const FaultRunOptions& options, Display* display, std::string display_name, Problems& problems,
            const std::string& data_home = "data");
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::filesystem::path data_home() const { return data_home_; }
    std::filesystem::path data() const { return data_home_ / program_folder; }
    // The working folder the program starts in (the run's folder unless set), and what becomes of
    // it once the program is in it.
    void set_working_folder(const std::filesystem::path& folder, ProgramStart::Folder after) {
        folder_ = folder;
        folder_after_ = after;
    }
    std::filesystem::path saves() const { return data() / "saves"; }
    std::filesystem::path save_file() const { return saves() / (std::string(game_id) + ".bin"); }
    std::filesystem::path stored_rom() const { return data() / (std::string(game_id) + ".z64"); }
    std::filesystem::path output() const { return options_.work / "output.txt"; }
    // The game report (JTN_GAME_REPORT) of the starts after this call, in the run's folder.
    void write_report() { report_ = options_.work / "report.txt"; }
    std::filesystem::path report() const { return report_; }
    // The test build's switch `name` set to `value` for the starts after this call.
    void set_switch(const std::string& name, const std::string& value) { switches_.emplace_back(name, value); }
    pid_t pid() const { return child_.pid(); }
    Window window() const { return window_; }

    // Starts the program; with `autoboot`, on the image without the launcher.
    void start(bool autoboot, const std::optional<User>& user = std::nullopt);
    // Starts it as `start` says (made by program_start and changed).
    void start(const ProgramStart& start);
    // Starts the launcher and waits for its window, then wakes it (`wake`); false (a problem) when its
    // window did not show.
    bool start_launcher(const std::optional<User>& user = std::nullopt);

    // How `start` starts the program: on the run's folders, `image` in place of the run's image
    // (autoboot), its output to `output` in place of the run's.
    ProgramStart program_start(bool autoboot, const std::optional<User>& user = std::nullopt,
                               const std::filesystem::path& image = {}, const std::filesystem::path& output = {}) const;

    bool running() { return child_.running(); }
    // Waits for the program to end; false (and a problem) when it did not within the limit.
    bool wait_end(Clock::duration limit, const std::string& after);
    std::optional<int> status() const { return child_.status(); }
    // Once the program has ended: a problem when a process of its group (its message box) is still
    // there after the 5 s allowed, which is then killed.
    void expect_no_process_left();

    // The window destroyed from outside, as `xdotool windowclose` or a window manager's kill does.
    void destroy_window();
    // The same, then the program's end waited for.
    bool end_by_destroying_window();
    // The window's close button, then the program's end waited for.
    bool end_by_close_button();

    // Waits for the program's window and its first picture with content.
    bool wait_window();
    // Waits for a valid save image at `save` while the program runs; false when it did not come or
    // the program ended.
    bool wait_save(const std::filesystem::path& save);
    // A message box of the program other than its window, waited for up to `limit` while it runs;
    // the box, or 0.
    Window wait_box(Clock::duration limit);
    // Waits until the program shows no message box; false when one stays.
    bool wait_box_gone();

    Picture picture();
    // The picture once each taken 300 ms apart over a second differs from the one before in less
    // than 1 % of its pixels (the focused entry's label keeps pulsing, a text field's cursor
    // blinks), or the guard passed; of the program's window unless `window` names another of its
    // windows. One calm pair is not enough: on a machine shared with other runs the program may
    // show no new frame for longer than 300 ms in the middle of a screen's opening, and a key
    // pressed then is lost to the screen that is not there yet.
    Picture settle(Window window = 0);

    // Presses `key` in the window and waits for its picture to change beyond what moves by itself
    // (the pixels that change within a second before the key), then to settle again; false (and a
    // problem naming `what`) when it did not change.
    bool press(KeySym key, const std::string& what);
    bool press_all(const std::vector<KeySym>& keys, const std::string& what);
    // The launcher's Controls opened and closed at once, which writes its file.
    bool open_and_close_controls();
    // The launcher's Settings opened, the rumble strength raised by `steps` and the settings closed,
    // which writes their file; `what` names the step.
    bool raise_rumble_strength(int steps, const std::string& what);

    // The pixels of `before` that change by themselves within a second (widened a little).
    std::vector<bool> moving_pixels(const Picture& before);
    // The first key after the start only gives the launcher's entries the focus: the next key is
    // pressed once the focused entry shows, since on a slow machine the launcher may take both
    // keys in one frame and the second before it has an entry to give it to.
    void wake();

    // Opens the file dialog from the launcher's first entry; its window, or 0 (a problem).
    Window open_dialog();
    bool wait_dialog_closed(const std::string& what);
    // Escape in the open file dialog `dialog`; true once it has closed. On a machine shared with
    // other runs the toolkit has been seen to leave the dialog open after the first Escape: as a
    // person would, Escape is pressed once more while the same dialog stays open.
    bool cancel_dialog(Window dialog);
    // Load ROM, and `file` chosen in the dialog by typing its path (printable ASCII) into its
    // location field, as a person does; true once the dialog has closed.
    bool choose_in_dialog(const std::filesystem::path& file);
    // `file` typed into the location field of the open file dialog `chooser`, and Return.
    void give_path(Window chooser, const std::filesystem::path& file);
    // The launcher's Load ROM: the dialog cancelled, then opened again and the image chosen by its
    // path; true once the stored copy is in place.
    bool load_rom_through_dialog();

    std::size_t prompt_pixels();

    std::string text() const { return output_and_logs(output(), options_.work); }

    // The end every run must have: by itself, with `status`, no crash or sanitizer report.
    void expect_end(int status, const std::string& text);
    void expect_line(const std::string& text, const std::string& line);

private:
    FaultRunOptions options_;
    Display* display_;
    std::string display_name_;
    Problems& problems_;
    std::filesystem::path data_home_;
    std::filesystem::path folder_;
    std::filesystem::path report_;
    std::vector<std::pair<std::string, std::string>> switches_;
    ProgramStart::Folder folder_after_ = ProgramStart::Folder::kept;
    Child child_;
    Window window_ = 0;
};

// The options of a part of a run, made in the folder `part` of the run's folder.
FaultRunOptions run_part(const FaultRunOptions& options, const std::string& part);

// --- The runs -------------------------------------------------------------------------------------

// Each runs as fault_runs.h says and returns as `run_fault` does.
int window_closed(const FaultRunOptions& options);    // fault_window.cpp
int display_lost(const FaultRunOptions& options);     // fault_window.cpp
int held_close(const FaultRunOptions& options);       // fault_window.cpp
int box_at_interrupt(const FaultRunOptions& options); // fault_boxes.cpp
int launcher_box(const FaultRunOptions& options);     // fault_boxes.cpp
int dialog_fifo(const FaultRunOptions& options);      // fault_dialog.cpp
int odd_folders(const FaultRunOptions& options);      // fault_folders.cpp
int linked_files(const FaultRunOptions& options);     // fault_folders.cpp
int edited_settings(const FaultRunOptions& options);  // fault_folders.cpp
int rom_refused(const FaultRunOptions& options);      // fault_rom.cpp
int two_instances(const FaultRunOptions& options);    // fault_rom.cpp
int large_controls(const FaultRunOptions& options);   // fault_controls.cpp
int start_held(const FaultRunOptions& options);       // fault_start.cpp
int start_refused(const FaultRunOptions& options);    // fault_start.cpp
int no_display(const FaultRunOptions& options);       // fault_start.cpp

} // namespace whole_program::fault

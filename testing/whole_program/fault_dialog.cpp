// The run that puts named pipes where the file dialog's toolkit reads (dialog-fifo): at the
// recently-used list before Load ROM and while the dialog is open, and at fontconfig's settings.
#include "fault_steps.h"

#include <csignal>
#include <sys/stat.h>

#include <X11/keysym.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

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
        // The state, then the parent.
        const std::optional<std::vector<std::string>> fields = process_stat_fields(name);
        if (fields && fields->size() > 1 && (*fields)[1] == std::to_string(parent)) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

// A named pipe at `path`; a problem when none could be made.
void make_pipe(const fs::path& path, Problems& problems) {
    if (mkfifo(path.c_str(), 0600) != 0) {
        problems.add("no named pipe could be made at " + path.string());
    }
}

// The pipe at the recently-used list before Load ROM: the dialog cannot open, and a box says so; the
// box's process ended from outside is logged as a box closed without an answer, and the close button
// ends the program.
void pipe_before_the_dialog(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    Display* display = screen.display();
    Session session(options, display, screen.name(), problems);
    const fs::path recent = session.data_home() / recent_list;
    make_pipe(recent, problems);
    if (session.start_launcher()) {
        press_key(display, XK_Return, session.window());
        const Window box = session.wait_box(step_guard);
        if (find_window(display, session.pid(), dialog_title) != 0) {
            problems.add("the file dialog opened over the pipe");
        }
        if (box == 0) {
            problems.add("Load ROM did not tell that the file dialog cannot open");
        } else {
            picture_box(display, box, options.work / "box.ppm");
            // As a task manager ends it: the box's process, a child of the program's.
            std::printf("[fault] the box says the dialog cannot open; its process is ended, then the window's "
                        "close button\n");
            for (const pid_t child : child_processes(session.pid())) {
                kill(child, SIGTERM);
            }
            if (!session.wait_box_gone()) {
                problems.add("the box stayed after its process was ended");
            }
            // SDL tries its other ways to show a box first; the close request waits for the end
            // of the box's call, or the program's end would take the box for one it closed.
            wait_for(step_guard, [&] { return session.text().find("[ERROR] The file dialog") != std::string::npos; });
        }
        session.end_by_close_button();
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

// The pipe made while the dialog is open: the toolkit, told of the change, may read it and hang in
// the dialog thread. Its watchdog then says so in a box, and the close request ends the program
// within the 5 s the player is promised.
void pipe_while_the_dialog_is_open(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    Display* display = screen.display();
    const FaultRunOptions later = run_part(options, "while-open");
    Session session(later, display, screen.name(), problems);
    const fs::path recent = session.data_home() / recent_list;
    bool told = false;
    if (session.start_launcher()) {
        const Window dialog = session.open_dialog();
        if (dialog != 0) {
            std::error_code ec;
            fs::remove(recent, ec);
            make_pipe(recent, problems);
            // The toolkit's file monitor reports the change after a moment.
            const Window box = session.wait_box(10s);
            told = box != 0;
            if (told) {
                picture_box(display, box, later.work / "box.ppm");
                std::printf("[fault] a pipe at the recently-used list while the dialog is open: the box says "
                            "the dialog stopped answering; OK, then the close request\n");
                press_key(display, XK_Return, box);
                if (!session.wait_box_gone()) {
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

// A pipe at a file the toolkit reads that no check lists (fontconfig's settings, which a helper
// thread of the toolkit reads as the dialog starts): Load ROM tells it in a box within a few
// seconds, naming the file, and the launcher goes on.
void pipe_at_the_font_settings(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    Display* display = screen.display();
    const FaultRunOptions fonts = run_part(options, "fonts-conf");
    Session session(fonts, display, screen.name(), problems);
    const fs::path conf = fonts.work / "config" / "fontconfig" / "fonts.conf";
    std::error_code ec;
    fs::create_directories(conf.parent_path(), ec);
    make_pipe(conf, problems);
    if (session.start_launcher()) {
        const auto asked = Clock::now();
        press_key(display, XK_Return, session.window());
        const Window box = session.wait_box(step_guard);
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
            picture_box(display, box, fonts.work / "box.ppm");
            press_key(display, XK_Return, box);
            if (!session.wait_box_gone()) {
                problems.add("the box about the pipe at fontconfig's settings did not close on Return");
            }
            // The launcher goes on: its focus moves to the next entry.
            session.press(XK_Down, "the launcher after the box");
        }
        session.end_by_close_button();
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

} // namespace

int dialog_fifo(const FaultRunOptions& options) {
    return run_parts("dialog-fifo", Server::run, options,
                     {&pipe_before_the_dialog, &pipe_while_the_dialog_is_open, &pipe_at_the_font_settings});
}

} // namespace whole_program::fault

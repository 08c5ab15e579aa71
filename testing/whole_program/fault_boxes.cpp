// The runs that end the program while one of its message boxes is open: box-at-interrupt (Ctrl+C to
// the process group over the box about a folder at the save file's path) and launcher-box (the box
// over another game's image, what it costs in CPU time, then the window destroyed or SIGINT).
#include "fault_steps.h"

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// The CPU time the process has used so far (user and system, every thread), from /proc.
std::optional<double> cpu_seconds(pid_t pid) {
    const std::optional<std::vector<std::string>> fields = process_stat_fields(std::to_string(pid));
    // User and system time are fields 14 and 15, the state field 3.
    constexpr std::size_t user_field = 14 - 3, system_field = 15 - 3;
    if (!fields || fields->size() <= system_field) {
        return std::nullopt;
    }
    try {
        const unsigned long long user = std::stoull((*fields)[user_field]);
        const unsigned long long system = std::stoull((*fields)[system_field]);
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    } catch (const std::exception&) {
        return std::nullopt;
    }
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
    const FaultRunOptions options = run_part(base, ending == Ending::interrupt ? "interrupt" : "window-destroyed");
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
    if (!session.start_launcher()) {
        return;
    }
    const std::optional<double> at_rest = cpu_over(session.pid(), cpu_span);
    if (!session.choose_in_dialog(other)) {
        return;
    }
    const Window box = session.wait_box(step_guard);
    if (box == 0) {
        problems.add("no message box appeared after another game's image was chosen");
        return;
    }
    picture_box(display, box, options.work / "box.ppm");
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
        session.destroy_window();
    }
    if (session.wait_end(exit_guard, ending == Ending::interrupt ? "after SIGINT" : "after its window was destroyed")) {
        session.expect_no_process_left();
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

} // namespace

int box_at_interrupt(const FaultRunOptions& options) {
    return run_on_display("box-at-interrupt", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Session session(options, screen.display(), screen.name(), problems);
        fs::path temp = session.stored_rom();
        temp += ".temp";
        // Opened for writing, the pipe would wait for a reader for good, before any window.
        if (mkfifo(temp.c_str(), 0600) != 0) {
            problems.add("no named pipe could be made at " + temp.string());
        }
        // A folder at the save file's path, which the game's start renames aside with a message box.
        const fs::path save = session.save_file();
        fs::create_directories(save);
        session.start(true);
        const Window box = session.wait_window() ? session.wait_box(window_guard) : 0;
        if (box == 0) {
            problems.add("no message box about the folder at the save file's path appeared");
        } else {
            picture_box(screen.display(), box, options.work / "box.ppm");
            std::printf("[fault] a message box is open; Ctrl+C to the program's process group\n");
            // As a terminal's Ctrl+C: the interrupt to every process of the foreground group.
            kill(-session.pid(), SIGINT);
            if (session.wait_end(exit_guard, "after Ctrl+C")) {
                session.expect_no_process_left();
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
    });
}

int launcher_box(const FaultRunOptions& options) {
    return run_on_display("launcher-box", Server::run, [&](RunDisplay& screen, Problems& problems) {
        launcher_box_run(options, screen.display(), screen.name(), Ending::window_destroyed, problems);
        launcher_box_run(options, screen.display(), screen.name(), Ending::interrupt, problems);
    });
}

} // namespace whole_program::fault

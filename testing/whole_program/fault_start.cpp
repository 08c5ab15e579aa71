// The runs of the program's start under faults of the player's environment: start-held (a named
// pipe at a file a library reads while the program starts, ~/.drirc for the Vulkan driver and
// ~/.Xdefaults for Xlib, then the termination signal or the interrupt) and no-display (no display
// to open).
#include "fault_steps.h"

#include <csignal>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// How long the program may take to end after the termination signal while a library holds one of
// its threads: its shutdown's few seconds and the writing of its saves, on a slow machine.
constexpr auto held_exit_limit = 25s;
// How long the start may be held before a box names the file (about 2 s, on a slow machine).
constexpr auto held_box_guard = 30s;

// Every regular file under `folder` and its bytes.
std::map<fs::path, std::string> files_under(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            files.emplace(it->path(), read_file(it->path()));
        }
    }
    return files;
}

// A save file of the player's own: 32 KiB of a pattern the program never writes.
std::string players_save() {
    std::string bytes(32768, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

// A named pipe at `file` in the run's home folder, read by a library while the program starts: a
// box names it, the quit signal `quit` (SIGTERM or SIGINT) ends the program within the limit with
// its status, the pipe stays and every file the player had is as it was.
void held_by_pipe(const FaultRunOptions& base, RunDisplay& screen, Problems& problems, const std::string& file,
                  int quit) {
    const FaultRunOptions options = run_part(base, file.substr(1));
    Display* display = screen.display();
    Session session(options, display, screen.name(), problems);
    // The run's home folder is its work folder.
    const fs::path pipe = options.work / file;
    if (mkfifo(pipe.c_str(), 0600) != 0) {
        problems.add("no named pipe could be made at " + pipe.string());
        return;
    }
    std::ofstream(session.data() / "general.json", std::ios::binary) << general_with_unknowns;
    fs::create_directories(session.saves());
    std::ofstream(session.save_file(), std::ios::binary) << players_save();
    const std::map<fs::path, std::string> before = files_under(session.data());

    session.start(false);
    std::printf("[fault] %s: a named pipe at %s\n", file.c_str(), pipe.c_str());
    const Window box = wait_box(display, held_box_guard, 0, [&] { return session.running(); });
    if (const Window window = find_window(display, session.pid(), window_title); window != 0) {
        save_window_picture(display, window, options.work / "window.ppm");
        std::printf("[fault] the window while the start is held: %s\n", (options.work / "window.ppm").c_str());
    }
    if (box == 0) {
        problems.add(file + ": no box told that the start is held");
    } else {
        picture_box(display, box, options.work / "box.ppm");
        std::printf("[fault] the box: %s\n", (options.work / "box.ppm").c_str());
    }
    if (!session.running()) {
        problems.add(file + ": the program ended before the termination signal");
        return;
    }
    const std::string signal_name = quit == SIGTERM ? "SIGTERM" : "SIGINT";
    std::printf("[fault] %s: %s to the program's process\n", file.c_str(), signal_name.c_str());
    const auto sent = Clock::now();
    kill(session.pid(), quit);
    if (session.wait_end(held_exit_limit,
                         "within " + std::to_string(held_exit_limit.count()) + " s of " + signal_name)) {
        std::printf("[fault] %s: ended %.1f s after %s\n", file.c_str(),
                    std::chrono::duration<double>(Clock::now() - sent).count(), signal_name.c_str());
        session.expect_no_process_left();
    }
    const std::string text = session.text();
    session.expect_end(128 + quit, text);
    session.expect_line(text, quit == SIGTERM ? "[jtn] termination signal received; shutting down"
                                              : "[jtn] interrupt received; shutting down");
    session.expect_line(text, "The program cannot go on starting: it is held up opening \"" + pipe.string() +
                                  "\", which is not a file (a named pipe is in its place). Move it aside, then "
                                  "start the program again.");
    std::error_code ec;
    if (fs::symlink_status(pipe, ec).type() != fs::file_type::fifo) {
        problems.add(file + ": the named pipe is no longer in its place");
    }
    const std::map<fs::path, std::string> after = files_under(session.data());
    for (const auto& [path, bytes] : before) {
        const auto now = after.find(path);
        if (now == after.end() || now->second != bytes) {
            problems.add(file + ": " + path.string() + " is not as the player left it");
        }
    }
    std::printf("[fault] output in %s\n", session.output().c_str());
}

void held_by_drirc(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, ".drirc", SIGTERM);
}

void held_by_xdefaults(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, ".Xdefaults", SIGINT);
}

// The environment of a start without a display, and the words that must name what was tried.
struct NoDisplay {
    const char* part;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    const char* tried;
};

} // namespace

int start_held(const FaultRunOptions& options) {
    return run_parts("start-held", Server::run, options, {&held_by_drirc, &held_by_xdefaults});
}

int no_display(const FaultRunOptions& options) {
    return run_on_display("no-display", Server::run, [&](RunDisplay&, Problems& problems) {
        const NoDisplay cases[] = {
            {"unset", {}, {"DISPLAY", "WAYLAND_DISPLAY"}, "the X display named by DISPLAY, which is not set"},
            {"no-server", {{"DISPLAY", ":99999"}}, {"WAYLAND_DISPLAY"}, "the X display \":99999\" named by DISPLAY"},
            // The X11 driver asked for by name, as some desktop files do: the Wayland display is
            // named as not tried.
            {"x11-asked",
             {{"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}},
             {"DISPLAY"},
             "the X display named by DISPLAY, which is not set, and not the Wayland display \"wayland-1\""},
            {"wayland-garbage",
             {{"WAYLAND_DISPLAY", "no such/display:0"}},
             {"DISPLAY"},
             "the Wayland display \"no such/display:0\" named by WAYLAND_DISPLAY"},
        };
        for (const NoDisplay& c : cases) {
            const FaultRunOptions own = run_part(options, c.part);
            Session session(own, nullptr, "", problems);
            ProgramStart start = session.program_start(false);
            // As a player starts it: SDL chooses its video driver itself.
            start.unset.insert(start.unset.end(), {"SDL_VIDEODRIVER", "DISPLAY"});
            start.unset.insert(start.unset.end(), c.unset.begin(), c.unset.end());
            std::erase_if(start.set, [](const auto& entry) {
                return entry.first == "DISPLAY" || entry.first == "SDL_VIDEODRIVER";
            });
            start.set.insert(start.set.end(), c.set.begin(), c.set.end());
            Child child(start);
            const std::optional<int> status = child.wait_end(exit_guard);
            const std::string text = output_and_logs(session.output(), own.work);
            std::printf("[fault] %s: %s\n", c.part, text.c_str());
            if (!status) {
                problems.add(std::string(c.part) + ": the program did not end");
            } else if (!exited_with(*status, 1)) {
                problems.add(std::string(c.part) + ": the program did not end with status 1");
            }
            const std::string sentence = "No display could be opened, so the program cannot start: it tried ";
            const std::size_t at = text.find(sentence);
            if (at == std::string::npos || text.find(c.tried, at) == std::string::npos ||
                text.find(c.tried, at) > text.find('\n', at)) {
                problems.add(std::string(c.part) + ": no line says \"" + sentence + "\" naming " + c.tried);
            }
            if (text.find("Vulkan") != std::string::npos) {
                problems.add(std::string(c.part) + ": the output blames Vulkan");
            }
        }
    });
}

} // namespace whole_program::fault

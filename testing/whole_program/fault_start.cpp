// The runs of the program's start under faults of the player's environment: start-held (a named
// pipe at a file a library reads while the program starts, ~/.drirc for the Vulkan driver,
// ~/.Xdefaults for Xlib and ~/.asoundrc for the sound library, or once the launcher is up, the
// cursor theme's index, then the termination signal or the interrupt), start-refused (Vulkan driver
// files that give no driver, a video driver SDL lacks, the process's limits of open files and of
// address space, each told in a box) and no-display (no display to open).
#include "fault_steps.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sys/resource.h>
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

// The files a player has in the session's data folder (a settings file with a key and a value this
// version does not know, a save of their own), written; every regular file there and its bytes.
std::map<fs::path, std::string> write_players_files(const Session& session) {
    std::ofstream(session.data() / "general.json", std::ios::binary) << general_with_unknowns;
    fs::create_directories(session.saves());
    std::ofstream(session.save_file(), std::ios::binary) << players_save();
    return files_under(session.data());
}

// A problem for each of the player's files that is not as it was `before` the run (`what`).
void expect_players_files(const Session& session, const std::map<fs::path, std::string>& before,
                          const std::string& what, Problems& problems) {
    const std::map<fs::path, std::string> after = files_under(session.data());
    for (const auto& [path, bytes] : before) {
        const auto now = after.find(path);
        if (now == after.end() || now->second != bytes) {
            problems.add(what + ": " + path.string() + " is not as the player left it");
        }
    }
}

// `start` with `set` in its environment, each in place of what it sets already.
void set_environment(ProgramStart& start, const std::vector<std::pair<std::string, std::string>>& set) {
    for (const auto& [name, value] : set) {
        std::erase_if(start.set, [&](const auto& entry) { return entry.first == name; });
        start.set.emplace_back(name, value);
    }
}

// Where a named pipe holds the program: a file in the run's home folder that a library reads (and
// the environment the program is started with for it to be read), the quit signal that then ends
// the program, and whether the hold comes after the start (the renderer made and the main loop
// turned), which the box then says.
struct Hold {
    const char* file;
    int quit; // SIGTERM or SIGINT
    std::vector<std::pair<std::string, std::string>> set;
    bool after_start = false;
    const char* naming = nullptr; // a variable set to the pipe's path, which the box names as well
};

// A named pipe at the hold's file, read by a library while the program starts or runs: a box names
// it, the quit signal ends the program within the limit with its status, the pipe stays and every
// file the player had is as it was.
void held_by_pipe(const FaultRunOptions& base, RunDisplay& screen, Problems& problems, const Hold& hold) {
    const std::string file = hold.file;
    const FaultRunOptions options = run_part(base, fs::path(file).begin()->string().substr(1));
    Display* display = screen.display();
    Session session(options, display, screen.name(), problems);
    // The run's home folder is its work folder.
    const fs::path pipe = options.work / file;
    fs::create_directories(pipe.parent_path());
    if (mkfifo(pipe.c_str(), 0600) != 0) {
        problems.add("no named pipe could be made at " + pipe.string());
        return;
    }
    const std::map<fs::path, std::string> before = write_players_files(session);

    ProgramStart start = session.program_start(false);
    set_environment(start, hold.set);
    if (hold.naming != nullptr) {
        set_environment(start, {{hold.naming, pipe.string()}});
    }
    session.start(start);
    std::printf("[fault] %s: a named pipe at %s\n", file.c_str(), pipe.c_str());
    const Window box = wait_box(display, held_box_guard, 0, [&] { return session.running(); });
    if (const Window window = find_window(display, session.pid(), window_title); window != 0) {
        save_window_picture(display, window, options.work / "window.ppm");
        std::printf("[fault] the window while the program is held: %s\n", (options.work / "window.ppm").c_str());
    }
    if (box == 0) {
        problems.add(file + ": no box told that the program is held");
    } else {
        picture_box(display, box, options.work / "box.ppm");
        std::printf("[fault] the box: %s\n", (options.work / "box.ppm").c_str());
    }
    if (!session.running()) {
        problems.add(file + ": the program ended before the quit signal");
        return;
    }
    const std::string signal_name = hold.quit == SIGTERM ? "SIGTERM" : "SIGINT";
    std::printf("[fault] %s: %s to the program's process\n", file.c_str(), signal_name.c_str());
    const auto sent = Clock::now();
    kill(session.pid(), hold.quit);
    if (session.wait_end(held_exit_limit,
                         "within " + std::to_string(held_exit_limit.count()) + " s of " + signal_name)) {
        std::printf("[fault] %s: ended %.1f s after %s\n", file.c_str(),
                    std::chrono::duration<double>(Clock::now() - sent).count(), signal_name.c_str());
        session.expect_no_process_left();
    }
    const std::string text = session.text();
    session.expect_end(128 + hold.quit, text);
    session.expect_line(text, hold.quit == SIGTERM ? "[jtn] termination signal received; shutting down"
                                                   : "[jtn] interrupt received; shutting down");
    const std::string held = std::string("The program cannot go on") + (hold.after_start ? "" : " starting") +
                             ": it is held up opening \"" + pipe.string() +
                             "\", which is not a file (a named pipe is in its place)";
    session.expect_line(text, hold.naming == nullptr ? held + ". Move it aside, then start the program again."
                                                     : held + " and which " + hold.naming +
                                                           " names as a Vulkan driver file. Move it aside or unset " +
                                                           hold.naming + ", then start the program again.");
    std::error_code ec;
    if (fs::symlink_status(pipe, ec).type() != fs::file_type::fifo) {
        problems.add(file + ": the named pipe is no longer in its place");
    }
    expect_players_files(session, before, file, problems);
    std::printf("[fault] output in %s\n", session.output().c_str());
}

// Read by the Vulkan driver as the renderer starts, by Xlib as the window is made, by the sound
// library before either (SDL's ALSA driver, asked for as a player without a sound server has it),
// and by the cursor theme's library on the main thread once the launcher is up.
void held_by_drirc(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, {".drirc", SIGTERM, {}});
}

void held_by_xdefaults(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, {".Xdefaults", SIGINT, {}});
}

void held_by_asoundrc(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, {".asoundrc", SIGTERM, {{"SDL_AUDIODRIVER", "alsa"}}});
}

// The Vulkan loader's driver files, named by VK_DRIVER_FILES: the loader opens a named pipe there
// whose name ends in ".json" (it leaves out others) as the window is made.
void held_by_vulkan_driver_file(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, {".vulkan_driver.json", SIGTERM, {}, false, "VK_DRIVER_FILES"});
}

void held_by_cursor_theme(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    held_by_pipe(options, screen, problems, {".icons/default/index.theme", SIGINT, {}, true});
}

// A start that the environment refuses: what it sets (variables, a file or a pipe it names made
// first in the run's folder, the process's limits) and the words, in order on one line, of the
// sentence its box must say.
struct Refusal {
    const char* part;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::pair<int, std::uint64_t>> limits;
    std::vector<std::string> words;
};

// Whether `words` stand in this order on one line of `text`.
bool on_one_line(const std::string& text, const std::vector<std::string>& words) {
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        std::size_t at = line;
        bool all = true;
        for (const std::string& word : words) {
            at = text.find(word, at);
            if (at == std::string::npos || at + word.size() > end) {
                all = false;
                break;
            }
            at += word.size();
        }
        if (all) {
            return true;
        }
        line = end + 1;
    }
    return false;
}

// The program started into the refusal: the box says why in its sentence and, answered, the
// program ends with status 1, leaving every file the player had as it was.
void refused(const FaultRunOptions& base, Display* display, const std::string& display_name, const Refusal& refusal,
             Problems& problems) {
    const FaultRunOptions options = run_part(base, refusal.part);
    Session session(options, display, display_name, problems);
    const std::map<fs::path, std::string> before = write_players_files(session);
    ProgramStart start = session.program_start(false);
    set_environment(start, refusal.set);
    start.limits = refusal.limits;
    session.start(start);
    const std::string what = refusal.part;
    std::printf("[fault] %s: started\n", what.c_str());
    const Window box = session.wait_box(window_guard);
    if (box == 0) {
        problems.add(what + ": no box told why the program cannot start");
    } else {
        answer_box(display, box, options.work / "box.ppm", what);
        if (session.wait_end(exit_guard, "after its box was answered")) {
            session.expect_no_process_left();
        }
    }
    const std::string text = session.text();
    session.expect_end(1, text);
    if (!on_one_line(text, refusal.words)) {
        std::string said;
        for (const std::string& word : refusal.words) {
            said += (said.empty() ? "\"" : " ... \"") + word + "\"";
        }
        problems.add(what + ": no line of the output says " + said);
    }
    expect_players_files(session, before, what, problems);
    std::printf("[fault] %s: output in %s\n", what.c_str(), session.output().c_str());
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
    return run_parts(
        "start-held", Server::run, options,
        {&held_by_drirc, &held_by_xdefaults, &held_by_asoundrc, &held_by_vulkan_driver_file, &held_by_cursor_theme});
}

int start_refused(const FaultRunOptions& options) {
    return run_on_display("start-refused", Server::run, [&](RunDisplay& screen, Problems& problems) {
        fs::create_directories(options.work);
        const fs::path garbage = options.work / "garbage_icd.json";
        std::ofstream(garbage) << "garbage{";
        std::vector<Refusal> refusals = {
            {"icd-garbage",
             {{"VK_ICD_FILENAMES", garbage.string()}},
             {},
             {"The program cannot start: its window cannot be drawn with Vulkan (",
              "), as the driver files that VK_ICD_FILENAMES names (\"" + garbage.string() +
                  "\") give no Vulkan driver it can use; name a working driver's file there, or unset "
                  "VK_ICD_FILENAMES."}},
            {"video-driver-garbage",
             {{"SDL_VIDEODRIVER", "garbage"}},
             {},
             {"The program cannot start: SDL_VIDEODRIVER asks for the video driver \"garbage\", which its video "
              "library (SDL) does not have; the drivers it has are ",
              "x11", "."}},
        };
#if defined(__SANITIZE_ADDRESS__)
        // The undefined-behaviour sanitizer of that build checks the object of a virtual call of a
        // type it has not met yet by writing its memory into a pipe, which a process at its limit
        // of open files cannot make: it takes the object for a bad one and ends the program. The address sanitizer
        // reserves more address space at the start than a limit of it leaves.
        std::puts("[fault] open-files, address-space: skipped in the address sanitizer's build");
#else
        // Where it runs out depends on what the libraries open first: the step is not named here.
        refusals.push_back({"open-files",
                            {},
                            {{RLIMIT_NOFILE, 8}},
                            {"The program cannot start: ", " because the process has as many files open as it may, 8 "
                                                           "(the limit that ulimit -n sets); raise that limit, then "
                                                           "start the program again."}});
        constexpr std::uint64_t two_gib = 2ull << 30;
        refusals.push_back({"address-space",
                            {},
                            {{RLIMIT_AS, two_gib}},
                            {"Failed to allocate memory! The program ran out of memory: the 4 GiB of address space "
                             "that the game's memory needs could not be reserved, as the process may use only 2 GiB "
                             "(the limit that ulimit -v sets); raise that limit, then start the program again."}});
#endif
        for (const Refusal& refusal : refusals) {
            refused(options, screen.display(), screen.name(), refusal, problems);
        }
    });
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
            // SDL takes the name whatever its case.
            {"X11-asked",
             {{"SDL_VIDEODRIVER", "X11"}},
             {"DISPLAY", "WAYLAND_DISPLAY"},
             "the X display named by DISPLAY, which is not set"},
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

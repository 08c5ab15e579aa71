// The runs that take the program's window or its display away: window-closed (the window destroyed
// from outside once the settings were closed over files of another version and the game started),
// held-close (the window closed while a named pipe holds the main thread, then a second start on
// the same data folder) and display-lost (a read-only settings folder's prompt, then the X server
// killed).
#include "fault_steps.h"

#include "stages.h"

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <X11/keysym.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// A newer version's controls file.
const std::string newer_controls = R"({
  "version": 4,
  "layouts": ["split"],
  "profiles": [
    {"key": "keyboard_sp", "name": "Keyboard", "device": "Keyboard", "colour": "red",
     "mappings": {"A": [{"input_type": 1, "input_id": 44}], "TILT": [{"input_type": 9, "input_id": 2}]}}
  ]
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

// Start Game by Return held as a person holds it, then the game's first save and its power-on in the
// report; then the window destroyed from outside.
void start_game_and_destroy_window(Display* display, Session& session, Problems& problems) {
    // The game starts as at any power-on: Return is also Start, and Start held at power-on would
    // open its Controller Pak manager.
    hold_key(display, XK_Return, 200ms, session.window());
    PowerOnSeen power_on;
    if (!session.wait_save(session.save_file())) {
        problems.add("the game did not start and save after Start Game");
        return;
    }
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
    session.end_by_destroying_window();
}

// How long a program whose main thread is held may take to end after its window is closed: the
// 2 s for which the close is left untaken, its shutdown's grace and the writing of its saves, on a
// slow machine.
constexpr auto held_close_limit = 25s;

// Whether the main thread of `pid` waits in an open call (of the named pipe at the cursor theme,
// whose open waits for a writer), as /proc tells it.
bool main_thread_opening(pid_t pid) {
    const std::string call = read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
    return call.rfind("257 ", 0) == 0 || call.rfind("2 ", 0) == 0; // openat, open
}

// The program's window shown with its main thread held by the pipe; its picture saved as `picture`.
// False (and a problem) when either did not come.
bool window_with_held_main_thread(Display* display, Session& session, const fs::path& picture, Problems& problems) {
    Window window = 0;
    wait_for(window_guard, [&] {
        window = session.running() ? find_window(display, session.pid(), window_title) : 0;
        return window != 0 || !session.running();
    });
    if (window == 0) {
        problems.add("the program's window did not appear");
        return false;
    }
    if (!wait_for(step_guard, [&] { return main_thread_opening(session.pid()) || !session.running(); }) ||
        !session.running()) {
        problems.add("the named pipe at the cursor theme did not hold the main thread");
        return false;
    }
    // The window as the player sees it while nothing answers.
    std::this_thread::sleep_for(3s);
    save_window_picture(display, window, picture);
    std::printf("[fault] the main thread is held opening the pipe; the window: %s\n", picture.c_str());
    return true;
}

// Waits for the end of a program whose window was just closed (`how`) while its main thread is held:
// by itself within the limit, status 0, with `line` and the saves written, no process left.
void expect_held_program_ended(Session& session, const std::string& how, const std::string& line) {
    const auto closed = Clock::now();
    if (session.wait_end(held_close_limit, "within " + std::to_string(held_close_limit.count()) + " s of " + how)) {
        std::printf("[fault] ended %.1f s after %s\n", std::chrono::duration<double>(Clock::now() - closed).count(),
                    how.c_str());
        session.expect_no_process_left();
    }
    const std::string text = session.text();
    session.expect_end(0, text);
    session.expect_line(text, line);
    session.expect_line(text, "[jtn] saved; exiting");
}

// A settings file of the player's own, which the launcher reads and has no cause to write.
const std::string players_general = R"({
  "rumble_strength": 40,
  "background_input_mode": "Sometimes"
}
)";

// After a run that ended: the save image valid, and no temporary file left beside it.
void expect_save_whole(const Session& session, Problems& problems) {
    std::string why;
    if (session.status() && !save_image_valid(session.save_file(), &why)) {
        problems.add("after the run: " + why);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(session.saves(), ec)) {
        if (entry.path().extension() == ".temp") {
            problems.add("a temporary file is left: " + entry.path().string());
        }
    }
}

} // namespace

int held_close(const FaultRunOptions& options) {
    return run_on_display("held-close", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Display* display = screen.display();
        Session session(options, display, screen.name(), problems);
        // The run's home folder is its work folder.
        const fs::path pipe = options.work / ".icons" / "default" / "index.theme";
        fs::create_directories(pipe.parent_path());
        if (mkfifo(pipe.c_str(), 0600) != 0) {
            problems.add("no named pipe could be made at " + pipe.string());
            return;
        }
        const fs::path general = session.data() / "general.json";
        std::ofstream(general, std::ios::binary) << players_general;

        // The launcher, closed by the window manager's close request.
        session.start(false);
        if (window_with_held_main_thread(display, session, options.work / "held_launcher.ppm", problems)) {
            std::printf("[fault] the launcher's window is closed (its close request)\n");
            send_close_request(display, find_window(display, session.pid(), window_title));
            expect_held_program_ended(session, "the close request",
                                      "[jtn] the window was closed while the program was held up; shutting down");
        }
        if (read_file(general) != players_general) {
            problems.add("general.json is not as the player left it");
        }

        // A second start on the same data folder, which the first one's lock must not refuse: the
        // game started at once, its saves written while the main thread is held, then the window
        // destroyed from outside. A first program still there (a problem already) holds the lock
        // through the second start, and is killed after it.
        const pid_t first = session.running() ? session.pid() : -1;
        session.start(true);
        if (window_with_held_main_thread(display, session, options.work / "held_game.ppm", problems)) {
            if (!session.wait_save(session.save_file())) {
                problems.add("the game did not save while the main thread was held");
            } else {
                std::printf("[fault] the second start runs the game and saved; its window is destroyed\n");
                XDestroyWindow(display, find_window(display, session.pid(), window_title));
                XSync(display, False);
                expect_held_program_ended(session, "the window's destruction",
                                          "[jtn] the window was closed from outside; shutting down");
            }
        }
        const std::string text = session.text();
        if (text.find("is already running") != std::string::npos) {
            problems.add("the second start was refused as already running");
        }
        if (first > 0) {
            kill(-first, SIGKILL);
            waitpid(first, nullptr, 0);
        }
        expect_save_whole(session, problems);
        std::error_code ec;
        if (fs::symlink_status(pipe, ec).type() != fs::file_type::fifo) {
            problems.add("the named pipe at the cursor theme is no longer in its place");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

int window_closed(const FaultRunOptions& options) {
    return run_on_display("window-closed", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Session session(options, screen.display(), screen.name(), problems);
        std::ofstream(session.data() / "controls.json") << newer_controls;
        std::ofstream(session.data() / "general.json") << general_with_unknowns;
        session.write_report();
        if (session.start_launcher()) {
            // Twice: Controls (closed at once), then Settings with the rumble strength raised by two
            // steps; each close writes its tab's file. The launcher's focus is back on its first
            // entry after each.
            bool ok = true;
            for (int round = 0; round < 2 && ok; ++round) {
                ok = session.open_and_close_controls() &&
                     session.raise_rumble_strength(2, "a setting changed and the settings closed");
            }
            if (ok) {
                std::printf("[fault] the settings were closed twice\n");
                check_settings_files(session, session.text(), problems);
            }
            if (ok && session.load_rom_through_dialog()) {
                start_game_and_destroy_window(screen.display(), session, problems);
            }
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, "[jtn] the window was closed from outside; shutting down");
        session.expect_line(text, "[jtn] quorix::start returned");
        expect_save_whole(session, problems);
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

int display_lost(const FaultRunOptions& options) {
    // Root writes into a folder of mode 500: the run is made as a user who is refused.
    std::optional<User> user;
    if (!refusing_user(options, user)) {
        std::puts("whole_program_driver: run as root, and no unprivileged user (nobody) can run the program and "
                  "read the image here, so a read-only folder cannot refuse the settings; skipped");
        return 77;
    }
    return run_on_display("display-lost", Server::own, [&](RunDisplay& screen, Problems& problems) {
        Display* display = screen.display();
        Session session(options, display, screen.name(), problems);
        // The display-loss shutdown waits before its saves until main is about to return (the main
        // loop leaves the lost display alone once the quit is requested): main's return, were it
        // let through, would end the process first.
        session.set_switch("JTN_DISPLAY_LOSS_PAUSE", "6");
        if (user) {
            hand_over(options.work, *user);
        }
        bool ready = session.start_launcher(user);
        if (ready) {
            if (session.prompt_pixels() >= prompt_button_pixels) {
                problems.add("a prompt was shown before any setting was changed");
            }
            // The start wrote every settings file; from now on none can be replaced.
            fs::permissions(session.data(), fs::perms::owner_read | fs::perms::owner_exec);
            ready = session.raise_rumble_strength(2, "a setting changed and the settings closed");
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
                session.raise_rumble_strength(1, "a setting changed and the settings closed again");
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
            screen.kill_server();
            session.wait_end(exit_guard, "after the loss of the X server");
        }
        const std::string text = session.text();
        session.expect_end(ready ? 1 : 0, text);
        if (ready) {
            session.expect_line(text, "[jtn] lost the connection to the X display; saving and exiting");
            session.expect_line(text, "[jtn] saved; exiting after the loss of the X display");
            // Which thread met the loss first: another than main, which then ran the runtime's
            // shutdown and came to its return before the saves, or main itself.
            const std::size_t returned = text.find("[jtn] quorix::start returned");
            std::printf(returned != std::string::npos &&
                                returned < text.find("[jtn] saved; exiting after the loss of the X display")
                            ? "[fault] the main thread came to its return before the saves were written\n"
                            : "[fault] the main thread met the lost display itself\n");
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

} // namespace whole_program::fault

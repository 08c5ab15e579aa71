// The runs that take the program's window or its display away: window-closed (the window destroyed
// from outside once the settings were closed over files of another version and the game started)
// and display-lost (a read-only settings folder's prompt, then the X server killed).
#include "fault_steps.h"

#include "stages.h"

#include <fstream>
#include <sys/stat.h>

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

} // namespace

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
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

} // namespace whole_program::fault

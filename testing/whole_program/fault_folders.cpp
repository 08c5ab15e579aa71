// The runs over the folders and files a player's machine may hold: odd-folders (a data folder whose
// path is not UTF-8, a working folder removed or unsearchable, HOME a file, a data folder whose path
// is nearly as long as a path may be), linked-files (the save file and the general settings as
// links into another folder) and edited-settings (the general settings edited by another program
// while the program runs).
#include "fault_steps.h"

#include <csignal>
#include <fstream>
#include <unistd.h>

#include <X11/keysym.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// The game started from a data folder whose path holds bytes that are not UTF-8, and Ctrl+C once its
// window shows.
void data_folder_not_utf8(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    const FaultRunOptions own = run_part(options, "not-utf8");
    // Latin-1 bytes of "Données" and a byte no encoding of UTF-8 has.
    Session session(own, screen.display(), screen.name(), problems,
                    "Donn\xe9"
                    "es\xff");
    const fs::path save = session.save_file();
    session.start(true);
    if (session.wait_window()) {
        // The game's first save, in the saves folder of the data folder that is not UTF-8.
        if (!session.wait_save(save)) {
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

// The launcher started in a working folder that was removed, and closed.
void working_folder_removed(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    const FaultRunOptions own = run_part(options, "removed");
    Session session(own, screen.display(), screen.name(), problems);
    const fs::path gone = own.work / "gone";
    fs::create_directories(gone);
    session.set_working_folder(gone, ProgramStart::Folder::removed);
    session.start(false);
    if (session.wait_window()) {
        std::printf("[fault] the launcher shows from a working folder that was removed; the close button\n");
        session.end_by_close_button();
    }
    const std::string text = session.text();
    session.expect_end(0, text);
    if (!fs::is_regular_file(session.data() / "general.json")) {
        problems.add("no settings were written in the data folder");
    }
    std::printf("[fault] output in %s\n", session.output().c_str());
}

// The program started in a working folder that cannot be searched (as an unprivileged user when this
// process is root, as root is never refused), which must say in a box and its output why it cannot
// start.
void working_folder_unsearchable(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    std::optional<User> user;
    if (!refusing_user(options, user)) {
        std::puts("[fault] run as root, and no unprivileged user can run the program here: the working folder "
                  "that cannot be searched is not tried");
        return;
    }
    Display* display = screen.display();
    const FaultRunOptions own = run_part(options, "unsearchable");
    Session session(own, display, screen.name(), problems);
    const fs::path closed = own.work / "closed";
    fs::create_directories(closed);
    if (user) {
        hand_over(own.work, *user);
        // Root owns the folder the program starts in, so that it cannot give itself back the right.
        (void)!lchown(closed.c_str(), 0, 0);
    }
    session.set_working_folder(closed, ProgramStart::Folder::unsearchable);
    session.start(false, user);
    const std::string why = "The program cannot start: its working folder \"" + closed.string() +
                            "\" cannot be searched for \"portable.txt\" (Permission denied); start it from "
                            "another folder.";
    const Window box = session.wait_box(window_guard);
    if (box == 0) {
        problems.add("no box says why the program cannot start");
    } else {
        answer_box(display, box, own.work / "box.ppm", "the working folder that cannot be searched");
    }
    session.wait_end(exit_guard, "after its box was closed");
    const std::string text = session.text();
    session.expect_end(1, text);
    session.expect_line(text, why);
    std::error_code ec;
    fs::permissions(closed, fs::perms::owner_all, ec);
    std::printf("[fault] output in %s\n", session.output().c_str());
}

// The program started with HOME naming a file and no XDG_DATA_HOME: a box says in one sentence that
// HOME is not a folder, the program ends with status 1 once it is answered, and the file is as it
// was, nothing made beside it.
void home_a_file(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    const FaultRunOptions own = run_part(options, "home-file");
    Display* display = screen.display();
    Session session(own, display, screen.name(), problems);
    const fs::path home = own.work / "home";
    const std::string notes = "the player's notes\n";
    std::ofstream(home) << notes;
    ProgramStart start = session.program_start(false);
    std::erase_if(start.set, [](const auto& entry) { return entry.first == "HOME" || entry.first == "XDG_DATA_HOME"; });
    start.set.emplace_back("HOME", home.string());
    start.unset.emplace_back("XDG_DATA_HOME");
    Child program(start);
    const Window box = wait_box(display, window_guard, 0, [&] { return program.running(); });
    if (box == 0) {
        problems.add("no box says that HOME is not a folder");
    } else {
        answer_box(display, box, own.work / "box.ppm", "HOME a file");
    }
    const std::optional<int> status = program.wait_end(exit_guard);
    if (!status) {
        problems.add("the program did not end after its box was answered");
        program.stop();
    } else if (!exited_with(*status, 1)) {
        problems.add("the program with HOME a file did not end with status 1");
    }
    const std::string text = session.text();
    session.expect_line(text, "The program cannot start: HOME is set to \"" + home.string() +
                                  "\", which is not a folder (a file is there); set HOME to your home folder (or "
                                  "XDG_DATA_HOME to a folder for the program's data) and start the program again.");
    // Nothing of the start that should not have been.
    for (const char* later : {"[jtn] main start", "cannot be locked", "could not be made", "cannot be saved"}) {
        if (text.find(later) != std::string::npos) {
            problems.add(std::string("the start went on with HOME a file: the output holds \"") + later + "\"");
        }
    }
    if (read_file(home) != notes) {
        problems.add("the file HOME names was changed");
    }
    std::printf("[fault] output in %s\n", session.output().c_str());
}

// The game started from a data folder whose path is 4,070 bytes long: the saves folder can be made,
// but the path of the save's temporary file passes the 4,095 bytes a path may have. The box names
// that file and its length, never the saves folder as the fault.
void data_folder_path_long(const FaultRunOptions& options, RunDisplay& screen, Problems& problems) {
    const FaultRunOptions own = run_part(options, "long-path");
    constexpr std::size_t data_length = 4070;
    const std::size_t home_length = data_length - 1 - std::string(program_folder).size();
    // The data home under the run's folder, in parts short enough for any file system.
    const std::size_t need = home_length - own.work.native().size() - 1;
    std::string relative;
    while (need - relative.size() > 101) {
        relative += std::string(100, 'd') + "/";
    }
    relative += std::string(need - relative.size(), 'd');
    Display* display = screen.display();
    Session session(own, display, screen.name(), problems, relative);
    if (session.data().native().size() != data_length) {
        problems.add("the data folder's path is " + std::to_string(session.data().native().size()) +
                     " bytes long, not " + std::to_string(data_length));
        return;
    }
    const fs::path temp = session.save_file().string() + ".temp";
    session.start(true);
    const Window box = session.wait_box(window_guard);
    if (box == 0) {
        problems.add("no box says why the game cannot save in a data folder of a long path");
    } else {
        answer_box(display, box, own.work / "box.ppm", "a data folder of a long path");
    }
    session.wait_end(exit_guard, "after its box was answered");
    const std::string text = session.text();
    session.expect_end(1, text);
    session.expect_line(text, "The game cannot save: the path of the file the game writes each save to first, \"" +
                                  temp.string() + "\", is " + std::to_string(temp.native().size()) +
                                  " bytes long, longer than this system allows (File name too long).");
    if (text.find("cannot be used: File name too long") != std::string::npos) {
        problems.add("a folder is blamed for the temporary file's path being too long");
    }
    if (file_size_or_zero(session.stored_rom()) != file_size_or_zero(options.image)) {
        problems.add("the stored copy of the image was not written in the data folder of a long path");
    }
    std::error_code ec;
    if (!fs::is_directory(session.saves(), ec) || !fs::is_empty(session.saves(), ec)) {
        problems.add("the saves folder is not there and empty after the run");
    }
    std::printf("[fault] output in %s\n", session.output().c_str());
}

} // namespace

int odd_folders(const FaultRunOptions& options) {
    return run_parts("odd-folders", Server::own, options,
                     {&data_folder_not_utf8, &working_folder_removed, &working_folder_unsearchable, &home_a_file,
                      &data_folder_path_long});
}

int linked_files(const FaultRunOptions& options) {
    return run_on_display("linked-files", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Session session(options, screen.display(), screen.name(), problems);
        // The save file and the general settings are links into a folder elsewhere (a synced one).
        const fs::path synced = options.work / "synced";
        fs::create_directories(synced);
        fs::create_directories(session.saves());
        const fs::path save = session.save_file();
        const fs::path general = session.data() / "general.json";
        std::ofstream(synced / "general.json") << general_with_unknowns;
        fs::create_symlink(synced / "save.bin", save);
        fs::create_symlink(synced / "general.json", general);
        if (session.start_launcher()) {
            if (session.raise_rumble_strength(2, "a setting changed and the settings closed")) {
                std::this_thread::sleep_for(1s);
                if (read_file(synced / "general.json").find(R"("rumble_strength": 25)") != std::string::npos) {
                    problems.add("the change was not written to the file the link names");
                }
                if (!fs::exists(synced / "general.json.bak")) {
                    problems.add("the backup of general.json is not beside the file the link names");
                }
            }
            session.end_by_destroying_window();
        }
        session.expect_end(0, session.text());
        // The game's first save, on the same folder.
        session.start(true);
        if (!session.wait_save(synced / "save.bin")) {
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
    });
}

int edited_settings(const FaultRunOptions& options) {
    return run_on_display("edited-settings", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Display* display = screen.display();
        Session session(options, display, screen.name(), problems);
        const fs::path general = session.data() / "general.json";
        const fs::path kept = general.string() + ".kept1";
        // What a player's editor leaves: a note of their own and a rumble strength the program
        // does not have.
        const std::string edited = "{\n    \"notes\": \"the player's own\",\n    \"rumble_strength\": 90\n}\n";
        if (session.start_launcher()) {
            if (!fs::is_regular_file(general)) {
                problems.add("the start wrote no general.json");
            }
            std::ofstream(general) << edited;
            std::printf("[fault] general.json edited from outside; a setting changed by keys saves it\n");
            if (session.raise_rumble_strength(1, "a setting changed and the settings closed")) {
                if (!wait_for(
                        step_guard, [&] { return session.prompt_pixels() >= prompt_button_pixels; }, 250ms)) {
                    problems.add("no prompt told that general.json was changed by another program");
                    save_window_picture(display, session.window(), options.work / "no_prompt.ppm");
                } else {
                    save_window_picture(display, session.window(), options.work / "prompt.ppm");
                    std::printf("[fault] the prompt is shown (picture in %s)\n", (options.work / "prompt.ppm").c_str());
                    session.expect_line(session.text(), "The settings file \"general.json\" was changed by another "
                                                        "program while this one ran. The changed file is kept as "
                                                        "\"general.json.kept1\" in \"" +
                                                            session.data().string() + "\"");
                    // OK closes it; a later save, with no edit since, keeps nothing and tells nothing.
                    session.press(XK_Return, "OK in the prompt");
                    session.raise_rumble_strength(1, "a setting changed and the settings closed again");
                    std::this_thread::sleep_for(2s);
                    if (session.prompt_pixels() >= prompt_button_pixels) {
                        problems.add("the prompt was shown again for a save with no edit since");
                        save_window_picture(display, session.window(), options.work / "second_prompt.ppm");
                    }
                }
            }
            session.end_by_destroying_window();
        }
        session.expect_end(0, session.text());
        if (read_file(kept) != edited) {
            problems.add("general.json.kept1 does not hold the edited file's bytes");
        }
        if (fs::exists(general.string() + ".kept2")) {
            problems.add("a second copy was kept for a save with no edit since");
        }
        const std::string now = read_file(general);
        if (now.find("\"notes\"") != std::string::npos || now.find("\"rumble_strength\": 90") != std::string::npos ||
            now.find("\"rumble_strength\"") == std::string::npos) {
            problems.add("general.json does not hold the program's settings: " + now);
        }
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

} // namespace whole_program::fault

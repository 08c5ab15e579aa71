// The whole runtime start with a synthetic game, each run in a child process (quorix::start
// runs once per process): fake renderer, fake audio output and fake input.
#include "quorix/game_start.h"
#include "quorix/mod_loading.h"
#include "quorix/paths.h"
#include "quorix/rom_store.h"
#include "quorix/saves.h"
#include "quorix/start.h"
#include "synthetic_game.h"

#include "guestos/events.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorix_testing::callback_log;

// Waits for a real thread to reach a state; the limit is far beyond what the state needs.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    // The steady clock keeps the limit true when the system's time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The deadline is looked at only after the condition failed, so a state reached during the
        // last sleep still counts as reached.
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The process id keeps test programs that run at the same time apart. Emptying the folder first
// matters within one program too: tests that loop over cases ask for the same name again, and
// nothing of the previous case may remain.
fs::path data_folder(const char* name) {
    fs::path folder = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

quorix::StartCallbacks fake_tables() {
    quorix::StartCallbacks cb;
    cb.rsp = synthetic::rsp_callbacks();
    cb.renderer = quorix_testing::fake_renderer_callbacks();
    cb.audio = quorix_testing::fake_audio_callbacks();
    cb.input = quorix_testing::fake_input_callbacks();
    cb.graphics = quorix_testing::fake_graphics_callbacks();
    cb.events = quorix_testing::fake_event_callbacks();
    cb.error = quorix_testing::fake_error_callbacks();
    cb.threads = quorix_testing::fake_thread_callbacks();
    return cb;
}

// Stores the synthetic ROM as the game's checked copy.
void store_rom(const fs::path& folder) {
    const fs::path rom = folder / "picked.z64";
    quorix_testing::RomBuilder::write_file(rom.string(), synthetic::rom_image());
    // A refused ROM is only printed. The child goes on, and the line shows up in the output that
    // the parent's failed expectations print.
    if (quorix::select_rom(rom, synthetic::game_id) != quorix::RomCheckResult::Good) {
        std::printf("rom not accepted\n");
    }
}

// Blocks the calling thread in start's main loop until an exit is requested, so whatever quits
// must run on another thread or be set off by the start itself. The table from fake_tables() is a
// temporary that lives until start has returned, which the runtime needs, as install_callbacks
// keeps the address of its rsp member.
int run_start() {
    WindowHandle window;
    return quorix::start(quorix::Version{0, 1, 0, ""}, window, fake_tables());
}

// Makes the calling child process an ordinary user that owns `folder`, so that folder
// permissions hold as they do for a player (root passes every permission check). False when
// that failed.
bool become_unprivileged_owner_of(const fs::path& folder) {
    // An ordinary user is already bound by folder permissions, so nothing has to change.
    if (geteuid() != 0) {
        return true;
    }
    constexpr uid_t nobody = 65534;
    // The iterator visits what is inside the folder but not the folder itself, which therefore
    // gets its own call below. lchown changes a link rather than its target, so a link into a
    // folder that does not exist is no error here.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (lchown(e.path().c_str(), nobody, nobody) != 0) {
            return false;
        }
    }
    // The order matters: changing owners, groups and the group id needs root, and setuid gives
    // root up for good, so it comes last. The extra groups are dropped as well, since one of them
    // could still grant access. The chain stops at the first step that fails.
    return lchown(folder.c_str(), nobody, nobody) == 0 && setgroups(0, nullptr) == 0 && setgid(nobody) == 0 &&
           setuid(nobody) == 0;
}

int failed_mod_loads = 0;
// A mod loader that fails once: the first call returns one error record, later calls return an
// empty list, which lets the game go on.
std::vector<quorix::ModLoadErrorRecord> fail_first_load(const quorix::GameEntry&, const std::string&, std::uint8_t*,
                                                        std::uint32_t, std::uint32_t& ram_used) {
    // Counted on the failing call too. The heap address expected at the end, 0x81000100, holds
    // this 0x100 once, so the bytes of the failed load must not carry over into the second start.
    ram_used += 0x100;
    if (failed_mod_loads++ == 0) {
        return {{"broken.mod", 1, "first try"}};
    }
    return {};
}
std::uint32_t heap_vram = 0;
void record_heap(std::uint8_t*, std::uint32_t vram) {
    heap_vram = vram;
}

// The launcher thread plays the user while run_start holds the child's main thread. The child
// prints what it saw and the parent compares that text, because counters changed in the child's
// memory are not visible to the parent.
TEST(RuntimeStart, ASyntheticGameRunsEndToEndAndAQuitShutsDownInOrder) {
    const fs::path folder = data_folder("quorix_e2e");
    // Shared with the renderer context, which the runtime destroys while shutting down; the counts
    // have to outlive it to be printed afterwards.
    std::shared_ptr<quorix_testing::FakeRendererContext::Calls> renderer_calls =
        std::make_shared<quorix_testing::FakeRendererContext::Calls>();
    const auto r = quorix_testing::run_in_child([&] {
        quorix::set_config_path(folder);
        synthetic::register_game();
        synthetic::reset_progress();
        store_rom(folder);
        quorix_testing::reset_callback_log();
        callback_log().renderer_factory = [renderer_calls] {
            return std::make_unique<quorix_testing::FakeRendererContext>(renderer_calls);
        };
        // register_exports stays unset, so this run also takes the path where register_mod_exports
        // finds no hook to call.
        quorix::ModLoadingHooks hooks;
        hooks.load_mods = &fail_first_load;
        hooks.init_mod_heap = &record_heap;
        quorix::set_mod_loading_hooks(hooks);

        synthetic::Progress& p = synthetic::progress();
        std::thread launcher([&] {
            // The first start fails in the mod loader and goes back to "no game"; the second runs.
            quorix::start_game(synthetic::game_id, "");
            // Waits for both the failed load and the status going back to 0. A second start made
            // before that could be wiped out by the clean-up of the first.
            if (!eventually([] { return failed_mod_loads == 1 && !quorix::is_game_started(); })) {
                std::printf("first start did not fail\n");
            }
            quorix::start_game(synthetic::game_id, "");
            // A wait that runs out only prints. The launcher still gets to quit_game, so a broken
            // run ends with a readable message instead of hanging in the main loop.
            if (!eventually([&] { return p.done.load(); })) {
                std::printf("game did not finish\n");
            }
            // Saves are written in the background, so the quit is held back until one write has
            // finished, for 20 seconds at most.
            if (!quorix::wait_for_save_file_writes(1, 20s)) {
                std::printf("save not written\n");
            }
            quorix::quit_game();
        });
        run_start();
        // Joined before anything is printed, so the launcher's own messages come first and it no
        // longer touches the progress counters.
        launcher.join();

        std::printf("boot copies %d entry calls %d thread hooks %d\n", p.boot_copies.load(), p.entry_calls.load(),
                    p.thread_hooks.load());
        std::printf("worker 0x%X retraces %d sp 0x%X dp 0x%X audio tasks %d gfx done %d\n", p.worker_message.load(),
                    p.retraces.load(), p.sp_message.load(), p.dp_message.load(), p.audio_tasks.load(),
                    p.graphics_tasks_done.load());
        std::printf("overlay 0x%08X result 0x%08X heap 0x%08X\n", p.overlay_first_word.load(), p.overlay_result.load(),
                    heap_vram);
        {
            // The log is filled from the runtime's threads through the callbacks, hence its mutex.
            // An empty list of buffers prints -1 instead of reading an element that is not there.
            std::lock_guard lock(callback_log().mutex);
            std::printf("audio buffers %zu first pair %d %d\n", callback_log().queued_buffers.size(),
                        callback_log().queued_buffers.empty() ? -1 : callback_log().queued_buffers[0][0],
                        callback_log().queued_buffers.empty() ? -1 : callback_log().queued_buffers[0][1]);
            std::printf("errors %zu: %s\n", callback_log().error_texts.size(),
                        callback_log().error_texts.empty() ? "" : callback_log().error_texts[0].c_str());
        }
        std::printf("renderer tasks %zu destroyed %d\n", renderer_calls->tasks.size(),
                    renderer_calls->destroyed.load() ? 1 : 0);
        std::ifstream save(folder / "saves" / (std::string(synthetic::game_id) + ".bin"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
        // The size counts every byte of the file, while printing through c_str() stops at the
        // first zero byte. That is how a file of 32768 bytes can show just its leading text.
        std::printf("save size %zu starts %s\n", bytes.size(), bytes.c_str());
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Two starts but one entry call: the failed mod load has to stop the first start before the
    // game's own code runs.
    EXPECT_NE(r.out.find("boot copies 2 entry calls 1 thread hooks 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("worker 0x1234 retraces 3 sp 0x222 dp 0x333 audio tasks 1 gfx done 1\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("overlay 0x0BADF00D result 0x0E0E0E0E heap 0x81000100\n"), std::string::npos) << r.out;
    // The guest words hold (right, left); the output gets (left, right).
    EXPECT_NE(r.out.find("audio buffers 1 first pair 101 100\n"), std::string::npos) << r.out;
    // The mod is named by its id, which is what mod_load_error_message falls back to when it finds
    // no details. The match ends before the text for the error code, so that wording can change
    // freely.
    EXPECT_NE(r.out.find("errors 1: Error loading mods:\n\nbroken.mod: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("renderer tasks 1 destroyed 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("save size 32768 starts SYNTHETIC SAVE!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("terminate handler"), std::string::npos);
    fs::remove_all(folder);
}

// No call to start_game is made here, so the game-start thread has to be released by the quit
// alone. If it were not, shutdown would wait out its grace period and leave the thread behind.
TEST(RuntimeStart, AQuitInTheLauncherEndsCleanlyWithoutStartingTheGame) {
    const fs::path folder = data_folder("quorix_quit");
    const auto r = quorix_testing::run_in_child([&] {
        quorix::set_config_path(folder);
        synthetic::register_game();
        synthetic::reset_progress();
        store_rom(folder);
        quorix_testing::reset_callback_log();
        std::thread ui([] {
            // The player quits once the launcher is drawn over the running renderer.
            if (!eventually([] { return callback_log().render_contexts_created.load() > 0; })) {
                std::printf("renderer never made\n");
            }
            quorix::quit_game();
        });
        run_start();
        ui.join();
        // quit_game moves the status to Quit only if it is still None. The expected 2 therefore
        // also shows that no game was started; after a started game the status would have stayed
        // Running.
        std::printf("status %d entry calls %d rom bytes %zu updates %s\n", static_cast<int>(quorix::game_status()),
                    synthetic::progress().entry_calls.load(), quorix::get_rom().size(),
                    callback_log().update_gfx_calls.load() > 0 ? "yes" : "no");
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The ROM was stored and accepted, yet zero bytes are loaded, as no game was started that
    // would need it.
    EXPECT_NE(r.out.find("status 2 entry calls 0 rom bytes 0 updates yes\n"), std::string::npos) << r.out;
    fs::remove_all(folder);
}

// No thread calls quit_game here: the failed renderer itself has to bring the main loop to its
// end, or run_start would not return.
TEST(RuntimeStart, ARendererThatFailsToSetUpShowsItsMessageAndEndsStartUpCleanly) {
    const fs::path folder = data_folder("quorix_renderer_fail");
    const auto r = quorix_testing::run_in_child([&] {
        quorix::set_config_path(folder);
        synthetic::register_game();
        synthetic::reset_progress();
        quorix_testing::reset_callback_log();
        callback_log().renderer_factory = [] {
            auto context = std::make_unique<quorix_testing::FakeRendererContext>();
            // The context is created but reports that it is not ready. Code 4 is what selects the
            // sentence about the graphics device expected below.
            context->ready = false;
            context->error_code = 4;
            return context;
        };
        // The result of start is dropped, so the exit status checked below tells that the child
        // reached its end in order, not what start returned.
        run_start();
        std::lock_guard lock(callback_log().mutex);
        for (const std::string& text : callback_log().error_texts) {
            std::printf("error: %s\n", text.c_str());
        }
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("error: An error has been encountered on startup: Unable to find compatible graphics device."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("[jtn] start-up ended: Failed to initialize the renderer"), std::string::npos) << r.err;
    fs::remove_all(folder);
}

// Mod folders that cannot be made, or something in their place, and a stored copy of the ROM that
// fails its check and cannot be removed: start-up says why and goes on (without mods; as when no
// copy is stored), and the player can still quit from the launcher.
TEST(RuntimeStart, ModFoldersAndAStoredCopyThatCannotBeHandledCostThoseNotTheStart) {
    struct Case {
        const char* label;
        bool read_only; // else a named pipe stands where the mods folder goes
        const char* message;
    } cases[] = {
        {"read-only", true,
         "The mods folder \"{data}/mods\" could not be made (Permission denied). The game runs "
         "without mods."},
        {"pipe", false,
         "The mods folder \"{data}/mods\" was not a folder (a named pipe was in its place). It has been "
         "renamed to \"{data}/mods.old\" so that the folder can be made."},
    };
    for (const Case& c : cases) {
        const fs::path folder = data_folder("quorix_unusable_mods");
        // Only the file name is taken, because the config path is set in the child. In the parent
        // the folder part of this path would not be the test's folder.
        const fs::path stored = quorix::stored_rom_path(synthetic::game_id).filename();
        std::string message = c.message;
        // Replaces each placeholder in turn; 6 is the length of "{data}", and the pipe message
        // holds two of them. The loop ends because the inserted path does not itself contain the
        // placeholder.
        for (std::size_t at; (at = message.find("{data}")) != std::string::npos;) {
            message.replace(at, 6, folder.string());
        }
        const auto r = quorix_testing::run_in_child([&] {
            quorix::set_config_path(folder);
            synthetic::register_game();
            synthetic::reset_progress();
            // Written before the folder's permissions are cut. The temporary stream closes at the
            // end of the statement, so the content is complete when start checks the stored ROMs.
            std::ofstream(folder / stored) << "not the game's image";
            if (c.read_only) {
                // Replaces the folder's permissions with read and enter. Making "mods" and
                // removing the stored copy both need write permission on the folder, not on the
                // file, so this one step causes both failures.
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            } else if (mkfifo((folder / "mods").c_str(), 0600) != 0) {
                std::printf("no pipe\n");
            }
            // Comes after the set-up, which may need root, and before the start, whose file access
            // has to meet the permissions.
            if (!become_unprivileged_owner_of(folder)) {
                std::printf("could not give up privileges\n");
            }
            quorix_testing::reset_callback_log();
            std::thread ui([] {
                if (!eventually([] { return callback_log().render_contexts_created.load() > 0; })) {
                    std::printf("renderer never made\n");
                }
                quorix::quit_game();
            });
            const int status = run_start();
            ui.join();
            for (const std::string& text : quorix_testing::error_texts_when(1)) {
                std::printf("box: %s\n", text.c_str());
            }
            std::printf("status %d rom valid %d\n", status, quorix::is_rom_valid(synthetic::game_id) ? 1 : 0);
        });
        EXPECT_TRUE(r.exited) << c.label << "\n" << r.err;
        EXPECT_EQ(r.exit_status, 0) << c.label << "\n" << r.out << r.err;
        // The line break right after the message pins its end as well, so extra text in the box
        // would fail the test.
        EXPECT_NE(r.out.find("box: " + message + "\n"), std::string::npos) << c.label << "\n" << r.out;
        EXPECT_NE(r.out.find("status 0 rom valid 0\n"), std::string::npos) << c.label << "\n" << r.out;
        // As root the read-only folder would still accept writes, and the case would test nothing.
        EXPECT_EQ(r.out.find("could not give up privileges"), std::string::npos);
        EXPECT_EQ(r.err.find("terminate"), std::string::npos) << c.label << "\n" << r.err;
        if (c.read_only) {
            // The copy stays (the folder refuses its removal), and that is said.
            EXPECT_TRUE(fs::is_regular_file(folder / stored));
            EXPECT_NE(r.err.find("The stored copy of the ROM \"" + (folder / stored).string() +
                                 "\" does not match the game and could not be removed (Permission denied)"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(folder / "mods"));
        } else {
            EXPECT_FALSE(fs::exists(folder / stored)); // the failing copy is removed, as always
            // The pipe is renamed, not deleted. Asking for its status does not open it, so the
            // check cannot block waiting for a writer.
            EXPECT_EQ(fs::status(folder / "mods.old").type(), fs::file_type::fifo);
            EXPECT_TRUE(fs::is_directory(folder / "mods"));
        }
        // With an error code these calls do not throw, so a failed clean-up does not end the test.
        // Write permission has to come back first, or an ordinary user could not empty the folder.
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }
}

// A folder under `folder` whose path is `length` bytes long, made of parts short enough for any
// file system.
fs::path folder_of_length(const fs::path& folder, std::size_t length) {
    fs::path path = folder;
    while (path.native().size() < length) {
        // From 40 bytes to 350: room is 309, so 100 letters are added (141 in all); room is 208,
        // so 100 more (242); room is 107, which is filled whole and gives 350. Taking 100 only
        // when more than 200 are left means the next part has at least 100 letters, and no part is
        // longer than 200. A folder already long enough comes back unchanged.
        const std::size_t room = length - path.native().size() - 1; // after the separator
        path /= std::string(room > 200 ? 100 : room, 'd');
    }
    return path;
}

// The folder that failed is named: the saves folder itself, or the folder a link at the save file
// leads into (the saves folder being fine); or, in a data folder of a long path, the file whose path
// passes the system's limit (every folder being fine).
TEST(RuntimeStart, AnUnusableSavesFolderIsReportedAndEndsTheProgramWithStatusOne) {
    enum class Fault { saves_is_a_file, read_only, link_into_a_missing_folder, long_path };
    struct Case {
        const char* label;
        Fault fault;
        // The system's own wording for the error, as the C library gives it for ENOTDIR, EACCES,
        // ENOENT and ENAMETOOLONG.
        const char* reason;
    } cases[] = {{"a file", Fault::saves_is_a_file, "Not a directory"},
                 {"read-only", Fault::read_only, "Permission denied"},
                 {"a link into a missing folder", Fault::link_into_a_missing_folder, "No such file or directory"},
                 {"a long path", Fault::long_path, "File name too long"}};
    // The temporary save file's path one byte past the 4,095 a path may have; the save file, its
    // folder and the stored ROM are within it.
    const std::string temp_name = "/saves/" + std::string(synthetic::game_id) + ".bin.temp";
    for (const Case& c : cases) {
        const fs::path folder = data_folder("quorix_saves_unusable");
        // The folder's length plus that of temp_name comes to 4096. The save file lacks the five
        // bytes of ".temp" and so has 4091, which still fits; only the temporary file is too long.
        const fs::path data = c.fault == Fault::long_path ? folder_of_length(folder, 4096 - temp_name.size()) : folder;
        const fs::path saves = data / "saves";
        const fs::path save_file = saves / (std::string(synthetic::game_id) + ".bin");
        // Neither "synced" nor "gone" is created, so the link made below points into nothing.
        const fs::path missing = folder / "synced" / "gone";
        if (c.fault == Fault::long_path) {
            // Checked before the child runs: one byte less and the path would be allowed, and the
            // case would no longer show the failure.
            ASSERT_EQ(data.native().size() + temp_name.size(), 4096u);
        }
        const auto r = quorix_testing::run_in_child([&] {
            fs::create_directories(data);
            quorix::set_config_path(data);
            synthetic::register_game();
            synthetic::reset_progress();
            // The picked file goes into the short outer folder even in the long-path case, where
            // the config path is the deep one.
            store_rom(folder);
            switch (c.fault) {
            case Fault::read_only:
                fs::create_directories(saves);
                std::ofstream(save_file) << "OLD SAVE";
                // Everyone may read and enter but nobody may write: the old save can still be
                // opened, while a new file beside it cannot be made.
                fs::permissions(saves, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
                break;
            case Fault::saves_is_a_file: std::ofstream(saves) << "not a folder"; break;
            case Fault::link_into_a_missing_folder:
                fs::create_directories(saves);
                fs::create_symlink(missing / "save.bin", save_file);
                break;
            // Nothing to prepare, as the length of the path is the fault. The run makes the saves
            // folder itself, which the parent checks at the end.
            case Fault::long_path: break;
            }
            if (!become_unprivileged_owner_of(folder)) {
                std::printf("could not give up privileges\n");
            }
            quorix_testing::reset_callback_log();
            // Called before start on the same thread: it only records the game and sets the
            // status, which the game-start thread then finds. No other thread is needed to quit,
            // since the unusable folder ends the program.
            quorix::start_game(synthetic::game_id, "");
            const int status = run_start();
            std::lock_guard lock(callback_log().mutex);
            for (const std::string& text : callback_log().error_texts) {
                std::printf("error: %s\n", text.c_str());
            }
            std::printf("entry calls %d\n", synthetic::progress().entry_calls.load());
            // _exit does not flush the C library's buffers, so without these two calls printed
            // lines could be lost before the parent reads them.
            std::fflush(stdout);
            std::fflush(stderr);
            // Hands the result of start to the parent as the child's exit status. quit_after_error
            // is what sets that result to 1.
            _exit(status);
        });
        EXPECT_TRUE(r.exited) << c.label << "\n" << r.err;
        EXPECT_EQ(r.exit_status, 1) << c.label << "\n" << r.out << r.err;
        std::string message = "error: The saves folder \"" + saves.string() + "\" cannot be used: " + c.reason;
        if (c.fault == Fault::link_into_a_missing_folder) {
            message = "error: The save file \"" + save_file.string() + "\" is a link into the folder \"" +
                      missing.string() + "\", which cannot be used: " + c.reason;
        } else if (c.fault == Fault::long_path) {
            message = "error: The game cannot save: the path of the file the game writes each save to first, \"" +
                      save_file.string() + ".temp\", is 4096 bytes long, longer than this system allows (" + c.reason +
                      ").\nMove the data folder to a place with a shorter path";
        }
        EXPECT_NE(r.out.find(message), std::string::npos) << c.label << "\n" << r.out;
        // The folder is found unusable before the game's code runs, so nobody plays a game that
        // cannot be saved.
        EXPECT_NE(r.out.find("entry calls 0\n"), std::string::npos) << c.label << "\n" << r.out;
        EXPECT_EQ(r.out.find("could not give up privileges"), std::string::npos);
        EXPECT_EQ(r.err.find("terminate handler"), std::string::npos) << r.err;
        // Nothing stored is touched.
        switch (c.fault) {
        case Fault::read_only: {
            std::ifstream in(save_file);
            std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, "OLD SAVE");
            // Exactly one entry, the old save: a temporary file left behind would make it two.
            EXPECT_EQ(std::distance(fs::directory_iterator(saves), fs::directory_iterator()), 1);
            break;
        }
        case Fault::saves_is_a_file: EXPECT_TRUE(fs::is_regular_file(saves)); break;
        case Fault::link_into_a_missing_folder:
            // symlink_status looks at the link itself. Plain status would follow it to the missing
            // target and report that nothing is there.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(save_file)));
            EXPECT_FALSE(fs::exists(missing));
            break;
            break;
        case Fault::long_path:
            EXPECT_TRUE(fs::is_directory(saves));
            EXPECT_TRUE(fs::is_empty(saves));
            break;
        }
        std::error_code ec;
        fs::permissions(saves, fs::perms::owner_all, fs::perm_options::add, ec); // for a non-root owner
        fs::remove_all(folder, ec);
    }
}

} // namespace

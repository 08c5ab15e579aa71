// Ending the program from outside, each in a child process: the interrupt and termination signals
// request the orderly shutdown (a second one ends at once, and one held by a call that never
// returns is cut short after the saves), the window closed while the main thread is held ends the
// program as well, and an X server that goes away under the program leaves the pending pak image
// written and a status of 1, without Xlib's exit, also when main's own return would come first.
#include "shutdown_signals.h"
#include "window_callbacks.h"

#include "guestos/guest_memory.h"
#include "guestos/os_device_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/si.h"
#include "quorix/game_start.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/private_x_server.h"
#include "quorix_testing/wait_within.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

using quorix_testing::wait_within; // the child runs on its own clock

TEST(QuitSignals, TheFirstRequestsTheOrderlyShutdownAndASecondEndsAtOnce) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const auto r = quorix_testing::run_in_child([sig] {
            install_quit_signal_handling();
            // A start-up message box starts and stops SDL's video and events; the signals stay ours.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            kill(getpid(), sig);
            if (!wait_within(std::chrono::seconds(10), [] { return guestos::exit_requested(); })) {
                std::_Exit(3);
            }
            std::fputs("shutdown requested\n", stdout);
            std::fflush(stdout);
            kill(getpid(), sig);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::_Exit(4);
        });
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_status, 128 + sig) << r.out << r.err;
        EXPECT_NE(r.out.find("shutdown requested"), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.err.find("received; shutting down"), std::string::npos) << r.err;
    }
}

constexpr std::uint32_t block_vram = 0x8009B080u;

// One pak write of 32 bytes of `value` at `address` through the PIF RAM routine.
void pak_write(std::uint16_t address, std::uint8_t value) {
    std::vector<std::uint8_t> b = {0x23, 0x01, 0x03, static_cast<std::uint8_t>(address >> 8),
                                   static_cast<std::uint8_t>(address)};
    b.resize(5 + 32, value);
    b.push_back(0);
    b.push_back(0xFE);
    b.resize(64, 0);
    std::uint8_t* rdram = quorix_testing::test_rdram();
    for (std::size_t i = 0; i < b.size(); ++i) {
        guestos::store_u8(rdram, static_cast<std::int32_t>(block_vram + i), b[i]);
    }
    quorix_testing::GuestCall call{rdram};
    call.call(pif_ram_dma, {1, block_vram});
}

fs::path save_file;
fs::path current_save() {
    return save_file;
}

// In a child held for good: ends it with status 9 after 40 s, should nothing else end it.
void end_child_if_never_ended() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(40));
        std::_Exit(9);
    }).detach();
}

// In a child: the runtime saves to the run's folder, with the pak image in a file of its own, on a
// clock that never moves, so that the pak's write interval never passes and only a shutdown's own
// attempt writes a change.
void use_run_folder_and_still_clock() {
    static quorix_testing::FakeClock clock;
    static quorix_testing::ScopedClock scope{clock};
    guestos::set_save_path_source(&current_save);
    guestos::set_pak_in_own_image(true);
}

// A new folder of this process's own for one run, with the save file the runtime is told of in it.
fs::path fresh_run_folder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    save_file = dir / "tvn.tvn2.jp.bin";
    return dir;
}

TEST(DisplayLoss, WritesThePendingPakImageAndEndsWithStatusOneWithoutXlibsExit) {
    if (!quorix_testing::xvfb_available()) {
        GTEST_SKIP() << "no Xvfb";
    }
    const fs::path dir = fresh_run_folder("entry_display_loss_");
    const fs::path pak_file = guestos::pak_path_for_save(save_file);
    quorix_testing::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        const std::string output = (dir / "output.txt").string();
        if (std::freopen(output.c_str(), "w", stderr) == nullptr) {
            _exit(7);
        }
        setenv("DISPLAY", server.display_name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        use_run_folder_and_still_clock();
        create_gfx();
        SDL_Window* window = SDL_CreateWindow("loss", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            _exit(6);
        }
        pak_write(0x0200, 0x41);
        pak_write(0x0200, 0x42);
        (void)!write(ready[1], "r", 1);
        for (int i = 0; i < 3000; ++i) { // 30 s at most
            SDL_PumpEvents();
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(5);
    }
    close(ready[1]);
    char byte = 0;
    const bool child_ready = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    server.kill_now();
    int status = 0;
    const bool ended = wait_within(std::chrono::seconds(40), [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::ifstream log(dir / "output.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(child_ready) << text;
    EXPECT_TRUE(ended) << text;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("lost the connection to the X display"), std::string::npos) << text;
    EXPECT_EQ(text.find("terminate called"), std::string::npos) << text;
    std::ifstream pak(pak_file, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(pak)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), guestos::pak_size) << text;
    EXPECT_EQ(image[0x200], 0x42) << "the change still pending at the loss is on disk\n" << text;
    fs::remove_all(dir);
}

// The pak image of `save_file` as it is on disk.
std::vector<char> pak_on_disk() {
    std::ifstream pak(guestos::pak_path_for_save(save_file), std::ios::binary);
    return {std::istreambuf_iterator<char>(pak), std::istreambuf_iterator<char>()};
}

// Runs `body` in a child on `server`'s display with its stderr in `output`, kills the server once
// the child has written a byte to the pipe end `body` is given, and gives how the child ended
// (waitpid's status), or none when it had not ended 40 s later (it is then killed).
std::optional<int> run_and_lose_display(quorix_testing::PrivateXServer& server, const fs::path& output,
                                        const std::function<void(int ready)>& body) {
    int ready[2];
    if (pipe(ready) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        if (std::freopen(output.c_str(), "w", stderr) == nullptr) {
            _exit(7);
        }
        std::setvbuf(stderr, nullptr, _IONBF, 0); // as the program has it
        setenv("DISPLAY", server.display_name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        body(ready[1]);
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool child_ready = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (child_ready) {
        server.kill_now();
    }
    int status = 0;
    if (child > 0 && wait_within(std::chrono::seconds(40), [&] { return waitpid(child, &status, WNOHANG) == child; })) {
        return status;
    }
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return std::nullopt;
}

// Holds the display-loss shutdown between its quit request and its saves until main is about to
// return, and a second more: the order in which main's return would come first.
void pause_until_main_returns(bool (*main_settled)()) {
    wait_within(std::chrono::seconds(8), main_settled);
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The display lost while the main thread is free (the window's watches see it on their own
// connections): the main thread's loop ends on the quit request, its shutdown runs and main comes
// to its return while the display-loss shutdown has not written the saves yet. Main waits; the
// process ends once, after the saves, with status 1 and the line that says so.
TEST(DisplayLoss, MainsReturnWaitsForTheSavesOfAShutdownOnAnotherThread) {
    if (!quorix_testing::xvfb_available()) {
        GTEST_SKIP() << "no Xvfb";
    }
    const fs::path dir = fresh_run_folder("entry_display_loss_race_");
    quorix_testing::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    const std::optional<int> status = run_and_lose_display(server, dir / "output.txt", [](int ready) {
        install_quit_signal_handling();
        use_run_folder_and_still_clock();
        set_display_loss_pause(&pause_until_main_returns);
        create_gfx();
        SDL_Window* window = SDL_CreateWindow("race", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            _exit(6);
        }
        watch_window_for_loss(window);
        pak_write(0x0200, 0x41);
        pak_write(0x0200, 0x42);
        (void)!write(ready, "r", 1);
        // The runtime's main loop, which ends on the quit request and makes no X request.
        if (!wait_within(std::chrono::seconds(30), [] { return guestos::exit_requested(); })) {
            _exit(5);
        }
        claim_process_end_for_main();
        std::exit(quorix::program_exit_status()); // main's return
    });
    std::ifstream log(dir / "output.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status) << "the child did not end\n" << text;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status << "\n" << text;
    EXPECT_NE(text.find("[jtn] saved; exiting after the loss of the X display"), std::string::npos) << text;
    const std::vector<char> image = pak_on_disk();
    ASSERT_EQ(image.size(), guestos::pak_size) << text;
    EXPECT_EQ(image[0x200], 0x42) << "the change still pending at the loss is on disk\n" << text;
    fs::remove_all(dir);
}

// The window closed while the main thread is held for good in a library call (here opening a named
// pipe that no writer opens, as a cursor theme's index file read in its event pump): the window
// manager's close request, which only the held thread's pump would take, and the window destroyed
// from outside each end the program within its shutdown's grace, the pak change still pending at
// the close written, with status 0.
TEST(WindowClose, EndsAProgramWhoseMainThreadIsHeldAfterTheSaves) {
    if (!quorix_testing::xvfb_available()) {
        GTEST_SKIP() << "no Xvfb";
    }
    const fs::path dir = fresh_run_folder("entry_held_close_");
    const fs::path pipe_path = dir / "index.theme";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    quorix_testing::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    struct Case {
        const char* how;
        const char* line;
    };
    for (const Case& c : {Case{"close request", "the window was closed while the program was held up; shutting down"},
                          Case{"destroyed", "the window was closed from outside; shutting down"}}) {
        SCOPED_TRACE(c.how);
        fs::remove(guestos::pak_path_for_save(save_file));
        const bool destroy = std::string(c.how) == "destroyed";
        const auto started = std::chrono::steady_clock::now();
        const auto r = quorix_testing::run_in_child([&] {
            install_quit_signal_handling();
            use_run_folder_and_still_clock();
            setenv("DISPLAY", server.display_name().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            create_gfx();
            SDL_Window* window = SDL_CreateWindow("held", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
                std::_Exit(6);
            }
            watch_window_for_loss(window);
            pak_write(0x0200, 0x41);
            pak_write(0x0200, 0x42);
            end_child_if_never_ended();
            // The player, through a connection of its own, as the window manager's close button
            // or `xdotool windowclose` does.
            const Window target = info.info.x11.window;
            std::thread([&server, target, destroy] {
                Display* other = XOpenDisplay(server.display_name().c_str());
                if (other == nullptr) {
                    std::_Exit(7);
                }
                if (destroy) {
                    XDestroyWindow(other, target);
                } else {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = target;
                    event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(other, target, False, NoEventMask, &event);
                }
                XSync(other, False);
            }).detach();
            (void)!open(pipe_path.c_str(), O_RDONLY); // never returns
            std::_Exit(8);
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_LT(seconds, 25.0) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("[jtn] saved; exiting"), std::string::npos) << r.err;
        const std::vector<char> image = pak_on_disk();
        ASSERT_EQ(image.size(), guestos::pak_size) << r.err;
        EXPECT_EQ(image[0x200], 0x42) << "the change still pending at the close is on disk\n" << r.err;
    }
    fs::remove_all(dir);
}

// A thread held for good in a library call (here the main thread opening a named pipe that no
// writer opens) keeps the orderly shutdown from ending: a few seconds after the signal the process
// ends all the same, with the signal's status, the pak change still pending at the signal written.
TEST(QuitSignals, AShutdownHeldByACallThatNeverReturnsEndsWithTheSignalsStatusAfterTheSaves) {
    const fs::path dir = fresh_run_folder("entry_held_quit_");
    const fs::path pak_file = guestos::pak_path_for_save(save_file);
    const fs::path pipe_path = dir / "held";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(pak_file);
        const auto started = std::chrono::steady_clock::now();
        const auto r = quorix_testing::run_in_child([&] {
            install_quit_signal_handling();
            use_run_folder_and_still_clock();
            pak_write(0x0200, 0x41);
            pak_write(0x0200, 0x42);
            end_child_if_never_ended();
            kill(getpid(), sig);
            (void)!open(pipe_path.c_str(), O_RDONLY); // never returns
            std::_Exit(8);
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_status, 128 + sig) << r.err;
        EXPECT_LT(seconds, 20.0) << r.err;
        EXPECT_NE(r.err.find("the shutdown did not finish"), std::string::npos) << r.err;
        std::ifstream pak(pak_file, std::ios::binary);
        const std::vector<char> image((std::istreambuf_iterator<char>(pak)), std::istreambuf_iterator<char>());
        ASSERT_EQ(image.size(), guestos::pak_size) << r.err;
        EXPECT_EQ(image[0x200], 0x42) << "the change still pending at the signal is on disk\n" << r.err;
    }
    fs::remove_all(dir);
}

// The renderer reports the window's surface lost for good. A window destroyed from outside shows
// in the request made on it, and quits as a close does; a window that is still there but cannot be
// drawn on ends the program through the orderly shutdown with status 1.
TEST(SurfaceLoss, ADestroyedWindowQuitsAndOneStillThereEndsAsTheDisplayLossDoes) {
    if (!quorix_testing::xvfb_available()) {
        GTEST_SKIP() << "no Xvfb";
    }
    quorix_testing::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "still there");
        const auto r = quorix_testing::run_in_child([&] {
            setenv("DISPLAY", server.display_name().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            create_gfx();
            SDL_Window* window = SDL_CreateWindow("surface", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
            if (window == nullptr) {
                std::_Exit(6);
            }
            watch_window_for_loss(window);
            if (destroyed) {
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                Display* other = XOpenDisplay(server.display_name().c_str());
                if (!SDL_GetWindowWMInfo(window, &info) || other == nullptr) {
                    std::_Exit(7);
                }
                XDestroyWindow(other, info.info.x11.window);
                XCloseDisplay(other);
            }
            on_window_surface_lost();
            if (!wait_within(std::chrono::seconds(10), [] { return guestos::exit_requested(); })) {
                std::_Exit(5);
            }
            std::printf("quit requested with status %d\n", quorix::program_exit_status());
            std::fflush(stdout);
        });
        EXPECT_TRUE(r.exited && r.exit_status == 0) << r.err;
        if (destroyed) {
            EXPECT_NE(r.out.find("quit requested with status 0"), std::string::npos) << r.out << r.err;
            EXPECT_NE(r.err.find("the window was closed from outside; shutting down"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.out.find("quit requested with status 1"), std::string::npos) << r.out << r.err;
            EXPECT_NE(r.err.find("the window can no longer be drawn on"), std::string::npos) << r.err;
        }
    }
}

} // namespace

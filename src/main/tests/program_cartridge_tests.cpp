// The program's test build running the synthetic cartridge on an X server of its own (Xvfb), with
// hostile things in the player's save folder and a fault inside an allocation on a game thread.
// Skipped without Xvfb.
#include "program_child.h"
#include "quorix_testing/private_x_server.h"
#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the test build on the cartridge (JTN_AUTOBOOT) in `data` (also its data home).
class CartridgeRun {
public:
    CartridgeRun(const fs::path& data, const std::string& display, program_child::Environment env)
        : output_(data / "output.txt") {
        env.insert(env.end(), {{"DISPLAY", display},
                               {"SDL_VIDEODRIVER", "x11"},
                               {"SDL_AUDIODRIVER", "dummy"},
                               {"SDL_JOYSTICK_DISABLE", "1"},
                               {"JTN_AUTOBOOT", CARTRIDGE_IMAGE_PATH}});
        child_ = program_child::start(CARTRIDGE_PROGRAM_PATH, data, output_, env);
    }
    ~CartridgeRun() {
        if (!ended_ && child_ > 0) {
            wait_end(std::chrono::seconds(0));
        }
    }

    pid_t pid() const { return child_; }
    std::string output() const { return program_child::read_file(output_); }
    bool running() { return !ended_ && !(ended_ = waitpid(child_, &status_, WNOHANG) == child_); }
    // Waits up to `limit` for the end; false when it did not come (the run is then killed).
    bool wait_end(std::chrono::seconds limit) {
        if (ended_) {
            return true;
        }
        ended_ = true;
        return program_child::wait_end(child_, limit, status_);
    }
    int status() const { return status_; }

private:
    fs::path output_;
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

class CartridgeOnOwnDisplay : public program_child::OwnDisplayTest {};

// A named pipe in the save file's place (the game start thread blocked in open() for good) and a
// folder in its backup's place (every save failed): both are renamed aside untouched with a
// message, the game starts on a new image and saves it, and Ctrl+C ends the run with status 0
// leaving no temporary file.
TEST_F(CartridgeOnOwnDisplay, APipeAndAFolderInTheSaveFilesPlacesAreSetAsideAndTheGameSaves) {
    const fs::path data = program_child::fresh_folder("quorix_cartridge_saves");
    const fs::path saves = data / "Tvn2QuorixiledCartridge" / "saves";
    fs::create_directories(saves / "tvn.tvn2.jp.bin.bak" / "inside");
    const fs::path save = saves / "tvn.tvn2.jp.bin";
    ASSERT_EQ(mkfifo(save.c_str(), 0600), 0);

    CartridgeRun run(data, display_name(), {});
    ASSERT_GT(run.pid(), 0);
    // The software renderer on a slow machine takes a while before the game's first save.
    const bool saved = quorix_testing::wait_within(
        240s, [&] { return !run.running() || (fs::is_regular_file(save) && fs::file_size(save) == 0x8000); });
    const bool was_running = run.running();
    kill(run.pid(), SIGINT);
    const bool ended = run.wait_end(60s);
    const std::string text = run.output();
    ASSERT_TRUE(saved && was_running) << text;
    ASSERT_TRUE(ended) << text;
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << text;
    EXPECT_EQ(fs::status(saves / "tvn.tvn2.jp.bin.old").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(saves / "tvn.tvn2.jp.bin.bak.old" / "inside"));
    EXPECT_NE(text.find("The save file \"" + save.string() +
                        "\" is not a file (a named pipe is in its place). It has been renamed to \"" + save.string() +
                        ".old\""),
              std::string::npos)
        << text;
    for (const auto& entry : fs::directory_iterator(saves)) {
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();
    }
    EXPECT_EQ(text.find("terminate handler called"), std::string::npos) << text;
    EXPECT_EQ(text.find("unhandled exception"), std::string::npos) << text;
    fs::remove_all(data);
}

// A fault inside an allocation on a game thread (the preloaded allocator faults with its lock held):
// the report names the thread and the fault ends the process, instead of the reporter waiting on
// the allocator's lock for ever.
TEST_F(CartridgeOnOwnDisplay, AFaultInsideAnAllocationOnAGameThreadIsReportedAndEndsTheProcess) {
#ifndef FAULT_IN_MALLOC_PATH
    GTEST_SKIP() << "no faulting allocator in this build: a preloaded allocator cannot come before the "
                    "sanitizer's";
#else
    const fs::path data = program_child::fresh_folder("quorix_cartridge_fault");
    CartridgeRun run(data, display_name(),
                     {{"LD_PRELOAD", FAULT_IN_MALLOC_PATH}, {"QUORIX_FAULT_IN_MALLOC_THREAD", "game"}});
    ASSERT_GT(run.pid(), 0);
    const bool ended = run.wait_end(240s);
    const std::string text = run.output();
    ASSERT_TRUE(ended) << "still running: the report hung, or no game thread allocated\n" << text;
    EXPECT_TRUE(WIFSIGNALED(run.status()) && WTERMSIG(run.status()) == SIGSEGV) << text;
    EXPECT_NE(text.find("==== [jtn] unhandled exception 0xC0000005 at 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("[jtn]   thread \"game\" (id "), std::string::npos) << text;
    EXPECT_NE(text.find("==== [jtn] end backtrace ====\n"), std::string::npos) << text;
    fs::remove_all(data);
#endif
}

} // namespace

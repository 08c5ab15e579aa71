// The program's test build running the synthetic cartridge on an X server of its own (Xvfb), with
// hostile things in the player's save folder, a fault inside an allocation on a game thread, and
// its test pad driven through a named pipe. Skipped without Xvfb.
#include "program_child.h"
#include "quorix_testing/private_x_server.h"
#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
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

// The values port 0's controller record held at the VI ticks of every second line of the game
// report `text` (the "pad0_held" or "pad0_stick" word: "0x0000/0x1000" gives both).
std::set<unsigned> report_values(const std::string& text, const std::string& word) {
    std::set<unsigned> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(" " + word + "=");
        if (line.rfind("second ", 0) != 0 || at == std::string::npos) {
            continue;
        }
        std::istringstream list(line.substr(at + word.size() + 2, line.find(' ', at + 1) - at - word.size() - 2));
        std::string value;
        while (std::getline(list, value, '/')) {
            if (value.rfind("0x", 0) == 0) {
                values.insert(static_cast<unsigned>(std::strtoul(value.c_str() + 2, nullptr, 16)));
            }
        }
    }
    return values;
}

// The VI count of the report's last second line; 0 before the first.
unsigned long report_vi(const std::string& text) {
    unsigned long vi = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (const std::size_t at = line.find(" vi="); line.rfind("second ", 0) == 0 && at != std::string::npos) {
            vi = std::strtoul(line.c_str() + at + 4, nullptr, 10);
        }
    }
    return vi;
}

// The test pad, attached at start and moved by lines written into a named pipe, reaches port 0's
// controller record through the device-added path and the player's default bindings: SDL's Start
// is the console's Start, its X button the console's B, the left stick the D-pad and the right
// stick the console's stick. Refused lines are reported and the lines after them still apply.
TEST_F(CartridgeOnOwnDisplay, TheTestPadReachesPortZerosControllerRecordThroughTheBindings) {
    const fs::path data = program_child::fresh_folder("quorix_cartridge_pad");
    const fs::path pipe = data / "pad";
    const fs::path report = data / "report.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    CartridgeRun run(data, display_name(),
                     {{"JTN_TEST_PAD", pipe.string()}, {"JTN_GAME_REPORT", report.string()}, {"JTN_LOCKSTEP", "1"}});
    ASSERT_GT(run.pid(), 0);
    // The write end opens once the program has opened the pipe at its first frame.
    int writer = -1;
    quorix_testing::wait_within(240s, [&] {
        writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0 || !run.running();
    });
    ASSERT_GE(writer, 0) << "the program never opened the pipe\n" << run.output();
    const std::string commands = "jump high\n"
                                 "wait 60\n"
                                 "down start\n"
                                 "wait 20\n"
                                 "up start\n"
                                 "down x\n"
                                 "axis leftx -32768\n"
                                 "axis rightx 32767\n"
                                 "axis righty 99999\n"
                                 "wait 20\n"
                                 "up x\n"
                                 "axis leftx 0\n"
                                 "axis rightx 0\n";
    ASSERT_EQ(write(writer, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
    close(writer);
    // Start alone; then B with D-pad left, the stick full right (x 81 in the high byte). The
    // commands end at tick 100 or so: ten seconds of the game's are ample.
    const unsigned start = 0x1000, b_and_left = 0x4000 | 0x0200, stick_right = 0x5100;
    bool seen = false;
    quorix_testing::wait_within(240s, [&] {
        const std::string text = program_child::read_file(report);
        const std::set<unsigned> held = report_values(text, "pad0_held");
        seen = held.contains(start) && held.contains(b_and_left) &&
               report_values(text, "pad0_stick").contains(stick_right);
        return seen || !run.running() || report_vi(text) >= 600;
    });
    kill(run.pid(), SIGINT);
    const bool ended = run.wait_end(60s);
    const std::string text = run.output();
    const std::string report_text = program_child::read_file(report);
    ASSERT_TRUE(seen) << "port 0 held " << ::testing::PrintToString(report_values(report_text, "pad0_held"))
                      << ", stick " << ::testing::PrintToString(report_values(report_text, "pad0_stick")) << "\n"
                      << text;
    EXPECT_NE(text.find("[jtn] test pad attached: device 0, GUID ff00"), std::string::npos) << text;
    EXPECT_NE(text.find(", a game controller\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Auto-assigned controller to player 1"), std::string::npos) << text;
    EXPECT_NE(text.find("[jtn] test pad: line 1 ignored (unknown command \"jump\"): jump high"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[jtn] test pad: line 9 ignored (the value of righty"), std::string::npos) << text;
    // Only the stick's x moved: the refused line left y alone.
    for (const unsigned stick : report_values(report_text, "pad0_stick")) {
        EXPECT_EQ(stick & 0xFFu, 0u) << std::hex << stick;
    }
    ASSERT_TRUE(ended) << text;
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << text;
    fs::remove_all(data);
}

} // namespace

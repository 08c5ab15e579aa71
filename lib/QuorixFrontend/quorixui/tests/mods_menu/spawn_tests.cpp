// Starting helpers without a shell: arguments arrive unchanged, however they look.
#include "spawn.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(SpawnWithoutShell, ArgumentsArriveUnchanged) {
    std::string pattern = (fs::temp_directory_path() / "quorix_spawn_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path out = dir / "args.txt";
    const std::string tricky = "mods folder; touch " + (dir / "pwned").string() + " $(id) `id` 'q\"";
    // The helper writes its first argument to the file named by its second.
    const int pid = quorixui::mods_menu::spawn_without_shell(
        {"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out.string()});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), tricky);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    fs::remove_all(dir);

    EXPECT_EQ(quorixui::mods_menu::spawn_without_shell({}), -1);
    EXPECT_EQ(quorixui::mods_menu::spawn_without_shell({"/nonexistent/quorix-helper"}), -1);
}

// The program blocks Ctrl+C and the termination signal in every thread (its signal thread takes
// them); a helper started from one of its threads would inherit that, and a file manager left
// running could then not be ended by either. The helper starts with nothing blocked or ignored.
TEST(SpawnWithoutShell, TheHelperStartsWithNoSignalBlockedOrIgnored) {
    std::string pattern = (fs::temp_directory_path() / "quorix_spawn_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path out = dir / "status.txt";
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &quit, &before), 0);
    void (*previous_term)(int) = std::signal(SIGTERM, SIG_IGN);
    // The helper copies its own status (its blocked and ignored signals, as masks in hexadecimal);
    // no shell, which would clear its mask itself.
    const int pid =
        quorixui::mods_menu::spawn_without_shell({"dd", "if=/proc/self/status", "of=" + out.string(), "status=none"});
    std::signal(SIGTERM, previous_term);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(out);
    std::string line;
    std::string blocked, ignored;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        fields >> key >> value;
        if (key == "SigBlk:") {
            blocked = value;
        } else if (key == "SigIgn:") {
            ignored = value;
        }
    }
    fs::remove_all(dir);
    EXPECT_EQ(blocked, "0000000000000000");
    ASSERT_FALSE(ignored.empty());
    const unsigned long long ignored_mask = std::stoull(ignored, nullptr, 16);
    EXPECT_EQ(ignored_mask & (1ull << (SIGTERM - 1)), 0u) << ignored;
    EXPECT_EQ(ignored_mask & (1ull << (SIGINT - 1)), 0u) << ignored;
}

} // namespace

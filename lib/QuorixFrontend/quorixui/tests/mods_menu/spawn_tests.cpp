// Starting helpers without a shell: arguments arrive unchanged, however they look.
#include "spawn.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

} // namespace

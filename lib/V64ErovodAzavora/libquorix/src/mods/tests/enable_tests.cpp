// Enabling and disabling with the dependency walk, the blocking rule, dependency status and the
// game-filtered queries; and the process-wide facades over a real scan.
#include "context_fixture.h"

#include "quorix/mods/facades.h"
#include "quorix/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;

// A save queue that counts what it was given and hands nothing out.
class CountingQueue final : public ConfigSaveQueue {
public:
    // The message is dropped after being counted, so the tests see how many saves were requested
    // without one being written.
    void push(ModConfigQueueMessage) override { ++pushed; }
    int pushed = 0;
};

// Puts a counting queue into the context of ContextTest, so that a test can tell a change that
// asks for a save from one that does not.
class Enabling : public ContextTest {
protected:
    // The base SetUp makes the folders and a first context with default options; make_context then
    // replaces that context with one that holds the counting queue.
    void SetUp() override {
        ContextTest::SetUp();
        auto queue = std::make_unique<CountingQueue>();
        // The plain pointer has to be taken before the move below empties `queue`. The context
        // owns the queue from then on, so `queue_` may be used only while this context lives.
        queue_ = queue.get();
        ModContextOptions options;
        options.queue = std::move(queue);
        make_context(std::move(options));
    }
    // Opens one mod per entry: id and its manifest's extra members.
    void open_mods(const std::vector<std::pair<std::string, std::string>>& mods) {
        // Mods get their indices in the order of the list, which tests that address a mod by
        // number rely on. A failed ASSERT leaves this helper only, and the test itself runs on.
        for (const auto& [id, extra] : mods) {
            add_package(id + ".nqm", id, extra);
            ASSERT_EQ(open(id + ".nqm"), ModOpenError::Good) << id;
        }
    }
    // Gives the subset of `ids` that is auto-enabled. An id that is not asked about goes
    // unnoticed, so a test has to list the ones it expects to be absent too.
    std::set<std::string> autos(std::initializer_list<const char*> ids) const {
        std::set<std::string> out;
        for (const char* id : ids) {
            if (context_->is_mod_auto_enabled(id)) {
                out.insert(id);
            }
        }
        return out;
    }
    CountingQueue* queue_ = nullptr;
};

TEST_F(Enabling, TheDependencyWalk) {
    // x needs y and y needs z, while o is only optional to x. The mod s shares y with x and also
    // names "missing", for which no package is opened.
    open_mods({{"x", R"("dependencies":["y"],"optional_dependencies":["o"])"},
               {"y", R"("dependencies":["z"])"},
               {"z", ""},
               {"o", ""},
               {"s", R"("dependencies":["y","missing"])"}});
    context_->enable_mod("x", true, true);
    // The walk goes through y to z. The mod x is absent because it was enabled by request and not
    // as a dependency, and o because optional dependencies are not pulled in.
    EXPECT_EQ(autos({"x", "y", "z", "o"}), (std::set<std::string>{"y", "z"}));
    context_->enable_mod("s", true, false);
    // A dependency is marked even when no mod with that id has been opened.
    EXPECT_TRUE(context_->is_mod_auto_enabled("missing"));
    context_->enable_mod("s", false, false);
    EXPECT_EQ(autos({"y", "z", "missing"}), (std::set<std::string>{"y", "z"})); // still needed by x
    context_->enable_mod("x", false, true);
    EXPECT_TRUE(autos({"x", "y", "z", "o"}).empty());
    EXPECT_FALSE(context_->is_mod_enabled("x"));
    context_->enable_mod("x", false, true); // already disabled: still queues a save
    // Of the five calls so far, three passed true as the last argument: enabling x, disabling it
    // and disabling it again. The two for s passed false and queued nothing.
    EXPECT_EQ(queue_->pushed, 3);
    // An id that belongs to no opened mod queues no save, even with the last argument true.
    context_->enable_mod("nothing", true, true);
    EXPECT_EQ(queue_->pushed, 3);
}

TEST_F(Enabling, ACycleEndsTheWalk) {
    open_mods({{"x", R"("dependencies":["y"])"}, {"y", R"("dependencies":["x"])"}});
    context_->enable_mod("x", true, false);
    // x is enabled by request and is also marked as a dependency, since y needs it. A walk that
    // did not stop at mods it had already reached would never return here.
    EXPECT_EQ(autos({"x", "y"}), (std::set<std::string>{"x", "y"}));
}

TEST_F(Enabling, BlockedModsCannotChangeAndTheBlockingRule) {
    open_mods({{"b", ""}});
    // The mod is enabled before the block is set, because a blocked mod ignores enable_mod.
    context_->enable_mod("b", true, false);
    Version at;
    ASSERT_TRUE(Version::from_string("2.0.0", at));
    // The version is the highest one that is blocked, itself included: 2.0.0 is blocked and 2.0.1
    // is not. The number 2 is the reason that is read back below.
    context_->set_blocked_mod("v", 2, at);
    // With the largest 32-bit value in each of its three numbers, the limit lies above each
    // version in the table below.
    context_->set_blocked_mod("all", 3, Version{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, {}});
    context_->set_blocked_mod("b", 1, Version{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, {}});
    // 1.99.0 is blocked because the major number decides first, and 2.0.0-rc because a pre-release
    // sorts before its release.
    for (const auto& [text, blocked] : std::vector<std::pair<const char*, bool>>{
             {"1.9.9", true}, {"2.0.0", true}, {"2.0.1", false}, {"1.99.0", true}, {"2.0.0-rc", true}}) {
        Version v;
        ASSERT_TRUE(Version::from_string(text, v));
        EXPECT_EQ(context_->is_mod_blocked("v", v), blocked) << text;
        EXPECT_TRUE(context_->is_mod_blocked("all", v));
        EXPECT_FALSE(context_->is_mod_blocked("free", v));
    }
    EXPECT_EQ(context_->get_mod_block_reason("v"), 2);
    // Zero stands for an id that has no block.
    EXPECT_EQ(context_->get_mod_block_reason("free"), 0);

    const int before = queue_->pushed;
    // The request asks for a save, yet neither the state nor the count of saves changes, so the
    // block is checked before anything is queued.
    context_->enable_mod("b", false, true);
    EXPECT_TRUE(context_->is_mod_enabled("b"));
    EXPECT_EQ(queue_->pushed, before);
}

TEST_F(Enabling, DependencyStatusAndCustomGameModeCounts) {
    // The mod m gets index 0 and d index 1, which the calls below depend on. The text after the
    // colon is the lowest version of d that m accepts.
    open_mods({{"m", R"("dependencies":["d:1.2.0"])"},
               {"d", ""},
               {"c1", R"("custom_gamemode":true)"},
               {"c2", R"("custom_gamemode":true)"},
               {"c3", R"("custom_gamemode":true)"},
               {"needs", R"("dependencies":["c2"])"}});
    // Opening d is not enough: the status looks for the dependency among the loaded mods, and the
    // map of those has no entry for d yet.
    EXPECT_EQ(context_->get_dependency_status(0, "d"), DependencyStatus::NotLoaded);
    // c1 is open as well, but m does not list it, and that answer does not depend on whether it is
    // loaded.
    EXPECT_EQ(context_->get_dependency_status(0, "c1"), DependencyStatus::NotDeclared);
    // Stands in for loading: the map leads from the id to the mod index, here 1 for d.
    context_->loaded_mods_by_id()["d"] = 1;
    for (const auto& [text, status] :
         std::vector<std::pair<const char*, DependencyStatus>>{{"1.10.0", DependencyStatus::Met},
                                                               {"1.2.0", DependencyStatus::Met},
                                                               {"1.1.9", DependencyStatus::VersionTooLow}}) {
        // Overwrites the version 1.0.0 that the manifest gave d. The case 1.10.0 shows that
        // numbers are compared and not text, since as text it would sort before 1.2.0.
        ASSERT_TRUE(Version::from_string(text, context_->mod_at(1).manifest.version));
        EXPECT_EQ(context_->get_dependency_status(0, "d"), status) << text;
    }

    context_->enable_mod("c1", true, false);
    context_->enable_mod("needs", true, false); // auto-enables c2
    // With false, enabled mods count, whether by request (c1) or as a dependency (c2). With true,
    // the disabled c3 counts as well. The mod "needs" is no custom game mode and is in neither
    // number.
    EXPECT_EQ(context_->count_custom_game_mode_mods("tvn2", false), 2u);
    EXPECT_EQ(context_->count_custom_game_mode_mods("tvn2", true), 3u);
    // An empty game id does not filter, while an unknown one matches nothing.
    EXPECT_EQ(context_->count_custom_game_mode_mods("", true), 3u);
    EXPECT_EQ(context_->count_custom_game_mode_mods("unknown", true), 0u);
    EXPECT_TRUE(context_->get_all_mod_details("unknown").empty());
}

TEST_F(Enabling, WhileAGameRunsOnlyToggleableModsOfThatGameChange) {
    open_mods({{"plain", ""}});
    // The further entry "mod_syms.bin" is what sets this mod apart from "plain"; with it, the mod
    // cannot be toggled while a game runs.
    add_package("code.nqm", "code", "", std::move(ZipWriter().add("mod_syms.bin", "S")));
    ASSERT_EQ(open("code.nqm"), ModOpenError::Good);
    // "tvn2" is the one game the fixture registers, so index 0 means that the game of both mods is
    // running.
    context_->set_loaded_game_index(0);
    context_->enable_mod("code", true, false);
    context_->enable_mod("plain", true, false);
    EXPECT_FALSE(context_->is_mod_enabled("code"));
    EXPECT_TRUE(context_->is_mod_enabled("plain"));
    // Index 5 is not the game of "plain", so the request to disable it is ignored and it stays
    // enabled.
    context_->set_loaded_game_index(5);
    context_->enable_mod("plain", false, false);
    EXPECT_TRUE(context_->is_mod_enabled("plain"));
}

TEST(ModFacades, ScanPreparationAndQueriesOverTheProcessContext) {
    std::string pattern = (fs::temp_directory_path() / "quorix_facades_XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so `pattern` must be a
    // writable string and is read as a path only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path data = pattern;
    // The folders are made below this path, so it has to be set before prepare_mod_folders.
    quorix::set_config_path(data);
    quorix::mods::register_mod_game_id("tvn2");
    prepare_mod_folders();
    EXPECT_TRUE(fs::is_directory(data / "mods"));
    EXPECT_TRUE(fs::is_directory(data / "mod_config"));
    ZipWriter().add("mod.json", manifest_text("a")).write_to(data / "mods" / "a.nqm");
    ZipWriter().add("mod.json", manifest_text("bad", "", "elsewhere")).write_to(data / "mods" / "bad.nqm");
    std::ofstream(data / "mods" / "broken.nqm") << "not a zip";

    ::testing::internal::CaptureStdout();
    scan_mods();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening mod " + (data / "mods" / "bad.nqm").string() +
                       ": Mod is for a different game (elsewhere)\n"),
              std::string::npos)
        << out;
    // A failure says why; no line ends in empty parentheses.
    EXPECT_NE(out.find("Error opening mod " + (data / "mods" / "broken.nqm").string() +
                       ": Mod is an invalid zip file (not a zip archive, or one too damaged to read)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("()"), std::string::npos) << out;
    // The scan leaves a newly found mod enabled without a call to enable_mod.
    EXPECT_TRUE(is_mod_enabled("a"));
    EXPECT_EQ(get_mod_id(0), "a"); // through the runtime's link
    // Only one of the three packages opened, so index 7 is past the end and gives empty text
    // instead of an error.
    EXPECT_EQ(get_mod_id(7), "");
    EXPECT_EQ(get_mod_display_name(7), "");
    EXPECT_EQ(get_mod_order_index("a"), 0);
    // A package that was refused has no place in the order, which is told by -1.
    EXPECT_EQ(get_mod_order_index("bad"), -1);
    EXPECT_EQ(get_mod_path_by_id("a"), data / "mods" / "a.nqm");
    enable_mod("a", false);
    EXPECT_FALSE(is_mod_enabled("a"));
    shutdown_mod_context(); // the pending save is dropped
    EXPECT_EQ(get_mod_id(0), "");
    EXPECT_FALSE(fs::exists(data / "mods.json"));

    // A data folder that cannot hold folders (a file where it must be): no mods, and why.
    quorix::set_config_path(data / "mods" / "a.nqm");
    const ModFolderReport unusable = prepare_mod_folders();
    EXPECT_TRUE(unusable.notices.empty());
    EXPECT_EQ(unusable.problem, "The mods folder \"" + (data / "mods" / "a.nqm" / "mods").string() +
                                    "\" could not be made (Not a directory). The game runs without mods.");
    shutdown_mod_context();
    // The path is process-wide, so it is cleared before the folder goes, or later tests would
    // inherit a path that no longer exists.
    quorix::set_config_path({});
    fs::remove_all(data);
}

// A pipe or a file in a mod folder's place is renamed aside, untouched, and the folder made; one
// that cannot be renamed (every ".old" name taken) leaves the program without mods, saying why.
TEST(ModFacades, WhatStandsInAModFoldersPlaceIsRenamedAside) {
    std::string pattern = (fs::temp_directory_path() / "quorix_mod_folders_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path data = pattern;
    quorix::set_config_path(data);
    // Opening a pipe that has no other end blocks, so this test would hang if the preparation
    // tried to read what it finds.
    ASSERT_EQ(::mkfifo((data / "mods").c_str(), 0600), 0);
    std::ofstream(data / "mod_config") << "a file";
    const ModFolderReport report = prepare_mod_folders();
    EXPECT_EQ(report.problem, "");
    // There is one notice for each renamed entry, with the mods folder first.
    ASSERT_EQ(report.notices.size(), 2u);
    EXPECT_EQ(report.notices[0], "The mods folder \"" + (data / "mods").string() +
                                     "\" was not a folder (a named pipe was in its place). It has been renamed to \"" +
                                     (data / "mods.old").string() + "\" so that the folder can be made.");
    EXPECT_NE(report.notices[1].find("The mod settings folder \"" + (data / "mod_config").string() +
                                     "\" was not a folder (a file was in its place)."),
              std::string::npos)
        << report.notices[1];
    EXPECT_TRUE(fs::is_directory(data / "mods"));
    EXPECT_TRUE(fs::is_directory(data / "mod_config"));
    EXPECT_EQ(fs::status(data / "mods.old").type(), fs::file_type::fifo);
    std::ifstream kept(data / "mod_config.old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a file");
    shutdown_mod_context();

    // The folder made above has to go first, since a file cannot be written under the name of a
    // folder.
    fs::remove_all(data / "mods");
    std::ofstream(data / "mods") << "again";
    // The pipe still holds "mods.old" from the first half, so these files, "mods.old1" to
    // "mods.old99", take the remaining names.
    for (int n = 1; n < 100; ++n) {
        std::ofstream(data / ("mods.old" + std::to_string(n))) << "";
    }
    const ModFolderReport blocked = prepare_mod_folders();
    EXPECT_NE(blocked.problem.find("The mods folder \"" + (data / "mods").string() +
                                   "\" is not a folder (a file is in its place) and cannot be renamed"),
              std::string::npos)
        << blocked.problem;
    EXPECT_NE(blocked.problem.find("The game runs without mods"), std::string::npos) << blocked.problem;
    // When the rename fails, the file in the way is left where it is and not deleted.
    EXPECT_TRUE(fs::is_regular_file(data / "mods"));
    shutdown_mod_context();
    quorix::set_config_path({});
    fs::remove_all(data);
}

} // namespace
} // namespace quorix::mods::testing

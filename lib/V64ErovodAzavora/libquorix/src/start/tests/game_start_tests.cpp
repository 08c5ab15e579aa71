// The game-state flags, the start steps that fail before guest memory is touched, and the
// routine that starts game threads; on the calling thread, without the runtime's threads.
#include "quorix/game_start.h"
#include "quorix/game_state.h"
#include "quorix/mod_loading.h"
#include "quorix/paths.h"
#include "quorix/sections.h"
#include "synthetic_game.h"

#include "guestos/errors.h"
#include "guestos/runtime_exit.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorix::GameStatus;

// Each test starts from the same state: an empty config folder, zeroed progress, an empty callback
// log and no started game. TearDown resets the game state again, so a quit or running status does
// not reach the next test.
class GameStartTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's folders.
        // The folder is emptied before use because process ids come round again.
        folder = fs::temp_directory_path() / ("quorix_start_tests_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        quorix::set_config_path(folder);
        synthetic::register_game();
        // The progress record is one static object shared by all tests of the process, so its
        // counters would otherwise carry over.
        synthetic::reset_progress();
        quorix_testing::reset_callback_log();
        const ErrorCallbackTable errors = quorix_testing::fake_error_callbacks();
        guestos::set_error_callbacks(&errors);
        quorix::reset_game_state();
    }
    void TearDown() override {
        quorix::reset_game_state();
        guestos::set_error_callbacks(nullptr);
        fs::remove_all(folder);
        GuestMemoryTest::TearDown();
    }
    std::vector<std::string> errors() {
        // The texts are copied while the log's mutex is held, so the caller compares a snapshot.
        std::lock_guard lock(quorix_testing::callback_log().mutex);
        return quorix_testing::callback_log().error_texts;
    }
    fs::path folder;
};

TEST_F(GameStartTest, AQuitBeforeAnyStartEndsTheStartThreadWithoutTouchingGuestMemory) {
    EXPECT_FALSE(quorix::is_game_started());
    quorix::quit_game();
    EXPECT_TRUE(guestos::exit_requested());
    EXPECT_EQ(quorix::game_status(), GameStatus::Quit);
    EXPECT_TRUE(quorix::is_game_started());
    GuestContext ctx{};
    // True tells the start thread to end, here because of the quit; a failed start returns false
    // instead.
    EXPECT_TRUE(quorix::wait_and_start_game(nullptr, &ctx)); // a null RDRAM base is never used
    // A start after the quit is ignored.
    quorix::start_game(synthetic::game_id, "");
    EXPECT_EQ(quorix::game_status(), GameStatus::Quit);
    // The ignored start has not recorded its id either, so reading the id finds an empty optional
    // and throws.
    EXPECT_THROW(quorix::current_game_id(), std::bad_optional_access);
}

TEST_F(GameStartTest, StartRecordsTheGameAndModeAndAQuitKeepsARunningStatus) {
    quorix::start_game(synthetic::game_id, "mode-a");
    EXPECT_EQ(quorix::game_status(), GameStatus::Running);
    EXPECT_EQ(quorix::current_game_id(), synthetic::game_id);
    EXPECT_EQ(quorix::current_game_mode(), "mode-a");
    ASSERT_NE(quorix::started_game_entry(), nullptr);
    quorix::quit_game();
    EXPECT_EQ(quorix::game_status(), GameStatus::Running);
    // The quit empties the current id but keeps the entry, because game threads that are still
    // running look up their hook through it.
    EXPECT_THROW(quorix::current_game_id(), std::bad_optional_access);
    EXPECT_NE(quorix::started_game_entry(), nullptr);
    GuestContext ctx{};
    EXPECT_TRUE(quorix::wait_and_start_game(nullptr, &ctx)); // exiting: nothing starts
}

TEST_F(GameStartTest, AMissingStoredRomStopsTheStartAndLetsTheLauncherStartAgain) {
    quorix::start_game(synthetic::game_id, "");
    GuestContext ctx{};
    // SetUp left the config folder empty, so there is no stored ROM to open. The status falls back
    // to None, which is what allows another start.
    EXPECT_FALSE(quorix::wait_and_start_game(nullptr, &ctx));
    EXPECT_EQ(quorix::game_status(), GameStatus::None);
    EXPECT_EQ(errors(), std::vector<std::string>{"Error opening stored ROM! Please restart this program."});
    // The init hook was not reached, so the failure came before the game was set up.
    EXPECT_EQ(synthetic::progress().boot_copies.load(), 0);
}

TEST_F(GameStartTest, AnUnregisteredGameStopsTheStart) {
    quorix::start_game("no.such.game", "");
    GuestContext ctx{};
    EXPECT_FALSE(quorix::wait_and_start_game(nullptr, &ctx));
    EXPECT_EQ(quorix::game_status(), GameStatus::None);
    EXPECT_EQ(errors().size(), 1u);
}

// A guest function is a plain function pointer and cannot capture, so it reports through these
// globals.
int thread_calls = 0;
std::int64_t seen_sp = 0, seen_a0 = 0;
void record_thread(std::uint8_t*, GuestContext* ctx) {
    ++thread_calls;
    seen_sp = ctx->r29;
    seen_a0 = ctx->r4;
}

TEST_F(GameStartTest, GameThreadsStartedAfterAQuitStillRunTheirFunctionWithoutThrowing) {
    // Without a started game a thread ends quietly.
    EXPECT_NO_THROW(quorix::run_thread_entry(rdram, 0x80000400u, 0x80300000u, 5));

    quorix::start_game(synthetic::game_id, "");
    quorix::quit_game();
    // With the old mappings gone, the lookup at 0x80001000 can only find record_thread.
    quorix::clear_loaded_sections();
    quorix::add_loaded_function(0x80001000u, &record_thread);
    const int hooks_before = synthetic::progress().thread_hooks.load();
    thread_calls = 0;
    // The quit has emptied the current id, so this passes only if the thread's start does not read
    // that id.
    EXPECT_NO_THROW(quorix::run_thread_entry(rdram, 0x80001000u, 0x80300000u, 0x80000010u));
    EXPECT_EQ(thread_calls, 1);
    // Registers are 64 bits wide: 0x80300000 must arrive as 0xFFFFFFFF80300000, a negative number,
    // and not as a positive one.
    EXPECT_EQ(seen_sp, static_cast<std::int32_t>(0x80300000u)); // sign-extended
    EXPECT_EQ(seen_a0, static_cast<std::int32_t>(0x80000010u));
    // The hook is found through the entry that outlives the quit.
    EXPECT_EQ(synthetic::progress().thread_hooks.load(), hooks_before + 1);
}

TEST(ModLoadErrors, TheMessageNamesEachModWithItsErrorAndDetail) {
    const std::string text = quorix::mod_load_error_message({{"unknown.mod", 1, "v2"}, {"other.mod", 2, ""}});
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The wording for error code 1 is left open.
    EXPECT_EQ(text.rfind("Error loading mods:\n\nunknown.mod: ", 0), 0u) << text;
    EXPECT_NE(text.find(" (v2)\nother.mod: "), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    // A mod with an empty detail gets no parentheses at all.
    EXPECT_EQ(text.find("()"), std::string::npos);
}

} // namespace

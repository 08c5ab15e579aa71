// The game status, the current game mode and the started game's entry; start and quit.
// The current game id and save type live in quorix/game_state.h, which PI and saves read.
#include "quorix/game_start.h"

#include "guestos/runtime_exit.h"
#include "quorix/game_state.h"
#include "quorix/mods/facades.h"

#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace quorix {
namespace {

std::atomic<std::int32_t> status{0};
std::atomic<const GameEntry*> started_entry{nullptr};
std::atomic<int> exit_status{0};

// Guards the current game mode and the current game (set through set_current_game).
std::mutex& game_state_mutex() {
    static std::mutex m;
    return m;
}

std::string& game_mode() {
    static std::string mode;
    return mode;
}

} // namespace

namespace detail {

std::atomic<std::int32_t>& game_status_word() {
    return status;
}

} // namespace detail

GameStatus game_status() {
    return static_cast<GameStatus>(status.load());
}

bool is_game_started() {
    return status.load() != 0;
}

std::string current_game_mode() {
    std::lock_guard lock(game_state_mutex());
    return game_mode();
}

const GameEntry* started_game_entry() {
    return started_entry.load();
}

void reset_game_state() {
    std::lock_guard lock(game_state_mutex());
    game_mode().clear();
    set_current_game(std::nullopt);
    started_entry.store(nullptr);
    status.store(0);
    exit_status.store(0);
    guestos::clear_exit_request();
}

void start_game(const std::string& game_id, const std::string& mode) {
    if (guestos::exit_requested()) {
        std::fprintf(stderr, "[jtn] start of %s ignored: the program is quitting\n", game_id.c_str());
        return;
    }
    std::lock_guard lock(game_state_mutex());
    game_mode() = mode;
    set_current_game(game_id);
    if (const GameEntry* entry = find_game(game_id)) {
        started_entry.store(entry);
    }
    status.exchange(static_cast<std::int32_t>(GameStatus::Running));
    status.notify_all();
    // Game-state mutex before the mod-context mutex (the facade takes it).
    mods::set_latest_game_mode(mode);
}

void quit_game() {
    guestos::request_exit();
    // A box open now (on the UI's thread, say) would hold a thread the shutdown joins, and nobody
    // is left to answer one shown later.
    platform::end_message_boxes();
    std::int32_t expected = static_cast<std::int32_t>(GameStatus::None);
    status.compare_exchange_strong(expected, static_cast<std::int32_t>(GameStatus::Quit));
    status.notify_all();
    std::lock_guard lock(game_state_mutex());
    set_current_game(std::nullopt);
}

void quit_after_error() {
    exit_status.store(1);
    quit_game();
}

int program_exit_status() {
    return exit_status.load();
}

} // namespace quorix

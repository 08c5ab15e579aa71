// The current game id and save type of the started game.
#include "quorix/game_state.h"

#include <atomic>
#include <mutex>

namespace quorix {
namespace {

// Holds the current game's id behind a mutex and its save type in an atomic. The two are set
// separately, so a reader may see a new id beside the old save type.
std::mutex& game_state_mutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& current_game() {
    static std::optional<std::string> g;
    return g;
}

std::atomic<std::uint32_t> save_type{0};

} // namespace

void set_current_game(std::optional<std::string> game_id) {
    std::lock_guard lock(game_state_mutex());
    current_game() = std::move(game_id);
}

std::string current_game_id() {
    std::lock_guard lock(game_state_mutex());
    // Throws std::bad_optional_access when no game is set. The string is copied while the lock is
    // held.
    return current_game().value();
}

void set_save_type(std::uint32_t type) {
    save_type.store(type);
}

std::uint32_t get_save_type() {
    return save_type.load();
}

bool sram_allowed() {
    const std::uint32_t t = save_type.load();
    return t == 3 || t == 5;
}

} // namespace quorix

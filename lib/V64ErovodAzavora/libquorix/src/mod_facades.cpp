// The runtime's side of the mod-context facades: the mutex, the installed context and the
// record of registered mod game ids.
#include "quorix/mod_facades.h"

namespace quorix::mods {
namespace {

// Passes the runtime's calls on to the callbacks of the installed link and keeps a list of the
// registered mod game ids. A callback that is null is skipped, so the functions also work before a
// link is installed.
struct LinkState {
    ModContextLink link;
    std::vector<std::string> mod_game_ids;
};

LinkState& link_state() {
    static LinkState state;
    return state;
}

} // namespace

std::mutex& mod_context_mutex() {
    static std::mutex m;
    return m;
}

void install_mod_context_link(const ModContextLink& link) {
    link_state().link = link;
}

const std::vector<std::string>& registered_mod_game_ids() {
    return link_state().mod_game_ids;
}

void register_mod_game_id(const std::string& mod_game_id) {
    std::lock_guard lock(mod_context_mutex());
    LinkState& state = link_state();
    // Recorded with or without a link, duplicates included. Installing a link does not replay
    // earlier ids; they can be read from registered_mod_game_ids.
    state.mod_game_ids.push_back(mod_game_id);
    if (state.link.register_game != nullptr) {
        // Runs with the mutex held. std::mutex is not recursive, so the callback must not lock
        // mod_context_mutex() again.
        state.link.register_game(mod_game_id);
    }
}

std::string get_mod_id(std::size_t mod_index) {
    std::lock_guard lock(mod_context_mutex());
    const LinkState& state = link_state();
    return state.link.get_mod_id != nullptr ? state.link.get_mod_id(mod_index) : std::string();
}

const char* get_block_reason_text(int code) {
    switch (code) {
    case 1: return "This mod has already been integrated into the game";
    case 2: return "This version of the mod is known to cause issues. Please update it";
    case 3: return "This mod is known to cause issues. Please uninstall it";
    default: return "Reason is unknown";
    }
}

} // namespace quorix::mods

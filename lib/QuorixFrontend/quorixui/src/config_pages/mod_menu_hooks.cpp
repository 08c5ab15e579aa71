// The current mod game id and the mod list hooks.
#include "quorixui/mod_menu_hooks.h"

#include <atomic>

namespace quorixui {
namespace {

std::string& current_mod_game_id() {
    static std::string id;
    return id;
}

std::atomic<ModMenuListener*> registered_mod_menu{nullptr};

} // namespace

void set_current_mod_game_id(const std::string& id) {
    std::string& stored = current_mod_game_id();
    if (&id != &stored) {
        stored = id;
    }
}

const std::string& get_current_mod_game_id() { return current_mod_game_id(); }

void update_mod_list(bool rescan) {
    if (ModMenuListener* menu = registered_mod_menu.load()) {
        menu->mod_list_changed(rescan);
    }
}

void update_mod_menu() {
    if (ModMenuListener* menu = registered_mod_menu.load()) {
        menu->game_state_changed();
    }
}

void register_mod_menu(ModMenuListener* menu) { registered_mod_menu.store(menu); }

} // namespace quorixui

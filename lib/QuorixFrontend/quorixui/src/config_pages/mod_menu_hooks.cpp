// The current mod game id and the mod list hooks.
#include "quorixui/mod_menu_hooks.h"

#include <mutex>

namespace quorixui {
namespace {

std::string& current_mod_game_id() {
    static std::string id;
    return id;
}

// Held while a hook calls the menu and while a menu registers or leaves, so a hook on another thread
// never calls a menu that is being destroyed.
std::recursive_mutex mod_menu_mutex;
ModMenuListener* registered_mod_menu = nullptr;

} // namespace

void set_current_mod_game_id(const std::string& id) {
    std::string& stored = current_mod_game_id();
    if (&id != &stored) {
        stored = id;
    }
}

const std::string& get_current_mod_game_id() {
    return current_mod_game_id();
}

void update_mod_list(bool rescan) {
    std::lock_guard lock(mod_menu_mutex);
    if (ModMenuListener* menu = registered_mod_menu) {
        menu->mod_list_changed(rescan);
    }
}

void update_mod_menu() {
    std::lock_guard lock(mod_menu_mutex);
    if (ModMenuListener* menu = registered_mod_menu) {
        menu->game_state_changed();
    }
}

void register_mod_menu(ModMenuListener* menu) {
    std::lock_guard lock(mod_menu_mutex);
    registered_mod_menu = menu;
}

} // namespace quorixui

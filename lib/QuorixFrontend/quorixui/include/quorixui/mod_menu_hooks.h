// The current mod game id that the launcher and the game-mode menu share, and the two hooks that
// tell a registered mod menu that the list of mods or the state of the game has changed.
#pragma once

#include <string>

namespace quorixui {

// What a mod menu implements to hear of changes; the program registers none by default.
class ModMenuListener {
public:
    virtual ~ModMenuListener() = default;
    virtual void mod_list_changed(bool rescan) = 0;
    virtual void game_state_changed() = 0;
};

// Copies `id` into the current mod game id; passing the stored string itself changes nothing.
// UI thread; takes no lock.
void set_current_mod_game_id(const std::string& id);
// The stored string itself (empty until set); the reference stays valid and shows later sets.
const std::string& get_current_mod_game_id();

// Asks the registered mod menu to rebuild its list, rescanning the mods folder first when `rescan`
// is set. Without a registered menu it returns at once, touching no UI context. Any thread.
void update_mod_list(bool rescan);
// Tells the registered mod menu that the game has started. Without one it returns at once.
void update_mod_menu();

// Registers the mod menu that the hooks notify (null clears it); not owned, must outlive its
// registration. Waits for a hook that is calling the menu, so a menu that unregisters in its
// destructor is never called afterwards.
void register_mod_menu(ModMenuListener* menu);

} // namespace quorixui

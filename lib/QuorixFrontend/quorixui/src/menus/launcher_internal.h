// The runtime calls the launcher and the game-mode chooser make through the installed hooks.
#pragma once

#include <string>

namespace quorixui::detail {

// quorix::start_game through the hooks; nothing when unset.
void launcher_start_game(const std::string& game_id, const std::string& game_mode);
// quorix::quit_game through the hooks; nothing when unset.
void launcher_quit_game();

} // namespace quorixui::detail

#include "quorixui/launcher_menu.h"

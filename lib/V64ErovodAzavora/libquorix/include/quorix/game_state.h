// The few items of the runtime's game state that PI and saves read: the started game and its
// save type. The runtime's start sets them; the exit flag is guestos::exit_requested().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorix {

// Sets (or, with nullopt, clears) the current game id. Any thread.
void set_current_game(std::optional<std::string> game_id);

// A copy of the current game id; throws std::bad_optional_access when no game is current.
std::string current_game_id();

// The save type of the started game.
void set_save_type(std::uint32_t save_type);
std::uint32_t get_save_type();

// True when the save type allows save RAM transfers (3 or 5).
bool sram_allowed();

} // namespace quorix

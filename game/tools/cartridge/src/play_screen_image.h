// The 3D play mode's screen on the cartridge: the pictures, palettes and tables that the match
// HUD (the participants' panels with their meters, the match clock, the counts), the commentary
// cards (the opening and the result display), the participant name panel and the pause screen
// draw from. One table holds every choice with its reason: bytes of the 3D overlay's data and the
// mode's asset files.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

struct PlayScreenChoice {
    const char* reason;
    std::uint32_t table = 0;         // bytes of the 3D overlay's data from this address, or
    std::uint32_t file = 0;          // an asset file of the mode
    std::vector<std::uint8_t> bytes; // as the ROM holds them
};

// The screen's choices: the HUD's, the commentary cards', the name panel's, the pause screen's.
const std::vector<PlayScreenChoice>& play_screen_choices();

// Writes the tables into the 3D overlay's data in `rdram`. Throws std::logic_error when a choice
// lands on a byte that another builder (or another choice) already wrote.
void put_play_screen(std::uint8_t* rdram);

// Adds the asset files; throws std::logic_error when a file number is taken.
void add_play_screen_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

} // namespace tvn2_cartridge::detail

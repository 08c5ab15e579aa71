// Fixed guest addresses of the 3D play mode's entry and frame loop: the restart flag, the
// main-segment words the loop reads, and the routines it reaches through the function lookup (the
// match flow, the scene set-up and teardown).
#pragma once

#include "tvn2/controllers.h"

#include <cstdint>

namespace tvn2::play::mode {

inline constexpr std::uint32_t restart_flag = 0x80158740u;   // s32 ModeRestartFlag
inline constexpr std::uint32_t volume_byte = 0x8009D5D4u;    // s8, handed to an empty routine
inline constexpr std::uint32_t headless_rule = 0x80000u;     // MatchRuleWord: match flow only
inline constexpr std::uint32_t demonstration_rule = 0x8000u; // MatchRuleWord: a key ends the mode
inline constexpr std::uint16_t leave_bit = 0x0080u;          // MatchStateFlags
inline constexpr std::uint16_t start_button = tvn2::controllers::button::start;
inline constexpr std::uint16_t unpause_mask = tvn2::controllers::button::b | tvn2::controllers::button::start;
inline constexpr std::uint16_t demonstration_mask = 0xF03Fu; // every button but the pad
inline constexpr std::int16_t end_countdown_frames = 60;
inline constexpr std::int16_t demonstration_countdown = 5;
inline constexpr std::int16_t music_delay_frames = 90;
inline constexpr std::int16_t result_music_default = 18;
inline constexpr std::int16_t lasting_track = 19; // tracks from here on play on into the next mode

namespace routine {
inline constexpr std::uint32_t match_setup = 0x801275C0u;
inline constexpr std::uint32_t match_step = 0x80127AA0u;
inline constexpr std::uint32_t record_result = 0x8012C36Cu;
inline constexpr std::uint32_t scene_setup = 0x800EFC10u;
inline constexpr std::uint32_t scene_teardown = 0x800F032Cu;
} // namespace routine

} // namespace tvn2::play::mode

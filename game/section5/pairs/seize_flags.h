// The seize flag word of the 3D play overlay's seizes and holds (ActorSlot +0x50): what the
// seizing action found when the reach began, the hold kind the seize resolution chose, and the
// marks the hold handlers add. The seizing handler, the seize resolution, the hold pair, the press
// contest and the short paired actions all read it. Its offset and the other ActorSlot fields
// they share are in the slot's own record header (`tvn2/play/actor_records.h`).
#pragma once

#include <cstdint>

namespace tvn2::play::seize {

namespace bit {
inline constexpr std::uint32_t charged = 0x00000001u;   // meter-2 state bit 2 at the start
inline constexpr std::uint32_t boosted = 0x00000002u;   // meter-2 state bit 3 at the start
inline constexpr std::uint32_t held_long = 0x00000004u; // the input was held long
inline constexpr std::uint32_t proximity = 0x00000008u; // proximity contact mode
inline constexpr std::uint32_t entered = 0x00000010u;   // the reach was entered directly
inline constexpr std::uint32_t posture_reach = 0x00000020u;
inline constexpr std::uint32_t move_zone = 0x00000040u;
inline constexpr std::uint32_t from_behind = 0x00000080u;
inline constexpr std::uint32_t kind_pressed = 0x00000100u; // the held one's +0x6D had bit 1 or 2
inline constexpr std::uint32_t kind_held_low = 0x00000200u;
inline constexpr std::uint32_t kind_holder_low = 0x00000400u;
inline constexpr std::uint32_t kind_plain = 0x00000800u;
inline constexpr std::uint32_t three_way = 0x00007000u;
inline constexpr std::uint32_t three_way_left = 0x00008000u, three_way_right = 0x00010000u;
inline constexpr std::uint32_t pair_158 = 0x00020000u, pair_143 = 0x00040000u;
inline constexpr std::uint32_t counter = 0x00080000u;
inline constexpr std::uint32_t joined = 0x00200000u;
inline constexpr std::uint32_t stick_follow = 0x00400000u; // set by the hold timer, picks move 102
inline constexpr std::uint32_t grab_variant = 0x08000000u;
inline constexpr std::uint32_t styled = 0x10000000u; // the definition word +0x30 had bit 2
} // namespace bit

// ParticipantDefinition word +0x30 bits the seizes test.
namespace style {
inline constexpr std::uint32_t strong_follow = 0x00000002u;
inline constexpr std::uint32_t grappler = 0x00000004u;
inline constexpr std::uint32_t slippery = 0x00001000u;
} // namespace style

} // namespace tvn2::play::seize

// Fixed guest addresses of the action machinery of the 3D play overlay: the ActionContext that
// the action step fills for every handler call, the handler table, the replay trigger masks,
// the scratch ActorSlot that stands in for a slot word outside 0-3, the effect elements, and
// the tables and limits of the idle-state command steps. Tables and constants are game data
// loaded with the overlay; the records are the overlay's BSS.
//
// Index: ActionContext; action step; effect elements; idle command steps; routines reached
// through the function lookup.
#pragma once

#include <cstdint>

namespace tvn2::play {

// --- ActionContext (80 bytes) ----------------------------------------------------------------------
inline constexpr std::uint32_t action_context = 0x8015D970u;
inline constexpr std::uint32_t action_context_size = 80;
namespace context_field {
inline constexpr std::uint32_t slot = 0x00;      // s32 acting slot
inline constexpr std::uint32_t opponent = 0x04;  // s32
inline constexpr std::uint32_t pair_mate = 0x08; // s32
inline constexpr std::uint32_t holder = 0x0C;    // s32
inline constexpr std::uint32_t third = 0x10;     // s32
inline constexpr std::uint32_t stick = 0x14;     // s32 stick-deflected flag
inline constexpr std::uint32_t stick_x = 0x18;   // s32
inline constexpr std::uint32_t stick_y = 0x1C;   // s32
inline constexpr std::uint32_t held = 0x20;      // u16
inline constexpr std::uint32_t pressed = 0x22;   // u16
inline constexpr std::uint32_t held_recent = 0x24;
inline constexpr std::uint32_t pressed_recent = 0x26;
inline constexpr std::uint32_t held_previous = 0x28;
inline constexpr std::uint32_t distance = 0x30;       // f32 to the opponent
inline constexpr std::uint32_t heading = 0x38;        // s32 to the opponent
inline constexpr std::uint32_t actor = 0x3C;          // u32 acting ActorSlot
inline constexpr std::uint32_t opponent_actor = 0x40; // u32
inline constexpr std::uint32_t mate_actor = 0x44;     // u32
inline constexpr std::uint32_t holder_actor = 0x48;   // u32
inline constexpr std::uint32_t third_actor = 0x4C;    // u32
} // namespace context_field

// --- Target scan entries (44 bytes each, one by slot, on the caller's stack) -------------------------
inline constexpr std::uint32_t scan_entry = 44;
namespace scan_field {
inline constexpr std::uint32_t slot = 0x0;     // s32 slot scanned, -1 none
inline constexpr std::uint32_t heading = 0x4;  // s32 heading from the scanner
inline constexpr std::uint32_t distance = 0x8; // f32
inline constexpr std::uint32_t ellipse = 0xC;  // BodyEllipse of the slot
} // namespace scan_field
// The scanner's own BodyEllipse: that of entry 3.
inline constexpr std::uint32_t scanner_ellipse = 3 * scan_entry + scan_field::ellipse; // +0x90

// --- Action step ------------------------------------------------------------------------------------
inline constexpr std::uint32_t action_handler_table = 0x80152130u; // u32 handler by action id
// A slot word outside 0-3 names this record instead of memory next to the slots: past the
// game's 8 MiB in the game code's own scratch area (not the runtime's records, which hold the
// cartridge handle), with its own zeroed profile, descriptor and pose block; reset every step.
inline constexpr std::uint32_t scratch_actor_slot = 0x80F00000u;
inline constexpr std::uint32_t scratch_profile = 0x80F00400u;
inline constexpr std::uint32_t scratch_descriptor = 0x80F00440u;
inline constexpr std::uint32_t scratch_pose = 0x80F00480u;
inline constexpr std::uint32_t scratch_bytes = 0x600u;

// --- Effect elements -----------------------------------------------------------------------------------
inline constexpr std::uint32_t effect_elements = 0x8016BF10u; // 4 x 64 bytes
inline constexpr std::uint32_t effect_element_size = 64;
inline constexpr std::uint32_t effect_element_count = 4;
namespace element_field {
inline constexpr std::uint32_t kind = 0x00;   // s32, -1 free
inline constexpr std::uint32_t shown = 0x04;  // s32, -1 hidden
inline constexpr std::uint32_t holder = 0x08; // s32 slot, -1 loose
inline constexpr std::uint32_t rest = 0x0C;   // s32 frames flat
inline constexpr std::uint32_t motion = 0x10; // u16
inline constexpr std::uint32_t block = 0x14;  // x, y, z, four angles
inline constexpr std::uint32_t angle1 = 0x20;
inline constexpr std::uint32_t angle2 = 0x24;
inline constexpr std::uint32_t angle3 = 0x28;
inline constexpr std::uint32_t angle4 = 0x2C;
inline constexpr std::uint32_t speed = 0x30;
inline constexpr std::uint32_t speed_change = 0x34;
inline constexpr std::uint32_t rise = 0x38;
inline constexpr std::uint32_t rise_change = 0x3C;
} // namespace element_field
inline constexpr std::uint32_t element_service_size = 92;
inline constexpr std::uint32_t element_points = 0x2C; // 12-byte points {-x, y, z}
inline constexpr std::int32_t element_point_capacity = 4;
inline constexpr std::uint32_t kinds_by_profile = 0x801547E0u; // s8 by profile byte 8 - 1
inline constexpr std::uint32_t kinds_random = 0x801547E8u;     // s8 x 7
inline constexpr std::uint32_t kinds_by_style = 0x801547F0u;   // s8 by profile byte 9
// Doubles C0-C10 and K1-K3 of the element motion, hand-over and packing.
namespace element_constant {
inline constexpr std::uint32_t c0 = 0x801586C0u, c1 = 0x801586C8u, c2 = 0x801586D0u, c3 = 0x801586D8u, c4 = 0x801586E0u,
                               c5 = 0x801586E8u, c6 = 0x801586F0u, k1 = 0x801586F8u, k2 = 0x80158700u, k3 = 0x80158708u,
                               c7 = 0x80158718u, c8 = 0x80158720u, c9 = 0x80158728u, c10 = 0x80158730u;
} // namespace element_constant

// --- Idle command steps ----------------------------------------------------------------------------
namespace idle_table {
inline constexpr std::uint32_t direction_masks = 0x80153C8Eu;  // u16 by 8-direction code
inline constexpr std::uint32_t point_directions = 0x801547D0u; // u16 by ring point
inline constexpr std::uint32_t quarter_fetch = 0x801547D8u;    // u16 by ring quarter
} // namespace idle_table
// Limits K0-K15 (doubles).
namespace idle_limit {
inline constexpr std::uint32_t k0 = 0x80158600u, k1 = 0x80158608u, k2 = 0x80158610u, k3 = 0x80158618u, k4 = 0x80158620u,
                               k5 = 0x80158628u, k6 = 0x80158630u, k7 = 0x80158638u, k8 = 0x80158640u, k9 = 0x80158648u,
                               k10 = 0x80158650u, k11 = 0x80158658u, k12 = 0x80158660u, k13 = 0x80158668u,
                               k14 = 0x80158670u, k15 = 0x80158710u;
} // namespace idle_limit

// --- Match-flow routines reached through the function lookup ---------------------------------------
namespace routine {
inline constexpr std::uint32_t image_entry = 0x80014658u; // (slot, entry)
} // namespace routine

} // namespace tvn2::play

// The section-5 data and work words of the computer opponents' corner, sequence, strike-angle,
// ring-axis, run-in, outward-turn and ring-run command handlers. Tables and constants are game
// data loaded with the overlay; the work words are BSS shared by every computer participant, so
// the next first phase of the same handler, for any slot, rewrites them. Tests write synthetic
// values here.
//
// Index: tables and work words; corners; sequences; ring axes; run-ins; outward turn; ring runs.
#pragma once

#include "tvn2/play/ai_command_data.h" // the shared direction tables

#include <cstdint>

namespace tvn2::play::ai::run_data {

// --- Tables and work words -----------------------------------------------------------------------
inline constexpr std::uint32_t run_plan = 0x8015DA30u;     // {s32 side, s32 steps} of func_8011C324
inline constexpr std::uint32_t edge_plan = 0x8015DA38u;    // {s32 side, s32 steps} of func_8011C64C
inline constexpr std::uint32_t run_start = 0x8015DA40u;    // f32 distance at the side-step's start
inline constexpr std::uint32_t away_buttons = 0x8015DA58u; // u16 zone buttons away from the opponent
inline constexpr std::uint32_t run_quarter = 0x8015DA5Cu;  // s32 opponent quarter of func_8011FEDC
inline constexpr std::uint32_t edge_target = 0x8015DA60u;  // {f32 x, -, f32 z} of func_801203C4
inline constexpr std::uint32_t turn_table = 0x8015DA70u;   // s32 0 or 1, the outward turn's table
inline constexpr std::uint32_t turn_return = 0x8015DA74u;  // s32 the phase the centre walk returns to
inline constexpr std::uint32_t work_end = 0x8015DA78u;

// --- Corners ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t away_limit = 0x80156790u, arrival = 0x80156798u; // doubles
inline constexpr std::uint32_t climb_z = 0x80156868u, climb_near = 0x80156910u, climb_far = 0x80156918u;

// --- C-left sequences --------------------------------------------------------------------------------
inline constexpr std::uint32_t retreat_radius = 0x801569C0u, edge_margin = 0x801569C8u; // doubles

// --- Ring axes ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t turn_near = 0x801569F0u, turn_skill = 0x801569F8u, axis_gap = 0x80156A00u;
inline constexpr std::uint32_t step_near = 0x80156A78u, step_z = 0x80156A80u;
inline constexpr std::uint32_t square_x_high = 0x80156A88u, square_x_low = 0x80156A90u;
inline constexpr std::uint32_t square_z_high = 0x80156A98u, square_z_low = 0x80156AA0u;
inline constexpr std::uint32_t step_chances = 0x80153378u; // s16 by s8 ParticipantRecord +6

// --- Run-ins -----------------------------------------------------------------------------------------
inline constexpr std::uint32_t run_gap = 0x80156A08u;
inline constexpr std::uint32_t timing_e1 = 0x80156A10u, timing_e2 = 0x80156A18u, timing_base = 0x80156A20u,
                               timing_reach = 0x80156A28u, timing_span = 0x80156A30u;
inline constexpr std::uint32_t quarter_factor = 0x80156B58u, quarter_e1 = 0x80156B60u, quarter_e2 = 0x80156B68u,
                               follow_near = 0x80156B70u;

// --- Outward turn ------------------------------------------------------------------------------------
inline constexpr std::uint32_t odd_turns = 0x801533DCu, even_turns = 0x801533ECu; // u16 x 8 by direction
inline constexpr std::uint32_t outward_inner = 0x80156BF8u, outward_turning = 0x80156C00u, outward_hold = 0x80156C08u;

// --- Ring runs ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t point_reach = 0x80156A38u; // func_8011CD84
inline constexpr std::uint32_t quarter_far = 0x80156AF8u; // func_8011F538
inline constexpr std::uint32_t slot_ids = 0x80090880u;    // u16, 1096 bytes a slot
inline constexpr std::uint32_t slot_ids_size = 1096;
inline constexpr std::int16_t run_ids[] = {4498, 4499, 4500, 4502, 4648, 4651, 4652, 4654, 4655, 4808, 4809, 4810};
inline constexpr std::uint32_t back_e1 = 0x80156B00u, back_e2 = 0x80156B08u, back_room = 0x80156B10u,
                               back_near = 0x80156B18u;         // func_8011F78C
inline constexpr std::uint32_t edge_side_buttons = 0x801533D4u; // u16 x 4 by the self's +0x82 side
inline constexpr std::uint32_t edge_offsets[4] = {0x80156B78u, 0x80156B80u, 0x80156B88u, 0x80156B90u};
inline constexpr std::uint32_t edge_arrival = 0x80156B98u, edge_near = 0x80156BA0u, edge_far = 0x80156BA8u;
inline constexpr float edge_line = 265.0f;

} // namespace tvn2::play::ai::run_data

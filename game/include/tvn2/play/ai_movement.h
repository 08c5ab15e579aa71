// The section-5 data and work words of the computer opponents' movement command handlers: the
// movement windows, the opponent-timed reactions, the single-press waits, the direction walks,
// the partner touch, the situation-25 decision, the run-in strike and the ring-side approach.
// Tables and constants are game data loaded with the overlay; the work words are BSS shared by
// every computer participant. Tests write synthetic values here.
//
// Index: actor fields; movement windows; timed reactions; single presses; walks; partner touch;
// situation 25; run-in; ring side.
#pragma once

#include "tvn2/play/actor_records.h"

#include <cstdint>

namespace tvn2::play::ai {

// ActorSlot words these handlers read, under the names the handlers give them.
namespace measure_field {
inline constexpr auto frame_limit = slot_field::animation_length;
inline constexpr auto centre_z = slot_field::reference_point[2]; // f32 z of the centre joint
inline constexpr auto joint5_height = slot_field::look_point[1]; // f32 y of joint 5
} // namespace measure_field

// --- Movement windows --------------------------------------------------------------------------
namespace window {
inline constexpr std::uint32_t wait_situation = 0x8015DA18u;   // s32 BSS, the opponent's situation at the start
inline constexpr std::uint32_t circle_situation = 0x8015DA1Cu; // s32 BSS
inline constexpr std::uint32_t wait_reach = 0x801565F8u;       // double, the reaction test beyond it
inline constexpr std::uint32_t approach_close = 0x801566C8u;   // double, the approach stops inside it
inline constexpr std::uint32_t circle_outward = 0x801566D8u;   // double, radius of the outward case
inline constexpr std::uint32_t circle_reach = 0x801566E0u;     // double
} // namespace window

// --- Opponent-timed reactions ----------------------------------------------------------------------
namespace timed_reaction {
inline constexpr std::uint32_t frame_pairs = 0x8015333Cu; // 7 x {u16 action, u16 frame}
inline constexpr std::uint32_t frame_pair_count = 7;
inline constexpr std::uint32_t limb_joints = 0x8015DA20u;      // u8 x 6 BSS AiLimbJoints
inline constexpr std::uint32_t limb_joint_count = 0x8015DA28u; // s32 BSS AiLimbJointCount
inline constexpr std::uint32_t limb_capacity = 6;
inline constexpr std::uint32_t limb_height = 0x801566F8u; // double, a limb passes above by more
} // namespace timed_reaction

// --- Single-press waits ----------------------------------------------------------------------------
namespace single_press {
inline constexpr std::uint32_t bases = 0x80153360u;         // s16 by s8 0x80175140
inline constexpr std::uint32_t spreads = 0x80153368u;       // s16 by s8 0x80175140
inline constexpr std::uint32_t counter_scale = 0x801567A0u; // double, reach added per use
inline constexpr std::uint32_t down_walk_z = 0x80156948u;   // double, the walk down ends beyond it
inline constexpr std::int32_t turn_entry = 10;              // of slotRecord120: the turn's reach and use counter
} // namespace single_press

// --- Direction walks ---------------------------------------------------------------------------------
namespace walk {
inline constexpr std::uint32_t retreat_run_radius = 0x801566E8u;                     // double K of the run
inline constexpr std::uint32_t retreat_walk_radius = 0x801566F0u;                    // double K of the walk
inline constexpr std::uint32_t approach_margin = 0x80156700u;                        // double
inline constexpr std::uint32_t pass_reach = 0x80156938u;                             // double
inline constexpr std::uint32_t home_x_low = 0x80156950u, home_z_low = 0x80156958u;   // doubles, slot 2
inline constexpr std::uint32_t home_x_high = 0x80156960u, home_z_high = 0x80156968u; // doubles, other slots
inline constexpr std::int32_t pass_turn = 1821;
} // namespace walk

// --- Partner touch -----------------------------------------------------------------------------------
namespace touch {
inline constexpr std::uint32_t counter_chances = 0x80153358u; // s16 by a rating byte
inline constexpr std::uint32_t side_z = 0x801567A8u;          // double
inline constexpr std::uint32_t counter_reach = 0x801567B0u;   // double
inline constexpr std::uint32_t touch_reach = 0x801567B8u;     // double
} // namespace touch

// --- Situation 25 ------------------------------------------------------------------------------------
namespace s25 {
inline constexpr std::uint32_t near = 0x80156730u;          // double
inline constexpr std::uint32_t partner_close = 0x80156778u; // double
inline constexpr std::uint32_t other_close = 0x80156780u;   // double
inline constexpr std::uint32_t early_near = 0x80156788u;    // double
inline constexpr std::uint32_t slot_stride = 0x314;         // ActorSlot table stride
inline constexpr std::int32_t facing_limit = 170;
inline constexpr std::int32_t guard_move = 217; // its marked flag raises the B chance
} // namespace s25

// --- Run-in strike -----------------------------------------------------------------------------------
namespace run_in {
inline constexpr std::uint32_t reach = 0x8015DA2Cu;        // f32 BSS AiRunInReach
inline constexpr std::uint32_t back_buttons = 0x80153C68u; // u16 x 4 by zone
inline constexpr std::uint32_t back_away = 0x80156708u;    // double
inline constexpr std::uint32_t margin = 0x80156710u;       // double
inline constexpr std::uint32_t far = 0x80156718u;          // double
} // namespace run_in

// --- Ring side ---------------------------------------------------------------------------------------
namespace ring_side {
// func_801190F4: the room to the side of the opponent's zone.
inline constexpr std::uint32_t room_k0 = 0x801567D8u, room_k1 = 0x801567E0u, room_limit = 0x801567E8u;
// func_801196D0: the line-up thresholds across the side (x, then z) and the walk-out limits by zone.
inline constexpr std::uint32_t left_at = 0x80156810u, right_at = 0x80156818u;
inline constexpr std::uint32_t down_at = 0x80156820u, up_at = 0x80156828u;
inline constexpr std::uint32_t out_zone0 = 0x80156830u, out_zone1 = 0x80156838u, out_zone2 = 0x80156840u,
                               out_zone3 = 0x80156848u;
inline constexpr std::uint32_t climb_flag = 0x04; // bit of the ParticipantProfile word below
inline constexpr auto participant_flags = profile_field::move_flags;
} // namespace ring_side

} // namespace tvn2::play::ai

// The section-5 data and guest words the computer opponents' deciders read: mode words, the
// per-slot command offers, the chance tables, factors and distance constants of each decider,
// and its pick lists. All of it is game data loaded with the overlay; tests write synthetic
// values at these addresses.
#pragma once

#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"

#include <cstdint>

namespace tvn2::play::ai {

// --- Match words ---------------------------------------------------------------------------------

// The ParticipantProfile (the definition) fields the deciders read, under the names they give them.
namespace definition_field {
inline constexpr auto class_index = profile_field::class_value;     // s8
inline constexpr auto weight = profile_field::weight;               // s8
inline constexpr auto style = profile_field::style_flags;           // u32
inline constexpr auto capabilities = profile_field::move_flags;     // u32
inline constexpr auto specials = profile_field::special_word;       // u32
inline constexpr auto special_flags = profile_field::special_flags; // u16, the upper halfword of specials
} // namespace definition_field

// --- Command offers of the AI profile -------------------------------------------------------------
// Counts at move_list_counts + 12*slot (+0, +2, +4, +6); lists as move_lists[0..3].
inline constexpr std::uint32_t offer_entry_size = 4; // {s16 id, u8 flags (bit 0 preferred), u8}

// --- Special attack --------------------------------------------------------------------------------
// (table in the code: variant -> mask, threshold, command)

// --- Close range ------------------------------------------------------------------------------------
namespace close_range {
inline constexpr std::uint32_t near = 0x801550A8u;            // double
inline constexpr std::uint32_t factor11 = 0x80155110u;        // double, 0x80155118 with +0x50 bits 0x44
inline constexpr std::uint32_t factor11_far = 0x80155180u;    // double, 0x80155188 likewise
inline constexpr std::uint32_t general_chances = 0x8015270Cu; // s16 by b37
inline constexpr std::uint32_t list_close = 0x801526ACu, list_far = 0x801526D0u, list_guard = 0x801526E8u,
                               list_meter = 0x80152700u;
inline constexpr std::uint32_t attack_factors = 0x80152764u; // f32 by b37; 0x80152778 with rule bit 0x10000
inline constexpr std::uint32_t attack_factors_rule = 0x80152778u;
inline constexpr std::uint32_t attack_scale = 0x80155198u;   // doubles to 0x801551C8
inline constexpr std::uint32_t second_chances = 0x8015274Cu; // s16 by level; 0x80152758 with the rule bit
inline constexpr std::uint32_t second_chances_rule = 0x80152758u;
inline constexpr std::uint32_t meter_factor = 0x801551D0u; // double
} // namespace close_range

// --- Situation deciders of the close range -----------------------------------------------------------
namespace situation {
inline constexpr std::uint32_t s11_chances = 0x80152A98u, s11_factors = 0x80152A84u, s11_d0 = 0x80155728u,
                               s11_d1 = 0x80155730u, s11_d2 = 0x80155738u, s11_d3 = 0x80155740u;
inline constexpr std::uint32_t s11_lists[6] = {0x801529D0u, 0x801529F0u, 0x80152A1Cu,
                                               0x80152A48u, 0x80152A5Cu, 0x80152A70u};
inline constexpr std::uint32_t s8_chances_styled = 0x80152AECu, s8_chances = 0x80152AF4u, s8_factors = 0x80152AD8u,
                               s8_d0 = 0x80155748u, s8_d1 = 0x80155750u, s8_d2 = 0x80155758u, s8_d3 = 0x80155760u,
                               s8_d4 = 0x80155768u, s8_list_a = 0x80152AA0u, s8_list_b = 0x80152AB8u;
inline constexpr std::uint32_t s17_d0 = 0x80155770u, s17_d1 = 0x80155778u, s17_chances = 0x80152B14u,
                               s17_list_a = 0x80152AFCu, s17_list_b = 0x80152B08u;
inline constexpr std::uint32_t s18_d0 = 0x80155780u, s18_d1 = 0x80155788u, s18_chances = 0x80152B38u,
                               s18_list_a = 0x80152B20u, s18_list_b = 0x80152B2Cu;
inline constexpr std::uint32_t s25_d0 = 0x80155790u, s25_list_rule = 0x80152B44u, s25_list_styled = 0x80152B58u,
                               s25_list_far = 0x80152B64u, s25_list_near = 0x80152B78u;
} // namespace situation

// --- Situation 15 and the offer pickers ---------------------------------------------------------------
namespace offers {
inline constexpr std::uint32_t reply_chances = 0x80152C9Cu;     // s16 by b39
inline constexpr std::uint32_t seize_chances = 0x80152C90u;     // s16 by b37
inline constexpr std::uint32_t orientation_moves = 0x80152CA4u; // 8 x s16
inline constexpr std::uint32_t argument_pairs = 0x80152CB4u;    // {s16 id, s16 argument}
inline constexpr std::uint32_t exchange_factor = 0x80155948u, exchange_limit = 0x80155950u,
                               exchange_scale_a = 0x80155958u, exchange_scale_b = 0x80155960u;
inline constexpr std::uint32_t side_selection = 0x80090888u; // s16 per slot, 1096 bytes a slot
inline constexpr std::uint32_t s16_chances = 0x80152CD4u;    // s16 by b39
inline constexpr std::uint32_t s16_d0 = 0x801559A8u, s16_d1 = 0x801559B0u, s16_d2 = 0x801559B8u;
} // namespace offers

} // namespace tvn2::play::ai

namespace tvn2::play::ai {

// --- Key-move and move-list deciders ------------------------------------------------------------------
namespace key_move_data {
inline constexpr std::uint32_t d0 = 0x801559C0u, d1 = 0x801559C8u, d2 = 0x801559D0u, d3 = 0x801559D8u, d4 = 0x801559E0u,
                               d5 = 0x801559E8u, d6 = 0x801559F0u; // doubles
inline constexpr std::uint32_t near_chances = 0x80152CDCu;         // s16 by b37
} // namespace key_move_data

// --- Ring-position tests -------------------------------------------------------------------------------
namespace ring_position {
inline constexpr std::uint32_t far_side = 0x801562E0u, near_side = 0x801562E8u;      // doubles
inline constexpr std::uint32_t partner_depth = 0x80155E40u;                          // double
inline constexpr std::uint32_t target_change = 0x80156308u, side_line = 0x80156310u; // doubles
} // namespace ring_position

} // namespace tvn2::play::ai

namespace tvn2::play::ai {

// --- Ring edge, corners and clock ---------------------------------------------------------------------
namespace ring_edge {
inline constexpr std::uint32_t clock_mode1 = 0x801525C8u, clock_mode2 = 0x801525D4u;     // s16 by b38
inline constexpr std::uint32_t clock_z_mode1 = 0x80155680u, clock_z_mode2 = 0x80155688u; // doubles
inline constexpr std::uint32_t clock_records = 0x801529A4u; // 3-byte records by b38; +0x10 with rule 0x100
inline constexpr std::uint32_t corner_depth = 0x80155690u, corner_reach = 0x801556C0u; // doubles
inline constexpr std::uint32_t answer_depth = 0x801556C8u;                 // double; then 0x801556D0-0x80155710
inline constexpr std::uint32_t push_chances = 0x801529C4u;                 // s16 by b37
inline constexpr std::uint32_t near_x = 0x80155718u, near_z = 0x80155720u; // doubles
inline constexpr std::uint32_t facing_base = 0x80155828u, facing_limit = 0x80155830u; // doubles
inline constexpr std::uint32_t run_base = 0x80155838u, run_reach = 0x80155840u, run_step = 0x80155848u;
inline constexpr float edge = 230.0f;
} // namespace ring_edge

} // namespace tvn2::play::ai

namespace tvn2::play::ai {

// --- Partners and third participants ------------------------------------------------------------------
namespace partners {
inline constexpr std::uint32_t step_back = 0x80155540u;     // doubles 0x80155540-0x80155564
inline constexpr std::uint32_t join = 0x80155568u;          // doubles 0x80155568-0x80155594
inline constexpr std::uint32_t partner = 0x80155598u;       // doubles 0x80155598-0x801555CC
inline constexpr std::uint32_t opponent_side = 0x80155678u; // double
} // namespace partners

} // namespace tvn2::play::ai

namespace tvn2::play::ai {

// --- Sectors, facing and approach ---------------------------------------------------------------------
namespace sectors {
inline constexpr std::uint32_t turn_list = 0x801527A4u;
inline constexpr std::uint32_t far = 0x80155190u;                                     // double
inline constexpr std::uint32_t step_chances = 0x80152718u;                            // s16 by b37
inline constexpr std::uint32_t side_chances = 0x80152724u, run_chances = 0x80152730u; // s16 by b38
inline constexpr std::uint32_t class_factors = 0x8015273Cu;                           // f32 by class index
// The sister decider's tables.
inline constexpr std::uint32_t sister_side = 0x80152C54u, sister_run = 0x80152C60u, sister_push = 0x80152C6Cu; // by b38
inline constexpr std::uint32_t sister_step = 0x80152C78u;                             // s16 by b39
inline constexpr std::uint32_t sister_factors = 0x80152C80u;                          // f32 by class index
inline constexpr std::uint32_t sister_apart = 0x80155818u, sister_same = 0x80155820u; // doubles
inline constexpr std::uint32_t sister_list = 0x80152C40u;
// The approach decider.
inline constexpr std::uint32_t approach = 0x801552B0u; // doubles 0x801552B0-0x801552D0
inline constexpr std::uint32_t approach_list = 0x80152868u;
inline constexpr std::uint32_t reply_chances = 0x80152874u; // s16 by b39
inline constexpr std::uint32_t s11_chances = 0x8015287Cu;   // s16 by b36
inline constexpr std::uint32_t s8_chances = 0x80152884u;    // s16 by b35
inline constexpr std::uint32_t close_chances = 0x8015288Cu; // s16 by b37
inline constexpr std::uint32_t level_chances = 0x80152898u; // s16 by level
} // namespace sectors

} // namespace tvn2::play::ai

namespace tvn2::play::ai {

// --- Far range and special moves ----------------------------------------------------------------------
namespace far_range {
inline constexpr std::uint32_t special = 0x80155798u;                          // doubles 0x80155798-0x801557E8
inline constexpr std::uint32_t reply = 0x801557F0u, reach_point = 0x801557F8u; // doubles
inline constexpr std::uint32_t first = 0x80155800u, far = 0x80155808u, push = 0x80155810u; // doubles
inline constexpr std::uint32_t state_limits = 0x80152BE0u, s31_chances = 0x80152BECu;      // s16 by b37
inline constexpr std::uint32_t level_chances = 0x80152BF8u;                                // s16 by level
inline constexpr std::uint32_t reply_chances = 0x80152C04u, aim_chances = 0x80152C0Cu,
                               far_chances = 0x80152C38u;    // by b39
inline constexpr std::uint32_t quiet_chances = 0x80152C14u;  // s16 by b35
inline constexpr std::uint32_t weight_chances = 0x80152C30u; // s16 by definition weight / 3
inline constexpr std::uint32_t list_near = 0x80152B8Cu, list_styled = 0x80152B98u, list_low = 0x80152BB0u,
                               list_far = 0x80152BBCu, list_other = 0x80152BC8u, list_close = 0x80152C1Cu;
} // namespace far_range

} // namespace tvn2::play::ai

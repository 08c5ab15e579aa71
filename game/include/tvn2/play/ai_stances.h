// The section-5 data the computer's situation routines read, one block per stance pair: chance
// tables indexed by a rating byte, distance and factor constants (doubles) and pick lists. All
// of it is game data loaded with the overlay; tests write synthetic values at these addresses.
//
// Index: shared tables; self stance 0x08; self stance 0x10; self stance 0x20; mode 4.
#pragma once

#include "tvn2/play/actor_records.h"

#include <cstdint>

namespace tvn2::play::ai::stances {

// --- Shared tables ---------------------------------------------------------------------------------
inline constexpr std::uint32_t general_list = 0x8015257Cu;   // the common pick list
inline constexpr std::uint32_t near_chances = 0x80152590u;   // s16 by b37
inline constexpr std::uint32_t level_chances = 0x8015259Cu;  // s16 by the level byte
inline constexpr std::uint32_t attack_chances = 0x801525A8u; // s16 by b35 or b36
inline constexpr std::uint32_t climb_chances = 0x801525B0u;  // s16 by b39
inline constexpr std::uint32_t class_factors = 0x801525B8u;  // f32 by the definition's class byte
// ActorSlot u32 of contact directions (button direction bits); some routines test the whole word,
// one its upper halfword (the halfword at the same offset).
inline constexpr auto contact_directions = slot_field::motion_result;
inline constexpr auto contact_directions_high = slot_field::motion_result_high;

// --- Self stance 0x08 ----------------------------------------------------------------------------------
namespace low {
// Against stance 0x08 or 0x10.
inline constexpr std::uint32_t tag_far = 0x80155068u, far = 0x80155070u, react_far = 0x80155078u,
                               press_far = 0x80155080u, styled_far = 0x80155088u, ally_near = 0x80155090u,
                               ally_far = 0x80155098u, ally_scan = 0x801550A0u; // doubles
inline constexpr std::uint32_t press_chances = 0x80152694u;                     // s16 by b37
inline constexpr std::uint32_t run_chances = 0x801526A0u;                       // s16 by b38
// Against stance 0x20.
inline constexpr std::uint32_t tail_chances = 0x801527ECu; // s16 by b39
inline constexpr std::uint32_t tail_list = 0x801527B8u;
inline constexpr std::uint32_t first_chances = 0x801527CCu;  // s16 by b38
inline constexpr std::uint32_t second_chances = 0x801527D8u; // s16 by b38
inline constexpr std::uint32_t s11_chances = 0x801527E4u;    // s16 by b36
inline constexpr std::uint32_t styled_self = 0x801551D8u, styled_opponent = 0x801551E0u, s11_near = 0x80155210u;
} // namespace low

// --- Self stance 0x10 -----------------------------------------------------------------------------------
namespace middle {
// Against stance 0x08.
inline constexpr std::uint32_t close_list = 0x80152820u, meter_list = 0x80152834u;
inline constexpr std::uint32_t near_chances = 0x80152854u;                                    // s16 by b37
inline constexpr std::uint32_t climb_chances = 0x80152860u;                                   // s16 by b39
inline constexpr std::uint32_t s17_near = 0x80155298u, far = 0x801552A0u, near = 0x801552A8u; // doubles
// Against stance 0x10.
inline constexpr std::uint32_t same_chances = 0x80152924u; // s16 by b38
inline constexpr std::uint32_t same_far = 0x801552E8u;     // double
// Against stance 0x20.
inline constexpr std::uint32_t high_list = 0x801527F4u;
inline constexpr std::uint32_t first_chances = 0x80152800u;   // s16 by b38
inline constexpr std::uint32_t second_chances = 0x8015280Cu;  // s16 by b38
inline constexpr std::uint32_t climb59_chances = 0x80152818u; // s16 by b39
} // namespace middle

// --- Self stance 0x20 -------------------------------------------------------------------------------------
namespace high {
inline constexpr std::uint32_t fail_list = 0x801528A4u, near_list = 0x801528C4u;
inline constexpr std::uint32_t run_chances = 0x801528D0u;    // s16 by b38, times the class factor
inline constexpr std::uint32_t choice_chances = 0x801528DCu; // s16 by b38
inline constexpr std::uint32_t near_chances = 0x801528E8u;   // s16 by b38
inline constexpr std::uint32_t s8_chances = 0x801528F4u;     // s16 by b37
inline constexpr std::uint32_t press_chances = 0x80152900u;  // s16 by the level byte
inline constexpr std::uint32_t climb_chances = 0x8015290Cu;  // s16 by b39
inline constexpr std::uint32_t class_factors = 0x80152914u;  // f32 by the definition's class byte
inline constexpr std::uint32_t near = 0x801552D8u, far = 0x801552E0u, corner_reach = 0x801552F0u; // doubles
} // namespace high

// --- Mode 4 --------------------------------------------------------------------------------------------
namespace mode4 {
// Self stance 0x08 against no listed stance.
inline constexpr std::uint32_t close_list = 0x80152930u;
inline constexpr std::uint32_t first_chances = 0x80152944u, second_chances = 0x80152950u; // s16 by b38
inline constexpr std::uint32_t styled_self = 0x801552F8u, styled_opponent = 0x80155300u, repeats = 0x80155308u,
                               s11_near = 0x80155378u, s8_near = 0x80155380u, opponent_depth = 0x80155388u,
                               near = 0x80155390u, far = 0x80155398u, self_depth = 0x801553A0u; // doubles
// Self stance 0x10 or 0x20 against no listed stance.
inline constexpr std::uint32_t middle_far = 0x801553A8u;       // double
inline constexpr std::uint32_t high_run_chances = 0x8015295Cu; // s16 by b38
inline constexpr std::uint32_t high_near = 0x801553E8u, high_far = 0x801553F0u, high_close = 0x801553F8u,
                               high_s8 = 0x80155450u, high_s15 = 0x80155458u; // doubles
// Self stance 0x40 against stance 0x08 or 0x10.
inline constexpr std::uint32_t low_s8 = 0x801554B0u, low_s11 = 0x801554B8u, low_depth = 0x801554C0u,
                               low_near = 0x801554C8u, low_offer_depth = 0x801554D0u, low_far = 0x801554D8u,
                               low_side = 0x801554E0u;        // doubles
inline constexpr std::uint32_t low_run_chances = 0x80152968u; // s16 by b38
inline constexpr std::uint32_t middle_depth = 0x801554E8u, middle_s8 = 0x801554F0u, middle_near = 0x801554F8u,
                               middle_far_top = 0x80155500u;     // doubles
inline constexpr std::uint32_t middle_run_chances = 0x80152974u; // s16 by b38, times the class factor
// Self stance 0x40 against stance 0x20 or none.
inline constexpr std::uint32_t top_chances = 0x8015298Cu;     // s16 by b38
inline constexpr std::uint32_t top_run_chances = 0x80152980u; // s16 by b38, times the class factor
inline constexpr std::uint32_t top_styled_self = 0x80155508u, top_styled_opponent = 0x80155510u, top_s8 = 0x80155518u,
                               top_s11 = 0x80155520u, top_near = 0x80155528u,
                               top_close = 0x80155530u;    // doubles
inline constexpr std::uint32_t open_chances = 0x80152998u; // s16 by b38
inline constexpr std::uint32_t open_depth = 0x80155538u;   // double
} // namespace mode4

} // namespace tvn2::play::ai::stances

// The main-segment records through which the front end hands a match to the 3D play overlay: the
// four participant slots, the two match words (rules and mode), the format and the bytes the
// options give, and the participant images cached before a match. The menus write them, the play
// code reads them; each reader names the bits it tests.
//
// Index: participant slots | match words | option-derived bytes | participant images
#pragma once

#include <cstdint>

namespace tvn2::play {

// --- Participant slots (k = 0..3) ---------------------------------------------------------------
inline constexpr std::uint32_t match_slots = 4u;
inline constexpr std::uint32_t slot_codes = 0x800A0730u;       // s32 SlotCodeTable, character code, -1 none
inline constexpr std::uint32_t slot_controllers = 0x800A24B0u; // s32 SlotControllerTable: 1-4, 0 computer, -1 cleared
inline constexpr std::uint32_t slot_variants = 0x800A35B8u;    // s32 SlotVariantTable: 0-3, -1 cleared
inline constexpr std::uint32_t slot_settings = 0x800980A8u;    // SlotSettingRecords: 8 u8 per slot
inline constexpr std::uint32_t slot_setting_bytes = 8u;
inline constexpr std::uint32_t slot_levels = 0x8009B0C0u; // u16 SlotLevelHalves
// Controllers present, counted from port 1 up to the first absent pad (section-2 data).

// --- Match words --------------------------------------------------------------------------------
// The match flow calls the first MatchTypeFlags and the second MatchRuleFlags (their bits are
// named in tvn2/play/match_records.h). The front end composes the first from the format, the
// computer-controlled slots and the mode kind, the second from the selection's rule bytes.
inline constexpr std::uint32_t match_rule_word = 0x800980A0u;   // u32 MatchRuleWord (MatchTypeFlags)
inline constexpr std::uint32_t match_mode_word = 0x800A44D8u;   // u32 MatchModeWord (MatchRuleFlags)
inline constexpr std::uint32_t match_format_word = 0x800A3140u; // s32: 0 two, 1 format 0x20, 2 0x80, 3 0x40

// --- Option-derived bytes -----------------------------------------------------------------------
// Each is looked up in a section-4 byte table by a SelectionRecord byte (+0xNN), or copied from the
// OptionBytes; the match reads them by what they select.
inline constexpr std::uint32_t option_bytes = 0x800A4050u;        // OptionBytes; byte 0: 0, 1 or 2 (selection +0x03)
inline constexpr std::uint32_t period_length_code = 0x800A1B91u;  // s8 by +0x02, 0 none
inline constexpr std::uint32_t period_count_code = 0x8009FDC4u;   // s8 by +0x12, the number of periods
inline constexpr std::uint32_t points_deduction_on = 0x800B5D15u; // u8 by +0x0E
inline constexpr std::uint32_t points_setting_1 = 0x800A2430u;    // u8 by +0x10, points kind 1
inline constexpr std::uint32_t points_setting_0 = 0x800A4048u;    // s8 by +0x0F, points kind 0
inline constexpr std::uint32_t points_setting_2 = 0x8009D5C0u;    // s8 by +0x11, points kind 2
inline constexpr std::uint32_t wait_limit_setting =
    0x800B62CAu; // s8 by +0x0D (format 0x20 only): the pair rule's wait limit
inline constexpr std::uint32_t time_limit_code = 0x8009C1C0u; // s8 by +0x01, 0 none (and in format 0x40)
inline constexpr std::uint32_t match_type_byte =
    0x800B5D14u; // u8 copy of OptionBytes 0x800A4059; 4 = special placement rules
inline constexpr std::uint32_t default_music = 0x8009D5E8u; // u8 copy of OptionBytes 0x800A4057, 7 random

// --- Participant images -------------------------------------------------------------------------
inline constexpr std::uint32_t glyph_count = 40u;
inline constexpr std::uint32_t glyph_record_bytes = 305u;
inline constexpr std::uint32_t glyph_levels = 0x800A44A8u; // u8 GlyphLevelBytes
inline constexpr std::uint16_t no_glyph_code = 0x00FFu;
inline constexpr std::uint8_t no_glyph_variant = 0xFFu;

} // namespace tvn2::play

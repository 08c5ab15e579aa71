// Fixed guest addresses and record layouts of the game's characters: the id list and static
// records, the profile and card blocks, the active character table, the group table and the
// fixed lists, the message table, and the front-end overlay routines the builders call.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Ids and static records --------------------------------------------------------------------
inline constexpr std::uint32_t character_code_list = 0x8003FAB0u; // 115 words
inline constexpr std::uint32_t character_list_count = 115;
inline constexpr std::uint32_t edited_index_offset = 0xC8Eu; // index = id - 0xC8E for 0xDxx
inline constexpr std::uint32_t first_edited_index = 115;
inline constexpr std::uint32_t last_edited_index = 130;
inline constexpr std::uint32_t edited_character_count = 16;
inline constexpr std::uint32_t first_template_id = 0xC01u;
namespace static_record { // CharacterStaticRecord
inline constexpr std::uint32_t id = 0x00u;
inline constexpr std::uint32_t second_id = 0x02u;
inline constexpr std::uint32_t profile_row = 0x04u;
inline constexpr std::uint32_t attribute_d = 0x05u;
inline constexpr std::uint32_t attribute_a = 0x06u;
inline constexpr std::uint32_t attribute_b = 0x07u;
inline constexpr std::uint32_t attribute_c_low = 0x08u;
inline constexpr std::uint32_t attribute_c_high = 0x09u;
inline constexpr std::uint32_t profile_source_200 = 0x0Au;
inline constexpr std::uint32_t profile_source_40 = 0x0Cu;
inline constexpr std::uint32_t card_source_entry = 0x0Eu;
inline constexpr std::uint32_t name_message = 0x10u;
inline constexpr std::uint32_t bytes = 0x12u;
} // namespace static_record

// --- Profiles and cards ------------------------------------------------------------------------
inline constexpr std::uint32_t profile_bytes = 192;
inline constexpr std::uint32_t profile_fields172 = 12; // 161 bytes
inline constexpr std::uint32_t profile_fields172_bytes = 161;
inline constexpr std::uint32_t profile_fields50 = 173; // 19 bytes
inline constexpr std::uint32_t card_bytes = 62;
inline constexpr std::uint32_t cards_per_character = 4;
inline constexpr std::uint32_t card_name = 0;         // 25 bytes, at most 24 of text
inline constexpr std::uint32_t card_second_name = 25; // 15 bytes, at most 14 of text
inline constexpr std::uint32_t card_value = 40;
inline constexpr std::uint32_t card_action_data = 41; // 21 bytes
inline constexpr std::uint32_t card_name_max = 24;
inline constexpr std::uint32_t card_second_name_max = 14;
inline constexpr std::uint32_t card_block = 0x8003FD8Cu;
inline constexpr std::uint32_t profile_block = 0x8003FD90u;
inline constexpr std::uint32_t edited_card_block = 0x8003FD94u;
inline constexpr std::uint32_t edited_profile_block = 0x8003FD98u;
inline constexpr std::uint32_t card_source_block = 0x8003FD9Cu;
inline constexpr std::uint32_t message_table = 0x8003FDA0u;
inline constexpr std::uint32_t profile_block_bytes = 115 * profile_bytes;                       // 22080
inline constexpr std::uint32_t card_block_bytes = 115 * cards_per_character * card_bytes;       // 28520
inline constexpr std::uint32_t edited_profile_block_bytes = 16 * profile_bytes;                 // 3072
inline constexpr std::uint32_t edited_card_block_bytes = 16 * cards_per_character * card_bytes; // 3968
inline constexpr std::uint32_t default_card = 0x8006FD10u;
inline constexpr std::uint32_t default_profile = 0x8006FD50u;
inline constexpr std::uint32_t theme_length_table = 0x80105F78u;      // 6-byte rows, resident overlay data
inline constexpr std::uint32_t default_profile_sources = 0x8003EFD8u; // 3 x (u16 200-byte, u16 40-byte)
inline constexpr std::uint32_t card_source_entry_bytes = 49;
inline constexpr std::uint32_t card_work_bytes = 62;
inline constexpr std::uint32_t asset_card_sources = 107;
inline constexpr std::uint32_t asset_message_table = 108;

// --- Active character table --------------------------------------------------------------------
inline constexpr std::uint32_t active_slot_count = 40;
inline constexpr std::uint32_t active_ids = 0x800B5CC0u;      // u16 per slot
inline constexpr std::uint32_t active_variants = 0x800A3FA0u; // byte per slot
inline constexpr std::uint32_t active_slots = 0x800980D0u;    // 305 bytes per slot
inline constexpr std::uint32_t active_slot_bytes = 305;
namespace active_slot {
inline constexpr std::uint32_t row_value = 0;
inline constexpr std::uint32_t attribute_c_low = 1;
inline constexpr std::uint32_t attribute_c_high = 2;
inline constexpr std::uint32_t curve = 3;
inline constexpr std::uint32_t fields = 4; // 240 bytes
inline constexpr std::uint32_t card = 244; // name 25, second name 15, action data 21
inline constexpr std::uint32_t second_name = 269;
inline constexpr std::uint32_t action_data = 284;
} // namespace active_slot

// --- Groups and fixed lists --------------------------------------------------------------------
inline constexpr std::uint32_t character_group_table = 0x800A4510u;
inline constexpr std::uint32_t character_group_count = 17;
inline constexpr std::uint32_t character_group_bytes = 56;
inline constexpr std::uint32_t group_pairs = 8;
inline constexpr std::uint32_t group_count_field = 0x20u;
inline constexpr std::uint32_t group_name = 0x22u;
inline constexpr std::uint32_t group_name_bytes = 22;
inline constexpr std::uint32_t group_source_list = 0x8003FCBCu; // 17 x (word list, word message)
inline constexpr std::uint32_t character_pair_list = 0x8003FD44u;
inline constexpr std::uint32_t marked_character_list = 0x8003FD74u;
inline constexpr std::uint32_t group_default_pair = 0x8003EFC0u; // two u16

// --- Front-end overlay routines (section 2; valid only while it is mapped) ---------------------
inline constexpr std::uint32_t frontend_card_build = 0x800FDC40u;
inline constexpr std::uint32_t frontend_pack_fields172 = 0x800FE188u;
inline constexpr std::uint32_t frontend_unpack_fields172 = 0x800FE224u;
inline constexpr std::uint32_t frontend_read_field172 = 0x800FE2C4u;
inline constexpr std::uint32_t frontend_pack_fields50 = 0x800FE33Cu;
inline constexpr std::uint32_t frontend_read_field50 = 0x800FE424u;
inline constexpr std::uint32_t frontend_profile_build = 0x800FE490u;
inline constexpr std::uint32_t frontend_slot_fields = 0x800FE884u;

} // namespace tvn2

// Sub-overlay B: what the two files of screen 10, the record transfer screen, share: its words,
// nodes and slots, the section-2 pak and save routines it reaches through the function lookup, and
// small node helpers. Screen 10 moves 148-byte user records (submode 0) or character slots
// (submode 1) between the cartridge side (column 0) and the Controller Pak side (column 1), or
// lists members (submode 2) and history rows (submode 3).
#pragma once

#include "../core/menu_internal.h"

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::transfer {

using namespace tvn2::menu::detail;

inline constexpr std::uint32_t screen_id = 10u;
// ScreenRecord 10 +0x0A: bits 0x0003 the submode, 0x0020 the pak side changed, 0x0040 the
// cartridge side changed.
inline constexpr std::uint32_t mode_word = screen_records + screen_record_bytes * screen_id + screen::state;
inline constexpr std::uint32_t focus_word = screen_records + screen_record_bytes * screen_id + screen::selected;
inline constexpr std::uint16_t character_mode = 0x0001u; // submode 1: character slots, 16 a column
inline constexpr std::uint16_t list_mode = 0x0002u;      // submodes 2 and 3: a list on node 8
inline constexpr std::uint16_t pak_changed = 0x0020u;
inline constexpr std::uint16_t cartridge_changed = 0x0040u;

// Section-4 BSS of the screen.
inline constexpr std::uint32_t column_word = 0x80176568u; // s32, 0 or 1
inline constexpr std::uint32_t row_word = 0x8017656Cu;    // s32
inline constexpr std::uint32_t opened_word = 0x80176570u; // s32 the opened record's column, -1 none
inline constexpr std::uint32_t picked_word = 0x80176574u; // s32 the source slot, -1 none
inline constexpr std::uint32_t error_word = 0x800A3FCCu;  // s32 the failed pak status for the message

// Nodes: 0-5 buttons, 6 and 7 the column headers, 8 the grid or list, 9 the slot marker.
inline constexpr std::int32_t tool_node = 4; // +0x62: the node whose kind is the tool
inline constexpr std::int32_t left_header = 6;
inline constexpr std::int32_t grid_node = 8;
inline constexpr std::int32_t marker_node = 9;

// Tools (button kinds) and commands.
inline constexpr std::uint16_t open_tool = 0x626u;
inline constexpr std::uint16_t swap_tool = 0x627u;
inline constexpr std::uint16_t delete_tool = 0x628u;
inline constexpr std::uint16_t slot_swap_tool = 0x629u;
inline constexpr std::uint16_t close_kind = 0x634u;
inline constexpr std::uint16_t leave_kind = 0x637u;

// Records and slots.
inline constexpr std::uint32_t record_count = 16u;      // 0-7 on the cartridge, 8-15 on the pak
inline constexpr std::uint32_t record_openable = 0x7Bu; // u8, non-zero: can be opened or deleted
inline constexpr std::uint32_t all_record_bytes = record_count * user_record_bytes;
inline constexpr std::uint32_t slot_count = 32u; // character slots: 0-15 codes 0xC01.., 16-31 0xD01..
inline constexpr std::uint32_t cartridge_code = 0xC01u;
inline constexpr std::uint32_t pak_code = 0xD01u;
inline constexpr std::uint32_t variant_block_word = 0x8011926Cu;   // 248 bytes: four 62-byte variants
inline constexpr std::uint32_t character_block_word = 0x80118EB4u; // 192 bytes: a character record
inline constexpr std::uint32_t variant_block_bytes = 0xF8u;
inline constexpr std::uint32_t character_block_bytes = 0xC0u;
inline constexpr std::uint32_t small_record_bytes = 10u; // the record at (word 0x80108CB8) + 10 x index

// Section-2 routines (the front-end overlay), reached through the function lookup.
inline constexpr std::uint32_t pak_check = 0x800F53D8u;            // (port): status, 0 = usable
inline constexpr std::uint32_t pak_records_read = 0x800FBBE8u;     // (port): records 8-15, status word only
inline constexpr std::uint32_t pak_characters_read = 0x800FB458u;  // (port): pak side characters, status word
inline constexpr std::uint32_t pak_records_write = 0x800FBC9Cu;    // (port): status
inline constexpr std::uint32_t pak_characters_write = 0x800FB7F0u; // (): status
inline constexpr std::uint32_t records_restore = 0x800F8110u;      // user records 0-7 from the save image
inline constexpr std::uint32_t records_write = 0x800F8144u;        // user records 0-7 into the save, written
inline constexpr std::uint32_t outcomes_write = 0x800FB324u;       // (outcome table) into the save, written
inline constexpr std::uint32_t open_message = 0x8010128Cu;         // (message code, argument)
inline constexpr std::uint32_t status_word = 0x80115EC8u;          // result of the last save or pak operation

inline std::uint32_t node10(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, screen_id, k);
}
inline std::uint16_t mode(const std::uint8_t* rdram) {
    return lhu(rdram, mode_word);
}
inline void add_mode(std::uint8_t* rdram, std::uint16_t bits) {
    sh(rdram, mode_word, static_cast<std::uint16_t>(mode(rdram) | bits));
}
// The change bit of the side slot or record k belongs to (`side` slots to the cartridge side).
inline std::uint16_t side_bit(std::uint32_t k, std::uint32_t side) {
    return k < side ? cartridge_changed : pak_changed;
}
inline std::uint32_t record_at(std::uint32_t k) {
    return user_records + user_record_bytes * k;
}
inline std::int32_t word(const std::uint8_t* rdram, std::uint32_t a) {
    return s32(lw(rdram, a));
}
inline void set_word(std::uint8_t* rdram, std::uint32_t a, std::int32_t v) {
    sw(rdram, a, u32(v));
}
// The s16 at `off` of node n's descriptor, 0 when it is not in guest memory.
inline std::int16_t home(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t off) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d + off, 2) ? lh(rdram, d + off) : std::int16_t{0};
}
// MotionStyleTable entry k on node n with motion nibble m (flag bits 4-7), which starts it.
inline void style(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k, std::uint16_t m) {
    if (n != 0) {
        set_motion_style(rdram, n, k);
        sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, n + node::flags) & 0xFF0Fu) | (m << 4)));
    }
}
inline void drop_history(std::uint8_t* rdram) {
    const std::int16_t count = lh(rdram, history_count);
    if (count > 0) {
        sh(rdram, history_count, static_cast<std::uint16_t>(count - 1));
    }
}

} // namespace tvn2::menu::transfer

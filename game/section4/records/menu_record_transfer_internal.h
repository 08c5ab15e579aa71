// Sub-overlay B: what the two files of screen 10, the record transfer screen, share: its words,
// nodes and slots, the section-2 pak and save routines it reaches through the function lookup, and
// small node helpers; its words are in tvn2/menu_records.h. Screen 10 moves 148-byte user records (submode 0) or
// character slots (submode 1) between the cartridge side (column 0) and the Controller Pak side (column 1), or lists
// members (submode 2) and history rows (submode 3).
#pragma once

#include "../menu_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"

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

// Records and slots.
inline constexpr std::uint32_t slot_count = 32u; // character slots: 0-15 codes 0xC01.., 16-31 0xD01..
inline constexpr std::uint32_t cartridge_code = 0xC01u;
inline constexpr std::uint32_t pak_code = 0xD01u;
inline constexpr std::uint32_t variant_block_bytes = edit::variants_bytes;
inline constexpr std::uint32_t character_block_bytes = edit::character_bytes;
// The outcome counters' record at (fesave::outcome_table_word) + 10 x index.
inline constexpr std::uint32_t small_record_bytes = outcomes::counter_bytes;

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
    return fesave::group_table + user_record_bytes * k;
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
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count > 0) {
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 1));
    }
}

} // namespace tvn2::menu::transfer

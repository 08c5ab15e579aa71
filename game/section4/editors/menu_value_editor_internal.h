// What the value editor's subject files share: its nodes, state words, the item table's bytes,
// the calendar rules and the working text. The 34-byte working text is the one buffer the text
// steps edit, so every edit stays inside it whatever the item table's length byte says.
#pragma once

#include "../menu_internal.h"

#include "tvn2/guest_abi.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

namespace tvn2::menu::detail::editor {

namespace ve = tvn2::menu::value_editor;

inline std::uint32_t editor_record() {
    return screen_record(ve::screen_id);
}
// Node k of screen 23, 0 when the screen has no such node.
inline std::uint32_t editor_node(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, ve::screen_id, k);
}
inline std::uint32_t grid_node(const std::uint8_t* rdram) {
    return editor_node(rdram, ve::key::grid);
}
inline std::int32_t word(const std::uint8_t* rdram, std::uint32_t a) {
    return s32(lw(rdram, a));
}
inline void set_word(std::uint8_t* rdram, std::uint32_t a, std::int32_t v) {
    sw(rdram, a, u32(v));
}
inline std::uint16_t editor_mode(const std::uint8_t* rdram) {
    return lhu(rdram, editor_record() + screen::state);
}
inline void set_focus(std::uint8_t* rdram, std::int32_t k) {
    sh(rdram, editor_record() + screen::selected, static_cast<std::uint16_t>(k));
}
inline std::int16_t focus(const std::uint8_t* rdram) {
    return lh(rdram, editor_record() + screen::selected);
}
inline std::uint8_t item_byte(const std::uint8_t* rdram, std::uint32_t code, std::uint32_t field) {
    return lbu(rdram, ve::item_table + ve::item_bytes * (code & 0x7Fu) + field);
}
inline std::uint32_t current_item(const std::uint8_t* rdram) {
    return lw(rdram, tvn2::menu::screen23_word);
}
// The current item's longest text, as far as the working text holds it: an even 2 .. 32.
inline std::int32_t text_limit(const std::uint8_t* rdram) {
    std::uint32_t m = item_byte(rdram, current_item(rdram), ve::item::max_length);
    m = m < 2 ? 2u : (m > ve::longest_text ? ve::longest_text : m);
    return s32(m);
}
// The text cursor of the working text: even, inside the buffer's longest text.
inline std::int32_t text_cursor(const std::uint8_t* rdram) {
    const std::int32_t c = word(rdram, ve::part) & ~1;
    return c < 0 ? 0 : (c > s32(ve::longest_text) ? s32(ve::longest_text) : c);
}
inline bool key_flagged(const std::uint8_t* rdram, std::int32_t k) {
    return (node_u16(rdram, editor_node(rdram, k), node::flags) & node::skip_mask) != 0;
}
inline std::uint16_t grid_scroll(const std::uint8_t* rdram) {
    return node_u16(rdram, grid_node(rdram), ve::grid::scroll);
}
// The address of the grid text's cell under the cursor in the six visible rows at t (64 bytes a
// row): kanji rows start six bytes in, character rows skip two bytes after columns 4 and 9.
inline std::uint32_t grid_cell(const std::uint8_t* rdram, std::uint32_t t, std::uint16_t kind) {
    const std::int32_t c = word(rdram, ve::column);
    const std::int32_t d = (kind & ve::grid_kind::kanji_bit) != 0 ? 6 : (c <= 4 ? 0 : (c <= 9 ? 2 : 4));
    return t + 64u * u32(word(rdram, ve::row)) + 2u * u32(c) + u32(d);
}
inline bool working_empty(const std::uint8_t* rdram) {
    return lbu(rdram, ve::working_text) == 0;
}

// Days of month m in year y: 31 outside 1-12, February by the Gregorian leap rule, the others
// from the table.
inline std::int32_t days_in_month(const std::uint8_t* rdram, std::int32_t m, std::int32_t y) {
    if (m < 1 || m > 12) {
        return 31;
    }
    if (m == 2) {
        return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28;
    }
    return lbu(rdram, ve::days_per_month + u32(m - 1));
}
inline std::uint32_t packed_date(std::int32_t y, std::int32_t m, std::int32_t d) {
    return (u32(y - ve::first_year) * 512u + u32(m) * 32u + u32(d)) & 0xFFFFu;
}

} // namespace tvn2::menu::detail::editor

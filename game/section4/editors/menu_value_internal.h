// What the record editors of screens 27-29 share: node homes and motions, the editable test, the
// bounded copies of the entry table and the edited record, and the record's halfwords, read and
// written only inside its 50.
#pragma once

#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_screens.h"

#include <cstdint>

namespace tvn2::menu::detail {

// The home of node n: s16 +0 and +2 of its descriptor, 0 when it has none in guest memory.
inline std::int16_t home_x(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 6) ? lh(rdram, d + descriptor::x) : std::int16_t{0};
}
inline std::int16_t home_y(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 6) ? lh(rdram, d + descriptor::y) : std::int16_t{0};
}
// u16 +4 of node n's descriptor (its base scale), 0 when it has none.
inline std::uint16_t home_scale(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 6) ? lhu(rdram, d + descriptor::scale_base) : std::uint16_t{0};
}
// The byte at +off of node n's descriptor, 0 when it has none.
inline std::uint8_t home_byte(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t off) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, off + 1) ? lbu(rdram, d + off) : std::uint8_t{0};
}
inline void set_pos(std::uint8_t* rdram, std::uint32_t n, float x, float y) {
    set_x(rdram, n, x);
    set_y(rdram, n, y);
}
inline void go_home(std::uint8_t* rdram, std::uint32_t n) {
    set_pos(rdram, n, static_cast<float>(home_x(rdram, n)), static_cast<float>(home_y(rdram, n)));
}
// Motion style k, then the flags' motion bits 0x00F0 replaced by `bits`.
inline void slide(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k, std::uint16_t bits) {
    set_motion_style(rdram, n, k);
    set_node_u16(rdram, n, node::flags, static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) & 0xFF0Fu) | bits));
}
// func_8011A2E0 (the node's drawing order from its shape, plus delta) on a node that exists.
inline void set_depth(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t delta) {
    if (n != 0) {
        call(rdram, ctx, func_8011A2E0, n, delta);
    }
}
inline void set_flags_to(std::uint8_t* rdram, std::uint32_t n, std::uint16_t v) {
    set_node_u16(rdram, n, node::flags, v);
}
inline std::uint16_t flags_of(const std::uint8_t* rdram, std::uint32_t n) {
    return node_u16(rdram, n, node::flags);
}
inline void pop_one(std::uint8_t* rdram) {
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count > 0) {
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 1));
    }
}

// -1 when the set-up variant edits nothing, else the id test of the edited set-up entry: 0 when
// its id lies in the 0xC00 block (the entry may be edited), 1 otherwise.
inline std::int32_t edit_lock(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, frontend::shell::menu_mode_word) == values::read_only_variant) {
        return -1;
    }
    const std::int32_t id = entry_id(rdram, lhu(rdram, frontend::shell::menu_member_half));
    return s32(call(rdram, ctx, func_8000A524, u32(id)));
}
inline bool editable(std::uint8_t* rdram, GuestContext* ctx) {
    return edit_lock(rdram, ctx) == 0;
}

// Copies `count` halfwords from guest address `from` to `to`, clearing `clear` in each; nothing
// when either range leaves guest memory.
inline void copy_halves(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t count,
                        std::uint16_t clear = 0) {
    if (!readable(from, 2 * count) || !readable(to, 2 * count)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        sh(rdram, to + 2 * i, static_cast<std::uint16_t>(lhu(rdram, from + 2 * i) & ~clear));
    }
}

// Halfword i of the 50-halfword record at `rec`: 0 outside the record or guest memory, and a
// write there is dropped.
inline std::uint16_t record_half(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t i) {
    return i < values::record_halves && readable(rec + 2 * i, 2) ? lhu(rdram, rec + 2 * i) : std::uint16_t{0};
}
inline void set_record_half(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t i, std::uint16_t v) {
    if (i < values::record_halves && readable(rec + 2 * i, 2)) {
        sh(rdram, rec + 2 * i, v);
    }
}
inline std::uint32_t edit_record(const std::uint8_t* rdram) {
    return lw(rdram, frontend::shell::edit_record_word);
}
inline std::uint16_t copy_half(const std::uint8_t* rdram, std::uint32_t i) {
    return record_half(rdram, values::edit_record_copy, i);
}
inline void set_copy_half(std::uint8_t* rdram, std::uint32_t i, std::uint16_t v) {
    set_record_half(rdram, values::edit_record_copy, i, v);
}
// The value rows 0-4 the set editor and the member pick work on.
inline std::uint16_t row_value(const std::uint8_t* rdram, std::uint32_t r) {
    return r < 5 ? lhu(rdram, values::rows + 2 * r) : std::uint16_t{0};
}
inline void set_row_value(std::uint8_t* rdram, std::uint32_t r, std::uint16_t v) {
    if (r < 5) {
        sh(rdram, values::rows + 2 * r, v);
    }
}

// The ValueKindTable entry of node kind c.
inline std::uint32_t value_kind_of(std::uint16_t c) {
    return tvn2::menu::setup::option_values + values::value_kind_bytes * (c & 0xFFu);
}
// Entry k of the node-kind array at the pointer word `word` (`count` entries), 0xFFFF (an empty
// slot) when the array is not in guest memory.
inline std::uint16_t kind_entry(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t count, std::uint32_t k) {
    const std::uint32_t a = lw(rdram, word);
    return k < count && readable(a + 2 * k, 2) ? lhu(rdram, a + 2 * k) : values::no_value;
}

// The list services' choice of the edited record: its halfwords 0 and 6.
inline void prepare_record_lists(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = edit_record(rdram);
    call(rdram, ctx, func_800FDFA8, record_half(rdram, rec, 0), record_half(rdram, rec, 6));
}

} // namespace tvn2::menu::detail

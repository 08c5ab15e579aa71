// What the appearance editor's files share: screen 26's nodes, the list records of the game data
// read only for the 25 lists, the entries of the work record and of slot 0 reached only inside
// their 20 entries while the record lies in guest memory, the editor's choice and colour bytes
// read and written only inside their 26 and 48, the colour code look-ups, node motions and
// placement, and the check of every property's choice against its item count.
#pragma once

#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_edit_character.h"

#include <cstdint>

namespace tvn2::menu::appearance::detail {

using tvn2::menu::detail::node_at;
using tvn2::menu::detail::node_u16;
using tvn2::menu::detail::node_u8;
using tvn2::menu::detail::readable;
using tvn2::menu::detail::request_sound;
using tvn2::menu::detail::s32;
using tvn2::menu::detail::set_node_u16;
using tvn2::menu::detail::set_node_u8;
using tvn2::menu::detail::u32;

// Node k of screen 26, 0 when the screen has none.
inline std::uint32_t node26(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, screen_id, k);
}
inline std::int16_t focused(const std::uint8_t* rdram) {
    return lh(rdram, focus);
}
inline void set_focus(std::uint8_t* rdram, std::int32_t k) {
    sh(rdram, focus, static_cast<std::uint16_t>(k));
}
inline std::int16_t s16_of(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t f) {
    return static_cast<std::int16_t>(node_u16(rdram, n, f));
}
inline std::int8_t s8_of(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t f) {
    return static_cast<std::int8_t>(node_u8(rdram, n, f));
}
inline void set_s16(std::uint8_t* rdram, std::uint32_t n, std::uint32_t f, std::int32_t v) {
    set_node_u16(rdram, n, f, static_cast<std::uint16_t>(v));
}
inline void add_flags(std::uint8_t* rdram, std::uint32_t n, std::uint16_t set) {
    set_node_u16(rdram, n, node::flags, static_cast<std::uint16_t>(node_u16(rdram, n, node::flags) | set));
}
inline void keep_flags(std::uint8_t* rdram, std::uint32_t n, std::uint16_t keep) {
    set_node_u16(rdram, n, node::flags, static_cast<std::uint16_t>(node_u16(rdram, n, node::flags) & keep));
}
// Motion style k applied with the flags' motion bits n << 4; `keep` says which other bits stay.
inline void style(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k, std::uint16_t motion,
                  std::uint16_t keep = 0xFF0Fu) {
    tvn2::menu::detail::set_motion_style(rdram, n, k);
    set_node_u16(rdram, n, node::flags,
                 static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) & keep) | (motion << 4)));
}

// The home of node n: s16 +0 and +2 of its descriptor, 0 when it has none in guest memory.
inline std::int16_t home_x(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 4) ? lh(rdram, d + descriptor::x) : std::int16_t{0};
}
inline std::int16_t home_y(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 4) ? lh(rdram, d + descriptor::y) : std::int16_t{0};
}
using menu::detail::node_x;
using menu::detail::node_y;
using menu::detail::set_x;
using menu::detail::set_y;
// func_8011A2E0 (drawing order from the node's shape, plus delta) on a node that exists.
inline void set_depth(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::int32_t delta) {
    if (n != 0) {
        call(rdram, ctx, func_8011A2E0, n, u32(delta));
    }
}
// Node 16 of screen 31, the cursor.
inline std::uint32_t cursor_of(const std::uint8_t* rdram) {
    return node_at(rdram, overlay_screen, s32(cursor_node));
}
inline bool view_only(const std::uint8_t* rdram) {
    return lw(rdram, frontend::shell::menu_mode_word) == view_only_mode;
}

// One AppearanceListTable record; a list id outside the 25 has none (no groups, colours or entry).
struct ListRecord {
    bool ok = false;
    std::int32_t first_group = 0;
    std::int32_t groups = 0;
    std::int32_t colour_offset = 0;
    std::int32_t colours = 0;
    std::uint32_t entry = record_entries; // record_entries: no entry
    std::uint8_t routing = list::into_none;
};
inline ListRecord list_of(const std::uint8_t* rdram, std::uint32_t p) {
    ListRecord r;
    if (p >= list_count) {
        return r;
    }
    const std::uint32_t a = frontend::shell::options::list_table + list_record_bytes * p;
    r.ok = true;
    r.first_group = lhu(rdram, a + list::first_group);
    r.groups = static_cast<std::int8_t>(lbu(rdram, a + list::groups));
    r.colour_offset = static_cast<std::int8_t>(lbu(rdram, a + list::colour_offset));
    r.colours = static_cast<std::int8_t>(lbu(rdram, a + list::colours));
    r.entry = lbu(rdram, a + list::entry);
    r.routing = lbu(rdram, a + list::routing);
    return r;
}

// The work record and slot 0 of the actor slots when they lie in guest memory, else 0.
inline std::uint32_t work_record(const std::uint8_t* rdram) {
    const std::uint32_t r = lw(rdram, edit::work_word);
    return readable(r, record_bytes) ? r : 0u;
}
inline RecordAt<frontend::shell::DisplaySlot> slot0(const std::uint8_t* rdram) {
    const std::uint32_t s = lw(rdram, frontend::shell::slots_word);
    return RecordAt<frontend::shell::DisplaySlot>{readable(s, slot_record_bytes) ? s : 0u};
}
inline std::uint32_t slot0_entries(const std::uint8_t* rdram) {
    const RecordAt<frontend::shell::DisplaySlot> s = slot0(rdram);
    return s.address() != 0 ? (s + slot_entries[0]).addr : 0u;
}
// Entry e of a record (0 when there is no record or e is not one of its 20 entries).
inline std::uint32_t entry_in(std::uint32_t record, std::uint32_t e) {
    return record != 0 && e < record_entries ? record + entry_bytes * e : 0u;
}
// The entry that list p edits in a record.
inline std::uint32_t list_entry(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t p) {
    return entry_in(record, list_of(rdram, p).entry);
}
inline std::uint8_t entry_byte(const std::uint8_t* rdram, std::uint32_t entry, std::uint32_t b) {
    return entry != 0 ? lbu(rdram, entry + b) : std::uint8_t{0};
}
inline void set_entry_byte(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t b, std::uint32_t v) {
    if (entry != 0) {
        sb(rdram, entry + b, static_cast<std::uint8_t>(v));
    }
}

// The choice of property i (0 outside the 26) and the colour index byte i (0 outside the 48).
inline std::int8_t choice(const std::uint8_t* rdram, std::uint32_t i) {
    return i < property_count ? static_cast<std::int8_t>(lbu(rdram, choice_bytes + i)) : std::int8_t{0};
}
inline void set_choice(std::uint8_t* rdram, std::uint32_t i, std::uint32_t v) {
    if (i < property_count) {
        sb(rdram, choice_bytes + i, static_cast<std::uint8_t>(v));
    }
}
inline std::int8_t colour(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && u32(i) < colour_byte_count ? static_cast<std::int8_t>(lbu(rdram, colour_bytes + u32(i)))
                                                : std::int8_t{0};
}
inline void set_colour(std::uint8_t* rdram, std::int32_t i, std::uint32_t v) {
    if (i >= 0 && u32(i) < colour_byte_count) {
        sb(rdram, colour_bytes + u32(i), static_cast<std::uint8_t>(v));
    }
}
// The address of `n` colour index bytes from byte i, 0 when they do not all lie in the 48.
inline std::uint32_t colour_span(std::int32_t i, std::uint32_t n) {
    return i >= 0 && u32(i) + n <= colour_byte_count ? colour_bytes + u32(i) : 0u;
}
inline std::int8_t mode(const std::uint8_t* rdram) {
    return static_cast<std::int8_t>(lbu(rdram, mode_byte));
}

// The code of colour index k; an index outside the table's 48 stands for index 0.
inline std::uint8_t code_of(const std::uint8_t* rdram, std::int32_t k) {
    return lbu(rdram, colour_codes + (k >= 0 && u32(k) < colour_code_count ? u32(k) : 0u));
}
// The index of a colour code: the first of 1-47 whose code equals it, else 0. The code is taken
// signed against the unsigned table, so codes 0x80-0xFF give 0.
inline std::uint8_t index_of(const std::uint8_t* rdram, std::uint8_t code) {
    const std::int32_t c = static_cast<std::int8_t>(code);
    for (std::uint32_t k = 1; k < colour_code_count; ++k) {
        if (c == lbu(rdram, colour_codes + k)) {
            return static_cast<std::uint8_t>(k);
        }
    }
    return 0;
}

// Item i of AvailableItemList, 0 past its 128 bytes (as the bytes after the list are).
inline std::uint8_t item_at(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && u32(i) < item_list_bytes ? lbu(rdram, frontend::shell::options::value_list + u32(i))
                                              : std::uint8_t{0};
}
// The item under list node n's cursor (its window top plus row).
inline std::uint8_t item_under(const std::uint8_t* rdram, std::uint32_t n) {
    return item_at(rdram, s16_of(rdram, n, field::top) + s8_of(rdram, n, node::edited));
}

// List node n showing position pos of `count` in a window of eight rows.
inline void place_window(std::uint8_t* rdram, std::uint32_t n, std::int32_t pos, std::int32_t count) {
    const std::int32_t rows = s32(list_rows);
    std::int32_t row = 0;
    std::int32_t top = pos;
    if (pos < rows) {
        row = pos;
        top = 0;
    } else if (count - rows < pos) {
        top = count - rows;
        row = pos - (count - rows);
    }
    set_node_u8(rdram, n, node::edited, static_cast<std::uint8_t>(row));
    set_s16(rdram, n, field::top, top);
}

// Every property whose choice is not below its item count is reset to 0, and its node among
// screen 26's nodes 0-7 (the first of that kind's low byte, the scan ending at a node without a
// kind) cleared; true when any was reset.
inline bool reset_out_of_range(std::uint8_t* rdram, GuestContext* ctx) {
    bool any = false;
    for (std::uint32_t i = 0; i < property_count; ++i) {
        if (choice(rdram, i) < s32(call(rdram, ctx, func_800FD680, i))) {
            continue;
        }
        set_choice(rdram, i, 0);
        any = true;
        for (std::uint32_t k = 0; k < property_nodes; ++k) {
            const std::uint32_t n = node26(rdram, s32(k));
            const std::uint16_t kind = node_u16(rdram, n, node::kind);
            if (n == 0 || kind == no_kind) {
                break;
            }
            if ((kind & 0xFFu) == i) {
                set_node_u16(rdram, n, node::state, 0);
                set_s16(rdram, n, field::count, 0);
                set_s16(rdram, n, field::group, 0);
                break;
            }
        }
    }
    return any;
}

} // namespace tvn2::menu::appearance::detail

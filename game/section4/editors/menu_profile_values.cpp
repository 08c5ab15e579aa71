// Sub-overlay B: screen 25, the profile values of the edited character: the list window placement
// the shell's browser asks for, the opening that takes the character record's values and the
// current variant's two texts into the screen's nodes, the sound bank switch of the menus' sound
// checks and its release on leaving, the store that writes the values back, and the main step
// that moves an open entry's value or exchanges two of node 8's four slots.
//
// The character record and the variant record are reached through pointer words: one that does
// not point at its whole record in guest memory is neither read (its values show as 0) nor
// written. A slot value is stored as its low byte only, so an empty slot (-1) leaves its
// neighbour in the packed halfword as it is, and a choice position outside the 13-byte table
// stores no choice.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_profile_values.h"
#include "tvn2/menu_value_editor.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace pv = tvn2::menu::profile;

namespace {

std::uint32_t node25(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, pv::screen_id, k);
}
std::int16_t value_of(const std::uint8_t* rdram, std::uint32_t n) {
    return static_cast<std::int16_t>(node_u16(rdram, n, pv::entry::value));
}
void set_value(std::uint8_t* rdram, std::uint32_t n, std::int32_t v) {
    set_node_u16(rdram, n, pv::entry::value, static_cast<std::uint16_t>(v));
}
// The record a pointer word names when all `bytes` of it lie in guest memory, else 0.
std::uint32_t record_of(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t bytes) {
    const std::uint32_t r = lw(rdram, word);
    return r != 0 && readable(r, bytes) ? r : 0u;
}
std::uint32_t character_record(const std::uint8_t* rdram) {
    return record_of(rdram, edit::character_word, pv::character::edited_bytes);
}
std::uint32_t variant_record(const std::uint8_t* rdram) {
    return record_of(rdram, edit::edited_variant_word, pv::variant::bytes);
}
std::uint8_t record_byte(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t field) {
    return r == 0 ? std::uint8_t{0} : lbu(rdram, r + field);
}
std::int16_t record_half(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t field) {
    return r == 0 ? std::int16_t{0} : lh(rdram, r + field);
}
// Entry f's allowed values: minimum .. end - 1.
struct Limits {
    std::int32_t minimum, end;
};
Limits limits_of(const std::uint8_t* rdram, std::int32_t f) {
    const std::uint32_t e = pv::limits + pv::limit_bytes * u32(f);
    return {lh(rdram, e), lh(rdram, e + 2)};
}
// The s16 x of node n's descriptor, 0 when the node or its descriptor is absent.
std::int32_t home_x(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return d != 0 && readable(d + descriptor::x, 2) ? lh(rdram, d + descriptor::x) : 0;
}
void set_window(std::uint8_t* rdram, std::uint32_t n, std::int32_t top) {
    const auto b = static_cast<std::uint8_t>(top);
    set_node_u8(rdram, n, node::shown, b);
    set_node_u8(rdram, n, node::committed, b);
    set_node_u8(rdram, n, node::edited, b);
}
std::uint32_t slot_half(std::uint32_t t) {
    return pv::slot_halves + 2u * t;
}
// Two slot values in one halfword: `high` << 8 | `low`, each its low byte.
std::uint16_t pack_slots(std::int32_t high, std::int32_t low) {
    return static_cast<std::uint16_t>(((u32(high) & 0xFFu) << 8) | (u32(low) & 0xFFu));
}
void copy(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t bytes) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), bytes);
}

} // namespace

// List window placement of list node a0 with a1 rows for position a2: the row (s8 +0x4C) and the
// first shown position (s16 +0x74), the window kept inside the list's count (s16 +0x76). A node
// that is not one of the pool's nodes is left alone. No result.
void func_80160560(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::int32_t rows = s32(reg32(ctx->r5));
    const std::int32_t p = s32(reg32(ctx->r6));
    if (!node_ok(rdram, n)) {
        return;
    }
    if (p < rows) {
        sb(rdram, n + node::edited, static_cast<std::uint8_t>(p));
        sh(rdram, n + node::home_x, 0);
        return;
    }
    const std::int32_t last_top = lh(rdram, n + node::home_y) - rows;
    if (last_top < p) {
        sh(rdram, n + node::home_x, static_cast<std::uint16_t>(last_top));
        sb(rdram, n + node::edited, static_cast<std::uint8_t>(p - last_top));
    } else {
        sb(rdram, n + node::edited, 0);
        sh(rdram, n + node::home_x, static_cast<std::uint16_t>(p));
    }
}

// Opens screen 25 on the edited character: the bank state cleared, the variant's two texts into
// their working buffers, nodes 2-8 loaded from the character record (the list entries' windows
// placed on their values and their ends from the limit table), and the buttons and read-only
// marks by GroupScreenMode. v0 = 25.
void func_801605B8(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, pv::bank_state, 0);
    if (const std::uint32_t v = variant_record(rdram); v != 0) {
        copy(rdram, value_editor::part_text, v + pv::variant::name, pv::name_bytes);
        copy(rdram, value_editor::date_text, v + pv::variant::second_name, pv::second_bytes);
    }
    const std::uint32_t r = character_record(rdram);
    set_value(rdram, node25(rdram, 2), record_half(rdram, r, pv::character::half0) + pv::half0_offset);
    set_value(rdram, node25(rdram, 3), record_half(rdram, r, pv::character::half2) + pv::half2_offset);
    set_value(rdram, node25(rdram, 4), record_byte(rdram, r, pv::character::byte4));
    set_value(rdram, node25(rdram, 5), record_byte(rdram, r, pv::character::byte5));
    const std::uint8_t choice = record_byte(rdram, r, pv::character::choice);
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < pv::choice_count; ++i) {
        if (lbu(rdram, tvn2::menu::slot_value_table + u32(i)) == choice) {
            position = i;
            break;
        }
    }
    set_value(rdram, node25(rdram, 6), position);
    set_value(rdram, node25(rdram, 7), record_byte(rdram, r, pv::character::byte11));
    for (std::int32_t k = pv::first_list_node; k <= 7; ++k) {
        const std::uint32_t n = node25(rdram, k);
        const std::int32_t value = value_of(rdram, n);
        const std::int32_t count = static_cast<std::int16_t>(node_u16(rdram, n, pv::entry::count));
        std::int32_t top = 0;
        if (count - pv::list_rows < value) {
            top = count - pv::list_rows;
        } else if (value >= pv::list_rows) {
            top = value - 4;
        }
        set_window(rdram, n, top);
        set_node_u16(rdram, n, pv::entry::count, static_cast<std::uint16_t>(limits_of(rdram, k).end));
    }
    const std::uint32_t n8 = node25(rdram, pv::slot_node);
    const auto slot = [&](std::uint32_t t) { return record_byte(rdram, r, pv::character::slots + t); };
    set_node_u16(rdram, n8, pv::entry::slots_low, pack_slots(slot(1), slot(0)));
    set_node_u16(rdram, n8, pv::entry::slots_high, pack_slots(slot(3), slot(2)));

    const bool read_only = lw(rdram, frontend::shell::menu_mode_word) == pv::read_only_mode;
    const std::uint32_t n9 = node25(rdram, pv::leave_node), n10 = node25(rdram, pv::confirm_node);
    if (!read_only) {
        sh(rdram, pv::focus_word, 0);
        set_node_u16(rdram, n9, node::kind, pv::leave_kind);
        set_node_flags(rdram, n10, 0, node::skip_mask);
        if (n9 != 0) {
            swf(rdram, n9 + node::x, static_cast<float>(home_x(rdram, n9)));
        }
    } else {
        sh(rdram, pv::focus_word, static_cast<std::uint16_t>(pv::leave_node));
        set_node_u16(rdram, n9, node::kind, pv::close_kind);
        set_node_flags(rdram, n10, node::off, 0);
        if (n9 != 0) {
            swf(rdram, n9 + node::x, static_cast<float>((home_x(rdram, n9) + home_x(rdram, n10)) / 2));
        }
    }
    for (std::int32_t k = 0; k < pv::value_nodes; ++k) {
        const std::uint32_t n = node25(rdram, k);
        set_node_flags(rdram, n, read_only ? pv::read_only_flag : 0, read_only ? 0 : pv::read_only_flag);
    }
    set_result32(ctx, pv::screen_id);
}

// Switches the menus' sound banks: a0 = 0 the first set (set A, its second part), else the other
// (set C), the one loaded before unloaded first. A set already loaded here is kept. v0 = the new
// bank state: -1 the first set, 1 the other, 0 when the load failed.
void func_80160844(std::uint8_t* rdram, GuestContext* ctx) {
    const bool other = reg32(ctx->r4) != 0;
    StackFrame frame(ctx, 0x18);
    std::int32_t state = s32(lw(rdram, pv::bank_state));
    if (!other) {
        if (state >= 0) {
            if (state > 0) {
                call(rdram, ctx, func_80016FCC);
                state = 0;
            }
            if (call(rdram, ctx, func_800166CC, pv::first_set_parts) != 0) {
                state = -1;
            }
        }
    } else if (state <= 0) {
        if (state < 0) {
            call(rdram, ctx, func_800168F0);
            state = 0;
        }
        if (call(rdram, ctx, func_80016DC4) != 0) {
            state = 1;
        }
    }
    sw(rdram, pv::bank_state, u32(state));
    set_result32(ctx, u32(state));
}

// Releases the sound bank set loaded by the switch above, on leaving screen 25. No result.
void func_801608E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t state = s32(lw(rdram, pv::bank_state));
    StackFrame frame(ctx, 0x18);
    if (state < 0) {
        call(rdram, ctx, func_800168F0);
    } else if (state > 0) {
        call(rdram, ctx, func_80016FCC);
    }
    sw(rdram, pv::bank_state, 0);
}

// Stores screen 25's values: the two texts back into the current variant (their bytes after
// them cleared) and nodes 2-8 into the character record. No result.
void func_8016092C(std::uint8_t* rdram, GuestContext*) {
    if (const std::uint32_t v = variant_record(rdram); v != 0) {
        copy(rdram, v + pv::variant::name, value_editor::part_text, pv::name_bytes);
        copy(rdram, v + pv::variant::second_name, value_editor::date_text, pv::second_bytes);
        sb(rdram, v + pv::variant::second_end, 0);
        sb(rdram, v + pv::variant::name_end, 0);
    }
    const std::uint32_t r = character_record(rdram);
    if (r == 0) {
        return;
    }
    const auto value = [rdram](std::int32_t k) { return s32(value_of(rdram, node25(rdram, k))); };
    sh(rdram, r + pv::character::half0, static_cast<std::uint16_t>(value(2) - pv::half0_offset));
    sh(rdram, r + pv::character::half2, static_cast<std::uint16_t>(value(3) - pv::half2_offset));
    sb(rdram, r + pv::character::byte4, static_cast<std::uint8_t>(value(4)));
    sb(rdram, r + pv::character::byte5, static_cast<std::uint8_t>(value(5)));
    if (const std::int32_t position = value(6); position >= 0 && position < pv::choice_count) {
        sb(rdram, r + pv::character::choice, lbu(rdram, tvn2::menu::slot_value_table + u32(position)));
    }
    sb(rdram, r + pv::character::byte11, static_cast<std::uint8_t>(value(7)));
    const std::uint32_t n8 = node25(rdram, pv::slot_node);
    sb(rdram, r + pv::character::slots + 0, node_u8(rdram, n8, pv::entry::slot0));
    sb(rdram, r + pv::character::slots + 1, node_u8(rdram, n8, pv::entry::slot1));
    sb(rdram, r + pv::character::slots + 2, node_u8(rdram, n8, pv::entry::slot2));
    sb(rdram, r + pv::character::slots + 3, node_u8(rdram, n8, pv::entry::slot3));
}

// Main step of screen 25 while an entry is open. On an entry (focus 0-8) Up and Down move its
// value by one, C-Up and C-Down by eight, held to its limits and, for the list entries, inside
// their 8-row window; on the four-slot entry a newly pressed C button puts the value into that
// button's slot and the slot's old value where the value was. On the buttons (focus 9 and
// beyond) Up and Down set node 8's value to 7 or 0. v0 = 25 when a value moved or slots changed,
// else -1.
void func_80160A48(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t f = lh(rdram, pv::focus_word);
    const std::uint16_t held = lhu(rdram, pad_repeat);
    if (f >= pv::value_nodes) {
        const std::uint32_t n8 = node25(rdram, pv::slot_node);
        if ((held & button::d_up) != 0) {
            set_value(rdram, n8, 7);
        } else if ((held & button::d_down) != 0) {
            set_value(rdram, n8, 0);
        }
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    if (f < 0) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::uint32_t n = node25(rdram, f);
    const std::int32_t cur = value_of(rdram, n);
    const bool slots = node_u16(rdram, n, node::kind) == pv::slot_kind;
    const std::uint16_t pressed = lhu(rdram, frontend::pad_pressed);
    std::int32_t next = cur;
    if ((held & button::d_up) != 0) {
        next = cur - 1;
    } else if ((held & button::d_down) != 0) {
        next = cur + 1;
    } else if (slots) {
        if ((pressed & pv::slot_buttons) != 0) {
            std::int32_t j = -1;
            for (std::uint32_t k = 0; k < pv::slot_count; ++k) {
                if (lh(rdram, slot_half(k)) == cur) {
                    j = s32(k);
                }
            }
            std::uint32_t t = 0;
            while ((pressed & (button::c_up >> t)) == 0) {
                ++t;
            }
            const std::uint16_t old = lhu(rdram, slot_half(t));
            sh(rdram, slot_half(t), static_cast<std::uint16_t>(cur));
            if (j >= 0) {
                sh(rdram, slot_half(u32(j)), old);
            }
            request_sound(rdram, pv::slot_sound);
            set_result32(ctx, pv::screen_id);
            return;
        }
    } else if ((held & button::c_up) != 0) {
        next = cur - 8;
    } else if ((held & button::c_down) != 0) {
        next = cur + 8;
    }
    if (next == cur) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const Limits lim = limits_of(rdram, f);
    std::int32_t v = next < lim.minimum ? lim.minimum : next;
    v = v > lim.end - 1 ? lim.end - 1 : v;
    v = static_cast<std::int16_t>(v);
    std::uint32_t result = pv::screen_id;
    if (f >= pv::first_list_node) {
        std::int32_t top = static_cast<std::int8_t>(node_u8(rdram, n, node::edited));
        const std::int32_t row = v - top;
        if (row < 0) {
            top = v;
        } else if (row > 6) {
            top = v - 7;
        }
        set_window(rdram, n, top);
    }
    if (slots && static_cast<std::uint16_t>(v) >= 8u) {
        v = -1;
        result = 0xFFFFFFFFu;
    }
    set_value(rdram, n, v);
    if (v != cur) {
        request_sound(rdram, sound::value);
    }
    set_result32(ctx, result);
}

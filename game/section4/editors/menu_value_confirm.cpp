// Sub-overlay B: the value editor's confirm step (screen 23, side key 5). A date or measure goes
// to its record; a text is checked (only blanks counts as empty), its trailing blanks are dropped
// and it is stored in its item's place, then the item's follow-up chooses the next screen. Every
// store is cut to its place's room and terminated there: 34 bytes for the section-2 texts, 16 for
// a user record's name, 13 for a new part's name, the record's room for the other places.
#include "menu_value_editor_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text_support.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::detail::editor;

namespace {

// The current user record, 0 when the record number names none of the table's 16.
std::uint32_t current_record(const std::uint8_t* rdram) {
    const std::int32_t k = word(rdram, frontend::shell::user_record_index);
    return k >= 0 && u32(k) < ve::record_count ? fesave::group_table + user_record_bytes * u32(k) : 0u;
}
// The open slot's SlotSummaryTable entry, 0 when the slot byte names none of the three.
std::uint32_t open_summary(const std::uint8_t* rdram) {
    const std::int8_t k = static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot));
    return k >= 0 && k < commands::slot_summary_count ? commands::slot_summaries + commands::slot_summary_bytes * u32(k)
                                                      : 0u;
}

// The bytes item `item`'s place holds, its terminator included.
std::uint32_t place_room(std::uint32_t item) {
    switch (item) {
    case ve::code::group_name: return ve::group_name_bytes;
    case ve::code::short_name: return ve::short_name_bytes;
    case ve::code::slot_name: return ve::summary_date;
    case ve::code::row_name: return commands::slot_row_present;
    case ve::code::record_name: return ve::record_name_bytes;
    case ve::code::stage_name: return ve::stage_text_bytes;
    case ve::code::member_name: return ve::member_text_bytes;
    default: return ve::text_bytes;
    }
}

bool is_blank(const std::uint8_t* rdram, std::uint32_t at) {
    return lbu(rdram, at) == lbu(rdram, ve::blank_char) && lbu(rdram, at + 1) == lbu(rdram, ve::blank_char + 1);
}
// True when the working text is empty or holds only blanks.
bool only_blanks(const std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i + 1 < ve::text_bytes; i += 2) {
        const std::uint32_t at = ve::working_text + i;
        if (lbu(rdram, at) == 0) {
            return true;
        }
        if (!is_blank(rdram, at)) {
            return false;
        }
    }
    return true;
}
// Drops the blanks at the end of the working text.
void trim_blanks(std::uint8_t* rdram) {
    std::uint32_t length = 2;
    while (length < ve::text_bytes && lbu(rdram, ve::working_text + length) != 0) {
        length += 2;
    }
    while (length >= 2 && is_blank(rdram, ve::working_text + length - 2)) {
        sb(rdram, ve::working_text + length - 2, 0);
        sb(rdram, ve::working_text + length - 1, 0);
        length -= 2;
    }
}

// Copies the working text to dst: the item's m + 1 bytes, at most the place's room, and a
// terminator at the last byte when the text fills it.
void store_text(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t item) {
    std::uint32_t n = item_byte(rdram, item, ve::item::max_length) + 1u;
    const std::uint32_t room = place_room(item);
    n = n > room ? room : n;
    n = n > ve::text_bytes ? ve::text_bytes : n;
    bool ended = false;
    for (std::uint32_t i = 0; i < n && text::readable(dst + i); ++i) {
        const std::uint8_t c = lbu(rdram, ve::working_text + i);
        ended = ended || c == 0;
        sb(rdram, dst + i, i + 1 == n && !ended ? std::uint8_t{0} : c);
    }
}

// Item 0x5115: the new dated part into the current record, then the record reopened on screen 9.
std::int32_t store_part(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = current_record(rdram);
    if (r == 0) {
        return back_code;
    }
    std::int32_t n = word(rdram, ve::part_number);
    call(rdram, ctx, func_80032220, r, user_record_copy, user_record_bytes);
    sh(rdram, ve::new_part, static_cast<std::uint16_t>(lw(rdram, ve::packed)));
    if (lbu(rdram, ve::new_part_repeat) == 0) {
        if (n > 6) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                call(rdram, ctx, func_80032220, r + 40u + ve::part_bytes * k, r + 20u + ve::part_bytes * k,
                     ve::part_bytes);
            }
        }
    } else {
        --n;
    }
    const std::uint32_t to = call(rdram, ctx, func_800F79D0, r, u32(n));
    call(rdram, ctx, func_80032220, ve::new_part, to, ve::part_bytes);
    if (n < ve::most_parts) {
        sh(rdram, r + ve::record_parts, static_cast<std::uint16_t>(n));
    }
    const std::uint32_t k = lw(rdram, frontend::shell::user_record_index);
    const std::int32_t result = s32(call(rdram, ctx, func_80159678, k | 0x80u));
    call(rdram, ctx, func_80159874, k);
    const std::uint32_t n10 = node_at(rdram, ve::record_screen, 10);
    set_node_u16(rdram, n10, node::state, 0x800);
    for (std::uint32_t j = 0; j < 2; ++j) {
        const std::uint32_t nd = node_at(rdram, ve::record_screen, s32(8 + j));
        const std::uint16_t kind = lhu(rdram, ve::option_rows + 4u * j);
        if (kind == 0) {
            set_node_flags(rdram, nd, node::off, 0);
        } else {
            set_node_flags(rdram, nd, 0, node::skip_mask);
            set_node_u16(rdram, nd, node::kind, kind);
            set_node_u16(rdram, nd, node::prompt, lhu(rdram, ve::option_rows + 4u * j + 2));
        }
    }
    call(rdram, ctx, func_8011E2BC, ve::screen_id, u32(s32(focus(rdram))));
    return result;
}

// Item 0x5113: the record's name stored; screen 11 prepared to list the record's parts.
std::int32_t open_record_list(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = current_record(rdram);
    if (r != 0) {
        sb(rdram, r + ve::record_return, static_cast<std::uint8_t>(ve::screen_id));
    }
    call(rdram, ctx, func_8011E2BC, ve::screen_id, u32(s32(focus(rdram))));
    const std::uint32_t list = screen_record(ve::list_screen);
    set_node_u16(rdram, node_at(rdram, ve::list_screen, 6), node::kind,
                 static_cast<std::uint16_t>(0x7800u + lw(rdram, frontend::shell::user_record_index)));
    sh(rdram, list + screen::state, 0);
    const std::int32_t count = s32(call(rdram, ctx, func_8015BAE8, 0));
    set_word(rdram, ve::list_count, count);
    sh(rdram, list + screen::selected, 0);
    const std::uint32_t n7 = node_at(rdram, ve::list_screen, 7);
    if (count < 7) {
        set_node_flags(rdram, n7, node::off, 0);
    } else {
        set_node_flags(rdram, n7, 0, node::skip_mask);
        set_node_u16(rdram, n7, node::kind, static_cast<std::uint16_t>(0xC00u + lhu(rdram, list + screen::state)));
        set_node_u16(rdram, n7, node::state, static_cast<std::uint16_t>((u32(count) << 8) | 6u));
    }
    return s32(ve::list_screen);
}

// Item 0x5114: the part's name staged, its repeat count taken from the part before when the names
// match, and the editor opened again for the part's date.
void chain_part_date(std::uint8_t* rdram, GuestContext* ctx) {
    text::copy_text(rdram, ve::new_part_name, ve::part_text, ve::new_part_name_bytes - 1);
    const std::int32_t n = word(rdram, ve::part_number);
    const std::uint32_t r = current_record(rdram);
    if (n >= 2 && r != 0) {
        const std::uint32_t e = call(rdram, ctx, func_800F79D0, r, u32(n - 1));
        bool same = true;
        for (std::uint32_t i = 0; i < 12; ++i) {
            const std::uint8_t a = lbu(rdram, ve::new_part_name + i);
            if (a != lbu(rdram, e + 7 + i)) {
                same = false;
                break;
            }
            if (a == 0) {
                break;
            }
        }
        const std::uint8_t before = lbu(rdram, e + 6);
        sb(rdram, ve::new_part_repeat,
           same ? (before >= ve::top_repeat ? before : static_cast<std::uint8_t>(before + 1)) : 0);
    }
    sw(rdram, ve::packed, call(rdram, ctx, func_800F6760));
    call(rdram, ctx, func_80160C94, ve::code::part_date);
}

} // namespace

// Confirm key of screen 23 (a0 = the current screen id): stores the edited value and runs the
// item's follow-up. v0 = 0x200 (back), 11, a0 (stay) or the follow-up's result.
void func_8015CDE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    request_sound(rdram, sound::start);
    const std::uint32_t item = current_item(rdram);
    const std::uint8_t f = item_byte(rdram, item, ve::item::flags);
    std::int32_t result = back_code;
    if (item == ve::code::part_date) {
        result = store_part(rdram, ctx);
    } else if (item == ve::code::slot_date) {
        const std::uint32_t e = open_summary(rdram);
        if (e != 0) {
            sh(rdram, e + ve::summary_date, static_cast<std::uint16_t>(lw(rdram, ve::packed)));
        }
        call_vram(rdram, ctx, ve::via::save_date, lw(rdram, ve::packed));
    } else if (item == ve::code::slot_measure) {
        const std::uint32_t e = open_summary(rdram);
        if (e != 0) {
            sb(rdram, e + ve::summary_measure, static_cast<std::uint8_t>(lw(rdram, ve::packed)));
        }
    } else {
        bool store = true;
        if (only_blanks(rdram)) {
            if (item == ve::code::row_name) {
                guestos::fill_guest(rdram, guestos::sign_extend_addr(ve::working_text), 0, ve::text_bytes);
            } else {
                request_sound(rdram, sound::back);
                result = a0;
                store = false;
            }
        } else {
            trim_blanks(rdram);
        }
        if (store) {
            sw(rdram, ve::text_stored, 1);
            const std::uint32_t dst = call(rdram, ctx, func_8015BE18, item);
            if (dst != 0) {
                call(rdram, ctx, func_800094BC, dst, ve::value_cache_style);
                store_text(rdram, dst, item);
            }
            switch (item) {
            case ve::code::group_name: call_vram(rdram, ctx, ve::via::save_groups); break;
            case ve::code::short_name: call_vram(rdram, ctx, ve::via::save_short_names); break;
            case ve::code::row_name: result = s32(call(rdram, ctx, func_80151840)); break;
            case ve::code::record_name: result = open_record_list(rdram, ctx); break;
            case ve::code::part_name:
                chain_part_date(rdram, ctx);
                result = a0;
                break;
            case ve::code::stage_name:
                sw(rdram, fesave::stage_word, 1);
                call(rdram, ctx, func_8011E2BC, ve::screen_id, u32(s32(focus(rdram))));
                call(rdram, ctx, func_801441F8);
                call(rdram, ctx, func_80144420);
                call(rdram, ctx, func_80145CF8);
                result = s32(call(rdram, ctx, func_801449BC, 0));
                break;
            case ve::code::member_name:
                call(rdram, ctx, func_8011E2BC, ve::screen_id, u32(s32(focus(rdram))));
                set_word(rdram, tvn2::menu::setup::stage_focus_word,
                         word(rdram, tvn2::menu::setup::stage_focus_word) + 1);
                result = s32(call(rdram, ctx, func_801449BC, 0));
                break;
            default: break;
            }
        }
    }
    if (result == back_code && (f & ve::item_flag::back_follow_up) != 0) {
        call(rdram, ctx, func_801500EC, item);
    }
    set_result32(ctx, u32(result));
}

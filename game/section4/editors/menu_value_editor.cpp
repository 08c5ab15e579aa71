// Sub-overlay B: the value editor of screen 23, its item table and its opening. An item code
// (0x5102-0x5117) names a text, a date or a measure and the place its value lives; the opening
// copies that value into the editor's two 34-byte texts, lays out the side keys, the picture, the
// text field and the grid, and puts the cursor on the confirm key. A text from the save or the
// pak is copied at most 33 bytes and always terminated; an item whose table or record index lies
// outside its table has no value place and does not open.
#include "menu_value_editor_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text_support.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::detail::editor;

namespace {

// The s16 y of node n's descriptor, 0 for an absent node or a descriptor outside guest memory.
float descriptor_y(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 4) ? static_cast<float>(lh(rdram, d + descriptor::y)) : 0.0f;
}
void set_shape(std::uint8_t* rdram, std::uint32_t n, std::uint32_t shape) {
    if (n != 0) {
        sw(rdram, n + node::shape, shape);
    }
}

// Entry i of a table of `count` entries at `base`, 0 when i lies outside it.
std::uint32_t entry_of(std::uint32_t base, std::uint32_t bytes, std::int32_t i, std::uint32_t count) {
    return i >= 0 && u32(i) < count ? base + bytes * u32(i) : 0u;
}

// Clears a 34-byte editor text and copies the text at p into it, cut to 33 bytes.
void load_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t to, std::uint32_t p) {
    call(rdram, ctx, func_80032540, to, ve::text_bytes);
    text::copy_text(rdram, to, p, ve::text_bytes - 1);
}

} // namespace

// v0 = the address of item a0's value (its text, or the scratch text of a date or measure), 0
// when the item has none.
void func_8015BE18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t item = reg32(ctx->r4);
    std::uint32_t p = 0;
    switch (item) {
    case 0x5102:
    case ve::code::slot_date:
    case ve::code::slot_measure:
    case ve::code::part_name: p = ve::part_text; break;
    case 0x5103:
    case ve::code::part_date: p = ve::date_text; break;
    case ve::code::option_text: {
        const std::uint32_t n3 = node_at(rdram, ve::option_screen, 3);
        const auto row = static_cast<std::int16_t>(node_u16(rdram, n3, node::home_x));
        const auto column = static_cast<std::int16_t>(node_u16(rdram, n3, node::home_y));
        const std::uint32_t at = ve::option_text_words + 8u * u32(row) + 4u * u32(column);
        p = n3 != 0 && readable(at, 4) ? lw(rdram, at) : 0u;
        break;
    }
    case ve::code::group_name: {
        const std::uint32_t r = lw(rdram, tvn2::menu::setup::member_record);
        p = r != 0 && readable(r, name_record_bytes) ? r + ve::group_name_offset : 0u;
        break;
    }
    case ve::code::short_name: p = call(rdram, ctx, func_800F6ADC, u32(s32(lh(rdram, ve::short_name_index)))); break;
    case ve::code::slot_name:
        p = entry_of(commands::slot_summaries, commands::slot_summary_bytes,
                     static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot)), u32(commands::slot_summary_count));
        break;
    case ve::code::row_name:
        p = entry_of(fesave::entry_records, commands::slot_row_bytes,
                     static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice)),
                     u32(commands::slot_row_count));
        break;
    case ve::code::record_name: {
        const std::uint32_t r = entry_of(fesave::group_table, user_record_bytes,
                                         word(rdram, frontend::shell::user_record_index), ve::record_count);
        p = r != 0 ? r + ve::record_name_offset : 0u;
        break;
    }
    case ve::code::stage_name: p = fesave::roster; break;
    case ve::code::member_name:
        p = entry_of(tvn2::fesave::roster_members, ve::member_text_bytes,
                     word(rdram, tvn2::menu::setup::stage_focus_word), setup::member_count_max);
        break;
    default: break;
    }
    set_result32(ctx, p);
}

// v0 = byte +0 of item a0's table entry (only the low 7 bits of a0 count).
void func_8015BF60(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, item_byte(rdram, reg32(ctx->r4), ve::item::shown));
}

// v0 = byte +1 of item a0's entry: its longest text.
void func_8015BF78(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, item_byte(rdram, reg32(ctx->r4), ve::item::max_length));
}

// v0 = byte +2 of item a0's entry: its flags.
void func_8015BF90(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, item_byte(rdram, reg32(ctx->r4), ve::item::flags));
}

// v0 = byte +3 of item a0's entry: the editor's backdrop.
void func_8015BFA8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, item_byte(rdram, reg32(ctx->r4), ve::item::backdrop));
}

// Grid size of node a0 by the low byte of its kind: the column and row words set; v0 = rows.
void func_8015BFC0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const bool present = readable(n + node::kind, 2) && readable(n + ve::grid::days, 2);
    const std::uint32_t v = present ? lhu(rdram, n + node::kind) & 0xFFu : 0u;
    std::int32_t columns = 15;
    std::int32_t rows = ve::visible_rows;
    if ((v & ve::grid_kind::kanji_bit) != 0) {
        rows = ve::kanji_rows;
    } else if (v == 0x40) {
        columns = 5, rows = 20;
    } else if (v == 0x44) {
        columns = 6, rows = 2;
    } else if (v == 0x45) {
        columns = 7, rows = (lh(rdram, n + ve::grid::days) + 6) / 7;
    } else if (v == 0x48) {
        columns = 6, rows = 6;
    } else if (v == 0x49) {
        columns = 3, rows = 5;
    }
    set_word(rdram, ve::grid_columns, columns);
    set_word(rdram, ve::grid_rows, rows);
    set_result32(ctx, u32(rows));
}

// Prepares screen 23 for item a0: v0 = -1, or 0 when the item has no value place (nothing is
// changed then).
void func_8015C0B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t item = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t p = call(rdram, ctx, func_8015BE18, item);
    if (p == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint8_t f = item_byte(rdram, item, ve::item::flags);
    const std::uint32_t picture = editor_node(rdram, ve::key::picture);
    const std::uint32_t field = editor_node(rdram, ve::key::field);
    const std::uint32_t grid = grid_node(rdram);
    sw(rdram, tvn2::menu::screen23_word, item);
    set_y(rdram, field, descriptor_y(rdram, field));
    if ((f & ve::item_flag::no_picture) != 0) {
        set_node_flags(rdram, picture, node::off, 0);
    } else {
        set_node_flags(rdram, picture, 0, node::skip_mask);
        if ((f & ve::item_flag::record_picture) != 0) {
            set_shape(rdram, picture, ve::shape_record_picture);
            set_node_u16(rdram, picture, node::kind,
                         static_cast<std::uint16_t>(0x78C0u + lw(rdram, frontend::shell::user_record_index)));
            set_y(rdram, picture, descriptor_y(rdram, picture) - 8.0f);
            set_y(rdram, field, descriptor_y(rdram, field) + 8.0f);
        } else if ((f & ve::item_flag::slot_picture) != 0) {
            set_shape(rdram, picture, ve::shape_slot_picture);
            set_node_u16(
                rdram, picture, node::kind,
                static_cast<std::uint16_t>(0x6800 + static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot))));
            set_y(rdram, picture, descriptor_y(rdram, picture) - 8.0f);
        } else {
            set_node_u16(rdram, picture, node::kind, static_cast<std::uint16_t>(0x7D80u | (item & 0x7Fu)));
            set_shape(rdram, picture, ve::shape_item_picture);
            set_y(rdram, picture, descriptor_y(rdram, picture));
        }
    }
    set_node_u16(rdram, field, node::kind, static_cast<std::uint16_t>(0x7D00u | (item & 0x7Fu)));
    if (item == ve::code::part_name) {
        set_node_u16(rdram, field, node::state, static_cast<std::uint16_t>(lw(rdram, ve::part_number)));
    } else if (item == ve::code::row_name) {
        set_node_u16(rdram, field, node::state,
                     static_cast<std::uint16_t>(
                         static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice)) | 0x8000));
    } else if (item == ve::code::member_name) {
        set_node_u16(rdram, field, node::state,
                     static_cast<std::uint16_t>(lw(rdram, tvn2::menu::setup::stage_focus_word)));
    }
    set_word(rdram, ve::part, 0);
    const std::uint32_t record = editor_record();
    std::uint16_t mode = ve::mode::text;
    if ((f & ve::item_flag::date) != 0) {
        mode = ve::mode::date;
        sh(rdram, record + screen::state, mode);
        const std::int32_t v = word(rdram, ve::packed);
        call(rdram, ctx, func_800EA1B4, p, u32(v), 1);
        set_word(rdram, ve::year, ve::first_year + (v / 512) % 100);
        set_word(rdram, ve::month, v / 32 - (v / 512) * 16);
        set_word(rdram, ve::day, v - (v / 32) * 32);
        set_node_u16(rdram, grid, node::kind, ve::grid_kind::years);
        set_node_u16(rdram, grid, node::prompt, ve::prompt::date);
        set_word(rdram, ve::part, 0);
        set_word(rdram, ve::column, 0);
        call(rdram, ctx, func_8015C65C);
    } else if ((f & ve::item_flag::measure) != 0) {
        mode = ve::mode::measure;
        sh(rdram, record + screen::state, mode);
        const std::int32_t v = word(rdram, ve::packed);
        call(rdram, ctx, func_800EA394, p, u32(v), 1);
        set_word(rdram, ve::year, v / 8);
        set_word(rdram, ve::month, (v - 8 * (v / 8)) * 10);
        set_node_u16(rdram, grid, node::kind, ve::grid_kind::measure);
        set_node_u16(rdram, grid, ve::grid::scroll, 0);
        set_node_u16(rdram, grid, node::prompt, ve::prompt::measure);
    } else {
        sh(rdram, record + screen::state, mode);
        set_node_u16(rdram, grid, node::kind, ve::grid_kind::characters);
        set_node_u16(rdram, grid, node::prompt, ve::prompt::text);
    }
    set_word(rdram, ve::column, ve::side_column);
    set_word(rdram, ve::row, ve::key::confirm);
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::uint32_t n = editor_node(rdram, i);
        const std::uint16_t k = lhu(rdram, ve::side_key_kinds + 8u * mode + 2u * u32(i));
        if (k == 0) {
            set_node_flags(rdram, n, node::off, 0);
        } else {
            set_node_u16(rdram, n, node::kind, k);
            set_node_flags(rdram, n, 0, node::skip_mask);
        }
    }
    load_text(rdram, ctx, ve::opened_text, p);
    load_text(rdram, ctx, ve::working_text, p);
    set_focus(rdram, ve::key::confirm);
    const std::uint32_t confirm = editor_node(rdram, ve::key::confirm);
    if (item == ve::code::row_name) {
        set_node_u16(rdram, confirm, node::kind, 0x673);
        set_node_flags(rdram, confirm, 0, node::half_alpha);
    } else {
        set_node_u16(rdram, confirm, node::kind, 0x672);
        if (mode == ve::mode::text && working_empty(rdram)) {
            set_node_flags(rdram, confirm, node::half_alpha, 0);
            if (item == ve::code::part_name) {
                set_word(rdram, ve::row, 0);
                set_word(rdram, ve::column, 0);
                set_focus(rdram, ve::key::grid);
            } else {
                set_focus(rdram, ve::key::cancel);
                set_word(rdram, ve::row, ve::key::cancel);
            }
        } else {
            set_node_flags(rdram, confirm, 0, node::half_alpha);
        }
    }
    const std::uint32_t cancel = editor_node(rdram, ve::key::cancel);
    if (item == ve::code::part_name) {
        set_node_flags(rdram, cancel, node::off, 0);
    } else {
        set_node_flags(rdram, cancel, 0, node::skip_mask);
    }
    if (item == ve::code::part_date) {
        sh(rdram, ve::new_part, 0);
    }
    call(rdram, ctx, func_8015BFC0, grid);
    set_result32(ctx, 0xFFFFFFFFu);
}

// v0 = the address of the two-byte character under the grid cursor, 0 when the grid has no text.
void func_8015C5D4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t grid = grid_node(rdram);
    const std::uint16_t kind = node_u16(rdram, grid, node::kind);
    const std::uint32_t t = call(rdram, ctx, func_80127E84, kind, grid_scroll(rdram));
    if (t == 0) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, grid_cell(rdram, t, kind));
}

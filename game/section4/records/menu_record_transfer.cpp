// Sub-overlay B: screen 10, the record transfer screen: its member list, its opening in the four
// submodes with the Controller Pak check, the pak presence test the screen stage asks every frame,
// the delete callback that the section-2 confirmation runs and the cursor of the two-column grid.
//
// A pak that cannot be used, a pak read that fails (its status in the section-2 status word) and a
// block that cannot be allocated open nothing: the screen stays where it was, so nothing read
// half or not at all can later be written back over the pak. Record and slot numbers are checked
// against the sixteen records and the grid; the member list stops at its block's entries, and the
// cursor tries every slot once at most.
#include "menu_record_transfer_internal.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_value_editor.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::transfer;

namespace {

namespace fs = tvn2::fesave;

constexpr std::uint16_t pak_inserted = 1u; // status byte +2 of port 0's status entry
constexpr std::uint32_t pak_error_message = 0x100u;
constexpr std::uint32_t key_offsets[] = {outcomes::counter::sum, outcomes::counter::first,
                                         outcomes::counter::share}; // s16, orders 1-3

std::uint32_t current_screen_id(const std::uint8_t* rdram) {
    return lhu(rdram, frontend::shell::current_screen);
}

// The pak cannot be used or was not read: the error state with `status`, and no screen change.
std::uint32_t pak_failed(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t status) {
    sw(rdram, frontend::shell::argument_b, status);
    call(rdram, ctx, func_800F51D4);
    call_vram(rdram, ctx, commands::open_message, status | pak_error_message, 0);
    call(rdram, ctx, func_80166C34, u32(-30));
    return current_screen_id(rdram);
}

void place_grid(std::uint8_t* rdram) {
    const std::uint32_t n8 = node10(rdram, grid_node);
    set_node_u16(rdram, n8, node::state, 1);
    set_node_u16(rdram, n8, node::home_x, 0);
    set_node_flags(rdram, n8, node::off, 0);
    if (n8 != 0) {
        sw(rdram, n8 + node::shape, node_shape_entry(47));
        set_y(rdram, n8, static_cast<float>(home(rdram, n8, descriptor::y)));
    }
}

// A list on node 8: its shape, kind, position at the top and shown.
void place_list(std::uint8_t* rdram, std::uint32_t shape, std::uint16_t kind) {
    const std::uint32_t n8 = node10(rdram, grid_node);
    if (n8 != 0) {
        sw(rdram, n8 + node::shape, shape);
        set_y(rdram, n8, 0.0f);
    }
    set_node_u16(rdram, n8, node::kind, kind);
    set_node_flags(rdram, n8, 0, node::skip_mask);
}
void set_list_range(std::uint8_t* rdram, std::int32_t count, std::int32_t highest) {
    const std::uint32_t n8 = node10(rdram, grid_node);
    set_node_u16(rdram, n8, node::state, static_cast<std::uint16_t>(count));
    set_node_u16(rdram, n8, node::home_x, 0);
    set_node_u16(rdram, n8, node::home_y, static_cast<std::uint16_t>(highest));
}

// Opens submode 0 or 1 once the pak answered; the current screen id when it cannot be read or a
// block is missing, else 10.
std::uint32_t open_grid(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    const std::uint32_t n6 = node10(rdram, left_header), n7 = node10(rdram, left_header + 1);
    if (s == 0) {
        call_vram(rdram, ctx, value_editor::via::restore_records);
        place_grid(rdram);
        set_node_u16(rdram, n6, node::kind, 0x7A00);
        call_vram(rdram, ctx, fesave::routine::pak_records_read, 0);
        // The read answers only in the status word: a failed read leaves records 8-15 as they
        // were (cleared), and a transfer would write them back over the pak.
        if (const std::uint32_t status = lw(rdram, fesave::result_word); status != 0) {
            return pak_failed(rdram, ctx, status);
        }
        set_node_u16(rdram, n7, node::kind, 0x7A01);
    } else {
        const bool had_outcomes = lw(rdram, fs::outcome_table_word) != 0;
        call(rdram, ctx, func_8000AAAC);
        call(rdram, ctx, func_800FAFC0);
        // The blocks the characters are read into and copied between: what was taken for this
        // opening goes again when one is missing or the read fails.
        const auto give_back = [&] {
            call(rdram, ctx, func_8000ABFC);
            if (!had_outcomes) {
                call(rdram, ctx, func_800FB030);
            }
        };
        if (lw(rdram, tvn2::edited_card_block) == 0 || lw(rdram, tvn2::edited_profile_block) == 0 ||
            lw(rdram, fs::outcome_table_word) == 0) {
            give_back();
            return current_screen_id(rdram);
        }
        sh(rdram, mode_word, character_mode);
        place_grid(rdram);
        set_node_u16(rdram, n6, node::kind, 0x7A80);
        call_vram(rdram, ctx, fesave::routine::pak_characters_read, 0);
        if (const std::uint32_t status = lw(rdram, fesave::result_word); status != 0) {
            give_back();
            return pak_failed(rdram, ctx, status);
        }
        set_node_u16(rdram, n7, node::kind, 0x7A81);
    }
    set_node_u16(rdram, n7, node::state, 8);
    set_node_flags(rdram, n7, 0, node::half_alpha);
    sw(rdram, setup::swap::first, 1);
    sh(rdram, focus_word, 0);
    for (const std::uint32_t w : records::swap_words) {
        sw(rdram, w, 0);
    }
    for (const std::uint32_t w : {picked_word, opened_word, row_word, column_word}) {
        set_word(rdram, w, -1);
    }
    return screen_id;
}

// The six buttons of submode s from the button table; node 9 hidden.
void place_buttons(std::uint8_t* rdram, std::uint32_t s) {
    set_node_flags(rdram, node10(rdram, marker_node), node::off, 0);
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t n = node10(rdram, s32(i));
        if (n == 0) {
            continue;
        }
        const std::uint32_t e = records::button_table + records::button_row_bytes * s + 4u * i;
        const std::uint16_t kind = lhu(rdram, e);
        if (kind == 0) {
            set_node_flags(rdram, n, node::off, 0);
            continue;
        }
        set_node_flags(rdram, n, 0, node::skip_mask);
        set_node_u16(rdram, n, node::kind, kind);
        set_node_u16(rdram, n, node::prompt, lhu(rdram, e + 2));
        if (s == 2 && i < 4) {
            swf(rdram, n + node::x, static_cast<float>(-78 + 52 * s32(i)));
            sw(rdram, n + node::shape, node_shape_entry(56));
        } else {
            const std::uint32_t d = lw(rdram, n + node::descriptor);
            const bool known = readable(d, descriptor_bytes);
            swf(rdram, n + node::x, static_cast<float>(known ? lh(rdram, d + descriptor::x) : 0));
            sw(rdram, n + node::shape,
               node_shape_table + node_shape_bytes * (known ? lbu(rdram, d + descriptor::shape) : 0u));
        }
    }
}

// The sort key of listed member `m` for order pass `pass` (1-3), 0 outside the table.
std::int16_t member_key(const std::uint8_t* rdram, std::uint32_t table, std::uint8_t m, std::uint32_t pass) {
    if (m >= fs::outcome_entries) {
        return 0;
    }
    return lh(rdram, table + small_record_bytes * m + key_offsets[pass - 1]);
}

} // namespace

// Lists the available members of the 17 groups into the byte list (word 0x80108CBC), then sorts
// it in a0 passes (at most 3) by the s16 +6, +0 and +8 of their 10-byte records, each pass in
// descending order. v0 = the number listed (0 without the save-derived blocks).
void func_8015A150(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t order = s32(reg32(ctx->r4));
    const std::uint32_t list = lw(rdram, fs::outcome_order_word);
    const std::uint32_t table = lw(rdram, fs::outcome_table_word);
    std::uint32_t c = 0;
    if (list == 0 || table == 0) {
        set_result32(ctx, 0);
        return;
    }
    for (std::uint32_t g = 0; g < tvn2::character_group_count; ++g) {
        const std::uint32_t group = tvn2::character_group_table + tvn2::character_group_bytes * g;
        const std::uint32_t members =
            std::min<std::uint32_t>(lhu(rdram, group + tvn2::group_count_field), tvn2::group_pairs);
        for (std::uint32_t j = 0; j < members && c < fs::outcome_entries; ++j) {
            const std::uint32_t code = call(rdram, ctx, func_8000A2FC, g, j);
            if (call(rdram, ctx, func_8000A2B0, code) == 0) {
                continue;
            }
            const std::uint32_t k = call(rdram, ctx, func_8000A3AC, code);
            if (k == 0 || call(rdram, ctx, func_800F4668, k - 1) != 0) {
                sb(rdram, list + c, static_cast<std::uint8_t>(call(rdram, ctx, func_8000A354, g, j)));
                ++c;
            }
        }
    }
    for (std::int32_t pass = 1; pass <= std::min(order, 3); ++pass) {
        for (std::int32_t i = s32(c) - 2; i >= 0; --i) {
            for (std::int32_t m = s32(c) - 1; m > i; --m) {
                const std::uint8_t a = lbu(rdram, list + u32(i)), b = lbu(rdram, list + u32(m));
                if (member_key(rdram, table, a, u32(pass)) < member_key(rdram, table, b, u32(pass))) {
                    sb(rdram, list + u32(i), b);
                    sb(rdram, list + u32(m), a);
                }
            }
        }
    }
    set_result32(ctx, c);
}

// Opens screen 10 in submode a0 (0 records, 1 characters, 2 the member list, 3 the history rows).
// v0 = 10, or the current screen id when submodes 0 and 1 cannot use or read the pak, when a
// block is missing, or for a submode outside 0-3.
void func_8015A3D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    if (s > 3) {
        set_result32(ctx, current_screen_id(rdram));
        return;
    }
    std::uint32_t result = screen_id;
    const std::uint32_t n6 = node10(rdram, left_header), n7 = node10(rdram, left_header + 1);
    if (s <= 1) {
        std::uint32_t r = call_vram(rdram, ctx, fesave::routine::pak_check, 0);
        if (r != 0) {
            sw(rdram, frontend::shell::argument_b, r);
            r = call_vram(rdram, ctx, fesave::routine::pak_check, 0);
        }
        if (r != 0) {
            result = pak_failed(rdram, ctx, r);
        } else {
            sw(rdram, frontend::shell::argument_b, 0);
            result = open_grid(rdram, ctx, s);
        }
        set_node_flags(rdram, n6, 0, node::skip_mask);
        set_node_flags(rdram, n7, 0, node::skip_mask);
        if (result != screen_id) {
            set_result32(ctx, result);
            return;
        }
    } else {
        call(rdram, ctx, func_800FAFC0);
        if (lw(rdram, fs::outcome_table_word) == 0) {
            set_result32(ctx, current_screen_id(rdram));
            return;
        }
        if (s == 2) {
            sh(rdram, mode_word, 2);
            place_list(rdram, node_shape_entry(47), 0x3300);
            const std::int32_t count = s32(call(rdram, ctx, func_8015A150, 0));
            set_list_range(rdram, count, count - 8);
            sh(rdram, focus_word, 0);
        } else {
            place_list(rdram, node_shape_entry(20), 0x3400);
            std::int32_t n = 0;
            while (u32(n) < entry_list_history_rows &&
                   lhu(rdram, fesave::entry_records + entry_list_bytes * u32(n) + entry_list::codes) != 0) {
                ++n;
            }
            set_list_range(rdram, n, n >= 5 ? n - 4 : 0);
            sh(rdram, focus_word, 4);
        }
        set_node_flags(rdram, n6, node::off, 0);
        set_node_flags(rdram, n7, node::off, 0);
    }
    place_buttons(rdram, s);
    sh(rdram, mode_word, static_cast<std::uint16_t>(s));
    set_result32(ctx, result);
}

// v0 = -1 while a Controller Pak is in port 0 (status byte +2 of its status entry is 1), else
// 0x200; a status entry outside guest memory reads as no pak.
void func_8015ACE0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t entry = lw(rdram, controllers::pad_state_of(0) + controllers::pad::status_entry);
    const bool present = readable(entry + 2, 1) && lbu(rdram, entry + 2) == pak_inserted;
    set_result32(ctx, present ? 0xFFFFFFFFu : u32(back_code));
}

// Deletes record a0 (0-15) after its confirmation: the record cleared and its side marked
// changed. Any other number deletes nothing. v0 = 0.
void func_8015AD00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    if (k < saved_record::count) {
        add_mode(rdram, side_bit(k, 8));
        guestos::fill_guest(rdram, guestos::sign_extend_addr(record_at(k)), 0, user_record_bytes);
    }
    set_result32(ctx, 0);
}

// Moves the grid cursor by the buttons a0: up and down by a row (into the other column past
// either end), right and left by eight rows. A slot that is the picked source, or in submode 0 a
// marked record (unless the tool opens), is passed in the direction of movement; a press without
// direction on such a slot moves down in the upper half of a column and up in the lower. When no
// slot can be taken the cursor stays. v0 = 10 when a direction was applied, else -1.
void func_8015B7E8(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t b = reg32(ctx->r4);
    const bool characters = (mode(rdram) & character_mode) != 0;
    const std::int32_t n = characters ? 16 : 8;
    const std::uint32_t tool_at = node_u16(rdram, node10(rdram, tool_node), node::state);
    const std::uint16_t tool = node_u16(rdram, node10(rdram, s32(tool_at)), node::kind);
    const std::int32_t old_column = word(rdram, column_word), old_row = word(rdram, row_word);
    const std::int32_t picked = word(rdram, picked_word);
    std::int32_t column = old_column, row = old_row, slot = 0;
    std::uint32_t result = 0xFFFFFFFFu;
    bool accepted = false;
    for (std::int32_t tries = 0; tries < 2 * n && !accepted; ++tries) {
        if ((b & button::d_up) != 0) {
            row -= 1;
        } else if ((b & button::d_down) != 0) {
            row += 1;
        } else if ((b & button::d_right) != 0) {
            row += 8;
        } else if ((b & button::d_left) != 0) {
            row -= 8;
        }
        if ((b & (button::d_up | button::d_down | button::d_right | button::d_left)) != 0) {
            result = screen_id;
        }
        if (row < 0) {
            row += n;
            column -= 1;
        } else if (row >= n) {
            row -= n;
            column += 1;
        }
        if (column > 1) {
            column = 0;
        } else if (column < 0) {
            column = 1;
        }
        slot = column * n + row;
        // The words are shared with screen 8's swap, so a row may lie beyond what one wrap brings
        // back: such a slot has no record, whose mark could be read.
        const bool record_slot = row >= 0 && row < n;
        accepted = slot != picked && (characters || tool == open_tool ||
                                      (record_slot && call(rdram, ctx, func_801593C4, u32(slot), 1) == 0));
        if (!accepted && (b & (button::d_down | button::d_up)) == 0) {
            b |= row % 8 < 4 ? button::d_down : button::d_up;
        }
    }
    if (!accepted) {
        set_result32(ctx, result);
        return;
    }
    set_word(rdram, column_word, column);
    set_word(rdram, row_word, row);
    sh(rdram, focus_word, static_cast<std::uint16_t>(column + left_header));
    const std::uint32_t n8 = node10(rdram, grid_node);
    if (!characters) {
        set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(0x7800 + slot));
        const std::uint32_t mark =
            column == 0 && row >= 0 && row < n ? call(rdram, ctx, func_801593C4, u32(row), 0) : 0u;
        set_node_u16(rdram, n8, node::home_x, static_cast<std::uint16_t>(mark));
        set_node_u16(rdram, node10(rdram, marker_node), node::kind, static_cast<std::uint16_t>(0x7900 + slot));
    } else {
        const std::uint32_t code = (column == 0 ? cartridge_code : pak_code) + u32(row);
        set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(0x3100 + call(rdram, ctx, func_8000A2B0, code)));
    }
    if (column != old_column || row != old_row) {
        request_sound(rdram, sound::value);
    }
    set_result32(ctx, result);
}

// Sub-overlay B: screen 12's slot, row and node routines. They slide screen 12's nodes in and
// out, show the slot nodes by the mode, count the used rows and choose one for the row list, load
// the three slot summaries for command 0x405, pick the choice set of the first open row, credit a
// finished match's points to the open slot and stamp its row, and push screen 12 onto the history.
//
// The slot byte, the chosen row and the restored grade are save data: a slot outside 0-2 and a row
// outside 0-9 read slot 0 and row 0, and a grade past the table's five entries reads the last one.
#include "../menu_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

void set_depth(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t x, std::int32_t delta) {
    if (x != 0) {
        call(rdram, ctx, func_8011A2E0, x, u32(delta));
    }
}

} // namespace

// Slides node a0 in (a1 non-zero: shown at once and fast; zero: slowly, fading in), or with a0 = 0
// slides the shown nodes 4-6 in slowly from y = a1. No result.
void func_8014F748(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = reg32(ctx->r4);
    const std::int32_t a1 = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    if (x != 0) {
        swf(rdram, x + node::y, s12::start_y);
        if (a1 != 0) {
            sb(rdram, x + node::alpha, 0xFF);
            set_node_flags(rdram, x, 0, node::skip_mask);
            reset_motion(rdram, x, style_fast, 0x50);
            set_depth(rdram, ctx, x, 0);
        } else {
            reset_motion(rdram, x, style_slow, 0x30);
            set_depth(rdram, ctx, x, 1);
        }
        return;
    }
    for (std::int32_t k = 4; k <= 6; ++k) {
        const std::uint32_t n = n12(rdram, k);
        if (n != 0 && lbu(rdram, n + node::alpha) != 0) {
            call(rdram, ctx, func_8014F748, n, 0);
            swf(rdram, n + node::y, static_cast<float>(a1));
        }
    }
}

// The three slot nodes 7-9 for slot a0 (-1 none) by mode a1: negative places them (the chosen one
// alone shown) with the kinds of the mode, zero brings the chosen one back and shows the others,
// positive slides the chosen one away and fades the others. No result.
void func_8014F858(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t s = s32(reg32(ctx->r4));
    const std::int32_t m = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    const bool saves = call(rdram, ctx, func_8011BB50_s4) == 11;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::uint32_t x = n12(rdram, s12::first_slot_node + i);
        if (x == 0) {
            continue;
        }
        if (m < 0) {
            if (s < 0) {
                set_node_flags(rdram, x, 0, node::skip_mask);
                swf(rdram, x + node::x, static_cast<float>(resource_x(rdram, x)));
                swf(rdram, x + node::y, static_cast<float>(resource_y(rdram, x)));
                set_depth(rdram, ctx, x, 0);
            } else if (i == s) {
                swf(rdram, x + node::y, s12::start_y);
                sh(rdram, x + node::kind, static_cast<std::uint16_t>(s12::slot_kind_saves + i));
                sw(rdram, x + node::shape, value_editor::shape_slot_picture);
                set_node_flags(rdram, x, 0, node::skip_mask);
                set_depth(rdram, ctx, x, -2);
            } else {
                set_node_flags(rdram, x, node::off, 0);
            }
            const std::uint16_t base = saves ? s12::slot_kind_saves : s12::slot_kind_stages;
            sh(rdram, x + node::kind, static_cast<std::uint16_t>(base + i));
            sw(rdram, x + node::shape, saves ? value_editor::shape_slot_picture : s12::slot_shapes_stages);
        } else if (m == 0) {
            set_depth(rdram, ctx, x, 0);
            if (i != s) {
                set_node_flags(rdram, x, 0, node::fade_out);
            } else {
                reset_motion(rdram, x, style_fast, 0x50);
            }
        } else if (i != s) {
            set_depth(rdram, ctx, x, 1);
            set_node_flags(rdram, x, node::fade_out, 0);
        } else {
            set_depth(rdram, ctx, x, -2);
            reset_motion(rdram, x, style_slow, 0x10);
        }
    }
}

// Chooses a row of the row list: a0 = -1 the last used row, -2 the first open row, else that row.
// Sets the chosen row and the row list's marker and last-row index. v0 = the row. Any other
// request is taken as it stands; the readers and writers of a row index outside 0-9 touch no row.
void func_8014FA6C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t request = s32(reg32(ctx->r4));
    std::int32_t n = 0;
    while (n < 10 && lhu(rdram, row_of(n) + s12::row::codes) != 0) {
        ++n;
    }
    if (n == 10 || panel_state(rdram) == s12::panel_open) {
        n -= 1;
    }
    const std::uint32_t list = n12(rdram, s12::row_list);
    set_node_u16(rdram, list, node::state, static_cast<std::uint16_t>(n));
    std::int32_t r = request;
    if (request == -1) {
        r = n;
    } else if (request == -2) {
        r = n;
        for (std::int32_t k = 0; k <= n && k < 10; ++k) {
            if (lbu(rdram, row_of(k) + s12::row::mark) == 0) {
                r = k;
                break;
            }
        }
        if (n < 0 && lbu(rdram, row_of(0) + s12::row::mark) == 0) {
            r = 0;
        }
    }
    sb(rdram, tvn2::frontend::shell::user_record_choice, static_cast<std::uint8_t>(r));
    place_row_marker(rdram, r);
    set_result32(ctx, u32(r));
}

// Command 0x405: opens screen 12 on slot 0 with the three slot summaries loaded and the rows
// cleared. v0 = 12.
void func_8014FB80(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sb(rdram, tvn2::frontend::shell::user_record_choice, 0);
    sb(rdram, tvn2::fesave::selected_slot, 0);
    set_panel_state(rdram, s12::panel_slots);
    for (std::uint32_t s = 0; s < 3; ++s) {
        call(rdram, ctx, func_800F9564, s, summary_of(s32(s)));
    }
    call(rdram, ctx, func_80032540, tvn2::fesave::entry_records, s12::rows_bytes);
    call(rdram, ctx, func_8014FA6C, u32(-1));
    for (std::int32_t k = 0; k <= 6; ++k) {
        set_node_flags(rdram, n12(rdram, k), node::off, 0);
    }
    call(rdram, ctx, func_8014F858, u32(-1), u32(-1));
    show_choice(rdram, 0, 0);
    set_focus12(rdram, 7);
    set_result32(ctx, s12::screen);
}

// Picks the choice set of the first open row: its set-up (set 12), an empty row (set 14) or, when
// every row is played, the finished list (set 11) with no row marked. No result.
void func_8014FCB4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t r = s32(call(rdram, ctx, func_8014FA6C, u32(-2)));
    const std::uint32_t row = row_of(r);
    if (lbu(rdram, row + s12::row::mark) == 0) {
        if (lbu(rdram, row + s12::row::record_kind) != 0xFF) {
            show_choice(rdram, 12, 0);
        } else {
            show_choice(rdram, 14, 0);
            set_focus12(rdram, s12::first_choice);
        }
        return;
    }
    show_choice(rdram, 11, 0);
    const std::uint32_t list = n12(rdram, s12::row_list);
    set_node_u8(rdram, list, node::edited, 0xFF);
    sb(rdram, tvn2::frontend::shell::user_record_choice, 0xFF);
    set_node_flags(rdram, list, 0x0008, 0);
    set_focus12(rdram, s12::first_choice);
}

// Screen 12 after a match of the save-slot mode, outcome a0 (0: none): the open slot reloaded, its
// points credited, the chosen row stamped, the slot saved and the unlock award run. v0 = 12 or the
// award's answer. A slot byte outside 0-2 loads, credits and saves no summary (there are three),
// and shows none of the three slot nodes.
void func_8014FE88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t o = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t slot_byte = lbu(rdram, tvn2::fesave::selected_slot);
    const bool known = slot_byte < 3;
    const std::int32_t s = known ? static_cast<std::int32_t>(slot_byte) : 0;
    const std::uint32_t sum = summary_of(s);
    if (known) {
        call(rdram, ctx, func_800F9564, u32(s), sum);
    }
    set_panel_state(rdram, s12::panel_open);
    for (std::int32_t k = 0; k <= 3; ++k) {
        set_node_flags(rdram, n12(rdram, k), node::off, 0);
    }
    set_node_flags(rdram, n12(rdram, s12::row_list), 0, node::skip_mask);
    set_node_flags(rdram, n12(rdram, s12::banner_a), node::off, 0);
    set_node_flags(rdram, n12(rdram, s12::banner_b), node::off, 0);
    call(rdram, ctx, func_8014F858, slot_byte, u32(-1));
    std::uint32_t result = s12::screen;
    if (o != 0) {
        const std::int32_t w = s32(lw(rdram, s12::gain_word));
        if (w >= 0 && known) {
            const std::int32_t c = lhu(rdram, grade_entry(rdram, sum) + s12::grade::ceiling);
            const std::uint32_t at = s12::gains + u32(w);
            const std::int32_t p = readable(at, 1) ? static_cast<std::int8_t>(lbu(rdram, at)) : 0;
            // The sum is kept to 16 bits and compared unsigned: a loss past the points wraps to a
            // large value, which the ceiling then takes.
            std::uint16_t points = static_cast<std::uint16_t>(lhu(rdram, sum + s12::summary::points) + c * p / 100);
            if (points == 0) {
                points = 1;
            }
            if (points > c) {
                points = static_cast<std::uint16_t>(c);
            }
            sh(rdram, sum + s12::summary::points, points);
        }
        stamp_row(rdram, ctx, row_to_write(chosen_row(rdram)), o);
        if (known) {
            call(rdram, ctx, func_800F92AC, u32(s), sum);
        }
        result = call5(rdram, ctx, func_80157A34, 0, 9, s12::screen, 0, s12::screen);
    }
    set_focus12(rdram, s12::first_choice);
    call(rdram, ctx, func_8014FCB4);
    set_result32(ctx, result);
}

// Pushes screen 12 onto the history with the view of the open slot as its sub-value (empty, no
// number, no value, or stored; a stored slot below grade 5 also shows choice set 6). No result.
void func_801500EC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_node_flags(rdram, selected_of(rdram, s12::record), 0, node::skip_mask);
    const std::uint32_t sum = current_summary(rdram);
    std::uint32_t b = 0;
    if (lbu(rdram, sum + s12::summary::used) != 0) {
        if (lhu(rdram, sum + s12::summary::number) == 0) {
            b = 1;
        } else if (lbu(rdram, sum + s12::summary::value) == 0xFF) {
            b = 2;
        } else {
            b = 3;
            if (lbu(rdram, sum + s12::summary::grade) < 5) {
                show_choice_set(rdram, 6, 0x506);
                b = 10;
            }
        }
    }
    pop_history(rdram);
    call(rdram, ctx, func_8011E2BC, s12::screen, b);
}

// Places nodes 0-3 round anchor node a0 by the offset table and starts their motion: a1 = 0 fast
// and shown, non-zero slowly. No result.
void func_80150234(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    const std::uint32_t a1 = reg32(ctx->r5);
    if (a == 0) {
        return;
    }
    for (std::int32_t k = 0; k <= 3; ++k) {
        const std::uint32_t x = n12(rdram, k);
        if (x == 0) {
            continue;
        }
        const std::uint32_t o = s12::offsets + 4u * u32(k);
        swf(rdram, x + node::x, lwf(rdram, a + node::x) + static_cast<float>(static_cast<std::int16_t>(lhu(rdram, o))));
        swf(rdram, x + node::y,
            lwf(rdram, a + node::y) + static_cast<float>(static_cast<std::int16_t>(lhu(rdram, o + 2))));
        const std::uint16_t f = lhu(rdram, x + node::flags);
        if (a1 == 0) {
            set_motion_style(rdram, x, style_fast);
            sh(rdram, x + node::flags, static_cast<std::uint16_t>((f & 0xFF00u) | 0x50u));
            sb(rdram, x + node::alpha, 0xFF);
        } else {
            set_motion_style(rdram, x, style_slow);
            sh(rdram, x + node::flags, static_cast<std::uint16_t>((f | 0x30u) & 0xFF3Fu));
        }
    }
}

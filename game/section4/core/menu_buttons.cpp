// Sub-overlay B: what START and B do on the current menu screen. Each handler answers a result
// code for the screen logic (a screen id, 512 back, a command) and may move the cursor or request
// a sound; a cursor target wins over the START sound.
//
// Node indexes the tables name may lie outside a screen built from modded tables: such a node
// reads as absent (kind, value and flags 0, action -1) and writes to it are skipped.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

struct Handler {
    std::uint8_t* rdram;
    GuestContext* ctx;
    std::uint32_t rec;
    std::uint32_t s;   // current screen id
    std::int16_t cur;  // cursor node index
    std::uint32_t sel; // selected node, 0 when absent
    std::int32_t r;
    std::int32_t k = -1;

    std::uint32_t n(std::int32_t i) const { return node_at(rdram, s, i); }
    std::uint16_t kind(std::uint32_t node) const { return node_u16(rdram, node, node::kind); }
    std::uint16_t val(std::uint32_t node) const { return node_u16(rdram, node, node::state); }
    std::int32_t cmd(std::uint32_t node) const { return action_of(rdram, node); }
    std::uint32_t nib(std::int32_t i) const { return node_u16(rdram, n(i), node::flags) & node::skip_mask; }
    std::uint16_t flags10() const { return lhu(rdram, rec + screen::state); }
    void push(std::uint32_t node_index) { call(rdram, ctx, func_8011E2BC, s, node_index); }
    void push() { push(u32(cur) & 0xFFu); }
    void single() {
        if (lh(rdram, frontend::shell::history_count) == 0) {
            sh(rdram, history, static_cast<std::uint16_t>(s | (u32(cur) << 8)));
            sh(rdram, frontend::shell::history_count, 1);
        }
    }
    void copy_value_into(std::uint32_t node) {
        set_node_u8(rdram, node, node::edited, static_cast<std::uint8_t>(lhu(rdram, copied_value)));
    }
    // Push, then the selected node's action code as the result.
    void path_b() {
        push();
        r = cmd(n(cur));
        if (r == 14) {
            request_sound(rdram, sound::start);
        }
    }
    std::int32_t via(std::uint32_t vram, std::uint32_t a0 = 0) { return s32(call_vram(rdram, ctx, vram, a0)); }
    std::int32_t direct(NativeFunction fn, std::uint32_t a0 = 0) { return s32(call(rdram, ctx, fn, a0)); }
    std::int32_t finish() {
        if (r == 14) {
            request_sound(rdram, sound::start);
        }
        if (k >= 0) {
            request_sound(rdram, sound::cursor);
            sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(k));
        }
        return r;
    }
};

Handler make(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec) {
    const std::uint32_t s = current_id(rdram);
    return Handler{rdram, ctx, rec, s, lh(rdram, rec + screen::selected), selected_of(rdram, rec), s32(s)};
}

void start_table(Handler& h, std::int32_t a1) {
    std::uint8_t* rdram = h.rdram;
    const std::uint32_t sel = h.sel;
    switch (h.s) {
    case 1:
    case 32:
    case 33: break;
    case 2:
        h.push();
        h.r = h.direct(func_80160C94, 0x510C);
        request_sound(rdram, sound::confirm);
        break;
    case 8:
    case 12:
        if (lh(rdram, frontend::shell::history_count) == 0) {
            h.single();
            h.r = 14;
        }
        break;
    case 10:
        if (h.kind(sel) == 0x637) {
            h.path_b();
        } else if (h.cmd(sel) == 0x44E) {
            h.direct(func_8015AD70, 7);
        } else if (h.kind(sel) == 0x634 || (h.nib(4) != 0 && h.nib(5) != 0)) {
            h.push();
            h.direct(func_80166C34, 30);
            h.r = back_code;
        } else {
            h.k = 4;
        }
        break;
    case 14:
        if (h.kind(sel) == 0x634) {
            h.push();
            h.r = 0x41F;
        } else if (h.val(sel) != 0) {
            call(h.rdram, h.ctx, func_801494CC, 14, 14);
        } else {
            h.k = h.kind(h.n(8)) == 0x634 ? 8 : 9;
        }
        break;
    case 15:
        if (h.cur == 4) {
            h.push(4);
            h.r = back_code;
        } else if (h.flags10() != 0 || h.val(sel) == 0) {
            h.k = 4;
        } else {
            call(h.rdram, h.ctx, func_801494CC, 15, 15);
        }
        break;
    case 17:
        if (h.cur == 12) {
            h.push(12);
            h.r = 0x41D;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0) {
            h.direct(func_8014A348);
        } else if (h.nib(12) == 0) {
            h.k = 12;
        }
        break;
    case 19:
    case 20: h.direct(func_8014D830, h.s); break;
    case 24:
        if (h.cur == 7) {
            h.push(7);
            h.r = 0x423;
        } else {
            h.k = 7;
        }
        break;
    case 25:
        if (h.cur == 9) {
            h.push(9);
            h.r = 0x427;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0) {
            h.r = h.direct(func_80160C94, 25);
        } else {
            h.k = 9;
        }
        break;
    case 26: {
        const std::int32_t v = h.cmd(sel);
        if (v >= 0x429 && v <= 0x42C) {
            h.k = 14;
        } else if (v == 0x42D) {
            sw(rdram, frontend::shell::scene_layout, u32(-s32(node_u8(rdram, sel, node::variant)) - 15));
            if (h.direct(func_80162A24) == 0) {
                h.direct(func_8016309C, 2);
                h.push();
                request_sound(rdram, sound::start);
                h.r = back_code;
            }
        } else if (h.kind(sel) == 0x638) {
            h.k = 14;
        } else {
            h.path_b();
        }
        break;
    }
    case 27: {
        const std::int32_t v = h.cmd(sel);
        if (v == 0x430 || h.kind(sel) == 0x638) {
            h.k = 9;
        } else if (v == 0x434) {
            h.path_b();
        } else {
            sh(rdram, h.rec + screen::state, static_cast<std::uint16_t>(h.flags10() | 0x8000u));
        }
        break;
    }
    case 28:
        if (h.cmd(sel) == 0x43A && h.kind(sel) != 0x638) {
            h.path_b();
        } else if (h.cmd(sel) == 0x436 && h.val(sel) != 0) {
            h.direct(func_80164CCC, 0x436);
        } else {
            h.k = 21;
        }
        break;
    case 29:
        if (h.cmd(sel) == 0x43D && h.kind(sel) != 0x638) {
            h.path_b();
        } else if (h.kind(sel) == 0x623A) {
            h.k = 12;
        } else if (h.cmd(sel) == 0x43B && h.val(sel) != 0) {
            h.r = h.direct(func_80165920);
        } else {
            h.k = 12;
        }
        break;
    default:
        if (a1 == 0x442) {
            h.r = 0x442;
        } else if (a1 == 0x450) {
            if (lw(rdram, tvn2::fesave::stage_word) >= 16u) {
                h.push();
                h.r = 14;
            }
        } else if (a1 == 0x400) {
            sw(rdram, idle_frame_counter, 0);
            if ((lhu(rdram, frontend::pad_held) & button::z) != 0) {
                sw(rdram, frontend::shell::state_word, 70);
                sw(rdram, frontend::shell::state_frames, 0);
                sw(rdram, frontend::shell::sub_state, 1);
            } else {
                h.r = 0x400;
            }
        }
        break;
    }
}

void b_table(Handler& h) {
    std::uint8_t* rdram = h.rdram;
    const std::uint32_t sel = h.sel;
    const auto copy_and_place = [&](std::uint32_t screen_id) {
        h.copy_value_into(sel);
        call(h.rdram, h.ctx, func_801494CC, screen_id, screen_id);
        request_sound(rdram, sound::back);
    };
    switch (h.s) {
    case 6:
        if (h.cur == 5) {
            h.r = back_code;
        } else if (node_u8(rdram, h.n(4), node::edited) == 0) {
            h.k = 5;
        }
        break;
    case 8:
        if (h.cmd(sel) == 0x440) {
            if (s32(lw(rdram, tvn2::menu::setup::swap::first)) < 0) {
                h.k = lw(rdram, setup_step_word) == 2 && h.val(h.n(0)) != 0 ? 22 : 20;
                sh(rdram, tvn2::frontend::shell::pair_first, 0xFFFF);
            } else {
                h.r = s32(call(rdram, h.ctx, func_80148498, u32(-0x440)));
            }
        } else if (h.kind(sel) == 0x637) {
            h.r = s32(call(rdram, h.ctx, func_80148498, u32(-0x43F)));
        } else if (h.kind(sel) == 0x63D || h.kind(sel) == 0x63E) {
            h.k = 20;
        } else if (lh(rdram, frontend::shell::history_count) != 0) {
            h.r = back_code;
        } else {
            h.single();
            h.r = 14;
        }
        break;
    case 10:
        if (h.kind(sel) == 0x638) {
            h.push();
            h.r = h.direct(func_8015AD70, 0x638);
        } else if (h.cmd(sel) == 0x44E) {
            h.direct(func_8015AD70, 7);
        } else if (h.kind(sel) == 0x634) {
            if ((h.flags10() & 0xFu) == 0) {
                h.direct(func_8015AD70, 7);
            } else {
                h.r = back_code;
            }
        } else if (h.nib(4) == 0 || h.nib(5) == 0) {
            h.k = h.nib(5) == 0 ? 5 : 4;
        } else {
            h.r = back_code;
        }
        break;
    case 12: {
        const std::uint16_t f = lhu(rdram, list_flags);
        if ((h.cur < 10 && f != 0) || ((f & 0x200u) != 0 && h.cur == 11)) {
            h.k = 10;
        } else if ((f & 0x400u) != 0 && h.cur == 10) {
            h.k = 11;
        } else if ((f & 0x100u) == 0) {
            if (lh(rdram, frontend::shell::history_count) != 0) {
                h.r = back_code;
            } else {
                h.single();
                h.r = 14;
            }
        } else if (menu_mode_kind(rdram) == 1) {
            h.r = back_code;
        } else {
            h.push();
            h.r = s32(call(h.rdram, h.ctx, func_801504B4, 0x638));
        }
        break;
    }
    case 13:
        if (lh(rdram, frontend::shell::history_count) != 0) {
            h.r = back_code;
        } else {
            h.single();
            h.r = 14;
        }
        break;
    case 14:
        if (h.kind(sel) == 0x634) {
            h.r = back_code;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0) {
            copy_and_place(14);
        } else {
            h.k = h.kind(h.n(8)) == 0x634 ? 8 : 9;
        }
        break;
    case 15:
        if (h.cur == 4) {
            h.r = back_code;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0) {
            copy_and_place(15);
        } else {
            if (h.flags10() != 0) {
                set_node_u16(rdram, sel, node::home_x, 0xFFFF);
            }
            h.k = 4;
        }
        break;
    case 16:
    case 23:
    case 32:
    case 33: break;
    case 17:
        if (h.cur == 12) {
            h.r = back_code;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0) {
            h.copy_value_into(sel);
            h.direct(func_8014A348);
        } else if (h.nib(12) == 0) {
            h.k = 12;
        } else {
            h.r = back_code;
        }
        break;
    case 19:
    case 20:
        if (h.kind(sel) >= 0x3280 && h.kind(sel) <= 0x32FF) {
            set_node_u16(rdram, sel, 0x7A, node_u16(rdram, sel, 0x7C));
            h.direct(func_8014D830, h.s);
            h.r = s32(h.s);
            request_sound(rdram, sound::back);
        } else {
            const std::int32_t s = s32(lw(rdram, frontend::shell::menu_mode_word));
            if (s != 129 && s != 130) {
                h.r = back_code;
            } else {
                sw(rdram, frontend::shell::menu_mode_word, u32(-s));
                sw(rdram, frontend::shell::scene_layout, u32(-2));
                sw(rdram, frontend::scene_participants + 4u, u32(-2));
                h.direct(func_8014DE8C, h.s);
                if (lw(rdram, frontend::shell::menu_mode_word) == 129) {
                    h.r = back_code;
                }
                request_sound(rdram, sound::back);
            }
        }
        break;
    case 21:
        if (h.cur == 6) {
            h.k = 7;
        } else if (h.cur == 7) {
            h.r = 0x458;
        }
        break;
    case 22:
        if (h.cur == 0) {
            h.k = 1;
        } else if (h.cur == 1) {
            h.r = 0x458;
        }
        break;
    case 24:
        if (h.kind(sel) == 0x638 || h.kind(sel) == 0x634) {
            const std::uint16_t v = h.val(h.n(7));
            if (v == 0) {
                h.r = back_code;
            } else if (v == 3) {
                h.r = h.direct(func_8015FEE0, u32(-2));
                set_participants(rdram, 0xFFFFFFFFu);
            } else {
                h.r = back_code;
                h.direct(func_8015FEE0, 0xFFFFFFFFu);
            }
        } else {
            h.k = h.nib(8) != 0 ? 7 : 8;
        }
        break;
    case 25:
        if (h.kind(sel) == 0x638 || h.kind(sel) == 0x634) {
            h.r = back_code;
        } else if (h.cmd(sel) == 0x41C && h.val(sel) != 0 && h.kind(sel) != 0x510A) {
            set_node_u16(rdram, sel, node::home_x, lhu(rdram, copied_value));
            h.r = 25;
            call(h.rdram, h.ctx, func_801494CC, 25, 25);
            request_sound(rdram, sound::back);
        } else {
            if (h.kind(sel) == 0x510A && h.val(sel) != 0) {
                set_node_u16(rdram, sel, node::home_x, 0xFFFF);
            }
            h.k = h.nib(10) != 0 ? 9 : 10;
        }
        break;
    case 26:
        if (h.kind(sel) == 0x634) {
            h.r = back_code;
        } else if (h.kind(sel) == 0x638) {
            h.r = back_code;
            h.direct(func_80161564);
        } else if (h.cur == 9 || h.cur == 10) {
            h.r = back_code;
        } else {
            h.k = h.nib(15) == 0 ? 15 : 14;
        }
        break;
    case 27:
        if (h.kind(sel) == 0x637 || (h.cur < 6 && h.flags10() == 0)) {
            h.k = h.nib(10) != 0 ? 9 : 10;
        } else {
            h.r = back_code;
        }
        break;
    case 28:
        if (h.kind(sel) == 0x638 || h.kind(sel) == 0x634) {
            h.r = back_code;
        } else if (h.cmd(sel) == 0x436 && h.val(sel) != 0) {
            h.copy_value_into(sel);
            h.direct(func_80164CCC, 0x436);
            request_sound(rdram, sound::back);
        } else {
            if (h.cur == 23) {
                set_node_u8(rdram, sel, node::edited, 255);
            }
            h.k = h.nib(22) != 0 ? 21 : 22;
        }
        break;
    case 29:
        if (h.kind(sel) == 0x638 || h.kind(sel) == 0x634) {
            h.r = back_code;
        } else if (h.kind(sel) != 0x623A && h.cmd(sel) == 0x43B && h.val(sel) != 0) {
            h.copy_value_into(sel);
            h.r = h.direct(func_80165920);
            request_sound(rdram, sound::back);
        } else {
            h.k = h.nib(13) == 0 ? 13 : 12;
        }
        break;
    default: // 7, 9, 11, 18, 30, 31 and ids outside 6-33
        h.r = back_code;
        break;
    }
}

} // namespace

// START handler (a0 the current screen's record, a1 the selected node's action code): v0 = the
// result code.
// @size 0x9B0
void func_8011F7F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::int32_t a1 = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    Handler h = make(rdram, ctx, rec);
    start_table(h, a1);
    set_result32(ctx, u32(h.finish()));
}

// B handler (a0 the current screen's record, a1 the selected node): v0 = the result code.
// @size 0x8E4
void func_801201A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t n = reg32(ctx->r5);
    Handler h = make(rdram, ctx, rec);
    h.sel = node_ok(rdram, n) ? n : 0u;
    b_table(h);
    set_result32(ctx, u32(h.finish()));
}

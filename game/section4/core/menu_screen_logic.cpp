// Sub-overlay B: the menus' screen logic, once a frame before the screens are drawn. It runs the
// housekeeping, turns the pad as the current screen sees it into one result code (prompt, value
// edit, the screen's input step, confirm, cancel, cursor walk), carries the code out (a command
// through the dispatcher, a step back through the history, a change of screen with its enter
// hook), runs the late step and plays the one sound the frame requested.
//
// Every result code goes through one classifier, whichever stage made it, so the current screen
// id never leaves 0-33: codes 34-255 are nothing, 0x01xx moves the cursor (to a node of the
// screen only), 0x02xx undoes the last push and goes back, 0x04xx runs the command dispatcher
// (at most a bounded number of chained commands) and the rest lead to screen 33. A 0x01xx answer
// of the confirm and cancel stages moves the cursor to the node that the selected node's
// descriptor names in its action code's low byte (+0x13), whatever the handler's low byte; an
// 0x01xx answer of an input step moves it to the code's own low byte.
#include "../menu_internal.h"
#include "menu_steps.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::int32_t first_non_screen = 34;
constexpr std::uint32_t max_chained_commands = 64;
constexpr std::int32_t catch_all_screen = 33;

enum class Back { undo_push, plain };
// Where an 0x01xx code takes the cursor: the selected node's descriptor byte +0x13, or the code.
enum class Target { descriptor, code };

// The node that an 0x01xx code v selects, -1 when no descriptor names one.
std::int32_t cursor_target(const std::uint8_t* rdram, const LogicFrame& f, std::int32_t v, Target from) {
    if (from == Target::code) {
        return v & 0xFF;
    }
    const std::uint32_t e = f.n == 0 ? 0u : lw(rdram, f.n + node::descriptor);
    return f.n != 0 && readable(e, descriptor_bytes) ? lbu(rdram, e + descriptor::action + 1) : -1;
}

// Turns result code v into what the frame does: -1 nothing, 0-33 a screen, 512 back.
std::int32_t classify(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f, std::int32_t v, Back back, Target from) {
    if (v < first_non_screen) {
        return v;
    }
    if (v == back_code && back == Back::plain) {
        return back_code;
    }
    switch ((v >> 8) & 0x7F) {
    case 0: return -1;
    case 1: {
        const std::int32_t target = cursor_target(rdram, f, v, from);
        if (target >= 0 && node_at(rdram, f.s, target) != 0) {
            sh(rdram, f.rec + screen::selected, static_cast<std::uint16_t>(target));
        }
        return -1;
    }
    case 2: {
        const std::int16_t count = lh(rdram, frontend::shell::history_count);
        if (count < 1) {
            return -1;
        }
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 1));
        request_sound(rdram, sound::back);
        return back_code;
    }
    case 4: {
        std::uint32_t steps = 0;
        // A negative answer (nothing) ends the chain as well.
        while (v >= 0 && (v & 0x400) != 0 && steps++ < max_chained_commands) {
            v = s32(call(rdram, ctx, func_80120A84, f.rec, u32(v), f.n));
        }
        if (v >= 0 && (v & 0x400) != 0) {
            return -1;
        }
        // The last command's answer is the frame's result as it stands: its 512 is a plain step
        // back (the command took back the A press's push itself when it meant to), and its
        // 0x01xx names the node itself.
        return classify(rdram, ctx, f, v, Back::plain, Target::code);
    }
    default: return catch_all_screen;
    }
}

// The value edit of the selected node; true when the value changed.
bool edit_value(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint16_t flags = lhu(rdram, n + node::flags);
    if (lh(rdram, n + node::roll_speed) != 0 || (flags >> 8) == 0) {
        return false;
    }
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    if (!readable(e, descriptor_bytes)) {
        return false;
    }
    const std::uint16_t held = lhu(rdram, pad_repeat);
    const std::int32_t v0 = static_cast<std::int8_t>(lbu(rdram, n + node::edited));
    const std::int32_t max = (flags >> 8) & 0xF;
    const std::int32_t min = (flags >> 12) & 0xF;
    std::int32_t v = v0;
    std::uint32_t kind = lbu(rdram, e + descriptor::format) & 0xFu;
    if (kind == 8) {
        kind = s32(call(rdram, ctx, func_8015F544)) >= 0 ? 3u : 0u;
    }
    switch (kind) {
    case 2:
        if (lhu(rdram, n + node::state) == 0) {
            if ((held & (button::c_up | button::l)) != 0) {
                --v;
            } else if ((held & (button::c_down | button::r)) != 0) {
                ++v;
            }
        }
        break;
    case 3:
    case 4:
        if ((held & button::d_right) != 0) {
            ++v;
        } else if ((held & button::d_left) != 0) {
            --v;
        }
        break;
    case 5:
        if (lh(rdram, n + node::home_x) == 0) {
            if ((held & button::d_down) != 0) {
                --v;
            } else if ((held & button::d_up) != 0) {
                ++v;
            }
        }
        break;
    case 6:
        if ((held & button::d_left) != 0) {
            v = static_cast<std::int8_t>(v - 1);
            if ((v & 0x80) != 0) {
                v = max;
            }
        } else if ((held & button::d_right) != 0) {
            ++v;
            if (v > max) {
                v = 0;
            }
        }
        break;
    default: break;
    }
    v = static_cast<std::int8_t>(v);
    if (v == v0) {
        return false;
    }
    sb(rdram, n + node::edited, static_cast<std::uint8_t>(v));
    if ((flags >> 8) != 0xF0) {
        if (v > max) {
            v = min;
        } else if (v < min) {
            v = max;
        }
    }
    sb(rdram, n + node::committed, static_cast<std::uint8_t>(v));
    request_sound(rdram, sound::value);
    return true;
}

// Confirm with A (a history push and the node's action) or START (its handler).
void confirm(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f, bool start) {
    const std::int32_t action = action_of(rdram, f.n);
    std::int32_t v = 0;
    std::int16_t h0 = 0;
    if (start) {
        v = s32(call(rdram, ctx, func_8011F7F0, f.rec, u32(action)));
    } else {
        h0 = lh(rdram, frontend::shell::history_count);
        call(rdram, ctx, func_8011E2BC, f.s, u32(lh(rdram, f.rec + screen::selected)) & 0xFFu);
        v = action;
    }
    const std::int32_t result = classify(rdram, ctx, f, v, Back::undo_push, Target::descriptor);
    sh(rdram, hook_flag, 1);
    f.r = result;
    if (!start && lh(rdram, frontend::shell::history_count) != h0 && s32(lw(rdram, sound_request)) < 0) {
        request_sound(rdram, sound::confirm);
    }
}

void cancel(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    const std::int32_t v = s32(call(rdram, ctx, func_801201A0, f.rec, f.n));
    f.r = v;
    if (v == back_code) {
        if (lh(rdram, frontend::shell::history_count) >= 1) {
            request_sound(rdram, sound::back);
        }
    } else if (v >= 0 && u32(v) != f.s) {
        f.r = classify(rdram, ctx, f, v, Back::plain, Target::descriptor);
        sh(rdram, hook_flag, 1);
    }
}

void walk_cursor(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    const std::int16_t from = lh(rdram, f.rec + screen::selected);
    const std::int32_t to = s32(call(rdram, ctx, func_8011F1A8, f.rec, lhu(rdram, pad_repeat)));
    if (to == from) {
        return;
    }
    call(rdram, ctx, func_80015DC0, sound::cursor);
    sh(rdram, f.rec + screen::selected, static_cast<std::uint16_t>(to));
    const std::uint32_t j = node_at(rdram, f.s, to);
    if (j == 0) {
        return;
    }
    const std::uint32_t e = lw(rdram, j + node::descriptor);
    const bool quiet = readable(e, descriptor_bytes) && (lhu(rdram, e + descriptor::flags) & 0x0700u) != 0;
    const bool open_list = action_of(rdram, j) == 0x41C && lhu(rdram, j + node::state) != 0;
    if (!quiet && !open_list) {
        call(rdram, ctx, func_80142BF0, j, 6, 0x90, 0x60);
    }
}

void play_requested_sound(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t id = s32(lw(rdram, sound_request));
    if (id >= 0) {
        call(rdram, ctx, func_80015DC0, u32(static_cast<std::int16_t>(id & 0xFFFF)));
    }
    request_sound(rdram, u32(no_sound));
}

} // namespace

// Screen logic: one frame of the menus' input and screen changes; no arguments, no result.
// @size 0x1DA0
void func_80124810(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    const std::int64_t saved_s1 = ctx->r17;
    LogicFrame f{current_id(rdram), 0, 0, -1};
    const bool known_screen = f.s < screen_count;
    f.rec = screen_record(known_screen ? f.s : 0u);
    f.n = known_screen ? selected_of(rdram, f.rec) : 0u;

    call(rdram, ctx, func_800E9E5C, u32(lh(rdram, frontend::shell::history_count)), 420, 40);
    call(rdram, ctx, func_800E9E5C, lw(rdram, edit_index), 432, 40);
    call(rdram, ctx, func_801224C4);
    sh(rdram, frontend::offset_direction, static_cast<std::uint16_t>(lhu(rdram, frontend::offset_direction) + 1));
    sw(rdram, frontend::shell::scene_layout, 0xFFFFFFFFu);
    call(rdram, ctx, func_80122848);
    const std::int32_t flash = s32(lw(rdram, frontend::stage::flash_alpha));
    if (flash != 0) {
        sw(rdram, frontend::stage::flash_alpha, u32(flash > 16 ? flash - 16 : 0));
    }
    if (lw(rdram, frontend::shell::state_word) != 0) {
        sw(rdram, frontend::shell::state_frames, lw(rdram, frontend::shell::state_frames) + 1);
        call(rdram, ctx, func_80102D14, lw(rdram, frontend::shell::state_word));
        return;
    }
    if (lw(rdram, frontend::shell::exit_code_word) != 0 || !known_screen) {
        return;
    }

    call(rdram, ctx, func_801671FC, f.n);
    early_step(rdram, ctx, f);
    const bool takes_input =
        f.n != 0 && ((lhu(rdram, f.n + node::flags) & node::off) != 0 || lbu(rdram, f.n + node::alpha) == 255);
    if (!takes_input || lh(rdram, f.rec + screen::slide) != 0 || lh(rdram, f.rec + screen::slide_speed) != 0) {
        return;
    }
    sw(rdram, frontend::stage::scene_request, 0xFFFFFFFFu);
    f.r = -1;
    if (lw(rdram, post_match_flag) != 0) {
        ctx->r17 = -1; // passed on as a2 by the post-match step
        call(rdram, ctx, func_801238E8);
        ctx->r17 = saved_s1;
        f.r = s32(f.s);
    } else {
        if (call(rdram, ctx, func_80124074, f.n) == 0) {
            return;
        }
        if ((lhu(rdram, f.n + node::flags) & 0x90u) == 0x10u) {
            f.r = s32(f.s);
        }
    }
    if (f.r < 0 && edit_value(rdram, ctx, f.n)) {
        f.r = s32(f.s);
    }
    if (f.r < 0 && !input_step(rdram, ctx, f)) {
        return;
    }
    const std::uint16_t pressed = lhu(rdram, frontend::pad_pressed);
    const std::uint16_t repeat = lhu(rdram, pad_repeat);
    if (f.r < 0 && (pressed & (button::a | button::start)) != 0 && action_of(rdram, f.n) >= 0) {
        confirm(rdram, ctx, f, (pressed & button::start) != 0);
    } else if (f.r < 0 && ((pressed | repeat) & button::b) != 0) {
        cancel(rdram, ctx, f);
    }
    if (f.r < 0) {
        walk_cursor(rdram, ctx, f);
    }
    // A code that no stage classified (an input step's answer) is classified here.
    if (f.r >= first_non_screen && f.r != back_code) {
        f.r = classify(rdram, ctx, f, f.r, Back::plain, Target::code);
    }
    if (f.r == back_code) {
        f.r = -1;
        if (lh(rdram, frontend::shell::history_count) > 0) {
            f.r = s32(call(rdram, ctx, func_8011E354, f.rec));
            f.n = selected_of(rdram, f.rec);
            if (f.r >= first_non_screen) {
                f.r = classify(rdram, ctx, f, f.r, Back::plain, Target::code);
                f.r = f.r == back_code ? -1 : f.r;
            }
        }
    }
    if (f.r >= 0 && u32(f.r) != f.s) {
        const std::uint32_t next = u32(f.r);
        const auto kind = static_cast<std::int8_t>(
            lbu(rdram, screen_info_table + screen_info_bytes * next + screen_info::presentation));
        call(rdram, ctx, func_80165F30, u32(kind));
        if (lhu(rdram, hook_flag) != 0) {
            enter_hook(rdram, ctx, next, f.s);
        }
        set_current_screen(rdram, next, f.s);
    } else {
        late_step(rdram, ctx, f);
        call(rdram, ctx, func_801671FC, selected_of(rdram, f.rec));
    }
    play_requested_sound(rdram, ctx);
}

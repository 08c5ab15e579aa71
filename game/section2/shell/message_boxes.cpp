// Front-end shell: the message box of screen states 61-68 by message code, with its two-choice
// prompts and the Controller Pak operations behind them, and the closing action of state 69.
//
// The message code is guest data: a code outside the table closes the box at once and closes
// with the default action (the screen history shortened by one).
#include "../shell_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;

namespace {

// The group of follow-up codes: 0x200 while the box's code has bit 0x200, else 0x100.
std::uint32_t follow_up_group(const std::uint8_t* rdram) {
    return lw(rdram, message_group_word) != 0 ? 0x200u : 0x100u;
}

bool confirmed(const std::uint8_t* rdram) {
    return (pressed(rdram) & button::confirm) != 0;
}

// A box that waits for a confirm: v0 = 1 on the frame of the press.
std::int32_t acknowledge(std::uint8_t* rdram) {
    store_s32(rdram, prompt_flag, 1);
    return confirmed(rdram) ? 1 : 0;
}

// The yes/no boxes of the menus: the answer becomes the sub-state and the result.
std::int32_t question(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list) {
    image_list(rdram, ctx, list);
    const std::int32_t answer = two_choice(rdram, ctx, choice_image, 140);
    store_s32(rdram, sub_state, answer);
    return answer;
}

// The pak-check boxes (0x103, 0x104, 0x10A and their 0x2xx forms).
std::int32_t check_box(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    const std::int32_t s = state(rdram);
    if (s == 62 || s == 63) {
        image_list(rdram, ctx, list_word(s == 62 ? 0xDC : 0xE0));
        return acknowledge(rdram);
    }
    if (s != 61) {
        return 0;
    }
    image_list(rdram, ctx, list_word(0xD8));
    const std::int32_t answer = two_choice(rdram, ctx, choice_image_check, 120);
    if (answer < 0) {
        return 1;
    }
    if (answer > 0) {
        const std::uint32_t r = call(rdram, ctx, func_800F61BC);
        if (r != 0) {
            sw(rdram, argument_b, r | (code & 0xF00u));
            const std::uint32_t low = r & 0xFFu;
            go_to_kept(rdram, low == 3 || low == 4 || low == 10 ? 63 : 61);
            store_s32(rdram, message_cursor, 1);
        } else {
            go_to_kept(rdram, 62);
        }
    }
    return 0;
}

} // namespace

// The pak prompt: v0 = 0 undecided or continued, 1 declined, -1 when the pak operation failed.
// Yes starts the operation; its result code becomes the next message in state 61.
// @size 0x1EC
void func_801002DC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    image_list(rdram, ctx, pak_prompt_list);
    const std::int32_t answer = two_choice(rdram, ctx, choice_image, 140);
    if (answer < 0) {
        set_result32(ctx, 1);
        return;
    }
    if (answer > 0) {
        const std::uint32_t r = call(rdram, ctx, func_800F5808, 0);
        sw(rdram, argument_b, r);
        if (r == 0) {
            call(rdram, ctx, func_800F5CF4, 11);
            set_result32(ctx, -1);
            return;
        }
        go_to_kept(rdram, 61);
        sw(rdram, argument_b, r | follow_up_group(rdram));
    }
    set_result32(ctx, 0);
}

// The pak step: waits for a confirm, then runs the pak operation; v0 = 0 waiting, 1 done (its
// code is the next message), -1 failed.
// @size 0xDC
void func_801004C8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    image_list(rdram, ctx, list_word(0xC0));
    store_s32(rdram, prompt_flag, 1);
    if (!confirmed(rdram)) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t r = call(rdram, ctx, func_800F5C2C, 1);
    sw(rdram, argument_b, r);
    if (r != 0) {
        sw(rdram, argument_b, r | follow_up_group(rdram));
    }
    set_result32(ctx, r == 0 ? -1 : 1);
}

// The message box by the code in argument B: v0 = 0 while it stays open, non-zero to close it.
// @size 0xAD8
void func_801005A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t code = lw(rdram, argument_b);
    sw(rdram, message_group_word, (code & 0x200u) != 0 ? 1u : 0u);
    const std::int32_t s = state(rdram);
    std::int32_t result = 0;
    switch (code) {
    case 0x140:
    case 0x240: image_list(rdram, ctx, list_word(0xC4)); [[fallthrough]];
    case 0x101:
    case 0x201:
        image_list(rdram, ctx, list_word(0xC8));
        result = s == 61 ? s32(call(rdram, ctx, func_801004C8)) : 0;
        break;
    case 0x103:
    case 0x104:
    case 0x10A:
    case 0x203:
    case 0x204:
    case 0x20A: result = check_box(rdram, ctx, code); break;
    case 0x105:
    case 0x205:
        image_list(rdram, ctx, list_word(0xCC));
        if (s == 61) {
            result = s32(call(rdram, ctx, func_801002DC));
        } else if (s == 62 && (code & 0x200u) != 0) {
            image_list(rdram, ctx, list_word(0xC0));
            result = acknowledge(rdram);
        } else if (s == 62) {
            result = s32(call(rdram, ctx, func_801004C8));
        }
        break;
    case 0x107:
    case 0x108:
    case 0x207:
    case 0x208:
        image_list(rdram, ctx, list_word((code & 0xFFu) == 7 ? 0xD0 : 0xD4));
        result = acknowledge(rdram);
        break;
    case 0x10B:
    case 0x20B:
        image_list(rdram, ctx, list_word(0xE4));
        image_list(rdram, ctx, list_word(0xC0));
        result = acknowledge(rdram);
        break;
    case 0x401:
    case 0x402:
        image_list(rdram, ctx, list_word(0x114 + 4 * (code - 0x401)));
        result = acknowledge(rdram);
        break;
    case 0x403: result = question(rdram, ctx, list_word(0x110)); break;
    case 0x404: result = question(rdram, ctx, list_word(0x108)); break;
    case 0x406: result = question(rdram, ctx, list_word(0x10C)); break;
    case 0x407:
    case 0x408:
    case 0x409:
    case 0x40A: result = question(rdram, ctx, list_word(0x100)); break;
    default: result = 1; break;
    }
    set_result32(ctx, result);
}

// The closing action of state 69, by the message code in argument B and the answer in the
// sub-state.
// @size 0x210
void func_8010107C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t code = lw(rdram, argument_b);
    const std::int32_t answer = load_s32(rdram, sub_state);
    const std::uint32_t a = lw(rdram, argument_a);
    switch (code) {
    case 0x401:
    case 0x402:
        set_screen(rdram, a);
        // The presentation of the screen entered: a screen id outside the screens kept the screen
        // the word held, and the presentation table has an entry for each of the screens alone.
        call_vram(rdram, ctx, menu::presentation, presentation_of(rdram, lhu(rdram, current_screen))); // menus' overlay
        break;
    case 0x403:
        if (answer >= 0) {
            call_vram(rdram, ctx, menu::node_values, 0xFFFFFFFFu); // menus' overlay
            call_vram(rdram, ctx, menu::setup_copy_out);           // menus' overlay
            call_vram(rdram, ctx, menu::setup_records_fill, 1);    // menus' overlay
            set_screen(rdram, 18);
            sw(rdram, argument_a, 0);
        }
        break;
    case 0x404: {
        if (answer > 0) {
            call(rdram, ctx, func_8000B628, a & 0xFFFu);
            call(rdram, ctx, func_800F716C, a & 0xFFFu);
        }
        if ((lhu(rdram, mode_half) & 0xFu) != 10) {
            call_vram(rdram, ctx, menu::overlay_update, 24); // menus' overlay
        }
        const std::uint32_t screen = static_cast<std::int16_t>(a & 0xFFFFu) < 0 ? 20u : 19u;
        set_screen(rdram, screen);
        call_vram(rdram, ctx, menu::member_screen_setup, screen); // menus' overlay
        break;
    }
    case 0x405:
    case 0x406: break;
    case 0x407:
    case 0x408:
    case 0x409:
    case 0x40A:
        if (answer > 0) {
            static constexpr std::uint32_t actions[] = {menu::close_407, menu::close_408, menu::close_409,
                                                        menu::close_40a};
            call_vram(rdram, ctx, actions[code - 0x407], code == 0x40A ? a : 0u); // into the menus' overlay
            request_sound(rdram, shell::sound::done);
        }
        break;
    default: {
        const std::int16_t count = lh(rdram, history_count);
        if (count > 0) {
            sh(rdram, history_count, static_cast<std::uint16_t>(count - 1));
        }
        break;
    }
    }
}

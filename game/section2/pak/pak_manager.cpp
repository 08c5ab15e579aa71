// Front-end shell: the Controller Pak manager of screen states 70-75: its drawing, its cursor
// logic with the check of the pak on every frame, and the delete and repair prompts.
//
// The cursor (argument B) selects a pak file 0..n-1 or one of the two fixed rows -1 and -2
// below the list; the file count and sizes come from the save code's pak routines. Packed
// number images carry a row part above their 22-bit id, which the texture-slot request masks off.
#include "../shell_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;

namespace {

constexpr std::int32_t visible_files = 8;

std::int32_t pages_of(std::uint8_t* rdram, GuestContext* ctx, NativeFunction routine, std::uint32_t a0 = 0) {
    const std::int32_t s = s32(call(rdram, ctx, routine, a0));
    return s < 0 ? s + 255 : s;
}

// Cursor after a D-pad step (`down` true: down) over n files and the rows -1, -2.
std::int32_t step_cursor(std::int32_t cursor, std::int32_t n, bool down) {
    if (down) {
        if (cursor == -1) {
            return -2;
        }
        if (cursor == -2) {
            return n > 0 ? 0 : -1;
        }
        return cursor + 1 < n ? cursor + 1 : -1;
    }
    if (cursor == -2) {
        return -1;
    }
    if (cursor == -1) {
        return n > 0 ? n - 1 : -2;
    }
    return cursor > 0 ? cursor - 1 : -2;
}

} // namespace

// Draws the Controller Pak manager, a0 cursor blink offset (0, 2, 4 or 6; 0 hides the cursor).
// @size 0x350
void func_801012BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t blink = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    const std::int32_t n = pak_files(rdram, ctx);
    const std::int32_t cursor = load_s32(rdram, argument_b);
    const std::int32_t top = cursor >= 0 ? std::max(0, cursor - 7) : std::max(0, n - visible_files);
    if (blink != 0) {
        if (cursor >= 0) {
            image(rdram, ctx, cursor_image, 64 - blink, 56 + 16 * (cursor - top), 48, 0x101);
        } else if (cursor == -1) {
            image(rdram, ctx, cursor_image, 120 - blink, 184, 48, 0x101);
        } else if (cursor == -2) {
            image(rdram, ctx, cursor_image, 120 - (frames(rdram) & 7), 200, 48, 0x101);
        }
    }
    image(rdram, ctx, pak_header_image + lw(rdram, pak_check_port), 240, 24, 48, 0xC01);
    if (n == 0) {
        const std::int32_t check = load_s32(rdram, pak_check_result);
        const std::uint32_t id = check == 0 || check == 5 ? 0xF5A6u : check == 0x40 ? 0xF5B1u : 0xF5B0u;
        image(rdram, ctx, id, 96, 40, 48, 1);
    } else {
        image_list(rdram, ctx, list_word(0xE8));
        for (std::int32_t k = 0; k < visible_files && top + k < n; ++k) {
            const std::int32_t f = top + k;
            const std::int32_t y = 56 + 16 * k;
            number_image(rdram, ctx, u32(f + 1) + u32(k + 1) * 0x4000000u, 88, y, 48, 0x101);
            image(rdram, ctx, call(rdram, ctx, func_800F606C, u32(f)), 96, y, 48, 1);
            const std::int32_t s = pages_of(rdram, ctx, func_800F60AC, u32(f));
            number_image(rdram, ctx, u32(s + 1) + u32(k + 1) * 0x400000u, 380, y, 48, 0x101);
        }
        const std::int32_t p = pages_of(rdram, ctx, func_800F6100);
        number_image(rdram, ctx, u32(p + 1), 340, 184, 48, 0x101);
        const std::int32_t capacity = s32(call(rdram, ctx, func_800F60F4));
        if (capacity != n) {
            image_list(rdram, ctx, list_word(0xEC));
            number_image(rdram, ctx, u32(capacity - n), 260, 184, 48, 1);
        }
    }
    image_list(rdram, ctx, list_word(0xF0));
}

// The Controller Pak manager's logic (state 72): the pak checked again, then A, B/Start and the
// D-pad on the cursor in argument B; draws the manager.
// @size 0x2E0
void func_8010160C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, pak_check_port, 0);
    const std::uint32_t check = call(rdram, ctx, func_800F53D8, 0);
    if (check != lw(rdram, pak_check_result)) {
        sw(rdram, pak_check_result, check);
        if (check == 10) {
            go_to(rdram, 61);
            sw(rdram, argument_a, 14);
            store_s32(rdram, sub_state, -2);
            sw(rdram, argument_b, 0x10A);
            return;
        }
        reload_pak_table(rdram, ctx);
        store_s32(rdram, argument_b, pak_files(rdram, ctx) == 0 ? -1 : 0);
    }
    store_s32(rdram, prompt_flag, 1);
    const std::int32_t cursor = load_s32(rdram, argument_b);
    const std::uint16_t p = pressed(rdram);
    if ((p & button::a) != 0) {
        request_sound(rdram, shell::sound::yes);
        if (cursor == -1) {
            go_to(rdram, 75);
        } else {
            go_to_kept(rdram, cursor == -2 ? 74 : 73);
            store_s32(rdram, message_cursor, 1);
        }
    } else if ((p & (button::b | button::start)) != 0) {
        if (cursor != -1) {
            request_sound(rdram, shell::sound::flip);
        }
        store_s32(rdram, argument_b, -1);
        const std::uint16_t h = held(rdram);
        if ((h & button::z) != 0) {
            call(rdram, ctx, func_800F3F20, h & button::r);
            reload_pak_table(rdram, ctx);
        } else if ((h & button::l) != 0) {
            call(rdram, ctx, func_800F3F28);
        }
    } else {
        const std::uint16_t f = fired(rdram);
        std::int32_t next = cursor;
        if ((f & button::down) != 0) {
            next = step_cursor(cursor, pak_files(rdram, ctx), true);
        } else if ((f & button::up) != 0) {
            next = step_cursor(cursor, pak_files(rdram, ctx), false);
        }
        if (next != cursor) {
            store_s32(rdram, argument_b, next);
            request_sound(rdram, shell::sound::cursor);
        }
    }
    call(rdram, ctx, func_801012BC, lw(rdram, state_frames) & 6u);
}

// The delete prompt of state 73 for the file in argument B: yes deletes it and reads the file
// table again; either answer goes back to the manager.
// @size 0x208
void func_801018EC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t cursor = load_s32(rdram, argument_b);
    image(rdram, ctx, call(rdram, ctx, func_800F606C, u32(cursor)), 96, 56, 48, 1);
    const std::int32_t s = s32(call(rdram, ctx, func_800F60AC, u32(cursor)));
    number_image(rdram, ctx, u32(s + 1) + u32(cursor) * 0x1000000u, 380, 56, 48, 0x101);
    image(rdram, ctx, delete_question_image, 240, 100, 48, 0xC00);
    const std::int32_t answer = two_choice(rdram, ctx, choice_image, 120);
    if (answer < 0) {
        go_to_kept(rdram, 72);
    } else if (answer > 0) {
        call(rdram, ctx, func_800F610C, u32(cursor));
        reload_pak_table(rdram, ctx);
        store_s32(rdram, argument_b, pak_files(rdram, ctx) == 0 ? -1 : 0);
        go_to_kept(rdram, 72);
    }
}

// The repair prompt of state 74: yes runs the repair; either answer goes back to the manager.
// @size 0x190
void func_80101AF4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    image_list(rdram, ctx, list_word(0xF4));
    store_s32(rdram, prompt_flag, 1);
    const std::int32_t answer = two_choice(rdram, ctx, choice_image, 140);
    if (answer > 0) {
        call(rdram, ctx, func_800FC054);
    }
    if (answer != 0) {
        go_to_kept(rdram, 72);
    }
}

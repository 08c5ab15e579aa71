// Sub-overlay B: the confirmation prompts. A prompt is a message box with up to three button
// icons, registered in the shell's texture table for the frame it is to be seen and answered from
// the newly pressed buttons (Z -1, C-left +1, else 0); the prompt step asks the selected node's
// question every frame and runs the confirmed action.
//
// Table indexes and the list pointers read here are guest data: an address that would leave guest
// memory shows no prompt, and the prompt text is cut to its text slot's room.
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/progress_record.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t box_width = 208;
constexpr std::uint32_t box_height = 48;
constexpr std::uint32_t message_flags = 0x100;
constexpr std::uint32_t text_flags = 0x101;
constexpr std::uint32_t prompt_text_key = 25;
constexpr std::uint32_t prompt_open = 0xF0C6u, prompt_close = 0xF0C7u;

std::int32_t answer(const std::uint8_t* rdram) {
    const std::uint16_t pressed = lhu(rdram, frontend::pad_pressed);
    if ((pressed & button::z) != 0) {
        return -1;
    }
    return (pressed & button::c_left) != 0 ? 1 : 0;
}

std::uint32_t row_of(std::int32_t a2) {
    return a2 > 0 ? 360u : 440u;
}

void show(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key, std::uint32_t row, std::uint32_t flags) {
    call5(rdram, ctx, func_800E9B68, key, row, box_width, box_height, flags);
}

std::int32_t prompt(std::uint8_t* rdram, GuestContext* ctx, std::int32_t message, std::uint32_t icons,
                    std::int32_t row) {
    return s32(call(rdram, ctx, func_80123EC8, u32(message), icons, u32(row)));
}

// Appends the text of message `id` at p, no further than `end` (which keeps room for the NUL).
std::uint32_t append(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p, std::uint32_t end, std::uint32_t id) {
    const std::uint32_t text = call(rdram, ctx, func_800E9EE8, id);
    for (std::uint32_t i = 0; p < end && readable(text + i, 1); ++i) {
        const std::uint8_t c = lbu(rdram, text + i);
        if (c == 0) {
            break;
        }
        sb(rdram, p++, c);
    }
    sb(rdram, p, 0);
    return p;
}

void push_current(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = current_id(rdram);
    call(rdram, ctx, func_8011E2BC, s, lhu(rdram, screen_record(s < screen_count ? s : 0) + screen::selected) & 0xFFu);
}

// Answers of the nodes whose action code decides nothing here, by the current screen.
std::int32_t screen_prompts(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint32_t s = current_id(rdram);
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    const std::uint16_t list = lhu(rdram, list_flags);
    switch (s) {
    case 8:
        if (list >= 133 && list <= 135 && count == 0) {
            prompt(rdram, ctx, 0xF0D0, 0, -1);
        }
        break;
    case 12: {
        bool shown = false;
        const std::uint32_t x = lbu(rdram, tvn2::progress_record::stage);
        if (menu_mode_kind(rdram) == 1 && x < 44 && list >= 519 && list <= 2570) {
            shown = true;
            if (prompt(rdram, ctx, 0xF0CF, 0, -1) == -1) {
                const std::uint32_t g = call(rdram, ctx, func_8000A2B0, lhu(rdram, tvn2::progress_record::character));
                const std::uint32_t w = lw(rdram, frontend::stage_flag_table + 4u * x);
                std::uint32_t code = w >> 28;
                if (code == 4) {
                    code = g == lbu(rdram, tvn2::progress_record::opponents + 1) ? 8u : 4u;
                } else if (w >= 0x70000000u) {
                    code = g == lbu(rdram, tvn2::progress_record::opponents) ? 0u : 7u;
                } else if (w < 0x50000000u && code == menu_mode_kind(rdram) &&
                           g == lbu(rdram, tvn2::progress_record::opponents + 2)) {
                    code = 3;
                }
                call(rdram, ctx, func_8016777C, n, 0xF0CF,
                     code | (u32(lbu(rdram, tvn2::progress_record::opponents + 5)) << 8));
                return 0;
            }
        }
        if (count == 0) {
            prompt(rdram, ctx, 0xF0D0, 0, shown ? 1 : 0);
        }
        break;
    }
    case 25:
    case 26:
        if (s32(call(rdram, ctx, func_8015F544)) < 0) {
            prompt(rdram, ctx, 0xF0CE, 0, 0);
        } else if (node_u16(rdram, n, node::kind) == 0x6241) {
            prompt(rdram, ctx, 0xF0C5, 0, 0);
        }
        break;
    case 27:
    case 28:
    case 29:
        if (call(rdram, ctx, func_8015F544) != 0) {
            prompt(rdram, ctx, 0xF0CE, 0, 0);
        }
        break;
    default: break;
    }
    return -1;
}

// The shell state that shows the list entry of a confirmed 0x432 or 0x433 node.
void open_list_state(std::uint8_t* rdram) {
    sw(rdram, frontend::shell::sub_state, current_id(rdram));
    sw(rdram, frontend::shell::state_word, 79);
}

} // namespace

// Prompt (a0 message id, or -(index) - 1 of the prompt table; a1 icon bits 0x20/0x40/0x80 of
// message 0xF0CD; a2 > 0 for the upper row): registers the prompt for this frame; v0 = the
// answer, -1 (Z), +1 (C-left) or 0.
// @size 0x1AC
void func_80123EC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    const std::uint32_t icons = reg32(ctx->r5);
    const std::uint32_t row = row_of(s32(reg32(ctx->r6)));
    StackFrame frame(ctx, 0x28);
    const SavedRegisters saved(ctx);
    if (a0 < 0) {
        const std::uint32_t i = u32(-a0 - 1);
        const std::uint32_t index_at = prompt_messages + 10u * i;
        if (readable(index_at, 2)) {
            const std::uint32_t id_at = prompt_records + 8u * lhu(rdram, index_at);
            const std::uint32_t slot = call(rdram, ctx, func_80126FD0, lhu(rdram, id_at));
            show(rdram, ctx, slot, row, text_flags);
        }
    } else if (a0 == 0xF0CD) {
        if ((icons & 0x20u) != 0) {
            show(rdram, ctx, 0xF0CB, row - 200, text_flags);
            call5(rdram, ctx, func_800E9D80, 5u - lbu(rdram, frontend::shell::packed::mark_2000_count), row - 200,
                  box_width, box_height, 1);
        }
        ctx->r16 = sign_extend32(icons);
        ctx->r17 = sign_extend32(row);
        func_80123FA4_s4(rdram, ctx);
        return;
    } else {
        show(rdram, ctx, u32(a0), row, message_flags);
    }
    set_result32(ctx, u32(answer(rdram)));
}

// Second entry into the prompt at its icon step for 0x40 and 0x80, entered with s0 = the icon
// bits and s1 = the row: registers those icons and answers from the pad as the prompt does.
// @size 0xD0
void func_80123FA4_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t icons = reg32(ctx->r16);
    const std::uint32_t row = reg32(ctx->r17);
    if ((icons & 0x40u) != 0) {
        show(rdram, ctx, 0xF0CC, row - 100, text_flags);
        call5(rdram, ctx, func_800E9D80, 5u - lbu(rdram, frontend::shell::packed::mark_2000_count + 1), row - 100,
              box_width, box_height, 1);
    }
    if ((icons & 0x80u) != 0) {
        show(rdram, ctx, 0xF0CD, row, text_flags);
    }
    set_result32(ctx, u32(answer(rdram)));
}

// Prompt step of the selected node (a0): v0 = 0 when a confirmed action ran (the frame stops
// there), -1 otherwise.
// @size 0x79C
void func_80124074(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    set_result32(ctx, 0xFFFFFFFFu);
    if (!node_ok(rdram, n)) {
        return;
    }
    const std::uint16_t row_word = lhu(rdram, n + node::prompt);
    const std::int32_t row = row_word;
    if (row_word != 0 && prompt(rdram, ctx, 0xF0C0, 0, 0) == -1) {
        call(rdram, ctx, func_8016777C, n, row_word, 0);
        set_result32(ctx, 0);
        return;
    }
    const std::uint16_t kind = lhu(rdram, n + node::kind);
    const std::uint16_t flags = lhu(rdram, n + node::flags);
    const std::int32_t x74 = lh(rdram, n + node::home_x);
    const std::uint8_t b4c = lbu(rdram, n + node::edited);
    const std::uint8_t b61 = lbu(rdram, n + node::variant);
    std::int32_t result = -1;
    switch (action_of(rdram, n)) {
    case 0x416: prompt(rdram, ctx, 0xF0C1, 0, row); break;
    case 0x417: prompt(rdram, ctx, 0xF0C8, 0, row); break;
    case 0x41C:
        if (kind == 0x5108) {
            const std::uint32_t b = lbu(rdram, slot_value_table + u32(x74));
            const std::int32_t v = lh(rdram, theme_length_table + 6u * b);
            if (v >= 0 && prompt(rdram, ctx, 0xF0C3, 0, row) == 1) {
                set_participants(rdram, 0xFFFFFFFFu);
                sw(rdram, frontend::shell::scene_layout, 0xFFFFFFFFu);
                sw(rdram, frontend::shell::state_word, 76);
                sw(rdram, frontend::shell::state_frames, 0);
                sw(rdram, frontend::shell::argument_a, u32(v));
                result = 0;
            }
        } else if (kind == 0x5109) {
            if (prompt(rdram, ctx, 0xF0C4, 0, 0) == 1 && s32(call(rdram, ctx, func_80160844, 0)) < 0) {
                const std::uint32_t id = lhu(rdram, frontend::voice_entries + 4u * u32(x74) + 2u);
                call(rdram, ctx, func_800169C8, u32(static_cast<std::int16_t>(id)) | 0x2000u);
            }
        } else if (kind == 0x6221) {
            if (b4c >= 1 && b4c <= 6 && prompt(rdram, ctx, 0xF0C3, 0, 0) == 1) {
                sw(rdram, frontend::shell::state_word, 76);
                sw(rdram, frontend::shell::state_frames, 0);
                sw(rdram, frontend::shell::argument_a, b4c);
                result = 0;
            }
        } else if (kind == 0x5106 || kind == 0x5107) {
            if (x74 != 0 && prompt(rdram, ctx, 0xF0C4, 0, 0) == 1 && s32(call(rdram, ctx, func_80160844, 1)) > 0) {
                const std::int32_t z = x74 + (kind == 0x5107 ? 63 : 0);
                call(rdram, ctx, func_8001707C, u32(z) | 0x2000u);
            }
        } else {
            result = screen_prompts(rdram, ctx, n);
        }
        break;
    case 0x42C: {
        const auto b = static_cast<std::int8_t>(lbu(rdram, prompt_index_bytes + 10u * b61));
        if (b >= 0 && prompt(rdram, ctx, -b - 1, 0, 0) == 1) {
            call(rdram, ctx, func_80162124, u32(b), b61);
            result = 0;
        }
        break;
    }
    case 0x42E:
        if ((lhu(rdram, n + node::state) & 0xC0u) == 0) {
            prompt(rdram, ctx, 0xF0C9, 0, row);
        }
        break;
    case 0x432:
        if ((flags & 0x90u) != 0x10u) {
            const bool own = lw(rdram, frontend::shell::menu_mode_word) != 4;
            if (lhu(rdram, prompt_hidden_half) == 0) {
                const std::int32_t message = call(rdram, ctx, func_8015F544) != 0 ? 0xF0CE : 0xF0CD;
                prompt(rdram, ctx, message, lhu(rdram, n + node::group_marks), own ? 1 : 0);
            }
            const std::uint32_t at = lw(rdram, frontend::shell::lists::scratch_word) + u32(x74) + b4c;
            if (own && readable(at, 1)) {
                const std::uint32_t g = lbu(rdram, at);
                const std::uint32_t r = call(rdram, ctx, func_800FF9F8, g);
                sh(rdram, n + node::group_marks, static_cast<std::uint16_t>(call(rdram, ctx, func_800FFF78, g)));
                if (r != 0 && prompt(rdram, ctx, 0xF0C2, 0, row) == 1) {
                    push_current(rdram, ctx);
                    sw(rdram, frontend::shell::argument_b, 0xFFFFFFFFu);
                    sw(rdram, frontend::shell::argument_a, r);
                    open_list_state(rdram);
                    call(rdram, ctx, func_801645B8, 2);
                    result = 0;
                }
            }
        }
        break;
    case 0x433: {
        const std::uint32_t at = lw(rdram, frontend::shell::lists::entries_word) + 2u * b4c + 2u * u32(x74);
        if ((flags & 0x90u) != 0x10u && readable(at, 2) && lhu(rdram, at) != 0 &&
            prompt(rdram, ctx, 0xF0C2, 0, row) == 1) {
            push_current(rdram, ctx);
            open_list_state(rdram);
            sw(rdram, frontend::shell::argument_a, u32(b4c + x74));
            sw(rdram, frontend::shell::argument_b, u32(lh(rdram, n + node::home_y)));
            call(rdram, ctx, func_801645B8, 0);
            result = 0;
        }
        break;
    }
    default: result = screen_prompts(rdram, ctx, n); break;
    }
    set_result32(ctx, u32(result));
}

// Prompt text of message a0: v0 = its text slot (message 0xF0C6, the message and 0xF0C7 one
// after the other, cut to the slot's room), or the empty text when no slot is free.
// @size 0x7C
void func_80126FD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t slot = call(rdram, ctx, func_80006E20, id, prompt_text_key);
    if (slot == 0) {
        set_result32(ctx, prompt_empty_text);
        return;
    }
    if (lbu(rdram, slot) == 255) {
        const std::uint32_t end = slot + text_slot_key1 - 1;
        std::uint32_t p = append(rdram, ctx, slot, end, prompt_open);
        p = append(rdram, ctx, p, end, id);
        append(rdram, ctx, p, end, prompt_close);
    }
    set_result32(ctx, slot);
}

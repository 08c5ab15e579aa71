// Sub-overlay B: screen 16, on which every present controller assigns its buttons to the eight
// game functions at the same time. Node k holds controller k + 1's cursor row (0 reset, 1 exit,
// 2-9 the functions); a pressed button goes to the function under the cursor, swapping with the
// function that had it. When every present controller is on the exit row and one presses A, B or
// Start, the layouts are stored and the screen goes back.
#include "../menu_internal.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t buttons_screen = 16u;
constexpr std::uint32_t layout_bytes = 9u;
constexpr std::uint32_t functions = 8u;
constexpr std::uint32_t reset_row = 0, exit_row = 1, first_function_row = 2, rows = 10;
constexpr std::uint32_t sound_reset = 0x403u, sound_assign = 0x408u;

std::uint32_t layout(std::uint32_t k) {
    return tvn2::fesave::control_layout_records + layout_bytes * k;
}
void build_rows(std::uint8_t* rdram, std::uint32_t k) {
    const std::uint32_t at = row_halves + 32u * k;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const std::uint32_t low = i < first_function_row ? 0u : lbu(rdram, layout(k) + i - first_function_row);
        sh(rdram, at + 2u * i, static_cast<std::uint16_t>((16u * i) | low));
    }
}
// Function f of controller k takes button index m; the function that had m takes f's old one.
void assign(std::uint8_t* rdram, std::uint32_t k, std::uint32_t f, std::uint8_t m) {
    const std::uint8_t old = lbu(rdram, layout(k) + f);
    sb(rdram, layout(k) + f, m);
    for (std::uint32_t g = 0; g < functions; ++g) {
        if (g != f && lbu(rdram, layout(k) + g) == m) {
            sb(rdram, layout(k) + g, old);
            break;
        }
    }
}

} // namespace

// Change step of screen 16: every controller's cursor on the exit row, its rows built. No result.
void func_8014A4D8(std::uint8_t* rdram, GuestContext*) {
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        set_node_u16(rdram, node_at(rdram, buttons_screen, s32(k)), node::state, exit_row);
        build_rows(rdram, k);
    }
}

// Screen 16's step: each present controller moves its cursor and assigns buttons; absent ones
// count as finished. v0 = the current screen, or 0x200 once every controller has finished.
void func_8014A55C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t result = current_id(rdram);
    std::int32_t pending = 4;
    const std::int32_t present = s32(lw(rdram, tvn2::frontend::shell_pad_count));
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        const std::uint32_t n = node_at(rdram, buttons_screen, s32(k));
        if (s32(k) >= present) {
            set_node_u16(rdram, n, node::state, exit_row);
            --pending;
            continue;
        }
        const std::uint32_t r = node_u16(rdram, n, node::state);
        std::uint32_t next = r;
        std::uint32_t sound = 0;
        const std::uint16_t held = lhu(rdram, frontend::pad_repeat_masks + 2u * k);
        if ((held & (button::d_up | button::d_down)) != 0) {
            const std::int32_t moved = (held & button::d_down) != 0 ? s32(r) + 1 : s32(r) - 1;
            next = moved < 0 ? rows - 1 : moved >= s32(rows) ? 0u : u32(moved);
        } else {
            const std::uint16_t p = lhu(rdram, controllers::pad_state_of(k) + controllers::pad::pressed);
            if ((p & button::start) != 0) {
                if (r == exit_row) {
                    pending -= 2;
                } else {
                    next = exit_row;
                }
            } else if (r == reset_row) {
                if ((p & button::b) != 0) {
                    next = exit_row;
                } else if ((p & button::a) != 0) {
                    call_vram(rdram, ctx, fesave::routine::reset_layout, k);
                    sound = sound_reset;
                }
            } else if (r == exit_row) {
                pending -= (p & (button::a | button::b)) != 0 ? 2 : 1;
            } else if (r < rows) {
                for (std::uint32_t m = 0; m < functions; ++m) {
                    if ((p & lhu(rdram, match::control_button_masks + 2u * m)) != 0) {
                        assign(rdram, k, r - first_function_row, static_cast<std::uint8_t>(m));
                        sound = sound_assign;
                        break;
                    }
                }
            }
        }
        if (next != r) {
            set_node_u16(rdram, n, node::state, static_cast<std::uint16_t>(next));
            sound = sound::cursor;
        }
        build_rows(rdram, k);
        if (sound != 0) {
            call(rdram, ctx, func_80015DC0, sound);
        }
    }
    if (pending < 0) {
        call(rdram, ctx, func_80015DC0, sound::start);
        for (std::uint32_t k = 0; k < play::match_slots; ++k) {
            call_vram(rdram, ctx, fesave::routine::store_layout, layout(k), k);
        }
        call_vram(rdram, ctx, commands::settings_store);
        result = u32(back_code);
    }
    set_result32(ctx, result);
}

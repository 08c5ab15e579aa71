// Sub-overlay B: screen 18, on which each participant's player confirms before a match and a list
// of match options is chosen. Node 0 is the prompt, nodes 1-8 the option list, nodes 9-12 one
// marker per participant slot. The markers are laid out by the format, each human slot waits for
// its controller's A, and the list comes from the mode's option list with the options that need
// more controllers than are present marked.
#include "../menu_internal.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t first_marker = 9u;
constexpr std::uint32_t list_nodes = 8u; // nodes 1-8
constexpr std::uint16_t waiting_prompt = 0x2101u, confirmed_prompt = 0x2100u;
constexpr std::uint16_t marker_kind = 0x2400u;
constexpr std::uint16_t option_kind = 0x0700u;
constexpr std::uint8_t merge_marker = 39;
constexpr std::uint16_t confirmed_mark = 0x0002u;
constexpr std::uint16_t short_of_controllers = 0x0008u;

std::uint32_t node18(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, shared_screen::player_confirm, s32(k));
}
std::uint32_t ready_word(std::uint32_t k) {
    return match::player_ready_words + 4u * k;
}
std::int32_t controller_of(const std::uint8_t* rdram, std::uint32_t k) {
    return s32(lw(rdram, play::slot_controllers + 4u * k));
}
// The first s16 (x) of a node's descriptor; 0 for an absent node.
std::int16_t descriptor_x(const std::uint8_t* rdram, std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    const std::uint32_t d = lw(rdram, n + node::descriptor);
    return readable(d, 2) ? lh(rdram, d + descriptor::x) : std::int16_t{0};
}
void hide(std::uint8_t* rdram, std::uint32_t n) {
    set_node_u16(rdram, n, node::kind, shared_kind::none);
    set_node_flags(rdram, n, node::off, 0);
}

// The option list of the mode: its address in section 4.
std::uint32_t option_list(std::uint8_t* rdram, GuestContext* ctx) {
    namespace ol = tvn2::menu::match::option_list;
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    if ((mode & 0x1000u) != 0 && lhu(rdram, frontend::shell::member_count) == 2) {
        return (mode & 0x20u) != 0 ? ol::two_pairs : ol::two_members;
    }
    if (kind == 4 || kind == 5) {
        const std::uint16_t v = node_u16(rdram, node18(rdram, 1), node::state);
        if ((mode & 0x10u) != 0) {
            return ol::kinds45_mode10;
        }
        if (v == 3) {
            return controller_of(rdram, 3) != controller_of(rdram, 2) ? ol::kinds45_three_apart : ol::kinds45_three;
        }
        if (v == 4) {
            return ol::kinds45_four;
        }
        if (controller_of(rdram, 3) == 0) {
            return ol::kinds45_no_third;
        }
        return controller_of(rdram, 1) != 0 ? ol::kinds45_own : ol::kinds45_shared;
    }
    if (kind == 11) {
        switch (mode & 0xF0u) {
        case 0x40u: return ol::kind11_mode40;
        case 0x20u: return ol::kind11_mode20;
        case 0x80u: return ol::kind11_mode80;
        default: return ol::kind11;
        }
    }
    return (mode & 0x20u) != 0 ? ol::plain_pairs : ol::plain;
}

// Lays the option list out on nodes 1-8 and marks the options that need more controllers.
void lay_out_options(std::uint8_t* rdram, std::uint32_t list) {
    std::uint32_t k = 1;
    for (; k <= list_nodes; ++k) {
        const std::int8_t b = static_cast<std::int8_t>(lbu(rdram, list + k - 1));
        if (b < 0) {
            break;
        }
        const std::uint32_t n = node18(rdram, k);
        if (b == merge_marker) {
            hide(rdram, n);
            const std::uint32_t before = node18(rdram, k - 1);
            if (before != 0) {
                const std::int32_t mid = (descriptor_x(rdram, before) + descriptor_x(rdram, n)) / 2;
                swf(rdram, before + node::x, static_cast<float>(mid));
            }
        } else {
            set_node_flags(rdram, n, 0, node::skip_mask);
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(option_kind + b));
            if (n != 0) {
                swf(rdram, n + node::x, static_cast<float>(descriptor_x(rdram, n)));
            }
        }
    }
    for (; k <= list_nodes; ++k) {
        hide(rdram, node18(rdram, k));
    }
    const std::int32_t present = s32(lw(rdram, tvn2::frontend::shell_pad_count));
    for (k = 1; k <= list_nodes; ++k) {
        const std::uint32_t n = node18(rdram, k);
        const std::uint16_t kind = node_u16(rdram, n, node::kind);
        if (n == 0 || kind == shared_kind::none) {
            continue;
        }
        const std::uint8_t needed = lbu(rdram, setup::option_gate_table + setup::option_gate_bytes * (kind & 0xFFu) +
                                                   setup::option_gate::least);
        const bool short_of = present < s32(needed);
        set_node_flags(rdram, n, short_of ? short_of_controllers : 0, short_of ? 0 : short_of_controllers);
    }
}

} // namespace

// Shows the four slot markers by the format's layout and the slot controllers (a0 = 0), or hides
// them all (a0 non-zero); a shown marker's player waits to confirm. No result.
void func_8014ACDC(std::uint8_t* rdram, GuestContext* ctx) {
    const bool none = reg32(ctx->r4) != 0;
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::uint32_t group = (mode & 0x10u) != 0 ? 0u : (mode & 0x80u) != 0 ? 1u : (mode & 0x40u) != 0 ? 3u : 2u;
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        const std::uint32_t n = node18(rdram, first_marker + k);
        const std::uint32_t at = match::slot_marker_positions + 4u * (4u * group + k);
        const std::int16_t x = lh(rdram, at), y = lh(rdram, at + 2);
        const std::int32_t c = controller_of(rdram, k);
        if (!none && x != -1 && c > 0) {
            set_node_flags(rdram, n, 0, 0x000Fu);
            if (n != 0) {
                swf(rdram, n + node::x, static_cast<float>(x));
                swf(rdram, n + node::y, static_cast<float>(y));
            }
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(marker_kind + c));
            sw(rdram, ready_word(k), 1);
        } else {
            set_node_flags(rdram, n, node::off, 0);
            sw(rdram, ready_word(k), 0);
            set_node_u16(rdram, n, node::kind, marker_kind);
        }
    }
}

// Screen 18's step while the prompt has the focus: each waiting slot's controller confirms with
// A (or every one at once with Start on the controlling pad); B on a waiting slot goes back, B on
// a confirmed one makes every slot wait again. v0 = -1 when all have confirmed, 0x200 back, else 18.
void func_8014AE10(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t result = -1;
    std::uint32_t waiting = 0;
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        const std::uint32_t n = node18(rdram, first_marker + k);
        const std::uint32_t c = node_u16(rdram, n, node::kind) & 0xFu;
        if (c == 0) {
            continue;
        }
        const std::uint16_t pressed = lhu(rdram, controllers::pad_state_of(c - 1) + controllers::pad::pressed);
        if (lw(rdram, ready_word(k)) == 1) {
            if ((pressed & button::a) != 0 || (lhu(rdram, frontend::pad_pressed) & button::start) != 0) {
                sw(rdram, ready_word(k), 0);
                request_sound(rdram, sound::start);
                set_node_flags(rdram, n, confirmed_mark, 0);
            } else {
                ++waiting; // still waiting after this frame
                if ((pressed & button::b) != 0) {
                    result = back_code;
                }
            }
        } else if ((pressed & button::b) != 0) {
            sw(rdram, ready_word(k), 1);
            waiting += 16;
            request_sound(rdram, sound::back);
            set_node_flags(rdram, n, 0, confirmed_mark);
        }
    }
    const std::uint32_t prompt = node18(rdram, 0);
    if (waiting == 0) {
        set_node_u16(rdram, prompt, node::kind, confirmed_prompt);
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    set_node_u16(rdram, prompt, node::kind, waiting_prompt);
    if (waiting >= 16) {
        call(rdram, ctx, func_8014ACDC, 0);
    }
    set_result32(ctx, u32(result == back_code ? back_code : s32(shared_screen::player_confirm)));
}

// The controllers of the chosen list option (a0 = its node kind 0x07nn) into the slots; the
// markers shown again. No result.
void func_8014AF5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t row = setup::option_gate_table + setup::option_gate_bytes * (reg32(ctx->r4) & 0xFFu);
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        sw(rdram, play::slot_controllers + 4u * k, lbu(rdram, row + setup::option_gate::entries + k));
    }
    call(rdram, ctx, func_8014ACDC, 0);
}

// Builds screen 18 (a0 = 1 when it is entered, 0 when rebuilt): the prompt and markers while the
// prompt has the focus, else the mode's option list with the focus moved off an option that
// cannot be chosen. Entering also fades screen 31's status node and makes the screen post its
// event again. No result.
void func_8014AFBC(std::uint8_t* rdram, GuestContext* ctx) {
    const bool entering = reg32(ctx->r4) != 0;
    const std::uint32_t rec = screen_record(shared_screen::player_confirm);
    set_node_u16(rdram, node18(rdram, 0), node::kind, waiting_prompt);
    if (lh(rdram, rec + screen::selected) == 0) {
        call(rdram, ctx, func_8014ACDC, 0);
        for (std::uint32_t k = 1; k <= list_nodes; ++k) {
            set_node_flags(rdram, node18(rdram, k), node::off, 0);
        }
    } else {
        call(rdram, ctx, func_8014ACDC, 1);
        lay_out_options(rdram, option_list(rdram, ctx));
        if ((node_u16(rdram, selected_of(rdram, rec), node::flags) & node::skip_mask) != 0) {
            sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(call(rdram, ctx, func_8011F1A8, rec, 0x100)));
        }
    }
    if (entering) {
        set_node_flags(rdram, status_node(rdram), node::fade_out, 0);
        sh(rdram, rec + screen::state, 0);
    }
}

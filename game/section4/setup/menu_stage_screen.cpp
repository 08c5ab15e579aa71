// Sub-overlay B: the stage screen (screen 13), which lists the roster by stage and lets the player
// pick the next pairing. The hand-out of stage values by rank, the marker and button step, the
// layout from SetupStageWord and the stage bytes, the plain look, the greying of members that
// cannot be paired, and the screen's event step.
//
// Roster walks stop at the 16 members MemberStageBytes holds and at the 16 member nodes; a stage
// value list or range pair outside guest memory reads as 0.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t member_nodes = 16u;
constexpr std::uint32_t stage_column = setup::pairing_layout + 8u; // f64 D of the staged layout
constexpr std::uint32_t member_column = setup::pairing_layout;     // f64 D' of the stage-less one

std::int32_t roster_in_use(const std::uint8_t* rdram) {
    return std::clamp<std::int32_t>(lh(rdram, fesave::roster_member_count), 0, s32(setup::member_count_max));
}
std::uint32_t stage_node(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, stage_screen, k);
}
std::uint8_t read_byte(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 1) ? lbu(rdram, a) : 0;
}
void set_stage(std::uint8_t* rdram, std::int32_t m, std::uint8_t v) {
    if (m >= 0 && u32(m) < setup::member_count_max) {
        sb(rdram, fesave::member_stage_bytes + u32(m), v);
    }
}
std::uint8_t stage_of(const std::uint8_t* rdram, std::int32_t m) {
    return m >= 0 && u32(m) < setup::member_count_max ? lbu(rdram, fesave::member_stage_bytes + u32(m)) : 0;
}
std::uint8_t map_of(const std::uint8_t* rdram, std::int32_t m) {
    return m >= 0 && u32(m) < setup::member_count_max ? lbu(rdram, fesave::member_index_map + u32(m)) : 0xFF;
}
// The node's display record by its descriptor's display index.
void shape_by_descriptor(std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    const std::uint32_t index = readable(e, descriptor_bytes) ? lbu(rdram, e + descriptor::shape) : 0u;
    sw(rdram, n + node::shape, node_shape_table + node_shape_bytes * index);
}
std::int32_t descriptor_half(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    const std::uint32_t e = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(e, descriptor_bytes) ? lh(rdram, e + field) : 0;
}
void kinds_of_row(std::uint8_t* rdram, std::uint32_t c) {
    for (std::uint32_t k = 0; k < 2; ++k) {
        const std::uint16_t v = lhu(rdram, setup::stage_node_kinds + 4u * (c & 0x7Fu) + 2u * k);
        const std::uint32_t nd = stage_node(rdram, s32(17 + k));
        if (v != 0) {
            set_node_flags(rdram, nd, 0, node::skip_mask);
            set_node_u16(rdram, nd, node::kind, v);
        } else {
            set_node_u16(rdram, nd, node::kind, 0xFFFF);
            set_node_flags(rdram, nd, node::off, 0);
        }
    }
}
std::int32_t grey(std::uint8_t* rdram, GuestContext* ctx, std::int32_t g) {
    return s32(call(rdram, ctx, func_80144F20, u32(g)));
}
std::uint32_t record13() {
    return screen_record(stage_screen);
}

} // namespace

// Stage values by rank (a0 member x that came first): the values of StageValueListTable's list for
// the stage word handed to the pairing's members by their place.
// @size 0x138
void func_801447E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t x = s32(reg32(ctx->r4));
    const std::uint32_t s = lw(rdram, fesave::stage_word);
    const std::uint32_t slot = setup::stage_value_lists + 4u * s;
    const std::uint32_t list = readable(slot, 4) ? lw(rdram, slot) : 0u;
    const auto value = [&](std::int32_t i) { return read_byte(rdram, list + u32(i)); };
    const std::int32_t n = lh(rdram, frontend::shell::member_count);
    if (n == 2) {
        const std::int32_t first = lh(rdram, frontend::shell::pair_first);
        const std::int32_t other = first == x ? lh(rdram, frontend::shell::pair_second) : first;
        set_stage(rdram, x, value(0));
        set_stage(rdram, other, value(1));
        return;
    }
    set_stage(rdram, map_of(rdram, x), value(0));
    for (std::int32_t h = std::min<std::int32_t>(n, s32(setup::pairing_entries)) - 2; h >= 0; --h) {
        const bool second_won = lbu(rdram, pairing_entry(h) + setup::pairing::outcome) == 1;
        const std::int32_t m = second_won ? pairing_second(rdram, h) : pairing_first(rdram, h);
        set_stage(rdram, map_of(rdram, m), value(n - 1 - h));
    }
}

// Marker and button step (a0 marker code): node 16 marked unless bit 0x80, nodes 17/18 the kinds
// of StageNodeKindTable's row for the code.
// @size 0xCC
void func_80144920(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t n16 = stage_node(rdram, 16);
    set_node_flags(rdram, n16, (c & 0x80u) == 0 ? 0x0008u : 0u, (c & 0x80u) != 0 ? 0x0008u : 0u);
    kinds_of_row(rdram, c);
}

// Layout of screen 13 from SetupStageWord: the roster in order of stage value (or the members
// when there is no stage), the marker node, the buttons and the cursor. v0 = 13.
// @size 0x464
void func_801449BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = lw(rdram, fesave::stage_word);
    const std::int32_t focus = s32(lw(rdram, setup::stage_focus_word));
    std::uint32_t p = 0;
    if (s != 0) {
        const std::int32_t roster = roster_in_use(rdram);
        const double d = ldf(rdram, stage_column);
        for (std::uint8_t v = 0; v < 16; ++v) {
            for (std::int32_t j = 0; j < roster && p < member_nodes; ++j) {
                if (stage_of(rdram, j) != v) {
                    continue;
                }
                const std::uint32_t nd = stage_node(rdram, s32(p));
                const std::int32_t a = s32(p++);
                if (nd == 0) {
                    continue;
                }
                set_node_flags(rdram, nd, 0, node::skip_mask);
                sh(rdram, nd + node::kind, static_cast<std::uint16_t>(0x6700 + j));
                if ((s & 0x40u) != 0) {
                    std::int32_t y = descriptor_half(rdram, nd, descriptor::y);
                    if ((s & 0x80u) != 0) {
                        y -= a == 0 ? 7 : a <= 10 ? 14 : 21;
                    }
                    swf(rdram, nd + node::x, static_cast<float>(descriptor_half(rdram, nd, descriptor::x)));
                    swf(rdram, nd + node::y, static_cast<float>(y));
                    shape_by_descriptor(rdram, nd);
                } else {
                    swf(rdram, nd + node::x, static_cast<float>((a & 1) != 0 ? d : -d));
                    swf(rdram, nd + node::y, static_cast<float>(14 * (a / 2) - 14));
                    sw(rdram, nd + node::shape, stage_list_shape);
                }
            }
        }
    } else {
        const double d = ldf(rdram, member_column);
        const std::int32_t n = std::clamp<std::int32_t>(lh(rdram, frontend::shell::member_count), 0, s32(member_nodes));
        for (std::int32_t m = 0; m < n; ++m, ++p) {
            const std::uint32_t nd = stage_node(rdram, m);
            if (nd == 0) {
                continue;
            }
            set_node_flags(rdram, nd, m != focus ? 0x0008u : 0u, node::skip_mask);
            sh(rdram, nd + node::kind, static_cast<std::uint16_t>(0x6700 + m));
            swf(rdram, nd + node::x, static_cast<float>((m & 1) != 0 ? d : -d));
            swf(rdram, nd + node::y, static_cast<float>(14 * (m / 2) - 14));
            sw(rdram, nd + node::shape, stage_list_shape);
        }
    }
    for (; p < member_nodes; ++p) {
        set_node_flags(rdram, stage_node(rdram, s32(p)), node::off, 0);
    }
    const std::uint32_t n16 = stage_node(rdram, 16);
    if (n16 != 0) {
        const std::int32_t y = descriptor_half(rdram, n16, descriptor::y) - ((s & 0x80u) != 0 ? 14 : 0);
        swf(rdram, n16 + node::y, static_cast<float>(y));
    }
    const std::uint32_t code = (s & 0x80u) != 0 ? 1u : s == 1 ? 131u : (s & 0x10u) != 0 ? 4u : 128u;
    call(rdram, ctx, func_80144920, code);
    if (s == 0) {
        for (std::int32_t j = 0; j < roster_in_use(rdram); ++j) {
            set_stage(rdram, j, 15);
        }
    }
    const std::uint32_t s2 = lw(rdram, fesave::stage_word);
    std::int32_t cursor = 16;
    if (s == 0 && focus < lh(rdram, frontend::shell::member_count)) {
        cursor = focus;
    } else if ((s2 & 0x90u) != 0 || s2 == 1) {
        cursor = 17;
    } else if ((s2 & 0x40u) != 0) {
        cursor = 1;
    }
    set_cursor(rdram, stage_screen, cursor);
    sh(rdram, record13() + screen::state, 0);
    set_result32(ctx, stage_screen);
}

// Plain look of screen 13: nodes 0-16 in the list's normal look, node 16 unmarked, nodes 17/18 the
// kinds of row 0.
// @size 0xF0
void func_80144E30(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    for (std::int32_t k = 0; k <= 16; ++k) {
        const std::uint32_t nd = stage_node(rdram, k);
        if (nd == 0) {
            continue;
        }
        sh(rdram, nd + node::bounce, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, motion_style(4)))));
        sh(rdram, nd + node::flags, static_cast<std::uint16_t>((lhu(rdram, nd + node::flags) | 0x0050u) & 0xFF5Fu));
        sb(rdram, nd + node::bounce_step, lbu(rdram, motion_style(4) + 1));
        shape_by_descriptor(rdram, nd);
    }
    set_node_flags(rdram, stage_node(rdram, 16), 0, 0x0008u);
    kinds_of_row(rdram, 0);
}

// Greying (a0 stage value g, or negative): members that cannot be paired with a member at g are
// greyed. v0 = the next selectable node below the cursor, or the cursor itself for g < 0.
// @size 0x114
void func_80144F20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = s32(reg32(ctx->r4));
    const std::int32_t roster = std::min<std::int32_t>(roster_in_use(rdram), s32(member_nodes));
    if (g < 0) {
        for (std::int32_t k = 0; k < roster; ++k) {
            set_node_flags(rdram, stage_node(rdram, k), 0, 0x0008u);
        }
        set_result32(ctx, u32(cursor_of(rdram, stage_screen)));
        return;
    }
    const std::uint32_t range = setup::stage_group_ranges + 2u * u32(g);
    const std::uint8_t lo = read_byte(rdram, range), hi = read_byte(rdram, range + 1);
    for (std::int32_t k = 0; k < roster; ++k) {
        const std::uint32_t nd = stage_node(rdram, k);
        const std::int32_t s = stage_of(rdram, node_u16(rdram, nd, node::kind) & 0x0F);
        const bool greyed = s == g || s > hi || s < lo;
        set_node_flags(rdram, nd, greyed ? 0x0008u : 0u, greyed ? 0u : 0x0008u);
    }
    set_result32(ctx, call(rdram, ctx, func_8011F1A8, record13(), 0x0400));
}

// Event step of screen 13 (a0 event code 1104, 1105 or -1104). v0 = the next screen.
// @size 0x2E4
void func_80145034(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    const std::uint32_t s = lw(rdram, fesave::stage_word);
    const std::uint32_t n = selected_of(rdram, record13());
    const std::uint16_t kind = node_u16(rdram, n, node::kind);
    const std::uint32_t state = record13() + screen::state;
    std::uint32_t r = current_id(rdram);
    if (code == 1104) {
        if (s == 0) {
            r = call(rdram, ctx, func_80160C94, 0x5117);
        } else if (lhu(rdram, state) != 0) {
            sh(rdram, frontend::shell::pair_second, kind & 0x000Fu);
            r = call(rdram, ctx, func_801442E4);
        } else {
            sh(rdram, state, 1);
            sh(rdram, frontend::shell::pair_first, kind & 0x000Fu);
            set_cursor(rdram, stage_screen, grey(rdram, ctx, stage_of(rdram, kind & 0x000F)));
            r = stage_screen;
        }
    } else if (code == 1105) {
        if (kind == 0x0638) {
            r = u32(back_code);
        } else if (s == 1) {
            r = 17;
        } else if ((s & 0x80u) != 0 && kind == 0x0611) {
            if ((s & 0x40u) != 0) {
                sw(rdram, fesave::stage_word, s & ~0x80u);
                call(rdram, ctx, func_80144E30);
                grey(rdram, ctx, -1);
                set_cursor(rdram, stage_screen, 1);
                sh(rdram, frontend::shell::pair_second, 0xFFFF);
                sh(rdram, frontend::shell::pair_first, 0xFFFF);
                sh(rdram, state, 0);
            } else {
                r = call(rdram, ctx, func_801442E4);
                sw(rdram, fesave::stage_word, lw(rdram, fesave::stage_word) & ~0x80u);
            }
            sh(rdram, frontend::shell::history_count, 0);
        } else if ((s & 0x80u) != 0 && kind == 0x0610) {
            sh(rdram, frontend::shell::member_count, 16);
            if (lh(rdram, frontend::shell::history_count) > 0) {
                sh(rdram, frontend::shell::history_count,
                   static_cast<std::uint16_t>(lh(rdram, frontend::shell::history_count) - 1));
            }
            call(rdram, ctx, func_80166C34, u32(-1030));
            request_sound(rdram, sound::confirm);
            r = 2;
        } else if ((s & 0x80u) == 0) {
            r = call(rdram, ctx, func_801442E4);
        }
    } else if (code == -1104) {
        sh(rdram, frontend::shell::pair_first, 0xFFFF);
        sh(rdram, state, 0);
        grey(rdram, ctx, -1);
    }
    set_result32(ctx, r);
}

// Sub-overlay B: screen 17, the match rule options. The screen edits a copy of the selection's
// twenty rule bytes, one row node per rule from the format's row list; a changed value forces its
// dependent rules into a consistent combination and the rows are laid out again, and the copy goes
// back to the selection (and the save) when the set-up is confirmed. A row's rule index comes from
// the ROM's row table, so a row whose index lies past the twenty bytes is shown but never written.
#include "../menu_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_match.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t rules_screen = 17u;
constexpr std::uint32_t edit_bytes = setup::rule_edit_bytes;
constexpr std::uint32_t rule_count = setup::selection_record_bytes;
constexpr std::uint32_t row_nodes = 12u; // nodes 0-11
constexpr std::uint32_t rules_confirm_node = 12u;
constexpr std::uint32_t extra_node = 13u;
constexpr std::uint16_t record_row_kind = 0x6210u;
constexpr std::uint16_t recognised = 0x0004u;
constexpr std::uint16_t locked = 0x0008u;

std::uint8_t rule(const std::uint8_t* rdram, std::uint32_t i) {
    return lbu(rdram, edit_bytes + i);
}
void set_rule(std::uint8_t* rdram, std::uint32_t i, std::uint8_t v) {
    sb(rdram, edit_bytes + i, v);
}
std::uint32_t n17(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, rules_screen, s32(k));
}
std::uint32_t row_entry(std::uint16_t kind) {
    return setup::option_values + setup::option_value::bytes * (kind & 0xFFu);
}
std::uint32_t rule_of(const std::uint8_t* rdram, std::uint32_t n) {
    return lhu(rdram, row_entry(node_u16(rdram, n, node::kind)) + setup::option_value::rule);
}
void set_value_position(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::int8_t v = static_cast<std::int8_t>(lbu(rdram, n + node::committed));
    sh(rdram, n + node::roll, static_cast<std::uint16_t>(call(rdram, ctx, func_8011A32C, n, u32(v))));
}
std::uint32_t rows_of(const std::uint8_t* rdram) {
    return std::min<std::uint32_t>(lhu(rdram, screen_record(rules_screen) + screen::state), row_nodes);
}
// Node 12 marks a rule combination the set-up recognises (not in mode kinds 2 and 3); v0 of the
// check is non-zero for one.
bool mark_recognised(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    const std::uint32_t n12 = n17(rdram, rules_confirm_node);
    if (kind != 2 && kind != 3 && call(rdram, ctx, func_801493E0, edit_bytes) != 0) {
        set_node_flags(rdram, n12, recognised, 0);
        return true;
    }
    set_node_flags(rdram, n12, 0, recognised);
    return false;
}
// Commits row n's value to its rule and applies the rules; false when its index names no rule.
bool commit(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint32_t x = rule_of(rdram, n);
    if (x >= rule_count) {
        return false;
    }
    set_rule(rdram, x, lbu(rdram, n + node::committed));
    return true;
}

} // namespace

// Lays the format's rule rows out on nodes 0-11 from the edited rules; a0 non-zero shows them at
// once. v0 = the number of rows. A row list ends where guest memory ends (none when outside it).
void func_80149A04(std::uint8_t* rdram, GuestContext* ctx) {
    const bool show = reg32(ctx->r4) != 0;
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t entries = 12, list = 0;
    if ((mode & 0x40u) != 0) {
        entries = 9, list = 3;
    } else if ((mode & 0x20u) != 0) {
        entries = 11, list = 2;
    } else if ((mode & 0x80u) != 0) {
        entries = 10, list = 4;
    } else {
        list = rule(rdram, 0) != 0 ? 1u : 0u;
    }
    const std::uint32_t kinds = lw(rdram, match::rule_list_pointers + 4u * list);
    const bool no_record_row = s32(lw(rdram, frontend::shell::user_record_index)) < 0 || (mode & 0x2000u) != 0;
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < entries && j < row_nodes; ++i) {
        if (!readable(kinds + 2u * i, 2)) {
            break; // the list pointer is guest data: a list outside guest memory ends there
        }
        const std::uint16_t kind = lhu(rdram, kinds + 2u * i);
        if (kind == record_row_kind && no_record_row) {
            continue;
        }
        const std::uint32_t n = n17(rdram, j++);
        if (n == 0) {
            continue;
        }
        const std::uint32_t r = row_entry(kind);
        sh(rdram, n + node::kind, kind);
        sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, r + setup::option_value::count) - 1u) << 8));
        sh(rdram, n + node::state, 0);
        sh(rdram, n + node::prompt, lhu(rdram, r + setup::option_value::prompt));
        const std::uint8_t v = rule(rdram, lhu(rdram, r + setup::option_value::rule));
        sb(rdram, n + node::committed, v);
        sb(rdram, n + node::shown, v);
        sb(rdram, n + node::edited, v);
        set_value_position(rdram, ctx, n);
        if (show) {
            sb(rdram, n + node::alpha, 0xFF);
        }
    }
    const std::uint32_t laid_out = j;
    for (; j < row_nodes; ++j) {
        const std::uint32_t n = n17(rdram, j);
        set_node_u16(rdram, n, node::kind, shared_kind::none);
        set_node_flags(rdram, n, node::off, 0);
    }
    set_result32(ctx, laid_out);
}

// Change step of screen 17: the rules copied from the selection, the rows laid out and locked by
// the mode and the screen the player came from, the focus on the confirm node. No result.
void func_80149C04(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_8014982C, 0);
    for (std::uint32_t i = 0; i < rule_count; ++i) {
        set_rule(rdram, i, lbu(rdram, fesave::selection_record + i));
    }
    const std::uint32_t rec = screen_record(rules_screen);
    const std::uint32_t rows = call(rdram, ctx, func_80149A04, 0);
    sh(rdram, rec + screen::state, static_cast<std::uint16_t>(rows));
    set_node_u16(rdram, n17(rdram, rules_confirm_node), node::state, 0);
    set_node_u16(rdram, n17(rdram, extra_node), node::state, 0);
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    const std::int32_t from = s32(call(rdram, ctx, func_8011E324, 0));
    std::uint32_t lock = 0;
    if (kind == 1) {
        lock = 1;
    } else if (kind == 7) {
        lock = from == s32(shared_screen::options) ? 4u : 0u;
    } else if ((lhu(rdram, frontend::shell::mode_half) & 0x2000u) != 0 || from == s32(shared_screen::options)) {
        lock = 1;
    } else if (kind == 11) {
        lock = lhu(rdram, screen_record(12) + screen::state) == 2 ? 3u : 0u;
    } else if (kind == 2 || kind == 3) {
        lock = 2;
    }
    const std::uint32_t n13 = n17(rdram, extra_node);
    set_node_flags(rdram, n13, (lock & 2u) != 0 ? 0 : node::off, (lock & 2u) != 0 ? node::skip_mask : 0);
    for (std::uint32_t j = 0; j < std::min<std::uint32_t>(rows, row_nodes); ++j) {
        const std::uint32_t n = n17(rdram, j);
        if (n == 0) {
            continue;
        }
        const std::uint8_t v = lbu(rdram, n + node::committed);
        sb(rdram, n + node::shown, v);
        sb(rdram, n + node::edited, v);
        set_value_position(rdram, ctx, n);
        set_node_flags(rdram, n, (lock & 1u) != 0 ? locked : 0, (lock & 1u) != 0 ? 0 : locked);
    }
    sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(rules_confirm_node));
    if (mark_recognised(rdram, ctx)) {
        sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(call(rdram, ctx, func_8011F1A8, rec, 0x400)));
    }
}

// After rule x (a0) changed, forces the rules that depend on it. No result.
void func_80149E40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = reg32(ctx->r4);
    const auto o = [rdram](std::uint32_t i) { return rule(rdram, i); };
    const auto set = [rdram](std::uint32_t i, std::uint8_t v) { set_rule(rdram, i, v); };
    const auto rule_4_6 = [&] {
        if (o(4) == 1 && o(5) == 1 && o(6) == 1 && o(8) == 0) {
            set(8, 1);
        }
    };
    const auto rule_15_17 = [&] {
        if ((o(15) < 3 || o(16) < 3 || o(17) < 3) && o(14) == 4) {
            set(14, 0);
        }
    };
    switch (x) {
    case 1:
        if (o(1) == 12 && o(11) == 0) {
            set(11, 1);
        }
        break;
    case 2:
        if (o(2) == 7) {
            if (o(11) == 0) {
                set(11, 1);
            }
            set(18, 9);
        }
        break;
    case 3:
        if (o(3) >= 2 && o(10) == 0) {
            set(10, 1);
        }
        break;
    case 4:
    case 6: rule_4_6(); break;
    case 5:
        if (o(5) == 1 && o(16) == 4 && o(8) == 0) {
            set(8, 1);
        }
        rule_4_6();
        break;
    case 8:
        if (o(8) == 0) {
            if (o(0) == 1) {
                if (o(5) == 1 && o(16) == 4) {
                    set(5, 0);
                }
            } else if (o(4) == 1 && o(5) == 1 && o(6) == 1) {
                set(4, 0);
            }
        }
        break;
    case 10:
        if (o(10) == 0 && o(3) >= 2) {
            set(3, 0);
        }
        break;
    case 11:
        if (o(11) == 0) {
            if (o(1) == 12) {
                set(1, 0);
            }
            if (o(2) == 7) {
                set(2, 0);
            }
        }
        break;
    case 14:
        if (o(14) == 4) {
            for (const std::uint32_t i : {15u, 16u, 17u}) {
                if (o(i) < 3) {
                    set(i, 3);
                }
            }
        }
        break;
    case 15:
    case 17: rule_15_17(); break;
    case 16:
        if (o(16) == 4 && o(5) == 1 && o(8) == 0) {
            set(8, 1);
        }
        rule_15_17();
        break;
    case 18:
        if (o(18) == 9) {
            if (o(19) == 0) {
                set(19, 1);
            }
        } else if (o(2) == 7) {
            set(2, 0);
        }
        break;
    case 19:
        if (o(19) == 0 && o(18) == 9) {
            set(18, 0);
        }
        break;
    default: break;
    }
    (void)ctx;
}

// Screen 17's step: the first row whose value differs from its rule commits it; a row not being
// edited applies the rules and lays the rows out again. No result the core takes.
void func_8014A234(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = screen_record(rules_screen);
    const std::uint32_t rows = rows_of(rdram);
    for (std::uint32_t j = 0; j < rows; ++j) {
        const std::uint32_t n = n17(rdram, j);
        if (n == 0) {
            continue;
        }
        const std::uint32_t x = rule_of(rdram, n);
        if (x >= rule_count || lbu(rdram, n + node::committed) == rule(rdram, x)) {
            continue;
        }
        commit(rdram, ctx, n);
        if (lhu(rdram, n + node::state) == 0) {
            call(rdram, ctx, func_80149E40, x);
            sh(rdram, rec + screen::state, static_cast<std::uint16_t>(call(rdram, ctx, func_80149A04, 0xFFFFFFFFu)));
        }
        break;
    }
    mark_recognised(rdram, ctx);
    set_result32(ctx, 0);
}

// Command 0x41C on screen 17: commits the row being edited and ends its editing, or starts
// editing the focused row. No result.
void func_8014A348(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = screen_record(rules_screen);
    const std::uint32_t n = selected_of(rdram, rec);
    if (node_u16(rdram, n, node::state) != 0) {
        const std::uint32_t x = rule_of(rdram, n);
        if (commit(rdram, ctx, n)) {
            call(rdram, ctx, func_80149E40, x);
        }
        sh(rdram, rec + screen::state, static_cast<std::uint16_t>(call(rdram, ctx, func_80149A04, 0)));
        set_node_u16(rdram, n, node::state, 1);
    }
    call(rdram, ctx, func_801494CC, rules_screen, rules_screen);
    mark_recognised(rdram, ctx);
}

// Copies the edited rules back to the selection; a0 non-zero also stores them in the save slot
// of the format. No result.
void func_8014A43C(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t i = 0; i < rule_count; ++i) {
        sb(rdram, fesave::selection_record + i, rule(rdram, i));
    }
    if (reg32(ctx->r4) == 0) {
        return;
    }
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t slot = 0;
    if ((mode & 0x40u) != 0) {
        slot = 3;
    } else if ((mode & 0x20u) != 0) {
        slot = 2;
    } else {
        slot = rule(rdram, 0) != 0 ? 1u : 0u;
        sb(rdram, setup::option_team, static_cast<std::uint8_t>(slot));
    }
    call_vram(rdram, ctx, fesave::routine::store_selection, slot);
}

// Sub-overlay B: pairing the members of a set-up. The member entry copy, the set-up entry from the
// stage screen, the next open pair of all-pairs pairing, the bracket table accessors, the pairing
// set-up (kind, PairingTable, resets, button row, screen-8 layout), the button row, the first
// pairing, the compaction between two stages of play and the pairing cursor.
//
// Member loops stop at the 16 members the member records hold and pair indexes at the 120 pairing
// entries. The pairing cursor tries each entry at most once, so a table with no acceptable entry
// (or fewer than two members) keeps the current entry, and the list scroll steps run a bounded
// number of times.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace st = tvn2::menu::setup::state;

namespace {

constexpr std::uint32_t scroll_step_limit = 4096u;

std::int32_t mode_kind(std::uint8_t* rdram, GuestContext* ctx) {
    return s32(call(rdram, ctx, func_8011BB50_s4));
}

} // namespace

namespace tvn2::menu::detail {

std::uint32_t pairing_entry(std::int32_t i) {
    return frontend::shell::pairing_table + setup::pairing_bytes * u32(i);
}
std::int32_t pairing_first(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && u32(i) < setup::pairing_entries
               ? static_cast<std::int8_t>(lbu(rdram, pairing_entry(i) + setup::pairing::first_member))
               : -1;
}
std::int32_t pairing_second(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && u32(i) < setup::pairing_entries
               ? static_cast<std::int8_t>(lbu(rdram, pairing_entry(i) + setup::pairing::second_member))
               : -1;
}
void set_pairing(std::uint8_t* rdram, std::int32_t i, std::int32_t a, std::int32_t b) {
    if (i < 0 || u32(i) >= setup::pairing_entries) {
        return;
    }
    sb(rdram, pairing_entry(i) + setup::pairing::outcome, 0);
    sb(rdram, pairing_entry(i) + setup::pairing::first_member, static_cast<std::uint8_t>(a));
    sb(rdram, pairing_entry(i) + setup::pairing::second_member, static_cast<std::uint8_t>(b));
}
std::int32_t members_in_use(const std::uint8_t* rdram) {
    return std::clamp<std::int32_t>(lh(rdram, frontend::shell::member_count), 0, s32(setup::member_count_max));
}
std::int32_t current_pairing(const std::uint8_t* rdram) {
    return s32(lw(rdram, setup::pairing_state + st::current));
}
std::int32_t pairing_kind(const std::uint8_t* rdram) {
    return s32(lw(rdram, setup::pairing_state + st::kind));
}
std::uint32_t bracket_row(const std::uint8_t* rdram, std::int32_t k) {
    const std::int32_t n = lh(rdram, frontend::shell::member_count);
    const std::uint32_t start =
        readable(setup::bracket_starts + u32(n), 1) ? lbu(rdram, setup::bracket_starts + u32(n)) : 0;
    // A row past the table's reach reads as the first row.
    const std::uint32_t row = setup::bracket_rows + 4u * (start + u32(k));
    return readable(row, 4) ? row : setup::bracket_rows;
}
void take_pair_of(std::uint8_t* rdram, std::int32_t i) {
    sh(rdram, frontend::shell::pair_first, static_cast<std::uint16_t>(pairing_first(rdram, i)));
    sh(rdram, frontend::shell::pair_second, static_cast<std::uint16_t>(pairing_second(rdram, i)));
}
void button_row(std::uint8_t* rdram, std::uint32_t code) {
    sh(rdram, setup::button_row_code, static_cast<std::uint16_t>(code));
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint16_t kind = lhu(rdram, setup::button_rows + 6u * (code - 129u) + 2u * k);
        const std::uint32_t n = node_at(rdram, pairing_screen, s32(20 + k));
        if (kind != 0) {
            set_node_flags(rdram, n, 0, node::skip_mask);
            set_node_u16(rdram, n, node::kind, kind);
        } else {
            set_node_flags(rdram, n, node::fade_out, 0);
        }
    }
}
void set_cursor(std::uint8_t* rdram, std::uint32_t s, std::int32_t c) {
    sh(rdram, screen_record(s) + screen::selected, static_cast<std::uint16_t>(c));
}
std::int32_t cursor_of(const std::uint8_t* rdram, std::uint32_t s) {
    return lh(rdram, screen_record(s) + screen::selected);
}
void member_nodes_start_look(std::uint8_t* rdram, std::int32_t kind) {
    for (std::int32_t k = 1; k <= 16; ++k) {
        const std::uint32_t nd = node_at(rdram, pairing_screen, k);
        if (node_u16(rdram, nd, node::kind) != 0) {
            set_node_u16(rdram, nd, node::kind, static_cast<std::uint16_t>(node_u16(rdram, nd, node::kind) & 0xFF9Fu));
            set_node_flags(rdram, nd, 0x0008u, 0);
        } else {
            set_node_flags(rdram, nd, node::off, 0);
        }
    }
    (void)kind;
}

} // namespace tvn2::menu::detail

// Member entry copy: record k of MemberEntryCopy from the set-up entries of roster member k.
// @size 0xEC
void func_801441F8(std::uint8_t* rdram, GuestContext* ctx) {
    const bool paired = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0;
    const std::int32_t roster =
        std::min<std::int32_t>(lh(rdram, fesave::roster_member_count), s32(setup::member_count_max));
    for (std::int32_t k = 0; k < roster; ++k) {
        const std::uint32_t r = setup::member_entry_copy + setup::member_entry_copy_bytes * u32(k);
        const std::int32_t e = paired ? 2 * k : k;
        sh(rdram, r + setup::member_entry::first_id,
           static_cast<std::uint16_t>(call(rdram, ctx, func_8011DB60_s4, u32(e))));
        sb(rdram, r + setup::member_entry::first_byte,
           static_cast<std::uint8_t>(call(rdram, ctx, func_8011DB90, u32(e))));
        if (paired) {
            sh(rdram, r + setup::member_entry::second_id,
               static_cast<std::uint16_t>(call(rdram, ctx, func_8011DB60_s4, u32(e + 1))));
            sb(rdram, r + setup::member_entry::second_byte,
               static_cast<std::uint8_t>(call(rdram, ctx, func_8011DB90, u32(e + 1))));
        } else {
            sh(rdram, r + setup::member_entry::second_id, 0);
            sb(rdram, r + setup::member_entry::second_byte, 0);
        }
    }
}

// Set-up entry from the stage screen: the stage update, then by the member count the selection
// copy (two members), the stage screen's markers (two members in kept order) or the pairing set-up.
// v0 = the next screen.
// @size 0x13C
void func_801442E4(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80144420);
    const std::int32_t n = lh(rdram, frontend::shell::member_count);
    const bool kept = (lw(rdram, fesave::stage_word) & 0x80u) != 0;
    const std::uint32_t paired = lhu(rdram, frontend::shell::mode_half) & pair_mode;
    std::uint32_t r = current_id(rdram);
    if (n == 2 && !kept) {
        call(rdram, ctx, func_8014BE08);
        sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) & ~0x80000u);
        call(rdram, ctx, func_8011BB8C);
        const std::uint32_t status = status_node(rdram);
        set_node_u16(rdram, status, node::state, paired != 0 ? 10 : 9);
        set_node_flags(rdram, status, 0, node::skip_mask);
        sh(rdram, setup::slot_count, paired != 0 ? 4 : 2);
        r = 19;
    } else if (n == 2) {
        call(rdram, ctx, func_80144920, 4);
    } else if (n > 2) {
        call(rdram, ctx, func_80145CF8);
        if (!kept) {
            call_vram(rdram, ctx, commands::roster_store, paired);
        } else {
            call_vram(rdram, ctx, commands::save_area_pack, paired);
            call(rdram, ctx, func_80146340);
        }
        r = 8;
    }
    set_result32(ctx, r);
}

// Next open pair of all-pairs pairing: the members ordered by the pairs they have played, the
// first open pair of the least played one, else the first open pair at all. v0 = its entry, -1.
// @size 0x2C8
void func_80145278(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = members_in_use(rdram);
    std::array<std::int32_t, setup::member_count_max> played{}, order{};
    const auto result = [&](std::int32_t a, std::int32_t b) {
        return s32(call(rdram, ctx, func_8011CA24, u32(a), u32(b)));
    };
    for (std::int32_t i = 0; i < n; ++i) {
        order[u32(i)] = i;
        for (std::int32_t t = 0; t < n; ++t) {
            played[u32(i)] += result(i, t) != 0 ? 1 : 0;
        }
    }
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        for (std::int32_t j = i; j < n; ++j) {
            if (played[u32(j)] < played[u32(i)]) {
                std::swap(played[u32(i)], played[u32(j)]);
                std::swap(order[u32(i)], order[u32(j)]);
            }
        }
    }
    const auto index = [&](std::int32_t a, std::int32_t b) {
        return s32(call(rdram, ctx, func_800F6474, u32(a), u32(b)));
    };
    for (std::int32_t i = 0; i < n; ++i) {
        if (result(order[0], order[u32(i)]) == 0) {
            set_result32(ctx, u32(index(order[0], order[u32(i)])));
            return;
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t t = 0; t < n; ++t) {
            if (result(i, t) == 0) {
                set_result32(ctx, u32(index(i, t)));
                return;
            }
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Bracket row byte +2 of pairing a0 of the bracket for the member count.
// @size 0x2C
void func_80145718(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lbu(rdram, bracket_row(rdram, s32(reg32(ctx->r4))) + 2));
}

// Bracket row byte +3 (the pairing's view index) of pairing a0.
// @size 0x2C
void func_80145744(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lbu(rdram, bracket_row(rdram, s32(reg32(ctx->r4))) + 3));
}

// Pairing set-up: the pairing kind by the mode, PairingTable filled for it, the current pairing,
// swap and phase reset, the button row and the screen-8 layout. v0 = 8.
// @size 0x4B0
void func_80145CF8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const bool compacted = (mode & 0x1000u) != 0;
    std::int32_t m = mode_kind(rdram, ctx);
    std::uint32_t kind = 0;
    if (m == 4) {
        kind = compacted ? 0 : 1;
    } else if (m > 4) {
        kind = m == 6 ? 2 : 0;
    } else if (m == 1 && (lbu(rdram, frontend::shell::user_record_flags) & 0x10u) != 0 && !compacted) {
        kind = 1;
    }
    sw(rdram, setup::pairing_state + st::kind, kind);
    const std::int32_t n = members_in_use(rdram);
    if (kind == 2) {
        call(rdram, ctx, func_80145990);
        sw(rdram, setup::pairing_state + st::first_column, u32(lh(rdram, fesave::roster_member_count)));
        sw(rdram, setup::pairing_state + st::second_column, u32(lh(rdram, frontend::shell::member_count)));
        for (std::int32_t i = 0; i < 10; ++i) {
            set_pairing(rdram, i, -1, -1);
        }
    } else if (kind == 1) {
        call(rdram, ctx, func_801454AC);
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            for (std::int32_t j = i + 1; j < n; ++j) {
                set_pairing(rdram, s32(call(rdram, ctx, func_800F6474, u32(i), u32(j))), i, j);
            }
            sb(rdram, fesave::member_stage_bytes + u32(i), 0);
        }
        call(rdram, ctx, func_80168110);
    } else {
        sw(rdram, setup::pairing_state + st::first_column, u32(n > 8 ? (n + 1) / 2 : n));
        sw(rdram, setup::pairing_state + st::second_column, u32(n > 8 ? n / 2 : 0));
        call(rdram, ctx, func_80145770, 0);
        std::int32_t d = 0;
        for (; d + 1 < n; ++d) {
            const std::uint32_t row = bracket_row(rdram, d);
            set_pairing(rdram, d, static_cast<std::int8_t>(lbu(rdram, row)),
                        static_cast<std::int8_t>(lbu(rdram, row + 1)));
        }
        for (; d < 16; ++d) {
            set_pairing(rdram, d, -1, -1);
        }
    }
    sw(rdram, setup::pairing_state + st::table, frontend::shell::pairing_table);
    sh(rdram, frontend::shell::pair_second, 0xFFFF);
    sh(rdram, frontend::shell::pair_first, 0xFFFF);
    sw(rdram, setup::pairing_state + st::current, 0xFFFFFFFFu);
    sw(rdram, setup::pairing_state + st::phase, 0);
    sw(rdram, setup::pairing_state + st::progress, 0);
    for (const std::uint32_t w :
         {setup::swap::second_other, setup::swap::first_other, setup::swap::second, setup::swap::first}) {
        sw(rdram, w, 0xFFFFFFFFu);
    }
    sw(rdram, setup::swap::frames_left, 0);
    set_cursor(rdram, pairing_screen, 20);
    m = mode_kind(rdram, ctx);
    if (m == 4 || m == 5) {
        button_row(rdram, 131);
    } else if (m == 6) {
        button_row(rdram, 132);
        call(rdram, ctx, func_80145BB4);
    } else {
        button_row(rdram, 130);
    }
    set_result32(ctx, pairing_screen);
}

// Button row of screen 8: code 135 (the cursor on the row) in mode kind 7 or when the current
// pair's entries carry a value, else 134.
// @size 0x138
void func_80146208(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t m = mode_kind(rdram, ctx);
    const std::uint32_t sum = call(rdram, ctx, func_8011DA70_s4, u32(lh(rdram, frontend::shell::pair_first))) +
                              call(rdram, ctx, func_8011DA70_s4, u32(lh(rdram, frontend::shell::pair_second)));
    if (m == 7 || sum != 0) {
        button_row(rdram, 135);
        set_cursor(rdram, pairing_screen, 20);
    } else {
        button_row(rdram, 134);
    }
}

// First pairing: the first current pairing by the kind, screen 8's member nodes given their start
// look, the button row and phase 1, and the list scrolled into place. v0 = 8.
// @size 0x244
void func_80146340(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, setup_side_word, 0);
    const std::int32_t kind = pairing_kind(rdram);
    if (kind == 1) {
        const std::int32_t cur = s32(call(rdram, ctx, func_80145278));
        sw(rdram, setup::pairing_state + st::current, u32(cur));
        if (cur >= 0 && u32(cur) < setup::pairing_entries) {
            take_pair_of(rdram, cur);
        } else {
            sh(rdram, frontend::shell::pair_first, 0xFFFF);
            sh(rdram, frontend::shell::pair_second, 0xFFFF);
        }
        call(rdram, ctx, func_80168110);
    } else if (kind == 2) {
        sh(rdram, frontend::shell::pair_second, 5);
        sw(rdram, setup::pairing_state + st::current, 0);
        sh(rdram, frontend::shell::pair_first, 0);
        sb(rdram, pairing_entry(0) + setup::pairing::first_member, 0);
        sb(rdram, pairing_entry(0) + setup::pairing::second_member, 5);
        set_node_flags(rdram, node_at(rdram, pairing_screen, 15), node::off, 0);
        set_node_flags(rdram, node_at(rdram, pairing_screen, 16), node::off, 0);
        for (const std::int32_t k : {20, 22}) {
            const std::uint32_t nd = node_at(rdram, pairing_screen, k);
            if (nd == 0) {
                continue;
            }
            sw(rdram, nd + node::shape, pairing_marker_shape);
            const std::uint32_t e = lw(rdram, nd + node::descriptor);
            if (readable(e, descriptor_bytes)) {
                swf(rdram, nd + node::x, static_cast<float>(lh(rdram, e + descriptor::x)));
                swf(rdram, nd + node::y, static_cast<float>(lh(rdram, e + descriptor::y)));
            }
        }
    } else {
        call(rdram, ctx, func_80145770, 1);
        call(rdram, ctx, func_80146A78, 2);
    }
    set_node_u16(rdram, node_at(rdram, pairing_screen, 0), node::state, 0);
    member_nodes_start_look(rdram, kind);
    set_cursor(rdram, pairing_screen, 20);
    call(rdram, ctx, func_80146208);
    sw(rdram, setup::pairing_state + st::phase, 1);
    if (kind == 0) {
        const std::uint32_t n0 = node_at(rdram, pairing_screen, 0);
        const std::int32_t view = static_cast<std::int8_t>(node_u8(rdram, n0, node::edited));
        for (std::uint32_t i = 0; i < scroll_step_limit && call(rdram, ctx, func_8011C028, u32(view)) != 0; ++i) {
        }
    } else if (kind == 1) {
        for (std::uint32_t i = 0; i < scroll_step_limit && call(rdram, ctx, func_8011C1BC) != 0; ++i) {
        }
    }
    set_result32(ctx, pairing_screen);
}

// Compaction (a1 list of byte pairs {state, entry} per member): the members of the state that the
// word 0x800A3FCC names keep their entries, moved to the table's start, and are paired again;
// two or fewer go straight to play. v0 = 8 or 18.
// @size 0x268
void func_80146584(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r5);
    const std::int32_t w = s32(lw(rdram, frontend::shell::argument_b));
    const std::int32_t wanted = w == -2 ? 2 : w == -1 ? 1 : -1;
    const bool single = (lhu(rdram, frontend::shell::mode_half) & 0x10u) != 0;
    const std::uint32_t per = single ? setup_entry_bytes : 2u * setup_entry_bytes;
    StackFrame frame(ctx, 0x1A0);
    const std::uint32_t kept_list = frame.at(0x18);
    const std::int32_t n = members_in_use(rdram);
    std::uint32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (s32(lbu(rdram, list + 2u * u32(i))) != wanted) {
            continue;
        }
        const std::uint32_t e = lbu(rdram, list + 2u * u32(i) + 1);
        const std::uint32_t from = tvn2::frontend::shell::setup_entry_table + per * e;
        for (std::uint32_t b = 0; b < per; b += 4) {
            sw(rdram, kept_list + per * kept + b, lw(rdram, from + b));
        }
        ++kept;
    }
    sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(kept));
    sh(rdram, frontend::shell::mode_half, static_cast<std::uint16_t>(lhu(rdram, frontend::shell::mode_half) | 0x1000u));
    if (kept != 0) {
        call(rdram, ctx, func_80032220, kept_list, tvn2::frontend::shell::setup_entry_table, per * kept);
    }
    if (kept > 2) {
        call(rdram, ctx, func_80145CF8);
        call(rdram, ctx, func_80146340);
        set_result32(ctx, pairing_screen);
        return;
    }
    sh(rdram, frontend::shell::pair_first, 0);
    sh(rdram, frontend::shell::pair_second, 1);
    call(rdram, ctx, func_8014B3C0, 0);
    call(rdram, ctx, func_8014C81C, 1);
    call(rdram, ctx, func_8014AFBC, 1);
    set_result32(ctx, 18);
}

// Pairing cursor (a0: 0 none, 1 next, 2 first open, negative previous): moves the current entry to
// the next complete entry in that direction. v0 = 1 when both members of the entry are in the second
// column, -1 when both are in the first, 0 otherwise (and for a0 = 0).
// @size 0x1D8
void func_80146A78(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t dir = s32(reg32(ctx->r4));
    if (dir == 0) {
        set_result32(ctx, 0);
        return;
    }
    std::int32_t cur = current_pairing(rdram);
    if (dir == 2) {
        cur = -1;
    }
    const std::int32_t last = lh(rdram, frontend::shell::member_count) - 2;
    const auto complete = [&](std::int32_t i) {
        return u32(i) < setup::pairing_entries && pairing_first(rdram, i) >= 0 && pairing_second(rdram, i) >= 0;
    };
    std::int32_t n = cur;
    std::int32_t at = cur;
    for (std::int32_t tries = 0; tries <= last; ++tries) {
        if (dir < 0) {
            at = at - 1 < 0 ? last : at - 1;
        } else {
            at = at + 1 > last ? 0 : at + 1;
        }
        if (at == cur) {
            break;
        }
        if (complete(at) && (dir != 2 || lbu(rdram, pairing_entry(at) + setup::pairing::outcome) == 0)) {
            n = at;
            break;
        }
    }
    sw(rdram, setup::pairing_state + st::current, u32(n));
    if (n < 0 || u32(n) >= setup::pairing_entries) {
        set_result32(ctx, 0);
        return;
    }
    if (dir == 2) {
        take_pair_of(rdram, n);
        set_node_u8(rdram, node_at(rdram, pairing_screen, 0), node::edited, lbu(rdram, bracket_row(rdram, n) + 3));
    }
    const std::int32_t c = s32(lw(rdram, setup::pairing_state + st::first_column));
    const std::int32_t a = pairing_first(rdram, n), b = pairing_second(rdram, n);
    set_result32(ctx, a >= c && b >= c ? 1u : a < c && b < c ? 0xFFFFFFFFu : 0u);
}

// Sub-overlay B: the results screens after a match. Screen 22 shows a rating of the match from the
// match records (time, side values and the outcome); screen 21 shows a ten-row table of the four
// entrants, filled row by row by a count-up that A finishes at once.
//
// A winner side kept from an earlier rating may name no side: its values then read as 0.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace rs = tvn2::menu::results;
namespace sim = tvn2::menu::simulation;

namespace {

std::uint32_t focus_of(std::uint32_t s) {
    return screen_record(s) + screen::selected;
}
std::uint32_t matrix_word(std::uint32_t k, std::uint32_t i) {
    return rs::matrix + rs::matrix_row_bytes * k + 4u * i;
}

// A side value of side i, 0 for a side outside the four.
std::uint32_t side_value_byte(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && i < 4 ? lbu(rdram, sim::side_bytes + u32(i)) : 0u;
}
std::uint32_t side_half(const std::uint8_t* rdram, std::uint32_t base, std::int32_t i) {
    return i >= 0 && i < 4 ? lhu(rdram, base + 2u * u32(i)) : 0u;
}
bool driven(const std::uint8_t* rdram, std::int32_t i) {
    return i >= 0 && i < 4 && lw(rdram, play::slot_controllers + 4u * u32(i)) != 0;
}

// Screen-start node set-up shared by screens 21 and 22: the continue node's kind by the mode and
// the flag, and the other button shown only in mode kind 2.
void start_nodes(std::uint8_t* rdram, std::uint32_t s, std::int32_t continue_node, std::int32_t other,
                 std::uint32_t flag) {
    const std::uint32_t c = node_at(rdram, s, continue_node), o = node_at(rdram, s, other);
    if (menu_mode_kind(rdram) == 2) {
        set_node_u16(rdram, c, node::kind, flag == 0 ? 0x613u : 0x612u);
        set_node_flags(rdram, o, 0, 0xFu);
    } else {
        set_node_u16(rdram, c, node::kind, 0x612u);
        set_node_flags(rdram, o, 1, 0);
    }
}

// One count-up step from value (step << 8) | flag: row `step` (all rows at step 9), the totals
// clamped; v = the next value.
std::uint32_t count_up(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t value) {
    std::uint32_t s = value >> 8;
    if (s == 9) {
        for (std::uint32_t i = 0; i < 10; ++i) {
            call(rdram, ctx, func_8015F064, i);
        }
        s = 10;
    } else {
        call(rdram, ctx, func_8015F064, s);
        ++s;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (s32(lw(rdram, matrix_word(k, rs::total_word))) > rs::total_limit - 1) {
            sw(rdram, matrix_word(k, rs::total_word), u32(rs::total_limit));
        }
    }
    return (s << 8) | (value & 0xFFu);
}

} // namespace

// Rating of the last match: the winner side (kept in 0x8003EFB4), the time and the differences of
// the side values give a category; v0 = 10 x category + the base of the match kind.
// @size 0x6D8
void func_8015E7E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::int32_t O = s32(lw(rdram, tvn2::menu::music_slot_selector));
    std::int32_t W = s32(lw(rdram, tvn2::text_player_index));
    std::int32_t f = 0, s = (m & pair_mode) != 0 ? 2 : 1, t = 0;
    std::int32_t b = 0;
    switch (s32(lw(rdram, tvn2::menu::last_outcome_code))) {
    case 5: b = 8; break;
    case 0: b = 3; break;
    case 6:
    case 7: b = 5; break;
    default: b = 0; break;
    }
    const bool three = (m & 0x80u) != 0;
    if (!three) {
        if (O == 3) {
            W = 0;
            b += 2;
        } else if (driven(rdram, f) == driven(rdram, s)) {
            W = O == 1 ? f : s;
        } else if (driven(rdram, f)) {
            W = f;
            b += O == 2 ? 1 : 0;
        } else {
            W = s;
            b += O == 1 ? 1 : 0;
        }
        if (W != 0) {
            f = s;
            s = 0;
        }
    } else {
        const std::int32_t lo = O & 3, hi = O & 0xC;
        const bool r0 = driven(rdram, 0), r1 = driven(rdram, 1), r2 = driven(rdram, 2);
        const bool mixed = !(r0 && r1 && r2) && (r0 || r1 || r2);
        bool hi_rule = false;
        if (O == 15) {
            W = 0;
            b += 2;
        } else if (mixed) {
            if (r0 && lo == 1) {
                W = 0;
            } else if (r1 && lo == 2) {
                W = 1;
            } else if (r2 && lo == 3) {
                W = 2;
            } else {
                hi_rule = true;
            }
        } else if (lo == 0) {
            hi_rule = true;
        } else {
            W = lo - 1;
        }
        if (hi_rule) {
            if (hi == 4 && r0) {
                W = 0, b += 1;
            } else if (hi == 8 && r1) {
                W = 1, b += 1;
            } else if (hi == 0xC && r2) {
                W = 2, b += 1;
            } else if (lo != 0) {
                W = lo - 1;
            }
        }
        f = W;
        s = static_cast<std::int32_t>((std::int64_t{W} + 1) % 3);
        t = static_cast<std::int32_t>((std::int64_t{W} + 2) % 3);
    }
    sw(rdram, tvn2::text_player_index, u32(W));
    std::int32_t T = 60 * lbu(rdram, sim::minutes_byte) + lbu(rdram, sim::seconds_byte);
    const std::int32_t repeats = lbu(rdram, tvn2::play::match::summary);
    if (repeats != 0) {
        const std::int8_t index = static_cast<std::int8_t>(lbu(rdram, tvn2::play::period_length_code));
        T += (repeats - 1) * lbu(rdram, sim::time_bytes_timed + u32(index)) * 60;
    }
    const auto B = [&](std::int32_t i) { return s32(side_value_byte(rdram, i)); };
    const auto A = [&](std::int32_t i) { return side_half(rdram, tvn2::play::move_stat_counters, i); };
    const auto P = [&](std::int32_t i) { return side_half(rdram, sim::side_p, i); };
    const auto Q = [&](std::int32_t i) { return side_half(rdram, sim::side_q, i); };
    std::int32_t D = 0;
    std::uint32_t X = 0, Y = 0, V1 = 0, V4 = 0;
    if (three) {
        D = B(f) - (B(f) + B(s) + B(t)) / 3;
        X = P(f);
        Y = (P(f) + P(s) + P(t)) / 3;
        V1 = (4 * A(f) + A(s) + A(t)) / 3;
        V4 = (4 * Q(f) + Q(s) + Q(t)) / 3;
    } else if ((m & pair_mode) != 0) {
        D = ((B(f) + B(f + 1)) >> 1) - ((B(s) + B(s + 1)) >> 1);
        X = (P(f) + P(f + 1)) >> 1;
        Y = (P(s) + P(s + 1)) >> 1;
        V1 = (A(f) + A(f + 1) + A(s) + A(s + 1)) >> 1;
        V4 = (Q(f) + Q(f + 1) + Q(s) + Q(s + 1)) >> 1;
    } else {
        D = B(f) - B(s);
        X = P(f);
        Y = P(s);
        V1 = A(f) + A(s);
        V4 = Q(f) + Q(s);
    }
    std::int32_t category = 0;
    if (T < 60) {
        category = 0;
    } else if (T < 301) {
        category = D > 49 ? 1 : D >= -49 ? 3 : 2;
    } else if (D >= 120) {
        category = 4;
    } else if (D <= -120) {
        category = 5;
    } else if (D >= 70) {
        category = 6;
    } else if (D <= -70) {
        category = 7;
    } else if (V1 < 20) {
        category = 12;
    } else if (V1 < 50) {
        category = 11;
    } else if (X + Y < 30) {
        category = V4 < 20 ? 9 : 10;
    } else {
        const std::int32_t d = s32(X) - s32(Y);
        category = d >= -5 && d <= 5 ? 8 : 9;
    }
    set_result32(ctx, u32(10 * category + b));
}

// Screen 22's start (a0 flag of func_8011DD4C): its nodes by the mode, the rating into node 1 and
// the rating word, the entrants' codes and variants for the screen. v0 = 22.
// @size 0xEC
void func_8015EEBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    start_nodes(rdram, rs::screen22, 1, 0, flag);
    const std::uint32_t v = call(rdram, ctx, func_8015E7E4);
    sw(rdram, rs::rating_word, v);
    set_node_u16(rdram, node_at(rdram, rs::screen22, 1), node::home_x, static_cast<std::uint16_t>(v));
    sh(rdram, focus_of(rs::screen22), 1);
    sh(rdram, screen_record(rs::screen22) + screen::state, 0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        sh(rdram, tvn2::menu::groups::custom_codes + 2u * k,
           static_cast<std::uint16_t>(lw(rdram, play::slot_codes + 4u * k)));
        sb(rdram, tvn2::menu::groups::custom_variants + k,
           static_cast<std::uint8_t>(lw(rdram, play::slot_variants + 4u * k)));
    }
    set_result32(ctx, rs::screen22);
}

// Screen 21's start (a0 flag of func_8011DD4C): the result matrix cleared and the tally rows built,
// the count-up at step 0, the nodes by the mode, the focus on node 5. v0 = 21.
// @size 0xBC
void func_8015EFA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t i = 0; i <= rs::total_word; ++i) {
            sw(rdram, matrix_word(k, i), 0);
        }
    }
    call(rdram, ctx, func_8014F49C);
    set_node_u16(rdram, node_at(rdram, rs::screen21, s32(rs::count_up_node)), node::state, 0);
    start_nodes(rdram, rs::screen21, 7, 6, flag);
    sh(rdram, focus_of(rs::screen21), static_cast<std::uint16_t>(rs::start_node));
    set_result32(ctx, rs::screen21);
}

// Row a0 (0-9) of the result table for the four entrants: a tally half by the entrant's first
// flag, with the other half packed in when both flags are set; an entrant's own column of rows
// 0-3 is empty (-1); row 9 also gives each entrant's total.
// @size 0x244
void func_8015F064(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    if (i > 9) {
        return; // the table has ten rows
    }
    constexpr std::array<std::uint32_t, 10> half_b = {4, 5, 6, 7, 10, 11, 16, 17, 18, 19};
    constexpr std::array<std::uint32_t, 10> half_a = {0, 1, 2, 3, 8, 9, 12, 13, 14, 15};
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t row = rs::tally_rows + rs::tally_row_bytes * k;
        const auto h = [&](std::uint32_t j) { return u32(lhu(rdram, row + 2u * j)); };
        const bool flag0 =
            lbu(rdram, tvn2::play::match::slot_stats + sim::entrant_bytes * k + sim::entrant::present0) != 0;
        const bool flag1 =
            lbu(rdram, tvn2::play::match::slot_stats + sim::entrant_bytes * k + sim::entrant::present1) != 0;
        std::uint32_t w = 0;
        if (!flag0) {
            w = h(half_b[i]);
            if (i == 9) {
                w |= (h(21) & 0x3Fu) << 12;
            }
        } else {
            w = h(half_a[i]);
            if (i == 9) {
                w |= (h(20) & 0x3Fu) << 12;
            }
            if (flag1) {
                w |= ((h(half_b[i]) & 0x3Fu) << 6) | 0x01000000u;
                if (i == 9) {
                    w |= (h(21) & 0x3Fu) << 18;
                }
            }
        }
        if (i == k) {
            w = 0xFFFFFFFFu;
        }
        sw(rdram, matrix_word(k, i), w);
        if (i == 9) {
            sw(rdram, matrix_word(k, rs::total_word), h(22) - h(23) + h(24));
        }
    }
}

// One count-up step of screen 21's table on value a0 ((step << 8) | flag); v0 = the next value, a0
// itself once the table is complete. Reached only through the function lookup.
// @size 0xD8
void func_8015F2A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t value = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, value >= rs::count_up_done ? value : count_up(rdram, ctx, value));
}

// Screen 21's step while node 5 has the focus: one row a frame, all rows at once on A; once the
// table is complete, nodes 6 and 7 are shown and node 7 takes the focus. v0 = -1.
// @size 0xF8
void func_8015F380(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t n1 = node_at(rdram, rs::screen21, s32(rs::count_up_node));
    const std::uint32_t value = node_u16(rdram, n1, node::state);
    if (value < rs::count_up_done) {
        // A fills every row at once and leaves the table complete with the flag cleared.
        const bool all = (lhu(rdram, frontend::pad_pressed) & button::a) != 0;
        const std::uint32_t next = count_up(rdram, ctx, all ? 9u << 8 : value);
        set_node_u16(rdram, n1, node::state, static_cast<std::uint16_t>(next));
    } else {
        set_node_flags(rdram, node_at(rdram, rs::screen21, 7), 0, 0xFu);
        set_node_flags(rdram, node_at(rdram, rs::screen21, 6), 0, 0xFu);
        sh(rdram, focus_of(rs::screen21), 7);
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Sub-overlay B: the post-match step. When the menus come back after a match of a league, a
// two-entry series, an elimination or a bracket, the outcome is entered into the mode's standings,
// a short animation plays on one shared counter, and then the next match is set up, a screen
// state of the shell is started or the current screen changes. Also the match-slot copy, which
// puts a set-up entry (or, in pair mode, a pair of entries) into the match slots before a match.
//
// The pairing index, entry and member bytes, standings and counts are guest data: a pairing index
// outside the 120 records finishes the step without an update, entries outside the 50 set-up
// entries and members outside the 16 standings are skipped, the elimination play-out stops after
// a bounded number of passes, and the bracket marker never divides by a zero path length.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace pm = tvn2::menu::post_match;
namespace pr = tvn2::menu::setup::pairing;

namespace {

std::uint32_t entry_byte(const std::uint8_t* rdram, std::int32_t i, std::uint32_t field) {
    return i >= 0 && u32(i) < setup_entry_count ? lbu(rdram, setup_entry(i) + field) : 0u;
}

std::int32_t word(const std::uint8_t* rdram, std::uint32_t a) {
    return s32(lw(rdram, a));
}
std::int8_t sbyte(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int8_t>(lbu(rdram, a));
}

// The outcome of the returned match as the update routines read it: 4 counts as 0.
std::int32_t outcome(const std::uint8_t* rdram) {
    const std::int32_t w = word(rdram, post_match_flag);
    return w == 4 ? 0 : w;
}

// Pairing record k, or 0 when k names none of the 120 records.
std::uint32_t pairing(std::int32_t k) {
    return k >= 0 && u32(k) < pm::pairing_count ? tvn2::frontend::shell::pairing_table + 8u * u32(k) : 0u;
}
std::uint32_t current_pairing(const std::uint8_t* rdram) {
    return pairing(word(rdram, pm::pairing_index));
}

// Advances the shared animation counter by one frame: true when the animation has ended (the
// progress reached 256 and is back at 0).
bool advance(std::uint8_t* rdram) {
    const std::int32_t step = word(rdram, pm::progress_step);
    const std::int32_t p = static_cast<std::int32_t>(u32(word(rdram, pm::progress)) + u32(step));
    sw(rdram, pm::progress_step, u32(step) + 2u);
    if (p >= 256) {
        sw(rdram, pm::progress, 0);
        return true;
    }
    sw(rdram, pm::progress, u32(p));
    return false;
}

void start_animation(std::uint8_t* rdram, std::int32_t phase, std::int32_t step) {
    sw(rdram, pm::phase, u32(phase));
    sw(rdram, pm::progress, 1);
    sw(rdram, pm::progress_step, u32(step));
}

// Outcomes 1 and 2 exchanged, others unchanged.
std::int32_t swapped(std::int32_t w) {
    return w == 1 ? 2 : w == 2 ? 1 : w;
}

std::int32_t mode_kind_of(const std::uint8_t* rdram) {
    return static_cast<std::int32_t>(lhu(rdram, tvn2::frontend::shell::mode_half) & 0xFu);
}
bool series_on(const std::uint8_t* rdram) {
    return (lhu(rdram, tvn2::frontend::shell::mode_half) & 0x1000u) != 0;
}
// The current screen from a step's answer; an answer that names no screen keeps the one the
// post-match step runs on.
void set_screen(std::uint8_t* rdram, std::uint32_t id) {
    set_current_screen(rdram, id, current_id(rdram));
}

// The entries of the next match from pairing record p: 0x800A4174 = byte +5, 0x800A4176 = byte +4.
// These are the pairing's entry bytes (+4 first, +5 second) as the bracket writes them, read here
// in that order; the member bytes +6/+7 of the match record are a different reading.
void next_entries_from(std::uint8_t* rdram, std::uint32_t p) {
    sh(rdram, tvn2::frontend::shell::pair_first, lbu(rdram, p + pr::second_entry));
    sh(rdram, tvn2::frontend::shell::pair_second, lbu(rdram, p + pr::first_entry));
}

} // namespace

// League update (a0 pairing record P): enters the outcome of the pair of members at P+6/P+7 into
// their match record and animates; when the animation ends the next pairing is chosen and the
// points are counted again. v0 = -1 while the step goes on; in mode kind 1 0 once no pairing is
// left; in other kinds, once the league is settled, 1 with a next pairing, else 0.
// @size 0x1C8
void func_801229CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0xFFFFFFFFu);
    if (word(rdram, pm::phase) == 2) {
        if (!advance(rdram)) {
            return;
        }
        const std::int32_t r = s32(call(rdram, ctx, func_80145278));
        if (r >= 0) {
            sw(rdram, pm::pairing_index, u32(r));
        }
        sw(rdram, pm::phase, 1);
        call(rdram, ctx, func_80168110);
        // Only the race word's low half counts: some member is sure of first place, or the league
        // is over.
        const bool settled = (call(rdram, ctx, func_801687BC) & 0xFFFFu) != 0;
        set_result32(ctx, 0xFFFFFFFFu);
        if (mode_kind_of(rdram) == 1) {
            set_result32(ctx, r >= 0 ? 0xFFFFFFFFu : 0u);
        } else if (settled) {
            set_result32(ctx, r >= 0 ? 1u : 0u);
        }
        return;
    }
    const std::int32_t w = outcome(rdram);
    const std::int32_t i = sbyte(rdram, p + pr::first_member);
    const std::int32_t j = sbyte(rdram, p + pr::second_member);
    const std::int32_t n = lh(rdram, tvn2::frontend::shell::member_count);
    if (i != j && i >= 0 && i < n && j >= 0 && j < n) {
        const std::uint32_t pair = call(rdram, ctx, func_800F6474, u32(i), u32(j));
        const std::uint32_t record = pairing(s32(pair));
        if (record != 0) {
            call(rdram, ctx, func_8011C8CC, record, u32(j < i ? swapped(w) : w));
        }
    }
    if (w != 0) {
        start_animation(rdram, 2, 1);
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Two-entry series update (a0 pairing record P, +6/+7 the two sides' counts): enters the outcome,
// animates, then counts it into the next record's +6/+7 and decides the series against the
// thresholds. v0 = -1 while the series goes on, else the final standing class 0, 1 or 2.
// @size 0x2DC
void func_80122B94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0xFFFFFFFFu);
    const std::int32_t phase = word(rdram, pm::phase);
    const std::int32_t w = outcome(rdram);
    if (phase == 3) {
        if (advance(rdram)) {
            sw(rdram, pm::phase, 1);
        }
        return;
    }
    if (phase == 2) {
        if (!advance(rdram)) {
            return;
        }
        std::int32_t a = sbyte(rdram, p + pr::first_member);
        std::int32_t b = sbyte(rdram, p + pr::second_member);
        if (w == 1) {
            ++b;
        } else if (w == 3) {
            ++a;
            ++b;
        } else {
            ++a;
        }
        sb(rdram, p + 8u + pr::first_member, static_cast<std::uint8_t>(a));
        sb(rdram, p + 8u + pr::second_member, static_cast<std::uint8_t>(b));
        // The animation is over: back to idle unless the table animation follows.
        sw(rdram, pm::phase, 1);
        const std::int32_t l = sbyte(rdram, p + 8u + pr::first_member);
        const std::int32_t other = sbyte(rdram, p + 8u + pr::second_member);
        const std::int32_t limit = word(rdram, pm::wins_needed) + 5;
        if (l >= word(rdram, pm::score_limit)) {
            set_result32(ctx, other < limit ? 1u : 2u);
        } else if (other < limit) {
            sw(rdram, pm::phase, 3);
            sw(rdram, pm::progress, 1);
            sw(rdram, pm::pairing_index, lw(rdram, pm::pairing_index) + 1u);
        } else {
            set_result32(ctx, 0);
        }
        return;
    }
    if (word(rdram, pm::progress) != 0 || w == 0) {
        return;
    }
    const std::uint32_t k = current_pairing(rdram);
    if (k == 0) {
        return;
    }
    // The entry bytes +4/+5 are read before the outcome is entered: entering it stores the pair
    // record's text halfword over those two bytes.
    const std::pair<std::uint32_t, std::uint32_t> sides[] = {
        {tvn2::play::slot_settings, lbu(rdram, k + pr::second_entry)},
        {pm::second_side_bytes, lbu(rdram, k + pr::first_entry)},
    };
    call(rdram, ctx, func_8011C8CC, k, u32(w));
    start_animation(rdram, 2, 1);
    for (const auto& [from, e] : sides) {
        if (e < setup_entry_count) {
            guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(setup_entry(s32(e)) + entry::reset_bytes),
                                         guestos::sign_extend_addr(from), 8);
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Elimination standings update (a0 pairing record, unused): the winner of the returned match takes
// the loser's standing when it stood behind, the members between move down one, and the nodes of
// the standings screen slide from their old places to the new ones. v0 = 0.
// @size 0x310
void func_80122E70(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x128);
    set_result32(ctx, 0);
    if (word(rdram, pm::phase) == 3) {
        if (advance(rdram)) {
            sw(rdram, pm::phase, 1);
        }
        return;
    }
    if (word(rdram, pm::progress) != 0) {
        return;
    }
    const std::int32_t w = outcome(rdram);
    if (w != 1 && w != 2) {
        return;
    }
    const std::int32_t a = lh(rdram, w == 1 ? tvn2::frontend::shell::pair_first : tvn2::frontend::shell::pair_second);
    const std::int32_t b = lh(rdram, w == 1 ? tvn2::frontend::shell::pair_second : tvn2::frontend::shell::pair_first);
    if (a < 0 || b < 0 || u32(a) >= pm::standings_count || u32(b) >= pm::standings_count) {
        return;
    }
    const std::uint32_t sa = lbu(rdram, tvn2::fesave::member_stage_bytes + u32(a));
    const std::uint32_t sb_old = lbu(rdram, tvn2::fesave::member_stage_bytes + u32(b));
    if (sb_old >= sa) {
        return;
    }
    const std::uint32_t count = screen_node_count(rdram, screen_record(pm::standings_screen));
    std::array<std::int32_t, 256> node_of_member{};
    node_of_member.fill(-1);
    for (std::uint32_t i = 0; i < count; ++i) {
        node_of_member[lbu(rdram, node_at(rdram, pm::standings_screen, s32(i)) + node::variant)] = s32(i);
    }
    const std::int32_t n =
        std::clamp<std::int32_t>(lh(rdram, tvn2::frontend::shell::member_count), 0, s32(pm::standings_count));
    for (std::int32_t c = 0; c < n; ++c) {
        const std::uint32_t at = tvn2::fesave::member_stage_bytes + u32(c);
        const std::uint32_t sc = lbu(rdram, at);
        if (c != a && c != b && sb_old <= sc && sc <= sa && sc != 14) {
            sb(rdram, at, static_cast<std::uint8_t>(sc + 1));
        }
    }
    sb(rdram, tvn2::fesave::member_stage_bytes + u32(a), static_cast<std::uint8_t>(sb_old));
    sb(rdram, tvn2::fesave::member_stage_bytes + u32(b), static_cast<std::uint8_t>(sb_old + 1 > 10 ? 14 : sb_old + 1));
    call(rdram, ctx, func_801449BC);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t nd = node_at(rdram, pm::standings_screen, s32(i));
        const std::int32_t from = node_of_member[lbu(rdram, nd + node::variant)];
        const std::uint32_t src = node_at(rdram, pm::standings_screen, from >= 0 ? from : s32(i));
        const std::uint32_t d = lw(rdram, src + node::descriptor);
        if (readable(d, 4)) {
            swf(rdram, nd + node::x, static_cast<float>(lh(rdram, d + descriptor::x)));
            swf(rdram, nd + node::y, static_cast<float>(lh(rdram, d + descriptor::y)));
        }
        call(rdram, ctx, func_80142BF0, nd, 5, 80, 160);
    }
    sw(rdram, pm::phase, 3);
    sw(rdram, pm::progress, 1);
    set_result32(ctx, 0);
}

// The marker's path for the bracket update (a0 = four s16 in the caller's frame: x0, y0, x1, y1):
// the bracket's three anchor points of the current match (the first and second contestant's
// places and the place the winner moves on to) give it. The marker starts at the winner's place
// and ends where the winner goes on: the drawer puts the two contestants on the first two points
// and the match's winner on the third. A match without anchor points gives an empty path at the
// origin.
// v0 = 1 when the first side won (outcome 1), else 0.
// @size 0x164
void func_80123180(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t buffer = reg32(ctx->r4);
    const std::uint32_t f = word(rdram, post_match_flag) == 1 ? 1u : 0u;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t points = frame.at(0x18);
    const bool found = call(rdram, ctx, func_8016A0BC, setup::pairing_state, lw(rdram, pm::pairing_index), points) != 0;
    sw(rdram, buffer, found ? lw(rdram, points + (f == 1 ? 0u : 4u)) : 0u);
    sw(rdram, buffer + 4u, found ? lw(rdram, points + 8u) : 0u);
    set_result32(ctx, f);
}

// Bracket update (a0 pairing record P): enters the outcome and moves the winner marker (node 1 of
// screen 8) along an L-shaped path to the winner's next place; when it arrives the winner is
// written into its next pairing, or, after the final, the final's record and the next entries.
// v0 = the winner entry once the final is decided, else -1.
// @size 0x39C
void func_801232E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t points = frame.at(0x10);
    const bool first_won = call(rdram, ctx, func_80123180, points) == 1;
    const std::int32_t e = sbyte(rdram, p + (first_won ? pr::first_member : pr::second_member));
    const std::int32_t loser = sbyte(rdram, p + (first_won ? pr::second_member : pr::first_member));
    sh(rdram, tvn2::frontend::shell::pair_second, 0xFFFFu);
    sh(rdram, tvn2::frontend::shell::pair_first, 0xFFFFu);
    std::int32_t result = -1;
    if (word(rdram, pm::phase) == 2) {
        if (advance(rdram)) {
            const std::uint32_t r = call(rdram, ctx, func_80145718, lw(rdram, pm::pairing_index));
            if (r != 0) {
                const std::uint32_t next = tvn2::frontend::shell::pairing_table + 8u * (r & 15u);
                sb(rdram, next + ((r & 0x80u) != 0 ? pr::first_entry : pr::second_entry), static_cast<std::uint8_t>(e));
                call(rdram, ctx, func_80146A78, 2);
            } else {
                sw(rdram, pm::pairing_index, u32(lh(rdram, tvn2::frontend::shell::member_count) - 1));
                sb(rdram, p + pr::second_entry, static_cast<std::uint8_t>(e));
                sb(rdram, p + pr::first_entry, static_cast<std::uint8_t>(loser));
                sh(rdram, tvn2::frontend::shell::pair_first, static_cast<std::uint16_t>(e));
                sh(rdram, tvn2::frontend::shell::pair_second, static_cast<std::uint16_t>(loser));
                result = e;
            }
            sw(rdram, pm::phase, 1);
        }
    } else {
        const std::int32_t w = outcome(rdram) == 3 ? 0 : outcome(rdram);
        call(rdram, ctx, func_8011C8CC, p, u32(w));
        if (w != 0) {
            start_animation(rdram, 2, 8);
            const std::uint16_t base = e >= word(rdram, pm::wins_needed) ? 0x1380u : 0x1300u;
            set_node_u16(rdram, node_at(rdram, pm::bracket_screen, 1), node::kind,
                         static_cast<std::uint16_t>(base | (u32(e) & 0xFFu)));
        }
    }
    const std::uint32_t m = node_at(rdram, pm::bracket_screen, 1);
    const std::int32_t progress = word(rdram, pm::progress);
    if (m != 0 && progress != 0) {
        sb(rdram, m + node::alpha, 255);
        set_node_flags(rdram, m, 0, node::skip_mask);
        const std::int64_t x0 = lh(rdram, points), y0 = lh(rdram, points + 2);
        const std::int64_t x1 = lh(rdram, points + 4), y1 = lh(rdram, points + 6);
        const std::int64_t along = std::llabs(x1 - x0), down = std::llabs(y1 - y0);
        const std::int64_t d = (along + down) * progress / 256;
        std::int64_t x = x1, y = y1;
        // Equal start and end points give no path: the marker stands at the end point.
        if (along != 0 && d < along) {
            x = x0 - (x0 - x1) * d / along;
            y = y0;
        } else if (down != 0) {
            y = y0 - (y0 - y1) * (d - along) / down;
        }
        swf(rdram, m + node::x, static_cast<float>(static_cast<std::int32_t>(x) + lh(rdram, scroll_half)));
        swf(rdram, m + node::y,
            static_cast<float>(static_cast<double>(static_cast<std::int32_t>(y)) + ldf(rdram, pm::marker_y_offset)));
    } else {
        set_node_flags(rdram, m, node::off, 0);
    }
    set_result32(ctx, u32(result));
}

// Second entry at the bracket update's last instructions (no inputs): the routine's frame is the
// host's own, so nothing is left to restore or release and v0 stays as it is.
// @size 0xC
void func_80123674_s4(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Match slot copy (a0 entry index n): unless a two-entry series is on, entry n (pair mode:
// entries 2n and 2n + 1) goes into the match slots; in the series entry 1 moves the second side
// into slot 0. v0 = the option byte, also copied for the match.
// @size 0x268
void func_80123680_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r4));
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const bool pairs = (m & pair_mode) != 0;
    if ((m & 0x1000u) == 0 || lh(rdram, tvn2::frontend::shell::member_count) != 2) {
        const std::int32_t first = pairs ? 2 * n : n;
        sw(rdram, tvn2::play::slot_codes, u32(entry_id(rdram, first)));
        sw(rdram, tvn2::play::slot_variants, entry_byte(rdram, first, entry::variant));
        if (pairs) {
            sw(rdram, tvn2::play::slot_codes + 4, u32(entry_id(rdram, first + 1)));
            sw(rdram, tvn2::play::slot_variants + 4, entry_byte(rdram, first + 1, entry::variant));
        } else {
            sw(rdram, tvn2::play::slot_codes + 4, 0);
        }
        sw(rdram, tvn2::play::slot_controllers, entry_byte(rdram, first, entry::byte3));
    } else if (n != 0) {
        const std::uint32_t from = pairs ? 8u : 4u;
        sw(rdram, tvn2::play::slot_codes, lw(rdram, tvn2::play::slot_codes + from));
        sw(rdram, tvn2::play::slot_variants, lw(rdram, tvn2::play::slot_variants + from));
        if (pairs) {
            sw(rdram, tvn2::play::slot_codes + 4, lw(rdram, tvn2::play::slot_codes + 12));
            sw(rdram, tvn2::play::slot_variants + 4, lw(rdram, tvn2::play::slot_variants + 12));
        }
        sw(rdram, tvn2::play::slot_controllers, lw(rdram, tvn2::play::slot_controllers + from));
    }
    const std::uint8_t option = lbu(rdram, setup::option_match);
    sb(rdram, pm::match_option_byte, option);
    set_result32(ctx, option);
}

// Post-match step (no arguments; s1 = -1 from the screen logic, passed on as a2 in the mode kind 1
// bracket finish): runs the update routine of the mode kind on pairing 0x8009D60C and, once no
// animation runs, finishes by the kind and clears the post-match word.
// @size 0x5E0
void func_801238E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s1 = reg32(ctx->r17);
    StackFrame frame(ctx, 0x28);
    const std::int32_t k = mode_kind_of(rdram);
    const std::uint32_t p = current_pairing(rdram);
    if (p == 0) {
        sw(rdram, post_match_flag, 0); // no such pairing: nothing to enter
        return;
    }
    const bool league = word(rdram, pm::style_word) == 1;
    auto league_or_bracket = [&] { return s32(call(rdram, ctx, league ? func_801229CC : func_801232E4, p)); };
    std::int32_t r = -1;
    switch (k) {
    case 1:
        if ((lbu(rdram, tvn2::frontend::shell::user_record_flags) & 0x40u) != 0) {
            r = league_or_bracket();
        }
        break;
    case 4:
        if (series_on(rdram) && lh(rdram, tvn2::frontend::shell::member_count) == 2) {
            sw(rdram, post_match_flag, 0);
            return;
        }
        r = league_or_bracket();
        break;
    case 5: r = s32(call(rdram, ctx, func_801232E4, p)); break;
    case 6: r = s32(call(rdram, ctx, func_80122B94, p)); break;
    case 7:
        if ((lw(rdram, tvn2::fesave::stage_word) & 0x40u) != 0) {
            r = s32(call(rdram, ctx, func_80122E70, p));
        } else if (lh(rdram, tvn2::frontend::shell::member_count) != 2) {
            r = s32(call(rdram, ctx, func_801232E4, p));
        } else {
            sw(rdram, pm::progress, 0);
            r = lh(rdram, word(rdram, post_match_flag) == 1 ? tvn2::frontend::shell::pair_first
                                                            : tvn2::frontend::shell::pair_second);
        }
        break;
    default: break;
    }
    if (word(rdram, pm::progress) != 0) {
        return; // the animation runs on next frame
    }
    const std::uint32_t pair_bit = lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode;
    if (k == 7) {
        if (r < 0) {
            next_entries_from(rdram, p);
            call(rdram, ctx, func_80146208);
            call(rdram, ctx, func_800FAF14, pair_bit);
        } else if ((lw(rdram, tvn2::fesave::stage_word) & 0x10u) != 0) {
            call(rdram, ctx, func_801447E8, u32(r));
            func_80123C10_s4(rdram, ctx);
            return;
        } else {
            sh(rdram, tvn2::frontend::shell::pair_first, 0xFFFFu);
            sh(rdram, tvn2::frontend::shell::pair_second, 0xFFFFu);
            set_screen(rdram, call(rdram, ctx, func_801449BC));
            call(rdram, ctx, func_800FAF14, pair_bit);
        }
    } else if (k >= 4 && k <= 6) {
        if (r < 0) {
            if (k == 5) {
                call(rdram, ctx, func_800F8BC0);
            } else if (k == 4 && !series_on(rdram)) {
                call(rdram, ctx, func_800F85AC);
            }
            next_entries_from(rdram, p);
            call(rdram, ctx, func_80146208);
        } else {
            sw(rdram, frontend::shell::argument_b, u32(r));
            std::uint32_t s = 1;
            if (word(rdram, frontend::shell::user_record_index) >= 0) {
                s = 9;
                sw(rdram, outcome_slot, 0);
            }
            const std::int32_t style = word(rdram, pm::style_word);
            if (style == 1) {
                sw(rdram, frontend::shell::state_word, pm::shell_results_state);
                sw(rdram, frontend::shell::sub_state, u32(r));
                sw(rdram, frontend::shell::argument_a, s);
            } else if (style == 2) {
                set_screen(rdram, call5(rdram, ctx, func_80157A34, 3, 2, 1, lw(rdram, frontend::shell::argument_b),
                                        current_id(rdram)));
            } else {
                call(rdram, ctx, func_80123680_s4, u32(r));
                set_screen(rdram, call5(rdram, ctx, func_80157A34, 3, 0, s, 0, current_id(rdram)));
            }
        }
    } else if (k == 1) {
        if (series_on(rdram) && lh(rdram, tvn2::frontend::shell::member_count) == 2) {
            set_screen(rdram, call(rdram, ctx, func_801467EC));
        } else if (r < 0) {
            if ((lbu(rdram, tvn2::frontend::shell::user_record_flags) & 0x40u) != 0) {
                next_entries_from(rdram, p);
                func_80123E80_s4(rdram, ctx);
                return;
            }
        } else {
            sw(rdram, frontend::shell::argument_b, u32(r));
            if (league) {
                sw(rdram, frontend::shell::state_word, pm::shell_results_state);
                sw(rdram, frontend::shell::sub_state, u32(r) | 2u);
            } else if (!series_on(rdram)) {
                call(rdram, ctx, func_80123680_s4, u32(r));
                set_screen(rdram, call(rdram, ctx, func_80158FBC, u32(r) | 0x80u));
                call(rdram, ctx, func_800F9810, 0);
                const std::uint32_t flags = lbu(rdram, tvn2::frontend::shell::user_record_flags);
                if (call(rdram, ctx, func_8015821C, flags) != 0) {
                    set_screen(rdram, call5(rdram, ctx, func_80157A34, 2, 6, s1, flags, current_id(rdram)));
                }
            } else {
                set_screen(rdram, call(rdram, ctx, func_801467EC));
            }
        }
    }
    sw(rdram, post_match_flag, 0);
}

// Second entry inside the elimination play-out loop of the post-match step (no inputs): plays the
// remaining matches out until the counter reaches 64 or more than one member is left, then shows
// the standings or pair screen, stores the roster and clears the post-match word. The loop stops
// after 64 passes, which a counter that starts in 0-21 never needs.
// @size 0x2B8
void func_80123C10_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (int pass = 0; pass < 64; ++pass) {
        sw(rdram, tvn2::fesave::stage_word, lw(rdram, tvn2::fesave::stage_word) + 1u);
        if (word(rdram, tvn2::fesave::stage_word) >= 22) {
            sw(rdram, tvn2::fesave::stage_word, 64);
            const std::int32_t n =
                std::min<std::int32_t>(lh(rdram, tvn2::fesave::roster_member_count), s32(pm::standings_count));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint32_t at = tvn2::fesave::member_stage_bytes + u32(i);
                const std::uint8_t v = lbu(rdram, at);
                if (v >= 11 && v <= 13) {
                    sb(rdram, at, 14);
                }
            }
            call(rdram, ctx, func_80144F20, 0xFFFFFFFFu);
        }
        call(rdram, ctx, func_801442E4);
        set_node_flags(rdram, status_node(rdram), node::off, 0);
        if (word(rdram, tvn2::fesave::stage_word) == 64 || lh(rdram, tvn2::frontend::shell::member_count) >= 2) {
            break;
        }
    }
    sh(rdram, tvn2::frontend::shell::pair_first, 0xFFFFu);
    sh(rdram, tvn2::frontend::shell::pair_second, 0xFFFFu);
    set_screen(rdram, call(rdram, ctx, func_801449BC));
    call(rdram, ctx, func_800FAF14, lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode);
    sw(rdram, post_match_flag, 0);
}

// Second entry at the mode kind 1 finish of the post-match step (no inputs; the next entries are
// already set): sets up the next match, stores the competition unless a two-entry series is on and
// clears the post-match word.
// @size 0x48
void func_80123E80_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80146208);
    if (!series_on(rdram)) {
        call(rdram, ctx, func_800F9810, 0);
    }
    sw(rdram, post_match_flag, 0);
}

// Sub-overlay B: recording a match of the progression mode. The outcome goes into the current
// stage row and the ProgressRecord: the result flags, the opponent slots with their counters, and
// the win, loss and draw counters of both sides' ranking places and of the chosen character's own
// record; the finished matches of a league or bracket are recorded the same way. Also the choice
// set of the first open row.
//
// Counters stop at 49. A participant that is not ranked (its look-up gives place 40 or 18, one
// past the ranking) has no counters of its own: nothing is written for it, so the record after the
// ranking is never counted into. Member numbers are taken only where their set-up entries lie in
// the table, and the league and bracket loops take at most the 16 members.
#include "../menu_internal.h"
#include "menu_progression_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint8_t counter_cap = 49u;
constexpr std::uint32_t opponent_seconds = pg::opponents + 2u; // second members of slots 1 and 2
constexpr std::uint32_t slot_taken = pg::nibbles;              // u8 per slot at +2s
constexpr std::uint32_t slot_run = pg::nibbles + 1u;           // u8 per slot at +2s
constexpr std::uint32_t league_pairing = 1u;                   // the pairing state of a league

void count(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, std::uint32_t field) {
    if (lbu(rdram, record + field) < counter_cap) {
        sb(rdram, record + field, static_cast<std::uint8_t>(lbu(rdram, record + field) + 1u));
    }
    call(rdram, ctx, func_800F9720, record);
}

// True when member m's set-up entry (stride k) lies in the 50 entries.
bool member_ok(std::int32_t m, std::uint32_t k) {
    return m >= 0 && u32(m) * k + setup_entry_bytes <= setup_entry_bytes * setup_entry_count;
}

} // namespace

// Counts the result a1 of participant 0 of row a0 (1 win, 2 loss, 3 draw; the other side the
// opposite) into both sides' ranking places, and into the chosen character's own record for a
// side it plays. v0 = 1 when the chosen character played, else 0.
void func_801551DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t row = reg32(ctx->r4);
    const std::uint32_t r = reg32(ctx->r5);
    StackFrame frame(ctx, 0x30);
    const bool pairs = (lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0;
    const std::uint32_t table = pairs ? pg::pairs_results : pg::singles_results;
    const std::uint32_t own = pairs ? pg::own_pairs : pg::own_singles;
    const std::uint32_t unranked = pairs ? pg::unranked_pair : pg::unranked_single;
    const std::uint32_t step = pairs ? 2u : 1u;
    std::uint32_t played = 0;
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::uint32_t result = r;
        if (i == 1 && r != 3) {
            result = r == 1 ? 2u : r == 2 ? 1u : r;
        }
        if (result < 1 || result > 3) {
            continue;
        }
        const std::uint32_t p = i * step;
        const std::uint32_t code = lhu(rdram, row + pg::row::codes + 2u * p);
        const std::uint32_t e = flat_place(rdram, ctx, code, pairs);
        if (e < unranked) {
            count(rdram, ctx, table + pg::result::bytes * e, result - 1u);
        }
        if ((lbu(rdram, row + pg::row::controls + p) & 0x10u) != 0) {
            count(rdram, ctx, own, result - 1u);
            played = 1;
        }
    }
    set_result32(ctx, played);
}

// Records the finished matches of a league or bracket (a0: bits 0-2 and 4-6 two member numbers,
// bit 3 none) and takes the two members' codes as the current match's sides. v0 = non-zero when
// the chosen character's own counters changed.
void func_801553D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = reg32(ctx->r4);
    const std::uint16_t mode = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t k = (mode & pair_mode) != 0 ? 24u : 12u;
    const std::int32_t n = std::min<std::int32_t>(
        static_cast<std::int16_t>(lhu(rdram, tvn2::frontend::shell::member_count)), s32(setup::member_count_max));
    StackFrame frame(ctx, 0x70);
    const std::uint32_t scratch = frame.at(0x20);
    std::int32_t a = -1, b = -1;
    bool matches = true, league_list = false;
    if ((mode & series_setup) != 0) {
        a = s32(x & 7u);
        b = s32((x >> 4) & 7u);
        matches = false;
    } else if (lw(rdram, setup::pairing_state) == league_pairing) {
        league_list = true;
        if ((x & 8u) == 0) {
            a = s32(x & 7u);
            b = s32((x >> 4) & 7u);
        }
    } else if (n >= 2) {
        const std::uint32_t final_match = tvn2::frontend::shell::pairing_table + setup::pairing_bytes * u32(n - 2);
        const std::int8_t first = static_cast<std::int8_t>(lbu(rdram, final_match + setup::pairing::first_member));
        const std::int8_t second = static_cast<std::int8_t>(lbu(rdram, final_match + setup::pairing::second_member));
        const bool first_won = lbu(rdram, final_match + setup::pairing::outcome) == 1;
        a = first_won ? first : second;
        b = first_won ? second : first;
        if (a < 0) {
            a = b = -1;
        }
    }
    if (a >= 0 && member_ok(a, k) && member_ok(b, k)) {
        sh(rdram, pg::side_a, lhu(rdram, tvn2::frontend::shell::setup_entry_table + k * u32(a)));
        sh(rdram, pg::side_b, lhu(rdram, tvn2::frontend::shell::setup_entry_table + k * u32(b)));
    }
    std::uint32_t changed = 0;
    const auto record = [&](std::uint32_t m) {
        if (m >= setup::pairing_entries) {
            return;
        }
        const std::uint32_t rec = tvn2::frontend::shell::pairing_table + setup::pairing_bytes * m;
        const std::uint32_t result = lbu(rdram, rec + setup::pairing::outcome);
        const std::int32_t p = static_cast<std::int8_t>(lbu(rdram, rec + setup::pairing::first_member));
        const std::int32_t q = static_cast<std::int8_t>(lbu(rdram, rec + setup::pairing::second_member));
        if (result == 0 || !member_ok(p, k) || !member_ok(q, k)) {
            return;
        }
        call(rdram, ctx, func_80032540, scratch, pg::row_bytes);
        const std::uint32_t ep = tvn2::frontend::shell::setup_entry_table + k * u32(p),
                            eq = tvn2::frontend::shell::setup_entry_table + k * u32(q);
        const std::uint32_t second_place = (mode & pair_mode) != 0 ? 2u : 1u;
        sh(rdram, scratch + pg::row::codes, lhu(rdram, ep));
        sb(rdram, scratch + pg::row::controls, lbu(rdram, ep + entry::variant));
        sh(rdram, scratch + pg::row::codes + 2u * second_place, lhu(rdram, eq));
        sb(rdram, scratch + pg::row::controls + second_place, lbu(rdram, eq + entry::variant));
        changed |= call(rdram, ctx, func_801551DC, scratch, result);
    };
    if (matches && league_list) {
        for (std::int32_t i = 0; i < n; ++i) {
            for (std::int32_t j = i + 1; j < n; ++j) {
                record(call(rdram, ctx, func_800F6474, u32(i), u32(j)));
            }
        }
    } else if (matches) {
        for (std::int32_t m = 0; m <= n - 2; ++m) {
            record(u32(m));
        }
    }
    set_result32(ctx, changed);
}

// Records outcome a0 of the current stage row (bit 0x40: nothing; bit 0x80: a league or bracket's
// matches): the row's outcome record, its result flag or opponent slot, and both sides' counters.
// v0 = the row's flags. With a chosen row outside 0-9 row 0 is read, as everywhere, but no row is
// written: the outcome goes to the counters alone.
void func_80155710(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t row = row_of(chosen_row(rdram));
    const std::uint32_t written = row_to_write(chosen_row(rdram));
    const std::uint32_t f = lbu(rdram, row + pg::row::flags);
    const std::uint32_t b = f & 1u;
    const std::uint32_t chosen = lhu(rdram, pg::character);
    if ((r & 0x40u) != 0) {
        set_result32(ctx, f);
        return;
    }
    if ((r & 0x80u) != 0) {
        if (call(rdram, ctx, func_801553D0, r & 0x7Fu) != 0) {
            call(rdram, ctx, func_800F9720, 0);
        }
        if ((lbu(rdram, row + pg::row::flags) & 0x78u) == 0x40u) {
            sb(rdram, pg::results + 3u + b, lw(rdram, play::slot_codes) == chosen ? 5u : 3u);
        }
        set_result32(ctx, lbu(rdram, row + pg::row::flags));
        return;
    }
    stamp_row(rdram, ctx, written, r);
    const std::uint32_t c = index_of_code(rdram, ctx, chosen);
    if ((f & 8u) != 0) {
        const std::uint32_t side_a = lw(rdram, play::slot_codes);
        const std::uint32_t side_b =
            lw(rdram, play::slot_codes + ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0 ? 8u : 4u));
        const std::uint32_t winner = r == 2 ? side_b : side_a;
        const std::uint32_t loser = r == 2 ? side_a : side_b;
        if (chosen == winner) {
            sb(rdram, pg::results + b, 5);
        } else if (chosen == loser) {
            sb(rdram, pg::results + b, 4);
        }
    } else if ((f & 0x30u) != 0) {
        const std::uint32_t s = ((f >> 4) & 3u) - 1u;
        const std::uint8_t old = lbu(rdram, pg::opponents + s);
        sw(rdram, play::slot_codes, 0xFFFFFFFFu);
        if (lhu(rdram, row + s12::row::winner) != 0xF6u && r == 2) {
            if (s == 0) {
                sb(rdram, pg::opponents,
                   static_cast<std::uint8_t>(index_of_code(rdram, ctx, lhu(rdram, row + s12::row::codes + 2u))));
            } else {
                sb(rdram, pg::opponents + s,
                   static_cast<std::uint8_t>(index_of_code(rdram, ctx, lhu(rdram, row + s12::row::codes + 4u))));
                sb(rdram, opponent_seconds + s,
                   static_cast<std::uint8_t>(index_of_code(rdram, ctx, lhu(rdram, row + s12::row::codes + 6u))));
            }
        }
        const std::uint8_t now = lbu(rdram, pg::opponents + s);
        const std::uint32_t taken = slot_taken + 2u * s, run = slot_run + 2u * s;
        if (old == c && now == c) {
            sb(rdram, run, static_cast<std::uint8_t>(lbu(rdram, run) + 1u));
        } else if (old == c) {
            sb(rdram, run, 0);
        } else if (now == c) {
            sb(rdram, taken, static_cast<std::uint8_t>(lbu(rdram, taken) + 1u));
            sb(rdram, run, 0);
        }
    }
    if (r != 0) {
        if ((f & 3u) == 2u) {
            const bool own_win =
                r >= 1 && r <= 4 &&
                lw(rdram, tvn2::play::match::slot_stats + s12::entrant_bytes * (r - 1u) + s12::entrant_image) == 0;
            if (r != 5 && own_win) {
                sb(rdram, pg::results + 2u, 5);
                if (written != 0) {
                    sb(rdram, written + s12::row::mark,
                       static_cast<std::uint8_t>(lbu(rdram, written + s12::row::mark) | 8u));
                }
            } else {
                sb(rdram, pg::results + 2u, 3);
            }
        } else if (call(rdram, ctx, func_801551DC, row, r) != 0) {
            call(rdram, ctx, func_800F9720, 0);
        }
    }
    set_result32(ctx, lbu(rdram, row + pg::row::flags));
}

// The choice set of the first open row: the finished list when every row is played (no row
// marked), the save-slot row's set in mode kind 11, else the set of a row the chosen character
// plays in or of one it does not. No result.
void func_80155ACC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t row = row_of(s32(call(rdram, ctx, func_8014FA6C, u32(-2))));
    if (lbu(rdram, row + s12::row::mark) != 0) {
        show_choice(rdram, 15, 0);
        sb(rdram, tvn2::frontend::shell::user_record_choice, 0xFF);
        const std::uint32_t list = n12(rdram, s12::row_list);
        set_node_u8(rdram, list, node::edited, 0xFF);
        set_node_flags(rdram, list, 0x0008, 0);
        set_focus12(rdram, s12::first_choice);
        return;
    }
    if (call(rdram, ctx, func_8011BB50_s4) == 11) {
        show_choice(rdram, 12, 0);
        return;
    }
    const std::uint32_t f = lbu(rdram, row + pg::row::flags);
    bool in_row = false;
    for (std::uint32_t k = 0; k < ((f & 3u) == 2u ? 1u : 4u); ++k) {
        in_row = in_row || (lbu(rdram, row + pg::row::controls + k) & 0x10u) != 0;
    }
    if (in_row) {
        show_choice(rdram, 14, 0);
        set_focus12(rdram, s12::first_choice);
    } else {
        show_choice(rdram, 13, 0);
    }
}

// 3D play overlay: match results. Every result (two lists of slots, winners and losers, each
// ended by -1, and the result bits) passes through one recording that writes the result flags,
// the result entry, the winners' and losers' marks, the pool statistics and replacements, the
// points difference and, for a decided match, the summary. Around it the decision by judgment
// (time over, countdown or reason 0x10) and the abandon. A list entry outside 0-3 ends its
// list; a draw is recorded where the two sides of a judgment are both empty or both clear of
// posture 0x20.
#include "../handler_frame.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace ef = tvn2::play::match::entry_field;
namespace st = tvn2::play::match::stats_field;

namespace {

// The three sets share 0x100000, the bit on which func_8012B1F8 writes the summary. The rest is
// 0x4000 and 0x800 for draw_on_time, 0x20000 and 0x800 for draw_decided, and 0x10000 for
// decided_win; 0x4000 and 0x10000 are also the reason values of func_801295E0.
constexpr std::uint32_t draw_on_time = 0x104800u, draw_decided = 0x120800u, decided_win = 0x110000u;

std::uint32_t type_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_rule_word);
}
bool periods(const std::uint8_t* rdram) {
    return (lw(rdram, match_mode_word) & match::rule_bit::periods) != 0;
}
// Entries are read as signed words, so the end mark 0xFFFFFFFF comes back as -1 and fails is_slot.
std::int32_t list_at(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t i) {
    return static_cast<std::int32_t>(lw(rdram, list + 4 * i));
}
bool is_slot(std::int32_t v) {
    return v >= 0 && v < slot_count;
}
std::int16_t meter1(const std::uint8_t* rdram, std::int32_t s) {
    return lh(rdram, actor_slot(static_cast<std::uint32_t>(s)) + sf::meter1);
}
void or_result(std::uint8_t* rdram, std::uint32_t bits) {
    sw(rdram, match::result_flags, lw(rdram, match::result_flags) | bits);
}
void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint32_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}
void or8(std::uint8_t* rdram, FieldAt<1> at, std::uint32_t bits) {
    sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) | bits));
}
// The counters are single bytes and wrap: 255 plus 1 is stored as 0.
void add8(std::uint8_t* rdram, std::uint32_t at, std::uint32_t n) {
    sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) + n));
}
bool computer(const std::uint8_t* rdram, std::int32_t s) {
    return (lbu(rdram, actor_slot(static_cast<std::uint32_t>(s)) + sf::control) & 0x04u) != 0;
}
// Tests the loser mark. func_8012B1F8 sets it and does not clear it for the next result, so it
// also tells of an earlier loss.
bool out(const std::uint8_t* rdram, std::int32_t s) {
    return (lhu(rdram, actor_slot(static_cast<std::uint32_t>(s)) + sf::result_flags) & 1u) != 0;
}

// A stats value other than 0 makes the recording run func_8012B8C8 first. The pool branches of
// reason 0x10000 pass 0 and so leave the statistics alone.
void record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w, std::uint32_t l, std::uint32_t bits,
            std::uint32_t stats) {
    call(rdram, ctx, func_8012B1F8, w, l, bits, stats);
}

// A stack list of four words, all -1.
struct List {
    std::uint32_t at;
    std::uint32_t length = 0;
    void clear(std::uint8_t* rdram) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            sw(rdram, at + 4 * i, 0xFFFFFFFFu);
        }
        length = 0;
    }
    void append(std::uint8_t* rdram, std::uint32_t s) {
        // A fifth entry is dropped. Four entries fill the list and leave no end mark, which works
        // because the recording reads at most two winners and three losers.
        if (length < 4) {
            sw(rdram, at + 4 * length++, s);
        }
    }
    // Overwrites the first entry instead of adding one, so repeated calls leave a list of one with
    // the last slot given.
    void set_first(std::uint8_t* rdram, std::uint32_t s) {
        sw(rdram, at, s);
        length = length == 0 ? 1 : length;
    }
};

} // namespace

// Records an abandoned match (a decided no-contest without participants) and marks it
// abandoned, so that no carry-over record is written; v0 = 1.
void func_80128708(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    List none{frame.at(0x10)};
    none.clear(rdram);
    // Both lists are empty, so no slot is marked and no statistic is counted, but bit 0x100000
    // still has the summary written.
    record(rdram, ctx, none.at, none.at, 0x100800u, 1);
    sw(rdram, match::abandoned, 1);
    set_result32(ctx, 1);
}

// Decision by judgment: a0 = 0x4000 (time over) or 0x10000 (countdown, reason 0x10). Forms the
// winner and loser lists from posture, team and meter 1 and records the result; v0 = 1 when the
// match is decided, 0 when play must go on.
void func_801295E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t reason = reg32(ctx->r4);
    const std::uint32_t type = type_flags(rdram);
    StackFrame frame(ctx, 0x48);
    // l3 is never filled: it is the empty list passed where a result has no winners or no losers.
    List l1{frame.at(0x10)}, l2{frame.at(0x20)}, l3{frame.at(0x30)};
    l1.clear(rdram);
    l2.clear(rdram);
    l3.clear(rdram);
    // Slots 0 and 1 are the starting guesses for best and worst, together with their meters. They
    // stand if no slot examined in the loop replaces them.
    std::uint32_t best = 0, worst = 1;
    std::int32_t best_value = meter1(rdram, 0), worst_value = meter1(rdram, 1);
    std::uint32_t tie = 0;
    std::int64_t sum_a = 0, sum_b = 0;
    std::uint64_t tie_a = 0, tie_b = 0;
    std::int32_t n_a = 0, n_b = 0;
    bool first = true;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        // Skips slots not in use and those without control bit 0x08. func_8012B1F8 clears that bit
        // for a loser who got no replacement, so an eliminated participant is no longer judged.
        if (lh(rdram, p + sf::in_use) == -1 || (lbu(rdram, p + sf::control) & 0x08u) == 0) {
            continue;
        }
        const bool down = (lhu(rdram, p + sf::state_flags) & 0x20u) != 0;
        const std::int32_t value = lh(rdram, p + sf::meter1);
        const std::uint16_t tb = lhu(rdram, move_stat_counters + 2 * i);
        if ((type & 0x10400u) != 0) {
            if (!down) {
                l1.append(rdram, i);
            } else {
                // A participant who is down with pool bit 0x01 set, or in action 0xA7, stops the
                // judgment for either reason: 0 is returned before anything is recorded.
                // func_8012C008 sets that pool bit when it assigns a replacement.
                if ((lbu(rdram, p + sf::pool_bits) & 0x01u) != 0 || lh(rdram, p + sf::action) == 0xA7) {
                    set_result32(ctx, 0);
                    return;
                }
                l2.append(rdram, i);
            }
            // Tracks the highest and lowest meter 1. With meters 50, 80, 70 and 30 in four judged
            // slots, best ends as 1 and worst as 3. An equal meter can change best through the
            // counter tb but leaves worst as it is.
            if ((type & match::type_bit::pool_placed) != 0) {
                if (value == best_value && tb > tie) {
                    best = i;
                    tie = tb;
                }
                if (value > best_value) {
                    best = i;
                    best_value = value;
                }
                if (value < worst_value) {
                    worst = i;
                    worst_value = value;
                }
            }
            // Here n_a counts those standing and n_b those down. In the two team branches below,
            // both count the participants down, one per side, so the tests further on read them
            // differently.
            n_a = static_cast<std::int32_t>(l1.length);
            n_b = static_cast<std::int32_t>(l2.length);
        }
        if ((type & match::type_bit::partner_team) != 0) {
            // The first judged slot forms side one and a later one side two. set_first and the
            // plain assignments keep a single participant per side.
            if (first) {
                l1.set_first(rdram, i);
                sum_a = value;
                tie_a = tb;
                n_a += down ? 1 : 0;
            } else {
                l2.set_first(rdram, i);
                sum_b = value;
                tie_b = tb;
                n_b += down ? 1 : 0;
            }
            first = false;
        }
        if ((type & match::type_bit::two_team) != 0) {
            // The slot's team mask, tested against the match type, picks the side. Meters and
            // counters are summed, so the judgment on time compares whole teams.
            if ((lw(rdram, match::team_masks + 4 * i) & type) != 0) {
                l1.append(rdram, i);
                sum_a += value;
                tie_a += tb;
                n_a += down ? 1 : 0;
            } else {
                l2.append(rdram, i);
                sum_b += value;
                tie_b += tb;
                n_b += down ? 1 : 0;
            }
        }
    }

    if (reason == 0x10000u) {
        std::uint32_t r = 1;
        if ((type & (match::type_bit::pool_placed | match::type_bit::pool)) != 0) {
            // One left standing wins. With nobody standing the match is decided without a winner.
            // With more, those down are recorded as losers without bit 0x100000, so no summary is
            // written, and 0 lets play go on: slots 0, 1 and 3 standing and 2 down records just 2
            // as a loser.
            if (n_a == 1) {
                record(rdram, ctx, l1.at, l2.at, decided_win, 0);
            } else if (n_a == 0) {
                record(rdram, ctx, l3.at, l3.at, 0x110800u, 0);
            } else {
                record(rdram, ctx, l3.at, l2.at, 0x10000u, 0);
                r = 0;
            }
        } else if ((type & match::type_bit::partner_team) != 0) {
            // The side with fewer participants down wins; equal counts, 0 and 0 or 1 and 1, are a
            // draw.
            if (n_a == n_b) {
                record(rdram, ctx, l3.at, l3.at, draw_decided, 1);
            } else if (n_a < n_b) {
                record(rdram, ctx, l1.at, l2.at, decided_win, 1);
            } else {
                record(rdram, ctx, l2.at, l1.at, decided_win, 1);
            }
        } else if ((type & match::type_bit::two_team) != 0) {
            // One participant down is enough to lose for the team, however many are down on that
            // side. Both sides or neither having someone down is a draw: 0 against 2 is a win for
            // l1, 1 against 2 a draw.
            if ((n_a > 0) == (n_b > 0)) {
                record(rdram, ctx, l3.at, l3.at, draw_decided, 1);
            } else if (n_a == 0) {
                record(rdram, ctx, l1.at, l2.at, decided_win, 1);
            } else {
                record(rdram, ctx, l2.at, l1.at, decided_win, 1);
            }
        }
        set_result32(ctx, r);
        return;
    }
    if (reason != 0x4000u) {
        set_result32(ctx, 1);
        return;
    }
    // Pool matches, and those where neither the type nor the mode word lets points decide, end as
    // a draw on time before any meter is compared.
    if ((type & match::type_bit::pool) != 0 || ((type & match::type_bit::points_decide) == 0 &&
                                                (lw(rdram, match_mode_word) & match::rule_bit::points_decide) == 0)) {
        record(rdram, ctx, l3.at, l3.at, draw_on_time, 1);
        set_result32(ctx, 1);
        return;
    }
    const std::int32_t rank0 = static_cast<std::int32_t>(lw(rdram, actor_slot(0) + sf::points));
    const std::int32_t rank1 = static_cast<std::int32_t>(lw(rdram, actor_slot(1) + sf::points));
    // In period rules with the deduction switched on, the points of slots 0 and 1 come before the
    // meters; the higher value wins. Equal points fall through to the comparison below.
    if (periods(rdram) && static_cast<std::int8_t>(lbu(rdram, points_deduction_on)) != 0 && rank0 != rank1) {
        if (rank1 > rank0) {
            record(rdram, ctx, l2.at, l1.at, 0x104400u, 1);
        } else {
            record(rdram, ctx, l1.at, l2.at, 0x104400u, 1);
        }
        set_result32(ctx, 1);
        return;
    }
    // The lists gathered in the loop separated standing from down, so they are rebuilt as best
    // against worst, and the sums and counters are read again for just these two slots.
    if ((type & match::type_bit::pool_placed) != 0) {
        l1.clear(rdram);
        l2.clear(rdram);
        l1.append(rdram, best);
        l2.append(rdram, worst);
        sum_a = meter1(rdram, static_cast<std::int32_t>(best));
        sum_b = meter1(rdram, static_cast<std::int32_t>(worst));
        tie_a = lhu(rdram, move_stat_counters + 2 * best);
        tie_b = lhu(rdram, move_stat_counters + 2 * worst);
    }
    // Reached with empty lists when no slot passed the filters or the type filled neither side.
    // The draw is recorded here so that the comparison below cannot decide between two empty
    // sides.
    if (l1.length == 0 && l2.length == 0) {
        record(rdram, ctx, l3.at, l3.at, draw_on_time, 1);
        set_result32(ctx, 1);
        return;
    }
    bool a_wins;
    // Meters decide first, then the move counters, and func_801408D8 is called just when both are
    // equal; its result 0 gives the win to the first side.
    if (sum_a != sum_b) {
        a_wins = sum_a > sum_b;
    } else if (tie_a != tie_b) {
        a_wins = tie_a > tie_b;
    } else {
        a_wins = call(rdram, ctx, func_801408D8, 500) == 0;
    }
    if (a_wins) {
        record(rdram, ctx, l1.at, l2.at, 0x104400u, 1);
    } else {
        record(rdram, ctx, l2.at, l1.at, 0x104400u, 1);
    }
    set_result32(ctx, 1);
}

// Records a result: a0 = winners (up to 2), a1 = losers (up to 3), a2 = result bits, a3 = count
// the pool statistics first when not 0.
void func_8012B1F8(std::uint8_t* rdram, GuestContext* ctx) {
    // The arguments are copied before the nested calls, which pass their own arguments in the same
    // registers.
    const std::uint32_t w = reg32(ctx->r4), l = reg32(ctx->r5), bits = reg32(ctx->r6);
    // Has to come before the marks below: func_8012B8C8 reads the loser mark to see who was
    // already out, and control bit 0x04 to choose between computer and pad counters. Both can
    // change further down.
    if (reg32(ctx->r7) != 0) {
        call(rdram, ctx, func_8012B8C8, w, l, bits);
    }
    const std::uint32_t type = type_flags(rdram);
    const std::uint32_t entry = match::result_entries;
    const std::uint32_t clock = match::match_clock;
    // The entry count is 0 while the entry is being filled and goes to 1 near the end, when its
    // flags are in place.
    sh(rdram, match::result_entry_count, 0);
    sh(rdram, entry + ef::minutes, static_cast<std::uint16_t>(lw(rdram, clock + match::clock_field::minutes)));
    sh(rdram, entry + ef::seconds, static_cast<std::uint16_t>(lw(rdram, clock + match::clock_field::seconds)));
    sh(rdram, entry + ef::period, periods(rdram) ? static_cast<std::uint16_t>(lw(rdram, match::period_counter)) : 0);
    const std::int32_t w0 = list_at(rdram, w, 0), l0 = list_at(rdram, l, 0);
    std::uint16_t finishing = 0xFFFF;
    // The finishing move is taken from the first loser and needs bit 0x1000 or 0x2000. Without
    // such a bit, or without a loser, the entry holds 0xFFFF.
    if (is_slot(l0) && (bits & 0x3000u) != 0) {
        finishing = lhu(rdram, actor_slot(static_cast<std::uint32_t>(l0)) + sf::finishing_move);
    }
    sh(rdram, entry + ef::finishing, finishing);
    // A plain store that drops the flags of the previous result. The or_result calls must come
    // after it, or their bits would be lost.
    sw(rdram, match::result_flags, bits);
    sw(rdram, match::first_winner, static_cast<std::uint32_t>(w0));
    if ((bits & 0x800000u) != 0) {
        or_result(rdram, 0x8000);
    }
    if ((type & match::type_bit::two_team) != 0 && is_slot(w0) && is_slot(l0)) {
        // Control bit 0x10 of the first winner tells the two teams apart: set gives 0x100, clear
        // gives 0x200.
        or_result(rdram, (lbu(rdram, actor_slot(static_cast<std::uint32_t>(w0)) + sf::control) & 0x10u) != 0 ? 0x100u
                                                                                                             : 0x200u);
    }
    // Winner marks of the previous result are removed from all four slots. The loser mark, bit 0,
    // stays, so a participant who is out remains recognisable.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const FieldAt<2> at = actor_slot(i) + sf::result_flags;
        sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) & ~4u));
    }
    std::int32_t sum = 0, n = 0;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::int32_t s = list_at(rdram, w, i);
        if (!is_slot(s)) {
            break;
        }
        const auto u = static_cast<std::uint32_t>(s);
        or_result(rdram, lhu(rdram, match::winner_bits + 2 * u));
        or16(rdram, actor_slot(u) + sf::result_flags, 0x04);
        sum += meter1(rdram, s);
        ++n;
    }
    // Mean meter 1 of the winners in whole numbers: 70 and 45 give 115 / 2 = 57. An empty list
    // gives 0 and avoids a division by zero.
    const std::int32_t winners = n == 0 ? 0 : sum / n;
    sum = 0;
    n = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t s = list_at(rdram, l, i);
        if (!is_slot(s)) {
            break;
        }
        const auto u = static_cast<std::uint32_t>(s);
        const RecordAt<ActorSlot> p = actor_slot(u);
        or_result(rdram, lhu(rdram, match::loser_bits + 2 * u));
        or16(rdram, p + sf::result_flags, 0x01);
        if ((type & 0xC00u) == 0xC00u) {
            or8(rdram, p + sf::control, 0x04);
        }
        // Without a replacement the slot loses control bit 0x08 and drops out of later judgments.
        // With one it keeps that bit, and pool bit 0x01 makes func_801295E0 hold back while the
        // slot is down.
        if (call(rdram, ctx, func_8012C008, u) == 0) {
            sb(rdram, p + sf::control, static_cast<std::uint8_t>(lbu(rdram, p + sf::control) & ~0x08u));
        } else {
            or8(rdram, p + sf::pool_bits, 0x01);
        }
        sum += meter1(rdram, s);
        ++n;
    }
    const std::int32_t losers = n == 0 ? 0 : sum / n;
    if ((type & match::type_bit::partner_team) != 0) {
        if ((lbu(rdram, actor_slot(0) + sf::pool_bits) & 0x08u) != 0) {
            or_result(rdram, 0x400000);
        }
        if ((lbu(rdram, actor_slot(1) + sf::pool_bits) & 0x08u) != 0) {
            or_result(rdram, 0x200000);
        }
    }
    call(rdram, ctx, func_8012C1CC);
    // Negative differences count as 0: winners at 57 against losers at 80 give 0. The remainder is
    // scaled by a double from guest memory and truncated to a whole number.
    const std::int32_t d = winners - losers > 0 ? winners - losers : 0;
    sw(rdram, match::points_difference, static_cast<std::uint32_t>(trunc_s32(d * ldf(rdram, match::difference_scale))));
    // Byte 0 takes the period, bytes 2 and 3 the time, and bytes 4 to 7 the low byte of meter 1
    // per slot. A slot not in use is passed over, so its byte keeps the former value.
    if ((bits & 0x100000u) != 0) {
        const std::uint32_t summary = match::summary;
        sb(rdram, summary + 0, periods(rdram) ? static_cast<std::uint8_t>(lw(rdram, match::period_counter)) : 0);
        sb(rdram, summary + 2, static_cast<std::uint8_t>(lw(rdram, clock + match::clock_field::minutes)));
        sb(rdram, summary + 3, static_cast<std::uint8_t>(lw(rdram, clock + match::clock_field::seconds)));
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            if (lh(rdram, p + sf::in_use) == -1) {
                continue;
            }
            sb(rdram, summary + 4 + i, static_cast<std::uint8_t>(lhu(rdram, p + sf::meter1)));
            // These bits go into result_flags before the entry copies the word below; added later,
            // they would be missing from the entry.
            if ((lbu(rdram, p + sf::carried_flags) & 0x02u) != 0) {
                or_result(rdram, lw(rdram, match::carried_result_bits + 4 * i));
            }
        }
    }
    // The entry takes the result flags once every bit has been added.
    sw(rdram, entry + ef::flags, lw(rdram, match::result_flags));
    sh(rdram, match::result_entry_count, 1);
    call(rdram, ctx, func_800EF294, lw(rdram, match::result_flags));
}

// Pool statistics of a result: a0 = winners, a1 = losers, a2 = result bits (pool matches only).
void func_8012B8C8(std::uint8_t* rdram, GuestContext* ctx) {
    if ((type_flags(rdram) & match::type_bit::pool) == 0) {
        return;
    }
    const std::uint32_t w = reg32(ctx->r4), l = reg32(ctx->r5), bits = reg32(ctx->r6);
    std::uint32_t n = 0;
    // Counts the leading valid losers, at most 3; n is then both the loop bound and the amount
    // added to the kind counters.
    while (n < 3 && is_slot(list_at(rdram, l, n))) {
        ++n;
    }
    const auto stats = [](std::int32_t s) {
        return match::slot_stats + match::slot_stats_size * static_cast<std::uint32_t>(s);
    };
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::int32_t s = list_at(rdram, w, i);
        if (!is_slot(s)) {
            break;
        }
        const bool c = computer(rdram, s);
        const bool winner_out = out(rdram, s);
        const std::uint32_t r = stats(s);
        // A winner who already carries the loser mark gets no win here and no wins over single
        // opponents, but the kind counters below still count.
        if (!winner_out) {
            add8(rdram, r + (c ? st::computer_wins : st::pad_wins), 1);
        }
        // Four adjacent bytes, one per kind of win. The first matching bit in the order 0x2000,
        // 0x1000, 0x8000, 0x10000 takes it, and n is added, not 1: a win over two losers with
        // 0x2000 adds 2 to the first byte.
        const std::uint32_t kinds = r + (c ? st::computer_kinds : st::pad_kinds);
        if ((bits & 0x2000u) != 0) {
            add8(rdram, kinds + 0, n);
        } else if ((bits & 0x1000u) != 0) {
            add8(rdram, kinds + 1, n);
        } else if ((bits & 0x8000u) != 0) {
            add8(rdram, kinds + 2, n);
        } else if ((bits & 0x10000u) != 0) {
            add8(rdram, kinds + 3, n);
            if (winner_out) {
                add8(rdram, r + (c ? st::computer_out_wins : st::pad_out_wins), n);
            }
        }
        if (!winner_out && n > 0) {
            for (std::uint32_t j = 0; j < n; ++j) {
                const auto loser = static_cast<std::uint32_t>(list_at(rdram, l, j));
                // One byte per opponent slot follows the base offset, so beating slots 1 and 3
                // adds 1 at +1 and at +3.
                add8(rdram, r + (c ? st::computer_wins_over : st::pad_wins_over) + loser, 1);
            }
        }
    }
    // Losses are counted whether or not the result has a winner.
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::int32_t s = list_at(rdram, l, j);
        add8(rdram, stats(s) + (computer(rdram, s) ? st::computer_losses : st::pad_losses), 1);
    }
}

// Replacement of the eliminated participant of slot a0 from the pool or its group; v0 = 1 when
// one was assigned (+0x7D, +0x90, level and stats record set), else 0 with +0x7D and +0x90 at 0.
void func_8012C008(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 3u;
    const RecordAt<ActorSlot> p = actor_slot(s);
    const std::uint32_t type = type_flags(rdram);
    const std::uint32_t stats = match::slot_stats + match::slot_stats_size * s;
    if ((type & match::type_bit::pool) != 0) {
        if ((type & match::type_bit::grouped) == 0) {
            // Without groups the slots draw from one shared queue: with pool_next at 4 and entries
            // left, this slot takes record 4 and pool_next becomes 5, so the next loser gets
            // another record.
            const auto next = static_cast<std::int32_t>(lw(rdram, match::pool_next));
            if (match::pool_has(next, static_cast<std::int32_t>(lw(rdram, match::pool_size)))) {
                const auto u = static_cast<std::uint32_t>(next);
                sb(rdram, p + sf::record_index, static_cast<std::uint8_t>(u));
                sh(rdram, p + sf::kept_id, lhu(rdram, tvn2::active_ids + 2 * u));
                sh(rdram, slot_levels + 2 * s, lbu(rdram, glyph_levels + u));
                sw(rdram, match::pool_next, u + 1);
                sw(rdram, stats + st::record_index, u);
                or8(rdram, p + sf::pool_bits, 0x01);
                set_result32(ctx, 1);
                return;
            }
        } else {
            // With groups each slot moves through its own range, which ends before record_end.
            // With index 4 and end 6, record 5 is assigned and, being the last, sets pool bit
            // 0x04; the following call finds 6 < 6 false and assigns none.
            const std::uint32_t c = lbu(rdram, p + sf::record_index) + 1u;
            const std::uint32_t end = lbu(rdram, p + sf::record_end);
            if (c < end) {
                if (c == end - 1) {
                    or8(rdram, p + sf::pool_bits, 0x04);
                }
                sb(rdram, p + sf::record_index, static_cast<std::uint8_t>(c));
                sh(rdram, p + sf::kept_id, lhu(rdram, tvn2::active_ids + 2 * c));
                sw(rdram, stats + st::record_index, c);
                or8(rdram, p + sf::pool_bits, 0x01);
                set_result32(ctx, 1);
                return;
            }
        }
    }
    // Reached when the pool or group is used up and also in matches without a pool. The 0 returned
    // makes func_8012B1F8 take the slot out of later judgments.
    sb(rdram, p + sf::record_index, 0);
    sh(rdram, p + sf::kept_id, 0);
    set_result32(ctx, 0);
}

// An empty routine of the recording.
void func_8012C1CC(std::uint8_t*, GuestContext*) {}

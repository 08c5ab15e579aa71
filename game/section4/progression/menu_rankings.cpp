// Sub-overlay B: the rankings of the progression mode. Starting a progression builds the singles
// and pair rankings around the chosen character and partner (from the game data on the very first
// start), picks a locked flag number not picked lately and sets the opponent slots; the look-ups
// find a character's place and test it against a rank group; the draws take participants not yet
// drawn from a group or from the weighted top places; the stage conditions test result flags.
//
// Group codes are bytes: bits 4-7 name one of the 16 RankGroupTable entries, 0-7 singles groups
// and 8-15 pair groups. A draw that finds nobody in its group goes on with the next group of its
// own table and ends after the table's last group. The work lists are host arrays sized for any
// count byte, and reads of the rankings past their ends only read guest memory.
#include "../menu_internal.h"
#include "menu_progression_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t flag_numbers = pg::unlock_flag_count;
constexpr std::uint8_t no_pick = 0xFFu;
// Pair members the rebuilt pair ranking puts beside a character whose pair was broken.
constexpr std::uint8_t stand_in_a = 21u, stand_in_b = 26u;
constexpr std::uint32_t top_singles = 6u, top_pairs = 5u;
// Draws of a top place before the routine stops looking (the generator may cycle short of an
// acceptable place).
constexpr std::uint32_t top_draw_limit = 100u * 64u;

std::uint8_t group_count(const std::uint8_t* rdram, std::uint32_t k) {
    return lbu(rdram, pg::rank_groups + 2u * k);
}
std::uint8_t group_first(const std::uint8_t* rdram, std::uint32_t k) {
    return lbu(rdram, pg::rank_groups + 2u * k + 1u);
}
bool pairs_code(std::uint32_t code) {
    return (code & 0x80u) != 0;
}

// Place of x in the singles ranking (40 when absent) or of the first pair holding it (18).
std::uint32_t place_in(const std::uint8_t* rdram, std::uint32_t x, bool pairs) {
    if (pairs) {
        for (std::uint32_t p = 0; p < pg::pair_places; ++p) {
            if (pair_first(rdram, p) == x || pair_second(rdram, p) == x) {
                return p;
            }
        }
        return pg::unranked_pair;
    }
    for (std::uint32_t p = 0; p < pg::singles_places; ++p) {
        if (single_at(rdram, p) == x) {
            return p;
        }
    }
    return pg::unranked_single;
}

void set_pair(std::uint8_t* list, std::uint32_t p, std::uint8_t first, std::uint8_t second) {
    list[2u * p] = first;
    list[2u * p + 1u] = second;
}

// The singles ranking rebuilt around P and Q: both among the first 20 places, none of them and
// no locked character further down.
void rebuild_singles(std::uint8_t* rdram, GuestContext* ctx, std::uint8_t P, std::uint8_t Q) {
    std::array<std::uint8_t, pg::singles_places> work{};
    bool p_in = false, q_in = false;
    for (std::uint32_t i = 0; i < 20u; ++i) {
        work[i] = single_at(rdram, i);
        p_in = p_in || work[i] == P;
        q_in = q_in || work[i] == Q;
    }
    if (!p_in) {
        work[19] = P;
    }
    if (!q_in) {
        work[p_in ? 19u : 18u] = Q;
    }
    for (std::uint32_t i = 20; i < pg::singles_places; ++i) {
        const std::uint8_t e = single_at(rdram, i);
        work[i] = e == P || e == Q || !available(rdram, ctx, e) ? 0 : e;
    }
    for (std::uint32_t i = 0; i < pg::singles_places; ++i) {
        sb(rdram, pg::singles + i, work[i]);
    }
}

// The pair ranking rebuilt around the pair (P, Q): it takes the place of a pair that held P (or
// Q), and the members left without a partner pair up or get a stand-in.
void rebuild_pairs(std::uint8_t* rdram, GuestContext* ctx, std::uint8_t P, std::uint8_t Q) {
    std::array<std::uint8_t, pg::pair_bytes> work{};
    for (std::uint32_t j = 0; j < pg::pair_bytes; ++j) {
        work[j] = lbu(rdram, pg::pairs + j);
    }
    bool found = false, any_broken = false;
    bool remembered = false;
    std::uint32_t broken_place = 0;
    std::uint8_t broken_other = 0;
    bool broken_held_p = false;
    for (std::uint32_t p = 0; p < 10u; ++p) {
        const std::uint8_t a = pair_first(rdram, p), b = pair_second(rdram, p);
        const bool has_p = a == P || b == P, has_q = a == Q || b == Q;
        if ((a == P && b == Q) || (a == Q && b == P)) {
            set_pair(work.data(), p, P, Q);
            found = true;
        } else if (!has_p && !has_q) {
            set_pair(work.data(), p, a, b);
        } else {
            const std::uint8_t other = a == P || a == Q ? b : a;
            any_broken = true;
            if (!remembered) {
                remembered = true;
                broken_place = p;
                broken_other = other;
                broken_held_p = has_p;
            } else {
                set_pair(work.data(), broken_held_p ? broken_place : p, P, Q);
                set_pair(work.data(), broken_held_p ? p : broken_place, broken_other, other);
                remembered = false;
            }
        }
    }
    if (remembered) {
        const std::uint8_t stand_in = P == stand_in_a || Q == stand_in_a ? stand_in_b : stand_in_a;
        if (broken_held_p) {
            set_pair(work.data(), broken_place, P, Q);
            set_pair(work.data(), 9, broken_other, stand_in);
        } else {
            set_pair(work.data(), broken_place, broken_other, stand_in);
            set_pair(work.data(), 9, P, Q);
        }
    } else if (!found && !any_broken) {
        set_pair(work.data(), 9, P, Q);
    }
    std::uint8_t last = stand_in_b; // the first replacement is 21
    for (std::uint32_t p = 10; p < pg::pair_places; ++p) {
        const std::uint8_t a = pair_first(rdram, p), b = pair_second(rdram, p);
        const std::uint8_t next = last == stand_in_a ? stand_in_b : stand_in_a;
        if (!available(rdram, ctx, a) || !available(rdram, ctx, b)) {
            set_pair(work.data(), p, 0, 0);
        } else if ((a == P && b == Q) || (a == Q && b == P)) {
            set_pair(work.data(), p, stand_in_a, stand_in_b);
        } else if (a == P || a == Q) {
            set_pair(work.data(), p, next, b);
            last = next;
        } else if (b == P || b == Q) {
            set_pair(work.data(), p, a, next);
            last = next;
        } else {
            set_pair(work.data(), p, a, b);
        }
    }
    for (std::uint32_t j = 0; j < pg::pair_bytes; ++j) {
        sb(rdram, pg::pairs + j, work[j]);
    }
}

} // namespace

// Place of character a0 by the flags a1: bit 0 the pair ranking (either member), bit 1 the flat
// place (40 or 18 when not ranked); without bit 1 the grouped place g * 16 + q, g the group by
// the group sizes and q the place within it.
void func_80151A08(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flags = reg32(ctx->r5);
    const bool pairs = (flags & 1u) != 0;
    const std::uint32_t x = index_of_code(rdram, ctx, reg32(ctx->r4));
    const std::uint32_t sizes = pairs ? pg::pair_tiers : pg::singles_tiers;
    const std::uint32_t n = pairs ? pg::pair_places : pg::singles_places;
    std::uint32_t g = 0, q = 0, i = 0;
    for (; i < n; ++i) {
        if (q == lbu(rdram, sizes + 2u * g)) {
            ++g;
            q = 0;
        }
        if (pairs ? pair_first(rdram, i) == x || pair_second(rdram, i) == x : single_at(rdram, i) == x) {
            break;
        }
        ++q;
    }
    set_result32(ctx, (flags & 2u) != 0 ? i : g * 16u + q);
}

// Picks a flag number (0-62) that is still locked and not among the eight picked lately, from a
// shuffled order, and records it as the newest pick (0xFF when there is none).
void func_80151B94(std::uint8_t* rdram, GuestContext* ctx) {
    std::array<std::uint8_t, flag_numbers> order{};
    for (std::uint32_t i = 0; i < flag_numbers; ++i) {
        order[i] = static_cast<std::uint8_t>(i);
    }
    shuffle(rdram, ctx, order.data(), flag_numbers, flag_numbers);
    std::uint8_t pick = no_pick;
    for (const std::uint8_t n : order) {
        bool recent = false;
        for (std::uint32_t k = 0; k < pg::recent_pick_count; ++k) {
            recent = recent || lbu(rdram, pg::recent_picks + k) == n;
        }
        if (!recent && call(rdram, ctx, func_800F4668, n) == 0) {
            pick = n;
            break;
        }
    }
    for (std::uint32_t k = pg::recent_pick_count - 1u; k > 0; --k) {
        sb(rdram, pg::recent_picks + k, lbu(rdram, pg::recent_picks + k - 1u));
    }
    sb(rdram, pg::recent_picks, pick);
}

// Opponent slot a0 (1 or 2) takes the first pair of the pair ranking that holds index a1 (pair 0
// when none does).
void func_80151D18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t x = reg32(ctx->r5) & 0xFFu;
    std::uint32_t p = place_in(rdram, x, true);
    if (p == pg::unranked_pair) {
        p = 0;
    }
    sb(rdram, pg::opponents + s, pair_first(rdram, p));
    sb(rdram, pg::opponents + 2u + s, pair_second(rdram, p));
}

// Starts a progression with the character and partner of set-up entries 0 and 1: the rankings
// (seeded from the game data on the very first start) rebuilt around them, the counters cleared,
// stage 1, screen 12's panel state 1. v0 = the progression step's answer for the open slot.
void func_80151DCC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x78);
    if (lhu(rdram, pg::character) == 0) {
        for (std::uint32_t i = 0; i < pg::singles_places; ++i) {
            sb(rdram, pg::singles + i, lbu(rdram, pg::level_table + pg::seed_entry_bytes * i));
        }
        for (std::uint32_t p = 0; p < pg::pair_places; ++p) {
            sb(rdram, pg::pairs + 2u * p, lbu(rdram, pg::pair_seeds + pg::seed_entry_bytes * p));
            sb(rdram, pg::pairs + 2u * p + 1u, lbu(rdram, pg::pair_seeds + pg::seed_entry_bytes * p + 1u));
        }
        for (std::uint32_t k = 0; k < 5u; ++k) {
            sb(rdram, pg::opponents + k, lbu(rdram, pg::seed_opponents + k));
        }
    }
    sb(rdram, pg::start_byte, 0);
    sb(rdram, pg::stage, 0);
    for (std::uint32_t k = 0; k < pg::result_count; ++k) {
        sb(rdram, pg::results + k, 0);
    }
    for (const std::uint32_t a : {pg::character, pg::partner, pg::side_a, pg::side_b}) {
        sh(rdram, a, 0);
    }
    for (std::uint32_t k = 0; k < pg::recent_pick_count; ++k) {
        sb(rdram, pg::recent_picks + k, no_pick);
    }
    call(rdram, ctx, func_80151B94);
    call(rdram, ctx, func_80032540, pg::own_singles, pg::own_bytes);
    call(rdram, ctx, func_80032540, pg::nibbles, 6);
    call(rdram, ctx, func_80032540, pg::singles_results, pg::singles_places * pg::result::bytes);
    call(rdram, ctx, func_80032540, pg::pairs_results, pg::pair_places * pg::result::bytes);
    sw(rdram, pg::side_a, 0);
    sh(rdram, pg::character, lhu(rdram, setup_entry(0) + entry::id));
    sb(rdram, pg::character_byte, lbu(rdram, setup_entry(0) + entry::variant));
    sh(rdram, pg::partner, lhu(rdram, setup_entry(1) + entry::id));
    sb(rdram, pg::partner_byte, lbu(rdram, setup_entry(1) + entry::variant));
    const auto P = static_cast<std::uint8_t>(index_of_code(rdram, ctx, lhu(rdram, pg::character)));
    const auto Q = static_cast<std::uint8_t>(index_of_code(rdram, ctx, lhu(rdram, pg::partner)));
    rebuild_singles(rdram, ctx, P, Q);
    rebuild_pairs(rdram, ctx, P, Q);
    for (const std::uint32_t s : {1u, 2u}) {
        const std::uint8_t first = lbu(rdram, pg::opponents + s), second = lbu(rdram, pg::opponents + 2u + s);
        if ((first == P && second != Q) || second == P) {
            call(rdram, ctx, func_80151D18, s, P);
        } else if (first == Q && second != P) {
            call(rdram, ctx, func_80151D18, s, second);
        } else if (second == Q && first != P) {
            call(rdram, ctx, func_80151D18, s, first);
        }
    }
    sh(rdram, pg::stage_panel, 1);
    sb(rdram, pg::stage, 1);
    const auto slot = static_cast<std::int8_t>(lbu(rdram, tvn2::fesave::selected_slot));
    set_result32(ctx, call(rdram, ctx, func_80158318, u32(0x6B00 + slot)));
}

// Draws a participant of rank group (a0 >> 4) not drawn yet, from the group's places in a
// shuffled order: v0 = its index (singles) or second << 8 | first (pairs). A group where nobody
// is left hands on to the next group of its table; v0 = 0 at a group of count 0 or past the
// table's last group.
void func_80152530(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    const bool pairs = pairs_code(code);
    std::uint32_t k = (code >> 4) & 0xFu;
    const std::uint32_t last = pairs ? pg::rank_group_count - 1u : pg::rank_group_count / 2u - 1u;
    StackFrame frame(ctx, 0x158);
    for (;;) {
        const std::uint32_t n = group_count(rdram, k);
        if (n == 0) {
            set_result32(ctx, 0);
            return;
        }
        std::array<std::uint16_t, 256> order{};
        for (std::uint32_t i = 0; i < n; ++i) {
            order[i] = static_cast<std::uint16_t>(pairs ? 2u * i : i);
        }
        shuffle(rdram, ctx, order.data(), n, n);
        const std::uint32_t base = pairs ? pg::pairs + 2u * group_first(rdram, k) : pg::singles + group_first(rdram, k);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t at = base + order[i];
            if (!pairs) {
                const std::uint8_t c = lbu(rdram, at);
                if (c != 0 && !is_drawn(rdram, c)) {
                    set_result32(ctx, c);
                    return;
                }
                continue;
            }
            const std::uint8_t f = lbu(rdram, at), s = lbu(rdram, at + 1u);
            if (s != 0 && !is_drawn(rdram, s) && f != 0 && !is_drawn(rdram, f)) {
                set_result32(ctx, u32(s) << 8 | f);
                return;
            }
        }
        if (k >= last) {
            set_result32(ctx, 0);
            return;
        }
        ++k;
    }
}

// Draws from group a1 (func_80152530) into the u16 at a0 (pairs: the first member's code at a0,
// the second's at a0 + 2), marking what it draws.
void func_80152910(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t code = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = call(rdram, ctx, func_80152530, code);
    if (!pairs_code(code)) {
        mark_and_store(rdram, ctx, dst, r);
        return;
    }
    mark_and_store(rdram, ctx, dst, r & 0xFFu);
    mark_and_store(rdram, ctx, dst + 2u, (r >> 8) & 0xFFu);
}

// The special condition of the current stage for kind a0: v0 = 1 when it holds, else 0.
void func_80152B84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = reg32(ctx->r4);
    const std::uint8_t s = lbu(rdram, pg::stage);
    const auto met = [rdram](std::uint32_t k) { return lbu(rdram, pg::results + k) == pg::result_met; };
    bool holds = false;
    if (kind == 0) {
        holds = (s == 40 && met(3)) || (s == 43 && met(0));
    } else if (kind == 1) {
        if (s == 21) {
            holds = met(4);
        } else if (s == 39) {
            StackFrame frame(ctx, 0x18);
            holds = flat_place(rdram, ctx, lhu(rdram, pg::character), true) < 5u && lhu(rdram, pg::counter) >= 80u;
        }
    } else {
        holds = s == 14 && lhu(rdram, pg::counter) >= 70u;
    }
    set_result32(ctx, holds ? 1u : 0u);
}

// A weighted top place for opponent slot a0 (0 singles: places 0-5; other: pairs 0-4) whose
// participants are not drawn, not empty and not the slot's own first member: v0 = the place. The
// draws go on until one is accepted; when no place the weights can give is acceptable, v0 = 0
// without a draw, and after a long run of refused draws the first acceptable place is taken.
void func_80152C84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const bool pairs = slot != 0;
    const std::uint32_t places = pairs ? top_pairs : top_singles;
    const std::uint32_t weights = pairs ? pg::pair_seeds : pg::level_table;
    const std::uint8_t own = lbu(rdram, pg::opponents + slot);
    const auto place_for = [&](std::uint32_t r) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i + 1u < places; ++i) {
            sum += lhu(rdram, weights + pg::seed_entry_bytes * i + pg::seed_weight);
            if (r <= sum) {
                return i;
            }
        }
        return places - 1u;
    };
    const auto acceptable = [&](std::uint32_t i) {
        if (!pairs) {
            const std::uint8_t c = single_at(rdram, i);
            return c != 0 && !is_drawn(rdram, c) && c != own;
        }
        const std::uint8_t s = pair_second(rdram, i), f = pair_first(rdram, i);
        return s != 0 && !is_drawn(rdram, s) && f != 0 && !is_drawn(rdram, f) && f != own;
    };
    std::uint32_t reachable = 0;
    for (std::uint32_t r = 0; r < 100u; ++r) {
        reachable |= 1u << place_for(r);
    }
    std::uint32_t fits = 0;
    for (std::uint32_t i = 0; i < places; ++i) {
        if ((reachable & (1u << i)) != 0 && acceptable(i)) {
            fits |= 1u << i;
        }
    }
    set_result32(ctx, 0);
    if (fits == 0) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t d = 0; d < top_draw_limit; ++d) {
        const std::uint32_t i = place_for(random_below(rdram, ctx, 100));
        if ((fits & (1u << i)) != 0) {
            set_result32(ctx, i);
            return;
        }
    }
    std::uint32_t first = 0;
    while ((fits & (1u << first)) == 0) {
        ++first;
    }
    set_result32(ctx, first);
}

// v0 = 1 when the place of index a0 lies in rank group a1 (the singles ranking for a group code
// without bit 7, else the pair ranking), else 0; an unranked index is at place 40 or 18.
void func_80153B7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = reg32(ctx->r4) & 0xFFu;
    const std::uint32_t code = reg32(ctx->r5);
    const bool pairs = pairs_code(code);
    const std::uint32_t p = place_in(rdram, x, pairs);
    const std::uint32_t k = (code >> 4) & (pairs ? 0xFu : 0x7u);
    const std::uint32_t first = group_first(rdram, k);
    set_result32(ctx, p >= first && p < first + group_count(rdram, k) ? 1u : 0u);
}

// Sub-overlay B: the league, in which every member meets every other once (a win 2 points, a draw
// 1). The points table from the stored results, the race check (who is sure of first place, who
// can no longer reach it), whether a pair is still open, the race word, a bit count of a member
// mask, what either result of an open match would change, and the final order with its ranks.
//
// The member count and the triangular pair table are guest data: the count is taken as at most
// the 16 members the points table holds, and a pair index outside the 120 results counts as a
// pair with no result that nothing can fill.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace lg = tvn2::menu::league;

namespace {

constexpr std::int32_t max_members = static_cast<std::int32_t>(setup::member_count_max);
using Results = std::array<std::int16_t, setup::pairing_entries>;

// The member count, read afresh as the loops do, at most 16.
std::int32_t members(const std::uint8_t* rdram) {
    return std::min<std::int32_t>(lh(rdram, tvn2::frontend::shell::member_count), max_members);
}

// Index of pair (i, j) in the results, -1 when it names none of the 120.
std::int32_t pair_index(std::uint8_t* rdram, GuestContext* ctx, std::int32_t i, std::int32_t j) {
    const std::int32_t k = s32(call(rdram, ctx, func_800F6474, u32(i), u32(j)));
    return k >= 0 && u32(k) < setup::pairing_entries ? k : -1;
}

std::uint32_t result_byte(std::uint32_t k) {
    return frontend::shell::pairing_table + setup::pairing_bytes * k + setup::pairing::outcome;
}

// The value of a result entry in which member m of pair (m, o) wins.
std::int16_t win_of(std::int32_t m, std::int32_t o) {
    return m < o ? 1 : 2;
}

// Fills the open entries of member m with a win (or a loss) of m; v = the entries filled.
std::int32_t fill_open(std::uint8_t* rdram, GuestContext* ctx, Results& r, std::int32_t m, bool wins) {
    std::int32_t filled = 0;
    for (std::int32_t o = 0; o < members(rdram); ++o) {
        const std::int32_t k = o == m ? -1 : pair_index(rdram, ctx, m, o);
        if (k >= 0 && r[u32(k)] == 0) {
            r[u32(k)] = wins ? win_of(m, o) : win_of(o, m);
            ++filled;
        }
    }
    return filled;
}

// The points of member m from results r.
std::int32_t points_of(std::uint8_t* rdram, GuestContext* ctx, const Results& r, std::int32_t m) {
    std::int32_t p = 0;
    for (std::int32_t o = 0; o < members(rdram); ++o) {
        const std::int32_t k = o == m ? -1 : pair_index(rdram, ctx, m, o);
        if (k < 0) {
            continue;
        }
        const std::int16_t v = r[u32(k)];
        p += v == win_of(m, o) ? 2 : v == 3 ? 1 : 0;
    }
    return p;
}

// The points table, and the member ids beside it, in the order of the exchange sort (equal points
// are never exchanged directly, so the order is not a stable one).
struct Standing {
    std::array<std::int32_t, setup::member_count_max> points{}, ids{};
    std::int32_t count = 0;
};
Standing sorted_standing(const std::uint8_t* rdram) {
    Standing s;
    s.count = std::max(members(rdram), 0);
    for (std::int32_t k = 0; k < s.count; ++k) {
        s.points[u32(k)] = lbu(rdram, tvn2::fesave::member_stage_bytes + u32(k));
        s.ids[u32(k)] = k;
    }
    for (std::int32_t i = 0; i < s.count - 1; ++i) {
        for (std::int32_t j = i; j < s.count; ++j) {
            if (s.points[u32(i)] < s.points[u32(j)]) {
                std::swap(s.points[u32(i)], s.points[u32(j)]);
                std::swap(s.ids[u32(i)], s.ids[u32(j)]);
            }
        }
    }
    return s;
}

// The first open pair, or false when every pair has a result.
bool any_open(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::int32_t i = 0; i < members(rdram) - 1; ++i) {
        for (std::int32_t j = i; j < members(rdram); ++j) {
            if (call(rdram, ctx, func_8011CA24, u32(i), u32(j)) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Copies the 120 stored results into the s16 array at guest address a.
void copy_results(std::uint8_t* rdram, std::uint32_t a) {
    for (std::uint32_t k = 0; k < setup::pairing_entries; ++k) {
        sh(rdram, a + 2u * k, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, result_byte(k)))));
    }
}

std::uint32_t race(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t array, std::uint32_t q) {
    return call(rdram, ctx, func_801681EC, array, q);
}

} // namespace

// Points: LeaguePointsTable[m] = 2 per win and 1 per draw of member m.
// @size 0xDC
void func_80168110(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (std::int32_t m = 0; m < members(rdram); ++m) {
        const std::uint32_t at = tvn2::fesave::member_stage_bytes + u32(m);
        sb(rdram, at, 0);
        for (std::int32_t o = 0; o < members(rdram); ++o) {
            const std::uint32_t r = call(rdram, ctx, func_8011CA24, u32(o), u32(m));
            const std::uint32_t add = r == 1 ? 2u : r == 3 ? 1u : 0u;
            sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) + add));
        }
    }
}

// Race check (a0 guest address of 120 s16 results, a1 question): v0 = the mask of the members
// (0-7) sure to finish first (a1 = 0) or who can no longer finish first (a1 = 1), each member's
// open matches all lost (or all won) against every rival that wins (or loses) all of its own.
// @size 0x530
void func_801681EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t array = reg32(ctx->r4);
    const bool can_not = reg32(ctx->r5) == 1;
    StackFrame frame(ctx, 0x210);
    set_result32(ctx, 0);
    if (!readable(array, lg::results_bytes)) {
        return;
    }
    Results given{};
    for (std::uint32_t k = 0; k < given.size(); ++k) {
        given[k] = lh(rdram, array + 2u * k);
    }
    const std::uint32_t q = reg32(ctx->r5);
    std::uint32_t mask = 0;
    for (std::int32_t f = 0; f < members(rdram); ++f) {
        Results one = given;
        // q = 1: f wins all it has left; any other q: f loses it all.
        const std::int32_t filled_f = fill_open(rdram, ctx, one, f, can_not);
        if (q == 0) {
            mask |= 1u << f;
        }
        for (std::int32_t s = 0; s < members(rdram); ++s) {
            if (s == f) {
                continue;
            }
            Results two = one;
            const std::int32_t filled_s = fill_open(rdram, ctx, two, s, !can_not);
            const std::int32_t pf = points_of(rdram, ctx, two, f), ps = points_of(rdram, ctx, two, s);
            if (can_not) {
                if (pf < ps) {
                    mask |= 1u << f;
                }
            } else if (q == 0) {
                const bool behind = filled_f == 0 && filled_s == 0 ? pf < ps : ps >= pf;
                if (behind) {
                    mask &= ~(1u << f);
                }
            }
        }
    }
    set_result32(ctx, mask & 0xFFu);
}

// v0 = 1 while some pair of members has no result, else 0.
// @size 0xA0
void func_8016871C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    set_result32(ctx, any_open(rdram, ctx) ? 1u : 0u);
}

// Race word: while a pair is open, the members sure of first place (low half; the high half then
// holds every other member) or else those who can no longer be first (high half); once every pair
// is played, the members on top (low half) and those with the second-highest points (high half).
// @size 0x290
void func_801687BC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x118);
    const std::uint32_t array = frame.at(0x18);
    std::uint32_t word = 0;
    if (any_open(rdram, ctx)) {
        copy_results(rdram, array);
        const std::uint32_t sure = race(rdram, ctx, array, 0);
        if (sure != 0) {
            std::uint32_t others = 0;
            for (std::int32_t k = 0; k < members(rdram); ++k) {
                if ((sure & (1u << k)) == 0) {
                    others |= 1u << k;
                }
            }
            word = sure | (others << 16);
        } else {
            word = race(rdram, ctx, array, 1) << 16;
        }
    } else {
        const Standing s = sorted_standing(rdram);
        const std::int32_t top = s.points[0];
        std::int32_t second = 0;
        for (std::int32_t i = 0; i < s.count; ++i) {
            const std::int32_t p = s.points[u32(i)];
            if (p >= top) {
                word |= 1u << s.ids[u32(i)];
            } else if (p >= second) {
                word |= 1u << (s.ids[u32(i)] + 16);
                second = p;
            }
        }
    }
    set_result32(ctx, word);
}

// v0 = the number of members (below the count) whose bit a0 sets.
// @size 0x44
void func_80168A4C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    const std::int32_t n = std::min<std::int32_t>(lh(rdram, tvn2::frontend::shell::member_count), 32);
    std::uint32_t bits = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        bits += (mask >> k) & 1u;
    }
    set_result32(ctx, bits);
}

// Final order (a0 guest address of two bytes per member): {rank, member} by points, competition
// ranks (equal points share the rank of the first of them).
// @size 0x144
void func_80168A90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = reg32(ctx->r4);
    const Standing s = sorted_standing(rdram);
    std::int32_t rank = 1;
    std::int32_t last = s.points[0];
    for (std::int32_t i = 0; i < s.count; ++i) {
        if (s.points[u32(i)] < last) {
            last = s.points[u32(i)];
            rank = i + 1;
        }
        sb(rdram, out + 2u * u32(i), static_cast<std::uint8_t>(rank));
        sb(rdram, out + 2u * u32(i) + 1u, static_cast<std::uint8_t>(s.ids[u32(i)]));
    }
}

// What-if of the open match of members a0 and a1: v0 = the race masks after a win of a0 (sure,
// out of reach) and after a win of a1, a byte each; 0 when the match has a result.
// @size 0x1A4
void func_80168BD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a = s32(reg32(ctx->r4)), b = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x128);
    set_result32(ctx, 0);
    const std::int32_t k = pair_index(rdram, ctx, a, b);
    if (k < 0 || lbu(rdram, result_byte(u32(k))) != 0) {
        return;
    }
    const std::uint32_t array = frame.at(0x20);
    copy_results(rdram, array);
    const std::uint32_t entry = array + 2u * u32(k);
    sh(rdram, entry, static_cast<std::uint16_t>(win_of(a, b)));
    const std::uint32_t m0 = race(rdram, ctx, array, 0) & 0xFFu, m1 = race(rdram, ctx, array, 1) & 0xFFu;
    sh(rdram, entry, static_cast<std::uint16_t>(win_of(b, a)));
    const std::uint32_t m2 = race(rdram, ctx, array, 0) & 0xFFu, m3 = race(rdram, ctx, array, 1) & 0xFFu;
    set_result32(ctx, m0 | m1 << 8 | m2 << 16 | m3 << 24);
}

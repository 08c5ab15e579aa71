// Sub-overlay B: between two stages of the progression mode the rankings are re-sorted inside
// their tiers by the places' results (a singles place counts its pair's results too), places are
// exchanged between tiers on stages that ask for it, the character's own records are taken from
// its places, and the next stage is chosen by the character's places.
//
// The tier tables and move lists are game data: a tier or a move that reaches past its ranking is
// cut at the ranking's end, a move list is read for at most 64 moves, and a character that holds
// no place adds or copies no record.
#include "../menu_internal.h"
#include "menu_progression_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace rr = pg::result;
constexpr std::uint32_t move_limit = 64u;
constexpr std::uint8_t moves_end = 0xFFu;

struct Ranking {
    std::uint32_t places, place_bytes, count, results, tiers, tier_count, moves;
};
constexpr Ranking singles_list{
    pg::singles,      1u, pg::singles_places, pg::singles_results, pg::singles_tiers, pg::singles_tier_count,
    pg::singles_moves};
constexpr Ranking pairs_list{pg::pairs,     2u, pg::pair_places, pg::pairs_results, pg::pair_tiers, pg::pair_tier_count,
                             pg::pair_moves};

struct Score {
    std::uint8_t wins = 0, losses = 0, draws = 0;
    std::uint16_t ratio = 0;
};

std::uint32_t result_of(const Ranking& L, std::uint32_t p) {
    return L.results + rr::bytes * p;
}

// Exchanges places a and b of the ranking: their entries and result records.
void exchange(std::uint8_t* rdram, const Ranking& L, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t k = 0; k < L.place_bytes; ++k) {
        const std::uint32_t x = L.places + L.place_bytes * a + k, y = L.places + L.place_bytes * b + k;
        const std::uint8_t t = lbu(rdram, x);
        sb(rdram, x, lbu(rdram, y));
        sb(rdram, y, t);
    }
    for (std::uint32_t k = 0; k < rr::bytes; ++k) {
        const std::uint32_t x = result_of(L, a) + k, y = result_of(L, b) + k;
        const std::uint8_t t = lbu(rdram, x);
        sb(rdram, x, lbu(rdram, y));
        sb(rdram, y, t);
    }
}

// The score a place is sorted by: its record; a singles place adds the record of the first pair
// that holds its character, with the ratio worked out again in the scratch record at `scratch`.
Score score_of(std::uint8_t* rdram, GuestContext* ctx, const Ranking& L, std::uint32_t p, std::uint32_t scratch) {
    const std::uint32_t own = result_of(L, p);
    if (L.place_bytes == 2u) {
        return {lbu(rdram, own + rr::wins), lbu(rdram, own + rr::losses), lbu(rdram, own + rr::draws),
                lhu(rdram, own + rr::ratio)};
    }
    std::array<std::uint8_t, 3> sum = {lbu(rdram, own + rr::wins), lbu(rdram, own + rr::losses),
                                       lbu(rdram, own + rr::draws)};
    const std::uint8_t x = single_at(rdram, p);
    for (std::uint32_t q = 0; q < pg::pair_places; ++q) {
        if (pair_first(rdram, q) == x || pair_second(rdram, q) == x) {
            for (std::uint32_t k = 0; k < 3u; ++k) {
                sum[k] = static_cast<std::uint8_t>(sum[k] + lbu(rdram, result_of(pairs_list, q) + k));
            }
            break;
        }
    }
    for (std::uint32_t k = 0; k < 3u; ++k) {
        sb(rdram, scratch + k, sum[k]);
    }
    call(rdram, ctx, func_800F9720, scratch);
    return {sum[0], sum[1], sum[2], lhu(rdram, scratch + rr::ratio)};
}

bool out_of_order(const Score& i, const Score& j, std::uint32_t pass) {
    switch (pass) {
    case 0: return i.wins < j.wins;
    case 1: return i.draws < j.draws;
    case 2: return j.losses < i.losses;
    default: return i.ratio < j.ratio;
    }
}

void sort_tiers(std::uint8_t* rdram, GuestContext* ctx, const Ranking& L, std::uint32_t scratch) {
    for (std::uint32_t t = 0; t < L.tier_count; ++t) {
        const std::uint32_t first = lbu(rdram, L.tiers + 2u * t + 1u);
        if (first >= L.count) {
            continue;
        }
        const std::uint32_t n = std::min<std::uint32_t>(lbu(rdram, L.tiers + 2u * t), L.count - first);
        std::array<Score, pg::singles_places> S{};
        for (std::uint32_t i = 0; i < n; ++i) {
            S[i] = score_of(rdram, ctx, L, first + i, scratch);
        }
        for (std::uint32_t pass = 0; pass < 4u; ++pass) {
            for (std::int32_t i = s32(n) - 2; i >= 0; --i) {
                for (std::int32_t j = s32(n) - 1; j > i; --j) {
                    if (out_of_order(S[u32(i)], S[u32(j)], pass)) {
                        exchange(rdram, L, first + u32(i), first + u32(j));
                        std::swap(S[u32(i)], S[u32(j)]);
                    }
                }
            }
        }
    }
}

void apply_moves(std::uint8_t* rdram, const Ranking& L) {
    for (std::uint32_t m = 0; m < move_limit; ++m) {
        const std::uint32_t at = L.moves + 2u * m;
        if (!readable(at, 2) || lbu(rdram, at) == moves_end) {
            return;
        }
        const std::uint32_t a = lbu(rdram, at), b = lbu(rdram, at + 1u);
        if (a < L.count && b < L.count) {
            exchange(rdram, L, a, b);
        }
    }
}

// Copies the record of place p (not beyond the ranking) into the character's own record.
void take_own(std::uint8_t* rdram, const Ranking& L, std::uint32_t p, std::uint32_t own) {
    if (p >= L.count) {
        return;
    }
    for (const std::uint32_t k : {rr::wins, rr::losses, rr::draws}) {
        sb(rdram, own + k, lbu(rdram, result_of(L, p) + k));
    }
    sh(rdram, own + rr::ratio, lhu(rdram, result_of(L, p) + rr::ratio));
}

} // namespace

// Re-sorts every tier of both rankings by wins, draws, losses and ratio (a0 non-zero: then the
// stage's moves between tiers), then takes the character's own records from its places and sums
// them. No result.
void func_80155D68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t moves = reg32(ctx->r4);
    StackFrame frame(ctx, 0x120);
    const std::uint32_t scratch = frame.at(0x18);
    for (const Ranking* L : {&singles_list, &pairs_list}) {
        sort_tiers(rdram, ctx, *L, scratch);
        if (moves != 0) {
            apply_moves(rdram, *L);
        }
    }
    const std::uint32_t code = lhu(rdram, pg::character);
    take_own(rdram, singles_list, flat_place(rdram, ctx, code, false), pg::own_singles);
    take_own(rdram, pairs_list, flat_place(rdram, ctx, code, true), pg::own_pairs);
    call(rdram, ctx, func_800F9720, 0);
}

// v0 = the next stage: the one after the current, or a later one where the character's pair
// place (stages 19, 26) or singles place (34, 41) is too low for the stages in between, which
// sets the result flag of the skipped part; stage 43 is passed over unless its flag is met.
void func_80157F30(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    std::uint32_t s = lbu(rdram, pg::stage) + 1u;
    const std::uint32_t code = lhu(rdram, pg::character);
    const std::uint32_t a = flat_place(rdram, ctx, code, true);
    const std::uint32_t b = flat_place(rdram, ctx, code, false);
    if (s == 19 && a >= 4) {
        sb(rdram, pg::results + 4u, 1);
        s = 20;
    }
    if (s == 26 && a >= 6) {
        sb(rdram, pg::results + 1u, 1);
        s = 28;
    }
    if (s == 34 && b >= 4) {
        sb(rdram, pg::results + 3u, 1);
        s = 35;
    }
    if (s == 41 && b >= 6) {
        sb(rdram, pg::results, 1);
        s = 44;
    }
    if (s == 43 && lbu(rdram, pg::results) != pg::result_met) {
        s += 1;
    }
    call(rdram, ctx, func_80151B94);
    set_result32(ctx, s);
}

// Sub-overlay B: the match rows of a progression stage. The row fillers put the participants of
// one match into a SlotRowTable row (an opponent slot against a top place, the current match's
// sides, the character against a drawn participant), build or copy an eight-row bracket, and
// build the 25-participant match; the current match is copied into the set-up entries before it
// starts.
//
// A participant that is not ranked (place 40 or 18) is skipped: nothing is marked or written for
// it. A row whose opponent slot number is 0 names no slot and stays as it is. Places that a
// filler finds nobody for hold 0.
#include "../menu_internal.h"
#include "menu_progression_internal.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_words.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t bracket_rows = 8u;

std::uint16_t character_code(const std::uint8_t* rdram) {
    return lhu(rdram, pg::character);
}
std::uint8_t row_flags(const std::uint8_t* rdram, std::uint32_t r) {
    return lbu(rdram, r + pg::row::flags);
}
std::uint32_t row_code(std::uint32_t r, std::uint32_t k) {
    return r + pg::row::codes + 2u * k;
}

// Marks the two members of pair p and stores their codes at `at` and `at` + 2.
void store_pair(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, std::uint32_t p) {
    mark_and_store(rdram, ctx, at, pair_first(rdram, p));
    mark_and_store(rdram, ctx, at + 2u, pair_second(rdram, p));
}

} // namespace

// Fills row a0 with an opponent slot's participants (slot (flags >> 4 & 3) - 1) against a
// weighted top place, or against the character's own place when the stage's special condition
// for the slot holds and the slot is not the character's.
void func_80152FC0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t R = reg32(ctx->r4);
    const std::uint32_t t = (row_flags(rdram, R) >> 4) & 3u;
    if (t == 0) {
        return;
    }
    const std::uint32_t s = t - 1u;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t o = code_of_index(rdram, ctx, lbu(rdram, pg::opponents - 1u + t));
    std::uint32_t p = 0;
    if (o != character_code(rdram) && call(rdram, ctx, func_80152B84, s) != 0) {
        p = flat_place(rdram, ctx, character_code(rdram), s != 0);
    } else {
        p = call(rdram, ctx, func_80152C84, s);
    }
    if (s == 0) {
        mark_and_store(rdram, ctx, row_code(R, 0), lbu(rdram, pg::opponents));
        if (p < pg::singles_places) {
            mark_and_store(rdram, ctx, row_code(R, 1), single_at(rdram, p));
        }
        return;
    }
    mark_and_store(rdram, ctx, row_code(R, 0), lbu(rdram, pg::opponents + s));
    mark_and_store(rdram, ctx, row_code(R, 1), lbu(rdram, pg::opponents + 2u + s));
    if (p < pg::pair_places) {
        store_pair(rdram, ctx, row_code(R, 2), p);
    }
}

// Copies the current match (its two sides; in a pairs set-up the pairs of both sides) into the
// set-up entries 0-1 (0-3), the character's entry marked 0x10 with its control byte, the
// partner's 0x20 with its own, the others 0.
void func_801534FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    std::array<bool, 4> set{};
    const auto put = [&](std::uint32_t i, std::uint32_t code) {
        sh(rdram, setup_entry(s32(i)) + entry::id, static_cast<std::uint16_t>(code));
        set[i] = true;
    };
    std::uint32_t n = 2;
    if ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) == 0) {
        put(0, lhu(rdram, pg::side_a));
        put(1, lhu(rdram, pg::side_b));
    } else {
        n = 4;
        for (std::uint32_t side = 0; side < 2u; ++side) {
            const std::uint32_t p = flat_place(rdram, ctx, lhu(rdram, side == 0 ? pg::side_a : pg::side_b), true);
            if (p < pg::pair_places) {
                put(2u * side, code_of_index(rdram, ctx, pair_first(rdram, p)));
                put(2u * side + 1u, code_of_index(rdram, ctx, pair_second(rdram, p)));
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!set[i]) {
            continue;
        }
        const std::uint32_t e = setup_entry(s32(i));
        const std::uint16_t code = lhu(rdram, e + entry::id);
        std::uint8_t b = 0;
        if (code == character_code(rdram)) {
            b = lbu(rdram, pg::character_byte) | 0x10u;
        } else if (code == lhu(rdram, pg::partner)) {
            b = lbu(rdram, pg::partner_byte) | 0x20u;
        }
        sb(rdram, e + entry::variant, b);
    }
}

// Fills row a0 with the current match's sides (row flag bit 0: their pairs), marking each.
void func_80153670(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t R = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    if ((row_flags(rdram, R) & 1u) == 0) {
        mark_and_store(rdram, ctx, row_code(R, 0), index_of_code(rdram, ctx, lhu(rdram, pg::side_a)));
        mark_and_store(rdram, ctx, row_code(R, 1), index_of_code(rdram, ctx, lhu(rdram, pg::side_b)));
        return;
    }
    const std::uint32_t a = flat_place(rdram, ctx, lhu(rdram, pg::side_a), true);
    const std::uint32_t b = flat_place(rdram, ctx, lhu(rdram, pg::side_b), true);
    if (a < pg::pair_places) {
        store_pair(rdram, ctx, row_code(R, 0), a);
    }
    if (b < pg::pair_places) {
        store_pair(rdram, ctx, row_code(R, 2), b);
    }
}

// Fills one of the ten rows, not in the mask a0 and offered by its group code in the s16 list a1
// (negative: not offered), with the character (and in a pairs stage the partner) against a
// participant drawn from the row's group (or the fixed group of row flag bit 7). Rows are taken
// in a shuffled order, first those whose group holds the character's place. v0 = the row, -1
// when no row qualifies (nothing is filled).
void func_80153C80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    const std::uint32_t groups = reg32(ctx->r5);
    StackFrame frame(ctx, 0x50);
    const std::uint32_t x0 = index_of_code(rdram, ctx, character_code(rdram));
    const std::uint32_t x1 = index_of_code(rdram, ctx, lhu(rdram, pg::partner));
    const std::uint32_t kind = lw(rdram, pg::stage_flags + 4u * lbu(rdram, pg::stage)) & pg::stage_kind_mask;
    bool pairs = kind == pg::pairs_stage;
    if (kind != pg::pairs_stage && kind != pg::singles_stage) {
        pairs = (call(rdram, ctx, func_80032050) & 1u) == 0;
    }
    std::array<std::uint32_t, pg::row_count> order{};
    for (std::uint32_t i = 0; i < pg::row_count; ++i) {
        order[i] = i;
    }
    shuffle(rdram, ctx, order.data(), pg::row_count, pg::row_count);
    for (std::uint32_t pass = 0; pass < 2u; ++pass) {
        for (const std::uint32_t r : order) {
            const std::int16_t g = lh(rdram, groups + 2u * r);
            const std::uint32_t R = tvn2::fesave::entry_records + pg::row_bytes * r;
            const std::uint8_t f = row_flags(rdram, R);
            if (g < 0 || (mask & (1u << r)) != 0 || (f & 0x78u) != 0 || ((f & 3u) == 1u) != pairs) {
                continue;
            }
            if (pass == 0 && call(rdram, ctx, func_80153B7C, x0, u32(g)) != 1) {
                continue;
            }
            const std::uint32_t G = (f & 0x80u) == 0 ? u32(g) : pairs ? 0xC0u : 0x50u;
            mark_and_store(rdram, ctx, row_code(R, 0), x0);
            if (pairs) {
                mark_and_store(rdram, ctx, row_code(R, 1), x1);
            }
            call(rdram, ctx, func_80152910, row_code(R, pairs ? 2u : 1u), G);
            set_result32(ctx, r);
            return;
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Builds the 25-participant match of row a0: the character and the partner, the places above
// them in the slots the game data lists, four drawn lower places, and the locked guest; its
// participants go to the participant images and its first four to the slots and the row (the
// character's slot player-controlled). a1 non-zero also sets result flag 2 to 3.
void func_80154184(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t R = reg32(ctx->r4);
    const std::uint32_t flag = reg32(ctx->r5);
    StackFrame frame(ctx, 0xB0);
    std::array<std::uint32_t, pg::crowd_size> W{};
    const std::uint32_t P = index_of_code(rdram, ctx, character_code(rdram));
    const std::uint32_t Q = index_of_code(rdram, ctx, lhu(rdram, pg::partner));
    W[0] = character_code(rdram);
    W[5] = lhu(rdram, pg::partner);
    std::uint32_t slot = pg::crowd_slots;
    for (std::int32_t place = 19; place >= 0 && lbu(rdram, slot) != 0; --place) {
        const std::uint8_t e = single_at(rdram, u32(place));
        if (e == P || e == Q) {
            continue;
        }
        const std::uint8_t k = lbu(rdram, slot++);
        if (k < pg::crowd_size) {
            W[k] = code_of_index(rdram, ctx, e);
        }
    }
    std::array<std::uint32_t, 20> V{};
    std::uint32_t n = 0;
    for (std::uint32_t place = 20; place < pg::singles_places; ++place) {
        const std::uint8_t e = single_at(rdram, place);
        if (e != 0) {
            V[n++] = code_of_index(rdram, ctx, e);
        }
    }
    if (n != 0) {
        shuffle(rdram, ctx, V.data(), n, n);
    }
    for (std::uint32_t i = 0; i < 4u && i < n; ++i) {
        const std::uint8_t k = lbu(rdram, pg::crowd_drawn_slots + i);
        if (k < pg::crowd_size) {
            W[k] = V[i];
        }
    }
    W[24] = index_of_code(rdram, ctx, pg::crowd_guest) == 0 || !unlocked(rdram, ctx, pg::crowd_guest) ? pg::crowd_guest
                                                                                                      : 0u;
    for (std::uint32_t i = 0; i < pg::crowd_size; ++i) {
        sh(rdram, tvn2::active_ids + 2u * i, static_cast<std::uint16_t>(W[i]));
        std::uint8_t v = 0;
        if (W[i] == character_code(rdram)) {
            v = lbu(rdram, pg::character_byte);
        } else if (W[i] == lhu(rdram, pg::partner)) {
            v = lbu(rdram, pg::partner_byte);
        }
        sb(rdram, tvn2::active_variants + i, v);
        if (i < play::match_slots) {
            sw(rdram, play::slot_codes + 4u * i, W[i]);
            sh(rdram, row_code(R, i), static_cast<std::uint16_t>(W[i]));
            sw(rdram, play::slot_variants + 4u * i, v);
            sb(rdram, R + pg::row::controls + i, v);
            sw(rdram, play::slot_controllers + 4u * i, 0);
        }
    }
    sb(rdram, R + pg::row::controls, lbu(rdram, R + pg::row::controls) | 0x10u);
    sw(rdram, play::slot_controllers, 1);
    if (flag != 0) {
        sb(rdram, pg::results + 2u, 3);
    }
}

// The eight-row bracket from row a0. a1 non-zero copies its rows into the set-up entries (pairs:
// two entries a row), the character's entry marked 1. a1 = 0 builds it: the first four (flag
// bit 0x10: six) places of the ranking in order, then lower places (singles 20-39, pairs 10-17)
// in a shuffled order, empty ones left out; rows left without a place hold 0. v0 = 8.
void func_801544B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t R0 = reg32(ctx->r4);
    const std::uint32_t copy = reg32(ctx->r5);
    const std::uint8_t f = row_flags(rdram, R0);
    const bool pairs = (f & 1u) != 0;
    StackFrame frame(ctx, 0x60);
    set_result32(ctx, bracket_rows);
    if (copy != 0) {
        for (std::uint32_t i = 0; i < bracket_rows; ++i) {
            const std::uint32_t R = R0 + pg::row_bytes * i;
            const std::uint16_t first = lhu(rdram, row_code(R, 0));
            const std::uint32_t mine = first == character_code(rdram) ? 1u : 0u;
            const std::uint32_t e = pairs ? 2u * i : i;
            call(rdram, ctx, func_8011D980_s4, e, u32(lh(rdram, row_code(R, 0))), lbu(rdram, R + pg::row::controls),
                 mine);
            if (pairs) {
                call(rdram, ctx, func_8011D980_s4, e + 1u, u32(lh(rdram, row_code(R, 1))),
                     lbu(rdram, R + pg::row::controls + 1u), 0);
            }
        }
        set_result32(ctx, bracket_rows);
        return;
    }
    const std::uint32_t top = (f & 0x10u) != 0 ? 6u : 4u;
    std::array<std::uint32_t, 20> candidates{};
    const std::uint32_t count = pairs ? 8u : 20u;
    for (std::uint32_t i = 0; i < count; ++i) {
        candidates[i] = (pairs ? 10u : 20u) + i;
    }
    shuffle(rdram, ctx, candidates.data(), count, count);
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < bracket_rows; ++i) {
        const std::uint32_t R = R0 + pg::row_bytes * i;
        std::uint32_t place = i;
        bool found = i < top;
        while (!found && next < count) {
            place = candidates[next++];
            found = (pairs ? pair_first(rdram, place) : single_at(rdram, place)) != 0;
        }
        const std::uint32_t first = found ? (pairs ? pair_first(rdram, place) : single_at(rdram, place)) : 0u;
        sh(rdram, row_code(R, 0), static_cast<std::uint16_t>(code_of_index(rdram, ctx, first)));
        if (pairs) {
            const std::uint32_t second = found ? pair_second(rdram, place) : 0u;
            sh(rdram, row_code(R, 1), static_cast<std::uint16_t>(code_of_index(rdram, ctx, second)));
        }
    }
    set_result32(ctx, bracket_rows);
}

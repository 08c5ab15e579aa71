// What the progression mode's routines share: character codes and list indexes, random draws and
// shuffles, the two rankings' places, and the drawn-participant bits with their test and marking.
#pragma once

#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_progression.h"

#include <cstdint>
#include <utility>

namespace tvn2::menu::detail {

namespace pg = tvn2::menu::progress;

inline std::uint32_t code_of_index(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t x) {
    return call(rdram, ctx, func_8000A270, x);
}
inline std::uint32_t index_of_code(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return call(rdram, ctx, func_8000A2B0, code);
}
// The next random number modulo n (n > 0).
inline std::uint32_t random_below(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    return call(rdram, ctx, func_80032050) % n;
}
// `swaps` times: exchanges list[random % n] and list[random % n], drawn in that order.
template <typename T>
void shuffle(std::uint8_t* rdram, GuestContext* ctx, T* list, std::uint32_t n, std::uint32_t swaps) {
    for (std::uint32_t k = 0; k < swaps; ++k) {
        const std::uint32_t a = random_below(rdram, ctx, n);
        const std::uint32_t b = random_below(rdram, ctx, n);
        std::swap(list[a], list[b]);
    }
}

// True when character `code` needs no unlock flag or its flag is set.
inline bool unlocked(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    const std::uint32_t u = call(rdram, ctx, func_8000A3AC, code);
    return u == 0 || call(rdram, ctx, func_800F4668, u - 1) != 0;
}
// Index x names a listed character that may take part.
inline bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t x) {
    const std::uint32_t code = code_of_index(rdram, ctx, x);
    return index_of_code(rdram, ctx, code) != 0 && unlocked(rdram, ctx, code);
}

inline std::uint8_t single_at(const std::uint8_t* rdram, std::uint32_t p) {
    return lbu(rdram, pg::singles + p);
}
inline std::uint8_t pair_first(const std::uint8_t* rdram, std::uint32_t p) {
    return lbu(rdram, pg::pairs + 2u * p);
}
inline std::uint8_t pair_second(const std::uint8_t* rdram, std::uint32_t p) {
    return lbu(rdram, pg::pairs + 2u * p + 1u);
}
// The flat place of a code in the singles ranking (pairs false) or the pair ranking; 40 or 18
// when it is not ranked.
inline std::uint32_t flat_place(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code, bool pairs) {
    return call(rdram, ctx, func_80151A08, code, pairs ? 3u : 2u);
}

inline bool drawn_bit(const std::uint8_t* rdram, std::uint32_t bits, std::uint32_t j) {
    return ((lw(rdram, bits + 4u * (j / 16u)) >> (j % 16u)) & 1u) != 0;
}
// True when participant x holds a place whose drawn bit is set, in either ranking.
inline bool is_drawn(const std::uint8_t* rdram, std::uint32_t x) {
    for (std::uint32_t j = 0; j < pg::pair_bytes; ++j) {
        if (drawn_bit(rdram, pg::pairs_drawn, j) && lbu(rdram, pg::pairs + j) == x) {
            return true;
        }
    }
    for (std::uint32_t j = 0; j < pg::singles_places; ++j) {
        if (drawn_bit(rdram, pg::singles_drawn, j) && single_at(rdram, j) == x) {
            return true;
        }
    }
    return false;
}
// Marks x drawn: the first pair byte and the first singles place that hold it.
inline void mark_drawn(std::uint8_t* rdram, std::uint32_t x) {
    const auto set = [rdram](std::uint32_t bits, std::uint32_t j) {
        const std::uint32_t w = bits + 4u * (j / 16u);
        sw(rdram, w, lw(rdram, w) | (1u << (j % 16u)));
    };
    for (std::uint32_t j = 0; j < pg::pair_bytes; ++j) {
        if (lbu(rdram, pg::pairs + j) == x) {
            set(pg::pairs_drawn, j);
            break;
        }
    }
    for (std::uint32_t j = 0; j < pg::singles_places; ++j) {
        if (single_at(rdram, j) == x) {
            set(pg::singles_drawn, j);
            break;
        }
    }
}
// Marks x and stores its code at `at`.
inline void mark_and_store(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, std::uint32_t x) {
    mark_drawn(rdram, x);
    sh(rdram, at, static_cast<std::uint16_t>(code_of_index(rdram, ctx, x)));
}

// The first UnlockMatchTable entry for which `want` holds, walking to its terminator (an entry
// whose second byte is 0) and at most 64 entries; 0 when none.
template <typename Want> std::uint32_t unlock_match_entry(const std::uint8_t* rdram, Want want) {
    constexpr std::uint32_t entry_limit = 64u;
    for (std::uint32_t i = 0; i < entry_limit; ++i) {
        const std::uint32_t e = progress::unlock_matches + progress::unlock_match::bytes * i;
        if (!readable(e, progress::unlock_match::bytes) || lbu(rdram, e + progress::unlock_match::opponent) == 0) {
            return 0;
        }
        if (want(e)) {
            return e;
        }
    }
    return 0;
}

} // namespace tvn2::menu::detail

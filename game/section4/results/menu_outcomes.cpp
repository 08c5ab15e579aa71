// Sub-overlay B: match outcomes. The outcome number of the last match by the set-up format, the
// outcome record of mode kind 2 (the match history's first row and the per-character outcome
// counters, kept in the save), the simulated match that finishes a match without playing it (with
// its four-slot elimination play-out), and the entrants' tally rows and result matrix that the
// results screens read.
//
// The character index of a counter record comes from the character tables and reaches past the
// 115 records for the Controller Pak's characters: such an index updates no counter. A failed
// allocation of the counter block leaves the history and the save as they are. The draw loops of
// the play-out end once no entrant can be drawn, and a time byte of 1 gives the whole time.
#include "../menu_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace oc = tvn2::menu::outcomes;
namespace sim = tvn2::menu::simulation;
namespace rs = tvn2::menu::results;

namespace {

// Draws that a play-out loop makes at most before it gives up: a generator stuck on one value
// would otherwise never leave the loop.
constexpr int draw_limit = 1024;

std::uint32_t random(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_80032050);
}
std::int8_t sbyte(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int8_t>(lbu(rdram, a));
}
std::uint32_t entrant(std::uint32_t k) {
    return tvn2::play::match::slot_stats + sim::entrant_bytes * k;
}
void bump(std::uint8_t* rdram, std::uint32_t a) {
    sb(rdram, a, static_cast<std::uint8_t>(lbu(rdram, a) + 1u));
}

// Adds one match of class w to counter record r and renews its sum and share.
void count_outcome(std::uint8_t* rdram, std::uint32_t r, std::uint32_t w) {
    const std::uint32_t c = r + 2u * w;
    sh(rdram, c, static_cast<std::uint16_t>(lh(rdram, c) + 1));
    std::int32_t sum = 0;
    for (const std::uint32_t f : {oc::counter::first, oc::counter::second, oc::counter::third}) {
        if (lh(rdram, r + f) >= 100) {
            sh(rdram, r + f, static_cast<std::uint16_t>(oc::counter_limit));
        }
        sum += lh(rdram, r + f);
    }
    sh(rdram, r + oc::counter::sum, static_cast<std::uint16_t>(sum));
    const std::int32_t share = sum == 0 ? 0 : lh(rdram, r + oc::counter::first) * 100 / sum;
    sh(rdram, r + oc::counter::share, static_cast<std::uint16_t>(share));
}

// Step 5 of the simulated match for an outcome other than 0x800: the first candidate of the
// shuffled list whose condition holds adds its bit; the end marker 5 (or any value of 5 or more)
// makes the outcome 0x800.
std::uint32_t finish_by_candidates(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word) {
    const std::uint32_t rule = lw(rdram, play::match_mode_word);
    const bool timed = (rule & 0x10000u) != 0;
    std::array<std::uint8_t, 10> c{};
    const std::uint32_t list = timed ? sim::finish_candidates_timed : sim::finish_candidates;
    for (std::uint32_t i = 0; i < 9; ++i) {
        c[i] = lbu(rdram, list + i);
    }
    c[9] = 5;
    for (int n = 0; n < 9; ++n) {
        const std::uint32_t i = random(rdram, ctx) % 9u;
        const std::uint32_t j = random(rdram, ctx) % 9u;
        std::swap(c[i], c[j]);
    }
    const bool time_byte = sbyte(rdram, timed ? tvn2::play::period_length_code : tvn2::play::time_limit_code) != 0;
    const bool decision = sbyte(rdram, tvn2::play::option_bytes) != 0;
    for (const std::uint8_t v : c) {
        if (v >= 5) {
            return 0x800u;
        }
        bool holds = false;
        std::uint32_t bit = 0;
        switch (v) {
        case 0: holds = (rule & 0x4000u) != 0 && time_byte, bit = 0x400u; break;
        case 1: holds = (rule & 0x10u) != 0, bit = 0x1000u; break;
        case 2:
            holds = (rule & 0x1001u) != 0 || (timed && sbyte(rdram, tvn2::play::points_deduction_on) != 0);
            bit = 0x8000u;
            break;
        case 3: holds = !timed && (decision || (rule & 0x400u) != 0), bit = 0x10000u; break;
        default: holds = (rule & 0x10020u) == 0x20u, bit = 0x2000u; break;
        }
        if (holds) {
            return word | bit;
        }
    }
    return word;
}

} // namespace

// Outcome record (a0 outcome number o), for mode kind 2: the match goes into row 0 of the match
// history (the older rows move down one, row 24 is lost) and into the outcome counters of its
// entrants' characters; both are stored in the save. The counter block lives only for the call.
// @size 0x380
void func_8014E0F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t o = reg32(ctx->r4);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t block = call(rdram, ctx, func_80000898, oc::counter_block_bytes);
    if (block == 0) {
        return; // without the counters there is nothing to store
    }
    call_vram(rdram, ctx, oc::load_counters, block);
    for (std::uint32_t r = oc::history_row_count - 1; r > 0; --r) {
        const std::uint32_t at = fesave::entry_records + oc::history_row_bytes * r;
        call(rdram, ctx, func_80032220, at - oc::history_row_bytes, at, oc::history_row_bytes);
    }
    const std::uint32_t row = fesave::entry_records;
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    std::array<std::uint32_t, 4> w{};
    std::uint32_t n = 2;
    std::uint8_t format = 0;
    if ((m & pair_mode) != 0) {
        w = o == 1   ? std::array<std::uint32_t, 4>{0, 0, 1, 1}
            : o == 3 ? std::array<std::uint32_t, 4>{2, 2, 2, 2}
                     : std::array<std::uint32_t, 4>{1, 1, 0, 0};
        n = 4;
        format = 1;
    } else if ((m & 0x80u) != 0) {
        constexpr std::array<std::array<std::uint32_t, 4>, 4> by_low_bits = {
            {{2, 2, 2, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}}};
        w = by_low_bits[o & 3u];
        n = 3;
        format = 3;
    } else {
        w = o == 1   ? std::array<std::uint32_t, 4>{0, 1}
            : o == 3 ? std::array<std::uint32_t, 4>{2, 2}
                     : std::array<std::uint32_t, 4>{1, 0};
    }
    sb(rdram, row + oc::history::format, format);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t code = lw(rdram, play::slot_codes + 4u * k);
        sh(rdram, row + oc::history::codes + 2u * k, static_cast<std::uint16_t>(code));
        sb(rdram, row + oc::history::variants + k, static_cast<std::uint8_t>(lw(rdram, play::slot_variants + 4u * k)));
        // Controller Pak characters have indexes past the 115 records: they keep no counters.
        const std::uint32_t index = call(rdram, ctx, func_8000A2B0, code);
        if (index < oc::counter_records) {
            count_outcome(rdram, block + oc::counter_bytes * index, w[k]);
        }
    }
    call(rdram, ctx, func_8011C8CC, row + oc::history::record, o);
    call_vram(rdram, ctx, oc::store_counters, block);
    call(rdram, ctx, func_80000A00, block);
}

// Four-slot play-out of a simulated match in format 0x40: N - 1 eliminations between random
// entrants fill the four entrant records, and the entrant left standing is the outcome.
// @size 0x520
void func_8014E474(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x60);
    // N counts the participant images: a count past their 40 is taken as 40, which also bounds
    // the passes.
    const std::int32_t n = std::min<std::int32_t>(s32(lw(rdram, setup_side_word)), s32(play::glyph_count));
    std::array<std::int32_t, 4> s{}, f{};
    for (std::uint32_t k = 0; k < 4; ++k) {
        s[k] = s32(lw(rdram, sim::start_words + 4u * k));
        f[k] = s32(lw(rdram, sim::state_words + 4u * k));
    }
    call(rdram, ctx, func_80032540, tvn2::play::match::slot_stats, 4u * sim::entrant_bytes);
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (lw(rdram, play::slot_controllers + 4u * k) == 0) {
            f[k] = 1;
        }
    }
    namespace e = sim::entrant;
    std::uint32_t a = 0, b = 0;
    for (std::int32_t t = 4; t <= n + 2; ++t) {
        int draws = 0;
        do {
            a = (random(rdram, ctx) + a) & 3u;
        } while (s[a] >= n && ++draws < draw_limit);
        if (s[a] >= n) {
            break; // no entrant is left to draw
        }
        draws = 0;
        do {
            b = (random(rdram, ctx) + b) & 3u;
        } while (b == a && ++draws < draw_limit);
        if (b == a) {
            break;
        }
        const std::uint32_t rb = entrant(b), ra = entrant(a);
        bump(rdram, rb + (f[b] == 0 ? e::by_entrant0 : e::by_entrant1) + a);
        if (f[b] != 0) {
            sb(rdram, rb + e::present1, 1);
            bump(rdram, rb + e::made1);
            bump(rdram, s[b] < n ? rb + e::categories1 + random(rdram, ctx) % 4u : rb + e::made_out1);
        } else {
            sb(rdram, rb + e::present0, 1);
            bump(rdram, rb + e::made0);
            bump(rdram, s[b] < n ? rb + e::categories0 + random(rdram, ctx) % 4u : rb + e::made_out0);
        }
        sb(rdram, ra + (f[a] != 0 ? e::present1 : e::present0), 1);
        bump(rdram, ra + (f[a] != 0 ? e::taken1 : e::taken0));
        if ((random(rdram, ctx) & 3u) == 0) {
            f[a] = f[a] == 0 ? 1 : 0;
        }
        s[a] = t;
    }
    std::uint32_t sizes = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        sizes += lbu(rdram, tvn2::play::match::group_sizes + k);
        const std::uint32_t last = lbu(rdram, tvn2::play::match::group_sizes) != 0 ? sizes - 1u : u32(n) - 4u + k;
        sw(rdram, entrant(k) + e::last_member, last);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (s[k] < n) {
            sw(rdram, tvn2::play::match::result_flags, 1u << k);
        }
    }
}

// Outcome number of the last match from OutcomeFlagsWord by the set-up format; 0 when no match
// was played.
// @size 0x144
void func_8014E994(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t F = lw(rdram, tvn2::play::match::result_flags);
    const std::uint32_t format = lhu(rdram, tvn2::frontend::shell::mode_half) & 0xF0u;
    std::uint32_t v = 0;
    if (F == 0) {
        v = 0;
    } else if (format == 0x40u) {
        v = (F & 1u) ? 1 : (F & 2u) ? 2 : (F & 4u) ? 3 : (F & 8u) ? 4 : 5;
    } else if (format == 0x10u) {
        v = (F & 1u) ? 1 : (F & 2u) ? 2 : 3;
    } else if (format == 0x80u) {
        const std::uint32_t b = (F & 1u) ? 1 : (F & 2u) ? 2 : (F & 4u) ? 3 : 15;
        v = (F & 0x10u) ? (b | 4u) : (F & 0x20u) ? (b | 8u) : (F & 0x40u) ? (b | 12u) : b;
    } else {
        v = (F & 0x200u) ? 1 : (F & 0x100u) ? 2 : 3;
    }
    set_result32(ctx, v);
}

// Simulated match: draws an outcome, its finish and time and the entrants' values, and writes them
// where a played match leaves them (the entrant records too in format 0x40). v0 = -1 when, outside
// mode kind 7, a controller drives one of the entrants; else 0.
// @size 0x9C4
void func_8014EAD8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x58);
    sw(rdram, tvn2::play::match::result_flags, 0);
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t rule = lw(rdram, play::match_mode_word);
    const bool rule_byte = sbyte(rdram, tvn2::play::time_limit_code) != 0;
    const bool decision = sbyte(rdram, tvn2::play::option_bytes) != 0;
    std::uint32_t word = 0;
    if ((m & 0xC0u) == 0) {
        const std::uint32_t range = rule_byte || decision ? 11u : 8u;
        std::int32_t side_a = 0, side_b = 0, side_c = 0;
        for (int i = 0; i < 7; ++i) {
            const std::uint32_t r = random(rdram, ctx) % range;
            ++(r < 4 ? side_a : r < 8 ? side_b : side_c);
        }
        word = side_a >= side_b && side_a >= side_c ? 0x201u : side_b >= side_a && side_b >= side_c ? 0x102u : 0x800u;
    } else {
        word = 1u << (random(rdram, ctx) % 4u);
        if ((m & 0x80u) != 0) {
            const bool b = (random(rdram, ctx) & 1u) != 0;
            switch (word) {
            case 1: word |= b ? 0x20u : 0x40u; break;
            case 2: word |= b ? 0x10u : 0x40u; break;
            case 4: word |= b ? 0x10u : 0x20u; break;
            default: word = 0xFu; break;
            }
        }
    }
    if (word == 0x800u) {
        if ((lw(rdram, play::match_rule_word) & 0x20000u) != 0) {
            word = 0x4800u;
        } else if (random(rdram, ctx) % 8u < 4u) {
            word |= rule_byte ? 0x4000u : decision ? 0x20000u : 0u;
        } else {
            word |= decision ? 0x20000u : rule_byte ? 0x4000u : 0u;
        }
    } else {
        word = finish_by_candidates(rdram, ctx, word);
    }
    const bool timed = (rule & 0x10000u) != 0;
    const std::uint32_t v = timed
                                ? lbu(rdram, sim::time_bytes_timed + u32(sbyte(rdram, tvn2::play::period_length_code)))
                                : lbu(rdram, sim::time_bytes + u32(sbyte(rdram, tvn2::play::time_limit_code)));
    const std::int32_t x = lh(rdram, tvn2::play::match::result_entry_count);
    sh(rdram, tvn2::play::match::result_entries + u32(12 * (x - 1)), timed ? 1 : 0);
    std::int32_t t = s32(60u * v);
    // A time byte of 1 leaves no range to draw from: the match takes the whole time.
    if ((word & 0x4400u) == 0 && v != 1) {
        t = 60 + s32(random(rdram, ctx)) % (t - 60);
    }
    sh(rdram, tvn2::play::match::result_entry_count, 1);
    sh(rdram, sim::result_value, 0xFFFFu);
    sw(rdram, sim::outcome_copy, word);
    sh(rdram, sim::time_minutes, static_cast<std::uint16_t>(t / 60));
    sb(rdram, sim::minutes_byte, static_cast<std::uint8_t>(t / 60));
    sh(rdram, sim::time_seconds, static_cast<std::uint16_t>(t % 60));
    sb(rdram, sim::seconds_byte, static_cast<std::uint8_t>(t % 60));
    for (std::uint32_t k = 0; k < 4; ++k) {
        sb(rdram, sim::side_bytes + k, static_cast<std::uint8_t>(random(rdram, ctx) % 255u));
        sh(rdram, tvn2::play::move_stat_counters + 2u * k, static_cast<std::uint16_t>(random(rdram, ctx) % 60u));
        sh(rdram, sim::side_p + 2u * k, static_cast<std::uint16_t>(random(rdram, ctx) % 10u));
        sh(rdram, sim::side_q + 2u * k, static_cast<std::uint16_t>(random(rdram, ctx) % 10u));
    }
    if ((rule & 0x200u) != 0) {
        for (const auto [slot, partner_of, bit] :
             {std::array<std::uint32_t, 3>{2, 0, 0x400000u}, std::array<std::uint32_t, 3>{3, 1, 0x200000u}}) {
            const std::uint32_t code = lw(rdram, play::slot_codes + 4u * slot);
            if (code == 0) {
                continue;
            }
            const std::uint32_t of = lw(rdram, play::slot_codes + 4u * partner_of);
            const std::uint32_t partner =
                call(rdram, ctx, func_8000A270, call(rdram, ctx, func_8000A014, of, sim::partner_field));
            if (code != partner) {
                word |= bit;
            }
        }
    }
    sw(rdram, tvn2::play::match::result_flags, word);
    if ((m & 0x40u) != 0) {
        call(rdram, ctx, func_8014E474);
    }
    bool driven = false;
    if ((m & 0xFu) != 7) {
        for (std::uint32_t k = 0; k < 4 && !driven; ++k) {
            driven =
                s32(lw(rdram, play::slot_codes + 4u * k)) > 0 && s32(lw(rdram, play::slot_controllers + 4u * k)) > 0;
        }
    }
    set_result32(ctx, driven ? 0xFFFFFFFFu : 0u);
}

// Tally rows and result matrix of the four entrants from their entrant records.
// @size 0x2B0
void func_8014F49C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    // Row fields 0-21 by the record byte each copies.
    constexpr std::array<std::uint8_t, 22> from = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x16, 0x17, 0x02,
                                                   0x03, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    call(rdram, ctx, func_80032540, rs::tally_rows, 4u * rs::tally_row_bytes);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t row = rs::tally_rows + rs::tally_row_bytes * i;
        for (std::uint32_t j = 0; j < from.size(); ++j) {
            sh(rdram, row + 2u * j, lbu(rdram, entrant(i) + from[j]));
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t row = rs::tally_rows + rs::tally_row_bytes * i;
        const std::uint32_t sum = 2000u * lhu(rdram, row + 0x18) + 1000u * lhu(rdram, row + 0x1A) +
                                  500u * lhu(rdram, row + 0x1C) + 100u * lhu(rdram, row + 0x1E);
        sh(rdram, row + 0x2C, static_cast<std::uint16_t>(sum));
        sh(rdram, row + 0x2E, static_cast<std::uint16_t>(100u * lhu(rdram, row + 0x12)));
        if (call(rdram, ctx, func_8011DC50, i) == 1) {
            sh(rdram, row + 0x30, 3000);
        }
        const std::uint32_t words = rs::matrix + rs::matrix_row_bytes * i;
        if (lbu(rdram, entrant(i) + sim::entrant::present0) != 0 &&
            lbu(rdram, entrant(i) + sim::entrant::present1) != 0) {
            for (std::uint32_t j = 0; j < 10; ++j) {
                sw(rdram, words + 4u * j, 0x01000000u);
            }
        }
        sw(rdram, words + 4u * i, 0xFFFFFFFFu);
    }
}

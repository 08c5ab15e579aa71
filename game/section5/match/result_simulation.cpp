// 3D play overlay: the result of a match that is not played out. Winners and losers are drawn
// from the active participants grouped by computer level (a pool match first runs through the
// rest of its pool), the kind of win from what the rules allow, a finishing move from the
// winner's move list, and a simulated playing time is added to the match clock; the whole is
// recorded as a decided, simulated result. Levels outside 0-4 group as 0 or 4, the fallback
// grouping takes only slots in use, a missing heap block means no finishing move, the
// remaining time never goes below 0, and a move list outside the game's memory is empty.
#include "../handler_frame.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;
namespace cl = tvn2::play::match::clock_field;

namespace {

constexpr std::uint32_t candidate_words = 292; // 1168 bytes
constexpr std::uint32_t group_size = 20;       // four slot words and a count
constexpr std::uint32_t group_count = 5;
constexpr std::uint32_t move_list_limit = 1024; // entries read at most

std::uint32_t type_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_rule_word);
}
std::uint32_t rule_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_mode_word);
}
bool periods(const std::uint8_t* rdram) {
    return (rule_flags(rdram) & match::rule_bit::periods) != 0;
}
std::int32_t s8_at(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
std::int32_t word(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
bool chance(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c) {
    return call(rdram, ctx, func_801408D8, c) != 0;
}
std::int32_t draw(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_8014088C));
}
bool is_slot(std::int32_t s) {
    return s >= 0 && s < slot_count;
}
bool allows(std::uint8_t* rdram, GuestContext* ctx, SlotView w, std::uint32_t kind) {
    return call(rdram, ctx, func_8012D024, w, kind) != 0;
}

// Reads of the ActorSlot w's ParticipantProfile. The profile word is guest data (the scratch
// slot of no winner has none): a word that names no readable profile reads as a profile of zeros.
template <unsigned Bytes>
std::uint32_t profile_read(const std::uint8_t* rdram, SlotView w, Field<ParticipantProfile, Bytes> field) {
    constexpr std::uint32_t bytes = Bytes;
    const std::uint32_t at = lw(rdram, w + sf::profile) + field.offset;
    if (!guestos::guest_range_ok(guestos::sign_extend_addr(at), bytes) || (at & (bytes - 1)) != 0) {
        return 0;
    }
    return bytes == 4 ? lw(rdram, at) : bytes == 2 ? lhu(rdram, at) : lbu(rdram, at);
}

// The slot takes the next pool participant: in again, its id, level and stats record.
void take_from_pool(std::uint8_t* rdram, std::uint32_t s) {
    const std::uint32_t n = lw(rdram, match::pool_next);
    const RecordAt<ActorSlot> p = actor_slot(s);
    sh(rdram, p + sf::result_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::result_flags) & ~1u));
    sh(rdram, p + sf::kept_id, lhu(rdram, tvn2::active_ids + 2 * n));
    sh(rdram, slot_levels + 2 * s, lbu(rdram, glyph_levels + n));
    sw(rdram, match::slot_stats + match::slot_stats_size * s + match::stats_field::record_index, n);
    sw(rdram, match::pool_next, n + 1);
}
bool pool_left(const std::uint8_t* rdram) {
    return match::pool_has(word(rdram, match::pool_next), word(rdram, match::pool_size));
}

} // namespace

// Simulates and records a result (no arguments, no result).
void func_8012C36C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const std::uint32_t winners = frame.at(0x10), losers = frame.at(0x18), kind_word = frame.at(0x28);
    const std::uint32_t b1 = call(rdram, ctx, func_80000898, 1168);
    const std::uint32_t b2 = call(rdram, ctx, func_80000898, 1168);
    call(rdram, ctx, func_8012C75C, winners, losers);
    const SlotView w = slot_or_scratch(lw(rdram, winners));
    std::uint32_t k;
    const bool by_submission = allows(rdram, ctx, w, 0x2000), by_count = allows(rdram, ctx, w, 0x1000);
    const bool by_hold = allows(rdram, ctx, w, 0x8000);
    if (allows(rdram, ctx, w, 0x10000) && ((!by_submission && !by_count && !by_hold) || chance(rdram, ctx, 50))) {
        k = 0x10000;
    } else {
        const std::uint32_t c8 =
            periods(rdram) ? 500 : ((profile_read(rdram, w, pf::style_flags) & 0x04u) != 0 ? 400 : 100);
        const std::uint32_t c1 = periods(rdram) ? 500 : 400;
        if (by_hold && ((!by_submission && !by_count) || chance(rdram, ctx, c8))) {
            k = 0x8000;
        } else if (by_count && (!by_submission || chance(rdram, ctx, c1))) {
            k = 0x1000;
        } else {
            k = 0x2000;
        }
    }
    const auto l0 = static_cast<std::int32_t>(lw(rdram, losers));
    if (is_slot(l0)) {
        const RecordAt<ActorSlot> loser = actor_slot(static_cast<std::uint32_t>(l0));
        sh(rdram, loser + sf::finishing_move, 0xFFFF);
        const bool blocks = b1 != 0 && b2 != 0;
        bool pick = false;
        if (blocks && k == 0x1000) {
            pick = call(rdram, ctx, func_8012D118, w, b1, 0x80) != 0;
        } else if (blocks && k == 0x2000) {
            pick = chance(rdram, ctx, 500) && call(rdram, ctx, func_8012D118, w, b1, 0x200) != 0;
        }
        if (pick) {
            std::uint32_t m = 0xFFFFFFFFu;
            if (chance(rdram, ctx, 600)) {
                m = call(rdram, ctx, func_8012D3B4, b1, b2, 0x80000000u);
            }
            if (m == 0xFFFFFFFFu && chance(rdram, ctx, 500)) {
                m = call(rdram, ctx, func_8012D3B4, b1, b2, 0x40000000u);
            }
            if (m == 0xFFFFFFFFu && chance(rdram, ctx, 500)) {
                m = call(rdram, ctx, func_8012D3B4, b1, b2, 0x20000000u);
            }
            if (m == 0xFFFFFFFFu) {
                m = call(rdram, ctx, func_8012D3B4, b1, b2, 0x10000000u);
            }
            sh(rdram, loser + sf::finishing_move, static_cast<std::uint16_t>(m));
        }
    }
    sw(rdram, kind_word, k);
    call(rdram, ctx, func_8012CC2C, kind_word);
    call(rdram, ctx, func_8012B1F8, winners, losers, lw(rdram, kind_word) | 0x1100000u, 1);
    call(rdram, ctx, func_80000A00, b2);
    call(rdram, ctx, func_80000A00, b1);
}

// Fills the winners list a0 (2 words) and the losers list a1 (3 words).
void func_8012C75C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t w = reg32(ctx->r4), l = reg32(ctx->r5);
    sw(rdram, w, 0xFFFFFFFFu);
    sw(rdram, w + 4, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < 3; ++i) {
        sw(rdram, l + 4 * i, 0xFFFFFFFFu);
    }
    StackFrame frame(ctx, 0x80);
    const std::uint32_t groups = frame.at(0x10);
    const std::uint32_t type = type_flags(rdram);
    if ((type & match::type_bit::pool) != 0) {
        for (std::uint32_t i = 0; i < 4 && pool_left(rdram); ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            if (lh(rdram, p + sf::in_use) != -1 && (lhu(rdram, p + sf::result_flags) & 1u) != 0) {
                take_from_pool(rdram, i);
            }
        }
        while (pool_left(rdram)) {
            call(rdram, ctx, func_8012C9AC, groups);
            const auto s = static_cast<std::int32_t>(call(rdram, ctx, func_8012CB50, groups, 0));
            if (!is_slot(s)) {
                break;
            }
            take_from_pool(rdram, static_cast<std::uint32_t>(s));
        }
    }
    call(rdram, ctx, func_8012C9AC, groups);
    const auto w0 = static_cast<std::int32_t>(call(rdram, ctx, func_8012CB50, groups, 1));
    sw(rdram, w, static_cast<std::uint32_t>(w0));
    if ((type & match::type_bit::two_team) == 0) {
        sw(rdram, l, call(rdram, ctx, func_8012CB50, groups, 0));
    } else if (is_slot(w0)) {
        const auto u = static_cast<std::uint32_t>(w0);
        sw(rdram, w + 4, u ^ 1u);
        sw(rdram, l, u ^ 2u);
        sw(rdram, l + 4, u ^ 3u);
    }
}

// Groups the active participants by computer level into the StrengthBuckets a0; v0 = 1 when
// fewer than two were counted and the fallback group 0 (slots 0 and 1 in use) was used, else 2.
void func_8012C9AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t groups = reg32(ctx->r4);
    for (std::uint32_t g = 0; g < group_count; ++g) {
        for (std::uint32_t e = 0; e < 4; ++e) {
            sw(rdram, groups + group_size * g + 4 * e, 0xFFFFFFFFu);
        }
        sw(rdram, groups + group_size * g + 16, 0);
    }
    const auto append = [&](std::uint32_t g, std::uint32_t s) {
        const std::uint32_t at = groups + group_size * g;
        const std::uint32_t n = lw(rdram, at + 16);
        if (n < 4) {
            sw(rdram, at + 4 * n, s);
            sw(rdram, at + 16, n + 1);
        }
    };
    std::uint32_t counted = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        if (lh(rdram, p + sf::in_use) == -1 || (lbu(rdram, p + sf::control) & 0x08u) == 0 ||
            (lhu(rdram, p + sf::result_flags) & 1u) != 0) {
            continue;
        }
        ++counted;
        std::int32_t level = lh(rdram, slot_levels + 2 * i);
        if (chance(rdram, ctx, 50)) {
            level += draw(rdram, ctx) % 10 - 5;
        }
        level = level < 0 ? 0 : (level > 4 ? 4 : level);
        append(static_cast<std::uint32_t>(level), i);
    }
    if (counted >= 2) {
        set_result32(ctx, 2);
        return;
    }
    for (std::uint32_t g = 0; g < group_count; ++g) {
        for (std::uint32_t e = 0; e < 4; ++e) {
            sw(rdram, groups + group_size * g + 4 * e, 0xFFFFFFFFu);
        }
        sw(rdram, groups + group_size * g + 16, 0);
    }
    for (const std::uint32_t i : {0u, 1u}) {
        if (lh(rdram, actor_slot(i) + sf::in_use) != -1) {
            append(0, i);
        }
    }
    set_result32(ctx, 1);
}

// Removes and returns one slot of the StrengthBuckets a0 drawn from the strongest group with
// participants (a1 not 0) or the weakest (a1 = 0); -1 when every group is empty. Ends through
// func_8012CC14 with the slot in a1.
void func_8012CB50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t groups = reg32(ctx->r4);
    const bool strongest = reg32(ctx->r5) != 0;
    std::int32_t result = -1;
    for (std::uint32_t n = 0; n < group_count; ++n) {
        const std::uint32_t at = groups + group_size * (strongest ? group_count - 1 - n : n);
        const auto count = static_cast<std::int32_t>(lw(rdram, at + 16));
        if (count <= 0) {
            continue;
        }
        const std::int32_t bounded = count > 4 ? 4 : count;
        const auto r = static_cast<std::uint32_t>(draw(rdram, ctx) % bounded);
        result = static_cast<std::int32_t>(lw(rdram, at + 4 * r));
        for (std::uint32_t e = r; e < 3; ++e) {
            sw(rdram, at + 4 * e, lw(rdram, at + 4 * (e + 1)));
        }
        sw(rdram, at + 12, 0xFFFFFFFFu);
        sw(rdram, at + 16, static_cast<std::uint32_t>(count - 1));
        break;
    }
    ctx->r5 = sign_extend32(static_cast<std::uint32_t>(result));
    func_8012CC14(rdram, ctx);
}

// Secondary entry at the end of func_8012CB50: input a1 (r5); v0 = a1.
void func_8012CC14(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, reg32(ctx->r5));
}

// Adds a simulated playing time to the match clock for the kind in the word at a0, which may
// gain 0x20000000 (shortened); in period rules the clock rolls over into further periods.
void func_8012CC2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kw = reg32(ctx->r4);
    std::uint32_t k = lw(rdram, kw);
    if ((k & 0xB000u) != 0 && (rule_flags(rdram) & match::rule_bit::shortened) != 0) {
        k |= 0x20000000u;
        sw(rdram, kw, k);
    }
    const std::uint32_t clock = match::match_clock;
    const std::int64_t minutes = word(rdram, clock + cl::minutes), seconds = word(rdram, clock + cl::seconds);
    const std::int32_t a = s8_at(rdram, period_length_code), b = s8_at(rdram, period_count_code);
    const std::int64_t p_len = s8_at(rdram, match::period_lengths + static_cast<std::uint32_t>(a));
    std::int64_t r;
    if (!periods(rdram) || a == 0) {
        const std::int64_t t =
            s8_at(rdram, match::time_limits + static_cast<std::uint32_t>(s8_at(rdram, time_limit_code)));
        r = (t - minutes - 1) * 60 + 59 - seconds;
    } else if (b != 0) {
        const std::int64_t n = s8_at(rdram, match::period_counts + static_cast<std::uint32_t>(b));
        r = (n - word(rdram, match::period_counter)) * p_len * 60 + (p_len - minutes - 1) * 60 + 59 - seconds;
    } else {
        r = (p_len - minutes - 1) * 60 + 59 - seconds;
    }
    std::int64_t cap = periods(rdram) ? ((k & 0x20000000u) != 0 ? 90 : 300) : ((k & 0x20000000u) != 0 ? 180 : 1500);
    if (chance(rdram, ctx, 300)) {
        cap *= 2;
    }
    r = r < cap ? r : cap;
    r = r < 0 ? 0 : r;
    const std::int32_t e = trunc_s32(ldf(rdram, match::simulated_scale) * static_cast<double>(r) *
                                     static_cast<double>(draw(rdram, ctx) % 900 + 100));
    std::int64_t m = minutes + e / 60, s = seconds + e % 60;
    if (s >= 60) {
        s -= 60;
        m += 1;
    }
    if (periods(rdram) && a != 0 && b != 0 && p_len > 0) {
        while (m >= p_len) {
            m -= p_len;
            sw(rdram, match::period_counter, lw(rdram, match::period_counter) + 1);
        }
    }
    if (m == 0 && s == 0) {
        s = 1;
    }
    if ((k & 0x808000u) != 0 && m == 0 && s < 11) {
        s += 10;
    }
    sw(rdram, clock + cl::minutes, static_cast<std::uint32_t>(m));
    sw(rdram, clock + cl::seconds, static_cast<std::uint32_t>(s));
}

// v0 = 1 when the rules allow the ActorSlot a0 a win of kind a1 (0x1000, 0x2000, 0x8000, 0x10000).
void func_8012D024(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView w{reg32(ctx->r4)};
    const std::uint32_t kind = reg32(ctx->r5);
    const std::uint32_t rules = rule_flags(rdram);
    bool ok = false;
    switch (kind) {
    case 0x2000:
        ok = periods(rdram) || ((rules & 0x20u) != 0 && (profile_read(rdram, w, pf::style_byte_2) & 0x40u) == 0);
        break;
    case 0x8000: ok = (rules & 0x1001u) != 0 || (periods(rdram) && s8_at(rdram, points_deduction_on) != 0); break;
    case 0x10000: ok = (rules & 0x400u) != 0 || s8_at(rdram, option_bytes) != 0; break;
    case 0x1000: ok = (rules & 0x10u) != 0; break;
    default: break;
    }
    set_result32(ctx, ok ? 1u : 0u);
}

// Lists the finishing-move candidates of the winner a0 into the 292-word array a1 whose move
// descriptors carry a bit of the mask a2; v0 = their number.
void func_8012D118(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView w{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5), mask = reg32(ctx->r6);
    for (std::uint32_t i = 0; i < candidate_words; ++i) {
        sw(rdram, out + 4 * i, 0xFFFFFFFFu);
    }
    const std::uint32_t style = profile_read(rdram, w, pf::style_flags);
    const std::uint32_t list =
        lw(rdram, tvn2::slot_descriptor_lists + ((style & 4u) != 0 ? 8u : ((style & 2u) != 0 ? 4u : 0u)));
    const std::uint32_t slot = static_cast<std::uint32_t>(lh(rdram, w + sf::slot_number)) & 3u;
    std::uint32_t n = 0;
    const bool listed = list >= guestos::rdram_base_vram &&
                        list < guestos::rdram_base_vram + guestos::game_rdram_size; // a list outside memory is empty
    for (std::uint32_t e = 0;
         listed && e < move_list_limit && list + 10 * e < guestos::rdram_base_vram + guestos::game_rdram_size - 2 &&
         n < candidate_words;
         ++e) {
        const std::int32_t m = lh(rdram, list + 10 * e);
        if (m == -1) {
            break;
        }
        switch (m) {
        case 0x48:
        case 0x53:
        case 0x81:
        case 0x8B:
        case 0x99:
        case 0xA8:
        case 0xFD:
        case 0xFF:
        case 0x11F: continue;
        default: break;
        }
        if (m < 0 || m >= static_cast<std::int32_t>(moves_per_slot)) {
            continue;
        }
        const auto u = static_cast<std::uint32_t>(m);
        const std::uint32_t x = lhu(rdram, move_animation_index_table + 0x448u * slot + 2 * u);
        const std::uint32_t flags =
            lw(rdram, RecordAt<MoveDescriptor>{slot_move_table + 0x4480u * slot + 32 * u} + descriptor_field::flags);
        if (x == 0 || (flags & mask) == 0) {
            continue;
        }
        std::uint32_t c = x | 0x10000000u;
        if (m == static_cast<std::int16_t>(profile_read(rdram, w, pf::marked_first)) ||
            m == static_cast<std::int16_t>(profile_read(rdram, w, pf::marked_second))) {
            c |= 0x80000000u;
        }
        switch (m) {
        case 0x46:
        case 0x47:
        case 0x51:
        case 0x52:
        case 0x67:
        case 0x80:
        case 0x8A:
        case 0x93:
        case 0x97:
        case 0x101:
        case 0x106:
        case 0x113: c |= 0x40000000u; break;
        default: break;
        }
        if ((flags & 0x8000u) != 0) {
            c |= 0x20000000u;
        }
        sw(rdram, out + 4 * n++, c);
    }
    set_result32(ctx, n);
}

// v0 = a random candidate of the array a0 (ended by -1) that carries a bit of the mark a2,
// without its bits 28-31 (gathered in the scratch array a1), or -1 when none does.
void func_8012D3B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t in = reg32(ctx->r4), scratch = reg32(ctx->r5), mark = reg32(ctx->r6);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < candidate_words; ++i) {
        const std::uint32_t c = lw(rdram, in + 4 * i);
        if (c == 0xFFFFFFFFu) {
            break;
        }
        if ((c & mark) != 0) {
            sw(rdram, scratch + 4 * n++, c & 0x0FFFFFFFu);
        }
    }
    if (n == 0) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    set_result32(ctx, lw(rdram, scratch + 4 * (static_cast<std::uint32_t>(draw(rdram, ctx)) % n)));
}

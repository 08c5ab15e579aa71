// 3D play overlay: the effect of a landed move on its receiver and performer (meter 1 and its
// maximum, the five factors, both meters 2) and the receiver's hit tally, a ring of 30 entries
// {count, total} advanced once per second of match time so that it covers the last 30 seconds.
// Descriptor, profile and table values are game data read from guest memory; a ring pointer
// outside the game's memory (a participant never reset) records and reads nothing.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

std::int8_t s8(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
std::int8_t s8(const std::uint8_t* rdram, FieldAt<1> at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
std::int16_t s16(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lh(rdram, p + f);
}
std::uint32_t signed_offset(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// A ring pointer that the tally reset has not set (0) or that leaves the game's memory names
// no ring: nothing is recorded or cleared there.
bool ring_in_memory(std::uint32_t ring) {
    return ring >= guestos::rdram_base_vram &&
           ring <= guestos::rdram_base_vram + guestos::game_rdram_size - match::tally_ring_size;
}

// The entry at the participant's current tally position; a position outside the ring counts as 0.
std::uint32_t tally_entry(const std::uint8_t* rdram, SlotView p) {
    auto pos = static_cast<std::int32_t>(lw(rdram, p + sf::tally_position));
    if (pos < 0 || pos >= static_cast<std::int32_t>(match::tally_entries)) {
        pos = 0;
    }
    return lw(rdram, p + sf::tally_ring) + 2u * static_cast<std::uint32_t>(pos);
}

void record_hit(std::uint8_t* rdram, SlotView p, std::uint32_t amount) {
    if (!ring_in_memory(lw(rdram, p + sf::tally_ring))) {
        return;
    }
    const std::uint32_t e = tally_entry(rdram, p);
    sb(rdram, e, static_cast<std::uint8_t>(lbu(rdram, e) + 1u));
    sb(rdram, e + 1, static_cast<std::uint8_t>(lbu(rdram, e + 1) + amount));
}

bool hold_action(std::int16_t action) {
    return action == 72 || action == 76 || action == 78;
}

} // namespace

// Tally reset of the ActorSlot a0: position 0, the ring of its slot, all 30 entries zero.
void func_80125510(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t ring =
        match::tally_rings + match::tally_ring_size * signed_offset(s16(rdram, p, sf::slot_number));
    sw(rdram, p + sf::tally_position, 0);
    sw(rdram, p + sf::tally_ring, ring);
    for (std::uint32_t i = 0; i < match::tally_ring_size && ring_in_memory(ring); ++i) {
        sb(rdram, ring + i, 0);
    }
}

// Tally advance of the four slots: each moves on one entry (30 wraps to 0) and clears it.
void func_80125568(std::uint8_t* rdram, GuestContext*) {
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        const SlotView p = actor_slot(k);
        auto pos = static_cast<std::int32_t>(lw(rdram, p + sf::tally_position)) + 1;
        if (pos >= static_cast<std::int32_t>(match::tally_entries) || pos < 0) {
            pos = 0;
        }
        sw(rdram, p + sf::tally_position, static_cast<std::uint32_t>(pos));
        if (!ring_in_memory(lw(rdram, p + sf::tally_ring))) {
            continue;
        }
        const std::uint32_t e = tally_entry(rdram, p);
        sb(rdram, e, 0);
        sb(rdram, e + 1, 0);
    }
}

// Records a hit of a1 in the current tally entry of the ActorSlot a0, when a2 is 0 and a1 is not.
void func_801255E0(std::uint8_t* rdram, GuestContext* ctx) {
    if (reg32(ctx->r6) == 0 && reg32(ctx->r5) != 0) {
        record_hit(rdram, SlotView{reg32(ctx->r4)}, reg32(ctx->r5));
    }
}

// Tally read-out of the ActorSlot a0: the word at a1 = hits in the ring, at a2 = their average
// amount (0 without hits).
void func_80125630(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t ring = lw(rdram, SlotView{reg32(ctx->r4)} + sf::tally_ring);
    std::int32_t count = 0, total = 0;
    for (std::uint32_t i = 0; i < match::tally_entries && ring_in_memory(ring); ++i) {
        count += lbu(rdram, ring + 2 * i);
        total += lbu(rdram, ring + 2 * i + 1);
    }
    sw(rdram, reg32(ctx->r5), static_cast<std::uint32_t>(count));
    sw(rdram, reg32(ctx->r6), static_cast<std::uint32_t>(count == 0 ? 0 : total / count));
}

// Move effect: a0 = M (whose MoveDescriptor describes the move), a1 = A (credited with it),
// a2 = R (receiver). Lowers R's meter 1, its maximum and its factors, changes both meters 2 and
// marks both participants; v0 = the amount e taken from meter 1 (only recorded for a move with
// descriptor flag bit 27).
void func_801256C4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView m{reg32(ctx->r4)}, a{reg32(ctx->r5)}, r{reg32(ctx->r6)};
    const RecordAt<MoveDescriptor> d = readable_descriptor(lw(rdram, m + move_field::descriptor));
    const RecordAt<ParticipantProfile> pa = slot_profile(rdram, a), pr = slot_profile(rdram, r);
    const std::int32_t p = s8(rdram, d + descriptor_field::power);
    const std::int32_t i = s8(rdram, d + descriptor_field::performer_factor);
    const std::int32_t j = s8(rdram, d + descriptor_field::worn_factor);

    const float fa = call_f0(rdram, ctx, func_80130650, a, signed_offset(i));
    std::int32_t c0 = trunc_s32(ldf(rdram, match::effect_k2) * ((ldf(rdram, match::effect_k1) + fa) * p));
    std::int32_t c1 = (s8(rdram, pa + pf::performer_values[signed_offset(i)]) -
                       s8(rdram, pr + pf::receiver_values[signed_offset(j)])) *
                      p / 10;
    std::int32_t c2 = p != 0 ? (s16(rdram, a, sf::meter2) - s16(rdram, r, sf::meter2)) / 20 : 0;
    c0 = c0 < 0 ? 0 : c0;
    c1 = c1 < 0 ? 0 : c1;
    c2 = c2 < 0 ? 0 : c2;
    std::int32_t e = static_cast<std::int32_t>(static_cast<std::uint32_t>(c0) + static_cast<std::uint32_t>(c1) +
                                               static_cast<std::uint32_t>(c2));
    if ((lbu(rdram, a + sf::meter_state) & 0x04u) != 0) {
        e = trunc_s32(e * ldf(rdram, match::effect_k3));
    }

    std::uint32_t mode = 0;
    if ((lw(rdram, d + descriptor_field::flags) & 0x8000000u) != 0) {
        mode = 2;
    } else if (hold_action(s16(rdram, r, sf::action))) {
        mode = 1;
    }
    call(rdram, ctx, func_80130730, r, static_cast<std::uint32_t>(-static_cast<std::int64_t>(e)), mode);
    if (mode == 0 && e != 0) {
        record_hit(rdram, r, static_cast<std::uint32_t>(e));
    }

    std::int32_t b = e / 4;
    if (b <= 0 && p != 0) {
        b = 1;
    }
    std::int32_t max = s16(rdram, r, sf::meter1_max) - b;
    if (max <= 64) {
        max = 64;
    }
    sh(rdram, r + sf::meter1_max, static_cast<std::uint16_t>(max));

    for (std::uint32_t n = 0; n < sf::factor_count; ++n) {
        float reduction = static_cast<float>(s8(rdram, d + descriptor_field::damage[n]));
        if (s16(rdram, r, sf::action) == 76 && reduction != 0.0f) {
            reduction += lwf(rdram, match::factor_bonus + 12u * signed_offset(s8(rdram, pa + pf::bonus_index)) +
                                        4u * signed_offset(s8(rdram, pr + pf::bonus_index)));
        }
        call(rdram, ctx, func_8013067C, r, n, bits_of(-reduction));
    }
    if (j != 4) {
        float least = 50.0f;
        for (std::uint32_t n = 0; n < 4; ++n) {
            const float f = lwf(rdram, r + sf::factors[n]);
            least = f < least ? f : least;
        }
        if (!(lwf(rdram, r + sf::factors[signed_offset(j)]) > least)) {
            sb(rdram, r + sf::hurt_index, static_cast<std::uint8_t>(j));
        }
    }

    std::int32_t g = s8(rdram, d + descriptor_field::doer_meter2);
    if (s16(rdram, a, sf::action) != 76 && s16(rdram, a, sf::meter1) < 49) {
        g += 3;
    }
    if ((lbu(rdram, a + sf::carried_flags) & 0x02u) != 0) {
        g += s8(rdram, match::meter2_adjustments + signed_offset(s8(rdram, pa + pf::adjustment)));
        g = g < 0 ? 0 : g;
    }
    call(rdram, ctx, func_80130968, a, static_cast<std::uint32_t>(g));
    std::int32_t h = s8(rdram, d + descriptor_field::receiver_meter2);
    if ((lbu(rdram, r + sf::carried_flags) & 0x02u) != 0) {
        h += s8(rdram, match::meter2_adjustments + signed_offset(s8(rdram, pr + pf::adjustment)));
    }
    call(rdram, ctx, func_80130968, r, static_cast<std::uint32_t>(h));
    call(rdram, ctx, func_801309F4, r, 3);
    sb(rdram, a + sf::meter_state, static_cast<std::uint8_t>(lbu(rdram, a + sf::meter_state) | 0x10u));
    sb(rdram, r + sf::meter_state, static_cast<std::uint8_t>(lbu(rdram, r + sf::meter_state) | 0x10u));
    set_result32(ctx, static_cast<std::uint32_t>(e));
}

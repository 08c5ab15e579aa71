// 3D play overlay: the participants' two meters and status tests. Meter 1 (+0x26) has a
// maximum (+0x28) and regenerates; reaching 0 in a partner-team match may mark the match event
// bits. Meter 2 (+0x2A, 0..100) reaching 100 or 0 starts a timed state in the low bits of +0x6F
// (empty, full, charged, boosted) that the meter-2 step ends; while charged or boosted, factor
// reads give 50.0 and meter-1 reads the maximum. Every routine takes the participant's ActorSlot
// in a0, except the three screen read-outs, which take the slot number.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

namespace state {
constexpr std::uint8_t empty = 0x01, full = 0x02, charged = 0x04, boosted = 0x08, effect = 0x10, flash = 0x20;
constexpr std::uint8_t any = 0x0F, timed = 0x07, raised = 0x0C;
} // namespace state

std::int16_t s16(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lh(rdram, p + f);
}
void put16(std::uint8_t* rdram, SlotView p, SlotField<2> f, std::int32_t v) {
    sh(rdram, p + f, static_cast<std::uint16_t>(v));
}
std::uint8_t states(const std::uint8_t* rdram, SlotView p) {
    return lbu(rdram, p + sf::meter_state);
}
void set_states(std::uint8_t* rdram, SlotView p, std::uint32_t v) {
    sb(rdram, p + sf::meter_state, static_cast<std::uint8_t>(v));
}
std::uint8_t byte(const std::uint8_t* rdram, SlotView p, SlotField<1> f) {
    return lbu(rdram, p + f);
}
bool in_use(const std::uint8_t* rdram, SlotView p) {
    return lh(rdram, p + sf::in_use) != -1;
}
std::uint32_t type_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_rule_word);
}
bool chance(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t per_mille) {
    return call(rdram, ctx, func_801408D8, per_mille) != 0;
}
void or_event_bits(std::uint8_t* rdram, std::uint32_t table, std::uint32_t slot) {
    sh(rdram, match::event_bits,
       static_cast<std::uint16_t>(lhu(rdram, match::event_bits) | lhu(rdram, table + 2 * slot)));
}

} // namespace

// f0 = factor a1 of the ActorSlot a0 (the float +0x2A4 + 4 x a1), or 50.0 in the charged and
// boosted states. The index is not checked; callers pass 0..4.
void func_80130650(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const float f = (states(rdram, p) & state::raised) != 0 ? 50.0f : lwf(rdram, p + sf::factors[reg32(ctx->r5)]);
    set_fpr_f32(ctx, 0, f);
}

// Factor a1 of the ActorSlot a0 += the float a2 (bits), not below 0.0.
void func_8013067C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const FieldAt<4> at = p + sf::factors[reg32(ctx->r5)];
    float f = lwf(rdram, at) + f32_from_bits(reg32(ctx->r6));
    if (f < 0.0f) {
        f = 0.0f;
    }
    swf(rdram, at, f);
}

// Flash step: a1 = 0 clears the flash counter +0x3C; a1 = 1 counts it down, keeping +0x6F bit 5
// set while the counter is still 0 or above (a flash of 30 shows for 30 steps).
void func_801306C0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t mode = reg32(ctx->r5);
    if (mode == 0) {
        put16(rdram, p, sf::flash_counter, 0);
    } else if (mode == 1) {
        set_states(rdram, p, states(rdram, p) & ~state::flash);
        const auto left = static_cast<std::int16_t>(s16(rdram, p, sf::flash_counter) - 1);
        put16(rdram, p, sf::flash_counter, left);
        if (left >= 0) {
            set_states(rdram, p, states(rdram, p) | state::flash);
        } else {
            put16(rdram, p, sf::flash_counter, 0);
        }
    }
}

// v0 = meter 1 of the ActorSlot a0, or its maximum in the charged and boosted states.
void func_8013070C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const SlotField<2> f = (states(rdram, p) & state::raised) != 0 ? sf::meter1_max : sf::meter1;
    set_result32(ctx, sext(s16(rdram, p, f)));
}

// Meter-1 change: a0 = ActorSlot, a1 = change, a2 = mode. Modes other than 2 add the change
// (capped at the maximum, floored at 0; at 0 a leader of a partner-team match may mark the
// match event bits); modes 0 and 2 record the change's size in +0x3A and start a flash for a
// loss.
void func_80130730(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const auto d = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t mode = reg32(ctx->r6);
    if (mode != 2) {
        std::int16_t m = static_cast<std::int16_t>(s16(rdram, p, sf::meter1) + d);
        if (s16(rdram, p, sf::meter1_max) < m) {
            m = s16(rdram, p, sf::meter1_max);
        }
        put16(rdram, p, sf::meter1, m);
        const auto slot = static_cast<std::uint32_t>(s16(rdram, p, sf::slot_number));
        if (m <= 0) {
            put16(rdram, p, sf::meter1, 0);
            if ((type_flags(rdram) & match::type_bit::partner_team) != 0 && slot <= 1) {
                if ((type_flags(rdram) & match::type_bit::once_partner) != 0) {
                    if ((lhu(rdram, match::event_bits) & lhu(rdram, match::meter_once_bits + 2 * slot)) == 0) {
                        if (chance(rdram, ctx, 250)) {
                            or_event_bits(rdram, match::meter_event_bits, slot);
                        }
                        or_event_bits(rdram, match::meter_once_bits, slot);
                    }
                } else if (chance(rdram, ctx, 500)) {
                    or_event_bits(rdram, match::meter_event_bits, slot);
                }
            }
        }
    }
    if (mode == 0 || mode == 2) {
        put16(rdram, p, sf::last_change, d < 0 ? -d : d);
        if (d < 0) {
            put16(rdram, p, sf::flash_counter, 30);
            set_states(rdram, p, states(rdram, p) | state::flash);
        }
    }
}

// Regeneration: a1 = 0 clears the counter +0x44; a1 = 1 counts a frame and, every 90 frames
// (+0x75 bit 1) or 60, adds the profile's amount for that interval to meter 1 (mode 1).
void func_801308E0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t mode = reg32(ctx->r5);
    if (mode == 0) {
        put16(rdram, p, sf::regeneration, 0);
        return;
    }
    if (mode != 1) {
        return;
    }
    const auto count = static_cast<std::int16_t>(s16(rdram, p, sf::regeneration) + 1);
    put16(rdram, p, sf::regeneration, count);
    const bool longer = (byte(rdram, p, sf::carried_flags) & 0x02u) != 0;
    if (count != (longer ? 90 : 60)) {
        return;
    }
    put16(rdram, p, sf::regeneration, 0);
    const auto amount =
        static_cast<std::int8_t>(lbu(rdram, slot_profile(rdram, p) + (longer ? pf::regen_long : pf::regen_short)));
    call(rdram, ctx, func_80130730, p, sext(amount), 1);
}

// Meter-2 change: a0 = ActorSlot, a1 = change. Nothing in a timed state; reaching 100 starts
// the full state (600 frames), or stops at 99 with +0x6A bit 0; reaching 0 the empty state.
void func_80130968(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if ((states(rdram, p) & state::any) != 0) {
        return;
    }
    const auto v = static_cast<std::int16_t>(s16(rdram, p, sf::meter2) + static_cast<std::int32_t>(reg32(ctx->r5)));
    put16(rdram, p, sf::meter2, v);
    if (v >= 100) {
        if ((byte(rdram, p, sf::control) & 0x01u) != 0) {
            put16(rdram, p, sf::meter2, 99);
        } else {
            put16(rdram, p, sf::meter2, 100);
            put16(rdram, p, sf::meter2_timer, 600);
            set_states(rdram, p, states(rdram, p) | state::full);
        }
    }
    if (s16(rdram, p, sf::meter2) <= 0) {
        put16(rdram, p, sf::meter2, 0);
        put16(rdram, p, sf::meter2_timer, 300);
        set_states(rdram, p, states(rdram, p) | state::empty);
    }
}

// Meter-2 step: a0 = ActorSlot, a1 = operation 0..6 (0 timer reset, 1 idle drift, 2 state end,
// 3 shorten a state, 4 force empty, 5 full to charged, 6 boost). v0 = 1 for operation 5 when
// the participant was full, else 0.
void func_801309F4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t op = reg32(ctx->r5);
    const std::uint8_t f = states(rdram, p);
    const std::int16_t t = s16(rdram, p, sf::meter2_timer);
    const std::int16_t v = s16(rdram, p, sf::meter2);
    std::uint32_t result = 0;
    switch (op) {
    case 0: put16(rdram, p, sf::meter2_timer, 120); break;
    case 1: {
        if ((f & state::any) != 0) {
            break;
        }
        const auto left = static_cast<std::int16_t>(t - 1);
        put16(rdram, p, sf::meter2_timer, left);
        if (left > 0) {
            break;
        }
        put16(rdram, p, sf::meter2_timer, 120);
        const SlotView o = slot_or_scratch(lw(rdram, p + sf::faced));
        const bool down = (lhu(rdram, p + sf::state_flags) & 0x20u) != 0;
        const bool opponent_down = (lhu(rdram, o + sf::state_flags) & 0x20u) != 0;
        std::int32_t n = v;
        if (down && !opponent_down) {
            n = v - 8;
            if (static_cast<std::int16_t>(n) <= 0) {
                n = 1;
            }
        } else if (v > 50) {
            n = v - 1;
        } else if (v == 50) {
            n = 50;
        } else if (v >= 31) {
            n = v + 2;
        } else {
            n = v + 3;
        }
        put16(rdram, p, sf::meter2, n);
        break;
    }
    case 2: {
        if ((f & state::timed) == 0) {
            break;
        }
        const auto left = static_cast<std::int16_t>(t - 1);
        put16(rdram, p, sf::meter2_timer, left);
        if (left <= 0) {
            std::int16_t n = v;
            if ((f & state::empty) != 0) {
                n = 40;
            }
            if ((f & state::full) != 0) {
                n = 70;
            }
            if ((f & state::charged) != 0) {
                n = 60;
            }
            put16(rdram, p, sf::meter2, n);
            put16(rdram, p, sf::meter2_timer, 120);
            set_states(rdram, p, 0);
        } else if ((f & state::full) != 0 && v <= 99) {
            put16(rdram, p, sf::meter2_timer, 120);
            set_states(rdram, p, 0);
        }
        break;
    }
    case 3:
        if ((f & (state::full | state::charged | state::boosted)) != 0) {
            put16(rdram, p, sf::meter2_timer, t - 60);
        }
        break;
    case 4:
        put16(rdram, p, sf::meter2_timer, 300);
        put16(rdram, p, sf::meter2, 0);
        set_states(rdram, p, state::empty);
        break;
    case 5:
        if ((f & state::full) != 0) {
            put16(rdram, p, sf::meter2_timer, 600);
            set_states(rdram, p, state::charged);
            result = 1;
        }
        break;
    case 6:
        if ((f & state::charged) != 0 && (f & state::boosted) == 0 &&
            (byte(rdram, p, sf::carried_flags) & 0x04u) == 0 &&
            (lhu(rdram, slot_profile(rdram, p) + pf::special_flags) & 0x0Cu) != 0 &&
            (lhu(rdram, p + sf::state_flags) & 0x68u) != 0) {
            set_states(rdram, p, f | state::boosted);
            put16(rdram, p, sf::meter2_timer, 300);
            sb(rdram, p + sf::carried_flags, static_cast<std::uint8_t>(byte(rdram, p, sf::carried_flags) | 0x04u));
        }
        break;
    default: break;
    }
    set_result32(ctx, result);
}

// Screen read-out of meter 2 for slot a0: the halfword at a1 = 100 and at a2 = the state's
// timer while charged; otherwise a1 = meter 2 up to 99 (1 for 0 outside the empty state) and
// a2 = 0. v0 = +0x6F bit 4 (a move effect touched the participant).
void func_80130C68(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p = slot_or_scratch(reg32(ctx->r4));
    const std::uint8_t f = states(rdram, p);
    if ((f & state::charged) != 0) {
        sh(rdram, reg32(ctx->r5), 100);
        sh(rdram, reg32(ctx->r6), static_cast<std::uint16_t>(s16(rdram, p, sf::meter2_timer)));
    } else {
        std::int16_t v = s16(rdram, p, sf::meter2);
        if (v > 99) {
            v = 99;
        }
        if (v <= 0 && (f & state::empty) == 0) {
            v = 1;
        }
        sh(rdram, reg32(ctx->r5), static_cast<std::uint16_t>(v));
        sh(rdram, reg32(ctx->r6), 0);
    }
    set_result32(ctx, (f >> 4) & 1u);
}

// v0 = 1 when slot a0 is in the full state of meter 2.
void func_80130D00(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, (states(rdram, slot_or_scratch(reg32(ctx->r4))) >> 1) & 1u);
}

// v0 = 1 when slot a0 is boosted.
void func_80130D34(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, (states(rdram, slot_or_scratch(reg32(ctx->r4))) >> 3) & 1u);
}

// Clears +0x73 bit 1 (partner outside) of an away partner (+0x6A bit 1) whose meter-1 maximum
// has fallen to 247 or below.
void func_8013100C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if ((byte(rdram, p, sf::control) & 0x02u) != 0 && (byte(rdram, p, sf::pool_bits) & 0x02u) != 0 &&
        s16(rdram, p, sf::meter1_max) <= 247) {
        sb(rdram, p + sf::pool_bits, static_cast<std::uint8_t>(byte(rdram, p, sf::pool_bits) & ~0x02u));
    }
}

// Status test 1: v0 = 1 for a waiting or away partner or a participant out, else 1 unless the
// rules have no countdown (bit 2) or bit 10.
void func_80133A34(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if ((byte(rdram, p, sf::control) & 0x03u) != 0 || (lhu(rdram, p + sf::result_flags) & 1u) != 0) {
        set_result32(ctx, 1);
        return;
    }
    set_result32(ctx, (lw(rdram, match_mode_word) & 0x404u) == 0 ? 1u : 0u);
}

// Status test 2 (a0 = ActorSlot): whether the participant takes part in play, by match type.
void func_80133A6C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t w = type_flags(rdram);
    const std::uint8_t control = byte(rdram, p, sf::control);
    if ((w & 0x10400u) != 0) {
        set_result32(ctx, (control >> 3) & 1u);
        return;
    }
    if ((w & match::type_bit::partner_team) != 0) {
        std::int32_t n = 0;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
            const SlotView q = actor_slot(i);
            if (!in_use(rdram, q)) {
                continue;
            }
            const std::uint8_t c = byte(rdram, q, sf::control);
            const bool down_active = (c & 0x08u) != 0 && (lhu(rdram, q + sf::state_flags) & 0x20u) != 0;
            const bool outside = (c & 0x0Au) == 0x02u && (byte(rdram, q, sf::pool_bits) & 0x02u) != 0;
            if (down_active || outside) {
                ++n;
            }
        }
        const bool hold = (byte(rdram, p, sf::mate_hold_bits) & 3u) != 0;
        if (((control & 0x01u) != 0 && (n > 0 || hold)) ||
            ((control & 0x02u) != 0 && ((byte(rdram, p, sf::pool_bits) & 0x02u) != 0 || n > 0 || hold)) ||
            (control & 0x08u) != 0) {
            set_result32(ctx, 1);
            return;
        }
    }
    if ((w & match::type_bit::two_team) != 0) {
        if ((control & 0x08u) != 0 ||
            ((lhu(rdram, p + sf::state_flags) & 0x20u) != 0 && s16(rdram, p, sf::action) != 3)) {
            set_result32(ctx, 1);
            return;
        }
        set_result32(ctx, call(rdram, ctx, func_8014951C, p) != 0 ? 1u : 0u);
        return;
    }
    set_result32(ctx, 0);
}

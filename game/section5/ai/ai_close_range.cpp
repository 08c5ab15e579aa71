// 3D play overlay: the computer's close-range decider. It splits on the perceived distance, on a
// special reply the self is flagged for and on the opponent's situation code, and sets a command,
// makes a weighted pick or hands over to a situation decider; with it the close attack chooser
// and a chance scaled by the opponent's perceived value. Three entries inside these routines are
// where the section-2 overlay has functions of its own; each runs the rest of its routine.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace cr = tvn2::play::ai::close_range;

namespace {

constexpr std::uint32_t mode_bit = 0x10000;

bool special_reply(const Decider& d) {
    if (!d.bit8(d.s, sf::carrying, 1)) {
        return false;
    }
    const std::int8_t b = d.s8(rating::b38);
    return b == 3 || (b == 2 && (d.reaction() & 0x400) != 0);
}

bool guarded(const Decider& d) {
    return d.bit16(d.o, sf::state_flags, 1);
}

// The base chance of situations 8 and 11, scaled in situation 11 by the factor pair at `pair`.
std::int32_t scaled_base(const Decider& d, std::uint32_t pair) {
    std::int32_t c = d.skill();
    if (d.situation() == 11) {
        const double f = d.f64(d.bit32(d.o, sf::flag_word, 0x44) ? pair + 8 : pair);
        c = scaled(f, c);
    }
    return c;
}

// The end of the general pick, by the meter-2 state byte m.
void general_list(const Decider& d, std::uint32_t m) {
    if ((m & 0x06) != 0) {
        d.pick(cr::list_meter);
    } else {
        d.pick(d.rule(mode_bit) ? cr::list_guard : cr::list_far);
    }
}

void general_pick(const Decider& d) {
    if (d.chance(d.skill()) && d.chance(d.by_byte(cr::general_chances, rating::b37)) && d.chance(100)) {
        d.react(1);
        return;
    }
    general_list(d, d.u8(d.s, sf::meter_state));
}

void fallback(const Decider& d) {
    if ((d.reaction() & 2) != 0) {
        d.pick(cr::list_guard);
        return;
    }
    const bool plain = (d.reaction() & 1) != 0 && d.bit8(d.s, sf::meter_state, 0x02);
    if (d.bit32(d.definition(d.s), df::style, 0x04) && !plain) {
        if (d.chance(450)) {
            d.set(7);
            return;
        }
    }
    general_pick(d);
}

void situation_pair(const Decider& d, std::uint32_t pair, void (*otherwise)(const Decider&)) {
    if (d.chance(scaled_base(d, pair))) {
        d.c(d.situation() == 11 ? func_80105B5C : func_80105DD0);
    } else {
        otherwise(d);
    }
}

void near_failure(const Decider& d) {
    if (d.chance(d.skill())) {
        d.pick(cr::list_close);
    } else {
        d.set(51);
    }
}

void decide(const Decider& d) {
    const bool near = d.f64(cr::near) > d.near_distance();
    const bool reply = special_reply(d);
    const std::int32_t code = d.situation();
    if (near && reply) {
        if (guarded(d)) {
            d.set(35);
        } else if (!d.chance(d.skill())) {
            d.set(d.chance(d.skill()) ? 51 : 35);
        } else if (code == 15) {
            d.set(d.ground() > d.reach() ? 58 : 25);
        } else {
            d.set(d.chance(700) ? 12 : 6);
        }
        return;
    }
    if (near) {
        switch (code) {
        case 2: return;
        case 8:
        case 11: situation_pair(d, cr::factor11, near_failure); return;
        case 15: d.c(func_801079EC); return;
        case 16:
        case 19:
        case 20:
        case 23:
        case 24: d.c(func_80109084); return;
        case 17: d.c(func_8010619C); return;
        case 18: d.c(func_80106284); return;
        case 25: d.c(func_8010638C); return;
        default: break;
        }
        if (d.bit32(d.definition(d.s), df::style, 0x04) && (d.reaction() & 1) != 0 &&
            d.bit8(d.s, sf::meter_state, 0x02)) {
            d.set(60);
        } else if ((d.reaction() & 2) != 0) {
            d.pick(cr::list_guard);
        } else if (!guarded(d)) {
            d.c(func_800FE418);
        } else {
            d.set(d.rule(mode_bit) ? 55 : 35);
        }
        return;
    }
    if (guarded(d)) {
        if (!d.chance(d.skill())) {
            d.set(35);
        } else {
            d.set(d.rule(mode_bit) ? 55 : 58);
        }
        return;
    }
    if (reply) {
        if (code == 15) {
            d.set(58);
        } else if (d.chance(d.skill())) {
            d.set(13);
        } else {
            d.pick(cr::list_far);
        }
        return;
    }
    if (!d.chance(d.skill())) {
        general_pick(d);
        return;
    }
    switch (code) {
    case 2: return;
    case 8:
    case 11: situation_pair(d, cr::factor11_far, fallback); return;
    case 15:
    case 16:
    case 20:
        if (d.bit8(d.s, sf::meter_state, 0x02)) {
            d.set(60);
            return;
        }
        if (d.bit16(d.s, sf::state_flags, 0x08) && d.yes(func_801077C4)) {
            return;
        }
        general_pick(d);
        return;
    case 17:
    case 19:
    case 23:
    case 24: d.c(func_8010619C); return;
    case 18: d.c(func_80106284); return;
    case 25: d.c(func_8010638C); return;
    default: fallback(d); return;
    }
}

// The close attack chooser from the attack chance's last scaling on: x = factor * skill.
void choose_attack(const Decider& d, bool rule_bit, float x) {
    std::int32_t s0 = static_cast<std::int16_t>(trunc_s32(d.f64(cr::attack_scale) * static_cast<double>(x)));
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    if ((m & 0x04) != 0) {
        s0 = scaled(d.f64(cr::attack_scale + 0x08), s0);
    }
    if ((m & 0x02) != 0) {
        s0 = scaled(d.f64(cr::attack_scale + 0x10), s0);
    }
    const bool paired = (d.reaction() & 2) != 0 && (d.command_flags() & 0x40) != 0;
    if (paired) {
        s0 = scaled(d.f64(cr::attack_scale + 0x18), s0);
    }
    if (d.bit16(d.s, sf::state_flags, 0x20)) {
        const std::int8_t b = d.s8(rating::b38);
        if (b == 3) {
            s0 = scaled(d.f64(cr::attack_scale + 0x28), s0);
        } else if (b == 2) {
            s0 = scaled(d.f64(cr::attack_scale + 0x20), s0);
        }
    }
    if (!d.not_facing(d.s, d.o)) {
        s0 = scaled(d.f64(cr::attack_scale + 0x30), s0);
    }
    std::int32_t s1 =
        rule_bit ? d.by_byte(cr::second_chances_rule, rating::level) : d.by_byte(cr::second_chances, rating::level);
    if ((d.reaction() & 2) != 0) {
        s1 += 50;
    }
    if (d.bit8(d.o, sf::hold_bits, 0x03)) {
        s0 = 100;
        s1 = 1000;
    }
    const bool r0 = d.chance(s0);
    if (paired) {
        if (!r0) {
            return;
        }
        if (!d.chance(s1)) {
            d.set(1);
        } else {
            d.set(d.yes(func_800FE798) ? 6 : 12);
        }
        return;
    }
    if (r0) {
        const bool r1 = d.chance(s1);
        const bool meter = d.yes(func_800FE798);
        d.set(r1 ? (meter ? 6 : 12) : (meter ? 1 : 2));
        return;
    }
    if ((m & 0x06) != 0) {
        d.set(d.chance(s0) ? 58 : 49);
    } else {
        d.set(d.chance(d.skill()) ? 51 : 35);
    }
}

void choose_attack_from(const Decider& d, bool rule_bit) {
    const float f =
        rule_bit ? d.f32_by_byte(cr::attack_factors_rule, rating::b37) : d.f32_by_byte(cr::attack_factors, rating::b37);
    choose_attack(d, rule_bit, f * static_cast<float>(d.skill()));
}

} // namespace

// The close-range decider: no arguments; sets a command or hands over, except in situation 2.
void func_800FDB50(std::uint8_t* rdram, GuestContext* ctx) {
    decide(Decider(rdram, ctx));
}

// Entered inside the close-range decider where it sets command 12: sets it and returns.
void func_800FDC40_s5(std::uint8_t* rdram, GuestContext* ctx) {
    Decider(rdram, ctx).set(12);
}

// Entered inside the close-range decider at the end of the general pick: v0 = the meter-2 state
// byte; picks the meter list when it has bit 1 or 2, else the list of the mode bit.
void func_800FE188_s5(std::uint8_t* rdram, GuestContext* ctx) {
    general_list(Decider(rdram, ctx), reg32(ctx->r2));
}

// The close attack chooser: sets one of the commands 1, 2, 6, 12, 35, 49, 51, 58, or none.
void func_800FE418(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    choose_attack_from(d, d.rule(mode_bit));
}

// Entered inside the chooser after it read the rule word: v0 = MatchRuleFlags.
void func_800FE424_s5(std::uint8_t* rdram, GuestContext* ctx) {
    choose_attack_from(Decider(rdram, ctx), (reg32(ctx->r2) & mode_bit) != 0);
}

// Entered inside the chooser at the attack chance's last scaling: f0 = factor * skill. The
// second chance's table follows the rule word.
void func_800FE490_s5(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    choose_attack(d, d.rule(mode_bit), fpr_f32(ctx, 0));
}

// v0 = 1 when a chance scaled by the opponent's perceived value +0x4C (clamped to 50..125 with
// the rule bit, 100..250 without) passes, else 0.
void func_800FE798(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    std::int32_t v = d.opp26();
    const bool rule_bit = d.rule(mode_bit);
    const std::int32_t low = rule_bit ? 50 : 100, high = rule_bit ? 125 : 250;
    v = v > high ? high : (v < low ? low : v);
    const float part = static_cast<float>(v) * 0.004f;
    const float product = static_cast<float>(d.f64(cr::meter_factor) * static_cast<double>(part));
    const std::int32_t c = trunc_s32(10.0f * product);
    d.result(d.chance(c) ? 1 : 0);
}

// 3D play overlay: the computer's deciders for the opponent's situations 11, 8, 17, 18 and 25 at
// close range, and the follow-up decider of situations 15, 16 and 20, which hands over to the
// corner push, the command-offer picker or the third move list when a rating byte allows it.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace st = tvn2::play::ai::situation;

namespace {

// Reads the style word of the self's definition, not bit 0x04 of meter_state in the slot, which is
// what the function of this name in the routines for stance 0x10 tests.
bool styled(const Decider& d) {
    return d.bit32(d.definition(d.s), df::style, 0x04);
}

// Needs computer level 5 or 6 and bit 0x04 in the opponent's control byte. Both callers add that
// opp26 must lead self26 by more than 40.
bool top_levels(const Decider& d) {
    const std::int32_t l = d.computer_level();
    return (l == 5 || l == 6) && d.bit8(d.o, sf::control, 0x04);
}

// truncate((double)(skill + perceived self meter) * D * (double) f).
std::int32_t meter_chance(const Decider& d, std::uint32_t factor, float f) {
    // The products are taken in double and cut toward zero once, at the end: skill 301 and meter
    // 100 with D 0.5 and f 1 give 200.5, hence 200.
    return trunc_s32(static_cast<double>(wrap_add(d.skill(), d.self_meter())) * d.f64(factor) * static_cast<double>(f));
}

} // namespace

// Situation 11: only when the opponent aims at the self.
void func_80105B5C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const float rate = d.f32_by_byte(st::s11_factors, rating::b37);
    const std::int16_t base = d.by_byte(st::s11_chances, rating::b36);
    // The product is single precision and then truncated, so a base of 25 at a rate of 1.5 gives
    // 37.
    const std::int32_t s0 = trunc_s32(static_cast<float>(base) * rate);
    if (!d.aims_at_self()) {
        return;
    }
    // If the skill roll or the distance test fails, control goes on to the distance bands below,
    // so this flag adds an answer without closing the normal ones.
    if (d.bit32(d.o, sf::flag_word, 0x40)) {
        if (d.chance(d.skill()) && d.f64(st::s11_d0) > d.near_distance()) {
            d.set(d.chance(s0) ? 52 : 24);
            return;
        }
    }
    const double dist = d.near_distance();
    // The bands run from far to near and need s11_d1 to be greater than s11_d2, or the middle one
    // could not be reached. A distance equal to s11_d1 belongs to the middle band.
    if (dist > d.f64(st::s11_d1)) {
        if (d.chance(300)) {
            d.react(2);
        } else {
            d.pick(st::s11_lists[0]);
        }
    } else if (dist > d.f64(st::s11_d2)) {
        d.pick(d.chance(s0) ? st::s11_lists[2] : st::s11_lists[1]);
    } else {
        // This is only a factor, multiplied by base at the roll below. It is already truncated by
        // then: 3.9 with a base of 20 gives 60, not 78.
        const std::int32_t c = meter_chance(d, st::s11_d3, rate);
        if (top_levels(d) && d.opp26() - d.self26() >= 41) {
            d.pick(st::s11_lists[5]);
        } else {
            d.pick(d.chance(wrap_mul(c, base)) ? st::s11_lists[4] : st::s11_lists[3]);
        }
    }
}

// Situation 8: only when the opponent aims at the self.
void func_80105DD0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.aims_at_self()) {
        return;
    }
    const float rate = d.f32_by_byte(st::s8_factors, rating::b37);
    const std::int16_t opp_action = d.action(d.o);
    // Action 7 is settled before any distance is read, and it ends in 57 or 56. The factor changes
    // at an opp26 of 100: 99 takes s8_d1, 100 takes s8_d0.
    if (opp_action == 7) {
        const double f = d.f64(d.opp26() < 100 ? st::s8_d1 : st::s8_d0);
        d.set(d.chance(scaled(f, d.by_byte(st::s8_chances_styled, rating::b35))) ? 57 : 56);
        return;
    }
    if (d.f64(st::s8_d2) < d.near_distance()) {
        const std::uint32_t t = styled(d) ? st::s8_chances_styled : st::s8_chances;
        const std::int32_t c = trunc_s32(static_cast<float>(d.by_byte(t, rating::b35)) * rate);
        // This roll, the one at 200 and the last list form a ladder, so the far branch is left
        // with an answer, while the near branch below may return without a command.
        if (d.chance(c)) {
            d.pick(st::s8_list_b);
        } else if (d.chance(200)) {
            d.react(2);
        } else {
            d.pick(st::s8_list_a);
        }
        return;
    }
    // A lead of exactly 100 is not enough, and level 6 skips this. A missed roll of 600 leaves the
    // normal chance below in force.
    if (d.computer_level() != 6 && d.self26() - d.opp26() > 100) {
        if (d.chance(600)) {
            d.set(35);
            return;
        }
    }
    std::int32_t c = meter_chance(d, st::s8_d3, rate);
    if (opp_action == 38 || opp_action == 35) {
        // meter_chance has already applied s8_d3, so for actions 38 and 35 the factor counts
        // twice: at 0.5 a sum of 400 with rate 1 gives 200, then 100.
        c = scaled(d.f64(st::s8_d3), c);
    } else if (opp_action == 39) {
        c = scaled(d.f64(st::s8_d4), c);
    }
    // This must follow the scaling, because it replaces the result instead of adding to it.
    if (top_levels(d) && d.opp26() - d.self26() > 40) {
        c = 1000;
    }
    if (!d.chance(c)) {
        return;
    }
    // The whole "or" expression is the condition of the choice, so a carrying opponent selects the
    // styled table even for a self that is not styled.
    const std::uint32_t t = styled(d) || d.bit8(d.o, sf::carrying, 1) ? st::s8_chances_styled : st::s8_chances;
    d.set(d.chance(d.by_byte(t, rating::b35)) ? 57 : 56);
}

// Situation 17, and 19, 23 and 24 from afar.
void func_8010619C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // The meter_state bit is tested before any roll or distance, here and in the deciders of
    // situations 18 and 25, so command 60 overrides their other answers.
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        d.set(60);
    } else if (d.f64(st::s17_d0) < d.near_distance()) {
        if (d.chance(d.skill())) {
            d.react(1);
        } else {
            d.set(58);
        }
    } else if (d.near_distance() < d.f64(st::s17_d1)) {
        // The table is indexed by the level byte and holds tenths of the chance: an entry of 45
        // rolls at 450. Distances from s17_d1 up to and including s17_d0 end in 58 instead.
        d.pick(d.chance(10 * d.by_byte(st::s17_chances, rating::level)) ? st::s17_list_a : st::s17_list_b);
    } else {
        d.set(58);
    }
}

// Situation 18.
void func_80106284(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        // Skill is rolled before distance here, so the far reaction below takes two successful
        // skill rolls, against one in situation 17.
        d.set(60);
    } else if (!d.chance(d.skill())) {
        d.set(58);
    } else if (d.f64(st::s18_d0) < d.near_distance()) {
        if (d.chance(d.skill())) {
            d.react(1);
        } else {
            // A distance equal to s18_d1 goes on to the lists, whereas equality with s17_d1 in
            // situation 17 gives 58.
            d.set(58);
        }
    } else if (d.near_distance() > d.f64(st::s18_d1)) {
        d.set(58);
    } else {
        d.pick(d.chance(10 * d.by_byte(st::s18_chances, rating::level)) ? st::s18_list_a : st::s18_list_b);
    }
}

// Situation 25.
void func_8010638C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        d.set(60);
        return;
    }
    // Missing this roll is not final: the self gets a fresh skill roll below for the ordinary
    // answers.
    if (d.rule(0x10000) && d.chance(d.skill())) {
        d.pick(st::s25_list_rule);
        return;
    }
    if (!d.chance(d.skill())) {
        return;
    }
    if (d.f64(st::s25_d0) < d.near_distance()) {
        d.pick(styled(d) ? st::s25_list_styled : st::s25_list_far);
    } else if (styled(d)) {
        d.set(55);
    } else {
        d.pick(st::s25_list_near);
    }
}

// The follow-up decider of situations 15, 16 and 20: v0 = 1 when a command was set.
void func_801077C4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // The caller reads the outcome from v0, so each exit has to pass through d.result, also when
    // nothing was set.
    if (!d.chance(d.skill())) {
        d.result(0);
        return;
    }
    const std::int32_t code = d.situation();
    const bool high = d.opp26() > 99;
    std::uint32_t byte = 0;
    if (code == 16 || code == 20) {
        byte = high ? rating::b25 : rating::b26;
    } else if (code == 15) {
        byte = high ? rating::b30 : rating::b31;
    } else {
        d.result(0);
        return;
    }
    // Only a rating of exactly 2 gets the chance of 500; a 3 gets 50 just as a 1 does.
    if (!d.chance(d.s8(byte) == 2 ? 500 : 50)) {
        d.result(0);
        return;
    }
    const std::uint16_t specials = d.def_half(df::special_flags);
    const bool corner = d.bit8(d.s, sf::meter_state, 0x04) && (specials & (code == 15 ? 0x1000 : 0x0800)) != 0;
    // A corner attempt that is refused does not end the routine; the decider for the situation
    // code is still tried.
    if (corner && d.yes(func_80105338)) {
        d.result(1);
        return;
    }
    const bool done = code == 15 ? d.yes(func_80108CB0, d.self_slot()) : d.yes(func_80109E48, d.self_slot());
    d.result(done ? 1 : 0);
}

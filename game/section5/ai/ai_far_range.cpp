// 3D play overlay: the computer's deciders for participants apart from each other or with a
// special move at hand: the special move and far-range choice, the corner push, closing in from
// afar (with the partner push of team matches), and the reply to an opponent that aims at the
// self.
#include "ai_decider.h"

#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace fr = tvn2::play::ai::far_range;

namespace {

// Tests bit 2 of the self's style word. A set bit selects list_styled in the far-range decider,
// rules out commands 67 and 68 in the reply, and is required for command 60 when closing in.
bool styled(const Decider& d) {
    return d.bit32(d.definition(d.s), df::style, 0x04);
}

// Step 2 of the special-move decider: true when it set a command.
bool special_move(const Decider& d, double ground) {
    const std::uint16_t g = d.u16(d.r, field::behaviour_flags);
    // With bit 3 of g clear this holds at once; with it set, meter_state bit 2 must be set too.
    // When it fails no command is set in either branch below.
    const bool own = (g & 0x08) == 0 || d.bit8(d.s, sf::meter_state, 0x04);
    if ((g & 0x2000) != 0) {
        if (d.bit8(d.o, sf::press_bits, 0x08) || !own) {
            return false;
        }
        if ((g & 0x400) != 0) {
            d.set(61);
            return true;
        }
        if ((g & 0x100) == 0) {
            return false;
        }
        // The far limit is tested first, so a distance above both limits takes 50. A distance
        // equal to a limit falls through to the next case.
        if (d.f64(fr::special) < ground) {
            d.set(50);
        } else if (ground > d.f64(fr::special + 0x08)) {
            // Bit 4 of g is compared with bit 0 of the opponent's body_flags. For g = 0x2110 that
            // bit is 1: an even body_flags gives 105, an odd one goes on and gives 1, as 0x4000 is
            // clear.
            d.set(58);
        } else if (((g >> 4) & 1u) != (d.u16(d.o, sf::body_flags) & 1u)) {
            d.set(105);
        } else {
            d.set((g & 0x4000) != 0 ? 2 : 1);
        }
        return true;
    }
    if (!own) {
        return false;
    }
    if (d.f64(fr::special + 0x10) < ground) {
        d.set(50);
    } else if (ground > d.f64(fr::special + 0x18)) {
        d.set(58);
    } else {
        d.set(23);
    }
    return true;
}

} // namespace

// The special-move and far-range decider: sets a command.
void func_801064B0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int32_t code = d.situation();
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    // Tested before the special move, so situation 21 with meter_state bit 1 takes 60 even when a
    // special move is available.
    if (code == 21 && (m & 0x02) != 0) {
        d.set(60);
        return;
    }
    const double ground = static_cast<double>(d.ground());
    // The availability byte is the one func_800FCD10 writes for this slot. A false return from
    // special_move has set no command, so the choice goes on below.
    if (d.special_available() && special_move(d, ground)) {
        return;
    }
    const bool marked = d.bit8(d.o, sf::press_bits, 0x08);
    if (d.bit8(d.s, sf::carrying, 1) && d.s8(rating::b38) == 3) {
        if (d.f64(fr::special + 0x20) < ground) {
            if (d.chance(d.skill())) {
                d.pick(fr::list_far);
            } else {
                d.set(49);
            }
        } else if (ground < d.f64(fr::special + 0x28)) {
            d.pick(fr::list_near);
        } else {
            d.set(49);
        }
        return;
    }
    if (code == 31) {
        // The rating byte is a signed index into s16 entries: a rating of 3 reads the chance 6
        // bytes past the table's base.
        if (d.chance(d.by_byte(fr::s31_chances, rating::b37))) {
            d.set(49);
        } else {
            d.pick(fr::list_far);
        }
        return;
    }
    // True when the opponent's state value is strictly above the limit for rating b37, whatever
    // the name suggests.
    const bool low_state = d.by_byte(fr::state_limits, rating::b37) < d.opp_state();
    // The block at the end is therefore reached only with meter_state bit 2 set and the opponent's
    // press bit 3 clear.
    if ((m & 0x04) == 0 || marked) {
        if (d.opp_state() > 90 && d.opp26() < 40 && d.chance(d.by_byte(fr::reply_chances, rating::b39))) {
            d.set(59);
        } else if (d.f64(fr::special + 0x40) < ground) {
            d.pick(d.chance(d.skill()) ? fr::list_far : fr::list_other);
        } else if (ground > d.f64(fr::special + 0x48)) {
            d.set(58);
        } else if (marked) {
            if (low_state) {
                d.set(12);
            } else {
                d.pick(fr::list_near);
            }
        } else if (styled(d)) {
            d.pick(fr::list_styled);
        } else {
            // Tested before low_state is looked at, so one chance serves both cases: it chooses
            // between commands 12 and 2, or between the two lists.
            const bool r = d.chance(d.by_byte(fr::level_chances, rating::level));
            if (low_state) {
                d.set(r ? 12 : 2);
            } else {
                d.pick(r ? fr::list_near : fr::list_low);
            }
        }
        return;
    }
    if (d.f64(fr::special + 0x30) < ground) {
        d.set(50);
    } else if (ground > d.f64(fr::special + 0x38)) {
        // Command 23 needs both specials bits clear and the chance to pass; one set bit is enough
        // to skip the chance and take the other branch.
        d.set(58);
    } else if ((d.def_word(df::specials) & 0x01800000u) != 0 || !d.chance(300)) {
        if (styled(d)) {
            d.pick(fr::list_styled);
        } else {
            d.set(2);
        }
    } else {
        d.set(23);
    }
}

// The corner push: v0 = 1 when it set command 77 or 76.
void func_80106A04(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t caps = d.def_word(df::capabilities);
    // Failing here, even on the chance alone, does not end the routine: command 76 is still tried
    // below.
    if ((d.reaction() & 1) != 0 && !d.rule(0x400) && (caps & 0x400000) != 0 && d.chance(500)) {
        d.set(77);
        d.result(1);
        return;
    }
    const float dist = d.corner_distance();
    const float w = d.reach_of(11);
    const std::uint16_t os = d.stance(d.o);
    const bool low = (os & 0x48) != 0 && (caps & 0x100000) != 0;
    // type() reads the match rule word and rule() the match mode word, each true on any one of the
    // given bits. So rule word 0x400 with mode word 0x004 blocks this, while rule word 0 does not,
    // whatever the mode word.
    const bool high = (os & 0x20) != 0 && (!d.type(0x400) || !d.rule(0x404)) && (caps & 0x200000) != 0;
    if (d.f64(fr::special + 0x50) + static_cast<double>(w) > static_cast<double>(dist) && (low || high)) {
        d.set(76);
        d.result(1);
        return;
    }
    d.result(0);
}

// The reply to an opponent that aims at the self: sets a command then, else nothing.
void func_80106B9C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.aims_at_self()) {
        return;
    }
    // No path here writes v0, so a caller cannot learn from it whether a command was set.
    if (!d.chance(d.skill())) {
        d.set(65);
        return;
    }
    if (d.f64(fr::reply) < d.near_distance()) {
        d.set(d.chance(d.by_byte(fr::aim_chances, rating::b39)) ? 59 : 65);
        return;
    }
    const bool opp_10 = d.action(d.o) == 10;
    // Bits 0, 1 and 3 must all be clear: step_bits 0x04 still counts as quiet, 0x02 does not.
    const bool quiet = opp_10 && !d.bit8(d.o, sf::step_bits, 0x0B);
    const std::uint16_t ss = d.stance(d.s);
    if ((ss & 0x10) != 0) {
        d.set(66);
        return;
    }
    if (d.bit8(d.s, sf::control, 0x01)) {
        // A second skill chance, separate from the one above, so 55 needs both to pass.
        d.set(d.chance(d.skill()) ? 55 : 96);
        return;
    }
    if (opp_10 && (ss & 0x08) != 0 && !styled(d)) {
        const std::int16_t n = d.s16(d.o, sf::target_code);
        // The target code indexes an array of floats in the record: code 2 reads 8 bytes past its
        // start.
        const float to_point =
            d.f32(d.r + field::point_distances + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
        if (d.f64(fr::reach_point) > static_cast<double>(to_point)) {
            d.set(67);
            return;
        }
        // Any other phase leaves the block without a command, and the choice at the end still sets
        // one.
        if (d.s16(d.o, sf::phase) == 3) {
            d.set(68);
            return;
        }
    }
    if (quiet) {
        d.set(96);
    } else {
        d.set(d.chance(d.by_byte(fr::quiet_chances, rating::b35)) ? 57 : 96);
    }
}

// Closing in from afar: v0 = 1 when it set a command or ran the reaction test.
void func_80106D68(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int32_t weight = d.s8(d.definition(d.s), df::weight);
    // Three neighbouring weights share a chance: 6, 7 and 8 all give index 2, at offset 4.
    // Division truncates toward zero, so -1 and -2 share entry 0 with 0 to 2.
    const std::int32_t q = d.s16(fr::weight_chances + 2u * static_cast<std::uint32_t>(weight / 3));
    // Ties the command to v0 = 1, so a path that sets one through it also reports it.
    auto done = [&](std::int32_t c) {
        d.set(c);
        d.result(1);
    };
    if (d.near_distance() <= d.f64(fr::first)) {
        d.result(0);
        return;
    }
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    const std::uint16_t rf = d.reaction();
    // Must come before the meter_state test for 0x06 below, which also catches bit 1 and would
    // give 50 or 58 instead.
    if (styled(d) && (rf & 1) != 0 && (m & 0x02) != 0) {
        done(60);
        return;
    }
    if (d.f64(fr::far) < d.near_distance() && d.chance(d.by_byte(fr::far_chances, rating::b39))) {
        done(59);
        return;
    }
    const std::int32_t code = d.situation();
    if (code == 15 || code == 16 || code == 20 || (m & 0x06) != 0) {
        done(d.chance(q) ? 50 : 58);
        return;
    }
    const SlotView po{d.u32(opponent_partner)};
    // The quarter must be 2 for an opponent in slot 0 or 1, and 0 for slot 2 or 3; quarters 1 and
    // 3 do not match. Both chances must then pass, the second being q + 450, so 750 for q = 300.
    if (d.s32(match::match_clock) > 0 && d.type(0x200) && !d.rule(0x40) && (rf & 1) != 0 &&
        d.bit16(po, sf::state_flags, 0x10) && d.bit8(d.s, sf::control, 0x08) && d.bit8(d.o, sf::control, 0x08) &&
        ((~d.slot_number(d.o)) & 2u) == d.u16(d.r, field::opponent_quarter) && d.chance(d.skill()) &&
        d.chance(q + 450)) {
        if (d.chance(750)) {
            d.react(1);
            d.result(1);
        } else {
            done(50);
        }
        return;
    }
    // A nonzero answer is taken as the choice already made, so no command is set here.
    if (d.yes(func_801077C4)) {
        d.result(1);
        return;
    }
    if (d.bit8(d.o, sf::meter_state, 0x04)) {
        done(51);
        return;
    }
    // The chance is a fifth of q in whole numbers: 450 gives 90, and 0 to 4 give 0.
    if (!d.rule(0x10000) && d.f64(fr::push) < d.near_distance() && (rf & 1) != 0 && d.chance(q / 5)) {
        done(50);
        return;
    }
    // Everything beyond the first distance limit ends with v0 = 1, at the latest through this
    // pick; 0 comes only from that first test.
    d.pick(fr::list_close);
    d.result(1);
}

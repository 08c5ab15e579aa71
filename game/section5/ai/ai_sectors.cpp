// 3D play overlay: the computer's deciders for the two participants' direction sectors (the same
// or different ones), for an opponent that turns to face the self, and for stepping back from a
// third participant, helping or approaching the opponent. Four entries inside the sector decider
// are where the section-2 overlay has functions; each runs the rest of the decider.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace sc = tvn2::play::ai::sectors;

namespace {

// (s16) truncate(side chance by b38 * class factor), in single precision.
std::int32_t side_chance(const Decider& d, std::uint32_t chances, std::uint32_t factors) {
    const float f = lwf(d.rdram, factors + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                                    d.s8(d.definition(d.s), df::class_index))));
    return static_cast<std::int16_t>(trunc_s32(static_cast<float>(d.by_byte(chances, rating::b38)) * f));
}

bool in_history(const Decider& d, std::int32_t command) {
    return d.c(func_800FCC2C, static_cast<std::uint32_t>(command), 5) != 0;
}

// The sector decider's last step: a step or a run when the self waits for nobody.
void sector_step(const Decider& d) {
    if (d.bit8(d.s, sf::control, 0x03) || !d.chance(d.by_byte(sc::step_chances, rating::b37))) {
        d.result(0);
        return;
    }
    d.set(d.chance(250) ? 51 : 55);
    d.result(1);
}

// From the search for 43 of the history on.
void sector_history_43(const Decider& d) {
    if (in_history(d, 43)) {
        sector_step(d);
        return;
    }
    d.set(d.chance(500) ? 36 : 37);
    d.result(1);
}

// From the distance test on.
void sector_from_distance(const Decider& d) {
    if (!(d.near_distance() > d.f64(sc::far))) {
        sector_step(d);
        return;
    }
    if (!d.bit8(d.s, sf::carrying, 1) && d.chance(side_chance(d, sc::side_chances, sc::class_factors))) {
        d.set(112);
        d.result(1);
        return;
    }
    if (!d.chance(d.by_byte(sc::run_chances, rating::b38)) || in_history(d, 42)) {
        sector_step(d);
        return;
    }
    sector_history_43(d);
}

} // namespace

// The sector decider: v0 = 1 when it set a command.
void func_800FE1DC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.chance(d.skill())) {
        d.result(0);
        return;
    }
    if ((d.reaction() & 0x400) == 0 || d.u16(d.r, field::self_zone) == d.u16(d.r, field::opponent_zone)) {
        sector_step(d);
        return;
    }
    sector_from_distance(d);
}

// Entered inside the sector decider at its distance test: a0 = the AiRecord that the rest of the
// decider reads; its command goes, as every setter's, to the current record.
void func_800FE224_s5(std::uint8_t* rdram, GuestContext* ctx) {
    sector_from_distance(Decider(rdram, ctx, reg32(ctx->r4)));
}

// Entered inside the sector decider at its last step, after it loaded 43.
void func_800FE2C4_s5(std::uint8_t* rdram, GuestContext* ctx) {
    sector_step(Decider(rdram, ctx));
}

// The sector decider's last step, also reached from the entry at the search for 43.
void func_800FE2CC(std::uint8_t* rdram, GuestContext* ctx) {
    sector_step(Decider(rdram, ctx));
}

// Entered inside the sector decider at the search for 43 of the history.
void func_800FE33C_s5(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (in_history(d, 43)) {
        func_800FE2CC(rdram, ctx);
        return;
    }
    d.set(d.chance(500) ? 36 : 37);
    d.result(1);
}

// The opponent turns to face the self in situation 2: v0 = 1 when it set a command.
void func_800FE9E4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.bit8(d.o, sf::carrying, 1) || d.situation() != 2) {
        d.result(0);
        return;
    }
    const Decider::Measure m = d.measure(opponent_point, self_point);
    if (d.turn(m.heading, d.s32(d.o, sf::heading)) > 169) {
        d.result(0);
        return;
    }
    if (d.chance(d.skill())) {
        d.set(106);
    } else {
        d.pick(sc::turn_list);
    }
    d.result(1);
}

// Stepping back from a third participant, helping, or approaching the opponent.
void func_801000FC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t n = d.slot_number(d.s);
    if (d.c(func_80149450, n) != 0) {
        const SlotView x = d.bit8(d.o, sf::control, 0x08) ? SlotView{d.u32(opponent_partner)} : d.o;
        const std::uint16_t g = d.stance(x);
        if ((g & 0x08) == 0) {
            if ((g & 0x20) != 0) {
                d.set(d.c(func_800F9D88, x + sf::reference_point) == d.u16(d.r, field::self_zone) ? 42 : 36);
            }
        } else if (d.bit16(d.s, sf::state_flags, 0x40)) {
            d.set(39);
        } else if (d.bit16(d.s, sf::state_flags, 0x10)) {
            d.set(36);
        }
        return;
    }
    if ((n & 2u) != 0 && d.bit16(d.s, sf::state_flags, 0x40) &&
        static_cast<double>(d.f32(self_point + 8)) > d.f64(sc::approach)) {
        d.set(134);
        return;
    }
    if (d.chance(d.skill())) {
        const std::uint32_t first = d.u32(first_actor);
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
            const SlotView p{first + actor_slot_size * k};
            if (d.slot_number(p) == n || d.action(p) != 3) {
                continue;
            }
            const Decider::Measure m = d.measure(p + sf::reference_point, self_point);
            if (static_cast<double>(m.distance) < d.f64(sc::approach + 0x08) &&
                d.turn(m.heading, d.s32(p, sf::heading)) < 284 &&
                d.chance(d.slot_number(p) == d.u32(d.s, sf::pair_mate) ? 400 : 800)) {
                d.set(7);
                return;
            }
        }
    }
    if (d.yes(func_8010ABE4)) {
        d.set(70);
        return;
    }
    const std::int32_t code = d.situation();
    if (!(code == 15 || code == 16 || code == 20) && d.near_distance() <= d.f64(sc::approach + 0x10)) {
        if (d.near_distance() >= d.f64(sc::approach + 0x18) || !d.chance(d.skill())) {
            return;
        }
        if (d.aims_at_self()) {
            std::int32_t c = 0;
            if (code == 8) {
                c = d.by_byte(sc::s8_chances, rating::b35);
            } else if (code == 11) {
                c = d.by_byte(sc::s11_chances, rating::b36);
            }
            if (d.chance(c)) {
                d.set(7);
                return;
            }
        }
        if (d.bit16(d.o, sf::state_flags, 0x01) || static_cast<double>(d.ground()) >= d.f64(sc::approach + 0x20) ||
            !d.chance(d.by_byte(sc::close_chances, rating::b37))) {
            return;
        }
        if (!d.chance(d.by_byte(sc::level_chances, rating::level))) {
            if (!d.bit16(d.o, sf::state_flags, 0x02)) {
                d.set(1);
            }
        } else if (!d.bit16(d.o, sf::state_flags, 0x04)) {
            d.set(6);
        }
        return;
    }
    if (d.chance(d.by_byte(sc::reply_chances, rating::b39))) {
        d.set(59);
    } else {
        d.pick(sc::approach_list);
    }
}

// The sister sector decider: v0 = 1 when it set a command.
void func_80107148(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.chance(d.skill())) {
        d.result(0);
        return;
    }
    const std::uint16_t mine = d.u16(d.r, field::self_zone), theirs = d.u16(d.r, field::opponent_zone);
    const bool free_hands = !d.bit8(d.s, sf::carrying, 1);
    const std::int32_t c = side_chance(d, sc::sister_side, sc::sister_factors);
    const std::int32_t step = d.by_byte(sc::sister_step, rating::b39);
    std::int32_t h = d.by_byte(sc::sister_run, rating::b38);
    auto done = [&](std::int32_t command) {
        d.set(command);
        d.result(1);
    };
    if (mine == theirs) {
        if (!(d.near_distance() > d.f64(sc::sister_same))) {
            d.result(0);
            return;
        }
        if (free_hands) {
            if (d.chance(c / 2)) {
                done(112);
                return;
            }
            if (d.chance(step / 2)) {
                done(48);
                return;
            }
        }
        h /= 2;
    } else {
        if (!(d.near_distance() > d.f64(sc::sister_apart))) {
            d.result(0);
            return;
        }
        if (d.bit16(d.s, sf::result_flags, 0x01) && d.bit16(d.o, sf::result_flags, 0x01) && theirs == (mine ^ 2u)) {
            done(51);
            return;
        }
        if (free_hands) {
            if (d.chance(c)) {
                done(112);
                return;
            }
            if (d.chance(step)) {
                done(48);
                return;
            }
        }
    }
    if (d.chance(h)) {
        done(d.chance(500) ? 36 : 37);
    } else if (d.chance(d.by_byte(sc::sister_push, rating::b38))) {
        done(50);
    } else {
        d.pick(sc::sister_list);
        d.result(1);
    }
}

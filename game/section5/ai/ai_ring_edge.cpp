// 3D play overlay: the computer's deciders that look at where the participants stand on the ring
// (its edges at plus and minus 230 on x and z, its corners) and at the self's stance clock: the
// clock decider, a rating test, the corner push, the edge answers, and the two edge tests that
// measure a run toward a ring side and write a plan of side and step count.
#include "ai_decider.h"

#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace re = tvn2::play::ai::ring_edge;

namespace {

// The edge tests may go on only outside the last seconds of a team mode's countdown.
bool edge_allowed(const Decider& d) {
    return !d.bit8(d.s, sf::control, 0x08) || d.u8(option_bytes) == 0 || d.s32(match::countdown_value) > 3;
}

std::uint32_t capabilities(const Decider& d) {
    return d.def_word(df::capabilities);
}

// The ring side away from the opponent, seen from the self.
std::uint32_t side_away(const Decider& d) {
    return (d.c(func_8013F5B0, self_point, opponent_point) / 2u) ^ 2u;
}

float self_speed(const Decider& d) {
    return call_f0(d.rdram, d.ctx, func_80142D40, d.s, 0, 2);
}

float edge_distance(const Decider& d, std::uint32_t side) {
    return call_f0(d.rdram, d.ctx, func_8010DB94, side, self_point);
}

} // namespace

// The clock decider: v0 = 1 when it set command 36 or 37.
void func_80104F7C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.bit8(d.s, sf::control, 0x08) || !d.bit16(d.s, sf::state_flags, 0x20) ||
        d.bit16(d.s, sf::result_flags, 0x01)) {
        d.result(0);
        return;
    }
    const std::uint8_t mode = d.u8(option_bytes);
    if (mode == 1 || mode == 2) {
        const std::int64_t o = d.by_byte(mode == 1 ? re::clock_mode1 : re::clock_mode2, rating::b38);
        const std::int64_t t = d.s32(match::countdown_value);
        if (t - o >= 4) {
            d.result(0);
            return;
        }
        const std::int64_t h = t - o < 0 ? 1 : t - o + 1;
        if (t < 3) {
            d.set(37);
            d.result(1);
            return;
        }
        if (!d.chance(static_cast<std::int32_t>(1000 / h))) {
            d.result(0);
            return;
        }
        if (static_cast<double>(d.f32(self_point_z)) > d.f64(mode == 1 ? re::clock_z_mode1 : re::clock_z_mode2)) {
            d.set(37);
        } else {
            d.set(d.chance(500) ? 36 : 37);
        }
        d.result(1);
        return;
    }
    if (mode != 0) {
        d.result(0);
        return;
    }
    const bool pair = (d.reaction() & 0x400) != 0;
    if (pair && d.bit8(d.s, sf::meter_state, 0x04)) {
        d.result(0);
        return;
    }
    const std::uint32_t rec = re::clock_records +
                              3u * static_cast<std::uint32_t>(static_cast<std::int32_t>(d.s8(rating::b38))) +
                              (d.rule(0x100) ? 0x10u : 0u);
    const std::uint32_t clock = stance_clocks + 3u * d.self_slot();
    const std::int32_t e = (d.u8(clock) - d.u8(rec)) * 60 + d.u8(clock + 1) - d.u8(rec + 1);
    if (e < -9 || !d.chance(50 * e + 500)) {
        d.result(0);
        return;
    }
    d.set(d.chance(pair ? 1000 : 500) ? 36 : 37);
    d.result(1);
}

// v0 = 1 when the rating byte of the situation and the opponent's perceived value is 2.
void func_801052C0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const bool low = d.opp26() < 100;
    const std::uint32_t byte =
        d.situation() == 15 ? (low ? rating::b31 : rating::b30) : (low ? rating::b26 : rating::b25);
    d.result(d.s8(byte) == 2 ? 1 : 0);
}

// The corner push: v0 = 1 when it set command 75. A self in stance 0x20 or 0x40 sets command 0
// and answers 0.
void func_80105338(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.bit16(d.s, sf::state_flags, 0x60)) {
        d.set(0);
        d.result(0);
        return;
    }
    const bool allowed = !d.bit8(d.s, sf::control, 0x08) || !d.bit16(d.o, sf::state_flags, 0x20) ||
                         d.u8(option_bytes) == 0 || d.s32(match::countdown_value) > 3;
    if (!allowed || d.f64(re::corner_depth) < static_cast<double>(d.f32(opponent_point_z))) {
        d.result(0);
        return;
    }
    if (d.type(0x200)) {
        const std::int16_t a = d.action(SlotView{d.u32(second_actor)});
        if (a == 69 || a == 71 || a == 73 || a == 75 || a == 77) {
            d.result(0);
            return;
        }
    }
    const float dist = d.corner_distance();
    const float w = d.reach_of(11);
    if (d.f64(re::corner_reach) + static_cast<double>(w) > static_cast<double>(dist)) {
        if (d.opp_state() < 61 && !d.chance(100)) {
            d.result(0);
            return;
        }
        d.set(75);
        d.result(1);
        return;
    }
    d.result(0);
}

// The edge push: v0 = 1 when it set command 100.
void func_801054EC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if ((d.reaction() & 1) == 0 || !d.yes(func_801075B4, 0)) {
        d.result(0);
        return;
    }
    const bool able = (capabilities(d) & 0x80000) != 0;
    if (d.situation() == 20) {
        const bool ok = d.chance(d.skill()) && able;
        if (ok) {
            d.set(100);
        }
        d.result(ok ? 1 : 0);
        return;
    }
    if (d.by_byte(re::push_chances, rating::b37) < d.opp_state() && able) {
        d.set(100);
        d.result(1);
        return;
    }
    d.result(0);
}

// The edge answer: v0 = 1 when it set command 97 or 99.
void func_801055CC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    auto no = [&] { d.result(0); };
    if (!edge_allowed(d) || d.f64(re::answer_depth) < static_cast<double>(d.f32(opponent_point_z))) {
        no();
        return;
    }
    const std::uint16_t sector = d.u16(d.r, field::self_zone);
    if (sector != d.u16(d.r, field::opponent_zone)) {
        no();
        return;
    }
    const std::uint32_t off = 4u * (sector & 1u);
    const double v =
        static_cast<double>(call_f12(rdram, ctx, func_8013F4B4, d.f32(self_point + off) - d.f32(opponent_point + off)));
    const std::uint32_t caps = capabilities(d);
    const double state = static_cast<double>(d.opp_state());
    auto edge = [&](std::uint32_t k) {
        const double limit = d.f64(k);
        if (static_cast<double>(std::fabs(d.f32(opponent_point))) < limit ||
            static_cast<double>(std::fabs(d.f32(opponent_point_y))) < limit) {
            d.set(97);
            d.result(1);
            return true;
        }
        return false;
    };
    auto answer = [&](std::int32_t c) {
        d.set(c);
        d.result(1);
    };
    const std::int32_t code = d.situation();
    const std::uint32_t c0 = re::answer_depth + 0x08;
    if (code == 15 || code == 16 || code == 20) {
        if (v > d.f64(c0)) {
            if (d.f64(c0 + 0x08) * v < state && (caps & 0x10000) != 0) {
                answer(99);
                return;
            }
        } else if (v < d.f64(c0 + 0x10) && (caps & 0x8000) != 0 && edge(c0 + 0x18)) {
            return;
        }
        if (!(d.f64(c0 + 0x20) * v < state)) {
            no();
            return;
        }
    } else if (d.f64(c0 + 0x28) < v) {
        if ((caps & 0x10000) != 0) {
            answer(99);
            return;
        }
    } else if (v < d.f64(c0 + 0x30)) {
        if ((caps & 0x8000) == 0) {
            no();
            return;
        }
        if (edge(c0 + 0x38)) {
            return;
        }
    }
    if ((caps & 0x8000) == 0 || !edge(c0 + 0x40)) {
        no();
    }
}

// The edge answers by variant a0 (1: 72, 0: 73, 2: 74): v0 = 1 when it set the command.
void func_80105950(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t variant = reg32(ctx->r4);
    const double near = d.f64(re::near_x);
    const bool close = static_cast<double>(std::fabs(d.f32(opponent_point))) < near ||
                       static_cast<double>(std::fabs(d.f32(opponent_point_z))) < near;
    if (!edge_allowed(d) || !close || !(static_cast<double>(d.f32(opponent_point_z)) < d.f64(re::near_z))) {
        d.result(0);
        return;
    }
    const std::uint32_t caps = capabilities(d);
    auto corner = [&](std::uint32_t bit, std::int32_t entry, std::int32_t command) {
        const bool weak = d.opp_state() < 31 && d.situation() != 1;
        const std::uint32_t w =
            d.u32(d.moves() + descriptor_size * static_cast<std::uint32_t>(entry) + descriptor_flags);
        if (weak || (caps & bit) == 0 || (d.situation() == 15 && (w & 0x02000000u) != 0)) {
            d.result(0);
            return;
        }
        d.set(command);
        d.result(1);
    };
    switch (variant) {
    case 1: corner(0x0200, 265, 72); return;
    case 0: corner(0x0400, 266, 73); return;
    case 2:
        if ((caps & 0x0800) != 0) {
            d.set(74);
            d.result(1);
            return;
        }
        d.result(0);
        return;
    default: d.result(0); return;
    }
}

// v0 = 1 when the self stands near the edge it faces, within the run limits; then, when a0 is
// not 0, word a0 = the side and word a0+4 = the step count as a signed byte.
void func_80107498(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t out = reg32(ctx->r4);
    const float v = self_speed(d);
    const std::uint32_t side = side_away(d);
    const double base = d.f64(re::facing_base);
    const double reach = base + static_cast<double>(7.0f * v);
    const double e = static_cast<double>(edge_distance(d, side));
    if (e > reach && d.f64(re::facing_limit) > e) {
        if (out != 0) {
            sw(rdram, out, side);
            sw(rdram, out + 4,
               static_cast<std::uint32_t>(static_cast<std::int32_t>(
                   static_cast<std::int8_t>(trunc_s32((e - base) / static_cast<double>(v))))));
        }
        d.result(1);
        return;
    }
    d.result(0);
}

// v0 = 1 when the self's run toward the ring side away from the opponent fits and the opponent
// stands near that side's edge point; then, when a0 is not 0, word a0 = the side and word a0+4 =
// the step count.
void func_801075B4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t out = reg32(ctx->r4);
    const float v = self_speed(d);
    const double reach = d.f64(re::run_base) + static_cast<double>(7.0f * v);
    const std::uint32_t side = side_away(d);
    const float e = edge_distance(d, side);
    if (!(static_cast<double>(e) > reach)) {
        d.result(0);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t p = frame.at(0x10);
    const float sx = d.f32(self_point), sz = d.f32(self_point_z);
    static constexpr float xs[4] = {0.0f, re::edge, 0.0f, -re::edge};
    static constexpr float zs[4] = {re::edge, 0.0f, -re::edge, 0.0f};
    const std::uint32_t k = side & 3u;
    swf(rdram, p, (k == 0 || k == 2) ? sx : xs[k]);
    sw(rdram, p + 4, 0);
    swf(rdram, p + 8, (k == 1 || k == 3) ? sz : zs[k]);
    const Decider::Measure m = d.measure(p, opponent_point);
    if (d.turn(m.heading, d.s32(side_heading_table_b + 4u * side)) > 226) {
        d.result(0);
        return;
    }
    const float w = d.reach_of(13);
    if (d.f64(re::run_reach) + static_cast<double>(w) > static_cast<double>(m.distance)) {
        if (out != 0) {
            sw(rdram, out, side);
            sw(rdram, out + 4,
               static_cast<std::uint32_t>(
                   trunc_s32((static_cast<double>(e) - d.f64(re::run_step)) / static_cast<double>(v))));
        }
        d.result(1);
        return;
    }
    d.result(0);
}

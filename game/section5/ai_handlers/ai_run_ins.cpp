// 3D play overlay: the computer participants' timed run-in command handlers. Each plans a side
// of the ring and a number of slot steps from ring geometry (an edge distance divided by a
// motion speed), waits them out while the opponent moves as expected, then runs (the side's
// direction with C-down) and follows up while the self runs (situation 2), handing over to
// command 132 when it is down (4). The plans live in the shared work words, which the next
// planning phase of the same handler, for any computer participant, rewrites.
#include "ai_course.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rd = tvn2::play::ai::run_data;
namespace sf = tvn2::play::slot_field;

namespace {

std::uint32_t plan_side(const Course& c, std::uint32_t plan) {
    return c.u32(plan);
}
std::int32_t plan_steps(const Course& c, std::uint32_t plan) {
    return c.s32(plan + 4);
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::uint16_t run_buttons(const Course& c, std::uint32_t side) {
    return static_cast<std::uint16_t>(c.zone_direction(side) | pad::c_down);
}

} // namespace

// The run to the side away from the opponent: planned by func_801075B4 against the opponent's
// remaining frames (situation 20) or state value (16), started once the opponent is in line on
// the run's axis, A while running.
void func_8011C324(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::int32_t steps = plan_steps(c, rd::run_plan);
    const std::int16_t frames_left = c.s16(c.o, sf::frames_left);
    switch (c.phase()) {
    case 0:
        if (c.c(func_801075B4, rd::run_plan) == 0) {
            c.end();
            break;
        }
        switch (c.situation()) {
        case 20: c.to_phase(plan_steps(c, rd::run_plan) < frames_left ? 1 : 2); break;
        case 16:
            if (plan_steps(c, rd::run_plan) >= c.opp_state()) {
                c.end();
            } else {
                c.to_phase(2);
            }
            break;
        default: c.end(); break;
        }
        break;
    case 1:
        if (c.situation() == 16) {
            c.to_phase(2);
        } else if (c.situation() == 20) {
            // The gap across the run: on z for a run right or left, on x for one up or down. A
            // side whose buttons are none of those has no gap: it counts as too wide.
            const std::uint16_t b = c.zone_direction(plan_side(c, rd::run_plan));
            const bool across_z = b == pad::right || b == pad::left;
            const bool across_x = b == pad::down || b == pad::up;
            if (!(across_z || across_x) || static_cast<double>(c.gap_on(across_z)) > c.f64(rd::run_gap)) {
                c.end();
            } else if (steps >= frames_left) {
                c.to_phase(2);
            }
        } else {
            c.end();
        }
        break;
    case 2:
        if (c.situation() != 16 && c.situation() != 20) {
            c.end();
        } else {
            c.hold(run_buttons(c, plan_side(c, rd::run_plan)));
            c.to_phase(3);
        }
        break;
    case 3:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 27: break;
        case 2: c.press(pad::a); break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// The run from the edge the self faces: planned by func_80107498 and timed by func_8011C824
// while the opponent is in situation 3; A while running with the opponent still there, all four
// directions otherwise.
void func_8011C64C(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if (c.c(func_80107498, rd::edge_plan) == 0) {
            c.end();
        } else {
            c.put_timer(static_cast<std::int32_t>(
                c.c(func_8011C824, static_cast<std::uint32_t>(plan_steps(c, rd::edge_plan)))));
            c.to_phase(1);
        }
        break;
    case 1:
        if (c.situation() != 3) {
            c.end();
        } else if (c.timer() > 0) {
            c.put_timer(c.timer() - 1);
        } else {
            c.hold(run_buttons(c, plan_side(c, rd::edge_plan)));
            c.to_phase(2);
        }
        break;
    case 2:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 27: break;
        case 2: c.press(c.situation() == 3 ? pad::a : pad::all_directions); break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// v0 = the slot steps to wait before a run toward the opponent's edge: the opponent's run to
// that edge and the self's reach span in steps of the opponent's speed, plus 18, less the
// slot's step count (+0x6C of its 120-byte record) and the allowance a0. A speed of 0 or below
// adds no steps.
void func_8011C824(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::int32_t base = wrap_add(c.use_counter_of(13), static_cast<std::int32_t>(reg32(ctx->r4)));
    const std::uint32_t m = c.direction(self_point, opponent_point) / 2u;
    const auto e =
        static_cast<float>(c.room(opponent_point, static_cast<std::int32_t>(m), rd::timing_e1, rd::timing_e2));
    const float v = call_f0(rdram, ctx, func_80142D40, c.o, 0, 2);
    const std::int32_t t = trunc_s32(per_speed(static_cast<double>(e) - c.f64(rd::timing_base), v));
    const auto reach = static_cast<float>(c.f64(rd::timing_reach) + static_cast<double>(c.reach_of(13)));
    const float span = static_cast<float>(c.f64(rd::timing_span) - static_cast<double>(reach));
    const float q = v > 0.0f ? span / v : 0.0f;
    const std::int32_t steps = trunc_s32(static_cast<float>(wrap_add(t, 18)) + q);
    c.result(static_cast<std::uint32_t>(wrap_sub(steps, base)));
}

// The run-in against a thrown opponent (reaction bit 0): after the press of situation 13 and the
// wait of 29, plans against the opponent's quarter (situation 21 or 24) how many steps to wait
// before the run, runs through situations 2 and 4, and at frame 2 of the second run follows up
// with L, R, A or a hand-over to command 132 by chance.
void func_8011FEDC(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if ((c.reaction() & 1u) == 0) {
            c.end();
        } else if (c.own() == 13) {
            c.press_and_hold(c.prepared());
        } else if (c.own() == 29) {
            c.to_phase(1);
        } else {
            c.end();
        }
        break;
    case 1:
        switch (c.situation()) {
        case 30:
        case 32: break;
        case 21:
        case 24: {
            const std::uint16_t q = c.opponent_quarter();
            sw(rdram, rd::run_quarter, q);
            const std::int32_t n = trunc_s32(c.f64(rd::quarter_factor) * static_cast<double>(c.point_distance(q)));
            const float v = call_f0(rdram, ctx, func_80142D40, c.s, 0, 2);
            const double e = c.room(self_point, q, rd::quarter_e1, rd::quarter_e2);
            c.put_timer(wrap_sub(n, trunc_s32(per_speed(2.0 * e, v) + 18.0)));
            c.to_phase(2);
            break;
        }
        default: c.end(); break;
        }
        break;
    case 2:
        if (c.count_down() <= 0) {
            c.hold(run_buttons(c, c.u32(rd::run_quarter)));
            c.to_phase(3);
        }
        break;
    case 3:
        if (c.own() == 4) {
            c.to_phase(4);
        } else if (c.own() != 2) {
            c.end();
        }
        break;
    case 4:
        if (c.own() == 2) {
            c.to_phase(5);
        } else if (c.own() != 4) {
            c.end();
        }
        break;
    case 5:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 5:
        case 11: break;
        case 2:
            if (c.u16(c.s, sf::phase) != 2) {
                break;
            }
            if (c.seen() < c.f64(rd::follow_near) && c.chance(c.skill()) &&
                (c.situation() == 8 || c.situation() == 11)) {
                c.hold(pad::l);
            } else if ((c.opponent_flags() & 0x03u) != 0) {
                if (c.chance(c.skill())) {
                    const std::int32_t d = c.draw();
                    if (d < 200) {
                        c.hold(pad::r);
                    } else if (d < 600) {
                        c.hold(pad::l);
                    } else {
                        c.set(132);
                    }
                } else {
                    c.set(132);
                }
            } else {
                c.hold(pad::a);
            }
            break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// 3D play overlay: the directed walk. The walk handler (action 3) chooses the direction held on
// the control record and the target heading, turns the participant toward it over its start
// animation, then moves it frame after frame by its step vector while the step checks, the edge
// test and the input choice may hand over to another action; it stops with action 1 when the
// direction is released. Steps 4 to 6 are the run course that other actions enter from outside.
// The side-line test tells when a participant stands beyond the line of its side, facing out.
//
// The start animation's frames left divide the turn: a start animation with no frames left
// gives no turn per frame (the heading then snaps to the target at once).
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace xf = tvn2::play::context_field;

namespace {

std::int32_t table_word(const HandlerFrame& f, std::uint32_t table, std::int32_t n) {
    return static_cast<std::int32_t>(lw(f.rdram, table + 4u * static_cast<std::uint32_t>(n)));
}

struct Walk {
    const HandlerFrame& f;
    const std::uint32_t t; // the slot's target-heading word

    std::uint16_t posture() const { return f.u16(f.a, sf::state_flags); }
    std::int32_t target() const { return f.s32(t, 0); }
    bool checks(std::uint32_t mode) const { return f.call_routine(func_801242A4, f.k, mode) != 0; }
    bool edge(std::int32_t h) const { return f.call_routine(func_8012396C, f.k, static_cast<std::uint32_t>(h)) != 0; }
    void step() const { f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector); }

    void start() const {
        if (f.call_routine(func_80122C50, f.k, t) == 0) {
            const std::int16_t id = f.animation(f.a);
            if ((posture() & 0x10u) != 0 && id != 6808 && id != 6843) {
                f.set_animation(f.a, 6808, 2);
            }
            f.start_action(f.a, 1);
            f.clear16(f.a, sf::state_flags, 0x0001);
            f.or16(f.a, sf::body_flags, 0x0100);
            return;
        }
        f.put16(f.a, sf::countdown, -1);
        if (f.has16(f.a, sf::move_flags, 0x2000)) {
            f.start_action_now(f.a, 4);
            f.set_phase(5);
            return;
        }
        f.put32(f.a, sf::target_heading, static_cast<std::uint32_t>(target()));
        f.set_animation(f.a, f.locomotion_animation(4), (posture() & 0x10u) != 0 ? 2 : 3);
        const std::int32_t d = f.angle_diff(target(), f.heading(f.a));
        const std::int32_t frames = f.frames_left();
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(frames != 0 ? d / frames : 0));
        f.set_phase(1);
        turn();
    }

    void turn() const {
        f.or16(f.a, sf::move_flags, 0x8000);
        if (f.frames_left() < 1) {
            f.set_heading(f.a, target());
            if ((posture() & 0x10u) == 0) {
                f.or16(f.a, sf::update_flags, 0x0001);
            } else {
                f.set_animation(f.a, f.locomotion_animation(5), 0);
                step();
                f.motion_step(f.a, fb::one, 0, 2);
            }
            f.advance();
            return;
        }
        if ((posture() & 0x68u) != 0) {
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        if (!checks(0) && edge(target())) {
            f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(target()));
        }
    }

    void walk() const {
        if (f.call_routine(func_801486E0, f.a) != 0) {
            f.advance();
            return;
        }
        const std::int16_t id = f.animation(f.a);
        if ((posture() & 0x10u) != 0) {
            f.set_animation(f.a, f.locomotion_animation(5), 0);
        } else if ((posture() & 0x40u) != 0 && (id == 6899 || id == 6900)) {
            f.set_animation(f.a, static_cast<std::uint32_t>(id), 1);
        } else {
            f.set_animation(f.a, f.locomotion_animation(5), 1);
        }
        if (f.has16(f.a, sf::move_flags, 0x0008)) { // the step goes toward a corner point: face it
            f.set_heading(
                f.a, static_cast<std::int32_t>(f.call_routine(func_80142F20, f.a, sext(f.s16(f.a, sf::target_code)))));
            const float speed = call_f0(f.rdram, f.ctx, func_80142D40, f.a, 0, 2);
            f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(f.a)), bits_of(speed),
                           f.a + sf::step_vector);
        }
        if (checks(1)) {
            return;
        }
        const std::int32_t h = f.heading(f.a);
        if (edge(h)) {
            f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(h));
            return;
        }
        if (f.call_routine(func_80123174, f.k) != 0 && f.action(f.a) != 8) {
            f.call_routine(func_801509CC, f.a);
        }
        if (f.has8(f.a, sf::escape_bits, 0x02)) {
            f.advance(); // also after a new action: it then starts at its step 1
        }
    }

    void stop() const {
        f.set_animation(f.a, f.locomotion_animation(6), (posture() & 0x10u) == 0 ? 1 : 0);
        f.contact_push(f.a, fb::four);
        f.motion_step(f.a, fb::one, 0, 2);
        if (f.call_routine(func_801238A8, f.k) == 0) {
            f.land(0);
        }
    }

    // The run course: sets the opponent's +0x58 bit 9 when A passes it within its active window,
    // on its inner side.
    void pass_opponent() const {
        const std::int16_t b_action = f.action(f.o);
        const bool running = b_action == 7 || b_action == 8 || (b_action >= 35 && b_action <= 39) ||
                             (b_action == 34 && f.s16(f.o, sf::phase) >= 2);
        const std::int16_t b_frame = f.frame(f.o);
        const double distance = static_cast<double>(lwf(f.rdram, f.k + xf::distance));
        if ((posture() & f.u16(f.o, sf::state_flags) & 0x68u) == 0 ||
            sext(f.s16(f.a, sf::slot_number)) != f.u32(f.o, sf::faced) || !running ||
            b_frame < f.u8(f.o, sf::window_first) || b_frame > f.u8(f.o, sf::window_last) ||
            !(distance < ldf(f.rdram, walk_constant::opponent_distance)) ||
            abs_s32(f.angle_diff(f.heading(f.a), f.heading(f.o))) < 683) {
            return;
        }
        const std::int32_t side = f.angle_diff(f.heading(f.a), f.heading_to_opponent());
        if (side >= -1535 && side <= -228) {
            f.or16(f.o, sf::action_options, 0x0200);
        }
    }

    void run_on() const {
        step();
        f.contact_push(f.a, fb::four);
        f.motion_step(f.a, fb::one, 0, 34);
        if (f.frame() >= f.u8(f.a, sf::range_first)) {
            pass_opponent();
        }
        if (f.frame() == 11 && (f.held() & 0x20u) == 0) {
            f.set_animation(f.a, 6907, 1);
            f.advance();
        }
        if (f.frames_left() < 1) {
            f.set_phase(2);
        }
    }
};

struct Direction {
    const HandlerFrame& f;
    const std::uint32_t out;

    std::uint16_t posture() const { return f.u16(f.a, sf::state_flags); }
    std::uint16_t steps() const { return f.u16(f.a, sf::move_flags); }
    void mark(std::uint16_t bits) const { f.or16(f.a, sf::move_flags, bits); }
    void store(std::int32_t h) const { f.put32(out, 0, static_cast<std::uint32_t>(h)); }
    void set_side(std::int32_t s) const { f.put16(f.a, sf::target_code, s); }

    // The neighbouring side of the side number: one down (marked in +0x60 bit 2) or one up.
    void neighbour(bool down) const {
        std::int32_t s = f.s16(f.a, sf::ring_quarter);
        if (down) {
            s -= 1;
            f.or16(f.a, sf::body_flags, 0x0004);
        } else {
            s += 1;
        }
        set_side(s & 3);
        store(table_word(f, ring_side_headings, s & 3));
    }

    // Postures 0x08/0x20/0x40 turn toward the held bits; posture 0x10 walks to a neighbouring side.
    bool toward_held() const {
        const std::uint16_t held = f.held();
        if ((posture() & 0x60u) != 0) {
            const auto c = static_cast<std::int32_t>(f.call_routine(func_801443C8, held));
            if (c != -1) {
                mark(0x0010);
                store(table_word(f, side_heading_table_a, c));
                return true;
            }
        }
        if ((posture() & 0x68u) != 0) {
            const auto c = static_cast<std::int32_t>(f.call_routine(func_80144304, held));
            set_side(c);
            store(table_word(f, ring_side_headings, c));
            if (f.call_routine(func_80123004, f.a) == 1) {
                mark(0x2000);
                f.call_routine(func_801509CC, f.a);
            }
        }
        if ((posture() & 0x10u) != 0) {
            const std::uint32_t k = f.call_routine(func_80142EE0, f.a, held);
            if (k == 0) {
                return false;
            }
            neighbour(k == 1);
        }
        return true;
    }

    void toward_opponent() const {
        if ((posture() & 0x08u) != 0) {
            StackFrame frame(f.ctx, 0x20);
            const std::uint32_t point = frame.at(0x10);
            f.call_routine(func_80143B00, f.a + sf::reference_point,
                           static_cast<std::uint32_t>(f.heading_to_opponent()), point);
            const auto k = static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, point, 0));
            set_side(k);
            if (k == -1) {
                set_side(static_cast<std::int32_t>(f.call_routine(func_800F9D88, point)));
                store(f.heading_to_opponent());
                mark(0x0002);
            } else {
                mark(0x0008);
            }
        }
        if ((posture() & 0x10u) != 0) {
            const std::int32_t s = f.s16(f.a, sf::ring_quarter);
            neighbour(f.angle_diff(table_word(f, side_heading_table_b, s), f.heading_to_opponent()) < 0);
            mark(0x0002);
        }
        if ((posture() & 0x60u) != 0) {
            store(f.heading_to_opponent());
        }
    }

    std::uint32_t choose() const {
        f.put16(f.a, sf::move_flags, 0);
        f.clear16(f.a, sf::body_flags, 0x0004);
        f.clear8(f.a, sf::escape_bits, 0x02);
        const std::uint16_t dir = f.held() & 0x0F00u;
        if (dir == 0) {
            f.put16(f.a, sf::move_flags, 0x0004);
        } else if ((posture() & 0x08u) == 0) {
            mark(0x0003);
        } else {
            const auto c = static_cast<std::int32_t>(f.call_routine(func_801443C8, f.held()));
            set_side(c);
            if (c == -1) {
                mark(0x0003);
            } else {
                if (static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, 0, 2)) == c) {
                    return 0; // A already stands at that corner
                }
                mark(0x0009);
            }
        }
        if ((steps() & 0x0002u) != 0 && !toward_held()) {
            return 0;
        }
        if ((steps() & 0x0004u) != 0) {
            toward_opponent();
        }
        if ((steps() & 0x0008u) != 0) {
            store(static_cast<std::int32_t>(f.call_routine(func_80142F20, f.a, sext(f.s16(f.a, sf::target_code)))));
        }
        const float speed = call_f0(f.rdram, f.ctx, func_80142D40, f.a, 0, 2);
        f.call_routine(func_8013F7B8, f.u32(out, 0), bits_of(speed), f.a + sf::step_vector);
        if (f.call_routine(func_8013E35C, f.a, f.a + sf::step_vector, 0xFFFFFFFFu) != 0xFFFFFFFFu) {
            return 0;
        }
        const std::uint32_t m = f.call_routine(func_8013EA60, f.a, 2, f.a + sf::step_vector);
        if (m == 0 || (steps() & 0x0006u) == 0) {
            return 1;
        }
        if ((posture() & 0x10u) != 0) {
            return 0;
        }
        if ((steps() & 0x2000u) != 0 || (posture() & 0x60u) == 0) {
            return 1;
        }
        const std::uint32_t hi = m >> 16;
        return hi == 0 || (hi & 0x000Au) != 0 ? 1 : 0;
    }
};

} // namespace

// Walk handler: a0 = ActionContext. Steps 0-3 start, turn, walk and end the walk; steps 4-6 are
// the run course entered from outside. No result.
void func_80121CE0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0800);
    f.call_routine(func_80148884, f.a);
    const Walk w{f, walk_target_headings + 4u * f.own_slot()};
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: w.start(); break;
    case 1: w.turn(); break;
    case 2: w.walk(); break;
    case 3: w.stop(); break;
    case 4:
        f.set_animation(f.a, 6906, 3);
        f.advance();
        w.run_on();
        break;
    case 5: w.run_on(); break;
    case 6:
        f.contact_push(f.a, fb::four);
        f.motion_step(f.a, fb::one, 0, 34);
        f.land(0);
        break;
    default: break;
    }
}

// Direction choice of the walk: a0 = ActionContext, a1 = address of the slot's target-heading
// word. Rebuilds the step flags +0x5A from the held direction bits and the posture, stores the
// target heading into *a1 and builds the step vector toward it. v0 = 1 when the walk goes on
// (or starts), 0 when it ends or may not start.
void func_80122C50(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx);
    set_result32(ctx, Direction{f, reg32(ctx->r5)}.choose());
}

// Side-line test: a0 = ActorSlot. v0 = 1 when the participant stands beyond the side line of its
// side index +0x84 and faces that side's heading within 966, else 0.
void func_80123004(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x20);
    const std::uint16_t posture = lhu(rdram, a + sf::state_flags);
    const std::int16_t s = lh(rdram, a + sf::target_code);
    const double x = static_cast<double>(lwf(rdram, a + sf::position));
    const double z = static_cast<double>(lwf(rdram, a + sf::position[2]));
    const auto facing = [&](std::uint32_t word, std::int32_t within) {
        const auto d =
            static_cast<std::int32_t>(call(rdram, ctx, func_8013F67C, lw(rdram, word), lw(rdram, a + sf::heading)));
        return abs_s32(d) <= within;
    };
    bool beyond = false;
    if ((posture & 0x08u) != 0) {
        switch (s) {
        case 0: beyond = z > ldf(rdram, walk_constant::side0_z); break;
        case 1: beyond = x > ldf(rdram, walk_constant::side1_x); break;
        case 2: beyond = z < ldf(rdram, walk_constant::side23); break;
        case 3: beyond = x < ldf(rdram, walk_constant::side23); break;
        default: break;
        }
        beyond = beyond && facing(side_heading_table_b + 4u * static_cast<std::uint32_t>(s), 966);
    } else if ((posture & 0x40u) != 0) {
        beyond = s == 2 && z < ldf(rdram, walk_constant::low_side_z) &&
                 facing(side_heading_table_b + 8 /* the quarter-2 heading */, 966);
    }
    set_result32(ctx, beyond ? 1u : 0u);
}

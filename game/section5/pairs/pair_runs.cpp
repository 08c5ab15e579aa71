// 3D play overlay: the pair run. The runner takes its opponent along in one of the two directions
// its side of the ring allows, turns the pair a quarter turn and moves both by the same step
// every frame until the pair meets the ring edge (an edge end, or a collision when somebody
// stands beyond it or the taken participant refuses the edge) or another participant ahead. The
// taken participant mirrors the runner's animations and turns the other way.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::int16_t other_table_run = 17, marked_taken = 18;

struct Allowed {
    std::uint16_t first, second;
};
Allowed allowed(const std::uint8_t* rdram, SlotView a) {
    const auto k = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, a + sf::target_code)));
    return {lhu(rdram, pair_run::first_directions + 2u * k), lhu(rdram, pair_run::second_directions + 2u * k)};
}
std::uint32_t run_directions(const HandlerFrame& f) {
    return pair_run::run_directions + 2u * f.own_slot();
}
std::uint32_t next_animation(const HandlerFrame& f, SlotView p, std::int32_t n) {
    return sext(static_cast<std::int16_t>(f.animation(p) + n));
}

} // namespace

// Runner of a pair run: the direction and its quarter turn (0, 1), the run with its edge, beyond
// and ahead tests (2), the edge end (3, land 0x80) or the collision end (4, land 0x200).
void func_8012FB44(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const std::uint32_t dirs = run_directions(f);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        const bool other_table = f.action(a) == other_table_run;
        f.put16(a, sf::target_code, f.s16(other_table ? b : a, sf::ring_quarter));
        sh(rdram, dirs, lhu(rdram, f.k + context_field::held_recent));
        if (f.call_routine(func_8013000C, a, b, dirs) == 1) {
            f.or16(a, sf::pair_flags, 0x01);
        }
        std::uint32_t id = other_table ? 7218 : 7234;
        if (f.has16(a, sf::pair_flags, 0x01)) {
            id += 8;
        }
        f.set_animation(a, id, 2);
        f.call_routine(func_80145840, a, 0, lhu(rdram, dirs));
        f.advance();
        break;
    }
    case 1:
        f.call_routine(func_80146C28, a, b);
        if (f.frames_left() <= 0) {
            f.set_heading(a, f.angle_sum(f.heading(a), f.has16(a, sf::pair_flags, 0x01) ? 0x400 : -0x400));
            f.set_animation(a, next_animation(f, a, 2), 1);
            const auto code = static_cast<std::int32_t>(f.call_routine(func_80144304, lhu(rdram, dirs)));
            const float s = call_f0(rdram, ctx, func_80142D40, a, 0, 5);
            const std::uint32_t h = lw(rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(code));
            f.call_routine(func_8013F7B8, h, bits_of(s), a + sf::step_vector);
            f.advance();
        }
        break;
    case 2: {
        f.call_routine(func_80142BE0, a, a + sf::step_vector);
        f.call_routine(func_80142BE0, b, a + sf::step_vector);
        const std::uint32_t r = f.call_routine(func_80130488, a, b, lhu(rdram, dirs));
        if (r == 1) {
            f.or16(a, sf::pair_flags, 0x02);
        } else if (r == 2) {
            f.or16(a, sf::pair_flags, 0x04);
        }
        if (f.call_routine(func_801305B4, a, b) == 1) {
            f.or16(a, sf::pair_flags, 0x04);
        }
        if (f.has16(a, sf::pair_flags, 0x02)) {
            if (!f.has8(b, sf::escape_bits, 0x04) && (f.profile_style(b) & 0x2004u) != 4) {
                f.set_animation(a, next_animation(f, a, 2), 3);
                f.advance();
                break;
            }
            f.put16(a, sf::pair_flags, (f.u16(a, sf::pair_flags) & ~0x02u) | 0x04u);
        }
        if (f.has16(a, sf::pair_flags, 0x04)) {
            f.set_animation(a, next_animation(f, a, 4), 3);
            f.set_phase(f.phase() + 2);
        }
        break;
    }
    case 3: f.land(0x80); break;
    case 4: f.land(0x200); break;
    default: break;
    }
}

// Taken participant of a pair run: the runner's animations plus one, the quarter turn the other
// way, and the runner's end flags (bit 1 edge, bit 2 collision); a participant ahead of it ends
// the run through the runner's bit 2.
void func_8012FE74(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.set_animation(a, next_animation(f, b, 1), 3);
        f.advance();
        break;
    case 1:
        if (f.frames_left() <= 0) {
            f.set_heading(a, f.angle_sum(f.heading(a), f.has16(b, sf::pair_flags, 0x01) ? -0x400 : 0x400));
            f.set_animation(a, next_animation(f, b, 1), 1);
            f.advance();
        }
        break;
    case 2:
        if (f.has16(b, sf::pair_flags, 0x02)) {
            f.set_animation(a, next_animation(f, b, 1), 3);
            f.set_phase(f.phase() + 1);
        } else if (f.has16(b, sf::pair_flags, 0x04)) {
            f.set_animation(a, next_animation(f, b, 1), 3);
            f.set_phase(f.phase() + 2);
        } else if (f.call_routine(func_801305B4, a, b) == 1) {
            f.or16(b, sf::pair_flags, 0x04);
        }
        break;
    case 3:
        if (f.action(a) == marked_taken) {
            f.or16(a, sf::state_flags, 0x100);
            f.or16(a, sf::body_flags, 0x2000);
        }
        f.land(f.action(a) == marked_taken ? 0xA56 : 0xA57);
        break;
    case 4: f.land(0); break;
    default: break;
    }
}

// Direction choice of a pair run: a0 = runner (side k at +0x84), a1 = taken participant, a2 =
// address of the u16 direction bits, reduced in place to one of the side's two directions (by
// the input, else away from participants beyond one edge, else by the runner's position). v0 = 1
// for the second direction of the action's table, 0 for the first.
void func_8013000C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t p = reg32(ctx->r6);
    const Allowed t = allowed(rdram, a);
    const auto both = static_cast<std::uint16_t>(t.first | t.second);
    std::uint16_t bits = lhu(rdram, p) & both;
    if ((bits & 0x0F00u) == 0) {
        const auto beyond = static_cast<std::uint16_t>(call(rdram, ctx, func_8013026C, a, b));
        if (beyond == both || beyond == 0) {
            const float x = lwf(rdram, a + sf::position), z = lwf(rdram, a + sf::position[2]);
            switch (lh(rdram, a + sf::target_code)) {
            case 0: bits = x < 0.0f ? 0x200 : 0x100; break;
            case 1: bits = z <= 0.0f ? 0x400 : 0x800; break;
            case 2: bits = x > 0.0f ? 0x100 : 0x200; break;
            case 3: bits = z < 0.0f ? 0x400 : 0x800; break;
            default: break;
            }
        } else {
            bits = (beyond & t.first) != 0 ? t.second : t.first;
        }
    }
    std::uint32_t second;
    if (lh(rdram, a + sf::action) == other_table_run) {
        second = (bits & t.first) != 0 ? 0 : 1;
        bits = second == 0 ? t.first : t.second;
    } else {
        second = (bits & t.second) != 0 ? 0 : 1;
        bits = second == 0 ? t.second : t.first;
    }
    sh(rdram, p, bits);
    set_result32(ctx, second);
}

// Participants beyond the run's edge: a0 = runner, a1 = taken participant. v0 = the direction
// bits (0x0100, 0x0200, 0x0400, 0x0800 OR-ed) toward every other participant in use, in posture
// 0x08 or 0x10, that stands beyond side k's edge.
void func_8013026C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::int16_t k = lh(rdram, a + sf::target_code);
    const double high = ldf(rdram, pair_run::beyond_high), low = ldf(rdram, pair_run::beyond_low);
    const float jx = lwf(rdram, a + sf::reference_point), jz = lwf(rdram, a + sf::reference_point[2]);
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const SlotView q = actor_slot(i);
        if (q == a || q == b || lh(rdram, q + sf::in_use) == -1 || (lhu(rdram, q + sf::state_flags) & 0x18u) == 0) {
            continue;
        }
        const float qx = lwf(rdram, q + sf::reference_point), qz = lwf(rdram, q + sf::reference_point[2]);
        switch (k) {
        case 1:
            if (qx > high) {
                bits |= jz < qz ? 0x800u : 0x400u;
            }
            break;
        case 0:
            if (qz > high) {
                bits |= qx < jx ? 0x200u : 0x100u;
            }
            break;
        case 2:
            if (qz < low) {
                bits |= qx <= jx ? 0x200u : 0x100u;
            }
            break;
        case 3:
            if (qx < low) {
                bits |= jz <= qz ? 0x800u : 0x400u;
            }
            break;
        default: break;
        }
    }
    set_result32(ctx, bits);
}

// Edge test of a pair run: a0 = runner, a1 = taken participant, a2 = direction bits. v0 = 0
// while the runner's joint point 1 is inside the limits for that direction, 1 outside, 2 outside
// with a participant beyond the edge in that direction.
void func_80130488(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t c = reg32(ctx->r6);
    const double jx = lwf(rdram, a + sf::reference_point), jz = lwf(rdram, a + sf::reference_point[2]);
    const double high = ldf(rdram, pair_run::edge_high);
    bool outside = false;
    switch (lh(rdram, a + sf::target_code)) {
    case 1:
    case 3:
        outside = ((c & 0x400u) != 0 && jz < ldf(rdram, pair_run::edge_low_z)) || ((c & 0x800u) != 0 && jz > high);
        break;
    case 0:
    case 2:
        outside = ((c & 0x200u) != 0 && jx < ldf(rdram, pair_run::edge_low_x)) || ((c & 0x100u) != 0 && jx > high);
        break;
    default: break;
    }
    if (!outside) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, (call(rdram, ctx, func_8013026C, a, b) & c & 0xFFFFu) != 0 ? 2 : 1);
}

// Participant ahead of a pair run: a0 = runner, a1 = taken participant. v0 = 1 when another
// participant (not a1) overlaps the runner within a quarter turn of its heading, else 0.
void func_801305B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const auto i = static_cast<std::int32_t>(
        call(rdram, ctx, func_8013E35C, a, 0,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, b + sf::slot_number)))));
    if (i == -1) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t out = frame.at(0x18);
    call(rdram, ctx, func_8013F880, a + sf::reference_point,
         slot_or_scratch(static_cast<std::uint32_t>(i)) + sf::reference_point, out);
    const auto toward = static_cast<std::int32_t>(lw(rdram, out + 0xC));
    const std::int32_t d = angle_difference(static_cast<std::int32_t>(lw(rdram, a + sf::heading)), toward);
    set_result32(ctx, abs_s32(d) < 0x400 ? 1 : 0);
}

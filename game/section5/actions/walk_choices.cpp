// 3D play overlay: the choices a walking participant's input and position make. The input
// choice turns held and newly pressed control bits into another action (a run toward a point,
// the short actions, the close actions 42, 47 and 107); the timed press of a participant in
// posture 0x08 records its result in the step flags; the edge test starts the ring-edge actions
// 156 and 157 when the participant stands in a band its posture selects, facing outward.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

// The limits of the choices and edge bands (doubles of section-5 data).

struct Choice {
    const HandlerFrame& f;

    double d(std::uint32_t low) const { return ldf(f.rdram, walk_constant::cd(low)); }
    std::uint32_t choices() const { return lw(f.rdram, slot_profile(f.rdram, f.a) + profile_field::move_flags); }
    std::uint16_t posture(SlotView p) const { return f.u16(p, sf::state_flags); }
    bool special() const { return lbu(f.rdram, match_type_byte) == 4 && f.s16(f.a, sf::ring_quarter) == 0; }
    bool permission() const { return f.call_routine(func_80133A6C, f.a) != 0; }
    bool replay_permission() const { return f.call_routine(func_80133A34, f.a) != 0; }
    bool facing(std::int32_t h, std::int32_t k) const { return abs_s32(f.angle_diff(h, k)) < 682; }
    void start(std::uint32_t e, std::int32_t k) const {
        f.put16(f.a, sf::target_code, k);
        f.start_action_now(f.a, e);
    }
    // The reach test of func_800F937C (mode on the stack); the heading it found goes to *out.
    bool reach(float r, std::uint32_t mode, std::int32_t* out) const {
        StackFrame frame(f.ctx, 0x20);
        const std::uint32_t h = frame.at(0x18);
        set_stack_arg(f.rdram, f.ctx, 4, mode);
        const bool in = f.call_routine(func_800F937C, f.a, f.o, bits_of(r), h) == 1;
        *out = static_cast<std::int32_t>(lw(f.rdram, h));
        return in;
    }
    // The walk moves to its ending step when a direction bit was newly pressed.
    std::uint32_t step_test() const {
        if ((f.pressed() & 0x0F00u) != 0) {
            f.set_phase(3);
        }
        return 0;
    }

    std::uint32_t run_toward_point() const {
        const std::uint32_t p34 = choices(), mf = f.u16(f.a, sf::move_flags);
        const bool held = (f.held() & 0x8000u) != 0;
        std::int32_t ch = 0;
        if ((p34 & 0x800u) != 0 && (held || f.stick() != 0) && (mf & 0x09u) == 0x01u) {
            ch = 267;
        }
        if ((p34 & 0x200u) != 0 && held && (mf & 0x01u) == 0) {
            ch = 265;
        }
        if ((p34 & 0x400u) != 0 && held && (mf & 0x01u) != 0) {
            ch = 266;
        }
        if (ch == 0) {
            return 2;
        }
        StackFrame frame(f.ctx, 0x40);
        const std::uint32_t point = frame.at(0x10), offset = frame.at(0x20), record = frame.at(0x30);
        const std::uint32_t r =
            f.call_routine(func_80143B00, f.a + sf::reference_point, static_cast<std::uint32_t>(f.heading(f.a)), point);
        f.put16(f.a, sf::side_select, static_cast<std::int32_t>(r));
        if (lbu(f.rdram, match_type_byte) == 4 && r == 0) {
            f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(f.a)), bits_of(100.0f), offset);
            if (static_cast<double>(std::fabs(lwf(f.rdram, point) + lwf(f.rdram, offset))) < d(0x20)) {
                return 2;
            }
        }
        const float reach = (ch == 266 && (p34 & 0x08u) != 0) || (ch == 265 && (p34 & 0x04u) != 0) ? 390.0f : 180.0f;
        const std::uint32_t in =
            f.call_routine(func_8013FB14, f.a + sf::reference_point, point, bits_of(reach), record);
        if (in == 0) {
            return 0;
        }
        if (static_cast<double>(reach - fpr_f32(f.ctx, 0)) > d(0x28)) {
            return 0;
        }
        f.put16(f.a, sf::move_index, ch);
        f.start_action_now(f.a, 122);
        return 1;
    }

    std::uint32_t by_held_bits() const {
        const std::uint16_t k = f.held();
        if ((k & 0x10u) != 0) {
            f.start_action(f.a, 6);
            return 1;
        }
        if ((k & 0x20u) != 0) {
            f.set_phase(4);
            return 1;
        }
        if ((k & 0x4000u) == 0) {
            if ((k & 0x8000u) != 0 && (f.u16(f.k, context_field::held_previous) & 0x8000u) != 0 &&
                (choices() & 0x1800000u) != 0) {
                f.start_action_now(f.a, 83);
                f.set_phase(8);
                return 1;
            }
            return step_test();
        }
        if ((f.u8(f.a, sf::carrying) & 0x01u) != 0) {
            f.start_action(f.a, 8);
            return 1;
        }
        if ((posture(f.a) & 0x20u) == 0) {
            f.start_action(f.a, 7);
            return 1;
        }
        const std::int16_t side = f.s16(f.a, sf::ring_quarter);
        const double distance = static_cast<double>(lwf(f.rdram, f.k + context_field::distance));
        if ((posture(f.o) & 0x10u) != 0 && side == f.s16(f.o, sf::ring_quarter) && distance < d(0x30) &&
            abs_s32(f.angle_diff(
                static_cast<std::int32_t>(lw(f.rdram, side_heading_table_b + 4u * static_cast<std::uint32_t>(side))),
                f.heading_to_opponent())) < 1024) {
            f.start_action_now(f.a, 47);
            return 1;
        }
        if ((posture(f.o) & 0x40u) != 0 && side == 0 && distance < d(0x38) &&
            abs_s32(f.angle_diff(f.heading_to_opponent(), f.heading(f.a))) < 341) {
            f.start_action_now(f.a, 47);
            return 1;
        }
        f.start_action(f.a, 7);
        return 1;
    }

    std::uint32_t choose() const {
        const std::uint16_t a = posture(f.a), b = posture(f.o);
        if ((lw(f.rdram, match_mode_word) & 0x404u) == 0) {
            if ((a & 0x10u) != 0 && (b & 0x20u) != 0 && (f.held() & 0x8000u) != 0 && (choices() & 0x10000u) != 0 &&
                !special()) {
                f.start_action_now(f.a, 127);
                return 1;
            }
            if ((a & 0x08u) != 0 && (b & 0x20u) != 0) {
                const std::uint32_t r = run_toward_point();
                if (r != 2) {
                    return r;
                }
            }
        }
        if ((a & b & 0x48u) != 0 && (choices() & 0x80000u) != 0 && (f.u16(f.a, sf::move_flags) & 0x09u) == 0x01u &&
            (f.pressed() & 0x8000u) != 0 && f.call_routine(func_80124F54, f.a, 0) == 1) {
            f.start_action(f.a, 129);
            return 1;
        }
        const std::uint8_t held_by = f.u8(f.o, sf::hold_bits);
        std::int32_t h = 0;
        if ((a & b & 0x68u) != 0 && (f.held() & 0x4000u) != 0 && (held_by & 0x01u) != 0 && (held_by & 0x10u) == 0 &&
            reach(180.0f, 1, &h) && abs_s32(f.angle_diff(h, f.heading(f.a))) < 512) {
            f.start_action_now(f.a, 42);
            return 1;
        }
        if (f.call_routine(func_801238A8, f.k) == 1) {
            return 1;
        }
        if ((a & 0x68u) == 0) {
            return step_test();
        }
        return by_held_bits();
    }

    // The boundary point along h (written to `point`), its side, and the distance to it.
    std::uint32_t boundary(std::int32_t h, std::uint32_t point, double* distance) const {
        const std::uint32_t side =
            f.call_routine(func_80143B00, f.a + sf::reference_point, static_cast<std::uint32_t>(h), point);
        *distance = static_cast<double>(call_f0(f.rdram, f.ctx, func_8013F880, f.a + sf::reference_point, point, 0));
        return side;
    }
    // f: the coordinate across side s (z for 0 and 2, x for 1 and 3), g the other one.
    float across(std::int32_t s) const { return lwf(f.rdram, f.a + sf::reference_point[(s & 1) != 0 ? 0u : 2u]); }
    float along(std::int32_t s) const { return lwf(f.rdram, f.a + sf::reference_point[(s & 1) != 0 ? 2u : 0u]); }
    std::int32_t heading_word(std::uint32_t table, std::int32_t k) const {
        return static_cast<std::int32_t>(lw(f.rdram, table + 4u * static_cast<std::uint32_t>(k)));
    }

    std::uint32_t edge_08(std::int32_t h) const {
        StackFrame frame(f.ctx, 0x20);
        const std::uint32_t point = frame.at(0x10);
        const std::uint16_t held = f.held();
        double dist = 0;
        if (lbu(f.rdram, match_type_byte) == 4 && (held & 0x0Cu) != 0 && (posture(f.o) & 0x70u) != 0 &&
            boundary(h, point, &dist) == 0 && d(0x50) <= dist && dist <= d(0x58) &&
            static_cast<double>(std::fabs(lwf(f.rdram, point))) < d(0x60)) {
            if (!facing(h, 0)) {
                return 0;
            }
            start(156, 0);
            f.or16(f.a, sf::action_options, 0x04);
            return 1;
        }
        const std::int16_t s = f.s16(f.a, sf::target_code);
        if ((held & 0x08u) != 0 && f.has16(f.a, sf::move_flags, 0x01) && s >= 0 && s <= 3) {
            const double v = static_cast<double>(across(s));
            if (s < 2 ? (d(0x68) <= v && v <= d(0x70)) : (d(0x80) <= v && v <= d(0x78))) {
                f.or16(f.a, sf::move_flags, 0x4000);
                f.call_routine(func_801509CC, f.a);
                start(156, s);
                return 1;
            }
        }
        if ((held & 0x04u) != 0 && replay_permission() && (posture(f.o) & 0x70u) != 0) {
            boundary(h, point, &dist);
            if (d(0x88) <= dist && dist <= d(0x90)) {
                start(156, s);
                return 1;
            }
        }
        return 0;
    }

    std::uint32_t edge_40(std::int32_t h) const {
        const std::uint16_t held = f.held();
        const double x = static_cast<double>(lwf(f.rdram, f.a + sf::position));
        const double z = static_cast<double>(lwf(f.rdram, f.a + sf::position[2]));
        if (permission() && (held & 0x0Cu) != 0 && ldf(f.rdram, walk_constant::ce(0x30)) < z &&
            z < ldf(f.rdram, walk_constant::ce(0x38)) && facing(h, 2048)) {
            start(156, 2);
            f.or16(f.a, sf::action_options, 0x08);
            return 1;
        }
        if ((held & 0x04u) == 0 || !replay_permission() ||
            !(ldf(f.rdram, walk_constant::ce(0x48)) < z && z < ldf(f.rdram, walk_constant::ce(0x40)))) {
            return 0;
        }
        std::int32_t k = -1;
        if (ldf(f.rdram, walk_constant::ce(0x58)) < x && x < ldf(f.rdram, walk_constant::ce(0x50))) {
            k = 3;
        }
        if (ldf(f.rdram, walk_constant::ce(0x60)) < x && x < ldf(f.rdram, walk_constant::ce(0x68))) {
            k = 1;
        }
        if (k == -1 || !facing(h, heading_word(ring_side_headings, k))) {
            return 0;
        }
        start(156, k);
        f.or16(f.a, sf::action_options, 0x02);
        return 1;
    }

    std::uint32_t edge_20(std::int32_t h) const {
        const std::uint16_t held = f.held();
        const std::int16_t s = f.s16(f.a, sf::target_code);
        if ((held & 0x08u) != 0 && (permission() || (lw(f.rdram, match_rule_word) & 0x200u) != 0) &&
            (f.u16(f.a, sf::move_flags) & 0x11u) == 0x01u &&
            ((f.call_routine(func_800F9D88, f.a + sf::reference_point) + 2) & 3u) == static_cast<std::uint32_t>(s)) {
            const double fv = static_cast<double>(std::fabs(across(s)));
            const double gv = static_cast<double>(std::fabs(along(s)));
            if (d(0xA0) < fv && fv < d(0x98) && gv < d(0xA8)) {
                f.or16(f.a, sf::move_flags, 0x4000);
                f.call_routine(func_801509CC, f.a);
                start(157, s);
                return 1;
            }
        }
        if ((held & 0x04u) == 0) {
            return 0;
        }
        const double x = static_cast<double>(lwf(f.rdram, f.a + sf::position));
        const double z = static_cast<double>(lwf(f.rdram, f.a + sf::position[2]));
        if (special()) {
            std::int32_t k = -1;
            if (d(0xB0) < x && x < d(0xB8)) {
                k = 1;
            }
            if (d(0xC8) < x && x < d(0xC0)) {
                k = 3;
            }
            if (k != -1 && facing(h, heading_word(ring_side_headings, k))) {
                start(157, k);
                f.or16(f.a, sf::action_options, 0x01);
                return 1;
            }
        }
        if (!permission()) {
            return 0;
        }
        std::int32_t k = -1;
        if (d(0xD0) < x && x < d(0xD8)) {
            if (d(0xE8) < z && z < d(0xE0)) {
                k = 0;
            }
            if (d(0xF0) < z && z < d(0xF8)) {
                k = 2;
            }
        }
        if (ldf(f.rdram, walk_constant::ce(0x00)) < z && z < ldf(f.rdram, walk_constant::ce(0x08))) {
            if (ldf(f.rdram, walk_constant::ce(0x18)) < x && x < ldf(f.rdram, walk_constant::ce(0x10))) {
                k = 1;
            }
            if (ldf(f.rdram, walk_constant::ce(0x20)) < x && x < ldf(f.rdram, walk_constant::ce(0x28))) {
                k = 3;
            }
        }
        if (k == -1 || !facing(h, heading_word(side_heading_table_b, k))) {
            return 0;
        }
        start(157, k);
        return 1;
    }
};

} // namespace

// Input-driven choice of a walking participant: a0 = ActionContext. v0 = 1 when the held or
// newly pressed control bits set another action or moved the walk to the run (step 4), else 0
// (a newly pressed direction outside postures 0x68 moves the walk to its end, step 3, and
// still gives 0).
void func_80123174(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    const HandlerFrame f(rdram, ctx);
    if (f.has16(f.a, sf::move_flags, 0x20)) {
        f.call_routine(func_80123744, f.a, f.o, f.pressed());
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, Choice{f}.choose());
}

// Timed press of a participant in posture 0x08: a0 = A, a1 = B, a2 = newly pressed bits. Within
// the band around the point of A's side index the press takes the outcome test and records it
// in +0x5A (0x0400 refused, 0x1400 taken by bit 15, 0x0C00 by the others). v0 = 0.
void func_80123744(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t bits = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    set_result32(ctx, 0);
    const RecordAt<ParticipantProfile> p{lw(rdram, a + sf::profile)};
    if ((lhu(rdram, a + sf::state_flags) & 0x08u) == 0 || (lbu(rdram, a + sf::control) & 0x01u) != 0 ||
        (lw(rdram, p + profile_field::style_flags) & 0x2000u) == 0) {
        return;
    }
    const std::int16_t side = lh(rdram, a + sf::target_code);
    const double d = static_cast<double>(call_f0(rdram, ctx, func_8013F880, a + sf::reference_point,
                                                 ring_point_table + 8u * static_cast<std::uint32_t>(side), 0));
    if ((lhu(rdram, a + sf::move_flags) & 0x20u) == 0) {
        return;
    }
    if ((lbu(rdram, a + sf::meter_state) & 0x04u) == 0 && (lbu(rdram, b + sf::meter_state) & 0x04u) != 0) {
        return;
    }
    if ((lw(rdram, a + sf::options_and_move_flags) & 0x488u) == 0x08u && (bits & 0xC030u) != 0 &&
        ldf(rdram, walk_constant::cd(0x40)) <= d && d <= ldf(rdram, walk_constant::cd(0x48))) {
        const std::uint32_t r = call(rdram, ctx, func_80126050, a, 0, 3);
        const std::uint16_t mark = r == 0 ? 0x0400u : (bits & 0x8000u) != 0 ? 0x1400u : 0x0C00u;
        sh(rdram, a + sf::move_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::move_flags) | mark));
    }
}

// Action 107 from the walk: a0 = ActionContext. v0 = 1 when, holding bit 14, A reaches the
// stretched opponent (+0x5C bit 9) within 130.0 and faces it within 511, else 0.
void func_801238A8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const Choice c{f};
    std::int32_t h = 0;
    if ((f.held() & 0x4000u) != 0 && (c.posture(f.a) & c.posture(f.o) & 0x68u) != 0 && (c.posture(f.o) & 0x200u) != 0 &&
        c.reach(130.0f, 0, &h) && abs_s32(f.angle_diff(h, f.heading(f.a))) <= 511) {
        f.start_action_now(f.a, 107);
        f.call_routine(func_801509CC, f.a);
        set_result32(ctx, 1);
        return;
    }
    set_result32(ctx, 0);
}

// Edge test of the walk: a0 = ActionContext, a1 = heading of the coming step. Clears +0x5A bit
// 14; by A's posture (0x08, 0x40, 0x20) starts action 156 or 157 with the side index when A
// stands in one of the posture's edge bands facing outward. v0 = 1 when it started one, else 0.
void func_8012396C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const auto h = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint16_t old = f.u16(f.a, sf::move_flags);
    f.clear16(f.a, sf::move_flags, 0x4000);
    const Choice c{f};
    const std::uint16_t p = c.posture(f.a);
    if ((old & 0x28u) != 0) {
        set_result32(ctx, 0);
    } else if ((p & 0x08u) != 0) {
        set_result32(ctx, c.edge_08(h));
    } else if ((p & 0x20u) != 0) {
        set_result32(ctx, c.edge_20(h));
    } else if ((p & 0x40u) != 0) {
        set_result32(ctx, c.edge_40(h));
    } else {
        set_result32(ctx, 0);
    }
}

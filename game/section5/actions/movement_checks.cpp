// 3D play overlay: the checks of a walking participant's step. Each frame's step moves the
// participant, handles contact with another (the contact step and its facing test), and decides
// from the step flags, the posture bits and the motion step's result whether the walk hands over
// to another action. The boundary test keeps the participant's joint point inside its limits.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace xf = tvn2::play::context_field;

namespace {

// Kept as raw bits because call_routine passes it as an integer argument word in the edge-point
// test.
constexpr std::uint32_t edge_point_bits = 0x425C0000u; // f32 55.0

// Decision chain for one step of the participant f.a. by_motion hands open cases to turn_test, and
// turn_test hands them to closing. A result of 1 means an action was started and the caller must
// stop; 0 means the walk goes on. It holds only a reference to the HandlerFrame, so it must not
// outlive that frame.
struct Checks {
    const HandlerFrame& f;

    void action(std::uint32_t n) const { f.start_action_now(f.a, n); }
    // The phase is written after the start, so the step given here is the one that remains.
    void action_at(std::uint32_t n, std::int32_t step) const {
        f.start_action_now(f.a, n);
        f.set_phase(step);
    }
    bool roped(SlotView p) const { return f.call_routine(func_8014F914, p) != 0; }
    std::uint32_t seize_move() const { return f.call_routine(func_8014A9FC, f.a, f.o); }
    std::int32_t corner(std::uint32_t radius_class) const {
        return static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, 0, radius_class));
    }
    std::int16_t side() const { return f.s16(f.a, sf::target_code); }
    void set_side(std::int32_t s) const { f.put16(f.a, sf::target_code, s); }
    // The options fill the high half and the move flags the low half. Both users mask with values
    // below 0x10000, so only the move flags decide there.
    std::uint32_t flag_word() const {
        return (std::uint32_t{f.u16(f.a, sf::action_options)} << 16) | f.u16(f.a, sf::move_flags);
    }

    // The input start: the directed start from the arrival bits, or action 3 at step 3.
    std::uint32_t input_start(std::uint32_t r) const {
        // The routine gets the high half of the motion result. Its zero answer selects action 3 at
        // step 3, and either way the result is 1, so callers must test nothing further.
        if (f.call_routine(func_80150F8C, f.k, r >> 16) == 0) {
            action_at(3, 3);
        }
        return 1;
    }

    // The closing tests: a corner reached.
    std::uint32_t closing() const {
        const std::uint16_t a = f.u16(f.a, sf::move_flags);
        // Needs bit 0x08 set and bit 0x20 clear: flags 0x08 pass, 0x28 do not.
        if ((flag_word() & 0x28u) == 0x08u) {
            const std::int32_t k = corner(2);
            // The corner must be the side already chosen, and -1 means no corner. When any of
            // these conditions fails, the second corner test below still runs with radius class 0.
            if (k != -1 && k == side() && roped(f.a)) {
                if (f.stick() == 0) {
                    // With a neutral stick, action 10 needs both held bit 0x04 and a nonzero move.
                    // Without them nothing has been changed, and control falls through to the
                    // class 0 test.
                    if ((f.held() & 0x04u) != 0) {
                        const std::uint32_t v = seize_move();
                        if (v != 0) {
                            // The move number is stored before action 10 starts, so it is already
                            // in place when the start runs.
                            f.put16(f.a, move_field::index, static_cast<std::int32_t>(v));
                            action(10);
                            return 1;
                        }
                    }
                } else {
                    f.call_routine(func_801509CC, f.a);
                    action(28);
                    return 1;
                }
            }
        }
        if ((a & 0x08u) == 0) {
            return 0;
        }
        const std::int32_t k = corner(0);
        if (k == -1) {
            return 0;
        }
        // With bit 0x20 or 0x80 the corner becomes the new side and the walk always ends. The
        // order sets the priority: flags 0x1828 give action 25, because 0x800 is tested before
        // 0x1000.
        if ((a & 0xA0u) != 0) {
            set_side(k);
            if ((a & 0x800u) != 0) {
                action(25);
            } else if ((a & 0x1000u) != 0) {
                action(26);
            } else if (roped(f.a)) {
                // This is the bit that swaps front and back in func_800F964C, so action 24 begins
                // with the facing classes unswapped.
                f.clear16(f.a, sf::body_flags, 0x01);
                action(24);
            } else {
                action_at(3, 3);
            }
            return 1;
        }
        // Without bits 0x20 and 0x80 the side is kept, and a corner ends the walk only when it is
        // that same side.
        if (k == side()) {
            action_at(3, 3);
            return 1;
        }
        return 0;
    }

    // The turn test: a side limit reached while turned well off its heading.
    std::uint32_t turn_test(std::uint32_t r) const {
        // Bit 0x04 must be set with 0x02 and 0x08 clear. If neither side matches below, closing()
        // then answers 0, since it needs bit 0x08.
        if ((flag_word() & 0x0Eu) == 0x04u) {
            for (std::uint32_t n = 0; n < 2; ++n) {
                const std::int32_t d = abs_s32(f.angle_diff(
                    f.heading(f.a), static_cast<std::int32_t>(lw(f.rdram, movement_check::side_headings + 4 * n))));
                // A half turn is 2048, so 23 to 2025 leaves out headings within 22 units of the
                // side heading or its opposite. A difference of 1024 passes; 10 and 2040 do not.
                if ((r & lw(f.rdram, movement_check::side_masks + 4 * n)) != 0 && d >= 23 && d <= 2025) {
                    if (f.has16(f.a, sf::state_flags, 0x40) && (r & 1u) != 0) {
                        set_side(2);
                        action(4);
                        return 1;
                    }
                    return input_start(r);
                }
            }
        }
        return closing();
    }

    // Called with a nonzero motion result while walking. The low half of r is tested against the
    // side masks, and the high half is handled as direction input. The tests run in priority order
    // and the first that matches decides.
    std::uint32_t by_motion(std::uint32_t r) const {
        const std::uint16_t a = f.u16(f.a, sf::move_flags), c = f.u16(f.a, sf::state_flags);
        // Sides 0 and 2 share the first mask, sides 1 and 3 the second.
        const std::uint32_t mask = lw(f.rdram, movement_check::side_masks + 4u * (f.u16(f.a, sf::target_code) & 1u));
        if ((a & 0x02u) == 0) {
            return turn_test(r);
        }
        if ((a & 0x20u) != 0) {
            if ((c & 0x40u) != 0) {
                if ((r & 1u) != 0) {
                    set_side(2);
                    action(4);
                    return 1;
                }
                // Beyond this z the participant may take action 56 or 177 or walk on; at or below
                // it the walk ends in action 3 at step 3.
                if (static_cast<double>(lwf(f.rdram, f.a + sf::reference_point[2])) >
                    ldf(f.rdram, walk_constant::high_joint_z)) {
                    if ((r & 0x8000000u) != 0) {
                        f.put32(f.a, sf::hit_animation, 0x980000u);
                        action(56);
                        return 1;
                    }
                    const std::int32_t d = abs_s32(f.angle_diff(0, f.heading(f.a)));
                    // The range is symmetric about a quarter turn: headings less than 46 units
                    // from 0 or from the half turn (2048 - 46 = 2002) let the walk go on.
                    if (d >= 46 && d <= 2002) {
                        // Shifted down by 16 these bits are 0x0100 and 0x0200, the same values
                        // that func_800F9CA4 maps to sides 1 and 3. With neither bit set, action
                        // 177 starts with the side unchanged.
                        if ((r & 0x1000000u) != 0) {
                            set_side(1);
                        }
                        if ((r & 0x2000000u) != 0) {
                            set_side(3);
                        }
                        action(177);
                        return 1;
                    }
                    return 0;
                }
                action_at(3, 3);
                return 1;
            }
            // Bit 0x40 has already returned above, so here this separates posture 0x20 from the
            // rest.
            if ((c & 0x60u) == 0) {
                if ((r & mask) == 0) {
                    return turn_test(r);
                }
                if ((a & 0x80u) != 0 && (a & 0x100u) != 0) {
                    f.put32(f.a, sf::hit_animation, 0x800000u);
                    // The frame test comes first, so func_80133834 runs only during frames below
                    // 20. If it answers 0, action 4 follows with the hit animation word already
                    // written.
                    if (f.frame() < 20 && f.call_routine(func_80133834, f.a, r & 0xFFFFu, sext(side())) != 0) {
                        action(121);
                        return 1;
                    }
                }
                action(4);
                return 1;
            }
            // Posture 0x20.
            const std::uint32_t low = r & 0xFFFFu, hi = r >> 16;
            // r is nonzero on entry, so an empty low half means that the input half holds at least
            // one bit.
            if (low == 0) {
                // The side is stored before the tests below and keeps its new value even when this
                // branch answers 0.
                set_side(static_cast<std::int32_t>(f.call_routine(func_80144304, hi)));
                if ((hi & 0x2800u) == 0x2800u) {
                    action_at(3, 3);
                    return 1;
                }
                const std::uint32_t e = f.call_routine(func_8013F598, static_cast<std::uint32_t>(f.heading(f.a)));
                // The mask keeps the index within eight halfword entries. The input has to share a
                // bit with the entry for the current heading, otherwise the walk goes on.
                if ((hi & lhu(f.rdram, ai::direction_buttons + 2u * (e & 7u))) != 0) {
                    action((hi & 0x0Au) != 0 && (side() & 1) != 0 ? 21 : 22);
                    return 1;
                }
                return 0;
            }
            // The first of the four points, 8 bytes apart, that gives a nonzero answer selects
            // action 23. Only when none does is the side taken from the low half for action 21.
            for (std::uint32_t n = 0; n < 4; ++n) {
                if (f.call_routine(func_8013FB14, f.a + sf::reference_point, movement_check::edge_points + 8 * n,
                                   edge_point_bits, 0) != 0) {
                    action(23);
                    return 1;
                }
            }
            set_side(static_cast<std::int32_t>(f.call_routine(func_80144304, low)));
            action(21);
            return 1;
        }
        if ((c & 0x40u) != 0 && (r & mask) != 0 && (r & 1u) != 0) {
            set_side(2);
            action(4);
            return 1;
        }
        if ((a & 0x10u) != 0) {
            return input_start(r);
        }
        if ((r & mask) == 0) {
            return turn_test(r);
        }
        // From here the posture bits are tried in order: 0x08 wins over 0x10, and 0x10 over 0x60.
        if ((c & 0x08u) != 0) {
            action(4);
            return 1;
        }
        if ((c & 0x10u) != 0) {
            const std::uint32_t v = seize_move();
            if (v != 0 && (f.held() & 0x04u) != 0) {
                std::int32_t s = f.s16(f.a, sf::ring_quarter);
                // Bit 0x04 is cleared first and set again only when the side moves back by one, so
                // it records which of the two cases was taken.
                f.clear16(f.a, sf::body_flags, 0x04);
                if (f.call_routine(func_80142EE0, f.a, r & 0xFFFFu) == 1) {
                    // The mask wraps the step back: quarter 0 gives -1 & 3 = 3, quarter 2 gives 1.
                    s = (s - 1) & 3;
                    f.or16(f.a, sf::body_flags, 0x04);
                }
                set_side(s);
                if (roped(f.a)) {
                    f.put16(f.a, move_field::index, static_cast<std::int32_t>(v));
                    f.or16(f.a, sf::body_flags, 0x1000);
                    action(10);
                    return 1;
                }
            }
            // Reached when the move, the button or the rope test fails. After a failed rope test,
            // the side and bit 0x04 written above stay in place.
            action_at(3, 3);
            return 1;
        }
        if ((c & 0x60u) != 0) {
            return input_start(r);
        }
        return turn_test(r);
    }
};

} // namespace

// Step checks of the walk: a0 = ActionContext, a1 = mode (0 while turning, 1 while walking).
// Moves the participant by its step vector; v0 = 1 when a check set an action (or the step), 0
// when the walk goes on.
void func_801242A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // Read before the first routine call, because the argument registers do not survive calls.
    const std::uint32_t mode = reg32(ctx->r5);
    const Checks k{f};
    const auto result = [&](std::uint32_t v) { set_result32(ctx, v); };
    // The move comes first, so the contact, corner and limit tests below judge the position after
    // the step.
    f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
    if (f.call_routine(func_80124AA8, f.a, mode, f.held()) != 0) {
        result(1);
        return;
    }
    if (f.halted()) {
        k.action_at(3, 3);
        result(1);
        return;
    }
    if (lbu(rdram, match_type_byte) == 4 && f.s16(f.a, sf::ring_quarter) == 0 &&
        (f.u16(f.a, sf::move_flags) & 0xA0u) == 0 && (f.u16(f.a, sf::state_flags) & 0x50u) != 0 &&
        static_cast<double>(lwf(rdram, f.a + sf::position[2])) < ldf(rdram, walk_constant::low_z)) {
        const std::int32_t d = abs_s32(f.angle_diff(1024, f.heading(f.a)));
        // Accepts headings within about 22 units of 1024 or its opposite: heading 1034 gives 10
        // and passes, 1100 gives 76 and does not.
        if (d < 22 || d >= 2026) {
            if (static_cast<double>(std::fabs(lwf(rdram, f.a + sf::position))) < ldf(rdram, walk_constant::centre_x)) {
                f.set_height_bits(f.a, 0x40);
                // Ends the step here with the walk going on; neither the motion step nor the
                // closing tests run.
                result(0);
                return;
            }
            f.set_height_bits(f.a, 0x10);
            // Only differences below 22 or from 2026 up arrive here, so bit 0x04 tells the two
            // directions apart: 10 clears it, 2030 sets it. Control then continues to the motion
            // step.
            f.put16(f.a, sf::body_flags, (f.u16(f.a, sf::body_flags) & ~0x04u) | (d >= 45 ? 0x04u : 0u));
            f.call_routine(func_801509CC, f.a);
        }
    }
    const std::uint32_t r = f.motion_step(f.a, fb::one, 0, 2);
    // While turning, or with an empty motion result, only the corner tests apply.
    result(r == 0 || mode != 1 ? k.closing() : k.by_motion(r));
}

// Contact step: a0 = A, a1 = mode, a2 = control bits. v0 = 1 when the contact with the
// participant A touches set actions, else 0.
void func_80124AA8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t mode = reg32(ctx->r5), bits = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const auto result = [&](std::uint32_t v) { set_result32(ctx, v); };
    const std::uint32_t t = f.call_routine(func_8013E35C, a, 0, 0xFFFFFFFFu);
    if (t == 0xFFFFFFFFu) {
        // Losing contact resets the aim, so func_80124E2C can accept the same participant again at
        // the next contact.
        f.put32(a, sf::aim, 0xFFFFFFFFu);
        result(0);
        return;
    }
    const SlotView ts = slot_or_scratch(t);
    // Bit 0x02 is rebuilt for both on each contact: result bit 0x2 sets it for A, 0x8 for the
    // touched one. The test for actions 79 and 80 below relies on the fresh value.
    f.clear16(a, sf::body_flags, 0x02);
    f.clear16(ts, sf::body_flags, 0x02);
    const std::uint32_t facing = f.call_routine(func_8013FCBC, a, ts);
    if ((facing & 0x2u) != 0) {
        f.or16(a, sf::body_flags, 0x02);
    }
    if ((facing & 0x8u) != 0) {
        f.or16(ts, sf::body_flags, 0x02);
    }
    // In this case the paired action 48 branches that start from A's state bit 0x10 are skipped,
    // and the later tests decide.
    const bool special = lbu(rdram, match_type_byte) == 4 && f.s16(a, sf::ring_quarter) == 0;
    const auto number = [&](SlotView p) { return sext(f.s16(p, sf::slot_number)); };
    // The flags are written after the routine call, so they are the value that remains.
    const auto pair48 = [&](SlotView p, std::uint32_t flags) {
        f.call_routine(func_800F8F88, p, 48);
        f.put32(p, sf::hit_animation, flags);
    };
    if (f.has16(ts, sf::state_flags, 0x800)) {
        if (!f.has16(a, sf::state_flags, 0x10)) {
            f.call_routine(func_801509CC, a);
            f.call_routine(func_801509CC, ts);
            f.start_action(a, 5);
            f.start_action(ts, 5);
            result(1);
            return;
        }
        if (!special) {
            pair48(a, 0x80400);
            pair48(ts, 0x80400);
            // Each becomes the other's holder here, while the later pairing with 0x80200 sets only
            // the touched one's holder.
            f.put32(a, sf::holder, number(ts));
            f.put32(ts, sf::holder, number(a));
            result(1);
            return;
        }
    }
    const std::int16_t t_action = f.action(ts);
    if ((t_action == 79 || t_action == 80) && !f.has16(ts, sf::body_flags, 0x02)) {
        f.call_routine(func_801509CC, a);
        f.start_action(a, 5);
        f.start_action(ts, 80);
        f.put16(ts, sf::phase, 2);
        result(1);
        return;
    }
    if (f.has16(a, sf::move_flags, 0x20) && t_action == 24) {
        f.start_action(a, 5);
        pair48(ts, 4);
        result(1);
        return;
    }
    // Answer 1 turns A into action 161. Answer 2 means A already faces this participant, so the
    // contact is ignored and the step goes on. Only 0 reaches the tests below.
    const std::uint32_t v = f.call_routine(func_80124E2C, a, ts, bits & 0xFFFFu);
    if (v == 1) {
        f.call_routine(func_801509CC, a);
        f.start_action_now(a, 161);
        result(1);
        return;
    }
    if (v != 0) {
        result(0);
        return;
    }
    // A contact with A's own holder during that one's action 29 does not interrupt the walk.
    if (f.has16(a, sf::move_flags, 0x80) && f.u32(a, sf::holder) == t && f.action(ts) == 29) {
        result(0);
        return;
    }
    if (t_action == 29 && f.has16(ts, sf::action_options, 0x01)) {
        result(0);
        return;
    }
    if (f.has16(a, sf::state_flags, 0x10) && (f.u16(ts, sf::state_flags) & 0x81u) == 0 && !special) {
        pair48(a, 0x80200);
        pair48(ts, 0x80400);
        f.put32(ts, sf::holder, number(a));
        result(1);
        return;
    }
    if (mode == 0) { // while turning, the contact stops the step
        // The caller has already moved A by this vector for the current step, so clearing x and z
        // affects moves made from it afterwards. The y part is kept.
        swf(rdram, a + sf::step_vector, 0.0f);
        swf(rdram, a + sf::step_vector[2], 0.0f);
        f.or8(a, sf::escape_bits, 0x02);
        result(0);
        return;
    }
    // Default for a walking A when no earlier rule matched: the walk ends in action 3, with the
    // phase set after the start.
    f.start_action_now(a, 3);
    f.put16(a, sf::phase, 3);
    result(1);
}

// Facing test of the contact: a0 = A, a1 = touched T, a2 = control bits. v0 = 1 when A, holding
// bit 0x04, turns onto T standing stretched (+0x5C bit 9) within 681 of its heading (then +0x14 =
// T's slot); 2 when A already faces T; else 0.
void func_80124E2C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, t{reg32(ctx->r5)};
    const std::uint32_t bits = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t record = frame.at(0x18);
    const auto u16 = [&](SlotView p, SlotField<2> field) { return lhu(rdram, p + field); };
    // The two must share at least one of the state bits 0x68: A 0x48 with T 0x240 leaves 0x40 and
    // passes, A 0x08 with T 0x240 leaves 0.
    if ((u16(a, sf::move_flags) & 0x20u) != 0 || (bits & 0x04u) == 0 ||
        (u16(a, sf::state_flags) & u16(t, sf::state_flags) & 0x68u) == 0 || (u16(t, sf::state_flags) & 0x200u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t t_number = sext(lh(rdram, t + sf::slot_number));
    // The aim was stored by an earlier accepted contact and lasts until contact is lost, so an
    // unbroken contact triggers the turn once.
    if (t_number == lw(rdram, a + sf::aim)) {
        set_result32(ctx, 2);
        return;
    }
    call(rdram, ctx, func_8013F880, a + sf::reference_point, t + sf::reference_point, record);
    const bool turning = (u16(a, sf::move_flags) & 0x8000u) != 0;
    // During a turn the heading being turned to is measured instead of the momentary one. The
    // limit of 681 is just under 60 degrees of a 4096-unit circle, and 681 itself passes.
    const std::uint32_t ref = turning ? lw(rdram, a + sf::target_heading) : lw(rdram, a + sf::heading);
    const auto d = static_cast<std::int32_t>(call(rdram, ctx, func_8013F67C, lw(rdram, record + 12), ref));
    if (abs_s32(d) > 681) {
        set_result32(ctx, 0);
        return;
    }
    sw(rdram, a + sf::aim, t_number);
    if (turning) {
        // Completes the turn at once, so A's heading equals the one the test accepted.
        sw(rdram, a + sf::heading, lw(rdram, a + sf::target_heading));
    }
    set_result32(ctx, 1);
}

// Placement start: a0 = ActionContext. v0 = 0 when the step checks set an action, else 1 when
// the boundary push moved the participant back, else 0.
void func_80124F14(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // An action set by the step checks makes the answer 0 and skips the boundary push, so 0 does
    // not tell whether the walk goes on.
    if (f.call_routine(func_801242A4, f.k, 1) != 0) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, f.call_routine(func_80124F54, f.a, 1) != 0 ? 1u : 0u);
}

// Boundary test: a0 = P, a1 = mode (0 tests, 1 pushes back). By P's side index, v0 = 1 when P's
// joint point lies in the side's band (mode 0) or was pushed back onto its limit (mode 1), else
// 0; a side outside 0-3 gives 0.
void func_80124F54(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t mode = reg32(ctx->r5);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t v = frame.at(0x18);
    const std::int16_t s = lh(rdram, p + sf::target_code);
    // Builds a horizontal vector in the stack frame and shifts P by it; y stays 0.
    const auto push = [&](float x, float z) {
        swf(rdram, v, x);
        swf(rdram, v + 4, 0.0f);
        swf(rdram, v + 8, z);
        call(rdram, ctx, func_80142C74, p, v);
    };
    if ((lhu(rdram, p + sf::state_flags) & 0x40u) == 0) {
        if (s < 0 || s > 3) {
            set_result32(ctx, 0);
            return;
        }
        // Odd sides are limited along x (element 0), even sides along z (element 2).
        const float f = std::fabs(lwf(rdram, p + sf::reference_point[(s & 1) != 0 ? 0u : 2u]));
        const double fd = static_cast<double>(f);
        if (mode == 0) {
            // The lower limit belongs to the band and the upper does not.
            set_result32(
                ctx, fd >= ldf(rdram, walk_constant::test_low) && fd < ldf(rdram, walk_constant::test_high) ? 1u : 0u);
            return;
        }
        if (mode == 1) {
            const double l = ldf(rdram, walk_constant::push);
            // Exactly on the limit counts as pushed: the shift is 0 but the answer is 1.
            if (fd >= l) {
                // The signs differ so that both lead toward the centre. With a limit of 250, side
                // 0 at z = 256 gets -6 and side 2 at z = -256 gets +6.
                const auto inward = static_cast<float>(l - fd), outward = static_cast<float>(fd - l);
                switch (s) {
                case 0: push(0.0f, inward); break;
                case 1: push(inward, 0.0f); break;
                case 2: push(0.0f, outward); break;
                default: push(outward, 0.0f); break;
                }
                set_result32(ctx, 1);
                return;
            }
        }
        set_result32(ctx, 0);
        return;
    }
    // With state bit 0x40 only side 2 has a limit, and it is tested on signed z rather than on the
    // magnitude.
    if (s != 2) {
        set_result32(ctx, 0);
        return;
    }
    const double z = static_cast<double>(lwf(rdram, p + sf::reference_point[2]));
    if (mode == 1) {
        const double m = ldf(rdram, walk_constant::push_z);
        if (z <= m) {
            // m - z is never negative here, so the push raises z up to m: m = -200 and z = -204
            // give +4.
            push(0.0f, static_cast<float>(m - z));
            set_result32(ctx, 1);
            return;
        }
        set_result32(ctx, 0);
        return;
    }
    // Unlike the band above, this one excludes its lower limit and includes its upper. A mode
    // other than 0 or 1 answers 0.
    set_result32(ctx,
                 mode == 0 && z > ldf(rdram, walk_constant::test_z_low) && z <= ldf(rdram, walk_constant::test_z_high)
                     ? 1u
                     : 0u);
}

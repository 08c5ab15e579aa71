// 3D play overlay: the positioning grapple. The doer walks around its opponent on a curved path
// to a spot in front of it or behind it, then performs the bound move or, while button 0x0002
// is held, carries the receiver round in a turning loop until it lets go or the receiver
// struggles free. The receiver has one reversal try per grapple; a reversal turns the pair into
// the grapple start pair 73/74 with the roles exchanged. The two handlers talk through the marks
// of the other side's +0x2BA; the doer keeps its carry distance and heading in CarryOffsetTable.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace hf = tvn2::play::heading_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Grapple bits of the doer.
constexpr std::uint8_t behind = 0x01, opponent_mirrored = 0x02, tried = 0x04, reversed = 0x08,
                       from_opponent_table = 0x10, without_a = 0x20;
// Doer's marks (read by the receiver).
constexpr std::uint16_t goes_ahead = 0x01, was_reversed = 0x02, carry_begun = 0x04, carry_over = 0x20;
// Receiver's marks (read by the doer).
constexpr std::uint16_t let_go = 0x08, struggled_free = 0x10;

constexpr std::uint16_t carry_button = 0x0002;
// Headings are whole-number angle units. The limit is exclusive: a held direction 1535 units from
// the doer's heading still turns the pair, one 1536 away does not.
constexpr std::int32_t carry_turn_limit = 1536, carry_turn = 14;

// Entries are 16 bytes and picked by the low two bits of the slot number, so slot 2 uses byte
// offset 32 and slot 5 would share the entry of slot 1.
std::uint32_t carry_entry(const HandlerFrame& f) {
    return carry_offsets + 16u * (f.own_slot() & 3u);
}

// Step 1 of the doer: the spot in front of or behind O, and the path there.
void choose_spot(const HandlerFrame& f, const StackFrame& frame) {
    std::uint8_t* rdram = f.rdram;
    const bool o_mirrored = f.has16(f.o, sf::body_flags, 0x0001);
    const bool o_lying = f.has16(f.o, sf::state_flags, 0x0400);
    if (o_mirrored) {
        f.or8(f.a, sf::grapple_bits, opponent_mirrored);
    }
    // O's reference point is the usual origin for judging the side. For a lying O it is replaced
    // by the point that func_801400F8 leaves at +0x10 of its result, so that call has to come
    // first.
    std::uint32_t q = (f.o + sf::reference_point).address();
    if (o_lying) {
        const std::uint32_t ellipse = frame.at(0x18);
        f.call_routine(func_801400F8, f.o, ellipse, 0);
        q = ellipse + 0x10;
    }
    const std::uint32_t record = frame.at(0x38);
    f.call_routine(func_8013F880, f.a + sf::reference_point, q, record);
    const auto h = static_cast<std::int32_t>(lw(rdram, record + hf::heading));
    const std::int32_t d = abs_s32(f.angle_diff(f.heading(f.o), h));
    // The side follows from the angle between O's heading and the bearing just measured, and
    // mirroring swaps it: d = 300 means behind for an unmirrored O and in front for a mirrored
    // one. At exactly 1024 neither test holds, so the bit stays unset.
    if ((d < 1024 && !o_mirrored) || (d >= 1025 && o_mirrored)) {
        f.or8(f.a, sf::grapple_bits, behind);
    }
    float distance = 150.0f;
    if (f.has8(f.a, sf::grapple_bits, behind)) {
        if (f.has8(f.a, sf::grapple_bits, without_a)) {
            distance = -130.0f;
        } else if (o_lying && !o_mirrored) {
            distance = -80.0f;
        } else {
            distance = -130.0f;
        }
    }
    // The sign chosen above is for an unmirrored O. Mirrored, the front spot becomes -150 and the
    // one behind +130; the -80 case already excludes mirroring and never gets here.
    if (o_mirrored) {
        distance = -distance;
    }
    const std::uint32_t offset = frame.at(0x48), target = frame.at(0x58);
    swf(rdram, offset, 0.0f);
    swf(rdram, offset + 4, 0.0f);
    swf(rdram, offset + 8, distance);
    swf(rdram, target + 4, lwf(rdram, f.o + sf::position[1]));
    f.call_routine(func_8013FE30, f.o + sf::position, offset, static_cast<std::uint32_t>(f.heading(f.o)), target);
    // The last argument 0 hands the target over to the path routine. Phase 2 of the doer calls the
    // same routine with 1 on each pass and takes a result of 1 as arrival.
    f.call_routine(func_801437E0, f.k, target, 0);
}

// Step 7 of the doer: turning and moving the pair by the held direction, then the loop's end.
void carry_loop(const HandlerFrame& f, const StackFrame& frame) {
    std::uint8_t* rdram = f.rdram;
    const std::uint32_t entry = carry_entry(f);
    // Once the receiver is free, steering and placing stop at once, but the code below still lets
    // the running animation finish before the phase ends.
    if (!f.has16(f.o, sf::marks, struggled_free)) {
        bool turned = false;
        const std::uint32_t code = f.call_routine(func_80144340, f.held());
        if (code != 0) {
            const auto t = static_cast<std::int32_t>(lw(rdram, direction_heading_table + 4u * (code & 0xFu)));
            const std::int32_t e = f.angle_diff(f.heading(f.a), t);
            if (abs_s32(e) < carry_turn_limit) {
                // A difference of 0 counts as positive, so while a direction within the limit is
                // held the step is 14 or -14, never 0.
                const std::int32_t s = e >= 0 ? carry_turn : -carry_turn;
                f.set_heading(f.a, f.angle_sum(f.heading(f.a), s));
                f.set_heading(f.o, f.angle_sum(f.heading(f.o), s));
                const auto kept = static_cast<std::int32_t>(lw(rdram, entry + hf::heading));
                // The stored heading has to turn by the same step as both members. It is what
                // places the doer below, so leaving it behind would turn the bodies while the doer
                // stayed on its old bearing from O.
                sw(rdram, entry + hf::heading, static_cast<std::uint32_t>(f.angle_sum(kept, s)));
                turned = true;
            }
        }
        const std::uint32_t offset = frame.at(0x18);
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, lwf(rdram, entry + hf::distance));
        // O is the pivot: the doer's position is rebuilt from O's position, the kept distance and
        // the kept heading instead of being accumulated, so small errors do not add up over a long
        // carry.
        f.call_routine(func_8013FE30, f.o + sf::position, offset, lw(rdram, entry + hf::heading), f.a + sf::position);
        if (turned) {
            const std::uint32_t step = frame.at(0x28);
            swf(rdram, step, 0.0f);
            swf(rdram, step + 4, 0.0f);
            swf(rdram, step + 8, 0.0f);
            f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(f.a)), fb::two, step);
            // Both members get the same step, which keeps their spacing. They travel only on
            // passes that also turned; without an accepted direction the pair stands still.
            f.call_routine(func_80142BE0, f.a, step);
            f.call_routine(func_80142BE0, f.o, step);
        }
    }
    // The button is looked at only when the loop animation runs out, so releasing it and pressing
    // it again within one loop does not end the carry.
    if (f.frames_left() <= 0) {
        if ((f.held() & carry_button) == 0) {
            f.or16(f.o, sf::marks, let_go);
        }
        if ((f.u16(f.o, sf::marks) & (let_go | struggled_free)) != 0) {
            // The mark and the closing animation are set in the same pass, because the receiver
            // derives its own closing animation from the doer's number as soon as it sees
            // carry_over.
            f.or16(f.a, sf::marks, carry_over);
            f.set_animation(f.a, sext(f.animation(f.a)) + 4, 1);
            f.advance();
        } else {
            f.call_routine(func_80140CF8, f.a, sext(f.animation(f.a)), 1);
        }
    }
    f.put32(f.a, sf::motion_result, f.partner_step(f.a, f.o, 0, fb::one));
}

} // namespace

// Doer of the positioning grapple, ActionContext a0 (phases 0-8).
void func_80146CB0(std::uint8_t* rdram, GuestContext* ctx) {
    // choose_spot and carry_loop keep their scratch vectors in this frame, the highest being the
    // target at 0x58, so its size must cover their offsets as well.
    StackFrame frame(ctx, 0x70);
    const HandlerFrame f(rdram, ctx);
    const bool quick = f.has16(f.a, sf::body_flags, 0x0008); // skips the approach animations
    switch (f.phase()) {
    case 0:
        if (quick) {
            f.set_animation(f.a, 7572, 3);
        } else {
            f.or16(f.a, sf::state_flags, 0x0001);
            f.or16(f.a, sf::body_flags, 0x0100);
            f.set_animation(f.a, f.locomotion_animation(0), 3);
        }
        f.advance();
        break;
    // Falls through so that the first step along the path is taken in the same pass that chose the
    // spot.
    case 1:
        choose_spot(f, frame);
        f.advance();
        [[fallthrough]];
    case 2: {
        f.or16(f.a, sf::state_flags, 0x0001);
        if (!quick) {
            f.or16(f.a, sf::body_flags, 0x0100);
        }
        {
            // The fifth argument goes on the guest stack, as the first four travel in registers.
            // The inner block gives it a frame of its own that closes before the next call.
            StackFrame args(ctx, 0x18);
            set_stack_arg(rdram, ctx, 4, all_joints_but_root);
            f.call_routine(func_8013EC30, f.a, f.o, fb::four, f.a + sf::path_p0);
        }
        const bool arrived = f.call_routine(func_801437E0, f.k, 0, 1) == 1;
        // Path and turn are evaluated as separate statements on purpose of order: folded into the
        // condition, the short circuit would skip turning until the doer had arrived.
        const bool turned = f.turn_toward(f.a, f.heading_to_opponent(), 341, 0x0200);
        if (arrived && turned) {
            if (!quick) {
                f.set_animation(f.a, 7567, 2);
            }
            f.advance();
        }
        break;
    }
    case 3:
        if (f.frames_left() > 0 && !quick) {
            break;
        }
        // Without without_a the grapple heads for the bound move. With it, the button decides now:
        // released starts the pair 57/58 partway in, at phases 3 and 1, and held goes on to the
        // carry in phase 6.
        if (!f.has8(f.a, sf::grapple_bits, without_a)) {
            f.rerun_at_phase(f.a, 0xFFFFFFFFu);
        } else if ((f.held() & carry_button) == 0) {
            f.call_routine(func_800F90F0, f.a, 57, f.o, 58);
            f.set_phase(3);
            f.put16(f.o, sf::phase, 1);
        } else {
            // Measures from O to the doer and stores the result in the doer's carry entry.
            // carry_loop reads heading and distance from there, so this must run before phase 7.
            f.call_routine(func_8013F880, f.o + sf::position, f.a + sf::position, carry_entry(f));
            f.rerun_at_phase(f.a, 6);
        }
        break;
    case 4:
        f.zone_step(f.a, f.o, fb::four, 0);
        if (f.call_routine(func_801476EC, f.a, f.o) == 1) {
            // There is no advance here. The receiver sees was_reversed in its phase 1 and moves
            // both members into the pair 73/74.
            f.or16(f.a, sf::marks, was_reversed);
            f.set_animation(f.a, f.move_animation(f.o, 1), 2);
        } else {
            f.or16(f.a, sf::marks, goes_ahead);
            f.set_animation(f.a, f.move_animation(f.a, 0), 2);
            f.advance();
        }
        break;
    case 5:
        f.zone_step(f.a, f.o, fb::four, 0);
        f.land(0x2480);
        break;
    case 6: {
        f.or16(f.a, sf::marks, carry_begun);
        // Doer animations are spaced so that the receiver's partner animation is always the next
        // number. In front of an unmirrored opponent the doer starts with 7725 + 8 = 7733, loops
        // 7735 and closes with 7739, while the receiver plays 7734, 7736 and 7740.
        std::uint32_t id = f.has8(f.a, sf::grapple_bits, opponent_mirrored) ? 7741 : 7725;
        if (!f.has8(f.a, sf::grapple_bits, behind)) {
            id += 8;
        }
        f.set_animation(f.a, id, 0);
        f.partner_step(f.a, f.o, 0, fb::four);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, sext(f.animation(f.a)) + 2, 0);
            f.advance();
        }
        break;
    }
    case 7: carry_loop(f, frame); break;
    case 8:
        f.shared_motion_step(f.a, f.o);
        f.land(0);
        break;
    default: break;
    }
}

// Receiver of the positioning grapple, ActionContext a0 (phases 0-5).
void func_80147414(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0201);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_8014158C, f.a);
        f.advance();
        [[fallthrough]];
    case 1: {
        // The outcome of the try is not used here. It stays in the doer's grapple bits until
        // func_801476EC reads them in the doer's phase 4, so a press during the approach decides a
        // reversal that shows only later.
        f.call_routine(func_801477A8, f.a, f.o, f.pressed());
        const std::uint16_t theirs = f.u16(f.o, sf::marks);
        if ((theirs & goes_ahead) != 0) {
            f.set_animation(f.a, f.move_animation(f.o, 1), 6);
            f.advance();
        } else if ((theirs & was_reversed) != 0) {
            f.set_animation(f.a, f.move_animation(f.a, 0), 6);
            // The receiver now leads, so it is named first. The new pair is entered partway, at
            // phase 5 for the new leader and phase 2 for the former doer.
            f.start_paired_actions(f.a, 73, f.o, 74);
            f.set_phase(5);
            f.put16(f.o, sf::phase, 2);
            f.count_move_stat(f.a, 1);
        } else if ((theirs & carry_begun) != 0) {
            f.set_animation(f.a, sext(f.animation(f.o)) + 1, 6);
            f.set_phase(3);
        }
        break;
    }
    case 2:
        f.zone_step(f.a, f.o, fb::four, 0);
        f.land(0x1A00);
        break;
    case 3:
        f.partner_step(f.a, f.o, 0, fb::four);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, sext(f.animation(f.o)) + 1, 0);
            f.advance();
        }
        break;
    case 4:
        // Struggling free only sets a mark. The receiver stays in this phase until the doer
        // answers with carry_over at the end of its own loop, which keeps the two closing
        // animations together.
        if (f.call_routine(func_8014426C, f.a, f.pressed(), static_cast<std::uint32_t>(f.stick())) == 1) {
            f.or16(f.a, sf::marks, struggled_free);
        }
        if (f.frames_left() <= 0) {
            if (f.has16(f.o, sf::marks, carry_over)) {
                f.set_animation(f.a, sext(f.animation(f.o)) + 1, 1);
                f.advance();
            } else {
                f.call_routine(func_80140CF8, f.a, sext(f.animation(f.a)), 1);
            }
        }
        f.partner_step(f.a, f.o, 0, fb::four);
        break;
    case 5:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            // Both marks can be set, since carry_loop adds let_go whenever the button is up at the
            // end of a loop, even after a struggle. let_go is tested first, so action 52 then wins
            // over 51.
            if (f.has16(f.a, sf::marks, let_go)) {
                f.start_action_now(f.a, 52);
                f.set_phase(1);
            } else {
                f.or16(f.a, sf::body_flags, 0x0010);
                f.start_action_now(f.a, 51);
            }
        }
        break;
    default: break;
    }
}

// Binds the positioned move of the doer a0 against the receiver a1 from PositionedMoveTable;
// on a reversal also the receiver's (the entry after the doer's, in its own table): v0 = 1 then,
// else 0.
void func_801476EC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint8_t bits = lbu(rdram, a + sf::grapple_bits);
    // The table has eight 16-bit entries: 4 for behind, 2 for a lying receiver, 1 for a mirrored
    // one. Behind a lying, unmirrored receiver gives k = 6, byte offset 12. Multiplying works
    // because behind is bit 0.
    const std::uint32_t k = 4u * (bits & behind) + ((lhu(rdram, b + sf::state_flags) & 0x0400u) != 0 ? 2u : 0u) +
                            ((bits & opponent_mirrored) != 0 ? 1u : 0u);
    const std::uint32_t a_slot = sext(lh(rdram, a + sf::slot_number)), b_slot = sext(lh(rdram, b + sf::slot_number));
    const std::uint32_t table_slot = (bits & from_opponent_table) != 0 ? b_slot : a_slot;
    call(rdram, ctx, func_800FA104, a, table_slot, sext(lh(rdram, positioned_move_table + 2u * k)));
    std::uint32_t v0 = 0;
    if ((bits & reversed) != 0 || (lhu(rdram, b + sf::marks) & struggled_free) != 0) {
        // Reads the move index from the doer's slot, so it has to follow the doer's own binding
        // above.
        call(rdram, ctx, func_800FA104, b, b_slot,
             sext(static_cast<std::int16_t>(lh(rdram, a + move_field::index) + 1)));
        v0 = 1;
    }
    set_result32(ctx, v0);
}

// One reversal try of the receiver a0 (X) against the doer a1 (Y) with the pressed buttons a2:
// marks Y+0x6C bit 0x04 (tried) and, when the move-result test of kind 0 succeeds, 0x08.
void func_801477A8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const SlotView x{reg32(ctx->r4)}, y{reg32(ctx->r5)};
    const std::uint16_t b = static_cast<std::uint16_t>(reg32(ctx->r6));
    const bool x_boosted = (lbu(rdram, x + sf::meter_state) & 0x04u) != 0,
               y_boosted = (lbu(rdram, y + sf::meter_state) & 0x04u) != 0;
    // Of the four boost combinations only an unboosted receiver against a boosted doer is refused.
    // A press turned away by this condition does not use up the try.
    if ((x_boosted || !y_boosted) && (lbu(rdram, x + sf::control) & 0x01u) == 0 &&
        (lbu(rdram, y + sf::grapple_bits) & tried) == 0 && (b & 0xC030u) != 0) {
        // Stored before the test runs, so a failed try counts too and later presses in this
        // grapple are ignored.
        sb(rdram, y + sf::grapple_bits, static_cast<std::uint8_t>(lbu(rdram, y + sf::grapple_bits) | tried));
        if (call(rdram, ctx, func_80126050, x, 0, 0) != 0) {
            sb(rdram, y + sf::grapple_bits, static_cast<std::uint8_t>(lbu(rdram, y + sf::grapple_bits) | reversed));
        }
    }
}

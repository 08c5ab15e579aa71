// 3D play overlay: the hold and escape handlers. The holder keeps the held participant in a
// lock while nothing ends it; the held participant takes damage every 31 steps, mashes to run
// its hold counter down, may drag the pair toward the ring edge, may reach the edge (which
// breaks the hold under the match rules) or gives up. The two talk through the holder's +0x2BA.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

namespace {

// Holder's marks.
constexpr std::uint16_t released = 0x01, escaped = 0x02, at_edge = 0x04, gave_up = 0x08, broken = 0x10, over = 0x20,
                        stick_copy = 0x100, kind14 = 0x200;
// Held participant's own marks.
constexpr std::uint16_t tick_tested = 0x80, kind14_tested = 0x400;
// ended_marks joins the five endings 0x01 to 0x10 with kind14 (0x200). It leaves out over (0x20),
// which the holder adds only once one of them is set. ended_or_broken adds stick_copy (0x100) to
// that set and nothing else.
constexpr std::uint16_t ended_marks = 0x21F, ended_or_broken = 0x31F;

constexpr std::int32_t tick_steps = 31;

// The hurt value of the body part that the descriptor d names, for participant p.
float hurt(const HandlerFrame& f, SlotView p, RecordAt<MoveDescriptor> d) {
    const auto part = static_cast<std::int8_t>(lbu(f.rdram, d + descriptor_field::worn_factor));
    return lwf(f.rdram, p + sf::factors[static_cast<std::uint32_t>(static_cast<std::int32_t>(part))]);
}

// The mode bit 0x100 answers for both participants, the state flag only for f.a, so the two sides
// of one pair can get different answers.
bool in_play(const HandlerFrame& f) {
    return (lw(f.rdram, match_mode_word) & 0x100u) != 0 || f.has16(f.a, sf::state_flags, 0x0008);
}
// The bytes are ANDed first, so bit 0x08 must be set in both: 0x08 with 0x0C passes, 0x08 with
// 0x04 does not.
bool both_active(const HandlerFrame& f) {
    return ((f.u8(f.a, sf::control) & f.u8(f.o, sf::control)) & 0x08u) != 0;
}

// The shared motion, except while the descriptor keeps the pair still up to frame mark +0x2D9.
void hold_motion(const HandlerFrame& f, std::uint32_t flags) {
    // The mark itself still counts as standing still: with a mark of 20 the motion starts at frame
    // 21.
    if ((flags & 0x400000u) != 0 && f.frame() <= f.record_byte(f.a, animation_field::mark_11)) {
        return;
    }
    f.shared_motion_step(f.a, f.o);
}

// An ending that both sides act on needs both words: the holder picks its ending from its own
// marks, and held_release tests the held participant's copy.
void set_both(const HandlerFrame& f, std::uint16_t bits) {
    f.or16(f.a, sf::marks, bits);
    f.or16(f.o, sf::marks, bits);
}

// Presses come first, then the early endings, the damage tick, the drift, the edge and last the
// holder's over mark. The holder's marks are read again along the way, so an ending set early in a
// step stops the later ones that test for it.
void held_step(const HandlerFrame& f, RecordAt<MoveDescriptor> d, std::uint32_t flags) {
    std::uint8_t* rdram = f.rdram;
    const std::uint32_t mode = lw(rdram, match_mode_word);
    f.call_routine(func_80144214, f.a, f.pressed());
    // A counter below zero does not free the participant by itself. A nonzero stick puts it back
    // to 0 and the hold goes on; otherwise the holder is marked escaped, unless another ending
    // came first.
    if (f.s16(f.a, sf::press_counter) < 0) {
        if (f.stick() != 0) {
            if (in_play(f)) {
                f.or8(f.a, sf::hold_bits, 0x08);
            }
            f.put16(f.a, sf::press_counter, 0);
        } else if ((f.u16(f.o, sf::marks) & ended_marks) == 0) {
            f.or16(f.o, sf::marks, escaped);
        }
    }
    // A counter still negative here always comes with an ending on the holder, so this block
    // really runs for counters 0 to 4. The holder's stick_copy closes it too.
    if (f.s16(f.a, sf::press_counter) < 5 && (f.u16(f.o, sf::marks) & ended_or_broken) == 0) {
        if ((mode & 0x10u) != 0 && (flags & 0x80u) != 0 && both_active(f) && in_play(f)) {
            // This test must stay ahead of the next one, because it may set the hold bit 0x08 that
            // the next one requires. Marking gave_up twice in a step changes nothing.
            if ((f.profile_style(f.o) & 0x4u) != 0 && f.has8(f.o, sf::meter_state, 0x04) && f.chance(250)) {
                f.or8(f.a, sf::hold_bits, 0x08);
                set_both(f, gave_up);
            }
            if (f.s16(f.a, sf::meter2) < 91 && hurt(f, f.a, d) <= 0.0f && f.has8(f.a, sf::hold_bits, 0x08)) {
                set_both(f, gave_up);
            }
        }
        // The holder's marks are not read again here, so kind14 can join a gave_up of the same
        // step. Both lead to the same animations, 4 for the holder and 5 for the held side.
        if ((flags & 0x4000u) != 0 && (f.profile_style(f.a) & 0x8000000u) != 0 &&
            !f.has8(f.a, sf::carried_flags, 0x01) && !f.has16(f.a, sf::marks, kind14_tested) &&
            hurt(f, f.a, d) <= 0.0f) {
            // Marked before the result is asked for, so a failed attempt is not repeated on the
            // next step.
            f.or16(f.a, sf::marks, kind14_tested);
            if (f.move_result(f.a, 0, 14)) {
                f.or8(f.a, sf::carried_flags, 0x01);
                f.or16(f.o, sf::marks, kind14);
            }
        }
    }
    // One word per slot, zeroed in phase 0 of the held handler. It keeps counting after an ending
    // is marked, so a tick can still land while the holder plays out its animation.
    const std::uint32_t tick = hold_ticks + 4u * f.own_slot();
    sw(rdram, tick, lw(rdram, tick) + 1);
    // Counting from 0 and resetting on a match puts the ticks on steps 31, 62, 93 and so on.
    if (static_cast<std::int32_t>(lw(rdram, tick)) == tick_steps) {
        f.apply_move(f.o, f.o, f.a);
        sw(rdram, tick, 0);
        // One attempt per hold, spent on the first tick that finds none of the 0x31F marks on the
        // holder. A tick blocked by those marks leaves the attempt for a later one.
        if ((f.u16(f.o, sf::marks) & ended_or_broken) == 0 && !f.has16(f.a, sf::marks, tick_tested)) {
            f.or16(f.a, sf::marks, tick_tested);
            if ((mode & 0x18u) == 0x18u && (flags & 0x80u) != 0 && in_play(f) && both_active(f) &&
                f.move_result(f.a, 0, 8)) {
                set_both(f, gave_up);
            }
        }
    }
    // A new press opens the drift, but the buttons held down are what is passed on, since they
    // choose the turn direction.
    if ((flags & 0x200000u) == 0 && (f.pressed() & 0xC03Fu) != 0) {
        f.call_routine(func_80148360, f.a, f.o, f.held());
    }
    // With flag 0x400000 the held side takes no shared step here and so cannot reach the edge
    // either.
    if ((flags & 0x400000u) == 0) {
        const std::uint32_t r = f.shared_motion_step(f.a, f.o);
        f.put32(f.a, sf::motion_result, r);
        if (r != 0 && (f.u16(f.o, sf::marks) & ended_marks) == 0 && (mode & 0x02u) != 0 &&
            (f.u16(f.a, sf::state_flags) & 0x60u) == 0 && (flags & 0x100u) != 0) {
            // Under mode bit 0x10000 the edge alone is not enough: one of the low four buttons
            // must be pressed in the same step. Without the press no mark is set, and a later step
            // can try again.
            if ((mode & 0x10000u) != 0) {
                if ((f.pressed() & 0x000Fu) != 0) {
                    f.or16(f.o, sf::marks, at_edge);
                    f.call_routine(func_800FBC98, f.a, 0);
                    if (static_cast<std::int8_t>(lbu(rdram, points_setting_0)) == 4) {
                        f.call_routine(func_800EF834);
                    }
                }
            } else {
                f.or16(f.o, sf::marks, at_edge);
                if (both_active(f)) {
                    f.call_routine(func_800EF834);
                }
            }
        }
    }
    // Read after everything above, so it includes endings set in this step. Nothing below runs
    // until the holder has chosen its own ending and set over.
    const std::uint16_t theirs = f.u16(f.o, sf::marks);
    if ((theirs & over) != 0) {
        if ((flags & 0x80u) != 0 && (theirs & 0x0Cu) == 0 && both_active(f)) {
            f.call_routine(func_800EFBAC);
        }
        if ((theirs & escaped) != 0 && in_play(f)) {
            f.or8(f.a, sf::hold_bits, 0x08);
        }
        // Same priority as the holder's 6, 4 and 2, each one higher, so the two animations belong
        // together. Marks 0x2A (over, gave_up, escaped) have no broken bit but do meet 0x208,
        // which gives 5 here and 4 for the holder.
        const std::uint32_t n = (theirs & broken) != 0 ? 7 : (theirs & 0x208u) != 0 ? 5 : 3;
        f.set_animation(f.a, f.move_animation(f.o, n), 0);
        f.advance();
    }
}

void held_release(const HandlerFrame& f, std::uint32_t flags) {
    std::uint8_t* rdram = f.rdram;
    hold_motion(f, flags);
    if (f.has16(f.a, sf::marks, gave_up)) {
        // Eight byte pairs of frame and kind belong to the holder's animation. A frame byte of 0
        // is passed over, so such an entry cannot match frame 0.
        const std::uint32_t pairs = f.call_routine(func_800118C0, sext(f.animation(f.o)));
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint8_t at = lbu(rdram, pairs + 2 * i), kind = lbu(rdram, pairs + 2 * i + 1);
            if (at != 0 && at == f.frame() && kind == 2) {
                f.or16(f.a, sf::result_flags, 0x0020);
            }
        }
        // Covers an animation whose pairs never matched: a give-up still ends with 0x0020 or
        // 0x0001 in the result flags.
        if (f.frames_left() <= 0 && !f.has16(f.a, sf::result_flags, 0x21)) {
            f.or16(f.a, sf::result_flags, 0x0020);
        }
    }
    // The exact comparison ties the award to frame 40; with >= the 100 would be added again on
    // later steps.
    if (f.has16(f.o, sf::marks, kind14) && f.frame() == 40) {
        const std::uint32_t slot = f.own_slot();
        f.add_meter(f.a, 100);
        f.lookup(routine::model_data_first, slot);
        if (f.has8(f.a, sf::carried_flags, 0x02)) {
            f.lookup(routine::model_data_second, slot);
        }
    }
    if (f.frames_left() > 0) {
        return;
    }
    f.settle(f.a);
    if (f.has16(f.a, sf::state_flags, 0x20) || (flags & 0x04u) != 0 || f.has16(f.a, sf::result_flags, 0x01)) {
        f.start_resting_action(f.a);
    } else {
        f.or16(f.a, sf::body_flags, 0x0010);
        f.start_action_now(f.a, 51);
    }
    // Of the low two result bits, the value 1 alone skips the follow-up; 0, 2 and 3 run it.
    if (!(f.has16(f.a, sf::result_flags, 0x01) && !f.has16(f.a, sf::result_flags, 0x02))) {
        f.follow_up(f.o, f.o, f.a, 2);
    }
}

} // namespace

// Holder's handler of the ActionContext a0 (phases 0-2).
void func_80147830(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const auto mark_hold = [&] {
        f.or8(f.a, sf::hold_bits, 0x05);
        if ((f.descriptor_flags(f.a) & 0x08u) != 0) {
            f.or8(f.a, sf::hold_bits, 0x20);
        }
    };
    switch (f.phase()) {
    case 0: {
        f.or8(f.a, sf::hold_bits, 0x05);
        // The table row is chosen by the participant's own slot, while the bind below takes the
        // table_slot byte. The two are separate values.
        const std::uint32_t j = lbu(rdram, follow_up_index_table + moves_per_slot * f.own_slot() +
                                               static_cast<std::uint32_t>(f.s16(f.a, move_field::index)));
        f.bind_slot_move(f.a,
                         static_cast<std::uint32_t>(
                             static_cast<std::int32_t>(static_cast<std::int8_t>(f.u8(f.a, move_field::table_slot)))),
                         follow_up_first + j);
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        // Tested after the bind, so that the flag is that of the follow-up move and not of the
        // move bound before it. This is why phase 0 does not use mark_hold.
        if ((f.descriptor_flags(f.a) & 0x08u) != 0) {
            f.or8(f.a, sf::hold_bits, 0x20);
        }
        f.advance();
        break;
    }
    case 1: {
        mark_hold();
        const std::uint32_t flags = f.descriptor_flags(f.a);
        // Rewritten on each step, so the bit drops as soon as the stick is back at rest. The held
        // side reads it through 0x31F; ended_marks leaves it out, so it neither ends the hold nor
        // prevents a release.
        f.put16(f.a, sf::marks, (f.u16(f.a, sf::marks) & ~stick_copy) | (f.stick() != 0 ? stick_copy : 0));
        if ((flags & 0x400000u) == 0) {
            f.put32(f.a, sf::motion_result, f.shared_motion_step(f.a, f.o));
        }
        if ((f.u16(f.a, sf::marks) & ended_marks) == 0 && ((f.pressed() & 0x10u) != 0 || f.halted())) {
            f.or16(f.a, sf::marks, released);
        }
        // A give-up outranks broken. Clearing the bit makes the test below wait for the end of the
        // animation, and the choice after it becomes 4 instead of 6.
        if (f.has16(f.a, sf::marks, gave_up)) {
            f.clear16(f.a, sf::marks, broken);
        }
        // Only broken cuts the running animation short; the other endings wait until no frames are
        // left.
        if (f.frames_left() > 0 && (f.u16(f.a, sf::marks) & 0x18u) != broken) {
            return;
        }
        if ((f.u16(f.a, sf::marks) & ended_marks) == 0) {
            return;
        }
        // This is the held side's cue to choose its matching animation, so it is set in the same
        // step as the holder's own choice.
        f.or16(f.a, sf::marks, over);
        const std::uint16_t m = f.u16(f.a, sf::marks);
        const std::uint32_t n = (m & broken) != 0 ? 6 : (m & 0x208u) != 0 ? 4 : 2;
        // Action 71 finds its endings at fixed distances from the current animation: 7657 leads to
        // 7659, 7661 or 7663. Other actions take them from the bound move.
        f.set_animation(
            f.a, f.action(f.a) == 71 ? sext(static_cast<std::int16_t>(f.animation(f.a) + n)) : f.move_animation(f.a, n),
            0);
        f.advance();
        break;
    }
    case 2: {
        const std::uint32_t flags = f.descriptor_flags(f.a);
        hold_motion(f, flags);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.call_routine(func_800F9074, f.a);
            if (static_cast<std::int32_t>(f.call_routine(func_8013070C, f.a)) < 49) {
                f.add_meter(f.a, 3);
            }
            if ((flags & 0x02u) != 0 || f.has16(f.a, sf::marks, broken)) {
                f.start_resting_action(f.a);
            } else {
                f.start_action_now(f.a, 51);
            }
        }
        break;
    }
    default: break;
    }
}

// Held participant's handler of the ActionContext a0 (phases 0-2; O is the holder).
void func_80147B20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // Descriptor and flags come from the holder, so both sides follow the rules of one move.
    const RecordAt<MoveDescriptor> d = f.descriptor(f.o);
    const std::uint32_t flags = f.descriptor_flags(f.o);
    const std::int16_t ph = f.phase();
    if (ph == 0 || ph == 1) {
        f.or8(f.a, sf::hold_bits, 0x06);
        if ((flags & 0x08u) != 0) {
            f.or8(f.a, sf::hold_bits, 0x20);
        }
    }
    switch (ph) {
    case 0:
        f.set_animation(f.a, f.move_animation(f.o, 1), 1);
        sw(rdram, hold_ticks + 4u * f.own_slot(), 0);
        f.put16(f.a, sf::press_counter, static_cast<std::int32_t>(f.count_value(f.a, f.o, 3)));
        f.call_routine(func_80144020_s5, f.a, 0, 0);
        if ((flags & 0x80u) != 0 && in_play(f) && both_active(f)) {
            f.call_routine(func_800EF698, 4, 0);
        }
        f.advance();
        break;
    case 1: held_step(f, d, flags); break;
    case 2: held_release(f, flags); break;
    default: break;
    }
}

// Drift of the held participant a0 and its holder a1 toward the nearer ring side, and their
// turn by the held buttons a2 (0x200 one way, 0x100 the other): a0 orbits a1.
void func_80148360(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t w = reg32(ctx->r6);
    StackFrame frame(ctx, 0x40);
    // Without the holder's state flag 0x0008 there is neither drift nor turn.
    if ((lhu(rdram, b + sf::state_flags) & 0x0008u) == 0) {
        return;
    }
    const float x = lwf(rdram, a + sf::position), z = lwf(rdram, a + sf::position[2]);
    float vx = 0.0f, vz = 0.0f;
    // Only the axis with the larger distance gets a push, and a tie goes to x. At x = -300, z =
    // 120 the push is (-2.5, 0).
    if (std::fabs(x) >= std::fabs(z)) {
        vx = x < 0.0f ? -2.5f : 2.5f;
    } else {
        vz = z < 0.0f ? -2.5f : 2.5f;
    }
    float factor;
    const std::int16_t action = lh(rdram, a + sf::action);
    if (action == 76) {
        const RecordAt<MoveDescriptor> d = readable_descriptor(lw(rdram, b + move_field::descriptor));
        const auto index =
            static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, d + descriptor_field::worn_factor)));
        const float h = lwf(rdram, a + sf::factors[static_cast<std::uint32_t>(index)]);
        factor = static_cast<float>(static_cast<double>(h) * ldf(rdram, drift_constant::held_factor));
    } else {
        // The sum is made in float, the product in double, and the result is rounded back to
        // float. Other widths can change the last bits of the position.
        factor = static_cast<float>(static_cast<double>(lwf(rdram, a + sf::factors) + lwf(rdram, a + sf::factors[1])) *
                                    ldf(rdram, drift_constant::hurt_factor));
    }
    vx *= factor;
    vz *= factor;
    if (action == 97 && (lbu(rdram, b + sf::meter_state) & 0x04u) != 0) {
        vx = static_cast<float>(static_cast<double>(vx) * ldf(rdram, drift_constant::boosted));
        vz = static_cast<float>(static_cast<double>(vz) * ldf(rdram, drift_constant::boosted));
    }
    // Both bodies are given the same vector, so the drift does not pull the pair apart.
    const std::uint32_t v = frame.at(0x18);
    swf(rdram, v, vx);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, vz);
    call(rdram, ctx, func_80142C74, a, v);
    call(rdram, ctx, func_80142C74, b, v);
    std::int32_t s;
    // 0x200 wins when both buttons are held. With neither, the drift is kept and the turn is
    // skipped.
    if ((w & 0x200u) != 0) {
        s = -11;
    } else if ((w & 0x100u) != 0) {
        s = 11;
    } else {
        return;
    }
    for (const SlotView p : {a, b}) {
        sw(rdram, p + sf::heading,
           call(rdram, ctx, func_8013F500, lw(rdram, p + sf::heading), static_cast<std::uint32_t>(s)));
    }
    // out reuses the bytes of the drift vector, which both moves have finished with, while r needs
    // its own space. The positions are read after the drift, so the orbit starts from the moved
    // places.
    const std::uint32_t r = frame.at(0x28), out = frame.at(0x18);
    call(rdram, ctx, func_8013FB14, b + sf::position, a + sf::position, 0, r);
    call(rdram, ctx, func_8013FE30, b + sf::position, r, static_cast<std::uint32_t>(s), out);
    // Only x and z are copied, as raw words, so the height of a0 stays as it was.
    sw(rdram, a + sf::position, lw(rdram, out));
    sw(rdram, a + sf::position[2], lw(rdram, out + 8));
}

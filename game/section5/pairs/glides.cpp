// 3D play overlay: the glide-in handlers, in which a participant glides in six frames to a
// point fixed relative to its opponent or the ropes while turning to a target heading and then
// lands its move in contact, and the circling pair, in which the leader travels around the
// follower on a curved path and both then play a list of paired animations, signalling each
// other through the leader's +0x2BA flags.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// The same six is also written as the divisor of the turn per step in glide_setup and as the limit
// of 5 in func_80145098, so all three have to change together.
constexpr std::uint32_t glide_steps = 6;
// Leader's marks on +0x2BA.
constexpr std::uint16_t circled = 0x01, follower_won = 0x02, cut_short = 0x04, short_list = 0x08, finishing = 0x10;

// The mask keeps the table index within 0 to 3 whatever the stored quarter holds; a stored -1, for
// example, reads entry 3.
std::int32_t quarter_heading(const HandlerFrame& f, SlotView p) {
    return static_cast<std::int32_t>(
        lw(f.rdram, side_heading_table_b + 4u * (static_cast<std::uint32_t>(f.s16(p, sf::ring_quarter)) & 3u)));
}

// out = base + (vx, 0, vz) turned by h.
void rotated(const HandlerFrame& f, std::uint32_t scratch, FieldAt<4> base, float vx, float vz, std::int32_t h,
             std::uint32_t out) {
    // The offset goes through guest memory because the guest routine takes addresses. Scratch must
    // therefore offer 12 writable bytes, and its old contents are lost.
    swf(f.rdram, scratch, vx);
    swf(f.rdram, scratch + 4, 0.0f);
    swf(f.rdram, scratch + 8, vz);
    f.call_routine(func_8013FE30, base, scratch, static_cast<std::uint32_t>(h), out);
}

// Copies the three coordinates as raw words, so no float conversion touches their bits.
void copy_point(const HandlerFrame& f, FieldAt<4> from, std::uint32_t to) {
    for (std::uint32_t w = 0; w < 12; w += 4) {
        f.put32(to, w, f.u32(from.address(), w));
    }
}

// A point on the ring-quarter axis: x for odd quarters, z for even ones, +-d.
void on_axis(const HandlerFrame& f, std::uint32_t point, std::int16_t quarter, float d) {
    // Quarter 0 gives z = d, 1 gives x = d, 2 gives z = -d and 3 gives x = -d. Just that one
    // coordinate is overwritten, so the caller has to fill the point first.
    const std::uint32_t q = static_cast<std::uint32_t>(quarter) & 3u;
    swf(f.rdram, point + ((q & 1u) != 0 ? 0u : 8u), q < 2 ? d : -d);
}

// The glide set-up: end point, target heading, animation, step vector and turn per step.
void glide_setup(const HandlerFrame& f) {
    // Two 12-byte points live in this frame: w at 0x18 is the end point and v at 0x28 is scratch
    // for the offset to be turned. They don't overlap.
    StackFrame frame(f.ctx, 0x40);
    const std::uint32_t w = frame.at(0x18), v = frame.at(0x28);
    const std::uint32_t own = f.u32(f.a, sf::flag_word), theirs = f.u32(f.o, sf::flag_word);
    const FieldAt<4> o_point = f.o + sf::reference_point, a_point = f.a + sf::reference_point;
    const std::int16_t act = f.action(f.a);
    std::uint32_t id = 0;
    std::uint32_t option = 3;
    bool glide = true;
    std::int32_t goal = 0;
    // Actions 143 and 158 choose the variant from their own flag word. The other side reads the
    // same bits from its opponent's word, so both arrive at matching animations, such as 6972 with
    // 6973 or 8170 with 8171.
    if (act == 143 || act == 158) {
        if ((own & 0x20000u) != 0) {
            goal = quarter_heading(f, f.o);
            if ((own & 0x4000000u) != 0) {
                rotated(f, v, o_point, 0.0f, -50.0f, goal, w);
                id = 6972;
            } else {
                rotated(f, v, o_point, 0.0f, -77.0f, goal, w);
                // The move has to be bound before its animation 0 is read on the next line. The
                // opponent's set-up later takes animation 1 of this same move.
                f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), 154);
                id = f.move_animation(f.a, 0);
            }
        } else if (f.has16(f.o, sf::state_flags, 0x40)) {
            if ((own & 0x4000000u) != 0) {
                rotated(f, v, o_point, 0.0f, -90.0f, f.heading(f.a), w);
                goal = wrap_angle(static_cast<std::uint32_t>(f.heading(f.o) + 2048));
                id = 8258;
                // This mark is left on the opponent, whose handler func_801447F4 reads it as its
                // own option. It selects the height bits at the end of the glide and the zone step
                // used in contact. The 0x2 mark below works the same way and also reverses the
                // opponent's target heading.
                f.or16(f.o, sf::action_options, 0x4);
            } else {
                copy_point(f, a_point, w);
                goal = f.heading_to_opponent();
                id = (own & 0x80u) != 0 ? 8262 : 8260;
                if (id == 8260) {
                    f.or16(f.o, sf::action_options, 0x2);
                }
            }
        } else {
            // The end point keeps the opponent's coordinates except on the axis of this
            // participant's quarter, which is set to 345 or -345. With quarter 3, x becomes -345
            // and z stays the opponent's.
            copy_point(f, o_point, w);
            on_axis(f, w, f.s16(f.a, sf::ring_quarter), 345.0f);
            goal = quarter_heading(f, f.a);
            id = (own & 0x80u) != 0 ? 8172 : 8170;
        }
    } else if ((theirs & 0x20000u) != 0) {
        // This side stays in place, but the glide step still runs six times and adds the step
        // vector each time. The vector has to be zeroed here, or values left from earlier would
        // move the participant. The turn is still made.
        glide = false;
        for (std::uint32_t k = 0; k < 3; ++k) {
            f.put32(f.a, sf::step_vector[k], 0);
        }
        goal = quarter_heading(f, f.a);
        if ((theirs & 0x4000000u) != 0) {
            id = 6973;
            option = 6;
        } else {
            f.call_routine(func_800F955C, f.a);
            id = f.move_animation(f.o, 1);
            option = 2;
        }
    } else if (f.has16(f.a, sf::state_flags, 0x40)) {
        // Takes the animation paired with the one the opponent is already playing, for instance
        // 8259 for 8258, so the opponent's set-up must have run first.
        id = sext(static_cast<std::int16_t>(f.animation(f.o) + 1));
        if ((theirs & 0x4000000u) != 0) {
            copy_point(f, a_point, w);
            goal = f.heading(f.a);
        } else {
            // The offset is turned by the heading the opponent is going to reach, not the one it
            // has now, because the opponent may still be turning. Its set-up must have stored that
            // goal already.
            rotated(f, v, o_point, 0.0f, 125.0f, f.s32(f.o, sf::goal_heading), w);
            goal = f.heading(f.o);
            if (f.has16(f.a, sf::action_options, 0x2)) {
                goal = wrap_angle(static_cast<std::uint32_t>(goal + 2048));
            }
        }
    } else {
        copy_point(f, a_point, w);
        on_axis(f, w, f.s16(f.o, sf::ring_quarter), 190.0f);
        goal = quarter_heading(f, f.o);
        if ((theirs & 0x80u) == 0) {
            // A full turn is 4096 units, so adding 2048 makes the participant face the opposite
            // way.
            goal = wrap_angle(static_cast<std::uint32_t>(goal + 2048));
            id = 8171;
        } else {
            id = 8173;
            // Option 0x1 makes func_801447F4 pass no push directions to the shared motion.
            f.or16(f.a, sf::action_options, 0x1);
        }
    }
    f.put32(f.a, sf::goal_heading, static_cast<std::uint32_t>(goal));
    if (glide) {
        f.call_routine(func_800F9538, f.a, w, glide_steps);
    }
    f.set_animation(f.a, id, option);
    // The division drops the remainder: a difference of 1000 gives 166 per step, or 996 after six.
    // The missing 4 units are made up when func_80145098 copies the goal heading at the end.
    f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(f.angle_diff(goal, f.heading(f.a)) / 6));
    f.put16(f.a, sf::glide_counter, 0);
}

// The glide step: true once the six steps are done (the heading snaps to the goal).
bool glide_step(const HandlerFrame& f) {
    return f.call_routine(func_80145098, f.k) == 1;
}

// Phases 0 and 1 of a glide-in handler; true when phase 2 is reached in this call.
bool glide_in(const HandlerFrame& f, void (*on_end)(const HandlerFrame&)) {
    // Set-up and the first glide step share one call, since phase 0 runs straight on into phase 1.
    // Six calls move the participant, the seventh snaps the heading, runs on_end once and
    // advances. That call still returns false, so the caller's contact work starts on the eighth.
    if (f.phase() == 0) {
        glide_setup(f);
        f.set_phase(1);
    }
    if (f.phase() == 1) {
        if (glide_step(f)) {
            if (on_end != nullptr) {
                on_end(f);
            }
            f.advance();
        }
        return false;
    }
    return f.phase() == 2;
}

// Returns the signed 16-bit animation id at the list cursor and moves the cursor on by one entry.
// Every call consumes an entry, so it must be called once per animation change.
std::uint32_t next_list_entry(const HandlerFrame& f) {
    const std::uint32_t at = f.u32(f.a, sf::leader_list);
    f.put32(f.a, sf::leader_list, at + 2);
    return sext(lh(f.rdram, at));
}

std::uint32_t glide_landing(std::int16_t animation) {
    switch (animation) {
    case 8173:
    case 8263: return 0x251;
    case 6973: return 0x24F;
    case 8171:
    case 8261: return 0x250;
    case 8259: return 0x259;
    default: return 0x200;
    }
}

} // namespace

// Glide-in handler of the ActionContext a0 that lands with flags 0.
void func_80144710(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    if (!glide_in(f, nullptr)) {
        return;
    }
    // Bits 0x2 and 0x4 were put on the opponent by this side's own glide_setup, so they tell which
    // variant was chosen there.
    if (f.has16(f.o, sf::action_options, 0x6)) {
        f.zone_step(f.a, f.o, fb::four, 0, 2);
    } else {
        f.shared_motion_step(f.a, f.o);
    }
    f.land(0);
}

// Glide-in handler of the ActionContext a0 with the ring-side motion and landing by animation.
void func_801447F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // Set before the early return below, so the flag is also raised on each call of the glide
    // itself.
    f.or16(f.a, sf::state_flags, 0x100);
    const bool landing = glide_in(f, [](const HandlerFrame& g) {
        if (g.has16(g.a, sf::action_options, 0x6)) {
            g.set_height_bits(g.a, 0x20);
        }
    });
    if (!landing) {
        return;
    }
    if (f.has16(f.a, sf::action_options, 0x4)) {
        // The push directions apply through frame 16 and are 0 from frame 17 on.
        f.zone_step(f.a, f.o, fb::six, f.frame() <= 16 ? 3072 : 0);
    } else if (f.has16(f.a, sf::action_options, 0x2)) {
        f.zone_step(f.a, f.o, fb::six, 3072);
    } else {
        std::uint32_t directions = 0;
        // Directions are passed only for the plain ring-quarter variant. An odd quarter, which
        // lies on the x axis, gives 3072 and an even one 768.
        if (!f.has16(f.a, sf::action_options, 0x1) && !f.has16(f.a, sf::state_flags, 0x40)) {
            directions = (f.s16(f.o, sf::ring_quarter) & 1) != 0 ? 3072 : 768;
        }
        f.shared_motion_step(f.a, f.o, 0, directions);
    }
    f.land(glide_landing(f.animation(f.a)));
}

// Glide-in handler of the ActionContext a0 that lands with flags 0x2080.
void func_80144A10(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    if (glide_in(f, nullptr)) {
        f.land(0x2080);
    }
}

// Glide-in handler of the ActionContext a0 that lands with flags 0x200.
void func_80144AB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x100);
    if (glide_in(f, nullptr)) {
        f.land(0x200);
    }
}

// Glide set-up of the ActionContext a0.
void func_80144B60(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    glide_setup(f);
}

// Glide step of the ActionContext a0: v0 = 1 when the glide is over.
void func_80145098(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // The counter starts at 0, so values 0 to 5 each move and turn the participant. At 6 the exact
    // goal heading replaces the summed one and no further movement is made.
    if (f.s16(f.a, sf::glide_counter) > 5) {
        f.put32(f.a, sf::heading, f.u32(f.a, sf::goal_heading));
        set_result32(ctx, 1);
        return;
    }
    f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
    f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
    f.put16(f.a, sf::glide_counter, f.s16(f.a, sf::glide_counter) + 1);
    set_result32(ctx, 0);
}

// Circling leader of the ActionContext a0 (phases 0-7).
void func_80145110(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const HandlerFrame f(rdram, ctx);
    // The marks live in the leader's record: this handler reaches them through f.a and the
    // follower through f.o.
    const auto marks = sf::action_work;
    switch (f.phase()) {
    case 0:
        f.or16(f.a, sf::state_flags, 0x01);
        f.or16(f.a, sf::body_flags, 0x100);
        f.set_animation(f.a, f.locomotion_animation(0), 3);
        f.set_phase(1);
        break;
    case 1: {
        // The sign of d picks the side of the follower to circle to. A negative d gives x offset
        // -80, a goal a quarter turn (1024) above the follower's heading and an even list number;
        // otherwise all three are mirrored.
        const std::int32_t d = f.angle_diff(f.heading(f.o), f.heading_to_opponent());
        const std::int32_t s = d < 0 ? 1024 : -1024;
        const float vx = d < 0 ? -80.0f : 80.0f;
        std::uint32_t c = d >= 0 ? 1 : 0;
        const bool lying = f.has16(f.o, sf::state_flags, 0x400);
        float vz;
        if (!f.has16(f.o, sf::body_flags, 0x01)) {
            vz = lying ? 0.0f : 9.0f;
        } else {
            c += 2;
            vz = lying ? 9.0f : -9.0f;
        }
        const std::uint32_t t = frame.at(0x18);
        rotated(f, frame.at(0x28), f.o + sf::reference_point, vx, vz, f.heading(f.o), t);
        f.call_routine(func_801437E0, f.k, t, 0);
        f.put32(f.a, sf::goal_heading, static_cast<std::uint32_t>(f.angle_sum(f.heading(f.o), s)));
        // A short list takes 6 bytes, or three ids, and a long one 10 bytes, or five. Bit 0 of c
        // is the side and the added 2 is the follower's body flag, so c = 3 starts the long list
        // at byte 30.
        f.put32(f.a, sf::leader_list, lying ? circling_short_lists + 6u * c : circling_long_lists + 10u * c);
        f.set_phase(2);
        [[fallthrough]];
    }
    case 2: {
        f.or16(f.a, sf::state_flags, 0x01);
        f.or16(f.a, sf::body_flags, 0x100);
        // The fifth argument travels on the guest stack and has to be in place before the call.
        set_stack_arg(rdram, ctx, 4, 2);
        f.call_routine(func_8013EC30, f.a, f.o, fb::two, f.a + sf::path_p0);
        // Both results are stored before they are tested, so the turn goes on while the path is
        // unfinished. Joining the calls with && would hold the turn back until the path had ended.
        const bool path_done = f.call_routine(func_801437E0, f.k, 0, 1) == 1;
        const bool turned = f.turn_toward(f.a, f.s32(f.a, sf::goal_heading), 56, 0);
        if (path_done && turned) {
            if (!f.has16(f.o, sf::state_flags, 0x400)) {
                f.set_phase(3);
            } else {
                f.set_phase(4);
                f.or16(f.a, marks, short_list);
            }
            f.set_animation(f.a, next_list_entry(f), 2);
            // This releases the waiting follower, which then reads the leader's animation and the
            // short_list mark. Both must be set by the end of this same call.
            f.or16(f.a, marks, circled);
        }
        break;
    }
    case 3:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            // The input is sampled only on the call in which the first animation has run out;
            // holding it earlier has no effect.
            if ((f.held() & 0x10u) != 0) {
                f.set_phase(4);
            } else {
                f.set_phase(7);
                // One id is already consumed, so skipping three more moves the cursor from byte 2
                // to byte 8, the fifth and last id of the long list.
                f.put32(f.a, sf::leader_list, f.u32(f.a, sf::leader_list) + 6);
                f.or16(f.a, marks, cut_short);
            }
            f.set_animation(f.a, next_list_entry(f), 0);
        }
        break;
    case 4:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            if (f.has16(f.a, marks, follower_won)) {
                if (f.has16(f.o, sf::body_flags, 0x01)) {
                    f.or16(f.a, marks, finishing);
                }
                // Two outcome ids stand next to each other, and the skip selects the second when
                // the follower has won. In a long list that is the fourth id instead of the third,
                // in a short list the third instead of the second.
                f.put32(f.a, sf::leader_list, f.u32(f.a, sf::leader_list) + 2);
            }
            f.set_animation(f.a, next_list_entry(f), 0);
            f.set_phase(5);
        }
        break;
    case 5:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            if (f.has16(f.a, marks, finishing)) {
                f.set_animation(f.a, 7006, 1);
                f.set_phase(6);
            } else {
                if (f.has16(f.a, marks, follower_won)) {
                    f.start_resting_action(f.a);
                } else {
                    f.start_action_now(f.a, 51);
                }
                f.call_routine(func_800F9074, f.a);
            }
        }
        break;
    // Repeated on each call while this phase lasts. The move was bound by the follower in its
    // phase 3, and the phase has no exit of its own: the follower's phase 5 starts the paired
    // actions that replace it.
    case 6: f.set_animation(f.a, f.move_animation(f.o, 1), 1); break;
    case 7:
        f.shared_motion_step(f.a, f.o);
        f.land(0);
        break;
    default: break;
    }
}

// Circling follower of the ActionContext a0 (phases 0-6; O is the leader).
void func_80145558(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const auto marks = sf::action_work;
    // Paired animations have neighbouring ids, the follower's being the leader's plus one, so the
    // leader must have changed its animation before this is read.
    const auto follow = [&] { return sext(static_cast<std::int16_t>(f.animation(f.o) + 1)); };
    switch (f.phase()) {
    case 0:
        f.call_routine(func_8014158C, f.a);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        f.or16(f.a, sf::state_flags, 0x01);
        if (!f.has16(f.o, marks, circled)) {
            return;
        }
        f.set_animation(f.a, follow(), 6);
        // The outcome is decided once, here, well before the leader looks at it in phase 4. The
        // checks run from left to right and stop at the first that fails.
        if (!f.has8(f.a, sf::control, 0x01) && static_cast<std::int32_t>(f.call_routine(func_8013070C, f.a)) <= 128 &&
            f.move_result(f.a, 0, 13)) {
            f.or16(f.o, marks, follower_won);
        }
        // The follower's phase numbers run one behind the leader's: 2 here goes with the leader's
        // 3, and 3 with its 4.
        f.set_phase(f.has16(f.o, marks, short_list) ? 3 : 2);
        break;
    case 2:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, follow(), 0);
            f.set_phase(f.has16(f.o, marks, cut_short) ? 6 : 3);
        }
        break;
    case 3:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, follow(), 0);
            if (f.has16(f.o, marks, finishing)) {
                // Binding has to happen now, because the leader's phase 6 and this handler's phase
                // 5 both take their animations from this move.
                f.bind_slot_move(f.a, f.own_slot(), f.chance(750) ? 84 : 85);
            }
            f.set_phase(4);
        }
        break;
    case 4:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            if (f.has16(f.o, marks, finishing)) {
                f.set_animation(f.a, 7007, 1);
                f.put32(f.a, sf::heading, f.u32(f.o, sf::heading));
                f.set_phase(5);
            } else if (f.has16(f.o, marks, follower_won)) {
                f.start_action_now(f.a, 51);
            } else {
                f.start_resting_action(f.a);
            }
        }
        break;
    case 5: {
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.start_paired_actions(f.a, 104, f.o, 105);
        // Both participants get the same whole word, replacing earlier flags. Move 85 differs from
        // 84 by the extra bit 0x4.
        const std::uint32_t state = f.s16(f.a, move_field::index) == 85 ? 0x884u : 0x880u;
        f.put32(f.a, sf::flag_word, state);
        f.put32(f.o, sf::flag_word, state);
        break;
    }
    case 6:
        f.shared_motion_step(f.a, f.o);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.start_action_now(f.a, 52);
            // Comes after the action start, so action 52 is left at phase 1.
            f.set_phase(1);
        }
        break;
    default: break;
    }
}

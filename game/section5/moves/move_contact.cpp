// 3D play overlay: move placement and contact. The doer of a move is brought into place
// against the receiver over a few frames (target point, facing, turning and approach), the
// contact of the move's frames is looked for and applied to the participant it reaches (the
// outcome that starts a reaction, or the hit), and the shared move of a pick-up is chosen.
//
// The participant faced by the receiver, read for contact code 11, may be none: only a slot
// 0-3 gets the temporary stretched-out bit, and every bit set for the call gets its previous
// value back afterwards. A reached slot outside 0-3 counts as no contact. The same holds for the
// faced participant of a held receiver: a faced word outside 0-3 names no participant, so the
// hit marks nobody's action work and the hold's move reads as a move without flags.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace df = tvn2::play::descriptor_field;
namespace pc = tvn2::play::placement_constant;

namespace {

// Second argument to func_8001606C, next to the reached slot's number, each time the contact
// outcome starts a reaction.
constexpr std::uint32_t contact_sound = 300;

// Keeps the sign across the widening: -1 becomes 0xFFFFFFFF and not 0xFFFF, so it matches a word
// field holding -1 and fails an unsigned compare with slot_count.
std::uint32_t sext16(std::int16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}
// Gives the slot number in the 32-bit form that the faced, holder, third and pair_mate words use,
// so it can be stored in them or compared with them directly.
std::uint32_t number(const std::uint8_t* rdram, SlotView s) {
    return sext16(lh(rdram, s + sf::slot_number));
}
void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}
// The mask names the bits that stay. The 0xFF87 used throughout this file clears 0x08, 0x10, 0x20
// and 0x40 together, so that the caller can then set just the ones it wants.
void and16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t mask) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) & mask));
}
RecordAt<MoveDescriptor> descriptor(const std::uint8_t* rdram, SlotView s) {
    return readable_descriptor(lw(rdram, s + mf::descriptor));
}
// The placement code uses func_8013F67C through this as the signed difference a - b and
// func_8013F500 as the sum a + b. Both work on angles where 2048 is half a turn.
std::int32_t angle_call(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(
        call(rdram, ctx, fn, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
}

bool is_one_of(std::int32_t v, std::initializer_list<std::int32_t> set) {
    for (const std::int32_t x : set) {
        if (v == x) {
            return true;
        }
    }
    return false;
}

// The minimum distance and flag changes of the placement set-up by P's action.
float action_recipe(std::uint8_t* rdram, SlotView p) {
    // The result is a lower limit for the distance to the target point. Actions without a case
    // return 0, which sets no limit, and leave the flags as they were.
    const FieldAt<2> at = p + sf::state_flags;
    const std::uint16_t f = lhu(rdram, at);
    switch (lh(rdram, p + sf::action)) {
    case 123:
    case 126:
        // Dropping contact bit 0x40, which the caller has set just before, makes func_8014A0B0
        // skip both the turn and the approach for these two actions.
        sh(rdram, at, static_cast<std::uint16_t>((f & 0xFF87u) | 0x20u));
        sb(rdram, p + sf::contact_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::contact_bits) & ~0x40u));
        return 0.0f;
    case 124:
    case 129: return 100.0f;
    case 125: return 60.0f;
    case 127: sh(rdram, at, static_cast<std::uint16_t>((f & 0xFFEFu) | 0x20u)); return 100.0f;
    case 128: {
        // One option bit decides two values that belong together: state bit 0x40 goes with height
        // class 7, state bit 0x08 with height class 1. Change them as a pair.
        const bool low = (lhu(rdram, p + sf::action_options) & 2u) != 0;
        sh(rdram, at, static_cast<std::uint16_t>((f & 0xFF87u) | (low ? 0x40u : 0x08u)));
        sb(rdram, p + sf::animation_record + animation_field::height_class, low ? 7 : 1);
        return 100.0f;
    }
    case 130:
    case 132:
    case 133: sh(rdram, at, static_cast<std::uint16_t>((f & 0xFFE7u) | 0x08u)); return 60.0f;
    case 131:
    case 134:
        // Spreads a fixed rise evenly over the approach frames. The divisor is the glide_counter
        // that the caller has already stored, with a minimum of 1, so this must not run before
        // that store. State bit 0x20, set below, is also what lets func_8014A0B0 add this vertical
        // step for the actions 130-134.
        swf(rdram, p + sf::step_vector[1],
            static_cast<float>(ldf(rdram, pc::rise_131) / static_cast<double>(lh(rdram, p + sf::glide_counter))));
        sh(rdram, at, static_cast<std::uint16_t>((f & 0xFFC7u) | 0x30u));
        return 60.0f;
    case 174: sh(rdram, at, static_cast<std::uint16_t>((f & 0xFF87u) | 0x20u)); return 60.0f;
    default: return 0.0f;
    }
}

// Only the stored goal gets the half turn of 2048. The caller's h stays the direction toward the
// target, so a doer that must face away is still moved toward the receiver.
void store_goal(std::uint8_t* rdram, SlotView p, std::int32_t h, bool away) {
    sw(rdram, p + sf::goal_heading,
       static_cast<std::uint32_t>(away ? wrap_angle(static_cast<std::uint32_t>(h) + 2048u) : h));
}

} // namespace

// Placement set-up of the doer a0 (P) against a1 (Q): frame counts, target point, goal heading,
// flags.
void func_80149894(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, q{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x48);
    // Both marks count: 5 and 12 give 8 frames, matching the inclusive frame test in
    // func_8014A0B0. Reversed marks would give 0 or less, so the count is raised to 1, which also
    // keeps the later divisions by it valid.
    const std::int32_t marks =
        static_cast<std::int32_t>(lbu(rdram, p + (sf::animation_record + animation_field::mark_13))) -
        lbu(rdram, p + (sf::animation_record + animation_field::mark_12)) + 1;
    sh(rdram, p + sf::glide_counter, static_cast<std::uint16_t>(marks < 1 ? 1 : marks));
    // Turning has its own counter: six frames, however many the approach takes.
    sh(rdram, p + sf::turn_frames, 6);
    // A plain store, so bits 0x01, 0x02 and 0x10 left by an earlier placement are gone. It has to
    // precede action_recipe, which may take 0x40 away again.
    sb(rdram, p + sf::contact_bits, 0x40);
    // Comes before the heading choice because it can change state bit 0x40, which moves 269 and
    // 278 read below.
    const float d_min = action_recipe(rdram, p);

    const RecordAt<MoveDescriptor> m_desc = descriptor(rdram, p);
    const auto b = static_cast<std::int8_t>(lbu(rdram, m_desc + df::target_joint));
    const std::uint32_t record = frame.at(0x18);
    float d = call_f0(rdram, ctx, func_8013F880, p + sf::reference_point,
                      joint_point(q, static_cast<std::uint32_t>(static_cast<std::int32_t>(b))), record);
    // The call returns the distance to the receiver's joint and leaves the heading toward it in
    // the fourth word of the record.
    std::int32_t h = static_cast<std::int32_t>(lw(rdram, record + 12));

    const std::uint32_t side = sext16(lh(rdram, p + sf::target_code));
    const auto t = [&](std::uint32_t table) { return static_cast<std::int32_t>(lw(rdram, table + 4u * side)); };
    // Limits h to at most n - 1 on either side of base, changing it in place. With base 0, n 228
    // and h 300 the difference is -300, so h becomes 227; an h of 200 stays.
    const auto clamp = [&](std::int32_t base, std::int32_t n) {
        const std::int32_t diff = angle_call(rdram, ctx, func_8013F67C, base, h);
        if (abs_s32(diff) >= n) {
            h = angle_call(rdram, ctx, func_8013F500, base, diff >= 0 ? -(n - 1) : n - 1);
        }
    };
    const bool flag_away = (lw(rdram, m_desc + df::flags) & move_flag::face_away) != 0;
    const std::int32_t m = lh(rdram, p + mf::index);
    const bool q_low = (lhu(rdram, q + sf::state_flags) & 0x40u) != 0;
    if (m == 269 || m == 278) {
        clamp((lhu(rdram, p + sf::state_flags) & 0x40u) != 0 ? 0 : t(side_heading_table_b), 228);
        store_goal(rdram, p, h, true);
    } else if (m == 270) {
        clamp(t(side_heading_table_c), 228);
        store_goal(rdram, p, h, true);
    } else if (m == 87) {
        clamp(t(ring_side_headings), 683);
        store_goal(rdram, p, h, false);
    } else if (m == 263 || m == 264 || m == 280) {
        clamp(t(side_heading_table_a), 1252);
        if (m == 264) {
            // Bit 0x02 makes func_8014A0B0 clear bit 0x10 on every call unless the receiver is in
            // phase 3 of action 52. Moves 261 and 262 get it below for the same purpose.
            sb(rdram, p + sf::contact_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::contact_bits) | 0x02u));
        }
        store_goal(rdram, p, h, flag_away);
    } else if (is_one_of(m, {256, 257, 261, 262, 279})) {
        // With the receiver's state bit 0x40 set, the heading toward its joint is used as it is,
        // without a limit around the side heading.
        if (!q_low) {
            clamp(t(side_heading_table_c), 456);
        }
        if (m == 261 || m == 262) {
            sb(rdram, p + sf::contact_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::contact_bits) | 0x02u));
        }
        store_goal(rdram, p, h, flag_away);
    } else if (is_one_of(m, {273, 274, 275, 281})) {
        // The base is the doer's own heading, so these moves turn it by 341 at most, whatever the
        // direction of the receiver.
        clamp(static_cast<std::int32_t>(lw(rdram, p + sf::heading)), 342);
        store_goal(rdram, p, h, false);
    } else if (m == 272) {
        // Move 272 is aimed in relation to a ring corner. A turned doer uses the quarter before
        // its own, and the mask wraps 0 round to 3.
        const bool turned = (lhu(rdram, p + sf::body_flags) & 0x4u) != 0;
        std::uint32_t k = sext16(lh(rdram, p + sf::ring_quarter));
        if (turned) {
            k = (k - 1u) & 3u;
        }
        const std::uint32_t corner = frame.at(0x28), corner_record = frame.at(0x38);
        // Cleared first so that a component the next call does not write reads as 0.
        for (std::uint32_t i = 0; i < 16; i += 4) {
            sw(rdram, corner + i, 0);
        }
        call(rdram, ctx, func_8013F7B8, lw(rdram, side_heading_table_a + 4u * (k & 3u)), corner_length_bits, corner);
        call(rdram, ctx, func_8013F880, p + sf::reference_point, corner, corner_record);
        const auto h2 = static_cast<std::int32_t>(lw(rdram, corner_record + 12));
        // Holds h within 512 of the corner heading h2, on one side only: from h2 - 512 to h2 when
        // not turned, from h2 to h2 + 512 when turned. Not turned, with h2 1000 and h 300, the
        // difference is 700 and h becomes 488; with h 1100 it becomes 1000.
        const std::int32_t diff = angle_call(rdram, ctx, func_8013F67C, h2, h);
        if (!turned) {
            if (diff < 0) {
                h = h2;
            } else if (diff > 512) {
                h = h2 - 512;
            }
        } else if (diff > 0) {
            h = h2;
        } else if (diff < -512) {
            h = h2 + 512;
        }
        store_goal(rdram, p, h, false);
    }

    const auto cls = static_cast<std::int8_t>(lbu(rdram, slot_profile(rdram, p) + profile_field::reach_class));
    const float factor =
        lwf(rdram, reach_class_factors + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(cls)));
    // The same formula as reach_value in move_descriptors.cpp: a descriptor reach of 50 with a
    // factor of 1.5 gives 150. The two should stay equal, since the reach table is filled from the
    // other one.
    const auto reach =
        static_cast<float>(2.0 * static_cast<double>(lh(rdram, m_desc + df::reach)) * static_cast<double>(factor));
    // A target at or beyond the reach is cut back to it, and contact bit 0x01 records that this
    // happened.
    if (d >= reach) {
        d = reach;
        sb(rdram, p + sf::contact_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::contact_bits) | 0x01u));
    }
    // Applied after the cut, so the minimum wins over the reach: a reach of 40 with a minimum of
    // 60 places the target at 60, and bit 0x01 stays set if the cut was made.
    if (d_min >= d) {
        d = d_min;
    }
    const std::uint32_t offset = frame.at(0x28);
    for (std::uint32_t i = 0; i < 16; i += 4) {
        sw(rdram, offset + i, 0);
    }
    call(rdram, ctx, func_8013F7B8, static_cast<std::uint32_t>(h), bits_of(d), offset);
    // The target point lies d along h from the doer's reference point. Only x and z are written;
    // the height of the point keeps its value.
    swf(rdram, p + sf::grip_point, lwf(rdram, p + sf::reference_point) + lwf(rdram, offset));
    swf(rdram, p + sf::grip_point[2], lwf(rdram, p + sf::reference_point[2]) + lwf(rdram, offset + 8));

    const double tx = lwf(rdram, p + sf::grip_point), tz = lwf(rdram, p + sf::grip_point[2]);
    // Has to wait for the final target point, whose x and z decide here. All four posture bits are
    // cleared first, so the doer ends with either 0x40, or 0x20 together with a rise spread over
    // the approach frames.
    if (is_one_of(m, {256, 257, 261, 262, 279}) && q_low && tz > ldf(rdram, pc::lying_z)) {
        and16(rdram, p + sf::state_flags, 0xFF87);
        if (std::fabs(tx) < ldf(rdram, pc::lying_x)) {
            or16(rdram, p + sf::state_flags, 0x40);
        } else {
            swf(rdram, p + sf::step_vector[1],
                static_cast<float>(ldf(rdram, pc::lying_rise) / static_cast<double>(lh(rdram, p + sf::glide_counter))));
            or16(rdram, p + sf::state_flags, 0x20);
        }
    }
    if ((m == 263 || m == 264 || m == 280) && lbu(rdram, match_type_byte) == 4 && tz > ldf(rdram, pc::special_z) &&
        std::fabs(tx) < ldf(rdram, pc::special_x)) {
        // Cancels a rise that action_recipe may have prepared for actions 131 and 134. Replacing
        // 0x20 by 0x40 also closes the condition under which the placement step adds the vertical
        // part.
        swf(rdram, p + sf::step_vector[1], 0.0f);
        sh(rdram, p + sf::state_flags, static_cast<std::uint16_t>((lhu(rdram, p + sf::state_flags) & 0xFF87u) | 0x40u));
    }
}

// Placement step of the doer a0 against a1, once per frame (a2 not 0: the set-up runs at the
// first placement frame): turning about joint point 1, then the approach of the striking joint.
void func_8014A0B0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, q{reg32(ctx->r5)};
    const std::uint32_t run_setup = reg32(ctx->r6);
    StackFrame frame(ctx, 0x58);
    const auto frame_no = [&] { return static_cast<std::int32_t>(lh(rdram, p + sf::frame)); };
    // The set-up must come before the window test below, because it loads the counters, the goal
    // and contact bit 0x40 that the same frame already uses.
    if (run_setup != 0 && frame_no() == lbu(rdram, p + (sf::animation_record + animation_field::mark_12))) {
        call(rdram, ctx, func_80149894, p, q);
    }
    or16(rdram, p + sf::body_flags, 0x40);
    const std::uint32_t e = frame.at(0x18), out = frame.at(0x28), m = frame.at(0x38), record = frame.at(0x48);
    if (frame_no() >= lbu(rdram, p + (sf::animation_record + animation_field::mark_12)) &&
        frame_no() <= lbu(rdram, p + (sf::animation_record + animation_field::mark_13)) &&
        (lbu(rdram, p + sf::contact_bits) & 0x40u) != 0) {
        const FieldAt<4> j1 = p + sf::reference_point;
        if (lh(rdram, p + sf::turn_frames) > 0) {
            for (std::uint32_t i = 0; i < 16; i += 4) {
                sw(rdram, e + i, 0);
            }
            // Turns the body about the reference point, not about its own position. The offset
            // from position to that point is rotated back by the old heading and negated, then
            // laid out again from the point with the new heading. The point stays where it is and
            // the position swings round it.
            swf(rdram, e, lwf(rdram, j1) - lwf(rdram, p + sf::position));
            swf(rdram, e + 8, lwf(rdram, p + sf::reference_point[2]) - lwf(rdram, p + sf::position[2]));
            const auto heading = static_cast<std::int32_t>(lw(rdram, p + sf::heading));
            call(rdram, ctx, func_8013FE30, 0, e, static_cast<std::uint32_t>(-heading), e);
            swf(rdram, e, -lwf(rdram, e));
            swf(rdram, e + 8, -lwf(rdram, e + 8));
            // Divides what is still missing by the frames left, so rounding leaves no remainder: a
            // turn of 100 over six frames goes 16, 16, 17, 17, 17, 17.
            const std::int32_t step = angle_call(rdram, ctx, func_8013F67C,
                                                 static_cast<std::int32_t>(lw(rdram, p + sf::goal_heading)), heading) /
                                      lh(rdram, p + sf::turn_frames);
            sw(rdram, p + sf::heading,
               static_cast<std::uint32_t>(angle_call(rdram, ctx, func_8013F500, heading, step)));
            call(rdram, ctx, func_8013FE30, j1, e, lw(rdram, p + sf::heading), out);
            // Only x and z are taken over; the turn leaves the height alone.
            sw(rdram, p + sf::position, lw(rdram, out));
            sw(rdram, p + sf::position[2], lw(rdram, out + 8));
            sh(rdram, p + sf::turn_frames, static_cast<std::uint16_t>(lh(rdram, p + sf::turn_frames) - 1));
        }
        const std::int16_t left = lh(rdram, p + sf::glide_counter);
        if (left > 0) {
            const auto k = static_cast<std::int8_t>(lbu(rdram, descriptor(rdram, p) + df::strike_joint));
            const auto joint = [&](std::uint32_t j, std::uint32_t c) {
                return lwf(rdram, p + sf::joints[4 * j + c / 4]);
            };
            for (std::uint32_t i = 0; i < 16; i += 4) {
                sw(rdram, m + i, 0);
            }
            // Values up to 19 name a stored joint, four words apart, of which x, y and z are
            // copied.
            if (k <= 19) {
                for (std::uint32_t c = 0; c < 12; c += 4) {
                    sw(rdram, m + c,
                       lw(rdram, p + sf::joints[4 * static_cast<std::uint32_t>(static_cast<std::int32_t>(k)) + c / 4]));
                }
            } else {
                const double f = ldf(rdram, pc::limb_fraction);
                // From 20 on, the striking point is no joint but a point part of the way between
                // two: joints 9 and 17 for 20, joints 8 and 15 otherwise. Its height stays at the
                // 0 written above.
                const std::uint32_t from = k == 20 ? 9u : 8u, to = k == 20 ? 17u : 15u;
                for (const std::uint32_t c : {0u, 8u}) {
                    swf(rdram, m + c,
                        static_cast<float>(static_cast<double>(joint(from, c)) +
                                           f * static_cast<double>(joint(to, c) - joint(from, c))));
                }
            }
            // Measured again each frame, so movement of the joint by the animation is made up for
            // on the way. With 90 to go and 3 frames left the step is 30; with 1 frame left it
            // covers the whole rest.
            const float g = call_f0(rdram, ctx, func_8013F880, m, p + sf::grip_point, record);
            call(rdram, ctx, func_8013F7B8, lw(rdram, record + 12), bits_of(g / static_cast<float>(left)),
                 p + sf::step_vector);
            call(rdram, ctx, func_80142BE0, p, p + sf::step_vector);
            const std::int16_t a = lh(rdram, p + sf::action);
            // The vertical step is added to the position here only for these five actions, and
            // only while state bit 0x20 is set.
            if (a >= 130 && a <= 134 && (lhu(rdram, p + sf::state_flags) & 0x20u) != 0) {
                swf(rdram, p + sf::position[1], lwf(rdram, p + sf::position[1]) + lwf(rdram, p + sf::step_vector[1]));
            }
            sh(rdram, p + sf::glide_counter, static_cast<std::uint16_t>(left - 1));
        }
    }
    // Stands outside the window test, so it applies on each call, before, during and after the
    // approach.
    if ((lbu(rdram, p + sf::contact_bits) & 0x02u) != 0 &&
        !(lh(rdram, q + sf::action) == 52 && lh(rdram, q + sf::phase) == 3)) {
        sb(rdram, p + sf::contact_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::contact_bits) & ~0x10u));
    }
    // Action 131 ends its placement at the start of the window, the others at its end.
    const std::uint32_t end =
        lh(rdram, p + sf::action) == 131 ? lbu(rdram, p + sf::window_first) : lbu(rdram, p + sf::window_last);
    // From the end frame on, this takes back the body flag 0x40 that the same call set further up,
    // so the flag stays clear for as long as the step keeps being called.
    if (frame_no() >= static_cast<std::int32_t>(end)) {
        and16(rdram, p + sf::state_flags, static_cast<std::uint16_t>(~0x10u));
        and16(rdram, p + sf::body_flags, static_cast<std::uint16_t>(~0x40u));
        call(rdram, ctx, func_8013EAF8, p, bits_of(4.0f), 0, 0xFFFFEu);
    }
}

// Contact check of the doer a0's current move (a1 the receiver handed in, a2 the contact code
// for moves outside the list): v0 = 1 when the hit was applied to the participant reached, 0
// when none was or the contact outcome started a reaction instead.
void func_8014A3DC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, q{reg32(ctx->r5)};
    std::uint32_t c = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    // The moves listed here override the code handed in; any other move, such as 256-264, keeps
    // the caller's code.
    switch (lh(rdram, p + mf::index)) {
    case 87: c = 25; break;
    case 265:
    case 266: c = 12; break;
    case 268: c = 5; break;
    case 269: c = 6; break;
    case 270: c = 7; break;
    case 271:
    case 272: c = 8; break;
    case 273:
    case 275: c = 10; break;
    case 274: c = 11; break;
    case 278: c = 9; break;
    case 281: c = 16; break;
    default: break;
    }
    std::uint32_t r = 0;
    if (c == 11 && (lbu(rdram, q + sf::hold_bits) & 3u) != 0) {
        // Both stretch out for the call; each bit then gets back the value it had.
        SlotView stretched[2] = {q, SlotView{0}};
        const std::uint32_t faced = lw(rdram, q + sf::faced);
        if (faced < static_cast<std::uint32_t>(slot_count)) {
            stretched[1] = actor_slot(faced);
        }
        bool was_set[2] = {false, false};
        // Each old value is read right before its bit is set. Should the faced slot be q itself,
        // the second entry finds the bit set and leaves it, and the first entry clears it.
        for (int i = 0; i < 2; ++i) {
            if (stretched[i].address() != 0) {
                was_set[i] = (lhu(rdram, stretched[i] + sf::state_flags) & 0x200u) != 0;
                or16(rdram, stretched[i] + sf::state_flags, 0x200);
            }
        }
        r = call(rdram, ctx, func_80133D2C, p, c);
        for (int i = 1; i >= 0; --i) {
            if (stretched[i].address() != 0 && !was_set[i]) {
                and16(rdram, stretched[i] + sf::state_flags, static_cast<std::uint16_t>(~0x200u));
            }
        }
    } else {
        r = call(rdram, ctx, func_80133D2C, p, c);
    }
    // The unsigned compare also turns away a negative answer such as -1.
    if (r >= static_cast<std::uint32_t>(slot_count)) {
        set_result32(ctx, 0);
        return;
    }
    const SlotView rs = actor_slot(r);
    // The outcome must be asked first: a started reaction replaces the hit, which would otherwise
    // put the participant into another action. Note the argument order, reached participant first
    // here and doer first in the hit. Callers get 0 both for no contact and for a started
    // reaction.
    if (call(rdram, ctx, func_8014A600, rs, p) != 0) {
        set_result32(ctx, 0);
        return;
    }
    call(rdram, ctx, func_8014A740, p, rs);
    set_result32(ctx, 1);
}

// Contact outcome on the participant a0 (R) reached by the doer a1 (P): v0 = 1 when it started
// reaction 113 or 79 on R, else 0.
void func_8014A600(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView r{reg32(ctx->r4)}, p{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80135A34, p, r);
    // The doer's pair-mate gets no reaction. The 0 does not end the contact: func_8014A3DC goes on
    // to apply the hit.
    if (lw(rdram, p + sf::pair_mate) == number(rdram, r)) {
        set_result32(ctx, 0);
        return;
    }
    // Evaluated only where the conditions below reach it, so their operand order decides whether
    // func_80144414 is called at all.
    const auto tap = [&] { return call(rdram, ctx, func_80144414, r, 0, 0, 2) != 0; };
    // Goes with each started reaction: the sound, and one more on statistic 1 of the reached slot,
    // counted by func_800FA338 in move_descriptors.cpp.
    const auto contact_count = [&] {
        call(rdram, ctx, func_8001606C, number(rdram, r), contact_sound);
        call(rdram, ctx, func_800FA338, r, 1);
    };
    if ((lhu(rdram, r + sf::body_flags) & 0x2u) != 0) {
        if (lh(rdram, r + sf::action) == 139 || !tap()) {
            set_result32(ctx, 0);
            return;
        }
        contact_count();
        call(rdram, ctx, func_800F8F34, r, 113);
        set_result32(ctx, 1);
        return;
    }
    // A participant already in action 79 with its work counter at 0, 1 or 2 passes without the
    // call to func_80144414.
    if (!(lh(rdram, r + sf::action) == 79 && lh(rdram, r + sf::work_counter) < 3) && !tap()) {
        set_result32(ctx, 0);
        return;
    }
    if ((lbu(rdram, r + sf::control) & 1u) != 0) {
        set_result32(ctx, 0);
        return;
    }
    contact_count();
    // The roles turn round: the two now face each other, and the reached participant is entered as
    // the holder of the doer. A plain hit writes the holder the other way.
    sw(rdram, r + sf::faced, number(rdram, p));
    sw(rdram, p + sf::holder, number(rdram, r));
    sw(rdram, p + sf::faced, number(rdram, r));
    call(rdram, ctx, func_800F8F34, r, 79);
    // Written after the start of action 79, so the reaction stands at phase 3 whatever the start
    // left there.
    sh(rdram, r + sf::phase, 3);
    set_result32(ctx, 1);
}

// Hit of the doer a0 (P) on the participant a1 (R) reached: R's hit state and its action.
void func_8014A740(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, r{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    sb(rdram, p + sf::hit_chain, 0);
    const std::int16_t a = lh(rdram, r + sf::action);
    // In these actions the hit only leaves a mark, on the reached participant itself; its links
    // and its action stay. The second list below marks the participant it faces instead.
    if (is_one_of(a, {71, 75, 77, 96})) {
        or16(rdram, r + sf::action_work, 0x10);
        return;
    }
    if (is_one_of(a, {72, 76, 78, 97})) {
        const std::uint32_t faced = lw(rdram, r + sf::faced);
        if (faced < static_cast<std::uint32_t>(slot_count)) {
            or16(rdram, actor_slot(faced) + sf::action_work, 0x10);
        }
        return;
    }
    sw(rdram, r + sf::holder, number(rdram, p));
    // A hit pair-mate keeps the target it was facing.
    if (lw(rdram, p + sf::pair_mate) != number(rdram, r)) {
        sw(rdram, r + sf::faced, number(rdram, p));
    }
    call(rdram, ctx, func_801509CC, r);
    // func_8014A3DC has already taken back its temporary 0x200, so only a participant that had the
    // bit before the contact check goes to action 108.
    if ((lhu(rdram, r + sf::state_flags) & 0x200u) != 0) {
        call(rdram, ctx, func_800F8F34, r, 108);
        return;
    }
    // Fresh values for this hit; the steps below only add or remove bits, so nothing of an earlier
    // hit remains.
    sw(rdram, r + sf::hit_flags, 0x800);
    sw(rdram, r + sf::hit_animation, 0);
    call(rdram, ctx, func_80135A34, p, r);
    if ((lhu(rdram, r + sf::body_flags) & 0x2u) != 0) {
        sw(rdram, r + sf::hit_animation, lw(rdram, r + sf::hit_animation) | 0x800000u);
    }
    if (lh(rdram, r + sf::action) == 27) {
        call(rdram, ctx, func_80130968, r, static_cast<std::uint32_t>(-10));
    }
    if ((lhu(rdram, r + sf::state_flags) & 0x10u) != 0) {
        call(rdram, ctx, func_800F8FF0, r, 121);
        return;
    }
    if (lh(rdram, r + sf::action) == 139) {
        // The first slot in action 138 is taken as the partner. It gets the reached participant's
        // body bit 0x2 and the work mark. The reached participant then faces that slot instead of
        // the doer stored above, and the doer's number moves to the third field.
        for (std::uint32_t i = 0; i < slot_count; ++i) {
            const RecordAt<ActorSlot> s = actor_slot(i);
            if (lh(rdram, s + sf::action) == 138) {
                const std::uint16_t bit = lhu(rdram, r + sf::body_flags) & 0x2u;
                sh(rdram, s + sf::body_flags,
                   static_cast<std::uint16_t>((lhu(rdram, s + sf::body_flags) & ~0x2u) | bit));
                or16(rdram, s + sf::action_work, 0x10);
                sw(rdram, r + sf::faced, i);
                sw(rdram, r + sf::third, number(rdram, p));
                break;
            }
        }
        return;
    }
    if (lh(rdram, r + sf::action) == 138) {
        or16(rdram, r + sf::action_work, 0x04);
        return;
    }
    const std::uint8_t st = lbu(rdram, r + sf::press_bits);
    if ((st & 1u) != 0) {
        sw(rdram, r + sf::hit_flags, lw(rdram, r + sf::hit_flags) & ~0x800u);
        // Decides 0x800000 anew, from body bit 0x1 and no longer from bit 0x2 as above: with only
        // 0x2 set, the bit set earlier is removed here.
        const std::uint32_t w = (lw(rdram, r + sf::hit_animation) | 4u) & ~0x800000u;
        sw(rdram, r + sf::hit_animation, w | ((lhu(rdram, r + sf::body_flags) & 1u) != 0 ? 0x800000u : 0u));
    }
    if ((st & 8u) != 0) {
        sw(rdram, r + sf::hit_flags, lw(rdram, r + sf::hit_flags) & ~0x800u);
        sw(rdram, r + sf::hit_animation, lw(rdram, r + sf::hit_animation) | 2u);
    }
    const std::int64_t saved_s0 = ctx->r16;
    // func_80135B60 gets the reached participant in r16 (s0) besides its normal arguments. That
    // register belongs to the caller under the MIPS convention, so its old value must be put back
    // after the call.
    ctx->r16 = sign_extend32(r.address());
    const std::uint32_t started = call(rdram, ctx, func_80135B60, p, p, r, 0);
    ctx->r16 = saved_s0;
    // Action 48 is the fallback when the call answers that it started nothing.
    if (started == 0) {
        call(rdram, ctx, func_800F8FF0, r, 48);
    }
}

// v0 = the shared move with which the ActorSlot a0 picks up the lying a1 (256, 257, 261-264,
// 279 or 280), or 0 when a0's profile has none of the moves that fit.
void func_8014A9FC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const std::uint32_t f = lw(rdram, slot_profile(rdram, a) + move_profile::availability);
    const std::uint16_t bf = lhu(rdram, b + sf::state_flags);
    const std::int16_t ba = lh(rdram, b + sf::action);
    // The tests from here on are in order of priority and the first that fits decides. If the
    // profile lacks the move wanted here, the choice goes on with the general tests below.
    if (ba == 139 && lh(rdram, b + sf::phase) < 3) {
        const std::uint32_t bit = (bf & 0x20u) != 0 ? 0x200000u : 0x100000u;
        if ((f & bit) != 0) {
            set_result32(ctx, bit == 0x200000u ? 280 : 279);
            return;
        }
    }
    if ((bf & 0x10u) != 0 && (f & 0x80u) != 0) {
        set_result32(ctx, 263);
        return;
    }
    if ((bf & 0x40u) != 0 && call(rdram, ctx, func_80148610, a) == 0) {
        const std::int16_t side = lh(rdram, a + sf::target_code);
        if (side == 1 || side == 2) {
            set_result32(ctx, 263);
            return;
        }
    }
    // Selects the second set of moves: 261, 262 and 264 in place of 256, 257 and 263. These are
    // the moves for which func_80149894 sets contact bit 0x02.
    bool second = false;
    const std::uint8_t hold = lbu(rdram, b + sf::hold_bits);
    if ((hold & 3u) == 0) {
        second = (bf & 0x200u) != 0;
    } else if (ba >= 75 && ba <= 78) {
        const std::uint32_t faced = lw(rdram, b + sf::faced);
        // Hold bit 1 means that b's own move is the hold; otherwise it is the move of the
        // participant b faces. With no valid faced slot the flags read as 0, which selects the
        // second set.
        const SlotView owner = (hold & 1u) != 0                                 ? b
                               : faced < static_cast<std::uint32_t>(slot_count) ? actor_slot(faced)
                                                                                : SlotView{0};
        second = ((owner.address() == 0 ? 0u : lw(rdram, descriptor(rdram, owner) + df::flags)) & 0x800000u) == 0;
    } else {
        second = is_one_of(ba, {71, 72, 96, 97});
    }
    if ((bf & 0x48u) != 0) {
        // Move x depends on the answer of func_800FB940, move y on an availability bit of the
        // profile. If neither fits, the 0x20 test below still gets its turn, as b may have both
        // kinds of bit set.
        const std::uint32_t x = second ? 262 : 257, y = second ? 261 : 256, bit = second ? 0x40 : 0x20;
        if (call(rdram, ctx, func_800FB940, a, b, x) != 0) {
            set_result32(ctx, x);
            return;
        }
        if ((f & bit) != 0) {
            set_result32(ctx, y);
            return;
        }
    }
    if ((bf & 0x20u) != 0) {
        const std::uint32_t x = second ? 264 : 263, bit = second ? 0x100 : 0x80;
        if ((f & bit) != 0) {
            set_result32(ctx, x);
            return;
        }
    }
    set_result32(ctx, 0);
}

// 3D play overlay: timed placement moves. The set-up picks the acting participant's recipe by its
// action id (goal point on the floor, goal heading, frame count) and stores a per-frame step and
// turn; the frame routine moves and turns the participant by them and counts the frames down.
//
// The recipe selection is a switch over the action id. Ids without a recipe, and recipe branches
// that set no goal, leave the goal at the participant's own joint point 1 (no step) and its
// heading as it is. A frame count of 0 or less, which an animation length of 0 gives ids 17 and
// 19, makes the move arrive in one frame instead of dividing by zero.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>
#include <tuple>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

// The two lengths equal 52 and 65 times the square root of 2, so on a diagonal heading they cover
// 52 or 65 units on both x and z.
constexpr float placement_distance = 73.53911f; // f32 0x42931406
constexpr float corner_distance = 91.92388f;    // f32 0x42B7D907

// A goal comes in one of two forms. With rotated false it is gx/gz as they stand; with rotated
// true the set-up replaces gx/gz by the offset ox/oz turned by angle and added to bx/bz. The
// heading field is the one to end the move with, while angle only places the point, so the two may
// differ.
struct Recipe {
    std::int32_t frames = 0;
    std::int32_t heading = 0;
    float gx = 0.0f, gz = 0.0f;
    bool rotated = false;
    float bx = 0.0f, bz = 0.0f;
    float ox = 0.0f, oz = 0.0f;
    std::int32_t angle = 0;
};

std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
std::int32_t s32_at(const std::uint8_t* rdram, FieldAt<4> at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
// Entries are 4-byte words, so k = 3 reads at table + 12. k is used as given, which is why id 147
// strips its extra bit from the side before calling this.
std::int32_t side_entry(const std::uint8_t* rdram, std::uint32_t table, std::int32_t k) {
    return s32_at(rdram, table + 4u * static_cast<std::uint32_t>(k));
}
// The addition is done unsigned, so it cannot overflow as a signed sum could. Headings count 4096
// to a full turn, with 0 along +z and 1024 along +x; adding 2048 therefore faces the opposite way:
// 1024 + 2048 = 3072, the same direction as -1024.
std::int32_t wrap_sum(std::int32_t a, std::int32_t b) {
    return wrap_angle(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The side pattern of value v: s = 1: gx = v; 0: gz = v; 2: gz = -v; 3: gx = -v.
void side_pattern(Recipe& r, std::int32_t s, float v) {
    // One axis is written and the other keeps what the recipe already holds, normally the
    // participant's own coordinate, so the move goes to a line and not to a fixed point. An s
    // outside 0-3 changes nothing.
    switch (s) {
    case 0: r.gz = v; break;
    case 1: r.gx = v; break;
    case 2: r.gz = -v; break;
    case 3: r.gx = -v; break;
    default: break;
    }
}

// This only records the request; the turning happens later in the set-up. oz is the distance ahead
// along angle and ox the sideways part. From here on the recipe's gx/gz no longer count.
void rotate_about(Recipe& r, float bx, float bz, float ox, float oz, std::int32_t angle) {
    r.rotated = true;
    r.bx = bx;
    r.bz = bz;
    r.ox = ox;
    r.oz = oz;
    r.angle = angle;
}

// Picks the recipe from the slots' present state without writing to either slot itself. It has to
// run before the set-up aligns a's position, because some recipes read that position.
Recipe choose_recipe(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView b, std::uint32_t flags) {
    const auto f32 = [&](auto at) { return lwf(rdram, at); };
    const auto h16 = [&](SlotView s, SlotField<2> field) { return lhu(rdram, s + field); };
    const FieldAt<4> aj = a + sf::reference_point;
    const FieldAt<4> bj = b + sf::reference_point;
    const std::int32_t s = lh(rdram, a + sf::target_code);
    const std::int32_t q = lh(rdram, a + sf::ring_quarter);
    const std::int32_t a_hd = s32_at(rdram, a + sf::heading);
    Recipe r;
    // These defaults are more than a fallback: side_pattern and the branches that set a single
    // coordinate rely on the other one being filled in here.
    r.heading = a_hd;
    r.gx = f32(aj);
    r.gz = f32(a + sf::reference_point[2]);
    // Reads of b sit in lambdas so that they happen only in recipes that need them, since b may be
    // 0. bj above is just an address, not a read.
    const auto b_hd = [&] { return s32_at(rdram, b + sf::heading); };
    const auto b_side = [&] { return static_cast<std::int32_t>(lh(rdram, b + sf::target_code)); };
    const auto b_quarter = [&] { return static_cast<std::int32_t>(lh(rdram, b + sf::ring_quarter)); };
    // The ring point table holds x, z pairs of 8 bytes, so k = 2 reads x at +16 and z at +20. The
    // final heading is not set here; each caller chooses its own.
    const auto corner = [&](std::int32_t k, float oz) {
        const std::uint32_t p = ring_point_table + 8u * static_cast<std::uint32_t>(k);
        rotate_about(r, f32(p), f32(p + 4), 0.0f, oz, side_entry(rdram, side_heading_table_c, k));
    };
    // The goal lies oz units ahead along b's heading from the given point, and a is turned to face
    // back along that line. With b at z = 10 and heading 0, an oz of 40 gives z = 50 and heading
    // 2048.
    const auto behind_b = [&](SlotTable<4> point, float oz) {
        rotate_about(r, f32(b + point), f32(b + point[2]), 0.0f, oz, b_hd());
        r.heading = wrap_sum(b_hd(), 2048);
    };

    switch (lh(rdram, a + sf::action)) {
    case 10:
    case 125:
    case 145:
        // The three ids share one recipe: 8 frames for 10, 7 for 125 and 10 for 145, which alone
        // uses the longer distance.
        r.frames = lh(rdram, a + sf::action) == 10 ? 8 : lh(rdram, a + sf::action) == 125 ? 7 : 10;
        corner(s, lh(rdram, a + sf::action) == 145 ? corner_distance : placement_distance);
        r.heading = side_entry(rdram, side_heading_table_a, s);
        break;
    case 28: {
        r.frames = 8;
        corner(s, placement_distance);
        const RecordAt<MoveDescriptor> descriptor = readable_descriptor(lw(rdram, a + sf::move_descriptor));
        // Either of the two flag bits selects the table that also gave the offset its direction,
        // so a ends up facing the way it was displaced from the ring point.
        r.heading = (lw(rdram, descriptor + descriptor_field::flags) & 0x18u) != 0
                        ? side_entry(rdram, side_heading_table_c, s)
                        : side_entry(rdram, side_heading_table_a, s);
        break;
    }
    case 61:
    case 63:
        r.frames = 12;
        behind_b(sf::position, 40.0f);
        // This must follow behind_b, since it overrides the angle and heading set there. The goal
        // moves to the opposite side of b and a takes b's own heading: for b at z = 0 and heading
        // 0, z = -40 with heading 0 instead of z = 40 with heading 2048. Both cases leave a facing
        // b.
        if ((h16(b, sf::body_flags) & 0x0001u) != 0) {
            r.angle = wrap_sum(b_hd(), 2048);
            r.heading = b_hd();
        }
        break;
    case 67:
        r.frames = 12;
        behind_b(sf::position, 40.0f);
        break;
    case 90:
        r.frames = 6;
        behind_b(sf::reference_point, 130.0f);
        break;
    case 91: {
        r.frames = 6;
        const std::int16_t m =
            lh(rdram, readable_descriptor(lw(rdram, a + sf::move_descriptor)) + descriptor_field::kind);
        // The descriptor's kind selects the distance: 180-203 take it from a's own slot, 72 still
        // gives 73.5 and 73 already gives 53.5.
        if (m >= 180 && m <= 203) {
            behind_b(sf::reference_point, f32(a + sf::grip_point[1]));
        } else if (m >= 1 && m <= 72) {
            behind_b(sf::reference_point, 73.5f);
        } else if (m >= 73 && m <= 85) {
            behind_b(sf::reference_point, 53.5f);
        } else {
            // With no distance for this kind, a only turns and its goal stays at its own joint
            // point.
            r.heading = wrap_sum(b_hd(), 2048);
        }
        break;
    }
    case 101:
        r.frames = 6;
        behind_b(sf::reference_point, 80.0f);
        break;
    case 110:
        r.frames = 6;
        behind_b(sf::position, 100.0f);
        break;
    case 111:
        r.frames = 6;
        behind_b(sf::reference_point, 100.0f);
        break;
    case 115: {
        r.frames = 6;
        // The bearing is worked out from the two points instead of b's heading, so the goal
        // depends on where a stands around b, at a fixed 100 units from b.
        const std::int32_t toward = static_cast<std::int32_t>(call(rdram, ctx, func_8013F930, b + sf::position, aj));
        rotate_about(r, f32(b + sf::position), f32(b + sf::position[2]), 0.0f, 100.0f, toward);
        r.heading = wrap_sum(toward, 2048);
        break;
    }
    case 150: {
        r.frames = 8;
        // Phase 2 is the value the pair swap writes for its start variant. The phase decides the
        // index and both tables together: below 2 it is b's ring quarter, otherwise b's target
        // code, so these choices must stay in step.
        const bool early = h16(a, sf::phase) < 2;
        const std::int32_t k = early ? b_quarter() : b_side();
        rotate_about(r, f32(bj), f32(b + sf::reference_point[2]), 0.0f, 80.0f,
                     side_entry(rdram, early ? side_heading_table_b : side_heading_table_c, k));
        r.heading = side_entry(rdram, early ? ring_side_headings : side_heading_table_a, k);
        break;
    }
    case 163: {
        r.frames = 6;
        // The variant comes from b's descriptor, not a's. Values 1 and 2 are mirror images, 33
        // units to either side and 52 ahead; 0 is straight ahead. Another value leaves the goal at
        // a's own joint point, though the heading below is still set.
        const auto c = static_cast<std::int8_t>(
            lbu(rdram, readable_descriptor(lw(rdram, b + sf::move_descriptor)) + descriptor_field::side_variant));
        const float bx = f32(b + sf::position), bz = f32(b + sf::position[2]);
        if (c == 1) {
            rotate_about(r, bx, bz, 33.0f, 52.0f, b_hd());
        } else if (c == 2) {
            rotate_about(r, bx, bz, -33.0f, 52.0f, b_hd());
        } else if (c == 0) {
            rotate_about(r, bx, bz, 0.0f, lh(rdram, b + sf::move_index) == 104 ? 100.0f : 70.0f, b_hd());
        }
        r.heading = wrap_sum(b_hd(), (lw(rdram, b + sf::flag_word) & 0x80u) != 0 ? 0 : 2048);
        break;
    }
    case 17:
    case 19: {
        r.frames = lbu(rdram, a + (sf::animation_record + animation_field::length));
        const double jx = f32(aj), jz = f32(a + sf::reference_point[2]);
        // Sides 0 and 2 adjust only x, sides 1 and 3 only z. A coordinate changes only if its wall
        // flag is set and the joint point is also past the matching limit; it then goes to 125 or
        // -125.
        if (s == 0 || s == 2) {
            if ((flags & 0x200u) != 0 && ldf(rdram, wall_limit_50) > jx) {
                r.gx = -125.0f;
            }
            if ((flags & 0x100u) != 0 && ldf(rdram, wall_limit_58) < jx) {
                r.gx = 125.0f;
            }
        } else if (s == 1 || s == 3) {
            if ((flags & 0x400u) != 0 && ldf(rdram, wall_limit_60) > jz) {
                r.gz = -125.0f;
            }
            if ((flags & 0x800u) != 0 && ldf(rdram, wall_limit_68) < jz) {
                r.gz = 125.0f;
            }
        }
        break;
    }
    case 114:
        r.frames = 6;
        r.heading = static_cast<std::int32_t>(call(rdram, ctx, func_8013F930, aj, bj));
        break;
    case 119:
        r.frames = 7;
        r.heading = side_entry(rdram, ring_side_headings, s);
        // With this state bit the move runs along x only: s = 1 goes to 100 and every other s to
        // -100.
        if ((h16(a, sf::state_flags) & 0x0040u) != 0) {
            r.gx = s == 1 ? 100.0f : -100.0f;
        } else {
            side_pattern(r, s, 173.0f);
        }
        break;
    case 120:
        r.frames = 7;
        // The option bit is tested first and so wins when the state bit is set too. Its x signs
        // are opposite to those of id 119: s = 1 gives -205 here.
        if ((h16(a, sf::action_options) & 0x0001u) != 0) {
            r.heading = side_entry(rdram, ring_side_headings, s);
            r.gx = s == 1 ? -205.0f : 205.0f;
        } else if ((h16(a, sf::state_flags) & 0x0040u) != 0) {
            r.heading = 2048;
            r.gz = 285.0f;
        } else {
            r.heading = side_entry(rdram, side_heading_table_b, s);
            side_pattern(r, s, 335.0f);
        }
        break;
    case 121:
        r.frames = 6;
        r.heading = side_entry(
            rdram, (lw(rdram, a + sf::hit_animation) & 0x800000u) != 0 ? ring_side_headings : side_heading_table_b, s);
        if ((h16(a, sf::state_flags) & 0x0040u) != 0) {
            r.gz = 286.0f;
        } else {
            side_pattern(r, s, 174.0f);
        }
        break;
    case 123:
        r.frames = 7;
        r.heading = side_entry(rdram, ring_side_headings, s);
        side_pattern(r, s, 183.0f);
        break;
    case 124:
        r.frames = 7;
        if ((h16(a, sf::state_flags) & 0x0040u) != 0) {
            r.heading = 2048;
            r.gz = 280.0f;
        } else {
            r.heading = side_entry(rdram, ring_side_headings, s);
            side_pattern(r, s, 180.0f);
        }
        break;
    case 128:
        r.frames = 6;
        // The axis not set below keeps a's position here, not its joint point. The side then comes
        // from the ring quarter: q = 1 gives x = 265 and leaves z at a's position.
        r.gx = f32(a + sf::position);
        r.gz = f32(a + sf::position[2]);
        if ((h16(a, sf::state_flags) & 0x0050u) == 0) {
            r.heading = 0;
            r.gz = 195.0f;
        } else {
            r.heading = side_entry(rdram, side_heading_table_b, q);
            side_pattern(r, q, 265.0f);
        }
        break;
    case 136:
        r.frames = 6;
        // The z values lie 36.5 units to either side of the rope at z = 230: 266.5 outside,
        // keeping a's own x, and 193.5 inside, at b's x.
        if ((h16(a, sf::action_options) & 0x0010u) != 0) {
            r.gx = f32(aj);
            r.gz = 266.5f;
            r.heading = side_entry(rdram, side_heading_table_b, q);
        } else {
            r.gx = f32(bj);
            r.gz = 193.5f;
            r.heading = side_entry(rdram, ring_side_headings, b_quarter());
        }
        break;
    case 137:
        r.frames = 6;
        // Here the option bits are read from b, where id 136 reads a's. Bit 0x10 is tested before
        // 0x08 and puts a on the inner side at b's x. With neither bit set, a goes 73 units ahead
        // of b and shares its heading.
        if ((h16(b, sf::action_options) & 0x0010u) != 0) {
            r.gx = f32(b + sf::position);
            r.gz = 193.5f;
            r.heading = side_entry(rdram, side_heading_table_b, b_quarter());
        } else if ((h16(b, sf::action_options) & 0x0008u) != 0) {
            r.gx = f32(aj);
            r.gz = 266.5f;
            r.heading = side_entry(rdram, ring_side_headings, q);
        } else {
            rotate_about(r, f32(b + sf::position), f32(b + sf::position[2]), 0.0f, 73.0f, b_hd());
            r.heading = b_hd();
        }
        break;
    case 146: {
        r.frames = 6;
        const bool inner = (lw(rdram, b + sf::flag_word) & 0x80u) != 0;
        r.heading = side_entry(rdram, inner ? side_heading_table_a : side_heading_table_c, s);
        // Both values are 0.85 from the rope line at 230, one just inside and one just outside.
        // Unlike side_pattern, the switch sets both coordinates, so each side number means a
        // corner: 0 is (+, +), 1 is (+, -), 2 is (-, -) and 3 is (-, +).
        const float c = inner ? 229.15f : 230.85f; // f32 0x43652666, 0x4366D99A
        switch (s) {
        case 0:
            r.gx = c;
            r.gz = c;
            break;
        case 1:
            r.gx = c;
            r.gz = -c;
            break;
        case 2:
            r.gx = -c;
            r.gz = -c;
            break;
        case 3:
            r.gx = -c;
            r.gz = c;
            break;
        default: break;
        }
        break;
    }
    case 147: {
        r.frames = 6;
        // Bit 0x2000 is a marker on top of the side number and must come off before the table
        // lookup. For s = 0x2003 the side is 3 and, as the marker is set, x goes to -85; sides 0
        // and 2 would keep their place in that branch.
        const std::int32_t side = s & ~0x2000;
        r.heading = side_entry(rdram, ring_side_headings, side);
        if ((s & 0x2000) != 0 || (h16(a, sf::action_options) & 0x0001u) != 0) {
            if (side == 1) {
                r.gx = 85.0f;
            } else if (side == 3) {
                r.gx = -85.0f;
            }
        } else {
            side_pattern(r, side, 473.0f);
        }
        break;
    }
    case 156:
        r.frames = 6;
        r.heading = side_entry(rdram, ring_side_headings, s);
        side_pattern(r, s, 150.0f);
        break;
    case 157:
        r.frames = 6;
        r.heading = side_entry(rdram, ring_side_headings, s);
        // The negative value mirrors the pattern: side 0 goes to z = -335 and side 2 to z = 335.
        side_pattern(r, s, -335.0f);
        break;
    case 170:
        r.frames = 14;
        r.heading = 2048;
        r.gx = (h16(a, sf::body_flags) & 0x0004u) != 0 ? 170.0f : -170.0f;
        r.gz = 265.0f;
        break;
    case 175:
    case 176:
        r.frames = 8;
        // Either way a ends 36.75 units from the rope at z = 230 and faces it: from 193.25 with
        // heading 0, or from 266.75 with heading 2048. The two ids differ only in which point of b
        // gives x.
        if ((h16(a, sf::state_flags) & 0x0008u) != 0) {
            r.gx = lh(rdram, a + sf::action) == 175 ? f32(bj) : f32(b + sf::position);
            r.gz = 193.25f;
            r.heading = 0;
        } else {
            r.gx = f32(aj);
            r.gz = 266.75f;
            r.heading = 2048;
        }
        break;
    default: break;
    }
    return r;
}

} // namespace

// Set-up of the timed placement of the ActorSlot a0 by its action's recipe, with a1 the other
// ActorSlot (0 when the recipe does not read it) and a2 the wall flags of ids 17 and 19: aligns
// a0's position with its joint point 1, then writes the step +0x27C/+0x284, the frame count
// +0x2E and the turn per frame +0x288. A recipe of 0 frames or fewer arrives in one frame.
void func_80145840(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t flags = reg32(ctx->r6);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t base = frame.at(0x18), offset = frame.at(0x28), goal = frame.at(0x38);
    // The order matters: the recipe reads a's position before the next call aligns it, and the
    // step further down is measured from the aligned position. With the default goal, that is what
    // makes the step come out as zero.
    const Recipe r = choose_recipe(rdram, ctx, a, b, flags);
    call(rdram, ctx, func_800F955C, a);
    swf(rdram, goal, r.gx);
    swf(rdram, goal + 4, 0.0f);
    swf(rdram, goal + 8, r.gz);
    // The plain goal is already stored, so the transform simply overwrites it when the recipe asks
    // for a rotated one.
    if (r.rotated) {
        for (const auto& [at, x, z] : {std::tuple{base, r.bx, r.bz}, std::tuple{offset, r.ox, r.oz}}) {
            swf(rdram, at, x);
            swf(rdram, at + 4, 0.0f);
            swf(rdram, at + 8, z);
        }
        call(rdram, ctx, func_8013FE30, base, offset, static_cast<std::uint32_t>(r.angle), goal);
    }
    // The count is a divisor here and is also handed to the step routine, so it has to be at least
    // 1 before either use.
    const std::int32_t frames = r.frames > 0 ? r.frames : 1;
    call(rdram, ctx, func_8013F830, a + sf::position, goal, static_cast<std::uint32_t>(frames), a + sf::step_vector);
    const std::int32_t d = angle_difference(r.heading, static_cast<std::int32_t>(lw(rdram, a + sf::heading)));
    sh(rdram, a + sf::work_counter, static_cast<std::uint16_t>(frames));
    // The division drops the remainder toward zero: a difference of 1000 over 6 frames gives 166
    // per frame, 996 in all.
    sw(rdram, a + sf::turn_step, static_cast<std::uint32_t>(d / frames));
}

// One frame of the timed placement of the ActorSlot a0, carrying the ActorSlot a1 (or 0) along:
// while frames are left, both move by a0's step and a0 turns by its turn per frame. The count is
// decremented on every call; v0 = 1 when it is 0 or less afterwards, else 0.
void func_80146C28(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t carried = reg32(ctx->r5);
    if (lh(rdram, a + sf::work_counter) > 0) {
        call(rdram, ctx, func_80142BE0, a, a + sf::step_vector);
        // The carried slot gets the same step vector, which keeps its offset from a; its heading
        // is not touched.
        if (carried != 0) {
            call(rdram, ctx, func_80142BE0, carried, a + sf::step_vector);
        }
        sw(rdram, a + sf::heading,
           static_cast<std::uint32_t>(wrap_sum(static_cast<std::int32_t>(lw(rdram, a + sf::heading)),
                                               static_cast<std::int32_t>(lw(rdram, a + sf::turn_step)))));
    }
    // The last move and the finished result fall in the same call: a count of 6 moves six times
    // and the sixth call returns 1. Further calls move nothing, go on lowering the count below 0
    // and still return 1.
    const auto left = static_cast<std::int16_t>(lh(rdram, a + sf::work_counter) - 1);
    sh(rdram, a + sf::work_counter, static_cast<std::uint16_t>(left));
    set_result32(ctx, left <= 0 ? 1u : 0u);
}

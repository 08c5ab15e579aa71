// 3D play overlay: the drive edge test. When a drive starts, it decides from the driver's posture,
// position and heading whether the chosen direction takes the pair to the ring edge, into a
// corner or to one of the special places of mode 4; if so it prepares the pair's straight move
// there (target, 15 frames, step vector, turn) and leaves a flag in the driven participant's pair
// flags that tells both handlers which follow-up to run.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/pair_actions.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::pair_field;

namespace {

// The limits by their place in the table (0 = 0x801570E0, 8 bytes apart).
// clang-format off
enum Limit : std::uint32_t {
    // Each value is an index into a table of doubles, so the order is the table's and must not be
    // tidied: far_1x_low = 20 is read at 0x801570E0 + 160 = 0x80157180. In some pairs the high
    // limit comes before the low one.
    corner_0 = 0, corner_1x, corner_1z, corner_2, corner_3x, corner_3z = 5,
    side3_0 = 6, side3_1, side3_2, side3_3, side3_middle,
    band_z = 11, band_1_low, band_1_high, band_3_high, band_3_low,
    far_0z_low = 16, far_0z_high, far_0x_low, far_0x_high,
    far_1x_low = 20, far_1x_high, far_1z_low, far_1z_high,
    far_2z_high = 24, far_2z_low, far_2x_low, far_2x_high,
    far_3x_high = 28, far_3x_low, far_3z_low, far_3z_high,
    outer_z = 32, inner_1x, inner_3x, outer_0z, outer_0x_low, outer_0x_high, outer_1x, outer_2z, outer_3x,
    side6_z = 41, side6_1x, side6_3x, side6_2z = 44,
};
// clang-format on

} // namespace

// Edge test of the drive: a0 = ActionContext, a1 = direction d (even d side d/2, odd d corner
// d/2). v0 = 1 with the straight move prepared (A +0x27C/+0x284, +0x288, +0x2E = 15, both +0x84 =
// d/2, a flag in B +0x2BA), else 0 with nothing changed (but for the cleared flag 0x100 below).
void func_8012E9C0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const auto d = static_cast<std::int32_t>(reg32(ctx->r5));
    // For d = 5 this gives corner 2, for d = 6 side 3; the parity of d tells the two apart.
    const auto q = static_cast<std::uint32_t>(d / 2);
    const auto lim = [&](Limit n) { return ldf(rdram, drive::edge_limit(n)); };
    const auto fail = [&] { set_result32(ctx, 0); };
    const std::uint32_t flags = f.u32(a, pf::drive_flags);
    if ((flags & 0x04u) == 0) {
        return fail();
    }
    // Bit 0x02000000 is the let-go bit that the drive's start sets or clears, so those flags must
    // be settled before this test is called.
    if ((f.profile_style(b) & 0x04u) != 0 && (flags & 0x02000000u) != 0) {
        return fail();
    }
    const double ax = lwf(rdram, a + sf::position), az = lwf(rdram, a + sf::position[2]);
    // Most limits are compared with this reference point; the middle of side 0, the mode 4 band
    // and the 0x40 posture use the position itself.
    const double jx = lwf(rdram, a + sf::reference_point), jz = lwf(rdram, a + sf::reference_point[2]);
    const std::uint16_t h = f.u16(a, sf::state_flags);
    const bool rule_bit_10 = (lw(rdram, match_mode_word) & 0x400u) != 0;
    const bool arena = lbu(rdram, match_type_byte) == 4;
    const bool odd = (d & 1) != 0;
    const auto side_heading = [&](std::uint32_t n) {
        return static_cast<std::int32_t>(lw(rdram, side_heading_table_b + 4u * n));
    };
    const auto off_by = [&](std::int32_t goal) { return abs_s32(f.angle_diff(goal, f.heading(a))); };
    // The target starts as the present position, so a branch that sets one coordinate gives a move
    // along that axis alone. The corners set both.
    float px = static_cast<float>(ax), pz = static_cast<float>(az);
    std::int32_t goal = 0;
    bool set = false;
    const auto flag = [&](std::uint16_t bits) { f.or16(b, sf::pair_flags, bits); };

    if ((h & 0x08u) != 0 && odd) {
        const auto corner = static_cast<std::int32_t>(lw(rdram, side_heading_table_c + 4u * q));
        // With 2048 as half a turn, 0x300 is 67.5 degrees: a corner needs a closer heading than a
        // side, which allows anything below 0x600, or 135 degrees.
        if (off_by(corner) >= 0x300) {
            return fail();
        }
        if (q == 1 && jx > lim(corner_1x) && jz < lim(corner_1z)) {
            px = 190.0f, pz = -190.0f, set = true;
        } else if (q == 0 && jx > lim(corner_0) && jz > lim(corner_0)) {
            px = 190.0f, pz = 190.0f, set = true;
        } else if (q == 2 && jx < lim(corner_2) && jz < lim(corner_2)) {
            px = -190.0f, pz = -190.0f, set = true;
        } else if (q == 3 && jx < lim(corner_3x) && jz > lim(corner_3z)) {
            px = -190.0f, pz = 190.0f, set = true;
        }
        if (!set) {
            return fail();
        }
        // Flags 0x004 and 0x008 start no paired action; the drive goes on to its own straight push
        // at phase 4.
        flag(0x004);
        goal = corner;
    } else if ((h & 0x08u) != 0) {
        if (off_by(side_heading(q)) >= 0x600) {
            return fail();
        }
        if (q == 1 && jx > lim(side3_1)) {
            px = 190.0f, set = true;
        } else if (q == 0 && jz > lim(side3_0)) {
            pz = 190.0f, set = true;
        } else if (q == 2 && jz < lim(side3_2)) {
            pz = -190.0f, set = true;
        } else if (q == 3 && jx < lim(side3_3)) {
            px = -190.0f, set = true;
        }
        if (!set) {
            return fail();
        }
        // Tested before the rule bit, so the middle of side 0 in mode 4 stays open when that bit
        // shuts out the plain sides. Flag 0x040 leads to actions 13/14 with option 0x01.
        if (arena && q == 0 && std::fabs(ax) < lim(side3_middle)) {
            flag(0x040);
            goal = side_heading(0);
        } else {
            if (rule_bit_10) {
                return fail();
            }
            flag(0x001);
            goal = side_heading(q);
        }
    } else if ((h & 0x20u) != 0) {
        if (odd || off_by(side_heading(q)) >= 0x600) {
            return fail();
        }
        // The three groups below are tried in turn, and a later one is looked at while no flag has
        // been chosen. The flag is written to the driven side after a match, so a failed test
        // leaves no trace.
        std::uint16_t bits = 0;
        if (arena && az > lim(band_z)) {
            if (q == 3 && lim(band_3_low) < ax && ax < lim(band_3_high)) {
                px = 180.0f, bits = 0x200;
            } else if (q == 1 && lim(band_1_low) < ax && ax < lim(band_1_high)) {
                px = -180.0f, bits = 0x200;
            }
        }
        if (bits == 0) {
            // The reference point must lie inside a box for the side. The target has the opposite
            // sign to the plain side's: side 1 goes to x = -320 here but to +190 in the 0x08
            // posture.
            if (q == 1 && lim(far_1x_low) < jx && jx < lim(far_1x_high) && lim(far_1z_low) < jz &&
                jz < lim(far_1z_high)) {
                px = -320.0f, bits = 0x002;
            } else if (q == 0 && lim(far_0z_low) < jz && jz < lim(far_0z_high) && lim(far_0x_low) < jx &&
                       jx < lim(far_0x_high)) {
                pz = -320.0f, bits = 0x002;
            } else if (q == 2 && lim(far_2z_low) < jz && jz < lim(far_2z_high) && lim(far_2x_low) < jx &&
                       jx < lim(far_2x_high)) {
                pz = 320.0f, bits = 0x002;
            } else if (q == 3 && lim(far_3x_low) < jx && jx < lim(far_3x_high) && lim(far_3z_low) < jz &&
                       jz < lim(far_3z_high)) {
                px = 320.0f, bits = 0x002;
            }
        }
        if (bits == 0) {
            // Up to this z the pair is driven out to 488 on the chosen side; beyond it just sides
            // 1 and 3 count, with targets at x = 100 and -100.
            if (jz <= lim(outer_z)) {
                if (q == 1 && jx > lim(outer_1x)) {
                    px = 488.0f, bits = 0x008;
                } else if (q == 0 && jz > lim(outer_0z) && (jx < lim(outer_0x_low) || jx > lim(outer_0x_high))) {
                    pz = 488.0f, bits = 0x008;
                } else if (q == 2 && jz < lim(outer_2z)) {
                    pz = -488.0f, bits = 0x008;
                } else if (q == 3 && jx < lim(outer_3x)) {
                    px = -488.0f, bits = 0x008;
                }
            } else if (q == 1 && jx > lim(inner_1x)) {
                px = 100.0f, bits = 0x008;
            } else if (q == 3 && jx < lim(inner_3x)) {
                px = -100.0f, bits = 0x008;
            }
        }
        if (bits == 0) {
            return fail();
        }
        flag(bits);
        goal = side_heading(q);
    } else if ((h & 0x40u) != 0) {
        // Side 0 passes this check but has no target below, so it fails at the test of set.
        if (odd || az >= lim(side6_z) || off_by(side_heading(q)) >= 0x600) {
            return fail();
        }
        if (q == 2 && az < lim(side6_2z)) {
            pz = 270.0f, set = true;
            flag(0x080);
        } else if (q == 1 && ax > lim(side6_1x)) {
            px = 100.0f, set = true;
            flag(0x100);
        } else if (q == 3 && ax < lim(side6_3x)) {
            px = -100.0f, set = true;
            flag(0x100);
        }
        if (!set) {
            return fail();
        }
        if (q != 2 && rule_bit_10) {
            // Flag 0x100 was already written by the side 1 or 3 branch, so it has to be taken back
            // before failing; otherwise the drive's handlers could find it later.
            f.clear16(b, sf::pair_flags, 0x100);
            return fail();
        }
        goal = side_heading(q);
    } else {
        return fail();
    }

    const std::uint32_t target = frame.at(0x18);
    swf(rdram, target, px);
    swf(rdram, target + 8, pz);
    // The driver lowers the counter before it moves, so a start value of 15 gives steps at 14 down
    // to 0, which is 15 steps.
    f.call_routine(func_8013F830, a + sf::position, target, static_cast<std::uint32_t>(drive::straight_frames),
                   a + sf::step_vector);
    // Both sides need the code, since each handler takes its push axis mask from its own copy: odd
    // gives 0xC00, even 0x300.
    f.put16(b, sf::target_code, static_cast<std::int32_t>(q));
    f.put16(a, sf::target_code, static_cast<std::int32_t>(q));
    // Whole-number division drops the rest: a difference of 100 gives 6 a frame, 90 in all, so the
    // turn can end up to 14 units short.
    f.put32(a, sf::turn_step, static_cast<std::uint32_t>(f.angle_diff(goal, f.heading(a)) / drive::straight_frames));
    f.put16(a, sf::work_counter, drive::straight_frames);
    // For the straight push the driven handler plays this number plus one, 7212, and goes to its
    // phase 4 on the same two flags.
    if (f.has16(b, sf::pair_flags, 0x0C)) {
        f.set_animation(a, 7211, 2);
    }
    set_result32(ctx, 1);
}

// Sub-overlay B: the per-frame pose and animation of a UI node. Fades the alpha toward its
// target, counts the highlight, runs the bounce and the move toward the node's home or target,
// rolls an edited value to its committed one, and writes the NodePose (position, three angles,
// scale) that the node's slot matrix is built from. Constants are the section's ROM doubles.
//
// The node's descriptor is checked before it is read and a linked node counts only when it is a
// node of the pool, so a node record the game overwrote cannot make the host read outside guest
// memory. Float-to-integer steps go through the processor's truncating conversion.
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <cstdint>
#include <cstdlib>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Collects the pose in host memory while the steps of func_8011A378 add to it; the guest sees it
// only through store. All fields start at 0, so an angle that no step touches is written as 0.
struct Pose {
    float x = 0, y = 0, z = 0, roll = 0, pitch = 0, heading = 0, scale = 0;
    void store(std::uint8_t* rdram, std::uint32_t p) const {
        swf(rdram, p + pose::x, x);
        swf(rdram, p + pose::y, y);
        swf(rdram, p + pose::z, z);
        swf(rdram, p + pose::roll, roll);
        swf(rdram, p + pose::pitch, pitch);
        swf(rdram, p + pose::heading, heading);
        swf(rdram, p + pose::scale, scale);
    }
};

// Converts a value to the unit of node::roll: a value of 3 becomes 384 in formats 1 and 5, 3 in
// formats 2 and 6, and 192 in the others. For signed byte values the largest magnitude is 128 *
// 128 = 16384, which fits the signed halfword that holds the roll.
std::int32_t value_scale(std::uint32_t fmt, std::int32_t v) {
    if (fmt == 1 || fmt == 5) {
        return v * 128;
    }
    if (fmt == 2 || fmt == 6) {
        return v;
    }
    return v * 64;
}

// Node bytes are loaded unsigned; this restores the sign, so 0xFF reads as -1.
std::int8_t s8(std::uint8_t v) {
    return static_cast<std::int8_t>(v);
}

} // namespace

// Node pose (a0 node, a1 node flags, a2 NodePose, a3 bits of the scale factor, sp+16 screen
// record, sp+20 2 x screen id + node index): animates the node and writes the pose.
// @size 0xC7C
void func_8011A378(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t f = reg32(ctx->r5);
    const std::uint32_t p = reg32(ctx->r6);
    const float k = f32_from_bits(reg32(ctx->r7));
    const std::uint32_t r = arg(rdram, ctx, 4);
    const std::uint32_t u = arg(rdram, ctx, 5);
    const std::uint32_t d = lw(rdram, n + node::descriptor);
    // This exit comes before any write, so the NodePose keeps its former contents. The later exits
    // all store a pose.
    if (!readable(d, descriptor_bytes)) {
        return;
    }
    std::uint32_t link = lw(rdram, n + node::linked);
    if (link != 0 && !node_ok(rdram, link)) {
        link = 0;
    }

    // 1. Base pose, with the slide twist of a screen that is neither current nor forced.
    Pose pose;
    pose.x = lwf(rdram, n + node::x);
    pose.y = static_cast<float>(static_cast<double>(lwf(rdram, n + node::y)) - ldf(rdram, pose_y_offset));
    const std::int32_t slide = lh(rdram, r + screen::slide);
    pose.z = static_cast<float>(lh(rdram, r + screen::depth) - slide);
    pose.scale = static_cast<float>(ldf(rdram, pose_scale_unit) * lh(rdram, n + node::scale_base));
    if (slide != 0 && (f & (draw_flag::current | draw_flag::forced)) == 0) {
        // The low two bits of u give the factors -3, -1, 1 and 3, so neighbouring nodes twist by
        // different amounts and in both directions. With slide 10 the headings are -15, -5, 5 and
        // 15. The division is on integers and drops a half.
        pose.heading = static_cast<float>(((static_cast<std::int32_t>(u & 3u) * 2 - 3) * slide) / 2);
    }

    // A working copy: the bits cleared or set below reach the node only at the store after step 9.
    // The two early exits skip that store, which loses nothing because the copy is still unchanged
    // there.
    std::uint16_t flags = lhu(rdram, n + node::flags);
    // 2. A node that is off holds alpha 0 and nothing else changes.
    if ((flags & node::off) != 0) {
        sb(rdram, n + node::alpha, 0);
        pose.store(rdram, p);
        return;
    }

    // 3. Scaled values and the roll's acceleration.
    const std::uint8_t format = lbu(rdram, d + descriptor::format);
    const std::uint32_t fmt = format & 0xFu;
    const std::int32_t v_edit = value_scale(fmt, s8(lbu(rdram, n + node::edited)));
    const std::int32_t v_commit = value_scale(fmt, s8(lbu(rdram, n + node::committed)));
    // The mask ignores bit 2, so formats 1 and 5, the ones with 128 units per value, both
    // accelerate by 3. The rest use 2.
    const std::int32_t accel = (format & 0x0Bu) == 1 ? 3 : 2;

    // 4. Fade toward the alpha target, faster frame by frame.
    std::int32_t target = 0, step = 4;
    // The order is the priority: fading out beats half alpha, and half alpha counts only on the
    // current screen. A node that is neither on the current screen nor an overlay falls through
    // with target 0. Only the rise to 255 uses the gentler step of 2.
    if ((flags & node::fade_out) != 0) {
        target = 0;
    } else if ((flags & node::half_alpha) != 0 && (f & draw_flag::current) != 0) {
        target = 128;
    } else if ((f & (draw_flag::current | draw_flag::overlay)) != 0) {
        target = 255;
        step = 2;
    }
    std::int32_t alpha = lbu(rdram, n + node::alpha);
    if (alpha != target) {
        // The step is kept in the node and grows on each call, so a fade to 0 runs with 4, 8, 12
        // and so on, times the ROM factor.
        const std::int8_t c = s8(static_cast<std::uint8_t>(lbu(rdram, n + node::alpha_step) + step));
        sb(rdram, n + node::alpha_step, static_cast<std::uint8_t>(c));
        const bool rising = alpha < target;
        const double next = rising ? alpha + ldf(rdram, pose_fade_in) * c : alpha - ldf(rdram, pose_fade_out) * c;
        // Reaching or passing the target lands exactly on it. Resetting the step lets the next
        // fade start slowly again.
        if (rising ? next >= target : next <= target) {
            alpha = target;
            sb(rdram, n + node::alpha_step, 0);
        } else {
            alpha = trunc_s32(next) & 0xFF;
        }
        sb(rdram, n + node::alpha, static_cast<std::uint8_t>(alpha));
    }

    // 5. Highlight counter.
    sb(rdram, n + node::grey, 0x80);
    std::int32_t highlight = 0;
    if (link != 0) {
        highlight = lh(rdram, link + node::highlight);
    } else if ((lhu(rdram, n + node::kind) >> 8) == 0x81) {
        highlight = lh(rdram, n + node::highlight);
        sb(rdram, n + node::grey, 0);
    } else if ((f & draw_flag::overlay) != 0) {
        sb(rdram, n + node::grey, 0);
    } else if (alpha == 255 && (f & (draw_flag::selected | draw_flag::linked)) != 0) {
        // Counts 0 to 255 and wraps. A node that reaches none of these branches gets 0 from the
        // store below, so its count starts afresh when it is selected again.
        highlight = (lh(rdram, n + node::highlight) + 1) & 0xFF;
        sb(rdram, n + node::grey, 0);
    }
    sh(rdram, n + node::highlight, static_cast<std::uint16_t>(highlight));

    // 6. A hidden node snaps its values and stops its animations.
    if (alpha == 0) {
        // Showing the committed value and zeroing the roll speed prevents an unfinished roll from
        // resuming when the node fades back in.
        if (fmt != 0) {
            const std::uint8_t c = lbu(rdram, n + node::committed);
            sb(rdram, n + node::shown, c);
            sb(rdram, n + node::edited, c);
        }
        sh(rdram, n + node::roll, static_cast<std::uint16_t>(v_edit));
        sh(rdram, n + node::roll_speed, 0);
        sb(rdram, n + node::bounce_step, 0);
        sh(rdram, n + node::bounce, 0);
        pose.store(rdram, p);
        return;
    }

    // 8. Bounce and move.
    if ((lhu(rdram, d + descriptor::flags) & descriptor::flag_still) == 0) {
        // b0 keeps the offset from before this frame's step. The move below needs it to tell from
        // which side an offset that has just become 0 arrived.
        const std::int32_t b0 = lh(rdram, n + node::bounce);
        std::int32_t offset = b0;
        std::int32_t bstep = s8(lbu(rdram, n + node::bounce_step));
        // While the partner bounces, its offset is used directly and the node's own step stays as
        // it was.
        if (link != 0 && (lhu(rdram, link + node::flags) & node::bouncing) != 0) {
            offset = lh(rdram, link + node::bounce);
        } else if ((flags & node::bouncing) != 0) {
            // A turning bounce falls with a step that shrinks by 1 per frame, and gains 8 per
            // frame once below 0, with a floor of -20. It ends on coming back up to 0. From offset
            // 0 and step 0 the frames give 0 with step -1, -1 with step 7, then 6, which is
            // replaced by 0 and ends it.
            if ((flags & node::bounce_turns) != 0) {
                offset = static_cast<std::int16_t>(offset + bstep);
                if (offset < 0) {
                    bstep += 8;
                    if (offset < -20) {
                        offset = -20;
                        bstep = 0;
                    }
                } else if (b0 < 0) {
                    offset = bstep = 0;
                } else {
                    bstep -= 1;
                }
            } else {
                // Without turning, the offset runs toward 0 from either side. It speeds up while
                // at least 64 away and slows down nearer: 100 with step 5 becomes 95 with step 6,
                // and 40 with step 9 becomes 31 with step 8. Beyond 127 the step is held at 2.
                // Reaching or crossing 0 ends the run.
                const std::int32_t next = static_cast<std::int16_t>(b0 < 0 ? b0 + bstep : b0 - bstep);
                if ((b0 < 0 && next < 0) || (b0 > 0 && next >= 1)) {
                    const std::int32_t mag = std::abs(next);
                    if (mag <= 127) {
                        bstep += mag >= 64 ? 1 : -1;
                    } else {
                        bstep = 2;
                    }
                    offset = next;
                } else {
                    offset = bstep = 0;
                }
            }
            bstep = s8(static_cast<std::uint8_t>(bstep));
            // Both must be 0, since a turning bounce passes through offset 0 with a step still
            // pending.
            if (offset == 0 && bstep == 0) {
                flags = static_cast<std::uint16_t>(flags & ~node::bouncing);
            }
        }
        sh(rdram, n + node::bounce, static_cast<std::uint16_t>(offset));
        sb(rdram, n + node::bounce_step, static_cast<std::uint8_t>(bstep));

        const std::int32_t a = offset;
        if ((flags & node::bounce_turns) != 0) {
            pose.heading += static_cast<float>(a);
            if (offset == 0 && bstep == 0) {
                flags = static_cast<std::uint16_t>(flags & ~node::bounce_turns);
            }
        } else {
            // The target of the move is either the node's own home position or the position in its
            // descriptor. The target scale comes from the descriptor in both cases.
            const bool home = (format & descriptor::format_home) != 0;
            const std::int32_t tx = home ? lh(rdram, n + node::home_x) : lh(rdram, d + descriptor::x);
            const std::int32_t ty = home ? lh(rdram, n + node::home_y) : lh(rdram, d + descriptor::y);
            const std::int32_t ts = lh(rdram, d + descriptor::scale_base);
            const std::int32_t base = lh(rdram, n + node::scale_base);
            std::int32_t w = 0;
            // A positive offset is itself the weight, so the node returns to its own position as
            // the offset falls to 0. A negative one is shifted by 127: -127 gives weight 0, -64
            // gives 63 and 0 gives 127, so the node travels toward the target. Testing b0 as well
            // keeps the last frame, where a is already 0, on the right side.
            if (a > 0 || b0 > 0) {
                w = a;
                if (!home) {
                    pose.scale = static_cast<float>(pose.scale + ldf(rdram, pose_scale_rate_out) * a * (ts - base));
                }
            } else if (a < 0 || b0 < 0) {
                w = a + 127;
                pose.scale =
                    static_cast<float>(pose.scale + ldf(rdram, pose_scale_rate_back) * (ts - base) * (a + 127));
                if (home) {
                    const std::int32_t c = bstep;
                    if (c != 0) {
                        pose.scale =
                            static_cast<float>(pose.scale + ldf(rdram, pose_bounce_scale) * (c - 6) * pose.scale);
                    }
                    pose.heading = static_cast<float>(pose.heading + ldf(rdram, pose_bounce_heading) * a);
                }
            }
            const float blend = f32_from_bits(move_blend_bits);
            const float fw = static_cast<float>(w);
            pose.x += (static_cast<float>(tx) - lwf(rdram, n + node::x)) * fw * blend;
            pose.y += (static_cast<float>(ty) - lwf(rdram, n + node::y)) * fw * blend;
            // This runs on every frame at rest, not just when a bounce ends, so a move flag set
            // without a bounce is carried out at once. The target becomes the node's stored
            // position and scale, and later frames start from there.
            if (offset == 0) {
                if ((flags & node::move_to_target) != 0) {
                    flags = static_cast<std::uint16_t>(flags & ~node::move_to_target);
                    swf(rdram, n + node::x, static_cast<float>(tx));
                    swf(rdram, n + node::y, static_cast<float>(ty));
                    sh(rdram, n + node::scale_base, static_cast<std::uint16_t>(ts));
                    if ((format & 0x10u) != 0 && lhu(rdram, n + node::state) == 2) {
                        sh(rdram, n + node::state, 0);
                    }
                }
                const std::uint16_t kind = lhu(rdram, n + node::kind);
                if ((kind >> 8) == 0x32 && (kind & 0x40u) != 0) {
                    // Clears bits 5 to 7 of the kind, so 0x3245 becomes 0x3205 and the test above
                    // no longer matches.
                    sh(rdram, n + node::kind, static_cast<std::uint16_t>(kind & 0x321Fu));
                }
                if ((flags & node::hide_when_still) != 0) {
                    // Swaps the request for the off flag; the next call then leaves at step 2.
                    flags = static_cast<std::uint16_t>((flags & ~(node::hide_when_still | node::off)) | node::off);
                    alpha = 0;
                    sb(rdram, n + node::alpha, 0);
                }
            }
        }
    }

    // 9. Value roll toward the edited value, then the committed one.
    if (fmt != 0) {
        std::int32_t speed = lh(rdram, n + node::roll_speed);
        if (speed != 0) {
            // The roll moves by a speed that grows each frame. In format 1, from 256 toward 384
            // with speed 1, it passes 257, 261, 268 and so on to 373; the next sum, 401, is past
            // the target and lands.
            const std::int32_t at = static_cast<std::int16_t>(lh(rdram, n + node::roll) + speed);
            sh(rdram, n + node::roll, static_cast<std::uint16_t>(at));
            speed = static_cast<std::int16_t>(speed > 0 ? speed + accel : speed - accel);
            sh(rdram, n + node::roll_speed, static_cast<std::uint16_t>(speed));
            if ((speed < 0 && at < v_edit) || (speed > 0 && at > v_edit)) {
                // Landing uses the committed value, not the edited one. After a wrap the two
                // differ, so the roll runs one way past the end and then jumps to the value at the
                // other end.
                sh(rdram, n + node::roll, static_cast<std::uint16_t>(v_commit));
                sh(rdram, n + node::roll_speed, 0);
                const std::uint8_t c = lbu(rdram, n + node::committed);
                sb(rdram, n + node::shown, c);
                sb(rdram, n + node::edited, c);
                if (n == lw(rdram, screen18_node_ptr)) {
                    sb(rdram, n + node::alpha, static_cast<std::uint8_t>(target));
                }
            }
        } else if (lbu(rdram, n + node::shown) != lbu(rdram, n + node::edited)) {
            const std::int32_t shown = s8(lbu(rdram, n + node::shown));
            const std::int32_t v = s8(lbu(rdram, n + node::edited));
            // This frame only sets the direction; movement begins on the next call.
            sh(rdram, n + node::roll_speed, shown >= v ? 0xFFFFu : 1u);
            // Flag bits 8-11 hold the highest value and bits 12-15 the lowest; equal limits switch
            // wrapping off. With flags 0x1400 the range is 1 to 4, so an edited 5 commits 1 and an
            // edited 0 commits 4.
            const std::int32_t mx = (flags >> 8) & 0xF;
            const std::int32_t mn = flags >> 12;
            const std::int32_t commit = mx == mn ? v : v > mx ? mn : v < mn ? mx : v;
            sb(rdram, n + node::committed, static_cast<std::uint8_t>(commit));
        }
    }
    sh(rdram, n + node::flags, flags);

    // 10. Pose adjustments by the value format.
    pose.scale *= k;
    const std::int32_t roll = lh(rdram, n + node::roll);
    // The guest is big-endian, so this is the low byte of the roll and the angle repeats every 256
    // units: two values in format 5, four in formats with 64 units per value.
    const std::uint32_t angle_step = lbu(rdram, n + node::roll + 1);
    std::int32_t t = 0;
    int sign = 1;
    // Format 1 shifts the node by the roll, while the others turn it. Bits 0x40 and 0x80 select y
    // and x here, roll and pitch below. Format 0 also takes the turning path, although step 9
    // skips it.
    if (fmt == 1) {
        if ((format & 0x40u) != 0) {
            pose.y += static_cast<float>(roll);
        }
        if ((format & 0x80u) != 0) {
            pose.x += static_cast<float>(roll);
        }
    } else {
        if (fmt == 5) {
            t = trunc_s32(ldf(rdram, pose_roll_rate_5) * static_cast<std::int32_t>(angle_step * 180u));
            sign = -1;
        } else if (fmt == 3 || fmt == 8) {
            t = trunc_s32(ldf(rdram, pose_roll_rate_3) * ((roll & 0x7F) * 360));
        } else {
            t = trunc_s32(ldf(rdram, pose_roll_rate) * static_cast<std::int32_t>(angle_step * 180u));
        }
        const float ft = static_cast<float>(t);
        if ((format & 0x40u) != 0) {
            pose.roll = sign > 0 ? pose.roll + ft : pose.roll - ft;
        }
        if ((format & 0x80u) != 0) {
            pose.pitch = sign > 0 ? pose.pitch + ft : pose.pitch - ft;
        }
    }
    pose.store(rdram, p);
}

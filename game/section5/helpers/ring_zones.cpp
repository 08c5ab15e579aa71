// 3D play overlay: ring zones and ring points. The motion step measures a participant's body as
// a box of joint points, picks the ring zone of its height class and ring quarter, reports on
// which sides the box is out (in the low or the high half of the result, by zone) and applies
// the correction, divided, to the participant, to up to two partners and to points the caller
// keeps. The wrappers fix its arguments, probe a move or read them from ActionZoneTable; the
// ring-point test tells which of the four ring points is within reach.
//
// A size class outside 0-3 has no reach limit: the ring-point test answers -1, no point in
// reach. The walk of ActionZoneTable is bounded, so a table without its end entry answers 0.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint32_t out_x_upper = 0x0100, out_x_lower = 0x0200, out_z_lower = 0x0400, out_z_upper = 0x0800;

struct ZoneCall {
    SlotView a, first, second;
    float divisor;
    RecordAt<AnimationRecord> record;
    std::uint32_t three_points, one_point;
    std::uint32_t direction_mask, joint_mask, apply;
};

std::uint32_t direction4_of(std::uint8_t* rdram, GuestContext* ctx, ArgWord vector) {
    return call(rdram, ctx, func_800F9D88, vector);
}

std::uint32_t zone_step(std::uint8_t* rdram, GuestContext* ctx, const ZoneCall& z) {
    const SlotView a = z.a;
    StackFrame frame(ctx, 0x40);
    const std::uint32_t centre_at = frame.at(0x18), correction = frame.at(0x28);
    const std::uint16_t state = lhu(rdram, a + sf::state_flags);
    const FieldAt<4> j1 = a + sf::reference_point;
    float cx, cz, hx = 0.0f, hz = 0.0f;
    if ((state & 0x0018u) == 0x0010u) {
        cx = lwf(rdram, a + sf::position);
        cz = lwf(rdram, a + sf::position[2]);
        if ((lhu(rdram, a + sf::body_flags) & 0x0800u) != 0) {
            const std::int16_t quarter = lh(rdram, a + sf::ring_quarter);
            if (quarter == 1 || quarter == 3) {
                cz = lwf(rdram, a + sf::reference_point[2]);
            } else if (quarter == 0 || quarter == 2) {
                cx = lwf(rdram, j1);
            } else {
                cx = lwf(rdram, j1);
                cz = lwf(rdram, a + sf::reference_point[2]);
            }
        }
    } else {
        float min_x = lwf(rdram, j1), max_x = min_x, min_z = lwf(rdram, a + sf::reference_point[2]), max_z = min_z;
        if ((z.joint_mask & 0x2u) != 0) {
            const double lower = ldf(rdram, zone_lower_margin), upper = ldf(rdram, zone_upper_margin);
            min_x = static_cast<float>(min_x + lower);
            min_z = static_cast<float>(min_z + lower);
            max_x = static_cast<float>(max_x + upper);
            max_z = static_cast<float>(max_z + upper);
        }
        for (std::uint32_t k = 2; k < 20; ++k) {
            if ((z.joint_mask & (1u << k)) == 0) {
                continue;
            }
            const float x = lwf(rdram, joint_point(a, k)), jz = lwf(rdram, a + sf::joints[4 * k + 2]);
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_z = std::min(min_z, jz);
            max_z = std::max(max_z, jz);
        }
        const double factor = ldf(rdram, zone_half_factor);
        hx = static_cast<float>((max_x - min_x) * factor);
        hz = static_cast<float>((max_z - min_z) * factor);
        cx = min_x + hx;
        cz = min_z + hz;
    }
    swf(rdram, centre_at, cx);
    swf(rdram, centre_at + 4, 0.0f);
    swf(rdram, centre_at + 8, cz);

    std::uint32_t zone;
    if ((state & 0x0008u) != 0) {
        zone = 0;
    } else if ((state & 0x0010u) != 0) {
        zone = 7 + (direction4_of(rdram, ctx, j1) & 3u);
    } else if ((state & 0x0020u) != 0) {
        zone = 3 + (direction4_of(rdram, ctx, j1) & 3u);
        if (zone == 3 && lbu(rdram, match_type_byte) == 4) {
            zone = cx < 0.0f ? 14 : 15;
        }
    } else {
        zone = 13;
    }
    const std::uint32_t entry = ring_zone_table + 16u * zone;
    const float z_upper = lwf(rdram, entry) - hz, x_upper = lwf(rdram, entry + 4) - hx;
    const float z_lower = lwf(rdram, entry + 8) + hz, x_lower = lwf(rdram, entry + 12) + hx;

    float fix_x = 0.0f, fix_z = 0.0f;
    std::uint32_t flags = 0;
    for (int pass = 0; pass < 2; ++pass) {
        flags = 0;
        fix_x = 0.0f;
        fix_z = 0.0f;
        if (x_lower > cx) {
            fix_x = x_lower - cx;
            flags |= out_x_lower;
        }
        if (cx > x_upper) {
            fix_x = x_upper - cx;
            flags |= out_x_upper;
        }
        if (cz > z_upper) {
            fix_z = z_upper - cz;
            flags |= out_z_upper;
        }
        if (z_lower > cz) {
            fix_z = z_lower - cz;
            flags |= out_z_lower;
        }
        bool again = false;
        if (zone >= 3 && zone <= 6) {
            const std::uint32_t l = lw(rdram, ring_zone_masks + 4u * zone);
            flags = (flags & l) == 0 ? flags << 16 : (flags & ~l) << 16;
            const std::uint32_t k = 3 + (direction4_of(rdram, ctx, centre_at) & 3u);
            if (k == zone) {
                flags |= l;
            } else {
                zone = k;
                again = true;
            }
        } else if (zone == 13) {
            const bool z_low = (flags & out_z_lower) != 0;
            flags <<= 16;
            if (z_low) {
                flags |= 0x0401u;
            }
            if (ldf(rdram, zone13_z_threshold) > static_cast<double>(cz) && (flags & 0x03000000u) != 0) {
                flags |= 0x00040000u;
            }
        } else if (zone == 14 || zone == 15) {
            if (zone == 14 && (flags & out_x_upper) != 0) {
                flags |= 0x0008u;
            }
            if (zone == 15 && (flags & out_x_lower) != 0) {
                flags |= 0x0002u;
            }
            flags = (flags & out_z_lower) == 0 ? flags << 16 : ((flags & ~out_z_lower) << 16) | out_z_lower;
            const std::uint32_t k = direction4_of(rdram, ctx, centre_at) & 3u;
            if (k == 0) {
                flags |= out_z_lower;
            } else {
                zone = 3 + k;
                again = true;
            }
        }
        if (!again) {
            break;
        }
    }

    if (z.apply != 0) {
        std::uint32_t mask = z.direction_mask & 0xFFFFu;
        if (mask == 0) {
            mask = 0x0F00;
        }
        const std::uint32_t m = mask * 0x10001u;
        fix_x = (m & flags & 0x03000300u) != 0 ? fix_x / z.divisor : 0.0f;
        fix_z = (m & flags & 0x0C000C00u) != 0 ? fix_z / z.divisor : 0.0f;
        swf(rdram, correction, fix_x);
        swf(rdram, correction + 4, 0.0f / z.divisor);
        swf(rdram, correction + 8, fix_z);
        call(rdram, ctx, func_80142C74, a, correction);
        const bool partners =
            z.record.address() == 0 ||
            lh(rdram, a + sf::frame) <= static_cast<std::int16_t>(lbu(rdram, z.record + animation_field::mark_11));
        if (partners) {
            for (const SlotView p : {z.first, z.second}) {
                if (p.address() != 0) {
                    call(rdram, ctx, func_80142C74, p, correction);
                }
            }
        }
        const auto add = [&](std::uint32_t at, float v) { swf(rdram, at, lwf(rdram, at) + v); };
        if (z.three_points != 0) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                add(z.three_points + 0x10 * i, fix_x);
                add(z.three_points + 0x10 * i + 8, fix_z);
            }
        }
        if (z.one_point != 0) {
            add(z.one_point, fix_x);
            add(z.one_point + 8, fix_z);
        }
    }
    return flags;
}

constexpr float reach_limits[4] = {43.840622f, 56.568542f, 73.539108f, 98.994949f};

} // namespace

// v0 = the index 0-3 of the first ring point within reach of the point a1 (or the ActorSlot a0's
// joint point 1 when a1 is 0) for the size class a2 (0-3); -1 when none is, or for another class.
void func_8013E200(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t given = reg32(ctx->r5), size = reg32(ctx->r6);
    set_result32(ctx, static_cast<std::uint32_t>(-1));
    if (size > 3) {
        return;
    }
    const std::uint32_t point = given != 0 ? given : (a + sf::reference_point).address();
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ring_point = frame.at(0x18);
    for (std::uint32_t k = 0; k < 4; ++k) {
        swf(rdram, ring_point, lwf(rdram, ring_point_table + 8 * k));
        swf(rdram, ring_point + 4, 0.0f);
        swf(rdram, ring_point + 8, lwf(rdram, ring_point_table + 8 * k + 4));
        if (call(rdram, ctx, func_8013FB14, ring_point, point, bits_of(reach_limits[size]), 0) != 0) {
            set_result32(ctx, k);
            return;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(-1));
}

// v0 = the ring-zone flags of the ActorSlot a0 moved by the offset a2 with the joint mask a1; a0
// is moved there and back, nothing is corrected.
void func_8013EA60(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t joints = reg32(ctx->r5), offset = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t back = frame.at(0x18);
    call(rdram, ctx, func_80142BE0, a, offset);
    const std::uint32_t flags =
        zone_step(rdram, ctx, {a, SlotView{0}, SlotView{0}, 1.0f, RecordAt<AnimationRecord>{0}, 0, 0, 0, joints, 0});
    swf(rdram, back, -lwf(rdram, offset));
    swf(rdram, back + 4, 0.0f);
    swf(rdram, back + 8, -lwf(rdram, offset + 8));
    call(rdram, ctx, func_80142BE0, a, back);
    set_result32(ctx, flags);
}

// Motion step of a0 alone: divisor a1, direction mask a2, joint mask a3.
void func_8013EAF8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, zone_step(rdram, ctx,
                                {SlotView{reg32(ctx->r4)}, SlotView{0}, SlotView{0}, f32_from_bits(reg32(ctx->r5)),
                                 RecordAt<AnimationRecord>{0}, 0, 0, reg32(ctx->r6), reg32(ctx->r7), 1}));
}

// Motion step of a0 with partners a1 and a2, divisor a3, joint mask at sp+0x10.
void func_8013EB40(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, zone_step(rdram, ctx,
                       {SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, SlotView{reg32(ctx->r6)},
                        f32_from_bits(reg32(ctx->r7)), RecordAt<AnimationRecord>{0}, 0, 0, 0, arg(rdram, ctx, 4), 1}));
}

// As func_8013EB40 with the direction mask at sp+0x10 and the joint mask at sp+0x14.
void func_8013EB78(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, zone_step(rdram, ctx,
                                {SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, SlotView{reg32(ctx->r6)},
                                 f32_from_bits(reg32(ctx->r7)), RecordAt<AnimationRecord>{0}, 0, 0,
                                 arg(rdram, ctx, 4) & 0xFFFFu, arg(rdram, ctx, 5), 1}));
}

// As func_8013EB78, the partners kept only up to the frame mark of a0's AnimationRecord.
void func_8013EBB4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    set_result32(ctx, zone_step(rdram, ctx,
                                {a, SlotView{reg32(ctx->r5)}, SlotView{reg32(ctx->r6)}, f32_from_bits(reg32(ctx->r7)),
                                 a + sf::animation_record, 0, 0, arg(rdram, ctx, 4) & 0xFFFFu, arg(rdram, ctx, 5), 1}));
}

// As func_8013EB40 with a one-point record at sp+0x10 and the joint mask at sp+0x14.
void func_8013EBF4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, zone_step(rdram, ctx,
                                {SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, SlotView{reg32(ctx->r6)},
                                 f32_from_bits(reg32(ctx->r7)), RecordAt<AnimationRecord>{0}, 0, arg(rdram, ctx, 4), 0,
                                 arg(rdram, ctx, 5), 1}));
}

// Motion step of a0 with the partner a1, divisor a2, a three-point record a3, joint mask at
// sp+0x10.
void func_8013EC30(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, zone_step(rdram, ctx,
                       {SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, SlotView{0}, f32_from_bits(reg32(ctx->r6)),
                        RecordAt<AnimationRecord>{0}, reg32(ctx->r7), 0, 0, arg(rdram, ctx, 4), 1}));
}

// Motion step of a0 by its action's entry of ActionZoneTable, the partners a1 and a2 kept only
// in the actions the entry asks of them, direction mask a3; v0 = 0 when the action has no entry.
void func_8013EC74(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    SlotView first{reg32(ctx->r5)}, second{reg32(ctx->r6)};
    const std::uint32_t mask = reg32(ctx->r7);
    const std::int16_t action = lh(rdram, a + sf::action);
    set_result32(ctx, 0);
    for (std::uint32_t i = 0; i < action_zone_entries; ++i) {
        const std::uint32_t e = action_zone_table + action_zone_entry * i;
        const std::int16_t id = lh(rdram, e);
        if (id == -1) {
            return;
        }
        if (id != action) {
            continue;
        }
        if (second.address() != 0 && lh(rdram, second + sf::action) != lh(rdram, e + 4)) {
            second = SlotView{0};
        }
        if (first.address() != 0 && lh(rdram, first + sf::action) != lh(rdram, e + 2)) {
            first = SlotView{0};
        }
        const bool partners = first.address() != 0 || second.address() != 0;
        const float divisor = lwf(rdram, e + (partners ? 0x08u : 0x10u));
        set_result32(ctx, zone_step(rdram, ctx,
                                    {a, first, second, divisor,
                                     partners ? a + sf::animation_record : RecordAt<AnimationRecord>{0}, 0, 0, mask,
                                     lw(rdram, e + 0x0C), 1}));
        return;
    }
}

// The motion step: a0 the participant, a1/a2 partners or 0, a3 the divisor (f32 bits); stack
// words: sp+0x10 an AnimationRecord or 0, sp+0x14 a three-point record or 0, sp+0x18 a
// one-point record or 0, sp+0x1C the direction mask, sp+0x20 the joint mask, sp+0x24 the apply
// flag. v0 = the flags of the sides the body box is out on (0x0100 +x, 0x0200 -x, 0x0400 -z,
// 0x0800 +z, low or high half by zone, with the zone's marks).
void func_8013EDB4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, zone_step(rdram, ctx,
                                {SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, SlotView{reg32(ctx->r6)},
                                 f32_from_bits(reg32(ctx->r7)), RecordAt<AnimationRecord>{arg(rdram, ctx, 4)},
                                 arg(rdram, ctx, 5), arg(rdram, ctx, 6), arg(rdram, ctx, 7) & 0xFFFFu,
                                 arg(rdram, ctx, 8), arg(rdram, ctx, 9)}));
}

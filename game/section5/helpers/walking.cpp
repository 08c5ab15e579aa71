// 3D play overlay: actor translation and walking. Rigid moves of a participant by a vector, the
// walking speeds chosen by build and condition, the ring-quarter mask test, the heading to a ring
// point, and the walking step that turns a direction input into movement, facing and a
// locomotion animation.
//
// The speed index walks a threshold table of game data. A build class outside 1-3 selects no
// table and uses speed index 0; the walk stops at index 0, so a table without its end value never
// takes the index outside 0-3.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::int32_t stand_class3_animation = 6808;
constexpr std::int32_t walk_class3_animation = 6843;
constexpr std::int32_t push_animation = 6862;
constexpr std::int16_t pushed_action = 53;
constexpr std::uint16_t push_lock = 0x0020;

struct Speeds {
    float approach, retreat;
};

void translate(std::uint8_t* rdram, SlotView s, float x, float y, float z) {
    const auto add = [&](std::uint32_t p) {
        swf(rdram, p, lwf(rdram, p) + x);
        swf(rdram, p + 4, lwf(rdram, p + 4) + y);
        swf(rdram, p + 8, lwf(rdram, p + 8) + z);
    };
    add((s + sf::position).address());
    const std::uint32_t pose = lw(rdram, s + sf::pose_array);
    for (std::uint32_t j = 1; j < 20; ++j) {
        add(joint_point(s, j));
        add(pose + 16u * j);
    }
}

Speeds speed_pair(std::uint8_t* rdram, GuestContext* ctx, SlotView a) {
    const std::uint8_t build = lbu(rdram, lw(rdram, a + sf::profile));
    std::int32_t i = 0;
    if (build >= 1 && build <= 3) {
        const std::uint32_t tables[3] = {speed_thresholds_1, speed_thresholds_2, speed_thresholds_3};
        std::uint32_t entry = tables[build - 1];
        i = build;
        while (i > 0 && lwf(rdram, entry) > call_f0(rdram, ctx, func_80130650, a, 3)) {
            entry += 4;
            --i;
        }
    }
    const std::uint32_t pair = speed_pair_table + 8u * static_cast<std::uint32_t>(i);
    return {lwf(rdram, pair), lwf(rdram, pair + 4)};
}

float scaled(float v, double factor) {
    return static_cast<float>(static_cast<double>(v) * factor);
}

std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
std::int32_t s32_at(const std::uint8_t* rdram, FieldAt<4> at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}

void set_animation(std::uint8_t* rdram, GuestContext* ctx, SlotView a, std::int32_t id, std::uint32_t option) {
    call(rdram, ctx, func_80140BC0, a, static_cast<std::uint32_t>(id), option);
}

std::int32_t locomotion(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t mode,
                        std::int32_t heading) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_8014173C, c, mode, static_cast<std::uint32_t>(heading)));
}

std::uint32_t contact_push(std::uint8_t* rdram, GuestContext* ctx, SlotView a) {
    return call(rdram, ctx, func_8013E40C, a, bits_of(4.0f));
}

} // namespace

// Adds the movement vector a1 (x +0, z +8) to the ActorSlot a0's position, joint points 1-19
// and pose entries 1-19; y, joint point 0 and pose entry 0 keep their values.
void func_80142BE0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t v = reg32(ctx->r5);
    const float x = lwf(rdram, v), z = lwf(rdram, v + 8);
    const auto add = [&](std::uint32_t p) {
        swf(rdram, p, lwf(rdram, p) + x);
        swf(rdram, p + 8, lwf(rdram, p + 8) + z);
    };
    add((s + sf::position).address());
    const std::uint32_t pose = lw(rdram, s + sf::pose_array);
    for (std::uint32_t j = 1; j < 20; ++j) {
        add(joint_point(s, j));
        add(pose + 16u * j);
    }
}

// As func_80142BE0 with the three-axis vector a1: x, y and z are added.
void func_80142C74(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r5);
    translate(rdram, SlotView{reg32(ctx->r4)}, lwf(rdram, v), lwf(rdram, v + 4), lwf(rdram, v + 8));
}

// f0 = the walking speed of the ActorSlot a0 in mode a2 (0-5); the (approach, retreat) pair,
// doubled in mode 2 and with approach 1.5 in modes 3 and 4, to x and z of the vector a1 when it
// is not 0.
void func_80142D40(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5);
    const auto mode = static_cast<std::int32_t>(reg32(ctx->r6));
    Speeds sp = speed_pair(rdram, ctx, a);
    if (mode == 2) {
        sp.approach = sp.approach * 2.0f;
        sp.retreat = sp.retreat * 2.0f;
    } else if (mode == 3 || mode == 4) {
        sp.approach = 1.5f;
    }
    if (out != 0) {
        swf(rdram, out, sp.approach);
        swf(rdram, out + 8, sp.retreat);
    }
    float result = sp.approach;
    if (mode == 5) {
        result = 8.0f;
    } else if ((lhu(rdram, a + sf::state_flags) & 0x0010u) != 0 && (mode == 0 || mode == 2)) {
        result = mode == 0 ? 3.0f : 12.0f;
    }
    set_fpr_f32(ctx, 0, result);
}

// v0 = 1 when the button mask a1 meets the first mask of the ActorSlot a0's ring quarter, else
// 2 when it meets the second, else 0.
void func_80142EE0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const auto mask = static_cast<std::uint16_t>(reg32(ctx->r5));
    const auto i = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, a + sf::ring_quarter)));
    std::uint32_t result = 0;
    if ((mask & lhu(rdram, ring_masks_first + 2u * i)) != 0) {
        result = 1;
    } else if ((mask & lhu(rdram, ring_masks_second + 2u * i)) != 0) {
        result = 2;
    }
    set_result32(ctx, result);
}

// v0 = the heading from the ActorSlot a0's joint point 1 to ring point a1.
void func_80142F20(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t p = ring_point_table + 8u * reg32(ctx->r5);
    set_fpr_f32(ctx, 12, lwf(rdram, p) - lwf(rdram, a + sf::reference_point));
    set_fpr_f32(ctx, 14, lwf(rdram, p + 4) - lwf(rdram, a + sf::reference_point[2]));
    func_8013F6E0(rdram, ctx);
}

// Walking step of the pair record a0 (+0x3C walker A, +0x40 opponent D) for the button word a1
// and the slow flag a2 (1 scales the step down, other non-zero values skip the turn and the
// animation choice). v0 = the ring-zone flags of the closing motion step.
void func_80142F64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const auto w = static_cast<std::uint16_t>(reg32(ctx->r5));
    const auto slow = static_cast<std::int32_t>(reg32(ctx->r6));
    const SlotView a{lw(rdram, c + 0x3C)}, d{lw(rdram, c + 0x40)};
    StackFrame frame(ctx, 0x48);
    const std::uint32_t v = frame.at(0x18);
    const auto body = [&] { return lhu(rdram, a + sf::body_flags); };
    const auto set_body = [&](std::uint16_t value) { sh(rdram, a + sf::body_flags, value); };
    const bool class3 = (lhu(rdram, a + sf::state_flags) & 0x0010u) != 0;
    const auto move_by = [&](SlotView s) { call(rdram, ctx, func_80142BE0, s, v); };
    const auto put_v = [&](float x, float z) {
        swf(rdram, v, x);
        swf(rdram, v + 4, 0.0f);
        swf(rdram, v + 8, z);
    };

    if ((w & 0x0F00u) == 0) {
        set_body(static_cast<std::uint16_t>(body() & ~push_lock));
        call(rdram, ctx, func_8014DF78, c, 0, 0);
        contact_push(rdram, ctx, a);
        if (slow == 0) {
            if (class3) {
                set_animation(rdram, ctx, a, stand_class3_animation, 2);
            } else if (call(rdram, ctx, func_801416A0, a) == 0) {
                set_animation(rdram, ctx, a, locomotion(rdram, ctx, c, 1, 0), 3);
            }
        }
    } else if (class3) {
        const float s = 3.0f;
        float x = 0.0f, z = 0.0f;
        if ((w & 0x0800u) != 0)
            z = s;
        if ((w & 0x0100u) != 0)
            x = s;
        if ((w & 0x0400u) != 0)
            z = -s;
        if ((w & 0x0200u) != 0)
            x = -s;
        put_v(x, z);
        move_by(a);
        const auto i = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, a + sf::ring_quarter)));
        const bool along =
            (w & lhu(rdram, ring_masks_first + 2u * i)) != 0 || (w & lhu(rdram, ring_masks_second + 2u * i)) != 0;
        set_animation(rdram, ctx, a, along ? walk_class3_animation : stand_class3_animation, 2);
        contact_push(rdram, ctx, a);
    } else {
        const Speeds sp = speed_pair(rdram, ctx, a);
        const float ax = lwf(rdram, a + sf::reference_point), az = lwf(rdram, a + sf::reference_point[2]);
        const float dx = lwf(rdram, d + sf::reference_point), dz = lwf(rdram, d + sf::reference_point[2]);
        float x = 0.0f, z = 0.0f;
        if ((w & 0x0800u) != 0)
            z = az < dz ? sp.approach : sp.retreat;
        if ((w & 0x0100u) != 0)
            x = dx > ax ? sp.approach : sp.retreat;
        if ((w & 0x0400u) != 0)
            z = -(dz < az ? sp.approach : sp.retreat);
        if ((w & 0x0200u) != 0)
            x = -(dx < ax ? sp.approach : sp.retreat);
        const std::uint32_t code = call(rdram, ctx, func_80144340, w);
        if ((code & 1u) == 0) {
            const double c27 = ldf(rdram, walk_c27);
            x = scaled(x, c27);
            z = scaled(z, c27);
        }
        if (slow == 1) {
            const double c28 = ldf(rdram, walk_c28);
            x = scaled(x, c28);
            z = scaled(z, c28);
        }
        const std::int32_t input_heading = s32_at(rdram, direction_heading_table + 4u * (code & 0xFu));
        const std::int32_t a_hd = s32_at(rdram, a + sf::heading);
        const bool d_pushed = lh(rdram, d + sf::action) == pushed_action;
        if ((body() & push_lock) != 0) {
            if (abs_s32(angle_difference(a_hd, input_heading)) < 257 && d_pushed) {
                const double c29 = ldf(rdram, walk_c29);
                put_v(scaled(x, c29), scaled(z, c29));
                move_by(a);
                move_by(d);
            } else {
                set_body(static_cast<std::uint16_t>(body() & ~push_lock));
                put_v(x, z);
                move_by(a);
                set_animation(rdram, ctx, a, locomotion(rdram, ctx, c, 0, 0), 1);
            }
        } else {
            set_fpr_f32(ctx, 12, x);
            set_fpr_f32(ctx, 14, z);
            func_8013F6E0(rdram, ctx);
            const auto h = static_cast<std::int32_t>(reg32(ctx->r2));
            put_v(x, z);
            move_by(a);
            if (slow == 0) {
                const auto t = static_cast<std::int32_t>(contact_push(rdram, ctx, a));
                if (t == s32_at(rdram, a + sf::faced) && d_pushed && (lbu(rdram, a + sf::carrying) & 1u) == 0) {
                    const auto toward = static_cast<std::int32_t>(
                        call(rdram, ctx, func_8013F930, a + sf::reference_point, d + sf::reference_point));
                    if (abs_s32(angle_difference(a_hd, toward)) < 23 &&
                        abs_s32(angle_difference(a_hd, input_heading)) < 257) {
                        set_body(static_cast<std::uint16_t>(body() | push_lock));
                    }
                }
                if ((body() & push_lock) == 0) {
                    set_animation(rdram, ctx, a, locomotion(rdram, ctx, c, 0, h), 3);
                } else {
                    set_animation(rdram, ctx, a, push_animation, 3);
                }
            }
        }
    }
    set_result32(ctx, call(rdram, ctx, func_8013EAF8, a, bits_of(1.0f), 0, 2));
}

// 3D play overlay: actor measurements. Heading and distance between participants, the reach
// test against the other's body ellipse, the bounded heading turn, the step vector, moving an
// actor onto its own joint point, the point on its ring side, the facing class of an angle, the
// ring side chosen by direction input, the 4-direction index of a vector and the side push of
// the ring-side animations.
//
// Two inputs that the game leaves undefined get defined answers: a direction input
// other than the four directions and four diagonals chooses the actor's current side, and the
// side push outside its animations and sides moves by a zero vector.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr float ring_side = 265.0f;

std::int32_t heading_of(const std::uint8_t* rdram, SlotView s) {
    return static_cast<std::int32_t>(lw(rdram, s + sf::heading));
}

void move_actor(std::uint8_t* rdram, GuestContext* ctx, SlotView s, std::uint32_t vector) {
    call(rdram, ctx, func_80142BE0, s, vector);
}

// Writes the vector (x, 0, z) at `at`.
void put_vector(std::uint8_t* rdram, std::uint32_t at, float x, float z) {
    swf(rdram, at, x);
    swf(rdram, at + 4, 0.0f);
    swf(rdram, at + 8, z);
}

} // namespace

// f0 = the distance from the ActorSlot a0's joint point 1 to a1's; the heading to the s32 at
// a2 and the distance to the f32 at a3 when they are not 0.
void func_800F9320(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t heading_out = reg32(ctx->r6), distance_out = reg32(ctx->r7);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = frame.at(0x18);
    const float d = call_f0(rdram, ctx, func_8013F880, a + sf::reference_point, b + sf::reference_point, record);
    if (heading_out != 0) {
        sw(rdram, heading_out, lw(rdram, record + 12));
    }
    if (distance_out != 0) {
        swf(rdram, distance_out, d);
    }
    set_fpr_f32(ctx, 0, d);
}

// v0 = 1 when the ActorSlot a1 (B) is within reach a2 (f32 bits) of a0 (A): B's body radius
// toward A plus the reach exceeds the distance from A's joint point 1 to B's body centre
// (strictly). The heading to that centre goes to the s32 at a3 when it is not 0. B's body is
// fitted to its pose when stretched out (+0x5C bit 9, +0x60 bit 13) or when the mode word at
// sp+0x10 is 1.
void func_800F937C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t heading_out = reg32(ctx->r7);
    const float reach = f32_from_bits(reg32(ctx->r6));
    const std::uint32_t mode = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t ellipse = frame.at(0x18);
    const std::uint32_t record = frame.at(0x40);
    const bool fitted = (lhu(rdram, b + sf::state_flags) & 0x0200u) != 0 ||
                        (lhu(rdram, b + sf::body_flags) & 0x2000u) != 0 || mode == 1;
    build_body_ellipse(rdram, ctx, b, ellipse, fitted, false);
    const float radius = call_f0(rdram, ctx, func_8013FEF0, ellipse, a + sf::reference_point);
    const float distance = call_f0(rdram, ctx, func_8013F880, a + sf::reference_point, ellipse + 0x10, record);
    if (heading_out != 0) {
        sw(rdram, heading_out, lw(rdram, record + 12));
    }
    set_result32(ctx, radius + reach > distance ? 1u : 0u);
}

// Turns the heading of the ActorSlot a0 toward a1 by at most a2: on arrival (difference below
// the step) the heading becomes a1 exactly, the low 16 bits of a3 are ORed into +0x60 and v0 = 1;
// otherwise v0 = 0.
void func_800F9494(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const auto target = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t step = reg32(ctx->r6);
    const std::uint32_t bits = reg32(ctx->r7);
    const std::int32_t d = angle_difference(target, heading_of(rdram, s));
    if (abs_s32(d) < static_cast<std::int32_t>(step)) {
        sw(rdram, s + sf::heading, static_cast<std::uint32_t>(target));
        sh(rdram, s + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, s + sf::body_flags) | (bits & 0xFFFFu)));
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t delta = d >= 0 ? step : 0u - step;
    sw(rdram, s + sf::heading, static_cast<std::uint32_t>(wrap_angle(lw(rdram, s + sf::heading) + delta)));
    set_result32(ctx, 0);
}

// The step vector of the ActorSlot a0 (x and z) = (point a1 - joint point 1), divided by a2
// when a2 is not 0; its y keeps its value.
void func_800F9538(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    call(rdram, ctx, func_8013F830, s + sf::reference_point, reg32(ctx->r5), reg32(ctx->r6), s + sf::step_vector);
}

// Moves the ActorSlot a0 horizontally by (joint point 1 - position); its joint points move with
// it.
void func_800F955C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x28);
    const std::uint32_t vector = frame.at(0x18);
    call(rdram, ctx, func_8013F6AC, s + sf::position, s + sf::reference_point, vector);
    move_actor(rdram, ctx, s, vector);
}

// The point a1 (x and z) = the ActorSlot a0's joint point 1 moved onto the ring side of its
// quarter +0x82 (0: z = 265, 1: x = 265, 2: z = -265, 3: x = -265; others keep the copy).
void func_800F9598(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5);
    swf(rdram, out, lwf(rdram, s + sf::reference_point));
    swf(rdram, out + 8, lwf(rdram, s + sf::reference_point[2]));
    switch (lh(rdram, s + sf::ring_quarter)) {
    case 0: swf(rdram, out + 8, ring_side); break;
    case 1: swf(rdram, out, ring_side); break;
    case 2: swf(rdram, out + 8, -ring_side); break;
    case 3: swf(rdram, out, -ring_side); break;
    default: break;
    }
}

// v0 = the facing class of the angle a1 against the ActorSlot a0's heading: 0 front (under 512
// off), 2 back (over 1536 off), 1 or 3 the sides; front and back, and the sides, swap when
// +0x60 bit 0 is set.
void func_800F964C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::int32_t d = angle_difference(static_cast<std::int32_t>(reg32(ctx->r5)), heading_of(rdram, s));
    const std::int32_t m = abs_s32(d);
    std::uint32_t cls = 0;
    if (m > 1536) {
        cls = 2;
    } else if (m < 512) {
        cls = 0;
    } else {
        cls = d < 0 ? 1 : 3;
    }
    if ((lhu(rdram, s + sf::body_flags) & 1u) != 0) {
        cls ^= 2u;
    }
    set_result32(ctx, cls);
}

// v0 = the ring side 0-3 for the direction input a1 of the ActorSlot a0: a single direction
// names its side; a diagonal names the side whose heading is nearer the actor's turn. Any other
// input answers the actor's current side +0x84, so the caller's store changes nothing.
void func_800F9CA4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t bits = reg32(ctx->r5);
    const auto diagonal = static_cast<std::int32_t>(call(rdram, ctx, func_801443C8, bits & 0xFFFFu));
    std::int32_t side = lh(rdram, s + sf::target_code);
    std::int32_t base = -1;
    switch (bits) {
    case 0x0800: side = 0; break;
    case 0x0100: side = 1; break;
    case 0x0400: side = 2; break;
    case 0x0200: side = 3; break;
    case 0x0900: base = 0; break;
    case 0x0500: base = 1; break;
    case 0x0600: base = 2; break;
    case 0x0A00: base = 3; break;
    default: break;
    }
    if (base >= 0 && diagonal != -1) {
        const auto side_heading =
            static_cast<std::int32_t>(lw(rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(base)));
        const std::int32_t d = angle_difference(side_heading, heading_of(rdram, s));
        side = d >= -512 && d <= 1536 ? base : (base + 1) & 3;
    }
    set_result32(ctx, static_cast<std::uint32_t>(side));
}

// v0 = the 4-direction index of the heading of the vector a0 (x at +0x0, z at +0x8).
void func_800F9D88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    set_fpr_f32(ctx, 12, lwf(rdram, v));
    set_fpr_f32(ctx, 14, lwf(rdram, v + 8));
    func_8013F6E0(rdram, ctx);
    const auto h = static_cast<std::int32_t>(reg32(ctx->r2));
    const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + 4608u);
    set_result32(ctx, static_cast<std::uint32_t>((t / 1024) & 3));
}

// Pushes the ActorSlot a0 along its ring side +0x84 by the side-push distance of its animation
// (7105-7108) at the current frame; other animations or sides move it by a zero vector.
void func_800F9E7C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x28);
    const std::uint32_t vector = frame.at(0x18);
    const std::int16_t id = lh(rdram, s + sf::animation);
    const std::int16_t side = lh(rdram, s + sf::target_code);
    float x = 0.0f, z = 0.0f;
    if (id >= 7105 && id <= 7108 && side >= 0 && side <= 3) {
        const std::uint32_t table = id == 7105 || id == 7107 ? side_push_first : side_push_second;
        const float p =
            lwf(rdram, table + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::frame))));
        switch (side) {
        case 0: z = p; break;
        case 1: x = p; break;
        case 2: z = -p; break;
        default: x = -p; break;
        }
    }
    put_vector(rdram, vector, x, z);
    move_actor(rdram, ctx, s, vector);
}

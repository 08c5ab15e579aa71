// 3D play overlay: curved paths and ring-edge points. A quadratic spline through three control
// points kept in the mover's ActorSlot carries it to a target point around another participant;
// a ray from a point at a heading meets the ring square (the ropes at x, z = +-230) at the
// ring-edge point, whose side index is reported.
//
// The ring-edge point is three entries sharing one stack frame: func_80143B00 takes the four
// headings straight along an axis, func_80143BD0 (entered with s0 = heading, s1 = point, s2 =
// out) the others, and ring_edge_point_tail finishes both.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr float ring_edge = 230.0f;
constexpr std::uint32_t edge_frame_size = 0x38;
constexpr std::uint32_t edge_x = 0x10, edge_z = 0x18, saved_s0 = 0x20, saved_s1 = 0x28, saved_s2 = 0x30;

double c(const std::uint8_t* rdram, int n) {
    return ldf(rdram, path_constant(n));
}

// A 64-bit register saved in a frame as two words, high word first, as the guest's sd does.
void save_register(std::uint8_t* rdram, std::uint32_t at, std::int64_t r) {
    sw(rdram, at, static_cast<std::uint32_t>(static_cast<std::uint64_t>(r) >> 32));
    sw(rdram, at + 4, static_cast<std::uint32_t>(r));
}
std::int64_t restore_register(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(lw(rdram, at)) << 32) | lw(rdram, at + 4));
}

struct Polar {
    float distance;
    std::int32_t heading;
};

Polar between(std::uint8_t* rdram, GuestContext* ctx, ArgWord from, ArgWord to, std::uint32_t record) {
    const float d = call_f0(rdram, ctx, func_8013F880, from, to, record);
    return {d, static_cast<std::int32_t>(lw(rdram, record + 12))};
}

// out = origin + length straight ahead along heading h (x and z).
void place(std::uint8_t* rdram, GuestContext* ctx, ArgWord origin, float length, std::int32_t h, std::uint32_t offset,
           ArgWord out) {
    swf(rdram, offset, 0.0f);
    swf(rdram, offset + 4, 0.0f);
    swf(rdram, offset + 8, length);
    call(rdram, ctx, func_8013FE30, origin, offset, static_cast<std::uint32_t>(h), out);
}

void path_setup(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView d, std::uint32_t target) {
    StackFrame frame(ctx, 0x40);
    const std::uint32_t record = frame.at(0x18), offset = frame.at(0x28);
    const FieldAt<4> a_pos = a + sf::position, d_pos = d + sf::position;
    const Polar first = between(rdram, ctx, d_pos, a_pos, record);
    const Polar second = between(rdram, ctx, d_pos, target, record);
    const auto l1 = static_cast<float>(c(rdram, 20) * static_cast<double>(first.distance + second.distance));
    const std::int32_t half = angle_difference(first.heading, second.heading) / 2;
    const std::int32_t middle =
        wrap_angle(static_cast<std::uint32_t>(second.heading) + static_cast<std::uint32_t>(half));
    place(rdram, ctx, d_pos, l1, middle, offset, a + sf::path_p1);
    const Polar third = between(rdram, ctx, a + sf::path_p1, a_pos, record);
    place(rdram, ctx, a_pos, third.distance, third.heading, offset, a + sf::path_p0);
    const std::int32_t toward_p1 = wrap_angle(static_cast<std::uint32_t>(third.heading) + 2048u);
    const Polar fourth = between(rdram, ctx, a + sf::path_p1, target, record);
    place(rdram, ctx, target, fourth.distance, fourth.heading, offset, a + sf::path_p2);
    const std::int32_t s = abs_s32(angle_difference(toward_p1, fourth.heading)) / 113;
    const auto f =
        static_cast<float>(c(rdram, 21) * static_cast<double>(third.distance + fourth.distance) *
                           static_cast<double>(lwf(rdram, path_length_table + 4u * static_cast<std::uint32_t>(s))));
    swf(rdram, a + sf::path_step, static_cast<float>(c(rdram, 22) / static_cast<double>(f)));
    swf(rdram, a + sf::path_t, 0.0f);
    const std::int32_t frames = trunc_s32(c(rdram, 22) + static_cast<double>(f));
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(frames))));
}

std::uint32_t path_step_once(std::uint8_t* rdram, SlotView a) {
    const double end = c(rdram, 23), weight = c(rdram, 24);
    float t = lwf(rdram, a + sf::path_t);
    if (static_cast<double>(t) >= end) {
        t = 1.0f;
        swf(rdram, a + sf::path_t, t);
    }
    const double td = t;
    const double u = end - td;
    const auto w0 = static_cast<float>(u * u * weight);
    const auto w1 = static_cast<float>(u * td + weight);
    const auto w2 = static_cast<float>((td * td) * weight);
    for (const std::uint32_t axis : {0u, 2u}) {
        const float p0 = lwf(rdram, a + sf::path_p0[axis]), p1 = lwf(rdram, a + sf::path_p1[axis]);
        const float p2 = lwf(rdram, a + sf::path_p2[axis]);
        swf(rdram, a + sf::position[axis], (w1 * p1 + w0 * p0) + w2 * p2);
    }
    if (static_cast<double>(t) >= end) {
        return 1;
    }
    swf(rdram, a + sf::path_t, t + lwf(rdram, a + sf::path_step));
    return 0;
}

} // namespace

// The curved path of the pair record a0 (+0x3C mover A, +0x40 the participant D it goes around)
// to the point a1. a2 = 0 sets the path up (v0 = its number of frames); otherwise one step moves
// A along it (v0 = 1 at the end, else 0). Only x and z of A's position change.
void func_801437E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pair = reg32(ctx->r4), target = reg32(ctx->r5), mode = reg32(ctx->r6);
    const SlotView a{lw(rdram, pair + 0x3C)}, d{lw(rdram, pair + 0x40)};
    if (mode == 0) {
        path_setup(rdram, ctx, a, d, target);
    } else {
        set_result32(ctx, path_step_once(rdram, a));
    }
}

// The ring-edge point of the ray from the point a0 at the heading a1: written to a2 when it is
// not 0; v0 = its side index 0-3.
void func_80143B00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t q = reg32(ctx->r4), out = reg32(ctx->r6);
    const auto heading = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, edge_frame_size);
    save_register(rdram, frame.at(saved_s0), ctx->r16);
    save_register(rdram, frame.at(saved_s1), ctx->r17);
    save_register(rdram, frame.at(saved_s2), ctx->r18);
    ctx->r16 = heading;
    ctx->r17 = sign_extend32(q);
    ctx->r18 = sign_extend32(out);
    const auto edge = [&](float x, float z) {
        swf(rdram, frame.at(edge_x), x);
        swf(rdram, frame.at(edge_z), z);
        ring_edge_point_tail(rdram, ctx);
    };
    switch (heading) {
    case 0: edge(lwf(rdram, q), ring_edge); break;
    case 2048:
    case -2048: edge(lwf(rdram, q), -ring_edge); break;
    case 1024: edge(ring_edge, lwf(rdram, q + 8)); break;
    case -1024: edge(-ring_edge, lwf(rdram, q + 8)); break;
    default: func_80143BD0(rdram, ctx); break;
    }
}

// The ring-edge point for a heading off the axes; entered from func_80143B00 on its frame with
// s0 = the heading, s1 = the point, s2 = the out address, and finished by ring_edge_point_tail.
void func_80143BD0(std::uint8_t* rdram, GuestContext* ctx) {
    const auto a = static_cast<std::int32_t>(reg32(ctx->r16));
    const std::uint32_t q = reg32(ctx->r17);
    const std::uint32_t sp = reg32(ctx->r29);
    const float r = call_f0(rdram, ctx, func_8013F524, static_cast<std::uint32_t>(a));
    const float qx = lwf(rdram, q), qz = lwf(rdram, q + 8);
    const float sine = game_sin(rdram, ctx, r), cosine = game_cos(rdram, ctx, r);
    const float z_edge = a >= -1023 && a <= 1023 ? ring_edge : -ring_edge;
    const float lz = std::fabs(std::fabs(z_edge - qz) / cosine);
    const float x = qx + lz * sine;
    if (c(rdram, 25) <= static_cast<double>(x) && static_cast<double>(x) <= c(rdram, 26)) {
        swf(rdram, sp + edge_x, x);
        swf(rdram, sp + edge_z, z_edge);
    } else {
        const float x_edge = a >= 0 ? ring_edge : -ring_edge;
        const float lx = std::fabs(std::fabs(x_edge - qx) / sine);
        swf(rdram, sp + edge_x, x_edge);
        swf(rdram, sp + edge_z, qz + lx * cosine);
    }
    ring_edge_point_tail(rdram, ctx);
}

namespace tvn2::play {

void ring_edge_point_tail(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sp = reg32(ctx->r29), out = reg32(ctx->r18);
    if (out != 0) {
        swf(rdram, out, lwf(rdram, sp + edge_x));
        swf(rdram, out + 8, lwf(rdram, sp + edge_z));
    }
    const std::uint32_t side = call(rdram, ctx, func_800F9D88, sp + edge_x);
    ctx->r16 = restore_register(rdram, sp + saved_s0);
    ctx->r17 = restore_register(rdram, sp + saved_s1);
    ctx->r18 = restore_register(rdram, sp + saved_s2);
    set_result32(ctx, side);
}

} // namespace tvn2::play

// Main segment: the ring ropes. Four rope objects (one per group, four sides of three strands)
// with generated meshes; twelve fixed reaction kinds started by a hit on a side; contacts that
// make a strand follow a participant's bones; the per-update swing that settles each strand; and
// the per-side facing words. Sides are masked to 0..3 before they index the side-to-group map;
// a mesh whose blocks are missing (heap exhausted) is not written.
#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;
namespace st = tvn2::strand;
namespace rt = tvn2::rope_table;

namespace {

float argf(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    return f32_from_bits(arg(rdram, ctx, i));
}

std::uint32_t group_of_side(const std::uint8_t* rdram, std::uint32_t side) {
    return lbu(rdram, rt::side_groups + (side & 3u)) & 3u;
}

float clamp_along(float x) {
    return x > 180.0f ? 180.0f : (x < -180.0f ? -180.0f : x);
}

// One strand of a reaction: state, timer, contact x, values, targets and the velocities
// (target - value) * c.
struct StrandSet {
    float y, ty, z, tz;
};

void set_strand(std::uint8_t* rdram, std::uint32_t g, std::uint32_t s, std::int16_t state, std::int16_t timer, float x,
                const StrandSet& v, float c) {
    const std::uint32_t r = rope_strand(g, s);
    sh(rdram, r + st::state, static_cast<std::uint16_t>(state));
    sh(rdram, r + st::timer, static_cast<std::uint16_t>(timer));
    swf(rdram, r + st::x, x);
    swf(rdram, r + st::y, v.y);
    swf(rdram, r + st::target_y, v.ty);
    swf(rdram, r + st::velocity_y, (v.ty - v.y) * c);
    swf(rdram, r + st::z, v.z);
    swf(rdram, r + st::target_z, v.tz);
    swf(rdram, r + st::velocity_z, (v.tz - v.z) * c);
}

void put_vertex_yz(std::uint8_t* rdram, std::uint32_t block, std::uint32_t index, std::int32_t y, std::int32_t z) {
    sh(rdram, block + 16u * index + 2u, static_cast<std::uint16_t>(y));
    sh(rdram, block + 16u * index + 4u, static_cast<std::uint16_t>(z));
}

// The world centre of bone b of slot c.
struct Point {
    float x, y, z;
};
Point bone_centre(const std::uint8_t* rdram, std::uint32_t slot, std::uint32_t b) {
    const std::uint32_t r = bone_state(slot, b) + bone::world_centre;
    return {lwf(rdram, r), lwf(rdram, r + 4), lwf(rdram, r + 8)};
}

// Updates one axis of a strand (value, target and velocity at the offsets given); true when the
// axis has just stopped.
bool swing_axis(std::uint8_t* rdram, std::uint32_t r, std::uint32_t value, std::uint32_t target, std::uint32_t velocity,
                std::int16_t timer, double decay, double pull) {
    const float vel = lwf(rdram, r + velocity);
    if (vel == 0.0f) {
        return false;
    }
    swf(rdram, r + value, lwf(rdram, r + value) + vel);
    if (timer >= 1) {
        return false;
    }
    const float t = static_cast<float>(static_cast<double>(-lwf(rdram, r + target)) * decay);
    swf(rdram, r + target, t);
    const float magnitude = t >= 0.0f ? t : -t;
    if (static_cast<double>(magnitude) >= ldf(rdram, rt::stop_threshold)) {
        swf(rdram, r + velocity, static_cast<float>(static_cast<double>(t - lwf(rdram, r + value)) * pull));
        return false;
    }
    swf(rdram, r + value, 0.0f);
    swf(rdram, r + target, 0.0f);
    swf(rdram, r + velocity, 0.0f);
    return true;
}

} // namespace

// Rope vertices (a0 vertex block, a1 group): the y and z of every vertex from the group's three
// strands, the column depths, and each segment's depth as the deeper of its two columns.
void func_8001EC10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::uint32_t g = reg32(ctx->r5) & 3u;
    const std::uint32_t table = rope_segments + 40u * g;
    for (std::uint32_t c = 0; c < rope_columns; ++c) {
        const float x = static_cast<float>(74 * static_cast<std::int32_t>(c) - 224);
        float last_dz = 0.0f;
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            const std::uint32_t r = rope_strand(g, s);
            const float sx = lwf(rdram, r + st::x);
            const float f = sx <= x ? (224.0f - x) / (224.0f - sx) : (x + 224.0f) / (sx + 224.0f);
            const float dy = lwf(rdram, r + st::y) * f;
            const float dz = lwf(rdram, r + st::z) * f;
            const float height = static_cast<float>(lbu(rdram, rt::heights + s));
            for (std::uint32_t v = 0; v < 4; ++v) {
                const float oy = static_cast<float>(static_cast<std::int8_t>(lbu(rdram, rt::offsets_y + v)));
                const float oz = static_cast<float>(static_cast<std::int8_t>(lbu(rdram, rt::offsets_z + v)));
                put_vertex_yz(rdram, block, 12u * c + 4u * s + v, trunc_s32((dy + height) + oy), trunc_s32(dz + oz));
            }
            last_dz = dz;
        }
        sh(rdram, table + 0x18u + 2u * c, static_cast<std::uint16_t>(trunc_s32(last_dz)));
    }
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::uint32_t rec = lw(rdram, table + 4u * k);
        if (rec == 0) {
            continue;
        }
        const std::int16_t a = lh(rdram, table + 0x18u + 2u * k);
        const std::int16_t b = lh(rdram, table + 0x18u + 2u * (k + 1));
        swf(rdram, rec + dr::centroid + 8u, static_cast<float>(std::max(a, b)));
    }
}

// Rope display list (a0 block): render state by the light colour flag, two triangle pairs per
// strand over the 24 vertices of one segment, then the closing state and the end.
void func_8001EE64(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t p = reg32(ctx->r4);
    auto put = [&](std::uint32_t w0, std::uint32_t w1) {
        sw(rdram, p, w0);
        sw(rdram, p + 4, w1);
        p += 8;
    };
    auto tri2 = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
                    std::uint32_t f) {
        put(0x06000000u | (2 * a) << 16 | (2 * b) << 8 | 2 * c, (2 * d) << 16 | (2 * e) << 8 | 2 * f);
    };
    put(0xD9FFF9FFu, 0);
    put(0xE200001Cu, 0x0F0A4000u);
    if (lhu(rdram, tint_active_flag) == 0) {
        put(0xFC45FE8Bu, 0xFFFFF9FCu);
        put(0xE3000A01u, 0);
    } else {
        put(0xFC45FEA3u, 0xF00FF83Fu);
        put(0xE3000A01u, 0x00100000u);
    }
    for (std::uint32_t s = 0; s < 3; ++s) {
        const std::uint32_t b = 4 * s;
        tri2(b + 2, b + 3, b + 14, b + 3, b + 14, b + 15);
        tri2(b, b + 1, b + 12, b + 1, b + 12, b + 13);
    }
    put(0xE7000000u, 0);
    put(0xD9FFFFFFu, 0x00000400u);
    put(0xDF000000u, 0);
}

// Rope mesh of group a0: the vertex and list blocks, six registered segment records of 24
// vertices each, the vertices' x, texture coordinates and grey levels, then their shape.
void func_8001F038(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4) & 3u;
    const std::uint32_t node = rope_object(g);
    StackFrame frame(ctx, 0x30);
    sw(rdram, node + sn::vertices, call(rdram, ctx, func_80000898, rope_vertex_bytes));
    sw(rdram, node + sn::display_list, call(rdram, ctx, func_80000898, rope_list_bytes));
    const std::uint32_t block = lw(rdram, node + sn::vertices);
    const std::uint32_t list = lw(rdram, node + sn::display_list);
    if (block == 0 || list == 0) {
        return;
    }
    call(rdram, ctx, func_8001EE64, list);
    for (std::uint32_t k = 0; k < 6; ++k) {
        sw(rdram, node + sn::first_record, 0);
        call(rdram, ctx, func_800018D4, node, 0);
        call(rdram, ctx, func_8000186C, node);
        const std::uint32_t rec = lw(rdram, node + sn::first_record);
        sw(rdram, rope_segments + 40u * g + 4u * k, rec);
        if (rec == 0) {
            continue;
        }
        sw(rdram, rec + dr::kind, 1);
        sh(rdram, rec + dr::vertex_count, 24);
        sh(rdram, rec + dr::vertex_slot, 0);
        swf(rdram, rec + dr::centroid, static_cast<float>(74 * static_cast<std::int32_t>(k) - 187));
        swf(rdram, rec + dr::centroid + 4u, 200.0f);
        sw(rdram, rec + dr::vertices, block + rope_column_vertex_bytes * k);
    }
    for (std::uint32_t c = 0; c < rope_columns; ++c) {
        const std::int32_t x = 74 * static_cast<std::int32_t>(c) - 224;
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            for (std::uint32_t v = 0; v < 4; ++v) {
                const std::uint32_t a = block + 16u * (12u * c + 4u * s + v);
                const auto r = static_cast<std::int32_t>(call(rdram, ctx, func_80032050));
                sh(rdram, a, static_cast<std::uint16_t>(x));
                sh(rdram, a + 8, static_cast<std::uint16_t>(((r % 8) + x) * 32 + 7168));
                sh(rdram, a + 10,
                   static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, rt::texture_t + v)) * 32));
                const std::uint8_t grey = lbu(rdram, rt::grey_levels + v);
                sb(rdram, a + 12, grey);
                sb(rdram, a + 13, grey);
                sb(rdram, a + 14, grey);
                sb(rdram, a + 15, 255);
            }
        }
    }
    call(rdram, ctx, func_8001EC10, block, g);
}

// Contacts: every strand whose contact names a slot and flags follows that slot's bones (one
// bone, or the average of two for flags with both low bits), over six updates.
void func_8001F274(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    for (std::uint32_t side = 0; side < 4; ++side) {
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            const std::int16_t slot = lh(rdram, rope_contact(side, s));
            const std::int16_t flags = lh(rdram, rope_contact(side, s) + 2);
            if (slot < 0 || flags == 0) {
                continue;
            }
            const auto bone_at = [&](std::int32_t i) {
                return static_cast<std::uint32_t>(
                    static_cast<std::int8_t>(lbu(rdram, rt::contact_bones + static_cast<std::uint32_t>(i))));
            };
            const auto c = static_cast<std::uint32_t>(slot);
            Point p;
            float height;
            if ((flags & 3) == 3) {
                const Point a = bone_centre(rdram, c, bone_at(flags & ~1));
                const Point b = bone_centre(rdram, c, bone_at(flags & ~2));
                const double k = ldf(rdram, rt::averaging);
                p.x = static_cast<float>(static_cast<double>(a.x + b.x) * k);
                p.z = static_cast<float>(static_cast<double>(a.z + b.z) * k);
                height = static_cast<float>(static_cast<double>((a.y - 2.0f) + (b.y - 2.0f)) * k);
            } else {
                p = bone_centre(rdram, c, bone_at(flags));
                height = p.y - 2.0f;
            }
            float along = 0, across = 0;
            switch (side) {
            case 0: along = p.x, across = p.z; break;
            case 1: along = p.z, across = p.x; break;
            case 2: along = p.x, across = -p.z; break;
            default: along = p.z, across = -p.x; break;
            }
            set_stack_arg(rdram, ctx, 4, bits_of(along));
            set_stack_arg(rdram, ctx, 5, bits_of(across));
            set_stack_arg(rdram, ctx, 6, bits_of(height));
            call(rdram, ctx, func_8001F538, side, s, 0, 6);
        }
    }
}

// Contact (a0 slot or -1, a1 flags, a2 side, a3 strand): stores one RopeContact.
void func_8001F4FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = rope_contact(reg32(ctx->r6) & 0xFFFFu, reg32(ctx->r7) & 0xFFFFu);
    sh(rdram, r, static_cast<std::uint16_t>(ctx->r4));
    sh(rdram, r + 2, static_cast<std::uint16_t>(ctx->r5));
}

// Strand from a contact point (a0 side, a1 strand, a2 state, a3 updates n, sp+16 along, sp+20
// across, sp+24 height): the point relative to the strand's rest, and a swing towards the
// rebound of it over n updates (none when n is 0).
void func_8001F538(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t side = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5) & 0xFFFFu;
    const auto state = static_cast<std::int16_t>(ctx->r6);
    const auto n = static_cast<std::int16_t>(ctx->r7);
    float along = argf(rdram, ctx, 4);
    const float across = argf(rdram, ctx, 5);
    const float height = argf(rdram, ctx, 6);
    const std::uint32_t m = group_of_side(rdram, side);
    const std::uint32_t r = rope_strand(m, s);
    if (m < 2) {
        along = -along;
    }
    swf(rdram, r + st::x, clamp_along(along));
    const float y = height - static_cast<float>(lbu(rdram, rt::heights + s));
    const float z = across - 230.0f;
    swf(rdram, r + st::y, y);
    swf(rdram, r + st::z, z);
    if (n == 0) {
        swf(rdram, r + st::target_y, 0.0f);
        swf(rdram, r + st::target_z, 0.0f);
        swf(rdram, r + st::velocity_y, 0.0f);
        swf(rdram, r + st::velocity_z, 0.0f);
    } else {
        const double k = ldf(rdram, rt::rebound);
        const float ty = static_cast<float>(static_cast<double>(-y) * k);
        const float tz = static_cast<float>(static_cast<double>(-z) * k);
        const float speed = static_cast<float>(ldf(rdram, rt::swing_speed) / static_cast<double>(n));
        swf(rdram, r + st::target_y, ty);
        swf(rdram, r + st::target_z, tz);
        swf(rdram, r + st::velocity_y, (ty - y) * speed);
        swf(rdram, r + st::velocity_z, (tz - z) * speed);
    }
    sh(rdram, r + st::state, static_cast<std::uint16_t>(state));
    sh(rdram, r + st::timer, static_cast<std::uint16_t>(n));
}

// Reaction (a0 kind 1..12, a1 side, a2 contact x as float bits): sets the strands the kind
// names (other kinds change nothing). The x is mirrored on groups 0 and 1 and kept in -180..180.
void func_8001F6AC(std::uint8_t* rdram, GuestContext* ctx) {
    const auto kind = static_cast<std::int16_t>(ctx->r4);
    const std::uint32_t m = group_of_side(rdram, reg32(ctx->r5));
    float x = f32_from_bits(reg32(ctx->r6));
    if (m < 2) {
        x = -x;
    }
    x = clamp_along(x);
    const float c6 = f32_from_bits(0x3E2AAAABu), c12 = f32_from_bits(0x3DAAAAABu);
    const float c10 = f32_from_bits(0x3DCCCCCDu), c7 = f32_from_bits(0x3E124925u);
    const float c4 = f32_from_bits(0x3E800000u);
    auto set = [&](std::uint32_t s, std::int16_t timer, const StrandSet& v, float c) {
        set_strand(rdram, m, s, kind, timer, x, v, c);
    };
    switch (kind) {
    case 1: set(2, 6, {-5, -10, 0, 0}, c6); break;
    case 2:
        set(1, 12, {-5, -10, 0, 0}, c12);
        set(2, 12, {5, 10, 0, 0}, c12);
        break;
    case 3: set(0, 12, {5, 10, 0, 0}, c12); break;
    case 4:
        set(1, 10, {-7.5f, -15, 0, 0}, c10);
        set(2, 10, {7.5f, 15, 0, 0}, c10);
        break;
    case 5:
        set(0, 10, {-7.5f, -15, 0, 0}, c10);
        set(1, 10, {7.5f, 15, 0, 0}, c10);
        break;
    case 6:
        set(0, 12, {0, 0, 10, 20}, c12);
        set(1, 12, {0, 0, 20, 40}, c12);
        set(2, 12, {0, 0, 30, 60}, c12);
        break;
    case 7:
        set(0, 7, {0, 0, 10, 20}, c7);
        set(1, 7, {-1.5f, -3, 20, 40}, c7);
        set(2, 7, {-1.5f, -3, 32.5f, 65}, c7);
        break;
    case 8:
        for (std::uint32_t s = 0; s < 3; ++s) {
            set(s, 6, {5, 10, 0, 0}, c6);
        }
        break;
    case 9:
        for (std::uint32_t s = 0; s < 3; ++s) {
            set_strand(rdram, m, s, kind, 4, -220.0f, {-2.5f, -5, 5, 10}, c4);
            set_strand(rdram, (m - 1) & 3u, s, kind, 4, 220.0f, {-2.5f, -5, 5, 10}, c4);
        }
        break;
    case 10:
        for (std::uint32_t g = 0; g < 4; ++g) {
            for (std::uint32_t s = 0; s < 3; ++s) {
                set_strand(rdram, g, s, kind, 4, 0.0f, {3, 6, 0, 0}, c4);
            }
        }
        break;
    case 11:
        for (std::uint32_t s = 0; s < 3; ++s) {
            set_strand(rdram, m, s, 0, 0, 0.0f, {0, 0, 0, 0}, 0.0f);
        }
        break;
    case 12:
        set(0, 12, {0, 0, -10, -20}, c12);
        set(1, 12, {0, 0, -20, -40}, c12);
        set(2, 12, {0, 0, -30, -60}, c12);
        break;
    default: break;
    }
}

// Creates the four rope objects: strands cleared, node at (0, 0, 230) turned to its side, mesh,
// world matrices, and the side's three contacts empty.
void func_8001FFCC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x70);
    const std::uint32_t turn = frame.at(0x20);
    for (std::uint32_t g = 0; g < 4; ++g) {
        const std::uint32_t node = rope_object(g);
        call(rdram, ctx, func_8001F6AC, 11, g, bits_of(0.0f));
        set_stack_arg(rdram, ctx, 4, bits_of(230.0f));
        call(rdram, ctx, func_80001800, node, 4, 0, 0);
        const float angle = static_cast<float>(ldf(rdram, rt::group_turn) * static_cast<double>(g));
        call(rdram, ctx, func_80010CE4, turn, bits_of(angle));
        call(rdram, ctx, func_800343C0, node + sn::local_matrix, turn, node + sn::local_matrix);
        call(rdram, ctx, func_8001F038, g);
        call(rdram, ctx, func_80002568, node);
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            sh(rdram, rope_contact(g, s), 0xFFFFu);
            sh(rdram, rope_contact(g, s) + 2, 0);
        }
    }
}

// Per-update rope step: contacts, then every strand's swing, then each group's vertices.
void func_80020104(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_8001F274);
    for (std::uint32_t g = 0; g < 4; ++g) {
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            const std::uint32_t r = rope_strand(g, s);
            const auto timer = static_cast<std::int16_t>(lh(rdram, r + st::timer) - 1);
            sh(rdram, r + st::timer, static_cast<std::uint16_t>(timer));
            if (swing_axis(rdram, r, st::y, st::target_y, st::velocity_y, timer, ldf(rdram, rt::decay),
                           ldf(rdram, rt::pull)) &&
                lwf(rdram, r + st::velocity_z) == 0.0f) {
                sh(rdram, r + st::state, 0);
            }
            const bool seven = lh(rdram, r + st::state) == 7;
            if (swing_axis(rdram, r, st::z, st::target_z, st::velocity_z, timer,
                           ldf(rdram, seven ? rt::decay_7 : rt::decay), ldf(rdram, seven ? rt::pull_7 : rt::pull)) &&
                lwf(rdram, r + st::velocity_y) == 0.0f) {
                sh(rdram, r + st::state, 0);
            }
            if (timer < 1) {
                if (lh(rdram, r + st::state) == 7) {
                    sh(rdram, r + st::timer, 13);
                    if (lwf(rdram, r + st::target_z) > 0.0f) {
                        sh(rdram, r + st::state, 6);
                    }
                } else {
                    sh(rdram, r + st::timer, 6);
                }
            }
        }
        const std::uint32_t block = lw(rdram, rope_object(g) + sn::vertices);
        if (block != 0) {
            call(rdram, ctx, func_8001EC10, block, g);
        }
    }
}

// Frees the four objects' vertex and list blocks and clears both words.
void func_800204FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t g = 0; g < 4; ++g) {
        const std::uint32_t node = rope_object(g);
        call(rdram, ctx, func_80000A00, lw(rdram, node + sn::vertices));
        call(rdram, ctx, func_80000A00, lw(rdram, node + sn::display_list));
        sw(rdram, node + sn::vertices, 0);
        sw(rdram, node + sn::display_list, 0);
    }
}

// Shows (a0 non-zero) or hides (a0 = 0) the four rope objects.
void func_80020554(std::uint8_t* rdram, GuestContext* ctx) {
    const bool show = (reg32(ctx->r4) & 0xFFFFu) != 0;
    for (std::uint32_t g = 0; g < 4; ++g) {
        const std::uint32_t k = rope_object(g) + sn::kind;
        sb(rdram, k, show ? lbu(rdram, k) & 0x7Fu : lbu(rdram, k) | 0x80u);
    }
}

// v0 = 1 while rope object 0 is shown.
void func_800205B8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, (lbu(rdram, rope_object(0) + sn::kind) & 0x80u) == 0 ? 1u : 0u);
}

// Side facing: word p = 5 when side p's first test point projects left of its second, else 0.
void func_800205CC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t p = 0; p < 4; ++p) {
        const std::uint32_t left =
            call(rdram, ctx, func_8000244C, rt::facing_points_a + 12u * p, rt::facing_points_b + 12u * p);
        sw(rdram, rope_side_facing + 4u * p, left != 0 ? 5u : 0u);
    }
}

// v0 = the facing word of side a0 & 3.
void func_8002065C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, rope_side_facing + 4u * (reg32(ctx->r4) & 3u)));
}

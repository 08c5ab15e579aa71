// Main segment: scene nodes and their draw records. Node set-up, the DrawTable entry, record
// allocation from the 600-record pool, centroids, the world-matrix pass over the node tree,
// the 4x4 product, the view matrix, the point light that writes vertex brightness, the four
// tint slots of each display-list half, and the two ProjectionRecord setters.
//
// Nodes, records and their links are guest data. The pool and the table refuse a 601st entry
// (one message per mode). Links read from guest data are checked: a chain or a sibling list
// ends at a link to anything but a whole record or node in guest memory, chains stop after 600
// records and tree walks after a fixed number of nodes, so a corrupted link cannot make a walk
// endless or a write leave the tables. Addresses the game passes as arguments are used as given.
#include "scene_walks.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace tvn2;
using namespace tvn2::scene_detail;

namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

namespace tvn2 {
namespace {

std::atomic<bool> reported[3] = {false, false, false};

} // namespace

void reset_scene_limit_reports() {
    for (auto& r : reported) {
        r.store(false);
    }
}

namespace scene_detail {

void report_limit(Limit which, const char* message) {
    if (!reported[static_cast<int>(which)].exchange(true)) {
        std::fprintf(stderr, "[jtn] %s\n", message);
    }
}

} // namespace scene_detail
} // namespace tvn2

namespace {

// A tree walk visits at most this many nodes: far more than the game's scenes hold.
constexpr std::uint32_t max_tree_nodes = 0x10000;

// Calls fn(node) for `root`, its following siblings and all their descendants, a parent before
// its children and a node's children before its next sibling. A link to anything but a whole
// node in guest memory ends that list of siblings.
template <typename Fn> void walk_tree(const std::uint8_t* rdram, std::uint32_t root, Fn&& fn) {
    auto usable = [](std::uint32_t n) { return n != 0 && node_ok(n) ? n : 0u; };
    std::vector<std::uint32_t> resume; // next siblings to come back to
    std::uint32_t node = usable(root);
    for (std::uint32_t visits = 0; node != 0 && visits < max_tree_nodes; ++visits) {
        fn(node);
        const std::uint32_t child = usable(lw(rdram, node + sn::first_child));
        const std::uint32_t sibling = usable(lw(rdram, node + sn::next_sibling));
        if (child != 0) {
            resume.push_back(sibling);
            node = child;
        } else {
            node = sibling;
        }
        while (node == 0 && !resume.empty()) {
            node = resume.back();
            resume.pop_back();
        }
    }
}

void copy_matrix(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t k = 0; k < 64; k += 4) {
        sw(rdram, to + k, lw(rdram, from + k));
    }
}

// v / |v| in single precision, as the SDK's normalisation does it.
std::array<float, 3> normalised(float x, float y, float z) {
    const float k = 1.0f / std::sqrt((x * x + y * y) + z * z);
    return {x * k, y * k, z * k};
}

void set_tint_slot(std::uint8_t* rdram, std::uint32_t half, std::uint32_t slot, const std::uint8_t c[4]) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t o = 16u * half + 4u * slot + k;
        if (c[k] >= 128) {
            sb(rdram, tint_env_colours + o, 0xFF);
            sb(rdram, tint_prim_colours + o, static_cast<std::uint8_t>(2u * c[k]));
        } else {
            sb(rdram, tint_env_colours + o, 0x00);
            sb(rdram, tint_prim_colours + o, static_cast<std::uint8_t>(255u - 2u * c[k]));
        }
    }
}

} // namespace

// ViewMatrix = L x R (a0 unused, a1 R, a2 L).
void func_80001768(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r5);
    const std::uint32_t l = reg32(ctx->r6);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80002108, l, r, view_matrix);
}

// ProjectionRecord a0: +4 = a1 (u16), no background bands.
void func_8000178C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    sh(rdram, rec + 4, static_cast<std::uint16_t>(ctx->r5));
    sb(rdram, rec + 6, 0);
    sb(rdram, rec + 7, 0);
}

// ProjectionRecord a0: +6 = a1 (u8), +7 = the low byte of a2 (u8) times the band scale.
void func_8000179C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const auto flag = static_cast<std::uint8_t>(ctx->r5);
    const auto row = static_cast<std::uint8_t>(ctx->r6);
    sb(rdram, rec + 6, flag);
    const double v = static_cast<double>(row) * ldf(rdram, band_position_scale);
    sb(rdram, rec + 7, static_cast<std::uint8_t>(trunc_u32_biased(v, 2147483648.0)));
}

// Node set-up (a0 node, a1 kind, a2-a3 x, y and sp+16 z as float bits): no links, no records,
// local matrix = translation (x, y, z), world and model-view = identity. The vertex count stays.
void func_80001800(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const auto kind = static_cast<std::uint8_t>(ctx->r5);
    const std::uint32_t x = reg32(ctx->r6), y = reg32(ctx->r7), z = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x20);
    sb(rdram, n + sn::kind, kind);
    for (const std::uint32_t off :
         {sn::parent, sn::first_child, sn::next_sibling, sn::vertices, sn::display_list, sn::first_record}) {
        sw(rdram, n + off, 0);
    }
    sb(rdram, n + sn::flat, 0);
    sb(rdram, n + sn::light_tint, 0);
    call(rdram, ctx, func_80034580, n + sn::local_matrix, x, y, z);
    call(rdram, ctx, func_800342E0, n + sn::world_matrix);
    call(rdram, ctx, func_800342E0, n + sn::modelview_matrix);
}

// Enters node a0's first record in the DrawTable unless it is there. A full table (600) or a
// node without a record enters nothing.
void func_8000186C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = lw(rdram, reg32(ctx->r4) + sn::first_record);
    const std::int16_t count = lh(rdram, draw_table_count);
    if (r == 0) {
        return;
    }
    const std::uint32_t searched = count < 0 ? 0u : std::min<std::uint32_t>(count, draw_table_capacity);
    for (std::uint32_t i = 0; i < searched; ++i) {
        if (lw(rdram, draw_table + 4 * i) == r) {
            return;
        }
    }
    if (count < 0 || static_cast<std::uint32_t>(count) >= draw_table_capacity) {
        report_limit(Limit::draw_table, "DrawTable full (600 entries): further nodes are not drawn");
        return;
    }
    sw(rdram, draw_table + 4u * static_cast<std::uint32_t>(count), r);
    sh(rdram, draw_table_count, static_cast<std::uint16_t>(count + 1));
}

// First record (a0 node, a1 vertex count): takes a record when the node has none, cuts the
// chain behind it, binds it to the node and its display list, and computes the centroid.
void func_800018D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const auto count = static_cast<std::uint8_t>(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, n + sn::first_record) == 0) {
        sw(rdram, n + sn::first_record, call(rdram, ctx, func_800019BC));
    }
    sb(rdram, n + sn::vertex_count, count);
    const std::uint32_t r = lw(rdram, n + sn::first_record);
    if (r == 0) {
        return; // the pool is full
    }
    sw(rdram, r + dr::next, 0);
    sw(rdram, r + dr::owner, n);
    sw(rdram, r + dr::display_list, lw(rdram, n + sn::display_list));
    call(rdram, ctx, func_80001A1C, n);
}

// Appends a new record to the end of node a0's chain: v0 = the record, or 0 when the pool is
// full. A node without records gets it as its first.
void func_80001934(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = call(rdram, ctx, func_800019BC);
    if (r != 0) {
        std::uint32_t last = 0;
        for_each_record(rdram, lw(rdram, n + sn::first_record), [&](std::uint32_t q) { last = q; });
        sw(rdram, last != 0 ? last + dr::next : n + sn::first_record, r);
        sw(rdram, r + dr::owner, n);
    }
    set_result32(ctx, r);
}

// Inserts a new record at the head of node a0's chain: v0 = the record, or 0 when the pool is
// full.
void func_80001988(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = call(rdram, ctx, func_800019BC);
    if (r != 0) {
        sw(rdram, r + dr::next, lw(rdram, n + sn::first_record));
        sw(rdram, n + sn::first_record, r);
        sw(rdram, r + dr::owner, n);
    }
    set_result32(ctx, r);
}

// v0 = the next record of the pool with its links, bias, vertex load and list cleared; 0 when
// all 600 are taken, or when the pool word names no pool (0, or a record outside guest memory):
// nothing is written and the count stays.
void func_800019BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t i = lh(rdram, draw_record_count);
    if (i < 0 || static_cast<std::uint32_t>(i) >= draw_record_capacity) {
        report_limit(Limit::record_pool, "draw-record pool exhausted (600 records): further records are refused");
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t pool = lw(rdram, draw_record_pool_word);
    const std::uint32_t r = pool + dr::size * static_cast<std::uint32_t>(i);
    if (pool == 0 || !block_ok(r, dr::size)) {
        set_result32(ctx, 0);
        return;
    }
    for (const std::uint32_t off : {dr::kind, dr::owner, dr::next, dr::depth_bias, dr::vertices, dr::display_list}) {
        sw(rdram, r + off, 0);
    }
    sh(rdram, r + dr::vertex_count, 0);
    sh(rdram, r + dr::vertex_slot, 0);
    sh(rdram, draw_record_count, static_cast<std::uint16_t>(i + 1));
    set_result32(ctx, r);
}

// Centroid of every record of node a0: the mean of the owner's first n vertices (n = the
// owner's signed count), (0, 0, 0) for n = 0; a record whose owner has no vertices keeps its own.
void func_80001A1C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    for_each_record(rdram, lw(rdram, n + sn::first_record), [&](std::uint32_t r) {
        const std::uint32_t owner = lw(rdram, r + dr::owner);
        const std::uint32_t v = lw(rdram, owner + sn::vertices);
        if (v == 0) {
            return;
        }
        const auto count = static_cast<std::int8_t>(lbu(rdram, owner + sn::vertex_count));
        if (count > 0 && !block_ok(v, 16u * static_cast<std::uint32_t>(count))) {
            return; // an array outside guest memory is left alone
        }
        float c[3] = {0.0f, 0.0f, 0.0f};
        if (count != 0) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (std::int32_t k = 0; k < count; ++k) {
                const std::uint32_t vert = v + 16u * static_cast<std::uint32_t>(k);
                sum[0] += static_cast<float>(lh(rdram, vert + 0));
                sum[1] += static_cast<float>(lh(rdram, vert + 2));
                sum[2] += static_cast<float>(lh(rdram, vert + 4));
            }
            // The count converted as an unsigned word: a negative one has 2^32 added.
            double dn = static_cast<double>(static_cast<std::int32_t>(count));
            if (count < 0) {
                dn += ldf(rdram, centroid_negative_bias);
            }
            const auto f = static_cast<float>(ldf(rdram, centroid_numerator) / dn);
            for (int k = 0; k < 3; ++k) {
                c[k] = sum[k] * f;
            }
        }
        swf(rdram, r + dr::centroid + 0, c[0]);
        swf(rdram, r + dr::centroid + 4, c[1]);
        swf(rdram, r + dr::centroid + 8, c[2]);
    });
}

// Neutral tints in all four slots of both halves: prim (0, 0, 0, 0xFE), env (0xFF, ...).
void func_80001B0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint8_t neutral[4] = {128, 128, 128, 255};
    for (std::uint32_t half = 0; half < 2; ++half) {
        for (std::uint32_t slot = 0; slot < 4; ++slot) {
            set_tint_slot(rdram, half, slot, neutral);
        }
    }
}

// Tint slot a0 (low byte; above 3 nothing) of the current display-list half from the four
// bytes R, G, B, A at a1.
void func_80001C00(std::uint8_t* rdram, GuestContext* ctx) {
    const auto slot = static_cast<std::uint8_t>(ctx->r4);
    const std::uint32_t colour = reg32(ctx->r5);
    if (slot > 3) {
        return;
    }
    const std::uint8_t c[4] = {lbu(rdram, colour), lbu(rdram, colour + 1), lbu(rdram, colour + 2),
                               lbu(rdram, colour + 3)};
    set_tint_slot(rdram, dl_half(rdram), slot, c);
}

// Light settings (a0 root, a1 address of the light position, a2 diffuse and a3 ambient in
// their low bytes), then the point-light pass over the tree from a0.
void func_80001DA4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t root = reg32(ctx->r4);
    const std::uint32_t pos = reg32(ctx->r5);
    swf(rdram, light_diffuse, static_cast<float>(static_cast<std::uint8_t>(ctx->r6)));
    swf(rdram, light_ambient, static_cast<float>(static_cast<std::uint8_t>(ctx->r7)));
    for (std::uint32_t k = 0; k < 12; k += 4) {
        sw(rdram, light_position + k, lw(rdram, pos + k));
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80001E10, root);
}

// Point light over node a0, its siblings and descendants: each lit node's vertices get the
// brightness ambient + max(0, N.L) x diffuse (at most 255) in their fourth colour byte, with
// the light direction taken once per node from its first record's centroid.
void func_80001E10(std::uint8_t* rdram, GuestContext* ctx) {
    const float ambient = lwf(rdram, light_ambient);
    const float diffuse = lwf(rdram, light_diffuse);
    const float lx = lwf(rdram, light_position), ly = lwf(rdram, light_position + 4),
                lz = lwf(rdram, light_position + 8);
    const double limit = ldf(rdram, light_limit);
    walk_tree(rdram, reg32(ctx->r4), [&](std::uint32_t n) {
        const std::uint32_t r0 = lw(rdram, n + sn::first_record);
        if (r0 == 0 || lbu(rdram, n + sn::light_tint) == 0) {
            return;
        }
        const auto c = transform_point(rdram, n + sn::world_matrix, lwf(rdram, r0 + dr::centroid),
                                       lwf(rdram, r0 + dr::centroid + 4), lwf(rdram, r0 + dr::centroid + 8));
        const auto d = normalised(lx - c[0], ly - c[1], lz - c[2]);
        for_each_record(rdram, r0, [&](std::uint32_t r) {
            const std::uint32_t world = lw(rdram, r + dr::owner) + sn::world_matrix;
            const auto o = transform_point(rdram, world, 0.0f, 0.0f, 0.0f);
            const std::uint32_t verts = lw(rdram, r + dr::vertices);
            const std::int16_t count = lh(rdram, r + dr::vertex_count);
            if (verts == 0 || count <= 0 || !block_ok(verts, 16u * static_cast<std::uint32_t>(count))) {
                return;
            }
            for (std::int32_t k = 0; k < count; ++k) {
                const std::uint32_t v = verts + 16u * static_cast<std::uint32_t>(k);
                const auto p = transform_point(rdram, world, static_cast<std::int8_t>(lbu(rdram, v + 12)),
                                               static_cast<std::int8_t>(lbu(rdram, v + 13)),
                                               static_cast<std::int8_t>(lbu(rdram, v + 14)));
                const auto nn = normalised(p[0] - o[0], p[1] - o[1], p[2] - o[2]);
                const float dot = (nn[1] * d[1] + nn[0] * d[0]) + nn[2] * d[2];
                float value = ambient;
                if (dot > 0.0f) {
                    value = ambient + dot * diffuse;
                    if (static_cast<double>(value) > limit) {
                        value = 255.0f;
                    }
                }
                sb(rdram, v + 15, static_cast<std::uint8_t>(trunc_u32_biased(value, 2147483648.0f)));
            }
        });
    });
}

// D = L x R (a0 L, a1 R, a2 D) in single precision. A row of L is read whole before that row
// of D is written, so D may be L; it must not be R.
void func_80002108(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t l = reg32(ctx->r4), r = reg32(ctx->r5), d = reg32(ctx->r6);
    for (std::uint32_t i = 0; i < 4; ++i) {
        float row[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            row[k] = lwf(rdram, l + 16 * i + 4 * k);
        }
        for (std::uint32_t j = 0; j < 4; ++j) {
            const float v = ((row[0] * lwf(rdram, r + 4 * j) + row[1] * lwf(rdram, r + 16 + 4 * j)) +
                             row[2] * lwf(rdram, r + 32 + 4 * j)) +
                            row[3] * lwf(rdram, r + 48 + 4 * j);
            swf(rdram, d + 16 * i + 4 * j, v);
        }
    }
}

// v0 = 1 when point a0's view-space x / z ratio is below point a1's, else 0.
void func_8000244C(std::uint8_t* rdram, GuestContext* ctx) {
    const double offset = ldf(rdram, view_ratio_z_offset);
    auto ratio = [&](std::uint32_t p) {
        const float x = lwf(rdram, p), y = lwf(rdram, p + 4), z = lwf(rdram, p + 8);
        const std::uint32_t m = view_matrix;
        const float vx = ((x * lwf(rdram, m) + y * lwf(rdram, m + 16)) + z * lwf(rdram, m + 32)) + lwf(rdram, m + 48);
        const float vz =
            ((x * lwf(rdram, m + 8) + y * lwf(rdram, m + 24)) + z * lwf(rdram, m + 40)) + lwf(rdram, m + 56);
        const auto z2 = static_cast<float>(static_cast<double>(vz) + offset);
        return vx / z2;
    };
    set_result32(ctx, ratio(reg32(ctx->r4)) < ratio(reg32(ctx->r5)) ? 1u : 0u);
}

// World matrices of node a0 (0 allowed), its siblings and all their descendants: a root's is
// its local matrix, any other's local x parent's world, the parent always first.
void func_80002568(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    walk_tree(rdram, reg32(ctx->r4), [&](std::uint32_t n) {
        const std::uint32_t parent = lw(rdram, n + sn::parent);
        if (parent == 0 || !node_ok(parent)) {
            copy_matrix(rdram, n + sn::local_matrix, n + sn::world_matrix);
        } else {
            call(rdram, ctx, func_80002108, n + sn::local_matrix, parent + sn::world_matrix, n + sn::world_matrix);
        }
    });
}

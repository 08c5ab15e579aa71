// Main segment: depth of every DrawTable record, the two depth sorts (full insertion sort, one
// bubble pass), the draw order built layer by layer in eight passes with the view test of
// kind-1 records, and the emission of one run of that order into a display list (matrix loads,
// vertex loads, tint colours, list calls).
//
// Counts come from guest memory: every loop stops at the 600 entries the tables hold, an entry
// that is not a record with its owner node in guest memory is skipped, and a run that would not fit its display-list
// buffer (with the two closing commands) is cut before the first record that does not fit, reported once.
#include "scene_walks.h"

#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include "guestos/os_device_routines.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::scene_detail;

namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

namespace {

// An s16 count at `addr`, limited to 0..600.
std::uint32_t bounded_count(const std::uint8_t* rdram, std::uint32_t addr) {
    const std::int16_t n = lh(rdram, addr);
    return n < 0 ? 0u : std::min<std::uint32_t>(static_cast<std::uint32_t>(n), draw_table_capacity);
}

float depth_of(const std::uint8_t* rdram, std::uint32_t r) {
    return block_ok(r, dr::size) ? lwf(rdram, r + dr::depth) : 0.0f;
}

std::int32_t kind_of(const std::uint8_t* rdram, std::uint32_t r) {
    return static_cast<std::int32_t>(lw(rdram, r + dr::kind));
}

std::uint32_t slot_of(std::uint32_t r, std::uint32_t m) {
    return r + dr::fixed_matrix + 64u * (m & 1u);
}

void convert_modelview(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, std::uint32_t m) {
    const std::uint32_t owner = lw(rdram, r + dr::owner);
    call(rdram, ctx, func_80034340, owner + sn::modelview_matrix, slot_of(r, m));
}

// Absolute value through the game's routine, as the view test takes it.
float guest_abs(std::uint8_t* rdram, GuestContext* ctx, float x) {
    set_fpr_f32(ctx, 12, x);
    func_80004494(rdram, ctx);
    return fpr_f32(ctx, 0);
}

constexpr struct {
    std::uint8_t layer;
    std::int8_t kind;
} passes[] = {{0, 0}, {0, 1}, {6, 0}, {3, 0}, {4, 1}, {4, 0}, {5, 1}, {5, 0}};

std::atomic<bool> list_overflow_reported{false};

} // namespace

// Depth of every DrawTable record: bias plus view-space z scaled, plus the distance from the view
// axis; a flat or never-drawn node's record takes the scaled bias alone.
void func_800025D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t count = bounded_count(rdram, draw_table_count);
    StackFrame frame(ctx, 0x30);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = lw(rdram, draw_table + 4 * i);
        if (!record_ok(rdram, r)) {
            continue;
        }
        const std::uint32_t n = lw(rdram, r + dr::owner);
        const double scale = ldf(rdram, depth_scale);
        const float bias = lwf(rdram, r + dr::depth_bias);
        if ((lbu(rdram, n + sn::kind) & sn::never_drawn) == 0 && lbu(rdram, n + sn::flat) == 0) {
            call(rdram, ctx, func_80002108, n + sn::world_matrix, view_matrix, n + sn::modelview_matrix);
            const auto v = transform_point(rdram, n + sn::modelview_matrix, lwf(rdram, r + dr::centroid),
                                           lwf(rdram, r + dr::centroid + 4), lwf(rdram, r + dr::centroid + 8));
            swf(rdram, r + dr::view_centroid + 0, v[0]);
            swf(rdram, r + dr::view_centroid + 4, v[1]);
            swf(rdram, r + dr::view_centroid + 8, v[2]);
            float depth = static_cast<float>(static_cast<double>(v[2] + bias) * scale);
            depth = std::sqrt(v[1] * v[1] + v[0] * v[0]) + depth;
            swf(rdram, r + dr::depth, depth);
        } else {
            swf(rdram, r + dr::depth, static_cast<float>(static_cast<double>(bias) * scale));
        }
    }
}

// Sorts the DrawTable by depth, largest first (a0 non-zero: full insertion sort; 0: one bubble
// pass). Records of equal depth keep their order.
void func_80002700(std::uint8_t* rdram, GuestContext* ctx) {
    const bool full = static_cast<std::int16_t>(ctx->r4) != 0;
    const std::uint32_t n = bounded_count(rdram, draw_table_count);
    if (n < 2) {
        return;
    }
    auto at = [&](std::uint32_t i) { return draw_table + 4 * i; };
    if (full) {
        for (std::uint32_t j = 1; j < n; ++j) {
            const std::uint32_t key = lw(rdram, at(j));
            const float key_depth = depth_of(rdram, key);
            std::uint32_t i = j;
            while (i > 0 && key_depth > depth_of(rdram, lw(rdram, at(i - 1)))) {
                sw(rdram, at(i), lw(rdram, at(i - 1)));
                --i;
            }
            sw(rdram, at(i), key);
        }
        return;
    }
    for (std::uint32_t i = 1; i < n; ++i) {
        const std::uint32_t a = lw(rdram, at(i - 1)), b = lw(rdram, at(i));
        if (depth_of(rdram, a) < depth_of(rdram, b)) {
            sw(rdram, at(i - 1), b);
            sw(rdram, at(i), a);
        }
    }
}

// One pass of the draw order (a0 slot m, a1 layer, a2 record kind): takes every table entry of
// that layer and kind into DrawOrderList and converts its chain's model-view matrices into slot
// m. Kind-1 records must pass the view test.
void func_800027F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4) & 1u;
    const auto layer = static_cast<std::uint8_t>(ctx->r5);
    const auto kind = static_cast<std::int32_t>(static_cast<std::int8_t>(ctx->r6));
    const std::uint32_t count = bounded_count(rdram, draw_table_count);
    StackFrame frame(ctx, 0x30);
    const double limit = ldf(rdram, view_test_limit);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = lw(rdram, draw_table + 4 * i);
        if (lbu(rdram, draw_layer_bytes + i) != layer || !record_ok(rdram, r) || kind_of(rdram, r) != kind) {
            continue;
        }
        const std::uint32_t order = bounded_count(rdram, draw_order_count);
        if (order >= draw_table_capacity) {
            report_limit(Limit::draw_order, "draw order full (600 entries): further records are not drawn");
            return;
        }
        sb(rdram, draw_layer_bytes + i, 0xFF);
        sw(rdram, draw_order_list + 4 * order, r);
        if (kind == 1) {
            const float z = lwf(rdram, r + dr::view_centroid + 8) + 150.0f;
            if (!(z > 0.0f)) {
                continue;
            }
            if (!(static_cast<double>(guest_abs(rdram, ctx, lwf(rdram, r + dr::view_centroid) / z)) <= limit)) {
                continue;
            }
            if (!(static_cast<double>(guest_abs(rdram, ctx, lwf(rdram, r + dr::view_centroid + 4) / z)) <= limit)) {
                continue;
            }
            for_each_record(rdram, r, [&](std::uint32_t q) { convert_modelview(rdram, ctx, q, m); });
        } else {
            for_each_record(rdram, r, [&](std::uint32_t q) {
                const std::uint32_t list = lw(rdram, lw(rdram, q + dr::owner) + sn::display_list);
                if (list != 0) {
                    sw(rdram, q + dr::display_list, list);
                }
                convert_modelview(rdram, ctx, q, m);
            });
        }
        sh(rdram, draw_order_count, static_cast<std::uint16_t>(order + 1));
    }
}

// Draw order (a0 slot m): the working layer of every table entry (never-drawn nodes get their
// matrix converted and no layer; kind-1 records their layer through LayerRemapTable), then the
// eight passes.
void func_80002A00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4) & 1u;
    const std::uint32_t count = bounded_count(rdram, draw_table_count);
    StackFrame frame(ctx, 0x28);
    sh(rdram, draw_order_count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = lw(rdram, draw_table + 4 * i);
        if (!record_ok(rdram, r)) {
            sb(rdram, draw_layer_bytes + i, 0xFF);
            continue;
        }
        const std::uint8_t k = lbu(rdram, lw(rdram, r + dr::owner) + sn::kind);
        std::uint8_t layer = k;
        if ((k & sn::never_drawn) != 0) {
            layer = 0xFF;
            convert_modelview(rdram, ctx, r, m);
        } else if (kind_of(rdram, r) == 1) {
            layer = lbu(rdram, layer_remap_table + k);
        }
        sb(rdram, draw_layer_bytes + i, layer);
    }
    for (const auto& pass : passes) {
        call(rdram, ctx, func_800027F8, m, pass.layer,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(pass.kind)));
    }
}

// Run emission (a0 address of the display-list cursor word, a1 slot m, a2 start index s):
// appends the records of DrawOrderList from s while their kind stays that of entry s, advances
// the cursor and returns v0 = the first index after the run.
void func_80002B84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor_word = reg32(ctx->r4);
    const std::uint32_t m = reg32(ctx->r5) & 1u;
    const auto start = static_cast<std::int16_t>(ctx->r6);
    const std::uint32_t count = bounded_count(rdram, draw_order_count);
    StackFrame frame(ctx, 0x30);
    std::uint32_t cursor = lw(rdram, cursor_word);

    // A cursor inside the current display-list buffer may run up to the two closing commands.
    const std::uint32_t buffer = lw(rdram, display_list_buffers + 4 * dl_half(rdram));
    const bool bounded = cursor >= buffer && cursor - buffer <= dl_buffer::list_bytes;
    const std::uint32_t limit = buffer + dl_buffer::list_bytes - 16;
    bool cut = false;
    auto put = [&](std::uint32_t w0, std::uint32_t w1) {
        sw(rdram, cursor, w0);
        sw(rdram, cursor + 4, w1);
        cursor += 8;
    };

    std::uint32_t i = start < 0 ? count : static_cast<std::uint32_t>(start);
    const std::uint32_t first = i < count ? lw(rdram, draw_order_list + 4 * i) : 0;
    const std::int32_t k = record_ok(rdram, first) ? kind_of(rdram, first) : 0;
    const std::uint32_t half = dl_half(rdram);
    for (; i < count; ++i) {
        const std::uint32_t r = lw(rdram, draw_order_list + 4 * i);
        if (!record_ok(rdram, r)) {
            continue; // an entry the game overwrote is passed over
        }
        if (kind_of(rdram, r) != k) {
            break;
        }
        if (cut) {
            continue; // the rest of a run that did not fit is dropped
        }
        std::uint32_t commands = 0;
        for_each_record(rdram, r, [&](std::uint32_t q) {
            commands += lw(rdram, q + dr::vertices) != 0 ? 3 : 2;
            if (lw(rdram, q + dr::display_list) != 0) {
                commands += lbu(rdram, lw(rdram, q + dr::owner) + sn::flat) == 0 ? 3 : 1;
            }
        });
        if (bounded && cursor + 8u * commands > limit) {
            cut = true;
            if (!list_overflow_reported.exchange(true)) {
                std::fprintf(stderr, "[jtn] display list full (1400 commands): the rest of a run is not drawn\n");
            }
            continue;
        }
        for_each_record(rdram, r, [&](std::uint32_t q) {
            put(0xDC38000Eu, slot_of(q, m) - 0x80000000u);
            put(0xDB0C0000u, 0x00010000u);
            const std::uint32_t verts = lw(rdram, q + dr::vertices);
            if (verts != 0) {
                const std::uint32_t n = static_cast<std::uint32_t>(lh(rdram, q + dr::vertex_count));
                const std::uint32_t v = lhu(rdram, q + dr::vertex_slot);
                put(0x01000000u | ((n & 0xFFu) << 12) | ((2u * (v + n)) & 0xFFu),
                    call(rdram, ctx, virtual_to_physical_shim, verts));
            }
        });
        for_each_record(rdram, r, [&](std::uint32_t q) {
            const std::uint32_t list = lw(rdram, q + dr::display_list);
            if (list == 0) {
                return;
            }
            const std::uint32_t owner = lw(rdram, q + dr::owner);
            if (lbu(rdram, owner + sn::flat) == 0) {
                const std::uint32_t o = 16u * half + 4u * (lbu(rdram, owner + sn::light_tint) & 0xFu);
                put(0xFA000000u, lw(rdram, tint_prim_colours + o));
                put(0xFB000000u, lw(rdram, tint_env_colours + o));
            }
            put(0xDE000000u, list - 0x80000000u);
        });
    }
    sw(rdram, cursor_word, cursor);
    set_result32(ctx, i);
}

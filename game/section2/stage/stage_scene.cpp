// Front-end overlay: loading a stage scene. The scene's texture bundles and model bundle come
// from the asset files; its model groups are unpacked into the vertex pool and compiled into
// display lists (G_VTX batches with G_TRI1 and G_TRI2, each with the colour-indexed texture load
// of its group); every placement is bound to a pool node (a model) or a sprite element, and
// scene 10's placements are linked into runs under their heads.
//
// Scene records, group descriptors, placements and bundles are guest data. The load stays inside
// the vertex and list pools, the 32 group slots, the 64 pool nodes, the 48 sprite elements and
// the half of the display-list block in use; what does not fit is left out and reported once
// (stage_internal.h). A group whose vertices, triangles or bundle cannot be read draws nothing,
// and an asset file number outside the table is skipped instead of asked for.
#include "stage_internal.h"

#include "tvn2/assets.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include "guestos/guest_memory.h"
#include "guestos/os_device_routines.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;
using detail::Overflow;
using detail::readable;
using detail::report_overflow;

namespace {

namespace sn = tvn2::scene_node;
namespace pl = tvn2::frontend::stage::placement;
namespace gr = tvn2::frontend::stage::group;

// Largest group list: the 13-command texture load, a G_VTX and a triangle command per
// triangle, and the G_ENDDL.
std::uint32_t group_list_bound(std::uint32_t triangles) {
    return 8u * (13u + 2u * triangles + 1u);
}

std::uint32_t physical_address(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a) {
    return call(rdram, ctx, virtual_to_physical_shim, a);
}

std::uint32_t bundle_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bundle, std::uint32_t entry) {
    if (!detail::bytes_readable(bundle, 4)) {
        return 0;
    }
    return call(rdram, ctx, func_800F1190, bundle, entry);
}

// The 24 bits of triangle `i` in the order its lead byte picks.
std::uint32_t triangle_bits(const std::uint8_t* rdram, std::uint32_t tris, std::uint32_t i) {
    const std::uint32_t t = tris + 4u * i;
    const std::uint32_t a = lbu(rdram, t), b = lbu(rdram, t + 1), c = lbu(rdram, t + 2);
    const std::uint8_t lead = lbu(rdram, t + 3);
    std::uint32_t v[3] = {a, b, c};
    if (lead == 1) {
        v[0] = b, v[1] = c, v[2] = a;
    } else if (lead != 0) {
        v[0] = c, v[1] = a, v[2] = b;
    }
    return (v[0] & 0x7Fu) << 17 | (v[1] & 0x7Fu) << 9 | ((2u * v[2]) & 0xFFu);
}

// Loads asset file `number` into a new heap block: the block, or 0 when the heap has none (or
// the number names no file, which `bad` reports).
std::uint32_t load_file(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number, bool& bad) {
    bad = number == 0 || number > asset_file_count;
    if (bad) {
        report_overflow(Overflow::files);
        return 0;
    }
    StackFrame frame(ctx, 0x40);
    const std::uint32_t info = frame.at(0x18);
    call(rdram, ctx, func_80003DC4, info, number);
    const std::uint32_t block = call(rdram, ctx, func_80000898, lw(rdram, info + asset_info::unpacked_size));
    if (block != 0) {
        call(rdram, ctx, func_80003E88, info, number, block);
    }
    return block;
}

void set_bias(std::uint8_t* rdram, std::uint32_t node, float bias) {
    const std::uint32_t record = lw(rdram, node + sn::first_record);
    if (readable(record, draw_record::size)) {
        swf(rdram, record + draw_record::depth_bias, bias);
    }
}

std::uint32_t pool_node(const std::uint8_t* rdram, std::uint32_t k) {
    return lw(rdram, first_pool_node_word) + sn::size * k;
}

} // namespace

void tvn2::frontend::stage::reset_overflow_reports() {
    for (int i = 0; i < static_cast<int>(Overflow::count); ++i) {
        detail::overflow_reported()[i] = false;
    }
}

// Texture load (a0 cursor word, a1 StageGroup, a2 texels, a3 palette colours): the palette, then
// the texels as one block, then the render tile of the group's size and clamp/mask bits.
void func_800EC0F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r5);
    const std::uint32_t texels = reg32(ctx->r6);
    const std::uint32_t palette = reg32(ctx->r7);
    if (!readable(g, gr::batches)) {
        return;
    }
    const bool ci8 = (lhu(rdram, g + gr::flags) & gr::flag_ci8) != 0;
    const std::uint32_t w = lhu(rdram, g + gr::width);
    const std::uint32_t h = lhu(rdram, g + gr::height);
    const std::uint32_t bits = (lbu(rdram, g + gr::t_clamp) & 3u) << 18 | (lbu(rdram, g + gr::t_mask) & 0xFu) << 14 |
                               (lbu(rdram, g + gr::s_clamp) & 3u) << 8 | (lbu(rdram, g + gr::s_mask) & 0xFu) << 4;
    const std::uint32_t n = ci8 ? (w * h + 1) >> 1 : (w * h + 3) >> 2;
    const std::uint32_t r = ci8 ? w >> 3 : w >> 4;
    const std::uint32_t dxt = r != 0 ? (0x7FFu + r) / r : 0x800u;
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    dl.append(0xFD100000u, physical_address(rdram, ctx, palette));
    dl.tile_sync();
    dl.append(0xF5000100u, 0x07000000u);
    dl.load_sync();
    dl.append(0xF0000000u, ci8 ? 0x073FC000u : 0x0703C000u);
    dl.pipe_sync();
    dl.append(0xFD500000u, physical_address(rdram, ctx, texels));
    dl.append(0xF5500000u, 0x07000000u | bits);
    dl.load_sync();
    dl.append(0xF3000000u, 0x07000000u + (((std::min(n, 0x800u) - 1u) << 12) & 0xFFF000u) + dxt);
    dl.pipe_sync();
    dl.append(ci8 ? 0xF5480000u + (((w + 7) >> 3) << 9) : 0xF5400000u + (((w / 2 + 7) >> 3) << 9), bits);
    dl.append(0xF2000000u, (((w - 1) * 4) << 12) + (h - 1) * 4);
    dl.store();
}

// Texture of a group (a0 cursor word, a1 StageGroup): its image and palette from the texture
// bundles (8 or 12 a bundle by the scene's layout; palette + 1 for the alternative colours) and
// their load. An image or palette in a bundle that is not loaded loads nothing.
void func_800EC564(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t g = reg32(ctx->r5);
    if (!readable(g, gr::batches) || !readable(lw(rdram, current_scene), scene_bytes)) {
        return;
    }
    const bool twelve = lbu(rdram, lw(rdram, current_scene) + scene::texture_layout) != 0;
    const auto where = [&](std::uint32_t number, std::uint32_t& bundle, std::uint32_t& entry) {
        bundle = twelve ? number / 12 : number >> 3;
        entry = twelve ? number % 12 : number & 7;
    };
    std::uint32_t pal = lhu(rdram, g + gr::palette);
    if (twelve && lbu(rdram, variant_byte) == 1) {
        pal += 1;
    }
    std::uint32_t ib, ie, pb, pe;
    where(lbu(rdram, g + gr::image), ib, ie);
    where(pal, pb, pe);
    if (ib >= texture_bundle_count || pb >= texture_bundle_count) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t image = bundle_entry(rdram, ctx, lw(rdram, texture_bundle_slots + 4 * ib), ie);
    const std::uint32_t palette = bundle_entry(rdram, ctx, lw(rdram, texture_bundle_slots + 4 * pb), pe);
    if (image == 0 || palette == 0) {
        return;
    }
    call(rdram, ctx, func_800EC0F0, cursor, g, image + 8, palette);
}

// Group list (a0 cursor word, a1 StageGroup, a2 its vertices in the pool): the texture unless
// the group has none, then its triangles in vertex batches, two at a time where a batch allows.
// No G_ENDDL. Triangle data that cannot be read gives the texture alone.
void func_800EC73C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t g = reg32(ctx->r5);
    const std::uint32_t vertices = reg32(ctx->r6);
    if (!readable(g, gr::batches)) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    if ((lhu(rdram, g + gr::flags) & gr::flag_no_texture) == 0) {
        call(rdram, ctx, func_800EC564, cursor, g);
    }
    const std::uint32_t count = lhu(rdram, g + gr::triangles);
    const std::uint32_t tris = bundle_entry(rdram, ctx, lw(rdram, scene_bundle), lhu(rdram, g + gr::triangle_entry));
    if (!detail::bytes_readable(tris, 4u * count) || !detail::bytes_readable(g + gr::batches, 2u * count + 2u)) {
        return;
    }
    DlCursor dl(rdram, cursor);
    std::uint32_t loaded = 0;
    std::uint32_t batch = g + gr::batches;
    for (std::uint32_t i = 0; i < count;) {
        if (i == lbu(rdram, batch + 1)) {
            const std::uint32_t n = lbu(rdram, batch);
            dl.append(0x01000000u | n << 12 | (n & 0x7Fu) << 1, physical_address(rdram, ctx, vertices + 16u * loaded));
            loaded += n;
            batch += 2;
        }
        if (i + 1 < count && i + 1 != lbu(rdram, batch + 1)) {
            dl.append(0x06000000u | triangle_bits(rdram, tris, i), triangle_bits(rdram, tris, i + 1));
            i += 2;
        } else {
            dl.append(0x05000000u | triangle_bits(rdram, tris, i), 0);
            i += 1;
        }
    }
    dl.store();
}

// Relink: pool node k of placement k under the stage node in order; in scene 10, runs of
// placements with the same key hang under the run's first node.
void func_800ED1E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t placements = lw(rdram, current_placements);
    const std::uint32_t first = lw(rdram, first_pool_node_word);
    const std::uint32_t parent = lw(rdram, first + sn::parent);
    const bool runs = lw(rdram, current_scene) == scene_table + scene_bytes * 10;
    std::uint32_t n = 0;
    while (n < pool_nodes && readable(placements + placement_bytes * n, placement_bytes) &&
           lbu(rdram, placements + placement_bytes * n + pl::count) != 0) {
        ++n;
    }
    const auto key = [&](std::uint32_t k) { return lbu(rdram, placements + placement_bytes * k + pl::key); };
    std::uint32_t head = 0;
    std::uint32_t previous_head = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t node = first + sn::size * k;
        const std::uint32_t next = k + 1 < n ? node + sn::size : 0;
        if (!runs) {
            sw(rdram, node + sn::first_child, 0);
            sw(rdram, node + sn::parent, parent);
            sw(rdram, node + sn::next_sibling, next);
            continue;
        }
        const bool same_as_next = next != 0 && key(k + 1) == key(k);
        if (k == 0 || key(k) != key(k - 1)) {
            head = node;
            sw(rdram, node + sn::parent, parent);
            sw(rdram, node + sn::first_child, same_as_next ? next : 0);
            sw(rdram, node + sn::next_sibling, 0);
            if (previous_head != 0) {
                sw(rdram, previous_head + sn::next_sibling, node);
            }
            previous_head = node;
        } else {
            sw(rdram, node + sn::parent, head);
            sw(rdram, node + sn::next_sibling, same_as_next ? next : 0);
        }
    }
}

// Load (a0 scene number): the scene's bundles, groups and placements. v0 = 0 when a heap block
// could not be had (the bundles loaded so far stay in their slots), else -1; scene 11 only
// selects its record and 12 and up change nothing.
void func_800EE63C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t number = reg32(ctx->r4);
    if (number >= scene_count) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::uint32_t record = scene_table + scene_bytes * number;
    sw(rdram, current_scene, record);
    sw(rdram, current_placements, lw(rdram, record + scene::placements));
    if (number == 11) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    if (!detail::pool_ready(rdram) || !readable(lw(rdram, vertex_pool_base), vertex_pool_bytes) ||
        !readable(lw(rdram, list_pool_base), list_pool_bytes)) {
        set_result32(ctx, 0); // the stage start got no blocks
        return;
    }
    StackFrame frame(ctx, 0x30);
    sw(rdram, restart_word, 1);
    call(rdram, ctx, func_80003330);

    const std::uint32_t bundles =
        std::min<std::uint32_t>(lbu(rdram, record + scene::texture_bundles), texture_bundle_count);
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        const std::uint32_t slot = texture_bundle_slots + 4 * k;
        if (k >= bundles) {
            sw(rdram, slot, 0);
            continue;
        }
        if (lw(rdram, slot) != 0) {
            continue;
        }
        bool bad = false;
        const std::uint32_t block = load_file(rdram, ctx, lhu(rdram, record + scene::texture_bundle) + k, bad);
        sw(rdram, slot, block);
        if (block == 0 && !bad) {
            set_result32(ctx, 0);
            return;
        }
    }
    if (lw(rdram, scene_bundle) == 0) {
        bool bad = false;
        const std::uint32_t block = load_file(rdram, ctx, lhu(rdram, record + scene::model_bundle), bad);
        sw(rdram, scene_bundle, block);
        if (block == 0 && !bad) {
            set_result32(ctx, 0);
            return;
        }
    }

    // Groups into the pools.
    const std::uint32_t vertex_base = lw(rdram, vertex_pool_base);
    const std::uint32_t list_base = lw(rdram, list_pool_base);
    sw(rdram, vertex_pool_cursor, vertex_base);
    sw(rdram, list_pool_cursor, list_base);
    std::uint32_t groups = lhu(rdram, record + scene::group_count);
    if (groups > group_slot_count) {
        report_overflow(Overflow::groups);
        groups = group_slot_count;
    }
    const std::uint32_t group_list = lw(rdram, record + scene::group_list);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t slot = group_slots + group_slot_bytes * g;
        const std::uint32_t grp = readable(group_list + 4 * g, 4) ? lw(rdram, group_list + 4 * g) : 0;
        sw(rdram, slot + group_slot::group, grp);
        sw(rdram, slot + group_slot::vertices, 0);
        sw(rdram, slot + group_slot::list, nothing_list);
        if (!readable(grp, gr::batches)) {
            continue;
        }
        const std::uint32_t vertex_at = lw(rdram, vertex_pool_cursor);
        const std::uint32_t vertex_bytes = 16u * lhu(rdram, grp + gr::vertices);
        if (vertex_at + vertex_bytes > vertex_base + vertex_pool_bytes) {
            report_overflow(Overflow::vertex_pool);
            continue;
        }
        const std::uint32_t list_at = lw(rdram, list_pool_cursor);
        if (list_at + group_list_bound(lhu(rdram, grp + gr::triangles)) > list_base + list_pool_bytes) {
            report_overflow(Overflow::list_pool);
            continue;
        }
        sw(rdram, slot + group_slot::vertices, vertex_at);
        const std::uint32_t source =
            bundle_entry(rdram, ctx, lw(rdram, scene_bundle), lhu(rdram, grp + gr::vertex_entry));
        if (detail::bytes_readable(source, vertex_bytes) && readable(vertex_at, vertex_bytes)) {
            guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(vertex_at), guestos::sign_extend_addr(source),
                                         vertex_bytes);
        }
        sw(rdram, vertex_pool_cursor, vertex_at + vertex_bytes);
        sw(rdram, slot + group_slot::list, list_at);
        call(rdram, ctx, func_800EC73C, list_pool_cursor, grp, vertex_at);
        DlCursor end(rdram, list_pool_cursor);
        end.append(0xDF000000u, 0);
        end.store();
    }
    for (std::uint32_t g = groups; g < group_slot_count; ++g) {
        sw(rdram, group_slots + group_slot_bytes * g + group_slot::group, 0);
        sw(rdram, group_slots + group_slot_bytes * g + group_slot::list, nothing_list);
    }

    // Placements onto the pool nodes and sprite elements.
    sw(rdram, element_count, 0);
    const std::uint32_t placements = lw(rdram, current_placements);
    std::uint32_t k = 0;
    for (; readable(placements + placement_bytes * k, placement_bytes) &&
           lbu(rdram, placements + placement_bytes * k + pl::count) != 0;
         ++k) {
        if (k >= pool_nodes) {
            report_overflow(Overflow::placements);
            break;
        }
        const std::uint32_t p = placements + placement_bytes * k;
        const std::uint32_t node = pool_node(rdram, k);
        const std::uint16_t flags = lhu(rdram, p + pl::flags);
        const std::uint16_t second = lhu(rdram, p + pl::second);
        if ((flags & pl::sprite) == 0) {
            const std::uint32_t first = lbu(rdram, p + pl::first);
            const std::uint32_t slot = group_slots + group_slot_bytes * std::min(first, group_slot_count);
            const std::uint32_t grp = first < group_slot_count ? lw(rdram, slot + group_slot::group) : 0;
            sw(rdram, node + sn::vertices, first < group_slot_count ? lw(rdram, slot + group_slot::vertices) : 0);
            sb(rdram, node + sn::vertex_count,
               readable(grp, gr::batches) ? static_cast<std::uint8_t>(lhu(rdram, grp + gr::vertices)) : 0);
            set_bias(rdram, node,
                     (flags & pl::bias_front) != 0  ? 20000.0f
                     : (flags & pl::bias_back) != 0 ? -20000.0f
                                                    : static_cast<float>(static_cast<std::int32_t>(second) * 1024));
            detail::write_model_list(rdram, ctx, p, node, first);
        } else {
            const std::uint32_t e = elements + element_bytes * lw(rdram, element_count);
            if (lw(rdram, element_count) >= element_capacity) {
                report_overflow(Overflow::sprites);
                sb(rdram, node + sn::kind, static_cast<std::uint8_t>(lbu(rdram, node + sn::kind) | sn::never_drawn));
                continue;
            }
            const std::uint32_t number = lbu(rdram, p + pl::first);
            const std::uint32_t descriptor = sprites + sprite_bytes * number;
            sw(rdram, e + element::placement, p);
            sw(rdram, e + element::node, node);
            sh(rdram, e + element::kind, static_cast<std::uint16_t>(number));
            sw(rdram, e + element::sprite, descriptor);
            sh(rdram, e + element::frame, (second & pl::switchable) != 0 ? 0xFFFF : 0);
            sw(rdram, node + sn::vertices, lw(rdram, descriptor + sprite::vertices));
            sb(rdram, node + sn::vertex_count,
               static_cast<std::uint8_t>(lhu(rdram, descriptor + sprite::vertex_count)));
            sb(rdram, node + sn::light_tint, 0);
            if (detail::dl_room(rdram) < detail::sprite_list_bound) {
                report_overflow(Overflow::display_lists);
                sw(rdram, node + sn::display_list, nothing_list);
            } else {
                sw(rdram, node + sn::display_list, lw(rdram, dl_cursor));
                call(rdram, ctx, func_800EE4D8, dl_cursor, e);
            }
            set_bias(rdram, node,
                     (second & 0x8000u) != 0          ? 0.0f
                     : (second & 0x3000u) == 0x1000u  ? -512.0f
                     : (second & 0x2080u) == 0x2080u  ? -32.0f
                     : (second & pl::switchable) != 0 ? 0.0f
                                                      : -256.0f);
            sw(rdram, element_count, lw(rdram, element_count) + 1);
        }
        set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
        set_stack_arg(rdram, ctx, 5, bits_of(static_cast<float>(lh(rdram, p + pl::x))));
        set_stack_arg(rdram, ctx, 6, bits_of(static_cast<float>(lh(rdram, p + pl::x + 2))));
        set_stack_arg(rdram, ctx, 7, bits_of(static_cast<float>(lh(rdram, p + pl::x + 4))));
        call(rdram, ctx, func_80031C90, node + sn::local_matrix, bits_of(0.0f),
             bits_of(static_cast<float>(lh(rdram, p + pl::pitch))),
             bits_of(static_cast<float>(lh(rdram, p + pl::heading))));
        sb(rdram, node + sn::kind, static_cast<std::uint8_t>(lbu(rdram, node + sn::kind) & ~sn::never_drawn));
        call(rdram, ctx, func_800018D4, node,
             static_cast<std::uint32_t>(static_cast<std::int8_t>(lbu(rdram, node + sn::vertex_count))));
    }
    for (; k < pool_nodes; ++k) {
        const std::uint32_t node = pool_node(rdram, k);
        sb(rdram, node + sn::kind, static_cast<std::uint8_t>(lbu(rdram, node + sn::kind) | sn::never_drawn));
    }
    call(rdram, ctx, func_800ED1E8);
    call(rdram, ctx, func_80000A00, lw(rdram, scene_bundle));
    sw(rdram, scene_bundle, 0);
    call(rdram, ctx, func_80003390);
    set_result32(ctx, 0xFFFFFFFFu);
}

// Main segment: model parts and display objects. Parts get their texture privately or shared
// through the LoadedModelList (use-counted), are bound to scene nodes and their draw records,
// have their vertices split over three records for parts that straddle a joint, are drawn
// together from one list for static tables, and are released; VertexPools are (re)created here.
//
// Parts, entries and lists are guest data. Walks of the LoadedModelList stop at a link outside
// guest memory and after 65536 entries. A block the heap or a pool could not give (0) is stored
// as 0 and never written through; a draw record the pool could not give is left out.
#include "model_detail.h"

#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include "guestos/os_device_routines.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>

using namespace tvn2;

namespace tvn2 {
namespace model_detail {

namespace {
std::array<std::atomic<bool>, 4> reported{};
}

void report(Trouble which, const char* message) {
    if (!reported[static_cast<int>(which)].exchange(true)) {
        std::fprintf(stderr, "[jtn] %s\n", message);
    }
}

} // namespace model_detail

void reset_model_reports() {
    for (auto& r : model_detail::reported) {
        r = false;
    }
}

} // namespace tvn2

namespace {

namespace mp = model_part;
namespace lf = loaded_file;
namespace sn = scene_node;
namespace dr = draw_record;
namespace vp = vertex_pool;

constexpr std::uint32_t max_entries = 0x10000u;

std::int32_t s8_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int8_t>(lbu(rdram, addr));
}

// The entry of the LoadedModelList for which pred(entry) holds, and its predecessor (0 for the
// head); {0, last entry} when there is none.
template <typename Pred> std::pair<std::uint32_t, std::uint32_t> find_entry(const std::uint8_t* rdram, Pred pred) {
    std::uint32_t prev = 0;
    std::uint32_t e = lw(rdram, loaded_model_list);
    for (std::uint32_t n = 0; e != 0 && word_ok(e) && n < max_entries; ++n) {
        if (pred(e)) {
            return {e, prev};
        }
        prev = e;
        e = lw(rdram, e + lf::next);
    }
    return {0, prev};
}

// Binds the shared copy of file `number` to the part's `field`, loading it into a new entry when
// the list has none.
void bind_shared(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part, std::uint32_t field, std::uint32_t number,
                 bool palette) {
    auto [e, last] = find_entry(rdram, [&](std::uint32_t x) { return lhu(rdram, x + lf::number) == number; });
    if (e == 0) {
        e = model_detail::heap_alloc(rdram, ctx, lf::size);
        if (e == 0) {
            sw(rdram, part + field, 0);
            return;
        }
        sw(rdram, last != 0 ? last + lf::next : loaded_model_list, e);
        sw(rdram, e + lf::next, 0);
        const std::uint32_t size = model_detail::asset_size(rdram, ctx, number);
        const std::uint32_t data = model_detail::heap_alloc(rdram, ctx, size);
        sw(rdram, e + lf::data, data);
        model_detail::asset_load(rdram, ctx, number, data);
        if (palette && lhu(rdram, greyscale_flag) == 1 && data != 0) {
            call(rdram, ctx, func_8000C294, data, (size / 2) & 0xFFFFu);
        }
        sh(rdram, e + lf::number, static_cast<std::uint16_t>(number));
        sh(rdram, e + lf::use_count, 0);
    }
    sh(rdram, e + lf::use_count, static_cast<std::uint16_t>(lhu(rdram, e + lf::use_count) + 1));
    sw(rdram, part + field, lw(rdram, e + lf::data));
}

// Gives back the shared image and palette of a part: one use less per field, the entry freed
// with its data at 0 uses; the fields are cleared in any case.
void release_shared(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part) {
    for (const std::uint32_t field : {mp::image, mp::palette}) {
        const std::uint32_t data = lw(rdram, part + field);
        if (data == 0) {
            continue;
        }
        const auto [e, prev] = find_entry(rdram, [&](std::uint32_t x) { return lw(rdram, x + lf::data) == data; });
        if (e != 0) {
            const auto count = static_cast<std::uint16_t>(lhu(rdram, e + lf::use_count) - 1);
            sh(rdram, e + lf::use_count, count);
            if (count == 0) {
                sw(rdram, prev != 0 ? prev + lf::next : loaded_model_list, lw(rdram, e + lf::next));
                model_detail::heap_free(rdram, ctx, data);
                sw(rdram, e + lf::data, 0);
                model_detail::heap_free(rdram, ctx, e);
            }
        }
        sw(rdram, part + field, 0);
    }
}

// The block steps of a release: the single block, or the separate ones (pool memory is never
// freed), then the image and palette.
void release_blocks(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part) {
    const std::uint32_t single = lw(rdram, part + mp::single_block);
    if (single != 0) {
        model_detail::heap_free(rdram, ctx, single);
        for (const std::uint32_t off : {mp::single_block, mp::vertices, mp::setup_list, mp::triangle_list}) {
            sw(rdram, part + off, 0);
        }
    } else {
        const bool pooled = lw(rdram, part + mp::pool) != 0;
        for (const std::uint32_t off : {mp::vertices, mp::setup_list, mp::triangle_list}) {
            const std::uint32_t p = lw(rdram, part + off);
            if (p != 0) {
                if (!pooled) {
                    model_detail::heap_free(rdram, ctx, p);
                }
                sw(rdram, part + off, 0);
            }
        }
    }
    for (const std::uint32_t off : {mp::image, mp::palette}) {
        const std::uint32_t p = lw(rdram, part + off);
        if (p != 0) {
            model_detail::heap_free(rdram, ctx, p);
            sw(rdram, part + off, 0);
        }
    }
}

// The node's first record after func_800018D4 (0 when the record pool is full).
std::uint32_t first_record(const std::uint8_t* rdram, std::uint32_t node) {
    return lw(rdram, node + sn::first_record);
}

// A record drawn in the lit pass: the part's vertices loaded before `list`.
void bind_record(std::uint8_t* rdram, std::uint32_t r, std::uint32_t part, std::uint32_t list) {
    sw(rdram, r + dr::kind, 1);
    sw(rdram, r + dr::vertices, lw(rdram, part + mp::vertices));
    sh(rdram, r + dr::vertex_count, static_cast<std::uint16_t>(s8_at(rdram, part + mp::vertex_count)));
    sh(rdram, r + dr::vertex_slot, static_cast<std::uint16_t>(s8_at(rdram, part + mp::first_slot)));
    sw(rdram, r + dr::display_list, list);
}

} // namespace

// Bind (a0 node, a1 ModelPart, a2 VertexPool or 0, a3 model file number; sp+16 parent, sp+20
// first child, sp+24 next sibling): loads the part, binds the node and its record to it, enters
// the node in the DrawTable and links it.
void func_8000C1AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part = reg32(ctx->r5);
    const std::uint32_t pool = reg32(ctx->r6);
    const std::uint32_t number = reg32(ctx->r7) & 0xFFFFu;
    const std::uint32_t parent = arg(rdram, ctx, 4), child = arg(rdram, ctx, 5), sibling = arg(rdram, ctx, 6);
    StackFrame frame(ctx, 0x28);
    sw(rdram, part + mp::pool, pool);
    call(rdram, ctx, func_8000BF3C, part, number);
    sb(rdram, node + sn::light_tint, lbu(rdram, part + mp::tint));
    sw(rdram, node + sn::vertices, lw(rdram, part + mp::vertices));
    call(rdram, ctx, func_800018D4, node, static_cast<std::uint32_t>(s8_at(rdram, part + mp::vertex_count)));
    if (const std::uint32_t r = first_record(rdram, node); r != 0) {
        std::uint32_t list = lw(rdram, part + mp::setup_list);
        if (list == 0) {
            list = lw(rdram, part + mp::triangle_list);
        }
        bind_record(rdram, r, part, list != 0 ? list : lw(rdram, r + dr::display_list));
    }
    call(rdram, ctx, func_8000186C, node);
    sw(rdram, node + sn::parent, parent);
    sw(rdram, node + sn::first_child, child);
    sw(rdram, node + sn::next_sibling, sibling);
}

// Private texture (a0 ModelPart, a1 image and a2 palette file numbers, low 16 bits, 0 = keep):
// loads the files into the part's own blocks, reused while they fit (images: at least 2056
// bytes, the capacity kept at +0xC; palettes: 32 bytes), and rebuilds the complete set-up list.
void func_8000C4F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const std::uint32_t image_number = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t palette_number = reg32(ctx->r6) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    if (image_number != 0) {
        const std::uint32_t size = model_detail::asset_size(rdram, ctx, image_number);
        std::uint32_t block = lw(rdram, part + mp::image);
        if (block != 0 && lw(rdram, part + mp::image_capacity) < size) {
            model_detail::heap_free(rdram, ctx, block);
            sw(rdram, part + mp::image, 0);
            block = 0;
        }
        if (block == 0) {
            const std::uint32_t bytes = std::max(size, private_image_minimum);
            block = model_detail::heap_alloc(rdram, ctx, bytes);
            sw(rdram, part + mp::image, block);
            sw(rdram, part + mp::image_capacity, block != 0 ? bytes : 0u);
        }
        model_detail::asset_load(rdram, ctx, image_number, block);
    }
    if (palette_number != 0) {
        const std::uint32_t size = model_detail::asset_size(rdram, ctx, palette_number);
        std::uint32_t block = lw(rdram, part + mp::palette);
        if (block != 0 && size > private_palette_minimum) {
            model_detail::heap_free(rdram, ctx, block);
            sw(rdram, part + mp::palette, 0);
            block = 0;
        }
        if (block == 0) {
            block = model_detail::heap_alloc(rdram, ctx, std::max(size, private_palette_minimum));
            sw(rdram, part + mp::palette, block);
        }
        model_detail::asset_load(rdram, ctx, palette_number, block);
        if (lhu(rdram, greyscale_flag) == 1 && block != 0) {
            call(rdram, ctx, func_8000C294, block, (size / 2) & 0xFFFFu);
        }
    }
    call(rdram, ctx, func_8000E674, part, 0);
}

// Shared texture (a0 ModelPart, a1 image and a2 palette file numbers, low 16 bits): binds the
// LoadedModelList copies (loading absent ones, the palette grey while GreyscaleFlag is 1), one
// use more each, and rebuilds the complete set-up list.
void func_8000C648(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const std::uint32_t image_number = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t palette_number = reg32(ctx->r6) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    bind_shared(rdram, ctx, part, mp::image, image_number, false);
    bind_shared(rdram, ctx, part, mp::palette, palette_number, true);
    call(rdram, ctx, func_8000E674, part, 0);
}

// Shared release (a0 ModelPart): gives back its shared image and palette and clears both fields.
void func_8000C824(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    release_shared(rdram, ctx, reg32(ctx->r4));
}

// Mirrors the image of ModelPart a0 left to right (nothing without an image).
void func_8000D158(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t image = lw(rdram, reg32(ctx->r4) + mp::image);
    if (image != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_8000FFEC, image);
    }
}

// Vertex groups (a0 node of the part, a1 ModelPart, a2 node of group B, a3 node of group A): the
// node's own record draws the part's own vertices, up to two extra records (made once, kept at
// +0x2C and +0x28) draw groups B and A under the other nodes' matrices, chained own, B, A.
void func_8000D174(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part = reg32(ctx->r5);
    const std::uint32_t node_b = reg32(ctx->r6);
    const std::uint32_t node_a = reg32(ctx->r7);
    StackFrame frame(ctx, 0x20);
    for (const std::uint32_t field : {mp::record_b, mp::record_a}) {
        if (lw(rdram, part + field) == 0) {
            sw(rdram, part + field, call(rdram, ctx, func_80001934, node));
        }
    }
    const std::int32_t total = s8_at(rdram, part + mp::vertex_count);
    const std::int32_t count_a = s8_at(rdram, part + mp::group_a);
    const std::int32_t count_b = s8_at(rdram, part + mp::group_b);
    const std::uint32_t vertices = lw(rdram, part + mp::vertices);
    const std::uint32_t own = first_record(rdram, node);
    if (own == 0) {
        return; // the record pool is full: nothing to bind
    }
    const std::int32_t own_count = total - count_a - count_b;
    sw(rdram, own + dr::next, 0);
    sw(rdram, own + dr::kind, 1);
    sh(rdram, own + dr::vertex_count, static_cast<std::uint16_t>(own_count));
    sh(rdram, own + dr::vertex_slot, static_cast<std::uint16_t>(count_a + count_b));
    sw(rdram, own + dr::vertices, own_count == 0 ? 0u : vertices + 16u * static_cast<std::uint32_t>(count_a + count_b));
    std::uint32_t last = own;

    auto group = [&](std::uint32_t r, std::int32_t count, std::uint32_t owner, std::int32_t slot, std::uint32_t data) {
        if (r == 0) {
            return;
        }
        sw(rdram, r + dr::kind, 1);
        if (count >= 1) {
            sw(rdram, last + dr::next, r);
            sw(rdram, r + dr::owner, owner);
            sh(rdram, r + dr::vertex_count, static_cast<std::uint16_t>(count));
            sh(rdram, r + dr::vertex_slot, static_cast<std::uint16_t>(slot));
            sw(rdram, r + dr::vertices, data);
            last = r;
        } else {
            sh(rdram, r + dr::vertex_count, 0);
            sh(rdram, r + dr::vertex_slot, 0);
            sw(rdram, r + dr::vertices, 0);
        }
    };
    group(lw(rdram, part + mp::record_b), count_b, node_b, count_a,
          vertices + 16u * static_cast<std::uint32_t>(count_a));
    group(lw(rdram, part + mp::record_a), count_a, node_a, 0, vertices);
    sw(rdram, last + dr::next, 0);
}

// Stores a1 as the display list of node a0.
void func_8000D364(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, reg32(ctx->r4) + sn::display_list, reg32(ctx->r5));
}

// Display-object release (a0 node, a1 ModelPart): for an active part, frees the node's list and
// cuts its record chain, then releases the part as func_8000FEB0. An inactive part: nothing.
void func_8000D36C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part = reg32(ctx->r5);
    if (lbu(rdram, part + mp::active) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    sb(rdram, part + mp::active, 0);
    const std::uint32_t list = lw(rdram, node + sn::display_list);
    if (list != 0) {
        model_detail::heap_free(rdram, ctx, list);
        sw(rdram, node + sn::display_list, 0);
    }
    call(rdram, ctx, func_800018D4, node, 0);
    release_blocks(rdram, ctx, part);
}

// Part release (a0 ModelPart): frees its buffers (not pool memory), image and palette; an
// inactive part is left as it is.
void func_8000FEB0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    if (lbu(rdram, part + mp::active) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    sb(rdram, part + mp::active, 0);
    release_blocks(rdram, ctx, part);
}

// Static table (a0 ModelPart table, a1 u16 model file numbers, a2 u16 texture numbers, 0 = none,
// a3 count, s16): loads every part, binds texture t as image t + 1 and palette t, and returns in
// v0 one list (16n + 64 bytes of heap) that loads and draws every textured part.
void func_80010190(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    const std::uint32_t files = reg32(ctx->r5);
    const std::uint32_t textures = reg32(ctx->r6);
    const std::int32_t n = static_cast<std::int16_t>(ctx->r7);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t bytes = static_cast<std::uint32_t>(16 * n + 64);
    const std::uint32_t list = model_detail::heap_alloc(rdram, ctx, bytes);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t part = table + mp::size * static_cast<std::uint32_t>(i);
        call(rdram, ctx, func_8000BF3C, part, lhu(rdram, files + 2u * static_cast<std::uint32_t>(i)));
        const std::uint32_t texture = lhu(rdram, textures + 2u * static_cast<std::uint32_t>(i));
        if (texture != 0) {
            call(rdram, ctx, func_8000C648, part, (texture + 1) & 0xFFFFu, texture);
            call(rdram, ctx, func_8000E674, part, 1);
        }
    }
    model_detail::ListWriter out(rdram, list, bytes);
    out.put(gfx::render_mode, gfx::render_mode_aa);
    if (lhu(rdram, tint_active_flag) == 0) {
        out.put(0xFC15FE2Bu, 0xFFFFF3F9u);
        out.put(gfx::cycle_type, gfx::one_cycle);
    } else {
        out.put(0xFC15FEA3u, 0xF00FF23Fu);
        out.put(gfx::cycle_type, gfx::two_cycles);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t part = table + mp::size * static_cast<std::uint32_t>(i);
        if (lhu(rdram, textures + 2u * static_cast<std::uint32_t>(i)) == 0 ||
            s8_at(rdram, part + mp::triangle_count) <= 0) {
            continue;
        }
        const std::uint32_t vertices = lw(rdram, part + mp::vertices);
        if (vertices != 0) {
            const std::uint32_t count = lbu(rdram, part + mp::vertex_count);
            const std::uint32_t first = lbu(rdram, part + mp::first_slot);
            out.put(gfx::vertex_load | count << 12 | ((first + count) & 0x7Fu) << 1,
                    call(rdram, ctx, virtual_to_physical_shim, vertices));
        }
        std::uint32_t target = lw(rdram, part + mp::setup_list);
        if (target == 0) {
            target = lw(rdram, part + mp::triangle_list);
        }
        if (target != 0) {
            out.put(gfx::call_list, model_detail::phys(target));
        }
    }
    out.put(gfx::end_list, 0);
    set_result32(ctx, list);
}

// Static table release (a0 ModelPart table, a1 its list, a2 count, s16): gives back every part's
// shared files, releases the parts and frees the list.
void func_800103F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    const std::uint32_t list = reg32(ctx->r5);
    const std::int32_t n = static_cast<std::int16_t>(ctx->r6);
    StackFrame frame(ctx, 0x20);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t part = table + mp::size * static_cast<std::uint32_t>(i);
        release_shared(rdram, ctx, part);
        call(rdram, ctx, func_8000FEB0, part);
    }
    if (list != 0) {
        model_detail::heap_free(rdram, ctx, list);
    }
}

// Node to a table list (a0 node, a1 ModelPart table, a2 list, a3 part index, s16): the node draws
// a2 in the unlit pass, with the part's vertices for its centroid; the list loads them itself.
void func_80010670(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part =
        reg32(ctx->r5) + mp::size * static_cast<std::uint32_t>(static_cast<std::int16_t>(ctx->r7));
    const std::uint32_t list = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    sw(rdram, node + sn::display_list, list);
    sw(rdram, node + sn::vertices, lw(rdram, part + mp::vertices));
    call(rdram, ctx, func_800018D4, node, static_cast<std::uint32_t>(s8_at(rdram, part + mp::vertex_count)));
    if (const std::uint32_t r = first_record(rdram, node); r != 0) {
        sw(rdram, r + dr::kind, 0);
    }
}

// Node to a table part (a0 node, a1 ModelPart table, a2 list, a3 part index, s16): the draw pass
// loads the part's vertices and calls a2; node +0x10 stays.
void func_800106CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part =
        reg32(ctx->r5) + mp::size * static_cast<std::uint32_t>(static_cast<std::int16_t>(ctx->r7));
    const std::uint32_t list = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    sb(rdram, node + sn::light_tint, lbu(rdram, part + mp::tint));
    sw(rdram, node + sn::vertices, lw(rdram, part + mp::vertices));
    call(rdram, ctx, func_800018D4, node, static_cast<std::uint32_t>(s8_at(rdram, part + mp::vertex_count)));
    if (const std::uint32_t r = first_record(rdram, node); r != 0) {
        bind_record(rdram, r, part, list);
    }
}

// Returns at once.
void func_80010770(std::uint8_t*, GuestContext*) {}

// Pool creation (a0 VertexPool, a1 vertex and a2 command capacity, low 16 bits each): frees the
// old blocks and takes new ones of a1 x 16 and a2 x 8 bytes, both empty.
void func_800108E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pool = reg32(ctx->r4);
    const std::uint32_t vertices = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t commands = reg32(ctx->r6) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    if (const std::uint32_t old = lw(rdram, pool + vp::vertex_block); old != 0) {
        model_detail::heap_free(rdram, ctx, old);
        sw(rdram, pool + vp::vertex_block, 0);
    }
    sh(rdram, pool + vp::vertex_used, 0);
    sh(rdram, pool + vp::vertex_capacity, static_cast<std::uint16_t>(vertices));
    sw(rdram, pool + vp::vertex_block, model_detail::heap_alloc(rdram, ctx, vertices * 16u));
    if (const std::uint32_t old = lw(rdram, pool + vp::command_block); old != 0) {
        model_detail::heap_free(rdram, ctx, old);
        sw(rdram, pool + vp::command_block, 0);
    }
    sh(rdram, pool + vp::command_used, 0);
    sh(rdram, pool + vp::command_capacity, static_cast<std::uint16_t>(commands));
    sw(rdram, pool + vp::command_block, model_detail::heap_alloc(rdram, ctx, commands * 8u));
}

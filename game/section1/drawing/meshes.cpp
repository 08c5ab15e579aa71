// Main segment: loose meshes and their three rotating vertex buffers. A mesh is loaded from a
// model file; each frame its vertices are copied into the next buffer of a VertexFrameRecord and
// a three-command list calls the texture set-up list and the triangle list, so the buffers of
// the two frames before stay intact while the renderer may still read them.
//
// A buffer holds 64 vertices: a larger mesh (the record is guest data) has only its first 64
// copied, and that is reported once. Blocks the heap or a pool could not give stay 0 and are not
// written through.
#include "model_detail.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include "quorix/sections.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

namespace {

namespace mr = mesh_record;
namespace vf = vertex_frame;
namespace sn = scene_node;
namespace dr = draw_record;

// The SDK's overlapping-safe memory copy (a0 source, a1 destination, a2 bytes).

std::uint32_t offset_or_0(std::uint32_t block, std::uint32_t offset) {
    return block == 0 ? 0u : block + offset;
}

} // namespace

// Mesh load (a0 MeshRecord, a1 VertexPool or 0, a2 model file number): reads the file into the
// scratch buffer, takes room for its vertices and triangle list, and converts both.
void func_8000D488(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mesh = reg32(ctx->r4);
    const std::uint32_t pool = reg32(ctx->r5);
    const std::uint32_t number = reg32(ctx->r6) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    model_detail::asset_load(rdram, ctx, number, model_file_scratch);
    const std::uint8_t counts = lbu(rdram, model_file_scratch + model_file::counts) & 0x7Fu;
    sb(rdram, model_file_scratch + model_file::counts, counts);
    sb(rdram, mesh + mr::active, 1);
    sb(rdram, mesh + mr::vertex_count, counts);
    const std::uint8_t tris = lbu(rdram, model_file_scratch + model_file::triangles);
    sb(rdram, mesh + mr::triangle_count, tris);
    sw(rdram, mesh + mr::pool, pool);
    const std::int32_t n = counts;
    const std::int32_t t = static_cast<std::int8_t>(tris);
    if (n > 0) {
        sw(rdram, mesh + mr::vertices, call(rdram, ctx, func_800109CC, pool, static_cast<std::uint32_t>(n)));
    }
    if (t > 0) {
        sw(rdram, mesh + mr::triangle_list,
           call(rdram, ctx, func_80010A34, pool, static_cast<std::uint32_t>((t >> 1) + 5)));
    }
    if (n > 0) {
        call(rdram, ctx, func_8000BD4C, lw(rdram, mesh + mr::vertices), model_file_scratch);
    }
    if (t > 0) {
        call(rdram, ctx, func_8000BBD0, mesh, model_file_scratch);
    }
}

// Mesh release (a0 MeshRecord): when active, frees its heap blocks (pool memory is not freed) and
// clears them and the pool word.
void func_8000D584(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mesh = reg32(ctx->r4);
    if (lbu(rdram, mesh + mr::active) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    sb(rdram, mesh + mr::active, 0);
    const bool pooled = lw(rdram, mesh + mr::pool) != 0;
    for (const std::uint32_t off : {mr::vertices, mr::triangle_list}) {
        const std::uint32_t p = lw(rdram, mesh + off);
        if (p != 0 && !pooled) {
            model_detail::heap_free(rdram, ctx, p);
        }
        sw(rdram, mesh + off, 0);
    }
    sw(rdram, mesh + mr::pool, 0);
}

// Frame record set-up (a0 VertexFrameRecord): three 64-vertex buffers and three 4-command lists
// from the game heap.
void func_8000DD18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    sh(rdram, rec + vf::active, 1);
    sh(rdram, rec + vf::last_index, 0);
    const std::uint32_t vertices = call(rdram, ctx, func_800109CC, 0, 3 * vf::buffer_vertices);
    sw(rdram, rec + vf::vertex_block, vertices);
    const std::uint32_t lists = call(rdram, ctx, func_80010A34, 0, 12);
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, rec + vf::buffers + 4 * k, offset_or_0(vertices, 1024u * k));
    }
    sw(rdram, rec + vf::list_block, lists);
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, rec + vf::lists + 4 * k, offset_or_0(lists, 32u * k));
    }
}

// Frame record release (a0 VertexFrameRecord): when active, frees both blocks and clears every word.
void func_8000DDB4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    if (lhu(rdram, rec + vf::active) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    sh(rdram, rec + vf::active, 0);
    for (const std::uint32_t block : {vf::vertex_block, vf::list_block}) {
        const std::uint32_t p = lw(rdram, rec + block);
        if (p != 0) {
            model_detail::heap_free(rdram, ctx, p);
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            sw(rdram, rec + block + 4 * k, 0);
        }
    }
}

// Per-frame update (a0 VertexFrameRecord, a1 node, a2 MeshRecord, a3 TextureListRecord): copies
// the mesh's vertices (64 at most) into the next buffer, writes that buffer's list (texture
// set-up, triangle list, end) and points the node and its record at both.
void func_8000DE38(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t node = reg32(ctx->r5);
    const std::uint32_t mesh = reg32(ctx->r6);
    const std::uint32_t texture = reg32(ctx->r7);
    StackFrame frame(ctx, 0x28);
    const std::int32_t k = (static_cast<std::int16_t>(lhu(rdram, rec + vf::last_index)) + 1) % 3;
    sh(rdram, rec + vf::last_index, static_cast<std::uint16_t>(k));
    const std::uint32_t buffer = lw(rdram, rec + vf::buffers + 4u * static_cast<std::uint32_t>(k));
    const std::uint32_t list = lw(rdram, rec + vf::lists + 4u * static_cast<std::uint32_t>(k));
    const std::int32_t count = static_cast<std::int8_t>(lbu(rdram, mesh + mr::vertex_count));
    std::int32_t copied = count;
    if (copied > static_cast<std::int32_t>(vf::buffer_vertices)) {
        copied = static_cast<std::int32_t>(vf::buffer_vertices);
        model_detail::report(model_detail::Trouble::mesh_vertices,
                             "model services: a mesh has more than 64 vertices; only the first 64 are drawn");
    }
    const std::uint32_t vertices = lw(rdram, mesh + mr::vertices);
    if (buffer != 0 && vertices != 0 && copied > 0) {
        call(rdram, ctx, func_80032220, vertices, buffer, 16u * static_cast<std::uint32_t>(copied));
    }
    model_detail::ListWriter out(rdram, list, 32);
    out.put(gfx::call_list, model_detail::phys(lw(rdram, texture + texture_list::list)));
    out.put(gfx::call_list, model_detail::phys(lw(rdram, mesh + mr::triangle_list)));
    out.put(gfx::end_list, 0);
    sw(rdram, node + sn::vertices, buffer);
    call(rdram, ctx, func_800018D4, node, static_cast<std::uint32_t>(copied));
    if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
        sw(rdram, r + dr::vertices, buffer);
        sh(rdram, r + dr::vertex_count, static_cast<std::uint16_t>(copied));
        sh(rdram, r + dr::vertex_slot,
           static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, mesh + mr::first_slot))));
        sw(rdram, r + dr::display_list, list);
    }
    call(rdram, ctx, func_8000186C, node);
}

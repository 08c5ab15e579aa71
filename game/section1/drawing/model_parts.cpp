// Main segment: model files. A file is loaded into the fixed scratch buffer, its vertices are
// unpacked into the console's 16-byte format, its triangles become an F3DEX2 triangle list, and
// the part's buffers come from one heap block or from a VertexPool. Also the part and node
// initialisers and the count of shared texture files.
//
// Model files are ROM data: counts are 7-bit or signed 8-bit fields, so every loop is short. A
// buffer that the heap or a pool could not give (0) is stored as 0 and nothing is written through
// it; the exhaustion is reported once.
#include "model_detail.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace mp = model_part;
namespace mf = model_file;

// The triangle list of `t` triangles of `file` (whose header is followed by `n` vertices) at
// `list`: culling, pairs, a last single triangle, pipe sync, end.
void write_triangle_list(std::uint8_t* rdram, std::uint32_t list, std::uint32_t file, std::int32_t n, std::int32_t t) {
    model_detail::ListWriter out(rdram, list);
    out.put(0xD9FFF9FFu, 0x00000000u);
    out.put(0xD9FFFFFFu, 0x00000400u);
    std::uint32_t tri = file + mf::header + 8u * static_cast<std::uint32_t>(n);
    auto index = [&](std::uint32_t k) { return static_cast<std::uint32_t>(lbu(rdram, tri + k) & 0x7Fu); };
    std::int32_t left = t;
    while (left >= 2) {
        out.put(0x06000000u | index(0) << 17 | index(1) << 9 | index(2) << 1,
                index(3) << 17 | index(4) << 9 | index(5) << 1);
        tri += 6;
        left -= 2;
    }
    if (left == 1) {
        out.put(0x05000000u | index(0) << 17 | index(1) << 9 | index(2) << 1, 0);
    }
    out.put(gfx::pipe_sync, 0);
    out.put(gfx::end_list, 0);
}

} // namespace

// v0 = the number of entries of the LoadedModelList (a walk that stops at a link outside guest
// memory or after 65536 entries).
void func_8000BA30(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t count = 0;
    for (std::uint32_t e = lw(rdram, loaded_model_list); e != 0 && word_ok(e) && count < 0x10000u;
         e = lw(rdram, e + loaded_file::next)) {
        ++count;
    }
    set_result32(ctx, count);
}

// Triangle list of part a0 from model file a1 into the part's +0x1C buffer (nothing without one).
void func_8000BA54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    write_triangle_list(rdram, lw(rdram, part + mp::triangle_list), reg32(ctx->r5),
                        static_cast<std::int8_t>(lbu(rdram, part + mp::vertex_count)),
                        static_cast<std::int8_t>(lbu(rdram, part + mp::triangle_count)));
}

// Triangle list of MeshRecord a0 from model file a1 into the mesh's +8 buffer.
void func_8000BBD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mesh = reg32(ctx->r4);
    write_triangle_list(rdram, lw(rdram, mesh + mesh_record::triangle_list), reg32(ctx->r5),
                        static_cast<std::int8_t>(lbu(rdram, mesh + mesh_record::vertex_count)),
                        static_cast<std::int8_t>(lbu(rdram, mesh + mesh_record::triangle_count)));
}

// Vertices (a0 buffer of 16-byte vertices, a1 model file): unpacks the file's n vertices, scaled
// and offset, with S and T in texel units x 32 plus a quarter texel; nothing when a0 is 0.
void func_8000BD4C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = reg32(ctx->r4);
    const std::uint32_t file = reg32(ctx->r5);
    if (out == 0) {
        return;
    }
    const std::uint8_t format = lbu(rdram, file + mf::format);
    const std::int32_t k = (format & 0x7F) + 1;
    const bool form_b = (format & 0x80) != 0;
    const std::uint32_t n = lbu(rdram, file + mf::counts) & 0x7Fu;
    const std::int32_t ox = static_cast<std::int8_t>(lbu(rdram, file + mf::offsets)) * 16;
    const std::int32_t oy = static_cast<std::int8_t>(lbu(rdram, file + mf::offsets + 1)) * 16;
    const std::int32_t oz = static_cast<std::int8_t>(lbu(rdram, file + mf::offsets + 2)) * 16;
    const std::uint8_t tex = lbu(rdram, file + mf::texture_offsets);
    const std::int32_t s0 = tex & 0xF0, t0 = (tex & 0x0F) << 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = file + mf::header + mf::vertex_bytes * i;
        const std::uint32_t c = out + 16u * i;
        auto s8 = [&](std::uint32_t off) {
            return static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, v + off)));
        };
        sh(rdram, c + 0, static_cast<std::uint16_t>((s8(0) + ox) * k));
        sh(rdram, c + 2, static_cast<std::uint16_t>((s8(1) + oy) * k));
        sh(rdram, c + 4, static_cast<std::uint16_t>((s8(2) + oz) * k));
        sh(rdram, c + 6, 0);
        if (!form_b) {
            sh(rdram, c + 8, static_cast<std::uint16_t>(((lbu(rdram, v + 3) + s0) << 5) | 8));
            sh(rdram, c + 10, static_cast<std::uint16_t>(((lbu(rdram, v + 4) + t0) << 5) | 8));
            sb(rdram, c + 12, lbu(rdram, v + 5));
            sb(rdram, c + 13, lbu(rdram, v + 6));
            sb(rdram, c + 14, lbu(rdram, v + 7));
        } else {
            const std::uint32_t s = (std::uint32_t{lbu(rdram, v + 4)} << 8) | lbu(rdram, v + 5);
            const std::uint32_t t = (std::uint32_t{lbu(rdram, v + 6)} << 8) | lbu(rdram, v + 7);
            sh(rdram, c + 8, static_cast<std::uint16_t>((s << 5) | 8));
            sh(rdram, c + 10, static_cast<std::uint16_t>((t << 5) | 8));
            sb(rdram, c + 12, 127);
            sb(rdram, c + 13, 127);
            sb(rdram, c + 14, 127);
        }
        sb(rdram, c + 15, 255);
    }
}

// Buffers (a0 record, a1 vertex count v, a2 triangle count t, a3 command count c; s16 each): one
// heap block of 16v + 8 (c + 5 + t / 2) bytes for the vertices, c set-up commands and the
// triangle list; all four words are 0 when the heap is exhausted.
void func_8000BEB8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::int32_t v = static_cast<std::int16_t>(ctx->r5);
    const std::int32_t t = static_cast<std::int16_t>(ctx->r6);
    const std::int32_t c = static_cast<std::int16_t>(ctx->r7);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t block =
        model_detail::heap_alloc(rdram, ctx, static_cast<std::uint32_t>(16 * v + 8 * (c + 5 + t / 2)));
    sw(rdram, rec + mp::single_block, block);
    sw(rdram, rec + mp::vertices, block);
    sw(rdram, rec + mp::setup_list, block == 0 ? 0u : block + static_cast<std::uint32_t>(16 * v));
    sw(rdram, rec + mp::triangle_list, block == 0 ? 0u : block + static_cast<std::uint32_t>(16 * v + 8 * c));
}

// Load (a0 ModelPart, a1 model file number): reads the file into the scratch buffer, fills the
// part's counts, takes its buffers (one heap block, or from the part's pool), unpacks the
// vertices and writes the triangle list and the untextured set-up list.
void func_8000BF3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const std::uint32_t number = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t file = model_file_scratch;
    model_detail::asset_load(rdram, ctx, number, file);

    const std::uint8_t counts = lbu(rdram, file + mf::counts);
    sb(rdram, part + mp::tint, counts & 0x80u);
    sb(rdram, file + mf::counts, counts & 0x7Fu);
    sb(rdram, part + mp::active, 1);
    sb(rdram, part + mp::vertex_count, counts & 0x7Fu);
    const std::uint8_t tris = lbu(rdram, file + mf::triangles);
    sb(rdram, part + mp::triangle_count, tris);
    const std::uint8_t groups = lbu(rdram, file + mf::groups);
    sb(rdram, part + mp::group_a, groups >> 4);
    sb(rdram, part + mp::group_b, groups & 0x0Fu);

    const std::uint32_t n = counts & 0x7Fu;
    const std::int32_t t = static_cast<std::int8_t>(tris);
    const std::uint32_t pool = lw(rdram, part + mp::pool);
    if (pool == 0 && n > 0 && t > 0) {
        const std::uint32_t block =
            model_detail::heap_alloc(rdram, ctx, 16u * n + (static_cast<std::uint32_t>(t) & 0x7Eu) * 4u + 232u);
        sw(rdram, part + mp::single_block, block);
        sw(rdram, part + mp::vertices, block);
        sw(rdram, part + mp::setup_list, block == 0 ? 0u : block + 16u * n);
        sw(rdram, part + mp::triangle_list, block == 0 ? 0u : block + 16u * n + model_part::setup_list_bytes);
    } else {
        if (n > 0) {
            sw(rdram, part + mp::vertices, call(rdram, ctx, func_800109CC, pool, n));
        }
        if (t > 0) {
            sw(rdram, part + mp::triangle_list,
               call(rdram, ctx, func_80010A34, pool, static_cast<std::uint32_t>(t / 2 + 5)));
            sw(rdram, part + mp::setup_list, call(rdram, ctx, func_80010A34, pool, 24));
        }
    }
    if (n > 0) {
        call(rdram, ctx, func_8000BD4C, lw(rdram, part + mp::vertices), file);
    }
    if (t > 0) {
        call(rdram, ctx, func_8000BA54, part, file);
        call(rdram, ctx, func_8000F0F4, part);
    }
}

// Reset (a0 ModelPart): counts, sizes and every block word but the pool (+0x30) become 0.
void func_8000C0D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    for (std::uint32_t off = 0; off <= mp::tint; ++off) {
        sb(rdram, part + off, 0);
    }
    sh(rdram, part + mp::width, 0);
    sh(rdram, part + mp::height, 0);
    for (std::uint32_t off = mp::image_capacity; off <= mp::record_b; off += 4) {
        sw(rdram, part + off, 0);
    }
}

// Node and part (a0 node, a1 ModelPart, a2 kind, a3 x, sp+16 y, sp+20 z as float bits): sets the
// node up and resets the part.
void func_8000C124(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t part = reg32(ctx->r5);
    const auto kind = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(ctx->r6)));
    const std::uint32_t x = reg32(ctx->r7), y = arg(rdram, ctx, 4), z = arg(rdram, ctx, 5);
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, z);
    call(rdram, ctx, func_80001800, node, kind, x, y);
    call(rdram, ctx, func_8000C0D8, part);
}

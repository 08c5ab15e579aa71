// Main segment: the texture set-up display lists of model parts and of standalone texture
// records. Each puts the renderer into the part's drawing mode, loads its colour-indexed texture
// and palette into texture memory and branches to the triangle list (or ends).
//
// Lists are written into their 192-byte blocks and never past them. A part or record without an
// image block (the heap was exhausted) keeps the list it has: its header cannot be read.
#include "model_detail.h"

#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace mp = model_part;
namespace tl = texture_list;
using model_detail::ListWriter;

constexpr std::uint32_t textured_combine[2] = {0xFC15FE2Bu, 0xFFFFF3F9u};
constexpr std::uint32_t tinted_textured_combine[2] = {0xFC15FEA3u, 0xF00FF23Fu};
constexpr std::uint32_t shaded_combine[2] = {0xFC45FE8Bu, 0xFFFFF9FCu};
constexpr std::uint32_t tinted_shaded_combine[2] = {0xFC45FEA3u, 0xF00FF83Fu};
constexpr std::uint32_t palette_mode[2] = {0xE3001001u, 0x00008000u};

bool tint_active(const std::uint8_t* rdram) {
    return lhu(rdram, tint_active_flag) == 1;
}

// Combine and cycle type: the plain pair, or the tinted pair with two cycles while tinting is on.
void combine(const std::uint8_t* rdram, ListWriter& out, const std::uint32_t (&plain)[2],
             const std::uint32_t (&tinted)[2]) {
    if (!tint_active(rdram)) {
        out.put(plain[0], plain[1]);
        out.put(gfx::cycle_type, gfx::one_cycle);
    } else {
        out.put(tinted[0], tinted[1]);
        out.put(gfx::cycle_type, gfx::two_cycles);
    }
}

// The cull test of a part, when it has vertex data and at most 8 vertices.
void part_cull_test(const std::uint8_t* rdram, ListWriter& out, std::uint32_t part) {
    const std::int32_t count = static_cast<std::int8_t>(lbu(rdram, part + mp::vertex_count));
    if (lw(rdram, part + mp::vertices) != 0 && count <= 8) {
        model_detail::cull_test(out, static_cast<std::int8_t>(lbu(rdram, part + mp::first_slot)), count);
    }
}

void branch_or_end(const std::uint8_t* rdram, ListWriter& out, std::uint32_t part) {
    const std::uint32_t triangles = lw(rdram, part + mp::triangle_list);
    if (triangles != 0) {
        out.put(gfx::branch_list, model_detail::phys(triangles));
    } else {
        out.put(gfx::end_list, 0);
    }
}

// Width and height of the part's image into +8 and +10; false when the part has no image.
bool store_size(std::uint8_t* rdram, std::uint32_t part, std::int32_t& w, std::int32_t& h) {
    const std::uint32_t image = lw(rdram, part + mp::image);
    if (image == 0) {
        return false;
    }
    sh(rdram, part + mp::width,
       static_cast<std::uint16_t>(model_detail::shift_of(lbu(rdram, image + image_file::log2_width))));
    sh(rdram, part + mp::height,
       static_cast<std::uint16_t>(model_detail::shift_of(lbu(rdram, image + image_file::log2_height))));
    w = lh(rdram, part + mp::width);
    h = lh(rdram, part + mp::height);
    return true;
}

} // namespace

// Standalone list (a0 TextureListRecord, a1 image and a2 palette file numbers, low 16 bits; both
// not 0, else nothing): loads both files into new blocks (the palette grey when GreyscaleFlag is
// 1), takes a 24-command block and writes the complete textured list ending with the end command.
void func_8000D5FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t image_number = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t palette_number = reg32(ctx->r6) & 0xFFFFu;
    if (image_number == 0 || palette_number == 0) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    const std::uint32_t image_size = model_detail::asset_size(rdram, ctx, image_number);
    sw(rdram, rec + tl::in_use, image_size);
    const std::uint32_t image = model_detail::heap_alloc(rdram, ctx, image_size);
    sw(rdram, rec + tl::image, image);
    model_detail::asset_load(rdram, ctx, image_number, image);

    const std::uint32_t palette_size = model_detail::asset_size(rdram, ctx, palette_number);
    const std::uint32_t palette = model_detail::heap_alloc(rdram, ctx, palette_size);
    sw(rdram, rec + tl::palette, palette);
    model_detail::asset_load(rdram, ctx, palette_number, palette);
    if (lhu(rdram, greyscale_flag) == 1 && palette != 0) {
        call(rdram, ctx, func_8000C294, palette, (palette_size / 2) & 0xFFFFu);
    }

    const std::uint32_t list = call(rdram, ctx, func_80010A34, 0, 24);
    sw(rdram, rec + tl::list, list);
    if (image == 0) {
        return;
    }
    ListWriter out(rdram, list, model_part::setup_list_bytes);
    out.put(gfx::render_mode, gfx::render_mode_aa);
    sh(rdram, rec + tl::width,
       static_cast<std::uint16_t>(model_detail::shift_of(lbu(rdram, image + image_file::log2_width))));
    sh(rdram, rec + tl::height,
       static_cast<std::uint16_t>(model_detail::shift_of(lbu(rdram, image + image_file::log2_height))));
    combine(rdram, out, textured_combine, tinted_textured_combine);
    out.put(palette_mode[0], palette_mode[1]);
    model_detail::texture_load(rdram, out, image, palette, lh(rdram, rec + tl::width), lh(rdram, rec + tl::height),
                               lbu(rdram, image + image_file::index_size) == 1);
    out.put(gfx::end_list, 0);
}

// Release (a0 TextureListRecord): when in use, frees and clears its list, image and palette.
void func_8000DCA4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    if (lw(rdram, rec + tl::in_use) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    sw(rdram, rec + tl::in_use, 0);
    for (const std::uint32_t off : {tl::list, tl::image, tl::palette}) {
        const std::uint32_t p = lw(rdram, rec + off);
        if (p != 0) {
            model_detail::heap_free(rdram, ctx, p);
            sw(rdram, rec + off, 0);
        }
    }
}

// Textured list (a0 ModelPart, a1 form: 0 complete, other texture-only) into the part's +0x18
// block: v0 = the address of its last command (0 when nothing could be written).
void func_8000E674(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const bool complete = (reg32(ctx->r5) & 0xFFFFu) == 0;
    set_result32(ctx, 0);
    std::int32_t w = 0, h = 0;
    if (!store_size(rdram, part, w, h)) {
        return;
    }
    const std::uint32_t image = lw(rdram, part + mp::image);
    ListWriter out(rdram, lw(rdram, part + mp::setup_list), model_part::setup_list_bytes);
    if (complete) {
        out.put(gfx::render_mode, gfx::render_mode_aa);
        combine(rdram, out, textured_combine, tinted_textured_combine);
    } else {
        part_cull_test(rdram, out, part);
    }
    out.put(palette_mode[0], palette_mode[1]);
    model_detail::texture_load(rdram, out, image, lw(rdram, part + mp::palette), w, h,
                               lbu(rdram, image + image_file::index_size) == 1);
    branch_or_end(rdram, out, part);
    set_result32(ctx, out.last());
}

// Translucent list (a0 ModelPart): a 16-colour texture drawn blended with alpha 0xD0, one cycle
// whatever the tint flag says.
void func_8000ECD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    std::int32_t w = 0, h = 0;
    if (!store_size(rdram, part, w, h)) {
        return;
    }
    ListWriter out(rdram, lw(rdram, part + mp::setup_list), model_part::setup_list_bytes);
    part_cull_test(rdram, out, part);
    out.put(gfx::render_mode, gfx::render_mode_translucent);
    out.put(0xFA000000u, 0x000000D0u);
    out.put(0xFCFFB3FFu, 0xFF64FE7Fu);
    out.put(gfx::cycle_type, gfx::one_cycle);
    out.put(palette_mode[0], palette_mode[1]);
    model_detail::texture_load(rdram, out, lw(rdram, part + mp::image), lw(rdram, part + mp::palette), w, h, false);
    branch_or_end(rdram, out, part);
}

// Untextured list (a0 ModelPart): shaded colours, tinted with two cycles while tinting is on.
void func_8000F0F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    ListWriter out(rdram, lw(rdram, part + mp::setup_list), model_part::setup_list_bytes);
    part_cull_test(rdram, out, part);
    out.put(gfx::render_mode, gfx::render_mode_plain);
    combine(rdram, out, shaded_combine, tinted_shaded_combine);
    branch_or_end(rdram, out, part);
}

// Frees and clears the image and palette of TextureListRecord a0; its list and +4 stay.
void func_8000FE60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (const std::uint32_t off : {tl::image, tl::palette}) {
        const std::uint32_t p = lw(rdram, rec + off);
        if (p != 0) {
            model_detail::heap_free(rdram, ctx, p);
            sw(rdram, rec + off, 0);
        }
    }
}

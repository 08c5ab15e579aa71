// Front-end overlay: the texture loads of the 2D library. Each routine appends the standard
// F3DEX2 sequences that put an image into texture memory as render tile 0: the palette of a
// colour-indexed image (block P), its texels in one block load (block B) or a rectangle of a raw
// image in one tile load (block T), and the tile descriptions the drawing commands sample.
//
// Routines that look an image up build on a copy of the cursor and store it only when they have
// appended something. Widths, heights and offsets are guest data and only shape command words
// (masked to their fields); nothing here reads texels or checks the list's room, which its owner
// sizes.
#include "frontend_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;

namespace {

namespace ih = image_header;

// Block P: the palette of `colours` (16 or 256) entries into tile 7 at texture word 256.
void palette_load(DlCursor& dl, std::uint32_t palette, bool eight_bit) {
    dl.append(0xFD100000u, physical(palette));
    dl.tile_sync();
    dl.append(0xF5000100u, 0x07000000u);
    dl.load_sync();
    dl.append(0xF0000000u, eight_bit ? 0x073FC000u : 0x0703C000u);
    dl.pipe_sync();
}

// Block B: the w x h colour-indexed texels in one block load, with tile flags `f`.
void block_load(DlCursor& dl, std::uint32_t texels, std::int32_t w, std::int32_t h, bool eight_bit, std::uint32_t f) {
    const std::int32_t area = mul_s32(w, h);
    const std::int32_t texel_words = eight_bit ? add_s32(area, 1) >> 1 : add_s32(area, 3) >> 2;
    const std::uint32_t lrs = static_cast<std::uint32_t>(std::min(texel_words, 2048) - 1) & 0xFFFu;
    const std::int32_t k = eight_bit ? w / 8 : w / 16;
    const std::uint32_t dxt = static_cast<std::uint32_t>(k < 1 ? 2048 : (2047 + k) / k) & 0xFFFu;
    const std::uint32_t line = static_cast<std::uint32_t>(eight_bit ? (w + 7) >> 3 : ((w >> 1) + 7) >> 3);
    dl.append(0xFD500000u, physical(texels));
    dl.append(0xF5500000u, 0x07000000u | f);
    dl.load_sync();
    dl.append(0xF3000000u, 0x07000000u | lrs << 12 | dxt);
    dl.pipe_sync();
    dl.append((eight_bit ? 0xF5480000u : 0xF5400000u) | (line & 0x1FFu) << 9, f);
    dl.append(0xF2000000u, (static_cast<std::uint32_t>((w - 1) << 2) & 0xFFFu) << 12 |
                               (static_cast<std::uint32_t>((h - 1) << 2) & 0xFFFu));
}

std::uint32_t tile_flags(std::uint32_t cms, std::uint32_t cmt, std::uint32_t masks, std::uint32_t maskt) {
    return (cmt & 3u) << 18 | (maskt & 15u) << 14 | (cms & 3u) << 8 | (masks & 15u) << 4;
}

// An image resource as the loaders read it.
struct ImageResource {
    std::uint32_t address = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 4;
    std::uint32_t palette = 0;
    std::uint32_t texels = 0;
    bool eight_bit() const { return bits == 8; }
};

ImageResource read_image(const std::uint8_t* rdram, std::uint32_t address) {
    ImageResource r;
    r.address = address;
    r.width = lhu(rdram, address + ih::width);
    r.height = lhu(rdram, address + ih::height);
    r.bits = lbu(rdram, address + ih::format);
    r.palette = address + ih::palette;
    r.texels = r.palette + 2u * lhu(rdram, address + ih::colours);
    return r;
}

// The image resource of `key` (image flags 0), or an empty record (address 0).
ImageResource look_up_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key) {
    const std::uint32_t address = call(rdram, ctx, func_800F0C80, key, 0);
    return address == 0 ? ImageResource{} : read_image(rdram, address);
}

// The texel advance of a band starting at `row`.
std::uint32_t band_offset(const ImageResource& r, std::int32_t row) {
    return static_cast<std::uint32_t>(mul_s32(mul_s32(r.width, row), r.bits) / 8);
}

// Block P and the two tile settings of a row-band image whose loads the caller appends.
void band_setup(DlCursor& dl, bool eight_bit, std::int32_t w, std::uint32_t texels, std::uint32_t palette) {
    palette_load(dl, palette, eight_bit);
    const std::uint32_t width_field = static_cast<std::uint32_t>((eight_bit ? (w >> 1) : (w >> 2)) - 1) & 0xFFFu;
    dl.append(0xFD500000u | width_field, physical(texels));
    dl.append(0xF5500000u, 0x07000000u);
    const std::uint32_t line = static_cast<std::uint32_t>(eight_bit ? (w + 7) >> 3 : ((w >> 1) + 7) >> 3);
    dl.append((eight_bit ? 0xF5480000u : 0xF5400000u) | (line & 0x1FFu) << 9, 0);
}

// Block P and the tile settings of texels loaded in their own size, rows of `row_length` texels.
void row_setup(DlCursor& dl, bool eight_bit, std::int32_t w, std::int32_t row_length, std::uint32_t texels,
               std::uint32_t palette) {
    palette_load(dl, palette, eight_bit);
    const std::uint32_t size = eight_bit ? 0x00080000u : 0;
    const std::int32_t bits = eight_bit ? 8 : 4;
    const std::uint32_t line = static_cast<std::uint32_t>(add_s32(mul_s32(row_length, bits) / 8, 7) >> 3) & 0x1FFu;
    dl.append(0xFD400000u | size | (static_cast<std::uint32_t>(w - 1) & 0xFFFu), physical(texels));
    dl.append(0xF5400000u | size | line << 9, 0x07000000u);
    dl.append(0xF5400000u | size | line << 9, 0);
}

// The ImageCache record of an image key as the image loaders take it: a negative a1 is a
// string's address, anything else a packed id.
std::uint32_t image_cache_key(std::uint32_t a1) {
    return static_cast<std::int32_t>(a1) < 0 ? a1 : (packed_image_key | (a1 & 0x3FFFFFu));
}

// Shared body of the image-cache loaders: the lookup, then the tail (func_800F2978).
void load_cached_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t key,
                       std::uint32_t flags) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = call(rdram, ctx, func_800F0C80, key, flags);
    if (record == 0) {
        set_result32(ctx, 0);
        return;
    }
    detail::SavedRegisters saved(ctx);
    ctx->r16 = sign_extend32(cursor);
    ctx->r17 = sign_extend32(record);
    ctx->r18 = sign_extend32(flags);
    func_800F2978(rdram, ctx);
}

// Block T for the columns s0..s1 and rows t0..t1 of a raw image with rows of `w` texels.
void tile_load(DlCursor& dl, std::uint32_t image, std::uint32_t fmt, std::uint32_t siz, std::uint32_t tile_siz,
               std::uint32_t width_field, std::uint32_t load_s0, std::uint32_t load_s1, std::uint32_t line,
               std::uint32_t s0, std::uint32_t t0, std::uint32_t s1, std::uint32_t t1) {
    const std::uint32_t format = fmt << 21 | siz << 19;
    const std::uint32_t line_field = (line & 0x1FFu) << 9;
    dl.append(0xFD000000u | format | (width_field & 0xFFFu), physical(image));
    dl.append(0xF5000000u | format | line_field, 0x07080200u);
    dl.load_sync();
    dl.append(0xF4000000u | (load_s0 & 0xFFFu) << 12 | ((t0 << 2) & 0xFFFu),
              0x07000000u | (load_s1 & 0xFFFu) << 12 | ((t1 << 2) & 0xFFFu));
    dl.pipe_sync();
    dl.append(0xF5000000u | fmt << 21 | tile_siz << 19 | line_field, 0x00080200u);
    dl.append(0xF2000000u | ((s0 << 2) & 0xFFFu) << 12 | ((t0 << 2) & 0xFFFu),
              ((s1 << 2) & 0xFFFu) << 12 | ((t1 << 2) & 0xFFFu));
}

} // namespace

// a0 cursor, a1 bit 0 = 8-bit, a2 w, a3 h, sp+0x10 texels, sp+0x14 palette: block P then block B
// (13 commands). v0 unchanged.
void func_800F11EC(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const bool eight = (reg32(ctx->r5) & 1u) != 0;
    palette_load(dl, arg(rdram, ctx, 5), eight);
    block_load(dl, arg(rdram, ctx, 4), static_cast<std::int32_t>(reg32(ctx->r6)),
               static_cast<std::int32_t>(reg32(ctx->r7)), eight, 0);
    dl.store();
}

// As func_800F11EC with tile flags: sp+0x18 cms, sp+0x1C cmt, sp+0x20 masks, sp+0x24 maskt.
void func_800F15DC(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const bool eight = (reg32(ctx->r5) & 1u) != 0;
    const std::uint32_t f = tile_flags(arg(rdram, ctx, 6), arg(rdram, ctx, 7), arg(rdram, ctx, 8), arg(rdram, ctx, 9));
    palette_load(dl, arg(rdram, ctx, 5), eight);
    block_load(dl, arg(rdram, ctx, 4), static_cast<std::int32_t>(reg32(ctx->r6)),
               static_cast<std::int32_t>(reg32(ctx->r7)), eight, f);
    dl.store();
}

// a0 cursor, a1 non-zero = 8-bit, a2 w, a3 texels, sp+0x10 palette: block P and the tile settings
// of a band-loaded image (9 commands); the caller appends the loads and the tile size.
void func_800F1A88(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    band_setup(dl, reg32(ctx->r5) != 0, static_cast<std::int32_t>(reg32(ctx->r6)), reg32(ctx->r7), arg(rdram, ctx, 4));
    dl.store();
}

// a0 cursor, a1 non-zero = 8-bit, a2 w, a3 row length L, sp+0x10 texels, sp+0x14 palette: block P
// and the tile settings of texels loaded in their own size (9 commands, no load).
void func_800F1CAC(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    row_setup(dl, reg32(ctx->r5) != 0, static_cast<std::int32_t>(reg32(ctx->r6)),
              static_cast<std::int32_t>(reg32(ctx->r7)), arg(rdram, ctx, 4), arg(rdram, ctx, 5));
    dl.store();
}

// a0 cursor, a1 key: the whole image resource with its palette; v0 = the resource or 0 (nothing
// appended).
void func_800F1F30(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r5));
    if (r.address != 0) {
        DlCursor dl(rdram, cursor);
        palette_load(dl, r.palette, r.eight_bit());
        block_load(dl, r.texels, r.width, r.height, r.eight_bit(), 0);
        dl.store();
    }
    set_result32(ctx, r.address);
}

// a0 cursor, a1 key, a2 cms, a3 cmt, sp+0x10 masks, sp+0x14 maskt: as func_800F1F30 with tile flags.
void func_800F1FD8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t cms = reg32(ctx->r6);
    const std::uint32_t cmt = reg32(ctx->r7);
    const std::uint32_t masks = lw(rdram, frame.at(0x30 + 0x10));
    const std::uint32_t maskt = lw(rdram, frame.at(0x30 + 0x14));
    const std::uint32_t resource = call(rdram, ctx, func_800F0C80, reg32(ctx->r5), 0);
    detail::SavedRegisters saved(ctx);
    ctx->r16 = sign_extend32(cursor);
    ctx->r17 = sign_extend32(resource);
    if (resource == 0) {
        func_800F20BC(rdram, ctx);
        return;
    }
    ctx->r18 = sign_extend32(tile_flags(cms, cmt, masks, maskt));
    func_800F2034(rdram, ctx);
}

// Second entry of func_800F1FD8, behind its lookup: the palette and block load of the image
// resource with tile flags. Inputs: s0 cursor, s1 the resource (not 0), s2 the tile flags.
void func_800F2034(std::uint8_t* rdram, GuestContext* ctx) {
    const ImageResource r = read_image(rdram, reg32(ctx->r17));
    DlCursor dl(rdram, reg32(ctx->r16));
    palette_load(dl, r.palette, r.eight_bit());
    block_load(dl, r.texels, r.width, r.height, r.eight_bit(), reg32(ctx->r18));
    dl.store();
    func_800F20BC(rdram, ctx);
}

// Second entry of func_800F1FD8, its return: v0 = s1 (the resource or 0).
void func_800F20BC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, reg32(ctx->r17));
}

// a0 cursor, a1 key: func_800F1A88 for the image resource; v0 = the resource or 0.
void func_800F20C0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r5));
    if (r.address != 0) {
        DlCursor dl(rdram, cursor);
        band_setup(dl, r.eight_bit(), r.width, r.texels, r.palette);
        dl.store();
    }
    set_result32(ctx, r.address);
}

// a0 cursor, a1 image resource (no lookup): func_800F1A88 for it; v0 = a1.
void func_800F2160(std::uint8_t* rdram, GuestContext* ctx) {
    const ImageResource r = read_image(rdram, reg32(ctx->r5));
    DlCursor dl(rdram, reg32(ctx->r4));
    band_setup(dl, r.eight_bit(), r.width, r.texels, r.palette);
    dl.store();
    set_result32(ctx, r.address);
}

// a0 cursor, a1 row length L, a2 key, a3 byte offset into the texels: func_800F1CAC for the image
// resource; v0 = the resource or 0.
void func_800F21D4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::int32_t row_length = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t offset = reg32(ctx->r7);
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r6));
    if (r.address != 0) {
        DlCursor dl(rdram, cursor);
        row_setup(dl, r.eight_bit(), r.width, row_length, r.texels + offset, r.palette);
        dl.store();
    }
    set_result32(ctx, r.address);
}

// a0 cursor, a1 first row r, a2 row count c, a3 key: the band of rows r..r+c-1 with the palette;
// v0 = the resource or 0.
void func_800F2298(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::int32_t row = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::int32_t rows = static_cast<std::int32_t>(reg32(ctx->r6));
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r7));
    if (r.address != 0) {
        DlCursor dl(rdram, cursor);
        palette_load(dl, r.palette, r.eight_bit());
        block_load(dl, r.texels + band_offset(r, row), r.width, rows, r.eight_bit(), 0);
        dl.store();
    }
    set_result32(ctx, r.address);
}

// a0 cursor, a1 first row r, a2 key: func_800F1A88 from row r on; v0 = the resource or 0.
void func_800F238C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::int32_t row = static_cast<std::int32_t>(reg32(ctx->r5));
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r6));
    if (r.address != 0) {
        DlCursor dl(rdram, cursor);
        band_setup(dl, r.eight_bit(), r.width, r.texels + band_offset(r, row), r.palette);
        dl.store();
    }
    set_result32(ctx, r.address);
}

// a0 cursor, a1 key: the image resource's palette only; v0 = its texel address, or 0.
void func_800F246C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const ImageResource r = look_up_image(rdram, ctx, reg32(ctx->r5));
    if (r.address == 0) {
        set_result32(ctx, 0);
        return;
    }
    DlCursor dl(rdram, cursor);
    palette_load(dl, r.palette, r.eight_bit());
    dl.store();
    set_result32(ctx, r.texels);
}

// a0 cursor: a call of the section's static display list.
void func_800F25B4(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    dl.call_list(section_static_list);
    dl.store();
}

// Appends nothing; v0 = 0.
void func_800F25DC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, 0);
}

// Appends nothing; v0 = 0.
void func_800F25F4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, 0);
}

// a0 cursor, a1 image (negative: a string's address, else a packed id), a2 image flags: the shared
// palette unless a2 is negative, then the image's 4-bit texels; v0 = the record or 0.
void func_800F260C(std::uint8_t* rdram, GuestContext* ctx) {
    load_cached_image(rdram, ctx, reg32(ctx->r4), image_cache_key(reg32(ctx->r5)), reg32(ctx->r6));
}

// a0 cursor, a1 packed id, a2 image flags: as func_800F260C for the packed id a1.
void func_800F282C(std::uint8_t* rdram, GuestContext* ctx) {
    load_cached_image(rdram, ctx, reg32(ctx->r4), packed_image_key | (reg32(ctx->r5) & 0x3FFFFFu), reg32(ctx->r6));
}

// Second entry of func_800F282C (and the tail of func_800F260C), behind the lookup: the shared
// palette unless the image flags are negative, then block B of the record's 4-bit texels. Inputs:
// s0 cursor, s1 the ImageCache record (not 0), s2 the image flags. v0 = the record.
void func_800F2978(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r17);
    const std::uint32_t flags = reg32(ctx->r18);
    DlCursor dl(rdram, reg32(ctx->r16));
    if (static_cast<std::int32_t>(flags) >= 0) {
        dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_80009628, word); });
    }
    block_load(dl, lw(rdram, record + text_image::pixels), lh(rdram, record + text_image::stride),
               lh(rdram, record + text_image::height), false, 0);
    dl.store();
    set_result32(ctx, record);
}

// a0 cursor, a1 image key (negative only), a3 image flags: the shared palette once the image is
// there; v0 = the record or 0.
void func_800F2A40(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    if (static_cast<std::int32_t>(key) >= 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t record = call(rdram, ctx, func_800F0C80, key, reg32(ctx->r7));
    if (record != 0) {
        call(rdram, ctx, func_80009628, cursor);
    }
    set_result32(ctx, record);
}

// a0 cursor, a1 image key (negative only), a2 first row r, a3 row count c: the rows r..r+c-1 of the
// image's 4-bit texels in one tile load, no palette; v0 = the record or 0.
void func_800F2AAC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    const std::uint32_t r = reg32(ctx->r6);
    const std::uint32_t c = reg32(ctx->r7);
    if (static_cast<std::int32_t>(key) >= 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t record = call(rdram, ctx, func_800F0C80, key, 0);
    if (record == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t w = lh(rdram, record + text_image::stride);
    const std::uint32_t texels = lw(rdram, record + text_image::pixels);
    const std::uint32_t line = (static_cast<std::uint32_t>(((w >> 1) + 7) >> 3) & 0x1FFu) << 9;
    const std::uint32_t last_row = ((r + c - 1u) << 2) & 0xFFFu;
    DlCursor dl(rdram, cursor);
    dl.append(0xFD480000u | (static_cast<std::uint32_t>((w >> 1) - 1) & 0xFFFu), texels);
    dl.append(0xF5480000u | line, 0x07000000u);
    dl.load_sync();
    dl.append(0xF4000000u | ((r << 2) & 0xFFFu),
              0x07000000u | (static_cast<std::uint32_t>((w - 1) << 1) & 0xFFFu) << 12 | last_row);
    dl.pipe_sync();
    dl.append(0xF5400000u | line, 0);
    dl.append(0xF2000000u | ((r << 2) & 0xFFFu), (static_cast<std::uint32_t>((w - 1) << 2) & 0xFFFu) << 12 | last_row);
    dl.store();
    set_result32(ctx, record);
}

// a0 cursor, a1 image, a2 form (1 IA 8-bit, 2 RGBA 16-bit, other IA 4-bit), a3 row length W,
// sp+0x14 s0, sp+0x18 t0, sp+0x1C s1, sp+0x20 t1: the texel rectangle (s0, t0)-(s1, t1) in one
// tile load as tile 0.
void func_800F2C58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t form = reg32(ctx->r6);
    if (form != 1 && form != 2) {
        func_800F2E34(rdram, ctx);
        return;
    }
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t image = reg32(ctx->r5);
    const std::uint32_t w = reg32(ctx->r7);
    const std::uint32_t s0 = arg(rdram, ctx, 5);
    const std::uint32_t t0 = arg(rdram, ctx, 6);
    const std::uint32_t s1 = arg(rdram, ctx, 7);
    const std::uint32_t t1 = arg(rdram, ctx, 8);
    const std::uint32_t columns = s1 - s0 + 1u;
    if (form == 1) {
        tile_load(dl, image, 3, 1, 1, w - 1u, s0 << 2, s1 << 2, (columns + 7u) >> 3, s0, t0, s1, t1);
    } else {
        tile_load(dl, image, 0, 2, 2, w - 1u, s0 << 2, s1 << 2, (columns * 2u + 7u) >> 3, s0, t0, s1, t1);
    }
    dl.store();
}

// The IA 4-bit form of func_800F2C58 (same arguments): the texels are loaded as IA 8-bit pairs
// and sampled as 4-bit.
void func_800F2E34(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t image = reg32(ctx->r5);
    const std::uint32_t w = reg32(ctx->r7);
    const std::uint32_t s0 = arg(rdram, ctx, 5);
    const std::uint32_t t0 = arg(rdram, ctx, 6);
    const std::uint32_t s1 = arg(rdram, ctx, 7);
    const std::uint32_t t1 = arg(rdram, ctx, 8);
    const std::uint32_t line = (((s1 - s0 + 1u) >> 1) + 7u) >> 3;
    tile_load(dl, image, 3, 1, 0, (w >> 1) - 1u, s0 << 1, s1 << 1, line, s0, t0, s1, t1);
    dl.store();
}

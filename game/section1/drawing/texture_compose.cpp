// Main segment: texture composition and palette conversion. Overlay images are painted into a
// part's colour-indexed texture with their colours merged into a free range of its palette; a
// texture can be mirrored; palettes and vertex colours turn grey while GreyscaleFlag is set; and
// 16-colour palettes become intensity-alpha colours taken from one channel.
//
// Overlay files and texture headers are guest data. Sizes come from header bytes used as shift
// counts, so every loop is clipped to the blocks it works on: texels are painted only inside the
// destination texture (and its heap block), overlay texels and colours are read only inside the
// overlay's files, and palette copies stop at both palettes' ends. A block address of 0 (a
// failed allocation) is skipped by every routine here.
#include "model_detail.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

namespace {

namespace mp = model_part;

std::uint32_t trunc_u32(double v) {
    return trunc_u32_biased(v, 2147483648.0);
}

// A loaded overlay file: its block and unpacked size.
struct Loaded {
    std::uint32_t block = 0;
    std::uint32_t size = 0;
};

Loaded load_temporary(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number) {
    Loaded f;
    f.size = model_detail::asset_size(rdram, ctx, number);
    f.block = model_detail::heap_alloc(rdram, ctx, f.size);
    model_detail::asset_load(rdram, ctx, number, f.block);
    return f;
}

// Colour `index` of a loaded palette file; colours outside the file count as transparent (0).
std::uint32_t colour_of(const std::uint8_t* rdram, const Loaded& palette, std::int64_t index) {
    if (index < 0 || 2 * index + 2 > palette.size) {
        return 0;
    }
    const std::uint32_t a = palette.block + 2u * static_cast<std::uint32_t>(index);
    return (std::uint32_t{lbu(rdram, a)} << 8) | lbu(rdram, a + 1);
}

// Bytes from `block` that may be written: the heap block's size when it is one, else `fallback`.
std::uint64_t writable(const std::uint8_t* rdram, std::uint32_t block, std::uint64_t fallback) {
    return std::min<std::uint64_t>(model_detail::heap_block_bytes(rdram, block), fallback);
}

// Copies `bytes` colour bytes from `src` into the part's palette at entry `o`, clipped to the
// palette block, and turns them grey while GreyscaleFlag is 1.
void merge_palette(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part, std::uint32_t src, std::int64_t bytes,
                   std::uint32_t o) {
    const std::uint32_t palette = lw(rdram, part + mp::palette);
    if (palette == 0 || bytes <= 0) {
        return;
    }
    const std::uint64_t room = writable(rdram, palette, UINT32_MAX);
    if (2u * o >= room) {
        return;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(bytes), room - 2u * o));
    const std::uint32_t dst = palette + 2u * o;
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), n);
    if (lhu(rdram, greyscale_flag) == 1) {
        call(rdram, ctx, func_8000C294, dst, static_cast<std::uint32_t>(n / 2) & 0xFFFFu);
    }
}

std::uint32_t clamp_nibble(std::uint32_t v) {
    return (v & 0xF0u) == 0 ? v : 15u;
}

// Colour of palette entry `i` (0..15) of a part's palette.
std::uint32_t part_colour(const std::uint8_t* rdram, std::uint32_t palette, std::uint32_t i) {
    const std::uint32_t a = palette + 2u * i;
    return (std::uint32_t{lbu(rdram, a)} << 8) | lbu(rdram, a + 1);
}

// Intensity-alpha conversion of 16 colours from one channel (0 red, 1 green, other blue).
template <typename Convert> void intensity_alpha(std::uint8_t* rdram, GuestContext* ctx, Convert convert) {
    const std::uint32_t colours = reg32(ctx->r4);
    const std::uint32_t channel = reg32(ctx->r5) & 0xFFu;
    if (colours == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t a = colours + 2u * i;
        const std::uint32_t c = (std::uint32_t{lbu(rdram, a)} << 8) | lbu(rdram, a + 1);
        const std::uint32_t v = channel == 0 ? (c >> 8) & 0xF8u : channel == 1 ? (c >> 3) & 0xF8u : (c & 0x3Eu) << 2;
        const std::uint32_t out = v == 0 ? 0u : convert(v) & 0xFFFFu;
        sb(rdram, a, static_cast<std::uint8_t>(out >> 8));
        sb(rdram, a + 1, static_cast<std::uint8_t>(out));
    }
}

} // namespace

// Grey (a0 RGBA5551 colours, a1 count, low 16 bits): each colour becomes its weighted grey, the
// alpha bit kept, with the weights read from the main segment's data.
void func_8000C294(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t colours = reg32(ctx->r4);
    const std::uint32_t count = reg32(ctx->r5) & 0xFFFFu;
    if (colours == 0) {
        return;
    }
    const double wg = ldf(rdram, grey_weight_g), wb = ldf(rdram, grey_weight_b), ws = ldf(rdram, grey_weight_sum);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t a = colours + 2u * i;
        const std::uint32_t c = (std::uint32_t{lbu(rdram, a)} << 8) | lbu(rdram, a + 1);
        const std::uint32_t r = c >> 11, g = (c >> 6) & 0x1Fu, b = (c >> 1) & 0x1Fu;
        const std::uint32_t gg = trunc_u32(static_cast<double>(g) * wg);
        const std::uint32_t bb = trunc_u32(static_cast<double>(b) * wb);
        const std::uint32_t y = trunc_u32(static_cast<double>(r + gg + bb) * ws);
        const std::uint32_t out = (y << 11) | (y << 6) | (y << 1) | (c & 1u);
        sb(rdram, a, static_cast<std::uint8_t>(out >> 8));
        sb(rdram, a + 1, static_cast<std::uint8_t>(out));
    }
}

// Vertex grey (a0 16-byte vertices, a1 count, low 16 bits): while GreyscaleFlag is 1, each
// vertex's three colour bytes become their weighted grey; the fourth byte stays.
void func_8000C40C(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, greyscale_flag) != 1) {
        return;
    }
    const std::uint32_t vertices = reg32(ctx->r4);
    const std::uint32_t count = reg32(ctx->r5) & 0xFFFFu;
    if (vertices == 0) {
        return;
    }
    const double wg = ldf(rdram, vertex_grey_weight_g), wb = ldf(rdram, vertex_grey_weight_b);
    const double ws = ldf(rdram, vertex_grey_weight_sum);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t v = vertices + 16u * i;
        const std::int32_t r = static_cast<std::int8_t>(lbu(rdram, v + 12));
        const std::int32_t g = static_cast<std::int8_t>(lbu(rdram, v + 13));
        const std::int32_t b = static_cast<std::int8_t>(lbu(rdram, v + 14));
        const std::int32_t g2 = static_cast<std::int8_t>(trunc_s32(static_cast<double>(g) * wg));
        const std::int32_t b2 = static_cast<std::int8_t>(trunc_s32(static_cast<double>(b) * wb));
        const auto y = static_cast<std::uint8_t>(trunc_s32(static_cast<double>(r + g2 + b2) * ws));
        sb(rdram, v + 12, y);
        sb(rdram, v + 13, y);
        sb(rdram, v + 14, y);
    }
}

// 8-bit composition (a0 ModelPart with an 8-bit texture, a1 overlay image and a2 overlay palette
// file numbers, a3 colour offset o; sp+16 colour count n, sp+20 row shift d, sp+24 start row r):
// paints the overlay's opaque texels (values above n - 1 drawn as n - 1) as colours o.. into the
// texture and copies its colours to the palette from entry o.
void func_8000C96C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const std::uint32_t image_number = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t palette_number = reg32(ctx->r6) & 0xFFFFu;
    const std::uint32_t o = reg32(ctx->r7) & 0xFFu;
    const std::int32_t n = static_cast<std::int32_t>(arg(rdram, ctx, 4) & 0xFFu);
    const std::int32_t d = static_cast<std::int8_t>(arg(rdram, ctx, 5));
    const std::int32_t r = std::max<std::int32_t>(0, static_cast<std::int8_t>(arg(rdram, ctx, 6)));
    const std::uint32_t image = lw(rdram, part + mp::image);
    if (image == 0 || lbu(rdram, image + image_file::index_size) != 1 || image_number == 0 || palette_number == 0) {
        return;
    }
    StackFrame frame(ctx, 0x40);
    const Loaded a = load_temporary(rdram, ctx, image_number);
    const Loaded b = load_temporary(rdram, ctx, palette_number);
    const std::int32_t w = lh(rdram, part + mp::width);
    const std::int32_t hp = lh(rdram, part + mp::height);
    if (a.block != 0 && b.block != 0 &&
        static_cast<std::int32_t>(model_detail::shift_of(lbu(rdram, a.block + image_file::log2_width))) == w &&
        hp >= d && w > 0) {
        const std::int64_t ho =
            static_cast<std::int32_t>(model_detail::shift_of(lbu(rdram, a.block + image_file::log2_height)));
        const bool eight = lbu(rdram, a.block + image_file::index_size) == 1;
        const std::int64_t src_row = eight ? w : w / 2;
        std::int64_t rows = 0;
        std::int64_t dst_at = 0, src_at = 0; // byte offsets from the texels
        if (r == 0) {
            rows = std::min<std::int64_t>(hp - d, ho);
            if (d >= 0) {
                dst_at = static_cast<std::int64_t>(d) * w;
            } else {
                src_at = static_cast<std::int64_t>(-d) * src_row;
            }
        } else {
            rows = std::max<std::int64_t>(0, hp - r);
            dst_at = static_cast<std::int64_t>(r) * w;
            src_at = static_cast<std::int64_t>(r) * src_row;
        }
        // Painting stops at the end of the texture, of its block, or of the overlay file.
        const std::uint64_t texture_bytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(std::max(hp, 0));
        const std::uint64_t block_room = writable(rdram, image, texture_bytes + image_file::texels);
        const std::int64_t dst_end =
            block_room > image_file::texels
                ? static_cast<std::int64_t>(std::min(texture_bytes, block_room - image_file::texels))
                : 0;
        const std::int64_t src_end = static_cast<std::int64_t>(a.size) - image_file::texels;
        const std::uint32_t dst = image + image_file::texels, src = a.block + image_file::texels;
        const std::int64_t texels = rows * w;
        for (std::int64_t k = 0; k < texels && dst_at < dst_end; ++k, ++dst_at) {
            const std::int64_t byte = eight ? src_at + k : src_at + k / 2;
            if (byte >= src_end) {
                break;
            }
            const std::uint8_t s = lbu(rdram, src + static_cast<std::uint32_t>(byte));
            std::int64_t t = eight ? s : (k % 2 == 0 ? s >> 4 : s & 0xF);
            t = std::min<std::int64_t>(t, n - 1);
            if (colour_of(rdram, b, t) != 0) {
                sb(rdram, dst + static_cast<std::uint32_t>(dst_at), static_cast<std::uint8_t>((t + o) & 0xFF));
            }
        }
        std::int64_t c = 2 * n;
        if (b.size < static_cast<std::uint32_t>((2 * n) & 0xFF)) {
            c = b.size;
        }
        c &= 0xFF;
        c = std::min<std::int64_t>(c, 512 - 2 * static_cast<std::int64_t>(o));
        merge_palette(rdram, ctx, part, b.block, c, o);
    }
    if (b.block != 0) {
        model_detail::heap_free(rdram, ctx, b.block);
    }
    if (a.block != 0) {
        model_detail::heap_free(rdram, ctx, a.block);
    }
}

// 4-bit composition (a0 ModelPart with a 4-bit texture, a1 overlay image and a2 overlay palette
// file numbers, a3 colour offset o; sp+16 colour count n, sp+20 first overlay colour c0, sp+24
// mode: 0 paints under the texture's transparent texels, other values over it): nibbles become
// overlay nibble + o (15 at most); colours c0.. of the overlay go to palette entries o...
void func_8000CE14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t part = reg32(ctx->r4);
    const std::uint32_t image_number = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t palette_number = reg32(ctx->r6) & 0xFFFFu;
    const std::uint32_t o = reg32(ctx->r7) & 0xFFu;
    const std::uint32_t n = arg(rdram, ctx, 4) & 0xFFu;
    const std::uint32_t c0 = arg(rdram, ctx, 5) & 0xFFu;
    const std::uint32_t mode = arg(rdram, ctx, 6) & 0xFFu;
    const std::uint32_t image = lw(rdram, part + mp::image);
    if (image == 0 || lbu(rdram, image + image_file::index_size) == 1 || image_number == 0 || palette_number == 0) {
        return;
    }
    StackFrame frame(ctx, 0x40);
    const Loaded a = load_temporary(rdram, ctx, image_number);
    const Loaded b = load_temporary(rdram, ctx, palette_number);
    const std::int32_t w = lh(rdram, part + mp::width);
    const std::int32_t hp = lh(rdram, part + mp::height);
    const std::uint32_t palette = lw(rdram, part + mp::palette);
    if (a.block != 0 && b.block != 0 && palette != 0 &&
        static_cast<std::int32_t>(model_detail::shift_of(lbu(rdram, a.block + image_file::log2_width))) == w &&
        lbu(rdram, a.block + image_file::index_size) != 1 && w > 0) {
        const std::int64_t rows =
            static_cast<std::int32_t>(model_detail::shift_of(lbu(rdram, a.block + image_file::log2_height)));
        const std::int64_t total = std::max<std::int64_t>(rows, 0) * (w / 2);
        const std::uint64_t texture_bytes =
            static_cast<std::uint64_t>(w / 2) * static_cast<std::uint64_t>(std::max(hp, 0));
        const std::uint64_t block_room = writable(rdram, image, texture_bytes + image_file::texels);
        const std::int64_t dst_end =
            block_room > image_file::texels
                ? static_cast<std::int64_t>(std::min(texture_bytes, block_room - image_file::texels))
                : 0;
        const std::int64_t src_end = static_cast<std::int64_t>(a.size) - image_file::texels;
        const std::uint32_t dst = image + image_file::texels, src = a.block + image_file::texels;
        for (std::int64_t k = 0; k < total && k < dst_end && k < src_end; ++k) {
            const std::uint32_t at = dst + static_cast<std::uint32_t>(k);
            const std::uint32_t s = lbu(rdram, src + static_cast<std::uint32_t>(k));
            std::uint32_t v = lbu(rdram, at);
            if (mode == 0) {
                if (part_colour(rdram, palette, v >> 4) == 0) {
                    v = (v & 0x0Fu) | clamp_nibble((s >> 4) + o) << 4;
                }
                if (part_colour(rdram, palette, v & 0x0Fu) == 0) {
                    v = (v & 0xF0u) | clamp_nibble((s & 0x0Fu) + o);
                }
            } else {
                if (colour_of(rdram, b, s >> 4) != 0) {
                    v = (v & 0x0Fu) | clamp_nibble((s >> 4) + o) << 4;
                }
                if (colour_of(rdram, b, s & 0x0Fu) != 0) {
                    v = (v & 0xF0u) | clamp_nibble((s & 0x0Fu) + o);
                }
            }
            sb(rdram, at, static_cast<std::uint8_t>(v));
        }
        std::int64_t k = n;
        if (b.size / 2 < n) {
            k = b.size / 2;
        }
        std::int64_t bytes = std::min<std::int64_t>((2 * k) & 0xFF, 32 - 2 * static_cast<std::int64_t>(o));
        // The colours copied from c0 on stay inside the overlay's palette file.
        bytes = std::min<std::int64_t>(bytes, static_cast<std::int64_t>(b.size) - 2 * static_cast<std::int64_t>(c0));
        merge_palette(rdram, ctx, part, b.block + 2u * c0, bytes, o);
    }
    if (b.block != 0) {
        model_detail::heap_free(rdram, ctx, b.block);
    }
    if (a.block != 0) {
        model_detail::heap_free(rdram, ctx, a.block);
    }
}

// Mirror (a0 IndexedImageFile): reverses every row of texels in place, through a heap row buffer
// (nothing when it cannot be had). Rows stop at the end of the image's heap block.
void func_8000FFEC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t image = reg32(ctx->r4);
    if (image == 0) {
        return;
    }
    const std::uint32_t w = model_detail::shift_of(lbu(rdram, image + image_file::log2_width));
    const std::uint32_t h = model_detail::shift_of(lbu(rdram, image + image_file::log2_height));
    const bool eight = lbu(rdram, image + image_file::index_size) == 1;
    StackFrame frame(ctx, 0x20);
    const std::uint32_t buffer = model_detail::heap_alloc(rdram, ctx, w);
    if (buffer == 0) {
        return;
    }
    const std::uint32_t row = eight ? w : w / 2;
    std::uint64_t rows = h;
    if (row != 0) {
        const std::uint64_t room = writable(rdram, image, static_cast<std::uint64_t>(row) * h + image_file::texels);
        rows = std::min<std::uint64_t>(rows, room > image_file::texels ? (room - image_file::texels) / row : 0);
    }
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint32_t line = image + image_file::texels + static_cast<std::uint32_t>(y) * row;
        for (std::uint32_t x = 0; x < row; ++x) {
            std::uint8_t v = lbu(rdram, line + x);
            if (!eight) {
                v = static_cast<std::uint8_t>((v << 4) | (v >> 4));
            }
            sb(rdram, buffer + (row - 1 - x), v);
        }
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(line), guestos::sign_extend_addr(buffer), row);
    }
    model_detail::heap_free(rdram, ctx, buffer);
}

// Soft intensity-alpha palette (a0 16 RGBA5551 colours, a1 channel): intensity 128..255 and
// alpha 192..255 from the channel; a channel of 0 gives 0.
void func_800107B8(std::uint8_t* rdram, GuestContext* ctx) {
    intensity_alpha(rdram, ctx, [](std::uint32_t v) {
        const std::uint32_t u = v | 7u;
        return ((u >> 1) | 0x80u) << 8 | ((u >> 2) | 0xC0u);
    });
}

// Quadratic intensity-alpha palette (a0 16 RGBA5551 colours, a1 channel).
void func_8001084C(std::uint8_t* rdram, GuestContext* ctx) {
    intensity_alpha(rdram, ctx, [](std::uint32_t v) {
        return (v | 7u) << 8 | (255u - ((((255u - v) * (255u - v)) >> 8) & 0xFFu));
    });
}

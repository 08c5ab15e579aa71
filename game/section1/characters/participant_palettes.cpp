// Main segment: the participant palette recolouring: 16-colour palettes whose entries carry shade
// codes become real colours through the ColourRampTable (asset 3664, loaded on first use), through
// a colour asset, or through a default-pair row; and the head palettes copied from the head assets
// and the ramps.
//
// A palette block of 0 (a part that loaded no colours) is left alone; copies out of temporary
// asset blocks take only palettes that lie inside the asset.
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace se = setup_entry;

void load_ramps(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, colour_ramps_pending) != 0) {
        StackFrame frame(ctx, 0x20);
        call(rdram, ctx, func_80003E88, frame.at(0x10), colour_ramps_asset, colour_ramps);
        sw(rdram, colour_ramps_pending, 0);
    }
}

// Entry j of the 16 from `first` takes a shade when its code lies inside mask i and is above 1:
// shade(i, code >> shift >> 1) gives the new value.
template <typename Shade>
void recolour_entries(std::uint8_t* rdram, std::uint32_t palette, std::uint32_t first, std::uint32_t i, Shade shade) {
    const std::uint32_t mask = lhu(rdram, recolour_masks + 2 * i);
    const std::uint32_t shift = lbu(rdram, recolour_shifts + i) & 31u;
    for (std::uint32_t j = first; j < first + 16; ++j) {
        const std::uint32_t code = lhu(rdram, palette + palette_shade_codes + 2 * j);
        if ((code & ~mask) != 0 || code <= 1) {
            continue;
        }
        sh(rdram, palette + 2 * j, shade(((code & mask) >> shift) >> 1));
    }
}

// Recolours 16 entries from `first` with the two colour bytes at `colours` (each above 0 counts;
// 32 or more gives the value 1) through the ramps.
void recolour_from_ramps(std::uint8_t* rdram, std::uint32_t palette, std::uint32_t first, std::uint32_t colours) {
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto colour = static_cast<std::int8_t>(lbu(rdram, colours + i));
        if (colour <= 0) {
            continue;
        }
        recolour_entries(rdram, palette, first, i, [&](std::uint32_t step) -> std::uint16_t {
            if (static_cast<std::uint32_t>(colour) >= colour_count) {
                return 1;
            }
            const std::int32_t shade = 15 - static_cast<std::int32_t>(step);
            return lhu(rdram,
                       colour_ramps + 32u * static_cast<std::uint32_t>(colour) + static_cast<std::uint32_t>(2 * shade));
        });
    }
}

// Loads asset `id` into a new heap block: {block, size}; {0, 0} when the heap has no room.
std::pair<std::uint32_t, std::uint32_t> load_temporary(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t info = frame.at(0x10);
    call(rdram, ctx, func_80003DC4, info, id);
    const std::uint32_t size = lw(rdram, info + asset_info::unpacked_size);
    const std::uint32_t block = call(rdram, ctx, func_80000898, size);
    if (block == 0) {
        return {0, 0};
    }
    call(rdram, ctx, func_80003E88, info, id, block);
    return {block, size};
}

void copy32(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(to), guestos::sign_extend_addr(from), 32);
}

std::uint32_t head_palette(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t position) {
    if (position >= 25) {
        return 0;
    }
    const std::uint32_t b = lbu(rdram, slot_list_head + position);
    return b != 0 && b < 25 ? lw(rdram, participant_part(n, b) + model_part::palette) : 0u;
}

} // namespace

// The scene update's empty routine.
void func_8001A89C(std::uint8_t*, GuestContext*) {}

// Head colour (a0 setup, a1 slot, a2 i = 0..3): the palette of head part i takes the ramp of the
// setup's head colour byte i when it names one of the 32 colours (1..31).
void func_8001B93C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t i = reg32(ctx->r6) & 3u;
    load_ramps(rdram, ctx);
    const auto colour = static_cast<std::int8_t>(lbu(rdram, s + se::head_colours + i));
    const std::uint32_t palette = head_palette(rdram, n, i);
    if (colour > 0 && static_cast<std::uint32_t>(colour) < colour_count && palette != 0) {
        copy32(rdram, palette, colour_ramps + 32u * static_cast<std::uint32_t>(colour));
    }
}

// Head palettes (a0 setup, a1 slot): head part q takes palette q of asset 6442 as its colours and
// palette q of asset 6443 as its shade codes; with setup flag 0x800 the colours come one palette
// further on (the shifted transfer). A palette past the end of its asset is not copied.
void func_8001BA40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const auto colours = load_temporary(rdram, ctx, head_palette_assets[0]);
    const auto codes = load_temporary(rdram, ctx, head_palette_assets[1]);
    const std::uint32_t shift = (lw(rdram, s + se::flags) & setup_flag::byte1_32) != 0 ? 32u : 0u;
    for (std::uint32_t q = 0; q < 25 && lbu(rdram, slot_list_head + q) != 0; ++q) {
        const std::uint32_t palette = head_palette(rdram, n, q);
        if (palette == 0) {
            continue;
        }
        if (colours.first != 0 && 32 * q + shift + 32 <= colours.second) {
            copy32(rdram, palette, colours.first + 32 * q + shift);
        }
        if (codes.first != 0 && 32 * q + 32 <= codes.second) {
            copy32(rdram, palette + palette_shade_codes, codes.first + 32 * q);
        }
    }
    call(rdram, ctx, func_80000A00, codes.first);
    call(rdram, ctx, func_80000A00, colours.first);
}

// Recolour (a0 participant slot, a1 colour area, a2 group, a3 first entry): for each of the two
// colour bytes a1[2], a1[3] above 0, every entry of the 16 from a3 whose shade code lies inside that
// colour's mask and is above 1 becomes the shade of the colour the code names; a colour of 32 or
// more gives the value 1. Codes 0 and 1 are never changed. A group without colours is left alone.
void func_8001BC88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t area = reg32(ctx->r5);
    const std::uint32_t group = reg32(ctx->r6);
    const std::uint32_t first = reg32(ctx->r7);
    const std::uint32_t palette = lw(rdram, participant_group_blocks + 4u * (325u * n + 13u * group));
    load_ramps(rdram, ctx);
    if (palette != 0) {
        recolour_from_ramps(rdram, palette, first, area + 2);
    }
}

// Recolour from a block (a0 block of colours, a1 palette): the entries of the palette whose shade
// code lies inside mask i take colour 15 - step of ramp i of the block (two 16-colour ramps, the
// second 32 bytes on), as the ramp table's colours are taken.
void func_8001BE10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::uint32_t palette = reg32(ctx->r5);
    if (block == 0 || palette == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        recolour_entries(rdram, palette, 0, i, [&](std::uint32_t step) -> std::uint16_t {
            const std::int32_t shade = 15 - static_cast<std::int32_t>(step);
            return lhu(rdram, block + 32u * i + static_cast<std::uint32_t>(2 * shade));
        });
    }
}

// Recolour from an asset (a0 asset, a1 palette): loads the asset into a temporary block of at
// least 64 bytes (the rest zero), recolours the palette from it and frees the block.
void func_8001BFA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t palette = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t info = frame.at(0x10);
    call(rdram, ctx, func_80003DC4, info, id);
    const std::uint32_t size = lw(rdram, info + asset_info::unpacked_size);
    const std::uint32_t block = call(rdram, ctx, func_80000898, size < 64 ? 64u : size);
    if (block == 0) {
        return;
    }
    call(rdram, ctx, func_80032540, block, 64);
    call(rdram, ctx, func_80003E88, info, id, block);
    call(rdram, ctx, func_8001BE10, block, palette);
    call(rdram, ctx, func_80000A00, block);
}

// Recolour from a default-pair row (a0 the row's two colour bytes, a1 palette), through the ramps.
void func_8001C0D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t row = reg32(ctx->r4);
    const std::uint32_t palette = reg32(ctx->r5);
    load_ramps(rdram, ctx);
    if (palette != 0) {
        recolour_from_ramps(rdram, palette, 0, row);
    }
}

// Head default colours (a0 setup, a1 palette): the row of the setup's head colour choice in the head
// default table, through the ramps.
void func_8001C160(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t palette = reg32(ctx->r5);
    load_ramps(rdram, ctx);
    if (palette != 0) {
        recolour_from_ramps(rdram, palette, 0, head_colour_defaults + 2u * lbu(rdram, s + se::head_colour_choice));
    }
}

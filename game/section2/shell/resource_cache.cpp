// Front-end overlay: the resource cache, a 128-entry keep-alive table of the asset files and
// images the drawers ask for every frame. Asset files are claimed on a miss and loaded by the
// loading pass after the frame's list is built; images come from the main segment's image cache
// at once. An ageing pass releases what was not asked for during three passes. Also the readers
// of the two resource formats: the image header and the bundle (whose count is little-endian).
//
// Keys and entries are guest data: only keys 1..13090 ever reach the asset routines, and a
// bundle's offset is read only where it lies in guest memory; offsets are added to the bundle's
// address as the game does, never followed here.
#include "frontend_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;

namespace {

namespace re = resource_entry;

std::uint32_t entry(std::uint32_t i) {
    return resource_cache + resource_entry_bytes * i;
}

std::int32_t key_of(const std::uint8_t* rdram, std::uint32_t e) {
    return static_cast<std::int32_t>(lw(rdram, e + re::key));
}

// First entry with `key`, else the free entry with the lowest index; 0 when neither exists.
// `claimed` tells which of the two it is.
std::uint32_t find_or_free(const std::uint8_t* rdram, std::int32_t key, bool& claimed) {
    std::uint32_t free_entry = 0;
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        const std::int32_t k = key_of(rdram, entry(i));
        if (k == key) {
            claimed = false;
            return entry(i);
        }
        if (k == -1 && free_entry == 0) {
            free_entry = entry(i);
        }
    }
    claimed = true;
    return free_entry;
}

void release_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e) {
    const std::int32_t key = key_of(rdram, e);
    const std::uint32_t address = lw(rdram, e + re::address);
    if (key < 0) {
        call(rdram, ctx, func_80009278, address);
    } else if ((lw(rdram, e + re::flags) & re::flag_pending) == 0) {
        call(rdram, ctx, func_80000A00, address);
    }
    sw(rdram, e + re::key, 0xFFFFFFFFu);
    sw(rdram, e + re::address, 0);
    sw(rdram, e + re::flags, 0);
}

} // namespace

// Start: every entry free (key -1, no address, no flags); countdowns keep their values.
void func_800F0C40(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        sw(rdram, entry(i) + re::key, 0xFFFFFFFFu);
        sw(rdram, entry(i) + re::address, 0);
        sw(rdram, entry(i) + re::flags, 0);
    }
}

// Lookup: a0 key (-1 none, 1..13090 asset file, other negative values image keys), a1 image
// flags (low 16 bits, image keys only). v0 = the resource address, or 0 when there is none yet
// (pending load, refused image, full table, rejected key); the caller asks again next frame.
void func_800F0C80(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::int32_t key = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t image_flags = reg32(ctx->r5) & 0xFFFFu;
    std::uint32_t e = 0;
    bool claimed = false;
    if (key == -1) {
        set_result32(ctx, 0);
        return;
    }
    if (key < 0) {
        const std::uint32_t record = call(rdram, ctx, func_80008EBC, static_cast<std::uint32_t>(key), image_flags);
        if (record == 0) {
            set_result32(ctx, 0);
            return;
        }
        e = find_or_free(rdram, static_cast<std::int32_t>(record), claimed);
        if (e == 0) {
            // No entry can hold it: the image goes straight back to the image cache.
            call(rdram, ctx, func_80009278, record, 0);
            set_result32(ctx, 0);
            return;
        }
        if (claimed) {
            sw(rdram, e + re::key, record);
            sw(rdram, e + re::address, record);
            sw(rdram, e + re::countdown, 2);
            sw(rdram, e + re::flags, lw(rdram, e + re::flags) | re::flag_image);
        }
    } else if (key >= 1 && key <= last_asset_file) {
        e = find_or_free(rdram, key, claimed);
        if (e == 0) {
            set_result32(ctx, 0);
            return;
        }
        if (claimed) {
            sw(rdram, e + re::key, static_cast<std::uint32_t>(key));
            sw(rdram, e + re::countdown, 2);
            sw(rdram, e + re::flags, lw(rdram, e + re::flags) | re::flag_pending);
        }
    } else {
        set_result32(ctx, 0);
        return;
    }
    if ((lw(rdram, e + re::flags) & re::flag_pending) != 0) {
        set_result32(ctx, 0);
        return;
    }
    sw(rdram, e + re::countdown, lw(rdram, e + re::countdown) + 1);
    set_result32(ctx, lw(rdram, e + re::address));
}

// Lookup of a packed image id: func_800F0C80 with 0xC0000000 or'ed into a0 (a1 image flags).
void func_800F0E44(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_800F0C80, reg32(ctx->r4) | packed_image_key, reg32(ctx->r5)));
}

// Releases the first entry whose key is a0; v0 = -1 when one was released, else 0 (also for -1).
void func_800F0E64(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t key = static_cast<std::int32_t>(reg32(ctx->r4));
    set_result32(ctx, 0);
    if (key == -1) {
        return;
    }
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        if (key_of(rdram, entry(i)) == key) {
            release_entry(rdram, ctx, entry(i));
            set_result32(ctx, -1);
            return;
        }
    }
}

// Release-all: frees every used entry's file or image.
void func_800F0F0C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        if (key_of(rdram, entry(i)) != -1) {
            release_entry(rdram, ctx, entry(i));
        }
    }
}

// Ageing pass, once a frame: restarts the image budget, counts every used entry down (3 or more
// back to 2), releases those that fall below 0, then lets the image cache sweep.
void func_800F0FC8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, text_image_budget, 0); // FrameImageBytes
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        const std::uint32_t e = entry(i);
        if (key_of(rdram, e) == -1) {
            continue;
        }
        std::int32_t c = static_cast<std::int32_t>(lw(rdram, e + re::countdown)) - 1;
        if (c >= 3) {
            c = 2;
        }
        sw(rdram, e + re::countdown, static_cast<std::uint32_t>(c));
        if (c < 0) {
            release_entry(rdram, ctx, e);
        }
    }
    call(rdram, ctx, func_800092DC);
}

// Loading pass, once a frame after the list is built: loads every pending asset file into a heap
// block of its unpacked size. An entry whose block cannot be had, or whose load reports size 0
// (its block is freed again), stays pending for the next pass; the pass goes on with the next.
void func_800F10C8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const std::uint32_t info = frame.at(0x18);
    const std::uint32_t loaded = frame.at(0x28);
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        const std::uint32_t e = entry(i);
        const std::int32_t key = key_of(rdram, e);
        if (key == -1 || (lw(rdram, e + re::flags) & re::flag_pending) == 0) {
            continue;
        }
        const std::uint32_t number = static_cast<std::uint32_t>(key) & 0xFFFFu;
        call(rdram, ctx, func_80003DC4, info, number);
        const std::uint32_t size = lw(rdram, info + 8);
        const std::uint32_t block = call(rdram, ctx, func_80000898, size);
        sw(rdram, e + re::address, block);
        if (block == 0) {
            detail::report_heap_failure(detail::HeapUser::resource_load, size);
            continue;
        }
        call(rdram, ctx, func_80003E88, loaded, number, block);
        if (lw(rdram, loaded + 8) == 0) {
            call(rdram, ctx, func_80000A00, block);
            sw(rdram, e + re::address, 0);
            continue;
        }
        sw(rdram, e + re::flags, lw(rdram, e + re::flags) & ~re::flag_pending);
    }
}

// Bundle entry: v0 = a0 + offset of entry a1 when 0 <= a1 < count (count little-endian at +0,
// offsets big-endian from +4) and its offset word lies in guest memory, else a0.
void func_800F1190(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bundle = reg32(ctx->r4);
    const std::int32_t index = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t count = static_cast<std::uint32_t>(lbu(rdram, bundle)) |
                                static_cast<std::uint32_t>(lbu(rdram, bundle + 1)) << 8 |
                                static_cast<std::uint32_t>(lbu(rdram, bundle + 2)) << 16 |
                                static_cast<std::uint32_t>(lbu(rdram, bundle + 3)) << 24;
    const std::uint32_t offset_word = bundle + 4u + 4u * static_cast<std::uint32_t>(index);
    if (index < 0 || static_cast<std::int32_t>(count) <= index || !word_ok(offset_word)) {
        // A count that runs the offsets past guest memory names no further entries.
        set_result32(ctx, bundle);
        return;
    }
    set_result32(ctx, bundle + lw(rdram, offset_word));
}

// Image header pointers: a0 image resource; *a2 = its palette (a0 + 16), *a1 = its texels after
// the palette's colours; v0 = a0.
void func_800F1EB8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t image = reg32(ctx->r4);
    sw(rdram, reg32(ctx->r6), image + image_header::palette);
    sw(rdram, reg32(ctx->r5), image + image_header::palette + 2u * lhu(rdram, image + image_header::colours));
    set_result32(ctx, image);
}

// Looks key a0 up (image flags 0) and, when found, stores its texel and palette pointers at a1
// and a2; v0 = the resource or 0 (pointers untouched).
void func_800F1ED8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t pixels = reg32(ctx->r5);
    const std::uint32_t palette = reg32(ctx->r6);
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, reg32(ctx->r4), 0);
    if (image != 0) {
        call(rdram, ctx, func_800F1EB8, image, pixels, palette);
    }
    set_result32(ctx, image);
}

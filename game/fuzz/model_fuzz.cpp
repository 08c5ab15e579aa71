// Fuzz target of the model services: arbitrary model files, image and palette files and overlay
// files go through the part loader and binder, the three set-up list builders, vertex groups,
// private and shared textures, the 8-bit and 4-bit composition, the mirror, sprites and fills,
// meshes and every release, on real guest memory with the files read from a synthetic ROM.
// Whatever the input, nothing may crash, hang or trip a sanitizer.
//
// Input: byte 0 flags (bit 0 GreyscaleFlag, bit 1 TintActiveFlag, bit 2 a VertexPool for the part,
// bit 3 a nearly exhausted heap), bytes 1-8 parameters (colour offset, colour count, row shift,
// start row, first colour, mode, pool sizes), then five files, each a 2-byte length (most
// significant byte first, at most 4096) and its bytes: model, image, palette, overlay image,
// overlay palette. Missing bytes make empty files.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t slot = 0x1000u; // ROM bytes per file
constexpr std::uint32_t file_count = 5;
constexpr std::uint32_t table_block = 0x80500000u; // the file table's block
constexpr std::uint32_t size_block = 0x80510000u;  // the size table's block
constexpr std::uint32_t part = 0x80520000u;
constexpr std::uint32_t shared_part = 0x80520040u;
constexpr std::uint32_t pool = 0x80520080u;
constexpr std::uint32_t sprite = 0x80520090u;
constexpr std::uint32_t mesh = 0x805200A0u;
constexpr std::uint32_t nodes = 0x80521000u; // node i at nodes + 0x100 i
constexpr std::uint32_t record_pool = 0x80530000u;

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("model fuzz");
        guestos::mark_game_side_thread();
        guestos::request_exit(); // a park ends the call (thread_terminated) instead of the program
        return made;
    }();
    return r;
}

void put(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}

void call(std::uint8_t* rdram, NativeFunction fn, std::initializer_list<std::uint32_t> args) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    std::array<std::uint32_t, 8> a{};
    std::copy(args.begin(), args.end(), a.begin());
    ctx.r4 = sign_extend32(a[0]);
    ctx.r5 = sign_extend32(a[1]);
    ctx.r6 = sign_extend32(a[2]);
    ctx.r7 = sign_extend32(a[3]);
    for (std::uint32_t i = 4; i < a.size(); ++i) {
        put(rdram, 0x807FFF00u + 16u + 4u * (i - 4), a[i]);
    }
    try {
        fn(rdram, &ctx);
    } catch (const guestos::thread_terminated&) {
        // a bad file number parked the thread
    }
}

std::uint32_t node(int i) {
    return nodes + 0x100u * static_cast<std::uint32_t>(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    reset_model_reports();

    // The five files, stored one per slot.
    std::vector<std::uint8_t> rom(asset_base_rom + file_count * slot + 0x10, 0);
    std::array<std::uint32_t, file_count> sizes{};
    std::size_t at = 9;
    for (std::uint32_t f = 0; f < file_count; ++f) {
        std::uint32_t length = 0;
        if (at + 2 <= size) {
            length = std::min<std::uint32_t>((std::uint32_t{data[at]} << 8 | data[at + 1]), slot);
            at += 2;
        }
        length = static_cast<std::uint32_t>(std::min<std::size_t>(length, size - std::min(at, size)));
        std::copy(data + at, data + at + length, rom.begin() + asset_base_rom + f * slot);
        at += length;
        sizes[f] = length;
    }
    quorix::set_rom_contents(std::move(rom));
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    cart_rom_init_shim(rdram, &ctx);
    put(rdram, cart_handle_pointer, static_cast<std::uint32_t>(ctx.r2));
    put(rdram, asset_file_table_word, table_block);
    put(rdram, asset_size_table_word, size_block);
    for (std::uint32_t f = 0; f <= file_count; ++f) {
        put(rdram, table_block + 4 * f, f * slot);
    }
    for (std::uint32_t f = 0; f < file_count; ++f) {
        put(rdram, size_block + 4 * f, sizes[f]);
    }

    // A fresh heap, scene tables and records.
    guestos::fill_guest(rdram, guestos::sign_extend_addr(part), 0, 0x20000);
    put(rdram, heap_rover, 0);
    put(rdram, loaded_model_list, 0);
    put(rdram, draw_record_pool_word, record_pool);
    guestos::store_u16(rdram, guestos::sign_extend_addr(draw_record_count), 0);
    guestos::store_u16(rdram, guestos::sign_extend_addr(draw_table_count), 0);
    const std::uint8_t flags = data[0];
    guestos::store_u16(rdram, guestos::sign_extend_addr(greyscale_flag), flags & 1);
    guestos::store_u16(rdram, guestos::sign_extend_addr(tint_active_flag), (flags >> 1) & 1);
    guestos::store_f64(rdram, guestos::sign_extend_addr(grey_weight_g), 0.59);
    guestos::store_f64(rdram, guestos::sign_extend_addr(grey_weight_b), 0.11);
    guestos::store_f64(rdram, guestos::sign_extend_addr(grey_weight_sum), 1.0);
    guestos::store_f64(rdram, guestos::sign_extend_addr(band_texel_offset), 0.5);

    const std::uint32_t o = data[1], n = data[2], d = data[3], r = data[4], c0 = data[5], mode = data[6];
    if ((flags & 4) != 0) {
        call(rdram, func_800108E8, {pool, data[7], data[8]});
    }
    if ((flags & 8) != 0) {
        call(rdram, func_80000898, {heap_arena_units * 16u - 0x200u - 64u * data[7]});
    }

    call(rdram, func_8000C1AC, {node(0), part, (flags & 4) != 0 ? pool : 0u, 1, 0, 0, 0});
    call(rdram, func_8000C4F0, {part, 2, 3});
    call(rdram, func_8000E674, {part, 1});
    call(rdram, func_8000ECD4, {part});
    call(rdram, func_8000F0F4, {part});
    call(rdram, func_8000D174, {node(0), part, node(1), node(2)});
    call(rdram, func_8000C96C, {part, 4, 5, o, n, d, r});
    call(rdram, func_8000CE14, {part, 4, 5, o, n, c0, mode});
    call(rdram, func_8000D158, {part});
    call(rdram, func_8000C40C, {guestos::load_u32(rdram, guestos::sign_extend_addr(part + model_part::vertices)), n});

    call(rdram, func_8000C648, {shared_part, 2, 3});
    call(rdram, func_8000C648, {shared_part + 0x400, 2, 5});
    const std::uint32_t table = 0x80522000u;
    put(rdram, table + 0x100, 0x00010001u);
    put(rdram, table + 0x104, 0x00020000u);
    call(rdram, func_80010190, {table, table + 0x100, table + 0x104, 2});

    call(rdram, func_8000F7C0, {sprite, 2, 3});
    call(rdram, func_8000F8D0, {node(3), sprite, bits_of(static_cast<float>(d)), bits_of(static_cast<float>(r))});
    call(rdram, func_8000F8D0, {node(3), sprite, 0, 0});
    call(rdram, func_8000FCC8, {node(4), o, n, d, r});
    call(rdram, func_8000D488, {mesh, (flags & 4) != 0 ? pool : 0u, 1});

    call(rdram, func_8000D36C, {node(0), part});
    call(rdram, func_8000C824, {shared_part});
    call(rdram, func_8000C824, {shared_part + 0x400});
    call(rdram, func_800103F8, {table, 0, 2});
    call(rdram, func_8000FF9C, {sprite});
    call(rdram, func_8000D584, {mesh});
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto seed = [](std::uint8_t flags, std::vector<std::uint8_t> params,
                   const std::vector<std::vector<std::uint8_t>>& files) {
        std::vector<std::uint8_t> s{flags};
        params.resize(8, 0);
        s.insert(s.end(), params.begin(), params.end());
        for (const auto& f : files) {
            s.push_back(static_cast<std::uint8_t>(f.size() >> 8));
            s.push_back(static_cast<std::uint8_t>(f.size()));
            s.insert(s.end(), f.begin(), f.end());
        }
        return s;
    };
    // A model of three vertices and one triangle, an 8 x 8 8-bit image, 256 colours, a 4-bit
    // overlay of the same width and 16 colours.
    std::vector<std::uint8_t> model{0, 3, 1, 0x11, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        model.insert(model.end(), {static_cast<std::uint8_t>(i), 0, 0, 0, 0, 1, 2, 3});
    }
    model.insert(model.end(), {0, 1, 2});
    std::vector<std::uint8_t> image{7, 7, 1, 0, 0, 0, 3, 3};
    image.resize(8 + 64, 5);
    std::vector<std::uint8_t> overlay8{7, 7, 1, 0, 0, 0, 3, 3};
    overlay8.resize(8 + 64, 2);
    std::vector<std::uint8_t> overlay4{7, 7, 0, 0, 0, 0, 3, 3};
    overlay4.resize(8 + 32, 0xE1);
    const std::vector<std::uint8_t> palette(512, 0x42), small_palette(32, 0x81);
    std::vector<std::uint8_t> huge{255, 255, 0, 0, 0, 0, 31, 31}; // shift counts of 31
    return {
        seed(0, {3, 8, 0, 0, 0, 1, 4, 40}, {model, image, palette, overlay8, small_palette}),
        seed(7, {16, 4, 0xFC, 2, 9, 0, 8, 4}, {model, image, palette, overlay4, small_palette}),
        seed(8, {0, 200, 4, 0, 0, 0, 0, 0}, {model, huge, palette, huge, {}}),
        seed(4, {0, 0, 0, 0, 0, 0, 1, 1}, {std::vector<std::uint8_t>(8, 0xFF), {}, {}, {}, {}}),
    };
}

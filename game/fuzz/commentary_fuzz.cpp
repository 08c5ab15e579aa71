// Fuzz target of the commentary script player: arbitrary script words and panel states are played
// frame by frame over the four commentary panels (set up as the HUD does, pictures read from a
// synthetic ROM of three files). The player may write only the HUD records (panels, layers,
// elements, the pointer and offset) and the heap, and may read no script word past the end of
// the script's block: canaries around the records and the script block are checked after every
// frame, and the commentary pointer must stay inside the block or become 0.
//
// Input: 4 x 6 bytes of panel state (frames left, target alpha, x / 2, y, picture id, flags: bit 0
// the layer shown, bit 1 the scales jump), 2 bytes of picture offset, then script words (4 bytes
// each, most significant first, at most 256); the block ends with one word 0.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;

constexpr std::uint32_t table_block = 0x80500000u;
constexpr std::uint32_t size_block = 0x80510000u;
constexpr std::uint32_t record_pool = 0x80530000u;
constexpr std::uint32_t script = 0x80600000u;
constexpr std::uint32_t script_canary = 64; // bytes after the script block
constexpr std::uint32_t records_begin = commentary_layers;
constexpr std::uint32_t records_end = commentary_offset + 4;
constexpr std::uint32_t canary_bytes = 64;
constexpr std::uint8_t canary = 0xA5;
constexpr std::uint32_t slot = 0x400u; // ROM bytes per file

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("commentary fuzz");
        guestos::mark_game_side_thread();
        guestos::request_exit(); // a park ends the call (thread_terminated) instead of the program
        return made;
    }();
    return r;
}

void sound_fake(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 1;
}
void no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

void put(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
std::uint8_t byte_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_u8(rdram, guestos::sign_extend_addr(addr));
}
void fill(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n, std::uint8_t v) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), v, n);
}
void check_canary(const std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n, const char* what) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (byte_at(rdram, addr + i) != canary) {
            std::fprintf(stderr, "commentary fuzz: write outside the HUD records (%s, 0x%08X)\n", what, addr + i);
            std::abort();
        }
    }
}
bool run(std::uint8_t* rdram, NativeFunction fn) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(tvn2_fuzz::stack_top);
    try {
        fn(rdram, &ctx);
    } catch (const guestos::thread_terminated&) {
        return false; // a picture id outside the asset table parked the thread
    }
    return true;
}
std::uint32_t word_from(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 4 * 6 + 2;
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    reset_model_reports();
    static const bool installed = [] {
        for (const std::uint32_t vram : {tvn2::sfx::play_effect_routine, sound_pan_routine}) {
            quorix::add_loaded_function(vram, vram == tvn2::sfx::play_effect_routine ? sound_fake : no_effect);
        }
        return true;
    }();
    (void)installed;

    // Three files: a palette, a 16 x 4 4-bit image and an empty file.
    std::vector<std::uint8_t> rom(asset_base_rom + 3 * slot + 0x10, 0);
    const std::array<std::uint32_t, 3> sizes = {32, 8 + 32, 0};
    for (std::uint32_t i = 0; i < 32; ++i) {
        rom[asset_base_rom + i] = static_cast<std::uint8_t>(0x11 * i);
    }
    rom[asset_base_rom + slot + 0] = 15;
    rom[asset_base_rom + slot + 1] = 3;
    quorix::set_rom_contents(std::move(rom));
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(tvn2_fuzz::stack_top);
    cart_rom_init_shim(rdram, &ctx);
    put(rdram, cart_handle_pointer, static_cast<std::uint32_t>(ctx.r2));
    put(rdram, asset_file_table_word, table_block);
    put(rdram, asset_size_table_word, size_block);
    for (std::uint32_t f = 0; f <= 3; ++f) {
        put(rdram, table_block + 4 * f, f * slot);
    }
    for (std::uint32_t f = 0; f < 3; ++f) {
        put(rdram, size_block + 4 * f, sizes[f]);
    }
    put(rdram, heap_rover, 0);
    put(rdram, loaded_model_list, 0);
    put(rdram, draw_record_pool_word, record_pool);
    guestos::store_u16(rdram, guestos::sign_extend_addr(draw_record_count), 0);
    guestos::store_u16(rdram, guestos::sign_extend_addr(draw_table_count), 0);
    guestos::store_f64(rdram, guestos::sign_extend_addr(quad_far_edge), 1.0);
    guestos::store_f64(rdram, guestos::sign_extend_addr(panel_scale_x), 2.4);
    guestos::store_f64(rdram, guestos::sign_extend_addr(panel_scale_y), 1.8);
    for (std::uint32_t c = 0; c < 3; ++c) {
        guestos::store_u8(rdram, guestos::sign_extend_addr(channel_shifts + c), static_cast<std::uint8_t>(11 - 5 * c));
    }
    fill(rdram, records_begin, records_end - records_begin, 0);
    fill(rdram, records_begin - canary_bytes, canary_bytes, canary);
    fill(rdram, records_end, canary_bytes, canary);
    put(rdram, commentary_pointer, 0);
    if (!run(rdram, func_800E97CC)) {
        return 0;
    }

    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint8_t* p = data + 6 * k;
        const std::uint32_t panel = commentary_panels + commentary_panel_size * k;
        guestos::store_u8(rdram, guestos::sign_extend_addr(panel + commentary_panel::frames_left), p[0] % 26);
        guestos::store_u8(rdram, guestos::sign_extend_addr(panel + commentary_panel::target_alpha), p[1]);
        guestos::store_u16(rdram, guestos::sign_extend_addr(panel + commentary_panel::target_x), 2u * p[2]);
        guestos::store_u16(rdram, guestos::sign_extend_addr(panel + commentary_panel::target_y), p[3]);
        guestos::store_u16(rdram, guestos::sign_extend_addr(panel + commentary_panel::picture), p[4]);
        if ((p[5] & 2) != 0) {
            guestos::store_f32(rdram, guestos::sign_extend_addr(panel + commentary_panel::scale_x), 4.0f);
        }
        const std::uint32_t layer = commentary_layers + layer_size * k;
        const std::uint32_t node = guestos::load_u32(rdram, guestos::sign_extend_addr(layer + layer_node));
        if (node != 0) {
            const std::uint32_t w = guestos::load_u32(rdram, guestos::sign_extend_addr(node));
            put(rdram, node, (p[5] & 1) != 0 ? (w & ~node_hidden) : (w | node_hidden));
        }
    }
    guestos::store_u16(rdram, guestos::sign_extend_addr(commentary_offset),
                       static_cast<std::uint16_t>(data[24] << 8 | data[25]));
    const std::size_t words = std::min<std::size_t>((size - header) / 4, 256);
    for (std::size_t i = 0; i < words; ++i) {
        put(rdram, script + 4 * static_cast<std::uint32_t>(i), word_from(data + header + 4 * i));
    }
    const std::uint32_t block_end = script + 4 * static_cast<std::uint32_t>(words) + 4;
    put(rdram, block_end - 4, 0);
    fill(rdram, block_end, script_canary, canary);
    put(rdram, commentary_pointer, script);

    for (int frame = 0; frame < 200; ++frame) {
        const bool finished = !run(rdram, func_800E9A18);
        const std::uint32_t p = guestos::load_u32(rdram, guestos::sign_extend_addr(commentary_pointer));
        if (p != 0 && (p < script || p >= block_end || (p & 3) != 0)) {
            std::fprintf(stderr, "commentary fuzz: pointer 0x%08X left the script block\n", p);
            std::abort();
        }
        check_canary(rdram, records_begin - canary_bytes, canary_bytes, "before the panels");
        check_canary(rdram, records_end, canary_bytes, "after the pointer");
        check_canary(rdram, block_end, script_canary, "after the script");
        if (finished || p == 0) {
            break;
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const auto seed = [](std::vector<std::uint8_t> panels, const std::vector<std::uint32_t>& ws) {
        panels.resize(4 * 6 + 2, 0);
        for (const std::uint32_t w : ws) {
            panels.insert(panels.end(), {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                         static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)});
        }
        return panels;
    };
    return {
        seed({}, {0x02320A80u, 0x38000700u, 0x40000100u, 0x81003C40u}),
        seed({3, 200, 10, 20, 1, 1}, {0x00000100u, 0x08000100u, 0xF8400500u, 0x00000000u, 0x01000001u}),
        seed({0, 0, 0, 0, 0, 3, 25, 255, 255, 255, 2, 1}, {0x3F0000FFu, 0xC0000000u, 0x7FFFFFFFu}),
    };
}

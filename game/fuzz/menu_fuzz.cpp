// Fuzz target of the menu system's core: arbitrary screen, descriptor and shape tables (ROM data
// a mod's patch can change) run through the init, up to 60 frames and the exit, with the current
// screen and the camera's answer chosen by the input frame by frame. The routines of the menu's
// other parts are no-op stand-ins. After the exit the heap must hold as many blocks as before,
// and no byte of guest memory may have changed outside the menu's records and buffers, the
// resident services' tables it drives (scene draw table and records, resource cache, front-end
// state words) and the stack.
//
// Input: 34 x 2 bytes of ScreenInfoTable (node count mod 24; descriptor offset in units of 22
// bytes, or with bit 7 an address outside guest memory), 16 control bytes (per frame: the
// current screen mod 40 and the camera's answer; the first byte's low bits choose the exit code
// set at frame 30), then the bytes the descriptor array, the NodeShapeTable and the point lists
// are filled with (repeated to fill them; shape point-list words with bit 31 of the entry's first
// byte clear point into the point area, otherwise outside guest memory).
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;

constexpr std::uint32_t descriptor_area = 0x80500000u;
constexpr std::uint32_t descriptor_area_bytes = 0x3000u;
constexpr std::uint32_t point_area = 0x80510000u;
constexpr std::uint32_t point_area_bytes = 0x2000u;
constexpr std::uint32_t record_pool = 0x80600000u;
constexpr std::uint32_t image_cache_table = 0x80620000u;
constexpr std::uint32_t stack_top = 0x807FFF00u;
constexpr std::uint32_t watched_begin = 0x80000000u;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::size_t header = 34 * 2 + 16;

// Guest ranges [begin, end) the run may write.
struct Range {
    std::uint32_t begin, end;
};
constexpr Range writable[] = {
    {heap_rover & ~15u, (heap_rover & ~15u) + 16},        // the heap's rover
    {exit_code_word, game_mode_word + 4},                 // FrontEndState words
    {text_image_budget, text_image_budget + 4},           // aged by the resource cache
    {draw_table, draw_table_count + 2},                   // DrawTable and its counts
    {main_flag_word, main_flag_word + 4},                 //
    {heap_live_count, heap_live_count + 4},               //
    {0x80118000u, 0x80119450u},                           // section-2 BSS: fade, scene root, resource cache
    {node_pool_word, heap_arena_end},                     // section-4 BSS and the heap with the buffers
    {record_pool, record_pool + 600 * draw_record::size}, // the scene's draw records
    {0x807F0000u, 0x80800000u},                           // the stack
};

std::uint8_t controls[16];
int frame_number = 0;

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("menu fuzz");
        guestos::mark_game_side_thread();
        return made;
    }();
    return r;
}

void no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}
// The layer routine answers the screen nodes' first as the root's child.
void layer_scene(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = ctx->r5;
}
// The screen logic sets the current screen, as the real one does.
void screen_logic(std::uint8_t* rdram, GuestContext*) {
    sh(rdram, current_screen, static_cast<std::uint16_t>(controls[frame_number % 16] % 40));
}
void camera_move(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = (controls[(frame_number + 7) % 16] & 0x80) != 0 ? -1 : 0;
}

// Every routine the menu core reaches through the function lookup.
constexpr std::uint32_t stand_ins[] = {
    later::restore_records_block,
    later::camera_path_start,
    later::pair_text,
    later::menu_start,
    later::joined_glyphs,
    later::fade_layer,
    later::layer_lists,
    later::text_drawer,
    later::count_byte,
    0x8012EF90u,
    0x8012F51Cu,
    0x8012FB1Cu,
    0x8012FBE4u,
    0x80130128u,
    0x801308E8u,
    0x80130BF4u,
    0x80131030u,
    0x801318C0u,
    0x801318FCu,
    0x80132308u,
    0x8013242Cu,
    0x801325C0u,
    0x80132B24u,
    0x80132B68u,
    0x80132C78u,
    0x80132D9Cu,
    0x8013394Cu,
    0x801344E8u,
    0x801351ECu,
    0x80135694u,
    0x80135CFCu,
    0x80136540u,
    0x80136B90u,
    0x80137174u,
    0x8013772Cu,
    0x80137E64u,
    0x80138288u,
    0x80138D28u,
    0x80138ED0u,
    0x8013A278u,
    0x8013B540u,
    0x8013B9B4u,
    0x8013BE18u,
    0x8013D0CCu,
    0x8013DBA8u,
    0x8013DEC8u,
    0x8013EC84u,
    0x8013F368u,
    0x8013FE10u,
    0x801414E4u,
    0x80142544u,
    0x80142654u,
    0x80142848u,
};

std::int32_t run(std::uint8_t* rdram, NativeFunction fn) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(stack_top);
    fn(rdram, &ctx);
    return static_cast<std::int32_t>(ctx.r2);
}

void fill_cyclic(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bytes, const std::uint8_t* data, std::size_t size,
                 std::size_t& offset) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        sb(rdram, at + i, size == 0 ? 0 : data[offset++ % size]);
    }
}

bool writable_at(std::uint32_t a) {
    return std::any_of(std::begin(writable), std::end(writable),
                       [a](const Range& r) { return a >= r.begin && a < r.end; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        for (const std::uint32_t vram : stand_ins) {
            quorix::add_loaded_function(vram, no_effect);
        }
        quorix::add_loaded_function(later::layer_scene, layer_scene);
        quorix::add_loaded_function(later::screen_logic, screen_logic);
        quorix::add_loaded_function(later::camera_path_move, camera_move);
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);
    std::memcpy(controls, data + 34 * 2, sizeof controls);
    frame_number = 0;

    // The tables.
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    fill_cyclic(rdram, descriptor_area, descriptor_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, point_area, point_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, node_shape_table, 256 * node_shape_bytes, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t e = node_shape_table + node_shape_bytes * i;
        const std::uint32_t w = lw(rdram, e + node_shape::points);
        sw(rdram, e + node_shape::points,
           (lbu(rdram, e) & 0x80u) == 0 ? point_area + (w % point_area_bytes & ~7u) : 0x00001000u + (w & 0xFFFu));
    }
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        const std::uint8_t where = data[2 * s + 1];
        const std::uint32_t e = screen_info_table + screen_info_bytes * s;
        sw(rdram, e + screen_info::descriptors,
           (where & 0x80u) != 0 ? 0x00002000u + where : descriptor_area + descriptor_bytes * (where & 0x7Fu));
        sb(rdram, e + screen_info::count, static_cast<std::uint8_t>(data[2 * s] % 24));
    }
    sw(rdram, draw_record_pool_word, record_pool);
    sw(rdram, text_image_cache, image_cache_table);
    run(rdram, func_800F0C40);

    std::vector<std::uint8_t> before(watched_bytes);
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(watched_begin), before.data(), watched_bytes);
    const std::uint32_t live = lw(rdram, heap_live_count);

    run(rdram, func_80119450_s4);
    for (frame_number = 0; frame_number < 60; ++frame_number) {
        if (frame_number == 30) {
            static constexpr std::int32_t codes[] = {0, 1, 2000, -2};
            sw(rdram, exit_code_word, static_cast<std::uint32_t>(codes[controls[0] & 3]));
        }
        if (run(rdram, func_8011946C_s4) != 0) {
            break;
        }
    }
    run(rdram, func_80119488_s4);

    if (lw(rdram, heap_live_count) != live) {
        std::fprintf(stderr, "menu fuzz: the exit left %u heap blocks, %u before the init\n",
                     lw(rdram, heap_live_count), live);
        std::abort();
    }
    std::vector<std::uint8_t> after(watched_bytes);
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(watched_begin), after.data(), watched_bytes);
    for (std::uint32_t i = 0; i < watched_bytes; ++i) {
        if (before[i] != after[i] && !writable_at(watched_begin + i)) {
            std::fprintf(stderr, "menu fuzz: a write outside the menu's records and buffers at 0x%08X\n",
                         watched_begin + i);
            std::abort();
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const auto seed = [](std::uint8_t count, std::uint8_t where, std::uint8_t control,
                         const std::vector<std::uint8_t>& tables) {
        std::vector<std::uint8_t> s;
        for (std::uint32_t i = 0; i < screen_count; ++i) {
            s.push_back(count);
            s.push_back(static_cast<std::uint8_t>(where + i));
        }
        for (std::uint32_t i = 0; i < 16; ++i) {
            s.push_back(static_cast<std::uint8_t>(control + 5 * i));
        }
        s.insert(s.end(), tables.begin(), tables.end());
        return s;
    };
    return {
        seed(3, 0, 0, {0, 10, 0, 20, 0, 64, 1, 2, 3, 4, 0x30, 0x41, 0, 0, 0, 0x21, 0xFF, 0xFF, 0, 0, 0x08, 0x52}),
        seed(23, 5, 1, {0x81, 0x26, 0x08, 0x23, 0x0C, 0x05, 0xF0, 0x50, 0xFF, 0x00, 0x06, 0x00}),
        seed(12, 0x80, 2, {0x30, 0x00, 0x10, 0x00, 0x80, 0x00, 0x40, 0x00}),
        seed(17, 2, 3, {}),
    };
}

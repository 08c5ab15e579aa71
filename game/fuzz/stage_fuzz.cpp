// Fuzz target of the front-end stage and the camera path: arbitrary scene records, group
// descriptors, placement lists, bundles, sprite and effect tables are loaded as a stage scene,
// then a few frame steps (rebuild, sparkles, tint, sequence), the billboards and the layering
// run; arbitrary transition tables and tracks go through the camera path's start-up, starts,
// jumps, steps and view builds. Nothing may crash, hang or trip a sanitizer, and the stage's
// cursors must stay inside their pools and its element count inside its table.
//
// Input: a 64-byte header, then up to 32 KiB of data placed at `data`.
//   header +0..27   the scene record (its group-list and placement words are offsets into data
//                   unless bit 31 is set)
//   +28 scene number, +29 SparkleMode, +30 growth mode, +31 element command,
//   +32..35 swing phase, +36..37 model bundle offset, +38..53 eight texture bundle offsets,
//   +54..55 camera table offset, +56..57 from and to ids, +58 elapsed ticks, +59 look blend,
//   +60..61 sprite table offset (0x100 bytes copied over the sprite, effect and range tables),
//   +62..63 picture sequence offset (0 = none)
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;

constexpr std::uint32_t data = 0x80400000u;
constexpr std::uint32_t max_data = 0x8000u;
constexpr std::uint32_t camera_record = 0x80480000u;
constexpr std::uint32_t stack_top = 0x807FFF00u;

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (be16(p) << 16) | be16(p + 2);
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("stage fuzz");
}

using tvn2_fuzz::call;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "stage fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 64) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    auto put = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
    };
    auto get = [rdram](std::uint32_t addr) { return guestos::load_u32(rdram, guestos::sign_extend_addr(addr)); };
    auto put16 = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(addr), static_cast<std::uint16_t>(v));
    };
    const std::uint8_t* h = input;
    const std::size_t data_size = std::min<std::size_t>(size - 64, max_data);
    const auto at = [](std::uint32_t offset) { return data + (offset % max_data); };

    // A clean overlay area and stage: the tables and globals zero (a window of the program's own
    // choosing), the data in place.
    guestos::fill_guest(rdram, guestos::sign_extend_addr(0x80104000u), 0, 0x16000u);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(data), 0, max_data + 0x100);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(data), h + 64, data_size);
    put16(draw_record_count, 0);
    put16(draw_table_count, 0);
    if (get(draw_record_pool_word) == 0) {
        put(draw_record_pool_word, call(rdram, func_80000898, {draw_record_capacity * draw_record::size}));
    }
    for (std::uint32_t i = 0; i < 28; ++i) {
        put16(sfx::remap_table + 2 * i, 0x7FFF);
    }
    call(rdram, func_800F0C40, {});
    call(rdram, func_800EED7C, {stage_node, stage_root});

    const std::uint32_t number = h[28] % 12;
    const std::uint32_t record = scene_table + scene_bytes * number;
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(record), h, scene_bytes);
    for (const std::uint32_t word : {record + scene::group_list, record + scene::placements}) {
        const std::uint32_t v = get(word);
        put(word, (v & 0x80000000u) != 0 ? v : at(v));
    }
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(sprites), h + 64, std::min<std::size_t>(data_size, 0x100));
    if (be16(h + 60) != 0) {
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(sprites),
                                     guestos::sign_extend_addr(at(be16(h + 60))), 0x100);
    }
    put(scene_bundle, at(be16(h + 36)));
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        put(texture_bundle_slots + 4 * k, at(be16(h + 38 + 2 * k)));
    }
    put(sparkle_mode, h[29] & 3);
    put(growth_mode, static_cast<std::uint32_t>(static_cast<std::int8_t>(h[30])));
    put(swing_phase, be32(h + 32));
    if (be16(h + 62) != 0) {
        put(sequence_pointer, at(be16(h + 62)));
    }

    // The load (its bundles already in their slots), then frames on the scene with no switch.
    put(dl_cursor, get(dl_block));
    if (call(rdram, func_800EE63C, {number}) != 0 && number != 11) {
        put(scene_index, number);
        put(scene_request, number);
        put(scene_shown, number);
    }
    call(rdram, func_800EF588, {static_cast<std::uint32_t>(static_cast<std::int8_t>(h[31]))});
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        call(rdram, func_800EFCE8, {stage_node, stage_root, frame});
        const std::uint32_t block = get(dl_block);
        check(get(dl_cursor) >= block && get(dl_cursor) <= block + dl_block_bytes, "list cursor outside its block");
        check(get(list_pool_cursor) <= get(list_pool_base) + list_pool_bytes, "list pool overrun");
        check(get(vertex_pool_cursor) <= get(vertex_pool_base) + vertex_pool_bytes, "vertex pool overrun");
        check(get(element_count) <= element_capacity, "element table overrun");
        call(rdram, func_800EBF6C, {0});
        call(rdram, func_800F0548, {static_cast<std::uint32_t>(static_cast<std::int8_t>(h[58])) * 8});
    }

    // The camera path on the data's transition table.
    put(camera_look_blend, h[59]);
    put(elapsed_video_frames, h[58] & 0x7F);
    call(rdram, func_800F2F80, {at(be16(h + 54))});
    call(rdram, func_800F3594, {h[56], h[57]});
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        call(rdram, func_800F30D4, {0});
        call(rdram, func_800F39AC, {camera_record});
    }
    call(rdram, func_800F3800, {h[57], h[56]});
    call(rdram, func_800F3424, {h[56]});
    call(rdram, func_800F30D4, {1});

    // The bundles are the input's, not heap blocks: the release must leave them alone.
    put(scene_bundle, 0);
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        put(texture_bundle_slots + 4 * k, 0);
    }
    call(rdram, func_800EF040, {});
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // A scene of one group (two triangles in two batches) and one model placement, a sprite
    // placement and a switchable effect; a camera table with one linear transition.
    std::vector<std::uint8_t> s(64 + 0x800, 0);
    auto w16 = [&](std::size_t o, std::uint32_t v) {
        s[o] = static_cast<std::uint8_t>(v >> 8);
        s[o + 1] = static_cast<std::uint8_t>(v);
    };
    auto w32 = [&](std::size_t o, std::uint32_t v) {
        w16(o, v >> 16);
        w16(o + 2, v & 0xFFFF);
    };
    s[4] = 1;      // one texture bundle
    w16(6, 1);     // one group
    w32(8, 0x100); // group list
    w32(12, 0x200);
    w16(16, 30);
    w16(18, 100);
    w16(26, 2048);
    s[28] = 0;
    s[29] = 3;
    s[31] = 3;
    w16(36, 0x400); // model bundle
    w16(38, 0x500); // texture bundle 0
    w16(54, 0x600); // camera table
    s[56] = 1;
    s[57] = 2;
    s[58] = 30;
    s[59] = 128;
    const std::size_t d = 64;
    w32(d + 0x100, data + 0x140); // the group
    w16(d + 0x140, 2);
    w16(d + 0x144, 6);
    w16(d + 0x146, 1);
    w16(d + 0x148, 0x8000);
    w16(d + 0x14C, 32);
    w16(d + 0x14E, 16);
    s[d + 0x154] = 3;
    s[d + 0x156] = 3;
    s[d + 0x157] = 1;
    const std::uint8_t placements[] = {0, 1, 0,    0, 0,    4, 0, 10, 0, 20, 0, 30, 0, 0, 0, 90,
                                       2, 1, 0x80, 0, 0,    0, 0, 0,  0, 0,  0, 0,  0, 0, 0, 0,
                                       5, 1, 0x80, 0, 0x20, 0, 0, 0,  0, 0,  0, 0,  0, 0, 0, 0};
    std::copy(std::begin(placements), std::end(placements), s.begin() + d + 0x200);
    const std::uint8_t bundle[] = {2, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 20, 0, 1, 2, 0, 0, 1, 2, 1};
    std::copy(std::begin(bundle), std::end(bundle), s.begin() + d + 0x400);
    std::copy(std::begin(bundle), std::end(bundle), s.begin() + d + 0x500);
    w32(d + 0x600, data + 0x640); // transition 1 -> 2
    w16(d + 0x604, 1);
    w16(d + 0x606, 2);
    for (std::uint32_t t = 0; t < 6; ++t) {
        w32(d + 0x640 + 4 * t, data + 0x680);
    }
    const std::uint8_t track[] = {0, 0, 0, 0, 1, 44, 0, 60, 0, 0, 0x7F, 0xFF};
    std::copy(std::begin(track), std::end(track), s.begin() + d + 0x680);
    std::vector<std::uint8_t> spline = s;
    const std::uint8_t curve[] = {0, 0, 0, 0, 0, 100, 0, 30, 0, 50, 0, 60, 0, 0, 0, 90, 0, 0, 0x7F, 0xFF};
    std::copy(std::begin(curve), std::end(curve), spline.begin() + d + 0x680);
    std::vector<std::uint8_t> wild = s; // a group list outside guest memory, a huge command
    wild[8] = 0x80;
    wild[31] = 0xFF;
    return {s, spline, wild};
}

// Fuzz target of sub-overlay A's scene sequence: arbitrary scene scripts, stage records, overlay
// sets, caption lists and track keys (ROM data a mod's patch can change) run through the init,
// a few hundred frames of state 0 and the exit, with the elapsed frames per step and the
// player's presses taken from the input. The routines of other work are no-op stand-ins. After
// the exit the heap must hold as many blocks as before.
//
// Input: 4 control bytes (mode: bit 0 variant 4; then a press frame and elapsed frames), then
// the bytes the script table (24 entries), the stage and overlay-set tables, the caption-list
// words and lists and the key area are filled with, repeated to fill them. Track and caption
// words with bit 31 set are pointed into the key and caption areas unless their bit 30 is set,
// which keeps them as they are (mostly outside guest memory).
//
// A second phase runs the screen states 1-36 for a few hundred frames from a state the first
// control byte picks, over the same bytes written into their tables (featured order, scene and
// voice tables, ThemeLengthTable, notice list, demo and set-up words): they must end without a
// crash or hang.
//
// Then the display slots run a few hundred frames of layouts -10 and -4 (the walk along the path
// tables, the layout -10 step machine and the featured-slot show) on the same bytes: path table
// words aimed into a path area, way-points, placements, the slots' path, step, way-point and
// control words and their records' action fields. The words just past the four slot records
// must stay as they were.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

constexpr std::uint32_t entries = 24;
constexpr std::uint32_t key_area = 0x80500000u;
constexpr std::uint32_t key_area_bytes = 0x800u;
constexpr std::uint32_t caption_area = 0x80510000u;
constexpr std::uint32_t caption_area_bytes = 0x200u;
constexpr std::uint32_t slot_area = 0x80520000u;
constexpr std::uint32_t record_pool = 0x80600000u;
constexpr std::uint32_t image_cache_table = 0x80620000u;
constexpr std::uint32_t empty_asset_table = 0x80700000u; // zero words: every file empty
constexpr std::uint32_t stack_top = 0x807FFF00u;
constexpr std::uint32_t path_area = 0x80530000u;
constexpr std::uint32_t path_area_bytes = 0x400u;
constexpr std::uint32_t slot_guard_words = 16;
constexpr std::uint32_t slot_guard = 0x5A5AA5A5u;
constexpr std::size_t header = 4;
constexpr int frames = 300;
constexpr int slot_frames = 300;

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("section 3 fuzz");
}

void no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

// Every routine sub-overlay A reaches through the function lookup.
constexpr std::uint32_t stand_ins[] = {
    frontend::stage::camera_path_start,
    frontend::stage::camera_path_move,
    later::camera_restart,
    frontend::shell::dispatcher,
    later::mark_objects,
    later::element_command,
    later::tint_step,
    later::slot_lighting,
    later::build_stage_variant,
    later::stage_effect,
    later::stage_effect_active,
    later::lighting_mode,
    tvn2::rope_reaction_routine,
    later::model_position,
    later::ground_height,
    later::fade_band,
    later::effect_layer,
    later::backdrop_element,
    later::camera_point_matrix,
    later::fill_rectangle,
    later::shade_fill,
    later::open_static_list,
    later::close_static_list,
};
// Reached from the display slots: the sound glue, animation, slot effect and prop, model steps.
constexpr std::uint32_t slot_stand_ins[] = {
    tvn2::subovl_a::later::scene_tint,
    tvn2::sfx::play_effect_routine,
    tvn2::subovl_a::later::ambient_start,
    tvn2::subovl_a::later::voice,
    later_slots::animation_length,
    tvn2::open_animation_at_frame_vram,
    tvn2::set_prop_routine,
    later_slots::slot_prop,
};

std::uint32_t u32_of(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Reached by the screen states and cycle steps.
constexpr std::uint32_t state_stand_ins[] = {
    later::camera_stop,
    later::music,
    tvn2::sfx::play_effect_routine,
    later::stop_sound,
    later::ambient_start,
    tvn2::sfx::stop_ambient_routine,
    later::bank_a_load,
    later::bank_a_unload,
    later::voice,
    later::bank_c_load,
    later::bank_c_unload,
    later::props_reset,
    later::draw_text,
    later::scene_tint,
    later::record_unpack,
    fesave::routine::records_restore,
    later::clear_area_1,
    later::clear_area_2,
    tvn2::frontend_read_field50, // the packed profile field read by the partner test
};

// The words and tables the screen states read, filled from the input.
struct StateArea {
    std::uint32_t at, bytes;
};
constexpr StateArea state_areas[] = {
    {cycle_entries_10, 12},
    {scene_table, 12},
    {voices_first, 0x50},
    {theme_length_table, 0x60},
    {frontend::unlock_queue, 16},
    {tvn2::play::slot_codes, 16},
    {tvn2::play::slot_variants, 16},
    {tvn2::play::slot_controllers, 16},
    {appearance_words, 16},
    {frontend::shell::scene_step_counters, 16},
    {featured_entry, 4},
    {pairing_word, 4},
    {record_buffer, 0x28},
    {frontend::voice_entries, 0x40},
    {frontend::shell::mode_code_half, 4},
    {demo_music, 4},
};
constexpr int state_frames_run = 300;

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

// A word with bit 31 set points into [area, area + bytes) unless bit 30 keeps it raw.
std::uint32_t aimed(std::uint32_t w, std::uint32_t area, std::uint32_t bytes, std::uint32_t align) {
    if ((w & 0x80000000u) == 0 || (w & 0x40000000u) != 0) {
        return w;
    }
    return area + (w % bytes & ~(align - 1));
}

// Layouts -10 then -4 over the display slots, with the paths, placements and slot words of the
// input. A slot's participant is the one its record has built, so no model rebuild starts.
void run_slots(std::uint8_t* rdram, const std::uint8_t* data, const std::uint8_t* rest, std::size_t rest_size) {
    namespace ds = tvn2::subovl_a::display;
    std::size_t offset = 7;
    fill_cyclic(rdram, ds::paths, 4 * 256, rest, rest_size, offset);
    for (std::uint32_t n = 0; n < 256; ++n) {
        const std::uint32_t w = ds::paths + 4 * n;
        sw(rdram, w, aimed(lw(rdram, w) | (n < 8 ? 0x80000000u : 0u), path_area, path_area_bytes, 8));
    }
    fill_cyclic(rdram, path_area, path_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, ds::placements, 8 * 64, rest, rest_size, offset);
    for (std::uint32_t s = 0; s < subovl_a::slot_count; ++s) {
        const RecordAt<DisplaySlot> r{slot_area + slot_bytes * s};
        fill_cyclic(rdram, (r + slot::x).addr, 16, rest, rest_size, offset);
        for (const Field<DisplaySlot, 2> f : {slot::action, slot::anim_id, slot::anim_frame, slot::start_frame,
                                              slot::anim_length, slot::requested, slot::prev_anim}) {
            fill_cyclic(rdram, (r + f).addr, 2, rest, rest_size, offset);
        }
        fill_cyclic(rdram, (r + ds::rec::display_flags).addr, 2, rest, rest_size, offset);
        fill_cyclic(rdram, (r + ds::rec::move_flag).addr, 1, rest, rest_size, offset);
        sh(rdram, r + slot::busy, 0);
        sh(rdram, r + ds::rec::record_id, lhu(rdram, r + slot::model_state));
        std::size_t o = offset;
        fill_cyclic(rdram, frontend::shell::path_words + 4 * s, 4, rest, rest_size, o);
        sw(rdram, frontend::shell::path_words + 4 * s,
           lw(rdram, frontend::shell::path_words + 4 * s) & 0x80003F07u); // paths 0-7 lie in the path area
        fill_cyclic(rdram, frontend::shell::waypoint_word + 4 * s, 1, rest, rest_size, o);
        fill_cyclic(rdram, frontend::shell::scene_step_counters + 4 * s, 1, rest, rest_size, o);
        fill_cyclic(rdram, tvn2::subovl_a::slot_controls + 4 * s, 4, rest, rest_size, o);
        fill_cyclic(rdram, tvn2::subovl_a::slot_positions + 4 * s, 1, rest, rest_size, o);
        offset = o;
    }
    for (std::uint32_t k = 0; k < slot_guard_words; ++k) {
        sw(rdram, slot_area + slot_bytes * subovl_a::slot_count + 4 * k, slot_guard);
    }
    for (int f = 0; f < slot_frames; ++f) {
        sw(rdram, frontend::shell::scene_layout, f < slot_frames / 2 ? u32_of(-10) : u32_of(-4));
        sw(rdram, frontend::scene_step, (data[2] >> (f % 5)) & 15u);
        for (std::uint32_t s = 0; s < subovl_a::slot_count; ++s) {
            const RecordAt<DisplaySlot> r{slot_area + slot_bytes * s};
            sw(rdram, tvn2::frontend::scene_participants + 4 * s, 0);
            const std::uint32_t p = (data[3] >> s & 1u) != 0 ? 0xFFFFFFFFu : lhu(rdram, r + slot::model_state);
            sh(rdram, r + slot::anim_frame, static_cast<std::uint16_t>(lh(rdram, r + slot::anim_frame) + 1));
            if ((data[1] >> (f % 8) & 1u) != 0) {
                sw(rdram, frontend::shell::scene_step_counters + 4 * s,
                   lw(rdram, frontend::shell::scene_step_counters + 4 * s) + 1u);
            }
            GuestContext ctx;
            init_guest_context(&ctx);
            ctx.r29 = sign_extend32(stack_top);
            ctx.r4 = s;
            ctx.r5 = sign_extend32(p);
            ctx.r6 = lhu(rdram, r + slot::appearance);
            func_80123674_s3(rdram, &ctx);
        }
    }
    for (std::uint32_t k = 0; k < slot_guard_words; ++k) {
        if (lw(rdram, slot_area + slot_bytes * subovl_a::slot_count + 4 * k) != slot_guard) {
            std::fprintf(stderr, "section 3 fuzz: the display slots wrote past their records\n");
            std::abort();
        }
    }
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
        for (const std::uint32_t vram : state_stand_ins) {
            quorix::add_loaded_function(vram, no_effect);
        }
        for (const std::uint32_t vram : slot_stand_ins) {
            quorix::add_loaded_function(vram, no_effect);
        }
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(guestos::rdram_base_vram), 0, guestos::game_rdram_size);

    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    fill_cyclic(rdram, script_table, entries * script_entry_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, stage_table, 4 * stage_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, overlay_set_table, 4 * overlay_set_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, caption_lists + 4 * 129, 4 * 39, rest, rest_size, offset);
    fill_cyclic(rdram, caption_area, caption_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, key_area, key_area_bytes, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t e = script_table + script_entry_bytes * i;
        // Stage and overlay-set indexes stay mostly in their tables; large ones still occur.
        sh(rdram, e + script::stage, static_cast<std::uint16_t>(lh(rdram, e + script::stage) % 6));
        sh(rdram, e + script::overlay_set, static_cast<std::uint16_t>(lh(rdram, e + script::overlay_set) % 6));
        for (std::uint32_t n = 0; n < 4; ++n) {
            const std::uint32_t w = e + script::tracks + 4 * n;
            sw(rdram, w, aimed(lw(rdram, w), key_area, key_area_bytes, 2));
        }
    }
    for (std::uint32_t t = 129; t <= 167; ++t) {
        const std::uint32_t w = caption_lists + 4 * t;
        sw(rdram, w, aimed(lw(rdram, w), caption_area, caption_area_bytes, 4));
    }
    sw(rdram, tvn2::game_mode_word, (data[0] & 1u) != 0 ? mode_variant_4 : 0u);
    sb(rdram, checks_done, 1);
    sw(rdram, tvn2::frontend::shell::slots_word, slot_area);
    sw(rdram, draw_record_pool_word, record_pool);
    sw(rdram, text_image_cache, image_cache_table);
    // An empty asset table (every file empty) for the engine's model and prop routines that the
    // display slots call.
    sw(rdram, asset_file_table_word, empty_asset_table);
    sw(rdram, asset_size_table_word, empty_asset_table);
    run(rdram, func_800F0C40);
    const std::uint32_t live = lw(rdram, heap_live_count);

    run(rdram, func_80119450_s3);
    for (int f = 0; f < frames; ++f) {
        sw(rdram, tvn2::frontend::elapsed_video_frames, 1u + (data[2] >> (f % 8)) % 3u);
        sb(rdram, tvn2::frontend::pad_pressed, f == data[1] + 40 ? data[3] : 0);
        run(rdram, func_801197A8); // the scene-mode-1 slot update advances the tracks
        if (run(rdram, func_8011946C_s3) != 0) {
            break;
        }
    }
    run(rdram, func_80119488_s3);

    if (lw(rdram, heap_live_count) != live) {
        std::fprintf(stderr, "section 3 fuzz: the exit left %u heap blocks, %u before the init\n",
                     lw(rdram, heap_live_count), live);
        std::abort();
    }

    // The screen states over arbitrary tables; a participant index past the four stays inside
    // guest memory, as every guest access does.
    for (const StateArea& a : state_areas) {
        fill_cyclic(rdram, a.at, a.bytes, rest, rest_size, offset);
    }
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(data[3] << 4 | data[2] >> 4));
    sw(rdram, featured_entry, lw(rdram, featured_entry) & 7u);
    sw(rdram, tvn2::frontend::shell::state_word, 1u + (data[0] >> 1) % 36u);
    sw(rdram, tvn2::frontend::shell::state_frames, 0);
    sw(rdram, tvn2::frontend::shell::fade_level, 0);
    for (int f = 0; f < state_frames_run; ++f) {
        const std::int32_t st = static_cast<std::int32_t>(lw(rdram, tvn2::frontend::shell::state_word));
        if (st < 1 || st > 36) {
            break;
        }
        sw(rdram, tvn2::frontend::elapsed_video_frames, 1u + (data[2] >> (f % 8)) % 3u);
        sh(rdram, tvn2::frontend::pad_pressed, f % 97 == data[1] % 97 ? static_cast<std::uint16_t>(data[3] << 8) : 0);
        sw(rdram, tvn2::frontend::shell::state_frames, lw(rdram, tvn2::frontend::shell::state_frames) + 1u);
        GuestContext ctx;
        init_guest_context(&ctx);
        ctx.r29 = sign_extend32(stack_top);
        ctx.r4 = st;
        func_801211A0(rdram, &ctx);
    }

    run_slots(rdram, data, rest, rest_size);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    return {
        {0, 10, 0x55, 0x90, 2, 0, 0x05, 0xF0, 20, 0, 0, 3, 0, 1, 0, 2, 0x80, 0, 0, 0x10, 0x40, 0, 0x10, 0x01},
        {1, 255, 0x12, 0, 0x81, 2, 0x40, 0x1A, 8, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0xC0, 0, 0, 0},
        {0, 0, 0xFF, 0x10, 72, 0, 0x00, 0x8C, 4, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x20, 0x00, 0x04, 0x20, 0x01},
        {1, 3, 0, 0, 130, 0, 0x30, 0x05, 0, 30, 0, 9, 0, 0, 0, 0, 0x80, 0x00, 0x01, 0x00, 1, 0, 2, 0, 0, 0},
    };
}

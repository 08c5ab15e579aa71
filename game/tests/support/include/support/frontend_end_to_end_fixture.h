// The front-end shell end to end on the runtime, shared by the tests that run it: a synthetic ROM
// booted as the game start does it, a stand-in game thread that runs one front-end pass over a
// stand-in (or a test's own) sub-overlay, and a renderer context that walks each graphics task's
// list on the frame thread. The asset files (the font, the character table, an image) are read
// from the ROM by the real asset routines; the routines of later work are stand-ins that do nothing.
// Included by one source of each test program: its state lives in that source's own copy.
#pragma once

#include "support/frontend_fixtures.h"
#include "support/menu_fixture.h"
#include "support/runtime_boot_fixture.h"
#include "tvn2_cartridge_data/arena_tables.h"
#include "tvn2_cartridge_data/save_tables.h"
#include "tvn2_cartridge_data/stage_fixtures.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/camera.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/registration.h"
#include "tvn2/scene.h"
#include "tvn2/section_table.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"
#include "tvn2_testing/fake_table.h"
#include "tvn2_testing/menu_fakes.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/os_thread_routines.h"
#include "guestos/renderer_context.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix/game_state.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/saves.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "quorix_testing/temp_config_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using tvn2_testing::DlCommand;
namespace sn = tvn2::scene_node;
namespace re = tvn2::frontend::resource_entry;

constexpr std::uint32_t node = 0x80500000u;       // the stand-in's scene node
constexpr std::uint32_t node_lists = 0x80501000u; // two lists of 0x800 bytes, one per frame parity
constexpr std::uint32_t cursor_word = 0x80503000u;
constexpr std::uint32_t text = 0x80504000u;
constexpr std::uint32_t image_file = 20;
// The engine's scene: the arena's files away from the text's, and its tables' helper arrays.
constexpr tvn2_test::ArenaFiles arena_files{10, 11, 12};
constexpr std::uint32_t arena_tables_at = 0x80530000u;
constexpr int asking_frames = 6;
constexpr int steps_in_pass = 12;

// Whether the walk also follows calls into the game heap (the menus build their lists there).
bool walk_heap_lists = false;
bool in_heap(std::uint32_t physical) {
    return physical >= (heap_arena & 0x1FFFFFFFu) && physical < (heap_arena_end & 0x1FFFFFFFu);
}

// Every command reachable from a task's list, following G_DL calls into RDRAM (physical
// addresses), at most 4096 commands a list and 4 calls deep.
void walk(const std::uint8_t* rdram, std::uint32_t list, int depth, std::vector<DlCommand>& out) {
    for (std::uint32_t k = 0; k < 4096; ++k) {
        const std::uint32_t a = list + 8 * k;
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(a), 8)) {
            return;
        }
        const DlCommand c{guestos::load_u32(rdram, guestos::sign_extend_addr(a)),
                          guestos::load_u32(rdram, guestos::sign_extend_addr(a + 4))};
        out.push_back(c);
        if (c.opcode() == 0xDF) {
            return;
        }
        if (c.opcode() == 0xDE && depth < 4 && (c.w1 >> 24) == 0 &&
            (c.w1 >= 0x00400000u || (walk_heap_lists && in_heap(c.w1)))) {
            walk(rdram, c.w1 | guestos::rdram_base_vram, depth + 1, out);
        }
    }
}

std::mutex seen_mutex;
std::vector<std::vector<DlCommand>> seen_lists; // per graphics task
// Run on the frame thread with each task's commands, while the memory they name is live.
void (*on_task)(const std::uint8_t* rdram, const std::vector<DlCommand>& commands) = nullptr;

class ListWalkingRenderer : public quorix_testing::FakeRendererContext {
public:
    void run_graphics_task(const OSTask& task) override {
        std::vector<DlCommand> commands;
        walk(quorix_testing::test_rdram(), task.data_ptr, 0, commands);
        if (on_task != nullptr) {
            on_task(quorix_testing::test_rdram(), commands);
        }
        {
            std::lock_guard lock(seen_mutex);
            seen_lists.push_back(std::move(commands));
        }
        FakeRendererContext::run_graphics_task(task);
    }
};

// What the stand-in game thread saw.
struct Observed {
    std::uint32_t heap_before = 0;
    std::uint32_t heap_after = 0;
    std::vector<std::uint32_t> frame_buffers; // CurrentFrameBuffer at each step after the first
    bool released_after_asking = false;
    std::uint32_t records[2] = {};
};

std::promise<Observed>* pass_done = nullptr;
int step_count = 0;
Observed* observing = nullptr;

// The stand-in sub-overlay's frame step: while asking, draws the image and the text into the
// node's list of this frame; always runs the ageing pass; finishes on step 12.
void sub_overlay_step_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    ++step_count;
    if (step_count > 1) {
        observing->frame_buffers.push_back(lw(rdram, current_frame_buffer));
    }
    const std::uint32_t list = node_lists + 0x800u * static_cast<std::uint32_t>(step_count & 1);
    sw(rdram, cursor_word, list);
    if (step_count <= asking_frames) {
        StackFrame frame(ctx, 0x40);
        set_stack_arg(rdram, ctx, 4, 256);
        set_stack_arg(rdram, ctx, 5, 0);
        set_stack_arg(rdram, ctx, 6, 0);
        call(rdram, ctx, func_800E8B6C, cursor_word, image_file, 20, 20);
        set_stack_arg(rdram, ctx, 4, 257);
        call(rdram, ctx, func_800E8E9C, cursor_word, text, 100, 100);
    }
    const std::uint32_t end = lw(rdram, cursor_word);
    sw(rdram, end, 0xDF000000u);
    sw(rdram, end + 4, 0);
    sw(rdram, node + sn::display_list, list);
    sw(rdram, lw(rdram, node + sn::first_record) + draw_record::display_list, list);
    call(rdram, ctx, func_800F0FC8);
    if (step_count == steps_in_pass - 1) {
        bool all_free = true;
        for (std::uint32_t i = 0; i < resource_entries; ++i) {
            all_free = all_free && lw(rdram, resource_cache + resource_entry_bytes * i + re::key) == 0xFFFFFFFFu;
        }
        observing->released_after_asking = all_free;
    }
    set_result32(ctx, step_count == steps_in_pass ? 1 : 0);
}

// What the stage pass saw at each of its sub-overlay steps (the state after the previous frame).
struct StageFrame {
    std::int32_t scene = 0;
    float growth = 0;
    int live_sparkles = 0;
    std::uint32_t pool_list = 0;    // pool node 0's display list
    std::uint32_t sparkle_list = 0; // the first live sparkle's, 0 for none
    float track_x = 0;              // published C0
    float eye_x = 0;                // the main segment's CameraEye x of the last view
    std::uint32_t texture_bundle = 0;
};
std::vector<StageFrame> stage_frames;
constexpr std::uint32_t camera_table_at = 0x80520000u;
constexpr int stage_steps = 18;
constexpr int unload_request_step = 9;

// The stage pass's sub-overlay step: asks for scene 0 with sparkle mode 3 and starts the camera's
// transition 1 -> 2 on the first step, asks for no scene on step 9, finishes on step 18.
void stage_step_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    namespace st = tvn2::frontend::stage;
    ++step_count;
    StageFrame f;
    f.scene = static_cast<std::int32_t>(lw(rdram, st::scene_index));
    f.growth = lwf(rdram, st::growth);
    const std::uint32_t table = lw(rdram, st::sparkle_table_word);
    for (std::uint32_t i = 0; i < st::sparkle_count; ++i) {
        const std::uint32_t sp = table + st::sparkle_bytes * i;
        if (static_cast<std::int16_t>(lhu(rdram, sp + st::sparkle::age)) > 0) {
            ++f.live_sparkles;
            if (f.sparkle_list == 0) {
                f.sparkle_list = lw(rdram, sp + sn::display_list);
            }
        }
    }
    f.pool_list = lw(rdram, lw(rdram, st::first_pool_node_word) + sn::display_list);
    f.track_x = lwf(rdram, st::camera_published);
    f.eye_x = lwf(rdram, tvn2::camera_eye);
    f.texture_bundle = lw(rdram, st::texture_bundle_slots);
    stage_frames.push_back(f);
    if (step_count == 1) {
        sw(rdram, st::scene_request, 0);
        sw(rdram, st::sparkle_mode, 3);
        call(rdram, ctx, func_800F3594, 1, 2);
    } else if (step_count == unload_request_step) {
        sw(rdram, st::scene_request, 0xFFFFFFFFu);
    }
    set_result32(ctx, step_count == stage_steps ? 1 : 0);
}

NativeFunction step_stand_in = sub_overlay_step_stand_in;
// Asset files a test adds to the synthetic ROM (file number -> contents).
std::map<std::uint32_t, tvn2_test::Bytes> extra_asset_files;
// Run by the stand-in game thread after its stand-ins are registered (a test's own mapping).
void (*before_pass)(std::uint8_t* rdram, GuestContext* ctx) = nullptr;

// The stand-in sub-overlay's init, once the frame system has started: its node, kind 0, drawn
// in pass 0, with an empty first list.
void sub_overlay_init_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    sw(rdram, node_lists, 0xDF000000u);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, node, 0, 0, 0);
    sw(rdram, node + sn::display_list, node_lists);
    call(rdram, ctx, func_800018D4, node, 0);
    call(rdram, ctx, func_8000186C, node);
    if (step_stand_in == stage_step_stand_in) {
        call(rdram, ctx, func_800F2F80, camera_table_at);
    }
}

// A routine that does nothing here; v0 = 0.
void nothing_stand_in(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 0);
}

void stand_in_game_thread(std::uint8_t* rdram, GuestContext* ctx) {
    Observed observed;
    observing = &observed;
    // The sub-overlay's exit and the menus' slot routine that the display slots call (both in
    // overlays a test's own mapping replaces), and the sound driver's client callback (reached
    // through a register): nothing here.
    for (const std::uint32_t v : {sub_overlay_exit, shell::menu::slot_update, 0x80023918u}) {
        quorix::add_loaded_function(v, nothing_stand_in);
    }
    quorix::add_loaded_function(sub_overlay_init, sub_overlay_init_stand_in);
    quorix::add_loaded_function(sub_overlay_step, step_stand_in);
    if (before_pass != nullptr) {
        before_pass(rdram, ctx);
    }

    {
        StackFrame frame(ctx, 0x40);
        call(rdram, ctx, func_800044D0); // the controllers and the asset table, as the game thread
        call(rdram, ctx, func_80003CB0); // starts them
        // The frame system's one-time start, whose blocks live on: the pass then takes the heap
        // as a later pass does.
        call(rdram, ctx, func_800014D0, shell_screen_width);
        tvn2_test::put_text(rdram, text, "AB");
        observed.heap_before = lw(rdram, heap_live_count);
        call(rdram, ctx, func_800E6AF0_s2);
        observed.heap_after = lw(rdram, heap_live_count);
        observed.records[0] = lw(rdram, frame_slot_table);
        observed.records[1] = lw(rdram, frame_slot_table + frame_slot_bytes);
    }
    pass_done->set_value(observed);
    const std::uint32_t queue = 0x80510000u;
    call(rdram, ctx, osCreateMesgQueue, queue, queue + 0x18, 1);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
}

class FrontEndEndToEnd : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        {
            std::lock_guard lock(seen_mutex);
            seen_lists.clear();
        }
        step_count = 0;
        stage_frames.clear();
        step_stand_in = sub_overlay_step_stand_in;
        before_pass = nullptr;
        on_task = nullptr;
        walk_heap_lists = false;
        quorix_testing::callback_log().renderer_factory = [] { return std::make_unique<ListWalkingRenderer>(); };
        const quorix_testing::RomBuilder rom = synthetic_rom();
        clear_test_rdram_for_boot();
        use_rom(rom);
        // The save code's save RAM in a temporary data folder.
        quorix::set_current_game("test.frontend.game");
        quorix::set_save_type(3);
        quorix::set_save_quiet_period(std::chrono::milliseconds(1));
        quorix::start_saving(rdram);
    }
    void TearDown() override {
        quorix::finish_save_thread();
        RuntimeBootTest::TearDown();
    }
    void clear_test_rdram_for_boot() { quorix_testing::clear_test_rdram(); }

    // The ROM: the main segment's data the frame system and the text read, and the asset files
    // (the small font and character table of the text fixtures, the image resource).
    quorix_testing::RomBuilder synthetic_rom() {
        tvn2_test::install_character_set(rdram);
        tvn2_test::install_small_font(rdram);
        std::map<std::uint32_t, tvn2_test::Bytes> files;
        files[asset_character_table] = read_bytes(wide_character_table, 16);
        files[asset_small_font] = read_bytes(small_font_glyphs, 7 * small_glyph_bytes);
        files[image_file] = tvn2_test::image_resource(32, 16, 4, 16);
        for (const auto& [n, file] : tvn2_test::scene_files(arena_files)) {
            files[n] = file;
        }
        files.insert(extra_asset_files.begin(), extra_asset_files.end());
        for (const auto& [n, file] : tvn2_test::write_synthetic_scene(rdram, 0, stage_placements())) {
            files[n + scene_file_base] = file;
        }
        tvn2_testing::AssetTableBuilder assets;
        for (std::uint32_t n = 1; n <= files.rbegin()->first; ++n) {
            const auto it = files.find(n);
            assets.add_stored(it == files.end() ? tvn2_test::Bytes{} : it->second);
        }
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        auto copy_out = [&](std::uint32_t vram, std::uint32_t n) {
            for (std::uint32_t i = 0; i < n; ++i) {
                rom.put_u8(rom_offset(vram + i), read_u8(vram + i));
            }
        };
        copy_out(narrow_character_list, 8);
        copy_out(small_default_glyph, small_glyph_bytes);
        rom.put_u8(rom_offset(frame_first_start_flag), 1);
        rom.put_u32(rom_offset(unblank_pending_word), 1);
        return rom;
    }

    // The stage's scene: a model placement and a sprite, its bundles under asset files
    // scene_file_base + 1 on; no sprite images. A transition 1 -> 2 of linear tracks.
    static constexpr std::uint32_t scene_file_base = 29;
    static std::vector<tvn2_test::Placement> stage_placements() {
        return {{0, 1, 0, 0, 0, 0, 300}, {tvn2_test::synthetic_scene::sprite, 1, stage::placement::sprite}};
    }
    void write_stage_data() {
        namespace st = tvn2::frontend::stage;
        // The save code's tables and the character list; the engine's scene: the arena's tables
        // and the props' part lists.
        tvn2_test::install_save_tables(rdram);
        tvn2_test::put_arena_tables(rdram, arena_tables_at, arena_files);
        tvn2_test::put_prop_part_lists(rdram, arena_files);
        tvn2_test::write_synthetic_scene(rdram, 0, stage_placements());
        write_u16(st::scene_table + st::scene::model_bundle, tvn2_test::synthetic_scene::model_file + scene_file_base);
        write_u16(st::scene_table + st::scene::texture_bundle,
                  tvn2_test::synthetic_scene::first_texture_file + scene_file_base);
        write_u16(st::image_ranges, 0);
        const std::pair<std::uint32_t, double> doubles[] = {
            {st::growth_step, 0.25},      {st::growth_limit, 0.9}, {st::shrink_step, 0.4},
            {st::phase_scale, 1.0},       {st::phase_base, 0.1},   {st::fade_low, 0.3},
            {st::fade_high, 0.7},         {st::fade_scale, 300.0}, {st::sparkle_size_scale, 0.01},
            {st::ellipse_angle3, 0.0245}, {st::quad_radius, 10.0}};
        for (const auto& [at, v] : doubles) {
            write_f64(at, v);
        }
        tvn2_test::write_camera_table(rdram, camera_table_at,
                                      {tvn2_test::uniform_transition(1, 2, {{0, 0}, {300, 60}})});
    }

    quorix_testing::TempConfigDir config_dir;

    bool run(Observed& observed) {
        std::promise<Observed> promise;
        pass_done = &promise;
        auto done = promise.get_future();
        start_runtime(1);
        // The overlay's constant: one texel row per screen row.
        const std::uint64_t one = bits_of(1.0);
        write_u32(vertical_scale_constant, static_cast<std::uint32_t>(one >> 32));
        write_u32(vertical_scale_constant + 4, static_cast<std::uint32_t>(one));
        write_stage_data();
        quorix::add_loaded_function(game_thread_entry, stand_in_game_thread);
        GuestContext ctx;
        init_guest_context(&ctx);
        get_function(entrypoint_vram)(rdram, &ctx);
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            return false;
        }
        observed = done.get();
        return true;
    }
};

// Section 4 in the section table (its ROM address), and port 0's buttons from the next controller read.
constexpr std::uint32_t section4_rom = 0x84710u;

inline void hold_port0(std::uint16_t buttons) {
    quorix_testing::CallbackLog& log = quorix_testing::callback_log();
    std::lock_guard lock(log.mutex);
    log.ports[0] = {true, buttons, 0.0f, 0.0f};
}

// Maps section 4 as the resident sub-overlay with the menu fakes for its later work, the test's
// own `init` and `step` and its real exit, then starts the controllers with no button held, as the
// game thread does. False when section 4 is not in the section table.
inline bool map_menu_section(std::uint8_t* rdram, GuestContext* ctx, NativeFunction init, NativeFunction step) {
    if (!quorix::map_section_for_dma(section4_rom, sub_overlay_init)) {
        ADD_FAILURE() << "section 4 is not in the section table";
        return false;
    }
    tvn2_testing::TableFakes::instance().install(tvn2_testing::menu_fake_table());
    const std::pair<std::uint32_t, NativeFunction> routines[] = {
        {sub_overlay_init, init},
        {sub_overlay_step, step},
        {sub_overlay_exit, func_80119488_s4},
    };
    for (const auto& [vram, fn] : routines) {
        quorix::add_loaded_function(vram, fn);
    }
    hold_port0(0);
    call(rdram, ctx, func_800044D0);
    return true;
}

} // namespace

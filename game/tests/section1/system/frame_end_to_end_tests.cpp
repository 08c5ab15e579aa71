// The frame system end to end on the runtime: a synthetic ROM is booted as the game start does
// it, and a stand-in at the game thread's entry starts the frame system, builds a scene with a
// camera and submits frames. The frame thread, the scheduler's threads, the gfx and VI threads
// and a recording renderer carry the frames: the renderer sees the tasks and their lists, the
// VI shows the swapped framebuffer.
#include "support/runtime_boot_fixture.h"
#include "tvn2/camera.h"
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"
#include "tvn2/registration.h"
#include "tvn2/scene.h"
#include "tvn2/section_table.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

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
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"
#include "tvn2_testing/display_list_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

constexpr std::uint32_t record = 0x80500000u; // the scene's ProjectionRecord
constexpr std::uint32_t nodes = 0x80501000u;  // node i at nodes + 0x100 i
constexpr std::uint32_t lists = 0x80502000u;  // node i's display list at lists + 0x10 i
constexpr std::uint32_t segment_list = 0xDF000000u;

// A task as the renderer received it, with its display list and the scheduler header's flags.
struct SeenTask {
    OSTask task{};
    std::vector<std::uint32_t> list;
    std::uint32_t header_flags = 0;
};

std::mutex seen_mutex;
std::vector<SeenTask> seen_tasks;

// Records every graphics task and copies its list out of RDRAM before the buffer is reused.
class ListReadingRenderer : public quorix_testing::FakeRendererContext {
public:
    void run_graphics_task(const OSTask& task) override {
        SeenTask seen;
        seen.task = task;
        std::uint8_t* rdram = quorix_testing::test_rdram();
        for (std::uint32_t k = 0; k < task.data_size; k += 4) {
            seen.list.push_back(guestos::load_u32(rdram, guestos::sign_extend_addr(task.data_ptr + k)));
        }
        seen.header_flags =
            guestos::load_u32(rdram, guestos::sign_extend_addr(task.data_ptr + dl_buffer::task + task::flags));
        {
            std::lock_guard lock(seen_mutex);
            seen_tasks.push_back(std::move(seen));
        }
        FakeRendererContext::run_graphics_task(task);
    }
};

std::vector<SeenTask> tasks_seen() {
    std::lock_guard lock(seen_mutex);
    return seen_tasks;
}

// What a scenario saw from the game thread at the points it chose.
struct VideoAt {
    std::uint32_t framebuffer = 0;
    bool black = true;
    std::uint32_t origin = 0;
    std::size_t tasks = 0;
};
struct Observed {
    std::vector<std::uint32_t> frame_buffers; // R+0 after each submission
    std::vector<VideoAt> video;               // after each flush
};

std::function<void(std::uint8_t*, GuestContext*, Observed&)> scenario;
std::promise<Observed>* scenario_done = nullptr;

// Stands in for the game thread's entry: runs the scenario, reports, then parks until the
// runtime exits.
void stand_in_game_thread(std::uint8_t* rdram, GuestContext* ctx) {
    Observed observed;
    scenario(rdram, ctx, observed);
    scenario_done->set_value(observed);
    const std::uint32_t queue = 0x80510000u;
    call(rdram, ctx, osCreateMesgQueue, queue, queue + 0x18, 1);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
}

// --- Scene steps the scenarios take on the game thread ------------------------------------------

std::uint32_t node(int i) {
    return nodes + 0x100u * static_cast<std::uint32_t>(i);
}

// A node of `kind` at (x, y, z) with a one-command display list and a record of `record_kind`.
void make_node(std::uint8_t* rdram, GuestContext* ctx, int i, std::uint8_t kind, float x, float y, float z,
               std::uint32_t record_kind = 0) {
    const std::uint32_t n = node(i);
    const std::uint32_t list = lists + 0x10u * static_cast<std::uint32_t>(i);
    sw(rdram, list, 0xDF000000u);
    sw(rdram, list + 4, 0);
    set_stack_arg(rdram, ctx, 4, bits_of(z));
    call(rdram, ctx, func_80001800, n, kind, bits_of(x), bits_of(y));
    sw(rdram, n + sn::display_list, list);
    call(rdram, ctx, func_800018D4, n, 0);
    sw(rdram, lw(rdram, n + sn::first_record) + dr::kind, record_kind);
    call(rdram, ctx, func_8000186C, n);
}

void camera(std::uint8_t* rdram, GuestContext* ctx) {
    set_stack_arg(rdram, ctx, 4, 0);
    set_stack_arg(rdram, ctx, 5, 0);
    set_stack_arg(rdram, ctx, 6, 0);
    call(rdram, ctx, func_8000DF88, record, 0, 0, bits_of(500.0f));
}

// The per-frame work of a mode: world matrices, depths, the full sort, the submission.
void submit_frame(std::uint8_t* rdram, GuestContext* ctx, int node_count, Observed& observed) {
    for (int i = 0; i < node_count; ++i) {
        call(rdram, ctx, func_80002568, node(i));
    }
    call(rdram, ctx, func_800025D8);
    call(rdram, ctx, func_80002700, 1);
    call(rdram, ctx, func_800032EC, record);
    observed.frame_buffers.push_back(lw(rdram, record + projection::framebuffer));
}

// An empty request: returns once every task of the frames before it is back.
void flush(std::uint8_t* rdram, GuestContext* ctx, Observed& observed) {
    call(rdram, ctx, func_80003330);
    const guestos::ViState next = guestos::next_vi_state();
    VideoAt v;
    v.framebuffer = next.framebuffer;
    v.black = (next.flags & guestos::vi_flag_black) != 0;
    v.origin = next.mode != nullptr ? guestos::compute_vi_registers(next)[1] : 0;
    v.tasks = tasks_seen().size();
    observed.video.push_back(v);
}

void start_frames(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800014D0);
    call(rdram, ctx, func_800032E0);
}

// --- The fixture ----------------------------------------------------------------------------------

class FrameEndToEnd : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        {
            std::lock_guard lock(seen_mutex);
            seen_tasks.clear();
        }
        quorix_testing::callback_log().renderer_factory = [] { return std::make_unique<ListReadingRenderer>(); };
        use_rom(synthetic_rom());
    }

    // The main segment's data that the frame system, the scene and the camera read.
    static quorix_testing::RomBuilder synthetic_rom(std::size_t size = boot_rom + boot_size) {
        quorix_testing::RomBuilder rom(size);
        auto f64 = [&rom](std::uint32_t vram, double v) {
            const std::uint64_t bits = bits_of(v);
            rom.put_u32(rom_offset(vram), static_cast<std::uint32_t>(bits >> 32));
            rom.put_u32(rom_offset(vram) + 4, static_cast<std::uint32_t>(bits));
        };
        auto u32 = [&rom](std::uint32_t vram, std::uint32_t v) { rom.put_u32(rom_offset(vram), v); };
        tvn2_test::put_sdk_math_constants(tvn2_test::ConstantSink{f64, u32});
        f64(centroid_numerator, 1.0);
        f64(centroid_negative_bias, 4294967296.0);
        f64(depth_scale, 1.0);
        f64(view_test_limit, 2.0);
        rom.put_u8(rom_offset(layer_remap_table + 4), 4);
        rom.put_u8(rom_offset(frame_first_start_flag), 1);
        u32(unblank_pending_word, 1);
        for (std::uint32_t k = 0; k < 80; k += 4) { // the NTSC mode record: recognisable words
            u32(vi_mode_ntsc + k, 0x00010000u + k);
        }
        // The segment-one block: a display list at offset 0x10 that ends at once.
        rom.put_u32(segment_one_rom + 0x10, segment_list);
        return rom;
    }

    // Boots as the game start does and runs `steps` on the stand-in game thread.
    bool run(std::function<void(std::uint8_t*, GuestContext*, Observed&)> steps, Observed& observed) {
        scenario = std::move(steps);
        std::promise<Observed> promise;
        scenario_done = &promise;
        auto done = promise.get_future();

        start_runtime(1);
        quorix::add_loaded_function(game_thread_entry, stand_in_game_thread);

        GuestContext ctx;
        init_guest_context(&ctx);
        get_function(entrypoint_vram)(rdram, &ctx);
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            return false;
        }
        observed = done.get();
        return true;
    }
};

// The words of `list` from command `first` on, as pairs.
bool has_command(const std::vector<std::uint32_t>& list, std::uint32_t w0, std::uint32_t w1) {
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] == w0 && list[i + 1] == w1) {
            return true;
        }
    }
    return false;
}

TEST_F(FrameEndToEnd, TwoFramesOfASceneReachTheRendererAndTheScreen) {
    Observed seen;
    ASSERT_TRUE(run(
        [](std::uint8_t* rdram, GuestContext* ctx, Observed& o) {
            StackFrame frame(ctx, 0x40);
            start_frames(rdram, ctx);
            make_node(rdram, ctx, 0, 0, 0.0f, 0.0f, 0.0f);
            make_node(rdram, ctx, 1, 0, 50.0f, 0.0f, -100.0f);
            camera(rdram, ctx);
            submit_frame(rdram, ctx, 2, o);
            flush(rdram, ctx, o);
            submit_frame(rdram, ctx, 2, o);
            flush(rdram, ctx, o);
        },
        seen))
        << "the scenario did not finish";

    // The one-time start: the frame thread, the game's VI mode, segment one from the ROM, the bands.
    const auto thread = guestos::registry_find(frame_thread_record);
    ASSERT_TRUE(thread.has_value());
    EXPECT_EQ(thread->id, 3);
    EXPECT_EQ(thread->priority, 70);
    EXPECT_EQ(read_u8(frame_first_start_flag), 0u);
    EXPECT_EQ(read_u32(game_vi_mode + 0x04), 0x00010004u); // copied from the NTSC record
    EXPECT_EQ(read_u32(game_vi_mode + 0x08), 480u);
    EXPECT_EQ(read_u32(game_vi_mode + 0x20), 0x300u);
    EXPECT_EQ(read_u32(game_vi_mode + 0x28), 960u);
    EXPECT_EQ(read_u32(game_vi_mode + 0x3C), 960u);
    EXPECT_EQ(read_u32(read_u32(segment_one_block_word) + 0x10), segment_list);
    EXPECT_EQ(read_u32(background_band_colours + 4 * 59), 0x1BFE1BFEu);
    EXPECT_EQ(read_u32(background_band_colours + 4 * 60), 0x19E819E8u);

    EXPECT_EQ(seen.frame_buffers, (std::vector<std::uint32_t>{frame_buffer_a, frame_buffer_b}));
    const std::vector<SeenTask> tasks = tasks_seen();
    ASSERT_EQ(tasks.size(), 2u); // one run of kind-0 records per frame
    const std::uint32_t buffer0 = read_u32(display_list_buffers), buffer1 = read_u32(display_list_buffers + 4);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const OSTask& t = tasks[k].task;
        EXPECT_EQ(t.type, 1u);
        EXPECT_EQ(t.flags, 2u);
        EXPECT_EQ(t.ucode, tvn2::gfx_ucode_text[0]);
        EXPECT_EQ(t.ucode_data, tvn2::gfx_ucode_data[0]);
        EXPECT_EQ(t.data_ptr, k == 0 ? buffer0 : buffer1);
        EXPECT_EQ(tasks[k].header_flags, 99u);
        const std::vector<std::uint32_t>& list = tasks[k].list;
        ASSERT_GE(list.size(), 4u);
        EXPECT_EQ(std::vector<std::uint32_t>(list.end() - 4, list.end()),
                  (std::vector<std::uint32_t>{0xE9000000u, 0, 0xDF000000u, 0}));
        EXPECT_TRUE(
            has_command(list, 0xFF1001DFu, (k == 0 ? frame_buffer_a : frame_buffer_b) ^ guestos::rdram_base_vram))
            << k;
        EXPECT_TRUE(has_command(list, 0xDB0E0000u, 15)) << k; // the camera's normalisation value
        EXPECT_TRUE(has_command(list, 0xDE000000u, lists - guestos::rdram_base_vram)) << k;
        EXPECT_TRUE(has_command(list, 0xDE000000u, lists + 0x10 - guestos::rdram_base_vram)) << k;
    }
    ASSERT_EQ(seen.video.size(), 2u);
    EXPECT_EQ(seen.video[0].tasks, 1u);
    EXPECT_EQ(seen.video[0].framebuffer, frame_buffer_a);
    EXPECT_EQ(seen.video[0].origin, 0x0038FBC0u);
    EXPECT_FALSE(seen.video[0].black);
    EXPECT_EQ(seen.video[1].framebuffer, frame_buffer_b);
    EXPECT_EQ(seen.video[1].origin, 0x003C7FC0u);
}

TEST_F(FrameEndToEnd, RunsBecomeTasksAndEmptyFramesAndRequestsSubmitNothing) {
    Observed seen;
    ASSERT_TRUE(run(
        [](std::uint8_t* rdram, GuestContext* ctx, Observed& o) {
            StackFrame frame(ctx, 0x40);
            start_frames(rdram, ctx);
            camera(rdram, ctx);
            submit_frame(rdram, ctx, 0, o); // no records: no task
            flush(rdram, ctx, o);
            flush(rdram, ctx, o); // empty requests do not toggle the framebuffer
            // Layer 0 kind 0, then kind 1 of layer 4 (through the remap table), then layer 4 kind 0.
            make_node(rdram, ctx, 0, 0, 0.0f, 0.0f, 0.0f);
            make_node(rdram, ctx, 1, 4, 0.0f, 0.0f, 0.0f, 1);
            make_node(rdram, ctx, 2, 4, 0.0f, 0.0f, 0.0f);
            submit_frame(rdram, ctx, 3, o);
            flush(rdram, ctx, o);
        },
        seen))
        << "the scenario did not finish";

    EXPECT_EQ(seen.frame_buffers, (std::vector<std::uint32_t>{frame_buffer_a, frame_buffer_b}));
    ASSERT_EQ(seen.video.size(), 3u);
    EXPECT_EQ(seen.video[0].tasks, 0u);
    EXPECT_EQ(seen.video[1].tasks, 0u);
    EXPECT_TRUE(seen.video[1].black); // nothing was swapped in yet

    const std::vector<SeenTask> tasks = tasks_seen();
    ASSERT_EQ(tasks.size(), 3u);
    const std::uint32_t buffer0 = read_u32(display_list_buffers), buffer1 = read_u32(display_list_buffers + 4);
    const std::uint32_t expected_buffer[3] = {buffer0, buffer1, buffer0};
    const std::uint32_t expected_ucode[3] = {tvn2::gfx_ucode_text[0], tvn2::gfx_ucode_text[1], tvn2::gfx_ucode_text[0]};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(tasks[k].task.data_ptr, expected_buffer[k]) << k;
        EXPECT_EQ(tasks[k].task.ucode, expected_ucode[k]) << k;
        EXPECT_EQ(tasks[k].header_flags, k == 2 ? 99u : 3u) << k;
        EXPECT_EQ(has_command(tasks[k].list, 0xFF1001DFu, frame_buffer_b ^ guestos::rdram_base_vram), k == 0) << k;
        EXPECT_TRUE(has_command(tasks[k].list, 0xDE000000u, lists + 0x10 * k - guestos::rdram_base_vram)) << k;
    }
    EXPECT_EQ(seen.video[2].framebuffer, frame_buffer_b);
    EXPECT_FALSE(seen.video[2].black);
}

// One frame of a textured model part, a sprite and a fill, from asset files of the ROM: the
// sprite and the fill are kind-0 records of layer 0 (one task, the sprite first by depth), the
// part a kind-1 record of layer 4 (the next task). Walking each task's list through guest memory
// reaches every command the model services wrote.
TEST_F(FrameEndToEnd, AModelPartASpriteAndAFillAreDrawnInOrder) {
    tvn2_testing::AssetTableBuilder assets;
    tvn2_testing::ModelFileSpec model;
    model.vertices = {{0, 0, 0, 0, 0, {1, 1, 1}}, {10, 0, 0, 8, 0, {1, 1, 1}}, {0, 10, 0, 0, 8, {1, 1, 1}}};
    model.triangles = {{0, 1, 2}};
    assets.add_stored(model.bytes());                                                       // 1
    assets.add_stored(tvn2_testing::ImageFileFields{}.bytes());                             // 2: 8 x 8, 8-bit
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(256, 0xFFFF))); // 3
    tvn2_testing::ImageFileFields sprite_image;
    sprite_image.width = 40;
    sprite_image.height = 20;
    sprite_image.eight_bit = false;
    sprite_image.texels.assign(20 * 20, 0x11);
    assets.add_stored(sprite_image.bytes());                                               // 4
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0xF801))); // 5
    quorix_testing::RomBuilder rom = synthetic_rom(tvn2_testing::AssetTableBuilder::rom_size());
    assets.write(rom);
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));

    constexpr std::uint32_t part = 0x80503000u, sprite = 0x80503100u;
    Observed seen;
    ASSERT_TRUE(run(
        [](std::uint8_t* rdram, GuestContext* ctx, Observed& o) {
            StackFrame frame(ctx, 0x40);
            start_frames(rdram, ctx);
            call(rdram, ctx, func_80003CB0);
            // The part: node 0 of kind 4, bound to model 1 with image 2 and palette 3.
            set_stack_arg(rdram, ctx, 4, bits_of(0.0f));
            set_stack_arg(rdram, ctx, 5, bits_of(400.0f));
            call(rdram, ctx, func_8000C124, node(0), part, 4, bits_of(0.0f));
            set_stack_arg(rdram, ctx, 4, 0);
            set_stack_arg(rdram, ctx, 5, 0);
            set_stack_arg(rdram, ctx, 6, 0);
            call(rdram, ctx, func_8000C1AC, node(0), part, 0, 1);
            call(rdram, ctx, func_8000C4F0, part, 2, 3);
            // The sprite on node 1 and the fill on node 2, both of kind 0.
            set_stack_arg(rdram, ctx, 4, 0);
            call(rdram, ctx, func_80001800, node(1), 0, 0, 0);
            call(rdram, ctx, func_80001800, node(2), 0, 0, 0);
            call(rdram, ctx, func_8000F7C0, sprite, 4, 5);
            call(rdram, ctx, func_8000F8D0, node(1), sprite, bits_of(100.0f), bits_of(50.0f));
            set_stack_arg(rdram, ctx, 4, 0x80);
            call(rdram, ctx, func_8000FCC8, node(2), 0, 0, 0);
            camera(rdram, ctx);
            submit_frame(rdram, ctx, 3, o);
            flush(rdram, ctx, o);
        },
        seen))
        << "the scenario did not finish";

    const std::vector<SeenTask> tasks = tasks_seen();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].task.ucode, tvn2::gfx_ucode_text[0]); // kind 0: sprite and fill
    EXPECT_EQ(tasks[1].task.ucode, tvn2::gfx_ucode_text[1]); // kind 1: the part
    auto walk = [&](const SeenTask& t) {
        const tvn2_testing::WalkResult w = tvn2_testing::walk_display_list(rdram, t.task.data_ptr);
        EXPECT_TRUE(w.ended);
        EXPECT_FALSE(w.truncated);
        return w.commands;
    };
    auto first_of = [](const std::vector<tvn2_testing::WalkedCommand>& l, std::uint32_t w0, std::size_t from = 0) {
        for (std::size_t i = from; i < l.size(); ++i) {
            if (l[i].w0 == w0) {
                return i;
            }
        }
        return l.size();
    };

    // Task 1: the sprite's list (one band of 40 x 20 at 100, 50), then the fill's 60 strips.
    const auto flat = walk(tasks[0]);
    const std::uint32_t sprite_list = read_u32(node(1) + sn::display_list);
    const std::uint32_t fill_list = read_u32(node(2) + sn::display_list);
    std::size_t sprite_at = flat.size();
    for (std::size_t i = 0; i < flat.size() && sprite_at == flat.size(); ++i) {
        if (flat[i].w0 == 0xDE000000u && flat[i].w1 == sprite_list - guestos::rdram_base_vram) {
            sprite_at = i;
        }
    }
    ASSERT_LT(sprite_at, flat.size());
    std::size_t bands = 0, strips = 0, last_band = 0, first_strip = flat.size();
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (flat[i].op() == 0xE4 && flat[i].depth == 1) {
            ++bands;
            last_band = i;
            EXPECT_EQ(flat[i].w0, 0xE4000000u | 140u << 14 | 70u << 2);
            EXPECT_EQ(flat[i].w1, 100u << 14 | 50u << 2);
        }
        if (flat[i].op() == 0xF6 && flat[i].depth == 1) {
            ++strips;
            first_strip = std::min(first_strip, i);
        }
    }
    EXPECT_EQ(bands, 1u);
    EXPECT_EQ(strips, 60u);
    EXPECT_LT(last_band, first_strip);
    EXPECT_EQ(flat[first_strip - 5].address, fill_list);

    // Task 2: the part's matrix and vertex load, then its set-up list with the 13 texture-load
    // commands and the branch into its triangle list.
    const auto lit = walk(tasks[1]);
    const std::uint32_t rec = read_u32(node(0) + sn::first_record);
    const std::size_t matrix = first_of(lit, 0xDC38000Eu);
    ASSERT_LT(matrix + 2, lit.size());
    EXPECT_EQ(lit[matrix + 1].w0, 0xDB0C0000u);
    EXPECT_EQ(lit[matrix + 2].w0, 0x01000000u | 3u << 12 | 6u);
    EXPECT_EQ(lit[matrix + 2].w1, read_u32(part + model_part::vertices) & 0x1FFFFFFFu);
    const std::size_t setup = first_of(lit, 0xDE000000u, matrix);
    ASSERT_LT(setup + 19, lit.size());
    EXPECT_EQ(lit[setup].w1, read_u32(rec + dr::display_list) - guestos::rdram_base_vram);
    EXPECT_EQ(read_u32(rec + dr::display_list), read_u32(part + model_part::setup_list));
    const std::uint32_t expected_ops[18] = {0xE2, 0xFC, 0xE3, 0xE3, 0xFD, 0xE8, 0xF5, 0xE6, 0xF0,
                                            0xE7, 0xFD, 0xF5, 0xE6, 0xF3, 0xE7, 0xF5, 0xF2, 0xDE};
    for (std::size_t k = 0; k < 18; ++k) {
        EXPECT_EQ(lit[setup + 1 + k].op(), expected_ops[k]) << k;
        EXPECT_EQ(lit[setup + 1 + k].depth, 1) << k;
    }
    EXPECT_EQ(lit[setup + 14].w1, 0x07000000u | 31u << 12 | 2048u); // 8 x 8: N = 32, D = 2048 / 1
    EXPECT_EQ(lit[setup + 18].w0, 0xDE010000u);
    EXPECT_EQ(lit[setup + 19].address, read_u32(part + model_part::triangle_list));
    EXPECT_EQ(lit[setup + 21].w0, 0x05000000u | 1u << 9 | 2u << 1);
}

} // namespace

// The game thread on the runtime: booted from a synthetic ROM as the game start does it, the real
// entry runs its start-up (frame system, sound, controllers, asset table) and then the mode loop
// over four synthetic overlay descriptors; a second test runs a whole scene inside it for 60 retraces of a VI clock the
// test steps by hand, one retrace each time the runtime has settled, and a third loads a synthetic section-5 image
// as the 3D overlay and plays a match in it. The overlays are a test section table of stand-ins: the shell's entry
// records which sub-overlay is resident (a marker byte in its image) and scripts GameModeWord; the stand-in 3D
// overlay's entry records its runs. The shell's last entry asks the runtime to exit, and the loop's next wait ends
// the thread.
#include "rsp_testing/audio_ucode_image.h"
#include "support/audio_tasks.h"
#include "support/runtime_boot_fixture.h"
#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/audio.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/jump_tables.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/sound_driver.h"
#include "tvn2/subovl_a.h"
#include "tvn2_cartridge_data/arena_tables.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/vi.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_clock.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/computer_match.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fakes.h"
#include "tvn2_testing/ring_motion_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t shell_rom = 0x4BF40, sub_a_rom = 0x71A90, sub_b_rom = 0x84710, play_rom = 0xE11A0;
constexpr std::uint32_t shell_vram = tvn2::overlay_entry_vram, sub_vram = tvn2::frontend::sub_overlay_init;
constexpr std::uint32_t image_bytes = 0x200;
constexpr std::uint32_t marker = sub_vram + 0x20;       // 'A' or 'B' in the sub-overlay's image
constexpr std::uint32_t shell_bss = shell_vram + 0x180; // 0x40 bytes the shell's load clears
constexpr std::uint32_t shell_bss_end = shell_bss + 0x40;

// What the overlays saw, in order: "A", "B" or "3", with GameModeWord at entry and whether the
// shell's BSS was clear.
struct Entry {
    char mode;
    std::uint32_t word;
    bool bss_clear;
    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.mode << "(" << e.word << (e.bss_clear ? "" : ", BSS dirty") << ")";
}

std::mutex seen_mutex;
std::vector<Entry> seen;
std::vector<std::uint32_t> heap_seen; // the game heap's live blocks at each entry
std::vector<std::uint32_t> script;    // GameModeWord written by entry n
std::promise<void>* finished = nullptr;

void record(std::uint8_t* rdram, char mode) {
    const bool clear = lw(rdram, shell_bss) == 0 && lw(rdram, shell_bss_end - 4) == 0;
    std::size_t n;
    {
        std::lock_guard lock(seen_mutex);
        seen.push_back({mode, lw(rdram, game_mode_word), clear});
        heap_seen.push_back(lw(rdram, heap_live_count));
        n = seen.size();
    }
    sw(rdram, shell_bss, 0xFFFFFFFFu);
    if (n <= script.size()) {
        sw(rdram, game_mode_word, script[n - 1]);
    }
    if (n == script.size()) {
        guestos::request_exit();
        finished->set_value();
    }
}

// Work a test gives the shell's first entry in place of the recording.
std::function<void(std::uint8_t*, GuestContext*)> shell_work;

// The shell's entry, entered for sub-overlay A or B.
void shell_entry(std::uint8_t* rdram, GuestContext* ctx) {
    if (shell_work) {
        auto work = std::move(shell_work);
        shell_work = nullptr;
        work(rdram, ctx);
        return;
    }
    record(rdram, static_cast<char>(lbu(rdram, marker)));
    set_result32(ctx, 0);
}
// The 3D overlay's entry.
void play_entry(std::uint8_t* rdram, GuestContext* ctx) {
    record(rdram, '3');
    set_result32(ctx, 0);
}
void unused_entry(std::uint8_t*, GuestContext*) {}

const quorix::FunctionTableEntry shell_funcs[] = {{shell_entry, 0, 8}};
const quorix::FunctionTableEntry sub_funcs[] = {{unused_entry, 0, 8}};
const quorix::FunctionTableEntry play_funcs[] = {{play_entry, 0, 8}};

// The arena's files, then those of the props, carried objects and markers: palettes 2257..2269,
// effect images 2270..2295, the marker images and palettes 2327..2330, the carried object's model
// 6726 and its texture 6744 / 6745. Files between them are empty.
tvn2_testing::AssetTableBuilder scene_assets() {
    tvn2_testing::AssetTableBuilder assets = tvn2_test::arena_assets();
    tvn2_testing::ModelFileSpec m;
    for (int i = 0; i < 3; ++i) {
        m.vertices.push_back(tvn2_testing::FileVertex{static_cast<std::int8_t>(i), 0, 0, 0, 0, {1, 2, 3}});
    }
    m.triangles.push_back({0, 1, 2});
    const tvn2_testing::Bytes palette = tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x2345));
    tvn2_testing::ImageFileFields image_file;
    image_file.eight_bit = false;
    const tvn2_testing::Bytes image = image_file.bytes();
    std::uint32_t next = 1564 + glare_count + 1;
    auto add_until = [&](std::uint32_t number) {
        for (; next < number; ++next) {
            assets.add_stored({});
        }
    };
    add_until(2257);
    for (; next <= 2330; ++next) {
        const bool is_palette = next < 2270 || next == 2327 || next == 2329;
        assets.add_stored(next <= 2295 || next >= 2327 ? (is_palette ? palette : image) : tvn2_testing::Bytes{});
    }
    add_until(6726);
    assets.add_stored(m.bytes());
    ++next;
    add_until(6744);
    assets.add_stored(palette);
    assets.add_stored(image);
    return assets;
}

class ModeLoop : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        tvn2_test::run_game_audio_tasks();
        {
            std::lock_guard lock(seen_mutex);
            seen.clear();
            heap_seen.clear();
        }
        use_rom(synthetic_rom());
        // The overlays' functions are the stand-ins; the boot code and main segment stay real.
        for (quorix::SectionTableEntry& s : table) {
            if (s.rom_addr == shell_rom) {
                s.funcs = shell_funcs, s.num_funcs = 1;
            } else if (s.rom_addr == sub_a_rom || s.rom_addr == sub_b_rom) {
                s.funcs = sub_funcs, s.num_funcs = 1;
            } else if (s.rom_addr == play_rom) {
                s.funcs = play_funcs, s.num_funcs = 1;
            }
        }
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    }

    // The main segment's data the start-up reads, the four descriptors, GameModeWord, the
    // overlay images and the asset files.
    static quorix_testing::RomBuilder synthetic_rom() {
        quorix_testing::RomBuilder rom(0x1570000);
        scene_assets().write(rom);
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
        rom.put_u8(rom_offset(frame_first_start_flag), 1);
        u32(unblank_pending_word, 1);
        using namespace tvn2::audio;
        for (const auto& [a, v] :
             {std::pair{d_depth_divisor, 1000.0}, std::pair{d_negative_length, 4294967296.0},
              std::pair{d_usec_divisor, 1000000.0}, std::pair{d_usec_offset, 0.5},
              std::pair{d_client_divisor, 1000000.0}, std::pair{d_client_offset, 0.5}, std::pair{d_rate_one, 1.0},
              std::pair{d_rate_scale, 8.0}, std::pair{d_rate_low_scale, 65536.0},
              std::pair{d_rate_low_bias, 2147483648.0}, std::pair{d_pitch_limit, 1.99996}, std::pair{d_chorus_one, 1.0},
              std::pair{d_low_pass_scale, 16384.0}}) {
            f64(a, v);
        }
        for (std::uint32_t p = 0; p < 128; ++p) {
            rom.put_u16(rom_offset(equal_power_table + 2 * p), static_cast<std::uint16_t>(p == 127 ? 0x7FFF : 256 * p));
        }
        u32(startup_preset, 0);
        u32(startup_preset + 4, 2000);
        u32(preset_count_word, 1);
        u32(preset_table, startup_preset);
        const rsp_testing::UcodeDataImage image;
        for (std::uint32_t i = 0; i < rsp_testing::ucode_data_len; ++i) {
            rom.put_u8(rom_offset(ucode_data) + i, image.bytes()[i]);
        }

        struct Descriptor {
            std::uint32_t rom, ram, bss_start, bss_end;
        } descriptors[] = {{shell_rom, shell_vram, shell_bss, shell_bss_end},
                           {sub_a_rom, sub_vram, 0, 0},
                           {sub_b_rom, sub_vram, 0, 0},
                           {play_rom, shell_vram, 0, 0}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            const Descriptor& d = descriptors[i];
            const std::uint32_t at = mode_overlay_table + overlay_descriptor_size * i;
            const std::uint32_t w[9] = {d.rom,         d.rom + image_bytes, d.ram,       d.ram,    d.ram + 0x100,
                                        d.ram + 0x100, d.ram + 0x180,       d.bss_start, d.bss_end};
            for (std::uint32_t k = 0; k < 9; ++k) {
                u32(at + 4 * k, w[k]);
            }
        }
        rom.put_u8(sub_a_rom + 0x20, 'A');
        rom.put_u8(sub_b_rom + 0x20, 'B');
        for (std::uint32_t k = 0x100; k < image_bytes; ++k) {
            rom.put_u8(shell_rom + k, 0x5A); // the shell's BSS range holds data in the image
            rom.put_u8(play_rom + k, 0xEE);  // and the 3D overlay's image covers it
        }
        u32(game_mode_word, 0);
        return rom;
    }

    void TearDown() override {
        shell_work = nullptr;
        RuntimeBootTest::TearDown();
    }

    std::vector<Entry> run(std::vector<std::uint32_t> words) {
        script = std::move(words);
        std::promise<void> promise;
        finished = &promise;
        auto done = promise.get_future();
        start_runtime(1);
        GuestContext ctx;
        init_guest_context(&ctx);
        get_function(entrypoint_vram)(rdram, &ctx);
        drive(done);
        EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the loop did not finish";
        guestos::join_thread_cleanup();
        std::lock_guard lock(seen_mutex);
        return seen;
    }

    // While the game runs: nothing here (the VI thread keeps its own time); a test that steps
    // the VI clock drives the retraces.
    virtual void drive(std::future<void>& /*done*/) {}
};

TEST_F(ModeLoop, GameModeWordDecidesEachPassAndEveryShellLoadClearsItsBss) {
    // Pass 1 (0): A, B, 3D. Pass 2 (1): B, 3D. Pass 3 (3): B. Pass 4 (10): A, which clears the
    // word so that B runs, and B sets 0x02: no 3D in that pass. Pass 5 (2): A.
    const std::vector<Entry> entries = run({0, 0, 1, 1, 3, 10, 0, 2, 2});
    EXPECT_EQ(entries, (std::vector<Entry>{{'A', 0, true},
                                           {'B', 0, false},
                                           {'3', 0, false},
                                           {'B', 1, true},
                                           {'3', 1, false},
                                           {'B', 3, true},
                                           {'A', 10, true},
                                           {'B', 0, false},
                                           {'A', 2, true}}));
    EXPECT_EQ(read_u8(frame_first_start_flag), 0u); // the start-up ran before the first mode
}

// --- A scene on the runtime ------------------------------------------------------------------

std::atomic<int> graphics_tasks{0};

class CountingRenderer : public quorix_testing::FakeRendererContext {
public:
    void run_graphics_task(const OSTask& task) override {
        ++graphics_tasks;
        FakeRendererContext::run_graphics_task(task);
    }
};

constexpr std::uint32_t projection = 0x80500000u; // the scene's ProjectionRecord
constexpr std::uint32_t scene_retraces = 60;

struct SceneSeen {
    std::uint32_t heap_before = 0, heap_built = 0, heap_after = 0;
    std::uint32_t first_retrace = 0, last_retrace = 0; // the scheduler's count around the frame loop
    int passes = 0;
    int tasks_at_end = 0; // once the frame thread has finished every frame
    bool effect_finished = false;
    bool shown_after_change = false;
    bool marker_list_current = false, prop_entry_current = false;
};

std::size_t audio_buffers() {
    auto& log = quorix_testing::callback_log();
    std::lock_guard lock(log.mutex);
    return log.queued_buffers.size();
}

// The stand-in shell's scene: the arena, the ropes, the props and a model slot built, kicked,
// struck, changed and stepped with a frame submitted per pass, then released.
void scene_work(std::uint8_t* rdram, GuestContext* ctx, SceneSeen& seen) {
    StackFrame frame(ctx, 0x40);
    call(rdram, ctx, func_800032E0);
    tvn2_test::put_arena_tables(rdram);
    set_stack_arg(rdram, ctx, 4, 0);
    set_stack_arg(rdram, ctx, 5, 0);
    set_stack_arg(rdram, ctx, 6, 0);
    call(rdram, ctx, func_8000DF88, projection, 0, bits_of(100.0f), bits_of(600.0f));
    seen.heap_before = lw(rdram, heap_live_count);
    // The props' part lists: model 1 in each list's model numbers, texture 2 in every other entry of
    // the rest (the numbers lie from the first list's models up to the effect tables).
    for (std::uint32_t a = tvn2::prop_lists[0].models; a < tvn2::effect_steps; a += 2) {
        const bool models =
            std::any_of(std::begin(tvn2::prop_lists), std::end(tvn2::prop_lists),
                        [a](const tvn2::PropList& l) { return a >= l.models && a < l.models + 2 * l.entries; });
        sh(rdram, a, models ? 1 : ((a & 2) == 0 ? 2 : 0));
    }
    constexpr std::uint32_t list_of_type[7] = {5, 4, 6, 1, 0, 2, 3}; // positions in prop_lists
    for (std::uint32_t t = 0; t < 7; ++t) {
        sw(rdram, prop_list_table + 4 * t, prop_lists[list_of_type[t]].list);
    }
    call(rdram, ctx, func_8001CAD0, 0, 3);
    call(rdram, ctx, func_8001FFCC);
    call(rdram, ctx, func_8002122C);
    call(rdram, ctx, func_80021D94, 0, static_cast<std::uint32_t>(-1), 3, 0);
    call(rdram, ctx, func_80021D94, 1, static_cast<std::uint32_t>(-1), 7, 0);
    call(rdram, ctx, func_80022450, 0, 1, 0, 0);
    call(rdram, ctx, func_80014730, 1, 0, 0);
    seen.heap_built = lw(rdram, heap_live_count);
    call(rdram, ctx, func_8001D280, 2);
    seen.first_retrace = call(rdram, ctx, func_80000648);
    int f = 0;
    for (; call(rdram, ctx, func_80000648) - seen.first_retrace < scene_retraces; ++f) {
        if (f % 5 == 0) {
            call(rdram, ctx, func_8001F6AC, static_cast<std::uint32_t>(1 + f % 12), static_cast<std::uint32_t>(f & 3),
                 bits_of(40.0f));
        }
        call(rdram, ctx, func_8001D2F0);
        call(rdram, ctx, func_80020104);
        call(rdram, ctx, func_800205CC);
        call(rdram, ctx, func_8001E93C);
        call(rdram, ctx, func_80022754);
        if (f == 5) {
            call(rdram, ctx, func_80015A78, 1, 0, 1); // a model change, spread over the next frames
        }
        call(rdram, ctx, func_80015B60);
        call(rdram, ctx, func_8001504C, 1);
        call(rdram, ctx, func_80014A40, 1, bits_of(0.0f), bits_of(-30.0f));
        call(rdram, ctx, func_800025D8);
        call(rdram, ctx, func_80002700, 1);
        call(rdram, ctx, func_800032EC, projection);
    }
    seen.passes = f;
    seen.last_retrace = call(rdram, ctx, func_80000648);
    call(rdram, ctx, func_80003330);
    seen.tasks_at_end = graphics_tasks.load();
    seen.effect_finished = lbu(rdram, prop_record(1) + prop::finished) == 1;
    // A rebuild of the props' resources: the marker lists and the props' entries follow the new
    // blocks.
    // (Stale words put in first: the reloaded blocks may land where the old ones were.)
    sw(rdram, marker_lists + 4 * 19, 0);
    sw(rdram, lw(rdram, prop_node(0) + scene_node::first_record) + draw_record::display_list, 0);
    call(rdram, ctx, func_80021A74);
    seen.marker_list_current = lw(rdram, marker_lists + 4 * 7) == (lw(rdram, marker_images + 4) & 0x7FFFFFFFu) &&
                               lw(rdram, marker_lists + 4 * 19) == ((lw(rdram, marker_images) + 8) & 0x7FFFFFFFu);
    seen.prop_entry_current = lw(rdram, lw(rdram, prop_node(0) + scene_node::first_record) +
                                            draw_record::display_list) == lw(rdram, prop_list_results + 4 * 3);
    seen.shown_after_change = call(rdram, ctx, func_800159A8, 1, 1) == 1;
    call(rdram, ctx, func_80022450, 0, static_cast<std::uint32_t>(-1), 0, 0);
    call(rdram, ctx, func_80014AAC, 1);
    call(rdram, ctx, func_800218AC);
    call(rdram, ctx, func_800204FC);
    call(rdram, ctx, func_8001D408);
    seen.heap_after = lw(rdram, heap_live_count);
}

// What the test saw each time the runtime had settled, before it let the next retrace come.
struct Settled {
    std::uint32_t retraces; // the scheduler's count
    int tasks;              // graphics tasks the renderer has run
    std::size_t audio;      // buffers queued to the audio output
};

class SceneOnTheRuntime : public ModeLoop {
protected:
    void SetUp() override {
        ModeLoop::SetUp();
        graphics_tasks = 0;
        quorix_testing::callback_log().renderer_factory = [] { return std::make_unique<CountingRenderer>(); };
        vi_clock = std::make_unique<quorix_testing::SteppedClock>(); // a fresh count for every run
        settled.clear();
        guestos::set_vi_clock(vi_clock.get());
    }
    void TearDown() override {
        vi_clock->release(); // lets the VI thread see the exit
        ModeLoop::TearDown();
        guestos::set_vi_clock(nullptr);
    }

    // One retrace at a time: waits until the VI thread has finished its tick and the runtime has
    // settled (every thread waits, nothing queued is unhandled), notes what the game has done,
    // and steps the clock to the next tick. Ends when the shell is done.
    void drive(std::future<void>& done) override {
        auto finished = [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        for (std::uint64_t n = 1; !finished(); ++n) {
            // A game that never reaches its end (a mode entered again and again) stops the test.
            ASSERT_LT(n, max_retraces) << "the game did not finish within " << max_retraces << " retraces";
            // The VI thread ends without another wait once the shell has asked the runtime to exit.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!vi_clock->wait_for_sleep(n, 10)) {
                if (finished()) {
                    return;
                }
                ASSERT_LT(std::chrono::steady_clock::now(), give_up)
                    << "the VI thread did not come back after tick " << n - 1;
            }
            // Nothing wakes a waiter when the runtime settles outside lock-step mode, so this polls,
            // pausing between looks: a loop that only yields keeps a core busy that the game's
            // threads need (under the thread sanitizer on two cores, a quarter of the match's CPU).
            while (!guestos::runtime_settled() && !finished()) {
                ASSERT_LT(std::chrono::steady_clock::now(), give_up)
                    << "the runtime did not settle after tick " << n - 1;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            if (finished()) {
                break;
            }
            settled.push_back(
                {read_u32(scheduler_record + sched::frame_counter), graphics_tasks.load(), audio_buffers()});
            at_settled();
            vi_clock->step();
        }
    }

    // At every settled point, before the next retrace (the game waits).
    virtual void at_settled() {}

    static constexpr std::uint64_t max_retraces = 16000; // a three-minute match and its result

    std::unique_ptr<quorix_testing::SteppedClock> vi_clock;
    std::vector<Settled> settled;
};

TEST_F(SceneOnTheRuntime, TheArenaRopesPropsAndASlotRunFrameAfterFrameAndLeaveTheHeapAsItWas) {
    SceneSeen seen;
    shell_work = [&seen](std::uint8_t* rdram, GuestContext* ctx) {
        scene_work(rdram, ctx, seen);
        guestos::request_exit();
        finished->set_value();
    };
    run({});
    EXPECT_GT(seen.heap_built, seen.heap_before);
    EXPECT_EQ(seen.heap_after, seen.heap_before);
    EXPECT_TRUE(seen.effect_finished);    // the effect prop played once and went
    EXPECT_TRUE(seen.shown_after_change); // the model change finished within the frames
    EXPECT_TRUE(seen.marker_list_current);
    EXPECT_TRUE(seen.prop_entry_current);

    // The retraces of the frame loop, each with what happened since the one before: the renderer
    // runs one frame's tasks at every second retrace and none at the others, and from the second
    // retrace on every retrace queues one more audio buffer. Every pass submitted one frame.
    EXPECT_EQ(seen.last_retrace - seen.first_retrace, scene_retraces);
    std::vector<Settled> loop;
    for (const Settled& s : settled) {
        if (s.retraces >= seen.first_retrace && s.retraces <= seen.first_retrace + scene_retraces) {
            loop.push_back(s);
        }
    }
    ASSERT_EQ(loop.size(), scene_retraces + 1);
    int frame_tasks = 0, frame_retraces = 0;
    for (std::size_t i = 1; i < loop.size(); ++i) {
        SCOPED_TRACE("retrace " + std::to_string(i) + " of the loop");
        EXPECT_EQ(loop[i].retraces, loop[i - 1].retraces + 1);
        if (i > 1) {
            EXPECT_EQ(loop[i].audio, loop[i - 1].audio + 1);
        }
        const int tasks = loop[i].tasks - loop[i - 1].tasks;
        if (tasks != 0) {
            frame_tasks = frame_tasks == 0 ? tasks : frame_tasks;
            EXPECT_EQ(tasks, frame_tasks); // the scene's frames all have the same runs
            ++frame_retraces;
        }
        if (i > 1) {
            EXPECT_NE(tasks == 0, loop[i - 1].tasks == loop[i - 2].tasks); // frames and gaps alternate
        }
    }
    EXPECT_GT(frame_tasks, 0);
    EXPECT_EQ(frame_retraces, static_cast<int>(scene_retraces / 2));
    EXPECT_EQ(seen.tasks_at_end, frame_tasks * seen.passes);
}

// --- The 3D play mode on the runtime -----------------------------------------------------------
// The real section-5 code in a synthetic image (the overlay's constants at nominal values), entered by the mode loop:
// the mode's entry, frame loop, fades, pause screen, 3D step, cameras, HUD and music on the real frame system, with
// pads 1 and 4 read through the runtime's controller path. The match is the real one: the set-up takes over what the
// front end left (a partner-team match of two participants, their records, carried values and pads) and loads its
// asset files from the synthetic ROM; the flow resets and places the participants and runs the real participant
// update, end checks, replay recorder and playback; the participant-state mask and the result routines are the real
// ones. The test only watches the set-up and the flow's steps. The action handlers are the real ones of every action
// a computer match binds (standing, walks, ring edge, strikes, grapples, settling, going down, rising, the directed
// move and the hold exchange), and a stand-in that returns to standing for every other action; a computer
// participant's commands run the real command handlers at their named ids and the idle command's real decision at
// every other. The engine's model and animation-file services, which need character models this scene does not load,
// are fakes (the model update stands every joint at the participant's placement). The scene set-up and teardown
// are fakes that make only the frame system's part, the view records, the fade rectangle, a backdrop fill and the
// animation streams' buffers, and release them and the caption ribbon's node.

namespace pm = tvn2::play::mode;
namespace cam = tvn2::play::camera;

constexpr std::uint32_t play_image_end = 0x80160000u; // the test's own section-5 image: code, data and BSS

// What the test saw of the match.
struct MatchSeen {
    int runs = 0, steps = 0, this_run = 0;
    std::vector<bool> files_loaded; // per run: the set-up's asset files reached their places
    int teardowns = 0;
    std::vector<int> steps_per_run;
    std::vector<std::uint32_t> heap_at_setup; // live heap blocks as each run's match set-up begins
    std::uint32_t heap_before_entry = 0, heap_after_entry = 0;
    // The replay: the match-flow step (of its run) at which playback began, the playback frames
    // shown, the camera request of the first, and the action ids slot 0 went through.
    int replay_run = 0, playback_frames = 0;
    std::int16_t replay_action = 0, replay_frame = 0, frame_after_replay = 0; // slot 0's
    std::uint32_t playback_camera = 0;
    std::vector<std::int16_t> slot0_actions;
    // What the HUD and the name panel drew: at the first run's 40th match-flow step, the lists of
    // slot 0's panel layers (body and meter frame); over the match, the most commands the name
    // panel's view list held before its end.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hud_body_list, hud_meter_list;
    std::size_t name_panel_most = 0;
    // Each slot's commands in the order they were set, with the match-flow step (of its run) that
    // set them; the highest flow state seen.
    std::vector<std::pair<int, std::int32_t>> commands[2];
    std::int32_t running[2] = {0, 0};
    std::uint32_t highest_state = 0;
    std::set<std::int16_t> actions; // every action of slots 0 and 1 after a match-flow step
    float standing_farthest = 0.0f; // the largest |x| or |z| of slot 0 or 1 standing after a step
};
MatchSeen* match = nullptr;

// The commands of the list at `at` up to its end (0xDF) or branch (0xDE 01), at most 64.
std::vector<std::pair<std::uint32_t, std::uint32_t>> list_at(const std::uint8_t* rdram, std::uint32_t at) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < 64 && at != 0; ++i) {
        out.emplace_back(lw(rdram, at + 8 * i), lw(rdram, at + 8 * i + 4));
        if ((out.back().first >> 24) == 0xDF || out.back().first == 0xDE010000u) {
            break;
        }
    }
    return out;
}

namespace sf = tvn2::play::slot_field;
namespace rp = tvn2::play::replay;

constexpr std::uint32_t featured_animation = 8278;   // the directed move's first animation
constexpr std::uint8_t featured_mark = 10;           // its AnimationRecord byte +0x1A: landing at frame 25
constexpr std::uint32_t stand_in_vram = 0x8015FFF0u; // the test's own stand-in routine, in the image's last words
constexpr std::int16_t probe_animation = 6800;       // the placement's reach probe poses the models on it
constexpr std::uint32_t animation_entries = 0x80600000u, animation_records = 0x80608000u; // above the frame buffers

// Where the match set-up loads asset files 630, 632 and 634-639; each file's last byte is its
// number's low byte.
constexpr std::uint32_t shared_moves_at = tvn2::play::shared_move_table,
                        move_animations_at = tvn2::play::move_animation_base_table,
                        answer_rows_at = tvn2::play::move_variant_table;
tvn2_testing::Bytes marked_file(std::size_t size, std::uint32_t number) {
    tvn2_testing::Bytes b(size, 0);
    b.back() = static_cast<std::uint8_t>(number);
    return b;
}

// Pad 4 in the second run, by the 3D steps since its match flow's step 150 (the flow stands while
// the pause is open): Start, down twice to "quit", A, up to "yes", A.
constexpr int quit_from_step = 150;
constexpr int hud_check_step = 40; // the first run's match-flow step whose HUD lists are kept
const std::map<std::uint32_t, std::uint16_t> quit_script = {{0, 0x1000},  {20, 0x0400}, {24, 0x0400},
                                                            {28, 0x8000}, {32, 0x0800}, {36, 0x8000}};

// Whether the match's two participants are computer-controlled (PlayComputersOnTheRuntime): both
// slots under the computer's control from the set-up, a three-minute time limit, and pad 4 pressing
// A through the result display.
bool computers_play = false;
constexpr std::int8_t computer_time_limit_code = 1; // three minutes in the synthetic time-limit table

// The match set-up as the mode calls it: the live heap blocks and the run are noted, the real
// set-up runs, and the files it loaded are checked.
void match_setup_seen(std::uint8_t* rdram, GuestContext* ctx) {
    match->heap_at_setup.push_back(lw(rdram, heap_live_count));
    ++match->runs;
    match->this_run = 0;
    func_801275C0(rdram, ctx);
    bool loaded = lbu(rdram, shared_moves_at + 31) == 630 % 256 && lbu(rdram, move_animations_at + 63) == 632 % 256;
    for (std::uint32_t k = 0; k < 6; ++k) {
        loaded = loaded && lbu(rdram, answer_rows_at + 720 * k + 719) == (634 + k) % 256;
    }
    match->files_loaded.push_back(loaded);
}

// The match flow's frame as the mode calls it: the real step, and what the test watches of it
// (the frames of a playback and its camera request, slot 0's actions, the start of a replay, the
// HUD's and the name panel's lists).
void match_step_seen(std::uint8_t* rdram, GuestContext* ctx) {
    ++match->steps;
    ++match->this_run;
    const tvn2::RecordAt<tvn2::play::ActorSlot> slot0 = tvn2::play::actor_slot(0);
    const bool playing = (lw(rdram, rp::match_flags) & rp::flag::running) != 0;
    func_80127AA0(rdram, ctx);
    if (playing) {
        if (match->playback_frames++ == 0) {
            match->playback_camera = lhu(rdram, tvn2::play::camera::request);
        }
        match->frame_after_replay = lh(rdram, slot0 + sf::frame);
    } else {
        const auto id = static_cast<std::int16_t>(lh(rdram, slot0 + sf::action));
        if (match->slot0_actions.empty() || match->slot0_actions.back() != id) {
            match->slot0_actions.push_back(id);
        }
        if ((lw(rdram, rp::match_flags) & rp::flag::running) != 0 && match->replay_run == 0) {
            match->replay_run = match->runs; // the recorder has just started a playback
            match->replay_action = id;
            match->replay_frame = lh(rdram, slot0 + sf::frame);
        }
    }
    namespace mh = tvn2::play::match_hud;
    if (match->runs == 1 && match->this_run == hud_check_step) {
        match->hud_body_list = list_at(rdram, lw(rdram, mh::body_layers + tvn2::play::layer_list));
        match->hud_meter_list = list_at(rdram, lw(rdram, mh::meter_layers + tvn2::play::layer_list));
    }
    const auto view = list_at(rdram, lw(rdram, tvn2::play::name_panel::view + tvn2::play::layer_list));
    match->name_panel_most = std::max(match->name_panel_most, view.empty() ? 0 : view.size() - 1);
    for (std::uint32_t k = 0; k < 2; ++k) {
        const auto c = static_cast<std::int32_t>(lw(rdram, tvn2::play::ai::record(k) + tvn2::play::ai::field::command));
        if (c != match->running[k]) {
            match->commands[k].emplace_back(match->this_run, c);
            match->running[k] = c;
        }
    }
    match->highest_state = std::max(match->highest_state, lw(rdram, tvn2::play::match::flow_state));
    for (std::uint32_t k = 0; k < 2; ++k) {
        const tvn2::RecordAt<tvn2::play::ActorSlot> s = tvn2::play::actor_slot(k);
        match->actions.insert(lh(rdram, s + sf::action));
        if (lh(rdram, s + sf::action) == 1) {
            for (const std::uint32_t axis : {0u, 2u}) {
                match->standing_farthest =
                    std::max(match->standing_farthest, std::fabs(lwf(rdram, s + sf::position[axis])));
            }
        }
    }
}
// The engine's model and element services the action step and playback reach, which need
// character models and prop records this scene does not load.
const tvn2_testing::FakeRow engine_fakes[] = {
    TVN2_FAKE_ROW(tvn2::play::replay::routine::show_model, "show model", nullptr),
    TVN2_FAKE_ROW(tvn2::open_animation_at_frame_vram, "restart animation", nullptr),
};

constexpr std::uint32_t backdrop = 0x80500000u; // the fake scene's screen fill node, above the frame buffers

// What the front end leaves for a match: a partner-team match (whose featured moves are replayed)
// of participants 1 and 2 in slots 0 and 1, their partners away; the participants' records (their
// packed definitions all zero), the carried meters and factors, slot k on pad k with every
// button passing its mapping unchanged. Also the engine's animations: every one lasts 8 frames
// but the directed move's, whose landing comes at frame 25.
void hand_over(std::uint8_t* rdram) {
    namespace mr = tvn2::play::match;
    sw(rdram, tvn2::play::match_rule_word, mr::type_bit::partner_team);
    for (std::uint32_t k = 0; k < 4; ++k) {
        sw(rdram, tvn2::play::slot_codes + 4 * k, k < 2 ? 1 + k : 0xFFFFu);
        sw(rdram, mr::pad_indexes + 4 * k, k);
        constexpr std::uint8_t pass_through[9] = {0, 1, 8, 2, 3, 4, 5, 6, 7};
        for (std::uint32_t i = 0; i < 9; ++i) {
            sb(rdram, tvn2::fesave::control_layout_records + 9 * k + i, pass_through[i]);
        }
        const std::uint32_t c = tvn2::play::slot_settings + tvn2::play::slot_setting_bytes * k;
        const std::uint8_t carried[8] = {200, 50, 50, 50, 50, 50, 0, 0};
        for (std::uint32_t i = 0; i < 8; ++i) {
            sb(rdram, c + i, carried[i]);
        }
    }
    guestos::fill_guest(rdram, guestos::sign_extend_addr(tvn2::play::participant_records), 0,
                        2 * tvn2::play::participant_record_size);
    if (computers_play) {
        sb(rdram, tvn2::play::time_limit_code, static_cast<std::uint8_t>(computer_time_limit_code));
        for (std::uint32_t k = 0; k < 2; ++k) {
            sh(rdram, tvn2::play::slot_levels + 2 * k, static_cast<std::uint16_t>(1 + 2 * k));
        }
    }
    tvn2_testing::AnimationTableBuilder animations(rdram, animation_entries, animation_records);
    for (std::int16_t id = 6800; id < 8400; ++id) {
        tvn2_testing::AnimationEntry e;
        e.id = id;
        e.length = id == featured_animation ? 40 : 8;
        e.height_class = 1;
        e.raw[15] = id == featured_animation ? featured_mark : 0;
        // The probe animation, which the placement leaves in each model's stream, cues the camera
        // to present its participant (phase 14: request 33).
        e.raw[0] = id == probe_animation ? 0xE0 : 0;
        animations.add(e);
    }
}

// The mode's entry as the mode loop enters it: the live heap blocks before and after.
void play_mode_entry(std::uint8_t* rdram, GuestContext* ctx) {
    match->heap_before_entry = lw(rdram, heap_live_count);
    hand_over(rdram);
    func_800E6AF0_s5(rdram, ctx);
    match->heap_after_entry = lw(rdram, heap_live_count);
}

// The scene set-up's frame part: the frame system's start and the two view records.
void scene_setup_fake(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800014D0, 480);
    call(rdram, ctx, func_800032E0, cam::view_records, cam::view_records + 8);
    // The fade rectangle, white and opaque, as the real set-up makes it.
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, tvn2::play::fade_rectangle, 5, 0, 0);
    sh(rdram, tvn2::play::fade_level, 255);
    set_stack_arg(rdram, ctx, 4, lbu(rdram, tvn2::play::fade_level + 1));
    call(rdram, ctx, func_8000FCC8, tvn2::play::fade_rectangle, 255, 255, 255);
    call(rdram, ctx, func_80002568, tvn2::play::fade_rectangle);
    for (std::uint32_t v = 0; v < 2; ++v) {
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        set_stack_arg(rdram, ctx, 6, 0);
        call(rdram, ctx, func_8000DF88, cam::view_records + 8 * v, 0, bits_of(400.0f), bits_of(500.0f));
    }
    // A dark backdrop behind the fade, in place of the arena: once the fade-in has taken the fade
    // rectangle out of the draw order, a frame with nothing to draw would give the renderer no task.
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, backdrop, 5, 0, 0);
    set_stack_arg(rdram, ctx, 4, 255);
    call(rdram, ctx, func_8000FCC8, backdrop, 16, 16, 16);
    call(rdram, ctx, func_80002568, backdrop);
    // The HUD and the name panel, as the real set-up makes them for the two participants.
    call(rdram, ctx, func_800EAA28, 2);
    call(rdram, ctx, func_800E8AAC);
    // The participants' animation streams get their two frame buffers, as the engine's animation
    // loader gives them (the placement's reach probe poses the models through them).
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t r = animation_stream(k);
        for (std::uint32_t w = 0; w < 2; ++w) {
            const std::uint32_t b = call(rdram, ctx, func_80000898, frame_buffer_size);
            guestos::fill_guest(rdram, guestos::sign_extend_addr(b), 0, frame_buffer_size);
            sw(rdram, r + anim_stream::buffers + 4 * w, b);
        }
        sb(rdram, r + anim_stream::fresh, 1);
        sh(rdram, r + anim_stream::id, 0xFFFFu);
        sh(rdram, r + anim_stream::frame, 0xFFFFu);
    }
}
void scene_teardown_fake(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80003374);
    call(rdram, ctx, func_8000FE60, tvn2::play::fade_rectangle);
    call(rdram, ctx, func_8000FE60, backdrop);
    call(rdram, ctx, func_800EC85C);
    call(rdram, ctx, func_800E8CAC);
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t w = 0; w < 2; ++w) {
            const std::uint32_t at = animation_stream(k) + anim_stream::buffers + 4 * w;
            call(rdram, ctx, func_80000A00, lw(rdram, at));
            sw(rdram, at, 0);
        }
    }
    ++match->teardowns;
    match->steps_per_run.push_back(match->this_run);
}

class PlayModeOnTheRuntime : public SceneOnTheRuntime {
protected:
    void SetUp() override {
        SceneOnTheRuntime::SetUp();
        match = &seen_match;
        static const InputCallbackTable input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        {
            auto& log = quorix_testing::callback_log();
            std::lock_guard lock(log.mutex);
            log.ports[0].connected = log.ports[3].connected = true;
        }
        quorix_testing::RomBuilder rom = synthetic_rom();
        // The match set-up's files in place of the scene's models of those numbers.
        tvn2_testing::AssetTableBuilder assets = scene_assets();
        // (The synthetic overlay image reaches into the first files: file 629 fills the rest of it.)
        const std::uint32_t image_end = play_rom + (play_image_end - shell_vram) - tvn2::asset_base_rom;
        assets.replace_stored(629, tvn2_testing::Bytes(image_end - assets.position(629), 0));
        assets.replace_stored(630, marked_file(32, 630));
        assets.replace_stored(631, tvn2_testing::Bytes(32, 0));
        assets.replace_stored(633, tvn2_testing::Bytes(32, 0));
        assets.replace_stored(632, marked_file(64, 632));
        for (std::uint32_t k = 0; k < 6; ++k) {
            assets.replace_stored(634 + k, marked_file(720, 634 + k));
        }
        assets.write(rom);
        put_play_image(rom);
        use_rom(rom);
        // The section-5 routines are the real ones; the match flow's set-up and step are watched at
        // their vrams, the scene set-up and teardown and the engine's model services are fakes.
        const quorix::SectionTableEntry& real = table[5];
        play_table.assign(real.funcs, real.funcs + real.num_funcs);
        engine_tables.clear(); // the fakes go into fresh copies of this set-up's tables
        auto put = [this](std::uint32_t vram, NativeFunction fn) {
            if (vram < shell_vram) {
                put_engine(vram, fn);
                return;
            }
            const std::uint32_t offset = vram - shell_vram;
            for (quorix::FunctionTableEntry& e : play_table) {
                if (e.offset == offset) {
                    e.func = fn;
                    return;
                }
            }
            play_table.push_back({fn, offset, 4});
        };
        ASSERT_EQ(quorix::lookup_loaded_function(stand_in_vram), nullptr);
        for (const auto rows : {tvn2_testing::play_fake_table(), tvn2_testing::ring_motion_fake_table(),
                                tvn2_testing::handler_fake_table(), tvn2_testing::action_fake_table(),
                                std::span<const tvn2_testing::FakeRow>(engine_fakes)}) {
            tvn2_testing::TableFakes::instance().install(rows);
            for (const tvn2_testing::FakeRow& row : rows) {
                put(row.vram, row.entry);
            }
        }
        tvn2_testing::stand_in_ids().clear();
        put(stand_in_vram, tvn2_testing::recording_stand_in); // every action without its own handler
        put(tvn2::play::routine::update_model, tvn2_testing::pose_at_placement);
        put(pm::routine::match_setup, match_setup_seen);
        put(pm::routine::match_step, match_step_seen);
        put(pm::routine::scene_setup, scene_setup_fake);
        put(pm::routine::scene_teardown, scene_teardown_fake);
        put(shell_vram, play_mode_entry);
        std::sort(play_table.begin(), play_table.end(),
                  [](const auto& a, const auto& b) { return a.offset < b.offset; });
        for (quorix::SectionTableEntry& s : table) {
            if (s.rom_addr == shell_rom) {
                s.funcs = shell_funcs, s.num_funcs = 1;
            } else if (s.rom_addr == sub_a_rom || s.rom_addr == sub_b_rom) {
                s.funcs = sub_funcs, s.num_funcs = 1;
            } else if (s.rom_addr == play_rom) {
                s.funcs = play_table.data(), s.num_funcs = play_table.size();
            }
        }
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    }
    // A fake in place of the main segment's routine at `vram`, in a copy of its section's table.
    void put_engine(std::uint32_t vram, NativeFunction fn) {
        for (quorix::SectionTableEntry& s : table) {
            if (s.ram_addr >= shell_vram || vram < s.ram_addr || vram >= s.ram_addr + s.size) {
                continue;
            }
            auto& copy = engine_tables[s.index];
            if (copy.empty()) {
                copy.assign(s.funcs, s.funcs + s.num_funcs);
                s.funcs = copy.data();
            }
            for (quorix::FunctionTableEntry& e : copy) {
                if (e.offset == vram - s.ram_addr) {
                    e.func = fn;
                    return;
                }
            }
        }
        FAIL() << "no main-segment routine at " << std::hex << vram;
    }
    void TearDown() override {
        match = nullptr;
        SceneOnTheRuntime::TearDown();
        tvn2_testing::TableFakes::instance().reset();
        guestos::set_input_callbacks(nullptr);
    }
    // Pad 3's buttons for the coming reads, by the 3D steps done so far; what the match showed.
    void at_settled() override {
        const std::uint32_t steps = read_u32(cam::frame_counter);
        if (computers_play) {
            // Pad 4 presses A on every eighth 3D step of the result display, and nothing else.
            const bool shown = read_u32(tvn2::play::match::flow_state) == 4;
            auto& log = quorix_testing::callback_log();
            std::lock_guard lock(log.mutex);
            log.ports[3].buttons = shown && steps % 8 < 2 ? 0x8000 : 0;
            log.ports[0].buttons = 0;
            return;
        }
        const auto it = pad3.find(steps);
        {
            auto& log = quorix_testing::callback_log();
            std::lock_guard lock(log.mutex);
            if (seen_match.runs == 2 && seen_match.this_run >= quit_from_step && quit_start == 0) {
                quit_start = steps;
            }
            const auto quit = quit_start != 0 ? quit_script.find(steps - quit_start) : quit_script.end();
            log.ports[3].buttons = seen_match.runs == 2 ? (quit != quit_script.end() ? quit->second : 0)
                                                        : (it != pad3.end() ? it->second : 0);
            // Pad 1 pushes the stick up once play has begun in the second run: slot 0's directed move.
            log.ports[0].stick_y =
                seen_match.runs == 2 && seen_match.this_run >= 40 && seen_match.this_run < 43 ? 1.0f : 0.0f;
        }
        const std::uint32_t fb = guestos::get_next_framebuffer();
        swaps += fb != last_fb ? 1 : 0;
        last_fb = fb;
        points.push_back({steps, swaps, read_u16(tvn2::play::fade_level), seen_match.runs, seen_match.this_run});
    }

    // The section-5 data of a computer match: both slots of a partner-team match computer-controlled,
    // the time-limit table (code 1: three minutes), the skill of each computer level, and the
    // deciders' chance tables and pick lists: every halfword one of a few named commands in turn, so
    // that each 6-byte list entry, wherever a list starts, has a named command and a threshold (and
    // each chance is a small one), and the draws vary the picks.
    void put_computer_data() {
        namespace mr = tvn2::play::match;
        for (std::uint32_t k = 0; k < 2; ++k) {
            sw(rdram, mr::computer_masks + 4 * k, mr::type_bit::partner_team);
        }
        for (std::uint32_t code = 0; code < 4; ++code) {
            sb(rdram, mr::time_limits + code, static_cast<std::uint8_t>(3 * code));
        }
        for (std::uint32_t level = 0; level < 5; ++level) {
            sw(rdram, tvn2::play::ai::skill_by_level + 4 * level, 200 + 150 * level);
        }
        // The two start 80 apart, in reach of each other's strikes and grapples.
        for (std::uint32_t k = 0; k < 2; ++k) {
            swf(rdram, mr::partner_places + 8 * k, k == 0 ? -40.0f : 40.0f);
        }
        // Every halfword of the chance tables and pick lists is a command whose handler is built, at
        // its named id, drawn in turn from a fixed sequence; so each pick names a command that turns
        // into buttons or stick, and the standing participant's steps start actions from them (with
        // this sequence: walks, posture settles and action 27, which runs the stand-in).
        std::vector<std::uint16_t> built;
        for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
            if (h.id == tvn2_testing::CommandId::named) {
                built.push_back(static_cast<std::uint16_t>(h.command));
            }
        }
        std::mt19937 draw(4); // the engine's output sequence is fixed by the standard
        for (std::uint32_t a = tvn2::play::ai::stances::low::press_chances; a < tvn2::play::ai::command_table; a += 2) {
            sh(rdram, a, built[draw() % built.size()]);
        }
    }

    // The overlay's constants at nominal values, staged in guest memory and written into the
    // image (section 5) and the boot segment (the main segment's tables); the descriptor of the
    // 3D overlay then loads the whole image.
    void put_play_image(quorix_testing::RomBuilder& rom) {
        tvn2_testing::put_play_constants(rdram);
        tvn2::sdf(rdram, cam::k_roll_easing, 0.25);
        tvn2::sdf(rdram, cam::k_roll_radians, 3.14159265358979323846 / 180.0);
        tvn2::sdf(rdram, cam::k_model_threshold, 1e9);
        const double group_constants[] = {0.5, 1.0, 0.05, 1e9, 1e9, 0.1, 1e9, 1e9, 1e9, 1e9, -1e9, 1.0};
        for (std::uint32_t i = 0; i < 12; ++i) {
            tvn2::sdf(rdram, cam::group::k_centre + 8 * i, group_constants[i]);
        }
        for (std::uint32_t j = 0; j < 6; ++j) {
            tvn2::sdf(rdram, cam::group::k_easing + 8 * j, 0.5);
        }
        tvn2::sdf(rdram, tvn2::play::quad_far_edge, 1.0);
        tvn2::sdf(rdram, tvn2::play::count_scale, 7.0);
        tvn2::sdf(rdram, tvn2::play::panel_scale_x, 2.4);
        tvn2::sdf(rdram, tvn2::play::panel_scale_y, 1.8);
        tvn2::sb(rdram, tvn2::play::match_hud::counts_by_participants + 2,
                 2); // the HUD's panel count for two participants
        const std::int8_t growth[7] = {0, 2, 5, 9, 14, 20, 27};
        for (std::uint32_t n = 0; n < 7; ++n) {
            tvn2::sb(rdram, tvn2::play::pause::panel_table + n, static_cast<std::uint8_t>(growth[n]));
        }
        tvn2_testing::put_ring_motion_constants(rdram);
        // A ring 200 from the centre each way, no action zones.
        for (std::uint32_t zone = 0; zone < 16; ++zone) {
            const std::uint32_t e = tvn2::play::ring_zone_table + 16 * zone;
            for (std::uint32_t c = 0; c < 4; ++c) {
                swf(rdram, e + 4 * c, c < 2 ? 200.0f : -200.0f);
            }
        }
        sh(rdram, tvn2::play::action_zone_table, 0xFFFF);
        // The match set-up and placement: empty move lists (fixed, derived and flag lists, and the
        // choice lists, whose words name the fixed list's end marker), the reach probe's plain entry
        // on an animation of the table, and the two active slots of a partner-team match 300 apart
        // (out of grappling reach).
        tvn2_testing::put_empty_move_lists(rdram);
        sh(rdram, tvn2::play::reach_probe_moves + 2 * 14, static_cast<std::uint16_t>(probe_animation));
        for (std::uint32_t k = 0; k < 2; ++k) {
            swf(rdram, tvn2::play::match::partner_places + 8 * k, k == 0 ? -150.0f : 150.0f);
            swf(rdram, tvn2::play::match::partner_places + 8 * k + 4, 0.0f);
        }
        // The action handlers, and the replay's per-slot masks and camera requests.
        for (std::uint32_t a = tvn2::play::action_handler_table; a < tvn2::play::counted_offsets; a += 4) {
            sw(rdram, a, stand_in_vram);
        }
        for (const tvn2_testing::HandlerAt& h : tvn2_testing::computer_match_action_handlers()) {
            sw(rdram, tvn2::play::action_handler_table + 4u * static_cast<std::uint32_t>(h.id), h.vram);
        }
        // The computer's commands: the handlers of AiCommandHandlerTable at their named ids (the
        // real routines of the image), the idle command's handler, which decides, at every other.
        tvn2_testing::put_ai_command_table(rdram, tvn2_testing::idle_command_handler);
        for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
            if (h.id == tvn2_testing::CommandId::named) {
                sw(rdram, tvn2::play::ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
            }
        }
        if (computers_play) {
            put_computer_data();
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            sw(rdram, rp::trigger_masks + 4 * k, 0x10000000u << k);
            sw(rdram, rp::restart_masks + 4 * k, 0x01000000u << k);
            sh(rdram, rp::camera_table + 2 * k, 0);
        }
        for (const std::uint32_t c : {rp::c30, rp::c31, rp::c32, rp::c33}) {
            tvn2::sdf(rdram, c, 1.0);
        }
        // The overlay's jump tables, which its load checks: every entry inside its routine.
        for (const tvn2::ImageJumpTable& t : tvn2::play_overlay_jump_tables()) {
            for (std::uint32_t k = 0; k < t.entries; ++k) {
                sw(rdram, t.table + 4 * k, t.routine);
            }
        }
        for (std::uint32_t a = tvn2::entrypoint_vram; a < tvn2::entrypoint_vram + boot_size; a += 4) {
            if (const std::uint32_t w = lw(rdram, a); w != 0) {
                rom.put_u32(rom_offset(a), w);
            }
        }
        for (std::uint32_t a = shell_vram; a < play_image_end; a += 4) {
            rom.put_u32(play_rom + (a - shell_vram), lw(rdram, a));
        }
        const std::uint32_t d = mode_overlay_table + overlay_descriptor_size * 3;
        rom.put_u32(rom_offset(d + 4), play_rom + (play_image_end - shell_vram));
        guestos::fill_guest(rdram, guestos::sign_extend_addr(guestos::rdram_base_vram), 0, guestos::game_rdram_size);
    }

    MatchSeen seen_match;
    std::vector<quorix::FunctionTableEntry> play_table;
    std::map<std::size_t, std::vector<quorix::FunctionTableEntry>> engine_tables; // by section index
    std::map<std::uint32_t, std::uint16_t> pad3;                                  // 3D steps done -> buttons held
    struct Point {
        std::uint32_t steps; // 3D steps so far
        int swaps;           // frames shown so far
        std::uint16_t fade;  // FadeLevel
        int run, run_steps;  // the match body's run and its match-flow steps
    };
    std::vector<Point> points; // one per settled retrace
    std::uint32_t last_fb = 0;
    std::uint32_t quit_start = 0; // the 3D step at which pad 4's quit begins
    int swaps = 0;                // changes of the framebuffer the display shows next
};

TEST_F(PlayModeOnTheRuntime, AMatchFadesInPausesRestartsReplaysAFeaturedMoveAndReturnsToTheModeLoop) {
    // Pad 4: Start after the fade-in, then down to the restart entry, A, up to "yes", A; in the
    // second run it quits the same way. Pad 1 pushes the stick once play has begun in the second run.
    pad3 = {{40, 0x1000}, {60, 0x0400}, {64, 0x8000}, {68, 0x0800}, {72, 0x8000}};
    const std::vector<Entry> entries = run({0, 0, 0});
    // Pass 1 ran A, B and the real 3D overlay, and the loop came back to A.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].mode, 'A');
    EXPECT_EQ(seen_match.runs, 2); // the restart ran the body again
    EXPECT_EQ(seen_match.teardowns, 2);
    ASSERT_EQ(seen_match.steps_per_run.size(), 2u);
    EXPECT_GT(seen_match.steps_per_run[1], quit_from_step); // the second run ended on the quit
    EXPECT_EQ(read_u32(tvn2::play::match::abandoned), 1u);  // which the match recorded as abandoned
    EXPECT_EQ(seen_match.files_loaded, (std::vector<bool>{true, true}));
    EXPECT_EQ(read_u32(pm::restart_flag), 0u);
    EXPECT_EQ(read_u16(tvn2::play::pause::pad), 3u); // player 4's pause
    // Each run and its teardown leave the heap as they found it, and so does the whole mode.
    ASSERT_EQ(seen_match.heap_at_setup.size(), 2u);
    EXPECT_EQ(seen_match.heap_at_setup[0], seen_match.heap_before_entry);
    EXPECT_EQ(seen_match.heap_at_setup[1], seen_match.heap_before_entry);
    EXPECT_EQ(seen_match.heap_after_entry, seen_match.heap_before_entry);
    EXPECT_EQ(heap_seen[2], seen_match.heap_before_entry);

    // Slot 0 entered (action 0, whose stand-in stands it after six frames of the action; the reset
    // leaves that count, so in the second run at once). Pad 1's stick started its directed move (27)
    // through the standing handler; its landing frame (the animation's mark + 15) started the automatic
    // replay in the recorder, which played the 15 frames before it twice at full speed while the
    // participants stood still, with the playback's camera request cut to from the first frame;
    // then the move went on.
    EXPECT_EQ(seen_match.slot0_actions, (std::vector<std::int16_t>{0, 1, 27, 1}));
    EXPECT_EQ(seen_match.replay_run, 2);
    EXPECT_EQ(seen_match.replay_action, 27);
    EXPECT_EQ(seen_match.replay_frame, featured_mark + 15);
    EXPECT_EQ(read_u32(rp::record + rp::record_field::featured), 0u);
    EXPECT_EQ(read_u32(rp::record + rp::record_field::other), 1u);
    EXPECT_EQ(seen_match.playback_frames, 30);
    EXPECT_EQ(seen_match.frame_after_replay, featured_mark + 15);
    EXPECT_EQ(seen_match.playback_camera, 0xDEu);

    std::vector<Point> first;
    for (const Point& p : points) {
        if (p.run == 1) {
            first.push_back(p);
        }
    }
    ASSERT_GT(first.size(), 100u);
    // The fade-in: from white down, step by step, before the pause.
    EXPECT_GT(first[1].fade, first[20].fade);
    EXPECT_LT(first[60].fade, 32);
    // Every 3D step of both runs submits a frame that is shown (the display is at most one frame
    // behind), and nowhere is more than one frame shown in two retraces.
    const int lag = static_cast<int>(points[2].steps) - points[2].swaps;
    for (std::size_t i = 2; i < points.size(); ++i) {
        SCOPED_TRACE("retrace " + std::to_string(i) + " of the match");
        EXPECT_LE(std::abs(static_cast<int>(points[i].steps) - points[i].swaps - lag), 1);
    }
    for (std::size_t i = 2; i < points.size(); ++i) {
        EXPECT_LE(points[i].swaps - points[i - 2].swaps, 1) << "retrace " << i;
    }
    // While the pause is open the match flow is not stepped.
    int longest = 0, current = 0;
    for (std::size_t i = 1; i < first.size(); ++i) {
        current = first[i].run_steps == first[i - 1].run_steps ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    EXPECT_GT(longest, 20);

    // The HUD and the name panel ran on their own set-ups, with the real captions: the lists of
    // slot 0's panel body and meter frame draw their elements' quads, and the name panel's list
    // drew the band while the camera presented a participant.
    for (const auto* l : {&seen_match.hud_body_list, &seen_match.hud_meter_list}) {
        ASSERT_GE(l->size(), 2u);
        EXPECT_EQ(l->back().first, 0xDE010000u); // the element's geometry
    }
    EXPECT_GT(seen_match.name_panel_most, 0u);
}

// --- Two computer participants on the runtime ------------------------------------------------------
// The same mode and match with both participants under the computer's control from the set-up and a
// three-minute time limit: the computer's slot step, decisions and command handlers (every handler
// AiCommandHandlerTable binds at a named id; the idle command's decision at the others) and the real
// action handlers drive the match to a decision or to its time limit; pad 4 then presses through the
// result display. What the match recorded and the commands each slot was given are compared with
// the record tests/records/play_computer_match.txt; after the command handlers change, rewrite it
// with TVN2_REWRITE_RECORDS=1 (the test then passes and names the file it wrote).

class PlayComputersOnTheRuntime : public PlayModeOnTheRuntime {
protected:
    void SetUp() override {
        computers_play = true;
        PlayModeOnTheRuntime::SetUp();
    }
    void TearDown() override {
        PlayModeOnTheRuntime::TearDown();
        computers_play = false;
    }

    // MatchResultFlags, the MatchResultEntry and each slot's commands, one item a line.
    std::string match_record() const {
        namespace mr = tvn2::play::match;
        namespace ef = mr::entry_field;
        std::ostringstream out;
        out << "result_flags 0x" << std::hex << read_u32(mr::result_flags) << std::dec << "\n";
        out << "result_entries " << read_u16(mr::result_entry_count) << "\n";
        const std::uint32_t e = mr::result_entries;
        out << "entry period " << static_cast<std::int16_t>(read_u16(e + ef::period)) << " minutes "
            << static_cast<std::int16_t>(read_u16(e + ef::minutes)) << " seconds "
            << static_cast<std::int16_t>(read_u16(e + ef::seconds)) << " finishing " << read_u16(e + ef::finishing)
            << " flags 0x" << std::hex << read_u32(e + ef::flags) << std::dec << "\n";
        // The actions the participants went through, and those that ran the stand-in.
        out << "actions";
        for (const std::int16_t a : seen_match.actions) {
            out << " " << a;
        }
        out << "\nstand-in actions";
        for (const std::int16_t a : tvn2_testing::stand_in_ids()) {
            out << " " << a;
        }
        out << "\n";
        // Each slot's history: its length, an FNV-1a hash of every (step, command) in order, the first
        // 32 entries and how often each command was set.
        for (std::uint32_t k = 0; k < 2; ++k) {
            const auto& history = seen_match.commands[k];
            std::uint64_t hash = 0xCBF29CE484222325ull;
            std::map<std::int32_t, int> tally;
            for (const auto& [step, command] : history) {
                for (const std::uint32_t v : {static_cast<std::uint32_t>(step), static_cast<std::uint32_t>(command)}) {
                    for (std::uint32_t b = 0; b < 4; ++b) {
                        hash = (hash ^ ((v >> (8 * b)) & 0xFFu)) * 0x100000001B3ull;
                    }
                }
                ++tally[command];
            }
            out << "slot " << k << " commands " << history.size() << " hash 0x" << std::hex << hash << std::dec
                << "\n  first";
            for (std::size_t i = 0; i < std::min<std::size_t>(history.size(), 32); ++i) {
                out << " " << history[i].first << ":" << history[i].second;
            }
            out << "\n  tally";
            for (const auto& [command, n] : tally) {
                out << " " << command << "=" << n;
            }
            out << "\n";
        }
        return out.str();
    }

    // The guest memory the match leaves that does not depend on when the runtime's threads ran: the
    // front end's match records and the whole play overlay (code, data, BSS and the participants).
    // The bounds are the test's own, rounded out past the records and the participants.
    std::vector<std::uint8_t> match_memory() const {
        std::vector<std::uint8_t> m = read_bytes(0x8009B000u, 0x800A5000u - 0x8009B000u);
        const std::vector<std::uint8_t> overlay = read_bytes(shell_vram, 0x80180000u - shell_vram);
        m.insert(m.end(), overlay.begin(), overlay.end());
        return m;
    }
};

TEST_F(PlayComputersOnTheRuntime, TwoComputerParticipantsPlayToADecisionOrTheTimeLimitAsRecorded) {
    const std::vector<Entry> entries = run({0, 0, 0});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].mode, 'A'); // the mode came back to the loop
    EXPECT_EQ(seen_match.runs, 1);
    EXPECT_EQ(seen_match.teardowns, 1);
    EXPECT_EQ(seen_match.heap_after_entry, seen_match.heap_before_entry);
    EXPECT_LE(seen_match.highest_state, 10u);
    namespace mr = tvn2::play::match;
    EXPECT_NE(read_u8(mr::status) & mr::status_bit::match_over, 0);
    EXPECT_EQ(read_u16(mr::result_entry_count), 1u);
    // Decided at or before the three minutes: the entry's clock is inside the limit.
    const auto minutes = static_cast<std::int16_t>(read_u16(mr::result_entries + mr::entry_field::minutes));
    const auto seconds = static_cast<std::int16_t>(read_u16(mr::result_entries + mr::entry_field::seconds));
    EXPECT_LE(60 * minutes + seconds, 180);
    // The commands' buttons and stick start actions beyond standing (walks at least), and a standing
    // participant's walking step keeps it inside the ring's sides at +-265.
    EXPECT_GT(seen_match.actions.size(), 2u);
    EXPECT_TRUE(seen_match.actions.contains(3)) << "no walk";
    EXPECT_LE(seen_match.standing_farthest, 265.0f);
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_GE(seen_match.commands[k].size(), 10u) << "slot " << k << " decides through the match";
        for (const auto& [step, command] : seen_match.commands[k]) {
            EXPECT_TRUE(command >= 0 && command < tvn2::play::ai::command_count) << step << " " << command;
        }
    }

    const std::string record = match_record();
    const std::string path = std::string(TVN2_TEST_RECORDS_DIR) + "/play_computer_match.txt";
    if (std::getenv("TVN2_REWRITE_RECORDS") != nullptr) {
        std::ofstream(path) << record;
        std::cout << "rewrote " << path << "\n";
    } else {
        std::ifstream in(path);
        ASSERT_TRUE(in) << "no record at " << path << " (TVN2_REWRITE_RECORDS=1 writes it)";
        std::stringstream stored;
        stored << in.rdbuf();
        EXPECT_EQ(record, stored.str()) << "TVN2_REWRITE_RECORDS=1 rewrites the record after a deliberate change";
    }

    const std::vector<std::uint8_t> first = match_memory();
    TearDown();
    seen_match = MatchSeen{};
    SetUp();
    run({0, 0, 0});
    EXPECT_EQ(match_record(), record);
    EXPECT_TRUE(match_memory() == first);
}

} // namespace

// The front-end shell on the engine's and the front end's own routines, with recording stand-ins
// of the sub-overlay: one whole pass in its order, seen from the sub-overlay's entries, with the
// heap left as found, the frame build's timing and depth average, the controller step's
// auto-repeat, port count, copy and merge, and the looping sound on the sound driver. The frame
// thread's queues are pre-filled so that the hand-overs return at once; the pass on the real frame
// thread is the end-to-end test's.
#include "support/frontend_fixtures.h"
#include "support/save_fixture.h"
#include "support/sound_test_support.h"
#include "tvn2_cartridge_data/arena_tables.h"

#include "tvn2/arena.h"
#include "tvn2/controllers.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"
#include "tvn2/scene.h"
#include "tvn2/sdk.h"
#include "tvn2/sound_glue.h"
#include "tvn2/text.h"
#include "tvn2_testing/fake_routines.h"

#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using tvn2_test::fakes;
namespace pc = tvn2::controllers::pad;

constexpr std::uint32_t queue_buffers = 0x80690000u;
constexpr std::uint32_t arena_tables = 0x806E0000u;

// Stand-ins of routines in the overlays.
template <std::uint32_t... V> void install_all(tvn2_testing::FakeRoutines& f) {
    (f.install<V>(), ...);
}

class FrontEndShell : public tvn2_test::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        auto& f = fakes();
        install_all<sub_overlay_init, sub_overlay_step, sub_overlay_exit>(f);
        // The menus' slot routine that the display slots call each frame.
        install_all<shell::menu::slot_update>(f);
        // The scene's files and tables: the arena, the props and their part lists.
        tvn2_test::asset_files() = tvn2_test::scene_files();
        tvn2_test::serve_asset_files(rdram);
        tvn2_test::put_arena_tables(rdram, arena_tables);
        tvn2_test::put_prop_part_lists(rdram);
        hold_pad_reads();
        // The frame thread's queues with room for every hand-over of a test, answers ready.
        run(osCreateMesgQueue, {frame_request_queue, queue_buffers, 64});
        run(osCreateMesgQueue, {frame_answer_queue, queue_buffers + 0x100, 64});
        for (int i = 0; i < 64; ++i) {
            guestos::send_message(rdram, frame_answer_queue, 0, 0);
        }
        write_u32(loop_sound_handle, 0xFFFFFFFFu);
        // The draw-record pool that the frame system's one-time start leaves: the stage's nodes
        // take their records from it.
        write_u32(draw_record_pool_word, run(func_80000898, {draw_record_capacity * draw_record::size}));
    }
    // Pad reads are skipped while the access lock is held; tests write PadState themselves. (The
    // save start-up of the shell's set-up releases the lock.)
    void hold_pad_reads() { write_u8(controllers::si_lock_held, 1); }
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    std::uint16_t fire() const { return tvn2::lhu(rdram, pad_copy + pc::fire); }
    std::vector<std::uint8_t> pool_passes() const {
        const std::uint32_t pool = read_u32(stage::first_pool_node_word);
        return {read_u8(pool + scene_node::kind), read_u8(pool + scene_node::size + scene_node::kind)};
    }
};

// What the pass had done when the sub-overlay was entered.
struct PassState {
    bool animation_table = false, save_image = false, list_blocks = false, scene_slots = false;
    bool scene_resources = false, streaming = false, props = false, ropes = false, arena = false;
    bool actors = false, lighting_mode_1 = false, arena_hidden = false;
    bool operator==(const PassState&) const = default;
};
PassState pass_state(const std::uint8_t* rdram) {
    const auto w = [&](std::uint32_t a) { return guestos::load_u32(rdram, guestos::sign_extend_addr(a)); };
    const auto b = [&](std::uint32_t a) { return guestos::load_u8(rdram, guestos::sign_extend_addr(a)); };
    PassState s;
    s.animation_table = w(animation_table_pending) == 0 && w(animation_table_pointer) != 0;
    s.save_image = w(fesave::image_pointer_copy) != 0;
    s.list_blocks = w(shell::lists::compact_word) != 0;
    s.scene_slots = w(shell::slots_word) != 0;
    s.scene_resources = w(scene_resource_state) == 1;
    s.streaming = w(animation_info_pointer) != 0;
    s.props = w(prop_list_results) != 0;
    s.ropes = w(rope_object(0) + scene_node::first_record) != 0 || w(rope_object(0) + scene_node::display_list) != 0;
    s.arena = guestos::load_u16(rdram, guestos::sign_extend_addr(arena_variant)) != 0xFFFFu;
    s.actors = true;
    for (std::uint32_t a = 0; a < 4; ++a) {
        s.actors = s.actors &&
                   guestos::load_u16(rdram, guestos::sign_extend_addr(tvn2::slot_character_ids + 2 * a)) == 0 &&
                   b(actor_node(a, 1) + scene_node::kind) == 128;
    }
    s.lighting_mode_1 = guestos::load_u16(rdram, guestos::sign_extend_addr(greyscale_flag)) == 0;
    s.arena_hidden = (b(fixed_node(0) + scene_node::kind) & 0x80u) != 0;
    return s;
}

TEST_F(FrontEndShell, APassRunsSetUpFramesReleasesAndTeardownInOrder) {
    run(func_80000898, {64}); // the heap in use before the pass
    const std::uint32_t live = read_u32(heap_live_count);
    // The animation table is built once per power-on; marks the routines of the scene set-up
    // overwrite.
    write_u32(animation_table_pending, 1);
    write_u16(arena_variant, 0xFFFF);
    write_u16(greyscale_flag, 1);
    for (std::uint32_t a = 0; a < 4; ++a) {
        write_u16(tvn2::slot_character_ids + 2 * a, 0x7777);
    }
    PassState at_init, at_first_step, at_exit;
    int steps = 0;
    fakes().on_call(sub_overlay_init, [&](std::uint8_t* r, GuestContext*) {
        at_init = pass_state(r);
        return 0u;
    });
    fakes().on_call(sub_overlay_step, [&](std::uint8_t* r, GuestContext*) {
        if (++steps == 1) {
            at_first_step = pass_state(r);
        }
        return steps == 6 ? 1u : 0u;
    });
    fakes().on_call(sub_overlay_exit, [&](std::uint8_t* r, GuestContext*) {
        at_exit = pass_state(r);
        return 0u;
    });
    run(func_800E6AF0_s2);

    // The shell's set-up runs before the sub-overlay's init, the scene set-up after it.
    PassState setup;
    setup.animation_table = setup.save_image = setup.list_blocks = true;
    EXPECT_EQ(at_init, setup);
    PassState scene = setup;
    scene.scene_slots = scene.scene_resources = scene.streaming = scene.props = scene.ropes = scene.arena = true;
    scene.actors = scene.lighting_mode_1 = scene.arena_hidden = true;
    EXPECT_EQ(at_first_step, scene);
    // The sub-overlay's exit comes before the releases.
    EXPECT_EQ(at_exit, scene);
    // Everything the pass set up is released; the animation table lives on.
    const PassState end = pass_state(rdram);
    EXPECT_FALSE(end.save_image);
    EXPECT_FALSE(end.list_blocks);
    EXPECT_FALSE(end.scene_resources);
    // Five frames built, the sixth step ends the pass: the stage stepped five times.
    EXPECT_EQ(read_u32(stage::parity), 1u);
    EXPECT_EQ(fakes().calls_to(sub_overlay_init).size(), 1u);
    EXPECT_EQ(fakes().calls_to(sub_overlay_step).size(), 6u);
    EXPECT_EQ(fakes().calls_to(sub_overlay_exit).size(), 1u);
    EXPECT_EQ(read_u32(shell_frame_counter), 6u);
    EXPECT_EQ(read_u32(frames_submitted), 5u);
    EXPECT_EQ(read_u32(frame_slot_index), 1u);
    EXPECT_EQ(read_u32(control_pad_selector_seen), 0u);
    EXPECT_EQ(read_u32(scene_participants), 0xFFFFFFFFu);
    EXPECT_EQ(read_u8(light_byte_2), 64u);
    // Everything the pass took went back but the animation table, which lives until power-off.
    EXPECT_EQ(read_u32(heap_live_count), live + 1);
}

TEST_F(FrontEndShell, TheFrameBuildTimesFramesAndAveragesThePresentActorsDepth) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    run(func_800FC3B0); // the display slots' block, as the scene set-up leaves it
    // Actor 0 at depth 100.7, actor 1 hidden, actor 2 at 50, actor 3 without a display object.
    const std::uint32_t objects = 0x806A0000u;
    for (std::uint32_t a = 0; a < 3; ++a) {
        write_u32(tvn2::actor_records + actor_record_bytes * a + actor_display_object, objects + 0x40 * a);
    }
    write_u32(objects + display_object_depth, bits_of(100.7f));
    write_u32(objects + 0x40 + display_object_depth, bits_of(10.0f));
    // The display slots give each actor its part display: actor 1's hides it.
    for (std::uint32_t a = 0; a < 4; ++a) {
        sh(rdram, shell::display_slot(rdram, a) + shell::slot::part_display, a == 1 ? 0x80 : 0);
    }
    write_u32(objects + 0x80 + display_object_depth, bits_of(50.0f));
    write_u16(offset_direction, 0xFFFE);
    // A stage scene of two placements on pool nodes whose draw records hold view depths 74.5
    // and 75 after the depth sort (which keeps them: the nodes are not in the DrawTable).
    const std::uint32_t pool = 0x806B0000u, placements = 0x806C0000u, records = 0x806C1000u;
    write_u32(stage::first_pool_node_word, pool);
    write_u32(stage::current_placements, placements);
    for (std::uint32_t k = 0; k < 2; ++k) {
        write_u8(placements + 16 * k + stage::placement::count, 1);
        write_u32(pool + scene_node::size * k + scene_node::first_record, records + 0x100 * k);
        write_f32(records + 0x100 * k + draw_record::depth, k == 0 ? 74.5f : 75.0f);
    }

    struct Case {
        std::int64_t ms;
        std::uint32_t frames;
    } cases[] = {{25, 2}, {8, 0}, {17, 1}};
    for (const Case& k : cases) {
        run(func_800E6E18);
        clock.advance(k.ms * 1'000'000);
        run(func_800E6E60);
        EXPECT_EQ(read_u32(elapsed_video_frames), k.frames) << k.ms << " ms";
    }
    EXPECT_EQ(read_u32(shell_time_us + 4) - read_u32(shell_prev_time_us + 4), 17000u);
    EXPECT_EQ(read_u32(frames_submitted), 3u);
    // The stage's layering got the average 75: a placement at view depth 74.5 is near (pass
    // 6), one at 75 is not (pass 0).
    EXPECT_EQ(pool_passes(), (std::vector<std::uint8_t>{6, 0}));

    // Nobody present: the depth is the largest value, so both are near.
    write_u32(tvn2::actor_records + actor_display_object, 0);
    write_u32(tvn2::actor_records + 2 * actor_record_bytes + actor_display_object, 0);
    run(func_800E6E60);
    EXPECT_EQ(pool_passes(), (std::vector<std::uint8_t>{6, 6}));
}

TEST_F(FrontEndShell, ControllerStepRepeatsCopiesAndMerges) {
    constexpr std::uint16_t a = 0x8000;
    constexpr std::uint16_t b = 0x4000;
    run(func_800E6BA0); // the fixed values; every repeat counter 0
    hold_pad_reads();
    struct Frame {
        std::int32_t selector;
        tvn2_test::PadStates pads;
        std::uint16_t fire;
        std::uint16_t held;
        std::int8_t stick_x;
        std::int32_t pad_count;
    };
    auto ports = [] { return tvn2_test::PadStates().present(0); };
    std::vector<Frame> frames;
    // A held button fires on frames 0, 6, 9 and 12 after the press.
    frames.push_back({0, ports().held(0, a).pressed(0, a), a, a, 0, 1});
    for (int f = 1; f <= 12; ++f) {
        frames.push_back({0, ports().held(0, a), (f == 6 || f == 9 || f == 12) ? a : std::uint16_t{0}, a, 0, 1});
    }
    // Released, then pressed again: it fires at once.
    frames.push_back({0, ports(), 0, 0, 0, 1});
    frames.push_back({0, ports().held(0, a).pressed(0, a), a, a, 0, 1});
    frames.push_back({0, ports().held(0, a), 0, a, 0, 1});
    // Selector 2 with port 2 absent: its zero record is copied, port 0's bits still arrive.
    frames.push_back({2, ports().held(0, b).pressed(0, b), b, b, 0, 1});
    // Ports 0 and 2 present: one leading port, so the merge takes port 0 alone.
    frames.push_back({5, ports().present(2).held(2, a).stick(0, 20, 0).stick(2, -90, 0), 0, 0, 20, 1});
    // Sticks 20 and -20 merge to -20, 30 and -20 to 30.
    frames.push_back({4, ports().present(1).stick(0, 20, 5).stick(1, -20, -5), 0, 0, -20, 2});
    frames.push_back({4, ports().present(1).stick(0, 30, 0).stick(1, -20, 0), 0, 0, 30, 2});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        write_u32(controlling_port, static_cast<std::uint32_t>(f.selector));
        f.pads.write(rdram);
        run(func_800E7318);
        EXPECT_EQ(fire(), f.fire) << "frame " << i;
        EXPECT_EQ(tvn2::lhu(rdram, pad_copy + pc::held), f.held) << "frame " << i;
        EXPECT_EQ(static_cast<std::int8_t>(tvn2::lbu(rdram, pad_copy + pc::stick_x)), f.stick_x) << "frame " << i;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(shell_pad_count)), f.pad_count) << "frame " << i;
    }
    // The copy of a selected port carries its status link; the merge leaves word +0 as it was.
    EXPECT_EQ(tvn2::lw(rdram, pad_copy + pc::status_entry), controller_status_records + 8);
}

TEST_F(FrontEndShell, ASelectorChangeClearsEveryRepeatCounter) {
    run(func_800E6BA0);
    hold_pad_reads();
    write_u32(controlling_port, 0);
    for (int f = 0; f < 2; ++f) { // held from 0: counters -1, then 1
        tvn2_test::PadStates().present(0).present(1).held(0, 0xFFFF).held(1, 0x00FF).write(rdram);
        run(func_800E7318);
    }
    EXPECT_NE(read_bytes(pad_repeat_counters, 64), std::vector<std::uint8_t>(64, 0));
    write_u32(controlling_port, 1);
    tvn2_test::PadStates().present(0).present(1).write(rdram);
    run(func_800E7318);
    EXPECT_EQ(read_bytes(pad_repeat_counters, 64), std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(read_u32(control_pad_selector_seen), 1u);
}

// The looping sound on the real sound driver: request 1039 is remapped to sound 3.
class ShellSound : public sound_testing::SoundDriverTest {
protected:
    void SetUp() override {
        SoundDriverTest::SetUp();
        tvn2_testing::Bytes held = sound_testing::full_envelope();
        held.insert(held.end(), {0x3C, 0x7F, tvn2_testing::cmd::end});
        load_sounds(std::vector<tvn2_testing::Sound>(8, tvn2_testing::Sound{held, 0}));
        write_u16(sfx::remap_table + 2 * (shell_sound_id - 1025), 3);
        write_u32(loop_sound_handle, 0xFFFFFFFFu);
    }
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // The channels playing sound 3, with their volume and fade.
    struct Playing {
        std::uint32_t handle, volume, fade;
        bool operator==(const Playing&) const = default;
    };
    std::vector<Playing> playing() const {
        std::vector<Playing> out;
        for (std::uint32_t i = 4; i < 28; ++i) {
            if (field32(i, sound::ch::position) != 0 && field16(i, sound::ch::sound_id) == 3) {
                out.push_back(
                    {field32(i, sound::ch::handle), field16(i, sound::ch::volume), field32(i, sound::ch::fade)});
            }
        }
        return out;
    }
};

TEST_F(ShellSound, TheLoopingSoundStartsOnceSetsItsClampedVolumeAndStops) {
    EXPECT_EQ(run(func_800E70FC, {200}), 1u);
    const std::uint32_t h = read_u32(loop_sound_handle);
    ASSERT_NE(h, 0xFFFFFFFFu);
    ASSERT_NE(h, 0u);
    const std::uint32_t none = 0xFFFFFFFFu;
    EXPECT_EQ(playing(), (std::vector<Playing>{{h, 127, none}}));
    EXPECT_EQ(run(func_800E70FC, {0xFFFFFFFFu}), 1u); // a negative level keeps the volume, no second start
    EXPECT_EQ(read_u32(loop_sound_handle), h);
    EXPECT_EQ(playing(), (std::vector<Playing>{{h, 127, none}}));
    write_u32(loop_sound_volume, 50);
    run(func_800E70FC, {0xFFFFFFFFu});
    EXPECT_EQ(playing(), (std::vector<Playing>{{h, 50, none}}));
    EXPECT_EQ(run(func_800E70FC, {0}), 0xFFFFFFFFu);
    EXPECT_EQ(playing(), (std::vector<Playing>{{h, 50, 2}})); // fading out over two updates
    EXPECT_EQ(read_u32(loop_sound_handle), 0xFFFFFFFFu);
    EXPECT_EQ(run(func_800E70FC, {0}), 0u);
    run(func_800E70C4, {0xFFFFFFFFu, 90}); // no handle: nothing changes
    EXPECT_EQ(playing(), (std::vector<Playing>{{h, 50, 2}}));
}

} // namespace

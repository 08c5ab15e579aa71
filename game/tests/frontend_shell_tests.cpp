// The front-end shell against recording stand-ins of the sub-overlay, the engine and the later
// front-end routines: one whole pass in its order with the heap left as found, the frame build's
// timing and depth average, the controller step's auto-repeat, port count, copy and merge, and the
// looping sound. The frame thread's queues are pre-filled so that the hand-overs return at once;
// the pass on the real frame thread is the end-to-end test's.
#include "support/frontend_fixtures.h"

#include "tvn2/controllers.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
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
using tvn2_testing::recorded;
using tvn2_testing::RecordedCall;
namespace pc = tvn2::frontend::pad_copy_field;

constexpr std::uint32_t queue_buffers = 0x80690000u;

// Every routine the shell reaches through the function lookup.
template <std::uint32_t... V> void install_all(tvn2_testing::FakeRoutines& f) {
    (f.install<V>(), ...);
}

class FrontEndShell : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        quorix::clear_loaded_sections();
        auto& f = fakes();
        f.reset();
        install_all<sub_overlay_init, sub_overlay_step, sub_overlay_exit, engine::animation_table_start,
                    engine::streaming_start, engine::streaming_stop, engine::actor_setup, engine::actor_release,
                    engine::actor_part_display, engine::lighting_mode, engine::play_sound, engine::stop_sound,
                    engine::music_step, engine::scene_sprites_start, engine::scene_sprites_release,
                    engine::scene_triangle_lists, engine::scene_objects_build, engine::scene_camera_object,
                    engine::scene_objects_release, engine::scene_effect_start, engine::effect_objects_start,
                    engine::effect_objects_step, engine::effect_objects_release, engine::reference_points,
                    engine::overlay_elements_start, engine::overlay_elements_release, engine::scene_objects_step,
                    engine::set_handle_volume>(f);
        install_all<later::character_records_load, later::save_image_setup, later::save_image_release,
                    later::save_scene_setup, later::save_scene_teardown, later::display_slot_frame, later::model_step,
                    later::data_start, later::data_release>(f);
        // The text system's and the character data's asset files: all empty.
        tvn2_test::install_asset_rom(rdram, {});
        // Pad reads are skipped while the access lock is held; tests write PadState themselves.
        write_u8(controllers::si_lock_held, 1);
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
    void TearDown() override {
        fakes().reset();
        quorix::clear_loaded_sections();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    static tvn2_testing::FakeRoutines& fakes() { return tvn2_testing::FakeRoutines::instance(); }
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // The calls to the given routines only, in order.
    std::vector<RecordedCall> calls_among(std::initializer_list<std::uint32_t> vrams) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : fakes().calls()) {
            if (std::find(vrams.begin(), vrams.end(), c.vram) != vrams.end()) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::uint16_t fire() const { return read_u16(pad_copy + pc::fire); }
    std::vector<std::uint8_t> pool_passes() const {
        const std::uint32_t pool = read_u32(stage::first_pool_node_word);
        return {read_u8(pool + scene_node::kind), read_u8(pool + scene_node::size + scene_node::kind)};
    }
};

TEST_F(FrontEndShell, APassRunsSetUpFramesReleasesAndTeardownInOrder) {
    run(func_80000898, {64}); // the heap in use before the pass
    const std::uint32_t live = read_u32(heap_live_count);
    int steps = 0;
    fakes().on_call(sub_overlay_step, [&steps](std::uint8_t*, GuestContext*) { return ++steps == 6 ? 1u : 0u; });
    run(func_800E6AF0_s2);

    using namespace engine;
    using namespace later;
    const std::vector<RecordedCall> setup = {
        recorded(animation_table_start),  recorded(music_step, 0xFFFFFFFFu), recorded(data_start),
        recorded(save_image_setup),       recorded(character_records_load),  recorded(sub_overlay_init),
        recorded(scene_sprites_start, 1), recorded(streaming_start),         recorded(save_scene_setup),
        recorded(overlay_elements_start)};
    const std::vector<RecordedCall>& all = fakes().calls();
    ASSERT_GE(all.size(), setup.size());
    EXPECT_EQ(std::vector<RecordedCall>(all.begin(), all.begin() + 10), setup);
    const std::vector<RecordedCall> actors = calls_among({actor_setup, actor_part_display});
    ASSERT_EQ(actors.size(), 8u);
    EXPECT_EQ(actors[6], recorded(actor_setup, 3));
    EXPECT_EQ(actors[7], recorded(actor_part_display, 3, 128));
    EXPECT_EQ(calls_among({effect_objects_start, scene_objects_build, lighting_mode, scene_effect_start}),
              (std::vector<RecordedCall>{recorded(effect_objects_start), recorded(scene_objects_build, 2),
                                         recorded(lighting_mode, 1), recorded(scene_effect_start)}));
    // Five frames built, the sixth step ends the pass: the stage stepped five times.
    EXPECT_EQ(fakes().calls_to(model_step).size(), 5u);
    EXPECT_EQ(read_u32(stage::parity), 1u);
    EXPECT_EQ(calls_among({sub_overlay_exit, save_image_release, data_release, actor_release, overlay_elements_release,
                           streaming_stop, effect_objects_release, scene_objects_release, save_scene_teardown,
                           scene_sprites_release}),
              (std::vector<RecordedCall>{recorded(sub_overlay_exit), recorded(save_image_release),
                                         recorded(data_release), recorded(actor_release, 0), recorded(actor_release, 1),
                                         recorded(actor_release, 2), recorded(actor_release, 3),
                                         recorded(overlay_elements_release), recorded(streaming_stop),
                                         recorded(effect_objects_release), recorded(scene_objects_release),
                                         recorded(save_scene_teardown), recorded(scene_sprites_release)}));
    EXPECT_EQ(fakes().calls_to(sub_overlay_step).size(), 6u);
    EXPECT_EQ(read_u32(shell_frame_counter), 6u);
    EXPECT_EQ(read_u32(frames_submitted), 5u);
    EXPECT_EQ(read_u32(frame_slot_index), 1u);
    EXPECT_EQ(read_u32(control_pad_selector_seen), 0u);
    EXPECT_EQ(read_u32(model_step_words), 0xFFFFFFFFu);
    EXPECT_EQ(read_u8(setup_byte_64), 64u);
    EXPECT_EQ(read_u32(heap_live_count), live); // everything the pass took went back
}

TEST_F(FrontEndShell, TheFrameBuildTimesFramesAndAveragesThePresentActorsDepth) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    // Actor 0 at depth 100.7, actor 1 hidden, actor 2 at 50, actor 3 without a display object.
    const std::uint32_t objects = 0x806A0000u;
    for (std::uint32_t a = 0; a < 3; ++a) {
        write_u32(actor_records + actor_record_bytes * a + actor_display_object, objects + 0x40 * a);
    }
    write_u32(objects + display_object_depth, bits_of(100.7f));
    write_u32(objects + 0x40 + display_object_depth, bits_of(10.0f));
    write_u8(actor_records + actor_record_bytes + actor_hidden_byte, 0x80);
    write_u32(objects + 0x80 + display_object_depth, bits_of(50.0f));
    write_u16(depth_mode_half, 0xFFFE);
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
    write_u32(actor_records + actor_display_object, 0);
    write_u32(actor_records + 2 * actor_record_bytes + actor_display_object, 0);
    run(func_800E6E60);
    EXPECT_EQ(pool_passes(), (std::vector<std::uint8_t>{6, 6}));
}

TEST_F(FrontEndShell, ControllerStepRepeatsCopiesAndMerges) {
    constexpr std::uint16_t a = 0x8000;
    constexpr std::uint16_t b = 0x4000;
    run(func_800E6BA0); // the fixed values; every repeat counter 0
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
        write_u32(control_pad_selector, static_cast<std::uint32_t>(f.selector));
        f.pads.write(rdram);
        run(func_800E7318);
        EXPECT_EQ(fire(), f.fire) << "frame " << i;
        EXPECT_EQ(read_u16(pad_copy + pc::held), f.held) << "frame " << i;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(pad_copy + pc::stick_x)), f.stick_x) << "frame " << i;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(shell_pad_count)), f.pad_count) << "frame " << i;
    }
    // The copy of a selected port carries its status link; the merge leaves word +0 as it was.
    EXPECT_EQ(read_u32(pad_copy + pc::status_entry), controllers::status + 8);
}

TEST_F(FrontEndShell, ASelectorChangeClearsEveryRepeatCounter) {
    run(func_800E6BA0);
    write_u32(control_pad_selector, 0);
    for (int f = 0; f < 2; ++f) { // held from 0: counters -1, then 1
        tvn2_test::PadStates().present(0).present(1).held(0, 0xFFFF).held(1, 0x00FF).write(rdram);
        run(func_800E7318);
    }
    EXPECT_NE(read_bytes(pad_repeat_counters, 64), std::vector<std::uint8_t>(64, 0));
    write_u32(control_pad_selector, 1);
    tvn2_test::PadStates().present(0).present(1).write(rdram);
    run(func_800E7318);
    EXPECT_EQ(read_bytes(pad_repeat_counters, 64), std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(read_u32(control_pad_selector_seen), 1u);
}

TEST_F(FrontEndShell, TheLoopingSoundStartsOnceSetsItsClampedVolumeAndStops) {
    fakes().answer(engine::play_sound, 7);
    EXPECT_EQ(run(func_800E70FC, {200}), 1u);
    EXPECT_EQ(run(func_800E70FC, {0xFFFFFFFFu}), 1u); // a negative level keeps the volume
    EXPECT_EQ(fakes().calls_to(engine::play_sound), (std::vector<RecordedCall>{recorded(engine::play_sound, 1039)}));
    EXPECT_EQ(fakes().calls_to(engine::set_handle_volume),
              (std::vector<RecordedCall>{recorded(engine::set_handle_volume, 7, 127),
                                         recorded(engine::set_handle_volume, 7, 127)}));
    EXPECT_EQ(run(func_800E70FC, {0}), 0xFFFFFFFFu);
    EXPECT_EQ(fakes().calls_to(engine::stop_sound), (std::vector<RecordedCall>{recorded(engine::stop_sound, 7)}));
    EXPECT_EQ(read_u32(loop_sound_handle), 0xFFFFFFFFu);
    EXPECT_EQ(run(func_800E70FC, {0}), 0u);
    run(func_800E70C4, {0xFFFFFFFFu, 50});
    EXPECT_EQ(fakes().calls_to(engine::set_handle_volume).size(), 2u);
}

} // namespace

// The 3D play mode's entry and frame loop with a fake match flow and scene set-up: the real 3D
// step, fades, pause screen, controllers' rumble, music request and frame requests (the
// frame thread's queues pre-filled so that every hand-over returns at once). Pads are scripted
// frame by frame from the match flow's camera mask, which the 3D step's camera step asks once per
// frame; the match flow's fake sets the decided flag and the leave bit on the frames a test asks
// for.
#include "support/play_screen_fixture.h"

#include "tvn2/controllers.h"
#include "tvn2/frame_system.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/sound_effects.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tvn2_test {
namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2::play::mode;
namespace mr = tvn2::play::mode::routine;

constexpr std::uint32_t queue_buffers = 0x80690000u;

// What the fakes of the match flow and the 3D step do, frame by frame (frames count 3D steps).
struct Script {
    std::map<int, std::vector<std::pair<std::uint32_t, std::uint16_t>>> pads; // frame -> (pad, pressed)
    int leave_at_step = -1;      // match-flow step that sets the leave bit (1-based, per run)
    int decide_at_step = -1;     // match-flow step that sets MatchDecidedFlag
    int frames = 0;              // 3D steps so far
    std::uint32_t last_step = 0; // the 3D step counter at the last counted step
    int match_steps = 0;         // match-flow steps of this run
    int runs = 0;
    std::int16_t track = -1;              // the participant music track the match flow keeps
    bool pause_lock = false;              // the match flow holds PauseLockFlag
    std::vector<std::int16_t> music_seen; // music request word seen at each 3D step
    std::vector<std::int16_t> step_args;  // at each 3D step: the argument of the step before
};
Script* script = nullptr;

void match_step_fake(std::uint8_t* rdram, GuestContext*) {
    ++script->match_steps;
    tvn2::sh(rdram, tvn2::play::camera::record + tvn2::play::camera::field::track,
             static_cast<std::uint16_t>(script->track));
    if (script->pause_lock) {
        tvn2::sh(rdram, tvn2::play::pause_lock_flag, 1); // the HUD's frame step clears it
    }
    if (script->match_steps == script->decide_at_step) {
        tvn2::sh(rdram, tvn2::play::match_decided_flag, 1);
    }
    if (script->match_steps == script->leave_at_step) {
        tvn2::sh(rdram, tvn2::play::match_state_flags, leave_bit);
    }
}

void match_setup_fake(std::uint8_t* rdram, GuestContext*) {
    ++script->runs;
    script->match_steps = 0;
    tvn2::sh(rdram, tvn2::play::match_state_flags, 0);
    tvn2::sh(rdram, tvn2::play::match_decided_flag, 0);
    tvn2::sh(rdram, tvn2::play::fade_level, 255);
}

// The match flow's camera mask, asked by the camera step of every 3D step: counts the frame,
// notes the last step's argument and the music request and presses this frame's buttons. No slot
// is framed.
void camera_mask_hook(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, 0);
    // The pair camera asks again within the same step: only the step's first ask counts.
    const std::uint32_t step = tvn2::lw(rdram, tvn2::play::camera::frame_counter);
    if (script->frames != 0 && step == script->last_step) {
        return;
    }
    script->last_step = step;
    ++script->frames;
    // The rumble's suspend word holds what the last 3D step was given (the pause result; the
    // decided flag is clear in these tests).
    script->step_args.push_back(tvn2::lh(rdram, tvn2::sfx::rumble_suspend));
    script->music_seen.push_back(tvn2::lh(rdram, tvn2::sfx::music_request));
    for (std::uint32_t pad = 0; pad < 4; ++pad) {
        tvn2::sh(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed, 0);
    }
    const auto it = script->pads.find(script->frames);
    if (it != script->pads.end()) {
        for (const auto& [pad, pressed] : it->second) {
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed, pressed);
        }
    }
}

class PlayMode : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        fakes().install(tvn2_testing::play_mode_fake_table());
        script = &script_;
        quorix::add_loaded_function(mr::match_setup, match_setup_fake);
        quorix::add_loaded_function(mr::match_step, match_step_fake);
        quorix::add_loaded_function(tvn2::play::camera::routine::camera_mask, camera_mask_hook);
        const std::int8_t growth[7] = {0, 2, 5, 9, 14, 20, 27};
        for (std::uint32_t n = 0; n < 7; ++n) {
            write_u8(pause::panel_table + n, static_cast<std::uint8_t>(growth[n]));
        }
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored({0, 0});
        start_assets(assets);
        write_u8(tvn2::controllers::si_lock_held, 1);
        run(osCreateMesgQueue, {tvn2::frame_request_queue, queue_buffers, 64});
        run(osCreateMesgQueue, {tvn2::frame_answer_queue, queue_buffers + 0x100, 64});
        for (int i = 0; i < 64; ++i) {
            guestos::send_message(rdram, tvn2::frame_answer_queue, 0, 0);
        }
        for (std::uint32_t t = 0; t < 32; ++t) {
            write_u16(tvn2::sfx::music_tracks + 2 * t, 0xFFFF); // requests are kept, nothing is played
        }
        write_u8(default_music, 5);
    }
    void TearDown() override {
        script = nullptr;
        ScreenFixture::TearDown();
    }
    void enter() { run(func_800E6AF0_s5); }
    int calls(std::uint32_t vram) const { return static_cast<int>(fakes().calls_to(vram).size()); }
    void press(int frame, std::uint32_t pad, std::uint16_t buttons) { script_.pads[frame].push_back({pad, buttons}); }
    // Opens player 1's pause on frame `at` and picks pause entry `entry` with its "yes".
    void choose(int at, int entry) {
        press(at, 0, start_button);
        int f = at + 12; // the panel opens over seven pause steps
        for (int k = 0; k < entry; ++k) {
            press(f++, 0, 0x0400);
        }
        press(f++, 0, 0x8000); // asks for confirmation, "no" first
        press(f++, 0, 0x0800); // to "yes"
        press(f, 0, 0x8000);
    }

    Script script_;
};

TEST_F(PlayMode, AHeadlessRunStepsOnlyTheMatchFlowAndLeavesWithoutAFadeOut) {
    write_u32(tvn2::play::match_rule_word, headless_rule);
    script_.leave_at_step = 5;
    const std::uint32_t heap = live_blocks();
    enter();
    EXPECT_EQ(script_.match_steps, 5);
    EXPECT_EQ(script_.frames, 0);                                          // no 3D step
    EXPECT_EQ(read_u8(pause::buffer_index), 0);                            // no pause step
    EXPECT_EQ(read_u16(tvn2::play::fade_level), 255);                      // no fade
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags) & 0x1000000u, 0u); // no simulated result
    EXPECT_EQ(calls(mr::scene_teardown), 1);
    EXPECT_EQ(live_blocks(), heap);
}

TEST_F(PlayMode, StartOfPadsOneAndThreeOpensPlayerFoursPause) {
    script_.leave_at_step = 200;
    press(1, 1, start_button); // still fading in: ignored
    press(40, 1, start_button);
    press(40, 3, start_button);
    press(60, 3, 0x4000); // B of the pausing pad closes it
    enter();
    EXPECT_EQ(script_.step_args[3], 0);
    EXPECT_EQ(script_.step_args[42], 1); // frame 41: the pause screen is opening
    EXPECT_EQ(read_u16(pause::pad), 3);
    EXPECT_EQ(read_u16(tvn2::sfx::rumble_suspend), 0u); // the last frame's
    EXPECT_EQ(script_.runs, 1);
}

TEST_F(PlayMode, StartIsIgnoredUnderThePauseLockAndAfterTheLeaveBit) {
    script_.leave_at_step = 60;
    script_.pause_lock = true;
    press(40, 0, start_button);
    press(61, 0, start_button); // the leave bit is set: fading out
    enter();
    for (const std::int16_t r : script_.step_args) {
        EXPECT_EQ(r, 0);
    }
}

TEST_F(PlayMode, PauseResultsEndRestartOrRecordTheMatch) {
    struct Case {
        int entry;
        std::uint32_t rule;
        int runs, recorded;
        std::uint32_t result_after;
    };
    // A recorded result is the simulation's: decided (0x100000) and simulated (0x1000000).
    const Case cases[] = {
        {1, 0, 2, 0, 0},                // restart: the body runs again
        {2, 0, 1, 0, 0},                // quit
        {1, 0x1000, 1, 1, 0x01100000u}, // quit with the result recorded
    };
    for (const Case& c : cases) {
        script_ = Script{};
        fakes().clear_calls();
        write_u32(tvn2::play::match_rule_word, c.rule);
        write_u32(tvn2::play::match::result_flags, 0x0Fu);
        // An abandon of the case before posted its decided result, which locks the pause.
        write_u16(tvn2::play::pause_lock_flag, 0);
        script_.leave_at_step = 120; // the second run ends by the match flow
        choose(40, c.entry);
        enter();
        EXPECT_EQ(script_.runs, c.runs) << c.entry;
        const std::uint32_t result = read_u32(tvn2::play::match::result_flags);
        EXPECT_EQ((result & 0x01000000u) != 0, c.recorded != 0) << c.entry;
        EXPECT_EQ(c.recorded != 0 ? result & 0x01100000u : result, c.result_after) << c.entry;
        EXPECT_EQ(read_u32(restart_flag), 0u);
        // The countdown of 60 frames and the fade-out follow the choice.
        EXPECT_GT(script_.frames, 40 + 12 + c.entry + 3 + 60);
    }
}

TEST_F(PlayMode, TheResultMusicStartsNinetyFramesAfterTheDecision) {
    script_.decide_at_step = 30;
    script_.leave_at_step = 200;
    enter();
    // The music starts on the second frame (the lock is clear) with the default track.
    EXPECT_EQ(script_.music_seen[3], 5);
    EXPECT_EQ(script_.music_seen[30 + 89], 5);
    EXPECT_EQ(script_.music_seen[30 + 91], result_music_default);
}

TEST_F(PlayMode, OnlyATrackOf19OrAboveSurvivesTeardown) {
    for (const std::uint32_t track : {22u, 7u}) {
        script_ = Script{};
        script_.leave_at_step = 40; // after the fade-in
        fakes().clear_calls();
        script_.track = static_cast<std::int16_t>(track);
        enter();
        EXPECT_EQ(read_u16(tvn2::sfx::music_request), track >= 19 ? track : 0u) << track;
    }
}

// The 3D step on its own: the view records alternate, the frame counter counts, the pair camera
// runs, the frame is submitted, and a participant count of 0 with a present participant refreshes
// no light instead of dividing by zero.
TEST_F(PlayMode, TheThreeDStepAlternatesViewRecordsAndSurvivesACountOfZero) {
    write_u16(tvn2::play::camera::pair::shot_number, 0x7777);
    write_u16(tvn2::play::match::selection_ids, 1); // slot 0 present, the count left at 0
    for (std::uint32_t i = 1; i < 4; ++i) {
        write_u16(tvn2::play::match::selection_ids + 2 * i, 0xFFFF);
    }
    write_u16(tvn2::play::camera::participant_count, 0);
    write_u32(tvn2::play::camera::frame_counter, 7);
    write_u16(tvn2::play::camera::request, 0x20);
    for (int k = 0; k < 3; ++k) {
        run(func_800F0054, {0});
    }
    EXPECT_EQ(read_u32(tvn2::play::camera::view_index), 1u);
    EXPECT_EQ(read_u32(tvn2::play::camera::frame_counter), 10u);
    EXPECT_EQ(script_.frames, 3);                                      // three camera steps
    EXPECT_EQ(read_u16(tvn2::play::camera::pair::shot_number), 0x20u); // by the pair camera
    EXPECT_EQ(read_u32(tvn2::frame_request_word), tvn2::play::camera::view_records);
}

TEST_F(PlayMode, ModelsArePlacedOnTheRingFloorOnlyInsideTheRingSquare) {
    struct Case {
        float x, z, y;
    };
    const Case cases[] = {{0.0f, 0.0f, 90.0f}, {100.0f, -200.0f, 90.0f}, {400.0f, 0.0f, 0.0f}, {0.0f, -330.0f, 0.0f}};
    const std::uint32_t actor = tvn2::play::camera::actor_record(0);
    const std::uint32_t p = tvn2::play::camera::point(0);
    for (const Case& c : cases) {
        put_point(p, c.x, 55.0f, c.z);
        write_f32(p + 12, 0.0f);
        run(func_800F03E4, {actor, p});
        EXPECT_EQ(read_f32(p + 4), c.y) << c.x << " " << c.z;
        EXPECT_EQ(read_f32(actor + 28 + 48), c.x);
        EXPECT_EQ(read_f32(actor + 28 + 52), c.y);
        EXPECT_EQ(read_f32(actor + 28 + 56), c.z);
        EXPECT_EQ(read_f32(actor + 28), 1.0f); // heading 0: no turn
    }
}

} // namespace
} // namespace tvn2_test

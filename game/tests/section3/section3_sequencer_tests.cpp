// Sub-overlay A's state-0 scene sequencer on synthetic scene scripts: entries chained on the
// clock, timed fades and their decay, the last entry, states 71 and 88, the tint, the entry
// start's effect layer, stage and camera, the random stage variant, the next entry's tracks, the
// overlay set's time and the variant-4 captions.
#include "support/section3_fixture.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/mode_loop.h"
#include "tvn2/subovl_a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
using tvn2_test::ScriptEntry;

// The default flags are the neutral set: the top digit 15 leaves the tint alone and the zero
// digits ask for no fade, effect layer or finish. Tests pass other digits to switch on one thing
// at a time. A duration counts pairs of clock frames, so a duration of 30 lasts 60 on the scene
// clock.
ScriptEntry timed(std::uint16_t duration, std::uint16_t flags = 0xF000) {
    ScriptEntry e;
    e.duration = duration;
    e.flags = flags;
    return e;
}

// Outside states 71 and 88, a step runs the timeline at the current scene clock and then adds the
// elapsed frames. With n frames elapsed, step k (counted from 1) therefore works at clock n * (k -
// 1), which is how the step counts in these tests are worked out.
class Section3Sequencer : public tvn2_test::Section3Test {
protected:
    // The script, mode and elapsed frames are in guest memory before init() runs, so tests fill
    // their stage, overlay and caption tables before calling this. Words that init() could set
    // itself, such as the shell state, are written after it. One elapsed frame gives every clock
    // value its own step.
    void start(const std::vector<ScriptEntry>& script, std::uint32_t elapsed = 2, std::uint32_t mode = 0) {
        tables.script(script);
        write_u32(tvn2::game_mode_word, mode);
        write_u8(checks_done, 1);
        write_u32(frontend::elapsed_video_frames, elapsed);
        init();
    }
    std::int32_t tint(std::uint32_t i) const {
        // The tint components are halfwords two bytes apart; the cast restores the sign that the
        // unsigned read drops.
        return static_cast<std::int16_t>(read_u16(frontend::stage::tint + 2 * i));
    }
};

TEST_F(Section3Sequencer, AnEntryWithoutDurationNeverEnds) {
    // A duration of 0 means no end rather than an immediate one. The second entry is there to show
    // that it is not even requested after 400 steps of 2 frames.
    start({timed(0), timed(5)});
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(step(), 0);
    }
    EXPECT_EQ(read_u32(requested_entry), 0u);
    EXPECT_EQ(read_u32(started_entry), 0u);
    EXPECT_EQ(read_u32(scene_clock), 800u);
}

TEST_F(Section3Sequencer, EntriesAreChainedEndToEndOnTheClock) {
    start({timed(30), timed(30), timed(0)});
    std::vector<int> started_at;
    std::int32_t last = -1;
    for (int k = 1; k <= 100; ++k) {
        step();
        if (s32(started_entry) != last) {
            last = s32(started_entry);
            started_at.push_back(k);
            // An entry starts on the clock where the one before it ended, not on the clock of the
            // step that picks it up, so no drift builds up: entry 1 first runs at clock 62 but
            // counts from 60.
            EXPECT_EQ(read_u32(start_clock), 60u * static_cast<std::uint32_t>(last));
            // Entry 2 has duration 0, so its end equals its start, 120.
            EXPECT_EQ(read_u32(end_clock), 60u * static_cast<std::uint32_t>(last) + (last < 2 ? 60u : 0u));
        }
    }
    ASSERT_EQ(started_at.size(), 3u);
    EXPECT_EQ(started_at[1] - started_at[0], 31); // the first step starts entry 0 at clock 0
    // The step at clock 60 still belongs to entry 0, which leaves entry 1 the 30 steps at clocks
    // 62 to 120.
    EXPECT_EQ(started_at[2] - started_at[1], 30);
}

TEST_F(Section3Sequencer, FadeType5RisesBy4AStepToTheEndAndTheNextEntryTakesItBack) {
    // Ends at clock 128 and fades to black (an odd type) over its last 64 frames.
    start({timed(64, 0xF005), timed(0)}, 1);
    // With one frame per step, levels[k] is the fade after the timeline ran at clock k.
    std::vector<std::int32_t> levels;
    for (int k = 0; k < 140; ++k) {
        step();
        levels.push_back(s32(scene_fade));
    }
    // Step k runs the timeline at clock k - 1.
    EXPECT_EQ(levels[64], 0);     // clock 64
    EXPECT_EQ(levels[65], -4);    // clock 65: one frame into the fade
    EXPECT_EQ(levels[128], -256); // clock 128: the entry ends
    EXPECT_EQ(levels[129], -252); // the next entry's first step
    EXPECT_EQ(levels[130], -248);
    // The loop's last index, 139, is 11 steps past the end at 128, so the level is -256 + 44 =
    // -212.
    EXPECT_EQ(s32(frontend::shell::fade_level), -(256 - 4 * 11)); // the screen follows the scene fade
}

TEST_F(Section3Sequencer, OddFadeTypesGoBlackAndType10HoldsWhite) {
    start({timed(8, 0xF001), timed(0)}, 1);
    // The entry ends at clock 16, and 17 steps cover clocks 0 to 16, so the last of them reaches
    // full black.
    for (int k = 0; k < 17; ++k) {
        step();
    }
    EXPECT_EQ(s32(scene_fade), -256);
    // The second script needs fresh guest memory and call records. The hand-made pair keeps the
    // order the test framework expects, as it runs its own SetUp before and TearDown after the
    // test body.
    TearDown();
    SetUp();
    start({timed(10, 0xF00A), timed(0)}, 1);
    for (int k = 0; k < 21; ++k) {
        step();
        // White is held from the first step, without a ramp, up to and including the end at clock
        // 20.
        EXPECT_EQ(s32(scene_fade), 255);
    }
    step();
    EXPECT_EQ(s32(scene_fade), 255 - 32);
}

TEST_F(Section3Sequencer, TheLastEntryFinishesTheSubOverlayInItsFrame) {
    start({timed(2), timed(2, 0xF040), timed(0)});
    int k = 0;
    // The bound makes a sequencer that never finishes fail the checks below instead of hanging the
    // test.
    while (step() == 0 && k < 20) {
        ++k;
    }
    EXPECT_EQ(s32(frontend::shell::exit_code_word), -1);
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 0u);
    // The 0x40 in entry 1's flags ends the scene there, so entry 2 is not started.
    EXPECT_EQ(read_u32(started_entry), 1u);
    EXPECT_EQ(read_u32(scene_clock), 10u); // ended on the step at clock 8, which counts on to 10
}

TEST_F(Section3Sequencer, States71And88StartARequestedEntryButRunNoTimeline) {
    for (const std::uint32_t state : {71u, 88u}) {
        SCOPED_TRACE(state);
        TearDown();
        SetUp();
        start({timed(2), timed(2)});
        write_u32(frontend::shell::state_word, state);
        // 99 is a marker no set in this script uses, so any overlay update would show.
        write_u32(overlay_set_applied, 99);
        step();
        step();
        EXPECT_EQ(read_u32(started_entry), 0u);
        // Two steps make one lighting call: the entry is started once, not again on every step.
        EXPECT_EQ(count_of(later::lighting_mode), 1u);
        EXPECT_EQ(read_u32(scene_clock), 0u);
        EXPECT_EQ(read_u32(overlay_set_applied), 99u); // no overlay update
        EXPECT_EQ(s32(frontend::shell::scene_layout), -6);
    }
}

TEST_F(Section3Sequencer, ATintSetAtOnceLandsOnTheColourAndASteppedOneOneBelow) {
    ScriptEntry e = timed(0, 0x1000); // tint 1: 128, 64, 64
    e.type = 72;                      // its event steps the tint at speed 2
    e.param = 1;
    start({e});
    call(func_80119B28, {0xFFFFFFFFu});
    // No step has run yet to choose the current entry, so the test points to it by hand.
    write_u32(current_entry, script_table);
    call(func_80119B28, {0xFFFFFFFFu});
    EXPECT_EQ(tint(0), 128);
    EXPECT_EQ(tint(1), 64);
    EXPECT_EQ(tint(2), 64);
    for (int k = 0; k < 5; ++k) {
        step();
    }
    // Stepping at speed 2 goes one past the colour, from 128 to 127, and stays there.
    EXPECT_EQ(tint(0), 127);
    EXPECT_EQ(tint(1), 63);
    EXPECT_EQ(tint(2), 63);

    // Tint 15 leaves the tint alone.
    tables.entry(0, timed(0, 0xF000));
    // Earlier calls have already been recorded, so the check is on the difference.
    const std::size_t before = count_of(later::tint_step);
    call(func_80119B28, {0xFFFFFFFFu});
    EXPECT_EQ(count_of(later::tint_step), before);
}

TEST_F(Section3Sequencer, EntryStartSetsEffectLayerShadeStageAndCamera) {
    struct Case {
        std::uint16_t flags;
        std::int32_t alpha, inset, shade, shell;
    };
    const Case cases[] = {
        {0xF000, 0, 0, 0, 0},    {0xF100, 160, 0, 0, 0},   {0xF200, 160, -8, 0, 0},
        {0xF300, 64, -16, 0, 0}, {0xF820, 0, 0, 0x2FF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        ScriptEntry e = timed(0, c.flags);
        e.view = 6;
        e.stage = 2;
        tables.stage(2, 8);
        start({e});
        // 7 is not among the expected values, so a 0 in the table proves that the entry start
        // wrote the word.
        write_u32(frontend::stage::flash_alpha, 7);
        write_u32(frontend::stage::feedback_inset, 7);
        step();
        EXPECT_EQ(s32(frontend::stage::flash_alpha), c.alpha);
        EXPECT_EQ(s32(frontend::stage::feedback_inset), c.inset);
        EXPECT_EQ(s32(frontend::stage::letterbox_word), c.shade);
        EXPECT_EQ(s32(frontend::shell::slot_build_at_once), c.shell);
        // Stage records are 8 bytes long, so stage 2 lies 16 bytes in.
        EXPECT_EQ(read_u32(stage_record), stage_table + 16);
        EXPECT_EQ(read_u32(frontend::stage::scene_request), 8u);
        EXPECT_EQ(read_u32(frontend::stage::camera_field_of_view), 33u);
        const auto camera = fakes().calls_to(later::camera_restart);
        ASSERT_EQ(camera.size(), 1u);
        EXPECT_EQ(camera[0].args[1], 6u);
        const auto light = fakes().calls_to(later::slot_lighting);
        ASSERT_EQ(light.size(), 1u);
        EXPECT_EQ(static_cast<std::int32_t>(light[0].args[2]), -100); // backdrop set 8
        EXPECT_EQ(fakes().calls_to(tvn2::rope_reaction_routine).size(), 4u);
    }
}

TEST_F(Section3Sequencer, ARandomStageVariantIsChosenThenBuiltOnTheNextStep) {
    ScriptEntry e = timed(0);
    e.stage = 1;
    tables.stage(1, 0, 0x8000);
    start({e});
    step();
    EXPECT_EQ(read_u32(stage_effect_state), 1u);
    // The choice is random, so the test checks its range and then that the same value reaches the
    // build.
    const std::int32_t variant = s32(stage_variant);
    EXPECT_GE(variant, 0);
    EXPECT_LE(variant, 3);
    EXPECT_TRUE(fakes().calls_to(later::build_stage_variant).empty());
    step();
    EXPECT_EQ(read_u32(stage_effect_state), 2u);
    const auto built = fakes().calls_to(later::build_stage_variant);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].args[0], static_cast<std::uint32_t>(variant));
    const auto effect = fakes().calls_to(later::stage_effect);
    ASSERT_FALSE(effect.empty());
    EXPECT_EQ(effect.back().args[0], 1u);
}

TEST_F(Section3Sequencer, TheNextEntrysTracksRestartOnTheLastFrameOfTheCurrentOne) {
    ScriptEntry next = timed(0);
    next.tracks[0] = 0x80400000u; // a key list
    next.tracks[1] = 0x00001234u; // a participant word
    start({timed(2), next});      // ends at clock 4
    // Both key indexes start at 5, so a restart to -1 and an index left alone can be told apart.
    write_u16(tracks + track::key_index, 5);
    write_u16(tracks + track_bytes + track::key_index, 5);
    step(); // clock 0
    step(); // clock 2: 2 + 2 reaches the end, the next entry is due
    EXPECT_EQ(read_u32(tracks + track::keys), 0u);
    step(); // clock 4, the entry's last step: the next entry's tracks are loaded
    EXPECT_EQ(read_u32(tracks + track::keys), 0x80400000u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tracks + track::key_index)), -1);
    EXPECT_EQ(read_u32(tracks + track_bytes + track::keys), 0x1234u);
    EXPECT_EQ(read_u16(tracks + track_bytes + track::key_index), 5u);
}

TEST_F(Section3Sequencer, TheOverlayTimeFollowsTheEntryAndStopsAtItsSetsLimit) {
    ScriptEntry e = timed(0);
    e.overlay_set = 4;
    tables.overlay_set(4, 0, 5);
    write_u32(overlay_set_table + 4 * overlay_set_bytes, 0x80412000u); // node 0 shows a record
    start({e});
    std::vector<std::uint32_t> times;
    // The clock gains 2 per step and the overlay time is half of it: clocks 0 to 14 would give 0
    // to 7, and the set's limit holds it at 5.
    for (int k = 0; k < 8; ++k) {
        step();
        times.push_back(read_u16(overlay_nodes + overlay_node::value));
    }
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(read_u32(overlay_set_applied), 4u);
    EXPECT_EQ(read_u32(overlay_resource), 0u);
}

TEST_F(Section3Sequencer, Variant4CaptionsHoldTheScreenDarkAndStopAtAnUnreadableList) {
    ScriptEntry e = timed(0);
    e.type = 130;
    e.tracks[0] = 0x1234;
    tables.captions(130, 0x80410000u, {{5, 0, 40}, {6, 1, 60}});
    start({e}, 2, 4);
    // The caption routine is called directly, without a step, so the current entry has to be set
    // first.
    write_u32(current_entry, script_table);
    call(func_8011B4D0);
    EXPECT_EQ(s32(scene_fade), -255);
    EXPECT_EQ(read_u32(frontend::stage::letterbox_word), 0x2FFu);
    // A list address outside guest memory draws nothing and does not fault.
    write_u32(caption_lists + 4u * 130, 0x7FFFFFF0u);
    call(func_8011B4D0);
    EXPECT_EQ(read_u32(frontend::stage::letterbox_word), 0x2FFu);
}

} // namespace

// Sub-overlay A's screen states: the frame entry (clamp, controlling port, music by state and the
// demo clock), the cycle steps' exit flags and fades, the roster call's voices, the panel timer
// of state 32, the end of the panel sequence with the notice list, the first state of the records
// mode and the exits.
#include "support/section3_demo_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/models.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

class Section3States : public tvn2_test::Section3DemoTest {};

TEST_F(Section3States, FrameEntryClampsTheCounterAndSetsTheControllingPort) {
    const std::pair<std::int32_t, std::uint32_t> ports[] = {{1, 0},  {2, 5},  {24, 5}, {25, 0}, {26, 0},
                                                            {27, 5}, {30, 5}, {31, 0}, {36, 0}};
    write_u32(frontend::shell::state_word, 30); // state 30 does nothing itself
    write_u32(frontend::shell::state_frames, 0x9000);
    call(func_801211A0, {30});
    EXPECT_EQ(s32(frontend::shell::state_frames), 0x7FFF);
    for (const auto& [s, port] : ports) {
        SCOPED_TRACE(s);
        write_u32(frontend::controlling_port, 9);
        write_u32(frontend::shell::state_word, static_cast<std::uint32_t>(s));
        call(func_801211A0, {static_cast<std::uint32_t>(s)});
        EXPECT_EQ(read_u32(frontend::controlling_port), port);
    }
}

TEST_F(Section3States, MusicByStateAndTheDemoClock) {
    struct Case {
        std::int32_t state;
        std::int32_t music; // -1: music off (0, 0, 0); -2: no call
    };
    // Entry 2 is featured; its theme row 2 holds music 12.
    const Case cases[] = {{1, -1},  {2, 12}, {21, 12}, {22, 0},  {24, 0}, {25, -1}, {26, 0}, {27, -2}, {30, -2},
                          {31, -2}, {36, 7}, {46, 17}, {50, 17}, {70, 0}, {71, -1}, {89, 0}, {90, -1}, {-5, -1}};
    write_u32(featured_entry, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        fakes().clear_calls();
        write_u32(frontend::shell::state_word, static_cast<std::uint32_t>(c.state));
        write_u32(demo_music, c.state == 36 ? 7u : 0xFFFFFFFFu);
        write_u32(demo_clock, 100);
        write_u32(frontend::elapsed_video_frames, 2);
        call(func_801210C4);
        const auto m = fakes().calls_to(later::music);
        if (c.music == -2) {
            EXPECT_TRUE(m.empty());
        } else {
            ASSERT_EQ(m.size(), 1u);
            const std::array<std::uint32_t, 4> want =
                c.music == -1 ? std::array<std::uint32_t, 4>{0, 0, 0, 0}
                              : std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(c.music), 32, 80, 0};
            EXPECT_EQ(m[0].args, want);
        }
        EXPECT_EQ(s32(demo_clock), 102);
    }
    // A negative music number of the featured participant is requested as 0; the request is a
    // signed halfword.
    write_u32(frontend::shell::state_word, 5);
    write_u16(theme_length_table + 12, 0xFFF0);
    fakes().clear_calls();
    call(func_801210C4);
    EXPECT_EQ(fakes().calls_to(later::music)[0].args[0], 0u);
    write_u32(frontend::shell::state_word, 32);
    write_u32(demo_music, 0x18005);
    fakes().clear_calls();
    call(func_801210C4);
    EXPECT_EQ(fakes().calls_to(later::music)[0].args[0], 0xFFFF8005u);
}

class Section3Cycles : public Section3States {
protected:
    // Runs frames until the state changes (at most `limit`); the number of frames run, -1 none.
    int run_until_left(std::int32_t from, int limit = 400) {
        for (int n = 1; n <= limit; ++n) {
            frame();
            press(0);
            if (state() != from) {
                return n;
            }
        }
        return -1;
    }
    void enter(std::int32_t s) {
        write_u32(frontend::shell::state_word, call(func_8011E738, {static_cast<std::uint32_t>(s)}).v0);
        ASSERT_EQ(state(), s);
        write_u32(frontend::shell::fade_level, 0);
    }
};

TEST_F(Section3Cycles, AButtonInStepZeroFadesOutIntoStepFour) {
    enter(2);
    press(0x8000);
    frame();
    EXPECT_EQ(read_u32(frontend::shell::argument_a), exit_flag::skip);
    // 16 fade steps to 255, the frame that finds the fade complete, then the leaving frame.
    EXPECT_EQ(run_until_left(2), 18);
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(s32(frontend::shell::fade_level), 255);
    EXPECT_EQ(read_u32(frontend::shell::argument_a), 0u);
    EXPECT_EQ(read_u32(frontend::shell::state_frames), 0u);

    // B does the same in step 2.
    enter(4);
    press(0x4000);
    run_until_left(4);
    EXPECT_EQ(state(), 6);
}

TEST_F(Section3Cycles, StartGoesToTheRosterCallFromAnyStep) {
    for (std::int32_t s = 2; s <= 6; ++s) {
        SCOPED_TRACE(s);
        enter(s);
        press(0x1000);
        EXPECT_GT(run_until_left(s), 17); // faded out first
        EXPECT_EQ(state(), 22);
    }
}

TEST_F(Section3Cycles, NaturalEndsCutWithoutAFadeExceptStepThree) {
    // Step 0 ends at frame 240 with the counter at 256 for the next step's timing.
    enter(2);
    write_u32(frontend::shell::state_frames, 238);
    EXPECT_EQ(run_until_left(2), 3);
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(s32(frontend::shell::fade_level), 0);
    // Step 1 ends when the demo clock reaches the time limit.
    write_u32(demo_clock, 0);
    write_u32(frontend::shell::time_limit, 5);
    write_u32(frontend::elapsed_video_frames, 1);
    EXPECT_EQ(run_until_left(3), 6);
    EXPECT_EQ(state(), 4);
    // Step 3 fades out once slot 0's counter reaches 12.
    enter(5);
    write_u32(frontend::shell::scene_step_counters, 12);
    frame();
    EXPECT_EQ(read_u32(frontend::shell::argument_a), exit_flag::fade_out);
    write_u32(frontend::shell::scene_step_counters, 12);
    EXPECT_EQ(run_until_left(5), 18);
    EXPECT_EQ(state(), 6);
}

TEST_F(Section3Cycles, StepOneCyclesTheCameraThroughThreeMoves) {
    enter(3);
    write_u32(frontend::shell::time_limit, 1000);
    for (int n = 0; n < 4; ++n) {
        frame();
    }
    // The set-up's move to view 14, then every frame (the move ended) the next of 18, 19, 14.
    std::vector<std::uint32_t> moves;
    for (const auto& c : fakes().calls_to(frontend::stage::camera_path_move)) {
        if (c.args[0] == 3) {
            moves.push_back(c.args[1]);
        }
    }
    EXPECT_EQ(moves, (std::vector<std::uint32_t>{14, 18, 19, 14, 18}));
    EXPECT_EQ(read_u32(frontend::scene_participants), 0xD01u);
    EXPECT_EQ(s32(slot_controls), -5);
    EXPECT_EQ(s32(frontend::shell::scene_layout), -3);
}

TEST_F(Section3States, RosterCallVoicesAndTheWaitFromFrame40) {
    write_u16(frontend::shell::mode_half, 0);
    write_u32(frontend::shell::state_word, 22);
    frame();
    EXPECT_EQ(state(), 23);
    EXPECT_EQ(s32(frontend::scene_step), 4);
    EXPECT_EQ(pairs(later::camera_restart), (std::vector<std::uint32_t>{23}));

    // Entry 2 with announcer index 0: the base voice plus 2, the counter starting at 40.
    profile(2, 2, 0);
    write_u16(frontend::voice_entries + 2, 200);
    for (std::uint32_t k = 0; k < 24; ++k) {
        write_u8(roster_voices + k, static_cast<std::uint8_t>(no_voice));
    }
    write_u8(roster_voices + 2 + 6, 150);
    write_u32(frontend::shell::state_word, 24);
    write_u32(frontend::shell::argument_a, 0);
    write_u32(featured_entry, 2);
    write_u32(frontend::shell::scene_step_counters + 8, static_cast<std::uint32_t>(-2));
    fakes().clear_calls();
    frame(); // -2: the entry's first voice
    EXPECT_EQ(first_args(later::voice), (std::vector<std::uint32_t>{150}));
    frame(); // -1: no second voice for the handed-over mode
    frame(); // 0: the participant's voice
    EXPECT_EQ(first_args(later::voice).back(), 202u);
    EXPECT_EQ(s32(frontend::shell::state_frames), 40);
    int waited = 0;
    while (s32(frontend::shell::scene_step_counters + 8) == 1 && waited < 100) {
        frame();
        ++waited;
    }
    EXPECT_EQ(waited, 20);
    EXPECT_TRUE(fakes().calls_to(later::draw_text).empty());
    frame();
    EXPECT_EQ(fakes().calls_to(later::draw_text).size(), 1u);

    // A non-zero index takes its own voice entry and waits from 0.
    profile(2, 2, 3);
    write_u16(frontend::voice_entries + 2 + 12, 321);
    write_u32(frontend::shell::scene_step_counters + 8, 0);
    frame();
    EXPECT_EQ(first_args(later::voice).back(), 321u);
    EXPECT_EQ(s32(frontend::shell::state_frames), 0);

    // Counted past the last entry: the closing move; then the state ends once no voice plays.
    write_u32(frontend::shell::scene_step_counters + 8, 8);
    write_u32(frontend::shell::argument_a, 3);
    write_u32(frontend::shell::state_frames, 40);
    fakes().clear_calls();
    frame();
    EXPECT_EQ(read_u32(frontend::shell::argument_a), 0x10u);
    EXPECT_EQ(s32(frontend::stage::flash_alpha), 255);
    EXPECT_EQ(pairs(later::camera_restart), (std::vector<std::uint32_t>{34}));
    fakes().script(later::voice, {0x0005});
    frame();
    EXPECT_EQ(state(), 24);
    frame();
    EXPECT_EQ(state(), 25);
}

TEST_F(Section3States, AnnouncerFindsFourVoicesAndEndsOnItsFifthIdleCall) {
    write_u16(frontend::shell::mode_code_half, 0x0203);
    write_u8(voices_first + 3, 11);
    write_u8(voices_second + 2, 12);
    write_u8(tvn2::play::time_limit_code, 0xFF); // signed: -1
    write_u8(voices_third - 1, 13);
    std::vector<std::int32_t> answers;
    for (int n = 0; n < 5; ++n) {
        answers.push_back(static_cast<std::int32_t>(call(func_8011F010).v0));
    }
    EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, -1, -1, -1, 0}));
    std::vector<std::uint32_t> voices;
    for (const std::uint32_t v : first_args(later::voice)) {
        if (v != 0xFFFFFFFFu) {
            voices.push_back(v);
        }
    }
    EXPECT_EQ(voices, (std::vector<std::uint32_t>{11, 12, 13, fourth_voice}));
    // While a voice plays nothing advances.
    write_u32(frontend::shell::argument_a, 2);
    fakes().script(later::voice, {0});
    EXPECT_EQ(static_cast<std::int32_t>(call(func_8011F010).v0), -1);
    EXPECT_EQ(read_u32(frontend::shell::argument_a), 2u);
}

TEST_F(Section3States, PanelTimerFallsBackAndTheNoticeListDrainsOnePerPanel) {
    write_u32(frontend::shell::state_word, 32);
    write_u32(frontend::shell::state_frames, 0x37FF);
    frame();
    EXPECT_EQ(s32(frontend::shell::state_frames), 0x3000);

    // Each panel of sub-state 9 (which never finishes by itself) removes the list's head when
    // its time is up; after the last the state is 36.
    write_u8(frontend::unlock_queue, 54);
    write_u8(frontend::unlock_queue + 1, 53);
    write_u8(frontend::unlock_queue + 2, 255);
    write_u32(frontend::shell::sub_state, 9);
    write_u32(frontend::shell::fade_level, 255);
    std::vector<std::int32_t> next;
    for (int n = 0; n < 2; ++n) {
        write_u32(frontend::shell::state_word, 32);
        write_u32(frontend::shell::state_frames, 0x4000);
        frame();
        next.push_back(state());
    }
    EXPECT_EQ(next, (std::vector<std::int32_t>{31, 36}));
    EXPECT_EQ(read_u8(frontend::unlock_queue), 255);
    // With argument A 33 the state after the last notice is 99 and the return screen 0.
    write_u8(frontend::unlock_queue, 54);
    write_u8(frontend::unlock_queue + 1, 53);
    write_u8(frontend::unlock_queue + 2, 255);
    write_u32(frontend::shell::argument_a, 33);
    write_u16(frontend::shell::return_screen_half, 7);
    EXPECT_EQ(call(func_80120F4C).v0, 31u);
    EXPECT_EQ(call(func_80120F4C).v0, 99u);
    EXPECT_EQ(read_u16(frontend::shell::return_screen_half), 0u);
    // The fade to 255 runs first: 0 until it is complete.
    write_u32(frontend::shell::fade_level, 200);
    EXPECT_EQ(call(func_80120F4C).v0, 0u);
    // A list with no end marker is shifted no further than its 256 bytes.
    for (std::uint32_t k = 0; k < 300; ++k) {
        write_u8(frontend::unlock_queue + k, 7);
    }
    write_u32(frontend::shell::fade_level, 255);
    write_u32(frontend::shell::argument_a, 0);
    call(func_80120F4C);
    EXPECT_EQ(read_u8(frontend::unlock_queue + 255), 7);
    EXPECT_EQ(read_u8(frontend::unlock_queue + 256), 7);
}

TEST_F(Section3States, PanelEndBySubState) {
    struct Case {
        std::int32_t sub, arg;
        std::uint16_t mode;
        std::uint32_t n;
        std::uint16_t ret;
        std::uint32_t cleared; // save area cleared, 0 none
    };
    const Case cases[] = {
        {7, 0, 0, 99, 5, 0},
        {0, 1, 0x1005, 36, 1, later::clear_area_2},
        {0, 9, 0x1004, 36, 9, later::clear_area_1},
        {3, 0, 0x1004, 36, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        fakes().clear_calls();
        write_u8(frontend::unlock_queue, 255);
        write_u32(frontend::shell::fade_level, 255);
        write_u32(frontend::shell::sub_state, static_cast<std::uint32_t>(c.sub));
        write_u32(frontend::shell::argument_a, static_cast<std::uint32_t>(c.arg));
        write_u16(frontend::shell::mode_half, c.mode);
        write_u16(frontend::shell::return_screen_half, 5);
        EXPECT_EQ(call(func_80120F4C).v0, c.n);
        EXPECT_EQ(read_u16(frontend::shell::return_screen_half), c.ret);
        if (c.sub == 0) {
            EXPECT_EQ(read_u16(frontend::shell::mode_half), c.mode & 0xEFFF);
        }
        EXPECT_EQ(count_of(later::clear_area_1) + count_of(later::clear_area_2), c.cleared != 0 ? 1u : 0u);
        if (c.cleared != 0) {
            EXPECT_EQ(count_of(c.cleared), 1u);
        }
    }
}

TEST_F(Section3States, ExitsAndTheRecordsModeFirstState) {
    struct Case {
        std::int32_t state, exit_code;
        std::uint16_t ret;
        std::int32_t fade;
    };
    const Case cases[] = {{26, -2, 0, 255}, {33, -1, 1, 255}, {35, -1, 1, 255}, {36, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        write_u32(frontend::shell::exit_code_word, 0);
        write_u16(frontend::shell::return_screen_half, 0);
        write_u32(frontend::shell::fade_level, 0);
        write_u32(sound_handle, 4);
        fakes().clear_calls();
        write_u32(frontend::shell::state_word, static_cast<std::uint32_t>(c.state));
        frame();
        EXPECT_EQ(state(), 0);
        EXPECT_EQ(s32(frontend::shell::exit_code_word), c.exit_code);
        EXPECT_EQ(read_u16(frontend::shell::return_screen_half), c.ret);
        EXPECT_EQ(s32(frontend::shell::fade_level), c.fade);
        if (c.state == 26) {
            EXPECT_EQ(first_args(later::stop_sound), (std::vector<std::uint32_t>{4}));
            EXPECT_EQ(s32(sound_handle), -1);
        }
    }
    // Records mode: 27 when the outcome marks a member with a record value, also through the
    // second selector in pair mode; else 0.
    write_u32(tvn2::play::match::result_flags, 0x200);
    EXPECT_EQ(call(func_8011DDFC).v0, 27u);
    write_u32(tvn2::play::slot_controllers, 0);
    EXPECT_EQ(call(func_8011DDFC).v0, 0u);
    write_u16(frontend::shell::mode_half, 0x20);
    EXPECT_EQ(call(func_8011DDFC).v0, 27u); // member 1 through selector 1
}

TEST_F(Section3States, RecordShowOfBothMembersOfAPair) {
    write_u16(frontend::shell::mode_half, 0x20);
    write_u32(tvn2::play::match::result_flags, 0x200);
    write_u32(frontend::shell::state_word, 27);
    frame();
    EXPECT_EQ(state(), 28);
    frame();
    EXPECT_EQ(state(), 29);
    const auto unpack = fakes().calls_to(later::record_unpack);
    ASSERT_EQ(unpack.size(), 1u);
    EXPECT_EQ(unpack[0].args[0], record_buffer);
    // The record's value byte is profile byte 6 of member 0's participant: 0 here.
    EXPECT_EQ(s32(frontend::shell::time_limit), -1);
    // A button fades out; then the second member's record is shown.
    write_u32(frontend::shell::fade_level, 0);
    frame();
    press(0x8000);
    frame();
    EXPECT_EQ(read_u32(frontend::shell::argument_a), exit_flag::skip);
    for (int n = 0; n < 40 && state() == 29; ++n) {
        frame();
    }
    EXPECT_EQ(state(), 28);
    EXPECT_EQ(read_u32(featured_entry), 1u);
    EXPECT_EQ(read_u32(frontend::shell::argument_b), 1u);
    frame();
    EXPECT_EQ(state(), 29);
    write_u32(frontend::shell::argument_a, exit_flag::now);
    frame();
    EXPECT_EQ(state(), 0);
}

TEST_F(Section3States, SceneSetUpAndPanelStartEnterTheirFirstStates) {
    write_u8(frontend::stage::variant_byte, 1);
    write_u32(used_views, 0x1F);
    write_u32(frontend::shell::state_word, 1);
    frame();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(s32(frontend::shell::fade_level), -255);
    EXPECT_EQ(s32(frontend::shell::scene_mode), 2);
    EXPECT_EQ(s32(frontend::shell::scene_layout), -1);
    EXPECT_EQ(s32(frontend::scene_participants + 12), -1);
    EXPECT_EQ(read_u16(greyscale_flag), 1u);
    EXPECT_EQ(read_u32(used_views), 0u);
    EXPECT_EQ(s32(frontend::stage::growth_mode), -1);
    EXPECT_EQ(read_u32(appearance_words), 0u);
    EXPECT_EQ(count_of(fesave::routine::records_restore), 1u);
    EXPECT_EQ(first_args(later::build_stage_variant), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(first_args(later::ambient_start), (std::vector<std::uint32_t>{0}));
    // Step 0's set-up ran: the camera at the scene's view 9, background set 7.
    EXPECT_EQ(pairs(frontend::stage::camera_path_move), (std::vector<std::uint32_t>{0x109}));
    EXPECT_EQ(s32(frontend::stage::scene_request), 7);

    fakes().clear_calls();
    write_u32(frontend::shell::state_word, 31);
    write_u32(fade_target_word, 9);
    frame();
    EXPECT_EQ(state(), 32);
    EXPECT_EQ(s32(frontend::shell::scene_mode), 3);
    // The panel of sub-state 0 was set up: its music 17 and the camera from view 2 to 36.
    EXPECT_EQ(s32(tvn2::subovl_a::demo_music), 17);
    EXPECT_EQ(pairs(frontend::stage::camera_path_move), (std::vector<std::uint32_t>{0x224}));
    EXPECT_EQ(first_args(later::bank_a_load), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s32(frontend::shell::fade_level), -255);
    EXPECT_EQ(read_u32(fade_target_word), 0u);
    // State 32 fades toward the target word; a press once the fade is complete cuts a panel that
    // does not finish by itself (sub-state 2, past its first 8 frames, which hold the screen dark).
    write_u32(frontend::shell::sub_state, 2);
    write_u32(frontend::shell::state_frames, 8);
    write_u32(frontend::shell::fade_level, 0);
    press(0x8000);
    frame();
    EXPECT_EQ(s32(frontend::shell::state_frames), 0x4000);
    frame(); // the panel is over: the fade out toward the next state begins
    EXPECT_EQ(s32(frontend::shell::fade_level), 8);
    EXPECT_EQ(state(), 32);
}

} // namespace

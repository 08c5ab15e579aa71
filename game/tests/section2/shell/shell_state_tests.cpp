// The screen-state dispatcher and the music by state: fades and their one-frame lag, the message
// box's opening fade, the leave rows and their exit codes, the frame-counter clamp, the sound
// played once at the end of a call, the list browser's cursor, and the music rows.
#include "support/shell_state_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/sound_glue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using tvn2_test::recorded;

class ScreenStates : public tvn2_test::ShellStateTest {
protected:
    // One frame as the sub-overlays run it: the counter counted, then the dispatcher called.
    void frame() {
        set_s32(state_frames, s32_at(state_frames) + 1);
        run(func_80102D14, {read_u32(state_word)});
    }
    void start(std::int32_t s, std::int32_t frames_in_state = 0) {
        set_s32(state_word, s);
        set_s32(state_frames, frames_in_state);
    }
};

TEST_F(ScreenStates, AFadeAtItsTargetCompletesAtOnceAndOneLandingOnItAFrameLater) {
    start(44);
    set_s32(fade_level, 0);
    frame();
    EXPECT_EQ(s32_at(state_word), 0);

    start(44);
    set_s32(fade_level, -10);
    frame();
    EXPECT_EQ(s32_at(fade_level), 0);
    EXPECT_EQ(s32_at(state_word), 44);
    frame();
    EXPECT_EQ(s32_at(state_word), 0);

    set_s32(fade_level, 40);
    EXPECT_EQ(run_s(func_80100280, {0xFFFFFFF0u, 100}), -1);
    EXPECT_EQ(s32_at(fade_level), -16);
    EXPECT_EQ(run_s(func_80100280, {0xFFFFFFF0u, 100}), 0);
}

TEST_F(ScreenStates, TheMessageBoxFadesInFifteenFramesAndOpensWithTheSecondChoice) {
    run(func_8010128C, {0x403, 7});
    EXPECT_EQ(s32_at(state_word), 60);
    EXPECT_EQ(read_u32(argument_b), 0x403u);
    EXPECT_EQ(read_u32(argument_a), 7u);
    std::vector<std::int32_t> levels;
    for (int i = 0; i < 15; ++i) {
        frame();
        levels.push_back(s32_at(fade_level));
    }
    EXPECT_EQ(levels.front(), -8);
    EXPECT_EQ(levels.back(), -120);
    EXPECT_EQ(s32_at(state_word), 60);
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{shell::sound::open}); // once, at frame 1
    frame();
    EXPECT_EQ(s32_at(state_word), 61);
    EXPECT_EQ(s32_at(state_frames), 0);
    EXPECT_EQ(s32_at(message_cursor), 1);
    EXPECT_EQ(s32_at(fade_level), -120);
}

TEST_F(ScreenStates, State102FadesOutThenTheNextCallSavesAndLeaves) {
    start(102);
    set_s32(fade_level, 240);
    frame();
    EXPECT_EQ(s32_at(fade_level), 248);
    frame();
    EXPECT_GE(s32_at(fade_level), 255);
    EXPECT_EQ(s32_at(state_word), 103);
    EXPECT_EQ(s32_at(exit_code_word), 0);
    frame();
    EXPECT_EQ(s32_at(exit_code_word), -1);
    EXPECT_EQ(read_u16(return_screen_half), 1u);
    EXPECT_EQ(s32_at(fade_level), 255);
    EXPECT_EQ(s32_at(state_word), 0);
}

TEST_F(ScreenStates, LeaveRowsSetTheirExitCodes) {
    struct Case {
        std::int32_t state;
        std::int32_t fade;
        std::int32_t exit;
        std::uint16_t screen;
        std::int32_t state_after;
    };
    const Case cases[] = {
        {1, -255, -2, 33, 1},   // the state is kept
        {31, -255, -4, 12, 31}, // the state is kept
        {95, -255, -5, 33, 0},  {97, 255, -6, 0, 0}, {99, 250, -3, 0, 0},
        {0, 0, -1, 1, 0},       {103, 0, -1, 1, 0},  {-5, 0, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        start(c.state, 9);
        set_s32(fade_level, c.fade);
        set_s32(exit_code_word, 0);
        write_u16(return_screen_half, 77);
        write_u16(mode_half, 0x0022);
        frame();
        EXPECT_EQ(s32_at(exit_code_word), c.exit);
        EXPECT_EQ(read_u16(return_screen_half), c.screen);
        EXPECT_EQ(s32_at(state_word), c.state_after);
    }
    EXPECT_EQ(read_u16(mode_code_half), 0x0201u); // written by state 1
    EXPECT_EQ(s32_at(tvn2::play::match::result_flags), 0);
}

TEST_F(ScreenStates, TheFrameCounterStaysAt0x7FFF) {
    start(84, 0x12345);
    run(func_80102D14, {84});
    EXPECT_EQ(s32_at(state_frames), 0x7FFF);
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(s32_at(state_frames), 0x7FFF);
}

TEST_F(ScreenStates, RequestedSoundsPlayOnceAtTheEndAndState53PlaysItsOwnAtFrame5) {
    start(53, 3);
    frame();
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(drew(0xA00));
    frame();
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{shell::sound::title});
    clear_calls();
    pad(button::a);
    frame();
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(s32_at(state_word), 59);
    EXPECT_EQ(read_u16(current_screen), 17u);
    EXPECT_EQ(calls_to(menu::presentation), std::vector<tvn2_test::RecordedCall>{recorded(menu::presentation, 4)});

    // A request of a state row is played after the row ran, exactly once.
    start(87);
    clear_calls();
    run(func_80102D14, {87});
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{shell::sound::open});
    EXPECT_EQ(s32_at(state_word), 88);
    EXPECT_EQ(s32_at(fade_level), -256);
}

TEST_F(ScreenStates, TheListBrowserIgnoresAConfirmInTheFrameOfACursorMove) {
    constexpr std::uint32_t list = 0x80680000u;
    write_u32(lists::entries_word, list);
    write_u16(list, 100);
    write_u16(list + 2, 110);
    write_u16(list + 4, 120);
    start(81);
    set_s32(argument_a, 0);
    set_s32(argument_b, 3);
    pad(button::a, 0, button::down);
    frame();
    EXPECT_EQ(s32_at(argument_a), 1);
    EXPECT_EQ(s32_at(state_word), 81);
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{shell::sound::browse});
    EXPECT_EQ(calls_to(menu::browser_nodes).size(), 1u);
    EXPECT_EQ(calls_to(menu::browser_nodes)[0].args[2], 1u);

    clear_calls();
    pad(button::a);
    frame();
    EXPECT_EQ(s32_at(state_word), 82);
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{shell::sound::back});
    EXPECT_EQ(calls_to(menu::presentation), std::vector<tvn2_test::RecordedCall>{recorded(menu::presentation, 15)});
}

TEST_F(ScreenStates, State38LeavesWithThePairRecordsMembersOnADecline) {
    start(38);
    write_u32(results_flag, 0);
    write_u32(message_cursor, 1);
    write_u32(pair_index_word, 2);
    write_u8(pairing_table + 16 + 6, 0xFE); // -2
    write_u8(pairing_table + 16 + 7, 5);
    pad(button::a);
    frame();
    EXPECT_EQ(s32_at(state_word), 44);
    EXPECT_EQ(read_u16(pair_first), 0xFFFEu);
    EXPECT_EQ(read_u16(pair_second), 5u);
}

// A track plays (sound 5 under the music handle, request 3); a state with music fades it out over
// its speed (at least two updates), the others leave it playing.
TEST_F(ScreenStates, MusicByState) {
    constexpr std::int32_t none = -1;
    struct Case {
        std::int32_t state;
        std::int32_t a;
        std::int32_t result;
        std::int32_t fade; // of the playing track afterwards
    };
    const Case cases[] = {
        {0, 0, -1, 2},  {76, -3, -3, none}, {77, 5, 5, none},  {46, 0, 17, none}, {50, 0, 17, none}, {70, 0, 0, none},
        {78, 0, -1, 8}, {99, 0, -1, 16},    {79, 0, -1, none}, {101, 0, -1, 2},   {-1000, 0, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const std::uint32_t track = SoundDriverTest::start(5);
        write_u32(tvn2::music_handle_word, track);
        write_u16(tvn2::sfx::music_request, 3);
        set_s32(state_word, c.state);
        set_s32(argument_a, c.a);
        EXPECT_EQ(run_s(func_80102C7C), c.result);
        std::int32_t fade = none - 1;
        for (std::uint32_t i = 4; i < 28; ++i) {
            if (field32(i, tvn2::sound::ch::handle) == track) {
                fade = static_cast<std::int32_t>(field32(i, tvn2::sound::ch::fade));
            }
        }
        EXPECT_EQ(fade, c.fade);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::sfx::music_request)), c.fade == none ? 3 : -1);
        run(func_80023EA8, {track, 0}); // the track stops before the next case
    }
}

// Every road by which the shell sets the current screen from an answer or an argument word keeps
// the word on a screen of the menus: an id outside 0-33 keeps the screen it was on. The message
// box's closing presents the screen it is on, never an entry past the 34-screen table.
TEST_F(ScreenStates, AScreenIdOutsideTheScreensKeepsTheScreenItWasOn) {
    namespace m = tvn2::frontend::shell::menu;
    constexpr std::uint32_t from = 8;
    struct Road {
        const char* name;
        bool presents;
        std::function<void(std::uint32_t)> run;
    };
    const Road roads[] = {
        {"state 40", false,
         [this](std::uint32_t id) {
             fakes().answer(m::results_next_screen, id);
             write_u32(sub_state, 0);
             start(40, 40);
             frame();
         }},
        {"state 82", false,
         [this](std::uint32_t id) {
             write_u32(sub_state, id);
             start(82, 10);
             frame();
         }},
        {"state 86", false,
         [this](std::uint32_t id) {
             fakes().answer(m::scene_busy, 0);
             write_u32(argument_b, id);
             start(86);
             frame();
         }},
        {"message box 0x401", true,
         [this](std::uint32_t id) {
             write_u32(argument_b, 0x401);
             write_u32(argument_a, id);
             run(func_8010107C);
         }},
    };
    for (std::uint32_t s = 0; s < 34; ++s) {
        write_u8(presentation_table + 8 * s, static_cast<std::uint8_t>(10 + s));
    }
    for (std::uint32_t s = 34; s < 0x40; ++s) {
        write_u8(presentation_table + 8 * s, 0x77);
    }
    for (const Road& road : roads) {
        for (const std::uint32_t id : {33u, 34u, 40u, 0x1234u, 0xFFFFu}) {
            SCOPED_TRACE(testing::Message() << road.name << " with " << id);
            write_u16(current_screen, from);
            clear_calls();
            road.run(id);
            const std::uint32_t kept = id < 34 ? id : from;
            EXPECT_EQ(read_u16(current_screen), kept);
            if (road.presents) {
                ASSERT_EQ(calls_to(m::presentation).size(), 1u);
                EXPECT_EQ(calls_to(m::presentation)[0].args[0], 10 + kept);
            }
        }
    }
}

} // namespace

// The message boxes, driven through the dispatcher frame by frame with scripted pads: the
// two-choice prompt, unknown codes and the closing actions. (The Controller Pak manager runs on
// the real pak in pak_manager_end_to_end_tests.cpp.)
#include "support/shell_state_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using tvn2_test::recorded;
using tvn2_test::RecordedCall;

// Drives message boxes through their states: open() brings a box to state 61, where it takes an
// answer, frame() advances it by one step, and a closing box passes through 69 on its way back to
// 0. Pads are set before a frame, and what that frame drew, played or called is checked after it.
class MessageBoxes : public tvn2_test::ShellStateTest {
protected:
    void frame() {
        set_s32(state_frames, s32_at(state_frames) + 1);
        run(func_80102D14, {read_u32(state_word)});
    }
    void open(std::uint32_t code, std::uint32_t argument = 0) {
        run(func_8010128C, {code, argument});
        pad();
        // The pad is neutral during these frames, so the box gets to state 61 without being
        // answered.
        for (int i = 0; i < 16; ++i) {
            frame();
        }
        ASSERT_EQ(s32_at(state_word), 61);
    }
};

TEST_F(MessageBoxes, TwoChoicePromptAnswers) {
    struct Case {
        std::int32_t cursor;
        std::uint16_t press;
        std::int32_t answer;
        std::int32_t cursor_after;
        std::uint32_t sound;
    };
    // An answer of 0 means the box stays open. B on the first row only moves the cursor to the
    // second, and B there answers -1, so leaving from the top row with B takes two presses.
    const Case cases[] = {
        {0, button::a, 1, 0, shell::sound::yes},     {1, button::a, -1, 1, shell::sound::back},
        {0, button::b, 0, 1, shell::sound::flip},    {1, button::b, -1, 1, shell::sound::back},
        {0, button::down, 0, 1, shell::sound::flip}, {1, button::up, 0, 0, shell::sound::flip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.press);
        open(0x403);
        set_s32(message_cursor, c.cursor);
        // Recorded calls and drawings are cleared after opening, so the checks see a single frame.
        clear_calls();
        clear_drawn();
        pad(c.press);
        frame();
        EXPECT_EQ(s32_at(message_cursor), c.cursor_after);
        EXPECT_EQ(sounds(), std::vector<std::uint32_t>{c.sound});
        EXPECT_EQ(s32_at(state_word), c.answer != 0 ? 69 : 61);
        if (c.answer != 0) {
            EXPECT_EQ(s32_at(sub_state), c.answer);
        }
        EXPECT_TRUE(drew(choice_image));
        const auto d = drawn();
        // The rows are 14 apart, at 140 and 154, and the cursor is drawn at its new row in the
        // same frame as the press.
        EXPECT_NE(std::find(d.begin(), d.end(), tvn2_test::Drawn{cursor_image, 224, 140 + 14 * c.cursor_after, 48}),
                  d.end());
    }
}

TEST_F(MessageBoxes, AnUnknownCodeClosesAtOnceAndShortensTheHistory) {
    write_u16(history_count, 3);
    open(0x777);
    // One frame without a press is enough to start the closing.
    frame();
    EXPECT_EQ(s32_at(state_word), 69);
    for (int i = 0; i < 16; ++i) {
        frame();
    }
    EXPECT_EQ(s32_at(state_word), 0);
    EXPECT_EQ(s32_at(fade_level), 0);
    EXPECT_EQ(read_u16(history_count), 2u);
}

TEST_F(MessageBoxes, AYesOnMessage0x40ARunsItsClosingActionWithArgumentA) {
    open(0x40A, 0x55);
    set_s32(message_cursor, 0);
    pad(button::a);
    frame();
    // The pad is released so that the frames of the closing do not see A held.
    pad();
    for (int i = 0; i < 16; ++i) {
        frame();
    }
    // Comparing the whole vector also proves that the action ran exactly once.
    EXPECT_EQ(calls_to(menu::close_40a), std::vector<RecordedCall>{recorded(menu::close_40a, 0x55)});
    EXPECT_EQ(sounds().back(), shell::sound::done);
}

} // namespace

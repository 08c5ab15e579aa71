// The message boxes and the Controller Pak manager, driven through the dispatcher frame by frame
// with scripted pads: the two-choice prompt, unknown codes, the closing actions, the pak
// manager's cursor, its check on every frame, its drawing and the delete and repair prompts.
#include "shell_state_fixture.h"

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

class MessageBoxes : public tvn2_test::ShellStateTest {
protected:
    // One tick: the frame counter goes up before the dispatcher runs on the current state word, so
    // a state change made in one frame takes effect in the next call.
    void frame() {
        set_s32(state_frames, s32_at(state_frames) + 1);
        run(func_80102D14, {read_u32(state_word)});
    }
    // Opens a box and runs 16 frames with no buttons, until it waits for input in state 61. The
    // assertion returns only from this helper, so a failure here does not stop the calling test.
    void open(std::uint32_t code, std::uint32_t argument = 0) {
        run(func_8010128C, {code, argument});
        pad();
        for (int i = 0; i < 16; ++i) {
            frame();
        }
        ASSERT_EQ(s32_at(state_word), 61);
    }
    // A pak whose file table lists `files` (their sizes in pages).
    void pak_with(std::vector<std::int32_t> files, std::int32_t check = 0) {
        // The list is kept in the fixture because the fakes answer from it on every call; a delete
        // therefore shows in the next count, capacity or size.
        pak_files = std::move(files);
        fakes().answer(pak::check, static_cast<std::uint32_t>(check));
        fakes().on_call(pak::file_count,
                        [this](std::uint8_t*, GuestContext*) { return static_cast<std::uint32_t>(pak_files.size()); });
        fakes().on_call(pak::capacity,
                        [this](std::uint8_t*, GuestContext*) { return static_cast<std::uint32_t>(pak_files.size()); });
        fakes().on_call(pak::file_name, [](std::uint8_t*, GuestContext* ctx) {
            return 0x80410000u + 0x20u * static_cast<std::uint32_t>(ctx->r4);
        });
        fakes().on_call(pak::file_pages, [this](std::uint8_t*, GuestContext* ctx) {
            const std::uint32_t f = static_cast<std::uint32_t>(ctx->r4);
            // An index past the end answers 0 pages; a negative one does too, since the cast makes
            // it huge.
            return f < pak_files.size() ? static_cast<std::uint32_t>(pak_files[f]) : 0u;
        });
        fakes().on_call(pak::delete_file, [this](std::uint8_t*, GuestContext* ctx) {
            // Later files move down one index, as the reloaded list expects.
            pak_files.erase(pak_files.begin() + static_cast<std::ptrdiff_t>(ctx->r4));
            return 0u;
        });
    }
    std::vector<std::int32_t> pak_files;
};

TEST_F(MessageBoxes, TwoChoicePromptAnswers) {
    struct Case {
        std::int32_t cursor;
        std::uint16_t press;
        std::int32_t answer;
        std::int32_t cursor_after;
        std::uint32_t sound;
    };
    // Cursor 0 is yes and 1 is no. Answer 0 means the box stays open: B on yes only moves the
    // cursor to no, and a second B from there answers -1.
    const Case cases[] = {
        {0, button::a, 1, 0, sound::yes},   {1, button::a, -1, 1, sound::back},   {0, button::b, 0, 1, sound::flip},
        {1, button::b, -1, 1, sound::back}, {0, button::down, 0, 1, sound::flip}, {1, button::up, 0, 0, sound::flip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.press);
        open(0x403);
        // Set after opening, and the records cleared next, so the sound and drawing checked below
        // belong to the single frame with the press.
        set_s32(message_cursor, c.cursor);
        fakes().clear_calls();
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
        // The cursor is drawn at the row it has after the press, y 140 or 154, so input is handled
        // before drawing within the frame.
        EXPECT_NE(std::find(d.begin(), d.end(), tvn2_test::Drawn{cursor_image, 224, 140 + 14 * c.cursor_after, 48}),
                  d.end());
    }
}

TEST_F(MessageBoxes, AnUnknownCodeClosesAtOnceAndShortensTheHistory) {
    write_u16(history_count, 3);
    open(0x777);
    frame();
    EXPECT_EQ(s32_at(state_word), 69);
    // Closing takes further frames; only after them are the state and fade back at 0 and the
    // history one shorter.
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
    pad();
    for (int i = 0; i < 16; ++i) {
        frame();
    }
    // The whole call list is compared, so the action must run exactly once, with the argument
    // given at opening.
    EXPECT_EQ(calls_to(menu::close_40a), std::vector<RecordedCall>{recorded(menu::close_40a, 0x55)});
    EXPECT_EQ(sounds().back(), sound::done);
}

TEST_F(MessageBoxes, WithNoFilesTheCursorWalksBetweenTheTwoRows) {
    pak_with({});
    // Entering at state 70 skips the opening call; one frame each in 70 and 71 leads to 72, where
    // the manager takes input.
    set_s32(state_word, 70);
    frame();
    EXPECT_EQ(s32_at(argument_b), -1);
    frame(); // 71
    EXPECT_EQ(s32_at(state_word), 72);
    std::vector<std::int32_t> cursors;
    for (int i = 0; i < 2; ++i) {
        // The manager's rows move on the third pad argument, while the prompts take up and down
        // from the first.
        pad(0, 0, button::down);
        frame();
        cursors.push_back(s32_at(argument_b));
    }
    EXPECT_EQ(cursors, (std::vector<std::int32_t>{-2, -1}));
    pad(0, 0, button::up);
    frame();
    EXPECT_EQ(s32_at(argument_b), -2);
    EXPECT_TRUE(drew(0xF5A6)); // the no-files notice for check result 0
}

TEST_F(MessageBoxes, ACheckResultOf10OnALaterFrameReopensTheRetryBox) {
    pak_with({3, 4});
    set_s32(state_word, 70);
    frame();
    frame();
    pad();
    frame();
    EXPECT_EQ(s32_at(state_word), 72);
    // Changed only once the manager is running, so the reaction must come from the check repeated
    // in state 72.
    fakes().answer(pak::check, 10);
    frame();
    EXPECT_EQ(s32_at(state_word), 61);
    // The same word held the manager's row until now; in the box it carries the message code.
    EXPECT_EQ(read_u32(argument_b), 0x10Au);
    EXPECT_EQ(s32_at(sub_state), -2);
    EXPECT_EQ(s32_at(argument_a), 14);
    // The helper raised the counter before the call, so a 0 here means the dispatcher reset it on
    // the change of state.
    EXPECT_EQ(s32_at(state_frames), 0);
}

TEST_F(MessageBoxes, TheManagerListsFilesWithNumberKeysReducedToTheirIds) {
    pak_with({3, -250});
    set_s32(state_word, 70);
    frame();
    clear_drawn();
    frame(); // 71 draws the manager
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> names;
    for (const tvn2_test::Drawn& d : drawn()) {
        // Number keys have both top bits set; name keys are addresses from the fake's block, which
        // have only the highest. Everything else drawn is ignored.
        if ((d.key & 0xC0000000u) == 0xC0000000u) {
            numbers.push_back(d.key & 0x3FFFFFu);
        } else if (d.key >= 0x80410000u && d.key < 0x80420000u) {
            names.push_back(d.key);
        }
    }
    // Per row: the file number (row part 0x4000000 x row lost), the size (row part 0x400000 x
    // row lost; a negative size counts 255 up), then the free pages.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 4, 2, 6, 1}));
    EXPECT_EQ(names, (std::vector<std::uint32_t>{0x80410000u, 0x80410020u}));
}

TEST_F(MessageBoxes, YesOnTheDeletePromptDeletesTheFileAndReloadsTheList) {
    pak_with({3, 4});
    set_s32(state_word, 70);
    frame();
    frame();
    pad(0, 0, button::down);
    frame();
    EXPECT_EQ(s32_at(argument_b), 1);
    pad(button::a);
    frame();
    EXPECT_EQ(s32_at(state_word), 73);
    // The prompt starts on no, so the cursor has to be moved up before A can confirm the delete.
    EXPECT_EQ(s32_at(message_cursor), 1);
    pad(0, 0, 0);
    pad(button::up);
    frame();
    EXPECT_EQ(s32_at(message_cursor), 0);
    // Counted just before confirming, since entering the manager may already have read the table.
    const std::size_t reloads = calls_to(pak::read_table).size();
    pad(button::a);
    frame();
    EXPECT_EQ(calls_to(pak::delete_file), std::vector<RecordedCall>{recorded(pak::delete_file, 1)});
    EXPECT_EQ(calls_to(pak::read_table).size(), reloads + 1);
    EXPECT_EQ(pak_files.size(), 1u);
    // Row 1 no longer exists with one file left, so the cursor is back on row 0.
    EXPECT_EQ(s32_at(argument_b), 0);
    EXPECT_EQ(s32_at(state_word), 72);
}

TEST_F(MessageBoxes, BWithZHeldCallsTheIdleRoutineWithTheRTriggerAndRowMinusOneLeaves) {
    pak_with({3});
    set_s32(state_word, 70);
    frame();
    frame();
    pad(button::b, button::z | button::r);
    frame();
    // Only the R bit of the held buttons reaches the routine; Z is masked out.
    EXPECT_EQ(calls_to(pak::idle), std::vector<RecordedCall>{recorded(pak::idle, button::r)});
    EXPECT_EQ(s32_at(argument_b), -1);
    pad(button::a);
    frame();
    EXPECT_EQ(s32_at(state_word), 75);
    pad();
    for (int i = 0; i < 24; ++i) {
        frame();
    }
    EXPECT_EQ(s32_at(state_word), 0);
    EXPECT_EQ(s32_at(fade_level), 0);
}

} // namespace

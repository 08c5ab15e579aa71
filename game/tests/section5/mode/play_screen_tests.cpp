// The 3D play mode's screen: the screen fades, the captions, counts and the match clock, the text
// element step, the pause screen and the participant name panel.
#include "support/play_screen_fixture.h"

#include "tvn2/controllers.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/replay.h"
#include "tvn2/sound_effects.h"
#include "tvn2/sound_glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tvn2_test {
namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

// --- Screen fades -------------------------------------------------------------------------------

class Fades : public ScreenFixture {
protected:
    // One frame of the fade toward a covered screen. It returns 1 for a frame that moved the level
    // and 0 once the level was already 255, so the tests can loop on it.
    std::int32_t covered(std::uint32_t r = 0, std::uint32_t g = 0, std::uint32_t b = 0) {
        return v0(func_800F38D4, {r, g, b});
    }
    // The opposite step. It takes 8 off the level and returns 0, hiding the rectangle, when there
    // is no more than 16 left to take from.
    std::int32_t clear() { return v0(func_800F3978, {0, 0, 0}); }
    // Reads the drawn colour from the rectangle's own display list, not from the level variable:
    // the word at +12 is the second half of the second 8-byte command. The low byte is the alpha
    // and the upper three are red, green and blue.
    std::uint32_t colour() const { return read_u32(read_u32(fade_rectangle + tvn2::scene_node::display_list) + 12); }
    bool rectangle_hidden() const { return (read_u32(read_u32(fade_rectangle + layer_node)) & node_hidden) != 0; }
    void level(std::int16_t v) { write_u16(fade_level, static_cast<std::uint16_t>(v)); }
};

TEST_F(Fades, TowardClearFromCoveredDrawsThirtyStepsAndHidesOnTheThirtyFirst) {
    level(255);
    std::vector<std::uint32_t> alphas;
    // Each pass is one frame. The bound of 40 lies above the expected 30, so a step that never
    // reports 0 fails the test instead of hanging it.
    while (clear() == 1) {
        alphas.push_back(colour() & 0xFFu);
        ASSERT_LT(alphas.size(), 40u);
    }
    // 255 - 30 x 8 = 15, which is why there are thirty drawn frames, the first at 247 and the last
    // at 15.
    ASSERT_EQ(alphas.size(), 30u);
    EXPECT_EQ(alphas.front(), 247u);
    EXPECT_EQ(alphas.back(), 15u);
    EXPECT_TRUE(rectangle_hidden());
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(fade_level)), 15); // the hiding call keeps the level
    // The two sides of the stopping limit: 16 ends the fade at once, while 17 still draws one
    // frame at 17 - 8 = 9.
    level(16);
    EXPECT_EQ(clear(), 0);
    level(17);
    EXPECT_EQ(clear(), 1);
    EXPECT_EQ(colour() & 0xFFu, 9u); // never below 9
}

TEST_F(Fades, TowardCoveredClampsAt255AndThenReportsZero) {
    // Starts from 15, the level a finished fade toward clear leaves behind. 15 + 30 x 8 is exactly
    // 255, so this direction also takes thirty frames and the one before last shows 247.
    level(15);
    std::vector<std::uint32_t> alphas;
    while (covered() == 1) {
        alphas.push_back(colour() & 0xFFu);
        ASSERT_LT(alphas.size(), 40u);
    }
    ASSERT_EQ(alphas.size(), 30u);
    EXPECT_EQ(alphas.front(), 23u);
    EXPECT_EQ(alphas[alphas.size() - 2], 247u);
    EXPECT_EQ(alphas.back(), 255u);
    EXPECT_FALSE(rectangle_hidden());
    // 250 + 8 would be 258 and no longer fit the alpha byte. The step clamps it to 255 and still
    // reports 1, because the level moved.
    level(250);
    EXPECT_EQ(covered(), 1);
    EXPECT_EQ(colour() & 0xFFu, 255u);
}

TEST_F(Fades, ColourArgumentsUseTheirLowBytes) {
    level(100);
    // Each argument carries bits above its low byte: 0x1FF must give 0xFF, 0x280 must give 0x80
    // and 0xFFFF0010 must give 0x10. The alpha is the stepped level, 100 + 8 = 108.
    EXPECT_EQ(covered(0x1FF, 0x280, 0xFFFF0010u), 1);
    EXPECT_EQ(colour(), 0xFF801000u | 108u);
}

// --- Captions, counts and the match clock --------------------------------------------------------

class Captions : public ScreenFixture {
protected:
    static constexpr std::uint32_t lists = 0x80620000u;
    void SetUp() override {
        ScreenFixture::SetUp();
        write_u16(message_display_flag, 1);
        // 0xFFFF reads back as -1, meaning that no count value has been commented on yet. Zero
        // would not do here, since it is a count value itself.
        write_u16(count_commented, 0xFFFF);
        write_u16(numbered::digits, 0xFFFF);
        write_u16(numbered::digits + 2, 0xFFFF);
        // The numbered count has two digit slots, and each slot owns one layer in both groups, so
        // all four layers must exist before a count is laid out.
        for (std::uint32_t i = 0; i < 2; ++i) {
            make_layer(numbered::layers_a + layer_size * i);
            make_layer(numbered::layers_b + layer_size * i);
        }
        // Message id m: pictures {m + 2, 0} (picture index (m + 90) / 2), times {5}.
        for (std::uint32_t m = 0; m < 16; ++m) {
            // Each message gets 16 bytes: its zero-ended picture list at +0 and its display times
            // at +8. The pointer tables written below must point at those same two places.
            const std::uint32_t pictures = lists + 16 * m;
            write_u16(pictures, static_cast<std::uint16_t>(m + 2));
            write_u16(pictures + 2, 0);
            write_u8(pictures + 8, 5);
            write_u32(ribbon::picture_lists + 4 * m, pictures);
            write_u32(ribbon::time_lists + 4 * m, pictures + 8);
        }
        write_u8(count_limit_table, 5); // count commentaries by value below 5, else the limit script
    }
    void post(std::int16_t id, std::int16_t value = 0) { run(func_800EF698, {u(id), u(value)}); }
    // The message id is a single byte and is read back as signed.
    std::int32_t message() const { return static_cast<std::int8_t>(read_u8(ribbon::message)); }
    std::int16_t digit(std::uint32_t i) const { return static_cast<std::int16_t>(read_u16(numbered::digits + 2 * i)); }
    // Looks at the slot's layer in the first group only, so a test that uses it says nothing about
    // the second group.
    bool slot_hidden(std::uint32_t i) const { return hidden(numbered::layers_a + layer_size * i); }
};

TEST_F(Captions, NumberedCountLaysOutTwoDigitsThenOne) {
    // Slot 0 holds the tens and slot 1 the ones: 10 becomes the digits 1 and 0 with both slots
    // visible. For 9 the tens slot is hidden and the ones slot moves to another position.
    run(func_800EEF44, {10});
    EXPECT_EQ(digit(0), 1);
    EXPECT_EQ(digit(1), 0);
    EXPECT_FALSE(slot_hidden(0));
    EXPECT_FALSE(slot_hidden(1));
    EXPECT_EQ(message(), 6);
    run(func_800EEF44, {9});
    EXPECT_TRUE(slot_hidden(0));
    EXPECT_FALSE(slot_hidden(1));
    EXPECT_EQ(digit(1), 9);
    EXPECT_EQ(read_u16(numbered::slots + 2), 2); // drawn at the one-digit position
    // One sound for each of the two accepted counts, 10 and 9.
    EXPECT_EQ(sounds().size(), 2u);
    run(func_800EEF44, {21});
    EXPECT_EQ(read_u16(numbered::shown), 9); // outside 1-20: nothing
    // With the match decided even a value inside the range is refused, so the shown count stays at
    // 9.
    write_u16(match_decided_flag, 1);
    run(func_800EEF44, {5});
    EXPECT_EQ(read_u16(numbered::shown), 9);
}

TEST_F(Captions, CountMessageShowsAsElevenAndCommentsEachValueOnce) {
    // A count of 0 keeps message 9 and posts no commentary, and the value is not remembered as
    // commented either.
    post(9, 0);
    EXPECT_EQ(message(), 9);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(count_commented)), -1);
    EXPECT_EQ(read_u32(commentary_pointer), 0u);
    // 3 is below the limit of 5 from the set-up, so the script for count values is posted. The
    // message id changes from 9 to 11 on the way.
    post(9, 3);
    EXPECT_EQ(message(), 11);
    EXPECT_EQ(read_u32(commentary_pointer), script_count_value);
    EXPECT_EQ(read_u16(commentary_offset), 8);
    // Clearing the pointer plays the part of the commentary having been taken. Without this the
    // next post would be refused for a busy pointer, and the test could not tell that from the
    // repeated value.
    write_u32(commentary_pointer, 0);
    post(9, 3);
    EXPECT_EQ(read_u32(commentary_pointer), 0u); // the same value again: no second commentary
    // 7 is a new value and not below 5, so the limit script is chosen instead.
    post(9, 7);
    EXPECT_EQ(read_u32(commentary_pointer), script_count_limit);
    EXPECT_EQ(read_u16(count_value), 7);
}

TEST_F(Captions, PostersLeaveABusyPointerAndAReplayAlone) {
    // Gives the poster a script to find for argument 2, so that a pointer left untouched below is
    // a refusal and not an empty table entry.
    write_u32(script_words + 0x14, 0x80640000u);
    // A non-zero pointer means a commentary is pending, and the poster must not overwrite it.
    write_u32(commentary_pointer, 0x80630000u);
    run(func_800EF93C, {2});
    EXPECT_EQ(read_u32(commentary_pointer), 0x80630000u);
    write_u32(commentary_pointer, 0);
    write_u32(tvn2::play::replay::match_flags, 0x0002u); // a replay plays back
    run(func_800EF93C, {2});
    EXPECT_EQ(read_u32(commentary_pointer), 0u);
    write_u32(tvn2::play::replay::match_flags, 0);
    // Same call with both obstacles gone. Only this run may post, which shows that the two
    // refusals came from the pointer and the replay flag.
    run(func_800EF93C, {2});
    EXPECT_EQ(read_u32(commentary_pointer), 0x80640000u);
    EXPECT_EQ(read_u16(commentary_offset), 4);
    EXPECT_EQ(message(), 6);
}

TEST_F(Captions, WithMessagesOffAPostEndsTheCurrentMessage) {
    post(3);
    EXPECT_EQ(message(), 3);
    // The byte holds (3 + 2 + 88) / 2 = 46 in integer division. Message 3 has the list value 5, as
    // laid out in the set-up.
    EXPECT_EQ(read_u8(ribbon::picture), (3 + 2 + 88) / 2);
    write_u16(message_display_flag, 0);
    post(9, 2);
    // Turning messages off does more than suppress the new message: the post also ends message 3,
    // which was still being shown.
    EXPECT_EQ(message(), 0);
    EXPECT_EQ(read_u8(ribbon::frames_left), 120);
    EXPECT_EQ(read_u32(commentary_pointer), script_count_value); // the commentary part still runs
}

TEST_F(Captions, ResultCallTakesTheFirstMatchingRowAndDecidedResultsLock) {
    struct Case {
        std::uint32_t flags;
        std::uint16_t kind;
        std::int16_t timer;
        std::int32_t message;
    };
    // The first case sets two bits that both have a row. 0x4000 wins and gives kind 4 with a timer
    // of 30, while 0x800 alone gives kind 6 with a timer of 0, so the order of the rows matters.
    for (const Case& c : {Case{0x4000u | 0x800u, 4, 30, 10}, Case{0x40000u, 2, 30, 7}, Case{0x800u, 6, 0, 10},
                          Case{0x9000u, 1, 30, 5}}) {
        SCOPED_TRACE(c.flags);
        run(func_800EF294, {c.flags});
        EXPECT_EQ(read_u16(result_kind), c.kind);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(result_timer)), c.timer);
        EXPECT_EQ(message(), c.message);
    }
    // With this bit in the match's result flags, the next result call also sets the decided flag
    // and the pause lock.
    write_u32(tvn2::play::match::result_flags, 0x100000u);
    run(func_800EF294, {0x2000u});
    EXPECT_EQ(read_u16(match_decided_flag), 1);
    EXPECT_EQ(read_u16(pause_lock_flag), 1);
    // 0x4000 would otherwise select a row. The kind stays at the 0 left by the 0x2000 call, so a
    // result already decided cannot be replaced.
    run(func_800EF294, {0x4000u});
    EXPECT_EQ(read_u16(result_kind), 0); // blocked once decided
}

class MatchClockDisplay : public Captions {
protected:
    void SetUp() override {
        // The base set-up has to run first; the five clock nodes are added to what it prepares.
        Captions::SetUp();
        for (std::uint32_t k = 0; k < 5; ++k) {
            make_layer(node(k));
        }
    }
    static std::uint32_t node(std::uint32_t k) { return match_clock_display::nodes + layer_size * k; }
    // Puts a marker in the first word of every node's display list. Drawing a digit rewrites its
    // list, so a marker that survives the next clock call means the node was left alone.
    void mark_lists() {
        for (std::uint32_t k = 0; k < 5; ++k) {
            write_u32(read_u32(node(k) + layer_list), 0x12345678u);
        }
    }
    std::vector<bool> redrawn() const {
        std::vector<bool> out;
        for (std::uint32_t k = 0; k < 5; ++k) {
            out.push_back(read_u32(read_u32(node(k) + layer_list)) != 0x12345678u);
        }
        return out;
    }
    void clock(std::int16_t m, std::int16_t s) { run(func_800EE37C, {u(m), u(s)}); }
};

TEST_F(MatchClockDisplay, RedrawsOnlyChangedDigitsAndAllOfAHiddenClock) {
    // 12:34 is cached as the tens and ones of the seconds, then 10, then the tens and ones of the
    // minutes. The 10 in the middle is not a digit of the time.
    clock(12, 34);
    EXPECT_FALSE(hidden(node(0)));
    EXPECT_EQ((std::vector<int>{read_u8(match_clock_display::cache), read_u8(match_clock_display::cache + 1),
                                read_u8(match_clock_display::cache + 2), read_u8(match_clock_display::cache + 3),
                                read_u8(match_clock_display::cache + 4)}),
              (std::vector<int>{3, 4, 10, 1, 2}));
    mark_lists();
    // From 34 to 35 only the ones of the seconds differ, which is cache entry 1, so one node out
    // of five is drawn.
    clock(12, 35);
    EXPECT_EQ(redrawn(), (std::vector<bool>{false, true, false, false, false}));
    mark_lists();
    // Hiding node 0 alone stands for the whole clock being hidden. The cache already matches
    // 12:35, yet all five nodes must be drawn and shown again, because the comparison with the
    // cache is skipped.
    set_hidden(node(0), true);
    clock(12, 35);
    EXPECT_EQ(redrawn(), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_FALSE(hidden(node(4)));
    clock(3, 75); // 61 seconds or more show as 0:60
    // 3:75 is replaced as a whole by 0:60: the tens of the seconds become 6 and the ones of the
    // minutes 0, not 3.
    EXPECT_EQ(read_u8(match_clock_display::cache + 0), 6);
    EXPECT_EQ(read_u8(match_clock_display::cache + 4), 0);
}

TEST_F(MatchClockDisplay, TimedCallsStartAtTheirTimeAndTimeUpComments) {
    namespace tc = timed_call;
    constexpr std::uint32_t ids = 0x80650000u, mins = 0x80650010u, secs = 0x80650020u;
    // The time limit code picks the row of every table below. Code 1 means the second pointer, at
    // +4, and the second count byte, at +1.
    write_u8(tvn2::play::time_limit_code, 1);
    write_u32(tc::ids + 4, ids);
    write_u32(tc::minutes + 4, mins);
    write_u32(tc::seconds + 4, secs);
    write_u8(tc::counts + 1, 1);
    // The list has a single call: id 4 at 2 minutes 30 seconds.
    write_u8(ids, 4);
    write_u8(mins, 2);
    write_u8(secs, 30);
    write_u16(tc::id, 0xFFFF);
    // One second off the listed time starts nothing; the minutes and the seconds both have to
    // match.
    clock(2, 29);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tc::id)), -1);
    clock(2, 30);
    EXPECT_EQ(read_u16(tc::id), 4);
    EXPECT_EQ(read_u8(tc::index), 10); // the last call of the list
    EXPECT_EQ(read_u8(tc::second_index), 1);
    write_u16(count_value, 0);
    // Gives the commented value something to change from, so the 0 expected after time has run out
    // is a real write.
    write_u16(count_commented, 3);
    // At 0:00 the call index goes back to 0 and the time-up script is posted.
    clock(0, 0);
    EXPECT_EQ(read_u8(tc::index), 0);
    EXPECT_EQ(read_u32(commentary_pointer), script_time_up);
    EXPECT_EQ(read_u16(count_commented), 0);
}

// --- Text element step ----------------------------------------------------------------------------

class TextElements : public Captions {
protected:
    void SetUp() override {
        Captions::SetUp();
        for (const std::uint32_t l : {count123::layer_a, count123::layer_b, timed_call::layer_a, timed_call::layer_b}) {
            make_layer(l);
        }
        // Both words use 0xFFFF for none. Left at 0 they would name a real kind or call, and the
        // step would act on it.
        write_u16(result_kind, 0xFFFF);
        write_u16(timed_call::id, 0xFFFF);
        // The script for result kind 2. Its address is how the tests recognise that this result's
        // commentary was posted.
        write_u32(result_scripts + 4 * 2, 0x80660000u);
    }
    void step() { run(func_800EE954); }
};

TEST_F(TextElements, UnderPlaybackCountsHideButResultAndTimedCallsRun) {
    run(func_800EE7E8, {2});
    run(func_800EEF44, {12});
    // A timed call already at frame 6 whose sound entry for that frame is 40. One step must play
    // 40 and move on to frame 7.
    write_u16(timed_call::id, 3);
    write_u16(timed_call::frame, 6);
    write_u16(timed_call::sounds_first + 6, 40);
    run(func_800EF294, {0x40000u}); // kind 2, timer 30
    // Skips the 30 frames of waiting, so the very next step uses up the result call.
    write_u16(result_timer, 0);
    // Makes the layer visible first, so finding it hidden afterwards can only be the step's doing.
    set_hidden(count123::layer_a, false);
    write_u32(tvn2::play::replay::match_flags, 0x0002u); // a replay plays back
    step();
    write_u32(tvn2::play::replay::match_flags, 0);
    EXPECT_TRUE(hidden(count123::layer_a));
    EXPECT_TRUE(slot_hidden(0));
    EXPECT_TRUE(slot_hidden(1));
    // The result commentary is posted even though a replay is running; the replay flag does not
    // hold back this path.
    EXPECT_EQ(read_u32(commentary_pointer), 0x80660000u);
    EXPECT_EQ(read_u16(result_kind), 0xFFFFu);
    EXPECT_FALSE(hidden(timed_call::layer_a));
    const auto banner = fakes().calls_to(banner_sound_routine);
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0].args[0], 40u);
    EXPECT_EQ(read_u16(timed_call::frame), 7);
}

TEST_F(TextElements, ResultCallConsumedWhileBusyLosesItsCommentaryAndNoneIsNeverConsumed) {
    // The pending commentary keeps the pointer busy. The step still uses up the result call, so
    // its commentary is dropped and not kept for later.
    write_u32(commentary_pointer, 0x80630000u);
    write_u16(result_kind, 2);
    step();
    EXPECT_EQ(read_u16(result_kind), 0xFFFFu);
    write_u32(commentary_pointer, 0);
    step();
    EXPECT_EQ(read_u32(commentary_pointer), 0u); // 0xFFFF is no kind: nothing is posted
    write_u16(result_kind, 1);
    // A timer of 2 takes two steps to run down, and the kind is used up by the third.
    write_u16(result_timer, 2);
    step();
    step();
    EXPECT_EQ(read_u16(result_kind), 1); // still counting down
    step();
    EXPECT_EQ(read_u16(result_kind), 0xFFFFu);
}

TEST_F(TextElements, OnlyTheOnesSlotEndsTheNumberedCount) {
    run(func_800EEF44, {12});
    int frames = 0;
    // Counts steps until the shown value is cleared. The limit of 200 only keeps a count that
    // never ends from looping for ever.
    while (read_u16(numbered::shown) != 0 && frames < 200) {
        step();
        ++frames;
    }
    // 119 steps in total, the last of them being the one that clears the shown value.
    EXPECT_EQ(frames, 30 + 88 + 1); // 12 with limit 10 fades over 88 frames
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(numbered::frame)), -1);
    EXPECT_TRUE(slot_hidden(1));
}

// --- Pause screen -----------------------------------------------------------------------------------

// A fill rectangle in screen pixels (inclusive corners as the command holds them).
struct Rect {
    int x0, y0, x1, y1;
    // Compares all four corners, which is what lets whole vectors of rectangles be compared in one
    // expectation.
    bool operator==(const Rect&) const = default;
};
std::vector<Rect> fill_rectangles(const std::vector<Command>& list) {
    std::vector<Rect> out;
    for (const auto& [w0, w1] : list) {
        // 0xF6 in the top byte is the fill rectangle command. Its first word holds the lower right
        // corner and its second the upper left, in quarter pixels. 0xF63C01E0, 0x0026C1B8 gives
        // 0x26C / 4 = 155, 0x1B8 / 4 = 110, 0x3C0 / 4 = 240 and 0x1E0 / 4 = 120.
        if ((w0 >> 24) == 0xF6) {
            out.push_back({static_cast<int>((w1 >> 12) & 0xFFF) / 4, static_cast<int>(w1 & 0xFFF) / 4,
                           static_cast<int>((w0 >> 12) & 0xFFF) / 4, static_cast<int>(w0 & 0xFFF) / 4});
        }
    }
    return out;
}

class PauseScreen : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The panel's size at each of its seven steps, from 0 for closed to 6 for open.
        const std::int8_t growth[7] = {0, 2, 5, 9, 14, 20, 27};
        for (std::uint32_t n = 0; n < 7; ++n) {
            write_u8(pause::panel_table + n, static_cast<std::uint8_t>(growth[n]));
        }
        for (std::uint32_t e = 0; e < 6; ++e) {
            write_u16(pause::highlights + 2 * e, static_cast<std::uint16_t>(1337 + (e % 3)));
            write_u16(pause::cursor_pictures + 2 * e, static_cast<std::uint16_t>(1312 + e));
        }
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored({0, 0});
        start_assets(assets);
        // Taken after the assets are started, so their blocks are part of the count and only what
        // the pause screen allocates can make a difference.
        heap_before_ = live_blocks();
        quorix_testing::GuestCall c(rdram);
        c.call(func_80003BD4, {100}); // master volume 100
    }
    void set_up() { run(func_800E7D20); }
    std::int32_t step(std::int16_t player, std::uint16_t pressed = 0) {
        // The pressed buttons are written before every call, zero included, so a press lasts for
        // exactly one step.
        tvn2::sh(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::pressed, pressed);
        return v0(func_800E8078, {u(player)});
    }
    // Steps until the panel is open and reads the pad (the seventh frame).
    void open_panel() {
        // Six calls take the panel from step 0 to step 6. Buttons given to these calls would have
        // no effect, so every test that presses something opens the panel first.
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(step(1), 1);
        }
    }
    std::int16_t cursor() const { return static_cast<std::int16_t>(read_u16(pause::cursor)); }
    std::uint32_t heap_before_ = 0;
};

TEST_F(PauseScreen, PanelWordsCoverTheirRectanglesForEveryStep) {
    constexpr std::uint32_t buffer = 0x80630000u, cursor_word = 0x80630FF0u;
    // The value is written as the size for step 3, so each pass draws the same step at a different
    // size. 0 covers the smallest shape and 60 goes beyond the 27 in the set-up table.
    for (std::int32_t t : {0, 5, 27, 60}) {
        SCOPED_TRACE(t);
        write_u8(pause::panel_table + 3, static_cast<std::uint8_t>(t));
        write_u8(pause::panel_step, 3);
        write_u32(cursor_word, buffer);
        // The routine is given the address of the write pointer and moves that pointer itself.
        // Twelve commands of 8 bytes make the 96 bytes checked next.
        EXPECT_EQ(v0(func_800E7050, {cursor_word, 1}), 0);
        EXPECT_EQ(read_u32(cursor_word), buffer + 96);
        const auto list = words(buffer, buffer + 96);
        // The four quarters meet at x = 240 and y = 120 and grow up and down by T, while the two
        // bars widen from the centre by 3T and 2T to each side. T = 5 gives the first one a top
        // edge of 115 - 5 = 110.
        EXPECT_EQ(fill_rectangles(list), (std::vector<Rect>{{155, 115 - t, 240, 120},
                                                            {240, 115 - t, 325, 120},
                                                            {155, 120, 240, 125 + t},
                                                            {240, 120, 325, 125 + t},
                                                            {230 - 3 * t, 183, 250 + 3 * t, 200},
                                                            {240 - 2 * t, 41, 240 + 2 * t, 58}}));
        EXPECT_EQ(read_u8(pause::panel_step), 4);
    }
    // The literal words at T = 5.
    write_u8(pause::panel_table + 3, 5);
    write_u8(pause::panel_step, 3);
    write_u32(cursor_word, buffer);
    // A second argument of 0 closes instead of opening. The list is still the one for step 3,
    // because the size is looked up before the step changes to 2.
    run(func_800E7050, {cursor_word, 0});
    EXPECT_EQ(words(buffer, buffer + 96), (std::vector<Command>{{0xFA000000u, 0x00000080u},
                                                                {0xE200001Cu, 0x00504240u},
                                                                {0xFCFFFFFFu, 0xFFFDF6FBu},
                                                                {0xE3000A01u, 0x00000000u},
                                                                {0xF63C01E0u, 0x0026C1B8u},
                                                                {0xF65141E0u, 0x003C01B8u},
                                                                {0xF63C0208u, 0x0026C1E0u},
                                                                {0xF6514208u, 0x003C01E0u},
                                                                {0xF6424320u, 0x0035C2DCu},
                                                                {0xF63E80E8u, 0x003980A4u},
                                                                {0xE7000000u, 0x00000000u},
                                                                {0xE200001Cu, 0x0F0A7008u}}));
    EXPECT_EQ(read_u8(pause::panel_step), 2);
    // The return value 1 means the panel has reached the end in the direction asked for: step 6
    // when opening and step 0 when closing. The step number does not run past either end.
    write_u8(pause::panel_step, 6);
    write_u32(cursor_word, buffer);
    EXPECT_EQ(v0(func_800E7050, {cursor_word, 1}), 1);
    write_u8(pause::panel_step, 0);
    write_u32(cursor_word, buffer);
    EXPECT_EQ(v0(func_800E7050, {cursor_word, 0}), 1);
    EXPECT_EQ(read_u8(pause::panel_step), 0);
}

TEST_F(PauseScreen, OpensInSixFramesWithoutReadingThePadOnEntryZero) {
    set_up();
    // Leftover values from an earlier pause. Opening must clear both, or the screen would come up
    // on entry 3 with a confirmation showing.
    write_u16(pause::cursor, 3);
    write_u16(pause::confirmation, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(step(1, 0x0400), 1);
        EXPECT_EQ(cursor(), 0);
        EXPECT_EQ(read_u16(pause::confirmation), 0);
    }
    EXPECT_EQ(read_u8(pause::panel_step), 6);
    // The seventh call is the first one to look at the buttons, and the same press now moves the
    // cursor by one.
    EXPECT_EQ(step(1, 0x0400), 1);
    EXPECT_EQ(cursor(), 1);
    // The first frame muted the music and ambience and played the pause jingle.
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(pause::saved_volume)), 100);
    EXPECT_EQ(fakes().calls_to(tvn2::sfx::stop_ambient_routine).size(), 1u);
    EXPECT_EQ(sounds().front().args[0], 0x40Du);
    EXPECT_EQ(read_u16(tvn2::master_volume_word), 0u); // master volume word muted
    // The closing routine must give back every block and clear the view's list pointer, so nothing
    // goes on pointing at freed memory.
    run(func_800E7FFC);
    EXPECT_EQ(live_blocks(), heap_before_);
    EXPECT_EQ(read_u32(pause::view + layer_list), 0u);
}

TEST_F(PauseScreen, WithEveryEntryButZeroLockedTheCursorStaysOnZero) {
    set_up();
    // A non-zero lock byte makes the cursor skip an entry. With 1 to 5 locked, a search in either
    // direction has to come back to 0 and stop there.
    for (std::uint32_t e = 1; e < 6; ++e) {
        write_u8(pause::locks + e, 0xFF);
    }
    open_panel();
    step(1, 0x0800);
    EXPECT_EQ(cursor(), 0);
    step(1, 0x0400);
    EXPECT_EQ(cursor(), 0);
    write_u8(pause::locks + 3, 0);
    // Moving back from 0 wraps to the end, skips the locked 5 and 4, and lands on 3.
    step(1, 0x0800);
    EXPECT_EQ(cursor(), 3);
}

TEST_F(PauseScreen, EntryOneUnlocksOnceNoParticipantIsActiveAndStaysUnlocked) {
    // This rule bit makes the set-up lock entry 1.
    write_u32(match_rule_word, 0x1000u);
    set_up();
    EXPECT_EQ(read_u8(pause::locks + 1), 0xFF);
    open_panel();
    // The active mask: pad-controlled participants active in the match (+0x6A bit 3).
    write_u8(slot(0) + tvn2::play::slot_field::control, 0x08);
    step(1);
    EXPECT_EQ(read_u8(pause::locks + 1), 0xFF);
    write_u8(slot(0) + tvn2::play::slot_field::control, 0x0C); // now computer-controlled
    step(1);
    EXPECT_EQ(read_u8(pause::locks + 1), 0);
    // Two participants are active under pad control again, which was the condition that held the
    // lock before. The lock is not put back.
    write_u8(slot(0) + tvn2::play::slot_field::control, 0x08);
    write_u8(slot(1) + tvn2::play::slot_field::control, 0x08);
    step(1, 0x0400);
    EXPECT_EQ(read_u8(pause::locks + 1), 0);
    EXPECT_EQ(cursor(), 1);
}

TEST_F(PauseScreen, ConfirmingGivesTheEntrysResult) {
    struct Case {
        std::uint32_t rule;
        std::int16_t entry;
        std::int32_t result;
        bool abandons;
    };
    for (const Case& c : {Case{0, 1, 3, true}, Case{0x1000u, 1, 5, false}, Case{0, 2, 4, true}}) {
        SCOPED_TRACE(c.result);
        write_u32(match_rule_word, c.rule);
        // The case before this one ended with the panel open, so the step is reset to let
        // open_panel count its six frames from zero.
        write_u8(pause::panel_step, 0);
        // A recognisable value: an abandoned match must clear it to 0, and the other result must
        // leave it as it is.
        write_u32(tvn2::play::match::result_flags, 0x123u);
        write_u32(match::abandoned, 0);
        write_u32(match::result_entries + match::entry_field::flags, 0);
        set_up();
        // Must follow set_up, which locks entry 1 under rule 0x1000. Otherwise the cursor would
        // pass over the entry this case wants to confirm.
        write_u8(pause::locks + 1, 0);
        fakes().clear_calls();
        open_panel();
        for (std::int16_t e = 0; e < c.entry; ++e) {
            step(1, 0x0400);
        }
        EXPECT_EQ(step(1, 0x8000), 1); // opens the confirmation on "no"
        // The confirmation word is 0 when closed, 1 on "yes" and 2 on "no". Starting on "no" means
        // that a second press by mistake ends nothing.
        EXPECT_EQ(read_u16(pause::confirmation), 2);
        EXPECT_EQ(step(1, 0x8000), 1); // "no": back to the menu
        EXPECT_EQ(read_u16(pause::confirmation), 0);
        step(1, 0x8000);
        step(1, 0x0800); // to "yes"
        EXPECT_EQ(read_u16(pause::confirmation), 1);
        EXPECT_EQ(step(1, 0x8000), c.result);
        // The abandoned match is recorded with the result flags 0x100800 and marked abandoned.
        EXPECT_EQ(read_u32(match::abandoned), c.abandons ? 1u : 0u);
        EXPECT_EQ(read_u32(match::result_entries + match::entry_field::flags), c.abandons ? 0x100800u : 0u);
        EXPECT_EQ(read_u32(tvn2::play::match::result_flags), c.abandons ? 0u : 0x123u);
        EXPECT_EQ(read_u16(tvn2::master_volume_word), (100u << 8) | 0xFFu); // the volume is back at once
        // Releases this case's screen before the next pass sets up a new one.
        run(func_800E7FFC);
    }
}

TEST_F(PauseScreen, TheStepReportsOneUntilThePanelIsFullyClosed) {
    set_up();
    open_panel();
    EXPECT_EQ(step(1, 0x8000), 2); // resume
    std::vector<std::int32_t> results;
    // Player 0 means nobody is pausing any more, so each call closes the panel by one step. Six
    // calls report 1 while it shrinks from step 6, and then the result stays 0.
    for (int i = 0; i < 9; ++i) {
        results.push_back(step(0));
    }
    EXPECT_EQ(results, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(read_u16(tvn2::master_volume_word), (100u << 8) | 0xFFu);
    EXPECT_TRUE(hidden(pause::view));
    write_u8(pause::close_switch, 0); // the panel then never closes
    EXPECT_EQ(step(0), 1);
    EXPECT_EQ(step(0), 1);
}

TEST_F(PauseScreen, MenuSwitchesToggleTheirSettings) {
    write_u32(match_rule_word, 0x100u);
    set_up();
    open_panel();
    step(1, 0x0400);
    step(1, 0x0400);
    // Both buttons arrive in one step. The cursor moves first and the confirm then acts on the new
    // entry, so entry 3 is switched and not entry 2.
    step(1, 0x0400 | 0x8000); // entry 3
    EXPECT_EQ(read_u8(pause::sound_toggle), 1);
    step(1, 0x0400 | 0x8000); // entry 4
    EXPECT_EQ(read_u16(message_display_flag), 1);
    step(1, 0x0400 | 0x8000); // entry 5
    EXPECT_EQ(read_u8(pause::third_toggle), 1);
    EXPECT_EQ(cursor(), 5);
    step(1, 0x0400);
    EXPECT_EQ(cursor(), 0); // 6 wraps to 0
}

// --- Participant name panel ---------------------------------------------------------------------------

class NamePanel : public ScreenFixture {
protected:
    static constexpr std::uint32_t handle = 0x80640000u;
    static constexpr std::uint32_t pixels = 0x80641000u;
    void SetUp() override {
        ScreenFixture::SetUp();
        make_layer(name_panel::view);
        write_u16(name_panel::slot, 0xFFFF);
        write_u16(name_panel::picture + picture_slot::palette, 0xFFFF);
        write_u16(name_panel::picture + picture_slot::centring, 1);
        // 240 is the middle of the 480 pixels the full band covers, so with centring on the
        // picture is placed around it.
        write_u16(name_panel::picture + picture_slot::x, 240);
        write_u32(name_panel::palettes, 0x80642000u);
        write_f64(name_panel::centring, 0.5);
        // A held 64 x 16 picture drawn 60 wide.
        write_u32(handle + 4, pixels);
        write_u16(handle + 0xC, 64);
        write_u16(handle + 0xE, 16);
        write_u16(handle + 0x10, 60);
    }
    // Shows slot `s` as if its picture had loaded.
    void show(std::int16_t s) {
        // Writes the state directly instead of going through a request, so no loading takes place
        // and the tests start with a picture already held.
        write_u16(name_panel::slot, static_cast<std::uint16_t>(s));
        write_u16(name_panel::keep_alive, 0);
        write_u32(name_panel::picture + picture_slot::handle, handle);
    }
    void request(std::int16_t s) { run(func_800E8948, {u(s), 0}); }
    std::int16_t h() const { return static_cast<std::int16_t>(read_u16(name_panel::half_width)); }
    std::vector<Command> frame_list() {
        // The buffer has to be worked out before the step runs. The low bit of the index chooses
        // one of two buffers, and the list is read from where the step began writing.
        const std::uint32_t start =
            name_panel::buffers + name_panel::buffer_bytes * (read_u8(name_panel::buffer_index) & 1u);
        run(func_800E8CFC);
        return list_at(start);
    }
    static bool has_picture(const std::vector<Command>& list) {
        for (const auto& c : list) {
            // This command word marks the picture's part of the list; the band is drawn with a
            // different one.
            if (c.first == 0xFC5196A3u) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(NamePanel, RequestsEveryFrameOpenTheBandAndShowThePictureOnceFull) {
    show(2);
    std::vector<int> widths;
    std::vector<bool> pictures;
    for (int i = 0; i < 12; ++i) {
        request(2);
        const auto list = frame_list();
        widths.push_back(h());
        pictures.push_back(has_picture(list));
    }
    // The half width grows by 24 a frame: nine frames reach 216, and the tenth would make 240 but
    // is held at 239. The picture appears on that tenth frame and not earlier.
    EXPECT_EQ(widths, (std::vector<int>{24, 48, 72, 96, 120, 144, 168, 192, 216, 239, 239, 239}));
    EXPECT_EQ(pictures,
              (std::vector<bool>{false, false, false, false, false, false, false, false, false, true, true, true}));
    // Twelve requests for the same participant make one sound, so repeating a request does not
    // restart the panel.
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].args[0], 0x40Du);
    const auto list = frame_list();
    // The band runs from 239 - H to 240 + H, so 239 covers 0 to 479, the whole width.
    EXPECT_EQ(fill_rectangles(list), (std::vector<Rect>{{0, 178, 479, 198}}));
    EXPECT_FALSE(hidden(name_panel::view));
}

TEST_F(NamePanel, ASingleRequestOpensToNinetySixAndClosesWithoutThePicture) {
    show(1); // as the one request leaves it: slot 1, keep-alive 0
    std::vector<int> widths;
    for (int i = 0; i < 9; ++i) {
        const auto list = frame_list();
        EXPECT_FALSE(has_picture(list));
        widths.push_back(h());
    }
    // Without further requests the panel opens for four frames, to 4 x 24 = 96, and then closes at
    // the same rate. It never gets to 239, which is why no frame has the picture.
    EXPECT_EQ(widths, (std::vector<int>{24, 48, 72, 96, 72, 48, 24, 0, 0}));
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(name_panel::slot)), -1);
    // At H = 0 nothing is emitted and the view is hidden.
    EXPECT_EQ(frame_list(), (std::vector<Command>{{0xDF000000u, 0}}));
    EXPECT_TRUE(hidden(name_panel::view));
}

TEST_F(NamePanel, ClosingBandIsTallerAndTheBandWordsAreExact) {
    // No slot is shown here, so the panel is closing. The band is drawn at 100 before 24 is taken
    // off: 239 - 100 = 139 and 240 + 100 = 340, with 76 left for the next frame.
    write_u16(name_panel::half_width, 100);
    EXPECT_EQ(frame_list(), (std::vector<Command>{{0xFA000000u, 0x00000080u},
                                                  {0xE200001Cu, 0x00504240u},
                                                  {0xFCFFFFFFu, 0xFFFDF6FBu},
                                                  {0xE3000A01u, 0x00000000u},
                                                  {0xF6550338u, 0x0022C2C8u},
                                                  {0xE7000000u, 0x00000000u},
                                                  {0xDF000000u, 0x00000000u}}));
    EXPECT_EQ(h(), 76);
    write_u16(name_panel::half_width, 100);
    // The lower edge is 206 while closing, against 198 for the open band.
    EXPECT_EQ(fill_rectangles(frame_list()), (std::vector<Rect>{{139, 178, 340, 206}}));
}

TEST_F(NamePanel, SlotFiveDrawsAtTheTopWithoutABandFromTheSecondStep) {
    show(5);
    // The first step after the slot is set draws nothing of the picture; it comes with the second.
    EXPECT_FALSE(has_picture(frame_list()));
    request(5);
    const auto list = frame_list();
    EXPECT_TRUE(has_picture(list));
    EXPECT_TRUE(fill_rectangles(list).empty());
    EXPECT_EQ(read_u16(name_panel::picture + picture_slot::y), 16);
    // Slot 5 leaves the half width at 0, so its picture does not wait for a band to open.
    EXPECT_EQ(h(), 0);
}

TEST_F(NamePanel, AChangeOfParticipantReleasesTheHeldPictureFirst) {
    show(1);
    request(2);
    // The slot word does not become 2 at once. The request only lets go of the old picture and its
    // palette, and the new participant's id is not asked for yet.
    EXPECT_EQ(read_u16(name_panel::slot), 4);
    EXPECT_EQ(read_u32(name_panel::picture + picture_slot::handle), 0u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(name_panel::picture + picture_slot::palette)), -1);
    const auto ids = fakes().calls_to(participant_id_routine);
    EXPECT_TRUE(ids.empty());
}

} // namespace
} // namespace tvn2_test

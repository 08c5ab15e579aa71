// The test build's pad commands: the parsing of each line, and the script that splits the source's
// bytes into lines and hands out the commands due at a game tick.
#include "entry_options.h"
#include "test_pad.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = TestPadCommand::Kind;

// A null pointer and an empty string both give no file name, while a path with a space comes back
// whole instead of being cut at the space.
TEST(TestPadOption, NamesTheCommandFileWhenSetAndNotEmpty) {
    EXPECT_FALSE(test_pad_command_file(nullptr).has_value());
    EXPECT_FALSE(test_pad_command_file("").has_value());
    EXPECT_EQ(test_pad_command_file("/tmp/pad commands").value(), "/tmp/pad commands");
}

// The three fields are kind, number and value. Button commands leave the value at 0, and a wait
// leaves the number at 0 and carries its ticks in the value, so "wait 36000" gives {Wait, 0,
// 36000}. Leading tabs, repeated spaces and a trailing # comment don't change the result. The axis
// and wait rows sit on the ends of their accepted ranges.
TEST(TestPadLines, CommandsAreParsedToTheJoysticksOwnNumbers) {
    struct Case {
        const char* line;
        TestPadCommand command;
    } cases[] = {
        {"down start", {Kind::Down, 6, 0}},
        {"up dpright", {Kind::Up, 14, 0}},
        {"\tdown   a  # the first button", {Kind::Down, 0, 0}},
        {"axis lefty -32768", {Kind::Axis, 1, -32768}},
        {"axis rightx 32767", {Kind::Axis, 2, 32767}},
        {"axis righttrigger 0", {Kind::Axis, 5, 0}},
        {"wait 1", {Kind::Wait, 0, 1}},
        {"wait 36000", {Kind::Wait, 0, 36000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TestPadLine parsed = parse_test_pad_line(c.line);
        EXPECT_EQ(parsed.error, "");
        // Stops the test here on an empty optional, because the next line dereferences it.
        ASSERT_TRUE(parsed.command.has_value());
        EXPECT_EQ(*parsed.command, c.command);
    }
    // A blank or comment-only line is a third outcome beside a command and a refusal: both the
    // command and the error stay empty, so a caller can't take a missing command alone as a
    // mistake.
    for (const char* nothing : {"", "   \t ", "# a comment", "  # down start"}) {
        const TestPadLine parsed = parse_test_pad_line(nothing);
        EXPECT_FALSE(parsed.command.has_value()) << nothing;
        EXPECT_EQ(parsed.error, "") << nothing;
    }
}

// Names match by case, so "Start" is refused where "start" is accepted. A trigger's range begins
// at 0, unlike a stick's. The 20-digit wait must get the ordinary range message and not wrap into
// an accepted number. In the last row each unprintable byte is shown as one question mark, which
// keeps raw input out of the message.
TEST(TestPadLines, MalformedLinesAreRefusedWithTheReason) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump high", "unknown command \"jump\""},
        {"down", "\"down\" takes one button"},
        {"up a b", "\"up\" takes one button"},
        {"down Start", "no button named \"Start\""},
        {"down paddle1", "no button named \"paddle1\""},
        {"axis +leftx 0", "no axis named \"+leftx\""},
        {"axis leftx", "\"axis\" takes an axis and a value"},
        {"axis rightx 32768", "the value of rightx must be a whole number from -32768 to 32767"},
        {"axis leftx 1.5", "the value of leftx must be a whole number from -32768 to 32767"},
        {"axis leftx 12abc", "the value of leftx must be a whole number from -32768 to 32767"},
        {"axis lefttrigger -1", "the value of lefttrigger must be a whole number from 0 to 32767"},
        {"wait 0", "\"wait\" takes a whole number of ticks from 1 to 36000"},
        {"wait 36001", "\"wait\" takes a whole number of ticks from 1 to 36000"},
        {"wait 99999999999999999999", "\"wait\" takes a whole number of ticks from 1 to 36000"},
        {"wait", "\"wait\" takes a whole number of ticks from 1 to 36000"},
        {"down \x01\xff", "no button named \"??\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TestPadLine parsed = parse_test_pad_line(c.line);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(TestPadScript, LinesSplitAcrossReadsAreJoinedAndRefusedOnesAreReportedByNumber) {
    TestPadScript script;
    script.feed("down st");
    EXPECT_TRUE(script.due(0).empty()); // half a line waits for its end
    script.feed("art\r\n\nbogus\naxis leftx 40000\nup start\n");
    // The five lines fed are "down start", a blank one, "bogus", the axis line and "up start".
    // Refused lines don't hold up the rest, so both button commands are due at the same tick.
    const std::vector<TestPadCommand> due = script.due(0);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], (TestPadCommand{Kind::Down, 6, 0}));
    EXPECT_EQ(due[1], (TestPadCommand{Kind::Up, 6, 0}));
    const std::vector<std::string> messages = script.take_messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "line 3 ignored (unknown command \"bogus\"): bogus");
    EXPECT_EQ(messages[1].rfind("line 4 ignored (the value of leftx", 0), 0u) << messages[1];
    // Taking the messages also clears them, so each is reported once.
    EXPECT_TRUE(script.take_messages().empty());
}

TEST(TestPadScript, AnOverlongLineIsDroppedToItsEndAndTheNextLineCounts) {
    TestPadScript script;
    const std::string junk(max_test_pad_line + 1, 'x');
    script.feed(junk.substr(0, 150));
    script.feed(junk.substr(150) + "yyyy");
    // The 201 x's and "yyyy" have had no line end yet, so "down a" is still the tail of the
    // overlong line and is dropped with it. Only "down b" starts a fresh line.
    script.feed("down a\ndown b\n");
    const std::vector<TestPadCommand> due = script.due(0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], (TestPadCommand{Kind::Down, 1, 0}));
    const std::vector<std::string> messages = script.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("line 1 ignored (longer than 200 bytes): xxx", 0), 0u) << messages[0];
    // A line of exactly the limit is still read.
    script.feed("axis leftx 1" + std::string(max_test_pad_line - 12, ' ') + "\n");
    // "axis leftx 1" is 12 characters, padded with 188 spaces to 200; the line end isn't counted
    // against the limit.
    EXPECT_EQ(script.due(0).size(), 1u);
    EXPECT_TRUE(script.take_messages().empty());
}

// A wait runs from the tick of the due() call that reaches it, not from when its line was fed:
// reached at 100, "wait 10" ends at 110, where "up start" is handed out and "wait 5" begins, to
// end at 115.
TEST(TestPadScript, AWaitHoldsTheLinesAfterItForItsTicksFromWhenItIsReached) {
    TestPadScript script;
    script.feed("down start\nwait 10\nup start\nwait 5\n");
    EXPECT_EQ(script.due(100).size(), 1u); // the wait starts at 100
    EXPECT_TRUE(script.due(109).empty());
    const std::vector<TestPadCommand> up = script.due(110);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].kind, Kind::Up);
    // The second wait began at 110; lines fed meanwhile wait for it.
    script.feed("down a\n");
    EXPECT_TRUE(script.due(114).empty());
    EXPECT_EQ(script.due(115).size(), 1u);
    // With nothing queued, a late line is due at once.
    script.feed("up a\n");
    EXPECT_EQ(script.due(500).size(), 1u);
}

} // namespace

// The stages of a player's run judged on synthetic game reports: the inputs held stage by stage, the
// press and the stick seen in port 0's controller record, the release, a stage not reached in its
// ticks naming itself and the last words, the path through the menus screens into the match, and
// the stages of the match's end.
#include "image_text.h"
#include "pictures.h"
#include "player_follower.h"
#include "player_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using whole_program::PlayerInput;
using whole_program::PlayerMatchFollower;
using whole_program::PlayerStage;
using whole_program::Second;
using Progress = PlayerMatchFollower::Progress;

// Second lines 60 VI ticks apart: screen 0 with its idle count rising, and port 0's record words.
class Report {
public:
    Second next(const std::string& held = "0x0000", const std::string& stick = "0x0000", std::uint32_t screen = 0,
                bool ran = true) {
        ++index_;
        frames_ += ran ? 30 : 0;
        const std::string line = "second " + std::to_string(index_) + " vi=" + std::to_string(index_ * 60) +
                                 " frames=" + std::to_string(frames_) + " audio=0 mode=0x00000000 screen=0x000" +
                                 std::to_string(screen) + " idle=0x" + std::to_string(1000 + index_) +
                                 " power_on=0x01 checks=0x01 overlay=0x6DBDFCAB p0_x=0x00000000 pad0_held=" + held +
                                 " pad0_stick=" + stick;
        Second s;
        EXPECT_TRUE(whole_program::parse_second(line, s)) << line;
        return s;
    }

    // A second line with the given words after the counts.
    Second line(const std::string& words) {
        ++index_;
        frames_ += 30;
        const std::string text = "second " + std::to_string(index_) + " vi=" + std::to_string(index_ * 60) +
                                 " frames=" + std::to_string(frames_) + " audio=0 " + words;
        Second s;
        EXPECT_TRUE(whole_program::parse_second(text, s)) << text;
        return s;
    }

private:
    std::uint64_t index_ = 0, frames_ = 0;
};

// The f32 bits of `v` as the report shows them.
std::string f32(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(v));
    return text;
}

// A region's read-back of `samples` samples of `colour`, the first `other` of them `other_colour`.
whole_program::RegionPixels region(std::size_t samples, std::uint32_t colour, std::size_t other = 0,
                                   std::uint32_t other_colour = 0) {
    whole_program::RegionPixels p;
    p.width = static_cast<int>(samples);
    p.height = 1;
    p.rgb.assign(samples, colour);
    std::fill(p.rgb.begin(), p.rgb.begin() + static_cast<std::ptrdiff_t>(other), other_colour);
    return p;
}

// Answers the regions due after a line with these pictures, in order (the compared region first,
// then those read), and checks that no more are due.
void answer_regions(PlayerMatchFollower& f, const std::vector<whole_program::RegionPixels>& pictures) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_TRUE(f.wants_region()) << i;
        EXPECT_EQ(f.on_region(pictures[i]), i + 1 < pictures.size()) << i;
    }
    EXPECT_FALSE(f.wants_region());
}
// A line of light text over the dark: `lit` of 100 samples, from the left.
whole_program::RegionPixels text(std::size_t lit, std::uint32_t colour = 0xE0E0E0, std::uint32_t ground = 0x000040) {
    return region(100, ground, lit, colour);
}

// `lit` rows of light text over the dark at the top of a region `height` rows high.
whole_program::RegionPixels text_rows(int height, int lit) {
    whole_program::RegionPixels p;
    p.width = 10;
    p.height = height;
    p.rgb.assign(static_cast<std::size_t>(10 * height), 0x000040);
    std::fill(p.rgb.begin(), p.rgb.begin() + 10 * lit, 0xE0E0E0);
    return p;
}

// Power-on and two seconds of screen 0: the player's stages begin.
void reach_screen_zero(PlayerMatchFollower& f, Report& r) {
    f.set_save_valid(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(f.held().empty());
        f.on_second(r.next());
    }
    ASSERT_TRUE(f.in_player_stages()) << f.passed_text();
}

TEST(PlayerMatch, EachStageHoldsItsInputsUntilPortZerosRecordShowsThemThenAllIsLetGo) {
    const auto stages = whole_program::player_match_stages();
    EXPECT_EQ(stages.back().name, "back-to-title");
    EXPECT_TRUE(PlayerMatchFollower::valid_through(stages, "menu-opens"));
    EXPECT_FALSE(PlayerMatchFollower::valid_through(stages, "menus-open"));
    PlayerMatchFollower f(stages, "released");
    Report r;
    reach_screen_zero(f, r);

    // The window's read-back: flat colour does not do, content does.
    EXPECT_TRUE(f.wants_read_back());
    f.on_read_back(false);
    f.on_second(r.next());
    EXPECT_TRUE(f.wants_read_back());
    f.on_read_back(true);
    EXPECT_FALSE(f.wants_read_back());
    f.on_second(r.next());

    EXPECT_EQ(f.held(), std::set<PlayerInput>{PlayerInput::StickRight});
    // A stick short of half way does not count; full right (81) does.
    f.on_second(r.next("0x1000/0x0000", "0x2000"));
    EXPECT_EQ(f.held(), std::set<PlayerInput>{PlayerInput::StickRight});
    f.on_second(r.next("0x0000", "0x0000/0x5100"));
    EXPECT_EQ(f.held(), std::set<PlayerInput>{PlayerInput::B});
    f.on_second(r.next("0x0000/0x4000"));
    EXPECT_TRUE(f.held().empty());
    // Let go means a whole second of nothing: not a second in which the stick came back, nor one
    // whose record could not be read.
    f.on_second(r.next("0x0000", "0x5100/0x0000"));
    f.on_second(r.next("-", "-"));
    EXPECT_EQ(f.progress(), Progress::Following);
    f.on_second(r.next());
    EXPECT_EQ(f.progress(), Progress::Passed);
    EXPECT_EQ(f.passed_text(), "boot, power-on, menus, screen-0-drawn, stick-held, b-held, released");
    EXPECT_TRUE(f.held().empty());
}

// A step that presses A once, a line after it began, and is reached on `screen`.
PlayerStage press_a_step(const char* name, std::uint32_t screen) {
    PlayerStage s;
    s.name = name;
    s.sequence = {{PlayerInput::A}};
    s.rest_lines = 1;
    s.reached = [screen](const Second& now, const Second&, const whole_program::PlayerObservations&) {
        return now.word("screen") == screen;
    };
    return s;
}

// Two steps that press the same key (screens 5 and 6), followed as the driver follows them: a take
// of the inputs after each batch of second lines.
class TwoPressesOfA : public ::testing::Test {
protected:
    void SetUp() override {
        reach_screen_zero(f, r);
        for (int i = 0; i < 4 && f.held().empty(); ++i) {
            f.on_second(r.next());
        }
        ASSERT_EQ(f.take_held(), (std::set<PlayerInput>{PlayerInput::A}));
    }
    PlayerMatchFollower f{{press_a_step("first", 5), press_a_step("second", 6)}, ""};
    Report r;
    const std::set<PlayerInput> a{PlayerInput::A};
};

// The game ran ahead of the driver: the line that ends the first step and the one that presses
// for the second come in one batch. The key is let go of first and pressed on the next take.
TEST_F(TwoPressesOfA, AKeyLetGoAndPressedAgainInOneBatchIsLetGoFirst) {
    f.on_second(r.next("0x8000", "0x0000", 5)); // the first step passes: the second's rest line
    f.on_second(r.next("0x0000", "0x0000", 5)); // the second step presses
    EXPECT_TRUE(f.take_held().empty());
    EXPECT_EQ(f.take_held(), a);
    EXPECT_EQ(f.take_held(), a);
}

// The press the driver was to make next is lost to the line after (a third line in the batch), and
// the second step's first line still shows the first step's press: that old press is no sign that
// the game took the second, which is made again.
TEST_F(TwoPressesOfA, APressLostToTheNextLineIsMadeAgainThoughTheStepBeforeStillShows) {
    f.on_second(r.next("0x8000", "0x0000", 5));
    f.on_second(r.next("0x8000", "0x0000", 5));
    EXPECT_TRUE(f.take_held().empty());
    f.on_second(r.next("0x0000", "0x0000", 5));
    bool pressed_again = false;
    for (int i = 0; i < 6 && !pressed_again; ++i) {
        pressed_again = f.take_held() == a;
        f.on_second(r.next("0x0000", "0x0000", 5));
    }
    EXPECT_TRUE(pressed_again);
    EXPECT_EQ(f.progress(), Progress::Following);
    // Taken this time: the step passes on its screen.
    f.take_held();
    f.on_second(r.next("0x8000", "0x0000", 6));
    f.on_second(r.next("0x0000", "0x0000", 6));
    EXPECT_EQ(f.progress(), Progress::Passed);
}

// The game runs so far ahead of the driver that two, three or six lines come in every pass, from
// the run's start on a line of its own or on two: each press is still made, and each step passes.
// (Had the lines moved past a press before the driver made it, in one of the two phases the press
// would fall between two passes every time; with six lines in a pass, the ticks a press waits for
// the driver would use up a step's budget before the game saw it.) The two steps of TwoPressesOfA,
// a follower of their own each time, from screen 0.
TEST(PlayerMatch, WithSeveralLinesInEveryPassEachPressIsStillMade) {
    for (const auto& [first_pass_lines, lines_per_pass] : {std::pair{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 6}, {2, 6}}) {
        PlayerMatchFollower g{{press_a_step("first", 5), press_a_step("second", 6)}, ""};
        Report report;
        reach_screen_zero(g, report);
        // The game: each new press of A moves it on a screen, from 0 to 5, then to 6.
        std::uint32_t screen = 0;
        bool was_down = false, down = false;
        for (int pass = 0; pass < 30 && g.progress() == Progress::Following; ++pass) {
            if (down && !was_down) {
                screen = screen == 0 ? 5 : 6;
            }
            was_down = down;
            for (int line = 0; line < (pass == 0 ? first_pass_lines : lines_per_pass); ++line) {
                g.on_second(report.next(down ? "0x8000" : "0x0000", "0x0000", screen));
            }
            down = g.take_held().count(PlayerInput::A) != 0;
        }
        EXPECT_EQ(g.progress(), Progress::Passed)
            << first_pass_lines << " then " << lines_per_pass << ": " << g.failure() << " " << g.passed_text();
    }
}

// The game reads the pad only on the frames it runs, and its first frame of each new screen takes
// the renderer `stand_lines` lines (pipelines built on a cold shader cache, on a loaded machine): its
// record shows the A it read before standing all the while. A press made and let go of while it
// stands is never read, and the stale A is no sign that it was: the press waits until the game runs.
// A game that stands for longer than the stall bound fails, naming it.
TEST(PlayerMatch, APressWaitsForAGameThatStandsAndAGameThatStandsForGoodFails) {
    for (const int stand_lines : {0, 1, 5, 12, 21}) {
        PlayerMatchFollower g{{press_a_step("first", 5), press_a_step("second", 6)}, ""};
        Report report;
        reach_screen_zero(g, report);
        std::uint32_t screen = 0;
        bool record = false, down = false;
        int standing = 0;
        for (int line = 0; line < 60 && g.progress() == Progress::Following; ++line) {
            const bool ran = standing == 0;
            if (ran) {
                if (down && !record) {
                    screen = screen == 0 ? 5 : 6;
                    standing = stand_lines;
                }
                record = down;
            } else {
                --standing;
            }
            g.on_second(report.next(record ? "0x8000" : "0x0000", "0x0000", screen, ran));
            down = g.take_held().count(PlayerInput::A) != 0;
        }
        if (stand_lines <= 12) {
            EXPECT_EQ(g.progress(), Progress::Passed) << stand_lines << ": " << g.failure() << " " << g.passed_text();
        } else {
            ASSERT_EQ(g.progress(), Progress::Failed) << stand_lines;
            EXPECT_EQ(g.failure().rfind("stage second: the game ran no frame for 1260 VI ticks; ", 0), 0u)
                << g.failure();
        }
    }
}

TEST(PlayerMatch, APressNeverSeenFailsAfterItsTicksNamingTheStageAndTheLastWords) {
    PlayerMatchFollower f(whole_program::player_match_stages(), "released");
    Report r;
    reach_screen_zero(f, r);
    f.on_read_back(true);
    f.on_second(r.next());
    for (int i = 0; i < 10; ++i) {
        f.on_second(r.next());
    }
    EXPECT_EQ(f.progress(), Progress::Following);
    f.on_second(r.next());
    ASSERT_EQ(f.progress(), Progress::Failed);
    const std::string why = f.failure();
    EXPECT_EQ(why.rfind("stage stick-held: not reached within 600 VI ticks; the run reached screen-0-drawn; "
                        "passed: boot, power-on, menus, screen-0-drawn; last second 15 vi=900 mode=0x00000000 "
                        "screen=0x0000",
                        0),
              0u)
        << why;
    EXPECT_NE(why.find("pad0_held=0x0000 pad0_stick=0x0000"), std::string::npos) << why;
    EXPECT_TRUE(f.held().empty());
}

// Through the port-0 stages: screen 0 drawn, the stick and B seen, all let go.
void pass_the_port_stages(PlayerMatchFollower& f, Report& r) {
    reach_screen_zero(f, r);
    f.on_read_back(true);
    f.on_second(r.next());
    f.on_second(r.next("0x0000", "0x5100"));
    f.on_second(r.next("0x4000"));
    f.on_second(r.next());
    ASSERT_EQ(f.passed_text(), "boot, power-on, menus, screen-0-drawn, stick-held, b-held, released");
}

// Feeds `words` until the follower leaves the stage it is on (at most `lines` lines), and gives the
// inputs the driver takes before each line.
std::vector<std::set<PlayerInput>> until_next(PlayerMatchFollower& f, Report& r, const std::string& words,
                                              int lines = 20) {
    const std::string before = f.passed_text();
    std::vector<std::set<PlayerInput>> held;
    for (int i = 0; i < lines && f.passed_text() == before && f.progress() == Progress::Following; ++i) {
        held.push_back(f.take_held());
        f.on_second(r.line(words));
    }
    return held;
}

// The menus' words of screen `screen` with leave code 0.
std::string menus(int screen, const std::string& more = "") {
    char words[128];
    std::snprintf(words, sizeof words,
                  "mode=0x00000001 screen=0x%04X exit=0x00000000 overlay=0x6DBDFCAB pick_focus=0x0000 "
                  "rules_focus=0x000C",
                  static_cast<unsigned>(screen));
    return words + more;
}

// Each step of the way is one press a second line after the stage began, judged from the line that
// shows the press; a press whose effect does not come is not pressed again, and the stage fails
// naming where the run got to.
TEST(PlayerMatch, EachStepOfTheWayPressesItsKeyOnceAndTheNextScreenMustFollow) {
    using P = PlayerInput;
    using Held = std::vector<std::set<PlayerInput>>;
    PlayerMatchFollower f(whole_program::player_match_stages(), "hand-off");
    Report r;
    pass_the_port_stages(f, r);
    // Start opens screen 1 (screen 0's screen word in hex: 0x0000 until then). A press that port
    // 0's record has not held two lines after it was let go is let go for a line more and pressed
    // again; one it held is not.
    EXPECT_EQ(until_next(f, r, menus(0), 5), (Held{{}, {P::Start}, {}, {}, {}}));
    EXPECT_EQ(until_next(f, r, menus(0) + " pad0_held=0x0000/0x1000", 4), (Held{{P::Start}, {}, {}, {}}));
    EXPECT_EQ(f.take_picture_due(), "menu-opens");
    // Screen 1 with its buttons' words not drawn yet in the window, then drawn.
    answer_regions(f, {text(0), text(0)});
    EXPECT_EQ(until_next(f, r, menus(1), 1), (Held{{}}));
    EXPECT_EQ(f.current_stage(), "menu-opens") << "no words on the start screen";
    answer_regions(f, {text(70), text(70)});
    EXPECT_EQ(until_next(f, r, menus(1)), (Held{{}}));
    for (const int screen : {4, 2, 3, 9, 19}) {
        EXPECT_EQ(until_next(f, r, menus(screen)), (Held{{}, {P::A}})) << screen;
    }
    // The player's pick is looked at for three lines with nothing held, its picture taken on the
    // last; then A. The window must show the first member's name as high as a line of text and
    // the prompt at the bottom right: a name squeezed to a sliver, then a lone character where the
    // prompt stands, keep the stage from passing.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(until_next(f, r, menus(19), 1), (Held{{}})) << i;
        answer_regions(f, {text_rows(10, 2), text(70)});
    }
    EXPECT_EQ(until_next(f, r, menus(19), 1), (Held{{}}));
    EXPECT_EQ(f.current_stage(), "pick-shown") << "a squeezed name";
    answer_regions(f, {text_rows(10, 5), text(5)});
    EXPECT_EQ(until_next(f, r, menus(19), 1), (Held{{}}));
    EXPECT_EQ(f.current_stage(), "pick-shown") << "no prompt";
    answer_regions(f, {text_rows(10, 5), text(70)});
    EXPECT_EQ(until_next(f, r, menus(19), 1), (Held{{}}));
    EXPECT_EQ(f.take_picture_due(), "pick-shown");
    EXPECT_EQ(until_next(f, r, menus(20)), (Held{{}, {P::A}}));
    EXPECT_EQ(f.take_picture_due(), "");
    EXPECT_EQ(f.passed_text().substr(f.passed_text().rfind(", ") + 2), "screen-20");
    // The focus moves down on screen 20 before A.
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0014 exit=0x00000000 pick_focus=0x0001"),
              (Held{{}, {P::DpadDown}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x000C"), (Held{{}, {P::A}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x0000"),
              (Held{{}, {P::DpadUp}}));
    // A opens the time limit: its edit state and the region of the rules screen where its values
    // come, read back before the press and after, must both change.
    const std::string rules = "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x0000 time_rule=";
    const whole_program::RegionPixels list = region(40, 0x202020), values = region(40, 0xC0C0C0);
    ASSERT_TRUE(f.wants_region());
    EXPECT_TRUE(f.on_region(list)); // the picture before, of the line the stage began on
    ASSERT_TRUE(f.wants_region());  // then the region compared, as yet unchanged
    EXPECT_FALSE(f.on_region(list));
    EXPECT_EQ(f.held(), std::set<PlayerInput>{});
    f.on_second(r.line(rules + "0x00 rules_edit=0x0000 rules_value=0x00"));
    EXPECT_EQ(f.take_held(), std::set<PlayerInput>{P::A}); // the driver presses it
    f.on_second(r.line(rules + "0x00 rules_edit=0x0001 rules_value=0x00 pad0_held=0x8000"));
    EXPECT_TRUE(f.wants_region());
    f.on_region(list); // the values not drawn yet
    f.on_second(r.line(rules + "0x00 rules_edit=0x0001 rules_value=0x00"));
    EXPECT_TRUE(f.held().empty()); // not pressed again
    f.on_region(values);
    EXPECT_EQ(until_next(f, r, rules + "0x00 rules_edit=0x0001 rules_value=0x00"), (Held{{}}));
    EXPECT_EQ(f.take_picture_due(), "time-limit-open");
    // Up is a brief press: let go once the frame lines show six VI ticks past the last one seen when
    // the driver took it and three lines have come (however many lines a frame gives, and however
    // far the lines' ticks run ahead), the lines looked for quickly meanwhile.
    f.on_frame({10, 2100});
    f.on_second(r.line(rules + "0x00 rules_edit=0x0001 rules_value=0x00"));
    EXPECT_TRUE(f.wants_quick_poll());
    EXPECT_EQ(f.take_held(), std::set<PlayerInput>{P::DpadUp});
    EXPECT_EQ(f.brief_inputs(), std::set<PlayerInput>{P::DpadUp});
    for (const std::uint64_t vi : {2100, 2100, 2102, 2104, 2104, 2105}) {
        f.on_frame({11, vi});
        EXPECT_EQ(f.held(), std::set<PlayerInput>{P::DpadUp}) << vi;
    }
    f.on_frame({12, 2106});
    EXPECT_TRUE(f.held().empty());
    EXPECT_FALSE(f.wants_quick_poll());

    // The tap is judged once let go; a tap that left the value as it was (taken with its release,
    // or twice) is tapped again.
    EXPECT_EQ(until_next(f, r, rules + "0x00 rules_edit=0x0001 rules_value=0x00 pad0_held=0x0800", 4),
              (Held{{}, {}, {}, {P::DpadUp}}));
    EXPECT_EQ(until_next(f, r, rules + "0x01 rules_edit=0x0001 rules_value=0x01 pad0_held=0x0800"), (Held{{}, {}}));
    EXPECT_EQ(until_next(f, r, rules + "0x01 rules_edit=0x0000 rules_value=0x01"), (Held{{}, {P::A}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x000C"),
              (Held{{}, {P::DpadDown}}));
    // A screen 18 still fading in under a leave code does not count.
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0012 exit=0xFFFFFFFE pad0_held=0x1000", 3),
              (Held{{}, {P::Start}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0012 exit=0x00000000"), (Held{{}}));
    // One A on the confirmation must hand over: it is not pressed again, and without the hand-off
    // the stage fails naming the stage the run reached.
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0012 exit=0x00000000 pad0_held=0x0000/0x8000", 12),
              (Held{{}, {P::A}, {}, {}, {}, {}, {}, {}, {}, {}, {}}));
    ASSERT_EQ(f.progress(), Progress::Failed);
    EXPECT_EQ(f.failure().rfind("stage hand-off: not reached within 600 VI ticks; the run reached screen-18; ", 0), 0u)
        << f.failure();
}

// A brief press is let go once both three frame lines have come and their ticks are six past the
// last line's before the press: neither many lines of one frame nor lines whose ticks run ahead of
// the game let go of it early.
TEST(PlayerMatch, ABriefPressIsLetGoAfterThreeFrameLinesAndSixTicks) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> ticks; // of the frame lines after the press (the last before: 100)
        std::size_t let_go_after;         // lines
    };
    const Case cases[] = {
        {"a line a frame", {102, 104, 106}, 3},
        {"three lines a frame", {100, 100, 102, 102, 102, 104, 104, 104, 106}, 9},
        {"ticks run ahead", {110, 120, 130}, 3},
    };
    for (const Case& c : cases) {
        PlayerStage tap;
        tap.name = "tap";
        tap.sequence = {{PlayerInput::DpadUp}};
        tap.brief = {PlayerInput::DpadUp};
        tap.reached = [](const auto&, const auto&, const auto&) { return false; };
        tap.rest_lines = 1;
        PlayerMatchFollower f({tap}, "tap");
        Report r;
        reach_screen_zero(f, r);
        for (int i = 0; i < 3 && f.held().empty(); ++i) {
            f.on_second(r.next());
        }
        f.on_frame({1, 100});
        ASSERT_EQ(f.take_held(), std::set<PlayerInput>{PlayerInput::DpadUp}) << c.what;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_EQ(f.held().empty(), false) << c.what << ", line " << i;
            f.on_frame({2 + i, c.ticks[i]});
        }
        EXPECT_TRUE(f.held().empty()) << c.what;
        EXPECT_EQ(c.ticks.size(), c.let_go_after);
    }
}

// The README's table of the way is the stages' own: a row per step with its keys, in the order the
// run presses them.
TEST(PlayerMatch, TheWaysTableNamesEachStepsKeysInTheOrderTheRunPressesThem) {
    const std::string table = whole_program::player_way_table(whole_program::player_match_stages());
    const std::string head = "| screen | what it shows | keys | what they do |\n|---|---|---|---|\n"
                             "| title screen | two pictures | Return | the start screen |\n"
                             "| start screen | MATCH and TITLE, the cursor (drawn bright) on MATCH | Space | ";
    EXPECT_EQ(table.rfind(head, 0), 0u) << table;
    // Rows in the order of the stages; a press once, a short tap, a key held, a key pressed again
    // and again, and a stage of nothing pressed each as the README says it.
    std::size_t at = 0;
    for (const char* row : {"|  |  | W (a short tap; on a new data folder only) | 1:00 bright (",
                            "| confirmation | 1P, 1 ON 1 and the time limit, <1:00> | Space | confirms the player: "
                            "the introduction |\n",
                            "| introduction | left to run: the ring; the computer's participant walking to its middle; "
                            "the computer's at the right while the player's walks in beside it, "
                            "both side by side; then,",
                            "| match | the ring and the two participants, the player's on the left | D (held) | walks "
                            "right |\n",
                            "|  |  | Left Shift (again and again) | strikes, until one lands |\n",
                            "|  |  | (nothing) | after one minute", "|  |  | Space | the title screen |\n"}) {
        const std::size_t found = table.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\nin\n" << table;
        at = found;
    }
    EXPECT_EQ(table.find("pick"), table.find("picks the first member")) << "a stage off the way has no row";
    // On a kept data folder the rules come back with the time limit the last match set: the way
    // leaves out the step to it and is the same otherwise.
    const auto kept = whole_program::player_match_stages(whole_program::DataFolder::Kept);
    const auto fresh = whole_program::player_match_stages();
    EXPECT_EQ(kept.size() + 1, fresh.size());
    EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const auto& s) { return s.name == "time-limit-value"; }));
    EXPECT_EQ(whole_program::player_way_table(kept).find("W (a short tap"), std::string::npos);
}

#ifdef WHOLE_PROGRAM_README
// The README's section "Play the synthetic match" quotes the table as the stages give it.
TEST(PlayerMatch, TheReadmeQuotesTheWaysTable) {
    std::ifstream in(WHOLE_PROGRAM_README);
    ASSERT_TRUE(in) << WHOLE_PROGRAM_README;
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string table = whole_program::player_way_table(whole_program::player_match_stages());
    const std::size_t section = readme.find("## Play the synthetic match");
    ASSERT_NE(section, std::string::npos);
    const std::size_t next = readme.find("\n## ", section + 1);
    EXPECT_NE(readme.substr(section, next - section).find(table), std::string::npos)
        << "the README's section does not quote the table of player_match.cpp; the table is:\n"
        << table;
}
#endif

// The stages of the pause screen and the HUD between the strike and the match's end.
bool screen_stage(const std::string& name) {
    return name.rfind("pause-", 0) == 0 || name == "hud-shown";
}
void pass_at_once(whole_program::PlayerStage& stage) {
    stage.reached = [](const auto&, const auto&, const auto&) { return true; };
    stage.held.clear();
    stage.sequence.clear();
    stage.rest_lines = 0;
    stage.references.clear();
    stage.compares.clear();
}

TEST(PlayerMatch, TheMatchStagesWalkTheParticipantUpAndSeeTheComputersMeterChange) {
    using P = PlayerInput;
    using Held = std::vector<std::set<PlayerInput>>;
    auto stages = whole_program::player_match_stages();
    // Start this run at the hand-off: the stages before it pass at once.
    for (auto& stage : stages) {
        if (stage.name == "hand-off") {
            break;
        }
        pass_at_once(stage);
    }
    // The pause screen's and the HUD's stages after the strike pass at once (their own test follows).
    for (auto& stage : stages) {
        if (screen_stage(stage.name)) {
            pass_at_once(stage);
        }
    }
    PlayerMatchFollower f(stages, "match-decided");
    Report r;
    reach_screen_zero(f, r);
    for (int i = 0; i < 20 && f.passed_text().find("screen-18") == std::string::npos; ++i) {
        f.on_second(r.line(menus(18)));
    }
    ASSERT_EQ(f.passed_text().substr(f.passed_text().rfind(", ") + 2), "screen-18");
    // The hand-off reads back the ring's region of the confirmation, the picture before the
    // introduction. Screen 33 comes on while the menus still run: the hand-off is the
    // introduction's mode.
    ASSERT_TRUE(f.wants_region());
    const whole_program::RegionPixels black = region(40, 0x000000), ring = region(40, 0xA0A0A0);
    EXPECT_TRUE(f.on_region(black));
    EXPECT_FALSE(f.wants_region());
    EXPECT_EQ(until_next(f, r, "mode=0x00000000 screen=0x0021 exit=0x00000000 overlay=0x6DBDFCAB pad0_held=0x8000", 2),
              (Held{{}, {P::A}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000012 screen=0x0021 exit=0x00000000 overlay=0x6DBDFCAB"), (Held{{}}));
    // The introduction's first picture: a cycle state faded in, and the ring drawn where the
    // confirmation was black; nothing pressed meanwhile.
    const std::string intro = "mode=0x00000012 screen=0x0021 exit=0x00000000 overlay=0x6DBDFCAB ";
    f.on_region(black);
    EXPECT_EQ(until_next(f, r, intro + "state=0x00000001/0x00000002 fade=0xFFFFFF61", 1), (Held{{}}));
    f.on_region(black);
    EXPECT_EQ(until_next(f, r, intro + "state=0x00000002 fade=0x00000000", 1), (Held{{}}));
    f.on_region(ring);
    EXPECT_EQ(until_next(f, r, intro + "state=0x00000002 fade=0x00000000"), (Held{{}}));
    EXPECT_EQ(f.take_picture_due(), "introduction");
    // Start once: the roster call.
    EXPECT_EQ(until_next(f, r, intro + "state=0x00000002/0x00000016/0x00000017 fade=0x00000000"),
              (Held{{}, {P::Start}}));
    // The 3D mode's number alone is not the match: its overlay must have come in too.
    const std::string place =
        " p0_x=" + f32(-120) + " p0_z=0x00000000 p1_x=" + f32(120) + " p1_z=0x00000000 p1_meter=0x0400";
    EXPECT_EQ(until_next(f, r, "mode=0x00000018 overlay=0x6DBDFCAB" + place, 2), (Held{{}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000018 overlay=0x27BDFFD8" + place), (Held{{}}));
    // Right on the D-pad until p0 has moved, then on until it is within 200 of the computer.
    const auto at = [](float x0, float z1, const char* meter = "0x0400", float x1 = 120) {
        return "mode=0x00000018 overlay=0x27BDFFD8 p0_x=" + f32(x0) + " p0_z=0x00000000 p1_x=" + f32(x1) +
               " p1_z=" + f32(z1) + " p1_meter=" + meter;
    };
    EXPECT_EQ(until_next(f, r, at(-115, 0), 2), (Held{{P::DpadRight}, {P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-100, 0)), (Held{{P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-90, 0), 2), (Held{{P::DpadRight}, {P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-40, 150), 2), (Held{{P::DpadRight}, {P::DpadRight}})); // 160 in x, 219 away
    EXPECT_EQ(until_next(f, r, at(30, 0)), (Held{{P::DpadRight}}));
    // Left on the D-pad until p0 is back in the ring's left half.
    EXPECT_EQ(until_next(f, r, at(20, 0), 2), (Held{{P::DpadLeft}, {P::DpadLeft}}));
    EXPECT_EQ(until_next(f, r, at(-60, 0)), (Held{{P::DpadLeft}}));
    // Then until the computer has come within a strike's reach (140), away from the ring's edge (190
    // in x and z): the D-pad toward it, tapped, while it stands farther off away from the edge, and
    // nothing while it is at the edge. The figure read-backs of this stage and the next add up.
    EXPECT_TRUE(f.wants_figure());
    f.on_figure(0.7f);
    EXPECT_EQ(until_next(f, r, at(-60, 0), 2), (Held{{P::DpadRight}, {P::DpadRight}})); // 180 away
    EXPECT_EQ(f.take_held(), (std::set<PlayerInput>{P::DpadRight}));
    for (std::uint64_t i = 0; i < whole_program::brief_press_ticks / 2; ++i) {
        EXPECT_FALSE(f.held().empty());
        f.on_frame({i + 1, 1000000 + 2 * i});
    }
    EXPECT_TRUE(f.held().empty()) << "the step is a short tap";
    EXPECT_EQ(until_next(f, r, at(100, 0, "0x0400", 210), 2), (Held{{}, {}}));            // 110 away, at the edge
    EXPECT_EQ(until_next(f, r, at(60, 0, "0x0400", -100), 2), (Held{{}, {P::DpadLeft}})); // 160 away, to the left
    EXPECT_EQ(until_next(f, r, at(20, 0)), (Held{{P::DpadLeft}}));
    // B tapped until the player's strike lands (its order: the next test) and the figure
    // read-backs have seen the player's arms raised and lowered.
    const std::string landed =
        at(20, 0, "0x03C0") + " p0_p1_action=0x001B0001/0x00010030" + " p1_action_meter=0x00010400/0x003003C0";
    EXPECT_TRUE(f.wants_figure());
    EXPECT_EQ(until_next(f, r, landed, 3), (Held{{P::B}, {}, {P::B}}));
    f.on_figure(0.35f);
    EXPECT_EQ(until_next(f, r, landed), (Held{{}}));
    EXPECT_EQ(f.take_picture_due(), "player-strikes");
    EXPECT_FALSE(f.wants_figure());
    // A match that is not decided within its budget fails naming the stage and the last words.
    for (int i = 0; i < 250 && f.progress() == Progress::Following; ++i) {
        f.on_second(r.line(at(-60, 0, "0x03C0") + " result=0x00000000"));
    }
    ASSERT_EQ(f.progress(), Progress::Failed);
    EXPECT_EQ(f.failure().rfind("stage match-decided: not reached within 14400 VI ticks; the run reached "
                                "hud-shown",
                                0),
              0u)
        << f.failure();
    EXPECT_NE(f.failure().find("p1_meter=0x03C0"), std::string::npos) << f.failure();
}

// The strike stage's check, second by second from the stage's start: the player's strike action,
// then the computer's struck reaction (48), then the computer's meter changed from what it held
// before the reaction, in the order the joined words first held them, and the player's arms seen
// at least 0.2 of the shirt's height apart.
TEST(PlayerMatch, TheStrikeStageNeedsThePlayersStrikeThenTheReactionThenTheMeterInThatOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> seconds; // p0_p1_action, p1_action_meter
        float arms_high, arms_low;
        bool passes;
    };
    const Case cases[] = {
        {"strike, reaction and meter in one second",
         {{"0x001B0001/0x00010030", "0x00010400/0x003003C0"}},
         0.3f,
         0.7f,
         true},
        {"in three seconds",
         {{"0x001B0001", "0x00010400"}, {"0x00010030", "0x00300400"}, {"0x00010030", "0x003003C0"}},
         0.3f,
         0.7f,
         true},
        {"the strike and the reaction in one joined value",
         {{"0x001B0030", "0x00010400/0x003003C0"}},
         0.3f,
         0.7f,
         true},
        {"the arms never moved", {{"0x001B0001/0x00010030", "0x00010400/0x003003C0"}}, 0.6f, 0.7f, false},
        {"the computer's hold changes its meter",
         {{"0x00010001/0x004E004D", "0x00010400/0x004D0400/0x004D03F0"}},
         0.3f,
         0.7f,
         false},
        {"the reaction before the strike", {{"0x00010030/0x001B0001", "0x00300400/0x003003F0"}}, 0.3f, 0.7f, false},
        {"the meter unchanged in the reaction",
         {{"0x001B0001/0x00010030", "0x00010400/0x00300400/0x000103F0"}},
         0.3f,
         0.7f,
         false},
        {"a walk is no strike", {{"0x00030001/0x00010030", "0x00010400/0x003003C0"}}, 0.3f, 0.7f, false},
        {"B's strike", {{"0x00220001/0x00220030", "0x00010400/0x003003F6"}}, 0.3f, 0.7f, true},
    };
    const auto stages = whole_program::player_match_stages();
    const auto it =
        std::find_if(stages.begin(), stages.end(), [](const auto& s) { return s.name == "player-strikes"; });
    ASSERT_NE(it, stages.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto check = it->reached; // a fresh copy: the check keeps its order over the stage's seconds
        Report r;
        const Second start = r.line("p1_meter=0x0400");
        whole_program::PlayerObservations seen;
        seen.arms_highest = c.arms_high;
        seen.arms_lowest = c.arms_low;
        bool passed = false;
        for (const auto& [actions, meters] : c.seconds) {
            passed = check(r.line("p0_p1_action=" + actions + " p1_action_meter=" + meters), start, seen);
        }
        EXPECT_EQ(passed, c.passes);
    }
}

TEST(PlayerMatchRegions, TheSharesCountTheSamplesPastTheirThresholdInAnyChannel) {
    struct Case {
        const char* what;
        whole_program::RegionPixels before, now;
        double changed, brightened;
    };
    const Case cases[] = {
        {"the same picture", region(4, 0x404040), region(4, 0x404040), 0.0, 0.0},
        {"one sample far off in blue only", region(4, 0x404040), region(4, 0x404040, 1, 0x4040A0), 0.25, 0.0},
        {"a change within the threshold", region(4, 0x404040), region(4, 0x404040, 4, 0x606060), 0.0, 0.0},
        {"text on a darkened panel", region(4, 0x806040), region(4, 0x302010, 2, 0xFFFFFF), 1.0, 0.5},
        {"read-backs of other sizes", region(4, 0x000000), region(3, 0xFFFFFF), 0.0, 0.0},
        {"no read-back yet", region(4, 0x000000), whole_program::RegionPixels{}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(whole_program::changed_share(c.before, c.now), c.changed) << c.what;
        EXPECT_DOUBLE_EQ(whole_program::brightened_share(c.before, c.now), c.brightened) << c.what;
    }
}

// Words of the match being played, with the pause screen's and the HUD's state.
std::string match_words(const std::string& more) {
    return "mode=0x00000018 overlay=0x27BDFFD8 flow_state=0x00000002 hud_shown=0x0001 clock_min=0x00000000 " + more;
}

// The ring's region of a picture of the window (tests/pictures/), read as the driver reads it.
whole_program::RegionPixels ring_read(const std::string& name) {
    constexpr whole_program::ScreenRegion ring_area{30, 60, 450, 225};
    return whole_program_testing::every_second(
        whole_program::region_of(whole_program_testing::picture(name), ring_area));
}

// The player's stages, those through the strike passing at once.
std::vector<PlayerStage> stages_after_the_strike() {
    auto stages = whole_program::player_match_stages();
    for (auto& stage : stages) {
        pass_at_once(stage);
        if (stage.name == "player-strikes") {
            break;
        }
    }
    return stages;
}

// The pause screen opened, its cursor moved down and back and resume chosen, judged against the
// screen before them: the follower at the HUD's stage, its first region due.
void open_and_resume_the_pause(PlayerMatchFollower& f, Report& r) {
    using P = PlayerInput;
    using Held = std::vector<std::set<PlayerInput>>;
    reach_screen_zero(f, r);
    for (int i = 0; i < 40 && f.current_stage() != "pause-opens"; ++i) {
        f.on_second(r.line(match_words("clock_sec=0x00000005 pause_step=0x00 pause_cursor=0x0000")));
    }
    ASSERT_EQ(f.current_stage(), "pause-opens");
    // Its first line: the two references (the options' place and the HUD's) are read before Start
    // is pressed, then the region it compares, as yet unchanged.
    const auto options = f.wants_region();
    ASSERT_TRUE(options);
    EXPECT_TRUE(f.on_region(region(100, 0x406080)));
    const auto hud = f.wants_region();
    ASSERT_TRUE(hud);
    EXPECT_NE(hud->y0, options->y0);
    EXPECT_TRUE(f.on_region(region(100, 0x000000)));
    ASSERT_TRUE(f.wants_region());
    EXPECT_EQ(f.wants_region()->y0, options->y0);
    EXPECT_FALSE(f.on_region(region(100, 0x406080)));
    // Start once, a line after the stage began, as each step of the way.
    EXPECT_TRUE(f.held().empty());
    const std::string playing = "clock_sec=0x00000005 pause_step=0x00 pause_cursor=0x0000";
    f.on_second(r.line(match_words(playing)));
    EXPECT_EQ(f.take_held(), std::set<PlayerInput>{P::Start}); // the driver presses it
    // The panel open on its first option but nothing drawn brighter on it: not yet, and Start is not
    // pressed again. Drawn: passed.
    const std::string open_on_first = "clock_sec=0x00000005 pause_step=0x06 pause_cursor=0x0000 text_on=0x0001";
    f.on_second(r.line(match_words(open_on_first + " pad0_held=0x1000")));
    EXPECT_EQ(f.current_stage(), "pause-opens");
    EXPECT_TRUE(f.held().empty());
    f.on_region(region(100, 0x102030, 10, 0xFFFFFF));
    // The ribbon's calls off (TEXT OFF, as with four participants): not passed.
    f.on_second(r.line(match_words("clock_sec=0x00000005 pause_step=0x06 pause_cursor=0x0000 text_on=0x0000")));
    EXPECT_EQ(f.current_stage(), "pause-opens") << "TEXT OFF";
    f.on_region(region(100, 0x102030, 10, 0xFFFFFF));
    f.on_second(r.line(match_words(open_on_first)));
    ASSERT_EQ(f.current_stage(), "pause-cursor");
    // The cursor's column: its reference, then down until the cursor word and the column both moved.
    EXPECT_TRUE(f.on_region(region(50, 0x102030, 2, 0xFFD800)));
    EXPECT_FALSE(f.on_region(region(50, 0x102030, 2, 0xFFD800)));
    f.on_second(r.line(match_words(open_on_first)));
    EXPECT_EQ(f.held(), std::set<PlayerInput>{P::DpadDown});
    const std::string open_on_second = "clock_sec=0x00000005 pause_step=0x06 pause_cursor=0x0001";
    f.on_second(r.line(match_words(open_on_second + " pad0_held=0x0400")));
    EXPECT_EQ(f.current_stage(), "pause-cursor") << "the column as before";
    f.on_region(region(50, 0x102030));
    f.on_second(r.line(match_words(open_on_second)));
    ASSERT_EQ(f.current_stage(), "pause-cursor-back");
    EXPECT_EQ(f.take_picture_due(), "pause-cursor");
    EXPECT_EQ(until_next(f, r, match_words(open_on_first)), (Held{{}, {P::DpadStickUp}}));
    // A resumes: the panel closed and the match flow playing.
    EXPECT_EQ(until_next(f, r, match_words(playing)), (Held{{}, {P::A}}));
    // The HUD: its meters drawn, the clock running again and its panels where the screen before the
    // pause had none; a clock that stands still does not do.
    ASSERT_EQ(f.current_stage(), "hud-shown");
    ASSERT_TRUE(f.wants_region());
    EXPECT_EQ(f.wants_region()->y0, hud->y0);
}

// The HUD's stage on its lines: the panels' words, the clock's digits drawn.
const std::string hud_on =
    "pause_step=0x00 pause_cursor=0x0000 hud_meters=0x362C clock_digits=0x00000A00 hud_count=0x0002";
// The window's reads of the two-panel HUD: its panels where the screen before the pause had none,
// PLAYER (a long light-blue label) at the left, CPU (a short light-red one) at the right, nothing
// between; the clock's digits, `lit` of them light.
const whole_program::RegionPixels panels = region(100, 0x000000, 60, 0x101860);
const whole_program::RegionPixels player_label = text(70, 0xA0C0E0, 0x000060);
const whole_program::RegionPixels cpu_label = text(40, 0xE0A0A0, 0x000060);
const whole_program::RegionPixels nothing = region(100, 0x000000);
whole_program::RegionPixels clock_read(std::size_t lit) {
    return text(lit, 0xE0E0E0, 0x000020);
}

TEST(PlayerMatch, ThePauseScreenAndTheHudAreJudgedAgainstTheScreenBeforeThem) {
    PlayerMatchFollower f(stages_after_the_strike(), "result-card");
    Report r;
    open_and_resume_the_pause(f, r);
    // The HUD's reads; the clock's digits as first read, then changed; the ring with both figures
    // whole in every read.
    const whole_program::RegionPixels& player = player_label;
    const whole_program::RegionPixels& cpu = cpu_label;
    const whole_program::RegionPixels ring = ring_read("match.png");
    const auto clock = clock_read;
    answer_regions(f, {panels, player, cpu, nothing, clock(20), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000005 " + hud_on)));
    EXPECT_EQ(f.current_stage(), "hud-shown");
    answer_regions(f, {nothing, player, cpu, nothing, clock(30), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000006 " + hud_on)));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "no panels";
    answer_regions(f, {panels, player, cpu, nothing, clock(30), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000007 pause_step=0x00 pause_cursor=0x0000 hud_meters=0x0032 "
                                   "clock_digits=0x00000A00 hud_count=0x0002")));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "a panel without its meter";
    // Four panels: CPU in light blue at the left, PLAYER in light red at the right, panels between.
    answer_regions(f, {panels, text(40, 0xA0C0E0, 0x000060), text(70, 0xE0A0A0, 0x000060), panels, clock(30), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000007 " + hud_on)));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "four panels";
    answer_regions(f, {panels, player, cpu, nothing, clock(30), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000007 pause_step=0x00 pause_cursor=0x0000 hud_meters=0x362C "
                                   "clock_digits=0x00000A00 hud_count=0x0004")));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "a HUD set up for four";
    // Both bars at rest, where the landed strike must have moved them.
    f.on_second(r.line(match_words("clock_sec=0x00000007 pause_step=0x00 pause_cursor=0x0000 hud_meters=0x3232 "
                                   "clock_digits=0x00000A00 hud_count=0x0002")));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "both bars at rest";
    answer_regions(f, {panels, player, cpu, nothing, clock(20), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000007 " + hud_on)));
    EXPECT_EQ(f.current_stage(), "hud-shown") << "the clock's digits as first read";
    answer_regions(f, {panels, player, cpu, nothing, clock(30), ring});
    f.on_second(r.line(match_words("clock_sec=0x00000007 " + hud_on)));
    ASSERT_EQ(f.current_stage(), "match-decided");
    EXPECT_EQ(f.take_picture_due(), "hud-shown");
    // The match's end: the card's place read while it is played, then the card eased in there.
    ASSERT_TRUE(f.wants_region());
    EXPECT_TRUE(f.on_region(region(100, 0x000000)));
    EXPECT_FALSE(f.wants_region());
    f.on_second(r.line(match_words("clock_sec=0x0000003B result=0x00000000")));
    f.on_second(r.line("mode=0x00000018 flow_state=0x00000004 result=0x00104800 card_alpha=0x00000000"));
    ASSERT_EQ(f.current_stage(), "result-card");
    EXPECT_TRUE(f.held().empty());
    // The card, its yellow title and its grey outcome as the window shows them.
    const whole_program::RegionPixels card = region(100, 0x000000, 80, 0x002070);
    const whole_program::RegionPixels title = text(70, 0xE0E000, 0x002040), outcome = text(70, 0x909090, 0x002040);
    answer_regions(f, {card, title, outcome});
    f.on_second(r.line("mode=0x00000018 flow_state=0x00000004 result=0x00104800 card_alpha=0x42000000"));
    EXPECT_EQ(f.current_stage(), "result-card") << "still easing in";
    answer_regions(f, {card, title, outcome});
    f.on_second(r.line("mode=0x00000018 flow_state=0x00000004 result=0x00102000 card_alpha=0x437F0000"));
    EXPECT_EQ(f.current_stage(), "result-card") << "decided, but not on time";
    answer_regions(f, {card, text(0), text(0)});
    f.on_second(r.line("mode=0x00000018 flow_state=0x00000004 result=0x00104800 card_alpha=0x437F0000"));
    EXPECT_EQ(f.current_stage(), "result-card") << "an empty card";
    answer_regions(f, {card, title, outcome});
    f.on_second(r.line("mode=0x00000018 flow_state=0x00000004 result=0x00104800 card_alpha=0x437F0000"));
    EXPECT_EQ(f.progress(), Progress::Passed) << f.failure();
    EXPECT_EQ(f.take_picture_due(), "result-card");
}

// The HUD's stage needs both figures whole in every read of the ring it made, not in some of them:
// a read that showed the computer reduced to a forearm keeps it from passing, and names what it
// lacked.
TEST(PlayerMatch, TheHudStageNeedsBothFiguresWholeInEveryReadOfTheRing) {
    PlayerMatchFollower f(stages_after_the_strike(), "result-card");
    Report r;
    open_and_resume_the_pause(f, r);
    answer_regions(f, {panels, player_label, cpu_label, nothing, clock_read(20), ring_read("computer_forearm.png")});
    f.on_second(r.line(match_words("clock_sec=0x00000005 " + hud_on)));
    for (int second = 6; second < 40 && f.progress() == Progress::Following; ++second) {
        answer_regions(f, {panels, player_label, cpu_label, nothing, clock_read(30), ring_read("match.png")});
        f.on_second(r.line(match_words("clock_sec=0x" + std::to_string(second + 10) + " " + hud_on)));
        EXPECT_NE(f.current_stage(), "match-decided") << second;
    }
    EXPECT_EQ(f.progress(), Progress::Failed);
    EXPECT_NE(f.failure().find("a read of the ring: the computer's figure lacks its shirt"), std::string::npos)
        << f.failure();
}

// Both sides pick GREEN: the cursor moved down before the player's pick, and on the match's first
// lines both figures in the ring, told in GREEN's colours by the participant slots' picks (without
// them, two figures in the computer's colours and none in the player's).
TEST(PlayerMatch, AMirrorPickMovesTheCursorFirstAndJudgesBothFiguresInItsColours) {
    auto stages = whole_program::player_match_stages(whole_program::DataFolder::New, whole_program::MatchEnd::OnTime,
                                                     whole_program::Picks::Mirror);
    const auto at = [&stages](const char* name) {
        return std::find_if(stages.begin(), stages.end(), [name](const PlayerStage& s) { return s.name == name; }) -
               stages.begin();
    };
    EXPECT_EQ(at("own-pick-second") + 1, at("screen-20"));
    EXPECT_EQ(stages[static_cast<std::size_t>(at("own-pick-second"))].sequence,
              std::vector<std::set<PlayerInput>>{{PlayerInput::DpadDown}});
    EXPECT_EQ(at("match-starts") + 1, at("figures-shown"));
    EXPECT_EQ(whole_program::player_way_table(stages),
              whole_program::player_way_table(whole_program::player_match_stages()));
    for (auto& stage : stages) {
        if (stage.name == "figures-shown") {
            break;
        }
        pass_at_once(stage);
    }
    for (const char* slots : {"slot0=0x00000102 slot1=0x00000102 ", ""}) {
        PlayerMatchFollower f(stages, "figures-shown");
        Report r;
        reach_screen_zero(f, r);
        for (int i = 0; i < 60 && f.current_stage() != "figures-shown"; ++i) {
            f.on_second(r.line(match_words(std::string(slots) + "clock_sec=0x00000001")));
        }
        ASSERT_EQ(f.current_stage(), "figures-shown");
        for (int second = 2; second < 30 && f.progress() == Progress::Following; ++second) {
            answer_regions(f, {ring_read("introduction_two_green.png")});
            f.on_second(r.line(match_words(std::string(slots) + "clock_sec=0x0000000" + std::to_string(second % 10))));
        }
        if (*slots != '\0') {
            EXPECT_EQ(f.progress(), Progress::Passed) << f.failure();
            EXPECT_TRUE(f.cast().mirror());
        } else {
            EXPECT_EQ(f.progress(), Progress::Failed);
            EXPECT_NE(f.failure().find("two figures in the computer's colours"), std::string::npos) << f.failure();
        }
    }
}

const whole_program::ImageFont& image_font() {
    static const whole_program::ImageFont font = *whole_program::ImageFont::read(WHOLE_PROGRAM_IMAGE);
    return font;
}

TEST(ImageText, TheResultsCardsLinesAreReadInTheCartridgesFont) {
    std::string why;
    ASSERT_TRUE(whole_program::ImageFont::read(WHOLE_PROGRAM_IMAGE, &why)) << why;
    EXPECT_FALSE(whole_program::ImageFont::read(WHOLE_PROGRAM_PICTURES "/match.png", &why));
    EXPECT_NE(why.find("is not a big-endian cartridge image"), std::string::npos) << why;
    // The results screen's card at the game's own resolution: the time over the decision.
    struct Case {
        const char* picture;
        whole_program::ScreenRegion region;
        const char* alphabet;
        const char* text;
    } cases[] = {
        {"results_time_up.png", {204, 185, 276, 199, 1}, "0123456789:", "01:00"},
        {"results_time_up.png", {200, 200, 280, 215, 1}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "TIME UP"},
        {"results_count_out.png", {204, 185, 276, 199, 1}, "0123456789:", "00:12"},
        {"results_count_out.png", {200, 200, 280, 215, 1}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "COUNT OUT"},
        {"match.png", {200, 20, 280, 35, 1}, "0123456789:", ""},
    };
    for (const Case& c : cases) {
        const whole_program::RegionPixels line =
            whole_program::region_of(whole_program_testing::picture(c.picture), c.region);
        EXPECT_EQ(whole_program::read_text_line(line, image_font(), {c.alphabet}), c.text) << c.picture;
    }
}

// The results screen's card read against the outcome the game keeps (the report's result_time and
// outcome): the time and the decision's title as drawn, and the kept time that of the clock when
// the match was decided.
TEST(PlayerMatch, TheResultsCardMustReadTheKeptOutcome) {
    struct Case {
        const char* picture;
        const char* kept; // result_time, outcome
        std::uint32_t decided_at;
        bool passes;
        const char* why;
    } cases[] = {
        {"results_time_up.png", "result_time=0x00010000 outcome=0x00000004", 60, true, ""},
        {"results_count_out.png", "result_time=0x0000000C outcome=0x00000006", 12, true, ""},
        {"results_time_up.png", "result_time=0x0000000C outcome=0x00000006", 12, false,
         "the results card reads \"01:00\" over \"TIME UP\"; the kept outcome is 00:12 (outcome code 6, COUNT OUT)"},
        {"results_count_out.png", "result_time=0x0000000D outcome=0x00000006", 13, false, "reads \"00:12\""},
        {"results_count_out.png", "result_time=0x0000000C outcome=0x00000006", 11, false,
         "not the clock at the decision (11 s)"},
        {"results_count_out.png", "result_time=0x0000000C outcome=0x00000005", 12, false, "outcome code 5)"},
        {"match.png", "result_time=0x00010000 outcome=0x00000004", 60, false, "reads \"\" over \"\""},
    };
    for (const Case& c : cases) {
        auto stages = whole_program::player_match_stages();
        for (auto& stage : stages) {
            if (stage.name == "save-written") {
                break;
            }
            if (stage.name != "match-decided") {
                pass_at_once(stage);
            }
        }
        PlayerMatchFollower f(stages, "save-written");
        f.set_image_font(&image_font());
        Report r;
        reach_screen_zero(f, r);
        for (int i = 0; i < 60 && f.current_stage() != "match-decided"; ++i) {
            f.on_second(r.line(match_words("clock_sec=0x00000001 result=0x00000000")));
        }
        // Decided at the clock's time the case gives.
        char clock[64];
        std::snprintf(clock, sizeof clock, "clock_min=0x%08X clock_sec=0x%08X", c.decided_at / 60, c.decided_at % 60);
        f.on_second(r.line("mode=0x00000018 " + std::string(clock) + " result=0x00104800"));
        for (int i = 0; i < 5 && f.current_stage() != "save-written"; ++i) {
            f.on_second(r.line("mode=0x00000000 screen=0x0016"));
        }
        ASSERT_EQ(f.current_stage(), "save-written") << c.picture;
        f.set_save_changed(true);
        const whole_program::RegionPixels screen = whole_program_testing::picture(c.picture);
        for (int i = 0; i < 30 && f.progress() == Progress::Following; ++i) {
            for (auto region = f.wants_region(); region; region = f.wants_region()) {
                if (!f.on_region(whole_program::region_of(screen, *region))) {
                    break;
                }
            }
            f.on_second(r.line(std::string("mode=0x00000000 screen=0x0016 ") + c.kept));
        }
        EXPECT_EQ(f.progress(), c.passes ? Progress::Passed : Progress::Failed) << c.picture << " " << c.kept;
        EXPECT_NE(f.failure().find(c.why), std::string::npos) << c.picture << " " << c.kept << ": " << f.failure();
    }
}

// The way on a kept data folder decided before time: W held to the ring's far edge (let go and held
// again when the walk does not get on), C-down tapped with W held until the step out and the step
// down show, the match decided for the computer; its result display read (MATCH OVER over the
// participant, the name panel with ORANGE).
TEST(PlayerMatch, TheSteppedDownWayWalksToTheFarEdgeStepsDownAndSeesTheNamePanel) {
    using P = PlayerInput;
    auto stages =
        whole_program::player_match_stages(whole_program::DataFolder::Kept, whole_program::MatchEnd::SteppedDown);
    for (auto& stage : stages) {
        if (stage.name == "player-to-far-edge") {
            break;
        }
        pass_at_once(stage);
    }
    EXPECT_EQ(std::count_if(stages.begin(), stages.end(),
                            [](const PlayerStage& s) {
                                return s.name == "player-strikes" || s.name == "hud-shown" || s.name == "result-card";
                            }),
              0);
    PlayerMatchFollower f(stages, "decided-display");
    f.set_image_font(&image_font());
    Report r;
    reach_screen_zero(f, r);
    const auto at = [](float z, const std::string& more = "") {
        return "mode=0x00000018 clock_min=0x00000000 clock_sec=0x0000000C p0_z=" + f32(z) + " " + more;
    };
    for (int i = 0; i < 60 && f.current_stage() != "player-to-far-edge"; ++i) {
        f.on_second(r.line(at(0.0f)));
    }
    ASSERT_EQ(f.current_stage(), "player-to-far-edge");
    // W held while the participant gets on; held still for two lines (the computer holds it), let
    // go for one and held again.
    std::vector<std::set<PlayerInput>> held;
    for (const float z : {10.0f, 60.0f, 60.0f, 60.0f, 60.0f, 120.0f}) {
        f.on_second(r.line(at(z)));
        held.push_back(f.take_held());
    }
    EXPECT_EQ(held, (std::vector<std::set<PlayerInput>>{
                        {P::DpadUp}, {P::DpadUp}, {P::DpadUp}, {}, {P::DpadUp}, {P::DpadUp}}));
    f.on_second(r.line(at(240.0f)));
    ASSERT_EQ(f.current_stage(), "player-steps-out");
    // C-down tapped with W, a line of W alone between taps, until the zone change shows.
    std::vector<std::set<PlayerInput>> taps;
    for (int i = 0; i < 4; ++i) {
        taps.push_back(f.take_held());
        f.on_second(r.line(at(240.0f)));
    }
    EXPECT_EQ(taps, (std::vector<std::set<PlayerInput>>{{P::DpadUp}, {P::DpadUp, P::CDown}, {P::DpadUp}, {P::DpadUp}}));
    f.on_second(r.line(at(221.0f, "p0_action=0x0001/0x0077")));
    ASSERT_EQ(f.current_stage(), "player-steps-down");
    // Decided on time, or for the player: not this way's end.
    f.on_second(r.line(at(265.0f, "result=0x00104800")));
    f.on_second(r.line(at(265.0f, "result=0x00120021")));
    EXPECT_EQ(f.current_stage(), "player-steps-down");
    f.on_second(r.line(at(265.0f, "result=0x00110012")));
    ASSERT_EQ(f.current_stage(), "decided-display");
    // The result display: MATCH OVER and the name panel as the window shows them.
    const auto display = [&](const char* picture) {
        const whole_program::RegionPixels screen = whole_program_testing::picture(picture);
        for (auto region = f.wants_region(); region; region = f.wants_region()) {
            if (!f.on_region(whole_program::region_of(screen, *region))) {
                break;
            }
        }
        f.on_second(r.line(at(265.0f, "result=0x00110012 flow_state=0x00000004")));
    };
    display("match.png");
    EXPECT_EQ(f.current_stage(), "decided-display") << "no card, no name panel";
    display("decided_display.png");
    EXPECT_EQ(f.progress(), Progress::Passed) << f.failure();
}

} // namespace

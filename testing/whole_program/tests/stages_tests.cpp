// The stages of a whole-program run judged on synthetic game reports: the report's lines, the run the
// game makes today (through the demo's start, then parked), the screen read-back's stage, frame
// budgets and stalls that name the stage and the last words, skipped stages and the demo match.
#include "stages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using whole_program::Second;
using whole_program::Stage;
using whole_program::StageFollower;

constexpr std::uint32_t menus_overlay = 0x6DBDFCABu;
constexpr std::uint32_t play_overlay = 0x9F8BBF4Du;

struct Words {
    std::uint32_t mode = 0, screen = 0, exit = 0, idle = 0, power_on = 1, checks = 1, overlay = menus_overlay;
    std::uint32_t p0_x = 0, p1_x = 0, p0_meter = 0x5F, p1_meter = 0x5F;
    // The every-tick words of participants 0 and 1 as the report writes them.
    std::string p0_actions = "0x0000", p1_actions = "0x0000", p0_commands = "0x00000000", p1_commands = "0x00000000";
};

// One second of the report, 30 frames after the one before.
class Report {
public:
    Second next(const Words& w, std::uint64_t frames_step = 30, std::uint64_t audio = 0) {
        ++index_;
        frames_ += frames_step;
        char line[512];
        std::snprintf(line, sizeof(line),
                      "second %llu vi=%llu frames=%llu audio=%llu mode=0x%08X screen=0x%04X exit=0x%08X idle=0x%08X "
                      "power_on=0x%02X checks=0x%02X overlay=0x%08X play_flags=0x0000 p0_x=0x%08X p0_z=0x00000000 "
                      "p1_x=0x%08X p1_z=0x00000000 p0_action=%s p1_action=%s p0_command=%s p1_command=%s "
                      "p0_meter=0x%04X p1_meter=0x%04X\n",
                      static_cast<unsigned long long>(index_), static_cast<unsigned long long>(index_ * 60),
                      static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(audio), w.mode,
                      w.screen, w.exit, w.idle, w.power_on, w.checks, w.overlay, w.p0_x, w.p1_x, w.p0_actions.c_str(),
                      w.p1_actions.c_str(), w.p0_commands.c_str(), w.p1_commands.c_str(), w.p0_meter, w.p1_meter);
        Second s;
        EXPECT_TRUE(whole_program::parse_second(line, s)) << line;
        return s;
    }

private:
    std::uint64_t index_ = 0, frames_ = 0;
};

// The game today: power-on, screen 0 counting its idle frames, then the 3D overlay is mapped and
// no frame follows.
void feed_todays_run(StageFollower& f, Report& r, int parked_seconds) {
    f.set_save_valid(true);
    Words w;
    for (int i = 0; i < 30 && f.progress() == StageFollower::Progress::Following; ++i) {
        w.idle = 30u * static_cast<std::uint32_t>(i);
        f.on_second(r.next(w));
        if (f.wants_read_back()) {
            f.on_read_back(false); // the window is black
        }
    }
    w = Words{};
    w.mode = 1;
    w.exit = 0xFFFFFFFAu;
    w.overlay = play_overlay;
    f.on_second(r.next(w, 18));
    for (int i = 0; i < parked_seconds && f.progress() == StageFollower::Progress::Following; ++i) {
        f.on_second(r.next(w, 0));
    }
}

// Three seconds of screen 0 counting its idle frames, then the first second of the demo with
// `play` (the 3D overlay mapped).
// A follower of the stages through the demo match, whose budget is 300 frames, the save valid.
StageFollower demo_follower() {
    whole_program::Budgets budgets;
    budgets.demo_match = 300;
    StageFollower f(Stage::DemoMatch, {Stage::MenusDrawn}, budgets);
    f.set_save_valid(true);
    return f;
}

void start_demo(StageFollower& f, Report& r, Words play = {}) {
    Words menus;
    for (std::uint32_t i = 0; i < 3; ++i) {
        menus.idle = 30 * i;
        f.on_second(r.next(menus));
    }
    play.overlay = play_overlay;
    f.on_second(r.next(play));
}

TEST(WholeProgramReport, SecondAndFrameLinesAreReadAndOtherLinesRefused) {
    Second s;
    ASSERT_TRUE(whole_program::parse_second("second 3 vi=180 frames=67 audio=2 mode=0x00000001 screen=- odd", s));
    EXPECT_EQ(s.index, 3u);
    EXPECT_EQ(s.vi, 180u);
    EXPECT_EQ(s.frames, 67u);
    EXPECT_EQ(s.audio, 2u);
    EXPECT_EQ(s.word("mode"), 1u);
    EXPECT_EQ(s.word("screen"), std::nullopt); // not read yet
    EXPECT_EQ(s.word("missing"), std::nullopt);
    whole_program::Frame f;
    ASSERT_TRUE(whole_program::parse_frame("frame 12 vi=41 digest=A19BA75D73D7D40C commands=10123 truncated", f));
    EXPECT_EQ(f.index, 12u);
    EXPECT_EQ(f.digest, 0xA19BA75D73D7D40Cull);
    EXPECT_FALSE(whole_program::parse_second("second x vi=1 frames=1 audio=0", s));
    EXPECT_FALSE(whole_program::parse_second("second 1 vi=1 audio=0", s));
    EXPECT_FALSE(whole_program::parse_frame("frame 1 vi=2 digest=XYZ", f));
    EXPECT_FALSE(whole_program::parse_frame("[jtn] frame 1 vi=2 digest=00", f));
}

TEST(WholeProgramStages, TodaysRunPassesThroughTheDemosStartAndStopsThereNamingTheStageAndWords) {
    {
        StageFollower f(Stage::AttractDemoStart, {});
        Report r;
        feed_todays_run(f, r, 60);
        EXPECT_EQ(f.progress(), StageFollower::Progress::Passed) << f.failure();
        EXPECT_EQ(f.passed_text(), "boot, power-on, menus, attract-demo-start");
    }
    {
        // The read-backs were flat: the stage after the demo's start fails on them.
        StageFollower f(Stage::SecondAttract, {});
        Report r;
        feed_todays_run(f, r, 0);
        ASSERT_EQ(f.progress(), StageFollower::Progress::Failed);
        EXPECT_NE(f.failure().find("stage menus-drawn: 20 window read-backs while screen 0 ran, each one flat colour"),
                  std::string::npos)
            << f.failure();
    }
    {
        // Without the read-back the parked game thread stops the frames: the demo match fails.
        StageFollower f(Stage::SecondAttract, {Stage::MenusDrawn});
        Report r;
        feed_todays_run(f, r, 30);
        ASSERT_EQ(f.progress(), StageFollower::Progress::Failed);
        EXPECT_NE(f.failure().find("stage demo-match: no graphics frame for 1260 VI ticks (participants moved: no, "
                                   "acted: no, sound: no, closest 0.000000, a meter changed: no, paired actions: none; "
                                   "participant 0 actions 0, "
                                   "commands 0; participant 1 "
                                   "actions 0, commands 0); passed: boot, power-on, menus, attract-demo-start; "
                                   "last second"),
                  std::string::npos)
            << f.failure();
        EXPECT_NE(f.failure().find("mode=0x00000001 screen=0x0000 exit=0xFFFFFFFA overlay=0x9F8BBF4D"),
                  std::string::npos)
            << f.failure();
    }
}

TEST(WholeProgramStages, AStageNotReachedWithinItsFramesFailsAndPowerOnWaitsForTheSaveImage) {
    StageFollower f(Stage::Menus, {});
    Report r;
    Words w;
    w.screen = 5; // another screen: the menus stage never comes
    for (int i = 0; i < 10; ++i) {
        f.on_second(r.next(w));
    }
    EXPECT_EQ(f.progress(), StageFollower::Progress::Following);
    EXPECT_EQ(f.passed_text(), "boot"); // no save image yet
    EXPECT_TRUE(f.wants_save_check());
    f.set_save_valid(true);
    for (int i = 0; i < 30 && f.progress() == StageFollower::Progress::Following; ++i) {
        f.on_second(r.next(w));
    }
    ASSERT_EQ(f.progress(), StageFollower::Progress::Failed);
    EXPECT_NE(f.failure().find("stage menus: not reached within 600 frames; passed: boot, power-on"), std::string::npos)
        << f.failure();
    EXPECT_NE(f.failure().find("screen=0x0005"), std::string::npos) << f.failure();
}

TEST(WholeProgramStages, TheDemoMatchNeedsMovingActingParticipantsSoundAndItsFramesThenTheFrontEndAndASecondDemo) {
    StageFollower f(Stage::SecondAttract, {Stage::MenusDrawn});
    f.set_save_valid(true);
    Report r;
    start_demo(f, r);
    ASSERT_EQ(f.passed_text(), "boot, power-on, menus, attract-demo-start");
    Words menus, play;
    play.overlay = play_overlay;
    // Sound but no movement for 20 seconds: not yet.
    for (int i = 0; i < 20; ++i) {
        f.on_second(r.next(play, 30, 3));
    }
    EXPECT_EQ(f.last_passed(), Stage::AttractDemoStart);
    // Moving, but standing only, and one participant never commanded: not yet.
    play.p1_x = 0x42C80000u;
    play.p0_actions = play.p1_actions = "0x0000/0x0001";
    play.p0_commands = "0x00000000/0x0000004E";
    f.on_second(r.next(play, 30, 0));
    play.p0_actions = "0x0001/0x001B";
    play.p1_actions = "0x0001/0x0022/+";
    f.on_second(r.next(play, 30, 0));
    EXPECT_EQ(f.last_passed(), Stage::AttractDemoStart);
    // Each participant stood, acted beyond standing and was commanded, in any of the seconds; but
    // they stay 100 apart, within a strike's reach, with no meter changed and no paired action yet.
    play.p0_actions = play.p1_actions = "0x0001";
    play.p0_commands = "0x00000000";
    play.p1_commands = "0x00000083/0x00000000";
    f.on_second(r.next(play, 30, 0));
    EXPECT_EQ(f.last_passed(), Stage::AttractDemoStart);
    // A strike lands (participant 1's meter falls): still no paired action.
    play.p1_meter = 0x5A;
    f.on_second(r.next(play, 30, 0));
    EXPECT_EQ(f.last_passed(), Stage::AttractDemoStart);
    // Participant 0 starts the positioning grapple (73), participant 1 its other side (74).
    play.p0_actions = "0x0001/0x0049";
    play.p1_actions = "0x004A";
    f.on_second(r.next(play, 30, 0));
    EXPECT_EQ(f.last_passed(), Stage::DemoMatch);
    const Second back = r.next(menus);
    f.on_second(back);
    EXPECT_EQ(f.last_passed(), Stage::FrontEndReturns);
    // The frames through the end of the first demo match, which the second run must give again.
    EXPECT_EQ(f.frames_at(Stage::FrontEndReturns), back.frames);
    EXPECT_FALSE(f.frames_at(Stage::SecondAttract));
    f.on_second(r.next(play));
    EXPECT_EQ(f.progress(), StageFollower::Progress::Passed) << f.failure();
}

// A demo whose participants never leave standing fails at the end of its budget, naming what
// each one did.
TEST(WholeProgramStages, ADemoWhoseParticipantsOnlyStandFailsNamingTheirActionsAndCommands) {
    StageFollower f = demo_follower();
    Report r;
    Words play;
    play.p0_x = 0x42C80000u;
    start_demo(f, r, play);
    play.overlay = play_overlay;
    play.p0_x = 0x42F00000u; // 120 from participant 1 from here on: the least, 100, is kept
    play.p0_actions = play.p1_actions = "0x0001";
    for (int i = 0; i < 12 && f.progress() == StageFollower::Progress::Following; ++i) {
        play.p1_meter = i < 6 ? 0x5F : 0x5A; // a strike landed: shown, though standing alone fails
        f.on_second(r.next(play, 30, 2));
    }
    ASSERT_EQ(f.progress(), StageFollower::Progress::Failed);
    EXPECT_NE(
        f.failure().find(
            "stage demo-match: not reached within 300 frames (participants moved: yes, acted: no, "
            "sound: yes, closest 100.000000, a meter changed: yes, paired actions: none; participant 0 actions 0 1, "
            "commands 0; participant 1 actions 0 1, "
            "commands 0)"),
        std::string::npos)
        << f.failure();
}

// Participants that act but never meet fail at the end of the budget, naming the closest they came,
// whether a meter changed and the paired actions seen; the paired action ids are those of both sides
// of each pair, and no other.
TEST(WholeProgramStages, ADemoWhoseParticipantsNeverMeetFailsNamingHowCloseTheyCame) {
    StageFollower f = demo_follower();
    Report r;
    Words play;
    play.p0_x = 0xC2F00000u; // -120
    play.p1_x = 0x42F00000u; // 120: 240 apart
    start_demo(f, r, play);
    play.overlay = play_overlay;
    play.p0_x = 0xC2DC0000u;           // -110: 230 apart from here on
    play.p0_actions = "0x0001/0x0022"; // strikes (34) far out of reach
    play.p1_actions = "0x0001/0x0053";
    play.p0_commands = play.p1_commands = "0x00000023";
    for (int i = 0; i < 12 && f.progress() == StageFollower::Progress::Following; ++i) {
        f.on_second(r.next(play, 30, 2));
    }
    ASSERT_EQ(f.progress(), StageFollower::Progress::Failed);
    EXPECT_NE(f.failure().find("stage demo-match: not reached within 300 frames (participants moved: yes, acted: yes, "
                               "sound: yes, closest 230.000000, a meter changed: no, paired actions: none;"),
              std::string::npos)
        << f.failure();
    for (const std::uint32_t a :
         {11u, 20u, 65u, 66u, 71u, 72u, 73u, 74u, 75u, 76u, 84u, 85u, 90u, 91u, 136u, 137u, 149u, 150u}) {
        EXPECT_TRUE(whole_program::is_paired_action(a)) << a;
    }
    for (const std::uint32_t a : {0u, 1u, 3u, 10u, 21u, 34u, 48u, 52u, 64u, 83u, 86u, 106u, 138u, 151u}) {
        EXPECT_FALSE(whole_program::is_paired_action(a)) << a;
    }
}

// A participant beyond the ring's reach, or at a position that is not a number, fails the demo
// match at once, naming it and where it stands.
TEST(WholeProgramStages, AParticipantOffTheRingFailsTheDemoMatchAtOnce) {
    const struct {
        std::uint32_t p1_x;
        const char* where;
    } cases[] = {{0x44000000u, "(512.000000, 0.000000)"},
                 {0xC4000000u, "(-512.000000, 0.000000)"},
                 {0xFFFFFFFFu, "(-nan, 0.000000)"}};
    for (const auto& c : cases) {
        StageFollower f(Stage::DemoMatch, {Stage::MenusDrawn});
        f.set_save_valid(true);
        Report r;
        Words play;
        play.p1_x = 0x43700000u; // 240.0: on the ring
        start_demo(f, r, play);
        play.overlay = play_overlay;
        EXPECT_EQ(f.progress(), StageFollower::Progress::Following) << f.failure();
        play.p1_x = c.p1_x;
        f.on_second(r.next(play));
        ASSERT_EQ(f.progress(), StageFollower::Progress::Failed) << c.where;
        EXPECT_NE(f.failure().find(std::string("stage demo-match: participant 1 is off the ring at ") + c.where),
                  std::string::npos)
            << f.failure();
    }
}

TEST(WholeProgramReport, EveryTickWordsReadAsTheirListOfValues) {
    Second s;
    ASSERT_TRUE(whole_program::parse_second(
        "second 1 vi=60 frames=30 audio=0 a=0x0001/0x001B b=0x0003/+ c=- d=0x1/zz e=0x0004 f=/", s));
    EXPECT_EQ(s.values("a"), (std::vector<std::uint32_t>{1, 27}));
    EXPECT_EQ(s.values("b"), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(s.values("c").empty());
    EXPECT_TRUE(s.values("d").empty());
    EXPECT_EQ(s.values("e"), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(s.values("f").empty());
    EXPECT_TRUE(s.values("missing").empty());
}

} // namespace

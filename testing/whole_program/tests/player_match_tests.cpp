// The stages of a player's run judged on synthetic game reports: the inputs held stage by stage, the
// press and the stick seen in port 0's controller record, the release, a stage not reached in its
// ticks naming itself and the last words, the path through the menus screens into the match, and
// the stages of the match's end.
#include "player_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using whole_program::PlayerInput;
using whole_program::PlayerMatchFollower;
using whole_program::Second;
using Progress = PlayerMatchFollower::Progress;

// Second lines 60 VI ticks apart: screen 0 with its idle count rising, and port 0's record words.
class Report {
public:
    Second next(const std::string& held = "0x0000", const std::string& stick = "0x0000", std::uint32_t screen = 0) {
        ++index_;
        const std::string line = "second " + std::to_string(index_) + " vi=" + std::to_string(index_ * 60) +
                                 " frames=" + std::to_string(index_ * 30) + " audio=0 mode=0x00000000 screen=0x000" +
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
        const std::string text = "second " + std::to_string(index_) + " vi=" + std::to_string(index_ * 60) +
                                 " frames=" + std::to_string(index_ * 30) + " audio=0 " + words;
        Second s;
        EXPECT_TRUE(whole_program::parse_second(text, s)) << text;
        return s;
    }

private:
    std::uint64_t index_ = 0;
};

// The f32 bits of `v` as the report shows them.
std::string f32(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(v));
    return text;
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
    EXPECT_EQ(stages.back().name, "save-written");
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

    EXPECT_EQ(f.held(), std::set<PlayerInput>{PlayerInput::Start});
    f.on_second(r.next("0x0000"));
    EXPECT_EQ(f.held(), std::set<PlayerInput>{PlayerInput::Start});
    f.on_second(r.next("0x0000/0x1000"));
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
    EXPECT_EQ(f.passed_text(), "boot, power-on, menus, screen-0-drawn, start-held, stick-held, b-held, released");
    EXPECT_TRUE(f.held().empty());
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
    EXPECT_EQ(why.rfind("stage start-held: not reached within 600 VI ticks; passed: boot, power-on, menus, "
                        "screen-0-drawn; last second 15 vi=900 mode=0x00000000 screen=0x0000",
                        0),
              0u)
        << why;
    EXPECT_NE(why.find("pad0_held=0x0000 pad0_stick=0x0000"), std::string::npos) << why;
    EXPECT_TRUE(f.held().empty());
}

// Through the port-0 stages: screen 0 drawn, Start, the stick and B seen, all let go.
void pass_the_port_stages(PlayerMatchFollower& f, Report& r) {
    reach_screen_zero(f, r);
    f.on_read_back(true);
    f.on_second(r.next());
    f.on_second(r.next("0x1000"));
    f.on_second(r.next("0x0000", "0x5100"));
    f.on_second(r.next("0x4000"));
    f.on_second(r.next());
    ASSERT_EQ(f.passed_text(), "boot, power-on, menus, screen-0-drawn, start-held, stick-held, b-held, released");
}

// Feeds `words` until the follower leaves the stage it is on (at most `lines` lines), and gives the
// inputs held before each line.
std::vector<std::set<PlayerInput>> until_next(PlayerMatchFollower& f, Report& r, const std::string& words,
                                              int lines = 20) {
    const std::string before = f.passed_text();
    std::vector<std::set<PlayerInput>> held;
    for (int i = 0; i < lines && f.passed_text() == before && f.progress() == Progress::Following; ++i) {
        held.push_back(f.held());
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

TEST(PlayerMatch, EachMenuScreenIsTappedUntilTheScreenWordShowsTheNextAndASequenceRunsWhole) {
    using P = PlayerInput;
    using Held = std::vector<std::set<PlayerInput>>;
    PlayerMatchFollower f(whole_program::player_match_stages(), "screen-18");
    Report r;
    pass_the_port_stages(f, r);
    // Start pressed and let go on alternate lines until screen 1 shows (screen 0's screen word in
    // hex: 0x0000 until then).
    EXPECT_EQ(until_next(f, r, menus(0), 3), (Held{{P::Start}, {}, {P::Start}}));
    EXPECT_EQ(f.take_picture_due(), "menu-opens");
    EXPECT_EQ(until_next(f, r, menus(1)), (Held{{}}));
    EXPECT_EQ(f.take_picture_due(), "menu-opens");
    for (const int screen : {4, 2, 3, 9, 19}) {
        EXPECT_EQ(until_next(f, r, menus(screen)), (Held{{P::A}})) << screen;
    }
    // The player's pick is looked at for three lines with nothing held, its picture taken on the
    // last; then A.
    EXPECT_EQ(until_next(f, r, menus(19)), (Held{{}, {}, {}, {}}));
    EXPECT_EQ(f.take_picture_due(), "pick-shown");
    EXPECT_EQ(until_next(f, r, menus(19), 2), (Held{{P::A}, {}}));
    EXPECT_EQ(f.take_picture_due(), "");
    EXPECT_EQ(until_next(f, r, menus(20)), (Held{{P::A}}));
    EXPECT_EQ(f.passed_text().substr(f.passed_text().rfind(", ") + 2), "screen-20");
    // The focus moves down on screen 20 before A.
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0014 exit=0x00000000 pick_focus=0x0000", 2),
              (Held{{P::DpadDown}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0014 exit=0x00000000 pick_focus=0x0001"),
              (Held{{P::DpadDown}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x000C"), (Held{{P::A}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x0000"),
              (Held{{P::DpadUp}}));
    // The rules' sequence (A, up, A) is judged once done and pressed again while the time limit is
    // not the short one.
    const std::string rules = "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x0000 time_rule=";
    EXPECT_EQ(until_next(f, r, rules + "0x00", 9),
              (Held{{P::A}, {}, {P::DpadUp}, {}, {P::A}, {}, {}, {P::A}, {}}));
    // Up is a brief press: let go three frame lines after the driver took it, the lines are looked
    // for quickly meanwhile.
    EXPECT_TRUE(f.wants_quick_poll());
    EXPECT_EQ(f.take_held(), std::set<PlayerInput>{P::DpadUp});
    for (int i = 0; i < 2; ++i) {
        f.on_frame({});
        EXPECT_EQ(f.held(), std::set<PlayerInput>{P::DpadUp}) << i;
    }
    f.on_frame({});
    EXPECT_TRUE(f.held().empty());
    EXPECT_FALSE(f.wants_quick_poll());
    EXPECT_EQ(until_next(f, r, rules + "0x01"), (Held{{}, {}, {P::A}, {}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x0000", 2),
              (Held{{P::DpadDown}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0011 exit=0x00000000 rules_focus=0x000C"),
              (Held{{P::DpadDown}}));
    // A screen 18 still fading in under a leave code does not count.
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0012 exit=0xFFFFFFFE", 2), (Held{{P::Start}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000001 screen=0x0012 exit=0x00000000"), (Held{{P::Start}}));
    EXPECT_EQ(f.progress(), Progress::Passed) << f.failure();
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
        stage.reached = [](const auto&, const auto&, const auto&) { return true; };
        stage.held.clear();
        stage.sequence.clear();
        stage.rest_lines = 0;
    }
    PlayerMatchFollower f(stages, "match-decided");
    Report r;
    reach_screen_zero(f, r);
    for (int i = 0; i < 20 && f.passed_text().find("screen-18") == std::string::npos; ++i) {
        f.on_second(r.line(menus(18)));
    }
    ASSERT_EQ(f.passed_text().substr(f.passed_text().rfind(", ") + 2), "screen-18");
    // Screen 33 comes on while the menus still run: the hand-off is the presentation's mode.
    EXPECT_EQ(until_next(f, r, "mode=0x00000000 screen=0x0021 exit=0x00000000 overlay=0x6DBDFCAB", 2),
              (Held{{P::A}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000012 screen=0x0021 exit=0x00000000 overlay=0x6DBDFCAB"), (Held{{P::A}}));
    // The 3D mode's number alone is not the match: its overlay must have come in too.
    const std::string place =
        " p0_x=" + f32(-120) + " p0_z=0x00000000 p1_x=" + f32(120) + " p1_z=0x00000000 p1_meter=0x0400";
    EXPECT_EQ(until_next(f, r, "mode=0x00000018 overlay=0x6DBDFCAB" + place, 2), (Held{{P::A}, {}}));
    EXPECT_EQ(until_next(f, r, "mode=0x00000018 overlay=0x27BDFFD8" + place), (Held{{P::A}}));
    // Right on the D-pad until p0 has moved, then on until it is within 200 of the computer.
    const auto at = [](float x0, float z1, const char* meter = "0x0400", float x1 = 120) {
        return "mode=0x00000018 overlay=0x27BDFFD8 p0_x=" + f32(x0) + " p0_z=0x00000000 p1_x=" + f32(x1) +
               " p1_z=" + f32(z1) + " p1_meter=" + meter;
    };
    EXPECT_EQ(until_next(f, r, at(-115, 0), 2), (Held{{P::DpadRight}, {P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-100, 0)), (Held{{P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-90, 0), 2), (Held{{P::DpadRight}, {P::DpadRight}}));
    EXPECT_EQ(until_next(f, r, at(-40, 150), 2), (Held{{P::DpadRight}, {P::DpadRight}})); // 160 in x, 219 away
    EXPECT_EQ(until_next(f, r, at(-60, 0)), (Held{{P::DpadRight}}));
    // Then nothing held until the computer has come within a strike's reach (140), away from the
    // ring's edge (190 in x and z); the figure read-backs of this stage and the next add up.
    EXPECT_TRUE(f.wants_figure());
    f.on_figure(0.7f);
    EXPECT_EQ(until_next(f, r, at(-60, 0), 2), (Held{{}, {}}));
    EXPECT_EQ(until_next(f, r, at(100, 0, "0x0400", 210), 2), (Held{{}, {}})); // 110 away, at the edge
    EXPECT_EQ(until_next(f, r, at(20, 0)), (Held{{}}));
    // B tapped until the player's strike lands (its order: the next test) and the figure
    // read-backs have seen the player's arms raised and lowered.
    const std::string landed = at(20, 0, "0x03C0") + " p0_p1_action=0x001B0001/0x00010030" +
                               " p1_action_meter=0x00010400/0x003003C0";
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
    EXPECT_EQ(f.failure().rfind("stage match-decided: not reached within 14400 VI ticks", 0), 0u) << f.failure();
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
        {"strike, reaction and meter in one second", {{"0x001B0001/0x00010030", "0x00010400/0x003003C0"}}, 0.3f,
         0.7f, true},
        {"in three seconds", {{"0x001B0001", "0x00010400"}, {"0x00010030", "0x00300400"}, {"0x00010030", "0x003003C0"}},
         0.3f, 0.7f, true},
        {"the strike and the reaction in one joined value", {{"0x001B0030", "0x00010400/0x003003C0"}}, 0.3f, 0.7f,
         true},
        {"the arms never moved", {{"0x001B0001/0x00010030", "0x00010400/0x003003C0"}}, 0.6f, 0.7f, false},
        {"the computer's hold changes its meter", {{"0x00010001/0x004E004D", "0x00010400/0x004D0400/0x004D03F0"}},
         0.3f, 0.7f, false},
        {"the reaction before the strike", {{"0x00010030/0x001B0001", "0x00300400/0x003003F0"}}, 0.3f, 0.7f, false},
        {"the meter unchanged in the reaction", {{"0x001B0001/0x00010030", "0x00010400/0x00300400/0x000103F0"}}, 0.3f,
         0.7f, false},
        {"a walk is no strike", {{"0x00030001/0x00010030", "0x00010400/0x003003C0"}}, 0.3f, 0.7f, false},
        {"B's strike", {{"0x00220001/0x00220030", "0x00010400/0x003003F6"}}, 0.3f, 0.7f, true},
    };
    const auto stages = whole_program::player_match_stages();
    const auto it = std::find_if(stages.begin(), stages.end(), [](const auto& s) { return s.name == "player-strikes"; });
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

} // namespace

// The stages of a player's run judged on synthetic game reports: the inputs held stage by stage, the
// press and the stick seen in port 0's controller record, the release, a stage not reached in its
// ticks naming itself and the last words, and the stages that need the menus screens.
#include "player_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using whole_program::PlayerInput;
using whole_program::PlayerMatchFollower;
using whole_program::Second;
using Progress = PlayerMatchFollower::Progress;

std::string hex4(std::uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v & 0xFFFFu);
    return text;
}

// Second lines 60 VI ticks apart: screen 0 with its idle count rising, and port 0's record words.
class Report {
public:
    Second next(const std::string& held = "0x0000", const std::string& stick = "0x0000", std::uint32_t screen = 0) {
        ++index_;
        const std::string line = "second " + std::to_string(index_) + " vi=" + std::to_string(index_ * 60) +
                                 " frames=" + std::to_string(index_ * 30) + " audio=0 mode=0x00000000 screen=" +
                                 hex4(screen) + " idle=0x" + std::to_string(1000 + index_) +
                                 " power_on=0x01 checks=0x01 overlay=0x6DBDFCAB p0_x=0x00000000 pad0_held=" + held +
                                 " pad0_stick=" + stick;
        Second s;
        EXPECT_TRUE(whole_program::parse_second(line, s)) << line;
        return s;
    }

private:
    std::uint64_t index_ = 0;
};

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
    EXPECT_EQ(whole_program::last_stage_without_menus(stages), "first-pick");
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

TEST(PlayerMatch, TheMenusStagesTapTheirButtonAndThePlaceholdersSayWhyTheyFail) {
    PlayerMatchFollower f(whole_program::player_match_stages(), "menu-opens");
    Report r;
    reach_screen_zero(f, r);
    f.on_read_back(true);
    f.on_second(r.next());
    f.on_second(r.next("0x1000"));
    f.on_second(r.next("0x0000", "0x5100"));
    f.on_second(r.next("0x4000"));
    f.on_second(r.next());
    // Start pressed and let go on alternate seconds, until a screen other than 0 shows.
    std::vector<bool> pressed;
    for (int i = 0; i < 4; ++i) {
        pressed.push_back(!f.held().empty());
        f.on_second(r.next());
    }
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, true, false}));
    for (int i = 0; i < 7; ++i) {
        f.on_second(r.next());
    }
    ASSERT_EQ(f.progress(), Progress::Failed);
    EXPECT_EQ(f.failure().rfind("stage menu-opens: not reached within 600 VI ticks", 0), 0u) << f.failure();

    // Another screen passes it.
    PlayerMatchFollower g(whole_program::player_match_stages(), "menu-opens");
    Report q;
    reach_screen_zero(g, q);
    g.on_read_back(true);
    g.on_second(q.next());
    g.on_second(q.next("0x1000"));
    g.on_second(q.next("0x0000", "0x5100"));
    g.on_second(q.next("0x4000"));
    g.on_second(q.next());
    g.on_second(q.next("0x1000", "0x0000", 3));
    EXPECT_EQ(g.progress(), Progress::Passed) << g.failure();

    // The next stage still needs the menus screens: it taps A and says so when it is not reached.
    PlayerMatchFollower h(whole_program::player_match_stages(), "match-starts");
    Report t;
    reach_screen_zero(h, t);
    h.on_read_back(true);
    h.on_second(t.next());
    h.on_second(t.next("0x1000"));
    h.on_second(t.next("0x0000", "0x5100"));
    h.on_second(t.next("0x4000"));
    h.on_second(t.next());
    h.on_second(t.next("0x1000", "0x0000", 1));
    // A leads screen by screen to the first pick: each stage waits for its screen.
    for (const std::uint32_t screen : {4u, 2u, 3u, 9u, 19u}) {
        ASSERT_EQ(h.progress(), Progress::Following) << h.failure();
        EXPECT_EQ(h.held(), std::set<PlayerInput>{PlayerInput::A});
        h.on_second(t.next("0x8000", "0x0000", screen == 19 ? 1 : 0)); // another screen does not pass
        h.on_second(t.next("0x0000", "0x0000", screen));
    }
    ASSERT_EQ(h.progress(), Progress::Following) << h.failure();
    for (int i = 0; i < 62 && h.progress() == Progress::Following; ++i) {
        h.on_second(t.next("0x0000", "0x0000", 19));
    }
    ASSERT_EQ(h.progress(), Progress::Failed);
    EXPECT_EQ(h.failure().rfind("stage match-starts (it needs the menus screens: expected to fail until they land): "
                                "not reached within 3600 VI ticks",
                                0),
              0u)
        << h.failure();
}

} // namespace

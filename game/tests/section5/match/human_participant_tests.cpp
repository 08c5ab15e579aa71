// A player in a one-on-one match against the computer, headless on the real match flow: slot 0
// reads pad 0's PadState (the N64 buttons and stick as the controller read leaves them) through
// its option record and the overlay's command table, slot 1 is the computer's. The D-pad walks
// the player about the ring, the stick starts the strike it chooses (the directed move) that lands
// on the computer at its end, A the grapple at an open opponent within reach and the seizing action
// out of it, B the seizing action at an open opponent within reach and the plain strike out of it;
// the match ends on its time limit and its result display waits for the player's press; a step
// down onto the floor outside the ring decides it for the computer at once.
#include "tvn2_cartridge_data/player_match_data.h"
#include "tvn2_testing/human_match.h"

#include "tvn2/controllers.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

namespace mr = tvn2::play::match;
namespace sf = tvn2::play::slot_field;
using tvn2_testing::HumanMatch;
using tvn2_testing::PadSample;

// The N64 buttons (PadState layout).
namespace button = tvn2::controllers::button;
constexpr std::uint16_t button_a = button::a, button_b = button::b, button_start = button::start;
constexpr std::uint16_t dpad_up = button::d_up, dpad_down = button::d_down, dpad_left = button::d_left,
                        dpad_right = button::d_right;
constexpr std::uint16_t c_down = button::c_down; // the layout's command bit 0x0008: the zone change

constexpr std::uint32_t seed = 7;
constexpr std::uint16_t level = 2;
constexpr std::int32_t flow_play = 2, flow_result_display = 4;
// The opening's frames and more: the flow is in play within them.
constexpr int opening_limit = 60;
constexpr int settle_frames = 8;

// A match of the player against the computer, in play.
class HumanParticipant : public ::testing::Test {
protected:
    void SetUp() override {
        match.start_one_on_one(seed, level);
        ASSERT_TRUE(match.run_until_state(flow_play, opening_limit)) << "the match never reached play";
        // Both leave the entrance and stand past their standing animation's threshold.
        for (int n = 0; n < settle_frames; ++n) {
            match.frame();
        }
        ASSERT_EQ(match.action_of(0), 1);
        ASSERT_EQ(match.action_of(1), 1);
    }
    void TearDown() override { match.finish(); }

    // Walks slot 0 toward slot 1 (the D-pad's right: slot 1 stands at +x) until the two are at
    // most `d` apart; false when that takes more than 120 frames.
    bool close_to(float d) {
        for (int n = 0; n < 120 && match.distance() > d; ++n) {
            match.frame({dpad_right});
        }
        return match.distance() <= d;
    }
    // Under the rules the front end gives the image's one-on-one match, the player steps out onto
    // the ring side at the far edge and on down onto the floor: each step the D-pad held toward
    // the edge until the player stands against it, then C-down. True when that decided the match.
    bool step_down_onto_the_floor() {
        match.write_u32(tvn2::play::match_mode_word, 0);
        match.write_u8(tvn2::play::option_bytes, tvn2_testing::one_on_one_countdown_rule);
        const auto on_floor = [&] {
            return (match.read_u16(tvn2::play::actor_slot(0) + sf::state_flags) & 0x20u) != 0;
        };
        for (int step = 0; step < 3 && !on_floor() && match.flow_state() == flow_play; ++step) {
            for (int n = 0; n < 160; ++n) {
                match.frame({dpad_up});
            }
            match.frame({static_cast<std::uint16_t>(dpad_up | c_down)});
            for (int n = 0; n < 90 && match.action_of(0) != 1 && match.flow_state() == flow_play; ++n) {
                match.frame({dpad_up});
            }
        }
        return match.run_until_state(flow_result_display, 5);
    }
    // Presses `buttons` for three frames, then lets go; slot 0's action on the first frame.
    std::int16_t press(std::uint16_t buttons) {
        match.frame({buttons});
        const std::int16_t started = match.action_of(0);
        match.frame({buttons});
        match.frame({buttons});
        match.frame({});
        return started;
    }

    HumanMatch match;
};

TEST_F(HumanParticipant, SlotZeroIsThePadsAndSlotOneTheComputers) {
    match.frame();
    EXPECT_EQ(match.read_u8(mr::pad_controlled + 0), 1u);
    EXPECT_EQ(match.read_u8(mr::pad_controlled + 1), 0u);
    EXPECT_EQ(match.read_u8(tvn2::play::actor_slot(0) + sf::control) & 0x0Cu, 0x08u) << "active, pad-played";
    EXPECT_EQ(match.read_u8(tvn2::play::actor_slot(1) + sf::control) & 0x0Cu, 0x0Cu) << "active, computer-played";
    EXPECT_EQ(static_cast<std::int16_t>(match.read_u16(tvn2::play::actor_slot(2) + sf::in_use)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(match.read_u16(tvn2::play::actor_slot(3) + sf::in_use)), -1);
}

// Held for 20 frames from the opening place, each direction of the D-pad walks slot 0 that way
// (up +z, right +x, down -z, left -x) and no way else.
TEST_F(HumanParticipant, TheDpadWalksThePlayerItsWay) {
    struct Case {
        std::uint16_t dpad;
        std::uint32_t axis;
        float sign;
    };
    const Case cases[] = {{dpad_up, 2, 1.0f}, {dpad_right, 0, 1.0f}, {dpad_down, 2, -1.0f}, {dpad_left, 0, -1.0f}};
    const std::vector<std::uint8_t> at_play = match.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpad);
        match.restore(at_play);
        const float x = match.position_of(0, 0), z = match.position_of(0, 2);
        for (int n = 0; n < 20; ++n) {
            match.frame({c.dpad});
        }
        const float along = (match.position_of(0, c.axis) - (c.axis == 0 ? x : z)) * c.sign;
        const float across = match.position_of(0, c.axis == 0 ? 2 : 0) - (c.axis == 0 ? z : x);
        EXPECT_GT(along, 40.0f);
        EXPECT_LT(std::fabs(across), 1.0f);
        EXPECT_EQ(match.action_of(0), 1) << "the walk is the standing action's own";
    }
}

// The stick starts the directed move; at its end it lands on the computer: meter 1 falls.
TEST_F(HumanParticipant, AStrikeOfThePlayerLandsOnTheComputer) {
    ASSERT_TRUE(close_to(160.0f));
    const std::int16_t before = match.meter1_of(1);
    match.frame({0, 80, 0}); // the stick toward the computer
    EXPECT_EQ(match.action_of(0), 27);
    match.frame({});
    for (int n = 0; n < 60 && match.meter1_of(1) == before; ++n) {
        match.frame();
    }
    EXPECT_LT(match.meter1_of(1), before) << "the strike never landed";
    EXPECT_EQ(match.meter1_of(0), match.read_u16(tvn2::play::actor_slot(0) + sf::meter1_start))
        << "the computer has not struck back";
    // Meter 2, which the HUD's bars show, moves with the strike: the striker's rises from its
    // resting 50 and the struck participant's falls.
    const auto meter2 = [&](std::uint32_t k) {
        return static_cast<std::int16_t>(match.read_u16(tvn2::play::actor_slot(k) + sf::meter2));
    };
    EXPECT_GT(meter2(0), 50);
    EXPECT_LT(meter2(1), 50);
}

// The buttons against a standing (open) computer by distance: A grapples within reach, B seizes
// within reach and strikes out of it.
TEST_F(HumanParticipant, TheButtonsStartTheirActionsByDistance) {
    struct Case {
        std::uint16_t buttons;
        float distance;
        std::int16_t player, computer; // the computer's action, or -1 for any
    };
    const Case cases[] = {
        {button_a, 120.0f, 73, 74},  // the positioning grapple, the computer held in it
        {button_b, 100.0f, 106, -1}, // the seizing action
        {button_b, 240.0f, 34, -1},  // the plain strike, at the opening's distance
    };
    const std::vector<std::uint8_t> at_play = match.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        match.restore(at_play);
        ASSERT_TRUE(close_to(c.distance));
        // The computer stands open (four frames into its standing animation).
        EXPECT_NE(match.read_u16(tvn2::play::actor_slot(1) + sf::state_flags) & 0x200u, 0u);
        EXPECT_EQ(press(c.buttons), c.player);
        if (c.computer >= 0) {
            EXPECT_EQ(match.action_of(1), c.computer);
        }
    }
}

// Each of the player's actions runs its course where the participants are: for three seconds from
// the press, neither of them moves more than 12 in one frame (a run's step is 8), but while the
// grapple places the pair (73/74). An action that ends by putting a participant on the ring's side line (at
// 265) fails this at once.
TEST_F(HumanParticipant, AfterItsActionsNeitherParticipantJumps) {
    struct Case {
        std::uint16_t buttons;
        float distance;
        std::int16_t started;
    };
    const Case cases[] = {
        {button_a, 160.0f, 83},  // the seizing action out of the grapple's reach
        {button_a, 120.0f, 73},  // the grapple
        {button_b, 100.0f, 106}, // the seizing action
        {button_b, 240.0f, 34},  // the plain strike
    };
    constexpr float step_limit = 12.0f;
    constexpr int frames = 90;
    const auto placed_by_the_grapple = [](std::int16_t action) { return action == 73 || action == 74; };
    const std::vector<std::uint8_t> at_play = match.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        match.restore(at_play);
        ASSERT_TRUE(close_to(c.distance));
        float x[2], z[2];
        for (std::uint32_t k = 0; k < 2; ++k) {
            x[k] = match.position_of(k, 0);
            z[k] = match.position_of(k, 2);
        }
        for (int n = 0; n < frames; ++n) {
            match.frame({n < 3 ? c.buttons : std::uint16_t{0}});
            if (n == 0) {
                EXPECT_EQ(match.action_of(0), c.started);
            }
            for (std::uint32_t k = 0; k < 2; ++k) {
                const float nx = match.position_of(k, 0), nz = match.position_of(k, 2);
                if (!placed_by_the_grapple(match.action_of(k))) {
                    EXPECT_LE(std::hypot(nx - x[k], nz - z[k]), step_limit)
                        << "slot " << k << " in action " << match.action_of(k) << " frame " << n << " to (" << nx
                        << ", " << nz << ")";
                }
                x[k] = nx;
                z[k] = nz;
            }
        }
    }
}

// C-down at the ring's edge with the D-pad toward it takes the player out onto the ring side
// (119), where it stands on the line the zone change lands on (173) and walks no further in; C-down
// with the D-pad toward the ring climbs it back in (120), where it stands in the ring's class.
TEST_F(HumanParticipant, ThePlayerStepsOutOntoTheRingSideAndClimbsBackIn) {
    constexpr std::uint16_t in_ring = 0x08, on_ring_side = 0x10, classes = 0x78;
    const auto height = [&] { return match.read_u16(tvn2::play::actor_slot(0) + sf::state_flags) & classes; };
    const auto until_standing = [&](int limit) {
        for (int n = 0; n < limit && match.action_of(0) != 1; ++n) {
            match.frame();
        }
        return match.action_of(0) == 1;
    };
    for (int n = 0; n < 160; ++n) {
        match.frame({dpad_up});
    }
    EXPECT_NEAR(match.position_of(0, 2), 240.0f, 0.5f) << "held at the ring's edge";
    match.frame({dpad_up | c_down});
    EXPECT_EQ(match.action_of(0), 119);
    ASSERT_TRUE(until_standing(60));
    EXPECT_EQ(height(), on_ring_side);
    EXPECT_FLOAT_EQ(match.position_of(0, 2), 173.0f);
    for (int n = 0; n < 10; ++n) {
        match.frame({dpad_down});
    }
    EXPECT_FLOAT_EQ(match.position_of(0, 2), 173.0f) << "the ring side's inner line holds it";
    match.frame({dpad_down | c_down});
    EXPECT_EQ(match.action_of(0), 120);
    ASSERT_TRUE(until_standing(90));
    EXPECT_EQ(height(), in_ring);
    EXPECT_LE(match.position_of(0, 2), 240.0f);
}

// With nothing pressed the match runs to its one-minute limit and is decided on time; the result
// display then waits for a press of the player's and ends the match, writing the carry-over.
TEST_F(HumanParticipant, TheMatchEndsOnItsTimeLimitAndThePlayersPressEndsTheDisplay) {
    constexpr int minute = 30 * 60;
    ASSERT_TRUE(match.run_until_state(flow_result_display, minute + 120)) << "no result within the limit";
    const std::uint32_t flags = match.read_u32(mr::result_flags);
    EXPECT_NE(flags & 0x4000u, 0u) << std::hex << flags << ": not decided on time";
    EXPECT_EQ(match.read_u16(mr::result_entry_count), 1u);
    EXPECT_EQ(match.read_u16(mr::result_entries + mr::entry_field::minutes), 1u);
    EXPECT_EQ(match.read_u16(mr::result_entries + mr::entry_field::seconds), 0u);

    for (int n = 0; n < 200; ++n) {
        match.frame();
    }
    EXPECT_EQ(match.read_u8(mr::status) & mr::status_bit::match_over, 0) << "the display ended by itself";
    for (int presses = 0; presses < 3 && (match.read_u8(mr::status) & mr::status_bit::match_over) == 0; ++presses) {
        match.frame({button_start});
        match.frame({});
    }
    EXPECT_NE(match.read_u8(mr::status) & mr::status_bit::match_over, 0) << "the press did not end the display";
    EXPECT_EQ(match.read_u8(tvn2::play::slot_settings + mr::carry_field::meter1), match.meter1_of(0) & 0xFF);
}

} // namespace

// The result display of a match decided for one slot asks the camera, every frame, for that
// slot's shot with its name panel (request kind 33 with the slot, which the camera step turns into
// that participant's name panel), from the image's caption words. The winner bits the image gives
// each slot are what lets the result recording name a decided slot at all.
TEST_F(HumanParticipant, TheResultDisplayAsksForTheWinnersNamePanel) {
    for (const std::uint32_t winner : {0u, 1u}) {
        SCOPED_TRACE(winner);
        EXPECT_EQ(match.read_u16(mr::winner_bits + 2 * winner), 1u << winner);
        match.write_u32(mr::flow_state, flow_result_display);
        match.write_u32(mr::decided_slot, winner);
        match.write_u8(mr::status, mr::status_bit::show_caption);
        match.frame();
        EXPECT_EQ(match.read_u16(tvn2::play::camera::request) & 0x3Fu, tvn2_testing::name_panel_kind);
        EXPECT_EQ(match.read_u16(tvn2::play::camera::request) >> 8, winner + 1);
    }
}

// The way a player decides a match before its time limit: at the ring's far edge, C-down with the
// D-pad toward it steps out onto the ring side and, once more, down onto the floor outside. Under
// the rules the front end gives the image's one-on-one match (no match rule switched on, and the
// countdown rule of decision rule 0, whose count the image starts at 0) a participant on the floor
// decides the match at once, for the other side: the computer wins, the player's slot is out, and the result
// display asks every frame for the player's name panel (the human side of a result the computer
// won is the decided slot).
TEST_F(HumanParticipant, SteppingDownOntoTheFloorDecidesTheMatchForTheComputerAtOnce) {
    ASSERT_TRUE(step_down_onto_the_floor()) << "no decision on the floor";
    const std::uint32_t flags = match.read_u32(mr::result_flags);
    EXPECT_EQ(flags & 0x100000u, 0x100000u) << std::hex << flags << ": not decided";
    EXPECT_EQ(flags & 0x4000u, 0u) << std::hex << flags << ": decided on time";
    EXPECT_EQ(flags & 0x33u, 0x12u) << std::hex << flags << ": not the computer's win over the player";
    EXPECT_EQ(match.read_u32(mr::match_clock + mr::clock_field::minutes), 0u);
    for (int n = 0; n < 60; ++n) {
        match.frame();
    }
    EXPECT_EQ(static_cast<std::int32_t>(match.read_u32(mr::decided_slot)), 0);
    EXPECT_EQ(match.read_u16(tvn2::play::camera::request), tvn2_testing::caption_word(0) | 0x20u);
}

// The winner of a match decided before its time limit may stand on the floor during the result
// display: here the player steps down onto the floor and so loses at once, and the computer, the
// winner, is then placed standing on the floor outside the other side. Standing sends a winner outside back to
// the ring: the computer walks to the ring side and climbs back up (120), and no slot's step keeps
// asking to run again within a frame.
TEST_F(HumanParticipant, AWinnerStandingOnTheFloorAfterTheDecisionClimbsBackToTheRing) {
    constexpr std::uint16_t classes = 0x78, in_ring = 0x08, on_ring_side = 0x10, on_floor = 0x20;
    const tvn2::RecordAt<tvn2::play::ActorSlot> computer = tvn2::play::actor_slot(1);
    const auto height = [&] { return match.read_u16(computer + sf::state_flags) & classes; };
    const std::uint64_t reports = tvn2::play::reports_written();
    ASSERT_TRUE(step_down_onto_the_floor()) << "no decision on the floor";
    ASSERT_EQ(match.read_u32(mr::result_flags) & 0x33u, 0x12u) << "not the computer's win";
    // Standing on the floor, as an action that ended there leaves it.
    match.write_u16(computer + sf::action, 1);
    match.write_u16(computer + sf::phase, 0);
    match.write_u16(computer + sf::state_flags,
                    static_cast<std::uint16_t>((match.read_u16(computer + sf::state_flags) & ~classes) | on_floor));
    match.write_f32(computer + sf::position, 0.0f);
    match.write_f32(computer + sf::position[2], -300.0f);
    bool sent_back = false, climbed = false;
    for (int n = 0; n < 300 && !climbed && match.flow_state() == flow_result_display; ++n) {
        match.frame();
        sent_back = sent_back || match.action_of(1) == 135;
        climbed = sent_back && match.action_of(1) == 120;
    }
    EXPECT_TRUE(sent_back) << "standing did not send the winner back";
    EXPECT_TRUE(climbed) << "the winner did not climb back toward the ring";
    EXPECT_EQ(tvn2::play::reports_written(), reports) << "a step kept asking to run again";
    for (int n = 0; n < 120 && match.action_of(1) != 1 && match.flow_state() == flow_result_display; ++n) {
        match.frame();
    }
    EXPECT_TRUE(height() == on_ring_side || height() == in_ring) << std::hex << height();
}

// The way a person lands a strike: walk up to the computer and, once it is within two steps
// (160), tap the stick toward it (three frames, a tap of a tenth of a second) every second and a
// half. The directed move lands at its end whatever the computer does in the meantime, so one of
// the first presses lands in every match against the cartridge's computer (its decision data), at
// the level the image's grades give it (0) and at a middle one. B at a standing computer within
// reach seizes it instead (the hold follows), which is why the stick is the way to strike.
TEST(HumanParticipantAtAPersonsPace, TappingTheStickTowardTheComputerLandsAStrike) {
    constexpr int press_every = 45, tap_frames = 3, presses_allowed = 8;
    constexpr float reach = 160.0f, stop_at = 110.0f;
    for (const std::uint16_t level : {std::uint16_t{0}, std::uint16_t{2}}) {
        for (std::uint32_t s = 1; s <= 8; ++s) {
            SCOPED_TRACE(testing::Message() << "level " << level << " seed " << s);
            HumanMatch m;
            m.start_one_on_one(s, level);
            m.use_cartridge_decision_data();

            ASSERT_TRUE(m.run_until_state(flow_play, opening_limit));
            int presses = 0;
            bool landed = false;
            for (int f = 0; f < press_every * (presses_allowed + 1) * 4 && !landed && presses <= presses_allowed; ++f) {
                const float dx = m.position_of(1, 0) - m.position_of(0, 0);
                PadSample pad;
                if (m.distance() > stop_at) {
                    pad.buttons = dx > 0 ? dpad_right : dpad_left;
                }
                if (m.distance() <= reach && f % press_every < tap_frames) {
                    pad = {0, static_cast<std::int8_t>(dx > 0 ? 80 : -80), 0};
                    presses += f % press_every == 0 ? 1 : 0;
                }
                const std::int16_t before = m.meter1_of(1);
                m.frame(pad);
                landed = m.meter1_of(1) < before && m.action_of(0) != 75;
            }
            EXPECT_TRUE(landed) << "no strike landed in " << presses << " presses";
            m.finish();
        }
    }
}

// The paired-move step handlers and the side-change and turning-walk handlers of the 3D play
// overlay, run on the real action step through the
// harness: each handler registered at a test id, every other id a stand-in that keeps its action.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;

constexpr std::int16_t test_id = 200;
constexpr std::uint32_t resist_chances =
    outcome_table::resist_table.at; // outcome kind 3: {s16 threshold, s16 chance} x 6

void stay(std::uint8_t*, GuestContext*) {}

class PlayPairedSteps : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        set_stand_ins(0x81F10000u, stay);
        use_slots(2);
        animations().add(tvn2_testing::AnimationEntry{7215, 0, 30}); // the counter move's turn
    }
    void start(std::uint32_t vram, NativeFunction fn, std::int16_t phase = 0) {
        set_handler(test_id, vram, fn);
        set_action(0, test_id, phase);
    }
    void put16(tvn2::play::SlotField<2> f, std::int32_t v) { write_u16(slot(0) + f, static_cast<std::uint16_t>(v)); }
    std::int32_t heading() const { return static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)); }
};

TEST_F(PlayPairedSteps, ATurnOfMinus7TurnsMinus1OnFrames1To5) {
    start(0x801214E0u, func_801214E0);
    put_heading(0, 7); // the quarter's heading (side 0) is 0
    std::vector<std::int32_t> headings;
    for (int i = 0; i < 7; ++i) {
        put16(sf::frames_left, 20);
        update(0);
        headings.push_back(heading());
    }
    EXPECT_EQ(headings, (std::vector<std::int32_t>{6, 5, 4, 3, 2, 2, 2}));
}

TEST_F(PlayPairedSteps, TheTimedPressIsTakenOncePerAction) {
    for (std::uint32_t e = 0; e < 6; ++e) {
        write_u16(resist_chances + 4 * e, 0x8000);
        write_u16(resist_chances + 4 * e + 2, 500);
    }
    start(0x801214E0u, func_801214E0);
    put16(sf::frames_left, 20);
    update(0);
    // The first press fails its draw; a second one, which would pass, is not taken.
    ASSERT_TRUE(script_pool({600, 100}));
    for (int i = 0; i < 2; ++i) {
        put16(sf::frames_left, 20);
        update(0, Pad{0x8000, 0x8000});
        put16(sf::frames_left, 20);
        update(0);
    }
    EXPECT_EQ(read_u16(slot(0) + sf::action_options) & 0x3u, 0x1u);
    EXPECT_EQ(pool_draws(), 1);
    // The animation over: the failed press leads to 7213 and step 2.
    put16(sf::frames_left, 0);
    update(0);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::animation)), 7213);
    EXPECT_EQ(phase_of(0), 2);
}

TEST_F(PlayPairedSteps, ADeflectedStickNeverLeavesThePressLoop) {
    start(0x80121AA4u, func_80121AA4, 2);
    put16(sf::press_counter, 0);
    for (int i = 0; i < 10; ++i) {
        update(0, Pad{0, 0, 80, 0});
        EXPECT_EQ(phase_of(0), 2) << i;
        EXPECT_GE(static_cast<std::int16_t>(read_u16(slot(0) + sf::press_counter)), 0) << i;
    }
    for (int i = 0; i < 3 && phase_of(0) == 2; ++i) {
        update(0);
    }
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::animation)), 7310);
}

TEST_F(PlayPairedSteps, RingPointPlacementFollowsTheMirrorBit) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_f32(ring_points + 4 * i, static_cast<float>(10 + i));
        write_f32(ring_points + 32 + 4 * i, static_cast<float>(100 + i));
    }
    write_u32(side_heading_table_a + 4, 111);
    write_u32(side_heading_table_c + 4, 222);
    for (const std::uint16_t m : {0, 1}) {
        for (const std::uint32_t set : {0u, 1u}) {
            write_u16(slot(0) + sf::body_flags, m);
            put_heading(0, 5);
            EXPECT_EQ(run(func_80121C50, {slot(0), 1, set}).v0, m != 0 ? 111u : 222u);
            EXPECT_EQ(read_f32(slot(0) + sf::position), m != 0 ? 102.0f : 12.0f);
            EXPECT_EQ(read_f32(slot(0) + sf::position[2]), m != 0 ? 103.0f : 13.0f);
            EXPECT_EQ(heading(), set != 0 ? (m != 0 ? 111 : 222) : 5);
        }
    }
}

TEST_F(PlayPairedSteps, TheTurningWalkTakesThePreviousSideBelow682HoweverNegative) {
    struct Case {
        std::int32_t opponent_heading;
        std::int16_t side;
    };
    // Facing +z from the centre: the line meets side 0 (heading 0).
    for (const Case c : {Case{681, 3}, Case{682, 0}, Case{-2000, 3}, Case{2000, 0}}) {
        start(0x80122A48u, func_80122A48);
        put_reference_point(0, 0.0f, 0.0f);
        put_heading(0, 0);
        put_heading(1, c.opponent_heading);
        update(0);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::target_code)), c.side) << c.opponent_heading;
        EXPECT_EQ(phase_of(0), 1);
    }
}

TEST_F(PlayPairedSteps, ASideChangeHoldsANegativeCountdownAtMinus1) {
    struct Case {
        std::int16_t countdown, held_at;
        std::int16_t phase;
    };
    // A countdown of 0 ends the walk at step 3; a negative one never gets there.
    for (const Case c : {Case{-5, -1, 2}, Case{-1, -1, 2}, Case{0, 0, 3}, Case{2, 2, 2}}) {
        start(0x80122328u, func_80122328, 2);
        put16(sf::frames_left, 0);
        put16(sf::move_flags, 0);
        put16(sf::countdown, c.countdown);
        put16(sf::target_code, 1);
        update(0);
        EXPECT_EQ(action_of(0), 3) << c.countdown;
        EXPECT_EQ(phase_of(0), c.phase) << c.countdown;
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::countdown)), c.held_at) << c.countdown;
        EXPECT_EQ(read_u16(slot(0) + sf::target_code), 3u); // over to the opposite side
        EXPECT_EQ(read_u16(slot(0) + sf::move_flags) & 0x3u, 0x3u);
    }
}

} // namespace

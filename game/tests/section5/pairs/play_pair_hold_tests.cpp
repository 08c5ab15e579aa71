// The paired positioning, hold and carry-hold handlers of the 3D play overlay, run in pairs on
// the real action step through the harness: the leader's signals to its follower, the holder's
// release, the held participant's contest counter, and the carry hold's let-go, break-free and
// turn. Every other id runs an empty stand-in.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;

constexpr std::uint32_t stand_in_base = 0x81F10000u;
constexpr std::int16_t positioning_id = 60, follower_id = 61;

void stand_in(std::uint8_t*, GuestContext*) {}

class PlayPairPositions : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        set_stand_ins(stand_in_base, stand_in);
        use_slots(2);
        for (const std::int16_t id : {7002, 7665, 7666, 7939, 7940, 7941, 7942}) {
            animations().add({.id = id, .length = 10});
        }
    }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> f) const { return read_u16(slot(k) + f); }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
};

TEST_F(PlayPairPositions, FollowerCopiesTheLeaderAndThePairStartsOnlyOnTheLastFrameSignal) {
    start_action(0, positioning_id, 0x80126820u, func_80126820, 5);
    start_action(1, follower_id, 0x80126B30u, func_80126B30);
    put16(0, sf::target_code, 1);
    frame({{}, {}});
    EXPECT_EQ(s16(0, sf::animation), 7665); // 7655 + 10 x side 1
    EXPECT_EQ(phase_of(0), 6);
    EXPECT_EQ(u16(1, sf::action_work) & 0x07u, 0x02u);
    EXPECT_EQ(phase_of(1), 4); // signal 1 sends the follower straight to its paired animation
    EXPECT_EQ(s16(1, sf::animation), 7666);
    for (const std::int16_t left : {3, 2, 0}) {
        put16(0, sf::frames_left, left);
        frame({{}, {}});
        EXPECT_EQ(action_of(0), positioning_id) << left;
        EXPECT_EQ(action_of(1), follower_id) << left;
    }
    put16(0, sf::frames_left, 1);
    frame({{}, {}});
    EXPECT_EQ(action_of(0), 71);
    EXPECT_EQ(action_of(1), 72);
}

TEST_F(PlayPairPositions, HolderLetsGoOnAPressAndEndsInAction51) {
    start_action(0, 71, 0x80126C90u, func_80126C90, 1);
    start_action(1, 72, 0x81F20000u, stand_in);
    put16(0, sf::animation, 7000);
    put16(0, sf::frames_left, 20);
    update(0);
    EXPECT_EQ(u16(0, sf::action_work), 0x80u); // no release yet: only the running mark
    EXPECT_EQ(phase_of(0), 1);
    put16(0, sf::frames_left, 20);
    update(0, Pad{0x10, 0x10});
    EXPECT_EQ(u16(0, sf::action_work), 0xA1u);
    EXPECT_EQ(u16(1, sf::action_work) & 0x40u, 0x40u);
    EXPECT_EQ(s16(0, sf::animation), 7002); // the let-go animation of a plain release
    EXPECT_EQ(phase_of(0), 2);
    put16(0, sf::frames_left, 0);
    update(0);
    EXPECT_EQ(action_of(0), 51);
}

TEST_F(PlayPairPositions, HeldCounterBelowZeroSignalsTheHolderOnlyWithoutEarlierSignals) {
    struct Case {
        std::uint16_t holder_signals;
        std::uint16_t expected;
    };
    for (const Case c : {Case{0x00, 0x02}, Case{0x08, 0x08}}) {
        SetUp();
        start_action(0, 71, 0x81F20000u, stand_in);
        start_action(1, 72, 0x8012705Cu, func_8012705C, 1);
        put16(1, sf::press_counter, 0);
        put16(1, sf::frames_left, 20);
        put16(0, sf::action_work, c.holder_signals);
        const std::uint32_t before = read_u32(slot(1) + move_field::descriptor);
        update(1);
        EXPECT_LT(s16(1, sf::press_counter), 0);
        EXPECT_EQ(u16(0, sf::action_work), c.expected) << c.holder_signals;
        // The held side takes the shared move 19 (applied to the holder) only while the holder is
        // silent.
        EXPECT_EQ(read_u32(slot(1) + move_field::descriptor) != before, c.holder_signals == 0) << c.holder_signals;
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairPositions, HeldContestCounterStartsAtLeast15) {
    write_u32(match_mode_word, 0x120u);
    for (std::uint32_t k : {0u, 1u}) {
        write_u8(slot(k) + sf::control, 0x08);
    }
    start_action(0, 71, 0x81F20000u, stand_in);
    start_action(1, 72, 0x8012705Cu, func_8012705C);
    update(1);
    EXPECT_EQ(phase_of(1), 1);
    EXPECT_EQ(s16(1, sf::contests), 1);
    EXPECT_GE(s16(1, sf::press_counter), 14); // 15 less the first frame's count
    EXPECT_EQ(u16(1, sf::body_flags) & 0x400u, 0x400u);
}

TEST_F(PlayPairPositions, CarryReleaseAnimationDependsOnThePressAndTheHeldAction) {
    struct Case {
        std::uint16_t pressed;
        std::int16_t held_action;
        std::int16_t animation;
    };
    for (const Case c : {Case{0x10, 137, 7939}, Case{0x00, 50, 7941}}) {
        SetUp();
        start_action(0, 136, 0x8012D470u, func_8012D470, 2);
        set_action(1, c.held_action);
        update(0, Pad{c.pressed, c.pressed});
        if (c.pressed == 0) {
            EXPECT_EQ(phase_of(0), 3) << c.animation; // left on the next frame
            update(0);
        }
        EXPECT_EQ(s16(0, sf::animation), c.animation);
        EXPECT_EQ(phase_of(0), 4);
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairPositions, CarryTurnsMinus34WithBothTurnBits) {
    start_action(0, 136, 0x8012D470u, func_8012D470, 2);
    set_action(1, 137);
    write_u32(slot(0) + sf::heading, 1000);
    write_u32(slot(1) + sf::heading, 3000);
    for (const std::uint32_t expected : {966u, 932u}) {
        update(0, Pad{0xC000, 0});
        EXPECT_EQ(read_u32(slot(0) + sf::heading), expected);
        EXPECT_EQ(read_u32(slot(1) + sf::heading), expected);
    }
    EXPECT_EQ(phase_of(0), 2);
}

TEST_F(PlayPairPositions, BreakingFreeEndsTheCarryOnBothSides) {
    start_action(0, 136, 0x8012D470u, func_8012D470, 2);
    start_action(1, 137, 0x8012D6F4u, func_8012D6F4, 3);
    put16(1, sf::press_counter, -1);
    update(1, Pad{0x10, 0x10});
    EXPECT_EQ(u16(0, sf::action_work), 0x02u);
    EXPECT_EQ(phase_of(1), 3);
    update(0);
    EXPECT_EQ(u16(0, sf::action_work), 0x06u);
    EXPECT_EQ(phase_of(0), 4); // step 3 ran at once
    EXPECT_EQ(s16(0, sf::animation), 7941);
    update(1);
    EXPECT_EQ(phase_of(1), 5);
    EXPECT_EQ(s16(1, sf::animation), 7942);
}

} // namespace

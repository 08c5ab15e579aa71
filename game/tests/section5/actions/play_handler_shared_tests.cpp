// The routines the action handlers of the 3D play overlay share: the side choice, action 121 for
// close participants, the facing bits, and the hit chain with its timer.
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;

class PlayHandlerShared : public tvn2_testing::PlayFixture {
protected:
    static constexpr std::uint32_t descriptors = 0x80600000u;
    void SetUp() override {
        PlayFixture::SetUp();
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(slot(k) + mf::descriptor, descriptors + 0x40u * k);
            write_u16(slot(k) + sf::action, 1);
        }
    }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> f) const { return read_u16(slot(k) + f); }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::int16_t action_of(std::uint32_t k) const { return s16(k, sf::action); }
    void land(std::uint32_t s, std::uint32_t t, std::uint32_t flags) { run(func_80134BB0, {slot(s), slot(t), flags}); }
};

TEST_F(PlayHandlerShared, SideChoiceAcceptsByTurnAndKeepsTheSideWhenItRefuses) {
    struct Case {
        std::uint32_t bit23;
        std::int32_t heading;
        bool accepted;
    };
    // Side 0 has heading 0: the turn off it is |heading|.
    for (const Case c : {Case{1, 226, true}, Case{1, -226, true}, Case{1, 227, false}, Case{0, 1821, true},
                         Case{0, -1821, true}, Case{0, 1820, false}, Case{0, 226, false}, Case{1, 1821, false}}) {
        put_heading(0, c.heading);
        write_u32(slot(0) + sf::hit_animation, c.bit23 != 0 ? 0x800000u : 0);
        put16(0, sf::target_code, 7);
        EXPECT_EQ(v0(func_80133834, {slot(0), 0x0800, 2}), c.accepted ? 1 : 0) << c.heading;
        EXPECT_EQ(s16(0, sf::target_code), c.accepted ? 0 : 7) << c.heading;
    }
    // A diagonal (0x900, side 0) well off its side turns to the next one; no stick keeps a2.
    put_heading(0, 2048);
    write_u32(slot(0) + sf::hit_animation, 0);
    EXPECT_EQ(v0(func_80133834, {slot(0), 0x0900, 3}), 1);
    EXPECT_EQ(s16(0, sf::target_code), 0);
    put_heading(0, -1000);
    EXPECT_EQ(v0(func_80133834, {slot(0), 0x0900, 3}), 1); // 1000 off side 0: side 1 (1024) is 2024 off
    EXPECT_EQ(s16(0, sf::target_code), 1);
    put_heading(0, 0);
    EXPECT_EQ(v0(func_80133834, {slot(0), 0, 2}), 1); // side 2 lies half a turn off
    EXPECT_EQ(s16(0, sf::target_code), 2);
}

TEST_F(PlayHandlerShared, CloseParticipantsInPosture10TakeAction121) {
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 66.0f, 0.0f);  // exactly at the distance
    put_reference_point(2, 0.0f, 66.01f); // beyond it
    put_reference_point(3, 10.0f, 0.0f);
    for (const std::uint32_t k : {1u, 2u, 3u}) {
        put16(k, sf::state_flags, 0x10);
        write_u32(slot(k) + sf::hit_animation, 0xDEAD);
    }
    put16(3, sf::state_flags, 0x11); // excluded by the mask
    run(func_80134AA0, {slot(0), 1, 0x400});
    EXPECT_EQ(action_of(1), 121);
    EXPECT_EQ(read_u32(slot(1) + sf::hit_animation), 0x80400u);
    EXPECT_EQ(read_u32(slot(1) + sf::holder), 0u);
    EXPECT_EQ(u16(1, sf::update_flags) & 1u, 0u); // from the next frame
    for (const std::uint32_t k : {2u, 3u}) {
        EXPECT_EQ(action_of(k), 1) << k;
        EXPECT_EQ(read_u32(slot(k) + sf::hit_animation), 0xDEADu) << k;
    }
}

TEST_F(PlayHandlerShared, FacingBitsTellWhereTheOtherStands) {
    struct Case {
        float x, z;
        std::uint16_t bits;
    };
    // A faces +z (heading 0); B ahead, just ahead and just behind on +x, on -x, behind.
    for (const Case c : {Case{0, 50, 0}, Case{50, 0.5f, 0x4}, Case{50, -0.5f, 0x6}, Case{-50, 1, 0}, Case{-50, -1, 0x2},
                         Case{0, -50, 0x6}}) {
        put16(0, sf::body_flags, 0xFFFF);
        put_reference_point(1, c.x, c.z);
        run(func_801359AC, {slot(0), slot(1)});
        EXPECT_EQ(u16(0, sf::body_flags), 0xFFF9u | c.bits) << c.x << "," << c.z;
    }
}

TEST_F(PlayHandlerShared, HitChainOfFiveStrikesIsFourAndThe61stTimerStepClearsIt) {
    for (int i = 0; i < 5; ++i) {
        land(0, 1, 0x10);
        EXPECT_EQ(read_u8(slot(1) + sf::hit_chain), i < 4 ? i + 1 : 4) << i;
    }
    for (int i = 0; i < 60; ++i) {
        run(func_80135E28, {slot(1), 1});
    }
    EXPECT_EQ(read_u8(slot(1) + sf::hit_chain), 4u);
    run(func_80135E28, {slot(1), 1});
    EXPECT_EQ(read_u8(slot(1) + sf::hit_chain), 0u);
    // Other operations leave the timer alone.
    write_u32(hit_chain_timers + 4, 5);
    run(func_80135E28, {slot(1), 2});
    EXPECT_EQ(read_u32(hit_chain_timers + 4), 5u);
}

} // namespace

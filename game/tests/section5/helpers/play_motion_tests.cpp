// Timed placements, actor translation and walking of the 3D play overlay: the recipe set-up
// and its frame step (turns, signs, completion, moves of 0 frames, goals in front of and behind
// the opponent, the ring side), the rigid translation, the speed pair and the walking step's
// vectors by direction bits, slow modes, height class and direction toward the opponent.
#include "tvn2/game_functions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/ring_motion_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

constexpr std::uint32_t pair_record = 0x80200000u;

class PlayMotion : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        fakes().install(tvn2_testing::ring_motion_fake_table());
        // Every ring zone wide open, so the closing motion step corrects nothing.
        for (std::uint32_t z = 0; z < 16; ++z) {
            const std::uint32_t e = ring_zone_table + 16 * z;
            write_f32(e, 1000.0f);
            write_f32(e + 4, 1000.0f);
            write_f32(e + 8, -1000.0f);
            write_f32(e + 12, -1000.0f);
        }
        tvn2_testing::put_ring_motion_constants(rdram);
        write_u32(pair_record + 0x3C, slot(0).address());
        write_u32(pair_record + 0x40, slot(1).address());
    }
    std::int32_t s32(tvn2::FieldAt<4> f) const { return static_cast<std::int32_t>(read_u32(f)); }
    void place_both(std::uint32_t k, float x, float z) {
        put_reference_point(k, x, z);
        put_point((slot(k) + sf::position).address(), x, 0.0f, z);
    }
    std::int32_t setup(std::int16_t action, tvn2::ArgWord b = 0u, std::uint32_t flags = 0) {
        write_u16(slot(0) + sf::action, static_cast<std::uint16_t>(action));
        run(func_80145840, {slot(0), b, flags});
        return static_cast<std::int16_t>(read_u16(slot(0) + sf::work_counter));
    }
    std::int32_t frame_step(tvn2::ArgWord carried = 0u) { return v0(func_80146C28, {slot(0), carried}); }
};

TEST_F(PlayMotion, PlacementTurnsByWholeStepsAndEndsAfterItsFrames) {
    // Id 156: 6 frames toward T10[side]; side 1 faces 1024, so from heading 24 the difference
    // is 1000 and the turn per frame 166.
    place_both(0, 0.0f, 0.0f);
    write_u16(slot(0) + sf::target_code, 1);
    put_heading(0, 24);
    EXPECT_EQ(setup(156), 6);
    EXPECT_EQ(s32(slot(0) + sf::turn_step), 166);
    EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::step_vector), 25.0f);
    for (int f = 1; f <= 6; ++f) {
        EXPECT_EQ(frame_step(), f == 6 ? 1 : 0) << "frame " << f;
    }
    EXPECT_EQ(s32(slot(0) + sf::heading), 24 + 996);
    EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), 150.0f);
    // Once complete, every further call answers 1 and moves nothing.
    EXPECT_EQ(frame_step(), 1);
    EXPECT_EQ(frame_step(), 1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::work_counter)), -2);
    EXPECT_EQ(s32(slot(0) + sf::heading), 1020);
    EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), 150.0f);
}

TEST_F(PlayMotion, HalfTurnDifferencesKeepTheirSign) {
    struct Case {
        std::int16_t side;
        std::int32_t heading, turn;
    };
    // T10 = {0, 1024, -2048, -1024}; id 157 turns toward T10[side].
    for (const Case c : {Case{1, -1024, 2048 / 6}, Case{2, 0, -2048 / 6}}) {
        place_both(0, 0.0f, 0.0f);
        write_u16(slot(0) + sf::target_code, static_cast<std::uint16_t>(c.side));
        put_heading(0, c.heading);
        setup(157);
        EXPECT_EQ(s32(slot(0) + sf::turn_step), c.turn) << "side " << c.side;
    }
}

TEST_F(PlayMotion, GoalAtOwnPointOnlyTurnsAndAlignsThePosition) {
    // Id 114 keeps the goal at A's joint point 1; an id without a recipe does the same. The
    // position is first moved onto joint point 1, so the step is zero.
    for (const std::int16_t action : {114, 200}) {
        put_reference_point(0, 30.0f, -40.0f);
        put_point((slot(0) + sf::position).address(), 31.0f, 5.0f, -38.0f);
        place_both(1, 30.0f, 60.0f);
        put_heading(0, 500);
        setup(action, slot(1));
        EXPECT_EQ(read_f32(slot(0) + sf::position), 30.0f);
        EXPECT_EQ(read_f32(slot(0) + sf::position[2]), -40.0f);
        EXPECT_EQ(read_f32(slot(0) + sf::step_vector), 0.0f) << action;
        EXPECT_EQ(read_f32(slot(0) + sf::step_vector[2]), 0.0f) << action;
    }
    // Id 114 turns toward B, straight along +z (heading 0), in six whole steps.
    place_both(0, 30.0f, -40.0f);
    setup(114, slot(1));
    EXPECT_EQ(s32(slot(0) + sf::turn_step), -500 / 6);
}

TEST_F(PlayMotion, InFrontOfOrBehindTheOpponent) {
    struct Case {
        std::int16_t action;
        std::uint16_t b_flags;
        float gz;
        std::int32_t heading;
    };
    for (const Case c :
         {Case{61, 0, 60.0f, -2040}, Case{63, 0, 60.0f, -2040}, Case{61, 1, -20.0f, 0}, Case{63, 1, -20.0f, 0}}) {
        place_both(0, 0.0f, 0.0f);
        put_heading(0, 0);
        place_both(1, 10.0f, 20.0f);
        put_heading(1, 0);
        write_u16(slot(1) + sf::body_flags, c.b_flags);
        EXPECT_EQ(setup(c.action, slot(1)), 12);
        for (int f = 0; f < 12; ++f) {
            frame_step();
        }
        EXPECT_NEAR(read_f32(slot(0) + sf::position), 10.0f, 1e-3) << c.action << " " << c.b_flags;
        EXPECT_NEAR(read_f32(slot(0) + sf::position[2]), c.gz, 1e-3) << c.action << " " << c.b_flags;
        // Facing B is half a turn, -2048 in 12 whole steps of -170.
        EXPECT_EQ(s32(slot(0) + sf::heading), c.heading) << c.action << " " << c.b_flags;
    }
}

TEST_F(PlayMotion, RopeSideGoalOfIds175And176) {
    for (const std::int16_t action : {175, 176}) {
        place_both(0, -12.0f, 100.0f);
        put_heading(0, 48);
        write_u16(slot(0) + sf::state_flags, 0);
        EXPECT_EQ(setup(action, slot(1)), 8);
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::step_vector), 0.0f);
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::step_vector[2]), (266.75f - 100.0f) / 8.0f);
        EXPECT_EQ(s32(slot(0) + sf::turn_step), 2000 / 8) << action; // toward heading 2048 from 48
    }
}

TEST_F(PlayMotion, MoveOfNoFramesArrivesInOneFrame) {
    // Ids 17 and 19 take their frame count from the animation length, here 0; the wall flag
    // 0x100 with the limit below A's x sends A to x = 125.
    write_f64(wall_limit_58, 0.0);
    for (const std::int16_t action : {17, 19}) {
        place_both(0, 50.0f, 0.0f);
        write_u16(slot(0) + sf::target_code, 0);
        write_u8(slot(0) + sf::animation_record + animation_field::length, 0);
        EXPECT_EQ(setup(action, 0, 0x100), 1);
        EXPECT_EQ(frame_step(), 1);
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), 125.0f) << action;
    }
}

TEST_F(PlayMotion, CarriedParticipantMovesWithTheStep) {
    place_both(0, 0.0f, 0.0f);
    place_both(2, 5.0f, 5.0f);
    write_u16(slot(0) + sf::target_code, 1);
    setup(156);
    frame_step(slot(2));
    EXPECT_FLOAT_EQ(read_f32(slot(2) + sf::position), 30.0f);
    EXPECT_EQ(s32(slot(2) + sf::heading), 0);
}

TEST_F(PlayMotion, TranslationLeavesJointZeroAndHeightAlone) {
    const std::uint32_t v = 0x80200100u;
    put_point(v, 2, 100, -3);
    put_point(joint_point(slot(0), 0), 1, 1, 1);
    put_point(joint_point(slot(0), 19), 1, 1, 1);
    run(func_80142BE0, {slot(0), v});
    EXPECT_EQ(read_f32(slot(0) + sf::position), 2.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::position[1]), 0.0f);
    EXPECT_EQ(read_f32(joint_point(slot(0), 0)), 1.0f);
    EXPECT_EQ(read_f32(joint_point(slot(0), 19)), 3.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::joints[4 * 19 + 1]), 1.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::joints[4 * 19 + 2]), -2.0f);
    EXPECT_EQ(read_f32(pose_blocks + 16 * 19 + 8), -3.0f);
    EXPECT_EQ(read_f32(pose_blocks), 0.0f);
    // The three-axis form also moves y.
    run(func_80142C74, {slot(0), v});
    EXPECT_EQ(read_f32(slot(0) + sf::position[1]), 100.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::joints[4 * 0 + 1]), 1.0f);
}

class PlayWalking : public PlayMotion {
protected:
    void SetUp() override {
        PlayMotion::SetUp();
        empty_slot(2);
        empty_slot(3);
        // Build class 1: one threshold no factor falls below, so index 1 (approach 4, retreat 3).
        write_u8(participant_profile(0).address(), 1);
        write_f32(speed_thresholds_1, -1.0f);
        write_f32(speed_pair_table, 2.0f);
        write_f32(speed_pair_table + 4, 1.0f);
        write_f32(speed_pair_table + 8, 4.0f);
        write_f32(speed_pair_table + 12, 3.0f);
        place_both(0, 0.0f, 0.0f);
        place_both(1, 500.0f, 500.0f); // far enough for no contact
        animations().add({});          // serves every animation id the step chooses
    }
    struct Moved {
        float x, z;
    };
    Moved walk(std::uint16_t w, std::int32_t slow = 0) {
        const float x0 = read_f32(slot(0) + sf::position), z0 = read_f32(slot(0) + sf::position[2]);
        run(func_80142F64, {pair_record, w, static_cast<std::uint32_t>(slow)});
        return {read_f32(slot(0) + sf::position) - x0, read_f32(slot(0) + sf::position[2]) - z0};
    }
};

TEST_F(PlayWalking, VectorByDirectionBits) {
    struct Case {
        std::uint16_t w;
        std::int32_t slow;
        float x, z;
    };
    const Case cases[] = {
        {0x0100, 0, 4.0f, 0.0f},  // toward the opponent along x: approach
        {0x0200, 0, -3.0f, 0.0f}, // away: retreat
        {0x0800, 0, 0.0f, 4.0f},  // toward along z
        {0x0400, 0, 0.0f, -3.0f}, // away along z
        {0x0900, 0, 2.0f, 2.0f},  // diagonal: scaled by C27
        {0x0300, 0, -1.5f, 0.0f}, // opposite bits: the later (left) wins, code 0 scales
        {0x0C00, 0, 0.0f, -1.5f}, // down after up
        {0x0100, 1, 1.0f, 0.0f},  // slow 1: C28
        {0x0900, 1, 0.5f, 0.5f},  // C27 then C28
        {0x0100, 2, 4.0f, 0.0f},  // slow 2: no scaling
    };
    for (const Case& c : cases) {
        const Moved m = walk(c.w, c.slow);
        EXPECT_FLOAT_EQ(m.x, c.x) << std::hex << c.w << " slow " << c.slow;
        EXPECT_FLOAT_EQ(m.z, c.z) << std::hex << c.w << " slow " << c.slow;
        EXPECT_EQ(read_f32(slot(0) + sf::position[1]), 0.0f);
    }
}

TEST_F(PlayWalking, SlowTwoSkipsTheAnimationChoice) {
    walk(0x0100, 2);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::animation)), -1);
    walk(0x0100, 0);
    EXPECT_NE(static_cast<std::int16_t>(read_u16(slot(0) + sf::animation)), -1);
}

TEST_F(PlayWalking, HeightClassThreeWalksAtThreeWhateverTheBuild) {
    write_u16(slot(0) + sf::state_flags, 0x0010);
    const Moved m = walk(0x0900);
    EXPECT_FLOAT_EQ(m.x, 3.0f);
    EXPECT_FLOAT_EQ(m.z, 3.0f);
    EXPECT_EQ(read_u16(slot(0) + sf::animation), 6808);
}

TEST_F(PlayWalking, NoDirectionResetsTheHeldDirectionCount) {
    write_u32(slot(0) + sf::held_frames, 5); // the count of the idle command step's held direction
    walk(0);
    EXPECT_EQ(read_u32(slot(0) + sf::held_frames), 0u);
}

TEST_F(PlayWalking, RingQuarterMasksAndRingPointHeading) {
    write_u16(slot(0) + sf::ring_quarter, 2);
    write_u16(ring_masks_first + 4, 0x0100);
    write_u16(ring_masks_second + 4, 0x0300);
    EXPECT_EQ(v0(func_80142EE0, {slot(0), 0x0100}), 1);
    EXPECT_EQ(v0(func_80142EE0, {slot(0), 0x0200}), 2);
    EXPECT_EQ(v0(func_80142EE0, {slot(0), 0x0C00}), 0);
    // Ring point 3 straight along +x of joint point 1: heading 1024.
    write_f32(ring_point_table + 8 * 3, 50.0f);
    write_f32(ring_point_table + 8 * 3 + 4, 0.0f);
    EXPECT_NEAR(v0(func_80142F20, {slot(0), 3}), 1024, 1);
}

TEST_F(PlayWalking, SpeedIndexStaysInRange) {
    struct Case {
        std::uint8_t build;
        float threshold;
        float approach;
    };
    // A build outside 1-3 and a table without its end value both end at index 0.
    for (const Case c : {Case{0, -1.0f, 2.0f}, Case{7, -1.0f, 2.0f}, Case{3, 1000.0f, 2.0f}, Case{1, -1.0f, 4.0f}}) {
        write_u8(participant_profile(0).address(), c.build);
        for (std::uint32_t i = 0; i < 3; ++i) {
            write_f32(speed_thresholds_3 + 4 * i, 1000.0f);
        }
        write_f32(speed_thresholds_1, c.threshold);
        EXPECT_FLOAT_EQ(run(func_80142D40, {slot(0), 0, 1}).f0, c.approach) << int(c.build);
    }
}

} // namespace

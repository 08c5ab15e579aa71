// The ring-edge, ring-position and return-to-play handlers of the 3D play overlay and the
// boundary test of a walking participant's step, run on the real action step through the harness
// (each handler registered at a test id) or called directly.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/play_data.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::AnimationEntry;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;

constexpr std::int16_t test_id = 200;

void stay(std::uint8_t*, GuestContext*) {}

class PlayRingEdges : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        set_stand_ins(0x81F10000u, stay);
        use_slots(3);
    }
    void start(std::uint32_t k, std::uint32_t vram, NativeFunction fn, std::int16_t phase = 0) {
        set_handler(test_id, vram, fn);
        set_action(k, test_id, phase);
    }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
    void put_position(std::uint32_t k, float x, float z) {
        put_point((slot(k) + sf::position).address(), x, 0.0f, z);
        put_reference_point(k, x, z);
    }
};

TEST_F(PlayRingEdges, EdgeAnimationStepsByOneTwoOrMinusOne) {
    struct Case {
        std::uint16_t held;
        std::uint32_t profile_flags;
        std::int16_t next;
    };
    // The guard button (0x08) counts while the participant takes part (status test non-zero).
    write_u32(match_rule_word, 0x400);
    for (const Case c : {Case{0, 0x10000, 7475}, Case{0x08, 0, 7476}, Case{0x08, 0x10000, 7473}}) {
        start(0, 0x80132428u, func_80132428, 2);
        write_u8(slot(0) + sf::control, 0x08);
        tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::style_flags, c.profile_flags);
        put16(0, sf::animation, 7474);
        put16(0, sf::frames_left, 1);
        update(0, Pad{c.held, 0});
        EXPECT_EQ(s16(0, sf::animation), 7474) << c.next; // the animation has not run out
        put16(0, sf::frames_left, 0);
        put16(0, sf::state_flags, 0x10);
        update(0, Pad{c.held, 0});
        EXPECT_EQ(s16(0, sf::animation), c.next);
        EXPECT_EQ(phase_of(0), 3);
        EXPECT_EQ(read_u16(slot(0) + sf::state_flags) & 0x18u, c.held != 0 ? 0x08u : 0x10u) << c.next;
    }
}

TEST_F(PlayRingEdges, TheWalkToTheSlotsHalfKeepsItsTwoSides) {
    struct Case {
        float x, z;
        std::int16_t slot0, slot2;
    };
    for (const Case c : {Case{0, 100, 0, 3}, Case{100, 0, 1, 2}, Case{0, -100, 1, 2}, Case{-100, 0, 0, 3}}) {
        for (const std::uint32_t k : {0u, 2u}) {
            start(k, 0x8013297Cu, func_8013297C);
            put_position(k, c.x, c.z);
            update(k);
            EXPECT_EQ(s16(k, sf::target_code), k == 0 ? c.slot0 : c.slot2) << c.x << "," << c.z;
            EXPECT_EQ(phase_of(k), 1);
        }
    }
}

TEST_F(PlayRingEdges, TurnAboutTakesSide1AtXZeroUnderModeByte4) {
    for (const std::uint8_t mode : {0, 4}) {
        for (const float x : {0.0f, -0.5f}) {
            write_u8(match_type_byte, mode);
            start(0, 0x80132AA0u, func_80132AA0);
            put_position(0, x, 100.0f);
            update(0);
            EXPECT_EQ(s16(0, sf::target_code), mode != 4 ? 0 : x < 0.0f ? 3 : 1) << int{mode} << " " << x;
        }
    }
}

TEST_F(PlayRingEdges, TurnAboutSpreadsTheTurnAndSlideOverTheStepAndAnEmptyAnimationGivesNone) {
    write_f64(side_lines, 200.0); // side line of side 0
    for (const std::uint8_t length : {0, 8}) {
        if (length != 0) {
            animations().add(AnimationEntry{7526, 0, length});
        }
        start(0, 0x80132AA0u, func_80132AA0, 1);
        put_position(0, 0.0f, 100.0f);
        put_heading(0, 0);
        put16(0, sf::target_code, 0);
        put16(0, sf::animation, 7522);
        put16(0, sf::frames_left, 0);
        update(0);
        EXPECT_EQ(s16(0, sf::animation), 7526);
        EXPECT_EQ(phase_of(0), 2);
        // Half round to -2048, then toward side 1 (1024): -1024 over the step's frames.
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::turn_step)), length == 0 ? 0 : -128) << int{length};
        EXPECT_EQ(read_f32(slot(0) + sf::step_vector), 0.0f);
        EXPECT_EQ(read_f32(slot(0) + sf::step_vector[2]), length == 0 ? 0.0f : 12.5f) << int{length};
    }
}

TEST_F(PlayRingEdges, ReturnToPlayTestsItsLimitsStrictly) {
    write_u32(match_rule_word, 0x200); // the participant is not back in play yet
    write_f64(return_to_play::near_limit, 100.0);
    // Posture 0x20 on side 0 walks to (-528, 310): arrival below the limit, not at it.
    for (const float z : {210.0f, 211.0f}) {
        start(0, 0x80132E2Cu, func_80132E2C);
        put16(0, sf::state_flags, 0x20);
        put_point((slot(0) + sf::position).address(), 0.0f, 0.0f, 50.0f);
        put_reference_point(0, -528.0f, z);
        update(0);
        EXPECT_EQ(action_of(0), z == 211.0f ? 120 : test_id) << z;
    }
    // Posture 0x40: above the far z the walk heads for 2048, at it for the table's heading (0).
    write_f64(return_to_play::far_z, 100.0);
    write_f64(return_to_play::high_z, 100.0);
    for (const float z : {100.0f, 100.5f}) {
        start(0, 0x80132E2Cu, func_80132E2C);
        put16(0, sf::state_flags, 0x40);
        put_position(0, 0.0f, z);
        put_heading(0, 1000);
        update(0);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), z == 100.0f ? 659 : 1341) << z;
    }
    // Back in play: action 1 before any walk.
    write_u32(match_rule_word, 0);
    start(0, 0x80132E2Cu, func_80132E2C);
    put16(0, sf::state_flags, 0x20);
    update(0);
    EXPECT_EQ(action_of(0), 1);
}

// With the shared play data's return tables, a participant outside the area walks back and
// arrives: posture 0x40 at its half's side (slots 0-1 at side 0, +z; slots 2-3 at side 2, -z),
// posture 0x20 at the edge on its way to the point, each within a walk across the square the
// motion step holds it in (480 at 4.0 a step).
TEST_F(PlayRingEdges, ReturnToPlayArrivesAndLeavesTheReturn) {
    tvn2_testing::put_ring_motion_constants(rdram);
    put_square_ring(250.0f);
    write_f32(speed_pair_table, 4.0f);
    write_f32(speed_pair_table + 4, 2.5f);
    write_u32(match_rule_word, 0x200); // the participant is not back in play
    struct Case {
        std::uint32_t k;
        std::uint16_t posture;
        float x, z;
        std::int16_t action, side;
    };
    for (const Case c : {Case{0, 0x40, 20.0f, -230.0f, 119, 0}, Case{0, 0x40, -100.0f, 100.0f, 119, 0},
                         Case{2, 0x40, 20.0f, 230.0f, 119, 2}, Case{2, 0x40, 100.0f, -100.0f, 119, 2},
                         Case{0, 0x20, 0.0f, 0.0f, 120, 0}, Case{2, 0x20, 100.0f, -150.0f, 120, 2}}) {
        start(c.k, 0x80132E2Cu, func_80132E2C);
        put16(c.k, sf::state_flags, c.posture);
        put_position(c.k, c.x, c.z);
        int frames = 0;
        for (; frames < 120 && action_of(c.k) == test_id; ++frames) {
            update(c.k);
        }
        EXPECT_EQ(action_of(c.k), c.action) << c.k << " " << c.posture << " " << c.z << " after " << frames;
        EXPECT_EQ(s16(c.k, sf::target_code), c.side) << c.k << " " << c.posture << " " << c.z;
    }
}

// On the image's ring a participant standing on the floor stays at every point where a routine
// sets one down there: the glide-in's landing, the fetch's, the drive edge test's outer band and
// the return to play's four points. Its walking step with no input leaves it where it stands; a
// floor narrower than the farthest of them pulled it back toward the ring at every step.
TEST_F(PlayRingEdges, TheFloorHoldsAParticipantAtEveryPointARoutineSetsItDown) {
    tvn2_testing::put_ring_motion_constants(rdram);
    tvn2_testing::put_ring_zones(rdram);
    write_f32(speed_pair_table, 4.0f);
    write_f32(speed_pair_table + 4, 2.5f);
    set_handler(1, 0x800F3F64u, func_800F3F64);
    struct Point {
        const char* routine;
        float x, z;
    };
    for (const Point p : {Point{"glide-in", 345.0f, 0.0f}, Point{"fetch", 0.0f, 473.0f},
                          Point{"drive edge", 488.0f, 0.0f}, Point{"drive edge", 0.0f, -488.0f},
                          Point{"return to play", -528.0f, 310.0f}, Point{"return to play", 310.0f, -528.0f},
                          Point{"return to play", 528.0f, -310.0f}, Point{"return to play", -310.0f, 528.0f}}) {
        set_action(0, 1);
        put16(0, sf::state_flags, 0x20);
        put_position(0, p.x, p.z);
        update(0);
        EXPECT_EQ(action_of(0), 1) << p.routine << " " << p.x << " " << p.z;
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), p.x) << p.routine << " " << p.x << " " << p.z;
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position[2]), p.z) << p.routine << " " << p.x << " " << p.z;
    }
}

TEST_F(PlayRingEdges, BoundaryPushAtTheLimitMovesByZero) {
    write_f64(walk_constant::push, 200.0);
    struct Case {
        std::int16_t side;
        float x;
        std::uint32_t result;
        float moved_to;
    };
    for (const Case c : {Case{1, 200.0f, 1, 200.0f}, Case{1, 210.0f, 1, 200.0f}, Case{3, -210.0f, 1, -200.0f},
                         Case{1, 190.0f, 0, 190.0f}, Case{5, 210.0f, 0, 210.0f}, Case{-1, 210.0f, 0, 210.0f}}) {
        put16(0, sf::state_flags, 0);
        put16(0, sf::target_code, c.side);
        put_position(0, c.x, 0.0f);
        EXPECT_EQ(run(func_80124F54, {slot(0), 1}).v0, c.result) << c.side << " " << c.x;
        EXPECT_EQ(read_f32(slot(0) + sf::position), c.moved_to) << c.side << " " << c.x;
    }
}

} // namespace

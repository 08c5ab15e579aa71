// Body contact and ring zones of the 3D play overlay: contact pushes by mode and direction
// mask, the frame gates and the push table, the probe; the ring-zone box, its flags in the low
// and high halves by zone, the direction mask of the correction, the table-driven step and the
// reach of the ring points.
#include "tvn2/game_functions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

constexpr std::uint32_t context = 0x80200000u, offset = 0x80200100u;
constexpr double pi = 3.14159265358979323846;

class PlayContact : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        tvn2_testing::put_ring_motion_constants(rdram);
        write_u32(context + 0x3C, slot(0).address());
        write_u32(context + 0x40, slot(1).address());
        // Bodies are plain circles of radius 33 around joint point 1, all of height class 1 (so
        // they can meet), all far apart.
        for (std::uint32_t k = 0; k < 4; ++k) {
            place(k, 300.0f * static_cast<float>(k), 0.0f);
            write_u16(slot(k) + sf::state_flags, 0x0008);
        }
        place(0, 0.0f, 0.0f);
    }
    void place(std::uint32_t k, float x, float z) {
        put_reference_point(k, x, z);
        put_point((slot(k) + sf::position).address(), x, 5.0f, z);
    }
    float x(std::uint32_t k) const { return read_f32(slot(k) + sf::position); }
    float y(std::uint32_t k) const { return read_f32(slot(k) + sf::position[1]); }
    float z(std::uint32_t k) const { return read_f32(slot(k) + sf::position[2]); }
    std::int32_t contact(std::uint32_t mask, std::uint32_t mode, float divisor = 1.0f) {
        return static_cast<std::int32_t>(run(func_8013E7AC, {slot(0), bits(divisor), mask, u(-1), mode}).v0);
    }
};

TEST_F(PlayContact, NoContactGivesMinusOneAndNoMoveInEveryMode) {
    place(1, 70.0f, 0.0f); // radii sum 66 short of 70
    for (const std::uint32_t mode : {0u, 1u, 2u}) {
        EXPECT_EQ(contact(0, mode), -1) << mode;
        EXPECT_EQ(x(0), 0.0f);
        EXPECT_EQ(z(0), 0.0f);
    }
}

TEST_F(PlayContact, DirectionMaskSelectsTheAxesAndHeightNeverMoves) {
    struct Case {
        std::uint32_t mask;
        bool moves_x, moves_z;
    };
    // O at distance 50 along heading atan2(30, 40): overlap 16, pushed straight away from O.
    for (const Case c : {Case{0x0300, true, false}, Case{0x0C00, false, true}, Case{0, true, true}}) {
        place(0, 0.0f, 0.0f);
        put_heading(0, 2048);
        place(1, 30.0f, 40.0f);
        EXPECT_EQ(static_cast<std::int32_t>(run(func_8013E460, {slot(0), c.mask, bits(1.0f)}).v0), 1);
        EXPECT_NEAR(x(0), c.moves_x ? -9.6f : 0.0f, 0.05f) << std::hex << c.mask;
        EXPECT_NEAR(z(0), c.moves_z ? -12.8f : 0.0f, 0.05f) << std::hex << c.mask;
        EXPECT_EQ(y(0), 5.0f);
    }
}

TEST_F(PlayContact, ModeOnePushesStraightBackWhenFacingTheOther) {
    // O straight along +x (heading 1024), overlap 16.
    struct Case {
        std::int32_t heading;
        double push_angle; // units of the push direction
    };
    for (const Case c : {Case{1024 + 511, 1024 + 511 + 2048}, Case{1024 - 300, 1024 - 300 + 2048},
                         Case{1024 + 512, 1024 + 2048}, Case{0, 1024 + 2048}}) {
        place(0, 0.0f, 0.0f);
        put_heading(0, c.heading);
        place(1, 50.0f, 0.0f);
        EXPECT_EQ(contact(0, 1), 1);
        const double r = c.push_angle * 2.0 * pi / 4096.0;
        EXPECT_NEAR(x(0), 16.0 * std::sin(r), 0.05) << c.heading;
        EXPECT_NEAR(z(0), 16.0 * std::cos(r), 0.05) << c.heading;
    }
}

TEST_F(PlayContact, ModeTwoTurnsAsideUnlessTheOtherIsActive) {
    for (const auto& [active, angle] : {std::pair{false, 1024.0 - 512 + 2048}, std::pair{true, 1024.0 + 2048}}) {
        place(0, 0.0f, 0.0f);
        place(1, 50.0f, 0.0f);
        write_u8(slot(1) + sf::control, active ? 0x08 : 0);
        EXPECT_EQ(contact(0, 2), 1);
        const double r = angle * 2.0 * pi / 4096.0;
        EXPECT_NEAR(x(0), 16.0 * std::sin(r), 0.05) << active;
        EXPECT_NEAR(z(0), 16.0 * std::cos(r), 0.05) << active;
    }
}

TEST_F(PlayContact, NearestContactIsTheResultAndTheIgnoredSlotIsSkipped) {
    place(1, 60.0f, 0.0f);
    place(2, 0.0f, 40.0f);
    EXPECT_EQ(contact(0, 0), 2);
    EXPECT_EQ(static_cast<std::int32_t>(run(func_8013E434, {slot(0), 2, bits(1.0f)}).v0), 1);
    // A stretched-out body adds the margin: 66 + 10 reaches 70.
    place(2, 300.0f, 300.0f);
    place(1, 70.0f, 0.0f);
    EXPECT_EQ(contact(0, 0), -1);
    write_u16(slot(1) + sf::state_flags, 0x0208);
    EXPECT_EQ(contact(0, 0), 1);
}

TEST_F(PlayContact, FrameGateActsFromItsMaskBitsUpToFrame15) {
    struct Case {
        std::int16_t frame;
        std::uint32_t mask;
        std::int32_t v0;
    };
    // Divisor index -1: an open gate answers -4 without pushing.
    for (const Case c : {Case{0, 0x0001, -4}, Case{-3, 0x0001, -4}, Case{0, 0x0002, 0}, Case{3, 0x0008, -4},
                         Case{3, 0x0004, 0}, Case{15, 0x8000, -4}, Case{16, 0xFFFFFFFF, 0}, Case{20, 0xFFFFFFFF, 0}}) {
        write_u16(slot(0) + sf::phase, static_cast<std::uint16_t>(c.frame));
        EXPECT_EQ(v0(func_8013E56C, {context, 99, u(-1), c.mask}), c.v0) << c.frame << " " << std::hex << c.mask;
    }
    // The opponent in the compared action locks A (+0x60 bit 13) until A's frame mark.
    write_u16(slot(0) + sf::phase, 0);
    write_u16(slot(1) + sf::action, 40);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_11, 5);
    write_u16(slot(0) + sf::frame, 5);
    EXPECT_EQ(v0(func_8013E56C, {context, 40, u(-1), 1}), 0x2000);
    write_u16(slot(0) + sf::body_flags, 0);
    write_u16(slot(0) + sf::frame, 6);
    EXPECT_EQ(v0(func_8013E56C, {context, 40, u(-1), 1}), -4);
    EXPECT_EQ(read_u16(slot(0) + sf::body_flags), 0);
}

TEST_F(PlayContact, PushTableDrivesTheGate) {
    write_u16(slot(0) + sf::action, 12);
    write_f32(push_divisor_table + 4, 2.0f);
    place(1, 50.0f, 0.0f);
    put_heading(0, 0);
    // Bit 12: divisor index 1; frame mask bit 0.
    write_u16(action_push_table + 2 * 12, 0x1001);
    EXPECT_EQ(v0(func_8013E660, {context}), 1);
    EXPECT_NEAR(x(0), -8.0f, 0.05f);
    // Bit 9 of +0x62 stops it.
    place(0, 0.0f, 0.0f);
    write_u16(slot(0) + sf::handler_flags, 0x0200);
    EXPECT_EQ(v0(func_8013E660, {context}), 0);
    EXPECT_EQ(x(0), 0.0f);
    // Bit 14 compares the opponent's action with id + 1.
    write_u16(slot(0) + sf::handler_flags, 0);
    write_u16(action_push_table + 2 * 12, 0x4001);
    write_u16(slot(1) + sf::action, 13);
    EXPECT_EQ(v0(func_8013E660, {context}), 0x2000);
}

// The gated push divides the overlap by the divisor of its index; the shared constants give every
// index one (the paired move choice pushes through index 3 against an opponent past its lock, and
// with the table left at zero it sent the participant to infinity).
TEST_F(PlayContact, SharedConstantsGiveEveryDivisorIndexAFinitePush) {
    const tvn2_testing::RingMotionConstants constants;
    for (std::int32_t index = 0; index < 4; ++index) {
        place(0, 0.0f, 0.0f);
        put_heading(0, 1024);
        place(1, 50.0f, 0.0f); // overlap 16
        write_u16(slot(0) + sf::phase, 0);
        EXPECT_EQ(v0(func_8013E56C, {context, 99, u(index), 1}), 1) << index;
        ASSERT_TRUE(std::isfinite(x(0))) << index;
        EXPECT_NEAR(x(0), -16.0f / constants.push_divisors[index], 0.05f) << index;
    }
}

TEST_F(PlayContact, FrameDivisorWrapperAndPostureBits) {
    struct Case {
        std::int16_t frame;
        std::uint8_t posture;
        float pushed;
        std::uint16_t bits;
    };
    // Frame mark +0x2D1 = 3: past it the divisor is 4.0 and postures 2 and 18-47 set bits 13-14.
    write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 3);
    for (const Case c : {Case{3, 20, -8.0f, 0}, Case{4, 20, -4.0f, 0x6000}, Case{4, 2, -4.0f, 0x6000},
                         Case{4, 17, -4.0f, 0}, Case{4, 48, -4.0f, 0}}) {
        place(0, 0.0f, 0.0f);
        put_heading(0, 1024);
        place(1, 50.0f, 0.0f);
        write_u16(slot(0) + sf::frame, static_cast<std::uint16_t>(c.frame));
        write_u8(slot(0) + sf::animation_record + animation_field::posture, c.posture);
        write_u16(slot(0) + sf::body_flags, 0);
        EXPECT_EQ(v0(func_8013E4E8, {slot(0)}), 1);
        if (c.bits == 0) {
            EXPECT_NEAR(x(0), c.pushed, 0.05f) << c.frame << " " << int(c.posture);
        } else {
            EXPECT_LT(x(0), 0.0f); // the set bits make the scan fit A's body to its pose
        }
        EXPECT_EQ(read_u16(slot(0) + sf::body_flags), c.bits) << c.frame << " " << int(c.posture);
    }
    // The four-argument wrapper: mask, ignored slot and divisor.
    place(0, 0.0f, 0.0f);
    put_heading(0, 1024);
    EXPECT_EQ(v0(func_8013E490, {slot(0), 0x0C00, 1, bits(1.0f)}), -1);
    EXPECT_EQ(v0(func_8013E490, {slot(0), 0x0C00, u(-1), bits(1.0f)}), 1);
    EXPECT_EQ(x(0), 0.0f);
    EXPECT_EQ(v0(func_8013E4C0, {slot(0), bits(1.0f)}), 1);
}

TEST_F(PlayContact, ProbeLeavesTheActorWhereItWas) {
    place(1, 80.0f, 0.0f);
    put_point(offset, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(v0(func_8013E35C, {slot(0), offset, u(-1)}), 1);
    EXPECT_EQ(v0(func_8013E35C, {slot(0), offset, 1}), -1);
    EXPECT_EQ(v0(func_8013E35C, {slot(0), 0, u(-1)}), -1);
    EXPECT_FLOAT_EQ(x(0), 0.0f);
    EXPECT_FLOAT_EQ(z(0), 0.0f);
}

class PlayZones : public PlayContact {
protected:
    void SetUp() override {
        PlayContact::SetUp();
        put_square_ring(100.0f);
    }
    std::uint32_t step(std::uint32_t mask = 0, std::uint32_t joints = 0, float divisor = 1.0f) {
        return static_cast<std::uint32_t>(run(func_8013EAF8, {slot(0), bits(divisor), mask, joints}).v0);
    }
};

TEST_F(PlayZones, LowHalfZonesCorrectAndReport) {
    struct Case {
        float x, z;
        std::uint32_t flags;
        float fixed_x, fixed_z;
    };
    write_u16(slot(0) + sf::state_flags, 0x0008); // zone 0
    for (const Case c :
         {Case{0, 0, 0, 0, 0}, Case{120, 0, 0x0100, 100, 0}, Case{-130, 0, 0x0200, -100, 0},
          Case{0, 110, 0x0800, 0, 100}, Case{0, -101, 0x0400, 0, -100}, Case{150, -150, 0x0500, 100, -100}}) {
        place(0, c.x, c.z);
        EXPECT_EQ(step(), c.flags) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(x(0), c.fixed_x);
        EXPECT_FLOAT_EQ(z(0), c.fixed_z);
        EXPECT_EQ(y(0), 5.0f);
    }
    // A divisor of 2 corrects half of the way.
    place(0, 120.0f, 0.0f);
    step(0, 0, 2.0f);
    EXPECT_FLOAT_EQ(x(0), 110.0f);
}

TEST_F(PlayZones, DirectionMaskReportsWithoutMoving) {
    write_u16(slot(0) + sf::state_flags, 0x0008);
    place(0, 0.0f, 130.0f);
    EXPECT_EQ(step(0x0300), 0x0800u);
    EXPECT_EQ(z(0), 130.0f);
    // Zone 13 reports in the high half; the mask still holds the correction back.
    write_u16(slot(0) + sf::state_flags, 0);
    EXPECT_EQ(step(0x0300), 0x08000000u);
    EXPECT_EQ(z(0), 130.0f);
}

TEST_F(PlayZones, HighHalfRulesOfZones3To6And13) {
    // Zone 13 (no class bit): flags in the high half, 0x0401 added with 0x0400, and 0x40000 for
    // an x flag below the z threshold.
    write_u16(slot(0) + sf::state_flags, 0);
    place(0, 120.0f, 0.0f);
    EXPECT_EQ(step(), 0x01000000u);
    EXPECT_FLOAT_EQ(x(0), 100.0f);
    place(0, 0.0f, -120.0f);
    EXPECT_EQ(step(), 0x04000401u);
    write_f64(zone13_z_threshold, 50.0);
    place(0, -120.0f, 0.0f);
    EXPECT_EQ(step(), 0x02040000u);

    // Class 2 on the +x quarter: zone 4. A mask sharing the flag keeps it low; another moves
    // the flags high and adds the mask.
    write_u16(slot(0) + sf::state_flags, 0x0020);
    write_u32(ring_zone_masks + 4 * 4, 0x0100);
    place(0, 120.0f, 0.0f);
    EXPECT_EQ(step(), 0x0100u);
    EXPECT_FLOAT_EQ(x(0), 100.0f);
    write_u32(ring_zone_masks + 4 * 4, 0x0800);
    place(0, 120.0f, 0.0f);
    EXPECT_EQ(step(), 0x01000800u);
    EXPECT_FLOAT_EQ(x(0), 100.0f);
}

TEST_F(PlayZones, MatchTypeFourZonesAndTheSecondPass) {
    // Class 2 on quarter 0 with the match type 4: zone 14 left of the centre line, 15 right.
    write_u16(slot(0) + sf::state_flags, 0x0020);
    write_u8(match_type_byte, 4);
    place(0, -120.0f, 130.0f);
    EXPECT_EQ(step(), 0x0A000400u);
    place(0, 120.0f, 130.0f);
    EXPECT_EQ(step(), 0x09000400u);
    // Zone 14 adds 0x0008 to an x upper flag, zone 15 0x0002 to an x lower one; 0x0400 stays
    // low.
    for (std::uint32_t zone : {14u, 15u}) {
        write_f32(ring_zone_table + 16 * zone + 4, zone == 14 ? -130.0f : 1000.0f);
        write_f32(ring_zone_table + 16 * zone + 12, zone == 15 ? 130.0f : -1000.0f);
        write_f32(ring_zone_table + 16 * zone, 1000.0f);
    }
    place(0, -120.0f, 130.0f);
    EXPECT_EQ(step(), 0x01080400u);
    place(0, 120.0f, 130.0f);
    EXPECT_EQ(step(), 0x02020400u);
    for (std::uint32_t zone : {14u, 15u}) {
        write_f32(ring_zone_table + 16 * zone + 4, 100.0f);
        write_f32(ring_zone_table + 16 * zone + 12, -100.0f);
        write_f32(ring_zone_table + 16 * zone, 100.0f);
    }
    // Joint point 1 on quarter 0 but the box centre on quarter 3: a second pass with zone 6,
    // whose mask shares the x lower flag, keeps it low; the same limits correct x by 100.
    write_u32(ring_zone_masks + 4 * 6, 0x0200);
    place(0, -10.0f, 50.0f);
    put_point(joint_point(slot(0), 4), -200.0f, 0.0f, 50.0f);
    EXPECT_EQ(step(0, 1u << 4), 0x0200u);
    EXPECT_FLOAT_EQ(x(0), 90.0f);
    write_u32(ring_zone_masks + 4 * 6, 0);
    place(0, -10.0f, 50.0f);
    put_point(joint_point(slot(0), 4), -200.0f, 0.0f, 50.0f);
    EXPECT_EQ(step(0, 1u << 4), 0x02000000u);
}

TEST_F(PlayZones, PartnersAndPointRecordsFollowTheCorrection) {
    write_u16(slot(0) + sf::state_flags, 0x0008);
    const std::uint32_t three = 0x80200200u, one = 0x80200300u;
    place(0, 120.0f, 0.0f);
    place(1, 0.0f, 0.0f);
    place(2, 10.0f, 0.0f);
    run(func_8013EB78, {slot(0), slot(1), slot(2), bits(1.0f), 0, 0});
    EXPECT_FLOAT_EQ(x(1), -20.0f);
    EXPECT_FLOAT_EQ(x(2), -10.0f);
    // The AnimationRecord form keeps partners only up to the record's frame mark.
    place(0, 120.0f, 0.0f);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_11, 4);
    write_u16(slot(0) + sf::frame, 5);
    run(func_8013EBB4, {slot(0), slot(1), 0, bits(1.0f), 0, 0});
    EXPECT_FLOAT_EQ(x(0), 100.0f);
    EXPECT_FLOAT_EQ(x(1), -20.0f);
    // Three-point and one-point records.
    place(0, 0.0f, 120.0f);
    run(func_8013EC30, {slot(0), 0, bits(2.0f), three, 0});
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(read_f32(three + 16 * i + 8), -10.0f);
        EXPECT_FLOAT_EQ(read_f32(three + 16 * i), 0.0f);
    }
    place(0, 0.0f, 120.0f);
    run(func_8013EBF4, {slot(0), 0, 0, bits(1.0f), one, 0});
    EXPECT_FLOAT_EQ(read_f32(one + 8), -20.0f);
    // The plain wrapper with its joint mask on the stack.
    place(0, -120.0f, 0.0f);
    EXPECT_EQ(v0(func_8013EB40, {slot(0), 0, 0, bits(1.0f), 0}), 0x0200);
    EXPECT_FLOAT_EQ(x(0), -100.0f);
}

TEST_F(PlayZones, BoxOfJointsAndMargins) {
    write_u16(slot(0) + sf::state_flags, 0x0008);
    place(0, 0.0f, 0.0f);
    put_point(joint_point(slot(0), 4), 95.0f, 0.0f, 0.0f);
    // Joints 1 and 4: box x 0..95, centre 47.5, half-extent 47.5; x upper 52.5: inside.
    EXPECT_EQ(step(0, 1u << 4), 0u);
    // Joint 1 alone at x = 95 is inside; the margins widen it to 85..105, centre 95, half 10,
    // x upper 90: out by 5.
    place(0, 95.0f, 0.0f);
    EXPECT_EQ(step(0, 0), 0u);
    EXPECT_EQ(step(0, 2u), 0x0100u);
    EXPECT_FLOAT_EQ(x(0), 90.0f);
}

TEST_F(PlayZones, ProbeAndTableStep) {
    write_u16(slot(0) + sf::state_flags, 0x0008);
    place(0, 0.0f, 0.0f);
    put_point(offset, 150.0f, 0.0f, 0.0f);
    EXPECT_EQ(v0(func_8013EA60, {slot(0), 0, offset}), 0x0100);
    EXPECT_FLOAT_EQ(x(0), 0.0f);

    // No entry for the action: 0 and nobody moves.
    place(0, 150.0f, 0.0f);
    write_u16(action_zone_table, 0xFFFF);
    write_u16(slot(0) + sf::action, 30);
    EXPECT_EQ(v0(func_8013EC74, {slot(0), slot(1), 0, 0}), 0);
    EXPECT_EQ(x(0), 150.0f);
    // An entry: alone with the divisor +0x10; a partner in the asked action moves along with
    // the divisor +0x08.
    const std::uint32_t e = action_zone_table + 20;
    write_u16(action_zone_table, 5);
    write_u16(e, 30);
    write_u16(e + 2, 77);
    write_f32(e + 8, 2.0f);
    write_u32(e + 12, 0);
    write_f32(e + 16, 1.0f);
    write_u16(e + 20, 0xFFFF);
    place(1, 300.0f, 0.0f);
    EXPECT_EQ(v0(func_8013EC74, {slot(0), slot(1), 0, 0}), 0x0100);
    EXPECT_FLOAT_EQ(x(0), 100.0f);
    EXPECT_FLOAT_EQ(x(1), 300.0f);
    place(0, 150.0f, 0.0f);
    write_u16(slot(1) + sf::action, 77);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_11, 10);
    EXPECT_EQ(v0(func_8013EC74, {slot(0), slot(1), 0, 0}), 0x0100);
    EXPECT_FLOAT_EQ(x(0), 125.0f);
    EXPECT_FLOAT_EQ(x(1), 275.0f);
}

TEST_F(PlayZones, RingPointReachLimits) {
    const std::uint32_t limits[4] = {0x422F5CCCu, 0x42624630u, 0x42931406u, 0x42C5FD6Au};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_f32(ring_point_table + 8 * k, 1000.0f);
        write_f32(ring_point_table + 8 * k + 4, 1000.0f);
    }
    place(0, 0.0f, 0.0f);
    for (std::uint32_t size = 0; size < 4; ++size) {
        const float limit = tvn2::f32_from_bits(limits[size]);
        write_f32(ring_point_table + 8 * 2, 0.0f);
        write_f32(ring_point_table + 8 * 2 + 4, limit);
        EXPECT_EQ(v0(func_8013E200, {slot(0), 0, size}), 2) << size;
        write_f32(ring_point_table + 8 * 2 + 4, limit * 1.001f);
        EXPECT_EQ(v0(func_8013E200, {slot(0), 0, size}), -1) << size;
    }
    // A point of the caller's; a size class outside 0-3 has no point in reach.
    put_point(offset, 0.0f, 0.0f, 1000.0f);
    write_f32(ring_point_table + 8 * 2 + 4, 0.0f);
    EXPECT_EQ(v0(func_8013E200, {slot(0), offset, 0}), -1);
    write_f32(ring_point_table + 8 * 1, 0.0f);
    write_f32(ring_point_table + 8 * 1 + 4, 1000.0f);
    EXPECT_EQ(v0(func_8013E200, {slot(0), offset, 0}), 1);
    EXPECT_EQ(v0(func_8013E200, {slot(0), offset, 4}), -1);
    EXPECT_EQ(v0(func_8013E200, {slot(0), offset, u(-1)}), -1);
}

} // namespace

// Actor measurements of the 3D play overlay: the reach test against the body radius, facing
// classes, bounded turns, distances, the step vector, ring sides and side pushes, and moves through
// the actor translation.
#include "tvn2/game_functions.h"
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

constexpr std::uint32_t point = 0x80200040u, out = 0x80200300u;

class PlayMeasurements : public PlayFixture {
protected:
    // Puts joint j of slot k at (x, 0, z).
    void put_joint(std::uint32_t k, std::uint32_t j, float x, float z) { put_point(joint_point(slot(k), j), x, 0, z); }
    void put_fit_joints(std::uint32_t k, const float (&xz)[6][2]) {
        const std::uint32_t joints[6] = {1, 5, 8, 9, 15, 17};
        for (int i = 0; i < 6; ++i) {
            put_joint(k, joints[i], xz[i][0], xz[i][1]);
        }
    }
};

TEST_F(PlayMeasurements, ReachIsStrictAgainstTheBodyRadius) {
    put_reference_point(1, 100, 100);
    struct Case {
        float ax, az, reach;
        std::int32_t in_reach;
    };
    for (const Case& c : {Case{100, 132.9f, 0, 1}, Case{100, 133, 0, 0}, Case{67, 100, 0, 0}, Case{60, 100, 7.5f, 1}}) {
        put_reference_point(0, c.ax, c.az);
        quorix_testing::GuestCall call(rdram);
        EXPECT_EQ(call.call(func_800F937C, {slot(0).address(), slot(1).address(), bits(c.reach), out, 0}).v0,
                  c.in_reach)
            << c.ax << ", " << c.az;
    }
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(out)), 1024); // from A (60, 100) toward B's centre
    // Mode 1 fits B's body to its pose: all joints at B's point give half-length 29.7 ahead of it.
    put_fit_joints(1, {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}});
    put_reference_point(0, 100, 80);
    EXPECT_EQ(v0(func_800F937C, {slot(0), slot(1), 0, 0, 0}), 1);
    EXPECT_EQ(v0(func_800F937C, {slot(0), slot(1), 0, 0, 1}), 0);
    write_u16(slot(1) + sf::state_flags, 0x0200); // stretched out: fitted in any mode
    EXPECT_EQ(v0(func_800F937C, {slot(0), slot(1), 0, 0, 0}), 0);
}

TEST_F(PlayMeasurements, FacingClassesAtTheirBoundaries) {
    put_heading(0, 100);
    const std::int32_t cases[][2] = {{511, 0},   {-511, 0}, {512, 3},  {-512, 1}, {1536, 3},
                                     {-1536, 1}, {1537, 2}, {2048, 2}, {-2048, 2}};
    for (const auto& c : cases) {
        write_u16(slot(0) + sf::body_flags, 0);
        EXPECT_EQ(v0(func_800F964C, {slot(0), u(100 + c[0])}), c[1]) << c[0];
        write_u16(slot(0) + sf::body_flags, 1); // mirrored
        EXPECT_EQ(v0(func_800F964C, {slot(0), u(100 + c[0])}), c[1] ^ 2) << c[0];
    }
}

TEST_F(PlayMeasurements, BoundedHeadingTurn) {
    struct Case {
        std::int32_t from, target, step, heading, arrived;
    };
    for (const Case& c : {Case{100, 110, 10, 110, 0}, Case{100, 110, 11, 110, 1}, Case{100, 300, 0, 100, 0},
                          Case{-2040, 2040, 10, -2050 + 4096, 0}}) {
        put_heading(0, c.from);
        write_u16(slot(0) + sf::body_flags, 0x0001);
        EXPECT_EQ(v0(func_800F9494, {slot(0), u(c.target), u(c.step), 0x30080}), c.arrived) << c.from;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), c.heading) << c.from;
        EXPECT_EQ(read_u16(slot(0) + sf::body_flags), c.arrived != 0 ? 0x0081 : 0x0001) << c.from;
    }
}

TEST_F(PlayMeasurements, DistancesStepVectorAndRingSidePoints) {
    put_reference_point(0, 10, 10);
    put_reference_point(1, 10, 30);
    const auto r = run(func_800F9320, {slot(0), slot(1), out, out + 4});
    EXPECT_EQ(r.f0, 20.0f);
    EXPECT_EQ(read_u32(out), 0u);
    EXPECT_EQ(read_f32(out + 4), 20.0f);
    EXPECT_EQ(run(func_800F9320, {slot(0), slot(1), 0, 0}).f0, 20.0f);

    write_f32(slot(0) + sf::step_vector[1], 9.0f);
    put_point(point, 20, 0, 50);
    run(func_800F9538, {slot(0), point, 0});
    EXPECT_EQ(read_f32(slot(0) + sf::step_vector), 10.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::step_vector[1]), 9.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::step_vector[2]), 40.0f);
    run(func_800F9538, {slot(0), point, 4});
    EXPECT_EQ(read_f32(slot(0) + sf::step_vector[2]), 10.0f);

    const float expected[5][2] = {{10, 265}, {265, 10}, {10, -265}, {-265, 10}, {10, 10}};
    for (std::uint32_t q = 0; q < 5; ++q) {
        write_u16(slot(0) + sf::ring_quarter, static_cast<std::uint16_t>(q));
        put_point(out, 0, 77, 0);
        run(func_800F9598, {slot(0), out});
        EXPECT_EQ(read_f32(out), expected[q][0]) << q;
        EXPECT_EQ(read_f32(out + 8), expected[q][1]) << q;
        EXPECT_EQ(read_f32(out + 4), 77.0f);
    }
    put_point(point, 5, 0, 0);
    EXPECT_EQ(v0(func_800F9D88, {point}), 1);
    put_point(point, 0, 0, -5);
    EXPECT_EQ(v0(func_800F9D88, {point}), 2);
}

TEST_F(PlayMeasurements, RingSideFromDirectionInput) {
    put_heading(0, 0);
    write_u16(slot(0) + sf::target_code, 2);
    const std::uint32_t cases[][2] = {{0x0800, 0}, {0x0100, 1}, {0x0400, 2}, {0x0200, 3},
                                      {0x0900, 0}, {0x0500, 1}, {0x0600, 3}, {0x0A00, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(v0(func_800F9CA4, {slot(0), c[0]}), static_cast<std::int32_t>(c[1])) << std::hex << c[0];
    }
    put_heading(0, 1024); // 1024 past side 0's heading: up-right now gives side 1
    EXPECT_EQ(v0(func_800F9CA4, {slot(0), 0x0900}), 1);
    // Any other input keeps the current side.
    for (const std::uint32_t bits : {0x0000u, 0x0300u, 0x0C00u, 0x0E00u, 0x8800u}) {
        EXPECT_EQ(v0(func_800F9CA4, {slot(0), bits}), 2) << std::hex << bits;
    }
}

TEST_F(PlayMeasurements, MovesGoThroughTheActorTranslation) {
    put_point((slot(0) + sf::position).address(), 1, 0, 1);
    put_point(joint_point(slot(0), 1), 4, 5, 5);
    run(func_800F955C, {slot(0)});
    EXPECT_EQ(read_f32(slot(0) + sf::position), 4.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::position[2]), 5.0f);
    EXPECT_EQ(read_f32(joint_point(slot(0), 1)), 7.0f);
    EXPECT_EQ(read_f32(joint_point(slot(0), 1) + 8), 9.0f);

    // Side push: animation 7106 at frame 2 along side 1 by the second table's entry.
    write_f32(side_push_second + 8, 2.5f);
    write_u16(slot(0) + sf::animation, 7106);
    write_u16(slot(0) + sf::frame, 2);
    write_u16(slot(0) + sf::target_code, 1);
    put_point((slot(0) + sf::position).address(), 0, 0, 0);
    run(func_800F9E7C, {slot(0)});
    EXPECT_EQ(read_f32(slot(0) + sf::position), 2.5f);
    EXPECT_EQ(read_f32(slot(0) + sf::position[2]), 0.0f);
    write_u16(slot(0) + sf::target_code, 2);
    write_f32(side_push_first + 8, 1.5f);
    write_u16(slot(0) + sf::animation, 7107);
    run(func_800F9E7C, {slot(0)});
    EXPECT_EQ(read_f32(slot(0) + sf::position[2]), -1.5f);
    // Outside the push animations or sides the move is by a zero vector.
    for (const auto& [id, side] : {std::pair{7104, 1}, std::pair{7106, 4}, std::pair{7106, -1}}) {
        write_u16(slot(0) + sf::animation, static_cast<std::uint16_t>(id));
        write_u16(slot(0) + sf::target_code, static_cast<std::uint16_t>(side));
        put_point((slot(0) + sf::position).address(), 3, 0, 3);
        put_point(joint_point(slot(0), 19), 3, 0, 3);
        run(func_800F9E7C, {slot(0)});
        EXPECT_EQ(read_f32(slot(0) + sf::position), 3.0f);
        EXPECT_EQ(read_f32(slot(0) + sf::position[2]), 3.0f);
        EXPECT_EQ(read_f32(joint_point(slot(0), 19)), 3.0f);
        EXPECT_EQ(read_f32(joint_point(slot(0), 19) + 8), 3.0f);
    }
}

} // namespace

// Body ellipses of the 3D play overlay: the radius of an ellipse toward a point and the fit of the
// ellipse to a pose.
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

constexpr std::uint32_t ellipse = 0x80200000u, point = 0x80200040u;

class PlayBodies : public PlayFixture {
protected:
    void put_ellipse(float half_width, float half_length, std::int32_t heading, float cx, float cz) {
        write_f32(ellipse, half_width);
        write_f32(ellipse + 8, half_length);
        write_u32(ellipse + 12, u(heading));
        put_point(ellipse + 0x10, cx, 0, cz);
    }
    float radius_toward(float x, float z) {
        put_point(point, x, 0, z);
        return run(func_8013FEF0, {ellipse, point}).f0;
    }
    // Puts joint j of slot k at (x, 0, z).
    void put_joint(std::uint32_t k, std::uint32_t j, float x, float z) { put_point(joint_point(slot(k), j), x, 0, z); }
    void put_fit_joints(std::uint32_t k, const float (&xz)[6][2]) {
        const std::uint32_t joints[6] = {1, 5, 8, 9, 15, 17};
        for (int i = 0; i < 6; ++i) {
            put_joint(k, joints[i], xz[i][0], xz[i][1]);
        }
    }
};

TEST_F(PlayBodies, PlainCircleHasRadius33EveryWay) {
    for (const std::int32_t heading : {0, 300, 1024, -2048}) {
        put_ellipse(33, 33, heading, 10, -20);
        for (const auto& d : {std::array<float, 2>{5, 0}, {0, 5}, {-3, 4}, {7, 7}, {-1, -9}}) {
            EXPECT_NEAR(radius_toward(10 + d[0], -20 + d[1]), 33.0f, 1e-4) << heading;
        }
        EXPECT_EQ(radius_toward(10, -20), 33.0f); // the centre itself: the half-length
    }
}

TEST_F(PlayBodies, EllipseRadiusFollowsItsAxes) {
    put_ellipse(10, 20, 0, 0, 0);
    EXPECT_EQ(radius_toward(0, 5), 20.0f); // along the body
    EXPECT_EQ(radius_toward(5, 0), 10.0f); // across it
    EXPECT_NEAR(radius_toward(1, 1), 200.0 / std::sqrt(250.0), 1e-4);
    put_ellipse(10, 20, 1024, 0, 0); // long axis along +x
    EXPECT_NEAR(radius_toward(10, 0), 20.0f, 1e-3);
    EXPECT_NEAR(radius_toward(0, 10), 10.0f, 1e-3);
    // A zero axis becomes 0.1 in the record, and the radius uses it.
    put_ellipse(0, 10, 0, 0, 0);
    EXPECT_FLOAT_EQ(radius_toward(5, 0), 0.1f);
    EXPECT_EQ(read_f32(ellipse), 0.1f);
    put_ellipse(10, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(radius_toward(0, 5), 0.1f);
    EXPECT_EQ(read_f32(ellipse + 8), 0.1f);
}

TEST_F(PlayBodies, FitToAPoseChoosesTheLongestChainPair) {
    write_u32(ellipse + 0x1C, 0xDEADBEEFu);
    // Joints 1, 5, 8, 9, 15, 17 on the z axis: chains R0/R1 (80) beat R2/R3 (40); R6/R7 tie.
    put_fit_joints(0, {{0, 20}, {0, 40}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    run(func_801400F8, {slot(0), ellipse, 0});
    EXPECT_EQ(read_f32(ellipse), 36.0f);
    EXPECT_EQ(read_f32(ellipse + 4), 0.0f);
    EXPECT_EQ(read_f32(ellipse + 8), 40.0f);
    EXPECT_EQ(read_u32(ellipse + 12), 0u);
    EXPECT_NEAR(read_f32(ellipse + 0x10), 0.0f, 1e-5);
    EXPECT_EQ(read_f32(ellipse + 0x14), 0.0f);
    EXPECT_NEAR(read_f32(ellipse + 0x18), 40.0f, 1e-4);
    EXPECT_EQ(read_u32(ellipse + 0x1C), 0xDEADBEEFu); // fourth word untouched

    // Longer R6/R7 (J17, J9 at z = -10) take over with anchors 9 and 17.
    put_fit_joints(0, {{0, 20}, {0, 40}, {0, 0}, {0, -10}, {0, 0}, {0, -10}});
    run(func_801400F8, {slot(0), ellipse, 0});
    EXPECT_EQ(read_f32(ellipse + 8), 50.0f);
    EXPECT_NEAR(read_f32(ellipse + 0x18), 40.0f, 1e-4); // anchor -10, plus 50

    // A short pose gets the minimum half-length.
    put_fit_joints(0, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}});
    run(func_801400F8, {slot(0), ellipse, 0});
    EXPECT_EQ(read_f32(ellipse + 8), 29.7f);
    EXPECT_NEAR(read_f32(ellipse + 0x10), 5.0f, 1e-4);
    EXPECT_NEAR(read_f32(ellipse + 0x18), 34.7f, 1e-4);
}

TEST_F(PlayBodies, FittedHeadingAveragesAcrossTheBackDirection) {
    // R0 points at about 2000 units, R1 at about -2000: the average lies at the back, not at 0.
    const double r = 2000.0 * 2.0 * 3.14159265358979323846 / 4096.0;
    const auto vx = static_cast<float>(40.0 * std::sin(r)), vz = static_cast<float>(40.0 * std::cos(r));
    put_fit_joints(0, {{-vx, -vz}, {0, 0}, {vx, -vz}, {vx, -vz}, {-vx, -vz}, {-vx, -vz}});
    run(func_801400F8, {slot(0), ellipse, 0});
    const auto h = static_cast<std::int32_t>(read_u32(ellipse + 12));
    EXPECT_GE(std::abs(h), 2045) << h;
}

} // namespace

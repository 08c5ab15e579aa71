// Gyro calibration, gravity and orientation of the motion fusion.
#include "quorixinput/motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quorixinput::MotionFusion;

// Samples of a controller lying still with a gyro bias and a little noise.
void feed_still(MotionFusion& fusion, int samples, float dt = 0.05f) {
    for (int i = 0; i < samples; ++i) {
        const float noise = (i % 2 == 0) ? 0.01f : -0.01f;
        fusion.process_motion(1.0f + noise, -0.5f - noise, 0.25f + noise, 0, -1, 0, dt);
    }
}

TEST(MotionFusion, StillControllerCalibratesItsBias) {
    MotionFusion fusion;
    feed_still(fusion, 9);
    EXPECT_FLOAT_EQ(fusion.min_gyro_delta().x, 1.0f + 9 * 0.01f); // grows until judged
    feed_still(fusion, 1);                                        // 10 samples, 0.5 s
    EXPECT_NEAR(fusion.min_gyro_delta().x, 0.02f, 1e-5);
    EXPECT_FLOAT_EQ(fusion.min_accel_delta().y, 0.0f);
    EXPECT_EQ(fusion.calibration_count(), 0);

    feed_still(fusion, 29); // 1.95 s: not yet
    EXPECT_EQ(fusion.calibration_count(), 0);
    EXPECT_FLOAT_EQ(fusion.confidence(), 0.0f);
    // About 2 s of stillness (the summed window time may fall a hair short of 2.0 once):
    // the offset jumps to the window's mean.
    int samples = 0;
    while (!fusion.recalibrated() && samples < 3) {
        feed_still(fusion, 1);
        ++samples;
    }
    EXPECT_TRUE(fusion.recalibrated());
    EXPECT_LE(samples, 2);
    EXPECT_NEAR(fusion.confidence(), 0.05f, 1e-6);
    EXPECT_NEAR(fusion.calibration_offset().x, 1.0f, 0.011f);
    EXPECT_NEAR(fusion.calibration_offset().y, -0.5f, 0.011f);
    feed_still(fusion, 1);
    EXPECT_NEAR(fusion.confidence(), 0.10f, 1e-6);
    EXPECT_LT(std::fabs(fusion.calibrated_gyro().x), 0.03f);
}

TEST(MotionFusion, MotionBurstDropsTheStillnessErrorOnceThenItClimbs) {
    MotionFusion fusion;
    feed_still(fusion, 41);
    const float before = fusion.stillness_error();
    EXPECT_GT(before, 1.1f);
    fusion.process_motion(200, 0, 0, 0, -1, 0, 0.05f);
    EXPECT_NEAR(fusion.stillness_error(), before - 0.1f, 1e-6);
    const float after_drop = fusion.stillness_error();
    fusion.process_motion(-150, 30, 0, 0.3f, -1, 0, 0.05f);
    EXPECT_NEAR(fusion.stillness_error(), after_drop + 0.1f * 0.05f, 1e-6);
    for (int i = 0; i < 2000; ++i) {
        fusion.process_motion(i % 2 ? 300.0f : -300.0f, 0, 0, 0, -1, 0, 0.05f);
    }
    EXPECT_FLOAT_EQ(fusion.stillness_error(), 2.0f);
}

TEST(MotionFusion, GravitySettlesThenFollowsRotationWithoutAccelerometer) {
    MotionFusion fusion;
    for (int i = 0; i < 400; ++i) {
        fusion.process_motion(0, 0, 0.001f, 0, -1, 0, 0.01f);
    }
    EXPECT_NEAR(fusion.gravity().x, 0.0f, 0.02f);
    // The correction slows near the target, so the last few hundredths take long.
    EXPECT_NEAR(fusion.gravity().y, 1.0f, 0.05f);
    for (int i = 0; i < 100; ++i) {
        fusion.process_motion(0, 0, 90.0f, 0, 0, 0, 0.01f); // a quarter turn about z in 1 s
    }
    EXPECT_NEAR(fusion.gravity().x, 1.0f, 0.05f);
    EXPECT_NEAR(fusion.gravity().y, 0.0f, 0.02f);
    EXPECT_EQ(fusion.linear_acceleration().x, fusion.gravity().x);
}

TEST(MotionFusion, AllZeroSampleIsIgnored) {
    MotionFusion fusion;
    fusion.process_motion(10, 0, 0, 0, 0, 0, 0.1f);
    const auto q = fusion.orientation();
    fusion.process_motion(0, 0, 0, 0, 0, 0, 0.1f);
    EXPECT_EQ(fusion.orientation().w, q.w);
    EXPECT_EQ(fusion.calibrated_gyro().x, 10.0f);
    // A zero rate without accelerometer leaves the orientation alone.
    MotionFusion idle;
    idle.process_motion(0, 0, 0, 0, 0, 0, 0.1f);
    EXPECT_EQ(idle.orientation().w, 1.0f);
}

} // namespace

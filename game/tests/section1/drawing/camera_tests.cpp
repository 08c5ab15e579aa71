// The arctangent, heading and absolute values, and the camera: the three set-ups with the view
// matrix they leave, the roll set-up's up vector and horizon row, the eye and target getters,
// and the tint slot routines.
#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace tvn2;
constexpr double pi = 3.14159265358979323846;
constexpr std::uint32_t record = 0x80210000u; // ProjectionRecord
constexpr std::uint32_t scratch = 0x80220000u;

std::uint32_t b(float f) {
    return bits_of(f);
}

class Angles : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        for (const std::uint32_t at : {atan_constants, heading_pos_constants, heading_neg_constants}) {
            write_f64(at, 1.0);
            write_f64(at + 8, -1.0);
            write_f64(at + 16, pi / 2);
            write_f64(at + 24, -pi / 2);
        }
        write_f64(heading_pos_quadrant, pi / 2);
        write_f64(heading_neg_quadrant, pi / 2);
    }
    float f0(NativeFunction fn, float f12, float f14 = 0.0f) {
        quorix_testing::GuestCall c(rdram);
        set_fpr_f32(&c.ctx(), 12, f12);
        set_fpr_f32(&c.ctx(), 14, f14);
        c.call(fn);
        return fpr_f32(&c.ctx(), 0);
    }
};

TEST_F(Angles, HeadingOfTheAxesAndDiagonals) {
    struct Case {
        float f12, f14;
        double expected;
    };
    const Case cases[] = {
        {0, 5, 0},
        {0, -5, pi},
        {0, 0, 0},
        {1, 0, pi / 2},
        {-1, 0, -pi / 2},
        {1, 1, pi / 4},
        {1, -1, 3 * pi / 4},
        {-1, -1, -3 * pi / 4},
        {-1, 1, -pi / 4},
        {3, 0.5f, std::atan2(3, 0.5)},
        {-0.2f, 7, std::atan2(-0.2, 7)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(f0(func_80004228, c.f12, c.f14), c.expected, 1e-6) << c.f12 << ", " << c.f14;
    }
    EXPECT_EQ(b(f0(func_80004228, 0, -5)), guest_pi_float_bits);
    EXPECT_EQ(b(f0(func_80004228, -0.0f, std::numeric_limits<float>::quiet_NaN())), guest_pi_float_bits);
    EXPECT_EQ(b(f0(func_80004228, 0, 5)), 0u);
}

TEST_F(Angles, ArctangentUnfoldedAtOneAndFoldedBeyond) {
    EXPECT_EQ(f0(func_80004130, 1.0f), 0.78539836f);
    for (const float x : {0.0f, 0.5f, -0.9f, 1.0001f, 2.0f, -3.0f, 1000.0f}) {
        EXPECT_NEAR(f0(func_80004130, x), std::atan(static_cast<double>(x)), 3e-7) << x;
    }
}

TEST_F(Angles, AStepThatNeverEndsTheFractionIsCutShort) {
    write_f64(atan_constants, 0.0);
    f0(func_80004130, 0.5f); // returns
    write_f64(atan_constants, std::numeric_limits<double>::quiet_NaN());
    f0(func_80004130, 0.5f);
}

TEST_F(Angles, AbsoluteValues) {
    EXPECT_EQ(b(f0(func_80004494, -0.0f)), 0x80000000u);
    EXPECT_EQ(f0(func_80004494, -2.5f), 2.5f);
    EXPECT_EQ(f0(func_80004494, 3.0f), 3.0f);
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_800044BC, {static_cast<std::uint32_t>(-5)}).v0, 5);
    EXPECT_EQ(c.call(func_800044BC, {7}).v0, 7);
    EXPECT_EQ(c.call(func_800044BC, {0x80000000u}).v0, static_cast<std::int32_t>(0x80000000u));
}

class Camera : public Angles {
protected:
    void SetUp() override {
        Angles::SetUp();
        write_f64(horizon_distance, 1000.0);
        write_f64(horizon_far_limit, 1e30);
        write_f64(horizon_row_scale, 120.0);
        write_f64(band_position_scale, 0.25);
        write_u32(record, 0xFFFFFFFFu);
        write_u32(record + 4, 0xFFFFFFFFu);
    }
    std::array<float, 16> matrix(std::uint32_t at) const {
        std::array<float, 16> m{};
        for (int k = 0; k < 16; ++k) {
            m[k] = read_f32(at + 4u * k);
        }
        return m;
    }
    void fixed(float ex, float ey, float ez, float tx, float ty, float tz) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_8000DF88, {record, b(ex), b(ey), b(ez), b(tx), b(ty), b(tz)});
        EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());
    }
    void roll(NativeFunction fn, float r, float ex, float ey, float ez, float tx, float ty, float tz,
              std::uint32_t flag) {
        quorix_testing::GuestCall c(rdram);
        c.call(fn, {record, b(r), b(ex), b(ey), b(ez), b(tx), b(ty), b(tz), flag});
        EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());
    }
    void expect_view_is_look_at_times_projection() {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80002108, {look_at_matrix, projection_matrix, scratch});
        EXPECT_EQ(matrix(view_matrix), matrix(scratch));
    }
};

TEST_F(Camera, TheFixedLensStoresEyeAndTargetExactlyAndNoBands) {
    fixed(0, 100, 500, 0, 100, 0);
    const float expected[6] = {0, 100, 500, 0, 100, 0};
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(read_u32(camera_eye + 4 * k), b(expected[k])) << k;
    }
    EXPECT_EQ(read_u16(record + 4), 15u); // 131072 / (16 + 8192)
    EXPECT_EQ(read_u8(record + 6), 0u);
    EXPECT_EQ(read_u8(record + 7), 0u);
    EXPECT_NEAR(read_f32(look_at_matrix + 4 * 14), -500.0f, 1e-3);
    expect_view_is_look_at_times_projection();

    quorix_testing::GuestCall c(rdram);
    c.call(func_8000E560, {scratch, scratch + 8, scratch + 4});
    EXPECT_EQ(read_f32(scratch + 4), 500.0f);
    c.call(func_8000E588, {scratch, scratch + 4, scratch + 8});
    EXPECT_EQ(read_f32(scratch + 4), 100.0f);
    EXPECT_EQ(read_f32(scratch + 8), 0.0f);
    c.call(func_8000E5B0, {scratch, 1, 2, 3});
    EXPECT_EQ(read_u32(scratch + 8), 3u);
}

TEST_F(Camera, RollZeroLooksLikeTheFixedLensWhateverTheYaw) {
    for (const std::array<float, 3> eye : {std::array<float, 3>{300, 50, 200}, {-40, 10, -90}, {0, 100, 500}}) {
        fixed(eye[0], eye[1], eye[2], 0, 0, 0);
        const auto plain = matrix(look_at_matrix);
        const std::uint16_t count = read_u16(camera_update_count);
        roll(func_8000E0C8, 0.0f, eye[0], eye[1], eye[2], 0, 0, 0, 0);
        const auto rolled = matrix(look_at_matrix);
        for (int k = 0; k < 16; ++k) {
            EXPECT_FLOAT_EQ(rolled[k], plain[k]) << k;
        }
        EXPECT_EQ(read_u16(camera_update_count), count + 1u);
        expect_view_is_look_at_times_projection();
    }
    // A quarter turn of roll puts the up vector in the ground plane: the view's x axis is vertical.
    roll(func_8000E0C8, static_cast<float>(pi / 2), 0, 0, 500, 0, 0, 0, 0);
    EXPECT_NEAR(std::fabs(read_f32(look_at_matrix + 4 * 4)), 1.0f, 1e-5); // (1, 0): y of the right axis
}

TEST_F(Camera, TheHorizonRowIsClampedToTheScreenAndPlacesTheBands) {
    write_f64(horizon_row_scale, 1e9);
    roll(func_8000E3E8, 0.0f, 0, 100, 500, 0, 100, 0, 0x0101);
    const std::uint8_t a = read_u8(record + 7);
    EXPECT_EQ(read_u8(record + 6), 1u);
    write_f64(horizon_row_scale, -1e9);
    roll(func_8000E3E8, 0.0f, 0, 100, 500, 0, 100, 0, 0x0101);
    const std::uint8_t c = read_u8(record + 7);
    EXPECT_EQ(std::min(a, c), 0u);  // row 0
    EXPECT_EQ(std::max(a, c), 60u); // row 240 times the band scale

    // The entry without the flag draws no bands whatever its caller's stack holds.
    roll(func_8000E3AC, 0.0f, 0, 100, 500, 0, 100, 0, 0x0101);
    EXPECT_EQ(read_u8(record + 6), 0u);
    EXPECT_EQ(read_u8(record + 7), 0u);
}

TEST_F(Camera, TheExplicitLens) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000E428,
           {record, b(45.0f), b(1.0f), b(10.0f), b(100.0f), b(1.0f), b(0), b(0), b(10), b(0), b(0), b(0)});
    EXPECT_EQ(read_u16(record + 4), 1191u); // 131072 / 110
    EXPECT_NEAR(read_f32(projection_matrix), 1.0 / std::tan(pi / 8), 1e-5);
    EXPECT_EQ(read_f32(camera_eye + 8), 10.0f);
    expect_view_is_look_at_times_projection();
}

TEST_F(Camera, TintSlotZeroSetsTheFlagAndTheResetRestoresAllFour) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000E5C0, {0x1FF, 0, 200, 255}); // low bytes: 255, 0, 200, 255
    EXPECT_EQ(read_u16(tint_active_flag), 1u);
    EXPECT_EQ(read_u32(tint_prim_colours), 0xFEFF90FEu);
    EXPECT_EQ(read_u32(tint_env_colours), 0xFF00FFFFu);
    c.call(func_8000E5FC);
    EXPECT_EQ(read_u16(tint_active_flag), 0u);
    for (std::uint32_t o = 0; o < 16; o += 4) {
        EXPECT_EQ(read_u32(tint_prim_colours + o), 0x000000FEu);
        EXPECT_EQ(read_u32(tint_env_colours + o), 0xFFFFFFFFu);
    }
}

TEST_F(Camera, ANodeTakesOnlySlotsZeroToThree) {
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_8000E658, {scratch, 2}).v0, 0x82);
    EXPECT_EQ(read_u8(scratch + scene_node::light_tint), 0x82u);
    EXPECT_EQ(c.call(func_8000E658, {scratch, 4}).v0, 0x84);
    EXPECT_EQ(read_u8(scratch + scene_node::light_tint), 0x82u);
}

} // namespace

// The SDK's align, orthographic, position, scale and product builders, and the fixed-point
// twins of the five builders, on the maths constants the game's data image holds.
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;
using Matrix = std::array<float, 16>;

// The five matrices lie end to end, 64 bytes each, so a routine writing past its sixteenth word
// would change the next one.
constexpr std::uint32_t ma = 0x80200000u;
constexpr std::uint32_t mb = 0x80200040u;
constexpr std::uint32_t mr = 0x80200080u;
constexpr std::uint32_t fixed = 0x802000C0u;
constexpr std::uint32_t fixed_ref = 0x80200100u;
constexpr float deg = 3.14159265358979f / 180.0f;

std::uint32_t b(float f) {
    return bits_of(f);
}

class SdkMatrices : public quorix_testing::GuestMemoryTest {
protected:
    // The builders read their constants from guest memory, so these must be there before any call.
    // The degree factor is single precision for align and position and double precision for the
    // fixed-point perspective.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(align_deg_to_rad, deg);
        write_f32(position_deg_to_rad, deg);
        write_f64(fixed_lookat_look_numerator, -1.0);
        write_f64(fixed_lookat_side_numerator, 1.0);
        write_f64(fixed_perspective_deg_to_rad, 3.14159265358979323846 / 180.0);
        write_f64(fixed_perspective_norm_threshold, 2.0);
        write_f64(fixed_perspective_norm_numerator, 131072.0);
        write_f64(fixed_perspective_norm_unsigned_bound, 2147483648.0);
    }
    // Each call gets its own GuestCall, while the matrices stay in guest memory, so a later call
    // can work on what an earlier one left there.
    quorix_testing::CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
        quorix_testing::GuestCall c(rdram);
        return c.call(fn, args);
    }
    Matrix matrix(std::uint32_t m) const {
        Matrix out{};
        for (int k = 0; k < 16; ++k) {
            out[k] = read_f32(m + 4u * static_cast<std::uint32_t>(k));
        }
        return out;
    }
    void put(std::uint32_t m, const Matrix& v) {
        for (int k = 0; k < 16; ++k) {
            write_f32(m + 4u * static_cast<std::uint32_t>(k), v[k]);
        }
    }
    // Returns raw words, so that fixed-point matrices are compared bit for bit.
    std::vector<std::uint32_t> words(std::uint32_t m) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t k = 0; k < 16; ++k) {
            out.push_back(read_u32(m + 4 * k));
        }
        return out;
    }
};

const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(SdkMatrices, AlignToAVerticalDirectionIsTheIdentity) {
    // With x and z both 0 the direction has no horizontal part to normalise. The result is then
    // the identity whatever the sign or length of y, and the angle is ignored.
    for (const float y : {1.0f, -1.0f, 5.0f}) {
        for (const float angle : {0.0f, 37.0f, -200.0f}) {
            // Cleared on each pass, so the ones on the diagonal cannot be left over from the
            // previous call.
            put(ma, Matrix{});
            call(func_80030A90, {ma, b(angle), b(0.0f), b(y), b(0.0f)});
            EXPECT_EQ(matrix(ma), identity) << y << " " << angle;
        }
    }
}

TEST_F(SdkMatrices, AlignIsARotationWhoseThirdRowIsTheNegatedDirection) {
    // The direction (3, 0, 4) has length 5, so the negated unit vector is (-0.6, 0, -0.8).
    call(func_80030A90, {ma, b(30.0f), b(3.0f), b(0.0f), b(4.0f)});
    const Matrix m = matrix(ma);
    EXPECT_FLOAT_EQ(m[8], -0.6f);
    EXPECT_FLOAT_EQ(m[9], 0.0f);
    EXPECT_FLOAT_EQ(m[10], -0.8f);
    // The dot product of rows i and j has to be 1 for a row with itself and 0 otherwise, which
    // makes the upper 3x3 part orthonormal.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float dot = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
        }
    }
    // With y = 0 the horizontal length of the unit direction is 1, leaving the sine of 30 degrees,
    // 0.5.
    EXPECT_NEAR(m[1], std::sin(30.0f * deg), 1e-6f); // s * hz with hz = 1
    EXPECT_EQ(m[15], 1.0f);
}

TEST_F(SdkMatrices, ProductIntoOneOfItsOperandsEqualsTheProductIntoAnotherMatrix) {
    const Matrix a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix bm = {0.5f, -1, 0, 2, 3, 0.25f, 1, 0, -2, 4, 1, 1, 0, 0, 3, 1};
    put(ma, a);
    put(mb, bm);
    call(func_800343C0, {ma, mb, mr});
    const Matrix separate = matrix(mr);
    // Row 0 of the first operand meets column 0 of the second: 0.5 + 6 - 6 + 0 = 0.5. With the
    // operands swapped it would be 21.5, so this also fixes their order.
    EXPECT_FLOAT_EQ(separate[0], 1 * 0.5f + 2 * 3 + 3 * -2 + 4 * 0);
    // Writing over an operand works only if no element is stored while its old value is still
    // needed. The exact comparison catches a single input read too late.
    call(func_800343C0, {ma, mb, ma});
    EXPECT_EQ(matrix(ma), separate);
    // The call before replaced the first operand with the product, so it is loaded again; the
    // second is still intact.
    put(ma, a);
    call(func_800343C0, {ma, mb, mb});
    EXPECT_EQ(matrix(mb), separate);
}

TEST_F(SdkMatrices, PositionScaleAndOrthographic) {
    put(ma, Matrix{});
    // After the matrix come three angles in degrees, the scale and the translation. The scale
    // reaches the rotation part only: the translation stays 5, 6, 7 and the last element 1.
    call(func_80031C90, {ma, b(0.0f), b(0.0f), b(0.0f), b(2.0f), b(5.0f), b(6.0f), b(7.0f)});
    // The polynomial's cosine of 0 is a hair above 1, so the diagonal is compared loosely.
    const Matrix p = matrix(ma);
    const Matrix expected = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(p[k], expected[k], 1e-4f) << k;
    }
    // The third angle alone turns the x axis onto y. The plain zeros are the bit pattern of 0.0f.
    call(func_80031C90, {ma, b(0.0f), b(0.0f), b(90.0f), b(1.0f), 0, 0, 0});
    const Matrix h = matrix(ma);
    EXPECT_NEAR(h[0], 0.0f, 1e-4f);
    EXPECT_NEAR(h[1], 1.0f, 1e-4f);  // cp * sh
    EXPECT_NEAR(h[4], -1.0f, 1e-4f); // -cr * sh
    EXPECT_NEAR(h[5], 0.0f, 1e-4f);

    put(ma, identity);
    call(func_800344C0, {ma, b(2.0f), b(3.0f), b(4.0f)});
    EXPECT_EQ(matrix(ma), (Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));

    // Left, right, bottom, top, near, far and scale. Element 0 is 2 / 320 times 2 = 0.0125, and
    // element 12 is -(320 + 0) / 320 times 2 = -2. The -0.0f compares equal to a positive zero
    // too.
    call(func_80031690, {ma, b(0.0f), b(320.0f), b(0.0f), b(240.0f), b(-1.0f), b(1.0f), b(2.0f)});
    EXPECT_EQ(matrix(ma),
              (Matrix{2 * 2.0f / 320, 0, 0, 0, 0, 2 * 2.0f / 240, 0, 0, 0, 0, -2 * 1.0f, 0, -2, -2, -0.0f, 2}));
}

// Each twin gives what its float builder followed by the conversion gives.
TEST_F(SdkMatrices, FixedPointTwinsConvertWhatTheFloatBuildersBuild) {
    struct Case {
        NativeFunction twin;
        NativeFunction builder;
        std::vector<std::uint32_t> args; // after the matrix
    };
    const std::uint32_t norm = 0x80200200u, norm_ref = 0x80200204u;
    // The leading 0 in the perspective row only holds the place of the address for the
    // normalisation value, which the loop fills in.
    const Case cases[] = {
        {func_80030C5C, func_80030A90, {b(45.0f), b(1.0f), b(2.0f), b(2.0f)}},
        {func_80031300, func_80030F80, {b(10), b(20), b(30), b(0), b(0), b(0), b(0), b(1), b(0)}},
        {func_800317C0, func_80031690, {b(-160), b(160), b(-120), b(120), b(10), b(1000), b(1)}},
        {func_80031AC0, func_80031910, {0, b(33.0f), b(4.0f / 3.0f), b(16.0f), b(8192.0f), b(1.0f)}},
        {func_80031E68, func_80031C90, {b(10), b(20), b(30), b(1.5f), b(1), b(2), b(3)}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> twin_args = c.args;
        std::vector<std::uint32_t> builder_args = c.args;
        // Twin and builder store the normalisation value at different addresses. With a shared one
        // the second call would overwrite the first result and the comparison after the loop would
        // prove nothing.
        if (c.twin == func_80031AC0) {
            twin_args[0] = norm;
            builder_args[0] = norm_ref;
        }
        quorix_testing::GuestCall g(rdram);
        const auto with = [](std::uint32_t m, const std::vector<std::uint32_t>& rest) {
            std::vector<std::uint32_t> all{m};
            all.insert(all.end(), rest.begin(), rest.end());
            return all;
        };
        // A braced argument list has its length fixed in the source, so the count picks the call.
        // With the matrix address, align has 5 words, perspective 7, orthographic and position 8,
        // and look-at 10. The default branch reads exactly ten, so a row with another count needs
        // its own case.
        const auto run = [&](NativeFunction fn, const std::vector<std::uint32_t>& all) {
            switch (all.size()) {
            case 5: g.call(fn, {all[0], all[1], all[2], all[3], all[4]}); break;
            case 7: g.call(fn, {all[0], all[1], all[2], all[3], all[4], all[5], all[6]}); break;
            case 8: g.call(fn, {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7]}); break;
            default:
                g.call(fn, {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7], all[8], all[9]});
                break;
            }
        };
        run(c.twin, with(fixed, twin_args));
        run(c.builder, with(ma, builder_args));
        // The builder's float matrix has to be complete before it is converted into the reference.
        g.call(func_80034340, {ma, fixed_ref});
        EXPECT_EQ(words(fixed), words(fixed_ref));
        // Two matrices left at zero would also be equal, so the result must hold something.
        EXPECT_NE(words(fixed), std::vector<std::uint32_t>(16, 0));
    }
    EXPECT_EQ(read_u16(norm), read_u16(norm_ref));
    EXPECT_NE(read_u16(norm), 0);
}

} // namespace

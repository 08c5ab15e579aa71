// The SDK's maths: square root, sine and cosine on the ROM's tables (accuracy, the unreduced and
// reduced paths, huge, infinite and NaN arguments), and the float matrix routines (identity,
// translation, point transform, normalisation, the fixed-point conversion, look-at, perspective
// and its normalisation value).
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk_math.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace tvn2;
using Matrix = std::array<float, 16>;

// The regions do not overlap: a float matrix takes 64 bytes from here, the converted matrix 64
// bytes at fixed, the three result floats 12 bytes, and norm holds one halfword.
constexpr std::uint32_t mtx = 0x80200000u;
constexpr std::uint32_t fixed = 0x80200100u;
constexpr std::uint32_t out = 0x80200200u; // three result floats
constexpr std::uint32_t norm = 0x80200300u;

class SdkMath : public quorix_testing::GuestMemoryTest {
protected:
    // The base fixture goes first, since the constants are written into its guest memory.
    // GoogleTest runs this before each test, so the tables are in place before a test patches one
    // of them.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
    }

    // The argument goes into FPR 12 and the result comes out of FPR 0 as raw bits. That lets a
    // test tell -0 from +0 and compare NaNs, which a float comparison cannot do.
    std::uint32_t f12_bits(NativeFunction fn, std::uint32_t x_bits) {
        quorix_testing::GuestCall c(rdram);
        set_fpr_u32(&c.ctx(), 12, x_bits);
        c.call(fn);
        return fpr_u32(&c.ctx(), 0);
    }
    float f12(NativeFunction fn, float x) { return f32_from_bits(f12_bits(fn, bits_of(x))); }

    // Element k lies at byte offset 4k, row after row, so a translation sits in elements 12 to 14.
    Matrix matrix(std::uint32_t at = mtx) const {
        Matrix m{};
        for (int k = 0; k < 16; ++k) {
            m[k] = read_f32(at + 4u * k);
        }
        return m;
    }
    void put_matrix(const Matrix& m, std::uint32_t at = mtx) {
        for (int k = 0; k < 16; ++k) {
            write_f32(at + 4u * k, m[k]);
        }
    }
    static std::uint32_t b(float f) { return bits_of(f); }
};

TEST_F(SdkMath, SineAndCosineFollowTheLibraryAcrossTheRange) {
    // 1.4999999 and 1.5 stand on either side of the point where the sine starts reducing its
    // argument, and the large values need many multiples of pi taken off. The reference is
    // computed in double from the float's exact value, so the rounding of the literal does not
    // count as error; the 2e-7 bound is absolute.
    for (const float x : {0.001f, 0.3f, -0.7f, 1.2f, 1.4999999f, 1.5f, -1.5f, 2.0f, 3.14159265f, -4.0f, 10.0f, 100.0f,
                          -1234.5f, 1.0e6f}) {
        EXPECT_NEAR(f12(func_80032080, x), std::sin(static_cast<double>(x)), 2e-7) << "sin " << x;
        EXPECT_NEAR(f12(func_80030E30, x), std::cos(static_cast<double>(x)), 2e-7) << "cos " << x;
    }
}

TEST_F(SdkMath, SineOfTinyArgumentsAndOfMinusZeroIsTheArgumentAndCosineOfZeroIsOne) {
    EXPECT_EQ(f12(func_80030E30, 0.0f), 1.0f);
    // For 1e-5 the cubic term is about 1.7e-16, far below half a unit in the last place of the
    // argument, so the correctly rounded sine is the argument itself.
    EXPECT_EQ(f12_bits(func_80032080, b(1e-5f)), b(1e-5f));
    // Compared as bits, because -0.0f == 0.0f would also accept a lost sign.
    EXPECT_EQ(f12_bits(func_80032080, 0x80000000u), 0x80000000u);
}

TEST_F(SdkMath, SineBelowOneAndAHalfUsesThePolynomialAloneAndAboveItReduces) {
    // Make the reduction visible: with 1 as the reciprocal of pi, 1.5 reduces by 2 pi.
    const float below = f12(func_80032080, 1.4999999f);
    // Both reference values have to be taken before the table is patched below.
    const float above = f12(func_80032080, 1.5f);
    // With the patched factor the polynomial for 1.5 sees about 1.5 - 6.283 = -4.783, far from the
    // small arguments it is made for, so the answer moves. The unreduced path must give the
    // identical float, which shows that its result does not depend on this constant.
    tvn2_test::put_f64(rdram, sine_constants.reciprocal_pi, 1.0);
    EXPECT_EQ(f12(func_80032080, 1.4999999f), below);
    EXPECT_NE(f12(func_80032080, 1.5f), above);
}

TEST_F(SdkMath, HugeInfiniteAndNanArgumentsAnswerFromEachTable) {
    // Each table gets its own marker value, so a function that read the other one's entry would
    // fail here.
    tvn2_test::put_u32(rdram, sine_constants.huge_result, 0x3F000001u);
    tvn2_test::put_u32(rdram, cosine_constants.huge_result, 0x3F000002u);
    // 2^28 with either sign and both infinities give the same table value: the argument's sign is
    // not carried into the answer.
    for (const std::uint32_t x : {b(268435456.0f), b(-268435456.0f), 0x7F800000u, 0xFF800000u}) {
        EXPECT_EQ(f12_bits(func_80032080, x), 0x3F000001u) << std::hex << x;
        EXPECT_EQ(f12_bits(func_80030E30, x), 0x3F000002u) << std::hex << x;
    }
    // A positive quiet, a negative quiet and a signalling NaN all end in one fixed bit pattern, so
    // neither the sign nor the payload of the input comes through.
    for (const std::uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u}) {
        EXPECT_EQ(f12_bits(func_80032080, nan), tvn2_test::trig_nan_bits) << std::hex << nan;
        EXPECT_EQ(f12_bits(func_80030E30, nan), tvn2_test::trig_nan_bits) << std::hex << nan;
    }
}

TEST_F(SdkMath, CosineDropsTheSignFirst) {
    for (const float x : {0.25f, 1.0f, 2.5f, 7.0f, 12345.0f}) {
        // Bit equality rather than a tolerance: both signs have to follow the same path, reduced
        // or not.
        EXPECT_EQ(f12_bits(func_80030E30, b(-x)), f12_bits(func_80030E30, b(x))) << x;
    }
}

TEST_F(SdkMath, SquareRoot) {
    EXPECT_EQ(f12(func_80030A80, 4.0f), 2.0f);
    EXPECT_TRUE(std::isnan(f12(func_80030A80, -1.0f)));
    EXPECT_EQ(f12(func_80030A80, std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    // IEEE 754 defines the square root of -0 as -0, and the bit comparison keeps that sign
    // visible.
    EXPECT_EQ(f12_bits(func_80030A80, 0x80000000u), 0x80000000u);
}

TEST_F(SdkMath, IdentityTranslationAndPointTransform) {
    quorix_testing::GuestCall c(rdram);
    // The nines make sure that the identity routine writes all sixteen elements, the zeros
    // included.
    put_matrix(Matrix{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    c.call(func_800342E0, {mtx});
    EXPECT_EQ(matrix(), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Arguments are 32-bit words, so floats are passed as their bit patterns.
    c.call(func_80034580, {mtx, b(3.0f), b(-4.0f), b(5.5f)});
    EXPECT_EQ(matrix(), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5.5f, 1}));

    // Row vector times the matrix; the fourth column (here 7s) is ignored.
    put_matrix(Matrix{1, 2, 3, 7, 4, 5, 6, 7, 7, 8, 9, 7, 10, 20, 30, 7});
    // The point counts as (1, 2, 3, 1). Against column 0 that is 1*1 + 2*4 + 3*7 + 1*10 = 40;
    // columns 1 and 2 give 56 and 72.
    c.call(func_800345E0, {mtx, b(1.0f), b(2.0f), b(3.0f), out, out + 4, out + 8});
    EXPECT_EQ(read_f32(out), 1 + 8 + 21 + 10.0f);
    EXPECT_EQ(read_f32(out + 4), 2 + 10 + 24 + 20.0f);
    EXPECT_EQ(read_f32(out + 8), 3 + 12 + 27 + 30.0f);
}

TEST_F(SdkMath, NormalisationInPlaceAndTheZeroVectorGivesNans) {
    quorix_testing::GuestCall c(rdram);
    write_f32(out, 3.0f);
    write_f32(out + 4, 0.0f);
    write_f32(out + 8, -4.0f);
    // The three components are passed by address and overwritten. The length of (3, 0, -4) is 5,
    // hence 0.6 and -0.8.
    c.call(func_80034520, {out, out + 4, out + 8});
    EXPECT_FLOAT_EQ(read_f32(out), 0.6f);
    EXPECT_EQ(read_f32(out + 4), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(out + 8), -0.8f);
    // r29 is the stack pointer: the routine must give back whatever stack it took.
    EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());

    for (int i = 0; i < 3; ++i) {
        write_f32(out + 4u * i, 0.0f);
    }
    c.call(func_80034520, {out, out + 4, out + 8});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isnan(read_f32(out + 4u * i))) << i;
    }
}

TEST_F(SdkMath, FixedPointConversionSplitsIntegerAndFractionHalves) {
    struct Case {
        float value;
        std::uint16_t integer, fraction;
    };
    // The value is scaled by 65536 and the 32-bit result is cut in two. -1.5 becomes -98304 =
    // 0xFFFE8000, so the integer half is the floor, -2, and the fraction is a positive half.
    // 40000, -40000 and NaN do not fit and give 0x80000000, the same word that -32768 reaches
    // exactly. 1/65536 is the smallest step.
    const Case cases[] = {
        {1.5f, 0x0001, 0x8000},
        {-1.5f, 0xFFFE, 0x8000},
        {40000.0f, 0x8000, 0x0000},
        {-32768.0f, 0x8000, 0x0000},
        {0.0f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0x8000, 0},
        {1.0f / 65536.0f, 0, 1},
        {-40000.0f, 0x8000, 0},
    };
    for (const Case& k : cases) {
        // The value at element 5 (odd: lower halves) and at element 10 (even: upper halves).
        Matrix m{};
        m[5] = k.value;
        m[10] = k.value;
        put_matrix(m);
        quorix_testing::GuestCall c(rdram);
        c.call(func_80034340, {mtx, fixed});
        // Element k goes to word k / 2, with the integer halves in the first 32 bytes and the
        // fractions in the last 32. Comparing the whole word also checks that the zero neighbour
        // sharing it stays zero.
        EXPECT_EQ(read_u32(fixed + 4 * 2), k.integer) << k.value; // element 5: word 2 low
        EXPECT_EQ(read_u32(fixed + 32 + 4 * 2), k.fraction) << k.value;
        EXPECT_EQ(read_u32(fixed + 4 * 5), std::uint32_t{k.integer} << 16) << k.value; // element 10: word 5 high
        EXPECT_EQ(read_u32(fixed + 32 + 4 * 5), std::uint32_t{k.fraction} << 16) << k.value;
        EXPECT_EQ(read_u32(fixed), 0u);
    }
}

TEST_F(SdkMath, LookAtBuildsOrthonormalAxesAndTheEyeTranslation) {
    // Eye (0, 100, 500) looking at (0, 100, 0) with up +y: a camera facing -z.
    quorix_testing::GuestCall c(rdram);
    // After the matrix come eye, target and up, three floats each.
    c.call(func_80030F80, {mtx, b(0.0f), b(100.0f), b(500.0f), b(0.0f), b(100.0f), b(0.0f), b(0.0f), b(1.0f), b(0.0f)});
    const Matrix m = matrix();
    // The last row is minus the eye's projection on each axis: 0, -100 and -500.
    const Matrix expected{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -100, -500, 1};
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(m[k], expected[k]) << k;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());

    // The eye equal to the target divides by a zero length: nothing guards it.
    c.call(func_80030F80, {mtx, b(1.0f), b(1.0f), b(1.0f), b(1.0f), b(1.0f), b(1.0f), b(0.0f), b(1.0f), b(0.0f)});
    EXPECT_TRUE(std::isnan(read_f32(mtx + 4 * 8)));
}

TEST_F(SdkMath, PerspectiveOfTheFixedLens) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_80031910, {mtx, norm, b(33.0f), b(4.0f / 3.0f), b(16.0f), b(8192.0f), b(1.0f)});
    const Matrix m = matrix();
    // The field of view is in degrees and its half angle is needed, hence 360: 33 degrees gives
    // 16.5, whose cotangent is about 3.376.
    const double cot = 1.0 / std::tan(33.0 * 3.14159265358979323846 / 360.0);
    EXPECT_NEAR(m[0], cot / (4.0 / 3.0), 1e-5);
    EXPECT_NEAR(m[5], cot, 1e-5);
    EXPECT_FLOAT_EQ(m[10], (16.0f + 8192.0f) / (16.0f - 8192.0f));
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], 32.0f * 8192.0f / (16.0f - 8192.0f));
    EXPECT_EQ(m[15], 0.0f);
    for (const int k : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) {
        EXPECT_EQ(m[k], 0.0f) << k;
    }
    EXPECT_EQ(read_u16(norm), 15u); // 131072 / 8208

    // A zero address for the normalisation value is accepted. The scale multiplies the whole
    // matrix, so the -1 in element 11 becomes -2.
    c.call(func_80031910, {mtx, 0, b(33.0f), b(1.0f), b(1.0f), b(3.0f), b(2.0f)});
    EXPECT_NEAR(read_f32(mtx + 4 * 10), -4.0, 1e-6); // (1 + 3) / (1 - 3) times the scale 2
    EXPECT_EQ(read_f32(mtx + 4 * 11), -2.0f);
}

TEST_F(SdkMath, PerspectiveNormalisationValue) {
    struct Case {
        float near_z, far_z;
        double numerator;
        std::uint16_t expected;
    };
    // The stored value is numerator / (near + far), truncated to its low 16 bits. A sum of 2 still
    // gives 0xFFFF, while 2.0009765625 is already divided and gives 65504. In the last row 1e10 /
    // 4 = 2500000000, whose low half is 63744.
    const Case cases[] = {
        {1.0f, 1.0f, 131072.0, 0xFFFF}, // sum not above the threshold
        {0.5f, 0.5f, 131072.0, 0xFFFF},
        {50.0f, 50.0f, 6553600.0, 1},  // quotient 65536: low half 0 becomes 1
        {1.0f, 2.0f, 131072.0, 43690}, // 43690.67 truncated
        {1.0f, 1.0f + 1.0f / 1024, 131072.0, 65504},
        {1.0f, 3.0f, 1.0e10, static_cast<std::uint16_t>(2500000000u)}, // above 2^31: biased conversion
    };
    for (const Case& k : cases) {
        tvn2_test::put_f64(rdram, perspective_norm_numerator, k.numerator);
        // The marker proves that the call stored a result; after the loop it proves that a zero
        // address leaves this halfword alone.
        write_u16(norm, 0x1234);
        quorix_testing::GuestCall c(rdram);
        c.call(func_80031910, {mtx, norm, b(33.0f), b(1.0f), b(k.near_z), b(k.far_z), b(1.0f)});
        EXPECT_EQ(read_u16(norm), k.expected) << k.near_z << " " << k.far_z;
    }
    write_u16(norm, 0x1234);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80031910, {mtx, 0, b(33.0f), b(1.0f), b(1.0f), b(2.0f), b(1.0f)});
    EXPECT_EQ(read_u16(norm), 0x1234u);
}

} // namespace

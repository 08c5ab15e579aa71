// The guest float-to-integer conversions: truncation, the invalid answers for NaN and values out
// of range, and the biased unsigned conversion.
#include "tvn2/guest_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tvn2::trunc_s32;
using tvn2::trunc_s64;
using tvn2::trunc_u32_biased;

TEST(GuestFloatConversions, SignedThirtyTwoBitTruncation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::int32_t out;
    };
    // Truncation comes before the range check, so 2147483647.9 still fits while 2147483648.0 does
    // not. -2147483649.0 must give INT32_MIN, where keeping the low 32 bits would give 2147483647.
    const Case cases[] = {
        {1.5, 1},
        {-1.5, -1},
        {-0.0, 0},
        {2147483647.9, 2147483647},
        {2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {98304.0 * 65536.0, INT32_MIN},
        {nan, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trunc_s32(c.in), c.out) << c.in;
    }
    EXPECT_EQ(trunc_s32(40000.0f * 65536.0f), INT32_MIN);
    EXPECT_EQ(trunc_s32(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
}

TEST(GuestFloatConversions, SixtyFourBitAndBiasedUnsigned) {
    EXPECT_EQ(trunc_s64(0.75), 0);
    EXPECT_EQ(trunc_s64(-1e10), -10000000000LL);
    // 2 to the 64th; keeping only the low 64 bits would give 0.
    EXPECT_EQ(trunc_s64(18446744073709551616.0), INT64_MIN);
    EXPECT_EQ(trunc_s64(std::numeric_limits<double>::quiet_NaN()), INT64_MIN);

    // From the bound up, the bound is subtracted before the signed truncation and the top bit put
    // back: 3000000000.5 leaves 852516352, which becomes 3000000000. Below it the signed result is
    // kept, so -1.0 reads as 0xFFFFFFFF.
    const double bound = 2147483648.0;
    EXPECT_EQ(trunc_u32_biased(65536.0, bound), 65536u);
    EXPECT_EQ(trunc_u32_biased(3000000000.5, bound), 3000000000u);
    EXPECT_EQ(trunc_u32_biased(-1.0, bound), 0xFFFFFFFFu);
    EXPECT_EQ(trunc_u32_biased(5000000000.0, bound), 0x80000000u); // v - bound is out of range
}

} // namespace

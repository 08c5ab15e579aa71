// Guest fixed-point matrix conversions.
#include "prism/guest_matrix.h"

#include <cstring>

namespace Prism {

namespace {

// Converts matrix elements between 16.16 fixed point and float. A guest matrix holds 16 integer
// halves followed by 16 fraction halves; the two setters replace one half of a stored element by
// returning it to fixed point, exchanging 16 bits and scaling back.
constexpr float fixedScale = 1.0f / 65536.0f;

int32_t toFixed(float v) {
    // Matrix elements of a 16.16 source always fit; saturate anything a caller stored beyond.
    const double d = static_cast<double>(v) * 65536.0;
    // The negated test also catches NaN, which must not reach the cast.
    if (!(d > -2147483648.0)) {
        return INT32_MIN;
    }
    if (d >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(d);
}

} // namespace

void matrixFromFixedPoint(const uint8_t* guestMatrix, float4x4& out) {
    uint16_t half[32];
    std::memcpy(half, guestMatrix, sizeof(half));
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // The halves of each 32-bit word are swapped in memory, so column 0 is read from half
            // 1 and column 1 from half 0.
            const int k = 4 * r + (c ^ 1);
            const int32_t integer = static_cast<int16_t>(half[k]);
            const uint32_t fraction = half[16 + k];
            // The fraction is added to the signed integer part: -2 and 0x8000 make 0xFFFE8000,
            // which is -1.5. Shifting as unsigned avoids shifting a negative value.
            const int32_t fixed = static_cast<int32_t>((static_cast<uint32_t>(integer) << 16) | fraction);
            out.m[r][c] = static_cast<float>(fixed) * fixedScale;
        }
    }
}

void setMatrixIntegerPart(float4x4& m, int row, int column, int value) {
    const uint32_t fixed = static_cast<uint32_t>(toFixed(m.m[row][column]));
    const int32_t next = static_cast<int32_t>((static_cast<uint32_t>(value) << 16) | (fixed & 0xFFFFu));
    m.m[row][column] = static_cast<float>(next) * fixedScale;
}

void setMatrixFractionPart(float4x4& m, int row, int column, int value) {
    const uint32_t fixed = static_cast<uint32_t>(toFixed(m.m[row][column]));
    // The upper half stays as it is, also for negative elements: -1.5 given the fraction 0x4000
    // becomes 0xFFFE4000, or -1.75.
    const int32_t next = static_cast<int32_t>((fixed & 0xFFFF0000u) | (static_cast<uint32_t>(value) & 0xFFFFu));
    m.m[row][column] = static_cast<float>(next) * fixedScale;
}

} // namespace Prism

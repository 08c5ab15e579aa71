// The vector unit's reciprocal and reciprocal-square-root lookup tables.
#include "rsp/rsp.h"

#include <cmath>

std::uint16_t rsp_reciprocals[512] = {};
std::uint16_t rsp_inverse_square_roots[512] = {};

void init_rsp_tables() {
    rsp_reciprocals[0] = 0xFFFF;
    for (std::uint64_t i = 1; i < 512; ++i) {
        rsp_reciprocals[i] = static_cast<std::uint16_t>((((1ull << 34) / (i + 512)) + 1) >> 8);
    }
    // Entry i is (the least b >= 2^17 with a * (b + 1)^2 >= 2^44) >> 1. The condition grows with
    // b, so the search may start a little below the square root instead of at 2^17.
    constexpr std::uint64_t limit = 1ull << 44;
    for (std::uint64_t i = 0; i < 512; ++i) {
        const std::uint64_t a = (i | 512) >> (i & 1);
        const auto estimate = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(limit / a)));
        std::uint64_t b = estimate > (1ull << 17) + 4 ? estimate - 4 : (1ull << 17);
        while (a * (b + 1) * (b + 1) < limit) {
            ++b;
        }
        rsp_inverse_square_roots[i] = static_cast<std::uint16_t>(b >> 1);
    }
}

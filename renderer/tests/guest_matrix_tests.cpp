// Guest 16.16 matrices: conversion with the halfword swap and patching of halves.
#include "prism/guest_matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The 64-byte matrix in host form from guest halfwords (integer half, then fraction half).
std::array<uint8_t, 64> hostForm(const uint16_t (&guest)[32]) {
    std::array<uint8_t, 64> bytes{};
    for (int k = 0; k < 32; k++) {
        std::memcpy(&bytes[2 * (k ^ 1)], &guest[k], 2);
    }
    return bytes;
}

} // namespace

TEST(GuestMatrix, IdentityNeedsTheHalfwordSwap) {
    uint16_t guest[32] = {};
    guest[0] = guest[5] = guest[10] = guest[15] = 1;
    const auto bytes = hostForm(guest);
    Prism::float4x4 m;
    Prism::matrixFromFixedPoint(bytes.data(), m);
    EXPECT_EQ(m, Prism::float4x4::identity());

    // Read without the swap, the ones land beside the diagonal.
    std::array<uint8_t, 64> plain{};
    std::memcpy(plain.data(), guest, 64);
    Prism::matrixFromFixedPoint(plain.data(), m);
    EXPECT_EQ(m.m[0][1], 1.0f);
    EXPECT_EQ(m.m[0][0], 0.0f);
}

TEST(GuestMatrix, NegativeFractionalElement) {
    uint16_t guest[32] = {};
    guest[6] = 0xFFFE;      // [1][2] integer half
    guest[16 + 6] = 0x8000; // fraction half
    const auto bytes = hostForm(guest);
    Prism::float4x4 m;
    Prism::matrixFromFixedPoint(bytes.data(), m);
    EXPECT_EQ(m.m[1][2], -1.5f);
}

TEST(GuestMatrix, SetHalves) {
    Prism::float4x4 m;
    m.m[0][0] = 2.25f;
    Prism::setMatrixIntegerPart(m, 0, 0, 5);
    EXPECT_EQ(m.m[0][0], 5.25f);
    m.m[0][0] = 2.25f;
    Prism::setMatrixFractionPart(m, 0, 0, 0x4000);
    EXPECT_EQ(m.m[0][0], 2.25f);
    m.m[2][3] = -0.5f;
    Prism::setMatrixIntegerPart(m, 2, 3, 1);
    EXPECT_EQ(m.m[2][3], 1.5f);
}

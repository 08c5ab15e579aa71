// Conversions of the guest's 16.16 fixed-point matrices (64 bytes in RDRAM) into float4x4.
// The input is in RDRAM's host form: 32-bit words in host order, so guest halfword k sits at
// host halfword k ^ 1.
#pragma once

#include "prism/math_types.h"

#include <cstdint>

namespace Prism {

// Fills `out` from the 64-byte matrix at `guestMatrix` (integer halves, then fraction halves).
void matrixFromFixedPoint(const uint8_t* guestMatrix, float4x4& out);

// Replaces the integer half of element [row][column] with the low 16 bits of `value`.
void setMatrixIntegerPart(float4x4& m, int row, int column, int value);

// Replaces the fraction half of element [row][column] with the low 16 bits of `value`.
void setMatrixFractionPart(float4x4& m, int row, int column, int value);

} // namespace Prism

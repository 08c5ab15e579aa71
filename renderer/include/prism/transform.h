// Stateless helpers on float4x4 shared by projection handling, frame matching and the
// inspector: tests, the split of a combined view-projection, interpolation, decomposition into
// translation, rotation, scale, skew and perspective, projection read-back, a 2D barycentric
// solve and a small random-number generator. Single precision throughout.
#pragma once

#include "prism/math_types.h"

#include <cstdint>

namespace Prism {

struct Rows3x4 {
    float4 r[3];
};

float4x4 translationMatrix(float3 t);
Rows3x4 rotationMatrixX(float angle);
Rows3x4 rotationMatrixY(float angle);
Rows3x4 upperLeft3x3(const float4x4& m);
Rows3x4 normalizeRows3x3(const Rows3x4& rows);
float trace3x3(const Rows3x4& rows);
float trace3x3(const float4x4& m);

// L1 distance over all sixteen elements.
float matrixDifference(const float4x4& a, const float4x4& b);

// Column 3 is (0, 0, 0, 1) exactly.
bool isAffine(const float4x4& m);
// Exactly the identity.
bool isIdentity(const float4x4& m);
// A projection whose [3][3] is neither 0 nor 1 (within 1e-6) carries a view matrix in it.
bool isCombinedProjection(const float4x4& m);

// Splits combined = view x projection; falls back to (identity, combined) when the split
// produces NaNs.
void splitViewProjection(const float4x4& combined, float4x4& view, float4x4& projection);

float4x4 lerpMatrix(const float4x4& a, const float4x4& b, float t);
float4x4 lerpTransform(const float4x4& from, const float4x4& to, bool translation, bool linear, bool column3, float t);

// Fails (writing nothing) when [3][3] or the upper 3x3 is singular.
bool decomposeTransform(const float4x4& m, float4& rotation, float4& scale, float4& skew, float4& translation,
                        float4& perspective, bool& flipped);

struct DecomposedTransform {
    float4 rotation;
    float4 scale;
    float4 skew;
    float4 translation;
    float4 perspective;
    bool flipped = false;
    bool valid = false;

    DecomposedTransform() = default;
    explicit DecomposedTransform(const float4x4& m);
};

float4x4 composeTransform(float4 rotation, float4 scale, float4 skew, float4 translation, float4 perspective);

DecomposedTransform interpolateDecomposedTransform(const DecomposedTransform& from, const DecomposedTransform& to,
                                                   float t, bool translation, bool rotation, bool scale, bool skew,
                                                   bool perspective, bool slerp);

float projectionNearPlane(const float4x4& projection);
float projectionFarPlane(const float4x4& projection);
// Vertical field of view in radians.
float projectionFieldOfView(const float4x4& projection);

// (u, v, 0, 0) with p = a + u (b - a) + v (c - a); only x and y of the inputs are used.
float4 barycentric2D(float4 p, float4 a, float4 b, float4 c);

// Linear congruential generator.
struct Random {
    uint32_t state = 0;
    // A float in [0, 1) with 24 bits of the new state.
    float nextFloat();
};

} // namespace Prism

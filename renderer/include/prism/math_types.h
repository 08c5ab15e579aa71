// Small vector and matrix types shared by the renderer and the records it hands to shaders.
// Matrices are row-vector style: a point is transformed as p' = p x M, so A x B applies A first.
#pragma once

#include <cstdint>

namespace Prism {

struct float2 {
    float x = 0.0f, y = 0.0f;
};

struct float3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct float4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

static_assert(sizeof(float2) == 8 && sizeof(float3) == 12 && sizeof(float4) == 16);

inline float4 operator+(float4 a, float4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline float4 operator-(float4 a, float4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline float4 operator*(float4 a, float4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline float4 operator*(float4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float dot4(float4 a, float4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Sixteen floats stored row after row; m[r][c] is row r, column c.
struct float4x4 {
    float m[4][4] = {};

    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }

    static float4x4 identity();
    static float4x4 zero() { return {}; }

    float4 row(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    void setRow(int r, float4 v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = v.w;
    }
    bool isZero() const;
    bool operator==(const float4x4& o) const;
};

static_assert(sizeof(float4x4) == 64);

// Matrix product: (a x b)[r][c] = sum over k of a[r][k] b[k][c].
float4x4 operator*(const float4x4& a, const float4x4& b);

// Row vector times matrix.
float4 operator*(float4 p, const float4x4& m);

float determinant(const float4x4& m);

// General inverse by cofactors over the determinant; a singular matrix gives infinities or NaNs.
float4x4 inverse(const float4x4& m);

} // namespace Prism

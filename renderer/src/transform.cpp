// Matrix tests, splitting, interpolation, decomposition and projection read-back.
#include "prism/transform.h"

#include <algorithm>
#include <cmath>

namespace Prism {

namespace {

// Builds, tests, splits, blends and decomposes 4x4 matrices that act on row vectors, so
// translation sits in row 3 and perspective in column 3. decomposeTransform breaks a matrix into
// scale, skew, rotation, translation and perspective, interpolateDecomposedTransform blends two
// such sets, and composeTransform multiplies the parts back together. The three share one skew and
// quaternion convention and must change together. The projection helpers recover near, far and
// field of view from matrix elements.
constexpr float epsilon = 1.1920929e-7f;

struct Vec3 {
    float v[3];
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
};

float dot3(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float length3(const Vec3& a) {
    return std::sqrt(dot3(a, a));
}
Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}
void scale3(Vec3& a, float s) {
    for (int i = 0; i < 3; i++) {
        a[i] *= s;
    }
}
void divide3(Vec3& a, float s) {
    for (int i = 0; i < 3; i++) {
        a[i] /= s;
    }
}
// a -= s x b
void subtractScaled3(Vec3& a, const Vec3& b, float s) {
    for (int i = 0; i < 3; i++) {
        a[i] -= s * b[i];
    }
}

} // namespace

float4x4 translationMatrix(float3 t) {
    float4x4 m = float4x4::identity();
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    return m;
}

// The rows hold the matrix for column vectors: the sine in row 1 is negative, the transpose of
// what composeTransform builds for the same turn about x.
Rows3x4 rotationMatrixX(float a) {
    Rows3x4 r{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    r.r[1].y = std::cos(a);
    r.r[1].z = -std::sin(a);
    r.r[2].y = std::sin(a);
    r.r[2].z = std::cos(a);
    return r;
}

Rows3x4 rotationMatrixY(float a) {
    Rows3x4 r{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    r.r[0].x = std::cos(a);
    r.r[0].z = std::sin(a);
    r.r[2].x = -std::sin(a);
    r.r[2].z = std::cos(a);
    return r;
}

Rows3x4 upperLeft3x3(const float4x4& m) {
    Rows3x4 r;
    for (int i = 0; i < 3; i++) {
        r.r[i] = {m.m[i][0], m.m[i][1], m.m[i][2], 0.0f};
    }
    return r;
}

Rows3x4 normalizeRows3x3(const Rows3x4& rows) {
    Rows3x4 r;
    for (int i = 0; i < 3; i++) {
        const float4 v = rows.r[i];
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        r.r[i] = {v.x / len, v.y / len, v.z / len, v.w / len};
    }
    return r;
}

float trace3x3(const Rows3x4& rows) {
    return rows.r[0].x + rows.r[1].y + rows.r[2].z;
}
float trace3x3(const float4x4& m) {
    return m.m[0][0] + m.m[1][1] + m.m[2][2];
}

float matrixDifference(const float4x4& a, const float4x4& b) {
    float sum = 0.0f;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            sum += std::fabs(a.m[r][c] - b.m[r][c]);
        }
    }
    return sum;
}

bool isAffine(const float4x4& m) {
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

bool isIdentity(const float4x4& m) {
    return m == float4x4::identity();
}

// A plain perspective matrix has 0 in the last element and an orthographic one has 1. A value at
// least 1e-6 away from both, such as -5, is taken as a view multiplied in.
bool isCombinedProjection(const float4x4& m) {
    return std::fabs(m.m[3][3]) >= 1e-6f && std::fabs(1.0f - m.m[3][3]) >= 1e-6f;
}

// Solves M = V x P for a perspective P whose last column is 0, 0, -1, 0. That column makes column
// 3 of M the negated column 2 of V, and the remaining elements follow from it.
void splitViewProjection(const float4x4& M, float4x4& V, float4x4& P) {
    V = float4x4::identity();
    P = float4x4::identity();
    P.m[2][3] = -1.0f;
    P.m[3][3] = 0.0f;
    for (int r = 0; r < 4; r++) {
        V.m[r][2] = -M.m[r][3];
    }
    P.m[2][2] = M.m[0][2] / -M.m[0][3];
    P.m[3][2] = M.m[3][2] - P.m[2][2] * V.m[3][2];
    P.m[0][0] = std::sqrt(M.m[0][0] * M.m[0][0] + M.m[1][0] * M.m[1][0] + M.m[2][0] * M.m[2][0]);
    P.m[1][1] = std::sqrt(M.m[0][1] * M.m[0][1] + M.m[1][1] * M.m[1][1] + M.m[2][1] * M.m[2][1]);
    for (int r = 0; r < 4; r++) {
        V.m[r][0] = M.m[r][0] / P.m[0][0];
        V.m[r][1] = M.m[r][1] / P.m[1][1];
    }
    bool nan = false;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            nan = nan || std::isnan(V.m[r][c]) || std::isnan(P.m[r][c]);
        }
    }
    // A view with 0 in both M[0][2] and M[0][3] gives 0 / 0 above. The whole matrix then goes into
    // P with an identity V, so V x P is still M.
    if (nan) {
        V = float4x4::identity();
        P = M;
    }
}

float4x4 lerpMatrix(const float4x4& a, const float4x4& b, float t) {
    float4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            r.m[i][j] = a.m[i][j] + (b.m[i][j] - a.m[i][j]) * t;
        }
    }
    return r;
}

// Starts from the target, so a group whose flag is off jumps straight to its value in to. linear
// covers the upper 3x3, translation the first three elements of row 3, and column3 the last
// column.
float4x4 lerpTransform(const float4x4& from, const float4x4& to, bool translation, bool linear, bool column3, float t) {
    float4x4 r = to;
    const auto lerpXYZ = [&](int row) {
        for (int c = 0; c < 3; c++) {
            r.m[row][c] = from.m[row][c] + (to.m[row][c] - from.m[row][c]) * t;
        }
    };
    if (linear) {
        for (int row = 0; row < 3; row++) {
            lerpXYZ(row);
        }
    }
    if (translation) {
        lerpXYZ(3);
    }
    if (column3) {
        for (int row = 0; row < 4; row++) {
            r.m[row][3] = from.m[row][3] + (to.m[row][3] - from.m[row][3]) * t;
        }
    }
    return r;
}

// Returns false without writing the outputs when the last element or the determinant is too close
// to 0. The determinant limit is absolute: a uniform scale of 0.004 has 6.4e-8 and is refused.
bool decomposeTransform(const float4x4& M, float4& rotation, float4& scale, float4& skew, float4& translation,
                        float4& perspective, bool& flipped) {
    if (std::fabs(M.m[3][3]) < epsilon) {
        return false;
    }
    float4x4 L;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            L.m[r][c] = M.m[r][c] / M.m[3][3];
        }
    }
    float4x4 P = L;
    P.m[0][3] = P.m[1][3] = P.m[2][3] = 0.0f;
    P.m[3][3] = 1.0f;
    if (std::fabs(determinant(P)) < epsilon) {
        return false;
    }

    float4 persp{0.0f, 0.0f, 0.0f, 1.0f};
    if (!(std::fabs(L.m[0][3]) < epsilon && std::fabs(L.m[1][3]) < epsilon && std::fabs(L.m[2][3]) < epsilon)) {
        const float4 rhs{L.m[0][3], L.m[1][3], L.m[2][3], L.m[3][3]};
        // Column 3 is the affine part times the perspective vector, so the inverse of the affine
        // part recovers that vector.
        const float4x4 Q = inverse(P);
        for (int i = 0; i < 4; i++) {
            persp[i] = Q.m[i][0] * rhs[0] + Q.m[i][1] * rhs[1] + Q.m[i][2] * rhs[2] + Q.m[i][3] * rhs[3];
        }
    }

    Vec3 row[3];
    for (int i = 0; i < 3; i++) {
        row[i] = {{L.m[i][0], L.m[i][1], L.m[i][2]}};
    }
    float4 sc, sk;
    // Gram-Schmidt on the rows: the part of a later row along an earlier axis becomes skew. Rows
    // (2, 0, 0) and (3, 4, 0) give scales 2 and 4 and skew.z 3 / 4 = 0.75. The division by the
    // row's own scale is needed because composeTransform applies scale first.
    sc.x = length3(row[0]);
    divide3(row[0], sc.x);
    sk.z = dot3(row[0], row[1]);
    subtractScaled3(row[1], row[0], sk.z);
    sc.y = length3(row[1]);
    divide3(row[1], sc.y);
    sk.z /= sc.y;
    sk.y = dot3(row[0], row[2]);
    subtractScaled3(row[2], row[0], sk.y);
    sk.x = dot3(row[1], row[2]);
    subtractScaled3(row[2], row[1], sk.x);
    sc.z = length3(row[2]);
    divide3(row[2], sc.z);
    sk.y /= sc.z;
    sk.x /= sc.z;

    // A negative triple product means mirrored axes, which a quaternion cannot express. Negating
    // the three scales and the three axes together leaves their products, and so the matrix,
    // unchanged.
    const bool flip = dot3(row[0], cross3(row[1], row[2])) < 0.0f;
    if (flip) {
        sc.x = -sc.x;
        sc.y = -sc.y;
        sc.z = -sc.z;
        for (auto& r : row) {
            scale3(r, -1.0f);
        }
    }

    float4 q;
    const float T = row[0][0] + row[1][1] + row[2][2];
    if (T > 0.0f) {
        // Here s is twice w, so k is 1 / (4w). The identity has T = 3, giving s = 2, w = 1 and k =
        // 0.25.
        const float s = std::sqrt(T + 1.0f);
        q.w = s / 2.0f;
        const float k = 0.5f / s;
        q.x = k * (row[1][2] - row[2][1]);
        q.y = k * (row[2][0] - row[0][2]);
        q.z = k * (row[0][1] - row[1][0]);
    } else {
        // With a trace of 0 or less, w may be near 0, so the largest diagonal element picks the
        // component to divide by. A half turn about x has the diagonal 1, -1, -1: i is 0, s is 2
        // and q.x is 1.
        int i = 0;
        if (row[1][1] > row[0][0]) {
            i = 1;
        }
        if (row[2][2] > row[i][i]) {
            i = 2;
        }
        const int j = (i + 1) % 3;
        const int k2 = (j + 1) % 3;
        const float s = std::sqrt(row[i][i] - row[j][j] - row[k2][k2] + 1.0f);
        q[i] = s / 2.0f;
        const float k = 0.5f / s;
        q[j] = k * (row[i][j] + row[j][i]);
        q[k2] = k * (row[i][k2] + row[k2][i]);
        q.w = k * (row[j][k2] - row[k2][j]);
    }

    rotation = q;
    scale = sc;
    skew = sk;
    translation = {L.m[3][0], L.m[3][1], L.m[3][2], 0.0f};
    perspective = persp;
    flipped = flip;
    return true;
}

DecomposedTransform::DecomposedTransform(const float4x4& m) {
    valid = decomposeTransform(m, rotation, scale, skew, translation, perspective, flipped);
}

float4x4 composeTransform(float4 q, float4 scale, float4 skew, float4 translation, float4 perspective) {
    float4x4 Pm = float4x4::identity();
    Pm.m[0][3] = perspective.x;
    Pm.m[1][3] = perspective.y;
    Pm.m[2][3] = perspective.z;
    Pm.m[3][3] = perspective.w;
    const float4x4 T = translationMatrix({translation.x, translation.y, translation.z});

    float4x4 R = float4x4::identity();
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    R.m[0][0] = 1 - 2 * (y * y + z * z);
    R.m[0][1] = 2 * (x * y + w * z);
    R.m[0][2] = 2 * (x * z - w * y);
    R.m[1][0] = 2 * (x * y - w * z);
    R.m[1][1] = 1 - 2 * (x * x + z * z);
    R.m[1][2] = 2 * (y * z + w * x);
    R.m[2][0] = 2 * (x * z + w * y);
    R.m[2][1] = 2 * (y * z - w * x);
    R.m[2][2] = 1 - 2 * (x * x + y * y);

    float4x4 S = float4x4::identity();
    S.m[0][0] = scale.x;
    S.m[1][1] = scale.y;
    S.m[2][2] = scale.z;

    float4x4 M = S;
    // The order z, y, x keeps the skews independent: with x before z, row 2 would also pick up
    // skew.x times skew.z along row 0.
    if (skew.z != 0.0f) {
        float4x4 K = float4x4::identity();
        K.m[1][0] = skew.z;
        M = M * K;
    }
    if (skew.y != 0.0f) {
        float4x4 K = float4x4::identity();
        K.m[2][0] = skew.y;
        M = M * K;
    }
    if (skew.x != 0.0f) {
        float4x4 K = float4x4::identity();
        K.m[2][1] = skew.x;
        M = M * K;
    }
    return M * R * T * Pm;
}

DecomposedTransform interpolateDecomposedTransform(const DecomposedTransform& from, const DecomposedTransform& to,
                                                   float t, bool translation, bool rotation, bool scale, bool skew,
                                                   bool perspective, bool slerp) {
    DecomposedTransform r = to;
    r.flipped = false;
    r.valid = true;
    const float4 t3{t, t, t, 0.0f};
    const float4 t4{t, t, t, t};
    if (translation) {
        r.translation = from.translation + (to.translation - from.translation) * t3;
    }
    if (scale) {
        r.scale = from.scale + (to.scale - from.scale) * t3;
    }
    if (skew) {
        r.skew = from.skew + (to.skew - from.skew) * t3;
    }
    if (perspective) {
        r.perspective = from.perspective + (to.perspective - from.perspective) * t4;
    }
    if (rotation) {
        const float d = dot4(from.rotation, to.rotation);
        float4 u = to.rotation;
        float c = d;
        // q and -q are the same rotation; the sign with the positive dot product turns the shorter
        // way.
        if (!(d > 0.0f)) {
            u = to.rotation * -1.0f;
            c = dot4(from.rotation, u);
        }
        float weight = t;
        if (slerp) {
            // Rounding can put the dot product of two unit quaternions just past 1, where acos
            // gives NaN.
            c = std::clamp(c, -1.0f, 1.0f);
            const float theta = std::acos(c);
            const float s = std::sin(theta);
            weight = s == 0.0f ? t : std::sin(t * theta) / s;
        }
        const float4 q = from.rotation + (u - from.rotation) * weight;
        const float len = std::sqrt(dot4(q, q));
        r.rotation = q * (1.0f / len);
    }
    return r;
}

// Solves clip z = -w, the near plane of a -1 to 1 depth range. For near 1 and far 3, m[2][2] is
// -2, m[2][3] is -1 and m[3][2] is -3, so -3 / -3 = 1. The limit is the first argument of
// std::max, so a NaN quotient yields the limit.
float projectionNearPlane(const float4x4& m) {
    return std::max(1e-5f, (m.m[3][2] + m.m[3][3]) / (m.m[2][2] + m.m[2][3]));
}

float projectionFarPlane(const float4x4& m) {
    return std::max(1e-4f, (m.m[3][2] - m.m[3][3]) / (m.m[2][2] - m.m[2][3]));
}

// The full vertical angle in radians: m[1][1] is the cotangent of half of it, so 1 gives 90
// degrees. An orthographic matrix has m[2][3] = 0 and gets the floor of 0.01.
float projectionFieldOfView(const float4x4& m) {
    return std::max(0.01f, 2.0f * std::atan(-m.m[2][3] / m.m[1][1]));
}

// x and y are the weights of b and c, and a has the rest. For a (0, 0), b (4, 0), c (0, 4) and p
// (1, 2), D is 16 and the weights are 0.25 and 0.5. The corners must not lie on one line.
float4 barycentric2D(float4 p, float4 a, float4 b, float4 c) {
    const auto cross = [](float x1, float y1, float x2, float y2) { return x1 * y2 - y1 * x2; };
    const float bx = b.x - a.x, by = b.y - a.y;
    const float cx = c.x - a.x, cy = c.y - a.y;
    const float px = p.x - a.x, py = p.y - a.y;
    const float D = cross(bx, by, cx, cy);
    return {cross(px, py, cx, cy) / D, cross(bx, by, px, py) / D, 0.0f, 0.0f};
}

float Random::nextFloat() {
    // A linear congruential step. The low 24 bits fit a float exactly, so the result stays in [0,
    // 1) and cannot round up to 1: state 0 gives 7271263 / 16777216, about 0.433.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

} // namespace Prism

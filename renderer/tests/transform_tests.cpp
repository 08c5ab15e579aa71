// Matrix tests, the view-projection split, decomposition and composition, interpolation,
// projection read-back, the barycentric solve and the random generator.
#include "prism/transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Prism;

namespace {

float4x4 perspective(float fovY, float aspect, float nearZ, float farZ) {
    // Row-vector convention, clip z from -w at the near plane to +w at the far plane.
    const float f = 1.0f / std::tan(fovY / 2.0f);
    float4x4 m;
    m.m[0][0] = f / aspect;
    m.m[1][1] = f;
    m.m[2][2] = (farZ + nearZ) / (nearZ - farZ);
    m.m[2][3] = -1.0f;
    m.m[3][2] = 2.0f * farZ * nearZ / (nearZ - farZ);
    return m;
}

void expectNear(const float4x4& a, const float4x4& b, float tolerance) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "[" << r << "][" << c << "]";
        }
    }
}

} // namespace

TEST(Transform, MatrixTests) {
    float4x4 m = float4x4::identity();
    EXPECT_TRUE(isAffine(m));
    EXPECT_TRUE(isIdentity(m));
    m.m[3][0] = 2.0f;
    EXPECT_TRUE(isAffine(m));
    EXPECT_FALSE(isIdentity(m));
    struct Case {
        float w33;
        bool combined;
    } cases[] = {{0.5f, true}, {0.0f, false}, {1.0f, false}, {5e-7f, false}, {1.0f - 5e-7f, false}};
    for (const Case& c : cases) {
        float4x4 p;
        p.m[3][3] = c.w33;
        EXPECT_EQ(isCombinedProjection(p), c.combined) << c.w33;
    }
}

TEST(Transform, SplitViewProjectionRecoversParts) {
    float4x4 view = float4x4::identity();
    const Rows3x4 turn = rotationMatrixY(0.5f);
    for (int r = 0; r < 3; r++) {
        view.setRow(r, turn.r[r]);
    }
    view.m[3][0] = 3.0f;
    view.m[3][1] = -2.0f;
    view.m[3][2] = -10.0f;
    const float4x4 proj = perspective(1.0f, 1.0f, 1.0f, 100.0f);
    float4x4 V, P;
    splitViewProjection(view * proj, V, P);
    expectNear(V * P, view * proj, 1e-4f);
    EXPECT_NEAR(P.m[0][0], proj.m[0][0], 1e-5f);
    EXPECT_NEAR(V.m[3][0], 3.0f, 1e-4f);
    EXPECT_NEAR(P.m[2][2], proj.m[2][2], 1e-5f);
}

TEST(Transform, SplitFallsBackOnNaN) {
    float4x4 m = float4x4::identity();
    m.m[0][2] = 0.0f;
    m.m[0][3] = 0.0f;
    m.m[3][3] = 0.5f;
    float4x4 V, P;
    splitViewProjection(m, V, P);
    EXPECT_EQ(V, float4x4::identity());
    EXPECT_EQ(P, m);
}

TEST(Transform, DecomposeFailures) {
    float4 r, s, k, t, p;
    bool flipped = true;
    float4x4 m = float4x4::identity();
    m.m[3][3] = 0.0f;
    EXPECT_FALSE(decomposeTransform(m, r, s, k, t, p, flipped));
    float4x4 singular = float4x4::identity();
    singular.m[1][1] = 0.0f;
    EXPECT_FALSE(decomposeTransform(singular, r, s, k, t, p, flipped));
    EXPECT_TRUE(flipped); // nothing was written
}

TEST(Transform, DecomposeUniformScaleAndTranslation) {
    float4x4 m = float4x4::identity();
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 2.0f;
    m.m[3][0] = 1.0f;
    m.m[3][1] = 2.0f;
    m.m[3][2] = 3.0f;
    const DecomposedTransform d(m);
    ASSERT_TRUE(d.valid);
    EXPECT_FALSE(d.flipped);
    EXPECT_FLOAT_EQ(d.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(d.scale.z, 2.0f);
    EXPECT_FLOAT_EQ(d.skew.x, 0.0f);
    EXPECT_FLOAT_EQ(d.rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(d.rotation.x, 0.0f);
    EXPECT_FLOAT_EQ(d.translation.z, 3.0f);
    EXPECT_FLOAT_EQ(d.perspective.w, 1.0f);
    expectNear(composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective), m, 1e-5f);
}

TEST(Transform, MirrorDecomposesFlippedAndComposesBack) {
    float4x4 m = float4x4::identity();
    m.m[0][0] = -1.0f;
    const DecomposedTransform d(m);
    ASSERT_TRUE(d.valid);
    EXPECT_TRUE(d.flipped);
    EXPECT_FLOAT_EQ(d.scale.x, -1.0f);
    EXPECT_FLOAT_EQ(d.scale.y, -1.0f);
    EXPECT_FLOAT_EQ(d.scale.z, -1.0f);
    // A half turn: one unit component, w 0.
    EXPECT_NEAR(std::fabs(d.rotation.x) + std::fabs(d.rotation.y) + std::fabs(d.rotation.z), 1.0f, 1e-6f);
    EXPECT_NEAR(d.rotation.w, 0.0f, 1e-6f);
    expectNear(composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective), m, 1e-5f);
}

TEST(Transform, ComposeRoundTripWithRotationAndSkew) {
    float4x4 m = float4x4::identity();
    const Rows3x4 rot = rotationMatrixX(0.7f);
    for (int r = 0; r < 3; r++) {
        m.setRow(r, rot.r[r]);
    }
    m.m[1][0] += 0.3f; // skew
    m.m[3][1] = 5.0f;
    const DecomposedTransform d(m);
    ASSERT_TRUE(d.valid);
    expectNear(composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective), m, 1e-5f);
}

TEST(Transform, InterpolateOppositeQuaternionsKeepsRotation) {
    DecomposedTransform a(float4x4::identity());
    DecomposedTransform b = a;
    const float s = std::sqrt(0.5f);
    a.rotation = {s, 0.0f, 0.0f, s};
    b.rotation = {-s, 0.0f, 0.0f, -s};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        for (bool slerp : {false, true}) {
            const DecomposedTransform r = interpolateDecomposedTransform(a, b, t, true, true, true, true, true, slerp);
            EXPECT_NEAR(r.rotation.x, s, 1e-5f);
            EXPECT_NEAR(r.rotation.w, s, 1e-5f);
            EXPECT_TRUE(r.valid);
        }
    }
}

TEST(Transform, LerpTransformSelectsParts) {
    float4x4 from = float4x4::zero();
    float4x4 to = float4x4::identity();
    to.m[3][0] = 4.0f;
    const float4x4 r = lerpTransform(from, to, true, false, false, 0.5f);
    EXPECT_EQ(r.m[3][0], 2.0f);
    EXPECT_EQ(r.m[0][0], 1.0f); // linear part not selected
    EXPECT_EQ(r.m[3][3], 1.0f); // w kept from `to`
    EXPECT_EQ(lerpMatrix(from, to, 0.5f).m[1][1], 0.5f);
    EXPECT_EQ(matrixDifference(from, to), 8.0f);
}

TEST(Transform, ProjectionReadBack) {
    const float4x4 p = perspective(1.2f, 1.333f, 0.001f, 500.0f);
    EXPECT_NEAR(projectionNearPlane(p), 0.001f, 1e-5f);
    EXPECT_NEAR(projectionFarPlane(perspective(1.2f, 1.333f, 0.5f, 500.0f)), 500.0f, 0.5f);
    EXPECT_NEAR(projectionFieldOfView(p), 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(projectionNearPlane(perspective(1.2f, 1.0f, 1e-7f, 10.0f)), 1e-5f);
}

TEST(Transform, BarycentricAndRandom) {
    const float4 a{1, 1, 0, 0}, b{5, 1, 0, 0}, c{1, 7, 0, 0};
    const float4 atA = barycentric2D(a, a, b, c);
    EXPECT_EQ(atA.x, 0.0f);
    EXPECT_EQ(atA.y, 0.0f);
    const float4 atC = barycentric2D(c, a, b, c);
    EXPECT_EQ(atC.x, 0.0f);
    EXPECT_EQ(atC.y, 1.0f);

    Random random;
    EXPECT_EQ(random.nextFloat(), static_cast<float>(0x6EF35F) / 16777216.0f);
    for (int i = 0; i < 100; i++) {
        const float v = random.nextFloat();
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

// Transform motion: the automatic translation decision, the component modes and interpolation.
#include "prism/motion/transform_motion.h"

#include <gtest/gtest.h>

#include <cmath>

using Prism::float4;
using Prism::float4x4;
using Prism::TransformMotion;

namespace {

// The translation sits in row 3, the row-vector layout the other tests here rely on when they
// write `m[3][1]`.
float4x4 translated(float x, float y, float z) {
    float4x4 m = float4x4::identity();
    m.setRow(3, {x, y, z, 1.0f});
    return m;
}

void expectNear(const float4x4& a, const float4x4& b, float tolerance) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
        }
    }
}

} // namespace

TEST(TransformMotion, AutomaticTranslation) {
    // Each row gives the step of the previous frame and that of the current one. Going onwards, 12
    // is refused after a step of 1 but accepted after a step of 2, where ten steps make 20.
    // Reversed after a step of 10, the limit is 10 x 1e-5 = 1e-4, so 5e-5 passes and 2e-4 does
    // not.
    struct Case {
        const char* what;
        float lastStep; // along x; negative steps below reverse it
        float step;
        uint8_t expected;
    } cases[] = {
        {"after a zero step, tiny", 0.0f, 4e-6f, 1}, {"after a zero step, small", 0.0f, 6e-6f, 0},
        {"onwards, under 5 units", 1.0f, 4.0f, 1},   {"onwards, under ten steps", 1.0f, 8.0f, 1},
        {"onwards, too far", 1.0f, 12.0f, 0},        {"onwards, under ten larger steps", 2.0f, 12.0f, 1},
        {"reversed, tiny", 1.0f, -4e-6f, 1},         {"reversed, under 1e-5 steps", 10.0f, -5e-5f, 1},
        {"reversed, beyond", 10.0f, -2e-4f, 0},
    };
    for (const Case& c : cases) {
        TransformMotion motion;
        motion.reset();
        // Set after the reset, so that the decision sees exactly this previous step.
        motion.lastDelta = {c.lastStep, 0.0f, 0.0f, 0.0f};
        motion.decideTranslation(translated(3, 0, 0), translated(3 + c.step, 0, 0), 2);
        EXPECT_EQ(motion.translation, c.expected) << c.what;
        // The decision also stores the new step for the next frame. The expected value repeats the
        // float subtraction, because adding a step such as 4e-6 to 3 rounds it.
        EXPECT_FLOAT_EQ(motion.lastDelta.x, (3 + c.step) - 3.0f) << c.what;
    }
    TransformMotion fixed;
    fixed.lastDelta = {1, 2, 3, 0};
    // Mode 1 interpolates whatever the distance, here 100 units, and clears the remembered step
    // instead of storing it.
    fixed.decideTranslation(translated(0, 0, 0), translated(100, 0, 0), 1);
    EXPECT_EQ(fixed.translation, 1);
    EXPECT_EQ(fixed.lastDelta.x, 0.0f);
}

TEST(TransformMotion, ComponentModes) {
    // The first three fields are the requested modes, the last three the results. In these rows 0
    // and 1 pass straight through, while 2 yields 1 when all three are 2 and 0 when it is mixed
    // with fixed modes.
    struct Case {
        uint8_t rot, sca, skew, rotation, scale, skewOut;
    } cases[] = {
        {2, 2, 2, 1, 1, 1},
        {1, 2, 2, 1, 0, 0},
        {1, 1, 0, 1, 1, 0},
        {0, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        TransformMotion m;
        m.decideRotation(c.rot, c.sca, c.skew);
        EXPECT_EQ(m.rotation, c.rotation);
        EXPECT_EQ(m.scale, c.scale);
        EXPECT_EQ(m.skew, c.skewOut);
    }
    TransformMotion p;
    // For perspective, mode 2 resolves to 0, and the second call replaces the earlier decision.
    p.decidePerspective(2);
    EXPECT_EQ(p.perspective, 0);
    p.decidePerspective(1);
    EXPECT_EQ(p.perspective, 1);
}

TEST(TransformMotion, DecompositionsAlternateAndInterpolate) {
    const float4x4 previous = translated(0, 0, 0);
    const float4x4 current = translated(10, 0, 0);
    TransformMotion m;
    m.reset();
    m.translation = m.rotation = m.scale = 1;
    // The older matrix goes in first, since the slots are filled in turn. After two stores the
    // index is back at 0.
    m.storeDecomposition(previous, 1);
    m.storeDecomposition(current, 1);
    EXPECT_EQ(m.slotIndex, 0);
    float4x4 out;
    // Halfway from x = 0 to x = 10 gives 5; weight 1 must reproduce the current matrix.
    expectNear(m.interpolate(out, 0.5f, previous, current, true), translated(5, 0, 0), 1e-5f);
    expectNear(m.interpolate(out, 1.0f, previous, current, true), current, 1e-5f);
}

TEST(TransformMotion, OppositeDeterminantsTakeTheNearestHalfTurn) {
    float4x4 previous = float4x4::identity();
    float4x4 current = float4x4::identity();
    current.m[0][0] = -1.0f; // mirrored in x
    current.m[3][1] = 4.0f;
    TransformMotion m;
    m.reset();
    m.translation = m.rotation = m.scale = 1;
    m.storeDecomposition(previous, 1);
    m.storeDecomposition(current, 1);
    // Makes sure the setup reaches the mirrored case: one determinant is 1, the other -1, so just
    // one slot is marked as flipped.
    ASSERT_NE(m.slots[0].flipped, m.slots[1].flipped);
    float4x4 out;
    // The turned older decomposition still composes to the previous matrix.
    expectNear(m.interpolate(out, 0.0f, previous, current, true), previous, 1e-4f);
    expectNear(m.interpolate(out, 1.0f, previous, current, true), current, 1e-4f);
}

TEST(TransformMotion, OtherDecomposeModesUseMatrixInterpolation) {
    float4x4 previous = translated(0, 2, 0);
    float4x4 current = translated(8, 2, 0);
    // A shear term, so the matrices differ in more than their translation.
    current.m[0][1] = 0.5f;
    for (uint8_t mode : {0, 2}) {
        TransformMotion m;
        m.reset();
        m.translation = m.rotation = m.scale = m.skew = 1;
        m.storeDecomposition(previous, mode);
        m.storeDecomposition(current, mode);
        float4x4 out;
        m.interpolate(out, 0.25f, previous, current, true);
        // Exact equality, not a tolerance: for these modes the result has to be that of the matrix
        // path itself. The mode is cast because a uint8_t would print as a character.
        EXPECT_EQ(out, Prism::lerpTransform(previous, current, true, true, false, 0.25f)) << int(mode);
    }
}

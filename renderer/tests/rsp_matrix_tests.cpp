// RSP addressing, matrix stacks, matrix inserts, corrections and viewports.
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

namespace {
// Flags for matrix(). Without load the matrix is multiplied onto the current one, without
// projection it goes to the model stack, and without push it replaces the top level.
constexpr uint8_t projection = 0x1, load = 0x2, push = 0x4;
} // namespace

TEST_F(StateTest, SegmentedAddresses) {
    rsp().setSegment(0, 0x100);
    rsp().setSegment(6, 0x2000);
    // The segment comes from the low four bits of the top byte: 0x06000010 adds 0x10 to the base
    // of segment 6, and 0x80123456 uses segment 0. With extended addressing, an address with the
    // top bit set passes through unchanged.
    EXPECT_EQ(rsp().fromSegmented(0x06000010), 0x2010u);
    EXPECT_EQ(rsp().fromSegmented(0x80123456), 0x100u + 0x123456u);
    state->setExtendedAddressing(true);
    EXPECT_EQ(rsp().fromSegmented(0x80123456), 0x80123456u);
    EXPECT_EQ(rsp().fromSegmentedMasked(0x80123456), 0x00123456u);
    state->setExtendedAddressing(false);
    // Outside extended addressing the masked form also rounds down to 8 bytes, so 0x200F becomes
    // 0x2008. The extended result above keeps its low bits.
    EXPECT_EQ(rsp().fromSegmentedMasked(0x0600000F), 0x2008u);
}

TEST_F(StateTest, ProjectionLoadSplitsCombinedMatrices) {
    struct Case {
        float w33;
        bool split;
    } cases[] = {{0.5f, true}, {0.0f, false}, {1.0f, false}};
    // A last element other than 0 or 1 marks a projection that already has a view multiplied in,
    // and 0.5 triggers the split. Otherwise the view part stays identity and the projection part
    // equals the loaded matrix.
    for (const Case& c : cases) {
        const float m[4][4] = {{1, 0, 0.5f, -0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, c.w33}};
        writeFixedMatrix(0x2000, m);
        rsp().matrix(0x2000, projection | load);
        const bool viewIsIdentity = isIdentity(rsp().splitViewMatrixStack[0]);
        EXPECT_EQ(!viewIsIdentity, c.split) << c.w33;
        if (!c.split) {
            EXPECT_EQ(rsp().splitProjMatrixStack[0], rsp().projMatrixStack[0]);
        }
        EXPECT_TRUE(rsp().projectionChanged);
        EXPECT_TRUE(rsp().modelViewProjChanged);
        EXPECT_EQ(rsp().projectionMatrixPhysicalAddressStack[0], 0x2000u);
    }
}

TEST_F(StateTest, ProjectionMultiplyPicksTheSplitPart) {
    writeIdentityMatrix(0x2000);
    rsp().matrix(0x2000, projection | load);
    // The last column is 0, 0, 0, 1, so this is an affine transform and goes to the view part,
    // leaving the projection part untouched.
    const float translate[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    writeFixedMatrix(0x2040, translate);
    rsp().matrix(0x2040, projection);
    EXPECT_EQ(rsp().splitViewMatrixStack[0].m[3][0], 5.0f);
    EXPECT_EQ(rsp().splitProjMatrixStack[0], float4x4::identity());

    // The -1 in the last column makes this a perspective matrix, so it goes to the projection part
    // and the view keeps its translation of 5.
    const float scale[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, -1}, {0, 0, 0, 0}};
    writeFixedMatrix(0x2080, scale);
    rsp().matrix(0x2080, projection);
    EXPECT_EQ(rsp().splitProjMatrixStack[0].m[0][0], 2.0f);
    EXPECT_EQ(rsp().splitViewMatrixStack[0].m[3][0], 5.0f);
}

TEST_F(StateTest, ModelViewStackLimits) {
    writeIdentityMatrix(0x2000);
    // One level exists at the start, so 31 pushes fill the model stack to 32 and the rest do not
    // grow it. A pop count beyond the depth stops at the bottom level, and the projection stack
    // has its own limit of 16.
    for (int i = 0; i < 33; i++) {
        rsp().matrix(0x2000, load | push);
    }
    EXPECT_EQ(rsp().modelMatrixStackSize, 32);
    rsp().popMatrix(100);
    EXPECT_EQ(rsp().modelMatrixStackSize, 1);
    for (int i = 0; i < 20; i++) {
        rsp().pushProjectionMatrix();
    }
    EXPECT_EQ(rsp().projectionMatrixStackSize, 16);
}

TEST_F(StateTest, MatrixOutsideRdramIsIgnored) {
    // Segment 1 begins 32 bytes before the end of memory, so a matrix would run 32 bytes past it,
    // and the viewport at offset 0x20 begins exactly at the end.
    rsp().setSegment(1, rdramSize - 32);
    rsp().modelViewProjChanged = false;
    rsp().matrix(0x01000000, load); // 64 bytes from 32 before the end
    rsp().forceMatrix(0x01000000);
    rsp().setViewport(0x01000020);
    EXPECT_FALSE(rsp().modelViewProjChanged);
    EXPECT_FALSE(rsp().modelViewProjInserted);
    EXPECT_FALSE(rsp().viewportChanged);
}

TEST_F(StateTest, InsertMatrixOffsets) {
    // Each matrix stores 32 bytes of integer halves followed by 32 bytes of fractions, and one
    // word covers two neighbouring elements. Offset 0x20 therefore writes fractions: 0x8000 /
    // 65536 = 0.5 and 0x4000 / 65536 = 0.25.
    rsp().insertMatrix(0x20, 0x80004000);
    EXPECT_FLOAT_EQ(rsp().modelViewProjMatrix.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(rsp().modelViewProjMatrix.m[0][1], 0.25f);
    EXPECT_TRUE(rsp().modelViewProjInserted);

    rsp().modelViewProjInserted = false;
    // Offsets are relative to the combined matrix, with the model matrix 128 bytes before it and
    // the projection 64 bytes before it. In the projection, 8 bytes in is the fifth element,
    // m[1][0].
    rsp().insertMatrix(-128, 0x00020003);
    EXPECT_EQ(rsp().modelMatrixStack[0].m[0][0], 2.0f);
    EXPECT_EQ(rsp().modelMatrixStack[0].m[0][1], 3.0f);
    EXPECT_FALSE(rsp().modelViewProjInserted);

    rsp().insertMatrix(-64 + 8, 0x00070000);
    EXPECT_EQ(rsp().projMatrixStack[0].m[1][0], 7.0f);
    EXPECT_TRUE(rsp().projectionChanged);

    // A misaligned offset on the last column writes that column only.
    const float4x4 before = rsp().modelViewProjMatrix;
    rsp().insertMatrix(6, 0x00090009);
    EXPECT_EQ(rsp().modelViewProjMatrix.m[0][3], 9.0f);
    EXPECT_EQ(rsp().modelViewProjMatrix.m[1][0], before.m[1][0]);
    rsp().insertMatrix(64, 0xFFFFFFFF); // beyond the three matrices
}

TEST_F(StateTest, ViewportWithOrigin) {
    rsp().setColorImage(0, 2, 320, 0x200000);
    writeViewport(0x3000, 640, 480, 511, 640, 480, 511);
    // The origin is applied before the division by four: 0x400 adds 320 * 4 = 1280, giving (640 +
    // 1280) / 4 = 480. The colour image comes first because it supplies the width.
    rsp().setViewportAligned(0x3000, 0x400, 0, 0);
    EXPECT_EQ(rsp().viewport().translate.x, (640 + 1280) / 4.0f);
    EXPECT_EQ(rsp().viewport().scale.y, 120.0f);
    EXPECT_EQ(rsp().viewportOriginStack[0], 0x400);
    // These offsets are quarter pixels, so 4 and -4 move the centre by one pixel each, from 160 to
    // 161 and from 120 to 119.
    rsp().setViewportAlign(0x800, 4, -4);
    rsp().setViewport(0x3000);
    EXPECT_EQ(rsp().viewport().translate.x, 161.0f);
    EXPECT_EQ(rsp().viewport().translate.y, 119.0f);
    rsp().pushViewport();
    rsp().viewportChanged = false;
    rsp().popViewport();
    rsp().popViewport();
    EXPECT_EQ(rsp().viewportStackDepth, 1);
    EXPECT_TRUE(rsp().viewportChanged);
}

TEST_F(StateTest, ClipRatios) {
    rsp().setClipRatios(2);
    EXPECT_EQ(rsp().clipRatios[2], -2);
    rsp().setClipRatio(1, 5);
    EXPECT_EQ(rsp().clipRatios[1], 5);
    // There are four ratios; an index past them is ignored, including the largest unsigned value.
    rsp().setClipRatio(4, 9);
    rsp().setClipRatio(0xFFFFFFFF, 9);
    EXPECT_EQ(rsp().clipRatios[0], 2);
    EXPECT_EQ(rsp().clipRatios[3], -2);
}

TEST_F(StateTest, ViewCorrectionFeedsWorldTransforms) {
    float4x4 correction = float4x4::identity();
    correction.m[0][0] = 2.0f;
    // The correction is read as plain floats, unlike the fixed-point matrices of the other tests.
    std::memcpy(&rdram[0x4000], &correction, sizeof(correction));
    rsp().setViewCorrection(0x4000);
    EXPECT_EQ(rsp().worldCorrection.m[0][0], 2.0f);
    EXPECT_EQ(rsp().invViewCorrection.m[0][0], 0.5f);
    EXPECT_TRUE(rsp().lightsChanged);
    rsp().resetExtended();
    EXPECT_EQ(rsp().worldCorrection, float4x4::identity());
}

// Of 300 loads, the first 16 print and then number 256, which makes 17 lines. No other test in
// this group uses address 0x5000, so the counted lines belong to this loop.
TEST_F(StateTest, MatrixTracePrintsSixteenThenEvery256th) {
    writeIdentityMatrix(0x5000);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 300; i++) {
        rsp().matrix(0x5000, load);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t p = err.find("[jtn2k][mtx] addr=0x00005000"); p != std::string::npos;
         p = err.find("[jtn2k][mtx] addr=0x00005000", p + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 17u);
    EXPECT_NE(err.find("n=256\n"), std::string::npos);
}

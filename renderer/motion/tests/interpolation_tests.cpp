// The interpolation processors on hand-built workloads and motion records: weights, the aspect
// correction, the camera override and the world lists without a valid motion record.
#include "prism/motion/interpolation.h"

#include <gtest/gtest.h>

#include <array>

using namespace Prism;

namespace {

// The translation sits in row 3, the row that decideTranslation also reads.
float4x4 translated(float x, float y = 0.0f, float z = 0.0f) {
    float4x4 m = float4x4::identity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// Each element differs from the others, so a swapped row or column shows up: filled(16.0f)[1][2]
// is 22.
float4x4 filled(float base) {
    float4x4 m;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            m[r][c] = base + float(4 * r + c);
    }
    return m;
}

void expectNear(const float4x4& a, const float4x4& b) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a[r][c], b[r][c], 1e-4f) << "row " << r << " column " << c;
    }
}

// A record that is paired with transform `index` of the previous workload and interpolates the
// translation alone; the other component flags stay 0 from reset.
TransformMotion matchedMotion(uint32_t index) {
    TransformMotion m;
    m.reset();
    m.translation = 1;
    m.decompose = 0; // matrix interpolation
    m.matchedIndex = index;
    m.matched = 1;
    return m;
}

// Slot 1 is the current workload and slot 0 the previous one. The current frame covers slot 1
// with one perspective group holding its one projection over a 320 x 240 image.
class InterpolationTest : public ::testing::Test {
protected:
    std::array<Workload, 4> ring;
    std::array<InterpolatedLists, 4> lists;
    MotionFrame current, previous;

    void SetUp() override {
        for (Workload* w : {&ring[0], &ring[1]}) {
            w->addFramebufferPair(0x100000, 0, 2, 320, 0);
            FramebufferPair& pair = w->fbPairs[0];
            pair.scissorRect = FixedRect(0, 0, 1280, 960);
            // The projection comes first because the draw call is filed under it, and a projection
            // without draw calls would have null bounds.
            pair.addProjection(0, Projection::Perspective);
            DrawCall call;
            call.scissor = FixedRect(0, 0, 1280, 960);
            pair.addDrawCall(call);
            DrawData& d = w->drawData;
            // A scale and translate of 160 and 120 describe a viewport over the whole 320 x 240
            // image: 160 - 160 = 0 to 160 + 160 = 320 across.
            d.rspViewports = {{{160.0f, 120.0f, 1.0f}, {160.0f, 120.0f, 0.0f}}};
            d.viewportOrigins = {2048};
        }
        current.workloadIndices = {1};
        current.perspectiveGroups = {{ProjectionRef{1, 0, 0}}};
        previous.valid = 1;
        WorkloadMotion& m = current.workloadMotions[1];
        m.valid = 1;
        m.prevWorkloadIndex = 0;
    }

    // The context points at the fixture's own frames, so changes to current between two calls are
    // seen by the next one. `cur` weighs the interpolated lists and `prev` the lists for the
    // previous state.
    InterpolationContext context(float cur, float prev, float aspectScale = 1.0f) {
        return {nullptr, ring, &current, &previous, cur, prev, aspectScale, lists};
    }
    WorkloadMotion& motion() { return current.workloadMotions[1]; }
    DrawData& cur() { return ring[1].drawData; }
    DrawData& prev() { return ring[0].drawData; }
    InterpolatedLists& out() { return lists[1]; }
    void setAspect(uint8_t mode) { cur().transformGroups[0].aspect = mode; }
};

TEST_F(InterpolationTest, TilesAndLookAtsGoFromThePreviousValuesToTheCurrentOnes) {
    RDPTile tile;
    tile.fmt = 2;
    tile.uls = 8.0f, tile.ult = 12.0f, tile.lrs = 40.0f, tile.lrt = 44.0f;
    cur().rdpTiles = {tile, tile};
    TileMotion tm;
    // A tile record holds the absolute start values, while a look-at record holds the change from
    // the previous value to the current one.
    const float from[4] = {4.0f, 4.0f, 32.0f, 32.0f};
    std::copy(from, from + 4, tm.from);
    tm.matched = 1;
    motion().tileMotions = {tm, TileMotion{}}; // the second tile is not matched
    cur().rspLookAt = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    LookAtMotion lm;
    lm.deltaX = {0.5f, 0.0f, 0.0f, 0.0f};
    lm.deltaY = {0.0f, -0.5f, 0.25f, 0.0f};
    lm.matched = 1;
    motion().lookAtMotions = {lm};

    TileInterpolator tiles;
    LookAtInterpolator lookAts;
    // At weight 0.5 uls is halfway from 4 to 8, so 6, and lrt halfway from 32 to 44, so 38.
    // Look-ats take back the rest of the delta: x.x is 1 - 0.5 * 0.5 = 0.75 and y.z is 0 - 0.5 *
    // 0.25 = -0.125.
    const struct {
        float weight;
        float uls, lrt, x, y, z;
    } cases[] = {{1.0f, 8.0f, 44.0f, 1.0f, 1.0f, 0.0f},
                 {0.0f, 4.0f, 32.0f, 0.5f, 1.5f, -0.25f},
                 {0.5f, 6.0f, 38.0f, 0.75f, 1.25f, -0.125f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        tiles.process(context(c.weight, 0.0f));
        lookAts.process(context(c.weight, 0.0f));
        ASSERT_EQ(out().interpRdpTiles.size(), 2u);
        EXPECT_FLOAT_EQ(out().interpRdpTiles[0].uls, c.uls);
        EXPECT_FLOAT_EQ(out().interpRdpTiles[0].lrt, c.lrt);
        EXPECT_EQ(out().interpRdpTiles[0].fmt, 2u);
        EXPECT_FLOAT_EQ(out().interpRdpTiles[1].uls, 8.0f); // unmatched: current
        ASSERT_EQ(out().interpLookAts.size(), 1u);
        EXPECT_FLOAT_EQ(out().interpLookAts[0].x.x, c.x);
        EXPECT_FLOAT_EQ(out().interpLookAts[0].y.y, c.y);
        EXPECT_FLOAT_EQ(out().interpLookAts[0].y.z, c.z);
    }

    // A workload without a valid motion record is left alone.
    motion().valid = 0;
    // The loop above filled both lists, so they are emptied to show that the next calls write
    // nothing.
    out().interpRdpTiles.clear();
    out().interpLookAts.clear();
    tiles.process(context(1.0f, 0.0f));
    lookAts.process(context(1.0f, 0.0f));
    EXPECT_TRUE(out().interpRdpTiles.empty());
    EXPECT_TRUE(out().interpLookAts.empty());
}

TEST_F(InterpolationTest, WorldTransformsAtBothWeights) {
    // The first current transform is paired with index 1; taking the partner from its own place,
    // 0, would give x = 0 instead of 2.
    prev().worldTransforms = {translated(0.0f), translated(2.0f)};
    const float4x4 scaled = [] {
        float4x4 m = translated(10.0f);
        m[0][0] = 2.0f;
        return m;
    }();
    cur().worldTransforms = {scaled, translated(7.0f)};
    motion().worldMotions = {matchedMotion(1), TransformMotion{}};

    WorldTransformInterpolator world;
    world.process(context(1.0f, 0.0f));
    ASSERT_EQ(out().worldMats.size(), 2u);
    ASSERT_EQ(out().prevWorldMats.size(), 2u);
    ASSERT_EQ(out().invTWorldMats.size(), 2u);
    expectNear(out().worldMats[0], scaled);
    // Weight 0: the translation of the partner; the rotation flag is off, so the rest is current.
    float4x4 expectedPrevious = scaled;
    expectedPrevious[3][0] = 2.0f;
    expectNear(out().prevWorldMats[0], expectedPrevious);
    // The inverse transpose of the current matrix: x scaled by 1/2, translation in the last column.
    EXPECT_NEAR(out().invTWorldMats[0][0][0], 0.5f, 1e-6f);
    // The inverse maps x to (x - 10) / 2, which gives the translation -5; the transpose moves it
    // from row 3 to column 3.
    EXPECT_NEAR(out().invTWorldMats[0][0][3], -5.0f, 1e-5f);
    // Unmatched: the current transform at both weights.
    expectNear(out().worldMats[1], translated(7.0f));
    expectNear(out().prevWorldMats[1], translated(7.0f));

    world.process(context(0.5f, 0.25f));
    // Between 2 and 10 the two weights give 2 + 0.5 * 8 = 6 and 2 + 0.25 * 8 = 4.
    EXPECT_NEAR(out().worldMats[0][3][0], 6.0f, 1e-5f);
    EXPECT_NEAR(out().prevWorldMats[0][3][0], 4.0f, 1e-5f);
}

TEST_F(InterpolationTest, WorldListsWithoutAValidMotionRecordHoldTheCurrentTransforms) {
    cur().worldTransforms = {translated(3.0f), translated(4.0f)};
    motion().valid = 0;
    WorldTransformInterpolator world;
    // Unlike the tile and look-at lists, the world lists are filled even so, and the weights 0.5
    // and 0 make no difference to them.
    world.process(context(0.5f, 0.0f));
    ASSERT_EQ(out().worldMats.size(), 2u);
    ASSERT_EQ(out().prevWorldMats.size(), 2u);
    ASSERT_EQ(out().invTWorldMats.size(), 2u);
    for (int i = 0; i < 2; i++) {
        expectNear(out().worldMats[i], cur().worldTransforms[i]);
        expectNear(out().prevWorldMats[i], cur().worldTransforms[i]);
    }
}

TEST_F(InterpolationTest, ProjectionsAtBothWeights) {
    prev().viewTransforms = {translated(0.0f)};
    prev().projTransforms = {filled(0.0f)};
    cur().viewTransforms = {translated(8.0f)};
    cur().projTransforms = {filled(16.0f)};
    // The view comes before the projection in the product, the same order as in the expectations
    // below.
    cur().viewProjTransforms = {cur().viewTransforms[0] * cur().projTransforms[0]};
    // Mode 1 switches the aspect correction off, so the x column can be compared unscaled.
    setAspect(1);
    motion().projMotions = {matchedMotion(0)};

    ProjectionInterpolator projections;
    projections.process(context(1.0f, 0.0f));
    expectNear(out().interpViewTransforms[0], translated(8.0f));
    expectNear(out().interpProjTransforms[0], filled(16.0f));
    expectNear(out().prevViewTransforms[0], translated(0.0f));
    // With only the translation flag set, all sixteen projection elements still come from the
    // partner, not just row 3.
    expectNear(out().prevProjTransforms[0], filled(0.0f));
    expectNear(out().interpViewProjTransforms[0], translated(8.0f) * filled(16.0f));
    expectNear(out().prevViewProjTransforms[0], translated(0.0f) * filled(0.0f));

    // Without the translation and rotation flags the projection is not interpolated.
    motion().projMotions[0].translation = 0;
    projections.process(context(1.0f, 0.0f));
    expectNear(out().prevProjTransforms[0], filled(16.0f));

    // Without a previous frame nothing is interpolated.
    motion().projMotions[0].translation = 1;
    InterpolationContext c = context(1.0f, 0.0f);
    // The translation flag is back on, so the null previous frame alone keeps the view at 8 rather
    // than 0.
    c.previous = nullptr;
    projections.process(c);
    expectNear(out().prevViewTransforms[0], translated(8.0f));
}

TEST_F(InterpolationTest, AspectModes) {
    const Projection& projection = ring[1].fbPairs[0].projections[0];
    const FramebufferPair& pair = ring[1].fbPairs[0];
    // Mode 1 never corrects, mode 2 corrects even a portrait viewport with another origin, and
    // mode 0 wants a viewport that spans the pair's width, is wider than tall and has the origin
    // 2048. The portrait and square rows shrink the pair's rectangle too, so that a width mismatch
    // cannot be what rejects them.
    const struct {
        const char* name;
        uint8_t mode;
        FixedRect viewportEdges; // quarter pixels; becomes scale and translate with clip ratios 1, 1, -1, -1
        FixedRect pairRect;
        uint16_t origin;
        float expected;
    } cases[] = {
        {"never", 1, {0, 0, 1280, 960}, {0, 0, 1280, 960}, 2048, 1.0f},
        {"always, even portrait and offset", 2, {0, 0, 400, 960}, {0, 0, 1280, 960}, 100, 0.5f},
        {"automatic, full-width landscape", 0, {0, 0, 1280, 960}, {0, 0, 1280, 960}, 2048, 0.5f},
        {"automatic, narrower than the image", 0, {40, 0, 1280, 960}, {0, 0, 1280, 960}, 2048, 1.0f},
        {"automatic, portrait", 0, {0, 0, 800, 960}, {0, 0, 800, 960}, 2048, 1.0f},
        {"automatic, square", 0, {0, 0, 960, 960}, {0, 0, 960, 960}, 2048, 1.0f},
        {"automatic, origin offset", 0, {0, 0, 1280, 960}, {0, 0, 1280, 960}, 0, 1.0f},
        {"automatic, empty", 0, {0, 0, 0, 960}, {0, 0, 0, 960}, 2048, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setAspect(c.mode);
        const FixedRect& v = c.viewportEdges;
        // Edges in quarter pixels become half-extents in pixels, hence the division by 8. For {40,
        // 0, 1280, 960} sx is 155 and sy 120, and the translate is 10 + 155 = 165 and 120.
        const float sx = (v.lrx - v.ulx) / 8.0f, sy = (v.lry - v.uly) / 8.0f;
        cur().rspViewports[0] = {{sx, sy, 1.0f}, {v.ulx / 4.0f + sx, v.uly / 4.0f + sy, 0.0f}};
        cur().viewportOrigins[0] = c.origin;
        ring[1].fbPairs[0].scissorRect = c.pairRect;
        EXPECT_FLOAT_EQ(aspectFactor(ring[1], pair, projection, 2.0f), c.expected);
    }
    // A viewport index outside the lists corrects nothing; a broken scale divides by nothing.
    setAspect(0);
    // Puts back the viewport that passes the automatic test, so the missing origin is what
    // decides.
    cur().rspViewports[0] = {{160.0f, 120.0f, 1.0f}, {160.0f, 120.0f, 0.0f}};
    ring[1].fbPairs[0].scissorRect = FixedRect(0, 0, 1280, 960);
    cur().viewportOrigins.clear();
    EXPECT_FLOAT_EQ(aspectFactor(ring[1], pair, projection, 2.0f), 1.0f);
    setAspect(2);
    EXPECT_FLOAT_EQ(aspectFactor(ring[1], pair, projection, 0.0f), 1.0f);
}

TEST_F(InterpolationTest, AspectCorrectionScalesOnlyTheXColumnAndSkipsNullBounds) {
    // Starting at 1 keeps the x column free of zeros, which a division would not change: 1, 5, 9,
    // 13 become 0.5, 2.5, 4.5, 6.5.
    cur().projTransforms = {filled(1.0f)};
    setAspect(2);
    ProjectionInterpolator projections;
    projections.process(context(1.0f, 1.0f, 2.0f));
    for (int r = 0; r < 4; r++) {
        EXPECT_FLOAT_EQ(out().interpProjTransforms[0][r][0], filled(1.0f)[r][0] / 2.0f);
        EXPECT_FLOAT_EQ(out().interpProjTransforms[0][r][1], filled(1.0f)[r][1]);
        EXPECT_FLOAT_EQ(out().prevProjTransforms[0][r][0], filled(1.0f)[r][0] / 2.0f);
    }

    // A projection without draw calls has null bounds and keeps the plain copies.
    ring[1].fbPairs[0].projections[0].boundsRect.reset();
    // Mode 2 and the scale 2 still apply, so the null bounds alone suppress the correction.
    projections.process(context(1.0f, 1.0f, 2.0f));
    expectNear(out().interpProjTransforms[0], filled(1.0f));
}

TEST_F(InterpolationTest, CameraOverrideStopsInterpolationAndReplacesItsGroup) {
    prev().viewTransforms = {translated(0.0f)};
    cur().viewTransforms = {translated(8.0f)};
    setAspect(1);
    // The record would interpolate the view, so an unblended result shows that the override wins.
    motion().projMotions = {matchedMotion(0)};
    CameraOverride& camera = current.cameraOverrides[1];
    camera.enabled = 1;
    camera.groupIndex = 0;
    camera.view = translated(0.0f, 5.0f);
    camera.projection = filled(2.0f);

    ProjectionInterpolator projections;
    projections.process(context(0.5f, 0.0f));
    expectNear(out().interpViewTransforms[0], camera.view);
    expectNear(out().interpProjTransforms[0], camera.projection);
    expectNear(out().prevViewTransforms[0], camera.view);
    expectNear(out().prevViewProjTransforms[0], camera.view * camera.projection);

    // Another group index: the workload's own matrices, still not interpolated.
    camera.groupIndex = 1;
    projections.process(context(0.5f, 0.0f));
    // Blending would have given 4 here and 0 below; an enabled override keeps the workload at its
    // current matrices even for a group it does not name.
    expectNear(out().interpViewTransforms[0], translated(8.0f));
    expectNear(out().prevViewTransforms[0], translated(8.0f));
}

TEST_F(InterpolationTest, BrokenIndicesAreSkipped) {
    current.workloadIndices = {1, 7};
    // The three references break in turn: pair 3 and projection 9 do not exist in workload 1, and
    // workload 9 is past the ring.
    current.perspectiveGroups = {{ProjectionRef{1, 3, 0}, ProjectionRef{1, 0, 9}, ProjectionRef{9, 0, 0}}};
    cur().worldTransforms = {translated(1.0f)};
    motion().worldMotions = {matchedMotion(40)};  // partner outside the previous workload
    motion().prevWorkloadIndex = 12;              // and a slot outside the ring
    motion().tileMotions.assign(3, TileMotion{}); // more records than tiles
    WorldTransformInterpolator world;
    ProjectionInterpolator projections;
    TileInterpolator tiles;
    world.process(context(0.5f, 0.0f));
    projections.process(context(0.5f, 0.0f));
    tiles.process(context(0.5f, 0.0f));
    // With no partner to be found, the transform is copied as it stands, so the list keeps one
    // entry per current transform.
    ASSERT_EQ(out().worldMats.size(), 1u);
    expectNear(out().worldMats[0], translated(1.0f));
    EXPECT_EQ(out().interpViewTransforms.size(), 1u);
    EXPECT_TRUE(out().interpRdpTiles.empty());

    // A projection transform index outside the lists.
    current.perspectiveGroups = {{ProjectionRef{1, 0, 0}}};
    ring[1].fbPairs[0].projections[0].transformIndex = 5;
    projections.process(context(0.5f, 0.0f));
    // Index 5 is skipped instead of growing the list to reach it.
    EXPECT_EQ(out().interpViewTransforms.size(), 1u);
}

} // namespace

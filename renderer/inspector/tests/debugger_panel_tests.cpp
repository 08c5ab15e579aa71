// The debugger panel's statistics and tints, warning selection, view clamps and VI lines.
#include "prism/inspector/debugger_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Prism {
namespace {

// Each test fills a fresh workload by hand, runs one of the panel's free functions on it and reads
// the result back from the debugger state, the returned statistics or the calls' highlightColor.
// No GUI context is needed, as nothing is drawn.
struct DebuggerPanelTest : ::testing::Test {
    Workload workload;
    DebuggerState debugger;

    // Pair 0: a perspective projection with `calls` draw calls of one triangle each.
    void build(uint32_t pairs, uint32_t calls) {
        // The workload keeps its counts apart from the vector sizes, so both are set together
        // here. A count above its vector's size would let a reader run past the end.
        workload.fbPairs.resize(pairs);
        workload.fbPairCount = pairs;
        for (uint32_t p = 0; p < pairs; p++) {
            workload.fbPairs[p].colorImage.address = 0x1000 * (p + 1);
            // Each pair has its own colour and depth address, so a test can tell which one was
            // taken: pair 1 has colour 0x2000 and depth 0x8001.
            workload.fbPairs[p].depthAddress = 0x8000 + p;
        }
        // With no pairs there is no fbPairs[0] to fill. drawCallCount then keeps the value it had.
        if (pairs == 0)
            return;
        FramebufferPair& pair = workload.fbPairs[0];
        pair.projections.resize(1);
        pair.projectionCount = 1;
        pair.projections[0].type = Projection::Perspective;
        for (uint32_t c = 0; c < calls; c++) {
            DrawCall call;
            call.triangleCount = 1;
            // Calls are appended, and resize(1) above keeps a projection that already exists.
            // Building twice without an empty build between would leave the older calls in front
            // while drawCallCount states just the new number.
            pair.projections[0].drawCalls.push_back(call);
        }
        pair.projections[0].drawCallCount = calls;
        workload.drawCallCount = calls;
    }
    DrawCall& call(uint32_t c) { return workload.fbPairs[0].projections[0].drawCalls[c]; }
};

TEST_F(DebuggerPanelTest, TintColoursAreThePackedFloats) {
    const DebuggerColors& colors = DebuggerColors::get();
    EXPECT_EQ(colors.hovered, 0xFF00FF7Fu);
    EXPECT_EQ(colors.neutral, 0x4040407Fu);
    EXPECT_EQ(colors.noNativeTile, 0xBF40407Fu);
    EXPECT_EQ(colors.someNativeTiles, 0x4040BF7Fu);
    EXPECT_EQ(colors.allNativeTiles, 0x40BF407Fu);
}

// Fixes the order of precedence: the hovered call keeps its tint, native samplers come before
// transform groups, and with both views off the tint goes back to 0.
TEST_F(DebuggerPanelTest, TintsByTransformGroupAndNativeSampler) {
    build(1, 4);
    DrawData& d = workload.drawData;
    d.rdpTiles.resize(4);
    d.rdpTiles[0].nativeSampler = 1;
    d.rdpTiles[2].nativeSampler = 3;
    d.transformGroups.resize(2);
    d.transformGroups[0].matrixId = 0xFFFFFFFF; // no group
    d.transformGroups[1].matrixId = 1;
    // Maps a world matrix index to a transform group: matrix 1 leads to group 1, whose matrixId is
    // 1, and matrix 0 to the group without an id.
    d.worldGroupIndices = {0, 1};
    call(0).minWorldMatrix = 0;   // no group
    call(1).minWorldMatrix = 1;   // group 1
    call(2).minWorldMatrix = 500; // outside the lists: no group either
    // An arbitrary marker that no tint rule yields, so finding it unchanged proves that the
    // hovered call was skipped.
    call(3).highlightColor = 0x12345678;
    debugger.hoveredCall = 3; // the popup's hovered call keeps its tint

    debugger.viewTransformGroups = true;
    applyStatisticsAndTints(debugger, workload);
    EXPECT_EQ(call(0).highlightColor, 0x0014937Fu);
    EXPECT_EQ(call(1).highlightColor, 0xA622007Fu);
    EXPECT_EQ(call(3).highlightColor, 0x12345678u);

    // Native samplers win over groups: tiles [0, 1] some, [0] all, [1] none, no tiles neutral.
    debugger.viewNativeSamplers = true;
    // The range is a first tile and a count. Tile 0 has a native sampler and tile 1 has 0, so this
    // call counts as having some.
    call(0).tileIndex = 0, call(0).tileCount = 2;
    call(1).tileIndex = 0, call(1).tileCount = 1;
    call(2).tileIndex = 1, call(2).tileCount = 1;
    // Index 9 is past the four calls, so none is hovered any more and call 3 loses its marker to
    // the neutral tint.
    debugger.hoveredCall = 9;
    call(3).tileCount = 0;
    applyStatisticsAndTints(debugger, workload);
    const DebuggerColors& colors = DebuggerColors::get();
    EXPECT_EQ(call(0).highlightColor, colors.someNativeTiles);
    EXPECT_EQ(call(1).highlightColor, colors.allNativeTiles);
    EXPECT_EQ(call(2).highlightColor, colors.noNativeTile);
    EXPECT_EQ(call(3).highlightColor, colors.neutral);

    debugger.viewNativeSamplers = debugger.viewTransformGroups = false;
    applyStatisticsAndTints(debugger, workload);
    EXPECT_EQ(call(0).highlightColor, 0u);
}

TEST_F(DebuggerPanelTest, StatisticsAndViewSelection) {
    build(0, 0);
    debugger.viewFramebuffer = 3;
    debugger.viewDrawCall = 7;
    // With no pairs the viewed framebuffer falls back to -1, which means none, and call 7 is
    // clamped to the draw call count of 0.
    clampViewSelection(debugger, workload);
    EXPECT_EQ(debugger.viewFramebuffer, -1);
    EXPECT_EQ(debugger.viewDrawCall, 0);
    const FrameStats none = applyStatisticsAndTints(debugger, workload);
    EXPECT_EQ(none.drawCalls + none.triangles + none.framebufferPairs + none.rdramSynchronizations, 0u);

    build(3, 2);
    workload.fbPairs[0].syncRDRAM = 1;
    workload.fbPairs[2].syncRDRAM = 1; // the last pair counts once, flagged or not
    debugger.viewDrawCall = 2;         // the count itself is accepted
    clampViewSelection(debugger, workload);
    EXPECT_EQ(debugger.viewDrawCall, 2);
    debugger.viewFramebuffer = 1;
    debugger.viewDepthBuffer = true;
    const FrameStats stats = applyStatisticsAndTints(debugger, workload);
    EXPECT_EQ(stats.drawCalls, 2u);
    EXPECT_EQ(stats.triangles, 2u);
    EXPECT_EQ(stats.framebufferPairs, 3u);
    // Pair 0 adds one for its flag, pair 1 is unflagged and adds none, and the last pair adds one:
    // 2 in all.
    EXPECT_EQ(stats.rdramSynchronizations, 2u);
    // Pair 1 is viewed with the depth buffer chosen, so the address is 0x8000 + 1 and not the
    // colour address 0x2000.
    EXPECT_EQ(debugger.viewAddress, 0x8001u);
}

TEST_F(DebuggerPanelTest, WarningsSelectWhatTheyName) {
    build(1, 3);
    // Call 0 covers loads 0 to 3 and call 2 covers load 2 alone, so load 2 lies in both ranges.
    // Call 1 covers tiles 5 and 6.
    call(0).loadIndex = 0, call(0).loadCount = 4;
    call(2).loadIndex = 2, call(2).loadCount = 1;
    call(1).tileIndex = 5, call(1).tileCount = 2;

    WorkloadWarning load;
    load.kind = WorkloadWarning::LoadOperation;
    load.loadIndex = 2; // in calls 0 and 2: the last match wins
    EXPECT_TRUE(selectWarning(debugger, workload, load));
    EXPECT_EQ(debugger.selectedCall, 2u);
    EXPECT_EQ(debugger.selectedLoadOperation, 2);
    EXPECT_EQ(debugger.selectedTextureTile, -1);

    WorkloadWarning tile;
    tile.kind = WorkloadWarning::TextureTile;
    tile.tileIndex = 6;
    EXPECT_TRUE(selectWarning(debugger, workload, tile));
    EXPECT_EQ(debugger.selectedCall, 1u);
    EXPECT_EQ(debugger.selectedTextureTile, 6);
    // Choosing a tile leaves the load chosen before it in place. The draw call warning below is
    // what resets both to -1.
    EXPECT_EQ(debugger.selectedLoadOperation, 2);

    // Lowered by hand, since a failed selection must leave it down and the earlier successes may
    // have raised it.
    debugger.openSelection = false;
    load.loadIndex = 40; // in no call's range
    EXPECT_FALSE(selectWarning(debugger, workload, load));
    EXPECT_FALSE(debugger.openSelection);
    EXPECT_EQ(debugger.selectedLoadOperation, 2);

    WorkloadWarning drawCall;
    drawCall.kind = WorkloadWarning::DrawCall;
    drawCall.pairIndex = 0, drawCall.projectionIndex = 0, drawCall.callIndex = 0;
    EXPECT_TRUE(selectWarning(debugger, workload, drawCall));
    EXPECT_EQ(debugger.selectedCall, 0u);
    EXPECT_EQ(debugger.selectedLoadOperation, -1);
    EXPECT_EQ(debugger.selectedTextureTile, -1);
}

TEST_F(DebuggerPanelTest, CameraFromTheLastPairsFirstPerspective) {
    build(2, 1);
    DrawData& d = workload.drawData;
    d.viewTransforms.assign(3, float4x4::identity());
    d.projTransforms.assign(3, float4x4::zero());
    // Row 3 holds the translation, so this view moves x by 25 and its inverse by -25. The other
    // view transforms stay identity, and taking one of them would give 0.
    d.viewTransforms[2][3][0] = 25.0f;
    workload.fbPairs[1].projections.resize(2);
    workload.fbPairs[1].projectionCount = 2;
    // Pair 1 begins with an orthographic projection that has to be passed over, and pair 0 has a
    // perspective one that must lose to the later pair.
    workload.fbPairs[1].projections[0].type = Projection::Orthographic;
    workload.fbPairs[1].projections[1].type = Projection::Perspective;
    workload.fbPairs[1].projections[1].transformIndex = 2;
    cameraFromFrame(debugger, workload);
    EXPECT_TRUE(debugger.freeCamera.freeCameraEnabled);
    EXPECT_FLOAT_EQ(debugger.freeCamera.cameraView[3][0], 25.0f);
    EXPECT_FLOAT_EQ(debugger.freeCamera.cameraInverseView[3][0], -25.0f);

    workload.fbPairs[1].projections[1].transformIndex = 99; // outside the lists: nothing changes
    debugger.freeCamera.cameraView = float4x4::identity();
    // The return value 0 goes with a camera that was left alone, which the identity set just
    // before makes visible.
    EXPECT_EQ(cameraFromProjection(debugger, workload, 1, 1), 0.0f);
    EXPECT_EQ(debugger.freeCamera.cameraView, float4x4::identity());
}

TEST_F(DebuggerPanelTest, ViRegisterLines) {
    VI vi;
    // Both ends share one register: the upper half 0x06C is 108 and the lower half 0x2EC is 748.
    vi.hStart = 0x006C02EC;
    vi.status = 0x3;
    vi.origin = 0x100;
    const auto lines = viRegisterLines(vi);
    // Compares whole lines and ignores their order, so further lines in the list do not disturb
    // the test.
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const DescriptionLine& l) { return l.text == text; });
    };
    EXPECT_TRUE(has("H Start: 108"));
    EXPECT_TRUE(has("H End: 748"));
    EXPECT_TRUE(has("Type: TYPE_32_BIT"));
    EXPECT_TRUE(has("Origin: 256 / 0x100"));
}

} // namespace
} // namespace Prism

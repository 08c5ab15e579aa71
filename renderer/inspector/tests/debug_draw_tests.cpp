// The debug-drawing context's frame cycle: empty frames, layers, mode keys, planes, the zero
// view direction and the back-to-front merge of sorted primitives.
#include "prism/inspector/debug_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Prism;

namespace {

TEST(DebugDrawTest, AnEmptyFrameGivesNoDrawListsAndKnownLayersStayOnce) {
    DebugDrawContext context;
    context.pushLayerId(5);
    context.pushLayerId(0);
    context.pushLayerId(5);
    EXPECT_EQ(context.layerIds, (std::vector<int32_t>{0, 5}));
    // Index 1 is the place of id 5, the last one pushed, in the list {0, 5}.
    EXPECT_EQ(context.currentLayer, 1u);
    context.newFrame();
    context.endFrame();
    EXPECT_TRUE(context.drawLists.empty());
    EXPECT_TRUE(context.textDrawLists.empty());
    EXPECT_TRUE(context.sorted);
    EXPECT_TRUE(context.frameEnded);
    EXPECT_TRUE(context.planesInUse.empty()) << "all six planes start at infinity";
}

TEST(DebugDrawTest, ModeKeysActOnThePressOnlyAndK4Wins) {
    DebugDrawContext context;
    context.input.keysDown[3] = 1;
    context.newFrame();
    EXPECT_EQ(context.gizmoMode, 2);

    context.input.keysDown[3] = 0;
    context.input.keysDown[4] = 1;
    context.newFrame();
    EXPECT_EQ(context.gizmoMode, 0);
    // Both values are set by hand to something k4 would reset, so a second action of the held key
    // would show.
    context.hotId = 7;
    context.gizmoMode = 1;
    context.newFrame(); // k4 still held: no new press
    EXPECT_EQ(context.gizmoMode, 1);
    EXPECT_EQ(context.hotId, 7u);

    // A frame with k4 up is needed before the key can count as pressed again.
    context.input.keysDown[4] = 0;
    context.newFrame();
    // k2 and k4 go down in the same frame; mode 0 and the cleared hotId show that k4 decided.
    context.input.keysDown[2] = 1;
    context.input.keysDown[4] = 1;
    context.newFrame();
    EXPECT_EQ(context.gizmoMode, 0);
    EXPECT_EQ(context.hotId, 0u);

    context.input.keysDown[1] = 1;
    context.newFrame();
    EXPECT_TRUE(context.gizmoLocal);
    context.newFrame();
    EXPECT_TRUE(context.gizmoLocal) << "held, not pressed again";
}

TEST(DebugDrawTest, PlanesInUseAndTheViewDirection) {
    DebugDrawContext context;
    context.input.planes[0] = {1, 0, 0, 2};
    context.input.planes[3] = {0, 1, 0, -1};
    // Negative infinity marks a plane as unused too, so planes 0 and 3 remain, in that order.
    context.input.planes[4] = {0, 0, 1, -std::numeric_limits<float>::infinity()};
    context.input.viewDirection = {0, 3, 4};
    context.newFrame();
    ASSERT_EQ(context.planesInUse.size(), 2u);
    EXPECT_EQ(context.planesInUse[1].w, -1.0f);
    // The direction (0, 3, 4) has length 5, so y becomes 3 / 5 = 0.6.
    EXPECT_FLOAT_EQ(context.viewDirection.y, 0.6f);
    // Plane 0 is now left out although it is finite, which leaves plane 3 alone.
    context.input.skipFirstPlane = true;
    context.input.viewDirection = {0, 0, 0};
    context.newFrame();
    ASSERT_EQ(context.planesInUse.size(), 1u);
    EXPECT_EQ(context.viewDirection.x, 0.0f) << "a zero direction stays zero, not NaN";
    EXPECT_FALSE(std::isnan(context.viewDirection.y));
}

TEST(DebugDrawTest, SortedPrimitivesMergeBackToFrontIntoRunsOfOneKind) {
    DebugDrawContext context;
    context.newFrame();
    const auto triangleAt = [&](float d) {
        // All three corners coincide, so the triangle has a single depth however its corners are
        // weighed.
        const float3 p[3] = {{d, 0, 0}, {d, 0, 0}, {d, 0, 0}};
        context.submit(DebugPrimitive::Triangles, p);
    };
    context.pushDepthSort(true);
    triangleAt(1.0f);
    triangleAt(3.0f);
    // Both ends lie 2.5 from the origin but their midpoint only about 1.77, so sorting by the
    // midpoint would put the line behind the triangle at 2 in the order and fail the checks below.
    const float3 line[2] = {{2.5f, 0, 0}, {0, 2.5f, 0}};
    context.submit(DebugPrimitive::Lines, line);
    triangleAt(2.0f);
    context.popDepthSort();
    const float3 point[1] = {{9, 9, 9}};
    context.submit(DebugPrimitive::Points, point); // unsorted: listed first
    context.endFrame();

    // The sorted order is 3, 2.5, 2, 1. The line splits the triangles, so the one at 3 has a list
    // to itself and those at 2 and 1 share one of six vertices; with the unsorted point that makes
    // four lists.
    ASSERT_EQ(context.drawLists.size(), 4u);
    // These references point into the context's own lists, so they are read before the next
    // newFrame empties them.
    const DebugDrawList& unsortedPoints = context.drawLists[0];
    EXPECT_EQ(unsortedPoints.primitiveType, 2);
    EXPECT_EQ(unsortedPoints.vertexCount, 1u);
    const DebugDrawList& far = context.drawLists[1];
    EXPECT_EQ(far.primitiveType, 0);
    EXPECT_EQ(far.vertexCount, 3u);
    EXPECT_EQ(far.first[0].x, 3.0f);
    EXPECT_EQ(context.drawLists[2].primitiveType, 1);
    EXPECT_EQ(context.drawLists[2].vertexCount, 2u);
    const DebugDrawList& near = context.drawLists[3];
    EXPECT_EQ(near.primitiveType, 0);
    EXPECT_EQ(near.vertexCount, 6u);
    // Within the shared list the farther triangle comes first: vertices 0 to 2 are at 2, and 3 to
    // 5 at 1.
    EXPECT_EQ(near.first[0].x, 2.0f);
    EXPECT_EQ(near.first[3].x, 1.0f);
    EXPECT_EQ(near.first[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(near.first[0].w, 1.0f);

    // The next frame empties every list.
    context.newFrame();
    // Nothing was submitted since newFrame, so ending the frame must not bring back the earlier
    // primitives.
    context.endFrame();
    EXPECT_TRUE(context.drawLists.empty());
}

} // namespace

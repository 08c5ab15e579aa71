// RSP triangles: culling and winding, pairs and projections, screen bounds, the vertex depth
// test, mode stacks and matrix groups.
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

class TriangleTest : public StateTest {
protected:
    void SetUp() override {
        setUpSimpleScene();
        writeVertex(0x6000, -10, -10, 0, 0, 0, 0);
        writeVertex(0x6010, 10, -10, 0, 0, 0, 0);
        writeVertex(0x6020, 0, 10, 0, 0, 0, 0);
        rsp().setVertex(0x6000, 3, 1); // slots 1, 2, 3
    }
};

TEST_F(TriangleTest, CullFrontReversesTheWinding) {
    struct Case {
        uint32_t cull;
        std::vector<uint32_t> faces;
    } cases[] = {{0x1000, {2, 1, 0}}, {0x2000, {0, 1, 2}}, {0, {0, 1, 2}}};
    for (const Case& c : cases) {
        drawData().faceIndices.clear();
        rsp().modifyGeometryMode(~0x3000u, c.cull);
        rsp().drawIndexedTri(1, 2, 3);
        EXPECT_EQ(drawData().faceIndices, c.faces) << c.cull;
    }
}

TEST_F(TriangleTest, CullBothDropsTheTriangle) {
    rsp().setGeometryMode(0x3000);
    rsp().drawIndexedTri(1, 2, 3);
    EXPECT_TRUE(drawData().faceIndices.empty());
    EXPECT_EQ(state->drawCall.triangleCount, 0u);
}

TEST_F(TriangleTest, FirstTriangleOpensAPairAndCapturesState) {
    rsp().drawIndexedTri(1, 2, 3);
    Workload& w = workload();
    EXPECT_EQ(w.fbPairCount, 1u);
    EXPECT_EQ(w.fbPairs[0].colorImage.width, 320u);
    EXPECT_EQ(w.fbPairs[0].projectionCount, 1u);
    EXPECT_EQ(w.fbPairs[0].projections[0].type, Projection::Orthographic);
    EXPECT_EQ(state->drawCall.triangleCount, 1u);
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
    EXPECT_EQ(state->drawCall.minWorldMatrix, 1u);
    EXPECT_EQ(state->drawCall.maxWorldMatrix, 1u);
    // Screen x 147.5..172.5 and y 110.625..129.375: left and top truncated, right and bottom
    // rounded up to whole pixels, in quarter pixels.
    EXPECT_EQ(w.fbPairs[0].drawColorRect, FixedRect(590, 442, 692, 520));
    EXPECT_TRUE(w.fbPairs[0].drawDepthRect.isNull());

    rdp().setEnvColor(0xFFFFFFFF); // a changed attribute closes the call at the next triangle
    rsp().drawIndexedTri(1, 2, 3);
    EXPECT_EQ(w.drawCallCount, 1u);
    EXPECT_EQ(state->drawCall.triangleCount, 1u);
}

TEST_F(TriangleTest, TriangleOutsideTheScissorLeavesTheDrawnArea) {
    rdp().scissorStack[0] = FixedRect(0, 0, 40, 40);
    rsp().drawIndexedTri(1, 2, 3);
    EXPECT_TRUE(workload().fbPairs[0].drawColorRect.isNull());
    EXPECT_EQ(workload().fbPairs[0].scissorRect, FixedRect(0, 0, 40, 40));
    EXPECT_EQ(drawData().faceIndices.size(), 3u);
}

TEST_F(TriangleTest, TrianglePastTheEyeCoversTheScreenToItsEdge) {
    // A perspective looking down -z (w = -z): a floor at y = -5 whose near corner stands behind
    // the eye runs past the camera and covers the screen from its far edge (row 180) down to the
    // bottom. Divided by its negative w, the near corner would land mirrored at row 60 and turn
    // the triangle's winding: the drawn area must come from the part in front of the eye, or a
    // copy of the frame taken by that area loses everything below row 180.
    const float perspective[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}, {0, 0, -2, 0}};
    writeFixedMatrix(0x1100, perspective);
    rsp().matrix(0x1100, 0x1 | 0x2);
    rdp().scissorStack[0] = FixedRect(0, 0, 1280, 960);
    writeVertex(0x6100, -10, -5, -10, 0, 0, 0); // far left, screen (0, 180)
    writeVertex(0x6110, 10, -5, -10, 0, 0, 0);  // far right, screen (320, 180)
    writeVertex(0x6120, 0, -5, 10, 0, 0, 0);    // behind the eye
    writeVertex(0x6130, 0, -5, 20, 0, 0, 0);    // behind the eye
    writeVertex(0x6140, 5, -5, 20, 0, 0, 0);    // behind the eye
    rsp().setVertex(0x6100, 5, 4);              // slots 4 to 8
    struct Case {
        const char* what;
        uint32_t cull;
        uint32_t a, b, c;
        FixedRect drawn;
    } cases[] = {
        {"no culling", 0, 4, 5, 6, FixedRect(0, 720, 1280, 960)},
        // The part in front winds clockwise on the screen: culling the other winding keeps it.
        {"front culling", 0x1000, 4, 5, 6, FixedRect(0, 720, 1280, 960)},
        {"back culling", 0x2000, 4, 5, 6, FixedRect()},
        {"all behind the eye", 0, 6, 7, 8, FixedRect()},
    };
    for (const Case& c : cases) {
        rsp().modifyGeometryMode(~0x3000u, c.cull);
        rsp().drawIndexedTri(c.a, c.b, c.c);
        FramebufferPair& pair = workload().currentFramebufferPair();
        EXPECT_EQ(pair.drawColorRect, c.drawn) << c.what;
        pair.drawColorRect = FixedRect();
    }
}

TEST_F(TriangleTest, DepthUpdateWidensTheDepthArea) {
    rsp().setOtherModeL(1, 5, 0x20);
    rsp().drawIndexedTri(1, 2, 3);
    EXPECT_EQ(workload().fbPairs[0].drawDepthRect, workload().fbPairs[0].drawColorRect);
}

TEST_F(TriangleTest, StaleOrOutOfRangeSlotsAreDropped) {
    rsp().drawIndexedTri(1, 2, 300);
    workload().begin(1); // the slots now name vertices of a closed workload
    rsp().drawIndexedTri(1, 2, 3);
    rsp().drawIndexedTriRaw(5000, 0, 0, true);
    EXPECT_TRUE(drawData().faceIndices.empty());
    EXPECT_EQ(state->drawCall.triangleCount, 0u);
}

TEST_F(TriangleTest, EndVertexTestDrawsTheRecordedVertex) {
    rsp().setGeometryMode(0x1000);
    rsp().vertexZTest(3);
    EXPECT_EQ(rsp().vertexTestVertex, 2u);
    rsp().endVertexZTest();
    EXPECT_EQ(drawData().faceIndices, (std::vector<uint32_t>{2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(rsp().vertexTestZMode, 0);
}

TEST_F(TriangleTest, OtherModeStackTellsTheRdpOnPopOnly) {
    rsp().setOtherMode(0x00100000, 0x1234);
    EXPECT_EQ(rdp().otherModeH, 0x00100000u);
    rsp().pushOtherMode();
    rsp().setOtherModeH(2, 20, 0x00200000);
    EXPECT_EQ(rdp().otherModeH, 0x00200000u);
    rdp().otherModeH = 0; // what pushOtherMode leaves alone
    rsp().pushOtherMode();
    EXPECT_EQ(rdp().otherModeH, 0u);
    rsp().popOtherMode();
    EXPECT_EQ(rdp().otherModeH, 0x00200000u);
    rsp().popOtherMode();
    EXPECT_EQ(rdp().otherModeH, 0x00100000u);
    rsp().popOtherMode();
    EXPECT_EQ(rsp().otherModeStackSize, 1);
}

TEST_F(TriangleTest, GeometryModeStack) {
    for (int i = 0; i < 20; i++) {
        rsp().pushGeometryMode();
    }
    EXPECT_EQ(rsp().geometryModeStackSize, 16);
    rsp().setGeometryMode(0x4);
    for (int i = 0; i < 20; i++) {
        rsp().popGeometryMode();
    }
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
}

TEST_F(TriangleTest, NoNChangeFlushesFirst) {
    rsp().drawIndexedTri(1, 2, 3);
    rsp().setNoN(true);
    ASSERT_EQ(workload().drawCallCount, 1u);
    EXPECT_EQ(workload().fbPairs[0].projections[0].drawCalls[0].noN, 0);
    EXPECT_EQ(rsp().NoN, 1);
}

TEST_F(TriangleTest, MatrixGroupsTagTransformsAndEditOnlyEditable) {
    MatrixGroup g;
    g.position = 1;
    g.editable = 0;
    rsp().matrixGroup(0x42, true, false, g, false, false);
    rsp().matrix(0x1040, 0x2);
    rsp().setVertex(0x6000, 1, 0);
    DrawData& dd = drawData();
    const uint32_t groupIndex = dd.worldGroupIndices.back();
    EXPECT_EQ(dd.transformGroups.at(groupIndex).matrixId, 0x42u);

    MatrixGroup edit;
    edit.position = 0;
    rsp().matrixGroup(0x1040, false, false, edit, true, true);
    EXPECT_EQ(dd.transformGroups[groupIndex].position, 1); // not editable: unchanged

    dd.transformGroups[groupIndex].editable = 1;
    rsp().matrixGroup(0x1040, false, false, edit, true, true);
    EXPECT_EQ(dd.transformGroups[groupIndex].position, 0);
    EXPECT_EQ(dd.transformGroups[groupIndex].matrixId, 0x42u);

    rsp().popMatrixGroup(10, false);
    EXPECT_EQ(rsp().modelViewGroupStack.size, 1);
}

TEST_F(TriangleTest, TriangleTracePrintsEvery2000) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2001; i++) {
        rsp().drawIndexedTri(1, 2, 3);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn][tri] total tris so far: "), std::string::npos);
}

// RSP vertex loads: slot bounds, deduplicated transforms and records, texture coordinates,
// vertex edits, branches and the light, PD and override paths.
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

// Record i sits at 0x6000 + 16 * i with position (i, -i, 0), so a loaded position tells which
// guest record it came from. Texture coordinates and colour are the same in all 32.
class VertexTest : public StateTest {
protected:
    void SetUp() override {
        setUpSimpleScene();
        for (int i = 0; i < 32; i++) {
            writeVertex(0x6000 + 16 * i, static_cast<int16_t>(i), static_cast<int16_t>(-i), 0, 64, 32, 0x11223344);
        }
    }
};

TEST_F(VertexTest, SlotRangeIsChecked) {
    // 240 + 32 = 272 passes the 256 slots, and the load is dropped whole rather than cut to the 16
    // that fit. The next one ends exactly at slot 255 and is accepted.
    rsp().setVertex(0x6000, 32, 240);
    EXPECT_EQ(drawData().vertexCount(), 0u);
    rsp().setVertex(0x6000, 16, 240);
    EXPECT_EQ(drawData().vertexCount(), 16u);
    EXPECT_EQ(rsp().vertexIndices[255], 15u);
    rsp().setVertex(0x6000, 1, 256);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a limit test on the plain sum would let this count
    // through.
    rsp().setVertex(0x6000, 0xFFFFFFFF, 2);
    EXPECT_EQ(drawData().vertexCount(), 16u);
}

TEST_F(VertexTest, LoadOutsideRdramIsIgnored) {
    // Segment 2 starts 16 bytes before the end of RDRAM. Two vertices need 32 bytes, and the one
    // that would fit is not loaded either.
    rsp().setSegment(2, rdramSize - 16);
    rsp().setVertex(0x02000000, 2, 0);
    EXPECT_EQ(drawData().vertexCount(), 0u);
}

TEST_F(VertexTest, TransformsAreEmittedOnlyOnChange) {
    const size_t worlds = drawData().worldTransforms.size();
    rsp().setVertex(0x6000, 4, 0);
    rsp().setVertex(0x6040, 4, 4);
    EXPECT_EQ(drawData().worldTransforms.size(), worlds + 1);
    // Loading the same matrix from the same address again still counts as a change, so the next
    // vertices get a world record of their own, starting at vertex 8.
    rsp().matrix(0x1040, 0x2);
    rsp().setVertex(0x6000, 4, 8);
    EXPECT_EQ(drawData().worldTransforms.size(), worlds + 2);
    EXPECT_EQ(drawData().worldIndices.back(), worlds + 1);
    EXPECT_EQ(drawData().worldVertexStarts.back(), 8u);
    EXPECT_EQ(drawData().worldPhysicalAddresses.back(), 0x1040u);
    // One projection record for all three loads.
    EXPECT_EQ(drawData().viewProjTransforms.size(), 2u);
    EXPECT_EQ(drawData().viewProjIndices[0], 1u);
    // The address map keeps both world records made from 0x1040 instead of replacing the first.
    const auto range = drawData().transformAddressMap.equal_range(0x1040);
    EXPECT_EQ(std::distance(range.first, range.second), 2);
}

TEST_F(VertexTest, PerVertexArraysAndTextureCoordinates) {
    rsp().setTexture(0, 0, 1, 0x8000, 0xFFFF);
    rsp().setVertex(0x6000 + 16 * 3, 1, 0);
    const DrawData& dd = drawData();
    EXPECT_EQ(dd.posFloats, (std::vector<float>{3.0f, -3.0f, 0.0f}));
    EXPECT_EQ(dd.normColBytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(dd.velFloats.size(), 3u);
    EXPECT_EQ(dd.tcVelFloats.size(), 2u);
    // The divisor is 2^21, so s is 64 * 32768 / 2097152 = 1.0 and t, with scale 0xFFFF, falls just
    // short of 1.
    EXPECT_EQ(dd.tcFloats[0], 64.0f * 0x8000 / 2097152.0f);
    EXPECT_EQ(dd.tcFloats[1], 32.0f * 0xFFFF / 2097152.0f);
    ASSERT_EQ(dd.posScreen.size(), 1u);
    // Record 3 is at (3, -3). The projection divides by 128 and the viewport scales by 160 and
    // 120, giving x = 163.75 and y = 122.8125; y is added because the screen axis points down.
    EXPECT_FLOAT_EQ(dd.posScreen[0].x, 160.0f + 3.0f / 128 * 160);
    EXPECT_FLOAT_EQ(dd.posScreen[0].y, 120.0f + 3.0f / 128 * 120);
}

TEST_F(VertexTest, LightsAreEmittedOnceAndCountIsBounded) {
    rsp().setGeometryMode(0x20000);
    rsp().setLightCount(2);
    rsp().setLightColor(0, 0xFF000000);
    rsp().setVertex(0x6000, 2, 0);
    // A count of 2 emits three records, one more than the number set. The second load reuses them,
    // as no light changed in between.
    EXPECT_EQ(drawData().rspLights.size(), 3u);
    EXPECT_EQ(drawData().rspLights[0].col.x, 1.0f);
    rsp().setVertex(0x6000, 2, 2);
    EXPECT_EQ(drawData().rspLights.size(), 3u);
    EXPECT_EQ(drawData().lightCounts.back(), 3u);
    rsp().clearGeometryMode(0x20000);
    rsp().setVertex(0x6000, 1, 4);
    // With the lighting bit cleared, a vertex gets a count of 0 and no records are added, though
    // the lights themselves stay set.
    EXPECT_EQ(drawData().lightCounts.back(), 0u);
    EXPECT_EQ(drawData().rspLights.size(), 3u);

    // Counts and indices beyond the eight-record table are bounded.
    rsp().setGeometryMode(0x20000);
    // 255 is cut to 7, which again emits one record more: 8 on top of the earlier 3. The writes to
    // lights 8 and 200 must not reach past the table.
    rsp().setLightCount(255);
    EXPECT_EQ(rsp().lightCount, 7u);
    rsp().setLight(8, 0x6000);
    rsp().setLightColor(200, 0xFFFFFFFF);
    rsp().setVertex(0x6000, 1, 5);
    EXPECT_EQ(drawData().rspLights.size(), 3u + 8u);
}

TEST_F(VertexTest, TextureGenerationPassesScales) {
    rsp().setGeometryMode(0x20000 | 0x40000 | 0x80000);
    rsp().setTexture(0, 0, 1, 0x7C0, 0x7C0);
    rsp().setVertex(0x6000, 2, 0);
    // The scale 0x7C0 arrives as the plain number 1984 for both vertices. The vertices' own s and
    // t, 64 and 32, play no part here.
    EXPECT_EQ(drawData().tcFloats, (std::vector<float>{1984.0f, 1984.0f, 1984.0f, 1984.0f}));
    // The list holds a single record, so 3 cannot be a plain position in it.
    EXPECT_EQ(drawData().lookAtIndices[0], 3u);
    EXPECT_EQ(drawData().rspLookAt.size(), 1u);
}

TEST_F(VertexTest, FogIndexIsListPositionPlusOne) {
    rsp().setGeometryMode(0x10000);
    rsp().setFog(256, -128);
    rsp().setVertex(0x6000, 1, 0);
    // The record at position 0 is named by 1, so whoever reads fogIndices has to subtract one to
    // find the entry in rspFog.
    EXPECT_EQ(drawData().fogIndices[0], 1u);
    EXPECT_EQ(drawData().rspFog[0].offset, -128.0f);
}

TEST_F(VertexTest, ModifyVertexCopiesUsedSlots) {
    rsp().setVertex(0x6000, 3, 0);
    // No triangle uses vertex 2 yet, so the edit is made in place. Its colour begins at byte 2 * 4
    // = 8.
    rsp().modifyVertex(2, 16, 0xAABBCCDD);
    EXPECT_EQ(drawData().vertexCount(), 3u);
    EXPECT_EQ(drawData().normColBytes[8], 0xAA);

    rsp().drawIndexedTri(0, 1, 2);
    // Vertex 2 now belongs to a triangle, and changing it would alter geometry already queued. The
    // edit goes to a copy, vertex 3, and slot 2 is pointed at it. The halves 0x0040 and 0x0020
    // divided by 32 give 2.0 and 1.0.
    rsp().modifyVertex(2, 20, 0x00400020);
    ASSERT_EQ(drawData().vertexCount(), 4u);
    EXPECT_EQ(rsp().vertexIndices[2], 3u);
    EXPECT_EQ(drawData().faceIndices[2], 2u); // the triangle keeps its vertex
    EXPECT_EQ(drawData().tcFloats[6], 2.0f);
    EXPECT_EQ(drawData().tcFloats[7], 1.0f);
    EXPECT_EQ(drawData().normColBytes[12], 0xAA); // the copy kept the edited colour

    // Slot 1 is in use as well, so its copy becomes vertex 4. The raw word is kept beside 2 * 4,
    // twice that vertex's index, and the upper half 0x0008 in quarter pixels gives x = 2.0.
    rsp().modifyVertex(1, 24, 0x00080004);
    EXPECT_EQ(drawData().modifyPosUints, (std::vector<uint32_t>{2 * 4, 0x00080004}));
    EXPECT_EQ(drawData().posScreen[4].x, 2.0f);
    // A slot past the buffer; no check follows, so it is enough that the call returns.
    rsp().modifyVertex(300, 16, 0);
}

TEST_F(VertexTest, BranchesFollowTheTestOrTheSetting) {
    rsp().setVertex(0x6000, 1, 0);
    DisplayList* cursor = nullptr;
    // An untouched cursor means that the branch was not taken.
    rsp().branchZ(0x7000, 0, 0, &cursor);
    EXPECT_EQ(cursor, nullptr);
    rsp().branchZ(0x7000, 2047, 0xFFFFFFFF, &cursor); // slot beyond the buffer: no branch
    EXPECT_EQ(cursor, nullptr);
    rsp().setForceBranch(true);
    // Forcing skips the vertex test, so even the slot refused above branches. The cursor is left
    // one command before the target, and stepping on by one lands on it.
    rsp().branchZ(0x7000, 2047, 0, &cursor);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(cursor + 1), rdram.data() + 0x7000);
    cursor = nullptr;
    rsp().branchW(rdramSize, 0, 0, &cursor); // target outside RDRAM is not followed
    EXPECT_EQ(cursor, nullptr);

    rsp().setForceBranch(false);
    EnhancementConfiguration enhancement;
    enhancement.forceBranch = true;
    // The enhancement setting forces branches by itself, with the RSP's own switch off. The cursor
    // is still null here, so the result can come only from the last call.
    State::External ext;
    ext.enhancementConfig = &enhancement;
    state->setup(ext);
    rsp().branchW(0x7008, 0, 0, &cursor);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(cursor + 1), rdram.data() + 0x7008);
}

TEST_F(VertexTest, PDVerticesTakeColoursFromTheTable) {
    writeU32(0x8000, 0x01020304);
    writeU32(0x8008, 0xA1B2C3D4);
    rsp().setVertexColorPD(0x8000);
    // x, y, z, flag, colour offset, s, t
    writeU16(0x8100, 10);
    writeU16(0x8102, 20);
    writeU16(0x8104, 30);
    writeU8(0x8106, 0);
    // The colour offset counts bytes, not entries: 8 picks the word at 0x8008, the third in the
    // table.
    writeU8(0x8107, 8);
    writeU16(0x8108, 1);
    writeU16(0x810A, 2);
    rsp().setVertexPD(0x8100, 1, 0);
    EXPECT_EQ(drawData().posFloats, (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(drawData().normColBytes, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST_F(VertexTest, VelocityVerticesCarryTheirMotion) {
    writeVertex(0x9000, 10, 20, 30, 0, 0, 0);
    // The 16 bytes after the vertex hold its earlier position. Velocity is current minus earlier:
    // 10 - 7 = 3, 20 - 25 = -5, 30 - 30 = 0.
    writeU16(0x9010, 7);
    writeU16(0x9012, 25);
    writeU16(0x9014, 30);
    rsp().setVertexVelocity(0x9000, 1, 0);
    EXPECT_EQ(drawData().velFloats, (std::vector<float>{3.0f, -5.0f, 0.0f}));
    EXPECT_EQ(drawData().vertexCount(), 1u);
}

TEST_F(VertexTest, OverridesReplacePositionsWithinBounds) {
    for (int i = 0; i < 12; i++) {
        writeF32(0xA000 + 4 * i, 100.0f + i);
    }
    rsp().setVertexOverride(true, 0, 0xA000, 0x6000);
    // 0x6020 is 32 bytes past the base, so the load starts at vertex 2 and at float 2 * 3 = 6 of
    // the table, which holds 106.
    rsp().setVertex(0x6020, 2, 0); // guest vertices 2 and 3 of the array
    EXPECT_EQ(drawData().posFloats, (std::vector<float>{106, 107, 108, 109, 110, 111}));

    // A load before the base, or a table reaching past RDRAM, leaves the positions alone.
    rsp().setVertexOverride(true, 0, 0xA000, 0x6040);
    rsp().setVertex(0x6000, 1, 0);
    EXPECT_EQ(drawData().posFloats[6], 0.0f);
    // Eight bytes hold two floats, and a position needs three.
    rsp().setVertexOverride(true, 0, rdramSize - 8, 0x6000);
    rsp().setVertex(0x6000, 1, 0);
    EXPECT_EQ(drawData().posFloats[9], 0.0f);
    rsp().setVertexOverride(true, 5, 0, 0); // unknown kind is refused
}

TEST_F(VertexTest, VertexTraceRunsWithoutDisturbingTheLoad) {
    // Capture has to start before the load, because the trace is printed during it. The switch for
    // it is set in the fixture's source file.
    testing::internal::CaptureStderr();
    rsp().setVertex(0x6010, 2, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn2k][vtx] addr=0x00006010 n=2 dst=0 xyz0=(1,-1,0) chg=1"), std::string::npos) << err;
    EXPECT_EQ(drawData().vertexCount(), 2u);
}

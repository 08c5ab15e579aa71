// Frame matching on hand-built workloads: grouping, pairing by id and through draw calls, tiles,
// look-ats and the per-vertex deltas.
#include "prism/motion/motion_frame.h"

#include <gtest/gtest.h>

#include <array>

using namespace Prism;

namespace {

// The id of automatic groups. Their transforms pair through draw calls, whereas in these tests id
// 0 is left without a partner.
constexpr uint32_t Auto = 0xFFFFFFFF;

float4x4 translated(float x, float y = 0.0f, float z = 0.0f) {
    float4x4 m = float4x4::identity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

MatrixGroup group(uint32_t id, uint8_t ordering = 0, uint8_t vertices = 0, uint8_t tile = 0) {
    MatrixGroup g;
    g.matrixId = id;
    g.ordering = ordering;
    g.vertices = vertices;
    g.tile = tile;
    g.position = 1;
    g.rotation = 1;
    return g;
}

// A workload with one perspective projection (transform 0) and one world transform per group,
// each owning `verticesPer` vertices at x = `x` + its index; one draw call over all transforms.
struct WorkloadBuilder {
    // All the work is done in the constructor and the workload is only referenced, so the tests
    // can use the builder as a temporary.
    Workload& w;

    WorkloadBuilder(Workload& w, const std::vector<MatrixGroup>& groups, float x, uint32_t verticesPer = 1) : w(w) {
        w.reset();
        DrawData& d = w.drawData;
        d.viewTransforms = {float4x4::identity()};
        d.projTransforms = {float4x4::identity()};
        d.viewProjTransforms = {float4x4::identity()};
        d.viewProjGroupIndices = {0};
        // Group 0 belongs to the projection, so world transform t uses group t + 1.
        d.transformGroups = {group(Auto)};
        d.worldGroupIndices.clear();
        d.worldTransforms.clear();
        d.worldVertexStarts.clear();
        d.worldIndices.clear();
        d.posFloats.clear();
        d.velFloats.clear();
        d.tcFloats.clear();
        d.tcVelFloats.clear();
        for (uint32_t t = 0; t < groups.size(); t++) {
            d.transformGroups.push_back(groups[t]);
            d.worldGroupIndices.push_back(t + 1);
            d.worldTransforms.push_back(translated(x + float(t)));
            d.worldVertexStarts.push_back(t * verticesPer);
            for (uint32_t v = 0; v < verticesPer; v++) {
                d.worldIndices.push_back(uint16_t(t));
                // For x = 10, transform 2 and vertex 1 the position is (12, 1, 0), so the vertices
                // move with x just as their transform does.
                d.posFloats.insert(d.posFloats.end(), {x + float(t), float(v), 0.0f});
                d.velFloats.insert(d.velFloats.end(), {0.0f, 0.0f, 0.0f});
                d.tcFloats.insert(d.tcFloats.end(), {0.0f, 0.0f});
                d.tcVelFloats.insert(d.tcVelFloats.end(), {0.0f, 0.0f});
            }
        }
        w.addFramebufferPair(0x100000, 0, 2, 320, 0);
        w.fbPairs[0].addProjection(0, Projection::Perspective);
        DrawCall call;
        call.minWorldMatrix = 0;
        call.maxWorldMatrix = uint16_t(groups.empty() ? 0xFFFF : groups.size() - 1);
        // Without groups the range runs from 1 to 0, which is empty because the minimum is past
        // the maximum.
        if (groups.empty())
            call.minWorldMatrix = 1, call.maxWorldMatrix = 0;
        call.triangleCount = 1;
        call.scissor = FixedRect(0, 0, 1280, 960);
        w.fbPairs[0].addDrawCall(call);
    }
};

struct Flags {
    bool velocities = false, tiles = false, lookAts = false;
};

class MotionFrameTest : public ::testing::Test {
protected:
    // Two frames take turns as current and previous over four workload slots, so a test can go on
    // for several frames by alternating the index.
    std::array<Workload, 4> ring;
    MotionFrame frames[2];

    // Builds frame `index` over slot `slot` and matches it against the other frame.
    Flags step(int index, uint32_t slot) {
        MotionFrame& cur = frames[index];
        // Building comes first, because match works on the workloads this frame covers. The slot
        // that the other frame was built on has to be intact at this point, since match compares
        // against it.
        cur.build(ring, &slot, 1);
        Flags f;
        cur.match(nullptr, ring, frames[index ^ 1], nullptr, nullptr, f.velocities, f.tiles, f.lookAts);
        return f;
    }
    const WorkloadMotion& motion(int index, uint32_t slot) { return frames[index].motion(slot); }
};

TEST_F(MotionFrameTest, InvalidPreviousFrameStillPairsButCopiesNoHistory) {
    for (uint8_t previousValid : {0, 1}) {
        WorkloadBuilder(ring[0], {group(7)}, 0.0f);
        step(0, 0);
        // The first frame had no predecessor; give it a record with a decomposition.
        WorkloadMotion& first = frames[0].workloadMotions[0];
        first.valid = 1;
        first.worldMotions.assign(1, TransformMotion{});
        first.worldMotions[0].reset();
        // reset leaves slotIndex at 0, so this fills slot 1 and makes it the newest.
        first.worldMotions[0].storeDecomposition(translated(0), 1);
        frames[0].valid = previousValid;
        WorkloadBuilder(ring[1], {group(7)}, 1.0f);
        step(1, 1);
        const TransformMotion& r = motion(1, 1).worldMotions[0];
        // Pairing by id holds in both rounds; only the history depends on the previous frame being
        // valid.
        EXPECT_TRUE(r.matched) << int(previousValid);
        EXPECT_EQ(r.matchedIndex, 0u);
        // The older slot holds the previous decomposition only when history was copied.
        EXPECT_EQ(r.slots[r.slotIndex ^ 1].valid, previousValid == 1) << int(previousValid);
        EXPECT_TRUE(r.slots[r.slotIndex].valid);
    }
}

TEST_F(MotionFrameTest, ProjectionsGroupByImageAndTransforms) {
    struct Case {
        uint32_t colorB, depthA, depthB;
        bool depthUsed, sameView;
        size_t groups;
    } cases[] = {
        {0x100000, 0x200000, 0x200000, false, true, 1},
        {0x180000, 0x200000, 0x200000, false, true, 2}, // another colour image
        {0x100000, 0x200000, 0x300000, false, true, 1}, // another depth image, depth unused
        {0x100000, 0x200000, 0x300000, true, true, 2},  // both use depth
        {0x100000, 0x200000, 0x200000, false, false, 2},
    };
    for (const Case& c : cases) {
        WorkloadBuilder b(ring[0], {group(7)}, 0.0f);
        Workload& w = ring[0];
        // The second projection has its own transform entry, so with sameView the two can only be
        // grouped by comparing the matrices, not the indices.
        w.drawData.viewTransforms.push_back(c.sameView ? float4x4::identity() : translated(0, 0, 5));
        w.drawData.projTransforms.push_back(float4x4::identity());
        w.drawData.viewProjTransforms.push_back(float4x4::identity());
        w.drawData.viewProjGroupIndices.push_back(0);
        w.fbPairs[0].depthAddress = c.depthA;
        w.fbPairs[0].usesDepthRead = c.depthUsed;
        w.addFramebufferPair(c.colorB, 0, 2, 320, c.depthB);
        FramebufferPair& second = w.currentFramebufferPair();
        second.addProjection(1, Projection::Perspective);
        DrawCall call;
        // The first pair is told directly that it uses depth, while the second learns it from its
        // draw call, so omL is set before addDrawCall.
        call.omL = c.depthUsed ? 0x10 : 0;
        second.addDrawCall(call);
        uint32_t slot = 0;
        frames[0].build(ring, &slot, 1);
        EXPECT_EQ(frames[0].perspectiveGroups.size(), c.groups) << std::hex << c.colorB << " " << c.depthB;
        EXPECT_TRUE(frames[0].orthographicGroups.empty());
    }
}

TEST_F(MotionFrameTest, BuildPutsTheScenePresetBackToItsDefaults) {
    // Three fields are moved off their defaults, so the checks below would fail if build left an
    // earlier preset in place.
    frames[0].scene.tonemapExposure = 2.0f;
    frames[0].scene.enabled = false;
    frames[0].scene.ambientBaseColor.w = 1.0f;
    uint32_t slot = 0;
    frames[0].build(ring, &slot, 1);
    EXPECT_EQ(frames[0].scene.tonemapExposure, 0.35f);
    EXPECT_EQ(frames[0].scene.tonemapWhite, 1.05f);
    EXPECT_EQ(frames[0].scene.ambientBaseColor.x, 0.03f);
    EXPECT_EQ(frames[0].scene.ambientBaseColor.w, 0.0f);
    EXPECT_TRUE(frames[0].scene.enabled);
}

TEST_F(MotionFrameTest, IdsPairOccurrenceByOccurrenceAndAutomaticOnlyThroughDrawCalls) {
    // Transforms: id 5, id 5 again, id 0, automatic.
    const std::vector<MatrixGroup> groups = {group(5), group(5), group(0), group(Auto)};
    WorkloadBuilder(ring[0], groups, 0.0f);
    step(0, 0);
    // The shift by 10 puts the transforms where none of the previous ones was, so the pairs have
    // to come from ids and draw calls, not from positions.
    WorkloadBuilder(ring[1], groups, 10.0f);
    step(1, 1);
    const WorkloadMotion& m = motion(1, 1);
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.prevWorkloadIndex, 0u);
    EXPECT_TRUE(m.worldMotions[0].matched);
    EXPECT_EQ(m.worldMotions[0].matchedIndex, 0u);
    EXPECT_TRUE(m.worldMotions[1].matched);
    EXPECT_EQ(m.worldMotions[1].matchedIndex, 1u);
    // Id 0 is listed as ungrouped instead, even though it sits in the same draw call as its
    // counterpart.
    EXPECT_FALSE(m.worldMotions[2].matched);
    EXPECT_EQ(m.ungroupedTransforms, std::vector<uint32_t>{2});
    // Both occurrences of id 5 have an entry of their own, while the automatic id has none.
    EXPECT_EQ(m.groupIdMap.count(5), 2u);
    EXPECT_EQ(m.groupIdMap.count(Auto), 0u);
    // The automatic transform pairs through the draw call, in the same position of its range.
    EXPECT_TRUE(m.worldMotions[3].matched);
    EXPECT_EQ(m.worldMotions[3].matchedIndex, 3u);

    // Without a matching draw call (another triangle count) the automatic one stays alone.
    WorkloadBuilder(ring[2], groups, 20.0f);
    // Changed between the builder and step, because the frame reads the draw calls when it is
    // built.
    ring[2].fbPairs[0].projections[0].drawCalls[0].triangleCount = 2;
    step(0, 2);
    EXPECT_FALSE(motion(0, 2).worldMotions[3].matched);
    // Pairing by id does not need the draw call, so it survives the change.
    EXPECT_TRUE(motion(0, 2).worldMotions[0].matched);
}

// The draw-call keys of a frame are kept for the match that follows it; a previous frame built
// again (here without being matched) is joined through the draw calls of its new build.
TEST_F(MotionFrameTest, APreviousFrameBuiltAgainJoinsThroughItsNewDrawCalls) {
    const std::vector<MatrixGroup> groups = {group(Auto)};
    WorkloadBuilder(ring[0], groups, 0.0f);
    step(0, 0);
    WorkloadBuilder(ring[1], groups, 1.0f);
    step(1, 1);
    WorkloadBuilder(ring[2], groups, 2.0f);
    step(0, 2);
    EXPECT_TRUE(motion(0, 2).worldMotions[0].matched);

    // Frame 1 again, over a draw of another triangle count.
    WorkloadBuilder(ring[3], groups, 3.0f);
    ring[3].fbPairs[0].projections[0].drawCalls[0].triangleCount = 2;
    const uint32_t slot = 3;
    // Frame 1 now covers slot 3 and is not matched itself. Its earlier calls over slot 1 had one
    // triangle, as slot 0 will have, so keys left over from that build would wrongly pair below.
    frames[1].build(ring, &slot, 1);
    WorkloadBuilder(ring[0], groups, 4.0f);
    step(0, 0);
    EXPECT_FALSE(motion(0, 0).worldMotions[0].matched);
}

// Many alike draw calls (one key) each over its own automatic transform; the previous frame had
// one more in front. Each transform still pairs with the one at its place in the previous frame.
TEST_F(MotionFrameTest, ManyAlikeDrawCallsPairWithTheirNearestPartnerWhenOneWasDropped) {
    const auto build = [](Workload& w, uint32_t count, float x) {
        WorkloadBuilder(w, std::vector<MatrixGroup>(count, group(Auto)), x);
        std::vector<DrawCall>& calls = w.fbPairs[0].projections[0].drawCalls;
        const DrawCall one = calls[0];
        // The builder's single call over all transforms gives way to one call per transform, alike
        // except for the range.
        calls.clear();
        for (uint32_t t = 0; t < count; t++) {
            DrawCall call = one;
            call.minWorldMatrix = call.maxWorldMatrix = uint16_t(t);
            calls.push_back(call);
        }
    };
    // Previous transform t stands at x = t and current transform t at x = 1 + t, so current 0
    // lines up with previous 1 and current 39 with previous 40.
    build(ring[0], 41, 0.0f);
    step(0, 0);
    build(ring[1], 40, 1.0f);
    step(1, 1);
    const WorkloadMotion& m = motion(1, 1);
    ASSERT_EQ(m.worldMotions.size(), 40u);
    for (uint32_t t = 0; t < 40; t++) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(m.worldMotions[t].matched);
        EXPECT_EQ(m.worldMotions[t].matchedIndex, t + 1);
    }
}

TEST_F(MotionFrameTest, VertexDeltasOnlyForEqualCountsAndChangedPositions) {
    struct Case {
        uint32_t previousVertices, currentVertices;
        float shift;
        bool written;
    } cases[] = {{2, 2, 1.5f, true}, {2, 3, 1.5f, false}, {2, 2, 0.0f, false}};
    for (const Case& c : cases) {
        WorkloadBuilder(ring[0], {group(9, 0, 1)}, 0.0f, c.previousVertices);
        step(0, 0);
        WorkloadBuilder(ring[1], {group(9, 0, 1)}, c.shift, c.currentVertices);
        const Flags f = step(1, 1);
        EXPECT_FALSE(f.velocities); // no uploader
        const auto& vel = ring[1].drawData.velFloats;
        // Each vertex takes three floats, so 0 and 3 are the x values of the first two vertices. A
        // shift of 1.5 moves x from 0 to 1.5 and gives the delta 1.5; y stays put.
        EXPECT_EQ(vel[0], c.written ? c.shift : 0.0f) << c.currentVertices << " " << c.shift;
        EXPECT_EQ(vel[3], c.written ? c.shift : 0.0f);
        EXPECT_EQ(vel[1], 0.0f);
    }
}

RDPTile tile(float uls, float ult, uint32_t masks = 32) {
    RDPTile t;
    t.masks = masks;
    t.maskt = masks;
    t.uls = uls;
    t.ult = ult;
    t.lrs = uls + 31;
    t.lrt = ult + 31;
    return t;
}

// Call it after WorkloadBuilder, which resets the workload and creates the draw call that gets the
// tile range here.
void addTile(Workload& w, const RDPTile& t, uint64_t hash = 1) {
    w.drawData.rdpTiles = {t};
    w.drawData.callTiles.resize(1);
    w.drawData.callTiles[0].hash = hash;
    DrawCall& call = w.fbPairs[0].projections[0].drawCalls[0];
    call.tileIndex = 0;
    call.tileCount = 1;
}

TEST_F(MotionFrameTest, TileOffsetsFollowScrollingAndIgnoreWrapsAndJumps) {
    struct Case {
        float first, second, third;
        float offset; // uls offset after the third frame
    } cases[] = {
        {0, 4, 8, 4},       // steady scroll
        {0, 4, 8 + 128, 4}, // equal to the prediction modulo 4 x 32: the offset stays
        {0, 4, 4 + 64, 4},  // a jump of 2 x 32 keeps the old offset
        {0, 4, 4 + 20, 20}, // a new speed below 2 x 32 becomes the offset
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const float values[3] = {c.first, c.second, c.third};
        Flags f;
        for (int i = 0; i < 3; i++) {
            WorkloadBuilder(ring[i], {group(3, 0, 0, 1)}, 0.0f);
            addTile(ring[i], tile(values[i], 0));
            // Frames 0, 1, 0 cover slots 0, 1, 2, so the third match continues the offset of the
            // second. Only the last flags are kept.
            f = step(i & 1, uint32_t(i));
        }
        const TileMotion& m = motion(0, 2).tileMotions[0];
        EXPECT_TRUE(m.matched);
        // After the second frame the offset is 4 - 0 = 4 and the prediction for the third is 4 + 4
        // = 8. A value of 136 equals 8 modulo 128 and keeps 4, 68 is 64 away from the second value
        // and keeps 4, 24 is 20 away and sets 20.
        EXPECT_EQ(m.offset[0], c.offset) << c.third;
        EXPECT_EQ(m.offset[1], 0.0f);
        // The flag follows a change in the last step, so the resting tile is matched but not
        // reported.
        EXPECT_EQ(f.tiles, c.third != c.second) << c.third;
    }
}

TEST_F(MotionFrameTest, TilesPairOnlyThroughDrawCallsWithTransformsThatCarryThem) {
    // Mode 1 pairs the tile, mode 2 only if the hashes agree, here 1 against 1 but not 2 against
    // 1, and mode 0 leaves it alone. An empty transform range has no transform to carry the tile,
    // so even mode 1 does not pair.
    struct Case {
        uint8_t tileMode;
        uint64_t previousHash;
        bool emptyRange, paired;
    } cases[] = {
        {1, 1, false, true}, {2, 2, false, false}, {2, 1, false, true}, {0, 1, false, false}, {1, 1, true, false}};
    for (const Case& c : cases) {
        WorkloadBuilder(ring[0], {group(3, 0, 0, c.tileMode)}, 0.0f);
        addTile(ring[0], tile(0, 0), c.previousHash);
        step(0, 0);
        WorkloadBuilder(ring[1], {group(3, 0, 0, c.tileMode)}, 0.0f);
        addTile(ring[1], tile(4, 0), 1);
        if (c.emptyRange) {
            // Both draw calls get the same empty range, so the range itself and not a difference
            // between the calls prevents the pair.
            for (int i = 0; i < 2; i++) {
                DrawCall& call = ring[i].fbPairs[0].projections[0].drawCalls[0];
                call.minWorldMatrix = 1;
                call.maxWorldMatrix = 0;
            }
            // Frame 0 was built with the old range and has to be built again.
            step(0, 0);
        }
        const Flags f = step(1, 1);
        EXPECT_EQ(motion(1, 1).tileMotions[0].matched, c.paired) << int(c.tileMode) << " " << c.emptyRange;
        EXPECT_EQ(f.tiles, c.paired);
    }
    DrawCall call;
    EXPECT_NE(drawCallKey(call, 0), drawCallKey(call, 1));
}

TEST_F(MotionFrameTest, LookAtPairSetsTheFlagEvenWithoutChange) {
    for (float dy : {0.0f, 0.25f}) {
        for (int i = 0; i < 2; i++) {
            WorkloadBuilder(ring[i], {group(3)}, 0.0f);
            DrawData& d = ring[i].drawData;
            d.rspLookAt = {RSPLookAt{{1, 0, 0}, {0, 1 + (i ? dy : 0.0f), 0}}};
            // The index of the look-at starts at bit 2, so this is look-at 0 with the lowest bit
            // set.
            d.lookAtIndices = {(0 << 2) | 1};
            d.faceIndices = {0, 0, 0};
            ring[i].fbPairs[0].projections[0].drawCalls[0].geometryMode = 0x60000;
            step(i, uint32_t(i));
        }
        Flags f;
        // The loop drops the flags that step returns, so the match is run once more. The deltas
        // are still a single dy, which shows that a repeated match does not add them up.
        frames[1].match(nullptr, ring, frames[0], nullptr, nullptr, f.velocities, f.tiles, f.lookAts);
        EXPECT_TRUE(f.lookAts) << dy;
        const LookAtMotion& m = motion(1, 1).lookAtMotions[0];
        EXPECT_TRUE(m.matched);
        EXPECT_EQ(m.deltaY.y, dy);
        EXPECT_EQ(m.deltaX.x, 0.0f);
    }
}

TEST_F(MotionFrameTest, BrokenIndicesInTheWorkloadAreSkipped) {
    WorkloadBuilder(ring[0], {group(4, 0, 1)}, 0.0f, 2);
    step(0, 0);
    WorkloadBuilder(ring[1], {group(4, 0, 1)}, 1.0f, 2);
    DrawData& d = ring[1].drawData;
    d.worldVertexStarts = {7};         // beyond the vertices
    d.worldGroupIndices.push_back(99); // a transform-less index
    DrawCall& call = ring[1].fbPairs[0].projections[0].drawCalls[0];
    call.maxWorldMatrix = 500;
    call.tileIndex = 1000;
    call.tileCount = 8;
    call.geometryMode = 0x60000;
    call.faceIndicesStart = 12345;
    ring[1].fbPairs[0].projections[0].transformIndex = 77;
    const Flags f = step(1, 1);
    EXPECT_FALSE(f.tiles);
    // The vertices did move by 1 and their deltas are switched on, so the 0 shows that the bad
    // start was skipped.
    EXPECT_EQ(ring[1].drawData.velFloats[0], 0.0f);
    // Slot 9 is past the four workloads and is dropped from the frame.
    uint32_t bad = 9;
    frames[0].build(ring, &bad, 1);
    EXPECT_TRUE(frames[0].workloadIndices.empty());
}

} // namespace

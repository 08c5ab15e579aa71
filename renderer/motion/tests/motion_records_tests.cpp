// The workload records that frame matching reads: projections with their bounds and lights, and
// the store of RDRAM snapshots.
#include "prism/hle/workload.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace Prism;

namespace {

// The values count up from `first`, so every byte differs from its neighbours and a snapshot read
// at a wrong offset fails the comparison.
std::vector<uint8_t> bytesFrom(uint8_t first, size_t count) {
    std::vector<uint8_t> v(count);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(RAMChangeStoreTest, FindReturnsTheNewestSnapshotAtOrBeforeThePair) {
    RAMChangeStore store;
    store.init();
    const auto a = bytesFrom(1, 8), b = bytesFrom(100, 8), other = bytesFrom(50, 4);
    // Pairs are added in ascending order. Address 0x1000 gets two snapshots, at pairs 2 and 5,
    // with one for another address between them, so a search has to skip entries that do not
    // match.
    store.add(2, 0x1000, a.data(), 8);
    store.add(3, 0x2000, other.data(), 4);
    store.add(5, 0x1000, b.data(), 8);
    // A null `expected` means nothing may be found. Pair 4 at 0x1000 gives `a`, because pair 5 is
    // still ahead and pair 2 is the newest one before it. Address 0x1004 lies inside the bytes of
    // a snapshot, yet finds nothing: only the start address matches.
    struct Case {
        uint32_t pair, address;
        const std::vector<uint8_t>* expected;
    } cases[] = {
        {1, 0x1000, nullptr}, {2, 0x1000, &a},      {4, 0x1000, &a},     {5, 0x1000, &b},
        {99, 0x1000, &b},     {2, 0x2000, nullptr}, {3, 0x2000, &other}, {9, 0x1004, nullptr},
    };
    for (const Case& c : cases) {
        const RAMChangeStore::Entry* e = store.find(c.pair, c.address);
        if (c.expected == nullptr) {
            EXPECT_EQ(e, nullptr) << c.pair << " " << c.address;
            continue;
        }
        // A fatal check, since the next lines dereference the entry. The size is fatal too, so the
        // byte comparison runs over the expected length.
        ASSERT_NE(e, nullptr) << c.pair << " " << c.address;
        ASSERT_EQ(e->size, c.expected->size());
        EXPECT_EQ(std::vector<uint8_t>(store.data(*e), store.data(*e) + e->size), *c.expected);
    }
}

TEST(RAMChangeStoreTest, ResetReusesTheStorageFromOffsetZero) {
    RAMChangeStore store;
    const auto a = bytesFrom(1, 10), b = bytesFrom(200, 4);
    store.add(0, 0x100, a.data(), 10);
    EXPECT_EQ(store.bytes.size(), 15u); // grown by half again
    EXPECT_EQ(store.usedBytes, 10u);
    // Taken before the reset, so the check after the second add can prove that the buffer was not
    // reallocated.
    const uint8_t* storage = store.bytes.data();

    store.reset();
    // Reset hides the entry although its bytes remain in the buffer, which keeps its size of 15.
    EXPECT_EQ(store.find(0, 0x100), nullptr);
    EXPECT_EQ(store.bytes.size(), 15u);
    store.add(1, 0x200, b.data(), 4);
    const RAMChangeStore::Entry* e = store.find(1, 0x200);
    ASSERT_NE(e, nullptr);
    // The write position went back to 0 with the reset, so `b` overwrites the first four bytes,
    // 200 to 203.
    EXPECT_EQ(e->offset, 0u);
    EXPECT_EQ(store.bytes.data(), storage);
    EXPECT_EQ(store.bytes[0], 200);
    // `a` held 1 to 10, so index 4 still reads 5, the first byte that the shorter `b` did not
    // cover.
    EXPECT_EQ(store.bytes[4], 5); // the old snapshot's tail is still there, unused
    EXPECT_EQ(store.usedBytes, 4u);

    // Unlike reset, init gives up the contents: both vectors end empty.
    store.init();
    EXPECT_TRUE(store.bytes.empty());
    EXPECT_TRUE(store.entries.empty());
}

TEST(RAMChangeStoreTest, GrowthKeepsEarlierSnapshotsAndEmptySnapshotsAreFound) {
    RAMChangeStore store;
    std::vector<std::vector<uint8_t>> chunks;
    // Sizes run from 3 to 98 bytes, 1010 in total, so the storage has to grow well past what the
    // first snapshot needed.
    for (uint32_t i = 0; i < 20; i++) {
        chunks.push_back(bytesFrom(uint8_t(i * 7), 3 + i * 5));
        store.add(i, 0x1000 + i * 0x100, chunks.back().data(), uint32_t(chunks.back().size()));
    }
    // Reading back starts only after the last add, so the early snapshots are checked after the
    // growth and not just after their own insertion.
    for (uint32_t i = 0; i < 20; i++) {
        const RAMChangeStore::Entry* e = store.find(i, 0x1000 + i * 0x100);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(store.data(*e), store.data(*e) + e->size), chunks[i]) << i;
    }
    // A size of 0 with a null source still records an entry. A caller can thus tell an empty
    // snapshot from no snapshot, for which `find` returns null.
    store.add(30, 0x9000, nullptr, 0);
    const RAMChangeStore::Entry* e = store.find(30, 0x9000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 0u);
}

// Only the scissor is set, because the bounds tests depend on nothing else in the call.
DrawCall callWithScissor(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    DrawCall call;
    call.scissor = FixedRect(ulx, uly, lrx, lry);
    return call;
}

TEST(ProjectionTest, BoundsAreTheUnionOfTheDrawCallsNonNullRectangles) {
    Projection p;
    EXPECT_TRUE(p.boundsRect.isNull());
    // A call without a rectangle is counted and stored, but leaves the bounds null.
    p.addDrawCall(DrawCall{}); // null scissor
    EXPECT_TRUE(p.boundsRect.isNull());
    EXPECT_EQ(p.drawCallCount, 1u);
    p.addDrawCall(callWithScissor(8, 4, 40, 20));
    p.addDrawCall(callWithScissor(0, 12, 16, 64));
    // The smallest upper left and largest lower right of both calls: x from min(8, 0) to max(40,
    // 16), y from min(4, 12) to max(20, 64).
    EXPECT_EQ(p.boundsRect, FixedRect(0, 4, 40, 64));
    EXPECT_EQ(p.drawCallCount, 3u);
    EXPECT_EQ(p.drawCalls.size(), 3u);
}

TEST(ProjectionTest, ResetKeepsStorageAndAddLightCountsFromZero) {
    Projection p;
    p.type = Projection::Perspective;
    p.transformIndex = 3;
    p.flag = 1;
    p.addDrawCall(callWithScissor(0, 0, 4, 4));
    LightDescription light;
    light.groupBits = 4;
    p.addLight(light);
    p.addLight(light);
    EXPECT_EQ(p.lightCount, 2u);
    EXPECT_GE(p.lights.capacity(), 2u);
    // Read before the reset, to show afterwards that the draw call storage was kept.
    const auto capacity = p.drawCalls.capacity();

    p.reset();
    EXPECT_EQ(p.type, Projection::None);
    EXPECT_EQ(p.transformIndex, 0);
    EXPECT_EQ(p.drawCallCount, 0u);
    EXPECT_EQ(p.lightCount, 0u);
    EXPECT_EQ(p.flag, 0);
    EXPECT_TRUE(p.boundsRect.isNull());
    EXPECT_FALSE(p.isTransformed());
    EXPECT_EQ(p.drawCalls.capacity(), capacity);
    EXPECT_EQ(p.lights.size(), 2u); // old entries stay beyond lightCount

    // A new value tells the slots apart: reading 9 at index 0 with a count of 1 shows that the
    // light replaced the old entry and was not appended behind the two stale ones.
    light.groupBits = 9;
    p.addLight(light);
    EXPECT_EQ(p.lightCount, 1u);
    EXPECT_EQ(p.lights[0].groupBits, 9u);
}

TEST(ProjectionTest, PairSlotsAreResetWhenReused) {
    FramebufferPair pair;
    pair.reset();
    pair.addProjection(0, Projection::Perspective);
    pair.addDrawCall(callWithScissor(0, 0, 8, 8));
    // Left dirty on purpose; the reused slot must come back with 0.
    pair.projections[0].flag = 1;
    pair.reset();
    // The pair starts again at slot 0, which still exists from the first use. Type and index come
    // from the arguments, while calls, bounds and flag must be cleared or the old projection would
    // leak into the new one.
    EXPECT_EQ(pair.addProjection(2, Projection::Orthographic), 0u);
    const Projection& p = pair.projections[0];
    EXPECT_EQ(p.type, Projection::Orthographic);
    EXPECT_EQ(p.transformIndex, 2);
    EXPECT_EQ(p.drawCallCount, 0u);
    EXPECT_TRUE(p.drawCalls.empty());
    EXPECT_TRUE(p.boundsRect.isNull());
    EXPECT_EQ(p.flag, 0);
    EXPECT_TRUE(p.isTransformed());
}

} // namespace

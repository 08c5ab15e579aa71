// The framebuffer registry, RDRAM change detection and the bookkeeping of RDRAM uploads.
#include "prism/framebuffers/framebuffer_manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Prism;

namespace {

constexpr uint64_t RdramSize = 0x10000;

class ManagerTest : public ::testing::Test {
protected:
    FramebufferManager manager{RdramSize};
    std::vector<uint8_t> rdram = std::vector<uint8_t>(RdramSize, 0);
};

TEST_F(ManagerTest, HeightGrowsWithinAWorkloadAndShrinksAfterTheFlagsReset) {
    TrackedFramebuffer& fb = manager.get(0x1000, 2, 320, 240);
    EXPECT_EQ(fb.addressEnd, 0x1000u + 640u * 240u);
    manager.get(0x1000, 2, 320, 100);
    EXPECT_EQ(fb.height, 240u);
    EXPECT_FALSE(fb.widthChanged);
    manager.resetFramebufferFlags();
    manager.get(0x1000, 2, 320, 100);
    EXPECT_EQ(fb.height, 100u);
    EXPECT_EQ(fb.addressEnd, 0x1000u + 640u * 100u);
}

TEST_F(ManagerTest, AnotherWidthOrPixelSizeTakesTheNewHeightAndForgetsSyncedRows) {
    TrackedFramebuffer& fb = manager.get(0x1000, 2, 320, 240);
    fb.loadedRows = 50;
    manager.get(0x1000, 2, 160, 10);
    EXPECT_TRUE(fb.widthChanged);
    EXPECT_FALSE(fb.sizeChanged);
    EXPECT_EQ(fb.loadedRows, 0u);
    EXPECT_EQ(fb.height, 10u);
    fb.loadedRows = 5;
    manager.get(0x1000, 3, 160, 8);
    EXPECT_FALSE(fb.widthChanged);
    EXPECT_TRUE(fb.sizeChanged);
    EXPECT_EQ(fb.loadedRows, 0u);
    EXPECT_EQ(fb.height, 8u);
    EXPECT_EQ(manager.find(0x1000), &fb);
    EXPECT_EQ(manager.find(0x1004), nullptr);
}

TEST_F(ManagerTest, MostRecentContainingPrefersTheLargerStampThenTheOneMetLater) {
    TrackedFramebuffer& a = manager.get(0x1000, 2, 16, 16);
    TrackedFramebuffer& b = manager.get(0x1100, 2, 16, 16);
    manager.get(0x8000, 2, 16, 16);
    EXPECT_EQ(manager.findMostRecentContaining(0x4000, 0x5000), nullptr);
    a.modifiedStamp = b.modifiedStamp = 3;
    const TrackedFramebuffer* later = nullptr;
    for (auto& [address, fb] : manager.framebuffers) {
        if (fb->overlaps(0x1100, 0x1200))
            later = fb.get();
    }
    EXPECT_EQ(manager.findMostRecentContaining(0x1100, 0x1200), later);
    a.modifiedStamp = 4;
    EXPECT_EQ(manager.findMostRecentContaining(0x1100, 0x1200), &a);
    EXPECT_EQ(manager.findMostRecentContaining(0x1200, 0x1300), &b);
}

// Two framebuffers one after the other in RDRAM, as a game's two swap buffers lie: a tile load of
// the first one's bottom right corner reads whole words and so runs a few bytes on into the second,
// the one drawn since. Those rows are the first's: the copy of the tile is taken from it, not from
// the second, whose region for the range is empty (the load then read stale RDRAM, a dark square in
// the corner of a picture made of such tiles). A range that starts before every framebuffer still
// finds the one it runs into.
TEST_F(ManagerTest, ARangeThatRunsOnIntoTheNextFramebufferIsTheOneItStartsIn) {
    constexpr uint32_t width = 48, height = 24, rowBytes = 2 * width;
    TrackedFramebuffer& first = manager.get(0x1000, 2, width, height);
    TrackedFramebuffer& second = manager.get(first.addressEnd, 2, width, height);
    first.modifiedStamp = manager.nextModificationStamp();
    second.modifiedStamp = manager.nextModificationStamp();
    // Texels 31..47 of rows 15..23: 18 texels in 5 words a row, the last row's word past the end.
    const uint32_t start = first.addressStart + 15 * rowBytes + 31 * 2;
    const uint32_t end = start + 8 * rowBytes + 5 * 8;
    ASSERT_GT(end, second.addressStart);
    ASSERT_EQ(manager.findMostRecentContaining(start, end), &first);
    TileCopyDescription tile;
    ASSERT_TRUE(manager.computeTileCopyRegion(first, start, end, 20, 9, tile, false));
    EXPECT_EQ(tile.address, first.addressStart);
    EXPECT_EQ(tile.left, 31u);
    EXPECT_EQ(tile.top, 15u);
    EXPECT_EQ(tile.right, width);
    EXPECT_EQ(tile.bottom, height);
    EXPECT_EQ(manager.findMostRecentContaining(first.addressStart - 16, first.addressStart + 16), &first);
}

TEST_F(ManagerTest, MarkOverlappingSkipsTheWriterItself) {
    TrackedFramebuffer& a = manager.get(0x1000, 2, 16, 16);
    TrackedFramebuffer& b = manager.get(0x1100, 2, 16, 16);
    TrackedFramebuffer& c = manager.get(0x9000, 2, 16, 16);
    manager.markOverlapping(a, a.addressStart, a.addressEnd);
    EXPECT_FALSE(a.overwritten);
    EXPECT_TRUE(b.overwritten);
    EXPECT_FALSE(c.overwritten);
    EXPECT_EQ(manager.nextModificationStamp(), 1u);
    EXPECT_EQ(manager.nextModificationStamp(), 2u);
}

TEST_F(ManagerTest, AZeroHashIsReportedAtTheFirstCheckEvenForAnEmptyRange) {
    manager.get(0x1000, 2, 16, 16);
    std::vector<Framebuffer*> modified;
    manager.findModifiedRAM(rdram.data(), modified, false);
    ASSERT_EQ(modified.size(), 1u);
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_EQ(modified.size(), 1u);
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_TRUE(modified.empty());
}

TEST_F(ManagerTest, CpuWritesInsideTheWrittenBytesAreFoundAndHashingTrackedRamHidesThem) {
    TrackedFramebuffer& fb = manager.get(0x1000, 2, 16, 16);
    fb.maxModifiedBytes = 64;
    std::vector<Framebuffer*> modified;
    manager.findModifiedRAM(rdram.data(), modified, true);
    rdram[0x1000 + 64] = 1; // past the written bytes: not looked at
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_TRUE(modified.empty());
    rdram[0x1000 + 63] = 1;
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_EQ(modified.size(), 1u);
    // A GPU write-back followed by hashTrackedRAM is not taken for a CPU write.
    rdram[0x1000] = 7;
    manager.hashTrackedRAM(rdram.data());
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_TRUE(modified.empty());
    // Without a height in this workload the hash is left alone.
    manager.resetFramebufferFlags();
    rdram[0x1001] = 7;
    manager.hashTrackedRAM(rdram.data());
    manager.findModifiedRAM(rdram.data(), modified, false);
    EXPECT_EQ(modified.size(), 1u);
}

TEST_F(ManagerTest, RangesReachingPastRdramAreClippedWhenHashedAndStored) {
    TrackedFramebuffer& fb = manager.get(uint32_t(RdramSize - 8), 2, 16, 16);
    fb.maxModifiedBytes = 512;
    for (int i = 0; i < 8; i++)
        rdram[RdramSize - 8 + i] = uint8_t(i + 1);
    RAMChangeStore store;
    manager.storeRAM(store, rdram.data(), 2);
    const RAMChangeStore::Entry* entry = store.find(2, uint32_t(RdramSize - 8));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->size, 8u);
    EXPECT_EQ(store.data(*entry)[7], 8);
    std::vector<Framebuffer*> modified;
    manager.findModifiedRAM(rdram.data(), modified, true);
    EXPECT_EQ(modified.size(), 1u);

    // Far outside RDRAM: an empty chunk and no read.
    TrackedFramebuffer& outside = manager.get(0xFFFFFF00u, 2, 320, 240);
    outside.maxModifiedBytes = 0x1000;
    manager.storeRAM(store, rdram.data(), 3);
    const RAMChangeStore::Entry* none = store.find(3, 0xFFFFFF00u);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->size, 0u);
}

TEST_F(ManagerTest, UploadsCountChangedBytesAndDiscardFramebuffersTheCpuRewrote) {
    TrackedFramebuffer& fresh = manager.get(0x1000, 2, 8, 4); // never drawn: maxModifiedBytes 0
    TrackedFramebuffer& drawn = manager.get(0x2000, 2, 8, 4);
    drawn.maxModifiedBytes = 0x1000;
    std::vector<FramebufferOperation> operations(1); // an operation already pending stays
    std::vector<uint32_t> discards;
    manager.uploadRAM(nullptr, {&fresh, &drawn}, nullptr, rdram.data(), true, operations, discards, nullptr);
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0], 0x1000u);
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[1].type, FramebufferOperation::WriteRAM);
    EXPECT_EQ(operations[1].writeRAM.address, 0x2000u);
    // Nothing to compare with: every pixel counts as changed, 2 bytes each.
    EXPECT_EQ(drawn.readBytes, 64u);
    manager.discardByAddress({0x1000, 0x5555});
    EXPECT_EQ(manager.find(0x1000), nullptr);
    EXPECT_NE(manager.find(0x2000), nullptr);

    // Without discard nothing is given up.
    discards.clear();
    manager.uploadRAM(nullptr, {&drawn}, nullptr, rdram.data(), false, operations, discards, nullptr);
    EXPECT_TRUE(discards.empty());
    EXPECT_EQ(operations.size(), 3u);
}

TEST_F(ManagerTest, ResetTrackingStartsANewGenerationAndForgetsReinterpretations) {
    manager.reinterpretations[42] = 7;
    EXPECT_EQ(manager.getGeneration(), 0u);
    manager.resetTracking();
    EXPECT_EQ(manager.getGeneration(), 1u);
    EXPECT_TRUE(manager.reinterpretations.empty());
}

} // namespace

// The TMEM range list, the mapping of loads onto framebuffer rectangles, the lookup of tile
// copies behind TMEM and tile-copy ids.
#include "prism/framebuffers/framebuffer_manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Prism;

namespace {

class RangeTest : public ::testing::Test {
protected:
    struct Span {
        uint32_t start, end;
        bool valid;
    };
    std::vector<Span> spans() const {
        std::vector<Span> result;
        for (const TMEMRangeEntry& e : manager.tmemRanges) {
            result.push_back({e.word, e.word + e.count, e.description.left < e.description.right});
        }
        return result;
    }
    // Inserts an entry with a valid tile of the given framebuffer rectangle and id.
    void insertTile(uint32_t tmem, uint32_t count, uint32_t mask, bool split, uint32_t id, uint8_t fbSiz, uint8_t fbFmt,
                    uint32_t width, uint32_t lineWidth, bool overlap = false) {
        std::vector<TMEMRangeEntry*> entries;
        manager.insertTileCopyToTMEM(0x1000, tmem, count, mask, split, overlap, &entries);
        for (TMEMRangeEntry* e : entries) {
            e->description = {0x1000, fbSiz, fbFmt, 0, 0, 0, width, 4, lineWidth, 0};
            e->tileCopyId = id;
        }
    }
    FramebufferManager manager{0x100000};
};

TEST_F(RangeTest, AClearThatWrapsLeavesThePartPastTheMask) {
    manager.insertTileCopyToTMEM(0x1000, 500, 20, 511, false, true, nullptr);
    ASSERT_EQ(manager.tmemRanges.size(), 1u);
    EXPECT_EQ(manager.tmemRanges.front().word, 500u);
    EXPECT_EQ(manager.tmemRanges.front().count, 20u);
    manager.tmemRanges.front().tileCopyId = 9;
    manager.clearTMEMRange(500, 20, 511);
    const auto s = spans();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start, 512u);
    EXPECT_EQ(s[0].end, 520u);
    EXPECT_EQ(manager.tmemRanges.front().tileCopyId, 9u);
    EXPECT_TRUE(manager.tmemRanges.front().overlap);
}

TEST_F(RangeTest, ClearsTrimSplitAndDeleteEntries) {
    insertTile(100, 50, 511, false, 1, 2, 0, 8, 8); // [100, 150): split by a clear inside it
    insertTile(200, 20, 511, false, 2, 2, 0, 8, 8); // [200, 220): removed whole
    insertTile(300, 20, 511, false, 3, 2, 0, 8, 8); // [300, 320): trimmed at its start
    insertTile(400, 20, 511, false, 4, 2, 0, 8, 8); // [400, 420): trimmed at its end
    manager.clearTMEMRange(120, 10, 511);
    manager.clearTMEMRange(190, 40, 511);
    manager.clearTMEMRange(290, 20, 511);
    manager.clearTMEMRange(410, 20, 511);
    const auto s = spans();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].start, 100u);
    EXPECT_EQ(s[0].end, 120u);
    EXPECT_EQ(s[1].start, 310u);
    EXPECT_EQ(s[1].end, 320u);
    EXPECT_EQ(s[2].start, 400u);
    EXPECT_EQ(s[2].end, 410u);
    EXPECT_EQ(s[3].start, 130u);
    EXPECT_EQ(s[3].end, 150u); // the split-off tail, appended
    for (const Span& span : s)
        EXPECT_FALSE(span.valid);
    EXPECT_EQ(manager.findTileCopies(105, 8, 2, 0).tileCopyId, 0u);
}

TEST_F(RangeTest, SplitLoadsGetASecondEntryTwoHundredFiftySixWordsHigher) {
    std::vector<TMEMRangeEntry*> entries;
    manager.insertTileCopyToTMEM(0x1000, 0x110, 16, 255, true, false, &entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->word, 0x10u);
    EXPECT_EQ(entries[1]->word, 0x110u);
    EXPECT_EQ(entries[0]->description.address, 0x1000u);
    manager.insertTileCopyToTMEM(0x1000, 0, 4, 511, false, false, &entries);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(RangeTest, RgbaThirtyTwoCopiesNeedBothHalves) {
    insertTile(0x10, 16, 255, true, 5, 3, 0, 8, 8);
    const TileCopyMatch both = manager.findTileCopies(0x10 + 256, 8, 3, 0);
    EXPECT_EQ(both.tileCopyId, 5u);
    EXPECT_FALSE(both.needsReinterpretation);
    manager.clearTMEMRange(0x110, 16, 511);
    EXPECT_EQ(manager.findTileCopies(0x10, 8, 3, 0).tileCopyId, 0u);
}

TEST_F(RangeTest, ReinterpretationAndWidthRules) {
    struct Case {
        uint8_t fbSiz, fbFmt;
        uint32_t width, fbLineWidth;
        uint8_t siz, fmt;
        uint32_t lineWidth;
        uint64_t id;
        uint32_t matchWidth, matchLineWidth;
        bool reinterpret;
    };
    const Case cases[] = {
        {2, 5, 8, 8, 2, 0, 8, 1, 8, 8, false},     // 16-bit sample of a depth image as RGBA
        {2, 0, 8, 8, 2, 3, 8, 1, 8, 8, true},      // 16-bit, another format
        {1, 4, 8, 8, 1, 4, 8, 1, 8, 8, true},      // an 8-bit framebuffer always
        {2, 0, 10, 10, 1, 4, 20, 1, 20, 20, true}, // 16-bit image read as 8-bit texels
        {1, 0, 20, 20, 2, 0, 10, 1, 10, 10, true}, // 8-bit image read as 16-bit texels
        {2, 0, 10, 10, 1, 4, 21, 0, 0, 0, false},  // the widths disagree: no match
        {2, 0, 10, 10, 2, 0, 12, 0, 0, 0, false},  // same size, other line width
    };
    for (const Case& c : cases) {
        manager.tmemRanges.clear();
        insertTile(0, 64, 511, false, 1, c.fbSiz, c.fbFmt, c.width, c.fbLineWidth, true);
        const TileCopyMatch m = manager.findTileCopies(3, c.lineWidth, c.siz, c.fmt);
        EXPECT_EQ(m.tileCopyId, c.id) << int(c.fbSiz) << " " << c.lineWidth;
        EXPECT_EQ(m.width, c.matchWidth);
        EXPECT_EQ(m.lineWidth, c.matchLineWidth);
        EXPECT_EQ(bool(m.needsReinterpretation), c.reinterpret);
        EXPECT_TRUE(m.overlapSeen);
        const TileCopyLookup lookup = manager.findTileCopiesInTMEM(3, c.lineWidth, c.siz, c.fmt, 0);
        EXPECT_EQ(lookup.id, uint32_t(c.id));
        EXPECT_EQ(lookup.width, c.matchWidth);
        EXPECT_TRUE(lookup.fromFramebuffer);
    }
}

TEST_F(RangeTest, LoadsMapOntoFramebufferRectangles) {
    TrackedFramebuffer& fb = manager.get(0x10000, 2, 32, 16); // 64-byte rows
    fb.format = 0;
    fb.ditherPatternCounts[2] = 4;
    TileCopyDescription tile;
    // A range starting two rows before the image advances by whole rows.
    ASSERT_TRUE(manager.computeTileCopyRegion(fb, 0x10000 - 128 + 8, 0x10000 + 64 * 4, 8, 3, tile, false));
    EXPECT_EQ(tile.left, 4u);
    EXPECT_EQ(tile.top, 0u);
    EXPECT_EQ(tile.right, 12u);
    EXPECT_EQ(tile.bottom, 3u);
    EXPECT_EQ(tile.lineWidth, 8u);
    EXPECT_EQ(tile.ditherPattern, 2u);
    EXPECT_EQ(tile.address, 0x10000u);
    // A start between two 16-bit pixels does not map.
    EXPECT_FALSE(manager.computeTileCopyRegion(fb, 0x10001, 0x10040, 8, 1, tile, false));
    // A block of two rows starting mid-row does not map; one starting at a row does.
    EXPECT_FALSE(manager.computeTileCopyRegion(fb, 0x10000 + 8, 0x10000 + 8 + 128, 0, 0, tile, false));
    ASSERT_TRUE(manager.computeTileCopyRegion(fb, 0x10040, 0x10040 + 128, 0, 0, tile, false));
    EXPECT_EQ(tile.top, 1u);
    EXPECT_EQ(tile.bottom, 3u);
    EXPECT_EQ(tile.right, 32u);
    EXPECT_EQ(tile.lineWidth, 32u);
    // Clamped at the image's width and last row.
    ASSERT_TRUE(manager.computeTileCopyRegion(fb, 0x10000 + 64 * 14 + 40, 0x10000 + 64 * 40, 20, 10, tile, false));
    EXPECT_EQ(tile.right, 32u);
    EXPECT_EQ(tile.bottom, 16u);
    // Past the end, or an empty range.
    EXPECT_FALSE(manager.computeTileCopyRegion(fb, 0x10000 + 64 * 16, 0x10000 + 64 * 17, 8, 1, tile, false));
    EXPECT_FALSE(manager.computeTileCopyRegion(fb, 0x10040, 0x10040, 8, 1, tile, false));
    // 4-bit framebuffers never map.
    TrackedFramebuffer& nibbles = manager.get(0x40000, 0, 64, 16);
    EXPECT_FALSE(manager.computeTileCopyRegion(nibbles, 0x40000, 0x40100, 0, 0, tile, false));
    TrackedFramebuffer& empty = manager.get(0x50000, 0, 1, 16); // rows of 0 bytes
    EXPECT_FALSE(manager.computeTileCopyRegion(empty, 0x40000, 0x60000, 0, 0, tile, false));
}

TEST_F(RangeTest, LoadsMapOntoRowsAnEarlierWorkloadOfTheFrameDrew) {
    // A frame drawn in two workloads: the first down to the last row, the second (its front
    // layer) stopping at row 199. The next frame draws a picture of this one back over itself,
    // four rows a load: the rows below 199 are still in the target and map onto it.
    constexpr uint32_t address = 0x20000, rowBytes = 960;
    TrackedFramebuffer& fb = manager.get(address, 2, 480, 240);
    manager.resetFramebufferFlags();
    manager.get(address, 2, 480, 199);
    manager.resetFramebufferFlags();
    EXPECT_EQ(fb.height, 199u); // the last workload's height
    const uint32_t band = address + rowBytes * 220;
    EXPECT_EQ(manager.findMostRecentContaining(band, band + rowBytes * 4), &fb);
    TileCopyDescription tile;
    ASSERT_TRUE(manager.computeTileCopyRegion(fb, band, band + rowBytes * 4, 480, 4, tile, false));
    EXPECT_EQ(tile.top, 220u);
    EXPECT_EQ(tile.bottom, 224u);
    ASSERT_TRUE(
        manager.computeTileCopyRegion(fb, address + rowBytes * 236, address + rowBytes * 244, 480, 8, tile, false));
    EXPECT_EQ(tile.bottom, 240u);
    // Another width starts the image over: its rows are only those drawn since.
    manager.get(address, 2, 320, 100);
    EXPECT_EQ(manager.findMostRecentContaining(address + 640 * 150, address + 640 * 151), nullptr);
    EXPECT_FALSE(manager.computeTileCopyRegion(fb, address + 640 * 150, address + 640 * 151, 320, 1, tile, false));
}

TEST_F(RangeTest, TileCopyIdsTakeTheNextFreeNumberOrReuseOldSlots) {
    EXPECT_EQ(manager.nextTileCopyId(20, 10), 1u);
    manager.tileCopies.clear();
    manager.tileCopies[1].id = 1;
    manager.tileCopies[3].id = 3;
    EXPECT_EQ(manager.nextTileCopyId(20, 10), 4u);
    EXPECT_EQ(manager.tileCopies[4].width, 20u);
    EXPECT_EQ(manager.tileCopies[4].generation, 0u);
    // After the workload, slots that never got a texture are taken again.
    manager.resetTracking();
    const uint32_t reused = manager.nextTileCopyId(5, 5);
    EXPECT_TRUE(reused == 1 || reused == 3 || reused == 4);
    EXPECT_EQ(manager.tileCopies.size(), 3u);
    EXPECT_EQ(manager.tileCopies[reused].generation, 1u);
}

} // namespace

// Free-list and linear placement inside one memory block.
#include "vulkan_memory.h"

#include <gtest/gtest.h>

using facet::BlockSpace;

namespace {

// Walks BlockSpace, the offset bookkeeping of one memory block, through allocate and free calls
// with known results. An allocation yields an offset or an empty optional, and the frees here
// repeat the offset and size handed out before. The constructor's flag selects the mode: false
// reuses the first hole that fits, true keeps appending until nothing is live.
TEST(BlockSpace, FirstFitWithAlignmentAndMerging) {
    BlockSpace space(1024, false);
    EXPECT_EQ(space.allocate(100, 1), 0u);
    EXPECT_EQ(space.allocate(100, 256), 256u) << "aligned past the first range";
    EXPECT_EQ(space.allocate(50, 1), 100u) << "the gap before the aligned range is reused";
    // Bytes skipped for alignment still count as free: 100 + 100 + 50 = 250 are used.
    EXPECT_EQ(space.freeBytes(), 1024u - 250u);
    EXPECT_FALSE(space.allocate(2048, 1).has_value());
    EXPECT_FALSE(space.allocate(0, 1).has_value());
    space.free(0, 100);
    space.free(100, 50);
    space.free(256, 100);
    EXPECT_EQ(space.liveCount(), 0u);
    EXPECT_EQ(space.freeBytes(), 1024u);
    EXPECT_EQ(space.allocate(1024, 1), 0u) << "freed neighbours merged back into one range";
}

TEST(BlockSpace, ExactFitAndExhaustion) {
    BlockSpace space(256, false);
    EXPECT_EQ(space.allocate(128, 64), 0u);
    EXPECT_EQ(space.allocate(128, 64), 128u);
    EXPECT_FALSE(space.allocate(1, 1).has_value());
    space.free(0, 128);
    EXPECT_EQ(space.allocate(64, 64), 0u);
}

TEST(BlockSpace, LinearModeResetsWhenEmpty) {
    BlockSpace space(1000, true);
    EXPECT_EQ(space.allocate(10, 1), 0u);
    EXPECT_EQ(space.allocate(10, 16), 16u);
    space.free(0, 10);
    // The range at 16 ends at 26, so placement continues there although bytes 0 to 9 are free
    // again.
    EXPECT_EQ(space.allocate(10, 1), 26u) << "linear placement does not reuse holes";
    EXPECT_FALSE(space.allocate(1000, 1).has_value());
    space.free(16, 10);
    space.free(26, 10);
    // Freeing the last live range moves the append position back to 0, so the whole block fits
    // again.
    EXPECT_EQ(space.allocate(1000, 1), 0u);
}

} // namespace

// Quarter-pixel rectangles: null and empty, edges, merge, intersection, containment, scaling.
#include "prism/fixed_rect.h"

#include <gtest/gtest.h>

using Prism::FixedRect;

// Checks the rectangle type on coordinates in quarter pixels, so 40 is ten pixels. The cases
// separate a null rectangle, whose edges are inverted, from one that merely has no area, and show
// null as neutral in merges and absorbing in intersections. They also fix the rounding direction
// of edges and of scaling.
TEST(FixedRect, DefaultIsNullAndIdentityOfMerge) {
    FixedRect r;
    EXPECT_TRUE(r.isNull());
    EXPECT_TRUE(r.isEmpty());
    r.merge(FixedRect(0, 0, 40, 40));
    EXPECT_EQ(r, FixedRect(0, 0, 40, 40));
    FixedRect s(0, 0, 40, 40);
    s.merge(FixedRect());
    EXPECT_EQ(s, FixedRect(0, 0, 40, 40));
}

TEST(FixedRect, NullVersusEmpty) {
    EXPECT_TRUE(FixedRect(0, 0, 0, 40).isEmpty());
    EXPECT_FALSE(FixedRect(0, 0, 0, 40).isNull());
    // A left edge of 8 past a right edge of 4 is inverted, hence null; the equal edges above are
    // empty without being null.
    EXPECT_TRUE(FixedRect(8, 0, 4, 40).isNull());
    EXPECT_TRUE(FixedRect(8, 0, 4, 40).isEmpty());
}

TEST(FixedRect, EdgesRoundPerCall) {
    EXPECT_EQ(FixedRect(-1, 0, 0, 0).left(false), -1);
    EXPECT_EQ(FixedRect(-1, 0, 0, 0).left(true), 0);
    EXPECT_EQ(FixedRect(0, 0, 5, 0).right(true), 2);
    EXPECT_EQ(FixedRect(0, 0, 5, 0).right(false), 1);
    // The left edge 2 / 4 rounds down to 0; the right edge 10 / 4 rounds up to 3 or down to 2.
    EXPECT_EQ(FixedRect(2, 0, 10, 4).width(false, true), 3);
    EXPECT_EQ(FixedRect(2, 0, 10, 4).width(false, false), 2);
    // Extreme values do not overflow when rounded up.
    EXPECT_EQ(FixedRect(0, 0, INT32_MAX, 0).right(true), 536870912);
}

TEST(FixedRect, Intersection) {
    const FixedRect disjoint = FixedRect(0, 0, 16, 16).intersection(FixedRect(32, 32, 48, 48));
    // The larger near edges and the smaller far edges are kept as they are, even when inverted.
    EXPECT_EQ(disjoint, FixedRect(32, 32, 16, 16));
    EXPECT_TRUE(disjoint.isNull());
    const FixedRect touching = FixedRect(0, 0, 16, 16).intersection(FixedRect(16, 0, 32, 16));
    EXPECT_EQ(touching, FixedRect(16, 0, 16, 16));
    EXPECT_TRUE(touching.isEmpty());
    EXPECT_FALSE(touching.isNull());
    EXPECT_TRUE(FixedRect(0, 0, 16, 16).intersection(FixedRect()).isNull());
    EXPECT_EQ(FixedRect().intersection(FixedRect(0, 0, 16, 16)), FixedRect());
}

TEST(FixedRect, Containment) {
    EXPECT_FALSE(FixedRect().containsPoint(0, 0));
    EXPECT_FALSE(FixedRect().containsPoint(INT32_MAX, INT32_MIN));
    EXPECT_TRUE(FixedRect(0, 0, 16, 16).containsPoint(16, 16));
    EXPECT_FALSE(FixedRect(0, 0, 16, 16).containsPoint(17, 16));
    EXPECT_TRUE(FixedRect(0, 0, 16, 16).contains(FixedRect()));
    EXPECT_TRUE(FixedRect().contains(FixedRect()));
    EXPECT_TRUE(FixedRect(0, 0, 16, 16).contains(FixedRect(0, 0, 16, 16)));
    EXPECT_FALSE(FixedRect(0, 0, 16, 16).contains(FixedRect(0, 0, 17, 16)));
}

TEST(FixedRect, ScaledCoversTouchedPixels) {
    // Quarter units 1 to 5 touch pixels 0 and 1, so the edges widen to 0 and 8 before doubling;
    // widening afterwards would give 12.
    EXPECT_EQ(FixedRect(1, 1, 5, 5).scaled(2.0f, 2.0f), FixedRect(0, 0, 16, 16));
    // 4 to 12 becomes 6 to 18, which then widens to whole pixels, 4 to 20.
    EXPECT_EQ(FixedRect(4, 8, 12, 16).scaled(1.5f, 1.0f), FixedRect(4, 8, 20, 16));
    // The null rectangle stays null instead of overflowing.
    EXPECT_TRUE(FixedRect().scaled(4.0f, 4.0f).isNull());
}

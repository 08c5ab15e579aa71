// Framebuffer pairs: what a draw call adds and which one-draw pairs count as not drawing.
#include "prism/hle/workload.h"

#include <gtest/gtest.h>

using namespace Prism;

namespace {

// Feeds draw calls with chosen other-mode words into a FramebufferPair and checks what the pair
// concludes from them. One test covers checkBlenderModes, which tells whether a pair changes its
// colour image; the other follows the flags and counters that addDrawCall gathers. A pair is reset
// first, then given a projection, then its draws, since the projection's type takes part in both
// results.
constexpr uint32_t OneCycle = 0x000000, TwoCycle = 0x100000, Copy = 0x200000, Fill = 0x300000;
constexpr uint32_t ForceBlend = 0x4000;
constexpr uint32_t FirstCycleMatch = 0x0C840000;  // A = 3, M = 2, B = 1 of the first cycle
// Every two-bit selector lies two bits below its first-cycle twin, so this is FirstCycleMatch >>
// 2.
constexpr uint32_t SecondCycleMatch = 0x03210000; // the same selectors of the second cycle

FramebufferPair pairWith(int32_t projectionType, uint32_t omL, uint32_t omH, int draws = 1) {
    FramebufferPair pair;
    pair.reset();
    pair.addProjection(0, projectionType);
    DrawCall call;
    call.omL = omL;
    call.omH = omH;
    for (int i = 0; i < draws; i++)
        pair.addDrawCall(call);
    return pair;
}

// The cases fit a count c of blended cycles: one for two-cycle mode plus one for force blend. At c
// = 0 nothing matches; otherwise the selectors of cycle c decide. Two-cycle mode without force
// blend gives c = 1, so the first-cycle match counts and the second-cycle one does not. Copy mode,
// a second draw or a triangle projection makes the pair count as drawing whatever the selectors
// are.
TEST(FramebufferPairTest, CheckBlenderModes) {
    struct Case {
        const char* what;
        int32_t type;
        uint32_t omL, omH;
        int draws;
        bool drawsIntoColor;
    };
    const Case cases[] = {
        {"force blend, one cycle, first-cycle match", Projection::Rectangle, ForceBlend | FirstCycleMatch, OneCycle, 1,
         false},
        {"no force blend, one cycle (c = 0)", Projection::Rectangle, FirstCycleMatch, OneCycle, 1, true},
        {"force blend, two cycle, second-cycle match (c = 2)", Projection::Rectangle, ForceBlend | SecondCycleMatch,
         TwoCycle, 1, false},
        {"no force blend, two cycle, second-cycle match (c = 1)", Projection::Rectangle, SecondCycleMatch, TwoCycle, 1,
         true},
        {"no force blend, two cycle, first-cycle match", Projection::Rectangle, FirstCycleMatch, TwoCycle, 1, false},
        {"force blend, copy mode", Projection::Rectangle, ForceBlend | FirstCycleMatch, Copy, 1, true},
        {"two draws", Projection::Rectangle, ForceBlend | FirstCycleMatch, OneCycle, 2, true},
        {"a triangle projection", Projection::Triangle, ForceBlend | FirstCycleMatch, OneCycle, 1, true},
        {"other selectors", Projection::Rectangle, ForceBlend | 0x0C800000, OneCycle, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pairWith(c.type, c.omL, c.omH, c.draws).checkBlenderModes(), c.drawsIntoColor) << c.what;
    }
}

TEST(FramebufferPairTest, DrawCallsSetDepthUseFillOnlyAndDitherCounts) {
    FramebufferPair pair;
    pair.reset();
    EXPECT_TRUE(pair.isEmpty());
    EXPECT_TRUE(pair.fillRectOnly);
    EXPECT_TRUE(pair.drawColorRect.isNull());
    EXPECT_FALSE(pair.findLastProjection(0, Projection::Rectangle));

    pair.addProjection(0, Projection::Rectangle);
    DrawCall fill;
    // Bits 6 and 7 of omH hold the dither pattern, which indexes ditherPatternCounts: 3 here, 1
    // for the textured draw below.
    fill.omH = Fill | (3u << 6);
    pair.addDrawCall(fill);
    EXPECT_TRUE(pair.fillRectOnly);
    EXPECT_EQ(pair.ditherPatternCounts[3], 1u);
    EXPECT_TRUE(pair.findLastProjection(0, Projection::Rectangle));

    DrawCall textured;
    textured.omL = 0x30; // Z compare and Z update
    textured.omH = OneCycle | (1u << 6);
    pair.addDrawCall(textured);
    EXPECT_FALSE(pair.fillRectOnly);
    EXPECT_TRUE(pair.usesDepthRead);
    EXPECT_TRUE(pair.usesDepthWrite);
    EXPECT_EQ(pair.ditherPatternCounts[1], 1u);
    EXPECT_EQ(pair.drawCallCount, 2u);
    // fillRectOnly starts true and is only ever cleared by these draws: a later fill does not
    // bring it back.
    pair.addDrawCall(fill);
    EXPECT_FALSE(pair.fillRectOnly);
    EXPECT_FALSE(pair.isEmpty());

    // Fill mode alone is not enough; the projection must also be a rectangle.
    FramebufferPair triangle = pairWith(Projection::Triangle, 0, Fill);
    EXPECT_FALSE(triangle.fillRectOnly);
}

} // namespace

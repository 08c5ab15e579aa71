// The RDP state: images and their change flags, address masking, stacks, colours and the
// framebuffer-pair check.
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

namespace {
// Mask form of an attribute, for comparing the whole changed word. Unlike isChanged, an equality
// check also fails when an additional attribute was marked.
constexpr uint32_t bit(DrawAttribute a) {
    return 1u << static_cast<uint32_t>(a);
}
} // namespace

TEST_F(StateTest, RepeatedColourImageChangesOnce) {
    rdp().setColorImage(0, 2, 320, 0x200000);
    EXPECT_TRUE(rdp().colorImageChanged);
    // The check consumes the change flag and opens the pair. Setting the identical image
    // afterwards must not raise the flag again.
    rdp().checkFramebufferPair();
    EXPECT_FALSE(rdp().colorImageChanged);
    EXPECT_EQ(workload().fbPairCount, 1u);
    EXPECT_EQ(workload().fbPairs[0].colorImage.address, 0x200000u);
    EXPECT_TRUE(state->drawStatus.isChanged(DrawAttribute::FramebufferPair));
    rdp().setColorImage(0, 2, 320, 0x200000);
    EXPECT_FALSE(rdp().colorImageChanged);

    state->drawStatus.clearChanges();
    rdp().setTextureImage(0, 2, 32, 0x1000);
    rdp().setTextureImage(0, 2, 32, 0x1000);
    EXPECT_EQ(state->drawStatus.changed, bit(DrawAttribute::Texture));
}

TEST_F(StateTest, ImageAddressMasking) {
    rdp().setTextureImage(0, 2, 32, 0x81234567);
    EXPECT_EQ(rdp().texture.address, 0x00234567u);
    rdp().setTextureImage(0, 2, 32, 0x01234567);
    EXPECT_EQ(rdp().texture.address, 0x00234567u);
    // Normally just the low 24 bits survive. With extended addressing, an address with its top bit
    // set keeps more: 0x81234567 becomes 0x01234567. One without that bit is still cut to 24 bits,
    // so 0x01234567 becomes 0x00234567.
    state->setExtendedAddressing(true);
    rdp().setTextureImage(0, 2, 32, 0x81234567);
    EXPECT_EQ(rdp().texture.address, 0x01234567u);
    rdp().setTextureImage(0, 2, 32, 0x01234567);
    EXPECT_EQ(rdp().texture.address, 0x00234567u);
    rdp().setDepthImage(0x81000000);
    EXPECT_EQ(rdp().depthAddress, 0x01000000u);
    EXPECT_TRUE(rdp().depthImageChanged);
}

TEST_F(StateTest, CombineStackLimitsAndMarks) {
    // The stack starts with one level and holds 16, so 15 pushes fit and the last two are ignored.
    // Fifteen pops then return to the bottom level, where further pops change and mark nothing.
    for (int i = 0; i < 17; i++) {
        rdp().pushCombine();
    }
    EXPECT_EQ(rdp().combineDepth, 16);
    for (int i = 0; i < 15; i++) {
        rdp().popCombine();
    }
    state->drawStatus.clearChanges();
    rdp().popCombine();
    rdp().popCombine();
    EXPECT_FALSE(state->drawStatus.isAnyChanged());

    rdp().pushCombine();
    rdp().popCombine(); // both levels hold the same value, it still marks
    EXPECT_TRUE(state->drawStatus.isChanged(DrawAttribute::Combine));

    state->drawStatus.clearChanges();
    rdp().setCombine(0);
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
    rdp().setCombine(0x1234);
    EXPECT_TRUE(state->drawStatus.isChanged(DrawAttribute::Combine));
}

TEST_F(StateTest, ColourStacksPushAndPop) {
    rdp().setPrimColor(64, 8, 0xFF0000FF);
    rdp().pushPrimColor();
    rdp().setPrimColor(0, 0, 0x00FF00FF);
    EXPECT_EQ(rdp().currentPrimColor().y, 1.0f);
    // The pop brings back the colour and the LOD together. The LOD is divided by 256, so 64 reads
    // as 0.25.
    rdp().popPrimColor();
    EXPECT_EQ(rdp().currentPrimColor().x, 1.0f);
    EXPECT_EQ(rdp().currentPrimLOD().x, 0.25f);
    rdp().setFillColor(0xABCD1234);
    rdp().pushFillColor();
    EXPECT_EQ(rdp().currentFillColor(), 0xABCD1234u);
}

TEST_F(StateTest, PrimDepthAndKeys) {
    // The top bit of a depth value does not count: 0x8000 gives 0 and 0xFFFF gives about 1.
    rdp().setPrimDepth(0x8000, 0xFFFF);
    EXPECT_EQ(rdp().currentPrimDepth().x, 0.0f);
    EXPECT_NEAR(rdp().currentPrimDepth().y, 1.0f, 1e-6f);
    // Key bytes are divided by 255, so 51 gives 0.2 and 102 gives 0.4.
    rdp().setKeyGB(255, 51, 0, 102, 255);
    rdp().setKeyR(51, 255, 7);
    EXPECT_FLOAT_EQ(rdp().keyCenter.x, 0.2f);
    EXPECT_EQ(rdp().keyCenter.y, 1.0f);
    EXPECT_FLOAT_EQ(rdp().keyCenter.z, 0.4f);
    EXPECT_EQ(rdp().keyScale.z, 1.0f);
}

TEST_F(StateTest, OtherModeMarksOnlyOnChange) {
    state->drawStatus.clearChanges();
    rdp().setOtherMode(0, 0);
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
    rdp().setOtherMode(0x00100000, 0);
    EXPECT_TRUE(state->drawStatus.isChanged(DrawAttribute::OtherMode));
}

TEST_F(StateTest, ExtendedFlagsAndAlignmentReset) {
    rdp().setExtendedFlagA(true);
    // The 7 is wider than its field and must be cut, or a bit above the low four would be set.
    rdp().setExtendedFlagB(7);
    rdp().setExtendedFlagC(true);
    EXPECT_EQ(rdp().extendedFlags, 0xFu);
    ExtendedAlignment a;
    a.leftOrigin = 1024;
    rdp().setRectAlign(a);
    rdp().setRectExtension(2);
    rdp().pushEnvColor();
    rdp().resetAlignment();
    EXPECT_EQ(rdp().rectAlign, ExtendedAlignment());
    EXPECT_EQ(rdp().extendedFlags, 0u);
    EXPECT_EQ(rdp().rectExtension, 0);
    EXPECT_EQ(rdp().envColorDepth, 2); // stacks keep their levels
}

// The origin counts in 1024ths of the image width and the position in quarter pixels. At width
// 320, origin 1024 adds 320 * 4 = 1280 and 512 adds half of that, while 0x800 means that the
// position is left alone.
TEST_F(StateTest, MovedFromOrigin) {
    rdp().setColorImage(0, 2, 320, 0);
    EXPECT_EQ(rdp().movedFromOrigin(100, 0x800), 100);
    EXPECT_EQ(rdp().movedFromOrigin(100, 1024), 100 + 1280);
    EXPECT_EQ(rdp().movedFromOrigin(0, 512), 640);
}

TEST_F(StateTest, TexcoordBoundsWidenCollectedTiles) {
    DrawData& dd = drawData();
    dd.callTiles.resize(2);
    state->drawCall.tileIndex = 0;
    state->drawCall.tileCount = 2;
    // Bounds widen outwards to whole texels, so 3.25 gives 3 and 4, and a negative coordinate does
    // not take the minimum below 0.
    rdp().extendTileTexcoords(-0.5f, 3.25f);
    EXPECT_EQ(dd.callTiles[1].minTexcoordX, 0);
    EXPECT_EQ(dd.callTiles[1].maxTexcoordX, 0);
    EXPECT_EQ(dd.callTiles[1].minTexcoordY, 3);
    EXPECT_EQ(dd.callTiles[1].maxTexcoordY, 4);
    // A range that reaches past the tile list stops at its end.
    state->drawCall.tileIndex = 1;
    // Index 1 with a count of 2 would also reach entry 2, but the list has two entries, so just
    // the last one is widened.
    rdp().extendTileTexcoords(100.0f, 1e30f);
    EXPECT_EQ(dd.callTiles[1].maxTexcoordX, 100);
}

// Texture tiles of a draw call and its render flags.
#include "prism/hle/render_flags.h"
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

namespace {

// Combine words: second-cycle RGB C (ccL bits 0..4) and second-cycle RGB A (ccL bits 5..8).
constexpr uint32_t secondC(uint32_t v) {
    // The field starts at bit 0, so no shift is needed: secondC(2) is 0x02. The mask keeps a
    // larger value out of the A field that begins at bit 5.
    return v & 0x1F;
}
constexpr uint32_t secondA(uint32_t v) {
    // The mask comes before the shift, so secondA(1) is 0x20 and no value can spill past bit 8.
    return (v & 0xF) << 5;
}

class TileTest : public StateTest {
protected:
    // Sets the combiner and mode words first, then marks the texture attribute and captures,
    // because the capture derives the tiles from what is set at that moment. Callers that need a
    // particular textureTile or textureOn set it beforehand; this helper leaves both alone. The
    // low mode word is set to 0.
    uint32_t captureCount(uint32_t ccL, uint32_t omH, uint8_t levels) {
        rdp().setCombine(ccL);
        rdp().setOtherMode(omH, 0);
        state->drawCall.textureLevels = levels;
        state->markDrawAttribute(DrawAttribute::Texture);
        state->captureDrawState();
        return state->drawCall.tileCount;
    }
};

} // namespace

// The cycle type sits in bits 20 and 21 of omH. In the second of two cycles TEXEL0 stands for the
// next tile, so reading it alone takes two tiles, while TEXEL1 in one-cycle mode still takes one.
// Copy needs a tile although no texel is selected, fill needs none although one is, and LOD takes
// as many tiles as there are levels.
TEST_F(TileTest, TileCountFollowsCombinerAndCycle) {
    struct Case {
        const char* what;
        uint32_t ccL, omH;
        uint8_t levels;
        uint32_t count;
    } cases[] = {
        {"one cycle, TEXEL1 selected", secondC(2), 0, 1, 1},
        {"two cycle, second reads TEXEL0 only", secondA(1), 0x100000, 1, 2},
        {"copy", 0, 0x200000, 1, 1},
        {"fill", secondC(1), 0x300000, 1, 0},
        {"no texel", 0, 0, 1, 0},
        {"LOD with three levels", 0, 0x10000, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captureCount(c.ccL, c.omH, c.levels), c.count) << c.what;
    }
}

TEST_F(TileTest, SampleSizesAndTmemLimit) {
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0); // 32x32 16-bit, masks 5
    // 32 x 32 texels of 4 bytes are 4096 bytes, exactly the size of TMEM, so this is the largest
    // tile that still fits and rawTMEM must stay 0.
    rdp().setTile(1, 0, 3, 8, 0, 0, 0, 0, 5, 5, 0, 0); // the same as RGBA32
    rdp().setTile(2, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0); // wrap with mask 0: clamp
    // Tile coordinates carry two fraction bits and the last texel is included: 31 << 2 and 15 << 2
    // give a tile of 32 x 16. With a mask of 0 the size can't come from the mask, so it has to
    // come from here.
    rdp().setTileSize(2, 0, 0, 31 << 2, 15 << 2);
    state->drawCall.textureTile = 0;
    state->drawCall.textureOn = 1;
    // LOD with three levels captures tiles 0 to 2 in one go, starting at textureTile, even though
    // the combiner word selects no texel.
    captureCount(0, 0x10000, 3);
    const auto& tiles = drawData().callTiles;
    const auto& rdpTiles = drawData().rdpTiles;
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].sampleWidth, 32);
    EXPECT_EQ(tiles[0].rawTMEM, 0);
    EXPECT_EQ(tiles[1].rawTMEM, 0);
    EXPECT_EQ(tiles[2].sampleWidth, 32);
    EXPECT_EQ(tiles[2].sampleHeight, 16);
    EXPECT_EQ(rdpTiles[2].cms, 2u);
    EXPECT_EQ(rdpTiles[2].nativeSampler, 1u + 3 * 2 + 2);
    // The captured tile holds the mask as a size, not as an exponent: 1 << 5 is 32.
    EXPECT_EQ(rdpTiles[0].masks, 32u);
}

TEST_F(TileTest, ClampWarningAtFullSyncInDeveloperMode) {
    UserConfiguration user;
    user.developerMode = true;
    State::External ext;
    // The configuration is handed over as a pointer, so user has to live until the check below has
    // run.
    ext.userConfig = &user;
    state->setup(ext);
    Workload& w = workload();
    DrawCallTile t;
    t.valid = 1;
    t.tile.cms = 2;
    // The left edge (8) lies beyond the right edge (4) while cms is 2, clamp. That reversed range
    // is what triggers the horizontal warning.
    t.tile.uls = 8;
    t.tile.lrs = 4;
    w.drawData.callTiles.push_back(t);
    state->checkTextureTiles(w);
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0].kind, WorkloadWarning::TextureTile);
    // rfind with a start position of 0 can match only at the beginning, so this checks the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(w.warnings[0].text.rfind("Texture tile #0: The tile uses horizontal clamp", 0), 0u);
}

TEST_F(TileTest, FramebufferTileLosesCopyWhenSampledBeyondIt) {
    Workload& w = workload();
    DrawCallTile t;
    t.valid = 1;
    t.tileCopyUsed = 1;
    t.tileCopyWidth = 16;
    t.tileCopyHeight = 16;
    t.tile.cms = 2;
    t.tile.cmt = 2;
    t.tile.lrs = 63 << 2;
    t.tile.lrt = 7 << 2;
    t.minTexcoordX = 0;
    // The tile is 64 texels wide and clamps at texel 63, so coordinates up to 40 really read past
    // the 16 columns of the copy. The Y range ends at 4, inside the 16 copied rows, which leaves X
    // as the only reason to give up the copy.
    t.maxTexcoordX = 40;
    t.minTexcoordY = 0;
    t.maxTexcoordY = 4;
    w.drawData.callTiles.push_back(t);
    state->checkTextureTiles(w);
    EXPECT_EQ(w.drawData.callTiles[0].tileCopyUsed, 0);
}

TEST_F(TileTest, FramebufferTileReadsCoverageAlphaOfSixteenBitColour) {
    // A copy sampled as it is holds the target's coverage counts as alpha: a 16-bit colour copy
    // must read the count's top bit (the console's alpha bit); a reinterpreted copy, or one of
    // another format, is left to the reinterpretation.
    struct Case {
        const char* what;
        uint8_t siz, fmt;
        bool reinterpret;
        uint8_t flags;
    } cases[] = {
        {"RGBA16 as it is", 2, 0, false, tileCopyCoverageAlpha},
        {"RGBA16 reinterpreted", 2, 0, true, 0},
        {"RGBA32", 3, 0, false, 0},
        {"IA16", 2, 3, false, 0},
    };
    for (const Case& c : cases) {
        // The lookup result is rebuilt for each case so that no field of the previous one carries
        // over.
        fbm->tileCopy = TileCopyLookup();
        fbm->tileCopy.id = 9;
        fbm->tileCopy.width = 64;
        fbm->tileCopy.height = 8;
        fbm->tileCopy.siz = c.siz;
        fbm->tileCopy.fmt = c.fmt;
        fbm->tileCopy.reinterpret = c.reinterpret;
        rdp().setTile(0, 0, 2, 32, 0, 0, 0, 0, 0, 0, 0, 0);
        state->drawCall.textureTile = 0;
        state->drawCall.textureOn = 1;
        // Captures append to these lists, so they are emptied to make tiles[0] the tile of this
        // case.
        drawData().callTiles.clear();
        drawData().rdpTiles.clear();
        captureCount(secondC(1), 0, 1);
        const auto& tiles = drawData().callTiles;
        ASSERT_EQ(tiles.size(), 1u) << c.what;
        EXPECT_EQ(tiles[0].tileCopyUsed, 1) << c.what;
        // The XOR compares the whole value: the format must be 7 with just the expected flag
        // toggled, and any other differing bit fails too.
        EXPECT_EQ(tiles[0].tileCopyFormat ^ 7u, c.flags) << c.what;
    }
}

TEST(CombinerTest, TexelUse) {
    // One cycle: texel 1 counts only as a shader.
    const uint64_t oneCycle = 0;
    // One-cycle mode evaluates the second-cycle inputs, which is why secondC picks the texel here.
    // Selecting TEXEL1 then counts as a use of texel 0, in line with the single tile of the
    // capture test.
    EXPECT_FALSE(combinerUsesTexel(secondC(2), 0, oneCycle, 1, false));
    EXPECT_TRUE(combinerUsesTexel(secondC(2), 0, oneCycle, 1, true));
    EXPECT_TRUE(combinerUsesTexel(secondC(2), 0, oneCycle, 0, false));
    EXPECT_EQ(alphaCombinerInput(0, 0, 2, false), 6u);
    EXPECT_EQ(alphaCombinerInput(0, 0, 7, false), 9u);
}

namespace {

// Bits named in neither expectSet nor expectClear are not checked, so a case states only the flags
// it is about.
struct FlagsCase {
    uint32_t omL, omH;
    int32_t projectionType;
    uint16_t dsdx;
    uint32_t upscale;
    uint32_t expectSet, expectClear;
    size_t warnings;
};

// Computes the flags with empty tile lists, so no tile can contribute bits. Developer mode is on
// because the number of warnings is part of the result, and rectDtdy stays at 0x400, one texel per
// pixel, so that only dsdx varies the scale.
uint32_t flagsOf(const FlagsCase& c, size_t& warnings) {
    DrawCall call;
    call.omL = c.omL;
    call.omH = c.omH;
    call.rectDsdx = c.dsdx;
    call.rectDtdy = 0x400;
    Projection projection;
    projection.type = c.projectionType;
    FramebufferPair pair;
    RenderFlagSettings settings;
    settings.developerMode = true;
    settings.upscale2D = c.upscale;
    std::vector<WorkloadWarning> list;
    computeRenderParams(call, projection, pair, {}, {}, settings, {}, list);
    warnings = list.size();
    return call.renderParams.flags;
}

} // namespace

TEST(RenderFlagsTest, BlenderUpscaleAndProjectionBits) {
    // Without the force blend bit the same selectors don't give alpha blending, as the second case
    // shows. The third uses a selector mix that yields a warning instead of the flag. For
    // rectangles, Upscale appears when dsdx differs from one texel per pixel (0x800) or when the
    // setting is 2.
    constexpr uint32_t standard = 0x00500000u | 0x4000u; // M0 = M1 = 1, force blend
    const FlagsCase cases[] = {
        {standard, 0x100000, Projection::Perspective, 0x400, 1, RenderFlag::BlenderAlphaBlend | RenderFlag::Upscale,
         RenderFlag::Rectangle, 0},
        {0x00500000u, 0x000000, Projection::Perspective, 0x400, 1, 0, RenderFlag::BlenderAlphaBlend, 0},
        {0x00440000u, 0x100000, Projection::Perspective, 0x400, 1, 0, RenderFlag::BlenderAlphaBlend, 1},
        {0, 0, Projection::Rectangle, 0x400, 1, RenderFlag::Rectangle | RenderFlag::NoN | RenderFlag::SmoothShade,
         RenderFlag::Upscale | RenderFlag::Culling, 0},
        {0, 0, Projection::Rectangle, 0x800, 1, RenderFlag::Upscale, 0, 0},
        {0, 0, Projection::Rectangle, 0x400, 2, RenderFlag::Upscale, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        size_t warnings = 0;
        const uint32_t flags = flagsOf(cases[i], warnings);
        EXPECT_EQ(flags & cases[i].expectSet, cases[i].expectSet) << i;
        EXPECT_EQ(flags & cases[i].expectClear, 0u) << i;
        EXPECT_EQ(warnings, cases[i].warnings) << i;
        // The mask spans bits 7 to 26, where the per-tile fields lie; the texel-use bits are
        // excepted because they come from the combiner and not from a tile.
        EXPECT_EQ(flags & 0x07FFFF80u & ~(RenderFlag::UsesTexel0 | RenderFlag::UsesTexel1), 0u) << i; // no tiles
    }
}

TEST(RenderFlagsTest, TileFieldsRepeatTheFirstTile) {
    DrawCall call;
    // With just one tile, the fields of the second must hold the values of the first: cms 1 shows
    // up at bits 9 and 13, and sampler 6 at bits 19 and 23.
    call.tileCount = 1;
    Projection projection;
    projection.type = Projection::Perspective;
    FramebufferPair pair;
    std::vector<RDPTile> rdpTiles(1);
    rdpTiles[0].cms = 1;
    rdpTiles[0].cmt = 2;
    rdpTiles[0].nativeSampler = 6;
    std::vector<DrawCallTile> callTiles(1);
    callTiles[0].fromRDRAM = 1;
    std::vector<WorkloadWarning> warnings;
    computeRenderParams(call, projection, pair, rdpTiles, callTiles, {}, {}, warnings);
    const uint32_t f = call.renderParams.flags;
    EXPECT_EQ((f >> 9) & 3, 1u);
    EXPECT_EQ((f >> 13) & 3, 1u);
    EXPECT_EQ((f >> 11) & 3, 2u);
    EXPECT_EQ((f >> 19) & 0xF, 6u);
    EXPECT_EQ((f >> 23) & 0xF, 6u);
    EXPECT_EQ(pair.syncRDRAM, 1); // TMEM data from RDRAM of a framebuffer without a GPU copy
}

// TMEM loads (bookkeeping and the swizzled replay), scissor, fill and texture rectangles.
#include "state_fixture.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace Prism;
using prism_testing::StateTest;

namespace {

// Load commands only record an operation; TMEM bytes change when the operation is executed. The
// tests therefore issue a load, replay it and then look at TMEM.
class TmemTest : public StateTest {
protected:
    // Replays the last recorded load operation into TMEM.
    void replayLast() {
        // back() needs at least one recorded load, so a test must not call this after a load that
        // was dropped.
        const LoadOperation& op = drawData().loadOperations.back();
        switch (op.type) {
        case LoadOperation::Tile: rdp().executeLoadTile(op.tile, op.texture, false); break;
        case LoadOperation::Block: rdp().executeLoadBlock(op.tile, op.texture, false); break;
        default: rdp().executeLoadTLUT(op.tile, op.texture, false); break;
        }
    }
    // Reads the raw byte: the swap of 32-bit halves on odd lines is not undone, so tests apply it
    // to the address themselves. The address must be below 4096.
    uint8_t tmem(uint32_t a) const { return state->rdp->tmemData[a]; }
};

} // namespace

// Red and green go to the lower half of TMEM, blue and alpha to the same offset 0x800 higher. TMEM
// address 0x10 counts 8-byte words, hence bytes 0x80 and 0x880.
TEST_F(TmemTest, Rgba32RowSplitsIntoBothHalves) {
    for (uint8_t i = 0; i < 8; i++) {
        writeU8(0x2000 + i, static_cast<uint8_t>(i + 1)); // R0 G0 B0 A0 R1 G1 B1 A1
    }
    rdp().setTextureImage(0, 3, 2, 0x2000);
    rdp().setTile(0, 0, 3, 1, 0x10, 0, 0, 0, 0, 0, 0, 0);
    // The right edge is inclusive, so 1 << 2 loads two texels: 8 source bytes, 4 in each half.
    rdp().loadTile(0, 0, 0, 1 << 2, 0);
    ASSERT_EQ(drawData().loadOperations.size(), 1u);
    replayLast();
    const uint8_t low[4] = {1, 2, 5, 6}, high[4] = {3, 4, 7, 8};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(tmem(0x80 + k), low[k]);
        EXPECT_EQ(tmem(0x880 + k), high[k]);
    }
}

TEST_F(TmemTest, PaletteEntriesFillWholeWords) {
    for (uint32_t i = 0; i < 16; i++) {
        // High and low byte differ in each entry, so swapped bytes would be noticed. The last
        // value, 0x1100F, is cut to 0x100F here and in the check alike.
        writeU16(0x3000 + 2 * i, static_cast<uint16_t>(0x1100 * (i + 1) + i));
    }
    rdp().setTextureImage(0, 2, 16, 0x3000);
    // 256 words of 8 bytes put the palette at byte 2048, the start of the upper half.
    rdp().setTile(0, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(0, 0, 0, 15 << 2, 0);
    replayLast();
    for (uint32_t i = 0; i < 16; i++) {
        const uint16_t v = static_cast<uint16_t>(0x1100 * (i + 1) + i);
        for (uint32_t c = 0; c < 4; c++) {
            // Each 16-bit entry is written four times to fill its 8-byte word, so entry i starts
            // at 2048 + 8 * i and not at 2 * i.
            EXPECT_EQ(tmem(2048 + 8 * i + 2 * c), v >> 8) << i;
            EXPECT_EQ(tmem(2048 + 8 * i + 2 * c + 1), v & 0xFF) << i;
        }
    }
}

TEST_F(TmemTest, BlockDxtTogglesOddLines) {
    for (uint32_t i = 0; i < 32; i++) {
        writeU8(0x4000 + i, static_cast<uint8_t>(0x40 + i));
    }
    rdp().setTextureImage(0, 2, 16, 0x4000);
    rdp().setTile(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // 16 texels of 2 bytes make 32 bytes. A dxt of 2048 is one whole line per word, so the line
    // parity flips after each word.
    rdp().loadBlock(0, 0, 0, 15, 2048); // 4 words
    replayLast();
    for (uint32_t w = 0; w < 4; w++) {
        // Words 1 and 3 fall on odd lines, where the two 32-bit halves are swapped: source byte 8
        // lands at 12 and byte 12 at 8.
        const uint32_t x = (w & 1) ? 4 : 0;
        for (uint32_t k = 0; k < 8; k++) {
            EXPECT_EQ(tmem(((8 * w + k) ^ x)), 0x40 + 8 * w + k) << w << " " << k;
        }
    }
    // TMEM is cleared so that bytes of the first load can't satisfy the second check. With a dxt
    // of 0 the parity never flips and the copy is straight.
    std::fill(std::begin(rdp().tmemData), std::end(rdp().tmemData), 0);
    rdp().loadBlock(0, 0, 0, 15, 0);
    replayLast();
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(tmem(i), 0x40 + i);
    }
}

TEST_F(TmemTest, LoadBlockMatchesAWordByWordByteCopy) {
    for (uint32_t i = 0; i < rdramSize; i++) {
        // The second term shifts the pattern from one 256-byte page to the next; without it a read
        // from the wrong page would go unnoticed.
        rdram[i] = static_cast<uint8_t>(i * 11 + (i >> 8) * 5 + 3);
    }
    // With a dxt of 700 the sum passes 2048 at the third word (2100), leaving 52 for the next
    // line. The wrapping case loads 512 words, all of TMEM, from byte 3200 on. The one crossing
    // the end of RDRAM starts 1025 bytes before it but asks for 2048, and also has an odd address.
    const struct {
        const char* name;
        uint8_t siz;
        uint16_t line, tmem, lrs, dxt;
        uint32_t address;
    } cases[] = {
        {"no odd lines", 2, 2, 0, 1023, 0, 0x1000},
        {"an odd line every three words", 2, 3, 5, 1023, 700, 0x1000},
        {"a toggle after every word", 2, 1, 0, 255, 2048, 0x1000},
        {"several lines at once", 2, 2, 0, 511, 4095, 0x1000},
        {"odd source", 2, 3, 7, 1023, 700, 0x1003},
        {"rgba32 split", 3, 2, 0, 511, 300, 0x2002},
        {"wraps inside TMEM", 2, 0, 400, 2047, 0, 0x1000},
        {"crosses the end of RDRAM", 2, 2, 0, 1023, 700, rdramSize - 0x401},
        {"past the end of RDRAM", 2, 2, 0, 255, 0, rdramSize + 0x100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A filler value makes stray writes visible, since the whole of TMEM is compared and not
        // just the loaded range.
        std::fill(std::begin(rdp().tmemData), std::end(rdp().tmemData), 0xEE);
        LoadTile t;
        t.fmt = 0;
        t.siz = c.siz;
        t.line = c.line;
        t.tmem = c.tmem;
        t.lrs = c.lrs;
        // For a block load the lrt field carries dxt, not a bottom edge.
        t.lrt = c.dxt;
        ImageDescription image;
        image.address = c.address;
        image.fmt = 0;
        image.siz = c.siz;
        image.width = 64;

        // The load word by word, byte by byte.
        std::vector<uint8_t> expected(std::begin(rdp().tmemData), std::end(rdp().tmemData));
        // RDRAM is held with the bytes of each 32-bit word reversed, so guest byte a is found at a
        // ^ 3. Reads beyond the end give 0.
        const auto guest = [&](uint32_t a) { return a < rdramSize ? rdram[a ^ 3u] : uint8_t(0); };
        const bool split = c.siz == 3;
        const uint32_t mask = split ? 0x7FF : 0xFFF, step = split ? 4 : 8;
        // lrs is the last texel, inclusive, and a word holds 4 texels of 16 bits or 2 of 32: 1023
        // gives (1023 >> 2) + 1 = 256 words.
        const uint32_t words = ((uint32_t(c.lrs) >> (4 - c.siz)) + 1);
        // In the split case the position stays within the lower 2 KB and moves 4 bytes per word,
        // as the other 4 go to the upper half.
        uint32_t d = (8u * c.tmem) & (split ? 0x7F8u : 0xFF8u), x = 0, accumulator = 0, source = c.address;
        for (uint32_t i = 0; i < words; i++) {
            for (uint32_t k = 0; k < step; k++) {
                // The wrap comes before the XOR, so the swap exchanges halves within the wrapped
                // word.
                const uint32_t to = (((d + k) & mask) ^ x) & 0xFFF;
                if (split) {
                    static constexpr uint32_t low[4] = {0, 1, 4, 5}, high[4] = {2, 3, 6, 7};
                    expected[to] = guest(source + low[k]);
                    expected[to | 0x800] = guest(source + high[k]);
                } else {
                    expected[to] = guest(source + k);
                }
            }
            source += 8;
            // One word can pass several lines. With 4095 the first word leaves 2047 and flips
            // once; the second reaches 6142 and flips twice, so the parity is unchanged but the
            // address skips two strides.
            for (accumulator += c.dxt; accumulator >= 2048; accumulator -= 2048) {
                x ^= 4;
                d += 8u * c.line;
            }
            d = (d + step) & mask;
        }
        rdp().executeLoadBlock(t, image, false);
        EXPECT_EQ(std::vector<uint8_t>(std::begin(rdp().tmemData), std::end(rdp().tmemData)), expected);
    }
}

TEST_F(TmemTest, TallTileKeepsOnlyTheRowsThatSurvive) {
    // 32 16-bit texels a row (8 words), 20 rows, a stride of 64 words: 8 rows fit.
    for (uint32_t row = 0; row < 20; row++) {
        for (uint32_t k = 0; k < 64; k++) {
            // The low three bits give the byte within a word and the rest the row, so a wrong
            // value tells which row it came from. The largest, 19 * 8 + 7 = 159, still fits a
            // byte.
            writeU8(0x8000 + 64 * row + k, static_cast<uint8_t>(row * 8 + (k & 7)));
        }
    }
    rdp().setTextureImage(0, 2, 32, 0x8000);
    rdp().setTile(0, 0, 2, 64, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 31 << 2, 19 << 2);
    replayLast();
    for (uint32_t k = 0; k < 8; k++) {
        // A stride of 512 bytes wraps after 8 rows, so rows 12 to 19 remain. Row 12 starts at
        // 6144, which wraps to 2048, and being even it has no swapped halves.
        EXPECT_EQ(tmem(((12 * 512) & 0xFF8) + k), 12 * 8 + k); // the 13th row, X = 0
    }
}

// The replay moves whole words and skips rows that later rows overwrite; a plain copy of every
// row, byte by byte, in order, must leave the same TMEM. Cases: even and odd rows, the RGBA32
// split, a wrap past the end of TMEM, rows longer than their stride (and as long as TMEM), a row
// stride of 0, a source off word alignment and one that runs past the end of RDRAM.
TEST_F(TmemTest, LoadTileMatchesARowByRowByteCopy) {
    for (uint32_t i = 0; i < rdramSize; i++) {
        rdram[i] = static_cast<uint8_t>(i * 7 + (i >> 9) * 3 + 1);
    }
    // Starts from TMEM as it is when called and works on a copy, so bytes the load doesn't touch
    // are part of the expected result.
    const auto reference = [&](const LoadTile& t, const ImageDescription& image) {
        std::vector<uint8_t> out(std::begin(rdp().tmemData), std::end(rdp().tmemData));
        const auto guest = [&](uint32_t a) { return a < rdramSize ? rdram[a ^ 3u] : uint8_t(0); };
        // The shift pair also covers 4-bit texels, which take half a byte: 64 texels are 32 bytes
        // at siz 0 and 128 at siz 2.
        const uint32_t rowBytes = (uint32_t(image.width) << image.siz) >> 1;
        // Tile coordinates have two fraction bits, dropped before they are turned into rows and
        // texels.
        uint32_t source = image.address + (t.ult >> 2) * rowBytes + (((t.uls >> 2) << image.siz) >> 1);
        const uint32_t words = (((t.lrs >> 2) - (t.uls >> 2)) >> (4 - std::min<uint32_t>(t.siz, 3))) + 1;
        const uint32_t rows = (t.lrt >> 2) - (t.ult >> 2) + 1;
        // The split needs format 0 as well as 32-bit texels; the size alone is not enough.
        const bool split = t.fmt == 0 && t.siz == 3;
        const uint32_t mask = split ? 0x7FF : 0xFFF;
        uint32_t d = (8u * t.tmem) & (split ? 0x7F8u : 0xFF8u);
        uint32_t x = 0;
        for (uint32_t r = 0; r < rows; r++) {
            for (uint32_t i = 0; i < words; i++) {
                const uint32_t at = (d + (split ? 4u : 8u) * i) & mask;
                for (uint32_t k = 0; k < (split ? 4u : 8u); k++) {
                    const uint32_t to = (((at + k) & mask) ^ x) & 0xFFF;
                    if (split) {
                        static constexpr uint32_t low[4] = {0, 1, 4, 5}, high[4] = {2, 3, 6, 7};
                        out[to] = guest(source + 8 * i + low[k]);
                        out[to | 0x800] = guest(source + 8 * i + high[k]);
                    } else {
                        out[to] = guest(source + 8 * i + k);
                    }
                }
            }
            // The destination moves by the stride, not by the row length. When a row is longer
            // than its stride the next one overwrites its tail, so the order of the rows decides
            // the result.
            d = (d + 8u * t.line) & mask;
            source += rowBytes;
            x ^= 4;
        }
        return out;
    };
    // A 1024-texel row is 2048 bytes against a stride of 8, so nearly all of it is overwritten by
    // the rows after it. With stride 0 the ten rows share one place, and the last, row 9, is odd
    // and leaves its halves swapped. The first case past the end has 32 rows of 128 bytes with
    // 2048 bytes left, so its last 16 rows read zeros.
    const struct {
        const char* name;
        uint8_t fmt, siz;
        uint16_t width, line, tmem, lrs, lrt;
        uint32_t address;
    } cases[] = {
        {"16-bit 64x32", 0, 2, 64, 16, 0, 63, 31, 0x1000},
        {"16-bit 64x3, odd rows", 0, 2, 64, 16, 8, 63, 2, 0x1000},
        {"rgba32 split 32x16", 0, 3, 32, 8, 0, 31, 15, 0x2000},
        {"wrap past the end", 0, 2, 64, 16, 500, 63, 20, 0x1000},
        {"rows longer than their stride", 0, 2, 1024, 1, 3, 1023, 300, 0x3000},
        {"rows as long as TMEM", 0, 2, 2048, 1, 0, 2047, 40, 0x3000},
        {"split rows longer than their stride", 0, 3, 512, 2, 0, 511, 100, 0x3000},
        {"row stride 0", 2, 1, 64, 0, 0, 63, 9, 0x1000},
        {"unaligned source", 0, 2, 64, 16, 0, 63, 7, 0x1002},
        {"odd source", 0, 2, 64, 16, 0, 63, 7, 0x1001},
        {"odd source, rgba32 split", 0, 3, 32, 8, 0, 31, 15, 0x2003},
        {"past the end of RDRAM", 0, 2, 64, 16, 0, 63, 31, rdramSize - 0x800},
        {"odd source past the end of RDRAM", 0, 2, 64, 16, 0, 63, 31, rdramSize - 0x7FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(rdp().tmemData), std::end(rdp().tmemData), 0xEE);
        LoadTile t;
        t.fmt = c.fmt;
        t.siz = c.siz;
        t.line = c.line;
        t.tmem = c.tmem;
        t.lrs = uint16_t(c.lrs << 2);
        t.lrt = uint16_t(c.lrt << 2);
        ImageDescription image;
        image.address = c.address;
        image.fmt = c.fmt;
        image.siz = c.siz;
        image.width = c.width;
        // The reference copies the current TMEM, so it has to run before the load under test
        // changes it.
        const std::vector<uint8_t> expected = reference(t, image);
        rdp().executeLoadTile(t, image, false);
        EXPECT_EQ(std::vector<uint8_t>(std::begin(rdp().tmemData), std::end(rdp().tmemData)), expected);
    }
}

// Runs of random loads of every kind, overlapping in TMEM: replaying a run leaves TMEM as copying
// every load in order does, though it skips the loads that later ones overwrite.
TEST_F(TmemTest, ReplayOfALoadRunMatchesCopyingEveryLoad) {
    for (uint32_t i = 0; i < rdramSize; i++) {
        rdram[i] = static_cast<uint8_t>(i * 13 + (i >> 8) * 5 + 3);
    }
    // The fixed seed gives the same loads each time, so the run number printed on failure can be
    // reproduced.
    std::mt19937 random(7);
    size_t skipped = 0;
    for (int run = 0; run < 3000; run++) {
        std::vector<LoadOperation> loads(1 + random() % 12);
        for (LoadOperation& op : loads) {
            op.type = random() % 3;
            LoadTile& t = op.tile;
            // Format 0 is drawn more often than the others because the RGBA32 split depends on it.
            // Zero TMEM addresses and very small strides are favoured below in the same way, to
            // make loads overlap.
            t.fmt = random() % 4 == 0 ? 0 : uint8_t(random() % 3);
            t.siz = uint8_t(random() % 4);
            t.line = uint16_t(random() % 4 == 0 ? random() % 3 : random() % 64);
            t.tmem = uint16_t(random() % 4 == 0 ? 0 : random() % 512);
            t.uls = uint16_t(random() % 4 == 0 ? 0 : random() % 64);
            t.ult = uint16_t(random() % 16);
            // The right edge never lies before the left, so no load is empty. A block spans at
            // most 2048 texels, the longest that loadBlock records.
            t.lrs = uint16_t(t.uls + random() % (op.type == LoadOperation::Block ? 2048 : 1024));
            // For a block this is dxt, zero in half of the cases; for tiles and palettes it is a
            // bottom edge at or below ult.
            t.lrt = uint16_t(op.type == LoadOperation::Block ? (random() % 2 ? 0 : random() % 1024)
                                                             : t.ult + random() % 160);
            op.texture.address = 0x1000 + random() % 0x4000;
            op.texture.siz = uint8_t(random() % 4);
            op.texture.width = uint16_t(1 + random() % 256);
        }
        std::fill(std::begin(rdp().tmemData), std::end(rdp().tmemData), 0xEE);
        // Executing the loads one at a time serves as the reference, as the tile and block copies
        // are compared with byte copies in the tests before this one.
        for (const LoadOperation& op : loads) {
            switch (op.type) {
            case LoadOperation::Tile: rdp().executeLoadTile(op.tile, op.texture, false); break;
            case LoadOperation::Block: rdp().executeLoadBlock(op.tile, op.texture, false); break;
            default: rdp().executeLoadTLUT(op.tile, op.texture, false); break;
            }
        }
        // The result is saved before TMEM is refilled, so both ways start from the same bytes.
        const std::vector<uint8_t> expected(std::begin(rdp().tmemData), std::end(rdp().tmemData));
        std::fill(std::begin(rdp().tmemData), std::end(rdp().tmemData), 0xEE);
        rdp().replayLoads(loads.data(), loads.size());
        ASSERT_EQ(std::vector<uint8_t>(std::begin(rdp().tmemData), std::end(rdp().tmemData)), expected) << run;
        // A 0 in replayedLoads marks a load the replay left out.
        skipped += std::count(rdp().replayedLoads.begin(), rdp().replayedLoads.end(), 0);
    }
    // Without skips the comparison would also pass for a replay that just copies every load, so a
    // minimum number of skips is required.
    EXPECT_GT(skipped, 100u);
}

// Records the first TMEM byte each time a draw's tile is hashed from TMEM.
class TmemReadingTextures : public TextureManagerInterface {
public:
    std::vector<uint8_t> seen;
    void addTMEMTexture(State&, TextureCacheInterface*, uint64_t, uint16_t, uint16_t, uint64_t) override {}
    uint64_t hashTMEM(State& state, const LoadTile&, TextureCacheInterface*, uint64_t, uint32_t, uint32_t, uint16_t,
                      uint16_t, uint32_t) override {
        seen.push_back(state.rdp->tmemData[0]);
        return 1;
    }
    uint64_t addRAMTexture(State& state, const LoadTile&, TextureCacheInterface*, uint64_t, uint16_t, uint16_t,
                           uint32_t) override {
        // Both ways of hashing a tile record the byte, so seen lists the draws' tiles in order
        // whichever way they take.
        seen.push_back(state.rdp->tmemData[0]);
        return 2;
    }
};

// Three loads of the same TMEM word, a textured draw after the first and after the third: each
// draw hashes TMEM as its own loads left it, and TMEM ends as the last load left it.
TEST_F(TmemTest, EachDrawReadsTMEMAsItsLoadsLeftIt) {
    TmemReadingTextures textures;
    state->ext.textureManager = &textures;
    rdp().setTile(0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const uint8_t values[3] = {0x11, 0x22, 0x33};
    for (uint32_t i = 0; i < 3; i++) {
        writeU8(0x2000 + 8 * i, values[i]);
        rdp().setTextureImage(0, 2, 4, 0x2000 + 8 * i);
        // Four 16-bit texels are one 8-byte word, so each load replaces the previous one
        // completely.
        rdp().loadTile(0, 0, 0, 3 << 2, 0);
    }
    ASSERT_EQ(drawData().loadOperations.size(), 3u);
    Workload& w = workload();
    FramebufferPair pair;
    pair.projections.resize(1);
    pair.projectionCount = 1;
    pair.projections[0].drawCalls.resize(2);
    // The first draw owns load 0 and tile 0, the second loads 1 and 2 and tiles 1 and 2. The load
    // with 0x22 is thus overwritten before any draw reads it.
    pair.projections[0].drawCalls[0].loadCount = 1;
    pair.projections[0].drawCalls[0].tileCount = 1;
    pair.projections[0].drawCalls[1].loadIndex = 1;
    pair.projections[0].drawCalls[1].loadCount = 2;
    pair.projections[0].drawCalls[1].tileIndex = 1;
    pair.projections[0].drawCalls[1].tileCount = 2;
    DrawCallTile tile;
    tile.valid = 1;
    tile.rawTMEM = 1;
    drawData().callTiles = {tile, tile, tile};
    // The last tile is not raw TMEM and goes through addRAMTexture, which must find the same TMEM
    // state as the tile before it.
    drawData().callTiles[2].rawTMEM = 0;
    // The cursors are passed by reference and move past the loads and tiles consumed; here both go
    // from 0 to 3.
    uint32_t loadCursor = 0;
    uint32_t tileCursor = 0;
    state->processTMEMLoads(w, pair, loadCursor, tileCursor);
    EXPECT_EQ(textures.seen, (std::vector<uint8_t>{0x11, 0x33, 0x33}));
    EXPECT_EQ(tmem(0), 0x33);
    EXPECT_EQ(loadCursor, 3u);
    EXPECT_EQ(tileCursor, 3u);
    // textures ends with this scope while state belongs to the fixture, so the pointer is taken
    // back first.
    state->ext.textureManager = nullptr;
}

// Names each texture by how it was hashed, and notes the marks of use the cache is given.
class NamingTextures final : public TextureManagerInterface {
public:
    void addTMEMTexture(State&, TextureCacheInterface*, uint64_t, uint16_t, uint16_t, uint64_t) override {}
    uint64_t hashTMEM(State&, const LoadTile&, TextureCacheInterface*, uint64_t, uint32_t offset, uint32_t, uint16_t,
                      uint16_t, uint32_t) override {
        // The TMEM offset is part of the hash, so a recorded use shows which place was hashed:
        // 0x100 for offset 0, 0x900 for the palette half at 0x800.
        return 0x100 + offset;
    }
    uint64_t addRAMTexture(State&, const LoadTile&, TextureCacheInterface*, uint64_t, uint16_t, uint16_t,
                           uint32_t) override {
        return 0x20;
    }
};
class UseNotingCache final : public TextureCacheInterface {
public:
    bool hasReplacement(uint64_t) override { return false; }
    bool evictUnusedTextures(uint64_t, std::vector<uint64_t>&) override { return false; }
    void noteTextureUse(uint64_t hash, uint64_t frame) override { uses.emplace_back(hash, frame); }
    void waitForUploads() override {}
    void incrementLock() override {}
    void decrementLock() override {}
    std::vector<std::pair<uint64_t, uint64_t>> uses;
};

// The display-list thread evicts textures while the workloads it closed wait to be drawn: every
// texture a closed workload samples (a RAM texture, raw TMEM, a hash known beforehand, the palette
// of a reinterpreted tile) is marked used in the workload's own frame as it is hashed, a tile copy
// of a framebuffer is not a cached texture.
TEST_F(TmemTest, EveryTextureAWorkloadSamplesIsMarkedUsedInItsFrame) {
    NamingTextures textures;
    UseNotingCache cache;
    state->ext.textureManager = &textures;
    state->ext.textureCache = &cache;
    Workload& w = workload();
    w.frameCounter = 41;
    FramebufferPair pair;
    pair.projections.resize(1);
    pair.projectionCount = 1;
    pair.projections[0].drawCalls.resize(1);
    pair.projections[0].drawCalls[0].tileCount = 5;
    DrawCallTile ram;
    ram.valid = 1;
    DrawCallTile raw = ram;
    raw.rawTMEM = 1;
    DrawCallTile known = ram;
    // A hash that is already set is used as it is, so neither hashing method is called for this
    // tile.
    known.hash = 0x7;
    DrawCallTile copy = ram;
    copy.tileCopyUsed = 1;
    DrawCallTile reinterpreted = copy;
    // The texels still come from the framebuffer copy, but the reinterpretation looks colours up
    // in a palette, and that palette is a cached texture.
    reinterpreted.reinterpretTile = 1;
    reinterpreted.reinterpretSiz = 2;
    reinterpreted.tile.siz = 1;
    reinterpreted.tlut = 2;
    drawData().callTiles = {ram, raw, known, copy, reinterpreted};
    uint32_t loadCursor = 0;
    uint32_t tileCursor = 0;
    state->processTMEMLoads(w, pair, loadCursor, tileCursor);
    // Five tiles give four uses: the plain copy adds none, and the reinterpreted one adds only its
    // palette, 0x100 + 0x800 = 0x900. The frame is the workload's 41 each time.
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{0x20, 41}, {0x100, 41}, {0x7, 41}, {0x900, 41}};
    EXPECT_EQ(cache.uses, expected);
    EXPECT_EQ(tileCursor, 5u);
    state->ext.textureManager = nullptr;
    state->ext.textureCache = nullptr;
}

TEST_F(TmemTest, EmptyAndOversizedLoadsAreDropped) {
    state->drawStatus.clearChanges();
    // The left edge (8) lies beyond the right (4), so nothing is loaded, yet the tile descriptor
    // still takes the new bounds.
    rdp().loadTile(2, 8, 4, 4, 12);
    EXPECT_EQ(rdp().tiles[2].uls, 8);
    EXPECT_EQ(rdp().tiles[2].lrt, 12);
    EXPECT_TRUE(drawData().loadOperations.empty());
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
    // The last texel is inclusive, so 2048 would mean 2049 texels and is refused, while 2047,
    // exactly 2048 texels, is recorded.
    rdp().loadBlock(1, 0, 0, 2048, 0);
    EXPECT_TRUE(drawData().loadOperations.empty());
    rdp().loadBlock(1, 0, 0, 2047, 0);
    EXPECT_EQ(drawData().loadOperations.size(), 1u);
    EXPECT_EQ(drawData().loadOperations[0].type, LoadOperation::Block);
}

TEST_F(TmemTest, PixelSizeWarningsOnlyInDeveloperMode) {
    rdp().setTextureImage(0, 1, 16, 0x1000);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 4, 4);
    // The sizes of image (1) and tile (2) already disagree here; without developer mode the load
    // is recorded but stays silent.
    EXPECT_TRUE(workload().warnings.empty());

    UserConfiguration user;
    user.developerMode = true;
    State::External ext;
    ext.userConfig = &user;
    state->setup(ext);
    rdp().loadTile(0, 0, 0, 4, 4);
    rdp().loadTLUT(0, 0, 0, 4, 0); // texture siz 1 and tile siz 2: two warnings
    ASSERT_EQ(workload().warnings.size(), 3u);
    // Index 1, not 0: the silent load before the setup was recorded too and took the first place.
    EXPECT_EQ(workload().warnings[0].loadIndex, 1u);
    EXPECT_EQ(workload().warnings[0].text.rfind("Load Operation #1: RDP::loadTile called with texture image siz 1 "
                                                "and tile descriptor #0 with siz 2.",
                                                0),
              0u);
    EXPECT_NE(workload().warnings[2].text.find("incorrect tile descriptor #0 with siz 2"), std::string::npos);
}

TEST_F(TmemTest, LoadOfDrawnRowsEndsThePair) {
    setUpSimpleScene();
    rdp().checkFramebufferPair();
    FramebufferPair& pair = workload().currentFramebufferPair();
    // Rectangles are in quarter pixels, so this marks rows 0 to 9 as drawn. A row of 320 16-bit
    // pixels is 640 bytes, which turns the image addresses below into row numbers.
    pair.drawColorRect = FixedRect(0, 0, 320 * 4, 10 * 4);
    const uint32_t color = rdp().colorImage.address;
    rdp().setTile(0, 0, 2, 80, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTextureImage(0, 2, 320, color + 640 * 20); // rows 20 and on: outside
    rdp().loadTile(0, 0, 0, 4, 4);
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().setTextureImage(0, 2, 320, color + 640 * 5);
    // Reads rows 5 and 6, which the pair has drawn, so the pair must end before the load can see
    // their contents.
    rdp().loadTile(0, 0, 0, 4, 4);
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_EQ(pair.flushReason, 1u);
}

// --- Rectangles and scissor ---------------------------------------------------------------------

TEST_F(StateTest, FillRectCoversLastPixelInFillMode) {
    setUpSimpleScene();
    rdp().setOtherMode(0x300000, 0);
    rdp().fillRect(0, 0, 1276, 956);
    // The flush closes the pending draw call, so that back() below refers to this rectangle.
    state->flush();
    const DrawCall& call = workload().currentFramebufferPair().projections.back().drawCalls.back();
    // In fill mode the lower right pixel is included, so the edge grows by three quarter pixels:
    // 1276 to 1279 and 956 to 959. In the one-cycle mode below it is kept as given.
    EXPECT_EQ(call.rect, FixedRect(0, 0, 1279, 959));
    EXPECT_EQ(call.triangleCount, 2u);
    rdp().setOtherMode(0, 0);
    rdp().fillRect(0, 0, 1276, 956);
    state->flush();
    EXPECT_EQ(workload().currentFramebufferPair().projections.back().drawCalls.back().rect, FixedRect(0, 0, 1276, 956));
}

TEST_F(StateTest, RectangleOriginsMoveByTheColourImageWidth) {
    setUpSimpleScene();
    EnhancementConfiguration enhancement;
    enhancement.fixRectLR = false;
    State::External ext;
    ext.enhancementConfig = &enhancement;
    state->setup(ext);
    ExtendedAlignment a;
    // The origin is a fraction of the image width in 1024ths: 320 pixels are 1280 quarter pixels,
    // so 1024 moves by 1280 and 512 by 640. 2048 means no origin and moves by 0, not by 2560.
    for (auto [origin, shift] : {std::pair<uint16_t, int32_t>{1024, 1280}, {512, 640}, {2048, 0}}) {
        a.leftOrigin = origin;
        rdp().fillRectAligned(0, 0, 2000, 40, a);
        state->flush();
        EXPECT_EQ(workload().currentFramebufferPair().projections.back().drawCalls.back().rect.ulx, shift) << origin;
    }
}

TEST_F(StateTest, FixLowerRightPullsOntoTheScissor) {
    setUpSimpleScene();
    rdp().setScissor(0, 0, 0, 1280, 960);
    // 1276 and 1284 are one pixel (4 units) from the scissor edge at 1280 and are pulled onto it;
    // 1270 is 10 units away and stays.
    for (auto [lrx, expected] : {std::pair<int32_t, int32_t>{1276, 1280}, {1284, 1280}, {1270, 1270}}) {
        rdp().fillRect(0, 0, lrx, 400);
        state->flush();
        EXPECT_EQ(workload().currentFramebufferPair().projections.back().drawCalls.back().rect.lrx, expected) << lrx;
    }
}

TEST_F(StateTest, TextureRectangleCoordinates) {
    setUpSimpleScene();
    rdp().texRect(0, 0, 16 * 4, 8 * 4, 0, 0, 0, 1024, 1024, true);
    const std::vector<float>& tc = drawData().triTcFloats;
    ASSERT_EQ(tc.size(), 12u);
    // The rectangle is flipped, so s runs along its 8 rows and t along its 16 columns. At 1024,
    // one texel per pixel, that gives 8 and 16.
    EXPECT_FLOAT_EQ(tc[6], 8.0f); // (s1, t1) of the bottom-right vertex
    EXPECT_FLOAT_EQ(tc[7], 16.0f);
    EXPECT_EQ(state->drawCall.textureOn, 1);

    // A top on a quarter pixel adds one row step to t.
    rdp().texRect(0, 2, 16 * 4, 8 * 4, 0, 0, 0, 1024, 1024, false);
    // The first rectangle took 12 floats, two for each of six vertices, so index 13 is the t of
    // the second rectangle's first vertex.
    EXPECT_FLOAT_EQ(drawData().triTcFloats[13], 1.0f);

    // Copy mode samples one texel per pixel.
    rdp().setOtherMode(0x200000, 0);
    rdp().texRect(0, 0, 16 * 4, 4, 0, 0, 0, 4096, 1024, false);
    state->flush();
    // The step given in copy mode covers four pixels, so 4096 is stored as 4096 / 4 = 1024.
    EXPECT_EQ(workload().currentFramebufferPair().projections.back().drawCalls.back().rectDsdx, 1024);
}

TEST_F(StateTest, ScissorBoundsAndStack) {
    ExtendedAlignment a;
    a.maxX = 1000;
    rdp().setScissorAligned(0, 0, 0, 1200, 800, a);
    // The alignment's maxX caps the right edge, so 1200 becomes 1000.
    EXPECT_EQ(rdp().currentScissor().lrx, 1000);
    // More pushes than the stack can hold: those beyond a depth of 16 must not raise it further.
    for (int i = 0; i < 20; i++) {
        rdp().pushScissor();
    }
    EXPECT_EQ(rdp().scissorDepth, 16);
    while (rdp().scissorDepth > 1) {
        rdp().popScissor();
    }
    state->drawStatus.clearChanges();
    // At depth 1 there is nothing left to return to, so the pop is ignored and must not mark the
    // draw state as changed.
    rdp().popScissor();
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
}

TEST_F(StateTest, ScreenTriangleWidensTheDrawnRectangle) {
    setUpSimpleScene();
    const float4 pos[3] = {{1.5f, 2.25f, 0, 1}, {10.2f, 3.0f, 0, 1}, {4.0f, 7.0f, 0, 1}};
    const float2 tc[3] = {};
    const float4 col[3] = {};
    rdp().drawTriangle(1, pos, tc, col, 0, 0);
    // In quarter pixels the upper left is 1.5 * 4 = 6 and 2.25 * 4 = 9. The lower right is rounded
    // up to a whole pixel: 10.2 becomes 11, or 44, and 7.0 stays 28.
    EXPECT_EQ(workload().currentFramebufferPair().drawColorRect, FixedRect(6, 9, 44, 28));
    // Three vertices with four floats each, so w is stored along with x, y and z.
    EXPECT_EQ(drawData().triPosFloats.size(), 12u);
}

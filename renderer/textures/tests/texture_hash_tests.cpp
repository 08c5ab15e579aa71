// The versioned TMEM hash against XXH3-64 of byte strings built by hand, and the texture manager.
#include "prism/hle/rdp.h"
#include "prism/hle/state.h"
#include "prism/textures/texture_hash.h"
#include "prism/textures/texture_manager.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <numeric>

namespace Prism {
namespace {

// Collects the exact byte string a hash should cover, in the order of the chained calls, and
// hashes it in one go. That makes the expected value independent of how `hashTMEMTexture` walks
// TMEM.
class ExpectedBytes {
public:
    explicit ExpectedBytes(const std::vector<uint8_t>& tmem) : tmem(tmem) {}
    // Nothing is clamped or wrapped here: the range must lie inside the vector, and a test of
    // wrapping spells out both parts.
    ExpectedBytes& at(size_t position, size_t n) {
        bytes.insert(bytes.end(), tmem.begin() + position, tmem.begin() + position + n);
        return *this;
    }
    // Ends the chain with 12 bytes, lowest byte first: width, height, TLUT mode, line, size,
    // format. The tile's TMEM address and palette number are left out, so they affect a hash only
    // through the bytes they select. It appends to `bytes`, so call it once per object.
    uint64_t withTrailer(uint16_t width, uint16_t height, uint32_t tlut, const LoadTile& tile) {
        auto put = [&](uint64_t value, int n) {
            for (int i = 0; i < n; i++) {
                bytes.push_back(uint8_t(value >> (8 * i)));
            }
        };
        put(width, 2);
        put(height, 2);
        put(tlut, 4);
        put(tile.line, 2);
        put(tile.siz, 1);
        put(tile.fmt, 1);
        return XXH3_64bits(bytes.data(), bytes.size());
    }

private:
    // A reference, so the TMEM vector must outlive this object.
    const std::vector<uint8_t>& tmem;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> patternTMEM() {
    std::vector<uint8_t> tmem(4096);
    for (size_t i = 0; i < tmem.size(); i++) {
        // i * 7 alone repeats every 256 bytes. Adding the page number tells pages apart: byte 0 is
        // 0 and byte 256 is 1, so reading the wrong page changes the hash.
        tmem[i] = uint8_t(i * 7 + (i >> 8));
    }
    return tmem;
}

LoadTile makeTile(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette = 0) {
    LoadTile tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmem;
    tile.palette = palette;
    return tile;
}

TEST(TextureHash, OddRowAtVersionFourSwapsItsLastWord) {
    const auto tmem = patternTMEM();
    const LoadTile tile = makeTile(4, 1, 2, 0); // 8-bit, 16-byte rows
    // Row 1 starts at byte 16 and is 12 bytes long. Its first 8 bytes are a whole 64-bit word,
    // hashed in order. The last 4 would be bytes 24-27, but with the halves exchanged the texels
    // lie in 28-31.
    const uint64_t expected = ExpectedBytes(tmem).at(0, 12).at(16, 8).at(16 + 12, 4).withTrailer(12, 2, 0, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 12, 2, 0, 4), expected);
    // Version 3 reads the odd row in order.
    const uint64_t inOrder = ExpectedBytes(tmem).at(0, 12).at(16, 12).withTrailer(12, 2, 0, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 12, 2, 0, 3), inOrder);
}

TEST(TextureHash, SpanWrapsOnceToTheRegionStart) {
    const auto tmem = patternTMEM();
    const LoadTile tile = makeTile(4, 1, 25, 500); // byte 4000, 200 bytes
    // From byte 4000 only 96 bytes remain before 4096; the other 104 of the 200 come from byte 0.
    const uint64_t expected = ExpectedBytes(tmem).at(4000, 96).at(0, 104).withTrailer(200, 1, 0, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 200, 1, 0, 1), expected);
}

TEST(TextureHash, VersionFiveHashesOnlyThePaletteEntriesInUse) {
    auto tmem = patternTMEM();
    // Four 4-bit texels read 0, 15, 15, 0. Each index occurs twice, yet its entry is hashed once,
    // in ascending order.
    tmem[0] = 0x0F; // indices 0 and 15
    tmem[1] = 0xF0;
    const LoadTile tile = makeTile(2, 0, 1, 0, 3);
    // A 4-bit palette has 16 entries of 8 bytes, 128 in all, so palette 3 starts at 2432 and its
    // entry 15 lies 120 bytes further.
    const uint32_t palette = 2048 + 3 * 128;
    const uint64_t expected =
        ExpectedBytes(tmem).at(0, 2).at(palette, 8).at(palette + 120, 8).withTrailer(4, 1, 0x8000, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 4, 1, 0x8000, 5), expected);
    // Version 4 hashes the whole 4-bit palette.
    const uint64_t whole = ExpectedBytes(tmem).at(0, 2).at(palette, 128).withTrailer(4, 1, 0x8000, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 4, 1, 0x8000, 4), whole);
    // Only the low 4 bits of the palette number count, so no read leaves TMEM.
    LoadTile wide = tile;
    // 0xF3 keeps 3 in its low bits. Used whole, 243 would point to byte 33152, far beyond the 4096
    // of TMEM. The hash stays equal because the trailer holds no palette number.
    wide.palette = 0xF3;
    EXPECT_EQ(hashTMEMTexture(tmem.data(), wide, 4, 1, 0x8000, 5), expected);
}

TEST(TextureHash, RGBA32HashesTheLowHalfThenTheHighHalf) {
    const auto tmem = patternTMEM();
    const LoadTile tile = makeTile(0, 3, 1, 0);
    // Four texels take 16 bytes, 8 in each half, so one line word covers the row in both halves.
    const uint64_t expected = ExpectedBytes(tmem).at(0, 8).at(2048, 8).withTrailer(4, 1, 0, tile);
    EXPECT_EQ(hashTMEMTexture(tmem.data(), tile, 4, 1, 0, 5), expected);
}

TEST(TextureHash, ExtremeTilesStayInsideTMEM) {
    // Lengths that overflow 32 bits, huge strides and odd rows at the end of TMEM; ASan checks
    // the reads, and each hash must be reproducible.
    const auto tmem = patternTMEM();
    struct Case {
        LoadTile tile;
        uint16_t width, height;
        uint32_t tlut;
    };
    // The tiles start at byte 524280, at 4088 and 4080 near the end, and at 0 with an empty size
    // and no stride.
    const Case cases[] = {
        {makeTile(0, 3, 0xFFFF, 0xFFFF), 65535, 65535, 0},
        {makeTile(2, 1, 0x1FF, 511, 0xFF), 65535, 300, 0xC000},
        {makeTile(4, 2, 2, 510), 14, 9, 0},
        {makeTile(2, 0, 0, 0), 0, 0, 0x8000},
    };
    for (const auto& c : cases) {
        // The versions choose and order their bytes differently, so each one is run on each tile.
        for (uint32_t version = 0; version <= 5; version++) {
            const uint64_t first = hashTMEMTexture(tmem.data(), c.tile, c.width, c.height, c.tlut, version);
            EXPECT_EQ(first, hashTMEMTexture(tmem.data(), c.tile, c.width, c.height, c.tlut, version));
        }
    }
}

TEST(TextureHash, RangeHashIsClampedToTMEM) {
    const auto tmem = patternTMEM();
    std::vector<uint8_t> bytes(tmem.begin() + 2048, tmem.end());
    // The trailer of a range hash is the start and the length, 16 bits each: 2048 and 2048.
    bytes.insert(bytes.end(), {0x00, 0x08, 0x00, 0x08});
    EXPECT_EQ(hashTMEMRange(tmem.data(), 2048, 2048), XXH3_64bits(bytes.data(), bytes.size()));
    // The trailer must hold the clamped values, or these hashes would differ. 60000 is cut to
    // 2048, and a start of 9000 becomes 4096 with length 0.
    EXPECT_EQ(hashTMEMRange(tmem.data(), 2048, 60000), hashTMEMRange(tmem.data(), 2048, 2048));
    EXPECT_EQ(hashTMEMRange(tmem.data(), 9000, 10), hashTMEMRange(tmem.data(), 4096, 0));
}

// Stands in for the upload thread: reports no replacements, evicts nothing and records what the
// manager queues. The TMEM pointer is neither read nor kept.
class RecordingQueue final : public TextureUploadQueue {
public:
    bool hasReplacement(uint64_t) override { return false; }
    bool evictUnusedTextures(uint64_t, std::vector<uint64_t>&) override { return false; }
    void noteTextureUse(uint64_t, uint64_t) override {}
    void waitForUploads() override {}
    void incrementLock() override {}
    void decrementLock() override {}
    void queueGPUUploadTMEM(uint64_t hash, uint64_t, const uint8_t*, size_t count, uint32_t, uint32_t, uint32_t,
                            const LoadTile&, bool decode) override {
        queued.push_back({hash, count, decode});
    }
    struct Entry {
        uint64_t hash;
        size_t count;
        bool decode;
    };
    std::vector<Entry> queued;
};

TEST(TextureManager, QueuesEachHashOnceAndDumpsItOnce) {
    std::vector<uint8_t> rdram(1 << 16);
    State state(rdram.data(), static_cast<uint32_t>(rdram.size()), nullptr, nullptr);
    LoadOperation& record = state.rdp->tmemLoadOperations[0];
    record.type = LoadOperation::Block;
    // 0xFF00 leaves 0x100 bytes before the end of the 64 KiB RDRAM, fewer than the load asks for.
    record.texture = {0xFF00, 0, 2, 64}; // close to the end of RDRAM
    record.tile.lrs = 4095;
    record.tile.siz = 2;

    prism_textures_testing::TempFolder folder;
    TextureManager manager;
    RecordingQueue queue;
    manager.startDumping(folder.path());
    // 16 words are 128 bytes, or 64 texels of 16 bits; 32 such rows fill all 4096 bytes of TMEM.
    const LoadTile tile = makeTile(0, 2, 16, 0);
    const uint64_t hash = manager.addTileTexture(state, tile, &queue, 1, 64, 32, 0x8000);
    EXPECT_EQ(manager.addTileTexture(state, tile, &queue, 2, 64, 32, 0x8000), hash);
    ASSERT_EQ(queue.queued.size(), 1u);
    EXPECT_EQ(queue.queued[0].count, 4096u);
    EXPECT_TRUE(queue.queued[0].decode);

    char name[32];
    // Dump names are the hash as 16 zero-padded hex digits plus the hash version.
    std::snprintf(name, sizeof(name), "%016llx.v5", static_cast<unsigned long long>(hash));
    const std::string base = name;
    const auto tmemFile = folder.path() / (base + ".tmem");
    // An assertion, since `file_size` throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(tmemFile));
    EXPECT_EQ(std::filesystem::file_size(tmemFile), 4096u);
    // The RDRAM read is cut at the end of RDRAM.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / (base + ".rice.rdram")), 0x100u);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / (base + ".tile.json")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / (base + ".rice.palette.json")));

    // Written once per dumping session.
    std::filesystem::remove(tmemFile);
    manager.addTileTexture(state, tile, &queue, 3, 64, 32, 0x8000);
    EXPECT_FALSE(std::filesystem::exists(tmemFile));
    // Starting again, even in the same folder, opens a new session and forgets what was written.
    manager.startDumping(folder.path());
    manager.addTileTexture(state, tile, &queue, 4, 64, 32, 0x8000);
    EXPECT_TRUE(std::filesystem::exists(tmemFile));

    // Once removed, the hash counts as new and is queued again. A total of 2 also shows that the
    // two calls made for the dumps queued nothing.
    manager.removeHashes({hash});
    manager.addTileTexture(state, tile, &queue, 5, 64, 32, 0x8000);
    EXPECT_EQ(queue.queued.size(), 2u);
}

} // namespace
} // namespace Prism

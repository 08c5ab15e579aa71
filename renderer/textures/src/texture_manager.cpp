// Hash registration of TMEM textures and the texture dump files.
#include "prism/textures/texture_manager.h"

#include "prism/hle/rdp.h"
#include "prism/hle/state.h"
#include "prism/textures/texture_hash.h"

#include "platform/files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace Prism {
namespace {

// The most RDRAM bytes one dump file takes; a larger request is cut to this.
constexpr uint64_t MaxDumpBytes = 16ull << 20;

nlohmann::json tileJson(const LoadTile& tile) {
    return nlohmann::json{{"fmt", tile.fmt},       {"siz", tile.siz},         {"line", tile.line},
                          {"tmem", tile.tmem},     {"palette", tile.palette}, {"cms", tile.cms},
                          {"cmt", tile.cmt},       {"masks", tile.masks},     {"maskt", tile.maskt},
                          {"shifts", tile.shifts}, {"shiftt", tile.shiftt},   {"uls", tile.uls},
                          {"ult", tile.ult},       {"lrs", tile.lrs},         {"lrt", tile.lrt}};
}

nlohmann::json imageJson(const ImageDescription& image) {
    return nlohmann::json{{"address", image.address}, {"fmt", image.fmt}, {"siz", image.siz}, {"width", image.width}};
}

// Every value other than 1 and 2 reads as Tile.
const char* loadTypeText(uint32_t type) {
    switch (type) {
    case 1: return "Block";
    case 2: return "TLUT";
    default: return "Tile";
    }
}

// A dump file, written whole; never over a named pipe or a folder, and a file that cannot be
// written says so on stderr.
void writeDumpFile(const std::filesystem::path& path, platform::FileMode mode, const void* data, size_t size) {
    std::string problem;
    std::FILE* file = platform::open_diagnostic_file(path, mode, &problem);
    if (file == nullptr) {
        std::fprintf(stderr, "[jtn] the texture dump %s cannot be written (%s)\n", platform::path_text(path).c_str(),
                     problem.c_str());
        return;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void writeBinary(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    writeDumpFile(path, platform::FileMode::binary, data, size);
}

void writeJson(const std::filesystem::path& path, const nlohmann::json& value) {
    const std::string text = value.dump(4) + "\n";
    writeDumpFile(path, platform::FileMode::text, text.data(), text.size());
}

// Writes up to `size` RDRAM bytes from `address`, cut at the end of RDRAM and at MaxDumpBytes.
void writeRDRAM(const std::filesystem::path& path, const State& state, uint64_t address, uint64_t size) {
    // Must come first, or the subtraction below would wrap.
    if (address >= state.rdramSize) {
        return;
    }
    size = std::min({size, uint64_t(state.rdramSize) - address, MaxDumpBytes});
    const uint8_t* data = state.rdramRange(static_cast<uint32_t>(address), size);
    if (data != nullptr) {
        writeBinary(path, data, static_cast<size_t>(size));
    }
}

// Uploading is optional for a cache: the cast gives null for a null cache and for one that is not
// a TextureUploadQueue, and the texture is then left unqueued.
void queue(TextureCacheInterface* cache, uint64_t hash, uint64_t frame, const uint8_t* bytes, size_t count,
           uint32_t width, uint32_t height, uint32_t tlut, const LoadTile& tile, bool decode) {
    if (auto* uploads = dynamic_cast<TextureUploadQueue*>(cache)) {
        uploads->queueGPUUploadTMEM(hash, frame, bytes, count, width, height, tlut, tile, decode);
    }
}

} // namespace

// Hashes the texels the tile selects and queues an upload the first time that hash is seen. The
// whole of TMEM goes along, because the texels can wrap and the palette lies in the upper half.
// The hash is returned whether or not it was new.
uint64_t TextureManager::addTileTexture(State& state, const LoadTile& tile, TextureCacheInterface* cache,
                                        uint64_t frame, uint16_t width, uint16_t height, uint32_t tlut) {
    const uint8_t* tmem = state.rdp->tmemData;
    const uint64_t hash = hashTMEMTexture(tmem, tile, width, height, tlut, CurrentTextureHashVersion);
    if (knownHashes.insert(hash).second) {
        queue(cache, hash, frame, tmem, TMEMSize, width, height, tlut, tile, true);
    }
    if (isDumping()) {
        dumpTexture(hash, state, tile, width, height, tlut);
    }
    return hash;
}

// Works like addTileTexture but identifies a plain byte range. The upload is queued undecoded with
// a blank tile and no palette; the caller's tile and tlut serve just the dump.
uint64_t TextureManager::hashTMEM(State& state, const LoadTile& tile, TextureCacheInterface* cache, uint64_t frame,
                                  uint32_t offset, uint32_t size, uint16_t width, uint16_t height, uint32_t tlut) {
    const uint8_t* tmem = state.rdp->tmemData;
    const uint64_t hash = hashTMEMRange(tmem, offset, size);
    if (knownHashes.insert(hash).second) {
        queue(cache, hash, frame, tmem, TMEMSize, width, height, 0, LoadTile{}, false);
    }
    // The size limits apply to the dump alone; the hash has been registered by now.
    if (isDumping() && width > 0 && width <= 4096 && height > 0 && height <= 4096) {
        dumpTexture(hash, state, tile, width, height, tlut);
    }
    return hash;
}

// For a hash the caller already has: the upload carries the hash and the size but no bytes.
void TextureManager::addTMEMTexture(State&, TextureCacheInterface* cache, uint64_t frame, uint16_t width,
                                    uint16_t height, uint64_t hash) {
    if (knownHashes.insert(hash).second) {
        queue(cache, hash, frame, nullptr, 0, width, height, 0, LoadTile{}, false);
    }
}

// A hash stays known until it is removed here, and while it is known no upload is queued for it.
// Once a texture has been evicted, its hash must be removed, or the texture would not be queued
// again on its next use.
void TextureManager::removeHashes(const std::vector<uint64_t>& hashes) {
    for (uint64_t hash : hashes) {
        knownHashes.erase(hash);
    }
}

// Clearing the set lets textures that were dumped before be written again, into the new folder.
void TextureManager::startDumping(const std::filesystem::path& folder) {
    dumpFolder = folder;
    dumpedHashes.clear();
}

void TextureManager::dumpTexture(uint64_t hash, const State& state, const LoadTile& tile, uint16_t width,
                                 uint16_t height, uint32_t tlut) {
    // The hash is marked before the files are written, so a failed write is not tried again until
    // dumping is restarted.
    if (!isDumping() || !dumpedHashes.insert(hash).second) {
        return;
    }
    char baseText[64];
    std::snprintf(baseText, sizeof(baseText), "%016" PRIx64 ".v%u", hash, 5u);
    const std::string base = baseText;
    const RDP& rdp = *state.rdp;
    writeBinary(dumpFolder / (base + ".tmem"), rdp.tmemData, TMEMSize);

    // The load recorded for the tile's first TMEM word tells where in RDRAM the texels came from.
    // TMEM has 4096 / 8 = 512 words, hence the mask.
    const LoadOperation& record = rdp.tmemLoadOperations[tile.tmem & 511u];
    const ImageDescription& image = record.texture;
    const LoadTile& loadTile = record.tile;
    const uint32_t siz = std::min<uint32_t>(image.siz, 3);
    // Bytes in one row of the source image, with the size code 0 meaning 4 bits: a width of 320 at
    // code 2 makes 640.
    uint64_t rowSize = (uint64_t(image.width) << siz) >> 1;
    const uint64_t start = image.address + ((uint64_t(loadTile.uls >> 2) << siz) >> 1);
    uint64_t loaded = 0;
    uint64_t position = image.address;
    if (record.type == LoadOperation::Tile) {
        // Tile coordinates count quarter texels and the last row is included: ult 0 and lrt 124
        // give 31 + 1 = 32 rows. Signed arithmetic lets reversed coordinates come out as no rows
        // instead of a huge number.
        const int64_t rows = int64_t(loadTile.lrt >> 2) - int64_t(loadTile.ult >> 2) + 1;
        loaded = rows > 0 ? rowSize * uint64_t(rows) : 0;
        position = start + rowSize * (loadTile.ult >> 2);
    } else if (record.type == LoadOperation::Block) {
        // A block load counts whole texels and fills whole 8-byte words. With 16-bit texels the
        // shift is 2, so lrs 1023 from uls 0 gives 255 * 8 + 8 = 2048 bytes.
        const int64_t texels = int64_t(loadTile.lrs) - int64_t(loadTile.uls);
        const uint32_t shift = 4 - std::min<uint32_t>(loadTile.siz, 3);
        loaded = texels >= 0 ? (uint64_t(texels) >> shift) * 8 + 8 : 8;
        position = start + rowSize * loadTile.ult;
        // A tile may step through the loaded block with a longer stride than the image has, so the
        // dump must cover that too.
        rowSize = std::max<uint64_t>(rowSize, uint64_t(tile.line) * 8);
    }
    const uint64_t tileRow = (uint64_t(width) << std::min<uint32_t>(tile.siz, 3)) >> 1;
    // Takes the larger of the rows the texture needs and the bytes the load moved; writeRDRAM cuts
    // the result to what RDRAM holds.
    const uint64_t total = std::max(std::max(rowSize, tileRow) * height, loaded);
    if (total != 0) {
        writeRDRAM(dumpFolder / (base + ".rice.rdram"), state, position, total);
        writeJson(dumpFolder / (base + ".rice.json"),
                  {{"tile", tileJson(loadTile)}, {"type", loadTypeText(record.type)}, {"texture", imageJson(image)}});
    }

    if (tlut != 0) {
        // Palettes begin at word 256, byte 2048 of TMEM. A 4-bit palette takes 16 words, so
        // palette 3 is found at word 304.
        const uint32_t word = tile.siz != 0 ? 256 : 256 + (tile.palette & 15u) * 16;
        const LoadOperation& paletteRecord = rdp.tmemLoadOperations[word & 511u];
        const ImageDescription& paletteImage = paletteRecord.texture;
        const LoadTile& paletteTile = paletteRecord.tile;
        const uint32_t paletteSiz = std::min<uint32_t>(paletteImage.siz, 3);
        const uint64_t paletteRow = (uint64_t(paletteImage.width) << paletteSiz) >> 1;
        const int64_t rows = int64_t(paletteTile.lrt >> 2) - int64_t(paletteTile.ult >> 2);
        const int64_t texels = int64_t(paletteTile.lrs >> 2) - int64_t(paletteTile.uls >> 2);
        const int64_t paletteBytes = int64_t(paletteRow) * rows + texels * 8 + 8;
        // Reversed coordinates can bring the signed sum to zero or below, which the unsigned cast
        // would turn into a huge size. The JSON is written either way.
        if (paletteBytes > 0) {
            const uint64_t address = paletteImage.address + paletteRow * (paletteTile.ult >> 2) +
                                     ((uint64_t(paletteTile.uls >> 2) << paletteSiz) >> 1);
            writeRDRAM(dumpFolder / (base + ".rice.palette.rdram"), state, address, uint64_t(paletteBytes));
        }
        writeJson(dumpFolder / (base + ".rice.palette.json"), {{"tile", tileJson(paletteTile)},
                                                               {"type", loadTypeText(paletteRecord.type)},
                                                               {"texture", imageJson(paletteImage)}});
    }

    const char* tlutText = tlut == 0x8000 ? "RGBA16" : (tlut == 0xC000 ? "IA16" : "None");
    // Describes the tile the texture is sampled with, while the .rice.json file holds the tile
    // that loaded it.
    writeJson(dumpFolder / (base + ".tile.json"),
              {{"tile", tileJson(tile)}, {"width", width}, {"height", height}, {"tlut", tlutText}});
}

} // namespace Prism

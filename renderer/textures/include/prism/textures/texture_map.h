// The texture map (every cached texture by hash, with per-index tables the framebuffer renderer
// copies) and, inside it, the replacement map (loaded pack textures, their references, memory
// accounting and per-pack bookkeeping). Plain data: every call runs under the texture cache's
// textureMapMutex.
#pragma once

#include "prism/math_types.h"
#include "prism/textures/file_system.h"
#include "prism/textures/replacement_database.h"
#include "prism/textures/texture.h"

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Prism {

// Where a pack lies: a folder, or a ".prz" file with the folder inside it that is the pack root.
struct ReplacementPackLocation {
    std::filesystem::path path;
    std::string basePath; // UTF-8; zip packs only; empty for the archive root
};

using TextureList = std::vector<std::unique_ptr<Texture>>;

// XXH3-64 of the pack index (4 bytes little-endian) followed by the relative path.
uint64_t loadedTextureKey(uint32_t fileSystemIndex, const std::string& relativePath);

class ReplacementMap {
public:
    struct LoadedTexture {
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        uint32_t references = 0;
        std::list<Texture*>::iterator evictionIterator;
        bool inEvictionList = false;
    };

    struct LowMipTexture {
        std::unique_ptr<Texture> texture;
        bool transitioned = false;
    };

    // Registers a loaded texture under its key and returns the texture now registered there. A
    // key is registered once: when it already holds a texture, the new one goes to `discarded`
    // (deferred deletion) and the registered one is returned.
    Texture* addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t fileSystemIndex,
                              const std::string& relativePath, bool evictable, TextureList& discarded);
    Texture* getLoadedTexture(uint32_t fileSystemIndex, const std::string& relativePath) const;
    bool isEvictable(const Texture* texture) const { return loadedTextureReverseMap.contains(texture); }
    void incrementReference(Texture* texture);
    void decrementReference(Texture* texture);
    // Evicts released evictable textures, oldest release first, while cachedBytes > memoryLimit.
    void evictToMemoryLimit(TextureList& textures);
    // Moves every loaded and low-mip texture to `textures` and empties the per-pack tables.
    void clear(TextureList& textures);
    void removeUnusedEntriesFromDatabase();
    // Writes the database as JSON; false (with "JSON writing error: %s\n") on failure.
    bool saveDatabase(std::ostream& stream);

    std::unordered_map<uint64_t, LoadedTexture> loadedTextureMap;
    std::unordered_map<const Texture*, uint64_t> loadedTextureReverseMap; // texture -> key
    std::list<Texture*> evictionList;
    std::vector<uint32_t> hashVersionsInUse;
    std::unordered_map<std::string, LowMipTexture> lowMipTextures;
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedPathMap> resolvedPathMaps;
    std::vector<uint32_t> fileSystemHashVersions;
    std::vector<ReplacementPathSet> requestedPaths;
    std::vector<std::unordered_multimap<std::string, ReplacementResolvedPath>> pendingChecks;
    std::vector<ReplacementPackLocation> packLocations;
    uint64_t usedBytes = 0;
    uint64_t cachedBytes = 0;
    uint64_t memoryLimit = 0;
    ReplacementDatabase database;
    bool databaseEditable = false;
};

class TextureMap {
public:
    struct UseResult {
        uint32_t index = 0;
        float2 scale{1.0f, 1.0f};
        float3 dimensions{};
        bool replaced = false;
        bool hasMipmaps = false;
        bool halfShift = false;
    };

    TextureMap() = default;
    ~TextureMap();
    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    // Stores a texture under a hash that is not in the map yet.
    void add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // Sets or changes the replacement of the texture with that hash. An evictable replacement is
    // always held by a reference while it is applied, so it cannot be evicted from under the map.
    void replace(uint64_t hash, Texture* replacement, bool halfShift, bool referenced);
    // Looks the hash up and marks it used in `frame`; false (index 0) when absent.
    bool use(uint64_t hash, uint64_t frame, UseResult& result);
    // Marks the texture with that hash (if present) as sampled by a workload of `frame` that is
    // closed but not drawn yet: it counts as used in `frame` from now on, and a later use marked
    // with an older frame does not take that back. The grace period after it, 8 frames at least,
    // outlasts the four workloads the workload queue can hold.
    void reference(uint64_t hash, uint64_t frame);
    // Evicts textures not used for long enough (a last use, reference or creation at or after
    // `frame` is recent); lists their hashes; true when any was evicted.
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes);
    // Removes every replacement, raising the version of each affected index and globalVersion.
    void clearReplacements();
    // Deletes the textures waiting for deferred deletion.
    void destroyEvictedTextures() { evictedTextures.clear(); }

    std::unordered_map<uint64_t, uint32_t> hashMap;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<float3> textureDimensions;
    std::vector<Texture*> replacements;
    std::vector<float3> replacementDimensions;
    std::vector<bool> halfShifts;
    std::vector<bool> referencedReplacements;
    std::vector<float2> textureScales;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> freeSpaces;
    std::vector<uint32_t> versions;
    std::vector<uint64_t> creationFrames;
    std::vector<uint64_t> referenceFrames; // the newest frame `reference` marked, 0 for none
    uint32_t globalVersion = 0;
    std::list<std::pair<uint32_t, uint64_t>> accessList;
    std::vector<std::list<std::pair<uint32_t, uint64_t>>::iterator> accessIterators;
    TextureList evictedTextures;
    ReplacementMap replacementMap;
    bool replacementMapEnabled = true;
};

} // namespace Prism

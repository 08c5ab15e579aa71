// The game editor's texture services: what the "Textures" tab and the texture panels read and
// ask of the texture cache, under the cache's own lock.
#include "game_editor_services.h"

#include <cstdio>
#include <mutex>

namespace Prism {

// Answers the editor's questions about replacement packs, cached textures and dumping from the
// texture cache and the texture manager. Getters that read the replacement map directly hold
// textureMapMutex and return copies, so their results stay usable after the lock is released.
// Reading a texture's TMEM bytes relies on the cache's deferred-deletion lock instead. Loading
// packs and reading memory figures go through the cache's own methods, with no lock taken here.
std::vector<std::filesystem::path> EditorTextureServices::packPaths() {
    std::lock_guard lock(cache.textureMapMutex);
    std::vector<std::filesystem::path> paths;
    for (const ReplacementPackLocation& location : cache.textureMap.replacementMap.packLocations) {
        paths.push_back(location.path);
    }
    return paths;
}

bool EditorTextureServices::singleDirectory() {
    std::lock_guard lock(cache.textureMapMutex);
    return cache.textureMap.replacementMap.databaseEditable;
}

uint32_t EditorTextureServices::hashVersion() {
    std::lock_guard lock(cache.textureMapMutex);
    return cache.textureMap.replacementMap.database.configuration.hashVersion;
}

std::filesystem::path EditorTextureServices::packDirectory() {
    std::lock_guard lock(cache.textureMapMutex);
    const std::vector<ReplacementPackLocation>& locations = cache.textureMap.replacementMap.packLocations;
    // The last location in the list stands for the pack directory; with no packs loaded the path
    // is empty.
    return locations.empty() ? std::filesystem::path() : locations.back().path;
}

uint32_t EditorTextureServices::defaultShift() {
    std::lock_guard lock(cache.textureMapMutex);
    return static_cast<uint32_t>(cache.textureMap.replacementMap.database.configuration.defaultShift);
}

uint32_t EditorTextureServices::defaultOperation() {
    std::lock_guard lock(cache.textureMapMutex);
    return static_cast<uint32_t>(cache.textureMap.replacementMap.database.configuration.defaultOperation);
}

std::optional<EditorReplacementEntry> EditorTextureServices::findReplacement(uint64_t hash) {
    std::lock_guard lock(cache.textureMapMutex);
    const std::vector<ReplacementResolvedPathMap>& maps = cache.textureMap.replacementMap.resolvedPathMaps;
    // Maps are searched from last to first, so a later pack wins: a hash found in maps 0 and 2
    // yields the entry of map 2.
    for (auto it = maps.rbegin(); it != maps.rend(); ++it) {
        const auto found = it->find(hash);
        if (found != it->end()) {
            EditorReplacementEntry entry;
            entry.hash = found->second.hash;
            entry.path = found->second.relativePath;
            // Operation and shift are the values stored in the database, passed to the editor as
            // plain integers.
            entry.operation = static_cast<uint32_t>(found->second.databaseOperation);
            entry.shift = static_cast<uint32_t>(found->second.databaseShift);
            return entry;
        }
    }
    return std::nullopt;
}

void EditorTextureServices::loadPacks(const std::vector<std::filesystem::path>& paths) {
    std::vector<ReplacementPackLocation> locations;
    for (const std::filesystem::path& path : paths) {
        locations.push_back({path, std::string()});
    }
    // Only file system errors are caught and printed; other exceptions reach the caller.
    try {
        cache.loadReplacementDirectories(locations);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "Could not load the texture packs: %s\n", error.what());
    }
}

bool EditorTextureServices::tmemBytes(uint64_t hash, uint64_t frame, std::vector<uint8_t>& bytes) {
    // The texture cannot be deleted while the deferred-deletion lock is held.
    cache.incrementLock();
    uint32_t index = 0;
    // The index is filled by useTextureIndex, so getTexture is called only when that succeeds.
    const Texture* texture = cache.useTextureIndex(hash, frame, index) ? cache.getTexture(index) : nullptr;
    const bool found = texture != nullptr;
    if (found) {
        // Copied before the lock is given back, because the pointer must not be used after that.
        // When nothing is found, bytes keeps its old contents.
        bytes = texture->bytesTMEM;
    }
    cache.decrementLock();
    return found;
}

EditorTextureCache::Memory EditorTextureServices::memory() {
    const TextureCache::MemoryStatistics statistics = cache.getMemoryStatistics();
    return {statistics.usedBytes, statistics.cachedBytes, statistics.memoryLimit};
}

void EditorTextureServices::setDumpFolder(const std::filesystem::path& folder) {
    // An empty folder means stop. The set of dumped hashes is emptied as well, so it does not
    // carry over into a later dump.
    if (folder.empty()) {
        manager.stopDumping();
        manager.dumpedHashes.clear();
    } else {
        manager.startDumping(folder);
    }
}

} // namespace Prism

// The small locked entry points of the texture cache: queueing a TMEM upload, waiting for the
// uploads, texture lookups, eviction, the deferred-deletion lock, the memory limit and statistics.
#include "prism/textures/texture_cache.h"

#include "prism/textures/texture_hash.h"

#include <algorithm>

namespace Prism {

// Copies everything it is given into an upload entry before it returns, so the caller may
// overwrite TMEM straight afterwards. With null bytes or a zero count the entry is still queued,
// with an empty bytesTMEM. The entry is filled before the mutex is taken, so the copy does not
// hold up other users of the queue.
void TextureCache::queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, size_t byteCount,
                                      uint32_t width, uint32_t height, uint32_t tlut, const LoadTile& loadTile,
                                      bool decodeTMEM) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = loadTile;
    upload.decodeTMEM = decodeTMEM;
    if (bytes != nullptr && byteCount > 0) {
        // One upload buffer holds one TMEM: never more than its 4096 bytes.
        upload.bytesTMEM.assign(bytes, bytes + std::min<size_t>(byteCount, TMEMSize));
    }
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        uploadQueue.push_back(std::move(upload));
    }
    // Called once the mutex is released, so a woken thread does not run straight into a held lock.
    uploadQueueChanged.notify_all();
}

void TextureCache::waitForUploads() {
    std::unique_lock<std::mutex> lock(uploadQueueMutex);
    // An empty queue is not enough, because a batch already taken off it may still be in progress;
    // the flag covers that gap. Returns at once when nothing is pending.
    uploadQueueFinished.wait(lock, [&] { return uploadQueue.empty() && !uploadBatchActive; });
}

bool TextureCache::useTexture(uint64_t hash, uint64_t frame, TextureMap::UseResult& result) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.use(hash, frame, result);
}

bool TextureCache::useTextureIndex(uint64_t hash, uint64_t frame, uint32_t& textureIndex) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    TextureMap::UseResult result;
    const bool found = textureMap.use(hash, frame, result);
    // Written on a miss too, with whatever the lookup left in the result, so the return value
    // decides whether the index means anything.
    textureIndex = result.index;
    return found;
}

Texture* TextureCache::getTexture(uint32_t textureIndex) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    // An index past the end gives null. The list keeps ownership, and the mutex is no longer held
    // when the caller uses the pointer.
    return textureIndex < textureMap.textures.size() ? textureMap.textures[textureIndex].get() : nullptr;
}

bool TextureCache::evictUnusedTextures(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    return textureMap.evict(frame, evictedHashes);
}

void TextureCache::noteTextureUse(uint64_t hash, uint64_t frame) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    textureMap.reference(hash, frame);
}

// Pair each call with decrementLock, which frees the evicted textures when the count comes back to
// zero.
void TextureCache::incrementLock() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    lockCounter++;
}

void TextureCache::decrementLock() {
    TextureList destroyed;
    {
        std::lock_guard<std::mutex> lock(textureMapMutex);
        if (lockCounter <= 0) {
            return; // an unmatched release must not free textures another holder still uses
        }
        lockCounter--;
        // With two holders the first release goes from 2 to 1 and leaves the list alone; the
        // second takes it and leaves the map an empty one.
        if (lockCounter == 0) {
            destroyed.swap(textureMap.evictedTextures);
        }
    }
    // The GPU objects are released outside the lock.
    destroyed.clear();
}

void TextureCache::setMemoryLimit(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    textureMap.replacementMap.memoryLimit = bytes;
}

TextureCache::MemoryStatistics TextureCache::getMemoryStatistics() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    const ReplacementMap& map = textureMap.replacementMap;
    // Read under one lock, so the three figures belong to the same moment.
    return {map.usedBytes, map.cachedBytes, map.memoryLimit};
}

} // namespace Prism

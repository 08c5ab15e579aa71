// The texture map and the replacement map.
#include "prism/textures/texture_map.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

namespace Prism {

// Holds the textures the renderer draws with and the replacement images that stand in for them.
// TextureMap gives a hash a slot index shared by parallel arrays and orders the slots by last use,
// so that evict can retire old ones. ReplacementMap owns the loaded replacement files under the
// 64-bit key made here; slots hold plain pointers to them and report that hold through
// incrementReference and decrementReference. Removed textures are moved into lists for later
// release. No method here takes a lock, so callers must serialise access.
uint64_t loadedTextureKey(uint32_t fileSystemIndex, const std::string& relativePath) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    // Shifts put the lowest byte first whatever the machine's byte order: index 258 is hashed as
    // 2, 1, 0, 0.
    const uint8_t index[4] = {uint8_t(fileSystemIndex), uint8_t(fileSystemIndex >> 8), uint8_t(fileSystemIndex >> 16),
                              uint8_t(fileSystemIndex >> 24)};
    XXH3_64bits_update(&state, index, sizeof(index));
    XXH3_64bits_update(&state, relativePath.data(), relativePath.size());
    return XXH3_64bits_digest(&state);
}

// Replacement map.

Texture* ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t fileSystemIndex,
                                          const std::string& relativePath, bool evictable, TextureList& discarded) {
    const uint64_t key = loadedTextureKey(fileSystemIndex, relativePath);
    LoadedTexture& entry = loadedTextureMap[key];
    if (entry.texture != nullptr) {
        // The first registration wins, since slots may already point at it. A caller detects the
        // loss by comparing the returned pointer with its own.
        discarded.push_back(std::move(texture));
        return entry.texture.get();
    }
    entry.fileSystemIndex = fileSystemIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    entry.references = 0;
    entry.inEvictionList = false;
    Texture* registered = entry.texture.get();
    // Only evictable textures enter the reverse map, which the reference methods consult first.
    // Pinned ones are therefore never counted or evicted, and adding their bytes is left to the
    // caller.
    if (evictable) {
        evictionList.push_front(registered);
        entry.evictionIterator = evictionList.begin();
        entry.inEvictionList = true;
        loadedTextureReverseMap[registered] = key;
        cachedBytes += registered->memorySize;
    }
    return registered;
}

Texture* ReplacementMap::getLoadedTexture(uint32_t fileSystemIndex, const std::string& relativePath) const {
    const auto found = loadedTextureMap.find(loadedTextureKey(fileSystemIndex, relativePath));
    return found == loadedTextureMap.end() ? nullptr : found->second.texture.get();
}

void ReplacementMap::incrementReference(Texture* texture) {
    const auto reverse = loadedTextureReverseMap.find(texture);
    if (reverse == loadedTextureReverseMap.end()) {
        return;
    }
    LoadedTexture& entry = loadedTextureMap.at(reverse->second);
    // The first reference takes the texture off evictionList, so evictToMemoryLimit cannot pick
    // one that a slot points to. Its bytes are counted as used once, however many slots share it.
    if (entry.references == 0) {
        if (entry.inEvictionList) {
            evictionList.erase(entry.evictionIterator);
            entry.inEvictionList = false;
        }
        usedBytes += texture->memorySize;
    }
    entry.references++;
}

void ReplacementMap::decrementReference(Texture* texture) {
    const auto reverse = loadedTextureReverseMap.find(texture);
    if (reverse == loadedTextureReverseMap.end()) {
        return;
    }
    LoadedTexture& entry = loadedTextureMap.at(reverse->second);
    if (entry.references == 0) {
        return;
    }
    entry.references--;
    if (entry.references == 0) {
        // The front is the last place to be evicted from, so a texture released just now outlives
        // those released earlier. cachedBytes stays as it is because the memory is still held.
        evictionList.push_front(texture);
        entry.evictionIterator = evictionList.begin();
        entry.inEvictionList = true;
        usedBytes -= texture->memorySize;
    }
}

void ReplacementMap::evictToMemoryLimit(TextureList& textures) {
    // cachedBytes includes referenced textures, which are not in evictionList, so the loop can end
    // above the limit. With a limit of 100 and 130 cached, unreferenced images of 20 each leave
    // from the back: 110, then 90, and the loop stops.
    while (cachedBytes > memoryLimit && !evictionList.empty()) {
        Texture* texture = evictionList.back();
        evictionList.pop_back();
        cachedBytes -= texture->memorySize;
        const auto reverse = loadedTextureReverseMap.find(texture);
        if (reverse == loadedTextureReverseMap.end()) {
            continue;
        }
        const auto found = loadedTextureMap.find(reverse->second);
        loadedTextureReverseMap.erase(reverse);
        if (found == loadedTextureMap.end()) {
            continue;
        }
        const uint32_t pack = found->second.fileSystemIndex;
        if (pack < requestedPaths.size()) {
            // While a path stays in this set the upload thread pushes no second stream request for
            // it, so an evicted file must be forgotten here to be loadable again.
            requestedPaths[pack].erase(found->second.relativePath);
        }
        textures.push_back(std::move(found->second.texture));
        loadedTextureMap.erase(found);
    }
}

// Moves the loaded and low-mip textures to the caller and resets the byte counts. Slots of
// TextureMap may still point at these textures, so clearReplacements has to run before the list is
// freed.
void ReplacementMap::clear(TextureList& textures) {
    for (auto& [key, entry] : loadedTextureMap) {
        if (entry.texture != nullptr) {
            textures.push_back(std::move(entry.texture));
        }
    }
    for (auto& [path, lowMip] : lowMipTextures) {
        if (lowMip.texture != nullptr) {
            textures.push_back(std::move(lowMip.texture));
        }
    }
    loadedTextureMap.clear();
    loadedTextureReverseMap.clear();
    evictionList.clear();
    lowMipTextures.clear();
    packLocations.clear();
    hashVersionsInUse.clear();
    pendingChecks.clear();
    requestedPaths.clear();
    fileSystems.clear();
    resolvedPathMaps.clear();
    fileSystemHashVersions.clear();
    databaseEditable = false;
    usedBytes = 0;
    cachedBytes = 0;
}

// An entry survives if it names a path itself or if pack 0 resolved its hash to a non-empty path;
// later packs are not consulted.
void ReplacementMap::removeUnusedEntriesFromDatabase() {
    std::vector<ReplacementTexture> kept;
    for (auto& texture : database.textures) {
        bool keep = !texture.path.empty();
        if (!keep && !resolvedPathMaps.empty()) {
            const auto found = resolvedPathMaps[0].find(ReplacementDatabase::stringToHash(texture.hashes.prism));
            keep = found != resolvedPathMaps[0].end() && !found->second.relativePath.empty();
        }
        if (keep) {
            kept.push_back(std::move(texture));
        }
    }
    database.textures = std::move(kept);
    database.buildHashMaps();
}

bool ReplacementMap::saveDatabase(std::ostream& stream) {
    try {
        stream << writeReplacementDatabase(database);
        // Flushing pushes buffered output to its target, so a failed write already shows in the
        // stream state tested below.
        stream.flush();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "JSON writing error: %s\n", error.what());
        return false;
    }
    return !stream.bad();
}

// Texture map.

TextureMap::~TextureMap() {
    textures.clear();
    evictedTextures.clear();
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    uint32_t index;
    // A freed slot is reused before the arrays grow. Growth appends to all parallel arrays
    // together, so one index fits them all and a live texture never changes its index.
    if (!freeSpaces.empty()) {
        index = freeSpaces.back();
        freeSpaces.pop_back();
    } else {
        index = static_cast<uint32_t>(textures.size());
        textures.emplace_back();
        textureDimensions.emplace_back();
        replacements.push_back(nullptr);
        replacementDimensions.emplace_back();
        halfShifts.push_back(false);
        referencedReplacements.push_back(false);
        textureScales.push_back({1.0f, 1.0f});
        hashes.push_back(0);
        versions.push_back(0);
        creationFrames.push_back(0);
        referenceFrames.push_back(0);
        accessIterators.push_back(accessList.end());
    }
    // The hash must not be mapped yet: a second add would redirect it and leave the first slot
    // unreachable by hash.
    hashMap[hash] = index;
    textureDimensions[index] = {float(texture->width), float(texture->height), 1.0f};
    textures[index] = std::move(texture);
    replacements[index] = nullptr;
    halfShifts[index] = false;
    referencedReplacements[index] = false;
    textureScales[index] = {1.0f, 1.0f};
    hashes[index] = hash;
    // The count goes on across reuse of a slot, which tells a new texture from the slot's previous
    // one.
    versions[index]++;
    creationFrames[index] = creationFrame;
    referenceFrames[index] = 0;
    globalVersion++;
    accessList.emplace_front(index, creationFrame);
    accessIterators[index] = accessList.begin();
}

void TextureMap::replace(uint64_t hash, Texture* replacement, bool halfShift, bool referenced) {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end() || replacement == nullptr) {
        return;
    }
    const uint32_t index = found->second;
    // Applying the same replacement again must not count a second reference, since evict releases
    // only one per slot.
    if (replacements[index] == replacement) {
        halfShifts[index] = halfShift;
        return;
    }
    if (replacements[index] != nullptr && referencedReplacements[index]) {
        replacementMap.decrementReference(replacements[index]);
    }
    // The slot stores a plain pointer, so a replacement that isEvictable confirms is counted even
    // when the caller asked for no reference; uncounted, it could be evicted while still pointed
    // to.
    const bool holdsReference = referenced || replacementMap.isEvictable(replacement);
    replacements[index] = replacement;
    halfShifts[index] = halfShift;
    referencedReplacements[index] = holdsReference;
    const Texture& texture = *textures[index];
    // A 128x64 image replacing a 32x32 texture gives scales of 4.0 and 2.0.
    textureScales[index] = {float(replacement->width) / float(texture.width),
                            float(replacement->height) / float(texture.height)};
    replacementDimensions[index] = {float(replacement->width), float(replacement->height), float(replacement->mipmaps)};
    versions[index]++;
    globalVersion++;
    if (holdsReference) {
        replacementMap.incrementReference(replacement);
    }
}

bool TextureMap::use(uint64_t hash, uint64_t frame, UseResult& result) {
    result.scale = {1.0f, 1.0f};
    result.hasMipmaps = false;
    result.halfShift = false;
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) {
        result.index = 0;
        return false;
    }
    const uint32_t index = found->second;
    result.index = index;
    result.replaced = replacementMapEnabled && replacements[index] != nullptr;
    if (result.replaced) {
        result.scale = textureScales[index];
        result.dimensions = replacementDimensions[index];
        result.hasMipmaps = replacements[index]->mipmaps >= 2;
        result.halfShift = halfShifts[index];
    } else {
        result.dimensions = textureDimensions[index];
    }
    // A slot has at most one node, so the old one goes before a new one is put in front. The end
    // iterator marks a slot without a node and must not be erased.
    if (accessIterators[index] != accessList.end()) {
        accessList.erase(accessIterators[index]);
    }
    accessList.emplace_front(index, frame);
    accessIterators[index] = accessList.begin();
    return true;
}

void TextureMap::reference(uint64_t hash, uint64_t frame) {
    const auto found = hashMap.find(hash);
    if (found != hashMap.end()) {
        uint64_t& referenced = referenceFrames[found->second];
        referenced = std::max(referenced, frame);
    }
}

bool TextureMap::evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    evictedHashes.clear();
    auto node = accessList.end();
    while (node != accessList.begin()) {
        // The walk runs from the least recently used node to the front. erase returns the node
        // behind the removed one, so this step also resumes correctly after an eviction.
        --node;
        const auto [index, usedIn] = *node;
        // The display-list thread creates textures with the number of the workload it is building,
        // which runs ahead of the frame it evicts at and of the frame the workload thread marks a
        // use with: a creation or use not before `frame` is as recent as can be, and a use before
        // the creation is one of age 0 (never a wrapped difference). The workload thread marks a
        // use only when it draws a workload, which may be several closed workloads after the
        // display-list thread: a reference by a closed workload counts as a use in its frame.
        const uint64_t lastUse = std::max(usedIn, referenceFrames[index]);
        const uint64_t age = lastUse > creationFrames[index] ? lastUse - creationFrames[index] : 0;
        // The longer a texture was in use, the longer it may idle, between 8 and 128 frames.
        // Created in frame 100 and last used in 150, it has age 50 and can go from frame 200 on.
        const uint64_t threshold = age < 9 ? 8 : (age >= 128 ? 128 : age);
        if (lastUse >= frame || frame - lastUse < threshold) {
            // Nodes further forward were placed later than this one, so the walk can end. Other
            // kept nodes are only skipped, because a younger neighbour with a shorter threshold
            // may be due already.
            if (usedIn == frame) {
                break;
            }
            continue;
        }
        evictedTextures.push_back(std::move(textures[index]));
        textureScales[index] = {1.0f, 1.0f};
        const uint64_t hash = hashes[index];
        hashes[index] = 0;
        creationFrames[index] = 0;
        referenceFrames[index] = 0;
        freeSpaces.push_back(index);
        accessIterators[index] = accessList.end();
        hashMap.erase(hash);
        evictedHashes.push_back(hash);
        node = accessList.erase(node);
        if (referencedReplacements[index] && replacements[index] != nullptr) {
            replacementMap.decrementReference(replacements[index]);
        }
        replacements[index] = nullptr;
        halfShifts[index] = false;
        referencedReplacements[index] = false;
    }
    return !evictedHashes.empty();
}

// Drops the pointers without calling decrementReference, so reference counts and usedBytes stay as
// they are; ReplacementMap::clear is what discards those.
void TextureMap::clearReplacements() {
    for (size_t i = 0; i < replacements.size(); i++) {
        if (replacements[i] != nullptr) {
            replacements[i] = nullptr;
            halfShifts[i] = false;
            referencedReplacements[i] = false;
            textureScales[i] = {1.0f, 1.0f};
            versions[i]++;
        }
    }
    globalVersion++;
}

} // namespace Prism

// The "Prism Texture" upload thread: each batch copies the queued TMEM bytes into GPU textures on
// the copy worker, decodes them with `textureDecode` on the direct worker (ordered after the copy
// by the upload semaphore), takes in streamed replacements, answers replacement checks, and then
// publishes everything to the texture map.
#include "prism/textures/texture_cache.h"

#include "prism/textures/texture_hash.h"
#include "prism/thread_utils.h"

#include <atomic>
#include <cstring>
#include <string>

namespace Prism {
namespace {

using facet::RenderTextureLayout;

// Runs a loop that turns queued uploads, streamed files and replacement checks into published
// textures, one batch at a time. A batch takes the queues under uploadQueueMutex, records copy and
// decode work without holding a lock for the whole of it, waits for the GPU, and only then changes
// the slots of the texture map under textureMapMutex. Checks that need a streamed file are parked
// in pendingChecks and return in a later batch when the file arrives. Index i ties an upload to
// its staging buffer, descriptor set and new texture throughout a batch.
constexpr uint32_t TMEMFormat = uint32_t(facet::RenderFormat::R8_UINT);
constexpr uint32_t DecodedFormat = uint32_t(facet::RenderFormat::R8G8B8A8_UNORM);
// Tile sizes reach 1024 texels; anything far beyond is damaged input and is left undecoded
// rather than asking the driver for an impossible texture.
constexpr uint32_t MaxDecodedSize = 4096;
constexpr uint32_t GraphicsAndCompute = facet::RenderBarrierStage::GRAPHICS | facet::RenderBarrierStage::COMPUTE;

// Process-wide name counters: they never restart, not even for a new cache.
std::atomic<uint64_t> tmemTextureCounter{0};
std::atomic<uint64_t> decodedTextureCounter{0};

// A decision made in step 9 and carried out in step 15, because the texture it applies to may not
// be in the map before then. The pointer is borrowed; the replacement map owns the texture.
struct AppliedReplacement {
    uint64_t hash = 0;
    Texture* texture = nullptr;
    ReplacementShift shift = ReplacementShift::None;
    bool referenced = false;
};

// The lists of one batch; kept between batches so a steady stream of uploads reuses them.
struct BatchLists {
    std::vector<TextureUpload> uploads;
    std::vector<ReplacementResolvedPath> checks;
    std::vector<TextureCache::StreamResult> results;
    std::vector<std::pair<uint64_t, std::unique_ptr<Texture>>> newTextures;
    std::vector<AppliedReplacement> replacements;
    std::vector<facet::RenderTextureBarrier> copyBarriers;
    std::vector<facet::RenderTextureBarrier> directBarriers;
    std::vector<facet::RenderTextureBarrier> finalBarriers;
    TextureList discarded; // textures that lost a registration race; freed with the batch
    std::vector<uint8_t> fileBytes;

    // Leaves out discarded, which step 15 empties after moving its textures on; a batch that ends
    // in step 3 thereby keeps them for a later one. fileBytes keeps its storage for the next file.
    void clear() {
        uploads.clear();
        checks.clear();
        results.clear();
        newTextures.clear();
        replacements.clear();
        copyBarriers.clear();
        directBarriers.clear();
        finalBarriers.clear();
    }
};

std::unique_ptr<facet::RenderTexture> createTMEMTexture(facet::RenderDevice* device, uint32_t byteCount) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_1D;
    // A texture cannot be zero texels wide, so an upload without bytes gets a width of 1 and no
    // copy.
    desc.width = byteCount == 0 ? 1 : byteCount;
    desc.height = 1;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = facet::RenderFormat::R8_UINT;
    return device->createTexture(desc);
}

std::unique_ptr<facet::RenderTexture> createDecodedTexture(facet::RenderDevice* device, uint32_t width,
                                                           uint32_t height) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = facet::RenderFormat::R8G8B8A8_UNORM;
    // The decode shader writes this texture as a storage image, which needs these flags at
    // creation.
    desc.flags = facet::RenderTextureFlag::STORAGE | facet::RenderTextureFlag::UNORDERED_ACCESS;
    return device->createTexture(desc);
}

TextureDecodeCB decodeConstants(const Texture& texture) {
    TextureDecodeCB constants{};
    constants.Resolution[0] = texture.width;
    constants.Resolution[1] = texture.height;
    constants.fmt = texture.loadTile.fmt;
    constants.siz = texture.loadTile.siz;
    constants.address = uint32_t(texture.loadTile.tmem) * 8;
    constants.stride = uint32_t(texture.loadTile.line) * 8;
    constants.tlut = texture.tlut;
    constants.palette = texture.loadTile.palette & 0xF; // the tile's palette field is four bits
    return constants;
}

} // namespace

// Body of the upload thread. It is the one place in this code that takes work off the queues, and
// it holds uploadQueueMutex and textureMapMutex one after the other, never nested, so that
// producers and the renderer are blocked only briefly.
void TextureCache::uploadThreadLoop() {
    setCurrentThreadName("Prism Texture");
    BatchLists batch;
    facet::RenderCommandList* copyList = copyWorker->commandList.get();
    facet::RenderCommandList* directList = directWorker->commandList.get();
    const ShaderRecord& decodeShader = shaderLibrary->textureDecode;

    while (uploadThreadRunning) {
        // 1. Take the queues. Uploads stay queued until they are in the map.
        {
            std::unique_lock<std::mutex> lock(uploadQueueMutex);
            // While paused, queued work does not wake the thread; only stopping does. The
            // predicate is tested under the lock, so work queued before the wait begins is not
            // missed.
            uploadQueueChanged.wait(lock, [&] {
                return !uploadThreadRunning ||
                       (!uploadsPaused &&
                        (!uploadQueue.empty() || !replacementCheckQueue.empty() || !streamResultQueue.empty()));
            });
            if (uploadsPaused) {
                continue; // stopping while packs change: nothing of the old packs may run
            }
            // A copy, not a move. Step 16 erases this many entries from the front, so until then
            // other threads may only append to the queue.
            batch.uploads = uploadQueue;
            batch.checks = std::move(replacementCheckQueue);
            replacementCheckQueue.clear();
            batch.results = std::move(streamResultQueue);
            streamResultQueue.clear();
            // Set under the same lock that empties the other queues, so a thread looking at the
            // queues cannot take a running batch for an idle one.
            uploadBatchActive = true;
        }

        // 2. Streamed replacements enter the replacement map and answer the checks that waited.
        if (!batch.results.empty()) {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            ReplacementMap& replacementMap = textureMap.replacementMap;
            std::vector<Texture*> registered;
            for (StreamResult& result : batch.results) {
                // Remembered before the move, as comparing it with the returned pointer shows
                // whether this texture was registered or lost to an earlier one.
                Texture* texture = result.texture.get();
                Texture* kept = replacementMap.addLoadedTexture(std::move(result.texture), result.fileSystemIndex,
                                                                result.relativePath, !result.pinned, batch.discarded);
                const bool isNew = kept == texture;
                // addLoadedTexture counts bytes only for evictable textures, and
                // incrementReference ignores pinned ones. Their bytes are therefore added here,
                // once, as both used and cached.
                if (isNew && result.pinned) {
                    replacementMap.usedBytes += texture->memorySize;
                    replacementMap.cachedBytes += texture->memorySize;
                }
                registered.push_back(isNew ? texture : nullptr);
            }
            for (size_t i = 0; i < batch.results.size(); i++) {
                const StreamResult& result = batch.results[i];
                if (registered[i] != nullptr) {
                    // Only a texture that was registered just now needs the transition; one that
                    // was already in the map had its barrier earlier.
                    batch.finalBarriers.push_back({registered[i]->texture.get(), RenderTextureLayout::SHADER_READ});
                }
                if (result.fileSystemIndex >= replacementMap.pendingChecks.size()) {
                    continue;
                }
                auto& pending = replacementMap.pendingChecks[result.fileSystemIndex];
                const auto [first, last] = pending.equal_range(result.relativePath);
                // One file can answer several checks: if three hashes wait for the same path, all
                // three join this batch and step 9 finds the texture loaded. Erasing the range
                // afterwards keeps them from being answered twice.
                for (auto it = first; it != last; ++it) {
                    batch.checks.push_back(it->second);
                }
                pending.erase(first, last);
            }
        }

        // 3. Nothing to do.
        if (batch.uploads.empty() && batch.checks.empty() && batch.finalBarriers.empty()) {
            std::lock_guard<std::mutex> lock(uploadQueueMutex);
            uploadBatchActive = false;
            batch.clear();
            uploadQueueFinished.notify_all();
            continue;
        }

        // 4. One upload buffer and one descriptor set per upload slot, kept from batch to batch.
        const size_t uploadCount = batch.uploads.size();
        {
            std::lock_guard<std::mutex> lock(uploadResourcePoolMutex);
            // The buffers have one fixed size, so any slot can serve any upload of up to TMEMSize
            // bytes. Reuse in the next batch is possible because step 13 waits until the GPU has
            // finished reading them.
            while (tmemUploadResources.size() < uploadCount) {
                facet::RenderBufferDesc desc;
                desc.size = TMEMSize;
                desc.heapType = facet::RenderHeapType::UPLOAD;
                tmemUploadResources.push_back(uploadResourcePool->createBuffer(desc));
            }
        }
        // Sets are rewritten for each batch, which likewise depends on the GPU being done with the
        // previous one.
        while (descriptorSets.size() < uploadCount) {
            descriptorSets.push_back(std::make_unique<CachedTextureDescriptorSet>(directWorker->device));
        }

        // 5-6. New textures and their TMEM bytes.
        copyList->begin();
        for (size_t i = 0; i < uploadCount; i++) {
            const TextureUpload& upload = batch.uploads[i];
            auto texture = std::make_unique<Texture>();
            texture->creationFrame = upload.creationFrame;
            texture->format = TMEMFormat;
            texture->width = upload.width;
            texture->height = upload.height;
            texture->tmem = createTMEMTexture(copyWorker->device, uint32_t(upload.bytesTMEM.size()));
            texture->tmemName = "Texture Cache TMEM #" + std::to_string(tmemTextureCounter.fetch_add(1));
            texture->tmem->setName(texture->tmemName);
            texture->bytesTMEM = upload.bytesTMEM;
            texture->tlut = upload.tlut;
            texture->loadTile = upload.loadTile;
            texture->decodeTMEM = upload.decodeTMEM;
            if (!upload.bytesTMEM.empty()) {
                facet::RenderBuffer* buffer = tmemUploadResources[i].get();
                std::memcpy(buffer->map(), upload.bytesTMEM.data(), upload.bytesTMEM.size());
                buffer->unmap();
            }
            batch.copyBarriers.push_back({texture->tmem.get(), RenderTextureLayout::COPY_DEST});
            // Appended in upload order, so newTextures[i] belongs to uploads[i] until step 15
            // moves the textures out.
            batch.newTextures.emplace_back(upload.hash, std::move(texture));
        }

        // 7-8. Copies, decode targets, and the replacement checks of the new textures.
        copyList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, batch.copyBarriers.data(),
                           uint32_t(batch.copyBarriers.size()));
        for (size_t i = 0; i < uploadCount; i++) {
            Texture& texture = *batch.newTextures[i].second;
            const auto byteCount = uint32_t(texture.bytesTMEM.size());
            if (byteCount != 0) {
                copyList->copyTextureRegion(
                    facet::RenderTextureCopyLocation::Subresource(texture.tmem.get(), 0),
                    facet::RenderTextureCopyLocation::PlacedFootprint(
                        tmemUploadResources[i].get(), facet::RenderFormat::R8_UINT, byteCount, 1, 1, byteCount, 0));
            }
            batch.directBarriers.push_back({texture.tmem.get(), RenderTextureLayout::SHADER_READ});
            // A tile without texels has nothing to decode; nor has a program without the shader.
            const bool decodable = texture.width > 0 && texture.height > 0 && texture.width <= MaxDecodedSize &&
                                   texture.height <= MaxDecodedSize;
            // If this fails, texture.texture stays null and the format stays R8_UINT. Step 11 then
            // skips the dispatch, but the texture is still published with its TMEM copy.
            if (texture.decodeTMEM && decodable && !decodeShader.isEmpty()) {
                texture.format = DecodedFormat;
                texture.texture = createDecodedTexture(directWorker->device, texture.width, texture.height);
                texture.textureName = "Texture Cache RGBA32 #" + std::to_string(decodedTextureCounter.fetch_add(1));
                texture.texture->setName(texture.textureName);
                const CachedTextureDescriptorSet& set = *descriptorSets[i];
                set.get()->setTexture(set.TMEM, texture.tmem.get(), RenderTextureLayout::SHADER_READ);
                set.get()->setTexture(set.RGBA32, texture.texture.get(), RenderTextureLayout::GENERAL);
                batch.directBarriers.push_back({texture.texture.get(), RenderTextureLayout::GENERAL});
            }
        }
        if (uploadCount > 0) {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            // Run before step 9 so that a replacement already at hand is applied in the same batch
            // that publishes the texture.
            for (const TextureUpload& upload : batch.uploads) {
                checkTextureReplacement(upload.hash, upload.width, upload.height, upload.tlut, upload.loadTile,
                                        upload.bytesTMEM, upload.decodeTMEM, batch.checks, 0);
            }
        }

        // 9. Decide the replacement of every check. Files are read and decoded outside the lock;
        // the packs cannot change while a batch runs (see beginPackChange).
        for (const ReplacementResolvedPath& check : batch.checks) {
            Texture* replacement = nullptr;
            bool fullReplacement = false;
            const FileSystem* fileSystem = nullptr;
            {
                std::lock_guard<std::mutex> lock(textureMapMutex);
                ReplacementMap& replacementMap = textureMap.replacementMap;
                if (check.fileSystemIndex >= replacementMap.fileSystems.size()) {
                    continue; // a check of packs that are gone
                }
                // Also catches a file that an earlier check of this batch has loaded, so two
                // hashes sharing a path read it once.
                const auto loaded =
                    replacementMap.loadedTextureMap.find(loadedTextureKey(check.fileSystemIndex, check.relativePath));
                if (loaded != replacementMap.loadedTextureMap.end() && loaded->second.texture != nullptr) {
                    replacement = loaded->second.texture.get();
                    fullReplacement = true;
                } else if (check.operation == ReplacementOperation::Stream) {
                    const auto lowMip = replacementMap.lowMipTextures.find(check.relativePath);
                    if (lowMip != replacementMap.lowMipTextures.end() && lowMip->second.texture != nullptr) {
                        // The low-mip texture needs its layout change once, however many checks
                        // use it. The flag is set under the lock, and the barrier is recorded in
                        // this same batch.
                        if (!lowMip->second.transitioned) {
                            batch.finalBarriers.push_back(
                                {lowMip->second.texture->texture.get(), RenderTextureLayout::SHADER_READ});
                            lowMip->second.transitioned = true;
                        }
                        // Stands in until the full file arrives. fullReplacement stays false, so
                        // no reference is requested for it.
                        replacement = lowMip->second.texture.get();
                    }
                    // insert reports true only for a path not yet in the set, so many checks for
                    // one file push one request. Eviction removes the path, which permits a new
                    // request.
                    if (replacementMap.requestedPaths[check.fileSystemIndex].insert(check.relativePath).second) {
                        pushStreamRequest({check.fileSystemIndex, check.relativePath, false});
                    }
                    // Parked until step 2 of a later batch receives the file and queues the check
                    // again.
                    replacementMap.pendingChecks[check.fileSystemIndex].emplace(check.relativePath, check);
                } else {
                    fileSystem = replacementMap.fileSystems[check.fileSystemIndex].get();
                }
            }

            // Null means the check was settled above, by a loaded texture or by a stream request.
            // What remains is read from the pack right here, on this thread.
            if (fileSystem != nullptr) {
                const size_t size = fileSystem->getSize(check.relativePath);
                if (size == 0 || size > MaxPackFileSize) {
                    continue;
                }
                batch.fileBytes.resize(size);
                if (!fileSystem->load(check.relativePath, batch.fileBytes.data(), size)) {
                    continue;
                }
                // The copy recorded on copyList reads from this buffer, so it has to live until
                // step 14, after the GPU wait. A failed load records nothing to keep and gives its
                // place back.
                replacementUploadResources.emplace_back();
                std::unique_ptr<Texture> texture =
                    loadTextureFromBytes(copyWorker->device, copyList, batch.fileBytes.data(), size,
                                         replacementUploadResources.back(), check.relativePath);
                if (texture == nullptr) {
                    replacementUploadResources.pop_back();
                    continue;
                }
                Texture* decoded = texture.get();
                std::lock_guard<std::mutex> lock(textureMapMutex);
                replacement = textureMap.replacementMap.addLoadedTexture(std::move(texture), check.fileSystemIndex,
                                                                         check.relativePath, true, batch.discarded);
                // A texture that lost the registration sits in batch.discarded and needs no final
                // layout. It stays alive there until step 15, since its copy is already recorded.
                if (replacement == decoded) {
                    batch.finalBarriers.push_back({decoded->texture.get(), RenderTextureLayout::SHADER_READ});
                }
                fullReplacement = true;
            }

            if (replacement != nullptr) {
                // A preloaded texture is applied without asking for a reference; replace still
                // counts one if the texture is evictable.
                batch.replacements.push_back({check.hash, replacement, check.shift,
                                              fullReplacement && check.operation != ReplacementOperation::Preload});
            }
        }

        // 10. The copy submission signals the semaphore the direct submission waits on.
        copyList->end();
        {
            const facet::RenderCommandList* list = copyList;
            facet::RenderCommandSemaphore* semaphore = uploadSemaphore.get();
            // No fence is passed, because the direct submission waits for this semaphore and its
            // own fence therefore covers the copy as well.
            copyWorker->commandQueue->executeCommandLists(&list, 1, nullptr, 0, &semaphore, 1, nullptr);
        }

        // 11-13. Layouts, decodes, final layouts; then wait for the GPU.
        directList->begin();
        // Moves TMEM textures to a readable layout and decode targets to a writable one before any
        // dispatch touches them.
        directList->barriers(GraphicsAndCompute, nullptr, 0, batch.directBarriers.data(),
                             uint32_t(batch.directBarriers.size()));
        for (size_t i = 0; i < uploadCount; i++) {
            Texture& texture = *batch.newTextures[i].second;
            if (texture.texture == nullptr) {
                continue;
            }
            const TextureDecodeCB constants = decodeConstants(texture);
            directList->setPipeline(decodeShader.pipeline.get());
            directList->setComputePipelineLayout(decodeShader.pipelineLayout.get());
            directList->setComputePushConstants(0, &constants, 0, sizeof(constants));
            directList->setComputeDescriptorSet(descriptorSets[i]->get(), 0);
            // Rounds up to whole groups of 8 texels so that the edge is covered: a width of 36
            // gives 43 / 8 = 5 groups, where plain division would give 4 and miss the last four
            // columns.
            directList->dispatch((texture.width + 7) / 8, (texture.height + 7) / 8, 1);
            batch.finalBarriers.push_back({texture.texture.get(), RenderTextureLayout::SHADER_READ});
        }
        if (!batch.finalBarriers.empty()) {
            directList->barriers(GraphicsAndCompute, nullptr, 0, batch.finalBarriers.data(),
                                 uint32_t(batch.finalBarriers.size()));
        }
        directList->end();
        {
            const facet::RenderCommandList* list = directList;
            facet::RenderCommandSemaphore* semaphore = uploadSemaphore.get();
            directWorker->commandQueue->executeCommandLists(&list, 1, &semaphore, 1, nullptr, 0,
                                                            directWorker->commandFence.get());
        }
        // From here on the copies and decodes are complete, so staging buffers can be freed or
        // refilled and the textures can be shown to other threads.
        directWorker->wait();

        // 14. The staging buffers of the files read in this batch.
        replacementUploadResources.clear();

        // 15. Publish.
        {
            std::lock_guard<std::mutex> lock(textureMapMutex);
            for (auto& [hash, texture] : batch.newTextures) {
                if (textureMap.hashMap.contains(hash)) {
                    // Queued twice before it was published: the first one stays.
                    textureMap.evictedTextures.push_back(std::move(texture));
                    continue;
                }
                // Read into a local first, because the order in which call arguments are evaluated
                // is not fixed and the move could empty the pointer before it is read.
                const uint64_t creationFrame = texture->creationFrame;
                textureMap.add(hash, creationFrame, std::move(texture));
            }
            // Comes after the adds, since replace ignores a hash without a slot. For the same
            // reason, a check whose texture was evicted in the meantime has no effect.
            for (const AppliedReplacement& applied : batch.replacements) {
                textureMap.replace(applied.hash, applied.texture, applied.shift == ReplacementShift::Half,
                                   applied.referenced);
            }
            // Must follow the replacements: by now the textures just applied hold their references
            // and are off the eviction list, and those they displaced have been released and can
            // be evicted.
            textureMap.replacementMap.evictToMemoryLimit(textureMap.evictedTextures);
            for (auto& texture : batch.discarded) {
                textureMap.evictedTextures.push_back(std::move(texture));
            }
            batch.discarded.clear();
        }

        // 16. The batch's uploads are visible: take them off the queue.
        {
            std::lock_guard<std::mutex> lock(uploadQueueMutex);
            // Only the entries copied in step 1 are removed; uploads appended while the batch ran
            // stay for the next one. Clearing the active flag under the same lock lets waiting
            // threads see both changes together.
            uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + std::ptrdiff_t(uploadCount));
            uploadBatchActive = false;
            batch.clear();
            uploadQueueFinished.notify_all();
        }
    }
}

} // namespace Prism

// Workload processing on the GPU: one command list per displayed frame, recorded on the workload
// worker, submitted and waited for before the call returns.
#include "prism/workload/gpu_workload_backend.h"

#include "prism/gpu/render_worker.h"
#include "prism/textures/texture_cache.h"
#include "prism/workload/texture_cache_palettes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

// Colour and depth images the pair's framebuffers were last written as.
constexpr uint32_t WriteColor = Framebuffer::UsageColor;
// These values serve two ends: they are the usage part of a render target's key, and they are
// compared with a framebuffer's lastModifyingUsage to tell through which kind of image it was last
// written.
constexpr uint32_t WriteDepth = Framebuffer::UsageDepth;

// What the GPU tiles sample: the manager's tile copies and the texture cache (may be null).
class ManagerTileSources final : public GpuTileSources {
public:
    ManagerTileSources(const FramebufferManager& manager, TextureCache* cache) : manager(manager), cache(cache) {}

    // An entry without a texture counts as not found, and out is written only on success. The
    // texture remains the manager's, so the pointer is good only as long as the entry keeps it.
    bool findTileCopy(uint64_t id, TileCopySource& out) override {
        const auto it = manager.tileCopies.find(id);
        if (it == manager.tileCopies.end() || it->second.texture == nullptr) {
            return false;
        }
        const TileCopy& copy = it->second;
        out.texture = copy.texture.get();
        out.width = copy.width;
        out.height = copy.height;
        out.textureWidth = copy.textureWidth;
        out.textureHeight = copy.textureHeight;
        out.scaleHorizontally = copy.scaleHorizontally != 0;
        out.scaleVertically = copy.scaleVertically != 0;
        out.coordinateOffset[0] = copy.coordinateOffset[0];
        out.coordinateOffset[1] = copy.coordinateOffset[1];
        out.coordinateMask[0] = copy.coordinateMask[0];
        out.coordinateMask[1] = copy.coordinateMask[1];
        return true;
    }

    // Without a cache each lookup fails, and updateGPUTiles then leaves the tile as it was. The
    // fields of out are set only when the cache knows the hash.
    bool useTexture(uint64_t hash, uint64_t frame, TileTextureUse& out) override {
        TextureMap::UseResult use;
        if (cache == nullptr || !cache->useTexture(hash, frame, use)) {
            return false;
        }
        out.index = use.index;
        out.scale[0] = use.scale.x;
        out.scale[1] = use.scale.y;
        out.dimensions[0] = use.dimensions.x;
        out.dimensions[1] = use.dimensions.y;
        out.dimensions[2] = use.dimensions.z;
        out.replaced = use.replaced;
        out.hasMipmaps = use.hasMipmaps;
        out.halfShift = use.halfShift;
        return true;
    }

private:
    const FramebufferManager& manager;
    TextureCache* cache;
};

} // namespace

// Takes a snapshot of the cache's texture map under its mutex, so the renderer can work through
// the frame without holding it. The textures are passed as plain pointers. processWorkload
// therefore raises the cache's lock count before this call and lowers it only after the GPU has
// finished.
TextureTables copyTextureTables(TextureCache& cache) {
    TextureTables t;
    std::lock_guard lock(cache.textureMapMutex);
    const TextureMap& map = cache.textureMap;
    t.versions = map.versions;
    t.freeSpaces = map.freeSpaces;
    // Both lists get one entry per texture slot, null by default, so that one index serves the
    // texture, its replacement and its version.
    t.textures.resize(map.textures.size(), nullptr);
    t.replacements.resize(map.textures.size(), nullptr);
    for (std::size_t i = 0; i < map.textures.size(); i++) {
        const Texture* texture = map.textures[i].get();
        if (texture != nullptr) {
            // The decoded texture is preferred and the TMEM one takes its place while there is
            // none. If both are missing the entry is null, and uploadFrameData binds the blank
            // texture.
            t.textures[i] = texture->texture != nullptr ? texture->texture.get() : texture->tmem.get();
        }
        // The list of replacements may be shorter than the list of textures. A replacement whose
        // own texture is not there yet is left null, so the original goes on being shown.
        const Texture* replacement = i < map.replacements.size() ? map.replacements[i] : nullptr;
        if (replacement != nullptr && replacement->texture != nullptr) {
            t.replacements[i] = replacement->texture.get();
        }
    }
    t.textureCount = static_cast<uint32_t>(map.textures.size());
    t.globalVersion = map.globalVersion;
    t.replacementMapEnabled = map.replacementMapEnabled;
    return t;
}

// Builds the GPU helpers on the worker's device, which must outlive this object. The query pool
// holds two timestamps, one for the start and one for the end of a frame's command list.
GpuWorkloadBackend::GpuWorkloadBackend(GpuWorkloadResources resources) : res(resources) {
    facet::RenderDevice* device = res.worker->device;
    vertexProcessor = std::make_unique<VertexProcessor>(device);
    renderer = std::make_unique<FramebufferRenderer>(res.worker, res.shaderLibrary);
    dataUploader = std::make_unique<BufferUploader>(device);
    tileUploader = std::make_unique<BufferUploader>(device);
    timestampQueryPool = device->createQueryPool(2);
    worldVertexPass = std::make_unique<WorldVertexPass>(device);
    projectionProcessor.setup(res.worker);
    worldProcessor.setup(res.worker);
    tileProcessor.setup(res.worker);
    lookAtProcessor.setup(res.worker);
}

GpuWorkloadBackend::~GpuWorkloadBackend() {
    // The uploaders' threads go first: they may still copy out of the buffers below.
    dataUploader.reset();
    tileUploader.reset();
}

namespace {

// An interpolated list to bind in place of the workload's own, when it reached the GPU.
const BufferPair* uploadedOrNull(bool ran, const BufferPair& pair) {
    // Null tells the caller to bind the workload's own list, either because the processor did not
    // run or because its buffer was never made. A processor that was skipped may still have a
    // buffer from an earlier frame, which is why ran is tested as well.
    return ran && pair.gpuBuffer != nullptr ? &pair : nullptr;
}

// Tests the buffer, the bounds and the view itself, so a buffer with fewer views than expected
// counts as lacking one.
bool hasView(const BufferPair& pair, size_t index) {
    return pair.gpuBuffer != nullptr && index < pair.views.size() && pair.views[index] != nullptr;
}

} // namespace

// Matches the current frame with the previous one and fills the flags that processWorkload later
// reads to decide whether the tile and look-at processors run. They are reset first so that
// nothing from an earlier match remains.
void GpuWorkloadBackend::matchFrames(std::span<Workload> ring, MotionFrame& current, MotionFrame& previous,
                                     MatchFlags& flags) {
    flags = MatchFlags();
    // The deltas land in the workloads' velocity arrays, which the first frame's upload carries.
    current.match(res.worker, ring, previous, nullptr, nullptr, flags.uploaded, flags.tilesChanged,
                  flags.lookAtChanged);
    flags.uploaded = false;
}

bool GpuWorkloadBackend::isDisplayedFramebuffer(uint32_t colorAddress) {
    return marks.addresses.contains(colorAddress);
}

uint32_t GpuWorkloadBackend::sampleCount() {
    return res.renderTargets->multisampling.sampleCount;
}

// Adds targets until there are as many as needed and never removes one. They are made without a
// size here. With multisampling, processWorkload resizes the target to the colour target just
// before resolving into it. The mutex guards the list against other threads that use the shared
// state.
void GpuWorkloadBackend::growInterpolationTargets(uint32_t needed, const RenderTargetKey& key) {
    std::lock_guard lock(res.shared->countersMutex);
    while (res.shared->interpolationTargets.size() < needed) {
        res.shared->interpolationTargets.push_back(std::make_unique<RenderTarget>(
            key.address, Framebuffer::UsageColor, res.renderTargets->multisampling, res.renderTargets->usesHDR));
    }
}

// The storages go first because they were built from the targets that are destroyed next. The
// dummy depth target is dropped as well, and processWorkload makes a new one for the next pair
// without depth, with the multisampling in force by then.
void GpuWorkloadBackend::discardTargets() {
    res.storageCache->reset();
    res.renderTargets->destroyAll();
    res.framebufferManager->resetTileCopies();
    dummyDepthTarget.reset();
}

// Submits an empty command list and waits for it, which takes a round trip through the queue
// without drawing.
void GpuWorkloadBackend::idleDispatch() {
    facet::RenderCommandList* list = res.worker->commandList.get();
    list->begin();
    list->end();
    res.worker->execute();
    res.worker->wait();
}

// Works out the framebuffers, render targets, scale and size of one pair. Each of the three passes
// of processWorkload calls it, so it must give the same targets each time. A pair with an empty
// colour rectangle returns false, but its scale and downsample multiplier are set by then because
// the framebuffer operations run for that pair too.
bool GpuWorkloadBackend::preparePairTargets(const FrameRequest& request, const Workload& w, uint32_t p,
                                            PairTargets& t) {
    const FramebufferPair& pair = w.fbPairs[p];
    const WorkloadConfiguration& config = *request.configuration;
    t = PairTargets();
    t.scale = {config.resolutionScale[0], config.resolutionScale[1], 0.0f, 0.0f};
    t.downsampleMultiplier = config.downsampleMultiplier;
    if (pair.drawColorRect.isEmpty()) {
        return false;
    }
    t.fbWidth = pair.colorImage.width;
    // The colour image states only a width, so the height is taken from the lowest row drawn, and
    // never falls below 0.
    t.fbHeight = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));

    // A framebuffer much taller than the picture is drawn at half the scale.
    const uint32_t threshold = w.viSize[1] != 0 ? w.viSize[1] * 3 / 2 : 360;
    // With a picture of 240 rows the threshold is 360. A framebuffer of 480 rows at scale 4 is
    // then drawn at 2, and a downsample multiplier of 4 becomes 2. The loop also lifts the last
    // two components to 1, so they are set back to 0 after it.
    if (t.fbHeight >= threshold && t.scale[1] >= 2.0f) {
        for (float& c : t.scale) {
            c = std::max(c / 2.0f, 1.0f);
        }
        t.scale[2] = t.scale[3] = 0.0f;
        t.downsampleMultiplier = std::max(t.downsampleMultiplier / 2, 1u);
    }

    if (pair.usesDepthRead || pair.usesDepthWrite || pair.clearDepthOnly) {
        // When a pair only clears depth, its colour image is the depth buffer, so the address
        // comes from there. Such a pair gets no colour framebuffer below.
        const uint32_t address = pair.clearDepthOnly ? pair.colorImage.address : pair.depthAddress;
        t.depthFb = &res.framebufferManager->get(address, 2, static_cast<uint16_t>(t.fbWidth), t.fbHeight);
        t.depthFb->isDepth = 1;
    }
    if (!pair.clearDepthOnly) {
        t.colorFb = &res.framebufferManager->get(pair.colorImage.address, pair.colorImage.siz,
                                                 static_cast<uint16_t>(t.fbWidth), t.fbHeight);
    }
    if (t.colorFb != nullptr) {
        t.storageKey.colorKey = RenderTargetKey(t.colorFb->addressStart, t.fbWidth, t.colorFb->siz, WriteColor);
        t.colorTarget = res.renderTargets->get(t.storageKey.colorKey);
        if (diagnostics.presentLog && colorTargetLookups % 60 == 0) {
            std::fprintf(stderr, "[jtn][render-target#%u] addr=0x%X w=%u siz=%u ptr=%p\n", colorTargetLookups + 1,
                         t.colorFb->addressStart, t.fbWidth, unsigned(t.colorFb->siz),
                         static_cast<void*>(t.colorTarget));
        }
        colorTargetLookups++;
        if (diagnostics.luminance) {
            renderLog.writeLine("%.1f,0x%X,%u,%u\n", diagnosticMilliseconds(), t.colorFb->addressStart, p, t.fbHeight);
        }
        // While an interpolated target stands in for the colour target, the storage key is the
        // same for all of them except for this tag. It keeps the storage cache from handing out a
        // storage made for another interpolated target.
        if (request.target != nullptr && t.colorTarget == request.target) {
            t.storageKey.overrideTag = request.targetNumber;
        }
    }

    const uint64_t limit =
        res.maxTargetSize != 0 ? res.maxTargetSize : res.worker->device->getCapabilities().maxTextureSize;
    const std::array<float, 4> limited = limitScale(t.fbWidth, t.fbHeight, t.scale, limit);
    // Scales that pass the largest target size are lowered and reported. The key holds the size
    // and the exact bits of both scales, so the repeated calls for the same image within a frame
    // and over the following frames print the message once.
    if (limited != t.scale) {
        const std::array<uint32_t, 4> key{t.fbWidth, t.fbHeight, std::bit_cast<uint32_t>(t.scale[0]),
                                          std::bit_cast<uint32_t>(t.scale[1])};
        if (key != lastLimitedTarget) {
            lastLimitedTarget = key;
            std::fprintf(stderr,
                         "The %ux%u image at resolution scale %.2f would pass the largest render target of %llu "
                         "pixels a side: it is drawn at scale %.2f.\n",
                         t.fbWidth, t.fbHeight, double(t.scale[1]),
                         static_cast<unsigned long long>(std::min<uint64_t>(limit, MaxTargetSize)), double(limited[1]));
        }
        t.scale = limited;
    }
    // The limit comes first, then the width is evened out, and only then is the size computed, so
    // the scale stored in the targets is the one their size was made with.
    t.scale = evenWidthScale(t.fbWidth, t.scale);
    t.scaled = computeScaledSize(t.fbWidth, t.fbHeight, t.scale);
    t.largestWidth = t.scaled.width;
    t.largestHeight = t.scaled.height;
    if (t.depthFb != nullptr) {
        t.storageKey.depthKey = RenderTargetKey(t.depthFb->addressStart, t.fbWidth, t.depthFb->siz, WriteDepth);
        t.depthTarget = res.renderTargets->get(t.storageKey.depthKey);
        t.depthTarget->resolutionScale = t.scale;
        // Colour and depth are attached together, so both are asked for the larger of their
        // current sizes and the new one, and a target is not shrunk by a smaller pair. Without a
        // depth framebuffer this is left out, and processWorkload grows the dummy depth target to
        // match the colour target instead.
        t.largestWidth = std::max(t.largestWidth, t.depthTarget->width);
        t.largestHeight = std::max(t.largestHeight, t.depthTarget->height);
        if (t.colorTarget != nullptr) {
            t.largestWidth = std::max(t.largestWidth, t.colorTarget->width);
            t.largestHeight = std::max(t.largestHeight, t.colorTarget->height);
        }
    }
    // The values that describe the drawn image are kept on the colour target, or on the depth
    // target when the pair has no colour.
    RenderTarget* main = t.colorTarget != nullptr ? t.colorTarget : t.depthTarget;
    if (main != nullptr) {
        main->resolutionScale = t.scale;
        main->downsampleMultiplier = t.downsampleMultiplier;
        main->horizontalMisalignment = t.scaled.misalignment;
        // A scale of 3 with a misalignment of 1 gives 2, while a misalignment of 0 gives 0 and not
        // 3. The subtraction is done in signed numbers so that a misalignment above the scale ends
        // at 0 and does not wrap.
        main->downsampleMisalignment = t.scaled.misalignment != 0
                                           ? static_cast<uint32_t>(std::max<long>(
                                                 std::lround(t.scale[1]) - static_cast<long>(t.scaled.misalignment), 0))
                                           : 0;
    }
    return true;
}

// A missing colour target is accepted because pairs that only clear depth have none. The draw pass
// and the RDRAM pass both skip on this test, so they agree on which pairs are drawn.
bool GpuWorkloadBackend::targetsUsable(const PairTargets& t) const {
    // A target the device could not make was reported when it was made; its pair draws nothing.
    const RenderTarget* depth = t.depthTarget != nullptr ? t.depthTarget : dummyDepthTarget.get();
    return (t.colorTarget == nullptr || !t.colorTarget->isEmpty()) && (depth == nullptr || !depth->isEmpty());
}

// Brings one target up to date before its pair draws: it converts what was written through the
// other kind of image, clears on a reset, then draws the rows from the stored RAM that are not
// loaded yet. A pair without the framebuffer in question returns at once, so the dummy depth
// target is never filled. ramDrawn is only ever set to true, so the caller has to start it at
// false.
void GpuWorkloadBackend::syncTargetFromRAM(const Workload& w, uint32_t p, const PairTargets& t, bool depth,
                                           bool& ramDrawn) {
    const FramebufferPair& pair = w.fbPairs[p];
    TrackedFramebuffer* fb = depth ? t.depthFb : t.colorFb;
    RenderTarget* target = depth ? (t.depthTarget != nullptr ? t.depthTarget : dummyDepthTarget.get()) : t.colorTarget;
    if (fb == nullptr || target == nullptr) {
        return;
    }
    const uint32_t usage = depth ? WriteDepth : WriteColor;
    // With a colour framebuffer present, depth has its own reset flag. In a pair that only clears
    // depth the colour image is the depth buffer, so its colour flag decides.
    const bool reset =
        depth ? (t.colorFb != nullptr ? pair.depthReset != 0 : pair.colorReset != 0) : pair.colorReset != 0;
    if (reset) {
        // The contents are about to be cleared, so there is nothing left worth converting from the
        // other image.
        fb->resetModifiedRegion();
    } else if (fb->isModifiedByOther(usage)) {
        // Last written through the other kind of image: convert that image into this one.
        RenderTarget* other =
            res.renderTargets->get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, fb->lastModifyingUsage), true);
        if (!other->isEmpty() && !fb->modifiedRegion.isNull()) {
            // Only the modified part is copied, cut off at the left and top edges. A region from
            // -2 to 100 gives left 0 and width 100, and one that lies wholly outside gives a width
            // of 0.
            const FixedRect& r = fb->modifiedRegion;
            const int32_t left = std::max(r.left(false), 0);
            const int32_t top = std::max(r.top(false), 0);
            const int32_t width = std::max(r.right(true) - left, 0);
            const int32_t height = std::max(r.bottom(true) - top, 0);
            target->copyFromTarget(res.worker, other, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                                   static_cast<uint32_t>(width), static_cast<uint32_t>(height), res.shaderLibrary);
        }
        // Forgetting the region after the copy keeps the same pixels from being converted again,
        // over newer ones, by the next pair that uses this framebuffer.
        fb->resetModifiedRegion();
    }
    if (reset) {
        if (depth) {
            target->clearDepthTarget(res.worker);
        } else {
            target->clearColorTarget(res.worker);
        }
        // After a clear all rows count as missing, so the step below draws the whole framebuffer
        // from RAM again.
        fb->loadedRows = 0;
    }
    // Only the rows added since the last load are drawn. With 200 rows loaded and a height of 240,
    // the copy starts at row 200 and takes 40. Rows already loaded are left alone because they may
    // hold what the GPU has drawn since.
    if (fb->loadedRows < fb->height) {
        const uint32_t rowStart = fb->loadedRows;
        const uint32_t rowCount = fb->height - rowStart;
        PooledTexture* texture = fb->copyStoredRAMToTexture(res.worker, w.ramChangeStore, texturePool, usage,
                                                            depth ? Framebuffer::depthFormat : pair.colorImage.fmt, p,
                                                            rowStart, rowCount, res.shaderLibrary);
        if (texture != nullptr) {
            target->copyFromRAMTexture(res.worker, texture, t.fbWidth, rowCount, rowStart, res.shaderLibrary);
            ramDrawn = true;
        }
        // The rows count as loaded even when there was no texture to draw, so later pairs do not
        // ask for them again.
        fb->loadedRows = fb->height;
    }
}

// Collects the buffers of the world vertex pass and binds it. It returns false when an input, a
// matrix list or an output is missing, and processWorkload then records the frame without the
// pass. The result stays in the member worldBuffers because recordSetup reads it after this call
// has returned.
bool GpuWorkloadBackend::bindWorldVertexPass(const Workload& w, WorkloadBuffers& wb, const InterpolatedLists& lists,
                                             float prev, float cur) {
    auto& pairs = wb.drawBuffers;
    auto& raster = wb.rasterBuffers;
    // The normal and colour buffer's second view reads the bytes as signed normals.
    constexpr uint32_t normalsView = 1;
    if (!hasView(pairs[DrawBufferPair::PosFloats], 0) || !hasView(pairs[DrawBufferPair::VelFloats], 0) ||
        !hasView(pairs[DrawBufferPair::NormColBytes], normalsView) ||
        !hasView(pairs[DrawBufferPair::WorldIndices], 0) || lists.worldMatsBuffer.gpuBuffer == nullptr ||
        lists.prevWorldMatsBuffer.gpuBuffer == nullptr || lists.invTWorldMatsBuffer.gpuBuffer == nullptr ||
        raster[RasterBufferIndex::WorldPos].buffer == nullptr ||
        raster[RasterBufferIndex::WorldNorm].buffer == nullptr ||
        raster[RasterBufferIndex::WorldVel].buffer == nullptr) {
        return false;
    }
    worldBuffers = WorldVertexBuffers();
    worldBuffers.positions = &pairs[DrawBufferPair::PosFloats];
    worldBuffers.velocities = &pairs[DrawBufferPair::VelFloats];
    worldBuffers.normals = &pairs[DrawBufferPair::NormColBytes];
    worldBuffers.normalsView = normalsView;
    worldBuffers.indices = &pairs[DrawBufferPair::WorldIndices];
    worldBuffers.dstPos = raster[RasterBufferIndex::WorldPos].buffer.get();
    worldBuffers.dstNorm = raster[RasterBufferIndex::WorldNorm].buffer.get();
    worldBuffers.dstVel = raster[RasterBufferIndex::WorldVel].buffer.get();
    // The offsets go in as the raster buffers have them and come back as bind leaves them, so the
    // raster buffers know how far their world data has been processed.
    worldBuffers.dstPosOffset = raster[RasterBufferIndex::WorldPos].offset;
    worldBuffers.dstNormOffset = raster[RasterBufferIndex::WorldNorm].offset;
    worldBuffers.dstVelOffset = raster[RasterBufferIndex::WorldVel].offset;
    worldVertexPass->bind(w, lists, worldBuffers, prev, cur);
    raster[RasterBufferIndex::WorldPos].offset = worldBuffers.dstPosOffset;
    raster[RasterBufferIndex::WorldNorm].offset = worldBuffers.dstNormOffset;
    raster[RasterBufferIndex::WorldVel].offset = worldBuffers.dstVelOffset;
    return true;
}

// Reads the first 64 bytes of the uploaded raw-triangle positions back and prints them beside
// the host's, so a log shows whether the vertex data reached the GPU as written.
void GpuWorkloadBackend::checkGpuVertices(const Workload& w, WorkloadBuffers& wb) {
    constexpr uint32_t MaxChecks = 3;
    constexpr uint64_t Bytes = 64;
    const std::vector<float>& cpu = w.drawData.triPosFloats;
    BufferPair& pair = wb.drawBuffers[DrawBufferPair::TriPosFloats];
    // Eight floats of the host are printed below, and more than 28 bytes means at least eight of
    // them: seven take exactly 28. The count keeps this to three checks for the life of the
    // backend.
    if (vertexChecks >= MaxChecks || cpu.size() * sizeof(float) <= 28 || pair.gpuBuffer == nullptr ||
        pair.allocatedSize == 0) {
        return;
    }
    // Counted before the readback buffer is made, so a device that cannot make one is not asked
    // again for every frame.
    vertexChecks++;
    RenderWorker* worker = res.worker;
    facet::RenderBufferDesc desc;
    desc.size = Bytes;
    desc.heapType = facet::RenderHeapType::READBACK;
    std::unique_ptr<facet::RenderBuffer> readback = worker->device->createBuffer(desc);
    if (readback == nullptr || !readback->isValid()) {
        return;
    }
    // The host array gpu holds 16 floats, which is the full 64 bytes. A smaller buffer is read
    // only as far as it goes, and the rest stays at 0.
    const uint64_t size = std::min(Bytes, pair.allocatedSize);
    facet::RenderCommandList* list = worker->commandList.get();
    list->begin();
    const facet::RenderBufferBarrier toRead{pair.gpuBuffer.get(), facet::RenderBufferAccess::READ};
    list->barriers(facet::RenderBarrierStage::COPY, &toRead, 1, nullptr, 0);
    list->copyBufferRegion({readback.get(), 0}, {pair.gpuBuffer.get(), 0}, size);
    list->end();
    // The copy must have finished before the buffer is mapped. This uses the worker's only command
    // list, so the caller has to be done with the frame's own list by now.
    worker->execute();
    worker->wait();
    float gpu[16] = {};
    if (const void* mapped = readback->map()) {
        std::memcpy(gpu, mapped, size);
        readback->unmap();
    }
    std::fprintf(stderr,
                 "[jtn][gpuverts#%u] GPU=(%.2f,%.2f,%.2f,%.2f)(%.2f,%.2f,%.2f,%.2f) "
                 "CPU=(%.2f,%.2f,%.2f,%.2f)(%.2f,%.2f,%.2f,%.2f)\n",
                 vertexChecks, gpu[0], gpu[1], gpu[2], gpu[3], gpu[4], gpu[5], gpu[6], gpu[7], cpu[0], cpu[1], cpu[2],
                 cpu[3], cpu[4], cpu[5], cpu[6], cpu[7]);
}

// Draws one displayed frame from start to end. The vertex data and interpolated transforms are
// submitted first. Then three passes run over the framebuffer pairs: the first sizes the targets,
// the second records the draw instructions, and the third brings the targets up to date and puts
// the draws on the command list. Sizes must be final before storages are fetched, and tiles must
// be resolved before the texture array is bound, so the order of these steps matters.
void GpuWorkloadBackend::processWorkload(const FrameRequest& request) {
    // Held until the GPU has finished, so nobody who takes this mutex sees the targets half drawn
    // or resized.
    std::lock_guard targetLock(res.shared->renderTargetMutex);
    Workload& w = *request.workload;
    rendererCpuTimer.start();
    const WorkloadConfiguration& config = *request.configuration;
    // There are four sets of buffers and the slot wraps around them, so slot 5 uses set 1.
    WorkloadBuffers& wb = slotBuffers[request.slot & 3];
    TexturePool& workloadPool = slotPools[request.slot & 3];
    RenderWorker* worker = res.worker;
    const uint32_t samples = sampleCount();
    FramebufferManager& fbm = *res.framebufferManager;
    TextureCachePalettes palettes(res.textureCache);

    fbm.resetFramebufferFlags();
    // Without multisampling the interpolated frame is drawn straight into the requested target,
    // which the override puts in place of the usual one. With two or more samples the pair draws
    // into its own target and is resolved into the requested one in the last pass.
    const bool overrideSet = request.target != nullptr && samples < 2;
    if (overrideSet) {
        res.renderTargets->setOverride(request.interpolationKey, request.target);
    }

    // Raster buffers sized for this workload; the workload's own arrays go up through our uploader.
    wb.resizeRasterBuffers(w, worker->device);
    wb.clearProcessedOffsets();
    {
        // The arrays and the game's own transforms; the vertex pass reads both.
        std::vector<BufferUpload> uploads = drawDataUploads(w, wb, worker->device->getCapabilities().raytracing);
        for (const BufferUpload& u : transformUploads(w, wb)) {
            uploads.push_back(u);
        }
        dataUploader->submit(worker, uploads);
    }
    // Per-frame processors: the transforms, tiles and look-ats of the frame's point in time.
    std::vector<BufferUploader*> uploaders;
    uploaders.push_back(dataUploader.get());
    processorsRun = ProcessorsRun();
    // Without a current motion frame none of the processors run, and the game's own transforms,
    // tiles and look-ats are drawn.
    if (request.current != nullptr) {
        InterpolationContext context;
        context.worker = worker;
        context.ring = request.ring;
        context.current = request.current;
        // A previous frame that was not matched is passed on as null, and the world matrices are
        // then not interpolated at all.
        const bool previousMatched = request.previous != nullptr && request.previous->valid != 0;
        context.previous = previousMatched ? request.previous : nullptr;
        context.curFrameWeight = request.second;
        context.prevFrameWeight = request.first;
        context.aspectScale = config.aspectScale;
        context.lists = interpolated;
        const bool listed = !request.ring.empty();
        // The projections are needed even without a previous frame when the aspect ratio is
        // changed or the camera is overridden. An aspect scale within a millionth of 1 counts as
        // unchanged.
        processorsRun.projection = listed && (std::fabs(config.aspectScale - 1.0f) > 0.000001f || previousMatched ||
                                              request.current->hasCameraOverride(request.ring));
        processorsRun.world = listed && previousMatched;
        processorsRun.tiles = listed && request.flags.tilesChanged;
        processorsRun.lookAts = listed && request.flags.lookAtChanged;
        const std::pair<bool, Interpolator*> processors[] = {{processorsRun.projection, &projectionProcessor},
                                                             {processorsRun.world, &worldProcessor},
                                                             {processorsRun.tiles, &tileProcessor},
                                                             {processorsRun.lookAts, &lookAtProcessor}};
        for (const auto& [run, processor] : processors) {
            // The processor's uploader joins the list only when it ran, so recordSetup records
            // copies just for lists made for this frame.
            if (run) {
                processor->process(context);
                processor->upload(context);
                uploaders.push_back(processor->uploader());
            }
        }
    }
    InterpolatedLists& lists = interpolated[request.slot & 3];

    bool worldPassBound = false;
    {
        // The objects move with the world matrices of the frame's point in time, one per world
        // transform of the workload, in place of the game's own.
        const bool worldListed = processorsRun.world && !lists.worldMats.empty() &&
                                 lists.worldMats.size() == w.drawData.worldTransforms.size();
        // A null list makes the vertex processor keep to the workload's own transforms. Each of
        // the three is chosen separately, since the projections can be replaced while the world
        // matrices are not.
        VertexProcessorBinding binding;
        binding.viewProjTransforms = uploadedOrNull(processorsRun.projection, lists.interpViewProjTransformsBuffer);
        binding.worldTransforms = uploadedOrNull(worldListed, lists.worldMatsBuffer);
        binding.lookAts = uploadedOrNull(processorsRun.lookAts, lists.interpLookAtsBuffer);
        binding.worker = worker;
        binding.drawData = &w.drawData;
        binding.drawBuffers = &wb.drawBuffers;
        binding.rasterBuffers = &wb.rasterBuffers;
        binding.prevFrameWeight = request.first;
        binding.curFrameWeight = request.second;
        vertexProcessor->bindWorkload(binding);
        if (worldListed) {
            wb.clearWorldOffsets();
            worldPassBound = bindWorldVertexPass(w, wb, lists, request.first, request.second);
        }
    }

    uint32_t pairCount = w.fbPairCount;
    // The debugger's index is the last pair to show, so an index of 2 leaves at most three pairs.
    // A negative index shows them all.
    if (w.debuggerView.viewFramebufferIndex >= 0) {
        pairCount = std::min(pairCount, static_cast<uint32_t>(w.debuggerView.viewFramebufferIndex) + 1);
    }
    pairCount = std::min<uint32_t>(pairCount, static_cast<uint32_t>(w.fbPairs.size()));

    // Target pass: every drawn pair's targets grown to what it draws.
    std::unordered_set<RenderTarget*> resized;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs;
    PairTargets t;
    // All targets are resized here, before a storage is fetched or a draw is recorded. A target
    // used by several pairs ends up at the largest size any of them needs.
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = w.fbPairs[p];
        if (preparePairTargets(request, w, p, t)) {
            if (t.colorFb != nullptr) {
                t.colorFb->nativeTarget.resetBufferHistory();
            }
            if (t.depthFb != nullptr) {
                t.depthFb->nativeTarget.resetBufferHistory();
            }
            if (t.colorTarget != nullptr && t.colorTarget->resize(worker, t.largestWidth, t.largestHeight)) {
                resized.insert(t.colorTarget);
                // A resized target has lost its contents, so its rows count as missing and
                // syncTargetFromRAM will draw them again.
                t.colorFb->loadedRows = 0;
            }
            if (t.depthFb == nullptr) {
                // All pairs without depth share one dummy depth target, which is made on first use
                // and grown from then on.
                if (dummyDepthTarget == nullptr) {
                    dummyDepthTarget = std::make_unique<RenderTarget>(0, WriteDepth, res.renderTargets->multisampling,
                                                                      res.renderTargets->usesHDR);
                    dummyDepthTarget->setupDepth(worker, t.largestWidth, t.largestHeight);
                } else if (dummyDepthTarget->resize(worker, t.largestWidth, t.largestHeight)) {
                    resized.insert(dummyDepthTarget.get());
                }
                if (t.colorTarget != nullptr) {
                    targetPairs.emplace_back(t.colorTarget, dummyDepthTarget.get());
                }
            } else if (t.depthTarget != nullptr) {
                if (t.colorTarget != nullptr) {
                    targetPairs.emplace_back(t.colorTarget, t.depthTarget);
                }
                if (t.depthTarget->resize(worker, t.largestWidth, t.largestHeight)) {
                    resized.insert(t.depthTarget);
                    t.depthFb->loadedRows = 0;
                }
            }
        }
        // The operations of pairs that draw nothing are run as well, with the scale that
        // preparePairTargets sets before it gives up on them.
        fbm.performOperations(worker, pair.startOperations, t.scale, *res.renderTargets, resized);
        fbm.performOperations(worker, pair.endOperations, t.scale, *res.renderTargets, resized);
    }
    // A later pair may have enlarged a colour target after its depth target was sized. If pair 0
    // needs 480 rows and pair 3 raises the colour target to 960, the depth target of pair 0
    // catches up here.
    for (auto& [color, depth] : targetPairs) {
        if (depth->resize(worker, color->width, color->height)) {
            resized.insert(depth);
        }
    }
    // Storages made from the old textures of a resized target are dropped, so the draw pass below
    // gets new ones.
    for (RenderTarget* target : resized) {
        res.storageCache->removeTarget(target);
    }

    // The debugger's draw call is the last one to show, so an index of 4 gives a limit of 5 draws.
    const uint32_t drawLimit =
        w.debuggerView.viewDrawCall >= 0 ? static_cast<uint32_t>(w.debuggerView.viewDrawCall) + 1 : w.drawCallCount;

    if (res.pipelines != nullptr) {
        res.pipelines->waitForFirstFrameShaders(w, request.ubershadersOnly);
    }

    if (res.textureCache != nullptr) {
        // The lock count is raised before the tables are copied, because the frame uses the
        // textures by plain pointer. It is lowered at the end of this function, and no path in
        // between returns early.
        res.textureCache->incrementLock();
        renderer->setTextureTables(copyTextureTables(*res.textureCache));
    } else {
        renderer->setTextureTables(TextureTables());
    }
    for (uint32_t p = 0; p < pairCount; p++) {
        fbm.discardByAddress(w.fbPairs[p].discardAddresses);
    }
    // The call before this one waited for the GPU, so no command list still reads the textures
    // that go back to the pool.
    texturePool.releaseAll();
    fbm.resetOperationCount();
    renderer->resetFramebuffers(worker, false, w.ditherNoiseStrength, res.renderTargets->multisampling);

    // Draw pass: every drawn pair's instructions.
    uint32_t callsBefore = 0;
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = w.fbPairs[p];
        // Pairs left out here must also be left out of the last pass, which matches its draws to
        // these by counting the drawn pairs. Both passes therefore use the same test.
        if (preparePairTargets(request, w, p, t) && targetsUsable(t)) {
            RenderTarget* depth = t.depthTarget != nullptr ? t.depthTarget : dummyDepthTarget.get();
            FramebufferRenderer::RecordParams params;
            params.worker = worker;
            params.storage = &res.storageCache->get(t.storageKey, t.colorTarget, depth);
            params.workload = &w;
            params.buffers = &wb;
            params.pairIndex = p;
            params.fbWidth = t.fbWidth;
            params.fbHeight = t.fbHeight;
            params.targetWidth = t.scaled.width;
            params.targetHeight = t.scaled.height;
            params.pipelines = res.pipelines;
            std::copy(t.scale.begin(), t.scale.end(), params.resolutionScale);
            params.baseAspect = config.baseAspect;
            params.targetAspect = config.targetAspect;
            params.extAspectPercentage = config.extAspectPercentage;
            const RenderTarget* main = t.colorTarget != nullptr ? t.colorTarget : depth;
            params.horizontalMisalignment = static_cast<float>(main->horizontalMisalignment);
            params.postBlendNoise = config.postBlendNoise;
            params.postBlendNoiseNegative = config.postBlendNoiseNegative;
            params.ubershadersOnly = request.ubershadersOnly;
            // Pairs past the draw limit record nothing (the difference never wraps).
            params.drawCallLimit = FramebufferRenderer::drawCallsToRecord(pair.drawCallCount, drawLimit, callsBefore);
            renderer->recordFramebuffer(params);
        }
        // Skipped pairs are counted too, so the draw limit refers to positions in the whole
        // workload and not only to the draws recorded.
        callsBefore += pair.drawCallCount;
    }

    // GPU tiles: pointed at this frame's tile copies and cached textures, then uploaded.
    DrawData& d = w.drawData;
    // The tiles are submitted only after they have been pointed at their textures, since the
    // uploader copies them on its own thread. This also has to come before uploadFrameData, which
    // binds the tile copies found here.
    if (!d.gpuTiles.empty()) {
        ManagerTileSources sources(fbm, res.textureCache);
        renderer->updateGPUTiles(d.callTiles, static_cast<uint32_t>(d.gpuTiles.size()), d.gpuTiles.data(), sources,
                                 w.frameCounter);
        tileUploader->submit(worker, {gpuTileUpload(w, 0, d.gpuTiles.size(), wb)});
        uploaders.push_back(tileUploader.get());
    }

    facet::RenderCommandList* list = worker->commandList.get();
    list->begin();
    const bool timed = timestampQueryPool != nullptr && timestampQueryPool->isValid();
    if (timed) {
        list->resetQueryPool(timestampQueryPool.get(), 0, 2);
        list->writeTimestamp(timestampQueryPool.get(), 0);
    }
    // From here on the texture array and the descriptor sets describe this frame. recordSetup
    // follows directly, because it records the copies that this call submits.
    renderer->uploadFrameData(worker, wb, uploadedOrNull(processorsRun.tiles, lists.interpRdpTilesBuffer));
    renderer->recordSetup(worker, uploaders, vertexProcessor.get(), wb,
                          worldPassBound ? worldVertexPass.get() : nullptr, &worldBuffers);

    // RDRAM pass: targets brought up to date from RDRAM, then the pair's draws.
    uint32_t drawn = 0;
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = w.fbPairs[p];
        const bool ok = preparePairTargets(request, w, p, t) && targetsUsable(t);
        // The start operations run before the pair's targets are brought up to date, and the end
        // operations after its draws. Both run for pairs that draw nothing as well, because later
        // pairs may depend on their results.
        fbm.performChanges(worker, &workloadPool, &w.ramChangeStore, res.shaderLibrary, &palettes, pair.startOperations,
                           *res.renderTargets, t.scale, p, w.frameCounter);
        if (ok) {
            bool colorRamDrawn = false;
            bool depthRamDrawn = false;
            syncTargetFromRAM(w, p, t, false, colorRamDrawn);
            // This has to be read before the depth target is brought up to date, since that step
            // converts the colour image and resets the record of the modification.
            const bool depthWasColor = t.depthFb != nullptr && t.depthFb->lastModifyingUsage == WriteColor;
            syncTargetFromRAM(w, p, t, true, depthRamDrawn);
            renderer->recordTargetBarriers(worker, drawn, t.colorTarget, t.depthTarget);
            // Only a multisampled frame needs this step. Once the chosen pair is in its colour
            // target, the result is resolved into the requested target, which takes on that
            // target's size first.
            if (static_cast<int32_t>(p) == request.interpolationPairIndex && samples >= 2 &&
                request.target != nullptr && t.colorTarget != nullptr) {
                request.target->resize(worker, t.colorTarget->width, t.colorTarget->height);
                request.target->resolveFromTarget(worker, t.colorTarget, res.shaderLibrary);
            }

            // Colour and depth written by the same pair share one stamp, so neither counts as
            // newer than the other.
            const uint64_t stamp = fbm.nextModificationStamp();
            FixedRect depthRect = pair.drawColorRect;
            bool updateDepth = true;
            if (t.colorFb != nullptr) {
                // The region is kept in target pixels: a rectangle 320 wide covers 640 at scale 2.
                // syncTargetFromRAM uses it in that form when it converts between the two kinds of
                // image.
                t.colorFb->modifiedRegion.merge(pair.drawColorRect.scaled(t.scale[0], t.scale[1]));
                t.colorFb->lastModifyingUsage = WriteColor;
                t.colorFb->format = pair.colorImage.fmt;
                t.colorFb->modifiedStamp = stamp;
                depthRect = pair.drawDepthRect;
                // Depth that was only read is not marked as written. It is marked when the pair
                // writes depth, or when bringing it up to date has just put new contents into the
                // target. A pair without colour draws into the depth buffer itself, so it keeps
                // the true set above and the colour rectangle.
                updateDepth = depthRamDrawn || depthWasColor || pair.usesDepthWrite;
            }
            if (t.depthFb != nullptr && updateDepth && !depthRect.isNull()) {
                t.depthFb->modifiedRegion.merge(depthRect.scaled(t.scale[0], t.scale[1]));
                t.depthFb->lastModifyingUsage = WriteDepth;
                t.depthFb->format = Framebuffer::depthFormat;
                t.depthFb->modifiedStamp = stamp;
            }
            drawn++;
        }
        fbm.performChanges(worker, &workloadPool, &w.ramChangeStore, res.shaderLibrary, &palettes, pair.endOperations,
                           *res.renderTargets, t.scale, p, w.frameCounter);
    }

    if (timed) {
        list->writeTimestamp(timestampQueryPool.get(), 1);
    }
    list->end();
    // The recorded copies read the memory that the uploaders fill, so they must be done before the
    // list is executed.
    renderer->waitForUploaders();
    worker->execute();
    worker->wait();
    submissionCount++;
    // Comes after the wait because it records and runs the worker's command list once more.
    checkGpuVertices(w, wb);
    if (timed) {
        timestampQueryPool->queryResults();
        const uint64_t* stamps = timestampQueryPool->getResults();
        // The stamps are unsigned, so an end before the start would wrap to a huge time and is
        // left out. The difference is in nanoseconds and is logged in milliseconds: 4000000
        // becomes 4.0.
        if (stamps != nullptr && stamps[1] >= stamps[0]) {
            rendererGpuTimer.logValue(double(stamps[1] - stamps[0]) / 1000000.0);
        }
    }
    w.markDrawDataUploaded();
    // The textures used by the framebuffer operations can go back to this slot's pool only now
    // that the GPU has finished with them.
    workloadPool.releaseAll();
    if (res.textureCache != nullptr) {
        res.textureCache->decrementLock();
    }
    // Taken away only when it was set above, so later lookups find the usual target under this key
    // again.
    if (overrideSet) {
        res.renderTargets->removeOverride(request.interpolationKey);
    }
    renderer->advanceFrame();
    rendererCpuTimer.end();
    rendererCpuTimer.log();
    rendererCpuTimer.clear();
}

} // namespace Prism

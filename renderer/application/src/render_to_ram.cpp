// Render to RAM: the closed workload's framebuffer pairs rendered on the framebuffer worker in
// runs and read back into RDRAM, so the game's code and later TMEM loads see what was drawn. A
// pair whose TMEM loads may read RDRAM that earlier pairs draw into starts a new run.
#include "prism/application/state_gpu_sync.h"

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/texture_pool.h"
#include "prism/textures/texture_cache.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/texture_cache_palettes.h"
#include "prism/workload/workload_buffers.h"

#include <algorithm>

namespace Prism {

namespace {

// Renders a workload's framebuffer pairs at native scale and writes the results back to RDRAM.
// renderToRAM first sizes the targets of all pairs, then walks the pairs, handling their TMEM
// loads and closing a run wherever a pair needs earlier results in RDRAM. submitFramebufferPairs
// records one run, executes it, waits and copies the rows back. The members fbs and targets
// describe one pair at a time, so each pass prepares a pair again before using it. The workload
// pointer is set only while renderToRAM runs.
constexpr std::array<float, 4> unitScale = {1.0f, 1.0f, 0.0f, 0.0f};

uint32_t nonNegative(int32_t v) {
    // Negative edges become 0 rather than wrapping to huge unsigned values: -8 gives 0.
    return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

// The write width of a draw area: the image width, limited to the area's right edge when the
// area is a single line (a line may only cover part of a row).
uint32_t writeWidth(const FixedRect& area, uint32_t imageWidth) {
    // With an image width of 320, an area ending at row 1 and column 64 gives 64, one ending at
    // column 400 gives 320, and one ending at row 240 gives 320 whatever its right edge.
    if (nonNegative(area.bottom(true)) <= 1) {
        return std::min(imageWidth, nonNegative(area.right(true)));
    }
    return imageWidth;
}

// Copies the modified region of `framebuffer` from the target it was last drawn through.
bool copyFromOtherUsage(RenderWorker* worker, RenderTargetManager& targets, TrackedFramebuffer& framebuffer,
                        RenderTarget* destination, const ShaderLibrary* shaderLibrary) {
    // The key differs from the destination's only in its usage: the same address, width and size,
    // under the usage that last drew there.
    RenderTarget* source = targets.get(
        RenderTargetKey(framebuffer.addressStart, framebuffer.width, framebuffer.siz, framebuffer.lastModifyingUsage));
    // An empty source has nothing to give. The modified region is kept, and false tells the caller
    // that its target was not filled.
    if (source->isEmpty()) {
        return false;
    }
    const FixedRect& r = framebuffer.modifiedRegion;
    if (!r.isNull()) {
        const uint32_t left = nonNegative(r.left(false));
        const uint32_t top = nonNegative(r.top(false));
        const uint32_t right = nonNegative(r.right(true));
        const uint32_t bottom = nonNegative(r.bottom(true));
        // A right or bottom edge at or before its opposite gives a size of 0 instead of wrapping;
        // left 16 and right 64 give 48.
        destination->copyFromTarget(worker, source, left, top, right > left ? right - left : 0,
                                    bottom > top ? bottom - top : 0, shaderLibrary);
    }
    // The region is emptied once its contents have been carried over. A null region also ends here
    // and returns true, though nothing was copied.
    framebuffer.resetModifiedRegion();
    return true;
}

} // namespace

bool StateGpuSync::preparePairFramebuffers(uint32_t pairIndex) {
    // Outside renderToRAM no workload is set, so the state's current one is used.
    const Workload& w = workload != nullptr ? *workload : res.state->currentWorkload();
    // Cleared before the checks, so a false return leaves no pointers from the previous pair.
    fbs = PairFramebuffers();
    if (pairIndex >= w.fbPairCount || pairIndex >= w.fbPairs.size()) {
        return false;
    }
    const FramebufferPair& pair = w.fbPairs[pairIndex];
    if (pair.drawColorRect.isEmpty()) {
        return false;
    }
    const uint16_t width = pair.colorImage.width;
    fbs.height = nonNegative(pair.drawColorRect.bottom(true));
    fbs.colorWriteWidth = writeWidth(pair.drawColorRect, width);
    const bool usesDepth = pair.usesDepthRead != 0 || pair.usesDepthWrite != 0;
    // depthWriteWidth stays 0 when the pair does not use depth or its depth area is empty. Later
    // steps test it to decide on reading depth back, even where depthFb is set.
    if (usesDepth && !pair.drawDepthRect.isEmpty()) {
        fbs.depthWriteWidth = writeWidth(pair.drawDepthRect, width);
    }
    FramebufferManager& fbm = *res.framebufferManager;
    fbs.colorFb = &fbm.get(pair.colorImage.address, pair.colorImage.siz, width, fbs.height);
    if (usesDepth) {
        // Depth is tracked with the colour image's width and height, so both cover the same rows.
        fbs.depthFb = &fbm.get(pair.depthAddress, 2, width, fbs.height);
        fbs.depthFb->isDepth = 1;
    }
    fbs.colorTop = nonNegative(pair.drawColorRect.top(false));
    fbs.colorBottom = nonNegative(pair.drawColorRect.bottom(true));
    if (fbs.depthWriteWidth != 0) {
        fbs.depthTop = nonNegative(pair.drawDepthRect.top(false));
        fbs.depthBottom = nonNegative(pair.drawDepthRect.bottom(true));
    }
    trace.write(pair.colorImage.address, pair.colorImage.siz, width, fbs.height, pair.depthAddress,
                fbs.depthWriteWidth);
    return true;
}

bool StateGpuSync::preparePairTargets(uint32_t pairIndex) {
    targets = PairTargets();
    if (!preparePairFramebuffers(pairIndex)) {
        return false;
    }
    const TrackedFramebuffer& color = *fbs.colorFb;
    targets.storageKey.colorKey = RenderTargetKey(color.addressStart, color.width, color.siz, Framebuffer::UsageColor);
    targets.colorTarget = res.renderTargets->get(targets.storageKey.colorKey);
    // The size is the maximum of the framebuffer and its present targets, so a target is never
    // asked to shrink here. A 320x240 framebuffer with a 320x200 colour target and a 640x240 depth
    // target asks for 640x240.
    targets.targetWidth = std::max(color.width, targets.colorTarget->width);
    targets.targetHeight = std::max(fbs.height, targets.colorTarget->height);
    if (fbs.depthFb != nullptr) {
        const TrackedFramebuffer& depth = *fbs.depthFb;
        targets.storageKey.depthKey =
            RenderTargetKey(depth.addressStart, depth.width, depth.siz, Framebuffer::UsageDepth);
        targets.depthTarget = res.renderTargets->get(targets.storageKey.depthKey);
        targets.targetWidth = std::max(targets.targetWidth, targets.depthTarget->width);
        targets.targetHeight = std::max(targets.targetHeight, targets.depthTarget->height);
    }
    return true;
}

void StateGpuSync::applyTargetResizes(bool resizeDepth) {
    if (resizeDepth) {
        // Depth targets follow the final size of their colour target, which a later pair may have
        // enlarged after this depth target was first sized.
        for (auto& [color, depth] : targetList) {
            if (depth->resize(res.framebufferWorker, color->width, color->height)) {
                resizedTargets.insert(depth);
            }
        }
    }
    for (RenderTarget* target : resizedTargets) {
        // Cached storages that use a resized target are dropped, so a later lookup cannot return
        // one made for the old size.
        res.storageCache->removeTarget(target);
    }
    resizedTargets.clear();
}

void StateGpuSync::openRun() {
    // Pooled textures may be in use until the previous run has finished, so this must come after
    // the wait in submitFramebufferPairs. The command list begun below is ended there too.
    res.texturePool->releaseAll();
    res.framebufferWorker->commandList->begin();
    res.framebufferManager->resetOperationCount();
    res.framebufferRenderer->resetFramebuffers(res.framebufferWorker, false, workload->ditherNoiseStrength,
                                               res.renderTargets->multisampling);
    barrierCounter = 0;
}

void StateGpuSync::renderToRAM(State& state, Workload& w, uint32_t& loadCursor, uint32_t& tileCursorInOut) {
    RenderWorker* worker = res.framebufferWorker;
    workload = &w;
    lastSubmitted = 0;
    firstRunDone = false;
    barrierCounter = 0;
    tileCursor = tileCursorInOut;
    // Marks how far tiles have been uploaded. It trails tileCursor, and the gap is what the next
    // run uploads.
    uploadedTileCursor = tileCursor;
    runs.clear();
    resizedTargets.clear();
    targetList.clear();
    // Limited to the pairs that exist in the vector, since the loops below index it directly.
    const uint32_t pairCount = std::min<uint32_t>(w.fbPairCount, static_cast<uint32_t>(w.fbPairs.size()));

    // All targets are resized before any run is opened, so that pairs sharing a target find it at
    // its largest size from the start.
    for (uint32_t p = 0; p < pairCount; p++) {
        if (!preparePairTargets(p)) {
            continue;
        }
        fbs.colorFb->nativeTarget.resetBufferHistory();
        if (fbs.depthFb != nullptr) {
            fbs.depthFb->nativeTarget.resetBufferHistory();
        }
        if (targets.colorTarget->resize(worker, targets.targetWidth, targets.targetHeight)) {
            resizedTargets.insert(targets.colorTarget);
            // With loadedRows at 0, loadColor fetches all rows of the framebuffer from RDRAM
            // again.
            fbs.colorFb->loadedRows = 0;
        }
        if (fbs.depthFb == nullptr) {
            if (dummyDepthTarget == nullptr) {
                dummyDepthTarget = std::make_unique<RenderTarget>(
                    0, Framebuffer::UsageDepth, res.renderTargets->multisampling, res.renderTargets->usesHDR);
                dummyDepthTarget->setupDepth(worker, targets.targetWidth, targets.targetHeight);
            }
            if (dummyDepthTarget->resize(worker, targets.targetWidth, targets.targetHeight)) {
                resizedTargets.insert(dummyDepthTarget.get());
            }
            targetList.emplace_back(targets.colorTarget, dummyDepthTarget.get());
        } else {
            targetList.emplace_back(targets.colorTarget, targets.depthTarget);
            if (targets.depthTarget->resize(worker, targets.targetWidth, targets.targetHeight)) {
                resizedTargets.insert(targets.depthTarget);
                fbs.depthFb->loadedRows = 0;
            }
        }
    }
    applyTargetResizes(true);
    // The flag keeps the count from being raised twice. The lock is still held when this method
    // returns, so cached textures are not deleted in the meantime.
    if (res.textureCache != nullptr && !textureLockHeld) {
        res.textureCache->incrementLock();
        textureLockHeld = true;
    }
    openRun();

    const bool copyWithGPU = emulatorConfig().copyWithGPU;
    for (uint32_t p = 0; p < pairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        if (!copyWithGPU) {
            // Every pair but the first reads what the earlier ones wrote back.
            pair.syncRDRAM = p > 0 ? 1 : 0;
        }
        // Earlier pairs must be back in RDRAM before this pair's TMEM loads read it, so the submit
        // comes before processTMEMLoads. With four pairs and the flag set only on pair 2, the runs
        // are [0, 2) and [2, 4).
        if (pair.syncRDRAM != 0) {
            submitFramebufferPairs(p);
            openRun();
        }
        state.processTMEMLoads(w, pair, loadCursor, tileCursor);
    }
    // Closes the run that is still open, which holds the pairs since the last synchronisation.
    submitFramebufferPairs(pairCount);
    tileCursorInOut = tileCursor;
    workload = nullptr;
}

void StateGpuSync::loadColor(uint32_t pairIndex) {
    Workload& w = *workload;
    const FramebufferPair& pair = w.fbPairs[pairIndex];
    RenderWorker* worker = res.framebufferWorker;
    TrackedFramebuffer& fb = *fbs.colorFb;
    RenderTarget* target = targets.colorTarget;
    bool copied = false;
    // A colour reset discards what was drawn on the GPU, and the contents are then rebuilt from
    // RDRAM below. Otherwise drawing made under another usage is brought over first.
    if (pair.colorReset != 0) {
        fb.resetModifiedRegion();
    } else if (fb.isModifiedByOther(Framebuffer::UsageColor)) {
        copied = copyFromOtherUsage(worker, *res.renderTargets, fb, target, res.shaderLibrary);
    }
    if ((!copied && fb.loadedRows == 0) || pair.colorReset != 0) {
        target->clearColorTarget(worker);
        fb.loadedRows = 0;
    }
    if (fb.loadedRows < fb.height) {
        // Only rows not yet loaded are fetched: with height 240 and 200 rows loaded, 40 rows are
        // read from 200 row lengths past the image address.
        const uint32_t rows = fb.height - fb.loadedRows;
        const uint64_t rowBytes = fb.imageRowBytes(pair.colorImage.width);
        const uint64_t address = pair.colorImage.address + rowBytes * fb.loadedRows;
        if (address < res.state->rdramSize) {
            // The size is cut at the end of RDRAM: if 6400 bytes are wanted and 1000 remain, 1000
            // are stored. The sums are 64-bit, so they cannot wrap before the check.
            const uint64_t size = std::min<uint64_t>(rowBytes * rows, res.state->rdramSize - address);
            w.ramChangeStore.add(pairIndex, static_cast<uint32_t>(address), res.state->RDRAM + address,
                                 static_cast<uint32_t>(size));
        }
        PooledTexture* texture =
            fb.copyStoredRAMToTexture(worker, w.ramChangeStore, *res.texturePool, Framebuffer::UsageColor,
                                      pair.colorImage.fmt, pairIndex, fb.loadedRows, rows, res.shaderLibrary);
        if (texture != nullptr) {
            target->copyFromRAMTexture(worker, texture, fb.width, rows, fb.loadedRows, res.shaderLibrary);
        }
        // Rows count as loaded even if no texture was made, so the same rows are not requested
        // again for the next pair.
        fb.loadedRows = fb.height;
    }
}

void StateGpuSync::loadDepth(uint32_t pairIndex, bool& depthTouched) {
    Workload& w = *workload;
    const FramebufferPair& pair = w.fbPairs[pairIndex];
    RenderWorker* worker = res.framebufferWorker;
    TrackedFramebuffer& fb = *fbs.depthFb;
    RenderTarget* target = targets.depthTarget;
    // Read before the target is touched. The caller uses depthTouched to mark depth as modified
    // even when the pair itself writes none; rows loaded from RDRAM below set it too.
    depthTouched = fb.lastModifyingUsage == Framebuffer::UsageColor;
    if (pair.depthReset != 0) {
        fb.resetModifiedRegion();
        target->clearDepthTarget(worker);
        fb.loadedRows = 0;
    } else if (!(fb.isModifiedByOther(Framebuffer::UsageDepth) &&
                 copyFromOtherUsage(worker, *res.renderTargets, fb, target, res.shaderLibrary)) &&
               fb.loadedRows == 0) {
        // Reached when no other usage supplied contents and no rows were loaded before, so the
        // target starts from a cleared state.
        target->clearDepthTarget(worker);
    }
    if (fb.loadedRows < fb.height) {
        const uint32_t rows = fb.height - fb.loadedRows;
        const uint64_t rowBytes = fb.imageRowBytes(pair.colorImage.width);
        const uint64_t address = pair.depthAddress + rowBytes * fb.loadedRows;
        if (address < res.state->rdramSize) {
            const uint64_t size = std::min<uint64_t>(rowBytes * rows, res.state->rdramSize - address);
            w.ramChangeStore.add(pairIndex, static_cast<uint32_t>(address), res.state->RDRAM + address,
                                 static_cast<uint32_t>(size));
        }
        PooledTexture* texture =
            fb.copyStoredRAMToTexture(worker, w.ramChangeStore, *res.texturePool, Framebuffer::UsageDepth,
                                      Framebuffer::depthFormat, pairIndex, fb.loadedRows, rows, res.shaderLibrary);
        if (texture != nullptr) {
            target->copyFromRAMTexture(worker, texture, fb.width, rows, fb.loadedRows, res.shaderLibrary);
            depthTouched = true;
        }
        fb.loadedRows = fb.height;
    }
}

void StateGpuSync::submitFramebufferPairs(uint32_t endPairIndex) {
    Workload& w = *workload;
    RenderWorker* worker = res.framebufferWorker;
    FramebufferManager& fbm = *res.framebufferManager;
    FramebufferRenderer& renderer = *res.framebufferRenderer;
    WorkloadBuffers& wb = slotBuffers();
    const uint32_t start = lastSubmitted;
    // The end never falls below the start: with three pairs submitted, a request for 2 gives the
    // empty run [3, 3).
    const uint32_t end = std::max(start, std::min<uint32_t>(endPairIndex, w.fbPairCount));
    runs.emplace_back(start, end);

    for (uint32_t i = start; i < end; i++) {
        // Operations of the whole run come first because they may resize targets, and the storages
        // looked up below must match the final sizes.
        fbm.performOperations(worker, w.fbPairs[i].startOperations, unitScale, *res.renderTargets, resizedTargets);
        fbm.performOperations(worker, w.fbPairs[i].endOperations, unitScale, *res.renderTargets, resizedTargets);
    }
    applyTargetResizes(!resizedTargets.empty());

    const EmulatorConfiguration& config = emulatorConfig();
    if (res.pipelines != nullptr) {
        res.pipelines->waitForFirstFrameShaders(w, false);
    }
    for (uint32_t i = start; i < end; i++) {
        if (!preparePairTargets(i)) {
            continue;
        }
        RenderTarget* depth = targets.depthTarget != nullptr ? targets.depthTarget : dummyDepthTarget.get();
        FramebufferRenderer::RecordParams params;
        params.worker = worker;
        params.storage = &res.storageCache->get(targets.storageKey, targets.colorTarget, depth);
        params.workload = &w;
        params.buffers = &wb;
        params.pairIndex = i;
        params.fbWidth = w.fbPairs[i].colorImage.width;
        params.fbHeight = fbs.height;
        // The framebuffer's own size is passed as the target size too, even where the target has
        // grown larger.
        params.targetWidth = w.fbPairs[i].colorImage.width;
        params.targetHeight = fbs.height;
        params.pipelines = res.pipelines;
        params.postBlendNoise = config.postBlendNoise;
        params.postBlendNoiseNegative = config.postBlendNoiseNegative;
        renderer.recordFramebuffer(params);
    }

    if (res.textureCache != nullptr) {
        // Pending uploads are finished before the tables are copied, so the copy includes their
        // textures.
        res.textureCache->waitForUploads();
        renderer.setTextureTables(copyTextureTables(*res.textureCache));
    } else {
        renderer.setTextureTables(TextureTables());
    }

    uploaders.clear();
    const DrawData& d = w.drawData;
    const uint32_t tileEnd = std::min<uint32_t>(tileCursor, static_cast<uint32_t>(d.gpuTiles.size()));
    // Only tiles added since the last run are sent: with 10 uploaded and the cursor at 25, tiles
    // 10 to 24 go now and the next run begins at 25.
    if (uploadedTileCursor < tileEnd) {
        // The same storage buffer as the frame's pass: the raster shaders read it as one.
        res.tileUploader->submit(worker, {gpuTileUpload(w, uploadedTileCursor, tileEnd, wb)});
        uploadedTileCursor = tileEnd;
        uploaders.push_back(res.tileUploader);
    }
    VertexProcessor* vertexProcessor = nullptr;
    // Draw data, transforms and vertex processing are handled once for the workload. Later runs
    // pass no vertex processor and rely on the first run's results.
    if (!firstRunDone) {
        uploaders.push_back(res.drawDataUploader);
        uploaders.push_back(res.transformUploader);
        vertexProcessor = res.vertexProcessor;
        firstRunDone = true;
    }
    renderer.uploadFrameData(worker, wb);
    renderer.recordSetup(worker, uploaders, vertexProcessor, wb);

    TextureCachePalettes palettes(res.textureCache);
    facet::RenderCommandList* list = worker->commandList.get();
    for (uint32_t i = start; i < end; i++) {
        const FramebufferPair& pair = w.fbPairs[i];
        // Start operations are applied before the pair loads its targets, and end operations after
        // its read-back is recorded. Both run even for a pair that is skipped for having nothing
        // to draw.
        fbm.performChanges(worker, workloadPool(w), &w.ramChangeStore, res.shaderLibrary, &palettes,
                           pair.startOperations, *res.renderTargets, unitScale, i, w.frameCounter);
        if (preparePairTargets(i)) {
            loadColor(i);
            bool depthTouched = false;
            if (fbs.depthFb != nullptr) {
                loadDepth(i, depthTouched);
            }
            renderer.recordTargetBarriers(worker, barrierCounter, targets.colorTarget, targets.depthTarget);
            // Counts only prepared pairs, in the same order as they were recorded above; openRun
            // sets it back to 0 for each run.
            barrierCounter++;
            // One stamp is shared by the pair's colour and depth, so neither counts as newer than
            // the other.
            const uint64_t stamp = fbm.nextModificationStamp();

            fbs.colorFb->modifiedRegion.merge(pair.drawColorRect);
            fbs.colorFb->lastModifyingUsage = Framebuffer::UsageColor;
            fbs.colorFb->format = pair.colorImage.fmt;
            fbs.colorFb->modifiedStamp = stamp;
            if ((depthTouched || pair.usesDepthWrite != 0) && fbs.depthFb != nullptr && fbs.depthWriteWidth != 0) {
                fbs.depthFb->modifiedRegion.merge(pair.drawDepthRect);
                fbs.depthFb->lastModifyingUsage = Framebuffer::UsageDepth;
                fbs.depthFb->format = Framebuffer::depthFormat;
                fbs.depthFb->modifiedStamp = stamp;
            }
            // This only records the copy on the GPU. The rows reach RDRAM in the last loop, after
            // the worker has finished.
            fbs.colorFb->copyTextureToRAM(worker, targets.colorTarget, fbs.colorWriteWidth, fbs.colorTop,
                                          fbs.colorBottom, pair.colorImage.fmt, readBacks++, res.shaderLibrary);
            if (fbs.depthWriteWidth != 0) {
                fbs.depthFb->copyTextureToRAM(worker, targets.depthTarget, fbs.depthWriteWidth, fbs.depthTop,
                                              fbs.depthBottom, Framebuffer::depthFormat, readBacks++,
                                              res.shaderLibrary);
            }
        }
        fbm.performChanges(worker, workloadPool(w), &w.ramChangeStore, res.shaderLibrary, &palettes, pair.endOperations,
                           *res.renderTargets, unitScale, i, w.frameCounter);
    }

    list->end();
    // The buffers being filled are read by the recorded commands, so the uploads must be complete
    // before the list is executed.
    renderer.waitForUploaders();
    for (BufferUploader* u : uploaders) {
        u->wait();
    }
    worker->execute();
    // The rows may be read by the CPU only after this wait, which also lets openRun release the
    // pooled textures and begin the list again.
    worker->wait();
    submissionCount++;

    // Rows are written in pair order, colour before depth, so where areas overlap in RDRAM the
    // later write stands.
    for (uint32_t j = start; j < end; j++) {
        if (!preparePairFramebuffers(j)) {
            continue;
        }
        uint8_t* rdram = res.state->RDRAM;
        const uint64_t rdramSize = res.state->rdramSize;
        fbs.colorFb->copyNativeRowsToRAM(rdram, rdramSize, fbs.colorWriteWidth, fbs.colorTop,
                                         std::min(fbs.colorFb->height, fbs.colorBottom));
        if (fbs.depthWriteWidth != 0) {
            fbs.depthFb->copyNativeRowsToRAM(rdram, rdramSize, fbs.depthWriteWidth, fbs.depthTop,
                                             std::min(fbs.depthFb->height, fbs.depthBottom));
        }
    }
    // The next run starts where this one ended, so no pair is submitted twice.
    lastSubmitted = end;
}

} // namespace Prism

// Closing a workload at full sync: the pending draw call and pair, the texture-tile checks, every
// call's shader key, the uploads, render to RAM or the TMEM replay, texture eviction, the
// per-frame values, presets and lights, the hand-over to the workload queue, the early present
// and the reset of the per-frame extensions. The GPU work goes through the installed
// FullSyncGpuInterface; without one those steps are skipped.
#include "prism/hle/interpreter.h"
#include "prism/hle/render_flags.h"
#include "prism/hle/state.h"
#include "prism/presets/preset_library.h"

#include <unordered_set>

namespace Prism {

// Without an interpreter the call has no effect.
void State::setExtendedOpcode(uint8_t opcode) {
    if (ext.interpreter != nullptr) {
        ext.interpreter->extendedOpcode = opcode;
    }
}

// Applies the draw call presets first, then gives each perspective projection one light estimated
// from the sums that flush collected. Other projection types get none.
void State::applyPresets(Workload& w) {
    MaterialDefaults defaults;
    defaults.diffuseMixEnabled = diffuseMixEnabled;
    defaults.diffuseMix = diffuseMix;
    applyDrawCallPresets(*presetLibrary, w, defaults);
    if (!lightEstimationEnabled) {
        return;
    }
    // The loops stop at both the count in use and the vector size, as the two are kept separately.
    for (uint32_t p = 0; p < w.fbPairCount && p < w.fbPairs.size(); p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection& projection = pair.projections[j];
            if (projection.type == Projection::Perspective) {
                LightDescription light;
                projection.lightManager.estimate(light, estimationIntensity, estimationDistance);
                projection.addLight(light);
            }
        }
    }
}

// Shows a finished framebuffer ahead of time when it matches one of the scanout slots in address,
// width and pixel size. At most one slot is presented per workload.
void State::presentEarlyIfAsked(const Workload& closed) {
    FullSyncGpuInterface* gpu = fullSyncGpu;
    if (gpu == nullptr || gpu->presentDebugToggle() ||
        enhancementConfig().presentationMode != EnhancementConfiguration::PresentEarly || closed.fbPairCount == 0) {
        return;
    }
    std::unordered_set<uint32_t> seen;
    // Goes from the last pair to the first; the decrement inside the test lets the unsigned index
    // end at 0 without wrapping.
    for (uint32_t i = closed.fbPairCount; i-- > 0;) {
        const FramebufferPair& pair = closed.fbPairs[i];
        // The address is recorded before the blender test, so only the last pair drawn to an
        // address is considered, even if it fails. With pairs drawn to A, B and A, the first A is
        // never tested.
        if (!seen.insert(pair.colorImage.address).second || !pair.checkBlenderModes()) {
            continue;
        }
        for (uint32_t slot = 0; slot < 3; slot++) {
            ScanoutRecord scan;
            if (gpu->scanout(slot, scan) && scan.address == pair.colorImage.address &&
                scan.width == pair.colorImage.width && scan.siz == pair.colorImage.siz) {
                gpu->presentEarly(slot);
                return;
            }
        }
    }
}

void State::inspect() {
    if (gameEditor != nullptr) {
        gameEditor->inspect(currentWorkload());
    }
}

// Closes the current workload and begins the next. The steps depend on their order: shader keys
// need checked tiles, the upload needs complete records, and the per-frame settings can be reset
// only after they have been read.
void State::fullSync() {
    FullSyncGpuInterface* gpu = fullSyncGpu;
    // The last triangles must be in the pair before it is submitted, as submitting reads the areas
    // drawn.
    flush();
    submitFramebufferPair(static_cast<uint32_t>(FlushReason::ProcessDisplayListsEnd));
    Workload& w = currentWorkload();

    // Operations are still waiting if there was no open pair left to take them. They join the last
    // pair, or a new one made from the current images when the workload has none.
    if (!pendingFramebufferOperations.empty() || !pendingFramebufferDiscards.empty()) {
        if (w.fbPairCount == 0) {
            const ImageDescription& c = rdp->colorImage;
            w.addFramebufferPair(c.address, c.fmt, c.siz, c.width, rdp->depthAddress);
        }
        FramebufferPair& last = w.currentFramebufferPair();
        last.startOperations.insert(last.startOperations.end(), pendingFramebufferOperations.begin(),
                                    pendingFramebufferOperations.end());
        last.discardAddresses.insert(last.discardAddresses.end(), pendingFramebufferDiscards.begin(),
                                     pendingFramebufferDiscards.end());
        pendingFramebufferOperations.clear();
        pendingFramebufferDiscards.clear();
    }
    w.ditherNoiseStrength = frameScalar;
    w.tcMatchParams[0] = framePoint[0];
    w.tcMatchParams[1] = framePoint[1];

    // An override of 0 or 1 beats the configuration; any other value, such as the -1 set at the
    // end of this method, leaves the choice to it.
    const bool renderToRAM =
        renderToRAMOverride == 0 || renderToRAMOverride == 1 ? renderToRAMOverride == 1 : emulatorConfig().renderToRAM;
    RenderFlagSettings settings;
    settings.threePointFiltering = userConfig().threePointFiltering;
    settings.developerMode = userConfig().developerMode;
    settings.upscale2D = static_cast<uint32_t>(userConfig().upscale2D);
    settings.scaleLOD = enhancementConfig().scaleLOD;
    settings.hdr = gpu != nullptr && gpu->usesHDR();
    settings.sampleCountShift = sampleCountShift;

    checkTextureTiles(w);

    DrawData& dd = w.drawData;
    // One record of each kind per draw call: room for all of them at once.
    dd.rdpParams.reserve(dd.rdpParams.size() + w.drawCallCount);
    dd.renderParams.reserve(dd.renderParams.size() + w.drawCallCount);
    uint64_t faceStart = w.drawRanges[DrawData::FaceIndices].begin;
    // The range counts floats, four to a vertex, while rawVertexStart counts vertices: a beginning
    // of 24 floats is vertex 6.
    uint64_t rawStart = w.drawRanges[DrawData::TriPosFloats].begin / 4;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection& projection = pair.projections[j];
            // The GPU side skips a projection without a scissor: give it the union of its calls'.
            if (projection.scissor.isNull()) {
                projection.scissor = projection.boundsRect;
            }
            for (uint32_t k = 0; k < projection.drawCalls.size(); k++) {
                DrawCall& call = projection.drawCalls[k];
                call.interpolationEnabled = 1;
                // Transformed projections index into the face list and the others into raw
                // vertices, so each kind has its own running counter. From 30, calls of 2 and 4
                // triangles start at 30 and 36 and leave the counter at 48.
                uint64_t& counter = projection.isTransformed() ? faceStart : rawStart;
                (projection.isTransformed() ? call.faceIndicesStart : call.rawVertexStart) =
                    static_cast<uint32_t>(counter);
                counter += 3ull * call.triangleCount;
                computeRenderParams(call, projection, pair, dd.rdpTiles, dd.callTiles, settings, {p, j, k}, w.warnings);
                const uint32_t cycleType = (call.omH >> 20) & 3u;
                // Calls of cycle type 3 submit no shader, but their parameters are still stored
                // below, so the records stay in step with the draw calls.
                if (gpu != nullptr && cycleType != 3) {
                    gpu->submitShader(call.renderParams);
                }
                dd.rdpParams.push_back(call.rdpParams);
                dd.renderParams.push_back(call.renderParams);
            }
        }
    }
    // One GPU tile for each RDP tile, sized before the upload.
    dd.gpuTiles.resize(dd.rdpTiles.size());
    w.updateCounts();
    if (gpu != nullptr) {
        gpu->uploadDrawData(w);
        if (renderToRAM) {
            gpu->bindVertexProcessor(w);
        }
    }

    // Both cursors are read before markDrawDataUploaded, so they point at the first load and tile
    // of this workload.
    uint32_t loadCursor = static_cast<uint32_t>(w.drawRanges[DrawData::LoadOperations].begin);
    uint32_t tileCursor = static_cast<uint32_t>(w.drawRanges[DrawData::RdpTiles].begin);
    w.markDrawDataUploaded();
    if (gpu != nullptr) {
        // Shaders were submitted in the loop above; rendering to RAM must not start until their
        // pipelines exist.
        gpu->waitForPipelineCreation();
    }
    if (renderToRAM && gpu != nullptr) {
        gpu->renderToRAM(*this, w, loadCursor, tileCursor);
    } else {
        // Without rendering to RAM the texture loads are still replayed, pair by pair in order,
        // because TMEM contents carry over from one pair to the next.
        for (uint32_t p = 0; p < w.fbPairCount; p++) {
            processTMEMLoads(w, w.fbPairs[p], loadCursor, tileCursor);
        }
        if (gpu != nullptr) {
            gpu->flushUploads();
        }
    }
    if (gpu != nullptr) {
        evictedHashes.clear();
        gpu->evictTextures(workloadCounter, evictedHashes);
        if (renderToRAM) {
            gpu->finishRenderToRAM(RDRAM);
            // Makes the next checkFramebuffersInRAM compare RAM with the framebuffers.
            checkFramebuffersPending = true;
        }
    }

    const FullSyncFrameValues frame = gpu != nullptr ? gpu->frameValues() : FullSyncFrameValues();
    // 0xFFFF stands for no override, so the detected rate is used.
    w.rate = refreshRateOverride != 0xFFFF ? refreshRateOverride : frame.detectedRate;
    if (frame.visible) {
        w.viSize[0] = frame.width;
        w.viSize[1] = frame.height;
    }
    dlCpuProfiler.end();
    dlCpuProfiler.log();
    updateScreenCpuProfiler.log();
    updateScreenCpuProfiler.clear();
    if (gpu != nullptr) {
        // Read before the queue advances, while the slot is still that of the workload being
        // closed.
        lastWorkloadIndex = gpu->workloadSlotIndex();
    }

    inspect();
    applyPresets(w);
    if (gpu != nullptr) {
        gpu->logSubmittedPairs(w);
    }

    workloadIdCounter++;
    w.workloadId = workloadIdCounter;
    w.presentId = presentId;
    if (gameEditor != nullptr) {
        gameEditor->copyDebuggerView(w);
    }
    w.paused = false;
    // Keeps naming the finished workload after the queue has advanced and currentWorkload returns
    // another one.
    Workload& closed = w;
    if (ext.workloadQueue != nullptr) {
        ext.workloadQueue->markWorkloadReady(w);
        ext.workloadQueue->advanceToNextWorkload();
    }
    dlCpuProfiler.clear();
    dlCpuProfiler.start();

    // Has to come before begin: without a queue, the closed workload and the next one are the same
    // object.
    presentEarlyIfAsked(closed);

    // From here on currentWorkload is the next workload. It begins with the counter value before
    // the increment.
    currentWorkload().begin(workloadCounter);
    workloadCounter++;
    if (gpu != nullptr) {
        gpu->resetForNextWorkload();
    }
    if (framebufferManager != nullptr) {
        framebufferManager->reinterpretations.clear();
    }
    clearExtendedOpcode();
    // Back to the defaults, so a setting made by one frame's display lists does not leak into the
    // next.
    framePoint[0] = framePoint[1] = 8092.0f;
    refreshRateOverride = 0xFFFF;
    renderToRAMOverride = -1;
    inVertexTest = false;
    frameScalar = 1.0f;
    extendedAddressing = false;
    rsp->resetExtended();
    rdp->resetAlignment();
}

} // namespace Prism

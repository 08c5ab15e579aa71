// Closing a workload at full sync, as far as the display-list state goes: the pending draw call
// and pair, the texture-tile checks, every call's shader key, the TMEM replay, the hand-over to
// the workload queue and the reset of the per-frame extensions. GPU uploads, render to RAM,
// presets and early presentation belong to the GPU side and are not done here.
#include "prism/hle/interpreter.h"
#include "prism/hle/render_flags.h"
#include "prism/hle/state.h"

namespace Prism {

void State::setExtendedOpcode(uint8_t opcode) {
    if (ext.interpreter != nullptr) {
        ext.interpreter->extendedOpcode = opcode;
    }
}

void State::fullSync() {
    flush();
    submitFramebufferPair(static_cast<uint32_t>(FlushReason::ProcessDisplayListsEnd));
    Workload& w = currentWorkload();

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

    RenderFlagSettings settings;
    settings.threePointFiltering = userConfig().threePointFiltering;
    settings.developerMode = userConfig().developerMode;
    settings.upscale2D = static_cast<uint32_t>(userConfig().upscale2D);
    settings.scaleLOD = enhancementConfig().scaleLOD;
    settings.sampleCountShift = sampleCountShift;

    checkTextureTiles(w);

    DrawData& dd = w.drawData;
    uint64_t faceStart = w.drawRanges[DrawData::FaceIndices].begin;
    uint64_t rawStart = w.drawRanges[DrawData::TriPosFloats].begin / 4;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection& projection = pair.projections[j];
            for (uint32_t k = 0; k < projection.drawCalls.size(); k++) {
                DrawCall& call = projection.drawCalls[k];
                call.interpolationEnabled = 1;
                uint64_t& counter = projection.isTransformed() ? faceStart : rawStart;
                (projection.isTransformed() ? call.faceIndicesStart : call.rawVertexStart) =
                    static_cast<uint32_t>(counter);
                counter += 3ull * call.triangleCount;
                computeRenderParams(call, projection, pair, dd.rdpTiles, dd.callTiles, settings, {p, j, k},
                                    w.warnings);
                dd.rdpParams.push_back(call.rdpParams);
                dd.renderParams.push_back(call.renderParams);
            }
        }
    }
    dd.gpuTiles.resize(dd.rdpTiles.size());
    w.updateCounts();

    uint32_t loadCursor = static_cast<uint32_t>(w.drawRanges[DrawData::LoadOperations].begin);
    uint32_t tileCursor = static_cast<uint32_t>(w.drawRanges[DrawData::RdpTiles].begin);
    w.markDrawDataUploaded();
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        processTMEMLoads(w, w.fbPairs[p], loadCursor, tileCursor);
    }
    w.rate = refreshRateOverride != 0xFFFF ? refreshRateOverride : 0;
    dlCpuProfiler.end();
    dlCpuProfiler.log();

    workloadIdCounter++;
    w.workloadId = workloadIdCounter;
    w.presentId = presentId;
    if (ext.workloadQueue != nullptr) {
        ext.workloadQueue->markWorkloadReady(w);
        ext.workloadQueue->advanceToNextWorkload();
    }
    dlCpuProfiler.clear();
    dlCpuProfiler.start();

    currentWorkload().begin(workloadCounter);
    workloadCounter++;
    if (framebufferManager != nullptr) {
        framebufferManager->reinterpretations.clear();
    }
    clearExtendedOpcode();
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

// The full-sync steps of the GPU side that are not render to RAM: uploads, the vertex-processor
// binding, the upload flush, texture eviction, the VI history, the early present, the manager
// resets, and the two diagnostics (submit log and pair trace).
#include "prism/application/state_gpu_sync.h"

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/raster/raster_shader_cache.h"
#include "prism/textures/texture_cache.h"
#include "prism/textures/texture_manager.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/present_queue.h"
#include "prism/workload/vertex_processor.h"
#include "prism/workload/workload_buffers.h"
#include "prism/workload/workload_queue.h"

#include "platform/files.h"
#include "switches.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace Prism {

// ---- Submit log ------------------------------------------------------------------------------

SubmitLog::SubmitLog(bool requested, platform::Clock* clock) : requested(requested), clock(clock) {}

// The file stays open between writes and is closed here; it is null if no write ever opened it.
SubmitLog::~SubmitLog() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

// The static reads the switch at the first call, so later changes to the environment have no
// effect in this process.
bool SubmitLog::requestedByEnvironment() {
    static const bool requested = platform::switch_set(ApplicationSwitches::presentLuminance);
    return requested;
}

// Appends one row per framebuffer pair: time in milliseconds, colour address, pair index. The file
// is opened at the first requested write, so a run without the switch creates none.
void SubmitLog::write(const Workload& workload) {
    if (!requested) {
        return;
    }
    if (file == nullptr) {
        std::string problem;
        file = platform::open_diagnostic_file("jtn_submit_log.csv", platform::FileMode::text, &problem);
        if (file == nullptr) {
            // Opening is retried on each call, but the failure is printed once.
            if (!toldFailure) {
                std::fprintf(stderr, "[jtn] jtn_submit_log.csv cannot be written (%s)\n", problem.c_str());
                toldFailure = true;
            }
            return; // tried again at the next sync
        }
    }
    platform::Clock& c = clock != nullptr ? *clock : platform::current_clock();
    // The integer division drops what is below a microsecond: 1234567 ns becomes 1234 us, then
    // 1.234 ms, printed as 1.2.
    const double milliseconds = static_cast<double>(c.now_ns() / 1000) / 1000.0;
    for (uint32_t p = 0; p < workload.fbPairCount && p < workload.fbPairs.size(); p++) {
        std::fprintf(file, "%.1f,0x%X,%u\n", milliseconds, workload.fbPairs[p].colorImage.address, p);
    }
    // Rows written so far reach the file even if the process ends without running the destructor.
    std::fflush(file);
}

// ---- Pair trace ------------------------------------------------------------------------------

bool FramebufferPairTrace::requestedByEnvironment() {
    static const bool requested = platform::switch_set(ApplicationSwitches::framebufferLog);
    return requested;
}

// Returns true only when a line was printed, that is, for a pair not seen before.
bool FramebufferPairTrace::write(uint32_t colorAddress, uint8_t siz, uint32_t width, uint32_t height,
                                 uint32_t depthAddress, uint32_t depthWriteWidth) {
    if (!requested) {
        return false;
    }
    // The set is shared by all traces in the process and never emptied, so the mutex guards it and
    // a pair is printed once per run.
    static std::mutex keysMutex;
    static std::unordered_set<uint64_t> keys;
    // Colour address in the high half, depth address in the low: 0x100000 and 0x140000 give
    // 0x0010000000140000. Size and width are not part of the key, so a known pair with a new size
    // prints nothing.
    const uint64_t key = (static_cast<uint64_t>(colorAddress) << 32) | depthAddress;
    {
        std::lock_guard lock(keysMutex);
        if (!keys.insert(key).second) {
            return false;
        }
    }
    std::fprintf(stderr, "[jtn][fbpair] color=0x%08X siz=%u w=%u h=%u depth=0x%08X dW=%u\n", colorAddress,
                 static_cast<unsigned>(siz), width, height, depthAddress, depthWriteWidth);
    return true;
}

// ---- Set-up ----------------------------------------------------------------------------------

StateGpuSync::StateGpuSync(Resources resources)
    : res(std::move(resources)), submitLog(SubmitLog::requestedByEnvironment(), res.clock),
      trace(FramebufferPairTrace::requestedByEnvironment()) {
    // The state keeps a plain pointer to this object, which the destructor takes back.
    res.state->setFullSyncGpu(this);
    if (res.presetLibrary != nullptr) {
        res.state->setPresetLibrary(res.presetLibrary);
    }
}

StateGpuSync::~StateGpuSync() {
    // Another object may have registered since; its registration must stay. The preset library
    // below is handled the same way.
    if (res.state->getFullSyncGpu() == this) {
        res.state->setFullSyncGpu(nullptr);
    }
    if (res.presetLibrary != nullptr && &res.state->getPresetLibrary() == res.presetLibrary) {
        res.state->setPresetLibrary(nullptr);
    }
    // Still held when the object goes before finishRenderToRAM released it.
    if (textureLockHeld && res.textureCache != nullptr) {
        res.textureCache->decrementLock();
    }
}

const EmulatorConfiguration& StateGpuSync::emulatorConfig() const {
    return res.emulatorConfig != nullptr ? *res.emulatorConfig : res.state->emulatorConfig();
}

WorkloadBuffers& StateGpuSync::slotBuffers() {
    // The slot follows the queue's write cursor, so the reference is fetched anew in each step and
    // not kept across workloads.
    return res.workloadBackend->buffers(static_cast<uint32_t>(workloadSlotIndex()));
}

TexturePool* StateGpuSync::workloadPool(Workload& w) {
    // The callback may be unset or return null; both fall back to the shared pool.
    TexturePool* pool = res.workloadTexturePool ? res.workloadTexturePool(w) : nullptr;
    return pool != nullptr ? pool : res.texturePool;
}

// ---- Full-sync steps -------------------------------------------------------------------------

bool StateGpuSync::usesHDR() {
    return res.shaderLibrary != nullptr && res.shaderLibrary->usesHDR;
}

void StateGpuSync::submitShader(const RenderParams& params) {
    if (res.rasterShaderCache != nullptr) {
        res.rasterShaderCache->submit(params);
    }
}

// Gives both uploaders their work for this workload. The copies are recorded and run in
// flushUploads, which must follow before the GPU reads these buffers.
void StateGpuSync::uploadDrawData(Workload& w) {
    WorkloadBuffers& wb = slotBuffers();
    Prism::uploadDrawData(w, wb, res.framebufferWorker, *res.drawDataUploader);
    wb.resizeRasterBuffers(w, res.framebufferWorker->device);
    res.transformUploader->submit(res.framebufferWorker, transformUploads(w, wb));
}

void StateGpuSync::bindVertexProcessor(Workload& w) {
    WorkloadBuffers& wb = slotBuffers();
    wb.clearProcessedOffsets();
    // The binding points into the workload and its slot's buffers, so both must stay alive while
    // the vertex processor uses it.
    VertexProcessorBinding binding;
    binding.worker = res.framebufferWorker;
    binding.drawData = &w.drawData;
    binding.drawBuffers = &wb.drawBuffers;
    binding.rasterBuffers = &wb.rasterBuffers;
    // Weights 0 and 1 take the current frame alone, with nothing blended in from the previous one.
    binding.prevFrameWeight = 0.0f;
    binding.curFrameWeight = 1.0f;
    res.vertexProcessor->bindWorkload(binding);
}

void StateGpuSync::waitForPipelineCreation() {
    if (res.rasterShaderCache != nullptr && res.rasterShaderCache->getUberShader() != nullptr) {
        res.rasterShaderCache->getUberShader()->waitForPipelineCreation();
    }
}

// Records the copies of both uploaders in one command list and blocks until the GPU has run it.
// Barriers and copies go in separate passes, so the barriers of both uploaders come before the
// first copy and the closing ones after the last.
void StateGpuSync::flushUploads() {
    RenderWorker* worker = res.framebufferWorker;
    BufferUploader* both[2] = {res.drawDataUploader, res.transformUploader};
    facet::RenderCommandList* list = worker->commandList.get();
    list->begin();
    for (BufferUploader* u : both) {
        u->commandListBeforeBarriers(worker);
    }
    for (BufferUploader* u : both) {
        u->commandListCopyResources(worker);
    }
    for (BufferUploader* u : both) {
        u->commandListAfterBarriers(worker);
    }
    list->end();
    // Both uploaders are waited for before the list is submitted; the worker's wait below covers
    // the GPU's part.
    for (BufferUploader* u : both) {
        u->wait();
    }
    worker->execute();
    worker->wait();
    if (res.textureCache != nullptr) {
        res.textureCache->waitForUploads();
    }
}

void StateGpuSync::evictTextures(uint64_t frame, std::vector<uint64_t>& evictedHashes) {
    if (res.textureCache == nullptr) {
        return;
    }
    // The cache fills evictedHashes, and the texture manager then drops the same hashes so that it
    // keeps no entry for an evicted texture.
    if (res.textureCache->evictUnusedTextures(frame, evictedHashes) && res.textureManager != nullptr) {
        res.textureManager->removeHashes(evictedHashes);
    }
}

void StateGpuSync::finishRenderToRAM(const uint8_t* rdram) {
    if (textureLockHeld) {
        res.textureCache->decrementLock();
        // Cleared so that the destructor does not release the lock a second time.
        textureLockHeld = false;
    }
    // Hashed once the frame is in RDRAM, so the screen update's comparison with rdramHash picks
    // out what the processor writes afterwards.
    res.framebufferManager->hashTrackedRAM(rdram);
    res.framebufferRenderer->advanceFrame();
}

// Without a history the defaults are returned. With a hidden VI the detected rate is still filled
// in, while width and height keep their defaults.
FullSyncFrameValues StateGpuSync::frameValues() {
    FullSyncFrameValues values;
    if (res.viHistory == nullptr) {
        return values;
    }
    values.detectedRate = res.viHistory->detectedFrameRate();
    const VI& vi = res.viHistory->current().vi;
    values.visible = vi.visible();
    if (values.visible) {
        const VI::Size size = vi.fbSize();
        values.width = size.width;
        values.height = size.height;
    }
    return values;
}

int32_t StateGpuSync::workloadSlotIndex() {
    // The cursor keeps counting and the low two bits pick one of four slots: cursor 6 gives slot
    // 2, cursor 8 slot 0.
    return static_cast<int32_t>(res.workloadQueue->writeCursorValue() & 3u);
}

void StateGpuSync::logSubmittedPairs(const Workload& w) {
    submitLog.write(w);
}

bool StateGpuSync::presentDebugToggle() {
    return res.presentQueue != nullptr && res.presentQueue->showRDRAM.load();
}

// On false the record is left untouched, so the caller must check the result before reading it.
bool StateGpuSync::scanout(uint32_t slot, ScanoutRecord& record) {
    if (res.viHistory == nullptr || slot >= VIHistory::entryCount) {
        return false;
    }
    const VI& vi = res.viHistory->entry(slot).vi;
    record.address = vi.fbAddress();
    record.width = vi.fbSize().width;
    record.siz = vi.fbSiz();
    return true;
}

// The slot must be below VIHistory::entryCount. Nothing happens when no present callback is set.
void StateGpuSync::presentEarly(uint32_t slot) {
    if (res.presentEarly && res.viHistory != nullptr) {
        // A copy: the screen update pushes into the history it is read from.
        const VI vi = res.viHistory->entry(slot).vi;
        res.presentEarly(vi);
    }
}

void StateGpuSync::resetForNextWorkload() {
    res.framebufferManager->resetTracking();
    res.framebufferManager->resetFramebufferFlags();
}

} // namespace Prism

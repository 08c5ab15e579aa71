// Acquire, VI draw, UI hook, submit and present on the swap chain; resizes and refresh rates.
#include "prism/workload/swap_chain_presenter.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"

#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace Prism {

namespace {
// Carries a frame from a source render target to the window. maintainSwapChain rebuilds the swap
// chain when needed; acquire, drawFrame and presentImage then share an image index and are linked
// by semaphores: drawFrame waits on the one acquire signals and signals the one presentImage waits
// on. threadStarted has to run before them because it creates those semaphores. Sizes and refresh
// rates go out, and settings come in, through ext.shared under configurationMutex. With luminance
// diagnostics on, drawFrame also copies the image into a readback buffer and logs it once the GPU
// is done.
std::atomic<SurfaceLostHandler> surfaceLostHandler{nullptr};
} // namespace

// The atomic store lets another thread set the handler while a presenter runs. The handler is
// called on the thread that runs maintainSwapChain; null means nobody is told.
void setSurfaceLostHandler(SurfaceLostHandler handler) {
    surfaceLostHandler.store(handler);
}

// The diagnostics are looked up through ext because external has already been moved from. The
// settings are kept by address, so a caller that passes its own must keep them alive as long as
// the presenter.
SwapChainPresenter::SwapChainPresenter(External external)
    : ext(std::move(external)), viRenderer(std::make_unique<VIRenderer>()),
      diagnostics(ext.diagnostics != nullptr ? ext.diagnostics : &PresentDiagnosticsSettings::fromEnvironment()) {}

// The explicit resets fix the release order, whatever order the header declares the members in.
SwapChainPresenter::~SwapChainPresenter() {
    viRenderer.reset();
    presentSemaphores.clear();
    acquireSemaphore.reset();
    swapChainFramebuffers.clear();
}

// Keeps a present semaphore for each swap chain image, since drawFrame and presentImage index them
// by image. It adds and never removes, so it can be called again after a resize that returns more
// images.
void SwapChainPresenter::ensureSemaphores() {
    while (presentSemaphores.size() < ext.swapChain->getTextureCount()) {
        presentSemaphores.push_back(ext.device->createCommandSemaphore());
    }
}

void SwapChainPresenter::threadStarted() {
    // One acquire semaphore is enough because drawFrame waits for the GPU before it returns, so
    // the wait on it is over by the next acquisition.
    acquireSemaphore = ext.device->createCommandSemaphore();
    ensureSemaphores();
    const facet::RenderDeviceCapabilities& caps = ext.device->getCapabilities();
    presentWaitSupported = caps.presentWait;
    displayTiming = caps.displayTiming;
}

uint32_t SwapChainPresenter::windowRate() {
    // Without a window (or before it read a rate) the window imposes no bound.
    const uint32_t rate = ext.window != nullptr ? ext.window->getRefreshRate() : 0;
    // The largest value stands for "unknown" so that std::min with the swap chain's rate simply
    // picks the other side.
    return rate == 0 ? 0xFFFFFFFF : rate;
}

void SwapChainPresenter::detectRefreshRate() {
    if (ext.window != nullptr) {
        ext.window->detectRefreshRate();
    }
    // The slower side wins: a swap chain at 120 and a window at 60 give 60, and an unknown window
    // with a swap chain at 120 gives 120.
    const uint32_t rate = std::min(lastSwapChainRate, windowRate());
    if (rate == 0xFFFFFFFF) {
        return; // neither side knows: the display rate stays as it was
    }
    std::lock_guard lock(ext.shared->configurationMutex);
    ext.shared->displayRefreshRate = rate;
}

// swapChainValid is both input and output: a failed resize leaves it false, so the next call tries
// again even if needsResize() is then false.
void SwapChainPresenter::maintainSwapChain(bool& swapChainValid) {
    if (ext.swapChain->needsResize() || !swapChainValid) {
        // Drain the present worker's GPU work before the images go away.
        ext.presentWorker->commandList->begin();
        // The list is deliberately empty; it exists to give the worker something to submit and
        // wait for.
        ext.presentWorker->commandList->end();
        ext.presentWorker->execute();
        ext.presentWorker->wait();
        swapChainValid = ext.swapChain->resize();
        // These framebuffers refer to the old images. Emptying the vector makes drawFrame build
        // new ones from the resized swap chain.
        swapChainFramebuffers.clear();
        // The resize is retried on later calls while the chain stays invalid, so surfaceLossTold
        // keeps the handler from being called again for each retry.
        if (!swapChainValid && ext.swapChain->isSurfaceLost() && !surfaceLossTold) {
            surfaceLossTold = true;
            if (const SurfaceLostHandler handler = surfaceLostHandler.load()) {
                handler();
            }
        }
        if (swapChainValid) {
            std::lock_guard lock(ext.shared->configurationMutex);
            const uint32_t w = ext.swapChain->getWidth();
            const uint32_t h = ext.swapChain->getHeight();
            // The changed flag is raised just when the size differs, so a rebuild at the same size
            // does not signal a change to whoever reads it.
            if (w != ext.shared->swapChainWidth || h != ext.shared->swapChainHeight) {
                ext.shared->swapChainWidth = w;
                ext.shared->swapChainHeight = h;
                ext.shared->swapChainSizeChanged = true;
            }
        }
        if (swapChainValid) {
            ensureSemaphores();
        }
        detectRefreshRate();
    } else if (ext.window != nullptr && ext.window->detectWindowMoved()) {
        // The window may now be on another display.
        detectRefreshRate();
    }
    if (displayTiming) {
        uint32_t r = ext.swapChain->getRefreshRate();
        // Zero is turned into the same "unknown" value windowRate uses, so detectRefreshRate can
        // later pass lastSwapChainRate straight to std::min.
        if (r == 0) {
            r = 0xFFFFFFFF;
        }
        // Comparing with the last rate avoids taking the configuration lock on calls where nothing
        // changed.
        if (r != lastSwapChainRate) {
            lastSwapChainRate = r;
            const uint32_t rate = std::min(r, windowRate());
            if (rate != 0xFFFFFFFF) {
                std::lock_guard lock(ext.shared->configurationMutex);
                ext.shared->displayRefreshRate = rate;
            }
        }
    }
}

bool SwapChainPresenter::swapChainEmpty() {
    return ext.swapChain->isEmpty();
}

ChosenImage SwapChainPresenter::chooseImage(Present& entry) {
    const ChosenImage chosen = ext.chooser ? ext.chooser(entry) : ChosenImage();
    // Remembered for the luminance log, which writes it beside the framebuffer address of the VI
    // state.
    lastShownAddress = chosen.shownAddress;
    return chosen;
}

bool SwapChainPresenter::acquire(uint32_t& imageIndex) {
    return ext.swapChain->acquireTexture(acquireSemaphore.get(), &imageIndex);
}

// Records and submits the whole frame for one acquired image, then blocks until the GPU has
// finished it. A null or empty source still gives a valid frame: the image is cleared to black and
// the UI and inspector are drawn on top.
void SwapChainPresenter::drawFrame(uint32_t imageIndex, RenderTarget* source, const Present& entry) {
    // Built on first use and again after maintainSwapChain has emptied the vector.
    if (swapChainFramebuffers.empty()) {
        for (uint32_t i = 0; i < ext.swapChain->getTextureCount(); i++) {
            const facet::RenderTexture* texture = ext.swapChain->getTexture(i);
            facet::RenderFramebufferDesc desc;
            desc.colorAttachments = &texture;
            desc.colorAttachmentsCount = 1;
            swapChainFramebuffers.push_back(ext.device->createFramebuffer(desc));
        }
    }
    if (imageIndex >= swapChainFramebuffers.size() || imageIndex >= presentSemaphores.size()) {
        return;
    }
    facet::RenderTexture* swapTexture = ext.swapChain->getTexture(imageIndex);
    facet::RenderCommandList* list = ext.presentWorker->commandList.get();
    list->begin();
    const facet::RenderTextureBarrier toWrite{swapTexture, facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);

    float scale[2] = {1.0f, 1.0f};
    int32_t filtering = 1;
    bool removeBlackBorders = true;
    {
        // The settings are copied out so the lock is not held while commands are recorded or the
        // GPU is awaited.
        std::lock_guard lock(ext.shared->configurationMutex);
        scale[0] = ext.shared->resolutionScale[0];
        scale[1] = ext.shared->resolutionScale[1];
        filtering = static_cast<int32_t>(ext.shared->userConfig.filtering);
        removeBlackBorders = ext.shared->enhancementConfig.removeBlackBorders;
    }
    facet::RenderTexture* sourceTexture = nullptr;
    VIRenderer::BlitParams params;
    params.device = ext.device;
    params.commandList = list;
    params.swapChain = ext.swapChain;
    params.shaderLibrary = ext.shaderLibrary;
    params.filtering = filtering;
    params.vi = &entry.vi;
    params.removeBlackBorders = removeBlackBorders;
    if (source != nullptr && !source->isEmpty()) {
        params.resolutionScale = {source->resolutionScale[0], source->resolutionScale[1]};
        // The texture size passed on is that of the reduced image: a width of 1280 with a
        // multiplier of 2 gives 640. A multiplier of 0 or 1 takes the resolve path instead.
        if (source->downsampleMultiplier >= 2) {
            source->downsampleTarget(ext.presentWorker, ext.shaderLibrary);
            sourceTexture = source->downsampledTexture.get();
            params.textureWidth = source->width / source->downsampleMultiplier;
            params.textureHeight = source->height / source->downsampleMultiplier;
            params.downsampleMultiplier = source->downsampleMultiplier;
        } else {
            source->resolveTarget(ext.presentWorker, ext.shaderLibrary);
            sourceTexture = source->getResolvedTexture();
            params.textureWidth = source->width;
            params.textureHeight = source->height;
        }
    } else {
        params.resolutionScale = {scale[0], scale[1]};
    }
    if (sourceTexture == nullptr) {
        blackCount++;
    }

    facet::RenderFramebuffer* framebuffer = swapChainFramebuffers[imageIndex].get();
    list->setFramebuffer(framebuffer);
    list->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    if (sourceTexture != nullptr) {
        const facet::RenderTextureBarrier toRead{sourceTexture, facet::RenderTextureLayout::SHADER_READ};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
        params.texture = sourceTexture;
        viRenderer->render(params);
    }
    if (ext.uiDrawHook) {
        // ext.uiDrawHook is asked for the current hook on each frame, so a hook can come or go
        // between frames; a null one is skipped.
        if (const UiDrawHook hook = ext.uiDrawHook()) {
            hook(list, framebuffer);
        }
    }
    // Held until the GPU finished this present, so toggling the inspector off waits for it.
    std::unique_lock<std::mutex> inspectorLock;
    if (ext.inspector != nullptr) {
        inspectorLock = std::unique_lock(ext.inspector->mutex);
        if (ext.inspector->inspector != nullptr) {
            // Bound again because the UI hook had the command list and may have bound another
            // framebuffer.
            list->setFramebuffer(framebuffer);
            ext.inspector->inspector->draw(list);
        }
    }
    // The copy has to come after the UI and inspector are drawn, so it contains them, and before
    // the image moves to the PRESENT layout.
    const bool captured = recordLuminanceCapture(list, swapTexture);
    const facet::RenderTextureBarrier toPresent{swapTexture, facet::RenderTextureLayout::PRESENT};
    list->barriers(facet::RenderBarrierStage::NONE, nullptr, 0, &toPresent, 1);
    list->end();
    const facet::RenderCommandList* lists[] = {list};
    facet::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
    facet::RenderCommandSemaphore* signals[] = {presentSemaphores[imageIndex].get()};
    ext.presentWorker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1,
                                                         ext.presentWorker->commandFence.get());
    // After this wait the command list can be recorded again and the readback buffer holds the
    // finished copy.
    ext.presentWorker->wait();
    if (captured) {
        finishLuminanceCapture(entry);
    }
}

bool SwapChainPresenter::recordLuminanceCapture(facet::RenderCommandList* list, facet::RenderTexture* swapTexture) {
    if (!diagnostics->luminance) {
        return false;
    }
    // Counted for each present while luminance is on, even when nothing is captured. n starts at
    // 0, so with lumEnd at 1500 the last captured n is 1499, which the log calls present 1500.
    const int n = capturedPresents++;
    if (n < PresentDiagnosticsSettings::firstCapture || n >= diagnostics->lumEnd) {
        return false;
    }
    const uint32_t w = ext.swapChain->getWidth();
    const uint32_t h = ext.swapChain->getHeight();
    // Rows are padded to a multiple of 64 pixels for the copy: a width of 1270 gives a pitch of
    // 1280. finishLuminanceCapture has to use the same rounding to find the rows.
    const uint32_t pitch = (w + 63) & ~63u;
    // Widened to 64 bits before multiplying so large images cannot overflow. A pitch of 1280 and a
    // height of 720 give 3686400 bytes.
    const uint64_t size = uint64_t(pitch) * h * 4;
    if (size == 0) {
        return false;
    }
    if (readback == nullptr || readbackSize != size) {
        facet::RenderBufferDesc desc;
        desc.size = size;
        desc.heapType = facet::RenderHeapType::READBACK;
        readback = ext.device->createBuffer(desc);
        // A failed allocation stores size 0, and since readback is then null the next capture
        // tries again.
        readbackSize = readback != nullptr ? size : 0;
        if (readback == nullptr) {
            return false;
        }
    }
    // Kept so that finishLuminanceCapture reads the buffer with the size it was recorded at.
    readbackWidth = w;
    readbackHeight = h;
    const facet::RenderTextureBarrier toCopy{swapTexture, facet::RenderTextureLayout::COPY_SOURCE};
    list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list->copyTextureRegion(facet::RenderTextureCopyLocation::PlacedFootprint(
                                readback.get(), facet::RenderFormat::B8G8R8A8_UNORM, w, h, 1, pitch),
                            facet::RenderTextureCopyLocation::Subresource(swapTexture));
    return true;
}

// May be called only after the GPU wait in drawFrame, and only if recordLuminanceCapture returned
// true; otherwise the buffer is missing or holds no finished copy.
void SwapChainPresenter::finishLuminanceCapture(const Present& entry) {
    const uint8_t* pixels = static_cast<const uint8_t*>(readback->map());
    if (pixels == nullptr) {
        return;
    }
    const int number = capturedPresents; // the present's number, counted from 1
    const uint32_t pitchBytes = ((readbackWidth + 63) & ~63u) * 4;
    const double luminance = sampledLuminance(pixels, readbackWidth, readbackHeight, pitchBytes);
    luminanceLog.writeLine("%d,%.1f,0x%X,0x%X,%.2f\n", number, diagnosticMilliseconds(), entry.vi.fbAddress(),
                           lastShownAddress, luminance);
    // The range is half open: a start of 600 and a count of 13 write presents 600 to 612.
    if (number >= diagnostics->bmpStart && number < diagnostics->bmpStart + diagnostics->bmpCount) {
        char name[32];
        std::snprintf(name, sizeof(name), "jtn_present_%04d.bmp", number);
        const std::vector<uint8_t> bmp = bmpImage(pixels, readbackWidth, readbackHeight, pitchBytes);
        std::string problem;
        if (std::FILE* file = platform::open_diagnostic_file(name, platform::FileMode::binary, &problem)) {
            std::fwrite(bmp.data(), 1, bmp.size(), file);
            std::fclose(file);
        } else {
            std::fprintf(stderr, "[jtn] %s cannot be written (%s)\n", name, problem.c_str());
        }
    }
    readback->unmap();
}

void SwapChainPresenter::waitForPresent() {
    if (presentWaitSupported) {
        ext.swapChain->wait();
    }
}

// Expects an index that drawFrame has just submitted, because that submission signals the
// semaphore waited on here. The semaphore belongs to the image, so one image's present does not
// reuse a semaphore that another's may still be waiting on.
bool SwapChainPresenter::presentImage(uint32_t imageIndex) {
    if (imageIndex >= presentSemaphores.size()) {
        return false;
    }
    facet::RenderCommandSemaphore* waits[] = {presentSemaphores[imageIndex].get()};
    return ext.swapChain->present(imageIndex, waits, 1);
}

void SwapChainPresenter::threadEnding() {
    // Consume one last acquisition so none is pending when the swap chain is destroyed.
    uint32_t index = 0;
    if (ext.swapChain->isEmpty() || !ext.swapChain->acquireTexture(acquireSemaphore.get(), &index)) {
        return;
    }
    facet::RenderCommandList* list = ext.presentWorker->commandList.get();
    list->begin();
    const facet::RenderTextureBarrier toWrite{ext.swapChain->getTexture(index),
                                              facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::NONE, nullptr, 0, &toWrite, 1);
    list->end();
    const facet::RenderCommandList* lists[] = {list};
    facet::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
    // The submission waits on the acquire semaphore, which uses up its signal, and signals nothing
    // because no present follows.
    ext.presentWorker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0,
                                                         ext.presentWorker->commandFence.get());
    ext.presentWorker->wait();
}

} // namespace Prism

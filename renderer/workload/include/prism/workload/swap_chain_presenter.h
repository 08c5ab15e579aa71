// The swap-chain side of the present thread: acquires an image, draws the VI picture of the
// chosen render target into it (a black frame without one), lets the UI draw on top through the
// draw hook, submits and presents; resizes the swap chain when the window changed and follows the
// display's refresh rate. Which image to show is asked of an ImageChooser.
#pragma once

#include "prism/gpu/vi_renderer.h"
#include "prism/workload/present_diagnostics.h"
#include "prism/workload/present_queue.h"

#include "facet/render_interface.h"

#include <functional>
#include <memory>
#include <vector>

namespace Prism {

class RenderWorker;
class ShaderLibrary;

// The UI draw hook: called with the command list and the swap-chain framebuffer after the VI
// picture is drawn, with the framebuffer bound and the image in the colour-write layout.
using UiDrawHook = std::function<void(facet::RenderCommandList*, facet::RenderFramebuffer*)>;

// Chooses what an entry shows; called on the present thread with the framebuffer-list and
// render-target locks held. Without one every frame is black.
using ImageChooser = std::function<ChosenImage(Present& entry)>;

// Called once, on the present thread, when the window's surface is lost for good (the swap chain
// cannot be made again): the program decides how to end. Null: nothing is called.
using SurfaceLostHandler = void (*)();
void setSurfaceLostHandler(SurfaceLostHandler handler);

class SwapChainPresenter final : public PresentBackend {
public:
    struct External {
        facet::RenderDevice* device = nullptr;
        facet::RenderSwapChain* swapChain = nullptr;
        RenderWorker* presentWorker = nullptr; // the swap chain was created on its queue
        const ShaderLibrary* shaderLibrary = nullptr;
        SharedResources* shared = nullptr;
        // The application window: the display's refresh rate and window moves. Without one
        // the display rate follows the swap chain alone.
        PresentWindow* window = nullptr;
        ImageChooser chooser;
        // Asked for the UI draw hook at every frame (the program passes the UI layer's
        // Prism::getRenderHookDraw); an empty hook draws nothing.
        std::function<UiDrawHook()> uiDrawHook;
        // The inspector drawn over the UI (the present queue's slot); null: none.
        InspectorSlot* inspector = nullptr;
        // The diagnostic switches; null: those of the environment.
        const PresentDiagnosticsSettings* diagnostics = nullptr;
    };

    // Nothing is owned but the presenter's own semaphores, framebuffers and VI renderer.
    explicit SwapChainPresenter(External external);
    ~SwapChainPresenter() override;

    void threadStarted() override;
    void maintainSwapChain(bool& swapChainValid) override;
    bool swapChainEmpty() override;
    ChosenImage chooseImage(Present& entry) override;
    bool acquire(uint32_t& imageIndex) override;
    void drawFrame(uint32_t imageIndex, RenderTarget* source, const Present& entry) override;
    void waitForPresent() override;
    uint32_t sampleCount() override { return 1; }
    bool presentImage(uint32_t imageIndex) override;
    void threadEnding() override;

    // The frames drawn without a source texture (black), for diagnostics.
    uint32_t blackFrames() const { return blackCount; }

private:
    void ensureSemaphores();
    // Copies the drawn image into the readback buffer when this present is captured.
    bool recordLuminanceCapture(facet::RenderCommandList* list, facet::RenderTexture* swapTexture);
    void finishLuminanceCapture(const Present& entry);
    void detectRefreshRate();
    uint32_t windowRate();

    External ext;
    bool surfaceLossTold = false;
    std::unique_ptr<facet::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<facet::RenderCommandSemaphore>> presentSemaphores;
    std::vector<std::unique_ptr<facet::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<VIRenderer> viRenderer;
    bool presentWaitSupported = false;
    bool displayTiming = false;
    uint32_t lastSwapChainRate = 0xFFFFFFFF;
    uint32_t blackCount = 0;
    const PresentDiagnosticsSettings* diagnostics;
    int capturedPresents = 0; // the luminance capture's count of drawn presents
    uint32_t lastShownAddress = 0;
    std::unique_ptr<facet::RenderBuffer> readback;
    uint64_t readbackSize = 0;
    uint32_t readbackWidth = 0;
    uint32_t readbackHeight = 0;
    DiagnosticFile luminanceLog{"jtn_present_lum.csv"};
};

} // namespace Prism

// The renderer application: everything of the renderer hangs from it. The UI's renderer context
// fills a Core record with pointers into the emulated machine, calls `setup` once on its renderer
// thread, drives it through the entry points (graphics tasks, screen updates, posted settings)
// and calls `end` before deleting it.
//
// Sections: records; construction and set-up; entry points; listener; members in declaration
// order (destruction runs in reverse).
#pragma once

#include "prism/application/application_services.h"
#include "prism/application/application_window.h"
#include "prism/application/screen_update.h"

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/multisampling.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"
#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"
#include "prism/inspector/game_editor.h"
#include "prism/presets/preset_library.h"
#include "prism/raster/raster_shader_cache.h"
#include "prism/textures/texture_cache.h"
#include "prism/textures/texture_manager.h"
#include "prism/timers.h"
#include "prism/user_configuration.h"
#include "prism/user_paths.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/present_queue.h"
#include "prism/workload/raster_cache_pipelines.h"
#include "prism/workload/shared_resources.h"
#include "prism/workload/swap_chain_presenter.h"
#include "prism/workload/vertex_processor.h"
#include "prism/workload/vi_image_chooser.h"
#include "prism/workload/workload_queue.h"

#include "facet/render_interface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Prism {

class StateGpuSync;
class ApplicationScreenQueues;

struct ApplicationConfiguration {
    std::wstring appId = L"prism";
    std::filesystem::path userPath;   // bytes as the host gives them
    bool detectDataPath = true;       // derive userPath from the program's data root and appId
    bool useConfigurationFile = true; // read and write "prism.json" in the user folder
};

// The objects the renderer's threads share, made after the queues and destroyed before the GPU
// objects they reference.
struct ApplicationSharedResources {
    ApplicationSharedResources(uint64_t rdramSize, facet::RenderDevice* device)
        : framebufferManager(rdramSize), storageCache(device) {}

    FramebufferManager framebufferManager;   // the workload and present threads' own
    RenderTargetManager renderTargetManager; // likewise
    FramebufferStorageCache storageCache;
    SharedResources shared;         // posted settings, swap-chain size, hand-over state
    TexturePool presentRamPool;     // textures of the present entries' RDRAM uploads
    std::mutex presentRamPoolMutex; // held while a framebuffer's RDRAM is uploaded for a present
};

// The display-list thread's own GPU objects: what the State renders to RAM with.
struct StateGpuResources {
    explicit StateGpuResources(facet::RenderDevice* device) : storageCache(device) {}

    RenderTargetManager renderTargets;
    FramebufferStorageCache storageCache;
    TexturePool texturePool; // RDRAM rows drawn into targets
    std::unique_ptr<VertexProcessor> vertexProcessor;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
};

// Worker threads of the raster shader cache and the texture cache for a hardware thread count.
struct RenderThreadCounts {
    uint32_t compilerThreads = 1;
    uint32_t ubershaderThreads = 1;
    uint32_t streamThreads = 1;
    bool operator==(const RenderThreadCounts&) const = default;
};

class Application final : public ApplicationWindow::Listener {
public:
    // Pointers into the emulated machine, not owned. The renderer reads `window`, `RDRAM`,
    // `MI_INTR_REG`, the VI registers and `checkInterrupts`; the rest is carried.
    struct Core {
        SDL_Window* window = nullptr; // the host's window; null: the renderer makes its own
        uint8_t* HEADER = nullptr;
        uint8_t* RDRAM = nullptr;
        uint8_t* DMEM = nullptr;
        uint8_t* IMEM = nullptr;
        uint32_t* MI_INTR_REG = nullptr;
        uint32_t* DPC_START_REG = nullptr;
        uint32_t* DPC_END_REG = nullptr;
        uint32_t* DPC_CURRENT_REG = nullptr;
        uint32_t* DPC_STATUS_REG = nullptr;
        uint32_t* DPC_CLOCK_REG = nullptr;
        uint32_t* DPC_BUFBUSY_REG = nullptr;
        uint32_t* DPC_PIPEBUSY_REG = nullptr;
        uint32_t* DPC_TMEM_REG = nullptr;
        uint32_t* VI_STATUS_REG = nullptr;
        uint32_t* VI_ORIGIN_REG = nullptr;
        uint32_t* VI_WIDTH_REG = nullptr;
        uint32_t* VI_INTR_REG = nullptr;
        uint32_t* VI_V_CURRENT_REG = nullptr;
        uint32_t* VI_BURST_REG = nullptr;
        uint32_t* VI_V_SYNC_REG = nullptr;
        uint32_t* VI_H_SYNC_REG = nullptr;
        uint32_t* VI_LEAP_REG = nullptr;
        uint32_t* VI_H_START_REG = nullptr;
        uint32_t* VI_V_START_REG = nullptr;
        uint32_t* VI_V_BURST_REG = nullptr;
        uint32_t* VI_X_SCALE_REG = nullptr;
        uint32_t* VI_Y_SCALE_REG = nullptr;
        void (*checkInterrupts)() = nullptr;
    };

    enum class SetupResult : uint32_t {
        Success = 0,
        DynamicLibrariesNotFound = 1,
        InvalidGraphicsAPI = 2,
        GraphicsAPINotFound = 3,
        GraphicsDeviceNotFound = 4,
    };

    // The committed part of the guest memory reservation: RDRAM addresses at or beyond it are
    // never read or written.
    static constexpr uint32_t defaultRdramSize = 0x20000000;
    static constexpr uint64_t minimumTextureMemory = 0x20000000;

    // Copies the core and the configuration; makes the user folder when one is set. File-system
    // errors other than "not found" while making it throw std::filesystem::filesystem_error.
    Application(const Core& core, const ApplicationConfiguration& configuration, uint32_t rdramSize = defaultRdramSize,
                GraphicsFactories factories = GraphicsFactories::platform());
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Builds the renderer on the calling thread, which must own the host window. On any result
    // but Success the objects made so far stay for the destructor and `end` must not be called.
    SetupResult setup(uint32_t windowThreadId);
    // The parts of `setup`, callable alone by tests: the interpreter, State and window (steps
    // before the device); the device; and the GPU objects and queues, which need both.
    SetupResult setupCore(uint32_t windowThreadId);
    // The interface and device part of set-up (resolution, creation, fall-back, description and
    // the driver workarounds); `setup` calls it. Does nothing when a device exists.
    SetupResult setupDevice();
    SetupResult setupGpu();
    // Shuts the renderer down in a fixed order; the interpreter and the window stay.
    void end();
    // "prism.json" in the user folder, only when the file is in use; false otherwise.
    bool loadConfiguration();
    bool saveConfiguration();

    // ---- Entry points (after a successful set-up) ----
    // One graphics task: a display list at `start` (hle) or raw RDP commands in [start, end).
    void processDisplayLists(uint8_t* rdram, uint32_t start, uint32_t end, bool hle);
    // One VI update from the Core's VI registers.
    void updateScreen();
    // While set, screen updates show the placeholder's black without a VI pass (see ScreenUpdater)
    // and build the GUI frames owed to the inspector's input.
    void setPlaceholderShown(bool shown);
    // 0 the inspector, 1 to 3 the workload, present and texture-cache debug toggles.
    void toggleInspector(uint32_t which);
    void updateUserConfig(bool discardFramebuffers);
    void updateEnhancementConfig();
    void setFullScreen(bool enable);
    // Rebuilds what depends on the sample count; only on devices with custom sample locations.
    void updateMultisampling();
    // The inspector in the present queue's slot, or null. For tests: the pointer is only safe to
    // use while nothing toggles the inspector.
    InspectorInterface* currentInspector();

    // ---- Listener ----
    bool developerModeEnabled() override;
    bool sdlEventFilter(const SDL_Event& event) override;
    bool windowMessageFilter(uint32_t message, uint64_t wParam, int64_t lParam) override;

    static RenderThreadCounts renderThreadCounts(uint32_t threadCount);
    static uint64_t textureMemoryLimit(uint64_t dedicatedVideoMemory);
    // The VI record of the registers, masked as the VI scans them.
    static VI readVI(const Core& core);

    // Set before `setup`. The hooks are empty by default; the factory makes the GUI inspector.
    RenderHooks renderHooks;
    InspectorFactory inspectorFactory;
    PresetLibraryInterface* presetLibrary = nullptr; // not owned; null: the application's own presets
    // The microcodes the interpreter identifies; rows added here before `setup` (a program's own
    // microcodes) are known to every graphics task.
    GBIDatabase microcodes = GBIDatabase::builtIn();

    // ---- Members, in declaration order ----
    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    int32_t resolvedGraphicsAPI = 1;
    bool inspectorOpened = false;
    // Developer mode forced for this run (JTN_INSPECTOR); never written to the user configuration.
    bool developerModeForced = false;
    bool inspectorChecked = false; // `JTN_INSPECTOR` is looked at by the first screen update only
    // GUI frames owed to input that reached the inspector (and to its opening). While no game runs,
    // no full sync builds GUI frames, so screen updates build these, one each, and then stop.
    // Raised on the window thread, spent on the display-list thread.
    static constexpr uint32_t inspectorInputFrames = 4;
    std::atomic<uint32_t> inspectorFramesOwed{0};
    PresetLibrary presets; // the renderer state's presets when no other library is set; empty
    UserPaths userPaths;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<facet::RenderDevice> device;
    std::unique_ptr<facet::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::array<std::unique_ptr<BufferUploader>, 6> bufferUploaders;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<ApplicationSharedResources> sharedResources;
    std::unique_ptr<facet::RenderInterface> renderInterface;
    uint32_t threadCount = 1;
    ProfilingTimer frameTimer{120};
    ProfilingTimer screenTimer{120};

    // What the queues' threads and the State run on, made with them in `setup`.
    Multisampling multisampling;
    bool usesHDR = false;
    bool hardwareResolve = false;
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<RasterCachePipelines> rasterPipelines;
    std::unique_ptr<GpuWorkloadBackend> workloadBackend;
    std::unique_ptr<VIImageChooser> imageChooser;
    std::unique_ptr<SwapChainPresenter> presenter;
    std::unique_ptr<StateGpuResources> stateGpu;
    std::unique_ptr<ApplicationScreenQueues> screenQueues;
    std::unique_ptr<ScreenUpdater> screenUpdater;
    std::unique_ptr<StateGpuSync> stateGpuSync;
    std::unique_ptr<EditorTextureCache> editorTextures;
    VI editorVI;                            // the VI registers of the last screen update, for picking
    std::unique_ptr<GameEditor> gameEditor; // the inspector's window, run by the State in developer mode
    bool textureCacheDebugToggle = false;
    bool renderHookInitCalled = false;
    // Set by the game editor when it changed the settings; saved once the workload thread applied them.
    bool saveRequested = false;

private:
    // At a screen update without a game: one GUI frame of the editor when input is still owed one.
    void answerInspectorInput();
    SetupResult createInterface(UserConfiguration::GraphicsAPI api);
    SetupResult applyDriverWorkarounds(const facet::RenderDeviceDescription& description);
    SetupResult fallBackToVulkan();
    void postConfiguration();
    void setupGameEditor();
    void waitForQueuesIdle();
    // Everything `end` destroys but the device and the interface.
    void releaseRendering();

    uint32_t rdramSize;
    GraphicsFactories factories;
};

} // namespace Prism

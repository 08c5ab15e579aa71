// The GPU part of set-up (workers, swap chain, shaders, caches, queues, the State's GPU side)
// and the shutdown order.
#include "prism/application/application.h"
#include "prism/application/state_gpu_sync.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/inspector/preset_inventory_gui.h"
#include "prism/raster/raster_shader.h"

#include "application_screen_queues.h"
#include "game_editor_services.h"

#include <algorithm>
#include <cstdio>

namespace Prism {

// Builds the rendering objects in dependency order; most of them keep raw pointers to earlier
// ones. It expects setupDevice to have succeeded, and the window, State, interpreter and screen
// updater to exist, since it uses them untested. A failure returns at once and leaves what was
// already built in its members, where releaseRendering can free it.
Application::SetupResult Application::setupGpu() {
    using Format = facet::RenderFormat;

    // 12. Colour depth of the targets.
    switch (userConfig.internalColorFormat) {
    // Decided before the shader library and the render targets are made, as both are configured
    // from usesHDR.
    case UserConfiguration::InternalColorFormat::Standard: usesHDR = false; break;
    case UserConfiguration::InternalColorFormat::High: usesHDR = true; break;
    default: usesHDR = device->getCapabilities().preferHDR; break;
    }

    // 13. The UI's init hook.
    if (renderHooks.init) {
        renderHooks.init(renderInterface.get(), device.get());
        // Remembered so that releaseRendering calls deinit only if init ran, even when a later
        // step of the set-up fails.
        renderHookInitCalled = true;
    }

    // 14, 15. Uploaders and workers.
    for (auto& uploader : bufferUploaders) {
        uploader = std::make_unique<BufferUploader>(device.get());
    }
    framebufferGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", facet::RenderCommandListType::DIRECT);
    textureDirectWorker =
        std::make_unique<RenderWorker>(device.get(), "Texture Direct", facet::RenderCommandListType::DIRECT);
    textureCopyWorker =
        std::make_unique<RenderWorker>(device.get(), "Texture Copy", facet::RenderCommandListType::COPY);
    workloadGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Workload Graphics", facet::RenderCommandListType::DIRECT);
    presentGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    // A constructor cannot return an error, so validity is tested here, before any queue or
    // command list of a worker is used.
    for (RenderWorker* worker : {framebufferGraphicsWorker.get(), textureDirectWorker.get(), textureCopyWorker.get(),
                                 workloadGraphicsWorker.get(), presentGraphicsWorker.get()}) {
        if (!worker->isValid()) {
            std::fprintf(stderr, "Unable to create the render worker \"%s\".\n", worker->name.c_str());
            return SetupResult::GraphicsDeviceNotFound;
        }
    }

    // 16. Swap chain on the present worker's queue.
    facet::RenderSwapChainDesc swapChainDesc;
    swapChainDesc.renderWindow = facet::RenderWindow{appWindow->window()};
    swapChainDesc.format = Format::B8G8R8A8_UNORM;
    // A displayBuffering value of 1 gives three textures, any other value two.
    swapChainDesc.textureCount = 2 + (userConfig.displayBuffering == 1 ? 1 : 0);
    if (device->getCapabilities().presentWait) {
        swapChainDesc.presentWaitEnabled = true;
        swapChainDesc.maxFrameLatency = resolvedGraphicsAPI == 0 ? 1 : 2;
    }
    // Created from the present worker's queue, which is why releaseRendering drops the swap chain
    // before that worker.
    swapChain = presentGraphicsWorker->commandQueue->createSwapChain(swapChainDesc);
    if (swapChain == nullptr || !swapChain->isValid()) {
        std::fprintf(stderr, "Unable to create the swap chain.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }

    // 17. Antialiasing the device cannot do is turned off; rendering always uses one sample.
    const Format colorFormat = usesHDR ? Format::R16G16B16A16_UNORM : Format::R8G8B8A8_UNORM;
    // Each supported sample count is a bit with the count's own value, and colour and depth must
    // both have it. With colour 1|2|4|8 = 15 and depth 1|2|4 = 7 the result is 7, so a request for
    // 8 samples gives 8 & 7 = 0 and antialiasing goes to None.
    const uint32_t supported =
        device->getSampleCountsSupported(colorFormat) & device->getSampleCountsSupported(Format::D32_FLOAT);
    if ((supported & userConfig.msaaSampleCount()) == 0) {
        // Changed in userConfig itself, so postConfiguration below posts the corrected setting.
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }
    multisampling = Multisampling{};

    // 18. Shader library.
    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, hardwareResolve);
    if (!shaderLibrary->setupCommonShaders(renderInterface.get(), device.get())) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling.toRender());
    installVertexShaders(*shaderLibrary, renderInterface.get(), device.get());

    // 19, 20. Raster shader cache and texture cache.
    const RenderThreadCounts counts = renderThreadCounts(threadCount);
    rasterShaderCache = std::make_unique<RasterShaderCache>(counts.compilerThreads, counts.ubershaderThreads);
    // A module that fails to parse is reported by the cache; drawing then keeps to the ubershader.
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(),
                             multisampling);
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(),
                                                  counts.streamThreads, shaderLibrary.get());
    textureCache->setMemoryLimit(textureMemoryLimit(device->getDescription().dedicatedVideoMemory));

    // 21. Queues and the shared resources.
    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedResources = std::make_unique<ApplicationSharedResources>(rdramSize, device.get());

    // 22, 23. Post the configuration; the targets' sample count and colour depth.
    postConfiguration();
    sharedResources->renderTargetManager.setMultisampling(multisampling);
    sharedResources->renderTargetManager.setUsesHDR(usesHDR);

    // 24. Workload thread.
    rasterPipelines = std::make_unique<RasterCachePipelines>(rasterShaderCache.get());
    GpuWorkloadResources workloadResources;
    workloadResources.worker = workloadGraphicsWorker.get();
    workloadResources.shaderLibrary = shaderLibrary.get();
    workloadResources.framebufferManager = &sharedResources->framebufferManager;
    workloadResources.renderTargets = &sharedResources->renderTargetManager;
    workloadResources.storageCache = &sharedResources->storageCache;
    workloadResources.textureCache = textureCache.get();
    workloadResources.pipelines = rasterPipelines.get();
    workloadResources.shared = &sharedResources->shared;
    workloadBackend = std::make_unique<GpuWorkloadBackend>(workloadResources);
    workloadQueue->idleWorkUseful = device->getDescription().type != facet::RenderDeviceType::CPU;
    workloadQueue->setup(workloadBackend.get(), &sharedResources->shared, presentQueue.get());

    // 25. Present thread.
    VIImageChooserResources chooserResources;
    chooserResources.presentWorker = presentGraphicsWorker.get();
    chooserResources.shaderLibrary = shaderLibrary.get();
    chooserResources.framebufferManager = &sharedResources->framebufferManager;
    chooserResources.renderTargets = &sharedResources->renderTargetManager;
    chooserResources.shared = &sharedResources->shared;
    // Points into workloadBackend, so the backend has to outlive the image chooser.
    chooserResources.marks = &workloadBackend->displayedMarks();
    chooserResources.showRDRAM = &presentQueue->showRDRAM;
    chooserResources.ramPool = &sharedResources->presentRamPool;
    chooserResources.ramPoolMutex = &sharedResources->presentRamPoolMutex;
    imageChooser = std::make_unique<VIImageChooser>(chooserResources);
    SwapChainPresenter::External presenterExternal;
    presenterExternal.device = device.get();
    presenterExternal.swapChain = swapChain.get();
    presenterExternal.presentWorker = presentGraphicsWorker.get();
    presenterExternal.shaderLibrary = shaderLibrary.get();
    presenterExternal.shared = &sharedResources->shared;
    presenterExternal.window = appWindow.get();
    // The callback captures the bare pointer, so imageChooser has to outlive the presenter;
    // releaseRendering resets the presenter first.
    VIImageChooser* chooser = imageChooser.get();
    presenterExternal.chooser = [chooser](Present& entry) { return (*chooser)(entry); };
    presenterExternal.uiDrawHook = renderHooks.draw;
    presenterExternal.inspector = &presentQueue->inspectorSlot;
    presenter = std::make_unique<SwapChainPresenter>(presenterExternal);
    presentQueue->setup(presenter.get(), &sharedResources->shared, workloadQueue.get());

    // 26. The State: queues, caches, configurations, its framebuffer manager and its GPU side.
    textureManager = std::make_unique<TextureManager>();
    State::External external;
    // The State receives only the producer side of the workload queue.
    external.workloadQueue = &workloadQueue->producer();
    external.textureCache = textureCache.get();
    external.emulatorConfig = &emulatorConfig;
    external.enhancementConfig = &enhancementConfig;
    external.userConfig = &userConfig;
    external.interpreter = interpreter.get();
    external.textureManager = textureManager.get();
    state->setup(external);

    stateGpu = std::make_unique<StateGpuResources>(device.get());
    stateGpu->renderTargets.setMultisampling(multisampling);
    stateGpu->renderTargets.setUsesHDR(usesHDR);
    stateGpu->vertexProcessor = std::make_unique<VertexProcessor>(device.get());
    stateGpu->framebufferRenderer =
        std::make_unique<FramebufferRenderer>(framebufferGraphicsWorker.get(), shaderLibrary.get());
    // A workload's RDRAM uploads go into the pool the workload thread looks them up in.
    WorkloadQueue* queue = workloadQueue.get();
    StateGpuResources* gpu = stateGpu.get();
    GpuWorkloadBackend* backend = workloadBackend.get();
    // Finds a workload's slot from its address inside the queue's ring: the fourth element gives
    // index 3 and so the backend's pool 3. A workload that lies outside the ring gets the State's
    // own texture pool.
    auto workloadPool = [queue, gpu, backend](Workload& workload) -> TexturePool* {
        const auto ring = queue->ring();
        const auto index = &workload - ring.data();
        return (index >= 0 && index < static_cast<std::ptrdiff_t>(ring.size()))
                   ? &backend->slotTexturePool(static_cast<uint32_t>(index))
                   : &gpu->texturePool;
    };
    auto framebufferManager = std::make_unique<FramebufferManager>(rdramSize);
    FramebufferUploadContext uploadContext;
    uploadContext.worker = framebufferGraphicsWorker.get();
    uploadContext.shaderLibrary = shaderLibrary.get();
    uploadContext.workloadTexturePool = workloadPool;
    framebufferManager->setUploadContext(uploadContext);
    // Fetched before the move below empties the unique_ptr. The typed pointer is needed for
    // StateGpuSync.
    FramebufferManager* stateFramebufferManager = framebufferManager.get();
    state->setFramebufferManager(std::move(framebufferManager));

    screenQueues = std::make_unique<ApplicationScreenQueues>(*this);
    screenUpdater->setQueues(screenQueues.get());

    StateGpuSync::Resources sync;
    sync.state = state.get();
    sync.workloadQueue = workloadQueue.get();
    sync.workloadBackend = workloadBackend.get();
    sync.framebufferManager = stateFramebufferManager;
    sync.textureCache = textureCache.get();
    sync.textureManager = textureManager.get();
    sync.rasterShaderCache = rasterShaderCache.get();
    sync.pipelines = rasterPipelines.get();
    sync.vertexProcessor = stateGpu->vertexProcessor.get();
    sync.framebufferRenderer = stateGpu->framebufferRenderer.get();
    // The three uploaders have fixed roles by index: draw data, transforms and tiles.
    sync.drawDataUploader = bufferUploaders[0].get();
    sync.transformUploader = bufferUploaders[1].get();
    sync.tileUploader = bufferUploaders[2].get();
    sync.framebufferWorker = framebufferGraphicsWorker.get();
    sync.shaderLibrary = shaderLibrary.get();
    sync.renderTargets = &stateGpu->renderTargets;
    sync.storageCache = &stateGpu->storageCache;
    sync.texturePool = &stateGpu->texturePool;
    // The same function goes to the framebuffer manager and to StateGpuSync, so both choose the
    // same pool for a given workload.
    sync.workloadTexturePool = workloadPool;
    sync.viHistory = &screenUpdater->viHistory;
    sync.presentQueue = presentQueue.get();
    sync.emulatorConfig = &emulatorConfig;
    // A preset library supplied from outside takes precedence over the application's own presets.
    sync.presetLibrary = presetLibrary != nullptr ? presetLibrary : &presets;
    ScreenUpdater* updater = screenUpdater.get();
    // True marks an early present, as opposed to the regular call in Application::updateScreen.
    sync.presentEarly = [updater](const VI& vi) { updater->updateScreen(vi, true); };
    stateGpuSync = std::make_unique<StateGpuSync>(sync);

    // 27. Raw RDP lists run through the interpreter's RDP command table.
    state->rdp->setGBI(interpreter->gbiManager.getGBIForRDP());
    // Comes last, because the editor's context points into the queues, caches, shared resources
    // and State built above.
    setupGameEditor();
    return SetupResult::Success;
}

// Fills a context of pointers and callbacks through which the editor reaches live application
// state. Nearly everything in it is borrowed, so the editor must be destroyed before the objects
// it points to; releaseRendering does that near its start.
void Application::setupGameEditor() {
    editorTextures = std::make_unique<EditorTextureServices>(*textureCache, *textureManager);
    GameEditorContext context;
    context.developerMode = [this] { return developerModeEnabled(); };
    // The editor and the presenter share this one slot, including its mutex.
    context.slot = &presentQueue->inspectorSlot;
    context.inspectorOpened = &inspectorOpened;
    context.userConfig = &userConfig;
    context.emulatorConfig = &emulatorConfig;
    context.enhancementConfig = &enhancementConfig;
    context.shared = &sharedResources->shared;
    // The editor asks for a save through this flag; processDisplayLists carries it out once the
    // settings are marked as applied.
    context.userConfigSavePending = &saveRequested;
    context.graphicsAPI = resolvedGraphicsAPI;
    context.hardwareResolve = &shaderLibrary->hardwareResolve;
    context.usesHDR = usesHDR;
    const facet::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    const facet::RenderDeviceDescription& description = device->getDescription();
    EditorDevice& editorDevice = context.device;
    editorDevice.sampleLocations = capabilities.sampleLocations;
    facet::RenderDevice* renderDevice = device.get();
    const bool hdr = usesHDR;
    // Tests colour and depth formats with the count as a bit, as setupGpu does for antialiasing.
    // The HDR choice is captured by value, so the answer stays tied to the colour depth picked at
    // set-up.
    editorDevice.sampleCountSupported = [renderDevice, hdr](uint32_t count) {
        return (renderDevice->getSampleCountsSupported(RenderTarget::colorBufferFormat(hdr)) & count) != 0 &&
               (renderDevice->getSampleCountsSupported(RenderTarget::depthBufferFormat()) & count) != 0;
    };
    editorDevice.vendorId = description.vendor;
    editorDevice.driverVersion = description.driverVersion;
    editorDevice.raytracing = capabilities.raytracing;
    editorDevice.raytracingStateUpdate = capabilities.raytracingStateUpdate;
    editorDevice.descriptorIndexing = capabilities.descriptorIndexing;
    editorDevice.scalarBlockLayout = capabilities.scalarBlockLayout;
    editorDevice.samplerMirrorClampToEdge = capabilities.mirrorClampToEdge;
    editorDevice.presentWait = capabilities.presentWait;
    editorDevice.displayTiming = capabilities.displayTiming;
    editorDevice.preferHDR = capabilities.preferHDR;
    context.updateMultisampling = [this] { updateMultisampling(); };
    context.textures = editorTextures.get();
    // These are pointers to timers owned by the queues, the State and the application, so the
    // editor reads current measurements, not copies.
    context.timers.rings = {&presentQueue->presentTimer,
                            &workloadQueue->rendererCpuTimer,
                            &workloadQueue->rendererGpuTimer,
                            &workloadQueue->matchingTimer,
                            &workloadQueue->workloadTimer,
                            &frameTimer,
                            &state->dlCpuProfiler,
                            &screenTimer,
                            &state->updateScreenChangedProfiler,
                            &state->updateScreenCpuProfiler};
    context.ubershadersOnly = &workloadQueue->ubershadersOnly;
    context.ubershadersVisible = &workloadQueue->ubershadersVisible;
    RasterShaderCache* shaders = rasterShaderCache.get();
    context.shaderCount = [shaders] { return static_cast<uint32_t>(shaders->shaderCount()); };
    ApplicationWindow* window = appWindow.get();
    context.refreshRateOS = [window] { return static_cast<int32_t>(window->getRefreshRate()); };
    facet::RenderSwapChain* chain = swapChain.get();
    context.refreshRateRHI = [chain] { return static_cast<int32_t>(chain->getRefreshRate()); };
    context.vi = &editorVI;
    context.pictureViewport = [chain](const VI& vi, float scaleX, float scaleY, int32_t downsample,
                                      bool removeBlackBorders) {
        facet::RenderViewport viewport;
        facet::RenderRect scissor;
        PictureViewport result;
        // Downsample is raised to at least 1 before the cast to unsigned; without that, -1 would
        // turn into 4294967295. If no viewport can be computed, the result keeps its default
        // values.
        if (VIRenderer::computeViewportAndScissor(chain, vi, float2{scaleX, scaleY},
                                                  static_cast<uint32_t>(std::max(1, downsample)), removeBlackBorders,
                                                  viewport, scissor)) {
            result = {viewport.x, viewport.y, viewport.width, viewport.height};
        }
        return result;
    };
    State* renderState = state.get();
    context.tileCopy = [renderState](uint64_t id, EditorTileCopy& copy) {
        // The State holds its manager through a more general type, so the cast can yield null; the
        // lookup then reports false, just as it does for an unknown id.
        auto* manager = dynamic_cast<FramebufferManager*>(renderState->framebufferManager.get());
        if (manager == nullptr) {
            return false;
        }
        const auto found = manager->tileCopies.find(id);
        if (found == manager->tileCopies.end()) {
            return false;
        }
        // The fields are copied out, so the editor keeps no reference to a map entry that may
        // later be removed.
        copy = {found->second.id,  found->second.address, found->second.left,
                found->second.top, found->second.width,   found->second.height};
        return true;
    };
    context.shaderText = [](const RenderParams& params, std::string& vertexSource, std::string& pixelSource) {
        RasterShaderText text = RasterShader::generateShaderText(params);
        vertexSource = std::move(text.vertexShader);
        pixelSource = std::move(text.pixelShader);
        return true;
    };
    // A library supplied from outside may be of another type. The cast is then null,
    // beginNewPreset stays unset and the editor has no callback for starting a preset.
    auto* library = presetLibrary != nullptr ? dynamic_cast<PresetLibrary*>(presetLibrary) : &presets;
    if (library != nullptr) {
        context.beginNewPreset = [library](const DrawCallKey& key) { beginNewPresetInGui(library->inventory, key); };
    }
    ScreenUpdater* updater = screenUpdater.get();
    context.paused = &updater->paused;
    context.viewAddress = &updater->viewAddress;
    context.viewFramebuffer = &updater->viewFramebuffer;
    gameEditor = std::make_unique<GameEditor>(context);
    // The State and the screen updater now both lead to the editor. releaseRendering must clear
    // both links before it destroys the editor.
    state->setGameEditor(gameEditor.get());
    GameEditor* editor = gameEditor.get();
    updater->runEditor = [editor](Workload& workload) { editor->inspect(workload); };
}

// Sends the first full set of settings. updateUserConfig and updateEnhancementConfig lock
// configurationMutex themselves, so this method takes it in separate short scopes and never around
// those calls.
void Application::postConfiguration() {
    updateUserConfig(false);
    SharedResources& shared = sharedResources->shared;
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.emulatorConfig = emulatorConfig;
    }
    updateEnhancementConfig();
    {
        std::lock_guard lock(shared.configurationMutex);
        const uint32_t width = swapChain->getWidth();
        const uint32_t height = swapChain->getHeight();
        // The flag is raised only for a real change, such as 1280x720 to 1600x900. An equal size
        // leaves the flag alone, so a change still waiting to be handled is not lost.
        if (width != shared.swapChainWidth || height != shared.swapChainHeight) {
            shared.swapChainWidth = width;
            shared.swapChainHeight = height;
            shared.swapChainSizeChanged = true;
        }
        shared.displayRefreshRate = appWindow->getRefreshRate();
    }
}

// The device outlives everything made from it, and the interface outlives the device.
void Application::end() {
    releaseRendering();
    device.reset();
    renderInterface.reset();
}

// Takes the rendering objects down so that whatever holds a raw pointer goes before the object it
// points to. It tolerates null members, so it also works after a set-up that stopped early, and a
// second call finds nothing left to release.
void Application::releaseRendering() {
    // The State and what renders for it on the display-list thread.
    if (state != nullptr) {
        // Links to the editor are cut before the editor is destroyed, so neither the State nor the
        // updater can call into a dead object.
        state->setGameEditor(nullptr);
    }
    if (screenUpdater != nullptr) {
        screenUpdater->runEditor = nullptr;
    }
    gameEditor.reset();
    editorTextures.reset();
    stateGpuSync.reset();
    if (screenUpdater != nullptr) {
        // The updater lives a little longer than screenQueues, so its pointer is cleared first.
        screenUpdater->setQueues(nullptr);
    }
    screenQueues.reset();
    state.reset();
    if (interpreter != nullptr) {
        // The interpreter is not destroyed here, so its pointer back to the State has to be
        // cleared.
        interpreter->state = nullptr;
    }
    screenUpdater.reset();
    stateGpu.reset();
    textureManager.reset();

    // The inspector goes while the device and swap chain it draws with exist; the present thread
    // lets go of the slot only once the GPU finished its last present.
    if (presentQueue != nullptr) {
        // The guard sits in its own block because the mutex is a part of presentQueue: it must be
        // unlocked before the queue is destroyed below.
        std::lock_guard lock(presentQueue->inspectorSlot.mutex);
        presentQueue->inspectorSlot.inspector.reset();
    }
    // The queues stop and join their threads before their backends go.
    workloadQueue.reset();
    presentQueue.reset();
    // The presenter calls the image chooser, and the chooser reads marks inside the workload
    // backend, so they go in that order.
    presenter.reset();
    imageChooser.reset();
    workloadBackend.reset();
    rasterPipelines.reset();

    // Called while the device and the interface handed to init still exist. Clearing the flag
    // prevents a second deinit.
    if (renderHookInitCalled) {
        if (renderHooks.deinit) {
            renderHooks.deinit();
        }
        renderHookInitCalled = false;
    }
    for (auto& uploader : bufferUploaders) {
        uploader.reset();
    }
    // The shared targets and caches go before the workers and the shader library, to which the
    // texture cache and the raster shader cache were given raw pointers.
    sharedResources.reset();
    rasterShaderCache.reset();
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    // The swap chain goes before the present worker whose command queue created it.
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    // Last of the group, since the caches, the workload backend and the presenter were all given a
    // raw pointer to it.
    shaderLibrary.reset();
}

} // namespace Prism

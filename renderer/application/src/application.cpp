// Construction, set-up and shutdown of the renderer application.
#include "prism/application/application.h"

#include "prism/application/state_gpu_sync.h"
#include "prism/inspector/inspector.h"

#include "application_screen_queues.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

namespace Prism {

Application::Application(const Core& core, const ApplicationConfiguration& configuration, uint32_t rdramSize,
                         GraphicsFactories factories)
    : core(core), appConfig(configuration), rdramSize(rdramSize), factories(std::move(factories)) {
    threadCount = std::max(1u, std::thread::hardware_concurrency());
    inspectorOpened = false;
    inspectorFactory = [](facet::RenderDevice* device, facet::RenderSwapChain* swapChain, int32_t graphicsAPI,
                          SDL_Window* window) -> std::unique_ptr<InspectorInterface> {
        return std::make_unique<Prism::Inspector>(device, swapChain, graphicsAPI, window);
    };
    if (appConfig.detectDataPath) {
        appConfig.userPath = UserPaths::deriveDataPath(std::filesystem::path(appConfig.appId).string()).wstring();
    }
    userPaths.setup(std::filesystem::path(appConfig.userPath));
    if (!userPaths.isEmpty()) {
        userPaths.createFolder();
    }
}

Application::~Application() { end(); }

bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    std::ifstream stream(userPaths.configurationPath, std::ios::binary);
    if (!stream.is_open()) {
        return false;
    }
    const bool result = userConfig.readConfiguration(stream);
    userConfig.validate();
    return result;
}

bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    if (!userPaths.createFolder()) {
        return false;
    }
    std::ofstream stream(userPaths.configurationPath, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) {
        return false;
    }
    return userConfig.writeConfiguration(stream);
}

RenderThreadCounts Application::renderThreadCounts(uint32_t threadCount) {
    RenderThreadCounts counts;
    counts.compilerThreads = std::max(1u, threadCount / 2);
    counts.ubershaderThreads = threadCount >= 4 ? threadCount - 2 : 1;
    counts.streamThreads = std::max(1u, threadCount / 4);
    return counts;
}

uint64_t Application::textureMemoryLimit(uint64_t dedicatedVideoMemory) {
    const uint64_t twoThirds = (2 * dedicatedVideoMemory) / 3;
    return twoThirds > minimumTextureMemory ? twoThirds : minimumTextureMemory;
}

Application::SetupResult Application::setup(uint32_t windowThreadId) {
    SetupResult result = setupCore(windowThreadId);
    if (result != SetupResult::Success) {
        return result;
    }
    result = setupDevice();
    if (result != SetupResult::Success) {
        return result;
    }
    return setupGpu();
}

Application::SetupResult Application::setupCore(uint32_t windowThreadId) {
    // The Vulkan path loads no shader-compiler library, so there is nothing to load here.
    if (!loadConfiguration()) {
        saveConfiguration();
    }

    // A second set-up keeps the device and the interface; whatever points at the old State goes.
    releaseRendering();
    interpreter = std::make_unique<Interpreter>(microcodes);
    state = std::make_unique<State>(core.RDRAM, rdramSize, core.MI_INTR_REG, core.checkInterrupts);
    interpreter->setup(state.get());
    screenUpdater = std::make_unique<ScreenUpdater>(*state, screenQueues.get(), enhancementConfig);
    std::fprintf(stderr, "[prismsetup] interpreter/state ok; creating window\n");

    appWindow = std::make_unique<ApplicationWindow>();
    if (core.window != nullptr) {
        appWindow->setup(core.window, this, windowThreadId);
    } else if (!appWindow->setup("Prism", this)) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        return SetupResult::GraphicsAPINotFound;
    }

    std::fprintf(stderr, "[prismsetup] appWindow setup ok; detecting refresh rate\n");
    appWindow->detectRefreshRate();
    std::fprintf(stderr, "[prismsetup] refresh rate ok\n");
    return SetupResult::Success;
}

} // namespace Prism

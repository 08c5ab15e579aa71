// Construction, set-up and shutdown of the renderer application.
#include "prism/application/application.h"

#include "prism/application/state_gpu_sync.h"
#include "prism/inspector/inspector.h"

#include "application_screen_queues.h"

#include "platform/files.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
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
        appConfig.userPath = UserPaths::deriveDataPath(std::filesystem::path(appConfig.appId).string());
    }
    // The user folder is made only when something is written into it.
    userPaths.setup(appConfig.userPath);
}

Application::~Application() {
    end();
}

bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    // Only a regular file is read (a pipe would hold the set-up until a writer came), falling back
    // to the backup of the last good one.
    std::ifstream stream = platform::open_input_file_with_backup(userPaths.configurationPath, std::ios::binary);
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
    // Through a temporary file moved over the old one, which stays whole when the write fails;
    // a pipe or a folder in its place is never opened.
    const std::filesystem::path& path = userPaths.configurationPath;
    const auto refuse = [&] {
        const std::string kind = platform::obstacle_kind(path);
        std::fprintf(stderr, "The renderer's configuration \"%s\" could not be saved%s.\n",
                     platform::path_text(path).c_str(),
                     kind.empty() ? "" : (" (" + kind + " is in its place)").c_str());
        return false;
    };
    bool written = false;
    {
        platform::OutputFile stream = platform::open_output_file_with_backup(path, std::ios::binary);
        if (!stream.is_open()) {
            return refuse();
        }
        written = userConfig.writeConfiguration(stream);
        stream.flush();
        written = written && stream.good();
        stream.close();
        written = written && !stream.fail();
    }
    if (!written || !platform::finalize_output_file_with_backup(path)) {
        platform::discard_output_file(path);
        return refuse();
    }
    return true;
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

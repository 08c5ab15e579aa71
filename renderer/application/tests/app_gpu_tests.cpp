// Set-up on the software driver: the Vulkan device, the antialiasing the device cannot do, the
// swap-chain image count and the own window.
#include "app_gpu_fixture.h"

namespace {

using app_testing::GpuApplicationTest;
using Antialiasing = Prism::UserConfiguration::Antialiasing;

// Asks for two settings that the set-up has to turn into something concrete: a sample count the
// device lacks, which ends as no antialiasing rather than the next higher count, and a buffering
// choice, which ends as a swap chain of exactly three textures. The fixture does not assign
// core.window, so the window checked here is the application's own.
TEST_F(GpuApplicationTest, OwnWindowSetupOnTheSoftwareDriver) {
    Prism::UserConfiguration user;
    user.antialiasing = Antialiasing::MSAA2X; // the software driver offers 1 and 4 samples
    user.displayBuffering = 1;
    auto app = setUpApplication(user);
    ASSERT_EQ(setupResult, Prism::Application::SetupResult::Success) << setupErrors;
    // In this field 1 stands for Vulkan and 0 for Direct3D 12.
    EXPECT_EQ(app->resolvedGraphicsAPI, 1);
    EXPECT_NE(setupOutput.find("Device Vendor: 0x10005\n"), std::string::npos) << setupOutput;
    EXPECT_EQ(setupErrors.find("Falling back"), std::string::npos);
    ASSERT_NE(app->appWindow->window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(app->appWindow->window()), "Prism");
    EXPECT_EQ(app->swapChain->getTextureCount(), 3u);
    {
        // The outcome is read from the shared copy of the configuration, under its mutex, and not
        // from app->userConfig.
        std::lock_guard lock(app->sharedResources->shared.configurationMutex);
        EXPECT_EQ(app->sharedResources->shared.userConfig.antialiasing, Antialiasing::None);
    }
    app->end();
    EXPECT_EQ(app->device, nullptr);
    EXPECT_NE(app->interpreter, nullptr) << "the interpreter stays until destruction";
}

TEST_F(GpuApplicationTest, HostWindowKeepsSupportedAntialiasingAndCallsTheHooks) {
    SDL_Window* host = SDL_CreateWindow("host", 0, 0, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
    ASSERT_NE(host, nullptr) << SDL_GetError();
    core.window = host;
    Prism::UserConfiguration user;
    user.antialiasing = Antialiasing::MSAA4X;
    int inits = 0;
    // Both counters live outside the inner block because the hooks hold them by reference and the
    // last check reads deinits after the application is destroyed.
    int deinits = 0;
    {
        // Built here rather than through setUpApplication, which runs setup before a test could
        // add its hooks.
        auto app = std::make_unique<Prism::Application>(core, configuration, rdramSize);
        app->userConfig = user;
        app->renderHooks.init = [&](facet::RenderInterface* renderInterface, facet::RenderDevice* device) {
            EXPECT_NE(renderInterface, nullptr);
            EXPECT_NE(device, nullptr);
            inits++;
        };
        app->renderHooks.deinit = [&] { deinits++; };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto result = app->setup(0);
        const std::string errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, Prism::Application::SetupResult::Success) << errors;
        EXPECT_EQ(app->appWindow->window(), host);
        EXPECT_GE(app->swapChain->getTextureCount(), 2u); // the driver may ask for more
        {
            std::lock_guard lock(app->sharedResources->shared.configurationMutex);
            EXPECT_EQ(app->sharedResources->shared.userConfig.antialiasing, Antialiasing::MSAA4X);
        }
        EXPECT_EQ(inits, 1);
        app->end();
        EXPECT_EQ(deinits, 1);
    }
    EXPECT_EQ(deinits, 1) << "destruction after end does not end twice";
    // The host window belongs to the test, so it outlives the application and is destroyed here.
    SDL_DestroyWindow(host);
}

} // namespace

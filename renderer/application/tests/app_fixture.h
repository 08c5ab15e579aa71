// The application tests' fixture: guest memory and an SDL window of the dummy video driver, and a
// helper that describes a device.
#pragma once

#include "prism/application/application.h"

#include "facet/render_types.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace app_testing {

// A device description for the recording interface's devices.
inline facet::RenderDeviceDescription describe(uint32_t vendor, uint64_t driverVersion, const std::string& name) {
    facet::RenderDeviceDescription description;
    description.vendor = vendor;
    description.driverVersion = driverVersion;
    description.name = name;
    return description;
}

// Guest memory, the interrupt register and a host window of the dummy video driver.
class ApplicationTest : public ::testing::Test {
protected:
    static constexpr uint32_t rdramSize = 0x100000;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1); // the GPU tests of this binary switch to x11
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("host", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        rdram.assign(rdramSize, 0);
        core.window = window;
        core.RDRAM = rdram.data();
        core.MI_INTR_REG = &miInterrupt;
        for (size_t i = 0; i < viRegisters.size(); i++) {
            uint32_t** slots[] = {&core.VI_STATUS_REG,  &core.VI_ORIGIN_REG,    &core.VI_WIDTH_REG,
                                  &core.VI_INTR_REG,    &core.VI_V_CURRENT_REG, &core.VI_BURST_REG,
                                  &core.VI_V_SYNC_REG,  &core.VI_H_SYNC_REG,    &core.VI_LEAP_REG,
                                  &core.VI_H_START_REG, &core.VI_V_START_REG,   &core.VI_V_BURST_REG,
                                  &core.VI_X_SCALE_REG, &core.VI_Y_SCALE_REG};
            *slots[i] = &viRegisters[i];
        }
        configuration.detectDataPath = false;
        configuration.useConfigurationFile = false;
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::unique_ptr<Prism::Application>
    makeApplication(Prism::GraphicsFactories factories = Prism::GraphicsFactories::platform()) {
        return std::make_unique<Prism::Application>(core, configuration, rdramSize, std::move(factories));
    }

    SDL_Window* window = nullptr;
    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    std::array<uint32_t, 14> viRegisters{};
    Prism::Application::Core core;
    Prism::ApplicationConfiguration configuration;
};

} // namespace app_testing

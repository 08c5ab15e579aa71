// An application set up for real on the software driver, over an X display (Xvfb in the test
// runs); skips without a display (DISPLAY unset) or a device, and fails when a display is named
// but SDL's X video driver does not start on it.
#pragma once

#include "prism/application/application.h"

#include "facet_testing/gpu_fixture.h"
#include "facet_testing/x11_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace app_testing {

enum class VideoStart { Started, Skip, Fail };

// Starts SDL's X video for a window test. Without a display on purpose (DISPLAY unset) the test
// skips; with one named, a driver that does not start is a failure, since a skip would hide the
// window's checks. `why` says which display and what went wrong.
inline VideoStart startVideo(std::string& why) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        why = "no display";
        return VideoStart::Skip;
    }
    const std::string problem = facet_testing::startX11Video();
    if (problem.empty()) {
        return VideoStart::Started;
    }
    why = std::string("the X video driver did not start on display ") + display + ": " + problem;
    return VideoStart::Fail;
}

class GpuApplicationTest : public facet_testing::GpuTest {
protected:
    static constexpr uint32_t rdramSize = 0x800000;

    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::string why;
        switch (startVideo(why)) {
        case VideoStart::Started: break;
        case VideoStart::Skip: GTEST_SKIP() << why;
        case VideoStart::Fail: FAIL() << why;
        }
        videoStarted = true;
        rdram.assign(rdramSize, 0);
        core.RDRAM = rdram.data();
        core.MI_INTR_REG = &miInterrupt;
        uint32_t** slots[] = {&core.VI_STATUS_REG,    &core.VI_ORIGIN_REG,  &core.VI_WIDTH_REG,   &core.VI_INTR_REG,
                              &core.VI_V_CURRENT_REG, &core.VI_BURST_REG,   &core.VI_V_SYNC_REG,  &core.VI_H_SYNC_REG,
                              &core.VI_LEAP_REG,      &core.VI_H_START_REG, &core.VI_V_START_REG, &core.VI_V_BURST_REG,
                              &core.VI_X_SCALE_REG,   &core.VI_Y_SCALE_REG};
        for (size_t i = 0; i < viRegisters.size(); i++) {
            *slots[i] = &viRegisters[i];
        }
        configuration.detectDataPath = false;
        configuration.useConfigurationFile = false;
    }

    void TearDown() override {
        if (videoStarted) {
            facet_testing::stopX11Video();
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        GpuTest::TearDown();
    }

    // A set-up application; the set-up's standard output is kept in `setupOutput`.
    std::unique_ptr<Prism::Application> setUpApplication(const Prism::UserConfiguration& user) {
        auto app = std::make_unique<Prism::Application>(core, configuration, rdramSize);
        app->userConfig = user;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        setupResult = app->setup(0);
        setupErrors = testing::internal::GetCapturedStderr();
        setupOutput = testing::internal::GetCapturedStdout();
        return app;
    }

    bool videoStarted = false;
    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    std::array<uint32_t, 14> viRegisters{};
    Prism::Application::Core core;
    Prism::ApplicationConfiguration configuration;
    Prism::Application::SetupResult setupResult = Prism::Application::SetupResult::Success;
    std::string setupOutput;
    std::string setupErrors;
};

} // namespace app_testing

// Fakes for the application tests: a render interface and device that only describe themselves,
// and a small application fixture with guest memory and an SDL window of the dummy video driver.
#pragma once

#include "prism/application/application.h"

#include "facet/render_interface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace app_testing {

// Stands in for a GPU device where only its description, capabilities or lost state matter. Each
// create method returns null, so code under test that goes on to use a queue, buffer or pipeline
// from this device has to cope with null first. The fields are public, so a test can change what
// the getters report after construction.
class FakeDevice final : public facet::RenderDevice {
public:
    // Inside the initializer the name means the parameter, which shadows the field, so the
    // by-value argument is moved into the member.
    explicit FakeDevice(facet::RenderDeviceDescription description) : description(std::move(description)) {}

    std::unique_ptr<facet::RenderDescriptorSet> createDescriptorSet(const facet::RenderDescriptorSetDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderShader> createShader(const void*, std::uint64_t, const char*,
                                                      facet::RenderShaderFormat) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderSampler> createSampler(const facet::RenderSamplerDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderPipeline> createComputePipeline(const facet::RenderComputePipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderPipeline> createGraphicsPipeline(const facet::RenderGraphicsPipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderPipeline> createRaytracingPipeline(const facet::RenderRaytracingPipelineDesc&,
                                                                    const facet::RenderPipeline*) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderCommandQueue> createCommandQueue(facet::RenderCommandListType) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderBuffer> createBuffer(const facet::RenderBufferDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderTexture> createTexture(const facet::RenderTextureDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderAccelerationStructure> createAccelerationStructure(
        const facet::RenderAccelerationStructureDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderPool> createPool(const facet::RenderPoolDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderPipelineLayout> createPipelineLayout(const facet::RenderPipelineLayoutDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderCommandFence> createCommandFence() override { return nullptr; }
    std::unique_ptr<facet::RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
    std::unique_ptr<facet::RenderFramebuffer> createFramebuffer(const facet::RenderFramebufferDesc&) override {
        return nullptr;
    }
    std::unique_ptr<facet::RenderQueryPool> createQueryPool(std::uint32_t) override { return nullptr; }
    // The three build-info setters leave their output argument untouched, so the caller reads back
    // whatever it put there before.
    void setBottomLevelASBuildInfo(facet::RenderBottomLevelASBuildInfo&, const facet::RenderBottomLevelASMesh*,
                                   std::uint32_t, bool, bool) override {}
    void setTopLevelASBuildInfo(facet::RenderTopLevelASBuildInfo&, const facet::RenderTopLevelASInstance*,
                                std::uint32_t, bool, bool) override {}
    void setShaderBindingTableInfo(facet::RenderShaderBindingTableInfo&, const facet::RenderShaderBindingGroups&,
                                   const facet::RenderPipeline*, facet::RenderDescriptorSet* const*,
                                   std::uint32_t) override {}
    // Both getters return references into this object, valid only while the device lives; later
    // edits to the fields show through them.
    const facet::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const facet::RenderDeviceDescription& getDescription() const override { return description; }
    // Gives the same answer, 1, for any format passed in.
    std::uint32_t getSampleCountsSupported(facet::RenderFormat) const override { return 1; }
    bool isDeviceLost() const override { return lost; }
    bool isValid() const override { return true; }

    facet::RenderDeviceDescription description;
    // Setting this to true makes isDeviceLost() report a loss from the next call on, without
    // rebuilding the device.
    bool lost = false;
    facet::RenderDeviceCapabilities capabilities;
};

// An interface that makes a FakeDevice with the given description, or none when `hasDevice` is off.
class FakeInterface final : public facet::RenderInterface {
public:
    FakeInterface(bool hasDevice, facet::RenderDeviceDescription description)
        : hasDevice(hasDevice), description(std::move(description)) {}

    // Ignores the requested name, so asking for a device that is not in `names` still succeeds.
    // Each call copies the current description into a new device owned by the caller; changing the
    // interface's description afterwards affects only devices made later.
    std::unique_ptr<facet::RenderDevice> createDevice(const std::string&) override {
        if (!hasDevice) {
            return nullptr;
        }
        return std::make_unique<FakeDevice>(description);
    }
    const std::vector<std::string>& getDeviceNames() const override { return names; }
    const facet::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    bool isValid() const override { return true; }

    bool hasDevice;
    facet::RenderDeviceDescription description;
    // Empty unless a test fills it, even when `hasDevice` is true, and createDevice() does not
    // consult it.
    std::vector<std::string> names;
    facet::RenderInterfaceCapabilities capabilities;
};

// Sets just these three fields; the rest keep what default construction gives them.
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
    // 0x100000 is 1,048,576 bytes, or 1 MiB. The same constant sizes the buffer and is passed to
    // the application, so the two cannot disagree.
    static constexpr uint32_t rdramSize = 0x100000;

    void SetUp() override {
        // Must run before the video subsystem starts, because SDL picks its driver then. The final
        // 1 overwrites a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1); // the GPU tests of this binary switch to x11
        // A failed ASSERT leaves SetUp at once and googletest skips the test body, but TearDown
        // still runs with whatever was set up so far.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("host", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        rdram.assign(rdramSize, 0);
        core.window = window;
        // The core keeps a raw pointer into the vector, so a test must not resize or reassign
        // `rdram` in a way that reallocates it.
        core.RDRAM = rdram.data();
        core.MI_INTR_REG = &miInterrupt;
        for (size_t i = 0; i < viRegisters.size(); i++) {
            // Holds the addresses of the core's pointer members, so the assignment below makes
            // each one point at its own element. The order fixes the index a test uses:
            // viRegisters[0] backs VI_STATUS_REG, viRegisters[3] VI_INTR_REG and viRegisters[13]
            // VI_Y_SCALE_REG.
            uint32_t** slots[] = {&core.VI_STATUS_REG,  &core.VI_ORIGIN_REG,   &core.VI_WIDTH_REG,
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
        // The event filter and queue are global to the process, so both are cleared to keep one
        // test's filter or pending events from reaching the next.
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Null when SetUp stopped before or at window creation.
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Call after SetUp has filled the core, and after any changes to `core` or `configuration` the
    // test wants. The core points at the fixture's memory, registers and window, so the
    // application should be destroyed before TearDown; a local in the test body is.
    std::unique_ptr<Prism::Application> makeApplication(Prism::GraphicsFactories factories =
                                                            Prism::GraphicsFactories::platform()) {
        return std::make_unique<Prism::Application>(core, configuration, rdramSize, std::move(factories));
    }

    SDL_Window* window = nullptr;
    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    // The length must match the slot list in SetUp, since the loop there runs to this size and
    // indexes that list. Googletest builds a new fixture for each test, so the registers start at
    // zero.
    std::array<uint32_t, 14> viRegisters{};
    Prism::Application::Core core;
    Prism::ApplicationConfiguration configuration;
};

} // namespace app_testing

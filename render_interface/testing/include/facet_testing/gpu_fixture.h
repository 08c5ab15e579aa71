// A device on the software driver shared by the GPU tests, with the validation layer switched on
// when it is installed; each test fails when the layer reported an error during it.
#pragma once

#include "facet/render_builders.h"
#include "facet/vulkan_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace facet_testing {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static facet::RenderInterface* renderInterface();
    static facet::RenderDevice* device();
    static facet::RenderCommandQueue* queue();

    // Records with `record`, submits on the shared queue and waits for the GPU.
    static void runOnce(const std::function<void(facet::RenderCommandList&)>& record);
    // The first level of `texture` read back through a texture-to-buffer copy on the shared queue, rows
    // of `width` texels of `bytesPerTexel` bytes; the texture is left in the shader-read layout.
    static std::vector<std::uint8_t> readTexture(facet::RenderTexture* texture, facet::RenderFormat format,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t bytesPerTexel);
    // The next validation messages of this test are expected (a test of a refused description).
    void expectValidationErrors() { validationErrorsExpected = true; }

    static facet::RenderBufferDesc bufferDesc(std::uint64_t size, facet::RenderHeapType heap, std::uint32_t flags = 0);
    static facet::RenderTextureDesc texture2D(std::uint32_t width, std::uint32_t height, facet::RenderFormat format,
                                              std::uint32_t flags = 0, std::uint32_t layers = 1);

private:
    std::size_t validationLogStart = 0;
    bool validationErrorsExpected = false;
};

// How long a fence wait on `device` (a Vulkan device) runs before it says it is still waiting; a
// short one makes ordinary GPU work outlast it.
void setFenceReportInterval(facet::RenderDevice* device, std::uint64_t nanoseconds);

// Validation-layer messages written since `from` bytes of the log.
std::string validationMessagesSince(std::size_t from);
std::size_t validationLogSize();
bool validationLayerActive();

} // namespace facet_testing

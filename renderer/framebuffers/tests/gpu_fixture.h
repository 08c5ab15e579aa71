// A device on the software driver with a worker, the shader library and a framebuffer manager
// over a small RDRAM, plus texture read-back for checking results.
#pragma once

#include "facet_testing/gpu_fixture.h"

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"

#include <cstring>
#include <memory>
#include <vector>

class FramebufferGpuTest : public facet_testing::GpuTest {
protected:
    static constexpr uint64_t RdramSize = 0x20000;

    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped())
            return;
        worker = std::make_unique<Prism::RenderWorker>(device(), "Framebuffers", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
        library->setupMultisamplingShaders(renderInterface(), device(), facet::RenderMultisampling{});
        manager = std::make_unique<Prism::FramebufferManager>(RdramSize);
    }
    void TearDown() override {
        manager.reset();
        targets.destroyAll();
        pool = Prism::TexturePool();
        library.reset();
        worker.reset();
        GpuTest::TearDown();
    }

    // Stores a 16-bit value at guest offset `address` of host RDRAM.
    static void store16(std::vector<uint8_t>& ram, uint32_t address, uint16_t value) {
        ram[address ^ 3] = uint8_t(value >> 8);
        ram[(address + 1) ^ 3] = uint8_t(value);
    }

    // The first level of `texture` read back, rows of `width` texels.
    std::vector<uint8_t> readTexture(facet::RenderTexture* texture, facet::RenderFormat format, uint32_t width,
                                     uint32_t height, uint32_t bytesPerTexel) {
        return GpuTest::readTexture(texture, format, width, height, bytesPerTexel);
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::FramebufferManager> manager;
    Prism::RenderTargetManager targets;
    Prism::TexturePool pool;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(RdramSize, 0);
};

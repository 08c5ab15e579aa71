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
        if (IsSkipped()) return;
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

    // The first level of `texture` read back through a texture-to-buffer copy, rows of `width` texels.
    std::vector<uint8_t> readTexture(facet::RenderTexture* texture, facet::RenderFormat format, uint32_t width,
                                     uint32_t height, uint32_t bytesPerTexel) {
        const uint64_t size = uint64_t(width) * height * bytesPerTexel;
        auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
        {
            Prism::RenderWorkerExecution execution(worker.get());
            facet::RenderTextureBarrier toCopy{texture, facet::RenderTextureLayout::COPY_SOURCE};
            worker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
            worker->commandList->copyTextureRegion(
                facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, width, height, 1, width),
                facet::RenderTextureCopyLocation::Subresource(texture));
            facet::RenderTextureBarrier toRead{texture, facet::RenderTextureLayout::SHADER_READ};
            worker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toRead, 1);
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::FramebufferManager> manager;
    Prism::RenderTargetManager targets;
    Prism::TexturePool pool;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(RdramSize, 0);
};

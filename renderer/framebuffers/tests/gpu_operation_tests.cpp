// Framebuffer operations on the GPU: tile copies of a render target, clamped at its edge, and
// reinterpretations with their descriptor sets.
#include "gpu_fixture.h"

#include "prism/hle/workload.h"

#include <unordered_set>

using namespace Prism;

namespace {

constexpr uint32_t Address = 0x4000, Width = 16, Height = 16;
constexpr std::array<float, 4> NativeScale = {1.0f, 1.0f, 0.0f, 0.0f};

class OperationTest : public FramebufferGpuTest {
protected:
    // A 16-bit framebuffer whose colour target holds a known picture drawn from RDRAM.
    void SetUp() override {
        FramebufferGpuTest::SetUp();
        if (IsSkipped())
            return;
        for (uint32_t i = 0; i < Width * Height; i++) {
            store16(rdram, Address + 2 * i, uint16_t((i * 0x0841u) | 1u));
        }
        fb = &manager->get(Address, 2, Width, Height);
        fb->format = 0;
        fb->lastModifyingUsage = Framebuffer::UsageColor;
        color = targets.get(RenderTargetKey(Address, Width, 2, RenderTarget::Color));
        RenderWorkerExecution execution(worker.get());
        color->resize(worker.get(), Width, Height);
        PooledTexture* texture = fb->copyRAMToTexture(worker.get(), pool, RenderTarget::Color, 0, rdram.data(), 0,
                                                      RdramSize, Height, library.get());
        color->copyFromRAMTexture(worker.get(), texture, Width, Height, 0, library.get());
    }

    FramebufferOperation tileCopy(uint32_t id, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        TileCopyDescription tile{Address, 2, 0, 0, left, top, right, bottom, right - left, 3};
        return manager->makeTileCopyOperation(id, tile);
    }

    FramebufferOperation reinterpret(uint32_t source, uint32_t target, uint64_t paletteHash = 0) {
        return manager->makeReinterpretOperation(source, 2, 0, target, 1, 4, 1.0f, 1.0f, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                 paletteHash, paletteHash != 0 ? 0x8000 : 0);
    }

    // Runs both passes of one workload's operations and submits them.
    void run(const std::vector<FramebufferOperation>& operations, const std::array<float, 4>& scale = NativeScale) {
        std::unordered_set<RenderTarget*> resized;
        RenderWorkerExecution execution(worker.get());
        manager->performOperations(worker.get(), operations, scale, targets, resized);
        manager->resetOperationCount();
        manager->performChanges(worker.get(), &pool, nullptr, library.get(), nullptr, operations, targets, scale, 0, 1);
    }

    std::vector<uint8_t> texels(facet::RenderTexture* texture, uint32_t width, uint32_t height) {
        return readTexture(texture, facet::RenderFormat::R8G8B8A8_UNORM, width, height, 4);
    }

    static uint32_t texel(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t x, uint32_t y) {
        const uint8_t* p = &bytes[4 * (y * width + x)];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    TrackedFramebuffer* fb = nullptr;
    RenderTarget* color = nullptr;
};

TEST_F(OperationTest, TileCopiesHoldTheRectangleAndAreClampedAtTheTargetEdge) {
    run({tileCopy(1, 4, 2, 12, 10), tileCopy(2, 12, 0, 24, 4), tileCopy(3, 20, 0, 24, 4)});
    const TileCopy& inside = manager->tileCopies.at(1);
    EXPECT_EQ(inside.width, 8u);
    EXPECT_EQ(inside.textureWidth, 32u);
    EXPECT_EQ(inside.ditherPattern, 3u);
    EXPECT_FALSE(inside.invalid);
    const auto source = texels(color->getResolvedTexture(), Width, Height);
    const auto copy = texels(inside.texture.get(), inside.textureWidth, inside.textureHeight);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            EXPECT_EQ(texel(copy, 32, x, y), texel(source, Width, 4 + x, 2 + y)) << x << "," << y;
        }
    }
    // Reaching past the edge: only the four columns inside the target are drawn.
    const TileCopy& edge = manager->tileCopies.at(2);
    EXPECT_EQ(edge.width, 12u);
    const auto edgeCopy = texels(edge.texture.get(), edge.textureWidth, edge.textureHeight);
    for (uint32_t y = 0; y < 4; y++) {
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(texel(edgeCopy, 32, x, y), texel(source, Width, 12 + x, y));
    }
    // Starting past the edge: nothing to draw, and the copy is still usable afterwards.
    EXPECT_NE(manager->tileCopies.at(3).texture, nullptr);

    // A copy scaled below one pixel still gets one.
    run({tileCopy(6, 0, 0, 8, 8)}, {0.05f, 0.05f, 0.0f, 0.0f});
    EXPECT_EQ(manager->tileCopies.at(6).width, 1u);
    EXPECT_EQ(manager->tileCopies.at(6).height, 1u);

    // A copy of a framebuffer that is gone is marked and skipped.
    run({tileCopy(4, 0, 0, 4, 4)});
    manager->discardByAddress({Address});
    run({tileCopy(5, 0, 0, 4, 4)});
    EXPECT_TRUE(manager->tileCopies.at(5).invalid);
}

TEST_F(OperationTest, ReinterpretationsDoubleTheWidthAndTakeSetsInOrderEachWorkload) {
    run({tileCopy(1, 0, 0, 8, 8), reinterpret(1, 2), reinterpret(1, 3, 0x1234)});
    const TileCopy& target = manager->tileCopies.at(2);
    EXPECT_EQ(target.width, 16u);
    EXPECT_EQ(target.height, 8u);
    EXPECT_FLOAT_EQ(target.horizontalScale, 0.5f);
    EXPECT_EQ(target.ditherPattern, 3u);
    EXPECT_EQ(manager->operationCount, 2u);
    ASSERT_EQ(manager->reinterpretDescriptorSets.size(), 2u);
    const auto* first = manager->reinterpretDescriptorSets[0].get();
    const auto* second = manager->reinterpretDescriptorSets[1].get();
    EXPECT_NE(first, second);
    // The palette was not found: the placeholder is bound in its place.
    EXPECT_NE(manager->dummyPaletteTexture, nullptr);

    // Each pair of destination texels reads one source texel.
    const auto source = texels(manager->tileCopies.at(1).texture.get(), 32, 32);
    const auto result = texels(target.texture.get(), target.textureWidth, target.textureHeight);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 16; x++)
            EXPECT_EQ(texel(result, 32, x, y), texel(source, 32, x / 2, y)) << x;
    }

    // The next workload starts again at set 0.
    run({reinterpret(1, 2)});
    EXPECT_EQ(manager->operationCount, 1u);
    EXPECT_EQ(manager->reinterpretDescriptorSets[0].get(), first);

    // An 8- to 16-bit reinterpretation halves the width.
    run({manager->makeReinterpretOperation(2, 1, 4, 6, 2, 0, 1.0f, 1.0f, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0)});
    EXPECT_EQ(manager->tileCopies.at(6).width, 8u);
    EXPECT_FLOAT_EQ(manager->tileCopies.at(6).horizontalScale, 2.0f);
    // A source without a texture is marked and skipped.
    run({reinterpret(40, 41)});
    EXPECT_TRUE(manager->tileCopies.at(40).invalid);
}

TEST_F(OperationTest, RamUploadsDrawThePoolTextureIntoTheTarget) {
    store16(rdram, Address, 0xF801); // red, opaque
    // Through the display-list state's entry: one submission on the context's worker, into the
    // workload's pool.
    FramebufferUploadContext context;
    context.worker = worker.get();
    context.shaderLibrary = library.get();
    context.workloadTexturePool = [this](Workload&) { return &pool; };
    manager->setUploadContext(context);
    fb->maxModifiedBytes = Width * Height * 2;
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> discards;
    Workload workload;
    manager->uploadRAM(workload, {fb}, rdram.data(), true, operations, discards);
    EXPECT_TRUE(discards.empty()); // one changed pixel is far from a quarter of the image
    ASSERT_EQ(operations.size(), 1u);
    ASSERT_NE(operations[0].writeRAM.poolTextureId, 0u);
    run(operations);
    const auto result = texels(color->getResolvedTexture(), Width, Height);
    EXPECT_EQ(texel(result, Width, 0, 0), 0xFF0000FFu);
}

} // namespace

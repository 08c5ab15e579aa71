// Clears, shader-model-5 draws, framebuffers with missing attachments and timestamps, each read
// back and checked by pixel or value.
#include "d3d12_fixture.h"

#include <cstring>

using namespace facet;
using namespace facet_d3d12_testing;

namespace {

// Clears or draws into small render targets on Direct3D 12 and compares pixels, or timestamps, on
// the CPU. The pixel tests share one path: make a target, wrap it in a framebuffer, record inside
// runOnce, then call readTexture. Within the recording the target goes to COLOR_WRITE before it is
// used and to COPY_SOURCE at the end, so that it can be read back. The side of 32 is also written
// into the sampling shader as a divisor, so the two must change together.
constexpr std::uint32_t Size = 32;

class D3D12Drawing : public D3D12Test {
protected:
    // A failed creation is recorded as a test failure, but the texture is returned all the same
    // and the calling test carries on.
    std::unique_ptr<RenderTexture> target() {
        auto t = device()->createTexture(
            texture2D(Size, Size, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        EXPECT_TRUE(t->isValid());
        return t;
    }
    // Takes a single texture to a new layout at the graphics stage; the null and 0 stand for no
    // buffer barriers.
    static void barrier(RenderCommandList& list, RenderTexture* texture, RenderTextureLayout layout) {
        RenderTextureBarrier b{texture, layout};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &b, 1);
    }
};

TEST_F(D3D12Drawing, AClearedTargetReadsBackByPixel) {
    auto texture = target();
    const RenderTexture* attachments[] = {texture.get()};
    RenderFramebufferDesc desc;
    desc.colorAttachments = attachments;
    desc.colorAttachmentsCount = 1;
    auto framebuffer = device()->createFramebuffer(desc);
    ASSERT_TRUE(framebuffer->isValid());
    runOnce([&](RenderCommandList& list) {
        barrier(list, texture.get(), RenderTextureLayout::COLOR_WRITE);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, {1.0f, 0.0f, 0.0f, 1.0f});
        // The edges are left, top, right, bottom, with right and bottom exclusive, so the
        // rectangle covers pixels 0 to 7 each way.
        const RenderRect corner{0, 0, 8, 8};
        // Clears the same attachment again, now inside the rectangle only, so the red of the full
        // clear must survive around it.
        list.clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f}, &corner, 1);
        barrier(list, texture.get(), RenderTextureLayout::COPY_SOURCE);
    });
    const auto pixels = readTexture(texture.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size);
    // Pixels are stored row by row: index 0 is the top left corner, 8 is the first pixel right of
    // the rectangle and 1023 is the bottom right corner.
    EXPECT_EQ(pixels[0], rgba(0, 0, 255, 255)) << "inside the clear rectangle";
    EXPECT_EQ(pixels[Size * Size - 1], rgba(255, 0, 0, 255));
    EXPECT_EQ(pixels[8], rgba(255, 0, 0, 255)) << "the rectangle's right edge is exclusive";
}

TEST_F(D3D12Drawing, AMissingAttachmentKeepsTheLaterOnesInPlace) {
    auto first = target();
    auto third = target();
    const RenderTexture* attachments[] = {first.get(), nullptr, third.get()};
    RenderFramebufferDesc desc;
    desc.colorAttachments = attachments;
    desc.colorAttachmentsCount = 3;
    auto framebuffer = device()->createFramebuffer(desc);
    // The framebuffer counts as invalid, yet it can still be set and its existing attachments
    // cleared, as the recording below does.
    EXPECT_FALSE(framebuffer->isValid()) << "one attachment is missing";
    const auto* d3dFramebuffer = static_cast<const D3D12Framebuffer*>(framebuffer.get());
    // The missing attachment keeps its place as a null handle. If it were left out, the third
    // texture would move to index 1, take the white clear, and the clear of index 2 would have no
    // target.
    ASSERT_EQ(d3dFramebuffer->colorHandles.size(), 3u);
    EXPECT_EQ(d3dFramebuffer->colorHandles[1].ptr, 0u);
    runOnce([&](RenderCommandList& list) {
        barrier(list, first.get(), RenderTextureLayout::COLOR_WRITE);
        barrier(list, third.get(), RenderTextureLayout::COLOR_WRITE);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
        list.clearColor(1, {1.0f, 1.0f, 1.0f, 1.0f}); // the missing one: nothing happens
        list.clearColor(2, {1.0f, 0.0f, 1.0f, 1.0f});
        barrier(list, first.get(), RenderTextureLayout::COPY_SOURCE);
        barrier(list, third.get(), RenderTextureLayout::COPY_SOURCE);
    });
    EXPECT_EQ(readTexture(first.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size)[5], rgba(0, 255, 0, 255));
    EXPECT_EQ(readTexture(third.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size)[5], rgba(255, 0, 255, 255))
        << "attachment 2 is the third texture";
}

// Makes one triangle that covers the whole target without a vertex buffer. Ids 0, 1 and 2 give uv
// (0,0), (2,0) and (0,2), which become the positions (-1,1), (3,1) and (-1,-3); the parts outside
// the viewport are cut off.
constexpr const char* FullScreenVertex = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
})";

// The float4 at b0 is the 16-byte push constant range at binding 0 in the layout of the test
// below.
constexpr const char* PushColourPixel = R"(
cbuffer Push : register(b0) { float4 colour; };
float4 main(float4 position : SV_Position) : SV_Target {
    return colour;
})";

TEST_F(D3D12Drawing, AShaderModel5DrawWithPushConstantsAndTopologyCache) {
    auto vertex = compile(FullScreenVertex, "vs_5_0");
    auto pixel = compile(PushColourPixel, "ps_5_0");
    // The test must stop here if either shader failed to compile, since both are used in the
    // pipeline description.
    ASSERT_TRUE(vertex && pixel);
    const RenderPushConstantRange push{0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &push;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.allowInputLayout = true;
    auto layout = device()->createPipelineLayout(layoutDesc);
    ASSERT_TRUE(layout->isValid());
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertex.get();
    desc.pixelShader = pixel.get();
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    // With culling off, the winding order of the generated triangle does not matter.
    desc.cullMode = RenderCullMode::NONE;
    desc.depthClipEnabled = true;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetBlend[0].renderTargetWriteMask = RenderColorWriteEnable::ALL;
    auto pipeline = device()->createGraphicsPipeline(desc);
    ASSERT_TRUE(pipeline->isValid());
    // The description is otherwise the one that has just worked, so a failure now can only come
    // from the cull mode.
    desc.cullMode = RenderCullMode::UNKNOWN;
    EXPECT_FALSE(device()->createGraphicsPipeline(desc)->isValid()) << "an unknown cull mode makes no pipeline";
    // Kept alive as an object so that the recording below can try to set it.
    auto invalid = device()->createGraphicsPipeline(desc);

    auto texture = target();
    const RenderTexture* attachments[] = {texture.get()};
    RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device()->createFramebuffer(fbDesc);
    const float colour[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    const float other[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    runOnce([&](RenderCommandList& list) {
        barrier(list, texture.get(), RenderTextureLayout::COLOR_WRITE);
        list.setFramebuffer(framebuffer.get());
        // Grey is used by none of the draws, so a grey pixel in the result means that nothing was
        // drawn there.
        list.clearColor(0, {0.5f, 0.5f, 0.5f, 1.0f});
        const RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        const RenderRect scissor{0, 0, int(Size), int(Size)};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
        list.setGraphicsPipelineLayout(layout.get());
        list.setPipeline(pipeline.get());
        // The first draw is yellow and the last one cyan, so the final colour tells which draw
        // came through.
        list.setGraphicsPushConstants(0, other);
        list.drawInstanced(3, 1, 0, 0);
        list.setPipeline(invalid.get()); // never bound: the draw below is dropped
        list.setGraphicsPushConstants(0, other);
        list.drawInstanced(3, 1, 0, 0);
        // The valid pipeline has to be bound again after the invalid one. If the list took it as
        // still set and kept dropping draws, the target would stay yellow from the first draw.
        list.setPipeline(pipeline.get());
        list.setGraphicsPushConstants(0, colour);
        list.drawInstanced(3, 1, 0, 0);
        barrier(list, texture.get(), RenderTextureLayout::COPY_SOURCE);
    });
    const auto pixels = readTexture(texture.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size);
    // This is the pixel at x 3, y 10; the next check takes the bottom right corner, the one
    // farthest from where the triangle starts.
    EXPECT_EQ(pixels[Size * 10 + 3], rgba(0, 255, 255, 255)) << "the last draw's push constants";
    EXPECT_EQ(pixels[Size * Size - 1], rgba(0, 255, 255, 255)) << "the triangle covers the target";
}

TEST_F(D3D12Drawing, TimestampsResolveInOrderIntoTheirOwnBytes) {
    auto pool = device()->createQueryPool(4);
    ASSERT_TRUE(pool->isValid());
    EXPECT_EQ(pool->getCount(), 4u);
    auto texture = target();
    const RenderTexture* attachments[] = {texture.get()};
    RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device()->createFramebuffer(fbDesc);
    // The cast reaches the pool's own readback buffer, so the raw ticks can be seen before the
    // pool converts them.
    RenderBuffer* readback = static_cast<D3D12QueryPool*>(pool.get())->readbackBuffer.get();
    // A fill pattern that marks slots the GPU has not written; it must be in the buffer before the
    // commands run.
    constexpr std::uint64_t untouched = 0xABABABABABABABABull;
    std::uint64_t raw[4] = {untouched, untouched, untouched, untouched};
    std::memcpy(readback->map(), raw, sizeof(raw));
    readback->unmap();
    runOnce([&](RenderCommandList& list) {
        // Query 3 is written before query 1, so recording order and index order differ, and the
        // clear between them gives the GPU some work.
        list.writeTimestamp(pool.get(), 3);
        barrier(list, texture.get(), RenderTextureLayout::COLOR_WRITE);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, {1, 1, 1, 1});
        list.writeTimestamp(pool.get(), 1);
    });
    std::memcpy(raw, readback->map(), sizeof(raw));
    readback->unmap();
    EXPECT_NE(raw[3], untouched) << "query 3 lands in bytes 24 to 31";
    // Queries 0 and 2 are never written. Resolving the whole span of 0 to 3 at once would
    // overwrite the pattern in their slots.
    EXPECT_EQ(raw[0], untouched);
    EXPECT_EQ(raw[2], untouched);
    // Has to come before getResults is read: the checks below expect the converted values of this
    // run.
    pool->queryResults();
    // Equal values are accepted, because both timestamps may fall on the same tick.
    EXPECT_GE(pool->getResults()[1], pool->getResults()[3]) << "written later, read later";
    EXPECT_EQ(pool->getResults()[3], d3d12::ticksToNanoseconds(raw[3], device()->timestampFrequency));
}

} // namespace

namespace {

// The pixel position is divided by the target's side to get texture coordinates: the pixel at 16
// has its centre at 16.5, which gives about 0.52.
constexpr const char* SampledPixel = R"(
Texture2D source : register(t0);
SamplerState pointSampler : register(s0);
cbuffer Tint : register(b1) { float4 tint; };
float4 main(float4 position : SV_Position) : SV_Target {
    return source.Sample(pointSampler, position.xy / 32) + tint;
})";

TEST_F(D3D12Drawing, ADrawReadsATextureSamplerAndConstantBufferThroughDescriptorTables) {
    auto vertex = compile(FullScreenVertex, "vs_5_0");
    auto pixel = compile(SampledPixel, "ps_5_0");
    ASSERT_TRUE(vertex && pixel);
    // The order here fixes the indices used to fill the set: texture 0, sampler 1, constant buffer
    // 2. The last number of each entry is the register, and t, s and b registers are counted
    // apart, so the texture and the sampler can both be 0 while the constant buffer is b1.
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 0},
                                            {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 1}};
    const RenderDescriptorSetDesc setDesc{ranges, 3};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    layoutDesc.allowInputLayout = true;
    auto layout = device()->createPipelineLayout(layoutDesc);
    ASSERT_TRUE(layout->isValid());
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertex.get();
    desc.pixelShader = pixel.get();
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = RenderCullMode::NONE;
    desc.depthClipEnabled = true;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetBlend[0].renderTargetWriteMask = RenderColorWriteEnable::ALL;
    auto pipeline = device()->createGraphicsPipeline(desc);
    ASSERT_TRUE(pipeline->isValid());

    // A 4 x 4 source of one colour, uploaded through a placed footprint with 256-byte rows.
    auto source = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    // Direct3D 12 wants the rows of a buffer-to-texture copy to start 256 bytes apart, so four
    // rows need 1024 bytes although each holds only 16 bytes of texels.
    auto upload = device()->createBuffer(bufferDesc(256 * 4, RenderHeapType::UPLOAD));
    auto* texels = static_cast<std::uint32_t*>(upload->map());
    ASSERT_NE(texels, nullptr);
    for (int row = 0; row < 4; row++) {
        for (int x = 0; x < 4; x++) {
            // A row step of 64 texels of 4 bytes is 256 bytes, so row 3 starts at texel 192, which
            // is byte 768.
            texels[row * 64 + x] = rgba(0, 128, 255, 255);
        }
    }
    upload->unmap();
    // 256 bytes is the size step for constant buffer views, even though the shader reads only the
    // 16 bytes of tint.
    auto constants = device()->createBuffer(bufferDesc(256, RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT));
    const float tint[4] = {0.2f, 0.0f, 0.0f, 0.0f};
    std::memcpy(constants->map(), tint, sizeof(tint));
    constants->unmap();
    RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = RenderFilter::NEAREST;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = RenderTextureAddressMode::CLAMP;
    samplerDesc.maxLOD = 1000.0f;
    auto sampler = device()->createSampler(samplerDesc);
    auto set = device()->createDescriptorSet(setDesc);
    set->setTexture(0, source.get(), RenderTextureLayout::SHADER_READ);
    set->setSampler(1, sampler.get());
    set->setBuffer(2, constants.get(), 16);

    auto texture = target();
    const RenderTexture* attachments[] = {texture.get()};
    RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device()->createFramebuffer(fbDesc);
    runOnce([&](RenderCommandList& list) {
        RenderTextureBarrier toCopy{source.get(), RenderTextureLayout::COPY_DEST};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        // The closing 64 is the row width in texels and must match the step used when the texels
        // were written; with 4 the copy would read the gaps between the rows.
        list.copyTextureRegion(
            RenderTextureCopyLocation::Subresource(source.get()),
            RenderTextureCopyLocation::PlacedFootprint(upload.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4, 1, 64));
        // The source was last a copy destination, so it must change to SHADER_READ, the layout it
        // was given in the set, before the draw samples it.
        barrier(list, source.get(), RenderTextureLayout::SHADER_READ);
        barrier(list, texture.get(), RenderTextureLayout::COLOR_WRITE);
        list.setFramebuffer(framebuffer.get());
        const RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        const RenderRect scissor{0, 0, int(Size), int(Size)};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
        list.setGraphicsPipelineLayout(layout.get());
        list.setPipeline(pipeline.get());
        // Set after the pipeline layout, because the root signature decides which root parameters
        // the set's tables go to.
        list.setGraphicsDescriptorSet(set.get(), 0);
        list.drawInstanced(3, 1, 0, 0);
        barrier(list, texture.get(), RenderTextureLayout::COPY_SOURCE);
    });
    const auto pixels = readTexture(texture.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size);
    // Red is 0 plus 0.2, and 0.2 times 255 is 51. The other channels have a tint of 0 and show the
    // texel unchanged, so a wrong texture or a wrong buffer each shows up in its own channel.
    EXPECT_EQ(pixels[Size * 16 + 16], rgba(51, 128, 255, 255)) << "texel plus the constant buffer's tint";
}

} // namespace

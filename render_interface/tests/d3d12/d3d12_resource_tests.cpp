// Buffers through upload and readback heaps, placement in our own heaps, pools, texture formats
// and views, and barrier state kept on resources.
#include "d3d12_fixture.h"

#include <cstring>

using namespace facet;
using namespace facet_d3d12_testing;

namespace {

class D3D12Resources : public D3D12Test {};

TEST_F(D3D12Resources, ABufferRoundTripsThroughUploadDefaultAndReadbackHeaps) {
    constexpr std::uint64_t size = 4096;
    auto upload = device()->createBuffer(bufferDesc(size, RenderHeapType::UPLOAD));
    auto gpu = device()->createBuffer(bufferDesc(size, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE));
    auto readback = device()->createBuffer(bufferDesc(size, RenderHeapType::READBACK));
    ASSERT_TRUE(upload->isValid() && gpu->isValid() && readback->isValid());
    EXPECT_EQ(static_cast<D3D12Buffer*>(upload.get())->resourceStates, 0xAC3u);
    EXPECT_EQ(static_cast<D3D12Buffer*>(readback.get())->resourceStates, 0x400u);
    EXPECT_NE(gpu->getDeviceAddress(), 0u);

    auto* bytes = static_cast<std::uint8_t*>(upload->map());
    ASSERT_NE(bytes, nullptr);
    for (std::uint64_t i = 0; i < size; i++) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    upload->unmap();
    runOnce([&](RenderCommandList& list) {
        RenderBufferBarrier toDest{gpu.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::COPY, &toDest, 1, nullptr, 0);
        list.copyBufferRegion({gpu.get(), 256}, {upload.get(), 0}, size - 256);
        RenderBufferBarrier toSource{gpu.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &toSource, 1, nullptr, 0);
        list.copyBuffer(readback.get(), gpu.get());
    });
    EXPECT_EQ(static_cast<D3D12Buffer*>(gpu.get())->resourceStates, d3d12::State::COPY_SOURCE);
    const RenderRange all{0, size};
    const auto* back = static_cast<const std::uint8_t*>(readback->map(0, &all));
    ASSERT_NE(back, nullptr);
    for (std::uint64_t i = 256; i < size; i++) {
        ASSERT_EQ(back[i], static_cast<std::uint8_t>((i - 256) * 7 + 3)) << "byte " << i;
    }
    readback->unmap();
}

TEST_F(D3D12Resources, SmallResourcesShareHeapsAndCommittedOnesTakeNone) {
    D3D12MemoryAllocator& memory = *device()->memoryAllocator;
    std::vector<std::unique_ptr<RenderBuffer>> buffers;
    buffers.push_back(device()->createBuffer(bufferDesc(1024, RenderHeapType::DEFAULT)));
    const std::uint32_t heaps = memory.heapCount();
    for (int i = 0; i < 8; i++) {
        buffers.push_back(device()->createBuffer(bufferDesc(64 * 1024, RenderHeapType::DEFAULT)));
    }
    EXPECT_EQ(memory.heapCount(), heaps) << "placed in the heap already made";
    RenderBufferDesc committed = bufferDesc(64 * 1024, RenderHeapType::DEFAULT);
    committed.committed = true;
    buffers.push_back(device()->createBuffer(committed));
    RenderTextureDesc multisampled = texture2D(16, 16, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    multisampled.multisampling.sampleCount = 4;
    auto msaa = device()->createTexture(multisampled);
    EXPECT_TRUE(msaa->isValid());
    EXPECT_EQ(memory.heapCount(), heaps) << "committed resources have heaps of their own";
    for (const auto& b : buffers) {
        EXPECT_TRUE(b->isValid());
    }
    EXPECT_EQ(static_cast<D3D12Buffer*>(buffers.back().get())->allocation.block, nullptr);
    EXPECT_NE(static_cast<D3D12Buffer*>(buffers.front().get())->allocation.block, nullptr);
}

TEST_F(D3D12Resources, PoolsPlaceInTheirOwnHeaps) {
    RenderPoolDesc linearDesc;
    linearDesc.heapType = RenderHeapType::UPLOAD;
    linearDesc.useLinearAlgorithm = true;
    linearDesc.allowOnlyBuffers = true;
    auto pool = device()->createPool(linearDesc);
    ASSERT_TRUE(pool->isValid());
    auto a = pool->createBuffer(bufferDesc(1000, RenderHeapType::UPLOAD));
    auto b = pool->createBuffer(bufferDesc(1000, RenderHeapType::UPLOAD));
    ASSERT_TRUE(a->isValid() && b->isValid());
    const auto& allocA = static_cast<D3D12Buffer*>(a.get())->allocation;
    const auto& allocB = static_cast<D3D12Buffer*>(b.get())->allocation;
    EXPECT_EQ(allocA.block, allocB.block);
    EXPECT_GT(allocB.offset, allocA.offset) << "linear placement";
    std::memset(a->map(), 0x11, 1000);
    a->unmap();

    testing::internal::CaptureStderr();
    auto texture = pool->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CreateResource failed with error code 0x80070057."),
              std::string::npos);
    EXPECT_FALSE(texture->isValid()) << "a buffers-only pool refuses textures";
}

TEST_F(D3D12Resources, TheUnifiedMemoryUploadPoolUsesCustomUploadHeapProperties) {
    // The pool a UMA device keeps for GPU-upload buffers, made here on any adapter.
    RenderPoolDesc desc;
    desc.heapType = RenderHeapType::GPU_UPLOAD;
    D3D12Pool pool(device(), desc, true);
    ASSERT_TRUE(pool.isValid());
    EXPECT_EQ(pool.memoryPool->properties.Type, D3D12_HEAP_TYPE_CUSTOM);
    EXPECT_NE(pool.memoryPool->properties.CPUPageProperty, D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE);
    auto buffer = pool.createBuffer(bufferDesc(256, RenderHeapType::GPU_UPLOAD));
    ASSERT_TRUE(buffer->isValid());
    auto* bytes = static_cast<std::uint8_t*>(buffer->map());
    ASSERT_NE(bytes, nullptr) << "host-visible";
    bytes[255] = 0x7E;
    buffer->unmap();
    EXPECT_EQ(device()->getCapabilities().uma, device()->emulateGpuUploadHeap);
    EXPECT_EQ(device()->umaUploadPool != nullptr, device()->emulateGpuUploadHeap);
}

TEST_F(D3D12Resources, DepthStencilFormatsViewsAndBarrierStates) {
    auto depth =
        device()->createTexture(texture2D(32, 32, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlag::DEPTH_TARGET));
    ASSERT_TRUE(depth->isValid());
    const D3D12_RESOURCE_DESC desc = static_cast<D3D12Texture*>(depth.get())->resource->GetDesc();
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R32G8X24_TYPELESS);
    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::D32_FLOAT_S8_UINT;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    viewDesc.mipLevels = 5;
    viewDesc.mipSlice = 0;
    viewDesc.arraySize = 1;
    auto view = depth->createTextureView(viewDesc);
    EXPECT_EQ(static_cast<D3D12TextureView*>(view.get())->format, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS);
    EXPECT_EQ(static_cast<D3D12TextureView*>(view.get())->range.mipLevels, 1u);

    // A framebuffer with only the depth attachment takes its size from it and holds no target.
    RenderFramebufferDesc fbDesc;
    fbDesc.depthAttachment = depth.get();
    auto framebuffer = device()->createFramebuffer(fbDesc);
    EXPECT_TRUE(framebuffer->isValid());
    EXPECT_EQ(framebuffer->getWidth(), 32u);
    EXPECT_TRUE(static_cast<D3D12Framebuffer*>(framebuffer.get())->colorHandleSlots.empty());
    EXPECT_EQ(framebuffer->getColorAttachment(0), nullptr);

    auto colour = device()->createTexture(texture2D(
        8, 8, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET | RenderTextureFlag::UNORDERED_ACCESS));
    auto* d3dColour = static_cast<D3D12Texture*>(colour.get());
    const RenderTexture* colours[] = {colour.get()};
    RenderFramebufferDesc colourDesc;
    colourDesc.colorAttachments = colours;
    colourDesc.colorAttachmentsCount = 1;
    auto colourFramebuffer = device()->createFramebuffer(colourDesc);
    EXPECT_EQ(colourFramebuffer->getColorAttachment(0), colour.get());
    EXPECT_EQ(colourFramebuffer->getColorAttachment(1), nullptr);
    auto copyQueue = device()->createCommandQueue(RenderCommandListType::COPY);
    auto copyList = copyQueue->createCommandList();
    copyList->begin();
    RenderTextureBarrier toCopy{colour.get(), RenderTextureLayout::COPY_DEST};
    copyList->barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
    copyList->end();
    EXPECT_EQ(d3dColour->resourceStates, d3d12::State::COPY_DEST) << "a copy queue records nothing but keeps the state";
    EXPECT_EQ(d3dColour->layout, RenderTextureLayout::COPY_DEST);
    runOnce([&](RenderCommandList& list) {
        // Starts from the state the copy list left, so the transition is from copy-dest.
        RenderTextureBarrier read{colour.get(), RenderTextureLayout::SHADER_READ};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &read, 1);
        list.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, &read, 1);
        RenderTextureBarrier general{colour.get(), RenderTextureLayout::GENERAL};
        list.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, &general, 1);
        list.barriers(RenderBarrierStage::COMPUTE, nullptr, 0, &general, 1);
    });
    EXPECT_EQ(d3dColour->resourceStates, d3d12::State::UNORDERED_ACCESS);
    EXPECT_FALSE(device()->isDeviceLost());
}

TEST_F(D3D12Resources, SamplersAndDescriptorWritesOfEveryKind) {
    RenderSamplerDesc samplerDesc;
    samplerDesc.anisotropyEnabled = true;
    samplerDesc.maxAnisotropy = 4;
    samplerDesc.borderColor = static_cast<RenderBorderColor>(7);
    auto sampler = device()->createSampler(samplerDesc);
    const auto& d = static_cast<D3D12Sampler*>(sampler.get())->samplerDesc;
    EXPECT_EQ(d.Filter, D3D12_FILTER_ANISOTROPIC);
    EXPECT_EQ(d.BorderColor[3], 0.0f);

    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                            {RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 1},
                                            {RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 2},
                                            {RenderDescriptorRangeType::FORMATTED_BUFFER, 1, 3},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 4},
                                            {RenderDescriptorRangeType::TEXTURE, 2, 5}};
    auto set = device()->createDescriptorSet({ranges, 6});
    ASSERT_TRUE(set->isValid());
    auto buffer = device()->createBuffer(
        bufferDesc(1024, RenderHeapType::DEFAULT,
                   RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS | RenderBufferFlag::FORMATTED));
    const RenderBufferStructuredView structured{16, 10};
    auto formatted = buffer->createBufferFormattedView(RenderFormat::R32_UINT);
    set->setBuffer(0, buffer.get(), 100);
    set->setBuffer(1, buffer.get(), 0, &structured); // the rest after element 10, not past the end
    set->setBuffer(2, buffer.get());
    set->setBuffer(3, buffer.get(), 0, nullptr, formatted.get());
    set->setSampler(4, sampler.get());
    set->setSampler(5, sampler.get()); // a texture entry: not written as a sampler
    set->setTexture(5, nullptr, RenderTextureLayout::SHADER_READ);
    set->setTexture(7, nullptr, RenderTextureLayout::SHADER_READ); // past the set: ignored
    EXPECT_FALSE(device()->isDeviceLost());
}

} // namespace

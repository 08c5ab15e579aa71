// Buffers, pools, textures, views, samplers and descriptor sets on the software driver.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_descriptors.h"
#include "vulkan_device.h"
#include "vulkan_presentation.h"
#include "vulkan_resources.h"

#include <cstring>
#include <numeric>
#include <vector>

using namespace facet;
using facet_testing::GpuTest;

namespace {

// Drives buffers, pools, textures, views, framebuffers, descriptor sets and pipeline layouts
// through the public render interface, then casts the results to their Vulkan classes to check the
// state behind them. Byte checks write a known pattern through map(), and reach default-heap
// memory through copy commands recorded in runOnce. Memory sharing is judged by the allocator's
// count of device memory objects before and after. Requests that are refused must give an invalid
// object or an ignored call, often with a message on stderr, and several tests capture that output
// to check it.
VulkanMemoryAllocator& allocatorOf(RenderDevice* device) {
    return *static_cast<VulkanDevice*>(device)->allocator;
}

// Byte i is seed + 7i modulo 256, so seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256
// neighbouring bytes all differ, and a copy shifted by less than that shows up.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

TEST_F(GpuTest, HostHeapsMapAndRoundTripBytes) {
    // The default heap is left out because the CPU reaches it through copies, as the next test
    // does.
    for (RenderHeapType heap : {RenderHeapType::UPLOAD, RenderHeapType::READBACK, RenderHeapType::GPU_UPLOAD}) {
        auto buffer = device()->createBuffer(bufferDesc(256, heap, RenderBufferFlag::CONSTANT));
        ASSERT_TRUE(buffer->isValid());
        // Seeding with the heap number gives each heap different data, so bytes left over from an
        // earlier pass cannot match.
        const auto bytes = pattern(256, static_cast<std::uint8_t>(heap));
        void* mapped = buffer->map();
        ASSERT_NE(mapped, nullptr) << "heap " << int(heap);
        std::memcpy(mapped, bytes.data(), bytes.size());
        buffer->unmap();
        // The contents must survive an unmap and a second map, which needs an unmap of its own.
        EXPECT_EQ(std::memcmp(buffer->map(), bytes.data(), bytes.size()), 0) << "heap " << int(heap);
        buffer->unmap();
        EXPECT_NE(buffer->getDeviceAddress(), 0u) << "constant buffers carry device addresses";
    }
}

TEST_F(GpuTest, DefaultHeapRoundTripsThroughCopies) {
    auto upload = device()->createBuffer(bufferDesc(512, RenderHeapType::UPLOAD));
    auto gpu = device()->createBuffer(bufferDesc(512, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX));
    auto readback = device()->createBuffer(bufferDesc(512, RenderHeapType::READBACK));
    const auto bytes = pattern(512, 3);
    std::memcpy(upload->map(), bytes.data(), bytes.size());
    upload->unmap();
    runOnce([&](RenderCommandList& list) {
        list.copyBufferRegion({gpu.get(), 0}, {upload.get(), 0}, 512);
        // Without this barrier the second copy could read the buffer before the first has finished
        // writing it.
        RenderBufferBarrier barrier{gpu.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
        // Equal non-zero offsets on both sides test that offsets are honoured; 100 + 412 = 512
        // ends exactly at the buffer's end. Readback bytes 0 to 99 are never written, so the
        // comparison starts at 100.
        list.copyBufferRegion({readback.get(), 100}, {gpu.get(), 100}, 412);
    });
    const auto* result = static_cast<const std::uint8_t*>(readback->map());
    EXPECT_EQ(std::memcmp(result + 100, bytes.data() + 100, 412), 0);
    readback->unmap();
}

TEST_F(GpuTest, SmallBuffersShareMemoryBlocks) {
    // Vulkan limits how many device memory objects may exist at once, so small buffers have to
    // share them. The count is taken as a baseline because the device may already hold some.
    const std::uint32_t before = allocatorOf(device()).deviceMemoryCount();
    std::vector<std::unique_ptr<RenderBuffer>> buffers;
    for (int i = 0; i < 200; i++) {
        buffers.push_back(device()->createBuffer(bufferDesc(4096, RenderHeapType::UPLOAD)));
        ASSERT_TRUE(buffers.back()->isValid());
    }
    // 200 buffers of 4096 bytes come to 819,200 bytes, which may add at most one block. Fewer is
    // fine too, since a block that already exists may have room.
    EXPECT_LE(allocatorOf(device()).deviceMemoryCount(), before + 1);
    auto committed = device()->createBuffer([] {
        auto desc = bufferDesc(4096, RenderHeapType::UPLOAD);
        desc.committed = true;
        return desc;
    }());
    EXPECT_LE(allocatorOf(device()).deviceMemoryCount(), before + 2) << "a committed buffer has memory of its own";
    // A block can go back only when nothing in it is live, so all the buffers are dropped before
    // the count is compared.
    buffers.clear();
    committed.reset();
    EXPECT_EQ(allocatorOf(device()).deviceMemoryCount(), before) << "freed blocks go back";
}

TEST_F(GpuTest, PoolsPlaceBuffersAndTexturesInTheirBlocks) {
    for (bool linear : {false, true}) {
        RenderPoolDesc desc;
        desc.heapType = RenderHeapType::UPLOAD;
        // With the minimum and maximum both 1, the two buffers have no choice but to share one
        // block, which makes the comparison of their memory handles certain.
        desc.minBlockCount = 1;
        desc.maxBlockCount = 1;
        desc.useLinearAlgorithm = linear;
        // The pool is declared before its buffers and so destroyed after them; the memory
        // allocator requires a pool to be empty when it goes.
        auto pool = device()->createPool(desc);
        ASSERT_TRUE(pool->isValid());
        auto* vulkanPool = static_cast<VulkanPool*>(pool.get());
        auto a = pool->createBuffer(bufferDesc(1024, RenderHeapType::UPLOAD));
        auto b = pool->createBuffer(bufferDesc(1024, RenderHeapType::UPLOAD));
        ASSERT_TRUE(a->isValid() && b->isValid());
        const auto& allocationA = static_cast<VulkanBuffer*>(a.get())->allocation;
        const auto& allocationB = static_cast<VulkanBuffer*>(b.get())->allocation;
        EXPECT_EQ(allocationA.pool, vulkanPool->vk);
        EXPECT_EQ(allocationA.memory, allocationB.memory) << "one block";
        EXPECT_NE(allocationA.offset, allocationB.offset);
        std::memset(a->map(), 0xAB, 1024);
        a->unmap();
        // Byte 1023 is the last of the buffer, so this shows that the write covered the full range
        // and outlived the unmap.
        EXPECT_EQ(static_cast<std::uint8_t*>(a->map())[1023], 0xAB);
        a->unmap();
    }
    RenderPoolDesc textureDesc;
    textureDesc.heapType = RenderHeapType::DEFAULT;
    auto texturePool = device()->createPool(textureDesc);
    auto texture = texturePool->createTexture(texture2D(8, 8, RenderFormat::R8G8B8A8_UNORM));
    ASSERT_TRUE(texture->isValid());
    // The pool handle on the allocation proves that the texture was placed in this pool and not in
    // the device's general memory.
    EXPECT_EQ(static_cast<VulkanTexture*>(texture.get())->allocation.pool,
              static_cast<VulkanPool*>(texturePool.get())->vk);
}

TEST_F(GpuTest, CubeAndArrayViewsFollowTheLayerCount) {
    auto six = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::CUBE, 6));
    auto twelve = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::CUBE, 12));
    ASSERT_TRUE(six->isValid() && twelve->isValid());
    // One description serves both textures. A count of 0xFFFFFFFF takes all remaining layers, so 6
    // layers give a single cube, while 12 give two cubes and need the cube array type.
    RenderTextureViewDesc cube;
    cube.format = RenderFormat::R8G8B8A8_UNORM;
    cube.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    cube.mipLevels = 0xFFFFFFFF;
    cube.arraySize = 0xFFFFFFFF;
    auto cubeView = six->createTextureView(cube);
    auto cubeArrayView = twelve->createTextureView(cube);
    EXPECT_EQ(static_cast<VulkanTextureView*>(cubeView.get())->viewType, VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(static_cast<VulkanTextureView*>(cubeArrayView.get())->viewType, VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    EXPECT_TRUE(cubeView->isValid() && cubeArrayView->isValid());

    RenderTextureViewDesc tail;
    tail.format = RenderFormat::R8G8B8A8_UNORM;
    tail.dimension = RenderTextureViewDimension::TEXTURE_2D;
    tail.mipLevels = 0xFFFFFFFF;
    // Starting at layer 4 of 6 leaves 2 layers. A plain 2D view covers one layer in Vulkan, so the
    // requested TEXTURE_2D becomes a 2D array view.
    tail.arrayIndex = 4;
    tail.arraySize = 0xFFFFFFFF;
    // The invalid value 7 in the last place must come out as IDENTITY, leaving alpha unchanged,
    // and must not spoil the other three components.
    tail.componentMapping = {RenderSwizzle::A, RenderSwizzle::ZERO, RenderSwizzle::ONE, static_cast<RenderSwizzle>(7)};
    auto tailView = six->createTextureView(tail);
    const auto* vulkanTail = static_cast<VulkanTextureView*>(tailView.get());
    EXPECT_EQ(vulkanTail->layerCount, 2u);
    EXPECT_EQ(vulkanTail->viewType, VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(vulkanTail->components.r, VK_COMPONENT_SWIZZLE_A);
    EXPECT_EQ(vulkanTail->components.g, VK_COMPONENT_SWIZZLE_ZERO);
    EXPECT_EQ(vulkanTail->components.b, VK_COMPONENT_SWIZZLE_ONE);
    EXPECT_EQ(vulkanTail->components.a, VK_COMPONENT_SWIZZLE_IDENTITY);
}

TEST_F(GpuTest, DepthStencilTargetsViewDepthAndBarrierBothAspects) {
    auto depth =
        device()->createTexture(texture2D(8, 8, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlag::DEPTH_TARGET));
    ASSERT_TRUE(depth->isValid());
    const auto* vulkanDepth = static_cast<VulkanTexture*>(depth.get());
    // The texture's own range names depth alone, but a barrier on a combined format has to cover
    // stencil as well, unless the device allows separate layouts. That is why barrierAspect() is
    // computed apart from this range.
    EXPECT_EQ(vulkanDepth->imageSubresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(barrierAspect(vulkanDepth->desc),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));

    RenderFramebufferDesc desc;
    desc.depthAttachment = depth.get();
    desc.depthAttachmentReadOnly = true;
    auto framebuffer = device()->createFramebuffer(desc);
    ASSERT_TRUE(framebuffer->isValid());
    const auto* vulkanFramebuffer = static_cast<VulkanFramebuffer*>(framebuffer.get());
    EXPECT_EQ(framebuffer->getWidth(), 8u) << "a depth-only framebuffer takes the depth texture's size";
    EXPECT_NE(vulkanFramebuffer->depthAttachmentView, nullptr);
    // With no colour attachments, asking for index 0 must give null and not read past an empty
    // list.
    EXPECT_EQ(framebuffer->getColorAttachment(0), nullptr);
    EXPECT_EQ(vulkanFramebuffer->depthAttachmentDescription.initialLayout,
              VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    // The "none" load operation comes from an extension, so the expected value follows the device.
    // Plain LOAD is the fallback because it also keeps the depth contents, which a read-only
    // attachment relies on.
    const bool none = static_cast<VulkanDevice*>(device())->loadStoreOpNoneSupported;
    EXPECT_EQ(vulkanFramebuffer->depthAttachmentDescription.loadOp,
              none ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD);
}

TEST_F(GpuTest, RefusedCreationsReturnInvalidObjectsAfterOneLine) {
    RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::DEFAULT;
    // A minimum above the maximum cannot be met, so pool creation is bound to fail.
    poolDesc.minBlockCount = 2;
    poolDesc.maxBlockCount = 1;
    testing::internal::CaptureStderr();
    auto pool = device()->createPool(poolDesc);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vmaCreatePool failed with error code"), std::string::npos);
    // Failure is reported through isValid(), not through a null pointer, so callers can still call
    // methods on the result.
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->isValid());

    testing::internal::CaptureStderr();
    // The invalid pool is used on purpose: it must pass the failure on as an invalid texture.
    auto texture = pool->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    const std::string textureMessage = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(texture->isValid());
    EXPECT_EQ(static_cast<VulkanTexture*>(texture.get())->imageView, VkImageView(VK_NULL_HANDLE));
    // 0xFFFFFFFE is -2 printed as unsigned 32 bits, which is VK_ERROR_OUT_OF_DEVICE_MEMORY.
    // Comparing the whole text also proves that no second message follows, for example from
    // creating a view of the absent image.
    EXPECT_EQ(textureMessage, "vmaCreateImage failed with error code 0xFFFFFFFE.\n");

    testing::internal::CaptureStderr();
    // SPIR-V is made of 4-byte words, so 3 bytes cannot be a module.
    auto shader = device()->createShader("abc", 3, "main", RenderShaderFormat::SPIRV);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vkCreateShaderModule failed"), std::string::npos);
    EXPECT_FALSE(shader->isValid());
}

TEST_F(GpuTest, DescriptorIndicesMapToBindingsAndElements) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addConstantBuffer(0);
    builder.addTexture(1, 3);
    builder.addSampler(2);
    builder.end();
    auto set = builder.create(device());
    ASSERT_TRUE(set->isValid());
    const auto* vulkanSet = static_cast<VulkanDescriptorSet*>(set.get());
    // Five descriptors come from bindings with 1, 3 and 1 elements. Both tables have one entry per
    // descriptor: the index where its binding starts, and the position of that binding. Index 3
    // has base 1, so it is element 3 - 1 = 2 of the texture binding.
    EXPECT_EQ(vulkanSet->setLayout->descriptorIndexBases, (std::vector<std::uint32_t>{0, 1, 1, 1, 4}));
    EXPECT_EQ(vulkanSet->setLayout->descriptorBindingIndices, (std::vector<std::uint32_t>{0, 1, 1, 1, 2}));
    DescriptorSlot slot;
    ASSERT_TRUE(vulkanSet->resolve(3, slot));
    // The slot holds a position in setBindings, and the binding number is read from there; the two
    // happen to be equal here.
    EXPECT_EQ(vulkanSet->setLayout->setBindings[slot.bindingIndex].binding, 1u);
    EXPECT_EQ(slot.arrayElement, 2u);
    EXPECT_FALSE(vulkanSet->resolve(5, slot)) << "past the last descriptor";
    auto texture = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    set->setTexture(3, texture.get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(99, texture.get(), RenderTextureLayout::SHADER_READ); // ignored, no write
}

TEST_F(GpuTest, BoundlessSetOfSizeZeroHoldsOneDescriptor) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addConstantBuffer(0);
    builder.addTexture(1, 8);
    // The last range becomes the boundless one, and its size comes from this call and not from the
    // 8 passed to addTexture. Size 0 is raised to 1, so index 1 is valid and index 2 is not.
    builder.end(true, 0);
    auto set = builder.create(device());
    ASSERT_TRUE(set->isValid());
    const auto* vulkanSet = static_cast<VulkanDescriptorSet*>(set.get());
    EXPECT_EQ(vulkanSet->boundlessCount, 1u);
    DescriptorSlot slot;
    EXPECT_TRUE(vulkanSet->resolve(1, slot));
    EXPECT_FALSE(vulkanSet->resolve(2, slot)) << "only one descriptor was allocated for the boundless range";
    auto texture = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    set->setTexture(1, texture.get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(5, texture.get(), RenderTextureLayout::SHADER_READ); // past the allocation: ignored

    // A new begin() must clear the earlier ranges: if the constant buffer were still there, index
    // 63 would not be element 63.
    builder.begin();
    builder.addTexture(0, 1);
    // Here the reserved 64 outweighs the declared count of 1, so indices 0 to 63 resolve and 64
    // does not.
    builder.end(true, 64);
    auto large = builder.create(device());
    const auto* vulkanLarge = static_cast<VulkanDescriptorSet*>(large.get());
    ASSERT_TRUE(vulkanLarge->resolve(63, slot)) << "the boundless range reaches its reserved size";
    EXPECT_EQ(slot.arrayElement, 63u);
    EXPECT_FALSE(vulkanLarge->resolve(64, slot));
}

TEST_F(GpuTest, StructuredViewWithoutSizeCoversTheRestOfTheBuffer) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addStructuredBuffer(0);
    builder.end();
    auto set = builder.create(device());
    auto buffer = device()->createBuffer(bufferDesc(256, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE));
    // Stride 16 times first element 4 gives the byte offset 64, and 256 - 64 leaves the range of
    // 192.
    const RenderBufferStructuredView view{16, 4};
    set->setBuffer(0, buffer.get(), 0, &view); // offset 64, range 192: valid for the validation layer
    testing::internal::CaptureStderr();
    // Element 16 starts at 16 * 16 = 256, exactly the buffer's size, so no bytes remain. Vulkan
    // accepts neither that offset nor an empty range, so the call has to stop with a message.
    const RenderBufferStructuredView pastEnd{16, 16};
    set->setBuffer(0, buffer.get(), 0, &pastEnd);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("past the end"), std::string::npos);
}

TEST_F(GpuTest, PipelineLayoutsOwnTheirSetLayouts) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    builder.addConstantBuffer(0);
    builder.end();
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addDescriptorSet(builder);
    // Adding the same builder twice must give two entries, one per set index, and not a merged
    // one.
    layoutBuilder.addDescriptorSet(builder);
    layoutBuilder.end();
    auto layout = layoutBuilder.create(device());
    auto set = builder.create(device());
    const auto* vulkanLayout = static_cast<VulkanPipelineLayout*>(layout.get());
    ASSERT_EQ(vulkanLayout->descriptorSetLayouts.size(), 2u);
    // The set built from the same builder has a layout handle of its own, so the set and the
    // pipeline layout can be destroyed in either order. Vulkan treats identically defined set
    // layouts as compatible, so such a set can still be bound with this pipeline layout.
    EXPECT_NE(vulkanLayout->descriptorSetLayouts[0]->vk, static_cast<VulkanDescriptorSet*>(set.get())->setLayout->vk);
}

} // namespace

// The interface and device on the software driver: what they report, queue placement, and a
// fence wait that times out.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_commands.h"
#include "vulkan_device.h"

using namespace facet;
using facet_testing::GpuTest;

namespace {

TEST_F(GpuTest, InterfaceAndDeviceReportTheSoftwareDriver) {
    EXPECT_EQ(renderInterface()->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
    ASSERT_FALSE(renderInterface()->getDeviceNames().empty());
    const RenderDeviceDescription& description = device()->getDescription();
    EXPECT_EQ(description.type, RenderDeviceType::CPU);
    EXPECT_EQ(description.name, renderInterface()->getDeviceNames().front());
    const RenderDeviceCapabilities& capabilities = device()->getCapabilities();
    EXPECT_TRUE(capabilities.descriptorIndexing);
    EXPECT_TRUE(capabilities.bufferDeviceAddress);
    EXPECT_TRUE(capabilities.queryPools);
    EXPECT_GT(capabilities.maxTextureSize, 0u);
    EXPECT_EQ(capabilities.preferHDR, description.dedicatedVideoMemory > (512ull << 20));
    EXPECT_NE(device()->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & RenderSampleCount::COUNT_1, 0u);
    EXPECT_FALSE(device()->isDeviceLost());
}

TEST_F(GpuTest, NullBufferExistsOnlyWithoutNullDescriptors) {
    auto* vulkanDevice = static_cast<VulkanDevice*>(device());
    EXPECT_EQ(vulkanDevice->nullBuffer != nullptr, !vulkanDevice->nullDescriptorSupported);
}

TEST_F(GpuTest, UnknownPreferredNameStillGivesTheBestDevice) {
    auto other = renderInterface()->createDevice("no such adapter");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getDescription().name, device()->getDescription().name);
}

TEST_F(GpuTest, CommandQueuesSpreadOverHardwareQueuesByLoad) {
    auto* vulkanDevice = static_cast<VulkanDevice*>(device());
    const std::uint32_t family = vulkanDevice->queueFamilyIndices[0];
    const auto hardwareQueues = vulkanDevice->queueFamilies[family].queues.size();
    ASSERT_GE(hardwareQueues, 1u);
    ASSERT_LE(hardwareQueues, 4u);
    std::vector<std::unique_ptr<RenderCommandQueue>> queues;
    for (std::size_t i = 0; i < hardwareQueues + 1; i++) {
        queues.push_back(device()->createCommandQueue(RenderCommandListType::DIRECT));
        EXPECT_TRUE(queues.back()->isValid());
    }
    // The shared fixture queue sits on hardware queue 0, so the extra one lands on the least loaded.
    std::size_t most = 0, least = SIZE_MAX;
    for (const auto& queue : vulkanDevice->queueFamilies[family].queues) {
        most = std::max(most, queue.virtualQueues.size());
        least = std::min(least, queue.virtualQueues.size());
    }
    EXPECT_LE(most - least, 1u);
    queues.clear();
    std::size_t remaining = 0;
    for (const auto& queue : vulkanDevice->queueFamilies[family].queues) {
        remaining += queue.virtualQueues.size();
    }
    EXPECT_EQ(remaining, 1u) << "destroyed queues leave their hardware queue";
}

TEST_F(GpuTest, FenceWaitThatTimesOutReportsDeviceLoss) {
    auto lonely = renderInterface()->createDevice("");
    ASSERT_NE(lonely, nullptr);
    static_cast<VulkanDevice*>(lonely.get())->fenceTimeoutNs = 1'000'000;
    auto lonelyQueue = lonely->createCommandQueue(RenderCommandListType::DIRECT);
    auto fence = lonely->createCommandFence();
    testing::internal::CaptureStderr();
    // Nothing will ever signal this fence.
    EXPECT_FALSE(lonelyQueue->waitForCommandFence(fence.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vkWaitForFences failed with error code 0x2."),
              std::string::npos);
    EXPECT_TRUE(lonely->isDeviceLost());
    EXPECT_FALSE(device()->isDeviceLost()) << "loss belongs to one device";
}

TEST_F(GpuTest, TimestampQueriesComeBackInOrder) {
    auto pool = device()->createQueryPool(2);
    ASSERT_TRUE(pool->isValid());
    EXPECT_EQ(pool->getCount(), 2u);
    runOnce([&](RenderCommandList& list) {
        list.resetQueryPool(pool.get(), 0, 2);
        list.writeTimestamp(pool.get(), 0);
        list.writeTimestamp(pool.get(), 1);
    });
    pool->queryResults();
    EXPECT_LE(pool->getResults()[0], pool->getResults()[1]);
}

} // namespace

namespace {

TEST_F(GpuTest, ByteIndexBuffersNeedTheExtension) {
    auto* vulkanDevice = static_cast<VulkanDevice*>(device());
    EXPECT_EQ(vulkanDevice->indexTypeUint8Supported,
              vulkanDevice->enabledExtensions.count(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME) != 0);
}

} // namespace

// The interface and device on the software driver: what they report, queue placement, and a
// fence waits on slow work and on a fence no submission signals.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_commands.h"
#include "vulkan_device.h"

using namespace facet;
using facet_testing::GpuTest;

namespace {

// The fixture creates its device without this test naming one, so the name check ties that default
// choice to the first entry of the interface's list.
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
    // The threshold is 512 shifted left by 20, or 536870912 bytes. The comparison is strict, so a
    // device with exactly that much dedicated memory must not prefer HDR.
    EXPECT_EQ(capabilities.preferHDR, description.dedicatedVideoMemory > (512ull << 20));
    // Supported sample counts come back as a bit mask, so the check picks out the single-sample
    // bit and ignores the others.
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

// With N hardware queues the loop adds N + 1 command queues to the fixture's own, N + 2 in total.
// For N = 4 an even spread is 2, 2, 1, 1; for N = 1 all three share the one queue.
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
    // A gap of two or more would mean a new queue was placed on a hardware queue that was not the
    // least loaded.
    EXPECT_LE(most - least, 1u);
    // Clearing the vector destroys the queues, and this must come before the recount. The one
    // entry left belongs to the fixture.
    queues.clear();
    std::size_t remaining = 0;
    for (const auto& queue : vulkanDevice->queueFamilies[family].queues) {
        remaining += queue.virtualQueues.size();
    }
    EXPECT_EQ(remaining, 1u) << "destroyed queues leave their hardware queue";
}

TEST_F(GpuTest, FenceWithoutSubmissionIsAnsweredAtOnceWithoutDeviceLoss) {
    auto fence = device()->createCommandFence();
    testing::internal::CaptureStderr();
    // Nothing will ever signal this fence: the wait must not block.
    EXPECT_FALSE(queue()->waitForCommandFence(fence.get()));
    // Fetching the captured text also ends the capture, so later messages reach the real stderr
    // again.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no submission signals this fence"), std::string::npos);
    EXPECT_FALSE(device()->isDeviceLost());
    // The fence still serves a real submission afterwards.
    const RenderCommandList* none = nullptr;
    // The list count is zero, so the null entry is never a list to run; the submission exists just
    // to signal the fence.
    queue()->executeCommandLists(&none, 0, nullptr, 0, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
}

TEST_F(GpuTest, FenceWaitOutlastingItsReportIntervalWaitsTheWorkOut) {
    // 32 copies of 32 MiB take far longer than 10 ms on the software driver.
    constexpr std::uint64_t size = 32ull << 20;
    auto source = device()->createBuffer(bufferDesc(size, RenderHeapType::UPLOAD));
    auto middle = device()->createBuffer(bufferDesc(size, RenderHeapType::DEFAULT));
    auto readback = device()->createBuffer(bufferDesc(size, RenderHeapType::READBACK));
    auto* bytes = static_cast<std::uint32_t*>(source->map());
    for (std::uint64_t i = 0; i < size / 4; i++) {
        // The product is formed in 64 bits and cut to the low 32: word 2 holds 5308871522 -
        // 4294967296 = 1013904226. The multiplier is odd, so no two words in the buffer are equal
        // and a misplaced copy shows.
        bytes[i] = std::uint32_t(i * 2654435761u);
    }
    source->unmap();
    auto list = queue()->createCommandList();
    auto fence = device()->createCommandFence();
    // The interval is in nanoseconds: 10'000'000 is 10 ms. It is a property of the device, so it
    // is put back to 10 s once the waits are over.
    facet_testing::setFenceReportInterval(device(), 10'000'000);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; round++) {
        // The second round reuses the list and the fence: legal only if the first wait really waited.
        list->begin();
        for (int i = 0; i < 16; i++) {
            // The middle buffer is written and then read in every pass of the loop. These barriers
            // order the copies, so the readback never takes data from a half-finished upload.
            RenderBufferBarrier toWrite{middle.get(), RenderBufferAccess::WRITE};
            list->barriers(RenderBarrierStage::COPY, &toWrite, 1, nullptr, 0);
            list->copyBufferRegion({middle.get(), 0}, {source.get(), 0}, size);
            RenderBufferBarrier toRead{middle.get(), RenderBufferAccess::READ};
            list->barriers(RenderBarrierStage::COPY, &toRead, 1, nullptr, 0);
            list->copyBufferRegion({readback.get(), 0}, {middle.get(), 0}, size);
        }
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    facet_testing::setFenceReportInterval(device(), 10'000'000'000ull);
    EXPECT_NE(log.find("still waiting"), std::string::npos) << "the work did not outlast the interval";
    EXPECT_FALSE(device()->isDeviceLost());
    const auto* result = static_cast<const std::uint32_t*>(readback->map());
    // A stride of 4093 samples 2050 of the 8388608 words, from the start to near the end, and
    // keeps the check quick.
    for (std::uint64_t i = 0; i < size / 4; i += 4093) {
        ASSERT_EQ(result[i], std::uint32_t(i * 2654435761u)) << i;
    }
    readback->unmap();
}

TEST_F(GpuTest, TimestampQueriesComeBackInOrder) {
    auto pool = device()->createQueryPool(2);
    ASSERT_TRUE(pool->isValid());
    EXPECT_EQ(pool->getCount(), 2u);
    runOnce([&](RenderCommandList& list) {
        // Vulkan requires a query to be reset before it is written, so the reset covers both slots
        // first.
        list.resetQueryPool(pool.get(), 0, 2);
        list.writeTimestamp(pool.get(), 0);
        list.writeTimestamp(pool.get(), 1);
    });
    pool->queryResults();
    // Equal values pass too, since both timestamps may fall on the same tick.
    EXPECT_LE(pool->getResults()[0], pool->getResults()[1]);
}

} // namespace

namespace {

TEST_F(GpuTest, ByteIndexBuffersNeedTheExtension) {
    auto* vulkanDevice = static_cast<VulkanDevice*>(device());
    // Support may be reported only together with the enabled extension, so a mismatch in either
    // direction fails.
    EXPECT_EQ(vulkanDevice->indexTypeUint8Supported,
              vulkanDevice->enabledExtensions.count(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME) != 0);
}

} // namespace

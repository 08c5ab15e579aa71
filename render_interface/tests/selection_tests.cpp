// Device scoring, queue-family choice, image counts, timestamps, barrier stages, buffer usage and
// shader-binding-table layout, on fake property lists.
#include "vulkan_commands.h"
#include "vulkan_device.h"
#include "vulkan_pipelines.h"
#include "vulkan_presentation.h"
#include "vulkan_resources.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace facet;

namespace {

// Feeds hand-built Vulkan property records and plain numbers to the selection and layout functions
// and compares what they return, so no instance, device or window is created here. Two small
// builders zero a property struct and fill in just the fields a case varies. The expected values
// also fix what callers get for empty lists, missing capabilities and ties.
VkPhysicalDeviceProperties deviceProps(const char* name, VkPhysicalDeviceType type) {
    VkPhysicalDeviceProperties properties{};
    // Copying at most one byte less than the array holds leaves the last byte at zero from the
    // initialisation, so an overlong name is cut but still terminated.
    std::strncpy(properties.deviceName, name, sizeof(properties.deviceName) - 1);
    properties.deviceType = type;
    return properties;
}

TEST(DeviceChoice, ScoresTypesAndHonoursTheName) {
    // The order matters: the integrated GPU stands before the discrete ones, so taking the first
    // entry would fail, and two equal discrete GPUs show that the earlier one wins.
    const std::vector<VkPhysicalDeviceProperties> devices = {
        deviceProps("igpu", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU),
        deviceProps("dgpu", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU),
        deviceProps("dgpu2", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), deviceProps("cpu", VK_PHYSICAL_DEVICE_TYPE_CPU)};
    EXPECT_EQ(choosePhysicalDevice(devices, ""), 1) << "the first discrete GPU, though enumerated later";
    EXPECT_EQ(choosePhysicalDevice(devices, "cpu"), 3) << "a named device wins";
    EXPECT_EQ(choosePhysicalDevice(devices, "cp"), 1) << "names match whole";
    // A device of type OTHER is never picked on its own, giving -1, yet asking for it by name
    // returns its index 0.
    const std::vector<VkPhysicalDeviceProperties> other = {deviceProps("odd", VK_PHYSICAL_DEVICE_TYPE_OTHER)};
    EXPECT_EQ(choosePhysicalDevice(other, ""), -1);
    EXPECT_EQ(choosePhysicalDevice(other, "odd"), 0);
    EXPECT_EQ(choosePhysicalDevice({}, ""), -1);
}

VkQueueFamilyProperties family(VkQueueFlags flags, std::uint32_t count = 1) {
    VkQueueFamilyProperties properties{};
    properties.queueFlags = flags;
    properties.queueCount = count;
    return properties;
}

// The result holds family indices in the order graphics, compute, transfer.
TEST(QueueFamilyChoice, PicksTheMostSpecialisedFamilies) {
    const VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT, C = VK_QUEUE_COMPUTE_BIT, T = VK_QUEUE_TRANSFER_BIT,
                       S = VK_QUEUE_SPARSE_BINDING_BIT;
    // Family 0 could serve all three, but compute goes to family 1 and transfer to family 2, which
    // carry fewer other capabilities.
    EXPECT_EQ(chooseQueueFamilies({family(G | C | T | S), family(C | T), family(T)}),
              (std::array<std::uint32_t, 3>{0, 1, 2}));
    EXPECT_EQ(chooseQueueFamilies({family(G | C | T, 16)}), (std::array<std::uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(chooseQueueFamilies({family(G | C | T), family(C | T, 1), family(C | T, 2)}),
              (std::array<std::uint32_t, 3>{0, 2, 2}))
        << "more queues win a tie";
    // The previous case with the last two families swapped: compute takes 1 for its two queues,
    // then transfer moves on to the unused 2 despite its single queue. Before, both ended on 2, so
    // the order of the list affects the result.
    EXPECT_EQ(chooseQueueFamilies({family(G | C | T), family(C | T, 2), family(C | T, 1)}),
              (std::array<std::uint32_t, 3>{0, 1, 2}))
        << "an unused family wins a tie against a used one";
    // A caller cannot tell this 0 from a real match: family 0 has no graphics or compute bit here.
    EXPECT_EQ(chooseQueueFamilies({family(T)}), (std::array<std::uint32_t, 3>{0, 0, 0})) << "nothing qualifies: 0";
}

TEST(SwapChainImageCount, ClampsToTheSurfaceLimits) {
    EXPECT_EQ(clampImageCount(1, 2, 3), 2u);
    EXPECT_EQ(clampImageCount(3, 2, 3), 3u);
    EXPECT_EQ(clampImageCount(8, 2, 3), 3u);
    // Vulkan reports a maximum of 0 for "unlimited"; clamping to it literally would turn 3 into 0.
    EXPECT_EQ(clampImageCount(3, 2, 0), 3u) << "no maximum means no upper limit";
    EXPECT_EQ(clampImageCount(1, 2, 0), 2u);
}

TEST(Timestamps, ConvertAtFullWidth) {
    EXPECT_EQ(timestampToNanoseconds(12345, 1.0f), 12345u);
    EXPECT_EQ(timestampToNanoseconds(1000, 0.5f), 500u);
    // 2^40 ticks of 40 ns make about 4.4e13 ns, which needs 46 bits, so any 32-bit step in the
    // conversion would show.
    EXPECT_EQ(timestampToNanoseconds(1ull << 40, 40.0f), 40ull << 40);
}

TEST(BarrierStages, FollowTheDeviceCapabilities) {
    // The two flags stand for geometry shader and ray tracing support. Vulkan forbids naming a
    // stage whose feature is not enabled, hence the checks for absent bits below.
    EXPECT_EQ(barrierStageMask(RenderBarrierStage::COPY, false, false),
              VkPipelineStageFlags(VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT));
    EXPECT_NE(barrierStageMask(RenderBarrierStage::COMPUTE, false, true) & VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR,
              0u);
    EXPECT_EQ(
        barrierStageMask(RenderBarrierStage::COMPUTE, false, false) & VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR, 0u);
    EXPECT_NE(barrierStageMask(RenderBarrierStage::GRAPHICS, true, false) & VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT, 0u);
    EXPECT_EQ(barrierStageMask(RenderBarrierStage::GRAPHICS, false, false) & VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT, 0u);
    EXPECT_EQ(barrierStageMask(0, true, true), 0u);
}

TEST(BufferUsage, DerivesFromFlagsAndHeap) {
    RenderBufferDesc desc;
    desc.heapType = RenderHeapType::DEFAULT;
    desc.flags = RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS | RenderBufferFlag::VERTEX;
    // Storage and unordered access share one Vulkan bit. The comparison is exact, so it also shows
    // that no device address bit is added here although the second argument is true.
    EXPECT_EQ(bufferUsage(desc, true),
              VkBufferUsageFlags(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                                 VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    desc.flags = RenderBufferFlag::FORMATTED | RenderBufferFlag::STORAGE;
    EXPECT_NE(bufferUsage(desc, false) & VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT, 0u);
    EXPECT_NE(bufferUsage(desc, false) & VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT, 0u);
    desc.flags = RenderBufferFlag::CONSTANT;
    desc.heapType = RenderHeapType::UPLOAD;
    EXPECT_NE(bufferUsage(desc, true) & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT, 0u);
    EXPECT_EQ(bufferUsage(desc, false) & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT, 0u);
    // Unlike the default-heap buffer above, this upload buffer is no transfer destination.
    EXPECT_EQ(bufferUsage(desc, false) & VK_BUFFER_USAGE_TRANSFER_DST_BIT, 0u);
}

TEST(SampleLocations, SpreadOverTheDeviceRange) {
    // The 16 steps from -8 to 7 must reach both ends of the range; 0.9375 is 15/16, so an even
    // spread moves 1/16 per step.
    EXPECT_FLOAT_EQ(sampleLocationCoordinate(-8, 0.0f, 0.9375f), 0.0f);
    EXPECT_FLOAT_EQ(sampleLocationCoordinate(7, 0.0f, 0.9375f), 0.9375f);
}

TEST(ShaderBindingTable, LaysOutRegionsByAlignedStride) {
    // Four 32-byte handles, each filled with its index plus one, so a copied handle is
    // recognisable from one byte and differs from zero padding.
    std::vector<std::uint8_t> handles(32 * 4);
    for (std::size_t i = 0; i < handles.size(); i++)
        handles[i] = static_cast<std::uint8_t>(i / 32 + 1);
    const std::uint32_t rayGen[] = {0}, miss[] = {1, 2}, hit[] = {3};
    RenderShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    groups.miss = {miss, 2};
    groups.hitGroup = {hit, 1};
    RenderShaderBindingTableInfo info;
    // The 64-byte alignment sets the spacing: 32-byte handles lie 64 apart. Ray generation takes
    // bytes 0 to 63, two miss records 64 to 191 and the hit group 192 to 255, 256 in total.
    layoutShaderBindingTable(info, groups, handles.data(), 4, 32, 32, 64);
    EXPECT_EQ(info.groups.rayGen.offset, 0u);
    EXPECT_EQ(info.groups.miss.offset, 64u);
    EXPECT_EQ(info.groups.hitGroup.offset, 192u);
    EXPECT_EQ(info.groups.miss.size, 128u);
    EXPECT_EQ(info.groups.hitGroup.stride, 64u);
    EXPECT_EQ(info.groups.callable.size, 0u);
    EXPECT_EQ(info.tableBufferData.size(), 256u);
    EXPECT_EQ(info.tableBufferData[128], 3) << "second miss program holds handle 2";
    EXPECT_EQ(info.tableBufferData[192], 4);

    // The same info is laid out again, so the miss offset and stride of 64 left from the first
    // call must be reset to 0.
    groups.miss = {};
    layoutShaderBindingTable(info, groups, handles.data(), 4, 32, 32, 64);
    EXPECT_EQ(info.groups.miss.offset, 0u);
    EXPECT_EQ(info.groups.miss.stride, 0u);
    EXPECT_EQ(info.groups.hitGroup.offset, 64u) << "hit groups follow ray generation directly";
}

} // namespace

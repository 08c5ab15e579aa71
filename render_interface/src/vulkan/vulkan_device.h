// The Vulkan interface (instance, device names), the device (physical-device choice, extension
// and feature negotiation, queue families, allocator, capabilities) and memory pools.
#pragma once

#include "vulkan_common.h"
#include "vulkan_memory.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace facet {

class VulkanCommandQueue;

struct VulkanQueue {
    VkQueue vk = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex; // serialises submission and presentation; made on first use
    std::set<VulkanCommandQueue*> virtualQueues;
};

struct VulkanQueueFamily {
    std::vector<VulkanQueue> queues;
};

// The chosen device's index, or -1: the named device when present, else the best type
// (discrete 4, integrated 3, virtual 2, CPU 1), the first of equals winning.
int choosePhysicalDevice(const std::vector<VkPhysicalDeviceProperties>& devices, const std::string& preferredName);

// Family indices of the graphics, compute and copy queues: the most specialised family that
// has the needed bits, ties going to more queues or to a family not yet used.
std::array<std::uint32_t, 3> chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families);

// Lays out a shader binding table from the pipeline's group handles.
void layoutShaderBindingTable(RenderShaderBindingTableInfo& tableInfo, const RenderShaderBindingGroups& groups,
                              const std::uint8_t* handles, std::uint32_t handleCount, std::uint32_t handleSize,
                              std::uint32_t handleAlignment, std::uint32_t baseAlignment);

// Image count for a swap chain: `wanted` clamped into the surface's limits, a maximum of 0
// meaning no upper limit.
std::uint32_t clampImageCount(std::uint32_t wanted, std::uint32_t minImageCount, std::uint32_t maxImageCount);

class VulkanInterface : public RenderInterface {
public:
    VulkanInterface();
    ~VulkanInterface() override;
    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    bool isValid() const override { return instance != VK_NULL_HANDLE; }

    VkInstance instance = VK_NULL_HANDLE;
    VkApplicationInfo appInfo{};
    RenderInterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
};

class VulkanDevice : public RenderDevice {
public:
    VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo, const RenderBottomLevelASMesh* meshes,
                                   std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance* instances,
                                std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets,
                                   std::uint32_t descriptorSetCount) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription& getDescription() const override { return description; }
    std::uint32_t getSampleCountsSupported(RenderFormat format) const override;
    bool isDeviceLost() const override { return deviceLost.load(); }
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    // Records a device loss seen by any object of this device.
    void markDeviceLost() { deviceLost.store(true); }

    VkDevice vk = VK_NULL_HANDLE;
    VulkanInterface* renderInterface = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties physicalDeviceProperties{};
    std::unique_ptr<VulkanMemoryAllocator> allocator;
    std::array<std::uint32_t, 3> queueFamilyIndices{};
    std::vector<VulkanQueueFamily> queueFamilies;
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rtPipelineProperties{};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties{};
    std::unique_ptr<RenderBuffer> nullBuffer;
    bool loadStoreOpNoneSupported = false;
    bool nullDescriptorSupported = false;
    bool indexTypeUint8Supported = false;
    std::set<std::string> enabledExtensions;
    // A fence wait that outlasts this reports it once and goes on waiting, reporting again after
    // each further interval: slow work on a busy machine is not a lost device.
    std::uint64_t fenceReportIntervalNs = 10'000'000'000ull;

private:
    std::atomic<bool> deviceLost{false};
};

class VulkanPool : public RenderPool {
public:
    VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc);
    ~VulkanPool() override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    bool isValid() const override { return vk != nullptr; }

    MemoryPool* vk = nullptr;
    VulkanDevice* device = nullptr;
};

} // namespace facet

// Vulkan buffers, formatted buffer views, textures, texture views, samplers and acceleration
// structures, with their memory from the back end's allocator.
#pragma once

#include "vulkan_common.h"
#include "vulkan_memory.h"

namespace facet {

class VulkanDevice;
class VulkanPool;

// Vulkan usage of a buffer description on a device with or without buffer device addresses.
VkBufferUsageFlags bufferUsage(const RenderBufferDesc& desc, bool bufferDeviceAddress);
// Aspect for barriers and copies: depth and stencil only for D32_FLOAT_S8_UINT depth targets.
VkImageAspectFlags barrierAspect(const RenderTextureDesc& desc);

class VulkanBuffer : public RenderBuffer {
public:
    VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;
    void* map(std::uint32_t subresource, const RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const std::string& name) override {}
    std::uint64_t getDeviceAddress() const override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkBuffer vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    MemoryAllocation allocation;
    RenderBufferDesc desc;
    VkBufferUsageFlags usage = 0;
    std::uint32_t barrierStages = 0;
};

class VulkanBufferFormattedView : public RenderBufferFormattedView {
public:
    VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkBufferView vk = VK_NULL_HANDLE;
    VulkanBuffer* buffer = nullptr;
};

class VulkanTexture : public RenderTexture {
public:
    // A swap-chain image: borrowed, no memory of its own; the swap chain fills the fields.
    VulkanTexture() = default;
    VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc);
    ~VulkanTexture() override;
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const std::string& name) override {}
    bool isValid() const override { return vk != VK_NULL_HANDLE && imageView != VK_NULL_HANDLE; }
    // Creates the whole-resource view; prints and leaves it null on failure.
    void createDefaultView(VkImageViewType viewType);
    void releaseDefaultView();

    VkImage vk = VK_NULL_HANDLE;
    VkImageView imageView = VK_NULL_HANDLE;
    VkFormat imageFormat = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange imageSubresourceRange{};
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    MemoryAllocation allocation;
    RenderTextureLayout textureLayout = RenderTextureLayout::UNKNOWN;
    std::uint32_t barrierStages = 0;
    bool ownsImage = false;
    RenderTextureDesc desc;
};

class VulkanTextureView : public RenderTextureView {
public:
    VulkanTextureView(VulkanTexture* texture, const RenderTextureViewDesc& desc);
    ~VulkanTextureView() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkImageView vk = VK_NULL_HANDLE;
    VulkanTexture* texture = nullptr;
    RenderTextureViewDesc desc;
    VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D;
    std::uint32_t layerCount = 0;
    std::uint32_t mipCount = 0;
    VkComponentMapping components{};
};

class VulkanSampler : public RenderSampler {
public:
    VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc);
    ~VulkanSampler() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkSampler vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
};

class VulkanAccelerationStructure : public RenderAccelerationStructure {
public:
    VulkanAccelerationStructure(VulkanDevice* device, const RenderAccelerationStructureDesc& desc);
    ~VulkanAccelerationStructure() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkAccelerationStructureKHR vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
};

} // namespace facet

// Vulkan descriptor-set layouts, descriptor sets (each with a pool of its own) and pipeline
// layouts.
#pragma once

#include "vulkan_common.h"

#include <map>
#include <memory>
#include <vector>

namespace facet {

class VulkanDevice;

// A pool for exactly one set; null after printing on failure.
VkDescriptorPool createDescriptorPool(VkDevice device, const std::map<VkDescriptorType, std::uint32_t>& typeCounts,
                                      bool updateAfterBind);

struct VulkanDescriptorSetLayout {
    VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSetLayout();
    VulkanDescriptorSetLayout(const VulkanDescriptorSetLayout&) = delete;
    VulkanDescriptorSetLayout& operator=(const VulkanDescriptorSetLayout&) = delete;

    VkDescriptorSetLayout vk = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> setBindings;
    std::vector<std::uint32_t> descriptorIndexBases;     // per flat index: first index of its range
    std::vector<std::uint32_t> descriptorBindingIndices; // per flat index: position of its range
    bool lastRangeIsBoundless = false;
    VulkanDevice* device = nullptr;
};

// Binding and array element a flat descriptor index writes.
struct DescriptorSlot {
    std::uint32_t bindingIndex = 0;
    std::uint32_t arrayElement = 0;
};

class VulkanDescriptorSet : public RenderDescriptorSet {
public:
    VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;
    void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                   const RenderBufferStructuredView* bufferStructuredView,
                   const RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void setAccelerationStructure(std::uint32_t descriptorIndex,
                                  const RenderAccelerationStructure* accelerationStructure) override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    // The slot of a flat index, or false when the index is outside the set (the boundless last
    // range reaches as far as the descriptors allocated for it).
    bool resolve(std::uint32_t descriptorIndex, DescriptorSlot& slot) const;

    VkDescriptorSet vk = VK_NULL_HANDLE;
    std::unique_ptr<VulkanDescriptorSetLayout> setLayout;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    std::uint32_t boundlessCount = 0; // descriptors allocated for a boundless last range
    VulkanDevice* device = nullptr;

private:
    void write(const DescriptorSlot& slot, const VkDescriptorImageInfo* image, const VkDescriptorBufferInfo* buffer,
               const VkBufferView* texelView, const void* next);
};

class VulkanPipelineLayout : public RenderPipelineLayout {
public:
    VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkPipelineLayout vk = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges;
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> descriptorSetLayouts;
    VulkanDevice* device = nullptr;
};

} // namespace facet

// Vulkan shader modules, render passes and the compute, graphics and ray-tracing pipelines.
#pragma once

#include "vulkan_common.h"

#include <string>
#include <unordered_map>

namespace facet {

class VulkanDevice;

// A render pass of loaded-and-stored colour attachments and an optional depth attachment;
// null after printing on failure.
VkRenderPass createRenderPass(VulkanDevice* device, const VkFormat* colorFormats, std::uint32_t colorFormatCount,
                              VkFormat depthFormat, VkSampleCountFlagBits sampleCount);

// Coordinate of a programmable sample position in the device's range (min, max).
float sampleLocationCoordinate(std::int8_t c, float min, float max);

class VulkanShader : public RenderShader {
public:
    VulkanShader(VulkanDevice* device, const void* data, std::uint64_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkShaderModule vk = VK_NULL_HANDLE;
    std::string entryPointName;
    VulkanDevice* device = nullptr;
    RenderShaderFormat format = RenderShaderFormat::UNKNOWN;
};

class VulkanPipeline : public RenderPipeline {
public:
    enum class Type : std::uint32_t { Unknown = 0, Compute = 1, Graphics = 2, Raytracing = 3 };
    VulkanPipeline(VulkanDevice* device, Type type) : device(device), type(type) {}
    ~VulkanPipeline() override;
    void setName(const std::string& name) const override {}
    RenderPipelineProgram getProgram(const std::string& name) const override { return {}; }
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VulkanDevice* device = nullptr;
    Type type = Type::Unknown;
    VkPipeline vk = VK_NULL_HANDLE;
};

class VulkanComputePipeline : public VulkanPipeline {
public:
    VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc);
};

// What the graphics pipeline was built with, kept for inspection.
struct GraphicsPipelineState {
    std::uint32_t viewportCount = 0;
    bool primitiveRestart = false;
    bool depthBiasEnabled = false;
    float depthBiasConstantFactor = 0.0f;
};

class VulkanGraphicsPipeline : public VulkanPipeline {
public:
    VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    VkRenderPass renderPass = VK_NULL_HANDLE;
    GraphicsPipelineState state;
};

class VulkanRaytracingPipeline : public VulkanPipeline {
public:
    VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc);
    RenderPipelineProgram getProgram(const std::string& name) const override;

    std::unordered_map<std::string, std::uint32_t> nameProgramMap;
    std::uint32_t groupCount = 0;
    std::uint32_t descriptorSetCount = 0;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups; // as created, for inspection
};

} // namespace facet

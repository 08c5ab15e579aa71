// What every file of the Vulkan back end shares: the loader header, result checks and the
// conversions from the interface's enumerations to Vulkan values.
#pragma once

#include "facet/render_interface.h"

#include <volk.h>

#include <cstdint>
#include <cstdio>

namespace facet {

// Only negative results are failures. Prints "<call> failed with error code 0x%X." once.
inline bool vulkanFailed(VkResult result, const char* call) {
    if (result < 0) {
        std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<unsigned>(result));
        return true;
    }
    return false;
}

// The value the API rejects, for enumerations outside their range.
// An attachment whose contents carry across the pass: loaded and stored, in `layout` throughout.
// Stencil contents are kept too when `keepStencil` is set.
inline VkAttachmentDescription preservedAttachment(VkFormat format, VkSampleCountFlagBits samples, VkImageLayout layout,
                                                   bool keepStencil) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = keepStencil ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = keepStencil ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = layout;
    attachment.finalLayout = layout;
    return attachment;
}

template <typename T> constexpr T vulkanInvalid() {
    return static_cast<T>(0x7FFFFFFF);
}

VkFormat toVk(RenderFormat format);
VkImageLayout toImageLayout(RenderTextureLayout layout);
VkCompareOp toVk(RenderComparisonFunction function);
VkStencilOp toVk(RenderStencilOp op);
VkBlendOp toVk(RenderBlendOperation op);
VkBlendFactor toVk(RenderBlend blend);
VkLogicOp toVk(RenderLogicOperation op);
VkSamplerAddressMode toVk(RenderTextureAddressMode mode);
VkPrimitiveTopology toVk(RenderPrimitiveTopology topology);
VkCullModeFlags toVk(RenderCullMode mode);
VkFilter toVk(RenderFilter filter);
VkSamplerMipmapMode toVk(RenderMipmapMode mode);
VkBorderColor toVk(RenderBorderColor color);
VkComponentSwizzle toVk(RenderSwizzle swizzle);
VkDescriptorType toVk(RenderDescriptorRangeType type);
VkShaderStageFlags toShaderStages(std::uint32_t renderShaderStageFlags);
VkShaderStageFlagBits toVk(RenderRaytracingPipelineLibrarySymbolType type);
// UINT32, UINT16, UINT8; anything else gives the invalid index type.
VkIndexType toIndexType(RenderFormat format);

// Rounds up to a multiple of a power of two or any other non-zero alignment.
inline std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

} // namespace facet

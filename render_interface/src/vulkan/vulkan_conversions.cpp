// Conversions from the interface's formats and enumerations to Vulkan values.
#include "vulkan_common.h"

namespace facet {

// Translates the interface's formats, enumerations and stage masks into Vulkan values. The
// functions are pure: they share no state, log nothing and can be called in any order. Where both
// numberings run in step, minusOne shifts the value by one; elsewhere a switch names the pairs.
// Input without a match does not stop the call but comes back as a fallback that depends on the
// function: 0x7FFFFFFF for many enumerations, UNDEFINED for formats and image layouts, identity
// for swizzles and zero for shader stages. A caller that wants to detect bad input has to compare
// with the right one.
VkFormat toVk(RenderFormat format) {
    switch (format) {
    // Vulkan has no typeless formats, so a typeless name takes one concrete member of its family:
    // float for 32-bit and 16-bit channels, UNORM for 8-bit channels and for the block formats
    // other than BC6H, which takes unsigned float. Code that needs another reading, such as UINT,
    // has to name that format itself.
    case RenderFormat::R32G32B32A32_TYPELESS:
    case RenderFormat::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case RenderFormat::R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
    case RenderFormat::R32G32B32A32_SINT: return VK_FORMAT_R32G32B32A32_SINT;
    case RenderFormat::R32G32B32_TYPELESS:
    case RenderFormat::R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case RenderFormat::R32G32B32_UINT: return VK_FORMAT_R32G32B32_UINT;
    case RenderFormat::R32G32B32_SINT: return VK_FORMAT_R32G32B32_SINT;
    case RenderFormat::R16G16B16A16_TYPELESS:
    case RenderFormat::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case RenderFormat::R16G16B16A16_UNORM: return VK_FORMAT_R16G16B16A16_UNORM;
    case RenderFormat::R16G16B16A16_UINT: return VK_FORMAT_R16G16B16A16_UINT;
    case RenderFormat::R16G16B16A16_SNORM: return VK_FORMAT_R16G16B16A16_SNORM;
    case RenderFormat::R16G16B16A16_SINT: return VK_FORMAT_R16G16B16A16_SINT;
    case RenderFormat::R32G32_TYPELESS:
    case RenderFormat::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case RenderFormat::R32G32_UINT: return VK_FORMAT_R32G32_UINT;
    case RenderFormat::R32G32_SINT: return VK_FORMAT_R32G32_SINT;
    case RenderFormat::R8G8B8A8_TYPELESS:
    case RenderFormat::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case RenderFormat::R8G8B8A8_UINT: return VK_FORMAT_R8G8B8A8_UINT;
    case RenderFormat::R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
    case RenderFormat::R8G8B8A8_SINT: return VK_FORMAT_R8G8B8A8_SINT;
    case RenderFormat::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case RenderFormat::R16G16_TYPELESS:
    case RenderFormat::R16G16_FLOAT: return VK_FORMAT_R16G16_SFLOAT;
    case RenderFormat::R16G16_UNORM: return VK_FORMAT_R16G16_UNORM;
    case RenderFormat::R16G16_UINT: return VK_FORMAT_R16G16_UINT;
    case RenderFormat::R16G16_SNORM: return VK_FORMAT_R16G16_SNORM;
    case RenderFormat::R16G16_SINT: return VK_FORMAT_R16G16_SINT;
    // This gives a colour format, not D32_SFLOAT. Vulkan does not treat colour and depth formats
    // as compatible, so a depth image has to be requested as D32_FLOAT. R16_TYPELESS and D16_UNORM
    // are split in the same way.
    case RenderFormat::R32_TYPELESS: return VK_FORMAT_R32_SFLOAT;
    case RenderFormat::D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
    case RenderFormat::D32_FLOAT_S8_UINT: return VK_FORMAT_D32_SFLOAT_S8_UINT;
    case RenderFormat::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case RenderFormat::R32_UINT: return VK_FORMAT_R32_UINT;
    case RenderFormat::R32_SINT: return VK_FORMAT_R32_SINT;
    case RenderFormat::R8G8_TYPELESS:
    case RenderFormat::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
    case RenderFormat::R8G8_UINT: return VK_FORMAT_R8G8_UINT;
    case RenderFormat::R8G8_SNORM: return VK_FORMAT_R8G8_SNORM;
    case RenderFormat::R8G8_SINT: return VK_FORMAT_R8G8_SINT;
    case RenderFormat::R16_TYPELESS:
    case RenderFormat::R16_FLOAT: return VK_FORMAT_R16_SFLOAT;
    case RenderFormat::D16_UNORM: return VK_FORMAT_D16_UNORM;
    case RenderFormat::R16_UNORM: return VK_FORMAT_R16_UNORM;
    case RenderFormat::R16_UINT: return VK_FORMAT_R16_UINT;
    case RenderFormat::R16_SNORM: return VK_FORMAT_R16_SNORM;
    case RenderFormat::R16_SINT: return VK_FORMAT_R16_SINT;
    case RenderFormat::R8_TYPELESS:
    case RenderFormat::R8_UNORM: return VK_FORMAT_R8_UNORM;
    case RenderFormat::R8_UINT: return VK_FORMAT_R8_UINT;
    case RenderFormat::R8_SNORM: return VK_FORMAT_R8_SNORM;
    case RenderFormat::R8_SINT: return VK_FORMAT_R8_SINT;
    // BC1 uses the RGBA variant, which keeps the one-bit alpha of the blocks. The RGB variant
    // would show their transparent texels as opaque black.
    case RenderFormat::BC1_TYPELESS:
    case RenderFormat::BC1_UNORM: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case RenderFormat::BC1_UNORM_SRGB: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case RenderFormat::BC2_TYPELESS:
    case RenderFormat::BC2_UNORM: return VK_FORMAT_BC2_UNORM_BLOCK;
    case RenderFormat::BC2_UNORM_SRGB: return VK_FORMAT_BC2_SRGB_BLOCK;
    case RenderFormat::BC3_TYPELESS:
    case RenderFormat::BC3_UNORM: return VK_FORMAT_BC3_UNORM_BLOCK;
    case RenderFormat::BC3_UNORM_SRGB: return VK_FORMAT_BC3_SRGB_BLOCK;
    case RenderFormat::BC4_TYPELESS:
    case RenderFormat::BC4_UNORM: return VK_FORMAT_BC4_UNORM_BLOCK;
    case RenderFormat::BC4_SNORM: return VK_FORMAT_BC4_SNORM_BLOCK;
    case RenderFormat::BC5_TYPELESS:
    case RenderFormat::BC5_UNORM: return VK_FORMAT_BC5_UNORM_BLOCK;
    case RenderFormat::BC5_SNORM: return VK_FORMAT_BC5_SNORM_BLOCK;
    case RenderFormat::BC6H_TYPELESS:
    case RenderFormat::BC6H_UF16: return VK_FORMAT_BC6H_UFLOAT_BLOCK;
    case RenderFormat::BC6H_SF16: return VK_FORMAT_BC6H_SFLOAT_BLOCK;
    case RenderFormat::BC7_TYPELESS:
    case RenderFormat::BC7_UNORM: return VK_FORMAT_BC7_UNORM_BLOCK;
    case RenderFormat::BC7_UNORM_SRGB: return VK_FORMAT_BC7_SRGB_BLOCK;
    // An unmatched format gives VK_FORMAT_UNDEFINED, which is zero, and not the 0x7FFFFFFF that
    // vulkanInvalid returns.
    default: return VK_FORMAT_UNDEFINED;
    }
}

// The mapping loses information: copy and resolve layouts share a Vulkan layout, so the interface
// layout cannot be recovered from the result. Two interface layouts that map to the same value
// need no layout change between them, though a memory dependency may still be needed.
VkImageLayout toImageLayout(RenderTextureLayout layout) {
    switch (layout) {
    case RenderTextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
    case RenderTextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    // The read-only layout lets an image serve the depth test and be sampled by shaders at the
    // same time, which the attachment layout above does not.
    case RenderTextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    // Vulkan's resolve command works as a transfer, so the resolve source takes the transfer
    // source layout, and the resolve destination below takes the transfer destination layout.
    case RenderTextureLayout::COPY_SOURCE:
    case RenderTextureLayout::RESOLVE_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case RenderTextureLayout::COPY_DEST:
    case RenderTextureLayout::RESOLVE_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case RenderTextureLayout::PRESENT: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    // UNDEFINED is legal as the old layout of a barrier, where it allows the contents to be
    // discarded, but not as the new one. An unmatched layout is therefore not harmless for an
    // image whose contents matter.
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

namespace {
// Enumerations whose Vulkan value is the interface value minus one, inside [1, last].
template <typename Vk, typename E> Vk minusOne(E value, std::uint32_t last) {
    // Going through an unsigned type turns a negative enumerator into a large number, which the
    // upper bound then rejects.
    const auto v = static_cast<std::uint32_t>(value);
    // The lower bound is tested before the subtraction because 0 - 1 would wrap to 0xFFFFFFFF.
    // With last = 8, the value 1 gives 0 and 8 gives 7, while 0 and 9 give the invalid value. The
    // callers rely on both enumerations listing their members in the same order; inserting or
    // moving an interface enumerator would silently shift the results.
    return (v >= 1 && v <= last) ? static_cast<Vk>(v - 1) : vulkanInvalid<Vk>();
}
} // namespace

// The range 1 to 8 covers VK_COMPARE_OP_NEVER (0) to VK_COMPARE_OP_ALWAYS (7).
VkCompareOp toVk(RenderComparisonFunction function) {
    return minusOne<VkCompareOp>(function, 8);
}
// The range 1 to 8 covers VK_STENCIL_OP_KEEP (0) to VK_STENCIL_OP_DECREMENT_AND_WRAP (7).
VkStencilOp toVk(RenderStencilOp op) {
    return minusOne<VkStencilOp>(op, 8);
}
// The limit of 5 stops at VK_BLEND_OP_MAX (4), the last core operation. The advanced blend
// operations have extension values far above it and cannot be reached by subtracting one.
VkBlendOp toVk(RenderBlendOperation op) {
    return minusOne<VkBlendOp>(op, 5);
}
// The value 5 gives VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE (4), which the device must
// support through a feature or an extension; the other four modes are core.
VkSamplerAddressMode toVk(RenderTextureAddressMode mode) {
    return minusOne<VkSamplerAddressMode>(mode, 5);
}
// The value 6 gives VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN (5). The adjacency and patch topologies
// that follow it in Vulkan are out of range here.
VkPrimitiveTopology toVk(RenderPrimitiveTopology topology) {
    return minusOne<VkPrimitiveTopology>(topology, 6);
}
VkCullModeFlags toVk(RenderCullMode mode) {
    switch (mode) {
    case RenderCullMode::NONE: return VK_CULL_MODE_NONE;
    case RenderCullMode::FRONT: return VK_CULL_MODE_FRONT_BIT;
    case RenderCullMode::BACK: return VK_CULL_MODE_BACK_BIT;
    // VkCullModeFlags is an integer mask, not an enumeration, and zero already means no culling,
    // so an unmatched mode needs a non-zero marker. It is the same number that vulkanInvalid
    // gives.
    default: return 0x7FFFFFFF;
    }
}

// The factors are matched by name, so the order of RenderBlend does not matter here, unlike in the
// minusOne conversions. A new factor needs its own case or it comes back as invalid.
VkBlendFactor toVk(RenderBlend blend) {
    switch (blend) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case RenderBlend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    // The constant colour factor also serves alpha blending: in an alpha equation Vulkan takes the
    // alpha component of the blend constants.
    case RenderBlend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case RenderBlend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    // The four SRC1 factors read the second output of the fragment shader and need the device's
    // dualSrcBlend feature.
    case RenderBlend::SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
    case RenderBlend::INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case RenderBlend::SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case RenderBlend::INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    default: return vulkanInvalid<VkBlendFactor>();
    }
}

VkLogicOp toVk(RenderLogicOperation op) {
    switch (op) {
    case RenderLogicOperation::CLEAR: return VK_LOGIC_OP_CLEAR;
    case RenderLogicOperation::SET: return VK_LOGIC_OP_SET;
    case RenderLogicOperation::COPY: return VK_LOGIC_OP_COPY;
    case RenderLogicOperation::COPY_INVERTED: return VK_LOGIC_OP_COPY_INVERTED;
    case RenderLogicOperation::NOOP: return VK_LOGIC_OP_NO_OP;
    case RenderLogicOperation::INVERT: return VK_LOGIC_OP_INVERT;
    case RenderLogicOperation::AND: return VK_LOGIC_OP_AND;
    case RenderLogicOperation::NAND: return VK_LOGIC_OP_NAND;
    case RenderLogicOperation::OR: return VK_LOGIC_OP_OR;
    case RenderLogicOperation::NOR: return VK_LOGIC_OP_NOR;
    case RenderLogicOperation::XOR: return VK_LOGIC_OP_XOR;
    case RenderLogicOperation::EQUIV: return VK_LOGIC_OP_EQUIVALENT;
    // In Vulkan's names REVERSE inverts the destination and INVERTED the source. With source 1100
    // and destination 1010, AND_REVERSE gives 0100 and AND_INVERTED gives 0010.
    case RenderLogicOperation::AND_REVERSE: return VK_LOGIC_OP_AND_REVERSE;
    case RenderLogicOperation::AND_INVERTED: return VK_LOGIC_OP_AND_INVERTED;
    case RenderLogicOperation::OR_REVERSE: return VK_LOGIC_OP_OR_REVERSE;
    case RenderLogicOperation::OR_INVERTED: return VK_LOGIC_OP_OR_INVERTED;
    default: return vulkanInvalid<VkLogicOp>();
    }
}

VkFilter toVk(RenderFilter filter) {
    switch (filter) {
    case RenderFilter::NEAREST: return VK_FILTER_NEAREST;
    case RenderFilter::LINEAR: return VK_FILTER_LINEAR;
    default: return vulkanInvalid<VkFilter>();
    }
}

VkSamplerMipmapMode toVk(RenderMipmapMode mode) {
    switch (mode) {
    case RenderMipmapMode::NEAREST: return VK_SAMPLER_MIPMAP_MODE_NEAREST;
    case RenderMipmapMode::LINEAR: return VK_SAMPLER_MIPMAP_MODE_LINEAR;
    default: return vulkanInvalid<VkSamplerMipmapMode>();
    }
}

// The results are the float border colours, which suit views that are read as normalised or float
// values. Integer views use separate INT border colours in Vulkan, and this function does not
// return those.
VkBorderColor toVk(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::TRANSPARENT_BLACK: return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case RenderBorderColor::OPAQUE_BLACK: return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    case RenderBorderColor::OPAQUE_WHITE: return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    default: return vulkanInvalid<VkBorderColor>();
    }
}

// The value passes through unshifted, because Vulkan too keeps 0 for identity and then lists zero,
// one, r, g, b and a as 1 to 6. So 3 gives R, while 0 and 7 both give identity: an unknown swizzle
// leaves the channel alone instead of being rejected.
VkComponentSwizzle toVk(RenderSwizzle swizzle) {
    const auto v = static_cast<std::uint32_t>(swizzle);
    return (v >= 1 && v <= 6) ? static_cast<VkComponentSwizzle>(v) : VK_COMPONENT_SWIZZLE_IDENTITY;
}

// The descriptor code uses this result for layout bindings and pool sizes, and writes reuse the
// type stored in the binding. These must agree, so a change here reaches all three together.
VkDescriptorType toVk(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    // Vulkan has one storage buffer type for structured and raw data, read-only or writable; the
    // shader's declaration makes the difference. Ranges of these types therefore add up in one
    // pool entry: 2 structured and 3 byte-address descriptors ask for 5 storage buffers.
    case RenderDescriptorRangeType::STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case RenderDescriptorRangeType::ACCELERATION_STRUCTURE: return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    default: return vulkanInvalid<VkDescriptorType>();
    }
}

// Builds the mask one bit at a time, so combined stages stay combined: VERTEX with PIXEL gives 0x1
// | 0x10 = 0x11. Bits without a test below are dropped, and an empty mask stays empty, which
// Vulkan does not accept for a push constant range.
VkShaderStageFlags toShaderStages(std::uint32_t flags) {
    VkShaderStageFlags stages = 0;
    if (flags & RenderShaderStageFlag::VERTEX)
        stages |= VK_SHADER_STAGE_VERTEX_BIT;
    if (flags & RenderShaderStageFlag::GEOMETRY)
        stages |= VK_SHADER_STAGE_GEOMETRY_BIT;
    if (flags & RenderShaderStageFlag::PIXEL)
        stages |= VK_SHADER_STAGE_FRAGMENT_BIT;
    if (flags & RenderShaderStageFlag::COMPUTE)
        stages |= VK_SHADER_STAGE_COMPUTE_BIT;
    if (flags & RenderShaderStageFlag::RAYGEN)
        stages |= VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    if (flags & RenderShaderStageFlag::ANY_HIT)
        stages |= VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
    if (flags & RenderShaderStageFlag::CLOSEST_HIT)
        stages |= VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    if (flags & RenderShaderStageFlag::MISS)
        stages |= VK_SHADER_STAGE_MISS_BIT_KHR;
    if (flags & RenderShaderStageFlag::CALLABLE)
        stages |= VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    return stages;
}

// Gives one stage bit for one symbol, unlike toShaderStages, which converts a mask.
VkShaderStageFlagBits toVk(RenderRaytracingPipelineLibrarySymbolType type) {
    switch (type) {
    case RenderRaytracingPipelineLibrarySymbolType::RAYGEN: return VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::MISS: return VK_SHADER_STAGE_MISS_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::CLOSEST_HIT: return VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::ANY_HIT: return VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::INTERSECTION: return VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::CALLABLE: return VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    // Zero is no stage at all, so an unmatched type can be told apart from the valid results by a
    // test against zero.
    default: return static_cast<VkShaderStageFlagBits>(0);
    }
}

VkIndexType toIndexType(RenderFormat format) {
    switch (format) {
    case RenderFormat::R32_UINT: return VK_INDEX_TYPE_UINT32;
    case RenderFormat::R16_UINT: return VK_INDEX_TYPE_UINT16;
    // Eight-bit indices are not part of core Vulkan 1.0; the device must have the index type
    // extension and its feature enabled.
    case RenderFormat::R8_UINT: return VK_INDEX_TYPE_UINT8_EXT;
    // VK_INDEX_TYPE_MAX_ENUM is 0x7FFFFFFF, the number vulkanInvalid would give.
    default: return VK_INDEX_TYPE_MAX_ENUM;
    }
}

} // namespace facet

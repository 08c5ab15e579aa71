// Format sizes and the conversions of the Vulkan back end.
#include "facet/render_format.h"

#include "vulkan_common.h"

#include <gtest/gtest.h>

using namespace facet;

namespace {

// Pins the value mappings of the Vulkan back end: first the byte size and block-compression flag
// of a RenderFormat, then its VkFormat, then layouts, comparison and blend operators, swizzles,
// descriptor types, shader stages and index types. The checks pass constants to conversion
// functions and compare the results, so they need no device, share no state and can run in any
// order. Values outside an enumeration are made by casting integers, and the expected answer
// differs by function: a size of 1, an UNDEFINED or IDENTITY value, or 0x7FFFFFFF.
TEST(RenderFormatSize, FollowsTheTable) {
    // Formats are given as raw numbers, so renumbering the enumerators fails here as well as
    // changing a size. Values without a real size, such as 75 and 1000, give 1 and not 0.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1},  {2, 16},  {6, 12}, {10, 8},  {20, 4},  {24, 4},  {32, 4},  {33, 8}, {44, 2},   {51, 1},
        {55, 8}, {58, 16}, {63, 8}, {66, 16}, {69, 16}, {72, 16}, {74, 16}, {75, 1}, {1000, 1},
    };
    for (const auto& [value, bytes] : cases) {
        EXPECT_EQ(RenderFormatSize(static_cast<RenderFormat>(value)), bytes) << "format " << value;
    }
    EXPECT_TRUE(RenderFormatIsBlockCompressed(RenderFormat::BC1_TYPELESS));
    EXPECT_FALSE(RenderFormatIsBlockCompressed(RenderFormat::R8_SINT));
    // 75 has size 1 above and maps to VK_FORMAT_UNDEFINED in the next test, so it must not count
    // as compressed either.
    EXPECT_FALSE(RenderFormatIsBlockCompressed(static_cast<RenderFormat>(75)));
}

TEST(VulkanConversions, FormatsKeepComponentsAndKind) {
    // Vulkan has no typeless formats, so a typeless one takes a concrete kind: UNORM for R8G8B8A8
    // and BC1, SFLOAT for R16G16B16A16 and R32. Mixing up sRGB or signed variants would still give
    // a valid format of the same size, and would show only as wrong values in the image.
    const std::pair<RenderFormat, VkFormat> cases[] = {
        {RenderFormat::R32G32_UINT, VK_FORMAT_R32G32_UINT},
        {RenderFormat::R32G32_SINT, VK_FORMAT_R32G32_SINT},
        {RenderFormat::R8G8B8A8_TYPELESS, VK_FORMAT_R8G8B8A8_UNORM},
        {RenderFormat::R16G16B16A16_TYPELESS, VK_FORMAT_R16G16B16A16_SFLOAT},
        {RenderFormat::R32_TYPELESS, VK_FORMAT_R32_SFLOAT},
        {RenderFormat::BC1_TYPELESS, VK_FORMAT_BC1_RGBA_UNORM_BLOCK},
        {RenderFormat::BC1_UNORM_SRGB, VK_FORMAT_BC1_RGBA_SRGB_BLOCK},
        {RenderFormat::BC6H_UF16, VK_FORMAT_BC6H_UFLOAT_BLOCK},
        {RenderFormat::BC6H_SF16, VK_FORMAT_BC6H_SFLOAT_BLOCK},
        {RenderFormat::BC7_UNORM_SRGB, VK_FORMAT_BC7_SRGB_BLOCK},
        {RenderFormat::D32_FLOAT_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT},
        {RenderFormat::D16_UNORM, VK_FORMAT_D16_UNORM},
        {RenderFormat::B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM},
        {RenderFormat::UNKNOWN, VK_FORMAT_UNDEFINED},
        {static_cast<RenderFormat>(75), VK_FORMAT_UNDEFINED},
    };
    for (const auto& [format, vk] : cases) {
        EXPECT_EQ(toVk(format), vk) << "format " << static_cast<std::uint32_t>(format);
    }
}

TEST(VulkanConversions, EnumerationsAndTheirInvalidValue) {
    EXPECT_EQ(toImageLayout(RenderTextureLayout::RESOLVE_SOURCE), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(toImageLayout(RenderTextureLayout::RESOLVE_DEST), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(toImageLayout(RenderTextureLayout::PRESENT), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    EXPECT_EQ(toImageLayout(static_cast<RenderTextureLayout>(11)), VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(toVk(RenderComparisonFunction::NEVER), VK_COMPARE_OP_NEVER);
    EXPECT_EQ(toVk(RenderComparisonFunction::ALWAYS), VK_COMPARE_OP_ALWAYS);
    // Zero could not signal a missing operator, because VK_COMPARE_OP_NEVER is 0; the same holds
    // for VK_BLEND_OP_ADD further down.
    EXPECT_EQ(toVk(RenderComparisonFunction::UNKNOWN), static_cast<VkCompareOp>(0x7FFFFFFF));
    EXPECT_EQ(toVk(RenderStencilOp::REPLACE), VK_STENCIL_OP_REPLACE);
    EXPECT_EQ(toVk(RenderTextureAddressMode::MIRROR_ONCE), VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(toVk(RenderPrimitiveTopology::TRIANGLE_FAN), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
    EXPECT_EQ(toVk(RenderCullMode::BACK), VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(toVk(RenderBlend::SRC_ALPHA_SAT), VK_BLEND_FACTOR_SRC_ALPHA_SATURATE);
    EXPECT_EQ(toVk(RenderBlend::INV_BLEND_FACTOR), VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR);
    EXPECT_EQ(toVk(RenderLogicOperation::EQUIV), VK_LOGIC_OP_EQUIVALENT);
    EXPECT_EQ(toVk(RenderBlendOperation::MAX), VK_BLEND_OP_MAX);
    EXPECT_EQ(toVk(static_cast<RenderBlendOperation>(6)), static_cast<VkBlendOp>(0x7FFFFFFF));
    EXPECT_EQ(toVk(RenderBorderColor::OPAQUE_WHITE), VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE);
    EXPECT_EQ(toVk(RenderSwizzle::A), VK_COMPONENT_SWIZZLE_A);
    // Unlike the operators, a swizzle falls back to a usable value: IDENTITY leaves the component
    // where it is.
    EXPECT_EQ(toVk(static_cast<RenderSwizzle>(7)), VK_COMPONENT_SWIZZLE_IDENTITY);
    // Vulkan has no descriptor type for byte-address buffers; they are bound as storage buffers.
    EXPECT_EQ(toVk(RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    // Bits that match no stage are dropped, so PIXEL | 0x100 gives the fragment bit alone.
    EXPECT_EQ(toShaderStages(RenderShaderStageFlag::PIXEL | 0x100), VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(toIndexType(RenderFormat::R8_UINT), VK_INDEX_TYPE_UINT8_EXT);
    EXPECT_EQ(toIndexType(RenderFormat::R16_UINT), VK_INDEX_TYPE_UINT16);
}

} // namespace

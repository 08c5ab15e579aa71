// CPU colour and depth conversions, JSON helpers and string formatting.
#include "prism/gpu/color_helpers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Prism;

namespace {

// Checks the CPU conversions, the JSON readers and writers and the printf-style formatter against
// values worked out by hand. The tests call each helper directly, need no GPU and share nothing.
// Most cases sit on an edge: a single alpha bit, components outside 0 to 1, a value exactly
// between two bytes, or JSON that is too short or of the wrong type.
TEST(ColorHelpersTest, Rgba16ToFloat4) {
    const float4 white = rgba16ToFloat4(0xFFFF);
    EXPECT_EQ(white.x, 1.0f);
    EXPECT_EQ(white.w, 1.0f);
    const float4 alphaOnly = rgba16ToFloat4(0x0001);
    EXPECT_EQ(alphaOnly.x, 0.0f);
    EXPECT_EQ(alphaOnly.w, 1.0f);
    // 0x0842 holds 1 in each 5-bit channel and a clear alpha bit; 1 widens to (1 << 3) | (1 >> 2)
    // = 8.
    const float4 ones = rgba16ToFloat4(0x0842);
    EXPECT_FLOAT_EQ(ones.x, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(ones.y, 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(ones.z, 8.0f / 255.0f);
    EXPECT_EQ(ones.w, 0.0f);
}

TEST(ColorHelpersTest, Float4ToRGBA32RoundsHalfDown) {
    EXPECT_EQ(float4ToRGBA32({1, 0, 0, 1}), 0xFF0000FFu);
    // Components are clamped before packing: 2 becomes 255 in the top byte, and -1 becomes 0.
    EXPECT_EQ(float4ToRGBA32({2, -1, 0, 0}), 0xFF000000u);
    EXPECT_EQ(float4ToRGBA32({0.5f, 0, 0, 0}) >> 24, 127u);
    EXPECT_EQ(float4ToRGBA32({127.6f / 255.0f, 0, 0, 0}) >> 24, 128u);
    const float4 c = rgba32ToFloat4(0x80402010);
    EXPECT_FLOAT_EQ(c.x, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.w, 16.0f / 255.0f);
}

TEST(ColorHelpersTest, DepthToFloat) {
    EXPECT_EQ(depthToFloat(0), 0.0f);
    EXPECT_EQ(depthToFloat(0xFFFC), 1.0f);
    // Mantissa 1 with exponent 0 is shifted left by 6, hence 64.
    EXPECT_FLOAT_EQ(depthToFloat(0x0004), 64.0f / 262143.0f);
}

TEST(ColorHelpersTest, JsonVectorsTilesAndPresets) {
    json value;
    toJsonFloat4(value, {1, 2, 3, 4});
    float4 back;
    fromJsonFloat4(value, back);
    EXPECT_EQ(back.w, 4.0f);
    float3 three;
    EXPECT_THROW(fromJsonFloat3(json::array({1, 2}), three), json::out_of_range);
    EXPECT_THROW(fromJsonFloat3(json(5), three), json::type_error);

    LoadTile tile;
    tile.fmt = 2;
    tile.lrt = 124;
    toJsonTile(value, tile);
    EXPECT_EQ(value["fmt"], 2);
    EXPECT_EQ(value["lrt"], 124);
    EXPECT_EQ(value.size(), 15u);

    PresetBase preset;
    preset.enabled = true;
    // A missing key is not an error: reading succeeds and puts the flag back to false.
    EXPECT_TRUE(preset.readJson(json::object()));
    EXPECT_FALSE(preset.enabled);
    preset.enabled = true;
    json out;
    preset.writeJson(out);
    EXPECT_EQ(out["enabled"], true);
}

TEST(ColorHelpersTest, FormatString) {
    EXPECT_EQ(formatString("%s-%04d", "ab", 7), "ab-0007");
    EXPECT_EQ(formatString("%s", ""), "");
}

} // namespace

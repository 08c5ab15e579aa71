// The raster shader key: its text, its hash and the shader compiler's argument lists.
#include "prism/gpu/render_params_key.h"
#include "prism/gpu/shader_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <xxhash.h>

using Prism::RenderParams;

// Pins down the exact text and hash of a raster shader key, and the arguments the shader compiler
// gets for each profile and format. The text lists the fields in a different order from memory,
// where ccL comes first and flags last. No GPU is needed.
TEST(RenderParamsKey, Text) {
    RenderParams key;
    key.ccL = 1;
    key.ccH = 2;
    key.omL = 3;
    key.omH = 4;
    key.flags = 5;
    EXPECT_EQ(Prism::renderParamsText(key),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
    RenderParams zero;
    EXPECT_EQ(Prism::renderParamsText(zero),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    RenderParams high;
    // The largest 32-bit value must print as unsigned; a signed conversion would give -1. The
    // flags field has no U suffix, unlike the other four.
    high.flags = 4294967295u;
    high.ccL = 4294967295u;
    EXPECT_EQ(Prism::renderParamsText(high),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 4294967295U;rp.ccH = 0U;rp.flags = 4294967295;");
}

TEST(RenderParamsKey, HashIsXxh3OfTheTwentyBytes) {
    RenderParams key;
    key.ccL = 0x11223344;
    key.flags = 9;
    // The key as it lies in memory on a little-endian machine: ccL in bytes 0 to 3, lowest byte
    // first, and flags in bytes 16 to 19.
    const uint8_t bytes[20] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(Prism::renderParamsHash(key), XXH3_64bits(bytes, sizeof(bytes)));
    // Any changed byte changes the hash.
    for (size_t byte = 0; byte < sizeof(RenderParams); byte++) {
        // Each round starts from a fresh copy, so exactly one bit differs from the key.
        RenderParams other = key;
        reinterpret_cast<uint8_t*>(&other)[byte] ^= 0x80;
        EXPECT_NE(Prism::renderParamsHash(other), Prism::renderParamsHash(key)) << byte;
    }
}

TEST(ShaderCompiler, ArgumentLists) {
    using List = std::vector<std::wstring>;
    // With format 2, vertex profiles alone get the inverted y, even the bare "vs", and library
    // profiles alone get the ray tracing options. Format 3 yields an empty list.
    struct Case {
        const wchar_t* profile;
        int format;
        List expected;
    } cases[] = {
        {L"ps_6_3", 1, {L"-Qstrip_debug", L"-Qstrip_reflect"}},
        {L"lib_6_3", 1, {L"-Qstrip_debug", L"-Qstrip_reflect"}},
        {L"ps_6_3", 2, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"}},
        {L"vs", 2, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        {L"vs_6_3", 2, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        {L"lib_6_3",
         2,
         {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fspv-target-env=vulkan1.1spirv1.4",
          L"-fspv-extension=SPV_KHR_ray_tracing"}},
        {L"ps_6_3", 3, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Prism::shaderCompileArguments(c.profile, c.format), c.expected);
    }
}

TEST(ShaderCompiler, ReportsMissingCompiler) {
    // Capture starts before the constructor runs, since that is where the message is printed.
    testing::internal::CaptureStderr();
    Prism::ShaderCompiler compiler;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no DXIL compiler on this platform; shaders come from SPIR-V\n");
    EXPECT_FALSE(compiler.available());
}

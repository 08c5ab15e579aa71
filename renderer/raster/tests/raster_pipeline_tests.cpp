// Pipeline state from render parameters, the ubershader's variant indices and thread layout, the
// antialiasing record and the generated shader text.
#include "prism/hle/render_flags.h"
#include "prism/raster/raster_pipeline.h"
#include "prism/raster/raster_shader.h"
#include "prism/raster/raster_shader_uber.h"

#include <gtest/gtest.h>

using namespace Prism;

namespace {

// Bits of the low other-mode word, `omL`. The cycle types on the next line belong to the high
// word, `omH`, where they fill bits 20 and 21.
constexpr uint32_t ZCompare = 1u << 4, ZUpdate = 1u << 5, CoverageDestBit = 1u << 8, ForceBlend = 1u << 14;
constexpr uint32_t CopyMode = 2u << 20, TwoCycle = 1u << 20;
// First-cycle blender inputs.
constexpr uint32_t blender0(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    // Each input takes two bits, with a gap between neighbours that holds the second cycle's
    // input. blender0(0, 0, 1, 0) is 1 << 22, or 0x00400000.
    return (p << 30) | (a << 26) | (m << 22) | (b << 18);
}
constexpr uint32_t blender1(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    // Every field sits two bits below its first-cycle counterpart: blender1(0, 0, 1, 0) is 1 <<
    // 20, or 0x00100000.
    return (p << 28) | (a << 24) | (m << 20) | (b << 16);
}

// The combiner words `ccL` and `ccH` keep their defaults; a test that needs them sets them
// afterwards.
RenderParams key(uint32_t omL, uint32_t omH = 0, uint32_t flags = 0) {
    RenderParams p;
    p.omL = omL;
    p.omH = omH;
    p.flags = flags;
    return p;
}

} // namespace

TEST(RasterPipelineState, CopyModeNeverTestsWritesOrBlends) {
    // The key asks for depth compare, depth update and blending at once, so the false results must
    // come from the copy mode. The second key repeats the depth bits with `omH` 0 to show that
    // they work outside it.
    const auto s = rasterPipelineState(key(ZCompare | ZUpdate | ForceBlend | blender0(1, 0, 1, 0), CopyMode));
    EXPECT_FALSE(s.depthTest);
    EXPECT_FALSE(s.depthWrite);
    EXPECT_FALSE(s.memoryBlend);
    const auto one = rasterPipelineState(key(ZCompare | ZUpdate));
    EXPECT_TRUE(one.depthTest);
    EXPECT_TRUE(one.depthWrite);
    // Decal depth is tested in the shader, never by the pipeline.
    EXPECT_FALSE(rasterPipelineState(key(ZCompare | (3u << 10))).depthTest);
}

TEST(RasterPipelineState, MemoryBlendFollowsCycleForceBlendAndInputs) {
    // An input of 1 for P or M selects the memory colour, and 3 for A or B selects zero. The
    // second and eighth rows share the same `omL`, 0x00400000, and differ only in cycle type: it
    // does not blend in 1-cycle mode but does in 2-cycle mode.
    struct Case {
        uint32_t omL, omH;
        bool blends;
    } cases[] = {
        {blender0(1, 3, 0, 0), 0, true},                      // 1-cycle, no FORCE_BL: P0 = 1 alone decides
        {blender0(0, 0, 1, 0), 0, false},                     // M0 = 1 needs FORCE_BL in 1-cycle mode
        {ForceBlend | blender0(0, 0, 1, 0), 0, true},         // the usual alpha blend
        {ForceBlend | blender0(1, 3, 0, 0), 0, false},        // A = zero
        {ForceBlend | blender0(0, 0, 1, 3), 0, false},        // B = zero
        {blender1(1, 0, 0, 0), TwoCycle, true},               // 2-cycle, P1 = 1 without FORCE_BL
        {ForceBlend | blender1(0, 0, 1, 0), TwoCycle, true},  // 2-cycle, M1 = 1 with FORCE_BL
        {blender0(0, 0, 1, 0), TwoCycle, true},               // 2-cycle falls back to the cycle-1 rule
        {ForceBlend | blender0(1, 0, 1, 0), 3u << 20, false}, // fill
    };
    for (const Case& c : cases) {
        // The two words are printed in hex so that a failure identifies its row.
        EXPECT_EQ(rasterMemoryBlend(c.omL, c.omH), c.blends) << std::hex << c.omL << " " << c.omH;
    }
}

TEST(RasterPipelineState, BlendFactorsCullingAndDepthClip) {
    facet::RenderGraphicsPipelineDesc desc;
    // The null arguments suffice because the description is only inspected and no pipeline is
    // created. Without memory blending the colour factors are ONE and ZERO, so the source replaces
    // the target, while alpha keeps the stored value as a term through ONE and ONE.
    fillRasterPipelineDesc(desc, rasterPipelineState(key(CoverageDestBit)), nullptr, nullptr, nullptr, Multisampling{});
    const auto& b = desc.renderTargetBlend[0];
    EXPECT_TRUE(b.blendEnabled);
    EXPECT_EQ(b.srcBlend, facet::RenderBlend::ONE);
    EXPECT_EQ(b.dstBlend, facet::RenderBlend::ZERO);
    EXPECT_EQ(b.srcBlendAlpha, facet::RenderBlend::ONE);
    EXPECT_EQ(b.dstBlendAlpha, facet::RenderBlend::ONE);
    EXPECT_EQ(desc.cullMode, facet::RenderCullMode::NONE);
    EXPECT_TRUE(desc.depthClipEnabled);
    EXPECT_EQ(desc.depthFunction, facet::RenderComparisonFunction::ALWAYS);

    // The same `desc` is filled again, so this also shows that state from the first call is
    // overwritten: the depth function goes from ALWAYS to LESS and the alpha destination factor
    // from ONE to ZERO.
    fillRasterPipelineDesc(desc,
                           rasterPipelineState(key(ForceBlend | blender0(0, 0, 1, 0) | ZCompare, 0,
                                                   RenderFlag::Culling | RenderFlag::NoN | RenderFlag::HDR)),
                           nullptr, nullptr, nullptr, Multisampling{});
    // SRC1 factors are dual-source blending: the weight comes from the alpha of the pixel shader's
    // second output, not from the colour being written.
    EXPECT_EQ(desc.renderTargetBlend[0].srcBlend, facet::RenderBlend::SRC1_ALPHA);
    EXPECT_EQ(desc.renderTargetBlend[0].dstBlend, facet::RenderBlend::INV_SRC1_ALPHA);
    EXPECT_EQ(desc.renderTargetBlend[0].dstBlendAlpha, facet::RenderBlend::ZERO);
    EXPECT_EQ(desc.cullMode, facet::RenderCullMode::FRONT);
    EXPECT_FALSE(desc.depthClipEnabled);
    EXPECT_EQ(desc.depthFunction, facet::RenderComparisonFunction::LESS);
    EXPECT_EQ(desc.renderTargetFormat[0], facet::RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(desc.depthTargetFormat, facet::RenderFormat::D32_FLOAT);
    // Slot 1 carries the uv, two floats of 4 bytes each.
    EXPECT_EQ(desc.inputSlots[1].stride, 8u);
    EXPECT_STREQ(desc.inputElements[2].semanticName, "COLOR");
}

TEST(RasterShaderUber, VariantIndicesAndCreationThreads) {
    // The index is a bit mask. The two depth flags together give 3 and the coverage flag alone
    // gives 4, so the variants run from 0 to 7.
    EXPECT_EQ(RasterShaderUber::pipelineIndex(true, true, false), 3u);
    EXPECT_EQ(RasterShaderUber::pipelineIndex(false, false, true), 4u);
    // Variants are dealt out in turn, variant i going to job i % 3, which leaves the last job one
    // short. More threads than variants give eight jobs of one variant each, and zero threads
    // still give one job.
    const std::vector<std::vector<uint32_t>> three = {{0, 3, 6}, {1, 4, 7}, {2, 5}};
    EXPECT_EQ(RasterShaderUber::pipelineJobs(3), three);
    const auto twelve = RasterShaderUber::pipelineJobs(12);
    ASSERT_EQ(twelve.size(), 8u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(twelve[i], std::vector<uint32_t>{i});
    EXPECT_EQ(RasterShaderUber::pipelineJobs(0).size(), 1u);
    // The expected values fit the hardware count minus two, held between 1 and 8: 3 gives 1, 8
    // gives 6 and 64 gives 8.
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(1), 1u);
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(3), 1u);
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(8), 6u);
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(64), 8u);
}

TEST(RasterMultisampling, RequestIsPrintedOnceAndGivesOneSample) {
    testing::internal::CaptureStderr();
    // Both calls run inside one capture, so a message from the second would make the string
    // comparison fail. The expected text names the 8 of the first request.
    const Multisampling first = makeMultisampling(8, true);
    const Multisampling second = makeMultisampling(4, false);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "[jtn][msaa] requested sampleCount=8 (forcing 1; see resolve workaround)\n");
    for (const Multisampling& m : {first, second}) {
        EXPECT_EQ(m.sampleCount, 1u);
        EXPECT_FALSE(m.sampleLocationsEnabled);
        for (uint8_t b : m.sampleLocations)
            EXPECT_EQ(b, 0);
    }
}

TEST(RasterShaderText, SmoothShadingChangesBothTexts) {
    // The two keys differ in the SmoothShade flag alone, so every difference between the generated
    // texts comes from it.
    RenderParams flat = key(0x0C080000u, 0x00080000u, 0);
    flat.ccL = 0x00FFFE04u;
    flat.ccH = 0xFFFDF6FBu;
    RenderParams smooth = flat;
    smooth.flags |= RenderFlag::SmoothShade;
    const RasterShaderText f = RasterShader::generateShaderText(flat);
    const RasterShaderText s = RasterShader::generateShaderText(smooth);
    const std::string header = f.vertexShader.substr(0, f.vertexShader.find("RenderParams getRenderParams()"));
    // Pins the length of everything before getRenderParams(), so any edit to that leading text,
    // even to whitespace, needs a new number here.
    EXPECT_EQ(header.size(), 353u);
    // The key is embedded as decimal literals: 0x0C080000 becomes 201850880U and 0x00080000
    // becomes 524288U. The match is exact, including the doubled semicolon.
    EXPECT_NE(f.vertexShader.find("rp.omL = 201850880U;rp.omH = 524288U;rp.ccL = 16776708U;rp.ccH = 4294833915U;"
                                  "rp.flags = 0;; return rp; }"),
              std::string::npos);
    // With smooth shading `oFlatColor` is a local variable of the vertex shader; with flat shading
    // it is a COLOR1 output. The pixel shader has to agree, so it either copies the interpolated
    // colour or takes a nointerpolation COLOR1 input.
    EXPECT_NE(s.vertexShader.find(") { float4 oFlatColor;"), std::string::npos);
    EXPECT_EQ(f.vertexShader.find(") { float4 oFlatColor;"), std::string::npos);
    EXPECT_NE(f.vertexShader.find(", out float4 oFlatColor : COLOR1) {"), std::string::npos);
    EXPECT_NE(s.pixelShader.find("float4 vertexFlatColor = vertexSmoothColor;"), std::string::npos);
    EXPECT_EQ(s.pixelShader.find("nointerpolation"), std::string::npos);
    EXPECT_NE(f.pixelShader.find(", nointerpolation in float4 vertexFlatColor : COLOR1"), std::string::npos);
    EXPECT_NE(f.pixelShader.find("vertexFlatColor, false, resultColor, resultAlpha)) discard;"), std::string::npos);
}

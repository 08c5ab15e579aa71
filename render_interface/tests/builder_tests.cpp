// Descriptor-set and pipeline-layout builders.
#include "facet/render_builders.h"

#include <gtest/gtest.h>

using namespace facet;

namespace {

// Checks the indices that the two builders hand out and that the finished descriptions hold their
// own copies of what was passed in. Both builders follow the same order: begin, then the add
// calls, then end, and desc is read after end. The sampler pointers are invented addresses, n
// times 16, so fakeSampler(1) is address 16. The tests only compare them, so no device is needed.
const RenderSampler* fakeSampler(std::uintptr_t n) {
    return reinterpret_cast<const RenderSampler*>(n * 16);
}

TEST(DescriptorSetBuilder, ReturnsFlatIndices) {
    RenderDescriptorSetBuilder builder;
    builder.begin();
    const RenderSampler* samplers[] = {fakeSampler(1)};
    // The returned index counts descriptors across the ranges added so far, so the single sampler
    // takes index 0 and the constant buffer index 1, whatever their bindings are.
    EXPECT_EQ(builder.addImmutableSampler(1, samplers), 0u);
    EXPECT_EQ(builder.addConstantBuffer(3), 1u);
    builder.end();
    EXPECT_EQ(builder.desc().descriptorRangesCount, 2u);
    EXPECT_EQ(builder.desc().descriptorRanges[0].type, RenderDescriptorRangeType::SAMPLER);
    EXPECT_NE(builder.desc().descriptorRanges[0].immutableSampler, samplers) << "the builder keeps its own copy";
    EXPECT_EQ(builder.desc().descriptorRanges[0].immutableSampler[0], fakeSampler(1));

    // A second begin on a used builder starts over: the next index is 0 again.
    builder.begin();
    EXPECT_EQ(builder.addTexture(0, 4), 0u);
    // The four textures before it take indices 0 to 3, so this range starts at 4 although it is
    // only the second range.
    EXPECT_EQ(builder.addReadWriteTexture(1, 2), 4u);
    builder.end(true, 16);
    EXPECT_TRUE(builder.desc().lastRangeIsBoundless);
    EXPECT_EQ(builder.desc().boundlessRangeSize, 16u);
}

TEST(PipelineLayoutBuilder, CopiesRangesOutOfTemporaryArrays) {
    RenderPipelineLayoutBuilder builder;
    builder.begin();
    EXPECT_EQ(builder.addPushConstant(0, 0, 16, RenderShaderStageFlag::VERTEX), 0u);
    EXPECT_EQ(builder.addPushConstant(1, 0, 8, RenderShaderStageFlag::PIXEL), 1u);
    for (std::uint32_t set = 0; set < 2; set++) {
        const RenderSampler* samplers[] = {fakeSampler(set + 1), fakeSampler(set + 2)};
        RenderDescriptorRange ranges[2];
        ranges[0] = {RenderDescriptorRangeType::TEXTURE, 3, 0, nullptr};
        ranges[1] = {RenderDescriptorRangeType::SAMPLER, 2, 5 + set, samplers};
        RenderDescriptorSetDesc desc;
        desc.descriptorRanges = ranges;
        desc.descriptorRangesCount = 2;
        EXPECT_EQ(builder.addDescriptorSet(desc), set);
        // The arrays go out of scope here and their memory is reused.
        ranges[1].binding = 99;
        samplers[0] = nullptr;
    }
    builder.end();
    const RenderPipelineLayoutDesc& desc = builder.desc();
    ASSERT_EQ(desc.descriptorSetDescsCount, 2u);
    ASSERT_EQ(desc.pushConstantRangesCount, 2u);
    EXPECT_EQ(desc.pushConstantRanges[1].size, 8u);
    for (std::uint32_t set = 0; set < 2; set++) {
        const RenderDescriptorSetDesc& setDesc = desc.descriptorSetDescs[set];
        ASSERT_EQ(setDesc.descriptorRangesCount, 2u);
        EXPECT_EQ(setDesc.descriptorRanges[0].count, 3u);
        // Expects 5 and 6, the bindings at the time of the add call. A builder that kept only the
        // caller's pointer could show the 99 written afterwards.
        EXPECT_EQ(setDesc.descriptorRanges[1].binding, 5 + set);
        EXPECT_EQ(setDesc.descriptorRanges[1].immutableSampler[0], fakeSampler(set + 1));
        EXPECT_EQ(setDesc.descriptorRanges[1].immutableSampler[1], fakeSampler(set + 2));
    }
    EXPECT_EQ(desc.rootDescriptorDescs, nullptr);
}

} // namespace

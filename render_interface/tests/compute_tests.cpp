// A compute dispatch on the software driver writing a storage buffer, with push and
// specialization constants.
#include "facet_testing/gpu_fixture.h"

#include "fill_comp.h"

#include <cstring>

using namespace facet;
using facet_testing::GpuTest;

namespace {

// Runs a compute shader that fills a storage buffer and checks all 100 words on the CPU. One set
// builder supplies both the descriptor set and the layout's description of it, so the two agree.
// The recorded work is a barrier, the dispatch, a second barrier and a copy into the readback
// buffer. That buffer is mapped straight after runOnce, so the test relies on the GPU work being
// finished when runOnce returns.
TEST_F(GpuTest, ComputeDispatchWritesItsBuffer) {
    constexpr std::uint32_t Count = 100;
    auto output = device()->createBuffer(
        bufferDesc(Count * 4, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS));
    auto readback = device()->createBuffer(bufferDesc(Count * 4, RenderHeapType::READBACK));
    auto shader = device()->createShader(fill_comp_spirv, sizeof(fill_comp_spirv), "main", RenderShaderFormat::SPIRV);
    ASSERT_TRUE(shader->isValid());

    RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    const std::uint32_t outputIndex = setBuilder.addReadWriteStructuredBuffer(0);
    setBuilder.end();
    auto set = setBuilder.create(device());
    ASSERT_TRUE(set->isValid());
    set->setBuffer(outputIndex, output.get());

    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // 8 bytes hold the two 32-bit words pushed below, the factor 3 and the word count.
    layoutBuilder.addPushConstant(0, 0, 8, RenderShaderStageFlag::COMPUTE);
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = layoutBuilder.create(device());

    const RenderSpecConstant bias{0, 7};
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    // The description only points to the constant, so bias must stay alive until the pipeline has
    // been created.
    desc.specConstants = &bias;
    desc.specConstantsCount = 1;
    auto pipeline = device()->createComputePipeline(desc);
    ASSERT_TRUE(pipeline->isValid());

    runOnce([&](RenderCommandList& list) {
        RenderBufferBarrier toCompute{output.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
        list.setPipeline(pipeline.get());
        list.setComputePipelineLayout(layout.get());
        list.setComputeDescriptorSet(set.get(), 0);
        const std::uint32_t constants[2] = {3, Count};
        list.setComputePushConstants(0, constants);
        // Rounds up to whole groups of 64: (100 + 63) / 64 is 2. Plain division would give 1 and
        // leave the last 36 words without a group.
        list.dispatch((Count + 63) / 64, 1, 1);
        // The copy reads what the dispatch wrote, so this barrier has to stand between them.
        RenderBufferBarrier toCopy{output.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
        list.copyBuffer(readback.get(), output.get());
    });
    std::uint32_t values[Count];
    std::memcpy(values, readback->map(), sizeof(values));
    readback->unmap();
    for (std::uint32_t i = 0; i < Count; i++) {
        // The 3 comes from the push constants and the 7 from the specialization constant: word 0
        // is 7 and word 99 is 304.
        ASSERT_EQ(values[i], i * 3 + 7) << "word " << i;
    }
}

} // namespace

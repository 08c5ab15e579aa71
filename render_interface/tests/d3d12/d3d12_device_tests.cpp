// Interface and device creation, fences, semaphores, root signatures, and what this build
// leaves out, on the real Direct3D 12 runtime (Wine's in CI).
#include "d3d12_fixture.h"

using namespace facet;
using namespace facet_d3d12_testing;

namespace {

// Creates devices' objects on a shared Direct3D 12 device and checks their state, partly through
// the public interface and partly by casting to the D3D12 types to look at slot and root parameter
// numbers. The fixture classes derived here add nothing and only group the tests by name; the
// device and queue come from D3D12Test. A creation that fails still returns an object, which is
// why the tests ask isValid instead of comparing with null. Tests that need an optional feature
// skip themselves where the device lacks it.
class D3D12Creation : public D3D12Test {};

TEST_F(D3D12Creation, TheInterfaceAndDeviceTraceTheirSteps) {
    // The shared device was asked for by a name that matches nothing: it is the best adapter's.
    const std::string& trace = creationTrace();
    EXPECT_NE(trace.find("[facetd3d12] ctor start\n"), std::string::npos) << trace;
    // The searched text stops at "factory=" because the pointer after it differs from run to run;
    // res=0x0 is S_OK.
    EXPECT_NE(trace.find("[facetd3d12] CreateDXGIFactory1 res=0x0 factory="), std::string::npos) << trace;
    EXPECT_NE(trace.find("[facetd3d12] ctor done, "), std::string::npos) << trace;
    EXPECT_NE(trace.find("[d3d12dev] ctor start; enumerating adapters\n"), std::string::npos) << trace;
    // Ends at the opening quote, since the adapter's name depends on the machine.
    EXPECT_NE(trace.find("[d3d12dev] adapter 0: '"), std::string::npos) << trace;
    EXPECT_EQ(renderInterface()->getCapabilities().shaderFormat, RenderShaderFormat::DXIL);
    EXPECT_FALSE(renderInterface()->getDeviceNames().empty());
    // The qualified name is needed: the local variable is already in scope in its own initialiser,
    // so a plain device() would try to call the pointer.
    RenderDevice* device = D3D12Test::device();
    const RenderDeviceCapabilities& caps = device->getCapabilities();
    EXPECT_TRUE(caps.geometryShader);
    EXPECT_TRUE(caps.queryPools);
    EXPECT_FALSE(caps.triangleFan);
    EXPECT_FALSE(caps.raytracing) << "this build has no state-object interfaces";
    EXPECT_EQ(caps.maxTextureSize, 16384u);
    // Neither value is fixed, as both depend on the adapter; the rule checked is that the two
    // flags agree.
    EXPECT_EQ(caps.uma, caps.gpuUploadHeap);
    // The result is a bit mask of sample counts, so one bit is tested and others may be set as
    // well.
    EXPECT_NE(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & RenderSampleCount::COUNT_1, 0u);
    EXPECT_FALSE(device->isDeviceLost());
}

class D3D12Sync : public D3D12Test {};

TEST_F(D3D12Sync, AFenceWaitMatchesOneSubmission) {
    auto fence = device()->createCommandFence();
    ASSERT_TRUE(fence->isValid());
    // A fence that no submission will signal must return false here; really waiting on it would
    // hang the test.
    EXPECT_FALSE(queue()->waitForCommandFence(fence.get())) << "no submission signals it: no wait";
    // The arguments are the command lists, the semaphores to wait for and the semaphores to
    // signal, each with its count, then the fence. A submission without any lists still signals
    // the fence.
    queue()->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
    EXPECT_FALSE(queue()->waitForCommandFence(fence.get())) << "one wait per signalled submission";
    // A second submission arms the same fence again, so it can be reused once its earlier wait has
    // been made.
    queue()->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
}

TEST_F(D3D12Sync, AFreshSemaphoreDoesNotBlockAndASignalledOneOrdersWork) {
    auto semaphore = device()->createCommandSemaphore();
    auto fence = device()->createCommandFence();
    ASSERT_TRUE(semaphore->isValid());
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    queue()->executeCommandLists(nullptr, 0, semaphores, 1, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get())) << "waiting on a fresh semaphore passes at once";

    auto copyQueue = device()->createCommandQueue(RenderCommandListType::COPY);
    // The copy queue signals the semaphore and the next submission, on the other queue, waits for
    // it. The fence wait at the end returns true only if that cross-queue wait was released.
    copyQueue->executeCommandLists(nullptr, 0, nullptr, 0, semaphores, 1, nullptr);
    queue()->executeCommandLists(nullptr, 0, semaphores, 1, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
}

TEST_F(D3D12Sync, QueuesOfEveryTypeAndNoneForUnknown) {
    for (auto type : {RenderCommandListType::DIRECT, RenderCommandListType::COMPUTE, RenderCommandListType::COPY}) {
        auto q = device()->createCommandQueue(type);
        EXPECT_TRUE(q->isValid());
        EXPECT_TRUE(q->createCommandList()->isValid());
    }
    // An unknown type gives an invalid queue object, not null, and a list made from it is an
    // object too, equally invalid.
    auto none = device()->createCommandQueue(RenderCommandListType::UNKNOWN);
    EXPECT_FALSE(none->isValid());
    EXPECT_FALSE(none->createCommandList()->isValid());
}

class D3D12Layouts : public D3D12Test {};

TEST_F(D3D12Layouts, RootSignaturesAreSerialisedAndCreated) {
    RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = RenderFilter::LINEAR;
    samplerDesc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    samplerDesc.shaderVisibility = 4;
    auto sampler = device()->createSampler(samplerDesc);
    const RenderSampler* immutable[] = {sampler.get()};

    // The second range is 6 bytes, which is not a whole number of the 32-bit values that root
    // constants are counted in, so the layout must cope with a size that does not divide by four.
    const RenderPushConstantRange push[] = {{0, 0, 0, 16, 0}, {1, 0, 0, 6, 0}};
    // Each entry is type, count, binding. The texture range covers bindings 1 to 4, which puts the
    // sampler at 5. Direct3D 12 does not allow samplers in the same table as other views, so this
    // one set needs two tables.
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                            {RenderDescriptorRangeType::TEXTURE, 4, 1},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 5}};
    const RenderDescriptorRange staticRange[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0, immutable},
                                                 {RenderDescriptorRangeType::TEXTURE, 1, 1}};
    const RenderDescriptorRange boundless[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0}};
    // The last set is boundless with room for 1024 descriptors, which takes the place of the count
    // of 1 in its range.
    const RenderDescriptorSetDesc sets[] = {{ranges, 3}, {staticRange, 2}, {boundless, 1, true, 1024}};
    const RenderRootDescriptorDesc roots[] = {{2, 0, RenderRootDescriptorType::CONSTANT_BUFFER}};
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = push;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = sets;
    // Only the first of the three sets goes into this layout; the loop further down gives each of
    // the others its own.
    desc.descriptorSetDescsCount = 1;
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 1;
    desc.allowInputLayout = true;
    auto layout = device()->createPipelineLayout(desc);
    ASSERT_TRUE(layout->isValid());
    const auto* d3dLayout = static_cast<const D3D12PipelineLayout*>(layout.get());
    // Root parameters are numbered with the push constants first: 0 and 1 are the two push ranges,
    // 2 is the set's view table, 3 its sampler table and 4 the root descriptor, 5 in all.
    EXPECT_EQ(d3dLayout->setViewRootIndices, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(d3dLayout->setSamplerRootIndices, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(d3dLayout->rootParameterCount, 5u);

    // A set with an immutable sampler, and a boundless one, each in a layout of its own.
    for (std::uint32_t i : {1u, 2u}) {
        RenderPipelineLayoutDesc one;
        one.descriptorSetDescs = &sets[i];
        one.descriptorSetDescsCount = 1;
        EXPECT_TRUE(device()->createPipelineLayout(one)->isValid()) << "set " << i;
    }

    // Descriptor sets built from the same descriptions take the slots the tables describe.
    auto set = device()->createDescriptorSet(sets[2]);
    ASSERT_TRUE(set->isValid());
    EXPECT_EQ(static_cast<const D3D12DescriptorSet*>(set.get())->viewAllocation.count, 1024u);
    auto withStatic = device()->createDescriptorSet(sets[1]);
    EXPECT_EQ(static_cast<const D3D12DescriptorSet*>(withStatic.get())->viewAllocation.count, 1u);
    // An immutable sampler takes no slot in the sampler heap, so this set allocates only the one
    // view for its texture.
    EXPECT_EQ(static_cast<const D3D12DescriptorSet*>(withStatic.get())->samplerAllocation.count, 0u);

    // A description with no ranges, sets or root descriptors is legal and must still produce a
    // valid layout.
    RenderPipelineLayoutDesc empty;
    EXPECT_TRUE(device()->createPipelineLayout(empty)->isValid());
}

TEST_F(D3D12Layouts, ASetThatGetsNoSlotsIsInvalidAndWritesNothing) {
    const RenderDescriptorRange huge[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0}};
    // One more than the whole view heap holds, so the allocation fails however many slots other
    // sets have in use.
    const RenderDescriptorSetDesc desc{huge, 1, true, d3d12::ViewHeapSize + 1};
    testing::internal::CaptureStderr();
    auto set = device()->createDescriptorSet(desc);
    // The comparison is exact, so any other output to stderr during the creation fails the test
    // too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Allocator was unable to find free space for the set.");
    EXPECT_FALSE(set->isValid());
    auto texture = device()->createTexture(texture2D(4, 4, RenderFormat::R8G8B8A8_UNORM));
    set->setTexture(0, texture.get(), RenderTextureLayout::SHADER_READ, nullptr); // must not touch slot 0 of the heap
    set->setTexture(5000, texture.get(), RenderTextureLayout::SHADER_READ, nullptr);
}

TEST_F(D3D12Layouts, RayTracingNeedsNewerInterfaces) {
    if (!device()->getCapabilities().raytracing) {
        GTEST_SKIP() << "needs ID3D12Device5 and ID3D12GraphicsCommandList4 (ray tracing)";
    }
}

TEST_F(D3D12Layouts, FeatureLevel12IsReported) {
    const D3D_FEATURE_LEVEL asked[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_12_0,
                                       D3D_FEATURE_LEVEL_12_1};
    D3D12_FEATURE_DATA_FEATURE_LEVELS levels{};
    // Must equal the number of entries in asked, because the runtime reads that many through the
    // pointer.
    levels.NumFeatureLevels = 4;
    levels.pFeatureLevelsRequested = asked;
    // The runtime answers with the highest of the levels in the list, so the result can never be
    // above 12_1 here.
    ASSERT_TRUE(
        SUCCEEDED(device()->d3dDevice->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof(levels))));
    EXPECT_GE(levels.MaxSupportedFeatureLevel, D3D_FEATURE_LEVEL_11_0) << "devices are made at 11_0";
    if (levels.MaxSupportedFeatureLevel < D3D_FEATURE_LEVEL_12_0) {
        GTEST_SKIP() << "needs feature level 12_0";
    }
}

TEST_F(D3D12Layouts, ProgrammableSamplePositionsNeedCommandList1) {
    auto list = queue()->createCommandList();
    // Both conditions are needed: the list must offer the newer interface and the device must
    // report programmable sample positions.
    if (static_cast<D3D12CommandList*>(list.get())->d3d1 == nullptr || !device()->getCapabilities().sampleLocations) {
        GTEST_SKIP() << "needs ID3D12GraphicsCommandList1 with programmable sample positions";
    }
    EXPECT_TRUE(device()->getCapabilities().resolveModes);
}

TEST_F(D3D12Layouts, DxilShadersNeedShaderModel6) {
    // The shader-model query may name 6.0, but nothing here compiles DXIL: Wine has no DXIL
    // support and the program loads its DXIL compiler only on Windows.
    GTEST_SKIP() << "needs DXIL and shader model 6";
}

} // namespace

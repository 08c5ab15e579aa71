// The Direct3D 12 back end's host-independent rules: descriptor runs and set slots, barrier
// states, formats and views, state encodings, root parameters, output and adapter choice.
#include "d3d12_layouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

using namespace facet;
using namespace facet::d3d12;

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(D3D12DescriptorRuns, BestFitSplitsAndMerges) {
    DescriptorRuns runs(16);
    EXPECT_EQ(runs.allocate(4), 0u);
    EXPECT_EQ(runs.allocate(4), 4u);
    EXPECT_TRUE(runs.free(0, 4));
    EXPECT_EQ(runs.allocate(2), 0u) << "the run of 4 is the shortest that fits";
    EXPECT_EQ(runs.freeRuns(), (Runs{{2, 2}, {8, 8}}));
    EXPECT_EQ(runs.freeCount(), 10u);

    EXPECT_EQ(runs.allocate(11), NoSlot) << "more than freeCount";
    EXPECT_EQ(runs.allocate(9), NoSlot) << "enough slots in total, but no run that long";
    EXPECT_EQ(runs.allocate(0), NoSlot);

    // Returning the run between two free runs merges all three.
    EXPECT_TRUE(runs.free(0, 2));
    EXPECT_TRUE(runs.free(4, 4));
    EXPECT_EQ(runs.freeRuns(), (Runs{{0, 16}}));
    EXPECT_EQ(runs.allocate(16), 0u);
}

TEST(D3D12DescriptorRuns, EqualRunsAreTakenOldestFirstAndBadReturnsAreRefused) {
    DescriptorRuns runs(12);
    ASSERT_EQ(runs.allocate(12), 0u);
    EXPECT_TRUE(runs.free(8, 2));
    EXPECT_TRUE(runs.free(2, 2));
    EXPECT_EQ(runs.allocate(2), 8u) << "returned first, so taken first";

    EXPECT_FALSE(runs.free(2, 1)) << "already free";
    EXPECT_FALSE(runs.free(1, 2)) << "overlaps a free run";
    EXPECT_FALSE(runs.free(11, 2)) << "past the heap";
    EXPECT_EQ(runs.freeCount(), 2u);

    DescriptorRuns none(0);
    EXPECT_EQ(none.allocate(1), NoSlot);
}

RenderDescriptorRange range(RenderDescriptorRangeType type, std::uint32_t count, std::uint32_t binding,
                            const RenderSampler* const* immutable = nullptr) {
    RenderDescriptorRange r;
    r.type = type;
    r.count = count;
    r.binding = binding;
    r.immutableSampler = immutable;
    return r;
}

using T = RenderDescriptorRangeType;

TEST(D3D12DescriptorSetLayout, ImmutableSamplersTakeNoSlotAndBoundlessRangesRunOn) {
    const RenderSampler* sampler = nullptr;
    const RenderSampler* const immutable[] = {sampler};
    {
        const RenderDescriptorRange ranges[] = {range(T::SAMPLER, 1, 0, immutable), range(T::TEXTURE, 1, 1)};
        const DescriptorSetLayout layout({ranges, 2});
        EXPECT_EQ(layout.viewCount(), 1u);
        EXPECT_EQ(layout.samplerCount(), 0u);
        ASSERT_TRUE(layout.locate(1).has_value());
        EXPECT_EQ(layout.locate(1)->slot, 0u);
        EXPECT_EQ(layout.locate(1)->type, T::TEXTURE);
        EXPECT_FALSE(layout.locate(0).has_value()) << "an immutable sampler is written nowhere";
        EXPECT_FALSE(layout.locate(2).has_value()) << "past the last entry of a bounded set";
    }
    {
        const RenderDescriptorRange ranges[] = {range(T::TEXTURE, 3, 0), range(T::TEXTURE, 1, 3)};
        const DescriptorSetLayout layout({ranges, 2, true, 1024});
        EXPECT_EQ(layout.viewCount(), 1027u);
        EXPECT_EQ(layout.locate(100)->slot, 100u);
        EXPECT_EQ(layout.locate(1026)->slot, 1026u);
        EXPECT_FALSE(layout.locate(1027).has_value()) << "bounded by the set's run";
    }
    {
        const RenderDescriptorRange ranges[] = {range(T::TEXTURE, 2, 0), range(T::TEXTURE, 1, 2)};
        const DescriptorSetLayout layout({ranges, 2, true, 0});
        EXPECT_EQ(layout.viewCount(), 2u) << "a boundless range of size 0 reserves nothing";
        EXPECT_FALSE(layout.locate(2).has_value());
    }
    {
        const RenderDescriptorRange ranges[] = {range(T::SAMPLER, 2, 0), range(T::CONSTANT_BUFFER, 1, 2)};
        const DescriptorSetLayout layout({ranges, 2});
        EXPECT_EQ(layout.samplerCount(), 2u);
        EXPECT_EQ(layout.viewCount(), 1u);
        EXPECT_EQ(layout.locate(1)->kind, DescriptorSetLayout::Kind::SAMPLER);
        EXPECT_EQ(layout.locate(2)->slot, 0u) << "views count from the view run's start";
    }
    EXPECT_FALSE(DescriptorSetLayout(RenderDescriptorSetDesc{}).locate(0).has_value());
}

TEST(D3D12Barriers, BufferStatesFollowStagesAccessAndFlags) {
    using namespace RenderBarrierStage;
    namespace F = RenderBufferFlag;
    struct Case {
        std::uint32_t stages, access, flags, state;
    } cases[] = {
        {COPY, RenderBufferAccess::WRITE, 0, State::COPY_DEST},
        {COPY, RenderBufferAccess::READ, 0, State::COPY_SOURCE},
        {COMPUTE, RenderBufferAccess::WRITE, F::UNORDERED_ACCESS, State::UNORDERED_ACCESS},
        {COMPUTE, RenderBufferAccess::READ, F::STORAGE, State::COMMON},
        {GRAPHICS | COMPUTE, RenderBufferAccess::READ, 0,
         State::NON_PIXEL_SHADER_RESOURCE | State::PIXEL_SHADER_RESOURCE},
        {GRAPHICS, RenderBufferAccess::READ, F::VERTEX, State::VERTEX_AND_CONSTANT_BUFFER},
        {GRAPHICS, RenderBufferAccess::READ, F::INDEX, State::INDEX_BUFFER},
        {GRAPHICS, RenderBufferAccess::READ, F::STORAGE, State::PIXEL_SHADER_RESOURCE},
        {COPY, RenderBufferAccess::WRITE, F::ACCELERATION_STRUCTURE, State::RAYTRACING_ACCELERATION_STRUCTURE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bufferBarrierState(c.stages, c.access, c.flags), c.state)
            << "stages " << c.stages << " access " << c.access << " flags " << c.flags;
    }
}

TEST(D3D12Barriers, TextureStatesAndWhatIsRecorded) {
    using L = RenderTextureLayout;
    using namespace RenderBarrierStage;
    EXPECT_EQ(textureBarrierState(L::SHADER_READ, GRAPHICS, 0), State::PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(textureBarrierState(L::SHADER_READ, COMPUTE, 0), State::NON_PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(textureBarrierState(L::SHADER_READ, GRAPHICS | COMPUTE, 0),
              State::PIXEL_SHADER_RESOURCE | State::NON_PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(textureBarrierState(L::GENERAL, COMPUTE, RenderTextureFlag::UNORDERED_ACCESS), State::UNORDERED_ACCESS);
    EXPECT_EQ(textureBarrierState(L::GENERAL, COMPUTE, 0), State::COMMON);
    EXPECT_EQ(textureBarrierState(L::DEPTH_READ, GRAPHICS, 0),
              State::DEPTH_READ | State::NON_PIXEL_SHADER_RESOURCE | State::PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(textureBarrierState(L::PRESENT, GRAPHICS, 0), State::COMMON);
    EXPECT_EQ(textureBarrierState(static_cast<L>(99), GRAPHICS, 0), State::COMMON);

    // Graphics read then compute read: one transition between the two shader-resource states.
    const std::uint32_t pixel = textureBarrierState(L::SHADER_READ, GRAPHICS, 0);
    const std::uint32_t nonPixel = textureBarrierState(L::SHADER_READ, COMPUTE, 0);
    EXPECT_EQ(barrierKind(false, pixel, nonPixel, false), BarrierKind::TRANSITION);
    EXPECT_EQ(barrierKind(true, pixel, nonPixel, false), BarrierKind::NONE) << "copy queues record nothing";
    EXPECT_EQ(barrierKind(false, State::UNORDERED_ACCESS, State::UNORDERED_ACCESS, true), BarrierKind::UNORDERED_ACCESS)
        << "a buffer written again waits for the earlier writes";
    EXPECT_EQ(barrierKind(false, State::COPY_DEST, State::COPY_DEST, false), BarrierKind::NONE);
}

TEST(D3D12Formats, DepthFormatsAndTheTable) {
    EXPECT_EQ(dxgiFormat(RenderFormat::D32_FLOAT_S8_UINT), DxgiFormat::R32G8X24_TYPELESS);
    EXPECT_EQ(depthStencilFormat(dxgiFormat(RenderFormat::D32_FLOAT_S8_UINT)), DxgiFormat::D32_FLOAT_S8X24_UINT);
    EXPECT_EQ(shaderViewFormat(dxgiFormat(RenderFormat::D32_FLOAT_S8_UINT)), DxgiFormat::R32_FLOAT_X8X24_TYPELESS);
    EXPECT_EQ(shaderViewFormat(dxgiFormat(RenderFormat::D32_FLOAT)), DxgiFormat::R32_FLOAT);
    EXPECT_EQ(depthStencilFormat(dxgiFormat(RenderFormat::D32_FLOAT)), DxgiFormat::D32_FLOAT);
    EXPECT_EQ(dxgiFormat(RenderFormat::B8G8R8A8_UNORM), 87u);
    EXPECT_EQ(dxgiFormat(RenderFormat::BC7_UNORM_SRGB), 99u);
    EXPECT_EQ(dxgiFormat(static_cast<RenderFormat>(75)), InvalidFormat);
}

TEST(D3D12Views, ClampsMappingsAndBufferElements) {
    RenderTextureViewDesc view;
    view.mipSlice = 2;
    view.mipLevels = 5;
    view.arrayIndex = 1;
    view.arraySize = 0xFFFFFFFF;
    ViewRange r = clampTextureView(4, 3, view);
    EXPECT_EQ(r.mipLevels, 2u);
    EXPECT_EQ(r.arraySize, 2u);
    view.mipSlice = 6;
    EXPECT_EQ(clampTextureView(4, 3, view).mipLevels, 0u) << "a first mip past the texture covers nothing";

    EXPECT_EQ(encodeComponentMapping({}), DefaultComponentMapping);
    EXPECT_EQ(
        encodeComponentMapping({RenderSwizzle::ZERO, RenderSwizzle::ONE, RenderSwizzle::R, RenderSwizzle::IDENTITY}),
        4u | (5u << 3) | (0u << 6) | (3u << 9) | 0x1000u);

    // Structured views: a first element with size 0 covers the rest of the buffer, not past it.
    EXPECT_EQ(bufferViewElements(1024, 0, 0, 16), 64u);
    EXPECT_EQ(bufferViewElements(1024, 0, 10, 16), 54u);
    EXPECT_EQ(bufferViewElements(1024, 512, 10, 16), 32u);
    EXPECT_EQ(bufferViewElements(1024, 4096, 10, 16), 54u);
    EXPECT_EQ(bufferViewElements(1024, 0, 64, 16), 0u);
    EXPECT_EQ(bufferViewElements(1024, 0, 0, 0), 0u);
    EXPECT_EQ(constantBufferViewSize(257), 512u);
}

TEST(D3D12Samplers, FiltersAddressModesAndBorders) {
    RenderSamplerDesc desc;
    desc.minFilter = desc.magFilter = RenderFilter::LINEAR;
    desc.mipmapMode = RenderMipmapMode::NEAREST;
    EXPECT_EQ(samplerState(desc).filter, 0x14u);
    desc.anisotropyEnabled = true;
    desc.maxAnisotropy = 8;
    EXPECT_EQ(samplerState(desc).filter, 0x55u);
    EXPECT_EQ(samplerState(desc).maxAnisotropy, 8u);
    desc.comparisonEnabled = true;
    desc.comparisonFunc = RenderComparisonFunction::LESS_EQUAL;
    EXPECT_EQ(samplerState(desc).filter, 0xD5u);
    EXPECT_EQ(samplerState(desc).comparisonFunc, 4u);
    desc.comparisonFunc = static_cast<RenderComparisonFunction>(12);
    EXPECT_EQ(samplerState(desc).comparisonFunc, 1u) << "out of range gives never";

    desc.addressU = RenderTextureAddressMode::MIRROR_ONCE;
    desc.addressV = static_cast<RenderTextureAddressMode>(9);
    EXPECT_EQ(samplerState(desc).addressU, 5u);
    EXPECT_EQ(samplerState(desc).addressV, 1u) << "out of range gives wrap";

    desc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    EXPECT_EQ(samplerState(desc).borderColor[0], 1.0f);
    for (auto border : {RenderBorderColor::UNKNOWN, static_cast<RenderBorderColor>(4)}) {
        desc.borderColor = border;
        const SamplerState s = samplerState(desc);
        EXPECT_EQ(s.borderColor[0] + s.borderColor[1] + s.borderColor[2] + s.borderColor[3], 0.0f);
        EXPECT_EQ(staticBorderColor(border), StaticBorder::TRANSPARENT_BLACK);
    }
    EXPECT_EQ(staticSamplerVisibility(4), Visibility::PIXEL);
    EXPECT_EQ(staticSamplerVisibility(7), Visibility::ALL);
}

TEST(D3D12PipelineStates, EncodingsOfTheGraphicsDescription) {
    EXPECT_EQ(blendFactor(RenderBlend::BLEND_FACTOR), 14u);
    EXPECT_EQ(blendFactor(RenderBlend::INV_SRC1_ALPHA), 19u);
    EXPECT_EQ(blendFactor(RenderBlend::SRC_ALPHA_SAT), 11u);
    EXPECT_EQ(blendFactor(RenderBlend::UNKNOWN), Blend::ZERO);
    EXPECT_EQ(blendOperation(static_cast<RenderBlendOperation>(6)), 1u);
    EXPECT_EQ(logicOperation(RenderLogicOperation::OR_INVERTED), 15u);
    EXPECT_EQ(logicOperation(RenderLogicOperation::UNKNOWN), 0u);
    EXPECT_FALSE(cullMode(RenderCullMode::UNKNOWN).has_value());
    EXPECT_EQ(cullMode(RenderCullMode::BACK), 3u);
    EXPECT_EQ(depthFunction(RenderComparisonFunction::NEVER), 1u);
    EXPECT_EQ(depthFunction(RenderComparisonFunction::GREATER), 5u);
    EXPECT_EQ(stencilOperation(RenderStencilOp::UNKNOWN), 1u);
    EXPECT_EQ(stencilOperation(RenderStencilOp::DECREMENT_AND_WRAP), 8u);

    EXPECT_EQ(topologyType(RenderPrimitiveTopology::TRIANGLE_FAN), TopologyType::TRIANGLE);
    EXPECT_EQ(pipelineTopology(RenderPrimitiveTopology::TRIANGLE_FAN), 0u);
    EXPECT_EQ(stripCut(RenderPrimitiveTopology::TRIANGLE_FAN), StripCut::DISABLED);
    EXPECT_EQ(stripCut(RenderPrimitiveTopology::LINE_STRIP), StripCut::CUT_0xFFFF);
    EXPECT_EQ(topologyType(RenderPrimitiveTopology::LINE_STRIP), TopologyType::LINE);

    const RenderInputSlot slots[] = {{0, 16, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {1, 8, RenderInputSlotClassification::PER_INSTANCE_DATA}};
    EXPECT_TRUE(elementPerInstance(slots, 2, 1));
    EXPECT_FALSE(elementPerInstance(slots, 2, 0));
    EXPECT_FALSE(elementPerInstance(slots, 2, 5));
}

TEST(D3D12Resources, FlagsStatesAndPlacement) {
    EXPECT_EQ(bufferResourceFlags(0x205), ResourceFlag::ALLOW_UNORDERED_ACCESS);
    EXPECT_EQ(bufferResourceFlags(0x4), ResourceFlag::NONE);
    EXPECT_EQ(bufferResourceFlags(RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH),
              ResourceFlag::ALLOW_UNORDERED_ACCESS);
    EXPECT_EQ(bufferInitialState(RenderHeapType::UPLOAD, 0), 0xAC3u);
    EXPECT_EQ(bufferInitialState(RenderHeapType::READBACK, 0), 0x400u);
    EXPECT_EQ(bufferInitialState(RenderHeapType::DEFAULT, 0), 0u);
    EXPECT_EQ(bufferInitialState(RenderHeapType::DEFAULT, RenderBufferFlag::ACCELERATION_STRUCTURE), 0x400000u);
    EXPECT_EQ(heapType(RenderHeapType::GPU_UPLOAD), 5u);
    EXPECT_EQ(heapType(RenderHeapType::UNKNOWN), HeapType::DEFAULT);
    EXPECT_EQ(textureResourceFlags(RenderTextureFlag::RENDER_TARGET | RenderTextureFlag::UNORDERED_ACCESS), 0x5u);

    RenderTextureDesc texture;
    EXPECT_FALSE(textureCommitted(texture));
    texture.multisampling.sampleCount = 4;
    EXPECT_TRUE(textureCommitted(texture)) << "multisampled textures get memory of their own";
    EXPECT_EQ(placedKind(false, RenderTextureFlag::DEPTH_TARGET), PlacedKind::TARGET_TEXTURE);
    EXPECT_EQ(placedHeapFlags(PlacedKind::BUFFER), 0xC0u);
}

TEST(D3D12Copies, FootprintsAndPushConstants) {
    Footprint f = placedFootprint({RenderFormat::R8G8B8A8_UNORM, 30, 10, 1, 64, 512});
    EXPECT_EQ(f.rowPitch, 256u);
    EXPECT_EQ(f.width, 30u);
    EXPECT_EQ(f.offset, 512u);
    f = placedFootprint({RenderFormat::BC1_UNORM, 30, 10, 1, 30, 0});
    EXPECT_EQ(f.width, 32u);
    EXPECT_EQ(f.height, 12u);
    EXPECT_EQ(f.rowPitch, 8u * 8u) << "eight 4-texel blocks of 8 bytes";
    EXPECT_EQ(subresourceIndex(2, 3, 4), 14u);

    EXPECT_EQ(pushConstantValues(6, 0), 2u);
    EXPECT_EQ(pushConstantValues(0, 16), 4u);
    EXPECT_EQ(pushConstantOffset(6), 2u);
}

TEST(D3D12RootSignature, PushRangesThenTablesPerSetThenRootDescriptors) {
    const RenderPushConstantRange push[] = {{0, 0, 0, 16, 0}, {1, 0, 0, 6, 0}};
    const RenderDescriptorRange ranges[] = {range(T::CONSTANT_BUFFER, 1, 0), range(T::TEXTURE, 4, 1),
                                            range(T::SAMPLER, 1, 5)};
    const RenderDescriptorSetDesc set{ranges, 3};
    const RenderRootDescriptorDesc roots[] = {{3, 1, RenderRootDescriptorType::SHADER_RESOURCE}};
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = push;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = &set;
    desc.descriptorSetDescsCount = 1;
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 1;
    desc.allowInputLayout = true;
    RootSignaturePlan plan;
    planRootSignature(desc, plan);
    ASSERT_EQ(plan.parameters.size(), 5u);
    EXPECT_EQ(plan.parameters[0].kind, RootParameterKind::CONSTANTS);
    EXPECT_EQ(plan.parameters[0].valueCount, 4u);
    EXPECT_EQ(plan.parameters[1].valueCount, 2u) << "6 bytes give 2 constants";
    EXPECT_EQ(plan.parameters[2].kind, RootParameterKind::TABLE);
    ASSERT_EQ(plan.parameters[2].rangeCount, 2u);
    EXPECT_EQ(plan.viewRanges[0].rangeKind, RangeKind::CBV);
    EXPECT_EQ(plan.viewRanges[0].offset, 0u);
    EXPECT_EQ(plan.viewRanges[1].rangeKind, RangeKind::SRV);
    EXPECT_EQ(plan.viewRanges[1].offset, 1u);
    EXPECT_TRUE(plan.parameters[3].samplerTable);
    EXPECT_EQ(plan.samplerRanges[0].baseRegister, 5u);
    EXPECT_EQ(plan.setViewRootIndices, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(plan.setSamplerRootIndices, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(plan.parameters[4].kind, RootParameterKind::SRV);
    EXPECT_EQ(plan.rootDescriptorSlots[0].first, 4u);
    EXPECT_EQ(plan.flags, RootSignatureFlag::ALLOW_INPUT_LAYOUT);

    // A set of one immutable sampler has no table; a boundless range is unbounded.
    const RenderSampler* const immutable[] = {nullptr};
    const RenderDescriptorRange onlyStatic[] = {range(T::SAMPLER, 1, 2, immutable)};
    const RenderDescriptorRange boundless[] = {range(T::TEXTURE, 1, 0)};
    const RenderDescriptorSetDesc sets[] = {{onlyStatic, 1}, {boundless, 1, true, 64}};
    RenderPipelineLayoutDesc second;
    second.descriptorSetDescs = sets;
    second.descriptorSetDescsCount = 2;
    second.isLocal = true;
    planRootSignature(second, plan);
    ASSERT_EQ(plan.parameters.size(), 1u) << "storage of the first plan was cleared";
    EXPECT_EQ(plan.setViewRootIndices, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(plan.setSamplerRootIndices, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(plan.staticSamplers.size(), 1u);
    EXPECT_EQ(plan.staticSamplers[0].space, 0u);
    EXPECT_EQ(plan.staticSamplers[0].shaderRegister, 2u);
    EXPECT_EQ(plan.viewRanges[0].count, UnboundedCount);
    EXPECT_EQ(plan.viewRanges[0].space, 1u);
    EXPECT_EQ(plan.flags, RootSignatureFlag::LOCAL);
}

TEST(D3D12Output, PresentIntervalsTicksAndSemaphores) {
    const std::uint32_t tearing = swapChainFlags(true);
    EXPECT_EQ(tearing, 0x840u);
    struct Case {
        bool vsync, wait;
        std::uint32_t flags, interval, presentFlags;
    } cases[] = {
        {true, true, tearing, 0, 0},
        {true, false, tearing, 1, 0},
        {false, false, tearing, 0, 0x200},
        {false, false, swapChainFlags(false), 0, 0},
    };
    for (const Case& c : cases) {
        const PresentPlan plan = presentPlan(c.vsync, c.wait, c.flags);
        EXPECT_EQ(plan.syncInterval, c.interval) << c.vsync << c.wait;
        EXPECT_EQ(plan.flags, c.presentFlags) << c.vsync << c.wait;
    }
    EXPECT_EQ(ticksToNanoseconds(1000000, 10000000), 100000000u);
    EXPECT_EQ(ticksToNanoseconds(5, 0), 0u);
    EXPECT_EQ(timestampOffset(3), 24u);

    SemaphoreValues semaphore;
    EXPECT_EQ(semaphore.waitValue(), SemaphoreValues::Initial) << "a fresh semaphore's wait passes at once";
    EXPECT_EQ(semaphore.nextSignal(), 2u);
    EXPECT_EQ(semaphore.waitValue(), 2u);

    RenderTextureDesc depth;
    depth.width = 320;
    depth.height = 240;
    EXPECT_EQ(framebufferExtent(nullptr, &depth).width, 320u);
    EXPECT_EQ(framebufferExtent(nullptr, &depth).height, 240u);
}

TEST(D3D12ShaderTables, StridesAndGroupOffsets) {
    EXPECT_EQ(shaderTableLayout(5, {}).stride, 128u);
    EXPECT_EQ(shaderTableLayout(4, {}).stride, 64u);
    const std::uint32_t programs[] = {0, 1, 2};
    RenderShaderBindingGroups groups;
    groups.rayGen = {programs, 1};
    groups.miss = {programs, 2};
    groups.hitGroup = {programs, 3};
    const ShaderTableLayout layout = shaderTableLayout(4, groups);
    EXPECT_EQ(layout.groups.rayGen.offset, 0u);
    EXPECT_EQ(layout.groups.miss.offset, 64u);
    EXPECT_EQ(layout.groups.hitGroup.offset, 192u);
    EXPECT_EQ(layout.groups.hitGroup.size, 192u);
    EXPECT_EQ(layout.groups.callable.stride, 0u) << "an empty group has no record";
    EXPECT_EQ(layout.totalSize, 512u);
}

TEST(D3D12RaytracingPrograms, ExportsAreNamedByTheProgramAndHitShadersAreNoPrograms) {
    const RenderRaytracingPipelineLibrarySymbol symbols[] = {
        {"mainRayGen", RenderRaytracingPipelineLibrarySymbolType::RAYGEN, "RayGen"},
        {"Miss", RenderRaytracingPipelineLibrarySymbolType::MISS},
        {"ClosestHit", RenderRaytracingPipelineLibrarySymbolType::CLOSEST_HIT},
    };
    const ExportName renamed = exportName(symbols[0]);
    EXPECT_EQ(renamed.name, "RayGen") << "the identifier is asked for under this name";
    EXPECT_EQ(renamed.renameFrom, "mainRayGen") << "the library's own symbol";
    EXPECT_EQ(exportName(symbols[1]).renameFrom, "");

    const RenderRaytracingPipelineLibrary library{nullptr, symbols, 3};
    const RenderRaytracingPipelineHitGroup hitGroup{"HitGroup", "ClosestHit"};
    RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;
    EXPECT_EQ(programNames(desc), (std::set<std::string>{"HitGroup", "Miss", "RayGen"}));
}

// A stream that keeps what was written to it.
struct CapturedFile {
    std::FILE* file = std::tmpfile();
    ~CapturedFile() { std::fclose(file); }
    std::string text() {
        std::fflush(file);
        std::rewind(file);
        std::string out;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
};

TEST(D3D12Adapters, ChoiceByPreferredNameThenMostMemory) {
    CapturedFile err;
    const std::vector<AdapterRecord> onlySkipped = {{"Basic Render Driver", Dxgi::ADAPTER_FLAG_SOFTWARE, 0},
                                                    {"Remote", Dxgi::ADAPTER_FLAG_REMOTE, 1 << 30}};
    EXPECT_FALSE(chooseAdapter(onlySkipped, "", err.file).has_value());
    EXPECT_EQ(err.text(), "Unable to create a D3D12 device with the required features.\n");

    const std::vector<AdapterRecord> three = {{"A", 0, 256}, {"B", 0, 512}, {"C", 0, 1024}};
    EXPECT_EQ(chooseAdapter(three, "", err.file), 2u);
    EXPECT_EQ(chooseAdapter(three, "B", err.file), 1u) << "the named adapter ends the search";
    EXPECT_EQ(chooseAdapter(three, "Z", err.file), 2u) << "a name that matches nothing";
    const std::vector<AdapterRecord> equal = {{"A", 0, 512}, {"B", 0, 512}, {"C", 0, 512, false}};
    EXPECT_EQ(chooseAdapter(equal, "", err.file), 0u) << "the earlier of equals";
    EXPECT_EQ(chooseAdapter(equal, "C", err.file), 0u) << "no device could be made on the named one";
}

TEST(D3D12FenceWait, SlicesUntilSignalledAndStopsOnARemovedDevice) {
    CapturedFile log;
    std::deque<bool> signals = {false, false, true};
    std::vector<std::uint32_t> sliceLengths;
    auto slice = [&](std::uint32_t ms) {
        sliceLengths.push_back(ms);
        const bool s = signals.front();
        signals.pop_front();
        return s;
    };
    EXPECT_EQ(waitForFence(
                  true, slice, [] { return 0u; }, log.file),
              FenceWaitResult::SIGNALLED);
    EXPECT_EQ(sliceLengths, (std::vector<std::uint32_t>{FenceWaitSliceMs, FenceWaitSliceMs, FenceWaitSliceMs}));

    signals = {false};
    EXPECT_EQ(waitForFence(
                  true, slice, [] { return 0x887A0006u; }, log.file),
              FenceWaitResult::DEVICE_LOST);
    EXPECT_NE(log.text().find("reason 0x887A0006"), std::string::npos);

    bool waited = false;
    EXPECT_EQ(waitForFence(
                  false, [&](std::uint32_t) { return waited = true; }, [] { return 0u; }, log.file),
              FenceWaitResult::NOT_PENDING);
    EXPECT_FALSE(waited) << "a fence no submission signals is not waited for";
}

} // namespace

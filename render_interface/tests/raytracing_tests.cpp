// Ray-tracing pipelines, shader binding tables and acceleration-structure build information on
// the software driver (skipped where the device has no ray tracing).
#include "facet_testing/gpu_fixture.h"

#include "vulkan_pipelines.h"

#include "hit_rchit.h"
#include "miss_rmiss.h"
#include "raygen_rgen.h"

#include <cstring>

using namespace facet;
using facet_testing::GpuTest;

namespace {

// Takes ray tracing from shader modules to a dispatch, and separately computes the build inputs of
// bottom and top level acceleration structures and decodes the resulting bytes. The fixture
// extends GpuTest with a skip for devices without ray tracing. The dispatch test shows the order
// the interface needs: pipeline first, then table bytes made from its groups, then a buffer
// holding those bytes, then traceRays inside runOnce. The build test records no GPU build; it
// checks sizes and records, then creates a structure in a buffer of the computed size.
class RaytracingTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without the IsSkipped()
        // test this one would carry on and ask device() for its capabilities.
        if (!IsSkipped() && !device()->getCapabilities().raytracing) {
            GTEST_SKIP() << "no ray tracing on this device";
        }
    }
};

TEST_F(RaytracingTest, PipelineTableAndDispatch) {
    auto raygen =
        device()->createShader(raygen_rgen_spirv, sizeof(raygen_rgen_spirv), "main", RenderShaderFormat::SPIRV);
    auto miss = device()->createShader(miss_rmiss_spirv, sizeof(miss_rmiss_spirv), "main", RenderShaderFormat::SPIRV);
    auto hit = device()->createShader(hit_rchit_spirv, sizeof(hit_rchit_spirv), "main", RenderShaderFormat::SPIRV);
    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.end();
    auto layout = layoutBuilder.create(device());

    // All three shaders use the entry point "main", so a symbol gives its shader a distinct export
    // name. The hit group and getProgram() refer to these export names, not to "main".
    const RenderRaytracingPipelineLibrarySymbol raygenSymbol{"main", RenderRaytracingPipelineLibrarySymbolType::RAYGEN,
                                                             "RayGen", nullptr, 0};
    const RenderRaytracingPipelineLibrarySymbol missSymbol{"main", RenderRaytracingPipelineLibrarySymbolType::MISS,
                                                           "Miss", nullptr, 0};
    const RenderRaytracingPipelineLibrarySymbol hitSymbol{
        "main", RenderRaytracingPipelineLibrarySymbolType::CLOSEST_HIT, "ClosestHit", nullptr, 0};
    const RenderRaytracingPipelineLibrary libraries[] = {
        {raygen.get(), &raygenSymbol, 1}, {miss.get(), &missSymbol, 1}, {hit.get(), &hitSymbol, 1}};
    const RenderRaytracingPipelineHitGroup hitGroup{"HitGroup", "ClosestHit", nullptr, nullptr};
    // The description points at the arrays and the hit group above, so they must stay alive until
    // createRaytracingPipeline returns.
    RenderRaytracingPipelineDesc desc;
    desc.libraries = libraries;
    desc.librariesCount = 3;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;
    desc.pipelineLayout = layout.get();
    desc.maxPayloadSize = 16;
    desc.maxAttributeSize = 8;
    desc.maxRecursionDepth = 1;
    auto pipeline = device()->createRaytracingPipeline(desc);
    ASSERT_TRUE(pipeline->isValid());
    const auto* vulkanPipeline = static_cast<VulkanRaytracingPipeline*>(pipeline.get());
    // The raygen and miss shaders get a group each, 0 and 1, and the hit group follows as 2. The
    // closest-hit shader is reached through the hit group and gets no group of its own, hence 3
    // groups and not 4.
    EXPECT_EQ(vulkanPipeline->groupCount, 3u);
    EXPECT_EQ(pipeline->getProgram("RayGen").programIndex, 0u);
    EXPECT_EQ(pipeline->getProgram("Miss").programIndex, 1u);
    EXPECT_EQ(pipeline->getProgram("HitGroup").programIndex, 2u);
    // The null names in the hit group must turn into VK_SHADER_UNUSED_KHR, since 0 would be a
    // valid shader index and would point at the first stage.
    EXPECT_EQ(vulkanPipeline->groups[2].anyHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(vulkanPipeline->groups[2].intersectionShader, VK_SHADER_UNUSED_KHR);

    // These are the program indices that getProgram() returned above.
    const std::uint32_t rayGenPrograms[] = {0}, missPrograms[] = {1}, hitPrograms[] = {2};
    RenderShaderBindingGroups groups;
    groups.rayGen = {rayGenPrograms, 1};
    groups.miss = {missPrograms, 1};
    groups.hitGroup = {hitPrograms, 1};
    RenderShaderBindingTableInfo table;
    device()->setShaderBindingTableInfo(table, groups, pipeline.get());
    // An empty table would pass the next check, because 0 % 256 is 0.
    ASSERT_FALSE(table.tableBufferData.empty());
    EXPECT_EQ(table.tableBufferData.size() % 256, 0u);
    // The miss records start right after the raygen region, so their offset equals its size.
    EXPECT_EQ(table.groups.miss.offset, table.groups.rayGen.size);

    auto tableBuffer = device()->createBuffer(
        bufferDesc(table.tableBufferData.size(), RenderHeapType::UPLOAD, RenderBufferFlag::SHADER_BINDING_TABLE));
    std::memcpy(tableBuffer->map(), table.tableBufferData.data(), table.tableBufferData.size());
    tableBuffer->unmap();
    runOnce([&](RenderCommandList& list) {
        list.setPipeline(pipeline.get());
        list.setRaytracingPipelineLayout(layout.get());
        // The offsets in table.groups count from the start of the table, so the buffer reference
        // with base 0 completes them. A 1x1x1 dispatch starts one raygen invocation.
        list.traceRays(1, 1, 1, {tableBuffer.get(), 0}, table.groups);
    });
}

TEST_F(RaytracingTest, BuildInformationSizesAndInstances) {
    // Room for 10 vertices of three 32-bit floats, 12 bytes each. They are left unwritten because
    // no build reads them.
    auto vertices = device()->createBuffer(
        bufferDesc(10 * 12, RenderHeapType::UPLOAD, RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT));
    RenderBottomLevelASMesh mesh;
    mesh.vertexBuffer = {vertices.get(), 0};
    mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
    mesh.vertexCount = 10;
    mesh.vertexStride = 12;
    mesh.isOpaque = true;
    RenderBottomLevelASBuildInfo bottom;
    device()->setBottomLevelASBuildInfo(bottom, &mesh, 1, true, false);
    EXPECT_EQ(bottom.primitiveCount, 3u) << "10 vertices without indices give 3 triangles";
    // The build data holds one raw Vulkan geometry record per mesh; the size must match before the
    // bytes are reinterpreted.
    ASSERT_EQ(bottom.buildData.size(), sizeof(VkAccelerationStructureGeometryKHR));
    const auto* geometry = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(bottom.buildData.data());
    // The mesh has no index buffer, so vertices are taken three at a time in order and the tenth
    // is left over.
    EXPECT_EQ(geometry->geometry.triangles.indexType, VK_INDEX_TYPE_NONE_KHR);
    EXPECT_GT(bottom.accelerationStructureSize, 0u);
    // Vulkan requires acceleration structures to start at multiples of 256 bytes, so sizes rounded
    // this way let them be packed one after another.
    EXPECT_EQ(bottom.accelerationStructureSize % 256, 0u);
    EXPECT_EQ(bottom.scratchSize % 256, 0u);

    RenderTopLevelASInstance instance;
    // The ID and mask are deliberately too wide for their fields, to show what happens to the
    // extra bits.
    instance.instanceID = 0x1234567;
    instance.instanceMask = 0x1FF;
    instance.cullDisable = 1;
    RenderTopLevelASBuildInfo top;
    device()->setTopLevelASBuildInfo(top, &instance, 1, true, false);
    ASSERT_EQ(top.instancesBufferData.size(), 64u);
    const auto* record = reinterpret_cast<const VkAccelerationStructureInstanceKHR*>(top.instancesBufferData.data());
    // Vulkan packs a 24-bit custom index and an 8-bit mask into one 32-bit word. So 0x1234567
    // keeps 0x234567 and 0x1FF keeps 0xFF; a spilled index bit would corrupt the mask.
    EXPECT_EQ(record->instanceCustomIndex, 0x234567u);
    EXPECT_EQ(record->mask, 0xFFu);
    EXPECT_EQ(record->flags, 1u);
    EXPECT_EQ(top.accelerationStructureSize % 256, 0u);

    // The structure lives inside this buffer, which is declared first and so is destroyed after
    // it.
    auto storage = device()->createBuffer(bufferDesc(bottom.accelerationStructureSize, RenderHeapType::DEFAULT,
                                                     RenderBufferFlag::ACCELERATION_STRUCTURE));
    RenderAccelerationStructureDesc asDesc;
    asDesc.type = RenderAccelerationStructureType::BOTTOM_LEVEL;
    asDesc.buffer = {storage.get(), 0};
    asDesc.size = bottom.accelerationStructureSize;
    auto structure = device()->createAccelerationStructure(asDesc);
    EXPECT_TRUE(structure->isValid());
}

} // namespace

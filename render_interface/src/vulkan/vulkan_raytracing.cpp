// Vulkan acceleration structures and the ray-tracing build information the device works out.
#include "vulkan_device.h"
#include "vulkan_pipelines.h"
#include "vulkan_resources.h"

#include <cstring>

namespace facet {

namespace {
// Creates acceleration structure handles and computes what a caller needs before recording a build
// or a trace. The two build-info methods turn meshes or instances into Vulkan records stored as
// bytes in the caller's info object, then ask the driver for scratch and result sizes. Those sizes
// tell the caller how large a buffer to make before constructing a VulkanAccelerationStructure
// inside it. The shader binding table is handled separately: the device method fetches the
// pipeline's group handles and layoutShaderBindingTable() arranges them with plain arithmetic and
// no Vulkan calls.
std::uint64_t referenceAddress(RenderBufferReference reference) {
    const auto* buffer = static_cast<const VulkanBuffer*>(reference.ref);
    // A reference without a buffer gives address 0, and its offset is ignored.
    return buffer ? buffer->getDeviceAddress() + reference.offset : 0;
}

// Both info methods use this for their size query. The sizes hold for these flags, so the later
// build has to use the same preferences. Vulkan forbids combining fast build with fast trace, so a
// caller should set at most one.
VkBuildAccelerationStructureFlagsKHR buildFlags(bool preferFastBuild, bool preferFastTrace) {
    VkBuildAccelerationStructureFlagsKHR flags = 0;
    if (preferFastBuild)
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    if (preferFastTrace)
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    return flags;
}
} // namespace

// Places the structure inside an existing buffer, which it neither owns nor remembers; the buffer
// must stay alive as long as the structure. On failure vk stays null and the error is reported
// through vulkanFailed(), so the destructor has nothing to destroy.
VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice* device,
                                                         const RenderAccelerationStructureDesc& desc)
    : device(device), type(desc.type) {
    const auto* buffer = static_cast<const VulkanBuffer*>(desc.buffer.ref);
    if (!device->capabilities.raytracing || buffer == nullptr) {
        vulkanFailed(VK_ERROR_FEATURE_NOT_PRESENT, "vkCreateAccelerationStructureKHR");
        return;
    }
    VkAccelerationStructureCreateInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    info.buffer = buffer->vk;
    info.offset = desc.buffer.offset;
    info.size = desc.size;
    info.type = desc.type == RenderAccelerationStructureType::TOP_LEVEL
                    ? VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR
                    : VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    if (vulkanFailed(vkCreateAccelerationStructureKHR(device->vk, &info, nullptr, &vk),
                     "vkCreateAccelerationStructureKHR")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyAccelerationStructureKHR(device->vk, vk, nullptr);
    }
}

// Fills buildInfo in two stages: geometry records and primitive counts, which need no ray-tracing
// support, and then sizes, which do. Existing contents are replaced, so the same object can be
// reused.
void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                             const RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                             bool preferFastBuild, bool preferFastTrace) {
    // The byte vector is sized for the whole array before a typed pointer into it is taken;
    // growing it afterwards would leave geometries dangling.
    buildInfo.buildData.assign(meshCount * sizeof(VkAccelerationStructureGeometryKHR), 0);
    buildInfo.meshPrimitiveCounts.assign(meshCount, 0);
    auto* geometries = reinterpret_cast<VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    std::uint32_t primitiveCount = 0;
    for (std::uint32_t i = 0; i < meshCount; i++) {
        const RenderBottomLevelASMesh& mesh = meshes[i];
        VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        // Makes the any-hit shader run at most once per primitive for a given ray; without it the
        // driver may repeat the call.
        geometry.flags = VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR;
        if (mesh.isOpaque)
            geometry.flags |= VK_GEOMETRY_OPAQUE_BIT_KHR;
        auto& triangles = geometry.geometry.triangles;
        triangles.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
        triangles.vertexFormat = toVk(mesh.vertexFormat);
        triangles.vertexStride = mesh.vertexStride;
        // Vulkan wants the highest vertex index, not the count: 24 vertices give 23. The test
        // keeps an empty mesh from wrapping 0 - 1 to 0xFFFFFFFF.
        triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
        triangles.vertexData.deviceAddress = referenceAddress(mesh.vertexBuffer);
        std::uint32_t meshPrimitives;
        // Triangles come from indices when there is an index buffer, otherwise from consecutive
        // vertices: 36 indices give 12 primitives, 24 unindexed vertices give 8. Integer division
        // drops an incomplete last triangle.
        if (mesh.indexBuffer.ref != nullptr) {
            triangles.indexType = toIndexType(mesh.indexFormat);
            triangles.indexData.deviceAddress = referenceAddress(mesh.indexBuffer);
            meshPrimitives = mesh.indexCount / 3;
        } else {
            triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
            meshPrimitives = mesh.vertexCount / 3;
        }
        geometries[i] = geometry;
        buildInfo.meshPrimitiveCounts[i] = meshPrimitives;
        primitiveCount += meshPrimitives;
    }
    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = primitiveCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    // Without ray tracing the records and counts are still filled in, but both sizes stay 0.
    if (!capabilities.raytracing) {
        return;
    }
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = buildFlags(preferFastBuild, preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = meshCount;
    info.pGeometries = geometries;
    VkAccelerationStructureBuildSizesInfoKHR sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    // The counts array runs parallel to the geometries, one entry per mesh. Sizes depend on these
    // counts, formats and flags, not on the contents of the vertex or index buffers.
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info,
                                            buildInfo.meshPrimitiveCounts.data(), &sizes);
    buildInfo.scratchSize = alignUp(sizes.buildScratchSize, 256);
    // Vulkan requires a structure's offset in its buffer to be a multiple of 256. Rounding the
    // size up, for example 1000 to 1024, lets several structures be packed end to end.
    buildInfo.accelerationStructureSize = alignUp(sizes.accelerationStructureSize, 256);
}

void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                                          const RenderTopLevelASInstance* instances, std::uint32_t instanceCount,
                                          bool preferFastBuild, bool preferFastTrace) {
    // The records are read by the GPU as a packed array: 48 bytes of transform, two 32-bit words
    // of bit fields and an 8-byte reference make 64.
    static_assert(sizeof(VkAccelerationStructureInstanceKHR) == 64);
    buildInfo.instancesBufferData.assign(instanceCount * sizeof(VkAccelerationStructureInstanceKHR), 0);
    auto* records = reinterpret_cast<VkAccelerationStructureInstanceKHR*>(buildInfo.instancesBufferData.data());
    for (std::uint32_t i = 0; i < instanceCount; i++) {
        const RenderTopLevelASInstance& instance = instances[i];
        VkAccelerationStructureInstanceKHR record{};
        // Copies twelve floats, a row-major 3x4 matrix, so the source must already use that
        // layout.
        std::memcpy(record.transform.matrix, instance.transform, sizeof(record.transform.matrix));
        // The custom index and the hit group offset are 24-bit fields, the mask and flags 8-bit
        // ones. Higher bits are cut off explicitly: an instanceID of 0x01000005 is stored as 5.
        record.instanceCustomIndex = instance.instanceID & 0xFFFFFF;
        record.mask = instance.instanceMask & 0xFF;
        record.instanceShaderBindingTableRecordOffset = instance.instanceContributionToHitGroupIndex & 0xFFFFFF;
        record.flags = instance.cullDisable & 0xFF;
        record.accelerationStructureReference = referenceAddress(instance.bottomLevelAS);
        records[i] = record;
    }
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    if (!capabilities.raytracing) {
        return;
    }
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    // The instance data is an array of records, as written above, not an array of pointers to
    // them. Its address can stay unset because the size query does not read it.
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.flags = buildFlags(preferFastBuild, preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    // A top-level build has one geometry whose primitives are the instances, so the instance count
    // serves as the one-element count array.
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info, &instanceCount,
                                            &sizes);
    buildInfo.scratchSize = alignUp(sizes.buildScratchSize, 256);
    buildInfo.accelerationStructureSize = alignUp(sizes.accelerationStructureSize, 256);
}

// Lays out the four groups back to back and copies in the shader handles. The handles array must
// hold handleCount handles of handleSize bytes, tightly packed, and each group's programIndices
// must have count entries.
void layoutShaderBindingTable(RenderShaderBindingTableInfo& tableInfo, const RenderShaderBindingGroups& groups,
                              const std::uint8_t* handles, std::uint32_t handleCount, std::uint32_t handleSize,
                              std::uint32_t handleAlignment, std::uint32_t baseAlignment) {
    // Because the stride is a multiple of the base alignment, so is the start of each group. With
    // handle size 32, handle alignment 32 and base alignment 64, the stride is 64.
    const auto stride = static_cast<std::uint32_t>(alignUp(alignUp(handleSize, handleAlignment), baseAlignment));
    std::uint64_t total = 0;
    // Reserves space at the running total, so call order fixes the layout. With stride 64 and
    // counts of 1 ray generation, 2 miss and 3 hit records, the offsets are 0, 64 and 192 and the
    // total is 384. An empty group gets a zeroed entry and takes no space.
    const auto place = [&](const RenderShaderBindingGroup& group, RenderShaderBindingGroupInfo& info) {
        info = {};
        if (group.count == 0) {
            return;
        }
        info.offset = total;
        info.size = std::uint64_t(stride) * group.count;
        info.stride = stride;
        info.startIndex = 0;
        total += info.size;
    };
    place(groups.rayGen, tableInfo.groups.rayGen);
    place(groups.miss, tableInfo.groups.miss);
    place(groups.hitGroup, tableInfo.groups.hitGroup);
    place(groups.callable, tableInfo.groups.callable);
    // The full size must be known before this, and the copies must follow it, since assign()
    // zeroes the whole table. A total of 384 becomes 512 bytes.
    tableInfo.tableBufferData.assign(alignUp(total, 256), 0);
    const auto copy = [&](const RenderShaderBindingGroup& group, const RenderShaderBindingGroupInfo& info) {
        for (std::uint32_t i = 0; i < group.count; i++) {
            const std::uint32_t program = group.programIndices[i];
            if (program >= handleCount) {
                continue; // not a group of this pipeline: the record stays zero
            }
            // Source and destination steps differ: handles are packed at handleSize, records are
            // spaced at stride. With sizes 32 and 64, program 3 is read from byte 96 and record 1
            // is written 64 bytes into its group.
            std::memcpy(tableInfo.tableBufferData.data() + info.offset + std::uint64_t(stride) * i,
                        handles + std::uint64_t(handleSize) * program, handleSize);
        }
    };
    copy(groups.rayGen, tableInfo.groups.rayGen);
    copy(groups.miss, tableInfo.groups.miss);
    copy(groups.hitGroup, tableInfo.groups.hitGroup);
    copy(groups.callable, tableInfo.groups.callable);
}

// The descriptor set arguments are ignored, as the records hold just shader handles. If the
// pipeline is unusable or the handle query fails, tableInfo is left as it was.
void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                             const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                             RenderDescriptorSet* const*, std::uint32_t) {
    const auto* raytracingPipeline = static_cast<const VulkanRaytracingPipeline*>(pipeline);
    if (raytracingPipeline == nullptr || raytracingPipeline->vk == VK_NULL_HANDLE) {
        vulkanFailed(VK_ERROR_INITIALIZATION_FAILED, "vkGetRayTracingShaderGroupHandlesKHR");
        return;
    }
    const std::uint32_t handleSize = rtPipelineProperties.shaderGroupHandleSize;
    const std::uint32_t groupCount = raytracingPipeline->groupCount;
    // Scratch storage kept per thread, so repeated calls reuse its capacity and threads do not
    // share it. The handles are copied into the table before returning.
    thread_local std::vector<std::uint8_t> handles;
    handles.resize(std::size_t(handleSize) * groupCount);
    if (vulkanFailed(vkGetRayTracingShaderGroupHandlesKHR(vk, raytracingPipeline->vk, 0, groupCount, handles.size(),
                                                          handles.data()),
                     "vkGetRayTracingShaderGroupHandlesKHR")) {
        return;
    }
    layoutShaderBindingTable(tableInfo, groups, handles.data(), groupCount, handleSize,
                             rtPipelineProperties.shaderGroupHandleAlignment,
                             rtPipelineProperties.shaderGroupBaseAlignment);
}

} // namespace facet

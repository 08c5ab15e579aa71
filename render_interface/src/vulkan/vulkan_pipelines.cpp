// Vulkan shader modules, render passes and pipelines.
#include "vulkan_pipelines.h"

#include "vulkan_descriptors.h"
#include "vulkan_device.h"

#include <vector>

namespace facet {

namespace {

// Specialization data of one stage or symbol, kept alive while the pipeline is created.
struct SpecializationData {
    // The info member points into these two vectors. The object must therefore not be moved,
    // copied over or refilled until the pipeline has been created.
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<std::uint32_t> values;
    VkSpecializationInfo info{};

    // Packs the values as consecutive 32-bit words and maps each constant index to its byte
    // offset. Constants {index 7, value 3} and {index 1, value 9} give the entries (7, offset 0)
    // and (1, offset 4), the values 3 and 9, and a data size of 8. A count of 0 returns null,
    // which Vulkan reads as no specialization.
    const VkSpecializationInfo* fill(const RenderSpecConstant* constants, std::uint32_t count) {
        entries.clear();
        values.clear();
        if (count == 0) {
            return nullptr;
        }
        for (std::uint32_t i = 0; i < count; i++) {
            entries.push_back({constants[i].index, 4 * i, 4});
            values.push_back(constants[i].value);
        }
        info.mapEntryCount = count;
        info.pMapEntries = entries.data();
        info.dataSize = values.size() * 4;
        info.pData = values.data();
        return &info;
    }
};

// The shader must not be null and must stay alive until the pipeline is created, because the entry
// point name is borrowed from it. The specialization is borrowed in the same way.
VkPipelineShaderStageCreateInfo stageInfo(VkShaderStageFlagBits stage, const RenderShader* shader,
                                          const VkSpecializationInfo* specialization) {
    const auto* vulkanShader = static_cast<const VulkanShader*>(shader);
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = vulkanShader->vk;
    info.pName = vulkanShader->entryPointName.c_str();
    info.pSpecializationInfo = specialization;
    return info;
}

// A missing layout becomes a null handle and is passed on to Vulkan, not rejected here.
VkPipelineLayout layoutHandle(const RenderPipelineLayout* layout) {
    return layout ? static_cast<const VulkanPipelineLayout*>(layout)->vk : VK_NULL_HANDLE;
}

} // namespace

// Maps -8 to min and 7 to max in 15 equal steps. With a range of 0 to 0.9375, a step is 0.0625 and
// c = 0 lands on 0.5, the pixel centre.
float sampleLocationCoordinate(std::int8_t c, float min, float max) {
    return min + (static_cast<float>(c) + 8.0f) * (max - min) / 15.0f;
}

// Builds a render pass with one subpass, the colour targets first and an optional depth target
// last. It returns a null handle after a reported failure; otherwise the caller owns the result.
VkRenderPass createRenderPass(VulkanDevice* device, const VkFormat* colorFormats, std::uint32_t colorFormatCount,
                              VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    // Kept per thread so that repeated calls reuse the storage. The contents are left over from
    // the last call on this thread, which is why both are cleared before use.
    thread_local std::vector<VkAttachmentDescription> attachments;
    thread_local std::vector<VkAttachmentReference> colorReferences;
    attachments.clear();
    colorReferences.clear();
    for (std::uint32_t i = 0; i < colorFormatCount; i++) {
        attachments.push_back(
            preservedAttachment(colorFormats[i], sampleCount, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, false));
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkAttachmentReference depthReference{};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorFormatCount;
    subpass.pColorAttachments = colorReferences.data();
    // An undefined depth format means no depth target: no attachment is added and the subpass
    // pointer stays null.
    if (depthFormat != VK_FORMAT_UNDEFINED) {
        // The colours use indices 0 to colorFormatCount - 1, so depth gets the next one: 3 after
        // three colours.
        depthReference = {colorFormatCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        attachments.push_back(
            preservedAttachment(depthFormat, sampleCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, true));
        subpass.pDepthStencilAttachment = &depthReference;
    }
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    // Read only after the depth attachment is added, since adding it may move the array.
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    if (vulkanFailed(vkCreateRenderPass(device->vk, &info, nullptr, &renderPass), "vkCreateRenderPass")) {
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

// Creates the module, or reports the error and leaves the object without one. A null entry point
// name is stored as an empty string, so that building the std::string does not read through a null
// pointer.
VulkanShader::VulkanShader(VulkanDevice* device, const void* data, std::uint64_t size, const char* entryPointName,
                           RenderShaderFormat format)
    : entryPointName(entryPointName ? entryPointName : ""), device(device), format(format) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    info.pCode = static_cast<const std::uint32_t*>(data);
    // SPIR-V is a stream of 32-bit words, so a size of 10 bytes is rejected and 12 goes on to the
    // driver. Bad input is reported in the same way as a driver error, and the data is not read
    // before this check.
    if (format != RenderShaderFormat::SPIRV || data == nullptr || size == 0 || size % 4 != 0) {
        vulkanFailed(VK_ERROR_INVALID_SHADER_NV, "vkCreateShaderModule");
        return;
    }
    if (vulkanFailed(vkCreateShaderModule(device->vk, &info, nullptr, &vk), "vkCreateShaderModule")) {
        // Reset so that the destructor does not try to destroy a handle from a failed call.
        vk = VK_NULL_HANDLE;
    }
}

// Vulkan reads a shader module only while a pipeline is being created, so a shader may be
// destroyed while pipelines made from it live on.
VulkanShader::~VulkanShader() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyShaderModule(device->vk, vk, nullptr);
    }
}

// Shared by the compute, graphics and raytracing pipelines. It runs after the derived destructor
// and skips pipelines whose creation failed. The GPU must no longer be using the pipeline.
VulkanPipeline::~VulkanPipeline() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipeline(device->vk, vk, nullptr);
    }
}

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc)
    : VulkanPipeline(device, Type::Compute) {
    // Checked here because stageInfo reads through the shader pointer without a test of its own.
    if (desc.computeShader == nullptr) {
        vulkanFailed(VK_ERROR_INITIALIZATION_FAILED, "vkCreateComputePipelines");
        return;
    }
    // Lives until the constructor ends, so the pointer that fill() returns is still good when the
    // pipeline is created.
    SpecializationData specialization;
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = stageInfo(VK_SHADER_STAGE_COMPUTE_BIT, desc.computeShader,
                           specialization.fill(desc.specConstants, desc.specConstantsCount));
    info.layout = layoutHandle(desc.pipelineLayout);
    if (vulkanFailed(vkCreateComputePipelines(device->vk, VK_NULL_HANDLE, 1, &info, nullptr, &vk),
                     "vkCreateComputePipelines")) {
        vk = VK_NULL_HANDLE;
    }
}

// Translates the description into Vulkan's state structures, builds a matching render pass and
// then creates the pipeline. The structures only point at one another and at the lists below, so
// all of them must stay alive and unchanged until the final call. The state member keeps the
// values derived on the way, such as primitive restart, the viewport count and the depth bias.
VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc)
    : VulkanPipeline(device, Type::Graphics) {
    // Per-thread lists save allocations when many pipelines are built. They still hold the
    // previous pipeline's entries on this thread, so each one must be cleared before it is filled;
    // a list added here needs its own clear.
    thread_local std::vector<VkPipelineShaderStageCreateInfo> stages;
    thread_local std::vector<VkVertexInputBindingDescription> bindings;
    thread_local std::vector<VkVertexInputAttributeDescription> attributes;
    thread_local std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    thread_local std::vector<VkDynamicState> dynamicStates;
    thread_local std::vector<VkFormat> renderTargetFormats;
    thread_local std::vector<VkSampleLocationEXT> sampleLocations;
    stages.clear();
    bindings.clear();
    attributes.clear();
    blendAttachments.clear();
    dynamicStates.clear();
    renderTargetFormats.clear();
    sampleLocations.clear();

    SpecializationData specialization;
    // All stages share this one set of constants. Vulkan ignores entries whose index a stage does
    // not declare.
    const VkSpecializationInfo* specInfo = specialization.fill(desc.specConstants, desc.specConstantsCount);
    // Each stage is optional and is added only when its shader is set, so a depth-only pipeline
    // can go without a pixel shader.
    if (desc.vertexShader)
        stages.push_back(stageInfo(VK_SHADER_STAGE_VERTEX_BIT, desc.vertexShader, specInfo));
    if (desc.geometryShader)
        stages.push_back(stageInfo(VK_SHADER_STAGE_GEOMETRY_BIT, desc.geometryShader, specInfo));
    if (desc.pixelShader)
        stages.push_back(stageInfo(VK_SHADER_STAGE_FRAGMENT_BIT, desc.pixelShader, specInfo));

    for (std::uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        // Starts from the back end's invalid marker, so an unknown classification is not silently
        // treated as per-vertex data.
        VkVertexInputRate rate = vulkanInvalid<VkVertexInputRate>();
        if (slot.classification == RenderInputSlotClassification::PER_VERTEX_DATA)
            rate = VK_VERTEX_INPUT_RATE_VERTEX;
        if (slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA)
            rate = VK_VERTEX_INPUT_RATE_INSTANCE;
        bindings.push_back({slot.index, slot.stride, rate});
    }
    for (std::uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        // An element finds its slot by the slot's index value, not by its position in the array.
        // An element with slotIndex 3 needs a slot whose index is 3, even if that is the only
        // slot.
        attributes.push_back({element.location, element.slotIndex, toVk(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = toVk(desc.primitiveTopology);
    // Restart makes sense only for strips, where the highest index value ends one strip and begins
    // the next. With list topologies that value stays an ordinary index.
    state.primitiveRestart = desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                             desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP;
    inputAssembly.primitiveRestartEnable = state.primitiveRestart;

    // Three colour targets give three viewports, a depth-only pipeline gives one, and a pipeline
    // without targets gives none. The scissor count must be equal to this, so both are set from
    // the same value.
    state.viewportCount = desc.renderTargetCount > 0                        ? desc.renderTargetCount
                          : desc.depthTargetFormat != RenderFormat::UNKNOWN ? 1u
                                                                            : 0u;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = state.viewportCount;
    viewport.scissorCount = state.viewportCount;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // In Vulkan, turning depth clamping on turns clipping against the near and far planes off,
    // hence the negation.
    raster.depthClampEnable = !desc.depthClipEnabled;
    raster.rasterizerDiscardEnable = VK_FALSE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = toVk(desc.cullMode);
    raster.frontFace = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                            : VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    // Dynamic bias also needs the bias switched on here, because the dynamic state supplies only
    // the values. Otherwise any non-zero bias setting turns it on.
    state.depthBiasEnabled = desc.dynamicDepthBiasEnabled || desc.depthBias != 0 || desc.depthBiasClamp != 0.0f ||
                             desc.slopeScaledDepthBias != 0.0f;
    if (state.depthBiasEnabled) {
        raster.depthBiasEnable = VK_TRUE;
        raster.depthBiasConstantFactor = static_cast<float>(desc.depthBias);
        raster.depthBiasClamp = desc.depthBiasClamp;
        raster.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
        // Kept in the state member as well, since it cannot be read back from a finished pipeline.
        state.depthBiasConstantFactor = raster.depthBiasConstantFactor;
    }

    // A Vulkan sample count flag has the count itself as its value, so 1, 2, 4 and so on can be
    // cast directly.
    const auto samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = samples;
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocationState{
        VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT};
    // The structure is chained in only when custom locations are asked for, so other pipelines do
    // not depend on the sample locations extension.
    if (desc.multisampling.sampleLocationsEnabled) {
        const float* range = device->sampleLocationProperties.sampleLocationCoordinateRange;
        // At most 16 locations are read from the description.
        const std::uint32_t count = std::min<std::uint32_t>(desc.multisampling.sampleCount, 16);
        for (std::uint32_t i = 0; i < count; i++) {
            const auto& location = desc.multisampling.sampleLocations[i];
            // The device gives one range that applies to both axes, so x and y use the same
            // limits.
            sampleLocations.push_back({sampleLocationCoordinate(location.x, range[0], range[1]),
                                       sampleLocationCoordinate(location.y, range[0], range[1])});
        }
        sampleLocationState.sampleLocationsEnable = VK_TRUE;
        sampleLocationState.sampleLocationsInfo.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT;
        sampleLocationState.sampleLocationsInfo.sampleLocationsPerPixel = samples;
        // A grid of one pixel repeats the same pattern in every pixel, so one location per sample
        // is enough.
        sampleLocationState.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocationState.sampleLocationsInfo.sampleLocationsCount = count;
        sampleLocationState.sampleLocationsInfo.pSampleLocations = sampleLocations.data();
        multisample.pNext = &sampleLocationState;
    }

    // Operations and comparison differ per face, while the masks and the reference are shared. The
    // reference is fixed in the pipeline, since it is not among the dynamic states below.
    const auto stencilFace = [&](const RenderStencilOpDesc& face) {
        VkStencilOpState op{};
        op.failOp = toVk(face.failOp);
        op.passOp = toVk(face.passOp);
        op.depthFailOp = toVk(face.depthFailOp);
        op.compareOp = toVk(face.compareFunction);
        op.compareMask = desc.stencilReadMask;
        op.writeMask = desc.stencilWriteMask;
        op.reference = desc.stencilReference;
        return op;
    };
    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    depthStencil.depthCompareOp = toVk(desc.depthFunction);
    depthStencil.depthBoundsTestEnable = VK_FALSE;
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    depthStencil.front = stencilFace(desc.stencilFrontFace);
    depthStencil.back = stencilFace(desc.stencilBackFace);

    // Limited to 8 targets. The same number goes to the blend state and the render pass, because
    // Vulkan requires the two counts to agree.
    const std::uint32_t targetCount = std::min<std::uint32_t>(desc.renderTargetCount, 8);
    for (std::uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState attachment{};
        attachment.blendEnable = blend.blendEnabled;
        attachment.srcColorBlendFactor = toVk(blend.srcBlend);
        attachment.dstColorBlendFactor = toVk(blend.dstBlend);
        attachment.colorBlendOp = toVk(blend.blendOp);
        attachment.srcAlphaBlendFactor = toVk(blend.srcBlendAlpha);
        attachment.dstAlphaBlendFactor = toVk(blend.dstBlendAlpha);
        attachment.alphaBlendOp = toVk(blend.blendOpAlpha);
        // Passed on without translation, so the mask must use Vulkan's bits: red 1, green 2, blue
        // 4, alpha 8. A value of 15 writes all channels.
        attachment.colorWriteMask = blend.renderTargetWriteMask;
        blendAttachments.push_back(attachment);
        renderTargetFormats.push_back(toVk(desc.renderTargetFormat[i]));
    }
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.logicOpEnable = desc.logicOpEnabled;
    // Vulkan ignores the operation while logic operations are off, so a fixed value is used then
    // and desc.logicOp is not translated.
    colorBlend.logicOp = desc.logicOpEnabled ? toVk(desc.logicOp) : VK_LOGIC_OP_CLEAR;
    colorBlend.attachmentCount = targetCount;
    colorBlend.pAttachments = blendAttachments.data();

    // Viewport and scissor are always dynamic. The viewport state above therefore holds only
    // counts, and both must be set on the command buffer before a draw.
    dynamicStates.push_back(VK_DYNAMIC_STATE_VIEWPORT);
    dynamicStates.push_back(VK_DYNAMIC_STATE_SCISSOR);
    if (desc.dynamicDepthBiasEnabled) {
        dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    }
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();

    // Uses the formats gathered in the blend loop, so it must come after it. Vulkan lets the
    // pipeline be used with any compatible render pass, not only with this one.
    renderPass =
        createRenderPass(device, renderTargetFormats.data(), targetCount, toVk(desc.depthTargetFormat), samples);
    // The failure has already been reported. Going on would pass a null render pass to the
    // pipeline creation.
    if (renderPass == VK_NULL_HANDLE) {
        return;
    }
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = layoutHandle(desc.pipelineLayout);
    info.renderPass = renderPass;
    info.subpass = 0;
    if (vulkanFailed(vkCreateGraphicsPipelines(device->vk, VK_NULL_HANDLE, 1, &info, nullptr, &vk),
                     "vkCreateGraphicsPipelines")) {
        // The render pass is kept even though there is no pipeline; the destructor still releases
        // it.
        vk = VK_NULL_HANDLE;
    }
}

// Vulkan does not use the render pass again once the pipeline exists, so it may go first. The base
// destructor destroys the pipeline afterwards.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device->vk, renderPass, nullptr);
    }
}

// Collects every library symbol as a shader stage and gathers the stages into groups. Raygen and
// miss symbols get a group at once; hit groups follow and find their stages by name. With the
// symbols raygen, miss and closest hit and one hit group, the stages are 0, 1 and 2, and the
// groups are 0 for raygen, 1 for miss and 2 for the hit group.
VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc)
    : VulkanPipeline(device, Type::Raytracing) {
    const auto* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    descriptorSetCount = layout ? static_cast<std::uint32_t>(layout->descriptorSetLayouts.size()) : 0;

    // Counted in advance so that the vector below has its final size from the start. Growing it
    // later would move its elements, and the stages hold pointers to the info inside them.
    std::size_t symbolCount = 0;
    for (std::uint32_t i = 0; i < desc.librariesCount; i++) {
        symbolCount += desc.libraries[i].symbolsCount;
    }
    std::vector<SpecializationData> specializations(symbolCount);
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::unordered_map<std::string, std::uint32_t> stageIndices;
    // Runs on across all libraries, so each symbol has its own specialization data.
    std::size_t symbolIndex = 0;
    for (std::uint32_t i = 0; i < desc.librariesCount; i++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[i];
        for (std::uint32_t j = 0; j < library.symbolsCount; j++, symbolIndex++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[j];
            // Programs and hit groups refer to the export name. Without one the import name
            // serves, so it must not be null; it is also the entry point in the module.
            const std::string programName = symbol.exportName ? symbol.exportName : symbol.importName;
            const auto stageIndex = static_cast<std::uint32_t>(stages.size());
            // These shaders are called on their own, so each forms a general group. Symbols of
            // other types become only a stage here.
            if (symbol.type == RenderRaytracingPipelineLibrarySymbolType::RAYGEN ||
                symbol.type == RenderRaytracingPipelineLibrarySymbolType::MISS) {
                VkRayTracingShaderGroupCreateInfoKHR group{VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
                group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
                group.generalShader = stageIndex;
                group.closestHitShader = VK_SHADER_UNUSED_KHR;
                group.anyHitShader = VK_SHADER_UNUSED_KHR;
                group.intersectionShader = VK_SHADER_UNUSED_KHR;
                // The size before the push is the index the group is about to get.
                nameProgramMap[programName] = static_cast<std::uint32_t>(groups.size());
                groups.push_back(group);
            }
            VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
            stage.stage = toVk(symbol.type);
            stage.module = library.shader ? static_cast<const VulkanShader*>(library.shader)->vk : VK_NULL_HANDLE;
            // Borrowed from the description, which must stay alive until the pipeline is created.
            stage.pName = symbol.importName;
            stage.pSpecializationInfo =
                specializations[symbolIndex].fill(symbol.specConstants, symbol.specConstantsCount);
            stages.push_back(stage);
            // If two symbols share a name, the later one replaces the earlier in this lookup,
            // though both remain as stages.
            stageIndices[programName] = stageIndex;
        }
    }
    // A null name and a name that no symbol carries both give the unused marker, so that slot of
    // the hit group stays empty and no error is reported here.
    const auto stageOf = [&](const char* name) {
        if (name == nullptr) {
            return VK_SHADER_UNUSED_KHR;
        }
        auto it = stageIndices.find(name);
        return it == stageIndices.end() ? VK_SHADER_UNUSED_KHR : it->second;
    };
    for (std::uint32_t i = 0; i < desc.hitGroupsCount; i++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[i];
        VkRayTracingShaderGroupCreateInfoKHR group{VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
        group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR;
        group.generalShader = VK_SHADER_UNUSED_KHR;
        group.closestHitShader = stageOf(hitGroup.closestHitName);
        group.anyHitShader = stageOf(hitGroup.anyHitName);
        group.intersectionShader = stageOf(hitGroup.intersectionName);
        // Hit groups continue the numbering after the raygen and miss groups, and share one name
        // map with them. A hit group with the same name as a program would replace its entry.
        nameProgramMap[hitGroup.hitGroupName ? hitGroup.hitGroupName : ""] = static_cast<std::uint32_t>(groups.size());
        groups.push_back(group);
    }
    // Without the capability the extension's function may not be loaded, and calling it would go
    // through a null pointer. The name map is already filled by now, so a name found in it does
    // not prove that a pipeline exists.
    if (!device->capabilities.raytracing) {
        vulkanFailed(VK_ERROR_FEATURE_NOT_PRESENT, "vkCreateRayTracingPipelinesKHR");
        return;
    }
    VkRayTracingPipelineCreateInfoKHR info{VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR};
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.groupCount = static_cast<std::uint32_t>(groups.size());
    info.pGroups = groups.data();
    info.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    info.layout = layoutHandle(desc.pipelineLayout);
    // The first null handle means no deferred operation, so the pipeline is finished when the call
    // returns; the second means no pipeline cache.
    if (vulkanFailed(vkCreateRayTracingPipelinesKHR(device->vk, VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &info, nullptr, &vk),
                     "vkCreateRayTracingPipelinesKHR")) {
        vk = VK_NULL_HANDLE;
        return;
    }
    // Set only on success, so a failed pipeline does not report groups that it lacks.
    groupCount = info.groupCount;
}

// The result is the group's index in creation order. An unknown name gives 0, the same value as
// the first group, so callers must pass the exact export name or hit group name.
RenderPipelineProgram VulkanRaytracingPipeline::getProgram(const std::string& name) const {
    auto it = nameProgramMap.find(name);
    return {it == nameProgramMap.end() ? 0u : it->second};
}

} // namespace facet

// Vulkan descriptor-set layouts, descriptor sets and pipeline layouts.
#include "vulkan_descriptors.h"

#include "vulkan_device.h"
#include "vulkan_resources.h"

#include <algorithm>

namespace facet {

// Turns interface descriptor ranges into Vulkan set layouts, sets and pipeline layouts, and writes
// resources into the sets. A set layout numbers the descriptors of its ranges in one flat
// sequence; a set owns such a layout and a pool for itself, and its setters resolve a flat index
// to a binding and array element before updating the set at once. A boundless last range is sized
// when the set is created and follows its own path through layout, pool and lookup. Failed
// creation leaves a null handle, which isValid reports. Pipeline layouts build their own set
// layouts, so sets fit them by identical definition, not by shared handles.
VkDescriptorPool createDescriptorPool(VkDevice device, const std::map<VkDescriptorType, std::uint32_t>& typeCounts,
                                      bool updateAfterBind) {
    // The scratch vector keeps its capacity between calls and is separate for each thread. It
    // still holds the previous call's entries, hence the clear.
    thread_local std::vector<VkDescriptorPoolSize> poolSizes;
    poolSizes.clear();
    for (const auto& [type, count] : typeCounts) {
        poolSizes.push_back({type, count});
    }
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // With a single set per pool, destroying the pool releases the set, so no flag for freeing
    // individual sets is needed.
    info.maxSets = 1;
    info.poolSizeCount = static_cast<std::uint32_t>(poolSizes.size());
    info.pPoolSizes = poolSizes.data();
    // A set whose layout has the update-after-bind pool flag can be allocated only from a pool
    // created with this flag, so the argument must match the layout's boundless state.
    if (updateAfterBind) {
        info.flags |= VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    }
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vulkanFailed(vkCreateDescriptorPool(device, &info, nullptr, &pool), "vkCreateDescriptorPool")) {
        return VK_NULL_HANDLE;
    }
    return pool;
}

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc)
    : device(device) {
    thread_local std::vector<VkSampler> samplerHandles;
    thread_local std::vector<VkDescriptorBindingFlags> bindingFlags;
    samplerHandles.clear();
    // The sampler handles are gathered in a pass of their own because the bindings below store
    // pointers into this vector. Adding handles while bindings are built could reallocate it and
    // leave earlier pointers dangling.
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        if (range.immutableSampler != nullptr) {
            for (std::uint32_t j = 0; j < range.count; j++) {
                const auto* sampler = static_cast<const VulkanSampler*>(range.immutableSampler[j]);
                // A null sampler still takes a place, which keeps the cursor below in step with
                // range.count.
                samplerHandles.push_back(sampler ? sampler->vk : VK_NULL_HANDLE);
            }
        }
    }
    std::size_t samplerCursor = 0;
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = range.binding;
        binding.descriptorType = toVk(range.type);
        binding.descriptorCount = range.count;
        // A declared count of 1 with 1000 reserved gives 1000; a declared count of 8 with nothing
        // reserved stays 8.
        if (desc.lastRangeIsBoundless && i + 1 == desc.descriptorRangesCount) {
            // The variable count a set allocates may not exceed the layout's, so the layout
            // declares room for the reserved size as well.
            binding.descriptorCount = std::max(range.count, std::max(desc.boundlessRangeSize, 1u));
        }
        // Visibility to every stage spares the ranges a stage mask and keeps set and pipeline
        // layouts built from the same description identical.
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            // Ranges with 2 and then 3 immutable samplers point at handles 0 and 2.
            binding.pImmutableSamplers = samplerHandles.data() + samplerCursor;
            samplerCursor += range.count;
        }
        setBindings.push_back(binding);
        // The base is taken before the loop grows the vector, so the whole range shares it. Ranges
        // of 3 and 2 descriptors give bases 0,0,0,3,3 and positions 0,0,0,1,1.
        const auto base = static_cast<std::uint32_t>(descriptorIndexBases.size());
        for (std::uint32_t j = 0; j < range.count; j++) {
            descriptorIndexBases.push_back(base);
            // This is the position in setBindings, not the shader's binding number, which may have
            // gaps.
            descriptorBindingIndices.push_back(i);
        }
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(setBindings.size());
    info.pBindings = setBindings.data();
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    // Requiring a range keeps bindingFlags.back() below from running on an empty vector.
    lastRangeIsBoundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    if (lastRangeIsBoundless) {
        // Vulkan expects one flag entry per binding once the structure is chained, so ordinary
        // bindings get an explicit zero.
        bindingFlags.assign(setBindings.size(), 0);
        // The last range can be written after the set is bound, may have unwritten elements as
        // long as shaders do not use them, and takes its size at allocation. Vulkan permits a
        // variable count just for the highest binding number, so the boundless range must carry
        // that number as well as come last.
        bindingFlags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                              VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        flagsInfo.bindingCount = static_cast<std::uint32_t>(bindingFlags.size());
        flagsInfo.pBindingFlags = bindingFlags.data();
        info.pNext = &flagsInfo;
        info.flags |= VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    if (vulkanFailed(vkCreateDescriptorSetLayout(device->vk, &info, nullptr, &vk), "vkCreateDescriptorSetLayout")) {
        vk = VK_NULL_HANDLE;
    }
    // The layout copied the sampler handles; the bindings must not point at scratch storage.
    for (auto& binding : setBindings) {
        binding.pImmutableSamplers = nullptr;
    }
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyDescriptorSetLayout(device->vk, vk, nullptr);
    }
}

VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc) : device(device) {
    thread_local std::map<VkDescriptorType, std::uint32_t> typeCounts;
    typeCounts.clear();
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        const bool last = i + 1 == desc.descriptorRangesCount;
        // The pool is sized by what the set will allocate, not by the layout's upper limit. A
        // boundless range declaring 16 with 4 reserved has 16 in the layout but takes 4 from the
        // pool.
        const std::uint32_t count = (boundless && last) ? std::max(desc.boundlessRangeSize, 1u) : range.count;
        // Several ranges can share a Vulkan type, so counts accumulate; a new map entry starts at
        // zero.
        typeCounts[toVk(range.type)] += count;
    }
    setLayout = std::make_unique<VulkanDescriptorSetLayout>(device, desc);
    descriptorPool = createDescriptorPool(device->vk, typeCounts, boundless);
    if (descriptorPool == VK_NULL_HANDLE) {
        // The set handle is still null here, so isValid is false and resolve turns down later
        // writes.
        return;
    }
    VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = descriptorPool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &setLayout->vk;
    VkDescriptorSetVariableDescriptorCountAllocateInfo countInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    if (boundless) {
        // The count is kept in a member because resolve later uses it as the limit of the last
        // range. It has to equal the pool's share computed above.
        boundlessCount = std::max(desc.boundlessRangeSize, 1u);
        countInfo.descriptorSetCount = 1;
        countInfo.pDescriptorCounts = &boundlessCount;
        info.pNext = &countInfo;
    }
    if (vulkanFailed(vkAllocateDescriptorSets(device->vk, &info, &vk), "vkAllocateDescriptorSets")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
    // Destroying the pool frees the set with it. The GPU must have finished with the set by then.
    if (descriptorPool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(device->vk, descriptorPool, nullptr);
    }
}

bool VulkanDescriptorSet::resolve(std::uint32_t descriptorIndex, DescriptorSlot& slot) const {
    if (vk == VK_NULL_HANDLE || setLayout->setBindings.empty()) {
        return false;
    }
    const auto& bases = setLayout->descriptorIndexBases;
    if (setLayout->lastRangeIsBoundless) {
        // The last range holds `boundlessCount` descriptors whatever count it declared.
        const auto lastIndex = static_cast<std::uint32_t>(setLayout->setBindings.size() - 1);
        std::uint32_t lastBase = 0;
        // Ranges before the last kept their declared counts, so their sum is the first flat index
        // of the boundless range. With counts 3 and 2 before 100 boundless descriptors, the base
        // is 5: index 12 gives slot {2, 7}, and 105 is refused.
        for (std::uint32_t i = 0; i < lastIndex; i++) {
            lastBase += setLayout->setBindings[i].descriptorCount;
        }
        if (descriptorIndex >= lastBase) {
            if (descriptorIndex - lastBase >= boundlessCount) {
                return false;
            }
            slot = {lastIndex, descriptorIndex - lastBase};
            return true;
        }
    }
    if (descriptorIndex >= bases.size()) {
        return false;
    }
    // With bases 0,0,0,3,3, index 4 gives binding position 1 and element 4 - 3 = 1.
    slot = {setLayout->descriptorBindingIndices[descriptorIndex], descriptorIndex - bases[descriptorIndex]};
    return true;
}

// Vulkan reads just the pointer that suits the descriptor type, so callers pass null for the
// others. Outside the update-after-bind range, the set must not be in use by pending command
// buffers.
void VulkanDescriptorSet::write(const DescriptorSlot& slot, const VkDescriptorImageInfo* image,
                                const VkDescriptorBufferInfo* buffer, const VkBufferView* texelView, const void* next) {
    const VkDescriptorSetLayoutBinding& binding = setLayout->setBindings[slot.bindingIndex];
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.pNext = next;
    write.dstSet = vk;
    write.dstBinding = binding.binding;
    write.dstArrayElement = slot.arrayElement;
    write.descriptorCount = 1;
    write.descriptorType = binding.descriptorType;
    write.pImageInfo = image;
    write.pBufferInfo = buffer;
    write.pTexelBufferView = texelView;
    vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                                    const RenderBufferStructuredView* structuredView,
                                    const RenderBufferFormattedView* formattedView) {
    DescriptorSlot slot;
    // A null buffer or an index outside the set returns silently and leaves the earlier descriptor
    // in place.
    if (buffer == nullptr || !resolve(descriptorIndex, slot)) {
        return;
    }
    const auto* vulkanBuffer = static_cast<const VulkanBuffer*>(buffer);
    // A formatted view takes precedence: its own handle describes what is read, so bufferSize and
    // the structured view are ignored.
    if (formattedView != nullptr) {
        const auto* view = static_cast<const VulkanBufferFormattedView*>(formattedView);
        write(slot, nullptr, nullptr, &view->vk, nullptr);
        return;
    }
    VkDescriptorBufferInfo info{};
    info.buffer = vulkanBuffer->vk;
    // The cast makes the product 64-bit, so a view deep in a large buffer does not wrap at 4 GiB.
    // Stride 16 and first element 10 give offset 160.
    info.offset =
        structuredView ? std::uint64_t(structuredView->structureByteStride) * structuredView->firstElement : 0;
    const std::uint64_t total = vulkanBuffer->desc.size;
    // This check keeps total - info.offset from wrapping below zero, and also refuses an empty
    // range, which Vulkan does not allow. In a 1024-byte buffer at offset 256, a requested size of
    // 4096 is cut to 768.
    if (info.offset >= total) {
        std::fprintf(stderr, "Descriptor %u: the view starts at byte %llu, past the end of the buffer.\n",
                     descriptorIndex, static_cast<unsigned long long>(info.offset));
        return;
    }
    // Without a size the range runs to the end of the buffer from the view's start.
    info.range = bufferSize != 0 ? std::min(bufferSize, total - info.offset) : total - info.offset;
    write(slot, nullptr, &info, nullptr, nullptr);
}

void VulkanDescriptorSet::setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout textureLayout, const RenderTextureView* textureView) {
    DescriptorSlot slot;
    if (texture == nullptr || !resolve(descriptorIndex, slot)) {
        return;
    }
    VkDescriptorImageInfo info{};
    // Without a view the descriptor falls back to the texture's own image view.
    info.imageView = textureView ? static_cast<const VulkanTextureView*>(textureView)->vk
                                 : static_cast<const VulkanTexture*>(texture)->imageView;
    // The layout is recorded, not applied: the image must be in it when a shader reads the
    // descriptor.
    info.imageLayout = toImageLayout(textureLayout);
    write(slot, &info, nullptr, nullptr, nullptr);
}

// Meant for ranges without immutable samplers; Vulkan does not allow a sampler descriptor to be
// updated when its layout already fixes the sampler.
void VulkanDescriptorSet::setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) {
    DescriptorSlot slot;
    if (sampler == nullptr || !resolve(descriptorIndex, slot)) {
        return;
    }
    VkDescriptorImageInfo info{};
    info.sampler = static_cast<const VulkanSampler*>(sampler)->vk;
    write(slot, &info, nullptr, nullptr, nullptr);
}

void VulkanDescriptorSet::setAccelerationStructure(std::uint32_t descriptorIndex,
                                                   const RenderAccelerationStructure* accelerationStructure) {
    DescriptorSlot slot;
    if (accelerationStructure == nullptr || !resolve(descriptorIndex, slot)) {
        return;
    }
    const auto* structure = static_cast<const VulkanAccelerationStructure*>(accelerationStructure);
    VkWriteDescriptorSetAccelerationStructureKHR info{
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
    info.accelerationStructureCount = 1;
    info.pAccelerationStructures = &structure->vk;
    // Acceleration structures have no pointer in the write itself and travel through its pNext
    // chain. The count of 1 above must match the write's descriptor count.
    write(slot, nullptr, nullptr, nullptr, &info);
}

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc)
    : device(device) {
    for (std::uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        pushConstantRanges.push_back({toShaderStages(range.stageFlags), range.offset, range.size});
    }
    thread_local std::vector<VkDescriptorSetLayout> setLayoutHandles;
    setLayoutHandles.clear();
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        // The order of descriptions sets the shader's set number: the entry at index 2 becomes set
        // 2.
        descriptorSetLayouts.push_back(std::make_unique<VulkanDescriptorSetLayout>(device, desc.descriptorSetDescs[i]));
        setLayoutHandles.push_back(descriptorSetLayouts.back()->vk);
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<std::uint32_t>(setLayoutHandles.size());
    info.pSetLayouts = setLayoutHandles.data();
    info.pushConstantRangeCount = static_cast<std::uint32_t>(pushConstantRanges.size());
    info.pPushConstantRanges = pushConstantRanges.data();
    if (vulkanFailed(vkCreatePipelineLayout(device->vk, &info, nullptr, &vk), "vkCreatePipelineLayout")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    // The pipeline layout is destroyed in the body, before the member vector releases the set
    // layouts it was made from.
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(device->vk, vk, nullptr);
    }
}

} // namespace facet

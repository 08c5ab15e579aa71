// Descriptor-set and pipeline-layout builders.
#include "facet/render_builders.h"

#include <cassert>

namespace facet {

// Collects descriptor ranges, push constants and root descriptors in vectors and turns them into
// the plain descriptions from which the device creates descriptor sets and pipeline layouts. Both
// builders keep one order: begin() clears and opens, the add calls append, end() stores raw
// pointers and counts and closes, and create() hands the description to the device. Those pointers
// refer to the builder's own vectors, so the builder must stay alive and unchanged while its
// description is in use. The layout builder can take a set description, whose ranges and sampler
// pointers it copies.
void RenderDescriptorSetBuilder::begin() {
    descriptorRanges.clear();
    samplerPointerArrays.clear();
    descriptorSetDesc = {};
    currentIndex = 0;
    open = true;
}

// The result counts descriptors, not ranges: adding ranges of 3 and then 2 descriptors returns 0
// and 3 and leaves currentIndex at 5.
std::uint32_t RenderDescriptorSetBuilder::addRange(RenderDescriptorRangeType type, std::uint32_t binding,
                                                   std::uint32_t count, const RenderSampler* const* immutableSampler) {
    assert(open);
    RenderDescriptorRange range;
    range.type = type;
    range.binding = binding;
    range.count = count;
    range.immutableSampler = immutableSampler;
    descriptorRanges.push_back(range);
    const std::uint32_t first = currentIndex;
    currentIndex += count;
    return first;
}

// Each expansion defines one member function that forwards to addRange() with a fixed range type
// and leaves the immutable sampler argument at its default.
#define FACET_RANGE_SHORTHAND(name, type)                                                                              \
    std::uint32_t RenderDescriptorSetBuilder::name(std::uint32_t binding, std::uint32_t count) {                       \
        return addRange(RenderDescriptorRangeType::type, binding, count);                                              \
    }
FACET_RANGE_SHORTHAND(addConstantBuffer, CONSTANT_BUFFER)
FACET_RANGE_SHORTHAND(addFormattedBuffer, FORMATTED_BUFFER)
FACET_RANGE_SHORTHAND(addReadWriteFormattedBuffer, READ_WRITE_FORMATTED_BUFFER)
FACET_RANGE_SHORTHAND(addTexture, TEXTURE)
FACET_RANGE_SHORTHAND(addReadWriteTexture, READ_WRITE_TEXTURE)
FACET_RANGE_SHORTHAND(addSampler, SAMPLER)
FACET_RANGE_SHORTHAND(addStructuredBuffer, STRUCTURED_BUFFER)
FACET_RANGE_SHORTHAND(addReadWriteStructuredBuffer, READ_WRITE_STRUCTURED_BUFFER)
FACET_RANGE_SHORTHAND(addByteAddressBuffer, BYTE_ADDRESS_BUFFER)
FACET_RANGE_SHORTHAND(addReadWriteByteAddressBuffer, READ_WRITE_BYTE_ADDRESS_BUFFER)
FACET_RANGE_SHORTHAND(addAccelerationStructure, ACCELERATION_STRUCTURE)
#undef FACET_RANGE_SHORTHAND

std::uint32_t RenderDescriptorSetBuilder::addImmutableSampler(std::uint32_t binding,
                                                              const RenderSampler* const* samplers,
                                                              std::uint32_t count) {
    // The caller's pointer array is copied because the range keeps only a raw pointer to it until
    // create(). The samplers themselves are not copied.
    auto& copy = samplerPointerArrays.emplace_back(samplers, samplers + count);
    return addRange(RenderDescriptorRangeType::SAMPLER, binding, count, copy.data());
}

void RenderDescriptorSetBuilder::end(bool lastRangeIsBoundless, std::uint32_t boundlessRangeSize) {
    assert(open);
    // Taken only now, because an earlier push_back() could have reallocated the vector and left
    // the pointer dangling. An empty builder yields null with a count of zero.
    descriptorSetDesc.descriptorRanges = descriptorRanges.empty() ? nullptr : descriptorRanges.data();
    descriptorSetDesc.descriptorRangesCount = static_cast<std::uint32_t>(descriptorRanges.size());
    descriptorSetDesc.lastRangeIsBoundless = lastRangeIsBoundless;
    descriptorSetDesc.boundlessRangeSize = boundlessRangeSize;
    open = false;
}

std::unique_ptr<RenderDescriptorSet> RenderDescriptorSetBuilder::create(RenderDevice* device) const {
    assert(!open && device != nullptr);
    return device->createDescriptorSet(descriptorSetDesc);
}

void RenderPipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pushConstantRanges.clear();
    samplerPointerArrays.clear();
    descriptorRanges.clear();
    descriptorSetDescs.clear();
    descriptorRangeIndexPerSet.clear();
    rootDescriptorDescs.clear();
    // Drops the pointers and counts that an earlier end() stored, which would otherwise refer to
    // the vectors just cleared.
    layoutDesc = {};
    layoutDesc.isLocal = isLocal;
    layoutDesc.allowInputLayout = allowInputLayout;
    open = true;
}

std::uint32_t RenderPipelineLayoutBuilder::addPushConstant(std::uint32_t binding, std::uint32_t set, std::uint32_t size,
                                                           std::uint32_t stageFlags) {
    assert(open);
    RenderPushConstantRange range;
    range.binding = binding;
    range.set = set;
    range.offset = 0;
    range.size = size;
    range.stageFlags = stageFlags;
    // The returned value is the range's position in this list, so the first range added gets 0.
    pushConstantRanges.push_back(range);
    return static_cast<std::uint32_t>(pushConstantRanges.size() - 1);
}

std::uint32_t RenderPipelineLayoutBuilder::addDescriptorSet(const RenderDescriptorSetDesc& setDesc) {
    assert(open);
    // The ranges of all sets share one flat vector. An index is remembered instead of a pointer,
    // since later sets may make the vector grow and move.
    descriptorRangeIndexPerSet.push_back(descriptorRanges.size());
    descriptorSetDescs.push_back(setDesc);
    for (std::uint32_t i = 0; i < setDesc.descriptorRangesCount; i++) {
        RenderDescriptorRange range = setDesc.descriptorRanges[i];
        // The range copied from the set still points at the set's sampler array. Redirecting it to
        // a copy held here frees the layout from the lifetime of that array.
        if (range.immutableSampler != nullptr) {
            auto& copy =
                samplerPointerArrays.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
            range.immutableSampler = copy.data();
        }
        descriptorRanges.push_back(range);
    }
    return static_cast<std::uint32_t>(descriptorSetDescs.size() - 1);
}

std::uint32_t RenderPipelineLayoutBuilder::addDescriptorSet(const RenderDescriptorSetBuilder& setBuilder) {
    return addDescriptorSet(setBuilder.desc());
}

void RenderPipelineLayoutBuilder::addRootDescriptor(std::uint32_t shaderRegister, std::uint32_t registerSpace,
                                                    RenderRootDescriptorType type) {
    assert(open);
    rootDescriptorDescs.push_back({shaderRegister, registerSpace, type});
}

void RenderPipelineLayoutBuilder::end() {
    assert(open);
    // Until this loop each set description still points at its caller's ranges. With sets of 2 and
    // 3 ranges the stored indices are 0 and 2, so the second set points at the third element of
    // the flat vector.
    for (std::size_t i = 0; i < descriptorSetDescs.size(); i++) {
        descriptorSetDescs[i].descriptorRanges =
            descriptorRanges.empty() ? nullptr : descriptorRanges.data() + descriptorRangeIndexPerSet[i];
    }
    layoutDesc.pushConstantRanges = pushConstantRanges.empty() ? nullptr : pushConstantRanges.data();
    layoutDesc.pushConstantRangesCount = static_cast<std::uint32_t>(pushConstantRanges.size());
    layoutDesc.descriptorSetDescs = descriptorSetDescs.empty() ? nullptr : descriptorSetDescs.data();
    layoutDesc.descriptorSetDescsCount = static_cast<std::uint32_t>(descriptorSetDescs.size());
    layoutDesc.rootDescriptorDescs = rootDescriptorDescs.empty() ? nullptr : rootDescriptorDescs.data();
    layoutDesc.rootDescriptorDescsCount = static_cast<std::uint32_t>(rootDescriptorDescs.size());
    open = false;
}

std::unique_ptr<RenderPipelineLayout> RenderPipelineLayoutBuilder::create(RenderDevice* device) const {
    assert(!open && device != nullptr);
    return device->createPipelineLayout(layoutDesc);
}

} // namespace facet

// Builders that assemble descriptor-set and pipeline-layout descriptions and keep the arrays
// those descriptions point to alive until the builder is destroyed or begun again.
#pragma once

#include "facet/render_interface.h"

#include <list>
#include <memory>
#include <vector>

namespace facet {

class RenderDescriptorSetBuilder {
public:
    void begin();
    // Appends a range; returns the flat index of its first descriptor.
    std::uint32_t addRange(RenderDescriptorRangeType type, std::uint32_t binding, std::uint32_t count,
                           const RenderSampler* const* immutableSampler = nullptr);
    std::uint32_t addConstantBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addFormattedBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addReadWriteFormattedBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addTexture(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addReadWriteTexture(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addSampler(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addStructuredBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addReadWriteStructuredBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addByteAddressBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addReadWriteByteAddressBuffer(std::uint32_t binding, std::uint32_t count = 1);
    std::uint32_t addAccelerationStructure(std::uint32_t binding, std::uint32_t count = 1);
    // Copies the sampler pointers and appends a SAMPLER range that bakes them into the layout.
    std::uint32_t addImmutableSampler(std::uint32_t binding, const RenderSampler* const* samplers,
                                      std::uint32_t count = 1);
    void end(bool lastRangeIsBoundless = false, std::uint32_t boundlessRangeSize = 0);
    std::unique_ptr<RenderDescriptorSet> create(RenderDevice* device) const;

    const RenderDescriptorSetDesc& desc() const { return descriptorSetDesc; }
    bool isOpen() const { return open; }

private:
    std::list<std::vector<const RenderSampler*>> samplerPointerArrays;
    std::vector<RenderDescriptorRange> descriptorRanges;
    RenderDescriptorSetDesc descriptorSetDesc;
    bool open = false;
    std::uint32_t currentIndex = 0;
};

class RenderPipelineLayoutBuilder {
public:
    void begin(bool isLocal = false, bool allowInputLayout = false);
    // Returns the range index the push-constant calls of command lists take.
    std::uint32_t addPushConstant(std::uint32_t binding, std::uint32_t set, std::uint32_t size,
                                  std::uint32_t stageFlags);
    // Copies the set's ranges (and immutable sampler pointers); returns the set index.
    std::uint32_t addDescriptorSet(const RenderDescriptorSetDesc& setDesc);
    std::uint32_t addDescriptorSet(const RenderDescriptorSetBuilder& setBuilder);
    void addRootDescriptor(std::uint32_t shaderRegister, std::uint32_t registerSpace, RenderRootDescriptorType type);
    void end();
    std::unique_ptr<RenderPipelineLayout> create(RenderDevice* device) const;

    const RenderPipelineLayoutDesc& desc() const { return layoutDesc; }
    bool isOpen() const { return open; }

private:
    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::list<std::vector<const RenderSampler*>> samplerPointerArrays;
    std::vector<RenderDescriptorRange> descriptorRanges;
    std::vector<RenderDescriptorSetDesc> descriptorSetDescs;
    std::vector<std::size_t> descriptorRangeIndexPerSet;
    std::vector<RenderRootDescriptorDesc> rootDescriptorDescs;
    RenderPipelineLayoutDesc layoutDesc;
    bool open = false;
};

} // namespace facet

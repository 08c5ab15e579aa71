// Descriptor-set definitions: the ranges of each layout in build order.
#include "prism/gpu/descriptor_sets.h"

#include "prism/gpu/shader_library.h"

namespace Prism {

namespace {

// Describes the resources that each shader pass binds. A constructor adds its ranges to the
// builder one by one, keeps each returned index in a field for later calls such as setTexture, and
// ends with finish, which closes the layout and creates the set if there is a device. The binding
// numbers and resource kinds have to match the shaders that use the layout. Samplers are fixed
// into the layout, so they must exist in the shader library before a definition that uses them is
// built.
const facet::RenderSampler* const* samplerSlot(const std::unique_ptr<facet::RenderSampler>& sampler) {
    // The builder copies the pointer array, so pointing at one element is enough.
    thread_local const facet::RenderSampler* slot;
    // The next call on this thread overwrites the slot, so the returned address has to be used up
    // before another sampler is looked up.
    slot = sampler.get();
    return &slot;
}

} // namespace

// Has to come last, since it closes the list of ranges. With a null device only the builder is
// filled in and descriptorSet is left alone, which is enough when just the layout is wanted.
void DescriptorSetDefinition::finish(facet::RenderDevice* device, bool lastRangeIsBoundless,
                                     std::uint32_t boundlessSize) {
    builder.end(lastRangeIsBoundless, boundlessSize);
    if (device != nullptr) {
        descriptorSet = builder.create(device);
    }
}

CachedTextureDescriptorSet::CachedTextureDescriptorSet(facet::RenderDevice* device) {
    // The argument is the shader binding, while the field keeps the index that the builder
    // returns. Code that fills the set has to pass the field and not the binding number.
    TMEM = builder.addTexture(1);
    RGBA32 = builder.addReadWriteTexture(2);
    finish(device);
}

BicubicDescriptorSet::BicubicDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    // The sampler is part of the layout, so users of the set fill in only the input and output
    // textures.
    gSampler = builder.addImmutableSampler(3, samplerSlot(library->nearestSamplers.clampClamp));
    finish(device);
}

// RenderTarget::downsampleTarget fills this set with the resolved texture as input and the
// downsampled texture as output.
BoxFilterDescriptorSet::BoxFilterDescriptorSet(facet::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    finish(device);
}

ComposeDescriptorSet::ComposeDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device) {
    // The sampler takes binding 0 here and is added first, unlike the filter layouts where it
    // follows the textures at binding 3.
    gSampler = builder.addImmutableSampler(0, samplerSlot(library->linearSamplers.clampClamp));
    texture1 = builder.addTexture(1);
    gDiffuse = builder.addTexture(2);
    gDirectLight = builder.addTexture(3);
    gIndirectLight = builder.addTexture(4);
    gReflection = builder.addTexture(5);
    gRefraction = builder.addTexture(6);
    gTransparent = builder.addTexture(7);
    finish(device);
}

TextureFilterDescriptorSet::TextureFilterDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device) {
    gInput = builder.addTexture(1);
    gOutput = builder.addReadWriteTexture(2);
    // Has the same bindings as the bicubic layout, with nearest filtering and clamping on both
    // axes.
    gSampler = builder.addImmutableSampler(3, samplerSlot(library->nearestSamplers.clampClamp));
    finish(device);
}

PostProcessDescriptorSet::PostProcessDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device) {
    RtParams = builder.addConstantBuffer(0);
    gInput = builder.addTexture(1);
    gFlow = builder.addTexture(2);
    gLumaAvg = builder.addTexture(3);
    // Reads with linear filtering, where the compute filters above use the nearest sampler.
    gSampler = builder.addImmutableSampler(4, samplerSlot(library->linearSamplers.clampClamp));
    finish(device);
}

RDRAMToTextureOutputDescriptorSet::RDRAMToTextureOutputDescriptorSet(facet::RenderDevice* device) {
    // The counter sits at binding 0 in this set but at binding 3 in the input set below, so an
    // index from one definition does not serve the other.
    gOutputCount = builder.addReadWriteStructuredBuffer(0);
    finish(device);
}

RDRAMToTextureInputDescriptorSet::RDRAMToTextureInputDescriptorSet(facet::RenderDevice* device) {
    // The new and current inputs are formatted buffers, so they are bound through typed views.
    // Only the counter is writable.
    gNewInput = builder.addFormattedBuffer(1);
    gCurInput = builder.addFormattedBuffer(2);
    gOutputCount = builder.addReadWriteStructuredBuffer(3);
    finish(device);
}

PooledTextureDescriptorSet::PooledTextureDescriptorSet(facet::RenderDevice* device) {
    // These three are written by the shader. The set below exposes a colour, depth and boolean
    // trio as read-only textures, starting at binding 1 instead of 0.
    gOutputChangeColor = builder.addReadWriteTexture(0);
    gOutputChangeDepth = builder.addReadWriteTexture(1);
    gOutputChangeBoolean = builder.addReadWriteTexture(2);
    finish(device);
}

PooledTextureMSDescriptorSet::PooledTextureMSDescriptorSet(facet::RenderDevice* device) {
    gColor = builder.addTexture(1);
    gDepth = builder.addTexture(2);
    gBoolean = builder.addTexture(3);
    finish(device);
}

FramebufferChangeDescriptorSet::FramebufferChangeDescriptorSet(facet::RenderDevice* device) {
    gInputColor = builder.addTexture(1);
    gInputTLUT = builder.addTexture(2);
    gOutput = builder.addReadWriteTexture(3);
    finish(device);
}

TextureToRDRAMOutputDescriptorSet::TextureToRDRAMOutputDescriptorSet(facet::RenderDevice* device) {
    // The output goes to a typed buffer rather than a texture, and the source texture lives in its
    // own set below.
    gOutput = builder.addReadWriteFormattedBuffer(1);
    finish(device);
}

TextureToRDRAMInputDescriptorSet::TextureToRDRAMInputDescriptorSet(facet::RenderDevice* device) {
    gInput = builder.addTexture(0);
    finish(device);
}

HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(facet::RenderDevice* device) {
    // The histogram is read here as raw bytes. The clear and build layouts below declare it
    // writable, at bindings 0 and 2.
    LuminanceHistogram = builder.addByteAddressBuffer(1);
    LuminanceOutput = builder.addReadWriteTexture(2);
    finish(device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(facet::RenderDevice* device) {
    LuminanceHistogram = builder.addReadWriteByteAddressBuffer(0);
    finish(device);
}

HistogramSetDescriptorSet::HistogramSetDescriptorSet(facet::RenderDevice* device) {
    LuminanceOutput = builder.addReadWriteTexture(1);
    finish(device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(facet::RenderDevice* device) {
    HDRTexture = builder.addTexture(1);
    LuminanceHistogram = builder.addReadWriteByteAddressBuffer(2);
    finish(device);
}

RSPModifyDescriptorSet::RSPModifyDescriptorSet(facet::RenderDevice* device) {
    srcModifyPos = builder.addFormattedBuffer(1);
    screenPos = builder.addReadWriteStructuredBuffer(2);
    finish(device);
}

// Bindings are handed out in array order by one running counter: the twelve formatted buffers take
// 1 to 12, the six structured ones 13 to 18 and the three outputs 19 to 21. Adding or moving an
// entry shifts the bindings after it, so the shader has to change with it.
RSPProcessDescriptorSet::RSPProcessDescriptorSet(facet::RenderDevice* device) {
    std::uint32_t* formatted[] = {&srcPos,
                                  &srcVel,
                                  &srcTc,
                                  &srcTcVel,
                                  &srcCol,
                                  &srcNorm,
                                  &srcViewProjIndices,
                                  &srcWorldIndices,
                                  &srcFogIndices,
                                  &srcLightIndices,
                                  &srcLightCounts,
                                  &srcLookAtIndices};
    std::uint32_t* structured[] = {&rspViewportVector, &rspFogVector,       &rspLightVector,
                                   &rspLookAtVector,   &viewProjTransforms, &worldTransforms};
    std::uint32_t* written[] = {&dstPos, &dstTc, &dstCol};
    std::uint32_t binding = 1;
    for (std::uint32_t* field : formatted)
        *field = builder.addFormattedBuffer(binding++);
    for (std::uint32_t* field : structured)
        *field = builder.addStructuredBuffer(binding++);
    for (std::uint32_t* field : written)
        *field = builder.addReadWriteStructuredBuffer(binding++);
    finish(device);
}

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(facet::RenderDevice* device) {
    // The world positions are a structured buffer here, where the transform layouts read their
    // source positions as formatted buffers.
    srcWorldPos = builder.addStructuredBuffer(1);
    srcCol = builder.addStructuredBuffer(2);
    srcFaceIndices = builder.addStructuredBuffer(3);
    dstWorldNorm = builder.addReadWriteStructuredBuffer(4);
    finish(device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(facet::RenderDevice* device) {
    srcPos = builder.addFormattedBuffer(1);
    srcVel = builder.addFormattedBuffer(2);
    srcNorm = builder.addFormattedBuffer(3);
    srcIndices = builder.addFormattedBuffer(4);
    // The matrix buffers hold 5 to 7 between the vertex inputs at 1 to 4 and the outputs at 8 to
    // 10.
    worldMats = builder.addStructuredBuffer(5);
    invTWorldMats = builder.addStructuredBuffer(6);
    prevWorldMats = builder.addStructuredBuffer(7);
    dstPos = builder.addReadWriteStructuredBuffer(8);
    dstNorm = builder.addReadWriteStructuredBuffer(9);
    dstVel = builder.addReadWriteStructuredBuffer(10);
    finish(device);
}

RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(facet::RenderDevice* device) {
    screenPos = builder.addStructuredBuffer(1);
    srcFaceIndices = builder.addStructuredBuffer(2);
    // Face indices come in through binding 2 and go out through a separate writable buffer, so the
    // source list is only read.
    dstFaceIndices = builder.addReadWriteStructuredBuffer(3);
    finish(device);
}

TextureCopyDescriptorSet::TextureCopyDescriptorSet(facet::RenderDevice* device) {
    // Used by the shader resolve path of RenderTarget, which caches one such set on the target
    // being read.
    gInput = builder.addTexture(1);
    finish(device);
}

RenderTargetCopyDescriptorSet::RenderTargetCopyDescriptorSet(facet::RenderDevice* device) {
    // Used by RenderTarget::copyFromTarget for the colour and depth conversions, and cached on the
    // source target.
    gInput = builder.addTexture(1);
    finish(device);
}

VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(const facet::RenderSampler* sampler,
                                                         facet::RenderDevice* device) {
    gInput = builder.addTexture(1);
    // Points at the parameter itself, which lives only until the constructor returns. That is
    // enough because the builder copies the pointer array during this call.
    gSampler = builder.addImmutableSampler(2, &sampler);
    finish(device);
}

// The largest layout, with fixed numbers for the first bindings and running counters for the long
// groups. The steps depend on each other's counts, so a changed group size moves the bindings that
// follow it.
RasterCommonDescriptorSet::RasterCommonDescriptorSet(const ShaderLibrary* library, bool raytracing,
                                                     facet::RenderDevice* device) {
    FrParams = builder.addConstantBuffer(1);
    instanceRDPParams = builder.addStructuredBuffer(2);
    RDPTiles = builder.addStructuredBuffer(3);
    GPUTiles = builder.addStructuredBuffer(4);
    instanceRenderIndices = builder.addStructuredBuffer(5);
    DynamicRenderParams = builder.addStructuredBuffer(6);
    const SamplerSet* sets[] = {&library->linearSamplers, &library->nearestSamplers};
    std::uint32_t* indices[] = {linearSamplers, nearestSamplers};
    std::uint32_t binding = 7;
    for (int s = 0; s < 2; s++) {
        // The second axis mode changes fastest. Linear samplers take bindings 7 to 15 and nearest
        // ones 16 to 24, so linear mirrorClamp, at position 5, is binding 12 and its nearest
        // partner is 21. Code that picks a sampler by position relies on this order.
        const std::unique_ptr<facet::RenderSampler>* order[] = {
            &sets[s]->wrapWrap,   &sets[s]->wrapMirror,   &sets[s]->wrapClamp,
            &sets[s]->mirrorWrap, &sets[s]->mirrorMirror, &sets[s]->mirrorClamp,
            &sets[s]->clampWrap,  &sets[s]->clampMirror,  &sets[s]->clampClamp};
        for (int i = 0; i < 9; i++) {
            indices[s][i] = builder.addImmutableSampler(binding++, samplerSlot(*order[i]));
        }
    }
    RtParams = builder.addConstantBuffer(25);
    // Without ray tracing binding 26 stays unused. The counter restarts at 27 either way, so later
    // bindings are the same in both variants.
    if (raytracing) {
        accelerationStructure = builder.addAccelerationStructure(26);
    }
    binding = 27;
    for (std::uint32_t& field : byteAddressBuffers)
        field = builder.addByteAddressBuffer(binding++);
    for (std::uint32_t& field : structuredBuffers)
        field = builder.addStructuredBuffer(binding++);
    for (std::uint32_t& field : rwFormattedBuffers)
        field = builder.addReadWriteFormattedBuffer(binding++);
    for (std::uint32_t& field : rwTextures)
        field = builder.addReadWriteTexture(binding++);
    texture67 = builder.addTexture(67);
    // Turns an image binding into a position in rwTextures, counting on the first image being at
    // 45. The three buffer arrays before it therefore have to fill 27 to 44 exactly. For example
    // binding 60 is element 15. These fields are aliases of indices already added and add no
    // ranges.
    const auto at = [this](std::uint32_t imageBinding) { return rwTextures[imageBinding - 45]; };
    gShadingPosition = at(46);
    gShadingNormal = at(47);
    gShadingSpecular = at(48);
    gDiffuse = at(49);
    gInstanceId = at(50);
    gDirectLightAccum = at(51);
    gIndirectLightAccum = at(52);
    gReflection = at(53);
    gRefraction = at(54);
    gTransparent = at(55);
    gFlow = at(56);
    gReactiveMask = at(57);
    gLockMask = at(58);
    gDepth = at(60);
    gFilteredDirectLight = at(65);
    gFilteredIndirectLight = at(66);
    finish(device);
}

TextureArrayDescriptorSet::TextureArrayDescriptorSet(std::uint32_t textureCount, facet::RenderDevice* device) {
    // The layout declares up to MaxTextures entries, while textureCount sets the size for this
    // particular set. The array has to stay the last range, because finish marks the last one as
    // boundless.
    gTextures = builder.addTexture(0, MaxTextures);
    finish(device, true, textureCount);
}

RasterFramebufferDescriptorSet::RasterFramebufferDescriptorSet(facet::RenderDevice* device) {
    // Holds parameters, a texture and a background depth texture at bindings 0 to 2.
    FbParams = builder.addConstantBuffer(0);
    texture1 = builder.addTexture(1);
    gBackgroundDepth = builder.addTexture(2);
    finish(device);
}

} // namespace Prism

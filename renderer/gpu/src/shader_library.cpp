// Shader library: sampler sets, pipeline layouts from the descriptor-set definitions, and the
// compute and full-screen graphics pipelines built from the embedded modules.
#include "prism/gpu/shader_library.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/embedded_shaders.h"

#include "facet/render_builders.h"

#include <cfloat>
#include <cstdio>
#include <initializer_list>

namespace Prism {

using facet::RenderFormat;
namespace RenderShaderStageFlag = facet::RenderShaderStageFlag;

// Creates ten samplers that differ only in their U and V address modes, from one descriptor that
// is changed between calls. The flag selects linear or nearest filtering for the whole set.
void SamplerSet::create(facet::RenderDevice* device, bool linear) {
    using Mode = facet::RenderTextureAddressMode;
    facet::RenderSamplerDesc desc;
    desc.minFilter = linear ? facet::RenderFilter::LINEAR : facet::RenderFilter::NEAREST;
    desc.magFilter = desc.minFilter;
    // Blending between mip levels stays linear even in the nearest set; only filtering within a
    // level changes.
    desc.mipmapMode = facet::RenderMipmapMode::LINEAR;
    desc.addressW = Mode::CLAMP;
    // A negative bias favors the more detailed level. A computed level of 1.0 is sampled at 0.75,
    // which mixes a quarter of level 0 with three quarters of level 1.
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    // The limit of 16 above is set for both kinds but only takes effect in the linear set.
    desc.anisotropyEnabled = linear;
    desc.comparisonFunc = facet::RenderComparisonFunction::NEVER;
    desc.comparisonEnabled = false;
    // Matters only to borderBorder, where coordinates outside 0 to 1 read black with alpha 1.
    desc.borderColor = facet::RenderBorderColor::OPAQUE_BLACK;
    desc.minLOD = 0.0f;
    // Leaves the mip range without an upper limit, so the texture's own level count decides.
    desc.maxLOD = FLT_MAX;
    // Pairs each member with its modes. A new sampler needs a row here and an entry in release().
    const struct {
        std::unique_ptr<facet::RenderSampler>* sampler;
        Mode u, v;
    } table[] = {
        {&wrapWrap, Mode::WRAP, Mode::WRAP},         {&wrapMirror, Mode::WRAP, Mode::MIRROR},
        {&wrapClamp, Mode::WRAP, Mode::CLAMP},       {&mirrorWrap, Mode::MIRROR, Mode::WRAP},
        {&mirrorMirror, Mode::MIRROR, Mode::MIRROR}, {&mirrorClamp, Mode::MIRROR, Mode::CLAMP},
        {&clampWrap, Mode::CLAMP, Mode::WRAP},       {&clampMirror, Mode::CLAMP, Mode::MIRROR},
        {&clampClamp, Mode::CLAMP, Mode::CLAMP},     {&borderBorder, Mode::BORDER, Mode::BORDER},
    };
    for (const auto& entry : table) {
        desc.addressU = entry.u;
        desc.addressV = entry.v;
        *entry.sampler = device->createSampler(desc);
    }
}

// Resetting an empty pointer does nothing, so this also works when create() was never called, as
// after a set-up that failed early.
void SamplerSet::release() {
    for (auto* sampler : {&wrapWrap, &wrapMirror, &wrapClamp, &mirrorWrap, &mirrorMirror, &mirrorClamp, &clampWrap,
                          &clampMirror, &clampClamp, &borderBorder}) {
        sampler->reset();
    }
}

namespace {

// Size is in bytes. The default of zero means the layout gets no push constant range, which is
// what callers ask for by passing {}.
struct PushConstants {
    std::uint32_t size = 0;
    std::uint32_t stage = 0;
};

// Builds a layout from at most one push constant range and the given sets, added in list order.
// That order must agree with the set numbers used in the shaders. The definitions are only read
// during the call, so callers can pass locals.
std::unique_ptr<facet::RenderPipelineLayout> createLayout(facet::RenderDevice* device, PushConstants pushConstants,
                                                          std::initializer_list<const DescriptorSetDefinition*> sets) {
    facet::RenderPipelineLayoutBuilder builder;
    builder.begin();
    if (pushConstants.size > 0) {
        builder.addPushConstant(0, 0, pushConstants.size, pushConstants.stage);
    }
    for (const DescriptorSetDefinition* set : sets) {
        builder.addDescriptorSet(set->description());
    }
    builder.end();
    return builder.create(device);
}

// The few settings in which the full-screen pipelines differ; PipelineFactory::graphics fixes
// everything else. The default is one opaque color target with no depth.
struct GraphicsState {
    RenderFormat colorFormat = RenderFormat::UNKNOWN;
    bool alphaBlend = false;
    bool writesDepth = false;
    facet::RenderMultisampling multisampling;
};

// Builds the pipelines of one set-up call; the full-screen vertex shader is made first and
// shared by every graphics record of the call.
class PipelineFactory {
public:
    // The initializer list has to set device and format before the body runs, because
    // createShader() reads both. If the vertex shader cannot be made, every later graphics() call
    // returns without building a pipeline.
    PipelineFactory(facet::RenderInterface* renderInterface, facet::RenderDevice* device)
        : device(device), format(renderInterface->getCapabilities().shaderFormat) {
        vertexShader = createShader(EmbeddedShaders::fullscreenVS, "VSMain");
    }

    // Returns null when the module has no code for the interface's shader format. Callers test for
    // that instead of handing an empty blob to the device.
    std::unique_ptr<facet::RenderShader> createShader(const EmbeddedModule& module, const char* entry) const {
        std::size_t size = 0;
        const void* code = module.code(format, size);
        if (code == nullptr || size == 0) {
            return nullptr;
        }
        return device->createShader(code, size, entry, format);
    }

    // The record's layout must be assigned before this call, since without it or the shader the
    // pipeline is left untouched. The shader object is local and is released on return, once the
    // pipeline has been created from it.
    void compute(ShaderRecord& record, const EmbeddedModule& module, std::uint32_t x, std::uint32_t y,
                 std::uint32_t z) const {
        const auto shader = createShader(module, "CSMain");
        if (!shader || !record.pipelineLayout) {
            return;
        }
        facet::RenderComputePipelineDesc desc;
        desc.pipelineLayout = record.pipelineLayout.get();
        desc.computeShader = shader.get();
        desc.threadGroupSizeX = x;
        desc.threadGroupSizeY = y;
        desc.threadGroupSizeZ = z;
        record.pipeline = device->createComputePipeline(desc);
    }

    // Builds a pipeline for a full-screen pass from the shared vertex shader and the module's
    // pixel shader. As in compute(), the layout has to exist first, and a missing piece leaves
    // record.pipeline as it was.
    void graphics(ShaderRecord& record, const EmbeddedModule& module, const GraphicsState& state) const {
        const auto pixelShader = createShader(module, "PSMain");
        if (!pixelShader || !vertexShader || !record.pipelineLayout) {
            return;
        }
        facet::RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = record.pipelineLayout.get();
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        desc.depthClipEnabled = false;
        desc.primitiveTopology = facet::RenderPrimitiveTopology::TRIANGLE_LIST;
        // With culling off, the winding of the full-screen triangles does not matter.
        desc.cullMode = facet::RenderCullMode::NONE;
        desc.multisampling = state.multisampling;
        desc.frontFace = facet::RenderFrontFace::CLOCKWISE;
        // Each fragment passes, so a pass that writes depth replaces the stored value whatever it
        // was.
        desc.depthFunction = facet::RenderComparisonFunction::ALWAYS;
        const facet::RenderStencilOpDesc keep{facet::RenderStencilOp::KEEP, facet::RenderStencilOp::KEEP,
                                              facet::RenderStencilOp::KEEP, facet::RenderComparisonFunction::ALWAYS};
        desc.stencilFrontFace = keep;
        desc.stencilBackFace = keep;
        desc.renderTargetFormat[0] = state.colorFormat;
        // One color target is declared in every case, so the depth-writing pipelines also carry a
        // color format.
        desc.renderTargetCount = 1;
        facet::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        blend.renderTargetWriteMask = facet::RenderColorWriteEnable::ALL;
        // One times source plus zero times destination is a plain overwrite, the result wanted
        // when alphaBlend is off.
        blend.srcBlend = facet::RenderBlend::ONE;
        blend.dstBlend = facet::RenderBlend::ZERO;
        blend.blendOp = facet::RenderBlendOperation::ADD;
        blend.srcBlendAlpha = facet::RenderBlend::ONE;
        blend.dstBlendAlpha = facet::RenderBlend::ZERO;
        blend.blendOpAlpha = facet::RenderBlendOperation::ADD;
        // Standard "over" blending for color. A source of 0.8 with alpha 0.25 over 0.4 gives 0.2 +
        // 0.3 = 0.5. Alpha uses a source factor of ONE, so 0.25 over an opaque 1.0 gives 0.25 +
        // 0.75 = 1.0 and the target stays opaque.
        if (state.alphaBlend) {
            blend.blendEnabled = true;
            blend.srcBlend = facet::RenderBlend::SRC_ALPHA;
            blend.dstBlend = facet::RenderBlend::INV_SRC_ALPHA;
            blend.blendOp = facet::RenderBlendOperation::ADD;
            blend.srcBlendAlpha = facet::RenderBlend::ONE;
            blend.dstBlendAlpha = facet::RenderBlend::INV_SRC_ALPHA;
            blend.blendOpAlpha = facet::RenderBlendOperation::ADD;
        }
        // The depth format is fixed here, so these pipelines need a D32_FLOAT depth attachment.
        // Without writesDepth the descriptor's depth defaults are left alone.
        if (state.writesDepth) {
            desc.depthEnabled = true;
            desc.depthWriteEnabled = true;
            desc.depthTargetFormat = RenderFormat::D32_FLOAT;
        }
        record.pipeline = device->createGraphicsPipeline(desc);
    }

    facet::RenderDevice* device;
    facet::RenderShaderFormat format;
    std::unique_ptr<facet::RenderShader> vertexShader;
};

// Drops each pipeline before the layout it was built with. Records that were never filled are
// fine, as resetting an empty pointer has no effect.
void resetRecords(std::initializer_list<ShaderRecord*> records) {
    for (ShaderRecord* record : records) {
        record->pipeline.reset();
        record->pipelineLayout.reset();
    }
}

} // namespace

ShaderLibrary::ShaderLibrary(bool usesHDR, bool hardwareResolve) : usesHDR(usesHDR), hardwareResolve(hardwareResolve) {}

// Releases the records before the samplers, because several layouts were built from descriptor
// sets that refer to those samplers. A record missing from this list would still be freed with the
// members, but only after the samplers are gone.
ShaderLibrary::~ShaderLibrary() {
    resetRecords({&bicubic,
                  &boxFilter,
                  &compose,
                  &idle,
                  &rdramToTextureResetCount,
                  &rdramToTextureDiff,
                  &rdramToTexture,
                  &fbReinterpret,
                  &textureToRDRAMColor,
                  &textureToRDRAMDepth,
                  &textureToRDRAMDepthMS,
                  &textureFilter,
                  &histogramAverage,
                  &histogramClear,
                  &histogramSet,
                  &luminanceHistogram,
                  &rspModify,
                  &rspProcess,
                  &rspSmoothNormal,
                  &rspWorld,
                  &textureCopy,
                  &textureDecode,
                  &videoInterfaceNearest,
                  &videoInterfaceLinear,
                  &videoInterfacePixelScaling,
                  &fbChangesDrawColor,
                  &fbChangesDrawDepth,
                  &colorFromDepthCopy,
                  &colorFromDepthCopyMS,
                  &depthFromColorCopy,
                  &depthFromColorCopyMS,
                  &postProcess,
                  &visualization,
                  &rspVertexTestZ,
                  &rspVertexTestZMS,
                  &textureResolve});
    nearestSamplers.release();
    linearSamplers.release();
}

// Gives the format used for pipelines that draw into the renderer's color targets: 16 bits per
// channel with HDR, otherwise 8. The choice follows usesHDR, so it is the same in both set-up
// functions.
RenderFormat ShaderLibrary::colorFormat() const {
    return usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

// Both checks come before any object is created, so a false result leaves the library empty and
// setupDone unset. A true result means the set-up ran to its end; a record whose shader or layout
// was missing still has a null pipeline, so test the record itself before use.
bool ShaderLibrary::setupCommonShaders(facet::RenderInterface* renderInterface, facet::RenderDevice* device) {
    const facet::RenderShaderFormat format = renderInterface->getCapabilities().shaderFormat;
    std::size_t size = 0;
    // Uses the full-screen vertex shader as the probe for the format, since every graphics record
    // depends on it.
    if (EmbeddedShaders::fullscreenVS.code(format, size) == nullptr) {
        std::fprintf(stderr, "The shader library holds no shaders of the render interface's format %u.\n",
                     static_cast<unsigned>(format));
        return false;
    }
    if (!device->getCapabilities().descriptorIndexing) {
        std::fprintf(stderr, "The GPU lacks descriptor indexing, which the renderer's texture arrays need.\n");
        return false;
    }

    // Samplers must exist before the layouts below: some descriptor sets receive this library, and
    // the video interface sets take sampler pointers directly.
    nearestSamplers.create(device, false);
    linearSamplers.create(device, true);

    constexpr std::uint32_t CS = RenderShaderStageFlag::COMPUTE;
    constexpr std::uint32_t PS = RenderShaderStageFlag::PIXEL;
    // Made once so that all graphics records of this function share one vertex shader. It is freed
    // on return, when the pipelines are already built.
    const PipelineFactory factory(renderInterface, device);
    const GraphicsState colorState{colorFormat(), false, false, {}};

    {
        // Each block follows one pattern: a descriptor set definition on the stack, then the
        // layout, then the pipeline. The layout has to come first because the factory reads it
        // from the record.
        const BicubicDescriptorSet set(this);
        // Push constant sizes are in bytes, so 16 is room for four 32-bit values. The size has to
        // cover the constant block the shader declares.
        bicubic.pipelineLayout = createLayout(device, {16, CS}, {&set});
        // The last three numbers are the thread group size; 8 by 8 by 1 makes 64 invocations per
        // group.
        factory.compute(bicubic, EmbeddedShaders::bicubicCS, 8, 8, 1);
    }
    {
        const BoxFilterDescriptorSet set;
        boxFilter.pipelineLayout = createLayout(device, {24, CS}, {&set});
        factory.compute(boxFilter, EmbeddedShaders::boxFilterCS, 8, 8, 1);
    }
    {
        const ComposeDescriptorSet set(this);
        compose.pipelineLayout = createLayout(device, {}, {&set});
        // Always targets 32-bit float channels, whatever usesHDR says, and blends over what is
        // already there. It therefore does not use colorState.
        factory.graphics(compose, EmbeddedShaders::composePS, {RenderFormat::R32G32B32A32_FLOAT, true, false, {}});
    }
    // The shader needs no constants or sets, yet an empty layout is still built, because compute()
    // refuses a record without one.
    idle.pipelineLayout = createLayout(device, {}, {});
    factory.compute(idle, EmbeddedShaders::idleCS, 1, 1, 1);
    {
        const RDRAMToTextureOutputDescriptorSet set;
        rdramToTextureResetCount.pipelineLayout = createLayout(device, {}, {&set});
        factory.compute(rdramToTextureResetCount, EmbeddedShaders::rdramToTextureResetCountCS, 1, 1, 1);
    }
    {
        // Input is added first and output second. The two records use identical layouts but each
        // owns its copy, so either can be released alone.
        const RDRAMToTextureInputDescriptorSet input;
        const PooledTextureDescriptorSet output;
        rdramToTextureDiff.pipelineLayout = createLayout(device, {36, CS}, {&input, &output});
        factory.compute(rdramToTextureDiff, EmbeddedShaders::rdramToTextureDiffCS, 8, 8, 1);
        rdramToTexture.pipelineLayout = createLayout(device, {36, CS}, {&input, &output});
        factory.compute(rdramToTexture, EmbeddedShaders::rdramToTextureCS, 8, 8, 1);
    }
    {
        const FramebufferChangeDescriptorSet set;
        fbReinterpret.pipelineLayout = createLayout(device, {52, CS}, {&set});
        factory.compute(fbReinterpret, EmbeddedShaders::fbReinterpretCS, 8, 8, 1);
    }
    {
        // Here the output set comes first, the reverse of the block above. Swapping the two would
        // bind resources under the wrong set numbers.
        const TextureToRDRAMOutputDescriptorSet output;
        const TextureToRDRAMInputDescriptorSet input;
        // The three records differ only in their module; layout, constant size and group size are
        // shared by the loop below.
        const std::pair<ShaderRecord*, const EmbeddedModule*> records[] = {
            {&textureToRDRAMColor, &EmbeddedShaders::textureToRDRAMColorCS},
            {&textureToRDRAMDepth, &EmbeddedShaders::textureToRDRAMDepthCS},
            {&textureToRDRAMDepthMS, &EmbeddedShaders::textureToRDRAMDepthMSCS}};
        for (const auto& [record, module] : records) {
            record->pipelineLayout = createLayout(device, {36, CS}, {&output, &input});
            factory.compute(*record, *module, 8, 8, 1);
        }
    }
    {
        const TextureFilterDescriptorSet set(this);
        textureFilter.pipelineLayout = createLayout(device, {16, CS}, {&set});
        factory.compute(textureFilter, EmbeddedShaders::textureFilterCS, 8, 8, 1);
    }
    {
        const HistogramAverageDescriptorSet set;
        histogramAverage.pipelineLayout = createLayout(device, {20, CS}, {&set});
        factory.compute(histogramAverage, EmbeddedShaders::histogramAverageCS, 8, 8, 1);
    }
    {
        const HistogramClearDescriptorSet set;
        histogramClear.pipelineLayout = createLayout(device, {}, {&set});
        factory.compute(histogramClear, EmbeddedShaders::histogramClearCS, 8, 8, 1);
    }
    {
        const HistogramSetDescriptorSet set;
        histogramSet.pipelineLayout = createLayout(device, {4, CS}, {&set});
        factory.compute(histogramSet, EmbeddedShaders::histogramSetCS, 1, 1, 1);
    }
    {
        const LuminanceHistogramDescriptorSet set;
        luminanceHistogram.pipelineLayout = createLayout(device, {16, CS}, {&set});
        factory.compute(luminanceHistogram, EmbeddedShaders::luminanceHistogramCS, 8, 8, 1);
    }
    {
        const RSPWorldDescriptorSet set;
        rspWorld.pipelineLayout = createLayout(device, {16, CS}, {&set});
        // A one-dimensional group: 64 by 1 by 1 has as many invocations as 8 by 8, but spread
        // along a single index.
        factory.compute(rspWorld, EmbeddedShaders::rspWorldCS, 64, 1, 1);
    }
    // The other vertex and TMEM-decode records (rspModify, rspProcess, rspSmoothNormal,
    // textureDecode) are added with their modules.
    {
        const TextureCopyDescriptorSet set;
        textureCopy.pipelineLayout = createLayout(device, {16, PS}, {&set});
        factory.graphics(textureCopy, EmbeddedShaders::textureCopyPS, colorState);
    }
    {
        // The sampler is part of the set definition, so the choice between nearest and linear is
        // made by the layout. Border addressing makes reads outside the image return opaque black.
        const VideoInterfaceDescriptorSet nearest(nearestSamplers.borderBorder.get());
        const VideoInterfaceDescriptorSet linear(linearSamplers.borderBorder.get());
        videoInterfaceNearest.pipelineLayout = createLayout(device, {20, PS}, {&nearest});
        videoInterfaceLinear.pipelineLayout = createLayout(device, {20, PS}, {&linear});
        videoInterfacePixelScaling.pipelineLayout = createLayout(device, {20, PS}, {&linear});
        // Uses a fixed BGRA format in place of colorFormat(), so these pipelines do not change
        // with usesHDR. Any target they draw into must have this format.
        const GraphicsState viState{RenderFormat::B8G8R8A8_UNORM, false, false, {}};
        // The nearest and linear records share one pixel shader and differ only through their
        // layouts. Pixel scaling has its own shader but uses the linear sampler.
        factory.graphics(videoInterfaceNearest, EmbeddedShaders::videoInterfacePS, viState);
        factory.graphics(videoInterfaceLinear, EmbeddedShaders::videoInterfacePS, viState);
        factory.graphics(videoInterfacePixelScaling, EmbeddedShaders::videoInterfacePixelScalingPS, viState);
    }
    // Set last, since setupMultisamplingShaders() takes it as proof that the samplers and common
    // records were set up.
    setupDone = true;
    return true;
}

// Builds the records that depend on the sample count. It can run again with another count, because
// it clears the records it is about to rebuild. Before a successful setupCommonShaders() it only
// logs and returns.
void ShaderLibrary::setupMultisamplingShaders(facet::RenderInterface* renderInterface, facet::RenderDevice* device,
                                              const facet::RenderMultisampling& multisampling) {
    if (!setupDone) {
        std::fprintf(stderr, "The shader library's multisampling records need its common records first.\n");
        return;
    }
    constexpr std::uint32_t PS = RenderShaderStageFlag::PIXEL;
    // The result can be null for a sample count without matching modules. Then the three records
    // that need a variant, colorFromDepthCopyMS, depthFromColorCopyMS and textureResolve, are
    // neither reset nor rebuilt and keep what they held.
    const EmbeddedShaders::MultisampleModules* variants =
        EmbeddedShaders::multisampleModules(multisampling.sampleCount);
    const PipelineFactory factory(renderInterface, device);
    // The states come in two pairs: the given ones draw into targets with the requested sample
    // count, the single ones into targets with default multisampling. The second of each pair also
    // writes depth.
    const GraphicsState given{colorFormat(), false, false, multisampling};
    const GraphicsState givenDepth{colorFormat(), false, true, multisampling};
    const GraphicsState single{colorFormat(), false, false, {}};
    const GraphicsState singleDepth{colorFormat(), false, true, {}};
    // Clearing first matters because graphics() leaves record.pipeline alone when a piece is
    // missing. Without the reset, a pipeline from an earlier call could remain next to a newly
    // made layout.
    resetRecords({&fbChangesDrawColor, &fbChangesDrawDepth, &colorFromDepthCopy, &depthFromColorCopy, &postProcess,
                  &visualization});
    if (variants != nullptr) {
        resetRecords({&colorFromDepthCopyMS, &depthFromColorCopyMS, &textureResolve});
    }

    {
        // One set definition serves both records. The color record leaves depth alone, while the
        // depth record uses givenDepth so that its shader's depth output is stored.
        const PooledTextureMSDescriptorSet set;
        fbChangesDrawColor.pipelineLayout = createLayout(device, {8, PS}, {&set});
        factory.graphics(fbChangesDrawColor, EmbeddedShaders::fbChangesDrawColorPS, given);
        fbChangesDrawDepth.pipelineLayout = createLayout(device, {8, PS}, {&set});
        factory.graphics(fbChangesDrawDepth, EmbeddedShaders::fbChangesDrawDepthPS, givenDepth);
    }
    {
        const RenderTargetCopyDescriptorSet set;
        // All four copy records use the same set and a 4-byte constant. They split by direction
        // and by sample count: the plain ones draw single-sampled, the MS ones with the given
        // count.
        colorFromDepthCopy.pipelineLayout = createLayout(device, {4, PS}, {&set});
        if (variants != nullptr) {
            colorFromDepthCopyMS.pipelineLayout = createLayout(device, {4, PS}, {&set});
        }
        depthFromColorCopy.pipelineLayout = createLayout(device, {4, PS}, {&set});
        if (variants != nullptr) {
            depthFromColorCopyMS.pipelineLayout = createLayout(device, {4, PS}, {&set});
        }
        factory.graphics(colorFromDepthCopy, EmbeddedShaders::colorFromDepthCopyPS, single);
        if (variants != nullptr) {
            factory.graphics(colorFromDepthCopyMS, *variants->colorFromDepthCopy, given);
        }
        // Uses a depth-writing state because this direction produces depth; the opposite copy
        // above needs only a color state.
        factory.graphics(depthFromColorCopy, EmbeddedShaders::depthFromColorCopyPS, singleDepth);
        if (variants != nullptr) {
            factory.graphics(depthFromColorCopyMS, *variants->depthFromColorCopy, givenDepth);
        }
    }
    {
        const PostProcessDescriptorSet set(this);
        postProcess.pipelineLayout = createLayout(device, {}, {&set});
        // Needs no push constants and blends over the target, which has the requested sample
        // count.
        factory.graphics(postProcess, EmbeddedShaders::postProcessPS, {colorFormat(), true, false, multisampling});
    }
    {
        // The common set depends on whether the device supports ray tracing, so the layout can
        // differ between GPUs.
        const RasterCommonDescriptorSet common(this, device->getCapabilities().raytracing);
        const TextureArrayDescriptorSet textures(0);
        const TextureArrayDescriptorSet tmem(0);
        const RasterFramebufferDescriptorSet framebuffer;
        // The two texture arrays are built with the same argument, so only their place in this
        // list tells them apart: textures is second, tmem third.
        visualization.pipelineLayout = createLayout(device, {}, {&common, &textures, &tmem, &framebuffer});
        factory.graphics(visualization, EmbeddedShaders::visualizationPS, {colorFormat(), true, false, multisampling});
    }
    // The vertex depth tests (rspVertexTestZ, rspVertexTestZMS) are added with their modules.
    if (variants != nullptr) {
        // Takes the same set and 16 constant bytes as textureCopy. The variant shader matches the
        // source's sample count, while the pipeline itself draws with the single state, as the
        // result of a resolve has one sample per pixel.
        const TextureCopyDescriptorSet set;
        textureResolve.pipelineLayout = createLayout(device, {16, PS}, {&set});
        factory.graphics(textureResolve, *variants->textureResolve, single);
    }
}

} // namespace Prism

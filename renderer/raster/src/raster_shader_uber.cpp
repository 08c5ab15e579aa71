// The raster ubershader: its modules, the raster pipeline layout, the eight variant pipelines
// spread over creation threads and the three post-blend noise pipelines.
#include "prism/raster/raster_shader_uber.h"

#include "facet/render_builders.h"
#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/shader_library.h"
#include "prism/raster/raster_modules.h"
#include "prism/raster/raster_pipeline.h"

#include <algorithm>

namespace Prism {

// Creates the pipelines that draws can use before their own shader exists. The constructor makes
// the shader modules and the layout, deals the variant indices out to threads and builds the
// post-blend pipelines itself while those threads work. Variant 0 is built first, and the other
// threads wait for it before they start. `waitForPipelineCreation` joins the threads and must come
// before variants are read, because the pipeline array is not locked for readers.
std::vector<std::vector<uint32_t>> RasterShaderUber::pipelineJobs(uint32_t threadCount) {
    const uint32_t n = std::clamp(threadCount, 1u, pipelineCount);
    std::vector<std::vector<uint32_t>> jobs(n);
    for (uint32_t i = 0; i < pipelineCount; i++) {
        // Deals the indices round robin: three threads get 0, 3, 6 then 1, 4, 7 then 2, 5. Index 0
        // thus comes first in job 0, which the wait for the first variant relies on.
        jobs[i % n].push_back(i);
    }
    return jobs;
}

uint32_t RasterShaderUber::creationThreadsFor(uint32_t hardwareThreads) {
    const uint32_t t = hardwareThreads == 0 ? 1 : hardwareThreads;
    // 3 hardware threads give 1, 4 give 2, 8 give 6, and 16 would give 14 but are capped at 8.
    return std::min(t >= 4 ? t - 2 : 1u, pipelineCount);
}

RasterShaderUber::RasterShaderUber(facet::RenderDevice* device, facet::RenderShaderFormat shaderFormat,
                                   const Multisampling& multisampling, const ShaderLibrary* library,
                                   uint32_t threadCount)
    : device(device), multisampling(multisampling) {
    if (device == nullptr || library == nullptr || shaderFormat != facet::RenderShaderFormat::SPIRV) {
        // With no threads started there is nothing to join, so a later wait returns at once and
        // the pipelines stay null.
        pipelinesCreated = true;
        return;
    }
    usesHDR = library->usesHDR;
    const EmbeddedModule& pixel = multisampling.sampleCount < 2 ? RasterModules::uberPS : RasterModules::uberPSMS;
    vertexShader =
        device->createShader(RasterModules::uberVS.spirv, RasterModules::uberVS.spirvSize, "VSMain", shaderFormat);
    pixelShader = device->createShader(pixel.spirv, pixel.spirvSize, "PSMain", shaderFormat);

    {
        // The set objects are needed only while the layout is being built, hence the inner scope.
        // The order of the `addDescriptorSet` calls is part of the layout that the shaders are
        // bound to.
        const RasterCommonDescriptorSet common(library, device->getCapabilities().raytracing);
        const TextureArrayDescriptorSet textures(0);
        const TextureArrayDescriptorSet tmem(0);
        const RasterFramebufferDescriptorSet framebuffer;
        facet::RenderPipelineLayoutBuilder builder;
        builder.begin();
        builder.addPushConstant(0, 0, pushConstantSize,
                                facet::RenderShaderStageFlag::VERTEX | facet::RenderShaderStageFlag::PIXEL);
        builder.addDescriptorSet(common.description());
        builder.addDescriptorSet(textures.description());
        builder.addDescriptorSet(tmem.description());
        builder.addDescriptorSet(framebuffer.description());
        builder.end();
        pipelineLayout = builder.create(device);
    }

    // The job lists, modules and layout must be complete before the first thread starts, since the
    // threads read them without a lock.
    jobs = pipelineJobs(threadCount);
    creationThreads = static_cast<uint32_t>(jobs.size());
    for (uint32_t k = 0; k < jobs.size(); k++) {
        threads.emplace_back([this, k] {
            if (k != 0) {
                std::unique_lock lock(firstMutex);
                // The flag is tested as well as the signal, so a thread that arrives after variant
                // 0 is done does not sleep.
                firstCondition.wait(lock, [this] { return firstDone; });
            }
            for (uint32_t index : jobs[k]) {
                createPipeline(index);
            }
        });
    }

    // Post-blend noise: colour added (0) or taken away (1, 2); the target keeps its alpha.
    for (uint32_t i = 0; i < postBlendCount; i++) {
        const EmbeddedModule& module = RasterModules::postBlendPS[i];
        auto shader = device->createShader(module.spirv, module.spirvSize, "PSMain", shaderFormat);
        facet::RenderGraphicsPipelineDesc desc;
        RasterPipelineState state;
        state.depthClip = false;
        state.usesHDR = usesHDR;
        fillRasterPipelineDesc(desc, state, pipelineLayout.get(), vertexShader.get(), shader.get(),
                               this->multisampling);
        // These settings replace the blend state that `fillRasterPipelineDesc` has just written,
        // so they must come after it.
        facet::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        blend.blendEnabled = true;
        blend.srcBlend = facet::RenderBlend::ONE;
        blend.dstBlend = facet::RenderBlend::ONE;
        // REV_SUBTRACT takes the source from the target: a target of 0.5 and noise of 0.1 leave
        // 0.4.
        blend.blendOp = i == 0 ? facet::RenderBlendOperation::ADD : facet::RenderBlendOperation::REV_SUBTRACT;
        blend.srcBlendAlpha = facet::RenderBlend::ZERO;
        blend.dstBlendAlpha = facet::RenderBlend::ONE;
        blend.blendOpAlpha = facet::RenderBlendOperation::ADD;
        postBlendPipelines[i] = device->createGraphicsPipeline(desc);
    }
}

void RasterShaderUber::createPipeline(uint32_t index) {
    RasterPipelineState state;
    // Undoes `pipelineIndex`: index 5 is depth test and coverage add without depth write.
    state.depthTest = index & 1u;
    state.depthWrite = index & 2u;
    state.coverageDestination = index & 4u;
    // The blend weight comes from the pixel shader at run time, so one variant serves draws with
    // and without memory blending: a weight of 1 simply replaces the colour.
    state.memoryBlend = true;
    state.culling = false;
    state.depthClip = false;
    state.usesHDR = usesHDR;
    facet::RenderGraphicsPipelineDesc desc;
    fillRasterPipelineDesc(desc, state, pipelineLayout.get(), vertexShader.get(), pixelShader.get(), multisampling);
    auto pipeline = device->createGraphicsPipeline(desc);
    if (index == 0) {
        std::lock_guard lock(firstMutex);
        pipelines[0] = std::move(pipeline);
        // Set even when creation gave null, otherwise the waiting threads would never wake and the
        // join would hang.
        firstDone = true;
        firstCondition.notify_all();
    } else {
        // An index belongs to exactly one job, so the threads write different elements and need no
        // lock here.
        pipelines[index] = std::move(pipeline);
    }
}

void RasterShaderUber::waitForPipelineCreation() {
    if (pipelinesCreated) {
        return;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
    jobs.clear();
    // No variant is left to build after the join, so the modules can go; the layout stays because
    // specialised shaders are built with it.
    vertexShader.reset();
    pixelShader.reset();
    pipelinesCreated = true;
}

RasterShaderUber::~RasterShaderUber() {
    // The threads use the members of this object, so they must end before anything is released.
    waitForPipelineCreation();
    for (auto& pipeline : postBlendPipelines) {
        pipeline.reset();
    }
    for (auto& pipeline : pipelines) {
        pipeline.reset();
    }
    pipelineLayout.reset();
}

} // namespace Prism

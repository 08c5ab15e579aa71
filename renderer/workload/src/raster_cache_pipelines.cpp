// The raster shader cache as the framebuffer renderer's pipeline source.
#include "prism/workload/raster_cache_pipelines.h"

namespace Prism {

// Forwards the renderer's pipeline requests to the raster shader cache. Specialized pipelines are
// looked up by RenderParams; the uber, post-blend and layout requests go through the cache's one
// uber shader. A null result means the cache handed out no such shader, so callers have to check
// before binding.
const facet::RenderPipeline* RasterCachePipelines::specializedPipeline(const RenderParams& params) {
    const RasterShader* shader = cache->getGPUShader(params);
    return shader != nullptr ? shader->getPipeline() : nullptr;
}

// Tests just the shader the cache returns and does not look at its getPipeline() result, which
// specializedPipeline hands on unchecked.
bool RasterCachePipelines::specializedBuilt(const RenderParams& params) {
    return cache->getGPUShader(params) != nullptr;
}

const facet::RenderPipeline* RasterCachePipelines::uberPipeline(bool depthTest, bool depthWrite, bool coverageAdd) {
    const RasterShaderUber* uber = cache->getUberShader();
    return uber != nullptr ? uber->getPipeline(depthTest, depthWrite, coverageAdd) : nullptr;
}

const facet::RenderPipeline* RasterCachePipelines::postBlendPipeline(uint32_t index) {
    const RasterShaderUber* uber = cache->getUberShader();
    return uber != nullptr ? uber->getPostBlendPipeline(index) : nullptr;
}

const facet::RenderPipelineLayout* RasterCachePipelines::pipelineLayout() {
    const RasterShaderUber* uber = cache->getUberShader();
    return uber != nullptr ? uber->getPipelineLayout() : nullptr;
}

} // namespace Prism

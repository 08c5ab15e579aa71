// The draw pipelines of the raster shader cache: its specialised shaders when built, else its
// ubershader's pipelines.
#pragma once

#include "prism/raster/raster_shader_cache.h"
#include "prism/workload/framebuffer_renderer.h"

namespace Prism {

class RasterCachePipelines final : public RasterPipelineSource {
public:
    // `cache` is not owned and must outlive this object.
    explicit RasterCachePipelines(RasterShaderCache* cache) : cache(cache) {}

    const facet::RenderPipeline* specializedPipeline(const RenderParams& params) override;
    const facet::RenderPipeline* uberPipeline(bool depthTest, bool depthWrite, bool coverageAdd) override;
    const facet::RenderPipeline* postBlendPipeline(uint32_t index) override;
    const facet::RenderPipelineLayout* pipelineLayout() override;
    bool specializedBuilt(const RenderParams& params) override;

private:
    RasterShaderCache* cache;
};

} // namespace Prism

// What GPU test suites that draw through the ubershader share: one shader library (common,
// multisampling and vertex shaders) and one ubershader for the whole suite, since the
// ubershader's pipelines take long to build on the software driver, and a pipeline source that
// gives every draw the ubershader (the specialised shaders are never ready).
#pragma once

#include "prism/gpu/shader_library.h"
#include "prism/raster/raster_shader_uber.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/vertex_processor.h"

#include "facet/render_interface.h"

#include <memory>

namespace prism_testing {

class UberPipelines final : public Prism::RasterPipelineSource {
public:
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams&) override { return nullptr; }
    const facet::RenderPipeline* uberPipeline(bool depthTest, bool depthWrite, bool coverageAdd) override {
        return uber->getPipeline(depthTest, depthWrite, coverageAdd);
    }
    const facet::RenderPipeline* postBlendPipeline(uint32_t index) override {
        return uber->getPostBlendPipeline(index);
    }
    const facet::RenderPipelineLayout* pipelineLayout() override { return uber->getPipelineLayout(); }

    Prism::RasterShaderUber* uber = nullptr;
};

struct UberSuite {
    // From a suite's SetUpTestSuite; leaves `library` null when the device cannot take the shaders.
    static void setUp(facet::RenderInterface* renderInterface, facet::RenderDevice* device);
    static void tearDown();

    static inline std::unique_ptr<Prism::ShaderLibrary> library;
    static inline std::unique_ptr<Prism::RasterShaderUber> uber;
};

} // namespace prism_testing

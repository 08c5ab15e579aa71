// The raster ubershader: modules that read each draw's render parameters at run time, its eight
// variant pipelines (made on up to eight creation threads), the three post-blend noise pipelines
// and the raster pipeline layout shared with every specialised raster shader.
#pragma once

#include "facet/render_interface.h"
#include "prism/gpu/multisampling.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prism {

class ShaderLibrary;

class RasterShaderUber {
public:
    static constexpr uint32_t pipelineCount = 8;
    static constexpr uint32_t postBlendCount = 3;
    static constexpr uint32_t pushConstantSize = 32;

    // Index of a variant: depth test + 2 x depth write + 4 x coverage add (each 0 or 1).
    static uint32_t pipelineIndex(bool depthTest, bool depthWrite, bool coverageAdd) {
        return uint32_t(depthTest) + 2u * uint32_t(depthWrite) + 4u * uint32_t(coverageAdd);
    }
    // The variant indices each creation thread builds, for `threadCount` requested threads.
    static std::vector<std::vector<uint32_t>> pipelineJobs(uint32_t threadCount);
    // Creation threads for a hardware thread count t: t - 2 from 4 up, else 1, at most 8.
    static uint32_t creationThreadsFor(uint32_t hardwareThreads);

    // Creates the modules, the layout and the post-blend pipelines and starts the creation
    // threads; returns before the eight variants exist. Nothing is created for a format other
    // than SPIR-V. `device` and `library` are not owned and must outlive the object.
    RasterShaderUber(facet::RenderDevice* device, facet::RenderShaderFormat shaderFormat,
                     const Multisampling& multisampling, const ShaderLibrary* library, uint32_t threadCount);
    // Waits for the creation threads, then releases every pipeline and the layout.
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;

    // Joins the creation threads and releases the modules; later calls do nothing. Call it
    // before the first use of `getPipeline` (on one thread).
    void waitForPipelineCreation();

    // The variant; null until creation finished or when it failed.
    const facet::RenderPipeline* getPipeline(bool depthTest, bool depthWrite, bool coverageAdd) const {
        return pipelines[pipelineIndex(depthTest, depthWrite, coverageAdd)].get();
    }
    // 0 add, 1 subtract (noise centred on 0 together with 0), 2 subtract only.
    const facet::RenderPipeline* getPostBlendPipeline(uint32_t index) const {
        return index < postBlendCount ? postBlendPipelines[index].get() : nullptr;
    }
    const facet::RenderPipelineLayout* getPipelineLayout() const { return pipelineLayout.get(); }
    uint32_t creationThreadCount() const { return creationThreads; }

private:
    void createPipeline(uint32_t index);

    facet::RenderDevice* device;
    Multisampling multisampling;
    bool usesHDR = false;
    std::unique_ptr<facet::RenderPipeline> pipelines[pipelineCount];
    std::unique_ptr<facet::RenderPipeline> postBlendPipelines[postBlendCount];
    std::mutex firstMutex;
    std::condition_variable firstCondition;
    bool firstDone = false;
    std::unique_ptr<facet::RenderPipelineLayout> pipelineLayout;
    std::vector<std::vector<uint32_t>> jobs;
    std::vector<std::thread> threads;
    std::unique_ptr<facet::RenderShader> vertexShader;
    std::unique_ptr<facet::RenderShader> pixelShader;
    uint32_t creationThreads = 0;
    bool pipelinesCreated = false;
};

} // namespace Prism

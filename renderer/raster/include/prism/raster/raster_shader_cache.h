// The raster shader cache: turns the render parameters of draws into specialised raster shaders
// on "Prism Shader" threads, so no draw waits for one; it owns the ubershader that draws use
// until their shader is ready. Each distinct key is built at most once until `resetShaders`.
//
// Threads: `submit` from the thread that closes workloads, `getGPUShader` / `shaderCount` from
// any thread; `setup`, `discardPendingAndWait` and `resetShaders` while no workload is recorded.
#pragma once

#include "prism/gpu/multisampling.h"
#include "prism/gpu/shader_compiler.h"
#include "prism/gpu/spirv_optimizer.h"
#include "prism/hle/draw_call.h"
#include "prism/raster/raster_shader.h"
#include "prism/raster/raster_shader_uber.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Prism {

class ShaderLibrary;

class RasterShaderCache {
public:
    // Compiler threads for a hardware thread count t (0 counts as 1): t / 2, at least 1.
    static uint32_t compilerThreadsFor(uint32_t hardwareThreads);

    // Starts `compilerThreadCount` compiler threads; `uberThreadCount` is kept for `setup`.
    RasterShaderCache(uint32_t compilerThreadCount, uint32_t uberThreadCount);
    // Stops and joins the compiler threads, then releases everything.
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Makes a new ubershader (the old one is waited for and destroyed) and, for SPIR-V, parses
    // the six specialisation modules. False when a module failed to parse (reported on stderr).
    // `device` and `library` are not owned and must outlive the cache's use of them.
    bool setup(facet::RenderDevice* device, facet::RenderShaderFormat shaderFormat, const ShaderLibrary* library,
               const Multisampling& multisampling);

    // Queues the key for building unless it was submitted before.
    void submit(const RenderParams& renderParams);
    // The built shader of the key, or null (nothing is queued by a miss). Owned by the cache;
    // valid until `resetShaders` or destruction.
    const RasterShader* getGPUShader(const RenderParams& renderParams) const;
    RasterShaderUber* getUberShader() const { return uberShader.get(); }
    size_t shaderCount() const;
    // Keys waiting for a compiler thread.
    size_t queuedCount() const;

    // Drops every queued key (they stay marked as submitted) and returns once no compiler
    // thread is building.
    void discardPendingAndWait();
    // Destroys every built shader and forgets every submitted key.
    void resetShaders();

    uint32_t compilerThreadCount() const { return static_cast<uint32_t>(compilerThreads.size()); }
    uint32_t uberThreadCount() const { return uberThreads; }

private:
    struct CompilerThread {
        std::thread thread;
        std::atomic<bool> running{true};
    };
    void compilerLoop(CompilerThread* self);

    facet::RenderDevice* device = nullptr;
    std::unique_ptr<RasterShaderUber> uberShader;
    SpirvOptimizer spirvOptimizers[rasterOptimizerCount];
    mutable std::mutex submittedMutex;
    std::unordered_map<uint64_t, bool> submitted;
    mutable std::mutex requestMutex;
    std::deque<RenderParams> requests;
    int32_t activeThreads = 0;
    std::condition_variable requestCondition;
    mutable std::mutex shaderMutex;
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>> shaders;
    std::vector<std::unique_ptr<CompilerThread>> compilerThreads;
    uint32_t uberThreads = 1;
    facet::RenderShaderFormat shaderFormat = facet::RenderShaderFormat::UNKNOWN;
    ShaderCompiler shaderCompiler;
    Multisampling multisampling;
    bool usesHDR = false;
};

} // namespace Prism

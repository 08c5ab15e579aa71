// The raster shader cache: the submitted-key map, the request queue and its "Prism Shader"
// compiler threads, and the map of built shaders.
#include "prism/raster/raster_shader_cache.h"

#include "prism/gpu/render_params_key.h"
#include "prism/gpu/shader_library.h"
#include "prism/raster/raster_modules.h"
#include "prism/thread_utils.h"

#include <cstdio>

namespace Prism {

// Builds raster shaders in the background, one per distinct key. `submit` marks the key's hash and
// queues the key; a compiler thread takes it, builds it without holding a lock and stores the
// result where `getGPUShader` finds it. Separate mutexes guard the submitted marks, the queue with
// its active count, and the built shaders. Compiler threads read the device, the ubershader and
// the optimizers unlocked, so `setup` must run while none is building, for instance after
// `discardPendingAndWait`.
uint32_t RasterShaderCache::compilerThreadsFor(uint32_t hardwareThreads) {
    const uint32_t t = hardwareThreads == 0 ? 1 : hardwareThreads;
    return t < 2 ? t / 2 + 1 : t / 2;
}

RasterShaderCache::RasterShaderCache(uint32_t compilerThreadCount, uint32_t uberThreadCount)
    : uberThreads(uberThreadCount) {
    // Set before the first thread starts, because each thread begins by taking itself off this
    // count.
    activeThreads = static_cast<int32_t>(compilerThreadCount);
    for (uint32_t i = 0; i < compilerThreadCount; i++) {
        auto thread = std::make_unique<CompilerThread>();
        CompilerThread* self = thread.get();
        compilerThreads.push_back(std::move(thread));
        // The thread keeps a pointer to its heap record, which stays put when the vector grows.
        self->thread = std::thread([this, self] { compilerLoop(self); });
    }
}

RasterShaderCache::~RasterShaderCache() {
    for (auto& thread : compilerThreads) {
        {
            std::lock_guard lock(requestMutex);
            // Changed under the mutex so that a thread between testing its wait condition and
            // falling asleep cannot miss the wake-up. A build in progress finishes before the join
            // returns.
            thread->running = false;
            requestCondition.notify_all();
        }
        thread->thread.join();
    }
    compilerThreads.clear();
    {
        std::lock_guard lock(shaderMutex);
        shaders.clear();
    }
    submitted.clear();
    requests.clear();
    uberShader.reset();
}

bool RasterShaderCache::setup(facet::RenderDevice* device, facet::RenderShaderFormat shaderFormat,
                              const ShaderLibrary* library, const Multisampling& multisampling) {
    this->device = device;
    this->shaderFormat = shaderFormat;
    this->multisampling = multisampling;
    // The previous ubershader waits for its creation threads as it goes.
    auto fresh = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, library, uberThreads);
    // Shaders built earlier and submitted marks are left as they are; keys from before get a new
    // build only after `resetShaders`.
    uberShader = std::move(fresh);
    usesHDR = library != nullptr && library->usesHDR;
    if (shaderFormat != facet::RenderShaderFormat::SPIRV) {
        return true;
    }
    for (unsigned slot : RasterModules::specializationSlots) {
        const EmbeddedModule& module = RasterModules::specializationModule(slot);
        if (!spirvOptimizers[slot].parse(static_cast<const uint32_t*>(module.spirv), module.spirvSize)) {
            std::fprintf(stderr, "[jtn][raster] specialisation module %u could not be parsed\n", slot);
            return false;
        }
    }
    return true;
}

void RasterShaderCache::submit(const RenderParams& renderParams) {
    const uint64_t hash = renderParamsHash(renderParams);
    {
        std::lock_guard lock(submittedMutex);
        // A new hash is inserted as false, so the first submission passes and repeats stop here.
        bool& flag = submitted[hash];
        if (flag) {
            return;
        }
        flag = true;
    }
    {
        std::lock_guard lock(requestMutex);
        requests.push_back(renderParams);
    }
    requestCondition.notify_all();
}

const RasterShader* RasterShaderCache::getGPUShader(const RenderParams& renderParams) const {
    const uint64_t hash = renderParamsHash(renderParams);
    std::lock_guard lock(shaderMutex);
    const auto it = shaders.find(hash);
    // A non-null result may still have a null pipeline, since failed builds are stored too and are
    // not retried. The pointer survives later insertions because the map holds the shader by
    // pointer.
    return it == shaders.end() ? nullptr : it->second.get();
}

size_t RasterShaderCache::shaderCount() const {
    std::lock_guard lock(shaderMutex);
    return shaders.size();
}

size_t RasterShaderCache::queuedCount() const {
    std::lock_guard lock(requestMutex);
    return requests.size();
}

void RasterShaderCache::compilerLoop(CompilerThread* self) {
    setCurrentThreadName("Prism Shader");
    setCurrentThreadPriority(0);
    while (self->running) {
        std::unique_lock lock(requestMutex);
        // Waiting threads are not counted as active. A thread that took a key stays counted until
        // it comes back here, after its shader has been stored.
        activeThreads--;
        requestCondition.wait(lock, [&] { return !self->running || !requests.empty(); });
        activeThreads++;
        if (!self->running || requests.empty()) {
            continue;
        }
        const RenderParams key = requests.front();
        requests.pop_front();
        // Released before the build so that other threads can take keys and `submit` is not held
        // up.
        lock.unlock();
        const facet::RenderPipelineLayout* layout = uberShader ? uberShader->getPipelineLayout() : nullptr;
        auto shader = std::make_unique<RasterShader>(device, key, layout, shaderFormat, multisampling, &shaderCompiler,
                                                     spirvOptimizers);
        std::lock_guard shaderLock(shaderMutex);
        shaders[renderParamsHash(key)] = std::move(shader);
    }
}

void RasterShaderCache::discardPendingAndWait() {
    {
        std::lock_guard lock(requestMutex);
        requests.clear();
    }
    // Polls until the count is zero: with four threads of which two are building, it reads 2 and
    // the loop goes on. The lock is retaken each round so that finishing threads can get in and
    // lower the count.
    for (;;) {
        std::lock_guard lock(requestMutex);
        if (activeThreads <= 0) {
            return;
        }
    }
}

void RasterShaderCache::resetShaders() {
    {
        std::lock_guard lock(shaderMutex);
        // Pointers handed out by `getGPUShader` dangle from here on. The queue is not emptied, so
        // call `discardPendingAndWait` first or a leftover key would still be built and stored.
        shaders.clear();
    }
    std::lock_guard lock(submittedMutex);
    submitted.clear();
}

} // namespace Prism

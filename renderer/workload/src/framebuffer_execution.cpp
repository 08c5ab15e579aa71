// Draw execution: one framebuffer pair's instructions replayed into the caller's command list,
// with a cache of the bound state so consecutive draws record only what changes, a read-only
// depth attachment for decals and the vertex depth test, and the post-blend noise passes.
#include "prism/workload/framebuffer_renderer.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "switches.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prism {

namespace {

// Totals for the whole process, across all renderers. The two trace counts number the calls so
// that only every hundredth viewport and every five-hundredth draw is printed.
std::atomic<int> executedCount{0};
std::atomic<int> skippedCount{0};
std::atomic<int> viewportTraceCount{0};
std::atomic<int> drawTraceCount{0};

bool traceEnabled() {
    // The switch is read once, on the first call; changing it later has no effect on a running
    // process.
    static const bool enabled = platform::switch_set(WorkloadSwitches::trace);
    return enabled;
}

// Kept between calls to reuse its allocation, and one per thread so that threads recording at the
// same time do not share it. recordDraws clears it before each use.
thread_local std::vector<facet::RenderTextureBarrier> pairBarriers;

// Each caller sets the matching framebuffer right afterwards, since the image's layout and the way
// it is attached have to agree. A missing depth target records nothing.
void depthBarrier(facet::RenderCommandList* list, RenderTarget* depth, facet::RenderTextureLayout layout) {
    if (depth == nullptr || depth->texture == nullptr) {
        return;
    }
    const facet::RenderTextureBarrier b{depth->texture.get(), layout};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &b, 1);
}

} // namespace

// Without tracing, a run's draws are added when the run ends or meets an empty scissor, so a
// reading taken in mid-run lags behind. Clears, vertex depth tests and the extra noise passes are
// not counted.
int FramebufferRenderer::executedDraws() {
    return executedCount.load();
}

int FramebufferRenderer::emptyScissorSkips() {
    return skippedCount.load();
}

// Records the pair's draws first and then makes the given targets readable by shaders. The
// barriers are recorded even when recordDraws had nothing to do.
void FramebufferRenderer::recordTargetBarriers(RenderWorker* worker, uint32_t pairIndex, RenderTarget* colorTarget,
                                               RenderTarget* depthTarget) {
    recordDraws(worker, pairIndex);
    std::vector<facet::RenderTextureBarrier> barriers;
    for (RenderTarget* target : {colorTarget, depthTarget}) {
        if (target != nullptr && target->texture != nullptr) {
            barriers.push_back({target->texture.get(), facet::RenderTextureLayout::SHADER_READ});
        }
    }
    if (!barriers.empty()) {
        worker->commandList->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(),
                                      static_cast<uint32_t>(barriers.size()));
    }
}

void FramebufferRenderer::recordDraws(RenderWorker* worker, uint32_t pairIndex) {
    if (pairIndex >= pairCount) {
        return;
    }
    facet::RenderCommandList* list = worker->commandList.get();
    PairData& d = pairData[pairIndex];
    FramebufferStorage* s = d.storage;
    if (s == nullptr) {
        return;
    }
    pairBarriers.clear();
    if (s->colorTarget != nullptr && s->colorTarget->texture != nullptr) {
        pairBarriers.push_back({s->colorTarget->texture.get(), facet::RenderTextureLayout::COLOR_WRITE});
    }
    if (s->depthTarget != nullptr && s->depthTarget->texture != nullptr) {
        pairBarriers.push_back({s->depthTarget->texture.get(), facet::RenderTextureLayout::DEPTH_WRITE});
    }
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, pairBarriers.data(),
                   static_cast<uint32_t>(pairBarriers.size()));
    list->setFramebuffer(s->framebuffer.get());
    bool depthReadOnly = false;
    for (uint32_t runIndex : d.runOrder) {
        // Each run starts with writable depth, so a read-only state left by the run before is
        // undone here. Nothing restores it after the last run; the next recordDraws sets its own
        // layouts and framebuffer.
        if (depthReadOnly) {
            depthBarrier(list, s->depthTarget, facet::RenderTextureLayout::DEPTH_WRITE);
            list->setFramebuffer(s->framebuffer.get());
            depthReadOnly = false;
        }
        if (runIndex < d.runs.size()) {
            executeRun(worker, d, d.runs[runIndex], depthReadOnly);
        }
    }
}

// Binds what all graphics draws of a pair share. The layout comes first because the descriptor
// sets are bound against it. Pipeline, scissor and vertex buffers are not set here, so a caller
// that rebinds must also clear its cache of them.
void FramebufferRenderer::bindGraphicsState(facet::RenderCommandList* list, PairData& d, bool depthReadOnly) {
    list->setGraphicsPipelineLayout(uberPipelineLayout);
    list->setGraphicsDescriptorSet(commonSet->get(), 0);
    list->setGraphicsDescriptorSet(textureSet != nullptr ? textureSet->get() : nullptr, 1);
    list->setGraphicsDescriptorSet(textureSet != nullptr ? textureSet->get() : nullptr, 2);
    // The depth image can be read by shaders only while it is not a writable attachment, so this
    // set has to change together with `depthReadOnly`.
    list->setGraphicsDescriptorSet(depthReadOnly ? d.depthSet->get() : d.noDepthSet->get(), 3);
    if (traceEnabled()) {
        const int n = viewportTraceCount++;
        if (n % 100 == 0) {
            std::fprintf(stderr, "[jtn][gpuviewport#%d] x=%.1f y=%.1f w=%.1f h=%.1f minD=%.2f maxD=%.2f\n", n + 1,
                         d.viewport.x, d.viewport.y, d.viewport.width, d.viewport.height, d.viewport.minDepth,
                         d.viewport.maxDepth);
        }
    }
    list->setViewports(&d.viewport, 1);
}

// Replays one run of instruction indices. `depthReadOnly` goes in and out: it tells which depth
// layout and framebuffer are in force, and recordDraws uses the final value to restore writable
// depth before the next run.
void FramebufferRenderer::executeRun(RenderWorker* worker, PairData& d, const std::vector<uint32_t>& run,
                                     bool& depthReadOnly) {
    facet::RenderCommandList* list = worker->commandList.get();
    FramebufferStorage* s = d.storage;
    // The bound-state cache.
    uint32_t lastType = 0;
    bool lastTestZIndices = false;
    const facet::RenderPipeline* lastPipeline = nullptr;
    // All zeros is an empty scissor, which is skipped before the comparison below, so the first
    // draw after a reset always sets its own.
    int32_t lastScissor[4] = {0, 0, 0, 0};
    auto resetCache = [&] {
        lastType = 0;
        lastTestZIndices = false;
        lastPipeline = nullptr;
        std::memset(lastScissor, 0, sizeof(lastScissor));
    };
    auto rebind = [&] {
        resetCache();
        bindGraphicsState(list, d, depthReadOnly);
    };
    if (s->colorTarget != nullptr) {
        rebind();
    }
    // The process-wide counts take this run's at the end, one update each, unless a trace
    // prints them as they go.
    const bool trace = traceEnabled();
    int executedHere = 0;

    for (uint32_t k : run) {
        if (k >= instructions.size()) {
            continue;
        }
        const Instruction& I = instructions[k];
        switch (I.type) {
        case IndexedTriangles:
        case RawTriangles:
        case Rectangles: {
            if (I.type == IndexedTriangles) {
                const bool testZIndices = (I.flags & UseTestZIndices) != 0;
                // Indexed draws read the transformed vertices, through either the face indices or
                // the depth-tested ones; switching between these two also needs a rebind, although
                // the type is unchanged.
                if (lastType != IndexedTriangles || testZIndices != lastTestZIndices) {
                    list->setVertexBuffers(0, transformedViews.data(), 3, inputSlots.data());
                    list->setIndexBuffer(testZIndices ? &testZIndexView : &faceIndexView);
                    lastTestZIndices = testZIndices;
                }
            } else if (I.type != lastType) {
                list->setVertexBuffers(0, rawViews.data(), 3, inputSlots.data());
                list->setIndexBuffer(nullptr);
            }
            // Set before the skips below, because the buffers are already bound by now even if
            // this draw is dropped.
            lastType = I.type;

            // The scissor is left, top, right, bottom. An empty or inverted one, such as
            // (10,20)-(10,40), can show nothing. The pending count is added first so that the
            // executed total covers all draws before this skip.
            if (I.scissor[0] >= I.scissor[2] || I.scissor[1] >= I.scissor[3]) {
                executedCount += executedHere;
                executedHere = 0;
                const int skipped = ++skippedCount;
                if (trace && skipped <= 8) {
                    std::fprintf(
                        stderr, "[jtn][SKIP-emptyscissor] #%d scissor=(%d,%d)-(%d,%d) viewport=(%.1f,%.1f %.1fx%.1f)\n",
                        skipped, I.scissor[0], I.scissor[1], I.scissor[2], I.scissor[3], d.viewport.x, d.viewport.y,
                        d.viewport.width, d.viewport.height);
                }
                if (trace && (skipped + executedCount.load()) % 2000 == 1) {
                    std::fprintf(stderr, "[jtn][drawexec] executed=%d skippedEmptyScissor=%d\n", executedCount.load(),
                                 skipped);
                }
                continue;
            }
            // A draw without a pipeline would leave the previous one bound: skip it.
            if (I.pipeline == nullptr) {
                continue;
            }
            if (trace) {
                const int executed = ++executedCount;
                // The sum grows by one with each draw or skip, so a line appears at events 1,
                // 2001, 4001 and so on.
                if ((executed + skippedCount.load()) % 2000 == 1) {
                    std::fprintf(stderr, "[jtn][drawexec] executed=%d skippedEmptyScissor=%d\n", executed,
                                 skippedCount.load());
                }
            } else {
                executedHere++;
            }

            const uint32_t omL = I.renderParams.omL;
            // Bits 10 and 11 both set mark a decal: 0xC00 gives 3, while 0x800 gives 2 and is an
            // ordinary draw.
            const bool decal = ((omL >> 10) & 3) == 3;
            // A non-decal draw with the depth-update bit (bit 5) needs writable depth back; a
            // decal needs the depth image readable in its shader. A draw that is neither keeps the
            // current state, which saves switches. Layout, framebuffer and set 3 change together;
            // without a read-only framebuffer a decal draws with writable depth and the set
            // without depth.
            if (!decal && ((omL >> 5) & 1) && depthReadOnly) {
                depthBarrier(list, s->depthTarget, facet::RenderTextureLayout::DEPTH_WRITE);
                list->setFramebuffer(s->framebuffer.get());
                depthReadOnly = false;
                list->setGraphicsDescriptorSet(d.noDepthSet->get(), 3);
            } else if (decal && !depthReadOnly && s->framebufferDepthReadOnly != nullptr) {
                depthBarrier(list, s->depthTarget, facet::RenderTextureLayout::DEPTH_READ);
                list->setFramebuffer(s->framebufferDepthReadOnly.get());
                depthReadOnly = true;
                list->setGraphicsDescriptorSet(d.depthSet->get(), 3);
            }

            if (std::memcmp(I.scissor, lastScissor, sizeof(lastScissor)) != 0) {
                const facet::RenderRect rect{I.scissor[0], I.scissor[1], I.scissor[2], I.scissor[3]};
                list->setScissors(&rect, 1);
                std::memcpy(lastScissor, I.scissor, sizeof(lastScissor));
            }
            if (I.pipeline != lastPipeline) {
                list->setPipeline(I.pipeline);
                lastPipeline = I.pipeline;
            }
            RasterPushConstants constants;
            // The index into the whole instruction list, not the position within the run. The
            // constants differ from draw to draw, so they are sent each time and not cached.
            constants.renderIndex = k;
            std::memcpy(constants.screenScale, I.screenScale, sizeof(constants.screenScale));
            std::memcpy(constants.screenOffset, I.screenOffset, sizeof(constants.screenOffset));
            list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
            if (trace) {
                const int n = drawTraceCount++;
                if (n % 500 == 0) {
                    std::fprintf(stderr, "[jtn][draw#%d] type=%d faces=%d scale=(%.3f,%.3f) offset=(%.3f,%.3f)\n",
                                 n + 1, int(I.type), int(I.faceCount), I.screenScale[0], I.screenScale[1],
                                 I.screenOffset[0], I.screenOffset[1]);
                }
            }
            // `start` is the first index for indexed draws and the first vertex for the others.
            // Two faces give 6 indices or vertices. The base vertex is 0, so indices count from
            // the start of the bound vertex buffers.
            auto draw = [&] {
                if (I.type == IndexedTriangles) {
                    list->drawIndexedInstanced(3 * I.faceCount, 1, I.start, 0, 0);
                } else {
                    list->drawInstanced(3 * I.faceCount, 1, I.start, 0);
                }
            };
            draw();
            // Repeats the same geometry over the result, with buffers, scissor and constants still
            // bound: pipeline 2 alone for the negative-only case, otherwise 0 and then 1.
            if (I.flags & PostBlendNoise) {
                const uint32_t passes[2] = {0, 1};
                if (I.flags & PostBlendNegativeOnly) {
                    list->setPipeline(postBlendPipelines[2]);
                    draw();
                } else {
                    for (uint32_t pass : passes) {
                        list->setPipeline(postBlendPipelines[pass]);
                        draw();
                    }
                }
                // A noise pipeline is bound now, so the next draw must set its own even if it uses
                // the same one as this draw.
                lastPipeline = nullptr;
            }
            break;
        }
        case Clear: {
            // With a colour target only colour is cleared, even if the pair has depth too. A pair
            // with depth alone clears depth to the first clear value and leaves the stencil
            // untouched.
            RenderTarget* t = s->colorTarget != nullptr ? s->colorTarget : s->depthTarget;
            if (t == nullptr) {
                break;
            }
            // Clipped to the target, which is the render pass's area; nothing left, nothing recorded.
            const facet::RenderRect rect{
                std::clamp(I.clearRect[0], 0, int32_t(t->width)), std::clamp(I.clearRect[1], 0, int32_t(t->height)),
                std::clamp(I.clearRect[2], 0, int32_t(t->width)), std::clamp(I.clearRect[3], 0, int32_t(t->height))};
            if (rect.right <= rect.left || rect.bottom <= rect.top) {
                break;
            }
            // A clear that covers the target passes no rectangle at all. On a 320x240 target,
            // (-10,0)-(400,240) is clamped to (0,0)-(320,240) and counts as whole.
            const bool whole =
                rect.left == 0 && rect.top == 0 && rect.right == int32_t(t->width) && rect.bottom == int32_t(t->height);
            const facet::RenderRect* rects = whole ? nullptr : &rect;
            const uint32_t count = whole ? 0 : 1;
            if (s->colorTarget != nullptr) {
                list->clearColor(0, {I.clearValue[0], I.clearValue[1], I.clearValue[2], I.clearValue[3]}, rects, count);
            } else {
                list->clearDepth(true, false, I.clearValue[0], 0, rects, count);
            }
            break;
        }
        case VertexTestZ: {
            // The compute shader reads the depth image through `depthSet`, so depth must leave its
            // writable state before the dispatch. It stays read-only afterwards, until a draw that
            // updates depth or the next run switches it back.
            if (!depthReadOnly && s->framebufferDepthReadOnly != nullptr) {
                depthBarrier(list, s->depthTarget, facet::RenderTextureLayout::DEPTH_READ);
                list->setFramebuffer(s->framebufferDepthReadOnly.get());
                depthReadOnly = true;
                list->setGraphicsDescriptorSet(d.depthSet->get(), 3);
            }
            // A multisampled depth image needs a shader declared for it. The sample count is taken
            // from the colour target; without one the single-sample shader is used.
            const bool multisampled = s->colorTarget != nullptr && s->colorTarget->multisampling.sampleCount >= 2;
            const ShaderRecord& record = multisampled ? shaderLibrary->rspVertexTestZMS : shaderLibrary->rspVertexTestZ;
            // If the shader, buffer or set is missing, only the dispatch is left out; the depth
            // switch above and the rebind below still happen.
            if (!record.isEmpty() && testZBuffer != nullptr && testZSet != nullptr) {
                const facet::RenderBufferBarrier write{testZBuffer, facet::RenderBufferAccess::WRITE};
                list->barriers(facet::RenderBarrierStage::COMPUTE, &write, 1, nullptr, 0);
                list->setPipeline(record.pipeline.get());
                list->setComputePipelineLayout(record.pipelineLayout.get());
                list->setComputePushConstants(0, &I.testZ, 0, sizeof(I.testZ));
                list->setComputeDescriptorSet(testZSet->get(), 0);
                list->setComputeDescriptorSet(d.depthSet->get(), 1);
                list->dispatch(1, 1, 1);
                // Makes the dispatch's writes visible to the graphics stage before later draws
                // read the buffer.
                const facet::RenderBufferBarrier read{testZBuffer, facet::RenderBufferAccess::READ};
                list->barriers(facet::RenderBarrierStage::GRAPHICS, &read, 1, nullptr, 0);
            }
            // The dispatch replaced the bound pipeline. Without clearing the cache, a following
            // draw with the same graphics pipeline as before would skip setPipeline and run with
            // the compute one bound.
            rebind();
            break;
        }
        default: break;
        }
    }
    executedCount += executedHere;
    // Both targets are marked after each run, even one whose draws were all skipped.
    if (s->colorTarget != nullptr) {
        s->colorTarget->markForResolve();
    }
    if (s->depthTarget != nullptr) {
        s->depthTarget->markForResolve();
    }
}

} // namespace Prism

// Framebuffer operations on the GPU: the first pass sizes tile copies and render targets, the
// second records RAM uploads, tile copies and reinterpretations, batched into one barrier and
// one pipeline bind per phase.
#include "prism/framebuffers/framebuffer_manager.h"

#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"

#include <algorithm>
#include <cmath>

namespace Prism {

namespace {

namespace Stage = facet::RenderBarrierStage;
using Layout = facet::RenderTextureLayout;

// uvScroll is the copy's corner inside the source target and uvScale the size of the part drawn,
// both in target pixels. performChanges reads uvScale a second time as the viewport and scissor
// size.
struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};

// Pushed to the compute shader byte for byte, so field order and size are part of the shader
// interface. The fields pack without gaps: ditherOffset starts at byte 40, usesHDR at byte 48, and
// the block is 52 bytes long.
struct FbReinterpretCB {
    uint32_t resolution[2];
    float sampleScale;
    uint32_t srcSiz;
    uint32_t srcFmt;
    uint32_t dstSiz;
    uint32_t dstFmt;
    uint32_t tlutFormat;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t ditherOffset[2];
    uint32_t usesHDR;
};

// The pointers are borrowed from the tile copy and from the color target that own the objects.
// They are used only within the performChanges call that collected them.
struct TileCopyDraw {
    facet::RenderTexture* destination;
    const facet::RenderFramebuffer* framebuffer;
    facet::RenderDescriptorSet* descriptorSet;
    TextureCopyCB constants;
};

struct ReinterpretDispatch {
    facet::RenderTexture* source;
    facet::RenderTexture* destination;
    // Held by value, so the block stays as recordReinterpretation filled it until the dispatch
    // loop pushes it.
    FbReinterpretCB constants;
    facet::RenderDescriptorSet* descriptorSet;
};

// Scratch of one calling thread, emptied at the start of every `performChanges`.
struct ChangeScratch {
    std::vector<TileCopyDraw> draws;
    // Targets whose resolved texture the draws sample. Each appears once, however many copies read
    // it.
    std::vector<RenderTarget*> sampledTargets;
    std::vector<ReinterpretDispatch> dispatches;
    // Textures that have not been used since creation. They need a first layout and a discard
    // before a draw or dispatch writes them.
    std::vector<facet::RenderTexture*> createdTextures;
    // Refilled for each phase of performChanges, so one allocation serves them all.
    std::vector<facet::RenderTextureBarrier> barriers;

    void clear() {
        draws.clear();
        sampledTargets.clear();
        dispatches.clear();
        createdTextures.clear();
        barriers.clear();
    }
};

// The record methods append here and performChanges drains it. Being per thread, it needs no lock,
// and the cleared vectors keep their capacity from one call to the next.
thread_local ChangeScratch scratch;

// Rounds to the nearest integer, halves away from zero, then clamps: 107.5 becomes 108, and a
// negative value becomes the minimum. Sizes pass a minimum of 1 so that a texture never has a zero
// side; positions pass 0.
uint32_t scaledSide(float value, uint32_t minimum) {
    const long v = std::lround(value);
    return uint32_t(std::clamp<long>(v, long(minimum), long(FramebufferManager::SizeLimit)));
}

// A linear search that keeps first-seen order. It stops a target read by several copies from
// getting several barriers in one batch.
void pushUnique(std::vector<RenderTarget*>& list, RenderTarget* target) {
    if (std::find(list.begin(), list.end(), target) == list.end()) {
        list.push_back(target);
    }
}

} // namespace

// Needs copy.width and copy.height to be set already. It makes only the texture; the framebuffer
// for drawing into it is made by prepareTileCopy, since reinterpretation destinations are written
// by compute instead.
void FramebufferManager::createTileCopyTexture(RenderWorker* worker, TileCopy& copy, bool usesHDR) {
    // Rounds up to a multiple of 32, so 33 becomes 64 while 32 stays 32. The spare room lets a
    // copy that grows by a few pixels keep its texture.
    copy.textureWidth = (copy.width + 31) & ~31u;
    copy.textureHeight = (copy.height + 31) & ~31u;
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = copy.textureWidth;
    desc.height = copy.textureHeight;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = RenderTarget::colorBufferFormat(usesHDR);
    // Tile copies are drawn into as render targets, while reinterpretations write the same kind of
    // texture from compute, so both uses are requested.
    desc.flags = facet::RenderTextureFlag::RENDER_TARGET | facet::RenderTextureFlag::STORAGE |
                 facet::RenderTextureFlag::UNORDERED_ACCESS;
    copy.texture = worker->device->createTexture(desc);
    // Tells the recording pass that this texture still needs its first barrier and discard. The
    // record methods clear the flag once they have queued it.
    copy.textureCreated = 1;
}

// Settles sizes and creates textures without recording tile draws or dispatches. Operations run in
// list order because a reinterpretation takes its size from its source, which an earlier operation
// in the list may just have set. RAM writes need no preparation and fall through.
void FramebufferManager::performOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                                           const std::array<float, 4>& resolutionScale, RenderTargetManager& targets,
                                           std::unordered_set<RenderTarget*>& resizedTargets) {
    for (const FramebufferOperation& op : operations) {
        if (op.type == FramebufferOperation::Reinterpret) {
            prepareReinterpretation(worker, op, targets.usesHDR);
        } else if (op.type == FramebufferOperation::TileCopy) {
            prepareTileCopy(worker, op, resolutionScale, targets, resizedTargets);
        }
    }
}

// Works out the copy's scaled rectangle, makes sure its texture can hold it, and grows the source
// targets to the scaled size of the whole framebuffer. Targets that were resized are added to the
// caller's set and flagged on the copy, so that recordTileCopy can refill them.
void FramebufferManager::prepareTileCopy(RenderWorker* worker, const FramebufferOperation& op,
                                         const std::array<float, 4>& scale, RenderTargetManager& targets,
                                         std::unordered_set<RenderTarget*>& resized) {
    TileCopy& tc = tileCopies[op.tileCopy.id];
    tc.id = op.tileCopy.id;
    const TileCopyDescription& tile = op.tileCopy.description;
    TrackedFramebuffer* fb = find(tile.address);
    if (fb == nullptr) {
        // No tracked framebuffer covers the address. The mark makes recordTileCopy, and a
        // reinterpretation that reads this copy, skip it.
        tc.invalid = 1;
        return;
    }
    // The edges are converted before subtracting, so a right edge below the left one gives a
    // negative span, which scaledSide raises to 1.
    const float spanX = float(tile.right) - float(tile.left);
    const float spanY = float(tile.bottom) - float(tile.top);
    // With a scale of 2.5, a tile 64 pixels wide starting at column 10 gets a width of 160 and a
    // left of 25.
    tc.width = scaledSide(spanX * scale[0], 1);
    tc.height = scaledSide(spanY * scale[1], 1);
    tc.left = scaledSide(float(tile.left) * scale[0], 0);
    tc.top = scaledSide(float(tile.top) * scale[1], 0);
    tc.address = tile.address;
    // Neutral values for a plain copy: no shift, and a mask of -1 with every bit set. They
    // overwrite what a reinterpretation may have left in the same entry.
    tc.scaleHorizontally = 1;
    tc.scaleVertically = 1;
    tc.coordinateOffset[0] = tc.coordinateOffset[1] = 0;
    tc.coordinateMask[0] = tc.coordinateMask[1] = -1;
    // The dither offset is the copy's place in the framebuffer. prepareReinterpretation hands it
    // on, so the shader gets the original position and not that of the small texture.
    tc.ditherOffset[0] = tc.left;
    tc.ditherOffset[1] = tc.top;
    tc.ditherPattern = tile.ditherPattern;
    tc.horizontalScale = 1.0f;
    tc.colorTargetGrown = tc.depthTargetGrown = tc.invalid = 0;
    // Textures only grow. One 64 wide serves a copy of 40, but a copy of 70 drops it and gets a
    // new one 96 wide.
    if (tc.textureWidth < tc.width || tc.textureHeight < tc.height) {
        tc.releaseTexture();
    }
    if (tc.texture == nullptr) {
        createTileCopyTexture(worker, tc, targets.usesHDR);
    }
    if (tc.framebuffer == nullptr) {
        const facet::RenderTexture* colors[] = {tc.texture.get()};
        facet::RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        tc.framebuffer = worker->device->createFramebuffer(desc);
    }

    // Sized from the whole framebuffer, not from the tile, because copies of other tiles share the
    // same target.
    const ScaledSize size = computeScaledSize(fb->width, fb->height, scale);
    RenderTarget* color = targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, RenderTarget::Color));
    // A true result marks the target as resized. The grown flag makes the second pass clear it and
    // reload it from stored RAM before sampling.
    if (color->resize(worker, size.width, size.height)) {
        color->resolutionScale = scale;
        resized.insert(color);
        tc.colorTargetGrown = 1;
    }
    // Depth is resized along with color because recordTileCopy may have to carry depth pixels over
    // into the color target.
    if (fb->isDepth) {
        RenderTarget* depth = targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, RenderTarget::Depth));
        if (depth->resize(worker, size.width, size.height)) {
            depth->resolutionScale = scale;
            resized.insert(depth);
            tc.depthTargetGrown = 1;
        }
    }
}

// Derives the destination's size from the source's, keeping the bytes per row equal while the
// pixel size changes. Each step of siz doubles the pixel size, so each step halves or doubles the
// width; the height is unchanged.
void FramebufferManager::prepareReinterpretation(RenderWorker* worker, const FramebufferOperation& op, bool usesHDR) {
    const auto& r = op.reinterpret;
    TileCopy& src = tileCopies[r.sourceId];
    src.id = r.sourceId;
    if (src.texture == nullptr) {
        // Without a source texture there is nothing to size from, so the destination entry is left
        // untouched.
        src.invalid = 1;
        return;
    }
    uint32_t w = src.width;
    const uint32_t h = src.height;
    float horizontalScale = 1.0f;
    if (r.sourceSiz < r.destinationSiz) {
        // Capped at 31 because shifting a 32-bit value by 32 or more is undefined.
        const uint32_t d = std::min<uint32_t>(r.destinationSiz - r.sourceSiz, 31);
        w >>= d;
        // Source pixels per destination pixel. Going from siz 1 to siz 2, a width of 320 becomes
        // 160 and the scale is 2.
        horizontalScale = float(1u << d);
    } else if (r.sourceSiz > r.destinationSiz) {
        const uint32_t d = std::min<uint32_t>(r.sourceSiz - r.destinationSiz, 31);
        // Widened to 64 bits so the shift can't overflow before the limit is applied. Going from
        // siz 2 to siz 1, a width of 160 becomes 320 and the scale is 0.5.
        w = uint32_t(std::min<uint64_t>(uint64_t(w) << d, SizeLimit));
        horizontalScale = 1.0f / float(1u << d);
    }
    TileCopy& dst = tileCopies[r.destinationId];
    dst.id = r.destinationId;
    // Only whether the scale is zero matters here; its size is dropped.
    dst.scaleHorizontally = r.ulScaleS != 0.0f ? 1 : 0;
    dst.scaleVertically = r.ulScaleT != 0.0f ? 1 : 0;
    dst.coordinateOffset[0] = int32_t(r.texelShiftS);
    dst.coordinateOffset[1] = int32_t(r.texelShiftT);
    dst.coordinateMask[0] = int32_t(r.texelMaskS);
    dst.coordinateMask[1] = int32_t(r.texelMaskT);
    // Halving can reach zero, as when a width of 1 is shifted right by 1, so the size is raised to
    // at least 1.
    dst.width = std::clamp<uint32_t>(w, 1, SizeLimit);
    dst.height = std::clamp<uint32_t>(h, 1, SizeLimit);
    dst.horizontalScale = horizontalScale;
    // Taken from the source, so a chain of reinterpretations keeps the dither position of the tile
    // copy it began with.
    dst.ditherOffset[0] = src.ditherOffset[0];
    dst.ditherOffset[1] = src.ditherOffset[1];
    dst.ditherPattern = src.ditherPattern;
    src.invalid = 0;
    // The same grow-only rule as for tile copies.
    if (dst.textureWidth < dst.width || dst.textureHeight < dst.height) {
        dst.releaseTexture();
    }
    if (dst.texture == nullptr) {
        createTileCopyTexture(worker, dst, usesHDR);
    }
}

// Walks the operations once, then issues the collected work by phase: fresh textures, tile copy
// draws, reinterpretation dispatches. RAM uploads, and the clears, refills and resolves that a
// tile copy needs, go into the command list during the walk, ahead of the draws that sample the
// targets.
void FramebufferManager::performChanges(RenderWorker* worker, TexturePool* workloadTexturePool,
                                        const RAMChangeStore* ramChangeStore, const ShaderLibrary* shaderLibrary,
                                        PaletteTextureSource* palettes,
                                        const std::vector<FramebufferOperation>& operations,
                                        RenderTargetManager& targets, const std::array<float, 4>&, uint32_t pairIndex,
                                        uint64_t textureCacheFrame) {
    // The last call's pointers may refer to textures that have since been released, so they must
    // go before anything is appended.
    scratch.clear();
    for (const FramebufferOperation& op : operations) {
        switch (op.type) {
        case FramebufferOperation::Reinterpret:
            recordReinterpretation(worker, op, shaderLibrary, palettes, textureCacheFrame);
            break;
        case FramebufferOperation::TileCopy:
            recordTileCopy(worker, op, ramChangeStore, targets, shaderLibrary, pairIndex);
            break;
        case FramebufferOperation::WriteRAM:
            recordRAMUpload(worker, op, workloadTexturePool, targets, shaderLibrary);
            break;
        default: break;
        }
    }

    facet::RenderCommandList* list = worker->commandList.get();
    auto& barriers = scratch.barriers;
    // The contents of a new texture are undefined. It is moved to a render target layout and
    // discarded, which starts it off properly even if compute, or nothing at all, writes it later.
    if (!scratch.createdTextures.empty()) {
        barriers.clear();
        for (facet::RenderTexture* texture : scratch.createdTextures) {
            barriers.push_back({texture, Layout::COLOR_WRITE});
        }
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        for (facet::RenderTexture* texture : scratch.createdTextures) {
            list->discardTexture(texture);
        }
    }

    if (!scratch.draws.empty()) {
        barriers.clear();
        for (const TileCopyDraw& draw : scratch.draws) {
            barriers.push_back({draw.destination, Layout::COLOR_WRITE});
        }
        // The draws sample the resolved textures, so these become readable in the same batch that
        // makes the destinations writable.
        for (RenderTarget* target : scratch.sampledTargets) {
            barriers.push_back({target->getResolvedTexture(), Layout::SHADER_READ});
        }
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        // Every draw shares this pipeline and layout, so they are bound once outside the loop.
        list->setPipeline(shaderLibrary->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(shaderLibrary->textureCopy.pipelineLayout.get());
        // No vertex buffer is bound; the draw below just asks for three vertices, a single
        // triangle.
        list->setVertexBuffers(0, nullptr, 0, nullptr);
        // Remembers the last set bound, so consecutive copies from one target skip the rebind.
        const facet::RenderDescriptorSet* bound = nullptr;
        for (const TileCopyDraw& draw : scratch.draws) {
            list->setFramebuffer(draw.framebuffer);
            // The drawn part may be smaller than the copy. A copy 200 wide that starts at column
            // 500 of a 640-wide target draws 140 columns, and the viewport is 140 wide.
            const float w = draw.constants.uvScale[0];
            const float h = draw.constants.uvScale[1];
            const facet::RenderViewport viewport{0.0f, 0.0f, w, h, 0.0f, 1.0f};
            const facet::RenderRect scissor{0, 0, int32_t(std::lround(w)), int32_t(std::lround(h))};
            list->setViewports(&viewport, 1);
            list->setScissors(&scissor, 1);
            if (draw.descriptorSet != bound) {
                list->setGraphicsDescriptorSet(draw.descriptorSet, 0);
                bound = draw.descriptorSet;
            }
            list->setGraphicsPushConstants(0, &draw.constants, 0, sizeof(draw.constants));
            list->drawInstanced(3, 1, 0, 0);
        }
    }
    if (!scratch.draws.empty() || !scratch.createdTextures.empty()) {
        // Every copy, and every fresh texture no draw wrote, is sampled from here on.
        barriers.clear();
        for (const TileCopyDraw& draw : scratch.draws) {
            barriers.push_back({draw.destination, Layout::SHADER_READ});
        }
        for (facet::RenderTexture* texture : scratch.createdTextures) {
            barriers.push_back({texture, Layout::SHADER_READ});
        }
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    }

    // Comes after the copy phase, whose closing barrier makes this call's tile copies readable by
    // compute as sources.
    if (!scratch.dispatches.empty()) {
        barriers.clear();
        for (const ReinterpretDispatch& d : scratch.dispatches) {
            barriers.push_back({d.destination, Layout::GENERAL});
        }
        list->barriers(Stage::COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setPipeline(shaderLibrary->fbReinterpret.pipeline.get());
        list->setComputePipelineLayout(shaderLibrary->fbReinterpret.pipelineLayout.get());
        for (const ReinterpretDispatch& d : scratch.dispatches) {
            list->setComputeDescriptorSet(d.descriptorSet, 0);
            list->setComputePushConstants(0, &d.constants, 0, sizeof(d.constants));
            // Rounds up to groups of 8 by 8 pixels: a width of 20 gives 3 groups, so the last
            // partial group still runs.
            list->dispatch((d.constants.resolution[0] + 7) >> 3, (d.constants.resolution[1] + 7) >> 3, 1);
        }
        // Returns the outputs to the readable layout, for later draws and for later
        // reinterpretations that use them as sources.
        barriers.clear();
        for (const ReinterpretDispatch& d : scratch.dispatches) {
            barriers.push_back({d.destination, Layout::SHADER_READ});
        }
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    }
}

// Runs both passes over the same list. The first must finish for all operations before the second
// starts: it may release and recreate textures, which would be too late once recorded commands
// refer to them.
void FramebufferManager::performOperationsAndChanges(RenderWorker* worker, TexturePool* workloadTexturePool,
                                                     const RAMChangeStore* ramChangeStore,
                                                     const ShaderLibrary* shaderLibrary, PaletteTextureSource* palettes,
                                                     const std::vector<FramebufferOperation>& operations,
                                                     RenderTargetManager& targets,
                                                     const std::array<float, 4>& resolutionScale, uint32_t pairIndex,
                                                     uint64_t textureCacheFrame,
                                                     std::unordered_set<RenderTarget*>& resizedTargets) {
    // Comes before recording because recordReinterpretation takes its descriptor set slots from
    // operationCount.
    resetOperationCount();
    if (!operations.empty()) {
        performOperations(worker, operations, resolutionScale, targets, resizedTargets);
    }
    performChanges(worker, workloadTexturePool, ramChangeStore, shaderLibrary, palettes, operations, targets,
                   resolutionScale, pairIndex, textureCacheFrame);
}

// Copies a pool texture of RAM rows into the target of the kind the framebuffer was last written
// as. It does nothing when the framebuffer, the pool texture or that last use is missing.
void FramebufferManager::recordRAMUpload(RenderWorker* worker, const FramebufferOperation& op, TexturePool* pool,
                                         RenderTargetManager& targets, const ShaderLibrary* shaderLibrary) {
    TrackedFramebuffer* fb = find(op.writeRAM.address);
    PooledTexture* pooled = pool != nullptr ? pool->find(op.writeRAM.poolTextureId) : nullptr;
    if (fb == nullptr || pooled == nullptr || fb->lastModifyingUsage == Framebuffer::UsageNone) {
        return;
    }
    RenderTarget* target = targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, fb->lastModifyingUsage));
    // The rows the upload holds: this manager's height may be another workload's, shorter than
    // the rows uploaded or taller than the pool texture.
    const uint32_t rows = std::min(op.writeRAM.rowCount, pooled->height);
    // An empty target has nothing to write into, so the upload is dropped.
    if (!target->isEmpty()) {
        target->copyFromRAMTexture(worker, pooled, fb->width, rows, 0, shaderLibrary);
    }
}

// Brings the color target up to date, resolves it, and queues one draw for the part of the tile
// inside the target. The draw itself is issued later by performChanges.
void FramebufferManager::recordTileCopy(RenderWorker* worker, const FramebufferOperation& op,
                                        const RAMChangeStore* store, RenderTargetManager& targets,
                                        const ShaderLibrary* shaderLibrary, uint32_t pairIndex) {
    TileCopy* tc = findTileCopy(op.tileCopy.id);
    if (tc == nullptr || tc->invalid || tc->texture == nullptr) {
        return;
    }
    TrackedFramebuffer* fb = find(op.tileCopy.description.address);
    if (fb == nullptr) {
        return;
    }
    // Reloads a whole target from the stored RAM for this pair. With no store, or no texture from
    // it, the target keeps its cleared contents.
    const auto fillFromStore = [&](RenderTarget* target, uint32_t usage) {
        if (store == nullptr) {
            return;
        }
        PooledTexture* texture = fb->copyStoredRAMToTexture(worker, *store, texturePool, usage, fb->format, pairIndex,
                                                            0, fb->height, shaderLibrary);
        if (texture != nullptr) {
            target->copyFromRAMTexture(worker, texture, fb->width, fb->height, 0, shaderLibrary);
        }
    };
    RenderTarget* color = targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, RenderTarget::Color));
    if (color->isEmpty()) {
        return;
    }
    // Only the copy whose own resize call grew the target does this. The clear comes first so that
    // pixels the stored RAM doesn't cover hold a defined value.
    if (tc->colorTargetGrown) {
        color->clearColorTarget(worker);
        fillFromStore(color, RenderTarget::Color);
    }
    // The copy samples the color target, but the newest pixels are in depth. The region modified
    // since the last reset is therefore carried over into color first.
    if (fb->lastModifyingUsage == Framebuffer::UsageDepth) {
        RenderTarget* depth = targets.get(RenderTargetKey(fb->addressStart, fb->width, fb->siz, RenderTarget::Depth));
        if (tc->depthTargetGrown) {
            depth->clearDepthTarget(worker);
            fillFromStore(depth, RenderTarget::Depth);
        }
        const FixedRect& region = fb->modifiedRegion;
        if (!depth->isEmpty() && !region.isNull() && !region.isEmpty()) {
            // Clamped to zero because the coordinates are cast to unsigned below, where a negative
            // one would turn huge.
            const int32_t left = std::max(region.left(false), 0);
            const int32_t top = std::max(region.top(false), 0);
            const int32_t right = region.right(true);
            const int32_t bottom = region.bottom(true);
            if (right > left && bottom > top) {
                color->copyFromTarget(worker, depth, uint32_t(left), uint32_t(top), uint32_t(right - left),
                                      uint32_t(bottom - top), shaderLibrary);
            }
        }
        // The region has been dealt with, so a second tile copy from this framebuffer doesn't
        // carry the same pixels over again.
        fb->resetModifiedRegion();
    }
    // Must follow the clear, the refill and the depth copy, since the draw reads the resolved
    // texture and not the target itself.
    color->resolveTarget(worker, shaderLibrary);
    pushUnique(scratch.sampledTargets, color);
    // Queued before the empty-size return below, so a fresh texture gets its layout and discard
    // even if nothing is drawn into it.
    if (tc->textureCreated) {
        scratch.createdTextures.push_back(tc->texture.get());
        tc->textureCreated = 0;
    }
    // Built once and kept on the target. Copies from the same target share the set, which is what
    // lets the draw loop skip rebinding.
    if (color->resolvedCopyDescriptorSet == nullptr) {
        color->resolvedCopyDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
        color->resolvedCopyDescriptorSet->get()->setTexture(color->resolvedCopyDescriptorSet->gInput,
                                                            color->getResolvedTexture(), Layout::SHADER_READ,
                                                            color->getResolvedTextureView());
    }
    // The part of the copy inside the target; a copy that starts past its edge draws nothing.
    const int64_t w = std::max<int64_t>(
        std::min<int64_t>(int64_t(tc->left) + tc->width, int64_t(color->width)) - int64_t(tc->left), 0);
    // With a top of 200, a height of 64 and a target 240 high, 40 rows remain. A top of 250 would
    // give -10, which becomes 0. Signed 64-bit values keep that subtraction from wrapping.
    const int64_t h = std::max<int64_t>(
        std::min<int64_t>(int64_t(tc->top) + tc->height, int64_t(color->height)) - int64_t(tc->top), 0);
    if (w == 0 || h == 0) {
        return;
    }
    TileCopyDraw draw;
    draw.destination = tc->texture.get();
    draw.framebuffer = tc->framebuffer.get();
    draw.descriptorSet = color->resolvedCopyDescriptorSet->get();
    draw.constants = {{float(tc->left), float(tc->top)}, {float(w), float(h)}};
    scratch.draws.push_back(draw);
}

// Fills the constants and a descriptor set for one reinterpretation and queues its dispatch.
// Sizes, scale and dither come from the destination as prepareReinterpretation left it.
void FramebufferManager::recordReinterpretation(RenderWorker* worker, const FramebufferOperation& op,
                                                const ShaderLibrary* shaderLibrary, PaletteTextureSource* palettes,
                                                uint64_t textureCacheFrame) {
    const auto& r = op.reinterpret;
    TileCopy* src = findTileCopy(r.sourceId);
    TileCopy* dst = findTileCopy(r.destinationId);
    if (src == nullptr || src->invalid || src->texture == nullptr || dst == nullptr || dst->texture == nullptr) {
        return;
    }
    FbReinterpretCB block{};
    block.resolution[0] = dst->width;
    block.resolution[1] = dst->height;
    block.sampleScale = dst->horizontalScale;
    block.srcSiz = r.sourceSiz;
    block.srcFmt = r.sourceFmt;
    block.dstSiz = r.destinationSiz;
    block.dstFmt = r.destinationFmt;
    // Zero means no palette, so the mode is stored plus one: mode 0 is sent as 1.
    block.tlutFormat = r.tlutHash != 0 ? r.tlutMode + 1 : 0;
    block.ditherPattern = dst->ditherPattern;
    // The seed differs between destinations at one stamp and changes with the stamp, while
    // repeating the same pair gives the same noise. Unsigned addition may wrap harmlessly.
    block.ditherRandomSeed = uint32_t(r.destinationId) + uint32_t(modificationStamp);
    block.ditherOffset[0] = dst->ditherOffset[0];
    block.ditherOffset[1] = dst->ditherOffset[1];
    block.usesHDR = shaderLibrary->usesHDR ? 1 : 0;
    if (dst->textureCreated) {
        scratch.createdTextures.push_back(dst->texture.get());
        dst->textureCreated = 0;
    }

    // Each dispatch needs its own set. All are written before the GPU runs any of them, so a
    // shared set would give every dispatch the last one's textures.
    const uint32_t index = operationCount++;
    if (reinterpretDescriptorSets.size() <= index) {
        reinterpretDescriptorSets.resize(index + 1);
    }
    if (reinterpretDescriptorSets[index] == nullptr) {
        reinterpretDescriptorSets[index] = std::make_unique<FramebufferChangeDescriptorSet>(worker->device);
    }
    FramebufferChangeDescriptorSet& definition = *reinterpretDescriptorSets[index];
    facet::RenderDescriptorSet* set = definition.get();
    // Written on every use, because a slot may have served other copies before. The layouts named
    // here must match the barriers performChanges issues around the dispatches.
    set->setTexture(definition.gInputColor, src->texture.get(), Layout::SHADER_READ);
    set->setTexture(definition.gOutput, dst->texture.get(), Layout::GENERAL);
    facet::RenderTexture* palette = nullptr;
    if (r.tlutHash != 0 && palettes != nullptr) {
        palette = palettes->usePaletteTexture(r.tlutHash, textureCacheFrame);
    }
    if (palette == nullptr) {
        // No palette: bind the placeholder and keep the shader off its palette path, so no
        // slot is left unbound and the placeholder is never indexed.
        block.tlutFormat = 0;
        // Made once and then kept. Its barrier goes straight into the command list, ahead of the
        // queued dispatches, so it is readable by the time they run.
        if (dummyPaletteTexture == nullptr) {
            facet::RenderTextureDesc desc;
            desc.dimension = facet::RenderTextureDimension::TEXTURE_1D;
            desc.width = 4;
            desc.height = 1;
            desc.depth = 1;
            desc.mipLevels = 1;
            desc.arraySize = 1;
            desc.format = facet::RenderFormat::R8_UINT;
            dummyPaletteTexture = worker->device->createTexture(desc);
            const facet::RenderTextureBarrier read{dummyPaletteTexture.get(), Layout::SHADER_READ};
            worker->commandList->barriers(Stage::COMPUTE, nullptr, 0, &read, 1);
        }
        palette = dummyPaletteTexture.get();
    }
    set->setTexture(definition.gInputTLUT, palette, Layout::SHADER_READ);
    // The block is copied here, after the palette step may have reset tlutFormat, so it must stay
    // last.
    scratch.dispatches.push_back({src->texture.get(), dst->texture.get(), block, set});
}

} // namespace Prism

// Render targets: creation and growth, clears, colour/depth conversions, RAM draws, resolves
// and the box-filter downsample.
#include "prism/gpu/render_target.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Prism {

using facet::RenderTextureLayout;
namespace Stage = facet::RenderBarrierStage;

namespace {

// Barrier list of the recording thread, reused by every copy.
thread_local std::vector<facet::RenderTextureBarrier> textureBarriers;

// Covers the full depth range from 0 to 1. The scissor is passed separately because the RAM draw
// rounds it outwards from a fractional viewport.
void setViewportAndScissor(facet::RenderCommandList* list, float x, float y, float w, float h,
                           const facet::RenderRect& scissor) {
    const facet::RenderViewport viewport{x, y, w, h, 0.0f, 1.0f};
    list->setViewports(&viewport, 1);
    list->setScissors(&scissor, 1);
}

// Turns a position and size into edges, so (8, 4, 16, 10) becomes left 8, top 4, right 24, bottom
// 14.
facet::RenderRect rectOf(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return {int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
}

std::unique_ptr<facet::RenderTextureView> createView(facet::RenderTexture* texture, facet::RenderFormat format) {
    facet::RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = facet::RenderTextureViewDimension::TEXTURE_2D;
    desc.mipLevels = 0xFFFFFFFF;
    desc.arraySize = 0xFFFFFFFF;
    return texture->createTextureView(desc);
}

facet::RenderTextureDesc textureDesc(uint32_t width, uint32_t height, facet::RenderFormat format,
                                     const facet::RenderMultisampling& multisampling, uint32_t flags) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    // A zero width or height is raised to 1, so a texture is never requested with an empty side.
    desc.width = std::max(width, 1u);
    desc.height = std::max(height, 1u);
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.multisampling = multisampling;
    desc.format = format;
    desc.flags = flags;
    desc.committed = true;
    return desc;
}

} // namespace

RenderTarget::RenderTarget(uint32_t addressForName, uint32_t usage, const Multisampling& multisampling, bool usesHDR)
    : multisampling(multisampling), addressForName(addressForName), usage(usage), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() {
    releaseTextures();
}

// Both choices have four normalised channels. HDR only raises them from 8 to 16 bits.
facet::RenderFormat RenderTarget::colorBufferFormat(bool usesHDR) {
    return usesHDR ? facet::RenderFormat::R16G16B16A16_UNORM : facet::RenderFormat::R8G8B8A8_UNORM;
}

// Descriptor sets, framebuffers and views refer to the textures, so they are dropped first. Width
// and height are kept, so after a failed creation the target remembers its size and resize does
// not retry the same one. The cached sets and framebuffers are built again on demand.
void RenderTarget::releaseTextures() {
    targetCopyDescriptorSet.reset();
    resolvedCopyDescriptorSet.reset();
    textureCopyDescriptorSet.reset();
    boxFilterDescriptorSet.reset();
    textureToRDRAMDescriptorSet.reset();
    framebuffer.reset();
    resolvedFramebuffer.reset();
    textureView.reset();
    resolvedTextureView.reset();
    texture.reset();
    resolvedTexture.reset();
    downsampledTexture.reset();
    dummyTexture.reset();
}

// Only grows, each side on its own: a 320x240 target asked for 400x200 becomes 400x240. Growing
// releases the old textures, so their contents are lost and the caller has to redraw them. True
// means that a new creation was attempted, not that it succeeded.
bool RenderTarget::resize(RenderWorker* worker, uint32_t newWidth, uint32_t newHeight) {
    if (newWidth <= width && newHeight <= height) {
        return false;
    }
    const uint32_t w = std::max(width, newWidth);
    const uint32_t h = std::max(height, newHeight);
    if (usage == Depth) {
        setupDepth(worker, w, h);
    } else {
        setupColor(worker, w, h);
    }
    return true;
}

// Replaces all textures of the target with new ones of this size. The size is recorded before the
// attempt, so it is kept even when the target ends up empty.
void RenderTarget::createTexture(RenderWorker* worker, uint32_t newWidth, uint32_t newHeight, bool depth) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    // Zero marks that no downsampled texture exists, since downsampleTarget uses multipliers of at
    // least 1.
    downsampledMultiplier = 0;
    format = depth ? depthBufferFormat() : colorBufferFormat(usesHDR);
    facet::RenderClearValue clear;
    clear.format = format;
    if (depth) {
        clear.depth = 1.0f;
        clear.stencil = 0;
    } else {
        // The same values as in clearColorTarget, opaque black. Drivers can clear faster when the
        // clear matches the value given at creation, so the two should change together.
        clear.color = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    facet::RenderTextureDesc desc =
        textureDesc(width, height, format, multisampling.toRender(),
                    depth ? facet::RenderTextureFlag::DEPTH_TARGET : facet::RenderTextureFlag::RENDER_TARGET);
    // Points at a local, which has to live until the last createTexture call below, as the
    // resolved texture reuses this description.
    desc.optimizedClearValue = &clear;
    // Counts every attempt, including those that leave the target empty.
    generation++;
    // A size the device cannot hold, or a texture the device did not make, leaves the target
    // empty at this size: every user skips an empty target, and it is tried again only larger.
    const uint64_t limit = worker->device->getCapabilities().maxTextureSize;
    // A limit of 0 is taken as no limit reported and lets every size through.
    if (limit != 0 && (desc.width > limit || desc.height > limit)) {
        std::fprintf(stderr,
                     "Render target #%u of %ux%u is larger than the device's largest texture of %llu; it is "
                     "skipped.\n",
                     addressForName, width, height, static_cast<unsigned long long>(limit));
        return;
    }
    texture = worker->device->createTexture(desc);
    if (texture == nullptr || !texture->isValid()) {
        std::fprintf(stderr, "Render target #%u of %ux%u could not be created; it is skipped.\n", addressForName, width,
                     height);
        // Drops a texture object that exists but is not valid, so that later empty checks see
        // nothing there.
        releaseTextures();
        return;
    }
    textureView = createView(texture.get(), format);
    texture->setName((depth ? "Render Target Depth #" : "Render Target Color #") + std::to_string(addressForName));
    // Only multisampled colour gets a resolved copy. Depth never does, so getResolvedTexture
    // returns the depth texture itself, with all its samples.
    if (!depth && multisampling.sampleCount >= 2) {
        facet::RenderMultisampling single;
        // The default record replaces the sample settings, while size, format and clear value stay
        // equal to those of the main texture, as a resolve needs.
        desc.multisampling = single;
        resolvedTexture = worker->device->createTexture(desc);
        if (resolvedTexture == nullptr || !resolvedTexture->isValid()) {
            std::fprintf(stderr, "Render target #%u of %ux%u could not be created; it is skipped.\n", addressForName,
                         width, height);
            // Without its resolved copy a multisampled target is of no use, so the main texture is
            // given up too.
            releaseTextures();
            return;
        }
        resolvedTextureView = createView(resolvedTexture.get(), format);
        resolvedTexture->setName("Render Target Color Resolved #" + std::to_string(addressForName));
    }
}

void RenderTarget::setupColor(RenderWorker* worker, uint32_t w, uint32_t h) {
    createTexture(worker, w, h, false);
}

void RenderTarget::setupDepth(RenderWorker* worker, uint32_t w, uint32_t h) {
    createTexture(worker, w, h, true);
}

// Makes the colour texture that accompanies a depth target in its framebuffer. It copies the size
// and sample settings of the depth texture, because attachments of one framebuffer have to agree
// on them. It is made once and lasts until releaseTextures.
void RenderTarget::setupDummy(RenderWorker* worker) {
    if (dummyTexture) {
        return;
    }
    dummyTexture = worker->device->createTexture(textureDesc(
        width, height, colorBufferFormat(usesHDR), multisampling.toRender(), facet::RenderTextureFlag::RENDER_TARGET));
    dummyTexture->setName("Render Target Dummy");
}

// Builds the framebuffers on first use. Releasing the textures resets them, so they never outlive
// a resize. The main texture must exist, which the methods here check before calling.
void RenderTarget::ensureFramebuffer(RenderWorker* worker) {
    if (!framebuffer) {
        facet::RenderFramebufferDesc desc;
        const facet::RenderTexture* colors[1] = {};
        if (usage == Depth) {
            setupDummy(worker);
            colors[0] = dummyTexture.get();
            desc.depthAttachment = texture.get();
        } else {
            colors[0] = texture.get();
        }
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = worker->device->createFramebuffer(desc);
    }
    // The resolved texture gets a framebuffer of its own, used when a shader performs the resolve.
    if (resolvedTexture && !resolvedFramebuffer) {
        const facet::RenderTexture* colors[1] = {resolvedTexture.get()};
        facet::RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        resolvedFramebuffer = worker->device->createFramebuffer(desc);
    }
}

// Redraws the source into this target when one holds depth and the other colour. Two targets of
// the same kind are not copied: the call returns without recording anything. The rectangle is in
// pixels of this target and serves as both viewport and scissor.
void RenderTarget::copyFromTarget(RenderWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t w,
                                  uint32_t h, const ShaderLibrary* shaderLibrary) {
    const bool sourceMultisampled = source->multisampling.sampleCount >= 2;
    const ShaderRecord* record = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::COLOR_WRITE;
    const bool colorFromDepth = format != depthBufferFormat() && source->format == depthBufferFormat();
    // A source that was never given a texture may still have no format, and must not be mistaken
    // for colour.
    const bool depthFromColor = format == depthBufferFormat() && source->format != depthBufferFormat() &&
                                source->format != facet::RenderFormat::UNKNOWN;
    if (colorFromDepth) {
        record = sourceMultisampled ? &shaderLibrary->colorFromDepthCopyMS : &shaderLibrary->colorFromDepthCopy;
    } else if (depthFromColor) {
        setupDummy(worker);
        record = sourceMultisampled ? &shaderLibrary->depthFromColorCopyMS : &shaderLibrary->depthFromColorCopy;
        layout = RenderTextureLayout::DEPTH_WRITE;
    } else {
        return;
    }
    if (isEmpty() || source->isEmpty() || record->isEmpty()) {
        return;
    }
    ensureFramebuffer(worker);
    // Cached on the source because it names the source's texture. When the source is resized,
    // releaseTextures drops it and the next copy makes a new one.
    if (!source->targetCopyDescriptorSet) {
        source->targetCopyDescriptorSet = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
        source->targetCopyDescriptorSet->get()->setTexture(source->targetCopyDescriptorSet->gInput,
                                                           source->texture.get(), RenderTextureLayout::SHADER_READ,
                                                           source->textureView.get());
    }
    textureBarriers.clear();
    textureBarriers.push_back({texture.get(), layout});
    textureBarriers.push_back({source->texture.get(), RenderTextureLayout::SHADER_READ});
    if (depthFromColor) {
        // The dummy is attached to the depth framebuffer, so it needs its layout set even though
        // its contents are not used.
        textureBarriers.push_back({dummyTexture.get(), RenderTextureLayout::COLOR_WRITE});
    }
    facet::RenderCommandList* list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, nullptr, 0, textureBarriers.data(), uint32_t(textureBarriers.size()));
    list->setFramebuffer(framebuffer.get());
    setViewportAndScissor(list, float(x), float(y), float(w), float(h), rectOf(x, y, w, h));
    list->setPipeline(record->pipeline.get());
    list->setGraphicsPipelineLayout(record->pipelineLayout.get());
    list->setGraphicsDescriptorSet(source->targetCopyDescriptorSet->get(), 0);
    // Tells the shader the precision of this target, not that of the source. It is widened to 32
    // bits because push constants are laid out in 32-bit units.
    const uint32_t hdr = usesHDR ? 1 : 0;
    list->setGraphicsPushConstants(0, &hdr, 0, sizeof(hdr));
    list->setVertexBuffers(0, nullptr, 0, nullptr);
    // Three vertices without a vertex buffer: the vertex shader has only the vertex index to work
    // from. The viewport and scissor decide which pixels are hit.
    list->drawInstanced(3, 1, 0, 0);
    // The resolved copy is now out of date, and resolveTarget skips its work unless this is set.
    resolveDirty = true;
}

// Draws a pooled texture with data from RAM into this target, scaled by resolutionScale. The size
// w by h and rowStart are in unscaled pixels. The pooled texture needs its sampleDescriptorSet
// before this call.
void RenderTarget::copyFromRAMTexture(RenderWorker* worker, PooledTexture* pooled, uint32_t w, uint32_t h,
                                      uint32_t rowStart, const ShaderLibrary* shaderLibrary) {
    const bool depth = usage == Depth;
    if (depth) {
        setupDummy(worker);
    }
    const ShaderRecord& record = depth ? shaderLibrary->fbChangesDrawDepth : shaderLibrary->fbChangesDrawColor;
    if (isEmpty() || pooled == nullptr || record.isEmpty()) {
        return;
    }
    ensureFramebuffer(worker);
    textureBarriers.clear();
    textureBarriers.push_back(
        {texture.get(), depth ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE});
    // Either texture of the pooled pair may be absent, and only those present get a barrier.
    if (pooled->texture)
        textureBarriers.push_back({pooled->texture.get(), RenderTextureLayout::SHADER_READ});
    if (pooled->auxTexture)
        textureBarriers.push_back({pooled->auxTexture.get(), RenderTextureLayout::SHADER_READ});
    if (depth)
        textureBarriers.push_back({dummyTexture.get(), RenderTextureLayout::COLOR_WRITE});
    facet::RenderCommandList* list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, nullptr, 0, textureBarriers.data(), uint32_t(textureBarriers.size()));

    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    const float fw = float(w);
    const float fh = float(h);
    const float row = float(rowStart);
    float vx, vy, vw, vh;
    // The smaller scale is used on both axes so that the picture keeps its shape, and the picture
    // is centred along the other axis. With scales 2 and 3, size 100x40 and row 10, the scaled
    // rows span 30 to 150. The picture is 200x80 and starts at 50, so both are centred on 90.
    if (sx <= sy) {
        vw = fw * sx;
        vh = fh * sx;
        vx = 0.0f;
        vy = (fh * sy * 0.5f + sy * row) - fh * sx * 0.5f;
    } else {
        vw = fw * sy;
        vh = fh * sy;
        // With scales 3 and 2 and width 100, the picture is 200 wide inside 300, so it starts at
        // 50.
        vx = fw * sx * 0.5f - fw * sy * 0.5f;
        vy = row * sy;
    }
    // Rounds outwards, so pixels that the fractional viewport covers only in part are not cut off.
    const facet::RenderRect scissor{int32_t(std::floor(vx)), int32_t(std::floor(vy)), int32_t(std::ceil(vx + vw)),
                                    int32_t(std::ceil(vy + vh))};
    list->setFramebuffer(framebuffer.get());
    setViewportAndScissor(list, vx, vy, vw, vh, scissor);
    list->setPipeline(record.pipeline.get());
    list->setGraphicsPipelineLayout(record.pipelineLayout.get());
    // The shader receives the unscaled size, while the viewport carries the scaled one.
    const uint32_t resolution[2] = {w, h};
    list->setGraphicsPushConstants(0, resolution, 0, sizeof(resolution));
    list->setGraphicsDescriptorSet(pooled->sampleDescriptorSet->get(), 0);
    list->setVertexBuffers(0, nullptr, 0, nullptr);
    list->drawInstanced(3, 1, 0, 0);
    resolveDirty = true;
}

// Resolves the source's samples into this target, either with the fixed resolve command or by
// drawing. Only the area that both targets share is touched, so a smaller source leaves the rest
// of this target as it was.
void RenderTarget::resolveFromTarget(RenderWorker* worker, RenderTarget* source, const ShaderLibrary* shaderLibrary) {
    if (isEmpty() || source->isEmpty()) {
        return;
    }
    const uint32_t w = std::min(width, source->width);
    const uint32_t h = std::min(height, source->height);
    facet::RenderCommandList* list = worker->commandList.get();
    // The software driver and every Vulkan device can resolve a region.
    if (shaderLibrary->hardwareResolve) {
        const facet::RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                        {texture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(Stage::COPY, nullptr, 0, barriers, 2);
        const facet::RenderRect region = rectOf(0, 0, w, h);
        list->resolveTextureRegion(texture.get(), 0, 0, source->texture.get(), &region,
                                   facet::RenderResolveMode::AVERAGE);
    } else {
        const facet::RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::SHADER_READ},
                                                        {texture.get(), RenderTextureLayout::COLOR_WRITE}};
        list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
        // Cached on the source, for the same reason as in copyFromTarget.
        if (!source->textureCopyDescriptorSet) {
            source->textureCopyDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            source->textureCopyDescriptorSet->get()->setTexture(source->textureCopyDescriptorSet->gInput,
                                                                source->texture.get(), RenderTextureLayout::SHADER_READ,
                                                                source->textureView.get());
        }
        drawTextureResolve(worker, source->textureCopyDescriptorSet->get(), 0, 0, w, h, shaderLibrary);
    }
    // The pixels now follow the source's scale and alignment, so later users of this target need
    // the source's values.
    resolutionScale = source->resolutionScale;
    downsampleMultiplier = source->downsampleMultiplier;
    horizontalMisalignment = source->horizontalMisalignment;
    downsampleMisalignment = source->downsampleMisalignment;
}

// Averages samples by drawing with the resolve shader. Callers put the textures into the right
// layouts first, as no barrier is recorded here. An empty shader record or a null set makes it do
// nothing.
void RenderTarget::drawTextureResolve(RenderWorker* worker, facet::RenderDescriptorSet* descriptorSet, uint32_t x,
                                      uint32_t y, uint32_t w, uint32_t h, const ShaderLibrary* shaderLibrary) {
    const ShaderRecord& record = shaderLibrary->textureResolve;
    if (record.isEmpty() || descriptorSet == nullptr) {
        return;
    }
    ensureFramebuffer(worker);
    facet::RenderCommandList* list = worker->commandList.get();
    // A multisampled target is drawn into its resolved texture, a single-sampled one into its main
    // texture.
    list->setFramebuffer(resolvedTexture ? resolvedFramebuffer.get() : framebuffer.get());
    setViewportAndScissor(list, float(x), float(y), float(w), float(h), rectOf(x, y, w, h));
    list->setPipeline(record.pipeline.get());
    list->setGraphicsPipelineLayout(record.pipelineLayout.get());
    list->setGraphicsDescriptorSet(descriptorSet, 0);
    // The shader gets the same rectangle as the viewport, as floats.
    const float constants[4] = {float(x), float(y), float(w), float(h)};
    list->setGraphicsPushConstants(0, constants, 0, sizeof(constants));
    list->setVertexBuffers(0, nullptr, 0, nullptr);
    list->drawInstanced(3, 1, 0, 0);
}

void RenderTarget::clearColorTarget(RenderWorker* worker) {
    if (isEmpty()) {
        return;
    }
    ensureFramebuffer(worker);
    const facet::RenderTextureBarrier barrier{texture.get(), RenderTextureLayout::COLOR_WRITE};
    facet::RenderCommandList* list = worker->commandList.get();
    // The texture may still be in a read or resolve layout from an earlier use, so it is moved to
    // the writable one before the framebuffer is set.
    list->barriers(Stage::GRAPHICS, nullptr, 0, &barrier, 1);
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    resolveDirty = true;
}

void RenderTarget::clearDepthTarget(RenderWorker* worker) {
    if (isEmpty()) {
        return;
    }
    // The dummy has to exist before its pointer goes into the barrier list below.
    setupDummy(worker);
    ensureFramebuffer(worker);
    const facet::RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                                                    {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    facet::RenderCommandList* list = worker->commandList.get();
    list->barriers(Stage::GRAPHICS, nullptr, 0, barriers, 2);
    list->setFramebuffer(framebuffer.get());
    // Clears depth to 1.0, the value given at creation, and leaves stencil alone.
    list->clearDepth(true, false, 1.0f, 0);
    resolveDirty = true;
}

// Brings the resolved texture up to date. It does nothing when no drawing happened since the last
// resolve or when the target has no resolved texture, so it is cheap to call before each read.
void RenderTarget::resolveTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary) {
    if (!resolveDirty || !resolvedTexture) {
        return;
    }
    const bool hardware = shaderLibrary->hardwareResolve;
    // The two paths need different layouts: the resolve command has its own pair, while the shader
    // samples the source and writes the destination as a colour attachment.
    const facet::RenderTextureBarrier barriers[] = {
        {texture.get(), hardware ? RenderTextureLayout::RESOLVE_SOURCE : RenderTextureLayout::SHADER_READ},
        {resolvedTexture.get(), hardware ? RenderTextureLayout::RESOLVE_DEST : RenderTextureLayout::COLOR_WRITE}};
    facet::RenderCommandList* list = worker->commandList.get();
    list->barriers(hardware ? Stage::COPY : Stage::GRAPHICS, nullptr, 0, barriers, 2);
    if (hardware) {
        list->resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        if (!textureCopyDescriptorSet) {
            textureCopyDescriptorSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            textureCopyDescriptorSet->get()->setTexture(textureCopyDescriptorSet->gInput, texture.get(),
                                                        RenderTextureLayout::SHADER_READ, textureView.get());
        }
        // As resolvedTexture exists here, the draw goes to the resolved framebuffer and does not
        // write the texture it reads.
        drawTextureResolve(worker, textureCopyDescriptorSet->get(), 0, 0, width, height, shaderLibrary);
    }
    resolveDirty = false;
}

// Shrinks the target by its multiplier with the box-filter compute shader. The result stays in
// downsampledTexture and is reused until the multiplier changes or the textures are released.
void RenderTarget::downsampleTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary) {
    if (isEmpty() || shaderLibrary->boxFilter.isEmpty()) {
        return;
    }
    // Comes first because the filter reads the resolved texture, which may lag behind the latest
    // draws.
    resolveTarget(worker, shaderLibrary);
    const uint32_t m = std::max(downsampleMultiplier, 1u);
    // The texture's size depends on the multiplier, so a texture made for another value cannot be
    // reused.
    if (downsampledMultiplier != m) {
        downsampledTexture.reset();
        downsampledMultiplier = 0;
    }
    // Rounds down but never to zero: width 10 with multiplier 4 gives 2, and width 3 gives 1.
    const uint32_t dw = width < m ? 1 : width / m;
    const uint32_t dh = height < m ? 1 : height / m;
    if (!downsampledTexture) {
        facet::RenderTextureDesc desc =
            textureDesc(dw, dh, colorBufferFormat(usesHDR), {},
                        facet::RenderTextureFlag::STORAGE | facet::RenderTextureFlag::UNORDERED_ACCESS);
        desc.committed = false;
        downsampledTexture = worker->device->createTexture(desc);
        downsampledTexture->setName("Render Target Downsampled");
        downsampledMultiplier = m;
    }
    if (!boxFilterDescriptorSet) {
        boxFilterDescriptorSet = std::make_unique<BoxFilterDescriptorSet>(worker->device);
    }
    facet::RenderDescriptorSet* set = boxFilterDescriptorSet->get();
    // Written on each call, since the set is kept while the downsampled texture may have been
    // replaced.
    set->setTexture(boxFilterDescriptorSet->gInput, getResolvedTexture(), RenderTextureLayout::SHADER_READ);
    set->setTexture(boxFilterDescriptorSet->gOutput, downsampledTexture.get(), RenderTextureLayout::GENERAL);
    const facet::RenderTextureBarrier barriers[] = {{getResolvedTexture(), RenderTextureLayout::SHADER_READ},
                                                    {downsampledTexture.get(), RenderTextureLayout::GENERAL}};
    facet::RenderCommandList* list = worker->commandList.get();
    list->barriers(Stage::COMPUTE, nullptr, 0, barriers, 2);
    list->setPipeline(shaderLibrary->boxFilter.pipeline.get());
    list->setComputePipelineLayout(shaderLibrary->boxFilter.pipelineLayout.get());
    const int32_t constants[6] = {
        int32_t(width), int32_t(height), int32_t(m), int32_t(m), int32_t(downsampleMisalignment), 0};
    list->setComputePushConstants(0, constants, 0, sizeof(constants));
    list->setComputeDescriptorSet(set, 0);
    // One group per 8 texels, rounded up so that the edge is covered: 100 texels take 13 groups.
    list->dispatch((dw + 7) / 8, (dh + 7) / 8, 1);
}

// Gives the texture to read from. For a multisampled colour target it is current only after
// resolveTarget.
facet::RenderTexture* RenderTarget::getResolvedTexture() const {
    return resolvedTexture ? resolvedTexture.get() : texture.get();
}

facet::RenderTextureView* RenderTarget::getResolvedTextureView() const {
    return resolvedTexture ? resolvedTextureView.get() : textureView.get();
}

namespace {

// Keeps a scaled side between 1 and MaxTargetSize. Zero and negative values become 1.
long clampScaled(long v) {
    if (v < 2)
        return 1;
    if (v >= long(MaxTargetSize))
        return long(MaxTargetSize);
    return v;
}

} // namespace

// Lowers the two scales so that neither side exceeds the limit. A limit of 0 means MaxTargetSize
// alone applies. The last two elements pass through unchanged.
std::array<float, 4> limitScale(uint32_t width, uint32_t height, const std::array<float, 4>& scale, uint64_t limit) {
    std::array<float, 4> result = scale;
    // Even, so that evenWidthScale's rounding up stays inside it too.
    const double side = double(std::min<uint64_t>(limit == 0 ? MaxTargetSize : limit, MaxTargetSize) & ~uint64_t(1));
    double factor = 1.0;
    if (width != 0 && double(width) * scale[0] > side) {
        // Both axes share the smaller factor, which keeps the aspect ratio. With 320x240, scales
        // of 10 and a side of 2048, the factors are 0.64 and about 0.85. The result is scale 6.4
        // and 2048x1536.
        factor = std::min(factor, side / (double(width) * scale[0]));
    }
    if (height != 0 && double(height) * scale[1] > side) {
        factor = std::min(factor, side / (double(height) * scale[1]));
    }
    // A size that already fits keeps its exact scales, without a round trip through double.
    if (factor < 1.0) {
        result[0] = float(double(scale[0]) * factor);
        result[1] = float(double(scale[1]) * factor);
    }
    return result;
}

// Computes the pixel size and how far the picture is off the downsampling grid when the horizontal
// scale differs from the vertical one. With 320x240 and scales 4 and 3, the width is 1280 against
// 960 at the vertical scale, half the difference is 160 and the step is 3.
ScaledSize computeScaledSize(uint32_t width, uint32_t height, const std::array<float, 4>& scale) {
    const float sx = scale[0];
    const float sy = scale[1];
    ScaledSize result;
    const long a = clampScaled(std::lround(sy * float(width)));
    result.width = uint32_t(clampScaled(std::lround(float(width) * sx)));
    result.height = uint32_t(clampScaled(std::lround(float(height) * sy)));
    const long d = std::labs(a - long(result.width)) / 2;
    const long rounded = std::lround(sy);
    // Never below 1, which keeps the remainder below from dividing by zero.
    const long s = rounded >= 2 ? rounded : 1;
    // The amount that lifts the half difference to the next multiple of the step. For 160 and step
    // 3 it is 2, as 162 divides by 3. The outer remainder turns a full step into 0 when the value
    // is already aligned.
    result.misalignment = uint32_t((s - d % s) % s);
    result.widthAtVerticalScale = a;
    result.halfDifference = d;
    result.verticalStep = s;
    return result;
}

// Adjusts the horizontal scale so that the scaled width is even. Width 3 at scale 1.5 gives 4.5,
// which rounds to 5 and is raised to 6, so the scale becomes 2.0.
std::array<float, 4> evenWidthScale(uint32_t width, const std::array<float, 4>& scale) {
    std::array<float, 4> result = scale;
    // Returns the scale unchanged, since the division below needs a width above zero.
    if (width == 0) {
        return result;
    }
    const long v = clampScaled(std::lround(scale[0] * float(width)));
    result[0] = float(v + (v % 2)) / float(width);
    return result;
}

} // namespace Prism

// The framebuffer renderer's frame set-up: dummy targets, texture tables and the texture array,
// the per-frame uploads and descriptor sets, and the set-up commands of a frame.
#include "prism/workload/framebuffer_renderer.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/motion/world_vertex_pass.h"
#include "prism/workload/vertex_processor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

// A null texture gives a null view, so a texture the device could not make can be passed straight
// in, as resetFramebuffers does, and its view stays null as well.
std::unique_ptr<facet::RenderTextureView> createView(facet::RenderTexture* texture, facet::RenderFormat format) {
    if (texture == nullptr) {
        return nullptr;
    }
    facet::RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = facet::RenderTextureViewDimension::TEXTURE_2D;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    return texture->createTextureView(desc);
}

// Makes a 4x4 texture with one mip level and one layer, for bindings and attachments that need
// something present. The result is null when the device makes none, so the name is set only on a
// real texture and the users of the dummies test for null.
std::unique_ptr<facet::RenderTexture> createDummy(facet::RenderDevice* device, facet::RenderFormat format,
                                                  const Multisampling& multisampling, uint32_t flags,
                                                  const char* name) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = 4;
    desc.height = 4;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.multisampling = multisampling.toRender();
    desc.format = format;
    desc.flags = flags;
    desc.committed = true;
    auto texture = device->createTexture(desc);
    if (texture != nullptr) {
        texture->setName(name);
    }
    return texture;
}

} // namespace

FramebufferRenderer::FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* library)
    : shaderLibrary(library), device(worker->device) {
    // The device comes from the initializer list, which has run by now, so the uploader and the
    // descriptor set can be built from it. The three input slots below advance once per vertex, by
    // 16, 8 and 16 bytes.
    uploader = std::make_unique<BufferUploader>(device);
    commonSet = std::make_unique<RasterCommonDescriptorSet>(library, device->getCapabilities().raytracing, device);
    inputSlots[0] = {0, 16, facet::RenderInputSlotClassification::PER_VERTEX_DATA};
    inputSlots[1] = {1, 8, facet::RenderInputSlotClassification::PER_VERTEX_DATA};
    inputSlots[2] = {2, 16, facet::RenderInputSlotClassification::PER_VERTEX_DATA};
}

// Polls the source until the specialized shader of each draw that needs one is built, pausing
// between looks. It returns true as soon as a look finds none missing and false once the budget
// has run out. Both the pair and projection counts are clamped to their vectors, so a count larger
// than its list cannot index past the end.
bool waitForSpecializedShaders(const Workload& w, RasterPipelineSource& source, std::chrono::milliseconds budget,
                               const RasterPipelineSource::WaitClock& clock) {
    const auto deadline = clock.now() + budget;
    const uint32_t pairCount = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
    // Keys found built stay built, so each look resumes at the first draw still missing.
    uint32_t p = 0, j = 0, k = 0;
    const auto allBuilt = [&] {
        // The inner counters go back to 0 in the step expressions and not in the loop heads, which
        // is what lets a look resume. If call 5 of pair 1 is missing, the lambda returns with p =
        // 1 and k = 5 and the next look starts right there.
        for (; p < pairCount; p++, j = 0, k = 0) {
            const FramebufferPair& pair = w.fbPairs[p];
            const uint32_t projectionCount =
                std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
            for (; j < projectionCount; j++, k = 0) {
                const std::vector<DrawCall>& calls = pair.projections[j].drawCalls;
                for (; k < calls.size(); k++) {
                    const DrawCall& call = calls[k];
                    // Draws with both bits 20 and 21 of omH set need no specialized shader and are
                    // passed over. An omH of 0x00300000 gives 3 and is skipped, while 0x00100000
                    // gives 1 and has to be built.
                    if (((call.omH >> 20) & 3u) != 3u && !source.specializedBuilt(call.renderParams)) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    // The shaders are looked at before the clock, so a budget of zero still succeeds when
    // everything is already built.
    while (!allBuilt()) {
        if (clock.now() >= deadline) {
            return false;
        }
        clock.pause();
    }
    return true;
}

// Holds back the first workloads until their shaders exist. fetch_add returns the count before
// this call, so with firstFrameWorkloads at 2 the calls that see 0 and 1 go on and the one that
// sees 2 returns. Once ubershaderUsed is set, the test stops at its first half and no later call
// waits or counts.
void RasterPipelineSource::waitForFirstFrameShaders(const Workload& w, bool ubershadersOnly) {
    if (ubershaderUsed.load() || workloadsLooked.fetch_add(1) >= firstFrameWorkloads) {
        return;
    }
    // With ubershaders only there is nothing to wait for, so the flag is set at once. A wait that
    // runs out of budget sets it too, so a slow start costs the budget one time and not once per
    // workload.
    if (ubershadersOnly || !waitForSpecializedShaders(w, *this, firstFramesBudget, waitClock)) {
        ubershaderUsed.store(true);
    }
}

// The descriptor sets go before the blank texture and the buffers they point at, which are members
// and are destroyed after this body has run.
FramebufferRenderer::~FramebufferRenderer() {
    releaseDummyTargets();
    pairData.clear();
    testZSet.reset();
    textureSet.reset();
    commonSet.reset();
    uploader.reset();
}

// Starts the recording of a frame by emptying the lists that the recorded pairs fill. The dummy
// targets are made on the first call and kept, so another multisampling or colour format reaches
// them only after releaseDummyTargets has dropped the old ones.
void FramebufferRenderer::resetFramebuffers(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                                            const Multisampling& multisampling) {
    instructions.clear();
    renderIndices.clear();
    frameParams.viewUbershaders = viewUbershaders ? 1 : 0;
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
    pairCount = 0;
    if (dummyColorTexture == nullptr) {
        const facet::RenderFormat format = shaderLibrary->colorFormat();
        dummyColorTexture = createDummy(worker->device, format, multisampling, facet::RenderTextureFlag::RENDER_TARGET,
                                        "Framebuffer Renderer Color Dummy");
        dummyColorView = createView(dummyColorTexture.get(), format);
        // A new texture still has to be moved to its read layout, and recordSetup does that once
        // for each texture whose flag is false.
        dummyColorBarrierDone = false;
    }
    if (dummyDepthTexture == nullptr) {
        dummyDepthTexture = createDummy(worker->device, facet::RenderFormat::D32_FLOAT, multisampling,
                                        facet::RenderTextureFlag::DEPTH_TARGET, "Framebuffer Renderer Depth Dummy");
        dummyDepthView = createView(dummyDepthTexture.get(), facet::RenderFormat::D32_FLOAT);
        dummyDepthBarrierDone = false;
    }
}

// Views go before the textures they look into. The barrier flags can stay as they are, because
// recordSetup tests the pointers too and resetFramebuffers clears the flags when it makes new
// textures.
void FramebufferRenderer::releaseDummyTargets() {
    dummyColorView.reset();
    dummyDepthView.reset();
    dummyColorTexture.reset();
    dummyDepthTexture.reset();
}

// Takes over the frame's snapshot of the texture cache and drops the tile copies noted for the
// frame before. It has to run before updateGPUTiles, which takes slots out of these tables and
// notes new copies.
void FramebufferRenderer::setTextureTables(TextureTables newTables) {
    tables = std::move(newTables);
    // The count never falls below the number of textures listed, so an index that updateGPUTiles
    // appends at the end cannot land on a cached texture.
    tables.textureCount = std::max<uint32_t>(tables.textureCount, static_cast<uint32_t>(tables.textures.size()));
    textureOverrides.clear();
    tileCopyBarriers.clear();
}

namespace {

// The GPU tile as the shaders declare it (13 words).
struct GpuTileLayout {
    float ulScale[2];
    float tcScale[2];
    int32_t texelShift[2];
    int32_t texelMask[2];
    uint32_t textureIndex;
    float textureDimensions[3];
    uint32_t flags;
};
// updateGPUTiles copies whole tiles between the two types with memcpy, so their sizes must agree.
// Thirteen words of 4 bytes make 52, which is also the stride of the GPUTiles view in
// uploadFrameData.
static_assert(sizeof(GpuTileLayout) == sizeof(GPUTile));

// These four bits lie within the low six that updateGPUTiles clears for a cached texture, so none
// survives from what the tile sampled before.
constexpr uint32_t TileFlagReplaced = 1u << 1;
constexpr uint32_t TileFlagRawTMEM = 1u << 3;
constexpr uint32_t TileFlagHasMipmaps = 1u << 4;
constexpr uint32_t TileFlagHalfShift = 1u << 5;

} // namespace

// Points each tile marked for update at a tile copy or a cached texture. A tile whose source is
// not found keeps its old words, since the write back comes last in the loop. Slots given to tile
// copies raise tables.textureCount and fill textureOverrides, so this must run after
// setTextureTables and before uploadFrameData, which sizes the array and binds the copies.
void FramebufferRenderer::updateGPUTiles(const std::vector<DrawCallTile>& callTiles, uint32_t tileCount,
                                         GPUTile* gpuTiles, GpuTileSources& sources, uint64_t frame) {
    const uint32_t count = std::min<uint32_t>(tileCount, static_cast<uint32_t>(callTiles.size()));
    for (uint32_t i = 0; i < count; i++) {
        const DrawCallTile& ct = callTiles[i];
        if (ct.updateGPUTile != 1) {
            continue;
        }
        GpuTileLayout g;
        // The tile is read first because the flag bits above those replaced below have to be
        // carried over.
        std::memcpy(&g, gpuTiles[i].words, sizeof(g));
        if (ct.tileCopyUsed == 1) {
            TileCopySource copy;
            if (!sources.findTileCopy(ct.hash, copy) || copy.texture == nullptr) {
                continue; // the copy is gone: the tile keeps what it had
            }
            // A tile size of 0 would make the scale infinite: such a tile samples the copy 1:1.
            g.tcScale[0] = ct.tileCopyWidth != 0 ? float(copy.width) / float(ct.tileCopyWidth) : 1.0f;
            // A copy 480 rows high that serves a tile of 240 rows gives 2.0, so coordinates in the
            // tile's own texels reach the matching place in the larger copy.
            g.tcScale[1] = ct.tileCopyHeight != 0 ? float(copy.height) / float(ct.tileCopyHeight) : 1.0f;
            // The tile's origin is scaled only along the axes that the copy marks as scaled, and
            // stays at 1:1 along the others.
            g.ulScale[0] = copy.scaleHorizontally ? g.tcScale[0] : 1.0f;
            g.ulScale[1] = copy.scaleVertically ? g.tcScale[1] : 1.0f;
            g.texelShift[0] = copy.coordinateOffset[0];
            g.texelShift[1] = copy.coordinateOffset[1];
            g.texelMask[0] = copy.coordinateMask[0];
            g.texelMask[1] = copy.coordinateMask[1];
            uint32_t index;
            // A free slot is used before the array is made longer. With no free slot and a
            // textureCount of 10, the copy gets index 10 and the count becomes 11. Only this
            // renderer's tables change, since the snapshot holds its own list of free slots.
            if (!tables.freeSpaces.empty()) {
                index = tables.freeSpaces.back();
                tables.freeSpaces.pop_back();
            } else {
                index = tables.textureCount++;
            }
            textureOverrides.push_back({copy.texture, index});
            tileCopyBarriers.push_back({copy.texture, facet::RenderTextureLayout::SHADER_READ});
            g.textureIndex = index;
            g.textureDimensions[0] = float(copy.textureWidth);
            g.textureDimensions[1] = float(copy.textureHeight);
            g.textureDimensions[2] = 1.0f;
            // The low five bits are replaced by the copy's format with its lowest three bits
            // flipped: format 0 is stored as 7, 3 as 4 and 8 as 15.
            g.flags = (g.flags & ~0x1Fu) | ((ct.tileCopyFormat ^ 7u) & 0x1Fu);
        } else {
            TileTextureUse use;
            if (!sources.useTexture(ct.hash, frame, use)) {
                continue;
            }
            g.ulScale[0] = g.tcScale[0] = use.scale[0];
            g.ulScale[1] = g.tcScale[1] = use.scale[1];
            g.texelShift[0] = g.texelShift[1] = 0;
            // A mask of -1 has all its bits set and a shift of 0 moves nothing, so a cached
            // texture's coordinates pass through unchanged.
            g.texelMask[0] = g.texelMask[1] = -1;
            g.textureIndex = use.index;
            std::memcpy(g.textureDimensions, use.dimensions, sizeof(g.textureDimensions));
            uint32_t flags = g.flags & ~0x3Fu;
            // A replacement is never flagged as raw TMEM, even when the call asks for raw TMEM. A
            // replaced texture with mipmaps and no half shift ends with 0x2 | 0x10 = 0x12 in the
            // low six bits.
            if (use.replaced) {
                flags |= TileFlagReplaced;
            } else if (ct.rawTMEM != 0) {
                flags |= TileFlagRawTMEM;
            }
            if (use.hasMipmaps) {
                flags |= TileFlagHasMipmaps;
            }
            if (use.halfShift) {
                flags |= TileFlagHalfShift;
            }
            g.flags = flags;
        }
        std::memcpy(gpuTiles[i].words, &g, sizeof(g));
    }
}

// Each entry is 1 while its slot holds the blank texture and 0 otherwise, so the sum is the number
// of blank slots.
uint32_t FramebufferRenderer::blankTextureSlots() const {
    uint32_t n = 0;
    for (const uint8_t b : blankSlots) {
        n += b;
    }
    return n;
}

// Keeps the current size while it covers the texture count plus one, and otherwise grows it to one
// and a half times that sum, rounded down. A count of 0 gives 1, 10 gives 16 and 100 gives 151.
// The needed size is capped before the comparison, so an array already at MaxTextures is kept and
// not rebuilt each frame. The sums use 64 bits so that a large count cannot wrap.
uint32_t FramebufferRenderer::textureArrayCapacity(uint32_t current, uint32_t textureCount) {
    const uint64_t needed = uint64_t(textureCount) + 1;
    if (current != 0 && current >= std::min<uint64_t>(needed, TextureArrayDescriptorSet::MaxTextures)) {
        return current;
    }
    const uint64_t grown = (uint64_t(textureCount) * 3 + 3) / 2;
    return static_cast<uint32_t>(std::min<uint64_t>(grown, TextureArrayDescriptorSet::MaxTextures));
}

// Submits the frame's own uploads, then points the descriptor sets at the buffers and textures of
// this frame. It runs after updateGPUTiles and before recordSetup, which records the copies
// submitted here and the blank texture's first barrier.
void FramebufferRenderer::uploadFrameData(RenderWorker* worker, WorkloadBuffers& buffers, const BufferPair* rdpTiles) {
    namespace Flag = facet::RenderBufferFlag;
    std::vector<BufferUpload> uploads;
    // A frame without instances uploads no indices, and its binding falls back to the zeroed
    // buffer when no index buffer exists yet.
    if (!renderIndices.empty()) {
        uploads.push_back({renderIndices.data(),
                           0,
                           renderIndices.size(),
                           sizeof(RenderIndexRecord),
                           Flag::STORAGE,
                           {},
                           &renderIndicesBuffer});
    }
    uploads.push_back({&frameParams, 0, 1, sizeof(FrameParamsRecord), Flag::CONSTANT, {}, &frameParamsBuffer});
    uploader->submit(worker, uploads);

    // The texture array holds every texture of the cache plus one; it only grows, by half again,
    // up to the slots of its layout.
    const uint32_t capacity = textureArrayCapacity(textureSet != nullptr ? textureSetCapacity : 0, tables.textureCount);
    if (blankTexture == nullptr) {
        blankTexture = createDummy(device, facet::RenderFormat::R8G8B8A8_UNORM, Multisampling{},
                                   facet::RenderTextureFlag::NONE, "Framebuffer Renderer Blank Texture");
        blankTextureBarrierDone = false;
    }
    // A new set has nothing bound, so the remembered versions are dropped and the loop further
    // down binds the cached textures again. Version 0 stands for nothing bound: a slot whose table
    // entry is 0 is passed over there and keeps the blank texture.
    if (textureSet == nullptr || capacity != textureSetCapacity) {
        textureSet = std::make_unique<TextureArrayDescriptorSet>(capacity, device);
        textureSetCapacity = capacity;
        boundVersions.clear();
        boundGlobalVersion = 0;
        boundReplacementMode = tables.replacementMapEnabled;
        // A new set's slots hold nothing: each gets the stand-in until a texture takes it.
        blankSlots.assign(capacity, 0);
        if (textureSet->get() != nullptr && blankTexture != nullptr) {
            for (uint32_t i = 0; i < capacity; i++) {
                textureSet->get()->setTexture(textureSet->gTextures + i, blankTexture.get(),
                                              facet::RenderTextureLayout::SHADER_READ);
                blankSlots[i] = 1;
            }
        }
    } else if (boundReplacementMode != tables.replacementMapEnabled) {
        // Turning replacements on or off changes which texture a slot should show without changing
        // its version, so the versions are forgotten to force the slots to be bound again in the
        // existing set.
        boundVersions.clear();
        boundGlobalVersion = 0;
        boundReplacementMode = tables.replacementMapEnabled;
    }
    // The capacity falls short of the count plus one only when it has reached MaxTextures. The
    // flag keeps the message from being printed every frame.
    if (uint64_t(tables.textureCount) + 1 > textureSetCapacity && !textureLimitReported) {
        std::fprintf(stderr, "The texture array holds %u textures; %u textures are left out of the frames.\n",
                     textureSetCapacity, tables.textureCount + 1 - textureSetCapacity);
        textureLimitReported = true;
    }

    if (facet::RenderDescriptorSet* common = commonSet->get()) {
        if (dummyStorageBuffer == nullptr) {
            facet::RenderBufferDesc desc;
            desc.size = 256; // one record of the largest stride read through these bindings
            desc.heapType = facet::RenderHeapType::UPLOAD;
            desc.flags = facet::RenderBufferFlag::STORAGE;
            dummyStorageBuffer = device->createBuffer(desc);
            if (void* bytes = dummyStorageBuffer != nullptr ? dummyStorageBuffer->map() : nullptr) {
                std::memset(bytes, 0, desc.size);
                dummyStorageBuffer->unmap();
            }
        }
        // Binds the zeroed buffer in place of one that does not exist, for example when the
        // workload had nothing to upload for it, so reads find zeros.
        const auto orDummy = [this](const BufferPair& pair) {
            return pair.gpuBuffer != nullptr ? pair.gpuBuffer.get() : dummyStorageBuffer.get();
        };
        const RasterCommonDescriptorSet& s = *commonSet;
        const facet::RenderBufferStructuredView v20{20, 0}, v128{128, 0}, v64{64, 0}, v52{52, 0};
        common->setBuffer(s.FrParams, frameParamsBuffer.gpuBuffer.get(), sizeof(FrameParamsRecord));
        common->setBuffer(s.instanceRenderIndices, orDummy(renderIndicesBuffer), 0, &v20);
        common->setBuffer(s.instanceRDPParams, orDummy(buffers.drawBuffers[DrawBufferPair::RdpParams]), 0, &v128);
        // The interpolated tiles replace the workload's own when the caller has them. The buffers
        // are bound on each call because they belong to the workload's slot and change from frame
        // to frame.
        const BufferPair& tiles = rdpTiles != nullptr ? *rdpTiles : buffers.drawBuffers[DrawBufferPair::RdpTiles];
        common->setBuffer(s.RDPTiles, orDummy(tiles), 0, &v64);
        common->setBuffer(s.GPUTiles, orDummy(buffers.drawBuffers[DrawBufferPair::GpuTiles]), 0, &v52);
        common->setBuffer(s.DynamicRenderParams, orDummy(buffers.drawBuffers[DrawBufferPair::RenderParams]), 0, &v20);
    }

    // Texture slots are rebound only when the cache changed, and then only those whose version did.
    const uint32_t slots = std::min(tables.textureCount, textureSetCapacity);
    // Entries added here start at version 0. The slots include those appended for tile copies,
    // which have no version in the tables, so the loop below also stops at the end of that list.
    boundVersions.resize(slots, 0);
    if (tables.globalVersion != boundGlobalVersion && textureSet->get() != nullptr) {
        const uint32_t count = std::min<uint32_t>(slots, static_cast<uint32_t>(tables.versions.size()));
        for (uint32_t i = 0; i < count; i++) {
            if (tables.versions[i] == boundVersions[i]) {
                continue;
            }
            boundVersions[i] = tables.versions[i];
            const facet::RenderTexture* texture = i < tables.textures.size() ? tables.textures[i] : nullptr;
            if (texture == nullptr) {
                // No texture (yet) in this slot: the stand-in keeps it readable.
                if (blankTexture != nullptr && i < blankSlots.size() && blankSlots[i] == 0) {
                    textureSet->get()->setTexture(textureSet->gTextures + i, blankTexture.get(),
                                                  facet::RenderTextureLayout::SHADER_READ);
                    blankSlots[i] = 1;
                }
                continue;
            }
            // The choice is made on top of an existing original, so a replacement is not bound
            // while the original's slot is still empty.
            if (tables.replacementMapEnabled && i < tables.replacements.size() && tables.replacements[i] != nullptr) {
                texture = tables.replacements[i];
            }
            textureSet->get()->setTexture(textureSet->gTextures + i, texture, facet::RenderTextureLayout::SHADER_READ);
            if (i < blankSlots.size()) {
                blankSlots[i] = 0;
            }
        }
        boundGlobalVersion = tables.globalVersion;
    }
    // This frame's tile copies over their slots; a cache texture that later takes the slot is
    // bound whatever its version.
    if (textureSet->get() != nullptr) {
        for (const TextureOverride& o : textureOverrides) {
            if (o.index >= textureSetCapacity) {
                continue; // beyond the layout's slots: left out, reported above
            }
            textureSet->get()->setTexture(textureSet->gTextures + o.index, o.texture,
                                          facet::RenderTextureLayout::SHADER_READ);
            if (o.index < boundVersions.size()) {
                boundVersions[o.index] = 0;
            }
            // The slot no longer holds the blank texture, so it can be given back to it once the
            // copy is gone and the cache has nothing there.
            if (o.index < blankSlots.size()) {
                blankSlots[o.index] = 0;
            }
        }
    }

    if (testZSet == nullptr) {
        testZSet = std::make_unique<RSPVertexTestZDescriptorSet>(worker->device);
    }
    if (facet::RenderDescriptorSet* set = testZSet->get()) {
        const facet::RenderBufferStructuredView v16{16, 0}, v4{4, 0};
        const BufferPair& faces = buffers.drawBuffers[DrawBufferPair::FaceIndices];
        const RasterBuffer& testZ = buffers.rasterBuffers[RasterBufferIndex::TestZIndices];
        set->setBuffer(testZSet->screenPos, buffers.rasterBuffers[RasterBufferIndex::ScreenPos].buffer.get(), 0, &v16);
        set->setBuffer(testZSet->srcFaceIndices, faces.gpuBuffer.get(), faces.allocatedSize, &v4);
        set->setBuffer(testZSet->dstFaceIndices, testZ.buffer.get(), testZ.capacity, &v4);
    }
}

// Records the work that must come before the frame's draws: layout changes, buffer copies, then
// the vertex passes that read those copies. The command list must be open and uploadFrameData must
// have run.
void FramebufferRenderer::recordSetup(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders,
                                      VertexProcessor* vertexProcessor, WorkloadBuffers& buffers,
                                      WorldVertexPass* worldPass, const WorldVertexBuffers* worldBuffers) {
    facet::RenderCommandList* list = worker->commandList.get();
    namespace Stage = facet::RenderBarrierStage;
    if (!dummyColorBarrierDone && dummyColorTexture != nullptr) {
        const facet::RenderTextureBarrier b{dummyColorTexture.get(), facet::RenderTextureLayout::SHADER_READ};
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, &b, 1);
        dummyColorBarrierDone = true;
    }
    if (!blankTextureBarrierDone && blankTexture != nullptr) {
        const facet::RenderTextureBarrier b{blankTexture.get(), facet::RenderTextureLayout::SHADER_READ};
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, &b, 1);
        blankTextureBarrierDone = true;
    }
    if (!dummyDepthBarrierDone && dummyDepthTexture != nullptr) {
        const facet::RenderTextureBarrier b{dummyDepthTexture.get(), facet::RenderTextureLayout::DEPTH_READ};
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, &b, 1);
        dummyDepthBarrierDone = true;
    }
    // Each phase runs over all uploaders before the next one starts, so the copies follow every
    // opening barrier. The vertex passes come after the closing barriers of the uploaders passed
    // in, which carry the vertices and transforms they read.
    for (BufferUploader* u : uploaders)
        u->commandListBeforeBarriers(worker);
    uploader->commandListBeforeBarriers(worker);
    for (BufferUploader* u : uploaders)
        u->commandListCopyResources(worker);
    uploader->commandListCopyResources(worker);
    for (BufferUploader* u : uploaders)
        u->commandListAfterBarriers(worker);
    if (vertexProcessor != nullptr) {
        vertexProcessor->recordPasses(worker, *shaderLibrary, buffers.rasterBuffers);
    }
    if (worldPass != nullptr && worldBuffers != nullptr) {
        worldPass->record(worker, *shaderLibrary, *worldBuffers);
    }
    uploader->commandListAfterBarriers(worker);
    // Kept for waitForUploaders. The pointers are not owned, so the uploaders must stay alive
    // until that call.
    extraUploaders = uploaders;
    // The copies that updateGPUTiles handed out as textures are moved to a readable layout before
    // a draw samples them.
    if (!tileCopyBarriers.empty()) {
        list->barriers(Stage::GRAPHICS | Stage::COMPUTE, nullptr, 0, tileCopyBarriers.data(),
                       static_cast<uint32_t>(tileCopyBarriers.size()));
    }
}

// Waits for this renderer's uploader and for those given to the last recordSetup. The command list
// must not be executed before this returns, because its copies read what the uploaders write.
void FramebufferRenderer::waitForUploaders() {
    uploader->wait();
    for (BufferUploader* u : extraUploaders) {
        u->wait();
    }
}

} // namespace Prism

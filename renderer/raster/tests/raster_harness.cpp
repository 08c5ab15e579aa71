// The offscreen raster draw harness: targets, raster sets, buffers and one draw per call.
#include "raster_harness.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/raster/raster_modules.h"
#include "prism/raster/raster_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace raster_testing {

using namespace Prism;

// The quad is built as triangles a, b, d and b, e, d, which share the diagonal b-d and wind the
// same way, so a cull mode keeps or drops both together. Depth 0.5 lies between the viewport's 0
// and 1, so it passes a LESS test against the 1.0 that record() clears to.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, const float c[4], float u0, float v0, float u1,
                         float v1) {
    const Vertex a{{x0, y0, 0.5f, 1.0f}, {u0, v0}, {c[0], c[1], c[2], c[3]}};
    const Vertex b{{x1, y0, 0.5f, 1.0f}, {u1, v0}, {c[0], c[1], c[2], c[3]}};
    const Vertex d{{x0, y1, 0.5f, 1.0f}, {u0, v1}, {c[0], c[1], c[2], c[3]}};
    const Vertex e{{x1, y1, 0.5f, 1.0f}, {u1, v1}, {c[0], c[1], c[2], c[3]}};
    return {a, b, d, b, e, d};
}

namespace {

facet::RenderBufferDesc bufferDesc(uint64_t size, facet::RenderHeapType heap, uint32_t flags = 0) {
    facet::RenderBufferDesc d;
    d.size = size;
    d.heapType = heap;
    d.flags = flags;
    return d;
}

facet::RenderTextureDesc textureDesc(facet::RenderTextureDimension dimension, uint32_t w, uint32_t h,
                                     facet::RenderFormat format, uint32_t flags = 0) {
    facet::RenderTextureDesc d;
    d.dimension = dimension;
    d.width = w;
    d.height = h;
    d.depth = 1;
    d.mipLevels = 1;
    d.arraySize = 1;
    d.format = format;
    d.flags = flags;
    return d;
}

// Upload heap memory can be mapped by the CPU, so this serves both the staging copies and the
// parameter and vertex buffers that a draw reads directly.
std::unique_ptr<facet::RenderBuffer> hostBuffer(facet::RenderDevice* device, uint64_t size, uint32_t flags) {
    return device->createBuffer(bufferDesc(size, facet::RenderHeapType::UPLOAD, flags));
}

// Overwrites the buffer from its start. Nothing here synchronises with the GPU: callers rely on
// the previous submission's fence having been waited on, and `size` must fit the buffer.
void write(facet::RenderBuffer* buffer, const void* data, size_t size) {
    std::memcpy(buffer->map(), data, size);
    buffer->unmap();
}

} // namespace

// Everything the GPU uses between draws. Members are destroyed in reverse order, and Harness
// declares `r` after `library` and `uber`, so all of this goes before the pipeline layout that
// `shader` was built with.
struct Harness::Resources {
    std::unique_ptr<facet::RenderCommandList> list;
    std::unique_ptr<facet::RenderCommandFence> fence;
    std::unique_ptr<facet::RenderTexture> color, depth, background, texture, tmem;
    std::unique_ptr<facet::RenderFramebuffer> framebuffer;
    std::unique_ptr<RasterCommonDescriptorSet> common;
    std::unique_ptr<TextureArrayDescriptorSet> textures, tmemSet;
    std::unique_ptr<RasterFramebufferDescriptorSet> framebufferSet;
    std::unique_ptr<facet::RenderBuffer> frParams, fbParams, rdpParams, rdpTiles, gpuTiles, indices, dynamicParams;
    std::unique_ptr<facet::RenderBuffer> positions, uvs, colors, readback;
    // Counted in vertices, not bytes, and shared by the three vertex buffers, which are always
    // replaced together.
    size_t vertexCapacity = 0;
    // A cache of one entry: the last specialised shader and the key it was built from. `shaderKey`
    // means nothing while `shader` is null.
    std::unique_ptr<RasterShader> shader;
    RenderParams shaderKey;
};

// Each early return leaves `ok` false, which valid() reports and which makes render() and
// timeDraw() stop before they touch resources that may still be null.
Harness::Harness(facet::RenderInterface* renderInterface, facet::RenderDevice* device, facet::RenderCommandQueue* queue,
                 uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, uint32_t texWidth,
                 uint32_t texHeight)
    : device(device), queue(queue), width(width), height(height), r(std::make_unique<Resources>()) {
    library = std::make_unique<ShaderLibrary>(false, false);
    if (!library->setupCommonShaders(renderInterface, device)) {
        return;
    }
    uber =
        std::make_unique<RasterShaderUber>(device, facet::RenderShaderFormat::SPIRV, Multisampling{}, library.get(), 2);
    // Waiting here keeps pipeline creation from overlapping the later draws and their timings.
    uber->waitForPipelineCreation();
    // The specialisation modules have to be parsed before record() hands `optimizers` to a
    // RasterShader. The slot number indexes the array directly, so entries outside
    // specializationSlots stay unparsed.
    for (unsigned slot : RasterModules::specializationSlots) {
        const EmbeddedModule& m = RasterModules::specializationModule(slot);
        if (!optimizers[slot].parse(static_cast<const uint32_t*>(m.spirv), m.spirvSize)) {
            return;
        }
    }
    using Dim = facet::RenderTextureDimension;
    // One list and one fence serve every submission. That works only because each submission is
    // waited on before the list is begun again.
    r->list = queue->createCommandList();
    r->fence = device->createCommandFence();
    r->color = device->createTexture(textureDesc(Dim::TEXTURE_2D, width, height, facet::RenderFormat::R8G8B8A8_UNORM,
                                                 facet::RenderTextureFlag::RENDER_TARGET));
    r->depth = device->createTexture(textureDesc(Dim::TEXTURE_2D, width, height, facet::RenderFormat::D32_FLOAT,
                                                 facet::RenderTextureFlag::DEPTH_TARGET));
    r->background = device->createTexture(textureDesc(Dim::TEXTURE_2D, width, height, facet::RenderFormat::R32_FLOAT));
    r->texture =
        device->createTexture(textureDesc(Dim::TEXTURE_2D, texWidth, texHeight, facet::RenderFormat::R8G8B8A8_UNORM));
    // TMEM is modelled as 4096 single-byte texels in a row, which is why the texture is
    // one-dimensional with height 1.
    r->tmem = device->createTexture(textureDesc(Dim::TEXTURE_1D, 4096, 1, facet::RenderFormat::R8_UINT));
    const facet::RenderTexture* colors[] = {r->color.get()};
    facet::RenderFramebufferDesc fb;
    fb.colorAttachments = colors;
    fb.colorAttachmentsCount = 1;
    fb.depthAttachment = r->depth.get();
    r->framebuffer = device->createFramebuffer(fb);

    // Initial contents: the texture, zero background depth and zero TMEM.
    std::vector<uint32_t> texData(size_t(texWidth) * texHeight, 0xFFFFFFFFu);
    // Missing texels stay opaque white and surplus ones are ignored. With the default empty
    // `texels` and a 4 x 4 texture, all 16 texels are white.
    for (size_t i = 0; i < texels.size() && i < texData.size(); i++)
        texData[i] = texels[i];
    // The staging buffers are locals, so the fence wait further down must come before the
    // constructor returns: the copies read them on the GPU timeline.
    auto texStaging = hostBuffer(device, texData.size() * 4, 0);
    write(texStaging.get(), texData.data(), texData.size() * 4);
    std::vector<float> zeros(size_t(width) * height, 0.0f);
    auto bgStaging = hostBuffer(device, zeros.size() * 4, 0);
    write(bgStaging.get(), zeros.data(), zeros.size() * 4);
    std::vector<uint8_t> tmemZeros(4096, 0);
    auto tmemStaging = hostBuffer(device, 4096, 0);
    write(tmemStaging.get(), tmemZeros.data(), 4096);
    r->list->begin();
    const facet::RenderTextureBarrier toCopy[] = {{r->texture.get(), facet::RenderTextureLayout::COPY_DEST},
                                                  {r->background.get(), facet::RenderTextureLayout::COPY_DEST},
                                                  {r->tmem.get(), facet::RenderTextureLayout::COPY_DEST}};
    r->list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, toCopy, 3);
    // The last footprint argument is the row width in texels. Giving it the image width means rows
    // without padding, matching the single memcpy that filled the buffer.
    r->list->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(r->texture.get()),
                               facet::RenderTextureCopyLocation::PlacedFootprint(texStaging.get(),
                                                                                 facet::RenderFormat::R8G8B8A8_UNORM,
                                                                                 texWidth, texHeight, 1, texWidth));
    r->list->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(r->background.get()),
                               facet::RenderTextureCopyLocation::PlacedFootprint(
                                   bgStaging.get(), facet::RenderFormat::R32_FLOAT, width, height, 1, width));
    r->list->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(r->tmem.get()),
                               facet::RenderTextureCopyLocation::PlacedFootprint(
                                   tmemStaging.get(), facet::RenderFormat::R8_UINT, 4096, 1, 1, 4096));
    // These three textures stay in SHADER_READ from here on. The colour and depth targets are left
    // out because record() moves them into their layouts at each draw.
    const facet::RenderTextureBarrier toRead[] = {{r->texture.get(), facet::RenderTextureLayout::SHADER_READ},
                                                  {r->background.get(), facet::RenderTextureLayout::SHADER_READ},
                                                  {r->tmem.get(), facet::RenderTextureLayout::SHADER_READ}};
    r->list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, toRead, 3);
    r->list->end();
    const facet::RenderCommandList* lists[] = {r->list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, r->fence.get());
    if (!queue->waitForCommandFence(r->fence.get())) {
        ADD_FAILURE() << "the harness's initial uploads did not complete";
        return;
    }

    const uint32_t storage = facet::RenderBufferFlag::STORAGE;
    const uint32_t constant = facet::RenderBufferFlag::CONSTANT;
    // The bindings and writes below use the size of the struct, not of the buffer, so FrameParams
    // and FramebufferParams must each fit in 256 bytes.
    r->frParams = hostBuffer(device, 256, constant);
    r->fbParams = hostBuffer(device, 256, constant);
    r->rdpParams = hostBuffer(device, sizeof(RDPParams), storage);
    // Both tile buffers have a fixed eight entries, and record() pads its tile lists to the same
    // number.
    r->rdpTiles = hostBuffer(device, sizeof(RDPTile) * 8, storage);
    r->gpuTiles = hostBuffer(device, sizeof(GPUTile) * 8, storage);
    r->indices = hostBuffer(device, sizeof(RenderIndices), storage);
    r->dynamicParams = hostBuffer(device, sizeof(RenderParams), storage);
    r->readback = device->createBuffer(bufferDesc(uint64_t(width) * height * 4, facet::RenderHeapType::READBACK));

    r->common =
        std::make_unique<RasterCommonDescriptorSet>(library.get(), device->getCapabilities().raytracing, device);
    r->textures = std::make_unique<TextureArrayDescriptorSet>(1, device);
    r->tmemSet = std::make_unique<TextureArrayDescriptorSet>(1, device);
    r->framebufferSet = std::make_unique<RasterFramebufferDescriptorSet>(device);
    auto* common = r->common->get();
    const facet::RenderBufferStructuredView rdpView{sizeof(RDPParams), 0}, tileView{sizeof(RDPTile), 0},
        gpuView{sizeof(GPUTile), 0}, indexView{sizeof(RenderIndices), 0}, paramView{sizeof(RenderParams), 0};
    common->setBuffer(r->common->FrParams, r->frParams.get(), sizeof(FrameParams));
    common->setBuffer(r->common->instanceRDPParams, r->rdpParams.get(), sizeof(RDPParams), &rdpView);
    common->setBuffer(r->common->RDPTiles, r->rdpTiles.get(), sizeof(RDPTile) * 8, &tileView);
    common->setBuffer(r->common->GPUTiles, r->gpuTiles.get(), sizeof(GPUTile) * 8, &gpuView);
    common->setBuffer(r->common->instanceRenderIndices, r->indices.get(), sizeof(RenderIndices), &indexView);
    common->setBuffer(r->common->DynamicRenderParams, r->dynamicParams.get(), sizeof(RenderParams), &paramView);
    // Each texture array was created with one descriptor, so slot 0 is the only texture a draw can
    // sample from either set.
    r->textures->get()->setTexture(r->textures->gTextures, r->texture.get(), facet::RenderTextureLayout::SHADER_READ);
    r->tmemSet->get()->setTexture(r->tmemSet->gTextures, r->tmem.get(), facet::RenderTextureLayout::SHADER_READ);
    r->framebufferSet->get()->setBuffer(r->framebufferSet->FbParams, r->fbParams.get(), sizeof(FramebufferParams));
    r->framebufferSet->get()->setTexture(r->framebufferSet->gBackgroundDepth, r->background.get(),
                                         facet::RenderTextureLayout::SHADER_READ);
    // Frame and framebuffer parameters are written once, since no field of Draw changes them. The
    // resolution must equal the target size because vertex positions are given in framebuffer
    // pixels.
    FrameParams frame;
    write(r->frParams.get(), &frame, sizeof(frame));
    FramebufferParams fbp;
    fbp.resolution[0] = float(width);
    fbp.resolution[1] = float(height);
    write(r->fbParams.get(), &fbp, sizeof(fbp));
    // Set last, so `ok` implies that every resource above exists and the uploads have finished.
    ok = true;
}

// Defined here because unique_ptr needs the complete Resources type to delete it, and the header
// only declares that type.
Harness::~Harness() = default;

// Fills the buffers, records one draw, submits it and blocks until the GPU is done. Returns false
// when the pipeline is missing or the submission does not complete; only the second also records a
// test failure. Callers must check `ok` first.
bool Harness::record(const Draw& draw, bool specialized, uint32_t clear, bool readBack) {
    const facet::RenderPipeline* pipeline = nullptr;
    if (specialized) {
        // The key is compared byte by byte, and any difference rebuilds the shader. Repeating one
        // key reuses the pipeline, while alternating between two keys builds a new one on every
        // call.
        if (!r->shader || std::memcmp(&r->shaderKey, &draw.params, sizeof(RenderParams)) != 0) {
            r->shader =
                std::make_unique<RasterShader>(device, draw.params, uber->getPipelineLayout(),
                                               facet::RenderShaderFormat::SPIRV, Multisampling{}, nullptr, optimizers);
            r->shaderKey = draw.params;
        }
        pipeline = r->shader->getPipeline();
    } else {
        // Three state bits are enough to choose the ubershader variant. The complete key is
        // written to `dynamicParams` below, whichever pipeline is used.
        const RasterPipelineState s = rasterPipelineState(draw.params);
        pipeline = uber->getPipeline(s.depthTest, s.depthWrite, s.coverageDestination);
    }
    if (pipeline == nullptr) {
        return false;
    }
    write(r->rdpParams.get(), &draw.rdp, sizeof(RDPParams));
    std::vector<RDPTile> tiles = draw.tiles;
    std::vector<GPUTile> gpuTiles;
    for (const auto& g : draw.gpuTiles)
        gpuTiles.push_back(g.pack());
    // Padding to eight overwrites whatever an earlier draw left in the buffers. `rdpTileCount`
    // still holds the caller's own number: two tiles give a count of 2 with eight entries written.
    tiles.resize(8);
    gpuTiles.resize(8);
    write(r->rdpTiles.get(), tiles.data(), sizeof(RDPTile) * 8);
    write(r->gpuTiles.get(), gpuTiles.data(), sizeof(GPUTile) * 8);
    RenderIndices indices;
    indices.rdpTileCount = static_cast<uint32_t>(draw.tiles.size());
    indices.highlightColor = draw.highlightColor;
    write(r->indices.get(), &indices, sizeof(indices));
    write(r->dynamicParams.get(), &draw.params, sizeof(RenderParams));

    // Repeats are laid out as extra vertices: a six-vertex quad with `repeat` 3 gives 18.
    const size_t count = draw.vertices.size() * draw.repeat;
    // The buffers grow and never shrink. Replacing them is possible here because the previous draw
    // has already finished on the GPU. For 18 vertices they take 288, 144 and 288 bytes.
    if (count > r->vertexCapacity) {
        const uint32_t vertexFlag = facet::RenderBufferFlag::VERTEX;
        r->positions = hostBuffer(device, count * 16, vertexFlag);
        r->uvs = hostBuffer(device, count * 8, vertexFlag);
        r->colors = hostBuffer(device, count * 16, vertexFlag);
        r->vertexCapacity = count;
    }
    {
        auto* p = static_cast<float*>(r->positions->map());
        auto* t = static_cast<float*>(r->uvs->map());
        auto* c = static_cast<float*>(r->colors->map());
        for (size_t i = 0; i < count; i++) {
            // The interleaved vertices are split into three streams, and the modulo restarts the
            // list for each repeat: with six vertices, i = 6 reads vertex 0 again. The pointers
            // are floats, hence steps of 4, 2 and 4 for 16, 8 and 16 bytes.
            const Vertex& v = draw.vertices[i % draw.vertices.size()];
            std::memcpy(p + 4 * i, v.position, 16);
            std::memcpy(t + 2 * i, v.uv, 8);
            std::memcpy(c + 4 * i, v.color, 16);
        }
        r->positions->unmap();
        r->uvs->unmap();
        r->colors->unmap();
    }

    auto* list = r->list.get();
    list->begin();
    // Needed on every draw, because a draw that was read back leaves the colour target in
    // COPY_SOURCE.
    const facet::RenderTextureBarrier targets[] = {{r->color.get(), facet::RenderTextureLayout::COLOR_WRITE},
                                                   {r->depth.get(), facet::RenderTextureLayout::DEPTH_WRITE}};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, targets, 2);
    list->setFramebuffer(r->framebuffer.get());
    // The lowest byte is red and the highest alpha, the same order as the pixels render() returns.
    // 0xFF0000FF therefore clears to red 1, green 0, blue 0, alpha 1.
    const facet::RenderColor clearColor{float(clear & 0xFF) / 255.0f, float((clear >> 8) & 0xFF) / 255.0f,
                                        float((clear >> 16) & 0xFF) / 255.0f, float(clear >> 24) / 255.0f};
    list->clearColor(0, clearColor);
    list->clearDepth(true, false, 1.0f, 0);
    const facet::RenderViewport viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    const facet::RenderRect scissor{0, 0, int32_t(width), int32_t(height)};
    list->setViewports(&viewport, 1);
    list->setScissors(&scissor, 1);
    list->setPipeline(pipeline);
    // The specialised shader was built with the ubershader's layout, so the same layout and the
    // same four sets, in this order, serve both kinds of pipeline.
    list->setGraphicsPipelineLayout(uber->getPipelineLayout());
    list->setGraphicsDescriptorSet(r->common->get(), 0);
    list->setGraphicsDescriptorSet(r->textures->get(), 1);
    list->setGraphicsDescriptorSet(r->tmemSet->get(), 2);
    list->setGraphicsDescriptorSet(r->framebufferSet->get(), 3);
    RasterParams push;
    list->setGraphicsPushConstants(0, &push, 0, sizeof(push));
    // The order must match the slots of rasterInputLayout(): position, uv, colour. Sizes come from
    // `count` rather than the capacity, so leftovers of a larger earlier draw stay outside the
    // views.
    const facet::RenderVertexBufferView views[] = {{{r->positions.get(), 0}, uint32_t(count * 16)},
                                                   {{r->uvs.get(), 0}, uint32_t(count * 8)},
                                                   {{r->colors.get(), 0}, uint32_t(count * 16)}};
    list->setVertexBuffers(0, views, 3, rasterInputLayout().slots);
    // A single instance is drawn, since the repeats are already in the vertex list.
    list->drawInstanced(uint32_t(count), 1, 0, 0);
    // Optional so that timeDraw() does not pay for the copy.
    if (readBack) {
        const facet::RenderTextureBarrier toCopy{r->color.get(), facet::RenderTextureLayout::COPY_SOURCE};
        list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list->copyTextureRegion(facet::RenderTextureCopyLocation::PlacedFootprint(
                                    r->readback.get(), facet::RenderFormat::R8G8B8A8_UNORM, width, height, 1, width),
                                facet::RenderTextureCopyLocation::Subresource(r->color.get()));
    }
    list->end();
    const facet::RenderCommandList* lists[] = {list};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, r->fence.get());
    // This wait is what lets the next call reuse the list and rewrite the mapped buffers, and what
    // makes the readback contents complete for render().
    if (!queue->waitForCommandFence(r->fence.get())) {
        ADD_FAILURE() << "a draw's submission did not complete";
        return false;
    }
    return true;
}

std::vector<uint32_t> Harness::render(const Draw& draw, bool specialized, uint32_t clear) {
    if (!ok || !record(draw, specialized, clear, true)) {
        return {};
    }
    // The copy wrote rows without padding, so one memcpy takes the whole image and pixel (x, y) is
    // at index y * width + x.
    std::vector<uint32_t> pixels(size_t(width) * height);
    std::memcpy(pixels.data(), r->readback->map(), pixels.size() * 4);
    r->readback->unmap();
    return pixels;
}

// Measures wall-clock time for the whole of record(): buffer writes, recording, submission and the
// fence wait. The first specialised call with a new key also includes building its shader, so an
// untimed call beforehand keeps that out. Returns -1.0 on failure.
double Harness::timeDraw(const Draw& draw, bool specialized) {
    const auto start = std::chrono::steady_clock::now();
    if (!ok || !record(draw, specialized, 0, false)) {
        return -1.0;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace raster_testing

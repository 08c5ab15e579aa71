// The UI render interface: fixed GPU state, frame begin and end, streamed geometry and the
// multisampled UI target.
#include "quorixui/render/render_interface_prism.h"

#include "uiPS.h"
#include "uiVS.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace quorixui {

namespace {

// Collects the UI's draws as commands during a frame and records them for the GPU when the frame
// ends. After start has mapped the frame's upload buffers, RenderGeometry turns each draw into a
// clear or an uploaded indexed draw, and submit stores it with a byte description of its pixels.
// From that description end decides whether to draw again or reuse kept pixels. With multisampling
// the UI is drawn into its own target, resolved and blended over the frame; otherwise it goes
// directly to the frame or through a copied layer. Replaced GPU objects pass through retire, as
// earlier frames may still read them.
constexpr facet::RenderFormat TargetFormat = facet::RenderFormat::B8G8R8A8_UNORM;
constexpr std::uint32_t VertexSize = sizeof(trellis::Vertex);

constexpr std::array<float, 16> Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One white vertex of the full-screen triangle that composites the resolved UI.
struct ScreenVertex {
    float x, y;
    std::uint8_t colour[4];
    float u, v;
};
// The composite pipeline reads these vertices through the same input slot as the UI geometry, so
// the stride has to equal that of trellis::Vertex.
static_assert(sizeof(ScreenVertex) == VertexSize);
// The corners reach past the screen so that one triangle covers all of it. Along x, -1 to 3 maps
// to u from 0 to 2, so the right screen edge at x = 1 gets u = 1; along y, the bottom edge at -1
// lies halfway from 1 to -3 and gets v = 1.
constexpr ScreenVertex ScreenTriangle[3] = {
    {-1.0f, 1.0f, {255, 255, 255, 255}, 0.0f, 0.0f},
    {-1.0f, -3.0f, {255, 255, 255, 255}, 0.0f, 2.0f},
    {3.0f, 1.0f, {255, 255, 255, 255}, 2.0f, 0.0f},
};

// Alpha is accumulated the same way in both modes; the flag only decides whether the source colour
// is still to be multiplied by its alpha. White at alpha 0.5 over transparent black leaves colour
// 0.5 and alpha 0.5, which is premultiplied, so the second pass has to use a factor of one.
facet::RenderBlendDesc ui_blend(bool premultiplied) {
    facet::RenderBlendDesc blend;
    blend.blendEnabled = true;
    blend.srcBlend = premultiplied ? facet::RenderBlend::ONE : facet::RenderBlend::SRC_ALPHA;
    blend.dstBlend = facet::RenderBlend::INV_SRC_ALPHA;
    blend.blendOp = facet::RenderBlendOperation::ADD;
    blend.srcBlendAlpha = facet::RenderBlend::ONE;
    blend.dstBlendAlpha = facet::RenderBlend::INV_SRC_ALPHA;
    blend.blendOpAlpha = facet::RenderBlendOperation::ADD;
    blend.renderTargetWriteMask = facet::RenderColorWriteEnable::ALL;
    return blend;
}

// Sixteen matrix floats followed by two for the translation; RenderGeometry fills
// UiCommand::constants by index in this order, so a change here has to be made there as well.
struct PushConstants {
    float matrix[16];
    float translation[2];
};
static_assert(sizeof(PushConstants) == RmlRenderInterface_Prism_impl::PushConstantSize);

std::unique_ptr<facet::RenderFramebuffer> framebuffer_of(facet::RenderDevice* device,
                                                         const facet::RenderTexture* colour) {
    // The description points at this local array, which is enough because it is read during the
    // createFramebuffer call below.
    const facet::RenderTexture* attachments[] = {colour};
    facet::RenderFramebufferDesc framebuffer;
    framebuffer.colorAttachments = attachments;
    framebuffer.colorAttachmentsCount = 1;
    return device->createFramebuffer(framebuffer);
}

} // namespace

// Builds everything that stays the same from frame to frame. The window-sized targets are left to
// start, which knows the size.
RmlRenderInterface_Prism_impl::RmlRenderInterface_Prism_impl(facet::RenderInterface* render_interface,
                                                             facet::RenderDevice* device,
                                                             RenderInterfaceOptions options_in)
    : interface(render_interface), device(device), options(std::move(options_in)), projection(Identity),
      transform(Identity), mvp(Identity), image_queue(ImageQueueCapacity) {
    // The count is the divisor that picks the frame slot and the number of upload buffers per
    // kind, so zero would divide by zero in start.
    options.frames_in_flight = std::max<std::uint32_t>(1, options.frames_in_flight);
    if (!options.decoder) {
        options.decoder = texture_cache_image_decoder();
    }
    if ((device->getSampleCountsSupported(TargetFormat) & facet::RenderSampleCount::COUNT_8) != 0) {
        multisampling.sampleCount = 8;
    }

    facet::RenderSamplerDesc sampler;
    sampler.minFilter = facet::RenderFilter::LINEAR;
    sampler.magFilter = facet::RenderFilter::LINEAR;
    sampler.mipmapMode = facet::RenderMipmapMode::LINEAR;
    sampler.addressU = facet::RenderTextureAddressMode::CLAMP;
    sampler.addressV = facet::RenderTextureAddressMode::CLAMP;
    sampler.addressW = facet::RenderTextureAddressMode::CLAMP;
    sampler.mipLODBias = -0.5f;
    sampler.maxAnisotropy = 16;
    sampler.anisotropyEnabled = false;
    sampler.comparisonFunc = facet::RenderComparisonFunction::UNKNOWN;
    sampler.comparisonEnabled = false;
    sampler.borderColor = facet::RenderBorderColor::OPAQUE_BLACK;
    sampler.minLOD = 0.0f;
    sampler.maxLOD = std::numeric_limits<float>::max();
    linear_sampler = device->createSampler(sampler);

    // The sampler set is added to the pipeline layout first and the texture set second, which
    // makes them sets 0 and 1; the setGraphicsDescriptorSet calls depend on those numbers.
    const facet::RenderSampler* samplers[] = {linear_sampler.get()};
    sampler_set_builder.begin();
    sampler_set_builder.addImmutableSampler(1, samplers);
    sampler_set_builder.end();
    sampler_set = sampler_set_builder.create(device);

    texture_set_builder.begin();
    texture_descriptor_index = texture_set_builder.addTexture(2);
    texture_set_builder.end();

    facet::RenderPipelineLayoutBuilder layout;
    layout.begin();
    layout.addPushConstant(0, 0, PushConstantSize, facet::RenderShaderStageFlag::VERTEX);
    layout.addDescriptorSet(sampler_set_builder);
    layout.addDescriptorSet(texture_set_builder);
    layout.end();
    pipeline_layout = layout.create(device);

    // Only SPIR-V modules are built into the program; the Vulkan back end is the only one here.
    vertex_shader = device->createShader(uiVS_spirv, sizeof(uiVS_spirv), "VSMain", facet::RenderShaderFormat::SPIRV);
    pixel_shader = device->createShader(uiPS_spirv, sizeof(uiPS_spirv), "PSMain", facet::RenderShaderFormat::SPIRV);

    // The elements below sit at offsets 0, 8 and 12: two position floats take 8 bytes, the packed
    // colour 4, and the two texture coordinates fill the rest of the 20 bytes.
    input_slot = {0, VertexSize, facet::RenderInputSlotClassification::PER_VERTEX_DATA};
    const facet::RenderInputElement elements[] = {
        {"POSITION", 0, 0, facet::RenderFormat::R32G32_FLOAT, 0, 0},
        {"COLOR", 0, 1, facet::RenderFormat::R8G8B8A8_UNORM, 0, 8},
        {"TEXCOORD", 0, 2, facet::RenderFormat::R32G32_FLOAT, 0, 12},
    };
    facet::RenderGraphicsPipelineDesc pipeline_desc;
    pipeline_desc.pipelineLayout = pipeline_layout.get();
    pipeline_desc.vertexShader = vertex_shader.get();
    pipeline_desc.pixelShader = pixel_shader.get();
    pipeline_desc.primitiveTopology = facet::RenderPrimitiveTopology::TRIANGLE_LIST;
    // With no culling, triangles of either winding are drawn, so neither the engine's index order
    // nor the y flip in the projection matters.
    pipeline_desc.cullMode = facet::RenderCullMode::NONE;
    pipeline_desc.depthClipEnabled = true;
    pipeline_desc.renderTargetFormat[0] = TargetFormat;
    pipeline_desc.renderTargetBlend[0] = ui_blend(false);
    pipeline_desc.renderTargetCount = 1;
    pipeline_desc.logicOpEnabled = false;
    pipeline_desc.inputSlots = &input_slot;
    pipeline_desc.inputSlotsCount = 1;
    pipeline_desc.inputElements = elements;
    pipeline_desc.inputElementsCount = 3;
    pipeline = device->createGraphicsPipeline(pipeline_desc);

    if (is_multisampled()) {
        // Both variants copy the base description and change one thing each: this one the sample
        // count, the composite one the blend. The composite pipeline stays single-sampled because
        // it draws onto the frame, not into the UI target.
        facet::RenderGraphicsPipelineDesc msaa_desc = pipeline_desc;
        msaa_desc.multisampling = multisampling;
        msaa_pipeline = device->createGraphicsPipeline(msaa_desc);

        // The resolved target holds premultiplied colour (it was cleared to transparent black and
        // blended into), so it goes onto the frame with a source factor of one: blending it with
        // its alpha again would darken every translucent pixel.
        facet::RenderGraphicsPipelineDesc composite_desc = pipeline_desc;
        composite_desc.renderTargetBlend[0] = ui_blend(true);
        composite_pipeline = device->createGraphicsPipeline(composite_desc);

        // No texture is put into this set here; the first start finds no msaa_framebuffer and
        // replaces the set through rebuild_msaa_targets.
        resolve_set = texture_set_builder.create(device);
        facet::RenderBufferDesc triangle;
        triangle.size = sizeof(ScreenTriangle);
        triangle.heapType = facet::RenderHeapType::UPLOAD;
        triangle.flags = facet::RenderBufferFlag::VERTEX;
        screen_triangle_buffer = device->createBuffer(triangle);
        if (screen_triangle_buffer && screen_triangle_buffer->isValid()) {
            // Written once and not changed again, so frames in flight can share this buffer,
            // unlike the per-frame upload buffers.
            if (void* bytes = screen_triangle_buffer->map()) {
                std::memcpy(bytes, ScreenTriangle, sizeof(ScreenTriangle));
                screen_triangle_buffer->unmap();
            }
        }
    }

    // Each frame in flight gets its own vertex and index buffer, so that writing a new frame does
    // not overwrite data the GPU may still be reading for an earlier one.
    for (std::uint32_t i = 0; i < options.frames_in_flight; i++) {
        for (auto [list, size, kind] :
             {std::tuple{&vertex_uploads, VertexUploadInitialSize, facet::RenderBufferFlag::VERTEX},
              std::tuple{&index_uploads, IndexUploadInitialSize, facet::RenderBufferFlag::INDEX}}) {
            UploadBuffer upload;
            upload.kind = kind;
            facet::RenderBufferDesc desc;
            desc.size = size;
            desc.heapType = facet::RenderHeapType::UPLOAD;
            desc.flags = kind;
            upload.buffer = device->createBuffer(desc);
            upload.capacity = size;
            list->push_back(std::move(upload));
        }
    }

    copy_queue = device->createCommandQueue(facet::RenderCommandListType::COPY);
    copy_command_list = copy_queue->createCommandList();
    copy_fence = device->createCommandFence();
}

RmlRenderInterface_Prism_impl::~RmlRenderInterface_Prism_impl() {
    for (std::vector<UploadBuffer>* uploads : {&vertex_uploads, &index_uploads}) {
        for (UploadBuffer& upload : *uploads) {
            // A buffer is still mapped here if the object is destroyed between start and end,
            // since end unmaps both buffers and clears the pointers.
            if (upload.mapped != nullptr) {
                upload.buffer->unmap();
            }
        }
    }
    stale_resources.clear();
    textures.clear();
    // The set and the framebuffer are released before the target textures they refer to, which go
    // with the remaining members after this body.
    resolve_set.reset();
    msaa_framebuffer.reset();
}

// Takes over an object the GPU may still use and stamps it with the current frame number. The
// type-erased pointer keeps the right deleter, so buffers, textures, sets and framebuffers share
// one list. Null is ignored, so callers can pass members that were never created.
void RmlRenderInterface_Prism_impl::retire(std::shared_ptr<void> object) {
    if (object) {
        stale_resources.push_back({frame_number, std::shared_ptr<void>(std::move(object))});
    }
}

// With two frames in flight, an object retired in frame 10 is kept through frame 11 and freed when
// frame 12 starts, as 10 + 2 <= 12. It relies on start having advanced frame_number first.
void RmlRenderInterface_Prism_impl::destroy_finished_objects() {
    // An object retired while frame f was recorded may be read until f has executed, which the
    // renderer guarantees once frames_in_flight further frames have begun.
    std::erase_if(stale_resources,
                  [this](const Retired& r) { return r.frame + options.frames_in_flight <= frame_number; });
}

// Computes transform times projection. The translation sits in elements 12 and 13, so points act
// as row vectors and the engine's transform applies before the projection. It has to run after
// either factor changes, because draws copy mvp as it is at that moment.
void RmlRenderInterface_Prism_impl::update_mvp() {
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += transform[row * 4 + k] * projection[k * 4 + column];
            }
            mvp[row * 4 + column] = sum;
        }
    }
}

facet::RenderTextureDesc RmlRenderInterface_Prism_impl::texture_desc(std::uint32_t width, std::uint32_t height,
                                                                     facet::RenderFormat format, std::uint32_t flags) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

void RmlRenderInterface_Prism_impl::rebuild_msaa_targets(std::uint32_t width, std::uint32_t height) {
    // The last frames may still draw into or sample the old targets.
    retire(std::move(msaa_framebuffer));
    retire(std::move(msaa_color_target));
    retire(std::move(msaa_resolve_texture));
    retire(std::move(resolve_set));

    facet::RenderTextureDesc desc = texture_desc(width, height, TargetFormat, facet::RenderTextureFlag::RENDER_TARGET);
    // Created before the sample count is put into the shared description, so this texture is
    // single-sampled and can receive the resolve; the colour target made afterwards is
    // multisampled.
    msaa_resolve_texture = device->createTexture(desc);
    desc.multisampling = multisampling;
    msaa_color_target = device->createTexture(desc);
    msaa_framebuffer = framebuffer_of(device, msaa_color_target.get());

    resolve_set = texture_set_builder.create(device);
    resolve_set->setTexture(texture_descriptor_index, msaa_resolve_texture.get(),
                            facet::RenderTextureLayout::SHADER_READ);
    // The new resolve texture holds no UI yet. Without this, an unchanged description would make
    // end composite a texture that was never drawn.
    resolved_valid = false;
}

// Opens a frame: picks the upload slot, sizes the targets, binds the shared state and empties the
// command list. Geometry is accepted from here until end.
void RmlRenderInterface_Prism_impl::start(facet::RenderCommandList* list, int width, int height) {
    assert(current_command_list == nullptr && "start called twice without end");
    current_command_list = list;
    frame_number++;
    // With three frames in flight, frame 7 writes slot 1 and no other frame touches that slot
    // until frame 10.
    frame_slot = static_cast<std::uint32_t>(frame_number % options.frames_in_flight);
    // A zero or negative size is raised to one pixel, which keeps the projection below from
    // dividing by zero and the targets from having no area.
    const std::uint32_t frame_width = static_cast<std::uint32_t>(std::max(width, 1));
    const std::uint32_t frame_height = static_cast<std::uint32_t>(std::max(height, 1));

    // Compares with the size of the previous frame, so this has to come before window_width and
    // window_height are updated.
    if (is_multisampled() && (frame_width != window_width || frame_height != window_height || !msaa_framebuffer)) {
        rebuild_msaa_targets(frame_width, frame_height);
    }

    // The pipeline, its layout and the sampler set are bound once here; record sets only what
    // differs per draw and relies on them.
    list->setPipeline(is_multisampled() ? msaa_pipeline.get() : pipeline.get());
    list->setGraphicsPipelineLayout(pipeline_layout.get());
    list->setGraphicsDescriptorSet(sampler_set.get(), 0);

    window_width = frame_width;
    window_height = frame_height;
    // Maps pixels with the origin at the top left to clip space. For 1280 by 720, pixel (0, 0)
    // becomes (-1, 1) and (1280, 720) becomes (1, -1); the negative y scale turns the downward
    // axis over.
    projection = {2.0f / float(frame_width),
                  0,
                  0,
                  0,
                  0,
                  -2.0f / float(frame_height),
                  0,
                  0,
                  0,
                  0,
                  0.0001f,
                  0,
                  -1.0f,
                  1.0f,
                  -0.0f,
                  1.0f};
    update_mvp();

    destroy_finished_objects();

    for (UploadBuffer* upload : {&vertex_upload(), &index_upload()}) {
        // Writing starts again at offset zero, because the frame that last used this slot is
        // frames_in_flight frames old.
        upload->used = 0;
        upload->mapped = upload->buffer ? static_cast<std::uint8_t*>(upload->buffer->map()) : nullptr;
    }
    frame_commands.clear();
    frame_description.clear();
    frame_makes_textures_readable = false;
}

// Copies bytes into the frame's upload buffer and returns their offset, replacing the buffer with
// a larger one when they don't fit. Returns the largest 32-bit value and leaves mapped null if no
// memory can be mapped. The sum is taken in 64 bits so that it cannot wrap and pass the capacity
// test.
std::uint32_t RmlRenderInterface_Prism_impl::append(UploadBuffer& upload, const void* bytes, std::uint32_t size) {
    if (std::uint64_t(upload.used) + size > upload.capacity || upload.mapped == nullptr) {
        // Earlier draws of this frame still read the old buffer: it stays alive until the frame ran.
        if (upload.mapped != nullptr) {
            upload.buffer->unmap();
        }
        retire(std::move(upload.buffer));
        // For example, 60,000 bytes used plus 10,000 more against a capacity of 65,536 gives a new
        // buffer of 105,000 bytes. The old contents are not copied over: earlier commands keep
        // pointing at the old buffer, and the new data starts at offset zero.
        const std::uint64_t grown = (std::uint64_t(upload.used) + size) * 3 / 2;
        facet::RenderBufferDesc desc;
        desc.size = std::max<std::uint64_t>(grown, 1);
        desc.heapType = facet::RenderHeapType::UPLOAD;
        desc.flags = upload.kind;
        upload.buffer = device->createBuffer(desc);
        upload.capacity = static_cast<std::uint32_t>(desc.size);
        upload.used = 0;
        upload.mapped = upload.buffer ? static_cast<std::uint8_t*>(upload.buffer->map()) : nullptr;
        if (upload.mapped == nullptr) {
            // With no capacity and no mapping, the next append comes through this branch again and
            // retries the allocation.
            upload.capacity = 0;
            return std::numeric_limits<std::uint32_t>::max();
        }
    }
    const std::uint32_t offset = upload.used;
    std::memcpy(upload.mapped + offset, bytes, size);
    upload.used += size;
    return offset;
}

// Recognises a draw that a plain clear can replace: one opaque colour, no transform, and two
// triangles that exactly fill an axis-aligned rectangle on whole pixels. Any doubt returns
// nothing, and the caller then draws the geometry as usual.
std::optional<RmlRenderInterface_Prism_impl::SolidRect>
RmlRenderInterface_Prism_impl::solid_rect(const trellis::Vertex* vertices, int num_vertices, const int* indices,
                                          int num_indices, const trellis::Vector2f& translation) const {
    if (num_vertices != 4 || num_indices != 6 || transform != Identity) {
        return std::nullopt;
    }
    const trellis::Colourb colour = vertices[0].colour;
    // A clear overwrites pixels without blending, which equals the blended result only at full
    // alpha.
    if (colour.alpha != 255) {
        return std::nullopt;
    }
    float x[4];
    float y[4];
    for (int i = 0; i < 4; i++) {
        if (!(vertices[i].colour == colour)) {
            return std::nullopt;
        }
        // The translation is added first, because the edges have to be whole where they land on
        // the frame, not in the caller's coordinates.
        x[i] = vertices[i].position.x + translation.x;
        y[i] = vertices[i].position.y + translation.y;
        // Whole pixel edges only: then the pixels the rectangle covers are exactly those a clear of it writes.
        if (!(std::abs(x[i]) < 1.0e6f && std::abs(y[i]) < 1.0e6f) || x[i] != std::floor(x[i]) ||
            y[i] != std::floor(y[i])) {
            return std::nullopt;
        }
    }
    const float left = *std::min_element(x, x + 4);
    const float right = *std::max_element(x, x + 4);
    const float top = *std::min_element(y, y + 4);
    const float bottom = *std::max_element(y, y + 4);
    // The four vertices are the four corners, each once.
    unsigned corners = 0;
    for (int i = 0; i < 4; i++) {
        if ((x[i] != left && x[i] != right) || (y[i] != top && y[i] != bottom)) {
            return std::nullopt;
        }
        // Each corner sets its own bit: top left 0, top right 1, bottom left 2, bottom right 3.
        // All four give 0xF, while a repeated corner leaves a gap.
        corners |= 1u << ((x[i] == right ? 1 : 0) + (y[i] == bottom ? 2 : 0));
    }
    if (corners != 0xF || left == right || top == bottom) {
        return std::nullopt;
    }
    // Two triangles that share a diagonal: together they cover the rectangle once.
    unsigned first = 0;
    unsigned second = 0;
    for (int i = 0; i < 6; i++) {
        if (indices[i] < 0 || indices[i] > 3) {
            return std::nullopt;
        }
        (i < 3 ? first : second) |= 1u << indices[i];
    }
    // Indices 0, 1, 2 and 0, 2, 3 give the masks 0111 and 1101, which share 0101, that is vertices
    // 0 and 2. A triangle that names a vertex twice has fewer than three bits and is turned down.
    const unsigned shared = first & second;
    if (std::popcount(first) != 3 || std::popcount(second) != 3 || std::popcount(shared) != 2) {
        return std::nullopt;
    }
    int a = -1;
    int b = -1;
    for (int i = 0; i < 4; i++) {
        if ((shared & (1u << i)) != 0) {
            (a < 0 ? a : b) = i;
        }
    }
    if (x[a] == x[b] || y[a] == y[b]) {
        return std::nullopt; // the shared edge is a side: the triangles overlap
    }
    SolidRect solid;
    solid.colour = colour;
    // These conversions are exact: the coordinates are whole numbers below a million in magnitude,
    // and the negated range test above also turns away NaN.
    solid.left = static_cast<std::int64_t>(left);
    solid.top = static_cast<std::int64_t>(top);
    solid.right = static_cast<std::int64_t>(right);
    solid.bottom = static_cast<std::int64_t>(bottom);
    return solid;
}

// Clips the rectangle to the window and, if enabled, the scissor region; returns nothing when no
// pixel is left. A rectangle from -10 to 50 with a scissor region at x = 20, width 100, becomes 20
// to 50.
std::optional<RmlRenderInterface_Prism_impl::UiCommand>
RmlRenderInterface_Prism_impl::solid_rect_clear(const SolidRect& solid) const {
    std::int64_t left = std::max<std::int64_t>(solid.left, 0);
    std::int64_t top = std::max<std::int64_t>(solid.top, 0);
    std::int64_t right = std::min<std::int64_t>(solid.right, window_width);
    std::int64_t bottom = std::min<std::int64_t>(solid.bottom, window_height);
    if (scissor_enabled) {
        left = std::max<std::int64_t>(left, scissor_rect.x);
        top = std::max<std::int64_t>(top, scissor_rect.y);
        // The right and bottom edges are added in 64 bits so that a far-off region cannot
        // overflow, and a negative size counts as empty.
        right = std::min<std::int64_t>(right, std::int64_t(scissor_rect.x) + std::max(scissor_rect.width, 0));
        bottom = std::min<std::int64_t>(bottom, std::int64_t(scissor_rect.y) + std::max(scissor_rect.height, 0));
    }
    if (left >= right || top >= bottom) {
        return std::nullopt;
    }
    UiCommand clear;
    clear.is_clear = true;
    clear.rect = {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
    // The same values an opaque draw would leave through ui_blend: the colour at full weight, and
    // alpha 1 with nothing added from below.
    clear.colour = {solid.colour.red / 255.0f, solid.colour.green / 255.0f, solid.colour.blue / 255.0f, 1.0f};
    return clear;
}

// Queues a command and appends its bytes to frame_description, which end compares with those of
// earlier frames. Any new field that affects the pixels has to be added here, or a changed UI
// would be taken for an unchanged one.
void RmlRenderInterface_Prism_impl::submit(const UiCommand& command, const void* vertices, std::uint32_t vertex_bytes,
                                           const void* indices, std::uint32_t index_bytes) {
    // Everything that decides the command's pixels, and nothing that changes from frame to frame
    // without changing them (the upload buffers and offsets): textures by handle, which is never reused.
    const auto put = [this](const void* bytes, std::size_t size) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        frame_description.insert(frame_description.end(), first, first + size);
    };
    put(&command.is_clear, sizeof(command.is_clear));
    put(&command.rect, sizeof(command.rect));
    if (command.is_clear) {
        put(&command.colour, sizeof(command.colour));
    } else {
        put(&command.texture_handle, sizeof(command.texture_handle));
        put(command.constants.data(), sizeof(command.constants));
        // Each size goes before its data, so the bytes of one draw cannot be read as those of
        // another with a different split between vertices and indices.
        put(&vertex_bytes, sizeof(vertex_bytes));
        put(vertices, vertex_bytes);
        put(&index_bytes, sizeof(index_bytes));
        put(indices, index_bytes);
    }
    frame_commands.push_back(command);
    // A frame that carries a layout barrier has to be recorded even if its pixels are known:
    // RenderGeometry already marked the texture as readable, so the barrier would not be issued
    // later.
    frame_makes_textures_readable |= command.barrier_texture != nullptr;
}

// Turns one stored command into GPU calls. It needs the pipeline, layout and sampler set bound by
// start, and a framebuffer bound by the time it runs.
void RmlRenderInterface_Prism_impl::record(facet::RenderCommandList* list, const UiCommand& command) const {
    if (command.is_clear) {
        // The clear is limited by its own rectangle, already clipped to window and scissor, so
        // viewport and scissor state are not needed for it.
        list->clearColor(0, command.colour, &command.rect, 1);
        return;
    }
    const facet::RenderViewport viewport{0.0f, 0.0f, float(window_width), float(window_height), 0.0f, 1.0f};
    list->setViewports(&viewport, 1);
    list->setScissors(&command.rect, 1);

    facet::RenderIndexBufferView index_view;
    index_view.buffer = {command.index_buffer, command.index_offset};
    index_view.size = command.index_count * static_cast<std::uint32_t>(sizeof(std::uint32_t));
    index_view.format = facet::RenderFormat::R32_UINT;
    list->setIndexBuffer(&index_view);
    facet::RenderVertexBufferView vertex_view;
    vertex_view.buffer = {command.vertex_buffer, command.vertex_offset};
    vertex_view.size = command.vertex_bytes;
    list->setVertexBuffers(0, &vertex_view, 1, &input_slot);

    // Set on the first draw that uses a texture; the transition has to precede the draw that
    // samples it.
    if (command.barrier_texture != nullptr) {
        facet::RenderTextureBarrier barrier{command.barrier_texture, facet::RenderTextureLayout::SHADER_READ};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    }
    list->setGraphicsDescriptorSet(command.set, 1);
    list->setGraphicsPushConstants(0, command.constants.data(), 0, sizeof(PushConstants));
    // The byte offsets are already in the two buffer views, so the engine's indices, which count
    // from the draw's own first vertex, work with a base of zero.
    list->drawIndexedInstanced(command.index_count, 1, 0, 0, 0);
}

// Validates one draw and queues it either as a clear or as an indexed draw whose data is copied
// now, so nothing refers to the caller's arrays after it returns. The GPU calls are recorded
// later, in end.
void RmlRenderInterface_Prism_impl::RenderGeometry(trellis::Vertex* vertices, int num_vertices, int* indices,
                                                   int num_indices, trellis::TextureHandle texture,
                                                   const trellis::Vector2f& translation) {
    facet::RenderCommandList* list = current_command_list;
    assert(list != nullptr && "geometry drawn outside a frame");
    // The assert disappears in release builds, so a draw outside a frame is also dropped here.
    if (list == nullptr || num_vertices <= 0 || num_indices <= 0 || vertices == nullptr || indices == nullptr) {
        return;
    }
    // Capacities are 32-bit and grow by half again: keep one draw well inside that.
    constexpr std::uint64_t MaxDrawBytes = std::numeric_limits<std::uint32_t>::max() / 2;
    const std::uint64_t vertex_bytes = std::uint64_t(num_vertices) * VertexSize;
    const std::uint64_t index_bytes = std::uint64_t(num_indices) * sizeof(std::uint32_t);
    if (vertex_bytes > MaxDrawBytes || index_bytes > MaxDrawBytes) {
        return;
    }

    // Has to come before the lookup, which drops any draw whose handle has no entry.
    if (texture <= TransparentTexture) {
        ensure_reserved_texture(texture);
    }
    auto found = textures.find(texture);
    if (found == textures.end()) {
        return; // a handle never issued or already released draws nothing
    }

    // A clear cannot sample a texture, so only draws with the white one are considered for it.
    if (texture == WhiteTexture) {
        if (const std::optional<SolidRect> solid =
                solid_rect(vertices, num_vertices, indices, num_indices, translation)) {
            if (const std::optional<UiCommand> clear = solid_rect_clear(*solid)) {
                submit(*clear, nullptr, 0, nullptr, 0);
            }
            // Returns even when clipping left nothing: a recognised rectangle that is wholly
            // hidden needs no draw, and no upload space is spent on it.
            return;
        }
    }

    UploadBuffer& vertex = vertex_upload();
    UploadBuffer& index = index_upload();
    // Both appends come before the buffer pointers are read below, because append may swap the
    // buffer for a larger one.
    const std::uint32_t vertex_offset = append(vertex, vertices, static_cast<std::uint32_t>(vertex_bytes));
    const std::uint32_t index_offset = append(index, indices, static_cast<std::uint32_t>(index_bytes));
    if (vertex.mapped == nullptr || index.mapped == nullptr) {
        return;
    }

    UiCommand draw;
    draw.rect = {0, 0, std::int32_t(window_width), std::int32_t(window_height)};
    if (scissor_enabled) {
        // The engine may place a region partly off the frame; the device takes only on-frame rectangles.
        const std::int64_t left = scissor_rect.x, top = scissor_rect.y;
        const std::int64_t right = left + std::max(scissor_rect.width, 0);
        const std::int64_t bottom = top + std::max(scissor_rect.height, 0);
        // The right edge is clamped to no less than the left one, which avoids an inverted
        // rectangle and keeps the bounds of std::clamp in order. A region at x = -50 with width 30
        // ends at -20 and becomes the empty span 0 to 0.
        draw.rect.left = std::int32_t(std::clamp<std::int64_t>(left, 0, window_width));
        draw.rect.top = std::int32_t(std::clamp<std::int64_t>(top, 0, window_height));
        draw.rect.right = std::int32_t(std::clamp<std::int64_t>(right, draw.rect.left, window_width));
        draw.rect.bottom = std::int32_t(std::clamp<std::int64_t>(bottom, draw.rect.top, window_height));
    }
    draw.vertex_buffer = vertex.buffer.get();
    draw.vertex_offset = vertex_offset;
    draw.vertex_bytes = static_cast<std::uint32_t>(vertex_bytes);
    draw.index_buffer = index.buffer.get();
    draw.index_offset = index_offset;
    draw.index_count = static_cast<std::uint32_t>(num_indices);

    TextureEntry& entry = found->second;
    // The first draw to use the texture carries the transition. Marking it at once keeps later
    // draws of the same frame from repeating it, and works because commands are recorded in
    // submission order.
    if (!entry.shader_readable) {
        draw.barrier_texture = entry.texture.get();
        entry.shader_readable = true;
    }
    draw.set = entry.set.get();
    draw.texture_handle = texture;
    // The matrix is copied into the command, so a later SetTransform affects only the draws that
    // follow it.
    std::memcpy(draw.constants.data(), mvp.data(), sizeof(float) * 16);
    draw.constants[16] = translation.x;
    draw.constants[17] = translation.y;
    submit(draw, vertices, static_cast<std::uint32_t>(vertex_bytes), indices, static_cast<std::uint32_t>(index_bytes));
}

void RmlRenderInterface_Prism_impl::EnableScissorRegion(bool enable) {
    scissor_enabled = enable;
}

// Stores the region as given, even negative or off the frame. Clipping happens when a draw
// arrives, so commands already queued keep the rectangle they had.
void RmlRenderInterface_Prism_impl::SetScissorRegion(int x, int y, int width, int height) {
    scissor_rect.x = x;
    scissor_rect.y = y;
    scissor_rect.width = width;
    scissor_rect.height = height;
}

// Null restores the identity, which solid_rect requires for its shortcut. The transform is not
// reset by start, so it carries over into the next frame until it is set again.
void RmlRenderInterface_Prism_impl::SetTransform(const trellis::Matrix4f* matrix) {
    if (matrix != nullptr) {
        std::memcpy(transform.data(), matrix->data(), sizeof(float) * 16);
    } else {
        transform = Identity;
    }
    update_mvp();
}

// Draws the frame's commands into the multisampled target and resolves them. The resolve texture
// is left in the layout that resolve_set names, so an unchanged UI can be sampled in later frames
// without another barrier.
void RmlRenderInterface_Prism_impl::draw_into_target(facet::RenderCommandList* list) {
    facet::RenderTextureBarrier barrier{msaa_color_target.get(), facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list->setFramebuffer(msaa_framebuffer.get());
    // Transparent black is the neutral start for blending: where the UI draws nothing, alpha stays
    // zero and the composite leaves the frame as it was.
    list->clearColor(0, facet::RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
    record_frame(list);
    const facet::RenderTextureBarrier to_resolve[] = {
        {msaa_color_target.get(), facet::RenderTextureLayout::RESOLVE_SOURCE},
        {msaa_resolve_texture.get(), facet::RenderTextureLayout::RESOLVE_DEST},
    };
    list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, to_resolve, 2);
    list->resolveTexture(msaa_resolve_texture.get(), msaa_color_target.get());
    facet::RenderTextureBarrier to_read{msaa_resolve_texture.get(), facet::RenderTextureLayout::SHADER_READ};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &to_read, 1);
}

// True if the first command is a clear of the whole window. Clears come only from opaque
// rectangles, so nothing beneath can show through; a rectangle larger than the window counts too,
// as it was clipped to the window's size.
bool RmlRenderInterface_Prism_impl::covers_frame() const {
    if (frame_commands.empty() || !frame_commands.front().is_clear) {
        return false;
    }
    const facet::RenderRect& r = frame_commands.front().rect;
    return r.left == 0 && r.top == 0 && r.right == std::int32_t(window_width) &&
           r.bottom == std::int32_t(window_height);
}

// Submission order is kept, as each draw blends over what came before it.
void RmlRenderInterface_Prism_impl::record_frame(facet::RenderCommandList* list) const {
    for (const UiCommand& command : frame_commands) {
        record(list, command);
    }
}

// Draws the frame's commands into a window-sized texture that later frames can copy from,
// replacing it when it no longer fits. Returns false if the texture or framebuffer cannot be made,
// before anything has been recorded into the list.
bool RmlRenderInterface_Prism_impl::draw_into_layer(facet::RenderCommandList* list) {
    if (!layer_fits()) {
        retire(std::move(layer_framebuffer));
        retire(std::move(layer_texture));
        layer_texture = device->createTexture(
            texture_desc(window_width, window_height, TargetFormat, facet::RenderTextureFlag::RENDER_TARGET));
        layer_width = window_width;
        layer_height = window_height;
        if (layer_texture == nullptr || !layer_texture->isValid()) {
            layer_texture.reset();
            return false;
        }
        layer_framebuffer = framebuffer_of(device, layer_texture.get());
        if (layer_framebuffer == nullptr || !layer_framebuffer->isValid()) {
            retire(std::move(layer_framebuffer));
            retire(std::move(layer_texture));
            return false;
        }
    }
    facet::RenderTextureBarrier barrier{layer_texture.get(), facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list->setFramebuffer(layer_framebuffer.get());
    // The layer is not cleared first: end comes here only if covers_frame held, so the first
    // command overwrites every old pixel.
    record_frame(list);
    layer_description = frame_description;
    return true;
}

// Replaces the whole frame with the layer. Both textures have the window's size, which end checks
// for the frame before it gets here.
void RmlRenderInterface_Prism_impl::copy_layer(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer,
                                               facet::RenderTexture* frame_texture) {
    const facet::RenderTextureBarrier to_copy[] = {
        {layer_texture.get(), facet::RenderTextureLayout::COPY_SOURCE},
        {frame_texture, facet::RenderTextureLayout::COPY_DEST},
    };
    list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, to_copy, 2);
    list->copyTexture(frame_texture, layer_texture.get());
    // Puts the frame back into a writable layout and binds its framebuffer again, since
    // draw_into_layer leaves the layer's bound; whatever is recorded next then lands in the frame.
    facet::RenderTextureBarrier to_write{frame_texture, facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &to_write, 1);
    list->setFramebuffer(framebuffer);
}

void RmlRenderInterface_Prism_impl::end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) {
    // The software rasteriser spends milliseconds on even a few small draws, so a UI that draws what
    // it drew before (the launcher at rest, a menu over the game) is not drawn again where its
    // pixels are kept: the resolved target with multisampling, else a copy of a frame it covers.
    const auto unchanged_since = [this](const std::vector<std::uint8_t>& kept) {
        // Compares all the bytes rather than a hash, so two different descriptions cannot pass as
        // equal.
        return frame_description == kept && !frame_makes_textures_readable;
    };
    if (is_multisampled() && msaa_color_target && msaa_resolve_texture) {
        if (resolved_valid && unchanged_since(resolved_description)) {
            reused_frames++;
        } else {
            draw_into_target(list);
            resolved_description = frame_description;
            resolved_valid = true;
        }
        // The composite runs on reused frames too, because the frame itself is new each time. The
        // framebuffer is set again here since draw_into_target binds its own.
        list->setFramebuffer(framebuffer);
        list->setPipeline(composite_pipeline.get());
        list->setGraphicsPipelineLayout(pipeline_layout.get());
        list->setGraphicsDescriptorSet(sampler_set.get(), 0);
        list->setGraphicsDescriptorSet(resolve_set.get(), 1);
        const facet::RenderViewport viewport{0.0f, 0.0f, float(window_width), float(window_height), 0.0f, 1.0f};
        list->setViewports(&viewport, 1);
        const facet::RenderRect scissor{0, 0, std::int32_t(window_width), std::int32_t(window_height)};
        list->setScissors(&scissor, 1);
        facet::RenderVertexBufferView view;
        view.buffer = {screen_triangle_buffer.get(), 0};
        view.size = sizeof(ScreenTriangle);
        list->setVertexBuffers(0, &view, 1, &input_slot);
        // The triangle is already in clip space, so the matrix is the identity and the zeroed
        // translation moves nothing.
        PushConstants constants{};
        std::memcpy(constants.matrix, Identity.data(), sizeof(constants.matrix));
        list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
        list->drawInstanced(3, 1, 0, 0);
    } else if (!is_multisampled()) {
        // A frame whose first command clears all of it to an opaque colour owes nothing to what was
        // beneath, so its pixels can be copied in. It is kept from its second frame in a row on, so
        // that a UI that changes every frame pays no copy.
        facet::RenderTexture* frame_texture = framebuffer != nullptr && framebuffer->getWidth() == window_width &&
                                                      framebuffer->getHeight() == window_height && covers_frame()
                                                  ? framebuffer->getColorAttachment(0)
                                                  : nullptr;
        // Take a covering UI that stops changing: its first frame differs from both descriptions
        // and is drawn directly, the second matches last_description and is drawn into the layer
        // and copied, and from the third on it matches layer_description and is just copied.
        if (frame_texture != nullptr && layer_fits() && unchanged_since(layer_description)) {
            reused_frames++;
            copy_layer(list, framebuffer, frame_texture);
        } else if (frame_texture != nullptr && unchanged_since(last_description) && draw_into_layer(list)) {
            copy_layer(list, framebuffer, frame_texture);
        } else {
            // No framebuffer is bound on this path; the commands go to the one the caller set,
            // which is still in place because draw_into_layer fails before binding its own.
            record_frame(list);
        }
    }
    // Has to follow the comparisons above. Swapping avoids a copy; the older bytes left in
    // frame_description are cleared by the next start.
    last_description.swap(frame_description);
    for (UploadBuffer* upload : {&vertex_upload(), &index_upload()}) {
        if (upload->mapped != nullptr) {
            upload->buffer->unmap();
            // The null pointer keeps the destructor from unmapping the buffer a second time.
            upload->mapped = nullptr;
        }
    }
    // Lets the next start pass its assert, and makes RenderGeometry drop draws that arrive between
    // frames.
    current_command_list = nullptr;
}

} // namespace quorixui

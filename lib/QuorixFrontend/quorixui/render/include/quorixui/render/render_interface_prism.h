// The UI engine's render interface on the render hardware interface: records the UI's geometry into
// the presentation command list, owns its shaders, pipelines, upload buffers and textures, and turns
// images handed over by other threads into textures when the engine asks for them.
//
// Sections: images from bytes; the render interface; its owner.
#pragma once

#include "facet/render_builders.h"
#include "facet/render_interface.h"
#include "trellis/render_interface.h"

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorixui {

// ---- Images from bytes ----------------------------------------------------------------------

// An image handed to the render interface under a source name, decoded on its first load.
struct ImageFromBytes {
    std::uint32_t kind = 0;   // 0 encoded file bytes (DDS or PNG), 1 raw 8-bit RGBA pixels
    std::uint32_t width = 0;  // kind 1 only
    std::uint32_t height = 0; // kind 1 only
    std::string source;
    std::vector<char> bytes;
};

// A texture decoded from encoded bytes, its upload recorded on the given command list.
struct DecodedImage {
    std::unique_ptr<facet::RenderTexture> texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes encoded image bytes into a texture and records its upload on `list`; the staging buffer
// it fills goes to `staging`, which the caller keeps until the list has executed. Nothing for data
// it cannot decode.
using ImageDecoder = std::function<std::optional<DecodedImage>(
    facet::RenderDevice* device, facet::RenderCommandList* list, const std::uint8_t* bytes, std::size_t size,
    std::unique_ptr<facet::RenderBuffer>& staging)>;

// The decoder of the renderer's texture cache (DDS and PNG) when the program links it; otherwise a
// decoder that refuses everything.
ImageDecoder texture_cache_image_decoder();

// ---- The render interface -------------------------------------------------------------------

struct RenderInterfaceOptions {
    // Presented frames whose GPU work may still run when the next frame begins (at least 1):
    // per-frame upload buffers are kept once per such frame, and retired objects live this many
    // frame begins before they are destroyed.
    std::uint32_t frames_in_flight = 2;
    // Decodes kind-0 images; empty means texture_cache_image_decoder().
    ImageDecoder decoder;
};

// Everything runs on the renderer's presentation thread inside the UI hooks, except
// queue_image_from_bytes, which any thread may call. The interface and device are not owned and
// must outlive this object; the device must be idle when it is destroyed.
class RmlRenderInterface_Prism_impl final : public trellis::RenderInterface {
public:
    static constexpr std::uint32_t VertexUploadInitialSize = 10240;
    static constexpr std::uint32_t IndexUploadInitialSize = 4096;
    static constexpr std::size_t ImageQueueCapacity = 1024;
    static constexpr std::uint32_t PushConstantSize = 72; // 4x4 matrix, then a translation
    static constexpr trellis::TextureHandle WhiteTexture = 0;
    static constexpr trellis::TextureHandle TransparentTexture = 1;

    RmlRenderInterface_Prism_impl(facet::RenderInterface* render_interface, facet::RenderDevice* device,
                                  RenderInterfaceOptions options = {});
    ~RmlRenderInterface_Prism_impl() override;
    RmlRenderInterface_Prism_impl(const RmlRenderInterface_Prism_impl&) = delete;
    RmlRenderInterface_Prism_impl& operator=(const RmlRenderInterface_Prism_impl&) = delete;

    // Frame begin: binds the UI pipeline on `list` (not owned, valid until end), sets the projection
    // for a width x height frame, destroys retired objects whose frame has finished and maps the
    // upload buffers. With multisampling the UI target is (re)made for the size.
    void start(facet::RenderCommandList* list, int width, int height);
    // Frame end: with multisampling clears the UI target, draws the frame's geometry into it and
    // resolves it, then composites the resolved UI onto `framebuffer` (not owned). A frame whose
    // geometry is the previous frame's, byte for byte, leaves the resolved UI as it is and only
    // composites it. Always unmaps the upload buffers.
    void end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer);
    // Queues an encoded image under `source` for a later LoadTexture; any thread. A newer image
    // under the same name replaces the older one's bytes for every later load.
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes);

    // trellis::RenderInterface. Geometry may only be drawn between start and end.
    void RenderGeometry(trellis::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        trellis::TextureHandle texture, const trellis::Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(trellis::TextureHandle& texture_handle, trellis::Vector2i& texture_dimensions,
                     const std::string& source) override;
    bool GenerateTexture(trellis::TextureHandle& texture_handle, const std::uint8_t* source,
                         const trellis::Vector2i& source_dimensions) override;
    void ReleaseTexture(trellis::TextureHandle texture_handle) override;
    void SetTransform(const trellis::Matrix4f* transform) override;

    // Whether the UI is drawn with 8 samples into its own target (the device offers 8 samples for BGRA8).
    bool is_multisampled() const { return multisampling.sampleCount > 1; }
    // Frames that showed UI pixels kept from an earlier frame without drawing them again.
    std::uint64_t reused_frame_count() const { return reused_frames; }
    const std::array<float, 16>& get_projection() const { return projection; }
    const std::array<float, 16>& get_mvp() const { return mvp; }
    // Number of live textures, the reserved ones included once made.
    std::size_t texture_count() const { return textures.size(); }

private:
    struct TextureEntry {
        std::unique_ptr<facet::RenderTexture> texture;
        std::unique_ptr<facet::RenderDescriptorSet> set;
        bool shader_readable = false;
    };
    struct UploadBuffer {
        std::unique_ptr<facet::RenderBuffer> buffer;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
        std::uint8_t* mapped = nullptr;
        std::uint32_t kind = 0; // facet::RenderBufferFlag bits
    };
    // An opaque one-colour rectangle with whole-pixel edges, in frame pixels (the sides open at
    // right and bottom, as the pixels a draw of it covers).
    struct SolidRect {
        trellis::Colourb colour;
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    };
    // One draw or rectangle clear of the UI, as recorded on the command list. The buffers, texture
    // and set stay alive for the frame even when released within it (they are retired).
    struct UiCommand {
        bool is_clear = false;
        facet::RenderRect rect{};    // the clear's pixels, or the draw's scissor
        facet::RenderColor colour{}; // the clear's colour
        facet::RenderBuffer* vertex_buffer = nullptr;
        std::uint32_t vertex_offset = 0, vertex_bytes = 0;
        facet::RenderBuffer* index_buffer = nullptr;
        std::uint32_t index_offset = 0, index_count = 0;
        facet::RenderTexture* barrier_texture = nullptr; // made shader-readable before this draw
        facet::RenderDescriptorSet* set = nullptr;
        trellis::TextureHandle texture_handle = 0;
        std::array<float, 18> constants{}; // the matrix, then the translation
    };
    // An object kept alive until the frame that may use it has finished.
    struct Retired {
        std::uint64_t frame = 0;
        std::shared_ptr<void> object;
    };

    // Keeps `object` (a facet object, its deleter kept) until the frames that may use it finished.
    void retire(std::shared_ptr<void> object);
    void destroy_finished_objects();
    bool upload_pixels(trellis::TextureHandle handle, const std::uint8_t* pixels, std::uint32_t width,
                       std::uint32_t height);
    void ensure_reserved_texture(trellis::TextureHandle handle);
    bool submit_copy_list_and_wait();
    void insert_texture(trellis::TextureHandle handle, std::unique_ptr<facet::RenderTexture> texture);
    std::uint32_t append(UploadBuffer& upload, const void* bytes, std::uint32_t size);
    // An untextured draw that is one opaque colour over an axis-aligned rectangle with whole-pixel
    // edges and no transform: the software rasteriser shades a full-screen quad like that for
    // several milliseconds, where clearing the same pixels writes the same bytes in a fraction.
    std::optional<SolidRect> solid_rect(const trellis::Vertex* vertices, int num_vertices, const int* indices,
                                        int num_indices, const trellis::Vector2f& translation) const;
    // The clear of the rectangle within the frame and the scissor region; nothing when that is empty.
    std::optional<UiCommand> solid_rect_clear(const SolidRect& solid) const;
    // Keeps a draw or clear for frame end and adds it, with the draw's vertex and index bytes, to the
    // frame's description.
    void submit(const UiCommand& command, const void* vertices, std::uint32_t vertex_bytes, const void* indices,
                std::uint32_t index_bytes);
    void record(facet::RenderCommandList* list, const UiCommand& command) const;
    // Records every kept command of the frame, in order, onto the bound framebuffer.
    void record_frame(facet::RenderCommandList* list) const;
    // Clears the UI target and records the frame's kept commands into it, then resolves it.
    void draw_into_target(facet::RenderCommandList* list);
    // Whether the frame's first command clears all of it (to an opaque colour, as every clear is).
    bool covers_frame() const;
    // Without multisampling: draw_into_layer records the frame's commands into the single-sample
    // layer, made for the frame's size when it has another (false, with nothing recorded, when it
    // cannot be made); copy_layer copies the layer onto the frame's colour texture, leaving that
    // in the colour-write layout with `framebuffer` bound.
    bool layer_fits() const {
        return layer_texture != nullptr && layer_width == window_width && layer_height == window_height;
    }
    bool draw_into_layer(facet::RenderCommandList* list);
    void copy_layer(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer,
                    facet::RenderTexture* frame_texture);
    void rebuild_msaa_targets(std::uint32_t width, std::uint32_t height);
    // A single-sample 2D texture of one mip level.
    static facet::RenderTextureDesc texture_desc(std::uint32_t width, std::uint32_t height, facet::RenderFormat format,
                                                 std::uint32_t flags);
    void update_mvp();
    UploadBuffer& vertex_upload() { return vertex_uploads[frame_slot]; }
    UploadBuffer& index_upload() { return index_uploads[frame_slot]; }

    facet::RenderInterface* interface;
    facet::RenderDevice* device;
    RenderInterfaceOptions options;
    struct {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
    } scissor_rect;
    std::uint32_t window_width = 0;
    std::uint32_t window_height = 0;
    facet::RenderMultisampling multisampling;
    std::array<float, 16> projection;
    std::array<float, 16> transform;
    std::array<float, 16> mvp;
    std::unordered_map<trellis::TextureHandle, TextureEntry> textures;
    trellis::TextureHandle next_texture_handle = 2;
    std::vector<UploadBuffer> vertex_uploads; // one per frame in flight
    std::vector<UploadBuffer> index_uploads;
    std::uint32_t frame_slot = 0;
    std::unique_ptr<facet::RenderSampler> linear_sampler;
    std::unique_ptr<facet::RenderShader> vertex_shader;
    std::unique_ptr<facet::RenderShader> pixel_shader;
    facet::RenderDescriptorSetBuilder sampler_set_builder;
    std::unique_ptr<facet::RenderDescriptorSet> sampler_set;
    facet::RenderDescriptorSetBuilder texture_set_builder;
    std::unique_ptr<facet::RenderPipelineLayout> pipeline_layout;
    std::unique_ptr<facet::RenderPipeline> pipeline;
    std::unique_ptr<facet::RenderPipeline> msaa_pipeline;
    std::unique_ptr<facet::RenderPipeline> composite_pipeline; // premultiplied blending of the resolved UI
    std::unique_ptr<facet::RenderTexture> msaa_color_target;
    std::unique_ptr<facet::RenderTexture> msaa_resolve_texture;
    std::unique_ptr<facet::RenderFramebuffer> msaa_framebuffer;
    std::unique_ptr<facet::RenderDescriptorSet> resolve_set;
    std::unique_ptr<facet::RenderBuffer> screen_triangle_buffer;
    std::unique_ptr<facet::RenderCommandQueue> copy_queue;
    std::unique_ptr<facet::RenderCommandList> copy_command_list;
    std::unique_ptr<facet::RenderCommandFence> copy_fence;
    std::unique_ptr<facet::RenderBuffer> texture_upload_buffer;
    std::uint64_t texture_upload_capacity = 0;
    std::uint32_t texture_descriptor_index = 0;
    facet::RenderInputSlot input_slot;
    facet::RenderCommandList* current_command_list = nullptr;
    bool scissor_enabled = false;
    std::uint64_t frame_number = 0; // frame begins so far
    std::vector<Retired> stale_resources;
    // This frame's commands, kept until frame end, and what they draw: every command's values and
    // bytes, in order. The same for the last frame, what the resolved UI holds (with multisampling;
    // nothing valid until a frame is drawn into it, and again after the targets are rebuilt) and
    // what the layer holds (without).
    std::vector<UiCommand> frame_commands;
    std::vector<std::uint8_t> frame_description;
    bool frame_makes_textures_readable = false;
    std::vector<std::uint8_t> last_description;
    std::vector<std::uint8_t> resolved_description;
    bool resolved_valid = false;
    std::vector<std::uint8_t> layer_description;
    std::unique_ptr<facet::RenderTexture> layer_texture;
    std::unique_ptr<facet::RenderFramebuffer> layer_framebuffer;
    std::uint32_t layer_width = 0;
    std::uint32_t layer_height = 0;
    std::uint64_t reused_frames = 0;
    moodycamel::ConcurrentQueue<ImageFromBytes> image_queue;
    std::unordered_map<std::string, ImageFromBytes> images;
};

// ---- The owner ------------------------------------------------------------------------------

// Holds one render interface or none, for the UI state. Presentation thread only, except
// queue_image_from_bytes (any thread, while an interface is held).
class RmlRenderInterface_Prism {
public:
    RmlRenderInterface_Prism() = default;
    ~RmlRenderInterface_Prism();
    RmlRenderInterface_Prism(const RmlRenderInterface_Prism&) = delete;
    RmlRenderInterface_Prism& operator=(const RmlRenderInterface_Prism&) = delete;

    // Creates a new interface on `render_interface` and `device` (neither owned), replacing any held one.
    void init(facet::RenderInterface* render_interface, facet::RenderDevice* device,
              RenderInterfaceOptions options = {});
    // Deletes the held interface.
    void reset();
    // The interface to install with the UI engine; null when none is held.
    trellis::RenderInterface* get_rml_interface();
    RmlRenderInterface_Prism_impl* get() { return impl.get(); }

    // Frame begin and end of the held interface; nothing when none is held.
    void start(facet::RenderCommandList* list, int width, int height);
    void end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer);
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes);

private:
    std::unique_ptr<RmlRenderInterface_Prism_impl> impl;
};

} // namespace quorixui

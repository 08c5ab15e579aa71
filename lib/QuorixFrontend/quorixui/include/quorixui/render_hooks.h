// The UI's side of the renderer's hook contract, and the seam to the UI's own renderer.
//
// Contract: the renderer calls the three hooks on its presentation thread. `init` runs once, after the
// render device exists and before the render workers start, with the render interface and device, which
// stay valid until `deinit` returns. `draw` runs once per presented frame, after the VI image was drawn
// into the acquired swap-chain image (BGRA8) and before the present, with the presentation command list
// recording and that image's framebuffer bound; the UI records its drawing into that list and leaves the
// framebuffer bound. `deinit` runs while the device still exists, when the renderer ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace facet {
class RenderCommandList;
class RenderDevice;
class RenderFramebuffer;
class RenderInterface;
} // namespace facet

namespace trellis {
class RenderInterface;
}

namespace quorixui {

// Stores init_ui, draw_ui and shutdown_ui as the hooks the renderer reads (Prism::getRenderHookInit and
// its siblings). Call before the renderer starts.
void set_render_hooks();

// What the frame loop needs of the UI's renderer: the engine's render interface, a frame bracket around
// the engine's drawing, and the upload queue of encoded images. Presentation thread only.
class UiRenderer {
public:
    virtual ~UiRenderer() = default;
    // The interface the engine draws through (owned by this object).
    virtual trellis::RenderInterface* get_render_interface() = 0;
    // Starts recording a frame of `width` x `height` pixels into `list`.
    virtual void start(facet::RenderCommandList* list, int width, int height) = 0;
    // Ends the frame; the drawing lands in `framebuffer`.
    virtual void end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) = 0;
    // Hands an encoded image to the upload queue under `source`; a newer image under the same name
    // replaces the older one.
    virtual void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) = 0;
};

// Makes the UI's renderer for a device; null when it cannot.
using UiRendererFactory = std::unique_ptr<UiRenderer> (*)(facet::RenderInterface* interface,
                                                          facet::RenderDevice* device);
// Replaces the factory init_ui uses (null: the built-in one over the render hardware interface).
// Call before init_ui.
void set_ui_renderer_factory(UiRendererFactory factory);

} // namespace quorixui

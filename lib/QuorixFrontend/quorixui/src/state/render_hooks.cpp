// The hooks the renderer calls, and the default UI renderer over the render hardware interface.
#include "state/ui_state_internal.h"

#include "quorixui/render/render_hooks.h"
#include "quorixui/render/render_interface_prism.h"

namespace quorixui {
namespace {

// Adapts the owned RmlRenderInterface_Prism to UiRenderer by forwarding each call to it, so the
// interface it hands out is valid only while this object lives. The factory below builds the
// adapter, and set_render_hooks registers the functions that start, draw and shut down the UI.
class PrismUiRenderer final : public UiRenderer {
public:
    PrismUiRenderer(facet::RenderInterface* interface, facet::RenderDevice* device) { owner.init(interface, device); }
    trellis::RenderInterface* get_render_interface() override { return owner.get_rml_interface(); }
    void start(facet::RenderCommandList* list, int width, int height) override { owner.start(list, width, height); }
    void end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) override {
        owner.end(list, framebuffer);
    }
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        owner.queue_image_from_bytes(source, bytes);
    }

private:
    RmlRenderInterface_Prism owner;
};

} // namespace

void set_render_hooks() {
    Prism::setRenderHooks(&init_ui, &draw_ui, &shutdown_ui);
}

std::unique_ptr<UiRenderer> make_default_ui_renderer(facet::RenderInterface* interface, facet::RenderDevice* device) {
    if (!interface || !device)
        return nullptr;
    auto renderer = std::make_unique<PrismUiRenderer>(interface, device);
    // The constructor has no result to report, so a null render interface after init is what marks
    // a failed setup; the unique_ptr then destroys the renderer on return.
    if (!renderer->get_render_interface())
        return nullptr;
    return renderer;
}

} // namespace quorixui

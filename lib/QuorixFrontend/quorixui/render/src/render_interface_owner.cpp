// The owner that holds the UI state's render interface.
#include "quorixui/render/render_interface_prism.h"

namespace quorixui {

// Forwards calls to an implementation object that exists from init until reset; without it start,
// end and queue_image_from_bytes do nothing and get_rml_interface returns null.
RmlRenderInterface_Prism::~RmlRenderInterface_Prism() = default;

void RmlRenderInterface_Prism::init(facet::RenderInterface* render_interface, facet::RenderDevice* device,
                                    RenderInterfaceOptions options) {
    // The old implementation is destroyed before the new one is built, so the two do not exist
    // side by side; a pointer from get_rml_interface dangles from here on.
    impl.reset();
    impl = std::make_unique<RmlRenderInterface_Prism_impl>(render_interface, device, std::move(options));
}

void RmlRenderInterface_Prism::reset() {
    impl.reset();
}

trellis::RenderInterface* RmlRenderInterface_Prism::get_rml_interface() {
    return impl.get();
}

void RmlRenderInterface_Prism::start(facet::RenderCommandList* list, int width, int height) {
    if (impl)
        impl->start(list, width, height);
}

void RmlRenderInterface_Prism::end(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) {
    if (impl)
        impl->end(list, framebuffer);
}

void RmlRenderInterface_Prism::queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) {
    if (impl)
        impl->queue_image_from_bytes(source, bytes);
}

} // namespace quorixui

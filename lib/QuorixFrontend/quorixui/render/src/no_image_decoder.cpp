// Without the renderer's texture cache in the build no encoded image decodes.
#include "quorixui/render/render_interface_prism.h"

namespace quorixui {

ImageDecoder texture_cache_image_decoder() {
    return [](facet::RenderDevice*, facet::RenderCommandList*, const std::uint8_t*, std::size_t,
              std::unique_ptr<facet::RenderBuffer>&) -> std::optional<DecodedImage> { return std::nullopt; };
}

} // namespace quorixui

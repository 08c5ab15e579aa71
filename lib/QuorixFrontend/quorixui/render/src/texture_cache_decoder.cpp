// Kind-0 images decoded by the renderer's texture cache (DDS and PNG).
#include "quorixui/render/render_interface_prism.h"

#include "prism/textures/texture_cache.h"

namespace quorixui {

// Wraps the texture cache's byte loader as the callback LoadTexture runs while its copy list is
// open: staging goes back through the reference so the caller can hold it until the copy finishes,
// and a null texture becomes nullopt.
ImageDecoder texture_cache_image_decoder() {
    return [](facet::RenderDevice* device, facet::RenderCommandList* list, const std::uint8_t* bytes, std::size_t size,
              std::unique_ptr<facet::RenderBuffer>& staging) -> std::optional<DecodedImage> {
        std::unique_ptr<Prism::Texture> texture =
            Prism::TextureCache::loadTextureFromBytes(device, list, bytes, size, staging, "interface image");
        if (texture == nullptr || texture->texture == nullptr) {
            return std::nullopt;
        }
        return DecodedImage{std::move(texture->texture), texture->width, texture->height};
    };
}

} // namespace quorixui

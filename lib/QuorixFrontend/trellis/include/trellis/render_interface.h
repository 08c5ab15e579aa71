// The render interface the engine draws through: indexed geometry with a texture and translation,
// scissoring, texture loading and generation, and a transform. The application implements it.
#pragma once

#include "trellis/types.h"

#include <string>

namespace trellis {

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // Draws triangles; the vertices and indices are valid only during the call.
    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                TextureHandle texture, const Vector2f& translation) = 0;
    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
    // Loads the texture named by `source`; false when it cannot (the element then draws nothing).
    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions,
                             const std::string& source) = 0;
    // Makes a texture from tightly packed 8-bit RGBA pixels (straight alpha); false on failure.
    virtual bool GenerateTexture(TextureHandle& texture_handle, const std::uint8_t* source,
                                 const Vector2i& source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture_handle) = 0;
    // The transform applied to following geometry (row vectors, see Matrix4f), or none.
    virtual void SetTransform(const Matrix4f* transform) = 0;
};

} // namespace trellis

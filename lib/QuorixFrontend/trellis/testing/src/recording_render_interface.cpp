// The recording render interface of the tests.
#include "trellis_testing/recording_render_interface.h"

#include <algorithm>

namespace trellis_test {

// Stores render calls as plain data and works out where a recorded draw landed. Geometry is copied
// along with the current state, loading succeeds only for images the test has registered, and
// releasing a texture drops its pixels but leaves a trace in the log.
trellis::Rectanglef RecordedDraw::bounds() const {
    // The start values are inverted so that the first vertex replaces them. A draw without
    // vertices keeps them and reports a negative size.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& v : vertices) {
        x0 = std::min(x0, v.position.x + translation.x);
        y0 = std::min(y0, v.position.y + translation.y);
        x1 = std::max(x1, v.position.x + translation.x);
        y1 = std::max(y1, v.position.y + translation.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RecordingRenderInterface::RenderGeometry(trellis::Vertex* vertices, int num_vertices, int* indices,
                                              int num_indices, trellis::TextureHandle texture,
                                              const trellis::Vector2f& translation) {
    RecordedDraw d;
    // Copies the arrays, so the record stays valid after the caller reuses or frees its buffers.
    d.vertices.assign(vertices, vertices + num_vertices);
    d.indices.assign(indices, indices + num_indices);
    d.texture = texture;
    d.translation = translation;
    if (scissor_on_)
        d.scissor = scissor_;
    d.transform = transform_;
    draws.push_back(std::move(d));
}

bool RecordingRenderInterface::LoadTexture(trellis::TextureHandle& handle, trellis::Vector2i& dimensions,
                                           const std::string& source) {
    // Logged before the lookup, so failed requests are recorded too. On failure handle and
    // dimensions are left as they were.
    loaded_sources.push_back(source);
    const auto it = known_images.find(source);
    if (it == known_images.end())
        return false;
    handle = next_++;
    dimensions = it->second;
    return true;
}

bool RecordingRenderInterface::GenerateTexture(trellis::TextureHandle& handle, const std::uint8_t* source,
                                               const trellis::Vector2i& dimensions) {
    handle = next_++;
    // Four bytes per pixel: 8 x 4 pixels copy 128 bytes. The cast widens the product before it is
    // multiplied out.
    generated[handle].assign(source, source + static_cast<std::size_t>(dimensions.x) * dimensions.y * 4);
    generated_sizes[handle] = dimensions;
    return true;
}

void RecordingRenderInterface::ReleaseTexture(trellis::TextureHandle handle) {
    released.push_back(handle);
    // Handles from LoadTexture have no entry here, so erasing them does nothing.
    generated.erase(handle);
}

} // namespace trellis_test

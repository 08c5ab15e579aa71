// A render interface that records every call, for tests; textures are numbered from 100.
#pragma once

#include "trellis/trellis.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace trellis_test {

// Keeps what a test needs to know about rendering: a copy of each draw call together with the
// scissor and transform in force at that moment, and a log of texture traffic. The interface holds
// the current state between calls and stamps it on every new draw, so later state changes leave
// earlier records alone. Tests read the public containers directly and clear them as they need.
struct RecordedDraw {
    std::vector<trellis::Vertex> vertices;
    std::vector<int> indices;
    trellis::TextureHandle texture = 0;
    trellis::Vector2f translation;
    std::optional<trellis::Rectanglef> scissor; // set when scissoring was on
    // Kept beside the geometry and not applied by bounds().
    std::optional<trellis::Matrix4f> transform;
    // Bounds of the vertices after the translation.
    trellis::Rectanglef bounds() const;
};

class RecordingRenderInterface : public trellis::RenderInterface {
public:
    void RenderGeometry(trellis::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        trellis::TextureHandle texture, const trellis::Vector2f& translation) override;
    // Only the flag changes; the rectangle last set is kept and counts again once scissoring is
    // switched back on.
    void EnableScissorRegion(bool enable) override { scissor_on_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override {
        scissor_ = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                    static_cast<float>(height)};
    }
    bool LoadTexture(trellis::TextureHandle& handle, trellis::Vector2i& dimensions, const std::string& source) override;
    bool GenerateTexture(trellis::TextureHandle& handle, const std::uint8_t* source,
                         const trellis::Vector2i& dimensions) override;
    void ReleaseTexture(trellis::TextureHandle handle) override;
    void SetTransform(const trellis::Matrix4f* transform) override {
        // The matrix is copied, so the caller's pointer need not stay valid; null clears the
        // transform.
        transform_ = transform ? std::optional<trellis::Matrix4f>(*transform) : std::nullopt;
    }

    std::vector<RecordedDraw> draws;
    // Holds every source asked for, including those that failed to load.
    std::vector<std::string> loaded_sources;
    std::map<std::string, trellis::Vector2i> known_images;                 // sources LoadTexture succeeds for
    std::map<trellis::TextureHandle, std::vector<std::uint8_t>> generated; // live generated textures' pixels
    // Entries stay after a release, unlike those of the pixel map.
    std::map<trellis::TextureHandle, trellis::Vector2i> generated_sizes;
    std::vector<trellis::TextureHandle> released;

private:
    bool scissor_on_ = false;
    trellis::Rectanglef scissor_;
    std::optional<trellis::Matrix4f> transform_;
    // Loaded and generated textures share this counter, so their handles never coincide with each
    // other.
    trellis::TextureHandle next_ = 100;
};

} // namespace trellis_test

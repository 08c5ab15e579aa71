// Fonts through FreeType: faces by family, weight and style (variable fonts by named instance), sized
// handles with metrics, glyphs rasterised on demand into a shared RGBA atlas.
#pragma once

#include "trellis/render_interface.h"
#include "trellis/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trellis {

using FontHandle = int; // -1 for none

struct FontMetrics {
    float ascent = 0.0f;  // above the baseline, positive
    float descent = 0.0f; // below the baseline, positive
    float size = 0.0f;
};

struct GlyphInfo {
    float advance = 0.0f;
    int left = 0, top = 0;     // bitmap offset from the pen position (top: above the baseline)
    int width = 0, height = 0; // bitmap size; 0 for blank glyphs
    int page = -1;             // atlas page
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class FontEngine {
public:
    FontEngine();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    bool ok() const { return library_ != nullptr; }
    bool load_face(const std::string& path, bool fallback, const std::string& family);
    // A handle for the face that best fits; -1 when no face is loaded. The family falls back to the first
    // non-fallback face's when it is unknown.
    FontHandle get_handle(const std::string& family, int weight, bool italic, float size_px);
    const FontMetrics& metrics(FontHandle handle) const;
    // The glyph of a code point, from a fallback face when this one lacks it; rasterised on first use.
    const GlyphInfo& glyph(FontHandle handle, char32_t code_point);
    // Width of UTF-8 text with `letter_spacing` after every glyph.
    float string_width(FontHandle handle, std::string_view text, float letter_spacing);
    // The texture of an atlas page for the render interface, regenerated after new glyphs arrived.
    TextureHandle page_texture(int page, RenderInterface& render_interface);
    // Releases every atlas texture held for the render interface.
    void release_textures();

    // Names of the loaded faces as "family weight style", for diagnostics.
    std::vector<std::string> describe_faces() const;

private:
    struct Face;
    struct Sized;
    struct Page;
    bool add_face(const std::string& path, long index, bool fallback, const std::string& family);
    GlyphInfo rasterise(Sized& sized, char32_t code_point, bool& found);
    FontHandle sized_for(Face* face, float size_px);
    bool place(int width, int height, int& page, int& x, int& y);

    void* library_ = nullptr; // FT_Library
    std::vector<std::unique_ptr<Face>> faces_;
    std::vector<std::unique_ptr<Sized>> sized_;
    std::vector<std::unique_ptr<Page>> pages_;
    RenderInterface* textures_owner_ = nullptr;
};

} // namespace trellis

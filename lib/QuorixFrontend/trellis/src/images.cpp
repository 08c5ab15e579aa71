// Image elements: textures loaded through the render interface by source name, and SVG files
// rasterised with librsvg at their laid-out size.
#include "core.h"
#include "painter.h"
#include "trellis/element_document.h"
#include "trellis/elements.h"
#include "trellis/render_interface.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace trellis {

namespace {
// Gives image and SVG elements their size for layout and draws them, loading on first need from
// either GetIntrinsicDimensions or OnRender. A changed src drops the texture and the remembered
// outcome, so the next use loads again. Bitmap images get their texture straight from the render
// interface, while an SVG keeps its file's bytes and is drawn anew whenever its size in pixels
// changes. In both, a texture handle of 0 means there is none, and failed_ keeps a bad source from
// being read again on each call.
RenderInterface* render_interface_of(const Element& e) {
    if (Context* c = e.GetContext())
        return c->GetRenderInterface();
    return core().render_interface;
}

// Without a src the result is empty, which the loaders treat as nothing to load. Outside a
// document the attribute is used as written.
std::string resolved_source(const Element& e) {
    const std::string* src = e.GetAttribute("src");
    if (!src)
        return {};
    const ElementDocument* d = e.GetOwnerDocument();
    return d ? d->ResolvePath(*src) : *src;
}
} // namespace

ElementImage::~ElementImage() {
    release();
    // The shared set holds plain pointers that ReleaseTexture walks, so an image must leave it
    // before it is gone.
    core().images.erase(this);
}

void ElementImage::release() {
    if (texture_ != 0) {
        if (RenderInterface* ri = render_interface_of(*this))
            ri->ReleaseTexture(texture_);
    }
    texture_ = 0;
    loaded_ = false;
    // Clearing the failure as well is what gives a new src a chance to load.
    failed_ = false;
}

void ElementImage::OnAttributeChange(const std::vector<std::string>& changed) {
    for (const auto& name : changed) {
        if (name == "src") {
            release();
            // From its first src on, the image can be found by ReleaseTexture.
            core().images.insert(this);
            DirtyLayout();
        }
    }
}

bool ElementImage::load() {
    // A remembered failure returns false here, so a missing texture is asked for once and not on
    // every layout and frame.
    if (loaded_ || failed_)
        return loaded_;
    RenderInterface* ri = render_interface_of(*this);
    const std::string source = resolved_source(*this);
    // A missing render interface or source is not recorded as a failure, so a later call tries
    // again.
    if (!ri || source.empty())
        return false;
    TextureHandle handle = 0;
    Vector2i size;
    if (!ri->LoadTexture(handle, size, source)) {
        failed_ = true;
        return false;
    }
    texture_ = handle;
    texture_size_ = size;
    loaded_ = true;
    return true;
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dimensions) {
    if (!load()) {
        // An image that cannot be loaded takes no room.
        dimensions = {0, 0};
        return true;
    }
    dimensions = {static_cast<float>(texture_size_.x), static_cast<float>(texture_size_.y)};
    return true;
}

void ElementImage::OnRender(Painter& painter) {
    if (!load())
        return;
    painter.draw_image(*this, texture_, GetComputedValues().image_color);
}

// Makes each image whose src equals the given name give up its texture. The attribute is compared
// as written, before any path is resolved. True means that some image uses the name, even if its
// texture was never loaded.
bool ReleaseTexture(const std::string& source) {
    bool any = false;
    for (ElementImage* image : core().images) {
        const std::string* src = image->GetAttribute("src");
        if (!src || *src != source)
            continue;
        // Loading again on next use picks up new bytes registered under the same name.
        image->SetAttribute("src", source);
        any = true;
    }
    return any;
}

ElementSvg::~ElementSvg() {
    release_texture();
}

void ElementSvg::release_texture() {
    if (texture_ != 0) {
        if (RenderInterface* ri = render_interface_of(*this))
            ri->ReleaseTexture(texture_);
    }
    texture_ = 0;
    // The size goes with the texture, since OnRender compares it to decide whether to draw the SVG
    // again.
    texture_size_ = {};
}

void ElementSvg::OnAttributeChange(const std::vector<std::string>& changed) {
    for (const auto& name : changed) {
        if (name == "src") {
            release_texture();
            // The file's bytes, the parsed state and the texture all belong to the old src, so
            // they are dropped together.
            document_loaded_ = false;
            failed_ = false;
            svg_data_.clear();
            DirtyLayout();
        }
    }
}

// Reads and parses the file once to learn whether it is valid and how large it is. The parsed
// handle is let go, but svg_data_ stays, because OnRender parses it again for each new size.
bool ElementSvg::load_document() {
    if (document_loaded_ || failed_)
        return document_loaded_;
    const std::string path = resolved_source(*this);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // Streaming an empty file inserts no characters and sets the failbit, so an empty SVG is
    // reported as unreadable too.
    if (path.empty() || !file || !(contents << file.rdbuf())) {
        failed_ = true;
        std::fprintf(stderr, "[trellis] cannot read svg '%s'\n", path.c_str());
        return false;
    }
    svg_data_ = contents.str();
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg_data_.data()), svg_data_.size(), &error);
    if (!handle) {
        if (error)
            g_error_free(error);
        failed_ = true;
        std::fprintf(stderr, "[trellis] invalid svg '%s'\n", path.c_str());
        return false;
    }
    gdouble w = 0, h = 0;
    // This fails for a document without a size that converts to pixels, for example one given in
    // percentages. The extent of the whole drawing, laid out in a 100 by 100 viewport, is used
    // instead.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        RsvgRectangle viewport{0, 0, 100, 100}, ink{}, logical{};
        if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr)) {
            w = logical.width;
            h = logical.height;
        }
    }
    g_object_unref(handle);
    intrinsic_ = {static_cast<float>(w), static_cast<float>(h)};
    document_loaded_ = true;
    return true;
}

bool ElementSvg::GetIntrinsicDimensions(Vector2f& dimensions) {
    dimensions = load_document() ? intrinsic_ : Vector2f{0, 0};
    return true;
}

void ElementSvg::OnRender(Painter& painter) {
    if (!load_document())
        return;
    const Vector2f size = GetBox().GetSize(BoxArea::Content);
    // Rounding up keeps a partly covered last pixel: a width of 20.3 gives 21.
    const Vector2i pixels{static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y))};
    // An empty box has nothing to draw, and the upper limit holds the pixel buffer below to 8192 x
    // 8192 x 4 bytes, 256 MiB.
    if (pixels.x <= 0 || pixels.y <= 0 || pixels.x > 8192 || pixels.y > 8192)
        return;
    if (texture_ == 0 || texture_size_ != pixels) {
        release_texture();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.x, pixels.y);
        cairo_t* cr = cairo_create(surface);
        // One error variable can serve both calls: rendering runs only if parsing succeeded, and
        // then the error is still null, as GLib requires.
        GError* error = nullptr;
        RsvgHandle* handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg_data_.data()), svg_data_.size(), &error);
        bool ok = false;
        if (handle) {
            const RsvgRectangle viewport{0, 0, static_cast<double>(pixels.x), static_cast<double>(pixels.y)};
            ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
            g_object_unref(handle);
        }
        if (error)
            g_error_free(error);
        cairo_destroy(cr);
        // Cairo wants pending drawing flushed before the pixels are read directly.
        cairo_surface_flush(surface);
        if (ok) {
            // Cairo holds premultiplied BGRA in native-endian words; the render interface takes straight RGBA.
            const unsigned char* data = cairo_image_surface_get_data(surface);
            // Cairo may pad its rows, so source rows are stepped by stride, while the output is
            // packed at four bytes per pixel.
            const int stride = cairo_image_surface_get_stride(surface);
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels.x) * pixels.y * 4);
            for (int y = 0; y < pixels.y; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = 0; x < pixels.x; ++x) {
                    const std::uint32_t p = row[x];
                    const std::uint32_t a = p >> 24;
                    std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * pixels.x + x) * 4];
                    auto straight = [&](std::uint32_t c) {
                        // Divides the alpha back out, rounding to nearest: a stored 64 at alpha
                        // 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 instead of a
                        // division by zero, and the cap keeps the result within a byte.
                        return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0);
                    };
                    out[0] = straight((p >> 16) & 0xFF);
                    out[1] = straight((p >> 8) & 0xFF);
                    out[2] = straight(p & 0xFF);
                    out[3] = static_cast<std::uint8_t>(a);
                }
            }
            TextureHandle handle_out = 0;
            // If no texture can be made, texture_ stays 0, nothing is drawn and the next render
            // tries again.
            if (painter.render_interface().GenerateTexture(handle_out, rgba.data(), pixels)) {
                texture_ = handle_out;
                texture_size_ = pixels;
            }
        }
        // The pixel data belongs to the surface, so this comes after the copy.
        cairo_surface_destroy(surface);
        if (!ok) {
            failed_ = true;
            return;
        }
    }
    if (texture_ != 0)
        painter.draw_image(*this, texture_, GetComputedValues().image_color);
}

} // namespace trellis

// Painting: walks shown documents and draws backgrounds, borders, text and images through the render
// interface, with opacity, transforms and overflow clipping.
#pragma once

#include "trellis/context.h"
#include "trellis/render_interface.h"

#include <optional>
#include <vector>

namespace trellis {

class ElementText;

class Painter {
public:
    Painter(Context& context, RenderInterface& render_interface);
    void paint_document(ElementDocument& document);
    // Leaves the render interface without scissor and transform.
    void finish();

    // For element kinds drawing their own content.
    void draw_text(ElementText& text);
    void draw_image(Element& element, TextureHandle texture, Colourb tint);
    // A filled rectangle in context pixels, faded by the current opacity.
    void draw_rectangle(Rectanglef rectangle, Colourb colour);
    RenderInterface& render_interface() { return ri_; }
    float opacity() const { return opacity_; }
    Context& context() { return context_; }

private:
    void paint(Element& e);
    void paint_box(Element& e);
    void apply_clip();
    void apply_transform();
    void draw(std::vector<Vertex>& vertices, std::vector<int>& indices, TextureHandle texture, Vector2f translation = {});

    Context& context_;
    RenderInterface& ri_;
    float opacity_ = 1.0f;
    std::optional<Rectanglef> clip_;
    std::optional<Rectanglef> applied_clip_;
    bool clip_state_known_ = false;
    std::optional<Matrix4f> transform_;
    std::optional<Matrix4f> applied_transform_;
    bool transform_state_known_ = false;
    Element* overlay_ = nullptr; // the open drop-down list, painted after its document
};

} // namespace trellis

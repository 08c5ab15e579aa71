// Painting: walks shown documents and draws backgrounds, borders, text and images through the render
// interface, with opacity, transforms and overflow clipping.
#pragma once

#include "trellis/context.h"
#include "trellis/render_interface.h"

#include <optional>
#include <vector>

namespace trellis {

class ElementText;

// One draw of a document's painting, as it went to the render interface.
struct PaintCommand {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    TextureHandle texture = 0;
    int font_page = -1; // >= 0: the texture of this font page, looked up when replayed (pages are regenerated)
    Vector2f translation;
    std::optional<Rectanglef> clip;
    std::optional<Matrix4f> transform;
};

// A document's last painting: replayed as it is while the document's tree has not changed (no style,
// layout, text, scroll or size change), so that such a frame costs no walk of the tree.
struct PaintCache {
    RenderInterface* owner = nullptr; // the render interface the textures belong to
    std::vector<PaintCommand> commands;
};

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
    void paint_tree(ElementDocument& document);
    void paint(Element& e);
    void paint_box(Element& e);
    void apply_clip();
    void apply_transform();
    // Sends geometry to the render interface (and records it while a document's painting is recorded); the
    // vectors may be moved from.
    void draw(std::vector<Vertex>& vertices, std::vector<int>& indices, TextureHandle texture,
              Vector2f translation = {}, int font_page = -1);
    void replay(const PaintCache& cache);

    Context& context_;
    RenderInterface& ri_;
    float opacity_ = 1.0f;
    std::optional<Rectanglef> clip_;
    std::optional<Rectanglef> applied_clip_;
    bool clip_state_known_ = false;
    std::optional<Matrix4f> transform_;
    std::optional<Matrix4f> applied_transform_;
    bool transform_state_known_ = false;
    Element* overlay_ = nullptr;      // the open drop-down list, painted after its document
    PaintCache* recording_ = nullptr; // the cache this painting is recorded into
};

} // namespace trellis

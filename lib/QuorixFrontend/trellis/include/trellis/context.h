// A context: a set of documents drawn over one render target of a given size and dp ratio.
#pragma once

#include "trellis/element_document.h"
#include "trellis/types.h"

#include <memory>
#include <string>
#include <vector>

namespace trellis {

class RenderInterface;

class Context {
public:
    // `render_interface` (not owned) overrides the global one for this context; null uses the global one.
    Context(std::string name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& GetName() const { return name_; }
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    // Pixels per dp; lengths in dp scale by it.
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }

    // Creates a hidden, empty document whose root element is made by the instancer for `instancer_name`
    // (an ElementDocument subclass, or a plain document), then runs the document-created hooks.
    ElementDocument* CreateDocument(const std::string& instancer_name = "body");
    // Destroys a document of this context.
    void UnloadDocument(ElementDocument* document);
    int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
    // Documents in drawing order (last on top).
    ElementDocument* GetDocument(int index) const;
    ElementDocument* GetDocument(std::string_view id) const;

    // Restyles and lays out shown documents whose tree changed and advances smooth scrolling.
    bool Update();
    // Draws every shown document, bottom to top, through the render interface. False without one.
    bool Render();

    Element* GetFocusElement() const { return focus_; }
    // Engine internal: moves focus (Element::Focus / Blur), updating the focus pseudo-class.
    void set_focus(Element* element);
    // Engine internal: an element is being destroyed.
    void forget(Element* element);

    // The mouse position used by wheel scrolling; input handling reports it.
    void SetMousePosition(Vector2f position) { mouse_ = position; }
    Vector2f GetMousePosition() const { return mouse_; }
    // Scrolls the innermost scrollable element under the mouse by `delta_y` wheel steps; true when one scrolled.
    bool ProcessMouseWheel(float delta_y);
    // The topmost element under the point that is visible and not pointer-events: none; null when none.
    Element* GetElementAtPoint(Vector2f point) const;

    RenderInterface* GetRenderInterface() const;
    void PullToFront(ElementDocument* document);

private:
    std::string name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.0f;
    RenderInterface* render_interface_;
    std::vector<std::unique_ptr<ElementDocument>> documents_;
    Element* focus_ = nullptr;
    Vector2f mouse_;
    std::int64_t last_update_ns_ = 0;
};

} // namespace trellis

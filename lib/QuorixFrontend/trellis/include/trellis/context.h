// A context: a set of documents drawn over one render target of a given size and dp ratio.
#pragma once

#include "trellis/element_document.h"
#include "trellis/input.h"
#include "trellis/types.h"

#include <memory>
#include <string>
#include <vector>

namespace trellis {

class ElementFormControlSelect;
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

    // Restyles and lays out shown documents whose tree changed and advances smooth scrolling. Only the
    // elements whose style may have changed (and their subtrees) are restyled.
    bool Update();
    // How many elements the last Update computed the style of.
    std::size_t GetLastRestyleCount() const { return last_restyle_count_; }
    // Draws every shown document, bottom to top, through the render interface. False without one.
    bool Render();

    Element* GetFocusElement() const { return focus_; }
    // Engine internal: moves focus (Element::Focus / Blur), updating the focus pseudo-class.
    void set_focus(Element* element);
    // Engine internal: an element is being destroyed.
    void forget(Element* element);

    // ---- Input (UI thread) ----
    // Each returns true when the input was not consumed (the wheel excepted): no element was there to take
    // it, or no listener or default action stopped its event. Mouse positions are context pixels; buttons are 0 left, 1
    // right, 2 middle, then further buttons; modifier states are Input::KeyModifier bits.
    //
    // Moving the mouse updates the hover chain (the element under it and its ancestors carry the hover
    // pseudo-class); every element that leaves the chain hears mouseout and every one that joins it
    // mouseover (innermost first, the leaving ones before the joining ones), then mousemove goes out. While
    // the left button holds a drag source (an element or ancestor with drag: drag, drag-drop or clone), a
    // move of drag_threshold pixels or more from the press sends dragstart and drag, later moves drag, and
    // the release dragend instead of click.
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    // The left button focuses the nearest element of the pressed chain that can take focus (blurring the
    // old one; nothing focusable blurs it), sets the active pseudo-class on the chain, then sends mousedown.
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    // Sends mouseup; for the left button also click to the nearest common ancestor of the pressed and the
    // released element (none after a drag), or dragend to the drag source.
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    // Sends mousescroll ("wheel_delta_y") to the hovered element; unless a listener stopped it, scrolls the
    // innermost scrollable element under the mouse by `delta_y` wheel steps (positive: down). True when an
    // element scrolled.
    bool ProcessMouseWheel(float delta_y, int key_modifier_state = 0);
    // The mouse left the window: the hover chain is cleared, each of its elements hearing mouseout.
    void ProcessMouseLeave();
    // Sends keydown / keyup ("key_identifier", "ctrl_key", "shift_key", "alt_key", "meta_key") to the focused
    // element, or to the topmost shown document when nothing is focused. A keydown of Return, keypad Enter
    // or Space that no listener stopped and that is not a `repeat` (a key held down) then clicks the focused
    // element (text fields excepted); it carries the active pseudo-class with its ancestors until that key
    // goes up, focus moves or a mouse button goes down.
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state, bool repeat = false);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    // Sends textinput ("text", UTF-8) to the focused element; text fields insert it. False when it was used.
    bool ProcessTextInput(std::string_view text);

    static constexpr float drag_threshold = 3.0f; // pixels the mouse moves with the button held before a drag

    // The mouse position used by hovering and wheel scrolling; mouse moves set it.
    void SetMousePosition(Vector2f position) { mouse_ = position; }
    Vector2f GetMousePosition() const { return mouse_; }
    // The element under the mouse after the last input; null when none.
    Element* GetHoverElement() const { return hover_; }
    // The topmost element under the point that is visible and not pointer-events: none; null when none.
    // An open drop-down list is tested first.
    Element* GetElementAtPoint(Vector2f point) const;

    // Engine internal: the select whose drop-down list is open (one at a time), or null.
    void set_open_select(ElementFormControlSelect* select);
    ElementFormControlSelect* open_select() const { return open_select_; }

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
    void update_hover();
    void end_key_press();
    Dictionary mouse_parameters(int button, int key_modifier_state) const;

    Element* hover_ = nullptr;
    std::vector<Element*> hover_chain_;  // hover_ and its ancestors, each with the hover pseudo-class
    std::vector<Element*> active_chain_; // the pressed chain, with the active pseudo-class
    Element* press_ = nullptr;           // element the left button went down on
    Element* drag_ = nullptr;            // drag source of the held left button
    bool dragging_ = false;              // the drag passed its threshold
    Vector2f press_position_;
    unsigned buttons_held_ = 0;                              // bit per button index below 32
    Input::KeyIdentifier key_press_key_ = Input::KI_UNKNOWN; // the key whose click holds the active chain
    ElementFormControlSelect* open_select_ = nullptr;
    std::int64_t last_update_ns_ = 0;
    std::size_t last_restyle_count_ = 0;
};

} // namespace trellis

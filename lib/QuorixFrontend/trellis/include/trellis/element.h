// The element: a node of the UI tree with attributes, classes, pseudo-classes, local properties, a computed
// style, a laid-out box and event listeners.
//
// Sections: identity and attributes; tree; properties; markup; geometry and scrolling; focus and events;
// hooks for derived element kinds.
#pragma once

#include "trellis/computed_values.h"
#include "trellis/event.h"
#include "trellis/property.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trellis {

class Context;
class Element;
class ElementDocument;
class ElementText;
class Painter;
using ElementPtr = std::unique_ptr<Element>;
using ElementAttributes = std::map<std::string, std::string>;

// A reference to an element that reads null once the element is destroyed. Input handling keeps these
// across listener calls, which may destroy any part of the tree.
class ElementHandle {
public:
    ElementHandle() = default;
    Element* get() const { return cell_ ? *cell_ : nullptr; }

private:
    friend class Element;
    explicit ElementHandle(std::shared_ptr<Element*> cell) : cell_(std::move(cell)) {}
    std::shared_ptr<Element*> cell_;
};

enum class ScrollAlignment { Start, Center, End, Nearest };
enum class ScrollBehavior { Auto, Smooth, Instant };
struct ScrollIntoViewOptions {
    ScrollAlignment vertical = ScrollAlignment::Start;
    ScrollAlignment horizontal = ScrollAlignment::Nearest;
    ScrollBehavior behavior = ScrollBehavior::Instant;
};

// One line's piece of a text node after layout, positioned from the text node's own offset.
struct TextFragment {
    std::string text;  // UTF-8, already transformed (uppercase and so on)
    Vector2f position; // left end of the baseline
    float width = 0.0f;
};

class Element {
public:
    explicit Element(std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // ---- Identity and attributes ----
    const std::string& GetTagName() const { return tag_; }
    const std::string& GetId() const { return id_; }
    void SetId(const std::string& id) { SetAttribute("id", id); }
    // Sets an attribute; "id", "class" and "style" also update the id, class list and local properties.
    void SetAttribute(const std::string& name, const std::string& value);
    // Sets an attribute to "" (true) or removes it (false), as boolean attributes like "disabled" work.
    void SetAttribute(const std::string& name, bool value);
    void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value)); }
    void RemoveAttribute(const std::string& name);
    bool HasAttribute(const std::string& name) const { return attributes_.count(name) != 0; }
    // The attribute's value, or null when it is not set.
    const std::string* GetAttribute(const std::string& name) const;
    const ElementAttributes& GetAttributes() const { return attributes_; }
    void SetClass(const std::string& name, bool enabled);
    bool IsClassSet(std::string_view name) const;
    void SetClassNames(const std::string& names) { SetAttribute("class", names); }
    // Pseudo-classes are states such as hover, active, focus and checked; "disabled" also follows the attribute.
    void SetPseudoClass(std::string_view name, bool enabled);
    bool IsPseudoClassSet(std::string_view name) const;

    // ---- Tree ----
    // Appends a child; a non-DOM child (scrollbars and other internals) is not listed by GetChild or markup.
    // Returns the child, now owned by this element; null for a null child.
    Element* AppendChild(ElementPtr child, bool dom_element = true);
    // Inserts before `adjacent` (a child of this element), or appends when it is null or not a child.
    Element* InsertBefore(ElementPtr child, Element* adjacent);
    // Detaches a child and hands it back; null when `child` is not a child of this element.
    ElementPtr RemoveChild(Element* child);
    // Number of children; DOM children only unless `include_non_dom`.
    int GetNumChildren(bool include_non_dom = false) const;
    // A child by index (DOM children first, then the non-DOM ones); null when out of range.
    Element* GetChild(int index) const;
    Element* GetParentNode() const { return parent_; }
    // The document this element is in, or null while it is detached.
    ElementDocument* GetOwnerDocument() const;
    Context* GetContext() const;
    // First element of this subtree (this element included) with the id; null when none.
    Element* GetElementById(std::string_view id);
    void GetElementsByTagName(std::vector<Element*>& out, std::string_view tag);
    // Whether this element is a text node (the children markup text becomes).
    virtual bool IsTextNode() const { return false; }

    // ---- Properties ----
    // Sets a local property, which overrides every sheet rule. False for an invalid id.
    bool SetProperty(PropertyId id, const Property& property);
    // Parses and sets a property or shorthand from text ("margin", "4dp 8dp"); false when it does not parse.
    bool SetProperty(std::string_view name, std::string_view value);
    void RemoveProperty(PropertyId id);
    bool RemoveProperty(std::string_view name);
    // The local value set on this element, or null.
    const Property* GetLocalProperty(PropertyId id) const;
    const std::map<PropertyId, Property>& GetLocalProperties() const { return local_; }
    // The cascaded value (local, sheet or inherited) after the last style update; null when the default applies.
    const Property* GetProperty(PropertyId id) const;
    // The computed style after the last style update of the owner document (Context::Update).
    const ComputedValues& GetComputedValues() const { return computed_; }

    // ---- Markup ----
    // Replaces the children with elements parsed from markup: text, <br/>, elements with attributes
    // and the entities &quot; &amp; &lt; &gt; &apos; &#N;. Never fails: malformed markup is read leniently.
    void SetInnerRML(std::string_view markup);
    // The children as markup, text escaped so that it reads back unchanged.
    std::string GetInnerRML() const;

    // ---- Geometry and scrolling (valid after Context::Update) ----
    const Box& GetBox() const { return box_; }
    // Top-left corner of the given area in context pixels, including scrolling and relative offsets.
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Border) const;
    float GetAbsoluteLeft() const { return GetAbsoluteOffset().x; }
    float GetAbsoluteTop() const { return GetAbsoluteOffset().y; }
    // Distance from the offset parent's border edge to this element's border edge.
    float GetOffsetLeft() const { return offset_.x + relative_shift_.x; }
    float GetOffsetTop() const { return offset_.y + relative_shift_.y; }
    float GetOffsetWidth() const { return box_.GetSize(BoxArea::Border).x; }
    float GetOffsetHeight() const { return box_.GetSize(BoxArea::Border).y; }
    Element* GetOffsetParent() const { return offset_parent_; }
    // The padding box less any scrollbar.
    float GetClientLeft() const { return box_.border[SideLeft]; }
    float GetClientTop() const { return box_.border[SideTop]; }
    float GetClientWidth() const;
    float GetClientHeight() const;
    float GetScrollLeft() const { return scroll_.x; }
    float GetScrollTop() const { return scroll_.y; }
    // The size of the content that can be scrolled through (at least the client size).
    float GetScrollWidth() const { return scroll_size_.x; }
    float GetScrollHeight() const { return scroll_size_.y; }
    // Scroll offsets are clamped to the scrollable range at once when the layout is known, else at the next layout.
    void SetScrollLeft(float x);
    void SetScrollTop(float y);
    // Scrolls every scrolling ancestor so that this element comes into view; smooth scrolling finishes
    // over the following Context::Update calls.
    void ScrollIntoView(ScrollIntoViewOptions options = {});
    // Whether the element is displayed; with `include_ancestors`, whether all its ancestors and its document are too.
    bool IsVisible(bool include_ancestors = false) const;

    // ---- Focus and events ----
    // Gives the element the focus of its context; false when it is not in a context, is not displayed (itself
    // or an ancestor) or its computed focus is none. Focus moves as one step: blur to each element that leaves
    // the focus chain (the old element and its ancestors), then focus to each that joins it, innermost first.
    bool Focus(bool focus_visible = false);
    void Blur();
    // The focused element when it is this element or inside its subtree; otherwise this element.
    Element* GetFocusLeafNode();
    // Whether a click on this element or a descendant would focus it: focus and tab-index auto, displayed.
    bool CanTakeFocus() const;
    // A handle that reads null once this element is destroyed.
    ElementHandle GetHandle();
    // Listeners are not owned; a listener must be removed before it is destroyed.
    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    void AddEventListener(const std::string& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    // Sends an event through the capture, target and (when `bubbles`) bubble phases; returns false when a
    // listener stopped it.
    bool DispatchEvent(EventId id, const Dictionary& parameters, bool interruptible = true, bool bubbles = true);

protected:
    // ---- Hooks for derived element kinds ----
    // After attributes changed (names of the changed ones).
    virtual void OnAttributeChange(const std::vector<std::string>& changed_names) {}
    // Natural size of replaced content (images): true with the size in pixels.
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions) { return false; }
    // Draws the element's own content after its background and border.
    virtual void OnRender(Painter& painter) {}
    // After the element's box was laid out.
    virtual void OnLayout() {}
    // The default action once an event reached this element (as target or while bubbling).
    virtual void ProcessDefaultAction(Event& event) {}
    // After a child was appended or inserted under this element (markup included).
    virtual void OnChildAdd(Element* child) {}
    // Whether the intrinsic dimensions keep their ratio when only one side is set (images: yes; text fields: no).
    virtual bool HasIntrinsicRatio() const { return true; }

    void DirtyLayout();

private:
    friend class StyleEngine;
    friend class LayoutEngine;
    friend class Painter;
    friend class ElementDocument;
    friend class Context;
    friend class ElementText;

    // This element's style (and with it its subtree's, through inheritance) must be computed again at
    // the next style update; selectors look only at an element and its ancestors, so nothing else is.
    void DirtyStyle();
    void set_document(ElementDocument* document);

    struct Listener {
        EventId id;
        EventListener* listener;
        bool capture;
    };

    std::string tag_;
    std::string id_;
    ElementAttributes attributes_;
    std::vector<std::string> classes_;
    std::vector<std::string> pseudo_classes_;
    std::map<PropertyId, Property> local_;
    std::map<PropertyId, Property> inline_style_; // from the "style" attribute; below local properties
    std::vector<Listener> listeners_;

    Element* parent_ = nullptr;
    ElementDocument* document_ = nullptr;
    std::vector<ElementPtr> children_; // DOM children first, then non-DOM ones
    int num_dom_children_ = 0;

    // Style results.
    bool restyle_ = false;             // this element and its subtree are computed at the next style update
    bool restyle_descendants_ = false; // some element below this one is
    std::array<const Property*, property_count> cascaded_{};
    ComputedValues computed_;

    // Layout results.
    Box box_;
    Element* offset_parent_ = nullptr;
    Vector2f offset_;         // border box from the offset parent's border box, before scrolling
    Vector2f relative_shift_; // from position: relative
    Vector2f scroll_;
    Vector2f scroll_size_;
    Vector2f scroll_target_; // smooth scrolling goal
    bool smooth_scrolling_ = false;
    bool scroll_exempt_ = false;      // does not move with its parent's scrolling (scrollbars)
    bool vertical_scrollbar_ = false; // shows a vertical scrollbar after the last layout
    bool laid_out_ = false;
    Element* scrollbar_ = nullptr; // non-DOM child "scrollbarvertical", made when first needed

    std::shared_ptr<Element*> self_cell_; // shared with handles; made on first GetHandle
};

} // namespace trellis

// Input processing of a context: hovering, buttons with focus on click, click and drag, the wheel, keys and
// typed text. Every listener may change or destroy the tree, so references are re-checked after each event.
#include "trellis/context.h"

#include "layout_engine.h"
#include "trellis/elements_form.h"

#include <algorithm>
#include <cmath>

namespace trellis {
namespace {

// Turns raw mouse, wheel, key and text input into events on elements, and keeps the state that
// links one call to the next: the hovered chain, the pressed chain, a possible drag, the held
// buttons and a pressed activation key. Mouse calls first refresh what lies under the pointer, and
// keys go to the focused element or, failing that, to a shown document. State is updated before
// events are sent, and ElementHandle is used to find out whether an element outlived its
// listeners. The bool results mostly pass on whether the event kept propagating.
int bit(int key_modifier_state, int flag) {
    return (key_modifier_state & flag) != 0 ? 1 : 0;
}

void add_modifiers(Dictionary& parameters, int key_modifier_state) {
    parameters["ctrl_key"] = bit(key_modifier_state, Input::KM_CTRL);
    parameters["shift_key"] = bit(key_modifier_state, Input::KM_SHIFT);
    parameters["alt_key"] = bit(key_modifier_state, Input::KM_ALT);
    parameters["meta_key"] = bit(key_modifier_state, Input::KM_META);
}

// Lists the element and its ancestors, innermost first; null gives an empty list. The order
// matters, as update_hover sends its events in it.
std::vector<Element*> chain_of(Element* element) {
    std::vector<Element*> chain;
    for (Element* e = element; e; e = e->GetParentNode())
        chain.push_back(e);
    return chain;
}

bool contains(const std::vector<Element*>& chain, const Element* element) {
    return std::find(chain.begin(), chain.end(), element) != chain.end();
}

// The element whose drag property makes it the source of a drag started on `element`; null for none or block.
Element* drag_source(Element* element) {
    // The nearest ancestor with a setting decides. The continue under None belongs to the loop, so
    // it goes on to the parent, while Block ends the search and shields the draggable elements
    // above.
    for (Element* e = element; e; e = e->GetParentNode()) {
        switch (e->GetComputedValues().drag) {
        case style::Drag::None: continue;
        case style::Drag::Block: return nullptr;
        case style::Drag::Drag:
        case style::Drag::DragDrop:
        case style::Drag::Clone: return e;
        }
    }
    return nullptr;
}

// Finds the nearest ancestor of b, or b itself, that also holds a. A press on a button's label and
// a release on its icon meet at the button, which then gets the click.
Element* common_ancestor(Element* a, Element* b) {
    const std::vector<Element*> chain = chain_of(a);
    for (Element* e = b; e; e = e->GetParentNode()) {
        if (contains(chain, e))
            return e;
    }
    return nullptr;
}

} // namespace

Element* Context::GetElementAtPoint(Vector2f point) const {
    Element* box = nullptr;
    if (open_select_) {
        box = open_select_->GetSelectBox();
        ElementDocument* document = open_select_->GetOwnerDocument();
        // A list whose control or document is not visible must not catch the pointer, so box goes
        // back to null and the documents are tested as usual.
        if (box && document && document->IsShown() && open_select_->IsVisible(true)) {
            if (Element* hit = LayoutEngine::hit_test(*box, point, dp_ratio_))
                return hit;
        } else {
            box = nullptr;
        }
    }
    // Runs from the back, so of two shown documents under the point the later one in documents_
    // gets the hit.
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
        if (!(*it)->IsShown())
            continue;
        if (Element* hit = LayoutEngine::hit_test(**it, point, dp_ratio_, box))
            return hit;
    }
    return nullptr;
}

Dictionary Context::mouse_parameters(int button, int key_modifier_state) const {
    Dictionary parameters{{"mouse_x", mouse_.x}, {"mouse_y", mouse_.y}};
    // A negative button means that none took part, and the key is left out. Readers can tell this
    // from button 0 by their default, as the text field does with -1.
    if (button >= 0)
        parameters["button"] = button;
    add_modifiers(parameters, key_modifier_state);
    return parameters;
}

void Context::update_hover() {
    Element* next = GetElementAtPoint(mouse_);
    std::vector<Element*> chain = chain_of(next);
    std::vector<ElementHandle> left, entered;
    // If the pointer goes from a label to an icon in the same button, only the label leaves and
    // only the icon enters; the button and everything above it hear nothing.
    for (Element* e : hover_chain_) {
        if (contains(chain, e))
            continue;
        e->SetPseudoClass("hover", false);
        left.push_back(e->GetHandle());
    }
    for (Element* e : chain) {
        e->SetPseudoClass("hover", true);
        if (!contains(hover_chain_, e))
            entered.push_back(e->GetHandle());
    }
    // Stored before any event goes out, so a listener that feeds in more input finds the new hover
    // state.
    hover_chain_ = std::move(chain);
    hover_ = next;
    if (left.empty() && entered.empty())
        return;
    // Every element that left the chain hears mouseout and every one that joined it mouseover, innermost
    // first; a listener may destroy any of them, so each is looked up through its handle.
    const Dictionary parameters = mouse_parameters(-1, 0);
    for (const ElementHandle& h : left) {
        if (Element* e = h.get())
            e->DispatchEvent(EventId::Mouseout, parameters);
    }
    for (const ElementHandle& h : entered) {
        if (Element* e = h.get())
            e->DispatchEvent(EventId::Mouseover, parameters);
    }
}

bool Context::ProcessMouseMove(int x, int y, int key_modifier_state) {
    mouse_ = {static_cast<float>(x), static_cast<float>(y)};
    update_hover();
    const Dictionary parameters = mouse_parameters(-1, key_modifier_state);
    if (drag_ && (buttons_held_ & 1u) != 0) {
        // Dragstart listeners may destroy the source, so it is looked up again before Drag.
        const ElementHandle source = drag_->GetHandle();
        if (!dragging_) {
            const Vector2f moved = mouse_ - press_position_;
            // Small movements during a press stay a click. The distance is straight-line: a move
            // of 3 across and 4 down counts as 5. The move that crosses the threshold sends
            // Dragstart and then Drag.
            if (std::hypot(moved.x, moved.y) >= drag_threshold) {
                dragging_ = true;
                drag_->DispatchEvent(EventId::Dragstart, parameters);
            }
        }
        if (Element* e = source.get(); e && dragging_)
            e->DispatchEvent(EventId::Drag, parameters);
    }
    if (!hover_)
        return true;
    return hover_->DispatchEvent(EventId::Mousemove, parameters);
}

bool Context::ProcessMouseButtonDown(int button_index, int key_modifier_state) {
    if (button_index < 0)
        return true;
    // A shift by 32 or more is undefined for a 32-bit mask, so higher buttons send events but are
    // not recorded as held.
    if (button_index < 32)
        buttons_held_ |= 1u << button_index;
    update_hover();
    Element* target = hover_;
    const ElementHandle handle = target ? target->GetHandle() : ElementHandle();
    if (button_index == 0) {
        Element* focus_target = nullptr;
        // The innermost element that can take focus gets it; a press where there is none clears
        // the focus.
        for (Element* e = target; e && !focus_target; e = e->GetParentNode()) {
            if (e->CanTakeFocus())
                focus_target = e;
        }
        if (focus_target)
            focus_target->Focus();
        else
            set_focus(nullptr);
        // Focus changes can run listeners, so the target is fetched again and may now be null.
        target = handle.get();
        // The list is a descendant of its select, so a press on an option has the select in its
        // chain and keeps the list open.
        if (open_select_ && !contains(chain_of(target), open_select_))
            open_select_->HideSelectBox();
        for (Element* e : active_chain_)
            e->SetPseudoClass("active", false);
        active_chain_ = chain_of(target);
        for (Element* e : active_chain_)
            e->SetPseudoClass("active", true);
        // The mouse takes over the pressed look, so releasing a key held from before must not end
        // it.
        key_press_key_ = Input::KI_UNKNOWN;
        press_ = target;
        drag_ = drag_source(target);
        dragging_ = false;
        press_position_ = mouse_;
    }
    if (!target)
        return true;
    return target->DispatchEvent(EventId::Mousedown, mouse_parameters(button_index, key_modifier_state));
}

bool Context::ProcessMouseButtonUp(int button_index, int key_modifier_state) {
    if (button_index < 0)
        return true;
    if (button_index < 32)
        buttons_held_ &= ~(1u << button_index);
    const Dictionary parameters = mouse_parameters(button_index, key_modifier_state);
    ElementHandle press, drag;
    bool dragged = false;
    if (button_index == 0) {
        for (Element* e : active_chain_)
            e->SetPseudoClass("active", false);
        active_chain_.clear();
        // The press and drag are moved into handles and the members cleared before Mouseup goes
        // out, so its listeners already see the press as finished.
        press = press_ ? press_->GetHandle() : ElementHandle();
        drag = drag_ ? drag_->GetHandle() : ElementHandle();
        dragged = dragging_;
        press_ = drag_ = nullptr;
        dragging_ = false;
    }
    bool propagating = true;
    if (hover_)
        propagating = hover_->DispatchEvent(EventId::Mouseup, parameters);
    if (button_index != 0)
        return propagating;
    // A press that became a drag ends with Dragend and gives no click.
    if (dragged) {
        if (Element* e = drag.get())
            e->DispatchEvent(EventId::Dragend, parameters);
    } else if (Element* pressed = press.get(); pressed && hover_) {
        if (Element* target = common_ancestor(pressed, hover_))
            propagating = target->DispatchEvent(EventId::Click, parameters) && propagating;
    }
    return propagating;
}

bool Context::ProcessMouseWheel(float delta_y, int key_modifier_state) {
    // NaN or infinity would otherwise end up in the scroll offset.
    if (!std::isfinite(delta_y))
        return false;
    update_hover();
    if (hover_) {
        Dictionary parameters = mouse_parameters(-1, key_modifier_state);
        parameters["wheel_delta_y"] = delta_y;
        // A listener that stops the event also prevents the scrolling below.
        if (!hover_->DispatchEvent(EventId::Mousescroll, parameters))
            return false;
    }
    // One wheel unit scrolls 40 density-independent pixels: a delta of 1 at a ratio of 2 moves by
    // 80.
    const float step = 40.0f * dp_ratio_;
    // The hit test runs again because the listeners may have changed the tree.
    for (Element* e = GetElementAtPoint(mouse_); e; e = e->GetParentNode()) {
        const auto o = e->GetComputedValues().overflow_y;
        if (o != style::Overflow::Auto && o != style::Overflow::Scroll)
            continue;
        const float before = e->GetScrollTop();
        e->SetScrollTop(before + delta_y * step);
        // An unchanged offset means the box had no room left in that direction, so the next
        // scrollable ancestor gets the turn.
        if (e->GetScrollTop() != before)
            return true;
    }
    return false;
}

// Ends hovering without a new hit test. The chain is emptied before the events go out, and handles
// are used because a Mouseout listener may destroy elements further along.
void Context::ProcessMouseLeave() {
    std::vector<ElementHandle> left;
    for (Element* e : hover_chain_) {
        e->SetPseudoClass("hover", false);
        left.push_back(e->GetHandle());
    }
    hover_chain_.clear();
    hover_ = nullptr;
    const Dictionary parameters = mouse_parameters(-1, 0);
    for (const ElementHandle& h : left) {
        if (Element* e = h.get())
            e->DispatchEvent(EventId::Mouseout, parameters);
    }
}

namespace {
// Focus counts only while its document is shown. Otherwise the key goes to the last shown
// document, or to nothing if none is shown.
Element* key_target(Element* focus, const std::vector<std::unique_ptr<ElementDocument>>& documents) {
    if (focus && focus->GetOwnerDocument() && focus->GetOwnerDocument()->IsShown())
        return focus;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if ((*it)->IsShown())
            return it->get();
    }
    return nullptr;
}

bool is_activation_key(Input::KeyIdentifier key) {
    return key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE;
}
} // namespace

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state, bool repeat) {
    Element* target = key_target(focus_, documents_);
    if (!target)
        return true;
    Dictionary parameters{{"key_identifier", static_cast<int>(key_identifier)}};
    add_modifiers(parameters, key_modifier_state);
    const ElementHandle handle = target->GetHandle();
    // Remembered before the event, because a key sent to a document for want of focus must not
    // turn into a click.
    const bool focused = target == focus_;
    bool propagating = target->DispatchEvent(EventId::Keydown, parameters);
    // Repeats are left out so that a held key clicks once. A control that handles the key itself,
    // like an open select with Return, stops the event and so avoids the click.
    if (!propagating || repeat || !focused || !is_activation_key(key_identifier))
        return propagating;
    // The default action of Return, keypad Enter and Space on the focused element is a click on it, with
    // the pressed look until the key goes up. Text fields take these keys as text and editing instead.
    Element* element = handle.get();
    // The Keydown listeners may have destroyed the element or moved the focus; then there is
    // nothing left to click.
    if (!element || element != focus_ || dynamic_cast<ElementFormControlInput*>(element))
        return propagating;
    for (Element* e : active_chain_)
        e->SetPseudoClass("active", false);
    active_chain_ = chain_of(element);
    for (Element* e : active_chain_)
        e->SetPseudoClass("active", true);
    key_press_key_ = key_identifier;
    const Vector2f origin = element->GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = element->GetBox().GetSize(BoxArea::Border);
    // Listeners may expect a pointer position, so the click reports the middle of the border box:
    // a left edge of 100 and a width of 50 give 125.
    Dictionary click{{"mouse_x", origin.x + size.x / 2}, {"mouse_y", origin.y + size.y / 2}, {"button", 0}};
    add_modifiers(click, key_modifier_state);
    return element->DispatchEvent(EventId::Click, click);
}

void Context::end_key_press() {
    if (key_press_key_ == Input::KI_UNKNOWN)
        return;
    key_press_key_ = Input::KI_UNKNOWN;
    // The key's pressed look ends, unless the mouse has taken the active chain over meanwhile.
    if (press_)
        return;
    for (Element* e : active_chain_)
        e->SetPseudoClass("active", false);
    active_chain_.clear();
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state) {
    // Comes before the target is looked up, so the pressed look ends even if focus has moved or no
    // document is shown any more.
    if (key_identifier == key_press_key_)
        end_key_press();
    Element* target = key_target(focus_, documents_);
    if (!target)
        return true;
    Dictionary parameters{{"key_identifier", static_cast<int>(key_identifier)}};
    add_modifiers(parameters, key_modifier_state);
    return target->DispatchEvent(EventId::Keyup, parameters);
}

bool Context::ProcessTextInput(std::string_view text) {
    // Unlike keys, text has no document to fall back on; without focus it is dropped and reported
    // as not handled.
    if (!focus_ || text.empty())
        return true;
    return focus_->DispatchEvent(EventId::Textinput, {{"text", std::string(text)}});
}

} // namespace trellis

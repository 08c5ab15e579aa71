// Document: the root element of a context and directional focus navigation.
#include "quorixui/document.h"

#include "quorixui/ui_context.h"

#include "trellis/element_document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorixui {
namespace {

// Gives each Document its number for the name: the first is "Document #0". The counter only goes
// up, so a destroyed document's number is not used again.
int document_counter = 0;

struct Rect {
    float left, top, right, bottom;
};
// Content area in absolute coordinates, with right and bottom worked out as offset plus size. An
// element without an engine element yields an all-zero box, which still takes part in the distance
// tests below.
Rect content_box(const Element* e) {
    trellis::Element* b = e->get_base();
    if (!b)
        return {0, 0, 0, 0};
    const trellis::Vector2f o = b->GetAbsoluteOffset(trellis::BoxArea::Content);
    const trellis::Vector2f s = b->GetBox().GetSize(trellis::BoxArea::Content);
    return {o.x, o.y, o.x + s.x, o.y + s.y};
}

bool vertical(NavigationType t) {
    return t == NavigationType::Vertical || t == NavigationType::GridVertical;
}
bool horizontal(NavigationType t) {
    return t == NavigationType::Horizontal || t == NavigationType::GridHorizontal;
}
bool grid(NavigationType t) {
    return t == NavigationType::GridVertical || t == NavigationType::GridHorizontal;
}
// The axis is plain Vertical or Horizontal, since handle_rml_event puts nothing else into a
// request. The container may also be a grid type and counts by its own orientation, so
// GridHorizontal matches Horizontal.
bool same_orientation(NavigationType container, NavigationType axis) {
    return axis == NavigationType::Vertical ? vertical(container) : horizontal(container);
}

// Accepts null, so callers can pass the result of get_base() unchecked.
bool visible(trellis::Element* e) {
    return e && e->IsVisible(false);
}

} // namespace

// One arrow key press runs three steps over the nav_children lists: collect rebuilds them,
// find_next climbs the containers from the focused element to a neighbour, and descend goes from a
// chosen container down to one element. The later steps depend on lists collected for the same
// press.
class Navigator {
public:
    // Appends candidates to the nearest enclosing container in child order, so plain wrapper
    // elements do not show up in navigation. Invisible or disabled elements are skipped together
    // with everything below them.
    static void collect(Element* scanned, Element* container, Element* focused) {
        if (!visible(scanned->get_base()))
            return;
        for (Element* c : scanned->children) {
            // The focused element is listed even when hidden or disabled, because find_next must
            // find it in its container's list to know where to start. Its own children are not
            // visited.
            if (c == focused) {
                container->nav_children.push_back(c);
                continue;
            }
            if (!visible(c->get_base()) || !c->enabled)
                continue;
            const bool listed = c->get_focus_state() == 1 || c->is_navigation_container;
            if (listed)
                container->nav_children.push_back(c);
            if (c->is_navigation_container) {
                c->nav_children.clear();
                collect(c, c, focused);
                // The second pass can pick up a nested container that was dropped for having no
                // entries but can take focus itself.
                if (c->nav_children.empty())
                    collect_focusables(c, c);
                // The calls above add only to the list of c or to lists below it, so c is still
                // the last entry here and pop_back removes exactly c.
                if (c->nav_children.empty() && listed)
                    container->nav_children.pop_back();
            } else {
                collect(c, container, focused);
            }
        }
    }

    // Stops at the first element on each path that can take focus, so what is nested in it is not
    // listed. A focus value of none cuts off the whole subtree, while a tab index other than auto
    // only passes the search on to the children.
    static void collect_focusables(Element* scanned, Element* container) {
        for (Element* c : scanned->children) {
            trellis::Element* b = c->get_base();
            if (!visible(b) || !c->enabled || b->GetComputedValues().focus == trellis::style::Focus::None)
                continue;
            if (b->GetComputedValues().tab_index == trellis::style::TabIndex::Auto)
                container->nav_children.push_back(c);
            else
                collect_focusables(c, container);
        }
    }

    // Picks the nearest candidate whose content box lies wholly on the requested side; touching
    // edges count. The gap along the request's axis decides, the other gap breaks ties, and a full
    // tie keeps the earlier entry. Going Right from a box spanning 0 to 10, one spanning 20 to 30
    // has h = min(|10 - 20|, |0 - 30|) = 10.
    static Element* find_geometric(const NavRequest& r, Element* p, const std::vector<Element*>& list) {
        const Rect pb = content_box(p);
        float best_primary = std::numeric_limits<float>::max();
        float best_secondary = std::numeric_limits<float>::max();
        Element* best = nullptr;
        for (Element* e : list) {
            if (e == p)
                continue;
            const Rect eb = content_box(e);
            bool side = false;
            switch (r.direction) {
            case NavDirection::Up: side = eb.bottom <= pb.top; break;
            case NavDirection::Right: side = pb.right <= eb.left; break;
            case NavDirection::Down: side = pb.bottom <= eb.top; break;
            case NavDirection::Left: side = eb.right <= pb.left; break;
            }
            if (!side)
                continue;
            const float h = std::min(std::fabs(pb.right - eb.left), std::fabs(pb.left - eb.right));
            const float v = std::min(std::fabs(pb.top - eb.bottom), std::fabs(pb.bottom - eb.top));
            const bool horiz = r.axis == NavigationType::Horizontal;
            const float primary = horiz ? h : v;
            const float secondary = horiz ? v : h;
            if (primary < best_primary || (primary == best_primary && secondary < best_secondary)) {
                best_primary = primary;
                best_secondary = secondary;
                best = e;
            }
        }
        return best;
    }

    // The target in the request's direction; the Document when nothing lies there; null when the focused
    // element is in no list (the key is then consumed and focus stays).
    static Element* find_next(const NavRequest& r, Element* p) {
        // Index within the grid line just climbed out of, or -1 when there is none.
        int carry = -1;
        while (true) {
            Element* q = p->get_nav_container();
            if (!q)
                return p;
            const auto& list = q->nav_children;
            const auto it = std::find(list.begin(), list.end(), p);
            if (it == list.end())
                return nullptr;
            const int c = static_cast<int>(it - list.begin());
            const int next = c + r.step;
            const bool in_range = next >= 0 && next < static_cast<int>(list.size());
            // Moves to the same place in the neighbouring grid line. Down from index 2 of a
            // GridHorizontal row climbs with carry 2; in the GridVertical parent, list[next] is
            // the row below, and if it has two entries, min(2, 1) picks its last one. A line
            // without entries is itself the target.
            if (carry >= 0 && grid(q->navigation_type) && grid(p->navigation_type) &&
                p->navigation_type != q->navigation_type && in_range) {
                Element* n = list[next];
                if (n->nav_children.empty())
                    return n;
                const int last = static_cast<int>(n->nav_children.size()) - 1;
                return n->nav_children[std::min(carry, last)];
            }
            if (same_orientation(q->navigation_type, r.axis)) {
                if (in_range)
                    return list[next];
                // Wrapping needs the plain type that equals the axis, so grid containers do not
                // wrap. With one entry this returns p itself.
                if (q->navigation_type == r.axis && q->nav_wrapping && !list.empty()) {
                    return r.step > 0 ? list.front() : list.back();
                }
                p = q;
                carry = -1;
                continue;
            }
            if (grid(q->navigation_type)) {
                p = q;
                carry = c;
                continue;
            }
            // When no candidate lies on that side, the climb goes on and the whole container
            // becomes the starting box for the next level.
            if (q->navigation_type == NavigationType::Geometric) {
                if (Element* hit = find_geometric(r, p, list))
                    return hit;
            }
            p = q;
            carry = -1;
        }
    }

    // Goes down until it reaches an element without entries. Along the container's own axis it
    // enters at the near end: Down takes the first entry, Up the last. Across it, a primary focus
    // entry wins, then the one closest to the focused element. Null results when the focused
    // element is the only entry to choose from.
    static Element* descend(const NavRequest& r, Element* target) {
        while (!target->nav_children.empty()) {
            const auto& list = target->nav_children;
            if (same_orientation(target->navigation_type, r.axis)) {
                target = r.step > 0 ? list.front() : list.back();
                continue;
            }
            Element* next = nullptr;
            for (Element* e : list) {
                if (e->is_primary_focus) {
                    next = e;
                    break;
                }
            }
            if (!next) {
                const Rect f = content_box(r.focused);
                float best = std::numeric_limits<float>::max();
                for (Element* e : list) {
                    if (e == r.focused)
                        continue;
                    const Rect eb = content_box(e);
                    const float h = std::min(std::fabs(f.right - eb.left), std::fabs(f.left - eb.right));
                    const float v = std::min(std::fabs(f.bottom - eb.top), std::fabs(f.top - eb.bottom));
                    const float d = std::min(h, v);
                    if (d < best) {
                        best = d;
                        next = e;
                    }
                }
            }
            if (!next)
                return nullptr;
            target = next;
        }
        return target;
    }
};

Document::Document(ResourceId rid, trellis::ElementDocument* document)
    : Element(rid, static_cast<trellis::Element*>(document)) {
    // The wrapping Element constructor sets shim. Clearing it makes ~Element destroy the children
    // and keeps attach_to_parent from registering them as top-level elements.
    shim = false;
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Vertical);
    name = "Document #" + std::to_string(document_counter++);
    // Focus and Navigate attach engine listeners. Update has no engine event behind it and is
    // requested through queue_update.
    register_event_listeners(event_bit(EventType::Focus) | event_bit(EventType::Update) |
                             event_bit(EventType::Navigate));
}

Document::~Document() = default;

// The flag stays set until process_event handles the update, so several focus changes in between
// queue only one.
void Document::note_focus_changed() {
    if (focus_update_pending)
        return;
    focus_update_pending = true;
    queue_update();
}

// Hovering an element whose state is not 1 leaves last_hovered on the previous one; the state is
// returned either way.
int Document::note_hovered(Element* element) {
    const int state = element->get_focus_state();
    if (state == 1)
        last_hovered = element;
    return state;
}

// Both fields are raw pointers, so they have to be cleared before the element goes away.
void Document::forget_element(Element* element) {
    if (last_focused == element)
        last_focused = nullptr;
    if (last_hovered == element)
        last_hovered = nullptr;
}

// Reads the focus when the update runs, so of several changes only the final one is recorded. If
// nothing has focus by then, last_focused keeps its earlier value.
void Document::process_event(const Event& event) {
    if (event.type != EventType::Update || !focus_update_pending)
        return;
    if (Element* focused = get_current_context().get_focused_element())
        last_focused = focused;
    focus_update_pending = false;
}

// True means the key is used up, and Element::ProcessEvent then sends neither a Navigate nor a
// menu action event. Waiting for the bubble phase lets elements further down handle the key or
// stop it first.
bool Document::handle_rml_event(trellis::Event& event) {
    if (event.GetId() != trellis::EventId::Keydown || event.GetPhase() != trellis::EventPhase::Bubble ||
        !event.IsPropagating()) {
        return false;
    }
    const int key = event.GetParameter<int>("key_identifier", 0);
    if (key < trellis::Input::KI_LEFT || key > trellis::Input::KI_DOWN)
        return false;
    // The three tables share the index k, in the order left, up, right, down. The right key gives
    // k = 2: step 1, Horizontal, Right. The range check above keeps k within 0 to 3.
    static constexpr int steps[] = {-1, -1, 1, 1};
    static constexpr NavigationType axes[] = {NavigationType::Horizontal, NavigationType::Vertical,
                                              NavigationType::Horizontal, NavigationType::Vertical};
    static constexpr NavDirection dirs[] = {NavDirection::Left, NavDirection::Up, NavDirection::Right,
                                            NavDirection::Down};
    const int k = key - trellis::Input::KI_LEFT;
    NavRequest request{get_current_context().get_focused_element(), steps[k], axes[k], dirs[k]};
    // collect clears only the lists of nested containers, so the root list has to be emptied here
    // or entries would pile up with each press.
    nav_children.clear();
    Navigator::collect(this, this, request.focused);
    if (!request.focused)
        return false;
    Element* target = Navigator::find_next(request, request.focused);
    // With no neighbour in that direction the key still counts as consumed, so it does not go on
    // as a Navigate event.
    if (!target || target == this) {
        event.StopPropagation();
        return true;
    }
    Element* result = Navigator::descend(request, target);
    event.StopPropagation();
    if (!result || result == request.focused)
        return true;
    result->focus();
    note_focus_changed();
    return true;
}

namespace {
bool can_take_focus(trellis::Element* e) {
    return e->IsVisible(false) && e->GetComputedValues().focus != trellis::style::Focus::None &&
           e->GetComputedValues().tab_index == trellis::style::TabIndex::Auto;
}

// Tests an element before its children in both directions; going backward only reverses the order
// of siblings.
trellis::Element* search_focus_subtree(trellis::Element* e, bool forward) {
    if (!e->IsVisible(false) || e->GetComputedValues().focus == trellis::style::Focus::None)
        return nullptr;
    if (can_take_focus(e))
        return e;
    const int n = e->GetNumChildren(false);
    for (int i = 0; i < n; ++i) {
        if (trellis::Element* hit = search_focus_subtree(e->GetChild(forward ? i : n - 1 - i), forward))
            return hit;
    }
    return nullptr;
}
} // namespace

// Searches the descendants of from (forward only), then the siblings beyond it at each ancestor
// level, then the document itself, and last the whole tree from its far end. Because of that wrap
// the result can be from itself.
trellis::Element* Document::find_next_focusable(trellis::Element* from, bool forward) {
    if (!from)
        return nullptr;
    trellis::Element* document = from->GetOwnerDocument();
    // Without an owner document, from acts as the root: the climb and the document test are
    // skipped and only its own subtree is searched.
    if (!document)
        document = from;
    if (forward) {
        const int n = from->GetNumChildren(false);
        for (int i = 0; i < n; ++i) {
            if (trellis::Element* hit = search_focus_subtree(from->GetChild(i), true))
                return hit;
        }
    }
    for (trellis::Element* child = from; child != document && child->GetParentNode(); child = child->GetParentNode()) {
        trellis::Element* p = child->GetParentNode();
        const int n = p->GetNumChildren(false);
        int index = -1;
        for (int i = 0; i < n; ++i) {
            if (p->GetChild(i) == child)
                index = i;
        }
        // index stays -1 when child is not among the children counted, and that level is skipped.
        // With index 2 of 5, forward tries 3 and 4, backward 1 and 0.
        if (index >= 0) {
            for (int i = forward ? index + 1 : index - 1; forward ? i < n : i >= 0; i += forward ? 1 : -1) {
                if (trellis::Element* hit = search_focus_subtree(p->GetChild(i), forward))
                    return hit;
            }
        }
    }
    if (from != document && can_take_focus(document))
        return document;
    const int n = document->GetNumChildren(false);
    for (int i = 0; i < n; ++i) {
        if (trellis::Element* hit = search_focus_subtree(document->GetChild(forward ? i : n - 1 - i), forward))
            return hit;
    }
    return nullptr;
}

} // namespace quorixui

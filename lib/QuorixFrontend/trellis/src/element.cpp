// Element: attributes, classes, pseudo-classes, the tree, local properties, geometry queries and events.
#include "trellis/element.h"

#include "text_util.h"
#include "transforms.h"
#include "trellis/context.h"
#include "trellis/element_document.h"
#include "trellis/elements.h"

#include <algorithm>

namespace trellis {

// Implements the element tree, its state and its events. Setters record the change and mark the
// document through DirtyStyle or DirtyLayout; the document's next update does the work, and the
// geometry queries read the boxes, offsets and scroll sizes that are stored at the time. In
// children_ the DOM children come first and the others after them, with num_dom_children_ as the
// border. An element is owned by its parent, and code that calls listeners holds handles, which
// read null once the element is destroyed.
Vector2f Box::GetSize(BoxArea area) const {
    Vector2f size = content;
    if (area == BoxArea::Content)
        return size;
    size.x += padding[SideLeft] + padding[SideRight];
    size.y += padding[SideTop] + padding[SideBottom];
    if (area == BoxArea::Padding)
        return size;
    size.x += border[SideLeft] + border[SideRight];
    size.y += border[SideTop] + border[SideBottom];
    if (area == BoxArea::Border)
        return size;
    size.x += margin[SideLeft] + margin[SideRight];
    size.y += margin[SideTop] + margin[SideBottom];
    return size;
}

// Positions are relative to the corner of the border box, so the margin's are negative. With a
// border of 1 and padding of 5 on the left, the padding area starts at x 1 and the content at x 6.
Vector2f Box::GetPosition(BoxArea area) const {
    switch (area) {
    case BoxArea::Margin: return {-margin[SideLeft], -margin[SideTop]};
    case BoxArea::Border: return {0, 0};
    case BoxArea::Padding: return {border[SideLeft], border[SideTop]};
    case BoxArea::Content: return {border[SideLeft] + padding[SideLeft], border[SideTop] + padding[SideTop]};
    }
    return {};
}

Element::Element(std::string tag) : tag_(std::move(tag)) {}

Element::~Element() {
    // Handles share this cell, so they all read null from here on. It comes first, so that the
    // calls below already find the element gone.
    if (self_cell_)
        *self_cell_ = nullptr;
    if (Context* context = GetContext())
        context->forget(this);
    for (auto& l : listeners_)
        l.listener->OnDetach(this);
}

void Element::DirtyStyle() {
    ElementDocument* d = GetOwnerDocument();
    if (!d)
        return; // a detached element is styled once it is added to a document
    restyle_ = true;
    // The marks lead the style update from the document down to this element; an ancestor already
    // marked has its own ancestors marked.
    for (Element* a = parent_; a && !a->restyle_descendants_ && !a->restyle_; a = a->parent_)
        a->restyle_descendants_ = true;
    d->mark_restyle_pending();
}

void Element::DirtyLayout() {
    // A detached element has no document to mark; adding it to one marks it then.
    if (ElementDocument* d = GetOwnerDocument())
        d->mark_layout_dirty();
}

void Element::set_document(ElementDocument* document) {
    // The old context is reached through document_, so it has to forget the element before the
    // pointer changes. The recursion does the same for each descendant, which covers focus or
    // hover deep inside the moved part.
    if (document_ && document_ != document) {
        if (Context* c = document_->GetOwnerContext())
            c->forget(this);
    }
    document_ = document;
    for (auto& child : children_)
        child->set_document(document);
}

void Element::SetAttribute(const std::string& name, const std::string& value) {
    // The map keeps the raw text, while id_, classes_ and inline_style_ are parsed copies of three
    // attributes. A change to one of these attributes has to update both.
    attributes_[name] = value;
    if (name == "id")
        id_ = value;
    if (name == "class") {
        classes_.clear();
        for (auto c : split_whitespace(value))
            classes_.emplace_back(c);
    }
    if (name == "style") {
        inline_style_.clear();
        // A later declaration of the same property replaces an earlier one: "width: 10dp; width:
        // 20dp" keeps 20dp. Values set through SetProperty live in local_ and are not touched.
        for (auto& d : parse_inline_style(value))
            inline_style_[d.id] = d.value;
    }
    DirtyStyle();
    // The notification comes last, so overrides find the parsed copies up to date.
    OnAttributeChange({name});
}

// True stores an empty value, since presence is what counts for flags such as "disabled"; false
// removes the attribute.
void Element::SetAttribute(const std::string& name, bool value) {
    if (value)
        SetAttribute(name, std::string());
    else
        RemoveAttribute(name);
}

void Element::RemoveAttribute(const std::string& name) {
    // Removing an attribute that is not set causes no restyle and no notification.
    if (attributes_.erase(name) == 0)
        return;
    if (name == "id")
        id_.clear();
    if (name == "class")
        classes_.clear();
    if (name == "style")
        inline_style_.clear();
    DirtyStyle();
    OnAttributeChange({name});
}

// Null means the attribute is absent, while a set but empty one gives a pointer to an empty
// string. The pointer refers to the stored value and must not be kept past the attribute's
// removal.
const std::string* Element::GetAttribute(const std::string& name) const {
    const auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

void Element::SetClass(const std::string& name, bool enabled) {
    const auto it = std::find(classes_.begin(), classes_.end(), name);
    // Nothing changes when the class is already in the wanted state, which spares a restyle.
    if ((it != classes_.end()) == enabled)
        return;
    if (enabled)
        classes_.push_back(name);
    else
        classes_.erase(it);
    // The attribute is rebuilt from the list so that GetAttribute("class") agrees with it: "a" and
    // "b" give "a b". OnAttributeChange is not called on this path.
    std::string joined;
    for (const auto& c : classes_)
        joined += (joined.empty() ? "" : " ") + c;
    attributes_["class"] = joined;
    DirtyStyle();
}

bool Element::IsClassSet(std::string_view name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

void Element::SetPseudoClass(std::string_view name, bool enabled) {
    const auto it = std::find(pseudo_classes_.begin(), pseudo_classes_.end(), name);
    // Setting a state that already holds causes no restyle, so callers may repeat it freely.
    if ((it != pseudo_classes_.end()) == enabled)
        return;
    if (enabled)
        pseudo_classes_.emplace_back(name);
    else
        pseudo_classes_.erase(it);
    DirtyStyle();
}

bool Element::IsPseudoClassSet(std::string_view name) const {
    // The attribute alone makes the element disabled, so clearing the pseudo-class does not enable
    // it while the attribute is there.
    if (name == "disabled" && HasAttribute("disabled"))
        return true;
    return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), name) != pseudo_classes_.end();
}

Element* Element::AppendChild(ElementPtr child, bool dom_element) {
    if (!child)
        return nullptr;
    Element* raw = child.get();
    raw->parent_ = this;
    if (dom_element) {
        // DOM children go in at the border, ahead of the others: appending c to DOM children a, b
        // and one other child s gives a, b, c, s.
        children_.insert(children_.begin() + num_dom_children_, std::move(child));
        ++num_dom_children_;
    } else {
        children_.push_back(std::move(child));
    }
    // The document has to be set before the style is marked, because DirtyStyle ignores elements
    // without one.
    raw->set_document(document_);
    raw->DirtyStyle();
    OnChildAdd(raw);
    return raw;
}

// Only DOM children are searched for `adjacent`. When it is null or not among them, the child is
// appended as the last DOM child.
Element* Element::InsertBefore(ElementPtr child, Element* adjacent) {
    if (!child)
        return nullptr;
    for (int i = 0; i < num_dom_children_; ++i) {
        if (children_[i].get() == adjacent) {
            Element* raw = child.get();
            raw->parent_ = this;
            children_.insert(children_.begin() + i, std::move(child));
            ++num_dom_children_;
            raw->set_document(document_);
            raw->DirtyStyle();
            OnChildAdd(raw);
            return raw;
        }
    }
    return AppendChild(std::move(child));
}

// Takes the child out and gives its ownership to the caller, so dropping the result destroys it.
// Returns null when `child` is not a direct child.
ElementPtr Element::RemoveChild(Element* child) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() != child)
            continue;
        DirtyLayout(); // no other element's style depends on its siblings or children
        ElementPtr taken = std::move(children_[i]);
        children_.erase(children_.begin() + static_cast<long>(i));
        // An index below the border was a DOM child, so the border moves down with it.
        if (static_cast<int>(i) < num_dom_children_)
            --num_dom_children_;
        // scrollbar_ only points at a child that children_ owned, so it must not outlive the
        // removal.
        if (scrollbar_ == child)
            scrollbar_ = nullptr;
        // Clearing the document makes the old context forget the whole subtree, so focus, hover
        // and drag cannot stay on removed elements. No Blur is sent.
        taken->set_document(nullptr);
        taken->parent_ = nullptr;
        return taken;
    }
    return nullptr;
}

int Element::GetNumChildren(bool include_non_dom) const {
    return include_non_dom ? static_cast<int>(children_.size()) : num_dom_children_;
}

// The index runs over all children with the DOM ones first, so indices below GetNumChildren(false)
// are the DOM children. Any other index out of range gives null.
Element* Element::GetChild(int index) const {
    return index >= 0 && index < static_cast<int>(children_.size()) ? children_[index].get() : nullptr;
}

ElementDocument* Element::GetOwnerDocument() const {
    return document_;
}

Context* Element::GetContext() const {
    return document_ ? document_->GetOwnerContext() : nullptr;
}

// Searches depth first, starting with this element, and returns the first match in document order.
// Children outside the DOM are not searched.
Element* Element::GetElementById(std::string_view id) {
    if (id_ == id)
        return this;
    for (int i = 0; i < num_dom_children_; ++i) {
        if (Element* found = children_[i]->GetElementById(id))
            return found;
    }
    return nullptr;
}

// Appends matches in document order without clearing `out`. The element itself is not tested, only
// its DOM descendants.
void Element::GetElementsByTagName(std::vector<Element*>& out, std::string_view tag) {
    for (int i = 0; i < num_dom_children_; ++i) {
        if (children_[i]->tag_ == tag)
            out.push_back(children_[i].get());
        children_[i]->GetElementsByTagName(out, tag);
    }
}

bool Element::SetProperty(PropertyId id, const Property& property) {
    if (id == PropertyId::Invalid || id >= PropertyId::Count)
        return false;
    // try_emplace leaves an existing entry alone, so the comparison below is against the old
    // value.
    const auto [it, added] = local_.try_emplace(id, property);
    if (!added) {
        if (it->second == property)
            return true; // the same value again changes nothing
        it->second = property;
    }
    DirtyStyle();
    return true;
}

bool Element::SetProperty(std::string_view name, std::string_view value) {
    std::vector<PropertyDeclaration> declarations;
    // One name can yield several declarations, and all of them are stored. When parsing fails,
    // nothing is.
    if (!parse_declaration(name, value, declarations))
        return false;
    for (auto& d : declarations)
        SetProperty(d.id, d.value);
    return true;
}

void Element::RemoveProperty(PropertyId id) {
    if (local_.erase(id) != 0)
        DirtyStyle();
}

// False means the name is unknown. A known property that was not set locally still gives true.
bool Element::RemoveProperty(std::string_view name) {
    const PropertyId id = property_id(name);
    if (id == PropertyId::Invalid)
        return false;
    RemoveProperty(id);
    return true;
}

// Sees only values set through SetProperty, not those of the style attribute or of sheets.
const Property* Element::GetLocalProperty(PropertyId id) const {
    const auto it = local_.find(id);
    return it == local_.end() ? nullptr : &it->second;
}

// Reads the cascaded values, which SetProperty does not write itself, so a value just set is not
// to be expected here before the next style update.
const Property* Element::GetProperty(PropertyId id) const {
    const int i = static_cast<int>(id);
    return i > 0 && i < property_count ? cascaded_[i] : nullptr;
}

// Adds up the offsets along the chain of offset parents and takes off each parent's scroll. An
// element at offset 30 in a parent at 100 that is scrolled by 20 sits at 110. A scroll-exempt
// element ignores its own offset parent's scroll but still moves with the scrollers further out.
Vector2f Element::GetAbsoluteOffset(BoxArea area) const {
    Vector2f position = offset_ + relative_shift_;
    if (offset_parent_) {
        position = position + offset_parent_->GetAbsoluteOffset(BoxArea::Border);
        if (!scroll_exempt_)
            position = position - offset_parent_->scroll_;
    }
    return position + box_.GetPosition(area);
}

float Element::GetClientWidth() const {
    // A vertical scrollbar takes its width from the padding area. The maximum below keeps a box
    // narrower than its bar from going negative.
    const float bar = vertical_scrollbar_ && scrollbar_ ? scrollbar_->box_.GetSize(BoxArea::Border).x : 0.0f;
    return std::max(0.0f, box_.GetSize(BoxArea::Padding).x - bar);
}

float Element::GetClientHeight() const {
    return box_.GetSize(BoxArea::Padding).y;
}

void Element::SetScrollLeft(float x) {
    // Setting a position directly ends a smooth scroll in progress, which would otherwise go on
    // moving towards its old target.
    smooth_scrolling_ = false;
    // Before the first layout the content size is not known, so the request itself serves as the
    // limit and is kept. After it, content 500 wide in a client area of 300 allows at most 200.
    const float limit = laid_out_ ? std::max(0.0f, scroll_size_.x - GetClientWidth()) : x;
    // Without a layout the limit is x itself, and a negative x would give std::clamp an upper
    // bound below its lower one; the inner maximum prevents that.
    scroll_.x = std::clamp(x, 0.0f, std::max(0.0f, limit));
    DirtyLayout();
}

void Element::SetScrollTop(float y) {
    smooth_scrolling_ = false;
    // Same rule as for SetScrollLeft: before the first layout any position from 0 up is accepted.
    const float limit = laid_out_ ? std::max(0.0f, scroll_size_.y - GetClientHeight()) : y;
    scroll_.y = std::clamp(y, 0.0f, std::max(0.0f, limit));
    DirtyLayout();
}

namespace {
// Returns the wanted scroll position on one axis, not yet limited to the scrollable range. For an
// element at 350 of size 50 in a client area of 200 now scrolled to 100, Start gives 350, End 200,
// Center 275, and Nearest 200, because the element ends at 400, past the visible end at 300.
float scroll_goal(ScrollAlignment align, float current, float client, float start, float size) {
    // start: element's start relative to the scroller's client area at scroll 0
    switch (align) {
    case ScrollAlignment::Start: return start;
    case ScrollAlignment::End: return start + size - client;
    case ScrollAlignment::Center: return start + (size - client) / 2;
    case ScrollAlignment::Nearest:
        if (start < current)
            return start;
        // An element larger than the client area cannot fit, so its start is shown rather than its
        // end.
        if (start + size > current + client)
            return size > client ? start : start + size - client;
        return current;
    }
    return current;
}

bool scrolls(style::Overflow o) {
    return o == style::Overflow::Auto || o == style::Overflow::Scroll;
}
} // namespace

void Element::ScrollIntoView(ScrollIntoViewOptions options) {
    const Context* context = GetContext();
    const float dp = context ? context->GetDensityIndependentPixelRatio() : 1.0f;
    Vector2f pending; // smooth moves of inner scrollers that have not happened yet
    // Goes from the innermost scroller outwards, since each inner move changes where the element
    // lies for the next one.
    for (Element* s = parent_; s; s = s->parent_) {
        const auto& cv = s->computed_;
        if (!scrolls(cv.overflow_x) && !scrolls(cv.overflow_y))
            continue;
        // The element's box as painted inside this scroller: transforms between the two apply.
        const Vector2f origin = GetAbsoluteOffset(BoxArea::Border);
        const Vector2f box_size = box_.GetSize(BoxArea::Border);
        // GetAbsoluteOffset already includes scrolls that were applied at once, but not smooth
        // ones that have only a target, so those are taken off here.
        Rectanglef r{origin.x - pending.x, origin.y - pending.y, box_size.x, box_size.y};
        if (auto m = chain_transform(*this, s, dp))
            r = transformed_bounds(*m, r);
        const Vector2f client_origin = s->GetAbsoluteOffset(BoxArea::Padding);
        // Positions at scroll 0: add the current scroll back.
        const float start_y = r.y - client_origin.y + s->scroll_.y;
        const float start_x = r.x - client_origin.x + s->scroll_.x;
        Vector2f goal = s->scroll_;
        // An axis that does not scroll keeps its current position as the goal.
        if (scrolls(cv.overflow_y))
            goal.y = scroll_goal(options.vertical, s->scroll_.y, s->GetClientHeight(), start_y, r.height);
        if (scrolls(cv.overflow_x))
            goal.x = scroll_goal(options.horizontal, s->scroll_.x, s->GetClientWidth(), start_x, r.width);
        // Alignment can ask for a place before the start or past the end of the content; the
        // scroller then stops at the nearest reachable position.
        goal.x = std::clamp(goal.x, 0.0f, std::max(0.0f, s->scroll_size_.x - s->GetClientWidth()));
        goal.y = std::clamp(goal.y, 0.0f, std::max(0.0f, s->scroll_size_.y - s->GetClientHeight()));
        if (options.behavior == ScrollBehavior::Smooth) {
            s->scroll_target_ = goal;
            // A scroller already at its goal is not set in motion.
            s->smooth_scrolling_ = goal != s->scroll_;
            // The element's position once this scroller is done, for the scrollers further out.
            pending = pending + (goal - s->scroll_);
        } else {
            s->scroll_ = goal;
            s->smooth_scrolling_ = false;
        }
        s->DirtyLayout();
    }
}

bool Element::IsVisible(bool include_ancestors) const {
    for (const Element* e = this; e; e = e->parent_) {
        if (e->computed_.display == style::Display::None || e->computed_.visibility == style::Visibility::Hidden)
            return false;
        // Without ancestors only the element's own display and visibility count, so one inside a
        // hidden parent can still be reported visible.
        if (!include_ancestors)
            return true;
        // The walk has reached the root. Only a shown document counts, so a detached tree is not
        // visible whatever its styles say.
        if (!e->parent_) {
            auto* d = dynamic_cast<const ElementDocument*>(e);
            return d && d->IsShown();
        }
    }
    return true;
}

bool Element::Focus(bool) {
    Context* context = GetContext();
    if (!context || computed_.focus == style::Focus::None)
        return false;
    // An element hidden by itself or by an ancestor cannot take the focus.
    for (const Element* e = this; e; e = e->parent_) {
        if (e->computed_.display == style::Display::None || e->computed_.visibility == style::Visibility::Hidden)
            return false;
    }
    context->set_focus(this);
    // Listeners run inside set_focus and may send the focus elsewhere, so the result is read back
    // instead of assumed.
    return context->GetFocusElement() == this;
}

void Element::Blur() {
    Context* context = GetContext();
    // Acts only when this very element has the focus; a focused descendant keeps it.
    if (context && context->GetFocusElement() == this)
        context->set_focus(nullptr);
}

Element* Element::GetFocusLeafNode() {
    Context* context = GetContext();
    // Walks up from the focused element. If the walk meets this element, the focus is at or below
    // it and the focused element is returned; otherwise this element stands for itself.
    for (Element* e = context ? context->GetFocusElement() : nullptr; e; e = e->parent_) {
        if (e == this)
            return context->GetFocusElement();
    }
    return this;
}

// Stricter than Focus, which only refuses Focus::None: here both focus and tab index must be Auto.
// Ancestors are not looked at.
bool Element::CanTakeFocus() const {
    return computed_.focus == style::Focus::Auto && computed_.tab_index == style::TabIndex::Auto && IsVisible(false);
}

ElementHandle Element::GetHandle() {
    // The cell is made on first request and shared by all handles. It does not own the element, so
    // a handle never keeps one alive.
    if (!self_cell_)
        self_cell_ = std::make_shared<Element*>(this);
    return ElementHandle(self_cell_);
}

void Element::AddEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    if (!listener || id == EventId::Invalid)
        return;
    // Duplicates are kept: a listener added twice is called twice and needs two removals.
    listeners_.push_back({id, listener, in_capture_phase});
    listener->OnAttach(this);
}

void Element::AddEventListener(const std::string& event, EventListener* listener, bool in_capture_phase) {
    AddEventListener(event_id(event), listener, in_capture_phase);
}

void Element::RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->id == id && it->listener == listener && it->capture == in_capture_phase) {
            // The entry goes before OnDetach is called, so the listener is already off the list
            // when it runs. The erased iterator is no longer valid, hence the return right after.
            listeners_.erase(it);
            listener->OnDetach(this);
            return;
        }
    }
}

// Delivers the event in three phases: capture from the root down to the parent, then the target,
// then bubbling back up if `bubbles` is set. Returns false when propagation was stopped.
bool Element::DispatchEvent(EventId id, const Dictionary& parameters, bool interruptible, bool bubbles) {
    Event event(this, id, parameters, interruptible);
    // Listeners may destroy elements of the path or remove listeners: every step checks that its element
    // still lives and that each listener is still attached before calling it.
    std::vector<ElementHandle> path;
    // The path is fixed before any listener runs, so moving elements during the event does not
    // change who hears it.
    for (Element* e = parent_; e; e = e->parent_)
        path.push_back(e->GetHandle());
    const ElementHandle self = GetHandle();
    auto deliver = [&](Element* e, EventPhase phase, bool capture) {
        event.set_phase(phase);
        event.set_current(e);
        const ElementHandle guard = e->GetHandle();
        // A copy, because listeners may add or remove entries during the loop. Ones added now do
        // not hear the current event here.
        const auto listeners = e->listeners_;
        for (const auto& l : listeners) {
            // At the target the capture setting does not matter: both kinds of listener run, in
            // the order they were added.
            if (l.id != id || (phase != EventPhase::Target && l.capture != capture))
                continue;
            Element* live = guard.get();
            if (!live)
                return;
            const bool attached = std::any_of(live->listeners_.begin(), live->listeners_.end(), [&](const Listener& x) {
                return x.id == l.id && x.listener == l.listener && x.capture == l.capture;
            });
            if (attached) {
                event.set_target(self.get()); // null once a listener has destroyed the target
                l.listener->ProcessEvent(event);
            }
        }
    };
    // The path starts at the parent, so reading it backwards begins at the root.
    for (auto it = path.rbegin(); it != path.rend() && event.IsPropagating(); ++it) {
        if (Element* e = it->get())
            deliver(e, EventPhase::Capture, true);
    }
    if (event.IsPropagating()) {
        if (Element* e = self.get())
            deliver(e, EventPhase::Target, false);
        // Stopping the event during capture prevents this default action; a listener at the target
        // that stops it comes too late for that and only prevents the bubbling.
        if (Element* e = self.get())
            e->ProcessDefaultAction(event);
    }
    if (bubbles) {
        for (const ElementHandle& h : path) {
            if (!event.IsPropagating())
                break;
            Element* e = h.get();
            // A destroyed ancestor is passed over, and those above it still hear the event.
            if (!e)
                continue;
            deliver(e, EventPhase::Bubble, false);
            // Default actions act on the target, so they end with it.
            Element* live = h.get();
            if (live && self.get())
                live->ProcessDefaultAction(event);
        }
    }
    return event.IsPropagating();
}

void ElementText::SetText(std::string text) {
    text_ = std::move(text);
    // New text changes sizes but not which rules match, so layout alone is marked.
    DirtyLayout();
}

} // namespace trellis

// Contexts and documents: creation, showing and ordering, update, render, focus and wheel scrolling.
#include "trellis/context.h"

#include "core.h"
#include "layout_engine.h"
#include "painter.h"
#include "style_engine.h"
#include "trellis/elements.h"
#include "trellis/elements_form.h"
#include "trellis/render_interface.h"

#include <platform/clock.h>

#include <algorithm>
#include <filesystem>

namespace trellis {

// Runs contexts and the documents they own. Update takes the shown documents in list order through
// smooth scrolling, restyling when the style is dirty and layout when the layout is dirty; Render
// paints them in the same order, so the last one is painted last. The context also keeps plain
// pointers into the element trees (focus, hover, press, drag, open select and two chains), and
// forget or UnloadDocument must clear them before an element goes. Focus changes run listeners
// that can alter all of this, so set_focus checks its state again after each one.
ElementDocument::ElementDocument(std::string tag) : Element(std::move(tag)) {
    document_ = this;
}

ElementDocument::~ElementDocument() {
    // Children detach first so that nothing asks this half-destroyed document for its context.
    context_ = nullptr;
    // RemoveChild hands back ownership and the result is dropped, so each child is destroyed here.
    // Going from the back avoids shifting the rest of the list.
    while (!children_.empty())
        RemoveChild(children_.back().get());
    // The element destructor that runs next sees only an Element: it must not reach this
    // document through document_ (which points at itself) once this part is gone.
    document_ = nullptr;
}

ElementPtr ElementDocument::CreateElement(const std::string& tag) {
    return Factory::InstanceElement(nullptr, tag);
}

ElementPtr ElementDocument::CreateTextNode(const std::string& text) {
    auto node = std::make_unique<ElementText>();
    node->SetText(text);
    return node;
}

void ElementDocument::SetStyleSheetContainer(StyleSheetContainerPtr sheets) {
    sheets_ = std::move(sheets);
    mark_style_dirty();
}

// Keeps the directory part of the source, with its slash, for ResolvePath: "ui/menu/main.x" gives
// "ui/menu/", "main.x" gives an empty base, and a source that already ends in a slash is kept
// whole.
void ElementDocument::ProcessHeader(const DocumentHeader& header) {
    std::string base = header.source;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') {
        const auto slash = base.find_last_of("/\\");
        base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    }
    base_path_ = base;
}

std::string ElementDocument::ResolvePath(const std::string& source) const {
    // Empty sources, sources starting with '?' and absolute paths pass through unchanged. Others
    // are appended to the base: "a.png" under "ui/" becomes "ui/a.png".
    if (source.empty() || source[0] == '?' || base_path_.empty() || std::filesystem::path(source).is_absolute())
        return source;
    return base_path_ + source;
}

void ElementDocument::Show() {
    if (shown_)
        return;
    shown_ = true;
    // Update skips hidden documents, so styles may be behind by now; this mark brings a restyle
    // and with it a layout.
    mark_style_dirty();
}

void ElementDocument::Hide() {
    shown_ = false;
    // The focus must not stay in a hidden document. Clearing it through set_focus lets the old
    // chain hear its blur.
    if (context_ && context_->GetFocusElement() && context_->GetFocusElement()->GetOwnerDocument() == this)
        context_->set_focus(nullptr);
}

void ElementDocument::PullToFront() {
    if (context_)
        context_->PullToFront(this);
}

Context::Context(std::string name, Vector2i dimensions, RenderInterface* render_interface)
    : name_(std::move(name)), dimensions_(dimensions), render_interface_(render_interface) {}

Context::~Context() {
    // The engine's debugger pointer does not own the context and would dangle after this.
    if (core().debugger_context == this) {
        core().debugger_context = nullptr;
        core().debugger_visible = false;
    }
    focus_ = nullptr;
    // A document clears its own context pointer before its children go, so the elements destroyed
    // here do not call forget on this context.
    documents_.clear();
}

void Context::SetDimensions(Vector2i dimensions) {
    if (dimensions == dimensions_)
        return;
    dimensions_ = dimensions;
    for (auto& d : documents_)
        d->mark_layout_dirty();
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    // Written as a negated comparison so that NaN is refused too; `ratio <= 0` would let it
    // through.
    if (ratio == dp_ratio_ || !(ratio > 0.0f))
        return;
    dp_ratio_ = ratio;
    // Lengths in dp depend on the ratio, so styles are marked rather than layout alone; Update
    // lays out after each restyle anyway.
    for (auto& d : documents_)
        d->mark_style_dirty();
}

ElementDocument* Context::CreateDocument(const std::string& instancer_name) {
    ElementPtr root = Factory::InstanceElement(nullptr, instancer_name);
    // For a moment both pointers hold the same object, so root must release it as soon as the cast
    // has succeeded. When the instancer built something that is not a document, root keeps it and
    // destroys it on return, and a plain document with that tag takes its place.
    std::unique_ptr<ElementDocument> document(dynamic_cast<ElementDocument*>(root.get()));
    if (document)
        root.release();
    else
        document = std::make_unique<ElementDocument>(instancer_name);
    document->context_ = this;
    // The document already points at itself; this call reaches the children an instancer may have
    // added before the document was known.
    document->set_document(document.get());
    ElementDocument* raw = document.get();
    documents_.push_back(std::move(document));
    // Plugins are told last, when the document has its context and can be found through it.
    for (Plugin* p : core().plugins) {
        if (p->GetEventClasses() & Plugin::EVT_DOCUMENT)
            p->OnDocumentLoad(raw);
    }
    return raw;
}

void Context::UnloadDocument(ElementDocument* document) {
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    // The document's elements leave without telling this context: drop every reference into it first.
    auto inside = [&](Element* e) { return e && e->GetOwnerDocument() == document; };
    // The list holds copies of the pointers, so forget may null the members while the loop runs.
    // An element that fills two roles is simply forgotten twice.
    for (Element* e : {focus_, hover_, press_, drag_, static_cast<Element*>(open_select_)}) {
        if (inside(e))
            forget(e);
    }
    std::erase_if(hover_chain_, inside);
    std::erase_if(active_chain_, inside);
    documents_.erase(it);
}

ElementDocument* Context::GetDocument(int index) const {
    return index >= 0 && index < GetNumDocuments() ? documents_[index].get() : nullptr;
}

ElementDocument* Context::GetDocument(std::string_view id) const {
    for (auto& d : documents_) {
        if (d->GetId() == id)
            return d.get();
    }
    return nullptr;
}

void Context::PullToFront(ElementDocument* document) {
    const auto it = std::find_if(documents_.begin(), documents_.end(), [&](auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    // Moves the document to the end and keeps the order of the others: pulling B in A, B, C, D
    // gives A, C, D, B.
    std::rotate(it, it + 1, documents_.end());
}

RenderInterface* Context::GetRenderInterface() const {
    return render_interface_ ? render_interface_ : core().render_interface;
}

bool Context::Update() {
    const std::int64_t now = platform::current_clock().now_ns();
    // The first update has no earlier time to compare with and counts as 0 s. Later ones turn
    // nanoseconds into seconds: 16,000,000 ns gives 0.016.
    const float elapsed_s = last_update_ns_ == 0 ? 0.0f : static_cast<float>(now - last_update_ns_) * 1e-9f;
    last_update_ns_ = now;
    last_restyle_count_ = 0;
    for (auto& d : documents_) {
        // A hidden document keeps its dirty marks, and they are worked off once it is shown.
        if (!d->IsShown())
            continue;
        // Scrolling comes before the dirty checks, so a layout mark it leaves is handled in this
        // same pass.
        LayoutEngine::advance_smooth_scrolling(*d, elapsed_s);
        if (d->style_dirty()) {
            StyleEngine styles(*this);
            styles.update(*d);
            last_restyle_count_ += styles.computed_count();
            d->style_dirty_ = false;
            // New styles can change any box, so a restyle always brings a layout with it.
            d->layout_dirty_ = true;
        }
        if (d->layout_dirty()) {
            LayoutEngine(*this).layout_document(*d);
            d->layout_dirty_ = false;
        }
    }
    return true;
}

bool Context::Render() {
    RenderInterface* ri = GetRenderInterface();
    if (!ri)
        return false;
    Painter painter(*this, *ri);
    for (auto& d : documents_) {
        if (d->IsShown())
            painter.paint_document(*d);
    }
    painter.finish();
    return true;
}

// Moves the focus to `element`, or clears it on null. Blur and Focus listeners run inside this
// call and may move the focus or destroy elements, so each dispatch is followed by a check that
// ends the call when something newer has taken over.
void Context::set_focus(Element* element) {
    if (element == focus_)
        return;
    end_key_press(); // the pressed look belongs to the element the key pressed
    // Blur goes to every element that leaves the focus chain (the focused element and its ancestors) and
    // focus to every one that joins it, innermost first, so that a row hears that one of its buttons took
    // the focus. Neither bubbles.
    auto chain = [](Element* e) {
        std::vector<Element*> out;
        for (; e; e = e->GetParentNode())
            out.push_back(e);
        return out;
    };
    // Both chains are taken before any listener runs. Moving from button b1 to b2 in one row, only
    // b1 is missing from the new chain and only b2 from the old one, so the row and everything
    // above it hear nothing.
    const std::vector<Element*> old_chain = chain(focus_);
    const std::vector<Element*> new_chain = chain(element);
    auto in = [](const std::vector<Element*>& list, Element* e) {
        return std::find(list.begin(), list.end(), e) != list.end();
    };
    Element* old = focus_;
    if (old) {
        // Nothing is focused while the old chain hears its blur; a listener that focuses something
        // else (or destroys the new element) wins over this change.
        focus_ = nullptr;
        old->SetPseudoClass("focus", false);
        // The handle shows whether a blur listener destroyed the new element. On a plain clearing
        // it is empty from the start, hence the extra test of `element` below.
        const ElementHandle target = element ? element->GetHandle() : ElementHandle();
        std::vector<ElementHandle> leaving;
        for (Element* e : old_chain) {
            if (!in(new_chain, e))
                leaving.push_back(e->GetHandle());
        }
        for (const ElementHandle& h : leaving) {
            if (Element* e = h.get())
                e->DispatchEvent(EventId::Blur, {}, false, false);
            if (focus_ || (element && !target.get()))
                return;
        }
    }
    focus_ = element;
    // An open select box closes when the focus goes to an element outside it, and stays open for
    // the select itself and its descendants.
    if (open_select_) {
        bool inside = false;
        for (Element* e = element; e && !inside; e = e->GetParentNode())
            inside = e == open_select_;
        if (!inside)
            open_select_->HideSelectBox();
        // Closing the box can run code that moves the focus; the newer focus then stands.
        if (focus_ != element)
            return;
    }
    if (element) {
        element->SetPseudoClass("focus", true);
        std::vector<ElementHandle> joining;
        for (Element* e : new_chain) {
            if (!in(old_chain, e))
                joining.push_back(e->GetHandle());
        }
        for (const ElementHandle& h : joining) {
            if (Element* e = h.get())
                e->DispatchEvent(EventId::Focus, {}, false, false);
            if (focus_ != element)
                return; // a listener moved the focus on
        }
    }
}

// Drops every reference to the element without sending Blur, since the element's destructor calls
// this too and no listener should get a half-destroyed element.
void Context::forget(Element* element) {
    if (focus_ == element)
        focus_ = nullptr;
    if (hover_ == element)
        hover_ = nullptr;
    if (press_ == element)
        press_ = nullptr;
    if (drag_ == element) {
        drag_ = nullptr;
        dragging_ = false;
    }
    if (open_select_ == element)
        open_select_ = nullptr;
    for (auto* chain : {&hover_chain_, &active_chain_}) {
        const auto it = std::find(chain->begin(), chain->end(), element);
        if (it == chain->end())
            continue;
        // The element leaves the chain before its pseudo-class is cleared, so one that is only
        // being moved does not keep a hover or active look.
        chain->erase(it);
        element->SetPseudoClass(chain == &hover_chain_ ? "hover" : "active", false);
    }
}

void Context::set_open_select(ElementFormControlSelect* select) {
    if (open_select_ == select)
        return;
    ElementFormControlSelect* old = open_select_;
    // The new select is stored before the old box is hidden, so anything that runs during the
    // hiding already sees the new one.
    open_select_ = select;
    if (old)
        old->HideSelectBox();
}

} // namespace trellis

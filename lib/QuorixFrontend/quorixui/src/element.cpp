// Element: engine element ownership, the child tree, event conversion, state styles, disabled state.
#include "quorixui/element.h"

#include "quorixui/callback_queue.h"
#include "quorixui/ui_context.h"

#include "trellis/element_document.h"

#include <algorithm>
#include <stdexcept>

namespace quorixui {

using P = trellis::PropertyId;
using trellis::EventId;

// Single source for both lookups below, which scan it from the top. A new menu action needs a row
// here to be found from its key or to get an input.
const MenuActionMapping menu_action_mapping[6] = {
    {trellis::Input::KI_RETURN, MenuAction::Accept, quorixinput::GameInput::ACCEPT_MENU, 13},
    {trellis::Input::KI_F, MenuAction::Apply, quorixinput::GameInput::APPLY_MENU, 102},
    {trellis::Input::KI_F15, MenuAction::Back, quorixinput::GameInput::BACK_MENU, 0x4000006A},
    {trellis::Input::KI_ESCAPE, MenuAction::Toggle, quorixinput::GameInput::TOGGLE_MENU, 27},
    {trellis::Input::KI_F16, MenuAction::TabLeft, quorixinput::GameInput::TAB_LEFT_MENU, 0x4000006B},
    {trellis::Input::KI_F17, MenuAction::TabRight, quorixinput::GameInput::TAB_RIGHT_MENU, 0x4000006C},
};

// Keys without a row, the arrow keys among them, give None, which ProcessEvent takes as no menu
// action to send.
MenuAction get_menu_action_for_key(trellis::Input::KeyIdentifier key) {
    for (const auto& m : menu_action_mapping) {
        if (m.key == key)
            return m.action;
    }
    return MenuAction::None;
}

// COUNT stands for no input; MenuAction::None ends up there too, since no row carries it.
quorixinput::GameInput get_menu_action_input(MenuAction action) {
    for (const auto& m : menu_action_mapping) {
        if (m.action == action)
            return m.input;
    }
    return quorixinput::GameInput::COUNT;
}

// The range matches the low bytes 0x6A to 0x6C in the last column of the F15, F16 and F17 rows,
// which are 106 to 108 in decimal. Keep the two in step when changing either.
bool is_reserved_menu_scancode(int scancode) {
    return scancode >= 106 && scancode <= 108;
}

// Each input character is handled once, so the ampersand of an inserted entity is not escaped
// again. Line breaks become break tags, because the result is markup. The reserved size covers
// only the input, and the string grows when something is replaced.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n': out += "<br/>"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Shortens to at most limit characters, the ellipsis included, and counts UTF-8 characters instead
// of bytes. With limit 4, "abcd" stays whole, while "abcdef" has cut = 3 and becomes "abc" plus
// the ellipsis.
std::string one_line_text(std::string_view text, std::size_t limit) {
    // A limit of 0 is treated as 1, where a longer text turns into the ellipsis alone.
    limit = std::max<std::size_t>(limit, 1);
    // UTF-8 continuation bytes have the top bits 10. Not counting them keeps the cut from falling
    // inside a character.
    const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    // Where the character after the first `limit` - 1 begins; the whole text when it has no more
    // than `limit` characters. Only what is kept is looked at again, so a long text costs no more.
    std::size_t characters = 0;
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!starts_character(text[i]))
            continue;
        if (characters + 1 == limit)
            cut = i;
        if (++characters > limit)
            break;
    }
    const bool shortened = characters > limit;
    std::string out(text.substr(0, shortened ? cut : text.size()));
    for (char& c : out) {
        // Line breaks, tabs and other control characters become spaces, which keeps the text on
        // one line. Bytes of multi-byte characters are 0x80 or higher and are not touched.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    if (shortened)
        out += "\xE2\x80\xA6"; // U+2026
    return out;
}

// Needs an open context, whose document creates the engine element. With a parent, ownership moves
// into the parent's engine element and base stays as a plain pointer; without one, base_owning
// keeps the element alive. Properties and listeners come last because they act on base.
Element::Element(ResourceId rid, Element* parent_element, std::uint32_t events, std::string tag, bool text_allowed)
    : Style(rid), can_set_text(text_allowed) {
    trellis::ElementDocument* document = get_current_context().get_document();
    base_owning = document->CreateElement(tag);
    base = base_owning.get();
    base_handle = base->GetHandle();
    owns_base = true;
    if (parent_element) {
        base = parent_element->base->AppendChild(std::move(base_owning));
        attach_to_parent(parent_element);
    }
    set_property(P::Display, trellis::Property::keyword(static_cast<int>(Display::Block)));
    set_property(P::BoxSizing, trellis::Property::keyword(static_cast<int>(trellis::style::BoxSizing::BorderBox)));
    register_event_listeners(events);
}

// Wraps an engine element that exists already, and null is allowed. Setting shim means that
// ~Element lets go of the children without destroying them.
Element::Element(ResourceId rid, trellis::Element* existing) : Style(rid), base(existing), shim(true) {
    if (base)
        base_handle = base->GetHandle();
}

// The parent pointer is set in any case, but a parent that holds text does not list the child, so
// walking or destroying that parent's children passes it by. Children of a shim are also handed to
// the context as top-level elements.
void Element::attach_to_parent(Element* new_parent) {
    parent = new_parent;
    if (!new_parent->can_set_text) {
        new_parent->children.push_back(this);
        listed_in_parent = true;
        if (new_parent->shim)
            get_current_context().add_top_level_element(this);
    }
}

Element::~Element() {
    if (!shim) {
        // The list is moved out first so that the loop does not run over a vector that changes.
        // With listed_in_parent cleared, a child's destructor does not reach back into this
        // element's list.
        std::vector<Element*> doomed = std::move(children);
        children.clear();
        for (Element* child : doomed) {
            child->listed_in_parent = false;
            get_current_context().destroy_resource(child);
        }
    } else {
        for (Element* child : children)
            child->listed_in_parent = false;
        children.clear();
    }
    if (listed_in_parent && parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The engine element holds a raw pointer to this object as listener, so each registration
    // recorded in listened has to be undone before the object is gone. An element created here is
    // also taken out of the engine tree; a wrapped one stays in place.
    if (base_alive()) {
        for (EventId id : listened)
            base->RemoveEventListener(id, this, false);
        if (owns_base && base->GetParentNode())
            base->GetParentNode()->RemoveChild(base);
    }
}

// Writes to the live engine element and to the Style base as well. The second copy lets
// apply_styles put the element's own values back later, and it is kept even when the engine
// element is gone.
void Element::set_property(P pid, const trellis::Property& property) {
    if (base_alive())
        base->SetProperty(pid, property);
    Style::set_property(pid, property);
}

void Element::remove_property(P pid) {
    if (base_alive())
        base->RemoveProperty(pid);
    Style::remove_property(pid);
}

// Translates the mask into engine listeners and notes each one in listened for the destructor.
// Update and Enable have no engine event: the first comes through queue_update, the second from
// apply_disabled.
void Element::register_event_listeners(std::uint32_t mask) {
    events_enabled = mask;
    if (!base)
        return;
    auto listen = [&](EventId e) {
        base->AddEventListener(e, this, false);
        listened.push_back(e);
    };
    if (mask & event_bit(EventType::Click))
        listen(EventId::Click);
    if (mask & event_bit(EventType::MouseButton)) {
        listen(EventId::Mousedown);
        listen(EventId::Mouseup);
    }
    if (mask & event_bit(EventType::Focus)) {
        listen(EventId::Focus);
        listen(EventId::Blur);
    }
    if (mask & event_bit(EventType::Hover)) {
        listen(EventId::Mouseover);
        listen(EventId::Mouseout);
    }
    if (mask & event_bit(EventType::Drag)) {
        listen(EventId::Drag);
        listen(EventId::Dragstart);
        listen(EventId::Dragend);
    }
    if (mask & event_bit(EventType::Text))
        listen(EventId::Change);
    // Navigate and MenuAction share one keydown listener, so a key press is not handled twice when
    // both are enabled. ProcessEvent tells them apart through events_enabled.
    if (mask & (event_bit(EventType::Navigate) | event_bit(EventType::MenuAction)))
        listen(EventId::Keydown);
}

// Callbacks are only queued here, whereas the element's own process_event runs at once.
void Element::dispatch_event(const Event& event) {
    for (const UICallback& entry : ui_callbacks)
        queue_ui_callback(resource_id, event, entry);
    process_event(event);
}

// Entry point for engine events. It switches to the context that owns the event's target, turns
// the event into the matching Event, and puts the caller's context back at the end. Handlers below
// rely on get_current_context(), which is why the switch comes first.
void Element::ProcessEvent(trellis::Event& event) {
    ContextId previous = try_close_current_context();
    ContextId own;
    bool opened = false;
    if (trellis::Element* target = event.GetTargetElement()) {
        own = get_context_from_document(target->GetOwnerDocument());
        if (!own.is_null())
            opened = own.open_if_not_already();
    }
    const float x = event.GetParameter<float>("mouse_x", 0.0f);
    const float y = event.GetParameter<float>("mouse_y", 0.0f);
    switch (event.GetId()) {
    case EventId::Mousedown:
    case EventId::Mouseup: {
        // The default of 3 is outside the accepted range 0 to 2, so an event without a button is
        // ignored.
        int button = event.GetParameter<int>("button", 3);
        if (button >= 0 && button < 3) {
            dispatch_event({EventType::MouseButton, EventMouseButton{x, y, static_cast<std::uint32_t>(button),
                                                                     event.GetId() == EventId::Mousedown}});
        }
        break;
    }
    case EventId::Keydown: {
        const int key = event.GetParameter<int>("key_identifier", 0);
        bool consumed = false;
        // handle_rml_event gets the key first. If it reports it as consumed, neither the Navigate
        // event nor a menu action follows.
        if (events_enabled & event_bit(EventType::Navigate)) {
            consumed = handle_rml_event(event);
            if (!consumed && key >= trellis::Input::KI_LEFT && key <= trellis::Input::KI_DOWN) {
                static constexpr NavDirection dirs[] = {NavDirection::Left, NavDirection::Up, NavDirection::Right,
                                                        NavDirection::Down};
                dispatch_event({EventType::Navigate, EventNavigate{dirs[key - trellis::Input::KI_LEFT]}});
            }
        }
        if (!consumed && (events_enabled & event_bit(EventType::MenuAction))) {
            const MenuAction action = get_menu_action_for_key(static_cast<trellis::Input::KeyIdentifier>(key));
            if (action != MenuAction::None)
                dispatch_event({EventType::MenuAction, EventMenuAction{action}});
        }
        break;
    }
    // This switch does not check the phase, so clicks, drags, mouse buttons and keys that bubble
    // up from descendants are converted as well.
    case EventId::Click: dispatch_event({EventType::Click, EventClick{x, y}}); break;
    case EventId::Drag: dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::Move}}); break;
    default: break;
    }
    // The engine sends mouseover and mouseout to every element that joins or leaves the hover chain, and
    // they bubble: each element converts the ones sent to its own engine element.
    if (event.GetTargetElement() == base) {
        switch (event.GetId()) {
        case EventId::Mouseover:
            dispatch_event({EventType::Hover, EventHover{true}});
            if (!own.is_null())
                own.get_root_element()->note_hovered(this);
            break;
        case EventId::Mouseout: dispatch_event({EventType::Hover, EventHover{false}}); break;
        default: break;
        }
    }
    // Only the element that is the target converts these, so a parent does not report the focus,
    // drag start or text change of its children as its own.
    if (event.GetPhase() == trellis::EventPhase::Target) {
        switch (event.GetId()) {
        case EventId::Focus:
            dispatch_event({EventType::Focus, EventFocus{true}});
            if (!own.is_null()) {
                Document* root = own.get_root_element();
                // Focus landing on the document itself is not noted.
                if (root != this)
                    root->note_focus_changed();
            }
            break;
        case EventId::Blur: dispatch_event({EventType::Focus, EventFocus{false}}); break;
        case EventId::Dragstart: dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::Start}}); break;
        case EventId::Dragend: dispatch_event({EventType::Drag, EventDrag{x, y, DragPhase::End}}); break;
        case EventId::Change:
            if ((events_enabled & event_bit(EventType::Text)) && base_alive()) {
                // The new text is read from the value attribute; without that attribute no Text
                // event is sent.
                if (const std::string* value = base->GetAttribute("value")) {
                    dispatch_event({EventType::Text, EventText{*value}});
                }
            }
            break;
        default: break;
        }
    }
    // The context opened here has to be closed before the earlier one is opened again. One that
    // was already open is left alone.
    if (opened)
        own.close();
    if (!previous.is_null())
        previous.open();
}

// Detaches each child before destroying it, for the same reason as in the destructor.
void Element::clear_children() {
    std::vector<Element*> doomed = std::move(children);
    children.clear();
    for (Element* child : doomed) {
        child->listed_in_parent = false;
        get_current_context().destroy_resource(child);
    }
}

// Looks only at direct, listed children and returns false when the id is not among them. With
// destroy false just the list entry goes; the child's parent pointer and engine element stay as
// they are.
bool Element::remove_child(ResourceId rid, bool destroy) {
    const auto it =
        std::find_if(children.begin(), children.end(), [&](Element* c) { return c->get_resource_id() == rid; });
    if (it == children.end())
        return false;
    Element* child = *it;
    children.erase(it);
    child->listed_in_parent = false;
    if (destroy)
        get_current_context().destroy_resource(child);
    return true;
}

// Moves an element that already has a parent; if either side is null nothing happens. The element
// ends up last among the new parent's children.
void Element::set_parent(Element* new_parent) {
    if (!parent || !new_parent)
        return;
    if (listed_in_parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](Element* c) { return c->get_resource_id() == resource_id; }),
                       siblings.end());
        listed_in_parent = false;
    }
    // RemoveChild hands ownership back, and base_owning holds it until AppendChild passes it to
    // the new parent. Dropping that result would destroy the engine element.
    if (base_alive() && base->GetParentNode())
        base_owning = base->GetParentNode()->RemoveChild(base);
    if (base_owning)
        base = new_parent->base->AppendChild(std::move(base_owning));
    attach_to_parent(new_parent);
}

void Element::add_style(Style* style, std::string_view state) {
    const std::string_view one[] = {state};
    add_style(style, std::span<const std::string_view>(one));
}

// Registers a style that applies while all its states are active. The stored count is the number
// of states still missing: with "a" active, a style for "a" and "b" starts at 1 and applies once
// "b" is enabled. An empty list starts at 0. The style is kept as a raw pointer, so it must
// outlive its use here, and it is not applied by this call.
void Element::add_style(Style* style, std::span<const std::string_view> states) {
    const auto index = static_cast<std::uint32_t>(styles.size());
    std::uint32_t count = 0;
    for (std::string_view s : states) {
        style_name_index_map.emplace(s, index);
        if (!style_active_set.count(s))
            ++count;
    }
    styles.push_back(style);
    style_active_set_counts.push_back(count);
}

void Element::set_style_enabled(std::string_view state, bool enable) {
    // Repeating the current state must not reach the counters: they are unsigned, and a second
    // decrement for the same state would wrap below zero.
    if (static_cast<bool>(style_active_set.count(state)) == enable)
        return;
    if (enable)
        style_active_set.insert(state);
    else
        style_active_set.erase(state);
    // Each entry for this state leads by index to a style that depends on it. Enabling lowers its
    // count of missing states, disabling raises it.
    const auto range = style_name_index_map.equal_range(state);
    for (auto it = range.first; it != range.second; ++it) {
        if (enable)
            --style_active_set_counts[it->second];
        else
            ++style_active_set_counts[it->second];
    }
    apply_styles();
}

bool Element::is_style_enabled(std::string_view state) const {
    return style_active_set.count(state) != 0;
}

void Element::apply_style(const Style& style) {
    if (!base_alive())
        return;
    for (const auto& [pid, property] : style.get_property_map()) {
        const trellis::Property* local = base->GetLocalProperty(pid);
        // Values that are already set are skipped, so SetProperty is called only for real changes.
        if (local && local->unit == property.unit && *local == property)
            continue;
        base->SetProperty(pid, property);
    }
}

// The element's own properties go first, then the active styles in the order they were added, so a
// later style wins over an earlier one and over the element itself.
void Element::apply_styles() {
    apply_style(*this);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (style_active_set_counts[i] == 0)
            apply_style(*styles[i]);
    }
}

// Stores the element's own wish apart from the state inherited from the parent. Enabling a child
// of a disabled parent therefore has no effect until the parent is enabled, and then the wish
// still holds.
void Element::set_enabled(bool enable) {
    enabled = enable;
    apply_disabled(disabled_from_parent);
}

void Element::apply_disabled(bool parent_disabled) {
    disabled_from_parent = parent_disabled;
    const bool now_disabled = parent_disabled || !enabled;
    // Ends the recursion when the effective state stays the same, since the children were already
    // given that value. It also prevents a repeated Enable event.
    if (now_disabled == disabled)
        return;
    disabled = now_disabled;
    if (base_alive()) {
        if (disabled)
            base->SetAttribute("disabled", true);
        else
            base->RemoveAttribute("disabled");
    }
    if (events_enabled & event_bit(EventType::Enable))
        dispatch_event({EventType::Enable, EventEnable{!disabled}});
    // Children receive the effective state, so a disabled grandparent reaches them even if the
    // parent's own flag is true.
    for (Element* child : children)
        child->apply_disabled(disabled);
}

// Ignored unless the element was created to hold text. The change is queued in the context instead
// of being made at once.
void Element::set_text(std::string_view text) {
    if (can_set_text)
        get_current_context().queue_set_text(*this, escape_text(text));
}

// Skips escape_text, so markup in the text reaches the queue unchanged. Text that should appear
// literally belongs in set_text.
void Element::set_text_unsafe(std::string_view text) {
    if (can_set_text)
        get_current_context().queue_set_text(*this, std::string(text));
}

void Element::set_src(std::string_view src) {
    set_attribute("src", std::string(src));
}
void Element::set_input_text(std::string_view text) {
    set_attribute("value", std::string(text));
}
void Element::set_attribute(const std::string& attribute, const std::string& value) {
    if (base_alive())
        base->SetAttribute(attribute, value);
}

void Element::set_select_value(std::string_view value) {
    // Select controls come with the engine's form elements; until then the value is kept as the attribute.
    if (base_alive() && base->GetTagName() == "select")
        base->SetAttribute("value", std::string(value));
}

bool Element::is_pseudo_class_set(const std::string& pseudo) const {
    return base_alive() && base->IsPseudoClassSet(pseudo);
}

// Searches direct children only and returns the first match, wrapped with resource id 0 and no
// parent. Throws when nothing matches or the engine element is gone, so callers must expect the
// exception.
Element Element::get_element_by_tag(std::string_view tag) {
    if (base_alive()) {
        const int n = base->GetNumChildren(true);
        for (int i = 0; i < n; ++i) {
            trellis::Element* child = base->GetChild(i);
            if (child && child->GetTagName() == tag)
                return Element(ResourceId{0}, child);
        }
    }
    throw std::runtime_error("Select element has no child with the specified tag name");
}

// This and the following getters return 0 once the engine element is gone, which callers cannot
// tell from a real 0.
float Element::get_absolute_left() const {
    return base_alive() ? base->GetAbsoluteLeft() : 0.0f;
}
float Element::get_absolute_top() const {
    return base_alive() ? base->GetAbsoluteTop() : 0.0f;
}
float Element::get_offset_top() const {
    return base_alive() ? base->GetOffsetTop() : 0.0f;
}
float Element::get_scroll_top() const {
    return base_alive() ? base->GetScrollTop() : 0.0f;
}
float Element::get_client_width() const {
    return base_alive() ? base->GetClientWidth() : 0.0f;
}
float Element::get_client_height() const {
    return base_alive() ? base->GetClientHeight() : 0.0f;
}

void Element::focus() {
    if (base_alive())
        base->Focus(false);
}

// Sets the two properties that get_focus_state tests, so a visible, enabled element then reports
// 1. All four directions are set to automatic navigation.
void Element::enable_focus() {
    set_tab_index(TabIndex::Auto);
    set_focus(Focus::Auto);
    for (NavDirection d : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(d);
}

void Element::scroll_into_view(bool smooth) {
    if (!base_alive())
        return;
    // Nearest on both axes scrolls only as far as needed, and not at all if the element is already
    // in view.
    base->ScrollIntoView({trellis::ScrollAlignment::Nearest, trellis::ScrollAlignment::Nearest,
                          smooth ? trellis::ScrollBehavior::Smooth : trellis::ScrollBehavior::Instant});
}

void Element::queue_update() {
    get_current_context().queue_element_update(resource_id);
}

void Element::set_id(std::string new_id) {
    id = std::move(new_id);
    if (base_alive())
        base->SetId(id);
}

// Adds itself to the nearest container above, so the parent must already be set. A Document has no
// parent and joins no list. Navigator::collect rebuilds these lists on an arrow key press.
void Element::set_as_navigation_container(NavigationType type) {
    is_navigation_container = true;
    navigation_type = type;
    if (Element* container = get_nav_container())
        container->nav_children.push_back(this);
}

// Starts at the parent, so a container gets the one around it and not itself. Null means there is
// none above, which is how Navigator::find_next knows it has reached the top.
Element* Element::get_nav_container() const {
    for (Element* p = parent; p; p = p->parent) {
        if (p->is_navigation_container)
            return p;
    }
    return nullptr;
}

// Returns 2 when the element cannot take focus, 1 when it can and has an automatic tab index, and
// 0 when only the tab index rules it out. It tests the element's own enabled flag;
// Navigator::collect handles disabled ancestors by not entering them.
int Element::get_focus_state() const {
    if (!base_alive() || !base->IsVisible(false) || !enabled ||
        base->GetComputedValues().focus == trellis::style::Focus::None) {
        return 2;
    }
    return base->GetComputedValues().tab_index == trellis::style::TabIndex::Auto ? 1 : 0;
}

} // namespace quorixui

// Element: the base of every UI element. Owns or wraps one engine element, keeps its own child tree,
// turns engine events into Event records, switches state styles, propagates the disabled state and
// carries the marks focus navigation uses. UI thread, with the element's context open.
#pragma once

#include "quorixui/style.h"

#include "quorixinput/game_input.h"
#include "trellis/element.h"
#include "trellis/event.h"
#include "trellis/input.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quorixui {

enum class EventType : std::uint32_t {
    None,
    Click,
    Focus,
    Hover,
    Enable,
    Drag,
    Text,
    Update,
    Navigate,
    MouseButton,
    MenuAction,
    Count
};
enum class DragPhase : std::uint32_t { None = 0, Start = 1, Move = 2, End = 3 };
enum class MenuAction : std::uint32_t { None, Accept, Apply, Back, Toggle, TabLeft, TabRight };
enum class NavigationType : std::uint32_t {
    Geometric = 1,
    Vertical = 2,
    Horizontal = 3,
    GridVertical = 4,
    GridHorizontal = 5
};

constexpr std::uint32_t event_bit(EventType t) {
    return 1u << static_cast<std::uint32_t>(t);
}

struct EventClick {
    float x, y;
};
struct EventFocus {
    bool active;
};
struct EventHover {
    bool active;
};
struct EventEnable {
    bool active;
};
struct EventDrag {
    float x, y;
    DragPhase phase;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction;
};
struct EventMouseButton {
    float x, y;
    std::uint32_t button;
    bool pressed;
};
struct EventMenuAction {
    MenuAction action;
};

struct Event {
    EventType type = EventType::None;
    std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate, EventMouseButton,
                 EventMenuAction, std::monostate>
        variant{std::monostate{}};
};

// A receiver of copies of an element's events, through the UI callback queue.
struct UICallback {
    std::uint64_t callback = 0;
    std::uint32_t user_data = 0;
};

struct MenuActionMapping {
    trellis::Input::KeyIdentifier key;
    MenuAction action;
    quorixinput::GameInput input;
    std::int32_t sdl_keycode;
};
extern const MenuActionMapping menu_action_mapping[6];
MenuAction get_menu_action_for_key(trellis::Input::KeyIdentifier key); // None when the key has no row
quorixinput::GameInput get_menu_action_input(MenuAction action);       // COUNT when no row has the action
bool is_reserved_menu_scancode(int scancode);                          // the scancodes of F15-F17

using InputValue = std::variant<std::uint32_t, float, double, std::monostate>;

class Element : public Style, public trellis::EventListener {
public:
    // A new engine element with `tag`, made by the open context's document, under `parent` (may be null).
    Element(ResourceId id, Element* parent, std::uint32_t events_enabled = 0, std::string tag = "div",
            bool can_set_text = false);
    // A wrapper around an existing engine element it does not own.
    Element(ResourceId id, trellis::Element* existing);
    ~Element() override;

    // ---- Overridable operations ----
    void set_property(trellis::PropertyId id, const trellis::Property& property) override;
    void remove_property(trellis::PropertyId id) override;
    bool is_element() const override { return true; }
    // Called for a key-down before a Navigate event is made; true when it consumed the key.
    virtual bool handle_rml_event(trellis::Event& event) { return false; }
    virtual void process_event(const Event& event) {}
    virtual InputValue get_input_value() { return std::monostate{}; }
    virtual void set_input_value(InputValue value) {}
    virtual std::string_view get_type_name() { return "Element"; }
    // Replaces the inner markup with the text (escaped) at the context's next update pass.
    virtual void set_text(std::string_view text);

    // ---- Engine events ----
    void ProcessEvent(trellis::Event& event) override;
    void register_event_listeners(std::uint32_t mask);
    // Queues the event for every callback entry, then hands it to process_event.
    void dispatch_event(const Event& event);
    void add_ui_callback(UICallback entry) { ui_callbacks.push_back(entry); }

    // ---- Tree ----
    void clear_children();
    bool remove_child(ResourceId id, bool destroy = true);
    void set_parent(Element* new_parent);
    Element* get_parent() const { return parent; }
    const std::vector<Element*>& get_children() const { return children; }
    trellis::Element* get_base() const { return base_alive() ? base : nullptr; }

    // ---- State styles (names must outlive the element: pass literals) ----
    void add_style(Style* style, std::string_view state);
    void add_style(Style* style, std::span<const std::string_view> states);
    void set_style_enabled(std::string_view state, bool enable);
    bool is_style_enabled(std::string_view state) const;
    void apply_styles();

    // ---- Enabled state ----
    void set_enabled(bool enable);
    bool is_enabled() const { return enabled && !disabled_from_parent; }

    // ---- Text and attributes ----
    void set_text_unsafe(std::string_view text);
    void set_src(std::string_view src);
    void set_input_text(std::string_view text);
    void set_attribute(const std::string& name, const std::string& value);
    void set_select_value(std::string_view value);
    bool is_pseudo_class_set(const std::string& name) const;
    // A wrapper (resource id 0) around the first child with the tag; throws std::runtime_error when none.
    Element get_element_by_tag(std::string_view tag);

    // ---- Geometry, focus, updates ----
    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_offset_top() const;
    float get_scroll_top() const;
    float get_client_width() const;
    float get_client_height() const;
    void focus();
    void enable_focus();
    void scroll_into_view(bool smooth = false);
    void queue_update();
    void set_id(std::string new_id);
    const std::string& get_id() const { return id; }
    const std::string& get_name() const { return name; }
    void set_name(std::string new_name) { name = std::move(new_name); }

    // ---- Navigation marks ----
    void set_as_navigation_container(NavigationType type);
    Element* get_nav_container() const;
    void set_nav_wrapping(bool wrap) { nav_wrapping = wrap; }
    void set_as_primary_focus(bool primary) { is_primary_focus = primary; }
    // 2: neither it nor its subtree can take focus; 1: it can; 0: it cannot but a descendant may.
    int get_focus_state() const;

protected:
    friend class Document;
    friend class Navigator;
    bool base_alive() const { return base_handle.get() != nullptr; }
    void apply_disabled(bool parent_disabled);
    void apply_style(const Style& style);
    void attach_to_parent(Element* new_parent);

    trellis::Element* base = nullptr;
    trellis::ElementPtr base_owning;
    trellis::ElementHandle base_handle; // reads null once the engine element is gone
    std::uint32_t events_enabled = 0;
    std::vector<trellis::EventId> listened;
    std::vector<Style*> styles;
    std::vector<std::uint32_t> style_active_set_counts;
    std::unordered_set<std::string_view> style_active_set;
    std::unordered_multimap<std::string_view, std::uint32_t> style_name_index_map;
    std::vector<UICallback> ui_callbacks;
    Element* parent = nullptr;
    std::vector<Element*> children;
    std::string id;
    std::string name;
    bool shim = false;
    bool owns_base = false;
    bool listed_in_parent = false;
    bool enabled = true;
    bool disabled = false;
    bool disabled_from_parent = false;
    bool can_set_text = false;
    bool is_navigation_container = false;
    bool nav_wrapping = false;
    NavigationType navigation_type = NavigationType::Geometric;
    bool is_primary_focus = false;
    std::vector<Element*> nav_children;
};

// The text as markup that shows it literally: line feeds become line breaks.
std::string escape_text(std::string_view text);

// The text as one line of at most `limit` characters (code points): line breaks, tabs and other
// control characters become spaces, and a longer text keeps its first `limit` - 1 characters and
// ends in an ellipsis ("…"). For names the player chose, shown where only one line fits.
std::string one_line_text(std::string_view text, std::size_t limit);

} // namespace quorixui

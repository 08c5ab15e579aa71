// TextInput: the engine's text field with the theme's look, reporting every edit of its text.
#include "quorixui/text_input.h"

#include "quorixui/ui_context.h"

namespace quorixui {

TextInput::TextInput(ResourceId rid, Element* parent_element, bool text_visible)
    : Element(rid, parent_element, event_bit(EventType::Focus) | event_bit(EventType::Text), "input") {
    if (!text_visible)
        set_attribute("type", "password");
    set_min_width(60.0f);
    set_border_color(theme::color::TextA50);
    set_border_width(theme::border_width);
    // Border and padding add up to 8, so the text keeps its distance from the outer edge if the
    // border width changes.
    set_padding(8.0f - theme::border_width);
    set_border_radius(8.0f);
    set_focus(Focus::Auto);
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index(TabIndex::Auto);
    // The style is a member registered by address. It takes effect when process_event turns on the
    // "focus" state.
    focus_style.set_border_color(theme::color::Primary);
    add_style(&focus_style, "focus");
}

TextInput::~TextInput() = default;

// Updates the stored copy and the engine's attribute together, and does not itself run the text
// callbacks.
void TextInput::set_text(std::string_view new_text) {
    text = std::string(new_text);
    set_attribute("value", text);
}

void TextInput::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Text:
        // Stored before the callbacks run, so one that reads the field back gets the new text.
        text = std::get<EventText>(event.variant).text;
        for (auto& callback : text_changed_callbacks)
            callback(text);
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        if (focus_callback)
            focus_callback(active);
        set_style_enabled("focus", active);
        break;
    }
    default: break;
    }
}

} // namespace quorixui

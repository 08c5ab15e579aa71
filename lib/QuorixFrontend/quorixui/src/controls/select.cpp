// Select and Option: the wrapper with its focus ring and caret, the styled parts of the engine's
// drop-down, the options with their "active" mark, picking, and the caret following the open list.
#include "quorixui/select.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quorixui {
namespace {

using theme::color;

constexpr std::uint32_t select_events = controls::button_events | event_bit(EventType::Text);
constexpr std::string_view select_hover_disabled_states[] = {"hover", "disabled"};

// The integer value of an engine element's attribute; 0 when absent or not a number.
int attribute_int(const Element& e, const std::string& name) {
    trellis::Element* base = e.get_base();
    const std::string* text = base ? base->GetAttribute(name) : nullptr;
    if (!text)
        return 0;
    int value = 0;
    std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

} // namespace

// ---- Option ----

Option::Option(ResourceId rid, Element* parent_element, const SelectOption& record)
    : Element(rid, parent_element, controls::button_events, "option"), option(record) {
    set_input_text(option.value);
    set_position(Position::Relative);
    auto* label = get_current_context().create_element<Label>(this, option.text, theme::Typography::LabelXSmall);
    label->set_padding_left(8.0f);
    // The drop-down copies an option's content when it selects it, which can happen before the queued
    // label text lands; so the text goes into the engine at once as well.
    if (trellis::Element* base_label = label->get_base())
        base_label->SetInnerRML(escape_text(option.text));

    set_border_left_width(4.0f);
    set_border_left_color(color::Transparent);
    set_color(color::TextDim);
    set_padding(12.0f);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(128.0f);
    set_typography(theme::Typography::LabelXSmall);
    set_background_color(color::Transparent);
    set_cursor(Cursor::Pointer);

    for (Style* s : {&hover_style, &focus_style}) {
        s->set_color(color::TextActive);
        s->set_background_color(color::Elevated);
        s->set_border_left_color(color::Elevated);
    }
    disabled_style.set_color(color::TextDim, 128);
    disabled_style.set_background_color(color::Transparent);
    disabled_style.set_border_left_color(color::Transparent);
    disabled_style.set_cursor(Cursor::None);
    active_style.set_border_left_color(color::PrimaryL);
    active_style.set_color(color::PrimaryL);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&active_style, "active");
}

Option::~Option() = default;

void Option::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.variant).active); break;
    case EventType::Hover: {
        const bool active = std::get<EventHover>(event.variant).active;
        // The option's text is data: it goes in as an argument, never as the format.
        std::printf("Option hovered: %s\n", option.text.c_str());
        std::fflush(stdout);
        set_style_enabled("hover", active && is_enabled());
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    default: break;
    }
}

// ---- Select ----

Select::Select(ResourceId rid, Element* parent_element, std::vector<SelectOption> option_list, std::string value)
    : Element(rid, parent_element, select_events, "select"), selected_value(std::move(value)),
      options(std::move(option_list)) {
    ContextId context = get_current_context();
    wrapper = context.create_element<Element>(parent_element, 0u, "div");
    set_parent(wrapper);
    wrapper->set_display(Display::Block);
    wrapper->set_height(48.0f);
    wrapper->set_width(100.0f, Unit::Percent);
    wrapper->set_position(Position::Relative);

    auto* ring = context.create_element<FocusBorder>(wrapper, true);
    ring->set_border_radius(theme::border_radius_md + 4 * theme::border_width);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_right(16.0f);
    set_padding_left(16.0f);
    set_height(48.0f);
    set_width(100.0f, Unit::Percent);
    set_min_width(192.0f);
    set_border_width(theme::border_width);
    set_border_radius(theme::border_radius_md);
    set_border_color(color::ElevatedBorder);
    set_typography(theme::Typography::Body);
    set_focus(Focus::Auto);
    set_color(color::Text);
    set_background_color(color::Transparent);
    set_cursor(Cursor::Pointer);
    for (NavDirection d : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(d);

    hover_style.set_color(color::TextActive);
    hover_style.set_background_color(color::Elevated);
    hover_style.set_border_color(color::ElevatedBorder);
    focus_style.set_color(color::TextActive);
    focus_style.set_background_color(color::Elevated);
    focus_style.set_border_color(color::ElevatedBorderHard);
    const int quarter_border_alpha = theme::get_theme_color(color::ElevatedBorder).a / 4;
    for (Style* s : {&disabled_style, &hover_disabled_style}) {
        s->set_color(color::TextDim, 128);
        s->set_background_color(color::Transparent);
        s->set_border_color(color::ElevatedBorder, quarter_border_alpha);
        s->set_cursor(Cursor::None);
    }

    {
        Element box = get_element_by_tag("selectbox");
        box.set_margin_top(4.0f);
        box.set_width_auto();
        box.set_padding_top(8.0f);
        box.set_padding_bottom(8.0f);
        box.set_background_color(color::Background3);
        box.set_border_width(theme::border_width);
        box.set_border_radius(8.0f);
        box.set_border_color(color::BorderSoft);
    }
    {
        Element shown = get_element_by_tag("selectvalue");
        shown.set_display(Display::Block);
        shown.set_position(Position::Absolute);
        shown.set_top(50.0f, Unit::Percent);
        shown.set_left(16.0f);
        shown.set_width_auto();
        shown.set_height_auto();
        shown.set_translate_2d(0.0f, -50.0f, Unit::Percent);
    }
    get_element_by_tag("selectarrow").set_display(Display::None);

    rebuild_options();

    caret = context.create_element<Svg>(wrapper, "icons/Caret.svg");
    caret->set_display(Display::Block);
    caret->set_position(Position::Absolute);
    caret->set_top(50.0f, Unit::Percent);
    caret->set_right(16.0f);
    caret->set_translate_2d(0.0f, -50.0f, Unit::Percent);
    caret->set_width(24.0f);
    caret->set_height(24.0f);
    caret->set_color(color::TextDim);
    caret->set_image_color(color::TextDim);
    caret->set_pointer_events(PointerEvents::None);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, std::span<const std::string_view>(select_hover_disabled_states));
    wrapper->add_style(&wrapper_focus_style, "focus");
}

Select::~Select() = default;

void Select::rebuild_options() {
    clear_children();
    option_elements.clear();
    ContextId context = get_current_context();
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* element = context.create_element<Option>(this, options[i]);
        option_elements.push_back(element);
        if (!selected_value.empty() && selected_value == options[i].value) {
            set_select_value(options[i].value);
            selected_index = static_cast<std::int32_t>(i);
            element->set_style_enabled("active", true);
        }
    }
}

void Select::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        wrapper->set_style_enabled("focus", active);
        break;
    }
    case EventType::Hover:
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    case EventType::Text: {
        const std::string& picked = std::get<EventText>(event.variant).text;
        const std::size_t n = std::min(options.size(), option_elements.size());
        int match = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const bool same = options[i].value == picked;
            option_elements[i]->set_style_enabled("active", same);
            if (same)
                match = static_cast<int>(i);
        }
        if (match >= 0) {
            selected_index = match;
            for (auto& callback : change_callbacks)
                callback(options[static_cast<std::size_t>(match)], match);
        }
        break;
    }
    case EventType::Update: {
        if (!get_base())
            break;
        const bool now_open = attribute_int(get_element_by_tag("selectvalue"), "checked") != 0;
        if (now_open != open) {
            open = now_open;
            caret->set_rotation(open ? 180.0f : 0.0f);
        }
        queue_update();
        break;
    }
    default: break;
    }
}

} // namespace quorixui

// PillButton: the rounded button's size table, its ButtonStyle colours, icon and label, and its events.
#include "quorixui/pill_button.h"

#include "round_button_look.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

namespace quorixui {
namespace {

using theme::color;

// A button disabled while the pointer is over it keeps "hover" on, since the Enable case of
// process_event changes only "disabled"; this pair selects the style for that overlap.
constexpr std::string_view pill_hover_disabled_states[] = {"hover", "disabled"};

struct PillGeometry {
    float padding, icon_height;
};
// Sizes 20, 32 and 72 have entries of their own; another value, say 50, takes the default padding
// of 16 and icon height of 32.
PillGeometry pill_geometry(int size) {
    switch (size) {
    case 20: return {2, 16};
    case 32: return {6, 12};
    case 72: return {16, 40};
    default: return {16, 32};
    }
}

// basic makes the constructor give border and background zero alpha at rest; known tells it
// whether to apply the colour at all.
struct PillColour {
    color c;
    bool basic;
    bool known;
};
PillColour pill_colour(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Primary: return {color::Primary, false, true};
    case ButtonStyle::Secondary: return {color::Secondary, false, true};
    case ButtonStyle::Tertiary: return {color::Text, false, true};
    case ButtonStyle::Success: return {color::Success, false, true};
    case ButtonStyle::Warning: return {color::Warning, false, true};
    case ButtonStyle::Danger: return {color::Danger, false, true};
    case ButtonStyle::Basic: return {color::Text, true, true};
    }
    // The switch has no default, so a value outside the listed styles ends here; the constructor
    // then returns before it sets these colours or registers the state styles.
    return {color::Text, false, false};
}

} // namespace

PillButton::PillButton(ResourceId rid, Element* parent_element, const std::string& text, const std::string& icon_path,
                       ButtonStyle button_style, int button_size)
    : Element(rid, parent_element, controls::button_events, "button"), style(button_style), size(button_size) {
    enable_focus();
    const PillGeometry g = pill_geometry(size);
    // Both borders come off the nominal size: with a border of 1, size 32 gives 30, and the focus
    // ring's radius below becomes 15 + 4 = 19.
    const float height = static_cast<float>(size) - 2 * theme::border_width;
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // With automatic width, this floor keeps a button that holds just an icon or a very short
    // label from becoming narrower than it is tall.
    set_min_width(height);
    set_width_auto();
    set_padding_left(g.padding);
    set_padding_right(g.padding);
    set_height(height);
    set_min_height(height);
    set_max_height(height);
    apply_round_button_look(*this, height, hover_style, focus_style, disabled_style, hover_disabled_style);

    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(height * 0.5f + 4 * theme::border_width);
    if (!icon_path.empty()) {
        icon = context.create_element<Svg>(this, icon_path);
        icon->set_height(g.icon_height);
        set_icon_color(color::TextDim);
    }
    // The label is created after the icon so that it can test for one: the gap is added only
    // between the two, and a label alone gets no left margin.
    if (!text.empty()) {
        label = context.create_element<Label>(this, text, LabelStyle::Large);
        if (icon)
            label->set_margin_left(8.0f);
    }

    const PillColour pc = pill_colour(style);
    if (!pc.known)
        return;
    // Alpha runs to 255, so a coloured button rests with a border at 80 percent (204) and a fill
    // near 5 percent (13). Hover and focus raise the fill to 77, about 30 percent, for basic
    // buttons too.
    set_border_color(pc.c, pc.basic ? 0 : 204);
    set_background_color(pc.c, pc.basic ? 0 : 13);
    for (Style* s : {&hover_style, &focus_style}) {
        s->set_border_color(pc.c, pc.basic ? 77 : 255);
        s->set_background_color(pc.c, 77);
    }
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, std::span<const std::string_view>(pill_hover_disabled_states));
}

PillButton::~PillButton() = default;

// The engine tints an SVG by its image colour; the text colour is kept alike for markup inside it.
void PillButton::set_icon_color(theme::color c) {
    if (!icon)
        return;
    icon->set_color(c);
    icon->set_image_color(c);
}

void PillButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            for (auto& callback : pressed_callbacks)
                callback();
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        set_icon_color(active ? color::Text : color::TextDim);
        break;
    }
    case EventType::Hover: {
        // A disabled button never turns "hover" on, but the pointer leaving turns it off even when
        // disabled, which clears a mark left from before.
        const bool hovered = std::get<EventHover>(event.variant).active && is_enabled();
        set_style_enabled("hover", hovered);
        set_icon_color(hovered ? color::Text : color::TextDim);
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        set_icon_color(color::TextDim);
        break;
    }
    default: break;
    }
}

} // namespace quorixui

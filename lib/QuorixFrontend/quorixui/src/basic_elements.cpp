// Basic elements: labels, images, SVG icons, containers, buttons, focus borders, clickables, the pulse.
#include "quorixui/basic_elements.h"

#include "round_button_look.h"

#include "quorixui/ui_context.h"

#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace quorixui {

// Puts the resting look on the button itself and only fills in the four state styles; they take
// effect once register_state_styles has attached them. IconButton calls this before its set_style,
// which then replaces the border colour.
void apply_round_button_look(Element& button, float height, Style& hover, Style& focus, Style& disabled,
                             Style& hover_disabled) {
    button.set_border_width(theme::border_width);
    // Half the height gives fully round ends: a height of 40 gets a radius of 20, which makes a
    // circle when the width is also 40.
    button.set_border_radius(height * 0.5f);
    // Transparent, but still of full width, so giving the border a colour later does not change
    // the button's size.
    button.set_border_color(theme::color::Transparent);
    button.set_cursor(Cursor::Pointer);
    button.set_color(theme::color::TextDim);
    button.set_tab_index(TabIndex::Auto);
    button.set_opacity(1.0f);

    hover.set_color(theme::color::Text);
    focus.set_color(theme::color::Text);
    disabled.set_color(theme::color::TextDim);
    disabled.set_cursor(Cursor::None);
    disabled.set_opacity(0.5f);
    // Covers a button disabled while the pointer is over it: the Enable event does not switch
    // "hover" off, so both states can hold at once and the text must stay dim.
    hover_disabled.set_color(theme::color::TextDim);
}
namespace {

using theme::color;

constexpr std::uint32_t button_events = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                        event_bit(EventType::Hover) | event_bit(EventType::Enable);
// 0x1e is binary 11110, so the four events must together fill bits 1 to 4. Renumbering EventType
// in a way that moves this set stops the build here.
static_assert(button_events == 0x1e);

// Takes a Style because an Element is one itself: Label passes *this, which sets its base look.
void apply_label_style(Style& s, LabelStyle style) {
    switch (style) {
    case LabelStyle::Small: s.set_typography(theme::Typography::LabelXSmall); break;
    case LabelStyle::Normal: s.set_typography(theme::Typography::Body); break;
    case LabelStyle::Large: s.set_typography(theme::Typography::LabelMedium); break;
    case LabelStyle::Huge: s.set_typography(theme::Typography::Header3); break;
    }
}

// The flag tells Basic from Tertiary, since both use the Elevated colour but get different alphas.
struct ButtonColours {
    color c;
    bool basic;
};
ButtonColours button_colours(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Primary: return {color::Primary, false};
    case ButtonStyle::Secondary: return {color::Secondary, false};
    case ButtonStyle::Tertiary: return {color::Elevated, false};
    case ButtonStyle::Success: return {color::Success, false};
    case ButtonStyle::Warning: return {color::Warning, false};
    case ButtonStyle::Danger: return {color::Danger, false};
    case ButtonStyle::Basic: return {color::Elevated, true};
    }
    // Reached only by a value outside the cases above, which then looks like Primary.
    return {color::Primary, false};
}

// Looked up in the theme at the moment of the call, so a button keeps the alphas that held when
// its set_style last ran.
int alpha_of(color c) {
    return theme::get_theme_color(c).a;
}

// Border and background alphas of the base and hover looks.
struct ButtonAlphas {
    int border, background, hover_border, hover_background;
};
// Basic has to be tested first, because it carries Elevated too and would otherwise get the
// Tertiary alphas.
ButtonAlphas button_alphas(const ButtonColours& bc) {
    if (bc.basic) {
        // Basic is invisible at rest and shows its fill and border on hover or focus.
        const int a = alpha_of(color::Elevated);
        return {0, 0, a, a};
    }
    if (bc.c == color::Elevated) {
        return {alpha_of(color::ElevatedBorder), alpha_of(color::ElevatedSoft), alpha_of(color::ElevatedBorderHard),
                alpha_of(color::Elevated)};
    }
    // The solid colours use fixed alphas out of 255: the border goes from 80% (204) to full, and
    // the background from about 5% (13) to about 30% (77).
    return {204, 13, 255, 77};
}

// The resting, hover and focus colours of a button in its style; returns the alphas used.
ButtonAlphas apply_button_colours(Element& button, const ButtonColours& bc, Style& hover, Style& focus) {
    const ButtonAlphas a = button_alphas(bc);
    button.set_border_color(bc.c, a.border);
    button.set_background_color(bc.c, a.background);
    hover.set_border_color(bc.c, a.hover_border);
    hover.set_background_color(bc.c, a.hover_background);
    // Focus reuses the hover alphas, so a button reached by keyboard or controller looks like one
    // under the pointer.
    focus.set_border_color(bc.c, a.hover_border);
    focus.set_background_color(bc.c, a.hover_background);
    return a;
}

// Kept at namespace scope so that the span handed to add_style points at storage that lives as
// long as the program.
constexpr std::string_view hover_disabled_states[] = {"hover", "disabled"};

// Styles are attached by address and later changed in place, so one registration per element is
// enough; both callers guard it with styles_registered.
void register_state_styles(Element& e, Style& hover, Style& focus, Style& disabled, Style& hover_disabled) {
    e.add_style(&hover, "hover");
    e.add_style(&focus, "focus");
    e.add_style(&disabled, "disabled");
    e.add_style(&hover_disabled, std::span<const std::string_view>(hover_disabled_states));
}

// Cursor and focus change together, so a disabled control neither shows the pointer cursor nor
// remains a focus target.
void set_enabled_look(Style& s, bool enabled) {
    s.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    s.set_focus(enabled ? Focus::Auto : Focus::None);
}

} // namespace

// Gives the colour for the current moment of a triangle wave between SecondaryL (start of the
// period) and Secondary (middle). The phase comes from the shared clock, not from the caller, so
// elements using the same period pulse in step.
Color get_pulse_color(std::uint32_t period_ms) {
    // Avoids a modulo by zero. With a period of 1 the phase is always 0, so the result is a steady
    // SecondaryL.
    if (period_ms == 0)
        period_ms = 1;
    // Nanoseconds to whole milliseconds.
    const std::int64_t t_ms = platform::time_since_start() / 1'000'000;
    // A negative time is raised to 0 before the unsigned cast, which would turn it into a huge
    // number. Taking the remainder in integers also keeps the phase exact after a long uptime,
    // when a float could no longer hold the full time.
    const auto phase = static_cast<std::uint64_t>(t_ms < 0 ? 0 : t_ms) % period_ms;
    // Runs from 1 down to 0 and back. With a period of 750, phase 0 gives 1, phase 375 gives 0 and
    // phase 600 gives 0.6.
    const float x = std::fabs(2.0f * static_cast<float>(phase) / static_cast<float>(period_ms) - 1.0f);
    const Color& from = theme::get_theme_color(color::Secondary);
    const Color& to = theme::get_theme_color(color::SecondaryL);
    // Blends one channel and drops the fraction: 100 and 200 at x = 0.25 give 125. The clamp keeps
    // the value within a byte before the narrowing cast.
    auto channel = [x](std::uint8_t a, std::uint8_t b) {
        const float v = std::lerp(static_cast<float>(a), static_cast<float>(b), x);
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

// Performs one step of the pulse and queues the next. Without focus it returns before
// queue_update, so the chain of updates ends and has to be started again when focus comes back.
void pulse_focus_color(Element& element, Style& focus_style) {
    if (!element.is_style_enabled("focus"))
        return;
    focus_style.set_color(get_pulse_color(750));
    // The style object was changed in place, so the element must apply its styles again to show
    // the new colour.
    element.apply_styles();
    element.queue_update();
}

// ---- Label, Image, Svg, Container ----

Label::Label(ResourceId id, Element* parent, LabelStyle style) : Element(id, parent, 0, "div", true) {
    apply_label_style(*this, style);
}

Label::Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style) : Label(id, parent, style) {
    set_text(text);
}

// Bypasses apply_label_style, so any typography row can be used and not just the four that
// LabelStyle maps to.
Label::Label(ResourceId id, Element* parent, const std::string& text, theme::Typography row)
    : Element(id, parent, 0, "div", true) {
    set_typography(row);
    set_text(text);
}

Image::Image(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "img") {
    set_src(src);
}

Svg::Svg(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "svg") {
    set_src(src);
}

// The caller picks the event mask; with 0 the container asks for no events and serves as a layout
// box.
Container::Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify,
                     std::uint32_t events)
    : Element(id, parent, events, "div") {
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

// ---- Borders ----

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float gap)
    : Element(id, parent, 0, "div") {
    // A width of zero or less means "use the theme's width"; the gap is left as passed.
    if (width <= 0.0f)
        width = theme::border_width;
    set_border_width(width);
    // Absolute positioning takes the border out of the flow, so it does not push the parent's
    // other children aside.
    set_position(Position::Absolute);
    // Lets the pointer reach the parent, which this frame lies over.
    set_pointer_events(PointerEvents::None);
    // A negative inset moves the edges outwards: width 2 and gap 4 give -6, leaving 4 units free
    // between the parent and the ring. Inside the parent the gap is ignored.
    set_inset(inside ? width : -(width + gap));
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool wide_gap)
    : PseudoBorder(id, parent, false, 2 * theme::border_width,
                   wide_gap ? 4 * theme::border_width : 2 * theme::border_width) {
    // Alpha 0 hides the ring until process_event finds the parent focused.
    set_border_color(color::PrimaryL, 0);
}

// The ring asks its parent for the focus state on each Update instead of receiving focus events
// itself.
void FocusBorder::process_event(const Event& event) {
    if (event.type != EventType::Update)
        return;
    if (parent && parent->is_style_enabled("focus"))
        set_border_color(get_pulse_color(750));
    else
        set_border_color(color::PrimaryL, 0);
    // Queued with or without focus, because this polling is how the ring notices that focus has
    // returned.
    queue_update();
}

// ---- Button ----

Button::Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle button_style, int button_size)
    : Element(id, parent, button_events, "button"), size(button_size) {
    enable_focus();
    set_display(Display::Flex);
    // Makes the button the reference box for the absolutely positioned focus ring.
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Sizes 32 and 48 start from a padding of 12 and the other sizes from 24, in both cases less
    // two border widths.
    const float padding = (size == 32 || size == 48) ? 12 - 2 * theme::border_width : 24 - 2 * theme::border_width;
    set_padding_right(padding);
    set_padding_left(padding);
    set_width_auto();
    // The top and bottom borders are taken off, so height plus borders comes to the requested
    // size. Minimum and maximum are pinned to the same value to stop the layout from stretching or
    // squeezing the button.
    const float height = static_cast<float>(size) - 2 * theme::border_width;
    set_height(height);
    set_min_height(height);
    set_max_height(height);
    set_border_width(theme::border_width);
    set_border_radius(theme::border_radius_md);

    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    // The corner radius grows by the ring's gap of four border widths, so the ring's curve runs
    // parallel to the button's.
    ring->set_border_radius(4 * theme::border_width + theme::border_radius_md);
    const LabelStyle label_style = size == 48 ? LabelStyle::Normal : size == 32 ? LabelStyle::Small : LabelStyle::Large;
    label = context.create_element<Label>(this, text, label_style);

    set_cursor(Cursor::Pointer);
    set_color(color::Text);
    set_tab_index(TabIndex::Auto);
    hover_style.set_color(color::Text);
    focus_style.set_color(color::Text);
    disabled_style.set_color(color::TextDim, 128);
    hover_disabled_style.set_color(color::Text, 128);
    // Comes last because it fills the border and background colours of the state styles, registers
    // them and applies the result.
    set_style(button_style);
}

// May be called again at any time: it rewrites the same style objects and then reapplies them.
void Button::set_style(ButtonStyle new_style) {
    style = new_style;
    const ButtonColours bc = button_colours(style);
    const ButtonAlphas a = apply_button_colours(*this, bc, hover_style, focus_style);
    // The disabled look has a quarter of the alpha, rounded down. For Primary the border goes from
    // 204 to 51 and the background from 13 to 3; with hover they go from 255 to 63 and from 77 to
    // 19.
    disabled_style.set_border_color(bc.c, bc.basic ? 0 : a.border / 4);
    disabled_style.set_background_color(bc.c, bc.basic ? 0 : a.background / 4);
    hover_disabled_style.set_border_color(bc.c, a.hover_border / 4);
    hover_disabled_style.set_background_color(bc.c, a.hover_background / 4);
    if (!styles_registered) {
        register_state_styles(*this, hover_style, focus_style, disabled_style, hover_disabled_style);
        styles_registered = true;
    }
    apply_styles();
}

void Button::set_text(std::string_view text) {
    label->set_text(text);
}

void Button::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        // A disabled button drops the click; otherwise the callbacks run one after another inside
        // the event.
        if (is_enabled()) {
            for (auto& callback : pressed_callbacks)
                callback();
        }
        break;
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.variant).active); break;
    case EventType::Hover:
        // Hover is switched on only while enabled, but leaving the button always switches it off.
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        // Written to the button's own base style, so the change holds in addition to the
        // "disabled" state style.
        set_enabled_look(*this, active);
        break;
    }
    default: break;
    }
}

// ---- IconButton ----

IconButton::IconButton(ResourceId id, Element* parent, const std::string& svg_src, ButtonStyle button_style,
                       int button_size)
    : Element(id, parent, button_events, "button"), size(button_size) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Outer size less both borders, used for width and height alike to keep the button square.
    const float side = static_cast<float>(size) - 2 * theme::border_width;
    set_width(side);
    set_min_width(side);
    set_max_width(side);
    set_height(side);
    set_min_height(side);
    set_max_height(side);
    apply_round_button_look(*this, side, hover_style, focus_style, disabled_style, hover_disabled_style);

    // Icon width by button size: 20 gives 16, 32 gives 24, 72 gives 40, and other sizes keep 32.
    float icon = 32;
    switch (size) {
    case 20: icon = 16; break;
    case 72: icon = 40; break;
    case 32: icon = 24; break;
    default: break;
    }
    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    // Far more than the corner needs, so the ring closes into a circle around the round button.
    ring->set_border_radius(4 * theme::border_width + static_cast<float>(size));
    svg = context.create_element<Svg>(this, svg_src);
    svg->set_width(icon);
    // Needs the svg pointer, so it can run only after the icon has been created.
    set_icon_color(color::TextDim);
    set_style(button_style);
}

// The engine tints an SVG by its image colour, so the icon gets both the text and the image colour.
void IconButton::set_icon_color(theme::color c) {
    svg->set_color(c);
    svg->set_image_color(c);
}

void IconButton::set_style(ButtonStyle new_style) {
    style = new_style;
    // The returned alphas are not needed here: the disabled look comes from the half opacity that
    // apply_round_button_look put into the disabled style.
    apply_button_colours(*this, button_colours(style), hover_style, focus_style);
    if (!styles_registered) {
        register_state_styles(*this, hover_style, focus_style, disabled_style, hover_disabled_style);
        styles_registered = true;
    }
    apply_styles();
}

void IconButton::process_event(const Event& event) {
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
        // The icon is a child with colours of its own, so the button's state styles do not reach
        // it and the handlers recolour it themselves.
        set_icon_color(active ? color::Text : color::TextDim);
        break;
    }
    case EventType::Hover: {
        const bool active = std::get<EventHover>(event.variant).active;
        set_style_enabled("hover", active && is_enabled());
        set_icon_color(active ? color::Text : color::TextDim);
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        set_enabled_look(*this, active);
        // Enabling and disabling both return the icon to the dim colour; a later focus or hover
        // event brightens it again.
        set_icon_color(color::TextDim);
        break;
    }
    default: break;
    }
}

// ---- Clickable ----

Clickable::Clickable(ResourceId id, Element* parent, bool draggable)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Hover) | event_bit(EventType::Enable) |
                  event_bit(EventType::MouseButton) | (draggable ? event_bit(EventType::Drag) : 0u),
              "div") {
    set_cursor(Cursor::Pointer);
    // Dragging takes two parts: the Drag bit added to the event mask above and the drag mode set
    // here.
    if (draggable)
        set_drag(Drag::Drag);
}

void Clickable::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            const auto& click = std::get<EventClick>(event.variant);
            for (auto& callback : clicked_callbacks)
                callback(click.x, click.y);
        }
        break;
    case EventType::Hover:
        // This class only switches the state names; they change the look through styles that the
        // owner has added for them.
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        set_enabled_look(*this, active);
        break;
    }
    case EventType::Drag:
        if (is_enabled()) {
            const auto& drag = std::get<EventDrag>(event.variant);
            for (auto& callback : dragged_callbacks)
                callback(drag.x, drag.y, drag.phase);
        }
        break;
    case EventType::MouseButton:
        if (is_enabled()) {
            const auto& mb = std::get<EventMouseButton>(event.variant);
            // Reacts to button 0 going down and ignores its release. So pressed_callbacks run here
            // at the press, while clicked_callbacks wait for Click; in Button, by contrast,
            // pressed_callbacks run on Click.
            if (mb.button == 0 && mb.pressed) {
                for (auto& callback : pressed_callbacks)
                    callback(mb.x, mb.y);
            }
        }
        break;
    default: break;
    }
}

} // namespace quorixui

// BindingButton: the binding text in the prompt font or the question-mark icon, the recording indicator
// with its pulsing dot, and the focus pulse.
#include "quorixui/binding_button.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

#include "platform/clock.h"

#include <cmath>

namespace quorixui {
namespace {

using theme::color;

// set_binding compares against this exact text; any other spelling is shown as an ordinary label.
constexpr std::string_view unknown_binding = "UNKNOWN";

// The offsets put the element's top left corner at the parent's centre, and the translation pulls
// it back by half its own size. The 36 by 36 ring holder, for example, moves 18 up and 18 left.
void centre_absolutely(Style& s) {
    s.set_position(Position::Absolute);
    s.set_top(50.0f, Unit::Percent);
    s.set_left(50.0f, Unit::Percent);
    s.set_translate_2d(-50.0f, -50.0f, Unit::Percent);
}

} // namespace

// Gives a scale that swings around 0.85 once every 1500 ms: 0.85 at 0 ms, about 0.925 at 375 ms
// and about 0.775 at 1125 ms. The dot therefore never reaches its full size.
float recording_dot_scale(std::int64_t t_ms) {
    // The phase is taken within the period first, so large times keep their precision in single floats.
    const std::int64_t phase = ((t_ms % 1500) + 1500) % 1500;
    // The phase is never negative here, because the remainder is shifted up and taken again: -100
    // gives 1400.
    const float s = std::sin(static_cast<float>(phase) / 1500.0f * 2.0f * 3.14159f);
    return s * 0.15f * 0.5f - 0.15f + 1.0f;
}

BindingButton::BindingButton(ResourceId rid, Element* parent_element, const std::string& text)
    : Element(rid, parent_element, controls::button_events, "button"), binding_text(text) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1.0f);
    set_flex_shrink(1.0f);
    set_flex_basis(100.0f, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100.0f, Unit::Percent);
    set_height(56.0f - 2 * theme::border_width);
    set_padding(8.0f);
    set_border_width(theme::border_width);
    set_border_radius(8.0f);
    set_border_color(color::ElevatedSoft);
    set_background_color(color::ElevatedSoft);
    set_color(color::TextDim);
    set_cursor(Cursor::Pointer);

    hover_style.set_border_color(color::ElevatedBorder);
    hover_style.set_background_color(color::Elevated);
    hover_style.set_color(color::Text);
    focus_style.set_border_color(color::ElevatedBorderHard);
    focus_style.set_background_color(color::Elevated);
    focus_style.set_color(color::TextActive);
    disabled_style.set_color(color::TextDim);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    // The styles are registered by address, which lets the Update branch recolour focus_style in
    // place and then call apply_styles. The names must match those that process_event switches.
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");

    ContextId context = get_current_context();
    label = context.create_element<Element>(this, 0u, "div", true);
    centre_absolutely(*label);
    label->set_font_family("promptfont");
    label->set_font_size(32.0f);
    label->set_font_style(FontStyle::Normal);
    label->set_font_weight(400);
    label->set_line_height(32.0f);
    label->set_opacity(1.0f);

    unknown_icon = context.create_element<Svg>(this, "icons/Question.svg");
    unknown_icon->set_position(Position::Absolute);
    unknown_icon->set_width(32.0f);
    unknown_icon->set_height(32.0f);
    unknown_icon->set_top(50.0f, Unit::Percent);
    unknown_icon->set_left(50.0f, Unit::Percent);
    unknown_icon->set_translate_2d(-50.0f, -50.0f, Unit::Percent);

    // Has to come after both the label and the icon are created, because set_binding changes the
    // two of them.
    set_binding(binding_text);

    // Covers the whole button and is hidden by opacity alone, so set_recording can show it without
    // changing the layout.
    recording_overlay = context.create_element<Element>(this, 0u, "div");
    recording_overlay->set_display(Display::Flex);
    recording_overlay->set_position(Position::Absolute);
    recording_overlay->set_top(0.0f);
    recording_overlay->set_left(0.0f);
    recording_overlay->set_right(0.0f);
    recording_overlay->set_bottom(0.0f);
    recording_overlay->set_align_items(AlignItems::Center);
    recording_overlay->set_justify_content(JustifyContent::Center);
    recording_overlay->set_opacity(0.0f);

    recording_dot = context.create_element<Element>(recording_overlay, 0u, "div");
    recording_dot->set_width(24.0f);
    recording_dot->set_height(24.0f);
    recording_dot->set_border_radius(12.0f);
    recording_dot->set_background_color(color::Danger);

    // The ring has its own holder beside the dot, not inside it, so the pulsing scale set on the
    // dot leaves the ring's size alone.
    recording_ring_holder = context.create_element<Element>(recording_overlay, 0u, "div");
    centre_absolutely(*recording_ring_holder);
    recording_ring_holder->set_width(36.0f);
    recording_ring_holder->set_height(36.0f);
    recording_ring = context.create_element<Svg>(recording_ring_holder, "icons/RecordBorder.svg");
    recording_ring->set_width(36.0f);
    recording_ring->set_height(36.0f);
    recording_ring->set_image_color(color::Danger);
}

BindingButton::~BindingButton() = default;

// Shows either the label or the icon, never both. It changes only their display, while
// set_recording changes only their opacity, so a binding set during recording stays hidden until
// recording ends.
void BindingButton::set_binding(const std::string& text) {
    binding_text = text;
    if (binding_text == unknown_binding) {
        label->set_text("");
        label->set_display(Display::None);
        unknown_icon->set_display(Display::Block);
    } else {
        label->set_text(binding_text);
        label->set_display(Display::Block);
        unknown_icon->set_display(Display::None);
    }
}

void BindingButton::set_recording(bool flag) {
    recording = flag;
    label->set_opacity(flag ? 0.0f : 1.0f);
    unknown_icon->set_opacity(flag ? 0.0f : 1.0f);
    recording_overlay->set_opacity(flag ? 1.0f : 0.0f);
    // Starts the pulse. From then on the Update branch requests each following update itself for
    // as long as recording is set.
    if (flag)
        queue_update();
}

void BindingButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            // Callbacks run before the switch and still see the old recording state. Since the
            // state is inverted afterwards, a callback that calls set_recording itself would have
            // its choice reversed.
            for (auto& callback : pressed_callbacks)
                callback();
            set_recording(!recording);
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        // Only gaining focus requests an update; after focus is lost, the Update branch finds the
        // style off and the colour pulse stops.
        if (active)
            queue_update();
        break;
    }
    case EventType::Hover:
        // A disabled button never gets the hover style, while the pointer leaving clears it in
        // either state.
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    case EventType::Update:
        // Recording and focus each request their own next update. When neither holds, nothing is
        // queued here and the animation ends without a separate stop.
        if (recording) {
            queue_update();
            // The division turns the clock value into the milliseconds that recording_dot_scale
            // expects.
            const float scale = recording_dot_scale(platform::time_since_start() / 1'000'000);
            recording_dot->set_scale_2d(scale, scale);
        }
        if (is_style_enabled("focus")) {
            // Text and border share one pulse colour, which replaces the focus colours set in the
            // constructor.
            const Color c = get_pulse_color(750);
            focus_style.set_color(c);
            focus_style.set_border_color(c);
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

} // namespace quorixui

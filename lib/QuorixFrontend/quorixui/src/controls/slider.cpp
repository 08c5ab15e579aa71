// Slider: the value label, the area, bar and knob, the pointer mapping, step snapping, arrow keys and
// the value text.
#include "quorixui/slider.h"

#include "quorixui/ui_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quorixui {
namespace {

using theme::color;

// process_event has a case for each of these four kinds, so a kind added in one place must be
// added in the other.
constexpr std::uint32_t slider_events = event_bit(EventType::Focus) | event_bit(EventType::Enable) |
                                        event_bit(EventType::Update) | event_bit(EventType::Navigate);

// The value truncated toward zero as an int, held inside the int range.
int truncated_int(double v) {
    // NaN would pass through both range checks below, and converting it to int is undefined, so it
    // becomes 0 here.
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    // The limits are compared as doubles before the cast, because casting a double outside the int
    // range is undefined. For example, 3e9 gives 2147483647 and -2.7 gives -2.
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace

Slider::Slider(ResourceId rid, Element* parent_element, SliderType slider_type)
    : Element(rid, parent_element, slider_events, "div"), type(slider_type) {
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120.0f);
    enable_focus();
    // Left and Right are taken out of focus movement because process_event uses them to change the
    // value.
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);

    // A context must already be open on this thread; get_current_context ends the program
    // otherwise.
    ContextId context = get_current_context();
    value_label = context.create_element<Label>(this, "0", LabelStyle::Normal);
    value_label->set_margin_right(20.0f);
    value_label->set_min_width(60.0f);
    value_label->set_max_width(60.0f);

    // The area, bar and knob share the drag handler, and the first two share the press handler.
    // Whichever part reports, pointer_at measures x against the area, so the nesting does not
    // matter.
    auto map_press = [this](float x, float) { pointer_at(x); };
    auto map_drag = [this](float x, float, DragPhase) { pointer_at(x); };

    area = context.create_element<Clickable>(this, true);
    area->set_flex_grow(1.0f);
    area->set_flex_shrink(0.0f);
    area->set_flex_basis_auto();
    area->add_pressed_callback(map_press);
    area->add_dragged_callback(map_drag);

    bar = context.create_element<Clickable>(area, true);
    bar->set_width(100.0f, Unit::Percent);
    bar->set_height(2.0f);
    bar->set_margin_top(8.0f);
    bar->set_background_color(color::WhiteA50);
    bar->add_pressed_callback(map_press);
    bar->add_dragged_callback(map_drag);

    knob = context.create_element<Clickable>(bar, true);
    knob->set_position(Position::Relative);
    knob->set_width(16.0f);
    knob->set_height(16.0f);
    // The knob is 16 high on a bar 2 high, so moving it up by (16 - 2) / 2 = 7 centres it. The
    // side margins of -8 are half its width, which makes the left percentage mark the knob's
    // centre.
    knob->set_margin_top(-7.0f);
    knob->set_margin_right(-8.0f);
    knob->set_margin_left(-8.0f);
    knob->set_background_color(color::TextDim);
    knob->set_border_radius(8.0f);
    knob->set_cursor(Cursor::Pointer);
    // A press on the knob only takes focus. The value stays put until a drag, so an off-centre
    // press does not make the knob jump.
    knob->add_pressed_callback([this](float, float) { focus(); });
    knob->add_dragged_callback(map_drag);

    // Forced, because the value is compared with itself here and would return early. This places
    // the knob and writes the label without running callbacks.
    set_value_internal(value, true, false);
}

Slider::~Slider() = default;

// Maps x linearly onto the value range. With the area's left at 100, a width of 200 and x at 150
// the ratio is 0.25, which is 25 in a range of 0 to 100, before snapping.
void Slider::pointer_at(float x) {
    const float width = area->get_client_width();
    // Before the first layout the area has no width; the pointer then counts as at its left end.
    float ratio = width > 0.0f ? (x - area->get_absolute_left()) / width : 0.0f;
    ratio = std::clamp(ratio, 0.0f, 1.0f);
    set_value_internal(min_value + (max_value - min_value) * ratio, false, true);
    focus();
}

// Shared by the pointer, the arrow keys and the constructor. The stored value is not held to the
// range here; only the knob's position is, so 150 in a range of 0 to 100 puts the knob at 100
// percent.
void Slider::set_value_internal(double v, bool force, bool notify) {
    if (std::isnan(v))
        return;
    if (step_value != 0) {
        // Steps are counted from zero, not from min_value, and halves round away from zero. With a
        // step of 5, 12 gives 2.4, then 2, then 10, while 12.5 gives 15.
        const double q = v / step_value;
        // Quotients beyond the integer range are already whole at double precision.
        if (std::fabs(q) < 9.0e18)
            v = static_cast<double>(std::llround(q)) * step_value;
    }
    // Compared after snapping, so dragging within one step changes nothing and runs no callbacks.
    if (!force && v == value)
        return;
    value = v;
    const double span = max_value - min_value;
    double ratio = span != 0 ? (value - min_value) / span : 0.0;
    if (std::isnan(ratio))
        ratio = 0.0;
    const double percent = ratio > 1 ? 100.0 : std::max(ratio, 0.0) * 100.0;
    knob->set_left(static_cast<float>(percent), Unit::Percent);
    update_value_text();
    // The value, knob and label are already up to date here, so a callback that reads the slider
    // back sees the new state.
    if (notify) {
        for (auto& callback : value_changed_callbacks)
            callback(value);
    }
}

void Slider::update_value_text() {
    // snprintf cuts a longer text to 31 characters plus the terminator, so a huge value cannot
    // overrun the buffer.
    char buffer[32];
    switch (type) {
    case SliderType::Double: std::snprintf(buffer, sizeof buffer, "%.*f", precision, value); break;
    // The value is already the percentage and is not scaled: 49.9 shows as 49%.
    case SliderType::Percent: std::snprintf(buffer, sizeof buffer, "%d%%", truncated_int(value)); break;
    default: std::snprintf(buffer, sizeof buffer, "%d", truncated_int(value)); break;
    }
    value_text = buffer;
    value_label->set_text(value_text);
}

// Accepts three number kinds, widened to double; a value holding another alternative is ignored.
void Slider::set_input_value(InputValue v) {
    if (const auto* u = std::get_if<std::uint32_t>(&v))
        set_value(static_cast<double>(*u));
    else if (const auto* f = std::get_if<float>(&v))
        set_value(static_cast<double>(*f));
    else if (const auto* d = std::get_if<double>(&v))
        set_value(*d);
}

void Slider::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        knob->set_style_enabled("focus", active);
        // Starts the pulse. Losing focus queues nothing, because the update still pending finds
        // the style off and restores the plain colour.
        if (active)
            queue_update();
        if (focus_callback)
            focus_callback(active);
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_cursor(active ? Cursor::Pointer : Cursor::None);
        set_focus(active ? Focus::Auto : Focus::None);
        knob->set_background_color(active ? color::TextDim : color::BW25);
        break;
    }
    case EventType::Update:
        if (!is_enabled()) {
            knob->set_background_color(color::BW25);
        } else if (knob->is_style_enabled("focus")) {
            knob->set_background_color(get_pulse_color(750));
            // Each update queues the next while focus lasts, so the pulse stops by itself once the
            // slider loses focus or is disabled.
            queue_update();
        } else {
            knob->set_background_color(color::TextDim);
        }
        break;
    case EventType::Navigate: {
        const NavDirection d = std::get<EventNavigate>(event.variant).direction;
        if (d != NavDirection::Left && d != NavDirection::Right)
            break;
        // With a step of 0 the target equals a value inside the range, so the arrows then do
        // nothing.
        double target = d == NavDirection::Right ? value + step_value : value - step_value;
        if (target > max_value)
            target = max_value;
        if (target < min_value)
            target = min_value;
        if (target != value)
            set_value_internal(target, false, true);
        break;
    }
    default: break;
    }
}

} // namespace quorixui

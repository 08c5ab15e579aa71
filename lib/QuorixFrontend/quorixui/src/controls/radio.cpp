// Radio and RadioOption: the row of choices, its selection, the explicit left and right links, and the
// option looks with their focus pulse.
#include "quorixui/radio.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

#include <cmath>
#include <limits>

namespace quorixui {
namespace {

using theme::color;

// Update is added to the shared mask because process_event advances the focus pulse on that event.
constexpr std::uint32_t radio_option_events =
    controls::button_events | event_bit(EventType::Update) | event_bit(EventType::MouseButton);
constexpr std::uint32_t radio_events =
    event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update);

// A float index truncated toward zero. Values outside the 32-bit range name no option rather than
// wrapping onto one; NaN gives no index at all.
template <typename T> bool index_from(T v, std::uint32_t& out) {
    if (std::isnan(v))
        return false;
    const T t = std::trunc(v);
    // The range is tested before the cast because converting an out-of-range floating value to an
    // unsigned integer is undefined. The upper bound, 2^32, is exact in both float and double. For
    // example, 2.9 gives 2, -0.5 truncates to negative zero and gives 0, and -1.0 gives the
    // maximum value.
    if (t < 0 || t >= static_cast<T>(4294967296.0)) {
        out = std::numeric_limits<std::uint32_t>::max();
    } else {
        out = static_cast<std::uint32_t>(t);
    }
    return true;
}

} // namespace

// ---- RadioOption ----

RadioOption::RadioOption(ResourceId rid, Element* parent_element, std::string_view text, std::uint32_t option_index)
    : Element(rid, parent_element, radio_option_events, "label", true), index(option_index) {
    enable_focus();
    set_text(text);
    set_cursor(Cursor::Pointer);
    set_typography(theme::Typography::LabelSmall);
    // The bottom border takes up space from the start but has zero alpha, and the bottom padding
    // is reduced by its width. With a border of 1 that is 7 + 1 = 8, equal to the top, so the
    // checked and focus styles only recolour it and the text does not shift.
    set_border_color(color::Text, 0);
    set_border_bottom_width(theme::border_width);
    set_color(color::TextInactive);
    set_padding_top(8.0f);
    set_padding_bottom(8.0f - theme::border_width);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1.0f);

    hover_style.set_color(color::WhiteA80);
    checked_style.set_color(color::White);
    checked_style.set_border_color(color::Text);
    focus_style.set_border_color(color::SecondaryA80);
    disabled_style.set_color(color::TextInactive);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    add_style(&hover_style, "hover");
    add_style(&checked_style, "checked");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
}

RadioOption::~RadioOption() = default;

void RadioOption::process_event(const Event& event) {
    switch (event.type) {
    // The call is unconditional, so pressed_callback has to be set before a click arrives;
    // add_option does that right after creating the option.
    case EventType::Click:
        // A disabled choice, or a choice of a disabled group, is not selectable.
        if (is_enabled())
            pressed_callback(index);
        break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        // Gaining focus queues an update so that the Update case can run the pulse; losing it
        // queues none here.
        set_style_enabled("focus", active);
        if (active)
            queue_update();
        if (focus_callback)
            focus_callback(active);
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    case EventType::Update: pulse_focus_color(*this, focus_style); break;
    default: break;
    }
}

// ---- Radio ----

Radio::Radio(ResourceId rid, Element* parent_element)
    : Container(rid, parent_element, FlexDirection::Row, JustifyContent::FlexStart, radio_events) {
    set_gap(24.0f);
    set_align_items(AlignItems::FlexStart);
    set_as_navigation_container(NavigationType::Horizontal);
}

Radio::~Radio() = default;

void Radio::add_option(std::string_view text) {
    // The size before the push is the option's position in options. set_index_internal looks
    // options up by this number, so the order of options must not change afterwards.
    const auto option_index = static_cast<std::uint32_t>(options.size());
    auto* option = get_current_context().create_element<RadioOption>(this, text, option_index);
    // Focus moves to the clicked option before the selection changes. Clicking the option already
    // selected still focuses it, but without force the index test returns early and no callback
    // runs.
    option->set_pressed_callback([this](std::uint32_t i) {
        if (i < options.size())
            options[i]->focus();
        set_index_internal(i, false, true);
    });
    // The lambda reads the group's focus_callback when it runs, so a callback set after the
    // options were added is still reached.
    option->set_focus_callback([this](bool active) {
        if (focus_callback)
            focus_callback(active);
    });
    options.push_back(option);
    // The first option becomes the selection without notifying. force is needed because index may
    // already be 0, and the equality test would then leave the option unmarked. An index set while
    // the group was empty is replaced by 0.
    if (options.size() == 1) {
        set_index_internal(0, true, false);
    } else {
        // Neighbours are linked in both directions: for A, B, C this gives A-B and B-C. The left
        // link of A and the right link of C stay free for the outer navigation setters.
        RadioOption* previous = options[options.size() - 2];
        previous->set_nav(NavDirection::Right, option);
        option->set_nav(NavDirection::Left, previous);
    }
}

// An index beyond the options is stored and reported but marks nothing: with three options, going
// from 1 to 7 unchecks option 1 and passes 7 to the callbacks.
void Radio::set_index_internal(std::uint32_t new_index, bool force, bool notify) {
    if (!force && new_index == index)
        return;
    if (index < options.size()) {
        options[index]->set_style_enabled("checked", false);
        options[index]->set_as_primary_focus(false);
    }
    if (new_index < options.size()) {
        options[new_index]->set_style_enabled("checked", true);
        options[new_index]->set_as_primary_focus(true);
    }
    // Stored before the callbacks run, so one that reads the selection sees the new value, and one
    // that sets the same index again without force returns at once.
    index = new_index;
    if (notify) {
        for (auto& callback : index_changed_callbacks)
            callback(index);
    }
}

// An integer passes through unchanged, while float and double go through index_from. NaN or
// another held type leaves the selection as it is.
void Radio::set_input_value(InputValue value) {
    std::uint32_t new_index = 0;
    if (const auto* u = std::get_if<std::uint32_t>(&value))
        new_index = *u;
    else if (const auto* f = std::get_if<float>(&value)) {
        if (!index_from(*f, new_index))
            return;
    } else if (const auto* d = std::get_if<double>(&value)) {
        if (!index_from(*d, new_index))
            return;
    } else {
        return;
    }
    set_index(new_index);
}

// In a horizontal row each option borders what lies above and below, but only the last borders the
// right and the first the left. Links between neighbours are therefore kept. The empty test must
// come first, since front() and back() need an element.
template <typename F> void Radio::for_side_options(NavDirection side, F&& apply) {
    if (options.empty())
        return;
    switch (side) {
    case NavDirection::Up:
    case NavDirection::Down:
        for (RadioOption* option : options)
            apply(*option);
        break;
    case NavDirection::Right: apply(*options.back()); break;
    case NavDirection::Left: apply(*options.front()); break;
    }
}

void Radio::set_nav_auto(NavDirection side) {
    Container::set_nav_auto(side);
    for_side_options(side, [&](RadioOption& o) { o.set_nav_auto(side); });
}

void Radio::set_nav_none(NavDirection side) {
    Container::set_nav_none(side);
    for_side_options(side, [&](RadioOption& o) { o.set_nav_none(side); });
}

// Only options present now receive the target. A later add_option points the old last option's
// right link at the new one, so set outer links after adding the options.
void Radio::set_nav(NavDirection side, Element* target) {
    Container::set_nav(side, target);
    for_side_options(side, [&](RadioOption& o) { o.set_nav(side, target); });
}

void Radio::set_nav_manual(NavDirection side, const std::string& target) {
    Container::set_nav_manual(side, target);
    for_side_options(side, [&](RadioOption& o) { o.set_nav_manual(side, target); });
}

void Radio::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        for (RadioOption* option : options)
            option->set_enabled(active);
        break;
    }
    case EventType::Focus:
        // A group without options reports no focus change; otherwise its own focus goes to the
        // same callback as that of its options.
        if (!options.empty() && focus_callback)
            focus_callback(std::get<EventFocus>(event.variant).active);
        break;
    default: break;
    }
}

} // namespace quorixui

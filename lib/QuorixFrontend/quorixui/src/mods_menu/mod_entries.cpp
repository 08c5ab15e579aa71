// The mod list's entries: the entry view with its state looks, the focusable draggable entry button, and
// the spacer that animates the gaps between entries.
#include "quorixui/mod_menu.h"

#include "platform/clock.h"
#include "quorixui/ui_context.h"

#include <algorithm>
#include <cmath>

namespace quorixui {

using theme::color;

namespace {
// At this speed a gap of 128 opens or closes in 0.128 seconds.
constexpr float spacer_speed_dp_per_s = 1000.0f;
// Once the remaining distance is below this, the height is set to the target exactly and the
// animation ends, so float rounding cannot keep it running.
constexpr float snap_distance = 0.01f;
constexpr std::string_view checked_hover[] = {"checked", "hover"};
} // namespace

// This string is both the name under which the menu registers the thumbnail bytes and the source
// given to the image elements, so both sides must build it here. A mod with the id "abc" gives
// "?/mods/abc/thumb".
std::string get_mod_thumbnail_src(const quorix::mods::ModDetails& mod) {
    return "?/mods/" + mod.id + "/thumb";
}

// Subscribes to Update events because the focus colour is animated. The view takes no clicks or
// focus itself; the ModEntryButton around it receives them and switches the view's styles by name.
ModEntryView::ModEntryView(ResourceId rid, Element* parent_element)
    : Element(rid, parent_element, event_bit(EventType::Update)) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100.0f, Unit::Percent);
    set_height_auto();
    set_padding(4.0f);
    set_border_left_width(2.0f);
    set_border_color(color::WhiteA5);
    set_background_color(color::WhiteA5);
    set_cursor(Cursor::Pointer);
    set_color(color::Text);

    ContextId context = get_current_context();
    thumbnail = context.create_element<Image>(this, "");
    thumbnail->set_width(120.0f);
    thumbnail->set_height(120.0f);
    thumbnail->set_min_width(120.0f);
    thumbnail->set_min_height(120.0f);
    thumbnail->set_background_color(color::BGOverlay);

    text_column = context.create_element<Element>(this, 0u, "div");
    text_column->set_width_auto();
    text_column->set_margin_left(16.0f);
    text_column->set_padding_top(8.0f);
    text_column->set_padding_bottom(8.0f);
    // The same height as the thumbnail, with the overflow hidden, so a long description is cut off
    // and does not make the row taller.
    text_column->set_max_height(120.0f);
    text_column->set_overflow_y(Overflow::Hidden);
    name_label = context.create_element<Label>(text_column, LabelStyle::Large);
    description_label = context.create_element<Label>(text_column, LabelStyle::Normal);
    description_label->set_margin_top(4.0f);
    description_label->set_color(color::TextDim);

    checked_style.set_border_color(color::BorderSolid);
    checked_style.set_color(color::White);
    checked_style.set_background_color(color::WhiteA20);
    hover_style.set_border_color(color::BorderHard);
    checked_hover_style.set_border_color(color::Text);
    focus_style.set_border_color(color::SecondaryA80);
    add_style(&checked_style, "checked");
    add_style(&hover_style, "hover");
    add_style(&checked_hover_style, std::span<const std::string_view>(checked_hover));
    add_style(&focus_style, "focus");
}

// An update must be queued to get here; ModEntryButton does so after switching the "focus" style
// on or off.
void ModEntryView::process_event(const Event& event) {
    if (event.type == EventType::Update)
        pulse_focus_color(*this, focus_style);
}

void ModEntryView::set_mod(const quorix::mods::ModDetails& mod, const std::string& thumbnail_source, bool enabled) {
    name_label->set_text(mod.display_name);
    description_label->set_text(mod.short_description);
    thumbnail->set_src(thumbnail_source);
    // A mod that is off is shown at half opacity. ModMenu::mod_toggled sets the same two values
    // directly, so they must be changed together.
    set_opacity(enabled ? 1.0f : 0.5f);
}

// The index is the entry's position in the list and stays fixed. After a reorder the menu writes
// new mods into the existing views, so the index still matches the mod shown.
ModEntryButton::ModEntryButton(ResourceId rid, Element* parent_element, std::uint32_t index)
    : Element(rid, parent_element,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Drag)),
      mod_index(index) {
    set_drag(Drag::Drag);
    enable_focus();
    view = get_current_context().create_element<ModEntryView>(this);
}

void ModEntryButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        // Reported for a loss of focus as well as a gain; `active` steers only the look and the
        // scrolling.
        if (selected_callback) {
            selected_callback(mod_index);
        }
        view->set_style_enabled("focus", active);
        view->queue_update();
        if (active) {
            scroll_into_view(false);
        }
        break;
    }
    case EventType::Hover: view->set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    // The entry just forwards the phase and the pointer position; the menu moves the floating copy
    // and the gaps.
    case EventType::Drag:
        if (drag_callback) {
            drag_callback(mod_index, std::get<EventDrag>(event.variant));
        }
        break;
    default: break;
    }
}

// The border is there from the start but transparent, so highlighting changes its colour and
// leaves the size alone.
ModEntrySpacer::ModEntrySpacer(ResourceId rid, Element* parent_element)
    : Element(rid, parent_element, event_bit(EventType::Update)) {
    set_border_width(theme::border_width);
    set_border_color(color::Transparent);
    apply_height();
}

void ModEntrySpacer::apply_height() {
    set_height(height);
}

void ModEntrySpacer::set_target_height(float target) {
    target_height = target;
    // Restarts the clock. Without this, the first step would count the idle time since the last
    // animation and could jump straight to the target.
    last_update_time = platform::time_since_start();
    if (std::fabs(target_height - height) < snap_distance) {
        height = target_height;
        apply_height();
    } else {
        queue_update();
    }
}

void ModEntrySpacer::set_height_now(float value) {
    height = value;
    // The target is set too, so an update still queued from an earlier animation finds no distance
    // left to cover.
    target_height = value;
    apply_height();
}

void ModEntrySpacer::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    const std::int64_t now = platform::time_since_start();
    // The clock counts nanoseconds, so 16 ms gives 0.016 and a step of 16. A negative difference
    // counts as no time passed.
    const float dt = std::max(0.0f, static_cast<float>(now - last_update_time) / 1e9f);
    last_update_time = now;
    const float step = spacer_speed_dp_per_s * dt;
    // The step is limited to the remaining distance so that it never overshoots: from 120 towards
    // 128 a step of 16 adds 8, and from 10 towards 0 it takes away 10.
    if (height > target_height) {
        height += std::max(target_height - height, -step);
    } else {
        height += std::min(target_height - height, step);
    }
    if (std::fabs(target_height - height) < snap_distance) {
        height = target_height;
    } else {
        // Another update is requested only while there is distance left; a settled spacer stops
        // asking.
        queue_update();
    }
    apply_height();
}

void ModEntrySpacer::set_highlighted(bool on) {
    highlighted = on;
    if (on) {
        set_border_color(color::PrimaryL);
        set_background_color(color::PrimaryL, 63);
    } else {
        set_border_color(color::Transparent);
        set_background_color(color::Transparent);
    }
}

} // namespace quorixui

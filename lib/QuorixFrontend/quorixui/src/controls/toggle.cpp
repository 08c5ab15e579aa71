// Toggle and IconToggle: the track, knob and borders, their 24 state looks, and the knob's movement.
#include "quorixui/toggle.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

#include "platform/clock.h"

#include <cmath>

namespace quorixui {
namespace {

using theme::color;

// A small toggle's knob travels 34 - 6 = 28, about 0.04 seconds at this speed; a large one travels
// 72, about 0.1 seconds.
constexpr float knob_speed_dp_per_s = 740.0f;

struct Geometry {
    float track_width, track_height, knob_size, inset, left_unchecked, left_checked;
};
Geometry geometry(std::uint32_t large) {
    // left_checked must equal track width minus knob size minus inset, so the knob rests equally
    // far from both ends: 64 - 24 - 6 = 34 and 144 - 56 - 8 = 80. Change these numbers together.
    return large ? Geometry{144, 72, 56, 8, 8, 80} : Geometry{64, 36, 24, 6, 6, 34};
}

constexpr std::string_view hover_checked[] = {"hover", "checked"};
constexpr std::string_view focus_checked[] = {"focus", "checked"};
constexpr std::string_view disabled_checked[] = {"disabled", "checked"};

// Registration order: hover, focus, disabled, checked, then the three pairs with checked.
void register_part_styles(Element& part, Style& hover, Style& focus, Style& disabled, Style& checked, Style& hover_c,
                          Style& focus_c, Style& disabled_c) {
    part.add_style(&hover, "hover");
    part.add_style(&focus, "focus");
    part.add_style(&disabled, "disabled");
    part.add_style(&checked, "checked");
    part.add_style(&hover_c, std::span<const std::string_view>(hover_checked));
    part.add_style(&focus_c, std::span<const std::string_view>(focus_checked));
    part.add_style(&disabled_c, std::span<const std::string_view>(disabled_checked));
}

} // namespace

Toggle::Toggle(ResourceId rid, Element* parent_element, std::uint32_t large_flag)
    : Element(rid, parent_element, controls::button_events, "button"), large(large_flag) {
    const Geometry g = geometry(large);
    enable_focus();
    set_position(Position::Relative);
    set_width(g.track_width);
    set_height(g.track_height);
    set_border_radius(g.track_height * 0.5f);
    set_opacity(0.9f);
    set_cursor(Cursor::Pointer);
    set_background_color(color::Transparent);
    // Each of the three parts has seven registered styles plus its own base style for the plain
    // unchecked look, which makes 3 x 8 = 24 looks. apply_colors fills them in later.
    register_part_styles(*this, unchecked_styles.track_hover, unchecked_styles.track_focus,
                         unchecked_styles.track_disabled, checked_styles.track, checked_styles.track_hover,
                         checked_styles.track_focus, checked_styles.track_disabled);

    ContextId context = get_current_context();
    focus_border = context.create_element<FocusBorder>(this, false);
    focus_border->set_border_radius(g.track_height * 0.5f + 4 * theme::border_width);

    pseudo_border = context.create_element<PseudoBorder>(this, true, theme::border_width, theme::border_width);
    // The radius is half of what remains of the height after a border on both sides, so its curve
    // follows the track's inner edge.
    pseudo_border->set_border_radius((g.track_height - 2 * theme::border_width) * 0.5f);
    register_part_styles(*pseudo_border, unchecked_styles.border_hover, unchecked_styles.border_focus,
                         unchecked_styles.border_disabled, checked_styles.border, checked_styles.border_hover,
                         checked_styles.border_focus, checked_styles.border_disabled);

    knob = context.create_element<Element>(this, 0u, "div");
    knob->set_position(Position::Absolute);
    knob->set_top(50.0f, Unit::Percent);
    // Moving up by half its own height, after a top of 50 percent, centres the knob vertically for
    // both sizes.
    knob->set_translate_2d(0.0f, -50.0f, Unit::Percent);
    knob->set_width(g.knob_size);
    knob->set_height(g.knob_size);
    knob->set_border_radius(g.knob_size * 0.5f);
    register_part_styles(*knob, unchecked_styles.knob_hover, unchecked_styles.knob_focus,
                         unchecked_styles.knob_disabled, checked_styles.knob, checked_styles.knob_hover,
                         checked_styles.knob_focus, checked_styles.knob_disabled);

    // While this constructor runs, the colour getters and set_checked_internal resolve to Toggle's
    // own versions. A derived class with other colours has to apply them again in its constructor,
    // as IconToggle does.
    apply_colors(false);
    apply_colors(true);
    // Forced, so that the knob is placed and the parts get their state even if nothing changed;
    // there is no animation and no callback.
    set_checked_internal(false, false, true, false);
}

Toggle::~Toggle() = default;

ToggleColors Toggle::get_unchecked_colors() {
    return {color::BW50, color::WhiteA5, color::TextDim, color::TextDim};
}

ToggleColors Toggle::get_checked_colors() {
    return {color::Primary, color::PrimaryA30, color::Primary, color::PrimaryD};
}

float Toggle::get_target_left(bool checked_state) const {
    const Geometry g = geometry(large);
    return checked_state ? g.left_checked : g.left_unchecked;
}

// Fills the looks for one checked state on all three parts. Hover and focus share the highlight
// colour, and the disabled knob has a colour of its own.
void Toggle::apply_colors(bool checked_state) {
    const ToggleColors c = checked_state ? get_checked_colors() : get_unchecked_colors();
    StateStyles& s = checked_state ? checked_styles : unchecked_styles;
    // The unchecked defaults are the parts' own base styles.
    Style& track_default = checked_state ? s.track : static_cast<Style&>(*this);
    Style& knob_default = checked_state ? s.knob : static_cast<Style&>(*knob);
    Style& border_default = checked_state ? s.border : static_cast<Style&>(*pseudo_border);
    track_default.set_border_color(c.border);
    knob_default.set_background_color(c.knob);
    border_default.set_border_color(c.border);
    for (Style* st : {&s.track_hover, &s.track_focus}) {
        st->set_border_color(c.border);
        st->set_background_color(c.highlight);
    }
    s.border_hover.set_border_color(c.border);
    s.border_focus.set_border_color(c.border);
    s.track_disabled.set_border_color(c.border, 128);
    s.border_disabled.set_border_color(c.border, 128);
    s.knob_disabled.set_background_color(c.knob_disabled, 128);
    // The styles of all three parts were rewritten above, so each part is applied again.
    apply_styles();
    knob->apply_styles();
    pseudo_border->apply_styles();
}

// The track, border and knob hold separate styles for each state. A state set on only one of them
// would leave the toggle in a mix of looks.
void Toggle::set_state_on_parts(std::string_view state, bool enable) {
    set_style_enabled(state, enable);
    pseudo_border->set_style_enabled(state, enable);
    knob->set_style_enabled(state, enable);
}

// Clicks and the constructor both end up here. Without force, asking for the state already held
// does nothing and runs no callbacks.
void Toggle::set_checked_internal(bool new_checked, bool animate, bool force, bool notify) {
    if (!force && new_checked == checked)
        return;
    checked = new_checked;
    if (animate) {
        // Restarts the clock, so the first step measures from this change and not from an earlier
        // animation. knob_left is kept, so a toggle reversed midway turns back from where the knob
        // is.
        last_update_time = platform::time_since_start();
        queue_update();
    } else {
        knob_left = get_target_left(checked);
    }
    knob->set_left(knob_left);
    if (notify) {
        for (auto& callback : checked_callbacks)
            callback(checked);
    }
    // Uses the field, not the parameter: if a callback above changed the state again, the parts
    // still end up with the latest one.
    set_state_on_parts("checked", checked);
}

// Moves the knob by speed times elapsed time, so its pace does not depend on the frame rate. At 16
// ms per update a step is 740 x 0.016 = 11.84, and a small knob goes 6, 17.84, 29.68, 34.
void Toggle::animation_step() {
    const std::int64_t now = platform::time_since_start();
    float elapsed = static_cast<float>(now - last_update_time) / 1e9f;
    // A clock reading that goes backwards counts as no time, otherwise the knob would move away
    // from its target.
    if (elapsed < 0.0f)
        elapsed = 0.0f;
    last_update_time = now;
    const float target = get_target_left(checked);
    const float max_step = knob_speed_dp_per_s * elapsed;
    // The target limits each step, so a long frame ends exactly there and does not overshoot.
    if (knob_left > target)
        knob_left = std::max(target, knob_left - max_step);
    else
        knob_left = std::min(target, knob_left + max_step);
    // On arrival nothing more is queued, which ends the animation. An update that comes while the
    // knob is at rest also stops here.
    if (std::fabs(target - knob_left) < 0.0001f) {
        knob_left = target;
        knob->set_left(knob_left);
        return;
    }
    knob->set_left(knob_left);
    queue_update();
}

void Toggle::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        // Goes through set_checked_internal so that a derived class can refresh its own parts;
        // clicks while disabled are ignored.
        if (is_enabled())
            set_checked_internal(!checked, true, false, true);
        break;
    case EventType::Focus:
        set_state_on_parts("focus", std::get<EventFocus>(event.variant).active);
        queue_update();
        break;
    case EventType::Hover:
        // Hover counts only while enabled, so the hover look is not turned on over the disabled
        // one.
        set_state_on_parts("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_state_on_parts("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    case EventType::Update: animation_step(); break;
    default: break;
    }
}

// ---- IconToggle ----

IconToggle::IconToggle(ResourceId rid, Element* parent_element, std::string_view off_path, std::string_view on_path,
                       std::uint32_t large_flag)
    : Toggle(rid, parent_element, large_flag) {
    // The base constructor used Toggle's unchecked colours, so they are written again with this
    // class's palette. The checked colours stay as the base constructor set them.
    apply_colors(false);
    const Geometry g = geometry(large);
    // These sizes centre each icon on the knob's resting place. For a small toggle the icon is 24
    // - 12 = 12 wide and starts at 12, so its centre is at 18, the same as a knob of 24 starting
    // at 6.
    const float icon_size = g.knob_size - 2 * g.inset;
    const float distance = 2 * g.inset;
    ContextId context = get_current_context();
    auto make_icon = [&](std::string_view path) {
        Svg* icon = context.create_element<Svg>(this, path);
        icon->set_position(Position::Absolute);
        icon->set_width(icon_size);
        icon->set_height(icon_size);
        icon->set_top(50.0f, Unit::Percent);
        icon->set_translate_2d(0.0f, -50.0f, Unit::Percent);
        icon->set_image_color(color::White);
        // The icons lie over the knob, so they let the pointer through to the toggle beneath.
        icon->set_pointer_events(PointerEvents::None);
        return icon;
    };
    off_icon = make_icon(off_path);
    off_icon->set_left(distance);
    on_icon = make_icon(on_path);
    on_icon->set_right(distance);
    apply_icon_opacities();
}

IconToggle::~IconToggle() = default;

ToggleColors IconToggle::get_unchecked_colors() {
    return {color::Secondary, color::SecondaryA30, color::Secondary, color::SecondaryD};
}

void IconToggle::apply_icon_opacities() {
    if (!off_icon || !on_icon)
        return; // the base constructor runs before the icons exist
    off_icon->set_opacity(checked ? 0.5f : 1.0f);
    on_icon->set_opacity(checked ? 1.0f : 0.5f);
}

void IconToggle::set_checked_internal(bool new_checked, bool animate, bool force, bool notify) {
    // Must be read before the base call, which overwrites checked.
    const bool changed = new_checked != checked;
    Toggle::set_checked_internal(new_checked, animate, force, notify);
    if (force || changed)
        apply_icon_opacities();
}

} // namespace quorixui

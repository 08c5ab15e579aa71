// Toggle: an on/off switch drawn as a rounded track with a knob that slides between its ends at 740 dp
// per second; IconToggle shows an icon at each end. UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorixui {

// The theme colours of one checked state of a toggle.
struct ToggleColors {
    theme::color border;        // track border and the inner pseudo border
    theme::color highlight;     // track background while hovered or focused
    theme::color knob;          // knob background
    theme::color knob_disabled; // knob background while disabled, drawn with alpha 128
};

class Toggle : public Element {
public:
    // `large` not 0 selects the 144 x 72 track, 0 the 64 x 36 one. Built unchecked.
    Toggle(ResourceId id, Element* parent, std::uint32_t large);
    ~Toggle() override;

    // Sets the state without animation or callbacks; nothing happens when it is already the state.
    void set_checked(bool checked) { set_checked_internal(checked, false, false, false); }
    bool is_checked() const { return checked; }
    // Appends a callback run with the new state on every user flip, in insertion order.
    void add_checked_callback(std::function<void(bool)> callback) { checked_callbacks.push_back(std::move(callback)); }

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Toggle"; }

    virtual ToggleColors get_unchecked_colors();
    virtual ToggleColors get_checked_colors();
    virtual void set_checked_internal(bool checked, bool animate, bool force, bool notify);

    // The knob's current left offset in dp (it differs from the state's offset only while moving).
    float get_knob_left() const { return knob_left; }
    // The resting left offset of a state.
    float get_target_left(bool checked_state) const;
    Element* get_knob() const { return knob; }
    PseudoBorder* get_pseudo_border() const { return pseudo_border; }
    FocusBorder* get_focus_border() const { return focus_border; }

protected:
    // The looks of one state: the track, knob and pseudo border, each default/hover/focus/disabled.
    struct StateStyles {
        Style track_hover{null_resource}, track_focus{null_resource}, track_disabled{null_resource};
        Style knob_hover{null_resource}, knob_focus{null_resource}, knob_disabled{null_resource};
        Style border_hover{null_resource}, border_focus{null_resource}, border_disabled{null_resource};
        Style track{null_resource}, knob{null_resource}, border{null_resource}; // the checked defaults
    };
    void apply_colors(bool checked_state);
    void animation_step();
    // Sets a style state on the track, the pseudo border and the knob, in that order.
    void set_state_on_parts(std::string_view state, bool enable);

    Element* knob = nullptr;
    PseudoBorder* pseudo_border = nullptr;
    FocusBorder* focus_border = nullptr;
    float knob_left = 0.0f;
    std::int64_t last_update_time = 0; // nanoseconds of the runtime clock at the last animation step
    std::vector<std::function<void(bool)>> checked_callbacks;
    StateStyles unchecked_styles;
    StateStyles checked_styles;
    bool checked = false;
    std::uint32_t large = 0;
};

class IconToggle : public Toggle {
public:
    // Both paths are SVG sources: `off_icon` at the left end, `on_icon` at the right end.
    IconToggle(ResourceId id, Element* parent, std::string_view off_icon, std::string_view on_icon,
               std::uint32_t large);
    ~IconToggle() override;

    std::string_view get_type_name() override { return "IconToggle"; }
    ToggleColors get_unchecked_colors() override;
    void set_checked_internal(bool checked, bool animate, bool force, bool notify) override;

    Svg* get_off_icon() const { return off_icon; }
    Svg* get_on_icon() const { return on_icon; }

private:
    void apply_icon_opacities();

    Svg* off_icon = nullptr;
    Svg* on_icon = nullptr;
};

} // namespace quorixui

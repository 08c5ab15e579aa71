// The basic elements every menu is built from: labels, images, SVG icons, flex containers, text and icon
// buttons, the borders drawn around focused controls, a bare clickable (and draggable) area, the focus
// pulse colour, and the "quorix-color" markup element that colours inline text. UI thread.
#pragma once

#include "quorixui/element.h"

#include "trellis/element.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorixui {

// The typography row a label uses; any other value sets no typography.
enum class LabelStyle : std::uint32_t { Small = 0, Normal = 1, Large = 2, Huge = 3 };

// The theme colour of a button's border and background; Basic is borderless until hovered.
enum class ButtonStyle : std::uint32_t { Primary, Secondary, Tertiary, Success, Warning, Danger, Basic };

// The focus pulse: a triangle wave over `period_ms` of the runtime clock, SecondaryL at phase 0 and
// Secondary at half the period. Any thread.
Color get_pulse_color(std::uint32_t period_ms);
// While the element's "focus" style is on, that style's text colour follows the 750 ms focus pulse
// and the element asks for its next update. For the elements' Update events.
void pulse_focus_color(Element& element, Style& focus_style);

class Label : public Element {
public:
    Label(ResourceId id, Element* parent, LabelStyle style);
    Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style);
    Label(ResourceId id, Element* parent, const std::string& text, theme::Typography row);
    std::string_view get_type_name() override { return "Label"; }
};

class Image : public Element {
public:
    Image(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() override { return "ImageView"; }
};

class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() override { return "Svg"; }
};

class Container : public Element {
public:
    Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify,
              std::uint32_t events_enabled = 0);
    std::string_view get_type_name() override { return "Container"; }
};

// A border drawn at `gap` outside its parent's box (or `inside` it); a width of 0 or less means 1.1.
class PseudoBorder : public Element {
public:
    PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float gap);
    std::string_view get_type_name() override { return "PseudoBorder"; }
};

// An invisible ring around its parent that pulses while the parent's "focus" state is on. It queues an
// update of itself on every update pass for as long as it lives.
class FocusBorder : public PseudoBorder {
public:
    FocusBorder(ResourceId id, Element* parent, bool wide_gap);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "FocusBorder"; }
};

class Button : public Element {
public:
    Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle style = ButtonStyle::Primary,
           int size = 72);
    // Re-colours the base and the state styles.
    void set_style(ButtonStyle style);
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }
    void set_text(std::string_view text) override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Button"; }
    Label* get_label() const { return label; }

protected:
    ButtonStyle style = ButtonStyle::Primary;
    int size = 72;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void()>> pressed_callbacks;
    Label* label = nullptr;
    bool styles_registered = false;
};

class IconButton : public Element {
public:
    IconButton(ResourceId id, Element* parent, const std::string& svg_src, ButtonStyle style = ButtonStyle::Primary,
               int size = 56);
    void set_style(ButtonStyle style);
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "IconButton"; }
    Svg* get_svg() const { return svg; }

protected:
    void set_icon_color(theme::color c);

    ButtonStyle style = ButtonStyle::Primary;
    int size = 56;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void()>> pressed_callbacks;
    Svg* svg = nullptr;
    bool styles_registered = false;
};

// A bare area reporting clicks, left-button presses and (when draggable) drags with mouse coordinates.
class Clickable : public Element {
public:
    Clickable(ResourceId id, Element* parent, bool draggable);
    void add_pressed_callback(std::function<void(float, float)> callback) {
        pressed_callbacks.push_back(std::move(callback));
    }
    void add_dragged_callback(std::function<void(float, float, DragPhase)> callback) {
        dragged_callbacks.push_back(std::move(callback));
    }
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Clickable"; }

protected:
    std::vector<std::function<void(float, float)>> clicked_callbacks;
    std::vector<std::function<void(float, float)>> pressed_callbacks;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks;
};

// The engine element of the "quorix-color" tag: inline, and an attribute named primary, secondary,
// warning, danger or success colours its text with that theme colour.
class ElementColor : public trellis::Element {
public:
    explicit ElementColor(std::string tag);

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_names) override;
};

// Registers the "quorix-color" instancer with the engine; call after the engine starts.
void register_color_element();

} // namespace quorixui

// Slider: a number between a minimum and a maximum, optionally snapped to a step, edited by pointer (click
// or drag anywhere on its line) or the left and right arrow keys, with its value shown as text beside the
// line. UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorixui {

// How the value text is written; any other value writes as Integer.
enum class SliderType : std::uint32_t {
    Double = 0,  // "%.*f" with the slider's precision
    Percent = 1, // "%d%%" of the value truncated toward zero
    Integer = 2, // "%d" of the value truncated toward zero
};

class Slider : public Element {
public:
    // Starts at 50 in 0..100, continuous, precision 0.
    Slider(ResourceId id, Element* parent, SliderType type);
    ~Slider() override;

    // Sets the value (snapped to the step) without callbacks.
    void set_value(double v) { set_value_internal(v, false, false); }
    double get_value() const { return value; }
    // Range, step and precision take effect at the next value change.
    void set_min_value(double v) { min_value = v; }
    void set_max_value(double v) { max_value = v; }
    void set_step_value(double v) { step_value = v; } // 0: continuous
    void set_precision(int p) { precision = p; }
    double get_min_value() const { return min_value; }
    double get_max_value() const { return max_value; }
    double get_step_value() const { return step_value; }
    void add_value_changed_callback(std::function<void(double)> callback) {
        value_changed_callbacks.push_back(std::move(callback));
    }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback = callback; }

    void process_event(const Event& event) override;
    InputValue get_input_value() override { return value; }
    // uint32_t, float and double set the value without callbacks; the empty alternative is ignored.
    void set_input_value(InputValue v) override;
    std::string_view get_type_name() override { return "Slider"; }

    Label* get_value_label() const { return value_label; }
    Clickable* get_area() const { return area; }
    Clickable* get_bar() const { return bar; }
    Clickable* get_knob() const { return knob; }
    // The text last written to the value label.
    const std::string& get_value_text() const { return value_text; }

private:
    void set_value_internal(double v, bool force, bool notify);
    void update_value_text();
    // Maps a pointer x (document coordinates) over the area to a value.
    void pointer_at(float x);

    SliderType type;
    Label* value_label = nullptr;
    Clickable* area = nullptr;
    Clickable* bar = nullptr;
    Clickable* knob = nullptr;
    double value = 50;
    double min_value = 0;
    double max_value = 100;
    double step_value = 0;
    int precision = 0;
    std::vector<std::function<void(double)>> value_changed_callbacks;
    std::function<void(bool)> focus_callback;
    std::string value_text;
};

} // namespace quorixui

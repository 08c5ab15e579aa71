// BindingButton: the cell of the controls page showing one input binding in the prompt font ("UNKNOWN"
// as a question-mark icon) and, while re-binding, a pulsing recording dot. UI thread, made through
// ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <functional>
#include <string>
#include <vector>

namespace quorixui {

class BindingButton : public Element {
public:
    BindingButton(ResourceId id, Element* parent, const std::string& binding_text);
    ~BindingButton() override;

    // Shows the text, or the question-mark icon for exactly "UNKNOWN".
    void set_binding(const std::string& text);
    const std::string& get_binding() const { return binding_text; }
    // Switches between the binding and the recording indicator (only opacities change).
    void set_recording(bool recording);
    bool is_recording() const { return recording; }
    // Appends a callback run on every Click of the enabled button, before the recording state flips.
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "BindingButton"; }

    Element* get_label() const { return label; }
    Svg* get_unknown_icon() const { return unknown_icon; }
    Element* get_recording_overlay() const { return recording_overlay; }
    Element* get_recording_dot() const { return recording_dot; }

private:
    bool recording = false;
    std::string binding_text;
    Element* label = nullptr;
    Svg* unknown_icon = nullptr;
    Element* recording_overlay = nullptr;
    Element* recording_dot = nullptr;
    Element* recording_ring_holder = nullptr;
    Svg* recording_ring = nullptr;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    std::vector<std::function<void()>> pressed_callbacks;
};

// The recording dot's scale at a runtime-clock time in milliseconds: 0.85 + 0.075 sin(2 pi t / 1500).
float recording_dot_scale(std::int64_t t_ms);

} // namespace quorixui

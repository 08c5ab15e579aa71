// TextInput: the engine's one-line text field in the element family, reporting the whole text on every
// change; it can mask its text as a password field. UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/element.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorixui {

class TextInput : public Element {
public:
    // With `text_visible` false the field shows its text as a password.
    TextInput(ResourceId id, Element* parent, bool text_visible = true);
    ~TextInput() override;

    // Stores the text and shows it in the field; calls no callback.
    void set_text(std::string_view new_text) override;
    const std::string& get_text() const { return text; }
    // Appends a callback run with the whole text after every edit, in insertion order.
    void add_text_changed_callback(std::function<void(const std::string&)> callback) {
        text_changed_callbacks.push_back(std::move(callback));
    }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback = callback; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "TextInput"; }

private:
    std::string text;
    std::vector<std::function<void(const std::string&)>> text_changed_callbacks;
    std::function<void(bool)> focus_callback;
    Style focus_style{null_resource};
};

} // namespace quorixui

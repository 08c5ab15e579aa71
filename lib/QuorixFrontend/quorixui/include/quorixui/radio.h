// Radio: a horizontal row of labelled choices (RadioOption) of which one is marked selected; arrow keys
// move focus along the row, a click selects. UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quorixui {

class RadioOption : public Element {
public:
    // Made only by Radio::add_option.
    RadioOption(ResourceId id, Element* parent, std::string_view text, std::uint32_t index);
    ~RadioOption() override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "LabelRadioOption"; }
    void set_pressed_callback(std::function<void(std::uint32_t)> callback) { pressed_callback = std::move(callback); }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback = std::move(callback); }
    std::uint32_t get_index() const { return index; }

private:
    Style hover_style{null_resource};
    Style checked_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    std::function<void(std::uint32_t)> pressed_callback;
    std::function<void(bool)> focus_callback;
    std::uint32_t index = 0;
};

class Radio : public Container {
public:
    Radio(ResourceId id, Element* parent);
    ~Radio() override;

    // Appends an option with the label; the first one becomes the selected option.
    void add_option(std::string_view text);
    // Selects an index without callbacks; an index naming no option is stored and checks none.
    void set_index(std::uint32_t new_index) { set_index_internal(new_index, false, false); }
    std::uint32_t get_index() const { return index; }
    void add_index_changed_callback(std::function<void(std::uint32_t)> callback) {
        index_changed_callbacks.push_back(std::move(callback));
    }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback = callback; }
    const std::vector<RadioOption*>& get_options() const { return options; }

    // The Radio's own link, then Up and Down on every option, Right on the last and Left on the first.
    void set_nav_auto(NavDirection side) override;
    void set_nav_none(NavDirection side) override;
    void set_nav(NavDirection side, Element* target) override;
    void set_nav_manual(NavDirection side, const std::string& target) override;

    void process_event(const Event& event) override;
    // The index as the uint32_t alternative.
    InputValue get_input_value() override { return index; }
    // A uint32_t is the index, a float or double is truncated toward zero; no callbacks.
    void set_input_value(InputValue value) override;
    std::string_view get_type_name() override { return "LabelRadio"; }

private:
    void set_index_internal(std::uint32_t new_index, bool force, bool notify);
    // The options a link of `side` applies to.
    template <typename F> void for_side_options(NavDirection side, F&& apply);

    std::vector<RadioOption*> options;
    std::uint32_t index = 0;
    std::vector<std::function<void(std::uint32_t)>> index_changed_callbacks;
    std::function<void(bool)> focus_callback;
};

} // namespace quorixui

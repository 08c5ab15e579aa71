// Select: the engine's drop-down in the element family, one Option per SelectOption record, its parts
// styled and a caret that turns while the list is open; it reports the option the user picks.
// UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorixui {

struct SelectOption {
    std::string text;           // shown for the option
    std::string value;          // the engine option's "value", what a pick reports
    std::int32_t user_data = 0; // carried unchanged for the owner
};

class Option : public Element {
public:
    // Made only by Select.
    Option(ResourceId id, Element* parent, const SelectOption& option);
    ~Option() override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Option"; }
    const SelectOption& get_option() const { return option; }

private:
    SelectOption option;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style active_style{null_resource};
};

class Select : public Element {
public:
    // `selected_value` names the option shown first; empty or unmatched selects none.
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string selected_value);
    ~Select() override;

    // Appends a callback run with the picked record and its index, in insertion order.
    void add_change_callback(std::function<void(SelectOption&, int)> callback) {
        change_callbacks.push_back(std::move(callback));
    }
    int get_selected_index() const { return selected_index; }
    const std::vector<Option*>& get_option_elements() const { return option_elements; }
    Element* get_wrapper() const { return wrapper; }
    Svg* get_caret() const { return caret; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Select"; }

private:
    void rebuild_options();

    std::int32_t selected_index = -1;
    std::string selected_value;
    Element* wrapper = nullptr;
    Svg* caret = nullptr;
    std::vector<SelectOption> options;
    std::vector<Option*> option_elements;
    bool open = false;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style wrapper_focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void(SelectOption&, int)>> change_callbacks;
};

} // namespace quorixui

// The elements of the options page: one per option of a store, its name above a radio group, slider,
// text field or toggle. They read the store but never write it; a user's change goes to the update
// callback and focus or hover to the hover callback. UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include "quorix/config/config.h"

#include <cstddef>
#include <functional>
#include <string>

namespace quorixui {

class Radio;
class Slider;
class TextInput;
class Toggle;

using OptionUpdateCallback = std::function<void(const std::string& id, quorix::config::ConfigValueVariant value)>;
using OptionHoverCallback = std::function<void(const std::string& id)>;

class ConfigOptionElement : public Element {
public:
    ~ConfigOptionElement() override;

    // Focus gained: the hover callback, then scrolled into view at once. Mouse entered: the hover callback.
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ConfigOptionElement"; }

    // Shows the store's current value (temporary with confirmation); calls no update callback.
    virtual void update_value() = 0;
    // Applies the store's disabled state to the widget inside.
    virtual void update_disabled() = 0;
    // Hidden: display none and the element's own enabled flag off; otherwise display flex and enabled.
    void update_hidden();

    const std::string& get_option_id() const { return option_id; }
    std::size_t get_option_index() const { return option_index; }
    Label* get_name_label() const { return name_label; }

protected:
    // Throws std::out_of_range for an index beyond the schema and std::bad_variant_access when the
    // option or its current value is not of `kind`, before anything is built.
    ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                        const quorix::config::Config& config, OptionUpdateCallback on_option_update,
                        OptionHoverCallback on_option_hover, quorix::config::ConfigOptionType kind);

    quorix::config::ConfigValueVariant current_value() const;
    const quorix::config::ConfigOption& option() const { return config.get_option(option_index); }

    std::string option_id;
    std::size_t option_index;
    const quorix::config::Config& config; // not owned; outlives the element
    OptionUpdateCallback on_option_update;
    OptionHoverCallback on_option_hover;
    Label* name_label = nullptr;
};

class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const quorix::config::Config& config, OptionUpdateCallback on_option_update,
                     OptionHoverCallback on_option_hover);
    std::string_view get_type_name() override { return "ConfigOptionEnum"; }

    // Selects the first choice with the current value, or none when no choice has it.
    void update_value() override;
    void update_disabled() override { update_enum_option_disabled(); }
    void update_disabled_reason();
    // Option disabled: every choice disabled; otherwise each choice by its own disabled state.
    void update_enum_option_disabled();

    Radio* get_radio() const { return radio; }
    Label* get_disabled_reason_label() const { return disabled_reason_label; }

private:
    Radio* radio = nullptr;
    Label* disabled_reason_label = nullptr;
};

class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const quorix::config::Config& config, OptionUpdateCallback on_option_update,
                       OptionHoverCallback on_option_hover);
    std::string_view get_type_name() override { return "ConfigOptionNumber"; }
    void update_value() override;
    void update_disabled() override;
    Slider* get_slider() const { return slider; }

private:
    Slider* slider = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                       const quorix::config::Config& config, OptionUpdateCallback on_option_update,
                       OptionHoverCallback on_option_hover);
    std::string_view get_type_name() override { return "ConfigOptionString"; }
    void update_value() override;
    void update_disabled() override;
    TextInput* get_text_input() const { return text_input; }

private:
    TextInput* text_input = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                     const quorix::config::Config& config, OptionUpdateCallback on_option_update,
                     OptionHoverCallback on_option_hover);
    std::string_view get_type_name() override { return "ConfigOptionBool"; }
    void update_value() override;
    void update_disabled() override;
    Toggle* get_toggle() const { return toggle; }

private:
    Toggle* toggle = nullptr;
};

} // namespace quorixui

// The option elements of the options page: the shared frame (name label, padding, hidden state, hover
// reports) and the four kinds over a radio group, a slider, a text field and a toggle.
#include "quorixui/config_option_element.h"

#include "quorixui/radio.h"
#include "quorixui/slider.h"
#include "quorixui/text_input.h"
#include "quorixui/toggle.h"
#include "quorixui/ui_context.h"

#include <variant>

namespace quorixui {

using quorix::config::Config;
using quorix::config::ConfigOptionType;
using quorix::config::ConfigValueVariant;

namespace {

// The kind data of each option kind, by kind number.
template <ConfigOptionType kind> struct KindOf;
// In these specialisations, data is the alternative expected in the option's variant and value the
// one expected in its stored value. The primary template is only declared, so check_kind for a
// kind without a specialisation does not compile. The data types need their full names, because
// the element classes of this namespace share them.
template <> struct KindOf<ConfigOptionType::Enum> {
    using data = quorix::config::ConfigOptionEnum;
    using value = std::uint32_t;
};
template <> struct KindOf<ConfigOptionType::Number> {
    using data = quorix::config::ConfigOptionNumber;
    using value = double;
};
template <> struct KindOf<ConfigOptionType::String> {
    using data = quorix::config::ConfigOptionString;
    using value = std::string;
};
template <> struct KindOf<ConfigOptionType::Bool> {
    using data = quorix::config::ConfigOptionBool;
    using value = bool;
};

// A config that requires confirmation keeps edits as temporary values until then. Reading those
// makes the page show the pending edit instead of the last confirmed value.
ConfigValueVariant value_of(const Config& config, const std::string& id) {
    return config.get_requires_confirmation() ? config.get_temp_option_value(id) : config.get_option_value(id);
}

// Throws std::bad_variant_access when the option's data or its value is not of the given kind. The
// values themselves are thrown away; only the check matters.
template <ConfigOptionType kind> void check_kind(const Config& config, std::size_t index) {
    const auto& option = config.get_option(index);
    (void)std::get<typename KindOf<kind>::data>(option.variant);
    (void)std::get<typename KindOf<kind>::value>(value_of(config, option.id));
}

// Runs before the Element part exists, so a failed check leaves nothing half-built in the tree.
ResourceId checked(ResourceId id, const Config& config, std::size_t index, ConfigOptionType kind) {
    // Turns the runtime kind into the template argument that check_kind needs.
    switch (kind) {
    case ConfigOptionType::Enum: check_kind<ConfigOptionType::Enum>(config, index); break;
    case ConfigOptionType::Number: check_kind<ConfigOptionType::Number>(config, index); break;
    case ConfigOptionType::String: check_kind<ConfigOptionType::String>(config, index); break;
    case ConfigOptionType::Bool: check_kind<ConfigOptionType::Bool>(config, index); break;
    }
    // Handing the id back lets the check sit inside the base class's constructor arguments, which
    // are evaluated before the Element is built.
    return id;
}

constexpr std::uint32_t config_option_events = event_bit(EventType::Focus) | event_bit(EventType::Hover);

} // namespace

// ---- Shared frame ----

ConfigOptionElement::ConfigOptionElement(ResourceId id, Element* parent, std::string option_id,
                                         std::size_t option_index, const Config& config,
                                         OptionUpdateCallback on_option_update, OptionHoverCallback on_option_hover,
                                         ConfigOptionType kind)
    : Element(checked(id, config, option_index, kind), parent, config_option_events, "div", false),
      option_id(std::move(option_id)), option_index(option_index), config(config),
      on_option_update(std::move(on_option_update)), on_option_hover(std::move(on_option_hover)) {
    // The constructor takes both the id and the index of the option: values are read by id, while
    // name, hidden and disabled state go by index. The two must therefore belong to the same
    // option.
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(12);
    set_height_auto();
    set_width(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Geometric);

    const std::string& name = option().name;
    name_label = get_current_context().create_element<Label>(this, name, theme::Typography::LabelMedium);
    // Without a name there is no gap below the label and no padding above it, so the control moves
    // up instead of leaving an empty band.
    if (!name.empty())
        name_label->set_margin_bottom(8);
    else
        set_padding_top(0);
    // Runs after the layout calls because it may replace the Flex display set above with None.
    update_hidden();
}

ConfigOptionElement::~ConfigOptionElement() = default;

// Looks the value up again on each call, so update_value in the derived classes picks up changes
// made elsewhere in the config.
ConfigValueVariant ConfigOptionElement::current_value() const {
    return value_of(config, option_id);
}

// Hiding also disables the element, so that it is out of use as well as out of sight. Showing it
// restores Flex, the display the column layout depends on. Call it again when the option's hidden
// state may have changed.
void ConfigOptionElement::update_hidden() {
    const bool hidden = config.is_option_hidden(option_index);
    set_display(hidden ? Display::None : Display::Flex);
    set_enabled(!hidden);
}

void ConfigOptionElement::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus:
        // Only gaining focus is reported; losing it sends nothing, so the receiver keeps the last
        // option it was told about.
        if (std::get<EventFocus>(event.variant).active) {
            on_option_hover(option_id);
            // Needed for focus, which can move to an option outside the visible area; a hovered
            // option is already under the pointer.
            scroll_into_view(false);
        }
        break;
    case EventType::Hover:
        if (std::get<EventHover>(event.variant).active)
            on_option_hover(option_id);
        break;
    default: break;
    }
}

// ---- Enum ----

ConfigOptionEnum::ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const Config& config, OptionUpdateCallback on_option_update,
                                   OptionHoverCallback on_option_hover)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_option_update),
                          std::move(on_option_hover), ConfigOptionType::Enum) {
    // Replaces the margin chosen by the shared frame, which is 8 for a named option.
    name_label->set_margin_bottom(4);
    ContextId context = get_current_context();

    // A row of its own puts the choices and the reason for being disabled side by side within the
    // column of the frame.
    Element* row = context.create_element<Element>(this, 0, "div");
    row->set_display(Display::Flex);
    row->set_flex_direction(FlexDirection::Row);
    row->set_align_items(AlignItems::Center);
    row->set_justify_content(JustifyContent::FlexStart);
    row->set_width(100, Unit::Percent);
    row->set_gap(12);

    radio = context.create_element<Radio>(row);
    // The radio has a focus state of its own, so gaining it is reported as a hover of the whole
    // option, as process_event does for the frame.
    radio->set_focus_callback([this](bool active) {
        if (active)
            this->on_option_hover(this->option_id);
    });
    // Reports the value of the choice, not its position: with values 0, 5 and 9, picking index 1
    // sends 5.
    radio->add_index_changed_callback([this](std::uint32_t i) {
        const auto& choices = std::get<quorix::config::ConfigOptionEnum>(option().variant).options;
        // Guards the lookup, since update_value can hand the radio an index just past the last
        // choice.
        if (i < choices.size())
            this->on_option_update(this->option_id, ConfigValueVariant{choices[i].value});
    });

    // Starts empty and is filled by update_disabled_reason below.
    disabled_reason_label = context.create_element<Label>(row, "", theme::Typography::LabelXSmall);
    disabled_reason_label->set_color(theme::color::Primary);

    // The options must exist before update_value selects one and before
    // update_enum_option_disabled goes through them. They are added in the order of the choices,
    // so position i means the same in both lists.
    for (const auto& choice : std::get<quorix::config::ConfigOptionEnum>(option().variant).options)
        radio->add_option(choice.name);

    update_value();
    update_disabled_reason();
    update_enum_option_disabled();
}

// Searches for the position of the stored value, because values need not match positions. With
// values 1, 2 and 4, a stored 4 gives index 2. A stored 3 matches nothing and gives index 3, one
// past the end.
void ConfigOptionEnum::update_value() {
    const std::uint32_t value = std::get<std::uint32_t>(current_value());
    const auto& choices = std::get<quorix::config::ConfigOptionEnum>(option().variant).options;
    std::uint32_t index = 0;
    while (index < choices.size() && choices[index].value != value)
        ++index;
    radio->set_index(index);
}

void ConfigOptionEnum::update_disabled_reason() {
    disabled_reason_label->set_text(config.get_option_disabled_reason(option_index));
}

// A choice is usable only if neither the whole option nor that single choice is disabled. Both
// conditions are read afresh, so calling this again also re-enables choices.
void ConfigOptionEnum::update_enum_option_disabled() {
    const auto& options = radio->get_options();
    if (options.empty())
        return;
    const bool all_disabled = config.is_option_disabled(option_index);
    for (std::uint32_t i = 0; i < options.size(); ++i)
        options[i]->set_enabled(!all_disabled && !config.is_enum_option_disabled(option_index, i));
}

// ---- Number ----

ConfigOptionNumber::ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const Config& config, OptionUpdateCallback on_option_update,
                                       OptionHoverCallback on_option_hover)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_option_update),
                          std::move(on_option_hover), ConfigOptionType::Number) {
    const auto& number = std::get<quorix::config::ConfigOptionNumber>(option().variant);
    // The percent flag only selects the slider's type; range, step and precision are passed on the
    // same way for both.
    slider =
        get_current_context().create_element<Slider>(this, number.percent ? SliderType::Percent : SliderType::Double);
    slider->set_width(100, Unit::Percent);
    slider->set_max_width(512);
    // Range, step and precision come before update_value, so the slider already has its real
    // limits when the stored value arrives.
    slider->set_min_value(number.min);
    slider->set_max_value(number.max);
    slider->set_step_value(number.step);
    slider->set_precision(number.precision);
    // The value is sent as a double, the same type that update_value takes out of the config.
    slider->add_value_changed_callback(
        [this](double value) { this->on_option_update(this->option_id, ConfigValueVariant{value}); });
    slider->set_focus_callback([this](bool active) {
        if (active)
            this->on_option_hover(this->option_id);
    });
    update_value();
    // Sets the initial state; later changes in the config need another call.
    update_disabled();
}

void ConfigOptionNumber::update_value() {
    slider->set_value(std::get<double>(current_value()));
}

// Acts on the slider alone. The enabled flag of the surrounding element belongs to update_hidden,
// and the frame can go on reporting hovers while the slider is disabled.
void ConfigOptionNumber::update_disabled() {
    slider->set_enabled(!config.is_option_disabled(option_index));
}

// ---- String ----

ConfigOptionString::ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const Config& config, OptionUpdateCallback on_option_update,
                                       OptionHoverCallback on_option_hover)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_option_update),
                          std::move(on_option_hover), ConfigOptionType::String) {
    name_label->set_margin_bottom(4);
    text_input = get_current_context().create_element<TextInput>(this, true);
    text_input->set_width(100, Unit::Percent);
    text_input->set_max_width(100, Unit::Percent);
    // The stored text is filled in before the callback is added, so building the element is not
    // reported as an edit.
    update_value();
    text_input->add_text_changed_callback(
        [this](const std::string& text) { this->on_option_update(this->option_id, ConfigValueVariant{text}); });
    text_input->set_focus_callback([this](bool active) {
        if (active)
            this->on_option_hover(this->option_id);
    });
}

// The std::get relies on the kind check made at construction; a value of another type would throw.
void ConfigOptionString::update_value() {
    text_input->set_text(std::get<std::string>(current_value()));
}

void ConfigOptionString::update_disabled() {
    text_input->set_enabled(!config.is_option_disabled(option_index));
}

// ---- Bool ----

ConfigOptionBool::ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const Config& config, OptionUpdateCallback on_option_update,
                                   OptionHoverCallback on_option_hover)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_option_update),
                          std::move(on_option_hover), ConfigOptionType::Bool) {
    name_label->set_margin_bottom(4);
    toggle = get_current_context().create_element<Toggle>(this, 0u);
    // As with the text field, the initial state is set before the callback exists and so triggers
    // no option update.
    update_value();
    toggle->add_checked_callback(
        [this](bool checked) { this->on_option_update(this->option_id, ConfigValueVariant{checked}); });
}

void ConfigOptionBool::update_value() {
    toggle->set_checked(std::get<bool>(current_value()));
}

// Only the toggle is switched; the frame around it keeps its own enabled state.
void ConfigOptionBool::update_disabled() {
    toggle->set_enabled(!config.is_option_disabled(option_index));
}

} // namespace quorixui

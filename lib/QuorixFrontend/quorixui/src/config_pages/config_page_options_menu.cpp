// The options page over one option store: its option elements, description area, Apply footer and the
// per-frame handling of the store's queued notices.
#include "quorixui/config_page_options_menu.h"

#include "quorixui/ui_context.h"

#include <algorithm>
#include <cstdio>

namespace quorixui {

using quorix::config::ConfigOptionType;
using quorix::config::ConfigOptionUpdateType;
using quorix::config::ConfigValueVariant;

namespace {
// The same three event kinds that process_event handles. They go to the ConfigPage base as the
// page's event mask, so a new case there needs its bit added here as well.
constexpr std::uint32_t page_events =
    event_bit(EventType::Hover) | event_bit(EventType::Update) | event_bit(EventType::MenuAction);
}

// The store is kept as a raw pointer that the page does not delete. It is dereferenced right here
// and again on every update, so it must not be null and must outlive the page.
ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId id, Element* parent, quorix::config::Config* config,
                                             bool allow_description_markup)
    : ConfigPage(id, parent, page_events), config(config), allow_description_markup(allow_description_markup) {
    set_as_navigation_container(NavigationType::Vertical);
    render_config_options();

    description_element = get_current_context().create_element<Element>(body->right, 0, "p", true);
    description_element->set_typography(theme::Typography::Body);
    description_element->set_line_height(28);
    description_element->set_padding(8);
    show_description("");

    // This is the one place that leads to apply_button being assigned. Pages over a store without
    // confirmation have no Apply button, which is why the handlers test the pointer before using
    // it.
    if (config->get_requires_confirmation())
        render_confirmation_footer();
}

ConfigPageOptionsMenu::~ConfigPageOptionsMenu() = default;

// Every description goes through here, the empty one that clears the area included, so
// allow_description_markup decides in a single place whether the text is set with set_text_unsafe
// or set_text.
void ConfigPageOptionsMenu::show_description(const std::string& text) {
    if (allow_description_markup)
        description_element->set_text_unsafe(text);
    else
        description_element->set_text(text);
}

// T must have a constructor that takes the option id, its schema index, the store and the two page
// callbacks. The index is the position in the schema, not the position in option_elements.
template <typename T>
ConfigOptionElement* ConfigPageOptionsMenu::create_option_element(Element* list, std::size_t index) {
    return get_current_context().create_element<T>(list, config->get_option(index).id, index, *config, on_option_update,
                                                   on_option_hover);
}

void ConfigPageOptionsMenu::render_config_options() {
    Element* left = body->left;
    left->clear_children();
    left->set_padding(0);
    left->set_display(Display::Block);
    left->set_position(Position::Relative);
    left->set_height(100, Unit::Percent);

    ContextId context = get_current_context();
    Element* list = context.create_element<Element>(left, 0, "div");
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    // Equal minimum and maximum heights hold the list at the panel's height, so a long set of
    // options scrolls inside it instead of stretching the panel.
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(16);
    list->set_overflow_y(Overflow::Auto);
    list->set_as_navigation_container(NavigationType::Vertical);

    // Pointers from an earlier run must go before new ones are added. process_pending_updates
    // takes the first element with a matching id, so a leftover entry would be found ahead of its
    // replacement.
    option_elements.clear();
    // Both callbacks have to be assigned before the loop below, because create_option_element
    // passes them to each element's constructor. They capture this and so are valid only while the
    // page exists.
    on_option_hover = [this](const std::string& option_id) { handle_option_hover(option_id); };
    on_option_update = [this](const std::string& option_id, ConfigValueVariant value) {
        handle_option_update(option_id, std::move(value));
    };

    const auto& options = config->get_config_schema().options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        ConfigOptionElement* element = nullptr;
        switch (option.type) {
        case ConfigOptionType::Enum: element = create_option_element<ConfigOptionEnum>(list, i); break;
        case ConfigOptionType::Number: element = create_option_element<ConfigOptionNumber>(list, i); break;
        case ConfigOptionType::String: element = create_option_element<ConfigOptionString>(list, i); break;
        case ConfigOptionType::Bool: element = create_option_element<ConfigOptionBool>(list, i); break;
        }
        if (element == nullptr)
            continue; // a type outside the four kinds has no element
        // Brings a new element in line with the state the store already holds. Later changes reach
        // it through the same two calls in process_pending_updates.
        element->update_disabled();
        element->update_hidden();
        // Skipped options leave no gap here, so positions can differ from the schema. With options
        // A, an unhandled type and B, B has schema index 2 but sits at position 1, hence the later
        // lookup by id.
        option_elements.push_back(element);
    }
}

void ConfigPageOptionsMenu::render_confirmation_footer() {
    ConfigHeaderFooter* bar = add_footer();
    bar->set_as_navigation_container(NavigationType::Horizontal);
    apply_button = get_current_context().create_element<Button>(bar->right, "Apply", ButtonStyle::Secondary);
    // The button starts disabled even if the store already has modified options; the next Update
    // event compares the two and enables it.
    apply_button->set_enabled(false);
    apply_button->set_as_primary_focus(true);
    apply_button->add_pressed_callback([this] {
        config->save_config();
        // The store is asked again after saving, so the button stays enabled if modified options
        // remain.
        apply_button->set_enabled(config->has_modified_options());
    });
}

void ConfigPageOptionsMenu::handle_option_hover(const std::string& option_id) {
    if (description_element == nullptr)
        return;
    // Remembered so that a later Description notice refreshes the area only when it concerns this
    // option.
    described_option_id = option_id;
    show_description(config->get_option(option_id).description);
}

// The value goes to the store at once, even when confirmation is required; in that case the Apply
// button then follows whether the store reports modified options.
void ConfigPageOptionsMenu::handle_option_update(const std::string& option_id, ConfigValueVariant value) {
    config->set_option_value(option_id, value);
    if (config->get_requires_confirmation() && apply_button != nullptr)
        apply_button->set_enabled(config->has_modified_options());
}

void ConfigPageOptionsMenu::process_event(const Event& event) {
    switch (event.type) {
    case EventType::MenuAction:
        // Saves without touching the button. The Update branch notices the difference and corrects
        // the button's state.
        if (std::get<EventMenuAction>(event.variant).action == MenuAction::Apply && config->get_requires_confirmation())
            config->save_config();
        break;
    case EventType::Update:
        // Catches changes to the store that did not come through this page's callbacks. Comparing
        // first avoids setting the same state again on each frame.
        if (apply_button != nullptr && apply_button->is_enabled() != config->has_modified_options())
            apply_button->set_enabled(config->has_modified_options());
        process_pending_updates();
        break;
    case EventType::Hover:
        if (!std::get<EventHover>(event.variant).active && description_element != nullptr)
            show_description("");
        break;
    default: break;
    }
}

void ConfigPageOptionsMenu::process_pending_updates() {
    // Asks for the next Update event, which calls this method again, so the queue keeps being
    // polled even when it is empty now.
    queue_update();
    // A copy, because the handlers below may add to the store's queue, and growing a container
    // while looping over it could invalidate the loop.
    const auto updates = config->pending_updates;
    const auto& options = config->get_config_schema().options;
    for (const auto& update : updates) {
        if (update.option_index >= options.size())
            continue; // names no option of this store
        const std::string& option_id = options[update.option_index].id;
        ConfigOptionElement* element = nullptr;
        for (ConfigOptionElement* candidate : option_elements) {
            if (candidate->get_option_id() == option_id) {
                element = candidate;
                break;
            }
        }
        // A notice without an element is only logged. It still counts as handled and is removed
        // below, so it is not logged again on later frames.
        if (element == nullptr) {
            std::printf("Failed to update conf option: '%s'\n", option_id.c_str());
            continue;
        }
        // Null for the other element kinds, for which the two enum-only notices below are then
        // ignored.
        auto* enum_element = dynamic_cast<ConfigOptionEnum*>(element);
        for (ConfigOptionUpdateType type : update.types) {
            switch (type) {
            case ConfigOptionUpdateType::Disabled: element->update_disabled(); break;
            case ConfigOptionUpdateType::Hidden: element->update_hidden(); break;
            case ConfigOptionUpdateType::DisabledReason:
                if (enum_element != nullptr)
                    enum_element->update_disabled_reason();
                break;
            case ConfigOptionUpdateType::EnumOptionDisabled:
                if (enum_element != nullptr)
                    enum_element->update_enum_option_disabled();
                break;
            case ConfigOptionUpdateType::Value: element->update_value(); break;
            case ConfigOptionUpdateType::Description:
                if (description_element != nullptr && described_option_id == option_id)
                    show_description(options[update.option_index].description);
                break;
            default: break;
            }
        }
    }
    // Only the entries handled here go; any a handler queued meanwhile waits for the next frame.
    const auto handled = std::min(updates.size(), config->pending_updates.size());
    // Removing from the front relies on new notices being added at the back. If 3 were copied and
    // a handler queued 1 more, min(3, 4) removes 3 and leaves the new one. If the queue shrank to
    // 1 meanwhile, only 1 is removed, so the range never passes the end.
    config->pending_updates.erase(config->pending_updates.begin(),
                                  config->pending_updates.begin() + static_cast<std::ptrdiff_t>(handled));
}

} // namespace quorixui

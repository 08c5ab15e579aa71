// The options page: one option element per option of a store in schema order, a description area for
// the option under the pointer or focus, every edit passed to the store, the store's queued notices
// applied once a frame, and for confirming stores an "Apply" footer and the apply menu action.
// UI thread, made through ContextId::create_element; the store must outlive the page.
#pragma once

#include "quorixui/config_option_element.h"
#include "quorixui/config_page.h"

#include <string>
#include <vector>

namespace quorixui {

class ConfigPageOptionsMenu : public ConfigPage {
public:
    // `allow_description_markup`: descriptions are shown as markup (settings tabs) or literally (mods).
    ConfigPageOptionsMenu(ResourceId id, Element* parent, quorix::config::Config* config,
                          bool allow_description_markup);
    ~ConfigPageOptionsMenu() override;

    // Menu action Apply saves a confirming store; an update syncs "Apply" and runs the pending updates;
    // a hover that ended empties the description.
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ConfigPageOptionsMenu"; }

    // (Re)builds the option elements in the body's left half.
    void render_config_options();
    // Adds the footer with the disabled "Apply" button.
    void render_confirmation_footer();
    void handle_option_hover(const std::string& option_id);
    void handle_option_update(const std::string& option_id, quorix::config::ConfigValueVariant value);
    // Queues the next update, then applies the store's pending updates to the elements in queue order.
    void process_pending_updates();

    const std::vector<ConfigOptionElement*>& get_option_elements() const { return option_elements; }
    Element* get_description_element() const { return description_element; }
    Button* get_apply_button() const { return apply_button; }
    const std::string& get_described_option_id() const { return described_option_id; }

private:
    void show_description(const std::string& text);
    template <typename T> ConfigOptionElement* create_option_element(Element* list, std::size_t index);

    quorix::config::Config* config; // not owned
    bool allow_description_markup;
    std::vector<ConfigOptionElement*> option_elements;
    Element* description_element = nullptr;
    std::string described_option_id;
    Button* apply_button = nullptr;
    OptionHoverCallback on_option_hover;
    OptionUpdateCallback on_option_update;
};

} // namespace quorixui

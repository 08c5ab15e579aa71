// The mod menu's configuration action: the selected mod's options in a modal of their own, saved when the
// modal closes, and the switch of the mod's texture pack among them.
#include "quorixui/config_page_options_menu.h"
#include "quorixui/mod_menu.h"
#include "quorixui/modal.h"
#include "quorixui/prism_context.h"
#include "quorixui/ui_context.h"

#include "quorix/mods/facades.h"

#include <memory>
#include <optional>

namespace quorixui {

// The result says whether `option` is the texture pack switch, not whether anything was switched.
// The close callback below stops its search on true, so a recognised option returns true even when
// no mod is selected.
bool ModMenu::apply_texture_pack_option(const quorix::config::ConfigOption& option,
                                        const quorix::config::ConfigValueVariant& value) {
    if (!renderer::is_texture_pack_enable_option(option, true)) {
        return false;
    }
    if (selected_index < 0 || selected_index >= static_cast<int>(mods.size())) {
        return true;
    }
    const std::string& mod_id = mods[selected_index].id;
    // Stays empty when the option's type and the held value disagree, for example a Bool option
    // holding a number; then neither renderer call is made.
    std::optional<bool> on;
    if (option.type == quorix::config::ConfigOptionType::Bool && std::holds_alternative<bool>(value)) {
        on = std::get<bool>(value);
    } else if (option.type == quorix::config::ConfigOptionType::Enum && std::holds_alternative<std::uint32_t>(value)) {
        // An Enum switch counts 0 as off and every other value as on, so 2 enables the pack.
        on = std::get<std::uint32_t>(value) != 0;
    }
    if (on.has_value()) {
        if (*on) {
            renderer::secondary_enable_texture_pack(mod_id);
        } else {
            renderer::secondary_disable_texture_pack(mod_id);
        }
    }
    return true;
}

void ModMenu::mod_configure_requested() {
    if (selected_index < 0 || selected_index >= static_cast<int>(mods.size())) {
        return;
    }
    const quorix::mods::ModDetails mod = mods[selected_index];
    // Shared: an overwrite install may close the mods while the modal is open.
    std::shared_ptr<quorix::config::Config> store = quorix::mods::get_mod_config(mod.id);
    if (store == nullptr) {
        return;
    }

    // The context open on entry is closed here and reopened at the end; a null `previous` means
    // there is nothing to reopen.
    ContextId previous = try_close_current_context();
    // The modal is created at the first request and kept in config_modal; later requests reuse it
    // and replace its callback, header buttons and body.
    if (config_modal == nullptr) {
        ContextId modal_context = create_context();
        modal_context.open();
        config_modal =
            modal_context.create_element<Modal>(modal_context.get_root_element(), modal_context, ModalType::Full);
        modal_context.close();
    }
    Modal* modal = config_modal;
    ContextId modal_context = modal->get_context();
    modal_context.open();

    const std::string mod_id = mod.id;
    Button* configure = details_panel->configure_button;
    // The previous options menu goes before the callback that keeps its store alive.
    modal->get_body()->clear_children();
    // The lambda holds a shared pointer to the store, so the store lives while the callback is
    // set. It also holds `this`, which is why ~ModMenu clears the callback.
    modal->set_on_close_callback([this, store, mod_id, configure] {
        store->save_config();
        ContextId open = try_close_current_context();
        context.open();
        configure->focus();
        const quorix::config::ConfigSchema schema = quorix::mods::get_mod_config_schema(mod_id);
        // Looks for the texture pack switch among the mod's options and applies its stored value;
        // the first match ends the loop.
        for (const quorix::config::ConfigOption& option : schema.options) {
            if (apply_texture_pack_option(option, store->get_option_value(option.id))) {
                break;
            }
        }
        context.close();
        if (!open.is_null()) {
            open.open();
        }
    });

    ConfigHeaderFooter* header = modal->get_header();
    header->set_padding(16.0f);
    header->set_padding_left(20.0f);
    header->set_gap(24.0f);
    header->set_flex_grow(1.0f);
    header->set_flex_shrink(1.0f);
    header->set_flex_basis(100.0f, Unit::Percent);
    header->left->clear_children();
    Button* back = modal_context.create_element<Button>(header->left, "Back", ButtonStyle::Secondary, 48);
    back->add_pressed_callback([modal] { modal->close(); });
    // Back takes two steps: the first press moves the focus to the Back button, and a press while
    // that button has the focus closes the modal.
    modal->set_menu_action(
        MenuAction::Back,
        [modal, back] {
            if (back->is_pseudo_class_set("focus")) {
                modal->close();
            } else {
                back->focus();
            }
        },
        "");
    modal_context.create_element<Label>(header->left, mod.display_name, theme::Typography::Header2);

    // The options menu gets a raw pointer; the close callback's shared pointer is what keeps the
    // store alive after this function returns.
    modal_context.create_element<ConfigPageOptionsMenu>(modal->get_body(), store.get(), false);
    modal->open();
    back->focus();
    modal_context.close();
    if (!previous.is_null()) {
        previous.open();
    }
}

} // namespace quorixui

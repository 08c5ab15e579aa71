// The config tab registry and the config modal: the option stores of the settings tabs, the tab
// registrations the modal is built from, loading every store at start-up, and the modal's tabs and
// header buttons. Misuse (wrong order, unknown ids) throws std::runtime_error with a text naming
// the call to make first.
#pragma once

#include "quorixui/ids.h"
#include "quorixui/tabbed_modal.h"

#include "quorix/config/config.h"

#include <functional>
#include <string>

namespace quorixui {
class Element;
}

namespace quorixui::config {

struct TabRegistration {
    std::string name;
    std::string id; // also the store id of a tab with options
    std::function<void(ContextId, Element*)> create_contents;
    std::function<bool(TabCloseContext)> can_close; // may be empty
    std::function<void(TabCloseContext)> on_close;
    bool disabled = false;
};

// Creates a tab with options and its store (file "<id>.json" in the data folder). The reference
// is meant for adding options while the tab is built; later uses look the store up by id.
// Main thread, before finalize.
quorix::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation);
// Appends a tab registration (enabled). Main thread, before init_modal.
void register_tab(const std::string& name, const std::string& id,
                  std::function<void(ContextId, Element*)> create_contents,
                  std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
// The first store registered under `id`; throws "Could not find config with ID '<id>'.". Any thread.
quorix::config::Config& get_config(const std::string& id);
// Loads every store in registration order, then the input profiles from "controls.json".
// Throws "Configurations have already been loaded." on a second call. Main thread.
void finalize();
// Builds the config modal in a context of its own (left closed) with the registered tabs, the
// first one selected, and the quit and close icons. Throws when finalize has not run or the
// modal exists already. UI thread, with no context open.
void init_modal();
// Throw "Config modal has not been initialized." while there is no modal. UI thread.
ContextId get_modal_context();
void open_modal();
// Selects a tab by id (an unknown id changes nothing); before the modal exists throws
// "No tab with ID '<id>' has been added to the config modal.". UI thread.
void set_tab(const std::string& id);

// How the pages are built: the options page of a store (markup descriptions or escaped ones) and
// the controls page. An empty builder builds the program's own page (ConfigPageOptionsMenu,
// ConfigPageControls); tests install their own.
struct ConfigPageBuilders {
    std::function<void(ContextId, Element* parent, quorix::config::Config& store, bool markup_descriptions)>
        options_page;
    std::function<void(ContextId, Element* parent)> controls_page;
};
void set_config_page_builders(ConfigPageBuilders builders);

// The runtime's game state as the quit icon needs it. Start-up installs the runtime's
// is_game_started and quit_game; unset, the game counts as not started and quitting does nothing.
void set_game_state_hooks(std::function<bool()> is_game_started, std::function<void()> quit_game);

// Forgets every store, registration and the modal pointer (the modal itself belongs to the UI
// contexts). For tests; never while the UI runs.
void reset_config_registry();

} // namespace quorixui::config

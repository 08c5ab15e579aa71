// The config tab registry: stores and tab registrations, loading, the config modal and its header
// buttons, and the apply-or-discard prompt of tabs whose edits need confirming.
#include "quorixui/config_registry.h"

#include "registry_internal.h"

#include "quorixui/basic_elements.h"
#include "quorixui/config_modal_seam.h"
#include "quorixui/config_page_controls.h"
#include "quorixui/config_page_options_menu.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"

#include "quorix/paths.h"
#include "quorixinput/controllers.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quorixui::config {

namespace {

// Process-wide state behind the functions of this namespace. The expected order is registering
// tabs, then finalize(), then init_modal(); the later two check configs_loaded and modal and throw
// when called out of turn.
struct Registry {
    // Each store sits behind a unique_ptr so that the references given out by create_config_tab()
    // and get_config() survive growth of the vector.
    std::vector<std::pair<std::string, std::unique_ptr<quorix::config::Config>>> configs;
    // Kept in registration order, which is the order in which init_modal() adds the tabs.
    std::vector<TabRegistration> tabs;
    bool configs_loaded = false;
    TabbedModal* modal = nullptr;
    ConfigPageBuilders builders;
    std::function<bool()> is_game_started;
    std::function<void()> quit_game;
};

Registry& registry() {
    // Built on first use, so registration does not depend on the initialisation order of other
    // globals.
    static Registry instance;
    return instance;
}

const char* const not_initialized = "Config modal has not been initialized.";

TabbedModal* require_modal() {
    TabbedModal* modal = registry().modal;
    if (modal == nullptr)
        throw std::runtime_error(not_initialized);
    return modal;
}

// Runs `fn` with the modal's context open on this thread, closing (and later reopening) another
// context this thread has open; a thread has at most one context open.
template <typename Fn> auto with_modal_context(TabbedModal* modal, Fn&& fn) {
    // Closing and reopening is done by a destructor, so the thread gets its earlier context back
    // even when `fn` throws.
    struct Reopen {
        ContextId context, previous;
        // The previous context is closed in the initialiser list, before the body opens the
        // modal's. This also works when the modal's context was the open one: it is closed,
        // opened, closed and opened again.
        Reopen(ContextId context) : context(context), previous(try_close_current_context()) { context.open(); }
        ~Reopen() {
            context.close();
            if (!previous.is_null())
                previous.open();
        }
    } reopen{modal->get_context()};
    return fn();
}

quorix::config::Config* find_config(const std::string& id) {
    // A linear search in which the first entry wins, should two stores share an id.
    for (auto& [config_id, config] : registry().configs) {
        if (config_id == id)
            return config.get();
    }
    return nullptr;
}

// After Apply or Discard: a prompt raised by closing the modal closes it now (the tab agrees).
void finish_prompt(TabCloseContext context) {
    if (context == TabCloseContext::CloseModal) {
        TabbedModal* modal = require_modal();
        with_modal_context(modal, [modal] { return modal->close(); });
    }
}

// The prompt counts a replaced prompt as cancelled. Pressing Discard hides the prompt right after
// its action; a replacement keeps it shown with the new question. The discard is therefore decided
// once the prompt's fate is known, and a replaced question keeps the edits unapplied: the tab asks
// again when it is next left.
void discard_unless_replaced(const std::string& id, TabCloseContext context) {
    // The id is captured by value because the task runs after the prompt's callback has returned.
    queue_ui_task([id, context] {
        if (is_context_shown(get_prompt_context()))
            return;
        get_config(id).revert_temp_config();
        finish_prompt(context);
    });
}

bool ask_before_leaving(const std::string& id, const std::string& name, TabCloseContext context) {
    // Returns true when the tab may be left at once. False holds the tab in place while the prompt
    // is open, and the prompt's callbacks then carry on.
    quorix::config::Config& store = get_config(id);
    if (!store.get_requires_confirmation() || !store.has_modified_options())
        return true;
    open_choice_prompt(
        name + " options have unapplied changes.", "Would you like to apply or discard the changes?", "Apply",
        "Discard",
        [id, context] {
            // Saving comes before finish_prompt(), because closing the modal asks this tab again.
            // With nothing left modified the second question answers true and no new prompt
            // appears.
            get_config(id).save_config();
            finish_prompt(context);
        },
        [id, context] { discard_unless_replaced(id, context); }, ButtonStyle::Success, ButtonStyle::Danger, true);
    return false;
}

} // namespace

quorix::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation) {
    auto store = std::make_unique<quorix::config::Config>(name, id, requires_confirmation);
    // The reference is taken before the move empties `store`; it stays valid because only the
    // pointer moves, not the object.
    quorix::config::Config& result = *store;
    registry().configs.emplace_back(id, std::move(store));
    register_tab(
        name, id,
        [id](ContextId context, Element* parent) {
            // The store is looked up by id when the page is built, not captured, so the callback
            // holds no pointer that reset_config_registry() could leave dangling.
            quorix::config::Config* store = find_config(id);
            if (store == nullptr)
                throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
            // An installed page builder replaces the built-in options menu.
            if (registry().builders.options_page)
                registry().builders.options_page(context, parent, *store, true);
            else
                context.create_element<ConfigPageOptionsMenu>(parent, store, true);
        },
        [id, name](TabCloseContext context) { return ask_before_leaving(id, name, context); },
        [id](TabCloseContext) {
            // Tabs without confirmation are saved whenever they are left. A confirming tab is
            // skipped, since its edits were already applied or discarded through the prompt.
            quorix::config::Config& store = get_config(id);
            if (!store.get_requires_confirmation())
                store.save_config();
        });
    return result;
}

// Only records the tab. init_modal() reads the list once, so a tab registered after it does not
// show up in the existing modal.
void register_tab(const std::string& name, const std::string& id,
                  std::function<void(ContextId, Element*)> create_contents,
                  std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close) {
    registry().tabs.push_back(
        TabRegistration{name, id, std::move(create_contents), std::move(can_close), std::move(on_close), false});
}

// Throws for an unknown id and so never returns a null-like result; find_config() is the variant
// that reports absence.
quorix::config::Config& get_config(const std::string& id) {
    quorix::config::Config* store = find_config(id);
    if (store == nullptr)
        throw std::runtime_error("Could not find config with ID '" + id + "'.");
    return *store;
}

void finalize() {
    Registry& r = registry();
    if (r.configs_loaded)
        throw std::runtime_error("Configurations have already been loaded.");
    // Stores must exist before this loop to be loaded; one created after finalize() keeps its
    // defaults, as a second call throws.
    for (auto& entry : r.configs)
        entry.second->load_config({});
    quorixinput::load_input_profiles(quorix::get_config_path() / "controls.json");
    // Set last, so an exception while loading leaves the registry marked as not loaded.
    r.configs_loaded = true;
}

void init_modal() {
    Registry& r = registry();
    if (!r.configs_loaded)
        throw std::runtime_error("Configurations have not been loaded. Call quorixui::config::finalize() first.");
    if (r.modal != nullptr)
        throw std::runtime_error("Config modal has already been initialized.");

    TabbedModal* modal = create_tabbed_modal(ModalType::Full);
    // Recorded before tabs are added and selected, so code reached from those calls can already
    // use require_modal().
    r.modal = modal;
    set_modal(modal);
    ContextId context = modal->get_context();
    // Opened directly instead of through with_modal_context(), so the calling thread must have no
    // other context open here.
    context.open();
    // The callbacks are copied, not moved, so the registrations in the registry stay complete.
    for (const TabRegistration& tab : r.tabs) {
        modal->add_tab(tab.name, tab.id, tab.create_contents, tab.can_close, tab.on_close);
        if (tab.disabled)
            modal->set_tab_enabled(tab.id, false);
    }
    modal->set_selected_tab(0);

    Element* right = modal->get_header()->right;
    auto* quit = context.create_element<IconButton>(right, "icons/Quit.svg", ButtonStyle::Basic, 56);
    // The hooks are read at the press, not now, so they may be installed after the modal is built.
    // A running game gets the confirmation prompt; otherwise the quit hook runs directly, and
    // without a hook the press does nothing.
    quit->add_pressed_callback([] {
        const Registry& state = registry();
        if (state.is_game_started && state.is_game_started()) {
            open_quit_game_prompt();
        } else if (state.quit_game) {
            state.quit_game();
        }
    });
    auto* close = context.create_element<IconButton>(right, "icons/X.svg", ButtonStyle::Basic, 56);
    // Looks the modal up again at the press, so the callback carries no pointer of its own.
    close->add_pressed_callback([] { require_modal()->close(); });
    context.close();
}

ContextId get_modal_context() {
    return require_modal()->get_context();
}

void open_modal() {
    TabbedModal* modal = require_modal();
    with_modal_context(modal, [modal] { modal->open(); });
}

// A missing modal is reported as an unknown tab, unlike the other modal functions, which report a
// modal that was not initialised.
void set_tab(const std::string& id) {
    TabbedModal* modal = registry().modal;
    if (modal == nullptr)
        throw std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
    with_modal_context(modal, [modal, &id] { modal->set_selected_tab_by_id(id); });
}

void build_controls_page(ContextId context, Element* parent) {
    if (registry().builders.controls_page)
        registry().builders.controls_page(context, parent);
    else
        context.create_element<ConfigPageControls>(parent);
}

// Replaces all page builders at once. They are consulted when a page is built, so pages that
// already exist keep their contents.
void set_config_page_builders(ConfigPageBuilders builders) {
    registry().builders = std::move(builders);
}

void set_game_state_hooks(std::function<bool()> is_game_started, std::function<void()> quit_game) {
    registry().is_game_started = std::move(is_game_started);
    registry().quit_game = std::move(quit_game);
}

// Destroys the stores, so references obtained from create_config_tab() or get_config() must not be
// used afterwards. Page builders and game hooks are kept. The modal pointer is only forgotten
// here, not closed or deleted.
void reset_config_registry() {
    Registry& r = registry();
    r.configs.clear();
    r.tabs.clear();
    r.configs_loaded = false;
    r.modal = nullptr;
    set_modal(nullptr);
}

} // namespace quorixui::config

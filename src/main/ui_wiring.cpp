#include "ui_wiring.h"

#include "guestos/errors.h"
#include "platform/files.h"
#include "platform/json_writing.h"
#include "prism/fatal_error.h"
#include "quorix/game_start.h"
#include "quorix/mods/facades.h"
#include "quorixinput/host_hooks.h"
#include "quorixui/assign_players_modal.h"
#include "quorixui/config_page_controls.h"
#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/drop_files.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/launcher_menu.h"
#include "quorixui/menu_input.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/prism_context.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"

#ifdef QUORIX_WITH_PRISM_BRIDGE
#include "prism_quorixui_bridge.h"
#endif

#include <algorithm>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The renderer's fatal errors end the program as the runtime's own do: the message through the
// error box, then the fatal exit naming the renderer's place.
void end_on_renderer_error(const std::string& message, int status, const char* file, int line, const char* function) {
    guestos::error_message_box(message);
    guestos::fatal_exit(file, line, function, status);
}

} // namespace

void install_ui_hooks(const std::vector<quorix::GameEntry>& games) {
    quorixui::UiFrontendHooks hooks;
    hooks.init_launcher_menu = &quorixui::init_launcher_menu;
    hooks.init_prompt_context = &quorixui::init_prompt_context;
    hooks.init_assign_players_modal = &quorixui::init_assign_players_modal;
    hooks.init_config_modal = &quorixui::config::init_modal;
    hooks.get_launcher_context_id = &quorixui::get_launcher_context_id;
    hooks.run_launcher_update_callback = &quorixui::run_launcher_update_callback;
    hooks.get_config_modal_context = &quorixui::config::get_modal_context;
    hooks.open_config_modal = &quorixui::config::open_modal;
    hooks.debug_mode = &quorixui::config::get_debug_mode;
    hooks.background_input_mode = &quorixui::config::get_background_input_mode;
    hooks.is_game_started = &quorix::is_game_started;
    quorixui::set_frontend_hooks(hooks);
    // The renderer context stores them again when it is made; stored here they are in place
    // before any renderer reads them.
    quorixui::set_render_hooks();

    quorixui::LauncherRuntimeHooks launcher;
    launcher.start_game = &quorix::start_game;
    launcher.quit_game = &quorix::quit_game;
    launcher.first_game = [&games]() -> const quorix::GameEntry* { return games.empty() ? nullptr : &games.front(); };
    quorixui::set_launcher_runtime_hooks(std::move(launcher));

    quorixui::set_quit_game_action(&quorix::quit_game);
    quorixui::config::set_game_state_hooks(&quorix::is_game_started, &quorix::quit_game);
    quorixui::renderer::set_mod_path_lookup(&quorix::mods::get_mod_path_by_id);
    Prism::setFatalErrorHandler(&end_on_renderer_error);
#ifdef QUORIX_WITH_PRISM_BRIDGE
    quorixui::renderer::set_prism_application_factory(&prism_bridge::create_application);
#endif
}

bool read_general_option(const char* key, double* value) {
    const std::string_view name(key != nullptr ? key : "");
    try {
        if (name == "joystick_deadzone") {
            *value = quorixui::config::get_joystick_deadzone();
            return true;
        }
        if (name == "rumble_strength" && quorixui::config::has_rumble_strength()) {
            *value = quorixui::config::get_rumble_strength();
            return true;
        }
        if (name == "mouse_sensitivity" && quorixui::config::has_mouse_sensitivity()) {
            *value = quorixui::config::get_mouse_sensitivity();
            return true;
        }
    } catch (const std::exception&) {
        // No general tab yet, or the option holds another kind: the input layer's defaults apply.
    }
    return false;
}

void drop_files_on_ui(const std::vector<std::filesystem::path>& files) {
    quorixui::drop_files(std::list<std::filesystem::path>(files.begin(), files.end()));
}

void refresh_controls_page() {
    quorixui::force_update_controls_page();
}

void install_input_hooks() {
    quorixinput::InputHostHooks hooks;
    quorixui::set_ui_input_hooks(hooks);
    hooks.is_game_started = &quorix::is_game_started;
    hooks.quit_game = &quorix::quit_game;
    hooks.open_quit_game_prompt = &quorixui::open_quit_game_prompt;
    hooks.update_mod_menu = &quorixui::update_mod_menu;
    hooks.refresh_controls_page = &refresh_controls_page;
    hooks.drop_files = &drop_files_on_ui;
    hooks.toggle_fullscreen = &quorixui::config::toggle_fullscreen;
    hooks.get_general_option = &read_general_option;
    quorixinput::set_host_hooks(hooks);
}

namespace {

// What a settings file's trouble was, the gravest first: the prompt's title names the gravest told.
enum class SettingsTrouble { cannot_save, unreadable, changed };

// Every settings file that cannot be saved, could not be read or was changed by another program,
// told in one prompt (a later one joins it; one told again, after another change that cannot be
// kept, shows the prompt again).
void tell_settings_problem(const std::string& text, SettingsTrouble trouble) {
    static std::mutex mutex;
    static std::vector<std::string> told;
    static SettingsTrouble gravest = SettingsTrouble::changed;
    std::string content;
    SettingsTrouble title_trouble = trouble;
    {
        std::lock_guard lock(mutex);
        if (std::find(told.begin(), told.end(), text) == told.end()) {
            told.push_back(text);
        }
        gravest = std::min(gravest, trouble);
        title_trouble = gravest;
        for (const std::string& t : told) {
            content += (content.empty() ? "" : "\n\n") + t;
        }
    }
    const std::string title = title_trouble == SettingsTrouble::cannot_save  ? "Settings cannot be saved"
                              : title_trouble == SettingsTrouble::unreadable ? "Settings could not be read"
                                                                             : "Settings changed by another program";
    // Through the frame loop: start-up finds these before the UI exists.
    quorixui::queue_ui_task([title, content] { quorixui::open_info_prompt(title, content, "OK", [] {}); });
}

void tell_unsaveable_settings(const std::string& text) {
    tell_settings_problem(text, SettingsTrouble::cannot_save);
}

// A settings, controls or mod list file set aside as damaged: the player learns why what it held
// is not in use, and where it was kept.
void tell_damaged_file(const std::string& text) {
    tell_settings_problem(text, SettingsTrouble::unreadable);
}

// A settings file another program changed, kept as a copy before the save replaced it: the player
// learns where the change went.
void tell_changed_settings(const std::string& text) {
    tell_settings_problem(text, SettingsTrouble::changed);
}

} // namespace

void create_settings_tabs() {
    platform::set_unsaveable_settings_handler(&tell_unsaveable_settings);
    platform::set_damaged_file_handler(&tell_damaged_file);
    platform::set_changed_settings_handler(&tell_changed_settings);
    quorixui::config::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
    quorixui::config::create_graphics_tab("Graphics");
    quorixui::config::create_controls_tab("Controls");
    quorixui::config::create_sound_tab("Sound");
    quorixui::config::finalize();
}

void register_launcher_setup() {
    quorixui::register_launcher_init_callback(&quorixui::program_launcher_init);
}

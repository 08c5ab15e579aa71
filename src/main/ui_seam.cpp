/*
 * Keeps the UI's name, id, font, window, launcher callback and tab labels in one process-wide
 * State, and talks to the player through message boxes. update_launcher runs the registered
 * callback once on a menu that lives only for that call; a start option added there makes
 * choose_start begin the game at once, or explain the missing ROM and quit. The tab functions just
 * record labels, while finalize loads the input profiles and refuses a second call. The renderer
 * context made here accepts all work and draws nothing.
 */
#include "ui_seam.h"

#include "platform/message_box.h"
#include "platform/paths.h"
#include "quorix/game_registry.h"
#include "quorix/game_start.h"
#include "quorix/paths.h"
#include "quorixinput/controllers.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace ui_seam {
namespace {

// launcher_built and finalized only ever go from false to true, so both steps happen at most once
// in a process.
struct State {
    std::mutex mutex;
    std::string name, id, font;
    SDL_Window* window = nullptr;
    LauncherInitCallback launcher = nullptr;
    bool launcher_built = false;
    bool finalized = false;
    std::vector<std::string> tabs;
};

// Built on first use, which C++ makes safe between threads, so callers do not depend on the order
// in which globals are set up.
State& state() {
    static State s;
    return s;
}

class BlankRendererContext final : public guestos::renderer::RendererContext {
public:
    bool is_ready() override { return true; }
    std::uint32_t setup_error() override { return 0; }
    std::uint32_t active_graphics_api() override { return guestos::renderer::GraphicsApiVulkan; }
    // Reports whether the two configurations differ; nothing is applied.
    bool apply_config(const guestos::renderer::GraphicsConfig& a, const guestos::renderer::GraphicsConfig& b) override {
        return !(a == b);
    }
    void use_immediate_present() override {}
    void run_graphics_task(const OSTask&) override {}
    void run_placeholder_workload(std::uint32_t) override {}
    void present_screen() override {}
    void stop() override {}
    std::uint32_t output_refresh_rate() override { return 60; }
    float render_scale() override { return 1.0f; }
};

} // namespace

void set_program_name(const std::string& name) {
    std::lock_guard lock(state().mutex);
    state().name = name;
}
void set_program_id(const std::string& id) {
    std::lock_guard lock(state().mutex);
    state().id = id;
}
const std::string& program_name() {
    return state().name;
}
const std::string& program_id() {
    return state().id;
}
// The folder follows from the program id, so set_program_id has to come before the first use of
// it.
std::filesystem::path get_app_folder_path() {
    return platform::data_folder(program_id());
}
std::filesystem::path get_program_path() {
    return {};
}

void register_primary_font(const std::string& file_name, const std::string&) {
    std::lock_guard lock(state().mutex);
    state().font = file_name;
}
const std::string& primary_font_file() {
    return state().font;
}
void set_window(SDL_Window* window) {
    state().window = window;
}
SDL_Window* window() {
    return state().window;
}

// The text also goes to standard output, so it can be read from a console or a log.
void message_box(const char* text) {
    std::printf("[ERROR] %s\n", text);
    platform::show_error_message_box(program_name(), text);
}

void open_quit_game_prompt() {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    // Return answers 1 and Escape 0. Only 1 quits, so Cancel, or a box closed without a button,
    // lets the game go on.
    const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, window(), program_name().c_str(),
                                  "Are you sure you want to quit?", 2, buttons, nullptr};
    int choice = 1;
    // Without a box to ask with, the close request quits.
    if (SDL_ShowMessageBox(&data, &choice) != 0 || choice == 1) {
        quorix::quit_game();
    }
}

std::string missing_rom_text(const std::string& display_name) {
    return "No ROM of " + display_name +
           " has been stored yet, and this build has no ROM dialog. Start the program once with the environment "
           "variable JTN_AUTOBOOT set to the path of your ROM (for example JTN_AUTOBOOT=tvn2.z64); it is checked and "
           "kept in the data folder for later runs.";
}

void GameOptionsMenu::add_start_game_or_load_rom_option(const std::string&, const std::string&) {
    has_start_ = true;
}

// Without a start option this does nothing. With one, a valid stored ROM starts the game;
// otherwise the player reads how to store one, and the program quits after the box.
void GameOptionsMenu::choose_start() {
    if (!has_start_) {
        return;
    }
    if (quorix::is_rom_valid(game_id_)) {
        quorix::start_game(game_id_, "");
        return;
    }
    message_box(missing_rom_text(display_name_).c_str());
    quorix::quit_game();
}

// A second call replaces the menu, so a reference from an earlier call is no longer valid.
GameOptionsMenu& LauncherMenu::init_game_options_menu(const std::string& game_id, const std::string& display_name) {
    menu_ = std::make_unique<GameOptionsMenu>(game_id, display_name);
    return *menu_;
}

void register_launcher_init_callback(LauncherInitCallback callback) {
    state().launcher = callback;
}

void update_launcher() {
    State& s = state();
    // A call before the callback is registered changes nothing, so a later one can still build the
    // launcher.
    if (s.launcher == nullptr || s.launcher_built) {
        return;
    }
    // Set before the callback runs, so a call to update_launcher from inside it returns at once.
    s.launcher_built = true;
    LauncherMenu launcher;
    s.launcher(launcher);
    if (GameOptionsMenu* menu = launcher.game_menu()) {
        menu->choose_start();
    }
}

// The three switches have no effect here; only the label is kept.
void create_general_tab(bool, bool, bool, const std::string& label) {
    std::lock_guard lock(state().mutex);
    state().tabs.push_back(label);
}
void create_graphics_tab(const std::string& label) {
    std::lock_guard lock(state().mutex);
    state().tabs.push_back(label);
}
void create_controls_tab(const std::string& label) {
    std::lock_guard lock(state().mutex);
    state().tabs.push_back(label);
}
void create_sound_tab(const std::string& label) {
    std::lock_guard lock(state().mutex);
    state().tabs.push_back(label);
}
std::vector<std::string> tab_labels() {
    std::lock_guard lock(state().mutex);
    return state().tabs;
}

void finalize() {
    {
        // The lock covers just the check and the flag, so of two callers one passes and the other
        // throws; the profiles are loaded after it is released.
        std::lock_guard lock(state().mutex);
        if (state().finalized) {
            throw std::runtime_error("Configurations have already been loaded.");
        }
        state().finalized = true;
    }
    quorixinput::load_input_profiles(quorix::get_config_path() / "controls.json");
}

std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t*, WindowHandle, bool, bool) {
    return std::make_unique<BlankRendererContext>();
}

} // namespace ui_seam

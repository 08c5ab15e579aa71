// The few services of the UI layer and its menus that the entry function uses, in the least form
// the program needs until the UI library is built: the program's identity, the data and program
// folders, the primary font, the error box, the quit prompt, the launcher, the settings tabs and
// the renderer context. The UI library replaces each of these.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/renderer_context.h"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ui_seam {

// --- Program identity and folders ----------------------------------------------------------
void set_program_name(const std::string& name); // window and message-box title
void set_program_id(const std::string& id);     // names the data folder and the log file
const std::string& program_name();
const std::string& program_id();
// The data folder (see platform::data_folder); not created.
std::filesystem::path get_app_folder_path();
// Empty: the program's files are read from the current directory.
std::filesystem::path get_program_path();

// --- Fonts, window, messages ---------------------------------------------------------------
void register_primary_font(const std::string& file_name, const std::string& family_name);
const std::string& primary_font_file();
// The window the entry function made (the UI's renderer draws into it).
void set_window(SDL_Window* window);
SDL_Window* window();
// Error callback: prints "[ERROR] %s\n" and shows a box titled with the program name. Any thread.
void message_box(const char* text);
// Asks "Are you sure you want to quit?"; quitting calls quorix::quit_game. Main thread.
void open_quit_game_prompt();

// --- Launcher --------------------------------------------------------------------------------
// The launcher's game menu: the start entry starts the game when its stored ROM is valid;
// without the ROM dialog it tells the player how to give the program the ROM, and quits.
class GameOptionsMenu {
public:
    GameOptionsMenu(std::string game_id, std::string display_name)
        : game_id_(std::move(game_id)), display_name_(std::move(display_name)) {}
    void add_start_game_or_load_rom_option(const std::string& load_text, const std::string& start_text);
    void add_setup_controls_option(const std::string&) {}
    void add_settings_option(const std::string&) {}
    void add_exit_option(const std::string&) {}
    // Activates the start entry (what the player's first choice does here).
    void choose_start();

private:
    std::string game_id_;
    std::string display_name_;
    bool has_start_ = false;
};
class LauncherMenu {
public:
    void remove_default_title() {}
    GameOptionsMenu& init_game_options_menu(const std::string& game_id, const std::string& display_name);
    GameOptionsMenu* game_menu() { return menu_.get(); }

private:
    std::unique_ptr<GameOptionsMenu> menu_;
};
using LauncherInitCallback = void (*)(LauncherMenu& menu);
void register_launcher_init_callback(LauncherInitCallback callback);
// Builds the launcher once (after the runtime checked the stored ROMs) and acts on its start
// entry. Main thread, from the main loop.
void update_launcher();
// The text shown when the game's ROM has not been stored yet.
std::string missing_rom_text(const std::string& display_name);

// --- Settings tabs ---------------------------------------------------------------------------
void create_general_tab(bool rumble, bool gyro, bool mouse, const std::string& label);
void create_graphics_tab(const std::string& label);
void create_controls_tab(const std::string& label);
void create_sound_tab(const std::string& label);
// Loads the input profiles ("controls.json" in the data folder). A second call throws
// std::runtime_error "Configurations have already been loaded.".
void finalize();
std::vector<std::string> tab_labels();

// --- Renderer ---------------------------------------------------------------------------------
// A renderer context that is ready and draws nothing, for the gfx thread until the UI's
// renderer is built.
std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window,
                                                                          bool full_screen, bool developer_mode);

} // namespace ui_seam

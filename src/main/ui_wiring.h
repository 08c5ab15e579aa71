// Ties the UI library to the runtime, the renderer and the input layer: the frame loop's hooks,
// the quit prompt's action, the game state the config modal reads, the file lookup of texture
// packs, the renderer's fatal errors, the renderer application, the settings tabs, the launcher set-up and the input
// layer's hooks into the UI. Main thread, before quorix::start.
#pragma once

#include "quorix/game_registry.h"

#include <filesystem>
#include <vector>

// The UI's frontend hooks, the launcher's runtime services (its first game is the first of
// `games`, which must outlive the UI), the quit action, game-state hooks, mod-path lookup, the
// renderer's fatal-error handler (the runtime's error box and fatal exit) and the renderer
// application factory (when the renderer is built in).
void install_ui_hooks(const std::vector<quorix::GameEntry>& games);

// The input layer's hooks: runtime state, the UI's input queue and modes, the quit prompt,
// player assignment, dropped files, fullscreen and the general settings.
void install_input_hooks();

// The four settings tabs ("General" with rumble only, "Graphics", "Controls", "Sound"), then
// loads every settings file and the input profiles.
void create_settings_tabs();

// Registers the program's launcher set-up (the game's logo and its four entries).
void register_launcher_setup();

// What the input layer's hooks call. `read_general_option` answers "joystick_deadzone",
// "rumble_strength" and "mouse_sensitivity" (false for an option the general tab lacks or before
// it exists); `drop_files_on_ui` hands one drop's paths, in order, to the UI's installer;
// `refresh_controls_page` re-renders a live controls page.
bool read_general_option(const char* key, double* value);
void drop_files_on_ui(const std::vector<std::filesystem::path>& files);
void refresh_controls_page();

// The seams through which the input layer reaches the runtime, the UI and the configuration
// without depending on them, and the keyboard snapshot source. The entry function (or a test)
// fills them before any thread uses the layer; a null slot means "not provided" and gives the
// documented fallback.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorixinput {

struct InputHostHooks {
    // Runtime. Fallbacks: the game is not started; quitting does nothing.
    bool (*is_game_started)() = nullptr;
    void (*quit_game)() = nullptr;

    // UI. Fallbacks: no UI context takes input, the UI is not in mouse-input mode, everything
    // else does nothing.
    bool (*is_ui_taking_input)() = nullptr; // some shown UI context takes input
    bool (*is_mouse_input_active)() = nullptr;
    void (*queue_ui_event)(const SDL_Event& event) = nullptr; // the UI's own event queue
    void (*activate_mouse_input)() = nullptr;
    void (*open_quit_game_prompt)() = nullptr;
    void (*update_mod_menu)() = nullptr;
    void (*close_assign_players_modal)() = nullptr;
    void (*refresh_controls_page)() = nullptr; // re-render the controls page's player rows
    void (*drop_files)(const std::vector<std::filesystem::path>& files) = nullptr;
    void (*toggle_fullscreen)() = nullptr;

    // The general configuration's number options ("joystick_deadzone", "rumble_strength",
    // "mouse_sensitivity"): false when the option does not exist. Fallback: none exist.
    bool (*get_general_option)(const char* key, double* value) = nullptr;
};

// Installs a copy of `hooks`. Call before the threads that use the layer start.
void set_host_hooks(const InputHostHooks& hooks);
const InputHostHooks& host_hooks();

// What poll_input reads of the keyboard: SDL's key state array (not owned, valid while the
// source keeps it), its length in scancodes and the SDL modifier state.
struct KeyboardSnapshot {
    const std::uint8_t* keys = nullptr;
    int length = 0;
    std::uint16_t modifiers = 0;
};

using KeyboardSource = KeyboardSnapshot (*)();

// Replaces SDL's keyboard state as the source of poll_input (null: SDL again).
void set_keyboard_source(KeyboardSource source);
KeyboardSnapshot read_keyboard_source();

} // namespace quorixinput

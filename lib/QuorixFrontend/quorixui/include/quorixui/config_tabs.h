// The general, controls and sound tabs of the config modal, and the typed getters through which the
// input layer and the frame loop read the general tab's applied values.
#pragma once

#include "quorix/config/config.h"

#include <string>

namespace quorixui::config {

struct GeneralTabOptions {
    bool rumble = false; // adds rumble_strength
    bool gyro = false;   // adds gyro_sensitivity
    bool mouse = false;  // adds mouse_sensitivity
};

// Build the tabs; main thread, before finalize. Each returns the new store while it is being built.
quorix::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& name);
quorix::config::Config& create_sound_tab(const std::string& name);
// The controls tab has no store: it shows the input-mapping page and saves "controls.json" each
// time it is left.
void create_controls_tab(const std::string& name);

// Applied values of the general store; any thread. Before create_general_tab they throw "General
// config has not been created yet. Call create_general_tab() first."; an option of another kind,
// or one that was not added, throws std::bad_variant_access (ask the has_ getter first).
bool has_rumble_strength();
double get_rumble_strength();
bool has_mouse_sensitivity();
double get_mouse_sensitivity();
double get_joystick_deadzone();
bool get_background_input_mode();
bool get_debug_mode();

// Forgets that the general tab was created; tests only, together with reset_config_registry.
void reset_general_tab_state();

} // namespace quorixui::config

// The controller registry (open SDL controllers by joystick instance id, with their motion
// state), the game-facing N64 state per player, rumble, and the gyro, mouse and wheel
// accumulators. poll_input, get_input and set_rumble fill the runtime's input callback table;
// update_rumble is its per-VI event callback.
#pragma once

#include "quorixinput/game_input.h"
#include "quorixinput/motion.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorixinput {

// One registered controller. The handle is owned by the registry once registered.
struct MotionState {
    SDL_GameController* controller = nullptr;
    float accel_x = 0, accel_y = 0, accel_z = 0; // last accelerometer sample, in g
    MotionFusion motion;
    std::uint32_t last_sensor_timestamp = 0; // ms, SDL event time
    float gyro_snapshot_x = 0, gyro_snapshot_y = 0;
    float gyro_accum_x = 0, gyro_accum_y = 0;
    bool rumble_unsupported = false;
};

// N64 button bits.
inline constexpr std::uint16_t n64_button_a = 0x8000;
inline constexpr std::uint16_t n64_button_b = 0x4000;
inline constexpr std::uint16_t n64_button_z = 0x2000;
inline constexpr std::uint16_t n64_button_start = 0x1000;
inline constexpr std::uint16_t n64_dpad_up = 0x0800;
inline constexpr std::uint16_t n64_dpad_down = 0x0400;
inline constexpr std::uint16_t n64_dpad_left = 0x0200;
inline constexpr std::uint16_t n64_dpad_right = 0x0100;
inline constexpr std::uint16_t n64_button_l = 0x0020;
inline constexpr std::uint16_t n64_button_r = 0x0010;
inline constexpr std::uint16_t n64_c_up = 0x0008;
inline constexpr std::uint16_t n64_c_down = 0x0004;
inline constexpr std::uint16_t n64_c_left = 0x0002;
inline constexpr std::uint16_t n64_c_right = 0x0001;

// --- Callbacks of the runtime (game threads, VI thread) ---

// Refreshes the keyboard snapshot, the connected list and the gyro and mouse snapshots.
void poll_input();
inline void poll_inputs() {
    poll_input();
}
// The N64 buttons and stick (-1..1) of player `channel`; always true. While a UI context
// takes input: no buttons, centred stick.
bool get_input(int channel, std::uint16_t* buttons, float* x, float* y);
// Stores the rumble request of a channel 0..127 (others are ignored).
void set_rumble(int channel, bool on);
// Moves each player's rumble level toward its request and drives the motors.
void update_rumble();
// A player's current rumble level 0..1 (0 outside 0..127).
float get_rumble_level(int player);

// --- Bindings against the devices ---

// ORs the N64 bits of the profile's pressed bindings into `buttons` (-1: nothing).
void get_profile_buttons(int profile, int player, std::uint16_t& buttons);
bool is_binding_pressed(int player, const std::array<InputField, 2>& fields);
float get_binding_value(int player, const std::array<InputField, 2>& fields); // 0..1
bool get_controller_button(int player, int button);
float get_controller_axis(int player, int signed_axis); // 0..1
void apply_stick_deadzone(float x, float y, float& out_x, float& out_y);
bool is_alt_enter(int scancode, std::uint16_t modifiers);
bool is_ui_taking_input();

// --- Registry (main thread writes; locked) ---

// Registers an opened controller; the registry closes it when it is unregistered.
void register_controller(int instance_id, SDL_GameController* controller);
void unregister_controller(int instance_id);
SDL_GameController* get_controller_by_joystick_id(int instance_id); // null when not registered
// The entry of an id, created when absent. Shared so that it stays valid after an erase.
std::shared_ptr<MotionState> get_motion_state(int instance_id);
// The connected list as poll_input last built it.
std::vector<SDL_GameController*> get_connected_controllers();

// --- Gyro, mouse and wheel ---

void add_gyro_delta(int instance_id, float x, float y);
void add_mouse_delta(float x, float y);
void add_mouse_wheel(int steps);
// The snapshots poll_input last took; {0, 0} for an unknown controller.
std::array<float, 2> get_gyro_snapshot(int instance_id);
std::array<float, 2> get_mouse_snapshot();
int get_mouse_wheel_total();

} // namespace quorixinput

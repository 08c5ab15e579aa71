// Input profiles: named sets of bindings for one device type, the per-player choice of
// profiles, the per-player keyboard profiles and the default mappings profiles are filled from.
// Profiles are named by their table index everywhere (-1: none); they are never removed.
// Thread safety: every function takes the profile lock; any thread may call them.
#pragma once

#include "quorixinput/game_input.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quorixinput {

enum class DeviceType : int {
    Controller = 0,
    Keyboard = 1,
    None = 2, // no device: an idle binding scan, a profile entry without a device
};

inline constexpr int max_players = 128;

using ProfileBindings = std::array<std::array<InputField, 2>, game_input_count>;

struct InputProfile {
    std::string key;  // unique over the table; the profile's name in the controls file
    std::string name; // display name
    DeviceType device = DeviceType::Controller;
    ProfileBindings bindings{}; // by GameInput, slot 0 or 1
    bool custom = false;        // created by the user
};

// Index of the profile with `key`; a known key returns its index and changes nothing.
int add_input_profile(const std::string& key, const std::string& name, DeviceType device, bool custom);
// Index of `key`, or -1.
int find_input_profile(const std::string& key);
// The display name; empty for an index that does not exist.
std::string get_profile_name(int profile);
// The custom profiles of Keyboard or Controller in creation order; empty for other values.
std::vector<int> get_custom_profiles(DeviceType device);
int get_profile_count();
// A copy of the whole table in index order.
std::vector<InputProfile> get_input_profiles();

// The binding in place (the table never moves a profile). A slot of 2 or more, or a profile
// that does not exist, gives a shared scratch field whose contents mean nothing. Throws
// std::out_of_range for an input above 23. Write through set_input_binding.
InputField* get_input_binding(int profile, GameInput input, std::size_t slot);
// A copy of one binding (empty for a slot of 2 or more or an unknown profile); throws like
// get_input_binding.
InputField read_input_binding(int profile, GameInput input, std::size_t slot);
// A consistent copy of all 48 bindings; false (and `out` untouched) for an unknown profile.
bool copy_profile_bindings(int profile, ProfileBindings& out);
// Writes one binding; a slot of 2 or more or an unknown profile is ignored; throws
// std::out_of_range for an input above 23.
void set_input_binding(int profile, GameInput input, std::size_t slot, InputField field);
void clear_input_bindings(int profile, GameInput input);
// Slot 0 and 1 become the first and second default of (device, input); a missing one empties it.
void reset_input_bindings(int profile, DeviceType device, GameInput input);
// A Keyboard reset of a committed player's own keyboard profile clears all 48 bindings;
// every other reset loads the device's defaults into all 24 inputs.
void reset_profile_bindings(int profile, DeviceType device);

// The single-player profiles ("keyboard_sp", "controller_sp"); -1 before the controls load.
int get_sp_keyboard_profile();
int get_sp_controller_profile();

// "keyboard_mp_player_<n>" and "Keyboard (Player <n + 1>)".
std::string get_mp_keyboard_profile_key(int player);
std::string get_mp_keyboard_profile_name(int player);
// The existing index or -1; creates nothing.
int find_mp_keyboard_profile(int player);
// The existing index, or a new Keyboard profile; player 0's new profile copies inputs
// A..TAB_RIGHT_MENU of the single-player keyboard profile.
int get_mp_keyboard_profile(int player);

// The player's profile choice for Controller or Keyboard; other devices and players outside
// 0..127 are ignored (set) or give -1 (get).
void set_player_profile(int player, int profile, DeviceType device);
int get_player_profile(int player, DeviceType device);

// Replace the defaults of one input. Throw std::runtime_error("Cannot set default mapping
// after it has been used.") once any default has been read.
void set_default_controller_mapping(GameInput input, const std::vector<InputField>& fields);
void set_default_keyboard_mapping(GameInput input, const std::vector<InputField>& fields);
// Marks the defaults as used and returns the list (empty for other devices or inputs).
std::vector<InputField> get_default_mapping(DeviceType device, GameInput input);

} // namespace quorixinput

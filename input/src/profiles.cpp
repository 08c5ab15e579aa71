// The profile table, its key index and custom lists, the players' profile choices and the
// per-player keyboard profiles.
#include "quorixinput/profiles.h"
#include "internal.h"
#include "quorixinput/players.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace quorixinput {
namespace {

// Keeps the input profiles in a table whose index serves as the profile's id, with a map from key
// to id beside it. Profiles are only appended, so an id stays valid until reset_profiles empties
// the table, and -1 stands for no profile. The table, the custom lists and the players' choices
// share profiles_mutex. The public functions take it themselves, so code already holding it must
// use helpers such as find_locked, add_locked and profile_at. Reading a player's binding takes two
// steps: get_player_profile gives the id, read_input_binding the field.
struct PlayerChoice {
    int controller = -1;
    int keyboard = -1;
};

// Profiles are held by pointer so that a binding handed out in place never moves when the
// table grows.
std::mutex profiles_mutex;
std::vector<std::unique_ptr<InputProfile>> profiles;
std::unordered_map<std::string, int> key_index;
std::vector<int> custom_keyboard;
std::vector<int> custom_controller;
std::array<PlayerChoice, max_players> player_choices{};
int sp_keyboard = -1;
int sp_controller = -1;
// Stands in for a binding that does not exist, so that get_input_binding never returns null. It is
// shared by every such request and belongs to no profile.
InputField scratch_field;

// The cast to unsigned turns a negative value into a large one, so a single comparison rejects
// both ends, GameInput::COUNT included.
void check_input(GameInput input) {
    if (static_cast<std::uint32_t>(input) >= game_input_count) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
}

// Needs the profiles lock. Null for any id outside the table, which lets callers pass on -1
// unchecked.
InputProfile* profile_at(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= profiles.size()) {
        return nullptr;
    }
    return profiles[static_cast<std::size_t>(index)].get();
}

// Needs the profiles lock. A key that is already present returns its existing id, and the name,
// device and custom flag passed this time are ignored.
int add_locked(const std::string& key, const std::string& name, DeviceType device, bool custom) {
    if (const auto it = key_index.find(key); it != key_index.end()) {
        return it->second;
    }
    // The size before the append is the new profile's id: with three profiles in the table, the
    // next one gets 3.
    const int index = static_cast<int>(profiles.size());
    auto profile = std::make_unique<InputProfile>();
    profile->key = key;
    profile->name = name;
    profile->device = device;
    profile->custom = custom;
    profiles.push_back(std::move(profile));
    key_index.emplace(key, index);
    if (custom && device == DeviceType::Keyboard) {
        custom_keyboard.push_back(index);
    } else if (custom && device == DeviceType::Controller) {
        custom_controller.push_back(index);
    }
    return index;
}

int find_locked(const std::string& key) {
    const auto it = key_index.find(key);
    return it == key_index.end() ? -1 : it->second;
}

// Only the first two defaults fit. A slot without a default is emptied rather than left as it was,
// so nothing of the old binding survives.
void load_defaults(InputProfile& profile, DeviceType device, GameInput input, const std::vector<InputField>& defaults) {
    auto& slots = profile.bindings[static_cast<std::size_t>(input)];
    slots[0] = defaults.size() > 0 ? defaults[0] : InputField{};
    slots[1] = defaults.size() > 1 ? defaults[1] : InputField{};
}

} // namespace

int add_input_profile(const std::string& key, const std::string& name, DeviceType device, bool custom) {
    std::lock_guard lock(profiles_mutex);
    return add_locked(key, name, device, custom);
}

int find_input_profile(const std::string& key) {
    std::lock_guard lock(profiles_mutex);
    return find_locked(key);
}

std::string get_profile_name(int profile) {
    std::lock_guard lock(profiles_mutex);
    const InputProfile* p = profile_at(profile);
    return p ? p->name : std::string{};
}

std::vector<int> get_custom_profiles(DeviceType device) {
    std::lock_guard lock(profiles_mutex);
    switch (device) {
    case DeviceType::Keyboard: return custom_keyboard;
    case DeviceType::Controller: return custom_controller;
    default: return {};
    }
}

int get_profile_count() {
    std::lock_guard lock(profiles_mutex);
    return static_cast<int>(profiles.size());
}

// An unknown profile or a slot above 1 yields the scratch field, while an input out of range
// throws. The pointer refers to the table itself, so writing through it changes the profile, and
// reset_profiles ends its life.
InputField* get_input_binding(int profile, GameInput input, std::size_t slot) {
    check_input(input);
    std::lock_guard lock(profiles_mutex);
    InputProfile* p = profile_at(profile);
    if (!p || slot >= 2) {
        return &scratch_field;
    }
    return &p->bindings[static_cast<std::size_t>(input)][slot];
}

// Unlike get_input_binding, returns a copy taken under the lock, and an empty field where no
// binding exists.
InputField read_input_binding(int profile, GameInput input, std::size_t slot) {
    check_input(input);
    std::lock_guard lock(profiles_mutex);
    const InputProfile* p = profile_at(profile);
    if (!p || slot >= 2) {
        return {};
    }
    return p->bindings[static_cast<std::size_t>(input)][slot];
}

// Copies all bindings under one lock, so they belong to the same moment, which a series of single
// reads could not promise. Leaves out untouched when it returns false.
bool copy_profile_bindings(int profile, ProfileBindings& out) {
    std::lock_guard lock(profiles_mutex);
    const InputProfile* p = profile_at(profile);
    if (!p) {
        return false;
    }
    out = p->bindings;
    return true;
}

void set_input_binding(int profile, GameInput input, std::size_t slot, InputField field) {
    check_input(input);
    std::lock_guard lock(profiles_mutex);
    InputProfile* p = profile_at(profile);
    if (p && slot < 2) {
        p->bindings[static_cast<std::size_t>(input)][slot] = field;
    }
}

void clear_input_bindings(int profile, GameInput input) {
    check_input(input);
    std::lock_guard lock(profiles_mutex);
    if (InputProfile* p = profile_at(profile)) {
        p->bindings[static_cast<std::size_t>(input)] = {};
    }
}

void reset_input_bindings(int profile, DeviceType device, GameInput input) {
    check_input(input);
    // Fetched before the lock is taken, so the mapping lookup runs without it.
    const std::vector<InputField> defaults = get_default_mapping(device, input);
    std::lock_guard lock(profiles_mutex);
    if (InputProfile* p = profile_at(profile)) {
        load_defaults(*p, device, input, defaults);
    }
}

// Loads the defaults for every input, except for the multiplayer keyboard profile of a committed
// player, which is emptied instead.
void reset_profile_bindings(int profile, DeviceType device) {
    if (device == DeviceType::Keyboard) {
        const std::size_t players = std::min<std::size_t>(get_num_players(), max_players);
        for (std::size_t i = 0; i < players; ++i) {
            // Without the check for a negative profile, -1 would match a player whose keyboard
            // profile has not been created, since the lookup also returns -1.
            if (profile >= 0 && find_mp_keyboard_profile(static_cast<int>(i)) == profile) {
                // Locked only here, because get_num_players takes the device lock and
                // find_mp_keyboard_profile takes this one; holding it around the loop would
                // deadlock.
                std::lock_guard lock(profiles_mutex);
                if (InputProfile* p = profile_at(profile)) {
                    p->bindings = {};
                }
                return;
            }
        }
    }
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        reset_input_bindings(profile, device, static_cast<GameInput>(i));
    }
}

int get_sp_keyboard_profile() {
    std::lock_guard lock(profiles_mutex);
    return sp_keyboard;
}

int get_sp_controller_profile() {
    std::lock_guard lock(profiles_mutex);
    return sp_controller;
}

// The key counts players from 0 and the display name from 1: player 0 has the key
// "keyboard_mp_player_0" and the name "Keyboard (Player 1)".
std::string get_mp_keyboard_profile_key(int player) {
    return "keyboard_mp_player_" + std::to_string(player);
}

std::string get_mp_keyboard_profile_name(int player) {
    return "Keyboard (Player " + std::to_string(player + 1) + ")";
}

int find_mp_keyboard_profile(int player) {
    return find_input_profile(get_mp_keyboard_profile_key(player));
}

// Finds the player's keyboard profile or creates it on first use. Lookup and creation happen under
// one lock, so two callers cannot both find it absent.
int get_mp_keyboard_profile(int player) {
    const std::string key = get_mp_keyboard_profile_key(player);
    std::lock_guard lock(profiles_mutex);
    if (const int existing = find_locked(key); existing >= 0) {
        return existing;
    }
    const int index = add_locked(key, get_mp_keyboard_profile_name(player), DeviceType::Keyboard, false);
    const InputProfile* source = profile_at(sp_keyboard);
    // Player 0 starts with the single-player keyboard bindings, from GameInput::A onwards; the
    // other players start with none. The copy is made once, so later changes to the single-player
    // profile do not carry over.
    if (player == 0 && source) {
        InputProfile* target = profile_at(index);
        for (std::size_t i = static_cast<std::size_t>(GameInput::A); i < game_input_count; ++i) {
            target->bindings[i] = source->bindings[i];
        }
    }
    return index;
}

// Stores the id without checking that the profile exists; a bad one shows up later as empty
// bindings. Players out of range and other device types are ignored.
void set_player_profile(int player, int profile, DeviceType device) {
    if (player < 0 || player >= max_players) {
        return;
    }
    std::lock_guard lock(profiles_mutex);
    auto& choice = player_choices[static_cast<std::size_t>(player)];
    if (device == DeviceType::Controller) {
        choice.controller = profile;
    } else if (device == DeviceType::Keyboard) {
        choice.keyboard = profile;
    }
}

int get_player_profile(int player, DeviceType device) {
    if (player < 0 || player >= max_players) {
        return -1;
    }
    std::lock_guard lock(profiles_mutex);
    const auto& choice = player_choices[static_cast<std::size_t>(player)];
    switch (device) {
    case DeviceType::Controller: return choice.controller;
    case DeviceType::Keyboard: return choice.keyboard;
    default: return -1;
    }
}

namespace detail {

// Creates the single-player profiles (keyboard first) and gives player 0 both, the other
// players none.
void create_sp_profiles() {
    std::lock_guard lock(profiles_mutex);
    sp_keyboard = add_locked("keyboard_sp", "Keyboard (SP)", DeviceType::Keyboard, false);
    sp_controller = add_locked("controller_sp", "Controller (SP)", DeviceType::Controller, false);
    player_choices.fill({});
    // PlayerChoice has the controller first, the reverse of the order of creation. On an empty
    // table the keyboard profile gets id 0 and the controller profile id 1, so player 0 holds {1,
    // 0}.
    player_choices[0] = {sp_controller, sp_keyboard};
}

void reset_profiles() {
    std::lock_guard lock(profiles_mutex);
    profiles.clear();
    key_index.clear();
    custom_keyboard.clear();
    custom_controller.clear();
    player_choices.fill({});
    sp_keyboard = -1;
    sp_controller = -1;
    scratch_field = {};
}

} // namespace detail
} // namespace quorixinput

namespace quorixinput {

// Returns full copies, so the caller can go through them without the lock and changes to them do
// not reach the table.
std::vector<InputProfile> get_input_profiles() {
    std::lock_guard lock(profiles_mutex);
    std::vector<InputProfile> out;
    out.reserve(profiles.size());
    for (const auto& p : profiles) {
        out.push_back(*p);
    }
    return out;
}

} // namespace quorixinput

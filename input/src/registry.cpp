// The registry of open SDL controllers by joystick instance id, the connected list, and the
// gyro, mouse and wheel accumulators with their snapshots.
#include "internal.h"
#include "quorixinput/game_state.h"
#include "registry_internal.h"

#include <atomic>
#include <bitset>
#include <map>

namespace quorixinput {
namespace {

// Guarded by the device lock.
std::map<int, std::shared_ptr<MotionState>> registry;
std::vector<SDL_GameController*> connected;

// Guards every entry's gyro snapshot and accumulator and the mouse pair.
std::mutex motion_mutex;
float mouse_accum_x = 0, mouse_accum_y = 0;
float mouse_snapshot_x = 0, mouse_snapshot_y = 0;
std::atomic<int> wheel_total{0};

std::mutex keyboard_mutex;
KeyboardSnapshot keyboard_snapshot;

// The presses a shown UI context took, withheld from the game until released: the keys by
// scancode (guarded by the keyboard lock) and each controller's buttons by instance id (guarded by
// the device lock).
std::bitset<SDL_NUM_SCANCODES> withheld_keys;
std::map<int, std::uint32_t> withheld_buttons;

std::shared_ptr<MotionState>& entry_locked(int instance_id) {
    auto& entry = registry[instance_id];
    if (!entry) {
        entry = std::make_shared<MotionState>();
    }
    return entry;
}

std::shared_ptr<MotionState> find_locked(int instance_id) {
    const auto it = registry.find(instance_id);
    return it == registry.end() ? nullptr : it->second;
}

} // namespace

namespace detail {

std::mutex& device_mutex() {
    static std::mutex mutex;
    return mutex;
}

MotionState& motion_entry_locked(int instance_id) {
    return *entry_locked(instance_id);
}

const std::vector<SDL_GameController*>& connected_locked() {
    return connected;
}

KeyboardSnapshot current_keyboard() {
    std::lock_guard lock(keyboard_mutex);
    return keyboard_snapshot;
}

void withhold_key(int scancode, bool withheld) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return;
    }
    std::lock_guard lock(keyboard_mutex);
    withheld_keys.set(static_cast<std::size_t>(scancode), withheld);
}

bool key_withheld(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return false;
    }
    std::lock_guard lock(keyboard_mutex);
    return withheld_keys.test(static_cast<std::size_t>(scancode));
}

void withhold_button(int instance_id, int button, bool withheld) {
    if (button < 0 || button >= 32) {
        return;
    }
    std::lock_guard lock(device_mutex());
    const std::uint32_t bit = 1u << button;
    if (withheld) {
        withheld_buttons[instance_id] |= bit;
    } else if (const auto it = withheld_buttons.find(instance_id); it != withheld_buttons.end()) {
        it->second &= ~bit;
        if (it->second == 0) {
            withheld_buttons.erase(it);
        }
    }
}

bool button_withheld_locked(SDL_GameController* controller, int button) {
    if (button < 0 || button >= 32) {
        return false;
    }
    const auto it = withheld_buttons.find(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
    return it != withheld_buttons.end() && (it->second & (1u << button)) != 0;
}

void reset_registry() {
    {
        std::lock_guard lock(device_mutex());
        for (auto& [id, entry] : registry) {
            if (entry->controller) {
                SDL_GameControllerClose(entry->controller);
            }
        }
        registry.clear();
        connected.clear();
        withheld_buttons.clear();
    }
    {
        std::lock_guard lock(motion_mutex);
        mouse_accum_x = mouse_accum_y = mouse_snapshot_x = mouse_snapshot_y = 0;
    }
    wheel_total.store(0);
    std::lock_guard lock(keyboard_mutex);
    keyboard_snapshot = {};
    withheld_keys.reset();
}

} // namespace detail

void poll_input() {
    const KeyboardSnapshot keys = read_keyboard_source();
    {
        std::lock_guard lock(keyboard_mutex);
        keyboard_snapshot = keys;
    }
    // The entries are collected under the device lock and updated under the motion lock, so
    // the two locks are never held together and an erase cannot pull an entry away mid-walk.
    std::vector<std::shared_ptr<MotionState>> entries;
    {
        std::lock_guard lock(detail::device_mutex());
        connected.clear();
        for (const auto& [id, entry] : registry) {
            entries.push_back(entry);
            if (entry->controller) {
                connected.push_back(entry->controller);
            }
        }
    }
    std::lock_guard lock(motion_mutex);
    for (const auto& entry : entries) {
        entry->gyro_snapshot_x = entry->gyro_accum_x;
        entry->gyro_snapshot_y = entry->gyro_accum_y;
        entry->gyro_accum_x = entry->gyro_accum_y = 0;
    }
    mouse_snapshot_x = mouse_accum_x;
    mouse_snapshot_y = mouse_accum_y;
    mouse_accum_x = mouse_accum_y = 0;
}

void register_controller(int instance_id, SDL_GameController* controller) {
    std::lock_guard lock(detail::device_mutex());
    MotionState& entry = *entry_locked(instance_id);
    if (entry.controller && entry.controller != controller) {
        SDL_GameControllerClose(entry.controller);
    }
    entry.controller = controller;
}

void unregister_controller(int instance_id) {
    std::lock_guard lock(detail::device_mutex());
    const auto it = registry.find(instance_id);
    if (it == registry.end()) {
        return;
    }
    if (SDL_GameController* controller = it->second->controller) {
        // Readers only reach a handle under this lock, through the registry, the connected
        // list or a player slot (cleared by the removal before this), so closing is safe.
        std::erase(connected, controller);
        SDL_GameControllerClose(controller);
    }
    registry.erase(it);
    withheld_buttons.erase(instance_id);
}

SDL_GameController* get_controller_by_joystick_id(int instance_id) {
    std::lock_guard lock(detail::device_mutex());
    const auto entry = find_locked(instance_id);
    return entry ? entry->controller : nullptr;
}

std::shared_ptr<MotionState> get_motion_state(int instance_id) {
    std::lock_guard lock(detail::device_mutex());
    return entry_locked(instance_id);
}

std::vector<SDL_GameController*> get_connected_controllers() {
    std::lock_guard lock(detail::device_mutex());
    return connected;
}

void add_gyro_delta(int instance_id, float x, float y) {
    const auto entry = get_motion_state(instance_id);
    std::lock_guard lock(motion_mutex);
    entry->gyro_accum_x += x;
    entry->gyro_accum_y += y;
}

void add_mouse_delta(float x, float y) {
    std::lock_guard lock(motion_mutex);
    mouse_accum_x += x;
    mouse_accum_y += y;
}

void add_mouse_wheel(int steps) {
    wheel_total.fetch_add(steps);
}

std::array<float, 2> get_gyro_snapshot(int instance_id) {
    std::shared_ptr<MotionState> entry;
    {
        std::lock_guard lock(detail::device_mutex());
        entry = find_locked(instance_id);
    }
    if (!entry) {
        return {0, 0};
    }
    std::lock_guard lock(motion_mutex);
    return {entry->gyro_snapshot_x, entry->gyro_snapshot_y};
}

std::array<float, 2> get_mouse_snapshot() {
    std::lock_guard lock(motion_mutex);
    return {mouse_snapshot_x, mouse_snapshot_y};
}

int get_mouse_wheel_total() {
    return wheel_total.load();
}

} // namespace quorixinput

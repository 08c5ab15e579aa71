// The binding scan state.
#include "quorixinput/scan.h"
#include "internal.h"
#include "quorixinput/players.h"

#include <mutex>

namespace quorixinput {
namespace {

// Holds the one binding scan that can run at a time, guarded by scan_mutex. start_scanning_input
// records which player, input and slot to bind, and set_scanned_input ends the scan and writes the
// field into that player's profile. Stopping also raises the finished flag, which stays up until
// clear_scan_finished or the next start.
struct ScanState {
    bool scanning = false;
    bool finished = false;
    int player = -1;
    GameInput input = GameInput::COUNT;
    int binding_index = -1;
    DeviceType device = DeviceType::None;
};

std::mutex scan_mutex;
ScanState scan;

// Needs the scan lock. Raises finished, whereas reset_scan leaves it down.
void reset_locked() {
    scan.scanning = false;
    scan.player = -1;
    scan.input = GameInput::COUNT;
    scan.binding_index = -1;
    scan.device = DeviceType::None;
    scan.finished = true;
}

} // namespace

void start_scanning_input(int player, GameInput input, int binding_index, DeviceType device) {
    std::lock_guard lock(scan_mutex);
    scan = {true, false, player, input, binding_index, device};
}

void stop_scanning_input() {
    std::lock_guard lock(scan_mutex);
    reset_locked();
}

void set_scanned_input(InputField field) {
    ScanState current;
    {
        std::lock_guard lock(scan_mutex);
        // Copied before the reset wipes the target. The profile calls below then run without the
        // scan lock, so finished is already up when the binding is written.
        current = scan;
        reset_locked();
    }
    const int profile = get_player_profile(current.player, current.device);
    // With no scan running the player is -1, which yields profile -1, and the field is dropped.
    if (profile >= 0 && current.binding_index >= 0 && static_cast<std::uint32_t>(current.input) < game_input_count) {
        set_input_binding(profile, current.input, static_cast<std::size_t>(current.binding_index), field);
    }
}

bool is_scanning_input() {
    std::lock_guard lock(scan_mutex);
    return scan.scanning;
}

GameInput get_scanning_input() {
    std::lock_guard lock(scan_mutex);
    return scan.input;
}

DeviceType get_scanning_device_type() {
    std::lock_guard lock(scan_mutex);
    return scan.device;
}

int get_scanning_player() {
    std::lock_guard lock(scan_mutex);
    return scan.player;
}

bool scan_accepts_controller(int instance_id) {
    int player;
    {
        std::lock_guard lock(scan_mutex);
        // Also false when no scan is running, since the device is then None.
        if (scan.device != DeviceType::Controller) {
            return false;
        }
        player = scan.player;
    }
    // In single-player mode any controller may answer; otherwise only the one in the scanning
    // player's committed slot.
    if (is_single_player_mode()) {
        return true;
    }
    SDL_GameController* controller = get_player_slot(player, false).controller;
    if (!controller) {
        return false;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    return joystick && SDL_JoystickInstanceID(joystick) == instance_id;
}

bool is_scan_finished() {
    std::lock_guard lock(scan_mutex);
    return scan.finished;
}

void clear_scan_finished() {
    std::lock_guard lock(scan_mutex);
    scan.finished = false;
}

namespace detail {

void reset_scan() {
    std::lock_guard lock(scan_mutex);
    scan = ScanState{};
}

} // namespace detail
} // namespace quorixinput

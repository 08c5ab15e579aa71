// Rumble: the game's per-channel requests, per-player levels that rise and decay once per VI,
// and the motors driven with a smoothed strength scaled by the "rumble_strength" setting.
#include "host_calls.h"
#include "internal.h"
#include "quorixinput/game_state.h"
#include "quorixinput/players.h"
#include "registry_internal.h"

#include <algorithm>
#include <atomic>

namespace quorixinput {
namespace {

// Turns the game's on/off rumble requests into motor strength. set_rumble only stores a request;
// update_rumble, run once per VI, moves each player's level towards it and drives the motors under
// the device lock. In single-player mode channel 0 drives every connected controller, otherwise
// each channel drives its committed player's.
std::array<std::atomic<std::uint8_t>, max_players> requests{};
std::array<float, max_players> levels{}; // VI thread only

void rumble_locked(SDL_GameController* controller, std::uint16_t amplitude) {
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    if (!joystick) {
        return;
    }
    MotionState& entry = detail::motion_entry_locked(SDL_JoystickInstanceID(joystick));
    if (entry.rumble_unsupported) {
        return;
    }
    // The duration is in milliseconds, about 1000 seconds, so the strength holds until the next
    // update replaces it. After one failure the entry is marked and not tried again.
    if (SDL_JoystickRumble(joystick, 0, amplitude, 1000000) != 0) {
        entry.rumble_unsupported = true;
    }
}

} // namespace

void set_rumble(int channel, bool on) {
    if (channel >= 0 && channel < max_players) {
        requests[static_cast<std::size_t>(channel)].store(on ? 1 : 0);
    }
}

void update_rumble() {
    // Without the setting nothing moves: levels neither rise nor decay.
    const auto strength = detail::general_option("rumble_strength");
    if (!strength) {
        return;
    }
    const bool sp = is_single_player_mode();
    const std::size_t count = sp ? 1 : std::min<std::size_t>(get_num_players(), max_players);
    for (std::size_t i = 0; i < count; ++i) {
        float level = levels[i];
        if (requests[i].load() == 1) {
            // From rest, full level takes six updates: 0.17, 0.34, 0.51, 0.68, 0.85, then capped
            // at 1.
            level = std::min(level + 0.17f, 1.0f);
        } else {
            // The subtraction brings the level to exactly zero, which the factor alone would only
            // approach.
            level = std::max(level * 0.92f - 0.01f, 0.0f);
        }
        levels[i] = level;
        // Smoothstep curve, gentle at both ends: level 0.17 gives about 0.077, so at strength 100
        // the amplitude is 5037 of 65535.
        const float s = level * level * (3 - 2 * level);
        const auto amplitude = static_cast<std::uint16_t>(
            static_cast<std::int64_t>((*strength * 65535.0 / 100.0) * static_cast<double>(s)) & 0xFFFF);

        std::lock_guard lock(detail::device_mutex());
        if (sp) {
            for (SDL_GameController* controller : detail::connected_locked()) {
                rumble_locked(controller, amplitude);
            }
        } else if (SDL_GameController* controller = detail::committed_controller_locked(static_cast<int>(i))) {
            rumble_locked(controller, amplitude);
        }
    }
}

// The level of one player, for tests and diagnostics.
float get_rumble_level(int player) {
    return player >= 0 && player < max_players ? levels[static_cast<std::size_t>(player)] : 0.0f;
}

namespace detail {

void reset_rumble() {
    for (auto& r : requests) {
        r.store(0);
    }
    levels.fill(0.0f);
}

} // namespace detail
} // namespace quorixinput

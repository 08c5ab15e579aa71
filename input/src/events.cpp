// The SDL event pump: hot-plug, sensors, mouse, dropped files, quit, full screen, the binding
// scan and player assignment, and forwarding to the UI.
#include "quorixinput/events.h"
#include "host_calls.h"
#include "internal.h"
#include "quorixinput/controllers.h"
#include "quorixinput/game_state.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"
#include "registry_internal.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quorixinput {
namespace {

bool stop_pumping = false;
bool game_started_noticed = false;
std::vector<std::filesystem::path> dropped_files;

constexpr float sensor_rad_to_deg = 57.29578f;
constexpr float standard_gravity = 9.80665f;

bool scan_excludes_sticks(GameInput input) {
    return input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU || input == GameInput::APPLY_MENU;
}

bool scan_takes(int instance_id) {
    return is_scanning_input() && scan_accepts_controller(instance_id);
}

void controller_added(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    std::printf("Controller added: %d\n", device_index);
    if (controller) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        const int instance_id = SDL_JoystickInstanceID(joystick);
        const char* path = SDL_JoystickPath(joystick);
        std::printf("  Instance ID: %d\n", instance_id);
        std::printf("  Path: %s\n", path ? path : "(none)");
        if (get_controller_by_joystick_id(instance_id) == controller) {
            // A second added event for an open device: SDL handed out one more reference.
            SDL_GameControllerClose(controller);
        } else {
            register_controller(instance_id, controller);
        }
        if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
            SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
            SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
            SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
        }
    }
    const ControllerGuid guid = get_controller_guid(controller);
    if (find_controller_entry(guid) < 0) {
        if (is_single_player_mode()) {
            park_controller(guid);
        } else {
            assign_controller_profile(guid, get_or_create_controller_profile(guid));
        }
    }
    auto_assign_controller(controller);
}

void controller_removed(int instance_id) {
    std::printf("Controller removed: %d\n", instance_id);
    remove_controller_from_players(get_controller_by_joystick_id(instance_id));
    unregister_controller(instance_id);
}

void sensor_update(const SDL_ControllerSensorEvent& sensor) {
    const auto state = get_motion_state(sensor.which);
    if (sensor.sensor == SDL_SENSOR_GYRO) {
        const float gx = sensor.data[0] * sensor_rad_to_deg;
        const float gy = sensor.data[1] * sensor_rad_to_deg;
        const float gz = sensor.data[2] * sensor_rad_to_deg;
        const float dt =
            static_cast<float>(static_cast<std::uint32_t>(sensor.timestamp - state->last_sensor_timestamp)) * 0.001f;
        state->motion.process_motion(gx, gy, gz, state->accel_x, state->accel_y, state->accel_z, dt);
        state->last_sensor_timestamp = sensor.timestamp;
        const MotionVec3 c = state->motion.calibrated_gyro();
        const MotionVec3 gravity = state->motion.gravity();
        const float t = gravity.y * c.y + gravity.z * c.z;
        const float m = std::min(std::sqrt(c.y * c.y + c.z * c.z), std::fabs(t) * 1.41f);
        add_gyro_delta(sensor.which, c.x, t > 0 ? -m : m);
    } else if (sensor.sensor == SDL_SENSOR_ACCEL) {
        state->accel_x = sensor.data[0] / standard_gravity;
        state->accel_y = sensor.data[1] / standard_gravity;
        state->accel_z = sensor.data[2] / standard_gravity;
    }
}

void key_down(const SDL_Event& event) {
    const int scancode = event.key.keysym.scancode;
    // A fresh press while the game has input is the game's even if the release of the UI's press
    // never came.
    if (detail::ui_taking_input()) {
        detail::withhold_key(scancode, true);
    } else if (event.key.repeat) {
        return;
    } else {
        detail::withhold_key(scancode, false);
    }
    const auto modifiers = static_cast<std::uint16_t>(event.key.keysym.mod);
    if (scancode == SDL_SCANCODE_F11 || is_alt_enter(scancode, modifiers)) {
        detail::call_hook(host_hooks().toggle_fullscreen);
    }
    if (is_scanning_input()) {
        if (scancode == SDL_SCANCODE_ESCAPE) {
            stop_scanning_input();
        } else if (get_scanning_device_type() == DeviceType::Keyboard) {
            set_scanned_input({input_type_keyboard, scancode});
        }
    } else if (!is_alt_enter(scancode, modifiers)) {
        forward_event_to_ui(event);
    }
}

void axis_motion(const SDL_Event& event) {
    if (!scan_takes(event.caxis.which)) {
        forward_event_to_ui(event);
        return;
    }
    if (scan_excludes_sticks(get_scanning_input())) {
        return;
    }
    const float v = event.caxis.value / 32768.0f;
    const int axis = event.caxis.axis;
    if (v > 0.5f || v < -0.5f) {
        SDL_Event user{};
        user.type = SDL_USEREVENT;
        user.user.code = axis;
        detail::call_hook<const SDL_Event&>(host_hooks().queue_ui_event, user);
        set_scanned_input({input_type_controller_axis, v > 0.5f ? axis + 1 : -(axis + 1)});
    }
}

void button_down(const SDL_Event& event) {
    detail::withhold_button(event.cbutton.which, event.cbutton.button, detail::ui_taking_input());
    if (!scan_takes(event.cbutton.which)) {
        forward_event_to_ui(event);
        return;
    }
    const int button = event.cbutton.button;
    const int sp_controller = get_sp_controller_profile();
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const InputField toggle = read_input_binding(sp_controller, GameInput::TOGGLE_MENU, slot);
        if (toggle.input_type == input_type_controller_button && toggle.input_id == button) {
            stop_scanning_input();
            return;
        }
    }
    if (scan_excludes_sticks(get_scanning_input()) && button >= SDL_CONTROLLER_BUTTON_DPAD_UP &&
        button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        return;
    }
    set_scanned_input({input_type_controller_button, button});
}

void drop_file(const SDL_DropEvent& drop) {
    if (drop.file) {
        const std::string utf8_path(drop.file);
        dropped_files.emplace_back(std::u8string(utf8_path.begin(), utf8_path.end()));
        SDL_free(drop.file);
    }
}

} // namespace

bool is_input_capture_active() {
    return assignment_needs_players() || is_scanning_input();
}

void forward_event_to_ui(const SDL_Event& event) {
    if (is_input_capture_active() || is_scan_finished()) {
        return;
    }
    detail::call_hook<const SDL_Event&>(host_hooks().queue_ui_event, event);
}

bool handle_event(void* context, SDL_Event* event) {
    if (!event) {
        return false;
    }
    const InputHostHooks& hooks = host_hooks();
    switch (event->type) {
    case SDL_QUIT:
        if (!detail::game_started()) {
            detail::call_hook(hooks.quit_game);
            return true;
        }
        detail::call_hook(hooks.open_quit_game_prompt);
        detail::call_hook(hooks.activate_mouse_input);
        break;
    case SDL_KEYDOWN: key_down(*event); break;
    case SDL_KEYUP:
        detail::withhold_key(event->key.keysym.scancode, false);
        forward_event_to_ui(*event);
        break;
    case SDL_MOUSEMOTION:
        if (!detail::ui_taking_input()) {
            add_mouse_delta(static_cast<float>(event->motion.xrel), static_cast<float>(event->motion.yrel));
        }
        forward_event_to_ui(*event);
        break;
    case SDL_MOUSEWHEEL:
        add_mouse_wheel(event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y);
        forward_event_to_ui(*event);
        break;
    case SDL_CONTROLLERAXISMOTION: axis_motion(*event); break;
    case SDL_CONTROLLERBUTTONDOWN: button_down(*event); break;
    case SDL_CONTROLLERBUTTONUP:
        detail::withhold_button(event->cbutton.which, event->cbutton.button, false);
        detail::call_hook<const SDL_Event&>(hooks.queue_ui_event, *event);
        break;
    case SDL_CONTROLLERDEVICEADDED: controller_added(event->cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: controller_removed(event->cdevice.which); break;
    case SDL_CONTROLLERSENSORUPDATE: sensor_update(event->csensor); break;
    case SDL_DROPBEGIN: dropped_files.clear(); break;
    case SDL_DROPFILE: drop_file(event->drop); break;
    case SDL_DROPCOMPLETE:
        detail::call_hook<const std::vector<std::filesystem::path>&>(hooks.drop_files, dropped_files);
        break;
    default: forward_event_to_ui(*event); break;
    }
    handle_assignment_event(*event);
    return false;
}

void handle_events() {
    SDL_Event event;
    const bool has_video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    while (!stop_pumping && SDL_PollEvent(&event)) {
        stop_pumping = handle_event(nullptr, &event);
        const auto sensitivity = detail::general_option("mouse_sensitivity");
        const bool relative = detail::game_started() && sensitivity && *sensitivity != 0 && !detail::ui_taking_input();
        if (has_video) {
            const auto mouse_mode = host_hooks().is_mouse_input_active;
            const bool ui_mouse = mouse_mode && mouse_mode();
            SDL_ShowCursor(!relative && ui_mouse ? SDL_ENABLE : SDL_DISABLE);
            SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
        }
    }
    clear_scan_finished();
    if (!game_started_noticed && detail::game_started()) {
        game_started_noticed = true;
        detail::call_hook(host_hooks().update_mod_menu);
    }
}

namespace detail {

void reset_pump() {
    stop_pumping = false;
    game_started_noticed = false;
    dropped_files.clear();
}

} // namespace detail
} // namespace quorixinput

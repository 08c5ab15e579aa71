// The default keyboard and controller mappings profiles are filled from, and their lock once
// they have been read.
#include "internal.h"
#include "quorixinput/profiles.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace quorixinput {
namespace {

using DefaultMap = std::array<std::vector<InputField>, game_input_count>;

InputField key(std::int32_t scancode) {
    return {input_type_keyboard, scancode};
}
InputField button(std::int32_t id) {
    return {input_type_controller_button, id};
}
InputField axis(std::int32_t signed_axis) {
    return {input_type_controller_axis, signed_axis};
}

DefaultMap builtin_keyboard() {
    // W S A D, Space, Left Shift, Q E R, Return, arrows, I K J L, Escape Return F15 F F16 F17.
    const std::int32_t keys[game_input_count] = {26, 22, 4,  7,  44, 225, 20, 8,  21,  40, 82,  81,
                                                 80, 79, 12, 14, 13, 15,  41, 40, 106, 9,  107, 108};
    DefaultMap map;
    for (std::size_t i = 0; i < game_input_count; ++i) {
        map[i] = {key(keys[i])};
    }
    return map;
}

DefaultMap builtin_controller() {
    return DefaultMap{{
        {axis(-2)},
        {axis(2)},
        {axis(-1)},
        {axis(1)}, // left stick
        {button(0)},
        {button(2)},
        {axis(5)},
        {button(9)},
        {axis(6)},
        {button(6)}, // A B Z L R START
        {axis(-4), button(8)},
        {axis(4), button(10)},
        {axis(-3), button(3)},
        {axis(3), button(1)}, // C
        {button(11)},
        {button(12)},
        {button(13)},
        {button(14)}, // D-pad
        {button(4)},
        {button(0)},
        {button(2)},
        {button(3), button(6)},
        {button(9)},
        {button(10)}, // menus
    }};
}

std::mutex defaults_mutex;
DefaultMap keyboard_defaults = builtin_keyboard();
DefaultMap controller_defaults = builtin_controller();
bool defaults_used = false;

void set_default(DefaultMap& map, GameInput input, const std::vector<InputField>& fields) {
    const auto index = static_cast<std::size_t>(input);
    std::lock_guard lock(defaults_mutex);
    if (defaults_used) {
        throw std::runtime_error("Cannot set default mapping after it has been used.");
    }
    if (index >= game_input_count) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    map[index] = fields;
}

} // namespace

void set_default_controller_mapping(GameInput input, const std::vector<InputField>& fields) {
    set_default(controller_defaults, input, fields);
}

void set_default_keyboard_mapping(GameInput input, const std::vector<InputField>& fields) {
    set_default(keyboard_defaults, input, fields);
}

std::vector<InputField> get_default_mapping(DeviceType device, GameInput input) {
    const auto index = static_cast<std::size_t>(input);
    std::lock_guard lock(defaults_mutex);
    defaults_used = true;
    if (index >= game_input_count) {
        return {};
    }
    switch (device) {
    case DeviceType::Keyboard: return keyboard_defaults[index];
    case DeviceType::Controller: return controller_defaults[index];
    default: return {};
    }
}

namespace detail {

void reset_defaults() {
    std::lock_guard lock(defaults_mutex);
    keyboard_defaults = builtin_keyboard();
    controller_defaults = builtin_controller();
    defaults_used = false;
}

} // namespace detail
} // namespace quorixinput

// The N64 controller state handed to the game: bindings of the player's profiles evaluated
// against the keyboard snapshot and the controllers, the stick with its dead zone.
#include "quorixinput/game_state.h"
#include "host_calls.h"
#include "internal.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "registry_internal.h"

#include <algorithm>
#include <cmath>

namespace quorixinput {
namespace {

// Evaluates stored bindings against the live devices and produces the N64 buttons and stick of one
// channel. get_input chooses a controller profile and a keyboard profile, copies their bindings
// and passes them to buttons_of and profile_stick, which end in field_value, where the input type
// decides which device is read. Controller reads lock the device mutex per query and look through
// the connected controllers in single-player mode, or at the player's committed controller
// otherwise. The dead zone shapes the controller profile's stick alone, and the result stays
// neutral while the UI takes input.
constexpr std::uint16_t alt_mask = 0x300;

struct ButtonBit {
    GameInput input;
    std::uint16_t bit;
};

// The stick directions have no row because profile_stick evaluates them as analog values; an input
// missing here sets no button bit.
constexpr ButtonBit button_bits[] = {
    {GameInput::A, n64_button_a},          {GameInput::B, n64_button_b},
    {GameInput::Z, n64_button_z},          {GameInput::START, n64_button_start},
    {GameInput::DPAD_UP, n64_dpad_up},     {GameInput::DPAD_DOWN, n64_dpad_down},
    {GameInput::DPAD_LEFT, n64_dpad_left}, {GameInput::DPAD_RIGHT, n64_dpad_right},
    {GameInput::L, n64_button_l},          {GameInput::R, n64_button_r},
    {GameInput::C_UP, n64_c_up},           {GameInput::C_DOWN, n64_c_down},
    {GameInput::C_LEFT, n64_c_left},       {GameInput::C_RIGHT, n64_c_right},
};

// `signed_axis` is 1..6 or -6..-1 (checked by the caller).
float axis_value(SDL_GameController* controller, int signed_axis) {
    // Ids are one-based so that the sign can carry the direction: 1 is SDL axis 0 towards
    // positive, -1 the same axis towards negative.
    const int magnitude = signed_axis < 0 ? -signed_axis : signed_axis;
    float v = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(magnitude - 1)) / 32768.0f;
    if (signed_axis < 0) {
        v = -v;
    }
    // Deflection away from the requested direction becomes 0: a raw -16384 gives 0.5 for id -1 and
    // 0 for id 1.
    return std::clamp(v, 0.0f, 1.0f);
}

bool key_pressed(int scancode) {
    const KeyboardSnapshot keys = detail::current_keyboard();
    // The bounds are tested before the array is indexed, since the scancode comes from a stored
    // binding. A snapshot without keys counts as nothing pressed.
    if (!keys.keys || scancode < 0 || scancode >= keys.length || keys.keys[scancode] == 0 ||
        detail::key_withheld(scancode)) {
        return false;
    }
    // Enter is hidden from bindings while Alt is held; without Alt it works like other keys.
    return !is_alt_enter(scancode, keys.modifiers);
}

float field_value(int player, const InputField& field) {
    switch (field.input_type) {
    case input_type_keyboard: return key_pressed(field.input_id) ? 1.0f : 0.0f;
    case input_type_controller_button: return get_controller_button(player, field.input_id) ? 1.0f : 0.0f;
    case input_type_controller_axis: return get_controller_axis(player, field.input_id);
    default: return 0.0f;
    }
}

// Keys and buttons yield exactly 0 or 1, while an axis must reach half its travel: 0.49 is not
// pressed, 0.5 is.
bool field_pressed(int player, const InputField& field) {
    switch (field.input_type) {
    case input_type_keyboard:
    case input_type_controller_button: return field_value(player, field) != 0.0f;
    case input_type_controller_axis: return field_value(player, field) >= 0.5f;
    default: return false;
    }
}

const std::array<InputField, 2>& slots(const ProfileBindings& bindings, GameInput input) {
    return bindings[static_cast<std::size_t>(input)];
}

// Opposite directions are subtracted, so holding both fully cancels to 0. Both operands lie in
// 0..1, which keeps the result in -1..1.
void profile_stick(int player, const ProfileBindings& bindings, float& x, float& y) {
    x = get_binding_value(player, slots(bindings, GameInput::X_AXIS_POS)) -
        get_binding_value(player, slots(bindings, GameInput::X_AXIS_NEG));
    y = get_binding_value(player, slots(bindings, GameInput::Y_AXIS_POS)) -
        get_binding_value(player, slots(bindings, GameInput::Y_AXIS_NEG));
}

std::uint16_t buttons_of(int player, const ProfileBindings& bindings) {
    std::uint16_t buttons = 0;
    for (const ButtonBit& b : button_bits) {
        if (is_binding_pressed(player, slots(bindings, b.input))) {
            buttons |= b.bit;
        }
    }
    return buttons;
}

} // namespace

// The mask has two bits, and one of them being set is enough.
bool is_alt_enter(int scancode, std::uint16_t modifiers) {
    return scancode == SDL_SCANCODE_RETURN && (modifiers & alt_mask) != 0;
}

bool is_ui_taking_input() {
    return detail::ui_taking_input();
}

bool is_binding_pressed(int player, const std::array<InputField, 2>& fields) {
    return std::any_of(fields.begin(), fields.end(), [&](const InputField& f) { return field_pressed(player, f); });
}

// The two slots add up before the clamp: 0.3 and 0.4 give 0.7, while a held key and 0.4 still give
// 1.
float get_binding_value(int player, const std::array<InputField, 2>& fields) {
    float total = 0.0f;
    for (const InputField& f : fields) {
        total += field_value(player, f);
    }
    return std::clamp(total, 0.0f, 1.0f);
}

bool get_controller_button(int player, int button) {
    if (button < 0 || button > 20) {
        return false;
    }
    const auto sdl_button = static_cast<SDL_GameControllerButton>(button);
    // Held for the whole query, because the controllers returned by the _locked helpers are used
    // right up to the return.
    std::lock_guard lock(detail::device_mutex());
    if (is_single_player_mode()) {
        for (SDL_GameController* controller : detail::connected_locked()) {
            // `player` plays no part in this mode. A button withheld on one controller does not
            // hide the same button held on another, as the loop goes on.
            if (SDL_GameControllerGetButton(controller, sdl_button) &&
                !detail::button_withheld_locked(controller, button)) {
                return true;
            }
        }
        return false;
    }
    SDL_GameController* controller = detail::committed_controller_locked(player);
    return controller && SDL_GameControllerGetButton(controller, sdl_button) &&
           !detail::button_withheld_locked(controller, button);
}

float get_controller_axis(int player, int signed_axis) {
    // Range first: the id comes from controls.json, and negating INT_MIN is undefined.
    if (signed_axis < -6 || signed_axis > 6 || signed_axis == 0) {
        return 0.0f;
    }
    std::lock_guard lock(detail::device_mutex());
    if (is_single_player_mode()) {
        float best = 0.0f;
        for (SDL_GameController* controller : detail::connected_locked()) {
            // The strongest deflection wins instead of a sum: 0.3 and 0.6 on two controllers give
            // 0.6.
            best = std::max(best, axis_value(controller, signed_axis));
        }
        return best;
    }
    SDL_GameController* controller = detail::committed_controller_locked(player);
    return controller ? axis_value(controller, signed_axis) : 0.0f;
}

void apply_stick_deadzone(float x, float y, float& out_x, float& out_y) {
    // The option is a percentage; when the host supplies none, d is 0 and the stick passes through
    // unchanged.
    const float d = static_cast<float>(detail::general_option("joystick_deadzone").value_or(0.0) / 100.0);
    const auto apply = [d](float v) {
        if (d > std::fabs(v)) {
            return 0.0f;
        }
        // Must precede the division: with d = 1 and v = 1 the test above lets v through, and 1 - d
        // would be 0.
        if (d >= 1.0f) {
            return 0.0f; // a dead zone of 100 % leaves nothing to scale
        }
        // Rescaling starts the output at 0 on the edge of the zone, avoiding a jump: with d = 0.2,
        // 0.2 gives 0, 0.6 gives 0.5 and 1 gives 1.
        return v > 0 ? (v - d) / (1 - d) : (v + d) / (1 - d);
    };
    out_x = apply(x);
    out_y = apply(y);
}

// Bits are ORed into the caller's value, so calls for several profiles can accumulate; a negative
// or uncopied profile leaves it as it was.
void get_profile_buttons(int profile, int player, std::uint16_t& buttons) {
    ProfileBindings bindings;
    if (profile >= 0 && copy_profile_bindings(profile, bindings)) {
        buttons |= buttons_of(player, bindings);
    }
}

bool get_input(int channel, std::uint16_t* buttons, float* x, float* y) {
    std::uint16_t out_buttons = 0;
    float out_x = 0.0f;
    float out_y = 0.0f;
    if (!detail::ui_taking_input()) {
        const bool sp = is_single_player_mode();
        const int controller_profile =
            sp ? get_sp_controller_profile() : get_player_profile(channel, DeviceType::Controller);
        const int keyboard_profile = sp ? get_sp_keyboard_profile() : get_player_profile(channel, DeviceType::Keyboard);

        ProfileBindings bindings;
        if (controller_profile >= 0 && copy_profile_bindings(controller_profile, bindings)) {
            out_buttons |= buttons_of(channel, bindings);
            float cx = 0.0f;
            float cy = 0.0f;
            profile_stick(channel, bindings, cx, cy);
            // This overwrites out_x and out_y, so it has to run before the keyboard profile adds
            // its share.
            apply_stick_deadzone(cx, cy, out_x, out_y);
        }
        if (keyboard_profile >= 0 && copy_profile_bindings(keyboard_profile, bindings)) {
            out_buttons |= buttons_of(channel, bindings);
            float kx = 0.0f;
            float ky = 0.0f;
            profile_stick(channel, bindings, kx, ky);
            // Added without a dead zone: a stick at 0.5 against a fully opposed key ends at -0.5.
            // Two agreeing sources can reach 2, hence the clamp on output.
            out_x += kx;
            out_y += ky;
        }
    }
    if (buttons) {
        *buttons = out_buttons;
    }
    if (x) {
        *x = std::clamp(out_x, -1.0f, 1.0f);
    }
    if (y) {
        *y = std::clamp(out_y, -1.0f, 1.0f);
    }
    return true;
}

} // namespace quorixinput

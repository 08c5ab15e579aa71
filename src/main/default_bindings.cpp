/*
 * Builds the default controller and keyboard bindings as two tables from game input to a list of
 * input fields, and hands them row by row to quorixinput. Small helpers pair each number with its
 * device type. Each table is built on first use and returned by reference, so it stays valid for
 * later readers.
 */
#include "default_bindings.h"

#include "quorixinput/profiles.h"

namespace {

using quorixinput::GameInput;
using quorixinput::InputField;

InputField button(int b) {
    return InputField{quorixinput::input_type_controller_button, b};
}
// Signed axis number plus one; negative for the negative direction.
InputField axis(int signed_axis) {
    // The sign carries the direction, which axis 0 could not do without the added one: axis(-1) is
    // axis 0 negative, axis(+3) is axis 2 positive.
    return InputField{quorixinput::input_type_controller_axis, signed_axis};
}
InputField key(int scancode) {
    return InputField{quorixinput::input_type_keyboard, scancode};
}

} // namespace

// A row with two fields gives its input two sources. Vertical axes are flipped: Y_AXIS_POS takes
// the negative direction, axis(-4).
const DefaultBindings& default_controller_bindings() {
    static const DefaultBindings table = {
        {GameInput::DPAD_LEFT, {button(13), axis(-1)}},
        {GameInput::DPAD_RIGHT, {button(14), axis(+1)}},
        {GameInput::DPAD_UP, {button(11), axis(-2)}},
        {GameInput::DPAD_DOWN, {button(12), axis(+2)}},
        {GameInput::X_AXIS_NEG, {axis(-3)}},
        {GameInput::X_AXIS_POS, {axis(+3)}},
        {GameInput::Y_AXIS_POS, {axis(-4)}},
        {GameInput::Y_AXIS_NEG, {axis(+4)}},
        {GameInput::L, {axis(+5)}},
        {GameInput::R, {axis(+6)}},
        {GameInput::Z, {button(7)}},
        {GameInput::C_UP, {button(3)}},
        {GameInput::C_DOWN, {button(1)}},
        {GameInput::C_LEFT, {button(9)}},
        {GameInput::C_RIGHT, {button(10)}},
    };
    return table;
}

// Inputs without a row here, such as L or Z, get no keyboard call from set_default_bindings.
const DefaultBindings& default_keyboard_bindings() {
    static const DefaultBindings table = {
        {GameInput::DPAD_LEFT, {key(4)}},   {GameInput::DPAD_RIGHT, {key(7)}},  {GameInput::DPAD_UP, {key(26)}},
        {GameInput::DPAD_DOWN, {key(22)}},  {GameInput::X_AXIS_NEG, {key(13)}}, {GameInput::X_AXIS_POS, {key(15)}},
        {GameInput::Y_AXIS_POS, {key(12)}}, {GameInput::Y_AXIS_NEG, {key(14)}},
    };
    return table;
}

void set_default_bindings() {
    for (const auto& [input, fields] : default_controller_bindings()) {
        quorixinput::set_default_controller_mapping(input, fields);
    }
    for (const auto& [input, fields] : default_keyboard_bindings()) {
        quorixinput::set_default_keyboard_mapping(input, fields);
    }
}

// The 24 game inputs (the console controller's stick directions and buttons, then six inputs
// of the program's own menus), their texts and classes, and the binding record InputField.
// Everything here is read-only after static initialisation; any thread may call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorixinput {

enum class GameInput : std::uint32_t {
    Y_AXIS_POS = 0,
    Y_AXIS_NEG = 1,
    X_AXIS_NEG = 2,
    X_AXIS_POS = 3,
    A = 4,
    B = 5,
    Z = 6,
    L = 7,
    R = 8,
    START = 9,
    C_UP = 10,
    C_DOWN = 11,
    C_LEFT = 12,
    C_RIGHT = 13,
    DPAD_UP = 14,
    DPAD_DOWN = 15,
    DPAD_LEFT = 16,
    DPAD_RIGHT = 17,
    TOGGLE_MENU = 18,
    ACCEPT_MENU = 19,
    BACK_MENU = 20,
    APPLY_MENU = 21,
    TAB_LEFT_MENU = 22,
    TAB_RIGHT_MENU = 23,
    COUNT = 24, // also "no input", e.g. the input of an idle binding scan
};

inline constexpr std::size_t game_input_count = 24;

// Binding source kinds stored in InputField::input_type.
inline constexpr std::uint32_t input_type_none = 0;
inline constexpr std::uint32_t input_type_keyboard = 1;          // id: SDL scancode
inline constexpr std::uint32_t input_type_unknown = 2;           // produced by nothing, never pressed
inline constexpr std::uint32_t input_type_controller_button = 3; // id: SDL controller button 0..20
inline constexpr std::uint32_t input_type_controller_axis = 4;   // id: +-(SDL controller axis + 1)

// One binding; all zero is an empty binding.
struct InputField {
    std::uint32_t input_type = 0;
    std::int32_t input_id = 0;

    // The text that shows the binding: empty for none, a glyph of the prompt font or a key
    // name, "UNKNOWN" for anything without a text.
    std::string to_string() const;

    bool operator==(const InputField&) const = default;
};

// The controls-file identifier, display name and help text (empty for inputs 0..17).
// Throw std::out_of_range("invalid array<T, N> subscript") for an input of 24 or more.
const std::string& get_game_input_enum_name(GameInput input);
const std::string& get_game_input_name(GameInput input);
const std::string& get_game_input_description(GameInput input);

// Inputs the controls page leaves out: none.
bool is_game_input_hidden(GameInput input);
// False for TOGGLE_MENU and ACCEPT_MENU, true for every other value (24 and above included).
bool is_input_clearable(GameInput input);
// True for the menu inputs 18..23.
bool is_menu_input(GameInput input);

} // namespace quorixinput

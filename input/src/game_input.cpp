// Names, display names, help texts and classes of the 24 game inputs.
#include "quorixinput/game_input.h"

#include <array>
#include <stdexcept>
#include <unordered_set>

namespace quorixinput {
namespace {

using InputTexts = std::array<std::string, game_input_count>;

const InputTexts enum_names = {
    "Y_AXIS_POS",
    "Y_AXIS_NEG",
    "X_AXIS_NEG",
    "X_AXIS_POS",
    "A",
    "B",
    "Z",
    "L",
    "R",
    "START",
    "C_UP",
    "C_DOWN",
    "C_LEFT",
    "C_RIGHT",
    "DPAD_UP",
    "DPAD_DOWN",
    "DPAD_LEFT",
    "DPAD_RIGHT",
    "TOGGLE_MENU",
    "ACCEPT_MENU",
    "BACK_MENU",
    "APPLY_MENU",
    "TAB_LEFT_MENU",
    "TAB_RIGHT_MENU",
};

const InputTexts display_names = {
    "Up",
    "Down",
    "Left",
    "Right",
    "A",
    "B",
    "Z",
    "L",
    "R",
    "Start",
    "C Up",
    "C Down",
    "C Left",
    "C Right",
    "D-Pad Up",
    "D-Pad Down",
    "D-Pad Left",
    "D-Pad Right",
    "Toggle Menu",
    "Accept (Menu)",
    "Back (Menu)",
    "Apply (Menu)",
    "Tab Left (Menu)",
    "Tab Right (Menu)",
};

const InputTexts descriptions = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Open or close this configuration menu from in game.",
    "In the quorix interface, performs the action for the currently highlighted item. Like pressing a "
    "button, or toggling a switch.",
    "In the quorix interface, returns to the header or backs out to a previous menu.",
    "In the quorix interface, if changes are made to a configuration that requires applying your settings, "
    "this will apply the current changes.",
    "In the quorix interface, switches the active tab to the one on the left of the current tab.",
    "In the quorix interface, switches the active tab to the one on the right of the current tab.",
};

const std::unordered_set<std::uint32_t> hidden_inputs;

const std::string& text_at(const InputTexts& texts, GameInput input) {
    const auto index = static_cast<std::uint32_t>(input);
    if (index >= texts.size()) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    return texts[index];
}

} // namespace

const std::string& get_game_input_enum_name(GameInput input) {
    return text_at(enum_names, input);
}
const std::string& get_game_input_name(GameInput input) {
    return text_at(display_names, input);
}
const std::string& get_game_input_description(GameInput input) {
    return text_at(descriptions, input);
}

bool is_game_input_hidden(GameInput input) {
    return hidden_inputs.contains(static_cast<std::uint32_t>(input));
}

bool is_input_clearable(GameInput input) {
    return input != GameInput::TOGGLE_MENU && input != GameInput::ACCEPT_MENU;
}

bool is_menu_input(GameInput input) {
    const auto index = static_cast<std::uint32_t>(input);
    return index >= 18 && index <= 23;
}

} // namespace quorixinput

// The game's default controller and keyboard bindings, set before the settings load.
#pragma once

#include "quorixinput/game_input.h"

#include <utility>
#include <vector>

using DefaultBindings = std::vector<std::pair<quorixinput::GameInput, std::vector<quorixinput::InputField>>>;

// In the order they are set; game inputs not listed keep the input layer's defaults.
const DefaultBindings& default_controller_bindings();
const DefaultBindings& default_keyboard_bindings();

// Sets both tables with the input layer, one game input per call.
void set_default_bindings();

// What the modals use of the UI state: the shown-context list and the input mode.
#pragma once

#include "quorixui/menu_input.h"
#include "quorixui/ui_state.h"

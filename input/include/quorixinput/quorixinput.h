// The input layer as one include: game inputs and bindings, profiles, controllers and the
// controls file, players, the binding scan, the game-facing state and rumble, motion, the
// event pump, the controller database and the host seams.
#pragma once

#include "quorixinput/controller_db.h"
#include "quorixinput/controllers.h"
#include "quorixinput/events.h"
#include "quorixinput/game_input.h"
#include "quorixinput/game_state.h"
#include "quorixinput/host_hooks.h"
#include "quorixinput/input_state.h"
#include "quorixinput/json_files.h"
#include "quorixinput/motion.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"

// Registry access for the layer's own modules. The *_locked functions need the device lock.
#pragma once

#include "quorixinput/game_state.h"
#include "quorixinput/host_hooks.h"

#include <vector>

namespace quorixinput::detail {

// The entry of an id, created when absent.
MotionState& motion_entry_locked(int instance_id);
const std::vector<SDL_GameController*>& connected_locked();
// The committed slot's controller; null without one or for an invalid player.
SDL_GameController* committed_controller_locked(int player);
// The keyboard snapshot poll_input last took.
KeyboardSnapshot current_keyboard();

} // namespace quorixinput::detail

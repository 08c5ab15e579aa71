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

// A key or controller button pressed while a shown UI context takes input is the UI's: it is
// withheld from the game until it is released, so that the press that chose Start Game or closed
// the menu does not reach the game as held (Return, which is also Start, held at the game's
// power-on opens its Controller Pak manager). Set at the press, cleared at the release.
void withhold_key(int scancode, bool withheld);
bool key_withheld(int scancode);
void withhold_button(int instance_id, int button, bool withheld);
// Needs the device lock.
bool button_withheld_locked(SDL_GameController* controller, int button);

} // namespace quorixinput::detail

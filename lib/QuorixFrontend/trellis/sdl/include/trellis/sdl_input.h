// The SDL back end of the UI engine's input: SDL events, keys, buttons and modifiers turned into the
// context's input calls. The engine itself does not include SDL; only this target does.
#pragma once

#include "trellis/context.h"
#include "trellis/input.h"

#include <SDL.h>

namespace trellis::sdl {

// Feeds one SDL event to the context on the UI thread: mouse motion, buttons (with their position), the
// wheel, keys, typed text and the pointer leaving the window. Window coordinates are scaled to pixels when
// the event's window is known. Returns true when the UI did not consume the event (other event kinds: true).
bool InputEventHandler(Context& context, const SDL_Event& event);
// The key identifier of an SDL keycode; KI_UNKNOWN for keys without one.
Input::KeyIdentifier ConvertKey(SDL_Keycode sdl_key);
// The engine's button index of an SDL button (left 0, right 1, middle 2, then 3 and up); -1 for none.
int ConvertMouseButton(int sdl_button);
// Input::KeyModifier bits of an SDL modifier state.
int ConvertKeyModifiers(Uint16 sdl_mod);

} // namespace trellis::sdl

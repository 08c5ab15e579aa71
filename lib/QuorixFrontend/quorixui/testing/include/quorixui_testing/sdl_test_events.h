// SDL events as a keyboard or a controller sends them, for tests that feed the input layer or the UI.
#pragma once

#include <SDL.h>

namespace sdl_test_events {

// A key going down (pressed) or coming up (released).
inline SDL_Event key_event(SDL_Keycode sym, SDL_Scancode scancode, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
}

// A controller button going down (pressed) or coming up (released).
inline SDL_Event pad_button_event(int button, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

} // namespace sdl_test_events

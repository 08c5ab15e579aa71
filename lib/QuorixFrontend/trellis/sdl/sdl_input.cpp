// SDL events to context input, and SDL keycodes to key identifiers.
#include "trellis/sdl_input.h"

#include <cstring>

namespace trellis::sdl {

using namespace trellis::Input;

// Turns SDL events into calls on a Context. InputEventHandler picks a case by event type and
// passes keycodes, buttons and modifier bits through the Convert functions, and pointer
// coordinates through pixel_scale, before it calls the matching context method. The converters
// keep no state. Keycodes that SDL numbers in a run are mapped by their distance from the first
// one, so the target identifiers must run in the same order; the rest go through a switch that
// ends in KI_UNKNOWN.
KeyIdentifier ConvertKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyIdentifier>(KI_A + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyIdentifier>(KI_0 + (key - SDLK_0));
    // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so keypad 0 lies outside this run and
    // has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<KeyIdentifier>(KI_NUMPAD1 + (key - SDLK_KP_1));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyIdentifier>(KI_F1 + (key - SDLK_F1));
    // F13 does not follow F12 in SDL's numbering, so the function keys need two runs.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return static_cast<KeyIdentifier>(KI_F13 + (key - SDLK_F13));
    switch (key) {
    case SDLK_SPACE: return KI_SPACE;
    case SDLK_SEMICOLON: return KI_OEM_1;
    case SDLK_EQUALS: return KI_OEM_PLUS;
    case SDLK_COMMA: return KI_OEM_COMMA;
    case SDLK_MINUS: return KI_OEM_MINUS;
    case SDLK_PERIOD: return KI_OEM_PERIOD;
    case SDLK_SLASH: return KI_OEM_2;
    case SDLK_BACKQUOTE: return KI_OEM_3;
    case SDLK_LEFTBRACKET: return KI_OEM_4;
    case SDLK_BACKSLASH: return KI_OEM_5;
    case SDLK_RIGHTBRACKET: return KI_OEM_6;
    case SDLK_QUOTE: return KI_OEM_7;
    case SDLK_KP_0: return KI_NUMPAD0;
    case SDLK_KP_ENTER: return KI_NUMPADENTER;
    case SDLK_KP_MULTIPLY: return KI_MULTIPLY;
    case SDLK_KP_PLUS: return KI_ADD;
    case SDLK_KP_MINUS: return KI_SUBTRACT;
    case SDLK_KP_PERIOD: return KI_DECIMAL;
    case SDLK_KP_DIVIDE: return KI_DIVIDE;
    case SDLK_KP_EQUALS: return KI_OEM_NEC_EQUAL;
    case SDLK_BACKSPACE: return KI_BACK;
    case SDLK_TAB: return KI_TAB;
    case SDLK_CLEAR: return KI_CLEAR;
    case SDLK_RETURN: return KI_RETURN;
    case SDLK_PAUSE: return KI_PAUSE;
    case SDLK_CAPSLOCK: return KI_CAPITAL;
    case SDLK_ESCAPE: return KI_ESCAPE;
    case SDLK_PAGEUP: return KI_PRIOR;
    case SDLK_PAGEDOWN: return KI_NEXT;
    case SDLK_END: return KI_END;
    case SDLK_HOME: return KI_HOME;
    case SDLK_LEFT: return KI_LEFT;
    case SDLK_UP: return KI_UP;
    case SDLK_RIGHT: return KI_RIGHT;
    case SDLK_DOWN: return KI_DOWN;
    case SDLK_SELECT: return KI_SELECT;
    case SDLK_PRINTSCREEN: return KI_SNAPSHOT;
    case SDLK_EXECUTE: return KI_EXECUTE;
    case SDLK_INSERT: return KI_INSERT;
    case SDLK_DELETE: return KI_DELETE;
    case SDLK_HELP: return KI_HELP;
    case SDLK_LGUI: return KI_LWIN;
    case SDLK_RGUI: return KI_RWIN;
    case SDLK_APPLICATION: return KI_APPS;
    case SDLK_POWER: return KI_POWER;
    case SDLK_SLEEP: return KI_SLEEP;
    case SDLK_NUMLOCKCLEAR: return KI_NUMLOCK;
    case SDLK_SCROLLLOCK: return KI_SCROLL;
    case SDLK_LSHIFT: return KI_LSHIFT;
    case SDLK_RSHIFT: return KI_RSHIFT;
    case SDLK_LCTRL: return KI_LCONTROL;
    case SDLK_RCTRL: return KI_RCONTROL;
    case SDLK_LALT: return KI_LMENU;
    case SDLK_RALT: return KI_RMENU;
    default: return KI_UNKNOWN;
    }
}

// SDL counts left 1, middle 2, right 3, so right and middle change places here. The extra buttons
// follow on: SDL_BUTTON_X1 (4) becomes 3 and SDL_BUTTON_X2 (5) becomes 4. Values below the known
// range give -1.
int ConvertMouseButton(int button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return button >= SDL_BUTTON_X1 ? 3 + (button - SDL_BUTTON_X1) : -1;
    }
}

// The CTRL, SHIFT, ALT and GUI masks each cover the left and the right key, so either one sets the
// same single bit.
int ConvertKeyModifiers(Uint16 mod) {
    int state = 0;
    if (mod & KMOD_CTRL)
        state |= KM_CTRL;
    if (mod & KMOD_SHIFT)
        state |= KM_SHIFT;
    if (mod & KMOD_ALT)
        state |= KM_ALT;
    if (mod & KMOD_GUI)
        state |= KM_META;
    if (mod & KMOD_CAPS)
        state |= KM_CAPSLOCK;
    if (mod & KMOD_NUM)
        state |= KM_NUMLOCK;
    if (mod & KMOD_SCROLL)
        state |= KM_SCROLLLOCK;
    return state;
}

namespace {

// Pixels per window coordinate of the event's window; 1 when the window is unknown.
Vector2f pixel_scale(Uint32 window_id) {
    // Id 0 means the event belongs to no window, and SDL returns null for the id of a window that
    // is already gone. Both end in scale 1.
    SDL_Window* window = window_id != 0 ? SDL_GetWindowFromID(window_id) : nullptr;
    if (!window)
        return {1, 1};
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // A size that is zero or was not filled in would divide by zero or collapse all positions to
    // 0, so it counts as unscaled.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return {1, 1};
    // A window 800 units wide with 1600 pixels gives 2, so an event at x 100 lands on pixel 200.
    // The axes are scaled separately.
    return {static_cast<float>(pw) / static_cast<float>(w), static_cast<float>(ph) / static_cast<float>(h)};
}

void move_to(Context& context, Uint32 window_id, Sint32 x, Sint32 y) {
    const Vector2f s = pixel_scale(window_id);
    context.SetMousePosition({static_cast<float>(x) * s.x, static_cast<float>(y) * s.y});
}

} // namespace

bool InputEventHandler(Context& context, const SDL_Event& event) {
    // SDL's mouse events carry no modifier state, so the current one is read here. Key events
    // carry their own and use that instead.
    const int mods = ConvertKeyModifiers(static_cast<Uint16>(SDL_GetModState()));
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        const Vector2f s = pixel_scale(event.motion.windowID);
        // The scaled position is cut to whole pixels towards zero: x 33 at scale 1.5 is 49.5 and
        // becomes 49.
        return context.ProcessMouseMove(static_cast<int>(static_cast<float>(event.motion.x) * s.x),
                                        static_cast<int>(static_cast<float>(event.motion.y) * s.y), mods);
    }
    case SDL_MOUSEBUTTONDOWN:
        // The position is set before the press is reported, so a press with no motion event ahead
        // of it still counts at its own coordinates.
        move_to(context, event.button.windowID, event.button.x, event.button.y);
        return context.ProcessMouseButtonDown(ConvertMouseButton(event.button.button), mods);
    case SDL_MOUSEBUTTONUP:
        move_to(context, event.button.windowID, event.button.x, event.button.y);
        return context.ProcessMouseButtonUp(ConvertMouseButton(event.button.button), mods);
    case SDL_MOUSEWHEEL: {
        float y = static_cast<float>(event.wheel.y);
        // With the flipped ("natural") direction SDL delivers the values negated; this turns them
        // back to the usual sign.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        // SDL counts scrolling away from the user as positive, and the context gets the opposite
        // sign. The result is negated as well, to fit this function's rule that true means not
        // consumed.
        return !context.ProcessMouseWheel(-y, mods);
    }
    case SDL_KEYDOWN:
        return context.ProcessKeyDown(ConvertKey(event.key.keysym.sym), ConvertKeyModifiers(event.key.keysym.mod),
                                      event.key.repeat != 0);
    case SDL_KEYUP:
        return context.ProcessKeyUp(ConvertKey(event.key.keysym.sym), ConvertKeyModifiers(event.key.keysym.mod));
    case SDL_TEXTINPUT: {
        // The buffer is fixed-size; never read past it even when it lacks its terminator.
        const std::size_t length = strnlen(event.text.text, sizeof event.text.text);
        // The view points into the event's own buffer and is valid only as long as the event is.
        return context.ProcessTextInput(std::string_view(event.text.text, length));
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            context.ProcessMouseLeave();
        return true;
    default: return true;
    }
}

} // namespace trellis::sdl

// The installed host hooks and the keyboard snapshot source.
#include "quorixinput/host_hooks.h"

#include <atomic>

namespace quorixinput {
namespace {

// Holds the host's hook table and an optional keyboard source; without such a source, the keyboard
// is read from SDL.
InputHostHooks installed_hooks;
std::atomic<KeyboardSource> keyboard_source{nullptr};

KeyboardSnapshot sdl_keyboard() {
    KeyboardSnapshot snapshot;
    snapshot.keys = SDL_GetKeyboardState(&snapshot.length);
    snapshot.modifiers = static_cast<std::uint16_t>(SDL_GetModState());
    return snapshot;
}

} // namespace

void set_host_hooks(const InputHostHooks& hooks) {
    installed_hooks = hooks;
}
const InputHostHooks& host_hooks() {
    return installed_hooks;
}

void set_keyboard_source(KeyboardSource source) {
    keyboard_source.store(source);
}

KeyboardSnapshot read_keyboard_source() {
    // Loaded once, so the null test and the call see the same pointer even if the source is
    // replaced in between.
    const KeyboardSource source = keyboard_source.load();
    return source ? source() : sdl_keyboard();
}

} // namespace quorixinput

// Holds a player's inputs (player_inputs.h): key presses and releases through XTest, or lines appended
// to the test pad's command file.
#include "player_inputs.h"

#include <cstdio>
#include <fstream>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace whole_program::driver {

void PlayerInputs::apply(const std::set<PlayerInput>& wanted, Window window, const std::set<PlayerInput>& brief) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (wanted.count(*it) == 0) {
            if (tapped_.erase(*it) == 0) {
                send(*it, false, window);
            }
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (const PlayerInput input : wanted) {
        if (!held_.insert(input).second) {
            continue;
        }
        if (device_ == PlayerDevice::pad && brief.count(input) != 0) {
            std::ofstream(pad_commands_, std::ios::app)
                << command_of(input, true) << "\nwait " << whole_program::brief_press_ticks << '\n'
                << command_of(input, false) << '\n';
            std::printf("[player] pad: tap %s\n", command_of(input, true).c_str());
            tapped_.insert(input);
        } else {
            send(input, true, window);
        }
    }
}

void PlayerInputs::send(PlayerInput input, bool down, Window window) {
    if (device_ == PlayerDevice::pad) {
        std::ofstream(pad_commands_, std::ios::app) << command_of(input, down) << '\n';
        std::printf("[player] pad: %s\n", command_of(input, down).c_str());
        return;
    }
    if (window != 0) {
        // As a person clicks into the window before typing.
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key_of(input)), down ? True : False, 0);
    XFlush(display_);
    std::printf("[player] key %s %s\n", XKeysymToString(key_of(input)), down ? "down" : "up");
}

} // namespace whole_program::driver

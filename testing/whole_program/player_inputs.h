// The console inputs a player's stage asks for, held as keys sent through the X server into the
// program's window or as commands to the test build's pad.
#pragma once

#include "options.h"
#include "player_match.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program::driver {

// Holds the console inputs a player stage asks for, as a person's keyboard does (key presses and
// releases through the X server, into the program's window) or through the test pad's commands
// (lines appended to its command file); the program's default bindings map both to the console's.
class PlayerInputs {
public:
    PlayerInputs(Display* display, PlayerDevice device, fs::path pad_commands)
        : display_(display), device_(device), pad_commands_(std::move(pad_commands)) {}

    // Presses what is wanted and not held, lets go of what is held and not wanted. The test pad taps
    // a `brief` input in one go, held for the game's own ticks (its commands run at the game's
    // ticks, which the report's lines may run ahead of), and lets go of nothing for it later.
    void apply(const std::set<PlayerInput>& wanted, Window window, const std::set<PlayerInput>& brief = {});
    void release_all(Window window) { apply({}, window); }

private:
    // The keys and pad commands of the bindings' table (player_match.cpp), which the README quotes.
    static KeySym key_of(PlayerInput input) { return XStringToKeysym(whole_program::binding_of(input).keysym); }
    static std::string command_of(PlayerInput input, bool down) {
        const whole_program::PlayerBinding& b = whole_program::binding_of(input);
        return down ? b.pad_down : b.pad_up;
    }

    void send(PlayerInput input, bool down, Window window);

    Display* display_;
    PlayerDevice device_;
    fs::path pad_commands_;
    std::set<PlayerInput> held_;
    std::set<PlayerInput> tapped_; // held_ inputs the pad tapped, let go of by their own command
};

} // namespace whole_program::driver

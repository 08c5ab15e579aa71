// The player's runs: a match played as a player plays it (player_match.h), by keys or the test pad,
// and with --player-restart the program started again on its data folder for a second match.
#pragma once

#include "image_text.h"
#include "options.h"
#include "program_run.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program::driver {

// The player's run (and, with --player-restart, the program started again on its data folder,
// which must take its records back, and a second match played there by the same way); with
// --expect-stop, the run must stop by itself during the stage --player-stops-at names.
void follow_player(const Options& o, Display* display, const whole_program::ImageFont* font, Run run, Run again,
                   Outcome& outcome);

} // namespace whole_program::driver

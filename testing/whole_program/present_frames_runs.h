// The runs that judge every frame the program presents in a match (--present-frames), driven by the
// test pad without lock-step.
#pragma once

#include "image_text.h"
#include "options.h"
#include "program_run.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program::driver {

// The runs that judge every presented frame: the README's way into the match by the test pad,
// without lock-step (the game paced by the host's clock, as a player runs it) and with the
// program's present capture on; on a new data folder the match paused once and left to run to its
// decision on time, its result display left up and its outcome saved; then the program started again
// on the same folder and the second match decided before time by the step down, its result display
// left up. Each frame the program presents from the introduction to the result display is judged as
// it comes (present_frames.h).
void follow_present_frames(const Options& o, Display* display, const whole_program::ImageFont* font, Run run,
                           Outcome& outcome);

} // namespace whole_program::driver

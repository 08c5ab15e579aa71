// The attract runs: the attract cycle followed through its stages (stages.h) and a second run that
// must submit the same display lists; and the run that must stop by itself (--expect-stop).
#pragma once

#include "options.h"
#include "program_run.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program::driver {

// The first run follows the stages through --expect-through; the second (with the default settings,
// under the validation layer when it is on) digests as many frames and must submit the same display
// lists for each of them. False, with the line of the failure printed, when the validation layer is
// required and the loader does not find it (neither run is made); the runs' problems are in
// `outcome`.
bool follow_attract(const Options& o, Display* display, Run first, Run second, Outcome& outcome);

// One run that must end by itself with exit status 1 and --expect-stop's text in its output; the stage
// it reached is printed.
void follow_stop(const Options& o, Display* display, Run run, Outcome& outcome);

} // namespace whole_program::driver

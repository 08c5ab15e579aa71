// Pictures of the program's window and presented frames kept beside the tests (tests/pictures/,
// PNG files): captures of whole-program runs, for the judges to be tried on what the program draws.
#pragma once

#include "player_match.h"

#include <string>

namespace whole_program_testing {

// The picture tests/pictures/<name>; an empty one (and a test failure) when it cannot be read.
whole_program::RegionPixels picture(const std::string& name);
// Every second pixel of every second row, as the driver reads a region of the window.
whole_program::RegionPixels every_second(const whole_program::RegionPixels& pixels);

} // namespace whole_program_testing

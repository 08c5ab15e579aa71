// Fakes for the routines the ring-motion helpers of the 3D play overlay reach through the
// function lookup before their translation lands: the sound driver and the points captions and
// warning. Installed on top of the play-fake
// table by the tests that need them; scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> ring_motion_fake_table();

} // namespace tvn2_testing

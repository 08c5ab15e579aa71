// The game's sound stack without its audio thread, for tests, fuzzing and benchmarks: the
// synthesizer over the audio heap with its data constants, and the sound driver over 28
// channels with a synthesizer voice for each channel from 4, added as the synthesizer's client.
// The caller has mapped the main segment's sections (the client is reached by its vram).
#pragma once

#include <cstdint>

namespace tvn2_testing {

// Clears the first 8 MiB of guest memory and builds the stack; the driver runs at 60 updates a
// second, the synthesizer at `rate` Hz.
void build_sound_stack(std::uint8_t* rdram, std::uint32_t rate = 28805);

} // namespace tvn2_testing

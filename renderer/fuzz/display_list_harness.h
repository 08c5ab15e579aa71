// Runs one arbitrary input through the interpreter: the input picks a microcode family and
// becomes RDRAM contents, a display list and a raw RDP list. Shared by the libFuzzer target and
// the deterministic stress test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prism_fuzz {

// Never fails: an input that makes the host crash, hang or leave its buffers is the fault found.
void runDisplayListInput(const uint8_t* data, size_t size);

} // namespace prism_fuzz

// Feeds one arbitrary input to every preset reader through the guarded read: the bytes are
// parsed as JSON (a text that does not parse is skipped) and read as each preset kind, and what
// was read is written back. Shared by the libFuzzer target and the deterministic stress test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prism_fuzz {

// Never fails: an input that makes the host crash, hang or leave its buffers is the fault found.
void runPresetInput(const uint8_t* data, size_t size);

} // namespace prism_fuzz

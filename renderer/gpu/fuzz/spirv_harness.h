// The SPIR-V optimizer fuzz harness: arbitrary bytes become a module (a valid header in front
// unless the input brings one), which is parsed and, when that succeeds, specialised.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prism_spirv_fuzz {

void runInput(const uint8_t* data, size_t size);

} // namespace prism_spirv_fuzz

// The two entry points every fuzz target defines: the libFuzzer input function and the seed
// inputs the replay driver starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds();

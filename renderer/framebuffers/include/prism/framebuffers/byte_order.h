// Moves bytes between host RDRAM, which holds native-endian 32-bit words (the byte at guest
// offset A lies at host offset A xor 3), and buffers in the console's byte order, which the GPU
// reads and writes. Whole aligned words are reversed in one step; every other byte goes through
// the A xor 3 rule on its own, so ranges that start or end inside a word land where the console
// would have put them.
#pragma once

#include <cstdint>

namespace Prism {

// Writes `count` console-order bytes of guest offsets [address, address + count) to `dst`.
// `host` holds the host bytes of guest offsets [hostStart, hostStart + hostSize): all of RDRAM,
// or a stored chunk of it. Bytes whose host offset falls outside that span read as 0.
void readConsoleBytes(const uint8_t* host, uint64_t hostStart, uint64_t hostSize, uint64_t address, uint64_t count,
                      uint8_t* dst);

// Stores `count` console-order bytes of `src` at guest offsets [address, address + count) of
// host RDRAM (`rdramSize` bytes). Bytes that would land outside RDRAM are dropped.
void writeConsoleBytes(uint8_t* rdram, uint64_t rdramSize, uint64_t address, const uint8_t* src, uint64_t count);

} // namespace Prism

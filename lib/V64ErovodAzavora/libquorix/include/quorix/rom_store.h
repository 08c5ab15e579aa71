// The accepted ROM image in memory, in big-endian byte order, for the whole process.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorix {

// Replaces the ROM image (after the ROM check, and again after mods patched it). Not while a
// game thread reads it.
void set_rom_contents(std::vector<std::uint8_t>&& rom);

// The ROM image; valid until the next set_rom_contents.
std::span<const std::uint8_t> get_rom();

} // namespace quorix

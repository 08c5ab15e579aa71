// The ROM image of the process.
#include "quorix/rom_store.h"

namespace quorix {
namespace {

std::vector<std::uint8_t>& rom_image() {
    static std::vector<std::uint8_t> rom;
    return rom;
}

} // namespace

void set_rom_contents(std::vector<std::uint8_t>&& rom) {
    rom_image() = std::move(rom);
}

std::span<const std::uint8_t> get_rom() {
    return rom_image();
}

} // namespace quorix

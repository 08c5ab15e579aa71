// The accessory of port 0 as the joybus walk reaches it.
#pragma once

#include <cstdint>

namespace guestos::detail {

// Accessory reads and writes of one 32-byte block at `address` (address check bits cleared).
void accessory_read(std::uint16_t address, std::uint8_t* out);
void accessory_write(std::uint16_t address, const std::uint8_t* data);

// Back to no pak loaded and nothing pending; stops the pak save thread (tests).
void reset_pak_state();

} // namespace guestos::detail

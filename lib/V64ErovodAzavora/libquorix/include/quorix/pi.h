// Cartridge DMA through the peripheral interface: ROM and save RAM to and from guest memory,
// carried out at once on the calling game thread, and the PI handle records the game asks for.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>

namespace quorix {

inline constexpr std::uint32_t pi_rom_base = 0x10000000u;  // physical start of cartridge ROM
inline constexpr std::uint32_t pi_sram_base = 0x08000000u; // physical start of save RAM
inline constexpr std::uint32_t cart_handle_vram = 0x80800000u;
inline constexpr std::uint32_t secondary_handle_vram = 0x8080005Cu;

// Delivers the completion message of a DMA to a guest queue. By default it is posted on the
// external-message path (jam false, requeue true); null puts the default back.
using DmaReplySender = void (*)(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message);
void set_dma_reply_sender(DmaReplySender sender);

} // namespace quorix

// Copies `length` ROM bytes from physical address `phys` to guest memory at `vram`. A read
// below the ROM base or past the end of the image is refused with a message and copies nothing.
void rom_read(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t phys, std::size_t length);

// One PI DMA: direction 0 reads from the device into guest memory, non-zero writes to it. A ROM
// read also maps the overlay section it copies. Every DMA is answered with message 0 on `queue`.
void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t vram, std::uint32_t phys, std::size_t length,
            std::uint32_t direction);

// Guest routine: a0 PI handle, a1 I/O message, a2 direction; v0 = 0 (-1 for a record outside
// guest memory).
void pi_start_dma_shim(std::uint8_t* rdram, GuestContext* ctx);

// Guest routines: fill the cartridge and the second PI handle; v0 = the handle's address.
void cart_rom_init_shim(std::uint8_t* rdram, GuestContext* ctx);
void secondary_rom_init_shim(std::uint8_t* rdram, GuestContext* ctx);

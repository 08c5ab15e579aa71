// The RSP data memory: one process-wide 4 KiB array, stored word-swapped like RDRAM, and the
// accessors and transfers through which microcodes reach it. Every address wraps at 4096, so
// no address a task or a command supplies can reach outside the array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint32_t dmem_size = 0x1000;
inline constexpr std::uint32_t dmem_mask = dmem_size - 1;

// The data memory. A byte at address A lies at index (A & 0xFFF) ^ 3, a halfword at an even
// address at (A & 0xFFF) ^ 2, an aligned word at its own index in host order. Zero at start and
// never cleared; used only by the SP task thread.
alignas(8) extern std::uint8_t dmem[dmem_size];

namespace rsp {

inline std::uint8_t dmem_load_u8(std::uint32_t addr) {
    return dmem[(addr & dmem_mask) ^ 3u];
}
inline void dmem_store_u8(std::uint32_t addr, std::uint8_t v) {
    dmem[(addr & dmem_mask) ^ 3u] = v;
}

// Halfwords are big-endian in guest order; an odd address is read byte by byte.
inline std::uint16_t dmem_load_u16(std::uint32_t addr) {
    if ((addr & 1u) == 0) {
        std::uint16_t v;
        std::memcpy(&v, &dmem[(addr & dmem_mask) ^ 2u], 2);
        return v;
    }
    return static_cast<std::uint16_t>((dmem_load_u8(addr) << 8) | dmem_load_u8(addr + 1));
}
inline std::int16_t dmem_load_s16(std::uint32_t addr) {
    return static_cast<std::int16_t>(dmem_load_u16(addr));
}
inline void dmem_store_u16(std::uint32_t addr, std::uint16_t v) {
    if ((addr & 1u) == 0) {
        std::memcpy(&dmem[(addr & dmem_mask) ^ 2u], &v, 2);
        return;
    }
    dmem_store_u8(addr, static_cast<std::uint8_t>(v >> 8));
    dmem_store_u8(addr + 1, static_cast<std::uint8_t>(v));
}

inline std::uint32_t dmem_load_u32(std::uint32_t addr) {
    return (static_cast<std::uint32_t>(dmem_load_u16(addr)) << 16) | dmem_load_u16(addr + 2);
}
inline void dmem_store_u32(std::uint32_t addr, std::uint32_t v) {
    dmem_store_u16(addr, static_cast<std::uint16_t>(v >> 16));
    dmem_store_u16(addr + 2, static_cast<std::uint16_t>(v));
}

// `count` consecutive bytes from `addr` (wrapping) into `out`, in guest order.
void dmem_read_bytes(std::uint32_t addr, std::uint8_t* out, std::size_t count);
// `count` consecutive signed 16-bit samples from `addr` (wrapping) into `out`.
void dmem_read_samples(std::uint32_t addr, std::int16_t* out, std::size_t count);
// `count` samples from `in` to consecutive halfwords from `addr` (wrapping).
void dmem_write_samples(std::uint32_t addr, const std::int16_t* in, std::size_t count);

// Sets `len` bytes from `addr` (wrapping) to zero.
void dmem_clear(std::uint32_t addr, std::uint32_t len);

// Masks an RDRAM address as the RSP's DMA engine sees it: physical, lowered to a multiple of 8.
inline constexpr std::uint32_t rsp_dma_address(std::uint32_t rdram_addr) {
    return rdram_addr & 0x00FFFFF8u;
}

// Copies `len` bytes from RDRAM (address masked with rsp_dma_address) to data memory at
// `dmem_addr`, byte by byte upwards, each byte in its word-swapped place. Returns false and
// copies nothing when the RDRAM range leaves the readable region. SP task thread only.
bool dmem_load_from_rdram(const std::uint8_t* rdram, std::uint32_t rdram_addr, std::uint32_t dmem_addr,
                          std::uint32_t len);

// The same transfer from data memory to RDRAM.
bool dmem_store_to_rdram(std::uint8_t* rdram, std::uint32_t rdram_addr, std::uint32_t dmem_addr, std::uint32_t len);

} // namespace rsp

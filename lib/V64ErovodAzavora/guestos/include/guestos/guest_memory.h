// Guest memory: the RDRAM region in host memory and the rules by which every part of the
// system reaches a guest address.
//
// A guest address A (sign-extended in registers) lives at rdram + uint32(A + 0x80000000).
// The 32-bit offset keeps every address inside the 4 GiB reservation: 0x80000000-0x9FFFFFFF
// land in the readable 512 MiB, everything else in the no-access rest, where it faults.
// Memory holds host-order 32-bit words: a halfword at A is the host halfword at A xor 2, a
// byte at A the host byte at A xor 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace guestos {

inline constexpr std::uint64_t rdram_reservation_size = 0x100000000ull; // 4 GiB of address space
inline constexpr std::uint64_t rdram_rw_size = 0x20000000ull;           // first 512 MiB readable
inline constexpr std::uint32_t game_rdram_size = 0x00800000u;           // the game's 8 MiB
inline constexpr std::uint32_t rdram_base_vram = 0x80000000u;
inline constexpr std::uint32_t runtime_records_vram = 0x80800000u; // PI handles, patch data
inline constexpr std::uint32_t game_scratch_vram = 0x80F00000u;    // the game code's own records, 1 MiB
inline constexpr std::uint32_t mod_code_vram = 0x81000000u;

// A 32-bit guest address as registers hold it (sign-extended).
inline constexpr std::int64_t sign_extend_addr(std::uint32_t addr) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(addr));
}

// Host offset of guest address `addr` from the RDRAM base.
inline constexpr std::uint32_t host_offset(std::int64_t addr) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(addr) + 0x80000000ull);
}

// True when [addr, addr+len) lies wholly in the readable part of the region.
inline constexpr bool guest_range_ok(std::int64_t addr, std::uint64_t len) {
    return len <= rdram_rw_size && host_offset(addr) <= rdram_rw_size - len;
}

// --- Typed loads and stores ---------------------------------------------------------------
// Word and doubleword addresses must be 4-aligned, halfwords 2-aligned, as on the console.
// The host access goes through memcpy (one load or store once compiled), so a caller that
// hands an unaligned address reads the bytes there instead of invoking undefined behaviour.

inline std::uint32_t load_u32(const std::uint8_t* rdram, std::int64_t addr) {
    std::uint32_t v;
    std::memcpy(&v, rdram + host_offset(addr), sizeof v);
    return v;
}
inline std::int32_t load_s32(const std::uint8_t* rdram, std::int64_t addr) {
    return static_cast<std::int32_t>(load_u32(rdram, addr));
}
inline void store_u32(std::uint8_t* rdram, std::int64_t addr, std::uint32_t v) {
    std::memcpy(rdram + host_offset(addr), &v, sizeof v);
}

inline std::uint16_t load_u16(const std::uint8_t* rdram, std::int64_t addr) {
    std::uint16_t v;
    std::memcpy(&v, rdram + host_offset(addr ^ 2), sizeof v);
    return v;
}
inline std::int16_t load_s16(const std::uint8_t* rdram, std::int64_t addr) {
    return static_cast<std::int16_t>(load_u16(rdram, addr));
}
inline void store_u16(std::uint8_t* rdram, std::int64_t addr, std::uint16_t v) {
    std::memcpy(rdram + host_offset(addr ^ 2), &v, sizeof v);
}

inline std::uint8_t load_u8(const std::uint8_t* rdram, std::int64_t addr) {
    return rdram[host_offset(addr ^ 3)];
}
inline std::int8_t load_s8(const std::uint8_t* rdram, std::int64_t addr) {
    return static_cast<std::int8_t>(load_u8(rdram, addr));
}
inline void store_u8(std::uint8_t* rdram, std::int64_t addr, std::uint8_t v) {
    rdram[host_offset(addr ^ 3)] = v;
}

// A doubleword: the upper word at addr, the lower at addr + 4.
inline std::uint64_t load_u64(const std::uint8_t* rdram, std::int64_t addr) {
    return (static_cast<std::uint64_t>(load_u32(rdram, addr)) << 32) | load_u32(rdram, addr + 4);
}
inline void store_u64(std::uint8_t* rdram, std::int64_t addr, std::uint64_t v) {
    store_u32(rdram, addr, static_cast<std::uint32_t>(v >> 32));
    store_u32(rdram, addr + 4, static_cast<std::uint32_t>(v));
}

inline float load_f32(const std::uint8_t* rdram, std::int64_t addr) {
    const std::uint32_t bits = load_u32(rdram, addr);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void store_f32(std::uint8_t* rdram, std::int64_t addr, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    store_u32(rdram, addr, bits);
}
inline double load_f64(const std::uint8_t* rdram, std::int64_t addr) {
    const std::uint64_t bits = load_u64(rdram, addr);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline void store_f64(std::uint8_t* rdram, std::int64_t addr, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    store_u64(rdram, addr, bits);
}

// --- Bulk copies driven by guest (address, length) pairs ------------------------------------
// Each checks the whole range first and copies nothing when any byte of it lies outside the
// readable region. Bytes are moved in guest order (big-endian byte stream).

// Copies `len` bytes of a guest byte stream at `addr` to `dst`. Returns false when out of range.
bool copy_from_guest(const std::uint8_t* rdram, std::int64_t addr, void* dst, std::size_t len);

// Copies `len` bytes from `src` into guest memory at `addr` as a byte stream.
bool copy_to_guest(std::uint8_t* rdram, std::int64_t addr, const void* src, std::size_t len);

// Copies guest bytes to guest bytes; the ranges may overlap (as memmove).
bool copy_guest_to_guest(std::uint8_t* rdram, std::int64_t dst, std::int64_t src, std::size_t len);

// Fills `len` guest bytes at `addr` with `value`.
bool fill_guest(std::uint8_t* rdram, std::int64_t addr, std::uint8_t value, std::size_t len);

// Reads a NUL-terminated guest string of at most `max_len` bytes; stops at the end of the
// readable region.
std::string read_guest_string(const std::uint8_t* rdram, std::int64_t addr, std::size_t max_len);

// --- The region ----------------------------------------------------------------------------

// The 4 GiB reservation whose first 512 MiB are readable and writable. Move-only; releases
// the reservation when destroyed.
class RdramRegion {
public:
    RdramRegion() = default;
    ~RdramRegion();
    RdramRegion(const RdramRegion&) = delete;
    RdramRegion& operator=(const RdramRegion&) = delete;
    RdramRegion(RdramRegion&& other) noexcept;
    RdramRegion& operator=(RdramRegion&& other) noexcept;

    // Reserves the region. Returns an empty region (valid() false) on failure.
    static RdramRegion reserve();

    bool valid() const { return base_ != nullptr; }
    std::uint8_t* base() const { return base_; }

    // Zeroes the readable part again (cost follows the pages touched).
    void clear();

    // Releases the reservation now; the region becomes empty.
    void release();

private:
    explicit RdramRegion(std::uint8_t* base) : base_(base) {}
    std::uint8_t* base_ = nullptr;
};

} // namespace guestos

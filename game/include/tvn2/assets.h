// Fixed guest addresses and ROM layout of the asset files: the file table copied from ROM, the
// size table built from it, the AssetFileInfo record the look-up fills, and the LZSS format of
// packed files. Translated code and tests reach the asset data only through these names.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- The two tables -----------------------------------------------------------------------------
inline constexpr std::uint32_t asset_file_table_word = 0x80056FE0u;             // heap block of the file table
inline constexpr std::uint32_t asset_size_table_word = 0x80056FE4u;             // heap block of the size table
inline constexpr std::uint32_t asset_table_rom = 0x1310F40u;                    // ROM offset of the file table
inline constexpr std::uint32_t asset_base_rom = 0x152DF0u;                      // ROM offset that positions count from
inline constexpr std::uint32_t asset_file_count = 13090u;                       // file numbers 1..13090
inline constexpr std::uint32_t asset_table_words = asset_file_count + 1;        // the last word closes the last file
inline constexpr std::uint32_t asset_file_table_bytes = asset_table_words * 4u; // 52364
inline constexpr std::uint32_t asset_size_table_bytes = asset_file_count * 4u;  // 52360
inline constexpr std::uint32_t asset_packed_bit = 1u; // bit 0 of a table word: stored LZSS-packed

namespace asset_info { // AssetFileInfo, 16 bytes
inline constexpr std::uint32_t rom_start = 0x0u;
inline constexpr std::uint32_t rom_end = 0x4u; // start of the next file
inline constexpr std::uint32_t unpacked_size = 0x8u;
inline constexpr std::uint32_t packed_length = 0xCu; // end - start for a packed file, else 0
inline constexpr std::uint32_t size = 0x10u;
} // namespace asset_info

// --- Packed files -------------------------------------------------------------------------------
// A packed file is a 4-byte unpacked size (most significant byte first) and an LZSS token stream
// over a 4096-byte window that starts zeroed with its write position at 0xFEE.
namespace lzss {
inline constexpr std::uint32_t header_bytes = 4u;
inline constexpr std::uint32_t window_size = 4096u;
inline constexpr std::uint32_t window_start = 0xFEEu;
inline constexpr std::uint32_t min_match = 3u;
inline constexpr std::uint32_t max_match = 18u;
} // namespace lzss

} // namespace tvn2

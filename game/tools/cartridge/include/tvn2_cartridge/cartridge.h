// The synthetic cartridge: one big-endian image that the whole program can boot from, built from
// the game tests' data builders. The image holds the header, the boot and main segment with the
// data the start-up and the front end read, the four mode overlays at their ROM offsets with the
// descriptors that name them and their data images (sub-overlay A's power-on script, the menus'
// screen 0 and attract demos, the 3D overlay's constants and handler tables), and the asset files
// the front end and the demo's match load (among them an animation file for every id). The same seed always gives the
// same bytes; the seed only fills bytes that no translated routine reads as data (the code ranges, but for the
// play mode's pad index words among the main segment's code) and the game's random seed word, so every seed gives
// a consistent image.
//
// Index: layout | building | checks
#pragma once

#include "tvn2/main_segment.h"
#include "tvn2/registration.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tvn2_cartridge {

// --- Layout -------------------------------------------------------------------------------------
inline constexpr std::size_t image_size = 0x2000000;         // 32 MiB
inline constexpr std::uint32_t pi_config_word = 0x80371240u; // big-endian byte order mark
inline constexpr std::uint32_t header_clock_rate = 0x0000000Fu;
inline constexpr std::uint32_t header_name_offset = 0x20u;
inline constexpr std::size_t header_name_field = 20;         // space-padded
inline constexpr const char* header_name = "TVN2 SYNTHETIC"; // 14 bytes, as the check compares
inline constexpr std::uint32_t header_game_code_offset = 0x3Bu;
inline constexpr const char* header_game_code = "NTVJ"; // the stand-in codes of the pak file
inline constexpr std::uint32_t boot_rom = 0x1000u;      // what the game start copies
inline constexpr std::uint32_t boot_length = 0x100000u;
// The main segment's initialised data: from the end of its code (the section's vram plus its size
// in the section table) to the start of its BSS.
inline constexpr std::uint32_t main_data_start = 0x80039620u;
inline constexpr std::uint32_t main_data_end = tvn2::bss_start;

// Main-segment data the game's code names nothing in, where the generator puts tables whose
// place in the game is not known: the characters' static records (CharacterCodeList points at
// them) and the save code's selection descriptor lists.
inline constexpr std::uint32_t synthetic_tables_start = 0x8003C900u;
inline constexpr std::uint32_t synthetic_tables_end = 0x8003D900u;
// Asset files the generator adds for the characters: their 200-byte and 40-byte profile sources.
inline constexpr std::uint32_t profile_source_200_file = 109;
inline constexpr std::uint32_t profile_source_40_file = 110;

// A ROM offset inside the boot copy, for a vram it places.
constexpr std::uint32_t boot_rom_offset(std::uint32_t vram) {
    return boot_rom + (vram - tvn2::entrypoint_vram);
}

// One mode overlay: its section and the nine words of its descriptor. The ROM image is the text
// and then the data; the BSS follows the data in memory and is cleared by the load.
struct OverlayLayout {
    const char* name;
    std::uint32_t section;
    std::uint32_t rom_start, rom_end;
    std::uint32_t vram;
    std::uint32_t text_end, data_end;
    std::uint32_t bss_start, bss_end;
};
// Descriptors 0-3 in ModeOverlayTable order: shell, sub-overlay A, sub-overlay B, 3D play.
const std::array<OverlayLayout, 4>& overlay_layouts();

// One code range of the section table (section index, ROM start, vram, size).
struct CodeRange {
    std::uint32_t section, rom, vram, size;
};
// The six sections' code, as the game's section table lists them.
const std::array<CodeRange, 6>& code_ranges();

// One segment of the graphics microcode, where the frame system's graphics tasks name it (text
// for selector 0, its data, then selector 1's), and the XXH3-64 of its bytes as the boot copy
// leaves them in guest memory: what the renderer hashes to identify the microcode.
struct MicrocodeSegment {
    bool text;
    std::uint32_t vram, length;
    std::uint64_t hash = 0;
};
// The four segments with hash 0.
const std::array<MicrocodeSegment, 4>& graphics_microcode_layout();
// The renderer's microcode whose handlers interpret the game's display lists.
inline constexpr const char* graphics_microcode_name = "F3DEX2.fifo 2.07";

// --- Building -----------------------------------------------------------------------------------
struct Cartridge {
    std::vector<std::uint8_t> image; // big-endian, image_size bytes
    std::uint64_t digest = 0;        // XXH3-64, as the ROM check takes it
    // The asset files written, by file number, as stored (the numbers between them are empty).
    std::map<std::uint32_t, std::vector<std::uint8_t>> asset_files;
    std::array<MicrocodeSegment, 4> graphics_microcode{}; // with the image's hashes
};

// Builds the image for `seed`. Throws std::runtime_error when a data builder wrote outside the
// data image it was run for (the bytes would be lost on the console and on the runtime alike).
// Caller's thread; reserves and releases guest memory of its own.
Cartridge make_cartridge(std::uint64_t seed);

// --- Checks -------------------------------------------------------------------------------------
// XXH3-64 of the image padded with zeros to a multiple of 4 bytes, the ROM check's digest.
std::uint64_t image_digest(std::span<const std::uint8_t> image);

// The graphics microcode's segments with the hashes of `image`'s bytes there. Throws
// std::runtime_error when the image is shorter than the boot copy.
std::array<MicrocodeSegment, 4> graphics_microcode(std::span<const std::uint8_t> image);

// The header name field's first 14 bytes (what the ROM check compares).
std::string image_header_name(std::span<const std::uint8_t> image);

// A C++ header that names the image: its digest and header name as the program's test build
// registers them, the graphics microcode's segments with their hashes, and the places that its
// mutations change with the image's words there (`mutation_sites`).
std::string identity_header(const Cartridge& cartridge);

} // namespace tvn2_cartridge

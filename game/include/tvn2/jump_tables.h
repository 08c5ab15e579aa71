// The jump tables of the game's initialised data that translated switches stand for. The
// translation fixed each switch's targets, so the image's table is never read while the game
// runs; an image whose table leads elsewhere would run on as a program the translation does not
// know. The game start therefore checks the main segment's tables once, after the boot copy, and
// the segment load checks an overlay's tables each time it copies that overlay in; both stop the
// program on an entry that leads outside its routine.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tvn2 {

struct ImageJumpTable {
    std::uint32_t table;       // guest address of entry 0
    std::uint32_t entries;     // table words
    std::uint32_t routine;     // vram of the routine whose switch reads it
    std::uint32_t routine_end; // vram of the next routine: every target lies in [routine, routine_end)
    const char* routine_name;  // the translated function's name
};

// The main segment's tables (loaded by the boot copy).
std::span<const ImageJumpTable> main_segment_jump_tables();

// The 3D play overlay's tables (section 5, loaded with the overlay's data), and the ROM start of
// that overlay's section.
inline constexpr std::uint32_t play_overlay_rom = 0xE11A0u;
std::span<const ImageJumpTable> play_overlay_jump_tables();

struct BrokenJumpTableEntry {
    const ImageJumpTable* table;
    std::uint32_t entry;  // index of the first entry that leads outside its routine
    std::uint32_t target; // what that entry holds
};

// The first entry of `tables` (as guest memory holds them) that is unaligned or leads outside its
// routine; nothing when every entry lies inside. Any thread; reads guest memory only.
std::optional<BrokenJumpTableEntry> find_broken_jump_table_entry(const std::uint8_t* rdram,
                                                                 std::span<const ImageJumpTable> tables);

// The game start's hook (run after the boot copy, before the mods load): checks the main
// segment's tables and, on a broken entry, prints "[jtn] The image's jump table at 0x%08X of %s:
// entry %u leads to 0x%08X, outside the routine (0x%08X-0x%08X)" to stderr and ends the program
// with status 1.
void check_image_jump_tables(std::uint8_t* rdram, GuestContext* ctx);

// The tables a segment load placed: those of the overlay section that starts at ROM `rom` when
// the runtime has that section mapped now, and only the ones lying wholly inside the copied guest
// range [vram, vram + length). Empty for every other load. Game thread (reads the mapping).
std::vector<ImageJumpTable> loaded_overlay_jump_tables(std::uint32_t rom, std::uint32_t vram, std::uint32_t length);

// The segment load's hook (func_80000744, after its copy of ROM [rom, rom + length) to `vram`):
// checks the tables that load placed and stops on a broken entry as check_image_jump_tables does.
void check_loaded_overlay_jump_tables(std::uint8_t* rdram, std::uint32_t rom, std::uint32_t vram, std::uint32_t length);

} // namespace tvn2

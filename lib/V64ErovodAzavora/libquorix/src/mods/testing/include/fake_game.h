// A fake game for the mod loading tests: a section table of native functions (each noinline,
// 16-byte aligned and at least 16 bytes long, so mod loading may redirect it), with relocations
// and two overlay sections that share a vram, and a ROM image holding the MIPS code of its
// first function (which returns 7).
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>
#include <vector>

namespace fake_game {

inline constexpr std::uint32_t main_rom = 0x1000;
inline constexpr std::uint32_t main_vram = 0x80000400u;
inline constexpr std::uint32_t seven_vram = main_vram;              // MIPS: returns 7
inline constexpr std::uint32_t replaceable_vram = main_vram + 0x10; // native: v0 = 1
inline constexpr std::uint32_t os_routine_vram = main_vram + 0x20;  // size 0: a runtime routine
inline constexpr std::uint32_t relocs_vram = main_vram + 0x40;      // spans 0x40-0x80, relocations at 0x10, 0x40, 0x80
inline constexpr std::uint32_t overlay_a_rom = 0x10000;
inline constexpr std::uint32_t overlay_b_rom = 0x20000;
inline constexpr std::uint32_t overlay_vram = 0x800E6AF0u;

void game_seven(std::uint8_t* rdram, GuestContext* ctx);
void game_replaceable(std::uint8_t* rdram, GuestContext* ctx);
void game_os_routine(std::uint8_t* rdram, GuestContext* ctx);
void game_with_relocs(std::uint8_t* rdram, GuestContext* ctx);
void overlay_a(std::uint8_t* rdram, GuestContext* ctx);
void overlay_b(std::uint8_t* rdram, GuestContext* ctx);

// Registers the section table, maps nothing, and makes the fake ROM the ROM image.
void install();
std::vector<std::uint8_t> rom();

} // namespace fake_game

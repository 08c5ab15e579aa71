// The values by which the runtime registers this game.
#pragma once

#include "quorix/game_registry.h"

#include <cstdint>

namespace tvn2 {

inline constexpr const char* display_name = "Torvane 2";
inline constexpr const char* game_id = "tvn.tvn2.jp";
inline constexpr const char* mod_game_id = "tvn2";
inline constexpr std::uint32_t save_type = 3; // 32 KiB of SRAM
inline constexpr std::uint32_t entrypoint_vram = 0x80000400u;

// The supported ROM image (set at configure time: TVN2_ROM_HASH, TVN2_ROM_HEADER_NAME).
extern const std::uint64_t rom_hash;
extern const char* const rom_header_name;
extern const std::uint64_t rom_size; // 0: not known

// The game's registration record, with its entry function.
quorix::GameEntry game_entry();

} // namespace tvn2

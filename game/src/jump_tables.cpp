// The jump tables of the game's initialised data and their checks at the game start and at each
// overlay load.
#include "tvn2/jump_tables.h"

#include "tvn2/audio.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/ring_motion.h"

#include "guestos/errors.h"
#include "quorix/sections.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tvn2 {
namespace {

// Each routine ends where the section table's next function starts.
// The voice step's switch over the parameter-update types 0..16 (func_800286A0, followed by
// func_80028C18).
constexpr std::array<ImageJumpTable, 1> main_tables{{
    {audio::update_jump_table, 17, 0x800286A0u, 0x80028C18u, "func_800286A0"},
}};

// The pair camera's switch over shots 1-18 (func_800F11A4, whose tails up to func_800F2030 have no
// entry of their own), the sequence camera's over shots 22-36 (in the body of func_800F2974,
// followed by func_800F38D4), and the timed placement's recipe selection over action ids 10-176
// (func_80145840, followed by func_80146C28).
constexpr std::array<ImageJumpTable, 3> play_tables{{
    {play::camera::pair::shot_table, 18, 0x800F11A4u, 0x800F2030u, "func_800F11A4"},
    {play::camera::sequence::shot_table, 15, 0x800F2974u, 0x800F38D4u, "func_800F2974"},
    {play::recipe_jump_table, 167, 0x80145840u, 0x80146C28u, "func_80145840"},
}};

// Stops the program on the first broken entry of `tables`.
void stop_on_broken_entry(const std::uint8_t* rdram, std::span<const ImageJumpTable> tables) {
    const auto broken = find_broken_jump_table_entry(rdram, tables);
    if (!broken) {
        return;
    }
    const ImageJumpTable& t = *broken->table;
    std::fprintf(stderr,
                 "[jtn] The image's jump table at 0x%08X of %s: entry %u leads to 0x%08X, outside the routine "
                 "(0x%08X-0x%08X)\n",
                 t.table, t.routine_name, broken->entry, broken->target, t.routine, t.routine_end);
    GUESTOS_FATAL_EXIT(1);
}

// Whether the runtime has the section that starts at ROM `rom` mapped now.
bool section_mapped(std::uint32_t rom) {
    const auto& by_rom = quorix::get_vrom_to_section_map();
    const auto found = by_rom.find(rom);
    if (found == by_rom.end()) {
        return false;
    }
    const auto loaded = quorix::loaded_sections();
    return std::any_of(loaded.begin(), loaded.end(), [&](const auto& l) { return l.second == found->second; });
}

} // namespace

std::span<const ImageJumpTable> main_segment_jump_tables() {
    return main_tables;
}

std::span<const ImageJumpTable> play_overlay_jump_tables() {
    return play_tables;
}

std::optional<BrokenJumpTableEntry> find_broken_jump_table_entry(const std::uint8_t* rdram,
                                                                 std::span<const ImageJumpTable> tables) {
    for (const ImageJumpTable& t : tables) {
        for (std::uint32_t k = 0; k < t.entries; ++k) {
            const std::uint32_t target = lw(rdram, t.table + 4 * k);
            if ((target & 3u) != 0 || target < t.routine || target >= t.routine_end) {
                return BrokenJumpTableEntry{&t, k, target};
            }
        }
    }
    return std::nullopt;
}

void check_image_jump_tables(std::uint8_t* rdram, GuestContext*) {
    stop_on_broken_entry(rdram, main_segment_jump_tables());
}

std::vector<ImageJumpTable> loaded_overlay_jump_tables(std::uint32_t rom, std::uint32_t vram, std::uint32_t length) {
    std::vector<ImageJumpTable> out;
    if (rom != play_overlay_rom || !section_mapped(rom)) {
        return out;
    }
    const std::uint64_t end = std::uint64_t{vram} + length;
    for (const ImageJumpTable& t : play_overlay_jump_tables()) {
        if (t.table >= vram && std::uint64_t{t.table} + 4ull * t.entries <= end) {
            out.push_back(t);
        }
    }
    return out;
}

void check_loaded_overlay_jump_tables(std::uint8_t* rdram, std::uint32_t rom, std::uint32_t vram,
                                      std::uint32_t length) {
    stop_on_broken_entry(rdram, loaded_overlay_jump_tables(rom, vram, length));
}

} // namespace tvn2

// The jump tables of the game's initialised data and their check at the game start.
#include "tvn2/jump_tables.h"

#include "tvn2/audio.h"
#include "tvn2/guest_abi.h"

#include "guestos/errors.h"

#include <array>
#include <cstdio>

namespace tvn2 {
namespace {

// The voice step's switch over the parameter-update types 0..16 (func_800286A0, followed by
// func_80028C18).
constexpr std::array<ImageJumpTable, 1> main_tables{{
    {audio::update_jump_table, 17, 0x800286A0u, 0x80028C18u, "func_800286A0"},
}};

} // namespace

std::span<const ImageJumpTable> main_segment_jump_tables() {
    return main_tables;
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
    const auto broken = find_broken_jump_table_entry(rdram, main_segment_jump_tables());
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

} // namespace tvn2

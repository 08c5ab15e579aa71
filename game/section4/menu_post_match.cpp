// Sub-overlay B: the post-match step's match-slot copy, which puts a set-up entry (or, in pair
// mode, a pair of entries) into the match slots before a match.
//
// The entry index is guest data: an index outside the 50 set-up entries copies an empty entry.
#include "menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t slot_appearance_words = 0x800A35B8u; // 4 s32 beside the participants
constexpr std::uint32_t option_byte = 0x800A4052u;
constexpr std::uint32_t match_option_byte = 0x8009B0C2u;

std::uint32_t entry_byte(const std::uint8_t* rdram, std::int32_t i, std::uint32_t field) {
    return i >= 0 && u32(i) < setup_entry_count ? lbu(rdram, setup_entry(i) + field) : 0u;
}

} // namespace

// Match slot copy (a0 entry index n): unless a two-entry series is on, entry n (pair mode:
// entries 2n and 2n + 1) goes into the match slots; in the series entry 1 moves the second side
// into slot 0. v0 = the option byte, also copied for the match.
// @size 0x268
void func_80123680(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r4));
    const std::uint32_t m = lhu(rdram, mode_half);
    const bool pairs = (m & pair_mode) != 0;
    if ((m & 0x1000u) == 0 || lh(rdram, member_count) != 2) {
        const std::int32_t first = pairs ? 2 * n : n;
        sw(rdram, slot_words_a, u32(entry_id(rdram, first)));
        sw(rdram, slot_appearance_words, entry_byte(rdram, first, entry::variant));
        if (pairs) {
            sw(rdram, slot_words_a + 4, u32(entry_id(rdram, first + 1)));
            sw(rdram, slot_appearance_words + 4, entry_byte(rdram, first + 1, entry::variant));
        } else {
            sw(rdram, slot_words_a + 4, 0);
        }
        sw(rdram, port_words, entry_byte(rdram, first, entry::byte3));
    } else if (n != 0) {
        const std::uint32_t from = pairs ? 8u : 4u;
        sw(rdram, slot_words_a, lw(rdram, slot_words_a + from));
        sw(rdram, slot_appearance_words, lw(rdram, slot_appearance_words + from));
        if (pairs) {
            sw(rdram, slot_words_a + 4, lw(rdram, slot_words_a + 12));
            sw(rdram, slot_appearance_words + 4, lw(rdram, slot_appearance_words + 12));
        }
        sw(rdram, port_words, lw(rdram, port_words + from));
    }
    const std::uint8_t option = lbu(rdram, option_byte);
    sb(rdram, match_option_byte, option);
    set_result32(ctx, option);
}

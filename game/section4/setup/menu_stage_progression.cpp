// Sub-overlay B: the stage progression of a set-up played in stages. From SetupStageWord and the
// members' stage bytes it starts the progression, picks the members of one stage level into the
// set-up entries, picks the two members of a level as the current pair, or closes the progression.
//
// The roster walks stop at the 16 members that MemberStageBytes and MemberIndexMap hold, however
// large SetupRosterCount is, so the bytes after them are never written.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Every member starts with this value. None of the levels picked below (2, 4, 6, 8, 10) equals it,
// and it lies above the 11 to 13 that closing rewrites.
constexpr std::uint8_t not_placed = 15;
constexpr std::uint8_t out_of_play = 14;

std::int32_t roster_in_use(const std::uint8_t* rdram) {
    // The count is read as signed, so a negative one becomes 0 and the walks simply do not run.
    return std::clamp<std::int32_t>(lh(rdram, fesave::roster_member_count), 0, s32(setup::member_count_max));
}
std::uint8_t stage_of(const std::uint8_t* rdram, std::int32_t i) {
    return lbu(rdram, fesave::member_stage_bytes + u32(i));
}
std::uint8_t map_of(const std::uint8_t* rdram, std::int32_t k) {
    return lbu(rdram, fesave::member_index_map + u32(k));
}

// Leaves code 0x40 in the stage word, so the next call of the step only sets the member count to
// 2. The pair is emptied to 0xFFFF, and members at 11 to 13 drop to 14 while all other stage bytes
// stay.
void close_progression(std::uint8_t* rdram) {
    sw(rdram, fesave::stage_word, 0x40);
    sh(rdram, frontend::shell::member_count, 2);
    sh(rdram, frontend::shell::pair_first, 0xFFFF);
    sh(rdram, frontend::shell::pair_second, 0xFFFF);
    for (std::int32_t i = 0; i < roster_in_use(rdram); ++i) {
        const std::uint8_t v = stage_of(rdram, i);
        if (v >= 11 && v <= 13) {
            sb(rdram, fesave::member_stage_bytes + u32(i), out_of_play);
        }
    }
}

void set_entry(std::uint8_t* rdram, GuestContext* ctx, std::int32_t e, std::uint32_t id, std::uint32_t byte) {
    call(rdram, ctx, func_8011D9B4, u32(e), id, byte);
}

} // namespace

// Stage progression: by the stage code in SetupStageWord's low 7 bits.
// @size 0x3D0
void func_80144420(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = lw(rdram, fesave::stage_word);
    // Bit 0x80 is a separate flag and must not reach the comparisons: word 0x92 gives code 0x12
    // with the order kept.
    const std::uint32_t code = word & 0x7Fu;
    const bool paired = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0;
    if (code == 0) {
        const std::int32_t n = members_in_use(rdram);
        for (std::int32_t i = 0; i < n; ++i) {
            sb(rdram, fesave::member_stage_bytes + u32(i), not_placed);
            sb(rdram, fesave::member_index_map + u32(i), static_cast<std::uint8_t>(i));
        }
        // In pair mode a member owns two entries, so 5 members clear 10, held to the size of the
        // entry table.
        const std::int32_t entries = std::min<std::int32_t>(paired ? 2 * n : n, s32(setup_entry_count));
        const std::uint32_t id = call(rdram, ctx, func_8000A270, 1);
        for (std::int32_t e = 0; e < entries; ++e) {
            call(rdram, ctx, func_8011D958, u32(e), id, 0);
        }
        return;
    }
    if (code == 0x40) {
        sh(rdram, frontend::shell::member_count, 2);
        return;
    }
    if (code == 0x11 || code == 0x13 || code == 0x15) {
        // Codes 0x11, 0x13 and 0x15 look for stage bytes 2, 6 and 10.
        const std::uint8_t v = static_cast<std::uint8_t>(2 * (code - 0x10));
        std::int32_t first = -1, second = -1;
        for (std::int32_t i = 0; i < roster_in_use(rdram); ++i) {
            if (stage_of(rdram, i) != v) {
                continue;
            }
            // The two lowest matching indices form the pair; the walk ends at the second.
            if (first >= 0) {
                second = i;
                break;
            }
            first = i;
        }
        // A member not found is stored as 0xFFFF. If either is missing, closing then overwrites
        // both halves, so no half pair remains.
        sh(rdram, frontend::shell::pair_first, static_cast<std::uint16_t>(first));
        sh(rdram, frontend::shell::pair_second, static_cast<std::uint16_t>(second));
        if (first >= 0 && second >= 0) {
            sh(rdram, frontend::shell::member_count, 2);
        } else {
            close_progression(rdram);
        }
        return;
    }
    // Codes 0x12 and 0x14 pick stage bytes 4 and 8; any other code that gets here takes the whole
    // roster and v goes unused.
    const bool all = code != 0x12 && code != 0x14;
    const std::uint8_t v = code == 0x12 ? 4 : 8;
    const bool keep_order = (word & 0x80u) != 0;
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < roster_in_use(rdram); ++i) {
        if (!all && stage_of(rdram, i) != v) {
            continue;
        }
        std::int32_t u = i;
        // With the order kept, a match only counts: the member comes from position k of the map.
        // Otherwise the map is rebuilt, so matches at 3 and 6 give map[0] = 3 and map[1] = 6.
        if (keep_order) {
            // Held to the last member so that a larger map byte cannot index past the member
            // records.
            u = std::min<std::int32_t>(map_of(rdram, k), s32(setup::member_count_max) - 1);
        } else {
            sb(rdram, fesave::member_index_map + u32(k), static_cast<std::uint8_t>(i));
        }
        const std::uint32_t r = setup::member_entry_copy + setup::member_entry_copy_bytes * u32(u);
        if (!paired) {
            set_entry(rdram, ctx, k, lhu(rdram, r + setup::member_entry::first_id),
                      lbu(rdram, r + setup::member_entry::first_byte));
        } else {
            // Pick k fills entries 2k and 2k + 1, so the third pick (k = 2) fills 4 and 5.
            set_entry(rdram, ctx, 2 * k, lhu(rdram, r + setup::member_entry::first_id),
                      lbu(rdram, r + setup::member_entry::first_byte));
            set_entry(rdram, ctx, 2 * k + 1, lhu(rdram, r + setup::member_entry::second_id),
                      lbu(rdram, r + setup::member_entry::second_byte));
        }
        ++k;
    }
    // Exactly two picks need no further pairing: the map's first two positions become the current
    // pair.
    if (k == 2) {
        sh(rdram, frontend::shell::pair_first, map_of(rdram, 0));
        sh(rdram, frontend::shell::pair_second, map_of(rdram, 1));
        sh(rdram, frontend::shell::member_count, 2);
    } else if (k > 0) {
        sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(k));
    } else {
        // Nothing was picked, because the roster is empty or no stage byte matched.
        close_progression(rdram);
    }
}

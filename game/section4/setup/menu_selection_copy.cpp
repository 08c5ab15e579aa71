// Sub-overlay B: what the set-up hands to the main segment before play. The copy of the current
// pair's entry ids into the match record, the test of a selection record's bytes that the
// dispatcher asks before a set-up is confirmed, and the choice of the SelectionRecord by the mode.
//
// A look-up that finds no row, or a row outside guest memory, leaves the SelectionRecord as it is.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// The match record the play mode reads the pair from.
constexpr std::uint32_t profile_types = setup::selection_match;           // 14 u8
constexpr std::uint32_t profile_records = setup::selection_match + 0x10u; // 15 u8 record numbers
constexpr std::uint32_t profile_count = 14u;

constexpr std::uint16_t single_bit = 0x0010u, group_bit = 0x0040u, compacted_bit = 0x1000u, looked_up_bit = 0x2000u;

void copy_record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number) {
    call(rdram, ctx, func_800F459C, number);
}

} // namespace

// Pair copy: the entry ids of the current pair (with two members, the first two participants) go
// into the match record; a pair that differs from the record's first id on both sides marks the
// change byte of the mode. v0 = 32.
// @size 0x124
void func_801467EC(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80158FBC, 0xFFFFFFFFu);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t first = 0, second = 0;
    if (lh(rdram, frontend::shell::member_count) == 2) {
        first = lw(rdram, play::slot_codes);
        second = lw(rdram, play::slot_codes + 4);
    } else {
        const std::int32_t scale = (mode & pair_mode) != 0 ? 2 : 1;
        first = u32(entry_id(rdram, scale * lh(rdram, frontend::shell::pair_first)));
        second = u32(entry_id(rdram, scale * lh(rdram, frontend::shell::pair_second)));
    }
    if (lhu(rdram, progress::side_a) == 0) {
        sh(rdram, progress::side_a, static_cast<std::uint16_t>(first));
        sh(rdram, progress::side_b, static_cast<std::uint16_t>(second));
    } else {
        sh(rdram, progress::side_b, static_cast<std::uint16_t>(first));
    }
    sh(rdram, frontend::shell::mode_half,
       static_cast<std::uint16_t>(lhu(rdram, frontend::shell::mode_half) & ~compacted_bit));
    const std::uint16_t a = lhu(rdram, progress::character);
    // Paired mode is bit 0x20 here as for the ids above (members owning entries 2k and 2k + 1):
    // the paired change byte for it, the single one for any other mode, a mode with neither bit
    // 0x10 nor 0x20 among them, whose ids were read as single entries.
    if (lhu(rdram, progress::side_a) != a && lhu(rdram, progress::side_b) != a) {
        sb(rdram, (mode & pair_mode) != 0 ? progress::paired_result : progress::results, 3);
    }
    call(rdram, ctx, func_80165EE0, 41);
    set_result32(ctx, 32);
}

// Selection test (a0 a selection record): v0 = -1 when its bytes form one of the two patterns that
// ask for a confirmation (the first only in single mode for a record of kind 1), else 0.
// @size 0xEC
void func_801493E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const auto b = [rdram, rec](std::uint32_t i) { return lbu(rdram, rec + i); };
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    set_result32(ctx, 0);
    if ((mode & single_bit) != 0 && b(0) == 1) {
        if (b(2) == 7 && b(5) == 1 && b(9) != 1 && b(14) == 4 && b(16) == 4) {
            set_result32(ctx, 0xFFFFFFFFu);
        }
        return;
    }
    const bool tail = (mode & group_bit) != 0 ? b(3) != 0 : b(1) == 12 && b(3) > 1;
    if (b(4) == 1 && b(5) == 1 && b(6) == 1 && b(9) != 1 && tail) {
        set_result32(ctx, 0xFFFFFFFFu);
    }
}

// Selection record by mode (a0 non-zero for the first-stage call of mode kind 1): the record the
// look-up names, a built-in record by the entry's profile, the saved set-up's or roster's
// selection, the entry's own bytes, or a fixed or user record.
// @size 0x1D8
void func_8014982C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t first_stage = reg32(ctx->r4);
    if ((lhu(rdram, frontend::shell::mode_half) & looked_up_bit) != 0) {
        const std::uint32_t row = call(rdram, ctx, func_801577C4);
        if (row != 0 && readable(row, 4)) {
            copy_record(rdram, ctx, (lbu(rdram, row + 3) & 0x0Fu) | 0x10u);
        }
        return;
    }
    const std::uint32_t entry =
        entry_list_bytes * u32(static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice)));
    bool saved_path = false;
    switch (lhu(rdram, frontend::shell::mode_half) & 0xFu) {
    case 1:
        if (first_stage == 0) {
            return;
        } else {
            const std::uint8_t type = lbu(rdram, frontend::shell::user_record_flags + entry);
            std::uint32_t k = 0;
            while (k < profile_count && lbu(rdram, profile_types + k) != type) {
                ++k;
            }
            copy_record(rdram, ctx, lbu(rdram, profile_records + k));
            saved_path = true;
        }
        break;
    case 4:
        call(rdram, ctx, func_800F82FC);
        saved_path = true;
        break;
    case 5:
        call(rdram, ctx, func_800F890C);
        saved_path = true;
        break;
    case 7: call(rdram, ctx, func_800FA540, lhu(rdram, frontend::shell::mode_half) & pair_mode); break;
    case 11:
        if (first_stage == 0) {
            call(rdram, ctx, func_80032220, selection_store + entry, fesave::selection_record,
                 setup::selection_record_bytes);
            break;
        }
        [[fallthrough]];
    default: {
        const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
        if ((mode & group_bit) != 0) {
            copy_record(rdram, ctx, 26);
        } else if ((mode & pair_mode) != 0) {
            copy_record(rdram, ctx, 25);
        } else if (lbu(rdram, setup::option_team) == 1) {
            copy_record(rdram, ctx, 23);
            copy_record(rdram, ctx, 24);
        } else {
            copy_record(rdram, ctx, 24);
            copy_record(rdram, ctx, 23);
        }
        break;
    }
    }
    if (saved_path && (lhu(rdram, frontend::shell::mode_half) & compacted_bit) != 0) {
        sb(rdram, fesave::selection_record + 1, 12);
        sb(rdram, fesave::selection_record + 3, 4);
    }
}

// Sub-overlay B: the unlock matches and the progression checks around them. An unlock flag of the
// UnlockMatchTable first asks for a match against a given opponent (and partner): its set-up
// replaces the participant slots and the set-up format; the table's entry of the opponent in slot
// 0 tells the set-up which selection to take. Also the occasion-6 test of a row-flag byte and the
// start of a new progression once its confirmation is answered.
//
// The table is game data: its walks stop at the terminator, at the end of readable guest memory
// or after 64 entries, and a flag that no entry names sets nothing up.
#include "../menu_internal.h"
#include "menu_progression_internal.h"

#include "tvn2/characters.h"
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

namespace um = pg::unlock_match;
constexpr std::uint16_t kind_pairs = 0x2020u, kind_singles = 0x2010u;
constexpr std::uint32_t unlock_event = 0x34u;
constexpr std::uint32_t new_progression = 0x638u;

void set_slot(std::uint8_t* rdram, std::uint32_t k, std::uint32_t code, std::uint32_t variant,
              std::uint32_t controller) {
    sw(rdram, play::slot_codes + 4u * k, code);
    sw(rdram, play::slot_variants + 4u * k, variant);
    sw(rdram, play::slot_controllers + 4u * k, controller);
}
// A participant slot and its participant image: code, variant (both tables) and controller.
void set_slot_and_image(std::uint8_t* rdram, std::uint32_t k, std::uint32_t code, std::uint8_t variant,
                        std::uint32_t controller) {
    set_slot(rdram, k, code, variant, controller);
    sh(rdram, tvn2::active_ids + 2u * k, static_cast<std::uint16_t>(code));
    sb(rdram, tvn2::active_variants + k, variant);
}

} // namespace

// v0 = the UnlockMatchTable entry whose opponent is the character of participant slot 0, 0 when
// the table has none.
void func_801577C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t i = index_of_code(rdram, ctx, lw(rdram, play::slot_codes));
    set_result32(ctx,
                 unlock_match_entry(rdram, [rdram, i](std::uint32_t e) { return lbu(rdram, e + um::opponent) == i; }));
}

// Sets up the unlock match of flag a0: the set-up format (kind nibble 1: pairs, the four-slot
// form), the player's character (and partner) against the entry's opponent (and partner), the
// rules, slots and match records, and the event that starts it. No result.
void func_8015782C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4) & 0xFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t e =
        unlock_match_entry(rdram, [rdram, flag](std::uint32_t at) { return lbu(rdram, at + um::flag) == flag; });
    if (e == 0) {
        return;
    }
    const std::uint16_t x = (lbu(rdram, e + um::kind) & 0xFu) == 1u ? kind_pairs : kind_singles;
    sh(rdram, tvn2::frontend::shell::mode_half,
       static_cast<std::uint16_t>((lhu(rdram, tvn2::frontend::shell::mode_half) & 0xFF0Fu) | x));
    const bool four = (lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0;
    const std::uint8_t own_variant = lbu(rdram, pg::character_byte) & 3u;
    if (call(rdram, ctx, func_8011BB50_s4) == 1) {
        if (four) {
            set_slot_and_image(rdram, 2, lhu(rdram, pg::character), own_variant, 1);
            set_slot_and_image(rdram, 3, lhu(rdram, pg::partner), lbu(rdram, pg::partner_byte) & 3u, 1);
        } else {
            set_slot_and_image(rdram, 1, lhu(rdram, pg::character), own_variant, 1);
        }
    } else {
        sw(rdram, play::slot_controllers + 4u, 1);
        if (code_of_index(rdram, ctx, lbu(rdram, e + um::partner)) == lw(rdram, play::slot_codes)) {
            const std::uint32_t code = lw(rdram, play::slot_codes);
            const std::uint8_t variant = lw(rdram, play::slot_variants) & 3u;
            sw(rdram, play::slot_codes + 4u, code);
            sh(rdram, tvn2::active_ids + 2u, static_cast<std::uint16_t>(code));
            sw(rdram, play::slot_variants + 4u, variant);
            sb(rdram, tvn2::active_variants + 1u, variant);
        }
    }
    set_slot(rdram, 0, code_of_index(rdram, ctx, lbu(rdram, e + um::opponent)), 0, 0);
    if (four) {
        set_slot(rdram, 1, code_of_index(rdram, ctx, lbu(rdram, e + um::partner)), 0, 0);
    }
    call(rdram, ctx, func_80149C04);
    call(rdram, ctx, func_8014B3C0, 0);
    call(rdram, ctx, func_8014C81C, 1);
    call(rdram, ctx, func_80165EE0, unlock_event);
}

// Starts a new progression: the ProgressRecord and the stage rows cleared and saved. v0 = the
// progression step's answer for the new start.
void func_80157EEC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80032540, pg::record, pg::record_bytes);
    call(rdram, ctx, func_80032540, tvn2::fesave::entry_records, pg::rows_bytes);
    call(rdram, ctx, func_800F9810, 0);
    set_result32(ctx, call(rdram, ctx, func_80158318, new_progression));
}

// The occasion-6 test of row-flag byte a0: v0 = a0 when the result flag, or the opponent slot,
// that its bits name is met, else 0.
void func_8015821C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t f = reg32(ctx->r4);
    const auto met = [rdram](std::uint32_t k) { return lbu(rdram, pg::results + k) == pg::result_met; };
    bool holds = false;
    if ((f & 3u) == 2u) {
        holds = met(2);
    } else if ((f & 8u) != 0) {
        holds = met(f & 1u);
    } else if ((f & 0x50u) == 0x40u) {
        holds = met(3u + (f & 1u));
    } else if ((f & 0x40u) != 0 || (f & 0x30u) == 0) {
        holds = false;
    } else {
        StackFrame frame(ctx, 0x18);
        const std::uint32_t c = index_of_code(rdram, ctx, lhu(rdram, pg::character));
        holds = c == lbu(rdram, pg::opponents - 1u + ((f >> 4) & 3u));
    }
    set_result32(ctx, holds ? f : 0u);
}

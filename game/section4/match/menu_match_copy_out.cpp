// Sub-overlay B: the copy-out of a set-up into the match words the 3D play overlay reads. The
// format and the computer-controlled slots give the mode word, the selection's rule bytes the
// rule word, and the section-4 byte tables the option-derived bytes. The option bytes' decision,
// stage and music choices follow in the shared tail, which the routine enters through a second
// entry point with the mode kind and a flag in registers.
#include "../menu_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Section-4 byte tables indexed by a selection byte.
// The option bytes the tail copies.
constexpr std::uint8_t random_music = 7;

std::uint8_t selection(const std::uint8_t* rdram, std::uint32_t i) {
    return lbu(rdram, fesave::selection_record + i);
}
// The byte of `table` that selection byte i indexes, stored at `to`.
void look_up(std::uint8_t* rdram, std::uint32_t to, std::uint32_t table, std::uint32_t i) {
    sb(rdram, to, lbu(rdram, table + selection(rdram, i)));
}
void add_rule(std::uint8_t* rdram, std::uint32_t bits) {
    sw(rdram, play::match_mode_word, lw(rdram, play::match_mode_word) | bits);
}
void add_flags(std::uint8_t* rdram, std::uint32_t bits) {
    sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | bits);
}
bool two_members(const std::uint8_t* rdram) {
    return lhu(rdram, frontend::shell::member_count) == 2;
}

// Enters the tail with the mode kind in a1 and the flag in v1.
void enter_tail(std::uint8_t* rdram, GuestContext* ctx, NativeFunction entry, std::uint32_t kind, bool flag) {
    ctx->r5 = kind;
    ctx->r3 = flag ? 1 : 0;
    entry(rdram, ctx);
}

} // namespace

// Composes the match words, the format and the option-derived bytes from the mode, the selection
// record, the slot controllers and the option bytes. No arguments, no result.
void func_8014BE08(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    sw(rdram, play::match_rule_word, 0);
    sw(rdram, play::match_mode_word, 0);

    if ((mode & 0x40u) != 0) {
        sw(rdram, play::match_format_word, 3);
        sw(rdram, play::match_rule_word, 0x400);
    } else if ((mode & 0x80u) != 0) {
        sw(rdram, play::match_format_word, 2);
        sw(rdram, play::match_rule_word, 0x10000);
    } else if ((mode & 0x20u) != 0) {
        sw(rdram, play::match_format_word, 1);
        sw(rdram, play::match_rule_word, 0x2C0);
        look_up(rdram, tvn2::play::wait_limit_setting, match::team_values, 0x0D);
        if (selection(rdram, 0x0D) == 7) {
            sw(rdram, play::match_mode_word, 0x40);
        }
    } else {
        sw(rdram, play::match_rule_word, 0x120);
        sw(rdram, play::match_format_word, 0);
        if (selection(rdram, 0x00) == 1) {
            sw(rdram, play::match_mode_word, selection(rdram, 0x13) == 0 ? 0x30000u : 0x10000u);
            look_up(rdram, tvn2::play::period_length_code, match::round_time_values, 0x02);
            look_up(rdram, tvn2::play::period_count_code, match::rule_12_values, 0x12);
            look_up(rdram, tvn2::play::points_deduction_on, match::rule_0e_values, 0x0E);
            look_up(rdram, tvn2::play::points_setting_1, match::rule_10_values, 0x10);
            look_up(rdram, tvn2::play::points_setting_0, match::rule_0f_values, 0x0F);
            look_up(rdram, tvn2::play::points_setting_2, match::rule_11_values, 0x11);
        } else if (selection(rdram, 0x0C) == 0) {
            sw(rdram, play::match_mode_word, 0x200);
        }
    }

    if (kind == 1) {
        add_flags(rdram, (mode & 0x40u) != 0 ? 0x1800u : 0x1000u);
    }
    if ((mode & 0x3000u) != 0 || (kind == 7 && (lw(rdram, fesave::stage_word) & 0x40u) == 0 && two_members(rdram))) {
        add_flags(rdram, 0x2000);
    }
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        if (s32(lw(rdram, play::slot_controllers + 4u * k)) <= 0) {
            add_flags(rdram, 1u << k);
        }
    }

    const std::pair<std::uint32_t, std::uint32_t> zero_bits[] = {
        {0x04, 0x20}, {0x06, 0x01}, {0x07, 0x02}, {0x05, 0x10}, {0x08, 0x08}, {0x0A, 0x2000}, {0x0B, 0x4000}};
    for (const auto& [i, bit] : zero_bits) {
        if (selection(rdram, i) == 0) {
            add_rule(rdram, bit);
        }
    }
    if (selection(rdram, 0x09) == 0) {
        add_rule(rdram, 0x800);
    } else if (selection(rdram, 0x09) == 1) {
        add_rule(rdram, 0x1800);
    }

    const std::uint8_t choice = selection(rdram, 0x03);
    if ((mode & 0x40u) != 0) {
        if (selection(rdram, 0x0C) == 0) {
            add_rule(rdram, 0x8000);
        }
        sb(rdram, tvn2::play::time_limit_code, 0);
        if (choice > 1) {
            enter_tail(rdram, ctx, func_8014C3F0, kind, false);
            return;
        }
        sb(rdram, tvn2::play::option_bytes, 0);
        add_rule(rdram, choice == 0 ? 0x400u : 0x100u);
    } else {
        look_up(rdram, tvn2::play::time_limit_code, match::rule_01_values, 0x01);
        if ((kind == 7 && (lw(rdram, play::match_rule_word) & 0x2000u) != 0) ||
            ((mode & 0x1000u) != 0 && two_members(rdram))) {
            sb(rdram, tvn2::play::option_bytes, 0);
            add_rule(rdram, 0x4000);
        } else if (choice == 0 || choice == 1) {
            sb(rdram, tvn2::play::option_bytes, choice == 1 ? 2 : 1);
        } else if (choice == 2 || choice == 3) {
            sb(rdram, tvn2::play::option_bytes, 0);
            add_rule(rdram, choice == 2 ? 0x4u : 0x100u);
        } else {
            enter_tail(rdram, ctx, func_8014C3F0, kind, false);
            return;
        }
    }
    enter_tail(rdram, ctx, func_8014C3FC, kind, kind != 1);
}

// Entry of the copy-out's tail for a decision choice it does not know (a1 = mode kind): the
// decision byte is cleared and the flag set for kinds other than 1 and 11.
void func_8014C3F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = reg32(ctx->r5);
    sb(rdram, tvn2::play::option_bytes, 0);
    enter_tail(rdram, ctx, func_8014C3FC, kind, kind != 1 && kind != 11);
}

// The copy-out's tail (a1 = mode kind, v1 = non-zero when the stage option is copied for kinds
// other than 11): the stage byte, then the music byte, 7 drawing a random 1..6.
void func_8014C3FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = reg32(ctx->r5);
    if (reg32(ctx->r3) != 0 && kind != 11) {
        sb(rdram, tvn2::play::match_type_byte, lbu(rdram, setup::option_stage));
    }
    const std::uint8_t b = lbu(rdram, setup::option_music);
    if (b == random_music) {
        sb(rdram, tvn2::play::default_music, static_cast<std::uint8_t>(call(rdram, ctx, func_80032050) % 6u + 1u));
    } else {
        sb(rdram, tvn2::play::default_music, b);
    }
}

// Sub-overlay B: the stage rows of the progression mode. A stage's row template lays out the ten
// SlotRowTable rows (a negative value leaves a row empty), ten fill passes draw their participants
// from the rankings, each row's participants are marked as the chosen character, its partner or an
// opponent slot's member, and one row becomes the set-up of the next match.
//
// The row number of the match set-up is held to the ten rows, and a pass that finds no row for the
// character fills none.
#include "../menu_internal.h"
#include "menu_progression_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t drawn_words = 4u;
constexpr std::uint32_t crowd_count = 0x19u, crowd_count_locked = 0x18u;
constexpr std::uint32_t scratch_row_bytes = (s12::row_bytes + 7u) & ~7u; // a row's copy in the frame

std::int16_t template_value(const std::uint8_t* rdram, std::uint32_t index) {
    return static_cast<std::int16_t>(lhu(rdram, s12::templates + 2u * index));
}
std::uint32_t stage_flags(const std::uint8_t* rdram) {
    return lw(rdram, pg::stage_flags + 4u * lbu(rdram, pg::stage));
}

} // namespace

// Marks each row's participants: 0x10 with the character's control byte for the chosen character,
// 0x20 with the partner's for the partner (low five bits only outside a pairs row), 0x40 for an
// opponent slot's member; a 25-participant row gets its participant list. No result.
void func_801548CC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint16_t chosen = lhu(rdram, pg::character);
    const std::uint16_t partner = lhu(rdram, pg::partner);
    for (std::uint32_t j = 0; j < s12::row_count; ++j) {
        const std::uint32_t row = tvn2::fesave::entry_records + s12::row_bytes * j;
        const std::uint32_t f = lbu(rdram, row + pg::row::flags);
        if ((f & 3u) == 2u) {
            call(rdram, ctx, func_80154184, row, 0);
            continue;
        }
        const std::int32_t s = s32((f >> 4) & 3u) - 1;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint16_t code = lhu(rdram, row + pg::row::codes + 2u * k);
            std::uint32_t mark = 0;
            if (code == chosen) {
                mark = 0x10u | lbu(rdram, pg::character_byte);
            } else if (code == partner) {
                mark = 0x20u | lbu(rdram, pg::partner_byte);
            }
            if ((f & 3u) != 1u) {
                mark &= 0x1Fu;
            }
            if (s >= 0) {
                const std::uint32_t i = index_of_code(rdram, ctx, code);
                if (i == lbu(rdram, pg::opponents + u32(s)) ||
                    (s >= 1 && i == lbu(rdram, pg::opponents + 2u + u32(s)))) {
                    mark |= 0x40u;
                }
            }
            sb(rdram, row + pg::row::controls + k, static_cast<std::uint8_t>(mark));
        }
    }
}

// Fills the participants of the ten rows from template values a0 .. a0 + 9 in ten passes: the
// opponent slots, the current match, the character's own row, the drawn groups and the partner's
// row. A bracket stage builds its eight rows instead. No result.
//
// The draws of passes 5-8 name the row itself and a third argument 1 for their first draw; the
// draw routine takes a destination and a group code only, and writes the drawn code (a pair's two
// codes) at the destination. The first draw is made into the row's first participant (+0x12),
// where a row's participants begin, and the 1 is not passed: the draw has nothing to read it as,
// and a destination of the row's first byte would put a code over its record kind and number.
// Likewise pass 3's row fill takes the row alone; its template value is not passed.
void func_80154A3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t base = reg32(ctx->r4);
    StackFrame frame(ctx, 0x38);
    for (std::uint32_t j = 0; j < s12::row_count; ++j) {
        const std::uint32_t row = tvn2::fesave::entry_records + s12::row_bytes * j;
        for (std::uint32_t k = 0; k < 4; ++k) {
            sh(rdram, row + pg::row::codes + 2u * k, 0);
            sb(rdram, row + pg::row::controls + k, 0);
        }
    }
    if ((lbu(rdram, tvn2::fesave::entry_records + pg::row::flags) & 0x40u) != 0) {
        call(rdram, ctx, func_801544B0, tvn2::fesave::entry_records, 0);
        return;
    }
    std::uint32_t done = 0;
    for (std::uint32_t p = 0; p < 10; ++p) {
        const std::uint32_t c = lbu(rdram, s12::pass_criteria + p);
        if (p == 4) {
            const std::uint32_t i = index_of_code(rdram, ctx, lhu(rdram, pg::character));
            if (i != 0 && !is_drawn(rdram, i)) {
                const std::int32_t r = s32(call(rdram, ctx, func_80153C80, done, s12::templates + 2u * base));
                if (r >= 0 && r < 10) {
                    done |= 1u << u32(r);
                }
            }
            continue;
        }
        for (std::uint32_t j = 0; j < s12::row_count; ++j) {
            const std::int16_t t = template_value(rdram, base + j);
            if ((done & (1u << j)) != 0 || t < 0) {
                continue;
            }
            const std::uint32_t row = tvn2::fesave::entry_records + s12::row_bytes * j;
            const std::uint32_t f = lbu(rdram, row + pg::row::flags);
            const std::uint32_t second = row + ((f & 3u) == 1u ? 0x16u : 0x14u);
            bool handled = false;
            if (p < 3) {
                if ((f & 0x78u) == c) {
                    call(rdram, ctx, func_80152FC0, row, u32(t));
                    handled = true;
                }
            } else if (p == 3) { // the row alone (see above)
                if ((f & 8u) != 0) {
                    call(rdram, ctx, func_80153670, row);
                    handled = true;
                }
            } else if (p == 5 || p == 6) { // first draws into the row's participants (see above)
                if ((f & 0x81u) == c) {
                    call(rdram, ctx, func_80152910, row + pg::row::codes, (f & 3u) == 1u ? 0xC0u : 0x50u);
                    call(rdram, ctx, func_80152910, second, u32(t));
                    handled = true;
                }
            } else if (p == 7 || p == 8) {
                if ((f & 0xDBu) == c) {
                    call(rdram, ctx, func_80152910, row + pg::row::codes, u32(t));
                    call(rdram, ctx, func_80152910, second, u32(t));
                    handled = true;
                }
            } else {
                sh(rdram, row + pg::row::codes, lhu(rdram, pg::partner));
                sh(rdram, row + pg::row::codes + 2u, lhu(rdram, pg::character));
                handled = true;
            }
            if (handled) {
                done |= 1u << j;
            }
        }
    }
}

// Lays out the ten rows of stage a0 from its template: each row's flags, or an empty row for a
// negative value; the drawn bits cleared. v0 = 10 x the template number.
void func_80154E88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t stage = reg32(ctx->r4) & 0xFFu;
    for (std::uint32_t k = 0; k < drawn_words; ++k) {
        sw(rdram, pg::singles_drawn + 4u * k, 0);
        sw(rdram, pg::pairs_drawn + 4u * k, 0);
    }
    const std::uint32_t field = (lw(rdram, pg::stage_flags + 4u * stage) >> 12) & 0xFu;
    const std::uint32_t g = field < 7 ? field : 7u + 3u * (field - 7u);
    for (std::uint32_t j = 0; j < s12::row_count; ++j) {
        const std::uint32_t row = tvn2::fesave::entry_records + s12::row_bytes * j;
        const std::int16_t v = template_value(rdram, 10u * g + j);
        if (v < 0) {
            sb(rdram, row + s12::row::mark, 0);
            sb(rdram, row + pg::row::flags, 0);
        } else {
            sb(rdram, row + pg::row::flags, lbu(rdram, tvn2::menu::setup::selection_match + (u32(v) & 0xFu)));
        }
    }
    set_result32(ctx, 10u * g);
}

// Makes row a0 & 0xF the set-up of the next match: the mode of its flags, its participants (a
// 25-participant row its crowd), the rules and slots, the player-controlled slots and the grade
// handed to play. v0 = 17, or the bracket set-up's answer for a bracket stage. A row number past
// the ten (10-15: the chosen row's -1 of a finished list) reads row 0, as every reader of a row
// outside the table does, and its crowd is built in a copy of row 0 on the stack, so the player's
// row 0 keeps what it holds.
void func_80154F7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t number = s32(reg32(ctx->r4) & 0xFu);
    StackFrame frame(ctx, 0x28 + scratch_row_bytes);
    std::uint32_t row = row_to_write(number);
    if (row == 0) {
        row = frame.at(0x28);
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(row), guestos::sign_extend_addr(row_of(number)),
                                     s12::row_bytes);
    }
    const std::uint32_t f = lbu(rdram, row + pg::row::flags);
    sw(rdram, frontend::shell::user_record_index, 0xFFFFFFFFu);
    sh(rdram, tvn2::frontend::shell::mode_half,
       static_cast<std::uint16_t>(lhu(rdram, s12::mode_table + 2u * (f & 7u)) | 1u));
    if ((f & 3u) == 2u) {
        sh(rdram, tvn2::play::match::group_sizes + 2u, 0);
        sb(rdram, tvn2::play::match::group_sizes + 1u, 0);
        sb(rdram, tvn2::play::match::group_sizes, 0);
        call(rdram, ctx, func_80154184, row, 1);
        const std::uint32_t n = lhu(rdram, s12::crowd_guest_code) == pg::crowd_guest ? crowd_count : crowd_count_locked;
        sw(rdram, setup_side_word, n);
        sh(rdram, fesave::roster_member_count, static_cast<std::uint16_t>(n));
        sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(n));
        for (std::uint32_t k = 0; k < 4; ++k) {
            call(rdram, ctx, func_8011D958, k, lhu(rdram, row + pg::row::codes + 2u * k),
                 lbu(rdram, row + pg::row::controls + k) & 3u);
        }
    } else if ((f & 0x40u) == 0) {
        sh(rdram, tvn2::frontend::shell::member_count, 2);
        if ((f & 0x30u) != 0) {
            sw(rdram, frontend::shell::user_record_index, ((f >> 4) & 3u) + 7u);
        }
    }
    call(rdram, ctx, func_8014982C, 1);
    const std::int16_t x = template_value(rdram, u32(s32(lbu(rdram, s12::template_byte)) + chosen_row(rdram)));
    if ((x & 0x700) != 0) {
        sb(rdram, tvn2::fesave::selection_record + 1u, lbu(rdram, s12::rule_bytes + ((u32(x) >> 8) & 7u)));
    }
    call(rdram, ctx, func_8014B3C0, 1);
    call(rdram, ctx, func_8014C81C, 1);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const bool player = (lbu(rdram, row + pg::row::controls + k) & 0x30u) != 0;
        sw(rdram, play::slot_controllers + 4u * k, player ? 1u : 0u);
    }
    std::uint32_t result = 17;
    if ((f & 0x40u) != 0) {
        result = call(rdram, ctx, func_80146340);
    }
    sb(rdram, tvn2::play::match_type_byte, lbu(rdram, s12::stage_grades + ((stage_flags(rdram) >> 18) & 3u)));
    set_result32(ctx, result);
}

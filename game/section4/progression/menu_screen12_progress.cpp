// Sub-overlay B: screen 12 in the progression mode (mode kind 1). The activation step turns the
// kind of an activated choice or slot node into the progression's steps: a new progression, the
// stage panel opened and closed, a stage laid out, played or finished, the unlock award and the
// hand-off to play. Also the two banner nodes with their stage choice, and screen 12's set-up on
// the way back from a match, which records the outcome and runs the unlock award.
//
// The banners' stage choices 0x617 and 0x618 take the banner and choice set of 0x616.
#include "../menu_internal.h"
#include "menu_progression_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_words.h"

#include <cstdint>
#include <utility>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Runs the progression as steps chosen by code: func_80158318 hands an activated node's kind to
// activate, which changes the panel, the rows and the stage and answers with a screen, or -1 for
// none. The steps share the stage byte, the start byte and the entry records. Code 0x619 lays a
// stage out and sets the start byte, 0x612 moves to the next stage and clears it, and both save
// after that change. func_80158FBC comes in after a match, records the outcome and may run 0x612
// itself, while func_8015803C swaps the two banners of the stage choice.
constexpr std::uint32_t finished_stage = 44u;
// Bits of a stage's flag word. flag_moves goes to func_80155D68 when a stage is finished,
// flag_award is tested on the stage moved to, and flag_open_award on a stage just laid out.
constexpr std::uint32_t flag_moves = 0x8000000u, flag_award = 0x2000000u, flag_open_award = 0x4000000u;
constexpr std::int32_t no_answer = -1;

// Indexes a table of 32-bit words by the stage byte as it stands now, so stage 3 reads the word at
// offset 12. Calls before and after a change of stage read different words.
std::uint32_t stage_flags(const std::uint8_t* rdram) {
    return lw(rdram, pg::stage_flags + 4u * lbu(rdram, pg::stage));
}
// The fallback travels as the fifth argument. As an unsigned word -1 becomes 0xFFFFFFFF, and the
// callers turn the answer back with s32.
std::uint32_t award(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2,
                    std::uint32_t a3, std::int32_t fallback) {
    return call5(rdram, ctx, func_80157A34, a0, a1, a2, a3, u32(fallback));
}
// The status node of screen 31 set for the character screens.
void open_character_screens(std::uint8_t* rdram) {
    const std::uint32_t s = status_node(rdram);
    set_node_u16(rdram, s, node::state, 8);
    set_node_flags(rdram, s, 0, node::skip_mask);
    sh(rdram, tvn2::menu::setup::slot_count, 2);
}
// The row list slid in with its first open row's choice set (a stage that is not a bracket).
void slide_row_list_in(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = n12(rdram, s12::row_list);
    // The form with a0 = 0 moves those of nodes 4-6 whose alpha is not zero, starting them at y =
    // -40.
    call(rdram, ctx, func_8014F748, 0, u32(-40));
    set_node_flags(rdram, list, 0x0008, 0);
    call(rdram, ctx, func_8014F748, list, 1);
    call(rdram, ctx, func_80155ACC);
}
// The edited byte holds the marker's place among the three visible rows, 0 to 2. With row 4 at the
// top, a marker on row 5 is stored as 1, while 0xFF means that no row is marked.
bool row_list_marked(const std::uint8_t* rdram) {
    return node_u8(rdram, n12(rdram, s12::row_list), node::edited) < 3;
}
// The selected row marked again after an activation that found no row to play. v0 = 12.
std::int32_t remark(std::uint8_t* rdram) {
    mark_chosen_row(rdram);
    pop_history(rdram);
    request_sound(rdram, sound::value);
    return s32(s12::screen);
}
std::int32_t activate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    const std::uint32_t here = current_id(rdram);
    // Read before the 0x6B00-0x6B02 cases write a new slot byte. Those cases take the slot from
    // their code, and this value serves 0x638.
    const std::int32_t slot = current_slot(rdram);
    switch (code) {
    case 0x610:
        open_character_screens(rdram);
        // With the character at zero, the slot node cases below come back to this step instead of
        // opening the panel.
        sw(rdram, pg::character, 0);
        return 19;
    case 0x611: {
        // Stage 43 still goes on to its rows, while 44 leaves here with the panel and the history
        // untouched.
        if (lbu(rdram, pg::stage) >= finished_stage) {
            open_character_screens(rdram);
            request_sound(rdram, sound::confirm);
            return 19;
        }
        // Stays -1 when the stage is not laid out or is no bracket, since those two paths remain
        // on this screen.
        std::int32_t r = no_answer;
        set_panel_state(rdram, s12::panel_open);
        call(rdram, ctx, func_8014FA6C, u32(-2));
        if (lbu(rdram, tvn2::progress_record::start_byte) == 0) {
            show_choice(rdram, 7, 0x02);
        } else if ((lbu(rdram, tvn2::fesave::entry_records + pg::row::flags) & 0x40u) == 0) {
            // Row 0's flags alone decide this for the whole stage: with bit 0x40 clear the row
            // list is used and the member count is fixed at 2.
            slide_row_list_in(rdram, ctx);
            sh(rdram, tvn2::frontend::shell::member_count, 2);
        } else {
            sh(rdram, tvn2::frontend::shell::member_count,
               static_cast<std::uint16_t>(call(rdram, ctx, func_801544B0, tvn2::fesave::entry_records, 1)));
            call(rdram, ctx, func_80145CF8);
            call(rdram, ctx, func_800F9CEC, u32(-1));
            // Without the series set-up bit, row 0 is opened directly and its answer is passed on.
            // With it, the member count chooses between screens 8 and 18.
            if ((lhu(rdram, tvn2::frontend::shell::mode_half) & series_setup) == 0) {
                r = s32(call(rdram, ctx, func_80154F7C, 0));
            } else {
                call(rdram, ctx, func_8014982C);
                // Read back from memory as a signed halfword after the calls above. A count of 3
                // answers 8, while a count of 2 is already a pair, so members 0 and 1 are set and
                // the answer is 18.
                if (static_cast<std::int16_t>(lhu(rdram, tvn2::frontend::shell::member_count)) > 2) {
                    r = 8;
                    call(rdram, ctx, func_80145CF8);
                    call(rdram, ctx, func_80146340);
                } else {
                    sh(rdram, tvn2::frontend::shell::pair_first, 0);
                    sh(rdram, tvn2::frontend::shell::pair_second, 1);
                    call(rdram, ctx, func_8014B3C0, 0);
                    call(rdram, ctx, func_8014C81C, 1);
                    call(rdram, ctx, func_8014AFBC, 1);
                    r = 18;
                }
            }
        }
        clear_history(rdram);
        request_sound(rdram, sound::confirm);
        return r;
    }
    case 0x612: {
        // Must come before the stage byte moves, because stage_flags looks the word up by that
        // byte and the finished stage's flag is wanted here.
        call(rdram, ctx, func_80155D68, stage_flags(rdram) & flag_moves);
        sb(rdram, pg::previous_stage, lbu(rdram, pg::stage));
        sb(rdram, pg::stage, static_cast<std::uint8_t>(call(rdram, ctx, func_80157F30)));
        // Cleared before the save, so that the stored progression has the new stage as not yet
        // laid out. Code 0x611 and func_80158FBC both branch on this byte.
        sb(rdram, tvn2::progress_record::start_byte, 0);
        call(rdram, ctx, func_800F9810, 0);
        call_vram(rdram, ctx, commands::settings_store); // the shell's save (another overlay)
        call(rdram, ctx, func_8014F748, n12(rdram, s12::row_list), 0);
        call(rdram, ctx, func_8015803C, u32(-1));
        show_stage_choice(rdram);
        // The stage byte has moved by now, so this tests the new stage's word. When the flag is
        // set the award gets 5 and the stage number, otherwise 9 and 0.
        const bool awarded = (stage_flags(rdram) & flag_award) != 0;
        const std::int32_t r =
            s32(award(rdram, ctx, 2, awarded ? 5u : 9u, here, awarded ? lbu(rdram, pg::stage) : 0u, no_answer));
        clear_history(rdram);
        request_sound(rdram, sound::start);
        return r;
    }
    case 0x613:
    case 0x614: return no_answer;
    case 0x615:
    case 0x616:
    case 0x617:
    case 0x618:
        // The code is passed through unchanged. func_8015803C singles out 0x615 and treats the
        // other three alike.
        call(rdram, ctx, func_8015803C, code);
        pop_history(rdram);
        request_sound(rdram, sound::start);
        return no_answer;
    case 0x619:
    case 0x637: {
        set_panel_state(rdram, s12::panel_open);
        set_node_flags(rdram, status_node(rdram), node::fade_out, 0);
        // Stage 0 is raised to 1 before the template lookup and the save, which both come after
        // this.
        if (lbu(rdram, pg::stage) == 0) {
            sb(rdram, pg::stage, 1);
        }
        // The old rows are wiped before the template is worked out and the new ones laid down, so
        // nothing of the previous stage stays behind.
        call(rdram, ctx, func_80032540, tvn2::fesave::entry_records, s12::rows_bytes);
        sb(rdram, s12::template_byte,
           static_cast<std::uint8_t>(call(rdram, ctx, func_80154E88, lbu(rdram, pg::stage), 0)));
        call(rdram, ctx, func_80154A3C, lbu(rdram, s12::template_byte));
        // Set after the rows are laid out and before the save, so a stored start byte of 1 goes
        // with a stage that has its rows.
        sb(rdram, tvn2::progress_record::start_byte, 1);
        call(rdram, ctx, func_800F9810, 0);
        call_vram(rdram, ctx, commands::settings_store); // the shell's save (another overlay)
        call(rdram, ctx, func_801548CC, lbu(rdram, s12::template_byte));
        call(rdram, ctx, func_8014FA6C, 0);
        std::int32_t r;
        if ((lbu(rdram, tvn2::fesave::entry_records + pg::row::flags) & 0x40u) == 0) {
            slide_row_list_in(rdram, ctx);
            r = s32(current_id(rdram));
            sh(rdram, tvn2::frontend::shell::member_count, 2);
        } else {
            sh(rdram, tvn2::frontend::shell::member_count,
               static_cast<std::uint16_t>(call(rdram, ctx, func_801544B0, tvn2::fesave::entry_records, 1)));
            call(rdram, ctx, func_80145CF8);
            call(rdram, ctx, func_800F9810, 0);
            r = s32(call(rdram, ctx, func_80154F7C, 0));
        }
        // Tests the stage just opened. The screen found so far goes in as the fallback, and the
        // award's answer then takes its place.
        if ((stage_flags(rdram) & flag_open_award) != 0) {
            r = s32(award(rdram, ctx, 1, 5, here, lbu(rdram, pg::stage), r));
        }
        clear_history(rdram);
        request_sound(rdram, sound::start);
        return r;
    }
    case 0x61A:
    case 0x61B:
        if (!row_list_marked(rdram)) {
            return remark(rdram);
        }
        request_sound(rdram, sound::confirm);
        return s32(call(rdram, ctx, func_80154F7C, u32(chosen_row(rdram))));
    case 0x61C: {
        if (!row_list_marked(rdram)) {
            return remark(rdram);
        }
        // Bit 0x10 is added above the row index, so row 3 is passed as 0x13. The answer is
        // dropped, because the next calls decide where to go.
        call(rdram, ctx, func_80154F7C, u32(chosen_row(rdram)) | 0x10u);
        call(rdram, ctx, func_8014CD98, 0);
        // A non-zero answer sends the match to screen 18 with the simulated bit set. Zero means
        // that the outcome is taken from func_8014E994 and recorded here, without leaving for a
        // match.
        if (call(rdram, ctx, func_8014EAD8) != 0) {
            sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | play::match::type_bit::simulated);
            request_sound(rdram, sound::confirm);
            return 18;
        }
        call(rdram, ctx, func_80155710, call(rdram, ctx, func_8014E994));
        // Read after the outcome is recorded. A row whose condition is met passes its flags to the
        // award with 6, any other passes 9 and 0.
        const std::uint32_t f = lbu(rdram, row_of(chosen_row(rdram)) + pg::row::flags);
        const std::int32_t r = row_condition_met(rdram, ctx, f) ? s32(award(rdram, ctx, 0, 6, here, f, 12))
                                                                : s32(award(rdram, ctx, 0, 9, here, 0, 12));
        call(rdram, ctx, func_80155ACC);
        clear_history(rdram);
        request_sound(rdram, sound::confirm);
        return r;
    }
    case 0x636: {
        const std::uint32_t x = index_of_code(rdram, ctx, lhu(rdram, pg::character));
        const std::uint8_t o = lbu(rdram, pg::opponents);
        // True when the three opponent bytes all equal the character's index: index 5 with 5, 5, 5
        // passes, and with 5, 5, 6 fails.
        const bool all = x == o && lbu(rdram, pg::opponents + 1u) == o && lbu(rdram, pg::opponents + 2u) == o;
        const std::int32_t r =
            all ? s32(award(rdram, ctx, 3, 7, 0x21, 0, no_answer)) : s32(award(rdram, ctx, 3, 8, 1, 0, no_answer));
        clear_history(rdram);
        request_sound(rdram, sound::start);
        return r;
    }
    case 0x638:
        call(rdram, ctx, func_8014F858, u32(slot), 0);
        // The shown nodes among 4-6 start from the height of the slot node that was opened.
        call(rdram, ctx, func_8014F748, 0, u32(s32(resource_y(rdram, n12(rdram, s12::first_slot_node + slot)))));
        set_panel_state(rdram, s12::panel_slots);
        show_choice(rdram, 0, 0);
        set_focus12(rdram, slot + s12::first_slot_node);
        pop_history(rdram);
        request_sound(rdram, sound::back);
        return no_answer;
    case 0x6B00:
    case 0x6B01:
    case 0x6B02: {
        // The case labels limit the code to 0x6B00-0x6B02, so the low two bits give slot 0, 1 or
        // 2.
        sb(rdram, tvn2::fesave::selected_slot, static_cast<std::uint8_t>(code & 3u));
        if (lhu(rdram, pg::character) == 0) {
            // The slot byte is already stored at this point. The nested call runs the 0x610 case
            // and answers 19.
            return s32(call(rdram, ctx, func_80158318, 0x610));
        }
        if (panel_state(rdram) == s12::panel_chosen) {
            show_stage_choice(rdram);
        } else {
            set_panel_state(rdram, s12::panel_open);
            std::uint32_t a = lbu(rdram, pg::stage);
            // With row 0 already marked, the template is looked up for the stage before the
            // current one: stage 7 asks for 6.
            if (lbu(rdram, tvn2::fesave::entry_records + s12::row::mark) != 0) {
                a -= 1;
            }
            sb(rdram, s12::template_byte, static_cast<std::uint8_t>(call(rdram, ctx, func_80154E88, a, 1)));
            call(rdram, ctx, func_801548CC, lbu(rdram, s12::template_byte));
            show_choice(rdram, 3, 0x01);
        }
        call(rdram, ctx, func_8014F858, code & 3u, 1);
        set_focus12(rdram, s12::first_choice);
        call(rdram, ctx, func_8015803C, u32(-1));
        return s32(s12::screen);
    }
    default: return no_answer;
    }
}

} // namespace

// The banners 5 and 6 and the stage choice: a0 = -1 shows the first banner, 0x615 switches to the
// second stage choice, 0x616 (0x617, 0x618) back to the first. No result.
void func_8015803C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    std::uint32_t fresh = n12(rdram, s12::banner_a), old = n12(rdram, s12::banner_b);
    std::uint16_t kind = s12::banner_kind;
    std::uint32_t shape = s12::banner_shape_first;
    // The low seven bits are the choice set's number and the higher ones travel along as flags, so
    // 0x207 shows set 7 and 0x209 set 9.
    std::uint16_t set = 0x207;
    if (a0 >= 0) {
        // When the first banner is already on, the two change roles, so the one coming in is the
        // one that was off. With a negative a0 the first banner is used regardless.
        if ((node_u16(rdram, fresh, node::flags) & node::off) == 0) {
            std::swap(fresh, old);
        }
        if (a0 == 0x615) {
            kind = static_cast<std::uint16_t>(s12::banner_kind + 1);
            shape = s12::banner_shape_first + 1;
            set = 0x209;
        }
    }
    // A zero node would select the other form of func_8014F748, which moves nodes 4-6, so an
    // absent banner must not reach the call.
    if (fresh != 0) {
        call(rdram, ctx, func_8014F748, fresh, 1);
        sh(rdram, fresh + node::kind, kind);
        sw(rdram, fresh + node::shape, node_shape_table + node_shape_bytes * shape);
    }
    // The choice set is left alone here, since the callers that pass -1 show their own.
    if (a0 < 0) {
        set_node_flags(rdram, old, node::off, 0);
        return;
    }
    if (old != 0) {
        call(rdram, ctx, func_8014F748, old, 0);
    }
    // Bit 0x800 is carried over from the current choice and moves on to the next set: 0x207
    // becomes 0xA08, set 8, and 0x209 becomes 0xA0A, set 10.
    if ((lhu(rdram, s12::choice_half) & 0x800u) != 0) {
        set = static_cast<std::uint16_t>((set | 0x800u) + 1u);
    }
    const std::uint32_t k = set & 0x7Fu;
    if ((set & 0x80u) == 0) {
        show_choice_set(rdram, k, set);
    } else {
        show_choice_set(rdram, k, set, s12::choice_sets_8, 8, 20); // screen 8's choice nodes 20-22
    }
}

// Screen 12's activation step in the progression mode: a0 = the activated node's kind (the choice
// codes 0x610-0x638, the slot nodes 0x6B00-0x6B02). v0 = the answer for the dispatcher: -1 none,
// 8, 12, 18, 19, 32 or a called step's screen.
void func_80158318(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    StackFrame frame(ctx, 0x30);
    set_result32(ctx, u32(activate(rdram, ctx, code)));
}

// Screen 12 set up on entry in the progression mode, a0 = the outcome word (negative: the set-up
// only; 0: no match; positive: the outcome to record). v0 = 12 or the unlock award's answer.
void func_80158FBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    // Steps such as 0x612 can answer -1 for no change of screen. On this path that must become 12,
    // because the caller needs a screen.
    const auto answer = [ctx](std::int32_t s) { set_result32(ctx, u32(s < 0 ? s32(s12::screen) : s)); };
    set_panel_state(rdram, s12::panel_open);
    for (std::int32_t k = 0; k <= 3; ++k) {
        set_node_flags(rdram, n12(rdram, k), node::off, 0);
    }
    set_node_flags(rdram, n12(rdram, s12::row_list), 0, node::skip_mask);
    set_node_flags(rdram, n12(rdram, s12::banner_a), node::off, 0);
    set_node_flags(rdram, n12(rdram, s12::banner_b), node::off, 0);
    call(rdram, ctx, func_8014F858, u32(current_slot(rdram)), u32(-1));
    std::int32_t s = s32(s12::screen);
    // No stage is laid out, so there is no row to record an outcome in. The outcome word is
    // ignored and the stage choice is shown.
    if (lbu(rdram, tvn2::progress_record::start_byte) == 0) {
        call(rdram, ctx, func_8014F748, n12(rdram, s12::row_list), 0);
        call(rdram, ctx, func_8015803C, u32(-1));
        show_stage_choice(rdram);
        set_focus12(rdram, s12::first_choice);
        if ((lhu(rdram, tvn2::frontend::shell::mode_half) & s12::unlock_match_on) != 0) {
            s = s32(award(rdram, ctx, 0, 9, s12::screen, 0, 12));
        }
        answer(s);
        return;
    }
    set_focus12(rdram, s12::first_choice);
    if (a0 < 0) {
        answer(s);
        return;
    }
    if (a0 > 0) {
        call(rdram, ctx, func_80155710, u32(a0));
        const std::uint32_t f = lbu(rdram, row_of(chosen_row(rdram)) + pg::row::flags);
        // Tested after func_80155710 has recorded the outcome. A met condition wins over the
        // general award, which needs bits 0x40 and 0x80 both clear: an outcome of 0x40 without the
        // condition runs no award.
        if (row_condition_met(rdram, ctx, f)) {
            s = s32(award(rdram, ctx, 0, 6, s12::screen, f, 12));
        } else if ((a0 & 0xC0) == 0) {
            s = s32(award(rdram, ctx, 0, 9, s12::screen, 0, 12));
        }
        // Bit 0x80 ends the set-up here, without the row's choice set. An outcome of 0x80 also
        // moves to the next stage through 0x612, whose answer replaces the award's, while 0x180
        // keeps the present stage.
        if ((a0 & 0x80) != 0) {
            if ((a0 & 0x100) == 0) {
                s = s32(call(rdram, ctx, func_80158318, 0x612));
            }
            answer(s);
            return;
        }
    }
    call(rdram, ctx, func_80155ACC);
    if (s < 0) {
        s = s32(s12::screen);
    }
    // After a simulated match the focus moves on to the second choice, provided that node exists
    // and its low four flag bits are clear. Otherwise the first choice set above keeps it.
    const std::uint32_t choice = n12(rdram, s12::first_choice + 1);
    if ((lw(rdram, play::match_rule_word) & play::match::type_bit::simulated) != 0 && choice != 0 &&
        (node_u16(rdram, choice, node::flags) & 0xFu) == 0) {
        set_focus12(rdram, s12::first_choice + 1);
    }
    answer(s);
}

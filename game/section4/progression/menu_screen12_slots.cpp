// Sub-overlay B: screen 12 in the save-slot mode (mode kind 11) and its frame step. The activation
// step opens and closes a slot, its row list and its course, plays a row, finishes the course with
// the unlock award, asks for and runs the erase, and hands the slot's values to the message step;
// a row's set-up is loaded for the set-up screens and stored back into the row. The frame step
// moves the row list's marker and the focus with the D-pad. Command 0x407 enters the progression
// mode on slot 0.
//
// A slot node whose kind names no slot 0-2 opens nothing, a slot byte outside 0-2 writes no
// summary and no save (its reads take slot 0), and the grade byte is held to the grade table's
// five entries where it indexes it.
#include "../menu_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Drives the save-slot screen from two sides: func_801504B4 passes an activated node's kind to
// activate, and func_8015137C moves the marker and the focus with the D-pad each frame. Both work
// on the panel state, the chosen row, and the row list's kind and edited fields, which hold the
// first visible row and the marker's place. A row goes out to the set-up screens through
// func_801516A8 and comes back through func_80151840. The panel state must be set before
// func_8014FA6C runs, because its row count depends on it.
constexpr std::uint32_t erase_question = 0x407u;
constexpr std::uint16_t saves_mode = 0x000Bu;
constexpr std::uint16_t list_scroll_sound = 0x409u;

std::uint32_t slot_node(const std::uint8_t* rdram, std::int32_t slot) {
    return n12(rdram, s12::first_slot_node + slot);
}
// An absent node is 0 and is passed over, so callers can hand in a looked-up node without a test.
void set_depth(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t x, std::int32_t delta) {
    if (x != 0) {
        call(rdram, ctx, func_8011A2E0, x, u32(delta));
    }
}
std::int32_t remark(std::uint8_t* rdram) {
    mark_chosen_row(rdram);
    pop_history(rdram);
    request_sound(rdram, sound::value);
    return s32(s12::screen);
}
// open_slot stores 0xFF in this byte, so playing a row before one has been marked ends in remark
// instead.
bool row_list_marked(const std::uint8_t* rdram) {
    return node_u8(rdram, n12(rdram, s12::row_list), node::edited) < 3;
}

// Code 0x638: one step back by the panel state.
void step_back(std::uint8_t* rdram, GuestContext* ctx, std::int32_t slot, std::uint32_t sum) {
    const std::uint32_t list = n12(rdram, s12::row_list);
    const std::uint16_t p = panel_state(rdram);
    if (p == s12::panel_slots) {
        for (std::int32_t i = 0; i < 3; ++i) {
            set_depth(rdram, ctx, slot_node(rdram, i), 0);
            set_node_flags(rdram, slot_node(rdram, i), 0, node::fade_out);
        }
        // Brings nodes 0-3 back round the slot node with the slow motion style. The chosen-panel
        // branch below uses 0, the fast form.
        call(rdram, ctx, func_80150234, slot_node(rdram, slot), 1);
        // Loads the summary from the save again, so changes that were not stored are dropped, such
        // as the starting points written by code -0x5110.
        call(rdram, ctx, func_800F9564, u32(slot), sum);
        show_choice(rdram, 0, 0);
        set_focus12(rdram, slot + s12::first_slot_node);
    } else if (p == s12::panel_chosen) {
        const std::uint32_t k = slot_node(rdram, slot);
        call(rdram, ctx, func_8014F748, k, 1);
        // Set after the slide, whose fast form writes alpha 0xFF and clears the skip bits.
        set_node_flags(rdram, k, node::fade_out, 0);
        call(rdram, ctx, func_80150234, k, 0);
        set_panel_state(rdram, s12::panel_slots);
        set_node_flags(rdram, list, node::fade_out, 0);
        show_choice(rdram, 6, 0x05);
        set_focus12(rdram, 0);
    } else {
        call(rdram, ctx, func_8014F858, u32(slot), 0);
        if (list != 0) {
            // The list leaves from the height of the slot node that comes back in its place.
            swf(rdram, list + node::y, static_cast<float>(resource_y(rdram, slot_node(rdram, slot))));
            set_motion_style(rdram, list, style_slow);
            // Replaces bits 0x10 to 0x80 with 0x30 and keeps the rest: 0x0058 becomes 0x0038.
            sh(rdram, list + node::flags,
               static_cast<std::uint16_t>((lhu(rdram, list + node::flags) & 0xFF0Fu) | 0x30u));
        }
        set_panel_state(rdram, s12::panel_slots);
        show_choice(rdram, 0, 0);
        set_focus12(rdram, slot + s12::first_slot_node);
    }
    request_sound(rdram, sound::back);
    pop_history(rdram);
}

// Code 0x637: the selected slot's row list opened for a new course.
void open_row_list(std::uint8_t* rdram, GuestContext* ctx, std::int32_t slot) {
    const std::uint32_t k = slot_node(rdram, slot);
    if (k != 0) {
        reset_motion(rdram, k, style_slow, 0x10);
        set_depth(rdram, ctx, k, 0);
        set_node_flags(rdram, k, 0, node::fade_out);
        // Nodes 0-3 are placed from the slot node's position, so an absent slot node leaves them
        // where they are.
        call(rdram, ctx, func_80150234, k, 1);
    }
    const std::uint32_t list = n12(rdram, s12::row_list);
    if (list != 0) {
        set_node_flags(rdram, list, 0, node::skip_mask);
        swf(rdram, list + node::x, static_cast<float>(resource_x(rdram, list)));
        swf(rdram, list + node::y, static_cast<float>(resource_y(rdram, list)));
        set_node_flags(rdram, list, 0, 0x0008);
    }
    set_focus12(rdram, s12::row_list);
    // Set before the row is chosen, because func_8014FA6C steps back by one while the panel is
    // open. Here three used rows answer 3, the empty row after them, and so 0 means that no row is
    // used.
    set_panel_state(rdram, s12::panel_chosen);
    if (call(rdram, ctx, func_8014FA6C, u32(-1)) == 0) {
        show_choice(rdram, 4, 0x01);
    } else {
        show_choice(rdram, 5, 0x05);
    }
    pop_history(rdram);
    request_sound(rdram, sound::confirm);
}

// A slot node: the slot's summary and rows loaded, an empty slot's view or the stored slot opened.
void open_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t focused) {
    // The slot comes from the node's own byte and not from the activation code. Read as signed,
    // 0xFF becomes -1 and the step ends with no slot byte written, no sound and no change to the
    // history.
    const std::int32_t slot = static_cast<std::int8_t>(node_u8(rdram, focused, node::variant));
    if (slot < 0 || slot > 2) {
        return;
    }
    sb(rdram, tvn2::fesave::selected_slot, static_cast<std::uint8_t>(slot));
    const std::uint32_t sum = summary_of(slot);
    // Loaded before the used byte is tested, so the save decides which view opens.
    call(rdram, ctx, func_800F9564, u32(slot), sum);
    if (lbu(rdram, sum + s12::summary::used) == 0) {
        if (focused != 0) {
            call(rdram, ctx, func_80150234, focused, 0);
        }
        for (std::int32_t i = 0; i < 3; ++i) {
            set_depth(rdram, ctx, slot_node(rdram, i), 1);
            set_node_flags(rdram, slot_node(rdram, i), node::fade_out, 0);
        }
        // The panel state is not changed for an empty slot. Coming from the slot row, 0x638
        // therefore takes step_back's first branch.
        show_choice(rdram, 4, 0x01);
        set_focus12(rdram, 0);
    } else {
        // With the panel open, func_8014FA6C takes the last used row as the end of the list: four
        // used rows give 3 as the last index.
        set_panel_state(rdram, s12::panel_open);
        call(rdram, ctx, func_8014F858, u32(slot), 1);
        const std::int32_t r = s32(call(rdram, ctx, func_8014FA6C, u32(-2)));
        // When every used row is marked, func_8014FA6C falls back to the last one. Its mark is
        // then non-zero, and set 2 is shown instead of set 1.
        show_choice(rdram, lbu(rdram, row_of(r) + s12::row::mark) == 0 ? 1u : 2u, 0x01);
        const std::uint32_t list = n12(rdram, s12::row_list);
        if (list != 0) {
            // Takes away the marker that func_8014FA6C has just placed. The row it chose served to
            // pick the choice set, and the chosen row is set to 0xFF below to match.
            sb(rdram, list + node::edited, 0xFF);
            sb(rdram, list + node::alpha, 0xFF);
            set_node_flags(rdram, list, 0, node::skip_mask);
            reset_motion(rdram, list, style_fast, 0x50);
            swf(rdram, list + node::y, static_cast<float>(resource_y(rdram, slot_node(rdram, slot))));
        }
        sb(rdram, tvn2::frontend::shell::user_record_choice, 0xFF);
        set_focus12(rdram, s12::first_choice);
    }
    request_sound(rdram, sound::confirm);
    pop_history(rdram);
}

// The code is signed because command 0x416 passes -0x5110, which has its own case beside 0x5110.
std::int32_t activate(std::uint8_t* rdram, GuestContext* ctx, std::int32_t code) {
    const std::int32_t slot = std::clamp(current_slot(rdram), 0, 2);
    // False when the clamp had to change the slot. store_slot and the points written by -0x5110
    // then do nothing, while reads go to the clamped slot.
    const bool known = slot == current_slot(rdram);
    const std::uint32_t sum = summary_of(slot);
    const auto store_slot = [&] {
        if (known) {
            call(rdram, ctx, func_800F92AC, u32(slot), sum);
        }
    };
    switch (code) {
    case 0x636: {
        const std::uint32_t g = grade_entry(rdram, sum);
        const std::uint16_t p = lhu(rdram, sum + s12::summary::points);
        std::uint32_t level = 0;
        // Counts thresholds from the first and stops at one that is not reached, so they have to
        // rise. With thresholds of 100, 200, 300 and 400, 250 points give level 2 and the award
        // gets 4; the highest argument is 8.
        while (level < 4 && p >= lhu(rdram, g + s12::grade::thresholds + 2u * level)) {
            ++level;
        }
        const std::int32_t r = s32(call5(rdram, ctx, func_80157A34, 3, 4, 1, 2u * level, s12::screen));
        clear_history(rdram);
        request_sound(rdram, sound::confirm);
        return r;
    }
    case 0x619: {
        // Needed before func_8014FCB4. With three rows used and marked and the panel not open, the
        // empty row 3 would count as the first open row, and the finished list would not appear.
        set_panel_state(rdram, s12::panel_open);
        store_slot();
        call(rdram, ctx, func_8014FCB4);
        const std::int32_t r = s32(call5(rdram, ctx, func_80157A34, 1, 3, s12::screen, 0, s12::screen));
        clear_history(rdram);
        request_sound(rdram, sound::start);
        return r;
    }
    case 0x610:
        show_choice(rdram, 4, 0x01);
        for (std::int32_t r = 0; r < 10; ++r) {
            // Clears the mark alone. The participants and the set-up stay, so the same rows can be
            // played again.
            sb(rdram, row_of(r) + s12::row::mark, 0);
        }
        set_panel_state(rdram, s12::panel_chosen);
        call(rdram, ctx, func_8014FA6C, 0);
        show_choice(rdram, 5, 0x05);
        pop_history(rdram);
        request_sound(rdram, sound::confirm);
        return s32(s12::screen);
    case 0x611:
        // Has to come first, because func_8014FCB4 sets this bit again when it finds every row
        // played.
        set_node_flags(rdram, n12(rdram, s12::row_list), 0, 0x0008);
        call(rdram, ctx, func_8014FCB4);
        clear_history(rdram);
        request_sound(rdram, sound::confirm);
        return s32(s12::screen);
    case -0x5110:
        if (known) {
            // Changes the summary in memory without saving it. Code 0x619 stores the slot later.
            sh(rdram, sum + s12::summary::points, lhu(rdram, grade_entry(rdram, sum) + s12::grade::start));
        }
        call(rdram, ctx, func_801500EC);
        return back_code;
    case 0x61A:
    case 0x61B:
        if (!row_list_marked(rdram)) {
            return remark(rdram);
        }
        request_sound(rdram, sound::confirm);
        return s32(call(rdram, ctx, func_801516A8, u32(chosen_row(rdram))));
    case 0x61C: {
        if (!row_list_marked(rdram)) {
            return remark(rdram);
        }
        // Loads the row's set-up for the calls that follow. Its screen answer is dropped, since
        // the match is either simulated or settled here.
        call(rdram, ctx, func_801516A8, u32(chosen_row(rdram)));
        call(rdram, ctx, func_8014CD98, 0);
        // Non-zero sends the match to screen 18, with the controller words of all match slots
        // zeroed first. Zero settles the row at once with the outcome from func_8014E994.
        if (call(rdram, ctx, func_8014EAD8) != 0) {
            for (std::uint32_t k = 0; k < play::match_slots; ++k) {
                sw(rdram, play::slot_controllers + 4u * k, 0);
            }
            sh(rdram, screen18_selected, 0);
            sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | play::match::type_bit::simulated);
            request_sound(rdram, sound::confirm);
            return 18;
        }
        // The row is stamped, then the slot saved, then the award run, in the same order as
        // func_8014FE88. The next open row is looked up after that, with the stamp in place.
        stamp_row(rdram, ctx, row_to_write(chosen_row(rdram)), call(rdram, ctx, func_8014E994));
        store_slot();
        const std::int32_t r = s32(call5(rdram, ctx, func_80157A34, 0, 9, current_id(rdram), 0, s12::screen));
        call(rdram, ctx, func_8014FCB4);
        clear_history(rdram);
        request_sound(rdram, sound::confirm);
        return r;
    }
    // Asks the question and nothing more. The erase itself is done by func_80150400 once the
    // answer is given.
    case 0x628: call_vram(rdram, ctx, commands::open_message, erase_question, 0); return s32(s12::screen);
    case 0x637: open_row_list(rdram, ctx, slot); return s32(s12::screen);
    case 0x638: step_back(rdram, ctx, slot, sum); return s32(s12::screen);
    case 0x510D:
    case 0x510E:
    case 0x510F: {
        if (code == 0x510E) {
            const std::uint16_t number = lhu(rdram, sum + s12::summary::number);
            // A stored number of 0 counts as none, and func_800F6760 supplies the value to start
            // from.
            sw(rdram, s12::message_value, number != 0 ? number : call(rdram, ctx, func_800F6760));
        } else if (code == 0x510F) {
            const std::uint8_t v = lbu(rdram, sum + s12::summary::value);
            // 0xFF marks a slot without a value, and the message step then starts from 0x60. Code
            // 0x510D leaves this word as it is.
            sw(rdram, s12::message_value, v == 0xFF ? 0x60u : v);
        }
        const std::int32_t r = s32(call(rdram, ctx, func_80160C94, u32(code)));
        request_sound(rdram, sound::confirm);
        return r;
    }
    case 0x5110: request_sound(rdram, sound::confirm); return 2;
    case 0x6800:
    case 0x6801:
    case 0x6802: open_slot(rdram, ctx, selected_of(rdram, s12::record)); return s32(s12::screen);
    default: return s32(s12::screen);
    }
}

} // namespace

// Erases the selected slot once its confirmation is answered: summary and rows cleared and saved,
// the slot row shown again. No result used.
void func_80150400(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    // Taken without a clamp, so a slot outside 0-2 skips the erase while the screen still goes
    // back.
    const std::int32_t slot = current_slot(rdram);
    if (slot >= 0 && slot <= 2) {
        const std::uint32_t sum = summary_of(slot);
        // Zeroing comes first and would wipe the two 0xFF bytes written after it. The zeroed used
        // byte makes the slot read as empty, and a value of 0xFF reads as no value.
        call(rdram, ctx, func_80032540, sum, s12::summary_bytes);
        sb(rdram, sum + s12::summary::grade, 0xFF);
        sb(rdram, sum + s12::summary::value, 0xFF);
        call(rdram, ctx, func_80032540, tvn2::fesave::entry_records, s12::rows_bytes);
        // Saved before the step back below, whose slot-row branch loads the summary again and must
        // find it erased.
        call(rdram, ctx, func_800F92AC, u32(slot), sum);
    }
    call(rdram, ctx, func_8014FA6C, 0);
    call(rdram, ctx, func_801504B4, 0x638);
    set_panel_state(rdram, s12::panel_slots);
    request_sound(rdram, sound::start);
}

// Screen 12's activation step in the save-slot mode: a0 = the activated node's kind, or -0x5110
// from command 0x416. v0 = 12 unless a case answers another screen, 0x200 or a called step's
// answer.
void func_801504B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x30);
    set_result32(ctx, u32(activate(rdram, ctx, code)));
}

// Screen 12's frame step: the D-pad moves the row list's marker (and leaves the list for the
// choice row), or scrolls the list while the choice row is focused. v0 = 12 when the frame's input
// was used, -1 otherwise.
void func_8015137C(std::uint8_t* rdram, GuestContext* ctx) {
    // While node 0's bounce is non-zero the frame counts as used, which holds back other input as
    // well.
    if (node_u16(rdram, n12(rdram, 0), node::bounce) != 0) {
        set_result32(ctx, s12::screen);
        return;
    }
    const std::uint16_t p = panel_state(rdram);
    // The row list is not in use in this state, so the D-pad is reported as unused.
    if (p == s12::panel_slots) {
        set_result32(ctx, u32(-1));
        return;
    }
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    const bool up = (pad & button::d_up) != 0, down = (pad & button::d_down) != 0;
    const std::int32_t old = chosen_row(rdram);
    const std::uint32_t list = n12(rdram, s12::row_list);
    // Written by func_8014FA6C and read as signed, because an open panel with no used row stores
    // -1.
    const std::int32_t last = static_cast<std::int16_t>(node_u16(rdram, list, node::state));
    const std::int32_t focused = static_cast<std::int16_t>(lhu(rdram, s12::focus));
    std::int32_t r = -1, s = -1;
    if (focused == s12::row_list && (up || down)) {
        // Up wins when both directions are held.
        std::int32_t row = up ? old - 1 : old + 1;
        if (up && row < 0) {
            // Before the panel is open, stepping off either end moves the focus to the choices and
            // leaves no row chosen. With it open, the row stops at the end.
            if (p < s12::panel_open) {
                set_focus12(rdram, s12::first_choice);
                row = -1;
            } else {
                row = 0;
            }
        } else if (!up && row > last) {
            if (p < s12::panel_open) {
                set_focus12(rdram, s12::first_choice);
                row = -1;
            } else {
                row = last;
            }
        }
        r = s32(s12::screen);
        // A row of -1 is stored as 0xFF, the same value open_slot uses for no chosen row.
        sb(rdram, tvn2::frontend::shell::user_record_choice, static_cast<std::uint8_t>(row));
        if (row < 0) {
            set_node_u8(rdram, list, node::edited, 0xFF);
        } else {
            // Distance from the first visible row. Three rows show at a time, so 0 to 2 moves the
            // marker alone, and anything else scrolls the list.
            const std::int32_t d = row - node_u8(rdram, list, node::variant);
            if (d < 0) {
                // The row becomes the top one. With row 4 at the top and row 3 chosen, d is -1,
                // the list starts at 3 and the marker is at 0.
                set_node_u16(rdram, list, node::kind, static_cast<std::uint16_t>(s12::row_kind | u32(row)));
                set_node_u8(rdram, list, node::edited, 0);
            } else if (d < 3) {
                set_node_u8(rdram, list, node::edited, static_cast<std::uint8_t>(d));
            } else {
                set_node_u8(rdram, list, node::edited, 2);
                // Makes the row the last of the three visible ones. With row 2 at the top and row
                // 5 chosen, d is 3 and the kind becomes 0x6903, so the list starts at row 3 with
                // the marker at 2.
                set_node_u16(rdram, list, node::kind, static_cast<std::uint16_t>(0x68FE + row));
            }
        }
    } else if (focused >= s12::first_choice && focused <= s12::first_choice + 2 && (up || down)) {
        if (p == s12::panel_open) {
            const std::int32_t first = node_u8(rdram, list, node::variant);
            std::int32_t f = up ? first - 1 : first + 1;
            r = s32(s12::screen);
            // Keeps three rows in view: a last row of 6 allows 0 to 4. Below 3 the list starts at
            // 0, and a last row under 2 would also give std::clamp an upper bound below its lower
            // one.
            f = last < 3 ? 0 : std::clamp(f, 0, last - 2);
            if (f != first) {
                // The high byte of the kind is kept and the low byte becomes the new first row. At
                // either end nothing moves and no sound is asked for, yet the input still counts
                // as used.
                set_node_u16(rdram, list, node::kind,
                             static_cast<std::uint16_t>((node_u16(rdram, list, node::kind) & 0xFF00u) | u32(f)));
                s = list_scroll_sound;
            }
            // The marker follows its row as the list scrolls. Row 1 with the list starting at 2
            // gives -1, stored as 0xFF, and row 5 with it starting at 1 gives 4. Both fail
            // row_list_marked, so a row out of view cannot be played.
            set_node_u8(rdram, list, node::edited, static_cast<std::uint8_t>(chosen_row(rdram) - f));
        } else if (menu_mode_kind(rdram) != 1) {
            // Entering from the choices wraps round: down lands on row 0, up on the last row.
            sb(rdram, tvn2::frontend::shell::user_record_choice, static_cast<std::uint8_t>(down ? 0 : last));
            mark_chosen_row(rdram);
            set_focus12(rdram, s12::row_list);
            r = s32(s12::screen);
        }
    }
    if (s >= 0) {
        request_sound(rdram, u32(s));
    } else if (chosen_row(rdram) != old) {
        // Staying within the rows uses the list's sound. Leaving for the choices has set the row
        // to -1, which picks the cursor sound.
        request_sound(rdram, chosen_row(rdram) >= 0 ? list_scroll_sound : sound::cursor);
    }
    set_result32(ctx, u32(r));
}

// Loads row a0's set-up for the set-up screens (panel state 2: its mode, user record, entries and
// grade), else the empty set-up of the save-slot mode. v0 = 17 (the rules) or 4.
void func_801516A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t row = row_of(s32(reg32(ctx->r4)));
    StackFrame frame(ctx, 0x20);
    // Until the panel is open a row is being put together and not played, so no stored set-up is
    // loaded.
    if (panel_state(rdram) != s12::panel_open) {
        sh(rdram, tvn2::frontend::shell::mode_half, saves_mode);
        // Kept before the set-up screens add to the history. func_80151840 cuts the count back
        // with it.
        sh(rdram, commands::history_copy, lhu(rdram, frontend::shell::history_count));
        call(rdram, ctx, func_8011BB8C);
        sw(rdram, frontend::shell::user_record_index, 0xFFFFFFFFu);
        set_result32(ctx, 4);
        return;
    }
    // A record_kind of 0xFF means that the row names a user record by number. Any other value
    // leaves the index at -1, no record.
    sw(rdram, frontend::shell::user_record_index,
       lbu(rdram, row + s12::row::record_kind) == 0xFF ? lbu(rdram, row + s12::row::record_number) : 0xFFFFFFFFu);
    const std::uint32_t f = lbu(rdram, row + s12::row::flags);
    // The low three flag bits pick the mode word, and mode kind 11 is put into it, so the match
    // stays in the save-slot mode.
    sh(rdram, tvn2::frontend::shell::mode_half,
       static_cast<std::uint16_t>(lhu(rdram, s12::mode_table + 2u * (f & 7u)) | saves_mode));
    // Value 2 is what func_80151840 stores when none of mode bits 0x10, 0x20 and 0x80 is set. For
    // this one the four participants are put back from the row, with the counts set and the group
    // sizes zeroed beforehand.
    if (f == 2) {
        sh(rdram, fesave::roster_member_count, 40);
        sh(rdram, tvn2::frontend::shell::member_count, 40);
        sw(rdram, setup_side_word, 40);
        sh(rdram, tvn2::play::match::group_sizes + 2u, 0);
        sb(rdram, tvn2::play::match::group_sizes + 1u, 0);
        sb(rdram, tvn2::play::match::group_sizes, 0);
        for (std::uint32_t i = 0; i < 4; ++i) {
            call(rdram, ctx, func_8011D958, i,
                 static_cast<std::uint32_t>(static_cast<std::int16_t>(lhu(rdram, row + s12::row::codes + 2u * i))),
                 lbu(rdram, row + s12::row::controls + i));
        }
        call(rdram, ctx, func_8014A818);
    }
    call(rdram, ctx, func_80149C04);
    call(rdram, ctx, func_8014B3C0, 1);
    call(rdram, ctx, func_8014C81C, 1);
    // The slot's grade goes into the match type byte, read from the summary as it is now and not
    // from the row.
    sb(rdram, tvn2::play::match_type_byte, lbu(rdram, current_summary(rdram) + s12::summary::grade));
    set_result32(ctx, 17);
}

// Stores the confirmed set-up in the selected row: the selection, the four participants, the user
// record and the mode flags; the row chosen again and its choice set shown. v0 = 12.
void func_80151840(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t row = row_to_write(chosen_row(rdram));
    if (row != 0) { // with no row chosen the set-up is stored nowhere; the rest of the step runs
        // The selection record is the source and the row the destination.
        call(rdram, ctx, func_80032220, tvn2::fesave::selection_record, row + s12::row::selection,
             setup::selection_record_bytes);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::int16_t code = static_cast<std::int16_t>(lhu(rdram, setup_entry(s32(i)) + entry::id));
            const bool none = code < 0;
            // An unfilled place is stored as 0. func_8014FA6C ends its count of used rows at a
            // first code of 0, so the first participant decides whether the row is in the list.
            sh(rdram, row + s12::row::codes + 2u * i, none ? std::uint16_t{0} : static_cast<std::uint16_t>(code));
            sb(rdram, row + s12::row::controls + i,
               none ? std::uint8_t{0} : lbu(rdram, setup_entry(s32(i)) + entry::variant));
        }
        const std::int32_t record = s32(lw(rdram, frontend::shell::user_record_index));
        if (record < 0) {
            // With no user record, a kind of 0xFF is taken back to 0, or loading would read the
            // old record number. Other kinds are kept.
            if (lbu(rdram, row + s12::row::record_kind) == 0xFF) {
                sb(rdram, row + s12::row::record_kind, 0);
            }
        } else {
            sb(rdram, row + s12::row::record_kind, 0xFF);
            sb(rdram, row + s12::row::record_number, static_cast<std::uint8_t>(record));
        }
        const std::uint16_t mode = lhu(rdram, tvn2::frontend::shell::mode_half);
        // Tested in this order, so bit 0x10 wins over the others: a mode of 0x30 gives 0, 0x0B
        // gives 2 and 0x8B gives 3.
        const std::uint8_t flags = (mode & 0x10u) != 0 ? 0 : (mode & 0x20u) != 0 ? 1 : (mode & 0x80u) == 0 ? 2 : 3;
        sb(rdram, row + s12::row::flags, flags);
    }
    // The list's home_x holds the request. It is read as signed, so 0xFFFF arrives as -1, the last
    // used row, and not as 65535.
    call(rdram, ctx, func_8014FA6C,
         u32(static_cast<std::int16_t>(node_u16(rdram, n12(rdram, s12::row_list), node::home_x))));
    show_choice(rdram, 5, 0x05);
    call(rdram, ctx, func_80166C34, u32(-0x454));
    // Goes back to one below the count that func_801516A8 kept, which drops what the set-up
    // screens added: a copy of 5 gives 4.
    sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(lhu(rdram, commands::history_copy) - 1u));
    set_result32(ctx, s12::screen);
}

// Command 0x407: the progression mode entered on slot 0 with the stored progression restored.
// v0 = the activation step's answer for slot node 0.
void func_80151B10(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    sb(rdram, tvn2::frontend::shell::user_record_choice, 0);
    sb(rdram, tvn2::fesave::selected_slot, 0);
    set_panel_state(rdram, s12::panel_slots);
    // Restores the progression before the next call, which counts the used rows.
    call(rdram, ctx, func_800F9CEC, 0);
    call(rdram, ctx, func_8014FA6C, u32(-1));
    for (std::int32_t k = 0; k <= 6; ++k) {
        set_node_flags(rdram, n12(rdram, k), node::off, 0);
    }
    // With no slot chosen, the three slot nodes are put at their resource positions.
    call(rdram, ctx, func_8014F858, u32(-1), u32(-1));
    // The panel is at the slot row, so this takes the path that opens the stage panel, or answers
    // 19 when no character is stored.
    set_result32(ctx, call(rdram, ctx, func_80158318, 0x6B00));
}

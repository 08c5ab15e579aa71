// Sub-overlay B: the four per-screen tables of the screen logic (early, input, enter, late) with
// their inline rows: the attract timer of screen 0, the list of screen 10, the turn rule of screen
// 24, the member step and member display of screens 19 and 20. The per-screen functions of the
// menu's screens that are built are called directly, the others reached through the function
// lookup.
//
// Entry and node indexes taken from records are guest data: a set-up entry outside the table, the
// entry before index 0 and nodes outside their screen read as none, and screen 2's cursor, read
// from a saved option byte, is kept inside the screen's nodes.
#include "../menu_internal.h"
#include "menu_steps.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Counted in calls of attract_timer, which screen 0's input step makes once per pass. The call
// that brings the count to 900 is the one that leaves.
constexpr std::uint32_t attract_timeout = 900;
// Action value by which member_display tells a member's node from the other nodes of screens 19
// and 20.
constexpr std::uint32_t member_action = 0x417;

std::uint16_t held(const std::uint8_t* rdram) {
    return lhu(rdram, pad_repeat);
}
std::uint16_t pressed(const std::uint8_t* rdram) {
    return lhu(rdram, frontend::pad_pressed);
}
// Read from the screen record on every call and signed, so a caller sees a cursor that was
// rewritten earlier in the same step.
std::int16_t cursor(const std::uint8_t* rdram, const LogicFrame& f) {
    return lh(rdram, f.rec + screen::selected);
}
std::uint32_t node_k(const std::uint8_t* rdram, const LogicFrame& f, std::int32_t k) {
    return node_at(rdram, f.s, k);
}
void keep_resource(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key) {
    call(rdram, ctx, func_800F0C80, key, 0);
}
std::int32_t via(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram, std::uint32_t a0 = 0) {
    return s32(call_vram(rdram, ctx, vram, a0));
}
// Writes one of four consecutive words: slot 2 goes to base + 8. The slot number usually comes
// from guest memory, so a value of 4 or more is dropped instead of writing past the group.
void set_slot_word(std::uint8_t* rdram, std::uint32_t base, std::uint32_t slot, std::uint32_t v) {
    if (slot < 4) {
        sw(rdram, base + 4u * slot, v);
    }
}
// Set-up entry i when it lies in the table, else 0.
std::uint32_t entry_at(std::int32_t i) {
    // Callers pass index - 1 or a raw state word, so both ends are checked. They must test for 0
    // before reading fields, because the result is used as a guest address.
    return i >= 0 && u32(i) < setup_entry_count ? setup_entry(i) : 0u;
}
// The stored address depends on the page index at the time of the call, so this has to run again
// whenever the page may have changed: after a page step and on entering screen 19 or 20.
void point_member_record(std::uint8_t* rdram) {
    sw(rdram, tvn2::menu::setup::member_record,
       tvn2::character_group_table + name_record_bytes * u32(lh(rdram, page_index)));
}
// The byte is sign-extended before the call, so 0xFF is passed on as 0xFFFFFFFF and not as 255.
void presentation_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    const auto kind =
        static_cast<std::int8_t>(lbu(rdram, screen_info_table + screen_info_bytes * s + screen_info::presentation));
    call(rdram, ctx, func_80165F30, u32(kind));
}

// The list check of screens 14, 15 and 17: S when the list node took the input.
void list_check(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    // The checks run left to right, so the list function is reached only for a node with this
    // action and a non-zero state. In every other case f.r keeps its value.
    if (action_of(rdram, f.n) == 0x41C && node_u16(rdram, f.n, node::state) != 0 &&
        call(rdram, ctx, func_801496EC, f.n) != 0) {
        f.r = s32(f.s);
    }
}

// Screen 0: counts idle frames and, at the timeout, leaves the menus or starts the attract state.
bool attract_timer(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t idle = s32(lw(rdram, idle_frame_counter));
    // A negative counter means the timer is stopped. The timeout below stores -1, so later calls
    // end here until something sets the counter to zero or more.
    if (idle < 0) {
        return true;
    }
    const std::uint32_t count = u32(idle + 1);
    sw(rdram, idle_frame_counter, count);
    // Bit 4 of the count gives a blink of 16 frames on and 16 off: the call is made for counts 1
    // to 15, skipped for 16 to 31 and made again from 32.
    if ((count & 0x10u) == 0) {
        call5(rdram, ctx, func_800E9B68, 22, 240, 200, 0, 0xC01);
    }
    if (count < attract_timeout) {
        return true;
    }
    const std::uint8_t b = lbu(rdram, attract_counter);
    // The lowest bit of the counter picks the outcome: odd values set the exit code, even ones go
    // on to the demo group.
    if ((b & 1u) != 0) {
        sw(rdram, frontend::shell::exit_code_word, 1);
    } else {
        sb(rdram, attract_counter, static_cast<std::uint8_t>(call(rdram, ctx, func_8014C4A0, b)));
        // Tests the group of the old counter value b, not the one just stored. With an empty group
        // the state word stays as it is, but the counter and timer are still updated below.
        if (!demo_group_empty(rdram, b)) {
            sw(rdram, frontend::shell::state_word, 97);
        }
    }
    sh(rdram, frontend::shell::return_screen_half, 0);
    sw(rdram, idle_frame_counter, 0xFFFFFFFFu);
    // The counter is read again because the even branch may have replaced it. If that call
    // returned 4, 5 is stored and the next timeout takes the odd branch. The sum wraps from 255 to
    // 0.
    sb(rdram, attract_counter, static_cast<std::uint8_t>(lbu(rdram, attract_counter) + 1));
    return false;
}

// Screen 10 with its list open: moves the list position by line or page within its bounds.
void list_scroll(std::uint8_t* rdram, LogicFrame& f) {
    const std::uint32_t n8 = node_k(rdram, f, 8);
    if (n8 == 0) {
        return;
    }
    // The byte is widened to a signed integer so that a step below zero can be clamped: position 2
    // less a page of 8 gives -6, which is then raised to the lower bound instead of wrapping to
    // 250.
    std::int32_t pos = lbu(rdram, n8 + node::variant);
    // Bit 0 of the screen state halves the page from 8 lines to 4. Bit 1 of the same word is what
    // brings input_step here.
    const std::int32_t page = (lhu(rdram, f.rec + screen::state) & 1u) != 0 ? 4 : 8;
    const std::uint16_t h = held(rdram);
    std::int32_t delta = 0;
    // Only one direction counts per call. When several are held, the first in this order wins, so
    // line steps go before page steps and up before down.
    if ((h & button::d_up) != 0) {
        delta = -1;
    } else if ((h & button::d_down) != 0) {
        delta = 1;
    } else if ((h & button::c_up) != 0) {
        delta = -page;
    } else if ((h & button::c_down) != 0) {
        delta = page;
    }
    // The screen reports itself as the result for any of the four buttons, even if the position is
    // already at its bound and does not move.
    if ((h & (button::d_up | button::d_down | button::c_up | button::c_down)) != 0) {
        f.r = 10;
    }
    pos += delta;
    const std::int32_t low = lh(rdram, n8 + node::home_x);
    const std::int32_t high = lh(rdram, n8 + node::home_y);
    // The clamp also runs with no button held, so a position outside the bounds is pulled back in.
    // With a high bound of 20, position 18 and a page of 8 give 26, stored as 20.
    if (pos <= low) {
        pos = low;
    } else if (pos >= high) {
        pos = high;
    }
    // Compared as bytes because only the low byte is stored. Holding a button against a bound
    // therefore writes nothing and makes no sound.
    if ((pos & 0xFF) != lbu(rdram, n8 + node::variant)) {
        sb(rdram, n8 + node::variant, static_cast<std::uint8_t>(pos));
        request_sound(rdram, sound::value);
    }
}

void mode_step_10(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    f.r = s32(call(rdram, ctx, func_8015ACE0));
    // Clearing bit 0 lets cursor 6 and 7 pass together. For other cursors the result of the first
    // call stands unchanged.
    if ((cursor(rdram, f) & ~1) != 6) {
        return;
    }
    // On cursors 6 and 7 a result of zero or more is not passed on: it triggers the call with 7,
    // and the screen answers with its own number. Only a negative result lets the held buttons
    // reach the next function.
    if (f.r >= 0) {
        call(rdram, ctx, func_8015AD70, 7);
        f.r = 10;
        return;
    }
    f.r = s32(call(rdram, ctx, func_8015B7E8, held(rdram)));
    // Read after the input call, so a value changed by it is used in the same frame. Values 0 and
    // 1 make no call; 5 gives the code 0x7905.
    const std::int32_t v = static_cast<std::int16_t>(node_u16(rdram, node_k(rdram, f, 8), node::home_x));
    if (u32(v) >= 2) {
        call5(rdram, ctx, func_800E9C74, u32(v) | 0x7900u, 0, 41, 0, 1);
    }
}

// Handles at most one action per call, in fixed order: the hand-over at cursor 8, a page step at
// cursor 9 or 10, the C-left and C-right slot change, C-up, then the buttons that move the cursor
// to 9 or 10. The last ones only place the cursor; the page step itself happens in a later call
// that finds it there.
void member_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    const std::int16_t cur = cursor(rdram, f);
    // Read before any of the calls below, so the slot that is blanked is the one being edited when
    // the step began.
    const std::uint32_t slot = lw(rdram, frontend::edited_slot);
    if (cur == 8 && (node_u16(rdram, node_k(rdram, f, 8), node::kind) & 0x80u) != 0) {
        f.r = s32(call(rdram, ctx, func_8014DC70, f.s));
        return;
    }
    if (lw(rdram, frontend::shell::menu_mode_word) == 2) {
        call5(rdram, ctx, func_800E9B68, 0xF388, 338, 120, 48, 0xC00);
    }
    // Cursor 9 steps back (-1) and 10 steps forward (1). The record pointer and f.n are refreshed
    // after the call, so both follow the page index and the cursor as that call left them.
    if (cur == 9 || cur == 10) {
        sw(rdram, pages_word, 1);
        f.r = s32(call(rdram, ctx, func_8011BE8C, cur == 9 ? 0xFFFFFFFFu : 1u));
        sh(rdram, hook_flag, 1);
        request_sound(rdram, sound::member_step);
        point_member_record(rdram);
        set_slot_word(rdram, frontend::scene_participants, slot, 0xFFFFFFFFu);
        f.n = selected_of(rdram, f.rec);
    } else if ((lw(rdram, frontend::shell::menu_mode_word) & 0x80u) == 0 &&
               (pressed(rdram) & (button::c_left | button::c_right)) != 0) {
        const std::int16_t before = lh(rdram, slot_under_cursor);
        // Right wins when both C buttons are pressed together.
        const std::uint32_t way = (pressed(rdram) & button::c_right) != 0 ? 1u : 0xFFFFFFFFu;
        const std::uint32_t after =
            call(rdram, ctx, func_8011D588, node_u16(rdram, f.n, node::state), u32(before), way);
        sh(rdram, slot_under_cursor, static_cast<std::uint16_t>(after));
        // Compared as signed 16-bit values, the width in which the slot is stored. Only a real
        // change restarts the rest count, which makes member_display wait again before it shows
        // the member. The screen reports itself as the result either way.
        if (static_cast<std::int16_t>(after) != before) {
            sw(rdram, rest_frames, 0);
            request_sound(rdram, sound::cursor);
        }
        f.r = s32(f.s);
    } else if ((pressed(rdram) & button::c_up) != 0) {
        f.r = s32(call(rdram, ctx, func_8011D6E0));
        request_sound(rdram, sound::member_step);
        set_slot_word(rdram, frontend::scene_participants, slot, 0xFFFFFFFFu);
    } else if ((held(rdram) & (button::d_left | button::l)) != 0) {
        sh(rdram, f.rec + screen::selected, 9);
        f.r = s32(f.s);
    } else if ((held(rdram) & (button::d_right | button::r)) != 0) {
        sh(rdram, f.rec + screen::selected, 10);
        f.r = s32(f.s);
    }
}

// Replaces the two lowest bits of the kind and keeps the rest: 0x8206 with 1 becomes 0x8205. The
// new value is not masked here, so callers must pass 0 to 3.
void set_kind_bits(std::uint8_t* rdram, std::uint32_t n, std::uint32_t low) {
    set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>((node_u16(rdram, n, node::kind) & ~3u) | low));
}

// Puts v + 1 into bits 8 to 12, so v = -1 leaves the field at zero and base 1 with v = 2 gives
// 0x301. The field is ORed in, so base must have those bits clear.
std::uint32_t appearance_with(std::uint32_t base, std::int32_t v) {
    return base | (u32((v + 1) << 8) & 0x1F00u);
}

// Compares the frame's node f.n with the node the record now selects. While the two differ, or the
// edited slot has just changed, the slot shows code -1; at rest it gets -2, and after six resting
// frames the member's id replaces that code. The rest count is shared with member_step, which
// clears it when the slot under the cursor changes.
void member_display(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    const std::uint32_t n = f.n;
    const std::uint32_t u = selected_of(rdram, f.rec);
    const auto is_member = [&](std::uint32_t x) { return x != 0 && action_of(rdram, x) == s32(member_action); };
    const std::int32_t edit = s32(lw(rdram, edit_index));
    if (!is_member(n)) {
        set_participants(rdram, u32(-2));
        sw(rdram, frontend::shell::scene_layout, u32(-2));
    } else {
        bool changed = false;
        bool steady = false;
        std::int32_t p = 0;
        // Picks the display slot being edited. In pair mode it is the distance from the start of
        // the group, so edit index 5 in a group starting at 4 gives slot 1. Otherwise only menu
        // mode 0x82 uses slot 1.
        if ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0) {
            p = edit - s32(lw(rdram, edit_group));
        } else {
            p = lw(rdram, frontend::shell::menu_mode_word) == 0x82 ? 1 : 0;
        }
        if (u32(p) != lw(rdram, frontend::edited_slot)) {
            sw(rdram, frontend::edited_slot, u32(p));
            changed = true;
        }
        // The selection stayed on this member or went to a node that is not a member, so this
        // member keeps the slot under the cursor and the rest count goes on. A negative slot
        // leaves the node's bits as they were.
        if (u == n || !is_member(u)) {
            const std::int16_t slot = lh(rdram, slot_under_cursor);
            if (slot >= 0) {
                set_kind_bits(rdram, n, u32(slot) & 3u);
            }
            sw(rdram, rest_frames, lw(rdram, rest_frames) + 1);
            // If the edited slot changed in this frame, the frame still counts toward the rest but
            // is shown with the changing code.
            steady = !changed;
        } else {
            // The selection moved to another member: each of the two nodes gets a free slot worked
            // out from its own id, and the slot under the cursor now belongs to the new node.
            const std::int32_t mine = free_slot(rdram, node_u16(rdram, n, node::state));
            if (mine >= 0) {
                set_kind_bits(rdram, n, u32(mine));
            }
            const std::int32_t theirs = free_slot(rdram, node_u16(rdram, u, node::state));
            sh(rdram, slot_under_cursor, static_cast<std::uint16_t>(theirs));
            set_node_u16(rdram, u, node::kind,
                         static_cast<std::uint16_t>((node_u16(rdram, u, node::kind) & ~3u) |
                                                    static_cast<std::uint16_t>(theirs)));
            sw(rdram, rest_frames, 0);
            changed = true;
        }
        const std::uint32_t code = steady ? u32(-2) : 0xFFFFFFFFu;
        sw(rdram, frontend::shell::scene_layout, code);
        const std::uint32_t slot_index = lw(rdram, frontend::edited_slot);
        set_slot_word(rdram, frontend::scene_participants, slot_index, code);
        // Remembers the cursor only on positions below 8, so moving to 8 or beyond keeps the last
        // one.
        if (cursor(rdram, f) < 8) {
            sh(rdram, name_cursor, static_cast<std::uint16_t>(cursor(rdram, f)));
        }
        const std::uint32_t m = node_u16(rdram, n, node::state);
        // A move sets the rest count to 0 and each still frame adds one, so the sixth still frame
        // is the first to pass. The layout must also be -2, which rules out a frame in which the
        // edited slot changed. What follows overwrites the code stored in the slot above.
        if (m <= 0xFFF && s32(lw(rdram, rest_frames)) >= 6 && s32(lw(rdram, frontend::shell::scene_layout)) == -2) {
            const std::uint32_t s = u32(lh(rdram, slot_under_cursor));
            const std::uint32_t glyph = call(rdram, ctx, func_8000A2B0, m);
            call5(rdram, ctx, func_800E9C74, ((s & 3u) << 16) | glyph | 0x3100u, 0, 0, 0, 0);
            const std::int32_t v =
                s32(call(rdram, ctx, func_800F7A14, m, s & 3u, lw(rdram, frontend::shell::user_record_index)));
            set_slot_word(rdram, frontend::scene_participants, slot_index, m);
            // Bits 8 to 12 are cleared from s first, because appearance_with ORs its field into
            // the base.
            set_slot_word(rdram, frontend::scene_appearances, slot_index, appearance_with(s & ~0x1F00u, v));
        }
    }
    // The first side's member; at edit index 0 there is no entry before it.
    const std::uint32_t first = entry_at(edit - 1);
    // Slot 0 is filled from the previous entry only while another slot is being edited; otherwise
    // it would overwrite the edited member. Layout -1 marks a change in progress, and slot 0 is
    // then left alone.
    if (lw(rdram, frontend::edited_slot) != 0 && first != 0 && s32(lw(rdram, frontend::shell::scene_layout)) != -1) {
        const std::uint32_t id = u32(lh(rdram, first + entry::id));
        const std::uint32_t b = lbu(rdram, first + entry::variant);
        const std::int32_t v =
            s32(call(rdram, ctx, func_800F7A14, id, b & 3u, lw(rdram, frontend::shell::user_record_index)));
        sw(rdram, frontend::scene_participants, id);
        sw(rdram, frontend::scene_appearances, appearance_with(b, v));
    }
    // The low byte carries the edit index, so index 3 gives 0x8203. enter_hook builds the same
    // value when the screens are first entered.
    set_node_u16(rdram, status_node(rdram), node::kind, static_cast<std::uint16_t>(0x8200u | (u32(edit) & 0xFFu)));
}

// The member shown on screens 24-26: entry of the screen's state word in display slot 0.
std::uint32_t show_entry_member(std::uint8_t* rdram, const LogicFrame& f, std::uint32_t extra_bits = 0) {
    const std::uint32_t e = entry_at(lhu(rdram, f.rec + screen::state));
    // Without an entry, both words of slot 0 keep what the caller put there before.
    if (e != 0) {
        sw(rdram, frontend::scene_participants, u32(lh(rdram, e + entry::id)));
        sw(rdram, frontend::scene_appearances, lbu(rdram, e + entry::variant) | extra_bits);
    }
    return e;
}

void late_24(std::uint8_t* rdram, const LogicFrame& f, bool with_second) {
    // The general code has to be written first, because show_entry_member then replaces slot 0
    // with the actual member.
    set_participants(rdram, u32(-14));
    sw(rdram, frontend::shell::scene_layout, u32(-14));
    sw(rdram, rest_frames, 6);
    show_entry_member(rdram, f);
    if (!with_second) {
        return;
    }
    // A non-zero state in node 7 adds a second member: the entry before the edit index goes into
    // slot 1, and the edited slot becomes 2 even if there is no such entry. The same state makes
    // input_step ignore the turn buttons.
    if (node_u16(rdram, node_k(rdram, f, 7), node::state) != 0) {
        const std::uint32_t e = entry_at(s32(lw(rdram, edit_index)) - 1);
        if (e != 0) {
            sw(rdram, frontend::scene_participants + 4u, u32(lh(rdram, e + entry::id)));
            sw(rdram, frontend::scene_appearances + 4u, lbu(rdram, e + entry::variant));
        }
        sw(rdram, frontend::edited_slot, 2);
    } else {
        sw(rdram, frontend::edited_slot, 0);
    }
}

void late_8(std::uint8_t* rdram, GuestContext* ctx, const LogicFrame& f) {
    const std::uint32_t w = lw(rdram, setup_step_word);
    const std::uint32_t n0 = node_k(rdram, f, 0);
    if (w == 1) {
        call(rdram, ctx, func_8011C1BC);
    } else if (w == 0) {
        const std::int16_t i = cursor(rdram, f);
        // Cursors 1 to 8 select value 0, and 9 to 16 select 5 with nine members or 6 otherwise. At
        // cursor 0 or above 16 the byte keeps its last value, which is why it is read back from
        // the node for the call. It is passed signed, so 255 arrives as -1.
        if (i >= 1 && i <= 8) {
            set_node_u8(rdram, n0, node::edited, 0);
        } else if (i >= 9 && i <= 16) {
            set_node_u8(rdram, n0, node::edited, lh(rdram, tvn2::frontend::shell::member_count) == 9 ? 5 : 6);
        }
        call(rdram, ctx, func_8011C028, u32(static_cast<std::int8_t>(node_u8(rdram, n0, node::edited))));
    }
    if ((node_u16(rdram, node_k(rdram, f, 1), node::flags) & node::skip_mask) != 0) {
        call5(rdram, ctx, func_800E9C74, lw(rdram, setup_code_word) | 0x2200u, 0, 36, 0, 1);
    }
}

} // namespace

namespace tvn2::menu::detail {

void early_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    switch (f.s) {
    case 0: set_node_u8(rdram, node_k(rdram, f, 1), node::alpha, 255); break;
    case 19:
    case 20: call(rdram, ctx, func_8011BDB8); break;
    case 22: presentation_of(rdram, ctx, 22); break;
    case 23:
        keep_resource(rdram, ctx, 4);
        keep_resource(rdram, ctx, 5);
        break;
    default: break;
    }
}

// Leaves the outcome in f.r, which stays as it came in wherever a case does not write it. The
// return value is false only when the screen 0 timer runs out and on screen 32, the two cases that
// can redirect the shell state and go no further.
bool input_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    // Cursor and state are read once before the switch, so the cases that use them act on the
    // values from the start of the step even if a called function changes the record.
    const std::int16_t cur = cursor(rdram, f);
    const std::uint32_t state = lhu(rdram, f.rec + screen::state);
    switch (f.s) {
    case 0: return attract_timer(rdram, ctx);
    case 3: call(rdram, ctx, func_80143158, 3); break;
    case 6:
        if (cur < 4) {
            f.r = s32(call(rdram, ctx, func_80143924));
        }
        break;
    case 7:
        if (node_u16(rdram, node_k(rdram, f, 2), node::home_x) != 0) {
            f.r = s32(call(rdram, ctx, func_80143EB4));
        }
        break;
    // While the scroll speed word is non-zero the screen reports itself and the held buttons are
    // not passed on.
    case 8: f.r = lw(rdram, scroll_speeds) != 0 ? s32(f.s) : s32(call(rdram, ctx, func_80147FD8, held(rdram))); break;
    case 10:
        keep_resource(rdram, ctx, 53);
        keep_resource(rdram, ctx, 52);
        keep_resource(rdram, ctx, 51);
        if ((state & 2u) != 0) {
            list_scroll(rdram, f);
        } else {
            mode_step_10(rdram, ctx, f);
        }
        break;
    case 11: f.r = s32(call(rdram, ctx, func_8015BCFC)); break;
    case 12:
        f.r = s32(call(rdram, ctx, func_8015137C));
        call(rdram, ctx, func_800E9EE8, 0xF1D9);
        break;
    case 14: list_check(rdram, ctx, f); break;
    case 15:
        if (state != 0) {
            f.r = s32(call(rdram, ctx, func_801492E0));
        } else {
            list_check(rdram, ctx, f);
        }
        break;
    case 16: f.r = s32(call(rdram, ctx, func_8014A55C)); break;
    case 17:
        call(rdram, ctx, func_8014A234);
        list_check(rdram, ctx, f);
        break;
    case 18:
        // The first pass sets the shell state, 95 or 83 depending on bit 19 of the match rules,
        // and marks the record with 1. Later passes then skip this branch and handle input, so the
        // state is not set again while the mark stands.
        if (state == 0) {
            sw(rdram, frontend::shell::state_word, (lw(rdram, play::match_rule_word) & 0x80000u) != 0 ? 95u : 83u);
            sw(rdram, frontend::shell::sub_state, 0);
            sh(rdram, f.rec + screen::state, 1);
            f.r = 18;
        } else if (s32(call(rdram, ctx, func_8012B1D8)) != 0) {
            f.r = 18;
        } else if (cur != 0) {
            call(rdram, ctx, func_80143158, 18);
        } else {
            f.r = s32(call(rdram, ctx, func_8014AE10));
        }
        break;
    case 19:
    case 20: member_step(rdram, ctx, f); break;
    case 21:
        if (cur == 5) {
            f.r = s32(call(rdram, ctx, func_8015F380));
        }
        break;
    case 23: f.r = s32(call(rdram, ctx, func_8015D8C4)); break;
    case 24:
        // Turning works only while node 7's state is zero, that is, while late_24 shows no second
        // member. Left wins if both sides are held.
        if (node_u16(rdram, node_k(rdram, f, 7), node::state) == 0) {
            if ((held(rdram) & (button::l | button::c_left)) != 0) {
                call(rdram, ctx, func_8015F9CC, 0xFFFFFFFFu);
                f.r = s32(f.s);
            } else if ((held(rdram) & (button::r | button::c_right)) != 0) {
                call(rdram, ctx, func_8015F9CC, 1);
                f.r = s32(f.s);
            }
        }
        break;
    case 25:
        if ((action_of(rdram, f.n) == 0x41C && node_u16(rdram, f.n, node::state) != 0) ||
            node_u16(rdram, node_k(rdram, f, 8), node::state) != 0) {
            f.r = s32(call(rdram, ctx, func_80160A48));
        }
        break;
    case 26:
        if (action_of(rdram, f.n) == 0x42E && (node_u16(rdram, f.n, node::state) & 0xC0u) == 0) {
            call(rdram, ctx, func_80123EC8, 0xF0C9, 0, 0xFFFFFFFFu);
        }
        f.r = s32(call(rdram, ctx, func_80162BD0));
        break;
    case 27:
        call(rdram, ctx, func_800FF8BC, 0xFFFFFFFFu, 0xFFFFFFFFu);
        f.r = s32(call(rdram, ctx, func_80164288));
        break;
    case 28:
        // Cursors 18 to 20 bypass this function and leave f.r untouched.
        if (cur < 18 || cur > 20) {
            f.r = s32(call(rdram, ctx, func_80164A14));
        }
        break;
    case 29:
        call(rdram, ctx, func_800FF8BC, 0xFFFFFFFFu, 0xFFFFFFFFu);
        f.r = s32(call(rdram, ctx, func_80165C58));
        break;
    case 32:
        sw(rdram, frontend::shell::state_frames, 0);
        // The screen's state word is itself the number of the shell state to go to, so it must be
        // set before this screen's step runs.
        sw(rdram, frontend::shell::state_word, state);
        return false;
    default: break;
    }
    return true;
}

void enter_hook(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t next, std::uint32_t previous) {
    const std::uint32_t rec = screen_record(next);
    switch (next) {
    case 1:
        call(rdram, ctx, func_80142C3C);
        sh(rdram, frontend::shell::history_count, 0);
        break;
    case 2: {
        // The cursor comes from a saved option byte: kept inside the screen's nodes.
        const std::uint32_t count = screen_node_count(rdram, rec);
        const std::uint32_t c = lbu(rdram, option_cursor);
        // A saved value past the end falls to the last node: 7 on a screen with five nodes becomes
        // 4. A screen without nodes gets 0, because count - 1 would wrap.
        sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(c < count ? c : (count == 0 ? 0u : count - 1)));
        const std::uint32_t n4 = node_at(rdram, 2, 4);
        if (call(rdram, ctx, func_800F4668, 55) != 0) {
            set_node_flags(rdram, n4, 0, node::skip_mask);
        } else {
            set_node_flags(rdram, n4, node::off, 0);
        }
        break;
    }
    case 4: call(rdram, ctx, func_80142D48); break;
    case 11: call(rdram, ctx, func_8015BC60); break;
    case 14: {
        call(rdram, ctx, func_80148E60);
        const std::uint8_t b = lbu(rdram, option_sound);
        sw(rdram, screen14_option, b);
        // The flag passed is the inverse of the option: 0 gives 1 and any other value gives 0.
        // Screen 15's late step does the same with its node's committed value.
        call(rdram, ctx, func_800039D4, b == 0 ? 1u : 0u);
        break;
    }
    case 16: call(rdram, ctx, func_8014A4D8); break;
    case 17: call(rdram, ctx, func_80149C04); break;
    case 18:
        call(rdram, ctx, func_8014AFBC, 1);
        sw(rdram, frontend::shell::argument_a, 0);
        break;
    case 19:
    case 20:
        point_member_record(rdram);
        call(rdram, ctx, func_8014D5E8, next);
        // Going between screens 19 and 20 keeps the pages word, which member_step sets to 1 on a
        // page step. Only arriving from another screen resets it and rebuilds the status node.
        if (previous != 19 && previous != 20) {
            sw(rdram, pages_word, 0);
            set_node_u16(rdram, status_node(rdram), node::kind,
                         static_cast<std::uint16_t>(0x8200u | (lw(rdram, edit_index) & 0xFFu)));
        }
        break;
    case 26: call(rdram, ctx, func_8016179C); break;
    case 27: call(rdram, ctx, func_801634F4); break;
    case 28: call(rdram, ctx, func_80164914); break;
    case 29: call(rdram, ctx, func_80165838); break;
    case 30: {
        call(rdram, ctx, func_800FAFC0);
        const std::uint32_t n3 = node_at(rdram, 30, 3);
        if (lh(rdram, tvn2::frontend::shell::user_records) != 0) {
            set_node_flags(rdram, n3, 0, node::skip_mask);
        } else {
            set_node_flags(rdram, n3, node::off, 0);
        }
        break;
    }
    case 33: sh(rdram, rec + screen::selected, 0); break;
    default: break;
    }
}

void late_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f) {
    switch (f.s) {
    case 2: sw(rdram, frontend::stage::scene_request, u32(cursor(rdram, f))); break;
    case 3: keep_resource(rdram, ctx, 26); break;
    case 8: late_8(rdram, ctx, f); break;
    case 13:
        keep_resource(rdram, ctx, 57);
        keep_resource(rdram, ctx, 56);
        keep_resource(rdram, ctx, 58);
        break;
    case 14:
        // The word is cleared right after the call, so the same block is not passed a second time
        // on the next frame.
        if (lw(rdram, screen14_block) != 0) {
            call(rdram, ctx, func_80000A00, lw(rdram, screen14_block));
            sw(rdram, screen14_block, 0);
        }
        break;
    case 15: {
        const auto v = static_cast<std::int8_t>(node_u8(rdram, node_k(rdram, f, 0), node::committed));
        call(rdram, ctx, func_800039D4, v == 0 ? 1u : 0u);
        break;
    }
    case 19:
    case 20: member_display(rdram, ctx, f); break;
    case 22: {
        call5(rdram, ctx, func_800E9C74, 0x2280, 0, 200, 0, 3);
        const std::int32_t v = static_cast<std::int16_t>(node_u16(rdram, node_k(rdram, f, 1), node::home_x));
        // A negative value means there is nothing to show; 3 gives the code 0x7003.
        if (v >= 0) {
            call5(rdram, ctx, func_800E9B68, u32(v + 0x7000), 240, 72, 0x8030, 0xC00);
        }
        break;
    }
    case 24: late_24(rdram, f, true); break;
    case 25: {
        late_24(rdram, f, false);
        const std::int32_t v = static_cast<std::int16_t>(node_u16(rdram, node_k(rdram, f, 2), node::home_x));
        call(rdram, ctx, func_800FD208, 0, call(rdram, ctx, func_80009CC4, u32(v)));
        break;
    }
    case 26: {
        if (action_of(rdram, f.n) == 0x429) {
            call(rdram, ctx, func_80161264, u32(static_cast<std::int8_t>(node_u8(rdram, f.n, node::committed))));
        }
        const std::int16_t i = cursor(rdram, f);
        sw(rdram, rest_frames, 6);
        // Cursors above 10 use -14. Up to 10 the code is -15 less the node's variant, so variant 0
        // gives -15 and variant 5 gives -20, the one value that adds the 0xF8 bits to the
        // appearance below.
        const std::int32_t x = i > 10 ? -14 : -15 - s32(node_u8(rdram, node_k(rdram, f, i), node::variant));
        sw(rdram, frontend::shell::scene_layout, u32(x));
        set_participants(rdram, u32(x));
        show_entry_member(rdram, f, x == -20 ? 0xF8u : 0u);
        break;
    }
    case 33:
        sw(rdram, frontend::shell::state_word, 1);
        call(rdram, ctx, func_8014CD98, 0);
        sw(rdram, frontend::shell::state_frames, 0);
        break;
    default: break;
    }
}

} // namespace tvn2::menu::detail

// Sub-overlay B: the back step. It pops the newest screen history entry, restores the cursor of
// the screen it returns to, undoes what the screen being left had set up, prepares the screen
// returned to (the name screens 19/20 restore their edit) and answers the screen to show next.
//
// History entries, node indexes and edit indexes are guest data: an entry naming a screen outside
// 0-33 takes nobody back, nodes outside their screen read as absent, and the name edit of entry
// index 0 has no entry -1 to touch (the halfword before the entry table is the scroll value).
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Both bounds are tested before the address is formed, so callers may pass an edit index that has
// just dropped to -1. A write outside the table is dropped without telling the caller.
void set_entry_id(std::uint8_t* rdram, std::int32_t i, std::int32_t id) {
    if (i >= 0 && u32(i) < setup_entry_count) {
        sh(rdram, setup_entry(i) + entry::id, static_cast<std::uint16_t>(id));
    }
}

// Leaving screen 19 or 20 for another screen, by the mode kind.
void leave_member_screens(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r) {
    const std::uint32_t status = status_node(rdram);
    switch (menu_mode_kind(rdram)) {
    case 3: set_node_u16(rdram, status, node::state, 1); break;
    // The name restore passes this same flag in the other mask position when it comes back from
    // screen 8, or from outside 19/20 in kind 7, so the two steps must stay opposites.
    case 4:
    case 5:
    case 11: set_node_flags(rdram, status, node::fade_out, 0); break;
    case 6:
        set_node_u16(rdram, status, node::state, 5);
        if (lbu(rdram, side_byte) != 0) {
            for (std::int32_t k = 0; k < 4; ++k) {
                set_node_u16(rdram, node_at(rdram, 7, k), node::home_x, 1);
            }
        }
        break;
    case 7:
        set_node_flags(rdram, status, node::fade_out, 0);
        // This test comes first, so with stage word 0x40 the fill below is skipped even when the
        // step returns to screen 8.
        if (lw(rdram, tvn2::fesave::stage_word) == 0x40u) {
            sh(rdram, tvn2::frontend::shell::pair_second, 0xFFFF);
        } else if (r == 8) {
            const std::uint32_t rec = lw(rdram, screen7_record_ptr);
            if (readable(rec, 0x50)) {
                // The byte is sign-extended before it is passed on: 0xFF goes to the call as -1,
                // not as 255.
                const auto b = static_cast<std::int8_t>(lbu(rdram, rec + node::edited));
                // Fills one member a call until none is left; bounded by the entry table.
                for (std::uint32_t i = 0; i <= setup_entry_count; ++i) {
                    // An answer of 0 ends the loop. The bound allows setup_entry_count + 1 calls,
                    // one for each entry and one more that can answer 0.
                    if (call(rdram, ctx, func_8011C028, u32(b)) == 0) {
                        break;
                    }
                }
            }
        }
        break;
    case 10: {
        const std::uint32_t n7 = node_at(rdram, 24, 7);
        // Either sign is enough to run the whole reset: a non-zero state on node 7 of screen 24,
        // or menu mode word 2. Afterwards the state is 0 and the mode word is 1.
        if (node_u16(rdram, n7, node::state) != 0 || lw(rdram, frontend::shell::menu_mode_word) == 2) {
            set_node_u16(rdram, n7, node::state, 0);
            call(rdram, ctx, func_80166C34, 24);
            sw(rdram, frontend::shell::menu_mode_word, 1);
            call(rdram, ctx, func_8015F9CC, 0);
        }
        break;
    }
    default: break;
    }
}

// Leave step by the current screen; false when the step answers at once with r.
bool leave(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t current, std::uint32_t rec, std::uint32_t& r) {
    switch (current) {
    case 9:
        if (node_u16(rdram, node_at(rdram, current, 10), node::state) == 0x800) {
            const std::int32_t u = s32(lw(rdram, frontend::shell::user_record_index));
            // An index outside 0-7 skips the record call, since it would address past the eight
            // records, but the answer still comes from the 0x5115 call below.
            if (u >= 0 && u < 8) {
                call(rdram, ctx, func_80032220, fesave::group_table + user_record_bytes * u32(u), user_record_copy,
                     user_record_bytes);
            }
            r = call(rdram, ctx, func_80160C94, 0x5115);
        } else {
            // All ones reads as -1 in the signed tests on this index, so it stands for no user
            // record.
            sw(rdram, frontend::shell::user_record_index, all_ones);
        }
        break;
    case 10:
        // Only the low three bits count, so a state of 9 passes as well as 1.
        if ((lhu(rdram, rec + screen::state) & 7u) == 1) {
            call(rdram, ctx, func_8000ABFC);
            call(rdram, ctx, func_800F7504);
        }
        break;
    case 13:
        // Back can take several steps inside screen 13. With stage word 1 and focus 2, and nothing
        // else writing them, the first step clears the word, the next two lower the focus to 0,
        // and only a fourth keeps the popped screen. Any other stage word keeps the popped screen
        // at once.
        if (lw(rdram, tvn2::fesave::stage_word) == 1) {
            sw(rdram, tvn2::fesave::stage_word, 0);
            r = call(rdram, ctx, func_80160C94, 0x5116);
        } else if (lw(rdram, tvn2::fesave::stage_word) == 0 && lw(rdram, tvn2::menu::setup::stage_focus_word) != 0) {
            sw(rdram, tvn2::menu::setup::stage_focus_word, lw(rdram, tvn2::menu::setup::stage_focus_word) - 1);
            r = call(rdram, ctx, func_80160C94, 0x5117);
        }
        break;
    case 14: call(rdram, ctx, func_80148DC0); break;
    case 15:
        if (lhu(rdram, rec + screen::state) != 0) {
            call(rdram, ctx, func_800F6D20, lw(rdram, screen14_block));
        }
        break;
    case 18:
        // When the popped screen is 18 again, the step stays inside the screen and nothing is
        // undone; the enter step has its own branch for that case.
        if (r != 18) {
            sh(rdram, screen18_half, 0);
            const std::uint32_t k = menu_mode_kind(rdram);
            if (k == 2 || k == 3) {
                for (std::int32_t n = 0; n < 3; ++n) {
                    set_node_flags(rdram, node_at(rdram, overlay_screen, n), 0, node::fade_out);
                }
                set_node_flags(rdram, status_node(rdram), 0, node::fade_out);
            }
            if (s32(lw(rdram, frontend::shell::user_record_index)) >= 0 && k != 1) {
                set_node_flags(rdram, node_at(rdram, overlay_screen, 12), 0, node::fade_out);
            }
        }
        break;
    case 19:
    case 20: {
        const std::uint32_t slot = lw(rdram, frontend::edited_slot);
        // The word is compared unsigned, so a negative slot is rejected too. The participant is
        // cleared even when the step only swaps between screens 19 and 20.
        if (slot < 4) {
            sw(rdram, frontend::scene_participants + 4u * slot, all_ones);
        }
        // A swap between 19 and 20 continues the same edit, so the status node is left for the
        // name restore to update. On a real exit its kind gets 0xFF in the low byte, where the
        // restore puts the edit index.
        if (r != 19 && r != 20) {
            leave_member_screens(rdram, ctx, r);
            set_node_u16(rdram, status_node(rdram), node::kind, 0x82FF);
        }
        break;
    }
    // The cases run into each other: screen 24 goes through the steps of 25 and 26 as well, and
    // screen 25 through those of 26.
    case 24:
        if (lw(rdram, frontend::shell::menu_mode_word) != 2) {
            call(rdram, ctx, func_8015FE50);
        }
        [[fallthrough]];
    case 25:
        // A non-zero state on node 8 makes Back answer 25 at once, from screen 24 too. The history
        // entry is already popped by then, but the mode word and the participants stay as they
        // were.
        if (node_u16(rdram, node_at(rdram, current, 8), node::state) != 0) {
            sh(rdram, page_half, 8);
            call(rdram, ctx, func_801494CC, 25, 25);
            request_sound(rdram, sound::back);
            r = 25;
            return false;
        }
        call(rdram, ctx, func_801608E4);
        [[fallthrough]];
    case 26: {
        // The mode word is read once before the call, so both tests below see the same value.
        // Words 2 and 4 are kept; any other becomes 1.
        const std::int32_t s = s32(lw(rdram, frontend::shell::menu_mode_word));
        if (s == 2) {
            call(rdram, ctx, func_80166C34, u32(-0x422));
        }
        if (s != 2 && s != 4) {
            sw(rdram, frontend::shell::menu_mode_word, 1);
        }
        set_participants(rdram, all_ones);
        break;
    }
    case 30: call(rdram, ctx, func_800FB030); break;
    default: break;
    }
    return true;
}

// Restores the name edit of screen 19 or 20; false when it ends the enter step early.
bool restore_name_edit(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t current, std::uint32_t back_node,
                       std::uint32_t& r) {
    const std::int32_t e = s32(lw(rdram, edit_index));
    const std::uint32_t status = status_node(rdram);
    const std::uint32_t k = menu_mode_kind(rdram);
    set_node_u16(rdram, back_node, node::highlight, 255);
    set_node_u16(rdram, back_node, node::bounce, 0);
    set_entry_id(rdram, e, -1);
    sw(rdram, edit_index, u32(e - 1));
    if (current == 6) {
        set_node_u16(rdram, status, node::state, 2);
    } else if (current == 8) {
        set_node_flags(rdram, status, 0, node::fade_out);
    } else if (current == 23) {
        sw(rdram, edit_index, 0);
        return false;
    }
    if (k == 6) {
        set_node_u16(rdram, status, node::state, 4);
        // In kind 6, stepping back onto index 4 jumps to the last member instead. With a member
        // count of 3, going back from entry 5 gives 4 and then 2. This must precede the kind write
        // below, which carries the corrected index.
        if (lw(rdram, edit_index) == 4) {
            sw(rdram, edit_index, u32(lh(rdram, tvn2::frontend::shell::member_count) - 1));
        }
    }
    // The word is read again at each use, so later lines follow the writes made to it in between.
    auto index = [&] { return s32(lw(rdram, edit_index)); };
    // Index 3 gives a kind of 0x8203.
    set_node_u16(rdram, status, node::kind, static_cast<std::uint16_t>(0x8200u | (u32(index()) & 0xFFFFu)));
    if (current == 19 || current == 20) {
        const std::int32_t a = group_key(rdram, ctx, index());
        const std::int32_t b = group_key(rdram, ctx, e);
        r = 19;
        // With the same group key on both entries, the screen stays if the page is the same and
        // otherwise swaps with a scroll. With different keys it swaps without one: 19 goes to 20,
        // and 20 keeps the 19 set above.
        if (a == b) {
            const std::int32_t g = s32(call(rdram, ctx, func_8000A178, u32(entry_id(rdram, index()))));
            if (g == lh(rdram, page_index)) {
                r = current;
            } else {
                sw(rdram, pages_word, 1);
                r = current == 19 ? 20 : 19;
                const std::int32_t d = g - lh(rdram, page_index);
                // The page distance picks the scroll sign: from page 10 to 12, d is 2 and the
                // value is -96; from page 2 to 12, d is 10 and it is 96. The new screen starts at
                // offset 0 and the old one takes this value.
                sh(rdram, scroll_half, static_cast<std::uint16_t>(d >= -8 && d <= 7 ? -96 : 96));
                sh(rdram, screen_record(r) + screen::page_x, 0);
                sh(rdram, screen_record(current) + screen::page_x, lhu(rdram, scroll_half));
            }
        } else {
            sw(rdram, pages_word, 0);
            if (current == 19) {
                r = 20;
            }
        }
    } else {
        // Coming from a screen other than 19 or 20 there is no page to scroll from, so the edit
        // resumes on screen 19.
        sh(rdram, member_list_half, 0);
        r = 19;
        if (k == 7) {
            set_node_flags(rdram, status, 0, node::fade_out);
        }
    }
    const std::uint32_t g = call(rdram, ctx, func_8000A178, u32(entry_id(rdram, index())));
    // The page index may change only here, because the scroll choice above compares against the
    // page being left.
    sh(rdram, page_index, static_cast<std::uint16_t>(g));
    sh(rdram, name_cursor,
       static_cast<std::uint16_t>(call(rdram, ctx, func_8014D1E4, g, u32(entry_id(rdram, index())))));
    sw(rdram, tvn2::menu::setup::member_record,
       tvn2::character_group_table + name_record_bytes * u32(static_cast<std::int16_t>(g)));
    // An index of -1 (the edit was at entry 0) names no entry: it reads as empty and is not written.
    if (index() != 0 && entry_id(rdram, index()) >= 1) {
        // A positive id is negated in place, so 12 becomes -12 and the number is not lost. The
        // page and cursor lookups above take the id as stored, so they have to come before this.
        set_entry_id(rdram, index(), -entry_id(rdram, index()));
    } else if (index() == 0) {
        reset_setup_entries(rdram, ctx);
        sw(rdram, edit_index, 0);
        sw(rdram, edit_group, 0);
    }
    call(rdram, ctx, func_8014D5E8, r);
    call(rdram, ctx, func_8011BC24, lw(rdram, pages_word));
    const std::uint16_t cursor = lhu(rdram, name_cursor);
    sh(rdram, screen_record(r) + screen::selected, cursor);
    // Node 8 takes over the state of the node under the cursor, so the cursor must be settled
    // first.
    set_node_u16(rdram, node_at(rdram, r, 8), node::state,
                 node_u16(rdram, node_at(rdram, r, static_cast<std::int16_t>(cursor)), node::state));
    sw(rdram, edit_group, u32(group_key(rdram, ctx, index())));
    // The back step clears this flag before the enter step, so the 1 set here lasts. The early
    // exit for screen 23 leaves it at 0.
    sh(rdram, hook_flag, 1);
    return true;
}

// Enter step by the screen returned to.
void enter(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t current, std::uint32_t back_node, std::int32_t t,
           std::uint32_t& r) {
    // The switch uses r as the leave step left it, while t and back_node still belong to the
    // popped entry. Cases 9, 19 and 20 may change r again, but the switch is not run a second time
    // for the new screen.
    const std::uint32_t k = menu_mode_kind(rdram);
    switch (r) {
    case 1:
        call(rdram, ctx, func_80142C3C);
        // Returning to screen 1 empties the history, so no older entry can be popped from there.
        sh(rdram, frontend::shell::history_count, 0);
        break;
    case 4:
        if (k == 2 || k == 3 || k == 6) {
            sh(rdram, tvn2::frontend::shell::mode_half, 2);
        } else {
            // Clears bits 4-10 and keeps the rest: 0x0123 becomes 0x0003.
            sh(rdram, tvn2::frontend::shell::mode_half,
               static_cast<std::uint16_t>(lhu(rdram, tvn2::frontend::shell::mode_half) & ~0x07F0u));
        }
        if (current == 13) {
            call(rdram, ctx, func_80166C34, u32(-0x406));
        }
        break;
    case 5:
        reset_setup_entries(rdram, ctx);
        sw(rdram, edit_index, 0);
        break;
    case 6:
        if (current != 17) {
            call(rdram, ctx, func_80143748, 0);
        }
        break;
    case 7: sw(rdram, edit_index, 0); break;
    case 9:
        if (current == 9) {
            r = call(rdram, ctx, func_80159874, 13);
        } else {
            if (current == 10) {
                // The index is dropped before the shared call below, which therefore gets -1 when
                // the step comes from screen 10.
                sw(rdram, frontend::shell::user_record_index, all_ones);
                call(rdram, ctx, func_800FB030);
            }
            call(rdram, ctx, func_80159678, lw(rdram, frontend::shell::user_record_index));
        }
        break;
    case 12:
        if (k == 1 && (current == 19 || current == 20)) {
            set_node_flags(rdram, status_node(rdram), node::fade_out, 0);
            call(rdram, ctx, func_80151B10);
        }
        break;
    case 13:
        if (t == 0x450 && lw(rdram, tvn2::fesave::stage_word) == 0x40u && current == 13) {
            call(rdram, ctx, func_80145034, u32(-0x450));
        }
        break;
    case 18:
        // The three branches exclude each other: a step inside screen 18, a return through a node
        // with action 17, which puts the edit index at the slot count, and any other return, which
        // acts only if the edit index is 0.
        if (current == 18) {
            call(rdram, ctx, func_80166C34, 0x444);
            call(rdram, ctx, func_8014AFBC, 0);
        } else if (t == 17) {
            sw(rdram, edit_index, u32(lh(rdram, tvn2::menu::setup::slot_count)));
            call(rdram, ctx, func_8014B3C0, 0);
            const std::uint32_t n = lw(rdram, screen18_node_ptr);
            if (node_ok(rdram, n)) {
                set_node_flags(rdram, n, 0, node::skip_mask);
            }
        } else if (lw(rdram, edit_index) == 0) {
            call(rdram, ctx, func_8014B3C0, 1);
        }
        break;
    case 19:
    case 20: restore_name_edit(rdram, ctx, current, back_node, r); break;
    case 22: sh(rdram, screen_record(22) + screen::state, 0); break;
    case 24:
        if (current != 24) {
            call(rdram, ctx, func_80161464);
        }
        break;
    case 26:
        if (t == 0x42C) {
            call(rdram, ctx, func_8016309C, 0);
        } else if (t == 0x42D) {
            call(rdram, ctx, func_801624E8, u32(-2));
        } else if (t >= 0x429 && t <= 0x42B) {
            // Actions are handed on negated as 32-bit values: 0x42A is passed as 0xFFFFFBD6.
            call(rdram, ctx, func_80161B88, u32(-t));
        }
        break;
    case 27: call(rdram, ctx, func_80163870, u32(-t)); break;
    case 28: call(rdram, ctx, func_80164CCC, u32(-t)); break;
    default: break;
    }
}

} // namespace

// Back step (a0 the current screen's record): pops the newest history entry and answers the
// screen to show next (v0); the caller makes it current. An entry naming no screen answers the
// current one.
// @size 0xE10
void func_8011E354(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t current = current_id(rdram);
    // The count is signed, and an empty history stays at 0 instead of going negative; the read
    // below then uses entry 0.
    std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count > 0) {
        --count;
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count));
    }
    // A count outside the table also falls back to entry 0. The low byte is the screen and the
    // high byte its cursor: 0x0413 means screen 19 with node 4 selected.
    const std::uint32_t e = lhu(rdram, history + 2u * u32(count >= 0 && count < history_capacity ? count : 0));
    std::uint32_t r = e & 0xFFu;
    const std::uint32_t c = e >> 8;
    // The test must come before r is used to address a screen record. The pop stands, but nothing
    // else has been changed.
    if (r >= screen_count) {
        set_result32(ctx, current);
        return;
    }
    sh(rdram, screen_record(r) + screen::selected, static_cast<std::uint16_t>(c));
    const std::uint32_t back_node = node_at(rdram, r, s32(c));
    call(rdram, ctx, func_80166C34, r);
    if (!leave(rdram, ctx, current, rec, r)) {
        set_result32(ctx, r);
        return;
    }
    // Cleared between the two steps, so that only the enter step can leave it set.
    sh(rdram, hook_flag, 0);
    const std::int32_t t = action_of(rdram, back_node);
    enter(rdram, ctx, current, back_node, t, r);
    // r is checked against the range again because both steps may have replaced it with the answer
    // of a call. A step that stays on the same screen gets no slide.
    if (r != current && r < screen_count) {
        sh(rdram, screen_record(r) + screen::slide, static_cast<std::uint16_t>(screen::slide_out));
        sh(rdram, screen_record(r) + screen::slide_speed, static_cast<std::uint16_t>(screen::slide_start_speed));
    }
    set_result32(ctx, r);
}

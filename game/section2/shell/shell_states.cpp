// Front-end shell: the screen-state dispatcher, which runs one frame of the numbered sequence
// the sub-overlays hand it (fades, message boxes, Controller Pak screens, results, the list
// browser, title cards and the leave sequences), the fade step, the message-box opener and the
// music each state wants.
//
// The state number and its words are guest data: any state outside 1-102 takes the leave row,
// and the music table's range test keeps its index inside the table. States that call menu
// routines run only with section 4 resident; those calls go through the function lookup.
#include "../shell_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/progress_record.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;

namespace {

// Writes v to four consecutive 32-bit words, first to first + 12. Besides the scene participants
// it clears the path words and resets the background participants, so each of those blocks must be
// four words long.
void fill_words(std::uint8_t* rdram, std::uint32_t first, std::int32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        store_s32(rdram, first + 4 * i, v);
    }
}

// The four scene participants and SceneLayoutCode := v.
void set_scene_slots(std::uint8_t* rdram, std::int32_t v) {
    fill_words(rdram, frontend::scene_participants, v);
    store_s32(rdram, scene_layout, v);
}

// The word at entries_word holds the address of a table of 16-bit entries, so index 5 reads the
// halfword at that address + 10. Nothing here checks the index; callers keep it within the count
// in argument B.
std::uint32_t listed_entry(const std::uint8_t* rdram, std::int32_t index) {
    return lhu(rdram, lw(rdram, shell::lists::entries_word) + 2 * u32(index));
}

// The scene refresh of states 80-82: the slots emptied for the browser, the member shown.
void scene_refresh(std::uint8_t* rdram, GuestContext* ctx) {
    // Runs again on every frame of states 81 and 82, so the slots stay at -12 until state 82
    // overwrites them with -1 on its way out.
    set_scene_slots(rdram, -12);
    if (lw(rdram, waypoint_word) != 0) {
        call_vram(rdram, ctx, menu::member_scene, 0, lhu(rdram, menu_member_half), 0, 6); // menus' overlay
    }
    // The first path word gates both actors: the second is set up only when the first is and bit
    // 0x800 of the scene step is also set. States 83 and 86 zero the path words, after which
    // neither is requested.
    if (lw(rdram, path_words) != 0) {
        call_vram(rdram, ctx, menu::member_actor, 1, 0xC01, 3, 6); // menus' overlay
        if ((lw(rdram, scene_step) & 0x800u) != 0) {
            call_vram(rdram, ctx, menu::member_actor, 2, 0xC01, 2, 6); // menus' overlay
        }
    }
}

// The list browser of state 81: argument A is the cursor, argument B the count.
void list_browser(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t old = load_s32(rdram, argument_a);
    const std::int32_t count = load_s32(rdram, argument_b);
    std::int32_t cursor = old;
    const std::uint16_t f = fired(rdram);
    // An empty or negative count leaves the cursor alone. Otherwise it stops at both ends without
    // wrapping: with a count of 3 it moves between 0 and 2.
    if (count > 0) {
        if ((f & button::up) != 0 && cursor > 0) {
            --cursor;
        } else if ((f & button::down) != 0 && cursor < count - 1) {
            ++cursor;
        }
    }
    const bool moved = cursor != old;
    // The new cursor is stored before the nodes, the shown entry and the sound follow it, so the
    // next frame starts from the same position that is on screen.
    if (moved) {
        store_s32(rdram, argument_a, cursor);
        // Into the menus' overlay.
        call_vram(rdram, ctx, menu::browser_nodes, lw(rdram, menu_nodes_word) + 0x440u, 9, u32(cursor));
        call(rdram, ctx, func_80101C84, listed_entry(rdram, cursor));
        request_sound(rdram, shell::sound::browse);
    }
    // A move ends the frame at once, without asking whether the scene is busy. Leaving and the Z
    // flash are handled only on a frame with no move and an idle scene, so a confirm press during
    // a change has no effect.
    if (moved || call_vram(rdram, ctx, menu::scene_busy) != 0) { // menus' overlay
        return;
    }
    if ((pressed(rdram) & button::confirm_or_c_left) != 0) {
        go_to(rdram, 82);
        request_sound(rdram, shell::sound::back);
        // Mode 4 has its own pair of presentations: 6 on entry from state 80 and 5 on leaving,
        // against 16 and 15 in the other modes.
        call_vram(rdram, ctx, menu::presentation, load_s32(rdram, menu_mode_word) == 4 ? 5u : 15u); // menus' overlay
    } else {
        // The flash follows the held button rather than a press: alpha is 160 while Z is down and
        // returns to 0 on the first idle frame after release.
        store_s32(rdram, stage::flash_alpha, (held(rdram) & button::z) != 0 ? 160 : 0);
    }
}

// The row of state 38: the results step and what its answer leads to.
void results_row(std::uint8_t* rdram, GuestContext* ctx) {
    // The answer's sign picks the path: 0 keeps state 38 running for another frame, a negative
    // value goes to state 44 with the chosen pair, and a positive one continues the results.
    const std::int32_t r = s32(call(rdram, ctx, func_801023B8));
    if (r == 0) {
        return;
    }
    if (r < 0) {
        if (call_vram(rdram, ctx, menu::mode_kind) == 4) { // menus' overlay
            call(rdram, ctx, func_800F85AC);
        }
        // The chosen pair record's two members (+6 and +7 of an 8-byte PairRecordTable record).
        const std::uint32_t record = pairing_table + 8 * lw(rdram, pair_index_word);
        // The byte is sign-extended before it is stored as a halfword, so 0xFF becomes 0xFFFF and
        // still reads as -1. With pair index 3 the record starts at table + 24 and the two members
        // come from + 30 and + 31.
        sh(rdram, pair_first, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, record + 6))));
        sh(rdram, pair_second, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, record + 7))));
        go_to(rdram, 44);
        return;
    }
    // Argument B was filled by state 37 from func_801025DC. A negative value leads to the title
    // screen of state 39; otherwise bit 1 of the sub-state chooses between the series step and
    // state 41.
    if (load_s32(rdram, argument_b) < 0) {
        set_screen(rdram, call_vram(rdram, ctx, menu::screen32_value, 39)); // menus' overlay
        go_to(rdram, 39);
    } else if ((lw(rdram, sub_state) & 0x2u) == 0) {
        call_vram(rdram, ctx, menu::results_continue); // menus' overlay
        // The current screen is the fifth argument of the series step and travels on the guest
        // stack, so it is written right before that call, after results_continue has returned.
        set_stack_arg(rdram, ctx, 4, lhu(rdram, current_screen));
        set_screen(rdram, call_vram(rdram, ctx, menu::series_step, 3, 0, lw(rdram, argument_a), 0)); // menus' overlay
        go_to(rdram, 0);
    } else {
        call(rdram, ctx, func_801026E0);
        go_to(rdram, 41);
    }
}

// Serves states outside the dispatcher's range as well as numbers inside it that have no case,
// such as 89 or 100. The fade level is set to 255 in one go instead of being stepped.
void leave_row(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800F67F0);
    store_s32(rdram, exit_code_word, -1);
    sh(rdram, return_screen_half, 1);
    go_to_kept(rdram, 0);
    store_s32(rdram, fade_level, 255);
}

// One frame of state `s` (1-102).
void run_state(std::uint8_t* rdram, GuestContext* ctx, std::int32_t s) {
    // The frame count is read once, so n stays the count this frame began with even after a go_to
    // further down.
    const std::int32_t n = frames(rdram);
    switch (s) {
    case 1:
        // fade_step answers true only when the level was already at the target. From 0 toward -255
        // by 16, sixteen frames move it (the last is clamped from -240) and the exit words are
        // written on the seventeenth.
        if (fade_step(rdram, -255, 16)) {
            sh(rdram, mode_code_half, static_cast<std::uint16_t>(call(rdram, ctx, func_80102B18)));
            store_s32(rdram, exit_code_word, -2);
            sh(rdram, return_screen_half, 33);
        }
        return;
    case 31:
        if (fade_step(rdram, -255, 16)) {
            // Only sub-state 6 copies the characters from the progress record: two halfwords and
            // two bytes, each zero-extended into a full word of the match slots.
            if (load_s32(rdram, sub_state) == 6) {
                sw(rdram, tvn2::play::slot_codes, lhu(rdram, tvn2::progress_record::character));
                sw(rdram, tvn2::play::slot_codes + 4, lhu(rdram, tvn2::progress_record::character + 2));
                sw(rdram, tvn2::play::slot_variants, lbu(rdram, tvn2::progress_record::character + 8));
                sw(rdram, tvn2::play::slot_variants + 4, lbu(rdram, tvn2::progress_record::character + 9));
            }
            store_s32(rdram, exit_code_word, -4);
            sh(rdram, return_screen_half, 12);
            sw(rdram, tvn2::play::match::result_flags, 0);
        }
        return;
    case 37:
        if (fade_step(rdram, -192, 16)) {
            go_to(rdram, 38);
            // The flag is the inverse of sub-state bit 0. The results array is filled before
            // func_801025DC runs, and that routine's answer becomes the argument B tested in
            // states 38 to 40.
            sw(rdram, results_flag, 1u - (lw(rdram, sub_state) & 1u));
            call_vram(rdram, ctx, menu::results_fill, results_array); // menus' overlay
            sw(rdram, argument_b, call(rdram, ctx, func_801025DC));
        }
        return;
    case 38: results_row(rdram, ctx); return;
    case 39: {
        const std::uint32_t title = load_s32(rdram, argument_b) != -1 ? 0xF68Fu : 0xF68Eu;
        // Drawn on every frame, including during the fade. Sub-state bits 1 and 2 serve directly
        // as a byte offset into a table of halfwords: masked values 0, 2, 4 and 6 pick entries 0
        // to 3.
        call(rdram, ctx, func_80102080, u32(n + 128), title, lhu(rdram, results_titles + (lw(rdram, sub_state) & 6u)));
        if (fade_step(rdram, -255, 16)) {
            // The dispatcher clears the prompt flag before each frame, so a waiting state has to
            // set it again every time. Confirm is read only once the fade has finished.
            store_s32(rdram, prompt_flag, 1);
            if ((pressed(rdram) & button::confirm) != 0) {
                if ((lw(rdram, sub_state) & 0x2u) != 0) {
                    call(rdram, ctx, func_801026E0);
                }
                go_to(rdram, 40);
            }
        }
        return;
    }
    case 40:
        if (n >= 32) {
            // Bit 3 is set by state 41, so it tells whether the league results were already shown.
            // If they were, the list step gives the next screen, with 12 standing in for a
            // negative answer.
            if ((lw(rdram, sub_state) & 0x8u) == 0) {
                // Into the menus' overlay.
                set_screen(rdram,
                           call_vram(rdram, ctx, menu::results_next_screen, lw(rdram, argument_b), results_array));
            } else {
                const std::int32_t r = s32(call_vram(rdram, ctx, menu::list_step, 0x612)); // menus' overlay
                set_screen(rdram, r < 0 ? 12u : u32(r));
            }
            // The calls above may have changed the state themselves. If so, that state is kept and
            // only its frame count restarts; otherwise the sequence fades back through state 44.
            if (state(rdram) == 40) {
                go_to(rdram, 44);
            } else {
                store_s32(rdram, state_frames, 0);
            }
        }
        return;
    case 41:
        if (fade_step(rdram, -255, 16)) {
            call_vram(rdram, ctx, menu::results_league); // menus' overlay
            go_to(rdram, 42);
            sw(rdram, sub_state, lw(rdram, sub_state) | 8u);
        }
        return;
    case 42:
        image(rdram, ctx, 0xF694, 240, 80, 0x8030, 0xC22);
        // Stack slot 4 is sp+0x10, where the element request reads its code. The low three bits of
        // 0xC22 are 2, which gives half of base 32, so the level rises by 16 per request and
        // reaches 255 on the sixteenth.
        set_stack_arg(rdram, ctx, 4, 0xC22);
        // The member image from the menus' overlay.
        call(rdram, ctx, func_800E9C74, call_vram(rdram, ctx, menu::member_image, 0), 240, 120, 0x8030);
        image(rdram, ctx, 0xF695, 240, 150, 0x8030, 0xC22);
        {
            const std::uint32_t second = call_vram(rdram, ctx, menu::member_image, 1); // menus' overlay
            set_stack_arg(rdram, ctx, 4, 0xC22);
            call(rdram, ctx, func_800E9C74, second, 240, 180, 0x8030);
        }
        store_s32(rdram, prompt_flag, 1);
        if ((pressed(rdram) & button::confirm) != 0) {
            go_to(rdram, 40);
        }
        return;
    case 44:
    case 78:
        if (fade_step(rdram, 0, 16)) {
            go_to(rdram, 0);
        }
        return;
    case 52: go_to(rdram, 53); return;
    case 53:
        image(rdram, ctx, 0xA00, 240, 120, 0, 4);
        // The equality test starts the sound on a single frame of the count, directly instead of
        // through the frame's sound request.
        if (n == 5) {
            call(rdram, ctx, func_80015DC0, shell::sound::title);
        }
        store_s32(rdram, prompt_flag, 1);
        if ((pressed(rdram) & button::confirm) != 0) {
            go_to(rdram, 59);
            call_vram(rdram, ctx, menu::presentation, 4); // menus' overlay
            set_screen(rdram, 17);
        }
        return;
    case 59:
        go_to(rdram, 0);
        set_screen(rdram, 17);
        return;
    case 60:
        if (n == 1) {
            request_sound(rdram, shell::sound::open);
        }
        if (n < 16) {
            // Darkens by 8 per frame, from 0 down to -120 at n = 15. At 16 the message cursor is
            // set to 1 and the box becomes active in state 61.
            store_s32(rdram, fade_level, -8 * n);
        } else {
            store_s32(rdram, message_cursor, 1);
            go_to(rdram, 61);
        }
        return;
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
        // One routine drives all eight box states; a nonzero answer from it starts the closing in
        // state 69.
        if (call(rdram, ctx, func_801005A4) != 0) {
            go_to(rdram, 69);
        }
        return;
    case 69:
        // Sub-state -2 marks a box that state 72 raised during the pak check. Such a box does not
        // fade out but returns to state 70, which runs the check again from sub-state 0.
        if (load_s32(rdram, sub_state) == -2) {
            go_to(rdram, 70);
            sw(rdram, sub_state, 0);
        } else if (n < 16) {
            if (n == 1) {
                request_sound(rdram, shell::sound::close);
            }
            // Mirrors the opening: -128 at n = 0 up to -8 at n = 15, then func_8010107C runs and
            // the level is set to exactly 0.
            store_s32(rdram, fade_level, 8 * n - 128);
        } else {
            call(rdram, ctx, func_8010107C);
            store_s32(rdram, fade_level, 0);
            go_to(rdram, 0);
        }
        return;
    case 70:
        sw(rdram, pak_check_result, call(rdram, ctx, func_800F53D8, 0));
        sw(rdram, pak_check_port, 0);
        if (load_s32(rdram, sub_state) == 0) {
            store_s32(rdram, fade_level, -256);
        } else {
            call(rdram, ctx, func_800F603C);
            store_s32(rdram, fade_level, -128);
        }
        call(rdram, ctx, func_800F5DDC, lw(rdram, pak_check_port));
        // An answer of 0 from pak_files is stored as -1, so an empty pak differs from one with
        // files, which starts at 0.
        store_s32(rdram, argument_b, pak_files(rdram, ctx) == 0 ? -1 : 0);
        go_to(rdram, 71);
        return;
    case 71:
        call(rdram, ctx, func_801012BC, 0);
        go_to(rdram, 72);
        return;
    case 72:
        // Result 10 goes straight to the active box in state 61, skipping the opening fade. It
        // fills the same argument words as func_8010128C, with message code 0x10A in argument B.
        if (load_s32(rdram, pak_check_result) == 10) {
            go_to(rdram, 61);
            store_s32(rdram, sub_state, -2);
            sw(rdram, argument_a, 0);
            sw(rdram, argument_b, 0x10A);
        } else {
            call(rdram, ctx, func_8010160C);
        }
        return;
    case 73: call(rdram, ctx, func_801018EC); return;
    case 74: call(rdram, ctx, func_80101AF4); return;
    case 75:
        if (n < 24) {
            // Rises from -192 at n = 0 to -8 at n = 23, then settles on 0.
            store_s32(rdram, fade_level, 8 * n - 192);
        } else {
            store_s32(rdram, fade_level, 0);
            go_to(rdram, 0);
        }
        return;
    case 76:
        if (fade_step(rdram, -128, 16)) {
            go_to(rdram, 77);
        }
        return;
    case 77:
        if ((pressed(rdram) & button::confirm_or_c_left) != 0) {
            go_to(rdram, 78);
        }
        return;
    case 79: {
        set_scene_slots(rdram, -12);
        sw(rdram, scene_angle, 0);
        sw(rdram, frontend::scene_value_word, 0);
        go_to(rdram, 80);
        const std::int32_t a = load_s32(rdram, argument_a);
        // A negative argument B means there is no list, and argument A is itself the entry to
        // show. Otherwise A is an index into the listed entries.
        call(rdram, ctx, func_80101C84, load_s32(rdram, argument_b) < 0 ? u32(a) : listed_entry(rdram, a));
        call_vram(rdram, ctx, menu::show_variant, 1, 0xC01, 7); // menus' overlay
        call_vram(rdram, ctx, menu::show_variant, 2, 0xC01, 6); // menus' overlay
        request_sound(rdram, shell::sound::cursor);
        return;
    }
    case 80:
        if (n >= 8) {
            scene_refresh(rdram, ctx);
            go_to(rdram, 81);
            // Into the menus' overlay.
            call_vram(rdram, ctx, menu::presentation, load_s32(rdram, menu_mode_word) == 4 ? 6u : 16u);
        }
        return;
    case 81:
        scene_refresh(rdram, ctx);
        list_browser(rdram, ctx);
        return;
    case 82:
        scene_refresh(rdram, ctx);
        // The frame that leaves state 81 does not touch the flash alpha, so it is cleared here in
        // case Z was still held.
        sw(rdram, stage::flash_alpha, 0);
        if (n >= 8) {
            go_to(rdram, 0);
            // The low 16 bits of the sub-state hold the screen to return to. The history count
            // drops by one but not below 0.
            set_screen(rdram, lw(rdram, sub_state) & 0xFFFFu);
            const std::int16_t count = lh(rdram, history_count);
            if (count > 0) {
                sh(rdram, history_count, static_cast<std::uint16_t>(count - 1));
            }
            // Has to come after scene_refresh, which would otherwise put -12 back into the slots.
            set_scene_slots(rdram, -1);
            call_vram(rdram, ctx, menu::browser_leave, load_s32(rdram, argument_b) < 0 ? 3u : 1u); // menus' overlay
        }
        return;
    case 83: {
        std::uint32_t kind = 11;
        if (lw(rdram, sub_state) != 0) {
            kind = 13;
            fill_words(rdram, path_words, 0);
        }
        call_vram(rdram, ctx, menu::presentation, kind); // menus' overlay
        if (n >= 8) {
            go_to(rdram, 0);
        }
        return;
    }
    // Does nothing and stays in state 84. Without its own case the number would fall to the leave
    // row.
    case 84: return;
    case 85: {
        const std::int32_t kind = s32(presentation_of(rdram, lhu(rdram, current_screen)));
        call_vram(rdram, ctx, menu::presentation, kind < 0 ? 12u : u32(kind)); // menus' overlay
        go_to(rdram, 86);
        return;
    }
    case 86:
        if (call_vram(rdram, ctx, menu::scene_busy) == 0) { // menus' overlay
            const std::int32_t b = load_s32(rdram, argument_b);
            // Once the scene is idle, argument B names the destination: -2 goes to the exit fade
            // of state 31, 0 or more is the next screen, and other negative values keep the
            // current screen. B is then reset to 0.
            if (b == -2) {
                go_to(rdram, 31);
                fill_words(rdram, path_words, 0);
            } else {
                set_scene_slots(rdram, -1);
                if (b >= 0) {
                    set_screen(rdram, u32(b));
                }
                go_to(rdram, 0);
            }
            sw(rdram, argument_b, 0);
        }
        return;
    case 87:
        fill_words(rdram, background_participants, -1);
        store_s32(rdram, fade_level, -256);
        request_sound(rdram, shell::sound::open);
        go_to(rdram, 88);
        return;
    case 88:
        fill_words(rdram, background_participants, -1);
        image_list(rdram, ctx, title_image_lists[lw(rdram, argument_a) == 0 ? 0 : 1]);
        return;
    case 90:
        request_sound(rdram, shell::sound::open);
        go_to_kept(rdram, 91);
        // Argument B = 1 means the page was opened with Z and Z is still down. State 91 clears it
        // as soon as Z is seen released.
        sw(rdram, argument_b, 1);
        return;
    case 91:
        if ((held(rdram) & button::z) == 0) {
            sw(rdram, argument_b, 0);
        }
        call(rdram, ctx, func_80102824, lw(rdram, argument_a));
        if (n >= 7) {
            go_to_kept(rdram, 92);
        }
        return;
    case 92: {
        call(rdram, ctx, func_80102824, lw(rdram, argument_a));
        // If Z stayed down throughout state 91, releasing it closes the page. If it was let go
        // earlier, the page stays open until one of the top four button bits is pressed.
        const bool waiting_release = lw(rdram, argument_b) != 0;
        const bool go = waiting_release ? (held(rdram) & button::z) == 0 : (pressed(rdram) & 0xF000u) != 0;
        if (go) {
            go_to_kept(rdram, 94);
            call_vram(rdram, ctx, menu::page_end); // menus' overlay
            request_sound(rdram, shell::sound::close);
        }
        return;
    }
    case 94:
        if (n >= 4) {
            store_s32(rdram, fade_level, 0);
            go_to(rdram, 0);
        }
        return;
    case 95:
        store_s32(rdram, panel_flag, -1);
        if (fade_step(rdram, -255, 32)) {
            store_s32(rdram, exit_code_word, -5);
            sh(rdram, return_screen_half, 33);
            go_to_kept(rdram, 0);
        }
        return;
    case 97:
        if (fade_step(rdram, 255, 32)) {
            store_s32(rdram, exit_code_word, -6);
            sh(rdram, return_screen_half, 0);
            go_to_kept(rdram, 0);
        }
        return;
    case 99: {
        // Steps by 8 without a clamp: from 0, the thirty-second frame stores 256 and ends the
        // state.
        const std::int32_t level = load_s32(rdram, fade_level) + 8;
        store_s32(rdram, fade_level, level);
        if (level >= 255) {
            sh(rdram, return_screen_half, 0);
            store_s32(rdram, exit_code_word, -3);
            go_to(rdram, 0);
        }
        return;
    }
    case 101: {
        const std::int32_t level = load_s32(rdram, fade_level) + 8;
        store_s32(rdram, fade_level, level);
        // The step can overshoot, for example from -255 to 1 after 32 frames, so the level is put
        // back to exactly 0.
        if (level >= 0) {
            store_s32(rdram, fade_level, 0);
            go_to_kept(rdram, 0);
        }
        return;
    }
    case 102: {
        std::int32_t level = load_s32(rdram, fade_level);
        // The current sign sets the direction: negative levels run down to -255 or just past it,
        // and 0 or above runs up to 255. A level already at its end moves on at once to 103, which
        // lies outside the dispatcher's range.
        if (level < 0) {
            if (level > -255) {
                level -= 8;
            }
            store_s32(rdram, fade_level, level);
            if (level <= -255) {
                go_to(rdram, 103);
            }
        } else {
            if (level < 255) {
                level += 8;
            }
            store_s32(rdram, fade_level, level);
            if (level >= 255) {
                go_to(rdram, 103);
            }
        }
        return;
    }
    default: leave_row(rdram, ctx); return;
    }
}

} // namespace

// Fade step, a0 target level, a1 step: v0 = 0 when FadeLevel already equalled a0, else -1 after
// moving it one step toward a0 (clamped there).
// @size 0x5C
void func_80100280(std::uint8_t* rdram, GuestContext* ctx) {
    const bool done = fade_step(rdram, s32(reg32(ctx->r4)), s32(reg32(ctx->r5)));
    set_result32(ctx, done ? 0 : -1);
}

// Opens a message box, a0 message code, a1 argument: state 60 from frame 0, sub-state 0.
// @size 0x30
void func_8010128C(std::uint8_t* rdram, GuestContext* ctx) {
    // Only the state words are written here; the box opens when the dispatcher next runs state 60.
    // The arguments cross over: a1 goes to argument A and the message code in a0 to argument B.
    go_to(rdram, 60);
    sw(rdram, sub_state, 0);
    sw(rdram, argument_a, reg32(ctx->r5));
    sw(rdram, argument_b, reg32(ctx->r4));
}

// Music by screen state: v0 = the track the caller is to request, or -1; states of the silence
// rows request silence themselves.
// @size 0x98
void func_80102C7C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t s = state(rdram);
    // The subtraction is unsigned, so a state below the first one wraps to a huge row (one below
    // gives 0xFFFFFFFF) and fails the same range test as a state that is too high.
    const std::uint32_t row = u32(s - music_first_state);
    auto silence = [&](std::uint32_t speed) {
        call(rdram, ctx, func_800164FC, 0, speed, 0);
        set_result32(ctx, -1);
    };
    if (row >= static_cast<std::uint32_t>(music_states)) {
        silence(0);
        return;
    }
    if (s <= 50) {
        set_result32(ctx, 17);
    } else if (s == 70 || s == 72 || s == 75 || (s >= 87 && s <= 89)) {
        // 0 is a track number here, not the absence of one; the value for no request is -1.
        set_result32(ctx, 0);
    } else if (s == 76 || s == 77) {
        set_result32(ctx, lw(rdram, argument_a));
    } else if (s == 78) {
        silence(8);
    } else if (s == 99 || s == 100) {
        silence(16);
    } else if ((s >= 79 && s <= 86) || (s >= 90 && s <= 95) || s == 97) {
        // Returns -1 without calling for silence, so these states request no change to the music.
        set_result32(ctx, -1);
    } else {
        silence(0);
    }
}

// The screen-state dispatcher, a0 state: runs one frame of that state, then plays the sound the
// frame requested.
// @size 0x147C
void func_80102D14(std::uint8_t* rdram, GuestContext* ctx) {
    // The state is taken from a0 before any guest call, since calls pass their own first argument
    // in that register.
    const std::int32_t s = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    // Holds the count at 0x7FFF so it stays positive as a 16-bit value, and tests such as n >= 16
    // remain true in a state left open for a long time.
    if (frames(rdram) >= 0x7FFF) {
        store_s32(rdram, state_frames, 0x7FFF);
    }
    call(rdram, ctx, func_800E9E5C, lw(rdram, state_frames), 400, 40);
    // Both words are reset before the state runs, so a sound or prompt from the previous frame
    // does not carry over.
    store_s32(rdram, sound_request, -1);
    store_s32(rdram, prompt_flag, 0);
    // Subtracting 1 as unsigned rejects 0, negative and too large states in one comparison: state
    // 0 becomes 0xFFFFFFFF.
    if (u32(s - 1) >= static_cast<std::uint32_t>(dispatcher_states)) {
        leave_row(rdram, ctx);
    } else {
        run_state(rdram, ctx, s);
    }
    const std::int32_t request = load_s32(rdram, sound_request);
    if (request >= 0) {
        call(rdram, ctx, func_80015DC0, u32(static_cast<std::int16_t>(request)));
    }
}

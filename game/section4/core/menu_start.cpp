// Sub-overlay B: the menu start and the return screen. Each load of the menus resets their
// working state and either starts fresh at screen 0 or 1 or resumes after a match at the screen
// that the set-up mode and the match's outcome choose. Before a match the screen logic records
// where the menus were.
//
// The recorded screen, the mode and the counts come back from the save image: a recorded screen
// outside 0-33 has no record to touch, and the settling loops of the member lists stop after a
// bounded number of frames.
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t flag_no_fade_in = 0x80000u;
constexpr std::uint32_t pair_code_count = 40;
// Frames the member lists may take to settle; they rest long before this.
constexpr int settle_limit = 4096;

std::int32_t count(const std::uint8_t* rdram) {
    return lh(rdram, tvn2::frontend::shell::member_count);
}
std::uint32_t mode(const std::uint8_t* rdram) {
    return lhu(rdram, tvn2::frontend::shell::mode_half);
}
std::uint32_t outcome_value(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_8014E994);
}

void settle_strip(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n0 = node_at(rdram, 8, 0);
    const auto target = static_cast<std::int8_t>(node_u8(rdram, n0, node::edited));
    for (int i = 0; i < settle_limit && call(rdram, ctx, func_8011C028, u32(target)) != 0; ++i) {
    }
}
void settle(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, setup_step_word) == 1) {
        for (int i = 0; i < settle_limit && call(rdram, ctx, func_8011C1BC) != 0; ++i) {
        }
    } else {
        settle_strip(rdram, ctx);
    }
}

// The screen of kind 1 (series) after a match.
std::uint32_t series_return(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    const std::uint32_t m = mode(rdram);
    if ((m & 0x2000u) != 0) {
        return call(rdram, ctx, func_80158FBC, v);
    }
    if (lbu(rdram, progress::start_byte) == 0) {
        return call(rdram, ctx, func_80158FBC, 0);
    }
    if ((lbu(rdram, frontend::shell::user_record_flags) & 0x40u) == 0) {
        return call(rdram, ctx, func_80158FBC, v);
    }
    if ((m & 0x1000u) != 0 && count(rdram) == 2) {
        call(rdram, ctx, func_80158FBC, 0xFFFFFFFFu);
        sw(rdram, post_match_flag, v);
        if (v == 2) {
            sw(rdram, tvn2::play::slot_codes,
               lw(rdram, (m & pair_mode) != 0 ? play::slot_codes + 8 : play::slot_codes + 4));
        }
        call(rdram, ctx, func_80165EE0, 41);
        return 32;
    }
    sw(rdram, post_match_flag, v);
    const std::uint32_t r = call(rdram, ctx, func_80146910);
    settle(rdram, ctx);
    call(rdram, ctx, func_80155710, lw(rdram, post_match_flag) | 0x40u);
    return r;
}

std::uint32_t return_screen(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, frontend::shell::return_screen_half) == 9) {
        return call(rdram, ctx, func_80159874, 12);
    }
    const std::uint32_t v = outcome_value(rdram, ctx);
    const std::uint32_t m = mode(rdram);
    switch (m & 0xFu) {
    case 1: return series_return(rdram, ctx, v);
    case 4: {
        sw(rdram, post_match_flag, v);
        if ((m & 0x1000u) != 0 && count(rdram) == 2) {
            sw(rdram, frontend::shell::argument_b, v != 1 ? 1u : 0u);
            call(rdram, ctx, func_80123680_s4, lw(rdram, frontend::shell::argument_b));
            std::uint32_t h = 1;
            if (s32(lw(rdram, frontend::shell::user_record_index)) >= 0) {
                sw(rdram, outcome_slot, 0);
                h = 9;
            }
            return call5(rdram, ctx, func_80157A34, 3, 0, h, 0, h);
        }
        const std::uint32_t r = call(rdram, ctx, func_80146910);
        settle(rdram, ctx);
        return r;
    }
    case 5: {
        sw(rdram, post_match_flag, v);
        const std::uint32_t r = call(rdram, ctx, func_80146910);
        settle_strip(rdram, ctx);
        return r;
    }
    case 6: sw(rdram, post_match_flag, v); return call(rdram, ctx, func_80146910);
    case 7: {
        sw(rdram, post_match_flag, v);
        call(rdram, ctx, func_800FAB28, m & pair_mode);
        if (count(rdram) == 2) {
            return call(rdram, ctx, func_801449BC);
        }
        const std::uint32_t r = call(rdram, ctx, func_80146910);
        settle_strip(rdram, ctx);
        return r;
    }
    case 11: return call(rdram, ctx, func_8014FE88, v);
    default:
        if (lw(rdram, tvn2::play::match::result_flags) != 0) {
            return call5(rdram, ctx, func_80157A34, 0, 9, 1, 0, 1);
        }
        call(rdram, ctx, func_80142C3C);
        return 1;
    }
}

void fresh_start(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, std::uint32_t& s) {
    if (r == 0) {
        s = 0;
        sh(rdram, page_index, 0);
    } else {
        s = 1;
        call(rdram, ctx, func_80142C3C);
    }
    sw(rdram, frontend::shell::fade_level, 255);
    sh(rdram, name_cursor, 0);
    sh(rdram, slot_under_cursor, 0);
    sh(rdram, tvn2::frontend::shell::pair_first, 0);
    sh(rdram, tvn2::frontend::shell::pair_second, 0);
    sh(rdram, tvn2::frontend::shell::member_count, 8);
    sh(rdram, tvn2::frontend::shell::mode_half, 0);
    sw(rdram, tvn2::menu::setup::member_record,
       tvn2::character_group_table + name_record_bytes * u32(lh(rdram, page_index)));
    for (std::uint32_t i = 0; i < setup_entry_count; ++i) {
        sh(rdram, setup_entry(s32(i)) + entry::id, 0xFFFFu);
    }
    call(rdram, ctx, func_800F459C, 23);
    call(rdram, ctx, func_8011BB8C);
    sw(rdram, setup_side_word, 0);
    for (std::uint32_t i = 0; i < pair_code_count; ++i) {
        sh(rdram, active_ids + 2u * i, 0);
    }
    call(rdram, ctx, func_8014B3C0, 0);
    sh(rdram, tvn2::menu::setup::slot_count, 8);
    sw(rdram, tvn2::play::match::result_flags, 0);
}

void resume(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t& s) {
    for (const std::uint32_t w : {frontend::shell::argument_a, frontend::shell::sub_state, frontend::shell::argument_b,
                                  frontend::shell::state_frames, frontend::shell::state_word}) {
        sw(rdram, w, 0);
    }
    sw(rdram, leave_word, 0xFFFFFFFFu);
    const bool no_fade_in = (lw(rdram, play::match_rule_word) & flag_no_fade_in) != 0;
    sw(rdram, frontend::shell::fade_level, no_fade_in ? 0u : 255u);
    if (lw(rdram, tvn2::play::match::result_flags) == 0) {
        s = call(rdram, ctx, func_8011CC30);
        return;
    }
    call(rdram, ctx, func_800F81F0);
    sw(rdram, music_slot_selector, outcome_value(rdram, ctx));
    sw(rdram, last_outcome_code, call(rdram, ctx, func_8011C804, lw(rdram, tvn2::play::match::result_flags)));
    const std::uint32_t m = mode(rdram);
    if ((m & 0xFu) == 2) {
        call(rdram, ctx, func_8014E0F4, lw(rdram, music_slot_selector));
    }
    if (no_fade_in && !((m & 0x1000u) != 0 && count(rdram) == 2)) {
        s = call(rdram, ctx, func_8011CC30);
    } else if ((m & 0x40u) == 0) {
        const std::uint32_t found = call(rdram, ctx, func_8011DD4C);
        s = call(rdram, ctx, func_8015EEBC, found);
        sw(rdram, frontend::shell::state_word, 83);
        sw(rdram, frontend::shell::sub_state, 0xFFFFFFFEu);
        sw(rdram, frontend::shell::state_frames, 0);
        if (s < screen_count) {
            sh(rdram, screen_record(s) + screen::state, 1);
        }
    } else if ((m & 0xFu) == 1) {
        s = call(rdram, ctx, func_8011CC30);
    } else {
        const std::uint32_t found = call(rdram, ctx, func_8011DD4C);
        s = call(rdram, ctx, func_8015EFA8, found);
    }
}

} // namespace

// Records where the menus are before a match: ReturnScreenHalf = the current screen and
// ReturnNodeHalf = its selected node.
// @size 0x44
void func_8011CBEC(std::uint8_t* rdram, GuestContext*) {
    const std::uint32_t s = current_id(rdram);
    sh(rdram, frontend::shell::return_screen_half, static_cast<std::uint16_t>(s));
    sh(rdram, return_node_half, s < screen_count ? lhu(rdram, screen_record(s) + screen::selected) : std::uint16_t{0});
}

// Return screen: v0 = the screen to resume on, chosen by the recorded screen, the mode kind and
// the match's outcome; the screen history is left empty.
// @size 0x3CC
void func_8011CC30(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t s = return_screen(rdram, ctx);
    sh(rdram, frontend::shell::history_count, 0);
    set_result32(ctx, s);
}

// Menu start: the common resets, then a fresh start (ReturnScreenHalf 0 or 1) or a resume after
// a match, then the camera path, the overlay screen and the first screen's presentation.
// @size 0x4E4
void func_8011CFFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, sound_request, 0xFFFFFFFFu);
    sw(rdram, frontend::shell::scene_mode, 0);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    sw(rdram, edit_index, 0);
    sh(rdram, frontend::shell::history_count, 0);
    sh(rdram, hook_flag, 1);
    for (const std::uint32_t w : {frontend::controlling_port, idle_frame_counter, frontend::stage::flash_alpha,
                                  frontend::shell::menu_mode_word}) {
        sw(rdram, w, 0);
    }
    sw(rdram, music_number, 0xFFFFFFFFu);
    const std::uint32_t r = lhu(rdram, frontend::shell::return_screen_half);
    std::uint32_t s = 0;
    if (r < 2) {
        fresh_start(rdram, ctx, r, s);
    } else {
        resume(rdram, ctx, s);
    }
    // The resume answers come from other steps and the save image: one that names no screen
    // starts the menus on screen 0.
    set_current_screen(rdram, s, 0);
    s = current_id(rdram);
    call(rdram, ctx, func_800F3800, 1, 1);
    sw(rdram, frontend::stage::scene_request, 0xFFFFFFFFu);
    call(rdram, ctx, func_80165EF0);
    if (s >= 2) {
        call(rdram, ctx, func_80166498, 22);
    }
    const std::uint32_t kind =
        s < screen_count ? u32(static_cast<std::int8_t>(lbu(rdram, screen_info_table + screen_info_bytes * s + 5)))
                         : 0u;
    call(rdram, ctx, func_80165F30, kind);
}

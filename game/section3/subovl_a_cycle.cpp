// Sub-overlay A's introduction cycle steps: the background slots, the appearance words of the
// set-up entries, the per-frame work of step 4 and of the record show, the acceptance and set-up
// of a cycle state, the camera phases of step 3 and the announcer sequence.
//
// Step 2 draws random views until it finds one unused; after 32 draws it takes the lowest unused
// view (view 4 when all five are used), so a full used-view word cannot hang the frame.
#include "subovl_a_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <cstdint>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

constexpr std::uint32_t view_draws = 32;
constexpr std::uint32_t views = 5;

std::uint32_t participant(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, at4(tvn2::play::slot_codes, i));
}

// The partner id of participant p: `func_8000A270`(`func_8000A014`(p, 34)).
std::uint32_t partner_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p) {
    return call(rdram, ctx, func_8000A270, call(rdram, ctx, func_8000A014, p, 34));
}

std::uint32_t edit_mark(std::int32_t m) {
    return (u32(m + 1) << 8) & 0x1F00u;
}

std::int32_t edit_record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    return s32(call(rdram, ctx, func_800F7A14, participant(rdram, i), costume(rdram, i),
                    lw(rdram, at4(tvn2::play::slot_controllers, i))));
}

void clear_appearances(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        sw(rdram, at4(appearance_words, k), 0);
    }
}

void set_appearance(std::uint8_t* rdram, std::uint32_t i, std::uint32_t v) {
    if (i < 4) {
        sw(rdram, at4(appearance_words, i), v);
    }
}

// The theme length of the music number m in clock frames; 960 when the table lacks it.
std::uint32_t theme_frames(const std::uint8_t* rdram, std::int32_t m) {
    for (std::uint32_t k = 0; k < theme_count; ++k) {
        const std::uint32_t at = theme_length_table + 6u * k;
        if (lh(rdram, at) == m) {
            return 60u * lhu(rdram, at + 4);
        }
    }
    return 960;
}

void flash(std::uint8_t* rdram) {
    sw(rdram, frontend::stage::flash_alpha, 255);
    sw(rdram, flash_step, 1);
}

// Step 2's view: a random unused one of the five, or after 32 draws the lowest unused one.
std::uint32_t pick_view(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t used = lw(rdram, used_views);
    for (std::uint32_t d = 0; d < view_draws; ++d) {
        const std::int32_t n = s32(call(rdram, ctx, func_80032050)) % static_cast<std::int32_t>(views);
        if ((used & (1u << (u32(n) & 31u))) == 0) {
            return u32(n);
        }
    }
    for (std::uint32_t n = 0; n < views; ++n) {
        if ((used & (1u << n)) == 0) {
            return n;
        }
    }
    return 0;
}

void step_setup(std::uint8_t* rdram, GuestContext* ctx, std::int32_t c, std::int32_t k, std::uint32_t i,
                std::int32_t v) {
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::int32_t pairing = 0;
    if ((mode & 0x20u) != 0 && (i & 1u) == 0) {
        pairing = 1;
    } else if ((mode & 0x10u) != 0) {
        pairing = participant(rdram, i + 2) == partner_of(rdram, ctx, participant(rdram, i)) ? -1 : 0;
    }
    sw(rdram, pairing_word, u32(pairing));
    call_vram(rdram, ctx, later::element_command, 0xFFFFFFFFu);
    call_vram(rdram, ctx, later::camera_stop);
    const std::uint32_t scene = scene_table + 3u * lbu(rdram, tvn2::play::match_type_byte);
    switch (k) {
    case 0: {
        sw(rdram, frontend::stage::scene_request, 7);
        call_vram(rdram, ctx, later::scene_tint, 0xFFFFFFFFu, 0);
        call_vram(rdram, ctx, later::music, 0, 0, 0);
        call_vram(rdram, ctx, frontend::stage::camera_path_move, 1, lbu(rdram, scene + 2));
        sw(rdram, frontend::stage::camera_look_blend, 0);
        call(rdram, ctx, func_8011DE70, u32(c));
        const std::int32_t h = s32(lw(rdram, sound_handle));
        if (h >= 0) {
            call_vram(rdram, ctx, later::stop_sound, u32(h));
            sw(rdram, sound_handle, 0xFFFFFFFFu);
        }
        sw(rdram, demo_clock, 0);
        break;
    }
    case 1:
        sw(rdram, frontend::stage::scene_request, 9);
        flash(rdram);
        call_vram(rdram, ctx, later::scene_tint, 0xFFFFFFFFu, 0);
        sw(rdram, camera_cycle, 0);
        call_vram(rdram, ctx, frontend::stage::camera_path_move, 3, 14);
        if (pairing > 0) {
            sw(rdram, slot_positions, 30);
            sw(rdram, at4(slot_positions, 1), 31);
        } else {
            sw(rdram, slot_positions, 28);
            if (pairing < 0) {
                sw(rdram, at4(slot_positions, 1), 29);
            }
        }
        sw(rdram, frontend::shell::time_limit,
           theme_frames(rdram, s32(call(rdram, ctx, func_80009F44, participant(rdram, i)))));
        break;
    case 2: {
        sw(rdram, frontend::stage::scene_request, lbu(rdram, scene));
        flash(rdram);
        sw(rdram, frontend::stage::sparkle_mode, 1);
        call_vram(rdram, ctx, later::scene_tint, 0, 0);
        if (pairing > 0) {
            sw(rdram, frontend::shell::path_words, 2);
            sw(rdram, at4(frontend::shell::path_words, 1), 3);
        } else {
            sw(rdram, frontend::shell::path_words, 0);
            sw(rdram, at4(frontend::shell::path_words, 1), pairing == 0 ? 0xFFFFFFFFu : 1u);
        }
        const std::uint32_t n = pick_view(rdram, ctx);
        sw(rdram, used_views, lw(rdram, used_views) | (1u << (n & 31u)));
        call_vram(rdram, ctx, frontend::stage::camera_path_move, 1, n + 4);
        sw(rdram, frontend::stage::camera_look_blend, 0);
        break;
    }
    case 3:
        sw(rdram, frontend::stage::scene_request, 7);
        flash(rdram);
        call_vram(rdram, ctx, frontend::stage::camera_path_move, 4, 14);
        sw(rdram, frontend::stage::camera_look_blend, 256);
        call(rdram, ctx, func_8011DA9C);
        sw(rdram, camera_phase, 0);
        call(rdram, ctx, func_8011DE70, u32(c));
        break;
    case 4:
        sw(rdram, frontend::stage::scene_request, 7);
        call(rdram, ctx, func_8011DE70, 0);
        start_record_show(rdram, ctx, v);
        break;
    default: break;
    }
    call_vram(rdram, ctx, later::stage_effect, lw(rdram, frontend::stage::scene_request) == 7 ? 1u : 0u);
    call_vram(rdram, ctx, later::mark_objects);
    call(rdram, ctx, func_8011D220, 255);
}

std::uint32_t handed_low(const std::uint8_t* rdram) {
    return lbu(rdram, frontend::shell::mode_code_half + 1);
}

std::uint32_t signed_byte(const std::uint8_t* rdram, std::uint32_t at) {
    return u32(static_cast<std::int8_t>(lbu(rdram, at)));
}

} // namespace

// Background slots of a0 = count n (0-3): slot 0's background participant -1, then the rest of
// the fill is the body that the second entry shares, entered with v0 = FrontEndModeHalf and
// v1 = -1 for the other three clears.
// @size 0x40C
void func_8011DE70(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, at4(frontend::shell::background_participants, 0), 0xFFFFFFFFu);
    ctx->r2 = lhu(rdram, frontend::shell::mode_half);
    ctx->r3 = sign_extend32(0xFFFFFFFFu);
    func_8011DE94_s3(rdram, ctx);
}

// Appearance words of the four set-up entries: by the participant of entry 0 (kind bit 0x2000),
// by the set-up's record word 8-10, else the marks of the entries' matching edit records (both
// members of a pair or none in pair mode).
// @size 0x260
void func_8011E27C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    clear_appearances(rdram);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::int32_t r = s32(lw(rdram, frontend::shell::user_record_index));
    if ((mode & 0x2000u) != 0) {
        std::uint32_t v = 0;
        switch (participant(rdram, 0)) {
        case 525: v = 0xD00; break;
        case 524: v = 0x500; break;
        case 1797: v = 0xA00; break;
        default: break;
        }
        sw(rdram, appearance_words, v);
    } else if (r >= 8 && r <= 10) {
        const std::uint32_t v = u32(r | 0x10) << 8;
        sw(rdram, appearance_words, v);
        if (r != 8) {
            sw(rdram, at4(appearance_words, 1), v);
        }
    } else if ((mode & 0x20u) != 0) {
        for (std::uint32_t p = 0; p < 4; p += 2) {
            const std::int32_t m0 = edit_record(rdram, ctx, p);
            const std::int32_t m1 = edit_record(rdram, ctx, p + 1);
            if (m0 >= 0 && m1 >= 0) {
                sw(rdram, at4(appearance_words, p), edit_mark(m0));
                sw(rdram, at4(appearance_words, p + 1), edit_mark(m0));
            }
        }
    } else {
        const std::uint32_t count = (mode & 0x10u) != 0 ? 2u : ((mode & 0x80u) != 0 ? 3u : 4u);
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::int32_t m = edit_record(rdram, ctx, e);
            if (m >= 0) {
                sw(rdram, at4(appearance_words, e), edit_mark(m));
            }
        }
    }
}

// Appearance word of the featured entry from the set-up's record word (8-10 directly, 0-22
// through its saved value byte), copied to the partner in pair mode. Entries outside 0-3 get none.
// @size 0xFC
void func_8011E4DC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    clear_appearances(rdram);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    if ((mode & 0x2000u) != 0) {
        return;
    }
    const std::int32_t r = s32(lw(rdram, frontend::shell::user_record_index));
    const std::uint32_t i = lw(rdram, featured_entry);
    if (r >= 8 && r <= 10) {
        const std::uint32_t v = u32(r | 0x10) << 8;
        set_appearance(rdram, i, v);
        if (r != 8) {
            set_appearance(rdram, i + 1, v);
        }
    } else if (r >= 0 && r <= 22) {
        const std::uint32_t v = edit_mark(s32(call(rdram, ctx, func_800F7B88, u32(r))));
        set_appearance(rdram, i, v);
        if ((mode & 0x20u) != 0) {
            set_appearance(rdram, i + 1, v);
        }
    }
}

// Step 4 and the record show each frame: the featured entry in slot 0 with action 0x1F71, then
// the record's first text from frame 16 (sound 47 once), or its second text from frame 128 when
// it has one (sound 48 once).
// @size 0x160
void func_8011E5D8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    flash_decay(rdram);
    call(rdram, ctx, func_8011D220, 0);
    const std::uint32_t i = lw(rdram, featured_entry);
    sw(rdram, frontend::scene_participants, participant(rdram, i));
    sw(rdram, frontend::scene_appearances, lw(rdram, at4(appearance_words, i)) | 0x18u | costume(rdram, i));
    sw(rdram, slot_controls, 0x1F71);
    const std::int32_t frames = s32(lw(rdram, frontend::shell::state_frames));
    std::uint32_t text = 0;
    if (lbu(rdram, record_second_text) != 0 && frames >= 128) {
        if (lw(rdram, camera_cycle) != 0) {
            call_vram(rdram, ctx, tvn2::sfx::play_effect_routine, 48);
            sw(rdram, camera_cycle, 0);
        }
        text = record_second_text;
    } else if (frames >= 16) {
        if (lw(rdram, camera_cycle) == 0) {
            call_vram(rdram, ctx, tvn2::sfx::play_effect_routine, 47);
            sw(rdram, camera_cycle, 1);
        }
        text = record_buffer;
    }
    if (text != 0) {
        set_stack_arg(rdram, ctx, 4, 0x800);
        call_vram(rdram, ctx, later::draw_text, text, 240, 180, 0x8030);
    }
}

// Accepts cycle state a0 or the first later one that applies (steps skipped by record, mode
// flag, scene, pair parity and set-up kind) and sets its step up; v0 = the state, or 22 when none
// is left or the featured entry has no record.
// @size 0x760
void func_8011E738(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t s = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x30);
    auto split = [&](std::int32_t& c, std::int32_t& k) {
        c = (s - 2) / 5;
        k = (s - 2) - 5 * c;
        const std::uint32_t i = u32(cycle_entry(rdram, u32(c)));
        sw(rdram, featured_entry, i);
        return i;
    };
    std::int32_t c = 0, k = 0, v = 0;
    std::uint32_t i = split(c, k);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::uint32_t scene = scene_table + 3u * lbu(rdram, tvn2::play::match_type_byte);
    for (; s < st::roster; ++s) {
        i = split(c, k);
        if (k == 4) {
            v = s32(call(rdram, ctx, func_8011DC44, i));
            if (v < 0) {
                continue;
            }
        }
        if (k == 3 && (lw(rdram, play::match_rule_word) & 0x20000u) != 0) {
            continue;
        }
        if (k == 2 && lbu(rdram, scene) == 0) {
            continue;
        }
        if ((mode & 0x20u) != 0 && (i & 1u) != 0 && k < 4) {
            continue;
        }
        if ((s > 11 && (mode & 0x10u) != 0) || (s > 16 && (mode & 0x80u) != 0)) {
            continue;
        }
        break;
    }
    for (std::uint32_t n = 0; n < slot_count; ++n) {
        sw(rdram, at4(frontend::shell::background_participants, n), 0xFFFFFFFFu);
    }
    for (const std::uint32_t w :
         {frontend::stage::letterbox_word, flash_step, frontend::stage::flash_alpha, frontend::stage::sparkle_mode,
          frontend::stage::swing_phase, frontend::shell::scene_step_counters,
          at4(frontend::shell::scene_step_counters, 1), frontend::shell::waypoint_word,
          at4(frontend::shell::waypoint_word, 1), frontend::scene_step}) {
        sw(rdram, w, 0);
    }
    if (s < st::roster && s32(lw(rdram, at4(tvn2::play::slot_controllers, i))) >= 0) {
        step_setup(rdram, ctx, c, k, i, v);
        set_result32(ctx, u32(s));
        return;
    }
    set_result32(ctx, u32(st::roster));
}

// Camera phases of step 3 by the scene step word, each acting once on entering: the moves to
// views 22, 19, a path-dependent view (15-17) or 18.
// @size 0x178
void func_8011EE98(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t b = s32(lw(rdram, frontend::scene_step));
    const std::uint32_t v = lw(rdram, frontend::shell::path_words);
    const std::uint32_t phase = b > 11 ? 12u : (b >= 9 ? 9u : (b < 4 ? 3u : 4u));
    if (lw(rdram, camera_phase) == phase) {
        return;
    }
    sw(rdram, camera_phase, phase);
    switch (phase) {
    case 12: call_vram(rdram, ctx, frontend::stage::camera_path_move, 0, 22); break;
    case 9: call_vram(rdram, ctx, later::camera_restart, 0, 19); break;
    case 3: {
        const std::uint32_t t = (v == 5 || v == 16) ? 16u : ((v == 4 || v == 14) ? 15u : 17u);
        call_vram(rdram, ctx, later::camera_restart, 0, t);
        break;
    }
    default:
        if (v == 4 || v == 5 || v == 14 || v == 16) {
            call_vram(rdram, ctx, later::camera_restart, 0, 18);
        }
        break;
    }
}

// Announcer of state 23: v0 = -1 while a voice plays; else the next of four voices by the
// counter in argument A (the fifth plays none), v0 = 0 once the counter reaches 5.
// @size 0x15C
void func_8011F010(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    if (static_cast<std::int16_t>(call_vram(rdram, ctx, later::voice, 0xFFFFFFFFu) & 0xFFFFu) >= 0) {
        set_result32(ctx, u32(-1));
        return;
    }
    const std::int32_t c = s32(lw(rdram, frontend::shell::argument_a));
    const bool second = (lw(rdram, play::match_mode_word) & 0x10000u) != 0;
    std::uint32_t voice = no_voice;
    switch (c) {
    case 0: voice = lbu(rdram, voices_first + handed_low(rdram)); break;
    case 1: voice = lbu(rdram, voices_second + lbu(rdram, frontend::shell::mode_code_half)); break;
    case 2:
        voice = second ? lbu(rdram, voices_third_b + signed_byte(rdram, tvn2::play::period_length_code))
                       : lbu(rdram, voices_third + signed_byte(rdram, tvn2::play::time_limit_code));
        break;
    case 3:
        voice = second ? lbu(rdram, voices_fourth_b + signed_byte(rdram, tvn2::play::period_count_code)) : fourth_voice;
        break;
    default: break;
    }
    sw(rdram, frontend::shell::argument_a, u32(c + 1));
    if (voice != no_voice) {
        call_vram(rdram, ctx, later::voice, voice);
    }
    set_result32(ctx, c + 1 < 5 ? u32(-1) : 0u);
}

// Sub-overlay A's screen states 1-36: the scene set-up of state 1, the four introduction cycles
// of five steps (states 2-21) with their exit flags and fades, the roster call (22-26), the
// saved-record show (27-29), the panel sequence (31-32) and the exits; the music by state with
// the demo clock, the first state of the records mode and the end of the panel sequence.
//
// The notice list is guest data: removing its head shifts at most the list's 256 bytes.
#include "subovl_a_internal.h"

#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

constexpr std::uint32_t notice_list_bytes = 256;

// One fade step toward `target`; true when the fade is complete (the level already equalled it).
bool fade(std::uint8_t* rdram, GuestContext* ctx, std::int32_t target, std::int32_t step) {
    // The routine answers 0 once there is nothing left to fade. Each call also moves the level, so
    // a caller has to call this every frame until it gives true.
    return call(rdram, ctx, func_80100280, u32(target), u32(step)) == 0;
}

std::uint16_t pressed(const std::uint8_t* rdram) {
    return lhu(rdram, tvn2::frontend::pad_pressed);
}

bool button(const std::uint8_t* rdram) {
    return (pressed(rdram) & any_button) != 0;
}

// Start gives 0x80, A or B 0x40.
std::uint32_t button_flags(const std::uint8_t* rdram) {
    // Start is tested first, so Start and A together give the roster flag. With no button down the
    // result is still the skip flag, which record_show relies on when its time runs out.
    return (pressed(rdram) & start_only) != 0 ? exit_flag::roster : exit_flag::skip;
}

// True while a bank-A voice plays (the low halfword of the answer not negative).
bool voice_playing(std::uint8_t* rdram, GuestContext* ctx) {
    // This is the same routine that play_voice uses to start a voice; an argument of all ones asks
    // for the state instead of starting one. The cast matters: 0x0000FFFF is positive as 32 bits
    // but -1 as a halfword.
    return static_cast<std::int16_t>(call_vram(rdram, ctx, later::voice, 0xFFFFFFFFu) & 0xFFFFu) >= 0;
}

// The voice tables may hold no_voice in a place where nothing is to be said. The caller's next
// voice_playing test then simply finds no new voice to wait for.
void play_voice(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    if (v != no_voice) {
        call_vram(rdram, ctx, later::voice, v);
    }
}

void flash(std::uint8_t* rdram) {
    sw(rdram, frontend::stage::flash_alpha, 255);
    sw(rdram, flash_step, 1);
}

// Changes the state word and nothing else. The frame counter and arguments A and B keep their
// values, so a caller whose next state counts frames or reads flags must reset them itself.
void go_to(std::uint8_t* rdram, std::int32_t s) {
    sw(rdram, frontend::shell::state_word, u32(s));
}

void set_lighting(std::uint8_t* rdram) {
    // Both outcomes are written, so a greyscale setting left from an earlier scene is cleared when
    // the variant is not 1.
    sh(rdram, greyscale_flag, lbu(rdram, frontend::stage::variant_byte) == 1 ? 1 : 0);
}

void clear_scene_floats(std::uint8_t* rdram) {
    for (const std::uint32_t f : scene_floats) {
        // An integer zero has the same bits as the float 0.0, so a plain word store is enough.
        sw(rdram, f, 0);
    }
}

// A negative handle means that no sound is held. The handle goes back to -1 after the stop, so a
// second call does nothing.
void stop_sound_handle(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t h = s32(lw(rdram, sound_handle));
    if (h >= 0) {
        call_vram(rdram, ctx, later::stop_sound, u32(h));
        sw(rdram, sound_handle, 0xFFFFFFFFu);
    }
}

std::uint32_t featured(const std::uint8_t* rdram) {
    return lw(rdram, featured_entry);
}

// --- State 1 and the introduction cycles --------------------------------------------------------

void scene_setup(std::uint8_t* rdram, GuestContext* ctx) {
    // The level starts at -255 and the first cycle states fade it toward 0, accepting no button
    // until it gets there.
    sw(rdram, frontend::shell::fade_level, u32(-255));
    call_vram(rdram, ctx, fesave::routine::records_restore);
    sw(rdram, frontend::stage::command_word, 0);
    set_lighting(rdram);
    call_vram(rdram, ctx, later::build_stage_variant, lbu(rdram, tvn2::play::match_type_byte));
    clear_scene_floats(rdram);
    call_vram(rdram, ctx, later::props_reset);
    layout_code(rdram, -1);
    sw(rdram, frontend::scene_value_word, 0xFFFFFFFFu);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    sw(rdram, frontend::shell::argument_b, 0);
    sw(rdram, frontend::shell::sub_state, 0);
    sw(rdram, frontend::shell::argument_a, 0);
    sw(rdram, frontend::shell::state_frames, 0);
    // The state stored is the one func_8011E738 returns for the first cycle state, not that state
    // itself. cycle_state passes its own successor through the same routine.
    sw(rdram, frontend::shell::state_word, call(rdram, ctx, func_8011E738, u32(st::first_cycle)));
    sw(rdram, frontend::shell::panel_flag, 0);
    sw(rdram, demo_word_c450, 0);
    sw(rdram, used_views, 0);
    sw(rdram, frontend::stage::growth_mode, 0xFFFFFFFFu);
    call(rdram, ctx, func_8011E27C);
    sh(rdram, event_sound_switch, 1);
    call_vram(rdram, ctx, later::ambient_start, 0);
    sw(rdram, frontend::shell::scene_mode, 2);
}

// Step 1 each frame: the featured participant (and partner) in slots 0 and 1, the camera cycling
// through three moves.
void cycle_step_1(std::uint8_t* rdram, GuestContext* ctx) {
    layout_code(rdram, -3);
    flash_decay(rdram);
    const std::uint32_t i = featured(rdram);
    // Bits 3 to 7 are forced on in the featured entry's appearance word, and the costume bits are
    // added per participant below.
    const std::uint32_t look = lw(rdram, at4(appearance_words, i)) | 0xF8u;
    sw(rdram, frontend::scene_participants, lw(rdram, at4(tvn2::play::slot_codes, i)));
    sw(rdram, frontend::scene_appearances, look | costume(rdram, i));
    sw(rdram, slot_controls, u32(-5));
    // The sign picks the partner: positive takes entry i + 1, which shares the featured entry's
    // look, and negative takes entry i + 2 with its costume bits alone. With i = 0 that is entry 1
    // or 2. At zero, slot 1 is left as it was.
    const std::int32_t pairing = s32(lw(rdram, pairing_word));
    if (pairing > 0) {
        sw(rdram, at4(frontend::scene_participants, 1), lw(rdram, at4(tvn2::play::slot_codes, i + 1)));
        sw(rdram, at4(frontend::scene_appearances, 1), look | costume(rdram, i + 1));
        sw(rdram, at4(slot_controls, 1), u32(-5));
    } else if (pairing < 0) {
        sw(rdram, at4(frontend::scene_participants, 1), lw(rdram, at4(tvn2::play::slot_codes, i + 2)));
        sw(rdram, at4(frontend::scene_appearances, 1), costume(rdram, i + 2));
        sw(rdram, at4(slot_controls, 1), u32(-5));
    }
    light_slots(rdram, ctx, 300, 128);
    call(rdram, ctx, func_8011D220, pairing > 0 ? 16u : 0u);
    // Two arguments of all ones ask whether a camera move is still running; 0 means it has ended
    // and the next one may start.
    if (call_vram(rdram, ctx, frontend::stage::camera_path_move, 0xFFFFFFFFu, 0xFFFFFFFFu) == 0) {
        std::uint32_t cycle = lw(rdram, camera_cycle) + 1u;
        // The counter is raised before it is used, so a stored 0 starts view 18, then 1 gives 19,
        // and 2 wraps to 0 and gives 14.
        if (s32(cycle) > 2) {
            cycle = 0;
        }
        sw(rdram, camera_cycle, cycle);
        static constexpr std::uint32_t views[3] = {14, 18, 19};
        // A negative counter passes the signed test above but is huge as an unsigned value; the
        // check here sends it to index 0 and keeps the read inside the table.
        call_vram(rdram, ctx, frontend::stage::camera_path_move, 3, views[cycle < 3 ? cycle : 0]);
    }
}

// One frame of cycle state s: leaving on exit flag 0x01, else the step's own work and the fade
// rule with its end condition.
void cycle_state(std::uint8_t* rdram, GuestContext* ctx, std::int32_t s) {
    // The step within the cycle, 0 to 4. State 13 gives (13 - 2) % 5 = 1, the second step of the
    // third cycle.
    const std::int32_t k = (s - 2) % 5;
    const std::uint32_t flags = lw(rdram, frontend::shell::argument_a);
    if ((flags & exit_flag::now) != 0) {
        // The roster flag wins over skip. Skip jumps to the last step of the same cycle: from
        // state 8, k is 1 and next is 8 + 3 = 11. From steps 3 and 4 the plain successor already
        // is the right place, and after state 21 that is the roster call at 22.
        std::int32_t next = s + 1;
        if ((flags & exit_flag::roster) != 0) {
            next = st::roster;
        } else if (k < 3 && (flags & exit_flag::skip) != 0) {
            next = s + (4 - k);
        }
        // Argument B holds the wanted state while func_8011E738 runs and is cleared again
        // afterwards, so keep this store ahead of the call.
        sw(rdram, frontend::shell::argument_b, u32(next));
        sw(rdram, frontend::shell::state_word, call(rdram, ctx, func_8011E738, u32(next)));
        sw(rdram, frontend::shell::sub_state, 0);
        sw(rdram, frontend::shell::argument_a, 0);
        sw(rdram, frontend::shell::state_frames, 0);
        sw(rdram, frontend::shell::argument_b, 0);
        return;
    }
    const std::int32_t frames = s32(lw(rdram, frontend::shell::state_frames));
    bool ended = false;
    std::uint32_t end_flags = exit_flag::now;
    switch (k) {
    case 0:
        layout_code(rdram, -10);
        light_slots(rdram, ctx, 1000, 128);
        flash_decay(rdram);
        ended = frames >= 240;
        break;
    case 1:
        cycle_step_1(rdram, ctx);
        // This step is timed by the demo clock, which func_801210C4 advances before this code runs
        // in the same frame, and not by the state's own frame counter.
        ended = s32(lw(rdram, demo_clock)) >= s32(lw(rdram, frontend::shell::time_limit));
        break;
    case 2:
        layout_code(rdram, -4);
        flash_decay(rdram);
        call(rdram, ctx, func_8011D4D8, 248);
        call(rdram, ctx, func_8011D8F4);
        call_vram(rdram, ctx, later::tint_step, 128, 128, 128, 16);
        ended = frames >= 352;
        break;
    case 3:
        layout_code(rdram, -10);
        flash_decay(rdram);
        call(rdram, ctx, func_8011D4D8, 248);
        call(rdram, ctx, func_8011EE98);
        ended = s32(lw(rdram, frontend::shell::scene_step_counters)) >= 12;
        // Steps 3 and 4 end with a flag other than now, so the following frames take the fade to
        // 255 first. Steps 0 to 2 end with now and leave on the next run without that fade.
        end_flags = exit_flag::fade_out;
        break;
    default:
        layout_code(rdram, -5);
        flash_decay(rdram);
        light_slots(rdram, ctx, 1000, 128);
        call(rdram, ctx, func_8011E5D8);
        ended = frames >= 256;
        end_flags = exit_flag::skip;
        break;
    }
    // A flag is set but not yet now: the step above has still been drawn, and the fade decides
    // when to leave. Buttons are no longer read from here on.
    if (flags != 0) {
        if (fade(rdram, ctx, 255, k == 4 ? 10 : 16)) {
            // The old flags are kept beside now, because the exit branch still needs the roster or
            // skip bit to choose the next state.
            sw(rdram, frontend::shell::argument_a, flags | exit_flag::now);
            sw(rdram, frontend::shell::state_frames, k == 0 ? 256u : 0u);
        }
        return;
    }
    // Neither buttons nor the end condition count until the fade-in is complete. An end condition
    // met earlier is found true again later, since it is computed anew each frame.
    if (!fade(rdram, ctx, 0, 8)) {
        return;
    }
    // A button takes precedence over the normal end in the same frame, so the exit goes through
    // the fade with the button's flag.
    if (button(rdram)) {
        sw(rdram, frontend::shell::argument_a, button_flags(rdram));
    } else if (ended) {
        sw(rdram, frontend::shell::argument_a, end_flags);
        if (end_flags == exit_flag::now) {
            sw(rdram, frontend::shell::state_frames, k == 0 ? 256u : 0u);
        }
    }
}

// --- Roster call --------------------------------------------------------------------------------

// Makes entry i the one called: its counter restarts, a flash, the camera moves to its view.
void call_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    sw(rdram, featured_entry, i);
    // Step -2 is the start of the sequence in calling_state; it must be set before that state next
    // reads this entry's counter.
    sw(rdram, at4(frontend::shell::scene_step_counters, i), u32(-2));
    flash(rdram);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    // Each mode has its own run of camera views. Entry 1 gets view 25 with mode bit 0x10, 27 with
    // bit 0x20 and 31 otherwise.
    const std::uint32_t base = (mode & 0x10u) != 0 ? 24u : ((mode & 0x20u) != 0 ? 26u : 30u);
    call_vram(rdram, ctx, later::camera_restart, 0, i + base);
}

void roster_start(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frontend::shell::scene_mode, 3);
    layout_code(rdram, -11);
    call(rdram, ctx, func_8011D6E8, 0xFFFFFFFFu);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    // The number of entries to call: two, three or four by mode. calling_state compares its count
    // with this word to find the last one.
    sw(rdram, frontend::scene_step, (mode & 0x10u) != 0 ? 2u : ((mode & 0x80u) != 0 ? 3u : 4u));
    sw(rdram, frontend::stage::scene_request, 7);
    call_vram(rdram, ctx, later::mark_objects);
    call_vram(rdram, ctx, later::stage_effect, 1);
    // Banks A and C loaded here are the ones roster_leave unloads, so a new way out of the roster
    // call has to pass through that state.
    call_vram(rdram, ctx, later::bank_a_load, 3);
    call_vram(rdram, ctx, later::bank_c_load);
    call_vram(rdram, ctx, later::camera_restart, 0, 23);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    sw(rdram, frontend::shell::state_frames, 0);
    sw(rdram, frontend::shell::argument_a, 0);
    go_to(rdram, st::announcer);
}

void announcer_state(std::uint8_t* rdram, GuestContext* ctx) {
    layout_code(rdram, -11);
    call(rdram, ctx, func_8011D6E8, 0);
    // The result is ignored on purpose of flow: a button can end the announcement while the
    // picture is still fading in.
    fade(rdram, ctx, 0, 8);
    // A nonzero answer means the announcement is still going on. When it turns 0, the frame goes
    // straight on to the first call and a button pressed in that frame is not looked at here.
    if (call(rdram, ctx, func_8011F010) != 0) {
        if (button(rdram)) {
            go_to(rdram, st::roster_fade);
        }
        return;
    }
    sw(rdram, frontend::shell::state_frames, 0);
    // Argument A changes its meaning here: in the calling state it counts finished entries from 0,
    // and a bit in 0xF0 marks the closing phase.
    sw(rdram, frontend::shell::argument_a, 0);
    go_to(rdram, st::calling);
    // cycle_entry turns a position in the calling order into an entry index, so the order need not
    // follow the slots.
    call_entry(rdram, ctx, u32(cycle_entry(rdram, 0)));
}

void draw_name(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    const std::uint32_t text = call(rdram, ctx, func_80009A7C, lw(rdram, at4(tvn2::play::slot_codes, i)),
                                    lw(rdram, at4(tvn2::play::slot_variants, i)));
    // The first four arguments travel in registers; the fifth, index 4, has to be on the guest
    // stack before the call.
    set_stack_arg(rdram, ctx, 4, 0x800);
    call_vram(rdram, ctx, later::draw_text, text, 240, 180, 0x8030);
}

// The voice offset of the second call step by the handed-over mode's high byte; -1 none.
std::int32_t second_voice_offset(const std::uint8_t* rdram) {
    // The guest is big-endian, so a byte read at the halfword's own address gives its high byte.
    switch (lbu(rdram, frontend::shell::mode_code_half)) {
    case 5: return 10;
    case 6: return 12;
    case 7: return 16;
    default: return -1;
    }
}

void calling_state(std::uint8_t* rdram, GuestContext* ctx) {
    flash_decay(rdram);
    layout_code(rdram, -11);
    call(rdram, ctx, func_8011D6E8, 0);
    // Closing phase, entered once all entries are called. It waits for the last voice, optionally
    // plays an effect, then starts the fade. The count never exceeds 4, so it cannot be mistaken
    // for these bits.
    if ((lw(rdram, frontend::shell::argument_a) & 0xF0u) != 0) {
        if (voice_playing(rdram, ctx)) {
            return;
        }
        if (lbu(rdram, roster_option) == 1) {
            call_vram(rdram, ctx, tvn2::sfx::play_effect_routine, 1050);
        }
        go_to(rdram, st::roster_fade);
        return;
    }
    const std::uint32_t i = featured(rdram);
    call(rdram, ctx, func_8011D220, i);
    // The counter is loaded after func_8011D220, so a change that call makes to it takes effect in
    // this same frame.
    const std::uint32_t w_at = at4(frontend::shell::scene_step_counters, i);
    std::int32_t w = s32(lw(rdram, w_at));
    const std::int32_t frames = s32(lw(rdram, frontend::shell::state_frames));
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    switch (w) {
    case -2: {
        w = -1;
        // The first voice comes from a byte table with a start offset per mode: entry 1 reads byte
        // 1, 3 or 7.
        const std::uint32_t k = (mode & 0x10u) != 0 ? 0u : ((mode & 0x20u) != 0 ? 2u : 6u);
        play_voice(rdram, ctx, lbu(rdram, roster_voices + i + k));
        break;
    }
    case -1:
        // The first voice must finish before the second starts. Without a second one the counter
        // still moves to 0, and the next frame goes on to the name.
        if (!voice_playing(rdram, ctx)) {
            w = 0;
            const std::int32_t k = second_voice_offset(rdram);
            if (k >= 0) {
                play_voice(rdram, ctx, lbu(rdram, roster_voices + i + u32(k)));
            }
        }
        break;
    case 0:
        if (!voice_playing(rdram, ctx)) {
            w = 1;
            const std::uint32_t n = call(rdram, ctx, func_80009FF4, lw(rdram, at4(tvn2::play::slot_codes, i)));
            std::uint32_t v;
            if (n != 0) {
                // Entries are four bytes long with the voice number in the halfword at offset 2,
                // so n = 3 reads offset 14.
                v = lhu(rdram, frontend::voice_entries + 2 + 4 * n);
                sw(rdram, frontend::shell::state_frames, 0);
            } else {
                // Without an entry of its own the participant gets a general voice, entry 0's
                // number plus i. The frame counter starts at 40 instead of 0, so the wait for 60
                // in step 1 is 20 counts long and not 60.
                v = lhu(rdram, frontend::voice_entries + 2) + i;
                sw(rdram, frontend::shell::state_frames, 40);
            }
            call_vram(rdram, ctx, later::voice, v);
        }
        break;
    case 1:
        if (frames >= 60) {
            // The counter goes from 1 directly to 3. The frame counter is not reset, so step 3
            // lasts from 60 to 100 counts.
            w = 3;
        }
        break;
    case 3:
        if (frames >= 100) {
            w = 4;
        }
        draw_name(rdram, ctx, i);
        break;
    case 4:
    case 5:
    // These steps keep the name on screen and do not advance by themselves; step 7 is reached when
    // the counter word in guest memory is changed outside this switch.
    case 6: draw_name(rdram, ctx, i); break;
    case 7:
        draw_name(rdram, ctx, i);
        if (!voice_playing(rdram, ctx)) {
            // The reset makes step 8 a pause of 30 counts after the voice has ended, before the
            // next entry is called.
            sw(rdram, frontend::shell::state_frames, 0);
            w = 8;
        }
        break;
    case 8:
        if (frames >= 30) {
            w = 9;
        }
        break;
    default: break;
    }
    // Stored before the button test and the early return, so the step reached in this frame is
    // never lost.
    sw(rdram, w_at, u32(w));
    if (button(rdram)) {
        go_to(rdram, st::roster_fade);
        return;
    }
    if (w < 9) {
        return;
    }
    sw(rdram, w_at, u32(-2));
    sw(rdram, frontend::shell::state_frames, 0);
    // With three entries to call, counts 1 and 2 call the next entry and count 3 falls through to
    // the closing phase.
    const std::int32_t count = s32(lw(rdram, frontend::shell::argument_a)) + 1;
    sw(rdram, frontend::shell::argument_a, u32(count));
    if (count < s32(lw(rdram, frontend::scene_step))) {
        call_entry(rdram, ctx, u32(cycle_entry(rdram, u32(count))));
        return;
    }
    if (lbu(rdram, roster_option) == 1) {
        call_vram(rdram, ctx, later::voice, 176);
    }
    // Replaces the count with the closing mark, so the next frame takes the branch at the top,
    // which also waits for the voice started just above.
    sw(rdram, frontend::shell::argument_a, 0x10);
    flash(rdram);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    call_vram(rdram, ctx, later::camera_restart, 0, 34);
}

void roster_leave(std::uint8_t* rdram, GuestContext* ctx) {
    call_vram(rdram, ctx, later::bank_a_unload);
    call_vram(rdram, ctx, later::bank_c_unload);
    sw(rdram, frontend::shell::fade_level, 255);
    call_vram(rdram, ctx, tvn2::sfx::stop_ambient_routine);
    stop_sound_handle(rdram, ctx);
    go_to(rdram, 0);
    // The exit code here is -2, where the leave state and the default case give -1. State 0 goes
    // with both.
    sw(rdram, frontend::shell::exit_code_word, u32(-2));
}

// --- Saved-record show --------------------------------------------------------------------------

void records_start(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frontend::stage::scene_request, 7);
    set_lighting(rdram);
    call_vram(rdram, ctx, later::build_stage_variant, lbu(rdram, tvn2::play::match_type_byte));
    call_vram(rdram, ctx, later::stage_effect, 1);
    sw(rdram, frontend::shell::scene_mode, 3);
    call_vram(rdram, ctx, later::props_reset);
    const std::uint32_t a = lw(rdram, tvn2::play::match::result_flags);
    // The result flags are turned into an entry index. Modes 0x10 and 0x80 test one bit per entry;
    // the default case knows two sides, whose first entries are 0 and 2. Mode 0x40, or no matching
    // bit, leaves -1.
    std::int32_t r = -1;
    switch (lhu(rdram, frontend::shell::mode_half) & 0xF0u) {
    case 0x40: break;
    case 0x10: r = (a & 1u) != 0 ? 0 : ((a & 2u) != 0 ? 1 : -1); break;
    case 0x80: r = (a & 1u) != 0 ? 0 : ((a & 2u) != 0 ? 1 : ((a & 4u) != 0 ? 2 : -1)); break;
    default: r = (a & 0x200u) != 0 ? 0 : ((a & 0x100u) != 0 ? 2 : -1); break;
    }
    sw(rdram, featured_entry, u32(r));
    call(rdram, ctx, func_8011E4DC);
    // Read back from memory, so a new value written by func_8011E4DC counts. A negative entry ends
    // the show before it begins.
    if (s32(lw(rdram, featured_entry)) < 0) {
        go_to(rdram, 0);
        return;
    }
    go_to(rdram, st::record_pick);
    sw(rdram, frontend::shell::argument_a, 0);
    sw(rdram, frontend::shell::argument_b, 0);
    sw(rdram, frontend::shell::state_frames, 0);
}

// The second record of a pair: selector 1 and the next entry.
bool take_second_record(std::uint8_t* rdram) {
    // Argument B is both the selector and the mark that the second record was taken, so a pair
    // gets one second try at most. For side 2 the entry goes from 2 to 3.
    if ((lhu(rdram, frontend::shell::mode_half) & 0x20u) == 0 || lw(rdram, frontend::shell::argument_b) != 0) {
        return false;
    }
    sw(rdram, frontend::shell::argument_b, 1);
    sw(rdram, featured_entry, lw(rdram, featured_entry) + 1u);
    return true;
}

void record_pick(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t v = s32(call(rdram, ctx, func_8011DD0C, lw(rdram, frontend::shell::argument_b)));
    // When the first member has no record the second is tried in the same frame. When this state
    // is entered again after a show, argument B is already 1 and a miss ends in state 0.
    if (v < 0 && take_second_record(rdram)) {
        v = s32(call(rdram, ctx, func_8011DD0C, 1));
    }
    if (v < 0) {
        go_to(rdram, 0);
        return;
    }
    start_record_show(rdram, ctx, v);
    go_to(rdram, st::record_show);
    sw(rdram, frontend::shell::argument_a, 0);
    sw(rdram, frontend::shell::state_frames, 0);
}

void record_show(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flags = lw(rdram, frontend::shell::argument_a);
    if ((flags & exit_flag::now) != 0) {
        go_to(rdram, take_second_record(rdram) ? st::record_pick : 0);
        return;
    }
    flash_decay(rdram);
    layout_code(rdram, -8);
    call(rdram, ctx, func_8011E5D8);
    if (flags != 0) {
        if (fade(rdram, ctx, 255, 10)) {
            sw(rdram, frontend::shell::argument_a, flags | exit_flag::now);
            sw(rdram, frontend::shell::state_frames, 0);
        }
    } else if (fade(rdram, ctx, 0, 8)) {
        // On a timeout without a button, button_flags still returns a nonzero flag, and that is
        // what starts the fade-out. Which flag it is makes no difference here, because the exit
        // tests now alone.
        if (s32(lw(rdram, frontend::shell::state_frames)) >= 256 || button(rdram)) {
            sw(rdram, frontend::shell::argument_a, button_flags(rdram));
        }
    }
}

// --- Panel sequence and exits -------------------------------------------------------------------

void panels_start(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frontend::shell::scene_mode, 3);
    sw(rdram, frontend::stage::command_word, 0);
    layout_code(rdram, -1);
    sw(rdram, frontend::scene_value_word, 0xFFFFFFFFu);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    sw(rdram, camera_cycle, 0);
    go_to(rdram, st::panel_run);
    sw(rdram, frontend::shell::state_frames, 0);
    clear_scene_floats(rdram);
    set_lighting(rdram);
    call(rdram, ctx, func_8011FB4C);
    sw(rdram, frontend::stage::camera_look_blend, 0);
    sw(rdram, frontend::shell::panel_flag, 0);
    sw(rdram, demo_word_c450, 0);
    sw(rdram, used_views, 0);
    sw(rdram, frontend::stage::growth_mode, 0xFFFFFFFFu);
    call_vram(rdram, ctx, later::bank_a_load, 1);
    sh(rdram, event_sound_switch, 1);
    sw(rdram, frontend::shell::fade_level, u32(-255));
    // The fade target is a word in guest memory, read again each frame by panel_run, so it can
    // change while the panels run.
    sw(rdram, fade_target_word, 0);
}

void panel_run(std::uint8_t* rdram, GuestContext* ctx) {
    layout_code(rdram, -1);
    const std::uint32_t r = call(rdram, ctx, func_80120614);
    std::int32_t frames = s32(lw(rdram, frontend::shell::state_frames));
    // Counts from 0x4000 up mean that the sequence is ending, so a long stay is kept below that:
    // 0x3805 goes back to 0x3000.
    if (frames >= 0x3800 && frames < 0x4000) {
        frames = 0x3000;
        sw(rdram, frontend::shell::state_frames, u32(frames));
    }
    if (r != 0 || frames >= 0x4000) {
        // Stored on every frame of the ending, so this branch is taken again even if func_80120614
        // answers 0 next time.
        sw(rdram, frontend::shell::state_frames, 0x4000);
        const std::uint32_t n = call(rdram, ctx, func_80120F4C);
        // 0 means the closing fade is still running. Any other value is the next state, and the
        // clean-up runs once because the state word changes with it.
        if (n != 0) {
            sw(rdram, frontend::scene_value_word, 0xFFFFFFFFu);
            layout_code(rdram, -1);
            call_vram(rdram, ctx, later::camera_restart, 1, 1);
            call_vram(rdram, ctx, later::stage_effect, 0);
            sw(rdram, frontend::stage::scene_request, 0xFFFFFFFFu);
            call_vram(rdram, ctx, tvn2::sfx::stop_ambient_routine);
            call_vram(rdram, ctx, later::bank_a_unload);
            sw(rdram, frontend::shell::state_word, n);
            sw(rdram, frontend::shell::state_frames, 0);
        }
        return;
    }
    // The fade comes first in the condition so that it steps every frame; a button counts once the
    // fade is complete and no hold is set. It only sets the end mark, and the next frame starts
    // the ending.
    if (fade(rdram, ctx, s32(lw(rdram, fade_target_word)), 16) && lw(rdram, panel_hold) == 0 && button(rdram)) {
        sw(rdram, frontend::shell::state_frames, 0x4000);
    }
}

void request_music(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m) {
    // The music number is taken as a signed halfword, so 0xFFFF is passed on as -1.
    const std::int32_t m16 = static_cast<std::int16_t>(m & 0xFFFFu);
    call_vram(rdram, ctx, later::music, u32(m16), 32, 80);
}

} // namespace

// First state in the records mode: v0 = 27 when the last match marks a member with a saved
// record (in pair mode also through selector 1), else 0.
// @size 0x74
void func_8011DDFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    // Selector 1 is asked only in pair mode and after selector 0 has found nothing.
    const bool shown =
        s32(call(rdram, ctx, func_8011DD0C, 0)) >= 0 ||
        ((lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0 && s32(call(rdram, ctx, func_8011DD0C, 1)) >= 0);
    set_result32(ctx, shown ? u32(st::records) : 0u);
}

// End of the panel sequence: v0 = 0 while the fade to 255 runs, else the next state: 31 while
// the notice list holds an item (sub-state 9), 99 after sub-state 7 or after the last notice with
// argument A 33, else 36. Sub-state 9 removes the list's head; sub-state 0 clears the save area
// of set-up kinds 4 and 5.
// @size 0x178
void func_80120F4C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    // Everything below must run once, since it removes a notice and may clear a save area. That
    // holds because each path past this point returns a nonzero state, on which panel_run leaves.
    if (!fade(rdram, ctx, 255, 8)) {
        set_result32(ctx, 0);
        return;
    }
    std::int32_t n = st::leave;
    const std::int32_t arg = s32(lw(rdram, frontend::shell::argument_a));
    if (arg == 1) {
        sh(rdram, frontend::shell::return_screen_half, 1);
    }
    switch (s32(lw(rdram, frontend::shell::sub_state))) {
    case 7: n = st::after_notices; break;
    case 9:
        // Moves the list down one byte up to and including its end mark 255: 5, 12, 255 becomes
        // 12, 255. Sub-state 9 is set below only for a list with an item in it. The bound stops
        // the copy after 255 moves if no mark is found.
        for (std::uint32_t k = 0; k + 1 < notice_list_bytes; ++k) {
            const std::uint8_t b = lbu(rdram, frontend::unlock_queue + k + 1);
            sb(rdram, frontend::unlock_queue + k, b);
            if (b == 255) {
                break;
            }
        }
        break;
    case 0: {
        const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
        if ((mode & 0xFu) == 5) {
            call_vram(rdram, ctx, later::clear_area_2);
        } else if ((mode & 0xFu) == 4) {
            call_vram(rdram, ctx, later::clear_area_1);
        }
        // The mode is read again rather than reused, so changes made by the clearing calls are
        // kept; bit 0x1000 alone is dropped.
        sh(rdram, frontend::shell::mode_half,
           static_cast<std::uint16_t>(lhu(rdram, frontend::shell::mode_half) & ~0x1000u));
        if (arg == 9) {
            sh(rdram, frontend::shell::return_screen_half, 9);
        }
        break;
    }
    default: break;
    }
    // A waiting notice overrides the state chosen above, even after sub-state 7. Sub-state 9 then
    // makes the next ending remove the notice just shown.
    if (lbu(rdram, frontend::unlock_queue) != 255) {
        sw(rdram, frontend::shell::sub_state, 9);
        n = st::panels;
    } else if (arg == 33) {
        sh(rdram, frontend::shell::return_screen_half, 0);
        n = st::after_notices;
    }
    set_result32(ctx, u32(n));
}

// Music by state, run first each frame: the featured participant's music in the cycles, music 0
// in the roster call and some shell states, the panel music word in 31, 32 and 36, 17 in states
// 46-50, none in 27-30, else the music off; then the demo clock advances by the elapsed frames.
// @size 0xDC
void func_801210C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t s = s32(lw(rdram, frontend::shell::state_word));
    // The unsigned difference covers both ends in one test: state 1 wraps to 0xFFFFFFFF, and
    // states above 89 give more than 87.
    const std::uint32_t d = u32(s - 2);
    auto off = [&] { call_vram(rdram, ctx, later::music, 0, 0, 0); };
    if (d > 87) {
        off();
    } else if (s <= 21) {
        std::int32_t m = s32(call(rdram, ctx, func_80009F44, lw(rdram, at4(tvn2::play::slot_codes, featured(rdram)))));
        request_music(rdram, ctx, m < 0 ? 0u : u32(m));
    } else if (s >= 27 && s <= 30) {
        // the record show keeps the music playing
    } else if (s == 31 || s == 32 || s == 36) {
        const std::int32_t m = s32(lw(rdram, demo_music));
        // With a negative music word no request is made at all, so whatever plays goes on, unlike
        // the off case.
        if (m >= 0) {
            request_music(rdram, ctx, u32(m));
        }
    } else if (s >= 46 && s <= 50) {
        request_music(rdram, ctx, 17);
    } else {
        switch (s) {
        case 22:
        case 23:
        case 24:
        case 26:
        case 70:
        case 72:
        case 75:
        case 87:
        case 88:
        case 89: request_music(rdram, ctx, 0); break;
        // State 25 is not in the list above, so the music is switched off there, while its
        // neighbours request music 0.
        default: off(); break;
        }
    }
    // Reached from every branch, so the clock runs in all states, including those that leave the
    // music alone.
    sw(rdram, demo_clock, lw(rdram, demo_clock) + lw(rdram, frontend::elapsed_video_frames));
}

// One frame of screen state a0 (1-36): the frame counter clamped to 0x7FFF, the controlling
// port, the music, then the state's own logic.
// @size 0x197C
void func_801211A0(std::uint8_t* rdram, GuestContext* ctx) {
    // Taken from the argument register before any guest call, since calls may overwrite it.
    const std::int32_t s = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    if (s32(lw(rdram, frontend::shell::state_frames)) > 0x7FFF) {
        sw(rdram, frontend::shell::state_frames, 0x7FFF);
    }
    const bool pads = (s >= 2 && s <= 24) || (s >= 27 && s <= 30);
    sw(rdram, frontend::controlling_port, pads ? 5u : 0u);
    // The music follows the state word and so has to run before the state's logic, which may
    // change that word for the next frame.
    call(rdram, ctx, func_801210C4);
    if (s >= st::first_cycle && s < st::roster) {
        cycle_state(rdram, ctx, s);
        return;
    }
    switch (s) {
    case st::setup: scene_setup(rdram, ctx); break;
    case st::roster: roster_start(rdram, ctx); break;
    case st::announcer: announcer_state(rdram, ctx); break;
    case st::calling: calling_state(rdram, ctx); break;
    case st::roster_fade:
        layout_code(rdram, -11);
        call(rdram, ctx, func_8011D6E8, 0);
        flash_decay(rdram);
        // The scene is still drawn during this fade, and the banks are unloaded only in the next
        // state.
        if (fade(rdram, ctx, 255, 4)) {
            go_to(rdram, st::roster_leave);
        }
        break;
    case st::roster_leave: roster_leave(rdram, ctx); break;
    case st::records: records_start(rdram, ctx); break;
    case st::record_pick: record_pick(rdram, ctx); break;
    case st::record_show: record_show(rdram, ctx); break;
    case 30: break;
    case st::panels: panels_start(rdram, ctx); break;
    case st::panel_run: panel_run(rdram, ctx); break;
    case st::leave:
        go_to(rdram, 0);
        sw(rdram, frontend::shell::exit_code_word, u32(-1));
        break;
    // States without a case, such as 33 to 35, end the screen with a full fade level and return
    // screen 1.
    default:
        sw(rdram, frontend::shell::exit_code_word, u32(-1));
        sh(rdram, frontend::shell::return_screen_half, 1);
        go_to(rdram, 0);
        sw(rdram, frontend::shell::fade_level, 255);
        break;
    }
}

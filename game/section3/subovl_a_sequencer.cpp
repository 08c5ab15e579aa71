// Sub-overlay A's state-0 scene sequencer: the step that starts requested scene entries and loads
// the next entry's actor tracks, the timeline on the 60 Hz clock (events, the scene fade, the end
// of each entry chained to the next), the entry start with its two continuations, the tint, the
// music and overlay set of every frame and the captions of variant 4.
//
// The script, stage, overlay-set and caption tables are ROM data: a stage record that lies
// outside guest memory gives no backdrop and no lighting choice, and a caption list is read only
// as far as it lies in guest memory, ending at its id 0 or after a bounded number of captions.
#include "subovl_a_internal.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

constexpr std::uint32_t caption_limit = 256u; // captions drawn from one list at most

struct Rgb {
    std::uint32_t r, g, b;
};
constexpr Rgb tints[15] = {
    {128, 128, 128}, {128, 64, 64},   {64, 128, 64},   {32, 64, 128},   {96, 32, 128},
    {64, 128, 128},  {128, 96, 64},   {96, 32, 32},    {96, 96, 192},   {96, 96, 96},
    {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128},
};

std::uint32_t entry(const std::uint8_t* rdram) {
    return lw(rdram, current_entry);
}
std::uint16_t entry_flags(const std::uint8_t* rdram) {
    return lhu(rdram, entry(rdram) + script::flags);
}

// The time in entry units: half the clock frames since the entry began.
std::int32_t entry_time(const std::uint8_t* rdram) {
    return (s32(lw(rdram, scene_clock)) - s32(lw(rdram, start_clock))) / 2;
}

// The backdrop set id of the current stage record; `fallback` when the record is unreadable.
std::int32_t backdrop(const std::uint8_t* rdram, std::int32_t fallback) {
    const std::uint32_t st = lw(rdram, stage_record);
    return readable(st, stage_bytes) ? lh(rdram, st + stage::backdrop) : fallback;
}

bool clock_reaches_end_next(const std::uint8_t* rdram) {
    return s32(lw(rdram, scene_clock)) + s32(lw(rdram, frontend::elapsed_video_frames)) >= s32(lw(rdram, end_clock));
}

void slot_light(std::uint8_t* rdram, GuestContext* ctx, std::int32_t a2, std::int32_t a3, std::uint32_t alpha) {
    set_stack_arg(rdram, ctx, 4, 255);
    set_stack_arg(rdram, ctx, 5, alpha);
    call_vram(rdram, ctx, later::slot_lighting, 0xFFFFFFFFu, 0, u32(a2), u32(a3));
}

// The fade length in clock frames of fade types 1-8; 0 for the others.
std::int32_t fade_length(std::uint32_t f) {
    switch (f) {
    case 1:
    case 2: return 16;
    case 3:
    case 4: return 32;
    case 5:
    case 6: return 64;
    case 7:
    case 8: return 8;
    default: return 0;
    }
}

void load_next_tracks(std::uint8_t* rdram) {
    const std::uint32_t e = script_entry(s32(lw(rdram, due_entry)));
    for (std::uint32_t n = 0; n < 4; ++n) {
        const std::uint32_t word = lw(rdram, e + script::tracks + 4 * n);
        const std::uint32_t t = tracks + track_bytes * n;
        sw(rdram, t + track::keys, word);
        if ((word & 0x80000000u) != 0) {
            sh(rdram, t + track::key_index, 0xFFFFu);
            sh(rdram, t + track::key_frame, 0);
        }
    }
}

void music(std::uint8_t* rdram, GuestContext* ctx) {
    if ((lw(rdram, tvn2::game_mode_word) & mode_variant_4) != 0) {
        if ((entry_flags(rdram) & script_flag::last) != 0) {
            call(rdram, ctx, func_800164FC, 0, 90, 80);
        } else {
            call(rdram, ctx, func_800164FC, 8, 1, 80);
        }
    } else if (lw(rdram, music_flag) == 1) {
        call(rdram, ctx, func_800164FC, 7, 1, 80);
    } else {
        call(rdram, ctx, func_800164FC, 0, 1, 80);
    }
}

void apply_overlay_set(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t set = overlay_set_table + overlay_set_bytes * lw(rdram, overlay_set);
    const std::uint16_t key = lhu(rdram, set + overlay_set_field::resource);
    sw(rdram, overlay_resource, key != 0 ? call(rdram, ctx, func_800F0C80, key, 0) : 0u);
    std::int32_t t = s32(lw(rdram, overlay_time));
    if (t < 0) {
        t = 0;
    }
    const std::uint16_t limit = lhu(rdram, set + overlay_set_field::time_limit);
    if (limit != 0 && t > limit) {
        t = limit;
    }
    call(rdram, ctx, func_80119F14, u32(t));
    sw(rdram, overlay_time, u32(t));
    sw(rdram, overlay_set_applied, lw(rdram, overlay_set));
}

} // namespace

// Tint (a0 speed: negative = set at once, else the step) of the current entry's tint number;
// tint 15 keeps the tint as it is.
// @size 0x158
void func_80119B28(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a = s32(reg32(ctx->r4));
    const std::uint32_t n = entry_flags(rdram) >> 12;
    if (n >= 15) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    const Rgb c = tints[n];
    if (a < 0) {
        call_vram(rdram, ctx, later::tint_step, u32(-s32(c.r)), u32(-s32(c.g)), u32(-s32(c.b)), u32(a));
    } else {
        call_vram(rdram, ctx, later::tint_step, c.r, c.g, c.b, u32(a));
    }
}

// Scene event step (a0 ignored): the slot lighting of the stage's backdrop, the overlay time of
// entries below type 129, the event of the entry's type and its tint.
// @size 0x294
void func_80119C80(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t h = entry_time(rdram);
    switch (backdrop(rdram, 0)) {
    case 3: slot_light(rdram, ctx, 500, -500, 0x60); break;
    case 8: slot_light(rdram, ctx, -100, 1000, 0x40); break;
    default: slot_light(rdram, ctx, 1000, 0, 0x80); break;
    }
    const std::uint32_t e = entry(rdram);
    const std::uint8_t type = lbu(rdram, e + script::type);
    const std::uint8_t param = lbu(rdram, e + script::param);
    if (type < variant_4_start_type) {
        sw(rdram, overlay_time, u32(h));
    }
    switch (type) {
    case 0: sw(rdram, music_flag, 0); break;
    case 1: sw(rdram, music_flag, 1); break;
    case 10:
        if (h > 9 && param == 2) {
            call_vram(rdram, ctx, frontend::stage::camera_path_move, 0, lhu(rdram, e + script::view));
        }
        break;
    case 69: {
        const std::int32_t shade = s32(lw(rdram, frontend::stage::letterbox_word));
        if (shade != 0) {
            sw(rdram, frontend::stage::letterbox_word, shade - 16 < 512 ? 0u : u32(shade - 16));
        }
        break;
    }
    case 72:
        if (param == 0 && clock_reaches_end_next(rdram) && lw(rdram, event_fired) == 0) {
            call_vram(rdram, ctx, later::element_command, 12);
            call_vram(rdram, ctx, later::tint_step, u32(-255), u32(-255), u32(-255), 2);
            sw(rdram, event_fired, 1);
        }
        break;
    case 74:
        if (h > 0 && lw(rdram, event_fired) == 0) {
            call(rdram, ctx, func_80015DC0, 0x410);
            sw(rdram, event_fired, 1);
        }
        break;
    default: break;
    }
    call(rdram, ctx, func_80119B28, type == 72 ? 2u : 0xFFFFFFFFu);
}

// Timeline step: the event step, the scene fade's decay and the entry's timed fade, the end of
// a timed entry (the next one requested, or the finish after the last), the clock.
// @size 0x2D8
void func_8011A098(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80119C80);
    std::int32_t d = s32(lw(rdram, scene_fade));
    if (d != 0) {
        const std::int32_t step = s32(lw(rdram, fade_step));
        if (d > 0) {
            d = d - step < 0 ? 0 : d - step;
        } else {
            d = d + step > 0 ? 0 : d + step;
        }
        sw(rdram, scene_fade, u32(d));
        if (d == 0 && lw(rdram, frontend::shell::exit_code_word) == 0) {
            sw(rdram, frontend::shell::fade_level, 0);
        }
    }
    const std::uint32_t e = entry(rdram);
    if (lhu(rdram, e + script::duration) != 0) {
        const std::uint16_t flags = lhu(rdram, e + script::flags);
        const std::uint32_t f = flags & script_flag::fade_type;
        const std::int32_t now = s32(lw(rdram, scene_clock));
        const std::int32_t end = s32(lw(rdram, end_clock));
        if (f == 10) {
            d = 255;
            sw(rdram, fade_step, 32);
        } else if (const std::int32_t length = fade_length(f); length != 0 && now > end - length) {
            sw(rdram, fade_step, u32(256 / length));
            d = (now - (end - length)) * 256 / length;
            if ((f & 1u) != 0) {
                d = -d;
            }
        }
        sw(rdram, scene_fade, u32(d));
        if (now >= end) {
            if ((flags & script_flag::last) == 0) {
                sw(rdram, requested_entry, lw(rdram, requested_entry) + 1);
            } else {
                sw(rdram, frontend::shell::exit_code_word, 0xFFFFFFFFu);
            }
        }
        if (clock_reaches_end_next(rdram)) {
            sw(rdram, due_entry, lw(rdram, requested_entry) + 1);
        }
    }
    if (d != 0 && lw(rdram, frontend::shell::exit_code_word) == 0) {
        sw(rdram, frontend::shell::fade_level, u32(d));
    }
    sw(rdram, scene_clock, lw(rdram, scene_clock) + lw(rdram, frontend::elapsed_video_frames));
}

// Entry start (a0 entry index): the entry's clocks chained to the previous end, the overlay
// items reset (unless flag 0x10), the effect layer, then the common rest in the continuations.
// @size 0x170
void func_8011A794(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4));
    const std::uint32_t e = script_entry(i);
    StackFrame frame(ctx, 0x28);
    sw(rdram, overlay_threshold, 0);
    sw(rdram, requested_entry, u32(i));
    sw(rdram, current_entry, e);
    sw(rdram, event_fired, 0);
    const std::uint32_t begin = lw(rdram, end_clock);
    sw(rdram, start_clock, begin);
    sw(rdram, end_clock, begin + 2u * lhu(rdram, e + script::duration));
    sw(rdram, overlay_set, u32(lh(rdram, e + script::overlay_set)));
    const std::uint16_t flags = lhu(rdram, e + script::flags);
    if ((flags & script_flag::keep_items) == 0) {
        for (std::uint32_t n = 0; n < overlay_node_count; ++n) {
            const std::uint32_t node = overlay_nodes + overlay_node_bytes * n;
            sh(rdram, node + overlay_node::value, 0);
            sh(rdram, node + overlay_node::flags, 0);
            sh(rdram, node + overlay_node::counter, 0);
            sh(rdram, node + overlay_node::scale, 0x100);
        }
    }
    switch (flags & script_flag::effect_layer) {
    case 0x100:
        sw(rdram, frontend::stage::flash_alpha, 160);
        sw(rdram, frontend::stage::feedback_inset, 0);
        break;
    case 0x200:
        sw(rdram, frontend::stage::flash_alpha, 160);
        sw(rdram, frontend::stage::feedback_inset, u32(-8));
        break;
    case 0x300:
        sw(rdram, frontend::stage::flash_alpha, 64);
        sw(rdram, frontend::stage::feedback_inset, u32(-16));
        break;
    default: func_8011A904(rdram, ctx); return;
    }
    func_8011A914(rdram, ctx);
}

// Continuation of the entry start for an entry without an effect layer: clears the layer's
// alpha and inset, then runs the common rest. Entered inside the entry start's frame; reads the
// entry from the current-entry word.
// @size 0x260
void func_8011A904(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frontend::stage::flash_alpha, 0);
    sw(rdram, frontend::stage::feedback_inset, 0);
    func_8011A914(rdram, ctx);
}

// Common rest of the entry start, for the entry in the current-entry word: shade, stage and
// backdrop, stage effect, camera and field of view, tint, shell words, actors, lighting mode,
// camera move and the scene object's parts. Entered inside the entry start's frame.
// @size 0x250
void func_8011A914(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = entry(rdram);
    const std::uint16_t flags = lhu(rdram, e + script::flags);
    sw(rdram, frontend::stage::letterbox_word, (flags & script_flag::shade) != 0 ? 0x2FFu : 0u);

    const std::uint32_t st = stage_table + stage_bytes * u32(lh(rdram, e + script::stage));
    if (lw(rdram, stage_record) != st) {
        sw(rdram, stage_record, st);
    }
    call_vram(rdram, ctx, later::mark_objects);
    const bool stage_ok = readable(st, stage_bytes);
    if (stage_ok) {
        const std::int32_t set = lh(rdram, st + stage::backdrop);
        if (set != s32(lw(rdram, frontend::stage::scene_request))) {
            sw(rdram, frontend::stage::scene_request, u32(set));
            sw(rdram, frontend::stage::growth, 0);
        }
    }
    const bool random_effect = stage_ok && (lw(rdram, st + stage::flags) & 0x8000u) != 0;
    if (!random_effect) {
        if (call_vram(rdram, ctx, later::stage_effect_active) != 0) {
            call_vram(rdram, ctx, later::stage_effect, 0);
        }
    } else if (s32(lw(rdram, stage_effect_state)) < 1) {
        if (call_vram(rdram, ctx, later::stage_effect_active) != 0) {
            call_vram(rdram, ctx, later::stage_effect, 0);
        }
        sw(rdram, stage_effect_state, 1);
        sw(rdram, play::match_rule_word, 0);
        sw(rdram, stage_variant, call(rdram, ctx, func_80032050) % 4u);
    } else if (call_vram(rdram, ctx, later::stage_effect_active) == 0) {
        call_vram(rdram, ctx, later::stage_effect, 1);
    }

    sw(rdram, frontend::stage::growth_mode, 0x100);
    sw(rdram, frontend::stage::camera_field_of_view, 33);
    if ((flags & script_flag::keep_tint) == 0) {
        call_vram(rdram, ctx, later::element_command, 0xFFFFFFFFu);
        call(rdram, ctx, func_80119B28, 0xFFFFFFFFu);
    }
    sw(rdram, frontend::stage::swing_phase, 0);
    sw(rdram, frontend::shell::slot_build_at_once, (flags >> 5) & 1u);
    call(rdram, ctx, func_8011A5AC);
    call_vram(rdram, ctx, later::lighting_mode, 1);
    const std::uint16_t view = lhu(rdram, e + script::view);
    if (view != 0) {
        call_vram(rdram, ctx, later::camera_restart, 0, view);
    }
    for (std::uint32_t n = 0; n < 4; ++n) {
        call_vram(rdram, ctx, tvn2::rope_reaction_routine, 11, n, 0);
    }
}

// Sequencer step (a0 screen state): starts a newly requested entry or builds a chosen stage
// variant, loads the actor tracks of the entry due next; in state 0 only, the timeline, the
// music and the overlay set of the frame.
// @size 0x224
void func_8011AB64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t requested = lw(rdram, requested_entry);
    if (lw(rdram, started_entry) == requested) {
        if (lw(rdram, stage_effect_state) == 1) {
            call_vram(rdram, ctx, later::build_stage_variant, u32(lh(rdram, stage_variant + 2)));
            call_vram(rdram, ctx, later::stage_effect, 1);
            sw(rdram, stage_effect_state, 2);
        }
    } else {
        sw(rdram, due_entry, requested);
        sw(rdram, started_entry, requested);
        call(rdram, ctx, func_8011A794, requested);
    }
    if (lw(rdram, due_entry) != lw(rdram, requested_entry)) {
        load_next_tracks(rdram);
    }
    sw(rdram, frontend::shell::scene_layout, u32(-6));
    if (s != 0) {
        return;
    }
    call(rdram, ctx, func_8011A098);
    music(rdram, ctx);
    apply_overlay_set(rdram, ctx);
}

// Variant-4 captions, every frame of states 0, 71 and 88: for entry types 129-167 the screen is
// held dark for the first 60 time units of an entry with actors and the entry's caption list is
// drawn; the shade word is set for every type.
// @size 0xF8
void func_8011B4D0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t e = entry(rdram);
    const std::uint8_t type = lbu(rdram, e + script::type);
    if (type >= variant_4_start_type && type <= caption_types_last) {
        if (entry_time(rdram) < 60 && lw(rdram, e + script::tracks) != 0) {
            sw(rdram, scene_fade, u32(-255));
        }
        const std::uint32_t list = lw(rdram, caption_lists + 4u * type);
        for (std::uint32_t k = 0; list != 0 && k < caption_limit && readable_aligned(list + 4 * k, 4, 2); ++k) {
            const std::uint32_t c = list + 4 * k;
            const std::uint16_t id = lhu(rdram, c);
            if (id == 0) {
                break;
            }
            const std::uint8_t a = lbu(rdram, c + 2);
            set_stack_arg(rdram, ctx, 4, 0xC02);
            call(rdram, ctx, func_800E9B68, id, 240, lbu(rdram, c + 3), a == 0 ? 0x8030u : 0x30u);
        }
    }
    sw(rdram, frontend::stage::letterbox_word, 0x2FF);
}

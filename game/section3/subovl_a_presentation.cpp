// Sub-overlay A's presentation routines: the name texts of participants, the eased camera
// target, the featured pair and the set-up members in the display slots, the camera and frame
// timing of an introduction step, the member position indexes, the paths the display slots walk
// by stage, the partner test, the saved-record values of the members, and the entries at vrams
// that sub-overlay B uses for routines the shell calls through the lookup.
//
// Texts read from guest memory are copied no further than the text slot's room.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "guestos/guest_context.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

void set_slot_steps(std::uint8_t* rdram, std::int32_t v) {
    sw(rdram, frontend::shell::scene_step_counters, u32(v));
    sw(rdram, frontend::shell::scene_step_counters + 4, u32(v));
}

void restart_move(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t from, std::uint32_t to) {
    call_vram(rdram, ctx, later::camera_restart, from, to);
}

// Copies the text at `text` to p, no further than `end` (which keeps room for the NUL); v0 the
// address of the NUL written.
std::uint32_t append_text(std::uint8_t* rdram, std::uint32_t p, std::uint32_t end, std::uint32_t text) {
    for (std::uint32_t i = 0; p < end && readable(text + i, 1); ++i) {
        const std::uint8_t c = lbu(rdram, text + i);
        if (c == 0) {
            break;
        }
        sb(rdram, p++, c);
    }
    sb(rdram, p, 0);
    return p;
}

std::uint32_t character_id(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t index) {
    return call(rdram, ctx, func_8000A270, index);
}

// Slot position of display slot s & 3 into the three floats at `out`.
void slot_point(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t out) {
    call(rdram, ctx, func_800FC670, s & 3u, out);
}

// The appearance of set-up entry e: its costume bits, its appearance word and `mark`.
std::uint32_t appearance_of(const std::uint8_t* rdram, std::uint32_t e, std::uint32_t mark) {
    return costume(rdram, e) | lw(rdram, at4(appearance_words, e)) | mark;
}

} // namespace

// Name text of a0 = two participant indexes (low byte first, high byte the second or 0): the
// text slot keyed (a0, 30), filled once: the first's record name, or both second names with
// the separator between, then message 0xF1F4. v0 = the slot, or the fallback text when no slot
// is free.
// @size 0xF4
void func_8011B78C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t slot = call(rdram, ctx, func_80006E20, p, name_text_key);
    if (slot == 0) {
        set_result32(ctx, name_fallback);
        return;
    }
    if (lbu(rdram, slot) == 255) {
        const std::uint32_t end = slot + text_slot_contents - 1;
        std::uint32_t q = slot;
        const std::uint32_t second = (p >> 8) & 0xFFu;
        if (second == 0) {
            q = append_text(rdram, q, end, call(rdram, ctx, func_80009A7C, character_id(rdram, ctx, p & 0xFFu), 0));
        } else {
            q = append_text(rdram, q, end, call(rdram, ctx, func_80009B10, character_id(rdram, ctx, p & 0xFFu), 0));
            q = append_text(rdram, q, end, name_separator);
            q = append_text(rdram, q, end, call(rdram, ctx, func_80009B10, character_id(rdram, ctx, second), 0));
        }
        append_text(rdram, q, end, call(rdram, ctx, func_800E9EE8, name_suffix_message));
    }
    set_result32(ctx, slot);
}

// Camera target a0: 255 the point 500 ahead of the path camera (easing ended); else display
// slot a0 & 3, or with a0 & 0x30 the midpoint of it and slot (a0 >> 4) & 3, x mirrored. A
// negative height becomes 0; while the easing counter runs the target is drawn toward the stored
// point by counter / 64 and the counter falls by 1 (8 with bit 0x80). Bit 0 restarts the path
// step; the camera word counts up to 256.
// @size 0x2B8
void func_8011D220(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    StackFrame frame(ctx, 0x98);
    float x, y, z;
    if (a == 255) {
        // The six camera values (position C0-C2, angles C3-C5), above the outgoing stack words.
        const std::uint32_t v = frame.at(0x20);
        const std::uint32_t m = frame.at(0x38);
        const std::uint32_t t = frame.at(0x78);
        set_stack_arg(rdram, ctx, 4, v + 16);
        set_stack_arg(rdram, ctx, 5, v + 20);
        call(rdram, ctx, func_800F3894, v, v + 4, v + 8, v + 12);
        set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
        set_stack_arg(rdram, ctx, 5, lw(rdram, v));
        set_stack_arg(rdram, ctx, 6, lw(rdram, v + 4));
        set_stack_arg(rdram, ctx, 7, lw(rdram, v + 8));
        call(rdram, ctx, func_80031C90, m, lw(rdram, v + 12), lw(rdram, v + 16), lw(rdram, v + 20));
        set_stack_arg(rdram, ctx, 4, t);
        set_stack_arg(rdram, ctx, 5, t + 4);
        set_stack_arg(rdram, ctx, 6, t + 8);
        call(rdram, ctx, func_800345E0, m, 0, 0, bits_of(500.0f));
        x = lwf(rdram, t);
        y = lwf(rdram, t + 4);
        z = lwf(rdram, t + 8);
        sw(rdram, easing_counter, 0);
    } else {
        const std::uint32_t p1 = frame.at(0x20);
        slot_point(rdram, ctx, a, p1);
        if ((a & 0x30u) == 0) {
            x = -lwf(rdram, p1);
            y = lwf(rdram, p1 + 4);
            z = lwf(rdram, p1 + 8);
        } else {
            const std::uint32_t p2 = frame.at(0x30);
            slot_point(rdram, ctx, a >> 4, p2);
            x = -(lwf(rdram, p1) + lwf(rdram, p2)) / 2.0f;
            y = (lwf(rdram, p1 + 4) + lwf(rdram, p2 + 4)) / 2.0f;
            z = (lwf(rdram, p1 + 8) + lwf(rdram, p2 + 8)) / 2.0f;
        }
    }
    if (y < 0.0f) {
        y = 0.0f;
    }
    const std::int32_t c = s32(lw(rdram, easing_counter));
    if (c == 0) {
        swf(rdram, camera_target, x);
        swf(rdram, camera_target + 4, y);
        swf(rdram, camera_target + 8, z);
    } else {
        const float w = static_cast<float>(c);
        x = x + (lwf(rdram, camera_target) - x) * w / 64.0f;
        y = y + (lwf(rdram, camera_target + 4) - y) * w / 64.0f;
        z = z + (lwf(rdram, camera_target + 8) - z) * w / 64.0f;
        const std::int32_t next = c - ((a & 0x80u) != 0 ? 8 : 1);
        sw(rdram, easing_counter, next < 0 ? 0u : u32(next));
    }
    set_fpr_f32(ctx, 12, x);
    set_fpr_f32(ctx, 14, y);
    call(rdram, ctx, func_800F3980, 0, 0, bits_of(z), a & 1u);
    const std::int32_t w = s32(lw(rdram, frontend::stage::camera_look_blend));
    if (w < 256) {
        sw(rdram, frontend::stage::camera_look_blend, u32(w + 1));
    }
}

// Featured entry and its partner into display slots 0 and 1, a0 = mark bits of the appearance
// words. The partner is the next entry in pair mode, else entry + 2 - (a0 & 1); with a pair
// both slots take the featured entry's appearance word. Aims the camera at slot 0 or the pair's
// midpoint and sets the scene step word from the slots' step counters.
// @size 0x210
void func_8011D4D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t e = lw(rdram, featured_entry);
    const std::uint32_t b = (lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0 ? e + 1u : e + 2u - (m & 1u);
    const std::int32_t pairing = s32(lw(rdram, pairing_word));
    const std::int32_t step0 = s32(lw(rdram, frontend::shell::scene_step_counters));
    if (pairing < 1) {
        sw(rdram, frontend::scene_participants, lw(rdram, at4(tvn2::play::slot_codes, e)));
        sw(rdram, frontend::scene_appearances, appearance_of(rdram, e, m & ~3u));
        if (pairing < 0) {
            sw(rdram, at4(frontend::scene_participants, 1), lw(rdram, at4(tvn2::play::slot_codes, b)));
            sw(rdram, at4(frontend::scene_appearances, 1), costume(rdram, b) | m);
        }
        call(rdram, ctx, func_8011D220, 0);
        sw(rdram, frontend::scene_step, u32(step0));
    } else {
        const std::uint32_t look = lw(rdram, at4(appearance_words, e)) | m;
        sw(rdram, frontend::scene_participants, lw(rdram, at4(tvn2::play::slot_codes, e)));
        sw(rdram, frontend::scene_appearances, costume(rdram, e) | look);
        sw(rdram, at4(frontend::scene_participants, 1), lw(rdram, at4(tvn2::play::slot_codes, b)));
        sw(rdram, at4(frontend::scene_appearances, 1), costume(rdram, b) | look);
        if ((lw(rdram, at4(frontend::shell::path_words, 1)) & 0x100u) != 0) {
            call(rdram, ctx, func_8011D220, 0);
            sw(rdram, frontend::scene_step, u32(step0));
        } else {
            call(rdram, ctx, func_8011D220, 16);
            const std::int32_t step1 = s32(lw(rdram, at4(frontend::shell::scene_step_counters, 1)));
            sw(rdram, frontend::scene_step, u32(step0 > step1 ? step0 : step1));
        }
    }
    light_slots(rdram, ctx, 1000, 0x80);
}

// Set-up members into the display slots, one per counted entry of the scene step word (at most
// the four slots); a0 non-zero restarts their step counters at -3. With set-up kind 0x10 the
// partners that stand with members 0 and 1 take slots 2 and 3.
// @size 0x20C
void func_8011D6E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::int32_t n = s32(lw(rdram, frontend::scene_step));
    for (std::int32_t k = 0; k < n && k < static_cast<std::int32_t>(slot_count); ++k) {
        const std::uint32_t uk = u32(k);
        if (r != 0) {
            sw(rdram, at4(frontend::shell::scene_step_counters, uk), u32(-3));
        }
        const std::int32_t steps = s32(lw(rdram, at4(frontend::shell::scene_step_counters, uk)));
        sw(rdram, at4(slot_positions, uk), call(rdram, ctx, func_8011DA70_s3, steps < -2 ? uk : uk + 12u));
        sw(rdram, at4(frontend::scene_participants, uk), lw(rdram, at4(tvn2::play::slot_codes, uk)));
        sw(rdram, at4(slot_controls, uk), 226);
        sw(rdram, at4(frontend::scene_appearances, uk), appearance_of(rdram, uk, 0xF8u));
    }
    if ((lhu(rdram, frontend::shell::mode_half) & 0x10u) != 0) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            if (call(rdram, ctx, func_8011DBF0, j) == 0) {
                continue;
            }
            sw(rdram, at4(slot_positions, j + 2), call(rdram, ctx, func_8011DA70_s3, j + 2));
            sw(rdram, at4(frontend::shell::scene_step_counters, j + 2), u32(-10));
            sw(rdram, at4(frontend::scene_participants, j + 2), lw(rdram, at4(tvn2::play::slot_codes, j + 2)));
            sw(rdram, at4(frontend::scene_appearances, j + 2), costume(rdram, j + 2));
            sw(rdram, at4(slot_controls, j + 2), u32(-5));
        }
    }
    light_slots(rdram, ctx, 1000, 0x80);
}

// Camera and frame timing of one introduction step, by the scene step word: holds or moves the
// frames-in-state word, sets the step counters of slots 0 and 1 and restarts camera moves.
// @size 0x17C
void func_8011D8F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t f = s32(lw(rdram, frontend::shell::state_frames));
    switch (s32(lw(rdram, frontend::scene_step))) {
    case 0:
        if (f >= 224) {
            sw(rdram, frontend::shell::state_frames, 64);
        }
        break;
    case 1: set_slot_steps(rdram, 4); break;
    case 4:
        if (f >= 240) {
            sw(rdram, frontend::shell::state_frames, 240);
        }
        break;
    case 5:
        set_slot_steps(rdram, 8);
        restart_move(rdram, ctx, 4, 13);
        sw(rdram, frontend::shell::state_frames, 256);
        break;
    case 6: {
        const std::int32_t g = f < 256 ? 256 : (f > 336 ? 336 : f);
        sw(rdram, frontend::shell::state_frames, u32(g));
        if (g == 256) {
            restart_move(rdram, ctx, 10, 11);
        }
        break;
    }
    case 7:
        set_slot_steps(rdram, 8);
        sw(rdram, frontend::shell::waypoint_word, lw(rdram, frontend::shell::waypoint_word) + 1u);
        sw(rdram, frontend::shell::waypoint_word + 4, lw(rdram, frontend::shell::waypoint_word + 4) + 1u);
        restart_move(rdram, ctx, 4, 13);
        break;
    case 8:
        if (f < 256) {
            sw(rdram, frontend::shell::state_frames, 256);
        }
        break;
    default: break;
    }
}

// Entry into the middle of the presentation step: no inputs of its own; ends the program.
// @size 0xF0
void func_8011D980_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011D980");
}

// Position index of member a0 by the set-up kind: + 8 in pair mode, + 4 when neither pair nor
// bit 0x10 mode, else unchanged.
// @size 0x2C
void func_8011DA70_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t v = i;
    if ((mode & 0x20u) != 0) {
        v = i + 8u;
    } else if ((mode & 0x10u) == 0) {
        v = i + 4u;
    }
    set_result32(ctx, v);
}

// Path words of the four display slots by stage and featured entry: the path number lists of
// the stage's record for a single slot, a slot with a pair waiting or a pair; a marked stage
// sets bit 0x2000 on the first two. A stage record or list byte outside guest memory reads 0.
// @size 0x154
void func_8011DA9C(std::uint8_t* rdram, GuestContext* ctx) {
    auto byte_at = [&](std::uint32_t at) -> std::uint32_t { return readable(at, 1) ? lbu(rdram, at) : 0u; };
    std::int32_t e = s32(lw(rdram, featured_entry));
    if ((lhu(rdram, frontend::shell::mode_half) & 0x10u) == 0) {
        e /= 2;
    }
    const std::uint32_t offset = byte_at(stage_paths + 3u * lbu(rdram, tvn2::play::match_type_byte));
    const std::uint32_t o = offset + u32(e);
    const std::int32_t pairing = s32(lw(rdram, pairing_word));
    if (pairing < 1) {
        sw(rdram, frontend::shell::path_words, byte_at(path_numbers + o));
        sw(rdram, frontend::shell::path_words + 8, 24);
        if (pairing == 0) {
            sw(rdram, frontend::shell::path_words + 4, 0xFFFFFFFFu);
            sw(rdram, frontend::shell::path_words + 12, 0xFFFFFFFFu);
        } else {
            sw(rdram, frontend::shell::path_words + 4, byte_at(path_numbers + 2 + o) | 0x900u);
            sw(rdram, frontend::shell::path_words + 12, 0x919);
        }
    } else {
        sw(rdram, frontend::shell::path_words, byte_at(path_numbers + 4 + o));
        sw(rdram, frontend::shell::path_words + 4, byte_at(path_numbers + 6 + o));
        sw(rdram, frontend::shell::path_words + 8, 26);
        sw(rdram, frontend::shell::path_words + 12, 27);
    }
    if (offset == marked_stage) {
        sw(rdram, frontend::shell::path_words, lw(rdram, frontend::shell::path_words) | 0x2000u);
        sw(rdram, frontend::shell::path_words + 4, lw(rdram, frontend::shell::path_words + 4) | 0x2000u);
    }
}

// Entry into the body of the easing step: no inputs of its own; ends the program.
// @size 0x148
void func_8011DAA8_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011DAA8");
}

// Entry into the tail of the easing step: no inputs of its own; ends the program.
// @size 0x90
void func_8011DB60_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011DB60");
}

// Partner test of member a0: v0 = -1 when the participant two members on is the partner of a0's
// participant (`func_8000A014` field 0x22), else 0.
// @size 0x54
void func_8011DBF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t j = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t partner =
        character_id(rdram, ctx, call(rdram, ctx, func_8000A014, lw(rdram, at4(tvn2::play::slot_codes, j)), 0x22));
    set_result32(ctx, partner == lw(rdram, at4(tvn2::play::slot_codes, j + 2)) ? u32(-1) : 0u);
}

// Saved-record value of member a0: -10 without a record, -1 when the record's flags mark none
// of the four kinds (or its flags lie outside guest memory), else the participant's value of the highest kind marked.
// @size 0xC8
void func_8011DC44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::int32_t w = s32(lw(rdram, tvn2::play::slot_controllers + 4u * i));
    if (w <= 0) {
        set_result32(ctx, u32(-10));
        return;
    }
    const std::uint32_t flags_at = record_flags + 12u * u32(w - 1);
    const std::uint16_t h = readable_aligned(flags_at, 2, 2) ? lhu(rdram, flags_at) : 0;
    std::uint32_t q;
    if ((h & 0x8u) != 0) {
        q = 0;
    } else if ((h & 0x4u) != 0) {
        q = 1;
    } else if ((h & 0x2u) != 0) {
        q = 2;
    } else if ((h & 0x1u) != 0) {
        q = 3;
    } else {
        set_result32(ctx, u32(-1));
        return;
    }
    set_result32(ctx, call(rdram, ctx, func_80009C98, lw(rdram, tvn2::play::slot_codes + 4u * i), q));
}

// Saved-record value of the member the last match's outcome marks, by the set-up kind (a0 is
// added to the member in pair mode); -1 when none is marked.
// @size 0xF0
void func_8011DD0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sel = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::uint32_t a = lw(rdram, tvn2::play::match::result_flags);
    std::int32_t i = -1;
    switch (mode & 0xF0u) {
    case 0x40: break;
    case 0x10: i = (a & 1u) != 0 ? 0 : ((a & 2u) != 0 ? 1 : -1); break;
    case 0x80: i = (a & 1u) != 0 ? 0 : ((a & 2u) != 0 ? 1 : ((a & 4u) != 0 ? 2 : -1)); break;
    default: i = (a & 0x200u) != 0 ? 0 : ((a & 0x100u) != 0 ? 2 : -1); break;
    }
    if (i < 0) {
        set_result32(ctx, u32(-1));
        return;
    }
    std::uint32_t member = u32(i);
    if ((mode & 0x20u) != 0) {
        member += sel;
    }
    set_result32(ctx, call(rdram, ctx, func_8011DC44, member));
}

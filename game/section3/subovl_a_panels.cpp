// Sub-overlay A's panel sequence of states 31 and 32: the set-up of a panel by the sub-state
// (music, camera, tint, scene rebuild), the per-frame panel with its timed texts and voices, the
// ranking table, the list of set-up entries in the display slots and the names panel.
//
// The record list, the layout bytes and the set-up entries are guest data: a word or byte that
// lies outside guest memory reads as 0, text line blocks and ranking rows are bounded.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;
namespace pn = tvn2::subovl_a::panels;
namespace ds = tvn2::subovl_a::display;

namespace {

constexpr std::uint32_t centred = 0x8030u;
// Bounds the row loop of func_8011FFB0, which otherwise ends only where the guest list changes
// kind or the time for the next row has not come.
constexpr std::uint32_t ranking_rows_limit = 64u;

// Signed, so that callers can subtract start times and compare the result with negative values.
// func_8011FB4C sets the counter to 0 and func_8011AFF8 raises it by one before it runs the state.
std::int32_t frames(const std::uint8_t* rdram) {
    return s32(lw(rdram, frontend::shell::state_frames));
}

void camera(std::uint8_t* rdram, GuestContext* ctx, std::int32_t from, std::int32_t to) {
    call_vram(rdram, ctx, frontend::stage::camera_path_move, u32(from), u32(to));
}

void tint(std::uint8_t* rdram, GuestContext* ctx, std::int32_t v, std::int32_t speed) {
    call_vram(rdram, ctx, later::tint_step, u32(v), u32(v), u32(v), u32(speed));
}

// Only stores the number; no sound routine is called from here.
void set_music(std::uint8_t* rdram, std::int32_t m) {
    sw(rdram, tvn2::subovl_a::demo_music, u32(m));
}

// The record list word of record index `i` (0 outside guest memory).
std::uint32_t list_word(const std::uint8_t* rdram, std::uint32_t i) {
    // The address wraps at 32 bits, so an index of 0xFFFFFFFF reads the word just before the table
    // rather than one far beyond it.
    return word_or_0(rdram, frontend::stage_flag_table + 4u * i);
}

// Passes 0xFFFFFFFF where play_voice passes a voice number, and looks only at the low 16 bits of
// the answer as a signed value: 0xFFFF counts as idle, 0x0000 as still busy.
bool voice_idle(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int16_t>(call_vram(rdram, ctx, tvn2::subovl_a::later::voice, 0xFFFFFFFFu)) < 0;
}

void play_voice(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    call_vram(rdram, ctx, tvn2::subovl_a::later::voice, v);
}

} // namespace

namespace tvn2::subovl_a::detail {

// The style is the fifth argument and so travels on the guest stack. The frame is opened first so
// that the word written belongs to this call and not to the caller's own stack data.
void draw_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key, std::int32_t x, std::int32_t y,
               std::uint32_t flags, std::uint32_t style) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, style);
    call(rdram, ctx, func_800E9B68, key, u32(x), u32(y), flags);
}

// Draws the lines of text id centred on y = 120, with line k shown from offset 16 * k on. With
// height 30 and three lines, y0 = (240 - 60) / 2 = 90 and the lines stand at 90, 120 and 150.
void line_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::int32_t height, std::int32_t offset,
                std::uint32_t style) {
    StackFrame frame(ctx, 0x18);
    std::uint32_t p = call(rdram, ctx, func_800E9EE8, id);
    const std::int32_t n = s32(call(rdram, ctx, func_80006D50, p));
    const std::int32_t y0 = (240 - height * (n - 1)) / 2;
    // The limit caps only the lines drawn; y0 above still comes from the full count. A count of
    // zero or less draws nothing.
    for (std::int32_t k = 0; k < n && u32(k) < pn::line_block_limit; ++k) {
        if (offset < 16 * k) {
            return;
        }
        draw_text(rdram, ctx, p, 240, y0 + height * k, 0x8031u, style);
        p = call(rdram, ctx, func_80006CD4, p);
    }
}

} // namespace tvn2::subovl_a::detail

// Panel set-up for the sub-state (0-9, above 9 as 1): music, panel value, camera, tint and the
// scene, then the ambient sound (not for sub-state 9 or a kind-0x90 record), the objects' marks
// and the time.
// @size 0x464
void func_8011FB4C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, tvn2::frontend::stage::sparkle_mode, 0);
    // Restarts the panel's clock: the frame numbers tested in func_80120614 count from this
    // set-up.
    sw(rdram, frontend::shell::state_frames, 0);
    sw(rdram, play::match_rule_word, 0);
    sw(rdram, tvn2::subovl_a::panel_hold, 0);
    sw(rdram, frontend::stage::letterbox_word, 0);
    sw(rdram, tvn2::subovl_a::demo_music, 0);
    sw(rdram, frontend::stage::swing_phase, 0);
    // Must be cleared before the switch, because 0 has a meaning later: no appearance mark in
    // sub-states 0 and 6, and the ranking table instead of the message in sub-state 5.
    sw(rdram, pn::value, 0);

    // The meaning depends on the sub-state: the entry table in 2, a text offset in 4, the record
    // index in 5 and the key of the choice table in 6.
    const std::int32_t arg = s32(lw(rdram, frontend::shell::argument_b));
    bool rebuild = true;
    bool ambient = true;
    switch (s32(lw(rdram, frontend::shell::sub_state))) {
    case 0: {
        set_music(rdram, 17);
        const std::int32_t r = s32(lw(rdram, frontend::shell::user_record_index));
        // A negative index means no record, and the mark stays 0. Otherwise the answer plus one
        // goes into bits 8 to 12: 3 gives 0x400, while 31 wraps to 0 under the mask.
        if (r >= 0) {
            const std::uint32_t v = call(rdram, ctx, func_800F7B88, u32(r));
            sw(rdram, pn::value, ((v + 1u) << 8) & 0x1F00u);
        }
        camera(rdram, ctx, 2, 36);
        sw(rdram, frontend::stage::letterbox_word, 511);
        break;
    }
    case 2:
        // With argument 2 func_801201B4 draws a single message and no entries, so no member count
        // is needed and the music word is set to 0.
        if (arg == 2) {
            camera(rdram, ctx, 2, 36);
            set_music(rdram, 0);
        } else {
            // Must pick the same count as func_801201B4 does for this argument, since the camera
            // move chosen here has to fit the number of entries shown there.
            const std::uint32_t count =
                lhu(rdram, arg != 0 ? fesave::roster_member_count : frontend::shell::member_count);
            if (count == 4) {
                camera(rdram, ctx, 36, 19);
            } else if (count == 5) {
                camera(rdram, ctx, 36, 14);
                // Starts the alternation with entry 0 in slot 0. The camera end point 14 above is
                // the one func_801201B4 also uses when this word is 0, so the two must stay in
                // step.
                sw(rdram, pairing_word, 0);
            } else {
                camera(rdram, ctx, 2, 36);
            }
            set_music(rdram, 17);
        }
        sw(rdram, frontend::stage::letterbox_word, 511);
        break;
    case 3:
    case 4: {
        const std::int32_t d = s32(lw(rdram, frontend::shell::sub_state));
        // The slot number is a signed byte, so 0xFF is passed on as -1. func_80120614 draws
        // slot_text from frame 192 of sub-state 3, so this call has to come before the panel runs.
        call(rdram, ctx, func_800F9564, u32(static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot))),
             pn::slot_text);
        set_music(rdram, 30);
        tint(rdram, ctx, -128, 16);
        camera(rdram, ctx, 2, d == 3 ? 4 : 13);
        break;
    }
    case 5:
        // Bits 4 to 7 of the record are its kind. The four kinds listed store a message id, which
        // puts func_80120614 on its 800-frame course with music from frame 300. Other kinds leave
        // the value 0, start the music now and take the 550-frame course with the ranking table.
        switch (list_word(rdram, u32(arg)) & 0xF0u) {
        case 0x50: sw(rdram, pn::value, 0xF4F8); break;
        case 0x30: sw(rdram, pn::value, 0xF4F9); break;
        case 0x80: sw(rdram, pn::value, 0xF4F6); break;
        case 0x90:
            sw(rdram, pn::value, 0xF4FA);
            // Only postponed: func_80120614 starts the ambient sound at frame 300 for a record
            // with a message.
            ambient = false;
            break;
        default: set_music(rdram, 30); break;
        }
        camera(rdram, ctx, 2, 4);
        call_vram(rdram, ctx, tvn2::subovl_a::later::scene_tint, 0, 0);
        break;
    case 6: {
        struct Choice {
            std::int32_t arg;
            std::uint32_t message, number, value;
        };
        static constexpr Choice choices[] = {
            {2, 0xF1DE, 4, 0},       {8, 0xF1DC, 5, 0},       {9, 0xF1DD, 6, 0},  {16, 0xF1D9, 1, 0x1800},
            {33, 0xF1DA, 2, 0x1900}, {49, 0xF1DB, 3, 0x1A00}, {64, 0xF1DF, 4, 0}, {65, 0xF1E0, 4, 0},
        };
        // The arguments in the table are distinct, so at most one row applies. Argument 33 stores
        // value 0x1900, swing phase 2 and message 0xF1DA; an argument not listed leaves the value
        // and swing phase at 0 and the waypoint word as it was.
        for (const Choice& c : choices) {
            if (c.arg == arg) {
                if (c.value != 0) {
                    sw(rdram, pn::value, c.value);
                }
                sw(rdram, frontend::stage::swing_phase, c.number);
                sw(rdram, frontend::shell::waypoint_word, c.message);
            }
        }
        camera(rdram, ctx, 2, 37);
        set_music(rdram, 17);
        sw(rdram, frontend::stage::letterbox_word, 511);
        break;
    }
    case 7:
    case 8:
        tint(rdram, ctx, -128, 16);
        camera(rdram, ctx, 2, 13);
        break;
    case 9:
        sw(rdram, frontend::stage::letterbox_word, 255);
        call_vram(rdram, ctx, tvn2::subovl_a::later::scene_tint, 0, 0);
        call(rdram, ctx, func_8011F280);
        // A positive value makes func_80120614 stop the clock at frame 200 until a button is
        // pressed.
        sw(rdram, tvn2::subovl_a::panel_hold, 1);
        ambient = false;
        break;
    // Reached by sub-state 1, by those above 9 and by negative ones. The scene request then takes
    // the match type itself, instead of 7 with the match type passed to the stage builder.
    default: rebuild = false; break;
    }

    if (rebuild) {
        sw(rdram, frontend::stage::scene_request, 7);
        call_vram(rdram, ctx, later::build_stage_variant, lbu(rdram, tvn2::play::match_type_byte));
        call_vram(rdram, ctx, later::stage_effect, 1);
    } else {
        sw(rdram, frontend::stage::scene_request, lbu(rdram, tvn2::play::match_type_byte));
        call_vram(rdram, ctx, later::stage_effect, 0);
    }
    // Sub-state 9 skips this and gets its ambient sound at frame 330 of the panel.
    if (ambient) {
        call_vram(rdram, ctx, tvn2::subovl_a::later::ambient_start, 0);
    }
    call_vram(rdram, ctx, later::mark_objects);
    call(rdram, ctx, func_800E6E18);
}

// Ranking table of sub-state 5 (a0 = frame offset t): the heading of the record's kind, then from
// t = 26 the rows of the record list from the record on, one more row every two frames, while the
// kind stays the same; a group heading where the group changes.
// @size 0x204
void func_8011FFB0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    // The row pointer starts at the current record, not at the start of the list, so the table
    // shows that record and those after it.
    std::uint32_t p = frontend::stage_flag_table + 4u * lw(rdram, frontend::shell::argument_b);
    std::uint32_t w = word_or_0(rdram, p);
    draw_text(rdram, ctx, 0xF1E1u + ((w >> 4) & 0xFu), 360, 24, 0x18030u, 0x122u);
    draw_text(rdram, ctx, 0xF1EFu, 360, 24, 0x18030u, 0x22u);
    if (t < 26) {
        return;
    }
    std::int32_t y = 80;
    // Read only to decide whether the first row opens a group. If the preceding record has the
    // same low four bits, the table starts without a group heading.
    std::uint32_t before = word_or_0(rdram, p - 4u);
    for (std::uint32_t r = 0; r < ranking_rows_limit; ++r) {
        // The shift binds before the or, so the row number goes into the upper half of the flags:
        // row 2 gives 0x20030.
        const std::uint32_t flags = 0x30u | r << 16;
        // The low four bits are the group. Its heading stands at the left on the same line as the
        // row, so y grows only by the gap of 4.
        if ((w & 0xFu) != (before & 0xFu)) {
            y += 4;
            draw_text(rdram, ctx, 0xF649u + (w & 0xFu), 120, y, flags, 0x122u);
        }
        draw_text(rdram, ctx, 0xF656u + ((w >> 8) & 0xFu), 180, y, flags, 0x122u);
        // Bits 20 to 24 select the name. For 3 the texts are 0xF663 and 0xF678; for 0 the second
        // text comes from func_800F6ADC instead, chosen by bits 18 and 19.
        const std::uint32_t name = (w & 0x1F00000u) >> 20;
        draw_text(rdram, ctx, 0xF660u | name, 240, y, flags, 0x122u);
        const std::uint32_t text = name != 0 ? call(rdram, ctx, func_800E9EE8, 0xF675u + name)
                                             : call(rdram, ctx, func_800F6ADC, (w >> 18) & 3u);
        draw_text(rdram, ctx, text, 240, y, flags, 0x22u);
        y += 20;
        before = w;
        p += 4u;
        w = word_or_0(rdram, p);
        // Here w is already the next record and y its line, so both tests decide about the row to
        // come. The delay follows from y: the first row shows at t = 26 and the second, with y at
        // 100, at t = 36. Each group heading passed adds two more frames.
        if ((w & 0xF0u) != (before & 0xF0u) || t - 26 < (y - 80) / 2) {
            return;
        }
    }
}

// Entry list of sub-state 2: the heading and label of the entry table the argument picks, the
// entries put into the display slots two frames apart (with five or more entries slot 0 takes
// entry 0 or the later entries, alternating when the camera move ends) and their names.
// @size 0x2C0
void func_801201B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const std::int32_t arg = s32(lw(rdram, frontend::shell::argument_b));
    if (arg == 2) {
        draw_text(rdram, ctx, 0xF185u, 240, 120, centred, 0xC02u);
        return;
    }
    const std::int32_t f = frames(rdram);
    // Frames 0 to 7 hold the fade level at -255; from frame 8 on this routine leaves it alone. The
    // message of argument 2 returns before this.
    if (f < 8) {
        sw(rdram, frontend::shell::fade_level, u32(-255));
    }
    draw_text(rdram, ctx, 0xF184u, 248, 20, centred, 2u);
    const std::uint32_t m = lhu(rdram, arg != 0 ? fesave::roster_member_count : frontend::shell::member_count);
    const std::uint32_t entries = arg != 0 ? pn::second_entries : frontend::shell::setup_entry_table;
    draw_text(rdram, ctx, arg != 0 ? 0xF0F8u : 0xF0F7u, 180, 20, centred, 0x102u);
    draw_text(rdram, ctx, 0xF0FAu, 180, 20, centred, 2u);
    // The member count picks a byte offset to the layout for that many entries. Each entry has
    // three bytes there: signed x, signed y and the slot position.
    const std::uint32_t layout = pn::layout_records + byte_or_0(rdram, pn::layout_offsets + m);

    // The pair of 0xFFFFFFFF arguments asks about the camera move without giving a new one, and 0
    // means it has ended. Each end flips the word and starts the next move, so slot 0 changes its
    // entry along with the camera. Other counts do not make the call.
    if (m == 5 && call_vram(rdram, ctx, frontend::stage::camera_path_move, 0xFFFFFFFFu, 0xFFFFFFFFu) == 0) {
        const std::uint32_t alternate = lw(rdram, pairing_word) ^ 1u;
        sw(rdram, pairing_word, alternate);
        camera(rdram, ctx, 36, alternate != 0 ? 18 : 14);
    }
    const bool later_entries = lw(rdram, pairing_word) != 0;
    for (std::uint32_t g = 0; g < m; ++g) {
        const std::uint32_t e = entries + pn::entry_bytes * g;
        const std::uint32_t rec = layout + 3u * g;
        const std::uint32_t participant = half_or_0(rdram, e);
        const std::uint32_t costume = byte_or_0(rdram, e + 2);
        // Entry g is written from frame 2 * g on, so entry 4 waits until frame 8. Only the slots
        // are staggered; the names below are drawn from the first frame.
        if (f >= s32(2u * g)) {
            // -1 leaves the entry out of the slots this frame. With five entries, 1 to 3 keep
            // their own slots, while 0 and 4 share slot 0: a pairing word of 0 shows entry 0, and
            // 1 shows entry 4.
            std::int32_t s = -1;
            if (m < 5) {
                s = s32(g);
            } else if (g >= 1 && g <= 3) {
                s = s32(g);
            } else if ((g == 0) != later_entries) {
                s = 0;
            }
            if (s >= 0) {
                const std::uint32_t at = 4u * u32(s);
                sw(rdram, tvn2::frontend::scene_participants + at, participant);
                sw(rdram, tvn2::frontend::scene_appearances + at, costume);
                // The parity is that of the entry, not of the slot. Entries 0 and 4 are both even,
                // so slot 0 keeps 0x1F67 when they change places.
                sw(rdram, tvn2::subovl_a::slot_controls + at, 0x1F67u + (g & 1u));
                sw(rdram, tvn2::subovl_a::slot_positions + at, byte_or_0(rdram, rec + 2));
            }
        }
        // Signed offsets from the point 240, 170: a byte of 0xC4 is -60 and puts the name at x =
        // 180. The style then follows the side, with separate values for left, middle and right.
        const std::int32_t x = static_cast<std::int8_t>(byte_or_0(rdram, rec));
        const std::int32_t y = static_cast<std::int8_t>(byte_or_0(rdram, rec + 1));
        const std::uint32_t name = call(rdram, ctx, func_80009A7C, participant, costume);
        draw_text(rdram, ctx, name, 240 + x, 170 + y, 0x30u, x == 0 ? 0x802u : (x < 0 ? 0x102u : 2u));
    }
}

// Names panel of sub-states 0 and 6 (a0 = appearance mark, a1 = 1 for sub-state 6): the heading,
// entry 0 in slot 0 (and entry 1 in slot 1 in pair mode) with the mark, and their names.
// @size 0x1A0
void func_80120474(std::uint8_t* rdram, GuestContext* ctx) {
    // Both arguments are taken out of the registers before any call, since called guest routines
    // may overwrite r4 and r5.
    const std::uint32_t mark = reg32(ctx->r4);
    const std::uint32_t name_flags = reg32(ctx->r5) == 1 ? 0x8430u : centred;
    StackFrame frame(ctx, 0x28);
    layout_code(rdram, -8);
    draw_text(rdram, ctx, 0xF5C4u, 240, 20, centred, 0x802u);
    const std::uint32_t p0 = lw(rdram, tvn2::play::slot_codes);
    const std::uint32_t c0 = lw(rdram, tvn2::play::slot_variants);
    sw(rdram, tvn2::frontend::scene_participants, p0);
    sw(rdram, tvn2::subovl_a::slot_controls, 0x1F67u);
    // The low two bits of the variant are kept and the mark goes above them: variant 5 with mark
    // 0x1900 gives 0x1901. The name lookup below still gets the whole variant.
    sw(rdram, tvn2::frontend::scene_appearances, (c0 & 3u) | mark);
    // Pair mode uses positions 26 and 27 with names at 170 and 194. A single entry uses position
    // 25 and a name at 182, midway between those two lines.
    if ((lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0) {
        const std::uint32_t p1 = lw(rdram, tvn2::play::slot_codes + 4);
        const std::uint32_t c1 = lw(rdram, tvn2::play::slot_variants + 4);
        sw(rdram, tvn2::frontend::scene_participants + 4, p1);
        sw(rdram, tvn2::frontend::scene_appearances + 4, (c1 & 3u) | mark);
        sw(rdram, tvn2::subovl_a::slot_positions, 26);
        sw(rdram, tvn2::subovl_a::slot_positions + 4, 27);
        sw(rdram, tvn2::subovl_a::slot_controls + 4, 0x1F68u);
        draw_text(rdram, ctx, call(rdram, ctx, func_80009A7C, p0, c0), 240, 170, name_flags, 0x802u);
        draw_text(rdram, ctx, call(rdram, ctx, func_80009A7C, p1, c1), 240, 194, name_flags, 0x802u);
    } else {
        draw_text(rdram, ctx, call(rdram, ctx, func_80009A7C, p0, c0), 240, 182, name_flags, 0x802u);
        sw(rdram, tvn2::subovl_a::slot_positions, 25);
    }
}

// The panel of the sub-state each frame; v0 = 1 when it is finished. Sub-states 2 and 9 never
// finish by themselves; above 9 the panel is finished at once.
// @size 0x938
void func_80120614(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::int32_t f = frames(rdram);
    const std::int32_t d = s32(lw(rdram, frontend::shell::sub_state));
    const std::int32_t arg = s32(lw(rdram, frontend::shell::argument_b));
    std::uint32_t finished = 0;
    switch (d) {
    case 0:
    case 6:
        call(rdram, ctx, func_80120474, lw(rdram, pn::value), d == 6 ? 1u : 0u);
        // There is no time limit or minimum here: the panel stays until one of the finish buttons
        // is pressed, which counts from its first frame.
        finished = (lhu(rdram, tvn2::frontend::pad_pressed) & pn::finish_buttons) != 0 ? 1u : 0u;
        break;
    case 1: finished = 1; break;
    case 2:
        layout_code(rdram, -9);
        call(rdram, ctx, func_801201B4);
        break;
    case 3: {
        // The step runs from 0 (waiting for frame 32) to 1 (voice 0 started) to 2 (voice 3
        // started, nothing more to do). Being an else branch, the idle test runs no earlier than
        // the frame after voice 0 was started.
        const std::int32_t step = s32(lw(rdram, pn::voice_step));
        if (step == 0) {
            if (f >= 32) {
                play_voice(rdram, ctx, 0);
                sw(rdram, pn::voice_step, 1);
            }
        } else if (step == 1 && voice_idle(rdram, ctx)) {
            play_voice(rdram, ctx, 3);
            sw(rdram, pn::voice_step, 2);
        }
        // The texts join one by one, 16 frames apart from frame 160, and all go at 540. The panel
        // then runs ten more frames without text before it finishes at 550.
        if (f < 540) {
            if (f >= 160) {
                draw_text(rdram, ctx, call(rdram, ctx, func_800EA304, lhu(rdram, pn::slot_date), 0), 240, 60, centred,
                          0x800u);
            }
            if (f >= 176) {
                draw_text(rdram, ctx, call(rdram, ctx, func_800F6ADC, lbu(rdram, pn::slot_name)), 240, 150, centred,
                          0x800u);
            }
            if (f >= 192) {
                draw_text(rdram, ctx, pn::slot_text, 240, 110, centred, 0x1C02u);
            }
            if (f >= 208) {
                draw_text(rdram, ctx, call(rdram, ctx, func_800EA4A4, lbu(rdram, pn::slot_value)), 264, 180, centred,
                          0x102u);
                draw_text(rdram, ctx, 0xF429u, 264, 180, centred, 2u);
            }
        }
        tint(rdram, ctx, 128, 16);
        finished = f >= 550 ? 1u : 0u;
        break;
    }
    case 4: {
        // The same stepping as in sub-state 3, but the first voice starts on the first frame the
        // step is 0, without a delay.
        const std::int32_t step = s32(lw(rdram, pn::voice_step));
        if (step == 0) {
            play_voice(rdram, ctx, 4);
            sw(rdram, pn::voice_step, 1);
        } else if (step == 1 && voice_idle(rdram, ctx)) {
            play_voice(rdram, ctx, 5);
            sw(rdram, pn::voice_step, 2);
        }
        if (f >= 512) {
            finished = 1;
        } else if (f <= 240) {
            if (f >= 16) {
                draw_text(rdram, ctx, 0xF42Au, 240, 80, centred, 0x800u);
            }
            if (f >= 32) {
                draw_text(rdram, ctx, call(rdram, ctx, func_800EA744, lhu(rdram, pn::slot_number), 0), 240, 130,
                          centred, 0x1C02u);
            }
            if (f >= 48) {
                draw_text(rdram, ctx, 0xF42Du + u32(arg), 240, 160, centred, 0x1C02u);
            }
            if (f >= 80) {
                draw_text(rdram, ctx, 0xF42Eu + u32(arg), 240, 180, centred, 0x800u);
            }
        } else if (f >= 256) {
            draw_text(rdram, ctx, 0xF42Bu, 240, 100, centred, 0x1C02u);
            draw_text(rdram, ctx, 0xF42Cu, 240, 140, centred, 0x1C02u);
            tint(rdram, ctx, 0, 4);
        }
        break;
    }
    case 5: {
        const std::uint32_t g = list_word(rdram, u32(arg));
        const std::uint32_t k = (g >> 4) & 0xFu;
        const std::uint32_t value = lw(rdram, pn::value);
        // The value stored by the set-up picks the course: a message first and the heading after
        // it, or the heading followed by the ranking table.
        if (value != 0) {
            if (f <= 99) {
                draw_text(rdram, ctx, 0xA02u, 240, 120, 0, 4);
                // Tested for equality so that the effect starts once; this relies on the frame
                // counter passing through 5 a single time.
                if (f == 5) {
                    call_vram(rdram, ctx, tvn2::sfx::play_effect_routine, 1052);
                }
            }
            if (f >= 100 && f < 250) {
                // The offset restarts at 0 for the block, so its lines appear at frames 100, 116,
                // 132 and so on, and all disappear at 250.
                line_block(rdram, ctx, value, 30, f - 100, 0xC02u);
            }
            // Starts once what the other course has from its set-up: the same camera move from 2
            // to 4, the ambient sound and music 30.
            if (f == 300) {
                call_vram(rdram, ctx, later::camera_restart, 2, 4);
                call_vram(rdram, ctx, tvn2::subovl_a::later::ambient_start, 0);
                set_music(rdram, 30);
            }
            if (f >= 450 && f < 790) {
                draw_text(rdram, ctx, 0xF1E1u + k, 240, 95, centred, 0x1802u);
                const std::uint32_t kind = g & 0xF0u;
                draw_text(rdram, ctx, kind == 0x30 || kind == 0x90 ? 0xF1EEu : 0xF1EDu, 240, 170, centred, 0x1802u);
            }
            finished = f >= 800 ? 1u : 0u;
            if (f >= 300) {
                tint(rdram, ctx, 128, 16);
            }
        } else {
            if (f >= 100 && f < 260) {
                draw_text(rdram, ctx, 0xF1E1u + k, 240, 80, centred, 0x1802u);
                if (f >= 120) {
                    draw_text(rdram, ctx, 0xF1EDu, 240, 170, centred, 0x1802u);
                }
            }
            if (f >= 270 && f < 540) {
                // The table has its own clock starting at frame 270, so its first row appears at
                // frame 296.
                call(rdram, ctx, func_8011FFB0, u32(f - 270));
            }
            finished = f >= 550 ? 1u : 0u;
            tint(rdram, ctx, 128, 16);
        }
        break;
    }
    case 7:
    case 8:
        if (f >= 256) {
            finished = 1;
        } else if (f <= 240) {
            if (d == 7) {
                draw_text(rdram, ctx, 0xF5C4u, 240, 120, centred, 0x1C02u);
            } else {
                // Here the panel's own frame serves as the offset, so line k appears at frame 16 *
                // k.
                line_block(rdram, ctx, 0xF4EAu, 24, f, 0xC02u);
            }
        }
        break;
    case 9: {
        // A working copy, because the wait below moves the time: it is held at 200, then jumps to
        // 300, and the tests further down must see the new value in the same frame.
        std::int32_t g = f;
        if (g < 100) {
            call(rdram, ctx, func_8011F60C, u32(g), 0);
        } else if (s32(lw(rdram, tvn2::subovl_a::panel_hold)) > 0) {
            set_music(rdram, 15);
            call(rdram, ctx, func_8011F60C, u32(g - 100), 1);
            // While waiting, the counter is put back to 200 in every frame, undoing the step made
            // by func_8011AFF8. A press sets the hold to -1 and the time to 300, so this branch is
            // not entered again and the panel moves on.
            if (g >= 200) {
                g = 200;
                if ((lbu(rdram, frontend::pad_pressed) & 0xD0u) != 0) {
                    sw(rdram, tvn2::subovl_a::panel_hold, u32(-1));
                    g = 300;
                }
                sw(rdram, frontend::shell::state_frames, u32(g));
            }
        }
        layout_code(rdram, -13);
        if (g >= 300) {
            const std::uint32_t p0 = lw(rdram, item_panel::participants);
            const std::uint32_t p1 = lw(rdram, item_panel::participants + 4);
            // A participant of 0 means no replacement and leaves the slot as it is. The copy is
            // repeated in each frame from 300 on.
            if (p0 != 0) {
                sw(rdram, tvn2::frontend::scene_participants, p0);
            }
            if (p1 != 0) {
                sw(rdram, tvn2::frontend::scene_participants + 4, p1);
            }
        }
        // From frame 330 the last phase runs on a clock that starts at 0, since 330 + 182 = 512
        // and its low byte is 0. It reaches 255 at frame 585 and begins again at 586. Clearing the
        // hold here ends the -1 left by the button press.
        if (g >= 330 && g < 16384) {
            if (g == 330) {
                call_vram(rdram, ctx, tvn2::subovl_a::later::ambient_start, 0);
            }
            sw(rdram, tvn2::subovl_a::panel_hold, 0);
            call(rdram, ctx, func_8011F60C, u32((g + 182) & 0xFF), 2);
            tint(rdram, ctx, 128, 16);
        }
        break;
    }
    default: finished = 1; break;
    }
    set_result32(ctx, finished);
}

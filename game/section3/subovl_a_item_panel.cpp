// Sub-overlay A's item panel (sub-state 9 of the panel sequence): the two featured display slots
// set up for the item at the head of the notice list, their move entries, and the panel drawn in
// its three modes (picture, description, heading and caption with the camera schedule).
//
// The item, built-in record and camera schedule tables are guest data: a record outside guest
// memory reads as 0, the list rows are bounded, and the participant record copied into the
// stack frame is refused (left clear) when it lies outside guest memory.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;
namespace ip = tvn2::subovl_a::item_panel;
namespace ds = tvn2::subovl_a::display;

namespace {

struct Item {
    std::uint32_t number;
    std::uint32_t text, caption, alternative;
};

Item head_item(const std::uint8_t* rdram) {
    Item it{};
    it.number = lbu(rdram, frontend::unlock_queue);
    const std::uint32_t e = ip::item_table + ip::item_bytes * it.number;
    it.text = half_or_0(rdram, e);
    it.caption = half_or_0(rdram, e + 2);
    it.alternative = half_or_0(rdram, e + 4);
    return it;
}

bool special(std::uint32_t c) {
    return c >= ip::caption_list_first && c <= ip::caption_lighting;
}

// The built-in record entry that stands for `item`: entry 22 first, then 21 down to 0; -1 none.
std::int32_t builtin_entry(const std::uint8_t* rdram, std::uint32_t item) {
    for (std::int32_t j = s32(ip::builtin_count) - 1; j >= 0; --j) {
        if (byte_or_0(rdram, frontend::shell::builtin_records + 4u * u32(j) + 3u) == item) {
            return j;
        }
    }
    return -1;
}

std::uint32_t mark_of(std::int32_t j) {
    return (u32(j + 1) << 8) & 0x1F00u;
}

void camera(std::uint8_t* rdram, GuestContext* ctx, std::int32_t from, std::int32_t to) {
    call_vram(rdram, ctx, frontend::stage::camera_path_move, u32(from), u32(to));
}

} // namespace

// Move entries of slot a0 for participant a1 and item a2: the participant's record expanded, or
// for a negative a1 the entries the item's unlock grants over the defaults {0, 32, 32}; v0 = the
// move block's flag byte +57.
// @size 0x114
void func_8011F16C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::int32_t participant = s32(reg32(ctx->r5));
    const std::uint32_t item = reg32(ctx->r6);
    StackFrame frame(ctx, 0x70);
    const std::uint32_t b = call(rdram, ctx, func_800FD1D8, display_slot(rdram, slot).address());
    if (participant >= 0) {
        const std::uint32_t buffer = frame.at(0x18);
        const std::uint32_t src = call(rdram, ctx, func_8000ACB4, u32(participant), 0);
        guestos::fill_guest(rdram, guestos::sign_extend_addr(buffer), 0, ip::move_block_bytes);
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(buffer), guestos::sign_extend_addr(src),
                                     ip::move_block_bytes);
        call(rdram, ctx, func_800FDC04, buffer, b);
    } else {
        for (std::uint32_t g = 0; g < ip::move_entries; ++g) {
            sb(rdram, b + 3 * g, 0);
            sb(rdram, b + 3 * g + 1, 32);
            sb(rdram, b + 3 * g + 2, 32);
        }
        bool unlocked = false;
        for (std::uint32_t g = 0; g < ip::move_entries; ++g) {
            const std::uint32_t v = call(rdram, ctx, func_800FD5F0, g, item);
            if (v != 0) {
                sb(rdram, b + 3 * g, static_cast<std::uint8_t>(v));
                sb(rdram, b + 3 * g + 1, 0);
                sb(rdram, b + 3 * g + 2, 0);
                unlocked = unlocked || (v & 0x100u) != 0;
            }
        }
        sb(rdram, b + 11, unlocked ? 1 : 0);
        if (unlocked) {
            for (const std::uint32_t k : {19u, 20u, 22u, 23u}) {
                sb(rdram, b + k, 0);
            }
        }
    }
    set_result32(ctx, lbu(rdram, b + ip::move_flag));
}

// Featured slots for the item at the head of the notice list: layout -13, the participants of a
// regular item from the pair list (two of them at positions 26 and 27, one at 24) with the mark of
// the built-in entry holding the item, or the set-up of a special kind; then the move entries.
// @size 0x38C
void func_8011F280(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const Item it = head_item(rdram);
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        sw(rdram, tvn2::frontend::scene_participants + 4u * s, u32(-13));
    }
    sw(rdram, frontend::shell::scene_layout, u32(-13));
    sw(rdram, tvn2::frontend::scene_appearances, 0);
    sw(rdram, tvn2::frontend::scene_appearances + 4, 0);
    sw(rdram, ip::participants, 0);
    sw(rdram, ip::participants + 4, 0);

    if (!special(it.caption)) {
        const std::uint32_t v = call(rdram, ctx, func_8000A440, it.number);
        sw(rdram, ip::participants, call(rdram, ctx, func_8000A270, v & 0xFFu));
        sw(rdram, tvn2::subovl_a::slot_controls, 0);
        if (((v >> 8) & 0xFFu) != 0) {
            sw(rdram, ip::participants + 4, call(rdram, ctx, func_8000A270, (v >> 8) & 0xFFu));
            sw(rdram, tvn2::subovl_a::slot_positions, 26);
            sw(rdram, tvn2::subovl_a::slot_positions + 4, 27);
            sw(rdram, tvn2::subovl_a::slot_controls + 4, 0);
        } else {
            sw(rdram, tvn2::subovl_a::slot_positions, 24);
        }
        const std::int32_t j = builtin_entry(rdram, it.number);
        sw(rdram, tvn2::frontend::scene_appearances, j >= 0 ? mark_of(j) : 0u);
        sw(rdram, pairing_word, u32(-1));
        camera(rdram, ctx, 1, 2);
    } else {
        switch (it.caption) {
        case ip::caption_list_first:
            sw(rdram, ip::participants, u32(-1));
            sw(rdram, pairing_word, 0);
            sw(rdram, tvn2::subovl_a::slot_controls, 0);
            sw(rdram, tvn2::subovl_a::slot_positions, 24);
            break;
        case ip::caption_list_second: {
            sw(rdram, ip::participants, u32(-1));
            const std::int32_t j = builtin_entry(rdram, it.number);
            sw(rdram, pairing_word, u32(j));
            sw(rdram, tvn2::frontend::scene_appearances, mark_of(j));
            sw(rdram, tvn2::subovl_a::slot_controls, 0);
            sw(rdram, tvn2::subovl_a::slot_positions, 24);
            call_vram(rdram, ctx, later::camera_restart, 38, 34);
            break;
        }
        case ip::caption_rows_first:
        case ip::caption_rows_second: {
            const std::uint32_t n = call(rdram, ctx, func_800FF2DC, it.number);
            sw(rdram, ip::participants, u32(-1));
            sw(rdram, ip::participants + 4, u32(-1));
            sw(rdram, tvn2::subovl_a::slot_positions, 41);
            sw(rdram, tvn2::subovl_a::slot_positions + 4, 42);
            sw(rdram, ip::row_count, n);
            sw(rdram, pairing_word, u32(-80));
            const bool first = it.caption == ip::caption_rows_first;
            sw(rdram, tvn2::subovl_a::slot_controls, first ? 0x273Eu : 0x2700u);
            sw(rdram, tvn2::subovl_a::slot_controls + 4, first ? 0x273Fu : 0x2701u);
            camera(rdram, ctx, 1, 2);
            break;
        }
        case ip::caption_stage:
            sb(rdram, tvn2::play::match_type_byte, 4);
            sw(rdram, pairing_word, 0);
            break;
        case ip::caption_picture: camera(rdram, ctx, 1, 2); break;
        default: // caption_lighting
            sh(rdram, tvn2::greyscale_flag, 1);
            sb(rdram, tvn2::play::match_type_byte, 2);
            break;
        }
    }

    for (std::uint32_t s = 0; s < 2; ++s) {
        const std::uint32_t w = lw(rdram, ip::participants + 4u * s);
        if (w == 0) {
            continue;
        }
        if (call(rdram, ctx, func_8011F16C, s, w, it.number) != 0) {
            sw(rdram, tvn2::frontend::scene_appearances + 4u * s,
               lw(rdram, tvn2::frontend::scene_appearances + 4u * s) | 0xF8u);
        }
        if (s32(w) < 0) {
            sw(rdram, ip::participants + 4u * s, 1);
        }
    }
}

// The item panel (a0 = frame offset t, a1 = mode): 0 the item's picture, 1 its description line
// by line, 2 the heading with the special kind's animation or the regular item's camera schedule,
// the caption (the alternative one every other 128 frames) and the flash decay.
// @size 0x540
void func_8011F60C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    const std::uint32_t mode = reg32(ctx->r5);
    StackFrame frame(ctx, 0x38);
    const Item it = head_item(rdram);
    const std::uint32_t c = it.caption;
    if (mode == 0) {
        std::uint32_t picture = 0xA01;
        if (c == ip::caption_list_first || c == ip::caption_list_second || c == ip::caption_picture) {
            picture = 0xA02;
        } else if (c == ip::caption_rows_first || c == ip::caption_rows_second) {
            picture = 0xA03;
        }
        draw_text(rdram, ctx, picture, 240, 120, 0, 4);
        if (t == 5) {
            call_vram(rdram, ctx, tvn2::sfx::play_effect_routine, 1052);
        }
        return;
    }
    if (mode == 1) {
        line_block(rdram, ctx, it.text, 30, t, 0xC02u);
        return;
    }
    if (mode != 2) {
        return;
    }

    const std::int32_t d = s32(lw(rdram, pairing_word));
    if (special(c)) {
        std::uint32_t heading = 0;
        switch (c) {
        case ip::caption_list_first:
            if (call_vram(rdram, ctx, frontend::stage::camera_path_move, 0xFFFFFFFFu, 0xFFFFFFFFu) == 0) {
                switch (d) {
                case 0: camera(rdram, ctx, 38, 20); break;
                case 1: camera(rdram, ctx, 20, 38); break;
                case 2: camera(rdram, ctx, 38, 21); break;
                default: camera(rdram, ctx, 21, 38); break;
                }
                sw(rdram, pairing_word, u32(d + 1) & 3u);
            }
            heading = 0xF443;
            break;
        case ip::caption_list_second: heading = 0xF444; break;
        case ip::caption_rows_first:
        case ip::caption_rows_second: {
            const std::int32_t rows = s32(lw(rdram, ip::row_count));
            std::int32_t e = d;
            for (std::int32_t i = 0; i < 9; ++i) {
                const std::int32_t r = (e + 8 * i) / 8;
                if (r >= 0 && r < rows) {
                    const std::uint32_t text = call(rdram, ctx, func_800FF318, it.number, u32(r));
                    if (text != 0) {
                        draw_text(rdram, ctx, text, 160, 40 + 14 * i, 0x30u, 1u);
                    }
                }
            }
            e += 1;
            if (e > 8 * rows + 64) {
                e = -80;
            }
            sw(rdram, pairing_word, u32(e));
            heading = 0xF445;
            break;
        }
        case ip::caption_stage:
            if (d == 0) {
                call_vram(rdram, ctx, later::camera_restart, 38, 22);
                sw(rdram, pairing_word, 1);
            }
            heading = 0xF446;
            break;
        case ip::caption_picture:
            draw_text(rdram, ctx, 0x3000u, 240, 172, 0x30u, 0x800u);
            heading = 0xF448;
            break;
        default: // caption_lighting
            if (d == 0) {
                call_vram(rdram, ctx, later::camera_restart, 38, 23);
                sw(rdram, pairing_word, 1);
            }
            heading = 0xF449;
            break;
        }
        draw_text(rdram, ctx, heading, 240, 16, 0x8031u, 0x800u);
    } else {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::int32_t threshold = s32(byte_or_0(rdram, ip::camera_schedule + 2u * k));
            if (t < threshold) {
                continue;
            }
            if (threshold != d) {
                camera(rdram, ctx, 38, s32(byte_or_0(rdram, ip::camera_schedule + 2u * k + 1u)));
                sw(rdram, pairing_word, u32(threshold));
                if (threshold == 90) {
                    sw(rdram, frontend::stage::flash_alpha, 160);
                    sw(rdram, tvn2::subovl_a::flash_step, 1);
                    sw(rdram, tvn2::subovl_a::slot_controls, u32(-1));
                    sw(rdram, tvn2::subovl_a::slot_controls + 4, u32(-1));
                } else if (threshold == 0) {
                    sw(rdram, tvn2::subovl_a::slot_controls, 0);
                    sw(rdram, tvn2::subovl_a::slot_controls + 4, 0);
                }
            }
            break;
        }
        const std::uint32_t pair = call(rdram, ctx, func_8000A440, it.number);
        draw_text(rdram, ctx, call(rdram, ctx, func_8011B78C, pair), 240, 16, 0x8031u, 0x800u);
    }
    const bool alternative = (t & 0x80) != 0 && it.alternative != 0;
    draw_text(rdram, ctx, alternative ? it.alternative : it.caption, 240, 172, 0x30u, 0x800u);
    flash_decay(rdram);
}

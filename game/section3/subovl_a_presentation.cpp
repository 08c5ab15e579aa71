// Sub-overlay A's presentation routines: the camera and frame timing of an introduction step,
// the member position indexes, the paths the display slots walk by stage, the saved-record values
// of the members, and the entries at vrams that sub-overlay B uses for routines the shell calls
// through the lookup.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

void set_slot_steps(std::uint8_t* rdram, std::int32_t v) {
    sw(rdram, slot_steps, u32(v));
    sw(rdram, slot_steps + 4, u32(v));
}

void restart_move(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t from, std::uint32_t to) {
    call_vram(rdram, ctx, later::camera_restart, from, to);
}

} // namespace

// Camera and frame timing of one introduction step, by the scene step word: holds or moves the
// frames-in-state word, sets the step counters of slots 0 and 1 and restarts camera moves.
// @size 0x17C
void func_8011D8F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t f = s32(lw(rdram, state_frames));
    switch (s32(lw(rdram, scene_step))) {
    case 0:
        if (f >= 224) {
            sw(rdram, state_frames, 64);
        }
        break;
    case 1: set_slot_steps(rdram, 4); break;
    case 4:
        if (f >= 240) {
            sw(rdram, state_frames, 240);
        }
        break;
    case 5:
        set_slot_steps(rdram, 8);
        restart_move(rdram, ctx, 4, 13);
        sw(rdram, state_frames, 256);
        break;
    case 6: {
        const std::int32_t g = f < 256 ? 256 : (f > 336 ? 336 : f);
        sw(rdram, state_frames, u32(g));
        if (g == 256) {
            restart_move(rdram, ctx, 10, 11);
        }
        break;
    }
    case 7:
        set_slot_steps(rdram, 8);
        sw(rdram, slot_waypoints, lw(rdram, slot_waypoints) + 1u);
        sw(rdram, slot_waypoints + 4, lw(rdram, slot_waypoints + 4) + 1u);
        restart_move(rdram, ctx, 4, 13);
        break;
    case 8:
        if (f < 256) {
            sw(rdram, state_frames, 256);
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
    const std::uint16_t mode = lhu(rdram, mode_half);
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
    if ((lhu(rdram, mode_half) & 0x10u) == 0) {
        e /= 2;
    }
    const std::uint32_t offset = byte_at(stage_paths + 3u * lbu(rdram, stage_byte));
    const std::uint32_t o = offset + u32(e);
    const std::int32_t pairing = s32(lw(rdram, pairing_word));
    if (pairing < 1) {
        sw(rdram, slot_paths, byte_at(path_numbers + o));
        sw(rdram, slot_paths + 8, 24);
        if (pairing == 0) {
            sw(rdram, slot_paths + 4, 0xFFFFFFFFu);
            sw(rdram, slot_paths + 12, 0xFFFFFFFFu);
        } else {
            sw(rdram, slot_paths + 4, byte_at(path_numbers + 2 + o) | 0x900u);
            sw(rdram, slot_paths + 12, 0x919);
        }
    } else {
        sw(rdram, slot_paths, byte_at(path_numbers + 4 + o));
        sw(rdram, slot_paths + 4, byte_at(path_numbers + 6 + o));
        sw(rdram, slot_paths + 8, 26);
        sw(rdram, slot_paths + 12, 27);
    }
    if (offset == marked_stage) {
        sw(rdram, slot_paths, lw(rdram, slot_paths) | 0x2000u);
        sw(rdram, slot_paths + 4, lw(rdram, slot_paths + 4) | 0x2000u);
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

// Saved-record value of member a0: -10 without a record, -1 when the record's flags mark none
// of the four kinds (or its flags lie outside guest memory), else the participant's value of the highest kind marked.
// @size 0xC8
void func_8011DC44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::int32_t w = s32(lw(rdram, member_records + 4u * i));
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
    set_result32(ctx, call(rdram, ctx, func_80009C98, lw(rdram, member_participants + 4u * i), q));
}

// Saved-record value of the member the last match's outcome marks, by the set-up kind (a0 is
// added to the member in pair mode); -1 when none is marked.
// @size 0xF0
void func_8011DD0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sel = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint16_t mode = lhu(rdram, mode_half);
    const std::uint32_t a = lw(rdram, match_outcome);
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

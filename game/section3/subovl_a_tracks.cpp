// Sub-overlay A's scripted actor tracks: each scene entry gives the four display slots a key
// list (or a participant word); the tracks are loaded at the entry start, advanced once a frame
// while the scene is in mode 1, and moved inside their key (walk, run, stand, interpolate).
//
// Key lists and the slot table come from guest data: a key that does not lie in guest memory
// stops its track (nothing is read or moved), and without a readable slot table no track runs.
#include "subovl_a_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

constexpr std::uint32_t position_matrix = 0x30u; // the position matrix in the motion's frame

std::uint32_t track_of(std::uint32_t n) {
    return tracks + track_bytes * n;
}

// The slot record of display slot n; at address 0 when the table does not lie in guest memory.
RecordAt<DisplaySlot> slot_of(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t table = lw(rdram, frontend::shell::slots_word);
    return RecordAt<DisplaySlot>{readable_aligned(table, slot_bytes * slot_count, 4) ? table + slot_bytes * n : 0u};
}

// The track's current key; 0 when it has not started or the key is not in guest memory.
std::uint32_t current_key(const std::uint8_t* rdram, std::uint32_t t, std::uint32_t extra = 0) {
    const std::int32_t index = lh(rdram, t + track::key_index);
    if (index < 0) {
        return 0;
    }
    const std::uint32_t k = lw(rdram, t + track::keys) + key::size * u32(index);
    return readable_aligned(k, key::size + extra, 2) ? k : 0u;
}

std::uint32_t stage_visibility(const std::uint8_t* rdram) {
    const std::uint32_t st = lw(rdram, stage_record);
    return readable(st, stage_bytes) ? (lw(rdram, st + stage::flags) >> 13) & 4u : 0u;
}

void take_key_position(std::uint8_t* rdram, std::uint32_t t, std::uint32_t k) {
    swf(rdram, t + track::x, static_cast<float>(lh(rdram, k + key::x)));
    swf(rdram, t + track::y, static_cast<float>(lh(rdram, k + key::y)));
    swf(rdram, t + track::z, static_cast<float>(lh(rdram, k + key::z)));
    sw(rdram, t + track::heading, u32(lh(rdram, k + key::heading)));
}

// Moves the track inside its key, then copies its position and heading into the slot.
void move_and_copy(std::uint8_t* rdram, GuestContext* ctx, RecordAt<DisplaySlot> s, std::uint32_t t) {
    call(rdram, ctx, func_801194A4_s3, s.address(), t);
    sw(rdram, s + slot::x, lw(rdram, t + track::x));
    sw(rdram, s + slot::y, lw(rdram, t + track::y));
    sw(rdram, s + slot::z, lw(rdram, t + track::z));
    sw(rdram, s + slot::facing, lw(rdram, t + track::heading));
}

void start_idle_effect(std::uint8_t* rdram, GuestContext* ctx, RecordAt<DisplaySlot> s, std::uint32_t n) {
    call(rdram, ctx, func_80123ED8, n);
    sh(rdram, s + slot::restarted, 1);
}

void set_up_track(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t w) {
    const std::uint32_t t = track_of(n);
    const RecordAt<DisplaySlot> s = slot_of(rdram, n);
    sw(rdram, t + track::keys, w);
    if (s.address() == 0) {
        return;
    }
    const std::uint32_t k = w;
    if (w == 0 || (s32(w) < 0 && !readable_aligned(k, key::size, 2))) {
        sw(rdram, s + slot::visibility, 0x80);
        return;
    }
    if (s32(w) > 0) {
        sh(rdram, s + slot::participant, static_cast<std::uint16_t>(w & 0xFFFu));
        sh(rdram, s + slot::appearance, static_cast<std::uint16_t>((w >> 12) & 0xFu));
        sh(rdram, s + slot::requested, static_cast<std::uint16_t>(-5));
        sh(rdram, s + slot::action, static_cast<std::uint16_t>(-5));
        sh(rdram, s + slot::anim_frame, 0);
        sw(rdram, s + slot::visibility, 0x80);
        return;
    }
    const std::uint16_t mode = lhu(rdram, k + key::mode);
    sh(rdram, s + slot::appearance,
       static_cast<std::uint16_t>(lhu(rdram, k + key::appearance) | 0x8000u | (mode & 0x70u)));
    take_key_position(rdram, t, k);
    sw(rdram, s + slot::visibility, stage_visibility(rdram));
    if (lh(rdram, t + track::key_index) >= 0) {
        move_and_copy(rdram, ctx, s, t);
    } else {
        sw(rdram, s + slot::x, lw(rdram, t + track::x));
        sw(rdram, s + slot::y, lw(rdram, t + track::y));
        sw(rdram, s + slot::z, lw(rdram, t + track::z));
        sw(rdram, s + slot::facing, lw(rdram, t + track::heading));
    }
    const std::uint16_t id = lhu(rdram, k + key::participant);
    if (lhu(rdram, s + slot::participant) == id) {
        start_idle_effect(rdram, ctx, s, n);
    } else {
        sh(rdram, s + slot::participant, id);
        sw(rdram, s + slot::visibility, lw(rdram, s + slot::visibility) | 0x80u);
        sh(rdram, s + slot::appearance, static_cast<std::uint16_t>(lhu(rdram, k + key::appearance) & 0xFu));
    }
}

void change_key(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, RecordAt<DisplaySlot> s, std::uint32_t t,
                std::uint32_t left) {
    const std::int32_t index = lh(rdram, t + track::key_index) + 1;
    sh(rdram, t + track::key_index, static_cast<std::uint16_t>(index));
    sh(rdram, t + track::key_frame, 0);
    bool moved = false;
    if (index != 0 && left != 0 && (lhu(rdram, left + key::mode) & 0x8000u) == 0) {
        call_vram(rdram, ctx, later::model_position, n, t + track::x, 0);
        moved = true;
    }
    const std::uint32_t k = current_key(rdram, t);
    if (k == 0) {
        return;
    }
    const std::uint16_t mode = lhu(rdram, k + key::mode);
    if ((mode & 0x2000u) != 0) {
        sh(rdram, s + slot::motion, 2);
    }
    if ((mode & 0x1000u) != 0) {
        sh(rdram, s + slot::motion, 0);
    }
    if ((mode & 0x200u) != 0) {
        sw(rdram, t + track::heading, u32(lh(rdram, k + key::heading)));
        moved = true;
    } else if ((mode & 0x4000u) != 0) {
        take_key_position(rdram, t, k);
        moved = true;
    }
    if (moved) {
        move_and_copy(rdram, ctx, s, t);
    }
    const std::uint16_t action = lhu(rdram, k + key::action);
    sh(rdram, s + slot::requested, action);
    if (action != lhu(rdram, s + slot::action)) {
        sh(rdram, s + slot::action, action);
        sh(rdram, s + slot::prev_anim, lhu(rdram, s + slot::anim_id));
        const std::uint16_t start = lhu(rdram, k + key::start_frame);
        sh(rdram, t + track::anim_frame, start);
        sh(rdram, s + slot::anim_frame, start);
        sh(rdram, s + slot::start_frame, 0);
    }
}

void advance_track(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint32_t t = track_of(n);
    const RecordAt<DisplaySlot> s = slot_of(rdram, n);
    if ((lw(rdram, t + track::keys) & 0x80000000u) == 0 || s.address() == 0) {
        return;
    }
    std::int32_t duration = 1;
    std::uint32_t k = 0;
    if (lh(rdram, t + track::key_index) < 0) {
        sh(rdram, s + slot::motion, 0);
        sh(rdram, t + track::key_frame, 1);
        sh(rdram, s + slot::start_frame, 0xFFFFu);
        sh(rdram, s + slot::action, 0);
    } else {
        k = current_key(rdram, t);
        if (k == 0) {
            return;
        }
        sh(rdram, s + slot::motion, 2);
        if ((lw(rdram, s + slot::visibility) & 0x80u) != 0) {
            if (lh(rdram, s + slot::busy) == 0 &&
                lh(rdram, s + slot::model_state) == lh(rdram, s + slot::participant)) {
                sw(rdram, s + slot::visibility, stage_visibility(rdram));
                start_idle_effect(rdram, ctx, s, n);
            } else {
                sh(rdram, s + slot::start_frame, 0);
            }
        }
        move_and_copy(rdram, ctx, s, t);
        if ((lhu(rdram, k + key::mode) & 0x100u) == 0) {
            std::int32_t frame = lhu(rdram, t + track::anim_frame) + 1;
            if (frame >= lh(rdram, s + slot::anim_length)) {
                frame = 0;
                sh(rdram, s + slot::start_frame, 0);
            }
            sh(rdram, t + track::anim_frame, static_cast<std::uint16_t>(frame));
        }
        sh(rdram, s + slot::anim_frame, lhu(rdram, t + track::anim_frame));
        duration = lh(rdram, k + key::duration);
    }
    if (duration != 0) {
        if (duration < 0) {
            duration = lh(rdram, s + slot::anim_length) - static_cast<std::int32_t>(lhu(rdram, k + key::start_frame));
        }
        if (lh(rdram, t + track::key_frame) >= duration) {
            change_key(rdram, ctx, n, s, t, k);
        }
    }
    sh(rdram, t + track::key_frame, static_cast<std::uint16_t>(lh(rdram, t + track::key_frame) + 1));
}

} // namespace

// Motion inside the current key (a0 slot record, a1 track): walk 4 or run 12 units a frame along
// the heading, stand, or interpolate toward the next key; the ground rule for shown slots.
// @size 0x304
void func_801194A4_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> s{reg32(ctx->r4)};
    const std::uint32_t t = reg32(ctx->r5);
    StackFrame frame(ctx, 0x78);
    const std::uint32_t k = current_key(rdram, t);
    if (k == 0) {
        return;
    }
    const std::uint32_t m = lhu(rdram, k + key::mode) & 7u;
    if (m == 3) {
        return;
    }
    if (m == 1 || m == 2) {
        const float speed = m == 1 ? 4.0f : 12.0f;
        const std::uint32_t matrix = frame.at(position_matrix);
        const float a = static_cast<float>(s32(lw(rdram, t + track::heading)) * ldf(rdram, heading_to_degrees));
        set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
        set_stack_arg(rdram, ctx, 5, lw(rdram, t + track::x));
        set_stack_arg(rdram, ctx, 6, lw(rdram, t + track::y));
        set_stack_arg(rdram, ctx, 7, lw(rdram, t + track::z));
        call(rdram, ctx, func_80031C90, matrix, 0, bits_of(a), 0);
        set_stack_arg(rdram, ctx, 4, t + track::x);
        set_stack_arg(rdram, ctx, 5, t + track::y);
        set_stack_arg(rdram, ctx, 6, t + track::z);
        call(rdram, ctx, func_800345E0, matrix, 0, 0, bits_of(speed));
    } else if (m == 4) {
        std::int32_t d = lh(rdram, k + key::duration);
        if (d < 0) {
            d = lh(rdram, s + slot::anim_length) - static_cast<std::int32_t>(lhu(rdram, k + key::start_frame));
        }
        if (d > 0) {
            const std::uint32_t next = k + key::size;
            if (!readable(next, key::size)) {
                return;
            }
            const std::int32_t f = lh(rdram, t + track::key_frame);
            const auto between = [&](std::uint32_t field) {
                const std::int32_t a = lh(rdram, k + field);
                return a + f * (lh(rdram, next + field) - a) / d;
            };
            swf(rdram, t + track::x, static_cast<float>(between(key::x)));
            swf(rdram, t + track::y, static_cast<float>(between(key::y)));
            swf(rdram, t + track::z, static_cast<float>(between(key::z)));
            sw(rdram, t + track::heading, u32(between(key::heading)));
            return;
        }
    }
    if (lw(rdram, s + slot::visibility) == 4) {
        call_vram(rdram, ctx, later::ground_height, t + track::x, 0);
    }
}

// Track update, once a frame: advances every track with a key list by one frame.
// @size 0x380
void func_801197A8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t n = 0; n < slot_count; ++n) {
        advance_track(rdram, ctx, n);
    }
}

// Track set-up (a0 ignored): loads the four tracks and their slots from the current entry.
// @size 0x1E8
void func_8011A5AC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t e = lw(rdram, current_entry);
    for (std::uint32_t n = 0; n < slot_count; ++n) {
        set_up_track(rdram, ctx, n, lw(rdram, e + script::tracks + 4 * n));
    }
}

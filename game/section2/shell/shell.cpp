// Front-end overlay: the shell. Its entry runs one front-end pass for the game thread's mode
// loop: set-up of the frame system, fonts, 2D services, save image and the shell's tables; the
// resident sub-overlay's init; one frame step a frame (controller step, the sub-overlay's step,
// the stage, the camera path, then the frame build, its timing and the hand-over to the frame
// thread) until the sub-overlay answers non-zero; then its exit, the releases and the scene
// teardown. Also the looping sound and the empty hook the sub-overlays call.
//
// The sub-overlay is reached through the function lookup (section 3 or 4 may be resident); the
// engine's routines and the front end's own are called directly. PadState's status links
// and the actors' display objects are guest data: a link outside guest memory counts as absent.
#include "frontend_internal.h"

#include "tvn2/controllers.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"

#include "guestos/os_thread_routines.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using detail::call_vram;

namespace {

namespace pc = tvn2::controllers::pad;
namespace pad = tvn2::controllers::pad;
using tvn2::controllers::pad_state;

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::uint64_t load_u64(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::uint64_t>(lw(rdram, addr)) << 32 | lw(rdram, addr + 4);
}
void store_u64(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t v) {
    sw(rdram, addr, static_cast<std::uint32_t>(v >> 32));
    sw(rdram, addr + 4, static_cast<std::uint32_t>(v));
}

// The 64-bit quotient of the game's division routine.
std::uint64_t divide64(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t a, std::uint64_t b) {
    call(rdram, ctx, func_800393D0, static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
         static_cast<std::uint32_t>(b >> 32), static_cast<std::uint32_t>(b));
    return static_cast<std::uint64_t>(reg32(ctx->r2)) << 32 | reg32(ctx->r3);
}

tvn2::RecordAt<tvn2::controllers::PadState> pad_record(std::uint32_t port) {
    return tvn2::controllers::pad_state_of(port);
}

// True when port `port`'s controller answered: its status record's error byte is 0.
bool port_present(const std::uint8_t* rdram, std::uint32_t port) {
    const std::uint32_t status = lw(rdram, pad_record(port) + pad::status_entry);
    return status != 0 && word_ok(status & ~3u) && lbu(rdram, (status & ~3u) + 3) == 0;
}

std::uint32_t repeat_counter(std::uint32_t port, std::uint32_t bit) {
    return pad_repeat_counters + 16u * port + bit;
}

std::uint32_t repeat_mask(std::uint32_t port) {
    return pad_repeat_masks + 2u * port;
}

void or_half(std::uint8_t* rdram, FieldAt<2> addr, std::uint16_t bits) {
    sh(rdram, addr, static_cast<std::uint16_t>(lhu(rdram, addr) | bits));
}

} // namespace

// Overlay entry: one front-end pass.
void func_800E6AF0_s2(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800E6B0C);
}

// The pass: set-up, scene set-up, frame steps until the sub-overlay has finished, then the
// frame-thread flushes and the scene teardown.
void func_800E6B0C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800115E0);
    call(rdram, ctx, func_800164FC, 0xFFFFFFFFu, 0, 0);
    call(rdram, ctx, func_80003390);
    call(rdram, ctx, func_800E6BA0);
    call(rdram, ctx, func_80017EF4, 1);
    call(rdram, ctx, func_800E6D20);
    call(rdram, ctx, func_80003390);
    while (call(rdram, ctx, func_800E7548) == 0) {
    }
    call(rdram, ctx, func_80003374);
    call(rdram, ctx, func_80003390);
    call(rdram, ctx, func_800E6DB4);
    call(rdram, ctx, func_80003390);
    call(rdram, ctx, func_80018158);
}

// Shell set-up: frame system, controllers, fonts, front-end data, resource cache, 2D/text, save
// image, character records, views, stage, texture tables, the sub-overlay's init, the fixed words.
void func_800E6BA0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800032E0, frame_slot_table, frame_slot_table + frame_slot_bytes);
    call(rdram, ctx, func_80003330);
    call(rdram, ctx, func_800014D0, shell_screen_width);
    call(rdram, ctx, func_800049E8, 15);
    call(rdram, ctx, func_8000A970);
    call(rdram, ctx, func_800FDD2C);
    call(rdram, ctx, func_800F0C40);
    call(rdram, ctx, func_800096E0, 0);
    call(rdram, ctx, func_800FC1B0);
    call(rdram, ctx, func_800F7504);
    call(rdram, ctx, func_800F303C, frame_slot_table);
    call(rdram, ctx, func_800EED7C, stage_node, stage_root);
    call(rdram, ctx, func_800E9878);
    call_vram(rdram, ctx, sub_overlay_init); // sub-overlay
    call(rdram, ctx, func_80002568, stage_root);

    sw(rdram, scene_step, 8);
    sb(rdram, light_byte_1, 0x80);
    for (const std::uint32_t w : setup_zero_words) {
        sw(rdram, w, 0);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, scene_participants + 4 * i, 0xFFFFFFFFu);
        sw(rdram, scene_appearances + 4 * i, 0);
    }
    sb(rdram, light_byte_2, 64);
    sw(rdram, control_pad_selector_seen, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < 64; ++i) {
        sb(rdram, pad_repeat_counters + i, 0);
    }
    sw(rdram, shell_frame_counter, 0);
    call(rdram, ctx, func_800E6E18);
    call(rdram, ctx, func_80003BD4, 127);
}

// Scene set-up: streaming loader, save scene, overlay elements, actors 0-3, effect and scene
// objects, lighting and the scene effect.
void func_800E6D20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800118F4);
    sh(rdram, event_sound_switch, 0);
    call(rdram, ctx, func_800FC3B0);
    call(rdram, ctx, func_8002122C);
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(rdram, ctx, func_80014730, i, 0, 0);
        call(rdram, ctx, func_80014F24, i, 128);
    }
    call(rdram, ctx, func_8001FFCC);
    call(rdram, ctx, func_8001CAD0, 2, 0);
    call(rdram, ctx, func_80015D14, 1);
    call(rdram, ctx, func_8001E5E4, 0);
}

// Scene teardown: actors 0-3, overlay elements, streaming loader, effect and scene objects, save
// scene.
void func_800E6DB4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(rdram, ctx, func_80014AAC, i);
    }
    call(rdram, ctx, func_800218AC);
    call(rdram, ctx, func_80011AA8);
    call(rdram, ctx, func_800204FC);
    call(rdram, ctx, func_8001D408);
    call(rdram, ctx, func_800FC454);
}

// ShellTimeUs = the count since start (46.875 MHz) x 64 / 3000.
void func_800E6E18(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, get_time_shim);
    const std::uint64_t count = static_cast<std::uint64_t>(reg32(ctx->r2)) << 32 | reg32(ctx->r3);
    store_u64(rdram, shell_time_us, divide64(rdram, ctx, count << 6, 3000));
}

// Frame build: view, node trees, sparkles, display slots, scene updates, depth sort, the stage's
// depth step from the present actors' average depth; then the wait for the previous frame, its
// length in video frames, the model step, the resource cache's loading pass, the triangle lists
// and the hand-over of this frame's record.
void func_800E6E60(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t counter = lw(rdram, shell_frame_counter);
    const std::uint32_t record = frame_slot_table + frame_slot_bytes * lw(rdram, frame_slot_index);
    call(rdram, ctx, func_800F39AC, record);
    call(rdram, ctx, func_80002568, stage_root);
    call(rdram, ctx, func_80002568, second_tree);
    call(rdram, ctx, func_800EBF6C, 0);
    call(rdram, ctx, func_800205CC);
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(rdram, ctx, func_800FC9C8, i, counter, counter & 3u);
    }
    call(rdram, ctx, func_80020104);
    call(rdram, ctx, func_80022754);
    set_fpr_f32(ctx, 12, -1.0f);
    call(rdram, ctx, func_8001D2F0);
    call(rdram, ctx, func_800025D8);
    call(rdram, ctx, func_80002700, 1);

    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (std::uint32_t a = 0; a < 4; ++a) {
        const std::uint32_t actor = tvn2::actor_records + actor_record_bytes * a;
        const std::uint32_t object = lw(rdram, actor + actor_display_object);
        if ((lbu(rdram, actor + actor_hidden_byte) & 0x80u) != 0 || object == 0 ||
            !word_ok(object + display_object_depth)) {
            continue;
        }
        sum += trunc_s32(lwf(rdram, object + display_object_depth));
        ++count;
    }
    const std::int32_t depth = count == 0 ? 0x7FFFFFFF : div_s32(sum, count);
    call(rdram, ctx, func_800F0548, static_cast<std::uint32_t>(depth),
         static_cast<std::uint32_t>(lh(rdram, offset_direction)));

    store_u64(rdram, shell_prev_time_us, load_u64(rdram, shell_time_us));
    call(rdram, ctx, func_80003330);
    call(rdram, ctx, func_800E6E18);
    const std::uint64_t elapsed = load_u64(rdram, shell_time_us) - load_u64(rdram, shell_prev_time_us);
    sw(rdram, elapsed_video_frames, static_cast<std::uint32_t>(divide64(rdram, ctx, elapsed + 8333u, 16666u)));

    call(rdram, ctx, func_800FD3A4);
    call(rdram, ctx, func_800F10C8);
    call(rdram, ctx, func_800182F0);

    call(rdram, ctx, func_800032EC, record);
    sw(rdram, current_frame_buffer, lw(rdram, record));
    sw(rdram, frame_slot_index, lw(rdram, frame_slot_index) ^ 1u);
    sw(rdram, frames_submitted, lw(rdram, frames_submitted) + 1);
}

// a0 SoundHandle, a1 volume: sets the handle's volume clamped to 0..127; nothing for a0 < 0.
void func_800E70C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t handle = s32(reg32(ctx->r4));
    if (handle < 0) {
        return;
    }
    const std::int32_t volume = std::clamp(s32(reg32(ctx->r5)), 0, 127);
    call(rdram, ctx, func_80023FB4, static_cast<std::uint32_t>(handle), static_cast<std::uint32_t>(volume));
}

// Looping sound, a0 level: non-zero starts it when none plays, a positive level becomes its
// volume, and the volume is applied; v0 = 1. Zero stops a playing one (v0 = -1), else v0 = 0.
void func_800E70FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t level = s32(reg32(ctx->r4));
    if (level != 0) {
        if (s32(lw(rdram, loop_sound_handle)) < 0) {
            sw(rdram, loop_sound_handle, call(rdram, ctx, func_80015DC0, shell_sound_id));
        }
        if (level > 0) {
            sw(rdram, loop_sound_volume, static_cast<std::uint32_t>(level));
        }
        const std::uint32_t handle = lw(rdram, loop_sound_handle);
        if (s32(handle) >= 0) {
            call(rdram, ctx, func_800E70C4, handle, lw(rdram, loop_sound_volume));
        }
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t handle = lw(rdram, loop_sound_handle);
    if (s32(handle) >= 0) {
        call(rdram, ctx, func_80015E54, handle);
        sw(rdram, loop_sound_handle, 0xFFFFFFFFu);
        set_result32(ctx, -1);
        return;
    }
    set_result32(ctx, 0);
}

// Merge, a0 selector: the buttons of the first up to four (selector 5) or two present ports
// OR'ed into FrontEndPadCopy, and per stick axis the larger deflection (a tie to the negative).
void func_800E71B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t selector = s32(reg32(ctx->r4));
    sh(rdram, pad_copy + pc::held, 0);
    sh(rdram, pad_copy + pc::pressed, 0);
    sh(rdram, pad_copy + pc::fire, 0);
    const std::int32_t n = std::min(s32(lw(rdram, shell_pad_count)), selector == 5 ? 4 : 2);
    std::int32_t min_x = 0;
    std::int32_t max_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_y = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto p = pad_record(static_cast<std::uint32_t>(i));
        or_half(rdram, pad_copy + pc::held, lhu(rdram, p + pad::held));
        or_half(rdram, pad_copy + pc::pressed, lhu(rdram, p + pad::pressed));
        or_half(rdram, pad_copy + pc::fire, lhu(rdram, repeat_mask(static_cast<std::uint32_t>(i))));
        const std::int32_t sx = static_cast<std::int8_t>(lbu(rdram, p + pad::stick_x));
        const std::int32_t sy = static_cast<std::int8_t>(lbu(rdram, p + pad::stick_y));
        min_x = std::min(min_x, sx);
        max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy);
        max_y = std::max(max_y, sy);
    }
    sb(rdram, pad_copy + pc::stick_x, static_cast<std::uint8_t>(-min_x < max_x ? max_x : min_x));
    sb(rdram, pad_copy + pc::stick_y, static_cast<std::uint8_t>(-min_y < max_y ? max_y : min_y));
}

// Controller step: reads the pads, counts the leading present ports, runs the auto-repeat (fire
// on the press, 6 frames later, then every 3) and builds FrontEndPadCopy from the selected port
// or the merged ports; port 0's buttons always join in.
void func_800E7318(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80004628, 1);
    const std::int32_t selector = s32(lw(rdram, controlling_port));
    if (selector != s32(lw(rdram, control_pad_selector_seen))) {
        for (std::uint32_t i = 0; i < 64; ++i) {
            sb(rdram, pad_repeat_counters + i, 0);
        }
        sw(rdram, control_pad_selector_seen, static_cast<std::uint32_t>(selector));
    }
    sw(rdram, shell_pad_count, 0);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (port_present(rdram, i) && lw(rdram, shell_pad_count) == i) {
            sw(rdram, shell_pad_count, i + 1);
        }
        std::uint16_t mask = 0;
        const std::uint16_t held = lhu(rdram, pad_record(i) + pad::held);
        const std::uint16_t pressed = lhu(rdram, pad_record(i) + pad::pressed);
        for (std::uint32_t b = 0; b < 16; ++b) {
            const std::uint16_t bit = static_cast<std::uint16_t>(1u << b);
            const std::uint8_t c = lbu(rdram, repeat_counter(i, b));
            if ((pressed & bit) != 0) {
                mask |= bit;
                sb(rdram, repeat_counter(i, b), 4);
            } else if ((held & bit) != 0) {
                if ((c & 0x80u) != 0) {
                    mask |= bit;
                    sb(rdram, repeat_counter(i, b), 1);
                } else {
                    sb(rdram, repeat_counter(i, b), static_cast<std::uint8_t>(c - 1));
                }
            }
        }
        sh(rdram, repeat_mask(i), mask);
    }
    if (selector > 3) {
        call(rdram, ctx, func_800E71B0, static_cast<std::uint32_t>(selector));
    } else {
        const std::uint32_t port = static_cast<std::uint32_t>(selector);
        call(rdram, ctx, func_80032220, pad_record(port).address(), pad_copy.address(), pad::size);
        sh(rdram, pad_copy + pc::fire, lhu(rdram, repeat_mask(port)));
    }
    sh(rdram, pad_step_half, 0);
    or_half(rdram, pad_copy + pc::held, lhu(rdram, pad_record(0) + pad::held));
    or_half(rdram, pad_copy + pc::pressed, lhu(rdram, pad_record(0) + pad::pressed));
    or_half(rdram, pad_copy + pc::fire, lhu(rdram, repeat_mask(0)));
}

// One frame step: controller step and the sub-overlay's step; when that answers non-zero the
// sub-overlay's exit and the releases, else the stage, the camera path and the frame build.
// ShellFrameCounter += 1 either way; v0 = the sub-overlay's answer.
void func_800E7548(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t elapsed = s32(lw(rdram, elapsed_video_frames));
    sw(rdram, elapsed_frame_pairs, static_cast<std::uint32_t>(div_s32(elapsed + 1, 2)));
    call(rdram, ctx, func_800E9E5C, static_cast<std::uint32_t>(elapsed), 400, 8);
    call(rdram, ctx, func_800E7318);
    const std::uint32_t finished = call_vram(rdram, ctx, sub_overlay_step); // sub-overlay
    if (finished != 0) {
        call(rdram, ctx, func_80003390);
        call(rdram, ctx, func_800E70FC, 0);
        call_vram(rdram, ctx, sub_overlay_exit); // sub-overlay
        call(rdram, ctx, func_800F0F0C);
        call(rdram, ctx, func_800097F4);
        call(rdram, ctx, func_800FC254);
        call(rdram, ctx, func_800E9920);
        call(rdram, ctx, func_800EF040);
        call(rdram, ctx, func_800FDEA8);
        call(rdram, ctx, func_8000AA6C);
    } else {
        call(rdram, ctx, func_800EFCE8, stage_node, stage_root, lw(rdram, shell_frame_counter));
        call(rdram, ctx, func_800F30D4, 0);
        call(rdram, ctx, func_800E6E60);
    }
    sw(rdram, shell_frame_counter, lw(rdram, shell_frame_counter) + 1);
    set_result32(ctx, finished);
}

// Empty hook: takes (a0, a1, a2), does nothing; v0 = 0.
void func_800E9E5C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, 0);
}

// Main segment: the frame system. Its start sets up the frame thread, its queues, the game's VI
// mode, the two display-list buffers and the draw-record pool; frames are submitted through
// FrameRequestWord. The frame thread gives each frame its colour buffer and its draw order,
// answers, and then, at most one frame every two retraces and with at most two tasks in
// flight, fills the display lists run by run and hands one graphics task per run to the
// scheduler. The last task of a frame swaps the display to the frame's colour buffer.
//
// The display-list buffer, the ProjectionRecord and the draw order are guest data: the run
// emission never passes the buffer's 1400 commands (it leaves room for the closing full sync and
// end of list), the closing is placed inside the buffer whatever cursor it is given, and a run
// that does not advance the order still ends the frame.
#include "../drawing/scene_walks.h"

#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;

namespace {

// Checks of the channels' end before the pre-reset stop gives up waiting for the audio thread.
constexpr std::uint32_t max_sound_waits = 4096;

constexpr std::uint32_t band_count = 60;
constexpr std::uint32_t band_colour_a = 0x1BFE1BFEu;
constexpr std::uint32_t band_colour_b = 0x19E819E8u;
constexpr std::uint32_t vi_scale_one = 0x3F800000u;

std::uint32_t current_buffer(const std::uint8_t* rdram) {
    const auto index = static_cast<std::uint32_t>(lh(rdram, current_dl_buffer_index)) & 1u;
    return lw(rdram, display_list_buffers + 4 * index);
}

std::uint32_t alloc(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes) {
    return call(rdram, ctx, func_80000898, bytes);
}

void receive(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t slot) {
    call(rdram, ctx, receive_message_shim, queue, slot, 1);
}
void send(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t message) {
    call(rdram, ctx, send_message_shim, queue, message, 1);
}

// The type of the SchedulerMessage whose address was received into `slot`; 0 (ignored) for an
// address outside guest memory.
std::int16_t message_type(const std::uint8_t* rdram, std::uint32_t slot) {
    const std::uint32_t message = lw(rdram, slot);
    return word_ok(message) ? lh(rdram, message) : 0;
}

// Requests a frame (or, with 0, waits for the frame thread to take an empty request).
void submit(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record) {
    StackFrame frame(ctx, 0x18);
    sw(rdram, frame_request_word, record);
    send(rdram, ctx, frame_request_queue, 0);
    receive(rdram, ctx, frame_answer_queue, 0);
}

void pre_reset_stop(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800039A4);
    call(rdram, ctx, func_800036B4);
}

} // namespace

// Frame-system start: the one-time set-up while the first-start flag is 1; on every call the
// draw counters are cleared.
void func_800014D0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    if (lbu(rdram, frame_first_start_flag) == 1) {
        sb(rdram, frame_first_start_flag, 0);
        const std::uint32_t segment = alloc(rdram, ctx, segment_one_size);
        sw(rdram, segment_one_block_word, segment);
        call(rdram, ctx, func_80000660, segment_one_rom, segment, segment_one_size);

        call(rdram, ctx, osCreateMesgQueue, frame_client_queue, frame_client_buffer, 16);
        call(rdram, ctx, func_800005C4, frame_client, frame_client_queue);
        set_stack_arg(rdram, ctx, 4, frame_thread_stack_top);
        set_stack_arg(rdram, ctx, 5, 70);
        call(rdram, ctx, osCreateThread, frame_thread_record, 3, frame_thread_entry, 0);
        call(rdram, ctx, osCreateMesgQueue, frame_request_queue, frame_request_buffer, 1);
        call(rdram, ctx, osCreateMesgQueue, frame_answer_queue, frame_answer_buffer, 1);
        call(rdram, ctx, start_thread_shim, frame_thread_record);

        const std::uint32_t tv = lw(rdram, tv_type_word);
        const std::uint32_t mode = tv == 1 ? vi_mode_ntsc : tv == 2 ? vi_mode_mpal : vi_mode_pal;
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(game_vi_mode), guestos::sign_extend_addr(mode),
                                     vi_mode_record_size);
        sw(rdram, game_vi_mode + 0x08, 480);
        sw(rdram, game_vi_mode + 0x20, 0x300);
        sw(rdram, game_vi_mode + 0x28, 960);
        sw(rdram, game_vi_mode + 0x3C, 960);
        call(rdram, ctx, vi_set_mode_shim, game_vi_mode);
        call(rdram, ctx, vi_set_special_features_shim, 0x6A);
        call(rdram, ctx, vi_black_shim, 1);

        for (std::uint32_t b = 0; b < 2; ++b) {
            const std::uint32_t d = alloc(rdram, ctx, display_list_buffer_size);
            sw(rdram, display_list_buffers + 4 * b, d);
            sh(rdram, d + dl_buffer::done_message, static_cast<std::uint16_t>(message_task_done));
            sw(rdram, d + dl_buffer::task + task::reply_queue, frame_client_queue);
            sw(rdram, d + dl_buffer::task + task::reply_message, d + dl_buffer::done_message);
        }

        const std::uint32_t pool = alloc(rdram, ctx, draw_record_capacity * draw_record::size);
        sw(rdram, draw_record_pool_word, pool);
        call(rdram, ctx, func_80032540, pool, draw_record_capacity * draw_record::size);

        for (std::uint32_t i = 0; i < band_count; ++i) {
            sw(rdram, background_band_colours + 4 * i, band_colour_a);
            sw(rdram, background_band_colours + 4 * (band_count + i), band_colour_b);
        }
        call(rdram, ctx, func_80001B0C);
    }
    sw(rdram, draw_record_count, 0); // the pool count and the DrawTable count
    sh(rdram, draw_order_count, 0);
    reset_scene_limit_reports();
}

// Frame preamble (a0 ProjectionRecord, a1 s16 clear flag) from the start of the current
// display-list buffer: segments, perspective normalisation, the set-up list of segment 1 and,
// with the clear flag, the background fill; v0 = the address after the last command.
void func_80002E40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const bool clear = static_cast<std::int16_t>(ctx->r5) != 0;
    StackFrame frame(ctx, 0x20);
    std::uint32_t cursor = current_buffer(rdram);
    auto put = [&](std::uint32_t w0, std::uint32_t w1) {
        sw(rdram, cursor, w0);
        sw(rdram, cursor + 4, w1);
        cursor += 8;
    };
    put(0xDB060000u, 0);
    put(0xDB060004u, call(rdram, ctx, virtual_to_physical_shim, lw(rdram, segment_one_block_word)));
    put(0xDB0E0000u, lhu(rdram, r + projection::perspective_norm));
    put(0xDE000000u, 0x01000010u);
    if (clear) {
        put(0xFF1001DFu, lw(rdram, r + projection::framebuffer) ^ 0x80000000u);
        put(0xE3000A01u, 0x00300000u);
        put(0xE200001Cu, 0);
        const bool bands = lbu(rdram, r + projection::bands) != 0;
        const std::uint32_t first = lbu(rdram, r + projection::first_band);
        if (!bands) {
            put(0xF7000000u, 0x00010001u);
        }
        std::uint32_t previous = 0;
        for (std::uint32_t i = 0; i < band_count; ++i) {
            if (bands) {
                const std::uint32_t c = lw(rdram, background_band_colours + 4 * (first + i));
                if (c != previous) {
                    put(0xF7000000u, c);
                }
                previous = c;
            }
            put(0xF677C000u | (16 * i + 12), 16 * i);
        }
        put(0xE7000000u, 0);
    }
    put(0xD7000002u, 0xFFFFFFFFu);
    put(0xD9C0F9FAu, 0);
    put(0xD9FFFFFFu, 0x00200404u);
    put(0xE3000A01u, 0);
    put(0xE3001001u, 0x00008000u);
    set_result32(ctx, cursor);
}

// Task submission (a0 ProjectionRecord, a1 display-list cursor, a2 last-run flag, a3 s16
// microcode selector): closes the list, fills the buffer's task and sends it to the scheduler;
// the next task uses the other buffer.
void func_80003120(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    std::uint32_t cursor = reg32(ctx->r5);
    const bool last = reg32(ctx->r6) != 0;
    const std::uint32_t sel = static_cast<std::int16_t>(ctx->r7) != 0 ? 1 : 0;
    StackFrame frame(ctx, 0x20);
    const std::uint32_t d = current_buffer(rdram);
    if (cursor < d || cursor - d > dl_buffer::list_bytes - 16) {
        cursor = d + dl_buffer::list_bytes - 16; // the closing always lies inside the buffer
    }
    sw(rdram, cursor, 0xE9000000u);
    sw(rdram, cursor + 4, 0);
    sw(rdram, cursor + 8, 0xDF000000u);
    sw(rdram, cursor + 12, 0);

    const std::uint32_t t = d + dl_buffer::os_task;
    const std::uint32_t words[16] = {
        1,
        2,
        gfx_boot_ucode,
        0xD0,
        gfx_ucode_text[sel],
        0x1000,
        gfx_ucode_data[sel],
        0x800,
        gfx_dram_stack,
        0x400,
        0,
        0,
        d,
        (cursor + 16 - d) & ~7u,
        gfx_yield_buffer,
        0xC00,
    };
    for (std::uint32_t k = 0; k < 16; ++k) {
        sw(rdram, t + 4 * k, words[k]);
    }
    sw(rdram, d + dl_buffer::task, 0);
    sw(rdram, d + dl_buffer::task + task::flags, last ? frame_last_task_flags : frame_task_flags);
    sw(rdram, d + dl_buffer::task + task::framebuffer, lw(rdram, r + projection::framebuffer));
    call(rdram, ctx, func_80030380, d, dl_buffer::list_bytes);
    call(rdram, ctx, func_80000614, d + dl_buffer::task);
    const std::int16_t index = lh(rdram, current_dl_buffer_index);
    sh(rdram, current_dl_buffer_index, static_cast<std::uint16_t>((index + 1) & 1));
}

// FrameRequestWord = 0.
void func_800032E0(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frame_request_word, 0);
}

// Submits the frame of ProjectionRecord a0 and returns once the frame thread has taken it.
void func_800032EC(std::uint8_t* rdram, GuestContext* ctx) {
    submit(rdram, ctx, reg32(ctx->r4));
}

// Empty request: returns once the frame thread has finished every earlier frame.
void func_80003330(std::uint8_t* rdram, GuestContext* ctx) {
    submit(rdram, ctx, 0);
}

// Calls func_80003390.
void func_80003374(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80003390);
}

// Empty request, as func_80003330.
void func_80003390(std::uint8_t* rdram, GuestContext* ctx) {
    submit(rdram, ctx, 0);
}

// The frame thread: takes a request, gives the frame its colour buffer and draw order, answers,
// waits for the second retrace since the last frame, then builds and submits the frame's tasks,
// at most two in flight, until all are back. Never returns.
void func_800033D4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 72);
    const std::uint32_t slot = frame.at(0x30);
    const std::uint32_t cursor_word = frame.at(0x38);
    std::uint32_t f = 0; // framebuffer toggle
    std::int32_t r = 2;  // retraces since the last frame
    std::int32_t t = 0;  // tasks in flight
    std::uint32_t m = 0; // matrix slot
    for (;;) {
        receive(rdram, ctx, frame_request_queue, 0);
        const std::uint32_t request = lw(rdram, frame_request_word);
        if (request != 0) {
            sw(rdram, request + projection::framebuffer, f == 1 ? frame_buffer_b : frame_buffer_a);
            f ^= 1;
            call(rdram, ctx, func_80002A00, m);
        }
        send(rdram, ctx, frame_answer_queue, 0);

        while (r < 2) {
            receive(rdram, ctx, frame_client_queue, slot);
            switch (message_type(rdram, slot)) {
            case message_retrace: ++r; break;
            case message_task_done: --t; break;
            case message_pre_reset:
                sh(rdram, reset_pending_flag, 1);
                t += 64;
                call(rdram, ctx, func_800039A4);
                t += 64;
                call(rdram, ctx, func_800036B4);
                break;
            default: break;
            }
        }
        if (request == 0) {
            continue;
        }

        r = 0;
        call(rdram, ctx, func_80030400, 0, 0);
        std::int32_t i = 0;
        auto count = [&] { return static_cast<std::int32_t>(lh(rdram, draw_order_count)); };
        do {
            while (i < count() && t < 2) {
                sw(rdram, cursor_word, call(rdram, ctx, func_80002E40, request, i == 0 ? 1u : 0u));
                const std::uint32_t first = lw(rdram, draw_order_list + 4u * static_cast<std::uint32_t>(i));
                const std::uint32_t sel = scene_detail::record_ok(rdram, first) ? lw(rdram, first) : 0;
                auto j = static_cast<std::int32_t>(
                    call(rdram, ctx, func_80002B84, cursor_word, m, static_cast<std::uint32_t>(i)));
                if (j <= i) {
                    j = count(); // an order the emission cannot advance ends the frame
                }
                call(rdram, ctx, func_80003120, request, lw(rdram, cursor_word), j >= count() ? 1u : 0u, sel);
                ++t;
                i = j;
            }
            receive(rdram, ctx, frame_client_queue, slot);
            switch (message_type(rdram, slot)) {
            case message_task_done: --t; break;
            case message_retrace: ++r; break;
            case message_pre_reset:
                sh(rdram, reset_pending_flag, 1);
                call(rdram, ctx, vi_black_shim, 1);
                set_fpr_u32(ctx, 12, vi_scale_one);
                call(rdram, ctx, vi_scale_shim);
                t += 64;
                pre_reset_stop(rdram, ctx);
                break;
            default: break;
            }
        } while (t != 0 || i < count());
        m ^= 1;
    }
}

// Closing sequence of the frame thread, which never returns: pops its frame.
void func_80003684(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 72u);
}

// Zeroes both FrameBuffers, 0x803C7C00 first.
void func_800036B4(std::uint8_t* rdram, GuestContext* ctx) {
    for (const std::uint32_t fb : {frame_buffer_b, frame_buffer_a}) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(fb), 0, frame_buffer_words * 4u);
    }
}

// Stops every sound channel of both kinds with the shortest fade and waits until none is
// active. The channels end in the audio thread's driver updates, so between two checks the
// waiting thread delivers the runtime's messages and lets higher threads run; after
// max_sound_waits checks it goes on, so a driver that never updates cannot hang it.
void func_800039A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80023D5C, 3, 0);
    for (std::uint32_t waits = 0; call(rdram, ctx, func_80023E28, 3) != 0 && waits < max_sound_waits; ++waits) {
        if (guestos::is_game_side_thread()) {
            guestos::deliver_external_messages(rdram);
        }
        guestos::yield_to_higher_priority(rdram);
    }
}

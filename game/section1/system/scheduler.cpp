// Main segment: the game's task scheduler. Three guest threads relay the video retrace to the
// registered clients, run audio tasks and graphics tasks on the signal processor one at a time,
// and carry the pre-reset warning.
//
// The client list lives in guest memory; walks over it stop after max_clients entries, so a
// list the game has made circular cannot hang a thread.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/errors.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <cstdint>

using namespace tvn2;

namespace {

constexpr std::uint32_t max_clients = 1024;
constexpr std::uint32_t token_message = 0;
constexpr std::uint32_t vi_scale_one = 0x3F800000u; // 1.0f
constexpr std::uint32_t vi_scale_pal = 0x3F553F7Du; // 0.833f

std::uint32_t send(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t message, bool block) {
    return call(rdram, ctx, send_message_shim, queue, message, block ? 1u : 0u);
}

// Receives one message; with a slot address the message is stored there.
std::uint32_t receive(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t slot, bool block) {
    return call(rdram, ctx, receive_message_shim, queue, slot, block ? 1u : 0u);
}

// Sends `message` to the queue of every client, without blocking, from the head of the list.
void send_to_clients(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, std::uint32_t message) {
    std::uint32_t client = lw(rdram, record + sched::client_list);
    for (std::uint32_t n = 0; client != 0 && n < max_clients && word_ok(client); ++n) {
        send(rdram, ctx, lw(rdram, client + 4), message, false);
        client = lw(rdram, client);
    }
}

void create_thread(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, std::uint32_t id, std::uint32_t entry,
                   std::uint32_t argument, std::uint32_t stack_top, std::uint32_t priority) {
    set_stack_arg(rdram, ctx, 4, stack_top);
    set_stack_arg(rdram, ctx, 5, priority);
    call(rdram, ctx, osCreateThread, record, id, entry, argument);
    call(rdram, ctx, start_thread_shim, record);
}

void set_vi_scale(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bits) {
    set_fpr_u32(ctx, 12, bits);
    call(rdram, ctx, vi_scale_shim);
}

} // namespace

// Scheduler creation (a0 SchedulerRecord, a1 stack top of the retrace thread, a2 unused, a3 VI
// mode number, sp+16 retraces per event in its low byte).
void func_80000BF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t retrace_stack = reg32(ctx->r5);
    const std::uint32_t mode = reg32(ctx->r7);
    const std::uint32_t per_event = arg(rdram, ctx, 4) & 0xFFu;
    StackFrame frame(ctx, 0x28);

    sh(rdram, r + sched::retrace_message, 1);
    sw(rdram, scheduler_record_word, r);
    sw(rdram, r + sched::client_list, 0);
    sw(rdram, r + sched::frame_counter, 0);
    sh(rdram, r + sched::prenmi_message, 4);

    sw(rdram, running_gfx_task, 0);
    sw(rdram, running_audio_task, 0);
    sw(rdram, waiting_gfx_task, 0);
    sh(rdram, prenmi_flag, 0);
    if (per_event == 0) {
        do_break(0x80000BF0u);
    }
    const std::uint32_t retraces = lw(rdram, tv_type_word) != 0 ? 30u : 25u;
    sh(rdram, prenmi_countdown, static_cast<std::uint16_t>(retraces / per_event - 5u));

    call(rdram, ctx, osCreateMesgQueue, r + sched::interrupt_queue, r + sched::interrupt_buffer, 8);
    for (const std::uint32_t q :
         {gfx_task_queue, audio_task_queue, sp_done_queue, dp_done_queue, gfx_retrace_queue, audio_done_queue}) {
        call(rdram, ctx, osCreateMesgQueue, q, q + queue_buffer_offset, 8);
    }
    call(rdram, ctx, func_80033960, 254);
    call(rdram, ctx, vi_set_mode_shim, vi_mode_table + vi_mode_record_size * mode);
    call(rdram, ctx, vi_black_shim, 1);

    call(rdram, ctx, osViSetEvent, r + sched::interrupt_queue, retrace_event_message, per_event);
    call(rdram, ctx, osSetEventMesg, 14, r + sched::interrupt_queue, prenmi_event_message);
    call(rdram, ctx, osSetEventMesg, 4, sp_done_queue, sp_done_message);
    call(rdram, ctx, osSetEventMesg, 9, dp_done_queue, dp_done_message);

    create_thread(rdram, ctx, r + sched::retrace_thread, 4, retrace_thread_entry, r, retrace_stack, 120);
    create_thread(rdram, ctx, audio_thread_record, 18, audio_task_thread_entry, audio_task_queue, audio_stack_top, 110);
    create_thread(rdram, ctx, gfx_thread_record, 17, gfx_task_thread_entry, audio_task_queue, gfx_stack_top, 100);
}

// Adds a client (a0 SchedulerRecord, a1 SchedulerClient, a2 its queue) at the head of the
// list; during a pre-reset the client gets the pre-reset message at once.
void func_80000E98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t client = reg32(ctx->r5);
    const std::uint32_t queue = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    sw(rdram, client + 4, queue);
    sw(rdram, client, lw(rdram, r + sched::client_list));
    sw(rdram, r + sched::client_list, client);
    if (lh(rdram, prenmi_flag) != 0) {
        send(rdram, ctx, queue, r + sched::prenmi_message, false);
    }
}

// Removes a client (a0 SchedulerRecord, a1 SchedulerClient) from the list; a client that is
// not in it changes nothing.
void func_80000F10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t client = reg32(ctx->r5);
    std::uint32_t link = r + sched::client_list; // the word that points at `cur`
    std::uint32_t cur = lw(rdram, link);
    for (std::uint32_t n = 0; cur != 0 && n < max_clients && word_ok(cur); ++n) {
        if (cur == client) {
            sw(rdram, link, lw(rdram, cur));
            return;
        }
        link = cur;
        cur = lw(rdram, cur);
    }
}

// v0 = AudioTaskQueue, where the audio manager sends its tasks.
void func_80000F90(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, audio_task_queue);
}

// Retrace thread (a0 SchedulerRecord): relays each retrace to every client and runs the
// pre-reset countdown.
void func_80000F9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    StackFrame frame(ctx, 56);
    const std::uint32_t slot = frame.at(0x30);
    std::int32_t countdown = 0;
    for (;;) {
        receive(rdram, ctx, r + sched::interrupt_queue, slot, true);
        const std::uint32_t message = lw(rdram, slot);
        if (message == retrace_event_message) {
            sw(rdram, r + sched::frame_counter, lw(rdram, r + sched::frame_counter) + 1);
            send_to_clients(rdram, ctx, r, r + sched::retrace_message);
            if (lh(rdram, prenmi_flag) == 0) {
                continue;
            }
            if (countdown != 0) {
                --countdown;
                continue;
            }
            sh(rdram, prenmi_flag, static_cast<std::uint16_t>(lh(rdram, prenmi_flag) | 2));
            call(rdram, ctx, func_800371A0);
            set_vi_scale(rdram, ctx, vi_scale_one);
            call(rdram, ctx, vi_black_shim, 1);
        } else if (message == prenmi_event_message) {
            sh(rdram, prenmi_flag, 1);
            send_to_clients(rdram, ctx, r, r + sched::prenmi_message);
            countdown = lh(rdram, prenmi_countdown);
        }
    }
}

// Closing sequence of the retrace thread, which never returns: pops its frame.
void func_800010B4(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 56u);
}

// v0 = GfxTaskQueue.
void func_800010D8(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, gfx_task_queue);
}

// Audio task thread: runs each audio task on the signal processor, ahead of a running graphics
// task whose completion it takes over and hands back, and replies to the task's queue.
void func_800010E4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 56);
    const std::uint32_t slot = frame.at(0x30);
    for (;;) {
        receive(rdram, ctx, audio_task_queue, slot, true);
        const std::uint32_t t = lw(rdram, slot);
        if ((lh(rdram, prenmi_flag) & 2) == 0) {
            call(rdram, ctx, func_80030400);
            const std::uint32_t g = lw(rdram, running_gfx_task);
            int mode = 0;
            if (g != 0) {
                mode = 2;
                call(rdram, ctx, func_80032CD0);
                receive(rdram, ctx, sp_done_queue, 0, true);
                if (call(rdram, ctx, func_80032CF0, g + task::os_task) != 0) {
                    mode = 1;
                }
            }
            sw(rdram, running_audio_task, t);
            call(rdram, ctx, func_80032A90, t + task::os_task);
            call(rdram, ctx, sp_task_start_shim, t + task::os_task);
            receive(rdram, ctx, sp_done_queue, 0, true);
            sw(rdram, running_audio_task, 0);
            if (lw(rdram, waiting_gfx_task) != 0) {
                send(rdram, ctx, audio_done_queue, token_message, true);
            }
            if (mode == 2) {
                send(rdram, ctx, sp_done_queue, token_message, true);
            } else if (mode == 1) {
                call(rdram, ctx, func_80032A90, g + task::os_task);
                call(rdram, ctx, sp_task_start_shim, g + task::os_task);
            }
        }
        send(rdram, ctx, lw(rdram, t + task::reply_queue), lw(rdram, t + task::reply_message), true);
    }
}

// Closing sequence of the audio task thread, which never returns: pops its frame.
void func_8000121C(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 56u);
}

// Graphics task thread: registers its own retrace client, then runs each graphics task once its
// framebuffer is off screen and no audio task runs, swaps the display when the task asks, and
// replies to the task's queue.
void func_80001240(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 48);
    const std::uint32_t client = frame.at(0x20);
    const std::uint32_t slot = frame.at(0x28);
    call(rdram, ctx, func_80000E98, lw(rdram, scheduler_record_word), client, gfx_retrace_queue);
    for (;;) {
        receive(rdram, ctx, gfx_task_queue, slot, true);
        const std::uint32_t t = lw(rdram, slot);
        if ((lh(rdram, prenmi_flag) & 2) != 0) {
            send(rdram, ctx, lw(rdram, t + task::reply_queue), t, true);
            continue;
        }
        call(rdram, ctx, func_80001440, t);
        if (lw(rdram, running_audio_task) != 0) {
            sw(rdram, waiting_gfx_task, t);
            receive(rdram, ctx, audio_done_queue, 0, true);
            sw(rdram, waiting_gfx_task, 0);
        }
        sw(rdram, running_gfx_task, t);
        call(rdram, ctx, func_80032A90, t + task::os_task);
        call(rdram, ctx, sp_task_start_shim, t + task::os_task);
        receive(rdram, ctx, sp_done_queue, 0, true);
        sw(rdram, running_gfx_task, 0);
        receive(rdram, ctx, dp_done_queue, 0, true);
        if ((lw(rdram, t + task::flags) & task::swap_flag) != 0) {
            if (lw(rdram, unblank_pending_word) != 0) {
                if (lw(rdram, tv_type_word) == 0) {
                    set_vi_scale(rdram, ctx, vi_scale_pal);
                }
                call(rdram, ctx, vi_black_shim, 0);
                sw(rdram, unblank_pending_word, 0);
            }
            call(rdram, ctx, vi_swap_buffer_shim, lw(rdram, t + task::framebuffer));
        }
        send(rdram, ctx, lw(rdram, t + task::reply_queue), lw(rdram, t + task::reply_message), true);
    }
}

// Closing sequence of the graphics task thread, which never returns: pops its frame.
void func_80001428(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 48u);
}

// Framebuffer wait (a0 SchedulerTask): drops the retraces already queued, then waits for
// retraces while the task's framebuffer is the current or the next VI framebuffer.
void func_80001440(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t fb = lw(rdram, reg32(ctx->r4) + task::framebuffer);
    StackFrame frame(ctx, 0x20);
    while (static_cast<std::int32_t>(receive(rdram, ctx, gfx_retrace_queue, 0, false)) != -1) {
    }
    for (;;) {
        if (call(rdram, ctx, vi_get_framebuffer_shim) != fb && call(rdram, ctx, vi_get_next_framebuffer_shim) != fb) {
            return;
        }
        receive(rdram, ctx, gfx_retrace_queue, 0, true);
    }
}

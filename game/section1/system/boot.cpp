// Main segment: the main routine, the idle thread and the scheduler's small wrappers.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"

using namespace tvn2;

// Empty routine.
void func_80000450(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Main routine (a0 = argument of the idle thread): sets the audio rate, creates and starts the
// idle thread, and returns.
void func_80000460(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t argument = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80037278);
    call(rdram, ctx, osAiSetFrequency, 28800);
    set_stack_arg(rdram, ctx, 4, idle_stack_top);
    set_stack_arg(rdram, ctx, 5, 8);
    call(rdram, ctx, osCreateThread, idle_thread_record, 1, idle_routine, argument);
    call(rdram, ctx, start_thread_shim, idle_thread_record);
}

// Idle thread (a0 = argument for the game thread): sets up the cartridge handle and the
// scheduler, starts the game thread, drops to priority 0 and idles for ever.
void func_800004D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t argument = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8002B150, 150, pi_manager_queue, idle_stack_top, 64);
    sw(rdram, cart_handle_pointer, call(rdram, ctx, cart_rom_init_shim));
    call(rdram, ctx, secondary_rom_init_shim);
    sw(rdram, save_ram_handle_base, 0);

    std::uint32_t mode = 44; // PAL and anything unknown
    switch (lw(rdram, tv_type_word)) {
    case 1: mode = 2; break;
    case 2: mode = 30; break;
    default: break;
    }
    set_stack_arg(rdram, ctx, 4, 1);
    call(rdram, ctx, func_80000BF0, scheduler_record, retrace_stack_top, 120, mode);
    call(rdram, ctx, func_80023050, argument);
    call(rdram, ctx, set_thread_priority_shim, 0, 0);
    call(rdram, ctx, func_80032050);
    idle_loop_shim(rdram, ctx);
}

// Closing sequence of the idle thread, which never returns: pops its frame.
void func_800005B4(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 32u);
}

// Registers a SchedulerClient (a0) with its queue (a1) on the game's scheduler.
void func_800005C4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t client = reg32(ctx->r4);
    const std::uint32_t queue = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80000E98, scheduler_record, client, queue);
}

// Removes a SchedulerClient (a0) from the game's scheduler.
void func_800005F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t client = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80000F10, scheduler_record, client);
}

// Hands a graphics SchedulerTask (a0) to the scheduler, blocking while its queue is full.
void func_80000614(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t task = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, send_message_shim, gfx_task_queue, task, 1);
}

// v0 = retraces seen by the scheduler.
void func_80000648(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, scheduler_record + sched::frame_counter));
}

// v0 = the SchedulerRecord.
void func_80000654(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, scheduler_record);
}

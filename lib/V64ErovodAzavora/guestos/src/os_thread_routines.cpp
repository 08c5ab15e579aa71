// Replacement routines for threads, message queues, the idle loop and the clock.
#include "guestos/os_thread_routines.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"

namespace {

std::uint32_t arg32(std::int64_t reg) {
    return static_cast<std::uint32_t>(reg);
}

// A word argument at sp + offset, or 0 when the stack is not usable guest memory.
std::uint32_t stack_arg(const std::uint8_t* rdram, const GuestContext* ctx, std::uint32_t offset) {
    const std::int64_t addr = guestos::sign_extend_addr(arg32(ctx->r29) + offset);
    return guestos::guest_range_ok(addr, 4) ? guestos::load_u32(rdram, addr) : 0;
}

} // namespace

void osCreateThread(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::create_thread(rdram, arg32(ctx->r4), static_cast<std::int32_t>(arg32(ctx->r5)), arg32(ctx->r6),
                           arg32(ctx->r7), stack_arg(rdram, ctx, 16),
                           static_cast<std::int32_t>(stack_arg(rdram, ctx, 20)));
}

void start_thread_shim(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::start_thread(rdram, arg32(ctx->r4));
}

void get_thread_priority_shim(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(guestos::get_thread_priority(rdram, arg32(ctx->r4))));
}

void set_thread_priority_shim(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::set_thread_priority(rdram, arg32(ctx->r4), static_cast<std::int32_t>(arg32(ctx->r5)));
}

void destroy_thread_shim(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::destroy_thread(rdram, arg32(ctx->r4));
}

void osCreateMesgQueue(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::create_message_queue(rdram, arg32(ctx->r4), arg32(ctx->r5), static_cast<std::int32_t>(arg32(ctx->r6)));
}

void send_message_shim(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, static_cast<std::uint32_t>(guestos::send_message(rdram, arg32(ctx->r4), arg32(ctx->r5), arg32(ctx->r6))));
}

void jam_message_shim(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, static_cast<std::uint32_t>(guestos::jam_message(rdram, arg32(ctx->r4), arg32(ctx->r5), arg32(ctx->r6))));
}

void receive_message_shim(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, static_cast<std::uint32_t>(guestos::recv_message(rdram, arg32(ctx->r4), arg32(ctx->r5), arg32(ctx->r6))));
}

void get_count_shim(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r2 = static_cast<std::int64_t>(static_cast<std::uint32_t>(guestos::guest_count()));
}

void get_time_shim(std::uint8_t* rdram, GuestContext* ctx) {
    set_result64(ctx, guestos::guest_time());
}

void idle_loop_shim(std::uint8_t* rdram, GuestContext* ctx) {
    for (;;) {
        guestos::wait_for_external_message(rdram);
        guestos::yield_to_higher_priority(rdram);
    }
}

// Main segment: what stays of the console kernel behind the runtime's replacements: the debug
// print, thread and timer lists, interrupt masks, the VI manager, raw RSP, PI, SI, AI and VI
// register access, the rounding-mode switch and routines whose bodies are empty.
//
// Lists in guest memory are walked a bounded number of steps over checked links. Routines that
// would touch a device register window (none of which the runtime drives) end the program with
// a message naming the routine and the address instead of touching host memory.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/errors.h"
#include "guestos/message_queue.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <cfenv>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint32_t max_list_walk = 1024;
constexpr std::uint64_t min_timer_interval = 468;

constexpr std::uint32_t sp_dma_register = 0xA4040000u;
constexpr std::uint32_t sp_status_register = 0xA4040010u;
constexpr std::uint32_t vi_control_register = 0xA4400000u;
constexpr std::uint32_t vi_current_line_register = 0xA4400010u;
constexpr std::uint32_t ai_status_register = 0xA450000Cu;
constexpr std::uint32_t pi_status_register = 0xA4600010u;
constexpr std::uint32_t pi_domain_register = 0xA4600014u;

namespace kt = kernel_timer;

std::uint64_t load64(const std::uint8_t* rdram, std::uint32_t addr) {
    return (static_cast<std::uint64_t>(lw(rdram, addr)) << 32) | lw(rdram, addr + 4);
}
void store64(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t v) {
    sw(rdram, addr, static_cast<std::uint32_t>(v >> 32));
    sw(rdram, addr + 4, static_cast<std::uint32_t>(v));
}

std::uint32_t timer_head(const std::uint8_t* rdram) {
    return lw(rdram, kernel_timer_list);
}

std::uint32_t count_now(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, get_count_shim);
}

// Charges the counts elapsed since the last set-up to the first timer of the list.
void charge_first_timer(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t head = timer_head(rdram);
    if (!word_ok(head)) {
        return;
    }
    const std::uint32_t first = lw(rdram, head + kt::next);
    if (first == head || !word_ok(first)) {
        return;
    }
    const std::uint64_t elapsed = count_now(rdram, ctx) - lw(rdram, kernel_timer_setup_count);
    const std::uint64_t remaining = load64(rdram, first + kt::remaining);
    store64(rdram, first + kt::remaining, remaining > elapsed ? remaining - elapsed : 0);
}

void rearm(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t interval) {
    call(rdram, ctx, func_80033690, static_cast<std::uint32_t>(interval >> 32), static_cast<std::uint32_t>(interval));
}

int host_rounding(std::uint32_t code) {
    switch (code & 3u) {
    case 1: return FE_TOWARDZERO;
    case 2: return FE_UPWARD;
    case 3: return FE_DOWNWARD;
    default: return FE_TONEAREST;
    }
}

std::uint32_t guest_rounding(int mode) {
    switch (mode) {
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return 0;
    }
}

} // namespace

namespace tvn2::sdk_detail {

void device_register_fatal(const char* routine, std::uint32_t address) {
    std::fprintf(stderr, "[jtn2k][sdk] %s: access to device register 0x%08X, which this system does not map\n", routine,
                 address);
    GUESTOS_FATAL_EXIT(1);
}

void replaced_machinery_fatal(const char* routine, const char* what) {
    std::fprintf(stderr, "[jtn2k][sdk] %s: called into %s\n", routine, what);
    GUESTOS_FATAL_EXIT(1);
}

} // namespace tvn2::sdk_detail

// Debug print (a0 format, a1-a3 values): keeps the four argument words in the caller's
// argument slots (sp+0..sp+12) and prints nothing.
void func_800325E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sp = reg32(ctx->r29);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, sp + 4 * i, reg32(ctx->r[4 + i]));
    }
}

// Second entry of the debug print, the same routine.
void func_800325FC(std::uint8_t* rdram, GuestContext* ctx) {
    func_800325E8(rdram, ctx);
}

// Creates the SI access queue with its one token and sets its created flag.
void func_80032DF0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, si_access_created, 1);
    call(rdram, ctx, osCreateMesgQueue, si_access_queue, si_access_buffer, 1);
    call(rdram, ctx, send_message_shim, si_access_queue, 0, 0);
}

// Unlinks the record a1 from the list whose head word is at a0 (nothing when it is absent).
void func_800332B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t head = reg32(ctx->r4);
    const std::uint32_t record = reg32(ctx->r5);
    std::uint32_t link = head;
    for (std::uint32_t n = 0; n < max_list_walk && word_ok(link); ++n) {
        const std::uint32_t cur = lw(rdram, link);
        if (cur == 0 || !word_ok(cur)) {
            return;
        }
        if (cur == record) {
            sw(rdram, link, lw(rdram, cur));
            return;
        }
        link = cur;
    }
}

// Yield: marks the running thread runnable and hands it to the (empty) enqueue step, with
// interrupts masked.
void func_800332F0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8002B020);
    const std::uint32_t running = lw(rdram, kernel_running_thread);
    if (word_ok(running)) {
        sh(rdram, running + kernel_thread::state, 2);
    }
    call(rdram, ctx, func_80037BDC, kernel_run_queue, running);
    call(rdram, ctx, func_8002B090);
}

// Timer start (a0 timer record, a2:a3 countdown, sp+16:sp+20 interval, sp+24 queue, sp+28
// message; a zero countdown takes the interval): v0 = 0.
void func_800333D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t timer = reg32(ctx->r4);
    std::uint64_t countdown = (static_cast<std::uint64_t>(reg32(ctx->r6)) << 32) | reg32(ctx->r7);
    const std::uint64_t interval = (static_cast<std::uint64_t>(arg(rdram, ctx, 4)) << 32) | arg(rdram, ctx, 5);
    const std::uint32_t queue = arg(rdram, ctx, 6);
    const std::uint32_t message = arg(rdram, ctx, 7);
    StackFrame frame(ctx, 0x20);
    if (countdown == 0) {
        countdown = interval;
    }
    sw(rdram, timer + kt::next, 0);
    sw(rdram, timer + kt::prev, 0);
    store64(rdram, timer + kt::interval, interval);
    store64(rdram, timer + kt::remaining, countdown);
    sw(rdram, timer + kt::queue, queue);
    sw(rdram, timer + kt::message, message);
    call(rdram, ctx, func_8002B020);
    charge_first_timer(rdram, ctx);
    call(rdram, ctx, func_80033710, timer);
    const std::uint32_t head = timer_head(rdram);
    if (word_ok(head) && word_ok(lw(rdram, head + kt::next))) {
        rearm(rdram, ctx, load64(rdram, lw(rdram, head + kt::next) + kt::remaining));
    }
    call(rdram, ctx, func_8002B090);
    set_result32(ctx, 0);
}

// Resets the timer words and makes the list head an empty circular list.
void func_80033500(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (const std::uint32_t w :
         {kernel_timer_setup_count, kernel_time_high, kernel_time_low, kernel_base_counter, kernel_retrace_count}) {
        sw(rdram, w, 0);
    }
    const std::uint32_t head = timer_head(rdram);
    if (!word_ok(head)) {
        return;
    }
    sw(rdram, head + kt::next, head);
    sw(rdram, head + kt::prev, head);
    store64(rdram, head + kt::interval, 0);
    store64(rdram, head + kt::remaining, 0);
    sw(rdram, head + kt::queue, 0);
    sw(rdram, head + kt::message, 0);
}

// Timer interrupt: charges the elapsed counts, takes the expired timers off the list, posts
// their messages, re-inserts the periodic ones and re-arms for the next.
void func_80033554(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t head = timer_head(rdram);
    if (!word_ok(head)) {
        return;
    }
    charge_first_timer(rdram, ctx);
    for (std::uint32_t n = 0; n < max_list_walk; ++n) {
        const std::uint32_t t = lw(rdram, head + kt::next);
        if (t == head || !word_ok(t)) {
            return;
        }
        const std::uint64_t remaining = load64(rdram, t + kt::remaining);
        if (remaining != 0) {
            rearm(rdram, ctx, remaining);
            return;
        }
        const std::uint32_t next = lw(rdram, t + kt::next);
        const std::uint32_t prev = lw(rdram, t + kt::prev);
        if (!word_ok(next) || !word_ok(prev)) {
            return;
        }
        sw(rdram, prev + kt::next, next);
        sw(rdram, next + kt::prev, prev);
        sw(rdram, t + kt::next, 0);
        sw(rdram, t + kt::prev, 0);
        const std::uint32_t queue = lw(rdram, t + kt::queue);
        if (queue != 0) {
            call(rdram, ctx, send_message_shim, queue, lw(rdram, t + kt::message), 0);
        }
        const std::uint64_t interval = load64(rdram, t + kt::interval);
        if (interval != 0) {
            store64(rdram, t + kt::remaining, interval);
            call(rdram, ctx, func_80033710, t);
        }
    }
}

// Re-arms the timer interrupt for the interval a0:a1 (at least 468 counts): notes the count of
// this set-up and hands count + interval to the (empty) compare-register write.
void func_80033690(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint64_t interval = (static_cast<std::uint64_t>(reg32(ctx->r4)) << 32) | reg32(ctx->r5);
    if (interval < min_timer_interval) {
        interval = min_timer_interval;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t now = count_now(rdram, ctx);
    sw(rdram, kernel_timer_setup_count, now);
    call(rdram, ctx, func_80038490, now + static_cast<std::uint32_t>(interval));
}

// Inserts the timer a0 into the list, keeping every count relative to its predecessor:
// v0:v1 = the timer's remaining count after insertion.
void func_80033710(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t timer = reg32(ctx->r4);
    const std::uint32_t head = timer_head(rdram);
    std::uint64_t remaining = load64(rdram, timer + kt::remaining);
    if (!word_ok(head) || !word_ok(timer)) {
        set_result64(ctx, remaining);
        return;
    }
    std::uint32_t cur = lw(rdram, head + kt::next);
    for (std::uint32_t n = 0; n < max_list_walk && cur != head && word_ok(cur); ++n) {
        const std::uint64_t c = load64(rdram, cur + kt::remaining);
        if (c >= remaining) {
            break;
        }
        remaining -= c;
        cur = lw(rdram, cur + kt::next);
    }
    if (!word_ok(cur)) {
        set_result64(ctx, remaining);
        return;
    }
    store64(rdram, timer + kt::remaining, remaining);
    if (cur != head) {
        store64(rdram, cur + kt::remaining, load64(rdram, cur + kt::remaining) - remaining);
    }
    const std::uint32_t prev = lw(rdram, cur + kt::prev);
    if (word_ok(prev)) {
        sw(rdram, timer + kt::next, cur);
        sw(rdram, timer + kt::prev, prev);
        sw(rdram, prev + kt::next, timer);
        sw(rdram, cur + kt::prev, timer);
    }
    set_result64(ctx, remaining);
}

// Empty.
void func_80033820(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// The SDK's VI manager loop, which the runtime's VI thread replaces. Its retrace message makes
// the next VI context current by writing the VI registers (func_80033F60), which this system
// does not map, so it cannot run a single retrace here.
void func_80033B00(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_80033B00", "the VI manager, which the runtime's VI thread replaces");
}

// Register-restore tail of the VI manager loop: nothing is saved in this system's frames.
void func_80033C78(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Writes the next VI context into the VI registers.
void func_80033F60(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80033F60", vi_control_register);
}

// Copies the PI domain timing registers into two handle records.
void func_800371C0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_800371C0", pi_domain_register);
}

// Empty (in place of the interrupt and exception handler).
void func_80037550(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_80037560(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_80037AA4(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_80037ABC(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Event dispatch of the console's interrupt handler, entered with a0 = the event's offset in the
// event table (event number x 8): when the event's queue has room, its message goes in at slot
// (first + count) mod capacity, the count grows by one and the first thread waiting to receive
// moves to the run queue. The handler goes on at the address it keeps in s2; here the routine
// returns. An offset outside the table, or a queue or ring outside guest memory, sends nothing.
void func_80037AEC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t offset = reg32(ctx->r4);
    if ((offset & 7u) != 0 || offset >= 8u * kernel_event_count) {
        return;
    }
    const std::uint32_t queue = lw(rdram, kernel_event_table + offset);
    const std::uint32_t message = lw(rdram, kernel_event_table + offset + 4);
    if (!word_ok(queue)) {
        return;
    }
    const auto valid = static_cast<std::int32_t>(lw(rdram, queue + guestos::mq_valid_offset));
    const auto capacity = static_cast<std::int32_t>(lw(rdram, queue + guestos::mq_count_offset));
    if (capacity <= 0 || valid < 0 || valid >= capacity) {
        return;
    }
    const auto first = static_cast<std::int32_t>(lw(rdram, queue + guestos::mq_first_offset));
    const std::uint32_t slot = static_cast<std::uint32_t>((first + valid) % capacity);
    const std::uint32_t ring = lw(rdram, queue + guestos::mq_buffer_offset);
    if (!word_ok(ring + 4u * slot)) {
        return;
    }
    sw(rdram, ring + 4u * slot, message);
    sw(rdram, queue + guestos::mq_valid_offset, static_cast<std::uint32_t>(valid + 1));
    if (word_ok(lw(rdram, queue + guestos::mq_recv_wait_offset))) {
        StackFrame frame(ctx, 0x18);
        const std::uint32_t t = call(rdram, ctx, func_80037D2C, queue + guestos::mq_recv_wait_offset);
        call(rdram, ctx, func_80037CE4, kernel_run_queue, t);
    }
}

// Empty (in place of the enqueue-and-reschedule step).
void func_80037BDC(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Inserts the thread a1 into the list at a0 after every thread of its priority or higher and
// sets the thread's queue word to a0.
void func_80037CE4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t thread = reg32(ctx->r5);
    if (!word_ok(list) || !word_ok(thread)) {
        return;
    }
    const auto priority = static_cast<std::int32_t>(lw(rdram, thread + kernel_thread::priority));
    std::uint32_t link = list;
    std::uint32_t cur = lw(rdram, link);
    for (std::uint32_t n = 0; n < max_list_walk && cur != 0 && word_ok(cur); ++n) {
        if (static_cast<std::int32_t>(lw(rdram, cur + kernel_thread::priority)) < priority) {
            break;
        }
        link = cur + kernel_thread::next;
        cur = lw(rdram, link);
    }
    sw(rdram, thread + kernel_thread::next, cur);
    sw(rdram, link, thread);
    sw(rdram, thread + kernel_thread::queue, list);
}

// Removes the first thread of the list at a0: v0 = that thread (0 for an empty list).
void func_80037D2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t first = word_ok(list) ? lw(rdram, list) : 0u;
    if (word_ok(first)) {
        sw(rdram, list, lw(rdram, first + kernel_thread::next));
    }
    set_result32(ctx, first);
}

// Empty (in place of the thread dispatcher).
void func_80037D3C(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_80037D44(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// ORs a0 into the global interrupt mask.
void func_80037ED0(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, kernel_interrupt_mask, lw(rdram, kernel_interrupt_mask) | reg32(ctx->r4));
}

// Clears the bits of a0 in the global interrupt mask, keeping 0x401.
void func_80037F10(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, kernel_interrupt_mask, lw(rdram, kernel_interrupt_mask) & (~reg32(ctx->r4) | 0x401u));
}

// Raw PI DMA: waits on the PI status register.
void func_80037F60(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80037F60", pi_status_register);
}

// v0 = the word at 0x80048318 when the audio synthesizer record word is set, else 0.
void func_80038030(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, kernel_audio_synth_record) != 0 ? lw(rdram, kernel_audio_synth_word) : 0u);
}

// Raw PI word read through a handle: rewrites the PI domain timing registers first.
void func_80038050(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80038050", pi_domain_register);
}

// Raw PI word write through a handle: rewrites the PI domain timing registers first.
void func_800381C0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_800381C0", pi_domain_register);
}

// v0 = bit 31 of the AI status register.
void func_80038330(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80038330", ai_status_register);
}

// Empty.
void func_80038460(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_80038480(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
// Empty (in place of the timer compare-register write).
void func_80038490(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Floating-point rounding mode of the calling host thread: a0 bits 0-1 (0 to nearest, 1 toward
// zero, 2 toward +infinity, 3 toward -infinity); v0 = the previous mode in the same code.
void func_800384A0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint32_t previous = guest_rounding(std::fegetround());
    std::fesetround(host_rounding(reg32(ctx->r4)));
    set_result32(ctx, previous);
}

// Empty.
void func_800384B0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_800384C0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// v0 = 1 while the RSP status register shows a DMA busy or full.
void func_800384D0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_800384D0", sp_status_register);
}

// Reads the RSP status register.
void func_800384F0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_800384F0", sp_status_register);
}

// Writes the RSP status register.
void func_80038500(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80038500", sp_status_register);
}

// Raw RSP DMA.
void func_80038540(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80038540", sp_dma_register);
}

// Raw SI word read of the device address a0 (uncached) into *a1.
void func_800385D0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    device_register_fatal("func_800385D0", reg32(ctx->r4) | 0xA0000000u);
}

// Raw SI word write of a1 at the device address a0 (uncached).
void func_80038620(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    device_register_fatal("func_80038620", reg32(ctx->r4) | 0xA0000000u);
}

// Empty.
void func_80038750(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
void func_800387B0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// VI set-up: waits on the VI line counter.
void func_80038800(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_80038800", vi_current_line_register);
}

// v0 = the current VI context.
void func_80038910(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, kernel_vi_current));
}

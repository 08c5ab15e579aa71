// A clean exit: a game thread that polls instead of blocking ends at the exit request and is
// joined before the test returns, so nothing uses the runtime once the process's statics are
// destroyed. The sanitizer builds run this binary too; there a use after destruction at the
// end of the process fails it.
#include "guestos/message_queue.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

namespace {

constexpr std::uint32_t section_vram = 0x80000400u;
constexpr std::uint32_t poll_by_receive = section_vram;        // polls a queue without blocking
constexpr std::uint32_t poll_by_call = section_vram + 0x20;    // calls through the function lookup
constexpr std::uint32_t polled_function = section_vram + 0x40; // what the second one calls
constexpr std::uint32_t thread_record = 0x80100000u;
constexpr std::uint32_t queue = 0x80200000u, ring = 0x80210000u;

std::atomic<int> polls{0};
moodycamel::LightweightSemaphore polling;

void count_poll() {
    if (polls.fetch_add(1) == 0) {
        polling.signal();
    }
}

void receive_loop(std::uint8_t* rdram, GuestContext*) {
    for (;;) {
        guestos::recv_message(rdram, queue, 0, 0);
        count_poll();
    }
}

void call_loop(std::uint8_t* rdram, GuestContext* ctx) {
    for (;;) {
        get_function(polled_function)(rdram, ctx);
    }
}

void polled(std::uint8_t*, GuestContext*) {
    count_poll();
}

const quorix::FunctionTableEntry functions[] = {
    {receive_loop, 0x00, 0x20}, {call_loop, 0x20, 0x20}, {polled, 0x40, 0x20}};
quorix::SectionTableEntry sections[] = {{0x1000, section_vram, 0x60, functions, 3, nullptr, 0, 0}};

// Runs a game thread's entry as the runtime does: through the function lookup.
void run_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t sp, std::uint32_t) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = static_cast<std::int32_t>(sp);
    get_function(entry)(rdram, &ctx);
}

TEST(CleanExit, APollingGameThreadEndsAndIsJoinedAtTheExitRequest) {
    std::uint8_t* rdram = quorix_testing::test_rdram();
    quorix::register_section_table({sections, 1, 1});
    quorix::clear_loaded_sections();
    quorix::map_sections_in_rom_range(0x1000, section_vram, 0x60);
    guestos::set_thread_entry_runner(&run_entry);
    guestos::create_message_queue(rdram, queue, ring, 4);

    for (const std::uint32_t entry : {poll_by_receive, poll_by_call}) {
        SCOPED_TRACE(entry == poll_by_receive ? "receive without blocking" : "call through the lookup");
        guestos::clear_exit_request();
        guestos::reset_scheduler_state();
        guestos::init_thread_cleanup();
        polls = 0;
        guestos::create_thread(rdram, thread_record, 6, entry, 0, 0x80600000u, 10);
        guestos::start_thread(rdram, thread_record); // from a host thread: it runs at once
        polling.wait();

        guestos::request_exit();
        // A loaded machine can keep the woken thread off the CPU past the program's one
        // second; a thread that never ends still fails here.
        guestos::join_thread_cleanup(std::chrono::minutes(1));
        EXPECT_EQ(guestos::live_thread_count(), 0);
        EXPECT_EQ(guestos::thread_context_field(rdram, thread_record), 0u);
    }
    // The exit stays requested: the process ends from here as the program does.
}

} // namespace

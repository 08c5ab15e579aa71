// Message round trip between two guest threads, beside a raw round trip between two host
// threads on the same lightweight semaphores, measured in the same run.
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int batch = 1000;
constexpr std::uint32_t ping_thread = 0x80100000u, pong_thread = 0x80100100u;
constexpr std::uint32_t to_pong = 0x80200000u, to_ping = 0x80200020u;
constexpr std::uint32_t ping_entry = 0x80001000u, pong_entry = 0x80002000u;

moodycamel::LightweightSemaphore go{0, guestos::thread_semaphore_spins};
moodycamel::LightweightSemaphore finished{0, guestos::thread_semaphore_spins};
std::atomic<std::int64_t> batch_ns{0};

void ping(std::uint8_t* rdram) {
    // The partner runs whenever ping waits for its reply.
    guestos::create_thread(rdram, pong_thread, 2, pong_entry, 0, 0x80600000u, 10);
    guestos::start_thread(rdram, pong_thread);
    for (;;) {
        go.wait();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            guestos::send_message(rdram, to_pong, static_cast<std::uint32_t>(i), guestos::mesg_block);
            guestos::recv_message(rdram, to_ping, 0, guestos::mesg_block);
        }
        batch_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        finished.signal();
    }
}

void pong(std::uint8_t* rdram) {
    for (;;) {
        guestos::recv_message(rdram, to_pong, 0, guestos::mesg_block);
        guestos::send_message(rdram, to_ping, 0, guestos::mesg_block);
    }
}

void run_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t, std::uint32_t) {
    if (entry == ping_entry) {
        ping(rdram);
    } else {
        pong(rdram);
    }
}

// Each iteration is a batch of round trips; the counter gives one round trip.
void report_round_trip(benchmark::State& state, double total_ns) {
    state.counters["ns_per_round_trip"] = benchmark::Counter(total_ns / batch, benchmark::Counter::kAvgIterations);
}

void BM_GuestThreadRoundTrip(benchmark::State& state) {
    static guestos::RdramRegion region = guestos::RdramRegion::reserve(); // outlives every game thread
    std::uint8_t* rdram = region.base();
    guestos::set_thread_entry_runner(&run_entry);
    guestos::init_thread_cleanup();
    guestos::mark_game_side_thread();
    guestos::create_message_queue(rdram, to_pong, 0x80210000u, 1);
    guestos::create_message_queue(rdram, to_ping, 0x80210100u, 1);
    guestos::create_thread(rdram, ping_thread, 1, ping_entry, 0, 0x80610000u, 10);
    guestos::start_thread(rdram, ping_thread);
    double total_ns = 0;
    for (auto _ : state) {
        go.signal();
        finished.wait();
        total_ns += static_cast<double>(batch_ns.load());
        state.SetIterationTime(static_cast<double>(batch_ns.load()) / 1e9);
    }
    report_round_trip(state, total_ns);
    guestos::request_exit();
    go.signal();
    guestos::join_thread_cleanup();
    guestos::clear_exit_request();
}

void BM_HostSemaphoreRoundTrip(benchmark::State& state) {
    moodycamel::LightweightSemaphore a{0, guestos::thread_semaphore_spins};
    moodycamel::LightweightSemaphore b{0, guestos::thread_semaphore_spins};
    std::atomic<bool> stop{false};
    double total_ns = 0;
    std::thread partner([&] {
        for (;;) {
            a.wait();
            if (stop) {
                return;
            }
            b.signal();
        }
    });
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            a.signal();
            b.wait();
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
        total_ns += static_cast<double>(ns.count());
        state.SetIterationTime(static_cast<double>(ns.count()) / 1e9);
    }
    report_round_trip(state, total_ns);
    stop = true;
    a.signal();
    partner.join();
}

} // namespace

// The guest threads live for the whole process, so the guest benchmark runs once.
BENCHMARK(BM_HostSemaphoreRoundTrip)->UseManualTime()->Iterations(200);
BENCHMARK(BM_GuestThreadRoundTrip)->UseManualTime()->Iterations(200);
BENCHMARK_MAIN();

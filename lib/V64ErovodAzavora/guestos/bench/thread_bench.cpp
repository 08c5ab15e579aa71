// The cost of a guest hand-off beside a raw one: a message round trip between two guest threads
// and a round trip between two host threads on the same lightweight semaphores. Both pairs live
// for the whole run and are measured in alternating batches, so a change of the machine's load
// touches both alike; the medians of each and their ratio are reported, with the target.
//
// Each batch starts with untimed round trips. The pair that did not run last has been asleep
// in the OS (its waits spin only briefly), and on a virtual machine a sleeping processor is
// halted: its first hand-offs wait for the host to wake it, which costs tens of microseconds
// and would make each batch's figure mostly a measure of that wake-up.
//
// Both pairs run on the same two processors: GUESTOS_BENCH_CPUS="a,b", else the first two the
// process may use; GUESTOS_BENCH_CPUS=any leaves them to the OS. A round trip between two
// processors costs several times more on some pairs than on others (another core complex,
// another socket, or another host core under a virtual machine), and a pair left to the OS
// lands on any of them, so unpinned the ratio would mostly measure where each pair landed.
// Pinned threads cannot move off a processor that other work keeps busy: on a loaded machine
// both figures then rise, and `any` may give steadier ones.
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

constexpr int batch = 1000;  // round trips per batch
constexpr int warm_up = 200; // untimed round trips before each batch
constexpr std::uint32_t ping_thread = 0x80100000u, pong_thread = 0x80100100u;
constexpr std::uint32_t to_pong = 0x80200000u, to_ping = 0x80200020u;
constexpr std::uint32_t ping_entry = 0x80001000u, pong_entry = 0x80002000u;

using Semaphore = moodycamel::LightweightSemaphore;

std::int64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
}

// The two processors of both pairs; -1 when the process may use fewer than two.
struct Processors {
    int first = -1;
    int second = -1;
};

#if defined(__linux__)
Processors chosen_processors() {
    Processors p;
    if (const char* env = std::getenv("GUESTOS_BENCH_CPUS")) {
        if (std::sscanf(env, "%d,%d", &p.first, &p.second) != 2 || p.first < 0 || p.second < 0 ||
            p.first >= CPU_SETSIZE || p.second >= CPU_SETSIZE) {
            return Processors{};
        }
        return p;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return p;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) {
            continue;
        }
        if (p.first < 0) {
            p.first = cpu;
        } else {
            p.second = cpu;
            return p;
        }
    }
    return Processors{};
}

// Keeps the calling thread on `cpu` (nothing for -1).
void pin_to(int cpu) {
    if (cpu < 0) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}
#else
// Elsewhere both pairs are left to the OS.
Processors chosen_processors() {
    return Processors{};
}
void pin_to(int) {}
#endif

const Processors processors = chosen_processors();

// Two host threads passing the turn back and forth on two semaphores. The driver runs a batch
// when the bench posts `go_` and posts `finished_` with its time, as the guest pair does.
class RawPair {
public:
    RawPair() : partner_([this] { run_partner(); }), driver_([this] { run_driver(); }) {}
    ~RawPair() {
        stop_ = true;
        go_.signal();
        a_.signal();
        driver_.join();
        partner_.join();
    }
    std::int64_t run_batch() {
        go_.signal();
        finished_.wait();
        return batch_ns_.load();
    }

private:
    void run_driver() {
        pin_to(processors.first);
        for (;;) {
            go_.wait();
            if (stop_) {
                return;
            }
            round_trips(warm_up);
            const auto t0 = std::chrono::steady_clock::now();
            round_trips(batch);
            batch_ns_ = elapsed_ns(t0);
            finished_.signal();
        }
    }
    void round_trips(int n) {
        for (int i = 0; i < n; ++i) {
            a_.signal();
            b_.wait();
        }
    }
    void run_partner() {
        pin_to(processors.second);
        for (;;) {
            a_.wait();
            if (stop_) {
                return;
            }
            b_.signal();
        }
    }
    Semaphore a_{0, guestos::thread_semaphore_spins};
    Semaphore b_{0, guestos::thread_semaphore_spins};
    Semaphore go_{0, guestos::thread_semaphore_spins};
    Semaphore finished_{0, guestos::thread_semaphore_spins};
    std::atomic<std::int64_t> batch_ns_{0};
    std::atomic<bool> stop_{false};
    std::thread partner_;
    std::thread driver_;
};

// Two guest threads of equal priority passing a message back and forth: every receive blocks,
// so every message is one guest thread switch each way. The ping thread runs a batch when the
// bench posts `go` and posts `finished` with its time.
Semaphore go{0, guestos::thread_semaphore_spins};
Semaphore finished{0, guestos::thread_semaphore_spins};
std::atomic<std::int64_t> guest_batch_ns{0};

void round_trips(std::uint8_t* rdram, int n) {
    for (int i = 0; i < n; ++i) {
        guestos::send_message(rdram, to_pong, static_cast<std::uint32_t>(i), guestos::mesg_block);
        guestos::recv_message(rdram, to_ping, 0, guestos::mesg_block);
    }
}

void ping(std::uint8_t* rdram) {
    pin_to(processors.first);
    guestos::create_thread(rdram, pong_thread, 2, pong_entry, 0, 0x80600000u, 10);
    guestos::start_thread(rdram, pong_thread);
    for (;;) {
        go.wait();
        guestos::end_thread_if_exiting();
        round_trips(rdram, warm_up);
        const auto t0 = std::chrono::steady_clock::now();
        round_trips(rdram, batch);
        guest_batch_ns = elapsed_ns(t0);
        finished.signal();
    }
}

void pong(std::uint8_t* rdram) {
    pin_to(processors.second);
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

class GuestPair {
public:
    GuestPair() : region_(guestos::RdramRegion::reserve()) {
        std::uint8_t* rdram = region_.base();
        guestos::set_thread_entry_runner(&run_entry);
        guestos::init_thread_cleanup();
        guestos::mark_game_side_thread();
        guestos::create_message_queue(rdram, to_pong, 0x80210000u, 1);
        guestos::create_message_queue(rdram, to_ping, 0x80210100u, 1);
        guestos::create_thread(rdram, ping_thread, 1, ping_entry, 0, 0x80610000u, 10);
        guestos::start_thread(rdram, ping_thread);
    }
    ~GuestPair() {
        guestos::request_exit();
        go.signal();
        guestos::join_thread_cleanup();
        guestos::clear_exit_request();
    }
    std::int64_t run_batch() {
        go.signal();
        finished.wait();
        return guest_batch_ns.load();
    }

private:
    guestos::RdramRegion region_; // outlives both game threads
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Each iteration runs one batch of each pair, the order swapped every iteration; the time
// reported per iteration is the guest batch's.
void BM_GuestHandOffAgainstRawSemaphores(benchmark::State& state) {
    RawPair raw;
    GuestPair guest;
    std::vector<double> raw_ns, guest_ns;
    bool raw_first = true;
    for (auto _ : state) {
        std::int64_t r = 0, g = 0;
        if (raw_first) {
            r = raw.run_batch();
            g = guest.run_batch();
        } else {
            g = guest.run_batch();
            r = raw.run_batch();
        }
        raw_first = !raw_first;
        raw_ns.push_back(static_cast<double>(r) / batch);
        guest_ns.push_back(static_cast<double>(g) / batch);
        state.SetIterationTime(static_cast<double>(g) / 1e9);
    }
    const double raw_median = median(raw_ns), guest_median = median(guest_ns);
    state.counters["raw_ns_per_round_trip"] = raw_median;
    state.counters["guest_ns_per_round_trip"] = guest_median;
    const double ratio = raw_median > 0 ? guest_median / raw_median : 0.0;
    state.counters["guest_to_raw"] = ratio;
    char where[48] = "processors left to the OS";
    if (processors.first >= 0) {
        std::snprintf(where, sizeof where, "processors %d and %d", processors.first, processors.second);
    }
    std::printf("guest message round trip %.0f ns, raw semaphore round trip %.0f ns: %.2fx (target at most 1.5x): "
                "%s (%s)\n",
                guest_median, raw_median, ratio, ratio <= 1.5 ? "met" : "missed", where);
}

} // namespace

// The guest threads cannot be started twice in one process, so the benchmark runs once.
BENCHMARK(BM_GuestHandOffAgainstRawSemaphores)->UseManualTime()->Iterations(200);
BENCHMARK_MAIN();

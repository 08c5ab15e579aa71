// Shared fixtures of the thread-layer tests: guest memory with a clean scheduler, thread
// records with host records but no host thread (for scheduling steps), and a small table of
// native guest functions run by real game threads.
#pragma once

#include "guestos/threads.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace thread_tests {

inline constexpr std::uint32_t thread_base = 0x80100000u; // record i at thread_base + 0x100 * i
inline constexpr std::uint32_t queue_base = 0x80200000u;  // queue record i at queue_base + 0x20 * i
inline constexpr std::uint32_t ring_base = 0x80210000u;   // ring i at ring_base + 0x100 * i

inline std::uint32_t thread_addr(int i) {
    return thread_base + 0x100u * static_cast<std::uint32_t>(i);
}
inline std::uint32_t queue_addr(int i) {
    return queue_base + 0x20u * static_cast<std::uint32_t>(i);
}
inline std::uint32_t ring_addr(int i) {
    return ring_base + 0x100u * static_cast<std::uint32_t>(i);
}

// Guest memory, a reset scheduler and external queue, and no exit request, for each test.
class ThreadTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A guest thread record with a registered host record but no host thread: scheduling
    // steps post its resume semaphore, which the test then checks.
    guestos::UltraThreadContext* make_thread(std::uint32_t t, std::int32_t priority, std::int32_t id);

    // True once when t's resume semaphore was posted.
    bool was_resumed(std::uint32_t t);

    // The run queue as a list of record addresses.
    std::vector<std::uint32_t> run_queue_order() const;
    std::vector<std::uint32_t> queue_order(std::uint32_t q) const;

private:
    std::vector<std::unique_ptr<guestos::UltraThreadContext>> contexts_;
    std::vector<std::uint32_t> records_;
};

// Native guest functions by entry vram, run by the thread entry runner on game threads.
using GuestFunction = std::function<void(std::uint8_t* rdram, std::uint32_t argument)>;
void set_guest_function(std::uint32_t entry, GuestFunction fn);
void clear_guest_functions();

// Installs the runner that calls the functions above, and starts the cleanup thread.
void start_thread_runtime();
// Requests the exit, joins the cleanup and clears the request again; every game thread of
// the test has ended afterwards (live_thread_count() is 0 unless one is stuck).
void stop_thread_runtime();

// Counts game threads inside test code, to show that at most one runs at a time.
class RunningGuard {
public:
    RunningGuard();
    ~RunningGuard();
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
    static int max_seen();
    static void reset();
};

} // namespace thread_tests

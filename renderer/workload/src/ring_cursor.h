// The hand-over step the workload and present rings share: a producer waits while the ring is
// full, then moves its write cursor on and wakes the consumer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Prism {

// `blocker()` reads, under `ringMutex`, the slot the producer may not move onto; whoever moves it
// notifies `ringChanged`. Stops waiting when `running` is cleared (which notifies as well); each
// wait is counted in `fullRingWaits`. The producer sleeps while it waits: a consumer held up for
// long (the UI showing a message box on the present thread) costs no CPU.
template <typename Blocker>
void advanceRingCursor(uint32_t& writeCursor, std::mutex& ringMutex, std::condition_variable& ringChanged,
                       const std::atomic<bool>& running, std::atomic<uint64_t>& fullRingWaits, Blocker blocker) {
    const uint32_t next = (writeCursor + 1) & 3;
    std::unique_lock lock(ringMutex);
    if (blocker() == next && running) {
        fullRingWaits.fetch_add(1, std::memory_order_relaxed);
        ringChanged.wait(lock, [&] { return blocker() != next || !running; });
    }
    writeCursor = next;
    ringChanged.notify_all();
}

// Marks the slot written last as ready for the consumer: `readyCursor` becomes writeCursor - 1.
inline void markRingSlotReady(uint32_t& readyCursor, uint32_t writeCursor, std::mutex& ringMutex,
                              std::condition_variable& ringChanged) {
    std::lock_guard lock(ringMutex);
    readyCursor = (writeCursor + 3) & 3;
    ringChanged.notify_all();
}

} // namespace Prism

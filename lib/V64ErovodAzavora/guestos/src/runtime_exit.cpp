// The exit request and the wakers that end this layer's blocking waits.
#include "guestos/runtime_exit.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace guestos {
namespace {

// Outside the state so that exit_requested, which every yield asks, is one load with no
// initialisation guard. Constant-initialised, so it is usable from the start.
std::atomic<bool> requested{false};

struct ExitState {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<void (*)()> wakers;
};

// Never destroyed: threads may still test the flag while the process ends.
ExitState& state() {
    static ExitState* s = new ExitState();
    return *s;
}

} // namespace

void request_exit() {
    ExitState& s = state();
    std::vector<void (*)()> wakers;
    {
        std::lock_guard lock(s.mutex);
        if (requested.exchange(true)) {
            return;
        }
        wakers = s.wakers;
    }
    s.changed.notify_all();
    for (auto* waker : wakers) {
        waker();
    }
}

bool exit_requested() {
    return requested.load(std::memory_order_acquire);
}

void wait_for_exit() {
    ExitState& s = state();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return requested.load(); });
}

void add_exit_waker(void (*waker)()) {
    ExitState& s = state();
    std::lock_guard lock(s.mutex);
    for (auto* w : s.wakers) {
        if (w == waker) {
            return;
        }
    }
    s.wakers.push_back(waker);
}

void clear_exit_request() {
    ExitState& s = state();
    std::lock_guard lock(s.mutex);
    requested.store(false);
}

} // namespace guestos

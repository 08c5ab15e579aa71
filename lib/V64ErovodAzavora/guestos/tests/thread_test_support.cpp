// Shared fixtures of the thread-layer tests.
#include "thread_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"

#include <chrono>
#include <map>
#include <mutex>

namespace thread_tests {
namespace {

std::mutex functions_mutex;
std::map<std::uint32_t, GuestFunction>& functions() {
    // The map is never destroyed, so a game thread still running during static destruction cannot
    // find it gone.
    static auto* f = new std::map<std::uint32_t, GuestFunction>();
    return *f;
}

void run_guest_function(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t, std::uint32_t argument) {
    GuestFunction fn;
    {
        std::lock_guard lock(functions_mutex);
        auto it = functions().find(entry);
        if (it == functions().end()) {
            return;
        }
        // The function is copied under the lock and called after its release. Guest functions can
        // block for a whole test, and holding the mutex that long would stall other threads'
        // lookups and set_guest_function().
        fn = it->second;
    }
    fn(rdram, argument);
}

std::atomic<int> running{0};
std::atomic<int> max_running{0};

} // namespace

void ThreadTest::SetUp() {
    GuestMemoryTest::SetUp();
    guestos::clear_exit_request();
    guestos::reset_scheduler_state();
    guestos::reset_external_messages();
    guestos::unmark_game_side_thread();
}

void ThreadTest::TearDown() {
    for (std::uint32_t t : records_) {
        // The registry points into contexts_, so its entries go before the fixture frees the
        // contexts. The lookup reads guest memory, which is why this precedes the base TearDown.
        guestos::registry_remove_if(t, guestos::lookup_thread_context(rdram, t));
    }
    guestos::unmark_game_side_thread();
    guestos::reset_scheduler_state();
    guestos::reset_external_messages();
    GuestMemoryTest::TearDown();
}

guestos::UltraThreadContext* ThreadTest::make_thread(std::uint32_t t, std::int32_t priority, std::int32_t id) {
    // Each context has its own allocation, so the pointers held by the guest record and the
    // registry stay valid when the vector grows.
    contexts_.push_back(std::make_unique<guestos::UltraThreadContext>());
    guestos::UltraThreadContext* context = contexts_.back().get();
    guestos::set_thread_priority_word(rdram, t, priority);
    guestos::set_thread_id(rdram, t, id);
    guestos::set_thread_context_field(rdram, t, reinterpret_cast<std::uintptr_t>(context));
    guestos::registry_set(t, guestos::ThreadRegistryEntry{context, priority, id});
    records_.push_back(t);
    return context;
}

bool ThreadTest::was_resumed(std::uint32_t t) {
    // t must be registered, since the result is dereferenced unchecked. The tryWait() below takes
    // one post, so a second call after a single resume gives false.
    guestos::UltraThreadContext* context = guestos::registry_find(t)->context;
    return context->resume.tryWait();
}

std::vector<std::uint32_t> ThreadTest::run_queue_order() const {
    return queue_order(guestos::run_queue);
}

std::vector<std::uint32_t> ThreadTest::queue_order(std::uint32_t q) const {
    std::vector<std::uint32_t> order;
    // The cap of 64 ends the walk on a list that loops.
    for (std::uint32_t t = guestos::thread_queue_peek(rdram, q); t != 0 && order.size() < 64;
         t = guestos::thread_next(rdram, t)) {
        order.push_back(t);
    }
    return order;
}

void set_guest_function(std::uint32_t entry, GuestFunction fn) {
    std::lock_guard lock(functions_mutex);
    functions()[entry] = std::move(fn);
}

void clear_guest_functions() {
    std::lock_guard lock(functions_mutex);
    functions().clear();
}

void start_thread_runtime() {
    guestos::set_thread_entry_runner(&run_guest_function);
    guestos::init_thread_cleanup();
}

void stop_thread_runtime() {
    // The exit request comes before the join because it is what makes waiting game threads end. It
    // is cleared and the function table emptied only afterwards, leaving a clean start for the
    // next test.
    guestos::request_exit();
    // A loaded machine can keep a woken thread off the CPU past the program's one second; a
    // thread that never ends still fails the test that checks the count.
    guestos::join_thread_cleanup(std::chrono::minutes(1));
    guestos::clear_exit_request();
    guestos::set_thread_callbacks(nullptr);
    clear_guest_functions();
}

RunningGuard::RunningGuard() {
    const int now = running.fetch_add(1) + 1;
    int seen = max_running.load();
    // A failed exchange reloads seen, so the loop ends when this count is stored or another thread
    // has already recorded one at least as high. With now = 2 and seen = 1, the maximum goes from
    // 1 to 2.
    while (now > seen && !max_running.compare_exchange_weak(seen, now)) {
    }
}

RunningGuard::~RunningGuard() {
    running.fetch_sub(1);
}

int RunningGuard::max_seen() {
    return max_running.load();
}

// No guard may be alive here, or its destructor would later take the count below zero.
void RunningGuard::reset() {
    running.store(0);
    max_running.store(0);
}

} // namespace thread_tests

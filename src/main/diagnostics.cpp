// RenderDoc capture, the stack sampler and the hardware write watch, on the platform's services:
// the library RenderDoc loaded, samples of every thread's stack, and a write breakpoint per thread
// that reports on the writer.
#include "diagnostics.h"

#include "entry_options.h"
#include "render_context.h"
#include "switches.h"

#include "platform/crash_reporter.h"
#include "platform/loaded_modules.h"
#include "platform/stack_trace.h"
#include "platform/switches.h"
#include "platform/thread.h"
#include "platform/write_watch.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// --- RenderDoc --------------------------------------------------------------------------------

// The in-application API table, version 1.1.2: only the slots used here are typed.
struct RenderDocApi {
    // The untyped slots keep the typed ones at their offsets in the table RenderDoc fills in, so
    // their counts matter even though nothing here calls them.
    void* slots_before_captures[13];
    std::uint32_t (*GetNumCaptures)();
    void* slots_between[8];
    void (*TriggerMultiFrameCapture)(std::uint32_t frames);
};
// With 13 slots ahead, GetNumCaptures has index 13; that slot and 8 more put
// TriggerMultiFrameCapture at 13 + 1 + 8 = 22. A wrong count would call a different function
// through the pointer.
static_assert(offsetof(RenderDocApi, GetNumCaptures) == 13 * sizeof(void*));
static_assert(offsetof(RenderDocApi, TriggerMultiFrameCapture) == 22 * sizeof(void*));

using GetApiFn = int (*)(int version, void** out);
constexpr int renderdoc_api_1_1_2 = 10102;

// --- Sampler ----------------------------------------------------------------------------------

constexpr int sample_frames = 16;

// Runs once on a thread of its own. After the delay it walks the process's thread ids and prints
// each stack before taking the next, so the samples are not from one instant. Its own stack is
// left out.
void sample_threads(int delay_seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(delay_seconds));
    const std::uint32_t self = platform::current_thread_id();
    for (const std::uint32_t tid : platform::process_thread_ids()) {
        if (tid == self) {
            continue;
        }
        std::uintptr_t frames[sample_frames];
        const int count = platform::sample_thread_stack(tid, frames, sample_frames);
        if (count < 0) {
            continue; // the thread ended, or did not answer
        }
        std::fprintf(stderr, "[jtn][sample] thread %lu:\n", static_cast<unsigned long>(tid));
        for (int i = 0; i < count; ++i) {
            platform::print_stack_frame(i, frames[i]);
        }
    }
    std::fputs("[jtn][sample] done\n", stderr);
    std::fflush(stderr);
}

// --- Write watch ------------------------------------------------------------------------------

constexpr int watch_backtrace_frames = 14;
// Return addresses less than 256 MiB above program_base count as the program's own; the backtrace
// leaves out the rest.
constexpr std::uintptr_t module_span = 0x10000000u;

// The word of the latest arming pass, kept so that the hit handler can print its value; null until
// a pass has got beyond the probe.
std::atomic<volatile std::uint32_t*> watched_word{nullptr};
std::atomic<std::uint64_t> hits{0};
// This and backtrace_limit need no atomics: both are written once, under handler_once, before the
// handler is registered and so before any breakpoint can report.
std::uintptr_t program_base = 0;
int backtrace_limit = 12;
std::once_flag handler_once;
std::mutex armed_mutex;
std::map<std::uint32_t, platform::WriteWatch> armed_threads; // by thread; kept for the process's life
std::atomic<bool> reported_unavailable{false};
volatile std::uint32_t probe_word = 0;
std::atomic<bool> probe_hit{false};

// On the writing thread, inside the host's handler.
void watch_hit(const platform::WriteWatchHit& hit) {
    // The probe's write only raises its flag. It is neither printed nor counted, so
    // write_watch_hits() stays at 0 until the watched word is hit.
    if (hit.word == &probe_word) {
        probe_hit.store(true);
        return;
    }
    volatile std::uint32_t* word = watched_word.load();
    std::fprintf(stderr, "[tvn2][ww] watch hit: rip=Tvn2Quorixiled+0x%llX tid=%lu value_now=%08X\n",
                 static_cast<unsigned long long>(hit.resume_at - program_base),
                 static_cast<unsigned long>(platform::current_thread_id()), word != nullptr ? *word : 0u);
    // fetch_add returns the count before this hit, hence the + 1: with a limit of 12, hits 1 to 12
    // get a backtrace and hit 13 only its one line. A limit of 0 turns backtraces off, while hits
    // are still counted.
    if (hits.fetch_add(1) + 1 <= static_cast<std::uint64_t>(backtrace_limit)) {
        std::uintptr_t frames[watch_backtrace_frames];
        const int count = platform::capture_stack(frames, watch_backtrace_frames);
        for (int i = 0; i < count; ++i) {
            if (frames[i] >= program_base && frames[i] - program_base < module_span) {
                std::fprintf(stderr, "[tvn2][ww]   bt[%d]=Tvn2Quorixiled+0x%llX\n", i,
                             static_cast<unsigned long long>(frames[i] - program_base));
            }
        }
    }
}

// Passing its own address makes module_base find the module this code is linked into. The handler
// is registered last, because watch_hit reads the two values set before it.
void install_watch_handler() {
    program_base = platform::module_base(reinterpret_cast<const void*>(&install_watch_handler));
    backtrace_limit = write_watch_backtrace_limit(platform::switch_value(entry_switches::write_watch_backtraces));
    platform::set_write_watch_handler(watch_hit);
}

// Some machines (virtual ones without debug registers) accept a breakpoint that never fires:
// a write of the calling thread to a word of its own must arrive before any thread is armed.
// Empty when it did; otherwise why not.
std::string breakpoints_refusal() {
    platform::WriteWatch probe;
    std::string reason;
    if (probe.arm(&probe_word, platform::current_thread_id(), reason) != platform::WriteWatchStatus::Armed) {
        return reason;
    }
    // probe_word is volatile, so the compiler must emit this store; without a real write the
    // breakpoint would have nothing to report.
    probe_word = probe_word + 1;
    // Waits for the flag in up to 50 sleeps of at least 1 ms, and stops as soon as it is seen.
    for (int i = 0; i < 50 && !probe_hit.load(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    probe.close();
    return probe_hit.load() ? std::string() : std::string("breakpoints do not fire on this machine");
}

void report_unavailable(const char* reason) {
    // exchange returns the old flag, so of several callers only the first prints its reason.
    if (!reported_unavailable.exchange(true)) {
        std::fprintf(stderr, "[tvn2][ww] hardware write watch not available: %s\n", reason);
    }
}

void arming_thread(std::uint32_t target) {
    std::uint8_t* base = nullptr;
    while ((base = recorded_rdram_base()) == nullptr) {
        std::this_thread::sleep_for(100ms);
    }
    // The 32-bit sum wraps and takes the guest base off the address: 0x80123458 + 0x80000000
    // leaves 0x00123458, the offset into guest memory. The cast back to 32 bits comes before the
    // pointer addition.
    auto* host = reinterpret_cast<volatile std::uint32_t*>(base + static_cast<std::uint32_t>(target + 0x80000000u));
    std::fprintf(stderr, "[tvn2][ww] watching vram 0x%08X at host %p\n", target, const_cast<std::uint32_t*>(host));
    // A breakpoint belongs to one thread, so the passes repeat to reach threads started since the
    // last one. A negative result ends the loop for good.
    for (;;) {
        if (arm_write_watch_pass(host) < 0) {
            return;
        }
        std::this_thread::sleep_for(300ms);
    }
}

} // namespace

// The order matters: the handler must be installed before the probe, whose write is reported
// through it, and the probe must succeed before other threads are armed. The lock covers the
// armed_threads map and lets one pass run at a time.
int arm_write_watch_pass(volatile std::uint32_t* host) {
    std::call_once(handler_once, install_watch_handler);
    std::lock_guard lock(armed_mutex);
    // Probed in the first pass only; later passes reuse the stored answer, so a refusal is final
    // for the process.
    static const std::string refusal = breakpoints_refusal();
    if (!refusal.empty()) {
        report_unavailable(refusal.c_str());
        return -1;
    }
    // Stored before any thread is armed, so that a hit arriving during this pass already finds the
    // word to print.
    watched_word.store(host);
    const std::uint32_t self = platform::current_thread_id();
    int armed = 0;
    for (const std::uint32_t tid : platform::process_thread_ids()) {
        if (tid == self || armed_threads.count(tid) != 0) {
            continue;
        }
        platform::WriteWatch watch;
        std::string reason;
        switch (watch.arm(host, tid, reason)) {
        case platform::WriteWatchStatus::Armed:
            // The watch moves into the map because the local one ends with this iteration. The
            // entry also makes later passes skip the thread.
            armed_threads.emplace(tid, std::move(watch));
            ++armed;
            break;
        // Gives up the whole pass, but threads armed before this one stay in the map with their
        // watches.
        case platform::WriteWatchStatus::Refused: report_unavailable(reason.c_str()); return -1;
        case platform::WriteWatchStatus::TryLater: break; // the thread ended meanwhile: tried again in the next pass
        }
    }
    return armed;
}

std::uint64_t write_watch_hits() {
    return hits.load();
}

void arm_renderdoc_capture() {
    auto get_api = reinterpret_cast<GetApiFn>(platform::find_symbol_in_loaded_library("renderdoc", "RENDERDOC_GetAPI"));
    RenderDocApi* api = nullptr;
    if (get_api == nullptr || get_api(renderdoc_api_1_1_2, reinterpret_cast<void**>(&api)) != 1 || api == nullptr) {
        return;
    }
    const int delay = renderdoc_delay_seconds(platform::switch_value(entry_switches::renderdoc_delay));
    std::fprintf(stderr, "[jtn][renderdoc] in-app API active; capture will trigger at t+%ds\n", delay);
    // api and delay are captured by value, since the detached thread outlives this function's
    // locals.
    std::thread([api, delay] {
        std::this_thread::sleep_for(std::chrono::seconds(delay));
        std::fputs("[jtn][renderdoc] triggering capture NOW\n", stderr);
        api->TriggerMultiFrameCapture(12);
        std::this_thread::sleep_for(2s);
        std::fprintf(stderr, "[jtn][renderdoc] captures so far: %u\n", api->GetNumCaptures());
    }).detach();
}

void start_diagnostics() {
    if (const char* sample = platform::switch_value(entry_switches::stack_sample)) {
        const int delay = sample_delay_seconds(sample);
        std::thread(sample_threads, delay).detach();
    }
    if (const char* watch = platform::switch_value(entry_switches::write_watch)) {
        std::fprintf(stderr, "[tvn2][ww] armed, target vram %s\n", watch);
        if (const std::optional<std::uint32_t> target = write_watch_target(watch)) {
            // The arming passes use the same once flag, so their own call then does nothing.
            std::call_once(handler_once, install_watch_handler);
            std::thread(arming_thread, *target).detach();
        } else {
            std::fprintf(stderr, "[tvn2][ww] not a hexadecimal address: %s\n", watch);
        }
    }
}

// RenderDoc capture, the stack sampler and the hardware write watch. On this platform threads
// are sampled by a signal that each thread answers with its own backtrace, and the write watch
// is a perf_event hardware breakpoint per thread whose overflow signal reaches the writer.
#include "diagnostics.h"

#include "crash_handlers.h"
#include "entry_options.h"
#include "render_context.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// --- RenderDoc --------------------------------------------------------------------------------

// The in-application API table, version 1.1.2: only the slots used here are typed.
struct RenderDocApi {
    void* slots_before_captures[13];
    std::uint32_t (*GetNumCaptures)();
    void* slots_between[8];
    void (*TriggerMultiFrameCapture)(std::uint32_t frames);
};
static_assert(offsetof(RenderDocApi, GetNumCaptures) == 13 * sizeof(void*));
static_assert(offsetof(RenderDocApi, TriggerMultiFrameCapture) == 22 * sizeof(void*));

using GetApiFn = int (*)(int version, void** out);
constexpr int renderdoc_api_1_1_2 = 10102;

// --- Thread list ------------------------------------------------------------------------------

std::vector<pid_t> process_threads() {
    std::vector<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.') {
                tids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
            }
        }
        closedir(dir);
    }
    return tids;
}

pid_t current_tid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// --- Sampler ----------------------------------------------------------------------------------

constexpr int sample_frames = 16;
const int sample_signal = SIGRTMIN + 3;

struct Sample {
    void* frames[sample_frames + 2];
    std::atomic<int> count{-1};
};
Sample* sample_target = nullptr;

void sample_handler(int, siginfo_t*, void*) {
    if (Sample* s = sample_target) {
        s->count.store(backtrace(s->frames, sample_frames + 2));
    }
}

void sample_threads(int delay_seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(delay_seconds));
    struct sigaction sa {};
    sa.sa_sigaction = sample_handler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(sample_signal, &sa, nullptr);
    const pid_t self = current_tid();
    for (pid_t tid : process_threads()) {
        if (tid == self) {
            continue;
        }
        Sample sample;
        sample_target = &sample;
        if (syscall(SYS_tgkill, getpid(), tid, sample_signal) != 0) {
            continue; // the thread ended
        }
        const auto end = std::chrono::steady_clock::now() + 500ms;
        while (sample.count.load() < 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        sample_target = nullptr;
        const int count = sample.count.load();
        if (count < 0) {
            continue;
        }
        std::fprintf(stderr, "[jtn][sample] thread %lu:\n", static_cast<unsigned long>(tid));
        // Skip the handler's own frame and the signal return.
        for (int i = 2, index = 0; i < count; ++i, ++index) {
            print_stack_frame(index, reinterpret_cast<std::uintptr_t>(sample.frames[i]));
        }
    }
    std::fputs("[jtn][sample] done\n", stderr);
    std::fflush(stderr);
}

// --- Write watch ------------------------------------------------------------------------------

constexpr int watch_backtrace_frames = 14;
constexpr std::uintptr_t module_span = 0x10000000u;
const int watch_signal = SIGRTMIN + 4;

std::atomic<volatile std::uint32_t*> watched_word{nullptr};
std::atomic<std::uint64_t> hits{0};
std::uintptr_t program_base = 0;
int backtrace_limit = 12;
std::once_flag handler_once;
std::mutex armed_mutex;
std::set<pid_t> armed_threads;
std::atomic<bool> reported_unavailable{false};
std::atomic<int> probe_fd{-1};
std::atomic<bool> probe_hit{false};

void watch_handler(int, siginfo_t* info, void* raw_context) {
    if (info->si_fd == probe_fd.load()) {
        probe_hit.store(true);
        return;
    }
    std::uintptr_t rip = 0;
#if defined(__x86_64__)
    rip = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(raw_context)->uc_mcontext.gregs[REG_RIP]);
#endif
    volatile std::uint32_t* word = watched_word.load();
    std::fprintf(stderr, "[tvn2][ww] watch hit: rip=Tvn2Quorixiled+0x%llX tid=%lu value_now=%08X\n",
                 static_cast<unsigned long long>(rip - program_base), static_cast<unsigned long>(current_tid()),
                 word != nullptr ? *word : 0u);
    if (hits.fetch_add(1) + 1 <= static_cast<std::uint64_t>(backtrace_limit)) {
        void* frames[watch_backtrace_frames];
        const int count = backtrace(frames, watch_backtrace_frames);
        for (int i = 0; i < count; ++i) {
            const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
            if (address >= program_base && address - program_base < module_span) {
                std::fprintf(stderr, "[tvn2][ww]   bt[%d]=Tvn2Quorixiled+0x%llX\n", i,
                             static_cast<unsigned long long>(address - program_base));
            }
        }
    }
    // Re-arm for the next write.
    ioctl(info->si_fd, PERF_EVENT_IOC_REFRESH, 1);
}

void install_watch_handler() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&install_watch_handler), &info) != 0) {
        program_base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    backtrace_limit = write_watch_backtrace_limit(std::getenv("JTN2K_WW_BT"));
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction sa {};
    sa.sa_sigaction = watch_handler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(watch_signal, &sa, nullptr);
}

// A write breakpoint on `host` for thread `tid`; the descriptor, or -1 with errno set.
int open_breakpoint(volatile std::uint32_t* host, pid_t tid) {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof(attr);
    attr.bp_type = HW_BREAKPOINT_W;
    attr.bp_addr = reinterpret_cast<std::uint64_t>(host);
    attr.bp_len = HW_BREAKPOINT_LEN_4;
    attr.sample_period = 1;
    attr.wakeup_events = 1;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    const int fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd < 0) {
        return -1;
    }
    f_owner_ex owner{F_OWNER_TID, tid};
    if (fcntl(fd, F_SETFL, O_ASYNC) != 0 || fcntl(fd, F_SETSIG, watch_signal) != 0 ||
        fcntl(fd, F_SETOWN_EX, &owner) != 0 || ioctl(fd, PERF_EVENT_IOC_RESET, 0) != 0 ||
        ioctl(fd, PERF_EVENT_IOC_REFRESH, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Some machines (virtual ones without debug registers) accept a breakpoint that never fires:
// a write of the calling thread to a word of its own must arrive before any thread is armed.
bool breakpoints_fire() {
    static volatile std::uint32_t probe_word = 0;
    const int fd = open_breakpoint(&probe_word, current_tid());
    if (fd < 0) {
        return false;
    }
    probe_fd.store(fd);
    probe_word = probe_word + 1;
    for (int i = 0; i < 50 && !probe_hit.load(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    probe_fd.store(-1);
    close(fd);
    if (!probe_hit.load()) {
        errno = ENODEV;
        return false;
    }
    return true;
}

void report_unavailable(const char* reason) {
    if (!reported_unavailable.exchange(true)) {
        std::fprintf(stderr, "[tvn2][ww] hardware write watch not available: %s\n", reason);
    }
}

void arming_thread(std::uint32_t target) {
    std::uint8_t* base = nullptr;
    while ((base = recorded_rdram_base()) == nullptr) {
        std::this_thread::sleep_for(100ms);
    }
    auto* host = reinterpret_cast<volatile std::uint32_t*>(base + static_cast<std::uint32_t>(target + 0x80000000u));
    std::fprintf(stderr, "[tvn2][ww] watching vram 0x%08X at host %p\n", target, const_cast<std::uint32_t*>(host));
    for (;;) {
        if (arm_write_watch_pass(host) < 0) {
            return;
        }
        std::this_thread::sleep_for(300ms);
    }
}

} // namespace

int arm_write_watch_pass(volatile std::uint32_t* host) {
    std::call_once(handler_once, install_watch_handler);
    std::lock_guard lock(armed_mutex);
    static const std::string refusal = breakpoints_fire() ? std::string()
                                       : errno == ENODEV ? std::string("breakpoints do not fire on this machine")
                                                         : std::string(std::strerror(errno));
    if (!refusal.empty()) {
        report_unavailable(refusal.c_str());
        return -1;
    }
    watched_word.store(host);
    const pid_t self = current_tid();
    int armed = 0;
    for (pid_t tid : process_threads()) {
        if (tid == self || armed_threads.count(tid) != 0) {
            continue;
        }
        if (open_breakpoint(host, tid) >= 0) {
            armed_threads.insert(tid);
            ++armed;
        } else if (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENOSYS || errno == EOPNOTSUPP ||
                   errno == EINVAL || errno == ENODEV) {
            report_unavailable(std::strerror(errno));
            return -1;
        }
        // Any other failure (the thread ended meanwhile): tried again in the next pass.
    }
    return armed;
}

std::uint64_t write_watch_hits() {
    return hits.load();
}

void arm_renderdoc_capture() {
    void* library = dlopen("librenderdoc.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return;
    }
    auto get_api = reinterpret_cast<GetApiFn>(dlsym(library, "RENDERDOC_GetAPI"));
    RenderDocApi* api = nullptr;
    if (get_api == nullptr || get_api(renderdoc_api_1_1_2, reinterpret_cast<void**>(&api)) != 1 || api == nullptr) {
        return;
    }
    const int delay = renderdoc_delay_seconds(std::getenv("JTN_RDC_T"));
    std::fprintf(stderr, "[jtn][renderdoc] in-app API active; capture will trigger at t+%ds\n", delay);
    std::thread([api, delay] {
        std::this_thread::sleep_for(std::chrono::seconds(delay));
        std::fputs("[jtn][renderdoc] triggering capture NOW\n", stderr);
        api->TriggerMultiFrameCapture(12);
        std::this_thread::sleep_for(2s);
        std::fprintf(stderr, "[jtn][renderdoc] captures so far: %u\n", api->GetNumCaptures());
    }).detach();
}

void start_diagnostics() {
    if (const char* sample = std::getenv("JTN_SAMPLE")) {
        const int delay = sample_delay_seconds(sample);
        std::thread(sample_threads, delay).detach();
    }
    if (const char* watch = std::getenv("JTN2K_WRITEWATCH")) {
        std::fprintf(stderr, "[tvn2][ww] armed, target vram %s\n", watch);
        if (const std::optional<std::uint32_t> target = write_watch_target(watch)) {
            std::call_once(handler_once, install_watch_handler);
            std::thread(arming_thread, *target).detach();
        } else {
            std::fprintf(stderr, "[tvn2][ww] not a hexadecimal address: %s\n", watch);
        }
    }
}

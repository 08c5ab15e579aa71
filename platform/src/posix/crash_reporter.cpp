// The terminate handler and the fatal-signal reporter on POSIX hosts. Processor faults arrive as
// signals; each is reported with the code the log format uses for it (an invalid access is
// 0xC0000005) and the stack walked from the faulting instruction. The fault may strike inside the
// allocator or with the stack used up, so that report names modules and offsets only.
#include "platform/crash_reporter.h"

#include "platform/thread.h"

#include "../common/report_line.h"
#include "../common/terminate_report.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <initializer_list>
#include <link.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

using detail::report_module_name_limit;
using detail::ReportLine;

constexpr int max_frames = 64;
constexpr std::size_t module_name_limit = report_module_name_limit;
constexpr std::size_t symbol_name_limit = 511;

constexpr unsigned long code_access_violation = 0xC0000005ul;
constexpr unsigned long code_illegal_instruction = 0xC000001Dul;
constexpr unsigned long code_integer_divide_by_zero = 0xC0000094ul;
constexpr unsigned long code_float_invalid = 0xC0000090ul;

// The module file name after its last separator, cut to the limit.
void module_name(const char* path, char* out, std::size_t size) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    std::size_t n = 0;
    for (; n + 1 < size && base[n] != '\0'; ++n) {
        out[n] = base[n];
    }
    out[n] = '\0';
}

unsigned long exception_code(int sig, int si_code) {
    switch (sig) {
    case SIGILL: return code_illegal_instruction;
    case SIGFPE: return si_code == FPE_INTDIV ? code_integer_divide_by_zero : code_float_invalid;
    default: return code_access_violation;
    }
}

// The modules loaded when the reporters were installed, taken while that was still safe: the
// fault reporter may not ask the loader (its lock may be held by the faulting thread).
struct LoadedModule {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t base = 0;
    char name[module_name_limit + 1] = {};
};
constexpr int max_modules = 256;
LoadedModule loaded_modules[max_modules];
int loaded_module_count = 0;

int note_module(dl_phdr_info* info, std::size_t, void*) {
    if (loaded_module_count == max_modules) {
        return 1;
    }
    LoadedModule& m = loaded_modules[loaded_module_count];
    m.start = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
        m.start = std::min(m.start, from);
        m.end = std::max(m.end, from + ph.p_memsz);
    }
    if (m.start >= m.end) {
        return 0;
    }
    m.base = info->dlpi_addr;
    const char* path = info->dlpi_name;
    char own[PATH_MAX];
    if (path == nullptr || *path == '\0') {
        // The program itself.
        const ssize_t n = readlink("/proc/self/exe", own, sizeof(own) - 1);
        own[n > 0 ? n : 0] = '\0';
        path = own;
    }
    module_name(path, m.name, sizeof(m.name));
    ++loaded_module_count;
    return 0;
}

// Writes the line to standard error with write(2) and clears it.
void write_out(ReportLine& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    line.clear();
}

// The frame line without a symbol, from the table of modules.
void report_frame(int index, std::uintptr_t address) {
    const LoadedModule* module = nullptr;
    for (int i = 0; i < loaded_module_count; ++i) {
        if (address >= loaded_modules[i].start && address < loaded_modules[i].end) {
            module = &loaded_modules[i];
            break;
        }
    }
    ReportLine line;
    line.text("  #").number(static_cast<unsigned>(index), 2).text("  ");
    line.padded(module != nullptr ? module->name : "?", 20).text("  +0x");
    line.hex(address - (module != nullptr ? module->base : 0)).text("  (0x").hex(address).text(")\n");
    write_out(line);
}

// True for a signal that a process sent (kill, sigqueue, tgkill) rather than a fault of the
// thread's own instruction: its siginfo holds the sender's pid and uid, not a faulting address.
bool sent_by_a_process(int si_code) {
    return si_code == SI_USER || si_code == SI_QUEUE || si_code == SI_TKILL || si_code <= 0;
}

// Runs on the faulting thread, maybe inside the allocator or the stdio lock, maybe with its stack
// used up (it runs on the thread's signal stack): only async-signal-safe calls, nothing allocated.
void fault_handler(int sig, siginfo_t* info, void* raw_context) {
    const int saved_errno = errno;
    auto* uc = static_cast<ucontext_t*>(raw_context);
    void* fault_ip = nullptr;
#if defined(__x86_64__)
    fault_ip = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
    const unsigned long code = exception_code(sig, info->si_code);
    ReportLine line;
    line.text("\n==== [jtn] unhandled exception 0x").hex(code, 8).text(" at ").pointer(fault_ip).text(" ====\n");
    write_out(line);
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    line.text("[jtn]   thread \"").text(thread_name).text("\" (id ");
    line.number(static_cast<unsigned long long>(syscall(SYS_gettid))).text(")\n");
    write_out(line);
    if (sent_by_a_process(info->si_code)) {
        // kill, sigqueue or tgkill: no instruction faulted, and si_addr holds the sender's pid.
        line.text("[jtn]   signal ").number(static_cast<unsigned>(sig)).text(" sent by process ");
        line.number(static_cast<unsigned long long>(info->si_pid)).text(" (user ");
        line.number(static_cast<unsigned long long>(info->si_uid)).text(")\n");
        write_out(line);
    } else if (code == code_access_violation) {
        bool write = false;
#if defined(__x86_64__)
        // Bit 1 of the page-fault error code is set for a write.
        write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
        line.text("[jtn]   access ").text(write ? "WRITE" : "READ").text(" address 0x");
        line.hex(reinterpret_cast<std::uintptr_t>(info->si_addr)).text("\n");
        write_out(line);
    }
    // Walk from the faulting instruction: skip the frames of this handler and the signal return.
    // The unwinder was loaded at installation, and finds frames without the loader's lock.
    void* frames[max_frames];
    const int count = backtrace(frames, max_frames);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (frames[i] == fault_ip) {
            first = i;
            break;
        }
    }
    for (int i = first, index = 0; i < count; ++i, ++index) {
        report_frame(index, reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    line.text("==== [jtn] end backtrace ====\n");
    write_out(line);
    // Let the system end the process as the fault would have: the default action, unblocked.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    raise(sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    errno = saved_errno;
    _exit(128 + sig); // not reached: the signal's default action ends the process
}

} // namespace

void print_stack_frame(int index, std::uintptr_t address) {
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr;
    char module[module_name_limit + 1] = "?";
    if (found) {
        module_name(info.dli_fname, module, sizeof(module));
    }
    if (found && info.dli_sname != nullptr) {
        char symbol[symbol_name_limit + 1];
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::snprintf(symbol, sizeof(symbol), "%s", status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
        std::fprintf(stderr, "  #%2d  %-20s  %s+0x%llX  (0x%llX)\n", index, module, symbol,
                     static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(info.dli_saddr)),
                     static_cast<unsigned long long>(address));
        return;
    }
    const std::uintptr_t base = found ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
    std::fprintf(stderr, "  #%2d  %-20s  +0x%llX  (0x%llX)\n", index, module,
                 static_cast<unsigned long long>(address - base), static_cast<unsigned long long>(address));
}

void install_crash_reporter() {
    std::set_terminate(detail::report_terminate);

    // Faults from a blown stack still need a stack to report on; every other thread that runs
    // guest or runtime code sets up its own.
    platform::install_thread_signal_stack();

    // Warm up the unwinder now: its first use loads a library, which is not safe in a handler.
    void* warm[1];
    backtrace(warm, 1);
    loaded_module_count = 0;
    dl_iterate_phdr(note_module, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = fault_handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        sigaction(sig, &sa, nullptr);
    }
}

} // namespace platform

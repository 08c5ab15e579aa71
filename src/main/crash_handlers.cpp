// The terminate handler and the fatal-signal reporter. On this platform processor faults arrive
// as signals; each is reported with the code the log format uses for it (an invalid access is
// 0xC0000005) and the stack walked from the faulting instruction.
#include "crash_handlers.h"

#include "platform/thread.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <initializer_list>
#include <execinfo.h>
#include <string>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int max_frames = 64;
constexpr std::size_t module_name_limit = 259;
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
    std::snprintf(out, size, "%s", base);
}

void print_frames(void* const* frames, int count, int first) {
    for (int i = first, index = 0; i < count; ++i, ++index) {
        print_stack_frame(index, reinterpret_cast<std::uintptr_t>(frames[i]));
    }
}

void end_report() {
    std::fputs("==== [jtn] end backtrace ====\n", stderr);
    std::fflush(stderr);
}

[[noreturn]] void terminate_handler() {
    std::fputs("\n==== [jtn] terminate handler called ====\n", stderr);
    if (std::exception_ptr in_flight = std::current_exception()) {
        try {
            std::rethrow_exception(in_flight);
        } catch (const std::exception& e) {
            int status = 0;
            char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
            std::fprintf(stderr, "[jtn] in-flight exception: %s: %s\n", status == 0 && name ? name : typeid(e).name(),
                         e.what());
            std::free(name);
        } catch (...) {
            std::fputs("[jtn] in-flight exception: non-std type\n", stderr);
        }
    } else {
        std::fputs("[jtn] no exception in flight (a pure virtual call or an explicit abort)\n", stderr);
    }
    void* frames[max_frames];
    const int count = backtrace(frames, max_frames);
    print_frames(frames, count, 0);
    end_report();
    std::_Exit(2);
}

unsigned long exception_code(int sig, int si_code) {
    switch (sig) {
    case SIGILL: return code_illegal_instruction;
    case SIGFPE: return si_code == FPE_INTDIV ? code_integer_divide_by_zero : code_float_invalid;
    default: return code_access_violation;
    }
}

void fault_handler(int sig, siginfo_t* info, void* raw_context) {
    auto* uc = static_cast<ucontext_t*>(raw_context);
    void* fault_ip = nullptr;
#if defined(__x86_64__)
    fault_ip = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
    const unsigned long code = exception_code(sig, info->si_code);
    std::fprintf(stderr, "\n==== [jtn] unhandled exception 0x%08lX at %p ====\n", code, fault_ip);
    // Host thread names are short enough to stay inside the string's own buffer: no allocation.
    const std::string thread_name = platform::current_thread_name();
    std::fprintf(stderr, "[jtn]   thread \"%s\" (id %u)\n", thread_name.c_str(), platform::current_thread_id());
    if (code == code_access_violation) {
        bool write = false;
#if defined(__x86_64__)
        // Bit 1 of the page-fault error code is set for a write.
        write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
        std::fprintf(stderr, "[jtn]   access %s address 0x%llX\n", write ? "WRITE" : "READ",
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(info->si_addr)));
    }
    // Walk from the faulting instruction: skip the frames of this handler and the signal return.
    void* frames[max_frames];
    const int count = backtrace(frames, max_frames);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (frames[i] == fault_ip) {
            first = i;
            break;
        }
    }
    print_frames(frames, count, first);
    end_report();
    // Let the system end the process as the fault would have.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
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

void install_crash_handlers() {
    std::set_terminate(terminate_handler);

    // Faults from a blown stack still need a stack to report on; every other thread that runs
    // guest or runtime code sets up its own.
    platform::install_thread_signal_stack();

    // Warm up the unwinder now: its first use loads a library, which is not safe in a handler.
    void* warm[1];
    backtrace(warm, 1);

    struct sigaction sa {};
    sa.sa_sigaction = fault_handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        sigaction(sig, &sa, nullptr);
    }
}

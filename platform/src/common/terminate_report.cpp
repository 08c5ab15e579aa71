// The terminate handler's report, the same on every host; the hosts differ only in how a frame is
// named (print_stack_frame) and how the stack is captured (capture_stack).
#include "terminate_report.h"

#include "platform/crash_reporter.h"
#include "platform/stack_trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace platform::detail {

[[noreturn]] void report_terminate() {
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
    // Innermost first, starting in this function, as the hosts' handlers listed them.
    std::uintptr_t frames[max_sampled_frames];
    const int count = capture_stack(frames, max_sampled_frames);
    for (int i = 0; i < count; ++i) {
        print_stack_frame(i, frames[i]);
    }
    std::fputs("==== [jtn] end backtrace ====\n", stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace platform::detail

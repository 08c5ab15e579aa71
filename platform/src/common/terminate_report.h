// The terminate handler both hosts install: the report of what was in flight and where, then the
// end of the process.
#pragma once

namespace platform::detail {

// Writes "==== [jtn] terminate handler called ====", the in-flight exception's type and text
// (or that none was in flight), the calling thread's stack through print_stack_frame and the
// end line to stderr, then ends the process with status 2.
[[noreturn]] void report_terminate();

} // namespace platform::detail

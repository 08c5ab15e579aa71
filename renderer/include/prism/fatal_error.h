// How the renderer ends the program on an error it cannot go on from (a lost graphics device):
// through a handler that whoever builds the renderer installs, which tells the user and ends the
// process its own way. The renderer names no runtime; without a handler it prints and exits.
#pragma once

#include <string>

namespace Prism {

// Tells the user `message`, then ends the process with `status`; `file`, `line` and `function`
// name the place that gave up. Must not return (a handler that does is followed by the built-in
// end). Any thread.
using FatalErrorHandler = void (*)(const std::string& message, int status, const char* file, int line,
                                   const char* function);

// Installs the handler; null restores the built-in one. Call before any renderer thread starts.
void setFatalErrorHandler(FatalErrorHandler handler);
// The installed handler; null for the built-in one.
FatalErrorHandler getFatalErrorHandler();

// Hands the error to the installed handler. The built-in end prints `message` and a newline to
// stderr and ends the process at once with `status`, without running static destructors. Any
// thread.
[[noreturn]] void fatalError(const std::string& message, int status, const char* file, int line, const char* function);

} // namespace Prism

// fatalError naming the calling place.
#define PRISM_FATAL_ERROR(message, status) ::Prism::fatalError((message), (status), __FILE__, __LINE__, __func__)

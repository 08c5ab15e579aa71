// The renderer's fatal-error handler and its built-in end.
#include "prism/fatal_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Prism {

namespace {

// Reports a fatal error to the installed handler, if there is one, and then ends the process; the
// handler is one atomic pointer, so threads can set and read it without a lock.
std::atomic<FatalErrorHandler> installedHandler{nullptr};

} // namespace

void setFatalErrorHandler(FatalErrorHandler handler) {
    installedHandler.store(handler);
}

FatalErrorHandler getFatalErrorHandler() {
    return installedHandler.load();
}

void fatalError(const std::string& message, int status, const char* file, int line, const char* function) {
    // Loaded once, so the null test and the call use the same pointer. A handler that returns does
    // not prevent the exit below.
    if (FatalErrorHandler handler = installedHandler.load()) {
        handler(message, status, file, line, function);
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors or atexit functions, hence the explicit flushes before it.
    std::_Exit(status);
}

} // namespace Prism

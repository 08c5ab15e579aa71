// Starting helper programs on POSIX hosts: what start_process and the message boxes share.
#pragma once

#include <sys/types.h>

namespace platform::detail {

// Starts the program argv[0] (looked up on the search path unless it names a path) with the
// null-terminated `argv`, with no signal blocked and every signal at its default action, whatever
// the caller blocks or ignores. With `output` 0 or more, the helper's standard output is that
// descriptor and it gets no descriptor beyond its standard three. Returns the helper's id, or -1
// with `error` set to the reason. Any thread.
pid_t spawn_helper(char* const argv[], int output, int& error);

} // namespace platform::detail

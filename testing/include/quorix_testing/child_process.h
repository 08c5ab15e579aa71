// Runs a piece of code in a forked child and captures how it ended and what it printed, for
// fatal paths that end the process.
#pragma once

#include <functional>
#include <string>

namespace quorix_testing {

struct ChildResult {
    bool exited = false;  // ended through exit (not a signal)
    int exit_status = -1; // when exited
    int signal = 0;       // when killed by a signal
    std::string out;      // what it wrote to stdout
    std::string err;      // what it wrote to stderr
};

// Forks, runs `body` in the child with stdout and stderr captured, and exits the child with
// status 0 if `body` returns.
ChildResult run_in_child(const std::function<void()>& body);

} // namespace quorix_testing

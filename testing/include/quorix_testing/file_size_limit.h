// Writes that fail as on a full disk: the files this process writes limited to a few bytes for a
// moment. Header-only; POSIX hosts.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace quorix_testing {

// Runs `body` with every file this process writes limited to `bytes`: a write past the limit fails
// with EFBIG, as one on a full disk fails (SIGXFSZ, which would end the process, is ignored
// meanwhile). The limit and the signal's handler are put back before it returns body's result.
template <typename Body> auto with_file_size_limit(std::size_t bytes, Body body) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{static_cast<rlim_t>(bytes), limit.rlim_max};
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{limit, previous_handler};
    return body();
}

} // namespace quorix_testing

// Stacks of this process's threads as lists of code addresses: the calling thread's own, and
// another thread's sampled while it runs. For diagnostics; addresses are not resolved to names.
#pragma once

#include <cstdint>

namespace platform {

// The most frames one sample of another thread gives.
inline constexpr int max_sampled_frames = 64;

// Writes up to `max` return addresses of the calling thread into `frames`, innermost first,
// starting in the function that calls this one. Returns how many it wrote. Safe in a signal
// handler once the process has made one call outside any.
int capture_stack(std::uintptr_t* frames, int max);

// Writes up to `max` (at most max_sampled_frames) code addresses of thread `thread_id` of this
// process (an id of process_thread_ids) into `frames`: where the thread was interrupted, then the
// return addresses outward. The thread runs on afterwards. Returns how many it wrote, or -1 when
// the thread could not be sampled: it is the calling thread, it ended, or it did not answer
// within half a second. One sample at a time: concurrent callers wait for each other.
int sample_thread_stack(std::uint32_t thread_id, std::uintptr_t* frames, int max);

} // namespace platform

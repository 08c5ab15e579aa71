// Diagnostic aids switched on by the environment: a timed RenderDoc capture (only when the
// RenderDoc library is already loaded), a one-shot stack sample of every thread (JTN_SAMPLE) and
// a hardware write watch on one guest word (JTN2K_WRITEWATCH, JTN2K_WW_BT). Their threads are
// detached and never joined; all output goes to stderr.
#pragma once

#include <cstdint>

// Starts the capture thread when RenderDoc's in-application API is present. Main thread.
void arm_renderdoc_capture();

// Starts the sampler and the write watch when their variables are set. Main thread.
void start_diagnostics();

// The write watch on the host word at `host` (tests; the arming thread calls it with the word
// of JTN2K_WRITEWATCH): installs the hit handler and arms every thread of the process that is
// not armed yet, except the caller. Returns the threads armed now, or -1 when the kernel refuses
// hardware breakpoints ("not available" is printed once).
int arm_write_watch_pass(volatile std::uint32_t* host);

// Hits reported so far.
std::uint64_t write_watch_hits();

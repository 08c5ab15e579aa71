// The runtime's main function: installs the callbacks, creates the window, prepares the mods,
// reserves guest memory, registers the exports to mods, starts the "Game Start Thread" and
// runs the main loop until the program quits, then shuts the runtime down in order.
#pragma once

#include "guestos/callbacks.h"
#include "quorix/version.h"

namespace quorix {

// The eight tables the entry function fills. The graphics table is used by quorix::start
// alone; the others are installed into the runtime.
struct StartCallbacks {
    RspCallbackTable rsp;
    RendererCallbackTable renderer;
    AudioCallbackTable audio;
    InputCallbackTable input;
    GraphicsCallbackTable graphics;
    EventCallbackTable events;
    ErrorCallbackTable error;
    ThreadCallbackTable threads;
};

// Runs the runtime on the calling (main) thread until the program quits. `window` names an
// existing window or {null, 0xFFFFFFFF}; in the latter case it receives the window made by the
// graphics table's create-window function. Returns 1 at once, after reporting "Failed to
// allocate memory!" and that memory ran out (naming the process's limit of address space when
// the process has one), when guest memory cannot be reserved. Otherwise returns the status the
// program should end with (quorix::program_exit_status: 0, or 1 after a start that could not go
// on). Call once per process (tests: once per child or after resetting the runtime state).
int start(const Version& version, WindowHandle& window, const StartCallbacks& callbacks);

} // namespace quorix

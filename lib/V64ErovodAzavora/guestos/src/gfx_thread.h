// The gfx thread's entry and the set-up result it reports to init_events.
#pragma once

#include "guestos/events.h"

#include <cassert>
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include <cstdint>
#include <string>

namespace guestos::detail {

struct GfxStartup {
    std::uint32_t result = 0; // 0 ready; else the context's setup_error or renderer_setup_exception
    std::uint32_t api = 0;    // the context's active graphics API
    std::string detail;       // the text of an exception from the renderer's creation
};

// Creates the renderer, fills `startup`, posts `ready`, then runs the action loop until the
// exit request; after it waits for the renderer shutdown signal and destroys the renderer.
void gfx_thread_func(std::uint8_t* rdram, moodycamel::LightweightSemaphore* ready, WindowHandle window,
                     GfxStartup* startup);

// Blocks until signal_renderer_shutdown.
void wait_renderer_shutdown();

} // namespace guestos::detail

// Start and stop of the gfx, SP task and VI threads, and the report of a renderer failure.
#include "events_internal.h"
#include "gfx_thread.h"

#include "guestos/errors.h"
#include "guestos/vi.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace guestos {
namespace {

// Never destroyed: an exit() while it runs (Xlib's exit when the display is lost) would otherwise
// destroy a joinable thread, which ends the process through std::terminate.
std::thread& gfx_thread = *new std::thread();
// Stays unjoinable until the renderer has been set up, which join_event_threads checks.
std::thread& vi_thread = *new std::thread();

// Starts at zero, so a wait blocks until a signal; a signal sent first is counted and not lost.
// The 10000 is the number of spins before a waiter sleeps.
moodycamel::LightweightSemaphore& renderer_shutdown() {
    static auto* s = new moodycamel::LightweightSemaphore(0, 10000);
    return *s;
}

constexpr const char* driver_hint = "\nPlease make sure your GPU drivers and your OS are up to date.";

} // namespace

// An empty result means there is no text for the code, and init_events then shows no box. Only the
// exception case uses `detail`.
std::string renderer_setup_error_text(std::uint32_t result, std::uint32_t api, const std::string& detail) {
    switch (result) {
    case 1: return "Failed to load dynamic libraries. Make sure the DLLs are next to the quorix executable.";
    case 2:
        return renderer::get_graphics_api_name(api) +
               " is not supported on this platform. Please select a different graphics API.";
    case 3: return "Unable to initialize " + renderer::get_graphics_api_name(api) + "." + driver_hint;
    case 4: return std::string("Unable to find compatible graphics device.") + driver_hint;
    case renderer_setup_exception: return "The renderer could not be created: " + detail + driver_hint;
    default: return {};
    }
}

// Blocks until the player closes the box or an exit is requested, so init_events throws only
// afterwards.
void show_startup_error(const std::string& message) {
    error_message_box("An error has been encountered on startup: " + message);
}

void init_events(std::uint8_t* rdram, WindowHandle window) {
    set_vi_rdram(rdram);
    renderer::set_config_change_listener(&post_update_config_action);
    // Both objects live on this stack and the gfx thread gets their addresses, so it may use them
    // only until it signals gfx_ready.
    moodycamel::LightweightSemaphore gfx_ready(0, 10000);
    detail::GfxStartup startup;
    gfx_thread = std::thread(detail::gfx_thread_func, rdram, &gfx_ready, window, &startup);
    detail::start_sp_task_thread(rdram);
    gfx_ready.wait();
    // `startup` is read only after the wait, when the gfx thread has filled it in; zero means
    // success.
    if (startup.result == 0) {
        vi_thread = std::thread(vi_thread_func);
        return;
    }
    const std::string message = renderer_setup_error_text(startup.result, startup.api, startup.detail);
    if (!message.empty()) {
        show_startup_error(message);
    }
    // The gfx and SP task threads have already been started here, the VI thread has not.
    throw std::runtime_error("Failed to initialize the renderer");
}

void signal_renderer_shutdown() {
    renderer_shutdown().signal();
}

// Waits for the threads but does not tell them to stop. The joinable checks skip a thread that
// never started or was already joined.
void join_event_threads() {
    if (gfx_thread.joinable()) {
        gfx_thread.join();
    }
    if (vi_thread.joinable()) {
        vi_thread.join();
    }
    detail::join_sp_task_thread();
}

namespace detail {

void wait_renderer_shutdown() {
    renderer_shutdown().wait();
}

} // namespace detail
} // namespace guestos

// Events, the action queue, the gfx thread and the SP task thread. Submitted RSP tasks are
// routed by type: graphics tasks become actions for the gfx thread, which hands them to the
// renderer context; every other task goes to the SP task thread and the RSP layer. Completion
// messages reach the game's queues through the external-message path.
//
// Sections: actions; event bindings and completions; task routing; start and stop; the gfx
// thread's batch handling; pending events; seams to the runtime start.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/os_task.h"
#include "guestos/renderer_context.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace guestos {

// --- Actions -------------------------------------------------------------------------------

// The 14 VI register words in the hardware's register order.
using ViRegisters = std::array<std::uint32_t, 14>;

struct SpTaskAction {
    OSTask task; // a copy of the guest record
};
struct ScreenUpdateAction {
    double time_ms = 0.0; // host steady clock, when posted
    ViRegisters vi_regs{};
};
struct UpdateConfigAction {};
struct DummyWorkloadAction {
    std::uint32_t framebuffer = 0;
};

// Element of the action queue; the index of each member is its tag.
using Action = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

// Posts an action for the gfx thread. Any thread; never blocks.
void post_action(const Action& action);

// Posts an UpdateConfigAction (the graphics configuration changed). Any thread.
void post_update_config_action();

// --- Event bindings and completions --------------------------------------------------------

// Events the runtime delivers: 4 SP, 5 SI, 6 AI, 9 DP.
inline constexpr std::uint32_t event_sp = 4;
inline constexpr std::uint32_t event_si = 5;
inline constexpr std::uint32_t event_ai = 6;
inline constexpr std::uint32_t event_dp = 9;

struct EventBinding {
    std::uint32_t queue = 0; // guest address of the queue; 0 = unbound
    std::uint32_t message = 0;
};

// The events mutex: guards the event slots, the VI states and the posting of the SP and DP
// completions. Never held across a call into the renderer or the microcode.
std::mutex& events_mutex();

// Traces the call and binds event 4, 5, 6 or 9; other events change nothing. Any thread.
void set_os_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message);

// The binding of `event` (unbound for events the runtime does not deliver). Takes the mutex.
EventBinding os_event_binding(std::uint32_t event);
// The same, for callers that already hold the events mutex.
EventBinding os_event_binding_locked(std::uint32_t event);

// Post the bound message of an event (jam false, requeue true); nothing when unbound.
void send_sp_message(); // event 4, under the events mutex
void send_dp_message(); // event 9, under the events mutex; counts a DP completion
void send_si_message(); // event 5

// Display-processor completions so far.
std::uint32_t dp_completion_count();

// --- Task routing --------------------------------------------------------------------------

// Routes the OSTask at guest `task_vram`: type 1 to the gfx thread as a copy, any other type
// to the SP task thread by address. Never waits. A record outside guest memory is refused
// with a message. Game threads. In lock-step mode the task runs before this returns: a graphics
// task on the gfx thread while the caller waits, any other on the calling thread.
void submit_rsp_task(std::uint8_t* rdram, std::uint32_t task_vram);

// --- Start and stop ------------------------------------------------------------------------

// Renderer set-up results of a failed start besides the context's own codes: an exception
// escaped the renderer's creation.
inline constexpr std::uint32_t renderer_setup_exception = 0xFFFFFFFFu;

// The start-up message for a renderer set-up result; empty for a result without a message.
std::string renderer_setup_error_text(std::uint32_t result, std::uint32_t api, const std::string& detail = {});

// Shows "An error has been encountered on startup: " + message through error_message_box.
void show_startup_error(const std::string& message);

// Starts the gfx and SP task threads and waits until both are set up; then starts the VI
// thread. On a renderer failure shows the start-up message and throws std::runtime_error
// "Failed to initialize the renderer" on the calling thread (the VI thread is not started).
void init_events(std::uint8_t* rdram, WindowHandle window);

// Lets the gfx thread stop and destroy its renderer once its loop has ended (runtime shutdown).
void signal_renderer_shutdown();

// Joins the gfx thread, the VI thread, then ends and joins the SP task thread. Threads that
// were never started are skipped. Call after the exit request and the renderer shutdown.
void join_event_threads();

// The VI words of the last screen update the gfx thread handled; read by the renderer.
const ViRegisters* get_last_screen_update();

// --- The gfx thread's batch handling -------------------------------------------------------

// Hands one batch of actions to a renderer: of several screen updates only the last is
// handled; every other action in order. Gfx thread (tests drive it directly).
class GfxActionHandler {
public:
    GfxActionHandler(renderer::RendererContext& context, const renderer::GraphicsConfig& applied)
        : context_(context), applied_(applied) {}

    void handle_batch(const std::vector<Action>& batch);

    const renderer::GraphicsConfig& applied_config() const { return applied_; }

private:
    void handle_task(const SpTaskAction& action);
    void handle_screen_update(const ScreenUpdateAction& action);

    renderer::RendererContext& context_;
    renderer::GraphicsConfig applied_;
};

// --- Pending events ------------------------------------------------------------------------

// Kinds: 0 before a graphics task, 1 and 2 after its completion messages.
void add_pending_event(std::int32_t queue, std::int32_t message, std::uint32_t key, std::int32_t kind);
// Posts and removes every entry matching key and kind (jam false, requeue true).
void flush_pending_events(std::uint32_t key, std::int32_t kind);

// --- Seams to the runtime start ------------------------------------------------------------

// Whether a game runs (the runtime start installs its query; without one, no game runs).
void set_game_started_query(bool (*query)());
bool game_started();

// Clears bindings, queues, counters, pending events and the last screen update (tests; a
// second start). Only while no event thread runs.
void reset_events();

} // namespace guestos

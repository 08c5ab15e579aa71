// The gfx thread: creates the renderer context, reports the set-up result, then hands
// batches of actions to the renderer until the runtime exits.
#include "gfx_thread.h"

#include "events_internal.h"
#include "guestos/errors.h"
#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "platform/thread.h"
#include "vi_internal.h"

#include <cstdio>
#include <exception>

namespace guestos {
namespace {

// Written by the gfx thread at each presented update; all fields are zero or their defaults before
// the first.
ViRegisters last_screen_update{};

// The exit's waker: a configuration check (a no-op while the configuration is unchanged) ends
// the gfx thread's wait, so the wait needs no time-out to see the exit. A polling wait would wake
// the process a thousand times a second for nothing.
void wake_gfx_thread() {
    post_update_config_action();
}

detail::CsvLog& dl_log() {
    static detail::CsvLog* log = new detail::CsvLog("jtn_dl_log.csv");
    return *log;
}

detail::CsvLog& supd_log() {
    static detail::CsvLog* log = new detail::CsvLog("jtn_supd_log.csv");
    return *log;
}

} // namespace

// Never null, and the same address on each call: the contents change when the next screen update
// is handled.
const ViRegisters* get_last_screen_update() {
    return &last_screen_update;
}

// Runs the actions in order but presents only the batch's last screen update, so a renderer that
// fell behind does not work through stale frames. In update, task, update, the first is skipped
// and index 2 is presented.
void GfxActionHandler::handle_batch(const std::vector<Action>& batch) {
    // The batch size matches no index, so it serves as "no update found".
    std::size_t last_update = batch.size();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (std::holds_alternative<ScreenUpdateAction>(batch[i])) {
            last_update = i;
        }
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Action& a = batch[i];
        if (const auto* task = std::get_if<SpTaskAction>(&a)) {
            handle_task(*task);
        } else if (const auto* update = std::get_if<ScreenUpdateAction>(&a)) {
            if (i == last_update) {
                handle_screen_update(*update);
            }
        } else if (std::holds_alternative<UpdateConfigAction>(a)) {
            const renderer::GraphicsConfig fresh = renderer::get_graphics_config();
            // The new configuration becomes the base for the next comparison only when
            // apply_config returns true.
            if (context_.apply_config(applied_, fresh)) {
                applied_ = fresh;
            }
        } else if (const auto* dummy = std::get_if<DummyWorkloadAction>(&a)) {
            context_.run_placeholder_workload(dummy->framebuffer);
        }
    }
}

void GfxActionHandler::handle_task(const SpTaskAction& action) {
    const std::uint32_t key = action.task.data_ptr;
    // Kind 0 events go out before the task runs; kinds 1 and 2 follow the DP message. This order
    // decides when the game sees each step.
    flush_pending_events(key, 0);
    const double start = detail::now_ms();
    context_.run_graphics_task(action.task);
    send_sp_message();
    if (detail::present_lum_enabled()) {
        // Taken after the SP message, so the logged duration covers the rendering and that post.
        const double end = detail::now_ms();
        dl_log().line("%.1f,%.2f\n", end, end - start);
    }
    send_dp_message();
    flush_pending_events(key, 1);
    flush_pending_events(key, 2);
    // Last on purpose: in lock-step mode it lets the submitting thread go on, and the task's
    // completion messages must be queued by then.
    detail::note_graphics_task_run();
}

void GfxActionHandler::handle_screen_update(const ScreenUpdateAction& action) {
    if (detail::present_lum_enabled()) {
        const double now = detail::now_ms();
        // The second column is the update's waiting time: posted at 1000.0 and handled at 1004.5,
        // it logs 4.5.
        supd_log().line("%.1f,%.1f\n", now, now - action.time_ms);
    }
    last_screen_update = action.vi_regs;
    context_.present_screen();
    detail::set_display_refresh_rate(context_.output_refresh_rate());
}

namespace detail {

// Every path fills startup before it signals ready, exactly once, and leaves startup alone
// afterwards, so the waiting thread may read it without a lock.
void gfx_thread_func(std::uint8_t* rdram, moodycamel::LightweightSemaphore* ready, WindowHandle window,
                     GfxStartup* startup) {
    set_native_thread_name("Gfx Thread");
    platform::install_thread_signal_stack();
    set_native_thread_priority(1);

    const renderer::GraphicsConfig applied = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context;
    try {
        renderer::create_render_context(context, rdram, window, applied.developer_mode);
    } catch (const std::exception& e) {
        startup->detail = e.what();
    } catch (...) {
        startup->detail = "unknown exception";
    }
    // Also covers a creation that returned without an exception but made no context; detail then
    // stays empty.
    if (context == nullptr) {
        startup->result = renderer_setup_exception;
        ready->signal();
        return;
    }
    // Set before the readiness test, so a failed set-up reports its graphics API as well.
    startup->api = context->active_graphics_api();
    if (!context->is_ready()) {
        startup->result = context->setup_error();
        ready->signal();
        context.reset();
        return;
    }
    startup->result = 0;
    // Both optional callbacks finish before ready is signalled, so the waiting thread finds their
    // work done.
    if (event_callbacks().gfx_init_callback != nullptr) {
        event_callbacks().gfx_init_callback();
    }
    if (rsp_runtime_callbacks().init != nullptr) {
        rsp_runtime_callbacks().init();
    }
    ready->signal();

    GfxActionHandler handler(*context, applied);
    std::vector<Action> batch;
    batch.reserve(64);
    // Registered before the loop's first exit test; the wait below has no time-out and relies on
    // this waker to end.
    add_exit_waker(&wake_gfx_thread);
    while (!exit_requested()) {
        Action action;
        if (!wait_take_action(action, -1)) {
            continue;
        }
        batch.clear();
        batch.push_back(action);
        // Takes whatever else already waits, so that handle_batch can see which screen update is
        // the newest.
        while (try_take_action(action)) {
            batch.push_back(action);
        }
        try {
            handler.handle_batch(batch);
        } catch (const std::exception& e) {
            // Nothing may unwind out of the gfx thread: a renderer that throws mid-frame is fatal.
            error_message_box(std::string("[jtn] renderer error on the gfx thread: ") + e.what());
            fatal_exit(__FILE__, __LINE__, "gfx_thread_func", 1);
        }
        // Reported after the batch has run, so the runtime does not count as settled while a frame
        // is still being rendered.
        note_work_handled(batch.size());
    }
    // The renderer stays alive past the exit request until the shutdown signal comes; only then is
    // it stopped and destroyed, on the thread that created it.
    wait_renderer_shutdown();
    context->stop();
    context.reset();
}

} // namespace detail
} // namespace guestos

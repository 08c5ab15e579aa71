/*
 * Fills the runtime's callback tables with lambdas that capture nothing, so they reach their
 * shared state through callback_log(). Counters are atomic and are bumped without a lock, while
 * the vectors, the ports, the microcode answer and the renderer factory are accessed under the
 * log's mutex. A renderer context keeps its own record in a shared Calls object with a separate
 * mutex, which reset_callback_log() does not touch.
 */
#include "quorix_testing/fake_callbacks.h"

#include <chrono>
#include <thread>

namespace quorix_testing {
namespace {

CallbackLog* log_instance = new CallbackLog(); // never freed: threads may outlive a test

} // namespace

CallbackLog& callback_log() {
    return *log_instance;
}

// The lock keeps the vectors consistent, but counters are bumped without it, so a thread still
// running can count into the next test.
void reset_callback_log() {
    CallbackLog& l = callback_log();
    std::lock_guard lock(l.mutex);
    l.create_gfx_calls = 0;
    l.create_window_calls = 0;
    l.update_gfx_calls = 0;
    l.queued_buffers.clear();
    l.requested_rates.clear();
    l.frames_remaining = 0;
    l.polls = 0;
    l.ports = {};
    l.rumble_calls.clear();
    l.vi_callbacks = 0;
    l.gfx_init_callbacks = 0;
    l.ucode_task_types.clear();
    l.ucode_answer = nullptr;
    l.render_contexts_created = 0;
    l.renderer_factory = nullptr;
    l.error_texts.clear();
    l.named_threads.clear();
}

GraphicsCallbackTable fake_graphics_callbacks() {
    GraphicsCallbackTable t;
    t.create_gfx = []() -> void* {
        ++callback_log().create_gfx_calls;
        return nullptr;
    };
    t.create_window = [](void*) {
        ++callback_log().create_window_calls;
        return WindowHandle{nullptr, 0};
    };
    t.update_gfx = [](void*) { ++callback_log().update_gfx_calls; };
    return t;
}

AudioCallbackTable fake_audio_callbacks() {
    AudioCallbackTable t;
    // Copies the samples, so the caller may reuse its buffer. The count is in 16-bit values: a
    // count of 4 stores samples[0] to samples[3].
    t.queue_samples = [](std::int16_t* samples, std::size_t count) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.queued_buffers.emplace_back(samples, samples + count);
    };
    t.get_frames_remaining = []() { return callback_log().frames_remaining.load(); };
    t.set_frequency = [](std::uint32_t hz) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.requested_rates.push_back(hz);
    };
    return t;
}

InputCallbackTable fake_input_callbacks() {
    InputCallbackTable t;
    t.poll_input = []() { ++callback_log().polls; };
    // Refuses a port outside 0 to 3 or one not connected, and then leaves the three outputs
    // unwritten. After a reset every port is refused until a test sets connected.
    t.get_input = [](int port, std::uint16_t* buttons, float* x, float* y) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        if (port < 0 || port >= 4 || !l.ports[port].connected) {
            return false;
        }
        *buttons = l.ports[port].buttons;
        *x = l.ports[port].stick_x;
        *y = l.ports[port].stick_y;
        return true;
    };
    t.set_rumble = [](int port, bool on) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.rumble_calls.emplace_back(port, on);
    };
    // Answers from the port number alone, whatever ports[port].connected says: port 0 gets 1 as
    // its second value, the others 0.
    t.get_connected_device_info = [](int port) { return ConnectedDeviceInfo{1, port == 0 ? 1u : 0u}; };
    return t;
}

EventCallbackTable fake_event_callbacks() {
    EventCallbackTable t;
    t.vi_callback = []() { ++callback_log().vi_callbacks; };
    t.gfx_init_callback = []() { ++callback_log().gfx_init_callbacks; };
    return t;
}

RspCallbackTable fake_rsp_callbacks() {
    RspCallbackTable t;
    // Reads the task's type, so the task must not be null. The answer is null until a test sets
    // one.
    t.get_ucode_for_task = [](const OSTask* task) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.ucode_task_types.push_back(task->type);
        return l.ucode_answer;
    };
    return t;
}

RendererCallbackTable fake_renderer_callbacks() {
    RendererCallbackTable t;
    t.create_render_context = [](std::uint8_t*, WindowHandle,
                                 bool) -> std::unique_ptr<guestos::renderer::RendererContext> {
        CallbackLog& l = callback_log();
        // Counted before the factory runs, so a factory that returns null still counts.
        ++l.render_contexts_created;
        std::function<std::unique_ptr<guestos::renderer::RendererContext>()> factory;
        {
            // The factory is copied under the lock and called after its release, so it may lock
            // the log itself without deadlocking on the non-recursive mutex.
            std::lock_guard lock(l.mutex);
            factory = l.renderer_factory;
        }
        if (factory) {
            return factory();
        }
        return std::make_unique<FakeRendererContext>();
    };
    return t;
}

ErrorCallbackTable fake_error_callbacks() {
    ErrorCallbackTable t;
    t.show_error_message_box = [](const char* text) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.error_texts.emplace_back(text);
    };
    return t;
}

// Polls until enough texts are there or the time is up. With a count of 2 and one text shown, it
// returns that single text after 30 s, so callers must check the size. A count of 0 returns at
// once.
std::vector<std::string> error_texts_when(std::size_t count) {
    CallbackLog& l = callback_log();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        {
            std::lock_guard lock(l.mutex);
            if (l.error_texts.size() >= count || std::chrono::steady_clock::now() > give_up) {
                return l.error_texts;
            }
        }
        // The lock is already released here, which lets the thread showing the error record its
        // text.
        std::this_thread::yield();
    }
}

ThreadCallbackTable fake_thread_callbacks() {
    ThreadCallbackTable t;
    t.get_game_thread_name = [](std::uint32_t thread) {
        CallbackLog& l = callback_log();
        std::lock_guard lock(l.mutex);
        l.named_threads.push_back(thread);
        return std::string("game");
    };
    return t;
}

// A test that kept a copy of the calls() pointer can still read this flag after the context is
// gone.
FakeRendererContext::~FakeRendererContext() {
    calls_->destroyed = true;
}

// Takes the mutex itself, so a caller must not already hold it.
void FakeRendererContext::note(const char* name) {
    std::lock_guard lock(calls_->mutex);
    calls_->names.emplace_back(name);
}

bool FakeRendererContext::is_ready() {
    note("is_ready");
    return ready;
}

std::uint32_t FakeRendererContext::setup_error() {
    note("setup_error");
    return error_code;
}

std::uint32_t FakeRendererContext::active_graphics_api() {
    note("active_graphics_api");
    return api;
}

bool FakeRendererContext::apply_config(const guestos::renderer::GraphicsConfig& old_config,
                                       const guestos::renderer::GraphicsConfig& new_config) {
    note("apply_config");
    // True only when the two configurations differ; neither is stored.
    return !(old_config == new_config);
}

void FakeRendererContext::use_immediate_present() {
    note("use_immediate_present");
}

void FakeRendererContext::run_graphics_task(const OSTask& task) {
    // Must come before the lock below, since note() locks the same mutex. The name therefore
    // appears a moment before the task does.
    note("run_graphics_task");
    std::lock_guard lock(calls_->mutex);
    calls_->tasks.push_back(task);
}

void FakeRendererContext::run_placeholder_workload(std::uint32_t framebuffer_address) {
    note("run_placeholder_workload");
    std::lock_guard lock(calls_->mutex);
    calls_->placeholder_framebuffers.push_back(framebuffer_address);
}

void FakeRendererContext::present_screen() {
    // The name goes in before the count rises, so a test that sees the new count also finds the
    // name.
    note("present_screen");
    ++calls_->presents;
}

void FakeRendererContext::stop() {
    note("stop");
}

// A fixed answer that leaves no entry in names, as with render_scale().
std::uint32_t FakeRendererContext::output_refresh_rate() {
    return 60;
}

float FakeRendererContext::render_scale() {
    return 1.0f;
}

} // namespace quorix_testing

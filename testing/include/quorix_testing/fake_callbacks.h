// Fakes of the runtime's callback tables. Each fake slot records what it receives in one
// process-wide log and answers from values a test sets there. reset_callback_log() clears it.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/renderer_context.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorix_testing {

struct PortInput {
    bool connected = false;
    std::uint16_t buttons = 0;
    float stick_x = 0.0f;
    float stick_y = 0.0f;
};

struct CallbackLog {
    std::mutex mutex; // guards the vectors; counters are atomic

    // graphics
    std::atomic<int> create_gfx_calls{0};
    std::atomic<int> create_window_calls{0};
    std::atomic<int> update_gfx_calls{0};
    // audio
    std::vector<std::vector<std::int16_t>> queued_buffers;
    std::vector<std::uint32_t> requested_rates;
    std::atomic<std::uint32_t> frames_remaining{0}; // answer of get_frames_remaining
    // input
    std::atomic<int> polls{0};
    std::array<PortInput, 4> ports{}; // answers of get_input
    std::vector<std::pair<int, bool>> rumble_calls;
    // events
    std::atomic<int> vi_callbacks{0};
    std::atomic<int> gfx_init_callbacks{0};
    // rsp
    std::vector<std::uint32_t> ucode_task_types;
    RspUcodeFunc ucode_answer = nullptr; // answer of get_ucode_for_task
    // renderer
    std::atomic<int> render_contexts_created{0};
    std::function<std::unique_ptr<guestos::renderer::RendererContext>()> renderer_factory;
    // error
    std::vector<std::string> error_texts;
    // threads
    std::vector<std::uint32_t> named_threads;
};

CallbackLog& callback_log();
void reset_callback_log();

GraphicsCallbackTable fake_graphics_callbacks();
AudioCallbackTable fake_audio_callbacks();
InputCallbackTable fake_input_callbacks();
EventCallbackTable fake_event_callbacks();
RspCallbackTable fake_rsp_callbacks();
RendererCallbackTable fake_renderer_callbacks(); // creates through renderer_factory, else a FakeRendererContext
ErrorCallbackTable fake_error_callbacks();
// The error texts shown so far, once there are at least `count` (a notice's box is shown on a
// thread of its own, a moment after its caller went on); what there is after 30 s otherwise.
std::vector<std::string> error_texts_when(std::size_t count);
ThreadCallbackTable fake_thread_callbacks(); // names every thread "game"

// A renderer that records every call and answers from its fields.
class FakeRendererContext : public guestos::renderer::RendererContext {
public:
    struct Calls {
        std::mutex mutex;
        std::vector<std::string> names; // every call, in order
        std::vector<OSTask> tasks;
        std::vector<std::uint32_t> placeholder_framebuffers;
        std::atomic<int> presents{0};
        std::atomic<bool> destroyed{false};
    };

    explicit FakeRendererContext(std::shared_ptr<Calls> calls = std::make_shared<Calls>()) : calls_(std::move(calls)) {}
    ~FakeRendererContext() override;

    bool ready = true;
    std::uint32_t error_code = 0;
    std::uint32_t api = guestos::renderer::GraphicsApiVulkan;

    bool is_ready() override;
    std::uint32_t setup_error() override;
    std::uint32_t active_graphics_api() override;
    bool apply_config(const guestos::renderer::GraphicsConfig& old_config,
                      const guestos::renderer::GraphicsConfig& new_config) override;
    void use_immediate_present() override;
    void run_graphics_task(const OSTask& task) override;
    void run_placeholder_workload(std::uint32_t framebuffer_address) override;
    void present_screen() override;
    void stop() override;
    std::uint32_t output_refresh_rate() override;
    float render_scale() override;

    const std::shared_ptr<Calls>& calls() const { return calls_; }

private:
    void note(const char* name);
    std::shared_ptr<Calls> calls_;
};

} // namespace quorix_testing

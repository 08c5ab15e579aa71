// The eight tables through which the runtime reaches the window system, audio, input, the
// renderer, the UI and the error box. The entry function fills them and hands them to
// quorix::start; guestos::set_callbacks installs seven of them (the graphics table is used by
// the start alone). A null slot means "not provided": callers test for null unless a slot is
// mandatory. Tables are copied when installed and not changed while threads run, so reading
// them needs no lock.
#pragma once

#include "guestos/os_task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace guestos::renderer {
class RendererContext;
}

// {native window handle, id of the thread that created the window}; {null, 0xFFFFFFFF} is none.
struct WindowHandle {
    void* window = nullptr;
    std::uint32_t thread_id = 0xFFFFFFFFu;
};

struct GraphicsCallbackTable {
    void* (*create_gfx)() = nullptr;                // initialise the window system
    WindowHandle (*create_window)(void*) = nullptr; // make the window when none was passed in
    void (*update_gfx)(void*) = nullptr;            // main-loop iteration, about every 1 ms
};

struct AudioCallbackTable {
    void (*queue_samples)(std::int16_t* samples, std::size_t sample_count) = nullptr; // one finished buffer
    std::uint32_t (*get_frames_remaining)() = nullptr;                                // frames still queued
    void (*set_frequency)(std::uint32_t hz) = nullptr;                                // output rate
};

struct ConnectedDeviceInfo {
    std::uint32_t device_kind = 0;       // 1 = standard controller
    std::uint32_t accessory_present = 0; // 1 when a pak is plugged in
};

struct InputCallbackTable {
    void (*poll_input)() = nullptr; // before a controller read
    // The N64 state of one port; false when the port gives no input.
    bool (*get_input)(int port, std::uint16_t* buttons, float* stick_x, float* stick_y) = nullptr;
    void (*set_rumble)(int port, bool on) = nullptr;
    ConnectedDeviceInfo (*get_connected_device_info)(int port) = nullptr;
};

struct EventCallbackTable {
    void (*vi_callback)() = nullptr;       // once per VI tick, on the VI thread
    void (*gfx_init_callback)() = nullptr; // once the renderer is valid, on the gfx thread
};

// How a native microcode ended.
enum class RspExitReason : std::uint32_t {
    Finished = 1,
    UnhandledJumpTarget = 3,
};

// A native microcode: (RDRAM base, the task's ucode address) -> exit reason.
using RspUcodeFunc = RspExitReason (*)(std::uint8_t* rdram, std::uint32_t ucode_addr);

struct RspCallbackTable {
    RspUcodeFunc (*get_ucode_for_task)(const OSTask* task) = nullptr; // microcode for a non-graphics task
};

// The runtime's own RSP pair, installed by the start in place of a table from the entry.
struct RspRuntimeCallbacks {
    void (*init)() = nullptr;
    bool (*run_task)(std::uint8_t* rdram, const OSTask* task) = nullptr;
};

struct RendererCallbackTable {
    // Mandatory: creates the renderer on the gfx thread.
    std::unique_ptr<guestos::renderer::RendererContext> (*create_render_context)(std::uint8_t* rdram,
                                                                                 WindowHandle window,
                                                                                 bool developer_mode) = nullptr;
    std::string (*get_graphics_api_name)(std::uint32_t api) = nullptr; // display name of an API
};

struct ErrorCallbackTable {
    void (*show_error_message_box)(const char* text) = nullptr; // any thread
};

struct ThreadCallbackTable {
    std::string (*get_game_thread_name)(std::uint32_t thread_address) = nullptr; // host name of a game thread
};

// Installers: each copies its table (null clears it).
void set_rsp_ucode_lookup(const RspCallbackTable* table);
void set_rsp_runtime_callbacks(const RspRuntimeCallbacks* callbacks);

namespace guestos {

void install_audio_callbacks(const AudioCallbackTable* table);
void set_input_callbacks(const InputCallbackTable* table);
void set_event_callbacks(const EventCallbackTable* table);
void set_thread_callbacks(const ThreadCallbackTable* table);

// Installs, in this order: the RSP pair, renderer, audio, input, events, error and thread tables.
void set_callbacks(const RspRuntimeCallbacks& rsp, const RendererCallbackTable& renderer,
                   const AudioCallbackTable& audio, const InputCallbackTable& input, const EventCallbackTable& events,
                   const ErrorCallbackTable& error, const ThreadCallbackTable& threads);

// The installed tables, for the layers that call them.
const RspCallbackTable& rsp_ucode_lookup();
const RspRuntimeCallbacks& rsp_runtime_callbacks();
const AudioCallbackTable& audio_callbacks();
const InputCallbackTable& input_callbacks();
const EventCallbackTable& event_callbacks();
const ThreadCallbackTable& thread_callbacks();

// Clears every installed table (for tests and a second start).
void clear_callbacks();

} // namespace guestos

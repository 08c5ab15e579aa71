// Storage of the installed callback tables.
#include "guestos/callbacks.h"

#include "guestos/errors.h"
#include "guestos/renderer_context.h"

namespace {

// Holds the process-wide callback tables that the rest of the runtime reads through const
// references. Setters copy the caller's struct, so it need not outlive the call, and a null
// pointer puts the slot back to its value-initialized state. Renderer and error tables are passed
// on to their own setters and not kept here. No lock guards the slots, so install or clear them
// while no other thread is reading.
RspCallbackTable rsp_lookup_table{};
RspRuntimeCallbacks rsp_runtime_table{};
AudioCallbackTable audio_table{};
InputCallbackTable input_table{};
EventCallbackTable event_table{};
ThreadCallbackTable thread_table{};

// Replaces the whole slot and never merges: a callback left unset in the new table also drops the
// one installed before.
template <typename T> void copy_or_clear(T& slot, const T* table) {
    slot = table != nullptr ? *table : T{};
}

} // namespace

void set_rsp_ucode_lookup(const RspCallbackTable* table) {
    copy_or_clear(rsp_lookup_table, table);
}

void set_rsp_runtime_callbacks(const RspRuntimeCallbacks* callbacks) {
    copy_or_clear(rsp_runtime_table, callbacks);
}

namespace guestos {

void install_audio_callbacks(const AudioCallbackTable* table) {
    copy_or_clear(audio_table, table);
}

void set_input_callbacks(const InputCallbackTable* table) {
    copy_or_clear(input_table, table);
}

void set_event_callbacks(const EventCallbackTable* table) {
    copy_or_clear(event_table, table);
}

void set_thread_callbacks(const ThreadCallbackTable* table) {
    copy_or_clear(thread_table, table);
}

// The ucode lookup is not among the parameters and keeps its earlier value; install it through
// set_rsp_ucode_lookup.
void set_callbacks(const RspRuntimeCallbacks& rsp, const RendererCallbackTable& renderer,
                   const AudioCallbackTable& audio, const InputCallbackTable& input, const EventCallbackTable& events,
                   const ErrorCallbackTable& error, const ThreadCallbackTable& threads) {
    set_rsp_runtime_callbacks(&rsp);
    renderer::set_renderer_callbacks(&renderer);
    install_audio_callbacks(&audio);
    set_input_callbacks(&input);
    set_event_callbacks(&events);
    set_error_callbacks(&error);
    set_thread_callbacks(&threads);
}

// Refers to the live slot, so a reference kept by a caller shows later installs.
const RspCallbackTable& rsp_ucode_lookup() {
    return rsp_lookup_table;
}
const RspRuntimeCallbacks& rsp_runtime_callbacks() {
    return rsp_runtime_table;
}
const AudioCallbackTable& audio_callbacks() {
    return audio_table;
}
const InputCallbackTable& input_callbacks() {
    return input_table;
}
const EventCallbackTable& event_callbacks() {
    return event_table;
}
const ThreadCallbackTable& thread_callbacks() {
    return thread_table;
}

// Also resets the ucode lookup, which set_callbacks leaves alone.
void clear_callbacks() {
    set_rsp_ucode_lookup(nullptr);
    set_rsp_runtime_callbacks(nullptr);
    renderer::set_renderer_callbacks(nullptr);
    install_audio_callbacks(nullptr);
    set_input_callbacks(nullptr);
    set_event_callbacks(nullptr);
    set_error_callbacks(nullptr);
    set_thread_callbacks(nullptr);
}

} // namespace guestos

// The runtime's RSP entry points, task execution and the choice of a native microcode.
#include "rsp/rsp.h"

#include "audio_trace.h"
#include "guestos/callbacks.h"
#include "platform/switches.h"
#include "rsp/dmem.h"
#include "rsp/tvn2_audio.h"
#include "switches.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Carries a task from the installed callbacks to a native microcode and turns its exit reason into
// a bool. run_rsp_ucode_task asks the lookup first, then fills data memory with the task copy and
// the microcode data, and only then calls the function it was given. choose_rsp_ucode is such a
// lookup; when tracing is on it also stores the command list for the trace, so it must be called
// once per task, before the microcode. The line counters and data memory are shared without locks.
constexpr std::uint32_t task_dmem_addr = 0xFC0;
// Ends at 0xF7F, below the task copy at 0xFC0, so loading the data cannot overwrite the task.
constexpr std::uint32_t ucode_data_len = 0xF80;

// How many task and audio-task lines choose_rsp_ucode has printed; SP task thread only.
std::uint32_t chosen_task_count = 0;
// Advances only while audio logging is on, and stops at 8.
std::uint32_t chosen_audio_task_count = 0;

bool audio_log_enabled() {
    // Read once, at the first audio task; changing the environment variable later has no effect.
    static const bool enabled = platform::switch_set(rsp_switches::audio_log);
    return enabled;
}

} // namespace

void rsp_runtime_init() {
    const RspRuntimeCallbacks& callbacks = guestos::rsp_runtime_callbacks();
    if (callbacks.init != nullptr) {
        callbacks.init();
    }
}

bool rsp_runtime_run_task(std::uint8_t* rdram, const OSTask* task) {
    const RspRuntimeCallbacks& callbacks = guestos::rsp_runtime_callbacks();
    // The assert is compiled out under NDEBUG, so installing the pair first remains the caller's
    // duty.
    assert(callbacks.run_task != nullptr && "the RSP runtime pair is installed before threads start");
    return callbacks.run_task(rdram, task);
}

bool run_rsp_ucode_task(std::uint8_t* rdram, const OSTask* task) {
    const RspCallbackTable& lookup = guestos::rsp_ucode_lookup();
    // An empty lookup and a lookup that answers null end the same way, before data memory has been
    // touched.
    const RspUcodeFunc ucode = lookup.get_ucode_for_task != nullptr ? lookup.get_ucode_for_task(task) : nullptr;
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }

    // Both sides hold host-order words, so the task goes over word for word.
    std::memcpy(&dmem[task_dmem_addr], task, sizeof(OSTask));
    // The source address is masked to 24 bits and lowered to a multiple of 8. On failure the new
    // task copy is already in place, while the microcode data is still the previous task's.
    if (!rsp::dmem_load_from_rdram(rdram, task->ucode_data, 0, ucode_data_len)) {
        std::fprintf(stderr, "RSP ucode data at 0x%08X lies outside RDRAM\n", task->ucode_data);
        return false;
    }

    const RspExitReason reason = ucode(rdram, task->ucode);
    if (reason == RspExitReason::Finished) {
        return true;
    }
    std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type, static_cast<int>(reason));
    return false;
}

RspUcodeFunc choose_rsp_ucode(const OSTask* task) {
    if (chosen_task_count < 4) {
        std::fprintf(stderr, "[rsp] task type=%u ucode=0x%08X ucode_data=0x%08X ucode_size=0x%X\n", task->type,
                     task->ucode, task->ucode_data, task->ucode_size);
        ++chosen_task_count;
    }

    if (task->type != os_task_type_audio) {
        std::fprintf(stderr, "[rsp] unknown task type=%u \u2014 running no-op ucode\n", task->type);
        return noop_ucode;
    }
    if (!audio_log_enabled()) {
        return tvn2_audio_ucode;
    }
    if (chosen_audio_task_count < 8) {
        std::fprintf(stderr, "[rsp][aud] data_ptr=0x%08X data_size=0x%X yield_data_ptr=0x%08X output_buff=0x%08X\n",
                     task->data_ptr, task->data_size, task->yield_data_ptr, task->output_buff);
        ++chosen_audio_task_count;
    }
    // The microcode signature has no task parameter, so the list's address and size travel through
    // the trace's own variables.
    rsp::remember_traced_audio_list(task->data_ptr, task->data_size);
    return audio_ucode_with_trace;
}

// Reporting Finished makes run_rsp_ucode_task return true, so a task of another type counts as
// completed.
RspExitReason noop_ucode(std::uint8_t*, std::uint32_t) {
    return RspExitReason::Finished;
}

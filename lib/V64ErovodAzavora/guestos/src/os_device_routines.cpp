// Replacement routines for events, RSP tasks, the VI, the AI and the SI.
#include "guestos/os_device_routines.h"

#include "guestos/audio_interface.h"
#include "guestos/events.h"
#include "guestos/guest_memory.h"
#include "guestos/si.h"
#include "guestos/vi.h"
#include "platform/switches.h"
#include "switches.h"
#include "thread_internal.h"

#include <cstdio>

namespace {

std::uint32_t arg32(std::int64_t reg) {
    return static_cast<std::uint32_t>(reg);
}

void set_result_u32(GuestContext* ctx, std::uint32_t v) {
    ctx->r2 = static_cast<std::int64_t>(v); // zero-extended
}

bool trace_enabled() {
    static const bool enabled = platform::switch_set(guestos::switches::trace);
    return enabled;
}

int gfx_tasks = 0;
int audio_tasks = 0;
int sp_task_calls = 0;
int ai_buffer_calls = 0;
int ai_length_calls = 0;
int ai_status_calls = 0;
int ai_full_answers = 0;

} // namespace

void func_8002B020(std::uint8_t*, GuestContext*) {}
void func_8002B090(std::uint8_t*, GuestContext*) {}
void func_8002B0B0(std::uint8_t*, GuestContext*) {}
void func_8002B150(std::uint8_t*, GuestContext*) {}
void func_80032A90(std::uint8_t*, GuestContext*) {}
void func_80032CD0(std::uint8_t*, GuestContext*) {}
void func_80033960(std::uint8_t*, GuestContext*) {}
void func_80037278(std::uint8_t*, GuestContext*) {}
void vi_scale_shim(std::uint8_t*, GuestContext*) {}

void func_80032CF0(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

void return_zero_shim(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

void osAiGetLength(std::uint8_t*, GuestContext* ctx) {
    const std::uint32_t pending = guestos::audio_bytes_pending();
    if (trace_enabled() && ai_length_calls % 256 == 0) {
        std::fprintf(stderr, "[jtn][ai] osAiGetLength #%d -> 0x%X\n", ai_length_calls, pending);
    }
    ++ai_length_calls;
    set_result_u32(ctx, pending);
}

void osAiGetStatus(std::uint8_t*, GuestContext* ctx) {
    const bool full = guestos::audio_queue_full();
    if (full) {
        ++ai_full_answers;
    }
    if (trace_enabled() && ai_status_calls % 4096 == 0) {
        std::fprintf(stderr, "[jtn][ai] osAiGetStatus #%d fulls=%d\n", ai_status_calls, ai_full_answers);
    }
    ++ai_status_calls;
    set_result_u32(ctx, full ? 0xC0000000u : 0);
}

void osAiSetFrequency(std::uint8_t*, GuestContext* ctx) {
    const std::uint32_t requested = arg32(ctx->r4);
    if (requested == 0) {
        // No rate to set: the output keeps its rate.
        set_result_u32(ctx, guestos::audio_sample_rate());
        return;
    }
    std::uint32_t rate = requested;
    if (guestos::dac_rounding()) {
        const guestos::DacRate dac = guestos::dac_rounded_rate(requested);
        rate = dac.rate;
        std::fprintf(stderr, "[jtn][ai] osAiSetFrequency(%u) -> %u (dacRate %u)\n", requested, rate, dac.divider);
    }
    set_result_u32(ctx, rate);
    guestos::change_audio_rate(rate);
}

void osAiSetNextBuffer(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t length = arg32(ctx->r5);
    if (trace_enabled() && ai_buffer_calls % 64 == 0) {
        std::fprintf(stderr, "[jtn][ai] osAiSetNextBuffer #%d len=0x%X\n", ai_buffer_calls, length);
    }
    ++ai_buffer_calls;
    guestos::submit_audio_buffer(rdram, arg32(ctx->r4), length);
    ctx->r2 = 0;
}

void controller_init_shim(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::controller_init(rdram, arg32(ctx->r5), arg32(ctx->r6));
    ctx->r2 = 0;
}

void pif_ram_dma(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::pif_ram_transfer(rdram, arg32(ctx->r4), arg32(ctx->r5));
    ctx->r2 = 0;
}

void virtual_to_physical_shim(std::uint8_t*, GuestContext* ctx) {
    set_result_u32(ctx, guestos::to_physical_address(arg32(ctx->r4)));
}

void osSetEventMesg(std::uint8_t*, GuestContext* ctx) {
    guestos::set_os_event_message(arg32(ctx->r4), arg32(ctx->r5), arg32(ctx->r6));
}

void sp_task_start_shim(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t task = arg32(ctx->r4);
    const std::int64_t addr = guestos::sign_extend_addr(task);
    if (guestos::guest_range_ok(addr, 4) && (task & 3) == 0) {
        const std::uint32_t type = guestos::load_u32(rdram, addr);
        gfx_tasks += type == os_task_type_graphics ? 1 : 0;
        audio_tasks += type == os_task_type_audio ? 1 : 0;
    }
    if (trace_enabled() && sp_task_calls % 64 == 0) {
        std::fprintf(stderr, "[jtn][sp] task totals: gfx=%d aud=%d\n", gfx_tasks, audio_tasks);
    }
    ++sp_task_calls;
    guestos::submit_rsp_task(rdram, task);
}

void vi_get_framebuffer_shim(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, guestos::get_current_framebuffer());
}

void vi_get_next_framebuffer_shim(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, guestos::get_next_framebuffer());
}

void osViSetEvent(std::uint8_t*, GuestContext* ctx) {
    guestos::set_vi_event(arg32(ctx->r4), arg32(ctx->r5), static_cast<std::int32_t>(arg32(ctx->r6)));
}

void vi_set_mode_shim(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::set_vi_mode(rdram, arg32(ctx->r4));
}

void vi_set_special_features_shim(std::uint8_t*, GuestContext* ctx) {
    guestos::set_vi_special_features(arg32(ctx->r4));
}

void vi_swap_buffer_shim(std::uint8_t*, GuestContext* ctx) {
    guestos::set_next_framebuffer(arg32(ctx->r4));
}

void vi_black_shim(std::uint8_t*, GuestContext* ctx) {
    guestos::set_vi_black(static_cast<std::uint8_t>(arg32(ctx->r4)));
}

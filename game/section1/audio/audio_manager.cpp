// Main segment: the audio manager. Its start sets the output rate, sizes the audio frames,
// installs the synthesizer, takes the output buffers and the command-list buffer from the audio
// heap and starts the audio thread, which once per retrace lets the synthesizer build one
// command list for one of three output buffers and runs it as an audio task. Also the audio
// heap's wrappers and two byte routines of the same file.
//
// An exhausted audio heap ends the program with a message: no caller can go on without its
// block. The frame callbacks come from the table named by the word 0x8004803C; while that word
// is 0 (no ROM data) the segment's own three routines stand in.
#include "tvn2/frame_system.h"

#include "audio_internal.h"

#include "guestos/errors.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

constexpr std::uint32_t slot_size = 8u;
constexpr std::uint32_t slot_count = 3u;
constexpr std::uint32_t retrace_message_type = 1u;
constexpr std::uint32_t task_record_size = 0x58u;

void call_callback(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t offset, NativeFunction stand_in,
                   std::uint32_t a0) {
    const std::uint32_t table = lw(rdram, frame_callbacks_word);
    if (table == 0) {
        call(rdram, ctx, stand_in, a0);
        return;
    }
    // A routine of the callback table, called through a register.
    call_vram(rdram, ctx, lw(rdram, table + offset), a0);
}

} // namespace

namespace tvn2::audio::detail {

void heap_exhausted(std::uint8_t* rdram, std::uint32_t heap, std::uint64_t bytes) {
    const std::uint32_t start = lw(rdram, heap + heap::start);
    const std::uint32_t current = lw(rdram, heap + heap::current);
    const std::int64_t left = static_cast<std::int64_t>(start) + s32(lw(rdram, heap + heap::length)) - current;
    std::fprintf(stderr, "[jtn] The audio heap is exhausted: %llu bytes asked, %lld of %d left\n",
                 static_cast<unsigned long long>(bytes), static_cast<long long>(left),
                 s32(lw(rdram, heap + heap::length)));
    GUESTOS_FATAL_EXIT(1);
}

} // namespace tvn2::audio::detail

// a0 scheduler record: the one the audio client registers with.
void func_80027A00(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, scheduler_word, reg32(ctx->r4));
}

// Frame callback "init": creates the AudioClient with its frame and done queues and adds it to
// the scheduler's clients.
void func_80027A0C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t c = call(rdram, ctx, func_80027EBC, audio_client::size);
    sw(rdram, audio_client_word, c);
    call(rdram, ctx, osCreateMesgQueue, c + audio_client::frame_queue, c + audio_client::frame_buffer, 4);
    call(rdram, ctx, osCreateMesgQueue, c + audio_client::done_queue, c + audio_client::done_buffer, 4);
    call(rdram, ctx, func_80000E98, lw(rdram, scheduler_word), c, c + audio_client::frame_queue);
}

// Frame callback "wait": returns after the next retrace message, dropping one more pending
// message with each one taken.
void func_80027A70(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t slot = frame.at(0x1C);
    const std::uint32_t queue = lw(rdram, audio_client_word) + audio_client::frame_queue;
    for (;;) {
        call(rdram, ctx, receive_message_shim, queue, slot, 1);
        call(rdram, ctx, receive_message_shim, queue, 0, 0);
        const std::uint32_t message = lw(rdram, slot);
        if (word_ok(message) && lhu(rdram, message) == retrace_message_type) {
            return;
        }
    }
}

// Frame callback "submit" (a0 AudioTaskRequest): sends the audio task to the RSP task thread
// and waits until it is done.
void func_80027AD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20 + task_record_size + 8);
    const std::uint32_t t = frame.at(0x20);
    const std::uint32_t reply = frame.at(0x20 + task_record_size);
    const std::uint32_t client = lw(rdram, audio_client_word);
    sw(rdram, t + 0x00, 0);
    sw(rdram, t + 0x08, 2);
    const std::uint32_t words[16] = {
        2,
        0,
        boot_ucode,
        ucode_text - boot_ucode,
        lw(rdram, request + 0x08),
        0x1000,
        lw(rdram, request + 0x0C),
        0x800,
        0,
        0,
        0,
        0,
        lw(rdram, request + 0x00),
        lw(rdram, request + 0x04),
        0,
        0,
    };
    for (std::uint32_t i = 0; i < 16; ++i) {
        sw(rdram, t + 0x10 + 4 * i, words[i]);
    }
    sw(rdram, t + 0x50, client + audio_client::done_queue);
    sw(rdram, t + 0x54, reply);
    const std::uint32_t queue = call(rdram, ctx, func_80000F90);
    call(rdram, ctx, send_message_shim, queue, t, 1);
    call(rdram, ctx, receive_message_shim, client + audio_client::done_queue, 0, 1);
}

// Audio manager start (a0 AudioConfig, a1 video fields per second, a2 effect type byte).
void func_80027BB0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cfg = reg32(ctx->r4);
    const std::uint32_t fps = reg32(ctx->r5);
    const std::uint32_t fx = reg32(ctx->r6);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t sc = frame.at(0x28);
    namespace ac = audio_config;
    namespace scf = synth_config;
    sw(rdram, sc + scf::voices_a, lw(rdram, cfg + ac::voices));
    sw(rdram, sc + scf::voices, lw(rdram, cfg + ac::voices));
    sw(rdram, sc + scf::params, lw(rdram, cfg + ac::params));
    sw(rdram, sc + scf::dma_new,
       call(rdram, ctx, func_800275A0, lw(rdram, cfg + ac::dma_buffers), lw(rdram, cfg + ac::dma_buffer_bytes)));
    sb(rdram, sc + scf::effect_type, static_cast<std::uint8_t>(fx));
    const std::uint32_t rate = call(rdram, ctx, osAiSetFrequency, lw(rdram, cfg + ac::rate));
    sw(rdram, sc + scf::rate, rate);
    sw(rdram, sc + scf::heap, call(rdram, ctx, func_80027F04));
    call(rdram, ctx, func_80026D50, synth_record, sc);
    const std::uint32_t capacity =
        call(rdram, ctx, func_80027FB0, lw(rdram, cfg + ac::fields_per_frame), rate, fps, 20);

    const std::uint32_t commands = lw(rdram, cfg + ac::capacity);
    set_command_capacity(commands);
    sw(rdram, command_list_word, call(rdram, ctx, func_80027EBC, commands * 8u));
    const std::uint32_t slots = call(rdram, ctx, func_80027EBC, slot_count * slot_size);
    sw(rdram, output_slots_word, slots);
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        sw(rdram, slots + i * slot_size, call(rdram, ctx, func_80027EBC, capacity * 4u));
    }
    const std::uint32_t stack = call(rdram, ctx, func_80027EBC, audio_stack_size);
    sw(rdram, thread_stack_word, stack);
    set_stack_arg(rdram, ctx, 4, stack + audio_stack_size);
    set_stack_arg(rdram, ctx, 5, lw(rdram, cfg + ac::priority));
    call(rdram, ctx, osCreateThread, audio_thread, audio_thread_id, audio_thread_entry, 0);
    call(rdram, ctx, start_thread_shim, audio_thread);
}

// Audio thread entry: one pass per retrace, for ever.
void func_80027CE8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const std::uint32_t request = frame.at(0x10);
    const std::uint32_t count_word = frame.at(0x20);
    const std::uint32_t list = lw(rdram, command_list_word);
    sw(rdram, request + 0x00, list);
    sw(rdram, request + 0x08, ucode_text);
    sw(rdram, request + 0x0C, ucode_data);
    sw(rdram, count_word, 0);
    std::uint32_t i = 0;
    call_callback(rdram, ctx, 0x00, func_80027A0C, lw(rdram, frame_callbacks_word));
    for (;;) {
        call_callback(rdram, ctx, 0x04, func_80027A70, 0);
        const std::uint32_t status = call(rdram, ctx, osAiGetStatus);
        const std::uint32_t q = call(rdram, ctx, osAiGetLength) / 4u;
        if ((status & 0x80000000u) != 0) {
            continue;
        }
        call(rdram, ctx, func_80027714);
        const std::uint32_t last = lw(rdram, last_slot_word);
        if (last != 0 && lw(rdram, count_word) != 0) {
            call(rdram, ctx, osAiSetNextBuffer, lw(rdram, last), lw(rdram, last + 4) * 4u);
        }
        const std::uint32_t slot = lw(rdram, output_slots_word) + i * slot_size;
        const std::uint32_t n = call(rdram, ctx, func_80028054, q);
        sw(rdram, slot + 4, n);
        const std::uint32_t end = call(rdram, ctx, func_8002AC10, list, count_word, physical(lw(rdram, slot)), n);
        if (lw(rdram, count_word) != 0) {
            sw(rdram, request + 0x04, (end - list) & ~7u);
            call_callback(rdram, ctx, 0x08, func_80027AD0, request);
            sw(rdram, last_slot_word, slot);
        }
        i = (i + 1) % slot_count;
    }
}

// Closing sequence of the audio thread's entry, which never returns: pops its frame.
void func_80027E48(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    ctx->r29 = sign_extend32(reg32(ctx->r29) + 0x38u);
}

// Audio heap set-up (a0 block, a1 length): clears the block and sets the heap over it.
void func_80027E70(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::uint32_t length = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80027F10, block, 0, length);
    call(rdram, ctx, func_8002FA90, audio_heap, block, length);
}

// Audio heap allocation (a0 bytes): v0 = the block, rounded up to 16 bytes. An exhausted heap
// ends the program.
void func_80027EBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bytes = reg32(ctx->r4);
    set_result32(ctx, heap_take(rdram, ctx, audio_heap, 1, bytes));
}

// v0 = bytes used in the audio heap.
void func_80027EEC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, audio_heap + heap::current) - lw(rdram, audio_heap + heap::start));
}

// v0 = the AudioHeap.
void func_80027F04(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, audio_heap);
}

// Byte fill (a0 address, a1 byte, a2 count); a range that leaves guest memory is not written.
void func_80027F10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t addr = reg32(ctx->r4);
    const auto value = static_cast<std::uint8_t>(reg32(ctx->r5));
    const std::uint32_t count = reg32(ctx->r6);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), value, count);
}

// Byte move (a0 destination, a1 source, a2 count): safe for overlapping ranges.
void func_80027F3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t src = reg32(ctx->r5);
    const std::uint32_t count = reg32(ctx->r6);
    if (src < dst) {
        for (std::uint32_t k = count; k > 0; --k) {
            sb(rdram, dst + k - 1, lbu(rdram, src + k - 1));
        }
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            sb(rdram, dst + k, lbu(rdram, src + k));
        }
    }
}

// Frame sizes (a0 fields per frame, a1 output rate, a2 fields per second, a3 percentage):
// writes AudioFrameSizes; v0 = the output buffer capacity in samples.
void func_80027FB0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t frames = reg32(ctx->r4);
    const std::uint32_t rate = reg32(ctx->r5);
    const std::uint32_t fps = reg32(ctx->r6);
    const std::uint32_t percent = reg32(ctx->r7);
    if (fps == 0) {
        do_break(0x80027FB0u);
    }
    const std::uint32_t samples = (frames * rate + fps - 1u) / fps;
    const std::uint32_t nominal = samples / 184u * 184u + 184u;
    const std::uint32_t threshold = percent * nominal / 100u;
    sw(rdram, frame_nominal, nominal);
    sw(rdram, frame_short, nominal - 184u);
    sw(rdram, frame_long, nominal + 184u);
    sw(rdram, frame_threshold, threshold);
    set_result32(ctx, threshold + nominal + 184u);
}

// Frame-size choice (a0 samples still queued): v0 = samples to render. One correction per
// excursion out of the window [threshold, threshold + 184].
void func_80028054(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t q = reg32(ctx->r4);
    const std::uint32_t t = lw(rdram, frame_threshold);
    const bool armed = lw(rdram, correction_flag) != 0;
    std::uint32_t n = lw(rdram, frame_nominal);
    if (q > t + 184u) {
        if (armed) {
            sw(rdram, correction_flag, 0);
            n = lw(rdram, frame_short);
        }
    } else if (q < t) {
        if (armed) {
            sw(rdram, correction_flag, 0);
            n = lw(rdram, frame_long);
        }
    } else {
        sw(rdram, correction_flag, 1);
    }
    set_result32(ctx, n);
}

// Main segment: the synthesizer's physical voices and the updates posted to them. A SynthVoice
// of the sound driver gets a physical voice (free, released or stolen from a lower or equal
// priority), and every change to it is a timed SynthParam on the voice's pending list, applied
// by the frame builder when its time comes. Update types are carried out by a switch on the
// type; the ROM's jump table for them is never read.
//
// Pans and effect amounts index the equal-power table only within 0..127. Walks over the voice
// lists are bounded by the voice count of the driver record.
#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

constexpr std::uint32_t max_voices = 4096u;

std::uint32_t driver_of(const std::uint8_t* rdram) {
    return lw(rdram, synth_driver_word);
}

std::int32_t round_to_step(std::int32_t samples) {
    return (samples + samples_per_step / 2) / samples_per_step * samples_per_step;
}

std::int16_t squared_volume(std::int16_t v) {
    return static_cast<std::int16_t>((static_cast<std::int32_t>(v) * v) >> 15);
}

// Posts an update of `type` to the physical voice of SynthVoice `sv`; dropped when it has none
// or no record is free. Returns the record (0 when dropped).
std::uint32_t post(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t sv, std::int16_t type, std::uint32_t data) {
    const std::uint32_t v = lw(rdram, sv + sv::physical);
    if (v == 0) {
        return 0;
    }
    const std::uint32_t p = call(rdram, ctx, func_8002AD78);
    if (p == 0) {
        return 0;
    }
    sh(rdram, p + param::type, static_cast<std::uint16_t>(type));
    sw(rdram, p + param::time, lw(rdram, v + pv::offset) + lw(rdram, driver_of(rdram) + driver::param_time));
    sw(rdram, p + param::data, data);
    sw(rdram, p + param::next, 0);
    return p;
}

void queue(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t sv, std::uint32_t p) {
    if (p != 0) {
        call(rdram, ctx, func_80028C18, lw(rdram, sv + sv::physical), 3, p);
    }
}

// Targets from volume and pan; the current volumes follow them.
void settle_envelope(std::uint8_t* rdram, std::uint32_t v) {
    const std::int32_t volume = lh(rdram, v + pv::volume);
    const std::int32_t pan = lh(rdram, v + pv::pan);
    const auto left = static_cast<std::int16_t>((volume * equal_power(rdram, pan)) >> 15);
    const auto right = static_cast<std::int16_t>((volume * equal_power(rdram, 127 - pan)) >> 15);
    sh(rdram, v + pv::left_target, static_cast<std::uint16_t>(left));
    sh(rdram, v + pv::right_target, static_cast<std::uint16_t>(right));
}

// Brings the current volumes to where the running segment has taken them, before a change.
void envelope_update(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    const std::int32_t samples = s32(lw(rdram, v + pv::segment_samples));
    const std::int32_t length = s32(lw(rdram, v + pv::segment_length));
    if (samples < length) {
        const std::uint32_t l =
            call(rdram, ctx, func_8002901C, static_cast<std::uint32_t>(lh(rdram, v + pv::left)), u32(samples),
                 static_cast<std::uint32_t>(lh(rdram, v + pv::left_rate_high)), lhu(rdram, v + pv::left_rate_low));
        sh(rdram, v + pv::left, static_cast<std::uint16_t>(l));
        const std::uint32_t r =
            call(rdram, ctx, func_8002901C, static_cast<std::uint32_t>(lh(rdram, v + pv::right)), u32(samples),
                 static_cast<std::uint32_t>(lh(rdram, v + pv::right_rate_high)), lhu(rdram, v + pv::right_rate_low));
        sh(rdram, v + pv::right, static_cast<std::uint16_t>(r));
    } else {
        settle_envelope(rdram, v);
        sw(rdram, v + pv::segment_samples, u32(length));
        sh(rdram, v + pv::left, lhu(rdram, v + pv::left_target));
        sh(rdram, v + pv::right, lhu(rdram, v + pv::right_target));
    }
    if (lh(rdram, v + pv::left) == 0) {
        sh(rdram, v + pv::left, 1);
    }
    if (lh(rdram, v + pv::right) == 0) {
        sh(rdram, v + pv::right, 1);
    }
    sw(rdram, v + pv::envelope_first, 1);
}

void reset_voice(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    sw(rdram, v + pv::envelope_first, 1);
    sw(rdram, v + pv::running, 0);
    sh(rdram, v + pv::volume, 1);
    sw(rdram, v + pv::segment_length, 0);
    sw(rdram, v + pv::fraction, 0);
    sw(rdram, v + pv::resampler_first, 1);
    sw(rdram, v + pv::unity, 0);
    call(rdram, ctx, func_800294B8, v, update_reset, 0);
}

} // namespace

namespace tvn2::audio::detail {

std::int16_t equal_power(const std::uint8_t* rdram, std::int32_t index) {
    return lh(rdram, equal_power_table + 2u * static_cast<std::uint32_t>(std::clamp(index, 0, 127)));
}

void apply_update(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v, std::uint32_t u) {
    const std::int16_t type = lh(rdram, u + param::type);
    const std::uint32_t data = lw(rdram, u + param::data);
    switch (type) {
    case update_free_voice:
        if (data != 0) {
            sw(rdram, data + pv::offset, 0);
            call(rdram, ctx, func_8002AE1C, data);
        }
        break;
    case update_reset:
    case update_stop: reset_voice(rdram, ctx, v); break;
    case update_wave: call(rdram, ctx, func_800294B8, v, update_wave, data); break;
    case update_pitch: sw(rdram, v + pv::pitch, data); break;
    case update_unity: sw(rdram, v + pv::unity, 1); break;
    case update_run: sw(rdram, v + pv::running, 1); break;
    case update_volume: {
        envelope_update(rdram, ctx, v);
        sw(rdram, v + pv::segment_samples, 0);
        sh(rdram, v + pv::volume, static_cast<std::uint16_t>(squared_volume(static_cast<std::int16_t>(data))));
        sw(rdram, v + pv::segment_length, u32(round_to_step(s32(lw(rdram, u + param::data2)))));
        break;
    }
    case update_pan:
        envelope_update(rdram, ctx, v);
        sh(rdram, v + pv::pan, static_cast<std::uint16_t>(std::min<std::uint32_t>(data, 127)));
        break;
    case update_start_explicit: {
        if (lh(rdram, u + param::unity) != 0) {
            sw(rdram, v + pv::unity, 1);
        }
        call(rdram, ctx, func_800294B8, v, update_wave, lw(rdram, u + param::wave));
        sw(rdram, v + pv::running, 1);
        sw(rdram, v + pv::envelope_first, 1);
        sw(rdram, v + pv::segment_samples, 0);
        const std::int32_t attack = s32(lw(rdram, u + param::attack));
        sw(rdram, v + pv::segment_length, u32(round_to_step(attack)));
        sh(rdram, v + pv::volume, static_cast<std::uint16_t>(squared_volume(lh(rdram, u + param::volume))));
        sh(rdram, v + pv::pan, std::min<std::uint16_t>(lbu(rdram, u + param::pan), 127));
        const std::int32_t amount = lbu(rdram, u + param::amount);
        sh(rdram, v + pv::dry, static_cast<std::uint16_t>(equal_power(rdram, amount)));
        sh(rdram, v + pv::wet, static_cast<std::uint16_t>(equal_power(rdram, 127 - amount)));
        settle_envelope(rdram, v);
        sh(rdram, v + pv::left, attack != 0 ? 1 : lhu(rdram, v + pv::left_target));
        sh(rdram, v + pv::right, attack != 0 ? 1 : lhu(rdram, v + pv::right_target));
        sw(rdram, v + pv::pitch, data);
        break;
    }
    case update_start:
        if (lh(rdram, u + param::unity) != 0) {
            sw(rdram, v + pv::unity, 1);
        }
        call(rdram, ctx, func_800294B8, v, update_wave, data);
        sw(rdram, v + pv::running, 1);
        break;
    case update_effect: {
        envelope_update(rdram, ctx, v);
        const std::int32_t amount = s32(data);
        sh(rdram, v + pv::dry, static_cast<std::uint16_t>(equal_power(rdram, amount)));
        sh(rdram, v + pv::wet, static_cast<std::uint16_t>(equal_power(rdram, 127 - amount)));
        break;
    }
    default:
        call(rdram, ctx, func_80028C18, v, static_cast<std::uint32_t>(static_cast<std::int32_t>(type)), data);
        break;
    }
}

} // namespace tvn2::audio::detail

// Voice creation (a0 PhysicalVoice, a1 DMA-new routine vram, a2 heap).
void func_8002856C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t dma_new = reg32(ctx->r5);
    const std::uint32_t heap_record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    sw(rdram, v + pv::decoder_state, heap_take(rdram, ctx, heap_record, 1, 32));
    sw(rdram, v + pv::loop_state, heap_take(rdram, ctx, heap_record, 1, 32));
    sw(rdram, v + pv::resampler_state, heap_take(rdram, ctx, heap_record, 1, 32));
    sw(rdram, v + pv::mixer_state, heap_take(rdram, ctx, heap_record, 1, 80));
    // The caller's DMA set-up routine (a1), called through a register.
    sw(rdram, v + pv::dma_routine, call_vram(rdram, ctx, dma_new, v + pv::dma_state));
    sw(rdram, v + pv::in_frame, 0);
    sw(rdram, v + pv::next_byte, 0);
    sw(rdram, v + pv::decoder_first, 1);
    swf(rdram, v + pv::pitch, 1.0f);
    sw(rdram, v + pv::fraction, 0);
    sw(rdram, v + pv::resampler_first, 1);
    sw(rdram, v + pv::unity, 0);
    sh(rdram, v + pv::pan, 0);
    for (const std::uint32_t f :
         {pv::volume, pv::left, pv::right, pv::left_target, pv::right_target, pv::left_rate_high}) {
        sh(rdram, v + f, 1);
    }
    for (const std::uint32_t f : {pv::dry, pv::wet, pv::left_rate_low}) {
        sh(rdram, v + f, 0);
    }
    sw(rdram, v + pv::segment_samples, 0);
    sw(rdram, v + pv::segment_length, 0);
    sw(rdram, v + pv::envelope_first, 1);
    sw(rdram, v + pv::running, 0);
    sw(rdram, v + pv::first_pending, 0);
    sw(rdram, v + pv::last_pending, 0);
}

// The voice's parameter handler (a0 PhysicalVoice, a1 type, a2 value): 3 queues the update a2,
// 4 resets, 9 sets running, others go to the decoder. v0 = 0.
void func_80028C18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t type = reg32(ctx->r5);
    const std::uint32_t value = reg32(ctx->r6);
    StackFrame frame(ctx, 0x18);
    if (type == 3) {
        const std::uint32_t tail = lw(rdram, v + pv::last_pending);
        if (tail != 0) {
            sw(rdram, tail + param::next, value);
        } else {
            sw(rdram, v + pv::first_pending, value);
        }
        sw(rdram, v + pv::last_pending, value);
    } else if (type == 4) {
        reset_voice(rdram, ctx, v);
    } else if (type == 9) {
        sw(rdram, v + pv::running, 1);
    } else {
        call(rdram, ctx, func_800294B8, v, type, value);
    }
    set_result32(ctx, 0);
}

// Forwards to the decoder handler; v0 = 0.
void func_80028CA4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800294B8, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6));
    set_result32(ctx, 0);
}

// Decoder handler (a0 PhysicalVoice, a1 type, a2 value): 4 rewinds to the wave's start, 5 sets
// the wave table a2.
void func_800294B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t type = reg32(ctx->r5);
    const std::uint32_t table = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    if (type == update_reset) {
        sw(rdram, v + pv::in_frame, 0);
        sw(rdram, v + pv::decoder_first, 1);
        sw(rdram, v + pv::position, 0);
        const std::uint32_t w = lw(rdram, v + pv::wave);
        if (w != 0) {
            sw(rdram, v + pv::next_byte, lw(rdram, w + wave::base));
            const std::uint32_t loop = lw(rdram, w + wave::loop);
            if (lbu(rdram, w + wave::type) <= 1 && loop != 0) {
                sw(rdram, v + pv::loop_count, lw(rdram, loop + wave_loop::count));
            }
        }
        return;
    }
    if (type != update_wave) {
        return;
    }
    sw(rdram, v + pv::wave, table);
    sw(rdram, v + pv::next_byte, lw(rdram, table + wave::base));
    sw(rdram, v + pv::position, 0);
    sw(rdram, v + pv::in_frame, 0);
    const std::uint8_t kind = lbu(rdram, table + wave::type);
    const std::uint32_t loop = lw(rdram, table + wave::loop);
    if (kind == 1) {
        for (const std::uint32_t f : {wave_loop::start, wave_loop::end, wave_loop::count}) {
            sw(rdram, v + pv::loop_start + f, loop != 0 ? lw(rdram, loop + f) : 0);
        }
    } else if (kind == 0) {
        sw(rdram, table + wave::length, lw(rdram, table + wave::length) / 9u * 9u);
        const std::uint32_t b = lw(rdram, table + wave::book);
        const std::uint32_t order = lw(rdram, b + book::order), predictors = lw(rdram, b + book::predictors);
        if (!book::fits(order, predictors)) {
            sw(rdram, v + pv::wave, 0); // a book the microcode cannot hold: the voice renders nothing
            return;
        }
        sw(rdram, v + pv::book_size, order * predictors * 16u);
        for (const std::uint32_t f : {wave_loop::start, wave_loop::end, wave_loop::count}) {
            sw(rdram, v + pv::loop_start + f, loop != 0 ? lw(rdram, loop + f) : 0);
        }
        if (loop != 0) {
            call(rdram, ctx, func_8002FB20, loop + wave_loop::state, lw(rdram, v + pv::loop_state), 32);
        }
    }
}

// As func_80028CA4; reached by nothing.
void func_8002994C(std::uint8_t* rdram, GuestContext* ctx) {
    func_80028CA4(rdram, ctx);
}

// Shutdown, reached by nothing: clears the client list and both synthesizer words.
void func_8002A3A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t d = lw(rdram, synth_driver_word);
    if (lw(rdram, installed_synth) != 0 && d != 0) {
        call(rdram, ctx, func_8002A610, d);
    }
    sw(rdram, installed_synth, 0);
    sw(rdram, synth_driver_word, 0);
}

// Client registration (a0 SynthClient): pushed on the head of the list, first called at the
// current sample time.
void func_8002A3E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t d = driver_of(rdram);
    sw(rdram, c + client::next, lw(rdram, d + driver::clients));
    sw(rdram, c + client::next_time, lw(rdram, d + driver::current_time));
    sw(rdram, d + driver::clients, c);
}

// Allocation (a0 SynthVoice, a1 VoiceConfig): v0 = 1 when the voice got a physical voice.
void func_8002A430(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t c = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t result = frame.at(0x20);
    sh(rdram, s + sv::priority, lhu(rdram, c + vc::priority));
    sw(rdram, s + sv::wave, 0);
    sh(rdram, s + sv::unity, lbu(rdram, c + vc::unity));
    sh(rdram, s + sv::state, 0);
    sw(rdram, s + sv::physical, 0);
    sh(rdram, s + sv::effect_bus, lhu(rdram, c + vc::effect_bus));
    sw(rdram, result, 0);
    const bool stolen =
        call(rdram, ctx, func_8002A548, result, static_cast<std::uint32_t>(lh(rdram, c + vc::priority))) != 0;
    const std::uint32_t v = lw(rdram, result);
    if (v == 0) {
        set_result32(ctx, 0);
        return;
    }
    if (!stolen) {
        sw(rdram, v + pv::offset, 0);
        sw(rdram, s + sv::physical, v);
        sw(rdram, v + pv::owner, s);
        set_result32(ctx, 1);
        return;
    }
    sw(rdram, v + pv::offset, stolen_voice_offset);
    const std::uint32_t previous = lw(rdram, v + pv::owner);
    if (previous != 0) {
        sw(rdram, previous + sv::physical, 0);
    }
    sw(rdram, s + sv::physical, v);
    sw(rdram, v + pv::owner, s);
    const std::uint32_t d = driver_of(rdram);
    std::uint32_t p = call(rdram, ctx, func_8002AD78);
    if (p != 0) {
        sh(rdram, p + param::type, update_volume);
        sw(rdram, p + param::time, lw(rdram, d + driver::param_time));
        sw(rdram, p + param::data, 0);
        sw(rdram, p + param::data2, u32(steal_ramp));
        sw(rdram, p + param::next, 0);
        call(rdram, ctx, func_80028C18, v, 3, p);
    }
    p = call(rdram, ctx, func_8002AD78);
    if (p != 0) {
        sh(rdram, p + param::type, update_stop);
        sw(rdram, p + param::time, lw(rdram, v + pv::offset) + lw(rdram, d + driver::param_time));
        sw(rdram, p + param::next, 0);
        call(rdram, ctx, func_80028C18, v, 3, p);
    }
    set_result32(ctx, 1);
}

// Finds a physical voice (a0 address of the result word, a1 priority): a released or free one,
// else the last in-use voice whose owner's priority is not above the best so far and that is not
// already fading. v0 = 1 when it was stolen.
void func_8002A548(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t result = reg32(ctx->r4);
    std::int32_t best = static_cast<std::int16_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    const std::uint32_t d = driver_of(rdram);
    std::uint32_t v = lw(rdram, d + driver::released_voices + link::next);
    if (v == 0) {
        v = lw(rdram, d + driver::free_voices + link::next);
    }
    if (v != 0) {
        call(rdram, ctx, func_8002FA5C, v);
        call(rdram, ctx, func_8002FA3C, v, d + driver::used_voices);
        sw(rdram, result, v);
        set_result32(ctx, 0);
        return;
    }
    std::uint32_t candidate = 0;
    const std::uint32_t bound = std::min<std::uint32_t>(lw(rdram, d + driver::voice_count), max_voices);
    std::uint32_t cur = lw(rdram, d + driver::used_voices + link::next);
    for (std::uint32_t n = 0; cur != 0 && n < bound && word_ok(cur); ++n) {
        const std::uint32_t owner = lw(rdram, cur + pv::owner);
        if (owner != 0) {
            const std::int32_t priority = lh(rdram, owner + sv::priority);
            if (priority <= best && lw(rdram, cur + pv::offset) == 0) {
                candidate = cur;
                best = priority;
            }
        }
        cur = lw(rdram, cur + link::next);
    }
    sw(rdram, result, candidate);
    set_result32(ctx, candidate != 0 ? 1 : 0);
}

// a0 driver: clears its client list.
void func_8002A610(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, reg32(ctx->r4) + driver::clients, 0);
}

// Effect amount (a0 SynthVoice, a1 amount byte; 128..255 are sent as 127).
void func_8002A620(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t amount = std::min<std::uint32_t>(reg32(ctx->r5) & 0xFFu, 127);
    StackFrame frame(ctx, 0x20);
    queue(rdram, ctx, s, post(rdram, ctx, s, update_effect, amount));
}

// Pan (a0 SynthVoice, a1 pan byte; 128..255 are sent as 127, the end of the equal-power table).
void func_8002A6C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t pan = std::min<std::uint32_t>(reg32(ctx->r5) & 0xFFu, 127);
    StackFrame frame(ctx, 0x20);
    queue(rdram, ctx, s, post(rdram, ctx, s, update_pan, pan));
}

// Pitch (a0 SynthVoice, a1 ratio as f32 bits).
void func_8002A750(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t pitch = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    queue(rdram, ctx, s, post(rdram, ctx, s, update_pitch, pitch));
}

// Volume (a0 SynthVoice, a1 volume s16, a2 ramp in microseconds).
void func_8002A7E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const auto volume = static_cast<std::int16_t>(reg32(ctx->r5));
    const std::uint32_t usec = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t p =
        post(rdram, ctx, s, update_volume, static_cast<std::uint32_t>(static_cast<std::int32_t>(volume)));
    if (p != 0) {
        sw(rdram, p + param::data2, call(rdram, ctx, func_8002AEA4, usec));
    }
    queue(rdram, ctx, s, p);
}

// Start (a0 SynthVoice, a1 wave table), with the voice's unity-pitch flag.
void func_8002A890(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t table = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t p = post(rdram, ctx, s, update_start, table);
    if (p != 0) {
        sh(rdram, p + param::unity, lhu(rdram, s + sv::unity));
    }
    queue(rdram, ctx, s, p);
}

// Stop (a0 SynthVoice).
void func_8002A920(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    queue(rdram, ctx, s, post(rdram, ctx, s, update_stop, 0));
}

// v0 = a free SynthParam (its next cleared), or 0.
void func_8002AD78(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t p = lw(rdram, d + driver::free_params);
    if (p != 0) {
        sw(rdram, d + driver::free_params, lw(rdram, p + param::next));
        sw(rdram, p + param::next, 0);
    }
    set_result32(ctx, p);
}

// a0 SynthParam: back to the free list.
void func_8002ADA4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t d = driver_of(rdram);
    sw(rdram, p + param::next, lw(rdram, d + driver::free_params));
    sw(rdram, d + driver::free_params, p);
}

// End of a frame: every released physical voice returns to the free list.
void func_8002ADBC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t bound = std::min<std::uint32_t>(lw(rdram, d + driver::voice_count), max_voices) + 1;
    for (std::uint32_t n = 0; n < bound; ++n) {
        const std::uint32_t v = lw(rdram, d + driver::released_voices + link::next);
        if (v == 0 || !word_ok(v)) {
            break;
        }
        call(rdram, ctx, func_8002FA5C, v);
        call(rdram, ctx, func_8002FA3C, v, d + driver::free_voices);
    }
}

// a0 PhysicalVoice: moved to the released list.
void func_8002AE1C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8002FA5C, v);
    call(rdram, ctx, func_8002FA3C, v, driver_of(rdram) + driver::released_voices);
}

// a0 microseconds: v0 = samples at the output rate, a multiple of 16.
void func_8002AEA4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto usec = static_cast<float>(s32(reg32(ctx->r4)));
    const auto rate = static_cast<float>(s32(lw(rdram, driver_of(rdram) + driver::rate)));
    const auto x =
        static_cast<float>(static_cast<double>(usec * rate) / ldf(rdram, d_usec_divisor) + ldf(rdram, d_usec_offset));
    set_result32(ctx, u32(trunc_s32(x)) & ~15u);
}

// Main segment: the audio library's standard synthesizer, which nothing in the game starts. A
// driver owns voices that are fixed chains of three filters (sample loader, resampler, envelope
// mixer) feeding an auxiliary bus, an optional effect unit, a main bus and an output saver; per
// frame the output saver is pulled in blocks of at most 160 samples and every filter appends its
// audio commands around those of its source.
//
// Its command layouts (0x07 segment, 0x08 set buffers, and the forms of 0x01, 0x03-0x06 and
// 0x09) are not those of the game's own synthesizer: the native audio microcode serves only the
// latter, so a list built here is not run by it. Walks over sources, updates, clients and voice
// lists are bounded.
#include "audio_std_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;
using namespace tvn2::audio::std_detail;

namespace {

// Bus construction (a0 bus, a1 source array, a2 capacity): an empty bus of that capacity.
void bus_construct(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t pull_vram, std::uint32_t params,
                   std::uint32_t kind) {
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t array = reg32(ctx->r5);
    const std::uint32_t capacity = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, b, pull_vram, params, kind);
    sw(rdram, b + std_bus::count, 0);
    sw(rdram, b + std_bus::capacity, capacity);
    sw(rdram, b + std_bus::sources, array);
}

// Bus pull: clears the bus's two buffers and pulls every source, `after_source` appending what
// the bus does with a source's output (cursor, sample count).
template <typename AfterSource>
void bus_pull(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t left, std::uint32_t right,
              AfterSource after_source) {
    auto [b, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x20);
    cmds.clear(left, u32(2 * c));
    cmds.clear(right, u32(2 * c));
    const std::uint32_t n = std::min(lw(rdram, b + std_bus::count), max_walk);
    for (std::uint32_t i = 0; i < n; ++i) {
        cmds.p = pull(rdram, ctx, lw(rdram, lw(rdram, b + std_bus::sources) + 4 * i), pos_addr, c, offset, cmds.p);
        after_source(cmds, c);
    }
    set_result32(ctx, cmds.p);
}

// Bus requests: 2 adds a source. v0 = 0.
void bus_request(std::uint8_t* rdram, GuestContext* ctx) {
    if (reg32(ctx->r5) == req_add_source) {
        bus_add(rdram, reg32(ctx->r4), reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}

} // namespace

// Envelope mixer construction (a0 EnvelopeMixer, a1 heap).
void func_8002CD6C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t h = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, m, mixer_pull, mixer_params, 4);
    sw(rdram, m + mixer::state, heap_take(rdram, ctx, h, 1, 80));
    sw(rdram, m + mixer::first, 1);
    sw(rdram, m + mixer::started, 0);
    for (const std::uint32_t f : {mixer::volume, mixer::left_target, mixer::right_target, mixer::left, mixer::right,
                                  mixer::left_rate_high, mixer::right_rate_high}) {
        sh(rdram, m + f, 1);
    }
    for (const std::uint32_t f : {mixer::dry, mixer::wet, mixer::left_rate_low, mixer::right_rate_low, mixer::pan}) {
        sh(rdram, m + f, 0);
    }
    for (const std::uint32_t f : {mixer::time, mixer::segment, mixer::head, mixer::tail, mixer::spare}) {
        sw(rdram, m + f, 0);
    }
}
// Sample loader construction (a0 SampleLoader, a1 DMA-new routine, a2 heap).
void func_8002CE24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t dma_new = reg32(ctx->r5);
    const std::uint32_t h = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, l, loader_adpcm_pull, loader_params, 0);
    sw(rdram, l + loader::decoder_state, heap_take(rdram, ctx, h, 1, 32));
    sw(rdram, l + loader::loop_state, heap_take(rdram, ctx, h, 1, 32));
    // The caller's DMA set-up routine (a1), called through a register.
    sw(rdram, l + loader::dma_routine, call_vram(rdram, ctx, dma_new, l + loader::dma_state));
    sw(rdram, l + loader::position, 0);
    sw(rdram, l + loader::first, 1);
    sw(rdram, l + loader::rom_position, 0);
}
// Resampler construction (a0 ResamplerFilter, a1 heap).
void func_8002CED4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t h = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, r, resampler_pull, resampler_params, 1);
    sw(rdram, r + resampler::state, heap_take(rdram, ctx, h, 1, 32));
    swf(rdram, r + resampler::ratio, 1.0f);
    sw(rdram, r + resampler::unity, 0);
    swf(rdram, r + resampler::fraction, 0.0f);
    sw(rdram, r + resampler::first, 1);
    sw(rdram, r + resampler::spare0, 0);
    sw(rdram, r + resampler::spare1, 0);
    sw(rdram, r + resampler::started, 0);
}
// Auxiliary bus construction (a0 AuxBus, a1 source array, a2 capacity).
void func_8002CF60(std::uint8_t* rdram, GuestContext* ctx) {
    bus_construct(rdram, ctx, aux_pull, aux_params, 6);
}
// Main bus construction (a0 MainBus, a1 source array, a2 capacity).
void func_8002CFBC(std::uint8_t* rdram, GuestContext* ctx) {
    bus_construct(rdram, ctx, main_pull, main_params, 7);
}
// Output saver construction (a0 OutputSaver).
void func_8002D018(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, s, saver_pull, saver_params, 3);
    sw(rdram, s + saver::address, 0);
    sw(rdram, s + saver::first, 1);
}
// Sample loader requests (a0 SampleLoader, a1 id, a2 value): 4 reset, 5 set wave table. v0 = 0.
void func_8002D840(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t table = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0);
    if (id == req_reset) {
        sw(rdram, l + loader::used, 0);
        sw(rdram, l + loader::first, 1);
        sw(rdram, l + loader::position, 0);
        const std::uint32_t w = lw(rdram, l + loader::wave);
        if (w != 0) {
            sw(rdram, l + loader::rom_position, lw(rdram, w + wave::base));
            const std::uint32_t loop = lw(rdram, w + wave::loop);
            if (lbu(rdram, w + wave::type) <= 1 && loop != 0) {
                sw(rdram, l + loader::loop_count, lw(rdram, loop + wave_loop::count));
            }
        }
    } else if (id == req_set_wave) {
        sw(rdram, l + loader::wave, table);
        sw(rdram, l + loader::rom_position, lw(rdram, table + wave::base));
        sw(rdram, l + loader::position, 0);
        const std::uint8_t kind = lbu(rdram, table + wave::type);
        const std::uint32_t loop = lw(rdram, table + wave::loop);
        if (kind == 1) {
            sw(rdram, l + filter::pull, loader_raw_pull);
        } else if (kind == 0) {
            sw(rdram, l + filter::pull, loader_adpcm_pull);
            sw(rdram, table + wave::length, lw(rdram, table + wave::length) / 9u * 9u);
            const std::uint32_t b = lw(rdram, table + wave::book);
            sw(rdram, l + loader::book_size, lw(rdram, b + book::order) * lw(rdram, b + book::predictors) * 16u);
        } else {
            set_result32(ctx, 0);
            return;
        }
        for (const std::uint32_t f : {wave_loop::start, wave_loop::end, wave_loop::count}) {
            sw(rdram, l + loader::loop_start + f, loop != 0 ? lw(rdram, loop + f) : 0);
        }
        if (kind == 0 && loop != 0) {
            call(rdram, ctx, func_8002FB20, loop + wave_loop::state, lw(rdram, l + loader::loop_state), 32);
        }
        set_result32(ctx, 0);
    }
}
// Auxiliary bus pull: clears the aux buffers and pulls every source.
void func_8002DB70(std::uint8_t* rdram, GuestContext* ctx) {
    bus_pull(rdram, ctx, buf_aux_left, buf_aux_right, [](Cmds&, std::int32_t) {});
}
// Auxiliary bus requests: 2 adds a source. v0 = 0.
void func_8002DC4C(std::uint8_t* rdram, GuestContext* ctx) {
    bus_request(rdram, ctx);
}
// Envelope mixer requests: 1 source, 3 queue an update, 4 reset, 9 start; others go to the
// source. v0 = 0.
void func_8002E180(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t value = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    switch (id) {
    case req_set_source: sw(rdram, m + filter::source, value); break;
    case req_queue: {
        const std::uint32_t tail = lw(rdram, m + mixer::tail);
        if (tail != 0) {
            sw(rdram, tail + param::next, value);
        } else {
            sw(rdram, m + mixer::head, value);
        }
        sw(rdram, m + mixer::tail, value);
        break;
    }
    case req_reset:
        sw(rdram, m + mixer::first, 1);
        sw(rdram, m + mixer::started, 0);
        sh(rdram, m + mixer::volume, 1);
        to_source(rdram, ctx, m, req_reset, value);
        break;
    case req_start:
        sw(rdram, m + mixer::started, 1);
        to_source(rdram, ctx, m, req_start, value);
        break;
    default: to_source(rdram, ctx, m, id, value); break;
    }
    set_result32(ctx, 0);
}
// Main bus pull: clears the main buffers and mixes each source's aux output into them.
void func_8002E950(std::uint8_t* rdram, GuestContext* ctx) {
    bus_pull(rdram, ctx, buf_main_left, buf_main_right, [](Cmds& cmds, std::int32_t c) {
        cmds.set_buffers(0, 0, u32(2 * c));
        cmds.mix(0x7FFF, buf_aux_left, buf_main_left);
        cmds.mix(0x7FFF, buf_aux_right, buf_main_right);
    });
}
// Main bus requests: 2 adds a source. v0 = 0.
void func_8002EA90(std::uint8_t* rdram, GuestContext* ctx) {
    bus_request(rdram, ctx);
}
// Resampler requests: 1 source, 4 reset, 7 ratio, 8 unity pitch, 9 start; others go to the
// source. v0 = 0.
void func_8002ECAC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t value = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    switch (id) {
    case req_set_source: sw(rdram, r + filter::source, value); break;
    case req_reset:
        swf(rdram, r + resampler::fraction, 0.0f);
        sw(rdram, r + resampler::first, 1);
        sw(rdram, r + resampler::started, 0);
        sw(rdram, r + resampler::unity, 0);
        to_source(rdram, ctx, r, req_reset, 0);
        break;
    case req_set_pitch: sw(rdram, r + resampler::ratio, value); break;
    case req_set_unity: sw(rdram, r + resampler::unity, 1); break;
    case req_start:
        sw(rdram, r + resampler::started, 1);
        to_source(rdram, ctx, r, req_start, 0);
        break;
    default: to_source(rdram, ctx, r, id, value); break;
    }
    set_result32(ctx, 0);
}
// Effect unit pull: the aux mix into the delay line and the sections back into the aux bus.
void func_8002ED70(std::uint8_t* rdram, GuestContext* ctx) {
    // Plain variables rather than a structured binding: the lambdas below capture them, which
    // clang 14 (the fuzz build's compiler) does not allow for bindings.
    PullArgs args = pull_args(rdram, ctx);
    const std::uint32_t e = args.self, pos_addr = args.pos_addr;
    const std::int32_t c = args.count, offset = args.offset;
    Cmds& cmds = args.cmds;
    StackFrame frame(ctx, 0x28);
    auto transfer = [&](NativeFunction fn, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
        set_stack_arg(rdram, ctx, 4, cmds.p);
        cmds.p = call(rdram, ctx, fn, e, a1, a2, a3);
    };
    const std::uint32_t bytes = u32(2 * c);
    cmds.p = pull(rdram, ctx, lw(rdram, e + filter::source), pos_addr, c, offset, cmds.p);
    cmds.set_buffers(0, 0, bytes);
    cmds.mix(0xDA83, buf_aux_left, buf_aux_left);
    cmds.mix(0x5A82, buf_aux_right, buf_aux_left);
    const std::uint32_t wp = lw(rdram, e + fx::write);
    transfer(func_8002F670, wp, buf_aux_left, u32(c));
    cmds.clear(buf_aux_right, bytes);
    run_delay_sections(
        rdram, e, wp, buf_loader_out, buf_load, buf_aux_right,
        [&](std::uint32_t addr, std::uint32_t buf) { transfer(func_8002F500, addr, buf, u32(c)); },
        [&](std::uint32_t s, std::uint32_t buf) {
            set_stack_arg(rdram, ctx, 4, cmds.p);
            cmds.p = call(rdram, ctx, func_8002F2E8, e, s, buf, u32(c));
        },
        [&](std::uint16_t gain, std::uint32_t from, std::uint32_t to) { cmds.mix(gain, from, to); },
        [&](std::uint32_t addr, std::uint32_t buf) { transfer(func_8002F670, addr, buf, u32(c)); },
        [&](std::uint32_t lp, std::uint32_t buf) {
            cmds.p = call(rdram, ctx, func_8002F7E0, lp, buf, u32(c), cmds.p);
        });
    advance_delay_write(rdram, e, wp, bytes);
    cmds.move(buf_aux_right, buf_aux_left, bytes);
    set_result32(ctx, cmds.p);
}
// Section output tap (a0 unit, a1 DelaySection, a2 working buffer, a3 samples, sp+16 commands).
void func_8002F2E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5);
    const std::uint32_t buf = reg32(ctx->r6);
    const std::int32_t c = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x28);
    const std::uint32_t wp = lw(rdram, e + fx::write);
    const std::uint32_t output = lw(rdram, s + section::output);
    const std::uint32_t r = lw(rdram, s + section::resampler);
    if (r == 0) {
        set_stack_arg(rdram, ctx, 4, cmds.p);
        set_result32(ctx, call(rdram, ctx, func_8002F500, e, wp - 2u * output, buf, u32(c)));
        return;
    }
    call(rdram, ctx, func_8002F87C, s, u32(c));
    float m = fpr_f32(ctx, 0);
    const auto span = static_cast<float>(s32(output - lw(rdram, s + section::input)));
    m = static_cast<float>(trunc_s32(m / span * 32768.0f)) / 32768.0f;
    const auto ratio = static_cast<float>(ldf(rdram, d_tap_one) - static_cast<double>(m));
    const float x = static_cast<float>(c) * ratio + lwf(rdram, r + resampler::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, r + resampler::fraction, x - static_cast<float>(count));
    const std::uint32_t address = wp + 2u * (lw(rdram, s + section::carried) - output);
    const std::uint32_t a = (address >> 1) & 3u;
    set_stack_arg(rdram, ctx, 4, cmds.p);
    cmds.p = call(rdram, ctx, func_8002F500, e, address - 2u * a, buf_tap, u32(count) + a);
    cmds.set_buffers(buf_tap + 2u * a, buf, u32(2 * c));
    cmds.put(0x05000000u | ((lw(rdram, r + resampler::first) & 0xFFu) << 16) |
                 static_cast<std::uint16_t>(trunc_s32(ratio * 32768.0f)),
             physical(lw(rdram, r + resampler::state)));
    sw(rdram, r + resampler::first, 0);
    sw(rdram, s + section::carried, lw(rdram, s + section::carried) + u32(count - c));
    set_result32(ctx, cmds.p);
}

namespace {

// A delay-line transfer of 2c bytes, split where it passes the line's end.
void std_transfer(std::uint8_t* rdram, GuestContext* ctx, bool save) {
    const std::uint32_t e = reg32(ctx->r4);
    std::uint32_t addr = reg32(ctx->r5);
    const std::uint32_t buf = reg32(ctx->r6);
    const std::int32_t c = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    const std::uint32_t base = lw(rdram, e + fx::base);
    const std::uint32_t span = 2u * lw(rdram, e + fx::length);
    const std::uint32_t bytes = u32(2 * c);
    auto part = [&](std::uint32_t at, std::uint32_t dmem, std::uint32_t count) {
        if (save) {
            cmds.set_buffers(0, dmem, count);
            cmds.put(0x06000000u, physical(at));
        } else {
            cmds.set_buffers(dmem, 0, count);
            cmds.put(0x04000000u, physical(at));
        }
    };
    if (addr < base) {
        addr += span;
    }
    const std::uint32_t end = base + span;
    if (static_cast<std::uint64_t>(addr) + bytes > end && span != 0) {
        const std::uint32_t first = (end - addr) & ~1u;
        part(addr, buf, first);
        part(base, buf + first, bytes - first);
    } else {
        part(addr, buf, bytes);
    }
    if (!save) {
        cmds.set_buffers(0, 0, bytes);
    }
    set_result32(ctx, cmds.p);
}

} // namespace

// Delay-line load (a0 unit, a1 address, a2 working buffer, a3 samples, sp+16 commands).
void func_8002F500(std::uint8_t* rdram, GuestContext* ctx) {
    std_transfer(rdram, ctx, false);
}
// Delay-line save (arguments as the load).
void func_8002F670(std::uint8_t* rdram, GuestContext* ctx) {
    std_transfer(rdram, ctx, true);
}
// Low-pass (a0 LowPassFilter, a1 working buffer, a2 samples, a3 commands).
void func_8002F7E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t lp = reg32(ctx->r4);
    const std::uint32_t buf = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    Cmds cmds{rdram, reg32(ctx->r7)};
    cmds.set_buffers(buf, buf, u32(2 * c));
    cmds.put(0x0B000020u, physical(lp + low_pass::coefficients));
    cmds.put(0x0E000000u | ((lw(rdram, lp + low_pass::first) & 0xFFu) << 16) | lhu(rdram, lp + low_pass::gain),
             physical(lw(rdram, lp + low_pass::state)));
    sw(rdram, lp + low_pass::first, 0);
    set_result32(ctx, cmds.p);
}
// Output saver pull: interleaves the main buffers and saves them to the output address.
void func_8002F910(std::uint8_t* rdram, GuestContext* ctx) {
    auto [s, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x20);
    cmds.p = pull(rdram, ctx, lw(rdram, s + filter::source), pos_addr, c, offset, cmds.p);
    cmds.set_buffers(0, 0, u32(2 * c));
    cmds.put(0x0D000000u, 0x04400580u);
    cmds.set_buffers(0, 0, (u32(c) & 0x3FFFu) << 2);
    cmds.put(0x06000000u, physical(lw(rdram, s + saver::address)));
    set_result32(ctx, cmds.p);
}
// Output saver requests: 1 source, 6 output address. v0 = 0.
void func_8002F9B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    if (id == req_set_source) {
        sw(rdram, s + filter::source, reg32(ctx->r6));
    } else if (id == req_set_output) {
        sw(rdram, s + saver::address, reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}
// Start (a0 driver record, a1 SynthConfig): builds the driver unless one is set up.
void func_8002F9E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    if (lw(rdram, std_driver_word) == 0) {
        sw(rdram, std_driver_word, d);
        call(rdram, ctx, func_8002FB60, d, config);
    }
}
// Stop (a0 driver): clears its client list and the driver word.
void func_8002FA0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (lw(rdram, std_driver_word) != 0) {
        call(rdram, ctx, func_800301A0, d);
        sw(rdram, std_driver_word, 0);
    }
}
// Construction (a0 driver, a1 SynthConfig).
void func_8002FB60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t h = lw(rdram, config + synth_config::heap);
    const std::uint32_t n = lw(rdram, config + synth_config::voices);
    sw(rdram, d + std_driver::clients, 0);
    sw(rdram, d + std_driver::next_time, 0);
    sw(rdram, d + std_driver::current_time, 0);
    sw(rdram, d + std_driver::dma_new, lw(rdram, config + synth_config::dma_new));
    sw(rdram, d + std_driver::rate, lw(rdram, config + synth_config::rate));
    sw(rdram, d + std_driver::block_samples, u32(block_samples));
    sw(rdram, d + std_driver::voice_count, n);

    const std::uint32_t out = heap_take(rdram, ctx, h, 1, saver::size);
    call(rdram, ctx, func_8002D018, out);
    sw(rdram, d + std_driver::saver, out);
    const std::uint32_t aux = heap_take(rdram, ctx, h, 1, std_bus::aux_size);
    sw(rdram, d + std_driver::aux_buses, aux);
    sw(rdram, d + std_driver::aux_count, 1);
    call(rdram, ctx, func_8002CF60, aux, heap_take(rdram, ctx, h, n, 4), n);
    const std::uint32_t main = heap_take(rdram, ctx, h, 1, std_bus::main_size);
    sw(rdram, d + std_driver::main_bus, main);
    call(rdram, ctx, func_8002CFBC, main, heap_take(rdram, ctx, h, n, 4), n);
    if (lbu(rdram, config + synth_config::effect_type) == 0) {
        request(rdram, ctx, main, req_add_source, aux);
    } else {
        call(rdram, ctx, func_800301B0, d, 0, config, h);
    }
    for (std::uint32_t off = std_driver::free_voices; off < std_driver::next_time; off += 4) {
        sw(rdram, d + off, 0);
    }
    const std::uint32_t voices = heap_take(rdram, ctx, h, n, std_voice::size);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = voices + i * std_voice::size;
        const std::uint32_t l = v + std_voice::loader;
        const std::uint32_t r = v + std_voice::resampler;
        const std::uint32_t m = v + std_voice::mixer;
        call(rdram, ctx, func_8002FA3C, v, d + std_driver::free_voices);
        sw(rdram, v + std_voice::owner, 0);
        call(rdram, ctx, func_8002CE24, l, lw(rdram, d + std_driver::dma_new), h);
        request(rdram, ctx, l, req_set_source, 0);
        call(rdram, ctx, func_8002CED4, r, h);
        request(rdram, ctx, r, req_set_source, l);
        call(rdram, ctx, func_8002CD6C, m, h);
        request(rdram, ctx, m, req_set_source, r);
        request(rdram, ctx, aux, req_add_source, m);
        sw(rdram, v + std_voice::control, m);
    }
    request(rdram, ctx, out, req_set_source, main);
    const std::uint32_t m_count = lw(rdram, config + synth_config::params);
    const std::uint32_t records = heap_take(rdram, ctx, h, m_count, param::size);
    sw(rdram, d + std_driver::free_params, 0);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint32_t p = records + i * param::size;
        sw(rdram, p + param::next, lw(rdram, d + std_driver::free_params));
        sw(rdram, d + std_driver::free_params, p);
    }
    sw(rdram, d + std_driver::heap, h);
}
// Frame (a0 command list, a1 address of the count word, a2 output address, a3 samples): v0 =
// the end of the list. Its commands take this synthesizer's layouts (segment, set buffers), which
// the native audio microcode does not serve.
void func_8002FE2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t start = reg32(ctx->r4);
    const std::uint32_t count_addr = reg32(ctx->r5);
    std::uint32_t output = reg32(ctx->r6);
    std::int32_t remaining = s32(reg32(ctx->r7));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t d = driver_of(rdram);
    if (d == 0 || lw(rdram, d + std_driver::clients) == 0) {
        sw(rdram, count_addr, 0);
        set_result32(ctx, start);
        return;
    }
    const std::uint32_t due_word = frame.at(0x20);
    const std::uint32_t pos = frame.at(0x24);
    std::uint32_t next = call(rdram, ctx, func_80030148, d, due_word);
    for (std::uint32_t n = 0; n < max_walk; ++n) {
        if (s32(next - lw(rdram, d + std_driver::current_time)) >= remaining) {
            break;
        }
        next &= ~15u;
        sw(rdram, d + std_driver::next_time, next);
        const std::uint32_t c = lw(rdram, due_word);
        // The client's callback, called through a register.
        const std::uint32_t usec = call_vram(rdram, ctx, lw(rdram, c + client::callback), c);
        const std::uint32_t samples = call(rdram, ctx, func_800300B4, d, usec);
        sw(rdram, c + client::next_time, lw(rdram, c + client::next_time) + samples);
        next = call(rdram, ctx, func_80030148, d, due_word);
    }
    sw(rdram, d + std_driver::next_time, next & ~15u);
    Cmds cmds{rdram, start};
    const std::uint32_t saver_record = lw(rdram, d + std_driver::saver);
    while (remaining > 0) {
        const std::int32_t n = std::min(remaining, block_samples);
        cmds.put(0x07000000u, 0);
        request(rdram, ctx, saver_record, req_set_output, output);
        sh(rdram, pos, 0);
        cmds.p = pull(rdram, ctx, saver_record, pos, n, s32(lw(rdram, d + std_driver::current_time)), cmds.p);
        output += u32(4 * n);
        remaining -= n;
        sw(rdram, d + std_driver::current_time, lw(rdram, d + std_driver::current_time) + u32(n));
    }
    sw(rdram, count_addr, (cmds.p - start) / 8u);
    call(rdram, ctx, func_80030020, d);
    set_result32(ctx, cmds.p);
}
// v0 = a free SynthParam of the standard driver, or 0.
void func_8002FFDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t p = d != 0 ? lw(rdram, d + std_driver::free_params) : 0;
    if (p != 0) {
        sw(rdram, d + std_driver::free_params, lw(rdram, p + param::next));
        sw(rdram, p + param::next, 0);
    }
    set_result32(ctx, p);
}
// a0 SynthParam: back to the standard driver's free list.
void func_80030008(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t d = driver_of(rdram);
    if (d != 0) {
        sw(rdram, p + param::next, lw(rdram, d + std_driver::free_params));
        sw(rdram, d + std_driver::free_params, p);
    }
}
// a0 driver: every released voice back to the free list.
void func_80030020(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t n = 0; n < max_walk; ++n) {
        const std::uint32_t v = lw(rdram, d + std_driver::released_voices + link::next);
        if (v == 0 || !word_ok(v)) {
            break;
        }
        call(rdram, ctx, func_8002FA5C, v);
        call(rdram, ctx, func_8002FA3C, v, d + std_driver::free_voices);
    }
}
// a0 driver, a1 StandardVoice: to the released list.
void func_80030074(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t v = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8002FA5C, v);
    call(rdram, ctx, func_8002FA3C, v, d + std_driver::released_voices);
}

namespace {

std::int32_t usec_to_samples(const std::uint8_t* rdram, std::uint32_t d, std::uint32_t usec, std::uint32_t divisor,
                             std::uint32_t offset) {
    const auto product = static_cast<float>(static_cast<double>(s32(usec)) * s32(lw(rdram, d + std_driver::rate)));
    const auto x = static_cast<float>(ldf(rdram, offset) + static_cast<double>(product) / ldf(rdram, divisor));
    return trunc_s32(x);
}

} // namespace

// a0 driver, a1 microseconds: v0 = samples.
void func_800300B4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, u32(usec_to_samples(rdram, reg32(ctx->r4), reg32(ctx->r5), d_time_divisor, d_time_offset)));
}
// As func_800300B4 with its own constants, rounded down to a multiple of 16.
void func_800300FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t v = usec_to_samples(rdram, reg32(ctx->r4), reg32(ctx->r5), d_time16_divisor, d_time16_offset);
    set_result32(ctx, u32(v) & ~15u);
}
// Due client (a0 driver, a1 address of the result word): the client with the smallest time
// left, the first on ties; v0 = its sample time.
void func_80030148(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t out = reg32(ctx->r5);
    const std::uint32_t now = lw(rdram, d + std_driver::current_time);
    std::int32_t best = 0x7FFFFFFF;
    std::uint32_t due = 0;
    std::uint32_t c = lw(rdram, d + std_driver::clients);
    for (std::uint32_t n = 0; c != 0 && n < max_walk && word_ok(c); ++n) {
        const std::int32_t left = s32(lw(rdram, c + client::next_time) - now);
        if (left < best) {
            best = left;
            due = c;
        }
        c = lw(rdram, c + client::next);
    }
    sw(rdram, out, due);
    set_result32(ctx, due != 0 ? lw(rdram, due + client::next_time) : now + 0x7FFFFFFFu);
}
// a0 driver: no clients.
void func_800301A0(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, reg32(ctx->r4) + std_driver::clients, 0);
}
// Effect link (a0 driver, a1 bus number, a2 SynthConfig, a3 heap): v0 = the EffectUnit of that
// aux bus, built, fed by the bus and added to the main bus.
void func_800301B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const auto bus_number = static_cast<std::int16_t>(reg32(ctx->r5));
    const std::uint32_t config = reg32(ctx->r6);
    const std::uint32_t h = reg32(ctx->r7);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t aux = lw(rdram, d + std_driver::aux_buses) + u32(bus_number) * std_bus::aux_size;
    const std::uint32_t unit = aux + std_bus::effect;
    call(rdram, ctx, func_8002C8D4, unit, config, h);
    call(rdram, ctx, func_8002F0E4, unit, req_set_source, aux);
    request(rdram, ctx, lw(rdram, d + std_driver::main_bus), req_add_source, unit);
    set_result32(ctx, unit);
}

// Main segment: the synthesizer's frame builder. One audio frame becomes a command list for the
// native audio microcode: the client (the sound driver) runs up to the frame's end, then every
// 184-sample step clears the buses, renders each physical voice (due updates, decoding,
// resampling, envelope mixing), runs the reverb over the effect bus, mixes both buses into the
// output and saves the interleaved samples. The command words and their data-memory buffers are
// the contract with the microcode (0x000 and 0x170 work buffers, 0x2E0 chorus input, 0x4E0 and
// 0x650 main, 0x7C0 and 0x930 effect).
//
// The list is kept within its capacity: before each step and each voice the builder checks the
// room left; a voice that does not fit waits for a later step, every step that is built still
// closes with its mixes and its save, and the first overflow is reported on stderr. Update
// walks, loop runs and client calls are bounded, a loop without length (its end at or before its
// start or the position) plays as no loop, and a delay line too short for one step's transfer is
// not written to.
#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

constexpr std::uint32_t work_a = 0x170u;
constexpr std::uint32_t work_b = 0x000u;
constexpr std::uint32_t chorus_in = 0x2E0u;
constexpr std::uint32_t main_left = 0x4E0u;
constexpr std::uint32_t effect_left = 0x7C0u;
constexpr std::uint32_t effect_right = 0x930u;
constexpr std::uint32_t step_bytes = 368u;

constexpr std::uint32_t max_updates = 65536u;  // pending updates applied per voice and step
constexpr std::uint32_t max_loop_runs = 4096u; // loop restarts decoded per block
constexpr std::uint32_t max_client_calls = 4096u;
constexpr std::uint32_t max_sources = 4096u;

// Room kept per voice and for the fixed commands of a step.
constexpr std::uint32_t voice_room = 16u;
constexpr std::uint32_t closing_room = 4u;  // two mixes, the interleave and the save
constexpr std::uint32_t section_room = 16u; // most commands one delay section writes
constexpr std::uint32_t reverb_fixed_room = 6u;

std::atomic<std::uint32_t> g_capacity{2048};
std::atomic<bool> g_overflowed{false};
std::atomic<bool> g_reported{false};
// The list being built: its start, its end, and the limit of the stage now writing.
std::uint32_t g_list_start = 0;
std::uint32_t g_list_end = 0;
std::uint32_t g_active_limit = 0;

std::uint32_t driver_of(const std::uint8_t* rdram) {
    return lw(rdram, synth_driver_word);
}

CommandWriter writer_at(std::uint8_t* rdram, std::uint32_t p) {
    return CommandWriter{rdram, p, limit_for(p)};
}

void finish(GuestContext* ctx, const CommandWriter& w) {
    if (w.overflow) {
        note_overflow();
    }
    set_result32(ctx, w.p);
}

std::uint32_t mem_cmd(std::uint32_t cmd, std::uint32_t bytes, std::uint32_t dmem) {
    return (cmd << 24) | ((bytes & 0xFFFu) << 12) | (dmem & 0xFFFu);
}

// --- Decoding ---------------------------------------------------------------------------------

void load_and_decode(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t v, std::int32_t samples,
                     std::int32_t bytes, std::uint32_t out, std::uint32_t in, std::uint32_t flags) {
    std::uint32_t align = 0;
    if (bytes > 0) {
        // The voice's DMA routine, called through a register.
        const std::uint32_t a = call_vram(rdram, ctx, lw(rdram, v + pv::dma_routine), lw(rdram, v + pv::next_byte),
                                          u32(bytes), v + pv::dma_state);
        align = a & 7u;
        w.put(mem_cmd(0x04, (u32(bytes) + align + 8u) & ~7u, in), a & ~7u);
    }
    if ((flags & 2u) != 0) {
        w.put(0x0F000000u, lw(rdram, v + pv::loop_state) & 0x1FFFFFFFu);
    }
    w.put(0x01000000u | (lw(rdram, v + pv::decoder_state) & 0xFFFFFFu),
          (flags << 28) | ((u32(2 * samples) << 16) & 0x0FFE0000u) | (align << 12) | (out & 0xFFFu));
    sw(rdram, v + pv::decoder_first, 0);
}

// Decodes `s` samples of the voice's wave; `out` is the data-memory address of the decoded
// samples, moved past the history the decoder keeps in front of them.
void decode(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t v, std::uint32_t& out,
            std::int32_t s) {
    const std::uint32_t table = lw(rdram, v + pv::wave);
    if (s == 0 || table == 0) {
        return; // a voice set running without a wave table renders nothing
    }
    w.put(0x0B000000u | lw(rdram, v + pv::book_size), (lw(rdram, table + wave::book) + 8u) & 0x1FFFFFFFu);
    const std::uint32_t loop_start = lw(rdram, v + pv::loop_start);
    const std::uint32_t loop_end = lw(rdram, v + pv::loop_end);
    const std::int32_t position = s32(lw(rdram, v + pv::position));
    std::int32_t in_frame = s32(lw(rdram, v + pv::in_frame));
    const std::int32_t first = s32(lw(rdram, v + pv::decoder_first));
    // A loop whose end is not past both its start and the current position has no run to play
    // (the runs would go negative and wrap the output offset): the wave plays as if unlooped.
    const bool loop_sound = loop_start < loop_end && u32(position) <= loop_end;
    const bool looping = loop_sound && loop_end < u32(position + s) && lw(rdram, v + pv::loop_count) != 0;
    std::int32_t n = looping ? s32(loop_end) - position : s;
    const std::int32_t left = in_frame == 0 ? 0 : 16 - in_frame;
    std::int32_t t = std::max(n - left, 0);
    std::int32_t f = (t + 15) >> 4;
    const std::int32_t bytes = 9 * f;
    const std::uint32_t base = lw(rdram, table + wave::base);

    if (looping) {
        load_and_decode(rdram, ctx, w, v, t, bytes, out, 0, u32(first));
        out += in_frame == 0 ? 32u : u32(2 * in_frame);
        in_frame = s32(loop_start & 15u);
        sw(rdram, v + pv::position, loop_start);
        sw(rdram, v + pv::next_byte, base + ((loop_start >> 4) + 1u) * 9u);
        std::uint32_t o = out;
        std::int32_t r = s;
        for (std::uint32_t runs = 0; n < r && runs < max_loop_runs; ++runs) {
            const std::uint32_t d = (o + 48u + 32u * u32(f)) & ~31u;
            o += u32(2 * n);
            const std::int32_t count = s32(lw(rdram, v + pv::loop_count));
            if (count != 0 && count != -1) {
                sw(rdram, v + pv::loop_count, u32(count - 1));
            }
            r -= n;
            n = s32(std::min(u32(r), loop_end - loop_start));
            t = std::max(in_frame - 16 + n, 0);
            f = (t + 15) >> 4;
            load_and_decode(rdram, ctx, w, v, t, 9 * f, d, 0, lw(rdram, v + pv::decoder_first) | 2u);
            w.put(0x0A000000u | ((u32(2 * in_frame) + d) & 0xFFFFFFu), (o << 16) | (u32(2 * n) & 0xFFFFu));
        }
        sw(rdram, v + pv::position, lw(rdram, v + pv::position) + u32(r));
        sw(rdram, v + pv::in_frame, u32((in_frame + r) & 15));
        sw(rdram, v + pv::next_byte, lw(rdram, v + pv::next_byte) + u32(9 * f));
        return;
    }

    const std::int64_t over64 = static_cast<std::int64_t>(lw(rdram, v + pv::next_byte)) + bytes -
                                (static_cast<std::int64_t>(base) + lw(rdram, table + wave::length));
    const std::int32_t over = static_cast<std::int32_t>(std::clamp<std::int64_t>(over64, 0, bytes));
    const std::int32_t past = std::min(over / 9 * 16, left + 16 * f);
    bool decoded = false;
    if ((past & ~15) < s) {
        load_and_decode(rdram, ctx, w, v, 16 * f - past, bytes - over, out, 0, u32(first));
        out += in_frame == 0 ? 32u : u32(2 * in_frame);
        sw(rdram, v + pv::position, u32(position + s));
        sw(rdram, v + pv::in_frame, u32((in_frame + s) & 15));
        sw(rdram, v + pv::next_byte, lw(rdram, v + pv::next_byte) + u32(9 * f));
        decoded = true;
    } else {
        sw(rdram, v + pv::in_frame, 0);
        sw(rdram, v + pv::next_byte, lw(rdram, v + pv::next_byte) + u32(bytes));
    }
    if (past != 0) {
        sw(rdram, v + pv::in_frame, 0);
        const std::uint32_t offset = decoded ? u32(2 * (left + 16 * f - past)) : 0u;
        w.put(0x02000000u | ((out + offset) & 0xFFFFFFu), u32(2 * past));
    }
}

void resample_stage(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t v, std::uint32_t& block) {
    std::uint32_t out = work_a;
    if (lw(rdram, v + pv::unity) != 0) {
        decode(rdram, ctx, w, v, out, samples_per_step);
        w.put(0x0A000000u | (out & 0xFFFFFFu), (block << 16) | step_bytes);
        return;
    }
    float pitch = lwf(rdram, v + pv::pitch);
    if (static_cast<double>(pitch) > ldf(rdram, d_pitch_limit)) {
        pitch = f32_from_bits(0x3FFFFEB0u); // 1.99996
    }
    const std::int32_t q = trunc_s32(static_cast<double>(pitch) * 32768.0);
    pitch = static_cast<float>(q) / 32768.0f;
    const float x = 184.0f * pitch + lwf(rdram, v + pv::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, v + pv::fraction, x - static_cast<float>(count));
    decode(rdram, ctx, w, v, out, count);
    const auto ratio = static_cast<std::uint16_t>(trunc_s32(static_cast<double>(pitch) * 32768.0));
    w.put(0x05000000u | (physical(lw(rdram, v + pv::resampler_state)) & 0xFFFFFFu),
          (lw(rdram, v + pv::resampler_first) << 30) | (static_cast<std::uint32_t>(ratio) << 14) |
              ((out << 2) & 0x3FFCu));
    sw(rdram, v + pv::resampler_first, 0);
}

std::uint32_t envelope_rate(std::uint8_t* rdram, GuestContext* ctx, std::int16_t current, std::int16_t target,
                            std::int32_t samples, std::uint16_t& low) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t low_addr = frame.at(0x1C);
    set_fpr_f64(ctx, 12, static_cast<double>(current));
    set_fpr_f64(ctx, 14, static_cast<double>(target));
    set_stack_arg(rdram, ctx, 4, u32(samples));
    set_stack_arg(rdram, ctx, 5, low_addr);
    const std::uint32_t high = call(rdram, ctx, func_80028EDC, 0, 0, 0, 0);
    low = lhu(rdram, low_addr);
    return high;
}

void render_block(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t v, std::uint32_t& block,
                  std::int32_t samples) {
    if (lw(rdram, v + pv::running) == 0 || samples == 0) {
        return;
    }
    resample_stage(rdram, ctx, w, v, block);
    const std::uint32_t mixer = physical(lw(rdram, v + pv::mixer_state));
    if (lw(rdram, v + pv::envelope_first) != 0) {
        sw(rdram, v + pv::envelope_first, 0);
        const std::int32_t volume = lh(rdram, v + pv::volume);
        const std::int32_t pan = lh(rdram, v + pv::pan);
        const std::int32_t length = s32(lw(rdram, v + pv::segment_length));
        const auto lt = static_cast<std::int16_t>((volume * equal_power(rdram, pan)) >> 15);
        const auto rt = static_cast<std::int16_t>((volume * equal_power(rdram, 127 - pan)) >> 15);
        std::uint16_t low = 0;
        const std::uint32_t lh_rate = envelope_rate(rdram, ctx, lh(rdram, v + pv::left), lt, length, low);
        sh(rdram, v + pv::left_target, static_cast<std::uint16_t>(lt));
        sh(rdram, v + pv::left_rate_high, static_cast<std::uint16_t>(lh_rate));
        sh(rdram, v + pv::left_rate_low, low);
        const std::uint32_t rh_rate = envelope_rate(rdram, ctx, lh(rdram, v + pv::right), rt, length, low);
        sh(rdram, v + pv::right_target, static_cast<std::uint16_t>(rt));
        sh(rdram, v + pv::right_rate_high, static_cast<std::uint16_t>(rh_rate));
        sh(rdram, v + pv::right_rate_low, low);
        w.put(0x09000000u | static_cast<std::uint16_t>(lt),
              (lhu(rdram, v + pv::left_rate_high) << 16) | lhu(rdram, v + pv::left_rate_low));
        w.put(0x09060000u | lhu(rdram, v + pv::left), (lhu(rdram, v + pv::dry) << 16) | lhu(rdram, v + pv::wet));
        w.put(0x09040000u | static_cast<std::uint16_t>(rt),
              (lhu(rdram, v + pv::right_rate_high) << 16) | lhu(rdram, v + pv::right_rate_low));
        w.put(0x03010000u | lhu(rdram, v + pv::right), mixer);
    } else {
        w.put(0x03000000u, mixer);
    }
    block += step_bytes;
    sw(rdram, v + pv::segment_samples, lw(rdram, v + pv::segment_samples) + u32(samples_per_step));
}

void voice_step(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t v, std::int32_t t) {
    std::int32_t remaining = samples_per_step;
    std::uint32_t block = 0;
    std::int32_t last = t;
    for (std::uint32_t n = 0; n < max_updates; ++n) {
        const std::uint32_t u = lw(rdram, v + pv::first_pending);
        if (u == 0 || !word_ok(u)) {
            break;
        }
        const std::int32_t time = s32(lw(rdram, u + param::time));
        // An overdue update (its step was left out) applies at once, never before the step.
        std::int32_t samples = std::max((time - last + samples_per_step / 2) / samples_per_step * samples_per_step, 0);
        if (samples != 0) {
            last = time;
        }
        if (samples > remaining) {
            break;
        }
        const std::int16_t type = lh(rdram, u + param::type);
        if (type != update_free_voice && type != update_start_explicit && type != update_start) {
            render_block(rdram, ctx, w, v, block, samples);
        }
        apply_update(rdram, ctx, v, u);
        remaining -= samples;
        const std::uint32_t next = lw(rdram, u + param::next);
        sw(rdram, v + pv::first_pending, next);
        if (next == 0) {
            sw(rdram, v + pv::last_pending, 0);
        }
        call(rdram, ctx, func_8002ADA4, u);
    }
    render_block(rdram, ctx, w, v, block, remaining);
    const std::int32_t length = s32(lw(rdram, v + pv::segment_length));
    if (s32(lw(rdram, v + pv::segment_samples)) > length) {
        sw(rdram, v + pv::segment_samples, u32(length));
    }
}

// --- Reverb -----------------------------------------------------------------------------------

void delay_transfer(std::uint8_t* rdram, CommandWriter& w, std::uint32_t unit, std::uint32_t cmd, std::uint32_t addr,
                    std::uint32_t dmem, std::uint32_t bytes) {
    const std::uint32_t base = lw(rdram, unit + fx::base);
    const std::uint32_t span = 2u * lw(rdram, unit + fx::length);
    if (span < bytes) {
        return; // a line shorter than one transfer cannot hold it
    }
    if (addr < base) {
        addr += span;
    }
    const std::uint32_t end = base + span;
    if (static_cast<std::uint64_t>(addr) + bytes > end) {
        const std::uint32_t first = (end - addr) & ~1u;
        w.put(mem_cmd(cmd, first, dmem), physical(addr));
        w.put(mem_cmd(cmd, bytes - first, dmem + first), physical(base));
    } else {
        w.put(mem_cmd(cmd, bytes, dmem), physical(addr));
    }
}

void save_delay(std::uint8_t* rdram, CommandWriter& w, std::uint32_t unit, std::uint32_t addr, std::uint32_t dmem) {
    delay_transfer(rdram, w, unit, 0x06, addr, dmem, step_bytes);
}
void load_delay(std::uint8_t* rdram, CommandWriter& w, std::uint32_t unit, std::uint32_t addr, std::uint32_t dmem,
                std::int32_t samples) {
    delay_transfer(rdram, w, unit, 0x04, addr, dmem, u32(2 * samples));
}

void section_tap(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::uint32_t unit, std::uint32_t s,
                 std::uint32_t dmem) {
    const std::uint32_t wp = lw(rdram, unit + fx::write);
    const std::uint32_t output = lw(rdram, s + section::output);
    const std::uint32_t r = lw(rdram, s + section::resampler);
    if (r == 0) {
        load_delay(rdram, w, unit, wp - 2u * output, dmem, samples_per_step);
        return;
    }
    call(rdram, ctx, func_8002F87C, s, u32(samples_per_step));
    const float m = fpr_f32(ctx, 0);
    const auto span = static_cast<float>(s32(output - lw(rdram, s + section::input)));
    const std::int32_t q = trunc_s32(static_cast<double>(m / span) * 32768.0);
    const auto ratio = static_cast<float>(ldf(rdram, d_chorus_one) - static_cast<double>(q) / 32768.0);
    const float x = 184.0f * ratio + lwf(rdram, r + resampler::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, r + resampler::fraction, x - static_cast<float>(count));
    const std::uint32_t position = wp + 2u * (lw(rdram, s + section::carried) - output);
    const std::uint32_t a = (position >> 1) & 3u;
    load_delay(rdram, w, unit, position - 2u * a, chorus_in, count + s32(a));
    const auto pitch = static_cast<std::uint16_t>(trunc_s32(static_cast<double>(ratio) * 32768.0));
    w.put(0x05000000u | (physical(lw(rdram, r + resampler::state)) & 0xFFFFFFu),
          (lw(rdram, r + resampler::first) << 30) | (static_cast<std::uint32_t>(pitch) << 14) |
              (((chorus_in | (2u * a)) << 2) & 0x3FFCu) | ((dmem >> 8) & 3u));
    sw(rdram, r + resampler::first, 0);
    sw(rdram, s + section::carried, lw(rdram, s + section::carried) + u32(count - samples_per_step));
}

void low_pass_block(std::uint8_t* rdram, CommandWriter& w, std::uint32_t lp, std::uint32_t dmem) {
    w.put(0x0B000020u, physical(lp + low_pass::coefficients));
    w.put(0x0E000000u | (static_cast<std::uint32_t>(lbu(rdram, lp + low_pass::first + 3)) << 16) |
              lhu(rdram, lp + low_pass::gain),
          (dmem << 24) | (physical(lw(rdram, lp + low_pass::state)) & 0xFFFFFFu));
    sw(rdram, lp + low_pass::first, 0);
}

void reverb(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w) {
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t unit = lw(rdram, lw(rdram, d + driver::main_bus) + bus::effect);
    w.put(0x0C00DA83u, 0x07C007C0u);
    w.put(0x0C005A82u, 0x093007C0u);
    if (unit == 0) {
        return;
    }
    const std::uint32_t wp = lw(rdram, unit + fx::write);
    save_delay(rdram, w, unit, wp, effect_left);
    w.put(0x02000000u | effect_right, step_bytes);
    run_delay_sections(
        rdram, unit, wp, work_a, work_b, effect_right,
        [&](std::uint32_t addr, std::uint32_t buf) { load_delay(rdram, w, unit, addr, buf, samples_per_step); },
        [&](std::uint32_t s, std::uint32_t buf) { section_tap(rdram, ctx, w, unit, s, buf); },
        [&](std::uint16_t gain, std::uint32_t from, std::uint32_t to) { w.put(0x0C000000u | gain, (from << 16) | to); },
        [&](std::uint32_t addr, std::uint32_t buf) { save_delay(rdram, w, unit, addr, buf); },
        [&](std::uint32_t lp, std::uint32_t buf) { low_pass_block(rdram, w, lp, buf); });
    advance_delay_write(rdram, unit, wp, step_bytes);
    w.put(0x0A000000u | effect_right, 0x07C00170u);
}

// Commands the reverb of the driver's output routine may write in one step.
std::uint32_t reverb_room(const std::uint8_t* rdram) {
    const std::uint32_t d = lw(rdram, synth_driver_word);
    if (lw(rdram, lw(rdram, d + driver::output) + output_routine) != dry_and_reverb_routine) {
        return 0;
    }
    const std::uint32_t unit = lw(rdram, lw(rdram, d + driver::main_bus) + bus::effect);
    return reverb_fixed_room + (unit != 0 ? section_room * lbu(rdram, unit + fx::section_count) : 0u);
}

void all_voices(std::uint8_t* rdram, GuestContext* ctx, CommandWriter& w, std::int32_t t) {
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t main_bus = lw(rdram, d + driver::main_bus);
    w.put(0x02000000u | effect_left, 2u * step_bytes);
    const std::uint32_t sources = lw(rdram, main_bus + bus::sources);
    const std::uint32_t n = std::min<std::uint32_t>(lw(rdram, main_bus + bus::count), max_sources);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (w.room() < voice_room) {
            w.overflow = true; // this voice waits for a step with room
            continue;
        }
        StackFrame frame(ctx, 0x20);
        set_stack_arg(rdram, ctx, 4, 0);
        call(rdram, ctx, func_800286A0, lw(rdram, sources + 4 * i), u32(t), w.p);
        w.p = reg32(ctx->r2);
    }
}

} // namespace

namespace tvn2::audio {

void set_command_capacity(std::uint32_t commands) {
    g_capacity = commands;
}
std::uint32_t command_capacity() {
    return g_capacity;
}
bool command_list_overflowed() {
    return g_overflowed;
}
void reset_command_list_overflow() {
    g_overflowed = false;
    g_reported = false;
}

} // namespace tvn2::audio

namespace tvn2::audio::detail {

std::uint32_t limit_for(std::uint32_t p) {
    if (g_list_end != 0 && p >= g_list_start && p <= g_list_end) {
        return g_active_limit;
    }
    return 0xFFFFFFF8u;
}

void note_overflow() {
    g_overflowed = true;
    if (!g_reported.exchange(true)) {
        std::fprintf(stderr, "[jtn] The audio command list is full (%u commands): what does not fit is left out\n",
                     g_capacity.load());
    }
}

} // namespace tvn2::audio::detail

// Effect-bus clear and every voice of the main bus (a0 sample time, a1 command pointer):
// v0 = the new pointer.
void func_800280E0(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r5));
    all_voices(rdram, ctx, w, s32(reg32(ctx->r4)));
    finish(ctx, w);
}

// One voice for one step (a0 PhysicalVoice, a1 sample time of the step, a2 command pointer).
void func_800286A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::int32_t t = s32(reg32(ctx->r5));
    CommandWriter w = writer_at(rdram, reg32(ctx->r6));
    voice_step(rdram, ctx, w, v, t);
    finish(ctx, w);
}

// One block (a0 voice, a1 address of the block offset, a2 address of the output offset, a3
// samples, sp+16 command pointer).
void func_80028CBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t block_addr = reg32(ctx->r5);
    const std::int32_t samples = s32(reg32(ctx->r7));
    CommandWriter w = writer_at(rdram, arg(rdram, ctx, 4));
    std::uint32_t block = lhu(rdram, block_addr);
    render_block(rdram, ctx, w, v, block, samples);
    sh(rdram, block_addr, static_cast<std::uint16_t>(block));
    finish(ctx, w);
}

// Envelope rate (f12 current volume, f14 target, both doubles; sp+16 segment samples, sp+20
// address of the low rate halfword): v0 = the rate's high part.
void func_80028EDC(std::uint8_t* rdram, GuestContext* ctx) {
    double current = fpr_f64(ctx, 12);
    double target = fpr_f64(ctx, 14);
    const std::int32_t samples = s32(arg(rdram, ctx, 4));
    const std::uint32_t low_addr = arg(rdram, ctx, 5);
    if (samples == 0) {
        const bool up = target >= current;
        sh(rdram, low_addr, up ? 0xFFFFu : 0u);
        set_result32(ctx, up ? 0x7FFFu : static_cast<std::uint32_t>(-0x8000));
        return;
    }
    const double one = ldf(rdram, d_rate_one);
    target = std::max(target, one);
    if (!(current > 0.0)) {
        current = one;
    }
    const double a = (target - current) * (one / static_cast<double>(samples));
    const double scaled = ldf(rdram, d_rate_scale) * a;
    const std::int32_t h = trunc_s32(scaled);
    const double r = one + (scaled - static_cast<double>(static_cast<std::int16_t>(h)));
    const std::int32_t l = trunc_s32(r);
    const double low = ldf(rdram, d_rate_low_scale) * (r - static_cast<double>(static_cast<std::int16_t>(l)));
    const double bias = ldf(rdram, d_rate_low_bias);
    const std::uint32_t low_bits = low >= bias ? (u32(trunc_s32(low - bias)) | 0x80000000u) : u32(trunc_s32(low));
    sh(rdram, low_addr, static_cast<std::uint16_t>(low_bits));
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(h + l - 1))));
}

// Volume reached (a0 volume, a1 samples, a2 rate high, a3 rate low): v0 = the volume after a1
// samples of the ramp.
void func_8002901C(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const auto volume = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::int32_t k = s32(reg32(ctx->r5)) >> 3;
    const auto high = static_cast<std::int16_t>(reg32(ctx->r6));
    const auto low = static_cast<std::uint16_t>(reg32(ctx->r7));
    if (k == 0) {
        set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(volume)));
        return;
    }
    const std::int32_t v = volume + ((k * static_cast<std::int32_t>(low)) >> 16) + high * k;
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v))));
}

// Decoder stage (a0 voice, a1 address of the decoder's output halfword, a2 samples, a3 command
// pointer).
void func_80029070(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t out_addr = reg32(ctx->r5);
    const std::int32_t samples = s32(reg32(ctx->r6));
    CommandWriter w = writer_at(rdram, reg32(ctx->r7));
    std::uint32_t out = lhu(rdram, out_addr);
    decode(rdram, ctx, w, v, out, samples);
    sh(rdram, out_addr, static_cast<std::uint16_t>(out));
    finish(ctx, w);
}

// Load and decode one run (a0 command pointer, a1 voice, a2 samples, a3 bytes, sp+16 output,
// sp+20 input, sp+24 flags).
void func_80029644(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r4));
    const std::uint32_t v = reg32(ctx->r5);
    const std::int32_t samples = s32(reg32(ctx->r6));
    const std::int32_t bytes = s32(reg32(ctx->r7));
    const std::uint32_t out = arg(rdram, ctx, 4) & 0xFFFFu;
    const std::uint32_t in = arg(rdram, ctx, 5) & 0xFFFFu;
    const std::uint32_t flags = arg(rdram, ctx, 6);
    load_and_decode(rdram, ctx, w, v, samples, bytes, out, in, flags);
    finish(ctx, w);
}

// Resampler stage (a0 voice, a1 address of the block offset, a2 command pointer).
void func_80029790(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t block_addr = reg32(ctx->r5);
    CommandWriter w = writer_at(rdram, reg32(ctx->r6));
    std::uint32_t block = lhu(rdram, block_addr);
    resample_stage(rdram, ctx, w, v, block);
    finish(ctx, w);
}

// Every voice, then the reverb over the effect bus (a0 sample time, a1 command pointer).
void func_80029970(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r5));
    const std::uint32_t saved_limit = g_active_limit;
    if (g_list_end != 0 && w.limit == g_active_limit) {
        // Keep the reverb's room while the voices are written.
        const std::uint32_t keep = 8u * reverb_room(rdram);
        w.limit = w.limit - w.p >= keep ? w.limit - keep : w.p;
        g_active_limit = w.limit;
    }
    all_voices(rdram, ctx, w, s32(reg32(ctx->r4)));
    g_active_limit = saved_limit;
    w.limit = limit_for(w.p);
    reverb(rdram, ctx, w);
    finish(ctx, w);
}

// Section output tap (a0 EffectUnit, a1 DelaySection, a2 data-memory output, a3 command pointer).
void func_80029E70(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r7));
    section_tap(rdram, ctx, w, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6));
    finish(ctx, w);
}

// Delay-line load (a0 EffectUnit, a1 address, a2 data memory, a3 samples, sp+16 command pointer).
void func_8002A080(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, arg(rdram, ctx, 4));
    load_delay(rdram, w, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6), s32(reg32(ctx->r7)));
    finish(ctx, w);
}

// Delay-line save of 368 bytes (a0 EffectUnit, a1 address, a2 data memory, a3 command pointer).
void func_8002A1A8(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r7));
    save_delay(rdram, w, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6));
    finish(ctx, w);
}

// Low-pass (a0 LowPassFilter, a1 data memory, a2 command pointer).
void func_8002A2C0(std::uint8_t* rdram, GuestContext* ctx) {
    CommandWriter w = writer_at(rdram, reg32(ctx->r6));
    low_pass_block(rdram, w, reg32(ctx->r4), reg32(ctx->r5));
    finish(ctx, w);
}

// Frame (a0 command-list start, a1 address of the count word, a2 physical output address, a3
// samples): v0 = the end of the list.
void func_8002AC10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t start = reg32(ctx->r4);
    const std::uint32_t count_addr = reg32(ctx->r5);
    std::uint32_t output = reg32(ctx->r6);
    std::int32_t n = s32(reg32(ctx->r7));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t c = lw(rdram, d + driver::clients);
    if (c == 0) {
        sw(rdram, count_addr, 0);
        set_result32(ctx, start);
        return;
    }
    for (std::uint32_t calls = 0; calls < max_client_calls; ++calls) {
        const std::uint32_t next_time = lw(rdram, c + client::next_time);
        if (s32(next_time - lw(rdram, d + driver::current_time)) >= n) {
            break;
        }
        sw(rdram, d + driver::param_time, next_time & ~15u);
        // The client's callback, called through a register.
        const std::uint32_t usec = call_vram(rdram, ctx, lw(rdram, c + client::callback), c);
        const std::uint32_t samples = call(rdram, ctx, func_8002AE54, usec);
        sw(rdram, c + client::next_time, lw(rdram, c + client::next_time) + samples);
    }
    sw(rdram, d + driver::param_time, lw(rdram, d + driver::param_time) & ~15u);

    const std::uint64_t end64 = static_cast<std::uint64_t>(start) + 8ull * g_capacity.load();
    g_list_start = start;
    g_list_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end64, 0xFFFFFFF8u));
    g_active_limit = g_list_end;
    std::uint32_t p = start;
    while (n > 0) {
        const std::int32_t k = std::min(s32(lw(rdram, d + driver::step_samples)), n);
        sw(rdram, d + driver::step_output, output);
        p = call(rdram, ctx, func_8002AF00, lw(rdram, d + driver::current_time), p);
        n -= k;
        output += u32(4 * k);
        sw(rdram, d + driver::current_time, lw(rdram, d + driver::current_time) + u32(k));
    }
    g_list_end = 0;
    sw(rdram, count_addr, (p - start) / 8u);
    call(rdram, ctx, func_8002ADBC);
    set_result32(ctx, p);
}

// a0 time from the client callback: v0 = samples at the output rate.
void func_8002AE54(std::uint8_t* rdram, GuestContext* ctx) {
    const auto time = static_cast<float>(s32(reg32(ctx->r4)));
    const auto rate = static_cast<float>(s32(lw(rdram, driver_of(rdram) + driver::rate)));
    const auto x = static_cast<float>(static_cast<double>(time * rate) / ldf(rdram, d_client_divisor) +
                                      ldf(rdram, d_client_offset));
    set_result32(ctx, u32(trunc_s32(x)));
}

// One 184-sample step (a0 sample time, a1 command pointer): v0 = the new pointer.
void func_8002AF00(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8002AFA0, reg32(ctx->r4), reg32(ctx->r5));
}

// Main-bus clear, the output routine and the closing mixes and save of one step.
void func_8002AFA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    CommandWriter w = writer_at(rdram, reg32(ctx->r5));
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t hard = w.limit;
    const std::uint32_t fixed = 2u + reverb_room(rdram) + closing_room;
    if (w.room() < fixed) {
        w.overflow = true; // no room for even the step's own commands: the step is left out
        finish(ctx, w);
        return;
    }
    w.put(0x02000000u | main_left, 2u * step_bytes);
    const std::uint32_t keep = 8u * closing_room;
    const std::uint32_t saved_limit = g_active_limit;
    if (g_list_end != 0) {
        g_active_limit = hard - keep;
    }
    const std::uint32_t routine = lw(rdram, lw(rdram, d + driver::output) + output_routine);
    // The output's routine, called through a register.
    w.p = call_vram(rdram, ctx, routine, t, w.p);
    g_active_limit = saved_limit;
    if (w.p > hard - keep && g_list_end != 0) {
        w.p = hard - keep; // a routine of others that wrote into the closing room
    }
    w.put(0x0C007FFFu, 0x07C004E0u);
    w.put(0x0C007FFFu, 0x09300650u);
    w.put_stale(0x0D000000u);
    w.put(0x062E0000u, lw(rdram, d + driver::step_output));
    finish(ctx, w);
}

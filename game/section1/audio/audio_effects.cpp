// Main segment: the audio library's filter header, its low-pass filter and its effect unit,
// the reverb and delay stage that both synthesizers use: a circular delay line fed by the
// auxiliary mix and read back through delay sections, each with optional pitch modulation and an
// optional one-pole low-pass.
//
// Parameter requests are outside input: a section number past the unit's section count changes
// nothing, and a modulation-rate change while no standard synthesizer is set up (its driver word
// 0x80048630 is 0, so there is no output rate to read) is ignored.
#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

constexpr std::uint32_t kind_effect = 5u;

// Low-pass coefficients from the cutoff, with the scale double at `scale_addr`.
void set_up_low_pass(std::uint8_t* rdram, std::uint32_t lp, std::uint32_t scale_addr) {
    sw(rdram, lp + low_pass::first, 1);
    const std::int32_t h = lh(rdram, lp + low_pass::cutoff) >> 1;
    sh(rdram, lp + low_pass::gain, static_cast<std::uint16_t>(0x4000 - h));
    for (std::uint32_t i = 0; i < 8; ++i) {
        sh(rdram, lp + low_pass::coefficients + 2 * i, 0);
    }
    sh(rdram, lp + low_pass::coefficients + 16, static_cast<std::uint16_t>(h));
    const double scale = ldf(rdram, scale_addr);
    const double r = static_cast<double>(h) / scale;
    double power = r;
    for (std::uint32_t i = 9; i < 16; ++i) {
        power *= r;
        sh(rdram, lp + low_pass::coefficients + 2 * i, static_cast<std::uint16_t>(trunc_s32(scale * power)));
    }
}

// The span between a section's taps as the unsigned number the game converts.
double tap_span(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t negative_addr) {
    double span = static_cast<double>(s32(lw(rdram, s + section::output) - lw(rdram, s + section::input)));
    if (span < 0.0) {
        span += ldf(rdram, negative_addr);
    }
    return span;
}

std::uint32_t std_preset(const std::uint8_t* rdram, std::uint32_t config) {
    switch (lbu(rdram, config + synth_config::effect_type)) {
    case 1: return effect_presets::kind_1;
    case 2: return effect_presets::kind_2;
    case 3: return effect_presets::kind_3;
    case 4: return effect_presets::kind_4;
    case 5: return effect_presets::kind_5;
    case 6: return lw(rdram, config + synth_config::preset);
    default: return effect_presets::other;
    }
}

} // namespace

// Low-pass set-up (a0 LowPassFilter with its cutoff set).
void func_8002C830(std::uint8_t* rdram, GuestContext* ctx) {
    set_up_low_pass(rdram, reg32(ctx->r4), d_low_pass_scale);
}

// Effect unit of the standard synthesizer (a0 EffectUnit, a1 SynthConfig, a2 heap), built from
// the preset list of the configuration's effect kind.
void func_8002C8D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t unit = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    const std::uint32_t heap_record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    call(rdram, ctx, func_8002E930, unit, 0, effect_set_source_routine, kind_effect);
    sw(rdram, unit + filter::pull, std_synth::effect_pull);
    sw(rdram, unit + fx::handler, reverb_parameter_routine);
    const std::uint32_t list = std_preset(rdram, config);
    const std::uint32_t count = lw(rdram, list) & 0xFFu;
    const std::uint32_t length = lw(rdram, list + 4);
    sb(rdram, unit + fx::section_count, static_cast<std::uint8_t>(count));
    sw(rdram, unit + fx::length, length);
    const std::uint32_t sections = heap_take(rdram, ctx, heap_record, count, section::size);
    const std::uint32_t line = heap_take(rdram, ctx, heap_record, length, 2);
    sw(rdram, unit + fx::sections, sections);
    sw(rdram, unit + fx::base, line);
    sw(rdram, unit + fx::write, line);
    for (std::uint32_t i = 0; i < length; ++i) {
        sh(rdram, line + 2 * i, 0);
    }
    const auto rate = static_cast<double>(s32(lw(rdram, config + synth_config::rate)));
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t s = sections + k * section::size;
        const std::uint32_t j = list + 4 * (2 + 8 * k);
        sw(rdram, s + section::input, lw(rdram, j));
        sw(rdram, s + section::output, lw(rdram, j + 4));
        sh(rdram, s + section::feedback, static_cast<std::uint16_t>(lw(rdram, j + 8)));
        sh(rdram, s + section::feed_forward, static_cast<std::uint16_t>(lw(rdram, j + 12)));
        sh(rdram, s + section::gain, static_cast<std::uint16_t>(lw(rdram, j + 16)));
        const std::int32_t mod_rate = s32(lw(rdram, j + 20));
        if (mod_rate != 0) {
            const float per_second = static_cast<float>(mod_rate) / 1000.0f;
            swf(rdram, s + section::increment, static_cast<float>(2.0 * static_cast<double>(per_second) / rate));
            const double depth = static_cast<double>(s32(lw(rdram, j + 24))) / ldf(rdram, d_std_depth_divisor) *
                                 tap_span(rdram, s, d_std_negative_length);
            swf(rdram, s + section::depth, static_cast<float>(depth));
            swf(rdram, s + section::phase, 1.0f);
            sw(rdram, s + section::carried, 0);
            const std::uint32_t r = heap_take(rdram, ctx, heap_record, 1, resampler::size);
            sw(rdram, r + resampler::state, heap_take(rdram, ctx, heap_record, 1, 32));
            swf(rdram, r + resampler::fraction, 0.0f);
            sw(rdram, r + resampler::first, 1);
            sw(rdram, s + section::resampler, r);
        } else {
            sw(rdram, s + section::resampler, 0);
        }
        const std::uint32_t cutoff = lw(rdram, j + 28);
        if (cutoff != 0) {
            const std::uint32_t lp = heap_take(rdram, ctx, heap_record, 1, low_pass::size);
            sw(rdram, lp + low_pass::state, heap_take(rdram, ctx, heap_record, 1, 8));
            sh(rdram, lp + low_pass::cutoff, static_cast<std::uint16_t>(cutoff));
            set_up_low_pass(rdram, lp, d_std_low_pass_scale);
            sw(rdram, s + section::low_pass, lp);
        } else {
            sw(rdram, s + section::low_pass, 0);
        }
    }
}

// Filter header set-up (a0 filter, a1 pull routine, a2 parameter routine, a3 kind).
void func_8002E930(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t f = reg32(ctx->r4);
    sw(rdram, f + filter::source, 0);
    sw(rdram, f + filter::pull, reg32(ctx->r5));
    sw(rdram, f + filter::parameter, reg32(ctx->r6));
    sh(rdram, f + filter::input, 0);
    sh(rdram, f + filter::output, 0);
    sw(rdram, f + filter::kind, reg32(ctx->r7));
}

// The effect unit's parameter routine (a0 filter, a1 request, a2 value): request 1 sets the
// source. v0 = 0.
void func_8002F0E4(std::uint8_t* rdram, GuestContext* ctx) {
    if (reg32(ctx->r5) == req_set_source) {
        sw(rdram, reg32(ctx->r4) + filter::source, reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}

// The effect unit's section handler (a0 EffectUnit, a1 parameter id, a2 address of an s32):
// id 2 + 8k + field changes one value of section k. v0 = 0.
void func_8002F0F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t unit = reg32(ctx->r4);
    const std::int32_t id = s32(reg32(ctx->r5));
    const std::uint32_t value_addr = reg32(ctx->r6);
    set_result32(ctx, 0);
    if (id < 2) {
        return;
    }
    const std::uint32_t p = u32(id - 2);
    const std::uint32_t k = p / 8;
    if (k >= lbu(rdram, unit + fx::section_count)) {
        return;
    }
    const std::uint32_t s = lw(rdram, unit + fx::sections) + k * section::size;
    const std::uint32_t value = lw(rdram, value_addr);
    switch (p % 8) {
    case 0: sw(rdram, s + section::input, value & ~7u); break;
    case 1: sw(rdram, s + section::output, value & ~7u); break;
    case 2: sh(rdram, s + section::feedback, static_cast<std::uint16_t>(value)); break;
    case 3: sh(rdram, s + section::feed_forward, static_cast<std::uint16_t>(value)); break;
    case 4: sh(rdram, s + section::gain, static_cast<std::uint16_t>(value)); break;
    case 5: {
        const std::uint32_t driver = lw(rdram, std_driver_word);
        if (driver == 0) {
            break; // no standard synthesizer, no output rate to convert by
        }
        const float per_second = static_cast<float>(s32(value)) / 1000.0f;
        const auto rate = static_cast<double>(s32(lw(rdram, driver + std_driver::rate)));
        swf(rdram, s + section::increment, static_cast<float>(2.0 * static_cast<double>(per_second) / rate));
        break;
    }
    case 6: {
        const double depth = static_cast<double>(s32(value)) / ldf(rdram, d_handler_depth_divisor) *
                             tap_span(rdram, s, d_handler_negative_length);
        swf(rdram, s + section::depth, static_cast<float>(depth));
        break;
    }
    default: set_section_cutoff(rdram, ctx, s, value); break;
    }
}

// Modulation step (a0 DelaySection, a1 sample count): f0 = the modulation offset in samples.
void func_8002F87C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::int32_t n = s32(reg32(ctx->r5));
    float phase = lwf(rdram, s + section::phase) + lwf(rdram, s + section::increment) * static_cast<float>(n);
    swf(rdram, s + section::phase, phase);
    if (static_cast<double>(phase) > ldf(rdram, d_phase_bound)) {
        phase = static_cast<float>(static_cast<double>(phase) - ldf(rdram, d_phase_period));
        swf(rdram, s + section::phase, phase);
    }
    float v = std::fabs(phase);
    v = static_cast<float>(static_cast<double>(v) - ldf(rdram, d_phase_offset));
    set_fpr_f32(ctx, 0, lwf(rdram, s + section::depth) * v);
}

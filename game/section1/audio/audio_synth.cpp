// Main segment: the synthesizer's set-up. The driver record with its voice lists, the main bus
// and its output record, the physical voices, the parameter-update records, and the reverb
// effect with its delay sections built from a preset list of the segment's data.
//
// Preset lists are guest data: a list that asks for more sections or a longer delay line than
// the shared blocks were sized for is cut to what those blocks hold, and a negative preset index
// is refused like one past the table.
#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

namespace sc = synth_config;

// What the shared effect blocks were sized for, in sections and delay-line samples.
std::uint32_t g_section_room = 0;
std::uint32_t g_delay_room = 0;

constexpr std::uint32_t max_presets = 4096u;

std::uint32_t preset_count(const std::uint8_t* rdram) {
    const std::int32_t n = s32(lw(rdram, preset_count_word));
    return n <= 0 ? 0u : std::min<std::uint32_t>(u32(n), max_presets);
}

std::uint32_t driver_of(const std::uint8_t* rdram) {
    return lw(rdram, synth_driver_word);
}

// Builds the driver from SynthConfig `c`, the reverb (when the effect type asks for one) made by
// `create_effect` (a0 slot index, a1 SynthConfig, a2 heap; v0 the EffectUnit).
void build_driver(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, NativeFunction create_effect) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t heap_record = lw(rdram, c + sc::heap);
    const std::uint32_t voices = lw(rdram, c + sc::voices);
    sw(rdram, d + driver::clients, 0);
    sw(rdram, d + driver::current_time, 0);
    sw(rdram, d + driver::param_time, 0);
    sw(rdram, d + driver::voice_count, voices);
    sw(rdram, d + driver::step_samples, samples_per_step);
    sw(rdram, d + driver::rate, lw(rdram, c + sc::rate));
    sw(rdram, d + driver::one, 1);
    sw(rdram, d + driver::step_output, 0);
    sw(rdram, d + driver::dma_new, lw(rdram, c + sc::dma_new));

    const std::uint32_t main_bus = heap_take(rdram, ctx, heap_record, 1, bus::size);
    sw(rdram, d + driver::main_bus, main_bus);
    sw(rdram, main_bus + bus::count, 0);
    sw(rdram, main_bus + bus::capacity, voices);
    sw(rdram, main_bus + bus::sources, heap_take(rdram, ctx, heap_record, voices, 4));
    const std::uint32_t output = heap_take(rdram, ctx, heap_record, 1, output_record_size);
    sw(rdram, d + driver::output, output);
    if (lbu(rdram, c + sc::effect_type) != 0) {
        sw(rdram, main_bus + bus::effect, call(rdram, ctx, create_effect, 0, c, heap_record));
        sw(rdram, output + output_routine, dry_and_reverb_routine);
    } else {
        sw(rdram, output + output_routine, dry_only_routine);
    }
    for (std::uint32_t off = driver::free_voices; off < driver::param_time; off += 4) {
        sw(rdram, d + off, 0);
    }

    const std::uint32_t block = heap_take(rdram, ctx, heap_record, voices, pv::size);
    const std::uint32_t sources = lw(rdram, main_bus + bus::sources);
    for (std::uint32_t i = 0; i < voices; ++i) {
        const std::uint32_t v = block + i * pv::size;
        call(rdram, ctx, func_8002FA3C, v, d + driver::free_voices);
        sw(rdram, v + pv::owner, 0);
        call(rdram, ctx, func_8002856C, v, lw(rdram, d + driver::dma_new), heap_record);
        const std::uint32_t count = lw(rdram, main_bus + bus::count);
        if (count < voices) {
            sw(rdram, sources + 4 * count, v);
            sw(rdram, main_bus + bus::count, count + 1);
        }
    }

    const std::uint32_t params = lw(rdram, c + sc::params);
    const std::uint32_t records = heap_take(rdram, ctx, heap_record, params, param::size);
    sw(rdram, d + driver::free_params, 0);
    for (std::uint32_t i = 0; i < params; ++i) {
        const std::uint32_t p = records + i * param::size;
        sw(rdram, p + param::next, lw(rdram, d + driver::free_params));
        sw(rdram, d + driver::free_params, p);
    }
    sw(rdram, d + driver::heap, heap_record);
}

// The EffectUnit in `slot` and the blocks every preset shares, sized for the table's largest
// preset and for `preset`.
std::uint32_t allocate_effect(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot, std::uint32_t preset,
                              std::uint32_t heap_record) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t unit = heap_take(rdram, ctx, heap_record, 1, fx::size);
    sw(rdram, slot, unit);
    sw(rdram, unit + fx::handler, reverb_parameter_routine);
    // The configured list may lie outside the table; the blocks hold it as well.
    g_section_room = std::max(call(rdram, ctx, func_800274B8), lw(rdram, preset) & 0xFFu);
    g_delay_room = std::max(call(rdram, ctx, func_800274FC), lw(rdram, preset + 4));
    sw(rdram, shared_sections, heap_take(rdram, ctx, heap_record, g_section_room, section::size));
    sw(rdram, shared_delay_line, heap_take(rdram, ctx, heap_record, g_delay_room, 2));
    sw(rdram, shared_resampler, heap_take(rdram, ctx, heap_record, 1, resampler::size));
    sw(rdram, shared_resampler_state, heap_take(rdram, ctx, heap_record, 1, 32));
    sw(rdram, shared_low_pass, heap_take(rdram, ctx, heap_record, 1, low_pass::size));
    sw(rdram, shared_low_pass_state, heap_take(rdram, ctx, heap_record, 1, 8));
    return unit;
}

// The chorus increment per sample of a rate in thousandths of a cycle per second.
float chorus_increment(std::int32_t chorus_rate, std::int32_t output_rate) {
    const float per_second = static_cast<float>(chorus_rate) / 1000.0f * 2.0f;
    return static_cast<float>(static_cast<double>(per_second) / static_cast<double>(output_rate));
}

// The chorus depth in samples: value / the divisor double, times the span between the taps as
// the unsigned number it is (the correction double added when it converts as negative).
float chorus_depth(const std::uint8_t* rdram, std::int32_t value, std::uint32_t in, std::uint32_t out,
                   std::uint32_t divisor_addr, std::uint32_t negative_addr) {
    double span = static_cast<double>(s32(out - in));
    if (span < 0.0) {
        span += ldf(rdram, negative_addr);
    }
    return static_cast<float>(static_cast<double>(value) / ldf(rdram, divisor_addr) * span);
}

// Configures `unit` from the EffectParameterList `list`, cut to what the shared blocks hold.
void configure_effect(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t unit, std::uint32_t list, std::int32_t rate,
                      std::uint32_t divisor_addr, std::uint32_t negative_addr) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t count = std::min(lw(rdram, list) & 0xFFu, g_section_room);
    const std::uint32_t length = std::min(lw(rdram, list + 4), g_delay_room);
    const std::uint32_t sections = lw(rdram, shared_sections);
    const std::uint32_t line = lw(rdram, shared_delay_line);
    sb(rdram, unit + fx::section_count, static_cast<std::uint8_t>(count));
    sw(rdram, unit + fx::length, length);
    sw(rdram, unit + fx::sections, sections);
    sw(rdram, unit + fx::base, line);
    sw(rdram, unit + fx::write, line);
    for (std::uint32_t i = 0; i < length; ++i) {
        sh(rdram, line + 2 * i, 0);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t s = sections + i * section::size;
        const std::uint32_t k = list + 4 * (2 + 8 * i);
        const std::uint32_t in = lw(rdram, k);
        const std::uint32_t out = lw(rdram, k + 4);
        sw(rdram, s + section::input, in);
        sw(rdram, s + section::output, out);
        sh(rdram, s + section::feedback, static_cast<std::uint16_t>(lw(rdram, k + 8)));
        sh(rdram, s + section::feed_forward, static_cast<std::uint16_t>(lw(rdram, k + 12)));
        sh(rdram, s + section::gain, static_cast<std::uint16_t>(lw(rdram, k + 16)));
        const std::int32_t chorus_rate = s32(lw(rdram, k + 20));
        if (chorus_rate != 0) {
            swf(rdram, s + section::increment, chorus_increment(chorus_rate, rate));
            swf(rdram, s + section::phase, 1.0f);
            sw(rdram, s + section::carried, 0);
            swf(rdram, s + section::depth,
                chorus_depth(rdram, s32(lw(rdram, k + 24)), in, out, divisor_addr, negative_addr));
            const std::uint32_t r = lw(rdram, shared_resampler);
            sw(rdram, s + section::resampler, r);
            sw(rdram, r + resampler::state, lw(rdram, shared_resampler_state));
            swf(rdram, r + resampler::fraction, 0.0f);
            sw(rdram, r + resampler::first, 1);
        } else {
            sw(rdram, s + section::resampler, 0);
        }
        const std::uint32_t cutoff = lw(rdram, k + 28);
        if (cutoff != 0) {
            const std::uint32_t lp = lw(rdram, shared_low_pass);
            sw(rdram, s + section::low_pass, lp);
            sw(rdram, lp + low_pass::state, lw(rdram, shared_low_pass_state));
            sh(rdram, lp + low_pass::cutoff, static_cast<std::uint16_t>(cutoff));
            call(rdram, ctx, func_8002C830, lp);
        } else {
            sw(rdram, s + section::low_pass, 0);
        }
    }
}

// The installation step both set-ups share: true when `record` became the installed
// synthesizer and the synthesizer's driver word, which happens only while both are unset.
bool install(std::uint8_t* rdram, std::uint32_t record) {
    if (lw(rdram, installed_synth) != 0) {
        return false;
    }
    sw(rdram, installed_synth, record);
    if (lw(rdram, synth_driver_word) != 0) {
        return false;
    }
    sw(rdram, synth_driver_word, record);
    return true;
}

// Reverb creation (a0 main-bus effect slot, a1 SynthConfig, a2 heap): `allocate` fills slot a0
// of the main bus of the driver in `driver_word`; v0 = the EffectUnit.
void create_reverb(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t driver_word, NativeFunction allocate) {
    const std::uint32_t index = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    const std::uint32_t heap_record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t slot = lw(rdram, lw(rdram, driver_word) + driver::main_bus) + bus::effect_slot0 + 4 * index;
    call(rdram, ctx, allocate, slot, config, heap_record);
    set_result32(ctx, lw(rdram, slot));
}

} // namespace

// Synthesizer installation (a0 synthesizer record, a1 SynthConfig): the first call installs
// and builds it with the start-up preset; later calls change nothing.
void func_80026D50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    if (!install(rdram, record)) {
        return;
    }
    sw(rdram, reverb_driver_word, record);
    call(rdram, ctx, func_800274A0, config);
    call(rdram, ctx, func_80026DB8, config);
}

// Driver build (a0 SynthConfig).
void func_80026DB8(std::uint8_t* rdram, GuestContext* ctx) {
    build_driver(rdram, ctx, reg32(ctx->r4), func_80027028);
}

// Reverb creation (a0 main-bus effect slot, a1 SynthConfig, a2 heap): v0 = the EffectUnit.
void func_80027028(std::uint8_t* rdram, GuestContext* ctx) {
    create_reverb(rdram, ctx, reverb_driver_word, func_80027078);
}

// Reverb allocation (a0 slot address, a1 SynthConfig, a2 heap): the EffectUnit, the blocks that
// every preset shares, and the configuration from the preset at SynthConfig +0x20.
void func_80027078(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    const std::uint32_t heap_record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t preset = lw(rdram, config + sc::preset);
    allocate_effect(rdram, ctx, slot, preset, heap_record);
    call(rdram, ctx, func_800271C0, preset);
}

// Configures the EffectUnit in main-bus slot 0 from the EffectParameterList a0.
void func_800271C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t d = lw(rdram, reverb_driver_word);
    const std::uint32_t unit = lw(rdram, lw(rdram, d + driver::main_bus) + bus::effect_slot0);
    configure_effect(rdram, ctx, unit, list, s32(lw(rdram, d + driver::rate)), d_depth_divisor, d_negative_length);
}

// a0 SynthConfig: effect type 6 with the start-up preset.
void func_800274A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    sb(rdram, c + sc::effect_type, 6);
    sw(rdram, c + sc::preset, startup_preset);
}

// v0 = the largest section count over the preset table (0 for an empty table).
void func_800274B8(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t best = 0;
    for (std::uint32_t i = 0, n = preset_count(rdram); i < n; ++i) {
        const std::uint32_t list = lw(rdram, preset_table + 4 * i);
        if (list == 0) {
            break;
        }
        best = std::max(best, lw(rdram, list) & 0xFFu);
    }
    set_result32(ctx, best);
}

// v0 = the longest delay line over the preset table (0 for an empty table).
void func_800274FC(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t best = 0;
    for (std::uint32_t i = 0, n = preset_count(rdram); i < n; ++i) {
        const std::uint32_t list = lw(rdram, preset_table + 4 * i);
        if (list == 0) {
            break;
        }
        best = std::max(best, lw(rdram, list + 4));
    }
    set_result32(ctx, best);
}

// Effect preset (a0 index): v0 0 when preset a0 of the table was applied, 1 when the index lies
// outside the table (negative ones included).
void func_80027540(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t index = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (index < 0 || index >= s32(lw(rdram, preset_count_word))) {
        set_result32(ctx, 1);
        return;
    }
    call(rdram, ctx, func_800271C0, lw(rdram, preset_table + 4 * u32(index)));
    const std::uint32_t main_bus = lw(rdram, lw(rdram, reverb_driver_word) + driver::main_bus);
    call(rdram, ctx, func_8002F0E4, lw(rdram, main_bus + bus::effect_slot0), 1, main_bus);
    set_result32(ctx, 0);
}

// Reverb allocation of the second set-up (a0 slot address, a1 SynthConfig, a2 heap), reached by
// nothing: the preset follows the effect type.
void func_80028180(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    const std::uint32_t heap_record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    std::uint32_t list;
    switch (lbu(rdram, config + sc::effect_type)) {
    case 1: list = second_presets::kind_1; break;
    case 2: list = second_presets::kind_2; break;
    case 3: list = second_presets::kind_3; break;
    case 4: list = second_presets::kind_4; break;
    case 5: list = second_presets::kind_5; break;
    case 6: list = lw(rdram, config + sc::preset); break;
    default: list = second_presets::other; break;
    }
    const std::uint32_t unit = allocate_effect(rdram, ctx, slot, list, heap_record);
    configure_effect(rdram, ctx, unit, list, s32(lw(rdram, lw(rdram, synth_driver_word) + driver::rate)),
                     d_second_depth_divisor, d_second_negative_length);
}

// Changes one value of a delay section (a0 EffectUnit, a1 2 + 8 x section + value in preset
// order, a2 address of the new value), reached by nothing. Sections past the unit's count are
// left alone. v0 = 0.
void func_80029C80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t unit = reg32(ctx->r4);
    const std::int32_t id = s32(reg32(ctx->r5));
    const std::uint32_t value = lw(rdram, reg32(ctx->r6));
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0);
    if (id < 2 || u32(id - 2) / 8 >= lbu(rdram, unit + fx::section_count)) {
        return;
    }
    const std::uint32_t s = lw(rdram, unit + fx::sections) + u32(id - 2) / 8 * section::size;
    switch (u32(id - 2) % 8) {
    case 0: sw(rdram, s + section::input, value); break;
    case 1: sw(rdram, s + section::output, value & ~7u); break;
    case 2: sh(rdram, s + section::feedback, static_cast<std::uint16_t>(value)); break;
    case 3: sh(rdram, s + section::feed_forward, static_cast<std::uint16_t>(value)); break;
    case 4: sh(rdram, s + section::gain, static_cast<std::uint16_t>(value)); break;
    case 5:
        swf(rdram, s + section::increment,
            chorus_increment(s32(value), s32(lw(rdram, lw(rdram, synth_driver_word) + driver::rate))));
        break;
    case 6:
        swf(rdram, s + section::depth,
            chorus_depth(rdram, s32(value), lw(rdram, s + section::input), lw(rdram, s + section::output),
                         d_change_depth_divisor, d_change_negative_length));
        break;
    default: set_section_cutoff(rdram, ctx, s, value); break;
    }
}

// Second set-up (a0 synthesizer record, a1 SynthConfig), reached by nothing: as func_80026D50
// but with the configuration's own effect type and no copy for the reverb.
void func_8002A360(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    if (install(rdram, record)) {
        call(rdram, ctx, func_8002A9A0, config);
    }
}

// Driver build of the second set-up (a0 SynthConfig), reached by nothing.
void func_8002A9A0(std::uint8_t* rdram, GuestContext* ctx) {
    build_driver(rdram, ctx, reg32(ctx->r4), func_8002AF50);
}

// Reverb creation of the second set-up (a0 main-bus effect slot, a1 SynthConfig, a2 heap): v0 =
// the EffectUnit. Reached by nothing.
void func_8002AF50(std::uint8_t* rdram, GuestContext* ctx) {
    create_reverb(rdram, ctx, synth_driver_word, func_80028180);
}

// Main segment: the stream commands of the sound driver. The event reader calls each through the
// command table with a0 = the channel and a1 = the stream position after the command byte; the
// handler reads its arguments and returns in v0 where the stream goes on, 0 to end it.
//
// Streams are guest data: arguments are read through the checked accessors, a fifth nested loop
// start is ignored (the record keeps four levels), a side stream whose start is not set is not
// jumped into, and the sub-sound command on a channel without a sound table does nothing.
#include "sound_internal.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sound;
using namespace tvn2::sound::detail;

namespace {

std::uint32_t channel_arg(const GuestContext* ctx) {
    return reg32(ctx->r4);
}
std::uint32_t position_arg(const GuestContext* ctx) {
    return reg32(ctx->r5);
}

// A command that stores its one byte at `field` of the channel.
void byte_command(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t field) {
    const std::uint32_t p = position_arg(ctx);
    put8(rdram, channel_arg(ctx) + field, get8(rdram, p));
    set_result32(ctx, p + 1);
}

// A command without arguments that stores `value` at byte `field`.
void flag_command(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t field, std::uint32_t value) {
    put8(rdram, channel_arg(ctx) + field, value);
    set_result32(ctx, position_arg(ctx));
}

// Random commands: `field` = base + random(range), low byte.
void random_command(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t field) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t range = get8(rdram, p);
    const std::uint32_t base = get8(rdram, p + 1);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t r = call(rdram, ctx, func_80025B0C, range);
    put8(rdram, k + field, base + r);
    set_result32(ctx, p + 2);
}

// Vibrato with its delay and period; depth and rate as given.
void vibrato_command(std::uint8_t* rdram, GuestContext* ctx, bool downward) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t period = get8(rdram, p + 1);
    const double depth = get8(rdram, p + 2);
    put8(rdram, k + ch::vibrato_delay, get8(rdram, p));
    put8(rdram, k + ch::vibrato_period, period);
    if (downward) {
        putf(rdram, k + ch::vibrato_rate, static_cast<float>(ldf(rdram, d_vibrato_down_rate) / period));
        putf(rdram, k + ch::vibrato_depth, static_cast<float>(-depth / ldf(rdram, d_vibrato_down_depth)));
    } else {
        putf(rdram, k + ch::vibrato_depth, static_cast<float>(depth / ldf(rdram, d_vibrato_depth)));
        putf(rdram, k + ch::vibrato_rate, static_cast<float>(ldf(rdram, d_vibrato_rate) / period));
    }
    set_result32(ctx, p + 3);
}

std::uint32_t big16(const std::uint8_t* rdram, std::uint32_t p) {
    return (static_cast<std::uint32_t>(get8(rdram, p)) << 8) | get8(rdram, p + 1);
}

} // namespace

// End of stream: the channel lets go of its streams, sound and handle; v0 = 0.
void func_80026400(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    for (std::uint32_t f :
         {ch::volume_stream, ch::pitch_stream, ch::sequence, ch::table, ch::handle, ch::pending_wave}) {
        put32(rdram, k + f, 0);
    }
    set_result32(ctx, 0);
}

// Program (var).
void func_80026420(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t p = position_arg(ctx);
    put16(rdram, channel_arg(ctx) + ch::program, read_var(rdram, p));
    set_result32(ctx, p);
}

// Glide time (byte); a glide starts from the current note pitch.
void func_80026450(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t g = get8(rdram, p);
    put8(rdram, k + ch::glide_time, g);
    if (g != 0) {
        put32(rdram, k + ch::glide_pitch, get32(rdram, k + ch::note_pitch));
    }
    set_result32(ctx, p + 1);
}

// Glide off.
void func_80026470(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::glide_time, 0);
}

// Envelope (7 bytes in the stream).
void func_8002647C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = position_arg(ctx);
    load_envelope(rdram, channel_arg(ctx), p, ldf(rdram, d_envelope_command));
    set_result32(ctx, p + envelope_size);
}

// Tempo (byte, 120 = the reset tempo): on a music channel every track of its sequence changes
// together, scaled by this channel's tempo scale; on an effect channel only this one, unscaled.
void func_800265A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::int32_t q = static_cast<std::int32_t>(get8(rdram, p) * 0x6000u) / 120;
    const std::int32_t rate = s32(lw(rdram, updates_per_second));
    const std::int32_t t = rate != 0 ? q / rate : 0;
    if (get32(rdram, k + ch::table) == 0) {
        const std::uint32_t sequence = get32(rdram, k + ch::sequence);
        const std::int32_t scale = gets16(rdram, k + ch::tempo_scale);
        const std::uint32_t n = channels(rdram);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t c = channel_at(rdram, i);
            if (get32(rdram, c + ch::sequence) == sequence) {
                put16(rdram, c + ch::base_tempo, u32(t));
                put16(rdram, c + ch::tempo, u32(scale * t) >> 7);
            }
        }
    } else {
        put16(rdram, k + ch::tempo, u32(t));
    }
    set_result32(ctx, p + 1);
}

// Release lead (byte) in delta units before the next event; the gate is off.
void func_80026688(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    put16(rdram, k + ch::release_lead, get8(rdram, p));
    put16(rdram, k + ch::gate, 0);
    set_result32(ctx, p + 1);
}

// Gate (2 bytes) in delta units from the note's start; the release lead is off.
void func_8002669C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    put16(rdram, k + ch::gate, big16(rdram, p));
    put16(rdram, k + ch::release_lead, 0);
    set_result32(ctx, p + 2);
}

// Vibrato (delay, period, depth).
void func_800266C0(std::uint8_t* rdram, GuestContext* ctx) {
    vibrato_command(rdram, ctx, false);
}

// Vibrato starting downward (delay, period, depth).
void func_80026730(std::uint8_t* rdram, GuestContext* ctx) {
    vibrato_command(rdram, ctx, true);
}

// Vibrato off.
void func_800267A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    put8(rdram, k + ch::vibrato_period, 0);
    put32(rdram, k + ch::vibrato_last, 0);
    set_result32(ctx, position_arg(ctx));
}

// Fixed note duration (var).
void func_800267B4(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t p = position_arg(ctx);
    put16(rdram, channel_arg(ctx) + ch::fixed_duration, read_var(rdram, p));
    set_result32(ctx, p);
}

// The next note carries its own duration.
void func_800267E4(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::own_duration, 1);
}

// Transpose (signed byte).
void func_800267F4(std::uint8_t* rdram, GuestContext* ctx) {
    byte_command(rdram, ctx, ch::transpose);
}

// Transpose ignored from now on.
void func_80026804(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::transpose_off, 1);
}

// Detune (signed byte): replaces the old detune inside the pitch offset.
void func_80026814(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const auto s = static_cast<std::int8_t>(get8(rdram, p));
    const auto f = static_cast<float>(static_cast<double>(s) / ldf(rdram, d_detune));
    putf(rdram, k + ch::pitch_offset, (getf(rdram, k + ch::pitch_offset) - getf(rdram, k + ch::detune)) + f);
    putf(rdram, k + ch::detune, f);
    set_result32(ctx, p + 1);
}

// Legato on.
void func_8002686C(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::legato, 1);
}

// Legato off.
void func_8002687C(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::legato, 0);
}

// Tie on.
void func_80026888(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::tie, 1);
}

// Tie off.
void func_80026898(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::tie, 0);
}

// Loop start (byte: times the body plays, 0 and 0xFF for ever): saves the stream state for the
// loop end. A fifth nested start is ignored.
void func_800268A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t depth = get8(rdram, k + ch::loop_depth);
    if (depth < ch::loop_levels) {
        put8(rdram, k + ch::loop_repeats + depth, get8(rdram, p));
        put32(rdram, k + ch::loop_position + 4 * depth, p + 1);
        put32(rdram, k + ch::loop_volume_stream + 4 * depth, get32(rdram, k + ch::volume_stream));
        put32(rdram, k + ch::loop_pitch_stream + 4 * depth, get32(rdram, k + ch::pitch_stream));
        put8(rdram, k + ch::loop_expression + depth, get8(rdram, k + ch::expression));
        put32(rdram, k + ch::loop_bend + 4 * depth, get32(rdram, k + ch::bend_value));
        put16(rdram, k + ch::loop_volume_countdown + 2 * depth, get16(rdram, k + ch::volume_countdown));
        put16(rdram, k + ch::loop_pitch_countdown + 2 * depth, get16(rdram, k + ch::pitch_countdown));
        put8(rdram, k + ch::loop_depth, depth + 1);
    }
    set_result32(ctx, p + 1);
}

// Trill (interval, updates on the upper note, updates on the main note).
void func_80026910(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    put8(rdram, k + ch::trill_interval, get8(rdram, p));
    put8(rdram, k + ch::trill_upper, get8(rdram, p + 1));
    put8(rdram, k + ch::trill_main, get8(rdram, p + 2));
    set_result32(ctx, p + 3);
}

// Trill off.
void func_80026938(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::trill_upper, 0);
}

// Notes carry a velocity byte.
void func_80026944(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::velocity_bytes, 1);
}

// Notes carry no velocity byte.
void func_80026954(std::uint8_t* rdram, GuestContext* ctx) {
    flag_command(rdram, ctx, ch::velocity_bytes, 0);
}

// Standing velocity (byte); notes carry no velocity byte.
void func_80026960(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    put8(rdram, k + ch::standing_velocity, get8(rdram, p));
    put8(rdram, k + ch::velocity_bytes, 0);
    set_result32(ctx, p + 1);
}

// Note pan (byte, 0..255 halved), sent at the next update.
void func_80026974(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    put8(rdram, k + ch::note_pan, get8(rdram, p) >> 1);
    put8(rdram, k + ch::pan_sent, 0xFF);
    set_result32(ctx, p + 1);
}

// Skips two bytes.
void func_80026990(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, position_arg(ctx) + 2);
}

// Note map on (var: first entry) from the channel's sequence; a channel without one keeps none.
void func_80026998(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    std::uint32_t p = position_arg(ctx);
    const std::uint32_t m = read_var(rdram, p);
    const std::uint32_t sequence = get32(rdram, k + ch::sequence);
    if (sequence != 0) {
        put32(rdram, k + ch::note_map, get32(rdram, sequence + seq::note_maps) + note_map_size * m);
    }
    set_result32(ctx, p);
}

// Note map off.
void func_800269E0(std::uint8_t* rdram, GuestContext* ctx) {
    put32(rdram, channel_arg(ctx) + ch::note_map, 0);
    set_result32(ctx, position_arg(ctx));
}

// Skips one byte.
void func_800269EC(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, position_arg(ctx) + 1);
}

// Jump (three 16-bit offsets: stream, volume stream, pitch stream) from the stream starts.
void func_800269F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t volume_start = get32(rdram, k + ch::volume_stream_start);
    const std::uint32_t pitch_start = get32(rdram, k + ch::pitch_stream_start);
    put32(rdram, k + ch::volume_stream, volume_start != 0 ? volume_start + big16(rdram, p + 2) : 0);
    put16(rdram, k + ch::volume_countdown, 1);
    put32(rdram, k + ch::pitch_stream, pitch_start != 0 ? pitch_start + big16(rdram, p + 4) : 0);
    put16(rdram, k + ch::pitch_countdown, 1);
    set_result32(ctx, get32(rdram, k + ch::stream_start) + big16(rdram, p));
}

// Effect send of the stream (byte).
void func_80026A64(std::uint8_t* rdram, GuestContext* ctx) {
    byte_command(rdram, ctx, ch::stream_send);
}

// Random transpose (range, base).
void func_80026A74(std::uint8_t* rdram, GuestContext* ctx) {
    random_command(rdram, ctx, ch::transpose);
}

// Random expression (range, base).
void func_80026AC4(std::uint8_t* rdram, GuestContext* ctx) {
    random_command(rdram, ctx, ch::expression);
}

// Random note pan (range, base).
void func_80026B14(std::uint8_t* rdram, GuestContext* ctx) {
    random_command(rdram, ctx, ch::note_pan);
}

// Expression (byte).
void func_80026B64(std::uint8_t* rdram, GuestContext* ctx) {
    byte_command(rdram, ctx, ch::expression);
}

// Sub-sound (var: sound id) from the channel's own table, one priority above it; its channels
// join this sound's handle and bank. A channel without a table (music) starts nothing.
void func_80026B74(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    std::uint32_t p = position_arg(ctx);
    const std::uint32_t id = read_var(rdram, p);
    const std::uint32_t t = get32(rdram, k + ch::table);
    if (t == 0) {
        set_result32(ctx, p);
        return;
    }
    StackFrame frame(ctx, 0x28);
    const std::uint32_t priority = get32(rdram, k + ch::priority) + 1;
    put32(rdram, k + ch::priority, priority);
    set_stack_arg(rdram, ctx, 4, priority);
    const std::uint32_t h = call(rdram, ctx, func_80025F8C, t, id, u32(gets16(rdram, k + ch::volume)),
                                 u32(gets16(rdram, k + ch::pan_scale)));
    put32(rdram, k + ch::priority, get32(rdram, k + ch::priority) - 1);
    if (h != 0) {
        const std::uint32_t n = channels(rdram);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t c = channel_at(rdram, i);
            if (get32(rdram, c + ch::handle) == h) {
                put32(rdram, c + ch::handle, get32(rdram, k + ch::handle));
                put32(rdram, c + ch::bank, get32(rdram, k + ch::bank));
            }
        }
    }
    set_result32(ctx, p);
}

// Bend range (byte), applied to the current bend value.
void func_80026C44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    const std::uint32_t p = position_arg(ctx);
    const auto range = static_cast<float>(get8(rdram, p) * ldf(rdram, d_bend_range));
    putf(rdram, k + ch::bend_range, range);
    putf(rdram, k + ch::bend, getf(rdram, k + ch::bend_value) * range);
    set_result32(ctx, p + 1);
}

// Auto-pan speed (byte, 0 = off).
void func_80026C80(std::uint8_t* rdram, GuestContext* ctx) {
    byte_command(rdram, ctx, ch::pan_speed);
}

// Effect preset (byte), only while the game hands the choice to the streams.
void func_80026C90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = position_arg(ctx);
    const std::uint32_t preset = get8(rdram, p);
    if (lw(rdram, preset_handover) == 1) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80027540, preset);
    }
    set_result32(ctx, p + 1);
}

// Marker (byte id, then a var that is skipped): a running conductor calls the game's marker
// callback with its handle and the id.
void func_80026CD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = channel_arg(ctx);
    std::uint32_t p = position_arg(ctx);
    const std::uint32_t id = get8(rdram, p++);
    read_var(rdram, p);
    const std::uint32_t callback = lw(rdram, marker_callback);
    if ((get32(rdram, k + ch::flags) & (flag_held | flag_conductor)) == flag_conductor && callback != 0) {
        StackFrame frame(ctx, 0x18);
        // The marker callback, called through a register.
        call(rdram, ctx, get_function(callback), get32(rdram, k + ch::handle), id);
    }
    set_result32(ctx, p);
}

// Fixed duration off.
void func_80026D44(std::uint8_t* rdram, GuestContext* ctx) {
    put16(rdram, channel_arg(ctx) + ch::fixed_duration, 0);
    set_result32(ctx, position_arg(ctx));
}

// Main segment: the sound driver's channel and bank routines. Wave-bank relocation, the driver's
// random generator, the channel reset, the sequence player's channel choice and start, and the
// sound starts on a free, stolen or given channel.
//
// Banks, tables and sequence headers are guest data relocated in place: every walk over their
// arrays is bounded and every address goes through the checked accessors; a sound id outside
// its table starts nothing.
#include "sound_internal.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sound;
using namespace tvn2::sound::detail;

namespace {

// Entries of a bank's or sequence's arrays the host walks at most.
constexpr std::uint32_t max_entries = 0x10000u;
constexpr std::uint32_t no_channel = 0xFFFFFFFFu;

std::uint32_t bounded_count(std::int32_t count) {
    return count <= 0 ? 0u : std::min<std::uint32_t>(u32(count), max_entries);
}

// True when `id` names a sound of table `t`.
bool sound_in_table(const std::uint8_t* rdram, std::uint32_t t, std::uint32_t id) {
    return id < bounded_count(gets32(rdram, t + table::count));
}

// Steps 5 to 8 of a start: the channel is reset and takes the sound.
std::uint32_t start_on(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k, std::uint32_t t, std::uint32_t id,
                       std::uint32_t volume, std::uint32_t pan, std::uint32_t priority) {
    call(rdram, ctx, func_80025BA0, k);
    put16(rdram, k + ch::sound_id, id);
    put32(rdram, k + ch::table, t);
    put16(rdram, k + ch::volume, volume);
    put16(rdram, k + ch::pan_scale, pan);
    put32(rdram, k + ch::priority, priority);
    const std::uint32_t h = lw(rdram, next_handle);
    put32(rdram, k + ch::handle, h);
    sw(rdram, next_handle, h + 1);
    const std::uint32_t b = get32(rdram, t + table::bank);
    if (b != 0) {
        put32(rdram, k + ch::bank, b);
    }
    const std::uint32_t stream = get32(rdram, t + table::sounds + table::sound_size * id);
    put32(rdram, k + ch::stream_start, stream);
    put32(rdram, k + ch::position, stream);
    return h;
}

} // namespace

// Bank relocation (a0 WaveBank, a1 ROM address of its samples), once: the bank's arrays and wave
// tables become addresses, each wave's fine tune becomes its pitch shift in semitones, and the
// sample words move to the ROM base unless their top byte is 0xFF.
void func_80025974(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t samples = reg32(ctx->r5);
    const std::uint32_t flags = get32(rdram, b + bank::flags);
    if (s32(flags) < 0 || !word_ok(b + bank::flags)) {
        return;
    }
    put32(rdram, b + bank::flags, flags | 0x80000000u);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80025EA4, b + bank::roots, b, 3);
    const std::uint32_t count = bounded_count(gets32(rdram, b + bank::count));
    const std::uint32_t waves = get32(rdram, b + bank::waves);
    call(rdram, ctx, func_80025EA4, waves, b, count);
    const std::uint32_t roots = get32(rdram, b + bank::roots);
    const std::uint32_t tuning = get32(rdram, b + bank::tuning);
    const double f = ldf(rdram, d_fine_tune);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t word = get32(rdram, tuning + 4 * i);
        float shift = static_cast<float>(static_cast<double>(static_cast<std::int8_t>(word >> 24)) / f);
        shift += static_cast<float>(static_cast<std::int8_t>(get8(rdram, roots + i) - 48));
        putf(rdram, tuning + 4 * i, shift);
        const std::uint32_t w = get32(rdram, waves + 4 * i);
        if (get8(rdram, w + wave::relocated) == 0) {
            const std::uint32_t sample = get32(rdram, w + wave::sample);
            if ((sample >> 24) != 0xFFu) {
                put32(rdram, w + wave::sample, sample + samples);
            }
            put8(rdram, w + wave::relocated, 1);
            const std::uint32_t loop = get32(rdram, w + wave::loop);
            if (loop != 0) {
                put32(rdram, w + wave::loop, loop + b);
            }
            if (get8(rdram, w + wave::type) == 0) {
                put32(rdram, w + wave::book, get32(rdram, w + wave::book) + b);
            }
        }
    }
    call(rdram, ctx, func_80030400, b, 0);
}

// Random value (a0 range r) between -r/2 and r/2 from the driver's shift-register state. The
// taps test the state against 0x48000000 and 0x08000000 as the code has them; the ROM's code is
// to be checked whether 0x40000000 was meant.
void func_80025B0C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto r = static_cast<std::int32_t>(reg32(ctx->r4));
    std::uint32_t state = lw(rdram, random_state);
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t t = state & 0x48000000u;
        state <<= 1;
        if (t == 0x48000000u || t == 0x08000000u) {
            state |= 1u;
        }
    }
    sw(rdram, random_state, state);
    const float unit = (static_cast<float>(s32(state)) * (1.0f / 65536.0f)) * (1.0f / 65536.0f);
    set_result32(ctx, u32(trunc_s32(static_cast<float>(r) * unit)));
}

// Channel reset (a0 channel): every field to its starting value; the voice-active byte stays.
void func_80025BA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    if (!in_guest(k, channel_size)) {
        return;
    }
    const std::uint8_t active = lbu(rdram, k + ch::voice_active);
    sw(rdram, k + ch::position, 0);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(k), 0, channel_size);
    sb(rdram, k + ch::send_compared, 0xFF);
    sb(rdram, k + ch::pan_sent, 0xFF);
    sb(rdram, k + ch::standing_velocity, 127);
    sb(rdram, k + ch::expression, 127);
    sb(rdram, k + ch::peak_level, 127);
    sb(rdram, k + ch::decay_steps, 255);
    sb(rdram, k + ch::sustain_level, 127);
    sb(rdram, k + ch::note_pan, 64);
    sb(rdram, k + ch::step_length, 1);
    sb(rdram, k + ch::attack_steps, 1);
    sb(rdram, k + ch::release_steps, 15);
    sh(rdram, k + ch::volume_sent, 0xFFFF);
    sh(rdram, k + ch::duration, 1);
    sh(rdram, k + ch::volume_countdown, 1);
    sh(rdram, k + ch::pitch_countdown, 1);
    sh(rdram, k + ch::volume, 128);
    sh(rdram, k + ch::pan_scale, 128);
    sh(rdram, k + ch::tempo_scale, 128);
    const std::uint32_t rate = lw(rdram, updates_per_second);
    const std::uint32_t tempo = rate != 0 ? 0x6000u / rate : 0;
    sh(rdram, k + ch::base_tempo, static_cast<std::uint16_t>(tempo));
    sh(rdram, k + ch::tempo, static_cast<std::uint16_t>(tempo));
    sw(rdram, k + ch::fade, 0xFFFFFFFFu);
    sw(rdram, k + ch::pitch_sent, pitch_sent_reset);
    sw(rdram, k + ch::bend_range, bend_range_reset);
    sw(rdram, k + ch::attack_slope, 0x3F800000u);  // 1.0
    sw(rdram, k + ch::decay_slope, 0x3B808081u);   // 1/255
    sw(rdram, k + ch::release_slope, 0x3D888889u); // 1/15
    const std::uint32_t one_shot = lw(rdram, one_shot_bank);
    sw(rdram, k + ch::bank, one_shot != 0 ? one_shot : lw(rdram, default_bank));
    sb(rdram, k + ch::voice_active, active);
}

// Channel for one stream of a sequence (a0 SequenceHeader, a1 track index, -1 the conductor):
// v0 = the channel index. A conductor takes a free channel 0..3 first; tracks take a free
// channel from 4, then the weakest effect, then another sequence's, then their own track's, and
// last share by track number. v0 = -1 when the driver has no channel from 4 to share.
void func_80025CDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r4);
    const auto track = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t n = channels(rdram);
    const auto position = [&](std::uint32_t i) { return get32(rdram, channel_at(rdram, i) + ch::position); };
    if (track < 0) {
        for (std::uint32_t i = 0; i < 4 && i < n; ++i) {
            if (position(i) == 0) {
                set_result32(ctx, i);
                return;
            }
        }
    }
    if (n < 5) {
        set_result32(ctx, no_channel);
        return;
    }
    for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
        if (position(i) == 0) {
            set_result32(ctx, i);
            return;
        }
    }
    std::uint32_t weakest = no_channel;
    std::int32_t lowest = 0;
    for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::table) != 0) {
            const std::int32_t p = gets32(rdram, k + ch::priority);
            if (weakest == no_channel || p <= lowest) {
                weakest = i;
                lowest = p;
            }
        }
    }
    if (weakest != no_channel) {
        set_result32(ctx, weakest);
        return;
    }
    for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::table) == 0 && get32(rdram, k + ch::sequence) != h) {
            set_result32(ctx, i);
            return;
        }
    }
    const std::uint32_t stream = get32(rdram, get32(rdram, h + seq::tracks) + 4u * u32(track));
    for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::sequence) == h && get32(rdram, k + ch::stream_start) == stream) {
            set_result32(ctx, i);
            return;
        }
    }
    set_result32(ctx, u32(4 + track % static_cast<std::int32_t>(n - 4)));
}

// Adds a1 to each non-zero word of the a2 words at a0.
void func_80025EA4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t words = reg32(ctx->r4);
    const std::uint32_t base = reg32(ctx->r5);
    const std::uint32_t count = bounded_count(s32(reg32(ctx->r6)));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t a = words + 4 * i;
        if (!word_ok(a)) {
            break;
        }
        const std::uint32_t v = lw(rdram, a);
        if (v != 0) {
            sw(rdram, a, v + base);
        }
    }
}

// Start anew (a0 channel, a1 SoundTable, a2 id, a3 volume, sp+16 pan scale, sp+20 priority) on
// the given channel; v0 = the new handle, 0 for an id outside the table.
void func_80025EDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t t = reg32(ctx->r5);
    const std::uint32_t id = reg32(ctx->r6) & 0xFFFFu;
    const std::uint32_t volume = reg32(ctx->r7);
    const std::uint32_t pan = arg(rdram, ctx, 4);
    const std::uint32_t priority = arg(rdram, ctx, 5);
    if (!sound_in_table(rdram, t, id)) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, start_on(rdram, ctx, k, t, id, volume, pan, priority));
}

// Sound start (a0 SoundTable, a1 id, a2 volume, a3 pan scale, sp+16 priority, -1 the sound's
// own) on the first free channel from 4, else on the weakest effect below that priority.
// v0 = the handle, 0 when nothing started. Music channels are never taken.
void func_80025F8C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t volume = reg32(ctx->r6);
    const std::uint32_t pan = reg32(ctx->r7);
    std::uint32_t priority = arg(rdram, ctx, 4);
    set_result32(ctx, 0);
    if (!sound_in_table(rdram, t, id)) {
        return;
    }
    if (priority == 0xFFFFFFFFu) {
        priority = get32(rdram, t + table::sounds + table::sound_size * id + 4);
    }
    const std::uint32_t n = channels(rdram);
    if (n < 5) {
        return;
    }
    std::uint32_t chosen = no_channel;
    for (std::uint32_t i = first_voiced_channel; i < n && chosen == no_channel; ++i) {
        if (get32(rdram, channel_at(rdram, i) + ch::position) == 0) {
            chosen = i;
        }
    }
    if (chosen == no_channel) {
        std::uint32_t weakest = no_channel;
        std::int32_t lowest = 0;
        for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
            const std::uint32_t k = channel_at(rdram, i);
            if (get32(rdram, k + ch::table) != 0) {
                const std::int32_t p = gets32(rdram, k + ch::priority);
                if (weakest == no_channel || p < lowest) {
                    weakest = i;
                    lowest = p;
                }
            }
        }
        if (weakest == no_channel || lowest >= s32(priority)) {
            return;
        }
        chosen = weakest;
    }
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, start_on(rdram, ctx, channel_at(rdram, chosen), t, id, volume, pan, priority));
}

// Sequence start (a0 SequenceHeader): relocates the header once, takes a new handle and places
// the conductor and every track on a channel, all held. v0 = the handle.
void func_80026134(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t tracks = bounded_count(gets32(rdram, h + seq::track_count));
    if (word_ok(h + seq::relocated) && lw(rdram, h + seq::relocated) == 0) {
        sw(rdram, h + seq::relocated, 1);
        call(rdram, ctx, func_80025EA4, h + seq::tracks, h, 7);
        for (std::uint32_t f : {seq::tracks, seq::volume_streams, seq::pitch_streams}) {
            call(rdram, ctx, func_80025EA4, get32(rdram, h + f), h, tracks);
        }
    }
    const std::uint32_t handle = lw(rdram, next_handle);
    sw(rdram, next_handle, handle + 1);

    const std::uint32_t conductor = call(rdram, ctx, func_80025CDC, h, 0xFFFFFFFFu);
    if (conductor != no_channel) {
        const std::uint32_t k = channel_at(rdram, conductor);
        call(rdram, ctx, func_80025BA0, k);
        put8(rdram, k + ch::velocity_bytes, 1);
        put32(rdram, k + ch::sequence, h);
        put32(rdram, k + ch::flags, get32(rdram, k + ch::flags) | flag_held | flag_conductor);
        put32(rdram, k + ch::handle, handle);
        const std::uint32_t stream = get32(rdram, h + seq::conductor);
        put32(rdram, k + ch::stream_start, stream);
        put32(rdram, k + ch::position, stream);
    }
    const std::uint32_t track_array = get32(rdram, h + seq::tracks);
    const std::uint32_t volume_array = get32(rdram, h + seq::volume_streams);
    const std::uint32_t pitch_array = get32(rdram, h + seq::pitch_streams);
    for (std::uint32_t i = 0; i < tracks; ++i) {
        const std::uint32_t stream = get32(rdram, track_array + 4 * i);
        if (stream == 0) {
            continue;
        }
        const std::uint32_t c = call(rdram, ctx, func_80025CDC, h, i);
        if (c == no_channel) {
            continue;
        }
        const std::uint32_t k = channel_at(rdram, c);
        call(rdram, ctx, func_80025BA0, k);
        put8(rdram, k + ch::velocity_bytes, 1);
        put32(rdram, k + ch::sequence, h);
        put32(rdram, k + ch::flags, get32(rdram, k + ch::flags) | flag_held);
        const std::uint32_t volume = get32(rdram, volume_array + 4 * i);
        put32(rdram, k + ch::volume_stream_start, volume);
        put32(rdram, k + ch::volume_stream, volume);
        const std::uint32_t pitch = get32(rdram, pitch_array + 4 * i);
        put32(rdram, k + ch::pitch_stream_start, pitch);
        put32(rdram, k + ch::pitch_stream, pitch);
        put32(rdram, k + ch::handle, handle);
        put32(rdram, k + ch::stream_start, stream);
        put32(rdram, k + ch::position, stream);
    }
    sw(rdram, one_shot_bank, 0);
    set_result32(ctx, handle);
}

// Flags of every channel of handle a0: (flags & a1) | a2.
void func_800263A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r4);
    const std::uint32_t and_mask = reg32(ctx->r5);
    const std::uint32_t or_mask = reg32(ctx->r6);
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::handle) == h) {
            put32(rdram, k + ch::flags, (get32(rdram, k + ch::flags) & and_mask) | or_mask);
        }
    }
}

// Mono flag = a0: non-zero sends every pan as the centre.
void func_800263F4(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, mono_flag, reg32(ctx->r4));
}

// Main segment: the sound driver's game-side interface. The audio start that brings up the whole
// sound stack, the group volumes, the music and table-sound starts, two stream commands of this
// part of the segment (envelope by index, loop end), the sound starts by handle and group, the
// bank and table registry, and the command ring that carries hold, resume and preset requests
// to the audio thread.
//
// Everything here but the two stream commands runs on the game thread and writes channel records
// without locks: one guest thread runs at a time, and the requests that must land between two
// driver updates go through the ring, which only the update handler drains. Tables, banks and
// streams are guest data: sound ids are checked against their table's count, and every address
// taken from them goes through the checked accessors.
#include "sound_internal.h"

#include "tvn2/audio.h"
#include "tvn2/main_segment.h"

#include "quorix/sections.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::sound;
using namespace tvn2::sound::detail;

namespace {

constexpr std::uint32_t no_fade = 0xFFFFFFFFu;

// Stop with fade on one channel; true when the channel qualified (it had no fade yet).
bool stop_channel(std::uint8_t* rdram, std::uint32_t k, std::int32_t fade) {
    if (get32(rdram, k + ch::fade) != no_fade) {
        return false;
    }
    const std::uint32_t flags = get32(rdram, k + ch::flags);
    if ((flags & flag_held) != 0) {
        put32(rdram, k + ch::fade_length, 1);
        put32(rdram, k + ch::fade, 0);
        put32(rdram, k + ch::flags, flags & ~flag_held);
    } else {
        put32(rdram, k + ch::fade_length, u32(std::max(fade, 1)));
        put32(rdram, k + ch::fade, u32(fade));
    }
    return true;
}

// Runs `op` on every channel of handle `h`; returns how many channels it accepted.
template <typename Op> std::uint32_t for_handle(std::uint8_t* rdram, std::uint32_t h, Op op) {
    if (h == 0) {
        return 0;
    }
    std::uint32_t found = 0;
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::handle) == h && op(k)) {
            ++found;
        }
    }
    return found;
}

// True when channel k belongs to one of the groups of `mask` (bit 0 effects, bit 1 the others).
bool in_groups(const std::uint8_t* rdram, std::uint32_t k, std::uint32_t mask) {
    return (mask & (get32(rdram, k + ch::table) != 0 ? 1u : 2u)) != 0;
}

// Queues one command of `kind` with `argument`; v0 of the push.
std::uint32_t queue_command(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t kind, std::uint32_t argument) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t entry = frame.at(0x18);
    sw(rdram, entry, kind << 24);
    sw(rdram, entry + 4, argument);
    return call(rdram, ctx, func_80024668, entry);
}

// The first channel of handle h, or 0.
std::uint32_t first_channel_of(const std::uint8_t* rdram, std::uint32_t h, std::uint32_t* index = nullptr) {
    if (h == 0) {
        return 0;
    }
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::handle) == h) {
            if (index != nullptr) {
                *index = i;
            }
            return k;
        }
    }
    return 0;
}

} // namespace

namespace tvn2::sound::detail {

void load_envelope(std::uint8_t* rdram, std::uint32_t k, std::uint32_t e, double kd) {
    std::uint32_t length = get8(rdram, e + 0);
    if (length == 0) {
        length = 1;
    }
    const std::int32_t start = get8(rdram, e + 1);
    const std::int32_t attack = get8(rdram, e + 2);
    const std::int32_t peak = get8(rdram, e + 3);
    const std::int32_t decay = get8(rdram, e + 4);
    const std::int32_t sustain = get8(rdram, e + 5);
    const std::int32_t release = get8(rdram, e + 6);
    put8(rdram, k + ch::step_length, length);
    put32(rdram, k + ch::step_factor, (1024u / length) & 0xFFFFu);
    put8(rdram, k + ch::start_level, u32(start));
    put8(rdram, k + ch::attack_steps, u32(attack));
    put8(rdram, k + ch::peak_level, u32(peak));
    putf(rdram, k + ch::attack_slope, static_cast<float>((peak - start) * (kd / attack)));
    put8(rdram, k + ch::decay_steps, u32(decay));
    put8(rdram, k + ch::sustain_level, u32(sustain));
    putf(rdram, k + ch::decay_slope, static_cast<float>((sustain - peak) * (kd / decay)));
    put8(rdram, k + ch::release_steps, u32(release));
    putf(rdram, k + ch::release_slope, static_cast<float>(kd / release));
}

} // namespace tvn2::sound::detail

// Envelope by index, a stream command (a0 channel, a1 position): loads the entry of the
// sequence's envelope table named by a 1- or 2-byte index; v0 = the position after it.
void func_80023470(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    std::uint32_t p = reg32(ctx->r5);
    const std::uint32_t b = get8(rdram, p++);
    std::uint32_t index = b;
    if ((b & 0x80u) != 0) {
        index = ((b & 0x7Fu) << 8) | get8(rdram, p++);
    }
    const std::uint32_t table = get32(rdram, get32(rdram, k + ch::sequence) + seq::envelopes);
    load_envelope(rdram, k, table + envelope_size * index, ldf(rdram, d_envelope_index));
    set_result32(ctx, p);
}

// Loop end, a stream command (a0 channel, a1 position): repeats the innermost loop while it has
// repeats left (0xFF: for ever), restoring the state its start saved; v0 = where the stream goes
// on. A loop end with no loop open falls through and changes nothing.
void func_800235BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t after = reg32(ctx->r5);
    const std::uint32_t depth = get8(rdram, k + ch::loop_depth);
    if (depth == 0 || depth > ch::loop_levels) {
        set_result32(ctx, after);
        return;
    }
    const std::uint32_t d = depth - 1;
    bool repeat = true;
    const std::uint32_t left = get8(rdram, k + ch::loop_repeats + d);
    if (left != 0xFFu) {
        const std::uint32_t now = (left - 1) & 0xFFu;
        put8(rdram, k + ch::loop_repeats + d, now);
        if (now == 0) {
            repeat = false;
            put8(rdram, k + ch::loop_depth, d);
        }
    }
    std::uint32_t next = after;
    if (repeat) {
        next = get32(rdram, k + ch::loop_position + 4 * d);
        put32(rdram, k + ch::volume_stream, get32(rdram, k + ch::loop_volume_stream + 4 * d));
        put32(rdram, k + ch::pitch_stream, get32(rdram, k + ch::loop_pitch_stream + 4 * d));
        put8(rdram, k + ch::expression, get8(rdram, k + ch::loop_expression + d));
        put32(rdram, k + ch::bend_value, get32(rdram, k + ch::loop_bend + 4 * d));
        put16(rdram, k + ch::volume_countdown, get16(rdram, k + ch::loop_volume_countdown + 2 * d));
        put16(rdram, k + ch::pitch_countdown, get16(rdram, k + ch::loop_pitch_countdown + 2 * d));
        putf(rdram, k + ch::bend, getf(rdram, k + ch::bend_value) * getf(rdram, k + ch::bend_range));
    }
    put32(rdram, k + ch::pitch_sent, pitch_sent_reset);
    put32(rdram, k + ch::bend_range, bend_range_reset);
    put16(rdram, k + ch::volume_sent, 0xFFFF);
    put8(rdram, k + ch::send_compared, 0xFF);
    put8(rdram, k + ch::pan_sent, 0xFF);
    put8(rdram, k + ch::note_pan, 64);
    set_result32(ctx, next);
}

// Audio start (a0 AudioConfig): channel count and update rate, audio heap, the driver's voice and
// channel arrays and its command ring, the first bank and table, the audio manager with its
// thread, the driver's synthesizer client and one voice per channel from 4 up. v0 = the bytes
// used in the audio heap.
void func_80023690(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cfg = reg32(ctx->r4);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t voice_config = frame.at(0x20);

    sw(rdram, audio::tagged_handle, lw(rdram, cfg + 0x40));
    sw(rdram, audio::audio_flags, lw(rdram, cfg + 0x00));
    const std::uint32_t n = lw(rdram, cfg + 0x04) + 4;
    sw(rdram, channel_count, n);

    const std::uint32_t rate = lw(rdram, tv_type_word) == 0 ? 50u : 60u;
    sw(rdram, updates_per_second, rate);
    sw(rdram, usec_per_update, 1000000u / rate);

    call(rdram, ctx, func_80027E70, lw(rdram, cfg + 0x10), lw(rdram, cfg + 0x14));
    call(rdram, ctx, func_80027A00, lw(rdram, cfg + 0x08));

    sw(rdram, voices_word, call(rdram, ctx, func_80027EBC, 28u * (n - 4)));
    const std::uint32_t array = call(rdram, ctx, func_80027EBC, channel_size * n);
    sw(rdram, channels_word, array);
    sw(rdram, channel4_word, array + channel_size * 4);

    call(rdram, ctx, func_80024584, lw(rdram, cfg + 0x24));

    sw(rdram, one_shot_bank, 0);
    sw(rdram, default_bank, 0);
    if (lw(rdram, cfg + 0x18) != 0 && lw(rdram, cfg + 0x1C) != 0) {
        call(rdram, ctx, func_80024208, lw(rdram, cfg + 0x18), lw(rdram, cfg + 0x1C));
    }
    sw(rdram, one_shot_table, 0);
    sw(rdram, default_table, 0);
    if (lw(rdram, cfg + 0x20) != 0) {
        call(rdram, ctx, func_800243D0, lw(rdram, cfg + 0x20));
    }

    sw(rdram, marker_callback, 0);
    sw(rdram, game_preset, 2);
    call(rdram, ctx, func_80027BB0, cfg, rate, 2);
    call(rdram, ctx, func_80023918, 3, 0x7FFF);

    sw(rdram, player + audio::client::next, 0);
    sw(rdram, player + audio::client::owner, player);
    sw(rdram, player + audio::client::callback, update_handler);
    sw(rdram, next_handle, 1);
    sw(rdram, random_state, initial_random_state);
    call(rdram, ctx, func_8002A3E0, player);

    sh(rdram, voice_config + audio::vc::priority, static_cast<std::uint16_t>(lw(rdram, cfg + 0x0C)));
    sh(rdram, voice_config + audio::vc::effect_bus, 0);
    sb(rdram, voice_config + audio::vc::unity, 0);
    const std::uint32_t bound = std::min<std::uint32_t>(n, max_channels);
    for (std::uint32_t i = 0; i < bound; ++i) {
        const std::uint32_t k = array + channel_size * i;
        put8(rdram, k + ch::voice_active, 0);
        call(rdram, ctx, func_80025BA0, k);
        if (i >= first_voiced_channel) {
            call(rdram, ctx, func_8002A430, lw(rdram, voices_word) + 28u * (i - 4), voice_config);
        }
    }
    set_result32(ctx, call(rdram, ctx, func_80027EEC));
}

// Group volumes (a0 mask, a1 volume): bit 0 sets the effect channels' volume, bit 1 the others'.
void func_80023918(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    const auto v = static_cast<std::uint16_t>(reg32(ctx->r5));
    if ((mask & 1u) != 0) {
        sh(rdram, effect_volume, v);
    }
    if ((mask & 2u) != 0) {
        sh(rdram, other_volume, v);
    }
}

// Music start (a0 SequenceHeader): places the sequence held and queues its resume, so that all
// its channels begin at the next update. v0 = its handle.
void func_80023944(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t h = call(rdram, ctx, func_80026134, reg32(ctx->r4));
    call(rdram, ctx, func_8002431C, h);
    set_result32(ctx, h);
}

// Music start at a marker (a0 SequenceHeader, a1 marker id): every stream of the new player runs
// silently, commands carried out and notes only moving the clock on, up to the marker command
// whose id is a1; the channel waits there for the marker's duration, its side streams stepped
// once. Then the resume is queued. v0 = the handle. A stream without the marker runs to its end.
void func_80023974(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t header = reg32(ctx->r4);
    const std::uint32_t marker_id = reg32(ctx->r5) & 0xFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t h = call(rdram, ctx, func_80026134, header);
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + ch::handle) != h || get32(rdram, k + ch::position) == 0) {
            continue;
        }
        std::uint32_t p = get32(rdram, k + ch::position);
        for (std::uint32_t items = 0; p != 0 && items < max_commands_per_read * 16; ++items) {
            const std::uint32_t b = get8(rdram, p);
            if (b == marker_command && get8(rdram, p + 1) == marker_id) {
                p += 2;
                const std::uint32_t d = read_var(rdram, p);
                put16(rdram, k + ch::duration, d);
                put32(rdram, k + ch::next_event, get32(rdram, k + ch::clock) + d * 256u);
                put32(rdram, k + ch::position, p);
                if (get32(rdram, k + ch::volume_stream) != 0) {
                    call(rdram, ctx, func_80025608, k);
                }
                if (get32(rdram, k + ch::pitch_stream) != 0) {
                    call(rdram, ctx, func_800256CC, k);
                }
                break;
            }
            if (b >= 0x80u) {
                // The command's handler from the ROM's table, called through a register.
                p = call(rdram, ctx, get_function(lw(rdram, command_table + 4u * (b & 0x7Fu))), k, p + 1);
                put32(rdram, k + ch::position, p);
                continue;
            }
            ++p; // a note: its velocity byte and duration move the clock on, nothing sounds
            if (get8(rdram, k + ch::velocity_bytes) != 0) {
                const std::uint32_t v = get8(rdram, p++);
                if (v >= 0x80u) {
                    put8(rdram, k + ch::standing_velocity, v & 0x7Fu);
                    put8(rdram, k + ch::velocity_bytes, 0);
                }
            }
            std::uint32_t d = get16(rdram, k + ch::fixed_duration);
            if (d == 0 || get8(rdram, k + ch::own_duration) != 0) {
                put8(rdram, k + ch::own_duration, 0);
                d = read_var(rdram, p);
            }
            const std::uint32_t clock = get32(rdram, k + ch::clock) + d * 256u;
            put32(rdram, k + ch::clock, clock);
            put32(rdram, k + ch::next_event, clock);
            put32(rdram, k + ch::position, p);
        }
        if (p == 0) {
            put32(rdram, k + ch::position, 0);
        }
    }
    call(rdram, ctx, func_8002431C, h);
    set_result32(ctx, h);
}

// Table sound (a0 sound id) at volume 128 and pan scale 128 from the one-shot table, else the
// default one; v0 = its handle, 0 when no table is there or nothing started.
void func_80023BC4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    std::uint32_t t = lw(rdram, one_shot_table);
    if (t != 0) {
        sw(rdram, one_shot_table, 0);
    } else {
        t = lw(rdram, default_table);
        if (t == 0) {
            set_result32(ctx, 0);
            return;
        }
    }
    if (lw(rdram, one_shot_bank) == 0) {
        sw(rdram, one_shot_bank, get32(rdram, t + table::bank));
    }
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, 0xFFFFFFFFu);
    const std::uint32_t h = call(rdram, ctx, func_80025F8C, t, id, 128, 128);
    sw(rdram, one_shot_bank, 0);
    set_result32(ctx, h);
}

// Sound start (a0 id, a1 volume, a2 pan scale, a3 restart, sp+16 priority, -1 the sound's own)
// from the one-shot or default table: with a3 set, a channel that plays the same sound of the
// same table starts it anew; otherwise a free or stolen channel. v0 = the handle or 0.
void func_80023C44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t volume = reg32(ctx->r5);
    const std::uint32_t pan = reg32(ctx->r6);
    const std::uint32_t restart = reg32(ctx->r7);
    std::uint32_t priority = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x28);
    std::uint32_t result = 0;
    std::uint32_t t = lw(rdram, one_shot_table);
    if (t != 0) {
        sw(rdram, one_shot_table, 0);
    } else {
        t = lw(rdram, default_table);
    }
    if (t != 0) {
        if (lw(rdram, one_shot_bank) == 0) {
            sw(rdram, one_shot_bank, get32(rdram, t + table::bank));
        }
        bool restarted = false;
        const std::uint32_t n = channels(rdram);
        if (restart != 0 && n > first_voiced_channel) {
            for (std::uint32_t i = first_voiced_channel; i < n; ++i) {
                const std::uint32_t k = channel_at(rdram, i);
                if (get16(rdram, k + ch::sound_id) == id && get32(rdram, k + ch::table) == t) {
                    if (priority == 0xFFFFFFFFu) {
                        priority = get32(rdram, t + table::sounds + table::sound_size * id + 4);
                    }
                    set_stack_arg(rdram, ctx, 4, pan);
                    set_stack_arg(rdram, ctx, 5, priority);
                    result = call(rdram, ctx, func_80025EDC, k, t, id, volume);
                    restarted = true;
                    break;
                }
            }
        }
        if (!restarted) {
            set_stack_arg(rdram, ctx, 4, priority);
            result = call(rdram, ctx, func_80025F8C, t, id, volume, pan);
        }
    }
    sw(rdram, one_shot_bank, 0);
    set_result32(ctx, result);
}

// Group stop (a0 mask, a1 fade updates): every running channel of the groups without a fade yet.
void func_80023D5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    const std::int32_t fade = s32(reg32(ctx->r5));
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (in_groups(rdram, k, mask) && get32(rdram, k + ch::position) != 0) {
            stop_channel(rdram, k, fade);
        }
    }
}

// Group count (a0 mask): v0 = the running channels of the groups.
void func_80023E28(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    std::uint32_t found = 0;
    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (in_groups(rdram, k, mask) && get32(rdram, k + ch::position) != 0) {
            ++found;
        }
    }
    set_result32(ctx, found);
}

// Stop with fade (a0 handle, a1 fade updates; 0 stops at the next update). v0 = the channels that
// had no fade yet and took this one.
void func_80023EA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t fade = s32(reg32(ctx->r5));
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) { return stop_channel(rdram, k, fade); }));
}

// v0 = the channels that play handle a0.
void func_80023F5C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [](std::uint32_t) { return true; }));
}

// Volume (a0 handle, a1 volume, 128 = as written); v0 = channels changed.
void func_80023FB4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r5);
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) {
                     put16(rdram, k + ch::volume, v);
                     return true;
                 }));
}

// Pan scale (a0 handle, a1 scale, 128 = as written), sent at the next update; v0 = channels.
void func_80024014(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r5);
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) {
                     put16(rdram, k + ch::pan_scale, v);
                     put8(rdram, k + ch::pan_sent, 0xFF);
                     return true;
                 }));
}

// Pitch offset (a0 handle, a1 semitones as float bits) on top of each channel's detune.
void func_80024084(std::uint8_t* rdram, GuestContext* ctx) {
    const float offset = f32_from_bits(reg32(ctx->r5));
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) {
                     putf(rdram, k + ch::pitch_offset, offset + getf(rdram, k + ch::detune));
                     return true;
                 }));
}

// Tempo scale (a0 handle, a1 scale clamped to 1..256, 128 = as written).
void func_800240F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t scale = std::clamp(s32(reg32(ctx->r5)), 1, 256);
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) {
                     put16(rdram, k + ch::tempo_scale, u32(scale));
                     put16(rdram, k + ch::tempo, u32(scale * get16(rdram, k + ch::base_tempo)) >> 7);
                     return true;
                 }));
}

// Effect send of the sound (a0 handle, a1 send clamped to 0..127), worked out at the next note.
void func_80024180(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t send = std::clamp(s32(reg32(ctx->r5)), 0, 127);
    set_result32(ctx, for_handle(rdram, reg32(ctx->r4), [&](std::uint32_t k) {
                     put8(rdram, k + ch::sound_send, u32(send));
                     put8(rdram, k + ch::send_compared, 0xFF);
                     return true;
                 }));
}

// Bank registration (a0 WaveBank, a1 ROM address of its samples); the first becomes the default.
void func_80024208(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t b = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80025974, b, reg32(ctx->r5));
    if (lw(rdram, default_bank) == 0) {
        sw(rdram, default_bank, b);
    }
}

// Bank for the next start (a0 registered WaveBank); v0 = the one-shot bank word.
void func_80024244(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t b = reg32(ctx->r4);
    if (b != 0 && s32(get32(rdram, b + bank::flags)) < 0) {
        sw(rdram, one_shot_bank, b);
    }
    set_result32(ctx, lw(rdram, one_shot_bank));
}

// Default bank (a0 registered WaveBank).
void func_8002426C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t b = reg32(ctx->r4);
    if (b != 0 && s32(get32(rdram, b + bank::flags)) < 0) {
        sw(rdram, default_bank, b);
    }
}

// v0 = the default bank.
void func_80024290(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, default_bank));
}

// v0 = the WaveBank of the first channel of handle a0, v1 = that channel's index + 1; 0 when none.
void func_8002429C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t i = 0;
    const std::uint32_t k = first_channel_of(rdram, reg32(ctx->r4), &i);
    set_result32(ctx, k != 0 ? get32(rdram, k + ch::bank) : 0);
    ctx->r3 = sign_extend32(k != 0 ? i + 1 : 0);
}

// Hold (a0 handle) at the next update; v0 1 = queued, 0 = ring full.
void func_800242F8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, queue_command(rdram, ctx, ring_hold, reg32(ctx->r4)));
}

// Resume (a0 handle) at the next update; v0 as above.
void func_8002431C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, queue_command(rdram, ctx, ring_resume, reg32(ctx->r4)));
}

// Effect preset a0, kept as the game's choice and applied at the next update; v0 as above.
void func_80024344(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t preset = reg32(ctx->r4);
    sw(rdram, game_preset, preset);
    set_result32(ctx, queue_command(rdram, ctx, ring_preset, preset));
}

// Preset hand-over (a0 flag): 1 lets sequence streams choose the effect preset; 0 first queues
// the game's own preset again and takes effect only when that was queued.
void func_80024374(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (flag != 0 || call(rdram, ctx, func_80024344, lw(rdram, game_preset)) != 0) {
        sw(rdram, preset_handover, flag);
    }
}

// Table link (a0 SoundTable): relocates it once; the first becomes the default. v0 = 0.
void func_800243D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = reg32(ctx->r4);
    set_result32(ctx, 0);
    if ((get32(rdram, t + table::flags) & 1u) != 0) {
        return;
    }
    if (lw(rdram, default_table) == 0) {
        sw(rdram, default_table, t);
    }
    put32(rdram, t + table::flags, 1);
    put32(rdram, t + table::bank, 0);
    put32(rdram, t + table::wave_map, get32(rdram, t + table::wave_map) + t);
    const std::int32_t count = gets32(rdram, t + table::count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t w = t + table::sounds + table::sound_size * u32(i);
        if (!word_ok(w)) {
            break;
        }
        put32(rdram, w, get32(rdram, w) + t);
    }
}

// v0 = the word +0x04 of record a0.
void func_80024454(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, get32(rdram, reg32(ctx->r4) + table::word4));
}

// Default table = a0.
void func_8002445C(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, default_table, reg32(ctx->r4));
}

// Table for the next sound start = a0.
void func_80024468(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, one_shot_table, reg32(ctx->r4));
}

// v0 = the default table.
void func_80024474(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, default_table));
}

// Binds bank a1 to table a0.
void func_80024480(std::uint8_t* rdram, GuestContext* ctx) {
    put32(rdram, reg32(ctx->r4) + table::bank, reg32(ctx->r5));
}

// v0 = the bank of table a0.
void func_80024488(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, get32(rdram, reg32(ctx->r4) + table::bank));
}

// Audio frame callbacks = a0.
void func_80024490(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, audio::frame_callbacks_word, reg32(ctx->r4));
}

// v0 = the word +0x08 of the sequence, else of the table, of handle a0's first channel; 0 when none.
void func_8002449C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = first_channel_of(rdram, reg32(ctx->r4));
    std::uint32_t v = 0;
    if (k != 0) {
        const std::uint32_t s = get32(rdram, k + ch::sequence);
        v = s != 0 ? get32(rdram, s + seq::word8) : get32(rdram, get32(rdram, k + ch::table) + table::word8);
    }
    set_result32(ctx, v);
}

// v0 = the program-to-wave map of handle a0's first channel; 0 when none.
void func_80024500(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = first_channel_of(rdram, reg32(ctx->r4));
    std::uint32_t v = 0;
    if (k != 0) {
        const std::uint32_t s = get32(rdram, k + ch::sequence);
        v = s != 0 ? get32(rdram, s + seq::wave_map) : get32(rdram, get32(rdram, k + ch::table) + table::wave_map);
    }
    set_result32(ctx, v);
}

// Marker callback = the routine vram a0 (0 = none).
void func_80024578(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, marker_callback, reg32(ctx->r4));
}

// Command ring (a0 entries, clamped to 64..1024) from the audio heap, empty.
void func_80024584(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t count =
        std::clamp(s32(reg32(ctx->r4)), static_cast<std::int32_t>(ring_min), static_cast<std::int32_t>(ring_max));
    StackFrame frame(ctx, 0x18);
    sw(rdram, ring_entries, call(rdram, ctx, func_80027EBC, u32(count) * ring_entry_size));
    sw(rdram, ring_count, u32(count));
    sw(rdram, ring_read, 0);
    sw(rdram, ring_write, 0);
}

// Carries out ring entry a0: hold, resume or effect preset; other kinds do nothing.
void func_800245E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t kind = get8(rdram, e);
    const std::uint32_t argument = get32(rdram, e + 4);
    StackFrame frame(ctx, 0x18);
    switch (kind) {
    case ring_hold: call(rdram, ctx, func_800263A0, argument, 0xFFFFFFFFu, flag_held); break;
    case ring_resume: call(rdram, ctx, func_800263A0, argument, ~flag_held, 0); break;
    case ring_preset: call(rdram, ctx, func_80027540, argument); break;
    default: break;
    }
}

// Ring push (a0 address of an 8-byte entry): v0 1 = queued, 0 = the ring is full. The ring
// holds one entry less than its size.
void func_80024668(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t entry = reg32(ctx->r4);
    const std::uint32_t count = lw(rdram, ring_count);
    const std::uint32_t write = lw(rdram, ring_write);
    if (count == 0 || write >= count) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t next = (write + 1) % count;
    if (next == lw(rdram, ring_read)) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80027F3C, lw(rdram, ring_entries) + ring_entry_size * write, entry, ring_entry_size);
    sw(rdram, ring_write, next);
    set_result32(ctx, 1);
}

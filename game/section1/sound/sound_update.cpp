// Main segment: the sound driver's per-update handler and its stream interpreter. Each update
// drains the command ring, advances every running channel's clock, reads the events that have
// come due, steps the side streams and modulators (volume and pitch-bend streams, fade,
// envelope, auto-pan, vibrato, trill) and sends pitch, volume and pan to the channel's voice,
// each only when it changed.
//
// Runs on the audio thread, inside the synthesizer's client callback. Streams are guest data: a
// read follows the checked accessors, the commands one read carries out and the events one
// update reads are bounded, and channels 0 to 3, which own no voice, consume their notes
// without sounding them.
#include "sound_internal.h"

#include "tvn2/audio.h"
#include "tvn2/sdk_math.h"
#include "tvn2/sound_effects.h"

#include "quorix/sections.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

using namespace tvn2;
using namespace tvn2::sound;
using namespace tvn2::sound::detail;

namespace {

std::atomic<std::uint32_t> updates_run{0};

constexpr std::uint32_t no_fade = 0xFFFFFFFFu;
constexpr std::uint32_t rest_note = 0x60u;
// Events one channel reads in one update; a stream of zero-length notes would never end it.
constexpr std::uint32_t max_events_per_update = 1024u;
// Steps of a side stream or the auto-pan in one update.
constexpr std::uint32_t max_steps_per_update = 1024u;

bool voiced(std::int32_t w) {
    return w >= 0;
}

// The release of the sounding note begins now.
void release_now(std::uint8_t* rdram, std::uint32_t k) {
    if (get8(rdram, k + ch::phase) < 4) {
        put8(rdram, k + ch::phase, 4);
        put8(rdram, k + ch::marker, 1);
        put32(rdram, k + ch::release_time, get32(rdram, k + ch::clock));
        put8(rdram, k + ch::release_level, get8(rdram, k + ch::level));
    }
}

// One item of a volume or pitch-bend stream at *pos: v0 the value; the countdown word is set.
std::uint32_t read_side_item(std::uint8_t* rdram, std::uint32_t k, std::uint32_t pos_field, std::uint32_t countdown) {
    std::uint32_t p = get32(rdram, k + pos_field);
    const std::uint32_t b = get8(rdram, p++);
    std::uint32_t value = b;
    if (b < 0x80u) {
        put16(rdram, k + countdown, 1);
    } else {
        value = b & 0x7Fu;
        put16(rdram, k + countdown, read_var(rdram, p) + 2);
    }
    put32(rdram, k + pos_field, p);
    return value;
}

// Steps a side stream once and again while its clock is due; `apply` takes each value read.
template <typename Apply>
void step_side_stream(std::uint8_t* rdram, std::uint32_t k, std::uint32_t pos_field, std::uint32_t countdown,
                      std::uint32_t clock_field, Apply apply) {
    const std::uint32_t clock = get32(rdram, k + ch::clock);
    for (std::uint32_t n = 0; n < max_steps_per_update; ++n) {
        const std::uint32_t left = (get16(rdram, k + countdown) - 1u) & 0xFFFFu;
        put16(rdram, k + countdown, left);
        put32(rdram, k + clock_field, get32(rdram, k + clock_field) + 0x100u);
        if (left == 0) {
            apply(read_side_item(rdram, k, pos_field, countdown));
        }
        if (!due(get32(rdram, k + clock_field), clock)) {
            break;
        }
    }
}

// True when the wave table at w, and the loop record and codebook it names, lie in guest memory:
// the synthesizer reads them as they are.
bool wave_usable(const std::uint8_t* rdram, std::uint32_t w) {
    if (!word_ok(w) || !in_guest(w, 0x14)) {
        return false;
    }
    const std::uint32_t loop = get32(rdram, w + wave::loop);
    if (loop != 0 && (!word_ok(loop) || !in_guest(loop, 0x30))) {
        return false;
    }
    if (get8(rdram, w + wave::type) != 0) {
        return true;
    }
    const std::uint32_t book = get32(rdram, w + wave::book);
    if (!word_ok(book) || !in_guest(book, 8)) {
        return false;
    }
    const std::uint32_t order = get32(rdram, book), predictors = get32(rdram, book + 4);
    return audio::book::fits(order, predictors) && in_guest(book + 8, 32u * order * predictors);
}

// True when wave w is compressed and its codebook is larger than the audio microcode holds.
bool book_too_large(const std::uint8_t* rdram, std::uint32_t w) {
    if (!word_ok(w) || !in_guest(w, 0x14) || get8(rdram, w + wave::type) != 0) {
        return false;
    }
    const std::uint32_t book = get32(rdram, w + wave::book);
    return word_ok(book) && in_guest(book, 8) && !audio::book::fits(get32(rdram, book), get32(rdram, book + 4));
}

// Reports a bank with a codebook the audio microcode cannot hold, once per bank (the first 64
// banks seen; later ones silently).
void report_book_once(const std::uint8_t* rdram, std::uint32_t bank, std::uint32_t w) {
    static std::mutex mutex;
    static std::array<std::uint32_t, 64> reported{};
    static std::size_t count = 0;
    std::lock_guard lock(mutex);
    if (std::find(reported.begin(), reported.begin() + static_cast<std::ptrdiff_t>(count), bank) !=
            reported.begin() + static_cast<std::ptrdiff_t>(count) ||
        count == reported.size()) {
        return;
    }
    reported[count++] = bank;
    const std::uint32_t book = get32(rdram, w + wave::book);
    std::fprintf(stderr,
                 "[tvn2] sound bank 0x%08X: a wave's codebook (order %u, %u predictors) is larger than the %u bytes "
                 "the audio microcode holds; its notes are not played\n",
                 bank, get32(rdram, book), get32(rdram, book + 4), audio::book::max_bytes);
}

// Elapsed envelope steps for the time difference t.
std::uint32_t steps(std::uint32_t t, std::uint32_t factor) {
    return ((t >> 8) * factor) >> 10;
}

} // namespace

std::uint32_t tvn2::sound::driver_updates() {
    return updates_run.load();
}

// The per-update handler, the driver's synthesizer callback (a0 not read): v0 = microseconds
// until the next call.
void func_80024700(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const std::uint32_t count = lw(rdram, ring_count);
    if (count != 0) {
        std::uint32_t read = lw(rdram, ring_read);
        for (std::uint32_t n = 0; n < count && read != lw(rdram, ring_write); ++n) {
            if (read >= count) {
                read = 0;
            }
            call(rdram, ctx, func_800245E8, lw(rdram, ring_entries) + ring_entry_size * read);
            read = read + 1 >= count ? 0 : read + 1;
            sw(rdram, ring_read, read);
        }
    }

    const std::uint32_t n = channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        const std::int32_t w = static_cast<std::int32_t>(i) - 4;
        if (get32(rdram, k + ch::position) == 0 || (get32(rdram, k + ch::flags) & flag_held) != 0) {
            continue;
        }
        if (voiced(w) && get32(rdram, k + ch::pending_wave) != 0) {
            call(rdram, ctx, func_80024F3C, k, u32(w));
        }
        put32(rdram, k + ch::clock, get32(rdram, k + ch::clock) + get16(rdram, k + ch::tempo));
        bool ended = false;
        if (get16(rdram, k + ch::duration) != hold_duration) {
            for (std::uint32_t e = 0; e < max_events_per_update; ++e) {
                if (!due(get32(rdram, k + ch::next_event), get32(rdram, k + ch::clock))) {
                    break;
                }
                call(rdram, ctx, func_800249F0, k, u32(w));
                if (get32(rdram, k + ch::position) == 0) {
                    ended = true;
                    break;
                }
            }
        }
        if (ended) {
            continue;
        }
        if (get32(rdram, k + ch::volume_stream) != 0 &&
            due(get32(rdram, k + ch::volume_clock), get32(rdram, k + ch::clock))) {
            call(rdram, ctx, func_80025608, k);
        }
        if (get32(rdram, k + ch::pitch_stream) != 0 &&
            due(get32(rdram, k + ch::pitch_clock), get32(rdram, k + ch::clock))) {
            call(rdram, ctx, func_800256CC, k);
        }
        const std::uint32_t fade = get32(rdram, k + ch::fade);
        if (fade != no_fade) {
            put32(rdram, k + ch::fade, fade - 1);
            if (fade - 1 == no_fade) {
                for (std::uint32_t f : {ch::volume_stream, ch::pitch_stream, ch::sequence, ch::table, ch::handle,
                                        ch::pending_wave, ch::position}) {
                    put32(rdram, k + f, 0);
                }
                if (get8(rdram, k + ch::voice_active) != 0) {
                    put8(rdram, k + ch::voice_active, 0);
                    if (voiced(w)) {
                        call(rdram, ctx, func_8002A920, voice_at(rdram, w));
                    }
                }
            }
        }
        if (voiced(w) && get8(rdram, k + ch::voice_active) != 0) {
            if (get8(rdram, k + ch::phase) != 0) {
                call(rdram, ctx, func_8002529C, k);
            }
            if (get8(rdram, k + ch::pan_speed) != 0 &&
                due(get32(rdram, k + ch::pan_clock), get32(rdram, k + ch::clock))) {
                call(rdram, ctx, func_80025494, k);
            }
            float pitch = getf(rdram, k + ch::pitch_offset);
            if (get8(rdram, k + ch::vibrato_period) != 0) {
                ctx->r4 = sign_extend32(k);
                func_800255A4(rdram, ctx);
                pitch += fpr_f32(ctx, 0);
            }
            if (get8(rdram, k + ch::trill_upper) != 0) {
                ctx->r4 = sign_extend32(k);
                func_8002554C(rdram, ctx);
                pitch += fpr_f32(ctx, 0);
            }
            if (get32(rdram, k + ch::pending_wave) == 0) {
                call(rdram, ctx, func_80025120, k, u32(w), bits_of(pitch));
                call(rdram, ctx, func_80024FB8, k, u32(w));
            }
        }
        put16(rdram, k + ch::note_age, (get32(rdram, k + ch::clock) - get32(rdram, k + ch::note_start)) >> 8);
    }
    updates_run.fetch_add(1);
    set_result32(ctx, lw(rdram, usec_per_update));
}

// Event read (a0 channel, a1 voice index): carries out the commands up to and including the next
// note event, or to the end of the stream, which frees the channel and silences its voice.
void func_800249F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const auto w = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x30);
    std::uint32_t p = get32(rdram, k + ch::position);
    for (std::uint32_t n = 0; p != 0; ++n) {
        const std::uint32_t b = get8(rdram, p);
        if (b < 0x80u) {
            break;
        }
        if (n >= max_commands_per_read) {
            p = 0; // a stream of commands that never reaches a note: ended
            break;
        }
        const std::uint32_t handler = lw(rdram, command_table + 4u * (b & 0x7Fu));
        // Called through a register.
        p = call(rdram, ctx, get_function(handler), k, p + 1);
        put32(rdram, k + ch::position, p);
    }
    if (p == 0) {
        put32(rdram, k + ch::position, 0);
        if (get8(rdram, k + ch::voice_active) != 0) {
            put8(rdram, k + ch::voice_active, 0);
            if (voiced(w)) {
                const std::uint32_t v = voice_at(rdram, w);
                call(rdram, ctx, func_8002A7E0, v, 0, lw(rdram, usec_per_update));
                call(rdram, ctx, func_8002A920, v);
            }
        }
        return;
    }

    // The note event.
    put32(rdram, k + ch::glide_start, get32(rdram, k + ch::glide_pitch));
    std::uint32_t note = get8(rdram, p++);
    if (get8(rdram, k + ch::velocity_bytes) != 0) {
        std::uint32_t v = get8(rdram, p++);
        if (v >= 0x80u) {
            v &= 0x7Fu;
            put8(rdram, k + ch::standing_velocity, v);
            put8(rdram, k + ch::velocity_bytes, 0);
        }
        if (note != rest_note) {
            put8(rdram, k + ch::velocity, v);
        }
    } else {
        put8(rdram, k + ch::velocity, get8(rdram, k + ch::standing_velocity));
    }
    std::uint32_t d = get16(rdram, k + ch::fixed_duration);
    if (d == 0 || get8(rdram, k + ch::own_duration) != 0) {
        put8(rdram, k + ch::own_duration, 0);
        d = read_var(rdram, p);
    }
    put16(rdram, k + ch::duration, d);
    put32(rdram, k + ch::position, p);
    const std::uint32_t start = get32(rdram, k + ch::next_event);
    put32(rdram, k + ch::note_start, start);
    put16(rdram, k + ch::note_age, 0);
    put8(rdram, k + ch::trill_offset, 0);
    put8(rdram, k + ch::trill_countdown, get8(rdram, k + ch::trill_main));
    put32(rdram, k + ch::next_event, start + d * 256u);

    const std::uint32_t sequence = get32(rdram, k + ch::sequence);
    if (sequence != 0 && get32(rdram, k + ch::note_map) == 0 &&
        get16(rdram, get32(rdram, sequence + seq::wave_map) + 2u * get16(rdram, k + ch::program)) == seq::no_wave) {
        note = rest_note;
    }
    if (!voiced(w)) {
        return; // channels 0 to 3 own no voice
    }
    if (note == rest_note) {
        release_now(rdram, k);
        return;
    }

    const std::uint32_t map = get32(rdram, k + ch::note_map);
    if (map != 0) {
        const std::uint32_t e = map + note_map_size * note;
        put16(rdram, k + ch::program, get16(rdram, e + 0));
        const std::uint32_t envelope = get16(rdram, e + 2);
        put8(rdram, k + ch::note_pan, get8(rdram, e + 4) >> 1);
        load_envelope(rdram, k, get32(rdram, sequence + seq::envelopes) + envelope_size * envelope,
                      ldf(rdram, d_envelope_map));
        note = get8(rdram, e + 5);
    }
    const std::uint32_t waves = sequence != 0 ? get32(rdram, sequence + seq::wave_map)
                                              : get32(rdram, get32(rdram, k + ch::table) + table::wave_map);
    const std::uint32_t x = get16(rdram, waves + 2u * get16(rdram, k + ch::program));
    const std::uint32_t b = get32(rdram, k + ch::bank);
    const std::uint32_t table = get32(rdram, get32(rdram, b + bank::waves) + 4u * x);
    if (b == 0 || x >= u32(std::max(gets32(rdram, b + bank::count), 0)) || !wave_usable(rdram, table)) {
        if (b != 0 && book_too_large(rdram, table)) {
            report_book_once(rdram, b, table);
        }
        release_now(rdram, k); // no such wave: the note is a rest
        return;
    }
    if (get8(rdram, k + ch::legato) == 0) {
        call(rdram, ctx, func_8002522C, k);
        if (get8(rdram, k + ch::pan_speed) != 0) {
            call(rdram, ctx, func_80025478, k);
        }
    }
    const std::uint32_t v = voice_at(rdram, w);
    if (get8(rdram, k + ch::tie) == 0) {
        put32(rdram, k + ch::pending_wave, table);
        if (get8(rdram, k + ch::voice_active) != 0 && get16(rdram, k + ch::volume_sent) != 0) {
            put16(rdram, k + ch::volume_sent, 0);
            call(rdram, ctx, func_8002A7E0, v, 0, lw(rdram, usec_per_update));
        } else {
            call(rdram, ctx, func_80024F3C, k, u32(w));
        }
    }
    const auto t = static_cast<std::int8_t>((1u - get8(rdram, k + ch::transpose_off)) * get8(rdram, k + ch::transpose));
    const float shift = getf(rdram, get32(rdram, b + bank::tuning) + 4u * x);
    putf(rdram, k + ch::note_pitch, (static_cast<float>(note) + shift) + static_cast<float>(t));
    const std::uint32_t stream_send = get8(rdram, k + ch::stream_send);
    if (stream_send != get8(rdram, k + ch::send_compared)) {
        put8(rdram, k + ch::send_compared, stream_send);
        const std::uint32_t own = get8(rdram, k + ch::sound_send);
        call(rdram, ctx, func_8002A620, v, ((((128u - own) * stream_send) >> 7) + own) & 0xFFu);
    }
}

// Voice start (a0 channel, a1 voice index): the pending wave starts on the channel's voice.
void func_80024F3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const auto w = static_cast<std::int32_t>(reg32(ctx->r5));
    if (!voiced(w)) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t v = voice_at(rdram, w);
    if (get8(rdram, k + ch::voice_active) != 0) {
        call(rdram, ctx, func_8002A920, v);
    }
    put8(rdram, k + ch::voice_active, 1);
    call(rdram, ctx, func_8002A890, v, get32(rdram, k + ch::pending_wave));
    put32(rdram, k + ch::pending_wave, 0);
}

// Volume and pan (a0 channel, a1 voice index), each sent only when it changed. The volume is
// expression x envelope x velocity x the sound's volume, clamped to 0..0x7FFF, scaled by the
// group volume and the fade.
void func_80024FB8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const auto w = static_cast<std::int32_t>(reg32(ctx->r5));
    if (!voiced(w)) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t v = voice_at(rdram, w);
    const std::uint32_t product = get8(rdram, k + ch::expression) * get8(rdram, k + ch::level) *
                                  get8(rdram, k + ch::velocity) * u32(gets16(rdram, k + ch::volume));
    // Shifted as a signed value: a negative volume is silence, not full volume.
    std::uint32_t volume = u32(std::clamp(s32(product) >> 13, 0, 0x7FFF));
    const std::uint32_t group = lhu(rdram, get32(rdram, k + ch::table) != 0 ? effect_volume : other_volume);
    volume = (volume * group) >> 15;
    const std::uint32_t fade = get32(rdram, k + ch::fade);
    if (fade != no_fade) {
        const std::uint32_t length = std::max<std::uint32_t>(get32(rdram, k + ch::fade_length), 1);
        volume = static_cast<std::uint32_t>((static_cast<std::uint64_t>(fade) * volume) & 0xFFFFFFFFu) / length;
    }
    if (volume != get16(rdram, k + ch::volume_sent)) {
        put16(rdram, k + ch::volume_sent, volume);
        call(rdram, ctx, func_8002A7E0, v, u32(static_cast<std::int16_t>(volume)), lw(rdram, usec_per_update));
    }
    const std::uint32_t pan =
        (u32(gets16(rdram, k + ch::pan_scale) * static_cast<std::int32_t>(get8(rdram, k + ch::note_pan))) >> 7) & 0x7Fu;
    if (pan != get8(rdram, k + ch::pan_sent)) {
        put8(rdram, k + ch::pan_sent, pan);
        call(rdram, ctx, func_8002A6C0, v, lw(rdram, mono_flag) != 0 ? 64u : pan);
    }
}

// Pitch (a0 channel, a1 voice index, a2 pitch offset in semitones as float bits): glide, bend and
// offset on the note pitch, sent as a ratio when it changed. A ratio above the highest silences
// the note and sends 2.0.
void func_80025120(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const auto w = static_cast<std::int32_t>(reg32(ctx->r5));
    const float offset = f32_from_bits(reg32(ctx->r6));
    if (!voiced(w)) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    float pitch = getf(rdram, k + ch::note_pitch);
    const std::uint32_t g = get8(rdram, k + ch::glide_time);
    if (g != 0) {
        const std::uint32_t age = get16(rdram, k + ch::note_age);
        float glide = pitch;
        if (g >= age) {
            const float from = getf(rdram, k + ch::glide_start);
            glide = ((pitch - from) / static_cast<float>(g)) * static_cast<float>(age) + from;
        }
        putf(rdram, k + ch::glide_pitch, glide);
        pitch = glide;
    }
    const float total = (offset + getf(rdram, k + ch::bend)) + pitch;
    if (total == getf(rdram, k + ch::pitch_sent)) {
        return;
    }
    putf(rdram, k + ch::pitch_sent, total);
    float ratio = call_f12(rdram, ctx, func_800257E0, static_cast<float>(ldf(rdram, d_pitch_factor) * total));
    if (!(ratio <= ldf(rdram, d_highest_ratio))) { // a NaN from a bank's tunings too
        ratio = 2.0f;
        put8(rdram, k + ch::velocity, 0);
    }
    call(rdram, ctx, func_8002A750, voice_at(rdram, w), bits_of(ratio));
}

// Envelope start (a0 channel): the release time of the note just read, and the attack.
void func_8002522C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t start = get32(rdram, k + ch::note_start);
    std::uint32_t release;
    if (get16(rdram, k + ch::duration) == hold_duration) {
        release = start + 0x7FFFFFFFu;
    } else if (get16(rdram, k + ch::gate) != 0) {
        release = start + get16(rdram, k + ch::gate) * 256u;
    } else {
        release = get32(rdram, k + ch::next_event) - get16(rdram, k + ch::release_lead) * 256u;
    }
    put32(rdram, k + ch::release_time, release);
    put8(rdram, k + ch::phase, 1);
    put8(rdram, k + ch::level, get8(rdram, k + ch::start_level));
    put8(rdram, k + ch::marker, get8(rdram, k + ch::step_length));
}

// Envelope step (a0 channel): the release when its time is due, then the level of the phase.
void func_8002529C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t clock = get32(rdram, k + ch::clock);
    if (due(get32(rdram, k + ch::release_time), clock) && get8(rdram, k + ch::phase) < 4) {
        put8(rdram, k + ch::phase, 4);
        put8(rdram, k + ch::marker, 1);
        put8(rdram, k + ch::release_level, get8(rdram, k + ch::level));
    }
    put8(rdram, k + ch::marker, get8(rdram, k + ch::step_length));
    const std::uint32_t factor = get32(rdram, k + ch::step_factor);
    const std::uint32_t since = clock - get32(rdram, k + ch::note_start);
    switch (get8(rdram, k + ch::phase)) {
    case 1: {
        const std::uint32_t e = steps(since, factor);
        if (e >= get8(rdram, k + ch::attack_steps)) {
            put8(rdram, k + ch::level, get8(rdram, k + ch::peak_level));
            put8(rdram, k + ch::phase, 2);
        } else {
            const float slope = getf(rdram, k + ch::attack_slope);
            put8(rdram, k + ch::level,
                 u32(trunc_s32(slope * static_cast<float>(e)) + get8(rdram, k + ch::start_level)));
        }
        break;
    }
    case 2: {
        const std::uint32_t e = (((since >> 8) - get8(rdram, k + ch::attack_steps)) * factor) >> 10;
        if (e >= get8(rdram, k + ch::decay_steps)) {
            put8(rdram, k + ch::level, get8(rdram, k + ch::sustain_level));
            put8(rdram, k + ch::phase, 3);
        } else {
            const float slope = getf(rdram, k + ch::decay_slope);
            put8(rdram, k + ch::level, u32(trunc_s32(slope * static_cast<float>(e)) + get8(rdram, k + ch::peak_level)));
        }
        break;
    }
    case 4: {
        const std::uint32_t e = steps(clock - get32(rdram, k + ch::release_time), factor);
        if (e < get8(rdram, k + ch::release_steps)) {
            const std::int32_t from = get8(rdram, k + ch::release_level);
            const float part = getf(rdram, k + ch::release_slope) * static_cast<float>(e);
            put8(rdram, k + ch::level, u32(from - trunc_s32(static_cast<float>(from) * part)));
        } else {
            put8(rdram, k + ch::level, 0);
            put8(rdram, k + ch::phase, 5);
        }
        break;
    }
    default: break;
    }
}

// Auto-pan start (a0 channel): from the note's start, falling when the pan is 64 or more.
void func_80025478(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    put8(rdram, k + ch::pan_fraction, 0);
    put32(rdram, k + ch::pan_clock, get32(rdram, k + ch::note_start));
    put8(rdram, k + ch::pan_direction, get8(rdram, k + ch::note_pan) & 0x40u);
}

// Auto-pan step (a0 channel): once, and again while its clock is due; the pan bounces between
// 0 and 127.
void func_80025494(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t clock = get32(rdram, k + ch::clock);
    const std::uint32_t speed = get8(rdram, k + ch::pan_speed);
    for (std::uint32_t n = 0; n < max_steps_per_update; ++n) {
        put32(rdram, k + ch::pan_clock, get32(rdram, k + ch::pan_clock) + 0x100u);
        const std::uint32_t a = get8(rdram, k + ch::pan_fraction) + speed;
        if (a < 64) {
            put8(rdram, k + ch::pan_fraction, a);
        } else {
            put8(rdram, k + ch::pan_fraction, a & 63u);
            const std::uint32_t step = a >> 6;
            std::uint32_t pan = get8(rdram, k + ch::note_pan);
            if (get8(rdram, k + ch::pan_direction) == 0) {
                pan = (pan + step) & 0xFFu;
                if ((pan & 0x80u) != 0) {
                    pan = 127;
                    put8(rdram, k + ch::pan_direction, 1);
                }
            } else {
                pan = (pan - step) & 0xFFu;
                if (pan == 0 || (pan & 0x80u) != 0) {
                    pan = 0;
                    put8(rdram, k + ch::pan_direction, 0);
                }
            }
            put8(rdram, k + ch::note_pan, pan);
        }
        if (!due(get32(rdram, k + ch::pan_clock), clock)) {
            break;
        }
    }
}

// Trill (a0 channel): f0 = the offset now applied, switching between the interval and 0 when
// the countdown (in updates) runs out.
void func_8002554C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::uint32_t left = (get8(rdram, k + ch::trill_countdown) - 1u) & 0xFFu;
    put8(rdram, k + ch::trill_countdown, left);
    if (left == 0) {
        if (get8(rdram, k + ch::trill_offset) == 0) {
            put8(rdram, k + ch::trill_offset, get8(rdram, k + ch::trill_interval));
            put8(rdram, k + ch::trill_countdown, get8(rdram, k + ch::trill_upper));
        } else {
            put8(rdram, k + ch::trill_offset, 0);
            put8(rdram, k + ch::trill_countdown, get8(rdram, k + ch::trill_main));
        }
    }
    set_fpr_f32(ctx, 0, static_cast<float>(static_cast<std::int8_t>(get8(rdram, k + ch::trill_offset))));
}

// Vibrato (a0 channel): f0 = depth x sin(rate x time since the delay), 0 during the delay.
void func_800255A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::int32_t d =
        static_cast<std::int32_t>(get16(rdram, k + ch::note_age)) - get8(rdram, k + ch::vibrato_delay);
    if (d <= 0) {
        set_fpr_f32(ctx, 0, 0.0f);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const float x = getf(rdram, k + ch::vibrato_rate) * static_cast<float>(d);
    const float offset = getf(rdram, k + ch::vibrato_depth) * call_f12(rdram, ctx, func_80032080, x);
    putf(rdram, k + ch::vibrato_last, offset);
    set_fpr_f32(ctx, 0, offset);
}

// Volume stream (a0 channel): steps it once and again while its clock is due; each value read
// becomes the expression.
void func_80025608(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    step_side_stream(rdram, k, ch::volume_stream, ch::volume_countdown, ch::volume_clock,
                     [&](std::uint32_t v) { put8(rdram, k + ch::expression, v); });
}

// Pitch-bend stream (a0 channel): as the volume stream; each value less the bend centre is the
// bend value, times the range the bend.
void func_800256CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    step_side_stream(rdram, k, ch::pitch_stream, ch::pitch_countdown, ch::pitch_clock, [&](std::uint32_t v) {
        const auto value = static_cast<float>(static_cast<double>(v) - ldf(rdram, d_bend_centre));
        putf(rdram, k + ch::bend_value, value);
        putf(rdram, k + ch::bend, getf(rdram, k + ch::bend_range) * value);
    });
}

// Exponential (f12 x): f0 = e^x by a polynomial above 0 and the reciprocal of one below; 1 at 0.
void func_800257E0(std::uint8_t* rdram, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12);
    if (x == 0.0f) {
        set_fpr_f32(ctx, 0, 1.0f);
        return;
    }
    const float y = x > 0.0f ? x : -x;
    const std::uint32_t* c = x > 0.0f ? d_exp_above : d_exp_below;
    float power = y;
    double sum = ldf(rdram, c[0]);
    for (int i = 1; i <= 6; ++i) {
        sum = sum + ldf(rdram, c[i]) * static_cast<double>(power);
        power = power * y;
    }
    const double result = x > 0.0f ? sum : ldf(rdram, c[0]) / sum;
    set_fpr_f32(ctx, 0, static_cast<float>(result));
}

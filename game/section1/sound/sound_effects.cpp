// Main segment: the glue between the game's events and the sound driver. Sound-effect requests
// with remapped ids, one handle per sound id so that a sound is not stacked on itself, event
// codes mapped to sounds and rumble patterns, sounds whose volume falls with a participant's
// distance from the listener, and the music state machine that starts, fades or defers the
// music track of the current screen once a frame.
//
// The tables read here come with the ROM image. A sound id outside the per-id handle array is
// never started by the event routines, so no handle is written past the array.
#include "tvn2/sound_effects.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sdk_math.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::sfx;

namespace {

std::uint32_t sext(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Starts sound `id` at `volume`, pan 128, a3 0 and the fifth argument -1; v0 = the handle.
std::uint32_t start_sound(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::uint32_t volume) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, 0xFFFFFFFFu);
    return call(rdram, ctx, func_80003964, id, volume, 128, 0);
}

bool playing(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t handle) {
    return call(rdram, ctx, func_800039F4, handle) != 0;
}

void clear_id_handles(std::uint8_t* rdram) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(id_handles), 0, id_count * 4u);
}

// The looped sound 51 starts when none is running, and the per-id handles are forgotten.
void rearm_looped_sound(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, looped_handle) != 0) {
        return;
    }
    sw(rdram, looped_handle, call(rdram, ctx, func_80003944, looped_sound));
    clear_id_handles(rdram);
}

} // namespace

// Sound effect (a0 request id; 1025..1052 are remapped): v0 = the handle, 0 for an id above 226.
void func_80015DC0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = reg32(ctx->r4) & 0xFFFFu;
    std::int32_t id = static_cast<std::int16_t>(request);
    if (request >= remap_first && request <= remap_last) {
        id = lh(rdram, remap_table + 2u * (request - remap_first));
    }
    if (static_cast<std::uint32_t>(id) >= id_count) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t h = start_sound(rdram, ctx, sext(id), 128);
    call(rdram, ctx, func_80024180, h, 0);
    set_result32(ctx, h);
}

// Stops handle a0 with a fade of 2 while it plays.
void func_80015E54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (playing(rdram, ctx, h)) {
        call(rdram, ctx, func_80023EA8, h, 2);
    }
}

// Stops every sound effect with a fade of 4.
void func_80015E8C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80023D5C, 1, 4);
}

// Event sound (a0 event code, s16): a code of 0 or less re-arms the looped sound and forgets the
// per-id handles; others start their table's sound unless it still plays. The ring sound 45 runs
// at most once per hold and keeps up to three instances.
void func_80015EAC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = static_cast<std::int16_t>(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (code <= 0) {
        rearm_looped_sound(rdram, ctx);
        return;
    }
    const std::int32_t s = lh(rdram, event_sounds + 2u * static_cast<std::uint32_t>(code));
    if (s < 0) {
        return;
    }
    if (static_cast<std::uint32_t>(s) == ring_sound) {
        if (static_cast<std::int32_t>(lw(rdram, ring_hold)) >= 0) {
            return;
        }
        const std::uint32_t h = start_sound(rdram, ctx, ring_sound, 128);
        sw(rdram, ring_hold, 20);
        const std::uint32_t k = lhu(rdram, ring_index) % 3u;
        sw(rdram, ring_handles + 4u * k, h);
        sh(rdram, ring_index, static_cast<std::uint16_t>((k + 1) % 3u));
        return;
    }
    if (static_cast<std::uint32_t>(s) >= id_count) {
        return;
    }
    const std::uint32_t slot = id_handles + 4u * static_cast<std::uint32_t>(s);
    if (playing(rdram, ctx, lw(rdram, slot))) {
        return;
    }
    sw(rdram, slot, start_sound(rdram, ctx, sext(s), 128));
}

// Stops the looped sound with a fade of 30 and forgets it.
void func_8001600C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = lw(rdram, looped_handle);
    if (h != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80023EA8, h, 30);
        sw(rdram, looped_handle, 0);
    }
}

// Volume of the looped sound (a0, s16).
void func_8001603C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = lw(rdram, looped_handle);
    if (h != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80023FB4, h, sext(static_cast<std::int16_t>(reg32(ctx->r4))));
    }
}

// Positional sound (a0 participant, a1 sound id below 256, or event code + 256): an event code
// may request a rumble pattern and kick the arena, and is mapped by the participant's position;
// the volume falls with the distance from the listener, between 0 and 128.
void func_8001606C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t m = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::int32_t a1 = static_cast<std::int16_t>(reg32(ctx->r5));
    const std::uint32_t mu = static_cast<std::uint32_t>(m);
    StackFrame frame(ctx, 0x40);
    set_result32(ctx, 0);
    std::int32_t id = a1;
    if (a1 >= 256) {
        std::uint32_t r = static_cast<std::uint32_t>(a1 - 256) & 0xFFFFu;
        const std::uint32_t pattern = lbu(rdram, rumble_patterns + r);
        if (pattern != 0 && lbu(rdram, tvn2::play::match::pad_controlled + mu) != 0) {
            const auto port = static_cast<std::int8_t>(lw(rdram, tvn2::play::slot_controllers + 4u * mu) - 1u);
            call(rdram, ctx, func_8001743C, sext(port),
                 sext(static_cast<std::int8_t>(lbu(rdram, pattern_pulses + pattern))),
                 sext(static_cast<std::int8_t>(lbu(rdram, pattern_on + pattern))),
                 sext(static_cast<std::int8_t>(lbu(rdram, pattern_off + pattern))));
        }
        const double height = lwf(rdram, tvn2::sfx::model_records + model_stride * mu);
        const double x = lwf(rdram, model_x + model_stride * mu);
        const double z = lwf(rdram, model_z + model_stride * mu);
        const double half = ldf(rdram, d_half_width);
        const bool inner = height >= ldf(rdram, d_height) || (std::abs(x) < half && std::abs(z) < half);
        if (inner) {
            if (r >= 24 && r <= 29) {
                call(rdram, ctx, func_8001D280, r - 24);
            }
        } else if (r == 6 || r == 13) {
            r = 0;
        } else if (r >= 24 && r <= 27) {
            r = 8;
        } else if (r == 28 || r == 29) {
            r = 9;
        }
        if (r >= 45 && r <= 63) {
            call(rdram, ctx, func_80015EAC, r);
            r = 0;
        }
        id = lh(rdram, event_sounds + 2u * r);
        if ((r == 33 || r == 34) && id >= 0 && static_cast<std::uint32_t>(id) < id_count &&
            playing(rdram, ctx, lw(rdram, id_handles + 4u * static_cast<std::uint32_t>(id)))) {
            id = -1;
        }
    }
    if (id < 0) {
        return;
    }
    const std::uint32_t point = frame.at(0x20);
    call(rdram, ctx, func_8000E560, point, point + 4, point + 8);
    const float dx = lwf(rdram, point) - lwf(rdram, model_x + model_stride * mu);
    const float dz = lwf(rdram, point + 8) + lwf(rdram, model_z + model_stride * mu);
    const double d = call_f12(rdram, ctx, func_80030A80, dx * dx + dz * dz);
    const double curve =
        ldf(rdram, d_curve_68) * (ldf(rdram, d_curve_60) - ldf(rdram, d_curve_58) * (d - ldf(rdram, d_curve_50)));
    // Held to 128 from above only: a distant participant's volume goes below 0, which the
    // driver's volume step takes as silence.
    const std::int32_t v = std::min<std::int32_t>(static_cast<std::int16_t>(trunc_s32(curve) + 48), 128);
    if (static_cast<std::uint32_t>(id) >= id_count) {
        return;
    }
    const auto volume = static_cast<std::uint32_t>(v);
    sw(rdram, id_handles + 4u * static_cast<std::uint32_t>(id), start_sound(rdram, ctx, sext(id), volume));
    // The slot's first-use byte doubles as the counter of the extra sound.
    if (id == 33 && static_cast<std::int8_t>(lbu(rdram, slot_first_use_bytes + mu)) < 20) {
        sw(rdram, id_handles + 4u * 217u, start_sound(rdram, ctx, 217, volume));
    }
    if (id == 35) {
        sw(rdram, id_handles + 4u * 215u, start_sound(rdram, ctx, 215, volume));
    }
}

// Music state machine, once a frame (a0 request 0..31, a1 fade frames, a2 enable byte): a new
// request fades the playing track out (at least 2 frames) and starts its own track once the old
// one has ended; a sequence file waits out a hold of 15 frames first.
void func_800164FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    const std::int32_t a1 = static_cast<std::int16_t>(reg32(ctx->r5));
    const std::uint32_t a2 = reg32(ctx->r6);
    StackFrame frame(ctx, 0x40);
    const auto hold = [&] { return lh(rdram, music_hold); };
    if (hold() >= 0) {
        sh(rdram, music_hold, static_cast<std::uint16_t>(hold() - 1));
    }
    if ((a0 & 0xFFE0u) != 0) {
        set_result32(ctx, a2 << 24);
        return;
    }
    const std::uint32_t request = (a2 & 0xFFu) == 0 ? 0u : a0;
    const std::int32_t fade = a1 < 2 ? 2 : a1;
    const std::uint32_t r = request & 0x1Fu;
    if (static_cast<std::int32_t>(r) != lh(rdram, music_request)) {
        if (call(rdram, ctx, func_80003B9C) != 0) {
            sh(rdram, music_request, 0xFFFF);
            sh(rdram, music_hold, 15);
            call(rdram, ctx, func_80003A64, sext(fade));
        } else {
            sh(rdram, music_request, static_cast<std::uint16_t>(r));
            const std::int32_t t = lh(rdram, music_tracks + 2u * r);
            const std::int32_t volume = lh(rdram, music_volumes + 2u * r);
            if (t >= 0 && t < static_cast<std::int32_t>(first_sequence_file)) {
                set_stack_arg(rdram, ctx, 4, 0xFFFFFFFFu);
                call(rdram, ctx, func_80003AE8, sext(t), sext(volume), 128, 0);
            } else if (t >= static_cast<std::int32_t>(first_sequence_file)) {
                if (hold() < 0) {
                    sw(rdram, sequence_buffer_word, sequence_buffer);
                    call(rdram, ctx, func_80003E88, frame.at(0x20), static_cast<std::uint32_t>(t), sequence_buffer);
                    call(rdram, ctx, func_80003A14, sequence_buffer);
                    std::int32_t v = volume;
                    if (v == -1) {
                        v = lh(rdram, default_volumes + 2u * lbu(rdram, default_volume_index));
                    }
                    call(rdram, ctx, func_80003C34, sext(v));
                } else {
                    sh(rdram, music_request, 0);
                }
            }
        }
    }
    if (static_cast<std::int32_t>(lw(rdram, ring_hold)) >= 0) {
        sw(rdram, ring_hold, lw(rdram, ring_hold) - 1);
    }
    set_result32(ctx, 0);
}

// Main segment: the pull routines of the standard synthesizer's voice filters: the sample
// loader (compressed or raw 16-bit samples through the sample DMA routine, with loops), the
// resampler, and the envelope mixer that applies the queued updates at their sample times and
// writes the voice into the main and auxiliary buffers. Their commands take the standard
// synthesizer's layouts, which the native audio microcode does not serve.
#include "audio_std_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;
using namespace tvn2::audio::std_detail;

namespace {

// A sample loader pull with no samples asked for or no wave set loads nothing: v0 = the command
// pointer as it came, and true.
bool loader_idle(const std::uint8_t* rdram, GuestContext* ctx, std::uint32_t l, std::int32_t c, std::uint32_t p) {
    // Both tests come before the wave record is read, since its address is field wave of l and 0
    // there means that there is no record to read.
    if (c != 0 && lw(rdram, l + loader::wave) != 0) {
        return false;
    }
    set_result32(ctx, p);
    return true;
}

} // namespace

// ADPCM sample loader pull (a0 SampleLoader, a1 position halfword, a2 count, a3 offset, sp+16
// commands).
void func_8002D060(std::uint8_t* rdram, GuestContext* ctx) {
    auto [l, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x30);
    if (loader_idle(rdram, ctx, l, c, cmds.p)) {
        return;
    }
    const std::uint32_t table = lw(rdram, l + loader::wave);
    // The coefficient book goes into the list ahead of the decode commands that follow, and this
    // is repeated on each pull that loads something.
    cmds.put(0x0B000000u | lw(rdram, l + loader::book_size),
             physical(lw(rdram, table + wave::book) + book::coefficients));
    const std::uint32_t loop_start = lw(rdram, l + loader::loop_start);
    const std::uint32_t loop_end = lw(rdram, l + loader::loop_end);
    const std::int32_t position = s32(lw(rdram, l + loader::position));
    std::int32_t used = s32(lw(rdram, l + loader::used));
    const std::uint32_t first = lw(rdram, l + loader::first);
    // The loop branch is taken when this pull would run past loop_end and repeats remain. A pull
    // that ends exactly on loop_end takes the straight branch, and the next one wraps. A
    // loop_count of 0 plays on towards the wave's end.
    const bool looping = loop_end < u32(c + position) && lw(rdram, l + loader::loop_count) != 0;
    const std::int32_t n = looping ? s32(loop_end) - position : c;
    // A frame is 9 bytes and yields 16 samples, and used is how many samples of the last decoded
    // frame earlier pulls consumed. The rest needs no new data. With c = 184 and used = 4, left is
    // 12, t is 172, f is 11 frames and bytes is 99. A used of 0 means that no partly consumed
    // frame is left over.
    const std::int32_t left = used != 0 ? 16 - used : 0;
    std::int32_t t = std::max(0, n - left);
    std::int32_t f = (t + 15) >> 4;
    std::int32_t bytes = 9 * f;
    const std::uint32_t start = lw(rdram, table + wave::base);
    std::uint32_t pos = lhu(rdram, pos_addr);

    if (looping) {
        // This decodes the run up to loop_end. first was read before this call because the chunk
        // routine clears the field; the loop passes below read it afresh.
        adpcm_chunk(rdram, ctx, cmds, l, t, bytes, pos, 0, first);
        // The output starts with the frame held over from the previous chunk, so pos has to step
        // over the samples of it that were already consumed. The old used is needed here, before
        // the next line replaces it with the loop's value.
        pos += advance_of(used);
        used = s32(loop_start & 15u);
        // The frame that holds loop_start comes from the saved loop state, so reading resumes one
        // frame later. With loop_start = 100, used becomes 4, the frame is number 6 and
        // rom_position is start + 63.
        sw(rdram, l + loader::rom_position, start + 9u * ((loop_start >> 4) + 1u));
        sw(rdram, l + loader::position, loop_start);
        std::uint32_t b = pos;
        std::int32_t big_n = n;
        std::int32_t big_f = f;
        // Each pass adds one run of the loop directly behind the samples so far, until the request
        // is met. An empty loop (loop_end equal to loop_start) gives runs of 0 samples and would
        // not shrink c, so max_walk bounds the passes.
        for (std::uint32_t runs = 0; c > big_n && runs < max_walk; ++runs) {
            c -= big_n;
            const std::int32_t count = s32(lw(rdram, l + loader::loop_count));
            // A count of -1 is left as it is and so repeats without end; other nonzero counts go
            // down by one per wrap.
            if (count != 0 && count != -1) {
                sw(rdram, l + loader::loop_count, u32(count - 1));
            }
            // A chunk begins with a whole held-over frame, whose first used samples lie before
            // loop_start. It is therefore decoded to a 32-byte aligned scratch position, and the
            // wanted part is then moved to dest, where the previous run ended.
            const std::uint32_t scratch = (b + 32u + 32u * u32(big_f)) & ~31u;
            const std::uint32_t dest = b + u32(2 * big_n);
            big_n = s32(std::min(u32(c), loop_end - loop_start));
            // The loop state's frame already supplies 16 - used samples. For a run of 50 with used
            // = 4, t is 38, which takes 3 new frames.
            t = std::max(0, big_n - 16 + used);
            big_f = (t + 15) >> 4;
            // Bit 2 makes the chunk routine put the loop state's address into the list before
            // decoding.
            adpcm_chunk(rdram, ctx, cmds, l, t, 9 * big_f, scratch, 0, lw(rdram, l + loader::first) | 2u);
            cmds.move(scratch + u32(2 * used), dest, u32(2 * big_n));
            b = dest;
        }
        // c is now the length of the last run, and the position field was set to loop_start above,
        // so the sum is the place within the loop. used and rom_position likewise count the last
        // pass alone, since the passes in between all begin again at the loop's start.
        sw(rdram, l + loader::position, lw(rdram, l + loader::position) + u32(c));
        sw(rdram, l + loader::used, u32((used + c) & 15));
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(9 * big_f));
    } else {
        const std::int32_t nn = 16 * f;
        // This counts how many of the wanted bytes lie beyond the wave's end. The sum is taken in
        // 64 bits so that it can't wrap, and the clamp keeps the result between none and all of
        // the bytes.
        const std::int64_t over64 = static_cast<std::int64_t>(lw(rdram, l + loader::rom_position)) + bytes -
                                    (static_cast<std::int64_t>(start) + lw(rdram, table + wave::length));
        const std::int32_t overflow = static_cast<std::int32_t>(std::clamp<std::int64_t>(over64, 0, bytes));
        // Missing bytes turn into whole frames of silence. If 27 of 99 bytes lie past the end,
        // that is 3 frames, so z is 48 and 128 new samples are decoded.
        const std::int32_t z = std::min(overflow / 9 * 16, nn + left);
        bytes -= overflow;
        bool decoded = false;
        // When the silence, rounded down to whole frames, covers the request, nothing is decoded;
        // pos and the position field then stay where they are.
        if ((z & ~15) < c) {
            adpcm_chunk(rdram, ctx, cmds, l, nn - z, bytes, pos, 0, first);
            pos += advance_of(used);
            sw(rdram, l + loader::position, u32(position + c));
            // With used = 4 and c = 184 this gives 12: the last frame decoded has 4 samples left
            // for the next pull.
            sw(rdram, l + loader::used, u32((used + c) & 15));
            decoded = true;
        } else {
            sw(rdram, l + loader::used, 0);
        }
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(9 * f));
        // Silence fills the place of the missing samples, behind the real ones if there are any.
        // With left = 12, nn = 176 and z = 48, it starts 280 bytes after pos and runs for 96. used
        // goes back to 0 because no partial frame carries over past the end.
        if (z != 0) {
            sw(rdram, l + loader::used, 0);
            cmds.clear(pos + (decoded ? u32(2 * (left + nn - z)) : 0u), u32(2 * z));
        }
    }
    // The caller passed in a buffer position and gets back where the first wanted sample lies, so
    // it has to read the halfword again after the pull.
    sh(rdram, pos_addr, static_cast<std::uint16_t>(pos));
    set_result32(ctx, cmds.p);
}

// Raw 16-bit sample loader pull (arguments as the ADPCM pull).
void func_8002D4A4(std::uint8_t* rdram, GuestContext* ctx) {
    auto [l, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x30);
    if (loader_idle(rdram, ctx, l, c, cmds.p)) {
        return;
    }
    const std::uint32_t table = lw(rdram, l + loader::wave);
    const std::uint32_t start = lw(rdram, table + wave::base);
    const std::uint32_t loop_start = lw(rdram, l + loader::loop_start);
    const std::uint32_t loop_end = lw(rdram, l + loader::loop_end);
    const std::int32_t position = s32(lw(rdram, l + loader::position));
    std::uint32_t pos = lhu(rdram, pos_addr);
    const bool looping = loop_end < u32(c + position) && lw(rdram, l + loader::loop_count) != 0;
    if (looping) {
        std::int32_t n = s32(loop_end) - position;
        // With nothing left before loop_end there is no first run to load, and the first loop pass
        // starts right at pos.
        if (n > 0) {
            const std::uint32_t addr = fetch(rdram, ctx, l, u32(2 * n));
            // The load starts at the 8-byte boundary below the data, so a extra bytes come first.
            // For an address ending in 6 the load begins 6 bytes early and pos moves up by 6, onto
            // the first real sample.
            const std::uint32_t a = addr & 7u;
            cmds.set_buffers(pos, 0, round_past8(u32(2 * n) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            pos += a;
        }
        // Each wrap fetches from the loop's start. Unlike compressed data, raw samples need no
        // saved state, and the byte offset is simply twice the sample number.
        sw(rdram, l + loader::position, loop_start);
        sw(rdram, l + loader::rom_position, start + 2u * loop_start);
        std::uint32_t o = pos;
        // The runs are laid end to end, with o moving on by the length of the previous run.
        // max_walk stops the loop if its runs are empty and c no longer shrinks.
        for (std::uint32_t runs = 0; n < c && runs < max_walk; ++runs) {
            o += u32(2 * n);
            const std::int32_t count = s32(lw(rdram, l + loader::loop_count));
            if (count != 0 && count != -1) {
                sw(rdram, l + loader::loop_count, u32(count - 1));
            }
            c -= n;
            n = s32(std::min(u32(c), loop_end - loop_start));
            const std::uint32_t addr = fetch(rdram, ctx, l, u32(2 * n));
            const std::uint32_t a = addr & 7u;
            // The previous run can end at an odd multiple of 2, so the load goes to the next
            // multiple of 8 and the samples are then moved back to o. With o = 0x0C and a = 6, g
            // is 4: the load goes to 0x10, the samples start at 0x16, and the move takes them to
            // 0x0C.
            const std::uint32_t g = (o & 7u) != 0 ? 8u - (o & 7u) : 0u;
            cmds.set_buffers(o + g, 0, round_past8(u32(2 * n) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            if (g != 0 || a != 0) {
                cmds.move(o + g + a, o, u32(2 * n));
            }
        }
        // c is what the last run supplied, and both fields were set to the loop's start before the
        // passes, so one addition gives the place to resume.
        sw(rdram, l + loader::position, lw(rdram, l + loader::position) + u32(c));
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(2 * c));
    } else {
        const std::int32_t bytes = 2 * c;
        const std::int64_t over64 = static_cast<std::int64_t>(lw(rdram, l + loader::rom_position)) + bytes -
                                    (static_cast<std::int64_t>(start) + lw(rdram, table + wave::length));
        std::int32_t overflow = static_cast<std::int32_t>(std::max<std::int64_t>(over64, 0));
        // When the whole request lies past the end, nothing is fetched: rom_position still moves
        // on, the position field doesn't, and the clear below fills the full length.
        if (overflow >= bytes) {
            overflow = bytes;
            sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(bytes));
        } else {
            const std::uint32_t addr = fetch(rdram, ctx, l, u32(bytes - overflow));
            const std::uint32_t a = addr & 7u;
            cmds.set_buffers(pos, 0, round_past8(u32(bytes - overflow) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            pos += a;
            sw(rdram, l + loader::position, u32(position + c));
            sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(2 * c));
        }
        // The clear has to follow the load, whose rounded length can reach beyond the last real
        // sample. With c = 100 and 50 bytes past the end, 150 bytes are loaded and 50 are cleared
        // from pos + 150.
        if (overflow != 0) {
            cmds.clear(pos + u32(std::max(0, 2 * c - overflow)), u32(overflow));
        }
    }
    sh(rdram, pos_addr, static_cast<std::uint16_t>(pos));
    set_result32(ctx, cmds.p);
}

// ADPCM chunk (a0 commands, a1 SampleLoader, a2 samples, a3 bytes, sp+16 output position,
// sp+20 input position, sp+24 flags): v0 = the new pointer.
void func_8002D9EC(std::uint8_t* rdram, GuestContext* ctx) {
    Cmds cmds{rdram, reg32(ctx->r4)};
    const std::uint32_t l = reg32(ctx->r5);
    const std::int32_t samples = s32(reg32(ctx->r6));
    std::int32_t b = s32(reg32(ctx->r7));
    // The stack arguments are offsets from the stack pointer at entry, so they are read before the
    // frame is opened. Both positions are cut to 16 bits.
    const std::uint32_t out = arg(rdram, ctx, 4) & 0xFFFFu;
    const std::uint32_t in = arg(rdram, ctx, 5) & 0xFFFFu;
    const std::uint32_t flags = arg(rdram, ctx, 6);
    StackFrame frame(ctx, 0x20);
    std::uint32_t a = 0;
    // b is 0 when the held-over frame covers the request. Nothing is fetched then, but the decode
    // command below still goes out, with a count of 0.
    if (b > 0) {
        const std::uint32_t d = fetch(rdram, ctx, l, u32(b));
        // The load has to start on an 8-byte boundary, so it begins a bytes early and is that much
        // longer, and the decoder's input skips them. For an address ending in 3 and b = 99, the
        // length before rounding is 102 and decoding reads from in + 3.
        a = d & 7u;
        b += s32(a);
        cmds.set_buffers(in, 0, round_past8(u32(b)));
        cmds.put(0x04000000u, (d - a) & 0x1FFFFFFFu);
    }
    // The loop state's address has to be in the list before the decode command that uses it.
    if ((flags & 2u) != 0) {
        cmds.put(0x0F000000u, physical(lw(rdram, l + loader::loop_state)));
    }
    cmds.set_buffers(in + a, out, u32(2 * samples));
    cmds.put(0x01000000u | ((flags & 0xFFu) << 16), physical(lw(rdram, l + loader::decoder_state)));
    // Later chunks then carry on from decoder_state until first is set again.
    sw(rdram, l + loader::first, 0);
    set_result32(ctx, cmds.p);
}

// Envelope mixer pull: applies the queued updates at their sample times and mixes the voice.
void func_8002DC80(std::uint8_t* rdram, GuestContext* ctx) {
    auto [m, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x30);
    // The two positions live in guest stack memory because the sub-frame routine takes their
    // addresses. They are byte positions within this block and start at 0.
    const std::uint32_t in_addr = frame.at(0x28);
    const std::uint32_t out_addr = frame.at(0x2A);
    sh(rdram, in_addr, 0);
    sh(rdram, out_addr, 0);
    std::int32_t last = offset;
    const std::uint32_t params = lw(rdram, m + filter::parameter); // called through a register
    // Update times are absolute, so s is the distance from the previous update, or from the
    // block's start for the first one. An update due later than the c samples left stays at the
    // head for a later pull. The count bounds the walk if the list loops back on itself, and an
    // unusable address ends it.
    for (std::uint32_t n = 0; n < 65536u; ++n) {
        const std::uint32_t u = lw(rdram, m + mixer::head);
        if (u == 0 || !word_ok(u)) {
            break;
        }
        const std::int32_t time = s32(lw(rdram, u + param::time));
        const std::int32_t s = time - last;
        last = time;
        if (s > c) {
            break;
        }
        const std::int16_t kind = lh(rdram, u + param::type);
        const std::uint32_t data = lw(rdram, u + param::data);
        switch (kind) {
        case 0:
            if (data != 0) {
                sw(rdram, data + std_voice::start_offset, 0);
                call(rdram, ctx, func_80030074, driver_of(rdram), data);
            }
            break;
        case 11:
        case 12:
        case 16: {
            // The samples before the update are mixed with the old settings first; changing the
            // fields earlier would apply them too soon.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            const std::int32_t t = s32(lw(rdram, m + mixer::time));
            // left and right hold the levels at the start of the ramp, not the present ones, so
            // they are brought up to time t before the new ramp is set up. This must come before
            // volume or pan changes, because the finished case works out its targets from the old
            // settings.
            if (t < s32(lw(rdram, m + mixer::segment))) {
                const float l = ramp_volume(rdram, ctx, lh(rdram, m + mixer::left), t,
                                            lh(rdram, m + mixer::left_rate_high), lhu(rdram, m + mixer::left_rate_low));
                const float r =
                    ramp_volume(rdram, ctx, lh(rdram, m + mixer::right), t, lh(rdram, m + mixer::right_rate_high),
                                lhu(rdram, m + mixer::right_rate_low));
                sh(rdram, m + mixer::left, static_cast<std::uint16_t>(trunc_s32(l)));
                sh(rdram, m + mixer::right, static_cast<std::uint16_t>(trunc_s32(r)));
            } else {
                mixer_targets(rdram, m);
                sh(rdram, m + mixer::left, lhu(rdram, m + mixer::left_target));
                sh(rdram, m + mixer::right, lhu(rdram, m + mixer::right_target));
                sw(rdram, m + mixer::time, lw(rdram, m + mixer::segment));
            }
            // Ramps multiply the level, so one starting at 0 could never rise. 1 is the smallest
            // level that can.
            for (const std::uint32_t f : {mixer::left, mixer::right}) {
                if (lh(rdram, m + f) == 0) {
                    sh(rdram, m + f, 1);
                }
            }
            if (kind == 12) {
                sh(rdram, m + mixer::pan, static_cast<std::uint16_t>(std::min<std::uint32_t>(data, 127)));
            } else if (kind == 11) {
                // The volume is squared, keeping the 1.15 scale: 16384, or one half, gives 8192,
                // one quarter. time restarts at 0 because this update begins a new ramp of data2
                // samples.
                const auto v = static_cast<std::int16_t>(data);
                sw(rdram, m + mixer::time, 0);
                sh(rdram, m + mixer::volume, static_cast<std::uint16_t>((static_cast<std::int32_t>(v) * v) >> 15));
                sw(rdram, m + mixer::segment, lw(rdram, u + param::data2));
            } else {
                sh(rdram, m + mixer::dry, static_cast<std::uint16_t>(pan_gain(rdram, s32(data))));
                sh(rdram, m + mixer::wet, static_cast<std::uint16_t>(pan_gain(rdram, 127 - s32(data))));
            }
            // The next sub-frame sees this flag, works out targets and rates again and sends the
            // full set of levels.
            sw(rdram, m + mixer::first, 1);
            break;
        }
        case 13: {
            // This starts a voice with all its settings in one update. The order is unity if asked
            // for, then the wave, then the start, and the pitch last. No sub-frame is mixed first,
            // but the output position still moves on by s below, so the voice begins at its sample
            // time.
            if (lh(rdram, u + param::unity) != 0) {
                call_vram(rdram, ctx, params, m, req_set_unity, 0); // through a register
            }
            call_vram(rdram, ctx, params, m, req_set_wave, lw(rdram, u + param::wave)); // through a register
            call_vram(rdram, ctx, params, m, req_start, 0);                             // through a register
            sw(rdram, m + mixer::first, 1);
            sw(rdram, m + mixer::time, 0);
            const std::int32_t segment = s32(lw(rdram, u + param::attack));
            sw(rdram, m + mixer::segment, u32(segment));
            const std::int16_t v = lh(rdram, u + param::volume);
            const auto volume = static_cast<std::int16_t>((static_cast<std::int32_t>(v) * v) >> 15);
            sh(rdram, m + mixer::volume, static_cast<std::uint16_t>(volume));
            const std::int32_t pan = std::min<std::int32_t>(lbu(rdram, u + param::pan), 127);
            sh(rdram, m + mixer::pan, static_cast<std::uint16_t>(pan));
            const std::int32_t mix = lbu(rdram, u + param::amount);
            sh(rdram, m + mixer::dry, static_cast<std::uint16_t>(pan_gain(rdram, mix)));
            sh(rdram, m + mixer::wet, static_cast<std::uint16_t>(pan_gain(rdram, 127 - mix)));
            // Without an attack the levels go straight to the volume times the gain for each side;
            // a gain of 16384 with a volume of 8192 gives 4096. With an attack both sides start
            // from 1, as a ramp can't leave 0.
            if (segment == 0) {
                sh(rdram, m + mixer::left, static_cast<std::uint16_t>((pan_gain(rdram, pan) * volume) >> 15));
                sh(rdram, m + mixer::right, static_cast<std::uint16_t>((pan_gain(rdram, 127 - pan) * volume) >> 15));
            } else {
                sh(rdram, m + mixer::left, 1);
                sh(rdram, m + mixer::right, 1);
            }
            to_source(rdram, ctx, m, req_set_pitch, data);
            break;
        }
        case 14:
            if (lh(rdram, u + param::unity) != 0) {
                call_vram(rdram, ctx, params, m, req_set_unity, 0); // through a register
            }
            call_vram(rdram, ctx, params, m, req_set_wave, data); // through a register
            call_vram(rdram, ctx, params, m, req_start, 0);       // through a register
            break;
        case 15:
            // The voice plays up to the update's time before the reset request goes out.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            call_vram(rdram, ctx, params, m, req_reset, 0); // through a register
            break;
        default:
            // Other kinds are passed on unchanged as requests to the filter's own parameter
            // routine, after the samples before them have been mixed.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            // Through a register.
            call_vram(rdram, ctx, params, m, static_cast<std::uint32_t>(static_cast<std::int32_t>(kind)), data);
            break;
        }
        // The output position moves by s samples of 2 bytes even if the sub-frame mixed nothing,
        // so a silent stretch keeps its length. The input position is moved by the sub-frame
        // routine itself.
        sh(rdram, out_addr, static_cast<std::uint16_t>(lhu(rdram, out_addr) + 2 * s));
        c -= s;
        // The update is taken off the queue before it is handed to func_80030008. Emptying the
        // queue must also clear tail, or it would still point to the removed update.
        const std::uint32_t next = lw(rdram, u + param::next);
        sw(rdram, m + mixer::head, next);
        if (next == 0) {
            sw(rdram, m + mixer::tail, 0);
        }
        call(rdram, ctx, func_80030008, u);
    }
    // This mixes what is left of the block after the last update that was due.
    subframe(rdram, ctx, m, in_addr, out_addr, c, offset, cmds);
    // The elapsed time is held at the ramp's length, so it doesn't keep growing on a held note and
    // the ramp still counts as finished.
    if (s32(lw(rdram, m + mixer::segment)) < s32(lw(rdram, m + mixer::time))) {
        sw(rdram, m + mixer::time, lw(rdram, m + mixer::segment));
    }
    set_result32(ctx, cmds.p);
}

// Envelope sub-frame (a0 mixer, a1 input-position address, a2 output-position address, a3
// samples, sp+16 offset, sp+20 commands).
void func_8002E254(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t in_addr = reg32(ctx->r5);
    const std::uint32_t out_addr = reg32(ctx->r6);
    const std::int32_t s = s32(reg32(ctx->r7));
    const std::int32_t offset = s32(arg(rdram, ctx, 4));
    Cmds cmds{rdram, arg(rdram, ctx, 5)};
    StackFrame frame(ctx, 0x30);
    // A voice that hasn't started pulls nothing from its source and leaves both positions and the
    // elapsed time alone.
    if (s <= 0 || lw(rdram, m + mixer::started) == 0) {
        set_result32(ctx, cmds.p);
        return;
    }
    const std::uint32_t i = lhu(rdram, in_addr);
    const std::uint32_t o = lhu(rdram, out_addr);
    cmds.p = pull(rdram, ctx, lw(rdram, m + filter::source), in_addr, s, offset, cmds.p);
    // The same offset o applies in all four buffers: main left and right, auxiliary left and
    // right.
    cmds.set_buffers(i, o + buf_main_left, u32(2 * s));
    cmds.put(0x08080000u | ((o + buf_main_right) & 0xFFFFu),
             (((o + buf_aux_left) & 0xFFFFu) << 16) | ((o + buf_aux_right) & 0xFFFFu));
    const std::uint32_t state = physical(lw(rdram, m + mixer::state));
    // After a change the levels, targets, rates and dry and wet amounts are sent before the mix
    // command. Otherwise the shorter form continues from the saved state.
    if (lw(rdram, m + mixer::first) != 0) {
        sw(rdram, m + mixer::first, 0);
        mixer_targets(rdram, m);
        const std::int32_t segment = s32(lw(rdram, m + mixer::segment));
        std::uint16_t lf = 0;
        std::uint16_t rf = 0;
        // Each rate is a 16.16 multiplier split in two, with the fraction returned through the
        // last argument. A high part of 1 and a fraction of 0x8000 make the word 0x00018000, or
        // 1.5.
        const std::int16_t lh_rate =
            ramp_rate(rdram, ctx, lh(rdram, m + mixer::left), lh(rdram, m + mixer::left_target), segment, lf);
        const std::int16_t rh_rate =
            ramp_rate(rdram, ctx, lh(rdram, m + mixer::right), lh(rdram, m + mixer::right_target), segment, rf);
        sh(rdram, m + mixer::left_rate_high, static_cast<std::uint16_t>(lh_rate));
        sh(rdram, m + mixer::left_rate_low, lf);
        sh(rdram, m + mixer::right_rate_high, static_cast<std::uint16_t>(rh_rate));
        sh(rdram, m + mixer::right_rate_low, rf);
        cmds.put(0x09060000u | lhu(rdram, m + mixer::left), 0);
        cmds.put(0x09040000u | lhu(rdram, m + mixer::right), 0);
        cmds.put(0x09020000u | lhu(rdram, m + mixer::left_target),
                 (static_cast<std::uint32_t>(static_cast<std::uint16_t>(lh_rate)) << 16) | lf);
        cmds.put(0x09000000u | lhu(rdram, m + mixer::right_target),
                 (static_cast<std::uint32_t>(static_cast<std::uint16_t>(rh_rate)) << 16) | rf);
        cmds.put(0x09080000u | lhu(rdram, m + mixer::dry), lhu(rdram, m + mixer::wet));
        cmds.put(0x03090000u, state);
    } else {
        cmds.put(0x03080000u, state);
    }
    sh(rdram, in_addr, static_cast<std::uint16_t>(i + u32(2 * s)));
    // The envelope pull reads this count to tell how far the ramp has come when the next update
    // falls due.
    sw(rdram, m + mixer::time, lw(rdram, m + mixer::time) + u32(s));
    set_result32(ctx, cmds.p);
}

// f12 x, a2 address of an s32: splits x into a scaled value (f0) and the count of scalings.
// Reached by nothing.
void func_8002E528(std::uint8_t* rdram, GuestContext* ctx) {
    const double x = fpr_f64(ctx, 12);
    const std::uint32_t out = reg32(ctx->r6);
    // Zero is answered first, because doubling it would never reach the floor.
    if (x == 0.0) {
        sw(rdram, out, 0);
        set_fpr_f64(ctx, 0, x);
        return;
    }
    double v = std::fabs(x);
    std::int32_t n = 0;
    const double bound = ldf(rdram, d_split_bound);
    const double scale = ldf(rdram, d_split_scale);
    const double floor = ldf(rdram, d_split_floor);
    // Scalings count up here and doublings count down below. The cap also ends the loop for an
    // infinite x, which multiplying can't bring under the bound. The sign is set aside and put
    // back at the end.
    for (std::uint32_t i = 0; v >= bound && i < 2200; ++i) {
        v *= scale;
        ++n;
    }
    for (std::uint32_t i = 0; v < floor && i < 2200; ++i) {
        v *= 2.0;
        --n;
    }
    sw(rdram, out, u32(n));
    set_fpr_f64(ctx, 0, x < 0.0 ? -v : v);
}

// f12 x, a2 n: f0 = x x 2^(n & 31) and v0 = that power for n != 0; x and 1 otherwise. Reached
// by nothing.
void func_8002E608(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const double x = fpr_f64(ctx, 12);
    const std::uint32_t n = reg32(ctx->r6);
    if (n == 0) {
        set_fpr_f64(ctx, 0, x);
        set_result32(ctx, 1);
        return;
    }
    // The mask keeps the shift within a 32-bit word, so n = 32 gives a power of 1. The power is
    // unsigned, so n = 31 still gives a positive factor.
    const std::uint32_t power = 1u << (n & 31u);
    set_fpr_f64(ctx, 0, x * static_cast<double>(power));
    set_result32(ctx, power);
}

// Ramp rate (f12 current, f14 target, doubles; sp+16 samples, sp+20 address of the u16
// fraction): v0 = the integer part of the 16.16 multiplier applied every 8 samples.
void func_8002E62C(std::uint8_t* rdram, GuestContext* ctx) {
    double current = fpr_f64(ctx, 12);
    double target = fpr_f64(ctx, 14);
    const std::int32_t samples = s32(arg(rdram, ctx, 4));
    const std::uint32_t out = arg(rdram, ctx, 5);
    // A ramp of no length would divide by zero, so it gets the extreme rate in its direction: the
    // largest multiplier when rising or level, and 0 when falling.
    if (samples == 0) {
        const bool up = current <= target;
        sh(rdram, out, up ? 0xFFFFu : 0u);
        set_result32(ctx, up ? 0x7FFFu : 0u);
        return;
    }
    // Both ends are kept above zero by the floor, since the ratio needs a nonzero divisor and a
    // target of 0 can't be reached by multiplying.
    const double floor = ldf(rdram, d_rate_floor);
    target = std::max(target, floor);
    if (!(current > 0.0)) {
        current = floor;
    }
    // The multiplier is applied samples / 8 times, so it is that root of the whole ratio. From
    // 1000 to 4000 over 32 samples there are 4 steps, and the fourth root of 4 is about 1.414: the
    // integer part is 1 and the rest goes into the fraction.
    const double multiplier = std::pow(target / current, 8.0 / static_cast<double>(samples));
    const std::int32_t high = trunc_s32(multiplier);
    const std::int32_t fraction = trunc_s32((multiplier - high) * ldf(rdram, d_fraction_scale));
    sh(rdram, out, static_cast<std::uint16_t>(fraction));
    set_result32(ctx, u32(high));
}

// Ramp volume (f12 volume, a1 samples, a2 rate integer part, a3 fraction): f0 = the volume after
// the ramp's steps of 8 samples.
void func_8002E8AC(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    float volume = fpr_f32(ctx, 12);
    // Samples beyond a multiple of 8 are dropped, so 47 samples count as 5 steps.
    std::uint32_t k = reg32(ctx->r5) >> 3;
    const float r = static_cast<float>(static_cast<std::int16_t>(reg32(ctx->r6)) * 65536 +
                                       static_cast<std::int32_t>(reg32(ctx->r7) & 0xFFFFu)) /
                    65536.0f;
    float base = r;
    // The rate is raised to the power k by repeated squaring. For k = 5, binary 101, the volume is
    // multiplied by r and by r to the fourth; a volume of 1000 at a rate of 1.5 becomes 7593.75.
    for (; k != 0; k >>= 1) {
        if ((k & 1u) != 0) {
            volume *= base;
        }
        base *= base;
    }
    set_fpr_f32(ctx, 0, volume);
}

// Resampler pull: the source's samples at the filter's pitch.
void func_8002EAC0(std::uint8_t* rdram, GuestContext* ctx) {
    auto [r, pos_addr, c, offset, cmds] = pull_args(rdram, ctx);
    StackFrame frame(ctx, 0x28);
    if (c == 0) {
        set_result32(ctx, cmds.p);
        return;
    }
    // The source is given its own position halfword, preset to the loader's output buffer. It may
    // move it on to the first wanted sample, so work is read again after the pull.
    const std::uint32_t work = frame.at(0x20);
    sh(rdram, work, static_cast<std::uint16_t>(buf_loader_out));
    const std::uint32_t source = lw(rdram, r + filter::source);
    // At unity pitch the samples are moved across as they are, and the ratio and fraction are not
    // touched.
    if (lw(rdram, r + resampler::unity) != 0) {
        cmds.p = pull(rdram, ctx, source, work, c, offset, cmds.p);
        cmds.move(lhu(rdram, work), lhu(rdram, pos_addr), u32(2 * c));
        set_result32(ctx, cmds.p);
        return;
    }
    float ratio = lwf(rdram, r + resampler::ratio);
    if (static_cast<double>(ratio) > ldf(rdram, d_ratio_limit)) {
        // This value is just under 2, about 1.99996. Times 32768 it truncates to 65534, which
        // still fits the 16-bit pitch of the command; 2 itself would wrap to 0.
        ratio = f32_from_bits(0x3FFFFEB0u);
    }
    // The ratio is cut to steps of 1/32768, the precision that the command carries, so that the
    // count of source samples below matches what the resampler uses.
    ratio = static_cast<float>(trunc_s32(ratio * 32768.0f)) / 32768.0f;
    swf(rdram, r + resampler::ratio, ratio);
    // The fraction carries over what truncation leaves, so the source doesn't drift over many
    // pulls. For c = 160 and a ratio of 1.1, cut to 36044/32768, x is 175.996: 175 samples are
    // pulled and 0.996 is kept. The next x is 176.992, which pulls 176.
    const float x = static_cast<float>(c) * ratio + lwf(rdram, r + resampler::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, r + resampler::fraction, x - static_cast<float>(count));
    cmds.p = pull(rdram, ctx, source, work, count, offset, cmds.p);
    cmds.set_buffers(lhu(rdram, work), lhu(rdram, pos_addr), u32(2 * c));
    // The first flag goes out with this command and is cleared right after it, so later pulls go
    // on from the saved state.
    cmds.put(0x05000000u | ((lw(rdram, r + resampler::first) & 0xFFu) << 16) |
                 static_cast<std::uint16_t>(trunc_s32(ratio * 32768.0f)),
             physical(lw(rdram, r + resampler::state)));
    sw(rdram, r + resampler::first, 0);
    set_result32(ctx, cmds.p);
}

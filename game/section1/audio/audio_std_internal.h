// Helpers shared by the standard synthesizer's subjects: its routine addresses and working
// buffers, the command cursor of a pull, pulls and requests by vram, and the voice helpers.
#pragma once

#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <cstdint>

namespace tvn2::audio::std_detail {

using namespace tvn2::audio::detail;
using namespace tvn2::audio::std_synth;

// These are byte offsets into the working memory the commands use. A block of 160 two-byte samples
// takes 0x140 bytes, which is the spacing of the load, main and aux buffers. The effect unit's
// pull reuses the first two as scratch once its source has been pulled.
inline constexpr std::uint32_t buf_load = 0x000u;
inline constexpr std::uint32_t buf_loader_out = 0x140u;
// Runs 0x1C0 bytes, up to the main left buffer, because a resampled tap loads its own sample count
// plus up to 3 alignment samples, not exactly one block.
inline constexpr std::uint32_t buf_tap = 0x280u;
// The saver's interleave command holds this offset and the next as the literal 0x04400580, so all
// three must change together.
inline constexpr std::uint32_t buf_main_left = 0x440u;
inline constexpr std::uint32_t buf_main_right = 0x580u;
inline constexpr std::uint32_t buf_aux_left = 0x6C0u;
inline constexpr std::uint32_t buf_aux_right = 0x800u;

// Ends a walk over guest data even if a list loops back on itself or a count is corrupt.
inline constexpr std::uint32_t max_walk = 4096u;
// Cannot grow alone: 160 samples of 2 bytes exactly fill a 0x140-byte buffer.
inline constexpr std::int32_t block_samples = 160;

// Zero means no driver is set up, so callers test the result before using it as an address.
inline std::uint32_t driver_of(const std::uint8_t* rdram) {
    return lw(rdram, std_driver_word);
}

// An index outside the table takes the nearest end: -5 reads entry 0, and 200 reads entry 127.
inline std::int16_t pan_gain(const std::uint8_t* rdram, std::int32_t index) {
    return lh(rdram, std_pan_table + 2u * static_cast<std::uint32_t>(std::clamp(index, 0, 127)));
}

// Command list cursor of a pull: a plain pointer, as the standard synthesizer keeps no bound.
struct Cmds {
    std::uint8_t* rdram;
    std::uint32_t p;
    void put(std::uint32_t w0, std::uint32_t w1) {
        sw(rdram, p, w0);
        sw(rdram, p + 4, w1);
        p += 8;
    }
    // The count also governs later mixes, which carry no length of their own. That is why a
    // delay-line load ends by setting it back to the full block.
    void set_buffers(std::uint32_t in, std::uint32_t out, std::uint32_t count) {
        put(0x08000000u | (in & 0xFFFFu), ((out & 0xFFFFu) << 16) | (count & 0xFFFFu));
    }
    void clear(std::uint32_t addr, std::uint32_t bytes) { put(0x02000000u | (addr & 0xFFFFFFu), bytes); }
    // The gain is unsigned so that a value such as 0xDA83 cannot sign-extend into the command
    // byte.
    void mix(std::uint16_t gain, std::uint32_t in, std::uint32_t out) {
        put(0x0C000000u | gain, ((in & 0xFFFFu) << 16) | (out & 0xFFFFu));
    }
    void move(std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
        put(0x0A000000u | (from & 0xFFFFFFu), ((to & 0xFFFFu) << 16) | (bytes & 0xFFFFu));
    }
};

// The inputs of a filter's pull routine: a0 the filter, a1 the address of the position
// halfword, a2 the sample count, a3 the offset, sp+16 the command pointer. Read on entry, before
// the routine lowers sp for its own frame.
struct PullArgs {
    // Pull routines unpack this struct by position, so the field order matters.
    std::uint32_t self;
    std::uint32_t pos_addr;
    std::int32_t count;
    std::int32_t offset;
    Cmds cmds;
};

inline PullArgs pull_args(std::uint8_t* rdram, const GuestContext* ctx) {
    return {reg32(ctx->r4), reg32(ctx->r5), s32(reg32(ctx->r6)), s32(reg32(ctx->r7)), Cmds{rdram, arg(rdram, ctx, 4)}};
}

// Pulls filter `f` (a1 position halfword, a2 count, a3 offset, sp+16 commands): new pointer.
inline std::uint32_t pull(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t pos_addr,
                          std::int32_t count, std::int32_t offset, std::uint32_t p) {
    // Lowering sp first keeps the fifth argument, at the new sp+16, off the caller's own frame.
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, p);
    // The routine is looked up at every pull, so the switch a loader makes on a new wave table
    // applies from the next one.
    return call_vram(rdram, ctx, lw(rdram, f + filter::pull), f, pos_addr, u32(count), u32(offset));
}

inline void request(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t id, std::uint32_t value) {
    call_vram(rdram, ctx, lw(rdram, f + filter::parameter), f, id, value);
}

// Requests travel down a voice's chain this way, from mixer to resampler to loader; a filter
// without a source ends the trip.
inline void to_source(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t id, std::uint32_t value) {
    const std::uint32_t source = lw(rdram, f + filter::source);
    if (source != 0) {
        request(rdram, ctx, source, id, value);
    }
}

inline void header(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t pull_vram,
                   std::uint32_t params, std::uint32_t kind) {
    call(rdram, ctx, func_8002E930, f, pull_vram, params, kind);
}

// A source that arrives when the bus is full is dropped without any report, which keeps the write
// inside the array.
inline void bus_add(std::uint8_t* rdram, std::uint32_t b, std::uint32_t source) {
    const std::uint32_t count = lw(rdram, b + std_bus::count);
    if (count < lw(rdram, b + std_bus::capacity)) {
        sw(rdram, lw(rdram, b + std_bus::sources) + 4 * count, source);
        sw(rdram, b + std_bus::count, count + 1);
    }
}

// The result is strictly greater than the input: 13 gives 16, but 16 gives 24.
inline std::uint32_t round_past8(std::uint32_t bytes) {
    return bytes + 8u - (bytes & 7u);
}

inline void adpcm_chunk(std::uint8_t* rdram, GuestContext* ctx, Cmds& c, std::uint32_t l, std::int32_t samples,
                        std::int32_t bytes, std::uint32_t out, std::uint32_t in, std::uint32_t flags) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, out);
    set_stack_arg(rdram, ctx, 5, in);
    set_stack_arg(rdram, ctx, 6, flags);
    c.p = call(rdram, ctx, func_8002D9EC, c.p, l, u32(samples), u32(bytes));
}

// Leaves the ROM position as it was; moving it on is up to the caller.
inline std::uint32_t fetch(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t l, std::uint32_t bytes) {
    return call_vram(rdram, ctx, lw(rdram, l + loader::dma_routine), lw(rdram, l + loader::rom_position), bytes,
                     l + loader::dma_state);
}

// Two bytes per sample used, so 5 gives 10, while zero gives a full 32.
inline std::uint32_t advance_of(std::int32_t used) {
    return used != 0 ? u32(2 * used) : 32u;
}

// Both sides read one table from opposite ends, so pan 0 uses entry 0 for left and 127 for right.
// The shift drops the fraction: gain 0x7FFF with volume 0x4000 gives 16383.
inline void mixer_targets(std::uint8_t* rdram, std::uint32_t m) {
    const std::int32_t volume = lh(rdram, m + mixer::volume);
    const std::int32_t pan = lh(rdram, m + mixer::pan);
    sh(rdram, m + mixer::left_target, static_cast<std::uint16_t>((pan_gain(rdram, pan) * volume) >> 15));
    sh(rdram, m + mixer::right_target, static_cast<std::uint16_t>((pan_gain(rdram, 127 - pan) * volume) >> 15));
}

inline float ramp_volume(std::uint8_t* rdram, GuestContext* ctx, std::int16_t volume, std::int32_t samples,
                         std::int16_t high, std::uint16_t low) {
    // The float travels in f12 yet still takes up the first argument slot, hence the 0 passed in
    // a0.
    set_fpr_f32(ctx, 12, static_cast<float>(volume));
    call(rdram, ctx, func_8002E8AC, 0, u32(samples), static_cast<std::uint32_t>(high), low);
    return fpr_f32(ctx, 0);
}

inline std::int16_t ramp_rate(std::uint8_t* rdram, GuestContext* ctx, std::int16_t current, std::int16_t target,
                              std::int32_t samples, std::uint16_t& fraction) {
    StackFrame frame(ctx, 0x20);
    // This local halfword lies above the outgoing argument words, which end at 0x18.
    const std::uint32_t out = frame.at(0x1C);
    set_fpr_f64(ctx, 12, current);
    set_fpr_f64(ctx, 14, target);
    // The two doubles use up the first four argument words, so the sample count starts at word 4.
    set_stack_arg(rdram, ctx, 4, u32(samples));
    set_stack_arg(rdram, ctx, 5, out);
    const auto high = static_cast<std::int16_t>(call(rdram, ctx, func_8002E62C));
    // Must be read while the frame is still held, as the halfword lives in it.
    fraction = lhu(rdram, out);
    return high;
}

inline void subframe(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, std::uint32_t in_addr,
                     std::uint32_t out_addr, std::int32_t s, std::int32_t offset, Cmds& c) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, u32(offset));
    set_stack_arg(rdram, ctx, 5, c.p);
    // The routine returns the new end of the list; without storing it, the next command would
    // overwrite those just added.
    c.p = call(rdram, ctx, func_8002E254, m, in_addr, out_addr, u32(s));
}

} // namespace tvn2::audio::std_detail

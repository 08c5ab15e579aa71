// Helpers shared by the audio subjects of the main segment: heap allocation with the fatal end
// of an exhausted audio heap, physical addresses, calls by vram and the bounded writer of audio
// command lists. Audio thread (and the audio start before it exists) only.
#pragma once

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "quorix/sections.h"

#include <cstdint>
#include <utility>

namespace tvn2::audio::detail {

// count x size bytes from the heap record `heap` through the library allocator; 0 when they
// do not fit.
inline std::uint32_t heap_alloc(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t heap, std::uint32_t count,
                                std::uint32_t size) {
    StackFrame frame(ctx, 24);
    set_stack_arg(rdram, ctx, 4, size);
    return call(rdram, ctx, func_8002FAD0, 0, 0, heap, count);
}

// Ends the program with a message naming the request: the audio side cannot run without its
// records, and no caller of the game checks for a failed allocation.
[[noreturn]] void heap_exhausted(std::uint8_t* rdram, std::uint32_t heap, std::uint64_t bytes);

// As heap_alloc, but an exhausted heap is fatal.
inline std::uint32_t heap_take(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t heap, std::uint32_t count,
                               std::uint32_t size) {
    const std::uint32_t block = heap_alloc(rdram, ctx, heap, count, size);
    if (block == 0 && static_cast<std::uint64_t>(count) * size != 0) {
        heap_exhausted(rdram, heap, static_cast<std::uint64_t>(count) * size);
    }
    return block;
}

// The physical address the audio commands carry (virtual_to_physical_shim's rule).
inline std::uint32_t physical(std::uint32_t a) {
    return (a >= 0x80000000u && a < 0xC0000000u) ? (a & 0x1FFFFFFFu) : a;
}

using tvn2::call_vram;

inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Appends 8-byte commands at `p` up to `limit`; a command that does not fit is dropped and
// marks the list as overflowed.
struct CommandWriter {
    std::uint8_t* rdram;
    std::uint32_t p;
    std::uint32_t limit;
    bool overflow = false;

    std::uint32_t room() const { return p < limit ? (limit - p) / 8u : 0u; }
    void put(std::uint32_t w0, std::uint32_t w1) {
        if (room() == 0) {
            overflow = true;
            return;
        }
        sw(rdram, p, w0);
        sw(rdram, p + 4, w1);
        p += 8;
    }
    // A command whose second word is left as the buffer held it.
    void put_stale(std::uint32_t w0) {
        if (room() == 0) {
            overflow = true;
            return;
        }
        sw(rdram, p, w0);
        p += 8;
    }
};

// One block of an effect unit's delay sections, in the order both synthesizers' reverbs run
// them, from write position `wp`. `work` is a section's working buffer and `input` its input
// buffer; a section that reads where the previous one wrote swaps the two instead of loading its
// input again, and each section's gain mixes its output into `wet`. The callables append the
// commands: load(address, buffer), tap(section, buffer), mix(gain, from, to), save(address,
// buffer), low_pass(record, buffer).
template <typename Load, typename Tap, typename Mix, typename Save, typename LowPass>
void run_delay_sections(const std::uint8_t* rdram, std::uint32_t unit, std::uint32_t wp, std::uint32_t work,
                        std::uint32_t input, std::uint32_t wet, Load load, Tap tap, Mix mix, Save save,
                        LowPass low_pass) {
    std::uint32_t previous_out = 0;
    bool have_previous = false;
    const std::uint32_t sections = lw(rdram, unit + fx::sections);
    for (std::uint32_t i = 0, n = lbu(rdram, unit + fx::section_count); i < n; ++i) {
        const std::uint32_t s = sections + i * section::size;
        const std::uint32_t in = wp - 2u * lw(rdram, s + section::input);
        const std::uint32_t out = wp - 2u * lw(rdram, s + section::output);
        if (have_previous && in == previous_out) {
            std::swap(work, input);
        } else {
            load(in, input);
        }
        tap(s, work);
        const bool chorus = lw(rdram, s + section::resampler) != 0;
        const std::uint32_t lp = lw(rdram, s + section::low_pass);
        const std::uint16_t ff = lhu(rdram, s + section::feed_forward);
        const std::uint16_t fb = lhu(rdram, s + section::feedback);
        const std::uint16_t gain = lhu(rdram, s + section::gain);
        if (ff != 0) {
            mix(ff, input, work);
            if (!chorus && lp == 0) {
                save(out, work);
            }
        }
        if (fb != 0) {
            mix(fb, work, input);
            save(in, input);
        }
        if (lp != 0) {
            low_pass(lp, work);
        }
        if (!chorus) {
            save(out, work);
        }
        if (gain != 0) {
            mix(gain, work, wet);
        }
        previous_out = out;
        have_previous = true;
    }
}

// Moves the unit's write position on by `bytes`, wrapping at the end of its delay line.
inline void advance_delay_write(std::uint8_t* rdram, std::uint32_t unit, std::uint32_t wp, std::uint32_t bytes) {
    std::uint32_t next = wp + bytes;
    const std::uint32_t span = 2u * lw(rdram, unit + fx::length);
    if (next > lw(rdram, unit + fx::base) + span) {
        next -= span;
    }
    sw(rdram, unit + fx::write, next);
}

// A new cutoff for the low-pass of delay section `s`, when it has one.
inline void set_section_cutoff(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t value) {
    const std::uint32_t lp = lw(rdram, s + section::low_pass);
    if (lp != 0) {
        sh(rdram, lp + low_pass::cutoff, static_cast<std::uint16_t>(value));
        call(rdram, ctx, func_8002C830, lp);
    }
}

// The limit for a list written at `p` by a routine entered from outside the frame builder:
// the current frame's end when `p` lies in the current list, else no limit of our own.
std::uint32_t limit_for(std::uint32_t p);
// Records that a frame left commands out, printing it the first time.
void note_overflow();

} // namespace tvn2::audio::detail

namespace tvn2::audio::detail {

// Gain of the equal-power table for a pan or effect amount, the index kept within 0..127.
std::int16_t equal_power(const std::uint8_t* rdram, std::int32_t index);
// Applies the pending update `u` to the physical voice `v` (after the frame builder rendered
// what was due before it). No result; the record stays linked.
void apply_update(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v, std::uint32_t u);

} // namespace tvn2::audio::detail

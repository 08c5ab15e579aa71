// Main segment: the audio library's standard synthesizer, which nothing in the game starts. A
// driver owns voices that are fixed chains of three filters (sample loader, resampler, envelope
// mixer) feeding an auxiliary bus, an optional effect unit, a main bus and an output saver; per
// frame the output saver is pulled in blocks of at most 160 samples and every filter appends its
// audio commands around those of its source.
//
// Its command layouts (0x07 segment, 0x08 set buffers, and the forms of 0x01, 0x03-0x06 and
// 0x09) are not those of the game's own synthesizer: the native audio microcode serves only the
// latter, so a list built here is not run by it. Walks over sources, updates, clients and voice
// lists are bounded.
#include "audio_internal.h"

#include "tvn2/guest_float.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

// Guest addresses of pull and parameter routines. A filter record holds them as words and they are
// reached through get_function, so each value has to match the address in a routine's name:
// 0x8002D060 stands for func_8002D060 further down.
constexpr std::uint32_t loader_adpcm_pull = 0x8002D060u;
constexpr std::uint32_t loader_raw_pull = 0x8002D4A4u;
constexpr std::uint32_t loader_params = 0x8002D840u;
constexpr std::uint32_t aux_pull = 0x8002DB70u;
constexpr std::uint32_t aux_params = 0x8002DC4Cu;
constexpr std::uint32_t mixer_pull = 0x8002DC80u;
constexpr std::uint32_t mixer_params = 0x8002E180u;
constexpr std::uint32_t main_pull = 0x8002E950u;
constexpr std::uint32_t main_params = 0x8002EA90u;
constexpr std::uint32_t resampler_pull = 0x8002EAC0u;
constexpr std::uint32_t resampler_params = 0x8002ECACu;
constexpr std::uint32_t saver_pull = 0x8002F910u;
constexpr std::uint32_t saver_params = 0x8002F9B8u;

// Byte offsets in the audio processor's working memory. Neighbouring main and aux buffers lie
// 0x140 bytes apart, which is 160 samples of 2 bytes. The loader output has more room because a
// resampler at a ratio just under 2 asks for up to about 320 samples, 640 bytes, which ends at
// 0x3C0, below the main buffers.
constexpr std::uint32_t buf_load = 0x000u;
constexpr std::uint32_t buf_loader_out = 0x140u;
constexpr std::uint32_t buf_tap = 0x280u;
// The two main offsets are repeated as a literal in the interleave command of func_8002F910
// (0x04400580), so moving these buffers means changing that word as well.
constexpr std::uint32_t buf_main_left = 0x440u;
constexpr std::uint32_t buf_main_right = 0x580u;
constexpr std::uint32_t buf_aux_left = 0x6C0u;
constexpr std::uint32_t buf_aux_right = 0x800u;

// Upper bound for walks over guest lists and loop runs, so that a list linked into a ring ends
// instead of hanging the audio thread.
constexpr std::uint32_t max_walk = 4096u;
// One block fills a 0x140-byte buffer exactly: 160 x 2 = 320 bytes. A larger block would run from
// the left buffers into the right ones.
constexpr std::int32_t block_samples = 160;

// These are addresses of doubles in guest memory, read with ldf at the moment of use; they are not
// the values themselves.
constexpr std::uint32_t d_ratio_limit = 0x8004B070u;
constexpr std::uint32_t d_tap_one = 0x8004B0D0u;
constexpr std::uint32_t d_rate_floor = 0x8004B020u;
constexpr std::uint32_t d_fraction_scale = 0x8004B068u;
constexpr std::uint32_t d_time_divisor = 0x8004B0F0u;
constexpr std::uint32_t d_time_offset = 0x8004B0F8u;
constexpr std::uint32_t d_time16_divisor = 0x8004B100u;
constexpr std::uint32_t d_time16_offset = 0x8004B108u;
constexpr std::uint32_t d_split_bound = 0x8004AFC8u;
constexpr std::uint32_t d_split_scale = 0x8004AFD0u;
constexpr std::uint32_t d_split_floor = 0x8004AFD8u;

// The word is 0 while no driver is set up: func_8002F9E0 fills it and func_8002FA0C clears it, so
// callers that may run outside that span test the result.
std::uint32_t driver_of(const std::uint8_t* rdram) {
    return lw(rdram, std_driver_word);
}

// Entries are signed 16-bit gains. The index is clamped, so 130 reads entry 127 and -3 reads entry
// 0; callers pass 127 - index to get the gain of the opposite side.
std::int16_t pan_gain(const std::uint8_t* rdram, std::int32_t index) {
    return lh(rdram, std_pan_table + 2u * static_cast<std::uint32_t>(std::clamp(index, 0, 127)));
}

// Command list cursor of a pull: a plain pointer, as the standard synthesizer keeps no bound.
struct Cmds {
    // p is the guest address of the next free command. Routines take it as an argument and hand
    // the moved value back in v0, so a caller has to store that result or the commands just
    // written are overwritten.
    std::uint8_t* rdram;
    std::uint32_t p;
    // The cursor moves by exactly 8 bytes a command, and func_8002FE2C relies on that when it
    // derives the command count from the distance covered.
    void put(std::uint32_t w0, std::uint32_t w1) {
        sw(rdram, p, w0);
        sw(rdram, p + 4, w1);
        p += 8;
    }
    // Packs three 16-bit fields. For example in 0x440, out 0x580 and count 320 give the words
    // 0x08000440 and 0x05800140. Later commands work with the buffers and count set last, so this
    // has to come right before the command it serves.
    void set_buffers(std::uint32_t in, std::uint32_t out, std::uint32_t count) {
        put(0x08000000u | (in & 0xFFFFu), ((out & 0xFFFFu) << 16) | (count & 0xFFFFu));
    }
    void clear(std::uint32_t addr, std::uint32_t bytes) { put(0x02000000u | (addr & 0xFFFFFFu), bytes); }
    // The source goes in the upper half of the second word and the destination in the lower: gain
    // 0x7FFF from 0x6C0 to 0x440 gives 0x0C007FFF and 0x06C00440. The gain is a signed fraction of
    // 32768, so values from 0x8000 up subtract.
    void mix(std::uint16_t gain, std::uint32_t in, std::uint32_t out) {
        put(0x0C000000u | gain, ((in & 0xFFFFu) << 16) | (out & 0xFFFFu));
    }
    // Unlike mix, the source sits in the first word and the second carries destination and byte
    // count.
    void move(std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
        put(0x0A000000u | (from & 0xFFFFFFu), ((to & 0xFFFFu) << 16) | (bytes & 0xFFFFu));
    }
};

// Pulls filter `f` (a1 position halfword, a2 count, a3 offset, sp+16 commands): new pointer.
std::uint32_t pull(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t pos_addr, std::int32_t count,
                   std::int32_t offset, std::uint32_t p) {
    // The frame leaves room for the four register arguments, so the fifth one, the command
    // pointer, lands at sp+16 where the pull routines read it.
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, p);
    // The routine is looked up in the record at every pull. That lets func_8002D840 switch a
    // loader between ADPCM and raw samples by storing another address, with no change to the
    // filters downstream.
    return call_vram(rdram, ctx, lw(rdram, f + filter::pull), f, pos_addr, u32(count), u32(offset));
}

// Sends one request to a filter through the parameter routine its record names. The handlers here
// return 0 in v0, and the result is dropped.
void request(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t id, std::uint32_t value) {
    call_vram(rdram, ctx, lw(rdram, f + filter::parameter), f, id, value);
}

// Passes a request one step up the chain, from mixer to resampler to loader. A filter without a
// source swallows it silently.
void to_source(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t id, std::uint32_t value) {
    const std::uint32_t source = lw(rdram, f + filter::source);
    if (source != 0) {
        request(rdram, ctx, source, id, value);
    }
}

// Hands the two routine addresses and the kind number to func_8002E930 for the common head of the
// record. Kinds in use here are 0 loader, 1 resampler, 3 saver, 4 mixer, 6 aux bus and 7 main bus.
void header(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t pull_vram, std::uint32_t params,
            std::uint32_t kind) {
    call(rdram, ctx, func_8002E930, f, pull_vram, params, kind);
}

// Appends to the bus's array while there is room; a source beyond the capacity is dropped without
// a sign to the caller.
void bus_add(std::uint8_t* rdram, std::uint32_t b, std::uint32_t source) {
    const std::uint32_t count = lw(rdram, b + std_bus::count);
    if (count < lw(rdram, b + std_bus::capacity)) {
        sw(rdram, lw(rdram, b + std_bus::sources) + 4 * count, source);
        sw(rdram, b + std_bus::count, count + 1);
    }
}

// Adds between 1 and 8 bytes, so a multiple of 8 still grows: 13 becomes 16, and 16 becomes 24.
std::uint32_t round_past8(std::uint32_t bytes) {
    return bytes + 8u - (bytes & 7u);
}

// Passes the seven arguments of func_8002D9EC, four in registers and three from sp+16 on, and
// takes the moved command pointer back into the caller's cursor.
void adpcm_chunk(std::uint8_t* rdram, GuestContext* ctx, Cmds& c, std::uint32_t l, std::int32_t samples,
                 std::int32_t bytes, std::uint32_t out, std::uint32_t in, std::uint32_t flags) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, out);
    set_stack_arg(rdram, ctx, 5, in);
    set_stack_arg(rdram, ctx, 6, flags);
    c.p = call(rdram, ctx, func_8002D9EC, c.p, l, u32(samples), u32(bytes));
}

// Asks the loader's DMA routine for bytes at the current ROM position and returns the address
// where they can be read. The position itself is not moved; the pulls do that afterwards. The
// address need not be a multiple of 8, which is why callers split off its low three bits.
std::uint32_t fetch(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t l, std::uint32_t bytes) {
    return call_vram(rdram, ctx, lw(rdram, l + loader::dma_routine), lw(rdram, l + loader::rom_position), bytes,
                     l + loader::dma_state);
}

// Bytes to skip at the front of a decoded chunk, which starts with the 16 samples of the previous
// frame. With used = 5 the skip is 10 bytes and samples 5 to 15 still get played; with used = 0
// that frame is finished and its full 32 bytes are skipped.
std::uint32_t advance_of(std::int32_t used) {
    return used != 0 ? u32(2 * used) : 32u;
}

// Final levels of the ramp from volume and pan. Left takes the table entry of pan and right that
// of 127 - pan; the product is scaled back by 15 bits, so volume 0x4000 with gain 0x7FFF gives
// 0x3FFF.
void mixer_targets(std::uint8_t* rdram, std::uint32_t m) {
    const std::int32_t volume = lh(rdram, m + mixer::volume);
    const std::int32_t pan = lh(rdram, m + mixer::pan);
    sh(rdram, m + mixer::left_target, static_cast<std::uint16_t>((pan_gain(rdram, pan) * volume) >> 15));
    sh(rdram, m + mixer::right_target, static_cast<std::uint16_t>((pan_gain(rdram, 127 - pan) * volume) >> 15));
}

// The float travels in f12 and uses up the slot of a0, so a0 is passed as 0 and the integer
// arguments start at a1.
float ramp_volume(std::uint8_t* rdram, GuestContext* ctx, std::int16_t volume, std::int32_t samples,
                  std::int16_t high, std::uint16_t low) {
    set_fpr_f32(ctx, 12, static_cast<float>(volume));
    call(rdram, ctx, func_8002E8AC, 0, u32(samples), static_cast<std::uint32_t>(high), low);
    return fpr_f32(ctx, 0);
}

// Two doubles in f12 and f14 take the room of all four register arguments, so the sample count and
// the result address go to sp+16 and sp+20.
std::int16_t ramp_rate(std::uint8_t* rdram, GuestContext* ctx, std::int16_t current, std::int16_t target,
                       std::int32_t samples, std::uint16_t& fraction) {
    StackFrame frame(ctx, 0x20);
    // The fraction comes back through a halfword in this frame, above the stack arguments. It has
    // to be read before the frame is closed.
    const std::uint32_t out = frame.at(0x1C);
    set_fpr_f64(ctx, 12, current);
    set_fpr_f64(ctx, 14, target);
    set_stack_arg(rdram, ctx, 4, u32(samples));
    set_stack_arg(rdram, ctx, 5, out);
    const auto high = static_cast<std::int16_t>(call(rdram, ctx, func_8002E62C));
    fraction = lhu(rdram, out);
    return high;
}

// Renders s samples of the mixer through func_8002E254. The two addresses point at position
// halfwords: that routine moves the input one itself, while the output one is left to the caller.
void subframe(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, std::uint32_t in_addr, std::uint32_t out_addr,
              std::int32_t s, std::int32_t offset, Cmds& c) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, u32(offset));
    set_stack_arg(rdram, ctx, 5, c.p);
    c.p = call(rdram, ctx, func_8002E254, m, in_addr, out_addr, u32(s));
}

} // namespace

// Envelope mixer construction (a0 EnvelopeMixer, a1 heap).
void func_8002CD6C(std::uint8_t* rdram, GuestContext* ctx) {
    // Sets up a mixer that stays silent until a start request arrives: started is 0, the update
    // queue is empty and the ramp lengths are 0.
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t h = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, m, mixer_pull, mixer_params, 4);
    sw(rdram, m + mixer::state, heap_take(rdram, ctx, h, 1, 80));
    // Makes the first rendered sub-frame send the full set of levels, targets and rates instead of
    // continuing from a saved state that does not exist yet.
    sw(rdram, m + mixer::first, 1);
    sw(rdram, m + mixer::started, 0);
    // Levels begin at 1 rather than 0 because ramps multiply the current level, and a level of 0
    // would stay 0 however long the ramp ran.
    for (const std::uint32_t f : {mixer::volume, mixer::left_target, mixer::right_target, mixer::left, mixer::right,
                                  mixer::left_rate_high, mixer::right_rate_high}) {
        sh(rdram, m + f, 1);
    }
    for (const std::uint32_t f : {mixer::dry, mixer::wet, mixer::left_rate_low, mixer::right_rate_low, mixer::pan}) {
        sh(rdram, m + f, 0);
    }
    for (const std::uint32_t f : {mixer::time, mixer::segment, mixer::head, mixer::tail, mixer::spare}) {
        sw(rdram, m + f, 0);
    }
}

// Sample loader construction (a0 SampleLoader, a1 DMA-new routine, a2 heap).
void func_8002CE24(std::uint8_t* rdram, GuestContext* ctx) {
    // Prepares a loader without choosing a wave. It starts with the ADPCM pull; a set-wave request
    // later picks the routine that fits the wave's type.
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t dma_new = reg32(ctx->r5);
    const std::uint32_t h = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, l, loader_adpcm_pull, loader_params, 0);
    // Two blocks of 32 bytes, 16 samples each: one for the decoder to keep between chunks, the
    // other for the copy of a wave's loop state made when the wave is set.
    sw(rdram, l + loader::decoder_state, heap_take(rdram, ctx, h, 1, 32));
    sw(rdram, l + loader::loop_state, heap_take(rdram, ctx, h, 1, 32));
    // The DMA-new routine is called once per loader with the address of the loader's own DMA state
    // word, and answers with the routine that fetch will call from then on.
    sw(rdram, l + loader::dma_routine, call_vram(rdram, ctx, dma_new, l + loader::dma_state));
    sw(rdram, l + loader::position, 0);
    sw(rdram, l + loader::first, 1);
    sw(rdram, l + loader::rom_position, 0);
}

// Resampler construction (a0 ResamplerFilter, a1 heap).
void func_8002CED4(std::uint8_t* rdram, GuestContext* ctx) {
    // Sets up a resampler at ratio 1. As the unity flag is 0, it still goes through the resample
    // command until a unity request asks for the plain copy.
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t h = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, r, resampler_pull, resampler_params, 1);
    sw(rdram, r + resampler::state, heap_take(rdram, ctx, h, 1, 32));
    swf(rdram, r + resampler::ratio, 1.0f);
    sw(rdram, r + resampler::unity, 0);
    swf(rdram, r + resampler::fraction, 0.0f);
    sw(rdram, r + resampler::first, 1);
    sw(rdram, r + resampler::spare0, 0);
    sw(rdram, r + resampler::spare1, 0);
    sw(rdram, r + resampler::started, 0);
}

// Auxiliary bus construction (a0 AuxBus, a1 source array, a2 capacity).
void func_8002CF60(std::uint8_t* rdram, GuestContext* ctx) {
    // The caller supplies the source array, which has to hold `capacity` words; bus_add checks
    // against that number and nothing else.
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t array = reg32(ctx->r5);
    const std::uint32_t capacity = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, b, aux_pull, aux_params, 6);
    sw(rdram, b + std_bus::count, 0);
    sw(rdram, b + std_bus::capacity, capacity);
    sw(rdram, b + std_bus::sources, array);
}

// Main bus construction (a0 MainBus, a1 source array, a2 capacity).
void func_8002CFBC(std::uint8_t* rdram, GuestContext* ctx) {
    // Same record handling as the auxiliary bus, but with the pull that mixes the aux buffers into
    // the main ones after each source.
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t array = reg32(ctx->r5);
    const std::uint32_t capacity = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, b, main_pull, main_params, 7);
    sw(rdram, b + std_bus::count, 0);
    sw(rdram, b + std_bus::capacity, capacity);
    sw(rdram, b + std_bus::sources, array);
}

// Output saver construction (a0 OutputSaver).
void func_8002D018(std::uint8_t* rdram, GuestContext* ctx) {
    // The address stays 0 only until the frame builder sends the first output request, which it
    // does before each block it pulls.
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    header(rdram, ctx, s, saver_pull, saver_params, 3);
    sw(rdram, s + saver::address, 0);
    sw(rdram, s + saver::first, 1);
}

// ADPCM sample loader pull (a0 SampleLoader, a1 position halfword, a2 count, a3 offset, sp+16
// commands).
void func_8002D060(std::uint8_t* rdram, GuestContext* ctx) {
    // Puts c decoded samples into working memory and sets the position halfword to the first of
    // them. Decoding goes by frames of 16 samples in 9 bytes, so samples left over from the last
    // frame are used first and only the shortfall is fetched.
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    std::int32_t c = s32(reg32(ctx->r6));
    // The fifth argument lies relative to the caller's stack pointer, so it is read before this
    // routine opens its own frame.
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x30);
    // Without samples to make or a wave to read, the list goes back unchanged and the position
    // halfword keeps its value.
    if (c == 0 || lw(rdram, l + loader::wave) == 0) {
        set_result32(ctx, cmds.p);
        return;
    }
    const std::uint32_t table = lw(rdram, l + loader::wave);
    // Loads the wave's predictor book. It is sent on every pull because other voices and the
    // low-pass load their own coefficients with the same command. The size comes from the set-wave
    // request: order 2 with 4 predictors is 128 bytes.
    cmds.put(0x0B000000u | lw(rdram, l + loader::book_size), physical(lw(rdram, table + wave::book) + book::coefficients));
    const std::uint32_t loop_start = lw(rdram, l + loader::loop_start);
    const std::uint32_t loop_end = lw(rdram, l + loader::loop_end);
    const std::int32_t position = s32(lw(rdram, l + loader::position));
    std::int32_t used = s32(lw(rdram, l + loader::used));
    const std::uint32_t first = lw(rdram, l + loader::first);
    // A loop is handled only if this block passes the loop end and the loop count is not 0; -1
    // counts as endless and is never decremented.
    const bool looping = loop_end < u32(c + position) && lw(rdram, l + loader::loop_count) != 0;
    // Samples up to the loop end or for the whole block. With position 1000, loop end 1100 and 160
    // samples wanted, n is 100 and the other 60 come from the loop start.
    const std::int32_t n = looping ? s32(loop_end) - position : c;
    // Samples of the last decoded frame not played yet. Continuing the example with used = 5: 11
    // are left, so 89 new ones are needed, which rounds up to 6 frames and 54 bytes.
    const std::int32_t left = used != 0 ? 16 - used : 0;
    std::int32_t t = std::max(0, n - left);
    std::int32_t f = (t + 15) >> 4;
    std::int32_t bytes = 9 * f;
    const std::uint32_t start = lw(rdram, table + wave::base);
    std::uint32_t pos = lhu(rdram, pos_addr);

    if (looping) {
        // Decodes the stretch up to the loop end from the current ROM position. That position
        // still has to be the old one here, so it is moved to the loop start only afterwards.
        adpcm_chunk(rdram, ctx, cmds, l, t, bytes, pos, 0, first);
        pos += advance_of(used);
        // The loop may start inside a frame. For loop start 37 that is frame 2, sample 5.
        used = s32(loop_start & 15u);
        // Points one frame past the one holding the loop start, since that frame's 16 samples come
        // from the saved loop state and need no fetch. Loop start 37 gives wave base + 27.
        sw(rdram, l + loader::rom_position, start + 9u * ((loop_start >> 4) + 1u));
        sw(rdram, l + loader::position, loop_start);
        std::uint32_t b = pos;
        std::int32_t big_n = n;
        std::int32_t big_f = f;
        // One run per pass through the loop, so a loop shorter than the block is repeated as often
        // as needed. The ROM position stays at the loop frame throughout, so each run fetches the
        // same data.
        for (std::uint32_t runs = 0; c > big_n && runs < max_walk; ++runs) {
            c -= big_n;
            const std::int32_t count = s32(lw(rdram, l + loader::loop_count));
            if (count != 0 && count != -1) {
                sw(rdram, l + loader::loop_count, u32(count - 1));
            }
            // A 32-byte aligned spot behind what is already decoded: the previous frame plus big_f
            // frames of 32 bytes. With the output at 0x140, used = 5 and 6 frames, b is 0x14A and
            // the scratch area starts at 0x220.
            const std::uint32_t scratch = (b + 32u + 32u * u32(big_f)) & ~31u;
            const std::uint32_t dest = b + u32(2 * big_n);
            // The run ends at the loop end or when the block is full. With 60 samples wanted and
            // used = 5, 11 come from the loop state, 49 remain, and 4 frames are fetched.
            big_n = s32(std::min(u32(c), loop_end - loop_start));
            t = std::max(0, big_n - 16 + used);
            big_f = (t + 15) >> 4;
            // Flag 2 makes func_8002D9EC load the loop state ahead of the decode command.
            adpcm_chunk(rdram, ctx, cmds, l, t, 9 * big_f, scratch, 0, first | 2u);
            // Skips the samples before the loop start and closes the gap to the previous run. In
            // the example 120 bytes move from 0x22A to 0x212, right behind the first 100 samples.
            cmds.move(scratch + u32(2 * used), dest, u32(2 * big_n));
            b = dest;
        }
        // By now c is the length of the last run alone, so this is the position inside the loop:
        // 37 + 60 = 97. The next line gives used = (5 + 60) & 15 = 1, which fits sample 97 in
        // frame 6.
        sw(rdram, l + loader::position, lw(rdram, l + loader::position) + u32(c));
        sw(rdram, l + loader::used, u32((used + c) & 15));
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(9 * big_f));
    } else {
        const std::int32_t nn = 16 * f;
        // Bytes that would be read beyond the end of the wave, worked out in 64 bits so that the
        // sums cannot wrap, then held between 0 and the bytes asked for.
        const std::int64_t over64 = static_cast<std::int64_t>(lw(rdram, l + loader::rom_position)) + bytes -
                                    (static_cast<std::int64_t>(start) + lw(rdram, table + wave::length));
        const std::int32_t overflow = static_cast<std::int32_t>(std::clamp<std::int64_t>(over64, 0, bytes));
        // Samples to replace by silence. For 10 frames of which 27 bytes lie past the end, 3
        // frames are missing and z is 48: 112 samples are decoded from 63 bytes and 48 are
        // cleared. The whole-frame division works because the set-wave request cut the length to a
        // multiple of 9.
        const std::int32_t z = std::min(overflow / 9 * 16, nn + left);
        bytes -= overflow;
        bool decoded = false;
        // Decodes only if something real is left for this block. Otherwise the block is pure
        // silence and the position halfword stays at the start of the buffer.
        if ((z & ~15) < c) {
            adpcm_chunk(rdram, ctx, cmds, l, nn - z, bytes, pos, 0, first);
            pos += advance_of(used);
            sw(rdram, l + loader::position, u32(position + c));
            sw(rdram, l + loader::used, u32((used + c) & 15));
            decoded = true;
        } else {
            sw(rdram, l + loader::used, 0);
        }
        // Moves on by all frames, even those past the end, so a voice that has run out keeps
        // finding itself beyond the wave and keeps giving silence.
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(9 * f));
        if (z != 0) {
            sw(rdram, l + loader::used, 0);
            // The silence follows the leftover and decoded samples, or starts at the buffer itself
            // if nothing was decoded. With none left over, 160 decoded-frame samples and z = 48,
            // it begins 224 bytes in and is 96 bytes long.
            cmds.clear(pos + (decoded ? u32(2 * (left + nn - z)) : 0u), u32(2 * z));
        }
    }
    // Tells the filter that pulled where the first valid sample lies, since decoding and alignment
    // move it away from the position that was passed in.
    sh(rdram, pos_addr, static_cast<std::uint16_t>(pos));
    set_result32(ctx, cmds.p);
}

// Raw 16-bit sample loader pull (arguments as the ADPCM pull).
void func_8002D4A4(std::uint8_t* rdram, GuestContext* ctx) {
    // Same contract as the ADPCM pull, but at a fixed 2 bytes a sample. No decoder state or
    // leftover count is involved, so the work lies in alignment and loop joins.
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    std::int32_t c = s32(reg32(ctx->r6));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x30);
    if (c == 0 || lw(rdram, l + loader::wave) == 0) {
        set_result32(ctx, cmds.p);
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
        // A position already at or past the loop end leaves nothing to play before the jump back.
        if (n > 0) {
            const std::uint32_t addr = fetch(rdram, ctx, l, u32(2 * n));
            // The load works in 8-byte units, so it begins at the unit below the address and the
            // surplus bytes are skipped afterwards. For an address ending in 6, it starts at 0 and
            // pos moves on by 6.
            const std::uint32_t a = addr & 7u;
            cmds.set_buffers(pos, 0, round_past8(u32(2 * n) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            pos += a;
        }
        sw(rdram, l + loader::position, loop_start);
        sw(rdram, l + loader::rom_position, start + 2u * loop_start);
        std::uint32_t o = pos;
        // Each run continues where the one before it stopped; o tracks the join in working memory,
        // and a count that is neither 0 nor -1 drops by one per jump back.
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
            // Distance from the join to the next 8-byte boundary, where a load may write: a join
            // ending in 4 needs 4 more bytes.
            const std::uint32_t g = (o & 7u) != 0 ? 8u - (o & 7u) : 0u;
            cmds.set_buffers(o + g, 0, round_past8(u32(2 * n) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            // Brings the run down to the join if the padding or the source alignment left a gap;
            // without a gap the samples are already in place.
            if (g != 0 || a != 0) {
                cmds.move(o + g + a, o, u32(2 * n));
            }
        }
        // c now holds the length of the last run, so both positions, set to the loop start above,
        // move on by just the samples taken from it.
        sw(rdram, l + loader::position, lw(rdram, l + loader::position) + u32(c));
        sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(2 * c));
    } else {
        const std::int32_t bytes = 2 * c;
        const std::int64_t over64 = static_cast<std::int64_t>(lw(rdram, l + loader::rom_position)) + bytes -
                                    (static_cast<std::int64_t>(start) + lw(rdram, table + wave::length));
        std::int32_t overflow = static_cast<std::int32_t>(std::max<std::int64_t>(over64, 0));
        // The block lies wholly beyond the wave: nothing is fetched, and moving the ROM position
        // on keeps later blocks silent too.
        if (overflow >= bytes) {
            overflow = bytes;
            sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(bytes));
        } else {
            // Fetches only the part that exists. For 160 samples with 100 bytes past the end, 220
            // bytes are loaded and the 100 after them are cleared below.
            const std::uint32_t addr = fetch(rdram, ctx, l, u32(bytes - overflow));
            const std::uint32_t a = addr & 7u;
            cmds.set_buffers(pos, 0, round_past8(u32(bytes - overflow) + a));
            cmds.put(0x04000000u, (addr - a) & 0x1FFFFFFFu);
            pos += a;
            sw(rdram, l + loader::position, u32(position + c));
            sw(rdram, l + loader::rom_position, lw(rdram, l + loader::rom_position) + u32(2 * c));
        }
        if (overflow != 0) {
            cmds.clear(pos + u32(std::max(0, 2 * c - overflow)), u32(overflow));
        }
    }
    sh(rdram, pos_addr, static_cast<std::uint16_t>(pos));
    set_result32(ctx, cmds.p);
}

// Sample loader requests (a0 SampleLoader, a1 id, a2 value): 4 reset, 5 set wave table. v0 = 0.
void func_8002D840(std::uint8_t* rdram, GuestContext* ctx) {
    // The two requests split the work: setting a wave picks routine, sizes and loop, while a reset
    // rewinds the wave already set.
    const std::uint32_t l = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t table = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0);
    if (id == req_reset) {
        sw(rdram, l + loader::used, 0);
        sw(rdram, l + loader::first, 1);
        sw(rdram, l + loader::position, 0);
        const std::uint32_t w = lw(rdram, l + loader::wave);
        if (w != 0) {
            sw(rdram, l + loader::rom_position, lw(rdram, w + wave::base));
            const std::uint32_t loop = lw(rdram, w + wave::loop);
            // The pulls count the loop down in the loader's record, so a rewind has to take the
            // original count from the wave again.
            if (lbu(rdram, w + wave::type) <= 1 && loop != 0) {
                sw(rdram, l + loader::loop_count, lw(rdram, loop + wave_loop::count));
            }
        }
    } else if (id == req_set_wave) {
        // Leaves the leftover count and the first flag as they are; those go back to their start
        // values with a reset.
        sw(rdram, l + loader::wave, table);
        sw(rdram, l + loader::rom_position, lw(rdram, table + wave::base));
        sw(rdram, l + loader::position, 0);
        const std::uint8_t kind = lbu(rdram, table + wave::type);
        const std::uint32_t loop = lw(rdram, table + wave::loop);
        if (kind == 1) {
            // Replaces the routine in the record's head, so the resampler's next pull reaches the
            // raw loader without knowing about the change.
            sw(rdram, l + filter::pull, loader_raw_pull);
        } else if (kind == 0) {
            sw(rdram, l + filter::pull, loader_adpcm_pull);
            // Cuts the length to whole 9-byte frames, for example 100 to 99. The result is written
            // into the wave table itself, which other voices may share; doing it again changes
            // nothing.
            sw(rdram, table + wave::length, lw(rdram, table + wave::length) / 9u * 9u);
            const std::uint32_t b = lw(rdram, table + wave::book);
            sw(rdram, l + loader::book_size, lw(rdram, b + book::order) * lw(rdram, b + book::predictors) * 16u);
        } else {
            // For a type other than 0 and 1 the pull routine and loop fields keep what the
            // previous wave set.
            set_result32(ctx, 0);
            return;
        }
        // Copies start, end and count by using their offsets in the wave's loop record as offsets
        // from loader::loop_start, so both records must keep these fields in the same layout.
        // Without a loop they become 0, and a count of 0 turns looping off.
        for (const std::uint32_t f : {wave_loop::start, wave_loop::end, wave_loop::count}) {
            sw(rdram, l + loader::loop_start + f, loop != 0 ? lw(rdram, loop + f) : 0);
        }
        // Only ADPCM needs the 16 samples before a loop; raw samples can start anywhere.
        if (kind == 0 && loop != 0) {
            call(rdram, ctx, func_8002FB20, loop + wave_loop::state, lw(rdram, l + loader::loop_state), 32);
        }
        set_result32(ctx, 0);
    }
}

// ADPCM chunk (a0 commands, a1 SampleLoader, a2 samples, a3 bytes, sp+16 output position,
// sp+20 input position, sp+24 flags): v0 = the new pointer.
void func_8002D9EC(std::uint8_t* rdram, GuestContext* ctx) {
    // Emits the commands for one decoded stretch: load the packed bytes, optionally restore the
    // loop state, then decode. The ROM position is left to the caller.
    Cmds cmds{rdram, reg32(ctx->r4)};
    const std::uint32_t l = reg32(ctx->r5);
    const std::int32_t samples = s32(reg32(ctx->r6));
    std::int32_t b = s32(reg32(ctx->r7));
    const std::uint32_t out = arg(rdram, ctx, 4) & 0xFFFFu;
    const std::uint32_t in = arg(rdram, ctx, 5) & 0xFFFFu;
    const std::uint32_t flags = arg(rdram, ctx, 6);
    StackFrame frame(ctx, 0x20);
    std::uint32_t a = 0;
    // With no bytes to fetch, the decode command below still goes out with 0 samples, because the
    // pull expects the previous frame's leftover samples at the front of the output.
    if (b > 0) {
        const std::uint32_t d = fetch(rdram, ctx, l, u32(b));
        // Bytes between the aligned load address and the real data; they are added to the load and
        // skipped again when the decoder's input is set.
        a = d & 7u;
        b += s32(a);
        cmds.set_buffers(in, 0, round_past8(u32(b)));
        cmds.put(0x04000000u, (d - a) & 0x1FFFFFFFu);
    }
    // Has to stand before the decode command, which then continues from the loop state instead of
    // the voice's own.
    if ((flags & 2u) != 0) {
        cmds.put(0x0F000000u, physical(lw(rdram, l + loader::loop_state)));
    }
    cmds.set_buffers(in + a, out, u32(2 * samples));
    // The flags go into bits 16 to 23. The loader's first flag arrives here as 1 on the first
    // chunk after a set-up or reset, and is cleared below so that later chunks continue from the
    // stored state.
    cmds.put(0x01000000u | ((flags & 0xFFu) << 16), physical(lw(rdram, l + loader::decoder_state)));
    sw(rdram, l + loader::first, 0);
    set_result32(ctx, cmds.p);
}

// Auxiliary bus pull: clears the aux buffers and pulls every source.
void func_8002DB70(std::uint8_t* rdram, GuestContext* ctx) {
    // Gathers all voices into one block. The mixers write both the dry main buffers and the wet
    // aux buffers, but only the aux pair is cleared here; the main pair was cleared by the main
    // bus before it pulled.
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x20);
    cmds.clear(buf_aux_left, u32(2 * c));
    cmds.clear(buf_aux_right, u32(2 * c));
    const std::uint32_t n = std::min(lw(rdram, b + std_bus::count), max_walk);
    // The command pointer runs through the sources in turn. A mixer makes no use of the position
    // address passed on here, as it keeps two positions of its own.
    for (std::uint32_t i = 0; i < n; ++i) {
        cmds.p = pull(rdram, ctx, lw(rdram, lw(rdram, b + std_bus::sources) + 4 * i), pos_addr, c, offset, cmds.p);
    }
    set_result32(ctx, cmds.p);
}

// Auxiliary bus requests: 2 adds a source. v0 = 0.
void func_8002DC4C(std::uint8_t* rdram, GuestContext* ctx) {
    // Any other request is ignored rather than passed to the sources.
    if (reg32(ctx->r5) == req_add_source) {
        bus_add(rdram, reg32(ctx->r4), reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}

// Envelope mixer pull: applies the queued updates at their sample times and mixes the voice.
void func_8002DC80(std::uint8_t* rdram, GuestContext* ctx) {
    // Cuts the block at the times of the queued updates. Up to each cut the voice is rendered with
    // the old settings where the update calls for it, then the update is applied and its record
    // returned to the pool; the rest of the block follows at the end.
    const std::uint32_t m = reg32(ctx->r4);
    std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x30);
    // Two halfwords in this frame hold the byte positions of input and output, shared with
    // func_8002E254 across the cuts. Both start at 0 for every block.
    const std::uint32_t in_addr = frame.at(0x28);
    const std::uint32_t out_addr = frame.at(0x2A);
    sh(rdram, in_addr, 0);
    sh(rdram, out_addr, 0);
    // Update times are absolute sample times, and the offset is the time at which this block
    // starts.
    std::int32_t last = offset;
    const std::uint32_t params = lw(rdram, m + filter::parameter);
    for (std::uint32_t n = 0; n < 65536u; ++n) {
        const std::uint32_t u = lw(rdram, m + mixer::head);
        if (u == 0 || !word_ok(u)) {
            break;
        }
        const std::int32_t time = s32(lw(rdram, u + param::time));
        // Samples since the previous update. For a block at 3200 with updates at 3200, 3264 and
        // 3400, s is 0, then 64; the third would need 136 while only 96 remain, so it stays queued
        // for a later block.
        const std::int32_t s = time - last;
        last = time;
        if (s > c) {
            break;
        }
        const std::int16_t kind = lh(rdram, u + param::type);
        const std::uint32_t data = lw(rdram, u + param::data);
        switch (kind) {
        case 0:
            // Retires the voice named by the update. It only moves to the released list now, and
            // becomes free once the whole frame has been built.
            if (data != 0) {
                sw(rdram, data + std_voice::start_offset, 0);
                call(rdram, ctx, func_80030074, driver_of(rdram), data);
            }
            break;
        case 11:
        case 12:
        case 16: {
            // The samples before the change have to be rendered first, with the old volume, pan
            // and mix.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            const std::int32_t t = s32(lw(rdram, m + mixer::time));
            // Still inside a ramp: the level reached so far lives only on the audio processor's
            // side, so it is worked out again from the start level and the rate. At 640 samples
            // into a ramp of 1600, that is 80 steps of 8 samples.
            if (t < s32(lw(rdram, m + mixer::segment))) {
                const float l = ramp_volume(rdram, ctx, lh(rdram, m + mixer::left), t, lh(rdram, m + mixer::left_rate_high),
                                            lhu(rdram, m + mixer::left_rate_low));
                const float r = ramp_volume(rdram, ctx, lh(rdram, m + mixer::right), t,
                                            lh(rdram, m + mixer::right_rate_high), lhu(rdram, m + mixer::right_rate_low));
                sh(rdram, m + mixer::left, static_cast<std::uint16_t>(trunc_s32(l)));
                sh(rdram, m + mixer::right, static_cast<std::uint16_t>(trunc_s32(r)));
            } else {
                // The ramp is over, so the levels are the targets themselves, and the clock is
                // held at the segment's length.
                mixer_targets(rdram, m);
                sh(rdram, m + mixer::left, lhu(rdram, m + mixer::left_target));
                sh(rdram, m + mixer::right, lhu(rdram, m + mixer::right_target));
                sw(rdram, m + mixer::time, lw(rdram, m + mixer::segment));
            }
            for (const std::uint32_t f : {mixer::left, mixer::right}) {
                // A level truncated to 0 could not rise again in a multiplying ramp.
                if (lh(rdram, m + f) == 0) {
                    sh(rdram, m + f, 1);
                }
            }
            if (kind == 12) {
                sh(rdram, m + mixer::pan, static_cast<std::uint16_t>(std::min<std::uint32_t>(data, 127)));
            } else if (kind == 11) {
                // Volume is squared, so the loudness control is not linear: 0x4000 becomes 0x2000.
                // Setting the clock to 0 starts a new ramp, whose length is taken from the
                // update's second data word.
                const auto v = static_cast<std::int16_t>(data);
                sw(rdram, m + mixer::time, 0);
                sh(rdram, m + mixer::volume, static_cast<std::uint16_t>((static_cast<std::int32_t>(v) * v) >> 15));
                sw(rdram, m + mixer::segment, lw(rdram, u + param::data2));
            } else {
                // One amount sets both parts: its own table entry is the dry gain and that of 127
                // minus it the wet gain.
                sh(rdram, m + mixer::dry, static_cast<std::uint16_t>(pan_gain(rdram, s32(data))));
                sh(rdram, m + mixer::wet, static_cast<std::uint16_t>(pan_gain(rdram, 127 - s32(data))));
            }
            // The next sub-frame must work out new targets and rates and send them.
            sw(rdram, m + mixer::first, 1);
            break;
        }
        case 13: {
            // Starts a note. The chain is prepared before it is started, the wave going through
            // the mixer and resampler down to the loader. The s samples before the start are not
            // rendered, so this voice adds nothing to them.
            if (lh(rdram, u + param::unity) != 0) {
                call_vram(rdram, ctx, params, m, req_set_unity, 0);
            }
            call_vram(rdram, ctx, params, m, req_set_wave, lw(rdram, u + param::wave));
            call_vram(rdram, ctx, params, m, req_start, 0);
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
            // Without an attack the levels jump to their targets at once; otherwise they begin at
            // 1 and the ramp multiplies them up over the attack's samples.
            if (segment == 0) {
                sh(rdram, m + mixer::left, static_cast<std::uint16_t>((pan_gain(rdram, pan) * volume) >> 15));
                sh(rdram, m + mixer::right, static_cast<std::uint16_t>((pan_gain(rdram, 127 - pan) * volume) >> 15));
            } else {
                sh(rdram, m + mixer::left, 1);
                sh(rdram, m + mixer::right, 1);
            }
            // The update's data word holds the ratio as raw float bits, which the resampler stores
            // unchanged.
            to_source(rdram, ctx, m, req_set_pitch, data);
            break;
        }
        case 14:
            // Changes the wave and starts again while volume, pan and mix stay as they are.
            if (lh(rdram, u + param::unity) != 0) {
                call_vram(rdram, ctx, params, m, req_set_unity, 0);
            }
            call_vram(rdram, ctx, params, m, req_set_wave, data);
            call_vram(rdram, ctx, params, m, req_start, 0);
            break;
        case 15:
            // Plays up to the stop time, then resets mixer, resampler and loader in one go, as the
            // request is handed up the chain.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            call_vram(rdram, ctx, params, m, req_reset, 0);
            break;
        default:
            // Other update types double as request ids: after rendering up to that time, type 7,
            // for instance, reaches the resampler as a new ratio.
            subframe(rdram, ctx, m, in_addr, out_addr, s, offset, cmds);
            call_vram(rdram, ctx, params, m, static_cast<std::uint32_t>(static_cast<std::int32_t>(kind)), data);
            break;
        }
        // The output moves by s samples whether or not they were rendered, so the next stretch
        // lands at its proper time in the block.
        sh(rdram, out_addr, static_cast<std::uint16_t>(lhu(rdram, out_addr) + 2 * s));
        c -= s;
        // The link is read before the record goes back to the pool, because func_80030008
        // overwrites it with the free list's.
        const std::uint32_t next = lw(rdram, u + param::next);
        sw(rdram, m + mixer::head, next);
        // An emptied queue also forgets its tail; otherwise the next queue request would append to
        // a record that has been freed.
        if (next == 0) {
            sw(rdram, m + mixer::tail, 0);
        }
        call(rdram, ctx, func_80030008, u);
    }
    subframe(rdram, ctx, m, in_addr, out_addr, c, offset, cmds);
    // Holds the clock at the segment's end so that it does not keep growing while a level is
    // steady.
    if (s32(lw(rdram, m + mixer::segment)) < s32(lw(rdram, m + mixer::time))) {
        sw(rdram, m + mixer::time, lw(rdram, m + mixer::segment));
    }
    set_result32(ctx, cmds.p);
}

// Envelope mixer requests: 1 source, 3 queue an update, 4 reset, 9 start; others go to the
// source. v0 = 0.
void func_8002E180(std::uint8_t* rdram, GuestContext* ctx) {
    // Keeps what concerns the mixer and passes the rest up, which is how a wave or ratio sent to
    // the mixer gets to the loader or resampler.
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t value = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    switch (id) {
    case req_set_source:
        sw(rdram, m + filter::source, value);
        break;
    case req_queue: {
        // Appends at the tail without sorting. The pull stops at the first update that is not yet
        // due, so updates have to be queued in order of time, and with a next link of 0, as
        // func_8002FFDC hands them out.
        const std::uint32_t tail = lw(rdram, m + mixer::tail);
        if (tail != 0) {
            sw(rdram, tail + param::next, value);
        } else {
            sw(rdram, m + mixer::head, value);
        }
        sw(rdram, m + mixer::tail, value);
        break;
    }
    case req_reset:
        sw(rdram, m + mixer::first, 1);
        sw(rdram, m + mixer::started, 0);
        // The volume goes back to 1, not 0, for the sake of the multiplying ramps.
        sh(rdram, m + mixer::volume, 1);
        to_source(rdram, ctx, m, req_reset, value);
        break;
    case req_start:
        sw(rdram, m + mixer::started, 1);
        to_source(rdram, ctx, m, req_start, value);
        break;
    default:
        to_source(rdram, ctx, m, id, value);
        break;
    }
    set_result32(ctx, 0);
}

// Envelope sub-frame (a0 mixer, a1 input-position address, a2 output-position address, a3
// samples, sp+16 offset, sp+20 commands).
void func_8002E254(std::uint8_t* rdram, GuestContext* ctx) {
    // Renders one stretch between two updates: pulls the source, names the four output buffers,
    // sends new envelope settings if something changed, and starts the mixer command.
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t in_addr = reg32(ctx->r5);
    const std::uint32_t out_addr = reg32(ctx->r6);
    const std::int32_t s = s32(reg32(ctx->r7));
    const std::int32_t offset = s32(arg(rdram, ctx, 4));
    Cmds cmds{rdram, arg(rdram, ctx, 5)};
    StackFrame frame(ctx, 0x30);
    // A voice that is not started costs no commands and does not pull its source, so idle voices
    // can stay on the bus.
    if (s <= 0 || lw(rdram, m + mixer::started) == 0) {
        set_result32(ctx, cmds.p);
        return;
    }
    // The source writes its samples at this position, and the mixer command then reads them from
    // the same place.
    const std::uint32_t i = lhu(rdram, in_addr);
    const std::uint32_t o = lhu(rdram, out_addr);
    cmds.p = pull(rdram, ctx, lw(rdram, m + filter::source), in_addr, s, offset, cmds.p);
    cmds.set_buffers(i, o + buf_main_left, u32(2 * s));
    // A second form of the set-buffers command that names the other three outputs, main right, aux
    // left and aux right, at the same offset into their buffers.
    cmds.put(0x08080000u | ((o + buf_main_right) & 0xFFFFu), (((o + buf_aux_left) & 0xFFFFu) << 16) |
                                                                  ((o + buf_aux_right) & 0xFFFFu));
    const std::uint32_t state = physical(lw(rdram, m + mixer::state));
    // Full parameters go out only after a change. In the other case the audio processor continues
    // its ramps from the saved state, which the shorter command at the end refers to.
    if (lw(rdram, m + mixer::first) != 0) {
        sw(rdram, m + mixer::first, 0);
        mixer_targets(rdram, m);
        const std::int32_t segment = s32(lw(rdram, m + mixer::segment));
        std::uint16_t lf = 0;
        std::uint16_t rf = 0;
        // Both sides use the same length but have rates of their own, since their start and target
        // levels differ with the pan.
        const std::int16_t lh_rate = ramp_rate(rdram, ctx, lh(rdram, m + mixer::left), lh(rdram, m + mixer::left_target),
                                               segment, lf);
        const std::int16_t rh_rate = ramp_rate(rdram, ctx, lh(rdram, m + mixer::right),
                                               lh(rdram, m + mixer::right_target), segment, rf);
        sh(rdram, m + mixer::left_rate_high, static_cast<std::uint16_t>(lh_rate));
        sh(rdram, m + mixer::left_rate_low, lf);
        sh(rdram, m + mixer::right_rate_high, static_cast<std::uint16_t>(rh_rate));
        sh(rdram, m + mixer::right_rate_low, rf);
        cmds.put(0x09060000u | lhu(rdram, m + mixer::left), 0);
        cmds.put(0x09040000u | lhu(rdram, m + mixer::right), 0);
        // Target and rate go together for each side: the level to stop at in the first word, and
        // the 16.16 multiplier split into its two halves in the second.
        cmds.put(0x09020000u | lhu(rdram, m + mixer::left_target),
                 (static_cast<std::uint32_t>(static_cast<std::uint16_t>(lh_rate)) << 16) | lf);
        cmds.put(0x09000000u | lhu(rdram, m + mixer::right_target),
                 (static_cast<std::uint32_t>(static_cast<std::uint16_t>(rh_rate)) << 16) | rf);
        cmds.put(0x09080000u | lhu(rdram, m + mixer::dry), lhu(rdram, m + mixer::wet));
        cmds.put(0x03090000u, state);
    } else {
        cmds.put(0x03080000u, state);
    }
    // Moves the input on by 2 bytes a sample so that the next stretch of the same block has its
    // own place.
    sh(rdram, in_addr, static_cast<std::uint16_t>(i + u32(2 * s)));
    // Counts samples since the ramp began; the pull compares this with the segment to tell whether
    // the ramp is still running.
    sw(rdram, m + mixer::time, lw(rdram, m + mixer::time) + u32(s));
    set_result32(ctx, cmds.p);
}

// f12 x, a2 address of an s32: splits x into a scaled value (f0) and the count of scalings.
// Reached by nothing.
void func_8002E528(std::uint8_t* rdram, GuestContext* ctx) {
    const double x = fpr_f64(ctx, 12);
    const std::uint32_t out = reg32(ctx->r6);
    // Zero gets its own exit because no amount of doubling would lift it to the floor.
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
    // The run limit ends the loop for an infinite input, which stays at or above the bound however
    // often it is scaled. A NaN fails both loop conditions and is returned as it is.
    for (std::uint32_t i = 0; v >= bound && i < 2200; ++i) {
        v *= scale;
        ++n;
    }
    for (std::uint32_t i = 0; v < floor && i < 2200; ++i) {
        v *= 2.0;
        --n;
    }
    sw(rdram, out, u32(n));
    // The loops work on the magnitude, so the sign is put back here.
    set_fpr_f64(ctx, 0, x < 0.0 ? -v : v);
}

// f12 x, a2 n: f0 = x x 2^(n & 31) and v0 = that power for n != 0; x and 1 otherwise. Reached
// by nothing.
void func_8002E608(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const double x = fpr_f64(ctx, 12);
    const std::uint32_t n = reg32(ctx->r6);
    // For n = 3 and x = 1.5 the results are 12 and 8. Only the low five bits count, so n = 32
    // passes this test but gives a power of 1.
    if (n == 0) {
        set_fpr_f64(ctx, 0, x);
        set_result32(ctx, 1);
        return;
    }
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
    // No time for a ramp: the multiplier is the largest that fits going up, or 0 going down, so
    // the target is reached in one step. Equal levels count as up.
    if (samples == 0) {
        const bool up = current <= target;
        sh(rdram, out, up ? 0xFFFFu : 0u);
        set_result32(ctx, up ? 0x7FFFu : 0u);
        return;
    }
    // Keeps both levels above 0, as the quotient and its root below need positive values.
    const double floor = ldf(rdram, d_rate_floor);
    target = std::max(target, floor);
    if (!(current > 0.0)) {
        current = floor;
    }
    // The factor which, applied once per 8 samples, leads from current to target. From 1000 to
    // 4000 in 160 samples there are 20 steps, and the 20th root of 4 is about 1.0718. A falling
    // ramp gives a factor below 1, so its integer part is 0.
    const double multiplier = std::pow(target / current, 8.0 / static_cast<double>(samples));
    const std::int32_t high = trunc_s32(multiplier);
    const std::int32_t fraction = trunc_s32((multiplier - high) * ldf(rdram, d_fraction_scale));
    sh(rdram, out, static_cast<std::uint16_t>(fraction));
    set_result32(ctx, u32(high));
}

// Ramp volume (f12 volume, a1 samples, a2 rate integer part, a3 fraction): f0 = the volume after
// the ramp's steps of 8 samples.
void func_8002E8AC(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    // Raises the rate to the number of steps by repeated squaring instead of a loop over the
    // steps. For 80 samples k is 10, binary 1010, so the volume is multiplied by the 2nd and the
    // 8th power. A remainder under 8 samples is dropped.
    float volume = fpr_f32(ctx, 12);
    std::uint32_t k = reg32(ctx->r5) >> 3;
    // Joins the signed integer part and the unsigned fraction: 1 and 0x8000 make 1.5.
    const float r = static_cast<float>(static_cast<std::int16_t>(reg32(ctx->r6)) * 65536 +
                                       static_cast<std::int32_t>(reg32(ctx->r7) & 0xFFFFu)) /
                    65536.0f;
    float base = r;
    for (; k != 0; k >>= 1) {
        if ((k & 1u) != 0) {
            volume *= base;
        }
        base *= base;
    }
    set_fpr_f32(ctx, 0, volume);
}

// Main bus pull: clears the main buffers and mixes each source's aux output into them.
void func_8002E950(std::uint8_t* rdram, GuestContext* ctx) {
    // Clears before it pulls, and that order matters: the voices' mixers put their dry sound
    // straight into the main buffers while the sources are being pulled.
    const std::uint32_t b = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x20);
    cmds.clear(buf_main_left, u32(2 * c));
    cmds.clear(buf_main_right, u32(2 * c));
    const std::uint32_t n = std::min(lw(rdram, b + std_bus::count), max_walk);
    for (std::uint32_t i = 0; i < n; ++i) {
        cmds.p = pull(rdram, ctx, lw(rdram, lw(rdram, b + std_bus::sources) + 4 * i), pos_addr, c, offset, cmds.p);
        // Sets the byte count again for the two mix commands, because the source's own commands
        // have left other values behind.
        cmds.set_buffers(0, 0, u32(2 * c));
        // An aux bus and an effect unit both leave their result in the aux buffers, so the main
        // bus treats them alike. A gain of 0x7FFF is as near to 1 as the signed field allows.
        cmds.mix(0x7FFF, buf_aux_left, buf_main_left);
        cmds.mix(0x7FFF, buf_aux_right, buf_main_right);
    }
    set_result32(ctx, cmds.p);
}

// Main bus requests: 2 adds a source. v0 = 0.
void func_8002EA90(std::uint8_t* rdram, GuestContext* ctx) {
    if (reg32(ctx->r5) == req_add_source) {
        bus_add(rdram, reg32(ctx->r4), reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}

// Resampler pull: the source's samples at the filter's pitch.
void func_8002EAC0(std::uint8_t* rdram, GuestContext* ctx) {
    // Works out how many source samples c output samples need at the current ratio, pulls that
    // many and adds the resample command. The part of a sample left over is carried to the next
    // pull.
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x28);
    if (c == 0) {
        set_result32(ctx, cmds.p);
        return;
    }
    // The source gets a position halfword of its own, starting at the loader's buffer. The loader
    // moves it to its first valid sample, so it has to be read again after the pull.
    const std::uint32_t work = frame.at(0x20);
    sh(rdram, work, static_cast<std::uint16_t>(buf_loader_out));
    const std::uint32_t source = lw(rdram, r + filter::source);
    // At unity pitch the samples are copied as they are, with as many pulled as are wanted.
    if (lw(rdram, r + resampler::unity) != 0) {
        cmds.p = pull(rdram, ctx, source, work, c, offset, cmds.p);
        cmds.move(lhu(rdram, work), lhu(rdram, pos_addr), u32(2 * c));
        set_result32(ctx, cmds.p);
        return;
    }
    float ratio = lwf(rdram, r + resampler::ratio);
    if (static_cast<double>(ratio) > ldf(rdram, d_ratio_limit)) {
        // These bits are a float of about 1.99996. The command carries the ratio times 32768 in 16
        // bits, so a ratio of 2 would no longer fit.
        ratio = f32_from_bits(0x3FFFFEB0u);
    }
    // Cuts the ratio to steps of 1/32768, the precision the command can carry, so that the sample
    // count here agrees with what the audio processor consumes.
    ratio = static_cast<float>(trunc_s32(ratio * 32768.0f)) / 32768.0f;
    swf(rdram, r + resampler::ratio, ratio);
    // With 160 samples, a ratio of 1.5 and a fraction of 0.25, x is 240.25: 240 samples are pulled
    // and 0.25 is kept. Dropping the fraction would make the source drift against the output.
    const float x = static_cast<float>(c) * ratio + lwf(rdram, r + resampler::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, r + resampler::fraction, x - static_cast<float>(count));
    cmds.p = pull(rdram, ctx, source, work, count, offset, cmds.p);
    cmds.set_buffers(lhu(rdram, work), lhu(rdram, pos_addr), u32(2 * c));
    // The first flag tells the command to begin without saved state. For a ratio of 1.5 the low
    // half is 0xC000.
    cmds.put(0x05000000u | ((lw(rdram, r + resampler::first) & 0xFFu) << 16) |
                 static_cast<std::uint16_t>(trunc_s32(ratio * 32768.0f)),
             physical(lw(rdram, r + resampler::state)));
    sw(rdram, r + resampler::first, 0);
    set_result32(ctx, cmds.p);
}

// Resampler requests: 1 source, 4 reset, 7 ratio, 8 unity pitch, 9 start; others go to the
// source. v0 = 0.
void func_8002ECAC(std::uint8_t* rdram, GuestContext* ctx) {
    // Keeps the requests about pitch, source and start for itself and passes unknown ones, such as
    // a new wave, to the loader.
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t value = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    switch (id) {
    case req_set_source:
        sw(rdram, r + filter::source, value);
        break;
    case req_reset:
        // A reset clears the fraction, the history and unity pitch but leaves the ratio, which
        // stays until the next ratio request.
        swf(rdram, r + resampler::fraction, 0.0f);
        sw(rdram, r + resampler::first, 1);
        sw(rdram, r + resampler::started, 0);
        sw(rdram, r + resampler::unity, 0);
        to_source(rdram, ctx, r, req_reset, 0);
        break;
    case req_set_pitch:
        // The value already holds the bits of a float, so it is stored as a word without
        // conversion.
        sw(rdram, r + resampler::ratio, value);
        break;
    case req_set_unity:
        // A ratio request does not undo this; the flag stays set until a reset.
        sw(rdram, r + resampler::unity, 1);
        break;
    case req_start:
        sw(rdram, r + resampler::started, 1);
        to_source(rdram, ctx, r, req_start, 0);
        break;
    default:
        to_source(rdram, ctx, r, id, value);
        break;
    }
    set_result32(ctx, 0);
}

// Effect unit pull: the aux mix into the delay line and the sections back into the aux bus.
void func_8002ED70(std::uint8_t* rdram, GuestContext* ctx) {
    // Folds the aux pair to mono, writes it into a circular delay line and lets the sections read,
    // mix and write it back. Their sum is gathered in the right aux buffer and copied to the left
    // one at the end.
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x28);
    // Emits one delay-line transfer and picks up the new command pointer. It writes its fifth
    // argument into the frame opened above, so it can only be used while that frame is open.
    auto transfer = [&](NativeFunction fn, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
        set_stack_arg(rdram, ctx, 4, cmds.p);
        cmds.p = call(rdram, ctx, fn, e, a1, a2, a3);
    };
    const std::uint32_t bytes = u32(2 * c);
    cmds.p = pull(rdram, ctx, lw(rdram, e + filter::source), pos_addr, c, offset, cmds.p);
    cmds.set_buffers(0, 0, bytes);
    // As a signed gain 0xDA83 is about -0.293, so the left side added to itself keeps about 0.707.
    // The next line adds 0.707 of the right side, which makes an equal mono mix in the left
    // buffer.
    cmds.mix(0xDA83, buf_aux_left, buf_aux_left);
    cmds.mix(0x5A82, buf_aux_right, buf_aux_left);
    const std::uint32_t wp = lw(rdram, e + fx::write);
    transfer(func_8002F670, wp, buf_aux_left, u32(c));
    // The right buffer is free once it has been folded in, and from here on it collects the
    // sections' output.
    cmds.clear(buf_aux_right, bytes);
    std::uint32_t in_buf = buf_load;
    std::uint32_t out_buf = buf_loader_out;
    std::uint32_t previous_out = 0;
    bool have_previous = false;
    const std::uint32_t sections = lw(rdram, e + fx::sections);
    for (std::uint32_t k = 0, n = lbu(rdram, e + fx::section_count); k < n; ++k) {
        const std::uint32_t s = sections + k * section::size;
        // Section positions are delays in samples counted back from the write position. The result
        // may lie below the line's base; the transfer wraps it.
        const std::uint32_t in = wp - 2u * lw(rdram, s + section::input);
        const std::uint32_t out = wp - 2u * lw(rdram, s + section::output);
        // If a section reads where the one before it wrote, those samples are still in the output
        // buffer, so the two buffers trade places and a load is saved.
        if (have_previous && in == previous_out) {
            std::swap(in_buf, out_buf);
        } else {
            transfer(func_8002F500, in, in_buf, u32(c));
        }
        set_stack_arg(rdram, ctx, 4, cmds.p);
        cmds.p = call(rdram, ctx, func_8002F2E8, e, s, out_buf, u32(c));
        const bool chorus = lw(rdram, s + section::resampler) != 0;
        const std::uint32_t lp = lw(rdram, s + section::low_pass);
        const std::uint16_t ff = lhu(rdram, s + section::feed_forward);
        const std::uint16_t fb = lhu(rdram, s + section::feedback);
        const std::uint16_t gain = lhu(rdram, s + section::gain);
        // Adds the undelayed input to the section's output.
        if (ff != 0) {
            cmds.mix(ff, in_buf, out_buf);
            if (!chorus && lp == 0) {
                transfer(func_8002F670, out, out_buf, u32(c));
            }
        }
        // Adds the section's output back to its input and stores that in the line, where a later
        // read finds it again.
        if (fb != 0) {
            cmds.mix(fb, out_buf, in_buf);
            transfer(func_8002F670, in, in_buf, u32(c));
        }
        if (lp != 0) {
            cmds.p = call(rdram, ctx, func_8002F7E0, lp, out_buf, u32(c), cmds.p);
        }
        // A section with a resampler reads at a shifting rate, and its output is not written back
        // to the line.
        if (!chorus) {
            transfer(func_8002F670, out, out_buf, u32(c));
        }
        if (gain != 0) {
            cmds.mix(gain, out_buf, buf_aux_right);
        }
        // Remembered for the test at the top of the loop, where the next section may take over
        // this buffer.
        previous_out = out;
        have_previous = true;
    }
    // Moves the write position on by one block and back by the line's length once it has passed
    // the end.
    std::uint32_t next = wp + bytes;
    const std::uint32_t span = 2u * lw(rdram, e + fx::length);
    if (next > lw(rdram, e + fx::base) + span) {
        next -= span;
    }
    sw(rdram, e + fx::write, next);
    cmds.move(buf_aux_right, buf_aux_left, bytes);
    set_result32(ctx, cmds.p);
}

// Section output tap (a0 unit, a1 DelaySection, a2 working buffer, a3 samples, sp+16 commands).
void func_8002F2E8(std::uint8_t* rdram, GuestContext* ctx) {
    // Brings a section's delayed samples into the working buffer, either by a plain load or, with
    // a resampler, at a rate that varies from block to block.
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5);
    const std::uint32_t buf = reg32(ctx->r6);
    const std::int32_t c = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x28);
    const std::uint32_t wp = lw(rdram, e + fx::write);
    const std::uint32_t output = lw(rdram, s + section::output);
    const std::uint32_t r = lw(rdram, s + section::resampler);
    if (r == 0) {
        set_stack_arg(rdram, ctx, 4, cmds.p);
        set_result32(ctx, call(rdram, ctx, func_8002F500, e, wp - 2u * output, buf, u32(c)));
        return;
    }
    // func_8002F87C supplies the modulation for this block in f0. Divided by the section's length
    // in samples, it becomes the change of the read rate, cut to steps of 1/32768 like the ratio
    // in the command.
    call(rdram, ctx, func_8002F87C, s, u32(c));
    float m = fpr_f32(ctx, 0);
    const auto span = static_cast<float>(s32(output - lw(rdram, s + section::input)));
    m = static_cast<float>(trunc_s32(m / span * 32768.0f)) / 32768.0f;
    const auto ratio = static_cast<float>(ldf(rdram, d_tap_one) - static_cast<double>(m));
    // Same bookkeeping as in func_8002EAC0: whole samples are read now, and the fraction is kept
    // for the next block.
    const float x = static_cast<float>(c) * ratio + lwf(rdram, r + resampler::fraction);
    const std::int32_t count = trunc_s32(x);
    swf(rdram, r + resampler::fraction, x - static_cast<float>(count));
    // carried is how far earlier blocks have read ahead of or behind the plain delay, in samples.
    const std::uint32_t address = wp + 2u * (lw(rdram, s + section::carried) - output);
    // Samples between the 8-byte boundary below and the wanted one. An address ending in 6 gives
    // 3, so 6 more bytes are loaded and then skipped in the buffer.
    const std::uint32_t a = (address >> 1) & 3u;
    set_stack_arg(rdram, ctx, 4, cmds.p);
    cmds.p = call(rdram, ctx, func_8002F500, e, address - 2u * a, buf_tap, u32(count) + a);
    cmds.set_buffers(buf_tap + 2u * a, buf, u32(2 * c));
    cmds.put(0x05000000u | ((lw(rdram, r + resampler::first) & 0xFFu) << 16) |
                 static_cast<std::uint16_t>(trunc_s32(ratio * 32768.0f)),
             physical(lw(rdram, r + resampler::state)));
    sw(rdram, r + resampler::first, 0);
    // Keeps the reading continuous. If 158 samples were read for 160 written, carried falls by 2;
    // the write position moves by 160, so the next read starts 158 samples after this one.
    sw(rdram, s + section::carried, lw(rdram, s + section::carried) + u32(count - c));
    set_result32(ctx, cmds.p);
}

namespace {

// A delay-line transfer of 2c bytes, split where it passes the line's end.
void std_transfer(std::uint8_t* rdram, GuestContext* ctx, bool save) {
    // Common body of load and save, taking its arguments from the registers that the two wrappers
    // leave untouched.
    const std::uint32_t e = reg32(ctx->r4);
    std::uint32_t addr = reg32(ctx->r5);
    const std::uint32_t buf = reg32(ctx->r6);
    const std::int32_t c = s32(reg32(ctx->r7));
    // Neither wrapper opens a frame, so the fifth argument is still found where the wrapper's
    // caller put it.
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    const std::uint32_t base = lw(rdram, e + fx::base);
    const std::uint32_t span = 2u * lw(rdram, e + fx::length);
    const std::uint32_t bytes = u32(2 * c);
    // Emits one contiguous piece. The working-memory address goes into the input field for a load
    // and into the output field for a save.
    auto part = [&](std::uint32_t at, std::uint32_t dmem, std::uint32_t count) {
        if (save) {
            cmds.set_buffers(0, dmem, count);
            cmds.put(0x06000000u, physical(at));
        } else {
            cmds.set_buffers(dmem, 0, count);
            cmds.put(0x04000000u, physical(at));
        }
    };
    // Delays are subtracted from the write position, so an address can lie below the base; adding
    // one span is enough as long as the delay is no longer than the line.
    if (addr < base) {
        addr += span;
    }
    const std::uint32_t end = base + span;
    // The piece passes the end of the line and is split. With 200 bytes up to the end and 320 to
    // move, the first part takes 200 and the second takes 120 from the base, at buf + 200. The sum
    // is made in 64 bits so that it cannot wrap.
    if (static_cast<std::uint64_t>(addr) + bytes > end && span != 0) {
        const std::uint32_t first = (end - addr) & ~1u;
        part(addr, buf, first);
        part(base, buf + first, bytes - first);
    } else {
        part(addr, buf, bytes);
    }
    // After a split load the count set last is that of the second piece, so the full count is
    // restored for the mix commands that follow in the effect unit.
    if (!save) {
        cmds.set_buffers(0, 0, bytes);
    }
    set_result32(ctx, cmds.p);
}

} // namespace

// Delay-line load (a0 unit, a1 address, a2 working buffer, a3 samples, sp+16 commands).
void func_8002F500(std::uint8_t* rdram, GuestContext* ctx) {
    std_transfer(rdram, ctx, false);
}

// Delay-line save (arguments as the load).
void func_8002F670(std::uint8_t* rdram, GuestContext* ctx) {
    std_transfer(rdram, ctx, true);
}

// Low-pass (a0 LowPassFilter, a1 working buffer, a2 samples, a3 commands).
void func_8002F7E0(std::uint8_t* rdram, GuestContext* ctx) {
    // Filters the buffer in place, using the coefficients and running state kept in the filter's
    // record.
    const std::uint32_t lp = reg32(ctx->r4);
    const std::uint32_t buf = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    Cmds cmds{rdram, reg32(ctx->r7)};
    cmds.set_buffers(buf, buf, u32(2 * c));
    // Loads 32 bytes of coefficients with the same command that loads ADPCM books, so a book
    // loaded earlier does not survive this.
    cmds.put(0x0B000020u, physical(lp + low_pass::coefficients));
    cmds.put(0x0E000000u | ((lw(rdram, lp + low_pass::first) & 0xFFu) << 16) | lhu(rdram, lp + low_pass::gain),
             physical(lw(rdram, lp + low_pass::state)));
    // Cleared so that the next block continues from the saved state instead of starting anew.
    sw(rdram, lp + low_pass::first, 0);
    set_result32(ctx, cmds.p);
}

// Output saver pull: interleaves the main buffers and saves them to the output address.
void func_8002F910(std::uint8_t* rdram, GuestContext* ctx) {
    // The end of the chain, and the one filter here that writes finished sound to main memory.
    // Pulling it pulls the main bus and through it everything upstream.
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t pos_addr = reg32(ctx->r5);
    const std::int32_t c = s32(reg32(ctx->r6));
    const std::int32_t offset = s32(reg32(ctx->r7));
    Cmds cmds{rdram, arg(rdram, ctx, 4)};
    StackFrame frame(ctx, 0x20);
    cmds.p = pull(rdram, ctx, lw(rdram, s + filter::source), pos_addr, c, offset, cmds.p);
    cmds.set_buffers(0, 0, u32(2 * c));
    // The second word names the left and right main buffers, 0x440 and 0x580; the interleaved
    // result goes to offset 0, as set just before.
    cmds.put(0x0D000000u, 0x04400580u);
    // A stereo sample is 4 bytes, so 160 samples make 640. The mask keeps the byte count inside
    // its 16-bit field.
    cmds.set_buffers(0, 0, (u32(c) & 0x3FFFu) << 2);
    cmds.put(0x06000000u, physical(lw(rdram, s + saver::address)));
    set_result32(ctx, cmds.p);
}

// Output saver requests: 1 source, 6 output address. v0 = 0.
void func_8002F9B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t id = reg32(ctx->r5);
    // Unknown requests end here; unlike the mixer and the resampler, the saver does not pass them
    // to its source.
    if (id == req_set_source) {
        sw(rdram, s + filter::source, reg32(ctx->r6));
    } else if (id == req_set_output) {
        sw(rdram, s + saver::address, reg32(ctx->r6));
    }
    set_result32(ctx, 0);
}

// Start (a0 driver record, a1 SynthConfig): builds the driver unless one is set up.
void func_8002F9E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    // A second start is ignored, and its driver record and configuration are not looked at, until
    // the word has been cleared by a stop.
    if (lw(rdram, std_driver_word) == 0) {
        sw(rdram, std_driver_word, d);
        call(rdram, ctx, func_8002FB60, d, config);
    }
}

// Stop (a0 driver): clears its client list and the driver word.
void func_8002FA0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    // Stopping only drops the clients and forgets the driver. Nothing is returned to the heap, so
    // a later start takes new memory.
    if (lw(rdram, std_driver_word) != 0) {
        call(rdram, ctx, func_800301A0, d);
        sw(rdram, std_driver_word, 0);
    }
}

// Construction (a0 driver, a1 SynthConfig).
void func_8002FB60(std::uint8_t* rdram, GuestContext* ctx) {
    // Allocates everything from the configured heap and wires it so that a pull runs from the
    // saver to the main bus, the optional effect, the aux bus and then each voice's mixer,
    // resampler and loader.
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t config = reg32(ctx->r5);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t h = lw(rdram, config + synth_config::heap);
    const std::uint32_t n = lw(rdram, config + synth_config::voices);
    sw(rdram, d + std_driver::clients, 0);
    sw(rdram, d + std_driver::next_time, 0);
    sw(rdram, d + std_driver::current_time, 0);
    sw(rdram, d + std_driver::dma_new, lw(rdram, config + synth_config::dma_new));
    sw(rdram, d + std_driver::rate, lw(rdram, config + synth_config::rate));
    sw(rdram, d + std_driver::block_samples, u32(block_samples));
    sw(rdram, d + std_driver::voice_count, n);

    const std::uint32_t out = heap_take(rdram, ctx, h, 1, saver::size);
    call(rdram, ctx, func_8002D018, out);
    sw(rdram, d + std_driver::saver, out);
    const std::uint32_t aux = heap_take(rdram, ctx, h, 1, std_bus::aux_size);
    sw(rdram, d + std_driver::aux_buses, aux);
    sw(rdram, d + std_driver::aux_count, 1);
    // The aux bus gets one slot for each voice, matching the single mixer that every voice adds
    // below.
    call(rdram, ctx, func_8002CF60, aux, heap_take(rdram, ctx, h, n, 4), n);
    const std::uint32_t main = heap_take(rdram, ctx, h, 1, std_bus::main_size);
    sw(rdram, d + std_driver::main_bus, main);
    call(rdram, ctx, func_8002CFBC, main, heap_take(rdram, ctx, h, n, 4), n);
    // Without an effect the aux bus feeds the main bus directly. Otherwise func_800301B0 puts the
    // effect unit between the two and adds that to the main bus instead.
    if (lbu(rdram, config + synth_config::effect_type) == 0) {
        request(rdram, ctx, main, req_add_source, aux);
    } else {
        call(rdram, ctx, func_800301B0, d, 0, config, h);
    }
    // Clears the list heads, which occupy the words from free_voices up to next_time. It depends
    // on that field order, and has to run before the voices are linked in below.
    for (std::uint32_t off = std_driver::free_voices; off < std_driver::next_time; off += 4) {
        sw(rdram, d + off, 0);
    }
    const std::uint32_t voices = heap_take(rdram, ctx, h, n, std_voice::size);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = voices + i * std_voice::size;
        const std::uint32_t l = v + std_voice::loader;
        const std::uint32_t r = v + std_voice::resampler;
        const std::uint32_t m = v + std_voice::mixer;
        // A new voice goes on the free list, and its filters are built once and stay with it for
        // the driver's life.
        call(rdram, ctx, func_8002FA3C, v, d + std_driver::free_voices);
        sw(rdram, v + std_voice::owner, 0);
        call(rdram, ctx, func_8002CE24, l, lw(rdram, d + std_driver::dma_new), h);
        // The loader is the head of the chain, and its request routine has no case for a source,
        // so this leaves it unchanged.
        request(rdram, ctx, l, req_set_source, 0);
        call(rdram, ctx, func_8002CED4, r, h);
        // Links the chain from the head down: the resampler pulls the loader, the mixer pulls the
        // resampler, and the mixer joins the aux bus for good, idle or not.
        request(rdram, ctx, r, req_set_source, l);
        call(rdram, ctx, func_8002CD6C, m, h);
        request(rdram, ctx, m, req_set_source, r);
        request(rdram, ctx, aux, req_add_source, m);
        sw(rdram, v + std_voice::control, m);
    }
    request(rdram, ctx, out, req_set_source, main);
    const std::uint32_t m_count = lw(rdram, config + synth_config::params);
    const std::uint32_t records = heap_take(rdram, ctx, h, m_count, param::size);
    sw(rdram, d + std_driver::free_params, 0);
    // Threads the records into a list by pushing each at the front, so the last one is handed out
    // first. With a count of 0 the list stays empty and func_8002FFDC returns 0.
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint32_t p = records + i * param::size;
        sw(rdram, p + param::next, lw(rdram, d + std_driver::free_params));
        sw(rdram, d + std_driver::free_params, p);
    }
    sw(rdram, d + std_driver::heap, h);
}

// Frame (a0 command list, a1 address of the count word, a2 output address, a3 samples): v0 =
// the end of the list. Its commands take this synthesizer's layouts (segment, set buffers), which
// the native audio microcode does not serve.
void func_8002FE2C(std::uint8_t* rdram, GuestContext* ctx) {
    // Builds one frame in two phases: first the clients due within it are called so that they can
    // queue updates, then the output is pulled block by block, and the mixers apply those updates
    // at their times.
    const std::uint32_t start = reg32(ctx->r4);
    const std::uint32_t count_addr = reg32(ctx->r5);
    std::uint32_t output = reg32(ctx->r6);
    std::int32_t remaining = s32(reg32(ctx->r7));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t d = driver_of(rdram);
    // With no driver or no client the list is empty: the count is 0 and the end equals the start,
    // with the output area left as it was.
    if (d == 0 || lw(rdram, d + std_driver::clients) == 0) {
        sw(rdram, count_addr, 0);
        set_result32(ctx, start);
        return;
    }
    const std::uint32_t due_word = frame.at(0x20);
    const std::uint32_t pos = frame.at(0x24);
    std::uint32_t next = call(rdram, ctx, func_80030148, d, due_word);
    for (std::uint32_t n = 0; n < max_walk; ++n) {
        // The signed difference stays right when the sample counter wraps. At time 3200 with 800
        // samples to make, a client due at 3968 is called and one due at 4000 waits for the next
        // frame.
        if (s32(next - lw(rdram, d + std_driver::current_time)) >= remaining) {
            break;
        }
        // The driver's event time is the due time rounded down to a multiple of 16, stored before
        // the callback runs.
        next &= ~15u;
        sw(rdram, d + std_driver::next_time, next);
        const std::uint32_t c = lw(rdram, due_word);
        // The callback answers with the microseconds until it wants to be called again.
        const std::uint32_t usec = call_vram(rdram, ctx, lw(rdram, c + client::callback), c);
        const std::uint32_t samples = call(rdram, ctx, func_800300B4, d, usec);
        // Added to the client's unrounded time, so the rounding above does not build up into
        // drift.
        sw(rdram, c + client::next_time, lw(rdram, c + client::next_time) + samples);
        next = call(rdram, ctx, func_80030148, d, due_word);
    }
    sw(rdram, d + std_driver::next_time, next & ~15u);
    Cmds cmds{rdram, start};
    const std::uint32_t saver_record = lw(rdram, d + std_driver::saver);
    while (remaining > 0) {
        // Full blocks of 160 and a shorter last one if needed: 400 samples become 160, 160 and 80.
        const std::int32_t n = std::min(remaining, block_samples);
        cmds.put(0x07000000u, 0);
        // The output address has to reach the saver before the pull, which puts it into the save
        // command.
        request(rdram, ctx, saver_record, req_set_output, output);
        sh(rdram, pos, 0);
        // The current time is the block's start, against which the mixers measure their updates.
        // It moves on at the end of each block, so it must not be advanced for the whole frame at
        // once.
        cmds.p = pull(rdram, ctx, saver_record, pos, n, s32(lw(rdram, d + std_driver::current_time)), cmds.p);
        output += u32(4 * n);
        remaining -= n;
        sw(rdram, d + std_driver::current_time, lw(rdram, d + std_driver::current_time) + u32(n));
    }
    sw(rdram, count_addr, (cmds.p - start) / 8u);
    // Released voices become free only now, after the last block has been built, so none is reused
    // while the frame still refers to it.
    call(rdram, ctx, func_80030020, d);
    set_result32(ctx, cmds.p);
}

// v0 = a free SynthParam of the standard driver, or 0.
void func_8002FFDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = driver_of(rdram);
    const std::uint32_t p = d != 0 ? lw(rdram, d + std_driver::free_params) : 0;
    // The link is cleared because a queue request appends the record as it is, and a stale link
    // would tie the queue to the free list. An empty pool gives 0.
    if (p != 0) {
        sw(rdram, d + std_driver::free_params, lw(rdram, p + param::next));
        sw(rdram, p + param::next, 0);
    }
    set_result32(ctx, p);
}

// a0 SynthParam: back to the standard driver's free list.
void func_80030008(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t d = driver_of(rdram);
    // Without a driver there is no list to return to, and the record is left alone.
    if (d != 0) {
        sw(rdram, p + param::next, lw(rdram, d + std_driver::free_params));
        sw(rdram, d + std_driver::free_params, p);
    }
}

// a0 driver: every released voice back to the free list.
void func_80030020(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t n = 0; n < max_walk; ++n) {
        // Takes the first entry each time, as unlinking it brings up the next one; the walk ends
        // when the list is empty.
        const std::uint32_t v = lw(rdram, d + std_driver::released_voices + link::next);
        if (v == 0 || !word_ok(v)) {
            break;
        }
        call(rdram, ctx, func_8002FA5C, v);
        call(rdram, ctx, func_8002FA3C, v, d + std_driver::free_voices);
    }
}

// a0 driver, a1 StandardVoice: to the released list.
void func_80030074(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t v = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    // The voice leaves its present list before it joins the released one, since both steps use the
    // same link words.
    call(rdram, ctx, func_8002FA5C, v);
    call(rdram, ctx, func_8002FA3C, v, d + std_driver::released_voices);
}

namespace {

std::int32_t usec_to_samples(const std::uint8_t* rdram, std::uint32_t d, std::uint32_t usec, std::uint32_t divisor,
                             std::uint32_t offset) {
    // The product is rounded to single precision before it is divided. Computing throughout in
    // double could move a result across a whole sample, since the end is truncated.
    const auto product = static_cast<float>(static_cast<double>(s32(usec)) * s32(lw(rdram, d + std_driver::rate)));
    const auto x = static_cast<float>(ldf(rdram, offset) + static_cast<double>(product) / ldf(rdram, divisor));
    return trunc_s32(x);
}

} // namespace

// a0 driver, a1 microseconds: v0 = samples.
void func_800300B4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, u32(usec_to_samples(rdram, reg32(ctx->r4), reg32(ctx->r5), d_time_divisor, d_time_offset)));
}

// As func_800300B4 with its own constants, rounded down to a multiple of 16.
void func_800300FC(std::uint8_t* rdram, GuestContext* ctx) {
    // Cutting the low four bits turns 100 into 96. It rounds down for negative values as well: -1
    // becomes -16.
    const std::int32_t v = usec_to_samples(rdram, reg32(ctx->r4), reg32(ctx->r5), d_time16_divisor, d_time16_offset);
    set_result32(ctx, u32(v) & ~15u);
}

// Due client (a0 driver, a1 address of the result word): the client with the smallest time
// left, the first on ties; v0 = its sample time.
void func_80030148(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t out = reg32(ctx->r5);
    const std::uint32_t now = lw(rdram, d + std_driver::current_time);
    std::int32_t best = 0x7FFFFFFF;
    std::uint32_t due = 0;
    std::uint32_t c = lw(rdram, d + std_driver::clients);
    for (std::uint32_t n = 0; c != 0 && n < max_walk && word_ok(c); ++n) {
        // Signed time left, so the order holds across a wrap of the counter, and a client already
        // overdue counts as negative and goes first.
        const std::int32_t left = s32(lw(rdram, c + client::next_time) - now);
        // The strict comparison keeps the earlier entry of the list on equal times.
        if (left < best) {
            best = left;
            due = c;
        }
        c = lw(rdram, c + client::next);
    }
    sw(rdram, out, due);
    // With no client found, the time is put as far ahead as the signed comparison in func_8002FE2C
    // can see, which ends its loop before the empty result word is used.
    set_result32(ctx, due != 0 ? lw(rdram, due + client::next_time) : now + 0x7FFFFFFFu);
}

// a0 driver: no clients.
void func_800301A0(std::uint8_t* rdram, GuestContext* ctx) {
    // Only the list head is cleared; the clients' own records are not touched.
    sw(rdram, reg32(ctx->r4) + std_driver::clients, 0);
}

// Effect link (a0 driver, a1 bus number, a2 SynthConfig, a3 heap): v0 = the EffectUnit of that
// aux bus, built, fed by the bus and added to the main bus.
void func_800301B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const auto bus_number = static_cast<std::int16_t>(reg32(ctx->r5));
    const std::uint32_t config = reg32(ctx->r6);
    const std::uint32_t h = reg32(ctx->r7);
    StackFrame frame(ctx, 0x20);
    // The bus number indexes the array of aux bus records, and the effect unit lies inside the
    // bus's own record, so it needs no allocation here.
    const std::uint32_t aux = lw(rdram, d + std_driver::aux_buses) + u32(bus_number) * std_bus::aux_size;
    const std::uint32_t unit = aux + std_bus::effect;
    // The unit has to be built before it can take its source, and it joins the main bus last, in
    // the place the aux bus would otherwise have.
    call(rdram, ctx, func_8002C8D4, unit, config, h);
    call(rdram, ctx, func_8002F0E4, unit, req_set_source, aux);
    request(rdram, ctx, lw(rdram, d + std_driver::main_bus), req_add_source, unit);
    set_result32(ctx, unit);
}

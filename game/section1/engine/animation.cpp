// Main segment: the animation table, the per-animation attribute records (AnimationInfo), the
// four double-buffered animation streams with their request protocol, and the decoder of one
// bone entry of a 98-byte frame record.
//
// A stream pulls one frame record after another from the cartridge by PI DMA into the buffer that
// is not being decoded; the in-flight flag says whether the other buffer's request was issued, so
// a receive never waits on a queue whose request was never made. A stream whose remaining byte
// count is 0 or below (a seek past the animation's end) requests nothing. Frame records are guest
// data: the decoder reads byte by byte and never more than 8 bytes per entry. Animation ids come
// from slot records and ROM tables: an id outside the table's 6291 animations, or any id while
// the table or AnimationInfo is not there (pointer 0), reads as an animation of length 0 with no
// attributes, so no read leaves AnimationTable or AnimationInfo.
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk.h"

#include "guestos/guest_memory.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;

namespace {

namespace as = anim_stream;
namespace io = io_message;
namespace ai = asset_info;

std::uint32_t stream_of(std::uint32_t slot) {
    return animation_stream(slot & 0xFFFFu);
}

bool in_table(std::int32_t id) {
    return id >= first_animation_id && id - first_animation_id < static_cast<std::int32_t>(animation_count);
}

// The table entry and AnimationInfo record of an animation id in the table.
std::uint32_t table_entry(const std::uint8_t* rdram, std::int32_t id) {
    return lw(rdram, animation_table_pointer) + static_cast<std::uint32_t>(4 * (id - first_animation_id));
}

std::uint32_t info_of(const std::uint8_t* rdram, std::int32_t id) {
    return lw(rdram, animation_info_pointer) +
           static_cast<std::uint32_t>(static_cast<std::int32_t>(animation_info_size) * (id - first_animation_id));
}

bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return addr != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}

// True for an id of the table whose entry can be read (the table is built at power-on).
bool known_animation(const std::uint8_t* rdram, std::int32_t id) {
    return in_table(id) && lw(rdram, animation_table_pointer) != 0 && readable(table_entry(rdram, id), 4);
}
// True for an id of the table whose AnimationInfo record can be read (loaded with the loader).
bool known_info(const std::uint8_t* rdram, std::int32_t id) {
    return in_table(id) && lw(rdram, animation_info_pointer) != 0 && readable(info_of(rdram, id), animation_info_size);
}

std::uint32_t queue_of(std::uint32_t r, std::uint32_t w) {
    return r + as::queues + as::queue_size * w;
}

void wait_on(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, std::uint32_t w) {
    call(rdram, ctx, receive_message_shim, queue_of(r, w), 0, 1);
}

// Looks asset `id` up into an AssetFileInfo at `info`.
void look_up(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t info, std::uint32_t id) {
    call(rdram, ctx, func_80003DC4, info, id);
}

std::uint32_t read_be32(const std::uint8_t* rdram, std::uint32_t at) {
    return (static_cast<std::uint32_t>(lbu(rdram, at)) << 24) | (static_cast<std::uint32_t>(lbu(rdram, at + 1)) << 16) |
           (static_cast<std::uint32_t>(lbu(rdram, at + 2)) << 8) | lbu(rdram, at + 3);
}

// A sign-and-magnitude component: `sign` set negates the magnitude.
float signed_magnitude(bool sign, std::uint32_t magnitude) {
    const auto v = static_cast<std::int32_t>(magnitude);
    return static_cast<float>(sign ? -v : v);
}

} // namespace

// Request (a0 slot, a1 ignored): starts the DMA of the next frame record of the slot's stream into
// the buffer that is not ready, then waits for the request issued before it, which makes that
// buffer the ready one. Nothing happens when no bytes remain.
void func_80010F80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t r = stream_of(slot);
    const auto remaining = static_cast<std::int32_t>(lw(rdram, r + as::remaining));
    if (remaining <= 0) {
        return;
    }
    const std::uint32_t w = lbu(rdram, r + as::ready) & 1u;
    const std::uint32_t count = remaining < static_cast<std::int32_t>(frame_record_size)
                                    ? static_cast<std::uint32_t>(remaining)
                                    : frame_record_size;
    const std::uint32_t buffer = lw(rdram, r + as::buffers + 4u * w);
    call(rdram, ctx, func_80030250, buffer, count);
    const std::uint32_t block = r + as::io_blocks + as::io_block_size * w;
    sb(rdram, block + io::priority, static_cast<std::uint8_t>(slot));
    sw(rdram, block + io::queue, queue_of(r, w));
    sw(rdram, block + io::ram, buffer);
    sw(rdram, block + io::rom, lw(rdram, r + as::next_rom));
    sw(rdram, block + io::length, count);
    // The runtime carries the copy out at once; it refuses only a handle or block outside guest
    // memory, which every retry would meet again, so a refusal leaves the stream as it was.
    if (call(rdram, ctx, pi_start_dma_shim, lw(rdram, animation_pi_handle), block, 0) != 0) {
        std::fprintf(stderr, "[jtn] animation read of slot %u refused: no usable cartridge handle\n", slot & 0xFFFFu);
        return;
    }
    const std::uint32_t other = w ^ 1u;
    if (lbu(rdram, r + as::in_flight) != 0) {
        wait_on(rdram, ctx, r, other);
    }
    sb(rdram, r + as::ready, static_cast<std::uint8_t>(other));
    sb(rdram, r + as::in_flight, 1);
    sw(rdram, r + as::next_rom, lw(rdram, r + as::next_rom) + count);
    sw(rdram, r + as::remaining, static_cast<std::uint32_t>(remaining - static_cast<std::int32_t>(count)));
}

// v0 = the slot's current animation id (-1 = none).
void func_80011598(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, stream_of(reg32(ctx->r4)) + as::id))));
}

// v0 = the last game frame the slot posed (-1 = none).
void func_800115BC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(
        ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, stream_of(reg32(ctx->r4)) + as::frame))));
}

// Builds AnimationTable once per power-on: the 4-byte header of every animation file.
void func_800115E0(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, animation_table_pending) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t info = frame.at(0x10);
    const std::uint32_t table = call(rdram, ctx, func_80000898, animation_table_bytes);
    sw(rdram, animation_table_pointer, table);
    const std::uint32_t header = call(rdram, ctx, func_80000898, 4);
    for (std::uint32_t n = 0; n < animation_count; ++n) {
        look_up(rdram, ctx, info, static_cast<std::uint32_t>(first_animation_id) + n);
        call(rdram, ctx, func_80000660, lw(rdram, info + ai::rom_start), header, 4);
        sh(rdram, table + 4u * n, lhu(rdram, header));
        sh(rdram, table + 4u * n + 2u, lhu(rdram, header + 2));
    }
    call(rdram, ctx, func_80000A00, header);
    sw(rdram, animation_table_pending, 0);
}

// v0 = the animation's length in game frames (h1, sign-extended).
void func_80011690(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = static_cast<std::int16_t>(reg32(ctx->r4));
    set_result32(ctx, known_animation(rdram, id)
                          ? static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, table_entry(rdram, id) + 2)))
                          : 0u);
}

// f0 = (h0 & 0x3FF) scaled by the double at 0x8004AA60.
void func_800116AC(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::uint32_t a = known_animation(rdram, id) ? lhu(rdram, table_entry(rdram, id)) & 0x3FFu : 0u;
    set_fpr_f32(ctx, 0, static_cast<float>(static_cast<double>(a) * ldf(rdram, animation_length_factor)));
}

// v0 = h0 >> 10.
void func_800116EC(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = static_cast<std::int16_t>(reg32(ctx->r4));
    set_result32(ctx, known_animation(rdram, id) ? static_cast<std::uint32_t>(lhu(rdram, table_entry(rdram, id)) >> 10)
                                                 : 0u);
}

// Phase value of the slot's current animation (a0 slot): the record's byte 14 from its threshold
// frame (byte 13, 0 = none) on, else the high nibble of byte 0.
void func_8001170C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = stream_of(reg32(ctx->r4));
    const std::int32_t id = lh(rdram, r + as::id);
    if (!known_info(rdram, id)) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t info = info_of(rdram, id);
    const std::uint32_t threshold = lbu(rdram, info + 13);
    if (threshold != 0 && lh(rdram, r + as::frame) >= static_cast<std::int32_t>(threshold)) {
        set_result32(ctx, lbu(rdram, info + 14));
    } else {
        set_result32(ctx, static_cast<std::uint32_t>(lbu(rdram, info + 0) >> 4));
    }
}

// Attributes of an animation (a0 27-byte output, a1 id): v0 = 1 and nothing written for ids below
// 6800 (and past the table); otherwise v0 = 0 and the output is filled from the table entry and AnimationInfo.
void func_8001178C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = reg32(ctx->r4);
    const auto id = static_cast<std::int16_t>(reg32(ctx->r5));
    if (!known_animation(rdram, id) || !known_info(rdram, id)) {
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t e = table_entry(rdram, id);
    const std::uint32_t h0 = lhu(rdram, e);
    const std::uint32_t h1 = lhu(rdram, e + 2);
    const std::uint32_t r = info_of(rdram, id);
    const auto rb = [&](std::uint32_t i) { return lbu(rdram, r + i); };
    sw(rdram, out + 0, (h0 & 0x3FFu) * 4u);
    sb(rdram, out + 4, static_cast<std::uint8_t>(h1));
    sb(rdram, out + 5, static_cast<std::uint8_t>((rb(1) >> 7) & 1u));
    sb(rdram, out + 6, static_cast<std::uint8_t>(rb(0) & 0x0Fu));
    sb(rdram, out + 7, static_cast<std::uint8_t>(h0 >> 10));
    // {output byte, AnimationInfo byte}
    constexpr std::uint8_t copied[18][2] = {{8, 3},   {9, 4},   {10, 18}, {11, 19}, {12, 5},  {13, 6},
                                            {14, 7},  {15, 8},  {16, 9},  {17, 10}, {18, 11}, {19, 12},
                                            {20, 17}, {21, 16}, {22, 2},  {24, 13}, {25, 14}, {26, 15}};
    for (const auto& c : copied) {
        sb(rdram, out + c[0], rb(c[1]));
    }
    sb(rdram, out + 23, static_cast<std::uint8_t>((rb(0) >> 4) & 0x0Fu));
    set_result32(ctx, 0);
}

// v0 = the address of the eight {frame, code} events of the animation's AnimationInfo.
void func_800118C0(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = static_cast<std::int16_t>(reg32(ctx->r4));
    // An id outside the table reads the first animation's events.
    set_result32(ctx, info_of(rdram, in_table(id) ? id : first_animation_id) + animation_info_events);
}

// Loader start: loads AnimationInfo, gives every slot's stream its two buffers and queues and
// resets its state, its effect bytes and its body shape, and takes the cartridge handle.
void func_800118F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t info = frame.at(0x10);
    look_up(rdram, ctx, info, animation_info_asset);
    const std::uint32_t block = call(rdram, ctx, func_80000898, lw(rdram, info + ai::unpacked_size));
    sw(rdram, animation_info_pointer, block);
    call(rdram, ctx, func_80003E88, info, animation_info_asset, block);
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        const std::uint32_t r = animation_stream(s);
        sw(rdram, r + as::buffers, call(rdram, ctx, func_80000898, frame_buffer_size));
        sw(rdram, r + as::buffers + 4, call(rdram, ctx, func_80000898, frame_buffer_size));
        sb(rdram, r + as::fresh, 1);
        sb(rdram, r + as::restart, 0);
        sh(rdram, r + as::id, 0xFFFFu);
        sh(rdram, r + as::frame, 0xFFFFu);
        call(rdram, ctx, osCreateMesgQueue, queue_of(r, 0), r + as::queue_slots, 1);
        call(rdram, ctx, osCreateMesgQueue, queue_of(r, 1), r + as::queue_slots + 4, 1);
        sb(rdram, r + as::ready, 0);
        sb(rdram, r + as::in_flight, 0);
        for (std::uint32_t e = 1; e < 8; ++e) {
            sb(rdram, effect_levels + 8 * s + e, 0xFF);
            sb(rdram, effect_sides + 8 * s + e, 0);
        }
        sb(rdram, body_shapes + s, 0);
    }
    sw(rdram, animation_pi_handle, call(rdram, ctx, cart_rom_init_shim));
    sh(rdram, event_sound_switch, 1);
    sb(rdram, reuse_effect_choice, 0);
}

// Loader stop: waits for every request still in flight, frees the buffers and AnimationInfo. The
// in-flight flags stay as they are; the next start clears them.
void func_80011AA8(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        const std::uint32_t r = animation_stream(s);
        if (lbu(rdram, r + as::in_flight) != 0) {
            wait_on(rdram, ctx, r, (lbu(rdram, r + as::ready) & 1u) ^ 1u);
        }
        for (std::uint32_t w = 0; w < 2; ++w) {
            call(rdram, ctx, func_80000A00, lw(rdram, r + as::buffers + 4 * w));
            sw(rdram, r + as::buffers + 4 * w, 0);
        }
    }
    call(rdram, ctx, func_80000A00, lw(rdram, animation_info_pointer));
    sw(rdram, animation_info_pointer, 0);
}

// Open at a frame (a0 slot, a1 id, a2 frame): a new animation first removes the slot's effects;
// the stream is placed on record frame >> 1 and that record made ready.
void func_800123FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const auto id = static_cast<std::int16_t>(reg32(ctx->r5));
    const auto f = static_cast<std::int16_t>(reg32(ctx->r6));
    const std::uint32_t r = animation_stream(slot);
    if (lh(rdram, r + as::id) != id) {
        call(rdram, ctx, func_80013F90, slot);
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t info = frame.at(0x10);
    look_up(rdram, ctx, info, static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
    const std::int32_t k = f >> 1;
    const std::int32_t skipped = static_cast<std::int32_t>(frame_record_size) * k;
    sw(rdram, r + as::next_rom,
       lw(rdram, info + ai::rom_start) + animation_file_header + static_cast<std::uint32_t>(skipped));
    sw(rdram, r + as::remaining,
       lw(rdram, info + ai::unpacked_size) -
           static_cast<std::uint32_t>(skipped + static_cast<std::int32_t>(animation_file_header)));
    call(rdram, ctx, func_80010F80, slot, 0);
    sh(rdram, r + as::frame, 0xFFFFu);
    sh(rdram, r + as::id, static_cast<std::uint16_t>(id));
    call(rdram, ctx, func_8001258C, slot);
}

// Open at frame 0 (a0 slot, a1 id): the first record becomes ready and the second goes in flight.
void func_800124F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t id = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t r = animation_stream(slot);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t info = frame.at(0x10);
    look_up(rdram, ctx, info, id);
    sw(rdram, r + as::next_rom, lw(rdram, info + ai::rom_start) + animation_file_header);
    sw(rdram, r + as::remaining, lw(rdram, info + ai::unpacked_size) - animation_file_header);
    call(rdram, ctx, func_80010F80, slot, 0);
    sh(rdram, r + as::id, static_cast<std::uint16_t>(id));
    call(rdram, ctx, func_8001258C, slot);
}

// Advance (a0 slot): requests the next record while bytes remain; otherwise collects the request
// in flight, if any. Either way the ready buffer then holds the next frame record.
void func_8001258C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t r = animation_stream(slot);
    if (static_cast<std::int32_t>(lw(rdram, r + as::remaining)) > 0) {
        call(rdram, ctx, func_80010F80, slot, 0);
        return;
    }
    if (lbu(rdram, r + as::in_flight) != 0) {
        const std::uint32_t other = (lbu(rdram, r + as::ready) & 1u) ^ 1u;
        wait_on(rdram, ctx, r, other);
        sb(rdram, r + as::ready, static_cast<std::uint8_t>(other));
        sb(rdram, r + as::in_flight, 0);
    }
}

// Bone entry decoder (a0 source, a1 rotation output, a2 translation output; 3 floats each):
// v0 = the address after the entry (+4, +7 or +8). Without a translation the translation output
// is left alone; an absolute one also becomes TranslationBase, a relative one is added to it.
void func_8001366C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t rot = reg32(ctx->r5);
    const std::uint32_t tr = reg32(ctx->r6);
    const std::uint32_t w = read_be32(rdram, src);
    const double unit = ldf(rdram, rotation_unit);
    swf(rdram, rot + 0, static_cast<float>(static_cast<double>(w & 0x3FFu) * unit));
    swf(rdram, rot + 4, static_cast<float>(static_cast<double>((w >> 10) & 0x3FFu) * unit));
    swf(rdram, rot + 8, static_cast<float>(static_cast<double>((w >> 20) & 0x3FFu) * unit));
    if ((w & 0x80000000u) == 0) {
        set_result32(ctx, src + 4);
        return;
    }
    if ((w & 0x40000000u) != 0) {
        const double scale = ldf(rdram, relative_translation_unit);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint8_t b = lbu(rdram, src + 4 + i);
            const float offset = signed_magnitude((b & 0x80u) != 0, b & 0x7Fu);
            const float v = static_cast<float>(static_cast<double>(offset) * scale);
            swf(rdram, tr + 4 * i, lwf(rdram, translation_base + 4 * i) + v);
        }
        set_result32(ctx, src + 7);
        return;
    }
    const std::uint32_t v = read_be32(rdram, src + 4);
    const float x = signed_magnitude((v & 0x400u) != 0, v & 0x3FFu);
    const float y = signed_magnitude((v & 0x200000u) != 0, (v >> 11) & 0x3FFu);
    const float z = signed_magnitude((v & 0x80000000u) != 0, (v >> 22) & 0x1FFu);
    const float t[3] = {x, y, z};
    for (std::uint32_t i = 0; i < 3; ++i) {
        swf(rdram, tr + 4 * i, t[i]);
        swf(rdram, translation_base + 4 * i, t[i]);
    }
    set_result32(ctx, src + 8);
}

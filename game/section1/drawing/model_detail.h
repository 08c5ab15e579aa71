// Helpers shared by the model, texture-list, sprite, composition and mesh routines: heap calls
// whose failure is reported once, a display-list writer that skips a missing block and stops at
// the end of a bounded one, the size of a heap block from its header, the asset calls, and the
// 13-command texture load.
#pragma once

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"

#include <algorithm>
#include <cstdint>

namespace tvn2::model_detail {

enum class Trouble { memory, list_overflow, mesh_vertices, bad_band };
// Prints `message` the first time `which` happens after the last reset_model_reports().
void report(Trouble which, const char* message);

// Command addresses: the guest address plus 0x80000000, modulo 2^32.
inline std::uint32_t phys(std::uint32_t addr) {
    return addr + 0x80000000u;
}

// 1 << (b & 31) as the guest's 32-bit shift computes it.
inline std::uint32_t shift_of(std::uint32_t b) {
    return 1u << (b & 31u);
}

inline std::uint32_t heap_alloc(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes) {
    const std::uint32_t p = call(rdram, ctx, func_80000898, bytes);
    if (p == 0) {
        report(Trouble::memory, "model services: the game heap is exhausted; a model, list or texture is left out");
    }
    return p;
}
inline void heap_free(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p) {
    call(rdram, ctx, func_80000A00, p);
}

// Usable bytes of the heap block at `p`, from its header; `unknown_size` when `p` is no
// allocated heap block.
inline constexpr std::uint64_t unknown_size = UINT64_MAX;
inline std::uint64_t heap_block_bytes(const std::uint8_t* rdram, std::uint32_t p) {
    const std::uint32_t h = p - 16u;
    if ((p & 15u) != 0 || h < heap_arena || h >= heap_arena_end ||
        lw(rdram, h + heap_block::magic) != heap_block::magic_allocated) {
        return unknown_size;
    }
    const std::uint32_t units = lw(rdram, h + heap_block::size);
    if (units == 0 || units > heap_arena_units) {
        return unknown_size;
    }
    return (units - 1u) * 16ull;
}

// Writes commands from `at`. A writer on address 0 (a failed allocation) writes nothing. A bounded
// writer (limit = bytes of its block) keeps its last command for the end of the list: a command
// that would take it ends the list there instead, and the overflow is reported once.
class ListWriter {
public:
    ListWriter(std::uint8_t* rdram, std::uint32_t at, std::uint64_t limit = unknown_size)
        : rdram_(rdram), cur_(at), limit_(limit), dead_(at == 0 || limit < 8) {}

    void put(std::uint32_t w0, std::uint32_t w1) {
        if (dead_) {
            return;
        }
        if (w0 != gfx::end_list && used_ + 16u > limit_) {
            sw(rdram_, cur_, gfx::end_list);
            sw(rdram_, cur_ + 4, 0);
            last_ = cur_;
            dead_ = true;
            report(Trouble::list_overflow, "model services: a display list does not fit its block; it is cut short");
            return;
        }
        sw(rdram_, cur_, w0);
        sw(rdram_, cur_ + 4, w1);
        last_ = cur_;
        cur_ += 8;
        used_ += 8;
        if (used_ + 8u > limit_) {
            dead_ = true; // the block is full
        }
    }
    std::uint32_t cursor() const { return cur_; }
    std::uint32_t last() const { return last_; } // address of the last command written, 0 for none
    bool stopped() const { return dead_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t cur_;
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    std::uint32_t last_ = 0;
    bool dead_;
};

// The 13 commands that load a colour-indexed texture (8-bit indices when ci is 1) and its palette
// into texture memory: palette at word 256, texels as one block, tile 0 of w x h texels.
inline void texture_load(const std::uint8_t* rdram, ListWriter& out, std::uint32_t image, std::uint32_t palette,
                         std::int32_t w, std::int32_t h, bool eight_bit) {
    const std::uint32_t cms = lbu(rdram, image + image_file::clamp_s) & 3u;
    const std::uint32_t cmt = lbu(rdram, image + image_file::clamp_t) & 3u;
    const std::uint32_t masks = lbu(rdram, image + image_file::log2_width) & 0xFu;
    const std::uint32_t maskt = lbu(rdram, image + image_file::log2_height) & 0xFu;
    const std::uint32_t tile_bits = cmt << 18 | maskt << 14 | cms << 8 | masks << 4;
    const auto area = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h));
    const std::int32_t n = std::min<std::int32_t>(2048, eight_bit ? (area + 1) >> 1 : (area + 3) >> 2);
    const std::int32_t w8 = eight_bit ? w / 8 : w / 16;
    const std::uint32_t numerator = static_cast<std::uint32_t>(std::max(1, w8) + 2047);
    std::uint32_t d = numerator;
    if (w8 > 0 && (static_cast<std::uint32_t>(w8) & 0xFFFFu) != 0) {
        d = (numerator & 0xFFFFu) / (static_cast<std::uint32_t>(w8) & 0xFFFFu);
    }
    if (eight_bit) {
        d &= 0xFFFu;
    }
    const std::uint32_t line =
        eight_bit ? static_cast<std::uint32_t>((w + 7) >> 3) : static_cast<std::uint32_t>((w + 14) >> 4);

    out.put(0xFD100000u, phys(palette));
    out.put(0xE8000000u, 0);
    out.put(0xF5000100u, 0x07000000u);
    out.put(0xE6000000u, 0);
    out.put(0xF0000000u, eight_bit ? 0x073FC000u : 0x0703C000u);
    out.put(gfx::pipe_sync, 0);
    out.put(0xFD500000u, phys(image + image_file::texels));
    out.put(0xF5500000u, 0x07000000u | tile_bits);
    out.put(0xE6000000u, 0);
    out.put(0xF3000000u, 0x07000000u | (static_cast<std::uint32_t>(n - 1) & 0xFFFu) << 12 | d);
    out.put(gfx::pipe_sync, 0);
    out.put((eight_bit ? 0xF5480000u : 0xF5400000u) | ((line << 9) & 0x3FE00u), tile_bits);
    out.put(0xF2000000u, ((static_cast<std::uint32_t>(w - 1) * 4u) & 0xFFFu) << 12 |
                             ((static_cast<std::uint32_t>(h - 1) * 4u) & 0xFFFu));
}

// The cull test of a part or record whose vertices are first .. first + count.
inline void cull_test(ListWriter& out, std::int32_t first_slot, std::int32_t count) {
    const std::uint32_t first = static_cast<std::uint32_t>(first_slot) & 0x7FFFu;
    out.put(0x03000000u | (first * 2u), ((first + static_cast<std::uint32_t>(count)) * 2u) & 0xFFFFu);
}

// Unpacked size of asset file `number` (through the look-up, which parks on a bad number).
inline std::uint32_t asset_size(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t info = frame.at(0x18);
    call(rdram, ctx, func_80003DC4, info, number & 0xFFFFu);
    return lw(rdram, info + asset_info::unpacked_size);
}

// Loads asset file `number` to `dst`; nothing when dst is 0.
inline void asset_load(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number, std::uint32_t dst) {
    if (dst == 0) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_80003E88, frame.at(0x18), number & 0xFFFFu, dst);
}

} // namespace tvn2::model_detail

// Helpers the save-image files of the front end share: the image address, guest-range clears and
// copies, the block checksum, big-endian checksum words, the character code and index lookups,
// the bit streams of the packed areas and the rebuild of one character record.
#pragma once

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2::fesave {

// The SaveImage, 0 when start-up could not allocate it (every save routine then does nothing).
inline std::uint32_t image(const std::uint8_t* rdram) {
    return lw(rdram, image_pointer);
}

inline void clear(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), 0, n);
}
inline void copy(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t n) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), n);
}

// The save checksum of `n` bytes at `addr`: g += i + (b[i] << (i & 15)), wrapping at 32 bits.
inline std::uint32_t checksum(const std::uint8_t* rdram, std::uint32_t addr, std::int32_t n) {
    std::uint32_t g = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t ui = static_cast<std::uint32_t>(i);
        g += ui + (static_cast<std::uint32_t>(lbu(rdram, addr + ui)) << (ui & 15u));
    }
    return g;
}
inline std::uint32_t load_be32(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::uint32_t>(lbu(rdram, addr)) << 24 | static_cast<std::uint32_t>(lbu(rdram, addr + 1)) << 16 |
           static_cast<std::uint32_t>(lbu(rdram, addr + 2)) << 8 | lbu(rdram, addr + 3);
}
inline void store_be32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        sb(rdram, addr + i, static_cast<std::uint8_t>(v >> (24 - 8 * i)));
    }
}

// The character index of a character code (0 for a code not listed), as the packed blocks store
// it, and the code of an index: the main segment's two lookups.
inline std::uint32_t glyph_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return call(rdram, ctx, func_8000A2B0, code);
}
inline std::uint32_t code_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t glyph) {
    return call(rdram, ctx, func_8000A270, glyph);
}

// A bit stream over the main segment's LSB-first writer and reader; the bit position lives in a
// guest word of the caller's frame.
class Bits {
public:
    Bits(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t position_word, std::uint32_t stream)
        : rdram_(rdram), ctx_(ctx), position_(position_word), stream_(stream) {
        sw(rdram_, position_, 0);
    }
    // Starts again at bit 0 of `stream`.
    void restart(std::uint32_t stream) {
        stream_ = stream;
        sw(rdram_, position_, 0);
    }
    void write(std::uint32_t value, std::uint32_t width) {
        call(rdram_, ctx_, func_80006F5C, value, width, stream_, position_);
    }
    std::uint32_t read(std::uint32_t width) { return call(rdram_, ctx_, func_80007004, width, stream_, position_); }

private:
    std::uint8_t* rdram_;
    GuestContext* ctx_;
    std::uint32_t position_;
    std::uint32_t stream_;
};

// The fields of selection kind `kind` (0-3) from the 20-byte selection at `rec`, as its
// descriptor lists them, into a stream; and back. The list is walked at most as far as a packed
// selection can hold.
inline void write_selection_fields(std::uint8_t* rdram, Bits& bits, std::uint32_t rec, std::uint32_t kind) {
    const std::uint32_t d = lw(rdram, selection_descriptors + 4 * (kind & 3u));
    for (std::uint32_t f = 0; f < max_descriptor_fields; ++f) {
        const std::uint32_t width = lbu(rdram, d + 2 * f + 1);
        if (width == 0) {
            break;
        }
        bits.write(lbu(rdram, rec + lbu(rdram, d + 2 * f)), width);
    }
}
inline void read_selection_fields(std::uint8_t* rdram, Bits& bits, std::uint32_t rec, std::uint32_t kind) {
    const std::uint32_t d = lw(rdram, selection_descriptors + 4 * (kind & 3u));
    for (std::uint32_t f = 0; f < max_descriptor_fields; ++f) {
        const std::uint32_t width = lbu(rdram, d + 2 * f + 1);
        if (width == 0) {
            break;
        }
        const std::uint32_t offset = lbu(rdram, d + 2 * f);
        sb(rdram, rec + offset, static_cast<std::uint8_t>(bits.read(width)));
    }
}

// The SaveBlockTable entry of block `i`.
inline std::uint32_t entry(std::uint32_t i) {
    return block_table + block_entry_bytes * i;
}

// Packs a 62-byte cell into a 51-byte part of a character record, and back: bytes 41-61 copied,
// the twelve characters of bytes 0-23 and the seven of bytes 25-38 packed, byte 40 copied.
void pack_cell_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cell, std::uint32_t part);
void unpack_cell_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part, std::uint32_t cell);

// The SI access lock of a save or pak operation: taken unless the lock word says it is held;
// released with the lock word cleared in every case.
inline void take_lock(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, lock_word) == 0) {
        StackFrame frame(ctx, 0x18);
        sw(rdram, lock_word, call(rdram, ctx, func_800049F4));
    }
}
inline void release_lock(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80004A38);
    sw(rdram, lock_word, 0);
}

// Reads (direction 0) or writes (1) the whole ExtraSaveBlock from or to the game's file on the
// open pak. v0 of the SDK's file transfer: 0 or its code.
inline std::uint32_t pak_file_transfer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t direction) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, pak_file_bytes);
    set_stack_arg(rdram, ctx, 5, lw(rdram, extra_block_pointer));
    return call(rdram, ctx, func_80035070, pak_record, lw(rdram, pak_file_number), direction, 0);
}

// Sum and ratio of the OutcomeTable entry at `entry` from its three counts.
void outcome_sum_ratio(std::uint8_t* rdram, std::uint32_t entry);

// Rebuilds the 215-byte record of character index c at `record` from the character data, with
// its record checksum.
void build_character_record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t data_record,
                            std::uint32_t record);
// Rebuilds the 184-byte tail record at `tail` from the data record, with its checksum.
void build_tail_record(std::uint8_t* rdram, std::uint32_t data_record, std::uint32_t tail);

// Packs the ten option bytes into the three option-bit bytes of block 1 (bits 18-23 stay 0).
void pack_option_bits(std::uint8_t* rdram, std::uint32_t img);

// Heap allocation and free through the main segment; a failed allocation is reported here.
std::uint32_t allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes, const char* what);
void release(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block);

} // namespace tvn2::fesave

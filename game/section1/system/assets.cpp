// Main segment: the asset files. The file table is copied from ROM once and a size table built
// from it; a look-up fills an AssetFileInfo from the two, and a load reads a file to RAM,
// unpacking LZSS-packed files through a temporary heap block.
//
// Tables and packed streams are ROM data and count as outside input. A file number outside the
// table, or a file whose table entry is broken (it starts before the file ahead of it, ends before
// it starts, or has bytes past the ROM's end), stops the program with a message naming the
// routine and the file: the game's own check would park the calling thread for good, which leaves
// the program hanging without a word. Once the exit is requested the thread parks as the game
// does, so the shutdown ends it. The unpacker never writes past the unpacked size it was given nor
// outside guest memory, and never reads past the packed block the load read (a direct call, which
// knows no block length, reads at most to the end of guest memory): a stream that runs out ends
// the file.
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "guestos/os_thread_routines.h"
#include "guestos/runtime_exit.h"
#include "quorix/rom_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace tvn2;

namespace {

namespace ai = asset_info;

// Bytes of readable guest memory from `addr` to the end of the region; 0 outside it.
std::uint64_t readable_from(std::uint32_t addr) {
    const std::uint64_t offset = guestos::host_offset(guestos::sign_extend_addr(addr));
    return offset < guestos::rdram_rw_size ? guestos::rdram_rw_size - offset : 0;
}

// Ends the program for a look-up the game cannot go on from. While the exit is requested the
// thread parks instead, as the game's own check does, and the shutdown ends it.
[[noreturn]] void stop_for_bad_file(std::uint8_t* rdram, GuestContext* ctx) {
    if (guestos::exit_requested()) {
        idle_loop_shim(rdram, ctx);
    }
    GUESTOS_FATAL_EXIT(1);
}

// The table word of file position `i` (0..13090) without its packed bit: the ROM position, from
// asset_base_rom, of file i + 1.
std::uint32_t table_position(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, lw(rdram, asset_file_table_word) + 4u * i) & ~asset_packed_bit;
}

// The file number of a1 (its low 16 bits) when it is in 1..13090 and its table entry is whole;
// otherwise the program stops with a message (`routine` names the caller).
std::uint32_t checked_file_number(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a1, const char* routine) {
    const std::uint32_t number = a1 & 0xFFFFu;
    if (number == 0 || number > asset_file_count) {
        if (!guestos::exit_requested()) {
            std::fprintf(stderr, "[jtn] %s: asset file %u is outside the asset table (files 1-%u)\n", routine, number,
                         asset_file_count);
        }
        stop_for_bad_file(rdram, ctx);
    }
    const std::uint32_t start = table_position(rdram, number - 1);
    const std::uint32_t end = table_position(rdram, number);
    const std::uint32_t previous = number > 1 ? table_position(rdram, number - 2) : 0;
    const std::uint64_t rom_end = static_cast<std::uint64_t>(asset_base_rom) + end;
    // An empty file reads nothing, so only a file with bytes must lie inside the ROM.
    if (start < previous || end < start || (end > start && rom_end > quorix::get_rom().size())) {
        if (!guestos::exit_requested()) {
            std::fprintf(stderr,
                         "[jtn] %s: asset file %u has a broken table entry (ROM 0x%08X-0x%08llX, the file before it "
                         "starts at 0x%08X, the ROM ends at 0x%08zX)\n",
                         routine, number, asset_base_rom + start, static_cast<unsigned long long>(rom_end),
                         asset_base_rom + previous, quorix::get_rom().size());
        }
        stop_for_bad_file(rdram, ctx);
    }
    return number;
}

// Fills the AssetFileInfo at `info` for file `number` (1..13090) from the two tables.
void fill_info(std::uint8_t* rdram, std::uint32_t info, std::uint32_t number) {
    const std::uint32_t table = lw(rdram, asset_file_table_word);
    const std::uint32_t word = lw(rdram, table + 4u * (number - 1));
    const std::uint32_t next = lw(rdram, table + 4u * number);
    const std::uint32_t start = asset_base_rom + (word & ~asset_packed_bit);
    const std::uint32_t end = asset_base_rom + (next & ~asset_packed_bit);
    sw(rdram, info + ai::rom_start, start);
    sw(rdram, info + ai::rom_end, end);
    sw(rdram, info + ai::unpacked_size, lw(rdram, lw(rdram, asset_size_table_word) + 4u * (number - 1)));
    sw(rdram, info + ai::packed_length, (word & asset_packed_bit) != 0 ? end - start : 0u);
}

// Unpacks the packed file at `src` (size header, then tokens) to `dst`. The file occupies at most
// `packed_length` bytes from `src`, header included.
void unpack(std::uint8_t* rdram, std::uint32_t src, std::uint32_t dst, std::uint64_t packed_length) {
    packed_length = std::min(packed_length, readable_from(src));
    if (packed_length < lzss::header_bytes) {
        return; // not even a whole size header: nothing to unpack
    }
    std::uint32_t size = 0;
    for (std::uint32_t i = 0; i < lzss::header_bytes; ++i) {
        size = (size << 8) | lbu(rdram, src + i);
    }
    if (size == 0) {
        return;
    }
    const std::uint64_t out_limit = std::min<std::uint64_t>(size, readable_from(dst));
    const std::uint64_t zeroed = std::min<std::uint64_t>(out_limit, lzss::window_size);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(dst), 0, static_cast<std::size_t>(zeroed));

    const std::uint32_t stream = src + lzss::header_bytes;
    const std::uint64_t stream_length = packed_length - lzss::header_bytes;
    std::uint64_t in = 0;
    auto next = [&](std::uint8_t& b) {
        if (in >= stream_length) {
            return false;
        }
        b = lbu(rdram, stream + static_cast<std::uint32_t>(in));
        ++in;
        return true;
    };

    std::uint64_t k = 0; // bytes written
    std::uint32_t flags = 0;
    while (k < out_limit) {
        flags >>= 1;
        std::uint8_t b = 0;
        if ((flags & 0x100u) == 0) {
            if (!next(b)) {
                return;
            }
            flags = b | 0xFF00u;
        }
        if ((flags & 1u) != 0) {
            if (!next(b)) {
                return;
            }
            sb(rdram, dst + static_cast<std::uint32_t>(k), b);
            ++k;
            continue;
        }
        std::uint8_t b0 = 0;
        std::uint8_t b1 = 0;
        if (!next(b0) || !next(b1)) {
            return;
        }
        const std::uint32_t position = b0 | ((b1 & 0xF0u) << 4);
        const std::uint32_t length = (b1 & 0x0Fu) + lzss::min_match;
        // Distance back from the output position to the window byte: -4096..-1.
        std::int64_t n =
            static_cast<std::int64_t>((position + lzss::max_match) & 0xFFFu) - static_cast<std::int64_t>(k & 0xFFFu);
        if (n >= 0) {
            n -= lzss::window_size;
        }
        for (std::uint32_t j = 0; j < length && k < out_limit; ++j) {
            const std::int64_t from = static_cast<std::int64_t>(k) + n;
            const std::uint8_t v = from < 0 ? 0 : lbu(rdram, dst + static_cast<std::uint32_t>(from));
            sb(rdram, dst + static_cast<std::uint32_t>(k), v);
            ++k;
        }
    }
}

} // namespace

// Table start: copies the file table from ROM into a heap block and builds the size table, with
// one 4-byte ROM read per packed file for its size header. Runs once, on a fresh heap.
void func_80003CB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t table = call(rdram, ctx, func_80000898, asset_file_table_bytes);
    sw(rdram, asset_file_table_word, table);
    call(rdram, ctx, func_80000660, asset_table_rom, table, asset_file_table_bytes);
    const std::uint32_t sizes = call(rdram, ctx, func_80000898, asset_size_table_bytes);
    sw(rdram, asset_size_table_word, sizes);
    const std::uint32_t scratch = call(rdram, ctx, func_80000898, 4);
    for (std::uint32_t i = 0; i < asset_file_count; ++i) {
        const std::uint32_t word = lw(rdram, table + 4u * i);
        std::uint32_t size = 0;
        if ((word & asset_packed_bit) != 0) {
            call(rdram, ctx, func_80000660, asset_base_rom + (word & ~asset_packed_bit), scratch, 4);
            size = lw(rdram, scratch);
        } else {
            size = (lw(rdram, table + 4u * (i + 1)) & ~asset_packed_bit) - (word & ~asset_packed_bit);
        }
        sw(rdram, sizes + 4u * i, size);
    }
    call(rdram, ctx, func_80000A00, scratch);
}

// Look-up (a0 AssetFileInfo to fill, a1 file number, low 16 bits): fills the record; a number
// outside 1..13090 or a broken table entry stops the program and writes nothing.
void func_80003DC4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t info = reg32(ctx->r4);
    const std::uint32_t number = checked_file_number(rdram, ctx, reg32(ctx->r5), "Asset look-up func_80003DC4");
    fill_info(rdram, info, number);
}

// Load (a0 AssetFileInfo to fill, a1 file number, a2 destination): reads the file to a2, unpacked,
// and copies its record to a0; v0 = a0. A bad number stops as the look-up does. When no heap block
// for a packed file can be had, the record is all zero and the destination untouched.
void func_80003E88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t info = reg32(ctx->r4);
    const std::uint32_t number = checked_file_number(rdram, ctx, reg32(ctx->r5), "Asset load func_80003E88");
    const std::uint32_t dst = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t local = frame.at(0x18);
    fill_info(rdram, local, number);

    const std::int32_t packed = static_cast<std::int32_t>(lw(rdram, local + ai::packed_length));
    if (packed <= 0) {
        call(rdram, ctx, func_80000660, lw(rdram, local + ai::rom_start), dst, lw(rdram, local + ai::unpacked_size));
    } else {
        const std::uint32_t block = call(rdram, ctx, func_80000898, static_cast<std::uint32_t>(packed));
        if (block == 0) {
            for (std::uint32_t i = 0; i < ai::size; i += 4) {
                sw(rdram, local + i, 0);
            }
        } else {
            call(rdram, ctx, func_80000660, lw(rdram, local + ai::rom_start), block,
                 static_cast<std::uint32_t>(packed));
            unpack(rdram, block, dst, static_cast<std::uint32_t>(packed));
            call(rdram, ctx, func_80000A00, block);
        }
    }
    for (std::uint32_t i = 0; i < ai::size; i += 4) {
        sw(rdram, info + i, lw(rdram, local + i));
    }
    set_result32(ctx, info);
}

// Unpack (a0 packed file in RAM, from its size header; a1 destination of at least the unpacked
// size): the first min(size, 4096) destination bytes are zeroed, then the tokens decoded.
void func_80004008(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    unpack(rdram, src, dst, readable_from(src));
}

// Fuzz target of the asset files: arbitrary table words, file numbers and packed streams go to the
// look-up, the load and the unpacker on real guest memory, with the files read through the ROM
// DMA from a synthetic ROM. Whatever the input, nothing may crash, hang or trip a sanitizer.
//
// Input: byte 0 flags (bit 0 also runs the unpacker directly on the file bytes, placed to end at
// the end of guest memory; bit 1 puts that unpacker's destination near the end of guest memory),
// bytes 1-2 the file number (any 16 bits: 0 and numbers above 13090 park), bytes 3-10 the two
// table words around it (positions kept inside the synthetic ROM's 64 KiB of files, bit 0 as
// given), bytes 11-14 the size-table word of a packed file (kept below 64 KiB: a packed word
// followed by a lower position is read as a stored file of that size, so the size keeps the read
// inside the ROM), then the file bytes from the asset base. A stored file's size is what the table
// start computes from the two positions. The unpacker takes its sizes from the file bytes, whole.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "tvn2_cartridge_data/lzss.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t file_area = 0x10000u;      // bytes of files after the asset base
constexpr std::uint32_t table_block = 0x80500000u; // the file table's block
constexpr std::uint32_t size_block = 0x80510000u;  // the size table's block
constexpr std::uint32_t info = 0x80520000u;
constexpr std::uint32_t dest = 0x80400000u;
constexpr std::uint32_t dest_near_end = 0x9FFFF000u;
constexpr std::uint64_t memory_end = 0xA0000000u;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("asset fuzz");
        guestos::mark_game_side_thread();
        guestos::request_exit(); // a park ends the call (thread_terminated) instead of the program
        return made;
    }();
    return r;
}

void call(std::uint8_t* rdram, NativeFunction fn, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2 = 0) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    ctx.r4 = sign_extend32(a0);
    ctx.r5 = sign_extend32(a1);
    ctx.r6 = sign_extend32(a2);
    try {
        fn(rdram, &ctx);
    } catch (const guestos::thread_terminated&) {
        // a bad file number parked the thread
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 15) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();

    const std::uint8_t flags = data[0];
    const std::uint32_t number = (std::uint32_t{data[1]} << 8) | data[2];
    const std::uint32_t w0 = be32(data + 3) & 0xFFFFu;
    const std::uint32_t w1 = be32(data + 7) & 0xFFFFu;
    const std::uint32_t packed_size = be32(data + 11) & 0xFFFFu;
    const std::uint8_t* files = data + 15;
    const std::size_t files_size = std::min<std::size_t>(size - 15, file_area);

    std::vector<std::uint8_t> rom(asset_base_rom + 2 * file_area + 0x10, 0); // every read stays inside
    std::copy(files, files + files_size, rom.begin() + asset_base_rom);
    quorix::set_rom_contents(std::move(rom));
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    cart_rom_init_shim(rdram, &ctx);
    guestos::store_u32(rdram, guestos::sign_extend_addr(cart_handle_pointer), static_cast<std::uint32_t>(ctx.r2));

    // The two tables, with the words around the file number.
    auto put = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
    };
    put(asset_file_table_word, table_block);
    put(asset_size_table_word, size_block);
    const std::uint32_t n = number & 0xFFFFu;
    if (n >= 1 && n <= asset_file_count) {
        put(table_block + 4 * (n - 1), w0);
        put(table_block + 4 * n, w1);
        put(size_block + 4 * (n - 1), (w0 & 1) != 0 ? packed_size : (w1 & ~1u) - (w0 & ~1u));
    }

    call(rdram, func_80003DC4, info, number);
    call(rdram, func_80003E88, info, number, dest);

    if ((flags & 1) != 0) {
        const std::uint32_t src = static_cast<std::uint32_t>(memory_end - files_size);
        guestos::copy_to_guest(rdram, guestos::sign_extend_addr(src), files, files_size);
        call(rdram, func_80004008, src, (flags & 2) != 0 ? dest_near_end : dest);
    }
    // The next input finds tables holding only its own words. The heap stays as the load left it
    // (its temporary block freed), and nothing here writes into it.
    if (n >= 1 && n <= asset_file_count) {
        put(table_block + 4 * (n - 1), 0);
        put(table_block + 4 * n, 0);
        put(size_block + 4 * (n - 1), 0);
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto seed = [](std::uint8_t flags, std::uint16_t number, std::uint32_t w0, std::uint32_t w1, std::uint32_t packed,
                   const std::vector<std::uint8_t>& files) {
        std::vector<std::uint8_t> s{flags, static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
        for (const std::uint32_t w : {w0, w1, packed}) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                s.push_back(static_cast<std::uint8_t>(w >> shift));
            }
        }
        s.insert(s.end(), files.begin(), files.end());
        return s;
    };
    std::vector<std::uint8_t> text;
    for (int i = 0; i < 40; ++i) {
        for (const char c : std::string("asset files ")) {
            text.push_back(static_cast<std::uint8_t>(c + i % 3));
        }
    }
    const std::vector<std::uint8_t> packed = tvn2_testing::lzss_pack(text);
    const std::vector<std::uint8_t> run =
        tvn2_testing::LzssWriter().literal(0x41).match_back(1, 1, 18).match(0xFEE, 18).file(5000);
    const auto packed_end = static_cast<std::uint32_t>(packed.size() + 1) & ~1u;
    return {
        seed(0, 1, 0, 16, 0, std::vector<std::uint8_t>(16, 0x5A)),                     // stored
        seed(1, 2, 1, packed_end, static_cast<std::uint32_t>(text.size()), packed),    // packed
        seed(3, 7, 1, static_cast<std::uint32_t>(run.size() + 1) & ~1u, 5000, run),    // runs, end of memory
        seed(0, 0, 0, 0, 0, {}),                                                       // parks
        seed(0, 13091, 0, 0, 0, {}),                                                   // parks
        seed(1, 13090, 0x11, 0x10, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}), // wrapped length
    };
}

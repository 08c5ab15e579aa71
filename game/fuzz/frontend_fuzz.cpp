// Fuzz target of the front-end library's resource formats: arbitrary asset files, held by the
// resource cache as loaded files, are served as image resources to the image texture loads, as
// bundles to the bundle reader and as text banks to the message lookup. Whatever the input,
// nothing may crash, hang or trip a sanitizer.
//
// Input: bytes 0-1 a first row or row length, bytes 2-3 a row count or byte offset, bytes 4-7 a
// bundle index, bytes 8-9 a message id, bytes 10-15 the first message range (first, last, bank
// file number), then the file (at most 64 KiB), held under file number 100.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
namespace re = tvn2::frontend::resource_entry;

constexpr std::uint32_t file_number = 100;
constexpr std::uint32_t file_block = 0x80400000u;
constexpr std::uint32_t max_file = 0x10000u;
constexpr std::uint32_t cursor = 0x80500000u;
constexpr std::uint32_t list = 0x80500100u;
constexpr std::uint32_t scratch = 0x80510000u;

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (be16(p) << 16) | be16(p + 2);
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("front-end fuzz");
}

using tvn2_fuzz::call;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    auto put = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
    };
    auto put16 = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(addr), static_cast<std::uint16_t>(v));
    };
    const std::uint32_t a = be16(data);
    const std::uint32_t b = be16(data + 2);
    const std::uint32_t index = be32(data + 4);
    const std::uint32_t id = be16(data + 8);
    const std::size_t file_size = std::min<std::size_t>(size - 16, max_file);

    // The file as the loading pass leaves it: in a block, held by a ready entry.
    guestos::fill_guest(rdram, guestos::sign_extend_addr(file_block), 0, max_file + 16);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(file_block), data + 16, file_size);
    call(rdram, func_800F0C40, {});
    put(resource_cache + re::key, file_number);
    put(resource_cache + re::address, file_block);
    put(resource_cache + re::countdown, 2);
    put(resource_cache + re::flags, 0);
    for (std::uint32_t i = 0; i < message_ranges; ++i) {
        put16(message_range_table + 6 * i, i == 0 ? be16(data + 10) : 0xFFFF);
        put16(message_range_table + 6 * i + 2, i == 0 ? be16(data + 12) : 0);
        put16(message_range_table + 6 * i + 4, i == 0 ? be16(data + 14) : 0);
    }

    // Every image load appends a bounded sequence, so one list buffer serves them all.
    auto load = [&](NativeFunction fn, std::vector<std::uint32_t> args) {
        put(cursor, list);
        call(rdram, fn, std::move(args));
    };
    load(func_800F1F30, {cursor, file_number});
    load(func_800F1FD8, {cursor, file_number, a & 3, b & 3, a >> 12, b >> 12});
    load(func_800F2298, {cursor, a, b, file_number});
    load(func_800F20C0, {cursor, file_number});
    load(func_800F238C, {cursor, a, file_number});
    load(func_800F246C, {cursor, file_number});
    load(func_800F21D4, {cursor, a, file_number, b});
    load(func_800F2160, {cursor, file_block});
    call(rdram, func_800F1190, {file_block, index});
    call(rdram, func_800F1EB8, {file_block, scratch, scratch + 4});
    call(rdram, func_800E9EE8, {id});
    call(rdram, func_800E9EE8, {be16(data + 10) + (id & 0xFF)});
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto seed = [](std::uint32_t a, std::uint32_t b, std::uint32_t index, std::uint32_t id, std::uint32_t first,
                   std::uint32_t last, std::uint32_t bank, const std::vector<std::uint8_t>& file) {
        std::vector<std::uint8_t> s;
        for (const std::uint32_t h : {a, b, index >> 16, index & 0xFFFFu, id, first, last, bank}) {
            s.push_back(static_cast<std::uint8_t>(h >> 8));
            s.push_back(static_cast<std::uint8_t>(h));
        }
        s.insert(s.end(), file.begin(), file.end());
        return s;
    };
    std::vector<std::uint8_t> image(16 + 32 + 32 * 16 / 2, 0x11);
    image[5] = 32;
    image[7] = 16;
    image[8] = 4;
    image[11] = 16;
    std::vector<std::uint8_t> wide = image;
    wide[4] = 0xFF;
    wide[5] = 0xFF;
    wide[8] = 8;
    wide[10] = 0xFF;
    const std::vector<std::uint8_t> bundle = {3, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 20, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2};
    const std::vector<std::uint8_t> bank = {0, 6, 0, 9, 0xFF, 0xFF, 'A', 'B', 0, 'C', 0};
    return {
        seed(4, 8, 1, 0xF0BE, 0xF1F5, 0xF1F7, file_number, image),
        seed(0xFFFF, 0xFFFF, 0xFFFFFFFFu, 0xF1F6, 0xF1F5, 0xF1F7, file_number, wide),
        seed(0, 0, 2, 0xF1F7, 0xF1F5, 0xF1F7, file_number, bundle),
        seed(0, 0, 0, 0xF1F8, 0xF1F5, 0xFFFF, file_number, bank),
        seed(0, 0, 0, 0x0001, 0x0000, 0x7FFF, 13091, {}),
    };
}

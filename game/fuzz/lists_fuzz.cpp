// Fuzz target of the front end's list tables and packed character records: arbitrary asset files
// 97 (sub-lists), 98 (entry map) and the compact records, arbitrary default group records, a
// text bank served as all six name banks, and an arbitrary packed character record go through the
// group block build, the entry lookups, the entry list build and search, the descriptor, the
// group and field unpackers and readers, and the record export. Whatever the input, nothing may
// crash, hang or trip a sanitizer, and the guard words around the list blocks stay as they were.
//
// Input: byte 0 list kind, byte 1 option,
// byte 2 flags (7 in the low bits: run the descriptor search, which walks 133 sub-lists),
// bytes 3-10 eight groups to look up, bytes 11-12 a position, then five chunks, each a big-endian
// u16 length and its bytes (at most the chunk's block): file 97, file 98, the compact records,
// the default group records (5 bytes a group), the text bank; the rest is the packed record
// (161-byte group block, 19-byte field block).
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
namespace ls = tvn2::frontend::shell::lists;
namespace re = tvn2::frontend::resource_entry;

constexpr std::uint32_t guard = 0xC0DEFACEu;
constexpr std::uint32_t arena = 0x80400000u; // blocks, each with a guard word after it
constexpr std::uint32_t stack_top = 0x807FFF00u;

struct Block {
    std::uint32_t word;
    std::uint32_t bytes;
};
// The list blocks in the arena, in order; the files first.
const Block blocks[] = {
    {ls::sublist_file_word, 0x4000},
    {ls::entry_map_word, 0x2000},
    {ls::compact_word, ls::compact_bytes},
    {0, 0x1000},
    {0, 0x1000},
    {ls::group_values_word, ls::group_values_bytes},
    {ls::group_block_word, ls::group_block_bytes},
    {ls::scratch_word, ls::scratch_bytes},
    {ls::positions_word, ls::entry_list_bytes},
    {ls::entries_word, ls::entry_list_bytes},
    {0, 0x200},
    {0, 0x800}, // packed record, export destination
};
enum { file97, file98, compact, groups_chunk, bank, values, group_block, scratch, positions, entries, record, out };

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("list tables fuzz");
}

using tvn2_fuzz::call;

std::uint32_t block_at(std::size_t i) {
    std::uint32_t a = arena;
    for (std::size_t k = 0; k < i; ++k) {
        a += (blocks[k].bytes + 4 + 15) & ~15u;
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    auto put = [rdram](std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
    };
    auto get = [rdram](std::uint32_t addr) { return guestos::load_u32(rdram, guestos::sign_extend_addr(addr)); };
    const std::uint32_t kind = data[0];
    const std::uint32_t option = data[1] & 3u;
    const bool descriptors = (data[2] & 7u) == 7u;
    const std::uint32_t position = static_cast<std::uint32_t>(data[11]) << 8 | data[12];

    guestos::fill_guest(rdram, guestos::sign_extend_addr(arena), 0, block_at(std::size(blocks)) - arena);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(0x80100000u), 0, 0x20000); // the program's own window
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        if (blocks[i].word != 0) {
            put(blocks[i].word, block_at(i));
        }
        put(block_at(i) + blocks[i].bytes, guard);
    }
    // The five chunks.
    std::size_t at = 13;
    for (const std::size_t chunk : {std::size_t{file97}, std::size_t{file98}, std::size_t{compact},
                                    std::size_t{groups_chunk}, std::size_t{bank}}) {
        if (at + 2 > size) {
            break;
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(data[at]) << 8 | data[at + 1],
                                                    std::min<std::size_t>(size - at - 2, blocks[chunk].bytes));
        guestos::copy_to_guest(rdram, guestos::sign_extend_addr(block_at(chunk)), data + at + 2, n);
        at += 2 + n;
    }
    const std::size_t rest = std::min<std::size_t>(size - std::min(size, at), blocks[record].bytes);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(block_at(record)), data + std::min(size, at), rest);

    // ROM tables: the default group records from their chunk, the kinds' lists and one
    // availability record; the name banks ready in the resource cache.
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(ls::default_groups),
                                 guestos::sign_extend_addr(block_at(groups_chunk)), 5 * ls::groups);
    const std::uint32_t kind_list = block_at(groups_chunk) + 0xE00;
    for (std::uint32_t g = 0; g < 40; ++g) {
        guestos::store_u8(rdram, guestos::sign_extend_addr(kind_list + g), static_cast<std::uint8_t>(g * 5 + 1));
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        put(ls::kind_group_lists + 4 * k, kind_list + k);
    }
    put(ls::availability, 0x00070079u);
    call(rdram, func_800F0C40, {});
    for (std::uint32_t i = 0; i < name_banks; ++i) {
        const std::uint32_t e = resource_cache + resource_entry_bytes * i;
        put(e + re::key, first_name_bank_file + i);
        put(e + re::address, block_at(bank));
        put(e + re::countdown, 2);
        put(e + re::flags, 0);
    }

    call(rdram, func_800FDFA8, {kind, option});
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t g = data[3 + k] < ls::groups ? data[3 + k] : data[3 + k] - ls::groups;
        call(rdram, func_800FFE20, {g});
        call(rdram, func_800FFCD0, {g, position});
        call(rdram, func_800FF9F8, {g, position});
        call(rdram, func_800FF9F8, {g, 0xFFFFFFFFu});
        call(rdram, func_800FF8BC, {g, position});
        call(rdram, func_800FF8BC, {g, 0xFFFFFFFFu});
        call(rdram, func_800FFDAC, {0xFFFFFFFFu, position});
        call(rdram, func_800FF40C, {g});
        call(rdram, func_800FF7E4, {position});
        call(rdram, func_800FF878, {position & 0x3FF});
        call(rdram, func_800FF6A4, {g, position & 0xFF});
        call(rdram, func_800FF628, {g, position});
        call(rdram, func_800FFF78, {g});
    }
    call(rdram, func_800FF0F8, {data[3]});
    call(rdram, func_800FF1A4, {data[4] & 7u});
    call(rdram, func_800FF318, {data[5], data[6]});
    call(rdram, func_800FFEA0, {position});
    if (descriptors) {
        call(rdram, func_800FFB5C, {position});
    }
    const std::uint32_t rec = block_at(record);
    call(rdram, func_800FE224_s2, {block_at(out), rec});
    call(rdram, func_800FE3B4, {block_at(out), rec + 161});
    call(rdram, func_800FE2C4_s2, {rec, data[7]});
    call(rdram, func_800FE424_s2, {rec + 161, data[8]});
    call(rdram, func_800FE884_s2, {rec + 161, rec, block_at(out)});

    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        if (get(block_at(i) + blocks[i].bytes) != guard) {
            std::fprintf(stderr, "list tables fuzz: the guard after block %zu was overwritten\n", i);
            std::abort();
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto chunk = [](std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& bytes) {
        s.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
        s.push_back(static_cast<std::uint8_t>(bytes.size()));
        s.insert(s.end(), bytes.begin(), bytes.end());
    };
    // Sub-lists 0 = [], 1 = [10, 11, 12], 2 = [20]; an identity map; groups 1 = (1, 2), 2 = (2).
    const std::vector<std::uint8_t> sublists = {0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 1, 0, 10, 0, 11, 0, 12, 0, 20};
    std::vector<std::uint8_t> map;
    for (std::uint8_t e = 0; e < 32; ++e) {
        map.insert(map.end(), {0, e});
    }
    std::vector<std::uint8_t> groups(5 * 172, 0);
    groups[5] = 1;
    groups[6] = 2;
    groups[9] = 4;
    groups[10] = 2;
    groups[14] = 3;
    const std::vector<std::uint8_t> bank = {0, 4, 0, 6, 'A', 0, 'B', 0};
    std::vector<std::uint8_t> plain = {0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 4};
    chunk(plain, sublists);
    chunk(plain, map);
    chunk(plain, std::vector<std::uint8_t>(64, 0x11));
    chunk(plain, groups);
    chunk(plain, bank);
    plain.insert(plain.end(), 180, 0x5A);
    std::vector<std::uint8_t> wild = {3, 1, 7, 255, 171, 142, 40, 41, 0, 1, 109, 0xFF, 0xFF};
    std::vector<std::uint8_t> huge = sublists;
    huge[4] = 0xFF; // sub-list 0 of 65535 entries past the file's end
    huge[5] = 0xFF;
    chunk(wild, huge);
    chunk(wild, {0xFF, 0xFF, 0xFF, 0xFF});
    chunk(wild, {});
    chunk(wild, std::vector<std::uint8_t>(5 * 172, 0xFF));
    chunk(wild, {0xFF, 0xFF});
    wild.insert(wild.end(), 180, 0xFF);
    return {plain, wild, {5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
}

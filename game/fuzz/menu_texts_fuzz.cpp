// Fuzz target of the menu's text builders and page texts: arbitrary bytes of asset file 4 (the
// character table, held by the resource cache in a heap block that ends at the last readable byte
// of guest memory, so a read past it faults), arbitrary message texts, page message rows, group
// markers, page codes, scroll positions, label kinds and values, codes and dates go through the
// page builder, the group queries and every text builder. No byte of the first 8 MiB of guest
// memory may change outside PageTextBuffer, its cache key and table word, the text slots, the
// resource cache and the stack.
//
// Input: 24 control bytes (page codes, scroll positions, label kind and value, codes, the date
// record), then the bytes the asset (its length first, mod 4096), the messages, the message rows
// and the markers are taken from (repeated to fill them).
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
namespace pt = tvn2::menu::page_texts;

constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::uint32_t readable_end = 0xA0000000u; // the end of readable guest memory
constexpr std::uint32_t text_slot_area = 0x80630000u;
constexpr std::uint32_t message_area = 0x80640000u; // 310 messages of 128 bytes
constexpr std::uint32_t message_bytes = 128u;
constexpr std::uint32_t message_count = 310u;
constexpr std::uint32_t date_record = 0x80660000u;
constexpr std::uint32_t save_image = 0x80670000u; // a zero save image for the slot names
constexpr std::size_t header = 24;

struct Range {
    std::uint32_t begin, end;
};
constexpr Range writable[] = {
    {pt::buffer, pt::buffer + pt::line_bytes* pt::line_count},
    {pt::cache_key, pt::cache_key + 4},
    {pt::table_word, pt::table_word + 4},
    {text_slot_area, text_slot_area + text_slot_count* text_slot_bytes},
    {frontend::resource_cache, frontend::resource_cache + 128 * 16},
    {0x807F0000u, 0x80800000u}, // the stack
};

bool writable_at(std::uint32_t a) {
    return std::any_of(std::begin(writable), std::end(writable),
                       [a](const Range& r) { return a >= r.begin && a < r.end; });
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu texts fuzz");
}

std::uint32_t run(std::uint8_t* rdram, NativeFunction fn, std::vector<std::uint32_t> args = {}) {
    return tvn2_fuzz::call(rdram, fn, args);
}

void fill_cyclic(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bytes, const std::uint8_t* data, std::size_t size,
                 std::size_t& offset) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        sb(rdram, at + i, size == 0 ? 0 : data[offset++ % size]);
    }
}

std::uint32_t word_of(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);
    const std::uint8_t* c = data;
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;

    // Asset file 4 at the very end of readable guest memory, in a heap block of its size.
    const std::uint32_t asset_bytes = rest_size == 0 ? 0u : ((rest[0] << 8 | (rest_size > 1 ? rest[1] : 0)) % 4096u);
    const std::uint32_t asset_units = (asset_bytes + 15u) / 16u;
    const std::uint32_t asset = readable_end - 16u * asset_units;
    const std::uint32_t block = asset - 16u;
    fill_cyclic(rdram, asset, 16u * asset_units, rest, rest_size, offset);
    sw(rdram, block + heap_block::size, asset_units + 1u);
    sw(rdram, block + heap_block::magic, heap_block::magic_allocated);
    std::vector<std::uint8_t> asset_before(16u * asset_units);
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(asset), asset_before.data(), asset_before.size());

    // Messages, rows, markers, the line prefix and the fixed pieces of section-4 data.
    fill_cyclic(rdram, message_area, message_bytes * message_count, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < message_count; ++i) {
        sw(rdram, frontend::message_pointer_table + 4u * i, message_area + message_bytes * i);
    }
    fill_cyclic(rdram, pt::message_table, 7 * 12, rest, rest_size, offset);
    fill_cyclic(rdram, pt::group_markers, 64, rest, rest_size, offset);
    fill_cyclic(rdram, pt::fill_marker, 2, rest, rest_size, offset);
    fill_cyclic(rdram, pt::line_prefix, 6, rest, rest_size, offset);
    fill_cyclic(rdram, tvn2::menu::texts::count_many, 0x20, rest, rest_size, offset);
    fill_cyclic(rdram, tvn2::menu::groups::open_separator, 0x80, rest, rest_size, offset);
    fill_cyclic(rdram, tvn2::menu::texts::label_messages_a, 0x40, rest, rest_size, offset);
    fill_cyclic(rdram, date_record, 10, rest, rest_size, offset);
    fill_cyclic(rdram, tvn2::fesave::roster, 0x200, rest, rest_size, offset); // stored and set-up names
    fill_cyclic(rdram, digit_characters, 16, rest, rest_size, offset);
    sw(rdram, text_slot_table_pointer, text_slot_area);
    sw(rdram, tvn2::fesave::image_pointer, save_image);
    sw(rdram, pt::cache_key, word_of(c + 20));
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(c[16] << 8 | c[17]));
    sh(rdram, tvn2::frontend::shell::member_count, c[18]);
    run(rdram, func_800F0C40);
    for (const std::uint32_t key : {pt::character_table_file, 12u}) {
        const std::uint32_t e = frontend::resource_cache + 16u * key;
        sw(rdram, e + frontend::resource_entry::key, key);
        sw(rdram, e + frontend::resource_entry::address, asset_units == 0 ? 0u : asset);
        sw(rdram, e + frontend::resource_entry::flags, 0);
    }

    static std::vector<std::uint8_t> before(watched_bytes);
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(watched_begin), before.data(), watched_bytes);

    const std::uint32_t n = word_of(c + 1);
    const std::uint32_t label = word_of(c + 6);
    const std::uint32_t code = word_of(c + 10);
    for (const std::uint32_t page : {static_cast<std::uint32_t>(c[0]), c[0] ^ 0x80u, 0x40u, 0x45u}) {
        run(rdram, func_80127E84, {page, n});
        run(rdram, func_80127E84, {page, n & 0xFFu});
    }
    run(rdram, func_801279F8, {c[5]});
    run(rdram, func_80127A94, {n});
    run(rdram, func_80127A94, {n & 0xFFFu});
    run(rdram, func_80126A90, {label >> 16, label & 0xFFFFu});
    run(rdram, func_80126B3C, {label});
    run(rdram, func_80126E68, {label & 0xFFu});
    run(rdram, func_80126F34, {label});
    run(rdram, func_8012704C, {c[14]});
    run(rdram, func_801270A0, {code});
    run(rdram, func_80127144, {c[14] & 31u});
    run(rdram, func_80127258, {code});
    run(rdram, func_8012732C, {code});
    run(rdram, func_80127678, {code});
    run(rdram, func_80127710, {code >> 8});
    run(rdram, func_801277AC);
    run(rdram, func_801278A8, {message_area + (code & 0xFFFu)});
    run(rdram, func_80127920, {c[15] & 3u});
    run(rdram, func_801265B0, {message_area + (label & 0xFFFu), message_area + (code & 0xFFFu)});
    run(rdram, func_80126670, {message_area + (label & 0x7FFu)});
    run(rdram, func_801266F4, {message_area + (code & 0x7FFu)});
    run(rdram, func_80126D8C, {date_record, c[19] & 1u});
    run(rdram, func_80126BE4, {240u + c[15] % 16u});

    static std::vector<std::uint8_t> after(watched_bytes);
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(watched_begin), after.data(), watched_bytes);
    int outside = 0;
    constexpr std::uint32_t chunk = 0x1000u;
    for (std::uint32_t i = 0; i < watched_bytes && outside < 16; ++i) {
        if (i % chunk == 0 && std::memcmp(before.data() + i, after.data() + i, chunk) == 0) {
            i += chunk - 1;
            continue;
        }
        if (before[i] != after[i] && !writable_at(watched_begin + i)) {
            std::fprintf(stderr, "menu texts fuzz: a write outside the page buffer and text slots at 0x%08X\n",
                         watched_begin + i);
            ++outside;
        }
    }
    std::vector<std::uint8_t> asset_after(asset_before.size());
    guestos::copy_from_guest(rdram, guestos::sign_extend_addr(asset), asset_after.data(), asset_after.size());
    if (outside != 0 || asset_after != asset_before) {
        std::abort();
    }
    return 0;
}

// Seeds: page codes of each kind, scroll positions in and past the rows, label kinds of every
// low nibble, set-up codes of each class, and a character table of marked records.
std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const std::uint8_t pages[] = {0x80, 0x43, 0x45, 0x40, 0x4F, 0x81};
    for (std::uint8_t i = 0; i < 6; ++i) {
        std::vector<std::uint8_t> s = {pages[i],
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(i * 13),
                                       i,
                                       0x00,
                                       static_cast<std::uint8_t>(0x10 * i + i),
                                       0x01,
                                       static_cast<std::uint8_t>(0x05 + i),
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(0x13 + i),
                                       static_cast<std::uint8_t>(7 * i),
                                       i,
                                       0,
                                       static_cast<std::uint8_t>(i * 2 + 1),
                                       2,
                                       i,
                                       0,
                                       0,
                                       0,
                                       0};
        s.push_back(0x01); // a 256-byte table: eight records
        s.push_back(0x00);
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 32; ++k) {
                s.push_back(static_cast<std::uint8_t>(k < 2 ? (r % 3 == 0 ? "G0"[k] : 'a' + r) : 'A' + k % 26));
            }
        }
        for (int m = 0; m < 64; ++m) {
            s.push_back(static_cast<std::uint8_t>(m % 9 == 8 ? 0 : 'a' + m % 26));
        }
        seeds.push_back(s);
    }
    return seeds;
}

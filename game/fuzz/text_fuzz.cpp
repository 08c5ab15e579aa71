// Fuzz target of the text system: arbitrary texts and styles go to the measurer, the renderer,
// the slant and outline passes, the text image cache and the position map; arbitrary bytes go to
// the 12-bit codec and to the settings and slot stream unpackers (and back through the packers),
// all on real guest memory with a small synthetic font and synthetic stream tables. Whatever the
// input, nothing may crash, hang, write outside guest memory or trip a sanitizer.
//
// Input: bytes 0-1 the style, byte 2 the position map's limit, byte 3 flags (bit 0: the large
// font is loaded; bits 1-2: the margin, 0, 8, 2 or 1), then the payload: the text (up to 400
// bytes, NUL-terminated here) and the same bytes as a packed text and as the two streams.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
namespace ti = tvn2::text_image;

constexpr std::uint32_t record = 0x80400000u;
constexpr std::uint32_t text = 0x80400100u;    // up to 401 bytes
constexpr std::uint32_t payload = 0x80400400u; // the raw bytes, 1 KiB
constexpr std::uint32_t out = 0x80400800u;     // codec and stream outputs, 4 KiB
constexpr std::uint32_t entries = 0x80401800u; // position map, 260 words
constexpr std::uint32_t cache = 0x80402000u;   // 128 records
constexpr std::uint32_t slots_table = 0x80403000u;
constexpr std::uint32_t large_font = 0x80404000u;
constexpr std::uint32_t tables = 0x80405000u; // slot descriptors and value lists
constexpr std::uint32_t block = 0x80410000u;  // a pixel block of up to 1 MiB
constexpr std::uint32_t work = 0x80510000u;   // and its work block
constexpr std::uint32_t block_limit = 0x100000u;
constexpr std::size_t max_text = 400;

void put16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    tvn2_test::put16(rdram, addr, v);
}
void put32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    tvn2_test::put32(rdram, addr, v);
}

// The settings flag and code tables and a slot descriptor list with classes of widths 0, 2, 3.
void install_stream_tables(std::uint8_t* rdram) {
    const std::uint32_t words[] = {1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 5, 1u << 4, 1u << 7, 1u << 9,
                                   1u << 10, 1u << 11, 1u << 12, 1u << 13, 0,       0,       1u << 14};
    for (std::uint32_t i = 0; i < 15; ++i) {
        put32(rdram, settings_flags::entry0 + 4 * i, words[i]);
    }
    const std::uint8_t codes[] = {0, 4, 6, 0, 1, 2, 3, 0};
    for (std::uint32_t i = 0; i < 8; ++i) {
        tvn2_test::put8(rdram, settings_flags::entry11_codes + i, codes[i]);
    }
    const std::uint32_t more[] = {0,        1u << 15, 1u << 16, 1u << 17, 1u << 18, 1u << 19, 1u << 20, 1u << 21,
                                  1u << 22, 0,        1u << 23, 1u << 24, 1u << 25, 1u << 26, 1u << 27, 0};
    for (std::uint32_t i = 0; i < 16; ++i) {
        put32(rdram, settings_flags::entry8 + 4 * i, more[i]);
    }
    const std::int16_t widths[] = {0, 2, 3};
    const std::int16_t bounds[] = {0, 10, 20, 28};
    for (std::uint32_t c = 0; c < 3; ++c) {
        put16(rdram, slot_class_widths + 2 * c, static_cast<std::uint16_t>(widths[c]));
        put32(rdram, slot_class_values + 4 * c, tables + 0x100 * (c + 1));
        for (std::uint32_t i = 0; i < 9; ++i) {
            put16(rdram, tables + 0x100 * (c + 1) + 2 * i, i == 8 ? 0xFFFF : static_cast<std::uint16_t>(10 * c + i));
        }
    }
    for (std::uint32_t c = 0; c < 4; ++c) {
        put16(rdram, slot_class_bounds + 2 * c, static_cast<std::uint16_t>(bounds[c]));
    }
    // Lists 0, 1 and 2: 60 descriptors over the slots, then the end.
    for (std::uint32_t d = 0; d < 3; ++d) {
        put32(rdram, slot_descriptor_lists + 4 * d, tables + 0x1000 + 0x400 * d);
        for (std::uint32_t i = 0; i <= 60; ++i) {
            const std::uint32_t at = tables + 0x1000 + 0x400 * d + 10 * i;
            put16(rdram, at, i == 60 ? 0xFFFF : static_cast<std::uint16_t>((i * 5 + d) % 292));
            for (std::uint32_t k = 0; k < 4; ++k) {
                put16(rdram, at + 2 + 2 * k, static_cast<std::uint16_t>((i + k + d) % 3));
            }
        }
    }
}

std::uint8_t* memory() {
    static guestos::RdramRegion region = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("text fuzz");
        std::uint8_t* rdram = made.base();
        tvn2_test::install_character_set(rdram);
        tvn2_test::install_small_font(rdram);
        tvn2_test::install_icon(rdram, 1);
        tvn2_test::install_number_text(rdram);
        install_stream_tables(rdram);
        // Names for the name escape: the ActiveCharacterTable's slots 0 and 1.
        put16(rdram, active_ids, 0x123);
        tvn2_test::put_text(rdram, active_slots + active_slot::second_name, "BA");
        tvn2_test::put_text(rdram, active_slots + active_slot_bytes + active_slot::second_name,
                            "\x82\x61"
                            "C");
        put32(rdram, tvn2::play::slot_codes, 0x123);
        return made;
    }();
    return region.base();
}

struct Caller {
    std::uint8_t* rdram;
    GuestContext ctx;
    explicit Caller(std::uint8_t* r) : rdram(r) {}
    std::uint32_t operator()(NativeFunction fn, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
                             std::uint32_t a3 = 0) {
        init_guest_context(&ctx);
        ctx.r29 = sign_extend32(0x807FFF00u);
        ctx.r4 = sign_extend32(a0);
        ctx.r5 = sign_extend32(a1);
        ctx.r6 = sign_extend32(a2);
        ctx.r7 = sign_extend32(a3);
        fn(rdram, &ctx);
        return static_cast<std::uint32_t>(ctx.r2);
    }
};

void zero(std::uint8_t* rdram, std::uint32_t addr, std::size_t n) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), 0, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::uint8_t* rdram = memory();
    const std::uint32_t style = (std::uint32_t{data[0]} << 8) | data[1];
    const std::uint32_t limit = data[2];
    const std::uint8_t flags = data[3];
    const std::uint8_t* bytes = data + 4;
    const std::size_t n = std::min<std::size_t>(size - 4, 1024);
    const std::size_t text_size = std::min(n, max_text);

    put32(rdram, large_font_block, (flags & 1) != 0 ? large_font : 0);
    if ((flags & 1) != 0) {
        tvn2_test::install_large_font(rdram, large_font);
    }
    const std::uint32_t margins[] = {0, 8, 2, 1};
    put32(rdram, text_image_margin, margins[(flags >> 1) & 3]);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(text), bytes, text_size);
    tvn2_test::put8(rdram, text + static_cast<std::uint32_t>(text_size), 0);
    zero(rdram, payload, 1024);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(payload), bytes, n);
    Caller call(rdram);

    // Measure, render, slant and outline into a block of the measured size.
    put32(rdram, record + ti::key, text);
    call(func_800078DC, record, style);
    const std::uint32_t image_size = guestos::load_u32(rdram, guestos::sign_extend_addr(record + ti::size));
    if (image_size <= block_limit) {
        put32(rdram, record + ti::pixels, block);
        zero(rdram, block, image_size);
        call(func_80007D44, record, style);
        call(func_80008A08, record, style);
        call(func_80008C88, record, work, style & 15);
        tvn2_test::put8(rdram, text_colour, static_cast<std::uint8_t>(style >> 4));
        call(func_80008B78, record);
    }

    // The cache on a fresh heap and table: the text itself and a number key.
    put32(rdram, heap_rover, 0);
    put32(rdram, text_image_cache, cache);
    put32(rdram, text_slot_table_pointer, slots_table);
    put32(rdram, text_image_budget, 0);
    zero(rdram, cache, text_image_records * text_image_record_bytes);
    call(func_80008EBC, text, style);
    call(func_80008EBC,
         text_number_key_bit | (n > 4 ? guestos::load_u32(rdram, guestos::sign_extend_addr(payload)) : 0), style);
    call(func_800094BC, text, style);
    call(func_800092DC);

    // The position map, within its limit and through the clamping wrapper.
    zero(rdram, entries, 260 * 4);
    call(func_800086F4, text, style, entries, limit);
    call(func_800086D0, text, style, 0xFFFFFFFFu >> (limit & 31));

    // The codec both ways, the streams in and out again.
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(n, 600));
    call(func_80007238, out, payload, length);
    call(func_8000721C, out + 0x600, text, static_cast<std::uint32_t>(text_size));
    call(func_80004D0C, payload, out, payload + 200, out + 0x700);
    call(func_80004CD0, out, out + 0x800, out + 0x700, out + 0x900);
    put16(rdram, out + 0x700, static_cast<std::uint16_t>(style));
    call(func_8000632C, payload, out, out + 0x700);
    call(func_80005578, out, out + 0x800, out + 0x700);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto seed = [](std::uint16_t style, std::uint8_t limit, std::uint8_t flags, const std::string& t) {
        std::vector<std::uint8_t> s{static_cast<std::uint8_t>(style >> 8), static_cast<std::uint8_t>(style), limit,
                                    flags};
        s.insert(s.end(), t.begin(), t.end());
        return s;
    };
    return {
        seed(0, 10, 0, "AB"),
        seed(0x0018, 20, 2, "A@r$1%P11B\nCC#Z#5"),
        seed(0x8004, 40, 1, "\x82\x60\x82\x61\x88\x88$$%%@@##"),
        seed(0x0032, 255, 6, "A\nB\nC\n@hA@x%P01"),
        seed(0x0001, 0, 0, "AB\nCD"),
        seed(0x3F3F, 7, 3, std::string(120, '#') + "Z"),
        seed(0x0008, 3, 0, "A@"),
    };
}

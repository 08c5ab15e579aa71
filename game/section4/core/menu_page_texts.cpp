// Sub-overlay B: the character and year pages of the text entry screens. A page is six text
// lines in the shared PageTextBuffer, named by a page code and a scroll position and kept under
// PageCacheKey while the same page is asked for again: character-table pages show records of the
// character table (asset file 4), message pages show message texts, and the year page shows five
// years a line. Also the two questions about the character table: where a group begins and how
// many groups have begun up to a record.
//
// Asset file 4, message texts, page codes and scroll positions are outside input: the table is
// read only inside its heap block (bytes past it read as 0 and end the table), walks over it are
// bounded by its size, each line takes at most 63 bytes and a NUL, and a cut outside the buffer
// is ignored.
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace pt = tvn2::menu::page_texts;

constexpr std::uint32_t buffer_bytes = pt::line_bytes * pt::line_count;
constexpr std::uint32_t year_key_base = 1792u;
constexpr std::uint32_t character_key_base = 2048u;
// Records walked when the table's size is unknown (not in a heap block).
constexpr std::uint32_t unknown_size_records = 0x10000u;

std::uint32_t line(std::uint32_t l) {
    return pt::buffer + pt::line_bytes * l;
}

// The character table as one request to the resource cache gives it: its address and the end of
// its heap block.
struct Table {
    std::uint32_t at = 0;
    std::uint32_t end = 0;

    explicit operator bool() const { return at != 0; }
    bool inside(std::uint32_t a, std::uint32_t n) const { return a >= at && a - at <= end - at && end - a >= n; }
    // Byte i of the table's data at address a, 0 past the asset.
    std::uint8_t byte(const std::uint8_t* rdram, std::uint32_t a) const { return inside(a, 1) ? lbu(rdram, a) : 0; }
    std::uint32_t record(std::int64_t r) const { return at + static_cast<std::uint32_t>(r * pt::record_bytes); }
    std::uint32_t records() const { return (end - at) / pt::record_bytes; }
    // True when the data at a begins with the two bytes at c.
    bool begins(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t c) const {
        return readable(c, 2) && inside(a, 2) && lbu(rdram, a) == lbu(rdram, c) &&
               lbu(rdram, a + 1) == lbu(rdram, c + 1);
    }
};

Table request_table(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = call(rdram, ctx, func_800F0C80, pt::character_table_file, 0);
    sw(rdram, pt::table_word, t);
    Table table;
    if (t == 0) {
        return table;
    }
    table.at = t;
    const std::uint32_t header = t - 16u;
    if (readable(header, 16) && lw(rdram, header + heap_block::magic) == heap_block::magic_allocated) {
        const std::uint32_t units = lw(rdram, header + heap_block::size);
        table.end = units >= 1 && units <= heap_arena_units ? t + (units - 1u) * 16u : t;
    } else {
        table.end = t + unknown_size_records * pt::record_bytes;
    }
    if (!readable(table.at, table.end - table.at)) {
        table.end = table.at;
    }
    return table;
}

std::uint32_t marker(std::uint32_t g) {
    return pt::group_markers + 2u * g;
}

// Number of groups begun in records 0 .. i (i + 1 records), as the group count counts them.
std::uint32_t groups_begun(const std::uint8_t* rdram, const Table& t, std::int32_t i) {
    std::uint32_t count = 0;
    const std::int64_t last = std::min<std::int64_t>(i, static_cast<std::int64_t>(t.records()) - 1);
    for (std::int64_t r = 0; r <= last; ++r) {
        if (t.begins(rdram, t.record(r), marker(count))) {
            ++count;
        }
    }
    return count;
}

// Copies the text at `src` into line l: at most 63 bytes and a NUL.
void copy_line(std::uint8_t* rdram, std::uint32_t l, std::uint32_t src) {
    const std::uint32_t dst = line(l);
    std::uint32_t i = 0;
    for (; i < pt::line_bytes - 1 && readable(src + i, 1); ++i) {
        const std::uint8_t c = lbu(rdram, src + i);
        if (c == 0) {
            break;
        }
        sb(rdram, dst + i, c);
    }
    sb(rdram, dst + i, 0);
}

// Message page of row e at scroll position n: v0 = PageTextBuffer, or 0 when a line's message is
// empty (the lines built so far stay and the page is built again next time).
std::uint32_t message_page(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e, std::uint32_t n) {
    const std::uint32_t key = 256u * e + n;
    if (key == lw(rdram, pt::cache_key)) {
        return pt::buffer;
    }
    for (std::uint32_t l = 0; l < pt::line_count; ++l) {
        const std::uint16_t id = lhu(rdram, pt::message_table + 12u * e + 2u * l);
        if (id == 0) {
            sb(rdram, line(l), 0);
            continue;
        }
        const std::uint32_t text = call(rdram, ctx, func_800E9EE8, id);
        if (!readable(text, 1) || lbu(rdram, text) == 0) {
            return 0;
        }
        copy_line(rdram, l, text);
    }
    // Row 4 keeps the first 16 + 4n bytes of line 2; a cut outside the buffer is ignored.
    const std::uint64_t cut = static_cast<std::uint64_t>(pt::row4_cut) + 4u * static_cast<std::uint64_t>(n);
    if (e == 4 && cut < pt::buffer + buffer_bytes) {
        sb(rdram, static_cast<std::uint32_t>(cut), 0);
    }
    sw(rdram, pt::cache_key, key);
    return pt::buffer;
}

} // namespace

// Group start (a0 group g): v0 = the index of the first record that begins with marker g, 0 when
// none does or the table is unavailable.
// @size 0x9C
void func_801279F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const Table t = request_table(rdram, ctx);
    std::uint32_t result = 0;
    for (std::uint32_t r = 0; t && r < t.records(); ++r) {
        const std::uint32_t a = t.record(r);
        if (t.begins(rdram, a, marker(g))) {
            result = r;
            break;
        }
        if (t.byte(rdram, a) == 0) {
            break;
        }
    }
    set_result32(ctx, result);
}

// Group count (a0 record index i): v0 = the number of groups begun in records 0 .. i; 0 when the
// table is unavailable.
// @size 0x94
void func_80127A94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    const Table t = request_table(rdram, ctx);
    set_result32(ctx, t ? groups_begun(rdram, t, i) : 0u);
}

// Character-table page from record a1 (a0 unused): one record a line behind the line prefix,
// labelled with the marker of the group that begins there; the fill record's line shows fill
// characters. v0 = PageTextBuffer, or 0 when the table is unavailable.
// @size 0x270
void func_80127B28(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    const Table t = request_table(rdram, ctx);
    if (!t) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t key = character_key_base + u32(n);
    if (key == lw(rdram, pt::cache_key)) {
        set_result32(ctx, pt::buffer);
        return;
    }
    std::uint32_t fill = t.at;
    for (std::uint32_t r = 0; r < t.records(); ++r) {
        const std::uint32_t a = t.record(r);
        if (t.byte(rdram, a) == 0) {
            break;
        }
        if (t.begins(rdram, a, pt::fill_marker)) {
            fill = a;
            break;
        }
    }
    sw(rdram, pt::cache_key, key);
    const Table second = request_table(rdram, ctx);
    const std::uint32_t o = second ? groups_begun(rdram, second, n) : 0u;
    std::uint32_t label = o >= 1 && t.begins(rdram, t.record(n), marker(o - 1)) ? o - 1 : o;
    std::uint32_t p = t.record(n);
    const std::uint32_t fill_char = pt::line_prefix + 2u;
    for (std::uint32_t l = 0; l < pt::line_count; ++l) {
        const std::uint32_t dst = line(l);
        for (std::uint32_t i = 0; i < 6; ++i) {
            sb(rdram, dst + i, lbu(rdram, pt::line_prefix + i));
        }
        if (p != fill && t.begins(rdram, p, marker(label))) {
            sb(rdram, dst + 2, lbu(rdram, marker(label)));
            sb(rdram, dst + 3, lbu(rdram, marker(label) + 1));
            ++label;
        }
        for (std::uint32_t k = 0; k < 15; ++k) {
            const std::uint32_t cell = dst + 6u + 2u * k;
            if (p == fill) {
                sb(rdram, cell, lbu(rdram, fill_char));
                sb(rdram, cell + 1, lbu(rdram, fill_char + 1));
            } else {
                sb(rdram, cell, t.byte(rdram, p));
                sb(rdram, cell + 1, t.byte(rdram, p + 1));
                p += 2;
            }
        }
        p += 2;
        sb(rdram, dst + 36, 0);
    }
    set_result32(ctx, pt::buffer);
}

// Year page from year row a1 (a0 unused): line l shows five years from 1950 + 5(n + l), each set
// flush right in a column 44 units wide. v0 = PageTextBuffer.
// @size 0xEC
void func_80127D98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r5);
    StackFrame frame(ctx, 0xA8);
    const std::uint32_t key = year_key_base + n;
    if (key == lw(rdram, pt::cache_key)) {
        set_result32(ctx, pt::buffer);
        return;
    }
    sw(rdram, pt::cache_key, key);
    const std::uint32_t number = frame.at(0x18); // 16 bytes
    const std::uint32_t work = frame.at(0x28);   // 128 bytes: a line before it is copied
    std::uint32_t y = 1950u + 5u * n;
    for (std::uint32_t l = 0; l < pt::line_count; ++l) {
        std::uint32_t at = work;
        sb(rdram, at, 0);
        for (std::uint32_t col = 0; col < 5; ++col, ++y) {
            call(rdram, ctx, func_80008424, number, y, 0);
            const std::int32_t w = static_cast<std::uint16_t>(call(rdram, ctx, func_800086D0, number, 0, 4));
            at = call(rdram, ctx, func_80006DC8, at, u32(44 - w));
            at = call(rdram, ctx, func_80006C78, at, number);
        }
        copy_line(rdram, l, work);
    }
    set_result32(ctx, pt::buffer);
}

// Page (a0 page code c, low byte; a1 scroll position n): the character-table page for codes with
// bit 0x80, the year page for 0x40, else the message page of the code's row. v0 = PageTextBuffer,
// or 0 when the page cannot be built.
// @size 0x3AC
void func_80127E84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4) & 0xFFu;
    const std::uint32_t n = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if ((c & 0x80u) != 0) {
        set_result32(ctx, call(rdram, ctx, func_80127B28, c & 0x7Fu, n));
        return;
    }
    if (c == 0x40u) {
        set_result32(ctx, call(rdram, ctx, func_80127D98, c, n));
        return;
    }
    std::uint32_t e = c & 0xFu;
    switch (c) {
    case 0x44: e = 3; break;
    case 0x45: e = 4; break;
    case 0x48: e = 6; break;
    case 0x49: e = 5; break;
    default: break;
    }
    set_result32(ctx, message_page(rdram, ctx, e, n));
}

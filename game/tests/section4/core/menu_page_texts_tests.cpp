// The character and year pages: message pages from a synthetic message table, the year page,
// character-table pages from a synthetic asset file 4 held by the resource cache, the page cache
// key, and the group queries; lines bounded to the buffer.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace pt = tvn2::menu::page_texts;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t table_block = 0x80490000u; // heap block header; the table follows
constexpr std::uint32_t table_at = table_block + 16;
constexpr std::uint32_t message_area = 0x804F0000u;
constexpr std::uint8_t digit_base = 0xB0;

class PageTexts : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (std::uint32_t i = 0; i < 16; ++i) {
            write_u8(tvn2::digit_characters + i, static_cast<std::uint8_t>(digit_base + i));
        }
        for (std::uint32_t g = 0; g < 8; ++g) {
            write_u8(pt::group_markers + 2 * g, 'G');
            write_u8(pt::group_markers + 2 * g + 1, static_cast<std::uint8_t>('0' + g));
        }
        write_u8(pt::fill_marker, 'F');
        write_u8(pt::fill_marker + 1, 'F');
        const char prefix[] = {'P', 'Q', '*', '+', 'R', 'S'};
        for (std::uint32_t i = 0; i < 6; ++i) {
            write_u8(pt::line_prefix + i, static_cast<std::uint8_t>(prefix[i]));
        }
        write_u32(pt::cache_key, 0xFFFFFFFFu);
    }
    // Asset file 4 in a heap block held by the resource cache: a record per begin character
    // ("" ends the table early by a record of 0).
    void put_table(const std::vector<std::string>& begins) {
        const std::uint32_t bytes = 32u * static_cast<std::uint32_t>(begins.size() + 1);
        write_u32(table_block + tvn2::heap_block::size, (bytes + 15) / 16 + 1);
        write_u32(table_block + tvn2::heap_block::magic, tvn2::heap_block::magic_allocated);
        for (std::uint32_t r = 0; r <= begins.size(); ++r) {
            for (std::uint32_t k = 0; k < 16; ++k) {
                const std::uint32_t a = table_at + 32 * r + 2 * k;
                const bool end = r == begins.size();
                write_u8(a, end      ? 0
                            : k == 0 ? static_cast<std::uint8_t>(begins[r][0])
                                     : static_cast<std::uint8_t>('a' + r));
                write_u8(a + 1, end      ? 0
                                : k == 0 ? static_cast<std::uint8_t>(begins[r][1])
                                         : static_cast<std::uint8_t>('A' + k));
            }
        }
        const std::uint32_t e = tvn2::frontend::resource_cache;
        write_u32(e + tvn2::frontend::resource_entry::key, pt::character_table_file);
        write_u32(e + tvn2::frontend::resource_entry::address, table_at);
        write_u32(e + tvn2::frontend::resource_entry::flags, 0);
    }
    void put_message(std::uint32_t id, const std::string& text) {
        const std::uint32_t at = message_area + 0x100u * (id - 0xF0BFu);
        for (std::size_t i = 0; i <= text.size(); ++i) {
            write_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        }
        write_u32(tvn2::frontend::message_pointer_table + 4u * (id - 0xF0BFu), at);
    }
    void put_row(std::uint32_t e, std::initializer_list<std::uint16_t> ids) {
        std::uint32_t l = 0;
        for (const std::uint16_t id : ids) {
            write_u16(pt::message_table + 12 * e + 2 * l++, id);
        }
    }
    std::string line(std::uint32_t l) const {
        std::string s;
        for (std::uint32_t i = 0; i < pt::line_bytes; ++i) {
            const std::uint8_t c = read_u8(pt::buffer + pt::line_bytes * l + i);
            if (c == 0) {
                break;
            }
            s.push_back(static_cast<char>(c));
        }
        return s;
    }
    std::uint32_t page(std::uint32_t code, std::uint32_t n) { return v0(func_80127E84, {code, n}); }
};

TEST_F(PageTexts, YearPageShowsFiveYearsALineSetInColumns) {
    EXPECT_EQ(page(0x40, 0), pt::buffer);
    EXPECT_EQ(read_u32(pt::cache_key), 1792u);
    auto years = [&](std::uint32_t l) {
        // The digits of the line with the spacing escapes ('#' and a count) left out.
        const std::string s = line(l);
        std::string digits;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '#') {
                ++i;
                continue;
            }
            digits.push_back(static_cast<char>('0' + (static_cast<std::uint8_t>(s[i]) - digit_base)));
        }
        return digits;
    };
    EXPECT_EQ(years(0), "19501951195219531954");
    EXPECT_EQ(years(5), "19751976197719781979");
    EXPECT_EQ(line(0).substr(0, 1), "#"); // flush right in its column
    page(0x40, 2);
    EXPECT_EQ(years(0), "19601961196219631964");
}

TEST_F(PageTexts, MessagePagesByCodeShareKeysAndCutRowFour) {
    put_message(0xF100, "zero");
    put_message(0xF101, "one");
    put_message(0xF102, std::string(40, 'x'));
    put_row(3, {0xF100, 0, 0xF102, 0, 0, 0xF101});
    put_row(4, {0xF101, 0, 0xF102, 0, 0, 0});
    EXPECT_EQ(page(0x43, 2), pt::buffer);
    EXPECT_EQ(read_u32(pt::cache_key), 768u + 2);
    EXPECT_EQ(line(0), "zero");
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(line(2), std::string(40, 'x')); // row 3 is not cut
    EXPECT_EQ(line(5), "one");
    // 0x44 names the same row under the same key: nothing is rebuilt.
    write_u8(pt::buffer, 'Z');
    EXPECT_EQ(page(0x44, 2), pt::buffer);
    EXPECT_EQ(line(0), "Zero");
    // 0x45 (and 0x54, whose low bits are 4) shows row 4 with line 2 cut after 16 + 4n bytes.
    for (const std::uint32_t code : {0x45u, 0x54u}) {
        EXPECT_EQ(page(code, 3), pt::buffer);
        EXPECT_EQ(line(0), "one");
        EXPECT_EQ(line(2), std::string(28, 'x')) << code;
        write_u32(pt::cache_key, 0);
    }
}

TEST_F(PageTexts, EmptyMessageEndsThePageAndTheWholePageIsTriedAgain) {
    put_message(0xF100, "first");
    put_message(0xF101, "");
    put_row(2, {0xF100, 0xF101, 0, 0, 0, 0});
    write_u32(pt::cache_key, 77);
    EXPECT_EQ(page(0x02, 1), 0u);
    EXPECT_EQ(line(0), "first");
    EXPECT_EQ(read_u32(pt::cache_key), 77u);
    put_message(0xF101, "second");
    write_u8(pt::buffer, 0);
    EXPECT_EQ(page(0x02, 1), pt::buffer);
    EXPECT_EQ(line(0), "first");
    EXPECT_EQ(line(1), "second");
    EXPECT_EQ(read_u32(pt::cache_key), 513u);
}

TEST_F(PageTexts, LinesAreBoundedAndACutOutsideTheBufferIsIgnored) {
    put_message(0xF100, std::string(100, 'y'));
    put_row(4, {0xF100, 0xF100, 0xF100, 0xF100, 0xF100, 0xF100});
    const std::uint32_t after = pt::buffer + pt::line_bytes * pt::line_count;
    write_u32(after, 0x55555555u);
    for (const std::uint32_t n : {60u, 0xFFFFFFF0u}) {
        write_u32(pt::cache_key, 0);
        EXPECT_EQ(page(0x45, n), pt::buffer);
        EXPECT_EQ(line(0), std::string(63, 'y'));
        EXPECT_EQ(line(5), std::string(63, 'y'));
        EXPECT_EQ(read_u32(after), 0x55555555u) << n;
    }
    // n = 59 cuts at byte 16 + 236 of line 2, which is byte 60 of line 5.
    write_u32(pt::cache_key, 0);
    page(0x45, 59);
    EXPECT_EQ(line(5), std::string(60, 'y'));
}

TEST_F(PageTexts, CharacterPageLabelsTheLinesThatBeginAGroup) {
    put_table({"G0", "a1", "G1", "b3", "b4", "c5", "G2", "d7", "G3"});
    // From inside group 0 (record 1): the first line that begins group 1 is labelled.
    EXPECT_EQ(page(0x80, 1), pt::buffer);
    EXPECT_EQ(read_u32(pt::cache_key), 2049u);
    EXPECT_EQ(read_u32(pt::table_word), table_at);
    EXPECT_EQ(line(0).substr(0, 8), "PQ*+RSa1");
    EXPECT_EQ(line(0).size(), 36u);
    EXPECT_EQ(line(1).substr(0, 8), "PQG1RSG1");
    EXPECT_EQ(line(2).substr(0, 6), "PQ*+RS");
    EXPECT_EQ(line(5).substr(0, 8), "PQG2RSG2");
    // From the first record of group 1: line 0 carries its marker.
    page(0x80, 2);
    EXPECT_EQ(line(0).substr(0, 8), "PQG1RSG1");
    EXPECT_EQ(line(4).substr(0, 8), "PQG2RSG2");
    // The same page again is not rebuilt.
    write_u8(pt::buffer, 'Z');
    page(0x80, 2);
    EXPECT_EQ(line(0)[0], 'Z');
}

TEST_F(PageTexts, FillRecordLineShowsFillCharactersAndNoLabel) {
    put_table({"G0", "a1", "FF", "b3"});
    write_u16(pt::group_markers + 2, 0x4646); // marker 1 is the fill character "FF" too
    page(0x80, 1);
    std::string fill_cells;
    for (int k = 0; k < 15; ++k) {
        fill_cells += "*+";
    }
    EXPECT_EQ(line(1), "PQ*+RS" + fill_cells);
    // The next line starts 2 bytes into the fill record.
    EXPECT_EQ(line(2).substr(6, 4), "cBcC");
}

TEST_F(PageTexts, GroupQueriesAndAnUnavailableTable) {
    put_table({"G0", "a1", "G1", "b3", "G2"});
    EXPECT_EQ(v0(func_801279F8, {1}), 2u);
    EXPECT_EQ(v0(func_801279F8, {2}), 4u);
    EXPECT_EQ(v0(func_801279F8, {5}), 0u); // no record begins with it
    EXPECT_EQ(v0(func_80127A94, {0xFFFFFFFFu}), 0u);
    EXPECT_EQ(v0(func_80127A94, {0}), 1u);
    EXPECT_EQ(v0(func_80127A94, {3}), 2u);
    EXPECT_EQ(v0(func_80127A94, {1000000}), 3u); // bounded by the asset
    // Without the table every query answers 0 and the page key is kept.
    write_u32(tvn2::frontend::resource_cache + tvn2::frontend::resource_entry::key, 0xFFFFFFFFu);
    call(func_800F0C40);
    write_u32(pt::cache_key, 5);
    EXPECT_EQ(page(0x81, 3), 0u);
    EXPECT_EQ(read_u32(pt::table_word), 0u);
    EXPECT_EQ(read_u32(pt::cache_key), 5u);
    EXPECT_EQ(v0(func_801279F8, {1}), 0u);
    EXPECT_EQ(v0(func_80127A94, {3}), 0u);
}

} // namespace

// The menu's text builders: texts compared byte for byte against a synthetic digit table and
// synthetic message texts, slots keyed (value, builder) and built once, the fixed and empty texts,
// and the bounded writes into a slot.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace tx = tvn2::menu::texts;
using Bytes = std::vector<std::uint8_t>;

// The text slots and the message texts get their own guest ranges here, so a returned address
// tells where a text came from. The same goes for fixed texts: the tests compare those by address,
// not by content.
constexpr std::uint32_t slot_area = 0x804E0000u;
constexpr std::uint32_t message_area = 0x804F0000u;
constexpr std::uint8_t digit_base = 0xB0; // digit d is the byte 0xB0 + d

// Takes a digit value, not a character: d(5) is 0xB5. There is no range check, and the set-up
// passes 0 to 15, so the table runs on through 0xBF.
std::uint8_t d(int v) {
    return static_cast<std::uint8_t>(digit_base + v);
}

// Each test plants its own messages and names in guest memory, calls a builder and reads the
// result back through the address it returns. The slot table pointer is aimed at slot_area, which
// is what lets slot() and claimed() look at the slots directly.
class MenuTexts : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        write_u32(tvn2::text_slot_table_pointer, slot_area);
        for (std::uint32_t i = 0; i < 16; ++i) {
            write_u8(tvn2::digit_characters + i, d(static_cast<int>(i)));
        }
    }
    // Message `id` (one of the table's ids) reads `text`.
    void put_message(std::uint32_t id, const std::string& text) {
        // Ids count from 0xF0BF and each text has 0x100 bytes, terminator included. Id 0xF17E is
        // number 0xBF, so its text lies at 0x804FBF00 and its pointer at table offset 0x2FC. A
        // smaller id would wrap in the unsigned subtraction.
        const std::uint32_t at = message_area + 0x100u * (id - 0xF0BFu);
        put_text(at, text);
        write_u32(tvn2::frontend::message_pointer_table + 4u * (id - 0xF0BFu), at);
    }
    void put_text(std::uint32_t at, const std::string& text) {
        // The loop runs one step past the last character to write the terminating zero, so an
        // empty string still writes one byte.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            write_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        }
    }
    Bytes text_at(std::uint32_t at) const {
        Bytes b;
        // The limit ends the read when no terminator is found. A text of 200 bytes or more
        // therefore comes back as exactly 200.
        for (std::uint32_t i = 0; i < 200; ++i) {
            const std::uint8_t c = read_u8(at + i);
            if (c == 0) {
                break;
            }
            b.push_back(c);
        }
        return b;
    }
    static Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
    static Bytes join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }
    static std::uint32_t slot(std::uint32_t i) { return slot_area + tvn2::text_slot_bytes * i; }
    // A slot counts as taken once its first key is non-zero, the state the full-table test
    // produces by writing keys by hand.
    std::uint32_t claimed() const {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < tvn2::text_slot_count; ++i) {
            n += read_u32(slot(i) + tvn2::text_slot_key1) != 0 ? 1u : 0u;
        }
        return n;
    }
};

TEST_F(MenuTexts, PackedNumberWritesTheBracketedSecondNumberAndIsBuiltOnce) {
    // 0x3005 holds 5 in its low bits and 3 from bit 12 up, and reads 5(3). The bytes 40 and 41 are
    // the brackets; without a second number, as for plain 5, they are left out.
    const std::uint32_t s = v0(func_80126B3C, {0x3005});
    EXPECT_EQ(s, slot(0));
    EXPECT_EQ(text_at(s), (Bytes{d(5), 40, d(3), 41}));
    // The second key stands for the builder, so an equal value requested from another builder does
    // not find this slot.
    EXPECT_EQ(read_u32(s + tvn2::text_slot_key2), 7u);
    EXPECT_EQ(text_at(v0(func_80126B3C, {5})), (Bytes{d(5)}));
    // The same value again returns its slot as it stands.
    write_u8(s, 'x');
    // The overwritten first byte shows the reuse: a builder that wrote the text again would put
    // the digit back over the x.
    EXPECT_EQ(v0(func_80126B3C, {0x3005}), s);
    EXPECT_EQ(read_u8(s), 'x');
    EXPECT_EQ(v0(func_80126B3C, {0}), tx::empty_number);
}

TEST_F(MenuTexts, LetterCodeWritesTheLetterThenTheNumber) {
    // The high byte picks the letter and the low byte the number: 0x0103 gives 65 and 3. A zero in
    // either half drops that part, so 0x0100 is the letter alone and 0x0012 is the number 18
    // alone.
    EXPECT_EQ(text_at(v0(func_80126F34, {0x0103})), (Bytes{65, d(3)}));
    EXPECT_EQ(text_at(v0(func_80126F34, {0x0100})), (Bytes{65}));
    EXPECT_EQ(text_at(v0(func_80126F34, {0x0012})), (Bytes{d(1), d(8)}));
    EXPECT_EQ(v0(func_80126F34, {0}), tvn2::menu::prompt_empty_text);
}

TEST_F(MenuTexts, LabelledValueByKind) {
    put_message(0xF17E, "one");
    put_message(0xF180, "two");
    put_message(0xF17D, "three");
    // Names are found through the pair words: they hold members 1 and 2, whose names lie 24 bytes
    // apart in the roster.
    write_u16(tvn2::frontend::shell::member_count, 2);
    write_u16(tvn2::frontend::shell::pair_first, 1);
    write_u16(tvn2::frontend::shell::pair_second, 2);
    put_text(tvn2::fesave::roster_members + 24 * 1, "Ann");
    put_text(tvn2::fesave::roster_members + 24 * 2, "Bob");
    struct Case {
        std::uint32_t f, v;
        Bytes text;
    };
    // The low digit of f picks the label (1, 2 and 3 give 0xF17E, 0xF180 and 0xF17D) and the high
    // digit the form of the number. Numbers are shown as k = v + 1: 149 reads 150, and 13 mod 5 is
    // 3 and reads 4. In the fraction the low byte 5 becomes 6 over the high byte 4.
    const Case cases[] = {
        {0x81, 0x0405, {d(6), 47, d(4)}},                          // a fraction, no label
        {0x12, 7, join({bytes("two"), {32, d(4), 0xA5, d(2)}})},   // half steps with the mark
        {0x23, 13, join({bytes("three"), {32, d(4)}})},            // the value mod 5
        {0x01, 149, join({bytes("one"), {32, d(1), d(5), d(0)}})}, // every digit of k
        {0x01, 9, join({bytes("one"), {32, d(1), d(0)}})},         //
        {0x07, 0, bytes("Ann")},                                   // a name: k 0 names the first side
        {0x07, 3, bytes("Bob")},                                   //
    };
    const std::uint32_t dst = 0x80480000u;
    for (const Case& c : cases) {
        // Cleared so that a case which writes nothing reads as empty instead of showing the text
        // of the case before it.
        write_u8(dst, 0);
        call(func_8012676C, {dst, c.f, c.v});
        EXPECT_EQ(text_at(dst), c.text) << std::hex << c.f << " " << c.v;
    }
    // Label kinds 0 and 8-15 write nothing.
    for (const std::uint32_t f : {0x10u, 0x08u, 0x8Fu}) {
        // A marker byte rather than zero: even a lone terminator written by the builder would be
        // noticed.
        write_u8(dst, 0x55);
        call(func_8012676C, {dst, f, 5});
        EXPECT_EQ(read_u8(dst), 0x55u) << f;
    }
}

TEST_F(MenuTexts, LabelledSlotWithoutALabelStaysUnfilledAndIsOfferedAgain) {
    put_message(0xF17E, "zero");
    put_message(0xF17F, "some");
    // With f = 0 the value picks between two whole messages, 0xF17E for 0 and 0xF17F for 3. These
    // are returned without taking a slot, hence the zero count below.
    EXPECT_EQ(text_at(v0(func_80126A90, {0, 0})), bytes("zero"));
    EXPECT_EQ(text_at(v0(func_80126A90, {0, 3})), bytes("some"));
    EXPECT_EQ(claimed(), 0u);
    for (const std::uint32_t f : {0x10u, 0x18u, 0x0Fu}) {
        const std::uint32_t s = v0(func_80126A90, {f, 5});
        // The slot is claimed and keyed although no text was written: its first byte reads 255,
        // not a terminator. The second request finds it by its key, for example 0x100005 for f =
        // 0x10 and value 5.
        EXPECT_EQ(read_u8(s), 255u) << f;
        EXPECT_EQ(v0(func_80126A90, {f, 5}), s) << f;
        EXPECT_EQ(read_u32(s + tvn2::text_slot_key1), f << 16 | 5u);
    }
    // The value is taken as a signed 16-bit number, so the lowest k comes out as the digit 0 and
    // not as 65536.
    const std::uint32_t s = v0(func_80126A90, {0x01, 0xFFFF}); // v = -1: k = 0
    EXPECT_EQ(text_at(s), join({bytes("zero"), {32, d(0)}}));
}

TEST_F(MenuTexts, CountTextByCount) {
    put_text(tx::count_one, "one");
    put_text(tx::count_lead, "n=");
    put_text(tx::count_tail, "!");
    // The two ends of the range are fixed texts: 0 gives the empty one and 100 the one for many.
    // 99 is the last count tested that is written in digits.
    EXPECT_EQ(v0(func_80126E68, {0}), tvn2::menu::prompt_empty_text);
    EXPECT_EQ(v0(func_80126E68, {100}), tx::count_many);
    EXPECT_EQ(claimed(), 0u); // neither takes a slot
    // A count of one has its own opening without a digit but shares the tail with the larger
    // counts.
    EXPECT_EQ(text_at(v0(func_80126E68, {1})), bytes("one!"));
    EXPECT_EQ(text_at(v0(func_80126E68, {2})), join({bytes("n="), {d(2)}, bytes("!")}));
    EXPECT_EQ(text_at(v0(func_80126E68, {99})), join({bytes("n="), {d(9), d(9)}, bytes("!")}));
}

TEST_F(MenuTexts, DateRequestsDifferingInTheFormGetTheirOwnSlots) {
    const std::uint32_t record = 0x80480100u;
    write_u16(record + 0, 3);
    write_u16(record + 2, 12);
    write_u16(record + 4, 25);
    write_u16(record + 6, 7);
    write_u16(record + 8, 1999);
    write_u8(tvn2::number_separator, '.');
    // One letter for each part, a to e, so the order and presence of the parts can be read from
    // the finished text.
    for (std::uint32_t id = 0xF1AB; id <= 0xF1AF; ++id) {
        put_message(id, std::string(1, static_cast<char>('a' + (id - 0xF1AB))));
    }
    const std::uint32_t short_form = v0(func_80126D8C, {record, 0});
    const std::uint32_t long_form = v0(func_80126D8C, {record, 1});
    EXPECT_NE(short_form, long_form);
    // The first key packs the form and three fields in decimal: 25 times 10000, 12 times 100, and
    // 3, on top of 1000000 for the short form or 2000000 for the long one. The leading million is
    // what keeps the two forms apart.
    EXPECT_EQ(read_u32(short_form + tvn2::text_slot_key1), 1000000u + 250000u + 1200u + 3u);
    EXPECT_EQ(read_u32(long_form + tvn2::text_slot_key1), 2000000u + 250000u + 1200u + 3u);
    EXPECT_EQ(v0(func_80126D8C, {record, 0}), short_form);
    // Parts 1-3 (fields +0, +2, +4) in the short form; 0-4 with the fifth part's lead in the long.
    const Bytes s = text_at(short_form);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), 'd');
    const Bytes l = text_at(long_form);
    const std::string ls(l.begin(), l.end());
    EXPECT_NE(ls.find("e"), std::string::npos);
    // The field 1999 is written with the separator before its last digit, as 199.9.
    EXPECT_NE(ls.find(std::string{char(d(1)), char(d(9)), char(d(9)), '.', char(d(9))}), std::string::npos);
    EXPECT_EQ(ls.find('a') < ls.find('b'), true);
}

TEST_F(MenuTexts, SetupCodeTextByCode) {
    for (const std::uint32_t id : {0xF0D5u, 0xF0D6u, 0xF0FBu, 0xF0FCu, 0xF0FDu, 0xF0FEu, 0xF0FFu, 0xF1D9u, 0xF1DAu,
                                   0xF1DCu, 0xF1DDu, 0xF1DFu, 0xF1F0u}) {
        // Each message spells the low 12 bits of its own id in decimal, so the expected strings
        // name the ids: 0xF1DD reads <477> and 0xF0FB reads <251>.
        put_message(id, "<" + std::to_string(id & 0xFFF) + ">");
    }
    put_text(tx::record_names + 148u * 3, "Rec");
    struct Case {
        std::uint32_t c;
        std::string text;
    };
    // Codes from 0x100 to 0x6FF here take a record from the low four bits: 0x213 uses record 3,
    // and its bit 0x10 adds <253>. A low byte of 0xFF means no record and gives a single message
    // in place of the name.
    const Case cases[] = {
        {0x009, "<477><496>"},         // bit 8: 0xF1DC + 1, 0xF1F0
        {0x040, "<479>"},              // 0x40 alone: 0xF1DF
        {0x050, "<476>"},              // 0x40 with 0x10: 0xF1DC
        {0x020, "<474><251>"},         // (2 - 1): 0xF1DA, 0xF0FB
        {0x103, "Rec<251>"},           //
        {0x213, "Rec<251><253>"},      // record 0x13 & 15
        {0x303, "Rec<252>"},           //
        {0x1FF, "<213>"},              // no record
        {0x403, "Rec<251>"},           //
        {0x5FF, "<214>"},              //
        {0x603, "Rec<214><253>"},      //
        {0x70B, "<254>\xB1\xB2<255>"}, // number b + 1 = 12
        {0x800, ""},                   //
    };
    const std::uint32_t dst = 0x80480000u;
    for (const Case& c : cases) {
        EXPECT_EQ(v0(func_801273C0, {dst, c.c}), dst);
        EXPECT_EQ(text_at(dst), bytes(c.text)) << std::hex << c.c;
    }
    // The slot builders: only bits 0x83 give the code table's message; c | 0x300 shares a slot.
    write_u16(tvn2::menu::groups::title_messages + 2 * 2, 0xF0FE);
    // The title table holds two-byte ids, and 0x82 reads entry 2, the one written just above.
    EXPECT_EQ(text_at(v0(func_80127678, {0x82})), bytes("<254>"));
    const std::uint32_t s = v0(func_80127678, {0x303});
    EXPECT_EQ(text_at(s), bytes("Rec<252>"));
    // The second builder sets 0x300 in its code before the lookup, so 0x003 becomes 0x303 and
    // meets the slot already built.
    EXPECT_EQ(v0(func_80127710, {0x003}), s);
}

TEST_F(MenuTexts, FixedAndMessageTextsWithoutASlot) {
    write_u32(tvn2::menu::progress::stage_flags + 4 * 3, 0x50);
    put_message(0xF1E6, "res");
    EXPECT_EQ(text_at(v0(func_8012704C, {3})), bytes("res"));
    // Stage numbers 0 and 45 are answered with the empty text, without a look at a message.
    EXPECT_EQ(v0(func_8012704C, {0}), tvn2::menu::prompt_empty_text);
    EXPECT_EQ(v0(func_8012704C, {45}), tvn2::menu::prompt_empty_text);
    EXPECT_EQ(v0(func_801278A8, {0}), tvn2::menu::prompt_empty_text);
    EXPECT_EQ(v0(func_801265B0, {0, 0}), tvn2::menu::prompt_empty_text);
    EXPECT_EQ(claimed(), 0u);
}

TEST_F(MenuTexts, JoinedNamesAndPrefixes) {
    put_text(0x80480000u, "Ann");
    put_text(0x80480010u, "Bob");
    put_text(0x80480020u, "");
    put_text(tvn2::menu::groups::open_separator, "(");
    put_text(tvn2::menu::groups::close_separator, ")");
    put_text(tx::prefix_6, "p6:");
    EXPECT_EQ(text_at(v0(func_801265B0, {0x80480000u, 0x80480010u})), bytes("Ann(Bob)"));
    // An empty second name drops both separators. That differs from a zero address, which is
    // refused before any slot is claimed.
    EXPECT_EQ(text_at(v0(func_801265B0, {0x80480000u, 0x80480020u})), bytes("Ann"));
    EXPECT_EQ(v0(func_801265B0, {0x80480000u, 0}), tvn2::menu::prompt_empty_text); // key 2 is 0: no slot
    EXPECT_EQ(text_at(v0(func_80126670, {0x80480010u})), bytes("p6:Bob"));
    EXPECT_EQ(v0(func_80126670, {0x80480020u}), tvn2::menu::prompt_empty_text);
}

TEST_F(MenuTexts, AFullSlotTableGivesTheEmptyTextAndLongTextsStopAtTheSlotEnd) {
    put_message(0xF1C1, std::string(200, 'm'));
    put_text(tvn2::fesave::roster, "S");
    const std::uint32_t s = v0(func_80127144, {1});
    const Bytes t = text_at(s);
    // The 200-byte message is longer than a slot's text area. The text stops one byte short of the
    // area's end to leave room for the terminator; one byte more would run into the keys behind
    // it.
    EXPECT_EQ(t.size(), tvn2::text_slot_contents - 1);
    EXPECT_EQ(read_u8(s + tvn2::text_slot_contents - 1), 0u);
    EXPECT_EQ(read_u32(s + tvn2::text_slot_key1), 0x10001u); // the keys after the text are intact
    // Slot 0 already holds the long text, so the filling starts at 1. The keys are non-zero and
    // match no request below, which forces each builder to look for a free slot and find none.
    for (std::uint32_t i = 1; i < tvn2::text_slot_count; ++i) {
        write_u32(slot(i) + tvn2::text_slot_key1, 0x7000u + i);
        write_u32(slot(i) + tvn2::text_slot_key2, 99);
    }
    // With no slot free each builder falls back to its own fixed text, so the two answers differ.
    EXPECT_EQ(v0(func_80126B3C, {1}), tx::empty_number);
    EXPECT_EQ(v0(func_8012732C, {1}), tvn2::menu::prompt_empty_text);
}

} // namespace

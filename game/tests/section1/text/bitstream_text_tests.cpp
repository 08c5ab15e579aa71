// The bit streams, the 12-bit text codec, the text routines and the text slot table, and the
// packed settings and slot streams on small synthetic tables.
#include "support/stand_ins.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/game_functions.h"
#include "tvn2/text.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using quorix_testing::GuestCall;
using tvn2_test::wide_lead;

constexpr std::uint32_t buf = 0x80200000u;

class BitStreams : public quorix_testing::GuestMemoryTest {
protected:
    std::uint32_t msb_write(std::uint64_t value, std::uint32_t n, std::uint32_t mode = 1) {
        GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(func_80004D60, {buf, 0, static_cast<std::uint32_t>(value >> 32),
                                                                 static_cast<std::uint32_t>(value), n, mode})
                                              .v0);
    }
    std::uint64_t msb_read(std::uint32_t n, std::uint32_t mode = 1) {
        GuestCall c(rdram);
        return c.call(func_80004F64, {buf, n, mode}).v0v1();
    }
};

TEST_F(BitStreams, MsbWriterPacksFieldsAcrossBytesAndTheReaderGetsThemBack) {
    msb_write(0, 0, 0);
    EXPECT_EQ(msb_write(0b101, 3), 1u);
    EXPECT_EQ(msb_write(0b111111, 6), 2u);
    EXPECT_EQ(read_bytes(buf, 3), (std::vector<std::uint8_t>{0xBF, 0x80, 0x00}));
    msb_read(0, 0);
    EXPECT_EQ(msb_read(3), 5u);
    EXPECT_EQ(msb_read(6), 63u);
    EXPECT_EQ(read_bytes(buf, 2), (std::vector<std::uint8_t>{0xBF, 0x80})); // the reader only reads
}

TEST_F(BitStreams, AFullByteAdvancesWithoutCountingTheEmptyNextByte) {
    msb_write(0, 0, 0);
    EXPECT_EQ(msb_write(0xA5, 8), 1u);
    EXPECT_EQ(read_u16(msb_writer_byte), 1u);
    EXPECT_EQ(read_u16(msb_writer_bit), 0u);
    EXPECT_EQ(msb_write(0, 0), 1u); // no bits: nothing written, same count
    // Wide fields: 40 bits across six bytes, read back whole.
    EXPECT_EQ(msb_write(0x12345678ABull, 40), 6u);
    msb_read(0, 0);
    EXPECT_EQ(msb_read(8), 0xA5u);
    EXPECT_EQ(msb_read(40), 0x12345678ABull);
}

TEST_F(BitStreams, LsbWriterAndReaderKeepTheirPositionInTheCallersWord) {
    const std::uint32_t pos = 0x80200100u;
    write_u32(pos, 5);
    GuestCall c(rdram);
    c.call(func_80006F5C, {0xF, 4, buf, pos});
    EXPECT_EQ(read_u8(buf), 0xE0u);
    EXPECT_EQ(read_u8(buf + 1), 0x01u);
    EXPECT_EQ(read_u32(pos), 9u);
    c.call(func_80006F5C, {0xFFF55555u, 21, buf, pos}); // bits above the 21 are masked off
    write_u32(pos, 5);
    EXPECT_EQ(c.call(func_80007004, {4, buf, pos}).v0, 0xF);
    EXPECT_EQ(c.call(func_80007004, {21, buf, pos}).v0, 0x155555);
    EXPECT_EQ(read_u32(pos), 30u);
}

class TextRoutines : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::install_character_set(rdram);
    }
    std::string text_at(std::uint32_t addr) const {
        std::string s;
        for (std::uint8_t c; (c = read_u8(addr)) != 0; ++addr) {
            s.push_back(static_cast<char>(c));
        }
        return s;
    }
};

TEST_F(TextRoutines, CodecPacksTwelveBitNumbersThreeBytesForTwoCharacters) {
    // Numbers 0x123 and 0x456: a table with those entries.
    write_u8(wide_character_table + 2 * 0x123, 0x88);
    write_u8(wide_character_table + 2 * 0x123 + 1, 0x01);
    write_u8(wide_character_table + 2 * 0x456, 0x88);
    write_u8(wide_character_table + 2 * 0x456 + 1, 0x02);
    for (std::uint32_t k = 7; k < 0x457; ++k) { // no terminator before them
        if (read_u8(wide_character_table + 2 * k) == 0) {
            write_u8(wide_character_table + 2 * k, 0x99);
        }
    }
    write_bytes(0x80201000u, {0x88, 0x01, 0x88, 0x02});
    GuestCall c(rdram);
    c.call(func_8000721C, {buf, 0x80201000u, 4});
    EXPECT_EQ(read_bytes(buf, 4), (std::vector<std::uint8_t>{0x23, 0x61, 0x45, 0x00}));
    c.call(func_80007238, {0x80202000u, buf, 4});
    EXPECT_EQ(read_bytes(0x80202000u, 4), (std::vector<std::uint8_t>{0x88, 0x01, 0x88, 0x02}));
}

TEST_F(TextRoutines, CodecRunsWhileTwiceTheIndexIsBelowTheLengthAndMapsEmptyAndAbsentCharacters) {
    // Three bytes: two characters, the second an empty one (first byte 0); a third, absent from
    // the table, is not reached.
    write_bytes(0x80201000u, {wide_lead, 0x62, 0x00, 0x00, 0x99, 0x99});
    GuestCall c(rdram);
    c.call(func_8000721C, {buf, 0x80201000u, 3});
    EXPECT_EQ(read_bytes(buf, 4), (std::vector<std::uint8_t>{0x02, 0xF0, 0xFF, 0x00}));
    // An absent character packs as number 0 and comes back as entry 0.
    write_bytes(0x80201000u, {0x99, 0x99});
    c.call(func_8000721C, {0x80203000u, 0x80201000u, 2});
    EXPECT_EQ(read_bytes(0x80203000u, 2), (std::vector<std::uint8_t>{0x00, 0x00}));
    c.call(func_80007238, {0x80202000u, buf, 4});
    EXPECT_EQ(read_bytes(0x80202000u, 4), (std::vector<std::uint8_t>{wide_lead, 0x62, 0x00, 0x00}));
}

TEST_F(TextRoutines, SpacingEscapeWritesBase36Steps) {
    GuestCall c(rdram);
    const struct {
        std::uint32_t amount;
        const char* text;
    } cases[] = {{40, "#Z#5"}, {35, "#Z"}, {9, "#9"}, {10, "#A"}, {0, ""}, {0xFFFFFFFFu, ""}};
    for (const auto& k : cases) {
        write_u8(buf, 0x55);
        const std::uint32_t end = static_cast<std::uint32_t>(c.call(func_80006DC8, {buf, k.amount}).v0);
        EXPECT_EQ(text_at(buf), k.text) << k.amount;
        EXPECT_EQ(end, buf + std::string(k.text).size());
    }
}

TEST_F(TextRoutines, LinesAreCountedByCharactersSoASecondByteIsNeverALineFeed) {
    GuestCall c(rdram);
    const struct {
        std::vector<std::uint8_t> text;
        std::int64_t lines;
        std::uint32_t next_line; // offset of func_80006CD4's answer
    } cases[] = {
        {{'a', 'b', 0x0A, 'c', 'd', 0x0A, 0}, 3, 3},
        {{0}, 1, 0},
        {{0x82, 0x8A, 'x', 0}, 1, 3},
        {{0x82, 0x0A, 'x', 0x0A, 0}, 2, 4}, // the 0x0A inside the character is no line feed
        {{0x82, 0}, 1, 1},                  // a lead byte before the NUL does not step over it
    };
    for (const auto& k : cases) {
        write_bytes(buf, k.text);
        EXPECT_EQ(c.call(func_80006D50, {buf}).v0, k.lines);
        EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006CD4, {buf}).v0), buf + k.next_line);
    }
}

TEST_F(TextRoutines, CopyAppendWidenAndCharacterRoutines) {
    GuestCall c(rdram);
    write_string(0x80201000u, "AB");
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006C78, {buf, 0x80201000u}).v0), buf + 2);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006C9C, {buf, 0x80201000u}).v0), buf);
    EXPECT_EQ(text_at(buf), "ABAB");
    write_string(0x80201000u, "BzA");
    c.call(func_80006B80, {0x80202000u, 0x80201000u, 0x102}); // at most 2 characters
    EXPECT_EQ(read_bytes(0x80202000u, 5), (std::vector<std::uint8_t>{wide_lead, 0x61, wide_lead, 0x60, 0}));
    EXPECT_EQ(c.call(func_80006C18, {0x80202000u}).v0, 2);
    EXPECT_EQ(c.call(func_80006C18, {0x80201000u}).v0, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006C64, {0x13}).v0), digit_characters + 3);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006EF4, {0x80202000u}).v0), wide_character_table + 2);
    write_bytes(0x80203000u, {0x82, 0x7F});
    EXPECT_EQ(c.call(func_80006EF4, {0x80203000u}).v0, 0);
}

TEST_F(TextRoutines, SlotClaimFindsTheKeyedSlotUnclearedOrClaimsAFreeOne) {
    const std::uint32_t table = 0x80210000u;
    write_u32(text_slot_table_pointer, table);
    GuestCall c(rdram);
    EXPECT_EQ(c.call(func_80006E20, {0, 7}).v0, 0);
    EXPECT_EQ(c.call(func_80006E20, {7, 0}).v0, 0);
    write_u8(table + 5, 0x77); // leftover contents of slot 0
    const auto a = static_cast<std::uint32_t>(c.call(func_80006E20, {7, 8}).v0);
    EXPECT_EQ(a, table);
    EXPECT_EQ(read_u8(a), 255u);
    EXPECT_EQ(read_u8(a + 5), 0u);
    EXPECT_EQ(read_u32(a + 0x50), 7u);
    EXPECT_EQ(read_u32(a + 0x54), 8u);
    write_u8(a + 5, 0x66);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006E20, {7, 8}).v0), a);
    EXPECT_EQ(read_u8(a + 5), 0x66u); // found, not cleared
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80006E20, {7, 9}).v0), table + 88);
    for (std::uint32_t s = 2; s < 40; ++s) {
        c.call(func_80006E20, {100 + s, 1});
    }
    EXPECT_EQ(c.call(func_80006E20, {1, 1}).v0, 0); // all 40 taken
}

TEST_F(TextRoutines, SlotClaimWithATablePointerThatNamesNoTableClaimsNothing) {
    GuestCall c(rdram);
    for (const std::uint32_t table : {0u, 0xDEADBEE0u, 0x9FFFFFF0u}) {
        write_u32(text_slot_table_pointer, table);
        EXPECT_EQ(c.call(func_80006E20, {7, 8}).v0, 0) << std::hex << table;
    }
}

// --- Settings and slot streams -------------------------------------------------------------

// A host-side MSB-first writer for building streams by hand.
struct BitBuilder {
    std::vector<std::uint8_t> bytes;
    std::size_t bit = 0;
    void put(std::uint64_t v, std::uint32_t n) {
        for (std::uint32_t i = n; i-- > 0; ++bit) {
            if (bit / 8 >= bytes.size()) {
                bytes.push_back(0);
            }
            if ((v >> i) & 1) {
                bytes[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
            }
        }
    }
};

constexpr std::uint32_t record_widths[44] = {3, 4, 3, 4, 4, 3, 3, 3, 5, 4, 4, 4, 4, 4, 4, 4,  4,  4,  4,  4,  3, 5,
                                             3, 3, 4, 3, 3, 9, 4, 4, 9, 4, 3, 3, 4, 4, 3, 12, 12, 12, 12, 32, 1, 1};

class PackedStreams : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t settings = 0x80220000u;
    static constexpr std::uint32_t settings_out = 0x80220100u;
    static constexpr std::uint32_t stream = 0x80220200u;
    static constexpr std::uint32_t stream2 = 0x80220300u;
    static constexpr std::uint32_t slots = 0x80221000u;
    static constexpr std::uint32_t slot_stream = 0x80222000u;
    static constexpr std::uint32_t lists = 0x80223000u;

    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::install_stand_ins(false);
        write_words(settings_flags::entry0, {1u << 0, 1u << 1, 1u << 2});
        write_words(settings_flags::entry1, {1u << 3, 1u << 5, 1u << 4, 1u << 7, 1u << 9});
        write_words(settings_flags::entry2, {1u << 10, 1u << 11, 1u << 12});
        write_words(settings_flags::entry5, {1u << 13, 0});
        write_words(settings_flags::entry6, {0, 1u << 14});
        write_bytes(settings_flags::entry11_codes, {0, 4, 6, 0});
        write_bytes(settings_flags::entry12_codes, {1, 2, 3, 0});
        write_words(settings_flags::entry8, {0, 1u << 15, 1u << 16, 1u << 17, 1u << 18, 1u << 19});
        write_words(settings_flags::entry9, {1u << 20, 1u << 21, 1u << 22, 0});
        write_words(settings_flags::entry15, {1u << 23, 1u << 24});
        write_words(settings_flags::entry16, {1u << 25, 1u << 26});
        write_words(settings_flags::entry35, {1u << 27, 0});
        // Value classes: 0 (W 0, values 0..), 1 (W 2, values 10..13), 2 (W 3, values 20..27).
        const std::int16_t widths[] = {0, 2, 3};
        const std::int16_t bounds[] = {0, 10, 20, 28};
        for (std::uint32_t c = 0; c < 3; ++c) {
            write_u16(slot_class_widths + 2 * c, static_cast<std::uint16_t>(widths[c]));
            write_u32(slot_class_values + 4 * c, lists + 0x100 * (c + 1));
        }
        for (std::uint32_t c = 0; c < 4; ++c) {
            write_u16(slot_class_bounds + 2 * c, static_cast<std::uint16_t>(bounds[c]));
        }
        put_values(lists + 0x100, {5, -1});
        put_values(lists + 0x200, {10, 11, 12, 13, -1});
        put_values(lists + 0x300, {20, 21, 22, 23, 24, 25, 26, 27, -1});
        // List 0: slot 3 with classes (1, 2, 0, 0), slot 7 with classes (0, 0, 0, 0).
        write_words(slot_descriptor_lists, {lists, lists, lists});
        put_values(lists, {3, 1, 2, 0, 0, 7, 0, 0, 0, 0, -1});
    }
    // The debug print that reports a value the packer cannot store prints nothing but keeps its
    // arguments (0, value, slot) in its caller's argument slots: for the packer called by the
    // test, 0x40 bytes below the call's sp (the packer's frame, then the report's).
    std::vector<std::uint32_t> last_report(const GuestCall& c) const {
        const std::uint32_t at = c.sp() - 0x40;
        return {read_u32(at), read_u32(at + 4), read_u32(at + 8)};
    }
    void put_values(std::uint32_t at, std::initializer_list<int> values) {
        for (const int v : values) {
            write_u16(at, static_cast<std::uint16_t>(v));
            at += 2;
        }
    }
    std::vector<std::uint8_t> record_stream(const std::vector<std::uint64_t>& fields) {
        BitBuilder b;
        for (std::size_t i = 0; i < 44; ++i) {
            b.put(i < fields.size() ? fields[i] : 0, record_widths[i]);
        }
        b.bytes.resize(settings_stream_bytes);
        return b.bytes;
    }
    std::int16_t entry(std::uint32_t e) const { return static_cast<std::int16_t>(read_u16(settings_out + 2 * e)); }
    void unpack_settings(const std::vector<std::uint8_t>& bytes) {
        write_bytes(stream, bytes);
        GuestCall c(rdram);
        c.call(func_80006608, {stream, settings_out});
    }
};

TEST_F(PackedStreams, FlagCodedEntriesUnpackByTheirRules) {
    // Record fields by stream position: 2 is +2 (entry 12's code), 3 is +3, 41 the flag word.
    const struct {
        std::uint64_t code12;
        std::uint64_t flags;
        std::int16_t e9, e12, e8, e1, e5;
    } cases[] = {
        {0, 0, 3, 3, 0, 0, 1},                                    // nothing set: entry 9 is 3, not 0
        {1, 1u << 21, 1, 0, 0, 0, 1},                             // code 1 is entry 12 value 0
        {3, (1u << 20) | (1u << 22) | (1u << 16), 2, 2, 2, 0, 1}, // last bit wins
        {5, (1u << 13) | (1u << 5) | (1u << 4), 3, 0, 0, 2, 0},   // unknown code: 0; tests in order
    };
    for (const auto& k : cases) {
        std::vector<std::uint64_t> f(44, 0);
        f[2] = k.code12;
        f[41] = k.flags;
        unpack_settings(record_stream(f));
        EXPECT_EQ(entry(9), k.e9) << k.flags;
        EXPECT_EQ(entry(12), k.e12) << k.code12;
        EXPECT_EQ(entry(8), k.e8);
        EXPECT_EQ(entry(1), k.e1);
        EXPECT_EQ(entry(5), k.e5);
    }
}

TEST_F(PackedStreams, PlainFieldsUnpackAsSignedBytesAndHalfwords) {
    std::vector<std::uint64_t> f(44, 0);
    f[0] = 0;      // +0: entry 3 = -1
    f[7] = 5;      // +7: entry 14 = 4
    f[27] = 300;   // +28: entry 40
    f[37] = 0xABC; // +40: entry 31, a 12-bit field read into a halfword
    f[9] = 9;      // +9: entry 19
    unpack_settings(record_stream(f));
    EXPECT_EQ(entry(3), -1);
    EXPECT_EQ(entry(14), 4);
    EXPECT_EQ(entry(40), 300);
    EXPECT_EQ(entry(31), 0xABC);
    EXPECT_EQ(entry(19), 9);
}

TEST_F(PackedStreams, RepackingGivesTheSameStreamExactlyWhenTheComputedFieldsAgree) {
    GuestCall c(rdram);
    // A consistent record: +3 = 6 so +4 = 3; +46 non-zero with bit 28 set; one bit per group.
    std::vector<std::uint64_t> f(44, 0);
    f[0] = 2;
    f[2] = 2;
    f[3] = 6;
    f[4] = 3;
    f[7] = 1;
    f[10] = 7;
    f[40] = 0x123;
    f[41] = (1u << 1) | (1u << 7) | (1u << 12) | (1u << 14) | (1u << 17) | (1u << 21) | (1u << 24) | (1u << 25) |
            (1u << 27) | (1u << 28);
    const std::vector<std::uint8_t> good = record_stream(f);
    unpack_settings(good);
    c.call(func_8000593C, {settings_out, stream2});
    EXPECT_EQ(read_bytes(stream2, settings_stream_bytes), good);

    for (int broken = 0; broken < 2; ++broken) {
        std::vector<std::uint64_t> g = f;
        if (broken == 0) {
            g[4] = 2; // +4 not +3 / 2
        } else {
            g[41] &= ~(1u << 28); // +46 non-zero without bit 28
        }
        const std::vector<std::uint8_t> bad = record_stream(g);
        unpack_settings(bad);
        c.call(func_8000593C, {settings_out, stream2});
        EXPECT_EQ(read_bytes(stream2, settings_stream_bytes), good) << broken;
        EXPECT_NE(bad, good);
    }
}

TEST_F(PackedStreams, SlotFieldsCarryFlagsChoiceAndIndexAndComeBack) {
    write_u16(settings, 0);
    // Slot 3: value 22 (class 2 = choice 1, index 2), flags 1 and 2 set. Slot 7: value 5,
    // whose descriptor's classes all have width 0: a 5-bit field.
    write_u16(slots + 6 * 3, 22);
    write_u8(slots + 6 * 3 + 2, 1);
    write_u8(slots + 6 * 3 + 4, 3);
    write_u16(slots + 6 * 7, 5);
    write_u8(slots + 6 * 7 + 3, 1);
    GuestCall c(rdram);
    write_words(c.sp() - 0x40, {0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu});
    c.call(func_80005578, {slots, slot_stream, settings});
    BitBuilder b;
    b.put((((1u | 4u) << 2 | 1u) << 3) | 2u, 8); // l = 3 (class 0 skipped)
    b.put(((2u << 2) | 0u), 5);                  // l = 0
    b.bytes.resize(3);
    EXPECT_EQ(read_bytes(slot_stream, 3), b.bytes);

    write_u16(slots + 6 * 9, 0x7777); // not in any descriptor: cleared by the unpacker
    c.call(func_8000632C, {slot_stream, slots, settings});
    EXPECT_EQ(read_u16(slots + 6 * 3), 22u);
    EXPECT_EQ(read_bytes(slots + 6 * 3 + 2, 3), (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(read_u16(slots + 6 * 7), 5u); // entry 0 of class 0's list
    EXPECT_EQ(read_bytes(slots + 6 * 7 + 2, 3), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(read_u16(slots + 6 * 9), 0u);
    // Every value could be stored: nothing was reported.
    EXPECT_EQ(last_report(c), (std::vector<std::uint32_t>{0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu}));
}

TEST_F(PackedStreams, ValuesOutsideTheirClassesPackAsIndexZeroOfChoiceZero) {
    write_u16(settings, 9);       // above 2: list 0
    write_u16(slots + 6 * 3, 15); // in class 1's range, missing from its list
    write_u8(slots + 6 * 3 + 3, 1);
    write_u16(slots + 6 * 7, 99); // class 0 bounds 0..9: not there
    GuestCall c(rdram);
    c.call(func_80005578, {slots, slot_stream, settings});
    BitBuilder b;
    b.put((2u << 2) << 3, 8);
    b.put(0, 5);
    b.bytes.resize(3);
    EXPECT_EQ(read_bytes(slot_stream, 3), b.bytes);
    // Each value the packer cannot store goes to the debug print (value, slot): the descriptor
    // number 9, then slots 3 and 7, whose report is the last.
    EXPECT_EQ(last_report(c), (std::vector<std::uint32_t>{0, 99, 7}));
    // The wrappers: settings first on the way in, so entry 0 selects the slot list.
    c.call(func_80004CD0, {slots, slot_stream, settings, stream});
    c.call(func_80004D0C, {slot_stream, slots, stream, settings_out});
    EXPECT_EQ(read_u16(slots + 6 * 3), 10u); // index 0 of choice 0 (class 1)
    EXPECT_EQ(entry(0), 0);
}

} // namespace

// The LSB-first bit stream and the 62-byte participant record packed into 21 bytes.
#include "tvn2/game_functions.h"
#include "tvn2/participants.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace tvn2;
namespace bs = tvn2::bit_stream;

// The stream's state and its byte buffer lie 16 bytes apart; the three record areas start 0x100
// apart, so a 62-byte record or 21 packed bytes never reach the next area.
constexpr std::uint32_t stream = 0x80600000u;
constexpr std::uint32_t buffer = 0x80600010u;
constexpr std::uint32_t record = 0x80600100u;
constexpr std::uint32_t packed = 0x80600200u;
constexpr std::uint32_t unpacked = 0x80600300u;

// Field widths of every carried byte, per tail; byte 9 and 18 travel combined with byte 11 set.
const std::map<int, int> common_widths{{0, 4},  {1, 2},  {3, 7},  {4, 5},  {5, 5},  {6, 6},  {7, 5},  {8, 5},
                                       {30, 3}, {31, 5}, {32, 5}, {33, 2}, {34, 5}, {36, 2}, {37, 5}, {39, 4},
                                       {42, 4}, {43, 5}, {45, 4}, {46, 5}, {48, 4}, {49, 5}, {51, 6}, {52, 5},
                                       {53, 5}, {54, 5}, {55, 5}, {56, 5}, {10, 3}};
// These add up to 32 bits, and the 4-bit value that combines bytes 9 and 18 makes 36. With 131
// common bits and one bit for byte 11 that gives 168 bits, or 21 bytes.
const std::map<int, int> tail_set_widths{{15, 2}, {12, 5}, {21, 5}, {19, 5}, {20, 5}, {22, 5}, {23, 5}};
// Also 36 bits (3 + 4 + 7 + 7 + 5 + 5 + 5), so both tails pack to the same length. Bytes 12 and 15
// are wider here than in the other tail.
const std::map<int, int> tail_clear_widths{{9, 3}, {15, 4}, {12, 7}, {18, 7}, {21, 5}, {24, 5}, {27, 5}};

// The stream helpers share the guest state at stream, so open must run before put or get. The
// record helpers chain through fixed areas: pack reads record and fills packed, which unpack
// expands into unpacked.
class ParticipantCodec : public quorix_testing::GuestMemoryTest {
protected:
    // The result register is read as signed so that a refused write compares equal to -1.
    std::int32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::int32_t>(c.call(fn, args).v0);
    }
    // The size is in bytes. Opening again moves the cursor back to the start but leaves the
    // buffer's bytes, which is how a test reads back what it wrote.
    void open(std::uint32_t size) { call(func_80022EF0, {stream, buffer, size}); }
    std::int32_t put(std::uint32_t v, std::uint32_t n) { return call(func_80022F04, {stream, v, n}); }
    std::uint32_t get(std::uint32_t n) { return static_cast<std::uint32_t>(call(func_80022FB8, {stream, n})); }
    // The cursor is a byte index plus a bit number within that byte: after 12 bits it stands at
    // byte 1, bit 4.
    std::uint8_t bit_pos() const { return read_u8(stream + bs::bit); }
    std::uint16_t byte_pos() const { return read_u16(stream + bs::position); }

    void write_record(std::uint32_t at, const std::vector<std::uint8_t>& bytes) { write_bytes(at, bytes); }
    void pack() { call(func_8001C42C, {record, packed}); }
    void unpack() { call(func_8001C770, {packed, unpacked}); }
};

TEST_F(ParticipantCodec, FieldsRunLsbFirstAcrossBytes) {
    open(4);
    EXPECT_EQ(put(0x1F, 5), 0);
    EXPECT_EQ(put(0x55, 7), 0); // at bit 5: touches bytes 0 and 1
    EXPECT_EQ(bit_pos(), 4);
    EXPECT_EQ(byte_pos(), 1);
    // 0x55 << 5 is 0xAA0; its low byte 0xA0 joins 0x1F to give 0xBF, and the upper four bits of
    // the field land in byte 1 as 0x0A.
    EXPECT_EQ(read_u8(buffer), 0x1F | ((0x55 << 5) & 0xFF));
    EXPECT_EQ(read_u8(buffer + 1), 0x55 >> 3);
    EXPECT_EQ(read_u8(buffer + 2), 0);
    EXPECT_EQ(put(0, 0), 0); // nothing written, nothing moved
    EXPECT_EQ(bit_pos(), 4);

    open(4);
    EXPECT_EQ(get(5), 0x1Fu);
    EXPECT_EQ(get(0), 0u);
    EXPECT_EQ(bit_pos(), 5);
    EXPECT_EQ(get(7), 0x55u);
    // Bits 4 to 7 of byte 1 were never written, so they read as zero.
    EXPECT_EQ(get(4), 0u);
}

TEST_F(ParticipantCodec, AFieldPastTheEndIsRefusedAndChangesNothing) {
    open(2);
    // Takes 10 of the 16 bits and leaves 6, which the next three writes depend on.
    ASSERT_EQ(put(0x3FF, 10), 0);
    EXPECT_EQ(put(0x7F, 7), -1); // needs bytes 1 and 2
    // This succeeds only if the refused 7-bit write left the cursor at bit 10.
    EXPECT_EQ(put(0x3F, 6), 0);  // fits exactly
    EXPECT_EQ(put(1, 1), -1);    // the stream is full
    EXPECT_EQ(byte_pos(), 2);
    EXPECT_EQ(bit_pos(), 0);
    EXPECT_EQ(read_u8(buffer + 2), 0);
    EXPECT_EQ(read_u16(buffer), 0xFFFFu);
}

TEST_F(ParticipantCodec, RoundTripGivesBackEveryCarriedByteInBothTails) {
    // The fixed seed gives the same records on each run.
    std::mt19937 rng(44);
    for (int tail = 0; tail < 2; ++tail) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> r(62);
            for (auto& b : r) {
                b = static_cast<std::uint8_t>(rng());
            }
            // Carried bytes are cut to their width because the whole byte is compared later; a
            // 7-bit field, for example, is masked with 0x7F. The remaining bytes keep full random
            // values.
            for (const auto& [byte, bits] : common_widths) {
                r[byte] = static_cast<std::uint8_t>(rng() & ((1u << bits) - 1));
            }
            // Byte 11 selects the tail and takes one bit, so it must be 0 or 1 and be set after
            // the random fill.
            r[11] = static_cast<std::uint8_t>(tail);
            const auto& tail_widths = tail ? tail_set_widths : tail_clear_widths;
            for (const auto& [byte, bits] : tail_widths) {
                r[byte] = static_cast<std::uint8_t>(rng() & ((1u << bits) - 1));
            }
            // Byte 18 must stay below 5 for the sum to split back uniquely. The largest value here
            // is 5 x 2 + 4 = 14.
            if (tail) { // 5 x byte 9 + byte 18 in 4 bits
                r[9] = static_cast<std::uint8_t>(rng() % 3);
                r[18] = static_cast<std::uint8_t>(rng() % 5);
            }
            // Noise in the destination tells a byte that unpacking skips from one it writes as
            // zero.
            std::vector<std::uint8_t> old(62);
            for (auto& b : old) {
                b = static_cast<std::uint8_t>(rng());
            }
            write_record(record, r);
            write_record(unpacked, old);
            pack();
            unpack();
            const auto got = read_bytes(unpacked, 62);
            for (int i = 0; i < 62; ++i) {
                const bool carried =
                    common_widths.count(i) || tail_widths.count(i) || i == 11 || (tail && (i == 9 || i == 18));
                // Unpacking clears these two bytes whatever the record or the destination held;
                // other bytes that are not carried keep the destination's value.
                if (i == 2 || i == 40) {
                    EXPECT_EQ(got[i], 0) << i;
                } else if (carried) {
                    EXPECT_EQ(got[i], r[i]) << "tail " << tail << " byte " << i;
                } else {
                    EXPECT_EQ(got[i], old[i]) << "tail " << tail << " byte " << i;
                }
            }
            EXPECT_EQ(read_u8(record + 2), r[2]); // the record itself is not changed
        }
    }
}

TEST_F(ParticipantCodec, CombinedTailFieldCarriesBytesNineAndEighteen) {
    std::vector<std::uint8_t> r(62, 0);
    r[11] = 1;
    r[9] = 2;
    r[18] = 3;
    write_record(record, r);
    pack();
    // The combined value sits right after the 132 common bits: bits 4..7 of byte 16.
    EXPECT_EQ(read_u8(packed + 16) >> 4, 13);
    // 13 splits back into 13 / 5 = 2 for byte 9 and the remainder 3 for byte 18.
    unpack();
    EXPECT_EQ(read_u8(unpacked + 9), 2);
    EXPECT_EQ(read_u8(unpacked + 18), 3);
}

TEST_F(ParticipantCodec, EveryFieldAtItsMaximumFillsExactly168Bits) {
    for (int tail = 0; tail < 2; ++tail) {
        std::vector<std::uint8_t> r(62, 0);
        for (const auto& [byte, bits] : common_widths) {
            r[byte] = static_cast<std::uint8_t>((1u << bits) - 1);
        }
        r[11] = static_cast<std::uint8_t>(tail);
        for (const auto& [byte, bits] : tail ? tail_set_widths : tail_clear_widths) {
            r[byte] = static_cast<std::uint8_t>((1u << bits) - 1);
        }
        if (tail) {
            // A 3 is beyond the 0 to 2 used in the round trip, but it sets all four bits, and this
            // test looks only at the packed form.
            r[9] = 3; // 5 x 3 + 0 = 15
            r[18] = 0;
        }
        write_record(record, r);
        write_u8(packed + 21, 0x5A);
        pack();
        // Bit 131 is byte 11 itself, clear for the second tail.
        for (std::uint32_t i = 0; i < 21; ++i) {
            // Byte 16 holds bits 128 to 135, so bit 131 is its bit 3: 0xFF without 0x08 is 0xF7.
            const int want = (i == 16 && tail == 0) ? 0xF7 : 0xFF;
            EXPECT_EQ(read_u8(packed + i), want) << "tail " << tail << " byte " << i;
        }
        EXPECT_EQ(read_u8(packed + 21), 0x5A); // nothing past the 21 bytes
    }
}

TEST_F(ParticipantCodec, TableSlotCopiesToAnyAlignment) {
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Slots are 64 bytes each, so slot 2 starts at offset 128. Values from 1 to 64 make a
        // missing or shifted byte show up.
        write_u8(participant_table + 2 * 64 + i, static_cast<std::uint8_t>(i + 1));
    }
    write_u8(unpacked + 1 + 64, 0xEE);
    // The destination is odd, so the copy cannot count on word alignment; the byte just after its
    // 64 bytes is a guard.
    call(func_8001C37C, {2, unpacked + 1});
    const auto got = read_bytes(unpacked + 1, 65);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(got[i], i + 1);
    }
    EXPECT_EQ(got[64], 0xEE);
}

} // namespace

namespace {

using namespace tvn2;

// Calls the functions that return how many choices are valid, some of them looked up through
// pointer tables in guest memory.
class ParticipantChoices : public quorix_testing::GuestMemoryTest {
protected:
    std::uint32_t count(NativeFunction fn, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2 = 0) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, {a0, a1, a2}).v0);
    }
};

TEST_F(ParticipantChoices, TableDependentCounts) {
    constexpr std::uint32_t plain = 0x80600000u, with2 = 0x80600010u, with4 = 0x80600020u;
    // The tables hold 4-byte pointers, so row 7 sits at offset 28. Rows 7 to 9 point to records
    // that differ only in which halfword is set.
    write_u32(choice3_records + 4 * 7, plain);
    write_u32(choice3_records + 4 * 8, with2);
    write_u32(choice3_records + 4 * 9, with4);
    write_u16(plain + 6, 1); // other halfwords do not count
    write_u16(with2 + 2, 1);
    write_u16(with4 + 4, 1);
    // A non-zero halfword at +2 or +4 cuts both counts to 1. Otherwise the first argument chooses
    // between 29 (set) and 32 (clear) in the second function.
    const struct {
        std::uint32_t k, c250, c284_set, c284_clear;
    } cases[] = {{7, 52, 29, 32}, {8, 1, 1, 1}, {9, 1, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(count(func_8001C250, 0, c.k), c.c250) << c.k;
        EXPECT_EQ(count(func_8001C284, 1, c.k), c.c284_set) << c.k;
        EXPECT_EQ(count(func_8001C284, 0, c.k), c.c284_clear) << c.k;
    }
    // Here only the halfword at +4 matters: row 3 has it and gives 1, while row 4, with +2 set,
    // keeps the full 110.
    write_u32(tail18_records + 4 * 3, with4);
    write_u32(tail18_records + 4 * 4, with2);
    EXPECT_EQ(count(func_8001C310, 0, 0, 3), 1u);
    EXPECT_EQ(count(func_8001C310, 0, 0, 4), 110u);
}

TEST_F(ParticipantChoices, FixedCountsAndRecordClear) {
    const std::pair<NativeFunction, std::uint32_t> fixed[] = {
        {func_8001C230, 4},  {func_8001C238, 8},   {func_8001C240, 9},  {func_8001C248, 121}, {func_8001C2C8, 8},
        {func_8001C2D0, 4},  {func_8001C2D8, 14},  {func_8001C2E0, 16}, {func_8001C2E8, 52},  {func_8001C2F0, 16},
        {func_8001C2F8, 5},  {func_8001C300, 110}, {func_8001C308, 16}, {func_8001C33C, 32},  {func_8001C344, 32},
        {func_8001C34C, 32}, {func_8001C354, 3},   {func_8001C35C, 22}, {func_8001C364, 4},   {func_8001C36C, 5},
        {func_8001C374, 12},
    };
    for (const auto& [fn, n] : fixed) {
        EXPECT_EQ(count(fn, 0, 0), n);
    }
    // An odd address again, with one guard byte on either side of the 62 that are cleared.
    constexpr std::uint32_t rec = 0x80600101u;
    write_bytes(rec - 1, std::vector<std::uint8_t>(64, 0xAB));
    quorix_testing::GuestCall c(rdram);
    c.call(func_8001C210, {0, 0, rec});
    EXPECT_EQ(read_bytes(rec, 62), std::vector<std::uint8_t>(62, 0));
    EXPECT_EQ(read_u8(rec - 1), 0xAB);
    EXPECT_EQ(read_u8(rec + 62), 0xAB);
}

} // namespace

namespace {

using namespace tvn2;

// A palette here is 16 colours followed by 16 shade codes. Recolouring reads the codes and
// replaces only the colours, so one palette can be recoloured repeatedly.
class ParticipantPalettes : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t palette = 0x80600000u;
    static constexpr std::uint32_t area = 0x80600100u;
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // The 1 and 2 in this index match the first and third arguments that recolour passes;
        // without this pointer the call would find no palette.
        write_u32(participant_group_blocks + 4 * (325 * 1 + 13 * 2), palette);
        write_u32(colour_ramps_pending, 0); // the ramps are already there
        for (std::uint32_t c = 0; c < 32; ++c) {
            for (std::uint32_t sh = 0; sh < 16; ++sh) {
                // Each shade names its own origin: ramp 3, shade 14 is 0x130E.
                write_u16(colour_ramps + 32 * c + 2 * sh, static_cast<std::uint16_t>(0x1000 + 0x100 * c + sh));
            }
        }
        // Each colour has a mask that picks its codes and a shift that brings them down: 0xE00 >>
        // 8 is 14, halved to 7, which selects shade 15 - 7 = 8.
        write_u16(recolour_masks, 0x00F0);
        write_u16(recolour_masks + 2, 0x0F00);
        write_u8(recolour_shifts, 4);
        write_u8(recolour_shifts + 1, 8);
        // Starting colours carry their index, so an untouched entry is easy to recognise.
        for (std::uint32_t j = 0; j < 16; ++j) {
            write_u16(palette + 2 * j, static_cast<std::uint16_t>(0xAA00 + j));
        }
        // Shade codes: 0, 1, first-colour codes, second-colour codes, one mixing both masks.
        const std::uint16_t codes[16] = {0, 1, 0x20, 0x40, 0xF0, 0x200, 0xE00, 0x0F0, 0x210, 2, 0, 0, 0, 0, 0, 0};
        for (std::uint32_t j = 0; j < 16; ++j) {
            write_u16(palette + 32 + 2 * j, codes[j]);
        }
    }
    void recolour(std::uint8_t c0, std::uint8_t c1) {
        write_u8(area + 2, c0);
        write_u8(area + 3, c1);
        quorix_testing::GuestCall c(rdram);
        c.call(func_8001BC88, {1, area, 2, 0});
    }
    std::uint16_t entry(std::uint32_t j) const { return read_u16(palette + 2 * j); }
};

TEST_F(ParticipantPalettes, ColoursTurnShadeCodesIntoRampShades) {
    recolour(3, 0);               // colour 0 for the second: its entries stay
    EXPECT_EQ(entry(0), 0xAA00u); // codes 0 and 1 survive
    EXPECT_EQ(entry(1), 0xAA01u);
    EXPECT_EQ(entry(2), 0x1000u + 0x300 + (15 - 1)); // (0x20 >> 4) >> 1 = 1
    EXPECT_EQ(entry(3), 0x1000u + 0x300 + (15 - 2));
    EXPECT_EQ(entry(4), 0x1000u + 0x300 + (15 - 7));
    EXPECT_EQ(entry(5), 0xAA05u); // outside the first mask
    EXPECT_EQ(entry(8), 0xAA08u); // bits of both masks: neither
    EXPECT_EQ(entry(9), 0xAA09u); // code 2 lies outside both masks
    // The first colour is now 0, so its entries keep the shades of the previous call.
    recolour(0, 40);              // 32 or more: the value 1
    EXPECT_EQ(entry(5), 1u);
    EXPECT_EQ(entry(6), 1u);
    EXPECT_EQ(entry(1), 0xAA01u);
    EXPECT_EQ(entry(2), 0x1000u + 0x300 + 14); // left from before
}

TEST_F(ParticipantPalettes, ColourZeroOrNegativeLeavesThePalette) {
    const auto before = read_bytes(palette, 64);
    // 0x80 is negative as a signed byte, so it is skipped and not treated as 32 or more, which
    // would write the value 1.
    recolour(0, 0x80);
    EXPECT_EQ(read_bytes(palette, 64), before);
}

TEST_F(ParticipantPalettes, AGroupWithoutColoursIsLeftAlone) {
    // Colour 3 is a usable choice, so only the missing palette address keeps entry 2, whose code
    // is 0x20, from changing.
    write_u8(area + 2, 3);
    quorix_testing::GuestCall c(rdram);
    c.call(func_8001BC88, {1, area, 3, 0}); // its palette word is 0
    c.call(func_8001C0D4, {area + 2, 0});
    EXPECT_EQ(read_u16(palette + 4), 0xAA02u);
}

} // namespace

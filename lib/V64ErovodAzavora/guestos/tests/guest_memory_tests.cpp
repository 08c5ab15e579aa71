/*
 * Checks how guest addresses map to host offsets, and how loads, stores, bulk copies and string
 * reads keep the guest's big-endian view over words held in host order. Bulk calls test the whole
 * range against the 512 MiB readable region and return false when it does not fit. Single loads
 * and stores report nothing: outside the region they fault, which the death test relies on. The
 * fixture supplies rdram, and its clearing is tested here as well.
 */
#include "guestos/guest_memory.h"

#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace guestos;

namespace {

class GuestMemory : public quorix_testing::GuestMemoryTest {};

TEST(GuestAddress, MapsTheDirectSegmentIntoTheReadableRegionAndEverythingElseBeyondIt) {
    struct Case {
        std::uint32_t addr;
        std::uint32_t offset;
        bool readable;
    } cases[] = {
        {0x80000000u, 0x00000000u, true},  {0x807FFFFCu, 0x007FFFFCu, true},  {0x81000000u, 0x01000000u, true},
        {0x9FFFFFFCu, 0x1FFFFFFCu, true},  {0xA0000000u, 0x20000000u, false}, {0x00000000u, 0x80000000u, false},
        {0x7FFFFFFFu, 0xFFFFFFFFu, false}, {0xFFFFFFFFu, 0x7FFFFFFFu, false},
    };
    for (const Case& c : cases) {
        // The offset is the address minus 0x80000000 in 32 bits: 0xA0000000 gives 0x20000000, the
        // first byte past the region, and 0 wraps round to 0x80000000.
        EXPECT_EQ(host_offset(sign_extend_addr(c.addr)), c.offset) << std::hex << c.addr;
        EXPECT_EQ(guest_range_ok(sign_extend_addr(c.addr), 1), c.readable) << std::hex << c.addr;
    }
    // A register that holds the address zero-extended still lands inside the reservation.
    EXPECT_EQ(host_offset(std::int64_t{0xA0000000}), 0x20000000u);
}

TEST_F(GuestMemory, BytesAndHalfwordsSitAtTheirSwappedPlacesInHostWords) {
    // Inside a host word the byte offset is XORed with 3 and a halfword's with 2, so guest byte 0
    // lands at host byte 3 and the halfword at 2 lands at host byte 0.
    store_u8(rdram, sign_extend_addr(0x80000000u), 0xAB);
    EXPECT_EQ(rdram[3], 0xAB);
    store_u16(rdram, sign_extend_addr(0x80000002u), 0x1234);
    std::uint16_t host_half;
    std::memcpy(&host_half, rdram, 2);
    EXPECT_EQ(host_half, 0x1234);

    store_u32(rdram, sign_extend_addr(0x80000010u), 0x11223344u);
    EXPECT_EQ(load_u8(rdram, sign_extend_addr(0x80000010u)), 0x11);
    EXPECT_EQ(load_u8(rdram, sign_extend_addr(0x80000013u)), 0x44);
    EXPECT_EQ(load_u16(rdram, sign_extend_addr(0x80000010u)), 0x1122);
    EXPECT_EQ(load_u16(rdram, sign_extend_addr(0x80000012u)), 0x3344);
    EXPECT_EQ(load_s16(rdram, sign_extend_addr(0x80000010u)), 0x1122);
    store_u8(rdram, sign_extend_addr(0x80000014u), 0xF0);
    EXPECT_EQ(load_s8(rdram, sign_extend_addr(0x80000014u)), -16);
}

TEST_F(GuestMemory, DoublewordsKeepTheUpperWordFirst) {
    store_u64(rdram, sign_extend_addr(0x80000100u), 0x0102030405060708ull);
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x80000100u)), 0x01020304u);
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x80000104u)), 0x05060708u);
    store_f64(rdram, sign_extend_addr(0x80000108u), 1.5);
    EXPECT_EQ(load_f64(rdram, sign_extend_addr(0x80000108u)), 1.5);
    // 1.5 is 0x3FF8000000000000 as an IEEE 754 double, and its upper word sits at the lower
    // address.
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x80000108u)), 0x3FF80000u);
}

TEST_F(GuestMemory, BulkCopiesMoveGuestByteStreams) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    // The odd start makes the copy cross a word boundary: bytes 1 to 3 end the first word, 4 to 7
    // fill the one at 0x80000204.
    ASSERT_TRUE(copy_to_guest(rdram, sign_extend_addr(0x80000201u), bytes.data(), bytes.size()));
    EXPECT_EQ(load_u8(rdram, sign_extend_addr(0x80000201u)), 1);
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x80000204u)), 0x04050607u);

    std::vector<std::uint8_t> back(bytes.size());
    ASSERT_TRUE(copy_from_guest(rdram, sign_extend_addr(0x80000201u), back.data(), back.size()));
    EXPECT_EQ(back, bytes);

    // Overlapping guest-to-guest copy behaves as memmove.
    ASSERT_TRUE(copy_guest_to_guest(rdram, sign_extend_addr(0x80000202u), sign_extend_addr(0x80000201u), 7));
    ASSERT_TRUE(copy_from_guest(rdram, sign_extend_addr(0x80000202u), back.data(), back.size()));
    EXPECT_EQ(back, bytes);

    ASSERT_TRUE(fill_guest(rdram, sign_extend_addr(0x80000301u), 0x5A, 3));
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x80000300u)), 0x005A5A5Au);
}

TEST_F(GuestMemory, BulkCopiesRefuseRangesThatLeaveTheReadableRegion) {
    std::vector<std::uint8_t> buf(16, 0xEE);
    // Ends one byte past the 512 MiB mark.
    EXPECT_FALSE(copy_to_guest(rdram, sign_extend_addr(0x9FFFFFF1u), buf.data(), buf.size()));
    EXPECT_FALSE(copy_from_guest(rdram, sign_extend_addr(0xA0000000u), buf.data(), 4));
    // The start is valid but the length is 512 MiB plus one. The refusal has to come before any
    // copying, as buf holds just 16 bytes.
    EXPECT_FALSE(copy_from_guest(rdram, sign_extend_addr(0x80000000u), buf.data(), 0x20000001u));
    EXPECT_FALSE(fill_guest(rdram, sign_extend_addr(0x00000010u), 0, 4));
    // Here the destination is valid and the source is not, so both ranges need their own check.
    EXPECT_FALSE(copy_guest_to_guest(rdram, sign_extend_addr(0x80000000u), sign_extend_addr(0xB0000000u), 4));
    // Nothing of the refused copy was written.
    EXPECT_EQ(load_u32(rdram, sign_extend_addr(0x9FFFFFFCu)), 0u);
    EXPECT_EQ(buf[0], 0xEE);
    // Exactly up to the end is fine.
    EXPECT_TRUE(copy_to_guest(rdram, sign_extend_addr(0x9FFFFFF0u), buf.data(), buf.size()));
}

TEST_F(GuestMemory, StringsStopAtTheTerminatorTheLimitOrTheRegionEnd) {
    write_string(0x80000400u, "Torvane");
    EXPECT_EQ(read_guest_string(rdram, sign_extend_addr(0x80000400u), 64), "Torvane");
    EXPECT_EQ(read_guest_string(rdram, sign_extend_addr(0x80000400u), 3), "Tor");
    EXPECT_EQ(read_guest_string(rdram, sign_extend_addr(0xA0000000u), 64), "");
}

TEST_F(GuestMemory, TheFixtureClearsWhatATestWrote) {
    write_u32(0x80123450u, 0xDEADBEEFu);
    // This is the last word of the region, so clearing has to reach as far as the end.
    write_u32(0x9FFFFFFCu, 1);
    quorix_testing::clear_test_rdram();
    EXPECT_EQ(read_u32(0x80123450u), 0u);
    EXPECT_EQ(read_u32(0x9FFFFFFCu), 0u);
}

using GuestMemoryDeathTest = GuestMemory;

TEST_F(GuestMemoryDeathTest, AnAccessOutsideTheDirectSegmentFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile std::uint32_t v = load_u32(rdram, sign_extend_addr(0xA0000000u));
            (void)v;
        },
        "");
    // Address 0 maps to offset 0x80000000, far beyond the readable region, so a guest null pointer
    // faults too.
    EXPECT_DEATH(store_u32(rdram, sign_extend_addr(0x00000000u), 1), "");
}

} // namespace

/*
 * Lends tests one block of guest memory, reserved on first use and shared by the whole process.
 * The fixture points at it in SetUp and clears it in TearDown, so that one test's writes do not
 * reach the next; its helpers copy bytes, words and strings in and out.
 */
#include "quorix_testing/guest_memory_fixture.h"

#include <cstdlib>

namespace quorix_testing {

namespace {

guestos::RdramRegion& test_region() {
    static guestos::RdramRegion region = [] {
        guestos::RdramRegion r = guestos::RdramRegion::reserve();
        if (!r.valid()) {
            std::fprintf(stderr, "test harness: cannot reserve the RDRAM region\n");
            std::abort();
        }
        return r;
    }();
    return region;
}

} // namespace

std::uint8_t* test_rdram() {
    return test_region().base();
}

void clear_test_rdram() {
    test_region().clear();
}

void GuestMemoryTest::SetUp() {
    rdram = test_rdram();
}

void GuestMemoryTest::TearDown() {
    clear_test_rdram();
}

void GuestMemoryTest::write_bytes(std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
    // ASSERT_TRUE leaves only this helper: the calling test runs on after a failed copy.
    ASSERT_TRUE(guestos::copy_to_guest(rdram, guestos::sign_extend_addr(addr), bytes.data(), bytes.size()));
}

std::vector<std::uint8_t> GuestMemoryTest::read_bytes(std::uint32_t addr, std::size_t len) const {
    std::vector<std::uint8_t> out(len);
    EXPECT_TRUE(guestos::copy_from_guest(rdram, guestos::sign_extend_addr(addr), out.data(), len));
    return out;
}

void GuestMemoryTest::write_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) {
        write_u32(addr, w);
        addr += 4;
    }
}

void GuestMemoryTest::write_string(std::uint32_t addr, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The guest string ends with a zero byte, so it takes text.size() + 1 bytes.
    bytes.push_back(0);
    write_bytes(addr, bytes);
}

} // namespace quorix_testing

// A test fixture with real guest memory: the RDRAM region is reserved once per test process
// and everything a test wrote is zeroed again after it.
#pragma once

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorix_testing {

// The process's RDRAM region for tests (reserved on first use, never released).
std::uint8_t* test_rdram();

// Zeroes the whole readable part of the test region.
void clear_test_rdram();

class GuestMemoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::uint8_t* rdram = nullptr;

    // Typed guest access at guest addresses (0x80000000 upward).
    void write_u8(std::uint32_t addr, std::uint8_t v) { guestos::store_u8(rdram, guestos::sign_extend_addr(addr), v); }
    void write_u16(std::uint32_t addr, std::uint16_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(addr), v);
    }
    void write_u32(std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
    }
    void write_u64(std::uint32_t addr, std::uint64_t v) {
        guestos::store_u64(rdram, guestos::sign_extend_addr(addr), v);
    }
    void write_f32(std::uint32_t addr, float v) { guestos::store_f32(rdram, guestos::sign_extend_addr(addr), v); }
    void write_f64(std::uint32_t addr, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v); }
    std::uint8_t read_u8(std::uint32_t addr) const { return guestos::load_u8(rdram, guestos::sign_extend_addr(addr)); }
    std::uint16_t read_u16(std::uint32_t addr) const {
        return guestos::load_u16(rdram, guestos::sign_extend_addr(addr));
    }
    std::uint32_t read_u32(std::uint32_t addr) const {
        return guestos::load_u32(rdram, guestos::sign_extend_addr(addr));
    }
    std::uint64_t read_u64(std::uint32_t addr) const {
        return guestos::load_u64(rdram, guestos::sign_extend_addr(addr));
    }
    float read_f32(std::uint32_t addr) const { return guestos::load_f32(rdram, guestos::sign_extend_addr(addr)); }
    double read_f64(std::uint32_t addr) const { return guestos::load_f64(rdram, guestos::sign_extend_addr(addr)); }

    // A guest byte stream (big-endian order, as the ROM holds it).
    void write_bytes(std::uint32_t addr, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> read_bytes(std::uint32_t addr, std::size_t len) const;
    // Consecutive 32-bit words from `addr`.
    void write_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words);
    // A NUL-terminated string.
    void write_string(std::uint32_t addr, const std::string& text);
};

} // namespace quorix_testing

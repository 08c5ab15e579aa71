// Fixture of the progression mode's tests: the menu test with the command fakes on top, a roster
// where CharacterCodeList index i (1-114) is code 0x100 + i, unlock classes and flags, and a
// seeded RandomSeed.
#pragma once

#include "menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <cstdint>

namespace tvn2_test {

class ProgressionTest : public MenuTest {
protected:
    static constexpr std::uint32_t roster_records = 0x80500000u;

    void SetUp() override {
        MenuTest::SetUp();
        fakes().install(tvn2_testing::menu_command_fake_table());
        for (std::uint32_t i = 1; i < tvn2::character_list_count; ++i) {
            write_u32(tvn2::character_code_list + 4 * i, roster_records + 0x20 * i);
            write_u16(roster_records + 0x20 * i, static_cast<std::uint16_t>(code(i)));
        }
        seed_random(rdram, 4321);
    }
    static std::uint32_t code(std::uint32_t i) { return 0x100u + i; }

    // Index `x` needs unlock flag `flag`, which is set or clear as `set` says.
    void lock(std::uint8_t x, std::uint8_t flag, bool set = false) {
        write_u8(tvn2::character_pair_list + 2 * locks_, x);
        write_u8(tvn2::character_pair_list + 2 * locks_ + 1, flag);
        ++locks_;
        set_flag(flag, set);
    }
    void set_flag(std::uint32_t n, bool set = true) {
        const std::uint32_t at = tvn2::fesave::unlock_flags + n / 8;
        const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
        write_u8(at, static_cast<std::uint8_t>(set ? read_u8(at) | bit : read_u8(at) & ~bit));
    }

private:
    std::uint32_t locks_ = 0;
};

} // namespace tvn2_test

// Control records and match clocks of the 3D play overlay: direction codes, the button-to-
// command remap through the slot's configuration (including bytes above 8), the history shift,
// the hold and release status, and the clock's frames, seconds and minutes.
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace cf = tvn2::play::control_field;

constexpr std::uint32_t word = 0x80200000u, status = 0x80200010u, clock = 0x80200020u;

class PlayControls : public PlayFixture {
protected:
    void configure(std::uint32_t slot, const std::array<std::uint8_t, 9>& bytes) {
        for (std::uint32_t i = 0; i < 9; ++i) {
            write_u8(tvn2::fesave::control_layout_records + 9 * slot + i, bytes[i]);
        }
    }
    std::uint16_t remap(std::uint32_t slot, std::uint16_t w) {
        write_u16(word, w);
        run(func_80143D30, {slot, word});
        return read_u16(word);
    }
    void held(std::uint32_t slot, std::uint16_t now, std::initializer_list<std::uint16_t> history) {
        const tvn2::RecordAt<ActorControl> r = actor_control(slot);
        write_u16(r + cf::held, now);
        std::uint32_t k = 0;
        for (const std::uint16_t h : history) {
            write_u16(r + cf::held_history[k++], h);
        }
    }
    std::uint8_t analyse(std::uint32_t slot) {
        write_u8(status, 0xEE);
        const auto v = static_cast<std::uint32_t>(v0(func_80143ED8, {slot, status}));
        EXPECT_EQ(v, read_u8(status));
        return read_u8(status);
    }
};

TEST_F(PlayControls, DirectionCodes) {
    struct Case {
        std::uint32_t bits;
        std::int32_t eight, diagonal, four;
    };
    const Case cases[] = {
        {0x0800, 1, -1, 0},  {0x0900, 2, 0, 0},  {0x0100, 3, -1, 1}, {0x0500, 4, 1, 1},
        {0x0400, 5, -1, 2},  {0x0600, 6, 2, 2},  {0x0200, 7, -1, 3}, {0x0A00, 8, 3, 0},
        {0x0000, 0, -1, -1}, {0x0300, 0, -1, 1}, {0x0C00, 0, -1, 0}, {0x0E00, 0, -1, 0},
        {0x0700, 0, -1, 1},  {0x0F00, 0, -1, 0}, {0x8940, 2, 0, 0},  {0xF0FF, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v0(func_80144340, {c.bits}), c.eight) << std::hex << c.bits;
        EXPECT_EQ(v0(func_801443C8, {c.bits}), c.diagonal) << std::hex << c.bits;
        EXPECT_EQ(v0(func_80144304, {c.bits}), c.four) << std::hex << c.bits;
    }
}

TEST_F(PlayControls, ButtonsRemapThroughTheConfiguration) {
    // Slot 1: positions 0-7 take B, A, Z, R, C-up, C-down, C-left, C-right; L is unnamed.
    configure(1, {1, 0, 8, 3, 4, 5, 6, 7, 0});
    EXPECT_EQ(remap(1, 0x8000), 0x4000);          // A gives position 1
    EXPECT_EQ(remap(1, 0x4000), 0x8000);          // B gives position 0
    EXPECT_EQ(remap(1, 0x2000), 0x2000);          // Z gives position 2
    EXPECT_EQ(remap(1, 0x1F00 | 0x00C0), 0x1FC0); // Start, directions, bits 6-7 pass
    EXPECT_EQ(remap(1, 0x0020), 0x0001);          // L: entry 8
    EXPECT_EQ(remap(1, 0x0008 | 0x0001), 0x0010 | 0x0002);
    // A button named twice counts once, for the lower position; unnamed buttons OR entry 8 once.
    configure(2, {0, 0, 1, 1, 1, 1, 1, 1, 0});
    EXPECT_EQ(remap(2, 0x8000 | 0x4000), 0x8000 | 0x2000);
    EXPECT_EQ(remap(2, 0x0020 | 0x0010 | 0x0001 | 0x0900), 0x0001 | 0x0900);
}

TEST_F(PlayControls, AConfigurationByteAbove8NamesNoButton) {
    configure(0, {200, 1, 9, 3, 4, 5, 6, 7, 0});
    EXPECT_EQ(remap(0, 0x8000), 0x0001); // A is named nowhere
    EXPECT_EQ(remap(0, 0x4000), 0x4000);
    EXPECT_EQ(remap(0, 0x4000 | 0x0020), 0x4000 | 0x0001);
    EXPECT_EQ(remap(0, 0x0010), 0x0020);
}

TEST_F(PlayControls, HistoryShiftAndForget) {
    const tvn2::RecordAt<ActorControl> r = actor_control(3);
    for (std::uint16_t k = 0; k < 10; ++k) {
        write_u16(r + cf::held_history[k], static_cast<std::uint16_t>(0x100 + k));
        write_u16(r + cf::pressed_history[k], static_cast<std::uint16_t>(0x200 + k));
    }
    write_u16(r + cf::held, 0x8001);
    write_u16(r + cf::pressed, 0x4002);
    run(func_80143E38, {3});
    EXPECT_EQ(read_u16(r + cf::held_history), 0x8001);
    EXPECT_EQ(read_u16(r + cf::pressed_history), 0x4002);
    for (std::uint16_t k = 1; k < 10; ++k) {
        EXPECT_EQ(read_u16(r + cf::held_history[k]), 0x100 + k - 1);
        EXPECT_EQ(read_u16(r + cf::pressed_history[k]), 0x200 + k - 1);
    }
    EXPECT_EQ(read_u16(r + cf::held_previous), 0x100);
    EXPECT_EQ(read_u16(r + cf::held_recent), 0x8101);
    EXPECT_EQ(read_u16(r + cf::pressed_recent), 0x4202);
    EXPECT_EQ(read_u16(r + cf::stick_x), 0); // the record's other fields stay
    run(func_80143EB0, {3});
    EXPECT_EQ(read_u16(r + cf::held_history[1]), 0);
    EXPECT_EQ(read_u16(r + cf::pressed_history[1]), 0);
    EXPECT_EQ(read_u16(r + cf::held_history), 0x8001);
    EXPECT_EQ(read_u16(r + cf::held_history[2]), 0x101);
}

TEST_F(PlayControls, HoldAndReleaseStatus) {
    held(0, 0x8000, {0x8000, 0x8000, 0x4000, 0x8000, 0xC000, 0x8000, 0x8000, 0x8000});
    EXPECT_EQ(analyse(0), 0x05);
    held(0, 0xC000, {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x4000});
    EXPECT_EQ(analyse(0), 0x1D);
    held(0, 0xC800, {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x4000});
    EXPECT_EQ(analyse(0), 0x3D);
    held(0, 0x8000, {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x0000});
    EXPECT_EQ(analyse(0), 0x00); // seven of eight
    // Released: the newest earlier entry with A or B is examined (entry 0 is not).
    held(0, 0x0800, {0x8000, 0x0000, 0x4100, 0x8000, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(analyse(0), 0x2A);
    held(0, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000});
    EXPECT_EQ(analyse(0), 0x06);
    held(0, 0x0000, {0x8000, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(analyse(0), 0x02);
}

class PlayClock : public PlayFixture {
protected:
    void set(std::int32_t minutes, std::int32_t seconds) { run(func_801497C0, {clock, u(minutes), u(seconds)}); }
    std::int32_t tick(std::int32_t per_second) { return v0(func_80149770, {clock, u(per_second)}); }
    std::int32_t at(std::uint32_t w) const { return static_cast<std::int32_t>(read_u32(clock + 4 * w)); }
};

TEST_F(PlayClock, ASecondCompletesOnTheThirtiethFrame) {
    write_u32(clock + 8, 17);
    set(2, 10);
    EXPECT_EQ(at(0), 2);
    EXPECT_EQ(at(1), 10);
    EXPECT_EQ(at(2), 0);
    for (int i = 1; i < 30; ++i) {
        ASSERT_EQ(tick(30), 0) << i;
    }
    EXPECT_EQ(at(2), 29);
    EXPECT_EQ(tick(30), 1);
    EXPECT_EQ(at(1), 11);
    EXPECT_EQ(at(2), 0);
}

TEST_F(PlayClock, MinutesAndShortSeconds) {
    set(0, 59);
    write_u32(clock + 8, 29);
    EXPECT_EQ(tick(30), 1);
    EXPECT_EQ(at(0), 1);
    EXPECT_EQ(at(1), 0);
    set(4, 75); // beyond 59: the next completed second wraps
    EXPECT_EQ(tick(1), 1);
    EXPECT_EQ(at(0), 5);
    EXPECT_EQ(at(1), 0);
    for (const std::int32_t per_second : {1, 0, -5}) {
        set(0, 0);
        EXPECT_EQ(tick(per_second), 1) << per_second;
        EXPECT_EQ(tick(per_second), 1) << per_second;
        EXPECT_EQ(at(1), 2);
    }
}

} // namespace

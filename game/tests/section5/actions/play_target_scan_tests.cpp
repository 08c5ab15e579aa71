// Target scans of the 3D play overlay: the target scan with its ordering, its filters and the
// scanner's body, the exchange sort, and the nearby list by mask and distance.
#include "tvn2/game_functions.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

constexpr std::uint32_t point = 0x80200040u, list = 0x80200100u, out = 0x80200300u;

class PlayTargetScans : public PlayFixture {
protected:
    void set_classes(std::uint32_t k, std::uint16_t flags) { write_u16(slot(k) + sf::state_flags, flags); }
};

TEST_F(PlayTargetScans, TargetScanSortsFiltersAndKeepsTheScannersBody) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        set_classes(k, 0x0008);
    }
    put_reference_point(0, 0, 0);
    put_heading(0, 77);
    write_u32(joint_point(slot(0), 1) + 12, 0x1234u);
    put_reference_point(1, 0, 50);
    put_reference_point(2, 30, 0);
    put_reference_point(3, 0, -30);
    run(func_800F98C4, {slot(0), list});
    const std::int32_t slots[4] = {2, 3, 1, -1};
    const float distances[3] = {30, 30, 50};
    for (std::uint32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 44 * e)), slots[e]) << e;
        if (e < 3) {
            EXPECT_EQ(read_f32(list + 44 * e + 8), distances[e]) << e;
            EXPECT_EQ(read_f32(list + 44 * e + 0x0C), 33.0f) << e;
        }
    }
    EXPECT_EQ(read_u32(list + 4), 1024u);
    // Entry 3: the scanner's plain body.
    EXPECT_EQ(read_f32(list + 0x90), 33.0f);
    EXPECT_EQ(read_f32(list + 0x98), 33.0f);
    EXPECT_EQ(read_u32(list + 0x9C), 77u);
    EXPECT_EQ(read_u32(list + 0xAC), 0x1234u);

    // Classes: 0x10 meets 0x40, 0x08 does not meet 0x20 unless one has bit 8; bit 6 of +0x60
    // is never listed.
    set_classes(0, 0x0010);
    set_classes(1, 0x0040);
    set_classes(2, 0x0020);
    set_classes(3, 0x0110);
    write_u16(slot(3) + sf::body_flags, 0x0040);
    run(func_800F98C4, {slot(0), list});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list)), 1);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 44)), -1);
    set_classes(2, 0x0120);
    write_u16(slot(1) + sf::state_flags, 0x0240); // stretched out: a fitted body
    run(func_800F98C4, {slot(0), list});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list)), 2);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 44)), 1);
    EXPECT_EQ(read_f32(list + 44 + 0x0C), 36.0f);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 88)), -1);
}

TEST_F(PlayTargetScans, TargetScanAloneStillWritesTheScannersBody) {
    for (std::uint32_t k = 1; k < 4; ++k) {
        empty_slot(k);
    }
    put_reference_point(0, 3, 4);
    for (std::uint32_t e = 0; e < 4; ++e) {
        write_u32(list + 44 * e, 7);
    }
    run(func_800F98C4, {slot(0), list});
    for (std::uint32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(read_u32(list + 44 * e), 0xFFFFFFFFu);
    }
    EXPECT_EQ(read_f32(list + 0xA0), 3.0f);
    EXPECT_EQ(read_f32(list + 0xA8), 4.0f);
}

TEST_F(PlayTargetScans, ExchangeSortKeepsTiesOnlyWhileNothingNearerPassesThem) {
    // Slots 1 and 2 tie at 50 and slot 3 is nearer: moving slot 3 to the front exchanges it
    // with slot 1, which then lies behind slot 2, as in the game.
    put_point(point, 0, 0, 0);
    put_reference_point(1, 0, 50);
    put_reference_point(2, 50, 0);
    put_reference_point(3, 0, -30);
    run(func_800F96D0, {slot(0), point, list, 0});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list)), 3);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 12)), 2);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 24)), 1);
}

TEST_F(PlayTargetScans, NearbyListFiltersByMaskAndSortsByDistance) {
    put_point(point, 0, 0, 0);
    put_reference_point(1, 0, 40);
    put_reference_point(2, 0, 20);
    put_reference_point(3, -20, 0);
    write_u16(slot(1) + sf::update_flags, 0x0004);
    run(func_800F96D0, {slot(0), point, list, 0});
    const std::int32_t all[4] = {2, 3, 1, -1};
    for (std::uint32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 12 * e)), all[e]) << e;
    }
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 12 + 4)), -1024);
    EXPECT_EQ(read_f32(list + 12 + 8), 20.0f);
    run(func_800F96D0, {slot(0), point, list, 0x10004});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list)), 1);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 12)), -1);
    write_u16(slot(2) + sf::body_flags, 0x0040);
    run(func_800F96D0, {slot(0), point, list, 0});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list)), 3);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(list + 12)), 1);
}

} // namespace

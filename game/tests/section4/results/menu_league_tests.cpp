// The league: points from the stored results, the race check, the open-pair test, the race word,
// the bit count, the what-if of an open match and the final order with its ranks.
#include "support/menu_fixture.h"

#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace lg = tvn2::menu::league;

constexpr std::uint32_t pair_index_table = tvn2::fesave::pair_index_table; // T of the triangular pair index
constexpr std::uint32_t results_array = 0x80600000u;                       // 120 s16 handed to the race check

class League : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        pair_table();
    }
    // T[i] = 15 i - i (i + 1) / 2 - 1: the pairs (i < j) of 16 members on indexes 0-119.
    void pair_table() {
        for (std::int32_t i = 0; i < 16; ++i) {
            write_u8(pair_index_table + i, static_cast<std::uint8_t>(15 * i - i * (i + 1) / 2 - 1));
        }
    }
    static std::uint32_t record_of(std::uint32_t i, std::uint32_t j) {
        const std::uint32_t lo = std::min(i, j), hi = std::max(i, j);
        return tvn2::frontend::shell::pairing_table + 8 * (15 * lo - lo * (lo + 1) / 2 - 1 + hi);
    }
    void members(std::int16_t n) { write_u16(tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(n)); }
    // Member w beat member l (w == l: nothing); draw(i, j) a draw.
    void beat(std::uint32_t w, std::uint32_t l) { write_u8(record_of(w, l) + 3, w < l ? 1 : 2); }
    void draw(std::uint32_t i, std::uint32_t j) { write_u8(record_of(i, j) + 3, 3); }
    void results_into_array() {
        for (std::uint32_t k = 0; k < 120; ++k) {
            write_u16(results_array + 2 * k, read_u8(tvn2::frontend::shell::pairing_table + 8 * k + 3));
        }
    }
    std::uint32_t race(std::uint32_t q) {
        results_into_array();
        return v0(func_801681EC, {results_array, q});
    }
    std::vector<std::pair<int, int>> order(const std::vector<std::uint8_t>& points) {
        members(static_cast<std::int16_t>(points.size()));
        for (std::uint32_t k = 0; k < points.size(); ++k) {
            write_u8(tvn2::fesave::member_stage_bytes + k, points[k]);
        }
        call(func_80168A90, {0x80610000u});
        std::vector<std::pair<int, int>> out;
        for (std::uint32_t k = 0; k < points.size(); ++k) {
            out.emplace_back(read_u8(0x80610000u + 2 * k), read_u8(0x80610000u + 2 * k + 1));
        }
        return out;
    }
};

TEST_F(League, ThreeDrawsGiveEqualPointsEqualRanksAndAllOnTop) {
    members(3);
    draw(0, 1), draw(0, 2), draw(1, 2);
    call(func_80168110);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + k), 2u) << k;
    }
    call(func_80168A90, {0x80610000u});
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(read_u8(0x80610000u + 2 * k), 1u);
        EXPECT_EQ(read_u8(0x80610000u + 2 * k + 1), k);
    }
    EXPECT_EQ(v0(func_8016871C), 0u);
    EXPECT_EQ(v0(func_801687BC), 0b111u);
}

TEST_F(League, FinalOrderUsesTheExchangeSortAndCompetitionRanks) {
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(order({4, 6, 6, 2}), (P{{1, 1}, {1, 2}, {3, 0}, {4, 3}}));
    // The two 5-point members come out as 2 before 0, which a stable sort would not give.
    EXPECT_EQ(order({5, 7, 5, 9}), (P{{1, 3}, {2, 1}, {3, 2}, {3, 0}}));
}

TEST_F(League, OneMemberIsSureOfFirstPlace) {
    members(1);
    EXPECT_EQ(race(0), 1u);
    EXPECT_EQ(race(1), 0u);
    EXPECT_EQ(v0(func_8016871C), 0u);
    call(func_80168110);
    EXPECT_EQ(v0(func_801687BC), 1u);
}

TEST_F(League, ATieOnTopKeepsBothBitsOnlyWithNoMatchLeft) {
    members(3);
    beat(0, 2), beat(1, 2), draw(0, 1); // 3, 3, 0 points, nothing open
    EXPECT_EQ(race(0), 0b011u);
    EXPECT_EQ(race(1), 0b100u);

    // Four members: 0 and 1 on 3 points, member 1 still to play member 2: neither is sure.
    restart();
    pair_table();
    members(4);
    draw(0, 1), beat(0, 2), beat(3, 0), beat(1, 3), beat(2, 3);
    EXPECT_EQ(v0(func_8016871C), 1u);
    EXPECT_EQ(race(0) & 0b11u, 0u);
    // Nobody is sure: the race word holds in its high half who can no longer be first.
    call(func_80168110);
    EXPECT_EQ(v0(func_801687BC), race(1) << 16);
}

TEST_F(League, RaceWordWhileOpenAndWhenAllIsPlayed) {
    // Member 0 beat 1 and 2; the pair (1, 2) is open: 0 is sure, the others fill the high half.
    members(3);
    beat(0, 1), beat(0, 2);
    EXPECT_EQ(v0(func_801687BC), 0b001u | 0b110u << 16);
    // All played: the top and the second-highest points.
    beat(2, 1);
    call(func_80168110);
    EXPECT_EQ(v0(func_801687BC), 0b001u | 0b100u << 16);
}

TEST_F(League, MembersPastSevenAreNeverInTheRaceMasksButInTheStandings) {
    members(9);
    for (std::uint32_t k = 0; k < 8; ++k) {
        beat(8, k); // member 8 has 16 points; the others can reach at most 14
    }
    EXPECT_EQ(race(0), 0u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        for (std::uint32_t j = i + 1; j < 8; ++j) {
            beat(i, j);
        }
    }
    call(func_80168110);
    EXPECT_EQ(v0(func_801687BC), 1u << 8 | 1u << 16); // 8 on top, 0 (14 points) second
}

TEST_F(League, BitCountIgnoresBitsAtOrAboveTheCount) {
    members(3);
    EXPECT_EQ(v0(func_80168A4C, {0xFFu}), 3u);
    EXPECT_EQ(v0(func_80168A4C, {0b101u}), 2u);
    members(0);
    EXPECT_EQ(v0(func_80168A4C, {0xFFu}), 0u);
}

TEST_F(League, WhatIfGivesTheMasksOfBothResultsOfAnOpenMatch) {
    members(2);
    EXPECT_EQ(v0(func_80168BD4, {0, 1}), 0x01u | 0x02u << 8 | 0x02u << 16 | 0x01u << 24);
    // The stored results are left as they were.
    EXPECT_EQ(read_u8(record_of(0, 1) + 3), 0u);
    beat(1, 0);
    EXPECT_EQ(v0(func_80168BD4, {0, 1}), 0u); // played: no race check
}

} // namespace

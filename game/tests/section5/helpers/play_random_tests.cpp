// The per-mille random pool: seeding from the SDK generator, the LCG step with its rejection,
// draws that return the value before the refill, and the chance test's edge chances.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;

class PlayRandomPool : public PlayFixture {
protected:
    std::vector<std::int16_t> pool() const {
        std::vector<std::int16_t> v;
        for (std::uint32_t i = 0; i < pool_size; ++i) {
            v.push_back(static_cast<std::int16_t>(read_u16(pool_values + 2 * i)));
        }
        return v;
    }
    void seed_from_zero(std::int32_t n) {
        write_u32(random_seed, 0);
        run(func_80140808, {u(n)});
    }
};

TEST_F(PlayRandomPool, TheSdkSequenceFromSeedZero) {
    write_u32(random_seed, 0);
    for (const std::uint32_t expected : {1u, 10u, 451u, 815860u, 708256005u, 884264318u}) {
        EXPECT_EQ(static_cast<std::uint32_t>(run(func_80032050).v0), expected);
    }
}

TEST_F(PlayRandomPool, SeedingTakesStateAndOddIncrementFromTheSdk) {
    seed_from_zero(0);
    EXPECT_EQ(read_u32(pool_increment), 11u); // 10 OR 1: two SDK results, not three
    const std::vector<std::int16_t> p = pool();
    EXPECT_EQ(std::vector<std::int16_t>(p.begin(), p.begin() + 5), (std::vector<std::int16_t>{559, 316, 24, 467, 656}));
    for (const std::int16_t v : p) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 999);
    }
    EXPECT_EQ(read_u32(random_seed), 10u);

    // Warm-up results are skipped: n = 2 takes 1 as state and 815860 OR 1 as increment.
    seed_from_zero(2);
    EXPECT_EQ(read_u32(pool_increment), 815861u);
    seed_from_zero(-5); // no warm-up
    EXPECT_EQ(read_u32(pool_increment), 11u);
}

TEST_F(PlayRandomPool, ADrawReturnsTheSlotBeforeItsRefill) {
    seed_from_zero(0);
    EXPECT_EQ(v0(func_8014088C), 467); // SDK 451: slot 451 & 31 = 3
    EXPECT_EQ(read_u16(pool_values + 2 * 3), 746u);
    EXPECT_EQ(read_u32(random_seed), 451u);
}

TEST_F(PlayRandomPool, ChanceTestEdges) {
    seed_from_zero(0);
    const std::vector<std::int16_t> before = pool();
    const std::uint32_t state = read_u32(pool_state);
    EXPECT_EQ(v0(func_801408D8, {0}), 0);
    EXPECT_EQ(pool(), before);
    EXPECT_EQ(read_u32(pool_state), state);
    EXPECT_EQ(read_u32(random_seed), 10u);

    // Slot 3 holds 467: 467 succeeds, 466 fails; 999 always succeeds but still refills.
    struct Case {
        std::int32_t p, result;
    };
    for (const Case& c : {Case{467, 1}, Case{466, 0}, Case{999, 1}, Case{-1, 0}}) {
        seed_from_zero(0);
        EXPECT_EQ(v0(func_801408D8, {u(c.p)}), c.result) << c.p;
        EXPECT_EQ(read_u16(pool_values + 2 * 3), 746u) << c.p;
        EXPECT_NE(read_u32(pool_state), state) << c.p;
    }
}

TEST_F(PlayRandomPool, GeneratorRejectsValuesFromAMillion) {
    constexpr std::uint32_t m = 0x5D588B65u;
    write_u32(pool_state, 0);
    write_u32(pool_increment, 999999u);
    EXPECT_EQ(v0(func_80140944), 999);
    EXPECT_EQ(read_u32(pool_state), 999999u);

    write_u32(pool_state, 0);
    write_u32(pool_increment, 1000001u); // first step rejected
    const std::uint32_t second = 1000001u * m + 1000001u;
    ASSERT_LT(second & 0xFFFFFu, 1000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(v0(func_80140944)), (second & 0xFFFFFu) / 1000u);
    EXPECT_EQ(read_u32(pool_state), second);
}

TEST_F(PlayRandomPool, AnEvenIncrementCyclingAmongRejectedValuesEnds) {
    // Corrupted pool memory: this even increment keeps the low 20 bits at a million or more.
    write_u32(pool_state, 1048574u);
    write_u32(pool_increment, 71368u);
    EXPECT_EQ(v0(func_80140944), 999);
}

} // namespace

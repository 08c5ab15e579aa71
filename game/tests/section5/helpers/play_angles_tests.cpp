// Angles, directions and vectors of the 3D play overlay: wrapping and differences at the half
// turn, direction indexes at their boundaries, the bounded turn, vectors and HeadingRecords,
// offsets from headings, rotated placement and the facing codes of two actors.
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

constexpr std::uint32_t p0 = 0x80200000u, p1 = 0x80200010u, out = 0x80200020u, word = 0x80200040u;

class PlayAngles : public PlayFixture {};

TEST_F(PlayAngles, WrapAndDifferenceAtTheHalfTurn) {
    struct Case {
        NativeFunction fn;
        std::int32_t a, b, expected;
    };
    const Case cases[] = {
        {func_8013F500, 2047, 1, -2048},  {func_8013F500, -2048, -1, 2047}, {func_8013F500, 4000, 4000, -192},
        {func_8013F4E0, 4096, 0, 0},      {func_8013F4E0, -4097, 0, -1},    {func_8013F67C, 0, -2048, 2048},
        {func_8013F67C, -2048, 0, -2048}, {func_8013F67C, 2047, -2048, -1}, {func_8013F67C, -2047, 2047, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v0(c.fn, {u(c.a), u(c.b)}), c.expected) << c.a << ", " << c.b;
    }
    EXPECT_EQ(v0(func_8013F4A0, {u(-5)}), 5);
    EXPECT_EQ(v0(func_8013F4A0, {0x80000000u}), INT32_MIN);
    quorix_testing::GuestCall c(rdram);
    set_fpr_f32(&c.ctx(), 12, -2.5f);
    EXPECT_EQ(c.call(func_8013F4B4).f0, 2.5f);
}

TEST_F(PlayAngles, RadiansAndUnits) {
    EXPECT_FLOAT_EQ(run(func_8013F524, {1024}).f0, 1.5707964f);
    EXPECT_FLOAT_EQ(run(func_8013F524, {u(-2048)}).f0, -3.1415927f);
    // Truncated toward zero and not wrapped.
    const float cases[][2] = {{1.5707964f, 1024}, {-0.0008f, 0}, {-0.0025f, -1}, {9.42477796f, 6144}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::int32_t>(run_f(func_8013F544, c[0], 0).v0), static_cast<std::int32_t>(c[1])) << c[0];
    }
}

TEST_F(PlayAngles, DirectionIndexesAtTheirBoundaries) {
    const std::int32_t eight[][2] = {{-256, 0}, {255, 0}, {256, 1}, {-257, 7}, {2047, 4}, {-2048, 4}, {1024, 2}};
    for (const auto& c : eight) {
        EXPECT_EQ(v0(func_8013F598, {u(c[0])}), c[1]) << c[0];
    }
    const std::int32_t four[][2] = {{511, 0}, {512, 1}, {-513, 3}, {-512, 0}, {2047, 2}};
    for (const auto& c : four) {
        EXPECT_EQ(v0(func_8013F580, {u(c[0])}), c[1]) << c[0];
    }
    EXPECT_EQ(v0(func_8013F564, {0}), 4);
    EXPECT_EQ(v0(func_8013F564, {u(-1024)}), 2);
    put_point(p0, 0, 0, 0);
    put_point(p1, -10, 0, 0); // heading -1024: west
    EXPECT_EQ(v0(func_8013F5B0, {p0, p1}), 6);
}

TEST_F(PlayAngles, BoundedTurnArrivesOnlyWhenTheRestIsBelowTheStep) {
    struct Case {
        std::int32_t from, target, step, word, arrived;
    };
    const Case cases[] = {
        {100, 110, 10, 110, 0},      {100, 110, 11, 110, 1},     {100, 90, 10, 90, 0},  {100, 110, 0, 100, 0},
        {2040, -2040, 10, -2046, 0}, {-2040, 2040, 20, 2040, 1}, {0, 500, 100, 100, 0},
    };
    for (const Case& c : cases) {
        write_u32(word, u(c.from));
        EXPECT_EQ(v0(func_8013F5E4, {word, u(c.target), u(c.step)}), c.arrived) << c.from << " -> " << c.target;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(word)), c.word) << c.from << " -> " << c.target;
    }
}

TEST_F(PlayAngles, DifferencesOfPoints) {
    put_point(p0, 1, 2, 3);
    put_point(p1, 7, 12, -3);
    put_point(out, 0, 99, 0);
    run(func_8013F830, {p0, p1, 0, out});
    EXPECT_EQ(read_f32(out), 6.0f);
    EXPECT_EQ(read_f32(out + 8), -6.0f);
    EXPECT_EQ(read_f32(out + 4), 99.0f); // y untouched
    run(func_8013F830, {p0, p1, u(-2), out});
    EXPECT_EQ(read_f32(out), -3.0f);
    EXPECT_EQ(read_f32(out + 8), 3.0f);
    run(func_8013F6AC, {p0, p1, out});
    EXPECT_EQ(read_f32(out), 6.0f);
    EXPECT_EQ(read_f32(out + 4), 10.0f);
    EXPECT_EQ(read_f32(out + 8), -6.0f);
}

TEST_F(PlayAngles, HeadingRecordsOfExactDirections) {
    struct Case {
        float x, z;
        std::int32_t heading;
        float distance;
    };
    const Case cases[] = {{0, 7, 0, 7},
                          {10, 0, 1024, 10},
                          {-10, 0, -1024, 10},
                          {3, 4, 419, 5},
                          {0, 0, 0, 0},
                          // straight back: the game's pi times the factor, not wrapped
                          {0, -5, 2048, 5}};
    for (const Case& c : cases) {
        put_point(p0, 5, 1, 5);
        put_point(p1, 5 + c.x, -4, 5 + c.z);
        write_u32(out + 12, 0xDEADBEEFu);
        const auto r = run(func_8013F880, {p0, p1, out});
        EXPECT_EQ(r.f0, c.distance) << c.x << ", " << c.z;
        EXPECT_EQ(read_f32(out), c.x);
        EXPECT_EQ(read_f32(out + 4), c.distance);
        EXPECT_EQ(read_f32(out + 8), c.z);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(out + 12)), c.heading) << c.x << ", " << c.z;
        EXPECT_EQ(v0(func_8013F930, {p0, p1}), c.heading);
        EXPECT_EQ(static_cast<std::int32_t>(run_f(func_8013F6E0, c.x, c.z).v0), c.heading);
        EXPECT_EQ(run_f(func_8013F714, c.x, c.z).f0, c.distance);
    }
    // A null record is not written; the reach test counts an equal distance as in reach.
    put_point(p0, 0, 0, 0);
    put_point(p1, 3, 0, 4);
    EXPECT_EQ(run(func_8013F880, {p0, p1, 0}).f0, 5.0f);
    EXPECT_EQ(v0(func_8013FB14, {p0, p1, bits(5.0f), out}), 1);
    EXPECT_EQ(read_f32(out + 4), 5.0f);
    EXPECT_EQ(v0(func_8013FB14, {p0, p1, bits(4.99f), 0}), 0);
    run_f(func_8013F73C, 3, 4, {0, 0, out, out + 4});
    EXPECT_EQ(read_f32(out), 5.0f);
    EXPECT_EQ(read_u32(out + 4), 419u);
}

TEST_F(PlayAngles, VerticalRecordsKeepTheirOrder) {
    put_point(p0, 0, 0, 0);
    put_point(p1, 3, 4, 0);
    EXPECT_EQ(run(func_8013F9B4, {p0, p1, out}).f0, 5.0f);
    EXPECT_EQ(read_f32(out), 3.0f);
    EXPECT_EQ(read_f32(out + 4), 4.0f);
    EXPECT_EQ(read_f32(out + 8), 5.0f);
    EXPECT_EQ(read_u32(out + 12), 419u); // angle of (3, 4): f12 = dx, f14 = dy
    EXPECT_EQ(v0(func_8013FBE8, {p0, p1, bits(5.0f), 0}), 1);
    EXPECT_EQ(v0(func_8013FBE8, {p0, p1, bits(4.0f), 0}), 0);
    put_point(p1, 9, 4, 3);
    EXPECT_EQ(run(func_8013FA64, {p0, p1, out}).f0, 5.0f);
    EXPECT_EQ(read_f32(out), 5.0f);
    EXPECT_EQ(read_f32(out + 4), 4.0f);
    EXPECT_EQ(read_f32(out + 8), 3.0f);
    EXPECT_EQ(read_u32(out + 12), 604u); // angle of (4, 3): f12 = dy, f14 = dz
}

TEST_F(PlayAngles, OffsetsFromHeadingsAndRotatedPlacement) {
    put_point(out, 0, 42, 0);
    run(func_8013F7B8, {0, bits(2.0f), out});
    EXPECT_EQ(read_f32(out), 0.0f);
    EXPECT_EQ(read_f32(out + 8), 2.0f);
    EXPECT_EQ(read_f32(out + 4), 42.0f);
    run(func_8013F7B8, {1024, bits(2.0f), out});
    EXPECT_NEAR(read_f32(out), 2.0f, 1e-6);
    EXPECT_NEAR(read_f32(out + 8), 0.0f, 1e-6);

    // Along +z the offset follows the heading, along +x it follows heading + 1024.
    put_point(p0, 100, 0, 200);
    put_point(p1, 0, 5, 10);
    run(func_8013FE30, {0, p1, 1024, out});
    EXPECT_NEAR(read_f32(out), 10.0f, 1e-5);
    EXPECT_NEAR(read_f32(out + 8), 0.0f, 1e-5);
    EXPECT_EQ(read_f32(out + 4), 42.0f);
    put_point(p1, 10, 5, 0);
    run(func_8013FE30, {p0, p1, 1024, out});
    EXPECT_NEAR(read_f32(out), 100.0f, 1e-4);
    EXPECT_NEAR(read_f32(out + 8), 190.0f, 1e-4);
    // The out point may be the offset itself.
    run(func_8013FE30, {p0, p1, 0, p1});
    EXPECT_EQ(read_f32(p1), 110.0f);
    EXPECT_EQ(read_f32(p1 + 8), 200.0f);
    EXPECT_EQ(read_f32(p1 + 4), 5.0f);
}

TEST_F(PlayAngles, FacingCodesOfTwoActors) {
    // B stands 100 along +z from A: the heading from A to B is 0, from B to A -2048.
    put_reference_point(0, 0, 0);
    put_reference_point(1, 0, 100);
    const std::int32_t cases[][3] = {
        {0, -2048, 5},    {2048, -2048, 6}, {0, 0, 9},        {-2048, 0, 10},
        {1024, -2048, 5}, {1025, -2048, 6}, {-1024, 1025, 5}, {-1024, -1023, 9},
    };
    for (const auto& c : cases) {
        put_heading(0, c[0]);
        put_heading(1, c[1]);
        EXPECT_EQ(v0(func_8013FCBC, {slot(0), slot(1)}), c[2]) << c[0] << ", " << c[1];
    }
}

} // namespace

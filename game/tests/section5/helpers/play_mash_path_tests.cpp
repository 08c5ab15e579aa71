// Button mashing, taps, curved paths and ring-edge points of the 3D play overlay: the press gap
// and step counts by action, the hold-counter steps, tap kinds 15-18 and what stops a tap; the
// spline's ends, its weights and its clamp; the ring-edge point along the axes and off them.
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

constexpr std::uint32_t a_button = 0x8000, b_button = 0x4000, l_button = 0x0020, r_button = 0x0010;

class PlayMash : public PlayFixture {
protected:
    std::int32_t mash(std::uint32_t buttons, std::uint32_t op, std::uint32_t k = 1) {
        return v0(func_80144020_s5, {slot(k), buttons, op});
    }
    void record(std::uint32_t k, std::int32_t state, std::int32_t count) {
        write_u32(mash_records + mash_record_size * k, u(state));
        write_u32(mash_records + mash_record_size * k + 4, u(count));
    }
    std::int16_t hold(std::uint32_t k = 1) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + sf::press_counter));
    }
    std::int32_t tap(std::uint32_t held, std::uint32_t pressed, std::uint32_t op) {
        return v0(func_80144414, {slot(1), held, pressed, op});
    }
};

TEST_F(PlayMash, RecordsOverlapTheMatchClocks) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(mash_records + mash_record_size * k, match::count_clocks + 12 * k + 4);
    }
    // Slot 1's record state is clock 1's seconds word.
    write_u32(match::count_clocks + 12 + 4, 1);
    write_u16(slot(1) + sf::action, 72);
    mash(0, 0);
    EXPECT_EQ(mash(a_button, 1), 1);
}

TEST_F(PlayMash, FirstPressAfterResetCountsThenTwoFramesAreIgnored) {
    mash(0, 0);
    const std::vector<std::int32_t> expected = {2, 0, 0, 2, 0, 0, 2, 0, 0, 1};
    for (std::size_t f = 0; f < expected.size(); ++f) {
        EXPECT_EQ(mash(f % 2 == 0 ? a_button : r_button | b_button, 1), expected[f]) << "frame " << f;
    }
    // No mash button counts nothing but leaves the gap open.
    mash(0, 0);
    EXPECT_EQ(mash(0x1000, 1), 0);
    EXPECT_EQ(mash(l_button, 1), 2);
}

TEST_F(PlayMash, PressesNeededByActionAndRecord) {
    struct Case {
        std::int16_t action;
        std::int32_t state, count;
        std::vector<std::int32_t> results; // counted presses in a row
    };
    const Case cases[] = {
        {72, 2, 16, {4, 4, 4}},
        {78, 2, 15, {3, 3}},
        {72, 1, 0, {1, 1}},
        {78, 0, 0, {2, 1, 2, 1}},
        {74, 0, 0, {2, 2, 2, 2, 2, 2, 2, 1}},
        {5, 0, 0, {2, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        write_u16(slot(1) + sf::action, static_cast<std::uint16_t>(c.action));
        record(1, c.state, c.count);
        mash(0, 0);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(mash(a_button, 1), c.results[i]) << c.action << " press " << i;
            mash(0, 1);
            mash(0, 1);
        }
    }
}

TEST_F(PlayMash, TotalsCountEveryPress) {
    mash(0, 0);
    EXPECT_EQ(mash(a_button, 2), 2);
    EXPECT_EQ(mash(a_button, 2), 2);
    EXPECT_EQ(mash(0x0800, 2), 0);
    EXPECT_EQ(mash(0, 3), 2);
    EXPECT_EQ(mash(a_button, 9), 0);
    // Slots keep their own tables.
    EXPECT_EQ(mash(0, 3, 2), 0);
}

TEST_F(PlayMash, HoldCounterSteps) {
    write_u16(slot(1) + sf::action, 5);
    mash(0, 0);
    write_u16(slot(1) + sf::press_counter, 1);
    EXPECT_EQ(v0(func_80144214, {slot(1), 0}), 0);
    EXPECT_EQ(hold(), 0);
    EXPECT_EQ(v0(func_80144214, {slot(1), 0}), 1);
    EXPECT_EQ(hold(), -1);

    // A mash step takes one more; the chance (every draw succeeds from a zeroed pool) gives one
    // back, so without a step the counter keeps its value.
    const auto with_zeroed_pool = [&](std::uint32_t buttons, std::uint32_t keep) {
        for (std::uint32_t i = 0; i < pool_size; ++i) {
            write_u16(pool_values + 2 * i, 0);
        }
        return v0(func_8014426C, {slot(1), buttons, keep});
    };
    write_u16(slot(1) + sf::press_counter, 5);
    EXPECT_EQ(with_zeroed_pool(0, 0), 0);
    EXPECT_EQ(hold(), 5);
    write_u16(slot(1) + sf::press_counter, 1);
    write_u16(slot(1) + sf::action, 72);
    record(1, 1, 0); // every counted press is a step
    mash(0, 0);
    EXPECT_EQ(with_zeroed_pool(a_button, 1), 0);
    EXPECT_EQ(hold(), 0);
    write_u16(slot(1) + sf::press_counter, 1);
    mash(0, 0);
    EXPECT_EQ(with_zeroed_pool(a_button, 0), 1);
    EXPECT_EQ(hold(), 0);
}

TEST_F(PlayMash, ShortTapsGiveKinds15To18) {
    // The kinds' chances tell them apart: kind 15 the press table's 100, then 700, 500 and 600.
    write_u16(outcome_table::press_table.at, 0);
    write_u16(outcome_table::press_table.at + 2, 100);
    struct Case {
        std::int16_t action, frame;
        std::uint32_t button, ask;
        std::int16_t chance;
    };
    const Case cases[] = {
        {53, 1, r_button, 2, 100},
        {53, 2, l_button, 3, 700},
        {56, 0, a_button, 4, 500},
        {54, 0, r_button | a_button, 2, 600},
    };
    for (const Case& c : cases) {
        for (const std::int16_t draw : {c.chance, static_cast<std::int16_t>(c.chance + 1)}) {
            write_u16(slot(1) + sf::action, static_cast<std::uint16_t>(c.action));
            write_u16(slot(1) + sf::phase, static_cast<std::uint16_t>(c.frame));
            tap(c.button, c.button, 1);
            tap(c.button, 0, 1); // held one more frame
            ASSERT_TRUE(script_pool({draw}));
            EXPECT_EQ(tap(0, 0, c.ask), draw == c.chance ? 1 : 0) << c.action << " " << draw;
            EXPECT_EQ(pool_draws(), 1) << c.action;
        }
    }
}

TEST_F(PlayMash, WhatIsNotATap) {
    write_u16(slot(1) + sf::action, 56);
    // Taps R, runs `prepare`, then asks with operation `ask`: 1 per tap found and applied, 10 per
    // draw of the outcome test (kind 17, which a draw of 0 passes).
    const auto asks_after = [&](auto prepare, std::uint32_t ask = 2) {
        tap(r_button, r_button, 1);
        prepare();
        script_pool({0});
        const std::int32_t r = tap(0, 0, ask);
        return r + 10 * pool_draws();
    };
    EXPECT_EQ(asks_after([] {}), 11);
    // Held for three frames.
    EXPECT_EQ(asks_after([&] {
                  for (int f = 0; f < 3; ++f) {
                      tap(r_button, 0, 1);
                  }
              }),
              0);
    // Another button asked for; an operation outside 0-4.
    EXPECT_EQ(asks_after([] {}, 3), 0);
    EXPECT_EQ(asks_after([] {}, 4), 0);
    EXPECT_EQ(asks_after([] {}, 5), 0);
    // Blocked by +0x6A bit 0; ended by operation 0.
    write_u8(slot(1) + sf::control, 1);
    EXPECT_EQ(asks_after([] {}), 0);
    write_u8(slot(1) + sf::control, 0);
    EXPECT_EQ(asks_after([&] { tap(0, 0, 0); }), 0);
    // Released: the flags are cleared and only the activity and action bits come back.
    EXPECT_EQ(asks_after([&] { tap(0, 0, 1); }), 0);
    EXPECT_EQ(read_u16(tap_flags + 2), 0x0081);
    // The outcome test failing gives 0.
    tap(r_button, r_button, 1);
    script_pool({501});
    EXPECT_EQ(tap(0, 0, 2), 0);
    EXPECT_EQ(pool_draws(), 1);
}

constexpr std::uint32_t pair = 0x80200000u, target = 0x80200100u, edge = 0x80200140u;

class PlayPaths : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        tvn2_testing::put_ring_motion_constants(rdram); // C23 = 1.0, C24 = 0.5
        for (std::uint32_t s = 0; s < 19; ++s) {
            write_f32(path_length_table + 4 * s, 1.0f + static_cast<float>(s));
        }
        write_u32(pair + 0x3C, slot(0).address());
        write_u32(pair + 0x40, slot(1).address());
    }
    float x() const { return read_f32(slot(0) + sf::position); }
    float z() const { return read_f32(slot(0) + sf::position[2]); }
};

TEST_F(PlayPaths, PathStartsAtTheMoverAndEndsAtTheTarget) {
    put_point((slot(0) + sf::position).address(), 40.0f, 7.0f, 0.0f);
    put_point((slot(1) + sf::position).address(), 0.0f, 0.0f, 0.0f);
    put_point(target, 0.0f, 0.0f, 40.0f);
    const std::int32_t frames = v0(func_801437E0, {pair, target, 0});
    EXPECT_GT(frames, 0);
    EXPECT_EQ(read_f32(slot(0) + sf::path_t), 0.0f);
    // With C22 = 1 the step is 1 / F and the frame count the integer part of 1 + F.
    EXPECT_EQ(frames, static_cast<std::int32_t>(1.0f + 1.0f / read_f32(slot(0) + sf::path_step)));
    EXPECT_EQ(v0(func_801437E0, {pair, target, 1}), 0);
    EXPECT_NEAR(x(), 40.0f, 1e-3);
    EXPECT_NEAR(z(), 0.0f, 1e-3);
    EXPECT_EQ(read_f32(slot(0) + sf::position[1]), 7.0f);
    write_f32(slot(0) + sf::path_t, 1.0f);
    EXPECT_EQ(v0(func_801437E0, {pair, target, 1}), 1);
    EXPECT_NEAR(x(), 0.0f, 1e-3);
    EXPECT_NEAR(z(), 40.0f, 1e-3);
}

TEST_F(PlayPaths, WeightsSumToOneAndOvershootIsClamped) {
    for (const SlotTable<4> p : {sf::path_p0, sf::path_p1, sf::path_p2}) {
        put_point((slot(0) + p).address(), 7.0f, 0.0f, -3.0f);
    }
    for (const float t : {0.0f, 0.3f, 0.77f}) {
        write_f32(slot(0) + sf::path_t, t);
        write_f32(slot(0) + sf::path_step, 0.1f);
        EXPECT_EQ(v0(func_801437E0, {pair, target, 1}), 0);
        EXPECT_FLOAT_EQ(x(), 7.0f) << t;
        EXPECT_FLOAT_EQ(z(), -3.0f) << t;
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::path_t), t + 0.1f);
    }
    put_point((slot(0) + sf::path_p2).address(), 11.0f, 0.0f, 12.0f);
    write_f32(slot(0) + sf::path_t, 1.7f);
    EXPECT_EQ(v0(func_801437E0, {pair, target, 1}), 1);
    EXPECT_EQ(read_f32(slot(0) + sf::path_t), 1.0f);
    EXPECT_FLOAT_EQ(x(), 9.0f); // half P1, half P2
    EXPECT_FLOAT_EQ(z(), 4.5f);
}

TEST_F(PlayPaths, StraightAndSharpPathsPickTheirLengthEntries) {
    // A straight path (target beyond the mover, seen from D) and a sharp one give different
    // length factors: entry 0 (1.0) and a high entry.
    put_point((slot(1) + sf::position).address(), 0.0f, 0.0f, 0.0f);
    put_point((slot(0) + sf::position).address(), 0.0f, 0.0f, 50.0f);
    put_point(target, 0.0f, 0.0f, 100.0f);
    v0(func_801437E0, {pair, target, 0});
    const float straight = read_f32(slot(0) + sf::path_step);
    put_point((slot(0) + sf::position).address(), 0.0f, 0.0f, 50.0f);
    put_point(target, 0.0f, 0.0f, -50.0f);
    v0(func_801437E0, {pair, target, 0});
    const float sharp = read_f32(slot(0) + sf::path_step);
    EXPECT_GT(straight, sharp * 2.0f);
}

TEST_F(PlayPaths, RingEdgePoints) {
    struct Case {
        std::int32_t heading;
        float x, z;
        std::int32_t side;
    };
    put_point(target, 12.0f, 0.0f, -20.0f);
    for (const Case c : {Case{0, 12.0f, 230.0f, 0}, Case{2048, 12.0f, -230.0f, 2}, Case{-2048, 12.0f, -230.0f, 2},
                         Case{1024, 230.0f, -20.0f, 1}, Case{-1024, -230.0f, -20.0f, 3}}) {
        quorix_testing::GuestCall call(rdram);
        call.ctx().r16 = 0x1111;
        call.ctx().r17 = 0x2222;
        call.ctx().r18 = -3;
        EXPECT_EQ(call.call(func_80143B00, {target, u(c.heading), edge}).v0, c.side) << c.heading;
        EXPECT_EQ(read_f32(edge), c.x) << c.heading;
        EXPECT_EQ(read_f32(edge + 8), c.z) << c.heading;
        EXPECT_EQ(call.ctx().r16, 0x1111);
        EXPECT_EQ(call.ctx().r17, 0x2222);
        EXPECT_EQ(call.ctx().r18, -3);
    }
    // Heading 1023 takes the general rule: the +x edge, a little above the point's z.
    put_point(target, 0.0f, 0.0f, 0.0f);
    quorix_testing::GuestCall call(rdram);
    call.ctx().r18 = 77;
    EXPECT_EQ(call.call(func_80143B00, {target, 1023, edge}).v0, 1);
    EXPECT_FLOAT_EQ(read_f32(edge), 230.0f);
    EXPECT_GT(read_f32(edge + 8), 0.0f);
    EXPECT_LT(read_f32(edge + 8), 1.0f);
    EXPECT_EQ(call.ctx().r18, 77);
    // Heading 300 meets the +z edge; no out point is fine.
    EXPECT_EQ(v0(func_80143B00, {target, 300, 0}), 0);
    EXPECT_EQ(v0(func_80143B00, {target, 300, edge}), 0);
    EXPECT_FLOAT_EQ(read_f32(edge + 8), 230.0f);
    EXPECT_NEAR(read_f32(edge), 230.0 * std::tan(300.0 * 2.0 * 3.14159265358979 / 4096.0), 0.05);
}

} // namespace

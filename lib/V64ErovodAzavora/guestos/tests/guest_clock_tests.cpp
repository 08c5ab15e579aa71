/*
 * Checks the conversion between host nanoseconds and the guest's count of 46,875,000 per second,
 * the rounding of sleeps, and the guest time read through an installed clock. The clock tests put
 * a FakeClock in place for their scope and move it by hand, so the expected counts are exact.
 * Lockstep swaps that clock for a tick number; its mode and ticks are set by global calls, so the
 * test resets them at its end.
 */
#include "guestos/guest_clock.h"

#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(GuestClock, CountRunsAtTheConsoleRate) {
    EXPECT_EQ(guestos::count_from_ns(1'000'000'000), 46'875'000u);
    EXPECT_EQ(guestos::count_from_ns(999), 0u);   // below a microsecond does not count
    EXPECT_EQ(guestos::count_from_ns(1000), 46u); // 46.875 truncated
    EXPECT_EQ(guestos::count_from_ns(-5), 0u);
    EXPECT_EQ(guestos::ns_from_count(46'875'000), 1'000'000'000);
    // The low 32 bits wrap after about 91.6 s; the 64-bit time keeps counting.
    const std::uint64_t at_92s = guestos::count_from_ns(92'000'000'000);
    // 92 s gives 4,312,500,000, which is past 2^32 and leaves 17,532,704 in the low half; 91 s
    // gives 4,265,625,000 and still fits.
    EXPECT_GT(at_92s, 0xFFFFFFFFull);
    EXPECT_LT(static_cast<std::uint32_t>(at_92s), guestos::count_from_ns(91'000'000'000));
}

TEST(GuestClock, SleepsRoundUpToWholeMilliseconds) {
    EXPECT_EQ(guestos::sleep_ms_until(0, 1'200'000), 2);
    EXPECT_EQ(guestos::sleep_ms_until(0, 1'000'000), 1);
    EXPECT_EQ(guestos::sleep_ms_until(5'000'000, 1'000'000), 0);
    EXPECT_EQ(guestos::sleep_ms_until(5, 5), 0);
}

TEST(GuestClock, FollowsTheInstalledClock) {
    quorix_testing::FakeClock clock(7'000'000'000);
    quorix_testing::ScopedClock scope(clock);
    EXPECT_EQ(guestos::get_clock_start(), 7'000'000'000);
    EXPECT_EQ(guestos::guest_count(), 0u);
    clock.advance(1'000'000'000);
    EXPECT_EQ(guestos::time_since_start(), 1'000'000'000);
    EXPECT_EQ(guestos::guest_count(), 46'875'000u);
    EXPECT_EQ(guestos::guest_time(), 46'875'000u);
    EXPECT_EQ(guestos::vi_speed_factor(), 1u);

    guestos::sleep_until(clock.now_ns() + 1'200'000);
    EXPECT_EQ(clock.sleep_count(), 1);
    EXPECT_EQ(clock.last_sleep_ns(), 2'000'000);
    // A deadline already passed must not reach the clock at all, so the sleep count stays at 1.
    guestos::sleep_until(clock.now_ns() - 1);
    EXPECT_EQ(clock.sleep_count(), 1);
}

TEST(GuestClock, InLockstepTheCountFollowsTheTicksAndEachReadMovesItOnWithinTheTick) {
    quorix_testing::FakeClock clock(7'000'000'000);
    quorix_testing::ScopedClock scope(clock);
    guestos::set_lockstep_mode_for_testing(1);
    guestos::set_lockstep_ticks(0);
    EXPECT_EQ(guestos::guest_count(), 0u);
    EXPECT_EQ(guestos::guest_count(), guestos::lockstep_count_step);
    clock.advance(5'000'000'000); // the host's time does not count
    guestos::set_lockstep_ticks(60);
    EXPECT_EQ(guestos::guest_time(), guestos::count_rate_hz); // a new tick starts at its first unit
    // The guest_time call above counted as a read too, so this one is already a step further.
    EXPECT_EQ(guestos::guest_count(), guestos::count_rate_hz + guestos::lockstep_count_step);
    // However often it is read, the count stays inside its tick.
    std::uint64_t last = 0;
    for (int i = 0; i < 2000; ++i) {
        last = guestos::guest_count();
    }
    // Stopping at the tick's last unit keeps the start of the next tick from being a step
    // backwards.
    EXPECT_EQ(last, guestos::count_rate_hz + guestos::count_per_vi_tick - 1);
    guestos::set_lockstep_ticks(0);
    guestos::set_lockstep_mode_for_testing(0); // off: the clock's time again
    EXPECT_EQ(guestos::guest_count(), 5 * guestos::count_rate_hz);
    guestos::set_lockstep_mode_for_testing(-1);
}

} // namespace

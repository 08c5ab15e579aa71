// VI state setters, register words, the per-tick work of the VI thread and its timing.
#include "event_test_support.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/os_device_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <variant>

namespace {

using namespace event_tests;

constexpr std::uint32_t mode_vram = 0x80300000u;
bool game_running = false;

class ViTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        game_running = false;
        guestos::set_game_started_query([] { return game_running; });
        // A mode record: word i holds 0x1000 + i, control 0x3216, origin offset 0x280.
        for (std::uint32_t i = 0; i < 20; ++i) {
            write_u32(mode_vram + 4 * i, 0x1000 + i);
        }
        write_u32(mode_vram + 0x04, 0x3216);
        write_u32(mode_vram + 0x28, 0x280);
    }

    // Ticks and returns the screen updates posted.
    std::vector<guestos::ViRegisters> tick(int n = 1) {
        std::vector<guestos::ViRegisters> out;
        for (int i = 0; i < n; ++i) {
            ticker.tick(++tick_number);
            for (const guestos::Action& a : take_actions()) {
                if (const auto* u = std::get_if<guestos::ScreenUpdateAction>(&a)) {
                    out.push_back(u->vi_regs);
                }
            }
        }
        return out;
    }

    guestos::ViTicker ticker;
    std::uint64_t tick_number = 0;
};

TEST_F(ViTest, WhileNoGameRunsTheDefaultModeAlternatesTwoFramebuffers) {
    std::vector<std::uint32_t> dummies;
    std::vector<std::uint32_t> origins;
    for (int i = 0; i < 4; ++i) {
        ticker.tick(++tick_number);
        for (const guestos::Action& a : take_actions()) {
            if (const auto* d = std::get_if<guestos::DummyWorkloadAction>(&a)) {
                dummies.push_back(d->framebuffer);
            } else if (const auto* u = std::get_if<guestos::ScreenUpdateAction>(&a)) {
                origins.push_back(u->vi_regs[1]);
            }
        }
    }
    EXPECT_EQ(dummies, (std::vector<std::uint32_t>{0x80700000u, 0x80725800u, 0x80700000u, 0x80725800u}));
    // Each screen update shows the framebuffer its tick latched, which the dummy workload before it filled.
    EXPECT_EQ(origins, (std::vector<std::uint32_t>{0x00700280u, 0x00725A80u, 0x00700280u, 0x00725A80u}));
    const guestos::ViRegisters words = guestos::current_vi_registers();
    EXPECT_EQ(words[0], 0x311Eu);
    EXPECT_EQ(words[2], 0x140u);
    EXPECT_EQ(words[9], 0x006C02ECu);
}

TEST_F(ViTest, RegisterWordsComeFromTheModeRecordAndThePhysicalFramebuffer) {
    game_running = true;
    guestos::set_vi_mode(rdram, mode_vram);
    guestos::set_next_framebuffer(0x80123000u);
    tick();
    const guestos::ViRegisters a = guestos::current_vi_registers();
    EXPECT_EQ(a[0], 0x3216u);
    EXPECT_EQ(a[1], 0x00123280u);
    const std::uint32_t offsets[14] = {0, 0, 0x08, 0x38, 0, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x30, 0x34, 0x20, 0x2C};
    for (int i = 2; i < 14; ++i) {
        EXPECT_EQ(a[i], i == 4 ? 0u : 0x1000u + offsets[i] / 4) << i;
    }
    guestos::set_next_framebuffer(0x00123000u);
    tick();
    EXPECT_EQ(guestos::current_vi_registers()[1], 0x00123280u);
}

// A swap is shown from the tick after it on, never a tick later: by then the game may be drawing its
// next frame into the framebuffer it swapped away from. Of several swaps between two ticks only the
// last is shown.
TEST_F(ViTest, TheScreenUpdateShowsTheFramebufferItsTickLatchesAndOnlyTheLastSwap) {
    game_running = true;
    guestos::set_vi_mode(rdram, mode_vram);
    guestos::set_next_framebuffer(0x80100000u);
    const auto first = tick();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][1], 0x00100280u);
    EXPECT_EQ(first[0], guestos::current_vi_registers());
    guestos::set_next_framebuffer(0x80200000u);
    guestos::set_next_framebuffer(0x80300000u);
    EXPECT_EQ(guestos::get_current_framebuffer(), 0x80100000u);
    EXPECT_EQ(guestos::get_next_framebuffer(), 0x80300000u);
    const auto updates = tick(2);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0][1], 0x00300280u);
    EXPECT_EQ(updates[1][1], 0x00300280u);
}

TEST_F(ViTest, SpecialFeaturesChangeTheNextControlWord) {
    struct Case {
        std::uint32_t bits, expected;
    } cases[] = {
        {0x41, 0x1301E}, {0x20, 0x310E}, {0x02, 0x3116}, {0x04, 0x311E}, {0x08, 0x311A}, {0x10, 0x311E}, {0x80, 0x311E},
    };
    write_u32(mode_vram + 0x04, 0x311E);
    for (const Case& c : cases) {
        guestos::set_vi_mode(rdram, mode_vram);
        guestos::set_vi_special_features(c.bits);
        EXPECT_EQ(guestos::next_vi_state().control, c.expected) << std::hex << c.bits;
    }
    // 0x80 ends the anti-alias mode that 0x40 chose and takes the mode record's 0x300 bits back.
    write_u32(mode_vram + 0x04, 0x3216);
    guestos::set_vi_mode(rdram, mode_vram);
    guestos::set_vi_special_features(0x40);
    EXPECT_EQ(guestos::next_vi_state().control, 0x13016u);
    guestos::set_vi_special_features(0x80);
    EXPECT_EQ(guestos::next_vi_state().control, 0x3216u);
}

TEST_F(ViTest, BlackBlanksHStartFromTheNextTickOn) {
    game_running = true;
    guestos::set_vi_mode(rdram, mode_vram);
    tick();
    const guestos::ViRegisters before = guestos::current_vi_registers();
    guestos::set_vi_black(1);
    tick();
    guestos::ViRegisters after = guestos::current_vi_registers();
    EXPECT_EQ(after[9], 0u);
    after[9] = before[9];
    EXPECT_EQ(after, before);
    guestos::set_vi_black(0);
    tick();
    EXPECT_EQ(guestos::current_vi_registers()[9], 0x1007u);
}

TEST_F(ViTest, RetraceMessagesGoOutEveryRetraceCountTicksAndEvent6EveryTick) {
    game_running = true;
    const std::uint32_t vi_q = make_queue(0);
    const std::uint32_t ai_q = make_queue(1);
    guestos::set_os_event_message(6, ai_q, 0x66);
    for (std::int32_t count : {0, 1, 2, 3}) {
        guestos::ViTicker fresh;
        ticker = fresh;
        guestos::set_vi_event(vi_q, 0x40 + count, count);
        tick(6);
        const int expected = count <= 1 ? 6 : 6 / count;
        EXPECT_EQ(take_messages(0).size(), static_cast<std::size_t>(expected)) << count;
        EXPECT_EQ(take_messages(1).size(), 6u) << count;
    }
}

// The messages a game thread running during the tick callback would have got.
std::uint64_t delivered_at_callback = 0;

TEST_F(ViTest, InLockstepTheRetraceAndEvent6GoOutOnlyAfterTheTickCallback) {
    game_running = true;
    guestos::set_vi_event(make_queue(0), 0x40, 1);
    guestos::set_os_event_message(6, make_queue(1), 0x66);
    EventCallbackTable events;
    events.vi_callback = [] {
        guestos::deliver_external_messages(quorix_testing::test_rdram());
        delivered_at_callback = guestos::delivery_counters().delivered;
    };
    guestos::set_event_callbacks(&events);
    for (int lockstep : {0, 1}) {
        guestos::set_lockstep_mode_for_testing(lockstep);
        const std::uint64_t before = guestos::delivery_counters().delivered;
        tick();
        EXPECT_EQ(delivered_at_callback - before, lockstep != 0 ? 0u : 2u) << lockstep;
        EXPECT_EQ(take_messages(0), (std::vector<std::uint32_t>{0x40})) << lockstep; // out by the tick's end
        EXPECT_EQ(take_messages(1), (std::vector<std::uint32_t>{0x66})) << lockstep;
    }
    guestos::set_lockstep_mode_for_testing(-1);
    guestos::set_event_callbacks(nullptr);
}

TEST_F(ViTest, NoRetraceWhileNoGameRunsAndTheTickCallbackRunsEveryTick) {
    const std::uint32_t vi_q = make_queue(0);
    guestos::set_vi_event(vi_q, 0x40, 1);
    const EventCallbackTable events = quorix_testing::fake_event_callbacks();
    guestos::set_event_callbacks(&events);
    tick(3);
    EXPECT_TRUE(take_messages(0).empty());
    EXPECT_EQ(quorix_testing::callback_log().vi_callbacks.load(), 3);
}

TEST_F(ViTest, AnUpdateWithoutAModeKeepsTheWordsAndIsReportedOnce) {
    game_running = true;
    testing::internal::CaptureStderr();
    tick(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(guestos::current_vi_registers(), guestos::ViRegisters{});
    const auto first = err.find("next_state->mode is NULL");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("next_state->mode is NULL", first + 1), std::string::npos);
}

TEST_F(ViTest, AModeRecordOutsideGuestMemoryIsRefused) {
    testing::internal::CaptureStderr();
    guestos::set_vi_mode(rdram, 0x9FFFFFE0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(guestos::next_vi_state().mode, nullptr);
}

TEST_F(ViTest, TheVirtualToPhysicalRoutine) {
    quorix_testing::GuestCall call(rdram);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x80123456u, 0x00123456u}, {0xA4600000u, 0x04600000u}, {0xC0000000u, 0xC0000000u}, {0x00001000u, 0x00001000u}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(call.call(virtual_to_physical_shim, {in}).v0, static_cast<std::int64_t>(out)) << std::hex << in;
    }
}

TEST_F(ViTest, TheViRoutinesForwardToTheState) {
    quorix_testing::GuestCall call(rdram);
    call.call(vi_set_mode_shim, {mode_vram});
    call.call(vi_swap_buffer_shim, {0x80250000u});
    call.call(vi_black_shim, {1});
    EXPECT_EQ(call.call(vi_get_next_framebuffer_shim).v0, static_cast<std::int32_t>(0x80250000u));
    EXPECT_EQ(guestos::next_vi_state().flags, guestos::vi_flag_black);
    call.call(osViSetEvent, {0x80200000u, 0x22, 2});
    EXPECT_EQ(guestos::current_vi_state().queue, 0x80200000u);
    EXPECT_EQ(guestos::next_vi_state().retrace_count, 2);
}

// On an installed clock the VI thread ticks once per wait, tick n due n / 60 s after its start.
TEST_F(ViTest, OnAnInstalledClockEveryStepIsOneTick) {
    game_running = true;
    const EventCallbackTable events = quorix_testing::fake_event_callbacks();
    guestos::set_event_callbacks(&events);
    quorix_testing::SteppedClock clock(5'000'000'000);
    guestos::set_vi_clock(&clock);
    std::thread vi(guestos::vi_thread_func);
    for (std::uint64_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(clock.wait_for_sleep(n));
        EXPECT_EQ(quorix_testing::callback_log().vi_callbacks.load(), static_cast<int>(n - 1));
        EXPECT_EQ(clock.now_ns(), 5'000'000'000 + static_cast<std::int64_t>((n - 1) * 1'000'000'000ull / 60));
        clock.step();
    }
    ASSERT_TRUE(clock.wait_for_sleep(5));
    EXPECT_EQ(quorix_testing::callback_log().vi_callbacks.load(), 4);
    guestos::request_exit();
    clock.release();
    vi.join();
    guestos::set_vi_clock(nullptr);
    guestos::clear_exit_request();
    EXPECT_EQ(quorix_testing::callback_log().vi_callbacks.load(), 4); // the exit ends the wait without a tick
    guestos::set_event_callbacks(nullptr);
}

// Lock-step mode against a stand-in guest: a host thread in the idle wait is the guest gone quiet
// (no idle thread: a guest thread still runs), and a stand-in gfx thread takes the posted actions
// and counts them handled while it is not held. The clock in force is a fake one nobody moves.
class LockstepViTest : public ViTest {
protected:
    void SetUp() override {
        ViTest::SetUp();
        guestos::set_lockstep_mode_for_testing(1);
        guestos::set_lockstep_ticks(0);
        game_running = true;
        guestos::set_event_callbacks(&events);
        gfx = std::thread([this] {
            while (!gfx_stop.load()) {
                if (!gfx_held.load()) {
                    const std::vector<guestos::Action> actions = take_actions();
                    for (const guestos::Action& a : actions) {
                        updates += std::holds_alternative<guestos::ScreenUpdateAction>(a) ? 1 : 0;
                    }
                    if (!actions.empty()) {
                        guestos::note_work_handled(actions.size());
                    }
                }
                std::this_thread::yield();
            }
        });
    }
    void TearDown() override {
        guestos::request_exit(); // ends the VI thread's settle wait and the idle wait
        if (vi.joinable()) {
            vi.join();
        }
        if (idle.joinable()) {
            idle.join();
        }
        gfx_stop = true;
        gfx.join();
        guestos::clear_exit_request();
        guestos::set_event_callbacks(nullptr);
        guestos::set_lockstep_ticks(0);
        guestos::set_lockstep_mode_for_testing(-1);
        ViTest::TearDown();
    }

    void start_idle_wait() {
        idle = std::thread([this] {
            guestos::mark_game_side_thread();
            try {
                for (;;) {
                    guestos::wait_for_external_message(rdram);
                }
            } catch (const guestos::thread_terminated&) {
            }
        });
    }
    static int vi_ticks() { return quorix_testing::callback_log().vi_callbacks.load(); }
    // A failing run's safety net, not pacing: false when `done` has not come within 30 s.
    template <class Done> static bool eventually(Done done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    const EventCallbackTable events = quorix_testing::fake_event_callbacks();
    quorix_testing::FakeClock clock{3'000'000'000};
    quorix_testing::ScopedClock scoped_clock{clock};
    std::atomic<bool> gfx_held{false}, gfx_stop{false};
    std::atomic<int> updates{0};
    std::thread vi, idle, gfx;
};

TEST_F(LockstepViTest, ATickWaitsUntilTheGuestIsQuietAndTheLastTicksWorkIsHandled) {
    vi = std::thread(guestos::vi_thread_func);
    // A guest thread runs (nobody in the idle wait): no tick, only the last picture again.
    ASSERT_TRUE(eventually([this] { return updates.load() >= 2; }));
    EXPECT_EQ(vi_ticks(), 0);
    EXPECT_EQ(guestos::lockstep_ticks(), 0u);

    // The guest blocks: tick 1.
    start_idle_wait();
    ASSERT_TRUE(eventually([] { return vi_ticks() >= 1; }));
    EXPECT_GE(guestos::lockstep_ticks(), 1u);

    // While the gfx thread has not handled a tick's screen update, the next tick waits.
    gfx_held = true;
    const std::uint64_t sleeps = guestos::settle_wait_sleeps();
    ASSERT_TRUE(eventually([&] { return guestos::settle_wait_sleeps() >= sleeps + 3; }));
    const int held_at = vi_ticks();
    ASSERT_TRUE(eventually([&] { return guestos::settle_wait_sleeps() >= sleeps + 6; }));
    EXPECT_EQ(vi_ticks(), held_at);
    gfx_held = false;
    ASSERT_TRUE(eventually([&] { return vi_ticks() > held_at; }));
}

TEST_F(LockstepViTest, TicksFollowEachOtherWithoutWaitingOnAnyClockWhileTheGuestIsQuiet) {
    start_idle_wait();
    vi = std::thread(guestos::vi_thread_func);
    ASSERT_TRUE(eventually([] { return vi_ticks() >= 120; }));
    EXPECT_EQ(clock.sleep_count(), 0);
    EXPECT_EQ(clock.now_ns(), 3'000'000'000);
    EXPECT_GE(guestos::lockstep_ticks(), 120u);
    // The guest's time is the ticks' (at least two seconds), not the clock's (which stood still).
    EXPECT_GE(guestos::guest_count(), 2 * guestos::count_rate_hz);
}

TEST_F(LockstepViTest, EveryRetraceReachesTheGuestBeforeTheNextTick) {
    const std::uint32_t q = make_queue(0);
    guestos::set_vi_event(q, 0x29, 1);
    vi = std::thread(guestos::vi_thread_func);
    for (int n = 1; n <= 3; ++n) {
        // This thread is the guest: it waits in the idle loop's place for tick n's retrace and
        // then takes its time before it blocks again.
        guestos::wait_for_external_message(rdram);
        EXPECT_EQ(guestos::lockstep_ticks(), static_cast<std::uint64_t>(n));
        const int before = updates.load();
        ASSERT_TRUE(eventually([&] { return updates.load() >= before + 2; })); // the picture again
        EXPECT_EQ(take_messages(0), (std::vector<std::uint32_t>{0x29})) << n;
        EXPECT_EQ(guestos::lockstep_ticks(), static_cast<std::uint64_t>(n));
    }
}

TEST_F(ViTest, WithoutLockstepTheVIThreadDoesNotWaitForTheGuest) {
    // Nobody is in the idle wait and nothing is handled, yet the installed clock's ticks come.
    game_running = true;
    guestos::set_lockstep_mode_for_testing(0);
    const EventCallbackTable events = quorix_testing::fake_event_callbacks();
    guestos::set_event_callbacks(&events);
    quorix_testing::SteppedClock clock(5'000'000'000);
    guestos::set_vi_clock(&clock);
    const std::uint64_t settle_sleeps = guestos::settle_wait_sleeps();
    std::thread vi(guestos::vi_thread_func);
    for (std::uint64_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(clock.wait_for_sleep(n));
        clock.step();
    }
    ASSERT_TRUE(clock.wait_for_sleep(4));
    EXPECT_EQ(quorix_testing::callback_log().vi_callbacks.load(), 3);
    EXPECT_EQ(guestos::settle_wait_sleeps(), settle_sleeps); // it never asked whether the guest settled
    guestos::request_exit();
    clock.release();
    vi.join();
    guestos::set_vi_clock(nullptr);
    guestos::clear_exit_request();
    guestos::set_event_callbacks(nullptr);
    guestos::set_lockstep_mode_for_testing(-1);
}

TEST(ViTiming, TicksAreScheduledFromTheStartAndFollowElapsedTime) {
    const std::int64_t start = 1'000'000'000;
    // Tick 60 is due one second after the start (1e6 / 60 us per tick, in whole microseconds).
    EXPECT_EQ(guestos::vi_tick_target_ns(start, 60, start, 1), start + 1'000'000'000);
    EXPECT_EQ(guestos::vi_tick_target_ns(start, 1, start, 1), start + 16'666'000);
    // Past targets and targets 2 s or more ahead run now.
    EXPECT_EQ(guestos::vi_tick_target_ns(start, 1, start + 50'000'000, 1), start + 50'000'000);
    EXPECT_EQ(guestos::vi_tick_target_ns(start, 121, start, 1), start);
    EXPECT_EQ(guestos::vi_tick_target_ns(start, 119, start, 1), start + 1'983'333'000);
    // After a 5 s suspension the tick number jumps to match the elapsed time.
    EXPECT_EQ(guestos::vi_tick_number(0, 1), 1u);
    EXPECT_EQ(guestos::vi_tick_number(5'000'000'000, 1), 301u);
    EXPECT_EQ(guestos::vi_tick_number(16'666'666, 1), 1u);
    EXPECT_EQ(guestos::vi_tick_number(16'666'667, 1), 2u);
}

// Before a game runs the ticks follow the display, so the launcher is presented at its rate;
// a running game always gets 60 ticks a second times the speed factor.
TEST(ViTiming, TicksFollowTheDisplayOnlyWhileNoGameRuns) {
    EXPECT_EQ(guestos::vi_tick_rate(false, 1, 144), 144u);
    EXPECT_EQ(guestos::vi_tick_rate(false, 1, 0), 60u);
    EXPECT_EQ(guestos::vi_tick_rate(true, 1, 144), 60u);
    EXPECT_EQ(guestos::vi_tick_rate(true, 2, 144), 120u);
    const std::int64_t start = 1'000'000'000;
    EXPECT_EQ(guestos::vi_rate_tick_target_ns(start, 144, start, 144), start + 1'000'000'000);
    EXPECT_EQ(guestos::vi_rate_tick_target_ns(start, 1, start, 144), start + 6'944'000);
    EXPECT_EQ(guestos::vi_rate_tick_number(1'000'000'000, 144), 145u);
}

} // namespace

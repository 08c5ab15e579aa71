// The VI thread: the 60 Hz clock, the per-tick screen update and state update, the retrace
// and event-6 messages, and the scan traces.
#include "vi_internal.h"

#include "events_internal.h"
#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/timers.h"
#include "platform/clock.h"
#include "platform/switches.h"
#include "platform/thread.h"
#include "switches.h"
#include "thread_internal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace guestos {
namespace {

bool mode_null_reported = false;
std::atomic<std::uint32_t> reported_display_rate{0};
std::atomic<platform::Clock*> installed_vi_clock{nullptr};

// The VI thread on an installed clock: one tick per wait, numbered from 1.
void tick_on_clock(platform::Clock& clock, ViTicker& ticker) {
    const std::int64_t start = clock.now_ns();
    for (std::uint64_t tick = 1; !exit_requested(); ++tick) {
        const std::uint32_t rate = vi_tick_rate(game_started(), vi_speed_factor(), detail::display_refresh_rate());
        const std::int64_t due =
            start + static_cast<std::int64_t>(tick * 1'000'000'000ull / std::max<std::uint32_t>(rate, 1));
        clock.sleep_ns(due - clock.now_ns());
        if (exit_requested()) {
            break;
        }
        ticker.tick(tick);
    }
}

bool vi_log_enabled() {
    static const bool enabled = platform::switch_set(switches::vi_log);
    return enabled;
}

detail::CsvLog& vistate_log() {
    static detail::CsvLog* log = new detail::CsvLog("jtn_vistate_log.csv");
    return *log;
}

std::int64_t host_ms() {
    return static_cast<std::int64_t>(detail::now_ms());
}

} // namespace

namespace detail {
void reset_vi_trace_flags() {
    mode_null_reported = false;
}

void set_display_refresh_rate(std::uint32_t hz) {
    reported_display_rate.store(hz, std::memory_order_relaxed);
}

std::uint32_t display_refresh_rate() {
    return reported_display_rate.load(std::memory_order_relaxed);
}
} // namespace detail

std::int64_t vi_tick_target_ns(std::int64_t start_ns, std::uint64_t tick, std::int64_t now_ns, std::uint32_t speed) {
    return vi_rate_tick_target_ns(start_ns, tick, now_ns, 60u * std::max<std::uint32_t>(speed, 1));
}

std::uint64_t vi_tick_number(std::int64_t since_start_ns, std::uint32_t speed) {
    return vi_rate_tick_number(since_start_ns, 60u * std::max<std::uint32_t>(speed, 1));
}

std::uint32_t vi_tick_rate(bool game_running, std::uint32_t speed, std::uint32_t display_rate) {
    if (!game_running && display_rate != 0) {
        return display_rate;
    }
    return 60u * std::max<std::uint32_t>(speed, 1);
}

std::int64_t vi_rate_tick_target_ns(std::int64_t start_ns, std::uint64_t tick, std::int64_t now_ns,
                                    std::uint32_t rate) {
    const std::uint64_t divisor = std::max<std::uint32_t>(rate, 1);
    const std::int64_t target = start_ns + static_cast<std::int64_t>(tick * 1000000ull / divisor) * 1000;
    if (target < now_ns || target - now_ns >= 2'000'000'000) {
        return now_ns;
    }
    return target;
}

std::uint64_t vi_rate_tick_number(std::int64_t since_start_ns, std::uint32_t rate) {
    const std::uint64_t elapsed = since_start_ns > 0 ? static_cast<std::uint64_t>(since_start_ns) : 0;
    return elapsed * std::max<std::uint32_t>(rate, 1) / 1'000'000'000ull + 1;
}

void ViTicker::tick(std::uint64_t tick_number) {
    const bool running = game_started();
    if (!running) {
        std::uint32_t fb;
        {
            std::lock_guard lock(events_mutex());
            ViState& next = detail::vi_state_slot(detail::vi_current_index() ^ 1);
            next.mode = default_vi_mode();
            next.control = vi_default_control;
            fb = idle_second_ ? vi_idle_framebuffer_b : vi_idle_framebuffer_a;
            next.framebuffer = fb;
        }
        idle_second_ = !idle_second_;
        post_action(DummyWorkloadAction{fb});
    }
    latch_and_present();
    report_health();
    scan_statistics(tick_number);
    if (running) {
        retrace_and_events();
    }
    if (event_callbacks().vi_callback != nullptr) {
        event_callbacks().vi_callback();
    }
    // In lock-step mode the guest hears of the tick only once all of it is done, the callback
    // included, so that nothing of a tick races with what the guest does on it.
    for (const auto& [queue, message] : held_messages_) {
        enqueue_external_message(queue, message, false, false);
    }
    held_messages_.clear();
}

void ViTicker::send(std::uint32_t queue, std::uint32_t message) {
    if (lockstep_mode()) {
        held_messages_.emplace_back(queue, message);
        return;
    }
    enqueue_external_message(queue, message, false, false);
}

void ViTicker::present_again() {
    ScreenUpdateAction update;
    update.time_ms = detail::now_ms();
    {
        std::lock_guard lock(events_mutex());
        update.vi_regs = detail::vi_registers();
    }
    post_action(update);
}

void ViTicker::latch_and_present() {
    // The tick shows the framebuffer it latches. The game draws into the framebuffer it swapped
    // away from as soon as the swap is made: words latched a tick before would show that one while
    // the game draws into it (the next frame's ring without its figures, or its cleared black).
    // Taken with the lock the swap takes, the words and the hand-over come both before a swap or
    // both after it, so the gfx thread meets every screen update before the drawing that follows
    // a later swap.
    std::lock_guard lock(events_mutex());
    update_state_locked();
    ScreenUpdateAction update;
    update.time_ms = detail::now_ms();
    update.vi_regs = detail::vi_registers();
    post_action(update);
}

void ViTicker::update_state_locked() {
    int& cur = detail::vi_current_index();
    ViState& next = detail::vi_state_slot(cur ^ 1);
    if (next.mode == nullptr) {
        if (!mode_null_reported) {
            mode_null_reported = true;
            std::fprintf(stderr,
                         "[jtn][vi] update_vi: next_state->mode is NULL (cur_state=%d field=%d game_started=%d) - "
                         "skipping\n",
                         cur, 0, game_started() ? 1 : 0);
        }
        return;
    }
    const ViRegisters words = compute_vi_registers(next);
    if (detail::present_lum_enabled()) {
        vistate_log().line("%.1f,%d,0x%X,0x%X,0x%X\n", detail::now_ms(), cur, detail::vi_state_slot(0).framebuffer,
                           detail::vi_state_slot(1).framebuffer, words[1]);
    }
    detail::vi_registers() = words;
    cur ^= 1;
    detail::vi_state_slot(cur ^ 1) = detail::vi_state_slot(cur);
}

void ViTicker::scan_statistics(std::uint64_t tick_number) {
    const ViRegisters words = current_vi_registers();
    ++scan_ticks_;
    if (words[9] == 0) {
        ++blank_ticks_;
    }
    if (words[1] != last_origin_) {
        ++origin_changes_;
        if (vi_log_enabled() && origin_lines_ < 200) {
            ++origin_lines_;
            std::fprintf(stderr, "[jtn][scan] vi=%llu origin 0x%08X -> 0x%08X hstart=0x%X\n",
                         static_cast<unsigned long long>(tick_number), last_origin_, words[1], words[9]);
        }
        last_origin_ = words[1];
    }
    if (scan_ticks_ >= 60) {
        const WatchedQueueStats ai = take_watched_queue_stats(WatchedQueue::Event6);
        const WatchedQueueStats vi = take_watched_queue_stats(WatchedQueue::ViRetrace);
        if (vi_log_enabled()) {
            std::fprintf(stderr,
                         "[jtn][scan] 60 VIs: origin-changes=%d blacks=%d | ai del=%d drop=%d maxlat=%lldms | vi "
                         "del=%d drop=%d maxlat=%lldms\n",
                         origin_changes_, blank_ticks_, static_cast<int>(ai.sends), static_cast<int>(ai.refusals),
                         static_cast<long long>(ai.max_delay_ms), static_cast<int>(vi.sends),
                         static_cast<int>(vi.refusals), static_cast<long long>(vi.max_delay_ms));
        }
        scan_ticks_ = origin_changes_ = blank_ticks_ = 0;
    }
}

void ViTicker::retrace_and_events() {
    std::lock_guard lock(events_mutex());
    const ViState& cur = detail::vi_state_slot(detail::vi_current_index());
    const ViRegisters& words = detail::vi_registers();
    const EventBinding ai = os_event_binding_locked(event_ai);
    if (game_ticks_++ % 60 == 0 && vi_log_enabled()) {
        const std::uint8_t* rdram = detail::vi_trace_rdram();
        const std::uint32_t game_mode = rdram != nullptr ? load_u32(rdram, sign_extend_addr(0x80034834u)) : 0;
        std::fprintf(stderr,
                     "[jtn][vi] tick %d: gamemode=0x%X fb=0x%08X | state=0x%X hstart=0x%X origin=0x%X dpc=%d | "
                     "vimq=0x%X vimsg=0x%X rc=%d aimq=0x%X\n",
                     game_ticks_, game_mode, cur.framebuffer, cur.flags, words[9], words[1],
                     static_cast<int>(dp_completion_count()), cur.queue, cur.message, cur.retrace_count, ai.queue);
    }
    if (retrace_countdown_ > 1) {
        --retrace_countdown_;
    } else {
        if (cur.queue != 0) {
            watch_queue_post(WatchedQueue::ViRetrace, cur.queue, host_ms());
            send(cur.queue, cur.message);
        }
        retrace_countdown_ = std::max<std::int32_t>(cur.retrace_count, 1);
    }
    if (ai.queue != 0) {
        watch_queue_post(WatchedQueue::Event6, ai.queue, host_ms());
        send(ai.queue, ai.message);
    }
}

namespace {

// The VI thread on the guest clock, until the exit request (or, with `until_game_starts`, until a
// game runs).
void tick_on_guest_clock(ViTicker& ticker, bool until_game_starts) {
    std::uint64_t tick = 0;
    std::uint32_t last_rate = 0;
    while (!exit_requested() && !(until_game_starts && game_started())) {
        const std::int64_t start = get_clock_start();
        const std::int64_t now = start + time_since_start();
        const std::uint32_t rate = vi_tick_rate(game_started(), vi_speed_factor(), detail::display_refresh_rate());
        if (rate != last_rate) {
            // Tick numbers count at one rate: the next one is found again at the new rate.
            tick = vi_rate_tick_number(now - start, rate);
            last_rate = rate;
        }
        sleep_until(vi_rate_tick_target_ns(start, tick, now, rate));
        if (until_game_starts && game_started()) {
            break; // the game's first tick is the lock-step loop's
        }
        tick = vi_rate_tick_number(time_since_start(), rate);
        ticker.tick(tick);
    }
}

// Lock-step mode: paced as usual while no game runs (nothing of the guest runs then, and the
// launcher is still presented); from the game's start tick n + 1 comes as soon as the runtime has
// settled after tick n, and the guest clock counts the ticks.
// While the guest takes longer than a display period to settle (a slow frame, a parked thread),
// the last picture is presented again, so that the window and the UI on it stay alive; the guest
// sees none of it.
void tick_in_lockstep(ViTicker& ticker) {
    tick_on_guest_clock(ticker, true);
    std::uint64_t tick = 1;
    for (;;) {
        switch (wait_until_settled(lockstep_present_ms)) {
        case SettleWait::Exit: return;
        case SettleWait::TimedOut: ticker.present_again(); break;
        case SettleWait::Settled:
            set_lockstep_ticks(tick);
            release_parked_messages();
            post_lockstep_timer_tick();
            ticker.tick(tick);
            ++tick;
            break;
        }
    }
}

} // namespace

void vi_thread_func() {
    set_native_thread_name("VI Thread");
    platform::install_thread_signal_stack();
    set_native_thread_priority(4);
    ViTicker ticker(detail::vi_trace_rdram());
    if (lockstep_mode()) {
        tick_in_lockstep(ticker);
        return;
    }
    if (platform::Clock* clock = installed_vi_clock.load()) {
        tick_on_clock(*clock, ticker);
        return;
    }
    tick_on_guest_clock(ticker, false);
}

void set_vi_clock(platform::Clock* clock) {
    installed_vi_clock.store(clock);
}

} // namespace guestos

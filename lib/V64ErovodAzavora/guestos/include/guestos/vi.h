// The VI state (a current and a next record that the game's VI routines write) and the VI
// thread, which ticks at 60 Hz times the speed factor (at the display's rate while no game runs,
// so the launcher is presented as often as the display shows it): each tick it computes new
// register words from the next state, makes it current and posts a screen update with those
// words (the framebuffer the game swapped to before the tick is shown from that tick), and sends
// the retrace and event-6 messages.
//
// Sections: the state and its setters; register words; the tick; the thread.
#pragma once

#include "guestos/events.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
class Clock;
}

namespace guestos {

// --- The state and its setters -------------------------------------------------------------

inline constexpr std::uint32_t vi_flag_black = 0x20;
inline constexpr std::uint32_t vi_default_control = 0x311E;
inline constexpr std::uint32_t vi_idle_framebuffer_a = 0x80700000u;
inline constexpr std::uint32_t vi_idle_framebuffer_b = 0x80725800u;
inline constexpr std::uint32_t vi_mode_record_size = 0x50;

struct ViState {
    const std::uint32_t* mode = nullptr; // host address of a mode record (20 host-order words)
    std::uint32_t framebuffer = 0;
    std::uint32_t queue = 0; // guest VI event queue, 0 = unbound
    std::uint32_t message = 0;
    std::uint32_t flags = 0;   // vi_flag_black
    std::uint32_t control = 0; // the VI status word
    std::int32_t retrace_count = 1;
};

// The built-in 320-pixel NTSC mode record shown while no game runs.
const std::uint32_t* default_vi_mode();

// Binds the retrace message in both states and traces it. Any thread.
void set_vi_event(std::uint32_t queue, std::uint32_t message, std::int32_t retrace_count);
// Next state's mode and control word from the record at guest `mode_vram`; a record outside
// guest memory is refused with a message and changes nothing.
void set_vi_mode(std::uint8_t* rdram, std::uint32_t mode_vram);
void set_vi_special_features(std::uint32_t bits);
void set_vi_black(std::uint8_t black);
// Counts a swap and sets the next framebuffer.
void set_next_framebuffer(std::uint32_t framebuffer);
std::uint32_t get_current_framebuffer();
std::uint32_t get_next_framebuffer();

// Copies of the two states and of the register words now (tests, traces).
ViState current_vi_state();
ViState next_vi_state();
ViRegisters current_vi_registers();

// Back to the process-start state (tests; a second start). Only while the VI thread is stopped.
void reset_vi_state();

// The RDRAM base the VI trace reads (init_events stores it).
void set_vi_rdram(std::uint8_t* rdram);

// --- Register words ------------------------------------------------------------------------

// Addresses 0x80000000-0xBFFFFFFF AND 0x1FFFFFFF; others unchanged.
constexpr std::uint32_t to_physical_address(std::uint32_t addr) {
    return addr >= 0x80000000u && addr < 0xC0000000u ? addr & 0x1FFFFFFFu : addr;
}

// The 14 words of a state with a mode (the state's mode must be set).
ViRegisters compute_vi_registers(const ViState& state);

// --- The tick ------------------------------------------------------------------------------

// When tick `tick` is due: start + tick x 1e6 / (60 x speed) us (whole microseconds); `now`
// when that lies in the past or 2 s or more ahead.
std::int64_t vi_tick_target_ns(std::int64_t start_ns, std::uint64_t tick, std::int64_t now_ns, std::uint32_t speed);
// The tick number after a sleep: elapsed ns x 60 x speed / 1e9 + 1.
std::uint64_t vi_tick_number(std::int64_t since_start_ns, std::uint32_t speed);
// The same two at `rate` ticks a second (at least 1).
std::int64_t vi_rate_tick_target_ns(std::int64_t start_ns, std::uint64_t tick, std::int64_t now_ns, std::uint32_t rate);
std::uint64_t vi_rate_tick_number(std::int64_t since_start_ns, std::uint32_t rate);
// Ticks a second: 60 x speed while a game runs; before, the display's refresh rate when the
// renderer reported one (not 0), else 60 x speed.
std::uint32_t vi_tick_rate(bool game_running, std::uint32_t speed, std::uint32_t display_rate);

// Steps 2 to 8 of one VI tick (idle framebuffers, state update with its screen update, health and
// scan statistics, retrace and event 6, the VI callback; in lock-step mode the retrace and
// event-6 messages go out after the callback). VI thread; tests drive it.
class ViTicker {
public:
    explicit ViTicker(const std::uint8_t* rdram = nullptr) : rdram_(rdram) {}
    void tick(std::uint64_t tick_number);
    // Only the screen update, with the register words as they are: the picture again, no tick.
    void present_again();

private:
    // Makes the next state current and posts the screen update with the words it latched, both
    // under the events mutex.
    void latch_and_present();
    void update_state_locked();
    void scan_statistics(std::uint64_t tick_number);
    void retrace_and_events();
    // Posts a message for a guest queue (held until the tick's end in lock-step mode).
    void send(std::uint32_t queue, std::uint32_t message);

    const std::uint8_t* rdram_;
    bool idle_second_ = false;
    std::int32_t retrace_countdown_ = 1;
    std::uint32_t last_origin_ = 0xFFFFFFFFu;
    int scan_ticks_ = 0, origin_changes_ = 0, blank_ticks_ = 0, origin_lines_ = 0;
    int game_ticks_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> held_messages_; // (queue, message)
};

// --- The thread ----------------------------------------------------------------------------

// How long the lock-step VI thread waits for the guest to settle before it presents the last
// picture again (host milliseconds).
inline constexpr std::int64_t lockstep_present_ms = 16;

// The "VI Thread": ticks until the exit request. Started by init_events. In lock-step mode,
// once a game runs, it posts tick n + 1 only when the runtime has settled after tick n.
void vi_thread_func();

// Paces the VI thread by `clock` instead of the guest clock (not owned; null restores the
// guest clock): tick n is due at n / rate seconds after the thread's start on that clock, and
// each wait on it yields exactly one tick. A test installs a clock it steps by hand, so that
// retraces come one at a time. Only while the VI thread is stopped.
void set_vi_clock(platform::Clock* clock);

} // namespace guestos

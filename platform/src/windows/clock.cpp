// The performance counter as the host's steady clock, and the 1 ms timer.
#include "platform/clock.h"

#include "../common/host_parts.h"

#include <timeapi.h>
#include <windows.h>

namespace platform {
namespace {

class PerformanceCounterClock final : public Clock {
public:
    PerformanceCounterClock() {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        frequency = f.QuadPart > 0 ? f.QuadPart : 1;
    }
    std::int64_t now_ns() override {
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        // Whole seconds and the rest apart, so the product does not overflow.
        const std::int64_t seconds = c.QuadPart / frequency;
        const std::int64_t rest = c.QuadPart % frequency;
        return seconds * 1000000000 + rest * 1000000000 / frequency;
    }
    void sleep_ns(std::int64_t ns) override {
        if (ns <= 0) {
            return;
        }
        // Sleep takes whole milliseconds; round up so that the sleep is never short, then wait
        // out any remainder the timer's granularity left.
        const std::int64_t until = now_ns() + ns;
        Sleep(static_cast<DWORD>((ns + 999999) / 1000000));
        while (now_ns() < until) {
            Sleep(0);
        }
    }

private:
    std::int64_t frequency = 1;
};

} // namespace

// Never destroyed: a thread that nobody joins (the pak save thread at an exit) may read it while
// the process ends, after the static objects are gone.
Clock& detail::host_steady_clock() {
    static PerformanceCounterClock* clock = new PerformanceCounterClock();
    return *clock;
}

void request_fine_timer_resolution() {
    timeBeginPeriod(1);
}

} // namespace platform

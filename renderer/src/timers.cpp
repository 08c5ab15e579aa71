// Profiling timers and precise sleeping over the platform clock.
#include "prism/timers.h"

#include "platform/clock.h"

#include <cmath>

namespace Prism {

// Measures time on the platform clock, keeps recent durations for averaging, and waits for
// deadlines. ProfilingTimer adds up start and end spans and stores samples in a fixed ring.
// preciseSleepUntil sleeps in short steps, then spins through the remainder.
int64_t monotonicNanoseconds() {
    return platform::current_clock().now_ns();
}

double nanosecondsToMilliseconds(int64_t ns) {
    // The integer division drops what is below a microsecond: 1,234,567 ns gives 1.234 ms.
    return static_cast<double>(ns / 1000) / 1000.0;
}

ProfilingTimer::ProfilingTimer(uint32_t sampleCount) : samples(sampleCount, 0.0) {}

void ProfilingTimer::start() {
    startTime = monotonicNanoseconds();
}

double ProfilingTimer::end() {
    // Adds to earlier spans, so several start and end pairs yield one total.
    accumulated += nanosecondsToMilliseconds(monotonicNanoseconds() - startTime);
    startTime = 0;
    return accumulated;
}

void ProfilingTimer::logValue(double milliseconds) {
    if (samples.empty()) {
        return;
    }
    samples[index] = milliseconds;
    // Wraps to the oldest slot, which the next sample overwrites.
    index = (index + 1) % static_cast<uint32_t>(samples.size());
}

void ProfilingTimer::logAndRestart() {
    if (startTime == 0) {
        accumulated = 0.0;
        startTime = monotonicNanoseconds();
    }
    const int64_t now = monotonicNanoseconds();
    logValue(nanosecondsToMilliseconds(now - startTime) + accumulated);
    accumulated = 0.0;
    startTime = now;
}

double ProfilingTimer::getAverage() const {
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    // Unwritten slots count as zero: one 8 ms sample in four slots averages 2.
    for (double s : samples) {
        sum += s;
    }
    return sum / static_cast<double>(samples.size());
}

namespace {

// Running statistics of how long one short sleep really takes, per thread.
struct SleepEstimate {
    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    // Starts at 1, so the first division by n is defined.
    int64_t count = 1;
};

thread_local SleepEstimate sleepEstimate;

} // namespace

void preciseSleepUntil(int64_t deadlineNs) {
    platform::Clock& clock = platform::current_clock();
    int64_t now = clock.now_ns();
    const int64_t remaining = deadlineNs - now;
    if (remaining < 0) {
        return;
    }
    SleepEstimate& e = sleepEstimate;
    double seconds = static_cast<double>(remaining) / 1e9;
    int64_t t = now;
    while (e.estimate < seconds) {
        clock.sleep_ns(100'000);
        const int64_t now2 = clock.now_ns();
        const double observed = static_cast<double>(now2 - t) / 1e9;
        seconds -= observed;
        t = now2;
        // Longer stalls still use up the remaining time but stay out of the statistics.
        if (observed < 0.002) {
            const int64_t n = e.count;
            e.count = n + 1;
            const double old = e.mean;
            e.mean += (observed - old) / static_cast<double>(n + 1);
            e.m2 += (observed - e.mean) * (observed - old);
            const double stddev = std::sqrt(e.m2 / static_cast<double>(n));
            // From the initial values, an observed 0.0003 s gives mean 0.0002, deviation about
            // 0.00014 and estimate about 0.00048.
            e.estimate = e.mean + 2.0 * stddev;
            if (!(seconds > e.estimate)) {
                break;
            }
        }
    }
    // Spins, because another sleep could overshoot the deadline.
    while (clock.now_ns() < deadlineNs) {
    }
}

} // namespace Prism

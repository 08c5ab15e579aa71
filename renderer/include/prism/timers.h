// Profiling timers with a ring of samples, an elapsed-time stopwatch and a sleep that wakes close
// to a deadline. All read the platform's current clock (tests install a fake one). Timers are not
// synchronised: each is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace Prism {

// Nanoseconds of the monotonic clock in force.
int64_t monotonicNanoseconds();

// Milliseconds of a nanosecond span, truncated to whole microseconds first.
double nanosecondsToMilliseconds(int64_t ns);

class ProfilingTimer {
public:
    explicit ProfilingTimer(uint32_t sampleCount);

    void clear() { accumulated = 0.0; }
    void start();
    // Adds the time since start (since the clock's origin when not started); returns the total.
    double end();
    // Stores the accumulated milliseconds in the ring.
    void log() { logValue(accumulated); }
    void logValue(double milliseconds);
    // Frame-to-frame timing: logs the time since the last restart plus what was accumulated.
    void logAndRestart();

    uint32_t getIndex() const { return index; }
    uint32_t getCount() const { return static_cast<uint32_t>(samples.size()); }
    const std::vector<double>& getValues() const { return samples; }
    double getAverage() const;

private:
    std::vector<double> samples;
    uint32_t index = 0;
    double accumulated = 0.0;
    int64_t startTime = 0;
};

class ElapsedTimer {
public:
    ElapsedTimer() : startTime(monotonicNanoseconds()) {}
    int64_t elapsedMicroseconds() const { return (monotonicNanoseconds() - startTime) / 1000; }

private:
    int64_t startTime;
};

// Sleeps in short steps while the remaining time exceeds this thread's estimate of one step's
// overshoot, then spins to `deadlineNs` (monotonic nanoseconds). A past deadline returns at once.
void preciseSleepUntil(int64_t deadlineNs);

} // namespace Prism

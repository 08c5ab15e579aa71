// Naming, prioritising and sleeping the current thread for the renderer's worker threads.
#pragma once

#include <cstdint>
#include <string>

namespace Prism {

// Priority levels, from idle to highest; indices above the last mean normal.
enum class ThreadPriority : int32_t {
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
};

// The level of a priority index 0..5 (0 idle .. 5 highest); any other index gives Normal.
ThreadPriority threadPriorityFromIndex(uint32_t index);

// Names the calling thread (UTF-8, checked for valid encoding; may be cut to the host's limit).
// Throws win32::Utf8ConversionException for an invalid name.
void setCurrentThreadName(const std::string& name);

// Sets the calling thread's priority by index. Returns false when the host refused the level
// (raising priority usually needs privileges the program does not have).
bool setCurrentThreadPriority(uint32_t index);

// Sleeps the calling thread for `milliseconds` on the platform clock.
void sleepMilliseconds(uint32_t milliseconds);

} // namespace Prism

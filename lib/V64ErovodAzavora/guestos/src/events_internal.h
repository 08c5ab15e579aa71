// Internals shared by the events layer's sources: the two queues as their consumers see them,
// the host threads of the events layer, the time stamps and the CSV traces.
#pragma once

#include "guestos/events.h"

#include <cstdint>
#include <cstdio>

namespace guestos::detail {

// Takes one action; false when none is waiting (or none came within `timeout_us`; a negative
// time-out waits until one comes).
bool try_take_action(Action& out);
bool wait_take_action(Action& out, std::int64_t timeout_us);

// The SP task queue: host addresses of guest OSTask records; null ends the SP task thread.
void post_sp_task(OSTask* task);
bool try_take_sp_task(OSTask*& out);
OSTask* wait_take_sp_task();

// Runs one non-graphics task through the RSP layer and posts its completion; a task the RSP
// layer cannot run ends the program with status 1. SP task thread (in lock-step mode the game
// thread that submits it).
void run_sp_task(std::uint8_t* rdram, OSTask* task);

// Counts a graphics task the gfx thread has run (after its completion messages) and wakes a game
// thread that waits for it in lock-step mode. Gfx thread.
void note_graphics_task_run();

// The SP task thread alone (init_events starts it with the others).
void start_sp_task_thread(std::uint8_t* rdram);
void join_sp_task_thread();

// Host steady-clock milliseconds (the platform's current clock).
double now_ms();

// JTN_PRESENT_LUM, read once.
bool present_lum_enabled();

// A CSV trace file in the working directory, opened at its first line (never over a named pipe or
// a folder: a failed open is said once and the log stays off) and flushed after every line. Not
// thread-safe: each file has one writer thread.
class CsvLog {
public:
    explicit CsvLog(const char* name) : name_(name) {}
    CsvLog(const CsvLog&) = delete;
    CsvLog& operator=(const CsvLog&) = delete;
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    const char* name_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

} // namespace guestos::detail

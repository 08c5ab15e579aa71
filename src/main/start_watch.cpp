// The start watch: what each thread of the process waits in, looked at four times a second until
// the start is done, and a wait on a file that never answers told by the file's name.
#include "start_watch.h"

#include "guestos/errors.h"
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often the threads are looked at, and how long one may wait in the same call on a file that
// is not one before the start counts as held up by it.
constexpr auto look_interval = std::chrono::milliseconds(250);
constexpr auto held_limit = std::chrono::seconds(2);

std::atomic<bool> renderer_made{false};
std::atomic<bool> main_loop_turned{false};

bool start_done() {
    return renderer_made.load() && main_loop_turned.load();
}

// A wait that can hold the start for good: opening a pipe, a socket or a device at a path (the
// open of a named pipe waits for its other end), or reading a named pipe. Reads and writes of a
// device at a path are left out: a sound or input device is waited on in the ordinary course.
std::optional<platform::BlockedFileCall> holding_call(std::uint32_t thread) {
    std::optional<platform::BlockedFileCall> call = platform::blocked_file_call(thread);
    if (!call || call->file.empty() || (call->action != "opening" && call->kind != "a named pipe")) {
        return std::nullopt;
    }
    return call;
}

std::string held_message(const platform::BlockedFileCall& call) {
    return "The program cannot go on starting: it is held up " + call.action + " \"" + call.file +
           "\", which is not a file (" + call.kind + " is in its place). Move it aside, then start the program again.";
}

struct Seen {
    std::string record; // the call the thread was last seen waiting in
    Clock::time_point since;
};

void watch() {
    platform::set_current_thread_name("Start Watch");
    const std::uint32_t self = platform::current_thread_id();
    std::map<std::uint32_t, Seen> waiting;
    std::set<std::string> told;
    while (!start_done()) {
        std::this_thread::sleep_for(look_interval);
        const Clock::time_point now = Clock::now();
        std::map<std::uint32_t, Seen> still;
        for (const std::uint32_t thread : platform::process_thread_ids()) {
            if (thread == self) {
                continue;
            }
            const std::optional<platform::BlockedFileCall> call = holding_call(thread);
            if (!call) {
                continue;
            }
            Seen seen{call->record, now};
            if (const auto before = waiting.find(thread);
                before != waiting.end() && before->second.record == seen.record) {
                seen.since = before->second.since;
            }
            if (now - seen.since >= held_limit && !start_done() && told.insert(call->file).second) {
                // The box is shown by a helper program of its own: a library that holds one of
                // this program's threads does not hold it.
                guestos::notice_message_box(held_message(*call));
            }
            still.emplace(thread, std::move(seen));
        }
        waiting = std::move(still);
    }
}

} // namespace

void start_start_watch() {
    std::thread(watch).detach();
}

void note_renderer_made() {
    renderer_made.store(true);
}

void note_main_loop_turned() {
    main_loop_turned.store(true);
}

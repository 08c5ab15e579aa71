// The start watch: what each thread of the process waits in, looked at four times a second (every
// thread until the start is done, then the main thread), and a wait on a file that never answers
// told by the file's name.
#include "start_watch.h"

#include "guestos/runtime_exit.h"
#include "platform/display.h"
#include "platform/thread.h"
#include "quorixui/program_config.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often the threads are looked at, and how long one may wait in the same call on a file that
// is not one before the program counts as held up by it.
constexpr auto look_interval = std::chrono::milliseconds(250);
constexpr auto held_limit = std::chrono::seconds(2);

std::atomic<bool> renderer_made{false};
std::atomic<bool> main_loop_turned{false};

bool start_done() {
    return renderer_made.load() && main_loop_turned.load();
}

// A wait that can hold the program for good: opening a pipe, a socket or a device at a path (the
// open of a named pipe waits for its other end), or reading a named pipe. Reads and writes of a
// device at a path are left out: a sound or input device is waited on in the ordinary course.
std::optional<platform::BlockedFileCall> holding_call(std::uint32_t thread) {
    std::optional<platform::BlockedFileCall> call = platform::blocked_file_call(thread);
    if (!call || call->file.empty() || (call->action != "opening" && call->kind != "a named pipe")) {
        return std::nullopt;
    }
    return call;
}

// The variable of the Vulkan loader that names `file` as a driver file (or its folder as one of
// them); null when none does.
const char* vulkan_variable_naming(const std::string& file) {
    const std::optional<platform::VulkanDriverFiles> files = platform::vulkan_driver_files();
    if (!files) {
        return nullptr;
    }
    const std::filesystem::path held = std::filesystem::path(file).lexically_normal();
    for (const std::filesystem::path& named : files->list) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(named, error).lexically_normal();
        if (!error &&
            (path == held || (path / "").lexically_normal() == (held.parent_path() / "").lexically_normal())) {
            return files->variable;
        }
    }
    return nullptr;
}

std::string held_message(const platform::BlockedFileCall& call, bool starting) {
    const std::string held = std::string("The program cannot go on") + (starting ? " starting" : "") +
                             ": it is held up " + call.action + " \"" + call.file + "\", which is not a file (" +
                             call.kind + " is in its place)";
    if (const char* variable = vulkan_variable_naming(call.file)) {
        return held + " and which " + variable + " names as a Vulkan driver file. Move it aside or unset " + variable +
               ", then start the program again.";
    }
    return held + ". Move it aside, then start the program again.";
}

// Tells the player on standard error and in the program's box, on a thread of its own: a box
// waits for its answer, and the watch goes on meanwhile. The program's box, not the runtime's:
// the runtime's callbacks are installed only once it starts, and a library can hold the program
// before that. Nothing is shown once the program is ending.
void tell(const std::string& text) {
    if (guestos::exit_requested()) {
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::thread([text] { quorixui::message_box(text.c_str()); }).detach();
}

struct Seen {
    std::string record; // the call the thread was last seen waiting in
    Clock::time_point since;
};

void watch(std::uint32_t main_thread) {
    platform::set_current_thread_name("Start Watch");
    const std::uint32_t self = platform::current_thread_id();
    std::map<std::uint32_t, Seen> waiting;
    std::set<std::string> told;
    for (;;) {
        std::this_thread::sleep_for(look_interval);
        const bool starting = !start_done();
        // Other threads wait on pipes in the ordinary course once the program runs (the test
        // pad's commands, the file dialog's toolkit, which has a watch of its own).
        const std::vector<std::uint32_t> threads =
            starting ? platform::process_thread_ids() : std::vector<std::uint32_t>{main_thread};
        const Clock::time_point now = Clock::now();
        std::map<std::uint32_t, Seen> still;
        for (const std::uint32_t thread : threads) {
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
            if (now - seen.since >= held_limit && told.insert(call->file).second) {
                tell(held_message(*call, starting));
            }
            still.emplace(thread, std::move(seen));
        }
        waiting = std::move(still);
    }
}

} // namespace

void start_start_watch() {
    std::thread(watch, platform::current_thread_id()).detach();
}

void note_renderer_made() {
    renderer_made.store(true);
}

void note_main_loop_turned() {
    main_loop_turned.store(true);
}

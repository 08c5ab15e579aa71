// Error texts, boxes for the player and fatal exits.
#include "guestos/errors.h"

#include "guestos/callbacks.h"
#include "guestos/runtime_exit.h"
#include "platform/files.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace guestos {
namespace {

ErrorCallbackTable error_callbacks{};

} // namespace

void set_error_callbacks(const ErrorCallbackTable* table) {
    error_callbacks = table != nullptr ? *table : ErrorCallbackTable{};
}

namespace {

// Callers of error_message_box wait here for their box or for the exit request.
std::mutex box_mutex;
std::condition_variable box_closed;

void wake_box_waiters() {
    std::lock_guard lock(box_mutex);
    box_closed.notify_all();
}

} // namespace

namespace {
// Prints `text` to stderr; the box callback that is to show it, or null when there is none or
// the program is quitting (nobody is left to read it).
void (*print_for_box(const std::string& text))(const char*) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    void (*show)(const char*) = error_callbacks.show_error_message_box;
    return exit_requested() ? nullptr : show;
}
} // namespace

void error_message_box(const std::string& text) {
    void (*show)(const char*) = print_for_box(text);
    if (show == nullptr) {
        return;
    }
    static const bool waker_added = [] {
        add_exit_waker(&wake_box_waiters);
        return true;
    }();
    (void)waker_added;
    // The box waits for the player; the caller waits for the box, but not past a quit request
    // (Ctrl+C, a closed window), which must not wait for a box nobody will answer. The box's
    // thread then ends with the process.
    auto done = std::make_shared<bool>(false);
    std::thread([show, text, done] {
        show(text.c_str());
        std::lock_guard lock(box_mutex);
        *done = true;
        box_closed.notify_all();
    }).detach();
    std::unique_lock lock(box_mutex);
    box_closed.wait(lock, [&] { return *done || exit_requested(); });
}

void notice_message_box(const std::string& text) {
    void (*show)(const char*) = print_for_box(text);
    if (show == nullptr) {
        return;
    }
    // The box can take as long as the player likes, or never come back at all (a toolkit that
    // forks to draw it can stall in the child); nothing waits for it.
    std::thread([show, text] { show(text.c_str()); }).detach();
}

void quick_exit_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    quick_exit_process(status);
}

bool move_aside_if_not_a_file(const std::filesystem::path& path, const std::string& what, const std::string& purpose,
                              const std::string& remedy) {
    const platform::MovedAside moved = platform::move_obstacle_aside(path);
    if (moved.kind.empty()) {
        return true;
    }
    if (!moved.aside.empty()) {
        // The file is out of the way: the player is told, and the game goes on meanwhile.
        notice_message_box("The " + what + " \"" + platform::path_text(path) + "\" is not a file (" + moved.kind +
                           " is in its place). It has been renamed to \"" + platform::path_text(moved.aside) +
                           "\" so that " + purpose + ".");
        return true;
    }
    error_message_box("The " + what + " \"" + platform::path_text(path) + "\" is not a file (" + moved.kind +
                      " is in its place) and cannot be renamed" +
                      (moved.error ? " (" + moved.error.message() + ")" : "") + ". Remove it, then " + remedy + ".");
    return false;
}

} // namespace guestos

void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function, vram, jump_table);
    guestos::quick_exit_process(1);
}

void do_break(std::uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    guestos::quick_exit_process(1);
}

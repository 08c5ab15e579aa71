// Error boxes through SDL, which works wherever a display is.
#include "platform/message_box.h"

#include <SDL.h>

#include <atomic>
#include <chrono>

#ifdef __linux__
#include <algorithm>
#include <csignal>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#endif

namespace platform {

namespace {
std::atomic<bool> boxes_ended{false};
// Longer than SDL takes to find that it cannot show a box.
constexpr auto answered_box_time = std::chrono::seconds(1);
} // namespace

#ifdef __linux__
namespace {

// On X11, SDL draws the box in a child process it forks from the calling thread, which waits for
// it (and on some systems first in a dialog helper it starts the same way). That child is a copy
// of the program's thread: it would inherit the program's blocked quit signals (and ignore Ctrl+C
// and the termination signal), its signal handlers, and outlive the program, holding its copy of
// the program's X connection open, so that the dead program's window stayed on the screen beside
// the box. A box's child instead ends with the program, and when the program ends while the box is
// open (its window destroyed, a quit signal) the program ends the child, so that the thread that
// waits for it goes on to the shutdown.
thread_local bool showing_box = false;
thread_local bool child_must_exit = false; // read by a child forked after the boxes were ended
pid_t box_parent = 0;                      // the process that forks, set just before the fork

// The threads showing a box now, by kernel thread id: the children each forked are its box.
std::mutex boxes_mutex;
std::vector<pid_t> box_threads;

// The fork and the end of the boxes exclude each other: a child forked before end_message_boxes
// is in its thread's list of children when the boxes are ended, and one forked after knows it must
// not show.
void before_fork() {
    if (showing_box) {
        boxes_mutex.lock();
        child_must_exit = boxes_ended.load();
        box_parent = getpid();
    }
}

void after_fork_in_parent() {
    if (showing_box) {
        boxes_mutex.unlock();
    }
}

// In the child, before SDL's code runs in it; only async-signal-safe calls. The child's copy of the
// mutex is never used.
void in_box_child() {
    if (!showing_box) {
        return;
    }
    // Killed when the thread that forked it ends, and gone already if the program ended before
    // this took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != box_parent || child_must_exit) {
        _exit(1);
    }
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

pid_t thread_id() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Marks the calling thread as showing a box however the box ends; false when the boxes were ended.
class ShowingBox {
public:
    ShowingBox() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(&before_fork, &after_fork_in_parent, &in_box_child); });
        std::lock_guard lock(boxes_mutex);
        if (boxes_ended.load()) {
            return;
        }
        box_threads.push_back(thread_id());
        showing_box = true;
    }
    ~ShowingBox() {
        if (!showing_box) {
            return;
        }
        std::lock_guard lock(boxes_mutex);
        showing_box = false;
        box_threads.erase(std::find(box_threads.begin(), box_threads.end(), thread_id()));
    }
    ShowingBox(const ShowingBox&) = delete;
    ShowingBox& operator=(const ShowingBox&) = delete;

    bool may_show() const { return showing_box; }
};

} // namespace

void end_message_boxes() {
    std::lock_guard lock(boxes_mutex);
    boxes_ended.store(true);
    // Each box thread's children are its box (a child it has not reaped yet cannot be another
    // process, so none but a box is killed).
    const pid_t self = getpid();
    for (const pid_t thread : box_threads) {
        std::ifstream children("/proc/" + std::to_string(self) + "/task/" + std::to_string(thread) + "/children");
        pid_t child = 0;
        while (children >> child) {
            kill(child, SIGKILL);
        }
    }
}
#else
class ShowingBox {
public:
    bool may_show() const { return !boxes_ended.load(); }
};

void end_message_boxes() {
    boxes_ended.store(true);
}
#endif

MessageBoxEnd show_error_message_box(const std::string& title, const std::string& text, std::string* why) {
    const ShowingBox showing;
    if (!showing.may_show()) {
        return MessageBoxEnd::ended;
    }
    // The reason of an earlier failure is not this box's.
    SDL_ClearError();
    const auto shown_at = std::chrono::steady_clock::now();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) {
        return MessageBoxEnd::closed;
    }
    if (boxes_ended.load()) {
        return MessageBoxEnd::ended;
    }
    // A box SDL cannot show fails at once. One that failed after it had been up a while was on the
    // screen until its process ended, and SDL, trying its other ways then (a dialog helper that is
    // not installed, say), leaves the reason of the last of them, which is not what happened.
    if (std::chrono::steady_clock::now() - shown_at >= answered_box_time) {
        return MessageBoxEnd::unanswered;
    }
    if (why != nullptr) {
        const char* error = SDL_GetError();
        *why = error != nullptr && *error != '\0' ? error : "SDL gave no reason";
    }
    return MessageBoxEnd::failed;
}

} // namespace platform

// Error boxes through SDL, which works wherever a display is.
#include "platform/message_box.h"

#include <SDL.h>

#ifdef __linux__
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef __linux__
namespace {

// On X11, SDL draws the box in a child process it forks from the calling thread, which waits for
// it. That child is a copy of the program's thread: it would inherit the program's blocked quit
// signals (and ignore Ctrl+C and the termination signal), its signal handlers, and outlive the
// program, holding its copy of the program's X connection open, so that the dead program's window
// stayed on the screen beside the box. A box's child instead ends with the program.
thread_local bool showing_box = false;
pid_t box_parent = 0; // the process that forks, set just before the fork

void before_fork() {
    if (showing_box) {
        box_parent = getpid();
    }
}

// In the child, before SDL's code runs in it; only async-signal-safe calls.
void in_box_child() {
    if (!showing_box) {
        return;
    }
    // Killed when the thread that forked it ends, which it does only with the program, and gone
    // already if the program ended before this took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != box_parent) {
        _exit(1);
    }
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// Clears the flag however the box ends.
struct ShowingBox {
    ShowingBox() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(&before_fork, nullptr, &in_box_child); });
        showing_box = true;
    }
    ~ShowingBox() { showing_box = false; }
    ShowingBox(const ShowingBox&) = delete;
    ShowingBox& operator=(const ShowingBox&) = delete;
};

} // namespace
#else
struct ShowingBox {};
#endif

bool show_error_message_box(const std::string& title, const std::string& text) {
    const ShowingBox showing;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

} // namespace platform

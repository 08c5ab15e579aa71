// Ending the program from outside: Ctrl+C, the termination signal and a window destroyed by the
// window system request the runtime's orderly shutdown at any point, and the loss of the X display
// runs the shutdown's flushing and joining before the process ends, instead of Xlib's exit, whose
// static destructors meet running threads.
#include "shutdown_signals.h"

#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/runtime_exit.h"
#include "guestos/si.h"
#include "guestos/threads.h"
#include "guestos/timers.h"
#include "platform/thread.h"
#include "quorix/game_start.h"
#include "quorix/saves.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace {

constexpr auto display_loss_grace = std::chrono::seconds(10);

sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Takes every quit signal of the process: the first asks for the orderly shutdown, a further one
// (the shutdown itself hangs) ends the process at once.
void signal_thread_body() {
    platform::set_current_thread_name("Signal Thread");
    const sigset_t set = quit_signals();
    int count = 0;
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) {
            continue;
        }
        if (++count == 1) {
            std::fprintf(stderr, "[jtn] %s received; shutting down\n", sig == SIGINT ? "interrupt" : "termination signal");
            quorix::quit_game();
            continue;
        }
        std::fprintf(stderr, "[jtn] %s received again; exiting at once\n", sig == SIGINT ? "interrupt" : "termination signal");
        guestos::quick_exit_process(128 + sig);
    }
}

std::atomic<bool> display_lost{false};

// Xlib calls this once the connection to the X server is gone; it must not return (Xlib would
// exit, running static destructors while the runtime's threads still run).
int on_display_lost(Display*) {
    if (display_lost.exchange(true)) {
        // Another thread lost the display too: the first one is shutting down.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    std::fprintf(stderr, "[jtn] lost the connection to the X display; saving and exiting\n");
    quorix::quit_after_error();
    // A step that waits for something the lost display holds must not keep the process alive.
    std::thread([] {
        std::this_thread::sleep_for(display_loss_grace);
        std::fprintf(stderr, "[jtn] the shutdown did not finish; exiting\n");
        guestos::quick_exit_process(1);
    }).detach();
    // Saves first: they matter most, and need no thread of the display.
    guestos::finish_pak_writes();
    quorix::finish_save_thread();
    // The gfx thread leaves its loop on the exit request and then waits for this before it
    // stops its renderer; without it the join below would wait for ever.
    guestos::signal_renderer_shutdown();
    guestos::join_event_threads();
    guestos::stop_timer_thread();
    guestos::join_thread_cleanup();
    std::fprintf(stderr, "[jtn] saved; exiting after the loss of the X display\n");
    guestos::quick_exit_process(1);
}

XErrorHandler previous_error_handler = nullptr;
std::atomic<bool> window_gone{false};

// A window destroyed from outside (a window manager's kill, `xdotool windowclose`) makes every
// later request on it fail with BadWindow or BadDrawable. That is the player closing the program:
// the orderly shutdown, as for a close request. Xlib's own handler would exit the process under
// the runtime's running threads. No Xlib call may be made from here.
int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (!window_gone.exchange(true)) {
            std::fprintf(stderr, "[jtn] the window was closed from outside; shutting down\n");
            quorix::quit_game();
        }
        return 0;
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

} // namespace

void install_quit_signal_handling() {
    // SDL would turn the signals into a quit event that only its event pump sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const sigset_t set = quit_signals();
    // Before any other thread starts: every later thread inherits the blocked set, so only the
    // signal thread receives the signals.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(signal_thread_body).detach();
}

void install_display_loss_handler() {
    XSetIOErrorHandler(&on_display_lost);
    XErrorHandler previous = XSetErrorHandler(&on_x_error);
    if (previous != &on_x_error) {
        previous_error_handler = previous;
    }
}

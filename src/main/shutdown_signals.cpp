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
#include "platform/process.h"
#include "platform/thread.h"
#include "quorix/game_start.h"
#include "quorix/saves.h"

#ifdef QUORIX_WITH_PRISM_BRIDGE
#include "prism/workload/swap_chain_presenter.h"
#endif

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace {

constexpr auto display_loss_grace = std::chrono::seconds(10);

const char* quit_signal_name(platform::QuitSignal signal) {
    return signal == platform::QuitSignal::interrupt ? "interrupt" : "termination signal";
}

// How long the orderly shutdown may take after a quit signal, and how long the save writers then
// get to write what is pending. Past the first a thread is held in a call that never returns (a
// library opening a named pipe at a file it reads, which no writer ever opens), and the shutdown
// waits for that thread for ever.
constexpr auto quit_shutdown_grace = std::chrono::seconds(8);
constexpr auto quit_writers_grace = std::chrono::seconds(3);

// Ends the process with the status of `signal` when the orderly shutdown has not ended it within
// its grace: the save file and the Controller Pak images are written first where their writers
// finish in time. Every file the program writes goes through a temporary file renamed into place,
// so a write that is still under way when the process ends leaves the file as it was.
void end_if_shutdown_hangs(platform::QuitSignal signal) {
    std::thread([signal] {
        platform::set_current_thread_name("Quit Watch");
        std::this_thread::sleep_for(quit_shutdown_grace);
        std::fprintf(stderr,
                     "[jtn] the shutdown did not finish within %lld s (a thread is held in a call that does not "
                     "return); writing what is pending and exiting\n",
                     static_cast<long long>(quit_shutdown_grace.count()));
        auto written = std::make_shared<std::atomic<bool>>(false);
        std::thread([written] {
            platform::set_current_thread_name("Quit Writers");
            guestos::finish_pak_writes();
            quorix::finish_save_thread();
            written->store(true);
        }).detach();
        const auto deadline = std::chrono::steady_clock::now() + quit_writers_grace;
        while (!written->load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (written->load()) {
            std::fprintf(stderr, "[jtn] saved; exiting\n");
        } else {
            std::fprintf(stderr, "[jtn] the saves could not be written in time; their files are left as they were\n");
        }
        guestos::quick_exit_process(platform::quit_signal_exit_status(signal));
    }).detach();
}

// Takes every quit signal of the process: the first asks for the orderly shutdown, bounded by
// end_if_shutdown_hangs; a further one ends the process at once.
void on_quit_signal(platform::QuitSignal signal) {
    static int count = 0; // the signal thread's own
    if (++count == 1) {
        std::fprintf(stderr, "[jtn] %s received; shutting down\n", quit_signal_name(signal));
        quorix::quit_game();
        end_if_shutdown_hangs(signal);
        return;
    }
    std::fprintf(stderr, "[jtn] %s received again; exiting at once\n", quit_signal_name(signal));
    guestos::quick_exit_process(platform::quit_signal_exit_status(signal));
}

// The program's own process. A child forked from one of its threads (the toolkit's message box
// is drawn in one) inherits the handlers below but none of the program's threads or files to
// save: it just ends.
std::atomic<std::uint32_t> program_pid{0};

void note_program_process() {
    std::uint32_t none = 0;
    program_pid.compare_exchange_strong(none, platform::current_process_id());
}

bool in_forked_child() {
    const std::uint32_t owner = program_pid.load();
    return owner != 0 && platform::current_process_id() != owner;
}

std::atomic<bool> display_lost{false};
std::atomic<bool> window_gone{false};
std::atomic<SDL_Window*> watched_window{nullptr};

// Saves what is pending, joins the runtime's threads and ends with status 1, after `line`; never
// returns. Once per process: a later caller waits for the first one's end.
[[noreturn]] void shut_down_after_display_loss(const char* line) {
    if (display_lost.exchange(true)) {
        // Another thread lost the display too: the first one is shutting down.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    std::fputs(line, stderr);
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

// Xlib calls this once the connection to the X server is gone; it must not return (Xlib would
// exit, running static destructors while the runtime's threads still run).
int on_display_lost(Display*) {
    if (in_forked_child()) {
        std::_Exit(1);
    }
    shut_down_after_display_loss("[jtn] lost the connection to the X display; saving and exiting\n");
}

XErrorHandler previous_error_handler = nullptr;

// A window destroyed from outside (a window manager's kill, `xdotool windowclose`) makes every
// later request on it fail with BadWindow or BadDrawable. That is the player closing the program:
// the orderly shutdown, as for a close request. Xlib's own handler would exit the process under
// the runtime's running threads. No Xlib call may be made from here.
int on_x_error(Display* display, XErrorEvent* error) {
    if (in_forked_child()) {
        return 0; // not the program's window
    }
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (!window_gone.exchange(true)) {
            std::fprintf(stderr, "[jtn] the window was closed from outside; shutting down\n");
            quorix::quit_game();
        }
        return 0;
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// A window destroyed from outside also shows at once in its DestroyNotify, seen here on an X
// connection of its own, in a thread of its own: the thread that pumps SDL's events can be held (a
// message box shown by the UI keeps the UI's lock, which that thread takes), and while a box holds
// the UI's thread no request on the window may come to fail either. The connection makes its one
// request on the window (the selection of its structure events) before the thread starts, while
// the window surely exists; the thread only reads events after that, so the window's later
// destruction by the program itself can make no request fail.
std::atomic<unsigned long> watched_x_window{0}; // the window the watch acts for; 0: none

void watch_for_destruction(const char* display_name, Window window) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        return;
    }
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    watched_x_window.store(window);
    std::thread([display, window] {
        platform::set_current_thread_name("Window Watch");
        XEvent event;
        for (;;) {
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                break;
            }
        }
        // The program destroys its window itself only once it is ending, or after it stopped
        // watching it (watch_window_for_loss(nullptr) or another window).
        if (watched_x_window.load() == window && !guestos::exit_requested() && !window_gone.exchange(true)) {
            std::fprintf(stderr, "[jtn] the window was closed from outside; shutting down\n");
            quorix::quit_game();
        }
        XCloseDisplay(display);
    }).detach();
}

} // namespace

void install_quit_signal_handling() {
    note_program_process();
    // SDL would turn the signals into a quit event that only its event pump sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    platform::handle_quit_signals("Signal Thread", &on_quit_signal);
}

void install_display_loss_handler() {
    note_program_process();
    XSetIOErrorHandler(&on_display_lost);
    XErrorHandler previous = XSetErrorHandler(&on_x_error);
    if (previous != &on_x_error) {
        previous_error_handler = previous;
    }
}
// A window destroyed from outside shows in a request on it, whose BadWindow on_x_error takes as the
// player's close. A window that is still there but can no longer be drawn on ends the program with
// status 1 through the orderly shutdown, which writes the saves and joins the threads as the
// display-loss shutdown does (that one's own steps are for a connection that is gone; this one's
// is not, or its loss reaches on_display_lost as well).
void on_window_surface_lost() {
    if (guestos::exit_requested() || window_gone.load() || display_lost.load()) {
        return;
    }
    if (SDL_Window* window = watched_window.load()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
            if (window_gone.load()) {
                return;
            }
        }
    }
    std::fprintf(stderr, "[jtn] the window can no longer be drawn on (its surface was lost and cannot be made "
                         "again); saving and exiting\n");
    quorix::quit_after_error();
}

void watch_window_for_loss(SDL_Window* window) {
    watched_x_window.store(0);
    watched_window.store(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        watch_for_destruction(DisplayString(info.info.x11.display), info.info.x11.window);
    }
#ifdef QUORIX_WITH_PRISM_BRIDGE
    Prism::setSurfaceLostHandler(&on_window_surface_lost);
#endif
}

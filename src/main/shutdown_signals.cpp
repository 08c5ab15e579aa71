// Ending the program from outside: Ctrl+C, the termination signal and the window closed by the
// window system (its close request, or its destruction) request the runtime's orderly shutdown at
// any point, and the loss of the X display runs the shutdown's flushing and joining before the
// process ends, instead of Xlib's exit, whose static destructors meet running threads. The thread
// that ends the process takes its end first: main's return and a shutdown that runs on another
// thread never both end it.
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
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// --- The end of the process ---------------------------------------------------------------------

// Who ends the process: main through its return (its static destructors run), or a shutdown on
// another thread that writes the saves and ends it itself (quick_exit_process), while main waits.
// Taken once, by the first of them.
enum class EndOwner { none, main, display_loss, last_resort };
std::atomic<EndOwner> end_owner{EndOwner::none};

std::atomic<std::uint32_t> main_thread{0};  // its platform::current_thread_id; 0: not known yet
std::atomic<bool> main_returning{false};    // main has come to claim_process_end_for_main
std::atomic<bool> main_met_the_loss{false}; // main waits in the display-loss handler for good

// True when `who` has taken the process's end now; false when it was taken before (a second last
// resort, after a quit signal and a close, takes nothing either).
bool take_process_end(EndOwner who) {
    EndOwner none = EndOwner::none;
    return end_owner.compare_exchange_strong(none, who);
}

void note_main_thread() {
    std::uint32_t unknown = 0;
    main_thread.compare_exchange_strong(unknown, platform::current_thread_id());
}

bool on_main_thread() {
    return platform::current_thread_id() == main_thread.load();
}

// True once the main thread will run no more of the runtime's shutdown: it has come to main's end,
// or it met the lost display itself and waits in the handler for good.
bool main_settled() {
    return main_returning.load() || main_met_the_loss.load();
}

// For a thread that may neither return nor end the process: the process's end is another's.
[[noreturn]] void wait_for_the_end() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// --- Quit signals and closes --------------------------------------------------------------------

const char* quit_signal_name(platform::QuitSignal signal) {
    return signal == platform::QuitSignal::interrupt ? "interrupt" : "termination signal";
}

// How long the orderly shutdown may take after a quit signal or a close, and how long the save
// writers then get to write what is pending. Past the first a thread is held in a call that never
// returns (a library opening a named pipe at a file it reads, which no writer ever opens), and the
// shutdown waits for that thread for ever.
constexpr auto quit_shutdown_grace = std::chrono::seconds(8);
constexpr auto quit_writers_grace = std::chrono::seconds(3);

// Ends the process with `status` (none: the program's own, quorix::program_exit_status) when the
// orderly shutdown has not ended it within its grace: the save file and the Controller Pak images
// are written first where their writers finish in time. Every file the program writes goes through
// a temporary file renamed into place, so a write that is still under way when the process ends
// leaves the file as it was. Nothing is done when main's return or the display-loss shutdown has
// taken the process's end by then.
void end_if_shutdown_hangs(std::optional<int> status) {
    std::thread([status] {
        platform::set_current_thread_name("Quit Watch");
        std::this_thread::sleep_for(quit_shutdown_grace);
        if (!take_process_end(EndOwner::last_resort)) {
            return;
        }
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
        const auto deadline = Clock::now() + quit_writers_grace;
        while (!written->load() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (written->load()) {
            std::fprintf(stderr, "[jtn] saved; exiting\n");
        } else {
            std::fprintf(stderr, "[jtn] the saves could not be written in time; their files are left as they were\n");
        }
        guestos::quick_exit_process(status.value_or(quorix::program_exit_status()));
    }).detach();
}

// Takes every quit signal of the process: the first asks for the orderly shutdown, bounded by
// end_if_shutdown_hangs; a further one ends the process at once.
void on_quit_signal(platform::QuitSignal signal) {
    static int count = 0; // the signal thread's own
    if (++count == 1) {
        std::fprintf(stderr, "[jtn] %s received; shutting down\n", quit_signal_name(signal));
        quorix::quit_game();
        end_if_shutdown_hangs(platform::quit_signal_exit_status(signal));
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

// --- The loss of the display --------------------------------------------------------------------

// How long the display-loss shutdown may take before the process ends all the same, and how long,
// once the saves are written, it leaves the main thread's own orderly shutdown to come to main's
// end (that shutdown joins the runtime's threads and writes what the game changed meanwhile).
constexpr auto display_loss_grace = std::chrono::seconds(10);
constexpr auto display_loss_main_grace = std::chrono::seconds(8);

std::atomic<bool> display_lost{false};
std::atomic<DisplayLossPause> display_loss_pause{nullptr};

// Saves what is pending, joins the runtime's threads (here, or through the main thread's own orderly
// shutdown) and ends with status 1, after `line`; never returns. Once per process: a later caller
// waits for the first one's end.
[[noreturn]] void shut_down_after_display_loss(const char* line) {
    if (display_lost.exchange(true)) {
        // Another thread lost the display too: the first one is shutting down.
        if (on_main_thread()) {
            main_met_the_loss.store(true);
        }
        wait_for_the_end();
    }
    if (!take_process_end(EndOwner::display_loss)) {
        // Main's return or a quit's last resort ends the process; main itself, whose orderly
        // shutdown wrote the saves, must not be held here on its way out.
        if (end_owner.load() == EndOwner::main && on_main_thread()) {
            std::fputs(line, stderr);
            std::fprintf(stderr, "[jtn] saved; exiting after the loss of the X display\n");
            guestos::quick_exit_process(1);
        }
        wait_for_the_end();
    }
    const Clock::time_point started = Clock::now();
    std::fputs(line, stderr);
    quorix::quit_after_error();
    // A step that waits for something the lost display holds must not keep the process alive.
    std::thread([] {
        std::this_thread::sleep_for(display_loss_grace);
        std::fprintf(stderr, "[jtn] the shutdown did not finish; exiting\n");
        guestos::quick_exit_process(1);
    }).detach();
    if (const DisplayLossPause pause = display_loss_pause.load()) {
        pause(&main_settled);
    }
    // Saves first: they matter most, and need no thread of the display. The main thread's
    // shutdown may write them at the same time: each writer takes one caller at a time.
    guestos::finish_pak_writes();
    quorix::finish_save_thread();
    // The runtime's threads are joined by the thread whose loop would have run the runtime's
    // shutdown, the main thread: by its own shutdown when its loop ends on the exit request (main
    // then waits in claim_process_end_for_main), else here, when the main thread is this one or
    // waits in this handler itself. Joined by both, each would be joined twice at once. A main
    // thread held in a library call does neither.
    bool join_here = on_main_thread();
    if (!join_here) {
        const Clock::time_point deadline = started + display_loss_main_grace;
        while (!main_settled() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        join_here = main_met_the_loss.load();
    }
    if (join_here) {
        // The gfx thread leaves its loop on the exit request and then waits for this before it
        // stops its renderer; without it the join below would wait for ever.
        guestos::signal_renderer_shutdown();
        guestos::join_event_threads();
        guestos::stop_timer_thread();
        guestos::join_thread_cleanup();
    }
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

// --- The window closed --------------------------------------------------------------------------

std::atomic<bool> window_closed{false};
std::atomic<SDL_Window*> watched_window{nullptr};
std::atomic<unsigned long> watched_x_window{0}; // the window the watches act for; 0: none

// The player closed the window (`line` says how): the orderly shutdown, cut short after the saves
// when it is held, as a quit signal's is; the program's own status (0). Once per process.
void quit_on_close(const char* line) {
    if (window_closed.exchange(true)) {
        return;
    }
    std::fputs(line, stderr);
    quorix::quit_game();
    end_if_shutdown_hangs(std::nullopt);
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
        quit_on_close("[jtn] the window was closed from outside; shutting down\n");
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
void watch_for_destruction(const char* display_name, Window window) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        return;
    }
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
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
        if (watched_x_window.load() == window && !guestos::exit_requested()) {
            quit_on_close("[jtn] the window was closed from outside; shutting down\n");
        }
        XCloseDisplay(display);
    }).detach();
}

// The window system's close request (a WM_PROTOCOLS message naming WM_DELETE_WINDOW, sent by the
// window manager's close button) goes to the connection that made the window, SDL's, where only
// the main thread's event pump takes it; a main thread held in a library call (opening a named
// pipe where the cursor theme is read) or by a box takes nothing. This watch looks into that
// connection's queue of events and into SDL's own four times a second, taking nothing from them;
// a close request that stays there for 2 s is the player closing a program that does not answer.
// SDL's connection is thread-safe (Xlib's threads are initialised before it opens) and the program
// never closes it; each look is made under close_watch_mutex, which watch_window_for_loss takes
// to change the watched window, so no look follows the end of the watch.
constexpr auto close_look_interval = std::chrono::milliseconds(250);
constexpr auto untaken_close_limit = std::chrono::seconds(2);
std::mutex close_watch_mutex;

struct CloseRequestLook {
    Window window;
    Atom protocols;
    Atom delete_window;
    bool seen = false;
};

// Xlib's test of each queued event: notes a close request of the watched window and takes no
// event. No Xlib call may be made from here.
Bool note_close_request(Display*, XEvent* event, XPointer argument) {
    auto* look = reinterpret_cast<CloseRequestLook*>(argument);
    const XClientMessageEvent& message = event->xclient;
    if (event->type == ClientMessage && message.window == look->window && message.message_type == look->protocols &&
        message.format == 32 && static_cast<Atom>(message.data.l[0]) == look->delete_window) {
        look->seen = true;
    }
    return False;
}

// Whether a close request waits in SDL's connection (read in from the server if need be) or, made
// into SDL's quit event already, in SDL's queue.
bool close_request_waiting(Display* display, CloseRequestLook& look) {
    look.seen = false;
    XEvent unused;
    XCheckIfEvent(display, &unused, &note_close_request, reinterpret_cast<XPointer>(&look));
    SDL_Event quit;
    return look.seen || SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void watch_for_untaken_close(Display* display, Window window) {
    CloseRequestLook look{window, XInternAtom(display, "WM_PROTOCOLS", False),
                          XInternAtom(display, "WM_DELETE_WINDOW", False)};
    std::thread([display, look]() mutable {
        platform::set_current_thread_name("Close Watch");
        std::optional<Clock::time_point> waiting_since;
        for (;;) {
            std::this_thread::sleep_for(close_look_interval);
            std::lock_guard lock(close_watch_mutex);
            if (watched_x_window.load() != look.window) {
                return;
            }
            if (!close_request_waiting(display, look)) {
                waiting_since.reset();
                continue;
            }
            const Clock::time_point now = Clock::now();
            if (!waiting_since) {
                waiting_since = now;
            } else if (now - *waiting_since >= untaken_close_limit) {
                quit_on_close("[jtn] the window was closed while the program was held up; shutting down\n");
                return;
            }
        }
    }).detach();
}

} // namespace

void install_quit_signal_handling() {
    note_program_process();
    note_main_thread();
    // SDL would turn the signals into a quit event that only its event pump sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    platform::handle_quit_signals("Signal Thread", &on_quit_signal);
}

void claim_process_end_for_main() {
    main_returning.store(true);
    if (!take_process_end(EndOwner::main)) {
        wait_for_the_end();
    }
}

void install_display_loss_handler() {
    note_program_process();
    note_main_thread();
    XSetIOErrorHandler(&on_display_lost);
    XErrorHandler previous = XSetErrorHandler(&on_x_error);
    if (previous != &on_x_error) {
        previous_error_handler = previous;
    }
}

void set_display_loss_pause(DisplayLossPause pause) {
    display_loss_pause.store(pause);
}

// A window destroyed from outside shows in a request on it, whose BadWindow on_x_error takes as the
// player's close. A window that is still there but can no longer be drawn on ends the program with
// status 1 through the orderly shutdown, which writes the saves and joins the threads as the
// display-loss shutdown does (that one's own steps are for a connection that is gone; this one's
// is not, or its loss reaches on_display_lost as well).
void on_window_surface_lost() {
    if (guestos::exit_requested() || window_closed.load() || display_lost.load()) {
        return;
    }
    if (SDL_Window* window = watched_window.load()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
            if (window_closed.load()) {
                return;
            }
        }
    }
    std::fprintf(stderr, "[jtn] the window can no longer be drawn on (its surface was lost and cannot be made "
                         "again); saving and exiting\n");
    quorix::quit_after_error();
}

void watch_window_for_loss(SDL_Window* window) {
    {
        std::lock_guard lock(close_watch_mutex);
        watched_x_window.store(0);
    }
    watched_window.store(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        watched_x_window.store(info.info.x11.window);
        watch_for_destruction(DisplayString(info.info.x11.display), info.info.x11.window);
        watch_for_untaken_close(info.info.x11.display, info.info.x11.window);
    }
#ifdef QUORIX_WITH_PRISM_BRIDGE
    Prism::setSurfaceLostHandler(&on_window_surface_lost);
#endif
}

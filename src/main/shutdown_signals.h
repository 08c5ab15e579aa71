// Ctrl+C, the termination signal, the window closed (by the window system's close request or
// destroyed from outside) and the loss of the X display end the program through the runtime's
// orderly shutdown; the process ends once, by one thread.
#pragma once

struct SDL_Window;

// Blocks SIGINT and SIGTERM for every thread and starts the thread that takes them: the first
// requests the orderly shutdown (quorix::quit_game) whatever the program is doing, a second one ends
// the process at once. A shutdown that has not ended the process a few seconds after the first (a
// thread held in a library call that never returns) is cut short: the pending saves are written
// where their writers finish in time, and the process ends with the signal's status (128 + its
// number). Call first in main, on the main thread, before any other thread starts.
void install_quit_signal_handling();

// Main thread, last in main, before it returns. Returns when main's return may end the process.
// When a shutdown that runs on another thread has taken the process's end (the display-loss
// shutdown, or the last resort of a shutdown held after a quit signal or a close), it never
// returns: that thread writes the saves and ends the process, which main's return would end under
// it, running the static destructors while it writes.
void claim_process_end_for_main();

// Makes a window destroyed from outside a quit request (the orderly shutdown, status 0), and the
// loss of the X display write the pending saves and pak images, join the runtime's
// threads and end the process with status 1 and a message (never through Xlib's exit, whose static
// destructors would meet running threads). Main thread, after the video subsystem started.
void install_display_loss_handler();

// The test build's aid: called by the display-loss shutdown between its quit request and its saves,
// on the thread that runs it, with a query that is true once the main thread will run no more of
// the runtime's shutdown (it has come to claim_process_end_for_main, or met the lost display itself
// and waits in its handler). Null (the default, and always in the shipped program): no pause.
// Before the video subsystem starts.
using DisplayLossPause = void (*)(bool (*main_settled)());
void set_display_loss_pause(DisplayLossPause pause);

// The program's window, whose surface the renderer reports through on_window_surface_lost, and
// whose destruction from outside is a close, as is a close request of the window system that the
// main thread leaves untaken for 2 s (it is held in a library call, or by a box): either quits as
// a quit signal does, the shutdown cut short after the saves when it is held, with status 0.
// nullptr stops the watch: call it before the program destroys the window itself. Any thread.
void watch_window_for_loss(SDL_Window* window);
// The renderer's surface of the window is lost for good: a window destroyed from outside quits as
// above (status 0), and one that is still there but cannot be drawn on ends the program through the
// orderly shutdown with status 1 (the saves written, the threads joined) and a message. Returns at
// once; any thread.
void on_window_surface_lost();

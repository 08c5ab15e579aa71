// The program watched for a library call that never returns: a thread held opening or reading a
// file that is not one (a named pipe where a library expects its settings file, which no writer
// ever opens) for two seconds is told to the player in a box and on standard error, naming the
// file, once per file. Every thread is watched while the program starts, the main thread for the
// rest of its life (whatever it opens later, a held main thread is a window that no longer
// answers). The program cannot go on until the file is moved aside; the player can still end it
// (the quit signals' own watch ends a shutdown held the same way).
#pragma once

// Starts the watch on a thread of its own; its boxes are the program's own, shown from the
// start on. Main thread, once, after the program's name is set.
void start_start_watch();

// The steps whose end ends the start: the renderer's context made (or its making failed), and the
// main loop's first turn, which follows the window's making. Once both are done only the main
// thread is watched. Any thread.
void note_renderer_made();
void note_main_loop_turned();

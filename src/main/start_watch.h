// The program's start watched for a library call that never returns: a thread held opening or
// reading a file that is not one (a named pipe where a library expects its settings file, which no
// writer ever opens) for two seconds is told to the player in a box and on standard error, naming
// the file, once per file. The start cannot go on until the file is moved aside; the player can
// still end the program (the quit signals' own watch ends a shutdown held the same way).
#pragma once

// Starts the watch on a thread of its own. Main thread, once, after the quit signals are taken.
void start_start_watch();

// The steps whose end ends the start: the renderer's context made (or its making failed), and the
// main loop's first turn, which follows the window's making. The watch ends once both are done.
// Any thread.
void note_renderer_made();
void note_main_loop_turned();

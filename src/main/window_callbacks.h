// The graphics callback table of the entry function: SDL's video start, the program window and
// the main loop's per-iteration update (the input event pump).
#pragma once

#include "guestos/callbacks.h"

#include <cstdio>

inline constexpr int window_width = 1280;
inline constexpr int window_height = 960;

// Prints `format` to stderr and ends the process with status 1 through the runtime's fatal exit.
[[noreturn]] void exit_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts SDL's video, joystick and game-controller subsystems; returns null.
void* create_gfx();
// Creates the resizable, centred 1280 x 960 program window (for Vulkan) and hands it to the UI; returns
// {SDL_Window*, this thread}.
WindowHandle create_window(void*);
// Pumps input events. Main thread.
void update_gfx(void*);

GraphicsCallbackTable graphics_callbacks();

// SDL video on the X display (Xvfb in the test runs), for tests that present into a real window
// and read its pixels back from the X server.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace facet_testing {

// Starts SDL's video subsystem on its x11 driver. Empty on success; otherwise why it could not
// (no display, or SDL's error), for a test to skip with.
std::string startX11Video();
// Stops what startX11Video started.
void stopX11Video();

// Creates a window at the top-left corner whose X window keeps its contents while other windows
// cover it: the tests share one X display and run at once, and without that the pixels read back
// from a covered window are whatever covers it. Null when SDL cannot create the window.
SDL_Window* createReadableWindow(const char* title, int width, int height, std::uint32_t flags);

// The window's pixel at (x, y) as 0xRRGGBB, read back from the X server; 0xFFFFFFFF when the
// window is not an X window or cannot be read.
std::uint32_t windowPixel(SDL_Window* window, int x, int y);

// Reads the pixel at (x, y) again until `shown` accepts it or `timeout` has passed, and returns the
// last value read. The X server shows a presented image some time after the present returns,
// longer on a loaded machine, so a check of a presented picture waits for it this way.
std::uint32_t windowPixelWhen(SDL_Window* window, int x, int y, const std::function<bool(std::uint32_t)>& shown,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace facet_testing

// The window a swap chain presents to: on Windows the window handle (HWND), elsewhere the SDL
// window the program created with Vulkan support.
#pragma once

#if defined(_WIN32)
struct HWND__;
#else
struct SDL_Window;
#endif

namespace facet {

struct RenderWindow {
#if defined(_WIN32)
    HWND__* window = nullptr; // borrowed; must outlive every swap chain made for it
#else
    SDL_Window* window = nullptr; // borrowed; must outlive every swap chain made for it
#endif
};

} // namespace facet

// SDL video on the X display and window read-back for the tests.
#include "facet_testing/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace facet_testing {

std::string startX11Video() {
    if (std::getenv("DISPLAY") == nullptr) {
        return "no display";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // A busy X server can refuse a connection for a moment (its listen queue is full while many
    // test programs connect at once), which SDL reports as "x11 not available": try again for a
    // few seconds before giving up.
    std::string why;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return {};
        }
        why = std::string("SDL video: ") + SDL_GetError();
        SDL_Delay(250);
    }
    return why;
}

void stopX11Video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Window* createReadableWindow(const char* title, int width, int height, std::uint32_t flags) {
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (window == nullptr) {
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // A backing store that is always kept makes the server hold the window's own image,
        // which is then what a read of it returns even where another window lies over it.
        XSetWindowAttributes attributes{};
        attributes.backing_store = Always;
        XChangeWindowAttributes(info.info.x11.display, info.info.x11.window, CWBackingStore, &attributes);
        XSync(info.info.x11.display, False);
    }
    return window;
}

std::uint32_t windowPixel(SDL_Window* window, int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0xFFFFFFFF;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0xFFFFFFFF;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xFFFFFFFF;
    }
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

std::uint32_t windowPixelWhen(SDL_Window* window, int x, int y, const std::function<bool(std::uint32_t)>& shown,
                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint32_t value = windowPixel(window, x, y);
    while (!shown(value) && std::chrono::steady_clock::now() < deadline) {
        SDL_PumpEvents();
        SDL_Delay(20);
        value = windowPixel(window, x, y);
    }
    return value;
}

} // namespace facet_testing

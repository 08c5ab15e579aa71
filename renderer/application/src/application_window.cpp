// The application window over SDL: own or host window, refresh rate, full screen, moves and the
// developer-key event filter.
#include "prism/application/application_window.h"

#include <SDL.h>

#include <cstdio>

namespace Prism {

// Keeps one SDL window, either adopted from the host or created here, and follows its refresh
// rate, position and full-screen state. Two flags record what was started here, so destruction
// gives back only that: first the event filter, which holds a pointer to this object, then the
// window, then the video subsystem. Both setups end by hooking the listener, and the event filter
// can be installed only after that, once the listener reports developer mode.
ApplicationWindow::~ApplicationWindow() {
    removeEventFilter();
    if (ownWindow && windowHandle != nullptr) {
        SDL_DestroyWindow(windowHandle);
    }
    if (startedVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Adopts a host window. ownWindow is not set here, so the destructor leaves an adopted window to
// its host.
void ApplicationWindow::setup(SDL_Window* window, Listener* newListener, uint32_t) {
    windowHandle = window;
    hookListener(newListener);
}

bool ApplicationWindow::setup(const std::string& title, Listener* newListener) {
    // Video is started only if nobody has done so yet; startedVideo then makes the destructor quit
    // it, even when creating the window fails below.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "Unable to start the SDL video subsystem: %s\n", SDL_GetError());
            return false;
        }
        startedVideo = true;
    }
    int left = SDL_WINDOWPOS_CENTERED;
    int top = SDL_WINDOWPOS_CENTERED;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        // Centres within the first display, whose origin need not be zero: with x 1920, width 1920
        // and a window 1280 wide, left is 1920 + 320 = 2240. If the bounds cannot be read, SDL's
        // own centring values stay.
        left = bounds.x + (bounds.w - ownWindowWidth) / 2;
        top = bounds.y + (bounds.h - ownWindowHeight) / 2;
    }
    // The swap chain is made with Vulkan, so the window must support it.
    windowHandle = SDL_CreateWindow(title.c_str(), left, top, ownWindowWidth, ownWindowHeight,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    if (windowHandle == nullptr) {
        std::fprintf(stderr, "Unable to create the window: %s\n", SDL_GetError());
        return false;
    }
    ownWindow = true;
    sdlWindow = windowHandle;
    hookListener(newListener);
    return true;
}

void ApplicationWindow::hookListener(Listener* newListener) {
    listener = newListener;
    // The host window is an SDL window, so developer input always comes through the event filter
    // (installed once developer mode is on, which may be forced after set-up).
    if (listener != nullptr && sdlWindow == nullptr) {
        sdlWindow = windowHandle;
    }
}

// Rounds rates ending in 9 up by one, as displays often report a truncated fraction: 59 becomes 60
// and 119 becomes 120, while 60, 144 and 0 stay.
uint32_t ApplicationWindow::nominalRefreshRate(uint32_t frequency) {
    return (frequency % 10 == 9) ? frequency + 1 : frequency;
}

void ApplicationWindow::detectRefreshRate() {
    if (windowHandle == nullptr) {
        return;
    }
    const int display = SDL_GetWindowDisplayIndex(windowHandle);
    if (display < 0) {
        std::fprintf(stderr, "GetMonitorInfo failed.\n");
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fprintf(stderr, "EnumDisplaySettings failed.\n");
        return;
    }
    // SDL reports 0 for an unspecified rate, and that is stored as 0. The early returns above keep
    // the previous refreshRate instead.
    refreshRate = nominalRefreshRate(mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0u);
}

void ApplicationWindow::setFullScreen(bool enable) {
    if (enable == fullScreen || windowHandle == nullptr) {
        return;
    }
    if (enable) {
        // The window's state must be read before the switch, since afterwards SDL would describe
        // the full-screen window.
        lastMaximized = (SDL_GetWindowFlags(windowHandle) & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_GetWindowPosition(windowHandle, &savedX, &savedY);
        SDL_GetWindowSize(windowHandle, &savedWidth, &savedHeight);
        SDL_SetWindowFullscreen(windowHandle, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left first, so that the size and position set below apply to the normal
        // window. A window that was maximized is maximized again and the saved rectangle is not
        // used.
        SDL_SetWindowFullscreen(windowHandle, 0);
        if (lastMaximized) {
            SDL_MaximizeWindow(windowHandle);
        } else {
            SDL_RestoreWindow(windowHandle);
            SDL_SetWindowSize(windowHandle, savedWidth, savedHeight);
            SDL_SetWindowPosition(windowHandle, savedX, savedY);
        }
    }
    fullScreen = enable;
}

// Compares with the position seen by the previous call and stores the new one, so one move is
// reported once.
bool ApplicationWindow::detectWindowMoved() {
    if (windowHandle == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(windowHandle, &x, &y);
    if (x != lastX || y != lastY) {
        lastX = x;
        lastY = y;
        return true;
    }
    return false;
}

void ApplicationWindow::installSdlEventFilter() {
    // Can be called repeatedly: it does nothing until the window, the listener and developer mode
    // are all there, and nothing again once installed.
    if (sdlEventFilterInstalled || sdlWindow == nullptr || listener == nullptr || !listener->developerModeEnabled()) {
        return;
    }
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    if (SDL_GetEventFilter(&filter, &data) == SDL_TRUE) {
        // The filter already in place is kept so that eventFilter can pass events on to it and
        // removeEventFilter can restore it.
        previousFilter = filter;
        previousFilterData = data;
    } else {
        previousFilter = nullptr;
        previousFilterData = nullptr;
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    sdlEventFilterInstalled = true;
}

void ApplicationWindow::removeEventFilter() {
    if (!sdlEventFilterInstalled) {
        return;
    }
    // The filter points at this window: put the previous one back unless someone replaced ours.
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    if (SDL_GetEventFilter(&filter, &data) == SDL_TRUE && filter == &ApplicationWindow::eventFilter && data == this) {
        SDL_SetEventFilter(previousFilter, previousFilterData);
    }
    sdlEventFilterInstalled = false;
}

int ApplicationWindow::eventFilter(void* userData, SDL_Event* event) {
    auto* self = static_cast<ApplicationWindow*>(userData);
    // SDL drops an event when its filter returns 0. The listener is asked first; what it does not
    // take goes to the previous filter, whose answer stands, and without one the event is kept.
    if (self->listener != nullptr && self->listener->sdlEventFilter(*event)) {
        return 0;
    }
    if (self->previousFilter != nullptr) {
        return self->previousFilter(self->previousFilterData, event);
    }
    return 1;
}

} // namespace Prism

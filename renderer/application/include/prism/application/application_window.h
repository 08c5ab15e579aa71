// The window the renderer draws into: either the host's SDL window or one of its own, with the
// display's refresh rate, borderless full screen, move detection and the SDL event filter that
// routes developer keys to a listener.
#pragma once

#include "prism/workload/present_queue.h"

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Prism {

// The present thread reads the refresh rate and window moves through PresentWindow; set-up and
// full-screen changes run on the renderer's thread.
class ApplicationWindow final : public PresentWindow {
public:
    // Implemented by the application: decides whether input is wanted and consumes events.
    class Listener {
    public:
        virtual bool developerModeEnabled() = 0;
        // True when the event was consumed (it is then dropped from SDL's queue).
        virtual bool sdlEventFilter(const SDL_Event& event) = 0;
        // Native window messages; never called on this platform, where input arrives through SDL.
        virtual bool windowMessageFilter(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
        virtual ~Listener() = default;
    };

    // Size of the client area of an own window.
    static constexpr int ownWindowWidth = 1280;
    static constexpr int ownWindowHeight = 720;

    ApplicationWindow() = default;
    // Restores SDL's previous event filter and destroys an own window.
    ~ApplicationWindow() override;
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // Attaches to the host's window (not owned). `threadId` is accepted for the native hook,
    // which this platform does not use.
    void setup(SDL_Window* window, Listener* listener, uint32_t threadId);
    // Creates an own resizable window of 1280 x 720 centred on the first display. False, with
    // SDL's reason on stderr, when SDL cannot make it.
    bool setup(const std::string& title, Listener* listener);

    // Reads the refresh rate of the window's display; keeps the old rate when it cannot be read.
    void detectRefreshRate() override;
    uint32_t getRefreshRate() override { return refreshRate.load(); }
    // A display frequency ending in 9 is one below the nominal rate: 59 becomes 60.
    static uint32_t nominalRefreshRate(uint32_t frequency);

    // Borderless desktop full screen on or off; asking for the current mode does nothing.
    void setFullScreen(bool enable);
    bool isFullScreen() const { return fullScreen; }
    // True when the window's position differs from the one seen last (always on the first call).
    bool detectWindowMoved() override;
    // Installs the event filter once, in developer mode, when an SDL window is known.
    void installSdlEventFilter();
    bool eventFilterInstalled() const { return sdlEventFilterInstalled; }

    // The window drawn into (host or own); null before set-up.
    SDL_Window* window() const { return windowHandle; }
    // The window whose input the listener sees; null outside developer mode for a host window.
    SDL_Window* eventWindow() const { return sdlWindow; }

private:
    static int eventFilter(void* userData, SDL_Event* event);
    void hookListener(Listener* newListener);
    void removeEventFilter();

    SDL_Window* windowHandle = nullptr;
    Listener* listener = nullptr;
    std::atomic<uint32_t> refreshRate{0};
    bool fullScreen = false;
    bool lastMaximized = false;
    int32_t lastX = 0x7FFFFFFF;
    int32_t lastY = 0x7FFFFFFF;
    SDL_Window* sdlWindow = nullptr;
    int (*previousFilter)(void*, SDL_Event*) = nullptr;
    void* previousFilterData = nullptr;
    bool sdlEventFilterInstalled = false;
    bool ownWindow = false;
    bool startedVideo = false;
    int savedX = 0, savedY = 0, savedWidth = 0, savedHeight = 0;
};

} // namespace Prism

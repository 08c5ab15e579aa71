// The graphics callbacks of the entry function: SDL's video start, the program window and the
// main loop's virtual pads and input event pump.
#include "window_callbacks.h"

#include "virtual_pads.h"

#include "guestos/errors.h"
#include "platform/display.h"
#include "platform/thread.h"
#include "quorixinput/events.h"
#include "quorixui/program_config.h"
#include "quorixui/ui_state.h"
#include "shutdown_signals.h"
#include "start_watch.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

void exit_error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    guestos::fatal_exit(__FILE__, __LINE__, "exit_error", 1);
}

namespace {

// Whether this build of SDL has the video driver `name`.
bool has_video_driver(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (const char* driver = SDL_GetVideoDriver(i); driver != nullptr && SDL_strcmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

// The video drivers that open a display ("wayland", "x11") SDL tries: those SDL_VIDEODRIVER names
// (a list separated by commas), else every one of its build.
std::vector<std::string> display_drivers_tried(const platform::DisplayNames& names) {
    std::vector<std::string> tried;
    for (const char* name : {"wayland", "x11"}) {
        const bool tries = names.video_driver ? ("," + *names.video_driver + ",").find(std::string(",") + name + ",") !=
                                                    std::string::npos
                                              : has_video_driver(name);
        if (tries) {
            tried.emplace_back(name);
        }
    }
    return tried;
}

// The display of `kind` that the environment names in `variable` (`value`); `fallback` is the one
// tried when it is not set (none: nothing is tried).
std::string display_tried(const char* kind, const char* variable, const std::optional<std::string>& value,
                          const char* fallback) {
    if (value) {
        return std::string("the ") + kind + " display \"" + *value + "\" named by " + variable;
    }
    if (fallback != nullptr) {
        return std::string("the ") + kind + " display \"" + fallback + "\" (" + variable + " is not set)";
    }
    return std::string("the ") + kind + " display named by " + variable + ", which is not set";
}

// One sentence saying that no display could be opened and which ones were tried.
std::string no_display_sentence(const platform::DisplayNames& names, const std::vector<std::string>& drivers) {
    std::string tried;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        tried += i == 0 ? "" : (i + 1 == drivers.size() ? " and " : ", ");
        tried += drivers[i] == "x11" ? display_tried("X", "DISPLAY", names.x11, nullptr)
                                     : display_tried("Wayland", "WAYLAND_DISPLAY", names.wayland, "wayland-0");
    }
    // A Wayland display the environment names but SDL did not try.
    std::string untried;
    if (names.wayland && std::find(drivers.begin(), drivers.end(), "wayland") == drivers.end()) {
        untried = ", and not " + display_tried("Wayland", "WAYLAND_DISPLAY", names.wayland, nullptr) +
                  (names.video_driver && has_video_driver("wayland")
                       ? ", as SDL_VIDEODRIVER asks for \"" + *names.video_driver + "\""
                       : std::string(", as it has no Wayland support"));
    }
    return "No display could be opened, so the program cannot start: it tried " + tried + untried + ".";
}

// Ends the program saying that no display could be opened, when SDL tried one (it tries none for a
// video driver asked for by name that opens no display).
void exit_if_no_display() {
    const platform::DisplayNames names = platform::display_names();
    const std::vector<std::string> tried = display_drivers_tried(names);
    if (!tried.empty()) {
        exit_error("%s\n", no_display_sentence(names, tried).c_str());
    }
}

} // namespace

void* create_gfx() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Video first and alone, so that its failure is told as the display's.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        exit_if_no_display();
        exit_error("Failed to initialize SDL2: %s\n", SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL falls back to a driver that shows nothing when no display answers; one of those asked
    // for by name is the caller's choice.
    if (driver != nullptr && !platform::display_names().video_driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        exit_if_no_display();
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0) {
        exit_error("Failed to initialize SDL2: %s\n", SDL_GetError());
    }
    std::printf("SDL Video Driver: %s\n", driver != nullptr ? driver : "(none)");
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        install_display_loss_handler();
    }
    return nullptr;
}

WindowHandle create_window(void*) {
    std::fprintf(stderr, "[jtn] create_window\n");
    // The renderer draws through a Vulkan surface of this window, which SDL makes only for
    // windows created for Vulkan.
    SDL_Window* window =
        SDL_CreateWindow(quorixui::programconfig::get_program_name().c_str(), SDL_WINDOWPOS_CENTERED,
                         SDL_WINDOWPOS_CENTERED, window_width, window_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        exit_error("Failed to create window: %s\n", SDL_GetError());
    }
    quorixui::set_ui_window(window);
    watch_window_for_loss(window);
    // The render interface takes the SDL window itself as the native handle on this platform.
    return WindowHandle{window, platform::current_thread_id()};
}

// Moves the virtual pads (JTN_VPADS) before each event pump, so their presses arrive with it.
void update_gfx(void*) {
    note_main_loop_turned();
    step_virtual_pads();
    quorixinput::handle_events();
}

GraphicsCallbackTable graphics_callbacks() {
    GraphicsCallbackTable t;
    t.create_gfx = &create_gfx;
    t.create_window = &create_window;
    t.update_gfx = &update_gfx;
    return t;
}

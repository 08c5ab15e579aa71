// The graphics callbacks of the entry function: SDL's video start, the program window and the
// main loop's virtual pads and input event pump.
#include "window_callbacks.h"

#include "virtual_pads.h"

#include "guestos/errors.h"
#include "platform/thread.h"
#include "quorixinput/events.h"
#include "quorixui/program_config.h"
#include "quorixui/ui_state.h"
#include "shutdown_signals.h"

#include <SDL.h>

#include <cstdarg>

void exit_error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    guestos::fatal_exit(__FILE__, __LINE__, "exit_error", 1);
}

void* create_gfx() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0) {
        exit_error("Failed to initialize SDL2: %s\n", SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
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

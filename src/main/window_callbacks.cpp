// The graphics callbacks of the entry function: SDL's video start, the program window and the
// main loop's virtual pads and input event pump.
#include "window_callbacks.h"

#include "virtual_pads.h"

#include "guestos/errors.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "quorixinput/events.h"
#include "quorixui/program_config.h"
#include "quorixui/ui_state.h"
#include "shutdown_signals.h"
#include "start_watch.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cctype>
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

// The video drivers of this build of SDL, in the order it tries them.
std::vector<std::string> video_drivers() {
    std::vector<std::string> drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (const char* driver = SDL_GetVideoDriver(i)) {
            drivers.emplace_back(driver);
        }
    }
    return drivers;
}

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether this build of SDL has the video driver `name`, which SDL matches whatever its case.
bool has_video_driver(const std::string& name) {
    const std::vector<std::string> drivers = video_drivers();
    return std::any_of(drivers.begin(), drivers.end(),
                       [&](const std::string& driver) { return lower_case(driver) == lower_case(name); });
}

// The names of a list that SDL_VIDEODRIVER holds (separated by commas), empty ones left out.
std::vector<std::string> asked_drivers(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (end > start) {
            names.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// The video drivers that open a display ("wayland", "x11") SDL tries: those SDL_VIDEODRIVER names
// (a list separated by commas), else every one of its build.
std::vector<std::string> display_drivers_tried(const platform::DisplayNames& names) {
    std::vector<std::string> tried;
    for (const char* name : {"wayland", "x11"}) {
        bool tries = false;
        if (names.video_driver) {
            for (const std::string& asked : asked_drivers(*names.video_driver)) {
                tries = tries || lower_case(asked) == name;
            }
        } else {
            tries = has_video_driver(name);
        }
        if (tries) {
            tried.emplace_back(name);
        }
    }
    return tried;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : (i + 1 == items.size() ? " and " : ", ");
        text += items[i];
    }
    return text;
}

// One sentence saying that SDL_VIDEODRIVER asks only for video drivers this build of SDL does not
// have, and which it has; none when it is unset or names one of them (SDL then tries that one).
std::optional<std::string> unknown_video_driver_sentence(const platform::DisplayNames& names) {
    if (!names.video_driver) {
        return std::nullopt;
    }
    std::vector<std::string> asked;
    for (const std::string& name : asked_drivers(*names.video_driver)) {
        if (has_video_driver(name)) {
            return std::nullopt;
        }
        asked.push_back("\"" + name + "\"");
    }
    if (asked.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> drivers = video_drivers();
    return "The program cannot start: SDL_VIDEODRIVER asks for the video driver" +
           std::string(asked.size() == 1 ? " " : "s ") + listed(asked) +
           ", which its video library (SDL) does not have; the drivers it has are " + listed(drivers) + ".";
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
    std::vector<std::string> displays;
    for (const std::string& driver : drivers) {
        displays.push_back(driver == "x11" ? display_tried("X", "DISPLAY", names.x11, nullptr)
                                           : display_tried("Wayland", "WAYLAND_DISPLAY", names.wayland, "wayland-0"));
    }
    const std::string tried = listed(displays);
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

// Ends the start with status 1: `sentence` told in a box, which the player answers first (whoever
// started the program may have no terminal), then `line` (the fixed text of what failed) on
// standard error.
[[noreturn]] void refuse_start(const std::string& sentence, const std::string& line) {
    guestos::error_message_box(sentence);
    exit_error("%s\n", line.c_str());
}

// One sentence saying that `step` failed for `reason` (SDL's) when the process has as many files
// open as it may, which is then what failed it; none while it can open another.
std::optional<std::string> open_file_limit_sentence(const std::string& step, const std::string& reason) {
    const std::optional<platform::ProcessLimit> limit = platform::open_file_limit_reached();
    if (!limit) {
        return std::nullopt;
    }
    return "The program cannot start: " + step + " failed (" + reason + ") because the process has as many files " +
           "open as it may, " + std::to_string(limit->value) + " (the limit that " + limit->setting +
           " sets); raise that limit, then start the program again.";
}

// Whether SDL can load the Vulkan library and its drivers, which the window needs to be drawn on.
bool vulkan_loads() {
    if (SDL_Vulkan_LoadLibrary(nullptr) != 0) {
        return false;
    }
    SDL_Vulkan_UnloadLibrary();
    return true;
}

// One sentence saying that the window cannot be drawn with Vulkan for SDL's `reason`, and the
// loader's variable behind it when one names the driver files.
std::string no_vulkan_sentence(const std::string& reason) {
    if (const std::optional<platform::VulkanDriverFiles> files = platform::vulkan_driver_files()) {
        return std::string("The program cannot start: its window cannot be drawn with Vulkan (") + reason +
               "), as the driver files that " + files->variable + " names (\"" + files->files +
               "\") give no Vulkan driver it can use; name a working driver's file there, or unset " + files->variable +
               ".";
    }
    return "The program cannot start: its window cannot be drawn with Vulkan, as no Vulkan driver can be used (" +
           reason + "); make sure your GPU drivers and your OS are up to date.";
}

} // namespace

void* create_gfx() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Video first and alone, so that its failure is told as the display's.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        const std::string reason = SDL_GetError();
        const std::string line = "Failed to initialize SDL2: " + reason;
        if (const std::optional<std::string> unknown = unknown_video_driver_sentence(platform::display_names())) {
            refuse_start(*unknown, line);
        }
        if (const std::optional<std::string> limit = open_file_limit_sentence("starting the video library", reason)) {
            refuse_start(*limit, line);
        }
        exit_if_no_display();
        refuse_start("The program cannot start: starting the video library failed (" + reason + ").", line);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL falls back to a driver that shows nothing when no display answers; one of those asked
    // for by name is the caller's choice.
    if (driver != nullptr && !platform::display_names().video_driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        exit_if_no_display();
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0) {
        const std::string reason = SDL_GetError();
        const std::string step = "starting the controller library";
        const std::optional<std::string> limit = open_file_limit_sentence(step, reason);
        refuse_start(limit ? *limit : "The program cannot start: " + step + " failed (" + reason + ").",
                     "Failed to initialize SDL2: " + reason);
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
        const std::string reason = SDL_GetError();
        const std::string line = "Failed to create window: " + reason;
        if (const std::optional<std::string> limit = open_file_limit_sentence("making its window", reason)) {
            refuse_start(*limit, line);
        }
        if (!vulkan_loads()) {
            refuse_start(no_vulkan_sentence(reason), line);
        }
        refuse_start("The program cannot start: making its window failed (" + reason + ").", line);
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

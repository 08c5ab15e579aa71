// The displays the player's environment names for the video library to open, so that a start with
// none to open can say which it tried.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct DisplayNames {
    std::optional<std::string> x11;          // DISPLAY
    std::optional<std::string> wayland;      // WAYLAND_DISPLAY
    std::optional<std::string> video_driver; // SDL_VIDEODRIVER: the video drivers asked for by name
};

// The three variables as they are now, each none when unset or empty. Any thread.
DisplayNames display_names();

} // namespace platform

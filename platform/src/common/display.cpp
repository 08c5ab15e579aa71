// The one reader of the variables that name the displays and the video driver.
#include "platform/display.h"

#include <cstdlib>

namespace platform {
namespace {

std::optional<std::string> set_value(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

DisplayNames display_names() {
    return {set_value(std::getenv("DISPLAY")), set_value(std::getenv("WAYLAND_DISPLAY")),
            set_value(std::getenv("SDL_VIDEODRIVER"))};
}

} // namespace platform

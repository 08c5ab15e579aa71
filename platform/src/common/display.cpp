// The one reader of the variables that name the displays, the video driver and the Vulkan loader's
// driver files.
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

std::optional<std::string> set_value(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The paths of a list of them as the Vulkan loader reads one, separated as the host's search
// path is (";" where paths are written with backslashes, ":" elsewhere).
std::vector<std::filesystem::path> path_list(const std::string& text) {
    constexpr char separator = std::filesystem::path::preferred_separator == '\\' ? ';' : ':';
    std::vector<std::filesystem::path> paths;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            paths.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return paths;
}

} // namespace

DisplayNames display_names() {
    return {set_value(std::getenv("DISPLAY")), set_value(std::getenv("WAYLAND_DISPLAY")),
            set_value(std::getenv("SDL_VIDEODRIVER"))};
}

std::optional<VulkanDriverFiles> vulkan_driver_files() {
    if (std::optional<std::string> files = set_value(std::getenv("VK_DRIVER_FILES"))) {
        return VulkanDriverFiles{"VK_DRIVER_FILES", *files, path_list(*files)};
    }
    if (std::optional<std::string> files = set_value(std::getenv("VK_ICD_FILENAMES"))) {
        return VulkanDriverFiles{"VK_ICD_FILENAMES", *files, path_list(*files)};
    }
    return std::nullopt;
}

} // namespace platform

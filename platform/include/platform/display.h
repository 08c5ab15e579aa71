// The displays and drivers the player's environment names for the video library and the Vulkan
// loader, so that a start that cannot open a display or make a Vulkan window can say which it tried.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DisplayNames {
    std::optional<std::string> x11;          // DISPLAY
    std::optional<std::string> wayland;      // WAYLAND_DISPLAY
    std::optional<std::string> video_driver; // SDL_VIDEODRIVER: the video drivers asked for by name
};

// The three variables as they are now, each none when unset or empty. Any thread.
DisplayNames display_names();

// The driver files the Vulkan loader takes in place of the system's, and the variable that names
// them: VK_DRIVER_FILES, else VK_ICD_FILENAMES (which the loader heeds only when the first is unset).
struct VulkanDriverFiles {
    const char* variable = "";               // static text
    std::string files;                       // as the variable holds it
    std::vector<std::filesystem::path> list; // its paths (files, or folders of them), none empty
};

// The variable in force, as it is now; none when neither is set (or both are empty). Any thread.
std::optional<VulkanDriverFiles> vulkan_driver_files();

} // namespace platform

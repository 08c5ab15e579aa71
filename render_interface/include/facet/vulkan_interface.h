// Entry of the Vulkan back end.
#pragma once

#include "facet/render_interface.h"

#include <memory>

namespace facet {

// Loads the Vulkan loader, creates the instance and lists the devices; null when no instance
// could be made (the reason is printed). Call from the thread that will own the renderer.
std::unique_ptr<RenderInterface> CreateVulkanInterface();

} // namespace facet

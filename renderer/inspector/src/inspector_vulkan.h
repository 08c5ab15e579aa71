// The inspector's Vulkan renderer back end: the GUI library's Vulkan back end over the render
// interface's native device, with a render pass of its own (compatible with the swap chain's
// framebuffers) and a descriptor pool for the font texture.
#pragma once

#include "prism/inspector/inspector.h"

struct ImDrawData;

namespace Prism {

struct Inspector::VulkanBackend {
    VulkanBackend() = default;
    // Shuts the back end down, then destroys the render pass and the descriptor pool.
    ~VulkanBackend();
    VulkanBackend(const VulkanBackend&) = delete;
    VulkanBackend& operator=(const VulkanBackend&) = delete;

    // Loads the back end's functions through the instance, makes the render pass and pool,
    // initialises the back end and uploads the fonts on the swap chain's queue, waiting for the
    // upload. False (printed) when any step fails; the destructor cleans up what was made.
    bool setup(facet::RenderDevice* device, facet::RenderSwapChain* swapChain);
    void newFrame();
    // Records the draw data into the list's bound framebuffer; false when nothing was recorded.
    bool record(ImDrawData* data, facet::RenderCommandList* list);

    facet::RenderDevice* device = nullptr; // the device of the two objects below; not owned
    void* renderPass = nullptr;            // VkRenderPass
    void* descriptorPool = nullptr;        // VkDescriptorPool
    bool initialised = false;
};

} // namespace Prism

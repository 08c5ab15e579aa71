// The native Vulkan objects behind the render interface, for code that records Vulkan commands
// of its own into a render interface's command list (the renderer inspector's GUI back end).
// Including this header brings in Vulkan through volk; the render interface's other headers
// stay free of it. Every call returns null (or false) for objects of another back end.
#pragma once

#include "facet/render_interface.h"

#include <volk.h>

#include <cstdint>
#include <mutex>

namespace facet {

struct VulkanNativeDevice {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
};

struct VulkanNativeQueue {
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t familyIndex = 0;
    std::mutex* mutex = nullptr; // serialises every use of the queue; made on its first use
};

// False for a device of another back end.
bool getVulkanNativeDevice(const RenderDevice* device, VulkanNativeDevice& native);
// False for a queue of another back end.
bool getVulkanNativeQueue(const RenderCommandQueue* queue, VulkanNativeQueue& native);
// The command buffer a list records into; null for another back end.
VkCommandBuffer getVulkanCommandBuffer(RenderCommandList* list);

// Makes the list ready for commands recorded outside the render interface: opens the render
// pass of the bound framebuffer when none is open (command lists open passes lazily) and drops
// the cached pipeline-layout bindings, so the list binds its own state again afterwards.
// Returns the native command buffer, or null when no framebuffer is bound or the list belongs
// to another back end. The recording thread of the list only.
VkCommandBuffer beginForeignRecording(RenderCommandList* list);

// A render pass of one subpass over the colour formats and an optional depth format
// (RenderFormat::UNKNOWN for none), compatible with the interface's framebuffers of those
// formats. Prints "vkCreateRenderPass failed with error code 0x%X.\n" and returns null on failure.
// The caller destroys it with destroyRenderPass before the device goes.
VkRenderPass createRenderPass(const RenderDevice* device, const RenderFormat* colorFormats, std::uint32_t colorCount,
                              RenderFormat depthFormat, std::uint32_t sampleCount);
// A descriptor pool for one set with these pool sizes. Prints "vkCreateDescriptorPool failed with
// error code 0x%X.\n" and returns null on failure. The caller destroys it with
// destroyDescriptorPool before the device goes.
VkDescriptorPool createDescriptorPool(const RenderDevice* device, const VkDescriptorPoolSize* sizes,
                                      std::uint32_t sizeCount, bool updateAfterBind);
// Destroy what the two calls above made on `device`; nothing for a null object or a device of
// another back end. The GPU must be done with the object.
void destroyRenderPass(const RenderDevice* device, VkRenderPass renderPass);
void destroyDescriptorPool(const RenderDevice* device, VkDescriptorPool pool);
// The instance-level function lookup that volk loaded.
PFN_vkVoidFunction getInstanceProcAddress(VkInstance instance, const char* name);

} // namespace facet

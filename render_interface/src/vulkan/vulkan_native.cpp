// Native handles of the Vulkan back end and the two objects the inspector's GUI back end needs.
#include "facet/vulkan_native.h"

#include "vulkan_commands.h"
#include "vulkan_common.h"
#include "vulkan_device.h"
#include "vulkan_presentation.h"

#include <vector>

namespace facet {

// The cast yields null both for a null device and for one of another back end; then the function
// returns false and leaves the output untouched. The handles are borrowed: the device and its
// interface still own them.
bool getVulkanNativeDevice(const RenderDevice* device, VulkanNativeDevice& native) {
    const auto* vulkan = dynamic_cast<const VulkanDevice*>(device);
    if (vulkan == nullptr) {
        return false;
    }
    native.instance = vulkan->renderInterface != nullptr ? vulkan->renderInterface->instance : VK_NULL_HANDLE;
    native.physicalDevice = vulkan->physicalDevice;
    native.device = vulkan->vk;
    return true;
}

// Hands out the queue with the mutex that guards it, since Vulkan demands that uses of one queue
// do not overlap. The caller should hold the mutex around its own submissions.
bool getVulkanNativeQueue(const RenderCommandQueue* queue, VulkanNativeQueue& native) {
    const auto* vulkan = dynamic_cast<const VulkanCommandQueue*>(queue);
    if (vulkan == nullptr || vulkan->queue == nullptr) {
        return false;
    }
    // The mutex is made when first asked for, and later calls return the same one. It belongs to
    // the queue object, so the pointer must not be kept longer than that.
    if (!vulkan->queue->mutex) {
        vulkan->queue->mutex = std::make_unique<std::mutex>();
    }
    native.queue = vulkan->queue->vk;
    native.familyIndex = vulkan->familyIndex;
    native.mutex = vulkan->queue->mutex.get();
    return true;
}

VkCommandBuffer getVulkanCommandBuffer(RenderCommandList* list) {
    auto* vulkan = dynamic_cast<VulkanCommandList*>(list);
    return vulkan != nullptr ? vulkan->vk : VK_NULL_HANDLE;
}

// Prepares the list for commands recorded straight into its command buffer. Null means that the
// list is of another kind or that its render pass could not be opened, and nothing may be recorded
// then.
VkCommandBuffer beginForeignRecording(RenderCommandList* list) {
    auto* vulkan = dynamic_cast<VulkanCommandList*>(list);
    if (vulkan == nullptr || !vulkan->openBoundRenderPass()) {
        return VK_NULL_HANDLE;
    }
    // Foreign commands can change bindings without the list noticing, so what it remembers is
    // dropped before the handle is given out.
    vulkan->forgetBindings();
    return vulkan->vk;
}

// Builds a render pass with one subpass from the back end's own formats. The caller owns the
// result and gives it back through destroyRenderPass.
VkRenderPass createRenderPass(const RenderDevice* device, const RenderFormat* colorFormats, std::uint32_t colorCount,
                              RenderFormat depthFormat, std::uint32_t sampleCount) {
    const auto* vulkan = dynamic_cast<const VulkanDevice*>(device);
    if (vulkan == nullptr) {
        return VK_NULL_HANDLE;
    }
    // A sample count of 0 is taken as 1. The cast works because each Vulkan sample count flag has
    // the count as its value, such as 4 for four samples.
    const auto samples = static_cast<VkSampleCountFlagBits>(sampleCount == 0 ? 1 : sampleCount);
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    for (std::uint32_t i = 0; i < colorCount; i++) {
        colorReferences.push_back(
            {static_cast<std::uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        attachments.push_back(
            preservedAttachment(toVk(colorFormats[i]), samples, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, false));
    }
    VkAttachmentReference depthReference{};
    const bool depth = depthFormat != RenderFormat::UNKNOWN;
    if (depth) {
        // Depth comes after the colours: with two colour formats they take indices 0 and 1, and
        // depth takes 2.
        depthReference = {static_cast<std::uint32_t>(attachments.size()),
                          VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        attachments.push_back(
            preservedAttachment(toVk(depthFormat), samples, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, false));
    }
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences.data();
    subpass.pDepthStencilAttachment = depth ? &depthReference : nullptr;
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    // Taken after the last push_back, which could have moved the array.
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    if (vulkanFailed(vkCreateRenderPass(vulkan->vk, &info, nullptr, &renderPass), "vkCreateRenderPass")) {
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

// The pool holds a single descriptor set, and the flag lets that set be freed on its own, so its
// place can be used again.
VkDescriptorPool createDescriptorPool(const RenderDevice* device, const VkDescriptorPoolSize* sizes,
                                      std::uint32_t sizeCount, bool updateAfterBind) {
    const auto* vulkan = dynamic_cast<const VulkanDevice*>(device);
    if (vulkan == nullptr) {
        return VK_NULL_HANDLE;
    }
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    // Vulkan allows sets whose layout uses update-after-bind only from a pool created with this
    // flag.
    if (updateAfterBind) {
        info.flags |= VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    }
    info.maxSets = 1;
    info.poolSizeCount = sizeCount;
    info.pPoolSizes = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vulkanFailed(vkCreateDescriptorPool(vulkan->vk, &info, nullptr, &pool), "vkCreateDescriptorPool")) {
        return VK_NULL_HANDLE;
    }
    return pool;
}

// Does nothing for a null handle or another back end's device, so callers may pass on a failed
// creation. The GPU must have finished all work that uses the render pass.
void destroyRenderPass(const RenderDevice* device, VkRenderPass renderPass) {
    const auto* vulkan = dynamic_cast<const VulkanDevice*>(device);
    if (vulkan != nullptr && renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(vulkan->vk, renderPass, nullptr);
    }
}

// Destroying the pool also frees the set allocated from it, so that set must not be used
// afterwards.
void destroyDescriptorPool(const RenderDevice* device, VkDescriptorPool pool) {
    const auto* vulkan = dynamic_cast<const VulkanDevice*>(device);
    if (vulkan != nullptr && pool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(vulkan->vk, pool, nullptr);
    }
}

// With volk, vkGetInstanceProcAddr is a pointer variable that is filled at run time. This wrapper
// gives other code a real function to call or pass on; it works only after volk has been
// initialised.
PFN_vkVoidFunction getInstanceProcAddress(VkInstance instance, const char* name) {
    return vkGetInstanceProcAddr(instance, name);
}

} // namespace facet

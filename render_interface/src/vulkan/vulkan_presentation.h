// Vulkan swap chains over SDL windows, framebuffers with their own render pass, and timestamp
// query pools.
#pragma once

#include "vulkan_common.h"
#include "vulkan_resources.h"

#include <memory>
#include <vector>

namespace facet {

// Wraps Vulkan swap chain, framebuffer and query pool handles behind the renderer's abstract
// interfaces. The handles start out null, and isValid() tests one of them per class: the surface,
// the VkFramebuffer or the VkQueryPool, so callers can check an object after constructing it. The
// swap chain owns the wrappers of its images, while a framebuffer borrows its color and depth
// textures and owns just a view of the depth one. Query results live in a host-side vector that
// getResults() exposes without touching the pool.
class VulkanCommandQueue;
class VulkanDevice;

// Timestamp ticks to nanoseconds: (v * trunc(period * 65536)) >> 16 at 128-bit width.
std::uint64_t timestampToNanoseconds(std::uint64_t ticks, float timestampPeriod);

class VulkanSwapChain : public RenderSwapChain {
public:
    VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc);
    ~VulkanSwapChain() override;
    bool present(std::uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool vsyncEnabled) override;
    bool isVsyncEnabled() const override;
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    RenderTexture* getTexture(std::uint32_t textureIndex) override;
    std::uint32_t getTextureCount() const override { return textureCount; }
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) override;
    RenderWindow getWindow() const override { return renderWindow; }
    bool isEmpty() const override;
    std::uint32_t getRefreshRate() const override;
    // Tests the surface, not the swap chain handle: vk may still be null while this returns true,
    // so a true result alone does not mean there are images to acquire.
    bool isValid() const override { return surface != VK_NULL_HANDLE; }
    bool isSurfaceLost() const override { return surfaceLost; }
    RenderCommandQueue* getCommandQueue() const override;
    RenderFormat getFormat() const override { return format; }

    RenderWindow renderWindow;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t textureCount = 0;
    bool presentWaitEnabled = false;
    std::uint32_t maxFrameLatency = 0;
    VkSwapchainKHR vk = VK_NULL_HANDLE;
    VulkanCommandQueue* commandQueue = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VkSwapchainCreateInfoKHR createInfo{};
    VkSurfaceFormatKHR pickedSurfaceFormat{};
    // FIFO is the present mode Vulkan requires a surface to support, so both mode fields start
    // from a value that needs no support query.
    VkPresentModeKHR createdPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requiredPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR pickedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Owning pointers: erasing an entry runs ~VulkanTexture, which destroys the default view
    // through the device, so the device must still be alive at that point.
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    bool immediatePresentModeSupported = false;
    bool mailboxPresentModeSupported = false;
    std::uint64_t currentPresentId = 0;

private:
    bool readyForImages = false;
    bool surfaceLost = false;
    // Destroys the surface and makes it again for the window; false when that fails.
    bool remakeSurface();
    // Marks the surface lost for good, with one line on stderr.
    void loseSurface();
    void clientSize(std::uint32_t& w, std::uint32_t& h) const;
    void releaseImages();
    VulkanDevice* device() const;
};

class VulkanFramebuffer : public RenderFramebuffer {
public:
    VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc);
    ~VulkanFramebuffer() override;
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    bool isValid() const override { return vk != VK_NULL_HANDLE; }
    RenderTexture* getColorAttachment(std::uint32_t index) const override;

    VulkanDevice* device = nullptr;
    VkFramebuffer vk = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // Borrowed: the textures must outlive any use made of them through this list.
    std::vector<const VulkanTexture*> colorAttachments;
    const VulkanTexture* depthAttachment = nullptr;
    // Owned, unlike the texture it looks at. Its destructor reaches the device through that
    // texture, so the depth texture must outlive this framebuffer.
    std::unique_ptr<RenderTextureView> depthAttachmentView;
    bool depthAttachmentReadOnly = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VkAttachmentDescription depthAttachmentDescription{}; // as used, for inspection
};

class VulkanQueryPool : public RenderQueryPool {
public:
    VulkanQueryPool(VulkanDevice* device, std::uint32_t queryCount);
    ~VulkanQueryPool() override;
    void queryResults() override;
    // Points into the vector's own storage, so a caller's pointer goes stale if results is
    // resized.
    const std::uint64_t* getResults() const override { return results.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results.size()); }
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VulkanDevice* device = nullptr;
    std::vector<std::uint64_t> results;
    VkQueryPool vk = VK_NULL_HANDLE;
};

} // namespace facet

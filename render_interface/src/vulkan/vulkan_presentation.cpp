// Vulkan swap chains, framebuffers and query pools.
#include "vulkan_presentation.h"

#include "vulkan_commands.h"
#include "vulkan_device.h"
#include "vulkan_pipelines.h"

#include <SDL_vulkan.h>

#include <algorithm>
#include <cmath>

namespace facet {

// Converts GPU ticks to nanoseconds in fixed point with 16 fractional bits. The period becomes an
// integer count of 1/65536 ns: a period of 0.5 gives 32768, so 1000 ticks give 32768000, and the
// shift by 16 yields 500.
std::uint64_t timestampToNanoseconds(std::uint64_t ticks, float timestampPeriod) {
    const auto multiplier = static_cast<std::uint64_t>(static_cast<double>(timestampPeriod) * 65536.0);
    // The product needs 128 bits. Even at a period of 1.0 the multiplier is 65536, so tick values
    // from 2^48 up would overflow 64 bits before the shift brings them back into range.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * multiplier;
    return static_cast<std::uint64_t>(product >> 16);
}

// Makes the surface and picks the alpha mode, image count and surface format, but no swap chain:
// that is left to resize(). Each early return leaves readyForImages unset, and resize() refuses to
// work until it is set.
VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc)
    : renderWindow(desc.renderWindow), format(desc.format), textureCount(desc.textureCount),
      presentWaitEnabled(desc.presentWaitEnabled), maxFrameLatency(desc.maxFrameLatency), commandQueue(commandQueue) {
    // Registered before anything can fail, because the destructor erases the entry
    // unconditionally. The destructor also reads the queue, so the queue must outlive this object.
    commandQueue->swapChains.insert(this);
    VulkanDevice* dev = device();
    const VkInstance instance = dev->renderInterface->instance;
    if (renderWindow.window == nullptr || !SDL_Vulkan_CreateSurface(renderWindow.window, instance, &surface)) {
        std::fprintf(stderr, "SDL_Vulkan_CreateSurface failed: %s\n",
                     renderWindow.window ? SDL_GetError() : "no window");
        surface = VK_NULL_HANDLE;
        return;
    }
    // Surface support belongs to a queue family, not to the whole device, so the family that will
    // present is the one asked about.
    VkBool32 supported = VK_FALSE;
    if (vulkanFailed(
            vkGetPhysicalDeviceSurfaceSupportKHR(dev->physicalDevice, commandQueue->familyIndex, surface, &supported),
            "vkGetPhysicalDeviceSurfaceSupportKHR")) {
        return;
    }
    if (!supported) {
        std::fprintf(stderr, "Command queue does not support present.\n");
        return;
    }
    VkSurfaceCapabilitiesKHR capabilities{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->physicalDevice, surface, &capabilities);
    // Opaque is preferred, so the window's alpha is ignored. Inherit, which leaves blending to the
    // window system, is taken only where opaque is not offered.
    if (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
        pickedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    } else if (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
        pickedCompositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    } else {
        std::fprintf(stderr, "No known supported alpha compositing mode\n");
        return;
    }
    // Vulkan reports a maxImageCount of 0 when the surface has no upper limit, so that value must
    // not be taken as a bound of zero images.
    textureCount = clampImageCount(textureCount, capabilities.minImageCount, capabilities.maxImageCount);

    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(dev->physicalDevice, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(dev->physicalDevice, surface, &count, formats.data());
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev->physicalDevice, surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(dev->physicalDevice, surface, &count, modes.data());
    immediatePresentModeSupported = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    mailboxPresentModeSupported = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();

    const VkFormat wanted = toVk(format);
    bool found = false;
    for (const auto& surfaceFormat : formats) {
        if (surfaceFormat.format != wanted) {
            continue;
        }
        // The first entry with the wanted format is kept as a fallback, and only an sRGB colour
        // space may replace it. With matches at index 1 (another colour space) and index 3 (sRGB),
        // index 1 is picked first, then index 3 replaces it and ends the search.
        if (!found || surfaceFormat.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            const bool srgb = surfaceFormat.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
            pickedSurfaceFormat = surfaceFormat;
            found = true;
            if (srgb) {
                break;
            }
        }
    }
    if (!found) {
        std::fprintf(stderr, "No compatible surface formats were found.\n");
        return;
    }
    // Only records the wanted present mode. It must follow the mode query above, since the choice
    // depends on immediatePresentModeSupported.
    setVsyncEnabled(true);
    readyForImages = true;
}

// The order matters: the textures' views refer to swap chain images, and Vulkan requires a swap
// chain to be destroyed before its surface. The GPU must be done with the images by now, as
// nothing here waits for it.
VulkanSwapChain::~VulkanSwapChain() {
    releaseImages();
    if (vk != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(device()->vk, vk, nullptr);
    }
    if (surface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(device()->renderInterface->instance, surface, nullptr);
    }
    commandQueue->swapChains.erase(this);
}

VulkanDevice* VulkanSwapChain::device() const {
    return commandQueue->device;
}

// Gives the drawable size in pixels, which can differ from the window size on high-density
// displays. Without a window both values are 0, which resize() treats as nothing to draw on.
void VulkanSwapChain::clientSize(std::uint32_t& w, std::uint32_t& h) const {
    int iw = 0, ih = 0;
    if (renderWindow.window != nullptr) {
        SDL_Vulkan_GetDrawableSize(renderWindow.window, &iw, &ih);
    }
    // Clamping before the cast keeps a negative size from wrapping to a huge unsigned one.
    w = static_cast<std::uint32_t>(std::max(iw, 0));
    h = static_cast<std::uint32_t>(std::max(ih, 0));
}

// Drops the texture wrappers and their default views, which ends the life of pointers handed out
// by getTexture(). The images themselves go with the swap chain.
void VulkanSwapChain::releaseImages() {
    for (auto& texture : textures) {
        texture->releaseDefaultView();
    }
    textures.clear();
}

// Replaces the surface with a new one for the same window. The caller must have destroyed the swap
// chain first, because a surface may not be destroyed while one still uses it.
bool VulkanSwapChain::remakeSurface() {
    VulkanDevice* dev = device();
    const VkInstance instance = dev->renderInterface->instance;
    if (surface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(instance, surface, nullptr);
        surface = VK_NULL_HANDLE;
    }
    if (renderWindow.window == nullptr || !SDL_Vulkan_CreateSurface(renderWindow.window, instance, &surface)) {
        surface = VK_NULL_HANDLE;
        return false;
    }
    VkBool32 supported = VK_FALSE;
    // The new surface is checked for present support again. If that fails, the surface stays in
    // the member for the destructor to free, and resize() treats the window as lost.
    return vkGetPhysicalDeviceSurfaceSupportKHR(dev->physicalDevice, commandQueue->familyIndex, surface, &supported) ==
               VK_SUCCESS &&
           supported;
}

// Marks the loss as final: from here on resize() returns false at once. Both callers get here with
// the swap chain already destroyed, so present() and acquireTexture() refuse as well.
void VulkanSwapChain::loseSurface() {
    surfaceLost = true;
    std::fprintf(stderr, "The window's Vulkan surface was lost and cannot be made again.\n");
}

// Builds or rebuilds the swap chain at the window's current size and wraps its images as textures.
// On true, earlier texture pointers are dead and must be fetched again. GPU work on the old images
// must have finished before the call.
bool VulkanSwapChain::resize() {
    if (surfaceLost) {
        return false; // nothing to draw on any more: no calls that can only fail again
    }
    // The members are written before the zero check, so a minimised window makes isEmpty() true
    // while the old swap chain and textures are kept. When the window grows back, its size differs
    // from the stored 0 and needsResize() reports it.
    clientSize(width, height);
    if (width == 0 || height == 0 || !readyForImages) {
        return false;
    }
    VulkanDevice* dev = device();
    releaseImages();
    VkSurfaceCapabilitiesKHR capabilities{};
    VkResult queried = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->physicalDevice, surface, &capabilities);
    if (queried == VK_ERROR_SURFACE_LOST_KHR) {
        // The surface is made once more for the window (its swap chain goes first); lost again,
        // the window cannot be drawn on any more (it was destroyed, or its display went away).
        if (vk != VK_NULL_HANDLE) {
            vkDestroySwapchainKHR(dev->vk, vk, nullptr);
            vk = VK_NULL_HANDLE;
        }
        // A failed remake is turned into the surface-lost code, so one check below covers both a
        // surface that could not be made and one that was lost again.
        queried = remakeSurface()
                      ? vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->physicalDevice, surface, &capabilities)
                      : VK_ERROR_SURFACE_LOST_KHR;
        if (queried == VK_ERROR_SURFACE_LOST_KHR) {
            loseSurface();
            return false;
        }
    }
    if (vulkanFailed(queried, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
        return false;
    }

    createInfo = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    createInfo.surface = surface;
    // Only a minimum: the driver may create more images than this, and the count is read back
    // below.
    createInfo.minImageCount = textureCount;
    createInfo.imageFormat = pickedSurfaceFormat.format;
    createInfo.imageColorSpace = pickedSurfaceFormat.colorSpace;
    createInfo.imageExtent = {width, height};
    createInfo.imageArrayLayers = 1;
    createInfo.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    createInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo.compositeAlpha = pickedCompositeAlpha;
    createInfo.presentMode = requiredPresentMode;
    createInfo.clipped = VK_TRUE;
    // Handing over the old swap chain lets the driver reuse its resources. It is null on the first
    // call, or when the surface was just remade.
    createInfo.oldSwapchain = vk;

    VkSwapchainKHR created = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(dev->vk, &createInfo, nullptr, &created);
    // The old swap chain is retired whether or not the new one was made, so it goes either
    // way; a failure leaves the swap chain empty and a later resize starts afresh.
    if (vk != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(dev->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
    }
    if (result == VK_ERROR_SURFACE_LOST_KHR) {
        // As above: once more on a new surface, and a second loss is final.
        if (remakeSurface() &&
            vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev->physicalDevice, surface, &capabilities) == VK_SUCCESS) {
            // Only the surface and the old handle change for the second attempt. The old swap
            // chain has been destroyed by now, so its handle must not be passed again.
            createInfo.surface = surface;
            createInfo.oldSwapchain = VK_NULL_HANDLE;
            result = vkCreateSwapchainKHR(dev->vk, &createInfo, nullptr, &created);
        }
        // If the remake or the capability query failed, result still holds the first loss, so this
        // check catches that case as well as a second loss during creation.
        if (result == VK_ERROR_SURFACE_LOST_KHR) {
            loseSurface();
            return false;
        }
    }
    if (vulkanFailed(result, "vkCreateSwapchainKHR")) {
        return false;
    }
    vk = created;
    // Recorded only once creation has succeeded, so that after a failure needsResize() does not
    // take the new mode as applied.
    createdPresentMode = requiredPresentMode;

    std::uint32_t imageCount = 0;
    vkGetSwapchainImagesKHR(dev->vk, vk, &imageCount, nullptr);
    if (imageCount < textureCount) {
        vkDestroySwapchainKHR(dev->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        std::fprintf(stderr, "Image count differs from the texture count.\n");
        return false;
    }
    // The driver's count is adopted, and later resizes ask for it: a request for 2 that yields 3
    // images makes the next request 3.
    textureCount = imageCount;
    std::vector<VkImage> images(imageCount);
    if (vulkanFailed(vkGetSwapchainImagesKHR(dev->vk, vk, &imageCount, images.data()), "vkGetSwapchainImagesKHR")) {
        vkDestroySwapchainKHR(dev->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        return false;
    }
    // Textures are stored in the driver's image order, so the index from acquireTexture() can be
    // passed straight to getTexture() and present().
    for (VkImage image : images) {
        auto texture = std::make_unique<VulkanTexture>();
        texture->device = dev;
        texture->vk = image;
        // Swap chain images belong to the swap chain and are freed with it, so the wrapper must
        // not destroy them.
        texture->ownsImage = false;
        texture->imageFormat = pickedSurfaceFormat.format;
        texture->desc.dimension = RenderTextureDimension::TEXTURE_2D;
        texture->desc.format = format;
        texture->desc.width = width;
        texture->desc.height = height;
        texture->desc.depth = 1;
        texture->desc.mipLevels = 1;
        texture->desc.arraySize = 1;
        texture->desc.multisampling.sampleCount = 1;
        texture->desc.flags = RenderTextureFlag::RENDER_TARGET;
        texture->imageSubresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        texture->createDefaultView(VK_IMAGE_VIEW_TYPE_2D);
        textures.push_back(std::move(texture));
    }
    return true;
}

// Queues one image for display once the given semaphores have signalled. The result is false
// without a swap chain or queue, and for any error, including an out-of-date swap chain. A
// suboptimal one still presents and counts as success.
bool VulkanSwapChain::present(std::uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                              std::uint32_t waitSemaphoreCount) {
    if (vk == VK_NULL_HANDLE || commandQueue->queue == nullptr) {
        return false;
    }
    // Kept per thread so that its storage is reused from frame to frame. It is cleared first
    // because it still holds the handles of the previous call.
    thread_local std::vector<VkSemaphore> semaphores;
    semaphores.clear();
    for (std::uint32_t i = 0; i < waitSemaphoreCount; i++) {
        semaphores.push_back(static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->vk);
    }
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = static_cast<std::uint32_t>(semaphores.size());
    info.pWaitSemaphores = semaphores.data();
    info.swapchainCount = 1;
    info.pSwapchains = &vk;
    info.pImageIndices = &textureIndex;
    VkPresentIdKHR presentId{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    if (presentWaitEnabled) {
        // Incremented before use, so the first id is 1. Vulkan reads an id of 0 as no id, and ids
        // on a swap chain must grow with each present. wait() counts back from this value.
        currentPresentId++;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &currentPresentId;
        info.pNext = &presentId;
    }
    VkResult result;
    {
        // Vulkan requires access to a queue to be synchronised by the caller, so the lock is held
        // around the present call.
        std::lock_guard lock(*commandQueue->queue->mutex);
        result = vkQueuePresentKHR(commandQueue->queue->vk, &info);
    }
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

// Limits how many presented frames may be pending by waiting for an older one to reach the screen.
// With a latency of 2 and a current id of 5 it waits for id 4; with a latency of 1, for id 5
// itself. Until as many frames as the latency have been presented it returns at once.
void VulkanSwapChain::wait() {
    // A latency of 0 sets no bound, so there is nothing to wait for.
    if (!presentWaitEnabled || maxFrameLatency == 0 || vk == VK_NULL_HANDLE || currentPresentId < maxFrameLatency) {
        return;
    }
    // The timeout is in nanoseconds, so this blocks for 100 ms at most. The result is ignored: a
    // timeout just lets the caller go on.
    vkWaitForPresentKHR(device()->vk, vk, currentPresentId - (maxFrameLatency - 1), 100'000'000ull);
}

// Blocks without a time limit until an image is available. The index may come back before the
// image is ready for use, so rendering must wait on signalSemaphore. An out-of-date swap chain
// gives false.
bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) {
    if (vk == VK_NULL_HANDLE || textureIndex == nullptr) {
        return false;
    }
    const VkSemaphore semaphore =
        signalSemaphore ? static_cast<VulkanCommandSemaphore*>(signalSemaphore)->vk : VK_NULL_HANDLE;
    const VkResult result =
        vkAcquireNextImageKHR(device()->vk, vk, UINT64_MAX, semaphore, VK_NULL_HANDLE, textureIndex);
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

// True when there is no swap chain, the window's size has changed, or a vsync change has yet to be
// applied. After a final surface loss it stays true while resize() keeps failing, so callers must
// check the result of resize() and not loop until this clears.
bool VulkanSwapChain::needsResize() const {
    std::uint32_t w = 0, h = 0;
    clientSize(w, h);
    if (vk == VK_NULL_HANDLE || w != width || h != height) {
        return true;
    }
    return requiredPresentMode != createdPresentMode;
}

// Takes effect at the next successful resize(), as a swap chain's present mode is fixed at
// creation. Turning vsync off on a surface without immediate mode leaves FIFO, which Vulkan
// guarantees to be available.
void VulkanSwapChain::setVsyncEnabled(bool vsyncEnabled) {
    requiredPresentMode =
        (vsyncEnabled || !immediatePresentModeSupported) ? VK_PRESENT_MODE_FIFO_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

// Reports the mode of the swap chain as created, not the one last requested, so it can lag behind
// setVsyncEnabled(). Mailbox counts as vsync because it does not tear.
bool VulkanSwapChain::isVsyncEnabled() const {
    return createdPresentMode == VK_PRESENT_MODE_FIFO_KHR || createdPresentMode == VK_PRESENT_MODE_MAILBOX_KHR;
}

RenderTexture* VulkanSwapChain::getTexture(std::uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

// The size is tested as well as the handle, because a minimised window keeps its old swap chain
// with a stored size of 0.
bool VulkanSwapChain::isEmpty() const {
    return vk == VK_NULL_HANDLE || width == 0 || height == 0;
}

std::uint32_t VulkanSwapChain::getRefreshRate() const {
    if (!device()->capabilities.displayTiming || vk == VK_NULL_HANDLE) {
        return 0;
    }
    VkRefreshCycleDurationGOOGLE duration{};
    if (vulkanFailed(vkGetRefreshCycleDurationGOOGLE(device()->vk, vk, &duration), "vkGetRefreshCycleDurationGOOGLE")) {
        return 0;
    }
    if (duration.refreshDuration == 0) {
        return 0;
    }
    // The duration is nanoseconds per refresh, so 16666667 gives about 59.99, which rounds to 60.
    // Truncating would report 59.
    return static_cast<std::uint32_t>(std::llround(1e9 / static_cast<double>(duration.refreshDuration)));
}

// Builds a single-subpass render pass and a framebuffer that share one attachment order: colours
// first, then depth. The size comes from colour attachment 0, or from the depth attachment when
// there are no colours. A failure leaves a null handle.
VulkanFramebuffer::VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc)
    : device(device), depthAttachmentReadOnly(desc.depthAttachmentReadOnly) {
    thread_local std::vector<VkAttachmentDescription> attachments;
    thread_local std::vector<VkAttachmentReference> colorReferences;
    thread_local std::vector<VkImageView> views;
    attachments.clear();
    colorReferences.clear();
    views.clear();
    for (std::uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        const VulkanTexture* texture = static_cast<const VulkanTexture*>(desc.colorAttachments[i]);
        VkImageView view = texture ? texture->imageView : VK_NULL_HANDLE;
        VkFormat viewFormat = texture ? texture->imageFormat : VK_FORMAT_UNDEFINED;
        // A view given for a slot overrides the texture in that slot, along with its format, so an
        // image can be rendered through a format other than its own.
        if (desc.colorAttachmentViews != nullptr && desc.colorAttachmentViews[i] != nullptr) {
            const auto* textureView = static_cast<const VulkanTextureView*>(desc.colorAttachmentViews[i]);
            texture = textureView->texture;
            view = textureView->vk;
            viewFormat = toVk(textureView->desc.format);
        }
        if (texture == nullptr) {
            std::fprintf(stderr, "vkCreateFramebuffer failed: colour attachment %u is missing.\n", i);
            return;
        }
        colorAttachments.push_back(texture);
        if (i == 0) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
        attachments.push_back(
            preservedAttachment(viewFormat, static_cast<VkSampleCountFlagBits>(texture->desc.multisampling.sampleCount),
                                VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, false));
        // The slot number doubles as the attachment index. This holds because each pass of the
        // loop either adds one entry to every list or leaves the constructor, so no slot is
        // skipped.
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        views.push_back(view);
    }
    VkAttachmentReference depthReference{};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<std::uint32_t>(colorReferences.size());
    subpass.pColorAttachments = colorReferences.data();
    if (desc.depthAttachmentView != nullptr || desc.depthAttachment != nullptr) {
        RenderTextureViewDesc viewDesc;
        VkImageView view;
        if (desc.depthAttachmentView != nullptr) {
            const auto* textureView = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
            depthAttachment = textureView->texture;
            view = textureView->vk;
            viewDesc = textureView->desc;
        } else {
            depthAttachment = static_cast<const VulkanTexture*>(desc.depthAttachment);
            view = depthAttachment->imageView;
            viewDesc.format = depthAttachment->desc.format;
            const auto dimension = static_cast<std::uint32_t>(depthAttachment->desc.dimension);
            // Dimension values 1 to 3 carry over to the view enum by number; anything else becomes
            // UNKNOWN.
            viewDesc.dimension = (dimension >= 1 && dimension <= 3) ? static_cast<RenderTextureViewDimension>(dimension)
                                                                    : RenderTextureViewDimension::UNKNOWN;
            viewDesc.mipLevels = 0xFFFFFFFFu;
            viewDesc.arraySize = 0xFFFFFFFFu;
        }
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            // For this format the framebuffer makes a view of its own and uses it in place of the
            // one chosen above. The member keeps it alive for as long as the framebuffer refers to
            // it.
            depthAttachmentView = const_cast<VulkanTexture*>(depthAttachment)->createTextureView(viewDesc);
            view = static_cast<VulkanTextureView*>(depthAttachmentView.get())->vk;
        }
        if (desc.colorAttachmentsCount == 0) {
            width = depthAttachment->desc.width;
            height = depthAttachment->desc.height;
        }
        const VkImageLayout layout = depthAttachmentReadOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                             : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // With read-only depth, the NONE operations leave the contents alone and count as no
        // access. A plain STORE counts as a write for synchronisation even when nothing was drawn
        // to depth.
        const bool none = depthAttachmentReadOnly && device->loadStoreOpNoneSupported;
        VkAttachmentDescription attachment{};
        attachment.format = toVk(viewDesc.format);
        attachment.samples = static_cast<VkSampleCountFlagBits>(depthAttachment->desc.multisampling.sampleCount);
        attachment.loadOp = none ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = none ? VK_ATTACHMENT_STORE_OP_NONE_EXT : VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = attachment.loadOp;
        attachment.stencilStoreOp = attachment.storeOp;
        // Equal initial and final layouts mean the pass makes no layout change, so the image must
        // already be in this layout when the pass begins.
        attachment.initialLayout = layout;
        attachment.finalLayout = layout;
        depthAttachmentDescription = attachment;
        // Taken before the push below, so the size is the index depth is about to get: with two
        // colour attachments, at 0 and 1, depth is 2.
        depthReference = {static_cast<std::uint32_t>(attachments.size()), layout};
        attachments.push_back(attachment);
        views.push_back(view);
        subpass.pDepthStencilAttachment = &depthReference;
    }
    VkRenderPassCreateInfo passInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    // The pointer is taken only after the last push, since adding an attachment can move the
    // vector's storage.
    passInfo.pAttachments = attachments.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    if (vulkanFailed(vkCreateRenderPass(device->vk, &passInfo, nullptr, &renderPass), "vkCreateRenderPass")) {
        renderPass = VK_NULL_HANDLE;
        return;
    }
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = renderPass;
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = width;
    info.height = height;
    info.layers = 1;
    if (vulkanFailed(vkCreateFramebuffer(device->vk, &info, nullptr, &vk), "vkCreateFramebuffer")) {
        // The render pass made above is kept even so, and the destructor frees it.
        vk = VK_NULL_HANDLE;
    }
}

// Each handle is checked on its own, because construction can stop with a render pass but no
// framebuffer, or with neither.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyFramebuffer(device->vk, vk, nullptr);
    }
    if (renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device->vk, renderPass, nullptr);
    }
}

RenderTexture* VulkanFramebuffer::getColorAttachment(std::uint32_t index) const {
    // The framebuffer only names its attachments; they belong to their owners, who may change them.
    return index < colorAttachments.size() ? const_cast<VulkanTexture*>(colorAttachments[index]) : nullptr;
}

VulkanQueryPool::VulkanQueryPool(VulkanDevice* device, std::uint32_t queryCount) : device(device) {
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    if (vulkanFailed(vkCreateQueryPool(device->vk, &info, nullptr, &vk), "vkCreateQueryPool")) {
        vk = VK_NULL_HANDLE;
        return;
    }
    // Sized only on success, so after a failure results stays empty and queryResults() has nothing
    // to do.
    results.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyQueryPool(device->vk, vk, nullptr);
    }
}

// Reads the whole pool and stores it as nanoseconds. The raw ticks go to a scratch buffer first,
// so a failed read leaves the previous results in place.
void VulkanQueryPool::queryResults() {
    if (vk == VK_NULL_HANDLE || results.empty()) {
        return;
    }
    thread_local std::vector<std::uint64_t> raw;
    raw.resize(results.size());
    // Each result is one 64-bit value, hence the stride of 8 bytes; 4 queries need 32 bytes. No
    // wait flag is passed, so the call does not block until the GPU has written the timestamps.
    const VkResult result = vkGetQueryPoolResults(device->vk, vk, 0, static_cast<std::uint32_t>(raw.size()),
                                                  raw.size() * 8, raw.data(), 8, VK_QUERY_RESULT_64_BIT);
    if (vulkanFailed(result, "vkGetQueryPoolResults")) {
        return;
    }
    const float period = device->physicalDeviceProperties.limits.timestampPeriod;
    for (std::size_t i = 0; i < raw.size(); i++) {
        results[i] = timestampToNanoseconds(raw[i], period);
    }
}

RenderCommandQueue* VulkanSwapChain::getCommandQueue() const {
    return commandQueue;
}

} // namespace facet

// Vulkan buffers, formatted buffer views, textures, texture views and samplers.
#include "vulkan_resources.h"

#include "vulkan_device.h"

#include <algorithm>

namespace facet {

// Creates Vulkan buffers, images, views and samplers from the renderer's descriptions and ties
// each handle's lifetime to its wrapper object. Buffers and textures follow one path: create the
// handle, query its memory requirements, allocate from the device's allocator, then bind, undoing
// the earlier steps if a later one fails. Constructors report errors through vulkanFailed() and
// leave the handle null, which the destructors test. Views keep a plain pointer to their buffer or
// texture and reach the device through it, so they must be destroyed first.
VkBufferUsageFlags bufferUsage(const RenderBufferDesc& desc, bool bufferDeviceAddress) {
    VkBufferUsageFlags usage = 0;
    const std::uint32_t f = desc.flags;
    if (f & RenderBufferFlag::VERTEX)
        usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (f & RenderBufferFlag::INDEX)
        usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (f & RenderBufferFlag::CONSTANT)
        usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (f & RenderBufferFlag::STORAGE)
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    // Formatted access goes through texel buffer views, which need usage bits of their own.
    // STORAGE | FORMATTED therefore yields the storage buffer bit plus both texel buffer bits,
    // while FORMATTED alone yields just the uniform texel one.
    if (f & RenderBufferFlag::FORMATTED) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (f & RenderBufferFlag::STORAGE)
            usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (f & RenderBufferFlag::ACCELERATION_STRUCTURE)
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    if (f & RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT)
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    // Vulkan has no separate scratch usage; build scratch memory is a storage buffer used through
    // its device address.
    if (f & RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH)
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (f & RenderBufferFlag::SHADER_BINDING_TABLE)
        usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    // Kinds of buffer that get a device address. A plain vertex or index buffer is not among them,
    // so one that feeds an acceleration structure build also needs ACCELERATION_STRUCTURE_INPUT,
    // or getDeviceAddress() returns 0.
    const std::uint32_t addressed = RenderBufferFlag::CONSTANT | RenderBufferFlag::ACCELERATION_STRUCTURE |
                                    RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT |
                                    RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                                    RenderBufferFlag::SHADER_BINDING_TABLE;
    if (bufferDeviceAddress && (f & addressed))
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    // Copy direction follows the heap: upload buffers are copy sources, readback buffers are copy
    // destinations, and GPU-side heaps can be both.
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case RenderHeapType::UPLOAD: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT; break;
    case RenderHeapType::READBACK: usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    default: break;
    }
    return usage;
}

// Gives the aspects a layout transition must name. A combined depth-stencil image has to list both
// unless separate depth and stencil layouts are enabled, which is why this differs from the
// depth-only aspect used for the views below.
VkImageAspectFlags barrierAspect(const RenderTextureDesc& desc) {
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) == 0) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    if (desc.format == RenderFormat::D32_FLOAT_S8_UINT) {
        return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    }
    return VK_IMAGE_ASPECT_DEPTH_BIT;
}

// The failure paths share one label, so a report shows the error code but not which step failed.
// When construction succeeds, vk is non-null and bound to memory.
VulkanBuffer::VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc)
    : device(device), pool(pool), desc(desc) {
    usage = bufferUsage(desc, device->capabilities.bufferDeviceAddress);
    // A pool that failed to initialize is an error here; the buffer does not fall back to memory
    // outside the pool.
    if (pool != nullptr && pool->vk == nullptr) {
        vulkanFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateBuffer");
        return;
    }
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = desc.size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(device->vk, &info, nullptr, &vk);
    // Negative VkResult values are errors; zero and positive ones are success or status codes.
    if (result < 0) {
        vk = VK_NULL_HANDLE;
        vulkanFailed(result, "vmaCreateBuffer");
        return;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device->vk, vk, &requirements);
    // Group offsets inside a binding table are multiples of the base alignment, but the GPU checks
    // the final address. The start of the buffer must be aligned as well, so the requirement is
    // raised before allocating: 16 with a base alignment of 64 becomes 64.
    if ((desc.flags & RenderBufferFlag::SHADER_BINDING_TABLE) &&
        device->rtPipelineProperties.shaderGroupBaseAlignment != 0) {
        requirements.alignment =
            std::max<VkDeviceSize>(requirements.alignment, device->rtPipelineProperties.shaderGroupBaseAlignment);
    }
    MemoryRequest request = memoryRequestForHeap(desc.heapType);
    request.dedicated = desc.committed;
    // Passes the buffer handle and a null image; the texture constructor does the reverse with the
    // same allocator call.
    if (!device->allocator->allocate(requirements, request, pool ? pool->vk : nullptr, vk, VK_NULL_HANDLE,
                                     allocation)) {
        vkDestroyBuffer(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        vulkanFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateBuffer");
        return;
    }
    result = vkBindBufferMemory(device->vk, vk, allocation.memory, allocation.offset);
    if (result < 0) {
        // Undoes both earlier steps and clears vk, so the destructor does not destroy the buffer a
        // second time.
        device->allocator->free(allocation);
        vkDestroyBuffer(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        vulkanFailed(result, "vmaCreateBuffer");
    }
}

VulkanBuffer::~VulkanBuffer() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyBuffer(device->vk, vk, nullptr);
    }
    // Runs after the buffer is destroyed, so no live handle refers to freed memory. It also runs
    // when construction failed, so it relies on free() accepting an allocation that holds nothing.
    device->allocator->free(allocation);
}

// The subresource and range arguments are ignored, and the mapping goes through the whole
// allocation. A failure is reported and returns null, so callers must test the pointer.
void* VulkanBuffer::map(std::uint32_t, const RenderRange*) {
    void* pointer = (vk != VK_NULL_HANDLE) ? device->allocator->map(allocation) : nullptr;
    if (pointer == nullptr) {
        vulkanFailed(VK_ERROR_MEMORY_MAP_FAILED, "vmaMapMemory");
    }
    return pointer;
}

void VulkanBuffer::unmap(std::uint32_t, const RenderRange*) {
    if (vk != VK_NULL_HANDLE) {
        device->allocator->unmap(allocation);
    }
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(this, format);
}

// Returns 0 when there is no buffer or when bufferUsage() did not grant the address bit, because
// Vulkan forbids the query without that usage.
std::uint64_t VulkanBuffer::getDeviceAddress() const {
    if (vk == VK_NULL_HANDLE || (usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) == 0) {
        return 0;
    }
    VkBufferDeviceAddressInfo info{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    info.buffer = vk;
    return vkGetBufferDeviceAddressKHR(device->vk, &info);
}

// Views the whole buffer from offset 0. The buffer must have been created with FORMATTED, since
// that flag adds the texel buffer usage a view requires.
VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format) : buffer(buffer) {
    VkBufferViewCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer->vk;
    info.format = toVk(format);
    info.offset = 0;
    info.range = buffer->desc.size;
    const VkResult result = vkCreateBufferView(buffer->device->vk, &info, nullptr, &vk);
    if (vulkanFailed(result, "vkCreateBufferView")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyBufferView(buffer->device->vk, vk, nullptr);
    }
}

// Creates an image the object owns, binds device memory and finishes with a default view of the
// whole image. If just the view fails, the image stays valid and imageView is null.
VulkanTexture::VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc)
    : device(device), pool(pool), ownsImage(true), desc(desc) {
    if (pool != nullptr && pool->vk == nullptr) {
        vulkanFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateImage");
        return;
    }
    const auto dimension = static_cast<std::uint32_t>(desc.dimension);
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    // The renderer numbers dimensions from 1 and Vulkan from 0, so 2 becomes VK_IMAGE_TYPE_2D,
    // which is 1. Checking the range first keeps a 0 from wrapping around in the subtraction.
    info.imageType =
        (dimension >= 1 && dimension <= 3) ? static_cast<VkImageType>(dimension - 1) : vulkanInvalid<VkImageType>();
    info.format = toVk(desc.format);
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    info.samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    switch (desc.textureArrangement) {
    case RenderTextureArrangement::UNKNOWN: info.tiling = VK_IMAGE_TILING_OPTIMAL; break;
    case RenderTextureArrangement::ROW_MAJOR: info.tiling = VK_IMAGE_TILING_LINEAR; break;
    default: info.tiling = vulkanInvalid<VkImageTiling>(); break;
    }
    // Copying and sampling are enabled regardless of flags; attachment and storage use must be
    // asked for.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.flags & RenderTextureFlag::RENDER_TARGET)
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET)
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::STORAGE)
        info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (desc.flags & RenderTextureFlag::CUBE)
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // Vulkan requires this flag on a depth image that is rendered with custom sample locations.
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkResult result = vkCreateImage(device->vk, &info, nullptr, &vk);
    if (result < 0) {
        vk = VK_NULL_HANDLE;
        vulkanFailed(result, "vmaCreateImage");
        return;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device->vk, vk, &requirements);
    MemoryRequest request;
    request.preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    request.dedicated = desc.committed;
    if (!device->allocator->allocate(requirements, request, pool ? pool->vk : nullptr, VK_NULL_HANDLE, vk,
                                     allocation)) {
        vkDestroyImage(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        vulkanFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateImage");
        return;
    }
    // Memory must be bound before a view can be made, so the default view comes last.
    result = vkBindImageMemory(device->vk, vk, allocation.memory, allocation.offset);
    if (result < 0) {
        device->allocator->free(allocation);
        vkDestroyImage(device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
        vulkanFailed(result, "vmaCreateImage");
        return;
    }
    // createDefaultView() reads the format and the subresource range from these members, so they
    // have to be set before it is called.
    imageFormat = info.format;
    imageSubresourceRange.aspectMask =
        (desc.flags & RenderTextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    imageSubresourceRange.baseMipLevel = 0;
    imageSubresourceRange.levelCount = desc.mipLevels;
    imageSubresourceRange.baseArrayLayer = 0;
    imageSubresourceRange.layerCount = desc.arraySize;
    // A cube texture is treated as a 2D one here: six layers give a 2D array default view, and a
    // cube view has to be requested through createTextureView().
    const bool array = desc.arraySize >= 2;
    VkImageViewType viewType;
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        viewType = array ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        break;
    case RenderTextureDimension::TEXTURE_2D:
        viewType = array ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        break;
    case RenderTextureDimension::TEXTURE_3D: viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    default: viewType = vulkanInvalid<VkImageViewType>(); break;
    }
    createDefaultView(viewType);
}

void VulkanTexture::createDefaultView(VkImageViewType viewType) {
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = vk;
    info.viewType = viewType;
    info.format = imageFormat;
    info.subresourceRange = imageSubresourceRange;
    const VkResult result = vkCreateImageView(device->vk, &info, nullptr, &imageView);
    if (vulkanFailed(result, "vkCreateImageView")) {
        imageView = VK_NULL_HANDLE;
    }
}

// Clearing the handle makes a repeated call harmless, including the one the destructor makes after
// an earlier release.
void VulkanTexture::releaseDefaultView() {
    if (imageView != VK_NULL_HANDLE) {
        vkDestroyImageView(device->vk, imageView, nullptr);
        imageView = VK_NULL_HANDLE;
    }
}

// The view goes before the image it refers to, and the image before its memory. An object without
// a device has nothing to release.
VulkanTexture::~VulkanTexture() {
    if (device == nullptr) {
        return;
    }
    releaseDefaultView();
    // When the image belongs to someone else, its handle and memory are left alone and just the
    // view made here is destroyed.
    if (ownsImage) {
        if (vk != VK_NULL_HANDLE) {
            vkDestroyImage(device->vk, vk, nullptr);
        }
        device->allocator->free(allocation);
    }
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc& desc) {
    return std::make_unique<VulkanTextureView>(this, desc);
}

// Builds a view of part of a texture, clamping the requested range to what the texture has. The
// format comes from the view description, so it may differ from the texture's own.
VulkanTextureView::VulkanTextureView(VulkanTexture* texture, const RenderTextureViewDesc& desc)
    : texture(texture), desc(desc) {
    const RenderTextureDesc& t = texture->desc;
    // The inner min prevents unsigned wraparound when the index is past the end. For a texture
    // with 6 layers, index 4 and a request of 100 give min(6 - 4, 100) = 2, while index 8 gives 0.
    layerCount = std::min(t.arraySize - std::min(desc.arrayIndex, t.arraySize), desc.arraySize);
    // Same clamp for mips: 10 levels, first mip 3 and a request of 4 give min(7, 4) = 4.
    mipCount = std::min(t.mipLevels - std::min(desc.mipSlice, t.mipLevels), desc.mipLevels);
    switch (desc.dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        // The clamped count decides between plain and array types, so a request for many layers of
        // a single-layer texture still gives a non-array view. Shaders must declare the matching
        // type.
        viewType = layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        break;
    case RenderTextureViewDimension::TEXTURE_2D:
        viewType = layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        break;
    case RenderTextureViewDimension::TEXTURE_3D: viewType = VK_IMAGE_VIEW_TYPE_3D; break;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        // Counts up to 6 give one cube; 12 layers give an array of two.
        viewType = layerCount <= 6 ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
        break;
    default: viewType = vulkanInvalid<VkImageViewType>(); break;
    }
    components = {toVk(desc.componentMapping.r), toVk(desc.componentMapping.g), toVk(desc.componentMapping.b),
                  toVk(desc.componentMapping.a)};
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture->vk;
    info.viewType = viewType;
    info.format = toVk(desc.format);
    info.components = components;
    // The aspect follows the texture's flags, not the view format. For a combined depth-stencil
    // texture this selects depth, as a sampled view may name just one of the two aspects.
    info.subresourceRange.aspectMask =
        (t.flags & RenderTextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    info.subresourceRange.baseMipLevel = desc.mipSlice;
    info.subresourceRange.levelCount = mipCount;
    info.subresourceRange.baseArrayLayer = desc.arrayIndex;
    info.subresourceRange.layerCount = layerCount;
    const VkResult result = vkCreateImageView(texture->device->vk, &info, nullptr, &vk);
    if (vulkanFailed(result, "vkCreateImageView")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanTextureView::~VulkanTextureView() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyImageView(texture->device->vk, vk, nullptr);
    }
}

// Translates the description field by field into one Vulkan sampler. A failure is reported and
// leaves vk null.
VulkanSampler::VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc) : device(device) {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = toVk(desc.magFilter);
    info.minFilter = toVk(desc.minFilter);
    info.mipmapMode = toVk(desc.mipmapMode);
    info.addressModeU = toVk(desc.addressU);
    info.addressModeV = toVk(desc.addressV);
    info.addressModeW = toVk(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    info.anisotropyEnable = desc.anisotropyEnabled;
    info.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled;
    info.compareOp = toVk(desc.comparisonFunc);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = toVk(desc.borderColor);
    // Keeps texture coordinates in the 0 to 1 range; unnormalized ones would rule out mipmapping,
    // anisotropy and comparison.
    info.unnormalizedCoordinates = VK_FALSE;
    const VkResult result = vkCreateSampler(device->vk, &info, nullptr, &vk);
    if (vulkanFailed(result, "vkCreateSampler")) {
        vk = VK_NULL_HANDLE;
    }
}

// Uses the stored device pointer, so the device must outlive the sampler.
VulkanSampler::~VulkanSampler() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroySampler(device->vk, vk, nullptr);
    }
}

} // namespace facet

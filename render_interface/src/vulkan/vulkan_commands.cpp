// Vulkan command queues, command lists, fences and semaphores.
#include "vulkan_commands.h"

#include "vulkan_descriptors.h"
#include "vulkan_device.h"
#include "vulkan_pipelines.h"
#include "vulkan_presentation.h"
#include "vulkan_resources.h"

#include <algorithm>
#include <vector>

namespace facet {

// Records rendering work into Vulkan command buffers and submits them to queues, with fences and
// semaphores for synchronization. A command list owns one pool and one buffer and reaches the
// device through its queue. Render passes open lazily: setFramebuffer() only stores the target,
// clears of a whole color attachment may be held, and the first draw begins the pass and issues
// them, while copies, barriers and framebuffer changes end it. Buffers and textures carry their
// last stages, and textures their layout, which barriers() reads and updates while recording.
// Submission marks a fence pending, and waiting requires that mark.
VkPipelineStageFlags barrierStageMask(std::uint32_t stages, bool geometryShader, bool raytracing) {
    VkPipelineStageFlags mask = 0;
    if (stages & RenderBarrierStage::GRAPHICS) {
        mask |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        // Vulkan forbids naming the geometry stage in a barrier when the feature is not enabled,
        // so the bit depends on the capability.
        if (geometryShader)
            mask |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    }
    if (stages & RenderBarrierStage::COMPUTE) {
        mask |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        // Ray tracing and acceleration structure builds have no stage flag of their own here: they
        // are synchronized as part of COMPUTE, and only where the device supports them.
        if (raytracing) {
            mask |=
                VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
        }
    }
    if (stages & RenderBarrierStage::COPY) {
        // The host stage rides along with COPY, so barriers for that stage also cover CPU access
        // to mapped memory.
        mask |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    }
    return mask;
}

VulkanCommandFence::VulkanCommandFence(VulkanDevice* device) : device(device) {
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // A failed creation leaves the handle explicitly null, which the destructor skips and
    // waitForCommandFence() answers with false.
    if (vulkanFailed(vkCreateFence(device->vk, &info, nullptr, &vk), "vkCreateFence")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandFence::~VulkanCommandFence() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyFence(device->vk, vk, nullptr);
    }
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice* device) : device(device) {
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    // As with the fence, failure is recorded as a null handle so that the destructor has nothing
    // to destroy.
    if (vulkanFailed(vkCreateSemaphore(device->vk, &info, nullptr, &vk), "vkCreateSemaphore")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroySemaphore(device->vk, vk, nullptr);
    }
}

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type) : device(device), type(type) {
    // The device keeps its family indices in a fixed order: 0 for the default case, 1 for compute
    // and 2 for copy.
    switch (type) {
    case RenderCommandListType::COPY: familyIndex = device->queueFamilyIndices[2]; break;
    case RenderCommandListType::COMPUTE: familyIndex = device->queueFamilyIndices[1]; break;
    default: familyIndex = device->queueFamilyIndices[0]; break;
    }
    auto& queues = device->queueFamilies[familyIndex].queues;
    // Leaves before a queue is chosen. The destructor, isValid() and executeCommandLists() each
    // test for a null queue to cover this case.
    if (queues.empty()) {
        return;
    }
    std::uint32_t best = 0;
    for (std::uint32_t i = 1; i < queues.size(); i++) {
        // Picks the queue shared by the fewest VulkanCommandQueue objects. The strict comparison
        // keeps the lowest index on a tie: with 2, 1 and 1 users, index 1 wins.
        if (queues[i].virtualQueues.size() < queues[best].virtualQueues.size()) {
            best = i;
        }
    }
    queueIndex = best;
    queue = &queues[best];
    // Several VulkanCommandQueue objects may share one VkQueue, and Vulkan requires submissions to
    // it to be serialized. The mutex therefore lives with the shared queue, and the first user
    // creates it.
    if (!queue->mutex) {
        queue->mutex = std::make_unique<std::mutex>();
    }
    queue->virtualQueues.insert(this);
}

VulkanCommandQueue::~VulkanCommandQueue() {
    // Gives the slot back, so the next queue created sees the true number of users when it looks
    // for the least loaded one.
    if (queue != nullptr) {
        queue->virtualQueues.erase(this);
    }
}

bool VulkanCommandQueue::isValid() const {
    return queue != nullptr && queue->vk != VK_NULL_HANDLE;
}

// The list keeps a raw pointer to this queue and uses it even in its destructor to find the
// device, so the queue must outlive its lists.
std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
    return std::make_unique<VulkanCommandList>(this);
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<VulkanSwapChain>(this, desc);
}

void VulkanCommandQueue::executeCommandLists(const RenderCommandList* const* commandLists,
                                             std::uint32_t commandListCount,
                                             RenderCommandSemaphore* const* waitSemaphores,
                                             std::uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore* const* signalSemaphores,
                                             std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    // Scratch lists kept per thread so that their capacity is reused between submissions. They
    // still hold the previous call's handles and must be cleared before use.
    thread_local std::vector<VkSemaphore> waits;
    thread_local std::vector<VkPipelineStageFlags> waitStages;
    thread_local std::vector<VkSemaphore> signals;
    thread_local std::vector<VkCommandBuffer> buffers;
    waits.clear();
    waitStages.clear();
    signals.clear();
    buffers.clear();
    for (std::uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits.push_back(static_cast<const VulkanCommandSemaphore*>(waitSemaphores[i])->vk);
        // Each wait takes hold at color attachment output, so earlier stages such as vertex work
        // may start before the semaphore signals. Vulkan expects one stage mask per semaphore,
        // which is why both lists grow together.
        waitStages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
    for (std::uint32_t i = 0; i < signalSemaphoreCount; i++) {
        signals.push_back(static_cast<const VulkanCommandSemaphore*>(signalSemaphores[i])->vk);
    }
    for (std::uint32_t i = 0; i < commandListCount; i++) {
        buffers.push_back(static_cast<const VulkanCommandList*>(commandLists[i])->vk);
    }
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
    submit.pWaitSemaphores = waits.data();
    submit.pWaitDstStageMask = waitStages.empty() ? nullptr : waitStages.data();
    submit.commandBufferCount = static_cast<std::uint32_t>(buffers.size());
    submit.pCommandBuffers = buffers.data();
    submit.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
    submit.pSignalSemaphores = signals.data();
    // The fence is optional; with a null handle the submission simply signals none.
    const VkFence fence = signalFence ? static_cast<VulkanCommandFence*>(signalFence)->vk : VK_NULL_HANDLE;
    if (queue == nullptr) {
        vulkanFailed(VK_ERROR_INITIALIZATION_FAILED, "vkQueueSubmit");
        return;
    }
    VkResult result;
    {
        // Only the submission itself needs the lock, as everything before it works on data private
        // to the thread.
        std::lock_guard lock(*queue->mutex);
        result = vkQueueSubmit(queue->vk, 1, &submit, fence);
    }
    if (vulkanFailed(result, "vkQueueSubmit")) {
        // Only a lost device is recorded on the device; after other errors it stays usable and
        // just this submission is dropped.
        if (result == VK_ERROR_DEVICE_LOST) {
            device->markDeviceLost();
        }
        return;
    }
    // Set only after a successful submission. A fence marked pending without one would make
    // waitForCommandFence() wait for a signal that never comes.
    if (signalFence != nullptr) {
        static_cast<VulkanCommandFence*>(signalFence)->pending.store(true);
    }
}

// Returns true only once the GPU work has finished and the fence is reset for another submission.
// A false result gives no assurance that the work is done, so the caller must not reuse its
// resources on that basis.
bool VulkanCommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    auto* vulkanFence = static_cast<VulkanCommandFence*>(fence);
    if (vulkanFence == nullptr || vulkanFence->vk == VK_NULL_HANDLE) {
        return false;
    }
    if (!vulkanFence->pending.load()) {
        // Nothing will ever signal it (its submission failed or was never made): waiting would hang.
        std::fprintf(stderr, "waitForCommandFence: no submission signals this fence.\n");
        return false;
    }
    // The interval sets how often progress is reported and is not a limit on the wait. With
    // 2,000,000,000 ns, the third timeout brings waited to 6,000,000,000 and prints 6.00 s.
    const std::uint64_t interval = device->fenceReportIntervalNs;
    std::uint64_t waited = 0;
    for (;;) {
        const VkResult result = vkWaitForFences(device->vk, 1, &vulkanFence->vk, VK_TRUE, interval);
        if (result == VK_SUCCESS) {
            break;
        }
        if (result == VK_TIMEOUT) {
            // Slow, not lost: a software driver on a busy machine can take many seconds over a first
            // draw. Resetting or reusing anything of this submission now would corrupt it.
            waited += interval;
            std::fprintf(stderr, "GPU work has not finished after %.2f s; still waiting for it.\n",
                         double(waited) / 1e9);
            continue;
        }
        // Any other answer means the fence's state can no longer be known.
        std::fprintf(stderr, "vkWaitForFences failed with error code 0x%X.\n", static_cast<unsigned>(result));
        // The pending flag stays set on this path, since the fence was neither seen signalled nor
        // reset.
        device->markDeviceLost();
        return false;
    }
    // Vulkan requires an unsignalled fence at submission, so it is reset here, before the flag is
    // cleared.
    vkResetFences(device->vk, 1, &vulkanFence->vk);
    vulkanFence->pending.store(false);
    return true;
}

// Each list has a pool of its own. Vulkan requires access to a pool to be serialized, so separate
// lists can be recorded on separate threads without sharing a lock.
VulkanCommandList::VulkanCommandList(VulkanCommandQueue* queue) : commandQueue(queue) {
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Allows the buffer to be reset individually, which begin() does on every recording.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // Command buffers may only be submitted to queues of the family their pool was created for.
    poolInfo.queueFamilyIndex = queue->familyIndex;
    // Without a pool no buffer can be allocated, so the constructor stops here and the destructor
    // finds nothing to free.
    if (vulkanFailed(vkCreateCommandPool(device()->vk, &poolInfo, nullptr, &commandPool), "vkCreateCommandPool")) {
        commandPool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (vulkanFailed(vkAllocateCommandBuffers(device()->vk, &info, &vk), "vkAllocateCommandBuffers")) {
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandList::~VulkanCommandList() {
    // The buffer goes back before its pool is destroyed, as the call needs a live pool. Neither
    // may still be in use by the GPU.
    if (vk != VK_NULL_HANDLE) {
        vkFreeCommandBuffers(device()->vk, commandPool, 1, &vk);
    }
    if (commandPool != VK_NULL_HANDLE) {
        vkDestroyCommandPool(device()->vk, commandPool, nullptr);
    }
}

VulkanDevice* VulkanCommandList::device() const {
    return commandQueue->device;
}

void VulkanCommandList::begin() {
    // Vulkan forbids resetting a buffer whose submission is still executing, so the fence of the
    // previous submission must have been waited for first.
    vkResetCommandBuffer(vk, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // One recording serves one submission: the list must go through begin() and end() again before
    // it is executed another time.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vulkanFailed(vkBeginCommandBuffer(vk, &info), "vkBeginCommandBuffer");
    // Counters and held clears belong to a single recording. A clear left over from an earlier one
    // must not appear in the next pass.
    renderPassBeginCount = 0;
    clearCommandCount = 0;
    pendingClearMask = 0;
}

void VulkanCommandList::end() {
    // A command buffer cannot be ended inside a render pass. This call also issues clears that no
    // draw has followed.
    endActiveRenderPass();
    if (vulkanFailed(vkEndCommandBuffer(vk), "vkEndCommandBuffer")) {
        return;
    }
    // Bindings do not carry over to the next recording, so the framebuffer and the pipeline
    // layouts have to be set again after begin().
    targetFramebuffer = nullptr;
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeRaytracingPipelineLayout = nullptr;
}

void VulkanCommandList::checkActiveRenderPass() {
    // Can be called before every draw: it does nothing while a pass is open, and without a
    // framebuffer there is no pass to begin.
    if (activeRenderPass != VK_NULL_HANDLE || targetFramebuffer == nullptr) {
        return;
    }
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = targetFramebuffer->renderPass;
    info.framebuffer = targetFramebuffer->vk;
    // The render area is the whole framebuffer, which is why fillClearRects() clips rectangles to
    // the same size.
    info.renderArea.extent = {targetFramebuffer->width, targetFramebuffer->height};
    vkCmdBeginRenderPass(vk, &info, VK_SUBPASS_CONTENTS_INLINE);
    activeRenderPass = targetFramebuffer->renderPass;
    renderPassBeginCount++;
    // Held clears go in directly after the pass begins and so ahead of the draw or clear that
    // opened it.
    if (pendingClearMask != 0) {
        const VkClearRect whole{{{0, 0}, {targetFramebuffer->width, targetFramebuffer->height}}, 0, 1};
        for (std::uint32_t i = 0; i < MaxPendingClears; i++) {
            // Bit i stands for color attachment i. A mask of 5 clears attachments 0 and 2 and adds
            // 2 to clearCommandCount.
            if (pendingClearMask & (1u << i)) {
                VkClearAttachment attachment{};
                attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
                attachment.colorAttachment = i;
                attachment.clearValue = pendingClearValues[i];
                vkCmdClearAttachments(vk, 1, &attachment, 1, &whole);
                clearCommandCount++;
            }
        }
        // Emptied so that a pass begun later on the same framebuffer does not wipe what was drawn
        // in this one.
        pendingClearMask = 0;
    }
}

// Opens the pass on demand and reports whether one is active, so a caller can hold back commands
// that are only valid inside a pass.
bool VulkanCommandList::openBoundRenderPass() {
    if (targetFramebuffer == nullptr) {
        return false;
    }
    checkActiveRenderPass();
    return activeRenderPass != VK_NULL_HANDLE;
}

// Drops only the remembered layouts; the framebuffer and an open pass stay. Until a layout is set
// again, push constants and descriptor sets for that bind point are ignored.
void VulkanCommandList::forgetBindings() {
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeRaytracingPipelineLayout = nullptr;
}

void VulkanCommandList::endActiveRenderPass() {
    if (pendingClearMask != 0) {
        // Clears with nothing drawn after them still happen: the pass begins and ends at once.
        checkActiveRenderPass();
    }
    // With no pass open nothing is recorded, so copies and barriers can call this without checking
    // first.
    if (activeRenderPass != VK_NULL_HANDLE) {
        vkCmdEndRenderPass(vk);
        activeRenderPass = VK_NULL_HANDLE;
    }
}

void VulkanCommandList::barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                                 std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                 std::uint32_t textureBarriersCount) {
    // Tested before the pass is ended, so an empty call does not split a render pass in two.
    if (bufferBarriersCount == 0 && textureBarriersCount == 0) {
        return;
    }
    // Layout transitions and general barriers like these are recorded outside a render pass. The
    // next draw opens it again.
    endActiveRenderPass();
    const bool geometry = device()->capabilities.geometryShader;
    const bool raytracing = device()->capabilities.raytracing;
    thread_local std::vector<VkBufferMemoryBarrier> bufferList;
    thread_local std::vector<VkImageMemoryBarrier> imageList;
    bufferList.clear();
    imageList.clear();
    // Keeps the source mask from being zero when no resource has recorded stages yet, as Vulkan
    // requires a stage on both sides of a barrier.
    VkPipelineStageFlags srcMask = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    // Covers all reads and writes on both sides, so barriers need no tracking of the exact access;
    // only stages and layouts are tracked.
    const VkAccessFlags access = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    for (std::uint32_t i = 0; i < bufferBarriersCount; i++) {
        auto* buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer);
        if (buffer == nullptr) {
            continue;
        }
        VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->vk;
        barrier.offset = 0;
        barrier.size = buffer->desc.size;
        bufferList.push_back(barrier);
        // The stages of the last use must be read before they are overwritten. For a buffer last
        // used by COPY and now passed with COMPUTE, the source gets the transfer and host stages,
        // and the buffer then remembers COMPUTE.
        srcMask |= barrierStageMask(buffer->barrierStages, geometry, raytracing);
        buffer->barrierStages = stages;
    }
    for (std::uint32_t i = 0; i < textureBarriersCount; i++) {
        auto* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        if (texture == nullptr) {
            continue;
        }
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        // The old layout is the one tracked on the texture, not given by the caller. Tracking
        // advances while recording, so lists that touch the same texture must be submitted in the
        // order they were recorded.
        barrier.oldLayout = toImageLayout(texture->textureLayout);
        barrier.newLayout = toImageLayout(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->vk;
        // Covers all mips and array layers, because a texture tracks a single layout for all of
        // them. A partial transition would make that value wrong for the rest.
        barrier.subresourceRange = {barrierAspect(texture->desc), 0, texture->desc.mipLevels, 0,
                                    texture->desc.arraySize};
        imageList.push_back(barrier);
        srcMask |= barrierStageMask(texture->barrierStages, geometry, raytracing);
        // Later copies on this texture pass the tracked layout to Vulkan, so it has to match the
        // barrier just queued.
        texture->textureLayout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }
    // All resources share one call and one destination mask. The bottom-of-pipe bit keeps that
    // mask nonzero when stages maps to nothing.
    const VkPipelineStageFlags dstMask =
        VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | barrierStageMask(stages, geometry, raytracing);
    vkCmdPipelineBarrier(vk, srcMask, dstMask, 0, 0, nullptr, static_cast<std::uint32_t>(bufferList.size()),
                         bufferList.data(), static_cast<std::uint32_t>(imageList.size()), imageList.data());
}

void VulkanCommandList::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    vkCmdDispatch(vk, x, y, z);
}

void VulkanCommandList::traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                  RenderBufferReference table, const RenderShaderBindingGroupsInfo& groups) {
    const auto* buffer = static_cast<const VulkanBuffer*>(table.ref);
    // Widened to 64 bits because the group offsets below are added to a full device address.
    const std::uint64_t base = (buffer ? buffer->getDeviceAddress() : 0) + table.offset;
    const auto region = [&](const RenderShaderBindingGroupInfo& group, bool rayGen) {
        VkStridedDeviceAddressRegionKHR r{};
        // An empty group gets address 0. Otherwise the start index selects a record: with a base
        // of 65536, an offset of 256, a start index of 2 and a stride of 64, the address is 65920.
        r.deviceAddress = group.size == 0 ? 0 : base + group.offset + std::uint64_t(group.startIndex) * group.stride;
        r.stride = group.stride;
        // Vulkan requires the size of the ray generation region to equal its stride, as exactly
        // one such record is used per trace.
        r.size = rayGen ? group.stride : group.size;
        return r;
    };
    const auto rayGen = region(groups.rayGen, true);
    const auto miss = region(groups.miss, false);
    const auto hit = region(groups.hitGroup, false);
    const auto callable = region(groups.callable, false);
    vkCmdTraceRaysKHR(vk, &rayGen, &miss, &hit, &callable, width, height, depth);
}

void VulkanCommandList::drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) {
    // The first draw after setFramebuffer() begins the pass here, along with any held clears;
    // later draws find it open.
    checkActiveRenderPass();
    vkCmdDraw(vk, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                             std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                             std::uint32_t startInstanceLocation) {
    // Indexed draws open the pass in the same lazy way.
    checkActiveRenderPass();
    vkCmdDrawIndexed(vk, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                     startInstanceLocation);
}

void VulkanCommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    if (vulkanPipeline == nullptr) {
        return;
    }
    // The pipeline's own type selects the bind point. Binding a pipeline does not change the
    // remembered layouts, which have setters of their own.
    switch (vulkanPipeline->type) {
    case VulkanPipeline::Type::Compute:
        vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline->vk);
        break;
    case VulkanPipeline::Type::Graphics:
        vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline->vk);
        break;
    case VulkanPipeline::Type::Raytracing:
        vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, vulkanPipeline->vk);
        break;
    default: break;
    }
}

void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* layout) {
    // Records no command. The raw pointer is used by later push constant and descriptor set calls,
    // so the layout must be set before them and stay alive until the last of them.
    activeComputePipelineLayout = static_cast<const VulkanPipelineLayout*>(layout);
}
void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* layout) {
    activeGraphicsPipelineLayout = static_cast<const VulkanPipelineLayout*>(layout);
}
void VulkanCommandList::setRaytracingPipelineLayout(const RenderPipelineLayout* layout) {
    activeRaytracingPipelineLayout = static_cast<const VulkanPipelineLayout*>(layout);
}

void VulkanCommandList::pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages,
                                      std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                      std::uint32_t size) {
    // Without a layout, or with an index past its ranges, the call is ignored.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) {
        return;
    }
    const VkPushConstantRange& range = layout->pushConstantRanges[rangeIndex];
    // A size of zero stands for the full size of the range.
    if (size == 0) {
        size = range.size;
    }
    // The offset is relative to the range: for a range at byte 16, an offset of 4 with a size of 8
    // writes bytes 20 to 27. The stage mask is narrowed to stages that belong to the bind point.
    vkCmdPushConstants(vk, layout->vk, range.stageFlags & bindPointStages, range.offset + offset, size, data);
}

void VulkanCommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                std::uint32_t size) {
    pushConstants(activeComputePipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, rangeIndex, data, offset, size);
}
void VulkanCommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                 std::uint32_t size) {
    pushConstants(activeGraphicsPipelineLayout,
                  VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT |
                      VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT | VK_SHADER_STAGE_GEOMETRY_BIT |
                      VK_SHADER_STAGE_FRAGMENT_BIT,
                  rangeIndex, data, offset, size);
}
void VulkanCommandList::setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                   std::uint32_t size) {
    pushConstants(activeRaytracingPipelineLayout,
                  VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR |
                      VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR | VK_SHADER_STAGE_MISS_BIT_KHR |
                      VK_SHADER_STAGE_INTERSECTION_BIT_KHR | VK_SHADER_STAGE_CALLABLE_BIT_KHR,
                  rangeIndex, data, offset, size);
}

void VulkanCommandList::bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                                          RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    // A set is bound against the layout remembered for its bind point, so a call made before the
    // matching layout setter has no effect.
    if (layout == nullptr || descriptorSet == nullptr) {
        return;
    }
    const VkDescriptorSet set = static_cast<VulkanDescriptorSet*>(descriptorSet)->vk;
    vkCmdBindDescriptorSets(vk, bindPoint, layout->vk, setIndex, 1, &set, 0, nullptr);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet* set, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, activeComputePipelineLayout, set, setIndex);
}
void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* set, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, activeGraphicsPipelineLayout, set, setIndex);
}
void VulkanCommandList::setRaytracingDescriptorSet(RenderDescriptorSet* set, std::uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, activeRaytracingPipelineLayout, set, setIndex);
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    if (view == nullptr) {
        return;
    }
    // 8-bit indices depend on a device extension. Refusing the view leaves the previously bound
    // index buffer in place.
    if (view->format == RenderFormat::R8_UINT && !device()->indexTypeUint8Supported) {
        std::fprintf(stderr, "R8_UINT index buffers need VK_EXT_index_type_uint8, which the device lacks.\n");
        return;
    }
    const auto* buffer = static_cast<const VulkanBuffer*>(view->buffer.ref);
    vkCmdBindIndexBuffer(vk, buffer ? buffer->vk : VK_NULL_HANDLE, view->buffer.offset, toIndexType(view->format));
}

// The input slots are unused and so unnamed: only buffers and offsets are bound here, and no
// stride is passed to Vulkan.
void VulkanCommandList::setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                         std::uint32_t viewCount, const RenderInputSlot*) {
    if (views == nullptr || viewCount == 0) {
        return;
    }
    thread_local std::vector<VkBuffer> handles;
    thread_local std::vector<VkDeviceSize> offsets;
    handles.clear();
    offsets.clear();
    for (std::uint32_t i = 0; i < viewCount; i++) {
        const auto* buffer = static_cast<const VulkanBuffer*>(views[i].buffer.ref);
        VkBuffer handle = VK_NULL_HANDLE;
        if (buffer != nullptr) {
            handle = buffer->vk;
        } else if (!device()->nullDescriptorSupported && device()->nullBuffer) {
            // Vulkan accepts a null vertex buffer only with the null descriptor feature. Elsewhere
            // the device's null buffer fills the slot, if there is one.
            handle = static_cast<const VulkanBuffer*>(device()->nullBuffer.get())->vk;
        }
        handles.push_back(handle);
        offsets.push_back(views[i].buffer.offset);
    }
    // The handle and offset lists hold one entry per view, including views without a buffer, so
    // that slot numbers stay aligned.
    vkCmdBindVertexBuffers(vk, startSlot, viewCount, handles.data(), offsets.data());
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, std::uint32_t count) {
    // The casts below reinterpret the caller's array as VkViewport, which also relies on both
    // types having the same fields in the same order. The assertion checks only the size.
    static_assert(sizeof(RenderViewport) == sizeof(VkViewport));
    if (count <= 1) {
        vkCmdSetViewport(vk, 0, 1, reinterpret_cast<const VkViewport*>(viewports));
        return;
    }
    thread_local std::vector<VkViewport> list;
    list.assign(reinterpret_cast<const VkViewport*>(viewports), reinterpret_cast<const VkViewport*>(viewports) + count);
    vkCmdSetViewport(vk, 0, count, list.data());
}

void VulkanCommandList::setScissors(const RenderRect* rects, std::uint32_t count) {
    // Converts edges to an offset and an extent: left 10 and right 110 give x 10 and width 100.
    // The right edge must not lie left of the left one, or the unsigned width wraps.
    const auto toScissor = [](const RenderRect& r) {
        return VkRect2D{{r.left, r.top},
                        {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)}};
    };
    if (count <= 1) {
        const VkRect2D scissor = toScissor(rects[0]);
        vkCmdSetScissor(vk, 0, 1, &scissor);
        return;
    }
    thread_local std::vector<VkRect2D> list;
    list.clear();
    for (std::uint32_t i = 0; i < count; i++) {
        list.push_back(toScissor(rects[i]));
    }
    vkCmdSetScissor(vk, 0, count, list.data());
}

void VulkanCommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    // Must come before the new target is stored, since clears still held belong to the old
    // framebuffer and are issued in its pass.
    endActiveRenderPass();
    targetFramebuffer = static_cast<const VulkanFramebuffer*>(framebuffer);
}

void VulkanCommandList::setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    vkCmdSetDepthBias(vk, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

namespace {
// The clear rectangles clipped to the framebuffer, which is also the render area of its pass;
// rectangles left empty are dropped, so the list may end up empty.
void fillClearRects(std::vector<VkClearRect>& list, const VulkanFramebuffer* framebuffer, const RenderRect* rects,
                    std::uint32_t count) {
    list.clear();
    // No rectangles means the whole framebuffer, not nothing. An empty list therefore arises only
    // when every given rectangle was clipped away.
    if (count == 0) {
        list.push_back({{{0, 0}, {framebuffer->width, framebuffer->height}}, 0, 1});
        return;
    }
    // Rectangle edges are signed and framebuffer sizes unsigned, so both are widened to one signed
    // type in which negative edges compare correctly.
    const std::int64_t width = framebuffer->width;
    const std::int64_t height = framebuffer->height;
    for (std::uint32_t i = 0; i < count; i++) {
        const RenderRect& r = rects[i];
        const std::int64_t left = std::clamp<std::int64_t>(r.left, 0, width);
        const std::int64_t top = std::clamp<std::int64_t>(r.top, 0, height);
        const std::int64_t right = std::clamp<std::int64_t>(r.right, 0, width);
        const std::int64_t bottom = std::clamp<std::int64_t>(r.bottom, 0, height);
        // On a framebuffer 1920 wide, edges -10 and 50 become 0 and 50 and are kept, while 2000
        // and 2100 both become 1920 and are dropped.
        if (right <= left || bottom <= top) {
            continue;
        }
        list.push_back({{{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)},
                         {static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)}},
                        0,
                        1});
    }
}

// Whether one of the (clipped) rectangles is the whole framebuffer.
bool coversFramebuffer(const std::vector<VkClearRect>& list, const VulkanFramebuffer* framebuffer) {
    // One rectangle has to cover everything by itself. Two halves that together fill the
    // framebuffer do not count, and their clear is recorded at once.
    return std::any_of(list.begin(), list.end(), [&](const VkClearRect& r) {
        return r.rect.offset.x == 0 && r.rect.offset.y == 0 && r.rect.extent.width == framebuffer->width &&
               r.rect.extent.height == framebuffer->height;
    });
}
} // namespace

void VulkanCommandList::clearColor(std::uint32_t attachmentIndex, RenderColor color, const RenderRect* clearRects,
                                   std::uint32_t clearRectsCount) {
    if (targetFramebuffer == nullptr) {
        return;
    }
    thread_local std::vector<VkClearRect> rects;
    fillClearRects(rects, targetFramebuffer, clearRects, clearRectsCount);
    // Vulkan does not accept a clear with zero rectangles, and there is no pixel to change anyway.
    if (rects.empty()) {
        return;
    }
    VkClearValue value{};
    value.color = {{color.r, color.g, color.b, color.a}};
    // Holding is only possible while no pass is open and when the attachment exists and has a slot
    // in the mask. Once something was drawn in the open pass, the clear has to take its place in
    // the command order.
    if (activeRenderPass == VK_NULL_HANDLE && attachmentIndex < MaxPendingClears &&
        attachmentIndex < targetFramebuffer->colorAttachments.size() && coversFramebuffer(rects, targetFramebuffer)) {
        // Nothing drawn yet and every pixel cleared: held until the pass begins, where it replaces
        // any earlier whole clear of the attachment.
        pendingClearMask |= 1u << attachmentIndex;
        pendingClearValues[attachmentIndex] = value;
        return;
    }
    // Opening the pass issues held clears first, so a partial clear lands on top of an earlier
    // whole one, as the calls were made.
    checkActiveRenderPass();
    VkClearAttachment attachment{};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue = value;
    vkCmdClearAttachments(vk, 1, &attachment, static_cast<std::uint32_t>(rects.size()), rects.data());
    clearCommandCount++;
}

// Depth and stencil clears are not held: each one opens the pass at once. Color clears that follow
// are then recorded directly, because a pass is already active.
void VulkanCommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                                   const RenderRect* clearRects, std::uint32_t clearRectsCount) {
    if (targetFramebuffer == nullptr) {
        return;
    }
    thread_local std::vector<VkClearRect> rects;
    fillClearRects(rects, targetFramebuffer, clearRects, clearRectsCount);
    if (rects.empty()) {
        return;
    }
    checkActiveRenderPass();
    VkClearAttachment attachment{};
    // The aspects are chosen separately, so depth can be cleared while stencil keeps its contents,
    // and the other way round.
    if (clearDepth)
        attachment.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if (clearStencil)
        attachment.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    vkCmdClearAttachments(vk, 1, &attachment, static_cast<std::uint32_t>(rects.size()), rects.data());
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dst, RenderBufferReference src, std::uint64_t size) {
    // Vulkan does not allow copies inside a render pass, so every copy and resolve method here
    // ends it first.
    endActiveRenderPass();
    const auto* dstBuffer = static_cast<const VulkanBuffer*>(dst.ref);
    const auto* srcBuffer = static_cast<const VulkanBuffer*>(src.ref);
    if (dstBuffer == nullptr || srcBuffer == nullptr) {
        return;
    }
    const VkBufferCopy region{src.offset, dst.offset, size};
    vkCmdCopyBuffer(vk, srcBuffer->vk, dstBuffer->vk, 1, &region);
}

namespace {
// The buffer side of a footprint copy, or false when the footprint leaves the buffer.
bool footprintRegion(const RenderTextureCopyLocation& footprintLocation, const VulkanTexture* texture,
                     VkBufferImageCopy& region) {
    const RenderTexturePlacedFootprint& footprint = footprintLocation.placedFootprint;
    const auto* buffer = static_cast<const VulkanBuffer*>(footprintLocation.buffer);
    const bool blocks = RenderFormatIsBlockCompressed(texture->desc.format);
    region.bufferOffset = footprint.offset;
    // Compressed formats store blocks of 4 by 4 texels, and Vulkan wants these lengths in texels
    // but as whole blocks. A row width of 30 becomes 32.
    region.bufferRowLength = blocks ? static_cast<std::uint32_t>(alignUp(footprint.rowWidth, 4)) : footprint.rowWidth;
    region.bufferImageHeight = blocks ? static_cast<std::uint32_t>(alignUp(footprint.height, 4)) : footprint.height;
    // Bytes the copy reaches in the buffer, so a bad footprint is refused instead of read or written past the end.
    const std::uint64_t rowBytes =
        blocks ? std::uint64_t(RenderFormatSize(texture->desc.format)) * (region.bufferRowLength / 4)
               : std::uint64_t(RenderFormatSize(texture->desc.format)) * region.bufferRowLength;
    // Rows of blocks for compressed formats and rows of texels otherwise.
    const std::uint64_t rows = blocks ? region.bufferImageHeight / 4 : region.bufferImageHeight;
    // Counts every row at full length. A BC1 footprint of 64 by 64 has 16 rows of 16 blocks at 8
    // bytes, so it needs 2048 bytes beyond its offset. A depth of 0 is counted as 1.
    const std::uint64_t needed = footprint.offset + rowBytes * rows * std::max(footprint.depth, 1u);
    // The null test has to come first, as the last test reads the buffer's size. A row shorter
    // than the copied width would make rows overlap.
    if (buffer == nullptr || footprint.rowWidth < footprint.width || needed > buffer->desc.size) {
        std::fprintf(stderr, "copyTextureRegion: the footprint does not fit its buffer.\n");
        return false;
    }
    return true;
}
} // namespace

// The two location types select one of three paths: buffer to texture, texture to buffer, and
// texture to texture for the remaining combinations. Each copies one mip level of one array layer,
// in the layout the texture currently tracks, so a barrier into a copy layout must come first.
void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src,
                                          std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                                          const RenderBox* srcBox) {
    endActiveRenderPass();
    if (dst.type == RenderTextureCopyType::SUBRESOURCE && src.type == RenderTextureCopyType::PLACED_FOOTPRINT) {
        const auto* texture = static_cast<const VulkanTexture*>(dst.texture);
        VkBufferImageCopy region{};
        // The helper also rejects a null buffer, so the buffer can be dereferenced below.
        if (texture == nullptr || !footprintRegion(src, texture, region)) {
            return;
        }
        region.imageSubresource = {barrierAspect(texture->desc), dst.subresource.index, dst.subresource.arrayIndex, 1};
        region.imageOffset = {static_cast<std::int32_t>(dstX), static_cast<std::int32_t>(dstY),
                              static_cast<std::int32_t>(dstZ)};
        // On this path the footprint alone gives the size of the region, and srcBox is not
        // consulted.
        region.imageExtent = {src.placedFootprint.width, src.placedFootprint.height, src.placedFootprint.depth};
        vkCmdCopyBufferToImage(vk, static_cast<const VulkanBuffer*>(src.buffer)->vk, texture->vk,
                               toImageLayout(texture->textureLayout), 1, &region);
        return;
    }
    if (dst.type == RenderTextureCopyType::PLACED_FOOTPRINT && src.type == RenderTextureCopyType::SUBRESOURCE) {
        // Texture to buffer: the footprint describes where the texels land; the box picks the source region.
        const auto* texture = static_cast<const VulkanTexture*>(src.texture);
        VkBufferImageCopy region{};
        if (texture == nullptr || !footprintRegion(dst, texture, region)) {
            return;
        }
        region.imageSubresource = {barrierAspect(texture->desc), src.subresource.index, src.subresource.arrayIndex, 1};
        // Without a box the copy starts at the texture's origin and takes its size from the
        // footprint.
        if (srcBox != nullptr) {
            region.imageOffset = {static_cast<std::int32_t>(srcBox->left), static_cast<std::int32_t>(srcBox->top),
                                  static_cast<std::int32_t>(srcBox->front)};
            region.imageExtent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top,
                                  srcBox->back - srcBox->front};
        } else {
            region.imageExtent = {dst.placedFootprint.width, dst.placedFootprint.height, dst.placedFootprint.depth};
        }
        vkCmdCopyImageToBuffer(vk, texture->vk, toImageLayout(texture->textureLayout),
                               static_cast<const VulkanBuffer*>(dst.buffer)->vk, 1, &region);
        return;
    }
    const auto* dstTexture = static_cast<const VulkanTexture*>(dst.texture);
    const auto* srcTexture = static_cast<const VulkanTexture*>(src.texture);
    if (dstTexture == nullptr || srcTexture == nullptr) {
        return;
    }
    VkImageCopy region{};
    region.srcSubresource = {barrierAspect(srcTexture->desc), src.subresource.index, src.subresource.arrayIndex, 1};
    region.dstSubresource = {barrierAspect(dstTexture->desc), dst.subresource.index, dst.subresource.arrayIndex, 1};
    region.dstOffset = {static_cast<std::int32_t>(dstX), static_cast<std::int32_t>(dstY),
                        static_cast<std::int32_t>(dstZ)};
    if (srcBox != nullptr) {
        region.srcOffset = {static_cast<std::int32_t>(srcBox->left), static_cast<std::int32_t>(srcBox->top),
                            static_cast<std::int32_t>(srcBox->front)};
        region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
    } else {
        // The subresource index is used as the mip level, and each level halves the size but never
        // drops below 1. For a width of 100, mip 3 gives 12 and mip 7 gives 1 instead of 0.
        const std::uint32_t mip = src.subresource.index;
        region.extent = {std::max(srcTexture->desc.width >> mip, 1u), std::max(srcTexture->desc.height >> mip, 1u),
                         std::max(srcTexture->desc.depth >> mip, 1u)};
    }
    vkCmdCopyImage(vk, srcTexture->vk, toImageLayout(srcTexture->textureLayout), dstTexture->vk,
                   toImageLayout(dstTexture->textureLayout), 1, &region);
}

void VulkanCommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    endActiveRenderPass();
    const auto* dst = static_cast<const VulkanBuffer*>(dstBuffer);
    const auto* src = static_cast<const VulkanBuffer*>(srcBuffer);
    if (dst == nullptr || src == nullptr) {
        return;
    }
    // The whole destination, bounded by the source so a smaller source is never read past its end.
    const VkBufferCopy region{0, 0, std::min(dst->desc.size, src->desc.size)};
    vkCmdCopyBuffer(vk, src->vk, dst->vk, 1, &region);
}

void VulkanCommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    endActiveRenderPass();
    const auto* dst = static_cast<const VulkanTexture*>(dstTexture);
    const auto* src = static_cast<const VulkanTexture*>(srcTexture);
    if (dst == nullptr || src == nullptr) {
        return;
    }
    thread_local std::vector<VkImageCopy> regions;
    regions.clear();
    // One region per destination mip, for the first array layer. Sizes come from the destination,
    // so the source must have at least as many mips and be no smaller.
    for (std::uint32_t i = 0; i < dst->desc.mipLevels; i++) {
        VkImageCopy region{};
        region.srcSubresource = {barrierAspect(src->desc), i, 0, 1};
        region.dstSubresource = {barrierAspect(dst->desc), i, 0, 1};
        region.extent = {std::max(dst->desc.width >> i, 1u), std::max(dst->desc.height >> i, 1u),
                         std::max(dst->desc.depth >> i, 1u)};
        regions.push_back(region);
    }
    vkCmdCopyImage(vk, src->vk, toImageLayout(src->textureLayout), dst->vk, toImageLayout(dst->textureLayout),
                   static_cast<std::uint32_t>(regions.size()), regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    // A null rectangle stands for the whole texture, so this shares the path of the region
    // version.
    resolveTextureRegion(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                             const RenderTexture* srcTexture, const RenderRect* srcRect,
                                             RenderResolveMode) {
    endActiveRenderPass();
    const auto* dst = static_cast<const VulkanTexture*>(dstTexture);
    const auto* src = static_cast<const VulkanTexture*>(srcTexture);
    if (dst == nullptr || src == nullptr) {
        return;
    }
    thread_local std::vector<VkImageResolve> regions;
    regions.clear();
    for (std::uint32_t i = 0; i < dst->desc.mipLevels; i++) {
        VkImageResolve region{};
        region.srcSubresource = {barrierAspect(src->desc), i, 0, 1};
        region.dstSubresource = {barrierAspect(dst->desc), i, 0, 1};
        region.dstOffset = {static_cast<std::int32_t>(dstX), static_cast<std::int32_t>(dstY), 0};
        // The rectangle's edges become an offset and an extent: left 8 and right 40 resolve 32
        // columns from x 8. Without one, the extent is that of the destination.
        if (srcRect != nullptr) {
            region.srcOffset = {srcRect->left, srcRect->top, 0};
            region.extent = {static_cast<std::uint32_t>(srcRect->right - srcRect->left),
                             static_cast<std::uint32_t>(srcRect->bottom - srcRect->top), dst->desc.depth};
        } else {
            region.extent = {dst->desc.width, dst->desc.height, dst->desc.depth};
        }
        regions.push_back(region);
    }
    vkCmdResolveImage(vk, src->vk, toImageLayout(src->textureLayout), dst->vk, toImageLayout(dst->textureLayout),
                      static_cast<std::uint32_t>(regions.size()), regions.data());
}

namespace {
// With neither preference set, the flags stay 0 and the trade-off is left to the driver.
VkBuildAccelerationStructureFlagsKHR buildFlags(bool preferFastBuild, bool preferFastTrace) {
    VkBuildAccelerationStructureFlagsKHR flags = 0;
    if (preferFastBuild)
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    if (preferFastTrace)
        flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    return flags;
}
// A reference without a buffer yields 0 instead of a bare offset, which would look like a real
// address.
std::uint64_t referenceAddress(RenderBufferReference reference) {
    const auto* buffer = static_cast<const VulkanBuffer*>(reference.ref);
    return buffer ? buffer->getDeviceAddress() + reference.offset : 0;
}
} // namespace

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer,
                                           const RenderBottomLevelASBuildInfo& buildInfo) {
    const auto* dst = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    // buildData is read below as an array of Vulkan geometry structures, one per mesh, so it must
    // hold at least meshCount of them. A shorter one is ignored, as is a build without meshes.
    if (dst == nullptr || buildInfo.meshCount == 0 ||
        buildInfo.buildData.size() < buildInfo.meshCount * sizeof(VkAccelerationStructureGeometryKHR)) {
        return;
    }
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = buildFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    // Builds from scratch instead of updating an existing structure, so no source structure is
    // given.
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = dst->vk;
    info.geometryCount = buildInfo.meshCount;
    info.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    info.scratchData.deviceAddress = referenceAddress(scratchBuffer);
    // One range per mesh with that mesh's primitive count.
    thread_local std::vector<VkAccelerationStructureBuildRangeInfoKHR> ranges;
    // Zeroing each entry also resets its offsets, which the list would otherwise keep from an
    // earlier build on this thread.
    ranges.assign(buildInfo.meshCount, {});
    for (std::uint32_t i = 0; i < buildInfo.meshCount; i++) {
        // Meshes beyond the end of the per-mesh list fall back to the shared count. With 3 meshes
        // and 2 listed counts, the third uses primitiveCount.
        ranges[i].primitiveCount =
            i < buildInfo.meshPrimitiveCounts.size() ? buildInfo.meshPrimitiveCounts[i] : buildInfo.primitiveCount;
    }
    // Vulkan takes one pointer to a range array for each structure being built, hence the pointer
    // to a pointer. The arrays are read while the command is recorded, so they need not outlive
    // the call.
    const VkAccelerationStructureBuildRangeInfoKHR* rangePointer = ranges.data();
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &rangePointer);
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                        RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                        const RenderTopLevelASBuildInfo& buildInfo) {
    const auto* dst = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    if (dst == nullptr) {
        return;
    }
    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    // The instances buffer holds the instance records themselves, one after another, and not a
    // list of addresses to them.
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = referenceAddress(instancesBuffer);
    VkAccelerationStructureBuildGeometryInfoKHR info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.flags = buildFlags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = dst->vk;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = referenceAddress(scratchBuffer);
    VkAccelerationStructureBuildRangeInfoKHR range{};
    // A top-level structure has one geometry of instances, so its single range counts instances
    // where the bottom level counts primitives.
    range.primitiveCount = buildInfo.instanceCount;
    const VkAccelerationStructureBuildRangeInfoKHR* rangePointer = &range;
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &rangePointer);
}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t first, std::uint32_t count) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (pool != nullptr) {
        // Vulkan requires a query to be reset before it is written again, and the reset must be
        // recorded outside a render pass.
        vkCmdResetQueryPool(vk, pool->vk, first, count);
    }
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) {
    const auto* pool = static_cast<const VulkanQueryPool*>(queryPool);
    if (pool != nullptr) {
        // Without pending clears no pass is opened, so a timestamp on its own does not start one.
        if (pendingClearMask != 0) {
            // The timestamp counts the clears recorded before it.
            checkActiveRenderPass();
        }
        // Written at the bottom of the pipe, so the time is taken once all previously recorded
        // commands have finished.
        vkCmdWriteTimestamp(vk, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool->vk, queryIndex);
    }
}

} // namespace facet

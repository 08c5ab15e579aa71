// Vulkan command queues, command lists, fences and semaphores.
#pragma once

#include "vulkan_common.h"

#include <array>
#include <atomic>
#include <set>

namespace facet {

// Puts Vulkan fences, semaphores, queues and command buffers behind the render interface's command
// classes. A queue creates command lists and swap chains, then submits recorded lists along with
// the semaphores and fence that order the work. A list carries state from call to call: the bound
// framebuffer, one layout per bind point, the open render pass and the colour clears waiting for
// it, so the order of calls matters. Lists point to their queue and queues to their device through
// raw pointers, so the objects pointed to have to outlive their users.
class VulkanDevice;
class VulkanFramebuffer;
class VulkanPipelineLayout;
class VulkanSwapChain;
struct VulkanQueue;

// Pipeline stages that a set of RenderBarrierStage bits stands for on this device.
VkPipelineStageFlags barrierStageMask(std::uint32_t stages, bool geometryShader, bool raytracing);

// The atomic flag can be read and written from several threads without a data race, and it also
// makes the class non-copyable, so two objects cannot end up holding one handle by copying.
class VulkanCommandFence : public RenderCommandFence {
public:
    explicit VulkanCommandFence(VulkanDevice* device);
    ~VulkanCommandFence() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkFence vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    // Set by a submission that will signal the fence, cleared by the wait that resets it.
    std::atomic<bool> pending{false};
};

// Unlike the fence, it keeps no record of an outstanding signal, so callers have to match waits
// with signals themselves.
class VulkanCommandSemaphore : public RenderCommandSemaphore {
public:
    explicit VulkanCommandSemaphore(VulkanDevice* device);
    ~VulkanCommandSemaphore() override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkSemaphore vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
};

class VulkanCommandQueue : public RenderCommandQueue {
public:
    VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type);
    ~VulkanCommandQueue() override;
    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    // Lists have to be ended first, because Vulkan accepts only finished command buffers for
    // submission. The lists are const but the fence is not, since a submission changes its pending
    // flag.
    void executeCommandLists(const RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, std::uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    // Pairs with one submission: the wait resets the fence, which lets a later executeCommandLists
    // signal it again.
    bool waitForCommandFence(RenderCommandFence* fence) override;
    bool isValid() const override;

    VulkanQueue* queue = nullptr;
    VulkanDevice* device = nullptr;
    // Zero is a valid family and queue index, so these defaults cannot tell whether a queue was
    // assigned; a null queue pointer can.
    std::uint32_t familyIndex = 0;
    std::uint32_t queueIndex = 0;
    // Keyed by address, so adding a swap chain twice keeps one entry. The set does not own its
    // entries, and one left in after its swap chain is destroyed would dangle.
    std::set<VulkanSwapChain*> swapChains;
    RenderCommandListType type = RenderCommandListType::UNKNOWN;
};

// Vulkan lets only one thread at a time use a command pool and its buffers, so a single list must
// not be recorded from two threads at once.
class VulkanCommandList : public RenderCommandList {
public:
    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;
    void begin() override;
    // A command buffer cannot be ended inside a render pass, so an open pass has to be closed
    // first. Clears still waiting need a pass before that point, or they never reach the image.
    void end() override;
    // Image layout changes cannot be made by a pipeline barrier inside a render pass, so they need
    // any open pass ended.
    void barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers, std::uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, std::uint32_t textureBarriersCount) override;
    // Not allowed inside a render pass. Vulkan counts workgroups, not pixels: with a local size of
    // 8 by 8, covering 1920 by 1080 takes 240 by 135 by 1.
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   RenderBufferReference shaderBindingTable, const RenderShaderBindingGroupsInfo& groups) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    // The base vertex is signed because Vulkan adds it to the fetched index: index 5 with base -2
    // reads vertex 3.
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    // Needed before compute push constants or descriptor sets, because Vulkan records both against
    // a layout.
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsRootDescriptor(RenderBufferReference bufferReference, std::uint32_t rootDescriptorIndex) override {}
    void setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                    std::uint32_t size) override;
    void setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const RenderRect* scissorRects, std::uint32_t count) override;
    // Waiting clears are stored by attachment number alone, so they have to be recorded before
    // another framebuffer takes over, or they would land on its images.
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                    std::uint32_t clearRectsCount) override;
    // The waiting mask covers colour attachments only, so depth and stencil clears are not held
    // back there.
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const RenderRect* clearRects, std::uint32_t clearRectsCount) override;
    // Vulkan forbids copy commands inside a render pass. A clear still waiting for the source
    // image also has to be recorded first, or the copy would read the old contents.
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                           std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                           const RenderBox* srcBox) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    // The scratch buffer has to stay alive and unshared until the GPU has finished the build, not
    // just until this call returns.
    void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                            RenderBufferReference scratchBuffer,
                            const RenderBottomLevelASBuildInfo& buildInfo) override;
    // The bottom-level structures that the instances refer to must be built first, with a barrier
    // between the two builds.
    void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                         RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                         const RenderTopLevelASBuildInfo& buildInfo) override;
    void discardTexture(const RenderTexture* texture) override {}
    // Queries must be reset before they are written again, and outside a render pass. First index
    // 4 with count 2 covers queries 4 and 5.
    void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                        std::uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) override;
    bool isValid() const override { return vk != VK_NULL_HANDLE; }

    VkCommandBuffer vk = VK_NULL_HANDLE;
    // Destroying a pool frees the command buffers allocated from it, so vk is unusable afterwards.
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VulkanCommandQueue* commandQueue = nullptr;
    const VulkanFramebuffer* targetFramebuffer = nullptr;
    // Separate pointers per bind point, so setting a compute layout does not displace the graphics
    // or ray tracing one.
    const VulkanPipelineLayout* activeComputePipelineLayout = nullptr;
    const VulkanPipelineLayout* activeGraphicsPipelineLayout = nullptr;
    const VulkanPipelineLayout* activeRaytracingPipelineLayout = nullptr;
    // Kept apart from targetFramebuffer because a framebuffer can be bound while no pass is open.
    VkRenderPass activeRenderPass = VK_NULL_HANDLE;
    // Render passes begun since the last begin(), for inspection.
    std::uint32_t renderPassBeginCount = 0;
    // Colour clear commands recorded since the last begin(), for inspection.
    std::uint32_t clearCommandCount = 0;
    // Whole-framebuffer colour clears recorded while no pass is open wait here, one bit per colour
    // attachment, and are recorded when the pass begins. A later whole clear of the same attachment
    // replaces the earlier one, so an image cleared twice before anything is drawn is filled once
    // (the software driver fills the whole image on the CPU for each clear).
    static constexpr std::uint32_t MaxPendingClears = 8;
    // Clearing attachment 0 to red, 2 to green and 0 to blue takes the mask from 1 to 5 and leaves
    // it at 5, with blue in slot 0.
    std::uint32_t pendingClearMask = 0;
    // A slot has meaning only while its mask bit is set; a zeroed slot looks the same as a clear
    // to transparent black.
    std::array<VkClearValue, MaxPendingClears> pendingClearValues{};

    // For recording outside the interface: opens the bound framebuffer's pass when none is open
    // (false without a bound framebuffer), and forgets the bound layouts afterwards.
    bool openBoundRenderPass();
    // Commands recorded straight into vk can change bindings without the layout pointers
    // following, so layouts have to be set again before further push constants or descriptor sets.
    void forgetBindings();

private:
    void checkActiveRenderPass();
    void endActiveRenderPass();
    // Vulkan requires the offset and size to be multiples of 4, and the stages to match those the
    // layout declares for the bytes.
    void pushConstants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages, std::uint32_t rangeIndex,
                       const void* data, std::uint32_t offset, std::uint32_t size);
    void bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                           RenderDescriptorSet* descriptorSet, std::uint32_t setIndex);
    // The list stores no device pointer of its own; commandQueue is its link to one.
    VulkanDevice* device() const;
};

} // namespace facet

// The abstract render objects: interface, device, queues, command lists, resources, views,
// samplers, shaders, layouts, pipelines, descriptor sets, swap chains, framebuffers and pools.
// Every creating call returns the sole owner of a new object; an object keeps plain pointers to
// what it was made from, which must outlive it. A failed API call prints one line and the object
// is still returned: isValid() tells whether it holds its API object. No call throws.
#pragma once

#include "facet/render_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace facet {

class RenderDevice;
class RenderCommandList;
class RenderCommandQueue;
class RenderSwapChain;
class RenderPipeline;
class RenderAccelerationStructure;

class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
    virtual bool isValid() const = 0;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
    virtual bool isValid() const = 0;
};

class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
    virtual bool isValid() const = 0;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    // Host pointer to the buffer's bytes (host-visible heaps), null on failure.
    virtual void* map(std::uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    virtual void unmap(std::uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual void setName(const std::string& name) = 0;
    // GPU address; needs the bufferDeviceAddress capability, else 0.
    virtual std::uint64_t getDeviceAddress() const = 0;
    virtual bool isValid() const = 0;
};

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
    virtual bool isValid() const = 0;
};

class RenderTexture {
public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    virtual void setName(const std::string& name) = 0;
    virtual bool isValid() const = 0;
};

class RenderSampler {
public:
    virtual ~RenderSampler() = default;
    virtual bool isValid() const = 0;
};

class RenderShader {
public:
    virtual ~RenderShader() = default;
    virtual bool isValid() const = 0;
};

class RenderPipelineLayout {
public:
    virtual ~RenderPipelineLayout() = default;
    virtual bool isValid() const = 0;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;
    virtual void setName(const std::string& name) const = 0;
    // Index of a named export of a ray-tracing pipeline; 0 for compute and graphics pipelines
    // and for names the pipeline does not know.
    virtual RenderPipelineProgram getProgram(const std::string& name) const = 0;
    virtual bool isValid() const = 0;
};

class RenderDescriptorSet {
public:
    virtual ~RenderDescriptorSet() = default;
    // Null objects leave the descriptor unchanged; an index outside the set is ignored.
    virtual void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize = 0,
                           const RenderBufferStructuredView* bufferStructuredView = nullptr,
                           const RenderBufferFormattedView* bufferFormattedView = nullptr) = 0;
    virtual void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                            RenderTextureLayout textureLayout, const RenderTextureView* textureView = nullptr) = 0;
    virtual void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
    virtual void setAccelerationStructure(std::uint32_t descriptorIndex,
                                          const RenderAccelerationStructure* accelerationStructure) = 0;
    virtual bool isValid() const = 0;
};

class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;
    virtual bool present(std::uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                         std::uint32_t waitSemaphoreCount) = 0;
    virtual void wait() = 0;
    // Rebuilds the images for the window's current size; false when the size is 0 or creation
    // failed, and then the swap chain is empty and a later resize may succeed.
    virtual bool resize() = 0;
    virtual bool needsResize() const = 0;
    virtual void setVsyncEnabled(bool vsyncEnabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual RenderTexture* getTexture(std::uint32_t textureIndex) = 0; // owned by the swap chain
    virtual std::uint32_t getTextureCount() const = 0;
    virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) = 0;
    virtual RenderWindow getWindow() const = 0;
    virtual bool isEmpty() const = 0;
    virtual std::uint32_t getRefreshRate() const = 0;
    virtual bool isValid() const = 0;
    // True once the window's surface was lost for good (it could not be made again): no resize
    // can succeed any more.
    virtual bool isSurfaceLost() const { return false; }
    // The queue it presents on (not owned); null when the back end does not say.
    virtual RenderCommandQueue* getCommandQueue() const { return nullptr; }
    // The format of its textures; UNKNOWN when the back end does not say.
    virtual RenderFormat getFormat() const { return RenderFormat::UNKNOWN; }
};

class RenderFramebuffer {
public:
    virtual ~RenderFramebuffer() = default;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual bool isValid() const = 0;
    // The texture of colour attachment `index` (not owned; callers may barrier it); null when there is
    // none or the back end does not say.
    virtual RenderTexture* getColorAttachment(std::uint32_t index) const { return nullptr; }
};

class RenderQueryPool {
public:
    virtual ~RenderQueryPool() = default;
    // Reads back every query and converts the timestamps to nanoseconds.
    virtual void queryResults() = 0;
    virtual const std::uint64_t* getResults() const = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual bool isValid() const = 0;
};

class RenderAccelerationStructure {
public:
    virtual ~RenderAccelerationStructure() = default;
    virtual bool isValid() const = 0;
};

class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                          std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                          std::uint32_t textureBarriersCount) = 0;
    virtual void dispatch(std::uint32_t threadGroupCountX, std::uint32_t threadGroupCountY,
                          std::uint32_t threadGroupCountZ) = 0;
    virtual void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                           RenderBufferReference shaderBindingTable,
                           const RenderShaderBindingGroupsInfo& shaderBindingGroupsInfo) = 0;
    virtual void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                               std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) = 0;
    virtual void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                                      std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                                      std::uint32_t startInstanceLocation) = 0;
    virtual void setPipeline(const RenderPipeline* pipeline) = 0;
    virtual void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset = 0,
                                         std::uint32_t size = 0) = 0;
    virtual void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset = 0,
                                          std::uint32_t size = 0) = 0;
    virtual void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setGraphicsRootDescriptor(RenderBufferReference bufferReference,
                                           std::uint32_t rootDescriptorIndex) = 0;
    virtual void setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset = 0,
                                            std::uint32_t size = 0) = 0;
    virtual void setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) = 0;
    virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
    virtual void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                                  const RenderInputSlot* inputSlots) = 0;
    virtual void setViewports(const RenderViewport* viewports, std::uint32_t count) = 0;
    virtual void setScissors(const RenderRect* scissorRects, std::uint32_t count) = 0;
    virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
    virtual void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;
    virtual void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue,
                            const RenderRect* clearRects = nullptr, std::uint32_t clearRectsCount = 0) = 0;
    virtual void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                            const RenderRect* clearRects = nullptr, std::uint32_t clearRectsCount = 0) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                  std::uint64_t size) = 0;
    // Buffer-to-texture, texture-to-buffer (PLACED_FOOTPRINT destination) or texture-to-texture.
    virtual void copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                   const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX = 0,
                                   std::uint32_t dstY = 0, std::uint32_t dstZ = 0,
                                   const RenderBox* srcBox = nullptr) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
    virtual void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                      const RenderTexture* srcTexture, const RenderRect* srcRect,
                                      RenderResolveMode resolveMode) = 0;
    virtual void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                    RenderBufferReference scratchBuffer,
                                    const RenderBottomLevelASBuildInfo& buildInfo) = 0;
    virtual void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                 RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                 const RenderTopLevelASBuildInfo& buildInfo) = 0;
    virtual void discardTexture(const RenderTexture* texture) = 0;
    virtual void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t queryFirstIndex,
                                std::uint32_t queryCount) = 0;
    virtual void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) = 0;
    virtual bool isValid() const = 0;
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) = 0;
    virtual void executeCommandLists(const RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                                     RenderCommandSemaphore* const* waitSemaphores = nullptr,
                                     std::uint32_t waitSemaphoreCount = 0,
                                     RenderCommandSemaphore* const* signalSemaphores = nullptr,
                                     std::uint32_t signalSemaphoreCount = 0,
                                     RenderCommandFence* signalFence = nullptr) = 0;
    // Blocks until the fence is signalled and makes it ready for the next submission; slow GPU work
    // is waited out, however long it takes. Returns false at once for a fence that no submission
    // will signal, and false when the device is lost (the device then reports it); in both cases
    // the fence is not reset.
    virtual bool waitForCommandFence(RenderCommandFence* fence) = 0;
    virtual bool isValid() const = 0;
};

class RenderPool {
public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual bool isValid() const = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
    virtual std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                                       RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline>
    createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                             const RenderPipeline* previousPipeline = nullptr) = 0;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc& desc) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) = 0;
    virtual void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                           const RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                           bool preferFastBuild = true, bool preferFastTrace = false) = 0;
    virtual void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance* instances,
                                        std::uint32_t instanceCount, bool preferFastBuild = true,
                                        bool preferFastTrace = false) = 0;
    // `descriptorSets` is read by Direct3D 12 only.
    virtual void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                           const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                           RenderDescriptorSet* const* descriptorSets = nullptr,
                                           std::uint32_t descriptorSetCount = 0) = 0;
    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    // RenderSampleCount bits usable with the format (depth formats use the depth limits).
    virtual std::uint32_t getSampleCountsSupported(RenderFormat format) const = 0;
    // True once the API reported the device lost (or a fence wait failed); nothing recovers it.
    // Any thread.
    virtual bool isDeviceLost() const = 0;
    virtual bool isValid() const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // The named adapter when it qualifies, else the best one; null when none could be made.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName = "") = 0;
    virtual const std::vector<std::string>& getDeviceNames() const = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
    virtual bool isValid() const = 0;
};

} // namespace facet

// The recording back end of the render interface, for tests without a GPU: an interface and a
// device whose objects write what is made, destroyed, bound, copied, drawn, submitted and waited
// for into one log, in order, and do nothing else. Buffers keep real bytes, so tests can read what
// was uploaded. A test sets what the device reports (description, capabilities, sample counts, a
// lost device) and the failures it needs (texture creation). A command list may also stand alone,
// recording into a log the test holds (or one of its own) inside another back end's worker, beside
// pipelines and framebuffers that stand alone too.
//
// Sections: records and the log; resources; command lists and queues; the device and interface.
// Nothing here is thread-safe: one thread records at a time.
#pragma once

#include "facet/render_interface.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace facet_testing {

class RecordingBuffer;
class RecordingTexture;
class RecordingPipeline;
class RecordingDevice;

// ---- Records and the log ------------------------------------------------------------------

struct BufferRecord {
    facet::RenderBufferDesc desc;
    RecordingBuffer* buffer = nullptr; // null once destroyed
};

struct TextureRecord {
    facet::RenderTextureDesc desc;
    RecordingTexture* texture = nullptr; // null once destroyed
};

struct PipelineRecord {
    facet::RenderGraphicsPipelineDesc desc; // its pointers are cleared; see input_elements and input_slots
    std::vector<facet::RenderInputElement> input_elements;
    std::vector<facet::RenderInputSlot> input_slots;
    RecordingPipeline* pipeline = nullptr; // null once destroyed
};

struct BarrierRecord {
    const facet::RenderTexture* texture = nullptr;
    facet::RenderTextureLayout layout = facet::RenderTextureLayout::UNKNOWN;
};

struct TextureCopyRecord {
    const facet::RenderTexture* destination = nullptr;
    const facet::RenderBuffer* source = nullptr; // null for a texture-to-texture copy
    facet::RenderTexturePlacedFootprint footprint;
    std::vector<std::uint8_t> staged; // the source buffer's bytes when the copy was recorded
};

// Push-constant bytes by offset, kept in place so that recording a draw allocates nothing: the
// first 128 bytes, which every Vulkan device takes.
class PushConstantBytes {
public:
    static constexpr std::size_t capacity = 128;
    // Writes `size` bytes at `offset`; what lies past the capacity is dropped.
    void write(std::size_t offset, const void* data, std::size_t size);
    std::size_t size() const { return used; } // one past the last byte written
    const std::uint8_t* data() const { return bytes; }

private:
    std::uint8_t bytes[capacity] = {};
    std::size_t used = 0;
};

// The state a draw saw when it was recorded.
struct DrawRecord {
    bool indexed = false;
    std::uint32_t count = 0; // indices or vertices
    const facet::RenderPipeline* pipeline = nullptr;
    const facet::RenderPipelineLayout* layout = nullptr;
    const facet::RenderDescriptorSet* sets[4] = {}; // graphics sets 0..3
    const facet::RenderFramebuffer* framebuffer = nullptr;
    facet::RenderIndexBufferView index_view;
    facet::RenderVertexBufferView vertex_view; // the first one
    facet::RenderViewport viewport;            // the first one
    facet::RenderRect scissor;                 // the first one
    PushConstantBytes push_constants;          // the graphics push constants
    std::uint64_t frame = 0;                   // RecordingLog::frame when recorded
};

// One call on a command list, queue or device, with the arguments tests look at.
struct RecordedCall {
    std::string_view name; // the method's name
    // The pipeline, pipeline layout, descriptor set, framebuffer, index view, vertex views, or the
    // first texture of a barrier.
    const void* object = nullptr;
    // Set index, clear attachment, push-constant size, view, viewport or scissor count, or the
    // stages of a barrier.
    std::uint32_t index = 0;
    // Draw counts (count, instances, first), thread groups, the first scissor (left, top, right,
    // bottom), the first four words of push constants, or a barrier's buffer count, texture count
    // and its first texture's layout.
    std::uint32_t values[4] = {};
    float color[4] = {};                  // a clear's colour; a depth clear's depth in color[0]
    std::vector<facet::RenderRect> rects; // a clear's rectangles; empty for the whole framebuffer
};

// Everything the objects of one device (or one stand-alone command list) did, in order.
struct RecordingLog {
    std::vector<BufferRecord> buffers;
    std::vector<TextureRecord> textures;
    std::vector<PipelineRecord> pipelines; // graphics pipelines
    std::vector<RecordedCall> calls;
    std::vector<BarrierRecord> barriers; // every texture barrier
    std::vector<TextureCopyRecord> texture_copies;
    std::vector<std::pair<const facet::RenderTexture*, const facet::RenderTexture*>> whole_copies; // (to, from)
    std::vector<DrawRecord> draws;
    std::uint64_t frame = 0; // a counter tests may bump to tag draws
    // Off: calls alone are recorded (no barrier, copy or draw records), for benchmarks that time
    // the code that records rather than the log.
    bool keep_records = true;

    // Forgets the recorded calls, barriers, copies and draws; the objects' records stay.
    void clear_commands();
    std::size_t count_calls(std::string_view name) const;
    // The names of the calls from `from` on.
    std::vector<std::string> names_from(std::size_t from = 0) const;
    std::size_t live_buffers() const;
    std::size_t live_textures() const;
    // The record of a live buffer, texture or pipeline; null when this log's device did not make it.
    const BufferRecord* find(const facet::RenderBuffer* buffer) const;
    const TextureRecord* find(const facet::RenderTexture* texture) const;
    const PipelineRecord* find(const facet::RenderPipeline* pipeline) const;
    bool alive(const facet::RenderBuffer* buffer) const { return find(buffer) != nullptr; }
    bool alive(const facet::RenderTexture* texture) const { return find(texture) != nullptr; }
};

// ---- Resources ----------------------------------------------------------------------------

class RecordingBuffer final : public facet::RenderBuffer {
public:
    RecordingBuffer(RecordingLog& log, std::size_t index, const facet::RenderBufferDesc& desc);
    ~RecordingBuffer() override;
    void* map(std::uint32_t, const facet::RenderRange*) override;
    void unmap(std::uint32_t, const facet::RenderRange*) override;
    std::unique_ptr<facet::RenderBufferFormattedView> createBufferFormattedView(facet::RenderFormat) override;
    void setName(const std::string&) override {}
    std::uint64_t getDeviceAddress() const override { return 0; }
    bool isValid() const override { return true; }

    std::vector<std::uint8_t> bytes; // desc.size bytes
    int map_count = 0;               // maps minus unmaps

private:
    RecordingLog& log;
    std::size_t index;
};

class RecordingTexture final : public facet::RenderTexture {
public:
    RecordingTexture(RecordingLog& log, std::size_t index) : log(log), index(index) {}
    ~RecordingTexture() override { log.textures[index].texture = nullptr; }
    std::unique_ptr<facet::RenderTextureView> createTextureView(const facet::RenderTextureViewDesc&) override;
    void setName(const std::string&) override {}
    bool isValid() const override { return true; }
    const facet::RenderTextureDesc& desc() const { return log.textures[index].desc; }

private:
    RecordingLog& log;
    std::size_t index;
};

// The textures (and their layouts) bound per descriptor index; other descriptors are ignored.
class RecordingDescriptorSet final : public facet::RenderDescriptorSet {
public:
    void setBuffer(std::uint32_t, const facet::RenderBuffer*, std::uint64_t, const facet::RenderBufferStructuredView*,
                   const facet::RenderBufferFormattedView*) override {}
    void setTexture(std::uint32_t index, const facet::RenderTexture* texture, facet::RenderTextureLayout layout,
                    const facet::RenderTextureView*) override {
        textures[index] = texture;
        layouts[index] = layout;
    }
    void setSampler(std::uint32_t, const facet::RenderSampler*) override {}
    void setAccelerationStructure(std::uint32_t, const facet::RenderAccelerationStructure*) override {}
    bool isValid() const override { return true; }

    std::vector<facet::RenderDescriptorRange> ranges; // of its description
    std::map<std::uint32_t, const facet::RenderTexture*> textures;
    std::map<std::uint32_t, facet::RenderTextureLayout> layouts;
};

// A graphics pipeline the device made (kept in the log), or one that stands alone.
class RecordingPipeline final : public facet::RenderPipeline {
public:
    RecordingPipeline() = default;
    RecordingPipeline(RecordingLog& log, std::size_t index) : log(&log), index(index) {}
    ~RecordingPipeline() override {
        if (log != nullptr)
            log->pipelines[index].pipeline = nullptr;
    }
    void setName(const std::string&) const override {}
    facet::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
    bool isValid() const override { return true; }

private:
    RecordingLog* log = nullptr;
    std::size_t index = 0;
};

class RecordingFramebuffer final : public facet::RenderFramebuffer {
public:
    explicit RecordingFramebuffer(std::uint32_t width = 0, std::uint32_t height = 0) : width(width), height(height) {}
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    bool isValid() const override { return true; }
    facet::RenderTexture* getColorAttachment(std::uint32_t index) const override {
        return index == 0 ? const_cast<facet::RenderTexture*>(colour) : nullptr;
    }

    std::uint32_t width;
    std::uint32_t height;
    const facet::RenderTexture* colour = nullptr; // the first colour attachment; null when none was given
};

// Signalled by the submission it was handed to, until a wait takes the signal.
class RecordingFence final : public facet::RenderCommandFence {
public:
    bool isValid() const override { return true; }
    bool signalled = false;
};

// ---- Command lists and queues -------------------------------------------------------------

// A command list that writes its calls into a log, with the bound graphics state kept for each draw.
class RecordingCommandList final : public facet::RenderCommandList {
public:
    // Records into `log`, which must outlive the list.
    explicit RecordingCommandList(RecordingLog& log) : log(log) {}
    // Records into a log of its own.
    RecordingCommandList() : own(std::make_unique<RecordingLog>()), log(*own) {}

    void begin() override;
    void end() override;
    void barriers(std::uint32_t stages, const facet::RenderBufferBarrier*, std::uint32_t bufferBarriersCount,
                  const facet::RenderTextureBarrier* textureBarriers, std::uint32_t textureBarriersCount) override;
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void traceRays(std::uint32_t, std::uint32_t, std::uint32_t, facet::RenderBufferReference,
                   const facet::RenderShaderBindingGroupsInfo&) override;
    void drawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                       std::uint32_t) override;
    void drawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount, std::uint32_t startIndex,
                              std::int32_t, std::uint32_t) override;
    void setPipeline(const facet::RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const facet::RenderPipelineLayout* layout) override;
    void setComputePushConstants(std::uint32_t, const void* data, std::uint32_t, std::uint32_t size) override;
    void setComputeDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) override;
    void setGraphicsPipelineLayout(const facet::RenderPipelineLayout* layout) override;
    void setGraphicsPushConstants(std::uint32_t, const void* data, std::uint32_t offset, std::uint32_t size) override;
    void setGraphicsDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) override;
    void setGraphicsRootDescriptor(facet::RenderBufferReference, std::uint32_t) override;
    void setRaytracingPipelineLayout(const facet::RenderPipelineLayout* layout) override;
    void setRaytracingPushConstants(std::uint32_t, const void* data, std::uint32_t, std::uint32_t size) override;
    void setRaytracingDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) override;
    void setIndexBuffer(const facet::RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t, const facet::RenderVertexBufferView* views, std::uint32_t count,
                          const facet::RenderInputSlot*) override;
    void setViewports(const facet::RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const facet::RenderRect* rects, std::uint32_t count) override;
    void setFramebuffer(const facet::RenderFramebuffer* framebuffer) override;
    void setDepthBias(float, float, float) override;
    void clearColor(std::uint32_t attachment, facet::RenderColor color, const facet::RenderRect* rects,
                    std::uint32_t count) override;
    void clearDepth(bool, bool, float depth, std::uint32_t, const facet::RenderRect* rects,
                    std::uint32_t count) override;
    void copyBufferRegion(facet::RenderBufferReference, facet::RenderBufferReference, std::uint64_t) override;
    void copyTextureRegion(const facet::RenderTextureCopyLocation& dst, const facet::RenderTextureCopyLocation& src,
                           std::uint32_t, std::uint32_t, std::uint32_t, const facet::RenderBox*) override;
    void copyBuffer(const facet::RenderBuffer*, const facet::RenderBuffer*) override;
    void copyTexture(const facet::RenderTexture* dst, const facet::RenderTexture* src) override;
    void resolveTexture(const facet::RenderTexture*, const facet::RenderTexture*) override;
    void resolveTextureRegion(const facet::RenderTexture*, std::uint32_t, std::uint32_t, const facet::RenderTexture*,
                              const facet::RenderRect*, facet::RenderResolveMode) override;
    void buildBottomLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                            const facet::RenderBottomLevelASBuildInfo&) override;
    void buildTopLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                         facet::RenderBufferReference, const facet::RenderTopLevelASBuildInfo&) override;
    void discardTexture(const facet::RenderTexture*) override;
    void resetQueryPool(const facet::RenderQueryPool*, std::uint32_t, std::uint32_t) override;
    void writeTimestamp(const facet::RenderQueryPool*, std::uint32_t) override;
    bool isValid() const override { return true; }

    const facet::RenderFramebuffer* bound_framebuffer() const { return state.framebuffer; }

    facet::RenderColor last_clear;                   // the last clearColor's colour
    std::vector<facet::RenderRect> last_clear_rects; // its rectangles; empty for the whole framebuffer

private:
    RecordedCall& add(std::string_view name);

    std::unique_ptr<RecordingLog> own; // the list's own log, when it was given none
    RecordingLog& log;
    DrawRecord state; // the bound graphics state, reset by begin()
};

// Submissions and waits are recorded by name. A submission signals its fence; a wait returns false,
// as the back ends do, for a fence that no submission signalled and on a lost device.
class RecordingCommandQueue final : public facet::RenderCommandQueue {
public:
    RecordingCommandQueue(RecordingDevice& device, facet::RenderCommandListType type) : device(device), type(type) {}
    std::unique_ptr<facet::RenderCommandList> createCommandList() override;
    // None: tests that present give their own swap chain (OffscreenSwapChain).
    std::unique_ptr<facet::RenderSwapChain> createSwapChain(const facet::RenderSwapChainDesc&) override {
        return nullptr;
    }
    void executeCommandLists(const facet::RenderCommandList* const*, std::uint32_t,
                             facet::RenderCommandSemaphore* const*, std::uint32_t,
                             facet::RenderCommandSemaphore* const*, std::uint32_t,
                             facet::RenderCommandFence* signalFence) override;
    bool waitForCommandFence(facet::RenderCommandFence* fence) override;
    bool isValid() const override { return true; }

    RecordingDevice& device;
    facet::RenderCommandListType type;
};

// ---- The device and interface -------------------------------------------------------------

// Every creating call returns a recording object (buffers, textures, graphics pipelines and
// framebuffers are kept in the log) except createTexture while `fail_textures` is set.
class RecordingDevice final : public facet::RenderDevice {
public:
    // `sample_counts` is what getSampleCountsSupported reports for every format.
    explicit RecordingDevice(std::uint32_t sample_counts = facet::RenderSampleCount::COUNT_1 |
                                                           facet::RenderSampleCount::COUNT_4);
    RecordingDevice(const RecordingDevice&) = delete; // its objects point into its log
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    std::unique_ptr<facet::RenderDescriptorSet>
    createDescriptorSet(const facet::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<facet::RenderShader> createShader(const void*, std::uint64_t, const char* entry,
                                                      facet::RenderShaderFormat format) override;
    std::unique_ptr<facet::RenderSampler> createSampler(const facet::RenderSamplerDesc& desc) override;
    std::unique_ptr<facet::RenderPipeline> createComputePipeline(const facet::RenderComputePipelineDesc&) override;
    std::unique_ptr<facet::RenderPipeline>
    createGraphicsPipeline(const facet::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<facet::RenderPipeline> createRaytracingPipeline(const facet::RenderRaytracingPipelineDesc&,
                                                                    const facet::RenderPipeline*) override;
    std::unique_ptr<facet::RenderCommandQueue> createCommandQueue(facet::RenderCommandListType type) override;
    std::unique_ptr<facet::RenderBuffer> createBuffer(const facet::RenderBufferDesc& desc) override;
    std::unique_ptr<facet::RenderTexture> createTexture(const facet::RenderTextureDesc& desc) override;
    std::unique_ptr<facet::RenderAccelerationStructure>
    createAccelerationStructure(const facet::RenderAccelerationStructureDesc&) override;
    std::unique_ptr<facet::RenderPool> createPool(const facet::RenderPoolDesc&) override;
    std::unique_ptr<facet::RenderPipelineLayout>
    createPipelineLayout(const facet::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<facet::RenderCommandFence> createCommandFence() override;
    std::unique_ptr<facet::RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<facet::RenderFramebuffer> createFramebuffer(const facet::RenderFramebufferDesc& desc) override;
    std::unique_ptr<facet::RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(facet::RenderBottomLevelASBuildInfo&, const facet::RenderBottomLevelASMesh*,
                                   std::uint32_t, bool, bool) override {}
    void setTopLevelASBuildInfo(facet::RenderTopLevelASBuildInfo&, const facet::RenderTopLevelASInstance*,
                                std::uint32_t, bool, bool) override {}
    void setShaderBindingTableInfo(facet::RenderShaderBindingTableInfo&, const facet::RenderShaderBindingGroups&,
                                   const facet::RenderPipeline*, facet::RenderDescriptorSet* const*,
                                   std::uint32_t) override {}
    const facet::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const facet::RenderDeviceDescription& getDescription() const override { return description; }
    std::uint32_t getSampleCountsSupported(facet::RenderFormat) const override { return sample_counts; }
    bool isDeviceLost() const override { return lost; }
    bool isValid() const override { return true; }

    RecordingLog log;
    std::uint32_t sample_counts;
    bool fail_textures = false; // createTexture returns null
    bool lost = false;          // the device reports itself lost and every fence wait fails
    facet::RenderDeviceCapabilities capabilities;
    facet::RenderDeviceDescription description; // named "recording"
    std::vector<facet::RenderSamplerDesc> samplers;
    std::vector<facet::RenderPushConstantRange> push_constant_ranges;   // of the last pipeline layout
    std::vector<std::vector<facet::RenderDescriptorRange>> layout_sets; // of the last pipeline layout
    std::vector<std::string> shader_entries;
    std::vector<facet::RenderShaderFormat> shader_formats;
};

// Makes a RecordingDevice with `device_description`, or none while `has_device` is off.
class RecordingInterface final : public facet::RenderInterface {
public:
    RecordingInterface();
    std::unique_ptr<facet::RenderDevice> createDevice(const std::string&) override;
    const std::vector<std::string>& getDeviceNames() const override { return names; }
    const facet::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    bool isValid() const override { return true; }

    facet::RenderInterfaceCapabilities capabilities;   // SPIR-V shaders
    facet::RenderDeviceDescription device_description; // named "recording"
    bool has_device = true;
    std::vector<std::string> names{"recording"};
};

} // namespace facet_testing

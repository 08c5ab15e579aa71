// A fake render hardware interface for UI tests: a device with configurable sample counts whose
// objects and command lists record what is made, destroyed, bound, copied and drawn, with no GPU.
// Buffers keep real bytes, so tests can read what was uploaded.
#pragma once

#include "facet/render_interface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorixui_testing {

// Lets UI rendering code run without a GPU and keeps what it did for a test to inspect. FakeDevice
// owns one FakeRhiLog; its buffers, textures, pipelines, queues and command lists hold a reference
// to that log, so the device must outlive them. Created buffers, textures and pipelines each get a
// record, reached by index, whose pointer their destructor clears. Command lists write to the log
// while recording, not at submission, and each draw takes a copy of the state bound so far.
class FakeBuffer;
class FakeTexture;
class FakeDescriptorSet;
class FakePipeline;

// The description outlives the buffer, so a test can still read the size and heap type of one that
// has been freed.
struct BufferRecord {
    facet::RenderBufferDesc desc;
    FakeBuffer* buffer = nullptr; // null once destroyed
};

// Kept by position: the texture's index leads back here for desc() and for its destructor.
struct TextureRecord {
    facet::RenderTextureDesc desc;
    FakeTexture* texture = nullptr; // null once destroyed
};

// Holds copies of the input arrays, because the description passed to createGraphicsPipeline
// points at memory the caller may release.
struct PipelineRecord {
    facet::RenderGraphicsPipelineDesc desc; // pointers into it are cleared; see input_elements
    std::vector<facet::RenderInputElement> input_elements;
    std::vector<facet::RenderInputSlot> input_slots;
    FakePipeline* pipeline = nullptr;
};

// One texture barrier as requested; the layout the texture had before is neither tracked nor
// checked.
struct BarrierRecord {
    const facet::RenderTexture* texture = nullptr;
    facet::RenderTextureLayout layout = facet::RenderTextureLayout::UNKNOWN;
};

// One copyTextureRegion call. For a buffer upload the footprint gives the row length in texels and
// staged holds the padded rows: a row of 65 four-byte texels, spaced 512 bytes apart, shows a row
// length of 128.
struct TextureCopyRecord {
    const facet::RenderTexture* destination = nullptr;
    // May point at a buffer freed since, so compare it or pass it to alive() rather than following
    // it.
    const facet::RenderBuffer* source = nullptr;
    facet::RenderTexturePlacedFootprint footprint;
    std::vector<std::uint8_t> staged; // the buffer's bytes when the copy was recorded
};

// The state a draw saw when it was recorded.
struct DrawRecord {
    bool indexed = false;
    std::uint32_t count = 0; // indices or vertices
    const facet::RenderPipeline* pipeline = nullptr;
    const facet::RenderPipelineLayout* layout = nullptr;
    // Set indices 0 and 1 are kept; a higher index leaves no trace in the draw.
    const facet::RenderDescriptorSet* sets[2] = {};
    const facet::RenderFramebuffer* framebuffer = nullptr;
    facet::RenderIndexBufferView index_view;
    facet::RenderVertexBufferView vertex_view;
    facet::RenderViewport viewport;
    facet::RenderRect scissor;
    // The bytes pushed since begin(), merged from several calls at their offsets.
    std::vector<std::uint8_t> push_constants;
    std::uint64_t frame = 0; // FakeRhi::frame when recorded
};

// Everything the fake device saw, in order. Shared by every object the device makes.
struct FakeRhiLog {
    // Records are appended and not erased, which keeps the index stored in each object valid;
    // clearing one of these vectors while its objects live would break their destructors.
    std::vector<BufferRecord> buffers;
    std::vector<TextureRecord> textures;
    std::vector<PipelineRecord> pipelines;
    std::vector<BarrierRecord> barriers;
    std::vector<TextureCopyRecord> texture_copies;
    std::vector<DrawRecord> draws;
    // Lists and queues of one device append here in one sequence, so a pixel upload reads begin,
    // barriers, copyTextureRegion, end, executeCommandLists, waitForCommandFence.
    std::vector<std::string> calls; // command and queue calls by name, in order
    std::vector<std::pair<const facet::RenderTexture*, const facet::RenderTexture*>> whole_copies; // (to, from)
    std::uint64_t frame = 0;        // a counter tests may bump to tag draws

    // Counts records whose pointer is not yet cleared; comparing it before and after shows whether
    // the code under test frees what it makes.
    std::size_t live_buffers() const;
    std::size_t live_textures() const;
    // Matches whole names, so drawInstanced does not include drawIndexedInstanced.
    std::size_t count_calls(const std::string& name) const;
    // The record of a created buffer or texture, null when it was not made by this device.
    const BufferRecord* find(const facet::RenderBuffer* buffer) const;
    // Finds live textures only. The result points into a growing vector and may turn invalid when
    // another texture is created.
    const TextureRecord* find(const facet::RenderTexture* texture) const;
    const PipelineRecord* find(const facet::RenderPipeline* pipeline) const;
    // Takes an address that may already be freed; if a new buffer was given the same address, this
    // reports on the new one.
    bool alive(const facet::RenderBuffer* buffer) const;
    bool alive(const facet::RenderTexture* texture) const;
};

// A buffer whose memory is a plain byte vector sized from the description and zero-filled at
// creation, whatever its heap type.
class FakeBuffer final : public facet::RenderBuffer {
public:
    FakeBuffer(FakeRhiLog& log, std::size_t index, const facet::RenderBufferDesc& desc);
    ~FakeBuffer() override;
    // The pointer stays good after unmap, until the buffer is destroyed, as long as nobody resizes
    // bytes.
    void* map(std::uint32_t, const facet::RenderRange*) override;
    void unmap(std::uint32_t, const facet::RenderRange*) override;
    std::unique_ptr<facet::RenderBufferFormattedView> createBufferFormattedView(facet::RenderFormat) override { return nullptr; }
    void setName(const std::string&) override {}
    std::uint64_t getDeviceAddress() const override { return 0; }
    bool isValid() const override { return true; }

    std::vector<std::uint8_t> bytes;
    // Back at zero once each map has had its unmap; a positive value shows a mapping left open.
    int map_count = 0; // maps minus unmaps

private:
    FakeRhiLog& log;
    std::size_t index;
};

// Has no pixels: its description is all there is, reached through the log. What was uploaded to it
// is found in texture_copies.
class FakeTexture final : public facet::RenderTexture {
public:
    FakeTexture(FakeRhiLog& log, std::size_t index) : log(log), index(index) {}
    // Goes through the index since the record's address changes when the vector grows.
    ~FakeTexture() override { log.textures[index].texture = nullptr; }
    std::unique_ptr<facet::RenderTextureView> createTextureView(const facet::RenderTextureViewDesc&) override { return nullptr; }
    void setName(const std::string&) override {}
    bool isValid() const override { return true; }
    const facet::RenderTextureDesc& desc() const { return log.textures[index].desc; }

private:
    FakeRhiLog& log;
    std::size_t index;
};

// Remembers the last texture and layout written to each index; buffer and sampler writes are
// dropped. It has no record in the log, so its destruction is not seen there.
class FakeDescriptorSet final : public facet::RenderDescriptorSet {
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

    std::vector<facet::RenderDescriptorRange> ranges;
    // Not owned, and an entry stays after its texture is destroyed; check it with alive() before
    // following it.
    std::map<std::uint32_t, const facet::RenderTexture*> textures;
    std::map<std::uint32_t, facet::RenderTextureLayout> layouts;
};

// Carries identity and lifetime; what a test wants to know about the pipeline's setup is in its
// PipelineRecord.
class FakePipeline final : public facet::RenderPipeline {
public:
    FakePipeline(FakeRhiLog& log, std::size_t index) : log(log), index(index) {}
    ~FakePipeline() override { log.pipelines[index].pipeline = nullptr; }
    void setName(const std::string&) const override {}
    facet::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
    bool isValid() const override { return true; }

private:
    FakeRhiLog& log;
    std::size_t index;
};

// The device takes width and height from the first colour attachment when creating this, and
// passes 0 for both when it has no live record of one.
class FakeFramebuffer final : public facet::RenderFramebuffer {
public:
    FakeFramebuffer(std::uint32_t width, std::uint32_t height) : width(width), height(height) {}
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    bool isValid() const override { return true; }
    // The attachment arrives as a const pointer and the interface returns a mutable one, hence the
    // cast. Other indices give null even if the framebuffer was made with more attachments.
    facet::RenderTexture* getColorAttachment(std::uint32_t index) const override {
        return index == 0 ? const_cast<facet::RenderTexture*>(colour) : nullptr;
    }

    std::uint32_t width;
    std::uint32_t height;
    const facet::RenderTexture* colour = nullptr; // the first attachment, when made by the device
};

// A command list that writes its calls into the log, with the bound state kept for each draw.
class FakeCommandList final : public facet::RenderCommandList {
public:
    explicit FakeCommandList(FakeRhiLog& log) : log(log) {}
    void begin() override;
    void end() override;
    void barriers(std::uint32_t, const facet::RenderBufferBarrier*, std::uint32_t,
                  const facet::RenderTextureBarrier* textureBarriers, std::uint32_t count) override;
    void dispatch(std::uint32_t, std::uint32_t, std::uint32_t) override { log.calls.push_back("dispatch"); }
    void traceRays(std::uint32_t, std::uint32_t, std::uint32_t, facet::RenderBufferReference,
                   const facet::RenderShaderBindingGroupsInfo&) override {}
    void drawInstanced(std::uint32_t vertexCount, std::uint32_t, std::uint32_t, std::uint32_t) override;
    void drawIndexedInstanced(std::uint32_t indexCount, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t) override;
    void setPipeline(const facet::RenderPipeline* pipeline) override;
    // The overrides with an empty body add nothing to calls, so a test cannot tell from the log
    // whether they were used.
    void setComputePipelineLayout(const facet::RenderPipelineLayout*) override {}
    void setComputePushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override {}
    void setComputeDescriptorSet(facet::RenderDescriptorSet*, std::uint32_t) override {}
    void setGraphicsPipelineLayout(const facet::RenderPipelineLayout* layout) override;
    void setGraphicsPushConstants(std::uint32_t, const void* data, std::uint32_t offset, std::uint32_t size) override;
    void setGraphicsDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) override;
    void setGraphicsRootDescriptor(facet::RenderBufferReference, std::uint32_t) override {}
    void setRaytracingPipelineLayout(const facet::RenderPipelineLayout*) override {}
    void setRaytracingPushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override {}
    void setRaytracingDescriptorSet(facet::RenderDescriptorSet*, std::uint32_t) override {}
    void setIndexBuffer(const facet::RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t, const facet::RenderVertexBufferView* views, std::uint32_t count,
                          const facet::RenderInputSlot*) override;
    void setViewports(const facet::RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const facet::RenderRect* rects, std::uint32_t count) override;
    void setFramebuffer(const facet::RenderFramebuffer* framebuffer) override;
    void setDepthBias(float, float, float) override {}
    void clearColor(std::uint32_t, facet::RenderColor color, const facet::RenderRect*, std::uint32_t) override;
    void clearDepth(bool, bool, float, std::uint32_t, const facet::RenderRect*, std::uint32_t) override {}
    // Buffer-to-buffer copies move no bytes: the destination keeps its content.
    void copyBufferRegion(facet::RenderBufferReference, facet::RenderBufferReference, std::uint64_t) override {}
    void copyTextureRegion(const facet::RenderTextureCopyLocation& dst, const facet::RenderTextureCopyLocation& src,
                           std::uint32_t, std::uint32_t, std::uint32_t, const facet::RenderBox*) override;
    void copyBuffer(const facet::RenderBuffer*, const facet::RenderBuffer*) override {}
    void copyTexture(const facet::RenderTexture* dst, const facet::RenderTexture* src) override;
    void resolveTexture(const facet::RenderTexture*, const facet::RenderTexture*) override;
    void resolveTextureRegion(const facet::RenderTexture*, std::uint32_t, std::uint32_t, const facet::RenderTexture*,
                              const facet::RenderRect*, facet::RenderResolveMode) override {}
    void buildBottomLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                            const facet::RenderBottomLevelASBuildInfo&) override {}
    void buildTopLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                         facet::RenderBufferReference, const facet::RenderTopLevelASBuildInfo&) override {}
    void discardTexture(const facet::RenderTexture*) override {}
    void resetQueryPool(const facet::RenderQueryPool*, std::uint32_t, std::uint32_t) override {}
    void writeTimestamp(const facet::RenderQueryPool*, std::uint32_t) override {}
    bool isValid() const override { return true; }

    // Null after begin() until setFramebuffer is called.
    const facet::RenderFramebuffer* bound_framebuffer() const { return state.framebuffer; }

    // Holds the latest clear alone, and begin() does not reset it.
    facet::RenderColor last_clear;
    std::vector<facet::RenderRect> last_clear_rects; // empty for a clear of the whole framebuffer
    // For tests to read: recording outside begin and end is not refused.
    bool open = false;

private:
    FakeRhiLog& log;
    // The running state; a draw copies it and fills in its own indexed, count and frame.
    DrawRecord state;
};

// Runs nothing. Lists have already written their effects into the log while being recorded, so
// submitting and waiting just add their names.
class FakeCommandQueue final : public facet::RenderCommandQueue {
public:
    FakeCommandQueue(FakeRhiLog& log, facet::RenderCommandListType type) : log(log), type(type) {}
    std::unique_ptr<facet::RenderCommandList> createCommandList() override;
    std::unique_ptr<facet::RenderSwapChain> createSwapChain(const facet::RenderSwapChainDesc&) override { return nullptr; }
    void executeCommandLists(const facet::RenderCommandList* const*, std::uint32_t, facet::RenderCommandSemaphore* const*,
                             std::uint32_t, facet::RenderCommandSemaphore* const*, std::uint32_t,
                             facet::RenderCommandFence* fence) override;
    bool waitForCommandFence(facet::RenderCommandFence*) override;
    bool isValid() const override { return true; }

    FakeRhiLog& log;
    // The type asked for at creation; it does not change what the queue accepts.
    facet::RenderCommandListType type;
};

// The device. `sample_counts` is what getSampleCountsSupported reports for every format.
class FakeDevice final : public facet::RenderDevice {
public:
    // The counts are flags joined by or; passing COUNT_1 alone gives a device that reports no
    // multisampling.
    explicit FakeDevice(std::uint32_t sample_counts = facet::RenderSampleCount::COUNT_1 | facet::RenderSampleCount::COUNT_4);

    std::unique_ptr<facet::RenderDescriptorSet> createDescriptorSet(const facet::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<facet::RenderShader> createShader(const void*, std::uint64_t, const char* entry,
                                                      facet::RenderShaderFormat format) override;
    std::unique_ptr<facet::RenderSampler> createSampler(const facet::RenderSamplerDesc& desc) override;
    std::unique_ptr<facet::RenderPipeline> createComputePipeline(const facet::RenderComputePipelineDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderPipeline> createGraphicsPipeline(const facet::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<facet::RenderPipeline> createRaytracingPipeline(const facet::RenderRaytracingPipelineDesc&,
                                                                    const facet::RenderPipeline*) override { return nullptr; }
    std::unique_ptr<facet::RenderCommandQueue> createCommandQueue(facet::RenderCommandListType type) override;
    std::unique_ptr<facet::RenderBuffer> createBuffer(const facet::RenderBufferDesc& desc) override;
    std::unique_ptr<facet::RenderTexture> createTexture(const facet::RenderTextureDesc& desc) override;
    std::unique_ptr<facet::RenderAccelerationStructure> createAccelerationStructure(
        const facet::RenderAccelerationStructureDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderPool> createPool(const facet::RenderPoolDesc&) override { return nullptr; }
    std::unique_ptr<facet::RenderPipelineLayout> createPipelineLayout(const facet::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<facet::RenderCommandFence> createCommandFence() override;
    std::unique_ptr<facet::RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
    std::unique_ptr<facet::RenderFramebuffer> createFramebuffer(const facet::RenderFramebufferDesc& desc) override;
    std::unique_ptr<facet::RenderQueryPool> createQueryPool(std::uint32_t) override { return nullptr; }
    void setBottomLevelASBuildInfo(facet::RenderBottomLevelASBuildInfo&, const facet::RenderBottomLevelASMesh*,
                                   std::uint32_t, bool, bool) override {}
    void setTopLevelASBuildInfo(facet::RenderTopLevelASBuildInfo&, const facet::RenderTopLevelASInstance*,
                                std::uint32_t, bool, bool) override {}
    void setShaderBindingTableInfo(facet::RenderShaderBindingTableInfo&, const facet::RenderShaderBindingGroups&,
                                   const facet::RenderPipeline*, facet::RenderDescriptorSet* const*,
                                   std::uint32_t) override {}
    // Returns the public member, so a test can set maxTextureSize and drive the size check in
    // upload_pixels.
    const facet::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const facet::RenderDeviceDescription& getDescription() const override { return description; }
    std::uint32_t getSampleCountsSupported(facet::RenderFormat) const override { return sample_counts; }
    bool isDeviceLost() const override { return false; }
    bool isValid() const override { return true; }

    FakeRhiLog log;
    std::uint32_t sample_counts;
    bool fail_textures = false; // createTexture returns null
    facet::RenderDeviceCapabilities capabilities;
    facet::RenderDeviceDescription description;
    // In creation order; the sampler objects themselves carry no data.
    std::vector<facet::RenderSamplerDesc> samplers;
    std::vector<facet::RenderPushConstantRange> push_constant_ranges; // of the last pipeline layout
    // The outer index is the set number and the inner vector holds its ranges; the next
    // createPipelineLayout replaces the whole content.
    std::vector<std::vector<facet::RenderDescriptorRange>> layout_sets; // of the last pipeline layout
    // Runs parallel to shader_formats: entry i and format i belong to the same createShader call.
    std::vector<std::string> shader_entries;
    std::vector<facet::RenderShaderFormat> shader_formats;
};

// Each createDevice call gives a new device with its own log and the default sample counts; the
// requested name is ignored.
class FakeInterface final : public facet::RenderInterface {
public:
    // Code that picks shader bytes by the reported format takes its SPIR-V branch.
    FakeInterface() { capabilities.shaderFormat = facet::RenderShaderFormat::SPIRV; }
    std::unique_ptr<facet::RenderDevice> createDevice(const std::string&) override { return std::make_unique<FakeDevice>(); }
    const std::vector<std::string>& getDeviceNames() const override { return names; }
    const facet::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    bool isValid() const override { return true; }

    facet::RenderInterfaceCapabilities capabilities;
    std::vector<std::string> names{"fake"};
};

} // namespace quorixui_testing

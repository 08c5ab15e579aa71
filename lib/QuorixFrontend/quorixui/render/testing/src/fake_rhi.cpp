// The recording fake device, its resources, command lists and queues.
#include "quorixui_render_testing/fake_rhi.h"

#include <algorithm>
#include <cstring>

namespace quorixui_testing {

namespace {

// Turns calls on the device, its resources, lists and queues into entries of the shared log.
// Creating a buffer, texture or pipeline appends a record first and links the object afterwards;
// the destructor unlinks it, and find() goes by these links. Lists gather bound state in a
// DrawRecord from begin onwards, and buffer-to-texture copies snapshot their source at once. The
// small classes at the top just satisfy the interface: they report themselves valid and hold
// nothing.
class FakeShader final : public facet::RenderShader {
public:
    bool isValid() const override { return true; }
};

class FakeSampler final : public facet::RenderSampler {
public:
    bool isValid() const override { return true; }
};

class FakeLayout final : public facet::RenderPipelineLayout {
public:
    bool isValid() const override { return true; }
};

class FakeFence final : public facet::RenderCommandFence {
public:
    bool isValid() const override { return true; }
};

} // namespace

// ---- Log ------------------------------------------------------------------------------------

std::size_t FakeRhiLog::live_buffers() const {
    return std::count_if(buffers.begin(), buffers.end(), [](const BufferRecord& r) { return r.buffer != nullptr; });
}

std::size_t FakeRhiLog::live_textures() const {
    return std::count_if(textures.begin(), textures.end(), [](const TextureRecord& r) { return r.texture != nullptr; });
}

std::size_t FakeRhiLog::count_calls(const std::string& name) const {
    return std::count(calls.begin(), calls.end(), name);
}

// The null check matters: records of destroyed buffers hold null, so a null argument would
// otherwise match the first of them.
const BufferRecord* FakeRhiLog::find(const facet::RenderBuffer* buffer) const {
    for (const BufferRecord& r : buffers) {
        if (buffer != nullptr && r.buffer == buffer) return &r;
    }
    return nullptr;
}

const TextureRecord* FakeRhiLog::find(const facet::RenderTexture* texture) const {
    for (const TextureRecord& r : textures) {
        if (texture != nullptr && r.texture == texture) return &r;
    }
    return nullptr;
}

const PipelineRecord* FakeRhiLog::find(const facet::RenderPipeline* pipeline) const {
    for (const PipelineRecord& r : pipelines) {
        if (pipeline != nullptr && r.pipeline == pipeline) return &r;
    }
    return nullptr;
}

bool FakeRhiLog::alive(const facet::RenderBuffer* buffer) const { return find(buffer) != nullptr; }
bool FakeRhiLog::alive(const facet::RenderTexture* texture) const { return find(texture) != nullptr; }

// ---- Buffer ---------------------------------------------------------------------------------

FakeBuffer::FakeBuffer(FakeRhiLog& log, std::size_t index, const facet::RenderBufferDesc& desc)
    : bytes(desc.size), log(log), index(index) {}

FakeBuffer::~FakeBuffer() { log.buffers[index].buffer = nullptr; }

// Hands out the start of the bytes whatever range is asked for; nested maps get the same pointer
// and just raise the count.
void* FakeBuffer::map(std::uint32_t, const facet::RenderRange*) {
    map_count++;
    return bytes.data();
}

void FakeBuffer::unmap(std::uint32_t, const facet::RenderRange*) { map_count--; }

// ---- Command list ---------------------------------------------------------------------------

void FakeCommandList::begin() {
    open = true;
    // Drops the bindings of the previous recording, so a draw that forgets to set its pipeline
    // shows a null one in its record.
    state = DrawRecord();
    log.calls.push_back("begin");
}

void FakeCommandList::end() {
    open = false;
    log.calls.push_back("end");
}

// The name is logged once however many barriers the call carries, while each texture barrier gets
// its own entry. The stage and the buffer barriers are ignored.
void FakeCommandList::barriers(std::uint32_t, const facet::RenderBufferBarrier*, std::uint32_t,
                               const facet::RenderTextureBarrier* textureBarriers, std::uint32_t count) {
    log.calls.push_back("barriers");
    for (std::uint32_t i = 0; i < count; i++) {
        log.barriers.push_back({textureBarriers[i].texture, textureBarriers[i].layout});
    }
}

void FakeCommandList::drawInstanced(std::uint32_t vertexCount, std::uint32_t, std::uint32_t, std::uint32_t) {
    log.calls.push_back("drawInstanced");
    // A copy, so bindings carry over to the next draw but later changes do not reach this record.
    DrawRecord draw = state;
    draw.indexed = false;
    draw.count = vertexCount;
    draw.frame = log.frame;
    log.draws.push_back(draw);
}

// Keeps the index count alone; first index, vertex offset and instance count are not recorded.
void FakeCommandList::drawIndexedInstanced(std::uint32_t indexCount, std::uint32_t, std::uint32_t, std::int32_t,
                                           std::uint32_t) {
    log.calls.push_back("drawIndexedInstanced");
    DrawRecord draw = state;
    draw.indexed = true;
    draw.count = indexCount;
    draw.frame = log.frame;
    log.draws.push_back(draw);
}

void FakeCommandList::setPipeline(const facet::RenderPipeline* pipeline) {
    log.calls.push_back("setPipeline");
    state.pipeline = pipeline;
}

void FakeCommandList::setGraphicsPipelineLayout(const facet::RenderPipelineLayout* layout) {
    log.calls.push_back("setGraphicsPipelineLayout");
    state.layout = layout;
}

void FakeCommandList::setGraphicsPushConstants(std::uint32_t, const void* data, std::uint32_t offset,
                                               std::uint32_t size) {
    log.calls.push_back("setGraphicsPushConstants");
    // Grows to hold the highest byte written and does not shrink before begin(): 64 bytes at 0
    // followed by 8 at 16 leave 64, with bytes 16 to 23 changed. A gap left by a higher offset is
    // zero.
    state.push_constants.resize(std::max<std::size_t>(state.push_constants.size(), offset + size));
    std::memcpy(state.push_constants.data() + offset, data, size);
}

void FakeCommandList::setGraphicsDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) {
    log.calls.push_back("setGraphicsDescriptorSet");
    // sets has two elements; a higher index would write past it.
    if (index < 2) state.sets[index] = set;
}

void FakeCommandList::setIndexBuffer(const facet::RenderIndexBufferView* view) {
    log.calls.push_back("setIndexBuffer");
    state.index_view = view ? *view : facet::RenderIndexBufferView();
}

void FakeCommandList::setVertexBuffers(std::uint32_t, const facet::RenderVertexBufferView* views, std::uint32_t count,
                                       const facet::RenderInputSlot*) {
    log.calls.push_back("setVertexBuffers");
    // The first view passed is kept whatever slot it starts at, and an empty call resets the view.
    state.vertex_view = count > 0 ? views[0] : facet::RenderVertexBufferView();
}

void FakeCommandList::setViewports(const facet::RenderViewport* viewports, std::uint32_t count) {
    log.calls.push_back("setViewports");
    // An empty call keeps the earlier viewport, unlike setVertexBuffers.
    if (count > 0) state.viewport = viewports[0];
}

void FakeCommandList::setScissors(const facet::RenderRect* rects, std::uint32_t count) {
    log.calls.push_back("setScissors");
    if (count > 0) state.scissor = rects[0];
}

void FakeCommandList::setFramebuffer(const facet::RenderFramebuffer* framebuffer) {
    log.calls.push_back("setFramebuffer");
    state.framebuffer = framebuffer;
}

void FakeCommandList::clearColor(std::uint32_t, facet::RenderColor color, const facet::RenderRect* rects,
                                 std::uint32_t count) {
    log.calls.push_back("clearColor");
    last_clear = color;
    // Without rects the end pointer equals the null start, so the list becomes empty whatever
    // count says; that is how a full clear is told apart.
    last_clear_rects.assign(rects, rects + (rects != nullptr ? count : 0));
}

// Destination offsets and the source box are not recorded.
void FakeCommandList::copyTextureRegion(const facet::RenderTextureCopyLocation& dst,
                                        const facet::RenderTextureCopyLocation& src, std::uint32_t, std::uint32_t,
                                        std::uint32_t, const facet::RenderBox*) {
    log.calls.push_back("copyTextureRegion");
    TextureCopyRecord copy;
    copy.destination = dst.texture;
    copy.source = src.buffer;
    copy.footprint = src.placedFootprint;
    // The snapshot is needed because upload_pixels reuses its staging buffer: by the time a test
    // looks, later pixels may have replaced these. A source that is not a live buffer of this
    // device leaves staged empty.
    if (const BufferRecord* record = log.find(src.buffer)) {
        copy.staged = record->buffer->bytes;
    }
    log.texture_copies.push_back(std::move(copy));
}

// Notes the pair, destination first; the fake textures have no content to copy.
void FakeCommandList::copyTexture(const facet::RenderTexture* dst, const facet::RenderTexture* src) {
    log.calls.push_back("copyTexture");
    log.whole_copies.emplace_back(dst, src);
}

// Which textures were resolved is not kept, just that it happened.
void FakeCommandList::resolveTexture(const facet::RenderTexture*, const facet::RenderTexture*) {
    log.calls.push_back("resolveTexture");
}

// ---- Queue ----------------------------------------------------------------------------------

std::unique_ptr<facet::RenderCommandList> FakeCommandQueue::createCommandList() {
    return std::make_unique<FakeCommandList>(log);
}

// The lists passed in are not looked at: their commands were logged during recording. The fence is
// not signalled either, which works because the wait below does not consult it.
void FakeCommandQueue::executeCommandLists(const facet::RenderCommandList* const*, std::uint32_t,
                                           facet::RenderCommandSemaphore* const*, std::uint32_t,
                                           facet::RenderCommandSemaphore* const*, std::uint32_t,
                                           facet::RenderCommandFence*) {
    log.calls.push_back("executeCommandLists");
}

// Succeeds at once, so the code under test sees each upload as finished and does not take its
// failed-copy branch.
bool FakeCommandQueue::waitForCommandFence(facet::RenderCommandFence*) {
    log.calls.push_back("waitForCommandFence");
    return true;
}

// ---- Device ---------------------------------------------------------------------------------

FakeDevice::FakeDevice(std::uint32_t sample_counts) : sample_counts(sample_counts) { description.name = "fake"; }

std::unique_ptr<facet::RenderDescriptorSet> FakeDevice::createDescriptorSet(const facet::RenderDescriptorSetDesc& desc) {
    auto set = std::make_unique<FakeDescriptorSet>();
    // Copies the array, which belongs to the caller. With a count of zero the vector is empty.
    set->ranges.assign(desc.descriptorRanges, desc.descriptorRanges + desc.descriptorRangesCount);
    return set;
}

// The shader bytes are neither read nor checked. A null entry name is stored as an empty string,
// which keeps both vectors the same length.
std::unique_ptr<facet::RenderShader> FakeDevice::createShader(const void*, std::uint64_t, const char* entry,
                                                              facet::RenderShaderFormat format) {
    shader_entries.push_back(entry ? entry : "");
    shader_formats.push_back(format);
    return std::make_unique<FakeShader>();
}

std::unique_ptr<facet::RenderSampler> FakeDevice::createSampler(const facet::RenderSamplerDesc& desc) {
    samplers.push_back(desc);
    return std::make_unique<FakeSampler>();
}

std::unique_ptr<facet::RenderPipeline> FakeDevice::createGraphicsPipeline(const facet::RenderGraphicsPipelineDesc& desc) {
    PipelineRecord record;
    record.desc = desc;
    record.input_elements.assign(desc.inputElements, desc.inputElements + desc.inputElementsCount);
    record.input_slots.assign(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount);
    // The copied description would otherwise still point into the caller's arrays. The counts
    // stay, but the specialisation constants themselves are not kept.
    record.desc.inputElements = nullptr;
    record.desc.inputSlots = nullptr;
    record.desc.specConstants = nullptr;
    log.pipelines.push_back(record);
    auto pipeline = std::make_unique<FakePipeline>(log, log.pipelines.size() - 1);
    log.pipelines.back().pipeline = pipeline.get();
    return pipeline;
}

std::unique_ptr<facet::RenderCommandQueue> FakeDevice::createCommandQueue(facet::RenderCommandListType type) {
    return std::make_unique<FakeCommandQueue>(log, type);
}

std::unique_ptr<facet::RenderBuffer> FakeDevice::createBuffer(const facet::RenderBufferDesc& desc) {
    // Starts with a null pointer: the object needs the index of its record, so the record comes
    // first.
    log.buffers.push_back({desc, nullptr});
    auto buffer = std::make_unique<FakeBuffer>(log, log.buffers.size() - 1, desc);
    log.buffers.back().buffer = buffer.get();
    return buffer;
}

std::unique_ptr<facet::RenderTexture> FakeDevice::createTexture(const facet::RenderTextureDesc& desc) {
    // Returns before logging, so a refused texture does not show up in textures. upload_pixels
    // then gives up without opening the copy list.
    if (fail_textures) {
        return nullptr;
    }
    log.textures.push_back({desc, nullptr});
    auto texture = std::make_unique<FakeTexture>(log, log.textures.size() - 1);
    log.textures.back().texture = texture.get();
    return texture;
}

std::unique_ptr<facet::RenderPipelineLayout> FakeDevice::createPipelineLayout(const facet::RenderPipelineLayoutDesc& desc) {
    push_constant_ranges.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    layout_sets.clear();
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        const facet::RenderDescriptorSetDesc& set = desc.descriptorSetDescs[i];
        layout_sets.emplace_back(set.descriptorRanges, set.descriptorRanges + set.descriptorRangesCount);
    }
    return std::make_unique<FakeLayout>();
}

std::unique_ptr<facet::RenderCommandFence> FakeDevice::createCommandFence() { return std::make_unique<FakeFence>(); }

std::unique_ptr<facet::RenderFramebuffer> FakeDevice::createFramebuffer(const facet::RenderFramebufferDesc& desc) {
    std::uint32_t width = 0, height = 0;
    if (desc.colorAttachmentsCount > 0) {
        // An attachment this device has no live record of leaves the size at 0 by 0.
        if (const TextureRecord* record = log.find(desc.colorAttachments[0])) {
            width = record->desc.width;
            height = record->desc.height;
        }
    }
    // The one creation call that goes into calls, as framebuffers have no records of their own.
    log.calls.push_back("createFramebuffer");
    auto framebuffer = std::make_unique<FakeFramebuffer>(width, height);
    // Keeps the first attachment alone, as a plain pointer that does not hold the texture alive.
    framebuffer->colour = desc.colorAttachmentsCount > 0 ? desc.colorAttachments[0] : nullptr;
    return framebuffer;
}

} // namespace quorixui_testing

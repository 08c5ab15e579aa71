// The recording back end: its log, resources, command lists, queues, device and interface.
#include "facet_testing/recording_device.h"

#include <algorithm>
#include <cstring>

namespace facet_testing {

namespace {

// The objects that only have to exist.
template <typename Base> class Inert final : public Base {
public:
    // Shaders, samplers, views, pipeline layouts, semaphores and acceleration structures are made
    // from this template, so a caller that checks a new object sees success although there is
    // nothing behind it.
    bool isValid() const override { return true; }
};

class RecordingQueryPool final : public facet::RenderQueryPool {
public:
    // The vector gets its size once and is not resized afterwards, so the pointer from getResults
    // stays good for as long as the pool lives.
    explicit RecordingQueryPool(std::uint32_t count) : results(count, 0) {}
    void queryResults() override {}
    const std::uint64_t* getResults() const override { return results.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results.size()); }
    bool isValid() const override { return true; }

private:
    std::vector<std::uint64_t> results; // all 0: no time passes
};

// Forwards to the device, so a resource made through a pool gets the same log record as one made
// directly, and fail_textures applies to it too. The pool holds a reference and must not outlive
// the device.
class RecordingPool final : public facet::RenderPool {
public:
    explicit RecordingPool(RecordingDevice& device) : device(device) {}
    std::unique_ptr<facet::RenderBuffer> createBuffer(const facet::RenderBufferDesc& desc) override {
        return device.createBuffer(desc);
    }
    std::unique_ptr<facet::RenderTexture> createTexture(const facet::RenderTextureDesc& desc) override {
        return device.createTexture(desc);
    }
    bool isValid() const override { return true; }

private:
    RecordingDevice& device;
};

// The record whose live object is `object`, which may come from another back end.
template <typename Record, typename Base, typename Object>
const Record* find_live(const std::vector<Record>& records, const Base* object, Object* Record::*field) {
    // A destroyed object leaves its record behind with a null pointer. Without this check, a
    // search for null would match the first such record.
    if (object == nullptr)
        return nullptr;
    for (const Record& record : records) {
        // Both sides are compared as Base pointers, and `object` is not dereferenced, so an object
        // of another back end simply finds no match. The pointer returned points into the vector
        // and is good only until the next record is added.
        if (static_cast<const Base*>(record.*field) == object)
            return &record;
    }
    return nullptr;
}

} // namespace

// ---- Records ------------------------------------------------------------------------------

void PushConstantBytes::write(std::size_t offset, const void* data, std::size_t size) {
    // An offset at or past the end drops the whole write. The check also keeps the unsigned
    // subtraction below from wrapping round to a huge size.
    if (data == nullptr || offset >= capacity)
        return;
    // A write that runs past the end is cut, not refused: with a capacity of 128, 16 bytes at
    // offset 120 keep their first 8 and `used` becomes 128.
    const std::size_t kept = std::min(size, capacity - offset);
    std::memcpy(bytes + offset, data, kept);
    // The high-water mark of the writes. After 16 bytes at offset 0, an update of 4 bytes at
    // offset 4 leaves it at 16.
    used = std::max(used, offset + kept);
}

// ---- Log ----------------------------------------------------------------------------------

void RecordingLog::clear_commands() {
    // Only what command lists and queues add is dropped. The buffer, texture and pipeline records
    // have to stay, because live objects hold indices into them and a buffer's destructor writes
    // through its index.
    calls.clear();
    barriers.clear();
    texture_copies.clear();
    whole_copies.clear();
    draws.clear();
}

std::size_t RecordingLog::count_calls(std::string_view name) const {
    return std::count_if(calls.begin(), calls.end(), [&](const RecordedCall& call) { return call.name == name; });
}

// `from` is an index into `calls`, so a test can note calls.size() before an action and pass it
// here afterwards. With 5 calls logged, 3 gives the last two names; a value at or past the end
// gives an empty list.
std::vector<std::string> RecordingLog::names_from(std::size_t from) const {
    std::vector<std::string> names;
    for (std::size_t i = from; i < calls.size(); i++)
        names.emplace_back(calls[i].name);
    return names;
}

// Records outlive their buffers, so buffers.size() is the number ever created, while this counts
// those whose pointer has not been cleared by the destructor.
std::size_t RecordingLog::live_buffers() const {
    return std::count_if(buffers.begin(), buffers.end(), [](const BufferRecord& r) { return r.buffer != nullptr; });
}

std::size_t RecordingLog::live_textures() const {
    return std::count_if(textures.begin(), textures.end(), [](const TextureRecord& r) { return r.texture != nullptr; });
}

// Null for a null pointer, a destroyed buffer or a buffer of another back end. If a new buffer
// reuses the address of a destroyed one, only the new record matches, since the old pointer was
// cleared.
const BufferRecord* RecordingLog::find(const facet::RenderBuffer* buffer) const {
    return find_live(buffers, buffer, &BufferRecord::buffer);
}

const TextureRecord* RecordingLog::find(const facet::RenderTexture* texture) const {
    return find_live(textures, texture, &TextureRecord::texture);
}

const PipelineRecord* RecordingLog::find(const facet::RenderPipeline* pipeline) const {
    return find_live(pipelines, pipeline, &PipelineRecord::pipeline);
}

// ---- Resources ----------------------------------------------------------------------------

RecordingBuffer::RecordingBuffer(RecordingLog& log, std::size_t index, const facet::RenderBufferDesc& desc)
    : bytes(desc.size), log(log), index(index) {}

RecordingBuffer::~RecordingBuffer() {
    // Only the pointer is cleared. Erasing the record would shift the ones behind it and break the
    // indices held by other live buffers. The log therefore has to outlive its buffers.
    log.buffers[index].buffer = nullptr;
}

void* RecordingBuffer::map(std::uint32_t, const facet::RenderRange*) {
    // Counts the maps still open; a matching unmap takes each one off again. The subresource and
    // range are ignored, and the pointer leads to the start of the same bytes that
    // copyTextureRegion later reads as staged data.
    map_count++;
    return bytes.data();
}

void RecordingBuffer::unmap(std::uint32_t, const facet::RenderRange*) {
    map_count--;
}

std::unique_ptr<facet::RenderBufferFormattedView> RecordingBuffer::createBufferFormattedView(facet::RenderFormat) {
    return std::make_unique<Inert<facet::RenderBufferFormattedView>>();
}

std::unique_ptr<facet::RenderTextureView> RecordingTexture::createTextureView(const facet::RenderTextureViewDesc&) {
    return std::make_unique<Inert<facet::RenderTextureView>>();
}

// ---- Command list -------------------------------------------------------------------------

RecordedCall& RecordingCommandList::add(std::string_view name) {
    // Calls are logged while they are recorded, not when the list is executed. Lists made by one
    // device share its log, so the entries of two lists recorded in turns are interleaved. Callers
    // fill in the returned entry at once, before another call is added.
    log.calls.emplace_back();
    log.calls.back().name = name;
    return log.calls.back();
}

void RecordingCommandList::begin() {
    // `state` gathers the bindings that each draw copies. Resetting it here keeps bindings of an
    // earlier recording out of the new one's draws; last_clear and last_clear_rects are left as
    // they were.
    state = DrawRecord();
    add("begin");
}

void RecordingCommandList::end() {
    add("end");
}

void RecordingCommandList::barriers(std::uint32_t stages, const facet::RenderBufferBarrier*,
                                    std::uint32_t bufferBarriersCount,
                                    const facet::RenderTextureBarrier* textureBarriers,
                                    std::uint32_t textureBarriersCount) {
    // The entry has room for the counts and the first texture barrier only: two texture barriers
    // and no buffer barrier give values 0, 2 and the first one's layout. The full list of texture
    // barriers goes to log.barriers.
    RecordedCall& call = add("barriers");
    call.index = stages;
    call.values[0] = bufferBarriersCount;
    call.values[1] = textureBarriersCount;
    if (textureBarriersCount > 0) {
        call.object = textureBarriers[0].texture;
        call.values[2] = static_cast<std::uint32_t>(textureBarriers[0].layout);
    }
    // keep_records is part of the loop condition, so with it off the call is still logged but no
    // barrier record is added.
    for (std::uint32_t i = 0; log.keep_records && i < textureBarriersCount; i++) {
        log.barriers.push_back({textureBarriers[i].texture, textureBarriers[i].layout});
    }
}

void RecordingCommandList::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    RecordedCall& call = add("dispatch");
    call.values[0] = x;
    call.values[1] = y;
    call.values[2] = z;
}

void RecordingCommandList::traceRays(std::uint32_t, std::uint32_t, std::uint32_t, facet::RenderBufferReference,
                                     const facet::RenderShaderBindingGroupsInfo&) {
    add("traceRays");
}

void RecordingCommandList::drawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount,
                                         std::uint32_t startVertex, std::uint32_t) {
    RecordedCall& call = add("drawInstanced");
    call.values[0] = vertexCount;
    call.values[1] = instanceCount;
    call.values[2] = startVertex;
    if (!log.keep_records)
        return;
    // The draw takes a copy of the bindings as they stand now, so later set calls do not change
    // it. Pipeline, layout, framebuffer and sets are held as plain pointers, which own nothing and
    // may outlast their objects.
    DrawRecord& draw = log.draws.emplace_back(state);
    draw.indexed = false;
    draw.count = vertexCount;
    draw.frame = log.frame;
}

void RecordingCommandList::drawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount,
                                                std::uint32_t startIndex, std::int32_t, std::uint32_t) {
    RecordedCall& call = add("drawIndexedInstanced");
    call.values[0] = indexCount;
    call.values[1] = instanceCount;
    call.values[2] = startIndex;
    if (!log.keep_records)
        return;
    // `count` means indices here and vertices in drawInstanced; `indexed` tells the two apart. The
    // instance count and the start index are found only in the call entry, and the base vertex is
    // not logged at all.
    DrawRecord& draw = log.draws.emplace_back(state);
    draw.indexed = true;
    draw.count = indexCount;
    draw.frame = log.frame;
}

void RecordingCommandList::setPipeline(const facet::RenderPipeline* pipeline) {
    add("setPipeline").object = pipeline;
    // The kind of pipeline is not checked: a compute pipeline set between two draws also appears
    // in the second draw's record unless a graphics pipeline is set again before it.
    state.pipeline = pipeline;
}

void RecordingCommandList::setComputePipelineLayout(const facet::RenderPipelineLayout* layout) {
    // Compute and ray tracing bindings are logged only. They leave `state` alone, so they do not
    // show up in draw records.
    add("setComputePipelineLayout").object = layout;
}

namespace {

// The size and the first four words of a push-constant update.
void note_push_constants(RecordedCall& call, const void* data, std::uint32_t size) {
    // The full size is kept even when the data is cut: a 24-byte update gives index 24 and its
    // first 16 bytes in `values`, while a 4-byte one fills values[0] only. The offset is not
    // noted, so an update at offset 16 also starts at values[0].
    call.index = size;
    if (data != nullptr)
        std::memcpy(call.values, data, std::min<std::size_t>(size, sizeof(call.values)));
}

} // namespace

void RecordingCommandList::setComputePushConstants(std::uint32_t, const void* data, std::uint32_t, std::uint32_t size) {
    note_push_constants(add("setComputePushConstants"), data, size);
}

void RecordingCommandList::setComputeDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) {
    RecordedCall& call = add("setComputeDescriptorSet");
    call.object = set;
    call.index = index;
}

void RecordingCommandList::setGraphicsPipelineLayout(const facet::RenderPipelineLayout* layout) {
    add("setGraphicsPipelineLayout").object = layout;
    state.layout = layout;
}

void RecordingCommandList::setGraphicsPushConstants(std::uint32_t, const void* data, std::uint32_t offset,
                                                    std::uint32_t size) {
    note_push_constants(add("setGraphicsPushConstants"), data, size);
    // Partial updates add up in `state`: 16 bytes at offset 0 and then 16 at offset 16 give the
    // next draw 32 bytes, as far as the capacity allows. The call entry shows each update by
    // itself.
    state.push_constants.write(offset, data, size);
}

void RecordingCommandList::setGraphicsDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) {
    RecordedCall& call = add("setGraphicsDescriptorSet");
    call.object = set;
    call.index = index;
    // A set index beyond the array is still logged in the call, but draw records do not carry it.
    if (index < std::size(state.sets))
        state.sets[index] = set;
}

void RecordingCommandList::setGraphicsRootDescriptor(facet::RenderBufferReference, std::uint32_t) {
    add("setGraphicsRootDescriptor");
}

void RecordingCommandList::setRaytracingPipelineLayout(const facet::RenderPipelineLayout* layout) {
    add("setRaytracingPipelineLayout").object = layout;
}

void RecordingCommandList::setRaytracingPushConstants(std::uint32_t, const void* data, std::uint32_t,
                                                      std::uint32_t size) {
    note_push_constants(add("setRaytracingPushConstants"), data, size);
}

void RecordingCommandList::setRaytracingDescriptorSet(facet::RenderDescriptorSet* set, std::uint32_t index) {
    RecordedCall& call = add("setRaytracingDescriptorSet");
    call.object = set;
    call.index = index;
}

void RecordingCommandList::setIndexBuffer(const facet::RenderIndexBufferView* view) {
    // The entry holds the address of the caller's view, which may be gone once this call returns;
    // use it for comparison only. The contents are kept in state.index_view, and a null view puts
    // the default one there.
    add("setIndexBuffer").object = view;
    state.index_view = view != nullptr ? *view : facet::RenderIndexBufferView();
}

void RecordingCommandList::setVertexBuffers(std::uint32_t, const facet::RenderVertexBufferView* views,
                                            std::uint32_t count, const facet::RenderInputSlot*) {
    RecordedCall& call = add("setVertexBuffers");
    call.object = views;
    call.index = count;
    // Draws carry the first view of the latest call, whichever slot it starts at. A call with a
    // count of 0 unbinds it by putting a default view in its place.
    state.vertex_view = count > 0 ? views[0] : facet::RenderVertexBufferView();
}

void RecordingCommandList::setViewports(const facet::RenderViewport* viewports, std::uint32_t count) {
    // Only the first viewport reaches the draw records. A count of 0 leaves the earlier one in
    // place, unlike setVertexBuffers, which resets its view.
    add("setViewports").index = count;
    if (count > 0)
        state.viewport = viewports[0];
}

void RecordingCommandList::setScissors(const facet::RenderRect* rects, std::uint32_t count) {
    RecordedCall& call = add("setScissors");
    call.index = count;
    if (count > 0) {
        // The edges go through a cast to unsigned to fit `values`; state.scissor keeps the
        // rectangle as it was given.
        call.values[0] = static_cast<std::uint32_t>(rects[0].left);
        call.values[1] = static_cast<std::uint32_t>(rects[0].top);
        call.values[2] = static_cast<std::uint32_t>(rects[0].right);
        call.values[3] = static_cast<std::uint32_t>(rects[0].bottom);
        state.scissor = rects[0];
    }
}

void RecordingCommandList::setFramebuffer(const facet::RenderFramebuffer* framebuffer) {
    add("setFramebuffer").object = framebuffer;
    state.framebuffer = framebuffer;
}

void RecordingCommandList::setDepthBias(float, float, float) {
    add("setDepthBias");
}

void RecordingCommandList::clearColor(std::uint32_t attachment, facet::RenderColor color,
                                      const facet::RenderRect* rects, std::uint32_t count) {
    RecordedCall& call = add("clearColor");
    call.index = attachment;
    call.color[0] = color.r;
    call.color[1] = color.g;
    call.color[2] = color.b;
    call.color[3] = color.a;
    // Null `rects` leaves the new entry's list empty, which is how a clear of the whole attachment
    // reads in the log.
    if (rects != nullptr)
        call.rects.assign(rects, rects + count);
    // The latest clear wins, whichever attachment it was for; the attachment number is only in the
    // call entry.
    last_clear = color;
    last_clear_rects = call.rects;
}

void RecordingCommandList::clearDepth(bool, bool, float depth, std::uint32_t, const facet::RenderRect* rects,
                                      std::uint32_t count) {
    RecordedCall& call = add("clearDepth");
    // The depth value shares the colour field, in its first component. The two flags and the
    // stencil value are not logged, and last_clear is not touched.
    call.color[0] = depth;
    if (rects != nullptr)
        call.rects.assign(rects, rects + count);
}

void RecordingCommandList::copyBufferRegion(facet::RenderBufferReference, facet::RenderBufferReference, std::uint64_t) {
    add("copyBufferRegion");
}

void RecordingCommandList::copyTextureRegion(const facet::RenderTextureCopyLocation& dst,
                                             const facet::RenderTextureCopyLocation& src, std::uint32_t, std::uint32_t,
                                             std::uint32_t, const facet::RenderBox*) {
    add("copyTextureRegion");
    if (!log.keep_records)
        return;
    TextureCopyRecord copy;
    copy.destination = dst.texture;
    copy.source = src.buffer;
    // The footprint is taken only when the source location is of that type; otherwise the record
    // keeps its default one.
    if (src.type == facet::RenderTextureCopyType::PLACED_FOOTPRINT)
        copy.footprint = src.placedFootprint;
    // The bytes are taken while the copy is recorded, since executeCommandLists does not look at
    // the lists. It is the whole source buffer, not just the part the footprint covers. If the
    // source has no buffer, or one this log does not know, find gives null and `staged` stays as
    // it was made.
    if (const BufferRecord* record = log.find(src.buffer))
        copy.staged = record->buffer->bytes;
    log.texture_copies.push_back(std::move(copy));
}

void RecordingCommandList::copyBuffer(const facet::RenderBuffer*, const facet::RenderBuffer*) {
    add("copyBuffer");
}

void RecordingCommandList::copyTexture(const facet::RenderTexture* dst, const facet::RenderTexture* src) {
    add("copyTexture");
    // The pair is in the order destination, source, as in the arguments.
    if (log.keep_records)
        log.whole_copies.emplace_back(dst, src);
}

void RecordingCommandList::resolveTexture(const facet::RenderTexture*, const facet::RenderTexture*) {
    add("resolveTexture");
}

void RecordingCommandList::resolveTextureRegion(const facet::RenderTexture*, std::uint32_t, std::uint32_t,
                                                const facet::RenderTexture*, const facet::RenderRect*,
                                                facet::RenderResolveMode) {
    add("resolveTextureRegion");
}

void RecordingCommandList::buildBottomLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                                              const facet::RenderBottomLevelASBuildInfo&) {
    add("buildBottomLevelAS");
}

void RecordingCommandList::buildTopLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                                           facet::RenderBufferReference, const facet::RenderTopLevelASBuildInfo&) {
    add("buildTopLevelAS");
}

void RecordingCommandList::discardTexture(const facet::RenderTexture*) {
    add("discardTexture");
}

void RecordingCommandList::resetQueryPool(const facet::RenderQueryPool*, std::uint32_t, std::uint32_t) {
    add("resetQueryPool");
}

void RecordingCommandList::writeTimestamp(const facet::RenderQueryPool*, std::uint32_t) {
    // Only the name is logged. The pool is not written to, so its results stay 0.
    add("writeTimestamp");
}

// ---- Queue --------------------------------------------------------------------------------

std::unique_ptr<facet::RenderCommandList> RecordingCommandQueue::createCommandList() {
    return std::make_unique<RecordingCommandList>(device.log);
}

void RecordingCommandQueue::executeCommandLists(const facet::RenderCommandList* const*, std::uint32_t,
                                                facet::RenderCommandSemaphore* const*, std::uint32_t,
                                                facet::RenderCommandSemaphore* const*, std::uint32_t,
                                                facet::RenderCommandFence* signalFence) {
    // Nothing is run and the lists and semaphores are ignored: their commands were logged during
    // recording. The work counts as finished at once, so the fence is signalled before this
    // returns. The cast requires a fence made by a recording device.
    device.log.calls.emplace_back().name = "executeCommandLists";
    if (signalFence != nullptr)
        static_cast<RecordingFence*>(signalFence)->signalled = true;
}

bool RecordingCommandQueue::waitForCommandFence(facet::RenderCommandFence* fence) {
    // Logged before the outcome is known, so a wait that fails appears in the log as well.
    device.log.calls.emplace_back().name = "waitForCommandFence";
    auto* recording = static_cast<RecordingFence*>(fence);
    // There is no blocking: a lost device, a null fence or a fence that no submission has
    // signalled gives false immediately.
    if (device.lost || recording == nullptr || !recording->signalled)
        return false;
    // A successful wait uses up the signal. After one submission, a first wait on its fence
    // returns true and a second returns false until the fence is submitted again.
    recording->signalled = false;
    return true;
}

// ---- Device -------------------------------------------------------------------------------

RecordingDevice::RecordingDevice(std::uint32_t sample_counts) : sample_counts(sample_counts) {
    // A device made through RecordingInterface::createDevice has this description replaced by the
    // interface's own.
    description.name = "recording";
}

std::unique_ptr<facet::RenderDescriptorSet>
RecordingDevice::createDescriptorSet(const facet::RenderDescriptorSetDesc& desc) {
    auto set = std::make_unique<RecordingDescriptorSet>();
    // The ranges are copied because the description only points to the caller's array.
    set->ranges.assign(desc.descriptorRanges, desc.descriptorRanges + desc.descriptorRangesCount);
    return set;
}

std::unique_ptr<facet::RenderShader> RecordingDevice::createShader(const void*, std::uint64_t, const char* entry,
                                                                   facet::RenderShaderFormat format) {
    // Both lists gain one element per shader, so the same index in each belongs to the same
    // shader; a null entry name is stored as an empty one to keep them in step. The shader code
    // itself is ignored.
    shader_entries.push_back(entry != nullptr ? entry : "");
    shader_formats.push_back(format);
    return std::make_unique<Inert<facet::RenderShader>>();
}

std::unique_ptr<facet::RenderSampler> RecordingDevice::createSampler(const facet::RenderSamplerDesc& desc) {
    samplers.push_back(desc);
    return std::make_unique<Inert<facet::RenderSampler>>();
}

std::unique_ptr<facet::RenderPipeline> RecordingDevice::createComputePipeline(const facet::RenderComputePipelineDesc&) {
    // Built without the log, so compute and ray tracing pipelines have no PipelineRecord and
    // RecordingLog::find returns null for them.
    return std::make_unique<RecordingPipeline>();
}

std::unique_ptr<facet::RenderPipeline>
RecordingDevice::createGraphicsPipeline(const facet::RenderGraphicsPipelineDesc& desc) {
    PipelineRecord& record = log.pipelines.emplace_back();
    record.desc = desc;
    // The description points to arrays owned by the caller, which may be gone after this call. The
    // elements and slots are copied into the record.
    record.input_elements.assign(desc.inputElements, desc.inputElements + desc.inputElementsCount);
    record.input_slots.assign(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount);
    // Cleared so that the stored description holds no pointer into the caller's memory. Read
    // input_elements and input_slots instead; the specialisation constants are not kept.
    record.desc.inputElements = nullptr;
    record.desc.inputSlots = nullptr;
    record.desc.specConstants = nullptr;
    // The record is added first because the pipeline needs its index, and the record's pointer can
    // be filled in only once the pipeline exists. `record` must not be used after another pipeline
    // record is added, which could move it.
    auto pipeline = std::make_unique<RecordingPipeline>(log, log.pipelines.size() - 1);
    record.pipeline = pipeline.get();
    return pipeline;
}

std::unique_ptr<facet::RenderPipeline>
RecordingDevice::createRaytracingPipeline(const facet::RenderRaytracingPipelineDesc&, const facet::RenderPipeline*) {
    return std::make_unique<RecordingPipeline>();
}

std::unique_ptr<facet::RenderCommandQueue> RecordingDevice::createCommandQueue(facet::RenderCommandListType type) {
    return std::make_unique<RecordingCommandQueue>(*this, type);
}

std::unique_ptr<facet::RenderBuffer> RecordingDevice::createBuffer(const facet::RenderBufferDesc& desc) {
    // The record starts with a null pointer and so does not count as live until the buffer has
    // been made and stored two lines on. The buffer finds its record by index, because adding more
    // records can move them in memory.
    log.buffers.push_back({desc, nullptr});
    auto buffer = std::make_unique<RecordingBuffer>(log, log.buffers.size() - 1, desc);
    log.buffers.back().buffer = buffer.get();
    return buffer;
}

std::unique_ptr<facet::RenderTexture> RecordingDevice::createTexture(const facet::RenderTextureDesc& desc) {
    // Checked before a record is added, so a refused texture leaves no trace in the log. Callers
    // get null, also through a pool.
    if (fail_textures)
        return nullptr;
    log.textures.push_back({desc, nullptr});
    auto texture = std::make_unique<RecordingTexture>(log, log.textures.size() - 1);
    log.textures.back().texture = texture.get();
    return texture;
}

std::unique_ptr<facet::RenderAccelerationStructure>
RecordingDevice::createAccelerationStructure(const facet::RenderAccelerationStructureDesc&) {
    return std::make_unique<Inert<facet::RenderAccelerationStructure>>();
}

std::unique_ptr<facet::RenderPool> RecordingDevice::createPool(const facet::RenderPoolDesc&) {
    return std::make_unique<RecordingPool>(*this);
}

std::unique_ptr<facet::RenderPipelineLayout>
RecordingDevice::createPipelineLayout(const facet::RenderPipelineLayoutDesc& desc) {
    // Each new layout replaces what was kept of the one before, so push_constant_ranges and
    // layout_sets describe the latest layout only.
    push_constant_ranges.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    layout_sets.clear();
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        const facet::RenderDescriptorSetDesc& set = desc.descriptorSetDescs[i];
        // One entry per set, even for a set with no ranges, so the position equals the set number:
        // sets with 3 and 1 ranges give entries of length 3 and 1.
        layout_sets.emplace_back(set.descriptorRanges, set.descriptorRanges + set.descriptorRangesCount);
    }
    return std::make_unique<Inert<facet::RenderPipelineLayout>>();
}

std::unique_ptr<facet::RenderCommandFence> RecordingDevice::createCommandFence() {
    return std::make_unique<RecordingFence>();
}

std::unique_ptr<facet::RenderCommandSemaphore> RecordingDevice::createCommandSemaphore() {
    return std::make_unique<Inert<facet::RenderCommandSemaphore>>();
}

std::unique_ptr<facet::RenderFramebuffer> RecordingDevice::createFramebuffer(const facet::RenderFramebufferDesc& desc) {
    // Framebuffer creation is logged among the commands, unlike that of buffers, textures and
    // pipelines, so a test can count it with count_calls since the last clear_commands.
    log.calls.emplace_back().name = "createFramebuffer";
    const facet::RenderTexture* colour = desc.colorAttachmentsCount > 0 ? desc.colorAttachments[0] : nullptr;
    auto framebuffer = std::make_unique<RecordingFramebuffer>();
    // The size comes from the record of the first colour attachment. With no colour attachment, or
    // with a texture this log does not know, width and height keep their defaults.
    if (const TextureRecord* record = log.find(colour)) {
        framebuffer->width = record->desc.width;
        framebuffer->height = record->desc.height;
    }
    framebuffer->colour = colour;
    return framebuffer;
}

std::unique_ptr<facet::RenderQueryPool> RecordingDevice::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<RecordingQueryPool>(queryCount);
}

// ---- Interface ----------------------------------------------------------------------------

RecordingInterface::RecordingInterface() {
    capabilities.shaderFormat = facet::RenderShaderFormat::SPIRV;
    device_description.name = "recording";
}

std::unique_ptr<facet::RenderDevice> RecordingInterface::createDevice(const std::string&) {
    // Clearing has_device makes creation give null, so callers must be ready for a missing device.
    // The requested device name is ignored.
    if (!has_device)
        return nullptr;
    auto device = std::make_unique<RecordingDevice>();
    // Copied at creation: change device_description before calling createDevice, as a later change
    // does not reach a device already made.
    device->description = device_description;
    return device;
}

} // namespace facet_testing

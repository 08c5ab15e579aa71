// Command lists (recording, barriers with state tracking, sample positions, descriptor tables) and
// queue submission with semaphores and fences.
#include "d3d12_objects.h"

#include <cstdio>

namespace facet {

namespace {

// One list per element type and thread, emptied on each call but keeping its capacity, so
// recording seldom allocates. Calls with the same type hand out the same list: while a method
// fills or reads its list, it must not call another that asks for that type. setScissors,
// clearColor and clearDepth share the D3D12_RECT one.
template <typename T> std::vector<T>& scratch() {
    thread_local std::vector<T> list;
    list.clear();
    return list;
}

// A reference without a buffer, or to a buffer without a resource, gives 0 whatever its offset.
// Otherwise the offset is added in bytes: a resource at 0x10000 with offset 256 gives 0x10100.
D3D12_GPU_VIRTUAL_ADDRESS addressOf(const RenderBufferReference& reference) {
    const auto* buffer = static_cast<const D3D12Buffer*>(reference.ref);
    return buffer != nullptr && buffer->resource != nullptr
               ? buffer->resource->GetGPUVirtualAddress() + reference.offset
               : 0;
}

ID3D12Resource* resourceOf(const RenderBuffer* buffer) {
    const auto* b = static_cast<const D3D12Buffer*>(buffer);
    return b != nullptr ? b->resource : nullptr;
}

ID3D12Resource* resourceOf(const RenderTexture* texture) {
    const auto* t = static_cast<const D3D12Texture*>(texture);
    return t != nullptr ? t->resource : nullptr;
}

// True for depth targets with at least two samples and custom sample locations. D3D12 may need the
// positions a depth surface was drawn with when its state changes, so barriers() cannot batch
// these with the rest.
bool needsOwnBarrier(const D3D12Texture* texture) {
    return (texture->desc.flags & RenderTextureFlag::DEPTH_TARGET) && texture->desc.multisampling.sampleCount >= 2 &&
           texture->desc.multisampling.sampleLocationsEnabled;
}

} // namespace

// A failed step leaves d3d null, and the recording methods then do nothing: they test d3d or d3d1
// themselves, or depend on an active layout that is set only when d3d exists.
D3D12CommandList::D3D12CommandList(D3D12CommandQueue* queue) : commandQueue(queue) {
    D3D12_COMMAND_LIST_TYPE type;
    switch (queue->type) {
    case RenderCommandListType::DIRECT: type = D3D12_COMMAND_LIST_TYPE_DIRECT; break;
    case RenderCommandListType::COMPUTE: type = D3D12_COMMAND_LIST_TYPE_COMPUTE; break;
    case RenderCommandListType::COPY: type = D3D12_COMMAND_LIST_TYPE_COPY; break;
    default: return;
    }
    ID3D12Device* device = queue->device->d3dDevice;
    if (!d3dSucceeded(device->CreateCommandAllocator(type, IID_PPV_ARGS(&commandAllocator)),
                      "CreateCommandAllocator")) {
        commandAllocator = nullptr;
        return;
    }
    if (!d3dSucceeded(device->CreateCommandList(0, type, commandAllocator, nullptr, IID_PPV_ARGS(&d3d)),
                      "CreateCommandList")) {
        d3d = nullptr;
        return;
    }
    // This interface is optional. It brings sample positions and region resolves; without it those
    // steps are skipped and the other commands still record.
    if (FAILED(d3d->QueryInterface(IID_PPV_ARGS(&d3d1)))) {
        d3d1 = nullptr;
    }
    // D3D12 creates a command list open, while Reset in begin() needs a closed one. Closing here
    // makes the first begin() the same as all later ones.
    d3d->Close();
}

// QueryInterface gave d3d1 a reference of its own, so it is released apart from d3d although both
// name one object. The GPU must have finished with the list's commands, since their memory belongs
// to the allocator.
D3D12CommandList::~D3D12CommandList() {
    releaseCom(d3d1);
    releaseCom(d3d);
    releaseCom(commandAllocator);
}

void D3D12CommandList::begin() {
    if (d3d == nullptr) {
        return;
    }
    // Resetting the allocator reuses the memory of the commands recorded last time, so the GPU
    // must have finished executing them, for instance after waitForCommandFence on their
    // submission. The allocator goes first because the list starts recording into it as soon as it
    // is reset.
    commandAllocator->Reset();
    d3d->Reset(commandAllocator, nullptr);
}

void D3D12CommandList::end() {
    if (d3d == nullptr) {
        return;
    }
    // This may record a command, so it has to come before Close.
    restoreDefaultSamplePositions();
    d3d->Close();
    // A reset list starts with no topology, root signatures, heaps or targets. The cached values
    // are cleared to match; a stale descriptorHeapsSet or activeTopology would make the next
    // recording skip a call it needs. It also drops the pointers to pipelines, layouts and the
    // framebuffer, which must stay alive up to this point.
    targetFramebuffer = nullptr;
    targetFramebufferSamplePositionsSet = false;
    activeTopology = 0;
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeGraphicsPipeline = nullptr;
    descriptorHeapsSet = false;
}

// ---- Barriers -----------------------------------------------------------------------------------------

void D3D12CommandList::barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers,
                                std::uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                std::uint32_t textureBarriersCount) {
    // States are tracked on the resources themselves and change while recording, not while the GPU
    // executes. Lists that use the same resource must therefore be submitted in the order they
    // were recorded, or the state before a transition will not match the real one.
    if (d3d == nullptr) {
        return;
    }
    // Barriers are gathered here and sent in one call at the end. Only textures that need their
    // own sample positions leave the batch.
    auto& pending = scratch<D3D12_RESOURCE_BARRIER>();
    const bool copyQueue = commandQueue->type == RenderCommandListType::COPY;
    // Turns a state change into at most one barrier appended to `into`. A kind of NONE appends
    // nothing, but the callers still store the new state.
    auto record = [&](ID3D12Resource* resource, std::uint32_t before, std::uint32_t after, bool unorderedAccess,
                      std::vector<D3D12_RESOURCE_BARRIER>& into) {
        D3D12_RESOURCE_BARRIER barrier{};
        switch (d3d12::barrierKind(copyQueue, before, after, unorderedAccess)) {
        case d3d12::BarrierKind::NONE: return;
        case d3d12::BarrierKind::UNORDERED_ACCESS:
            barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
            barrier.UAV.pResource = resource;
            break;
        case d3d12::BarrierKind::TRANSITION:
            barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
            barrier.Transition.pResource = resource;
            // A resource has one tracked state for all its mips and layers, so a transition has to
            // cover all of them.
            barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
            barrier.Transition.StateBefore = static_cast<D3D12_RESOURCE_STATES>(before);
            barrier.Transition.StateAfter = static_cast<D3D12_RESOURCE_STATES>(after);
            break;
        }
        into.push_back(barrier);
    };
    for (std::uint32_t i = 0; bufferBarriers != nullptr && i < bufferBarriersCount; i++) {
        auto* buffer = static_cast<D3D12Buffer*>(bufferBarriers[i].buffer);
        if (buffer == nullptr || buffer->resource == nullptr) {
            continue;
        }
        const std::uint32_t target =
            d3d12::bufferBarrierState(stages, bufferBarriers[i].accessBits, buffer->desc.flags);
        // Whether shaders may write the buffer goes into the choice of barrier kind, since such
        // writes can need ordering even when the state stays the same.
        const bool uav =
            (buffer->desc.flags & (RenderBufferFlag::ACCELERATION_STRUCTURE | RenderBufferFlag::UNORDERED_ACCESS)) != 0;
        record(buffer->resource, buffer->resourceStates, target, uav, pending);
        // Stored at once, so a second barrier for the same buffer in this call starts from the
        // state the first one left.
        buffer->resourceStates = target;
    }
    bool ownBarriers = false;
    for (std::uint32_t i = 0; textureBarriers != nullptr && i < textureBarriersCount; i++) {
        auto* texture = static_cast<D3D12Texture*>(textureBarriers[i].texture);
        if (texture == nullptr || texture->resource == nullptr) {
            continue;
        }
        const std::uint32_t target = d3d12::textureBarrierState(textureBarriers[i].layout, stages, texture->desc.flags);
        const bool uav = (texture->desc.flags & RenderTextureFlag::UNORDERED_ACCESS) != 0;
        // Without d3d1 no custom positions can have been set, so the texture goes into the batch
        // like the others. Copy queues use the batch as well.
        if (!copyQueue && needsOwnBarrier(texture) && d3d1 != nullptr) {
            // A multisampled depth target changes state under its own sample positions.
            std::vector<D3D12_RESOURCE_BARRIER> one;
            // A local list is used because scratch would hand back `pending` and clear the
            // barriers gathered so far.
            record(texture->resource, texture->resourceStates, target, uav, one);
            applySamplePositions(texture);
            if (!one.empty()) {
                d3d->ResourceBarrier(1, one.data());
            }
            ownBarriers = true;
        } else {
            record(texture->resource, texture->resourceStates, target, uav, pending);
        }
        texture->resourceStates = target;
        texture->layout = textureBarriers[i].layout;
    }
    // The positions of the last such texture must not stay in force for later commands. The reset
    // also makes the next draw or clear apply the framebuffer's positions again.
    if (ownBarriers) {
        restoreDefaultSamplePositions();
    }
    if (!pending.empty()) {
        d3d->ResourceBarrier(static_cast<UINT>(pending.size()), pending.data());
    }
}

// ---- Sample positions ---------------------------------------------------------------------------------

void D3D12CommandList::applySamplePositions(const D3D12Texture* texture) {
    // Sets the texture's own sample positions, or goes back to the default ones when it has none
    // and others are active. The copies and resolves call it for their destination,
    // applyFramebufferSamplePositions for the bound depth target.
    if (d3d1 == nullptr || texture == nullptr) {
        return;
    }
    const RenderMultisampling& ms = texture->desc.multisampling;
    if (ms.sampleLocationsEnabled && ms.sampleCount >= 1 && ms.sampleCount <= 16) {
        // Sixteen is the largest sample count D3D12 allows, and the range test above keeps the
        // loop inside this array.
        D3D12_SAMPLE_POSITION positions[16];
        for (std::uint32_t i = 0; i < ms.sampleCount; i++) {
            positions[i] = {ms.sampleLocations[i].x, ms.sampleLocations[i].y};
        }
        // The 1 means that a single pixel's pattern is repeated over the whole target, so the
        // array holds exactly sampleCount entries.
        d3d1->SetSamplePositions(ms.sampleCount, 1, positions);
        activeSamplePositions = true;
    } else if (activeSamplePositions) {
        // Zero counts with a null array select the standard sample pattern.
        d3d1->SetSamplePositions(0, 0, nullptr);
        activeSamplePositions = false;
        // The framebuffer's positions are no longer in force, so they count as not applied.
        targetFramebufferSamplePositionsSet = false;
    }
}

// Ends the use of custom positions after a barrier, copy or resolve. The framebuffer flag is
// cleared even when nothing was active, so the next draw or clear checks the depth target again:
// draw, copyTexture, draw applies the framebuffer's positions before both draws.
void D3D12CommandList::restoreDefaultSamplePositions() {
    if (activeSamplePositions && d3d1 != nullptr) {
        d3d1->SetSamplePositions(0, 0, nullptr);
    }
    activeSamplePositions = false;
    targetFramebufferSamplePositionsSet = false;
}

// Applies the bound depth target's positions once, at the first draw or clear after setFramebuffer
// or after a restore. Waiting until then avoids setting positions for a framebuffer that is never
// drawn to.
void D3D12CommandList::applyFramebufferSamplePositions() {
    if (!targetFramebufferSamplePositionsSet && targetFramebuffer != nullptr) {
        if (targetFramebuffer->depthTarget != nullptr) {
            applySamplePositions(targetFramebuffer->depthTarget);
        }
        // Set last, because applySamplePositions clears this flag when it returns to the default
        // positions. In the other order the work would be repeated for the next draw.
        targetFramebufferSamplePositionsSet = true;
    }
}

// ---- Drawing and dispatching ------------------------------------------------------------------------------

void D3D12CommandList::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    if (d3d != nullptr) {
        d3d->Dispatch(x, y, z);
    }
}

void D3D12CommandList::traceRays(std::uint32_t, std::uint32_t, std::uint32_t, RenderBufferReference,
                                 const RenderShaderBindingGroupsInfo&) {
    // Ray dispatches need the version-4 command list, which this build does not use.
}

// Brings the list up to date just before a draw; both draw methods call it once they have checked
// d3d and the pipeline. The topology belongs to the pipeline here but is separate state in D3D12,
// so it is set only when it differs from the last one recorded: two triangle-list pipelines in a
// row cost one call.
void D3D12CommandList::prepareDraw() {
    if (activeGraphicsPipeline != nullptr && activeGraphicsPipeline->topology != activeTopology) {
        d3d->IASetPrimitiveTopology(static_cast<D3D12_PRIMITIVE_TOPOLOGY>(activeGraphicsPipeline->topology));
        activeTopology = activeGraphicsPipeline->topology;
    }
    applyFramebufferSamplePositions();
}

void D3D12CommandList::drawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                                     std::uint32_t startInstance) {
    // Without a valid graphics pipeline the draw is dropped, as D3D12 would have no state object
    // to draw with.
    if (d3d == nullptr || activeGraphicsPipeline == nullptr) {
        return;
    }
    prepareDraw();
    d3d->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void D3D12CommandList::drawIndexedInstanced(std::uint32_t indexCount, std::uint32_t instanceCount,
                                            std::uint32_t startIndex, std::int32_t baseVertex,
                                            std::uint32_t startInstance) {
    if (d3d == nullptr || activeGraphicsPipeline == nullptr) {
        return;
    }
    prepareDraw();
    d3d->DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void D3D12CommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* p = dynamic_cast<const D3D12Pipeline*>(pipeline);
    // A pipeline without a state object is never bound: the draws that follow are dropped.
    if (d3d == nullptr || p == nullptr || !p->isValid()) {
        // Forgetting the earlier pipeline is what drops the draws; otherwise they would run with
        // the wrong shaders. A null pointer leaves the earlier pipeline in place.
        if (p != nullptr && p->type == D3D12Pipeline::Type::GRAPHICS) {
            activeGraphicsPipeline = nullptr;
        }
        return;
    }
    if (p->type == D3D12Pipeline::Type::COMPUTE) {
        d3d->SetPipelineState(p->pipelineState);
    } else if (p->type == D3D12Pipeline::Type::GRAPHICS) {
        d3d->SetPipelineState(p->pipelineState);
        // The type was checked above, which makes the static cast valid. The topology is not set
        // here but left to prepareDraw.
        activeGraphicsPipeline = static_cast<const D3D12GraphicsPipeline*>(p);
    }
}

// ---- Layouts, constants and descriptor tables ----------------------------------------------------------------

void D3D12CommandList::setDescriptorHeaps() {
    // Descriptor tables point into the heaps bound at that time, so bindDescriptorSet calls this
    // before setting any table. The heaps stay the same for the whole recording, so one call is
    // enough until end() clears the flag.
    if (descriptorHeapsSet || d3d == nullptr) {
        return;
    }
    D3D12Device* device = commandQueue->device;
    ID3D12DescriptorHeap* heaps[] = {device->viewHeap->heap, device->samplerHeap->heap};
    if (heaps[0] != nullptr && heaps[1] != nullptr) {
        // Both heaps go in together because each SetDescriptorHeaps call replaces the whole set:
        // binding the samplers alone would unbind the views.
        d3d->SetDescriptorHeaps(2, heaps);
    }
    descriptorHeapsSet = true;
}

// Has to come before the compute push constants and descriptor sets, which read the layout kept
// here. A different root signature also makes earlier root arguments invalid, so they must be
// bound again after a change of layout. A null or invalid layout makes those later calls do
// nothing.
void D3D12CommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    const auto* layout = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    if (d3d == nullptr || layout == nullptr || layout->rootSignature == nullptr) {
        activeComputePipelineLayout = nullptr;
        return;
    }
    d3d->SetComputeRootSignature(layout->rootSignature);
    activeComputePipelineLayout = layout;
}

// The graphics side has its own root signature and arguments in D3D12, so this leaves the compute
// bindings alone. The same order holds: first the layout, then constants, root descriptors and
// sets.
void D3D12CommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    const auto* layout = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    if (d3d == nullptr || layout == nullptr || layout->rootSignature == nullptr) {
        activeGraphicsPipelineLayout = nullptr;
        return;
    }
    d3d->SetGraphicsRootSignature(layout->rootSignature);
    activeGraphicsPipelineLayout = layout;
}

void D3D12CommandList::setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                               std::uint32_t size) {
    const D3D12PipelineLayout* layout = activeComputePipelineLayout;
    // There is no test of d3d because an active layout implies it: setComputePipelineLayout stores
    // one only when d3d exists.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size() || data == nullptr) {
        return;
    }
    const std::uint32_t rangeSize = layout->pushConstantRanges[rangeIndex].size;
    // The range index serves directly as the root parameter index, so a layout must place its push
    // constant ranges first in the root signature and in this order. D3D12 counts the values and
    // the offset in 32-bit units, not bytes, so 16 bytes of data are 4 values.
    d3d->SetComputeRoot32BitConstants(rangeIndex, d3d12::pushConstantValues(size, rangeSize), data,
                                      d3d12::pushConstantOffset(offset));
}

void D3D12CommandList::setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                std::uint32_t size) {
    const D3D12PipelineLayout* layout = activeGraphicsPipelineLayout;
    // As for compute, a missing layout, an unknown range or null data records nothing.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size() || data == nullptr) {
        return;
    }
    const std::uint32_t rangeSize = layout->pushConstantRanges[rangeIndex].size;
    d3d->SetGraphicsRoot32BitConstants(rangeIndex, d3d12::pushConstantValues(size, rangeSize), data,
                                       d3d12::pushConstantOffset(offset));
}

void D3D12CommandList::bindDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex,
                                         const D3D12PipelineLayout* layout, bool compute) {
    const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSet);
    // The index test guards the two root index arrays read below, which hold an entry per set of
    // the layout.
    if (d3d == nullptr || set == nullptr || layout == nullptr || setIndex >= layout->setCount) {
        return;
    }
    setDescriptorHeaps();
    D3D12Device* device = commandQueue->device;
    // A set can take up two root parameters, because D3D12 keeps samplers in a heap of their own:
    // one table for its views and one for its samplers. A set with textures but no samplers binds
    // just the first, and the sampler root index is then not read.
    if (set->viewAllocation.count > 0) {
        // The table starts at the set's first descriptor in the shader-visible heap. Only this
        // position is recorded, so the set's range must stay allocated until the GPU has finished
        // with the list.
        const D3D12_GPU_DESCRIPTOR_HANDLE handle = device->viewHeap->getShaderHandleAt(set->viewAllocation.offset);
        const UINT parameter = layout->setViewRootIndices[setIndex];
        compute ? d3d->SetComputeRootDescriptorTable(parameter, handle)
                : d3d->SetGraphicsRootDescriptorTable(parameter, handle);
    }
    if (set->samplerAllocation.count > 0) {
        const D3D12_GPU_DESCRIPTOR_HANDLE handle =
            device->samplerHeap->getShaderHandleAt(set->samplerAllocation.offset);
        const UINT parameter = layout->setSamplerRootIndices[setIndex];
        compute ? d3d->SetComputeRootDescriptorTable(parameter, handle)
                : d3d->SetGraphicsRootDescriptorTable(parameter, handle);
    }
}

void D3D12CommandList::setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    // Passes the layout that is active now. With none active, bindDescriptorSet returns without
    // recording anything.
    bindDescriptorSet(descriptorSet, setIndex, activeComputePipelineLayout, true);
}

void D3D12CommandList::setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    bindDescriptorSet(descriptorSet, setIndex, activeGraphicsPipelineLayout, false);
}

void D3D12CommandList::setGraphicsRootDescriptor(RenderBufferReference bufferReference,
                                                 std::uint32_t rootDescriptorIndex) {
    const D3D12PipelineLayout* layout = activeGraphicsPipelineLayout;
    // An active layout implies a valid d3d here too.
    if (layout == nullptr || rootDescriptorIndex >= layout->rootDescriptorSlots.size()) {
        return;
    }
    // Maps the caller's index, which counts root descriptors only, to the real root parameter and
    // the kind of view it was declared with. The kind has to match the root signature, so it comes
    // from the layout and not from the caller.
    const auto [parameter, type] = layout->rootDescriptorSlots[rootDescriptorIndex];
    // A root descriptor is a bare GPU address with no size, so nothing limits how far a shader
    // reads past it. The offset has to meet D3D12's alignment for the kind of view, which is 256
    // bytes for constant buffers.
    const D3D12_GPU_VIRTUAL_ADDRESS address = addressOf(bufferReference);
    switch (type) {
    case RenderRootDescriptorType::CONSTANT_BUFFER: d3d->SetGraphicsRootConstantBufferView(parameter, address); break;
    case RenderRootDescriptorType::SHADER_RESOURCE: d3d->SetGraphicsRootShaderResourceView(parameter, address); break;
    case RenderRootDescriptorType::UNORDERED_ACCESS: d3d->SetGraphicsRootUnorderedAccessView(parameter, address); break;
    default: break;
    }
}

void D3D12CommandList::setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    // Ray tracing uses the compute root signature in D3D12, so the three ray tracing setters
    // forward to the compute ones. Setting either kind of layout replaces the other.
    setComputePipelineLayout(pipelineLayout);
}

void D3D12CommandList::setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                                  std::uint32_t size) {
    setComputePushConstants(rangeIndex, data, offset, size);
}

void D3D12CommandList::setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) {
    setComputeDescriptorSet(descriptorSet, setIndex);
}

// ---- Input assembly, viewports and targets ------------------------------------------------------------------

void D3D12CommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    if (d3d == nullptr) {
        return;
    }
    if (view == nullptr) {
        // A null view unbinds the index buffer.
        d3d->IASetIndexBuffer(nullptr);
        return;
    }
    D3D12_INDEX_BUFFER_VIEW v{};
    v.BufferLocation = addressOf(view->buffer);
    v.SizeInBytes = view->size;
    // The format tells D3D12 the size of an index: at 2 bytes each, a view of 600 bytes holds 300
    // indices.
    v.Format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(view->format));
    d3d->IASetIndexBuffer(&v);
}

void D3D12CommandList::setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views,
                                        std::uint32_t viewCount, const RenderInputSlot* inputSlots) {
    if (d3d == nullptr) {
        return;
    }
    if (views == nullptr) {
        // Null views unbind viewCount slots from startSlot on.
        d3d->IASetVertexBuffers(startSlot, viewCount, nullptr);
        return;
    }
    auto& list = scratch<D3D12_VERTEX_BUFFER_VIEW>();
    for (std::uint32_t i = 0; i < viewCount; i++) {
        D3D12_VERTEX_BUFFER_VIEW v{};
        v.BufferLocation = addressOf(views[i].buffer);
        v.SizeInBytes = views[i].size;
        // Strides are matched by slot number, not by array position: with startSlot 2, view 1
        // looks for the entry whose index is 3. The array must hold viewCount entries when it is
        // given. A slot without a match keeps stride 0, so all vertices read the same element.
        for (std::uint32_t s = 0; inputSlots != nullptr && s < viewCount; s++) {
            if (inputSlots[s].index == startSlot + i) {
                v.StrideInBytes = inputSlots[s].stride;
                break;
            }
        }
        list.push_back(v);
    }
    d3d->IASetVertexBuffers(startSlot, viewCount, list.data());
}

void D3D12CommandList::setViewports(const RenderViewport* viewports, std::uint32_t count) {
    // The array is passed on without a copy, so both types must also agree in field order; the
    // assertion compares only their sizes.
    static_assert(sizeof(RenderViewport) == sizeof(D3D12_VIEWPORT));
    if (d3d != nullptr && viewports != nullptr) {
        d3d->RSSetViewports(count, reinterpret_cast<const D3D12_VIEWPORT*>(viewports));
    }
}

void D3D12CommandList::setScissors(const RenderRect* rects, std::uint32_t count) {
    static_assert(sizeof(RenderRect) == sizeof(D3D12_RECT));
    if (d3d == nullptr || rects == nullptr) {
        return;
    }
    // Copied field by field, so unlike the viewports this does not depend on the order of the
    // fields.
    auto& list = scratch<D3D12_RECT>();
    for (std::uint32_t i = 0; i < count; i++) {
        list.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    }
    d3d->RSSetScissorRects(count, list.data());
}

void D3D12CommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    if (d3d == nullptr) {
        return;
    }
    const auto* f = static_cast<const D3D12Framebuffer*>(framebuffer);
    if (f == nullptr) {
        // With no framebuffer all targets are unbound, and clears are ignored until another one is
        // set.
        d3d->OMSetRenderTargets(0, nullptr, FALSE, nullptr);
        targetFramebuffer = nullptr;
        return;
    }
    // Missing attachments keep their positions as null handles, so index i stays target i.
    d3d->OMSetRenderTargets(static_cast<UINT>(f->colorHandles.size()),
                            f->colorHandles.empty() ? nullptr : f->colorHandles.data(), FALSE,
                            f->depthTarget != nullptr ? &f->depthHandle : nullptr);
    // Only the pointer is kept, and later draws and clears read through it, so the framebuffer
    // must live until another is set or the list ends.
    targetFramebuffer = f;
    // Its sample positions are applied by the first draw or clear that follows.
    targetFramebufferSamplePositionsSet = false;
}

void D3D12CommandList::clearColor(std::uint32_t attachmentIndex, RenderColor color, const RenderRect* rects,
                                  std::uint32_t rectCount) {
    const D3D12Framebuffer* f = targetFramebuffer;
    // A missing attachment keeps its place in colorHandles with a null handle, so it is skipped
    // here in the same way as an index past the end.
    if (d3d == nullptr || f == nullptr || attachmentIndex >= f->colorHandles.size() ||
        f->colorHandles[attachmentIndex].ptr == 0) {
        return;
    }
    applyFramebufferSamplePositions();
    auto& list = scratch<D3D12_RECT>();
    // Null rects leave the list empty, whatever the count.
    for (std::uint32_t i = 0; rects != nullptr && i < rectCount; i++) {
        list.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    }
    const float values[4] = {color.r, color.g, color.b, color.a};
    // With no rectangles the whole target is cleared.
    d3d->ClearRenderTargetView(f->colorHandles[attachmentIndex], values, static_cast<UINT>(list.size()),
                               list.empty() ? nullptr : list.data());
}

void D3D12CommandList::clearDepth(bool clearDepthValue, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                                  const RenderRect* rects, std::uint32_t rectCount) {
    const D3D12Framebuffer* f = targetFramebuffer;
    if (d3d == nullptr || f == nullptr || f->depthTarget == nullptr) {
        return;
    }
    // A depth surface with custom sample positions has to be cleared under the same positions it
    // is drawn with, so they are set before the clear is recorded.
    applyFramebufferSamplePositions();
    // Depth and stencil can be cleared apart from each other; the part not asked for keeps its
    // contents.
    const UINT flags =
        (clearDepthValue ? d3d12::ClearFlag::DEPTH : 0u) | (clearStencil ? d3d12::ClearFlag::STENCIL : 0u);
    if (flags == 0) {
        return;
    }
    auto& list = scratch<D3D12_RECT>();
    for (std::uint32_t i = 0; rects != nullptr && i < rectCount; i++) {
        list.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    }
    // D3D12 takes an 8-bit stencil value, so only the low byte counts: 257 clears to 1. As with
    // colours, an empty list clears the whole target.
    d3d->ClearDepthStencilView(f->depthHandle, static_cast<D3D12_CLEAR_FLAGS>(flags), depthValue,
                               static_cast<UINT8>(stencilValue), static_cast<UINT>(list.size()),
                               list.empty() ? nullptr : list.data());
}

// ---- Copies and resolves --------------------------------------------------------------------------------------

void D3D12CommandList::copyBufferRegion(RenderBufferReference dst, RenderBufferReference src, std::uint64_t size) {
    // Both buffers must exist and must already be in copy states; no barrier is added here.
    ID3D12Resource* d = resourceOf(dst.ref);
    ID3D12Resource* s = resourceOf(src.ref);
    if (d3d != nullptr && d != nullptr && s != nullptr) {
        d3d->CopyBufferRegion(d, dst.offset, s, src.offset, size);
    }
}

void D3D12CommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                         const RenderTextureCopyLocation& srcLocation, std::uint32_t dstX,
                                         std::uint32_t dstY, std::uint32_t dstZ, const RenderBox* srcBox) {
    if (d3d == nullptr) {
        return;
    }
    // Fills the D3D12 form of one side of the copy and returns false when its resource is missing
    // or its type is neither of the two handled. Either side can be a texture subresource or an
    // image laid out in a buffer, so uploads, readbacks and copies between textures share this
    // path.
    auto translate = [](const RenderTextureCopyLocation& l, D3D12_TEXTURE_COPY_LOCATION& out) {
        out = {};
        if (l.type == RenderTextureCopyType::SUBRESOURCE) {
            const auto* t = static_cast<const D3D12Texture*>(l.texture);
            if (t == nullptr || t->resource == nullptr) {
                return false;
            }
            out.pResource = t->resource;
            out.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
            // D3D12 numbers all mips of one layer before those of the next, so the index depends
            // on the texture's mip count.
            out.SubresourceIndex =
                d3d12::subresourceIndex(l.subresource.index, l.subresource.arrayIndex, t->desc.mipLevels);
            return true;
        }
        if (l.type == RenderTextureCopyType::PLACED_FOOTPRINT) {
            out.pResource = resourceOf(l.buffer);
            if (out.pResource == nullptr) {
                return false;
            }
            // Describes how the image lies in the buffer: its starting offset, format, size and
            // bytes per row. Rows can be longer than the pixels they hold, as D3D12 wants row
            // pitches in multiples of 256: 100 pixels of 4 bytes need 400 and take 512.
            const d3d12::Footprint f = d3d12::placedFootprint(l.placedFootprint);
            out.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
            out.PlacedFootprint.Offset = f.offset;
            out.PlacedFootprint.Footprint = {static_cast<DXGI_FORMAT>(f.format), f.width, f.height, f.depth,
                                             f.rowPitch};
            return true;
        }
        return false;
    };
    D3D12_TEXTURE_COPY_LOCATION dst, src;
    // Both sides are checked before anything is recorded, so a bad location leaves no change in
    // the list.
    if (!translate(dstLocation, dst) || !translate(srcLocation, src)) {
        return;
    }
    const auto* dstTexture = dstLocation.type == RenderTextureCopyType::SUBRESOURCE
                                 ? static_cast<const D3D12Texture*>(dstLocation.texture)
                                 : nullptr;
    // Only a texture destination has sample positions to apply; a buffer has none.
    if (dstTexture != nullptr) {
        applySamplePositions(dstTexture);
    }
    static_assert(sizeof(RenderBox) == sizeof(D3D12_BOX));
    // A null box stays null through the cast and copies the whole source subresource. The cast
    // needs RenderBox to have the field order of D3D12_BOX, not just its size.
    d3d->CopyTextureRegion(&dst, dstX, dstY, dstZ, &src, reinterpret_cast<const D3D12_BOX*>(srcBox));
    restoreDefaultSamplePositions();
}

void D3D12CommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    ID3D12Resource* d = resourceOf(dstBuffer);
    ID3D12Resource* s = resourceOf(srcBuffer);
    if (d3d != nullptr && d != nullptr && s != nullptr) {
        // Copies the whole resource, so both buffers must have the same size; copyBufferRegion
        // handles parts and differing sizes.
        d3d->CopyResource(d, s);
    }
}

void D3D12CommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    ID3D12Resource* d = resourceOf(dstTexture);
    ID3D12Resource* s = resourceOf(srcTexture);
    if (d3d == nullptr || d == nullptr || s == nullptr) {
        return;
    }
    // The destination's positions are in force only for this copy. Restoring them afterwards also
    // makes the next draw apply the framebuffer's again.
    applySamplePositions(static_cast<const D3D12Texture*>(dstTexture));
    d3d->CopyResource(d, s);
    restoreDefaultSamplePositions();
}

void D3D12CommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    const auto* dst = static_cast<const D3D12Texture*>(dstTexture);
    ID3D12Resource* s = resourceOf(srcTexture);
    if (d3d == nullptr || dst == nullptr || dst->resource == nullptr || s == nullptr) {
        return;
    }
    applySamplePositions(dst);
    // Resolves just subresource 0, the first mip of the first layer. Samples are read in the
    // destination's format, which the source has to be compatible with.
    d3d->ResolveSubresource(dst->resource, 0, s, 0, static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(dst->desc.format)));
    restoreDefaultSamplePositions();
}

void D3D12CommandList::resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                                            const RenderTexture* srcTexture, const RenderRect* srcRect,
                                            RenderResolveMode resolveMode) {
    const auto* dst = static_cast<const D3D12Texture*>(dstTexture);
    ID3D12Resource* s = resourceOf(srcTexture);
    // Region resolves exist only on the newer interface, so without d3d1 the call records nothing.
    if (d3d1 == nullptr || dst == nullptr || dst->resource == nullptr || s == nullptr) {
        return;
    }
    applySamplePositions(dst);
    D3D12_RECT rect{};
    if (srcRect != nullptr) {
        rect = {srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    }
    // A mode other than MIN or MAX averages the samples. MIN and MAX suit depth, where an average
    // of two surfaces would lie on neither.
    D3D12_RESOLVE_MODE mode = D3D12_RESOLVE_MODE_AVERAGE;
    if (resolveMode == RenderResolveMode::MIN) {
        mode = D3D12_RESOLVE_MODE_MIN;
    } else if (resolveMode == RenderResolveMode::MAX) {
        mode = D3D12_RESOLVE_MODE_MAX;
    }
    // A null rectangle resolves the whole source subresource, placed at dstX, dstY in the
    // destination.
    d3d1->ResolveSubresourceRegion(dst->resource, 0, dstX, dstY, s, 0, srcRect != nullptr ? &rect : nullptr,
                                   static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(dst->desc.format)), mode);
    restoreDefaultSamplePositions();
}

void D3D12CommandList::discardTexture(const RenderTexture* texture) {
    ID3D12Resource* t = resourceOf(texture);
    if (d3d != nullptr && t != nullptr) {
        // The null region covers the whole resource. Its contents are undefined afterwards, so it
        // must be cleared or fully written before it is read.
        d3d->DiscardResource(t, nullptr);
    }
}

void D3D12CommandList::writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) {
    const auto* pool = static_cast<const D3D12QueryPool*>(queryPool);
    if (d3d == nullptr || pool == nullptr || !pool->isValid() || queryIndex >= pool->results.size()) {
        return;
    }
    // A timestamp has no beginning in D3D12: EndQuery alone records the time at which the GPU gets
    // there.
    d3d->EndQuery(pool->queryHeap, D3D12_QUERY_TYPE_TIMESTAMP, queryIndex);
    // Resolving at once copies this one value to its own place in the readback buffer, so no
    // separate step is needed at the end of the list. The CPU may read it only after the
    // submission has finished on the GPU.
    d3d->ResolveQueryData(pool->queryHeap, D3D12_QUERY_TYPE_TIMESTAMP, queryIndex, 1,
                          resourceOf(pool->readbackBuffer.get()), d3d12::timestampOffset(queryIndex));
}

// ---- Queue submission -------------------------------------------------------------------------------------------

std::unique_ptr<RenderCommandList> D3D12CommandQueue::createCommandList() {
    // The list keeps a pointer to this queue and reaches the device and descriptor heaps through
    // it, so the queue must outlive the list.
    return std::make_unique<D3D12CommandList>(this);
}

void D3D12CommandQueue::executeCommandLists(const RenderCommandList* const* commandLists,
                                            std::uint32_t commandListCount,
                                            RenderCommandSemaphore* const* waitSemaphores,
                                            std::uint32_t waitSemaphoreCount,
                                            RenderCommandSemaphore* const* signalSemaphores,
                                            std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    if (d3d == nullptr) {
        return;
    }
    // The order of the calls is what synchronises the work: waits queued first hold back the
    // lists, and signals queued after the lists fire only when these have finished. The waits
    // block the GPU queue, not the calling thread.
    for (std::uint32_t i = 0; waitSemaphores != nullptr && i < waitSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(waitSemaphores[i]);
        if (semaphore != nullptr && semaphore->d3d != nullptr) {
            d3d->Wait(semaphore->d3d, semaphore->values.waitValue());
        }
    }
    auto& lists = scratch<ID3D12CommandList*>();
    for (std::uint32_t i = 0; commandLists != nullptr && i < commandListCount; i++) {
        const auto* list = static_cast<const D3D12CommandList*>(commandLists[i]);
        // Lists that could not be created are left out. The others must have been closed with
        // end(), as D3D12 does not execute an open list.
        if (list != nullptr && list->d3d != nullptr) {
            lists.push_back(list->d3d);
        }
    }
    // An empty submission is skipped, but its waits and signals still take effect.
    if (!lists.empty()) {
        d3d->ExecuteCommandLists(static_cast<UINT>(lists.size()), lists.data());
    }
    for (std::uint32_t i = 0; signalSemaphores != nullptr && i < signalSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(signalSemaphores[i]);
        if (semaphore != nullptr && semaphore->d3d != nullptr) {
            d3d->Signal(semaphore->d3d, semaphore->values.nextSignal());
        }
    }
    auto* fence = static_cast<D3D12CommandFence*>(signalFence);
    if (fence != nullptr && fence->isValid()) {
        // Queued last, so reaching this value means that all lists of this call are done.
        d3d->Signal(fence->d3d, fence->fenceValue);
        fence->d3d->SetEventOnCompletion(fence->fenceValue, fence->fenceEvent);
        // fenceValue is the next value to signal, so the one just queued is fenceValue - 1.
        // Starting from 5, the queue signals 5, the event is tied to 5, and the field becomes 6.
        fence->fenceValue++;
        fence->pending = true;
    }
}

// Blocks the calling thread until the fence's latest submission is done. Returns true once the
// wait is over, and false for an invalid fence, one with nothing pending or a lost device.
bool D3D12CommandQueue::waitForCommandFence(RenderCommandFence* commandFence) {
    auto* fence = static_cast<D3D12CommandFence*>(commandFence);
    if (fence == nullptr || !fence->isValid()) {
        return false;
    }
    const d3d12::FenceWaitResult result = d3d12::waitForFence(
        fence->pending.load(),
        [&](std::uint32_t ms) {
            // The fence's own value decides; the event only wakes the wait. An event set for an
            // earlier value that nobody waited for wakes it early, and it waits again.
            const std::uint64_t target = fence->fenceValue - 1;
            // A fixed deadline keeps early wakes from stretching the wait: with 1000 ms allowed
            // and a wake after 300, the next round waits 700 at most.
            const ULONGLONG deadline = GetTickCount64() + ms;
            for (;;) {
                // Tested before sleeping, so a fence that is already complete returns at once,
                // even with a limit of 0.
                if (fence->d3d->GetCompletedValue() >= target) {
                    return true;
                }
                const ULONGLONG now = GetTickCount64();
                if (now >= deadline) {
                    return false;
                }
                if (WaitForSingleObjectEx(fence->fenceEvent, static_cast<DWORD>(deadline - now), FALSE) ==
                    WAIT_FAILED) {
                    // A failed wait returns immediately; the short sleep keeps the loop from
                    // spinning at full speed until the deadline.
                    Sleep(1);
                }
            }
        },
        [&]() -> std::uint32_t {
            const HRESULT reason = device->d3dDevice->GetDeviceRemovedReason();
            return static_cast<std::uint32_t>(reason);
        },
        stderr);
    // A removed device reports every fence value as reached.
    const bool removed =
        result == d3d12::FenceWaitResult::DEVICE_LOST ||
        (result == d3d12::FenceWaitResult::SIGNALLED && fence->d3d->GetCompletedValue() == UINT64_MAX &&
         FAILED(device->d3dDevice->GetDeviceRemovedReason()));
    if (removed) {
        device->reportDeviceLost();
        return false;
    }
    if (result == d3d12::FenceWaitResult::NOT_PENDING) {
        return false;
    }
    // Cleared only after a completed wait, so a second wait without a new submission finds nothing
    // pending.
    fence->pending = false;
    return true;
}

} // namespace facet

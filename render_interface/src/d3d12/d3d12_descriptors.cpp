// Descriptor heaps with their free runs, and descriptor sets that own one run per heap.
#include "d3d12_objects.h"

#include <cstdio>

namespace facet {

using d3d12::DescriptorSetLayout;

// ---- Heap allocator --------------------------------------------------------------------------------

D3D12DescriptorHeapAllocator::D3D12DescriptorHeapAllocator(D3D12Device* device, std::uint32_t size,
                                                           D3D12_DESCRIPTOR_HEAP_TYPE type)
    : size(size) {
    // The distance between neighbouring descriptors depends on the heap type and the GPU, so it is
    // asked from the device once and kept for the slot arithmetic in getHostHandleAt and
    // getShaderHandleAt.
    handleIncrement = device->d3dDevice->GetDescriptorHandleIncrementSize(type);
    // D3D12 accepts the shader-visible flag on these two heap types alone. Render target and depth
    // stencil heaps would fail to create with it, and are reached through CPU handles.
    const bool shaderVisible =
        type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = type;
    desc.NumDescriptors = size;
    desc.Flags = shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    desc.NodeMask = 0;
    // A failure is logged by d3dSucceeded and ends the constructor with heap null and without a
    // run tracker.
    if (!d3dSucceeded(device->d3dDevice->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap)), "CreateDescriptorHeap")) {
        heap = nullptr;
        return;
    }
    hostStart = heap->GetCPUDescriptorHandleForHeapStart();
    // D3D12 gives a usable GPU start address only for a shader-visible heap, so getShaderHandleAt
    // has no meaning for the other heap types.
    if (shaderVisible) {
        shaderStart = heap->GetGPUDescriptorHandleForHeapStart();
    }
    // Created last, so the free-run tracker exists only when there is a real heap behind its
    // slots.
    runs = std::make_unique<d3d12::DescriptorRuns>(size);
}

D3D12DescriptorHeapAllocator::~D3D12DescriptorHeapAllocator() {
    releaseCom(heap);
}

// Widening the slot before multiplying keeps the product in the width of the address. With an
// increment of 32, slot 5 lies 160 bytes after hostStart. The slot must lie inside the heap, since
// nothing is checked here.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getHostHandleAt(std::uint32_t slot) const {
    return {hostStart.ptr + SIZE_T(slot) * handleIncrement};
}

// Same arithmetic on the GPU address, which is 64 bits wide on every platform. The result is what
// a root descriptor table takes, as in setShaderBindingTableInfo.
D3D12_GPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getShaderHandleAt(std::uint32_t slot) const {
    return {shaderStart.ptr + UINT64(slot) * handleIncrement};
}

// ---- Descriptor set ------------------------------------------------------------------------------------

D3D12DescriptorSet::D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc)
    : device(device), layout(desc) {
    // Samplers live in a heap of their own in D3D12, so a set needs up to two runs, one for each
    // kind. Each run is contiguous, which lets a single base handle address the whole table.
    if (layout.viewCount() > 0) {
        const std::uint32_t first = device->viewHeap->allocate(layout.viewCount());
        // Marking the set invalid makes the buffer, texture and sampler setters return before they
        // compute a handle. The run is recorded only after success, so the destructor never frees
        // slots that were not obtained.
        if (first == d3d12::NoSlot) {
            std::fprintf(stderr, "Allocator was unable to find free space for the set.");
            valid = false;
            return;
        }
        viewAllocation = {first, layout.viewCount()};
    }
    if (layout.samplerCount() > 0) {
        const std::uint32_t first = device->samplerHeap->allocate(layout.samplerCount());
        // A view run taken above stays recorded when this second allocation fails. The constructor
        // returns normally, so the destructor still runs and gives that run back.
        if (first == d3d12::NoSlot) {
            std::fprintf(stderr, "Allocator was unable to find free space for the set.");
            valid = false;
            return;
        }
        samplerAllocation = {first, layout.samplerCount()};
    }
}

// Gives back the runs with the same offset and count they were taken with. Freed slots can go to
// another set, so GPU work that reads this set must have finished. The heaps belong to the device,
// which therefore has to outlive the set.
D3D12DescriptorSet::~D3D12DescriptorSet() {
    if (viewAllocation.count > 0) {
        device->viewHeap->free(viewAllocation.offset, viewAllocation.count);
    }
    if (samplerAllocation.count > 0) {
        device->samplerHeap->free(samplerAllocation.offset, samplerAllocation.count);
    }
}

// The slot in a location counts from the start of the set's own run, and the kind picks which heap
// and run apply. With a view run at offset 100, slot 3 becomes heap slot 103.
D3D12_CPU_DESCRIPTOR_HANDLE D3D12DescriptorSet::handleOf(const DescriptorSetLayout::Location& location) const {
    if (location.kind == DescriptorSetLayout::Kind::SAMPLER) {
        return device->samplerHeap->getHostHandleAt(samplerAllocation.offset + location.slot);
    }
    return device->viewHeap->getHostHandleAt(viewAllocation.offset + location.slot);
}

// Writes one view descriptor whose form follows the range type declared in the layout, not the
// arguments. An invalid set, an unknown index, a sampler slot or a missing buffer leaves the
// descriptor unchanged.
void D3D12DescriptorSet::setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                                   const RenderBufferStructuredView* structuredView,
                                   const RenderBufferFormattedView* formattedView) {
    // An invalid set may lack its run, so it is treated like an index that was not found and one
    // test below covers both.
    const auto location = valid ? layout.locate(descriptorIndex) : std::nullopt;
    const auto* b = static_cast<const D3D12Buffer*>(buffer);
    if (!location || location->kind != DescriptorSetLayout::Kind::VIEW || b == nullptr || b->resource == nullptr) {
        return;
    }
    ID3D12Device* d3d = device->d3dDevice;
    const D3D12_CPU_DESCRIPTOR_HANDLE handle = handleOf(*location);
    const std::uint64_t total = b->desc.size;
    // Zero asks for the whole buffer and larger requests are clamped to its end. For a 1024-byte
    // buffer, 0 gives 1024, 256 gives 256 and 4096 gives 1024.
    const std::uint64_t size = bufferSize != 0 ? std::min(bufferSize, total) : total;
    using T = RenderDescriptorRangeType;
    const T type = location->type;
    switch (type) {
    case T::CONSTANT_BUFFER: {
        D3D12_CONSTANT_BUFFER_VIEW_DESC view{};
        view.BufferLocation = b->resource->GetGPUVirtualAddress();
        // D3D12 takes constant buffer view sizes only in multiples of 256 bytes, hence the helper
        // between the byte count and the view.
        view.SizeInBytes = static_cast<UINT>(d3d12::constantBufferViewSize(size));
        d3d->CreateConstantBufferView(&view, handle);
        break;
    }
    case T::FORMATTED_BUFFER:
    case T::READ_WRITE_FORMATTED_BUFFER: {
        const auto* f = static_cast<const D3D12BufferFormattedView*>(formattedView);
        // The element format comes from the formatted view alone, so without one there is nothing
        // to describe and the descriptor keeps its content.
        if (f == nullptr) {
            return;
        }
        const DXGI_FORMAT format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(f->format));
        // The first element is 0 here and FirstElement stays zero-initialised below, so formatted
        // views start at the beginning of the buffer.
        const UINT elements = d3d12::bufferViewElements(total, size, 0, RenderFormatSize(f->format));
        if (type == T::FORMATTED_BUFFER) {
            D3D12_SHADER_RESOURCE_VIEW_DESC view{};
            view.Format = format;
            view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
            // Needed even for an identity mapping: a zeroed field does not mean "components
            // unchanged" in D3D12. Unordered access views have no such field.
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            view.Buffer.NumElements = elements;
            d3d->CreateShaderResourceView(b->resource, &view, handle);
        } else {
            D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
            view.Format = format;
            view.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
            view.Buffer.NumElements = elements;
            // The null second argument means that no counter resource is attached to the view.
            d3d->CreateUnorderedAccessView(b->resource, nullptr, &view, handle);
        }
        break;
    }
    case T::STRUCTURED_BUFFER:
    case T::READ_WRITE_STRUCTURED_BUFFER: {
        // The stride is the unit in which the view counts, so a structured view without one cannot
        // be expressed.
        if (structuredView == nullptr || structuredView->structureByteStride == 0) {
            return;
        }
        const std::uint32_t stride = structuredView->structureByteStride;
        // A size of 0 means the rest of the buffer from the first element, never past its end.
        const UINT elements =
            d3d12::bufferViewElements(total, bufferSize != 0 ? size : 0, structuredView->firstElement, stride);
        if (type == T::STRUCTURED_BUFFER) {
            D3D12_SHADER_RESOURCE_VIEW_DESC view{};
            // Structured views must leave the format unknown, because the stride defines the
            // element. FirstElement counts in strides, not bytes: element 4 with stride 16 starts
            // at byte 64.
            view.Format = DXGI_FORMAT_UNKNOWN;
            view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            view.Buffer.FirstElement = structuredView->firstElement;
            view.Buffer.NumElements = elements;
            view.Buffer.StructureByteStride = stride;
            d3d->CreateShaderResourceView(b->resource, &view, handle);
        } else {
            D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
            view.Format = DXGI_FORMAT_UNKNOWN;
            view.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
            view.Buffer.FirstElement = structuredView->firstElement;
            view.Buffer.NumElements = elements;
            view.Buffer.StructureByteStride = stride;
            d3d->CreateUnorderedAccessView(b->resource, nullptr, &view, handle);
        }
        break;
    }
    case T::BYTE_ADDRESS_BUFFER: {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        // Raw views must use this format together with the raw flag. They count 32-bit words,
        // hence the division by 4: 1024 bytes give 256 elements, and a tail shorter than 4 bytes
        // is left out, so 10 bytes give 2.
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Buffer.NumElements = static_cast<UINT>(size / 4);
        view.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_RAW;
        d3d->CreateShaderResourceView(b->resource, &view, handle);
        break;
    }
    case T::READ_WRITE_BYTE_ADDRESS_BUFFER: {
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        view.Buffer.NumElements = static_cast<UINT>(size / 4);
        view.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_RAW;
        d3d->CreateUnorderedAccessView(b->resource, nullptr, &view, handle);
        break;
    }
    // Texture and sampler range types do not describe buffers, so the descriptor stays as it was.
    default: break;
    }
}

// The layout argument is unused, since a D3D12 descriptor does not record a resource state. A
// sampled slot without a texture gets a null descriptor, while a read-write slot without one is
// left unchanged.
void D3D12DescriptorSet::setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout,
                                    const RenderTextureView* textureView) {
    const auto location = valid ? layout.locate(descriptorIndex) : std::nullopt;
    if (!location || location->kind != DescriptorSetLayout::Kind::VIEW) {
        return;
    }
    const auto* t = static_cast<const D3D12Texture*>(texture);
    const auto* v = static_cast<const D3D12TextureView*>(textureView);
    ID3D12Device* d3d = device->d3dDevice;
    const D3D12_CPU_DESCRIPTOR_HANDLE handle = handleOf(*location);
    const bool hasTexture = t != nullptr && t->resource != nullptr;
    using D = RenderTextureViewDimension;
    if (location->type == RenderDescriptorRangeType::TEXTURE) {
        // With no resource to derive them from, D3D12 needs the format and dimension spelled out.
        // Reads through a null descriptor are defined to return zero, whereas skipping the write
        // would leave the previous texture bound.
        if (!hasTexture) {
            D3D12_SHADER_RESOURCE_VIEW_DESC view{};
            view.Format = DXGI_FORMAT_R32_FLOAT;
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            d3d->CreateShaderResourceView(nullptr, &view, handle);
            return;
        }
        // A null description makes D3D12 derive the view from the resource's own format and
        // dimension.
        if (v == nullptr) {
            d3d->CreateShaderResourceView(t->resource, nullptr, handle);
            return;
        }
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = static_cast<DXGI_FORMAT>(v->format);
        view.Shader4ComponentMapping = v->componentMapping;
        const d3d12::ViewRange& r = v->range;
        // Decided by the texture, not by the view's range. A view of the single layer 2 in a
        // 4-layer texture must still use the array form, because only that form carries a layer
        // index.
        const bool array = t->desc.arraySize >= 2;
        const bool multisampled = t->desc.multisampling.sampleCount >= 2;
        switch (v->dimension) {
        case D::TEXTURE_1D:
            if (!array) {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1D;
                view.Texture1D = {r.mipSlice, r.mipLevels, 0.0f};
            } else {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1DARRAY;
                view.Texture1DArray = {r.mipSlice, r.mipLevels, r.arrayIndex, r.arraySize, 0.0f};
            }
            break;
        case D::TEXTURE_2D:
            // Multisampled textures have a single mip level, so these forms carry no mip range,
            // and the non-array one has nothing to fill in.
            if (multisampled) {
                if (!array) {
                    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
                } else {
                    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
                    view.Texture2DMSArray = {r.arrayIndex, r.arraySize};
                }
            } else if (!array) {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
                view.Texture2D = {r.mipSlice, r.mipLevels, 0, 0.0f};
            } else {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
                view.Texture2DArray = {r.mipSlice, r.mipLevels, r.arrayIndex, r.arraySize, 0, 0.0f};
            }
            break;
        case D::TEXTURE_3D:
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
            view.Texture3D = {r.mipSlice, r.mipLevels, 0.0f};
            break;
        case D::TEXTURE_CUBE:
            // Six layers make one cube, so a texture needs more than six before the array form
            // applies. There the start is given as a layer but the length in cubes: a range of 12
            // layers gives 12 / 6 = 2.
            if (t->desc.arraySize < 7) {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
                view.TextureCube = {r.mipSlice, r.mipLevels, 0.0f};
            } else {
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
                view.TextureCubeArray = {r.mipSlice, r.mipLevels, r.arrayIndex, r.arraySize / 6, 0.0f};
            }
            break;
        default: return;
        }
        d3d->CreateShaderResourceView(t->resource, &view, handle);
    } else if (location->type == RenderDescriptorRangeType::READ_WRITE_TEXTURE && hasTexture) {
        if (v == nullptr) {
            d3d->CreateUnorderedAccessView(t->resource, nullptr, nullptr, handle);
            return;
        }
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = static_cast<DXGI_FORMAT>(v->format);
        const d3d12::ViewRange& r = v->range;
        // An unordered access view addresses one mip level, so mipLevels of the range plays no
        // part below. The array choice follows the texture, as for sampled views.
        const bool array = t->desc.arraySize >= 2;
        switch (v->dimension) {
        case D::TEXTURE_1D:
            if (!array) {
                view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1D;
                view.Texture1D = {r.mipSlice};
            } else {
                view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1DARRAY;
                view.Texture1DArray = {r.mipSlice, r.arrayIndex, r.arraySize};
            }
            break;
        case D::TEXTURE_2D:
            if (!array) {
                view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
                view.Texture2D = {r.mipSlice, 0};
            } else {
                view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
                view.Texture2DArray = {r.mipSlice, r.arrayIndex, r.arraySize, 0};
            }
            break;
        case D::TEXTURE_3D:
            view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
            view.Texture3D = {r.mipSlice, 0, 0};
            break;
        default:
            // A cube view has no unordered-access form: the descriptor is left as it was.
            return;
        }
        d3d->CreateUnorderedAccessView(t->resource, nullptr, &view, handle);
    }
}

// Accepts sampler slots only, so a view index passed by mistake cannot write into the sampler
// heap. CreateSampler stores the full description in the heap slot, and the descriptor does not
// refer back to the sampler object afterwards.
void D3D12DescriptorSet::setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) {
    const auto location = valid ? layout.locate(descriptorIndex) : std::nullopt;
    const auto* s = static_cast<const D3D12Sampler*>(sampler);
    if (!location || location->kind != DescriptorSetLayout::Kind::SAMPLER || s == nullptr) {
        return;
    }
    device->d3dDevice->CreateSampler(&s->samplerDesc, handleOf(*location));
}

void D3D12DescriptorSet::setAccelerationStructure(std::uint32_t, const RenderAccelerationStructure*) {
    // Acceleration structures need ray tracing, which this build does not offer.
}

} // namespace facet

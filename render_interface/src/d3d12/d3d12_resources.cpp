// Buffers, textures and their views, samplers, pools and acceleration structures.
#include "d3d12_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace facet {

namespace {

// Creates the memory-backed objects of the Direct3D 12 back end, together with the views and
// samplers that describe how they are read. Buffers and textures translate their description, ask
// the device's memoryAllocator for a resource and an allocation, and set resource to null if that
// fails; later methods test for this. Those made from a pool draw on its memoryPool, so they must
// be destroyed before the pool. Texture views and samplers hold translated values and write no
// descriptors here.
D3D12_HEAP_PROPERTIES heapProperties(std::uint32_t type) {
    D3D12_HEAP_PROPERTIES properties{};
    properties.Type = static_cast<D3D12_HEAP_TYPE>(type);
    properties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_UNKNOWN;
    properties.MemoryPoolPreference = D3D12_MEMORY_POOL_UNKNOWN;
    return properties;
}

} // namespace

// ---- Buffers ----------------------------------------------------------------------------------------

D3D12Buffer::D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc)
    : device(device), pool(pool), desc(desc) {
    D3D12_RESOURCE_DESC resourceDesc{};
    // Direct3D fixes the shape of a buffer: height, depth, mip levels and sample count of 1, no
    // format, and row-major layout. Only the width, in bytes, and the flags vary.
    resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    resourceDesc.Width = desc.size;
    resourceDesc.Height = 1;
    resourceDesc.DepthOrArraySize = 1;
    resourceDesc.MipLevels = 1;
    resourceDesc.Format = DXGI_FORMAT_UNKNOWN;
    resourceDesc.SampleDesc.Count = 1;
    resourceDesc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    resourceDesc.Flags = static_cast<D3D12_RESOURCE_FLAGS>(d3d12::bufferResourceFlags(desc.flags));
    // Upload and readback heaps dictate the state a resource must start in, so the state depends
    // on the heap type. It is stored so that later transitions start from the state the buffer was
    // created in.
    resourceStates = d3d12::bufferInitialState(desc.heapType, desc.flags);
    // A pool object can exist without memory when createPool failed. Going on would pass a null
    // pool to the allocator, just as for a buffer with no pool at all, so the constructor stops
    // here.
    if (pool != nullptr && pool->memoryPool == nullptr) {
        d3dSucceeded(E_INVALIDARG, "CreateResource"); // the pool has no memory to give
        return;
    }
    const HRESULT result = device->memoryAllocator->createResource(
        resourceDesc, heapProperties(d3d12::heapType(desc.heapType)),
        static_cast<D3D12_RESOURCE_STATES>(resourceStates), nullptr, desc.committed,
        pool != nullptr ? pool->memoryPool : nullptr, d3d12::PlacedKind::BUFFER, &resource, allocation);
    if (!d3dSucceeded(result, "CreateResource")) {
        resource = nullptr;
    }
}

D3D12Buffer::~D3D12Buffer() {
    // The resource goes first, because its memory must not be handed out again while the resource
    // still exists.
    releaseCom(resource);
    device->memoryAllocator->free(allocation);
}

void* D3D12Buffer::map(std::uint32_t subresource, const RenderRange* readRange) {
    if (resource == nullptr) {
        return nullptr;
    }
    D3D12_RANGE range{};
    if (readRange != nullptr) {
        range = {static_cast<SIZE_T>(readRange->begin), static_cast<SIZE_T>(readRange->end)};
    }
    void* data = nullptr;
    // Direct3D reads a null range as "the CPU may read everything" and an empty one as "it reads
    // nothing", so a missing readRange must be passed on as null and not as the zeroed struct.
    if (FAILED(resource->Map(subresource, readRange != nullptr ? &range : nullptr, &data))) {
        return nullptr;
    }
    return data;
}

void D3D12Buffer::unmap(std::uint32_t subresource, const RenderRange* writtenRange) {
    if (resource == nullptr) {
        return;
    }
    D3D12_RANGE range{};
    if (writtenRange != nullptr) {
        range = {static_cast<SIZE_T>(writtenRange->begin), static_cast<SIZE_T>(writtenRange->end)};
    }
    // As in map, null and an empty range differ: null means that the whole subresource may have
    // been written.
    resource->Unmap(subresource, writtenRange != nullptr ? &range : nullptr);
}

std::unique_ptr<RenderBufferFormattedView> D3D12Buffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<D3D12BufferFormattedView>(this, format);
}

void D3D12Buffer::setName(const std::string& name) {
    if (resource != nullptr) {
        resource->SetName(wideName(name).c_str());
    }
}

std::uint64_t D3D12Buffer::getDeviceAddress() const {
    return resource != nullptr ? resource->GetGPUVirtualAddress() : 0;
}

// ---- Textures ---------------------------------------------------------------------------------------

D3D12Texture::D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc)
    : device(device), pool(pool), desc(desc) {
    // The stored description outlives this call, but the clear value it points to belongs to the
    // caller, so the member's pointer is dropped. The code below reads the parameter desc, which
    // still has it.
    this->desc.optimizedClearValue = nullptr;
    D3D12_RESOURCE_DESC resourceDesc{};
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D: resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE1D; break;
    case RenderTextureDimension::TEXTURE_2D: resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D; break;
    case RenderTextureDimension::TEXTURE_3D: resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D; break;
    default: resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_UNKNOWN; break;
    }
    resourceDesc.Width = desc.width;
    resourceDesc.Height = desc.height;
    // Direct3D uses one field for two meanings: a 3D texture of depth 32 stores 32, and a 2D
    // texture with 6 array slices stores 6.
    resourceDesc.DepthOrArraySize =
        static_cast<UINT16>(desc.dimension == RenderTextureDimension::TEXTURE_3D ? desc.depth : desc.arraySize);
    resourceDesc.MipLevels = static_cast<UINT16>(desc.mipLevels);
    resourceDesc.Format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(desc.format));
    resourceDesc.SampleDesc.Count = std::max<std::uint32_t>(1, desc.multisampling.sampleCount);
    resourceDesc.Layout = desc.textureArrangement == RenderTextureArrangement::ROW_MAJOR
                              ? D3D12_TEXTURE_LAYOUT_ROW_MAJOR
                              : D3D12_TEXTURE_LAYOUT_UNKNOWN;
    resourceDesc.Flags = static_cast<D3D12_RESOURCE_FLAGS>(d3d12::textureResourceFlags(desc.flags));
    // The same guard as in the buffer constructor, for a pool whose memory could not be created.
    if (pool != nullptr && pool->memoryPool == nullptr) {
        d3dSucceeded(E_INVALIDARG, "CreateResource");
        return;
    }
    D3D12_CLEAR_VALUE clear{};
    if (desc.optimizedClearValue != nullptr) {
        const std::uint32_t format = d3d12::dxgiFormat(desc.optimizedClearValue->format);
        const bool depth = (desc.flags & RenderTextureFlag::DEPTH_TARGET) != 0;
        // The clear format has to suit the view that will do the clearing, and depth views use
        // formats from depthStencilFormat.
        clear.Format = static_cast<DXGI_FORMAT>(depth ? d3d12::depthStencilFormat(format) : format);
        static_assert(sizeof(clear.Color) == sizeof(desc.optimizedClearValue->color));
        // Color and DepthStencil share storage in a union, so writing both would overwrite one
        // with the other.
        if (depth) {
            clear.DepthStencil.Depth = desc.optimizedClearValue->depth;
            clear.DepthStencil.Stencil = desc.optimizedClearValue->stencil;
        } else {
            std::memcpy(clear.Color, &desc.optimizedClearValue->color, sizeof(clear.Color));
        }
    }
    const HRESULT result = device->memoryAllocator->createResource(
        resourceDesc, heapProperties(D3D12_HEAP_TYPE_DEFAULT), D3D12_RESOURCE_STATE_COMMON,
        desc.optimizedClearValue != nullptr ? &clear : nullptr, d3d12::textureCommitted(desc),
        pool != nullptr ? pool->memoryPool : nullptr, d3d12::placedKind(false, desc.flags), &resource, allocation);
    if (!d3dSucceeded(result, "CreateResource")) {
        resource = nullptr;
    }
}

D3D12Texture::~D3D12Texture() {
    releaseCom(resource);
    // A swap chain's textures are created without a device and receive one in takeBackBuffers, so
    // the pointer has to be tested.
    if (device != nullptr) {
        device->memoryAllocator->free(allocation);
    }
}

// Drops the COM reference and leaves the allocation alone. The swap chain uses this for back
// buffers, whose memory belongs to DXGI.
void D3D12Texture::releaseResource() {
    releaseCom(resource);
}

std::unique_ptr<RenderTextureView> D3D12Texture::createTextureView(const RenderTextureViewDesc& viewDesc) {
    return std::make_unique<D3D12TextureView>(this, viewDesc);
}

void D3D12Texture::setName(const std::string& name) {
    if (resource != nullptr) {
        resource->SetName(wideName(name).c_str());
    }
}

D3D12TextureView::D3D12TextureView(D3D12Texture* texture, const RenderTextureViewDesc& desc)
    : texture(texture), desc(desc), dimension(desc.dimension) {
    // This format is for shader reads; the framebuffer code starts again from desc.format, because
    // target and depth views need their own mapping.
    format = d3d12::shaderViewFormat(d3d12::dxgiFormat(desc.format));
    range = d3d12::clampTextureView(texture->desc.mipLevels, texture->desc.arraySize, desc);
    componentMapping = d3d12::encodeComponentMapping(desc.componentMapping);
}

// ---- Samplers -----------------------------------------------------------------------------------------

D3D12Sampler::D3D12Sampler(D3D12Device* device, const RenderSamplerDesc& desc)
    : device(device), borderColor(desc.borderColor), shaderVisibility(desc.shaderVisibility) {
    // borderColor and shaderVisibility are kept beside the native description because a static
    // sampler in a root signature needs both, and D3D12_SAMPLER_DESC has no visibility field and
    // stores the colour as floats.
    const d3d12::SamplerState s = d3d12::samplerState(desc);
    samplerDesc.Filter = static_cast<D3D12_FILTER>(s.filter);
    samplerDesc.AddressU = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(s.addressU);
    samplerDesc.AddressV = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(s.addressV);
    samplerDesc.AddressW = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(s.addressW);
    samplerDesc.MipLODBias = s.mipLODBias;
    samplerDesc.MaxAnisotropy = s.maxAnisotropy;
    samplerDesc.ComparisonFunc = static_cast<D3D12_COMPARISON_FUNC>(s.comparisonFunc);
    std::copy(std::begin(s.borderColor), std::end(s.borderColor), samplerDesc.BorderColor);
    samplerDesc.MinLOD = s.minLOD;
    samplerDesc.MaxLOD = s.maxLOD;
}

// ---- Pools -----------------------------------------------------------------------------------------------

D3D12Pool::D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool customUpload) : device(device), desc(desc) {
    D3D12_HEAP_PROPERTIES properties{};
    if (customUpload && desc.heapType == RenderHeapType::GPU_UPLOAD) {
        // This returns the upload heap's settings written out as a custom heap, with explicit page
        // property and memory pool.
        properties = device->d3dDevice->GetCustomHeapProperties(0, D3D12_HEAP_TYPE_UPLOAD);
    } else {
        properties = heapProperties(d3d12::heapType(desc.heapType));
    }
    HRESULT result = S_OK;
    memoryPool = device->memoryAllocator->createPool(properties, desc.useLinearAlgorithm, desc.allowOnlyBuffers,
                                                     desc.minBlockCount, desc.maxBlockCount, result);
    // The pool object survives the failure with a null memoryPool; createBuffer and createTexture
    // then stop at the guards in the resource constructors.
    if (memoryPool == nullptr) {
        std::fprintf(stderr, "CreatePool failed with error code 0x%lX.\n", static_cast<unsigned long>(result));
    }
}

D3D12Pool::~D3D12Pool() {
    if (memoryPool != nullptr) {
        device->memoryAllocator->destroyPool(memoryPool);
    }
}

std::unique_ptr<RenderBuffer> D3D12Pool::createBuffer(const RenderBufferDesc& bufferDesc) {
    return std::make_unique<D3D12Buffer>(device, this, bufferDesc);
}

std::unique_ptr<RenderTexture> D3D12Pool::createTexture(const RenderTextureDesc& textureDesc) {
    return std::make_unique<D3D12Texture>(device, this, textureDesc);
}

// Allocates nothing: it records a region of an existing buffer, which must stay alive for as long
// as the structure is used.
D3D12AccelerationStructure::D3D12AccelerationStructure(D3D12Device* device, const RenderAccelerationStructureDesc& desc)
    : device(device), buffer(static_cast<const D3D12Buffer*>(desc.buffer.ref)), offset(desc.buffer.offset),
      size(desc.size), type(desc.type) {}

} // namespace facet

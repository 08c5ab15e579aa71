// Swap chains on Win32 windows, framebuffers of render-target and depth-stencil views, and
// timestamp query pools.
#include "d3d12_objects.h"

#include <cstdio>
#include <cstring>

namespace facet {

// ---- Swap chain -------------------------------------------------------------------------------------

D3D12SwapChain::D3D12SwapChain(D3D12CommandQueue* queue, const RenderSwapChainDesc& desc)
    : renderWindow(desc.renderWindow), format(desc.format), textureCount(desc.textureCount),
      presentWaitEnabled(desc.presentWaitEnabled), maxFrameLatency(desc.maxFrameLatency), commandQueue(queue) {
    dxgiFormat = d3d12::dxgiFormat(format);
    // The size is read before the early return below, so width and height are defined even when no
    // swap chain is made. Without a window both are 0.
    clientSize(width, height);
    D3D12Interface* owner = queue->device->owner;
    // The flags are kept in a member because ResizeBuffers needs them again: it cannot add or
    // remove the tearing or waitable flag after creation. present passes them to its plan as well.
    swapChainFlags = d3d12::swapChainFlags(owner->tearingSupported);
    if (queue->d3d == nullptr || renderWindow.window == nullptr) {
        return;
    }
    DXGI_SWAP_CHAIN_DESC1 chainDesc{};
    chainDesc.Width = width;
    chainDesc.Height = height;
    chainDesc.Format = static_cast<DXGI_FORMAT>(dxgiFormat);
    chainDesc.Stereo = FALSE;
    // Flip-model swap chains cannot be multisampled, so multisampled rendering has to be resolved
    // into a back buffer.
    chainDesc.SampleDesc = {1, 0};
    chainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // The flip model needs at least 2 buffers, so creation fails when textureCount is 0 or 1.
    chainDesc.BufferCount = textureCount;
    chainDesc.Scaling = DXGI_SCALING_STRETCH;
    chainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    chainDesc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    chainDesc.Flags = swapChainFlags;
    HWND window = reinterpret_cast<HWND>(renderWindow.window);
    IDXGISwapChain1* chain1 = nullptr;
    // For Direct3D 12 the first argument must be the command queue and not the device, since
    // presents are scheduled on that queue.
    if (!d3dSucceeded(
            owner->dxgiFactory->CreateSwapChainForHwnd(queue->d3d, window, &chainDesc, nullptr, nullptr, &chain1),
            "CreateSwapChainForHwnd")) {
        return;
    }
    // This stops DXGI from switching to full screen on Alt+Enter, and it has to go to the factory
    // that created the chain. A failure here counts as failure of the whole swap chain, so chain1
    // is released and swapChain is not assigned.
    if (!d3dSucceeded(owner->dxgiFactory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER),
                      "MakeWindowAssociation")) {
        chain1->Release();
        return;
    }
    // The newer interface provides the back buffer index and the frame latency calls.
    // QueryInterface adds a reference of its own, so chain1 is released whether or not it
    // succeeds, and swapChain holds the reference that remains.
    if (FAILED(chain1->QueryInterface(IID_PPV_ARGS(&swapChain)))) {
        swapChain = nullptr;
    }
    chain1->Release();
    if (swapChain == nullptr) {
        return;
    }
    if (maxFrameLatency > 0) {
        swapChain->SetMaximumFrameLatency(maxFrameLatency);
    }
    // This handle belongs to the swap chain object, which closes it in its destructor.
    waitableObject = swapChain->GetFrameLatencyWaitableObject();
    // The elements are refilled in place after a resize, so pointers handed out by getTexture stay
    // valid while the resource inside them changes.
    textures.resize(textureCount);
    takeBackBuffers();
}

D3D12SwapChain::~D3D12SwapChain() {
    // The back buffers belong to the chain, so references to them are dropped before the chain
    // itself.
    for (D3D12Texture& texture : textures) {
        texture.releaseResource();
    }
    if (waitableObject != nullptr) {
        CloseHandle(waitableObject);
    }
    releaseCom(swapChain);
}

// Reads the drawable area without borders or title bar. A minimized window reports 0 by 0, the
// same result as a missing window or a failed call, so callers handle these cases alike.
void D3D12SwapChain::clientSize(std::uint32_t& w, std::uint32_t& h) const {
    RECT rect{};
    if (renderWindow.window != nullptr && GetClientRect(reinterpret_cast<HWND>(renderWindow.window), &rect)) {
        w = static_cast<std::uint32_t>(rect.right - rect.left);
        h = static_cast<std::uint32_t>(rect.bottom - rect.top);
    } else {
        w = h = 0;
    }
}

// Wraps DXGI buffer i in textures[i], so an index from acquireTexture selects the matching
// texture. It runs after creation and again after each successful ResizeBuffers, and it describes
// the textures with width and height, which must therefore be up to date before the call.
void D3D12SwapChain::takeBackBuffers() {
    for (std::uint32_t i = 0; i < textures.size(); i++) {
        D3D12Texture& texture = textures[i];
        texture.device = commandQueue->device;
        texture.desc = {};
        texture.desc.dimension = RenderTextureDimension::TEXTURE_2D;
        texture.desc.width = width;
        texture.desc.height = height;
        texture.desc.depth = 1;
        texture.desc.mipLevels = 1;
        texture.desc.arraySize = 1;
        texture.desc.format = format;
        texture.desc.flags = RenderTextureFlag::RENDER_TARGET;
        // COMMON and PRESENT are the same state value in Direct3D 12, so the tracked state agrees
        // with the PRESENT layout set next.
        texture.resourceStates = d3d12::State::COMMON;
        texture.layout = RenderTextureLayout::PRESENT;
        // GetBuffer adds a reference, which has to be released before ResizeBuffers can succeed;
        // resize does this through releaseResource.
        if (FAILED(swapChain->GetBuffer(i, IID_PPV_ARGS(&texture.resource)))) {
            texture.resource = nullptr;
        }
    }
}

// The index and semaphores are ignored: DXGI presents its current back buffer, and the present
// runs in order with work already submitted to the same queue. Drawing must therefore go to the
// texture that acquireTexture last returned.
bool D3D12SwapChain::present(std::uint32_t, RenderCommandSemaphore**, std::uint32_t) {
    if (swapChain == nullptr) {
        return false;
    }
    // DXGI accepts the tearing flag only with a sync interval of 0 and on a chain created with
    // tearing allowed, so interval and flags are chosen together.
    const d3d12::PresentPlan plan = d3d12::presentPlan(vsyncEnabled, presentWaitEnabled, swapChainFlags);
    // Success codes such as DXGI_STATUS_OCCLUDED, for a window that is not visible, also return
    // true.
    return SUCCEEDED(swapChain->Present(plan.syncInterval, plan.flags));
}

void D3D12SwapChain::wait() {
    // A latency of 0 asks for no waiting at all.
    if (waitableObject != nullptr && maxFrameLatency > 0) {
        // The handle acts like a semaphore and each wait takes one count, so waiting twice in one
        // frame can block for longer than intended.
        WaitForSingleObjectEx(waitableObject, INFINITE, FALSE);
    }
}

// ResizeBuffers fails while a reference to an old back buffer is held, so they are released first
// and new ones fetched afterwards. No GPU wait happens here: the caller must make sure that
// submitted work using the buffers has finished.
bool D3D12SwapChain::resize() {
    std::uint32_t w = 0, h = 0;
    clientSize(w, h);
    // A minimized window measures 0 by 0, and ResizeBuffers would take a 0 as a request to use the
    // window's size. Returning early keeps the old buffers and the stored size.
    if (w == 0 || h == 0 || swapChain == nullptr) {
        return false;
    }
    width = w;
    height = h;
    for (D3D12Texture& texture : textures) {
        texture.releaseResource();
    }
    if (!d3dSucceeded(
            swapChain->ResizeBuffers(textureCount, width, height, static_cast<DXGI_FORMAT>(dxgiFormat), swapChainFlags),
            "ResizeBuffers")) {
        return false;
    }
    takeBackBuffers();
    return true;
}

bool D3D12SwapChain::needsResize() const {
    std::uint32_t w = 0, h = 0;
    clientSize(w, h);
    return swapChain == nullptr || w != width || h != height;
}

RenderTexture* D3D12SwapChain::getTexture(std::uint32_t textureIndex) {
    // When the constructor stops before creating the chain, textures is empty and each index gives
    // null.
    return textureIndex < textures.size() ? &textures[textureIndex] : nullptr;
}

// Just reads the index from DXGI, without waiting or using the semaphore. DXGI moves the index on
// at a present, so two calls with no present between them return the same number.
bool D3D12SwapChain::acquireTexture(RenderCommandSemaphore*, std::uint32_t* textureIndex) {
    if (swapChain == nullptr || textureIndex == nullptr) {
        return false;
    }
    *textureIndex = swapChain->GetCurrentBackBufferIndex();
    return true;
}

std::unique_ptr<RenderSwapChain> D3D12CommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<D3D12SwapChain>(this, desc);
}

// ---- Framebuffers --------------------------------------------------------------------------------------

namespace {

// Without a view the descriptor covers mip 0 and all array slices; with one it covers the mip and
// slices the view names. The array and multisampled forms follow the texture and not the view, so
// a one-slice view of a 6-slice 2D texture still becomes a TEXTURE2DARRAY with a count of 1.
void createTargetView(ID3D12Device* device, const D3D12Texture* texture, const D3D12TextureView* view,
                      D3D12_CPU_DESCRIPTOR_HANDLE handle) {
    const RenderTextureDesc& t = texture->desc;
    D3D12_RENDER_TARGET_VIEW_DESC d{};
    d.Format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(view != nullptr ? view->desc.format : t.format));
    const bool array = t.arraySize >= 2;
    const bool multisampled = t.multisampling.sampleCount >= 2;
    const std::uint32_t mip = view != nullptr ? view->desc.mipSlice : 0;
    const std::uint32_t first = view != nullptr ? view->desc.arrayIndex : 0;
    const std::uint32_t count = view != nullptr ? view->desc.arraySize : t.arraySize;
    RenderTextureViewDimension dimension = view != nullptr ? view->dimension : RenderTextureViewDimension::UNKNOWN;
    if (view == nullptr) {
        switch (t.dimension) {
        case RenderTextureDimension::TEXTURE_1D: dimension = RenderTextureViewDimension::TEXTURE_1D; break;
        case RenderTextureDimension::TEXTURE_2D: dimension = RenderTextureViewDimension::TEXTURE_2D; break;
        case RenderTextureDimension::TEXTURE_3D: dimension = RenderTextureViewDimension::TEXTURE_3D; break;
        default: break;
        }
    }
    switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        if (array) {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1DARRAY;
            d.Texture1DArray = {mip, first, count};
        } else {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1D;
            d.Texture1D = {mip};
        }
        break;
    case RenderTextureViewDimension::TEXTURE_2D:
        // The combined case must be tested first, or a multisampled array would be taken for a
        // plain multisampled texture. The multisampled forms have no mip field, because such
        // textures have a single mip level.
        if (multisampled && array) {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY;
            d.Texture2DMSArray = {first, count};
        } else if (multisampled) {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
        } else if (array) {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {mip, first, count, 0};
        } else {
            d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
            d.Texture2D = {mip, 0};
        }
        break;
    case RenderTextureViewDimension::TEXTURE_3D:
        d.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
        // The last two numbers select depth slices, so {mip, 0, 1} exposes just the first slice of
        // that mip.
        d.Texture3D = {mip, 0, 1};
        break;
    default: d.ViewDimension = D3D12_RTV_DIMENSION_UNKNOWN; break;
    }
    device->CreateRenderTargetView(texture->resource, &d, handle);
}

// Makes the same choices as createTargetView. Direct3D has no 3D depth view, so a 3D texture ends
// in the UNKNOWN branch.
void createDepthView(ID3D12Device* device, const D3D12Texture* texture, const D3D12TextureView* view, bool readOnly,
                     D3D12_CPU_DESCRIPTOR_HANDLE handle) {
    const RenderTextureDesc& t = texture->desc;
    D3D12_DEPTH_STENCIL_VIEW_DESC d{};
    d.Format = static_cast<DXGI_FORMAT>(
        d3d12::depthStencilFormat(d3d12::dxgiFormat(view != nullptr ? view->desc.format : t.format)));
    // With read-only depth the same texture can be used for depth testing and read by a shader at
    // the same time.
    d.Flags = readOnly ? D3D12_DSV_FLAG_READ_ONLY_DEPTH : D3D12_DSV_FLAG_NONE;
    const bool array = t.arraySize >= 2;
    const bool multisampled = t.multisampling.sampleCount >= 2;
    const std::uint32_t mip = view != nullptr ? view->desc.mipSlice : 0;
    const std::uint32_t first = view != nullptr ? view->desc.arrayIndex : 0;
    const std::uint32_t count = view != nullptr ? view->desc.arraySize : t.arraySize;
    const bool oneD = view != nullptr ? view->dimension == RenderTextureViewDimension::TEXTURE_1D
                                      : t.dimension == RenderTextureDimension::TEXTURE_1D;
    const bool twoD = view != nullptr ? view->dimension == RenderTextureViewDimension::TEXTURE_2D
                                      : t.dimension == RenderTextureDimension::TEXTURE_2D;
    if (oneD) {
        if (array) {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1DARRAY;
            d.Texture1DArray = {mip, first, count};
        } else {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1D;
            d.Texture1D = {mip};
        }
    } else if (twoD) {
        if (multisampled && array) {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY;
            d.Texture2DMSArray = {first, count};
        } else if (multisampled) {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMS;
        } else if (array) {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
            d.Texture2DArray = {mip, first, count};
        } else {
            d.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
            d.Texture2D = {mip};
        }
    } else {
        d.ViewDimension = D3D12_DSV_DIMENSION_UNKNOWN;
    }
    device->CreateDepthStencilView(texture->resource, &d, handle);
}

} // namespace

// Takes one heap slot per attachment and carries on after a failure, so the three colour lists
// keep the same indices as the description. A failed attachment gets a null target and NoSlot, and
// clears valid.
D3D12Framebuffer::D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc) : device(device) {
    ID3D12Device* d3d = device->d3dDevice;
    for (std::uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        // A view takes precedence over a plain texture. If view i is null, colorAttachments[i] is
        // used with the default view, and if that is missing too the attachment counts as failed.
        const auto* view = desc.colorAttachmentViews != nullptr
                               ? static_cast<const D3D12TextureView*>(desc.colorAttachmentViews[i])
                               : nullptr;
        const D3D12Texture* texture = view != nullptr ? view->texture
                                      : desc.colorAttachments != nullptr
                                          ? static_cast<const D3D12Texture*>(desc.colorAttachments[i])
                                          : nullptr;
        if (i == 0 && texture != nullptr) {
            width = texture->desc.width;
            height = texture->desc.height;
        }
        std::uint32_t slot = d3d12::NoSlot;
        D3D12_CPU_DESCRIPTOR_HANDLE handle{};
        if (texture != nullptr && texture->resource != nullptr) {
            slot = device->renderTargetHeap->allocate(1);
            if (slot == d3d12::NoSlot) {
                std::fprintf(stderr, "Allocator was unable to find free space for the set.");
            } else {
                handle = device->renderTargetHeap->getHostHandleAt(slot);
                createTargetView(d3d, texture, view, handle);
            }
        }
        if (slot == d3d12::NoSlot) {
            valid = false;
        }
        colorTargets.push_back(slot != d3d12::NoSlot ? texture : nullptr);
        colorHandles.push_back(handle);
        colorHandleSlots.push_back(slot);
    }
    const auto* depthView = static_cast<const D3D12TextureView*>(desc.depthAttachmentView);
    const D3D12Texture* depth =
        depthView != nullptr ? depthView->texture : static_cast<const D3D12Texture*>(desc.depthAttachment);
    if (depth != nullptr) {
        // Colour attachment 0 decides the size; the depth texture does so only when there are no
        // colour attachments.
        if (desc.colorAttachmentsCount == 0) {
            const d3d12::Extent extent = d3d12::framebufferExtent(nullptr, &depth->desc);
            width = extent.width;
            height = extent.height;
        }
        // A depth texture without a resource ends with NoSlot, as a full heap does, but prints no
        // message because the heap was not asked.
        depthHandleSlot = depth->resource != nullptr ? device->depthStencilHeap->allocate(1) : d3d12::NoSlot;
        if (depthHandleSlot == d3d12::NoSlot) {
            if (depth->resource != nullptr) {
                std::fprintf(stderr, "Allocator was unable to find free space for the set.");
            }
            valid = false;
        } else {
            depthTarget = depth;
            depthHandle = device->depthStencilHeap->getHostHandleAt(depthHandleSlot);
            createDepthView(d3d, depth, depthView, desc.depthAttachmentReadOnly, depthHandle);
        }
    }
}

RenderTexture* D3D12Framebuffer::getColorAttachment(std::uint32_t index) const {
    // The framebuffer only names its attachments; they belong to their owners, who may change them.
    return index < colorTargets.size() ? const_cast<D3D12Texture*>(colorTargets[index]) : nullptr;
}

D3D12Framebuffer::~D3D12Framebuffer() {
    // Just the descriptor slots are given back, since the textures belong to others. The heaps are
    // reached through the device, so the framebuffer must be destroyed before it.
    for (std::uint32_t slot : colorHandleSlots) {
        if (slot != d3d12::NoSlot) {
            device->renderTargetHeap->free(slot, 1);
        }
    }
    if (depthHandleSlot != d3d12::NoSlot) {
        device->depthStencilHeap->free(depthHandleSlot, 1);
    }
}

// ---- Query pools ---------------------------------------------------------------------------------------------

D3D12QueryPool::D3D12QueryPool(D3D12Device* device, std::uint32_t queryCount) : device(device) {
    D3D12_QUERY_HEAP_DESC desc{};
    desc.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    desc.Count = queryCount;
    desc.NodeMask = 0;
    // On failure the constructor returns before results is sized, and queryResults returns early
    // for an empty list.
    if (!d3dSucceeded(device->d3dDevice->CreateQueryHeap(&desc, IID_PPV_ARGS(&queryHeap)), "CreateQueryHeap")) {
        queryHeap = nullptr;
        return;
    }
    RenderBufferDesc bufferDesc;
    // A resolved timestamp takes 8 bytes, so 100 queries need 800 bytes. The CPU cannot map a
    // query heap, so the values have to be resolved into this readback buffer by a command list.
    bufferDesc.size = std::uint64_t(queryCount) * 8;
    bufferDesc.heapType = RenderHeapType::READBACK;
    readbackBuffer = device->createBuffer(bufferDesc);
    results.assign(queryCount, 0);
}

D3D12QueryPool::~D3D12QueryPool() {
    readbackBuffer.reset();
    releaseCom(queryHeap);
}

// Reads whatever the GPU last resolved into the readback buffer and does not wait, so call it once
// the command list that resolves the queries has finished.
void D3D12QueryPool::queryResults() {
    if (!isValid() || results.empty()) {
        return;
    }
    void* data = readbackBuffer->map(0, nullptr);
    if (data == nullptr) {
        return;
    }
    std::memcpy(results.data(), data, results.size() * sizeof(std::uint64_t));
    // An empty range tells Direct3D that the CPU wrote nothing, whereas null would mean that the
    // whole buffer may have changed.
    const RenderRange nothingWritten{0, 0};
    readbackBuffer->unmap(0, &nothingWritten);
    // Each call converts a fresh copy of the raw ticks, so repeated calls do not convert twice. At
    // 10,000,000 ticks per second, one tick is 100 nanoseconds.
    for (std::uint64_t& value : results) {
        value = d3d12::ticksToNanoseconds(value, device->timestampFrequency);
    }
}

} // namespace facet

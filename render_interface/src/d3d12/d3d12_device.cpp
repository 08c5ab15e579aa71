// The Direct3D 12 interface and device: DXGI factory, adapter choice, capabilities, heaps, and the
// creation of queues, fences and semaphores.
#include "d3d12_objects.h"

#include <cstdio>
#include <cstring>

namespace facet {

// Turns an HRESULT into a bool and logs failures. FAILED tests the sign bit, so success codes
// other than S_OK also count as success. The call name serves the log text only.
bool d3dSucceeded(HRESULT result, const char* call) {
    if (FAILED(result)) {
        std::fprintf(stderr, "%s failed with error code 0x%lX.\n", call, static_cast<unsigned long>(result));
        return false;
    }
    return true;
}

// Converts UTF-8 to UTF-16 in two passes, one to measure and one to fill. An empty name, one too
// long for the API's int length, or malformed UTF-8 gives an empty string.
std::wstring wideName(const std::string& name) {
    if (name.empty() || name.size() > 0x7FFFFFFF) {
        return {};
    }
    const int length = static_cast<int>(name.size());
    // Passing an explicit length keeps a terminator out of the count, so the result is sized
    // exactly. The flag makes malformed input fail instead of being replaced with substitute
    // characters.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
    if (wide <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, out.data(), wide) <= 0) {
        return {};
    }
    return out;
}

namespace {

// The reverse conversion, for null-terminated input. Length -1 makes the API count the terminator
// as well, so "abc" measures 4 bytes and is cut back to 3 at the end.
std::string utf8Of(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed and 1 means there was only a terminator; both give an empty
    // string.
    if (bytes <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

} // namespace

// ---- Interface --------------------------------------------------------------------------------------

D3D12Interface::D3D12Interface() {
    std::fprintf(stderr, "[facetd3d12] ctor start\n");
    std::fprintf(stderr, "[facetd3d12] calling CreateDXGIFactory1 (workaround)\n");
    const HRESULT result = CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory));
    std::fprintf(stderr, "[facetd3d12] CreateDXGIFactory1 res=0x%lX factory=%p\n", static_cast<unsigned long>(result),
                 static_cast<void*>(dxgiFactory));
    if (FAILED(result)) {
        std::fprintf(stderr, "CreateDXGIFactory2 failed with error code 0x%lX.\n", static_cast<unsigned long>(result));
        dxgiFactory = nullptr;
        return;
    }
    IDXGIFactory5* factory5 = nullptr;
    // The newer factory interface is optional. Where it is missing, tearing support is simply not
    // detected and construction goes on. The extra reference is needed only for this one query.
    if (SUCCEEDED(dxgiFactory->QueryInterface(IID_PPV_ARGS(&factory5)))) {
        BOOL allow = FALSE;
        tearingSupported =
            SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allow, sizeof(allow))) &&
            allow != FALSE;
        factory5->Release();
    }
    capabilities.shaderFormat = RenderShaderFormat::DXIL;
    IDXGIAdapter1* adapter = nullptr;
    // EnumAdapters1 hands over a reference for each adapter, released at the end of each round.
    // The null test also ends the loop when the call fails with a code other than "not found".
    for (UINT i = 0; dxgiFactory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; i++) {
        if (adapter == nullptr) {
            break;
        }
        DXGI_ADAPTER_DESC1 desc{};
        // Uses the same flag test as the device constructor, so adapters skipped there are not
        // listed here. A listed adapter can still be turned down later, when device creation or
        // probing fails.
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && !d3d12::adapterSkipped(desc.Flags)) {
            deviceNames.push_back(utf8Of(desc.Description));
        }
        releaseCom(adapter);
    }
    std::fprintf(stderr, "[facetd3d12] ctor done, %zu adapters\n", deviceNames.size());
}

D3D12Interface::~D3D12Interface() {
    releaseCom(dxgiFactory);
}

// The device constructor cannot return an error, so validity is tested afterwards and the caller
// gets either a usable device or null.
std::unique_ptr<RenderDevice> D3D12Interface::createDevice(const std::string& preferredDeviceName) {
    auto device = std::make_unique<D3D12Device>(this, preferredDeviceName);
    if (!device->isValid()) {
        return nullptr;
    }
    return device;
}

// Follows the same pattern as createDevice: construct, test, and return null when the interface
// did not come up.
std::unique_ptr<RenderInterface> CreateD3D12Interface() {
    auto renderInterface = std::make_unique<D3D12Interface>();
    if (!renderInterface->isValid()) {
        return nullptr;
    }
    return renderInterface;
}

// ---- Device -----------------------------------------------------------------------------------------

namespace {

// Holds an adapter under examination together with what was learned about it. The pointers are raw
// references without a destructor, so each path through the loop must either release both or move
// them into the device.
struct Candidate {
    ID3D12Device* device = nullptr;
    IDXGIAdapter1* adapter = nullptr;
    RenderDeviceCapabilities capabilities;
    std::uint32_t shaderModel = 0;
    bool uma = false;
};

// Probes the features of a new device; false when its shader-model query failed outright.
bool probe(Candidate& c) {
    // The field is both input and output: it names the highest model to ask about and comes back
    // with the highest one supported up to that. The reported model therefore does not exceed 6.0.
    D3D12_FEATURE_DATA_SHADER_MODEL shaderModel{D3D_SHADER_MODEL_6_0};
    const HRESULT smResult =
        c.device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &shaderModel, sizeof(shaderModel));
    // A runtime answers "invalid argument" when it does not know the model asked about. That alone
    // does not disqualify the adapter, while other failures do.
    if (FAILED(smResult) && static_cast<std::uint32_t>(smResult) != d3d12::E_INVALIDARG_CODE) {
        return false;
    }
    c.shaderModel = static_cast<std::uint32_t>(shaderModel.HighestShaderModel);
    D3D12_FEATURE_DATA_D3D12_OPTIONS2 options2{};
    // A failed options query switches the dependent capabilities off and does not fail the probe.
    // Programmable sample positions need a tier above 0, and resolve modes follow the same
    // condition.
    const bool options2Read =
        SUCCEEDED(c.device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS2, &options2, sizeof(options2)));
    c.capabilities.sampleLocations = options2Read && options2.ProgrammableSamplePositionsTier > 0;
    c.capabilities.depthBounds = options2Read;
    c.capabilities.resolveModes = c.capabilities.sampleLocations;
    // Ray tracing needs the state-object and version-4 command-list interfaces, which this build
    // does not declare: the device never offers it, whatever options 5 says.
    c.capabilities.raytracing = false;
    c.capabilities.raytracingStateUpdate = false;
    D3D12_FEATURE_DATA_ARCHITECTURE1 architecture{};
    // A failed query counts as not unified, which keeps the upload heap emulation off.
    c.uma =
        SUCCEEDED(c.device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE1, &architecture, sizeof(architecture))) &&
        architecture.UMA != FALSE;
    return true;
}

} // namespace

// Examines the adapters in order, keeping at most one device at a time, then builds the allocator
// and descriptor heaps on the winner. Without a usable adapter it returns early with d3dDevice
// null and none of those objects made.
D3D12Device::D3D12Device(D3D12Interface* owner, const std::string& preferredDeviceName) : owner(owner) {
    description.name = "Unknown";
    std::fprintf(stderr, "[d3d12dev] ctor start; enumerating adapters\n");
    if (owner == nullptr || owner->dxgiFactory == nullptr) {
        std::fputs(d3d12::NoDeviceMessage, stderr);
        return;
    }
    d3d12::AdapterChooser chooser(preferredDeviceName);
    bool uma = false;
    IDXGIAdapter1* candidateAdapter = nullptr;
    // The chooser is asked first so that, once it has settled, no further adapter reference is
    // fetched that would then need releasing.
    for (UINT i = 0;
         !chooser.finished() && owner->dxgiFactory->EnumAdapters1(i, &candidateAdapter) != DXGI_ERROR_NOT_FOUND; i++) {
        if (candidateAdapter == nullptr) {
            break;
        }
        DXGI_ADAPTER_DESC1 desc{};
        candidateAdapter->GetDesc1(&desc);
        std::fprintf(stderr, "[d3d12dev] adapter %u: '%ls' flags=0x%X\n", i, desc.Description,
                     static_cast<unsigned>(desc.Flags));
        if (d3d12::adapterSkipped(desc.Flags)) {
            releaseCom(candidateAdapter);
            continue;
        }
        Candidate c;
        // Ownership moves into the candidate. Clearing the loop variable keeps the null test above
        // meaningful in the next round and prevents a second release of the same reference.
        c.adapter = candidateAdapter;
        candidateAdapter = nullptr;
        // 11_0 is the minimum feature level an adapter must support, not a cap on what the device
        // can do.
        const HRESULT result = D3D12CreateDevice(c.adapter, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&c.device));
        std::fprintf(stderr, "[d3d12dev]   D3D12CreateDevice(Device) res=0x%lX dev=%p\n",
                     static_cast<unsigned long>(result), static_cast<void*>(c.device));
        // Runs before the chooser sees the adapter, so a preferred or large one that cannot give a
        // working device never becomes the choice. The short circuit keeps probe from running
        // without a device.
        if (FAILED(result) || !probe(c)) {
            releaseCom(c.device);
            releaseCom(c.adapter);
            continue;
        }
        const std::string name = utf8Of(desc.Description);
        // A refusal leaves the current choice in place, so the new device and adapter are both
        // released.
        if (!chooser.offer(name, desc.DedicatedVideoMemory)) {
            releaseCom(c.device);
            releaseCom(c.adapter);
            continue;
        }
        // A later candidate can replace an earlier one, whose references must go before the
        // pointers are overwritten. The capabilities, shader model, uma flag and description
        // change together with the device, so they describe the same adapter.
        releaseCom(d3dDevice);
        releaseCom(adapter);
        d3dDevice = c.device;
        adapter = c.adapter;
        capabilities = c.capabilities;
        highestShaderModel = c.shaderModel;
        uma = c.uma;
        description.name = name;
        description.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        description.vendor = desc.VendorId;
        description.driverVersion = 0;
        LARGE_INTEGER umdVersion{};
        // Asking about this interface is the DXGI way to read the user-mode driver version, packed
        // into 64 bits. It stays 0 when the query fails.
        if (SUCCEEDED(adapter->CheckInterfaceSupport(__uuidof(IDXGIDevice), &umdVersion))) {
            description.driverVersion = static_cast<std::uint64_t>(umdVersion.QuadPart);
        }
    }
    if (d3dDevice == nullptr) {
        std::fputs(d3d12::NoDeviceMessage, stderr);
        return;
    }

    // Must follow the loop, because the device can still be replaced until then.
    memoryAllocator = std::make_unique<D3D12MemoryAllocator>(d3dDevice);

    // These values are fixed or derived, not probed. They are set after the loop because accepting
    // a candidate overwrites the whole capabilities struct.
    capabilities.geometryShader = true;
    capabilities.descriptorIndexing = true;
    capabilities.scalarBlockLayout = true;
    capabilities.bufferDeviceAddress = true;
    capabilities.mirrorClampToEdge = true;
    capabilities.presentWait = true;
    capabilities.displayTiming = false;
    // The largest 2D texture side that D3D12 guarantees at feature level 11_0.
    capabilities.maxTextureSize = 16384;
    // The threshold is 512 shifted by 20 bits, or 536870912 bytes (512 MiB). The comparison is
    // strict, so an adapter with exactly that amount does not prefer HDR.
    capabilities.preferHDR = description.dedicatedVideoMemory > (512ull << 20);
    capabilities.triangleFan = false;
    capabilities.dynamicDepthBias = false;
    capabilities.uma = uma;
    // With unified memory the CPU and GPU share the same memory, so GPU upload heaps are offered
    // through emulation. The flag set below steers createBuffer and createPool.
    capabilities.gpuUploadHeap = uma;
    capabilities.queryPools = true;
    emulateGpuUploadHeap = uma;

    // The heaps read d3dDevice through this pointer while being constructed, so the device has to
    // be in place. Descriptor sets take their runs from the view and sampler heaps, which makes
    // these two sizes a limit shared by all live sets.
    viewHeap = std::make_unique<D3D12DescriptorHeapAllocator>(this, d3d12::ViewHeapSize,
                                                              D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    samplerHeap = std::make_unique<D3D12DescriptorHeapAllocator>(this, d3d12::SamplerHeapSize,
                                                                 D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    renderTargetHeap = std::make_unique<D3D12DescriptorHeapAllocator>(this, d3d12::RenderTargetHeapSize,
                                                                      D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    depthStencilHeap = std::make_unique<D3D12DescriptorHeapAllocator>(this, d3d12::DepthStencilHeapSize,
                                                                      D3D12_DESCRIPTOR_HEAP_TYPE_DSV);

    // One shared pool backs the GPU upload buffers that createBuffer makes without a pool of the
    // caller's.
    if (emulateGpuUploadHeap) {
        RenderPoolDesc poolDesc;
        poolDesc.heapType = RenderHeapType::GPU_UPLOAD;
        umaUploadPool = std::make_unique<D3D12Pool>(this, poolDesc, true);
    }

    // A temporary direct queue, needed because D3D12 reports the timestamp frequency per queue.
    // Its destructor releases it when the constructor ends.
    D3D12CommandQueue queue(this, RenderCommandListType::DIRECT);
    if (queue.d3d != nullptr) {
        UINT64 frequency = 0;
        const HRESULT result = queue.d3d->GetTimestampFrequency(&frequency);
        // The frequency is in ticks per second and serves to convert ticks to time, so zero is as
        // unusable as a failed call. In both cases timestampFrequency keeps its earlier value. At
        // 10000000, one tick lasts 100 ns.
        if (FAILED(result) || frequency == 0) {
            std::fprintf(stderr, "GetTimestampFrequency failed with error code 0x%lX. Timestamps will be inaccurate.\n",
                         static_cast<unsigned long>(result));
        } else {
            timestampFrequency = frequency;
        }
    }
}

// The resets are explicit because members are destroyed only after this body has run. Left to
// that, the pool, heaps and allocator would go after the device they were built on had been
// released here.
D3D12Device::~D3D12Device() {
    umaUploadPool.reset();
    viewHeap.reset();
    samplerHeap.reset();
    renderTargetHeap.reset();
    depthStencilHeap.reset();
    memoryAllocator.reset();
    releaseCom(d3dDevice);
    releaseCom(adapter);
}

void D3D12Device::reportDeviceLost() {
    // The exchange returns the old value, so only the first report is logged, even when several
    // threads notice the loss together.
    if (deviceLost.exchange(true)) {
        return;
    }
    const HRESULT reason = d3dDevice != nullptr ? d3dDevice->GetDeviceRemovedReason() : S_OK;
    std::fprintf(stderr, "[d3d12dev] device lost, removal reason 0x%lX\n", static_cast<unsigned long>(reason));
}

// Returns a mask in which each bit's value equals the sample count it stands for. The loop tries
// 1, 2, 4 and so on up to 64; a format supporting 1, 2, 4 and 8 samples gives 1 + 2 + 4 + 8 = 15.
std::uint32_t D3D12Device::getSampleCountsSupported(RenderFormat format) const {
    std::uint32_t bits = 0;
    for (std::uint32_t k = 0; k <= 6; k++) {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
        levels.Format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(format));
        levels.SampleCount = 1u << k;
        levels.Flags = D3D12_MULTISAMPLE_QUALITY_LEVELS_FLAG_NONE;
        if (SUCCEEDED(
                d3dDevice->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) &&
            levels.NumQualityLevels > 0) {
            bits |= 1u << k;
        }
    }
    return bits;
}

// Returns a set even when the heaps have no room. Such a set is marked invalid and its setters do
// nothing.
std::unique_ptr<RenderDescriptorSet> D3D12Device::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<D3D12DescriptorSet>(this, desc);
}
std::unique_ptr<RenderShader> D3D12Device::createShader(const void* data, std::uint64_t size,
                                                        const char* entryPointName, RenderShaderFormat format) {
    return std::make_unique<D3D12Shader>(this, data, size, entryPointName, format);
}
std::unique_ptr<RenderSampler> D3D12Device::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<D3D12Sampler>(this, desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<D3D12ComputePipeline>(this, desc);
}
std::unique_ptr<RenderPipeline> D3D12Device::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<D3D12GraphicsPipeline>(this, desc);
}
// The second pipeline argument is ignored, so nothing is reused from an earlier pipeline.
std::unique_ptr<RenderPipeline> D3D12Device::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                      const RenderPipeline*) {
    return std::make_unique<D3D12RaytracingPipeline>(this, desc);
}
std::unique_ptr<RenderCommandQueue> D3D12Device::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<D3D12CommandQueue>(this, type);
}
std::unique_ptr<RenderBuffer> D3D12Device::createBuffer(const RenderBufferDesc& desc) {
    D3D12Pool* pool = nullptr;
    // GPU upload buffers go to the shared pool only under emulation. Other buffers get a null
    // pool. The pool stays owned by the device, so buffers placed in it must be gone before the
    // device is.
    if (desc.heapType == RenderHeapType::GPU_UPLOAD && emulateGpuUploadHeap && umaUploadPool) {
        pool = static_cast<D3D12Pool*>(umaUploadPool.get());
    }
    return std::make_unique<D3D12Buffer>(this, pool, desc);
}
std::unique_ptr<RenderTexture> D3D12Device::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<D3D12Texture>(this, nullptr, desc);
}
std::unique_ptr<RenderAccelerationStructure>
D3D12Device::createAccelerationStructure(const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<D3D12AccelerationStructure>(this, desc);
}
// Passes the emulation flag on, so pools made by callers follow the same mode as the device's own
// upload pool.
std::unique_ptr<RenderPool> D3D12Device::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<D3D12Pool>(this, desc, emulateGpuUploadHeap);
}
std::unique_ptr<RenderPipelineLayout> D3D12Device::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<D3D12PipelineLayout>(this, desc);
}
std::unique_ptr<RenderCommandFence> D3D12Device::createCommandFence() {
    return std::make_unique<D3D12CommandFence>(this);
}
std::unique_ptr<RenderCommandSemaphore> D3D12Device::createCommandSemaphore() {
    return std::make_unique<D3D12CommandSemaphore>(this);
}
std::unique_ptr<RenderFramebuffer> D3D12Device::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<D3D12Framebuffer>(this, desc);
}
std::unique_ptr<RenderQueryPool> D3D12Device::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<D3D12QueryPool>(this, queryCount);
}

void D3D12Device::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo, const RenderBottomLevelASMesh*,
                                            std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    // Without ray tracing there is no prebuild query: the record says nothing needs building.
    buildInfo = {};
    buildInfo.meshCount = meshCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
}

// Works like the bottom-level variant: the record is reset first, so nothing from an earlier use
// survives, and then only the count and preferences are filled in.
void D3D12Device::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance*,
                                         std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    buildInfo = {};
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
}

// Builds the table in memory as zeroed bytes, collects one GPU handle per root parameter from the
// descriptor sets, and copies that same handle block into each record of the four groups.
void D3D12Device::setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                            const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                            RenderDescriptorSet* const* descriptorSets,
                                            std::uint32_t descriptorSetCount) {
    // The cast gives null for a null pipeline or one of another kind. The layout is then null too,
    // the parameter count is 0, and the records carry no handles.
    const auto* rt = dynamic_cast<const D3D12RaytracingPipeline*>(pipeline);
    const D3D12PipelineLayout* layout = rt != nullptr ? rt->pipelineLayout : nullptr;
    const std::uint32_t parameters = layout != nullptr ? layout->rootParameterCount : 0;
    const d3d12::ShaderTableLayout table = d3d12::shaderTableLayout(parameters, groups);
    tableInfo.groups = table.groups;
    tableInfo.tableBufferData.assign(table.totalSize, 0);
    // Kept per thread so that repeated calls can reuse the storage without locking. The assign
    // clears old values, and a parameter that no set supplies keeps a zero handle.
    thread_local std::vector<std::uint64_t> handles;
    handles.assign(parameters, 0);
    // Bounded by both the sets passed in and the sets in the layout, so extra sets are ignored. A
    // null entry is skipped and leaves its parameters at zero.
    for (std::uint32_t s = 0;
         layout != nullptr && descriptorSets != nullptr && s < descriptorSetCount && s < layout->setCount; s++) {
        const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSets[s]);
        if (set == nullptr) {
            continue;
        }
        // The handle array has exactly as many entries as there are root parameters, so the index
        // must be below that count. The handle stored is that of the first descriptor in the run,
        // the base of the set's table.
        if (set->viewAllocation.count > 0 && layout->setViewRootIndices[s] < parameters) {
            handles[layout->setViewRootIndices[s]] = viewHeap->getShaderHandleAt(set->viewAllocation.offset).ptr;
        }
        if (set->samplerAllocation.count > 0 && layout->setSamplerRootIndices[s] < parameters) {
            handles[layout->setSamplerRootIndices[s]] =
                samplerHeap->getShaderHandleAt(set->samplerAllocation.offset).ptr;
        }
    }
    // Program identifiers come from a ray-tracing state object, which this build never makes, so
    // each record keeps a zero identifier followed by the set handles.
    auto fill = [&](const RenderShaderBindingGroup& group, const RenderShaderBindingGroupInfo& info) {
        // A stride of 0 means there are no records to write. Otherwise record k starts at offset +
        // stride * k: with offset 64 and stride 64, record 2 starts at byte 192. The product is
        // taken in 64 bits.
        for (std::uint32_t k = 0; k < group.count && info.stride != 0; k++) {
            std::uint8_t* record = tableInfo.tableBufferData.data() + info.offset + std::uint64_t(info.stride) * k;
            // A D3D12 shader identifier takes 32 bytes, so the 8-byte handles start right behind
            // it. With 3 root parameters they fill bytes 32 to 55, and the stride has to leave
            // room for that.
            std::memcpy(record + 32, handles.data(), handles.size() * sizeof(std::uint64_t));
        }
    };
    // Counts come from the caller's groups, offsets and strides from the computed layout, so each
    // call must pair the same group from both.
    fill(groups.rayGen, table.groups.rayGen);
    fill(groups.miss, table.groups.miss);
    fill(groups.hitGroup, table.groups.hitGroup);
    fill(groups.callable, table.groups.callable);
}

// ---- Queues, fences and semaphores --------------------------------------------------------------------

D3D12CommandQueue::D3D12CommandQueue(D3D12Device* device, RenderCommandListType type) : device(device), type(type) {
    D3D12_COMMAND_QUEUE_DESC desc{};
    switch (type) {
    case RenderCommandListType::DIRECT: desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT; break;
    case RenderCommandListType::COMPUTE: desc.Type = D3D12_COMMAND_LIST_TYPE_COMPUTE; break;
    case RenderCommandListType::COPY: desc.Type = D3D12_COMMAND_LIST_TYPE_COPY; break;
    // An unknown type returns before any queue is created.
    default: return;
    }
    desc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    // A failed creation leaves d3d null, the state the device constructor tests before it reads
    // the timestamp frequency.
    if (!d3dSucceeded(device->d3dDevice->CreateCommandQueue(&desc, IID_PPV_ARGS(&d3d)), "CreateCommandQueue")) {
        d3d = nullptr;
    }
}

D3D12CommandQueue::~D3D12CommandQueue() {
    releaseCom(d3d);
}

D3D12CommandFence::D3D12CommandFence(D3D12Device* device) {
    // The fence starts at 0, so signalled values have to be above 0 for a wait on them to mean
    // anything. Without a fence no event is made either.
    if (!d3dSucceeded(device->d3dDevice->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&d3d)), "CreateFence")) {
        d3d = nullptr;
        return;
    }
    // An auto-reset event that starts unsignalled: a completed wait consumes the signal, so no
    // reset is needed before the next one.
    fenceEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

D3D12CommandFence::~D3D12CommandFence() {
    // The event can be missing, because the constructor returns before creating it when the fence
    // fails.
    if (fenceEvent != nullptr) {
        CloseHandle(fenceEvent);
    }
    releaseCom(d3d);
}

// D3D12 has no separate semaphore object, so a fence with a known starting value takes its place.
// Unlike D3D12CommandFence it gets no event for the CPU to wait on.
D3D12CommandSemaphore::D3D12CommandSemaphore(D3D12Device* device) {
    if (!d3dSucceeded(
            device->d3dDevice->CreateFence(d3d12::SemaphoreValues::Initial, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&d3d)),
            "CreateFence")) {
        d3d = nullptr;
    }
}

D3D12CommandSemaphore::~D3D12CommandSemaphore() {
    releaseCom(d3d);
}

} // namespace facet

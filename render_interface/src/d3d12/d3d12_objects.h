// The Direct3D 12 back end's render objects (Windows only): interface and device, descriptor
// heaps and sets, resources and memory, layouts and pipelines, command lists and queues, swap
// chains, framebuffers and query pools. Each object keeps plain pointers to what made it.
//
// This build uses the interfaces MinGW-w64's headers declare: the base device, command lists 1
// and 2. Ray tracing needs newer ones, so the device never reports it and ray-tracing pipelines,
// acceleration-structure builds and ray dispatches are refused.
#pragma once

#include "d3d12_layouts.h"
#include "d3d12_memory.h"
#include "facet/d3d12_interface.h"

#include <d3d12.h>
#include <dxgi1_5.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace facet {

// Forward declaration needed because the descriptor heap allocator below takes a device pointer
// before the class is defined.
class D3D12Device;
class D3D12CommandQueue;
class D3D12Texture;

// Prints "<call> failed with error code 0x%lX.\n" for a failing result; true when it succeeded.
bool d3dSucceeded(HRESULT result, const char* call);
// A UTF-8 text as a wide string; invalid or empty text gives an empty string.
std::wstring wideName(const std::string& name);

// Releases a COM pointer and clears it.
template <typename T> void releaseCom(T*& object) {
    // Release gives up one reference, and clearing the caller's pointer turns a second call into a
    // no-op. Other copies of the pointer aren't cleared, so an object should be released through
    // the member that holds the reference.
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Root of the object tree: the device it creates keeps a plain pointer back here, so the interface
// has to outlive its devices.
class D3D12Interface final : public RenderInterface {
public:
    D3D12Interface();
    ~D3D12Interface() override;
    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    // A constructor has no result to return, so a factory that couldn't be made shows up here as
    // null. The other classes in this header report failed creation through isValid in the same
    // way.
    bool isValid() const override { return dxgiFactory != nullptr; }

    IDXGIFactory4* dxgiFactory = nullptr;
    RenderInterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
    // DXGI ties tearing to two places: the swap chain must be created with the tearing flag, and a
    // present that tears must use sync interval 0.
    bool tearingSupported = false;
};

// One shader-visible or host-only descriptor heap and its free runs.
class D3D12DescriptorHeapAllocator {
public:
    // One allocator serves one D3D12 heap type; the device keeps four of them.
    D3D12DescriptorHeapAllocator(D3D12Device* device, std::uint32_t size, D3D12_DESCRIPTOR_HEAP_TYPE type);
    ~D3D12DescriptorHeapAllocator();
    // A copy would hold the same heap with its own record of free slots, and both could then hand
    // out the same slot.
    D3D12DescriptorHeapAllocator(const D3D12DescriptorHeapAllocator&) = delete;
    D3D12DescriptorHeapAllocator& operator=(const D3D12DescriptorHeapAllocator&) = delete;

    // First slot of a run of `count`, NoSlot when none fits or the heap was not made.
    std::uint32_t allocate(std::uint32_t count) { return heap != nullptr ? runs->allocate(count) : d3d12::NoSlot; }
    // Unlike allocate, this checks neither the heap nor the slot. Pass back exactly the first slot
    // and count of an earlier successful allocate.
    void free(std::uint32_t first, std::uint32_t count) { runs->free(first, count); }
    D3D12_CPU_DESCRIPTOR_HANDLE getHostHandleAt(std::uint32_t slot) const;
    // D3D12 gives meaningful shader handles only for heaps created shader-visible. Render-target
    // and depth-stencil heaps can't be, so use the host handle for those.
    D3D12_GPU_DESCRIPTOR_HANDLE getShaderHandleAt(std::uint32_t slot) const;

    ID3D12DescriptorHeap* heap = nullptr;
    std::uint32_t size = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE hostStart{};
    D3D12_GPU_DESCRIPTOR_HANDLE shaderStart{};
    // Bytes between neighbouring descriptors. The driver chooses it per heap type, so it must be
    // queried and not assumed: with an increment of 32, slot 3 starts 96 bytes after the heap's
    // start.
    std::uint32_t handleIncrement = 0;

private:
    // Starts as a list of zero slots so that the pointer isn't null even when no heap could be
    // made, and free can go through it without a test.
    std::unique_ptr<d3d12::DescriptorRuns> runs = std::make_unique<d3d12::DescriptorRuns>(0);
};

// Factory for all other objects and owner of what they share: the memory allocator, the descriptor
// heaps and the lost flag. Resources, sets and framebuffers refer to these through plain pointers,
// so they must be destroyed before the device.
class D3D12Device final : public RenderDevice {
public:
    D3D12Device(D3D12Interface* owner, const std::string& preferredDeviceName);
    ~D3D12Device() override;

    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo, const RenderBottomLevelASMesh* meshes,
                                   std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo, const RenderTopLevelASInstance* instances,
                                std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets,
                                   std::uint32_t descriptorSetCount) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription& getDescription() const override { return description; }
    std::uint32_t getSampleCountsSupported(RenderFormat format) const override;
    // Read without a lock, since the loss may be reported on another thread. A removed D3D12
    // device doesn't recover, so true means that a new device is needed.
    bool isDeviceLost() const override { return deviceLost.load(std::memory_order_acquire); }
    bool isValid() const override { return d3dDevice != nullptr; }

    // Marks the device lost after printing the removal reason; any thread.
    void reportDeviceLost();

    ID3D12Device* d3dDevice = nullptr;
    D3D12Interface* owner = nullptr;
    IDXGIAdapter1* adapter = nullptr;
    // Placed buffers and textures hold a pointer to a block inside this allocator, so it has to
    // outlive them.
    std::unique_ptr<D3D12MemoryAllocator> memoryAllocator;
    std::uint32_t highestShaderModel = 0;
    // A command list can have just one shader-visible heap of each of the two shader types bound
    // at a time. Descriptor sets therefore take runs from this heap and samplerHeap instead of
    // having heaps of their own.
    std::unique_ptr<D3D12DescriptorHeapAllocator> viewHeap;
    std::unique_ptr<D3D12DescriptorHeapAllocator> samplerHeap;
    // Render-target and depth-stencil descriptors are separate heap types in D3D12 and are read
    // through host handles while recording, so they need no binding. Framebuffers take their slots
    // here and in depthStencilHeap.
    std::unique_ptr<D3D12DescriptorHeapAllocator> renderTargetHeap;
    std::unique_ptr<D3D12DescriptorHeapAllocator> depthStencilHeap;
    // Declared after memoryAllocator, so it is destroyed before it when members go in reverse
    // order. That matters because a pool holds a memory pool that the allocator made.
    std::unique_ptr<RenderPool> umaUploadPool;
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    // D3D12 gives this in ticks per second: at 25,000,000 one tick is 40 ns. The initial 1 keeps a
    // division by it defined.
    std::uint64_t timestampFrequency = 1;
    bool emulateGpuUploadHeap = false;
    std::atomic<bool> deviceLost{false};
};

// Lets the CPU wait for the GPU: the fence is signalled from a queue and the event wakes the
// waiting thread. Both are needed for the object to be valid.
class D3D12CommandFence final : public RenderCommandFence {
public:
    explicit D3D12CommandFence(D3D12Device* device);
    ~D3D12CommandFence() override;
    bool isValid() const override { return d3d != nullptr && fenceEvent != nullptr; }

    ID3D12Fence* d3d = nullptr;
    HANDLE fenceEvent = nullptr;
    // A D3D12 fence counts as reached once its completed value is equal to or above the awaited
    // one. Each submission therefore needs a higher value than the last, or its wait would end at
    // once on old work.
    std::uint64_t fenceValue = 1;
    // Separates a fence with a submission outstanding from one without. Waiting on an event that
    // nothing has armed would block with nothing to wake it.
    std::atomic<bool> pending{false}; // a submission armed the event and no wait consumed it yet
};

// Orders GPU work against GPU work. D3D12 has no binary semaphore, so a fence plus a record of its
// values takes that role; no event is needed, because queues wait on fences themselves.
class D3D12CommandSemaphore final : public RenderCommandSemaphore {
public:
    explicit D3D12CommandSemaphore(D3D12Device* device);
    ~D3D12CommandSemaphore() override;
    bool isValid() const override { return d3d != nullptr; }

    ID3D12Fence* d3d = nullptr;
    d3d12::SemaphoreValues values;
};

class D3D12CommandQueue final : public RenderCommandQueue {
public:
    D3D12CommandQueue(D3D12Device* device, RenderCommandListType type);
    ~D3D12CommandQueue() override;
    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    // A D3D12 queue wait holds back only work submitted after it, and a signal fires once the work
    // before it is done. The order therefore has to be waits, then lists, then signals and the
    // fence.
    void executeCommandLists(const RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, std::uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    // CPU side of the signalFence argument of executeCommandLists: it blocks the calling thread,
    // whereas semaphores hold back only the queue.
    bool waitForCommandFence(RenderCommandFence* fence) override;
    bool isValid() const override { return d3d != nullptr; }

    ID3D12CommandQueue* d3d = nullptr;
    D3D12Device* device = nullptr;
    RenderCommandListType type = RenderCommandListType::UNKNOWN;
};

// Buffers and textures keep a pointer to their pool, which is defined further down.
class D3D12Pool;

class D3D12Buffer final : public RenderBuffer {
public:
    D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc);
    // The resource has to be released before its range goes back to the allocator, because the
    // range can be given to another resource straight away. A committed buffer has a null
    // allocation.block and no range to return.
    ~D3D12Buffer() override;
    // Buffers have a single subresource, 0. In D3D12 a null read range says that the CPU may read
    // everything, while an empty range says that it reads nothing; default-heap memory can't be
    // mapped at all.
    void* map(std::uint32_t subresource, const RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const std::string& name) override;
    std::uint64_t getDeviceAddress() const override;
    bool isValid() const override { return resource != nullptr; }

    ID3D12Resource* resource = nullptr;
    // D3D12 state bits. A transition barrier must name the state before as well as the state
    // after, and this remembers the first. It is kept per resource and not per command list, so
    // lists that share a buffer should be recorded in the order they will run.
    std::uint32_t resourceStates = 0;
    D3D12Device* device = nullptr;
    D3D12Allocation allocation;
    D3D12Pool* pool = nullptr;
    RenderBufferDesc desc;
};

// Only pairs a buffer with a format and makes no descriptor itself. The view is handed to a
// descriptor set's setBuffer along with the buffer.
class D3D12BufferFormattedView final : public RenderBufferFormattedView {
public:
    D3D12BufferFormattedView(D3D12Buffer* buffer, RenderFormat format) : format(format), buffer(buffer) {}
    // Asks the buffer on each call, so the buffer object has to outlive the view.
    bool isValid() const override { return buffer != nullptr && buffer->isValid(); }

    RenderFormat format;
    D3D12Buffer* buffer;
};

// Comes in two kinds: textures created through the device or a pool, and swap-chain back buffers,
// which have no allocation because DXGI owns their memory.
class D3D12Texture final : public RenderTexture {
public:
    // For the swap chain, which stores its textures by value. Such a texture stays invalid until a
    // back buffer is put into resource.
    D3D12Texture() = default;
    D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc);
    ~D3D12Texture() override;
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const std::string& name) override;
    bool isValid() const override { return resource != nullptr; }
    // Releases the resource of a swap-chain texture (one without an allocation).
    void releaseResource();

    ID3D12Resource* resource = nullptr;
    std::uint32_t resourceStates = 0;
    // The interface's own layout, next to the D3D12 state bits in resourceStates. Both describe
    // the same texture, so code that changes one must keep the other in step.
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
    D3D12Device* device = nullptr;
    D3D12Allocation allocation;
    D3D12Pool* pool = nullptr;
    RenderTextureDesc desc;
};

// Holds the worked-out format, dimension, range and channel mapping, so that a descriptor can be
// written from it later. It owns no heap slot and must not outlive its texture, which isValid
// reads.
class D3D12TextureView final : public RenderTextureView {
public:
    D3D12TextureView(D3D12Texture* texture, const RenderTextureViewDesc& desc);
    bool isValid() const override { return texture != nullptr && texture->isValid(); }

    // D3D12 shader views can't use a depth format; a D32_FLOAT texture, for example, is read as
    // R32_FLOAT.
    std::uint32_t format = 0; // DXGI format for shader views
    D3D12Texture* texture = nullptr;
    RenderTextureViewDesc desc;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    d3d12::ViewRange range;
    // Needs a real default: D3D12 would read a mapping of 0 as all four channels taken from red.
    std::uint32_t componentMapping = d3d12::DefaultComponentMapping;
};

// D3D12 has no sampler object, only descriptors, so this keeps the description until a set or a
// root signature needs it. Nothing can fail to be created, which is why validity depends on the
// device pointer alone.
class D3D12Sampler final : public RenderSampler {
public:
    D3D12Sampler(D3D12Device* device, const RenderSamplerDesc& desc);
    bool isValid() const override { return device != nullptr; }

    D3D12_SAMPLER_DESC samplerDesc{};
    D3D12Device* device = nullptr;
    // Static samplers in a root signature take a border colour from a fixed list and a shader
    // visibility. D3D12_SAMPLER_DESC has four floats for the border and no visibility, so both are
    // kept beside it.
    RenderBorderColor borderColor = RenderBorderColor::UNKNOWN;
    std::uint32_t shaderVisibility = 0;
};

// Wraps a heap list that belongs to the device's allocator. Resources placed in it point into its
// blocks and must be gone before the pool is.
class D3D12Pool final : public RenderPool {
public:
    D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool customUpload);
    ~D3D12Pool() override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    bool isValid() const override { return memoryPool != nullptr; }

    D3D12MemoryPool* memoryPool = nullptr;
    D3D12Device* device = nullptr;
    RenderPoolDesc desc;
};

class D3D12AccelerationStructure final : public RenderAccelerationStructure {
public:
    D3D12AccelerationStructure(D3D12Device* device, const RenderAccelerationStructureDesc& desc);
    // Ray tracing is refused in this build, so a structure never has anything to point at.
    bool isValid() const override { return false; }

    D3D12Device* device = nullptr;
    // The structure would be a range of this buffer, from offset for size bytes; the buffer stays
    // owned by the caller.
    const D3D12Buffer* buffer = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
};

// Takes one run of slots in the device's view heap and one in its sampler heap, as D3D12 keeps the
// two kinds apart. The setters write descriptors into those slots, and the GPU may read them as
// late as execution, so don't rewrite a slot that submitted work still uses.
class D3D12DescriptorSet final : public RenderDescriptorSet {
public:
    D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc);
    ~D3D12DescriptorSet() override;
    void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                   const RenderBufferStructuredView* bufferStructuredView,
                   const RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void setAccelerationStructure(std::uint32_t descriptorIndex,
                                  const RenderAccelerationStructure* accelerationStructure) override;
    // False when the set needs heap slots and did not get them.
    bool isValid() const override { return valid; }

    // Counted in descriptor slots, not bytes. A count of 0 means that the set has no run in that
    // heap and nothing to give back.
    struct Allocation {
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
    };

    D3D12Device* device = nullptr;
    Allocation viewAllocation;
    Allocation samplerAllocation;
    d3d12::DescriptorSetLayout layout;

private:
    // Host handle of a located view or sampler.
    D3D12_CPU_DESCRIPTOR_HANDLE handleOf(const d3d12::DescriptorSetLayout::Location& location) const;
    // Starts true because a set that needs no slots is valid without any allocation.
    bool valid = true;
};

class D3D12Shader final : public RenderShader {
public:
    D3D12Shader(D3D12Device* device, const void* data, std::uint64_t size, const char* entryPointName,
                RenderShaderFormat format);
    bool isValid() const override { return !bytecode.empty(); }

    // The shader's own storage, which D3D12 pipeline descriptions refer to by pointer and length.
    // The shader must therefore exist while a pipeline is being created from it; the finished
    // pipeline state no longer needs it.
    std::vector<std::uint8_t> bytecode;
    std::string entryPointName;
    D3D12Device* device = nullptr;
    RenderShaderFormat format = RenderShaderFormat::UNKNOWN;
};

// Owns the root signature and the tables that turn the interface's range, set and root descriptor
// indices into root parameters. The command list looks these up when binding, so the layout must
// outlive the recording that uses it.
class D3D12PipelineLayout final : public RenderPipelineLayout {
public:
    D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc);
    ~D3D12PipelineLayout() override;
    bool isValid() const override { return rootSignature != nullptr; }

    ID3D12RootSignature* rootSignature = nullptr;
    D3D12Device* device = nullptr;
    // The interface gives push constants in bytes but D3D12 root constants count 32-bit values: 64
    // bytes at offset 16 are 16 values starting at value 4.
    std::vector<RenderPushConstantRange> pushConstantRanges;
    // A D3D12 descriptor table can't mix samplers with other views. A set with both therefore
    // takes two root parameters, hence this vector and setSamplerRootIndices, both looked up by
    // set.
    std::vector<std::uint32_t> setViewRootIndices;
    std::vector<std::uint32_t> setSamplerRootIndices;
    // The type is kept because root constant buffers, shader resources and unordered access views
    // are each bound with a different command-list call.
    std::vector<std::pair<std::uint32_t, RenderRootDescriptorType>> rootDescriptorSlots;
    std::uint32_t setCount = 0;
    std::uint32_t rootParameterCount = 0;
};

class D3D12Pipeline : public RenderPipeline {
public:
    // Lets code holding a base pointer tell which derived class it has before it casts.
    enum class Type : std::uint32_t { UNKNOWN = 0, COMPUTE = 1, GRAPHICS = 2, RAYTRACING = 3 };
    D3D12Pipeline(D3D12Device* device, Type type) : device(device), type(type) {}
    ~D3D12Pipeline() override;
    void setName(const std::string& name) const override;
    // No pipeline here has named programs, so the result is empty whatever the name.
    RenderPipelineProgram getProgram(const std::string& name) const override { return {}; }
    bool isValid() const override { return pipelineState != nullptr; }

    D3D12Device* device = nullptr;
    Type type = Type::UNKNOWN;
    ID3D12PipelineState* pipelineState = nullptr;
};

class D3D12ComputePipeline final : public D3D12Pipeline {
public:
    D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc);
};

class D3D12GraphicsPipeline final : public D3D12Pipeline {
public:
    D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc);

    std::vector<RenderInputSlot> inputSlots;
    // The D3D12 pipeline state fixes only the class of primitive, such as triangle. Whether it is
    // a list or a strip is set on the command list, so the value is carried here to be applied
    // there.
    std::uint32_t topology = 0; // D3D primitive topology, 0 when it has none
};

// A ray-tracing pipeline: refused in this build (no state-object interfaces), so it stays invalid.
class D3D12RaytracingPipeline final : public D3D12Pipeline {
public:
    D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc);
    bool isValid() const override { return false; }

    const D3D12PipelineLayout* pipelineLayout = nullptr;
};

// D3D12 has no framebuffer object. This one holds ready-made render-target and depth descriptors,
// with handles that can be bound directly, and its slots go back to the device's heaps when it
// ends.
class D3D12Framebuffer final : public RenderFramebuffer {
public:
    D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc);
    ~D3D12Framebuffer() override;
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    // False when an attachment did not get its heap slot.
    bool isValid() const override { return valid; }
    RenderTexture* getColorAttachment(std::uint32_t index) const override;

    D3D12Device* device = nullptr;
    std::uint32_t width = 0, height = 0;
    // One entry per colour attachment, in attachment order; a missing one holds a null handle and
    // NoSlot, so later attachments keep their positions.
    std::vector<const D3D12Texture*> colorTargets;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> colorHandles;
    // Kept beside the handles because the heap allocator frees by slot. With attachments A, none,
    // C, the slots could be 5, NoSlot, 6, so index 2 still means C and the middle entry must not
    // be freed.
    std::vector<std::uint32_t> colorHandleSlots;
    const D3D12Texture* depthTarget = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle{};
    std::uint32_t depthHandleSlot = d3d12::NoSlot;

private:
    bool valid = true;
};

// The CPU can't read a query heap directly. Timestamps are written to the heap, resolved into
// readbackBuffer on the GPU, and fetched into results by queryResults, so call that only after the
// GPU has finished the list.
class D3D12QueryPool final : public RenderQueryPool {
public:
    D3D12QueryPool(D3D12Device* device, std::uint32_t queryCount);
    ~D3D12QueryPool() override;
    void queryResults() override;
    // Points at storage owned by the pool and shows what the last queryResults left there; it
    // fetches nothing itself.
    const std::uint64_t* getResults() const override { return results.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results.size()); }
    bool isValid() const override {
        return queryHeap != nullptr && readbackBuffer != nullptr && readbackBuffer->isValid();
    }

    D3D12Device* device = nullptr;
    ID3D12QueryHeap* queryHeap = nullptr;
    std::vector<std::uint64_t> results;
    std::unique_ptr<RenderBuffer> readbackBuffer;
};

// Wraps the window's back buffers as textures. A frame acquires an index, renders to that texture
// and presents it; when needsResize says so, resize has to replace the buffers first.
class D3D12SwapChain final : public RenderSwapChain {
public:
    D3D12SwapChain(D3D12CommandQueue* commandQueue, const RenderSwapChainDesc& desc);
    ~D3D12SwapChain() override;
    bool present(std::uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override;
    // DXGI refuses to resize while references to the back buffers remain. The GPU must be done
    // with them and the textures released before the call, and the new buffers taken afterwards.
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override { vsyncEnabled = enabled; }
    bool isVsyncEnabled() const override { return vsyncEnabled; }
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return height; }
    RenderTexture* getTexture(std::uint32_t textureIndex) override;
    std::uint32_t getTextureCount() const override { return textureCount; }
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) override;
    RenderWindow getWindow() const override { return renderWindow; }
    // A minimised window can have a client area of zero size, so the chain may exist and still
    // have nothing to draw to.
    bool isEmpty() const override { return swapChain == nullptr || width == 0 || height == 0; }
    // No rate is looked up, so callers get 0 for every display.
    std::uint32_t getRefreshRate() const override { return 0; }
    bool isValid() const override { return swapChain != nullptr; }

    RenderWindow renderWindow;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t textureCount = 0;
    bool presentWaitEnabled = false;
    std::uint32_t maxFrameLatency = 0;
    IDXGISwapChain3* swapChain = nullptr;
    HANDLE waitableObject = nullptr;
    // DXGI creates a D3D12 swap chain from a queue, not a device, and presents are ordered on that
    // queue.
    D3D12CommandQueue* commandQueue = nullptr;
    // Held by value, so resizing the vector invalidates pointers to its elements.
    std::vector<D3D12Texture> textures;
    std::uint32_t dxgiFormat = 0;
    std::uint32_t width = 0, height = 0;
    bool vsyncEnabled = true;
    // Kept because DXGI needs consistent flags when the buffers are resized; the waitable-object
    // flag, for one, can't be added or dropped then.
    std::uint32_t swapChainFlags = 0;

private:
    void clientSize(std::uint32_t& w, std::uint32_t& h) const;
    void takeBackBuffers();
};

// Records into one command allocator and remembers the bound layouts, pipeline, framebuffer and
// topology between calls. These are plain pointers, so the objects must live through recording,
// and the GPU resources through execution.
class D3D12CommandList final : public RenderCommandList {
public:
    explicit D3D12CommandList(D3D12CommandQueue* queue);
    ~D3D12CommandList() override;
    // D3D12 forbids resetting an allocator while the GPU still runs commands from it. With one
    // allocator per list, wait for the previous submission before beginning again.
    void begin() override;
    void end() override;
    void barriers(std::uint32_t stages, const RenderBufferBarrier* bufferBarriers, std::uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, std::uint32_t textureBarriersCount) override;
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void traceRays(std::uint32_t width, std::uint32_t height, std::uint32_t depth, RenderBufferReference table,
                   const RenderShaderBindingGroupsInfo& groups) override;
    void drawInstanced(std::uint32_t vertexCountPerInstance, std::uint32_t instanceCount,
                       std::uint32_t startVertexLocation, std::uint32_t startInstanceLocation) override;
    void drawIndexedInstanced(std::uint32_t indexCountPerInstance, std::uint32_t instanceCount,
                              std::uint32_t startIndexLocation, std::int32_t baseVertexLocation,
                              std::uint32_t startInstanceLocation) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    // Set the layout before its push constants and descriptor sets: changing the root signature
    // discards the root arguments bound so far. Compute and graphics have separate bindings in
    // D3D12, hence the two active layouts.
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setComputePushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setGraphicsRootDescriptor(RenderBufferReference bufferReference, std::uint32_t rootDescriptorIndex) override;
    void setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setRaytracingPushConstants(std::uint32_t rangeIndex, const void* data, std::uint32_t offset,
                                    std::uint32_t size) override;
    void setRaytracingDescriptorSet(RenderDescriptorSet* descriptorSet, std::uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setVertexBuffers(std::uint32_t startSlot, const RenderVertexBufferView* views, std::uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, std::uint32_t count) override;
    void setScissors(const RenderRect* scissorRects, std::uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    // Does nothing: with the command-list interfaces used here, depth bias is part of the pipeline
    // state and can't be changed while recording.
    void setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override {}
    void clearColor(std::uint32_t attachmentIndex, RenderColor colorValue, const RenderRect* clearRects,
                    std::uint32_t clearRectsCount) override;
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, std::uint32_t stencilValue,
                    const RenderRect* clearRects, std::uint32_t clearRectsCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    // D3D12 wants buffer rows in such copies aligned to 256 bytes: 100 RGBA8 texels take 400
    // bytes, so the next row starts at 512.
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                           std::uint32_t dstX, std::uint32_t dstY, std::uint32_t dstZ,
                           const RenderBox* srcBox) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, std::uint32_t dstX, std::uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    void buildBottomLevelAS(const RenderAccelerationStructure* dst, RenderBufferReference scratch,
                            const RenderBottomLevelASBuildInfo& info) override {}
    void buildTopLevelAS(const RenderAccelerationStructure* dst, RenderBufferReference scratch,
                         RenderBufferReference instances, const RenderTopLevelASBuildInfo& info) override {}
    void discardTexture(const RenderTexture* texture) override;
    // D3D12 timestamp queries need no reset, as a new write replaces the old value.
    void resetQueryPool(const RenderQueryPool* queryPool, std::uint32_t first, std::uint32_t count) override {}
    // A timestamp is a single point, so D3D12 has only an end for it and no matching begin.
    void writeTimestamp(const RenderQueryPool* queryPool, std::uint32_t queryIndex) override;
    bool isValid() const override { return d3d != nullptr; }
    // Binds the device's shader-visible view and sampler heaps once per recording.
    void setDescriptorHeaps();

    ID3D12GraphicsCommandList* d3d = nullptr;
    // Second interface to the same list, for calls the base one lacks, such as resolving a region
    // and setting sample positions.
    ID3D12GraphicsCommandList1* d3d1 = nullptr;
    ID3D12CommandAllocator* commandAllocator = nullptr;
    D3D12CommandQueue* commandQueue = nullptr;
    const D3D12Framebuffer* targetFramebuffer = nullptr;
    bool targetFramebufferSamplePositionsSet = false;
    const D3D12PipelineLayout* activeComputePipelineLayout = nullptr;
    const D3D12PipelineLayout* activeGraphicsPipelineLayout = nullptr;
    const D3D12GraphicsPipeline* activeGraphicsPipeline = nullptr;
    // Descriptor tables may be bound only after the heaps they point into. A fresh recording
    // starts with no heaps bound, so the flag must be cleared for each one.
    bool descriptorHeapsSet = false;
    // Topology last set on the list, with 0 for none. D3D12 forgets it when a list is reset, so a
    // value from an earlier recording mustn't be trusted.
    std::uint32_t activeTopology = 0;
    bool activeSamplePositions = false;

private:
    void applyFramebufferSamplePositions();
    // D3D12 expects a depth texture with custom sample positions to be cleared, drawn and
    // transitioned under the same positions, so they have to be set for work outside draws too.
    void applySamplePositions(const D3D12Texture* texture);
    void restoreDefaultSamplePositions();
    // Shared by the compute and graphics setters. The flag chooses the D3D12 binding point, and
    // the layout gives the root parameters for the set's views and samplers.
    void bindDescriptorSet(RenderDescriptorSet* set, std::uint32_t setIndex, const D3D12PipelineLayout* layout,
                           bool compute);
    void prepareDraw();
};

} // namespace facet

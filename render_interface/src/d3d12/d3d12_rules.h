// What the Direct3D 12 back end computes without Direct3D: its numeric constants, format
// mapping, barrier states, view clamps, component mapping, sampler and pipeline-state encodings,
// resource flags and initial states, copy footprints, push-constant counts, present intervals,
// timestamp conversion, semaphore values, adapter choice and the fence-wait policy. No Windows
// header is included here, so all of it builds and is tested on every host; the Windows build
// checks every constant against the platform headers (d3d12_header_checks.cpp).
//
// Sections: constants; formats; barriers; views; samplers; pipeline states; resources; copies
// and push constants; output; adapters; fence waits.
#pragma once

#include "facet/render_types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace facet::d3d12 {

// ---- Constants (values of the Direct3D 12 and DXGI enumerations) ---------------------------

namespace State {
enum : std::uint32_t {
    COMMON = 0,
    VERTEX_AND_CONSTANT_BUFFER = 0x1,
    INDEX_BUFFER = 0x2,
    RENDER_TARGET = 0x4,
    UNORDERED_ACCESS = 0x8,
    DEPTH_WRITE = 0x10,
    DEPTH_READ = 0x20,
    NON_PIXEL_SHADER_RESOURCE = 0x40,
    PIXEL_SHADER_RESOURCE = 0x80,
    INDIRECT_ARGUMENT = 0x200,
    COPY_DEST = 0x400,
    COPY_SOURCE = 0x800,
    RESOLVE_DEST = 0x1000,
    RESOLVE_SOURCE = 0x2000,
    RAYTRACING_ACCELERATION_STRUCTURE = 0x400000,
    GENERIC_READ_STATES = 0xAC3,
};
}
namespace HeapType {
enum : std::uint32_t { DEFAULT = 1, UPLOAD = 2, READBACK = 3, CUSTOM = 4, GPU_UPLOAD = 5 };
}
namespace HeapFlag {
enum : std::uint32_t {
    NONE = 0,
    DENY_BUFFERS = 0x4,
    DENY_RT_DS_TEXTURES = 0x40,
    DENY_NON_RT_DS_TEXTURES = 0x80,
    ALLOW_ONLY_BUFFERS = 0xC0,
    ALLOW_ONLY_NON_RT_DS_TEXTURES = 0x44,
    ALLOW_ONLY_RT_DS_TEXTURES = 0x84,
};
}
namespace ResourceFlag {
enum : std::uint32_t { NONE = 0, ALLOW_RENDER_TARGET = 0x1, ALLOW_DEPTH_STENCIL = 0x2, ALLOW_UNORDERED_ACCESS = 0x4 };
}
namespace DescriptorHeapKind {
enum : std::uint32_t { VIEW = 0, SAMPLER = 1, RENDER_TARGET = 2, DEPTH_STENCIL = 3 };
}
namespace CommandListKind {
enum : std::uint32_t { DIRECT = 0, COMPUTE = 2, COPY = 3, NONE = 0xFFFFFFFF };
}
namespace RangeKind {
enum : std::uint32_t { SRV = 0, UAV = 1, CBV = 2, SAMPLER = 3 };
}
namespace RootParameterKind {
enum : std::uint32_t { TABLE = 0, CONSTANTS = 1, CBV = 2, SRV = 3, UAV = 4, INVALID = 0xFFFFFFFF };
}
namespace Visibility {
enum : std::uint32_t { ALL = 0, VERTEX = 1, GEOMETRY = 4, PIXEL = 5 };
}
namespace RootSignatureFlag {
enum : std::uint32_t { ALLOW_INPUT_LAYOUT = 0x1, LOCAL = 0x80 };
}
namespace Filter {
enum : std::uint32_t { MIP_LINEAR = 0x1, MAG_LINEAR = 0x4, MIN_LINEAR = 0x10, ANISOTROPIC = 0x55, COMPARISON = 0x80 };
}
namespace StaticBorder {
enum : std::uint32_t { TRANSPARENT_BLACK = 0, OPAQUE_BLACK = 1, OPAQUE_WHITE = 2 };
}
namespace Blend {
enum : std::uint32_t { ZERO = 1, BLEND_FACTOR = 14, INV_SRC1_ALPHA = 19 };
}
namespace TopologyType {
enum : std::uint32_t { UNDEFINED = 0, POINT = 1, LINE = 2, TRIANGLE = 3 };
}
namespace StripCut {
enum : std::uint32_t { DISABLED = 0, CUT_0xFFFF = 1 };
}
namespace ClearFlag {
enum : std::uint32_t { DEPTH = 1, STENCIL = 2 };
}
namespace Dxgi {
enum : std::uint32_t {
    ADAPTER_FLAG_REMOTE = 1,
    ADAPTER_FLAG_SOFTWARE = 2,
    SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE = 0x40,
    SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800,
    PRESENT_ALLOW_TEARING = 0x200,
    USAGE_RENDER_TARGET_OUTPUT = 0x20,
    MWA_NO_ALT_ENTER = 2,
    ENUMERATION_END = 0x887A0002,
};
}
namespace AccelerationStructureBuildFlag {
enum : std::uint32_t { PREFER_FAST_TRACE = 4, PREFER_FAST_BUILD = 8 };
}
inline constexpr std::uint32_t StateObjectAllowAdditions = 4;
inline constexpr std::uint32_t DefaultComponentMapping = 0x1688;
inline constexpr std::uint32_t NoSlot = 0xFFFFFFFF;
inline constexpr std::uint32_t UnboundedCount = 0xFFFFFFFF;
inline constexpr std::uint32_t InvalidFormat = 0xFFFFFFFF;
inline constexpr std::uint32_t E_INVALIDARG_CODE = 0x80070057;

// Heap sizes of the device's four descriptor heaps.
inline constexpr std::uint32_t ViewHeapSize = 65536;
inline constexpr std::uint32_t SamplerHeapSize = 1024;
inline constexpr std::uint32_t RenderTargetHeapSize = 16384;
inline constexpr std::uint32_t DepthStencilHeapSize = 16384;

// ---- Formats ----------------------------------------------------------------------------------

namespace DxgiFormat {
enum : std::uint32_t {
    UNKNOWN = 0,
    R32G8X24_TYPELESS = 19,
    D32_FLOAT_S8X24_UINT = 20,
    R32_FLOAT_X8X24_TYPELESS = 21,
    R32_TYPELESS = 39,
    D32_FLOAT = 40,
    R32_FLOAT = 41,
    R16_TYPELESS = 53,
    D16_UNORM = 55,
    R16_UNORM = 56,
};
}

// The DXGI format of each RenderFormat, in RenderFormat order.
inline constexpr std::uint32_t DxgiFormats[RenderFormatCount] = {
    0,                          // UNKNOWN
    1,  2,  3,  4,              // R32G32B32A32
    5,  6,  7,  8,              // R32G32B32
    9,  10, 11, 12, 13, 14,     // R16G16B16A16 TYPELESS FLOAT UNORM UINT SNORM SINT
    15, 16, 17, 18,             // R32G32
    27, 28, 30, 31, 32,         // R8G8B8A8 TYPELESS UNORM UINT SNORM SINT
    87,                         // B8G8R8A8_UNORM
    33, 34, 35, 36, 37, 38,     // R16G16
    39, 40, 19, 41, 42, 43,     // R32_TYPELESS, D32_FLOAT, D32_FLOAT_S8_UINT (typeless R32G8X24), R32 FLOAT UINT SINT
    48, 49, 50, 51, 52,         // R8G8
    53, 54, 55, 56, 57, 58, 59, // R16_TYPELESS, R16_FLOAT, D16_UNORM, R16 UNORM UINT SNORM SINT
    60, 61, 62, 63, 64,         // R8
    70, 71, 72,                 // BC1
    73, 74, 75,                 // BC2
    76, 77, 78,                 // BC3
    79, 80, 81,                 // BC4
    82, 83, 84,                 // BC5
    94, 95, 96,                 // BC6H
    97, 98, 99,                 // BC7
};

// The DXGI format of `format`; InvalidFormat for values outside the table.
constexpr std::uint32_t dxgiFormat(RenderFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    return value < RenderFormatCount ? DxgiFormats[value] : InvalidFormat;
}

// Depth-stencil views and pipeline depth formats: the typeless R32G8X24 becomes D32 S8X24.
constexpr std::uint32_t depthStencilFormat(std::uint32_t dxgi) {
    return dxgi == DxgiFormat::R32G8X24_TYPELESS ? DxgiFormat::D32_FLOAT_S8X24_UINT : dxgi;
}

// Shader-read views of depth formats read the depth as a colour channel.
constexpr std::uint32_t shaderViewFormat(std::uint32_t dxgi) {
    if (dxgi == DxgiFormat::D32_FLOAT) {
        return DxgiFormat::R32_FLOAT;
    }
    if (dxgi == DxgiFormat::R32G8X24_TYPELESS) {
        return DxgiFormat::R32_FLOAT_X8X24_TYPELESS;
    }
    return dxgi;
}

// ---- Barriers -----------------------------------------------------------------------------------

// The state a buffer moves to for a barrier with these stages (RenderBarrierStage bits) and access
// (RenderBufferAccess bits); `bufferFlags` are its RenderBufferFlag bits.
std::uint32_t bufferBarrierState(std::uint32_t stages, std::uint32_t access, std::uint32_t bufferFlags);

// The state a texture moves to for `layout`; `textureFlags` are its RenderTextureFlag bits.
std::uint32_t textureBarrierState(RenderTextureLayout layout, std::uint32_t stages, std::uint32_t textureFlags);

enum class BarrierKind { NONE, UNORDERED_ACCESS, TRANSITION };

// What is recorded for a resource going from `before` to `after`: nothing on a copy queue, an
// unordered-access barrier between equal states of a resource that shaders write, else a
// transition (nothing for equal states of other resources).
BarrierKind barrierKind(bool copyQueue, std::uint32_t before, std::uint32_t after, bool unorderedAccessResource);

// ---- Views ----------------------------------------------------------------------------------

struct ViewRange {
    std::uint32_t mipSlice = 0;
    std::uint32_t mipLevels = 0;
    std::uint32_t arrayIndex = 0;
    std::uint32_t arraySize = 0;
};

// The mips and layers a view covers: its request clamped to what the texture has from its
// first mip and layer on (none when those lie past the texture).
ViewRange clampTextureView(std::uint32_t textureMipLevels, std::uint32_t textureArraySize,
                           const RenderTextureViewDesc& desc);

// The Direct3D 4-component mapping (r, g, b, a at bits 0, 3, 6, 9, plus bit 12).
std::uint32_t encodeComponentMapping(const RenderComponentMapping& mapping);

// Subresource index of a mip and layer of a texture with `mipLevels` mips.
constexpr std::uint32_t subresourceIndex(std::uint32_t mip, std::uint32_t layer, std::uint32_t mipLevels) {
    return mip + layer * mipLevels;
}

// Elements of a buffer view of `elementBytes` bytes each, starting `firstElement` elements in:
// the requested size (`sizeBytes`, or the rest of the buffer from the first element when 0),
// never running past the buffer's end. 0 for a zero element size.
std::uint32_t bufferViewElements(std::uint64_t bufferBytes, std::uint64_t sizeBytes, std::uint64_t firstElement,
                                 std::uint32_t elementBytes);

// Constant-buffer views span a multiple of 256 bytes.
constexpr std::uint64_t constantBufferViewSize(std::uint64_t bytes) {
    return (bytes + 255) & ~std::uint64_t(255);
}

// ---- Samplers -------------------------------------------------------------------------------

struct SamplerState {
    std::uint32_t filter = 0;
    std::uint32_t addressU = 1, addressV = 1, addressW = 1;
    float mipLODBias = 0.0f;
    std::uint32_t maxAnisotropy = 1;
    std::uint32_t comparisonFunc = 1;
    float borderColor[4] = {};
    float minLOD = 0.0f, maxLOD = 0.0f;
};

// The Direct3D sampler description of `desc`.
SamplerState samplerState(const RenderSamplerDesc& desc);
// Static samplers: transparent black, opaque black or opaque white.
std::uint32_t staticBorderColor(RenderBorderColor color);
// Static-sampler visibility: 2 vertex, 3 geometry, 4 pixel, anything else all stages.
std::uint32_t staticSamplerVisibility(std::uint32_t shaderVisibility);

// ---- Pipeline states ----------------------------------------------------------------------

std::uint32_t blendFactor(RenderBlend blend);
std::uint32_t blendOperation(RenderBlendOperation op);
std::uint32_t logicOperation(RenderLogicOperation op);
// Cull mode, or nothing for a value outside NONE .. BACK (no pipeline is made then).
std::optional<std::uint32_t> cullMode(RenderCullMode mode);
// LESS .. ALWAYS kept, NEVER otherwise.
std::uint32_t depthFunction(RenderComparisonFunction function);
std::uint32_t stencilOperation(RenderStencilOp op);
std::uint32_t topologyType(RenderPrimitiveTopology topology);
// The input-assembler topology a pipeline sets: POINT_LIST .. TRIANGLE_STRIP, else 0.
std::uint32_t pipelineTopology(RenderPrimitiveTopology topology);
std::uint32_t stripCut(RenderPrimitiveTopology topology);
// Per-instance elements step once per instance when their slot says so.
bool elementPerInstance(const RenderInputSlot* slots, std::uint32_t slotCount, std::uint32_t slotIndex);

// ---- Resources ------------------------------------------------------------------------------

std::uint32_t heapType(RenderHeapType type);
std::uint32_t bufferResourceFlags(std::uint32_t bufferFlags);
std::uint32_t bufferInitialState(RenderHeapType type, std::uint32_t bufferFlags);
std::uint32_t textureResourceFlags(std::uint32_t textureFlags);
// Multisampled textures and those asking for it get a memory heap of their own.
bool textureCommitted(const RenderTextureDesc& desc);
// Heap flags of a placed block for a resource kind; tier-1 hardware keeps buffers, target textures
// and other textures in separate heaps.
enum class PlacedKind : std::uint32_t { BUFFER = 0, TARGET_TEXTURE = 1, TEXTURE = 2 };
std::uint32_t placedHeapFlags(PlacedKind kind);
PlacedKind placedKind(bool isBuffer, std::uint32_t textureFlags);

// ---- Copies and push constants --------------------------------------------------------------

struct Footprint {
    std::uint32_t format = 0;
    std::uint32_t width = 0, height = 0, depth = 0;
    std::uint32_t rowPitch = 0;
    std::uint64_t offset = 0;
};

// A buffer's side of a texture copy: block-compressed sizes rounded up to whole blocks.
Footprint placedFootprint(const RenderTexturePlacedFootprint& footprint);

// 32-bit values a push-constant write sets: `size` bytes, or the whole range when 0, rounded up.
constexpr std::uint32_t pushConstantValues(std::uint32_t size, std::uint32_t rangeSize) {
    return ((size != 0 ? size : rangeSize) + 3) / 4;
}
constexpr std::uint32_t pushConstantOffset(std::uint32_t offset) {
    return (offset + 3) / 4;
}

// ---- Output ---------------------------------------------------------------------------------

struct PresentPlan {
    std::uint32_t syncInterval = 0;
    std::uint32_t flags = 0;
};

std::uint32_t swapChainFlags(bool tearingSupported);
PresentPlan presentPlan(bool vsyncEnabled, bool presentWaitEnabled, std::uint32_t swapChainFlags);

// Nanoseconds of `ticks` at `frequency` ticks per second (0 for a frequency of 0).
std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t frequency);

// Byte offset of query `index` in a query pool's readback buffer.
constexpr std::uint64_t timestampOffset(std::uint32_t index) {
    return std::uint64_t(index) * 8;
}

// Values of a semaphore on a counting fence: it starts at 1, so a wait before any signal passes;
// each signal raises the value the next waits are for.
class SemaphoreValues {
public:
    static constexpr std::uint64_t Initial = 1;
    std::uint64_t waitValue() const { return value; }
    std::uint64_t nextSignal() { return ++value; }

private:
    std::uint64_t value = Initial;
};

// Size of a framebuffer: that of its first colour attachment, else that of its depth attachment.
struct Extent {
    std::uint32_t width = 0, height = 0;
};
Extent framebufferExtent(const RenderTextureDesc* firstColor, const RenderTextureDesc* depth);

// ---- Adapters ---------------------------------------------------------------------------------

inline constexpr const char* NoDeviceMessage = "Unable to create a D3D12 device with the required features.\n";

// Remote and software adapters are never used.
constexpr bool adapterSkipped(std::uint32_t dxgiFlags) {
    return (dxgiFlags & (Dxgi::ADAPTER_FLAG_REMOTE | Dxgi::ADAPTER_FLAG_SOFTWARE)) != 0;
}

// Picks among adapters offered in enumeration order: the first, then any with strictly more
// dedicated memory, or the one named as preferred, which also ends the search.
class AdapterChooser {
public:
    explicit AdapterChooser(std::string preferredName) : preferred(std::move(preferredName)) {}
    // True when the candidate replaces the one taken before.
    bool offer(const std::string& name, std::uint64_t dedicatedVideoMemory);
    bool finished() const { return stop; }
    bool hasChoice() const { return taken; }

private:
    std::string preferred;
    bool taken = false;
    bool stop = false;
    std::uint64_t takenMemory = 0;
};

struct AdapterRecord {
    std::string name;
    std::uint32_t flags = 0; // DXGI adapter flags
    std::uint64_t dedicatedVideoMemory = 0;
    bool deviceCreated = true; // false: the device could not be made on it
};

// Index of the adapter a device is made on; nothing (after printing NoDeviceMessage to `err`)
// when none qualifies.
std::optional<std::size_t> chooseAdapter(const std::vector<AdapterRecord>& adapters, const std::string& preferred,
                                         std::FILE* err);

// ---- Fence waits ------------------------------------------------------------------------------

enum class FenceWaitResult { SIGNALLED, NOT_PENDING, DEVICE_LOST };

// Time one wait slice lasts before the device is checked for removal.
inline constexpr std::uint32_t FenceWaitSliceMs = 10000;

// Waits for a fence in slices: `waitSlice(ms)` returns true once it is signalled; after each slice
// that ends without the signal, `removedReason()` is asked (0 while the device lives) and a line
// saying the wait goes on is written to `log`. A removed device ends the wait with its reason
// written to `log`. A fence with no submission pending returns at once.
FenceWaitResult waitForFence(bool pending, const std::function<bool(std::uint32_t)>& waitSlice,
                             const std::function<std::uint32_t()>& removedReason, std::FILE* log);

} // namespace facet::d3d12

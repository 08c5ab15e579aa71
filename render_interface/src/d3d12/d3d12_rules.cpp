// The Direct3D 12 back end's rules computed without Direct3D.
#include "d3d12_rules.h"

#include <algorithm>

namespace facet::d3d12 {

namespace {

// Turns an enumerator into its number. The converters below range-check that number, so a value
// cast in from outside the enumeration still gets a defined result.
template <typename E> constexpr std::uint32_t raw(E value) {
    return static_cast<std::uint32_t>(value);
}

// Gives the 3-bit source code of one output channel: 0 to 3 read red to alpha, 4 and 5 are the
// constants zero and one. Swizzles not listed fall back to `own`, the channel's own position,
// which leaves it unswizzled.
constexpr std::uint32_t swizzleComponent(RenderSwizzle swizzle, std::uint32_t own) {
    switch (swizzle) {
    case RenderSwizzle::ZERO: return 4;
    case RenderSwizzle::ONE: return 5;
    case RenderSwizzle::R: return 0;
    case RenderSwizzle::G: return 1;
    case RenderSwizzle::B: return 2;
    case RenderSwizzle::A: return 3;
    default: return own;
    }
}

// Modes 1 to 5 share Direct3D's numbering and pass through; 0 and anything above 5 become 1, which
// is wrap.
constexpr std::uint32_t addressMode(RenderTextureAddressMode mode) {
    const std::uint32_t value = raw(mode);
    return value >= 1 && value <= 5 ? value : 1;
}

} // namespace

// ---- Barriers ------------------------------------------------------------------------------------

std::uint32_t bufferBarrierState(std::uint32_t stages, std::uint32_t access, std::uint32_t bufferFlags) {
    using namespace RenderBufferAccess;
    // Tested before stages and access, because Direct3D 12 keeps an acceleration structure in this
    // one state for its whole life.
    if (bufferFlags & RenderBufferFlag::ACCELERATION_STRUCTURE) {
        return State::RAYTRACING_ACCELERATION_STRUCTURE;
    }
    // Equality, not a bit test: COPY combined with another stage, or a copy that both reads and
    // writes, falls through to the rules below.
    if (stages == RenderBarrierStage::COPY) {
        if (access == WRITE) {
            return State::COPY_DEST;
        }
        if (access == READ) {
            return State::COPY_SOURCE;
        }
    }
    // Any access that includes WRITE counts, so read-write lands here too; the unordered-access
    // state covers both directions.
    if ((bufferFlags & RenderBufferFlag::UNORDERED_ACCESS) && (access & WRITE)) {
        return State::UNORDERED_ACCESS;
    }
    // Read states may be combined, so a read shared by graphics and compute gets 0x40 | 0x80 =
    // 0xC0 and needs no further barrier between the two.
    if (stages == (RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE) && access == READ) {
        return State::NON_PIXEL_SHADER_RESOURCE | State::PIXEL_SHADER_RESOURCE;
    }
    if (stages == RenderBarrierStage::GRAPHICS && access == READ) {
        if (bufferFlags & (RenderBufferFlag::VERTEX | RenderBufferFlag::CONSTANT)) {
            return State::VERTEX_AND_CONSTANT_BUFFER;
        }
        if (bufferFlags & RenderBufferFlag::INDEX) {
            return State::INDEX_BUFFER;
        }
        return State::PIXEL_SHADER_RESOURCE;
    }
    // Whatever matched nothing above, such as a read by compute alone, goes to COMMON, from which
    // Direct3D 12 promotes a buffer implicitly on its next use.
    return State::COMMON;
}

std::uint32_t textureBarrierState(RenderTextureLayout layout, std::uint32_t stages, std::uint32_t textureFlags) {
    switch (layout) {
    case RenderTextureLayout::GENERAL:
        // The unordered-access state is legal only for a resource created with the matching flag,
        // which textureResourceFlags derives from the same texture flag.
        return (textureFlags & RenderTextureFlag::UNORDERED_ACCESS) ? State::UNORDERED_ACCESS : State::COMMON;
    case RenderTextureLayout::SHADER_READ:
        // The stage must match exactly to get a single-stage state; any other combination takes
        // both shader-read bits.
        if (stages == RenderBarrierStage::GRAPHICS) {
            return State::PIXEL_SHADER_RESOURCE;
        }
        if (stages == RenderBarrierStage::COMPUTE) {
            return State::NON_PIXEL_SHADER_RESOURCE;
        }
        return State::PIXEL_SHADER_RESOURCE | State::NON_PIXEL_SHADER_RESOURCE;
    case RenderTextureLayout::COLOR_WRITE: return State::RENDER_TARGET;
    case RenderTextureLayout::DEPTH_WRITE: return State::DEPTH_WRITE;
    case RenderTextureLayout::DEPTH_READ:
        // The shader-read bits let shaders sample the depth while it is also bound for read-only
        // depth testing.
        return State::DEPTH_READ | State::NON_PIXEL_SHADER_RESOURCE | State::PIXEL_SHADER_RESOURCE;
    case RenderTextureLayout::COPY_SOURCE: return State::COPY_SOURCE;
    case RenderTextureLayout::COPY_DEST: return State::COPY_DEST;
    case RenderTextureLayout::RESOLVE_SOURCE: return State::RESOLVE_SOURCE;
    case RenderTextureLayout::RESOLVE_DEST: return State::RESOLVE_DEST;
    default: return State::COMMON;
    }
}

BarrierKind barrierKind(bool copyQueue, std::uint32_t before, std::uint32_t after, bool unorderedAccessResource) {
    if (copyQueue) {
        return BarrierKind::NONE;
    }
    // Direct3D rejects a transition whose two states are equal. An unordered-access barrier is
    // used instead to order one shader write before the next; it depends on the resource and not
    // on which state the two share.
    if (before == after) {
        return unorderedAccessResource ? BarrierKind::UNORDERED_ACCESS : BarrierKind::NONE;
    }
    return BarrierKind::TRANSITION;
}

// ---- Views ---------------------------------------------------------------------------------------

ViewRange clampTextureView(std::uint32_t textureMipLevels, std::uint32_t textureArraySize,
                           const RenderTextureViewDesc& desc) {
    ViewRange range;
    range.mipSlice = desc.mipSlice;
    range.arrayIndex = desc.arrayIndex;
    // The comparison comes before the subtraction because the values are unsigned: with 5 mips,
    // slice 3 leaves 2, while slice 7 gives 0 where a bare 5 - 7 would wrap to 0xFFFFFFFE. Layers
    // work the same way. The slice and index themselves are passed on unclamped, so an empty view
    // shows only in its zero counts.
    const std::uint32_t mipsLeft = desc.mipSlice < textureMipLevels ? textureMipLevels - desc.mipSlice : 0;
    const std::uint32_t layersLeft = desc.arrayIndex < textureArraySize ? textureArraySize - desc.arrayIndex : 0;
    range.mipLevels = std::min(mipsLeft, desc.mipLevels);
    range.arraySize = std::min(layersLeft, desc.arraySize);
    return range;
}

// The identity mapping gives 0 | 1 << 3 | 2 << 6 | 3 << 9 | 0x1000 = 0x1688, the value of
// DefaultComponentMapping.
std::uint32_t encodeComponentMapping(const RenderComponentMapping& mapping) {
    return swizzleComponent(mapping.r, 0) | (swizzleComponent(mapping.g, 1) << 3) |
           (swizzleComponent(mapping.b, 2) << 6) | (swizzleComponent(mapping.a, 3) << 9) | 0x1000;
}

std::uint32_t bufferViewElements(std::uint64_t bufferBytes, std::uint64_t sizeBytes, std::uint64_t firstElement,
                                 std::uint32_t elementBytes) {
    if (elementBytes == 0) {
        return 0;
    }
    const std::uint64_t start = firstElement * elementBytes;
    // The product above can wrap for a huge firstElement. The division catches that, since an
    // index within bufferBytes / elementBytes cannot overflow; the second test catches a start
    // exactly at the end of the buffer.
    if (firstElement > bufferBytes / elementBytes || start >= bufferBytes) {
        return 0;
    }
    const std::uint64_t rest = bufferBytes - start;
    // With 100 bytes, 16-byte elements and firstElement 2, the view starts at byte 32 and 68 bytes
    // remain. A size of 0 gives 68 / 16 = 4 elements, a size of 50 gives 3; a partial element at
    // the end is dropped.
    const std::uint64_t bytes = sizeBytes == 0 ? rest : std::min(sizeBytes, rest);
    // Clamped while still 64 bits wide, so a very large buffer yields the maximum count instead of
    // a truncated one.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / elementBytes, 0xFFFFFFFFu));
}

// ---- Samplers ------------------------------------------------------------------------------------

SamplerState samplerState(const RenderSamplerDesc& desc) {
    SamplerState s;
    // The anisotropic value 0x55 already contains the three linear bits, so the separate min, mag
    // and mip filters are ignored here.
    if (desc.anisotropyEnabled) {
        s.filter = Filter::ANISOTROPIC;
    } else {
        // Each linear filter adds its own bit and point filtering is 0: linear min and mag with
        // point mips give 0x10 | 0x4 = 0x14.
        s.filter = (desc.minFilter == RenderFilter::LINEAR ? std::uint32_t(Filter::MIN_LINEAR) : 0u) |
                   (desc.magFilter == RenderFilter::LINEAR ? std::uint32_t(Filter::MAG_LINEAR) : 0u) |
                   (desc.mipmapMode == RenderMipmapMode::LINEAR ? std::uint32_t(Filter::MIP_LINEAR) : 0u);
    }
    // Comparison is an independent bit on top of either branch, turning 0x14 into 0x94 and
    // anisotropic 0x55 into 0xD5.
    if (desc.comparisonEnabled) {
        s.filter |= Filter::COMPARISON;
    }
    s.addressU = addressMode(desc.addressU);
    s.addressV = addressMode(desc.addressV);
    s.addressW = addressMode(desc.addressW);
    s.mipLODBias = desc.mipLODBias;
    s.maxAnisotropy = desc.anisotropyEnabled ? desc.maxAnisotropy : 1;
    const std::uint32_t func = raw(desc.comparisonFunc);
    // Falls back to 1, the never function, when comparison is off or the value lies outside 1 to
    // 8.
    s.comparisonFunc = desc.comparisonEnabled && func >= 1 && func <= 8 ? func : 1;
    // The border starts as all zeros, which is transparent black, so opaque black needs only its
    // alpha set and other values need nothing.
    switch (desc.borderColor) {
    case RenderBorderColor::OPAQUE_BLACK: s.borderColor[3] = 1.0f; break;
    case RenderBorderColor::OPAQUE_WHITE:
        s.borderColor[0] = s.borderColor[1] = s.borderColor[2] = s.borderColor[3] = 1.0f;
        break;
    default: break;
    }
    s.minLOD = desc.minLOD;
    s.maxLOD = desc.maxLOD;
    return s;
}

std::uint32_t staticBorderColor(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::OPAQUE_BLACK: return StaticBorder::OPAQUE_BLACK;
    case RenderBorderColor::OPAQUE_WHITE: return StaticBorder::OPAQUE_WHITE;
    default: return StaticBorder::TRANSPARENT_BLACK;
    }
}

// The incoming numbers are not Visibility's own: 4 means pixel here but is GEOMETRY there, so a
// value must not skip this mapping.
std::uint32_t staticSamplerVisibility(std::uint32_t shaderVisibility) {
    switch (shaderVisibility) {
    case 2: return Visibility::VERTEX;
    case 3: return Visibility::GEOMETRY;
    case 4: return Visibility::PIXEL;
    default: return Visibility::ALL;
    }
}

// ---- Pipeline states ---------------------------------------------------------------------------

std::uint32_t blendFactor(RenderBlend blend) {
    const std::uint32_t value = raw(blend);
    if (value >= 1 && value <= 11) {
        return value;
    }
    // Direct3D 12 leaves 12 and 13 unused in its blend factors, so from 12 on the values shift by
    // two: 12 becomes 14 (BLEND_FACTOR) and 17 becomes 19 (INV_SRC1_ALPHA).
    if (value >= 12 && value <= 17) {
        return value + 2;
    }
    return Blend::ZERO;
}

std::uint32_t blendOperation(RenderBlendOperation op) {
    const std::uint32_t value = raw(op);
    // The fallback 1 is plain addition.
    return value >= 1 && value <= 5 ? value : 1;
}

std::uint32_t logicOperation(RenderLogicOperation op) {
    const std::uint32_t value = raw(op);
    // The input counts from 1 and Direct3D from 0, so 1 to 16 map to 0 to 15; anything else
    // becomes 0, the clear operation.
    return value >= 1 && value <= 16 ? value - 1 : 0;
}

// Unlike the neighbouring converters this one substitutes no default, so a caller must test the
// result before using it.
std::optional<std::uint32_t> cullMode(RenderCullMode mode) {
    const std::uint32_t value = raw(mode);
    if (value >= 1 && value <= 3) {
        return value;
    }
    return std::nullopt;
}

std::uint32_t depthFunction(RenderComparisonFunction function) {
    const std::uint32_t value = raw(function);
    return value >= 2 && value <= 8 ? value : 1;
}

std::uint32_t stencilOperation(RenderStencilOp op) {
    const std::uint32_t value = raw(op);
    // The fallback 1 is the keep operation, which leaves the stencil value as it was.
    return value >= 2 && value <= 8 ? value : 1;
}

// Gives the broad primitive class that a pipeline description holds; pipelineTopology gives the
// exact list or strip set on the command list.
std::uint32_t topologyType(RenderPrimitiveTopology topology) {
    switch (topology) {
    case RenderPrimitiveTopology::POINT_LIST: return TopologyType::POINT;
    case RenderPrimitiveTopology::LINE_LIST:
    case RenderPrimitiveTopology::LINE_STRIP: return TopologyType::LINE;
    case RenderPrimitiveTopology::TRIANGLE_LIST:
    case RenderPrimitiveTopology::TRIANGLE_STRIP:
    case RenderPrimitiveTopology::TRIANGLE_FAN: return TopologyType::TRIANGLE;
    default: return TopologyType::UNDEFINED;
    }
}

std::uint32_t pipelineTopology(RenderPrimitiveTopology topology) {
    const std::uint32_t value = raw(topology);
    return value >= 1 && value <= 5 ? value : 0;
}

// With the cut on, index 0xFFFF ends one strip and starts the next. Lists leave it off, so there
// 0xFFFF stays an ordinary vertex index.
std::uint32_t stripCut(RenderPrimitiveTopology topology) {
    return topology == RenderPrimitiveTopology::LINE_STRIP || topology == RenderPrimitiveTopology::TRIANGLE_STRIP
               ? StripCut::CUT_0xFFFF
               : StripCut::DISABLED;
}

bool elementPerInstance(const RenderInputSlot* slots, std::uint32_t slotCount, std::uint32_t slotIndex) {
    // The null test sits in the loop condition, so a null array gives false whatever slotCount
    // says. The first slot with a matching index decides, and an element whose slot is not found
    // steps per vertex.
    for (std::uint32_t i = 0; slots != nullptr && i < slotCount; i++) {
        if (slots[i].index == slotIndex) {
            return slots[i].classification == RenderInputSlotClassification::PER_INSTANCE_DATA;
        }
    }
    return false;
}

// ---- Resources -----------------------------------------------------------------------------------

std::uint32_t heapType(RenderHeapType type) {
    switch (type) {
    case RenderHeapType::UPLOAD: return HeapType::UPLOAD;
    case RenderHeapType::READBACK: return HeapType::READBACK;
    case RenderHeapType::GPU_UPLOAD: return HeapType::GPU_UPLOAD;
    default: return HeapType::DEFAULT;
    }
}

std::uint32_t bufferResourceFlags(std::uint32_t bufferFlags) {
    // Builds write both the structure and its scratch memory through unordered access, so Direct3D
    // needs the flag on those buffers as well.
    constexpr std::uint32_t shaderWritten = RenderBufferFlag::ACCELERATION_STRUCTURE |
                                            RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
                                            RenderBufferFlag::UNORDERED_ACCESS;
    return (bufferFlags & shaderWritten) ? ResourceFlag::ALLOW_UNORDERED_ACCESS : ResourceFlag::NONE;
}

std::uint32_t bufferInitialState(RenderHeapType type, std::uint32_t bufferFlags) {
    std::uint32_t state = State::COMMON;
    if (bufferFlags & RenderBufferFlag::ACCELERATION_STRUCTURE) {
        state |= State::RAYTRACING_ACCELERATION_STRUCTURE;
    }
    if (type == RenderHeapType::UPLOAD) {
        // Direct3D 12 fixes the state of these heaps: an upload buffer must start and stay in
        // generic read, and a readback buffer in copy destination.
        state |= State::GENERIC_READ_STATES;
    } else if (type == RenderHeapType::READBACK) {
        state |= State::COPY_DEST;
    }
    return state;
}

// The bits add up independently: a render target that shaders also write gets 0x1 | 0x4 = 0x5.
std::uint32_t textureResourceFlags(std::uint32_t textureFlags) {
    std::uint32_t flags = ResourceFlag::NONE;
    if (textureFlags & RenderTextureFlag::RENDER_TARGET) {
        flags |= ResourceFlag::ALLOW_RENDER_TARGET;
    }
    if (textureFlags & RenderTextureFlag::DEPTH_TARGET) {
        flags |= ResourceFlag::ALLOW_DEPTH_STENCIL;
    }
    if (textureFlags & RenderTextureFlag::UNORDERED_ACCESS) {
        flags |= ResourceFlag::ALLOW_UNORDERED_ACCESS;
    }
    return flags;
}

bool textureCommitted(const RenderTextureDesc& desc) {
    return desc.committed || desc.multisampling.sampleCount > 1;
}

// Each result is a pair of deny bits that shuts out the other two kinds: buffers use 0x40 | 0x80 =
// 0xC0, target textures 0x4 | 0x80 = 0x84.
std::uint32_t placedHeapFlags(PlacedKind kind) {
    switch (kind) {
    case PlacedKind::BUFFER: return HeapFlag::ALLOW_ONLY_BUFFERS;
    case PlacedKind::TARGET_TEXTURE: return HeapFlag::ALLOW_ONLY_RT_DS_TEXTURES;
    default: return HeapFlag::ALLOW_ONLY_NON_RT_DS_TEXTURES;
    }
}

PlacedKind placedKind(bool isBuffer, std::uint32_t textureFlags) {
    if (isBuffer) {
        return PlacedKind::BUFFER;
    }
    // Tests the same two flags that make textureResourceFlags allow render-target or depth-stencil
    // use; the two must stay in step, or a texture would be placed in a heap that denies it.
    return (textureFlags & (RenderTextureFlag::RENDER_TARGET | RenderTextureFlag::DEPTH_TARGET))
               ? PlacedKind::TARGET_TEXTURE
               : PlacedKind::TEXTURE;
}

// ---- Copies ------------------------------------------------------------------------------------

Footprint placedFootprint(const RenderTexturePlacedFootprint& footprint) {
    Footprint f;
    f.format = dxgiFormat(footprint.format);
    f.offset = footprint.offset;
    f.width = footprint.width;
    f.height = footprint.height;
    f.depth = footprint.depth;
    std::uint32_t rowWidth = footprint.rowWidth;
    if (RenderFormatIsBlockCompressed(footprint.format)) {
        // Sizes round up to whole 4 by 4 blocks while the row width becomes a count of blocks: a
        // 10 by 6 region turns into 12 by 8, and a rowWidth of 10 into 3.
        f.width = (f.width + 3) & ~3u;
        f.height = (f.height + 3) & ~3u;
        rowWidth = (rowWidth + 3) / 4;
    }
    // For compressed formats this is bytes per block times blocks, so 3 blocks of 16 bytes give
    // 48. Nothing is aligned here: rowWidth must arrive padded so that the pitch meets Direct3D
    // 12's 256-byte multiple.
    f.rowPitch = RenderFormatSize(footprint.format) * rowWidth;
    return f;
}

// ---- Output ----------------------------------------------------------------------------------------

std::uint32_t swapChainFlags(bool tearingSupported) {
    // The tearing bit is added only with support, since DXGI refuses a swap chain that asks for it
    // otherwise. presentPlan later reads the same bit back from these flags.
    return Dxgi::SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE |
           (tearingSupported ? std::uint32_t(Dxgi::SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u);
}

PresentPlan presentPlan(bool vsyncEnabled, bool presentWaitEnabled, std::uint32_t flags) {
    PresentPlan plan;
    plan.syncInterval = vsyncEnabled && !presentWaitEnabled ? 1 : 0;
    // DXGI accepts the tearing flag only with a sync interval of 0, which vsync being off
    // guarantees. Vsync combined with present wait also has interval 0 but does not get the flag.
    if ((flags & Dxgi::SWAP_CHAIN_FLAG_ALLOW_TEARING) && !vsyncEnabled) {
        plan.flags = Dxgi::PRESENT_ALLOW_TEARING;
    }
    return plan;
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t frequency) {
    if (frequency == 0) {
        return 0;
    }
    // Computed in floating point because ticks * 1000000000 would overflow 64 bits beyond roughly
    // 18 billion ticks. The fraction is cut off, and results past 2^53 ns, about 104 days, are no
    // longer exact to the nanosecond.
    return static_cast<std::uint64_t>(double(ticks) / double(frequency) * 1000000000.0);
}

Extent framebufferExtent(const RenderTextureDesc* firstColor, const RenderTextureDesc* depth) {
    const RenderTextureDesc* source = firstColor != nullptr ? firstColor : depth;
    if (source == nullptr) {
        return {};
    }
    return {source->width, source->height};
}

// ---- Adapters ------------------------------------------------------------------------------------

bool AdapterChooser::offer(const std::string& name, std::uint64_t dedicatedVideoMemory) {
    if (stop) {
        return false;
    }
    const bool named = name == preferred;
    // Equal memory does not replace the earlier adapter, so enumeration order breaks ties: offers
    // of 4, 4 and 8 GB are accepted, refused and accepted. A name match skips the memory test, so
    // a preferred adapter wins even when it is smaller.
    if (taken && !named && dedicatedVideoMemory <= takenMemory) {
        return false;
    }
    taken = true;
    takenMemory = dedicatedVideoMemory;
    // Once the preferred name is taken, later offers are refused, so the first of several adapters
    // with that name is kept.
    stop = named;
    return true;
}

std::optional<std::size_t> chooseAdapter(const std::vector<AdapterRecord>& adapters, const std::string& preferred,
                                         std::FILE* err) {
    AdapterChooser chooser(preferred);
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < adapters.size() && !chooser.finished(); i++) {
        const AdapterRecord& a = adapters[i];
        // Filtered before the offer, so an adapter that cannot be used neither raises the memory
        // bar nor ends the search, even if it carries the preferred name.
        if (adapterSkipped(a.flags) || !a.deviceCreated) {
            continue;
        }
        if (chooser.offer(a.name, a.dedicatedVideoMemory)) {
            // Each accepted offer overwrites the last, leaving the final winner. The index counts
            // skipped adapters too, so it is valid in `adapters` itself.
            chosen = i;
        }
    }
    if (!chosen) {
        std::fputs(NoDeviceMessage, err);
    }
    return chosen;
}

// ---- Fence waits -----------------------------------------------------------------------------------

FenceWaitResult waitForFence(bool pending, const std::function<bool(std::uint32_t)>& waitSlice,
                             const std::function<std::uint32_t()>& removedReason, std::FILE* log) {
    if (!pending) {
        return FenceWaitResult::NOT_PENDING;
    }
    // There is no overall timeout: only the signal or a removed device ends the loop, so a fence
    // that is never signalled on a living device blocks the caller for good.
    for (std::uint32_t slices = 1;; slices++) {
        if (waitSlice(FenceWaitSliceMs)) {
            return FenceWaitResult::SIGNALLED;
        }
        // Asked only after a slice has run out, so a lost device may go unnoticed for up to one
        // slice if the wait itself does not return early.
        const std::uint32_t reason = removedReason();
        if (reason != 0) {
            std::fprintf(log, "[d3d12dev] device removed while waiting for a fence, reason 0x%X\n", reason);
            return FenceWaitResult::DEVICE_LOST;
        }
        // Reports nominal time, slices times 10 s: the third unsuccessful slice prints 30 s.
        std::fprintf(log, "[d3d12dev] still waiting for a fence after %u s\n", slices * (FenceWaitSliceMs / 1000));
    }
}

} // namespace facet::d3d12

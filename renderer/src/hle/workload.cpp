// Workload, framebuffer pair and draw-data bookkeeping.
#include "prism/hle/workload.h"

#include <cstring>
#include <stdexcept>

namespace Prism {

// Appends a copy of the source bytes to one shared buffer and records where they lie. Entries hold
// an offset, not a pointer, so they stay valid when the buffer moves as it grows.
void RAMChangeStore::add(uint32_t pairIndex, uint32_t address, const uint8_t* source, uint32_t size) {
    const uint64_t pos = usedBytes;
    const uint64_t end = pos + size;
    // Checked before anything is changed, so a throw leaves the store as it was. Half the maximum
    // size also leaves room for the growth by half below.
    if (end > bytes.max_size() / 2) {
        throw std::length_error("vector too long");
    }
    if (bytes.size() < end) {
        // Grows to one and a half times the need, so that a series of small adds does not copy the
        // buffer each time: 100 bytes used plus 60 new ones resize it to 240. The vector's size is
        // thus capacity, and usedBytes marks the end of the real data.
        bytes.resize(static_cast<size_t>(end * 3 / 2));
    }
    // An empty change still gets an entry, but memcpy is skipped because its pointers must be
    // valid even for zero bytes.
    if (size > 0) {
        std::memcpy(bytes.data() + pos, source, size);
    }
    usedBytes = end;
    entries.push_back({pairIndex, address, pos, size});
}

// Returns the last added entry for exactly this address from the given pair or an earlier one, or
// null. Insertion order decides, so the result is the newest change only if changes are added in
// pair order. The pointer leads into the store's own list and should not be kept across an add or
// reset.
const RAMChangeStore::Entry* RAMChangeStore::find(uint32_t pairIndex, uint32_t address) const {
    const Entry* found = nullptr;
    for (const Entry& e : entries) {
        if (e.address == address && e.pairIndex <= pairIndex) {
            found = &e;
        }
    }
    return found;
}

// --- Projections --------------------------------------------------------------------------------

void Projection::reset() {
    // The lights vector is left alone: lightCount says how many of its elements are live, and
    // addLight overwrites the stale ones.
    type = None;
    transformIndex = 0;
    scissor.reset();
    drawCalls.clear();
    drawCallCount = 0;
    lightManager.reset();
    lightCount = 0;
    boundsRect.reset();
    flag = 0;
}

void Projection::addDrawCall(const DrawCall& call) {
    drawCalls.push_back(call);
    drawCallCount = static_cast<uint32_t>(drawCalls.size());
    // A null scissor would bring meaningless coordinates into the bounds, so it is left out while
    // the call itself is kept.
    if (!call.scissor.isNull()) {
        boundsRect.merge(call.scissor);
    }
}

// Writes into the slot at lightCount, reusing elements left from an earlier use of the projection.
// Storage doubles when it runs out: a third light with room for two reserves six. Readers must go
// by lightCount, as the vector may be longer.
void Projection::addLight(const LightDescription& light) {
    lightCount++;
    if (lights.capacity() < lightCount) {
        lights.reserve(2 * static_cast<size_t>(lightCount));
    }
    if (lights.size() < lightCount) {
        lights.resize(lightCount);
    }
    lights[lightCount - 1] = light;
}

// The number is cast without a check, and a value outside the named reasons ends in the default
// text. The strings are literals, so callers must not free them.
const char* flushReasonText(uint32_t reason) {
    switch (static_cast<FlushReason>(reason)) {
    case FlushReason::SamplingFromColorImage: return "The next framebuffer pair samples from this color image.";
    case FlushReason::SamplingFromDepthImage: return "The next framebuffer pair samples from this depth image.";
    case FlushReason::ColorImageChanged: return "The color image was changed.";
    case FlushReason::DepthImageChanged: return "The depth image was changed.";
    case FlushReason::ProcessDisplayListsEnd: return "All display lists were processed.";
    default: return "No valid reason provided.";
    }
}

// --- Framebuffer pairs --------------------------------------------------------------------------

void FramebufferPair::reset() {
    // The projections are not cleared: a zero projectionCount makes them stale, and addProjection
    // resets each one when it is taken again, which keeps their allocations. The color image and
    // depth address are also untouched; Workload::addFramebufferPair sets them right after this.
    clearDepthOnly = 0;
    flushReason = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    usesDepthRead = 0;
    usesDepthWrite = 0;
    syncRDRAM = 0;
    // Starts true because addDrawCall can only turn it off. A pair without draw calls therefore
    // still reports 1.
    fillRectOnly = 1;
    std::memset(ditherPatternCounts, 0, sizeof(ditherPatternCounts));
    scissorRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    discardAddresses.clear();
    startOperations.clear();
    endOperations.clear();
}

// Takes the next slot, reusing an old projection where there is one, and returns its index. Growth
// can move the projections, so references to them must not be held across this call.
uint32_t FramebufferPair::addProjection(int32_t transformIndex, int32_t type) {
    projectionCount++;
    if (projections.size() < projectionCount) {
        if (projections.capacity() < projectionCount) {
            projections.reserve(2 * static_cast<size_t>(projectionCount));
        }
        projections.resize(projectionCount);
    }
    Projection& p = projections[projectionCount - 1];
    p.reset();
    p.type = type;
    p.transformIndex = transformIndex;
    return projectionCount - 1;
}

// Compares with the last projection alone. An earlier match is not reported, since appending draws
// to it would put them ahead of those made in between.
bool FramebufferPair::findLastProjection(int32_t transformIndex, int32_t type) const {
    if (projectionCount == 0) {
        return false;
    }
    const Projection& p = projections[projectionCount - 1];
    return p.transformIndex == transformIndex && p.type == type;
}

void FramebufferPair::addDrawCall(const DrawCall& call) {
    if (projectionCount == 0) {
        // A call always belongs to a projection; keep it rather than drop it.
        addProjection(0, Projection::Orthographic);
    }
    Projection& p = projections[projectionCount - 1];
    p.addDrawCall(call);
    // Bits 4 and 5 of the low other-mode word are Z compare and Z update. One call that sets them
    // marks the whole pair.
    usesDepthRead |= (call.omL >> 4) & 1;
    usesDepthWrite |= (call.omL >> 5) & 1;
    // Stays true while every call is a rectangle in the fill cycle type, which has both cycle bits
    // set (0x300000). The first other call clears it until the next reset.
    fillRectOnly = fillRectOnly && p.type == Projection::Rectangle && (call.omH & 0x300000) == 0x300000;
    drawCallCount++;
    // Bits 6 and 7 select the RGB dither, giving four counters.
    ditherPatternCounts[(call.omH >> 6) & 3]++;
}

// Returns false for a pair whose single draw call is a rectangle with one particular blend, and
// true for everything else. A count of one also guarantees that front() below is the pair's only
// call.
bool FramebufferPair::checkBlenderModes() const {
    if (drawCallCount != 1) {
        return true;
    }
    for (uint32_t i = 0; i < projectionCount; i++) {
        const Projection& p = projections[i];
        if (p.drawCalls.empty() || p.type != Projection::Rectangle) {
            continue;
        }
        const uint32_t L = p.drawCalls.front().omL;
        const uint32_t H = p.drawCalls.front().omH;
        const uint32_t cycleBits = H & 0x300000;
        const uint32_t cycles = cycleBits == 0 ? 1 : (cycleBits == 0x100000 ? 2 : 0);
        uint32_t c;
        // The force-blender bit makes all cycles blend; without it the last one does not.
        // One-cycle mode then has none left and two-cycle mode has one. Copy and fill never blend.
        if (L & 0x4000) {
            c = cycles;
        } else {
            c = cycles == 2 ? 1 : 0;
        }
        if (c == 0) {
            continue;
        }
        // Each mask picks A, M and B of one cycle: the first for cycle 0, the second for cycle 1,
        // which counts only when two cycles blend. The value looked for is A = 3 (zero), M = 2
        // (blend color) and B = 1 (framebuffer alpha), so the blend color is weighted by stored
        // alpha alone. P is ignored because its weight is zero.
        if ((L & 0x0CCC0000) == 0x0C840000 || ((L & 0x03330000) == 0x03210000 && c != 1)) {
            return false;
        }
    }
    return true;
}

// --- Light accumulation is in state.cpp (it reads the RSP's light table) ------------------------

// --- Draw data ----------------------------------------------------------------------------------

void DrawData::reset() {
    posFloats.clear();
    velFloats.clear();
    tcFloats.clear();
    tcVelFloats.clear();
    normColBytes.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lightCounts.clear();
    lookAtIndices.clear();
    faceIndices.clear();
    modifyPosUints.clear();
    rdpParams.clear();
    extraParams.clear();
    renderParams.clear();
    viewProjTransforms.clear();
    worldTransforms.clear();
    rdpTiles.clear();
    gpuTiles.clear();
    callTiles.clear();
    rspViewports.clear();
    rspFog.clear();
    rspLights.clear();
    rspLookAt.clear();
    loadOperations.clear();
    triPosFloats.clear();
    triTcFloats.clear();
    triColFloats.clear();
    posTransformed.clear();
    posScreen.clear();
    viewTransforms.clear();
    projTransforms.clear();
    viewportClipRatios.clear();
    viewportOrigins.clear();
    transformGroups.clear();
    worldGroupIndices.clear();
    viewProjGroupIndices.clear();
    worldSegmentedAddresses.clear();
    worldPhysicalAddresses.clear();
    worldVertexStarts.clear();
    transformAddressMap.clear();

    // Seeds element 0 of the transform, viewport and group arrays, so that index 0 is valid before
    // anything is loaded. Arrays that are indexed together must each get their entry here, or
    // their indices drift apart.
    viewportClipRatios.push_back({1, 1, -1, -1});
    rspViewports.push_back({{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
    viewTransforms.push_back(float4x4::identity());
    projTransforms.push_back(float4x4::identity());
    viewProjTransforms.push_back(float4x4::identity());
    worldTransforms.push_back(float4x4::identity());
    transformGroups.push_back(MatrixGroup());
    worldGroupIndices.push_back(0);
    viewProjGroupIndices.push_back(0);
    worldSegmentedAddresses.push_back(0);
    worldPhysicalAddresses.push_back(0);
    worldVertexStarts.push_back(0);
    viewportOrigins.push_back(0);
}

// Gives updateCounts one way to reach every counted array. A new enumerator needs its own case
// here, or it counts as 0 and its range stays empty. The CountedArrays end marker also returns 0.
uint64_t DrawData::count(Counted array) const {
    switch (array) {
    case PosFloats: return posFloats.size();
    case VelFloats: return velFloats.size();
    case TcFloats: return tcFloats.size();
    case TcVelFloats: return tcVelFloats.size();
    case NormColBytes: return normColBytes.size();
    case ViewProjIndices: return viewProjIndices.size();
    case WorldIndices: return worldIndices.size();
    case FogIndices: return fogIndices.size();
    case LightIndices: return lightIndices.size();
    case LightCounts: return lightCounts.size();
    case LookAtIndices: return lookAtIndices.size();
    case FaceIndices: return faceIndices.size();
    case ModifyPosUints: return modifyPosUints.size();
    case RdpParams: return rdpParams.size();
    case ExtraParams: return extraParams.size();
    case RenderParamsList: return renderParams.size();
    case ViewProjTransforms: return viewProjTransforms.size();
    case WorldTransforms: return worldTransforms.size();
    case RdpTiles: return rdpTiles.size();
    case GpuTiles: return gpuTiles.size();
    case CallTiles: return callTiles.size();
    case RspViewports: return rspViewports.size();
    case RspFog: return rspFog.size();
    case RspLights: return rspLights.size();
    case RspLookAt: return rspLookAt.size();
    case LoadOperations: return loadOperations.size();
    case TriPosFloats: return triPosFloats.size();
    case TriTcFloats: return triTcFloats.size();
    case TriColFloats: return triColFloats.size();
    case CountedArrays: break;
    }
    return 0;
}

// --- Workload -----------------------------------------------------------------------------------

void Workload::reset() {
    frameCounter = 0;
    fbPairCount = 0;
    flushedPairCount = 0;
    drawCallCount = 0;
    rate = 0;
    workloadId = 0;
    testZIndexCount = 0;
    ditherNoiseStrength = 1.0f;
    // Must return to zero together with loadOperations, which drawData.reset() empties. Otherwise
    // the unsigned difference in State::captureLoadRange would wrap.
    lastLoadOperationCount = 0;
    uploadedLoadOperations = 0;
    loadBytes = 0;
    warnings.clear();
    s2dCommands.clear();
    materials.clear();
    lights.clear();
    ramChangeStore.reset();
    if (fbPairs.capacity() == 0) {
        fbPairs.reserve(2);
    }
    if (fbPairs.empty()) {
        fbPairs.resize(1);
    }
    // Only the first pair is reset here; addFramebufferPair resets any pair when it takes it.
    fbPairs[0].reset();
    drawData.reset();
    drawRanges.fill({});
    // The budget bounds a frame's loads and rectangles: room for them once spares each growth its
    // copy (the pages are only touched as the frame fills them).
    constexpr size_t rectangleVertices = 6;
    drawData.loadOperations.reserve(maxRecords);
    // Six vertices for each rectangle: 24 position floats, 12 texture coordinate floats and 24
    // color floats per record.
    drawData.triPosFloats.reserve(4 * rectangleVertices * maxRecords);
    drawData.triTcFloats.reserve(2 * rectangleVertices * maxRecords);
    drawData.triColFloats.reserve(4 * rectangleVertices * maxRecords);
}

void Workload::begin(uint64_t counter) {
    reset();
    // Set after the reset, which zeroes it. State::noteTextureUse passes this number on to the
    // texture cache.
    frameCounter = counter;
}

// Opens a pair for a new color and depth image. If the last pair is still empty it is taken over
// instead of leaving an empty one behind, and the result is false; true means the count went up.
// Growth can move the pairs, so references from before this call must not be used after it.
bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t fmt, uint8_t siz, uint16_t width,
                                  uint32_t depthAddress) {
    bool added;
    if (fbPairCount > 0 && fbPairs[fbPairCount - 1].isEmpty()) {
        added = false;
        // A reused pair is open again, even when the previous one was already closed.
        if (flushedPairCount >= fbPairCount) {
            flushedPairCount = fbPairCount - 1;
        }
    } else {
        fbPairCount++;
        if (fbPairs.size() < fbPairCount) {
            if (fbPairs.capacity() < fbPairCount) {
                fbPairs.reserve(2 * static_cast<size_t>(fbPairCount));
            }
            fbPairs.resize(fbPairCount);
        }
        added = true;
    }
    FramebufferPair& pair = fbPairs[fbPairCount - 1];
    pair.reset();
    pair.colorImage.address = colorAddress;
    pair.colorImage.fmt = fmt;
    pair.colorImage.siz = siz;
    pair.colorImage.width = width;
    pair.depthAddress = depthAddress;
    return added;
}

// Moves the end of each range to its array's current size and leaves the start. Together with
// markDrawDataUploaded this yields just the new elements: after 120 are uploaded the range is 120
// to 120, and at 180 elements it becomes 120 to 180.
void Workload::updateCounts() {
    for (uint32_t i = 0; i < DrawData::CountedArrays; i++) {
        drawRanges[i].end = drawData.count(static_cast<DrawData::Counted>(i));
    }
}

// Call this after the ranges have been uploaded; elements counted but not yet uploaded would
// otherwise be passed over.
void Workload::markDrawDataUploaded() {
    for (auto& r : drawRanges) {
        r.begin = r.end;
    }
}

// Sets the kind and index itself, so callers fill in just the text. The index is the position in
// callTiles, not one of the eight tile descriptors.
void Workload::addTileWarning(WorkloadWarning warning, uint32_t tileIndex) {
    warning.kind = WorkloadWarning::TextureTile;
    warning.tileIndex = tileIndex;
    warnings.push_back(std::move(warning));
}

} // namespace Prism

// RSP triangles, the vertex depth test, geometry and other-mode stacks, image forwarding,
// microcode constants and matrix groups.
#include "prism/hle/rsp.h"

#include "prism/hle/state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Prism {

namespace {

bool triangleTraceEnabled() {
    static const bool enabled = platform::switch_set(HleSwitches::trace);
    return enabled;
}

int32_t quarterFloor(float v) {
    const float q = std::trunc(v * 4.0f);
    if (!(q >= -2147483648.0f))
        return INT32_MIN;
    if (q >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(q);
}

int32_t quarterCeil(float v) {
    const float c = std::ceil(v);
    if (!(c >= -536870912.0f))
        return INT32_MIN;
    if (c >= 536870880.0f)
        return INT32_MAX;
    return static_cast<int32_t>(c) * 4;
}

// The w below which a vertex counts as behind the eye: the clipping keeps no part of a triangle
// there, and a position divided by such a w lands mirrored through the screen's centre.
constexpr float nearestW = 1.0f / 65536.0f;

// Where a triangle lands on the screen: the corners of the part in front of the eye, in screen
// pixels. A triangle whose vertices all stand in front keeps its own screen positions; one that
// crosses the eye's plane is cut there first, as the clipping cuts it, so that a floor or a wall
// running past the camera covers the screen down to its edge instead of the mirrored corner's
// place. Empty when the whole triangle stands behind the eye.
struct ScreenFootprint {
    std::array<float2, 4> corners{};
    uint32_t count = 0;
};

ScreenFootprint screenFootprint(const std::array<const float4*, 3>& clip, const std::array<const float4*, 3>& screen,
                                const RSPViewport& vp) {
    ScreenFootprint f;
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t j = (i + 1) % 3;
        const float4& a = *clip[i];
        const float4& b = *clip[j];
        const bool aIn = a.w > nearestW;
        const bool bIn = b.w > nearestW;
        if (aIn) {
            f.corners[f.count++] = {screen[i]->x, screen[i]->y};
        }
        if (aIn != bIn) {
            const float t = (nearestW - a.w) / (b.w - a.w);
            const float x = a.x + t * (b.x - a.x);
            const float y = a.y + t * (b.y - a.y);
            f.corners[f.count++] = {x / nearestW * vp.scale.x + vp.translate.x,
                                    y / -nearestW * vp.scale.y + vp.translate.y};
        }
    }
    return f;
}

} // namespace

void RSP::drawIndexedTriRaw(uint32_t a, uint32_t b, uint32_t c, bool raw) {
    if (triangleTraceEnabled()) {
        static int triangleCounter = 0;
        const int old = triangleCounter++;
        if (old % 2000 == 0) {
            std::fprintf(stderr, "[jtn][tri] total tris so far: %d\n", triangleCounter);
        }
    }
    const uint32_t G = geometryMode();
    if ((G & cullBothMask) == cullBothMask && cullBothMask != 0) {
        return;
    }
    // Triangles that name no vertex of this workload are dropped before anything changes.
    uint32_t slots[3] = {a, b, c};
    uint32_t indices[3];
    {
        const uint32_t vertexCount = state->currentWorkload().drawData.vertexCount();
        for (int i = 0; i < 3; i++) {
            if (!raw && slots[i] >= static_cast<uint32_t>(vertexSlots)) {
                return;
            }
            indices[i] = raw ? slots[i] : vertexIndices[slots[i]];
            if (indices[i] >= vertexCount) {
                return;
            }
        }
    }

    state->rdp->checkFramebufferPair();

    Workload& w = state->currentWorkload();
    const int32_t type = currentProjectionType();
    if (!w.fbPairs[w.currentFramebufferPairIndex()].findLastProjection(curViewProjIndex, type)) {
        state->flush();
        addCurrentProjection(type);
    }

    DrawCall& call = state->drawCall;
    if (call.textureOn != textureOn || call.textureTile != textureTile || call.textureLevels != textureLevels) {
        call.textureOn = textureOn;
        call.textureTile = textureTile;
        call.textureLevels = textureLevels;
        markDrawAttribute(static_cast<uint32_t>(DrawAttribute::Texture));
    }
    if (state->flushIfChanged()) {
        state->captureDrawState();
    }

    if (cullFrontMask != 0 && (G & cullBothMask) == cullFrontMask) {
        std::swap(indices[0], indices[2]);
        std::swap(slots[0], slots[2]);
    }
    if (!raw) {
        for (uint32_t s : slots) {
            usedVertexBits.set(s);
        }
    }

    DrawData& dd = w.drawData;
    for (uint32_t e : indices) {
        state->rdp->extendTileTexcoords(dd.tcFloats[2 * static_cast<size_t>(e)],
                                        dd.tcFloats[2 * static_cast<size_t>(e) + 1]);
        dd.faceIndices.push_back(e);
        const uint16_t world = dd.worldIndices[e];
        call.minWorldMatrix = std::min(call.minWorldMatrix, world);
        call.maxWorldMatrix = std::max(call.maxWorldMatrix, world);
    }

    // The drawn area and the winding of the culling come from the part of the triangle in front of
    // the eye (the part the clipping keeps and the GPU draws).
    const ScreenFootprint footprint = screenFootprint(
        {&dd.posTransformed[indices[0]], &dd.posTransformed[indices[1]], &dd.posTransformed[indices[2]]},
        {&dd.posScreen[indices[0]], &dd.posScreen[indices[1]], &dd.posScreen[indices[2]]}, viewport());
    float area = 0.0f;
    for (uint32_t i = 1; i + 1 < footprint.count; i++) {
        const float2& p0 = footprint.corners[0];
        const float2& p1 = footprint.corners[i];
        const float2& p2 = footprint.corners[i + 1];
        area += (p1.y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p1.x - p0.x);
    }
    if (footprint.count != 0 && ((G & cullBothMask) == 0 || area >= 0.0f)) {
        FramebufferPair& pair = w.fbPairs[w.currentFramebufferPairIndex()];
        const FixedRect& scissor = state->rdp->currentScissor();
        if (!scissor.isNull()) {
            pair.scissorRect.merge(scissor);
        }
        FixedRect bounds;
        for (uint32_t i = 0; i < footprint.count; i++) {
            const float2& p = footprint.corners[i];
            bounds.ulx = std::min(bounds.ulx, quarterFloor(p.x));
            bounds.uly = std::min(bounds.uly, quarterFloor(p.y));
            bounds.lrx = std::max(bounds.lrx, quarterCeil(p.x));
            bounds.lry = std::max(bounds.lry, quarterCeil(p.y));
        }
        const FixedRect drawn = bounds.intersection(scissor);
        if (!drawn.isNull()) {
            pair.drawColorRect.merge(drawn);
            if (otherMode().L & 0x20) {
                pair.drawDepthRect.merge(drawn);
            }
        }
    }
    call.triangleCount++;
}

void RSP::vertexZTest(uint8_t slot) {
    vertexTestZMode = 1;
    vertexTestVertex = vertexIndices[slot];
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::Extended));
    drawIndexedTriRaw(slot, slot, slot, false);
    vertexTestZMode = 0;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::Extended));
}

void RSP::endVertexZTest() {
    vertexTestZMode = 2;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::Extended));
    drawIndexedTriRaw(vertexTestVertex, vertexTestVertex, vertexTestVertex, true);
    vertexTestZMode = 0;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::Extended));
}

void RSP::setGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] |= bits;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::GeometryMode));
}

void RSP::clearGeometryMode(uint32_t bits) {
    geometryModeStack[geometryModeStackSize - 1] &= ~bits;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::GeometryMode));
}

void RSP::modifyGeometryMode(uint32_t keepMask, uint32_t setBits) {
    uint32_t& top = geometryModeStack[geometryModeStackSize - 1];
    top = (top & keepMask) | setBits;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::GeometryMode));
}

void RSP::pushGeometryMode() {
    if (geometryModeStackSize < modeStackSize) {
        geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
        geometryModeStackSize++;
    }
}

void RSP::popGeometryMode() {
    if (geometryModeStackSize > 1) {
        geometryModeStackSize--;
        markDrawAttribute(static_cast<uint32_t>(DrawAttribute::GeometryMode));
    }
}

void RSP::sendOtherModeToRDP() {
    state->rdp->setOtherMode(otherMode().H, otherMode().L);
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[otherModeStackSize - 1] = {low, high};
    sendOtherModeToRDP();
}

namespace {

uint32_t replaceBits(uint32_t word, uint32_t length, uint32_t shift, uint32_t data) {
    if (shift >= 32 || length == 0) {
        return word | (shift < 32 ? data : 0);
    }
    const uint32_t width = std::min<uint32_t>(length, 32 - shift);
    const uint32_t field = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
    return (word & ~field) | data;
}

} // namespace

void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode& top = otherModeStack[otherModeStackSize - 1];
    top.L = replaceBits(top.L, length, shift, data);
    sendOtherModeToRDP();
}

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t data) {
    OtherMode& top = otherModeStack[otherModeStackSize - 1];
    top.H = replaceBits(top.H, length, shift, data);
    sendOtherModeToRDP();
}

void RSP::pushOtherMode() {
    if (otherModeStackSize < modeStackSize) {
        otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
        otherModeStackSize++;
    }
}

void RSP::popOtherMode() {
    if (otherModeStackSize > 1) {
        otherModeStackSize--;
        sendOtherModeToRDP();
    }
}

void RSP::setObjRenderMode(uint32_t mode) {
    objRenderMode = mode;
    markDrawAttribute(static_cast<uint32_t>(DrawAttribute::ObjRenderMode));
}

void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segAddress) {
    state->rdp->setColorImage(fmt, siz, width, fromSegmented(segAddress));
}

void RSP::setDepthImage(uint32_t segAddress) {
    const uint32_t d = fromSegmented(segAddress);
    const uint32_t masked = (state->extendedAddressing && (d & 0x80000000u)) ? (d & 0x7FFFFFFFu) : (d & 0xFFFFFFu);
    if (masked != state->rdp->depthAddress) {
        state->rdp->depthAddress = masked;
        state->rdp->depthImageChanged = true;
    }
}

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segAddress) {
    state->rdp->setTextureImage(fmt, siz, width, fromSegmented(segAddress));
}

void RSP::setGBI(const GBI& gbi) {
    NoN = gbi.flagNoN;
    pointLighting = gbi.pointLighting;
    cullBothMask = gbi.constant(GBIConstant::CullBoth);
    cullFrontMask = gbi.constant(GBIConstant::CullFront);
    projMask = gbi.constant(GBIConstant::MtxProjection);
    loadMask = gbi.constant(GBIConstant::MtxLoad);
    pushMask = gbi.constant(GBIConstant::MtxPush);
    shadingSmoothMask = gbi.constant(GBIConstant::ShadingSmooth);
}

void RSP::setNoN(bool noN) {
    const uint8_t value = noN ? 1 : 0;
    if (value != NoN) {
        state->flush();
        NoN = value;
    }
}

void RSP::matrixGroup(uint32_t id, bool push, bool projection, const MatrixGroup& fields, bool edit1, bool edit2) {
    if (edit1 && edit2) {
        const uint32_t address = fromSegmentedMasked(id);
        DrawData& dd = state->currentWorkload().drawData;
        const auto range = dd.transformAddressMap.equal_range(address);
        for (auto it = range.first; it != range.second; ++it) {
            const uint32_t v = it->second;
            uint32_t groupIndex;
            if (projection && v < dd.viewProjGroupIndices.size()) {
                groupIndex = dd.viewProjGroupIndices[v];
            } else if (v < dd.worldGroupIndices.size()) {
                groupIndex = dd.worldGroupIndices[v];
            } else {
                continue;
            }
            if (groupIndex >= dd.transformGroups.size()) {
                continue;
            }
            MatrixGroup& group = dd.transformGroups[groupIndex];
            if (group.editable == 1) {
                const uint32_t keptId = group.matrixId;
                group = fields;
                group.matrixId = keptId;
            }
        }
        return;
    }
    GroupStack& stack = projection ? projectionGroupStack : modelViewGroupStack;
    if (push && stack.size < groupStackSize) {
        stack.size++;
    }
    MatrixGroup& top = stack.entries[stack.size - 1];
    top = fields;
    top.matrixId = id;
    stack.changed = true;
}

void RSP::popMatrixGroup(uint8_t count, bool projection) {
    GroupStack& stack = projection ? projectionGroupStack : modelViewGroupStack;
    while (count > 0 && stack.size > 1) {
        stack.size--;
        stack.changed = true;
        count--;
    }
}

} // namespace Prism

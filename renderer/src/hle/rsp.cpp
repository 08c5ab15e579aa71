// RSP object, segment addressing, matrix stacks, correction matrices and viewports.
#include "prism/hle/rsp.h"

#include "prism/guest_matrix.h"
#include "prism/hle/state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace Prism {

namespace {

bool matrixTraceEnabled() {
    // The switch is read on the first call and kept, so changing it later in the run has no
    // effect.
    static const bool enabled = platform::switch_set(HleSwitches::matrixLog);
    return enabled;
}

// Prints the first 16 loads of an address, then every 256th.
bool countAndDecide(std::unordered_map<uint32_t, uint32_t>& counts, uint32_t address, uint32_t& n) {
    // A new address starts from zero in the map, so its first load gives 1. The count goes back
    // through n even when nothing is to be printed.
    n = ++counts[address];
    return n <= 16 || (n % 256) == 0;
}

} // namespace

// Every projection slot is cleared here because reset clears only slot 0 of those stacks.
RSP::RSP(State* state_) : state(state_) {
    for (auto& m : modelMatrixStack) {
        m = float4x4::zero();
    }
    for (int i = 0; i < projectionStackSize; i++) {
        splitViewMatrixStack[i] = splitProjMatrixStack[i] = projMatrixStack[i] = invProjMatrixStack[i] =
            float4x4::zero();
    }
    reset();
}

void RSP::reset() {
    for (auto& m : modelMatrixStack) {
        m = float4x4::zero();
    }
    std::memset(modelMatrixSegmentedAddressStack, 0, sizeof(modelMatrixSegmentedAddressStack));
    std::memset(modelMatrixPhysicalAddressStack, 0, sizeof(modelMatrixPhysicalAddressStack));
    // Stack sizes count entries, so the top is at size minus one. No stack may fall below 1, since
    // the methods read the top without checking.
    modelMatrixStackSize = 1;
    // Deeper slots may keep old values: a push overwrites a slot before it can become the top.
    splitViewMatrixStack[0] = splitProjMatrixStack[0] = projMatrixStack[0] = invProjMatrixStack[0] = float4x4::zero();
    projectionMatrixSegmentedAddressStack[0] = 0;
    projectionMatrixPhysicalAddressStack[0] = 0;
    projectionMatrixStackSize = 1;
    curViewProjIndex = curWorldIndex = curFogIndex = curLightIndex = curLookAtIndex = 0;
    curLightCount = 0;
    projectionChanged = false;
    projectionInverseValid = false;
    viewportChanged = false;
    modelViewProjMatrix = float4x4::zero();
    // Both stack tops are zero, so the zero product above already agrees with them and needs no
    // recomputation.
    modelViewProjChanged = false;
    modelViewProjInserted = false;
    projectionIndex = -1;
    viewportStack[0] = RSPViewport();
    viewportOriginStack[0] = 0x800;
    viewportStackDepth = 1;
    clipRatios[0] = 1;
    clipRatios[1] = 1;
    clipRatios[2] = -1;
    clipRatios[3] = -1;
    std::memset(static_cast<void*>(vertices), 0, sizeof(vertices));
    std::memset(vertexIndices, 0, sizeof(vertexIndices));
    usedVertexBits.reset();

    std::memset(lights, 0, sizeof(lights));
    lightCount = 0;
    workloadFogIndex = workloadLightIndex = workloadLightCount = workloadLookAtIndex = 0;
    vertexColorPDAddress = 0;
    fogChanged = true;
    lightsChanged = false;
    lookAtChanged = true;
    lookAt[0] = lookAt[1] = float3();
    textureTile = textureLevels = textureOn = 0;
    textureScaleS = textureScaleT = 0;
    fogMul = fogOffset = 0.0f;

    otherModeStack[0] = {0, 0x00080CFF};
    otherModeStackSize = 1;
    geometryModeStack[0] = 0x00800000;
    geometryModeStackSize = 1;
    std::memset(segments, 0, sizeof(segments));
    resetExtended();
}

void RSP::resetExtended() {
    // Identity is its own inverse and product, so all six can be set directly. Going through
    // correctionChanged would raise change flags that reset has just cleared.
    viewCorrection = projCorrection = worldCorrection = float4x4::identity();
    invViewCorrection = invProjCorrection = invWorldCorrection = float4x4::identity();
    worldCorrectionRows = upperLeft3x3(float4x4::identity());
    for (int i = 0; i < 3; i++) {
        worldCorrectionRows.r[i] = worldCorrection.row(i);
        invWorldCorrectionRows.r[i] = invWorldCorrection.row(i);
    }
    for (GroupStack* g : {&modelViewGroupStack, &projectionGroupStack}) {
        g->entries[0] = MatrixGroup();
        g->size = 1;
        g->changed = false;
        g->workloadIndex = 0;
    }
    overrideEnabled[0] = overrideEnabled[1] = false;
    overrideTableAddress[0] = overrideTableAddress[1] = 0;
    overrideBaseAddress[0] = overrideBaseAddress[1] = 0;
    forceBranch = false;
    viewportOrigin = 0x800;
    viewportOffsetX = 0;
    viewportOffsetY = 0;
    vertexTestZMode = 0;
    vertexTestVertex = 0;
}

// --- Addressing ---------------------------------------------------------------------------------

uint32_t RSP::fromSegmented(uint32_t a) const {
    // With extended addressing, an address with the top bit set is already resolved and skips the
    // segment table.
    if (state->extendedAddressing && (a & 0x80000000u)) {
        return a;
    }
    // Bits 24 to 27 pick the segment and the low 24 bits are the offset. With segment 6 at
    // 0x00200000, 0x06001000 becomes 0x00201000.
    return (a & 0xFFFFFFu) + segments[(a >> 24) & 0xF];
}

uint32_t RSP::fromSegmentedMasked(uint32_t a) const {
    const uint32_t r = fromSegmented(a);
    // Tests the resolved value rather than the argument, so a segment base with the top bit set
    // also takes this path. Only that bit is dropped here, whereas the ordinary path below wraps
    // to 24 bits and rounds down to 8 bytes: 0x00201004 becomes 0x00201000.
    if (state->extendedAddressing && (r & 0x80000000u)) {
        return r & 0x7FFFFFFFu;
    }
    return r & 0xFFFFF8u;
}

void RSP::setSegment(uint32_t index, uint32_t address) {
    segments[index & 0xF] = address;
}

// --- Matrices -----------------------------------------------------------------------------------

void RSP::matrix(uint32_t segAddress, uint8_t params) {
    const uint32_t d = fromSegmentedMasked(segAddress);
    // A fixed-point matrix is 64 bytes, sixteen integer halves followed by sixteen fraction
    // halves. If the range cannot be had, the stacks and change flags stay as they were.
    const uint8_t* src = state->rdramRange(d, 64);
    if (src == nullptr) {
        return;
    }
    float4x4 m;
    matrixFromFixedPoint(src, m);
    if (matrixTraceEnabled()) {
        static std::unordered_map<uint32_t, uint32_t> counts;
        uint32_t n;
        if (countAndDecide(counts, d, n)) {
            std::fprintf(stderr, "[jtn2k][mtx] addr=0x%08X p=%02X t=(%.1f,%.1f,%.1f) d=(%.2f,%.2f,%.2f) n=%u\n", d,
                         params, m.m[3][0], m.m[3][1], m.m[3][2], m.m[0][0], m.m[1][1], m.m[2][2], n);
        }
    }
    applyMatrix(m, segAddress, params);
}

void RSP::matrixFloat(uint32_t segAddress, uint8_t params) {
    float4x4 m;
    if (!state->readRDRAM(fromSegmentedMasked(segAddress), &m, sizeof(m))) {
        return;
    }
    applyMatrix(m, segAddress, params);
}

// Shared end of both load paths. A multiply puts the new matrix on the left, so with row vectors
// it acts before what the stack already holds. The push bit is honoured only for the model stack;
// the projection stack grows through pushProjectionMatrix.
void RSP::applyMatrix(const float4x4& m, uint32_t segAddress, uint8_t params) {
    const uint32_t physical = fromSegmentedMasked(segAddress);
    const bool load = (params & loadMask) != 0;
    if (params & projMask) {
        const int t = projectionMatrixStackSize - 1;
        if (load) {
            projMatrixStack[t] = m;
            // Games may load view and projection as one matrix. It is then split so that both
            // parts stay available; otherwise the view part becomes identity.
            if (isCombinedProjection(m)) {
                splitViewProjection(m, splitViewMatrixStack[t], splitProjMatrixStack[t]);
            } else {
                splitProjMatrixStack[t] = m;
                splitViewMatrixStack[t] = float4x4::identity();
            }
        } else {
            projMatrixStack[t] = m * projMatrixStack[t];
            // An affine factor is taken as a camera transform and goes to the view part. Loading P
            // and then multiplying by an affine V gives V * P, with V as the view and P as the
            // projection. Identity takes the other branch, where it changes nothing.
            if (isAffine(m) && !isIdentity(m)) {
                splitViewMatrixStack[t] = m * splitViewMatrixStack[t];
            } else {
                splitProjMatrixStack[t] = m * splitProjMatrixStack[t];
            }
        }
        projectionMatrixSegmentedAddressStack[t] = segAddress;
        projectionMatrixPhysicalAddressStack[t] = physical;
        projectionChanged = true;
        projectionInverseValid = false;
    } else {
        // The top is copied before it is changed, so a multiply works on the copy and a later pop
        // brings the old matrix back. On a full stack the push is skipped, but the load or
        // multiply still goes to the current top.
        if ((params & pushMask) && modelMatrixStackSize < modelStackSize) {
            modelMatrixStack[modelMatrixStackSize] = modelMatrixStack[modelMatrixStackSize - 1];
            modelMatrixSegmentedAddressStack[modelMatrixStackSize] =
                modelMatrixSegmentedAddressStack[modelMatrixStackSize - 1];
            modelMatrixPhysicalAddressStack[modelMatrixStackSize] =
                modelMatrixPhysicalAddressStack[modelMatrixStackSize - 1];
            modelMatrixStackSize++;
        }
        const int t = modelMatrixStackSize - 1;
        modelMatrixStack[t] = load ? m : m * modelMatrixStack[t];
        modelMatrixSegmentedAddressStack[t] = segAddress;
        modelMatrixPhysicalAddressStack[t] = physical;
    }
    modelViewProjChanged = true;
}

void RSP::popMatrix(uint32_t count) {
    // A count beyond the depth stops at the bottom entry, and the change flag is raised only if
    // something was popped.
    for (uint32_t i = 0; i < count && modelMatrixStackSize > 1; i++) {
        modelMatrixStackSize--;
        modelViewProjChanged = true;
    }
}

// No change flag is needed, since the new top equals the old one. All six parallel arrays must be
// copied together, or a later read of the top would mix two levels.
void RSP::pushProjectionMatrix() {
    if (projectionMatrixStackSize >= projectionStackSize) {
        return;
    }
    const int t = projectionMatrixStackSize - 1;
    splitViewMatrixStack[t + 1] = splitViewMatrixStack[t];
    splitProjMatrixStack[t + 1] = splitProjMatrixStack[t];
    projMatrixStack[t + 1] = projMatrixStack[t];
    invProjMatrixStack[t + 1] = invProjMatrixStack[t];
    projectionMatrixSegmentedAddressStack[t + 1] = projectionMatrixSegmentedAddressStack[t];
    projectionMatrixPhysicalAddressStack[t + 1] = projectionMatrixPhysicalAddressStack[t];
    projectionMatrixStackSize++;
}

void RSP::popProjectionMatrix() {
    if (projectionMatrixStackSize > 1) {
        projectionMatrixStackSize--;
        // Unlike a push, a pop exposes a different matrix, so the product and the cached inverse
        // are both out of date.
        modelViewProjChanged = true;
        projectionChanged = true;
        projectionInverseValid = false;
    }
}

void RSP::insertMatrix(int32_t offset, uint32_t value) {
    // Shifts the range so that offsets -128 to -65 reach the model matrix, -64 to -1 the
    // projection and 0 to 63 the combined matrix. Anything lower wraps to a large 16-bit number,
    // so the single upper check rejects both ends.
    uint32_t o = static_cast<uint16_t>(offset + 128);
    float4x4* target;
    if (o > 191) {
        return;
    } else if (o < 64) {
        target = &modelMatrixStack[modelMatrixStackSize - 1];
    } else if (o < 128) {
        o -= 64;
        target = &projMatrixStack[projectionMatrixStackSize - 1];
        projectionChanged = true;
        projectionInverseValid = false;
    } else {
        o -= 128;
        target = &modelViewProjMatrix;
        // The product is edited in place and no longer follows from the stacks;
        // computeModelViewProjection would overwrite the edit and clear this mark.
        modelViewProjInserted = true;
    }
    // The first 32 bytes are integer halves and the next 32 fractions, with four halfwords to a
    // row. Offset 44 is thus a fraction at local 12: row 1, columns 2 and 3.
    const bool fraction = o >= 32;
    const uint32_t local = fraction ? o - 32 : o;
    const int row = static_cast<int>(local >> 3);
    const int column = static_cast<int>((local >> 1) & 3);
    const auto write = [&](int c, int v) {
        if (fraction) {
            setMatrixFractionPart(*target, row, c, v);
        } else {
            setMatrixIntegerPart(*target, row, c, v);
        }
    };
    // The upper half of the word goes to the lower column, following the guest's big-endian order.
    write(column, static_cast<int>(value >> 16));
    // A misaligned offset names the last column; its second half has no element to go to.
    if (column + 1 < 4) {
        write(column + 1, static_cast<int>(value & 0xFFFF));
    }
}

void RSP::forceMatrix(uint32_t segAddress) {
    const uint32_t d = fromSegmentedMasked(segAddress);
    const uint8_t* src = state->rdramRange(d, 64);
    if (src == nullptr) {
        return;
    }
    matrixFromFixedPoint(src, modelViewProjMatrix);
    // Drops any pending recomputation, because a product rebuilt from the stacks would replace the
    // matrix just forced.
    modelViewProjChanged = false;
    modelViewProjInserted = true;
    if (matrixTraceEnabled()) {
        static std::unordered_map<uint32_t, uint32_t> counts;
        uint32_t n;
        if (countAndDecide(counts, d, n)) {
            const float4x4& m = modelViewProjMatrix;
            std::fprintf(stderr, "[jtn2k][fmtx] addr=0x%08X t=(%.1f,%.1f,%.1f) d=(%.3f,%.3f,%.3f) n=%u\n", d, m.m[3][0],
                         m.m[3][1], m.m[3][2], m.m[0][0], m.m[1][1], m.m[2][2], n);
        }
    }
}

void RSP::computeModelViewProjection() {
    // Model comes first because vectors are rows. Only the tops of the two stacks take part, and
    // both marks are cleared as the result again follows from them.
    modelViewProjMatrix = modelMatrixStack[modelMatrixStackSize - 1] * projMatrixStack[projectionMatrixStackSize - 1];
    modelViewProjChanged = false;
    modelViewProjInserted = false;
}

// Runs after a setter has stored its correction and that correction's inverse. It rebuilds the
// combined matrix, its inverse and the row copies, then marks everything derived from them, lights
// and look-at vectors included.
void RSP::correctionChanged() {
    worldCorrection = viewCorrection * projCorrection;
    invWorldCorrection = inverse(worldCorrection);
    for (int i = 0; i < 3; i++) {
        worldCorrectionRows.r[i] = worldCorrection.row(i);
        invWorldCorrectionRows.r[i] = invWorldCorrection.row(i);
    }
    projectionChanged = true;
    modelViewProjChanged = true;
    lightsChanged = true;
    lookAtChanged = true;
}

void RSP::setViewCorrection(uint32_t segAddress) {
    float4x4 m;
    // Reading into a local keeps the old correction and its inverse paired if the read fails.
    if (!state->readRDRAM(fromSegmentedMasked(segAddress), &m, sizeof(m))) {
        return;
    }
    viewCorrection = m;
    invViewCorrection = inverse(m);
    correctionChanged();
}

void RSP::setProjectionCorrection(uint32_t segAddress) {
    float4x4 m;
    if (!state->readRDRAM(fromSegmentedMasked(segAddress), &m, sizeof(m))) {
        return;
    }
    projCorrection = m;
    invProjCorrection = inverse(m);
    correctionChanged();
}

// --- Viewports ----------------------------------------------------------------------------------

void RSP::setViewport(uint32_t segAddress) {
    // Uses the alignment last stored by setViewportAlign, which affects only viewports set after
    // it.
    setViewportAligned(segAddress, viewportOrigin, viewportOffsetX, viewportOffsetY);
}

void RSP::setViewportAligned(uint32_t segAddress, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint32_t a = fromSegmentedMasked(segAddress);
    const uint8_t* src = state->rdramRange(a, 16);
    if (src == nullptr) {
        return;
    }
    // Guest halfword k of the record sits at host halfword k ^ 1.
    int16_t h[8];
    // Copying the bytes avoids any alignment demand on the source pointer.
    std::memcpy(h, src, sizeof(h));
    const auto guest = [&](int k) { return static_cast<int32_t>(h[k ^ 1]); };
    RSPViewport& vp = viewportStack[viewportStackDepth - 1];
    // X and y are in quarter units and z in 1/1024 units, so a guest x scale of 640 becomes 160.
    // Halfwords 3 and 7 of the record are not used.
    vp.scale = {guest(0) / 4.0f, guest(1) / 4.0f, guest(2) / 1024.0f};
    // Offsets are added before the division and so are in quarter units as well: an offsetX of 8
    // moves the viewport by 2.
    const int32_t tx = offsetX + state->rdp->movedFromOrigin(guest(4), origin);
    const int32_t ty = offsetY + guest(5);
    vp.translate = {static_cast<float>(tx) / 4.0f, static_cast<float>(ty) / 4.0f, guest(6) / 1024.0f};
    // The origin is kept beside each viewport so that push and pop restore the two together.
    viewportOriginStack[viewportStackDepth - 1] = origin;
    viewportChanged = true;
}

void RSP::setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    // A push on a full stack is dropped without any record, so the next pop removes an older
    // level.
    if (viewportStackDepth < viewportStackSize) {
        viewportStack[viewportStackDepth] = viewportStack[viewportStackDepth - 1];
        viewportOriginStack[viewportStackDepth] = viewportOriginStack[viewportStackDepth - 1];
        viewportStackDepth++;
    }
}

void RSP::popViewport() {
    if (viewportStackDepth > 1) {
        viewportStackDepth--;
        viewportChanged = true;
    }
}

void RSP::setClipRatio(uint32_t index, int16_t value) {
    if (index > 3) {
        return;
    }
    clipRatios[index] = value;
    viewportChanged = true;
}

void RSP::setClipRatios(int16_t value) {
    clipRatios[0] = value;
    clipRatios[1] = value;
    // The last two ratios are the negative bounds: a value of 2 gives 2, 2, -2, -2. Negation
    // widens to int, hence the cast back.
    clipRatios[2] = static_cast<int16_t>(-value);
    clipRatios[3] = static_cast<int16_t>(-value);
    viewportChanged = true;
}

int32_t RSP::currentProjectionType() const {
    const float4x4& p = splitProjMatrixStack[projectionMatrixStackSize - 1];
    // A perspective matrix has 0 in its last diagonal element and an orthographic one has 1. The
    // second test keeps an all-zero matrix, as left by reset, from counting as perspective, so it
    // gives 2.
    return (p.m[3][3] == 0.0f && std::fabs(p.m[1][1]) > 1e-6f) ? 1 : 2;
}

int16_t RSP::lightHalf(uint32_t index, uint32_t k) const {
    uint16_t v;
    // Flipping bit 1 of k swaps the halves of a 32-bit word, as k ^ 1 does for halfword indices in
    // setViewportAligned: k of 0 reads at 2, and k of 2 reads at 0.
    std::memcpy(&v, &lights[index][k ^ 2], 2);
    return static_cast<int16_t>(v);
}

void RSP::markDrawAttribute(uint32_t attribute) {
    state->markDrawAttribute(attribute);
}

} // namespace Prism

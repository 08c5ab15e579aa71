// State construction, draw-call collection, framebuffer pairs, draw groups and RDRAM access.
#include "prism/hle/state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Prism {

// A null rdram forces the size to 0, which makes the address checks below reject every access of
// one byte or more. Otherwise the size is rounded down to a multiple of 4: 0x400003 becomes
// 0x400000.
State::State(uint8_t* rdram, uint32_t size, uint32_t* miInterruptRegister, InterruptCallback callback)
    : RDRAM(rdram), rdramSize(rdram == nullptr ? 0 : (size & ~3u)), MI_INTR_REG(miInterruptRegister),
      checkInterrupts(callback) {
    resetDrawCall();
    drawCall.scissor.reset();
    // Both processors receive this State, and neither is reset until both exist.
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    rsp->reset();
    rdp->reset();
    // Marks every attribute as changed, so the first captureDrawState copies the whole state and
    // does not leave parts of the draw call unset.
    drawStatus.changed = DrawStatus::allAttributes;
}

State::~State() = default;

// Copies the set of pointers, not what they point to. Each getter below falls back to an object
// owned by State while its pointer is null.
void State::setup(const External& external) {
    ext = external;
}

void State::setFramebufferManager(std::unique_ptr<FramebufferManagerInterface> manager) {
    framebufferManager = std::move(manager);
}

// With a queue, the result moves to another slot once fullSync advances the queue. A reference
// taken earlier keeps naming the old workload, so fetch it again after a full sync.
Workload& State::currentWorkload() {
    return ext.workloadQueue != nullptr ? ext.workloadQueue->currentWorkloadSlot() : ownWorkload;
}

const EmulatorConfiguration& State::emulatorConfig() const {
    return ext.emulatorConfig != nullptr ? *ext.emulatorConfig : ownEmulatorConfig;
}

const EnhancementConfiguration& State::enhancementConfig() const {
    return ext.enhancementConfig != nullptr ? *ext.enhancementConfig : ownEnhancementConfig;
}

const UserConfiguration& State::userConfig() const {
    return ext.userConfig != nullptr ? *ext.userConfig : ownUserConfig;
}

// Clears only what belongs to one batch of triangles. Scissor, combiner, colors and the other
// captured fields stay, because captureDrawState rewrites them only when they change.
void State::resetDrawCall() {
    drawCall.rectDsdx = 0;
    drawCall.rectDtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
    // The range starts inverted, lowest at 0xFFFF and highest at 0, so the first matrix index
    // merged in by minimum and maximum sets both ends.
    drawCall.minWorldMatrix = 0xFFFF;
    drawCall.maxWorldMatrix = 0;
    drawCall.triangleCount = 0;
}

// The result reports that a change was pending, not that a call was emitted: flush does nothing
// when no triangles have been collected. The change flags stay set until captureDrawState clears
// them.
bool State::flushIfChanged() {
    if (drawStatus.isAnyChanged()) {
        flush();
        return true;
    }
    return false;
}

// Turns the collected triangles into one draw call of the current pair, then updates what depends
// on that call: the record budget, the open draw group, the light sums and the vertex test count.
// With no triangles it returns before touching any of them.
void State::flush() {
    if (drawCall.triangleCount == 0) {
        return;
    }
    Workload& w = currentWorkload();
    const uint32_t pairIndex = w.currentFramebufferPairIndex();
    FramebufferPair& pair = w.fbPairs[pairIndex];

    // These values are read at flush time and not in captureDrawState, so they have to be still
    // those of the collected triangles when flush runs.
    drawCall.cullBothMask = rsp->cullBothMask;
    drawCall.shadingSmoothMask = rsp->shadingSmoothMask;
    drawCall.noN = rsp->NoN;
    drawCall.drawStatus = drawStatus;
    // The index is the count before the increment: the first call of a workload gets 0 and leaves
    // the count at 1.
    drawCall.drawIndex = w.drawCallCount++;
    pair.addDrawCall(drawCall);
    // Draw calls and texture loads share one budget. Once listsStopped is set this block is passed
    // over, so later flushes neither report nor stop again.
    if (w.drawCallCount + w.drawData.loadOperations.size() >= Workload::maxRecords && !listsStopped) {
        // The call is kept; the command that made it ends, then the workload is closed.
        if (!drawBudgetReported) {
            drawBudgetReported = true;
            std::fprintf(
                stderr,
                "Display list stopped: one frame passed %u draw calls and texture loads together. The frame is "
                "closed and the rest of its display lists is skipped.\n",
                Workload::maxRecords);
        }
        listsStopped = true;
    }

    if (drawGroup.open) {
        S2DCommand& command = drawGroup.command;
        // Read after addDrawCall, so the last projection is the one that holds the call just
        // added.
        const uint32_t projectionIndex = pair.projectionCount - 1;
        // A command's record names calls of one projection: when its draws move on to another
        // pair or projection, the calls so far become a record of their own.
        if (command.callCount > 0 && (command.pairIndex != pairIndex || command.projectionIndex != projectionIndex)) {
            w.s2dCommands.push_back(command);
            command.callCount = 0;
        }
        if (command.callCount == 0) {
            command.pairIndex = pairIndex;
            command.projectionIndex = projectionIndex;
            // The call is already in the projection, so its index is the count less one: the fifth
            // call has index 4. The record then covers callCount calls from there on.
            command.callIndex = pair.projections[projectionIndex].drawCallCount - 1;
        }
        command.callCount++;
    }

    // Lights are summed once per draw call, so a light that stays active over many calls weighs
    // more in the estimate than one used by a single call.
    if (lightAccumulationEnabled && lightsPresent) {
        LightAccumulator& lights = pair.projections[pair.projectionCount - 1].lightManager;
        // Entries with a non-zero byte 3 are left out only when point lighting is on and this
        // geometry mode bit is set; otherwise every entry counts as directional.
        const bool positional = rsp->pointLighting == 1 && (rsp->geometryMode() & 0x00400000u) != 0;
        const uint32_t count = std::min(rsp->lightCount, RSP::maxLightCount);
        for (uint32_t i = 0; i < count; i++) {
            lights.addDirectional(*this, i, positional);
        }
        // The ambient entry follows the directional ones: with a lightCount of 2, entries 0 and 1
        // are directional and entry 2 is ambient.
        lights.addAmbient(*this, count);
    }

    // Mode 1 opens a vertex test and mode 2 closes it. Only calls between the two are counted, at
    // three indices per triangle; the opening and closing calls themselves add nothing.
    if (drawCall.vertexTestZ == 2) {
        inVertexTest = false;
    } else if (drawCall.vertexTestZ == 1) {
        inVertexTest = true;
    } else if (inVertexTest) {
        w.testZIndexCount += 3 * drawCall.triangleCount;
    }

    // Comes last because the steps above still read triangleCount and the other batch fields.
    resetDrawCall();
}

// Copies into the pending draw call only the attribute groups flagged as changed. Triangles
// collected under the old state must be flushed first, or they would be drawn with the new one.
void State::captureDrawState() {
    const RDP& r = *rdp;
    if (drawStatus.isChanged(DrawAttribute::Scissor)) {
        drawCall.scissor = r.currentScissor();
        drawCall.scissorMode = r.currentScissorMode();
        // The scissor origins are stacks whose top is at scissorDepth - 1, so the depth has to be
        // at least 1 here.
        drawCall.scissorLeftOrigin = r.scissorLeftOrigins[r.scissorDepth - 1];
        drawCall.scissorRightOrigin = r.scissorRightOrigins[r.scissorDepth - 1];
    }
    if (drawStatus.isChanged(DrawAttribute::Combine)) {
        // The 64-bit combiner word is split in two: 0x1111111122222222 gives a ccL of 0x22222222
        // and a ccH of 0x11111111.
        const uint64_t cc = r.currentCombine();
        drawCall.ccL = static_cast<uint32_t>(cc);
        drawCall.ccH = static_cast<uint32_t>(cc >> 32);
    }
    if (drawStatus.isChanged(DrawAttribute::OtherMode)) {
        drawCall.omL = r.otherModeL;
        drawCall.omH = r.otherModeH;
    }
    if (drawStatus.isChanged(DrawAttribute::GeometryMode)) {
        drawCall.geometryMode = rsp->geometryMode();
    }
    RDPParams& p = drawCall.rdpParams;
    if (drawStatus.isChanged(DrawAttribute::PrimColor)) {
        p.primColor = r.currentPrimColor();
        p.primLOD = {r.currentPrimLOD().x, r.currentPrimLOD().y};
    }
    if (drawStatus.isChanged(DrawAttribute::EnvColor)) {
        p.envColor = r.currentEnvColor();
    }
    if (drawStatus.isChanged(DrawAttribute::FogColor)) {
        p.fogColor = r.currentFogColor();
    }
    if (drawStatus.isChanged(DrawAttribute::FillColor)) {
        drawCall.fillColor = r.currentFillColor();
    }
    if (drawStatus.isChanged(DrawAttribute::BlendColor)) {
        p.blendColor = r.currentBlendColor();
    }
    if (drawStatus.isChanged(DrawAttribute::Lights)) {
        // Kept on State and not in the draw call; flush reads it to decide whether there are
        // lights to sum.
        lightsPresent = rsp->lightCount > 0;
    }
    if (drawStatus.isChanged(DrawAttribute::PrimDepth)) {
        p.primDepth = {r.currentPrimDepth().x, r.currentPrimDepth().y};
    }
    if (drawStatus.isChanged(DrawAttribute::Convert)) {
        std::copy(std::begin(r.convertK), std::end(r.convertK), std::begin(p.convertK));
    }
    if (drawStatus.isChanged(DrawAttribute::Key)) {
        p.keyCenter = {r.keyCenter.x, r.keyCenter.y, r.keyCenter.z};
        p.keyScale = {r.keyScale.x, r.keyScale.y, r.keyScale.z};
    }
    if (drawStatus.isChanged(DrawAttribute::ObjRenderMode)) {
        drawCall.objRenderMode = rsp->objRenderMode;
    }
    if (drawStatus.isChanged(DrawAttribute::Extended)) {
        drawCall.vertexTestZ = rsp->vertexTestZMode;
        drawCall.vertexTestIndex = rsp->vertexTestVertex;
    }
    if (drawStatus.isChanged(DrawAttribute::ExtendedFlags)) {
        drawCall.extendedFlags = r.extendedFlags;
    }
    // The tiles and the load range are captured again when any of these three changes, not just
    // the texture. This runs after the combiner and other mode words have been copied above.
    if (drawStatus.isChanged(DrawAttribute::Combine) || drawStatus.isChanged(DrawAttribute::Texture) ||
        drawStatus.isChanged(DrawAttribute::OtherMode)) {
        captureTiles();
        captureLoadRange();
    }
    // Has to follow every test above, since a flag cleared earlier would leave its group with old
    // values.
    drawStatus.clearChanges();
}

// Closes the current pair: attaches the waiting framebuffer operations, updates the records of the
// color and depth framebuffers it draws to, and makes the next draw look at its images afresh.
void State::submitFramebufferPair(uint32_t reason) {
    Workload& w = currentWorkload();
    // Each pair is closed once. A second call before a new pair is added returns here and leaves
    // the pending operations for a later pair.
    if (w.flushedPairCount >= w.fbPairCount) {
        return;
    }
    const uint32_t pairIndex = w.currentFramebufferPairIndex();
    FramebufferPair& pair = w.fbPairs[pairIndex];
    pair.flushReason = reason;
    // Appended, not assigned, so operations the pair already holds stay ahead of the pending ones.
    pair.startOperations.insert(pair.startOperations.end(), pendingFramebufferOperations.begin(),
                                pendingFramebufferOperations.end());
    pair.discardAddresses.insert(pair.discardAddresses.end(), pendingFramebufferDiscards.begin(),
                                 pendingFramebufferDiscards.end());
    pendingFramebufferOperations.clear();
    pendingFramebufferDiscards.clear();

    if (!pair.drawColorRect.isEmpty() && framebufferManager != nullptr) {
        FramebufferManagerInterface& fbm = *framebufferManager;
        const auto limitedWidth = [&](const FixedRect& area) -> uint32_t {
            uint32_t width = pair.colorImage.width;
            // An area that ends within the first row covers that row only up to its right edge.
            // With a 320 wide image and a right edge of 64, the width is 64; an area reaching
            // further down counts as the full 320.
            if (area.bottom(true) <= 1) {
                width = std::min<uint32_t>(width, static_cast<uint32_t>(std::max(area.right(true), 0)));
            }
            return width;
        };
        // A negative bottom edge becomes 0 before the cast, which would otherwise turn it into a
        // huge height.
        const uint32_t height = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));
        const uint32_t colorWriteWidth = limitedWidth(pair.drawColorRect);
        Framebuffer& color = fbm.get(pair.colorImage.address, pair.colorImage.siz, pair.colorImage.width, height);
        // The change flags are latched into the pair and then cleared, so one change causes a
        // single reset and not one in every later pair.
        pair.colorReset = (color.widthChanged || color.sizeChanged || color.overwritten) ? 1 : 0;
        color.widthChanged = color.sizeChanged = color.overwritten = 0;
        for (int i = 0; i < 4; i++) {
            color.ditherPatternCounts[i] += pair.ditherPatternCounts[i];
        }

        Framebuffer* depth = nullptr;
        uint32_t depthWriteWidth = 0;
        if (pair.usesDepthRead || pair.usesDepthWrite) {
            // A null depth rectangle leaves the write width at 0, and that keeps the depth buffer
            // from being marked as written further down.
            if (!pair.drawDepthRect.isNull()) {
                depthWriteWidth = limitedWidth(pair.drawDepthRect);
            }
            depth = &fbm.get(pair.depthAddress, 2, pair.colorImage.width, height);
            pair.depthReset = (depth->widthChanged || depth->sizeChanged || depth->overwritten) ? 1 : 0;
            depth->widthChanged = depth->sizeChanged = depth->overwritten = 0;
            if (pairIndex > 0) {
                FramebufferPair& previous = w.fbPairs[pairIndex - 1];
                // The previous pair did nothing but fill rectangles in memory that this pair uses
                // as depth, with the same size code. It was therefore a depth clear and is flagged
                // as such.
                if (previous.fillRectOnly && previous.colorImage.address == pair.depthAddress &&
                    previous.colorImage.siz == 2) {
                    previous.clearDepthOnly = 1;
                }
            }
        }
        if (pair.colorReset || pair.depthReset) {
            pair.syncRDRAM = 1;
        }

        // One stamp serves both buffers, so the color and depth written by the same pair compare
        // as equally recent.
        const uint64_t stamp = fbm.nextModificationStamp();
        const auto markWritten = [&](Framebuffer& fb, uint32_t writeWidth, uint8_t format) {
            // The width is capped at 0xFFFF before it is narrowed to 16 bits; without the cap,
            // 0x10000 would wrap to 0 and the write would count as no bytes.
            const uint32_t bytes =
                fb.imageRowBytes(static_cast<uint16_t>(std::min<uint32_t>(writeWidth, 0xFFFF))) * fb.height;
            fb.maxModifiedBytes = std::max(fb.maxModifiedBytes, bytes);
            // Subtracts the written bytes but stops at 0, because the value is unsigned: 1000 less
            // 640 leaves 360, while 1000 less 1200 leaves 0.
            fb.readBytes = fb.readBytes > bytes ? fb.readBytes - bytes : 0;
            fb.format = format;
            fb.modifiedStamp = stamp;
            fbm.markOverlapping(fb, fb.addressStart, fb.addressStart + bytes);
        };
        markWritten(color, colorWriteWidth, pair.colorImage.fmt);
        if (depth != nullptr && pair.usesDepthWrite && depthWriteWidth != 0) {
            markWritten(*depth, depthWriteWidth, Framebuffer::depthFormat);
        }
    }

    pair.displayListAddress = displayListAddress;
    pair.displayListCounter = displayListCounter;
    // Raised even though the images may be the same, so that later drawing does not carry on in
    // the pair just closed.
    rdp->colorImageChanged = true;
    rdp->depthImageChanged = true;
    w.flushedPairCount++;
}

// Runs only after a full sync that rendered to RAM has set the pending flag. RAM is stored first,
// then compared, and the framebuffers found to differ are uploaded again.
void State::checkFramebuffersInRAM() {
    if (!checkFramebuffersPending) {
        return;
    }
    if (framebufferManager != nullptr) {
        Workload& w = currentWorkload();
        framebufferManager->storeRAM(w, RDRAM, w.currentFramebufferPairIndex());
        // The list is a member that is reused between checks, so it is emptied before the search
        // fills it.
        modifiedFramebuffers.clear();
        framebufferManager->findModifiedRAM(RDRAM, modifiedFramebuffers, true);
        if (!modifiedFramebuffers.empty()) {
            framebufferManager->uploadRAM(w, modifiedFramebuffers, RDRAM, true, pendingFramebufferOperations,
                                          pendingFramebufferDiscards);
        }
        // The discard list is not emptied here: submitFramebufferPair or fullSync still has to
        // hand it to a pair.
        framebufferManager->discardByAddress(pendingFramebufferDiscards);
    }
    checkFramebuffersPending = false;
}

// Draws with the same texture hash extend the open group, so repeated calls cost nothing. A new
// hash closes the old group first.
void State::beginDrawGroup(uint64_t textureHash) {
    if (drawGroup.open && drawGroup.command.textureHash == textureHash) {
        return;
    }
    endDrawGroup();
    // endDrawGroup flushes only when a group was open. This flush covers the other case, so that
    // triangles collected earlier do not count towards the new group.
    flush();
    drawGroup.open = true;
    drawGroup.command = S2DCommand{};
    drawGroup.command.textureHash = textureHash;
}

void State::endDrawGroup() {
    if (!drawGroup.open) {
        return;
    }
    // Flushed while the group is still open, so the last batch is counted. A group that drew
    // nothing leaves no record.
    flush();
    if (drawGroup.command.callCount > 0) {
        currentWorkload().s2dCommands.push_back(drawGroup.command);
    }
    drawGroup.open = false;
}

// Null means that no caller is left to return to.
DisplayList* State::popReturnAddress() {
    if (displayListStack.empty()) {
        return nullptr;
    }
    DisplayList* cursor = displayListStack.back();
    displayListStack.pop_back();
    return cursor;
}

// The bit is set before the callback runs, so a handler that looks at the register finds it. Other
// pending bits are kept, and a null register or callback is passed over.
void State::raiseDPInterrupt() {
    if (MI_INTR_REG != nullptr) {
        *MI_INTR_REG |= 0x20;
    }
    if (checkInterrupts != nullptr) {
        checkInterrupts();
    }
}

// Same order as in raiseDPInterrupt, with a different bit.
void State::raiseSPInterrupt() {
    if (MI_INTR_REG != nullptr) {
        *MI_INTR_REG |= 0x01;
    }
    if (checkInterrupts != nullptr) {
        checkInterrupts();
    }
}

// Takes the low 16 bits as a signed number of quarter units: 6 gives 1.5 and 0xFFFC gives -1.0.
// fullSync copies the point into the workload and then restores the default.
void State::setFramePoint(int32_t x, int32_t y) {
    framePoint[0] = static_cast<float>(static_cast<int16_t>(x)) * 0.25f;
    framePoint[1] = static_cast<float>(static_cast<int16_t>(y)) * 0.25f;
}

// Checks the first byte only. Use rdramRange when more than one byte will be read or written.
uint8_t* State::fromRDRAM(uint32_t address) const {
    return address < rdramSize ? RDRAM + address : nullptr;
}

uint8_t* State::rdramRange(uint32_t address, uint64_t length) const {
    // The sum is made in 64 bits, so address 0xFFFFFFFF with length 2 does not wrap round to a
    // small value. A range ending exactly at rdramSize is accepted.
    if (RDRAM == nullptr || static_cast<uint64_t>(address) + length > rdramSize) {
        return nullptr;
    }
    return RDRAM + address;
}

// Copies the bytes in the order they are stored. On failure the destination is left untouched, so
// check the result before using it.
bool State::readRDRAM(uint32_t address, void* destination, uint64_t length) const {
    const uint8_t* source = rdramRange(address, length);
    if (source == nullptr) {
        return false;
    }
    std::memcpy(destination, source, length);
    return true;
}

// Counts the whole commands from the cursor to the end of the buffer it lies in, either RDRAM or
// the carry buffer of the RDP. A partial command at the end is not counted, and a cursor outside
// both gives 0.
uint64_t State::wordsAvailable(const DisplayList* cursor) const {
    const auto p = reinterpret_cast<uintptr_t>(cursor);
    const auto within = [p](const uint8_t* base, uint64_t size) -> uint64_t {
        const auto b = reinterpret_cast<uintptr_t>(base);
        if (base == nullptr || p < b || p >= b + size) {
            return 0;
        }
        return (b + size - p) / sizeof(DisplayList);
    };
    const uint64_t inRDRAM = within(RDRAM, rdramSize);
    if (inRDRAM > 0) {
        return inRDRAM;
    }
    return within(rdp->carryBuffer, sizeof(rdp->carryBuffer));
}

DisplayList* State::displayListStart(uint32_t address) const {
    // Rounds down to a multiple of 8, so 0x1007 starts at 0x1000. The whole first command has to
    // fit in RDRAM.
    const uint32_t aligned = address & ~7u;
    if (RDRAM == nullptr || static_cast<uint64_t>(aligned) + sizeof(DisplayList) > rdramSize) {
        return nullptr;
    }
    return reinterpret_cast<DisplayList*>(RDRAM + aligned);
}

DisplayList* State::displayListTarget(uint32_t address) const {
    DisplayList* start = displayListStart(address);
    // One command before the target: the interpreter's own advance lands on it.
    return start != nullptr ? start - 1 : nullptr;
}

// Returns false and stores nothing once the stack is full, which keeps lists that call themselves
// from growing it without end.
bool State::pushReturnAddressBounded(DisplayList* cursor) {
    if (displayListStack.size() >= maxDisplayListDepth) {
        return false;
    }
    displayListStack.push_back(cursor);
    return true;
}

// --- Light accumulation -------------------------------------------------------------------------

void LightAccumulator::reset() {
    directionalLights.clear();
    pointLights.clear();
    ambientSum = {};
    ambientCount = 0;
}

// Adds one light to the sum for its direction. The weight is the squared length of the color, so
// bright lights dominate: color (1, 0.5, 0) weighs 1.25 and adds (1.25, 0.625, 0).
void LightAccumulator::addDirectional(const State& state, uint32_t lightIndex, bool skipPositional) {
    if (lightIndex >= static_cast<uint32_t>(RSP::lightSlots)) {
        return;
    }
    const RSP& rsp = *state.rsp;
    if (skipPositional && rsp.lightByte(lightIndex, 3) != 0) {
        return;
    }
    const float r = rsp.lightByte(lightIndex, 0) / 255.0f;
    const float g = rsp.lightByte(lightIndex, 1) / 255.0f;
    const float b = rsp.lightByte(lightIndex, 2) / 255.0f;
    const float weight = r * r + g * g + b * b;
    // Direction bytes are signed: 127 becomes 1.0, and -128 goes slightly past -1.0.
    const float4 direction{static_cast<int8_t>(rsp.lightByte(lightIndex, 8)) / 127.0f,
                           static_cast<int8_t>(rsp.lightByte(lightIndex, 9)) / 127.0f,
                           static_cast<int8_t>(rsp.lightByte(lightIndex, 10)) / 127.0f, 0.0f};
    const float4 weighted{r * weight, g * weight, b * weight, 0.0f};
    for (auto& sum : directionalLights) {
        // Exact float comparison works here because equal bytes go through the same division and
        // give equal results.
        if (sum.direction.x == direction.x && sum.direction.y == direction.y && sum.direction.z == direction.z) {
            sum.weightedColor = sum.weightedColor + weighted;
            sum.weight += weight;
            return;
        }
    }
    directionalLights.push_back({direction, weighted, weight});
}

void LightAccumulator::addAmbient(const State& state, uint32_t lightIndex) {
    if (lightIndex >= static_cast<uint32_t>(RSP::lightSlots)) {
        return;
    }
    const RSP& rsp = *state.rsp;
    ambientSum.x += rsp.lightByte(lightIndex, 0) / 255.0f;
    ambientSum.y += rsp.lightByte(lightIndex, 1) / 255.0f;
    ambientSum.z += rsp.lightByte(lightIndex, 2) / 255.0f;
    ambientCount++;
}

// Builds one light from the direction with the greatest summed weight, or from the fallback
// direction and color when there is none.
void LightAccumulator::estimate(LightDescription& light, float intensity, float distance) const {
    const DirectionalLightSum* strongest = nullptr;
    for (const DirectionalLightSum& sum : directionalLights) {
        // Black lights have weight 0 and are skipped, so the division below never has a zero
        // divisor. On a tie the earlier direction wins.
        if (sum.weight > 0.0f && (strongest == nullptr || sum.weight > strongest->weight)) {
            strongest = &sum;
        }
    }
    float3 d = fallbackDirection;
    float3 color = fallbackColor;
    if (strongest != nullptr) {
        d = {strongest->direction.x, strongest->direction.y, strongest->direction.z};
        // Dividing by the summed weight gives the average color: two red lights of weight 1 sum to
        // (2, 0, 0) and come out as (1, 0, 0).
        color = {strongest->weightedColor.x / strongest->weight, strongest->weightedColor.y / strongest->weight,
                 strongest->weightedColor.z / strongest->weight};
    }
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f) {
        // A light of zero direction has nowhere to sit: place it along the fallback direction.
        d = fallbackDirection;
        length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // The direction is normalized for the position only: (0, 0, 2) at distance 1000 gives (0, 0,
    // 1000), while light.direction keeps its length. The fallback direction must not be zero, as
    // it is not tested again.
    light.position = {d.x / length * distance, d.y / length * distance, d.z / length * distance};
    light.direction = d;
    light.diffuseColor = {color.x * intensity, color.y * intensity, color.z * intensity};
    light.attenuationRadius = 99999997952.0f;
    light.pointRadius = distance * 0.01f;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.specularColor = {color.x * intensity * 0.5f, color.y * intensity * 0.5f, color.z * intensity * 0.5f};
    light.shadowOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
}

} // namespace Prism

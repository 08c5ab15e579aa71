// RSP vertex loads and the deduplicated transform, light, fog and look-at records they emit,
// vertex edits, the depth and w branches, and the light, look-at, fog and texture setters.
#include "prism/hle/rsp.h"

#include "prism/hle/state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace Prism {

namespace {

bool vertexTraceEnabled() {
    static const bool enabled = platform::switch_set(HleSwitches::vertexLog);
    return enabled;
}

// The guest halfword at byte offset k of a 4-aligned host-form block.
int16_t guestHalf(const uint8_t* block, uint32_t k) {
    int16_t v;
    std::memcpy(&v, block + (k ^ 2), 2);
    return v;
}

uint8_t guestByte(const uint8_t* block, uint32_t k) {
    return block[k ^ 3];
}

float3 rowsTimes(const Rows3x4& rows, float x, float y, float z) {
    return {x * rows.r[0].x + y * rows.r[1].x + z * rows.r[2].x, x * rows.r[0].y + y * rows.r[1].y + z * rows.r[2].y,
            x * rows.r[0].z + y * rows.r[1].z + z * rows.r[2].z};
}

bool slotsFit(uint32_t count, uint32_t first) {
    return first <= 255 && static_cast<uint64_t>(first) + count <= RSP::vertexSlots;
}

} // namespace

void RSP::setVertex(uint32_t segAddress, uint32_t count, uint32_t dstIndex) {
    if (!slotsFit(count, dstIndex)) {
        return;
    }
    const uint32_t a = fromSegmentedMasked(segAddress);
    const uint8_t* src = state->rdramRange(a, static_cast<uint64_t>(count) * 16);
    if (src == nullptr) {
        return;
    }
    if (vertexTraceEnabled() && count > 0) {
        struct Seen {
            int16_t x = 0, y = 0, z = 0;
        };
        static std::unordered_map<uint32_t, Seen> lastSeen;
        static std::unordered_map<uint32_t, uint32_t> changes;
        const int16_t x = guestHalf(src, 0), y = guestHalf(src, 2), z = guestHalf(src, 4);
        Seen& seen = lastSeen[a];
        if (seen.x != x || seen.y != y || seen.z != z) {
            seen = {x, y, z};
            const uint32_t c = ++changes[a];
            if (c < 9 || (c % 256) == 0) {
                const float4x4& m = modelViewProjMatrix;
                std::fprintf(stderr,
                             "[jtn2k][vtx] addr=0x%08X n=%u dst=%u xyz0=(%d,%d,%d) chg=%u mvpt=(%.1f,%.1f,%.1f) "
                             "mvpd=(%.3f,%.3f,%.3f)\n",
                             a, count, dstIndex, x, y, z, c, m.m[3][0], m.m[3][1], m.m[3][2], m.m[0][0], m.m[1][1],
                             m.m[2][2]);
            }
        }
    }
    std::memcpy(static_cast<void*>(&vertices[dstIndex]), src, static_cast<size_t>(count) * 16);
    setVertexCommon(a, dstIndex, dstIndex + count, 16, true);
}

void RSP::setVertexPD(uint32_t segAddress, uint32_t count, uint32_t dstIndex) {
    if (!slotsFit(count, dstIndex)) {
        return;
    }
    const uint32_t r = fromSegmented(segAddress);
    const uint32_t a = (state->extendedAddressing && (r & 0x80000000u)) ? (r & 0x7FFFFFFFu) : (r & 0xFFFFFCu);
    if (state->rdramRange(a, static_cast<uint64_t>(count) * 12) == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        // Source vertices are 4-aligned; read them through their guest byte order.
        const uint32_t v = a + 12 * i;
        const auto half = [&](uint32_t k) { return guestHalf(state->RDRAM + ((v + k) & ~3u), (v + k) & 3u); };
        Vertex& slot = vertices[dstIndex + i];
        slot.x = half(0);
        slot.y = half(2);
        slot.z = half(4);
        slot.s = half(8);
        slot.t = half(10);
        const uint8_t colorOffset = guestByte(state->RDRAM + ((v + 7) & ~3u), (v + 7) & 3u);
        const uint8_t* color = state->rdramRange(vertexColorPDAddress + colorOffset, 4);
        if (color != nullptr) {
            std::memcpy(slot.color, color, 4);
        }
    }
    setVertexCommon(a, dstIndex, dstIndex + count, 12, true);
}

void RSP::setVertexColorPD(uint32_t segAddress) {
    vertexColorPDAddress = fromSegmentedMasked(segAddress);
}

void RSP::setVertexVelocity(uint32_t segAddress, uint32_t count, uint32_t dstIndex) {
    if (!slotsFit(count, dstIndex)) {
        return;
    }
    const uint32_t a = fromSegmentedMasked(segAddress);
    const uint8_t* src = state->rdramRange(a, static_cast<uint64_t>(count) * 24);
    if (src == nullptr) {
        return;
    }
    DrawData& dd = state->currentWorkload().drawData;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* v = src + 24 * i;
        const float x = guestHalf(v, 0), y = guestHalf(v, 2), z = guestHalf(v, 4);
        dd.velFloats.push_back(x - guestHalf(v, 16));
        dd.velFloats.push_back(y - guestHalf(v, 18));
        dd.velFloats.push_back(z - guestHalf(v, 20));
        dd.tcVelFloats.push_back(0.0f);
        dd.tcVelFloats.push_back(0.0f);
        std::memcpy(static_cast<void*>(&vertices[dstIndex + i]), v, 16);
    }
    setVertexCommon(a, dstIndex, dstIndex + count, 24, false);
}

void RSP::setVertexCommon(uint32_t address, uint32_t start, uint32_t end, uint32_t stride, bool zeroVelocities) {
    Workload& w = state->currentWorkload();
    DrawData& dd = w.drawData;

    if (modelViewGroupStack.changed) {
        modelViewGroupStack.workloadIndex = static_cast<int32_t>(dd.transformGroups.size());
        dd.transformGroups.push_back(modelViewGroupStack.top());
        modelViewGroupStack.changed = false;
    }

    const float4x4& modelView = modelMatrixStack[modelMatrixStackSize - 1];
    const int pt = projectionMatrixStackSize - 1;
    bool worldEmitted = false;
    if (modelViewProjChanged) {
        modelViewProjMatrix = modelView * projMatrixStack[pt];
        modelViewProjChanged = false;
        modelViewProjInserted = false;
        curWorldIndex = static_cast<uint16_t>(dd.worldTransforms.size());
        dd.worldTransforms.push_back(modelView * worldCorrection);
        worldEmitted = true;
    } else if (modelViewProjInserted) {
        modelViewProjInserted = false;
        if (!projectionInverseValid) {
            invProjMatrixStack[pt] = projMatrixStack[pt].isZero() ? float4x4::identity() : inverse(projMatrixStack[pt]);
            projectionInverseValid = true;
        }
        curWorldIndex = static_cast<uint16_t>(dd.worldTransforms.size());
        dd.worldTransforms.push_back((modelViewProjMatrix * invProjMatrixStack[pt]) * worldCorrection);
        worldEmitted = true;
    }
    if (worldEmitted) {
        const int mt = modelMatrixStackSize - 1;
        dd.transformAddressMap.emplace(modelMatrixPhysicalAddressStack[mt], curWorldIndex);
        dd.worldGroupIndices.push_back(static_cast<uint32_t>(modelViewGroupStack.workloadIndex));
        dd.worldSegmentedAddresses.push_back(modelMatrixSegmentedAddressStack[mt]);
        dd.worldPhysicalAddresses.push_back(modelMatrixPhysicalAddressStack[mt]);
        dd.worldVertexStarts.push_back(dd.vertexCount());
    }

    if (projectionIndex < 0 || projectionChanged || viewportChanged) {
        state->flush();
        addCurrentProjection(currentProjectionType());
    }

    const uint32_t G = geometryMode();
    if (G & 0x20000) {
        if (lightsChanged) {
            const uint32_t count = std::min(lightCount, maxLightCount);
            workloadLightIndex = static_cast<int32_t>(dd.rspLights.size());
            workloadLightCount = static_cast<int32_t>(count + 1);
            for (uint32_t i = 0; i <= count; i++) {
                RSPLight l;
                l.col = {lightByte(i, 0) / 255.0f, lightByte(i, 1) / 255.0f, lightByte(i, 2) / 255.0f};
                l.colc = {lightByte(i, 4) / 255.0f, lightByte(i, 5) / 255.0f, lightByte(i, 6) / 255.0f};
                if ((G & 0x400000) && pointLighting == 1 && lightByte(i, 3) != 0) {
                    l.posDir = {static_cast<float>(lightHalf(i, 8)), static_cast<float>(lightHalf(i, 10)),
                                static_cast<float>(lightHalf(i, 12))};
                    l.kc = lightByte(i, 3);
                    l.kl = lightByte(i, 7);
                    l.kq = lightByte(i, 14);
                } else {
                    l.posDir = rowsTimes(worldCorrectionRows, static_cast<int8_t>(lightByte(i, 8)),
                                         static_cast<int8_t>(lightByte(i, 9)), static_cast<int8_t>(lightByte(i, 10)));
                }
                dd.rspLights.push_back(l);
            }
            state->markDrawAttribute(DrawAttribute::Lights);
            lightsChanged = false;
        }
        curLightIndex = static_cast<uint16_t>(workloadLightIndex);
        curLightCount = static_cast<uint8_t>(workloadLightCount);
    } else {
        curLightIndex = 0;
        curLightCount = 0;
    }

    if (G & 0x10000) {
        if (fogChanged) {
            workloadFogIndex = static_cast<int32_t>(dd.rspFog.size());
            dd.rspFog.push_back({fogMul, fogOffset});
            fogChanged = false;
        }
        curFogIndex = static_cast<uint16_t>(workloadFogIndex + 1);
    } else {
        curFogIndex = 0;
    }

    const bool texgen = (G & 0x20000) && (G & 0x40000);
    if (texgen) {
        if (lookAtChanged) {
            workloadLookAtIndex = static_cast<int32_t>(dd.rspLookAt.size());
            dd.rspLookAt.push_back({rowsTimes(worldCorrectionRows, lookAt[0].x, lookAt[0].y, lookAt[0].z),
                                    rowsTimes(worldCorrectionRows, lookAt[1].x, lookAt[1].y, lookAt[1].z)});
            lookAtChanged = false;
        }
        curLookAtIndex = static_cast<uint16_t>((workloadLookAtIndex << 2) | ((G & 0x80000) ? 3 : 1));
    } else {
        curLookAtIndex = 0;
    }

    const uint32_t firstVertex = dd.vertexCount();
    for (uint32_t s = start; s < end; s++) {
        const Vertex& v = vertices[s];
        dd.posFloats.push_back(v.x);
        dd.posFloats.push_back(v.y);
        dd.posFloats.push_back(v.z);
        dd.normColBytes.push_back(v.color[3]);
        dd.normColBytes.push_back(v.color[2]);
        dd.normColBytes.push_back(v.color[1]);
        dd.normColBytes.push_back(v.color[0]);
        dd.viewProjIndices.push_back(curViewProjIndex);
        dd.worldIndices.push_back(curWorldIndex);
        dd.fogIndices.push_back(curFogIndex);
        dd.lightIndices.push_back(curLightIndex);
        dd.lightCounts.push_back(curLightCount);
        dd.lookAtIndices.push_back(curLookAtIndex);
        vertexIndices[s] = static_cast<uint32_t>(dd.worldIndices.size() - 1);
        usedVertexBits.reset(s);
        if (zeroVelocities) {
            dd.velFloats.insert(dd.velFloats.end(), {0.0f, 0.0f, 0.0f});
            dd.tcVelFloats.insert(dd.tcVelFloats.end(), {0.0f, 0.0f});
        }
    }
    const uint32_t count = end - start;

    for (uint32_t kind = 0; kind < 2; kind++) {
        if (overrideEnabled[kind]) {
            applyOverride(kind, address, firstVertex, count, stride);
        }
    }

    const RSPViewport& vp = viewport();
    for (uint32_t i = 0; i < count; i++) {
        const float* p = &dd.posFloats[3 * static_cast<size_t>(firstVertex + i)];
        const float4 q = float4{p[0], p[1], p[2], 1.0f} * modelViewProjMatrix;
        dd.posTransformed.push_back(q);
        dd.posScreen.push_back({q.x / q.w * vp.scale.x + vp.translate.x, q.y / (-q.w) * vp.scale.y + vp.translate.y,
                                q.z / q.w * vp.scale.z + vp.translate.z, 0.0f});
    }

    for (uint32_t s = start; s < end; s++) {
        if (!texgen) {
            const int32_t ss = static_cast<int32_t>(vertices[s].s) * static_cast<int32_t>(textureScaleS);
            const int32_t tt = static_cast<int32_t>(vertices[s].t) * static_cast<int32_t>(textureScaleT);
            dd.tcFloats.push_back(static_cast<float>(ss) * (1.0f / 2097152.0f));
            dd.tcFloats.push_back(static_cast<float>(tt) * (1.0f / 2097152.0f));
        } else {
            dd.tcFloats.push_back(static_cast<float>(textureScaleS));
            dd.tcFloats.push_back(static_cast<float>(textureScaleT));
        }
    }
}

void RSP::applyOverride(uint32_t kind, uint32_t address, uint32_t firstVertex, uint32_t count, uint32_t stride) {
    const uint32_t base = fromSegmentedMasked(overrideBaseAddress[kind]);
    // A load before the table's first vertex has no entry in it.
    if (address < base || count == 0) {
        return;
    }
    const uint64_t index = static_cast<uint64_t>((address - base) / stride) * 3;
    const uint32_t table = fromSegmentedMasked(overrideTableAddress[kind]);
    const uint64_t floatCount = static_cast<uint64_t>(count) * 3;
    const uint64_t byteOffset = static_cast<uint64_t>(table) + index * 4;
    if (byteOffset > 0xFFFFFFFFull) {
        return;
    }
    const uint8_t* src = state->rdramRange(static_cast<uint32_t>(byteOffset), floatCount * 4);
    if (src == nullptr) {
        return;
    }
    std::vector<float>& target =
        kind == 0 ? state->currentWorkload().drawData.posFloats : state->currentWorkload().drawData.velFloats;
    std::memcpy(&target[3 * static_cast<size_t>(firstVertex)], src, floatCount * 4);
}

void RSP::setVertexOverride(bool enabled, uint8_t kind, uint32_t tableAddress, uint32_t baseAddress) {
    if (kind > 1) {
        return;
    }
    overrideEnabled[kind] = enabled;
    overrideTableAddress[kind] = tableAddress;
    overrideBaseAddress[kind] = baseAddress;
}

void RSP::addCurrentProjection(int32_t type) {
    Workload& w = state->currentWorkload();
    DrawData& dd = w.drawData;
    if (projectionGroupStack.changed) {
        projectionGroupStack.workloadIndex = static_cast<int32_t>(dd.transformGroups.size());
        dd.transformGroups.push_back(projectionGroupStack.top());
        projectionGroupStack.changed = false;
    }
    if (projectionChanged || viewportChanged) {
        const int t = projectionMatrixStackSize - 1;
        curViewProjIndex = static_cast<uint16_t>(dd.viewTransforms.size());
        dd.transformAddressMap.emplace(projectionMatrixPhysicalAddressStack[t],
                                       static_cast<uint32_t>(dd.viewProjGroupIndices.size()));
        if (!projMatrixStack[t].isZero()) {
            dd.viewTransforms.push_back(invViewCorrection * splitViewMatrixStack[t]);
            dd.projTransforms.push_back(invProjCorrection * splitProjMatrixStack[t]);
            dd.viewProjTransforms.push_back(invWorldCorrection * projMatrixStack[t]);
        } else {
            dd.viewTransforms.push_back(float4x4::identity());
            dd.projTransforms.push_back(float4x4::identity());
            dd.viewProjTransforms.push_back(float4x4::identity());
        }
        dd.viewProjGroupIndices.push_back(static_cast<uint32_t>(projectionGroupStack.workloadIndex));
        dd.rspViewports.push_back(viewport());
        dd.viewportOrigins.push_back(viewportOriginStack[viewportStackDepth - 1]);
        dd.viewportClipRatios.push_back({clipRatios[0], clipRatios[1], clipRatios[2], clipRatios[3]});
        projectionChanged = false;
        viewportChanged = false;
    }
    FramebufferPair& pair = w.fbPairs[w.currentFramebufferPairIndex()];
    projectionIndex = static_cast<int32_t>(pair.addProjection(curViewProjIndex, type));
}

void RSP::modifyVertex(uint16_t slot, uint16_t attributeOffset, uint32_t value) {
    if (slot >= vertexSlots) {
        return;
    }
    DrawData& dd = state->currentWorkload().drawData;
    uint32_t e = vertexIndices[slot];
    if (e >= dd.vertexCount()) {
        return; // the slot holds no vertex of this workload
    }
    if (usedVertexBits.test(slot)) {
        const auto copy = [e](auto& array, size_t per) {
            for (size_t k = 0; k < per; k++) {
                array.push_back(array[e * per + k]);
            }
        };
        copy(dd.posFloats, 3);
        copy(dd.velFloats, 3);
        copy(dd.tcFloats, 2);
        copy(dd.tcVelFloats, 2);
        copy(dd.normColBytes, 4);
        copy(dd.viewProjIndices, 1);
        copy(dd.worldIndices, 1);
        copy(dd.fogIndices, 1);
        copy(dd.lightIndices, 1);
        copy(dd.lightCounts, 1);
        copy(dd.lookAtIndices, 1);
        copy(dd.posTransformed, 1);
        copy(dd.posScreen, 1);
        e = dd.vertexCount() - 1;
        vertexIndices[slot] = e;
        usedVertexBits.reset(slot);
    }
    switch (attributeOffset) {
    case 16:
        dd.normColBytes[4 * e + 0] = static_cast<uint8_t>(value >> 24);
        dd.normColBytes[4 * e + 1] = static_cast<uint8_t>(value >> 16);
        dd.normColBytes[4 * e + 2] = static_cast<uint8_t>(value >> 8);
        dd.normColBytes[4 * e + 3] = static_cast<uint8_t>(value);
        dd.fogIndices[e] = 0;
        dd.lightIndices[e] = 0;
        dd.lightCounts[e] = 0;
        break;
    case 20:
        dd.tcFloats[2 * e + 0] = static_cast<int16_t>(value >> 16) / 32.0f;
        dd.tcFloats[2 * e + 1] = static_cast<int16_t>(value & 0xFFFF) / 32.0f;
        dd.lookAtIndices[e] = 0;
        break;
    case 24:
        dd.modifyPosUints.push_back(2 * e);
        dd.modifyPosUints.push_back(value);
        dd.posScreen[e].x = static_cast<float>(static_cast<int16_t>(value >> 16)) * 0.25f;
        dd.posScreen[e].y = static_cast<float>(static_cast<int16_t>(value)) * 0.25f;
        break;
    case 28:
        dd.modifyPosUints.push_back(2 * e + 1);
        dd.modifyPosUints.push_back(value);
        dd.posScreen[e].z = static_cast<float>(value) / 65536.0f;
        break;
    default: break;
    }
}

void RSP::branch(uint32_t branchSegAddress, DisplayList** cursor) {
    const uint32_t target = fromSegmentedMasked(branchSegAddress);
    uint8_t* host = state->rdramRange(target, sizeof(DisplayList));
    if (host == nullptr || cursor == nullptr) {
        return; // a target outside RDRAM is not followed
    }
    *cursor = reinterpret_cast<DisplayList*>(host) - 1;
}

namespace {

// The processor-side entry of the vertex in `slot`, or null when the slot holds none.
const float4* slotEntry(const std::vector<float4>& array, const uint32_t* vertexIndices, uint32_t slot) {
    if (slot >= static_cast<uint32_t>(RSP::vertexSlots) || vertexIndices[slot] >= array.size()) {
        return nullptr;
    }
    return &array[vertexIndices[slot]];
}

} // namespace

void RSP::branchZ(uint32_t branchSegAddress, uint32_t slot, uint32_t z, DisplayList** cursor) {
    const float4* screen = slotEntry(state->currentWorkload().drawData.posScreen, vertexIndices, slot);
    const bool forced = state->enhancementConfig().forceBranch || forceBranch;
    if (forced || (screen != nullptr && screen->z * 1024.0f < static_cast<float>(z) / 65536.0f)) {
        branch(branchSegAddress, cursor);
    }
}

void RSP::branchW(uint32_t branchSegAddress, uint32_t slot, uint32_t w, DisplayList** cursor) {
    const float4* transformed = slotEntry(state->currentWorkload().drawData.posTransformed, vertexIndices, slot);
    const bool forced = state->enhancementConfig().forceBranch || forceBranch;
    if (forced || (transformed != nullptr && transformed->w < static_cast<float>(w))) {
        branch(branchSegAddress, cursor);
    }
}

void RSP::setLight(uint8_t index, uint32_t segAddress) {
    if (index >= lightSlots) {
        return;
    }
    if (state->readRDRAM(fromSegmentedMasked(segAddress), lights[index], 16)) {
        lightsChanged = true;
    }
}

void RSP::setLightColor(uint8_t index, uint32_t color) {
    if (index >= lightSlots) {
        return;
    }
    std::memcpy(&lights[index][0], &color, 4);
    std::memcpy(&lights[index][4], &color, 4);
    lightsChanged = true;
}

void RSP::setLightCount(uint8_t count) {
    lightCount = std::min<uint32_t>(count, maxLightCount);
    lightsChanged = true;
}

void RSP::setLookAt(uint8_t index, uint32_t segAddress) {
    uint8_t record[16];
    if (!state->readRDRAM(fromSegmentedMasked(segAddress), record, sizeof(record))) {
        return;
    }
    const float x = static_cast<int8_t>(guestByte(record, 8));
    const float y = static_cast<int8_t>(guestByte(record, 9));
    const float z = static_cast<int8_t>(guestByte(record, 10));
    float3 v;
    if (x != 0.0f || y != 0.0f || z != 0.0f) {
        const float len = std::sqrt(x * x + y * y + z * z);
        v = {x / len, y / len, z / len};
    }
    lookAt[index == 0 ? 0 : 1] = v;
    lookAtChanged = true;
}

void RSP::setLookAtVectors(float3 x, float3 y) {
    lookAt[0] = x;
    lookAt[1] = y;
    lookAtChanged = true;
}

void RSP::setFog(int16_t mul, int16_t offset) {
    fogMul = mul;
    fogOffset = offset;
    fogChanged = true;
}

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    textureTile = tile;
    textureLevels = static_cast<uint8_t>(level + 1);
    textureOn = on;
    textureScaleS = scaleS;
    textureScaleT = scaleT;
}

} // namespace Prism

// The debugger panel's statistics, tints, warning selection, camera and VI lines.
#include "prism/inspector/debugger_panel.h"

#include "prism/gpu/color_helpers.h"
#include "prism/transform.h"

#include <algorithm>
#include <cstdio>

namespace Prism {
namespace {

// Walks a workload's pairs, projections and draw calls to count and tint them, to find the call a
// warning belongs to and to fill the free camera; apart from that it turns VI registers into text.
// forEachCall bounds each level by the smaller of the stored count and the array's size, so a
// count larger than its array reads nothing past the end. applyStatisticsAndTints and
// selectWarning run on this walk, while cameraFromFrame has its own because it leaves a pair
// early. Tints are written into the calls, and selections and the camera into the DebuggerState.
template <typename F> void forEachCall(Workload& workload, F&& f) {
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    for (uint32_t p = 0; p < pairCount; p++) {
        FramebufferPair& pair = workload.fbPairs[p];
        const uint32_t projectionCount =
            std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            Projection& projection = pair.projections[j];
            const uint32_t callCount =
                std::min<uint32_t>(projection.drawCallCount, static_cast<uint32_t>(projection.drawCalls.size()));
            for (uint32_t c = 0; c < callCount; c++) {
                f(p, j, c, pair, projection, projection.drawCalls[c]);
            }
        }
    }
}

uint32_t nativeSamplerTint(const DrawData& d, const DrawCall& call) {
    const DebuggerColors& colors = DebuggerColors::get();
    // Calls without tiles must leave here: further down, 0 native of 0 tiles would pass for all
    // native.
    if (call.tileCount == 0) {
        return colors.neutral;
    }
    uint32_t native = 0;
    for (uint32_t k = 0; k < call.tileCount; k++) {
        // The sum is 64 bits wide so that a tileIndex near the top of the 32-bit range fails the
        // size check instead of wrapping round to a low, valid index.
        const uint64_t at = uint64_t{call.tileIndex} + k;
        if (at < d.rdpTiles.size() && d.rdpTiles[at].nativeSampler != 0) {
            native++;
        }
    }
    if (native == call.tileCount) {
        return colors.allNativeTiles;
    }
    // With three tiles, 0 native gives noNativeTile, 1 or 2 give someNativeTiles, and 3 has
    // already returned allNativeTiles.
    return native == 0 ? colors.noNativeTile : colors.someNativeTiles;
}

uint32_t transformGroupTint(const DrawData& d, const DrawCall& call) {
    // Stays -1 when either lookup, matrix to group or group to matrixId, falls outside its list; a
    // matrixId that converts to -1 is treated the same way.
    int32_t group = -1;
    if (call.minWorldMatrix < d.worldGroupIndices.size()) {
        const uint32_t g = d.worldGroupIndices[call.minWorldMatrix];
        if (g < d.transformGroups.size()) {
            group = static_cast<int32_t>(d.transformGroups[g].matrixId);
        }
    }
    if (group == 0) {
        return DebuggerColors::get().neutral;
    }
    Random random;
    // Seeding with the id ties the tint to the group, so calls of one group share a colour.
    // Without a group, the matrix index tells the calls apart.
    random.state = group == -1 ? call.minWorldMatrix : static_cast<uint32_t>(group);
    // The two draws are separate statements because their order decides which value each channel
    // gets.
    const float r1 = random.nextFloat();
    const float r2 = random.nextFloat();
    // Calls without a group get shades of blue, calls with one get shades of red, both with a
    // little green and at half opacity.
    const float4 tint = group == -1 ? float4{0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f}
                                    : float4{0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f};
    return float4ToRGBA32(tint);
}

// `fmt` must hold exactly one conversion, for an unsigned value. Text beyond 95 characters is cut
// off.
std::string line(const char* fmt, unsigned v) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), fmt, v);
    return buf;
}

std::string lineF(const char* fmt, float v) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), fmt, static_cast<double>(v));
    return buf;
}

// Takes `count` bits of `w` starting at bit `lo`: field(0x00010203, 8, 8) is 0x02. `count` must
// stay below 32, since shifting by the full width is undefined; the callers here use at most 12.
unsigned field(uint32_t w, uint32_t lo, uint32_t count) {
    return (w >> lo) & ((1u << count) - 1u);
}

} // namespace

const DebuggerColors& DebuggerColors::get() {
    // The values are matched to the struct's fields by position: hovered, neutral, none, some,
    // all. As the fields share one type, reordering them would swap tints without a compile error.
    static const DebuggerColors colors{
        float4ToRGBA32({1.0f, 0.0f, 1.0f, 0.5f}),    float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f}),
        float4ToRGBA32({0.75f, 0.25f, 0.25f, 0.5f}), float4ToRGBA32({0.25f, 0.25f, 0.75f, 0.5f}),
        float4ToRGBA32({0.25f, 0.75f, 0.25f, 0.5f}),
    };
    return colors;
}

FrameStats applyStatisticsAndTints(DebuggerState& debugger, Workload& workload) {
    FrameStats stats;
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    // Reports the stored count as it is, while the loops stop at the array's size.
    stats.framebufferPairs = workload.fbPairCount;
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        // The last pair always ends with a synchronisation, flagged or not.
        if (pair.syncRDRAM != 0 || p + 1 == pairCount) {
            // Three pairs of which only the first is flagged count 2; a flagged last pair still
            // counts once.
            stats.rdramSynchronizations++;
        }
        // When no pair matches, viewAddress keeps its earlier value.
        if (debugger.viewFramebuffer >= 0 && p == static_cast<uint32_t>(debugger.viewFramebuffer)) {
            debugger.viewAddress = debugger.viewDepthBuffer ? pair.depthAddress : pair.colorImage.address;
        }
    }
    const DrawData& d = workload.drawData;
    forEachCall(
        workload, [&](uint32_t p, uint32_t j, uint32_t c, FramebufferPair&, Projection& projection, DrawCall& call) {
            stats.drawCalls++;
            stats.triangles += call.triangleCount;
            // The test comes after the counting, so the hovered call is still part of the
            // statistics.
            if (p == debugger.hoveredFramebufferPair && j == debugger.hoveredProjection && c == debugger.hoveredCall) {
                return;
            }
            if (debugger.viewNativeSamplers) {
                call.highlightColor = nativeSamplerTint(d, call);
            } else if (debugger.viewTransformGroups && projection.isTransformed()) {
                // Calls of projections that are not transformed fall through to the branch below
                // and lose their tint.
                call.highlightColor = transformGroupTint(d, call);
            } else {
                // Written even when no mode is on, so that a tint from an earlier pass over the
                // same workload disappears.
                call.highlightColor = 0;
            }
        });
    return stats;
}

void clampViewSelection(DebuggerState& debugger, const Workload& workload) {
    // With 3 pairs, 5 becomes 2; with none, the upper bound is -1 and nothing stays viewed. The
    // count is made signed before the subtraction so that 0 gives -1.
    debugger.viewFramebuffer =
        std::max(-1, std::min(debugger.viewFramebuffer, static_cast<int32_t>(workload.fbPairCount) - 1));
    // The upper bound here is the count itself, not the last index: with 10 calls, 12 becomes 10.
    debugger.viewDrawCall =
        std::max(-1, std::min<int32_t>(debugger.viewDrawCall, static_cast<int32_t>(workload.drawCallCount)));
}

bool selectWarning(DebuggerState& debugger, const Workload& workload, const WorkloadWarning& warning) {
    // A draw-call warning carries its full position, so no search is needed. The load and tile
    // selections are reset to -1 so that an older one does not stay beside the new call.
    if (warning.kind == WorkloadWarning::DrawCall) {
        debugger.selectedFramebufferPair = warning.pairIndex;
        debugger.selectedProjection = warning.projectionIndex;
        debugger.selectedCall = warning.callIndex;
        debugger.selectedLoadOperation = -1;
        debugger.selectedTextureTile = -1;
        debugger.openSelection = true;
        return true;
    }
    // Every kind other than DrawCall and LoadOperation is handled as a tile warning.
    const bool load = warning.kind == WorkloadWarning::LoadOperation;
    const uint32_t index = load ? warning.loadIndex : warning.tileIndex;
    bool matched = false;
    // The walk takes a mutable workload; the cast is sound because this callback only reads the
    // calls.
    forEachCall(const_cast<Workload&>(workload),
                [&](uint32_t p, uint32_t j, uint32_t c, FramebufferPair&, Projection&, DrawCall& call) {
                    const uint64_t first = load ? call.loadIndex : call.tileIndex;
                    const uint64_t count = load ? call.loadCount : call.tileCount;
                    // The range is half open: first 4 and count 2 match 4 and 5, and a count of 0
                    // matches nothing. The walk does not stop at a match, so when several calls
                    // cover the index the last one is selected.
                    if (index >= first && index < first + count) {
                        debugger.selectedFramebufferPair = p;
                        debugger.selectedProjection = j;
                        debugger.selectedCall = c;
                        matched = true;
                    }
                });
    // Without a match the debugger state is exactly as it was before the call.
    if (!matched) {
        return false;
    }
    if (load) {
        debugger.selectedLoadOperation = static_cast<int32_t>(index);
    } else {
        debugger.selectedTextureTile = static_cast<int32_t>(index);
    }
    debugger.openSelection = true;
    return true;
}

float cameraFromProjection(DebuggerState& debugger, const Workload& workload, uint32_t pairIndex,
                           uint32_t projectionIndex) {
    // These checks use the arrays' sizes, not the workload's stored counts.
    if (pairIndex >= workload.fbPairs.size() || projectionIndex >= workload.fbPairs[pairIndex].projections.size()) {
        return 0.0f;
    }
    const int32_t t = workload.fbPairs[pairIndex].projections[projectionIndex].transformIndex;
    const DrawData& d = workload.drawData;
    // One index serves both lists, so it has to fit both. The sign is tested first because a
    // negative value cast to size_t would become huge. All checks come before the first write, so
    // a refusal leaves the camera whole.
    if (t < 0 || static_cast<size_t>(t) >= d.viewTransforms.size() ||
        static_cast<size_t>(t) >= d.projTransforms.size()) {
        return 0.0f;
    }
    FreeCameraBlock& camera = debugger.freeCamera;
    camera.freeCameraEnabled = true;
    camera.reserved = 0;
    camera.cameraView = d.viewTransforms[t];
    // The inverse, the planes and the field of view are derived from the matrices just stored, so
    // each matrix has to be assigned first.
    camera.cameraInverseView = inverse(camera.cameraView);
    camera.cameraProjection = d.projTransforms[t];
    camera.cameraNear = projectionNearPlane(camera.cameraProjection);
    camera.cameraFar = projectionFarPlane(camera.cameraProjection);
    camera.cameraFov = projectionFieldOfView(camera.cameraProjection);
    return camera.cameraFov;
}

void cameraFromFrame(DebuggerState& debugger, const Workload& workload) {
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        const uint32_t projectionCount =
            std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            if (pair.projections[j].type == Projection::Perspective) {
                cameraFromProjection(debugger, workload, p, j);
                // Ends the search in this pair only; later pairs still run and overwrite the
                // camera. If pairs 0 and 2 have a perspective projection, pair 2 decides. A
                // projection refused for its transform also ends its pair's search.
                break;
            }
        }
    }
}

// Builds the lines in display order: indent 0 for titles and whole registers, indent 1 for the
// fields cut out of a register.
std::vector<DescriptionLine> viRegisterLines(const VI& vi) {
    // Both tables have four entries because a 2-bit field indexes them, so the lookups need no
    // range check.
    static const char* const types[4] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    static const char* const aaModes[4] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    std::vector<DescriptionLine> out;
    const auto add = [&](uint32_t indent, std::string text) { out.push_back({indent, std::move(text)}); };
    // For example, a status of 0x324E gives type 2 (16_BIT), both gamma flags 1, divot 0, serrate
    // 1, anti-aliasing mode 2 (RESAMP_ONLY) and pixel advance 3.
    const uint32_t s = vi.status;
    add(0, "Status:");
    add(1, std::string("Type: ") + types[field(s, 0, 2)]);
    add(1, line("Gamma Dither Enable: %u", field(s, 2, 1)));
    add(1, line("Gamma Correction Enable: %u", field(s, 3, 1)));
    add(1, line("Divot Enable: %u", field(s, 4, 1)));
    add(1, line("V Bus Clock Enable: %u", field(s, 5, 1)));
    add(1, line("Serrate: %u", field(s, 6, 1)));
    add(1, line("Test Mode: %u", field(s, 7, 1)));
    add(1, std::string("Anti-Aliasing Mode: ") + aaModes[field(s, 8, 2)]);
    add(1, line("Reserved: %u", field(s, 10, 1)));
    add(1, line("Diagnostics: %u", field(s, 11, 1)));
    add(1, line("Pixel Advance: %u", field(s, 12, 4)));
    add(1, line("Dither Filter: %u", field(s, 16, 1)));
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "Origin: %u / 0x%X", vi.origin, vi.origin);
        add(0, buf);
    }
    add(0, line("Width: %u", vi.width));
    add(0, line("Intr: %u", vi.intr));
    add(0, line("V Current Line: %u", vi.vCurrent));
    // The two burst registers share one layout, so one helper prints both under different titles.
    const auto burst = [&](const char* title, uint32_t w) {
        add(0, title);
        add(1, line("H Sync Width: %u", field(w, 0, 8)));
        add(1, line("Color Width: %u", field(w, 8, 8)));
        add(1, line("V Sync Width: %u", field(w, 16, 4)));
        add(1, line("Color Start: %u", field(w, 20, 10)));
    };
    burst("Burst:", vi.burst);
    add(0, line("V Sync: %u", vi.vSync));
    add(0, "H Sync:");
    add(1, line("H Sync: %u", field(vi.hSync, 0, 12)));
    add(1, line("Leap: %u", field(vi.hSync, 16, 5)));
    add(0, "Leap:");
    add(1, line("Leap A: %u", field(vi.leap, 16, 12)));
    add(1, line("Leap B: %u", field(vi.leap, 0, 12)));
    add(0, "H Region:");
    // The start is in the upper half and the end in the lower: 0x006C02EC gives start 108 and end
    // 748. The V region below is split the same way.
    add(1, line("H Start: %u", field(vi.hStart, 16, 10)));
    add(1, line("H End: %u", field(vi.hStart, 0, 10)));
    add(0, "V Region:");
    add(1, line("V Start: %u", field(vi.vStart, 16, 10)));
    add(1, line("V End: %u", field(vi.vStart, 0, 10)));
    burst("V Burst:", vi.vBurst);
    add(0, "X Transform:");
    // Scale and offset come from the VI's own methods as floats, not from bit fields cut out here.
    add(1, lineF("X Scale: %f", vi.xScaleFactor()));
    add(1, lineF("X Offset: %f", vi.xScaleOffset()));
    add(0, "Y Transform:");
    add(1, lineF("Y Scale: %f", vi.yScaleFactor()));
    add(1, lineF("Y Offset: %f", vi.yScaleOffset()));
    return out;
}

} // namespace Prism

// Draw-call picking and the labels of pairs, projections and calls.
#include "prism/inspector/draw_call_picking.h"

#include "prism/hle/workload.h"

#include <algorithm>
#include <cmath>

namespace Prism {
namespace {

// One call under the point. Smaller depths sort first, and rectangles get a made-up depth so that
// they can be ranked together with triangles.
struct Hit {
    CallIndex index;
    float depth = 0.0f;
};

struct Corner {
    float x, y, z;
};

// The three corners of triangle t of a call, or false when an index lies outside the arrays.
bool triangleCorners(const DrawData& d, const Projection& projection, const DrawCall& call, uint32_t t,
                     Corner (&out)[3]) {
    for (uint32_t k = 0; k < 3; k++) {
        // Transformed projections go through the index array to screen positions. The others read
        // their corners straight from consecutive raw vertices of four floats each.
        if (projection.isTransformed()) {
            // The sum is formed in 64 bits so that a large start cannot wrap round and pass the
            // bounds test. A start of 30 with t = 2 and k = 1 gives element 37.
            const uint64_t at = uint64_t{call.faceIndicesStart} + 3ull * t + k;
            if (at >= d.faceIndices.size()) {
                return false;
            }
            const uint32_t vertex = d.faceIndices[at];
            if (vertex >= d.posScreen.size()) {
                return false;
            }
            const float4& p = d.posScreen[vertex];
            out[k] = {p.x, p.y, p.z};
        } else {
            const uint64_t vertex = uint64_t{call.rawVertexStart} + 3ull * t + k;
            // The vertex's last float must exist as well: vertex 5 occupies floats 20 to 23, so
            // the array needs at least 24.
            if (4 * vertex + 3 >= d.triPosFloats.size()) {
                return false;
            }
            const float* p = &d.triPosFloats[4 * vertex];
            out[k] = {p[0], p[1], p[2]};
        }
    }
    return true;
}

// Depth of the first triangle of the call that covers the point, if any.
bool triangleHit(const DrawData& d, const Projection& projection, const DrawCall& call, float px, float py,
                 float& depth) {
    // Triangles are tried in order and the first match wins, even if a later one of the same call
    // is nearer. An index outside the arrays ends the search with no hit.
    for (uint32_t t = 0; t < call.triangleCount; t++) {
        Corner v[3];
        if (!triangleCorners(d, projection, call, t, v)) {
            return false;
        }
        const Corner& a = v[0];
        const Corner& b = v[1];
        const Corner& c = v[2];
        // This is twice the signed area. Its sign cancels against the numerators below, so both
        // windings work. For corners (0,0), (4,0), (0,4) and point (1,1) it is 16, and u and w are
        // both 0.25.
        const float area = a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y);
        const float u = ((c.y - a.y) * (px - a.x) + (a.x - c.x) * (py - a.y)) / area;
        const float w = ((a.y - b.y) * (px - a.x) + (b.x - a.x) * (py - a.y)) / area;
        // A degenerate triangle gives infinite or undefined weights, which fail these tests.
        if (u >= 0.0f && w >= 0.0f && u + w <= 1.0f) {
            const float z = a.z + (b.z - a.z) * u + (c.z - a.z) * w;
            // A covering triangle whose depth falls outside 0 to 1 is passed over, and the search
            // goes on with the next one.
            if (z >= 0.0f && z <= 1.0f) {
                depth = z;
                return true;
            }
        }
    }
    return false;
}

const char* projectionTypeName(int32_t type) {
    switch (type) {
    case Projection::Perspective: return "Perspective";
    case Projection::Orthographic: return "Orthographic";
    case Projection::Rectangle: return "Rectangle";
    case Projection::Triangle: return "Triangle";
    default: return "Unknown";
    }
}

} // namespace

// Maps the mouse to -1..1 around the viewport's centre, corrects x by the ratio of the scales,
// then maps to frame pixels. With equal scales, a viewport at 0 of width 800 and a frame 320 wide,
// mouse x 600 gives 0.5 and then 240. Nothing is clamped, so a mouse outside the viewport can give
// a point outside the frame.
FramePoint framePointFromMouse(const PictureViewport& viewport, float scaleX, float scaleY, uint32_t frameWidth,
                               uint32_t frameHeight, float mouseX, float mouseY) {
    const float halfWidth = viewport.width / 2.0f;
    const float halfHeight = viewport.height / 2.0f;
    const float nx = (mouseX - (viewport.x + halfWidth)) / halfWidth * (scaleX / scaleY);
    const float ny = (mouseY - (viewport.y + halfHeight)) / halfHeight;
    return {(nx + 1.0f) * static_cast<float>(frameWidth) / 2.0f, (ny + 1.0f) * static_cast<float>(frameHeight) / 2.0f};
}

// Collects every call under the point, sorts them nearest first and stores their indices. Without
// a hit it returns false and the previous selection stays.
bool pickDrawCalls(DebuggerState& debugger, const Workload& workload, float x, float y) {
    // Rectangles are tested in quarter pixels, rounded to the nearest: x = 10.3 becomes 41.
    // Triangles use the unrounded point.
    const int32_t qx = static_cast<int32_t>(std::lroundf(4.0f * x));
    const int32_t qy = static_cast<int32_t>(std::lroundf(4.0f * y));
    // A count that disagrees with the calls (0 with calls present) must not give NaN depths.
    const float total = static_cast<float>(std::max<uint32_t>(workload.drawCallCount, 1));
    uint32_t counter = 0;
    std::vector<Hit> hits;
    // The stored count and the vector's size may differ, so the smaller one bounds the loop. The
    // inner levels do the same.
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    for (uint32_t p = 0; p < pairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        const uint32_t projectionCount =
            std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()));
        for (uint32_t j = 0; j < projectionCount; j++) {
            const Projection& projection = pair.projections[j];
            const uint32_t callCount =
                std::min<uint32_t>(projection.drawCallCount, static_cast<uint32_t>(projection.drawCalls.size()));
            for (uint32_t c = 0; c < callCount; c++) {
                const DrawCall& call = projection.drawCalls[c];
                if (projection.type == Projection::Rectangle) {
                    if (call.rect.containsPoint(qx, qy)) {
                        // Later calls get smaller depths and so rank in front: with 10 calls in
                        // total, the one at counter 7 gets 0.3.
                        hits.push_back({{p, j, c}, 1.0f - static_cast<float>(counter) / total});
                    }
                } else {
                    float depth = 0.0f;
                    if (triangleHit(workload.drawData, projection, call, x, y, depth)) {
                        hits.push_back({{p, j, c}, depth});
                    }
                }
                // Counts missed calls and triangle calls too, since a rectangle's depth stands for
                // its place in the whole workload.
                counter++;
            }
        }
    }
    if (hits.empty()) {
        return false;
    }
    // A stable sort keeps calls of equal depth in workload order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
    debugger.callIndices.clear();
    for (const Hit& hit : hits) {
        if (std::find(debugger.callIndices.begin(), debugger.callIndices.end(), hit.index) ==
            debugger.callIndices.end()) {
            debugger.callIndices.push_back(hit.index);
        }
    }
    return true;
}

// Checks from the outside in, since each level may be indexed only after the index above it has
// passed. Both the stored count and the vector's size must allow the index.
bool callIndexInWorkload(const Workload& workload, const CallIndex& index) {
    if (index.framebufferPair >= workload.fbPairCount || index.framebufferPair >= workload.fbPairs.size()) {
        return false;
    }
    const FramebufferPair& pair = workload.fbPairs[index.framebufferPair];
    if (index.projection >= pair.projectionCount || index.projection >= pair.projections.size()) {
        return false;
    }
    const Projection& projection = pair.projections[index.projection];
    return index.call < projection.drawCallCount && index.call < projection.drawCalls.size();
}

std::string framebufferPairLabel(uint32_t pairIndex) {
    return "Framebuffers #" + std::to_string(pairIndex);
}

// An index outside the vectors still gives a label, with the type shown as "Unknown", so a stale
// index can be displayed.
std::string projectionLabel(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex) {
    int32_t type = Projection::None;
    if (pairIndex < workload.fbPairs.size() && projectionIndex < workload.fbPairs[pairIndex].projections.size()) {
        type = workload.fbPairs[pairIndex].projections[projectionIndex].type;
    }
    return std::string(projectionTypeName(type)) + " #" + std::to_string(projectionIndex);
}

// Gives for example "Framebuffers #0 - Perspective #2 - Call #5".
std::string callIndexLabel(const Workload& workload, const CallIndex& index) {
    return framebufferPairLabel(index.framebufferPair) + " - " +
           projectionLabel(workload, index.framebufferPair, index.projection) + " - Call #" +
           std::to_string(index.call);
}

} // namespace Prism

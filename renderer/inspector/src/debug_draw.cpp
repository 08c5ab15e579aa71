// The debug-drawing context: layers, the frame cycle and the back-to-front merge.
#include "prism/inspector/debug_draw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Prism {

// Gathers debug primitives and text by layer, then builds the frame's draw lists from them.
// newFrame empties the lists and takes over the input, submit appends vertices to the current
// layer under the styles on top of the stacks, and endFrame emits the unsorted lists of all layers
// and then the depth-sorted ones. The draw lists hold raw pointers into the layers' vectors, so
// they last only until those vectors change. layerIds and layers run in parallel by index and keep
// their entries from frame to frame.
DebugDrawContext defaultDebugDrawContext;
DebugDrawContext* currentDebugDrawContext = &defaultDebugDrawContext;

namespace {

// The stride of a kind: submit reads this many positions and sortLayer steps through a list by it.
constexpr uint32_t verticesPer(int kind) {
    return kind == 0 ? 3u : kind == 1 ? 2u : 1u;
}

// Grows as the context's arrays do: to max(8, capacity x 1.5) when full.
template <typename T> void append(std::vector<T>& v, const T& value) {
    if (v.size() == v.capacity()) {
        // An empty vector asks for 8, then 12, 18 and 27. The minimum also covers capacities 0 and
        // 1, where the factor alone gives no growth. `value` must not lie inside `v`, since the
        // reserve may free it before it is copied.
        v.reserve(std::max<size_t>(8, v.capacity() + v.capacity() / 2));
    }
    v.push_back(value);
}

} // namespace

DebugDrawContext::Input::Input() {
    for (float4& p : planes) {
        // An infinite w marks a plane as unset; newFrame leaves such planes out of planesInUse.
        p = {0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()};
    }
}

DebugDrawContext::DebugDrawContext() {
    // Each stack starts with one entry because submit reads back() without testing for empty. The
    // 0 in depthSorts makes unsorted drawing the default.
    colors.push_back(0xFFFFFFFF);
    alphas.push_back(1.0f);
    sizes.push_back(1.0f);
    depthSorts.push_back(0);
    transforms.push_back(float4x4::identity());
    idSeeds.push_back(0x811C9DC5);
    hotDepth = FLT_MAX;
    // Creates the first layer, so currentLayer is a valid index before a caller pushes one.
    pushLayerId(0);
}

// An id seen before gets its old layer back: pushing 0, 5, 0 selects the indices 0, 1, 0. The
// first push of an id therefore fixes its place in the draw order.
void DebugDrawContext::pushLayerId(int32_t layerId) {
    const auto found = std::find(layerIds.begin(), layerIds.end(), layerId);
    if (found == layerIds.end()) {
        layerIds.push_back(layerId);
        layers.emplace_back();
        currentLayer = static_cast<uint32_t>(layerIds.size() - 1);
    } else {
        currentLayer = static_cast<uint32_t>(found - layerIds.begin());
    }
    layerStack.push_back(layerId);
}

void DebugDrawContext::popLayerId() {
    popKeepingOne(layerStack);
    // The stack holds ids, not indices, so the index is looked up again. The search succeeds
    // because pushLayerId registers each id it stacks.
    const auto found = std::find(layerIds.begin(), layerIds.end(), layerStack.back());
    currentLayer = static_cast<uint32_t>(found - layerIds.begin());
}

// `positions` must hold as many points as the kind needs. Size and colour are copied into each
// vertex, so later style changes do not touch it.
void DebugDrawContext::submit(DebugPrimitive type, const float3* positions) {
    const int kind = static_cast<int>(type);
    if (kind < 0 || kind >= primitiveKinds || positions == nullptr) {
        return;
    }
    Layer& layer = layers[currentLayer];
    std::vector<DebugDrawVertex>& list = depthSorts.back() != 0 ? layer.sortedLists[kind] : layer.unsorted[kind];
    for (uint32_t i = 0; i < verticesPer(kind); i++) {
        append(list, DebugDrawVertex{positions[i].x, positions[i].y, positions[i].z, sizes.back(), colors.back()});
    }
}

void DebugDrawContext::resetGizmoHot() {
    hotId = 0;
    activeId = 0;
    hotDepth = FLT_MAX;
}

void DebugDrawContext::newFrame() {
    primitiveOpen = false;
    for (Layer& layer : layers) {
        for (int k = 0; k < primitiveKinds; k++) {
            layer.unsorted[k].clear();
            layer.sortedLists[k].clear();
        }
        layer.text.clear();
    }
    drawLists.clear();
    textDrawLists.clear();
    textBuffer.clear();
    sorted = false;
    frameEnded = false;

    viewOrigin = input.viewOrigin;
    const float3 d = input.viewDirection;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero direction has no unit vector: it stays zero instead of turning into NaNs.
    viewDirection = length > 0.0f ? float3{d.x / length, d.y / length, d.z / length} : float3{};

    // The old state must be saved before the new one overwrites it, or no key would ever count as
    // just pressed.
    std::copy(std::begin(keysDown), std::end(keysDown), std::begin(keysDownPrevious));
    std::copy(std::begin(input.keysDown), std::end(input.keysDown), std::begin(keysDown));

    planesInUse.clear();
    for (int i = input.skipFirstPlane ? 1 : 0; i < planeCount; i++) {
        if (!std::isinf(input.planes[i].w)) {
            planesInUse.push_back(input.planes[i]);
        }
    }

    const auto pressed = [this](int k) { return keysDown[k] != 0 && keysDownPrevious[k] == 0; };
    int newMode = -1;
    // When several mode keys go down in one frame, key 4 wins over 2, and 2 over 3.
    if (pressed(4)) {
        newMode = 0;
    } else if (pressed(2)) {
        newMode = 1;
    } else if (pressed(3)) {
        newMode = 2;
    }
    if (newMode >= 0) {
        gizmoMode = newMode;
        resetGizmoHot();
    }
    if (pressed(1)) {
        gizmoLocal = !gizmoLocal;
        resetGizmoHot();
    }
}

void DebugDrawContext::endFrame() {
    frameEnded = true;
    for (size_t l = 0; l < layers.size(); l++) {
        for (int k = 0; k < primitiveKinds; k++) {
            const std::vector<DebugDrawVertex>& list = layers[l].unsorted[k];
            if (!list.empty()) {
                append(drawLists, DebugDrawList{layerIds[l], k, list.data(), static_cast<uint32_t>(list.size())});
            }
        }
    }
    // If the sort already ran this frame, its lists are in drawLists; a second run would add them
    // twice.
    if (!sorted) {
        sortPrimitives();
    }
    for (size_t l = 0; l < layers.size(); l++) {
        const std::vector<DebugDrawTextEntry>& text = layers[l].text;
        if (!text.empty()) {
            append(textDrawLists,
                   DebugDrawTextList{layerIds[l], text.data(), static_cast<uint32_t>(text.size()), textBuffer.data()});
        }
    }
}

// Sorts each kind from far to near on its own, then merges the kinds into one back-to-front
// sequence of draw lists.
void DebugDrawContext::sortLayer(Layer& layer, int32_t layerId) {
    struct Primitive {
        float key;
        uint32_t first; // vertex index
    };
    std::vector<Primitive> order[primitiveKinds];
    for (int k = 0; k < primitiveKinds; k++) {
        std::vector<DebugDrawVertex>& list = layer.sortedLists[k];
        if (list.empty()) {
            continue;
        }
        const uint32_t n = verticesPer(k);
        for (uint32_t v = 0; v + n <= list.size(); v += n) {
            float sum = 0.0f;
            for (uint32_t i = 0; i < n; i++) {
                const float dx = list[v + i].x - viewOrigin.x;
                const float dy = list[v + i].y - viewOrigin.y;
                const float dz = list[v + i].z - viewOrigin.z;
                sum += dx * dx + dy * dy + dz * dz;
            }
            // The mean of the squared distances makes kinds with different vertex counts
            // comparable: a line with ends at distances 1 and 3 gets (1 + 9) / 2 = 5 and is drawn
            // before a point at distance 2, which gets 4.
            order[k].push_back({sum / static_cast<float>(n), v});
        }
        std::sort(order[k].begin(), order[k].end(),
                  [](const Primitive& a, const Primitive& b) { return a.key > b.key; });
        std::vector<DebugDrawVertex> rebuilt;
        rebuilt.reserve(list.size());
        for (Primitive& p : order[k]) {
            const uint32_t from = p.first;
            // From here `first` is the primitive's place in the rebuilt list, which the merge uses
            // for its pointers.
            p.first = static_cast<uint32_t>(rebuilt.size());
            rebuilt.insert(rebuilt.end(), list.begin() + from, list.begin() + from + n);
        }
        list = std::move(rebuilt);
    }

    size_t heads[primitiveKinds] = {};
    int last = 0;
    bool haveLast = false;
    for (;;) {
        int best = -1;
        // The search starts at the kind drawn last and a later kind must be strictly farther, so
        // ties stay with that kind and lengthen its run.
        for (int step = 0; step < primitiveKinds; step++) {
            const int k = (last + step) % primitiveKinds;
            if (heads[k] < order[k].size() && (best < 0 || order[k][heads[k]].key > order[best][heads[best]].key)) {
                best = k;
            }
        }
        if (best < 0) {
            break;
        }
        const Primitive& p = order[best][heads[best]++];
        const uint32_t n = verticesPer(best);
        DebugDrawList* tail = drawLists.empty() ? nullptr : &drawLists.back();
        // Neighbours of one kind lie side by side in the rebuilt list, so raising the count is
        // enough. haveLast keeps the first primitive from extending an unsorted list of the same
        // layer and kind, whose vertices lie in another vector.
        if (haveLast && tail != nullptr && tail->layerId == layerId && tail->primitiveType == best && last == best) {
            tail->vertexCount += n;
        } else {
            append(drawLists, DebugDrawList{layerId, best, layer.sortedLists[best].data() + p.first, n});
        }
        last = best;
        haveLast = true;
    }
}

void DebugDrawContext::sortPrimitives() {
    for (size_t l = 0; l < layers.size(); l++) {
        sortLayer(layers[l], layerIds[l]);
    }
    sorted = true;
}

} // namespace Prism

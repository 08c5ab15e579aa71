// A small immediate-mode 3D debug-drawing context. Between newFrame and endFrame code emits
// points, lines and triangles into per-layer lists under a stack of drawing state; endFrame turns
// the lists into draw lists, the primitives that asked for depth sorting merged back to front.
// One process-wide context exists; the inspector steps it once per GUI frame. Not thread-safe:
// the inspector calls it on the display-list thread inside its frame lock.
#pragma once

#include "prism/math_types.h"

#include <cstdint>
#include <vector>

namespace Prism {

struct DebugDrawVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float w = 0.0f;     // the primitive's size
    uint32_t color = 0; // packed RGBA8
};

static_assert(sizeof(DebugDrawVertex) == 20);

enum class DebugPrimitive : int32_t { Triangles = 0, Lines = 1, Points = 2 };

struct DebugDrawList {
    int32_t layerId = 0;
    int32_t primitiveType = 0; // DebugPrimitive
    const DebugDrawVertex* first = nullptr;
    uint32_t vertexCount = 0;
};

struct DebugDrawTextEntry {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t color = 0;
    uint32_t offset = 0; // into the text buffer
    uint32_t length = 0;
};

struct DebugDrawTextList {
    int32_t layerId = 0;
    const DebugDrawTextEntry* first = nullptr;
    uint32_t entryCount = 0;
    const char* text = nullptr;
};

class DebugDrawContext {
public:
    static constexpr int primitiveKinds = 3; // triangles, lines, points
    static constexpr int keyCount = 5;
    static constexpr int planeCount = 6;

    // What the application hands the context; read at newFrame.
    struct Input {
        float3 viewOrigin;
        float3 viewDirection;
        uint8_t keysDown[keyCount] = {}; // k0 to k4
        float4 planes[planeCount];       // a plane whose w is plus or minus infinity is off
        bool skipFirstPlane = false;

        Input();
    };

    DebugDrawContext();
    ~DebugDrawContext() = default;
    DebugDrawContext(const DebugDrawContext&) = delete;
    DebugDrawContext& operator=(const DebugDrawContext&) = delete;

    // Registers the layer on first use (its lists start empty) and makes it current.
    void pushLayerId(int32_t layerId);
    // Back to the layer below; the initial layer 0 stays.
    void popLayerId();
    void pushColor(uint32_t color) { colors.push_back(color); }
    void popColor() { popKeepingOne(colors); }
    void pushSize(float size) { sizes.push_back(size); }
    void popSize() { popKeepingOne(sizes); }
    // While on, primitives go into the layer's sorted lists.
    void pushDepthSort(bool enabled) { depthSorts.push_back(enabled ? 1 : 0); }
    void popDepthSort() { popKeepingOne(depthSorts); }

    // Submits one primitive (3, 2 or 1 positions) in the current colour and size, into the
    // current layer's sorted or unsorted list. Used by tests; nothing in the renderer draws yet.
    void submit(DebugPrimitive type, const float3* positions);

    void newFrame();
    void endFrame();
    // The depth sort of every layer's sorted lists into draw lists, farthest first.
    void sortPrimitives();

    Input input;
    float3 viewOrigin;
    float3 viewDirection; // unit length, or zero when the application gave a zero direction
    uint8_t keysDown[keyCount] = {};
    uint8_t keysDownPrevious[keyCount] = {};
    std::vector<float4> planesInUse;

    int32_t gizmoMode = 0; // 0, 1 or 2
    bool gizmoLocal = false;
    uint32_t hotId = 0;
    uint32_t activeId = 0;
    float hotDepth = 0.0f;

    bool sorted = false;
    bool frameEnded = false;
    std::vector<int32_t> layerIds; // in first-use order
    uint32_t currentLayer = 0;     // index into layerIds
    std::vector<DebugDrawList> drawLists;
    std::vector<DebugDrawTextList> textDrawLists;

private:
    struct Layer {
        std::vector<DebugDrawVertex> unsorted[primitiveKinds];
        std::vector<DebugDrawVertex> sortedLists[primitiveKinds];
        std::vector<DebugDrawTextEntry> text;
    };

    template <typename T> static void popKeepingOne(std::vector<T>& stack) {
        if (stack.size() > 1) {
            stack.pop_back();
        }
    }
    void resetGizmoHot();
    void sortLayer(Layer& layer, int32_t layerId);

    std::vector<uint32_t> colors;
    std::vector<float> alphas;
    std::vector<float> sizes;
    std::vector<uint8_t> depthSorts;
    std::vector<float4x4> transforms;
    std::vector<uint32_t> idSeeds;
    std::vector<int32_t> layerStack;
    std::vector<Layer> layers; // parallel to layerIds
    std::vector<char> textBuffer;
    bool primitiveOpen = false;
};

// The process-wide context and the one the inspector steps.
extern DebugDrawContext defaultDebugDrawContext;
extern DebugDrawContext* currentDebugDrawContext;

} // namespace Prism

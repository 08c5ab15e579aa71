// The VI renderer: the last drawing step of a presented frame. Scales the picture that the VI
// registers show to fill the window with its aspect kept, crops the console picture's edges with
// the scissor, applies the VI gamma and filters it one of three ways, in one full-screen
// triangle. The same viewport and scissor arithmetic is offered on its own for the inspector.
#pragma once

#include "facet/render_interface.h"
#include "prism/gpu/vi.h"
#include "prism/math_types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace Prism {

class ShaderLibrary;
struct ShaderRecord;
struct VideoInterfaceDescriptorSet;

enum class VIFiltering : int32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };

// The push constants of the VI pixel shaders (block `VideoInterfaceCB`).
struct VIPushConstants {
    float2 videoResolution;   // VI framebuffer size in output texels
    float2 textureResolution; // source texture size in texels
    float gamma = 1.0f;
};

static_assert(sizeof(VIPushConstants) == 20);

// Everything the blit derives from its inputs, before any GPU call.
struct VIBlitGeometry {
    float2 videoSize;  // V: the picture size the fit works on
    float2 scaledSize; // S = V x resolution scale / downsample
    float fit = 0.0f;  // k: window pixels per scaled texel
    facet::RenderViewport viewport;
    facet::RenderRect scissor;
    VIPushConstants constants;
};

// Counts VI blits and writes a line on every 120th one, starting with the first.
struct VIBlitTrace {
    bool enabled = false;
    uint32_t count = 0;

    // Counts one blit; writes its line to `out` when due.
    void record(std::FILE* out, VI::Size fbSize, const VIPushConstants& constants);
};

class VIRenderer {
public:
    struct BlitParams {
        facet::RenderDevice* device = nullptr;             // creates the descriptor sets
        facet::RenderCommandList* commandList = nullptr;   // recording, framebuffer set, texture shader-readable
        facet::RenderTexture* texture = nullptr;           // source colour image
        const facet::RenderSwapChain* swapChain = nullptr; // only its size is read
        const ShaderLibrary* shaderLibrary = nullptr;
        float2 resolutionScale{1.0f, 1.0f};
        uint32_t downsampleMultiplier = 1; // 0 counts as 1
        uint32_t textureWidth = 0;
        uint32_t textureHeight = 0;
        int32_t filtering = 1; // VIFiltering; other values act as Linear
        const VI* vi = nullptr;
        bool removeBlackBorders = true;
    };

    // `framesInFlight` (at least 1) is the number of presents whose GPU work may still be running
    // when the next render is recorded: each of them keeps its own descriptor set, so a set is
    // rewritten or replaced only `framesInFlight` renders after its last use.
    explicit VIRenderer(uint32_t framesInFlight = 2);
    ~VIRenderer();
    VIRenderer(const VIRenderer&) = delete;
    VIRenderer& operator=(const VIRenderer&) = delete;

    // Records the VI draw into p's command list; present thread only. Returns false, recording
    // nothing, when an input is missing, the library lacks the pipeline, or the picture or the
    // window has no area (a VI of size 0 with "Remove Black Borders" on).
    bool render(const BlitParams& p);

    // The viewport and scissor of `render` for this swap chain's size; false (outputs untouched)
    // when there is nothing to draw. Reads only its arguments and the process crop; any thread.
    static bool computeViewportAndScissor(const facet::RenderSwapChain* swapChain, const VI& vi, float2 resolutionScale,
                                          uint32_t downsampleMultiplier, bool removeBlackBorders,
                                          facet::RenderViewport& viewport, facet::RenderRect& scissor);
    // The whole arithmetic for a window of width x height and an explicit crop rectangle.
    static bool computeGeometry(uint32_t width, uint32_t height, const VI& vi, const VI::Rect& crop,
                                float2 resolutionScale, uint32_t downsampleMultiplier, bool removeBlackBorders,
                                VIBlitGeometry& out);

    // How many descriptor sets were built so far.
    uint32_t descriptorSetBuilds() const { return builds; }

private:
    struct Slot {
        std::unique_ptr<VideoInterfaceDescriptorSet> set;
        const facet::RenderSampler* sampler = nullptr; // not owned
    };

    std::vector<Slot> slots;
    uint32_t nextSlot = 0;
    uint32_t builds = 0;
};

} // namespace Prism

// A render target: the GPU image of one colour or depth framebuffer of the game, at the output
// resolution, that only ever grows. Every operation records on the command list of the worker
// it is given; nothing is submitted here. One thread at a time.
#pragma once

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/multisampling.h"

#include "facet/render_interface.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Prism {

class RenderWorker;
class ShaderLibrary;
struct PooledTexture;

class RenderTarget {
public:
    enum Usage : uint32_t { Color = 1, Depth = 2 };

    RenderTarget(uint32_t addressForName, uint32_t usage, const Multisampling& multisampling, bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    void releaseTextures();
    // Grows the target to cover (width, height); true when it was recreated. Contents are lost.
    bool resize(RenderWorker* worker, uint32_t width, uint32_t height);
    void setupColor(RenderWorker* worker, uint32_t width, uint32_t height);
    void setupDepth(RenderWorker* worker, uint32_t width, uint32_t height);
    void setupDummy(RenderWorker* worker);
    // Writes this colour target from a depth source or this depth target from a colour source;
    // any other pairing records nothing.
    void copyFromTarget(RenderWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, const ShaderLibrary* shaderLibrary);
    void copyFromRAMTexture(RenderWorker* worker, PooledTexture* pooled, uint32_t width, uint32_t height,
                            uint32_t rowStart, const ShaderLibrary* shaderLibrary);
    void resolveFromTarget(RenderWorker* worker, RenderTarget* source, const ShaderLibrary* shaderLibrary);
    void drawTextureResolve(RenderWorker* worker, facet::RenderDescriptorSet* descriptorSet, uint32_t x, uint32_t y,
                            uint32_t width, uint32_t height, const ShaderLibrary* shaderLibrary);
    void clearColorTarget(RenderWorker* worker);
    void clearDepthTarget(RenderWorker* worker);
    void markForResolve() { resolveDirty = true; }
    void resolveTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    void downsampleTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    facet::RenderTexture* getResolvedTexture() const;
    facet::RenderTextureView* getResolvedTextureView() const;
    bool isEmpty() const { return texture == nullptr; }

    static facet::RenderFormat colorBufferFormat(bool usesHDR);
    static facet::RenderFormat depthBufferFormat() { return facet::RenderFormat::D32_FLOAT; }

    std::unique_ptr<facet::RenderTexture> texture;
    std::unique_ptr<facet::RenderTexture> resolvedTexture; // only with 2 or more samples
    std::unique_ptr<facet::RenderTextureView> textureView;
    std::unique_ptr<facet::RenderTextureView> resolvedTextureView;
    std::unique_ptr<facet::RenderTexture> downsampledTexture;
    uint32_t downsampledMultiplier = 0;                 // multiplier `downsampledTexture` was made for; 0 none
    std::unique_ptr<facet::RenderTexture> dummyTexture; // colour attachment of a depth target
    std::unique_ptr<facet::RenderFramebuffer> framebuffer;
    std::unique_ptr<facet::RenderFramebuffer> resolvedFramebuffer;
    Multisampling multisampling;
    facet::RenderFormat format = facet::RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTargetCopyDescriptorSet> targetCopyDescriptorSet; // over `texture`
    std::unique_ptr<TextureCopyDescriptorSet> resolvedCopyDescriptorSet;    // over the resolved texture
    std::unique_ptr<TextureCopyDescriptorSet> textureCopyDescriptorSet;     // over `texture`, for resolves
    std::unique_ptr<BoxFilterDescriptorSet> boxFilterDescriptorSet;
    std::unique_ptr<TextureToRDRAMInputDescriptorSet> textureToRDRAMDescriptorSet;
    uint32_t addressForName;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t generation = 0; // incremented each time `texture` is created anew
    uint32_t usage;
    std::array<float, 4> resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t downsampleMultiplier = 1;
    uint32_t horizontalMisalignment = 0;
    uint32_t downsampleMisalignment = 0;
    bool resolveDirty = false;
    bool usesHDR;

private:
    void ensureFramebuffer(RenderWorker* worker);
    void createTexture(RenderWorker* worker, uint32_t width, uint32_t height, bool depth);
};

struct ScaledSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t misalignment = 0;
    // The intermediate values, kept for the callers that need them.
    int64_t widthAtVerticalScale = 0; // a
    int64_t halfDifference = 0;       // d
    int64_t verticalStep = 0;         // s
};

// The largest side of a render target, whatever the device allows.
constexpr uint32_t MaxTargetSize = 16384;

// `resolutionScale` made smaller, the same on both axes, so that a framebuffer of (width, height)
// game pixels fits a target side of `limit` (0: MaxTargetSize; never above it). Unchanged when
// it fits.
std::array<float, 4> limitScale(uint32_t width, uint32_t height, const std::array<float, 4>& resolutionScale,
                                uint64_t limit);
// The target size for a framebuffer of (width, height) game pixels at `resolutionScale`.
ScaledSize computeScaledSize(uint32_t width, uint32_t height, const std::array<float, 4>& resolutionScale);
// `resolutionScale` with its horizontal scale changed so that the scaled width is even.
std::array<float, 4> evenWidthScale(uint32_t width, const std::array<float, 4>& resolutionScale);

} // namespace Prism

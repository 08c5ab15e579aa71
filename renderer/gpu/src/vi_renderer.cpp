// The VI blit: fit, crop, gamma and filter of the presented picture.
#include "prism/gpu/vi_renderer.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/shader_library.h"
#include "switches.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace Prism {

namespace {

bool traceEnabledOnce() {
    static std::once_flag once;
    static bool enabled = false;
    std::call_once(once, [] { enabled = platform::switch_set(GpuSwitches::trace); });
    return enabled;
}

// Touched only by the present thread.
VIBlitTrace& processTrace() {
    static VIBlitTrace trace;
    return trace;
}

bool positiveFinite(float v) {
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

// Counts every call while enabled but prints one in 120, starting with the first, so the printed
// numbers run 1, 121, 241.
void VIBlitTrace::record(std::FILE* out, VI::Size fbSize, const VIPushConstants& c) {
    if (!enabled) {
        return;
    }
    const uint32_t before = count++;
    if (before % 120 == 0 && out != nullptr) {
        std::fprintf(out, "[jtn][viblit#%d] vi.fbSize=%ux%u videoRes=(%.0f,%.0f) texRes=(%.0f,%.0f) gamma=%d\n",
                     static_cast<int>(count), fbSize.width, fbSize.height, c.videoResolution.x, c.videoResolution.y,
                     c.textureResolution.x, c.textureResolution.y, static_cast<int>(c.gamma));
    }
}

// At least one slot is needed, since render() indexes the slots and takes a remainder by their
// number.
VIRenderer::VIRenderer(uint32_t framesInFlight) : slots(framesInFlight == 0 ? 1 : framesInFlight) {}

VIRenderer::~VIRenderer() = default;

// Fits the picture into a width x height target, centred and with its aspect ratio kept. V is the
// picture in unscaled units, S its size after scaling, and k the zoom from S to the target. For
// 1920 x 1080, V 320 x 240 and scale 4, S is 1280 x 960, k is 1.125, and the viewport starts at x
// 240 and is 1440 wide. `out` is written only on success.
bool VIRenderer::computeGeometry(uint32_t width, uint32_t height, const VI& vi, const VI::Rect& crop,
                                 float2 resolutionScale, uint32_t downsampleMultiplier, bool removeBlackBorders,
                                 VIBlitGeometry& out) {
    const float ds = static_cast<float>(downsampleMultiplier == 0 ? 1 : downsampleMultiplier);
    const VI::Size fb = vi.fbSize();
    float2 V{320.0f, 240.0f};
    // The height then follows the framebuffer and the width is set to 4:3 from it. An empty
    // framebuffer makes S zero, which the check below rejects; the fixed 320 x 240 does not depend
    // on the framebuffer.
    if (removeBlackBorders) {
        const float h = static_cast<float>(fb.height);
        V = {h * 1.3333334f, h};
    }
    const float2 S{V.x * resolutionScale.x / ds, V.y * resolutionScale.y / ds};
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    if (!positiveFinite(S.x) || !positiveFinite(S.y) || !positiveFinite(W) || !positiveFinite(H)) {
        return false;
    }
    const float2 G{S.x / V.x, S.y / V.y};
    // Picks the smaller of the two zooms, so the whole picture fits and the spare room is split
    // evenly between two opposite sides.
    const float k = (S.x / S.y < W / H) ? H / S.y : W / S.x;
    const auto mapX = [&](float x) { return (x * G.x - S.x / 2.0f) * k + W / 2.0f; };
    const auto mapY = [&](float y) { return (y * G.y - S.y / 2.0f) * k + H / 2.0f; };

    const VI::Rect view = vi.viewRectangle();
    const VI::Rect v{view.x * V.x, view.y * V.y, view.width * V.x, view.height * V.y};
    const VI::Rect c{crop.x * V.x, crop.y * V.y, crop.width * V.x, crop.height * V.y};
    VIBlitGeometry g;
    g.videoSize = V;
    g.scaledSize = S;
    g.fit = k;
    g.viewport.x = mapX(v.x);
    g.viewport.y = mapY(v.y);
    g.viewport.width = mapX(v.x + v.width) - g.viewport.x;
    g.viewport.height = mapY(v.y + v.height) - g.viewport.y;
    g.viewport.minDepth = 0.0f;
    g.viewport.maxDepth = 1.0f;
    // The crop goes into the scissor alone, so it hides the edges without changing the zoom. In
    // the example above, a crop of 8 on all sides moves the left edge from 240 to 276 and the
    // right edge from 1680 to 1644.
    g.scissor.left = static_cast<int32_t>(std::lroundf(mapX(c.x)));
    g.scissor.top = static_cast<int32_t>(std::lroundf(mapY(c.y)));
    g.scissor.right = static_cast<int32_t>(std::lroundf(mapX(c.x + c.width)));
    g.scissor.bottom = static_cast<int32_t>(std::lroundf(mapY(c.y + c.height)));
    // Uses the framebuffer's own size, not V. The texture resolution is left for render() to fill
    // in.
    g.constants.videoResolution = {static_cast<float>(fb.width) * resolutionScale.x / ds,
                                   static_cast<float>(fb.height) * resolutionScale.y / ds};
    g.constants.gamma = vi.gamma();
    out = g;
    return true;
}

// Goes through the same computeGeometry() and crop as render(), so both agree on where the picture
// lies. The two outputs keep their old values when it returns false.
bool VIRenderer::computeViewportAndScissor(const facet::RenderSwapChain* swapChain, const VI& vi,
                                           float2 resolutionScale, uint32_t downsampleMultiplier,
                                           bool removeBlackBorders, facet::RenderViewport& viewport,
                                           facet::RenderRect& scissor) {
    if (swapChain == nullptr) {
        return false;
    }
    VIBlitGeometry g;
    if (!computeGeometry(swapChain->getWidth(), swapChain->getHeight(), vi, vi.cropRectangle(), resolutionScale,
                         downsampleMultiplier, removeBlackBorders, g)) {
        return false;
    }
    viewport = g.viewport;
    scissor = g.scissor;
    return true;
}

// Every check that can fail comes before the first command, so a false result leaves the command
// list untouched. The caller must have the render target bound and the texture in the SHADER_READ
// layout, as neither is set up here.
bool VIRenderer::render(const BlitParams& p) {
    if (p.device == nullptr || p.commandList == nullptr || p.texture == nullptr || p.swapChain == nullptr ||
        p.shaderLibrary == nullptr || p.vi == nullptr || p.textureWidth == 0 || p.textureHeight == 0) {
        return false;
    }
    const ShaderLibrary& library = *p.shaderLibrary;
    // Linear is the default and also covers unknown filtering values. Pixel scaling changes only
    // the shader and keeps the linear sampler.
    const facet::RenderSampler* sampler = library.linearSamplers.borderBorder.get();
    const ShaderRecord* record = &library.videoInterfaceLinear;
    if (p.filtering == static_cast<int32_t>(VIFiltering::Nearest)) {
        sampler = library.nearestSamplers.borderBorder.get();
        record = &library.videoInterfaceNearest;
    } else if (p.filtering == static_cast<int32_t>(VIFiltering::AntiAliasedPixelScaling)) {
        record = &library.videoInterfacePixelScaling;
    }
    if (sampler == nullptr || record->isEmpty() || record->pipelineLayout == nullptr) {
        return false;
    }

    VIBlitGeometry g;
    if (!computeGeometry(p.swapChain->getWidth(), p.swapChain->getHeight(), *p.vi, p.vi->cropRectangle(),
                         p.resolutionScale, p.downsampleMultiplier, p.removeBlackBorders, g)) {
        return false;
    }
    g.constants.textureResolution = {static_cast<float>(p.textureWidth), static_cast<float>(p.textureHeight)};

    // The slot used `framesInFlight` renders ago: its GPU work has finished.
    Slot& slot = slots[nextSlot];
    // The sampler is fixed when a set is built, so a change of filtering may need a new set. Each
    // slot is replaced only when its turn comes, when the GPU no longer uses the old set.
    if (slot.set == nullptr || slot.sampler != sampler) {
        auto set = std::make_unique<VideoInterfaceDescriptorSet>(sampler, p.device);
        if (set->get() == nullptr) {
            return false;
        }
        // Stored only after the null check, so a failed build leaves the slot and nextSlot as they
        // were.
        slot.set = std::move(set);
        slot.sampler = sampler;
        builds++;
    }
    nextSlot = (nextSlot + 1) % static_cast<uint32_t>(slots.size());
    // The input is bound again on each render because the texture can differ from the one this
    // slot last held.
    slot.set->get()->setTexture(slot.set->gInput, p.texture, facet::RenderTextureLayout::SHADER_READ);

    facet::RenderCommandList* list = p.commandList;
    list->setViewports(&g.viewport, 1);
    list->setScissors(&g.scissor, 1);

    VIBlitTrace& trace = processTrace();
    // The trace is shared by all renderers in the process, so the flag is set from the cached
    // switch before each record.
    trace.enabled = traceEnabledOnce();
    trace.record(stderr, p.vi->fbSize(), g.constants);

    list->setPipeline(record->pipeline.get());
    list->setGraphicsPipelineLayout(record->pipelineLayout.get());
    list->setGraphicsDescriptorSet(slot.set->get(), 0);
    list->setGraphicsPushConstants(0, &g.constants, 0, sizeof(g.constants));
    // No vertex data is bound: the shader has to make the three corners of a single triangle from
    // the vertex index. The viewport places the result and the scissor trims it.
    list->setVertexBuffers(0, nullptr, 0, nullptr);
    list->drawInstanced(3, 1, 0, 0);
    return true;
}

} // namespace Prism

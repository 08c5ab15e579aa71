// Draw recording: one framebuffer pair's draw calls become instructions with their pipeline,
// scissor and screen transform. 3D viewports that span the screen stretch to a wider target; 2D
// elements keep their shape and follow the edge their extended origin names; edges snap to the
// integer resolution scale.
#include "prism/workload/framebuffer_renderer.h"

#include "prism/gpu/color_helpers.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "switches.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prism {

namespace {

// Origins below this value are positions in 1024ths of the framebuffer width: 0 is the left edge,
// 512 the middle, 1024 the right edge. This value means that an edge has no origin, and the centre
// calculations treat larger values the same way.
constexpr uint16_t noOrigin = 0x800;

// Process-wide totals shared by every renderer, hence atomic. Without tracing they move only when
// a pair has been fully recorded, so a read during recording misses that pair's draws.
std::atomic<int> nullPipelineCount{0};
std::atomic<int> uberFallbackCount{0};
std::atomic<int> drawTraceCount{0};

// The switch is read on the first call and kept in a static, so changing it later has no effect in
// the same process.
bool traceEnabled() {
    static const bool enabled = platform::switch_set(WorkloadSwitches::trace);
    return enabled;
}

// The horizontal centre an origin anchors to, in game pixels.
float originCentre(uint32_t fbWidth, uint16_t origin, float ext) {
    // ext blends from the middle of the framebuffer (0) to the origin itself (1). With a width of
    // 320 and origin 1024, ext 1 gives 320, ext 0 gives 160 and ext 0.5 gives 240. The product is
    // divided as an integer, so the origin lands on a whole game pixel before blending.
    if (origin < noOrigin) {
        return float(fbWidth * origin / 1024) * ext + float(fbWidth / 2) * (1.0f - ext);
    }
    return float(fbWidth) * 0.5f;
}

// roundf and lroundf (halves away from zero) without the library call, which the draw loop
// would make several times per draw. Below 2^23 the fraction x - trunc(x) is exact, so the
// comparison with one half is too; larger values are whole already.
inline float roundAway(float x) {
    // The comparison is negated so that NaN, which fails it, also leaves here and never reaches
    // the integer cast, which is undefined for it.
    if (!(std::fabs(x) < 8388608.0f)) {
        return x;
    }
    // The cast truncates toward zero, so the fraction carries the sign of x. For -2.5, t is -2 and
    // the fraction -0.5, which steps t to -3.
    float t = float(int32_t(x));
    const float fraction = x - t;
    if (fraction >= 0.5f) {
        t += 1.0f;
    } else if (fraction <= -0.5f) {
        t -= 1.0f;
    }
    // Restores the sign that the trip through an integer drops: -0.3 becomes -0.0, as roundf would
    // return.
    return std::copysign(t, x);
}

inline long roundAwayToLong(float x) {
    if (!(std::fabs(x) < 8388608.0f)) {
        return lroundf(x); // whole, or out of range: the library's answer
    }
    return long(roundAway(x));
}

// Compares the raw fixed-point edges, with equality counting as spanning. Only the horizontal
// extent matters; a thin strip across the whole scissor passes.
bool spansScissorWidth(const FixedRect& rect, const FixedRect& scissor) {
    return rect.ulx <= scissor.ulx && rect.lrx >= scissor.lrx;
}

} // namespace

int FramebufferRenderer::nullPipelines() {
    return nullPipelineCount.load();
}

int FramebufferRenderer::uberFallbacks() {
    return uberFallbackCount.load();
}

// Maps a rectangle in game coordinates to whole target pixels. Each vertical edge is scaled by
// rectScale about its own origin's centre, so the two edges can follow different sides of the
// screen; rows are only multiplied by the vertical scale.
std::array<int32_t, 4> FramebufferRenderer::targetRect(const FixedRect& rect, const float S[2], uint32_t fbWidth,
                                                       float rectScale, float ext, int32_t misalignment,
                                                       uint16_t leftOrigin, uint16_t rightOrigin) {
    if (rect.isNull()) {
        return {0, 0, 0, 0};
    }
    const int32_t h = static_cast<int32_t>(fbWidth / 2);
    auto centre = [&](uint16_t origin) -> float {
        if (origin >= noOrigin) {
            return float(h);
        }
        // Unlike originCentre, this rounds the blended centre to a whole game pixel.
        return float(roundAwayToLong(float(fbWidth * origin / 1024) * ext + (1.0f - ext) * float(h)));
    };
    const float cl = centre(leftOrigin);
    const float cr = centre(rightOrigin);
    // Left is floored and right is raised, so a fractional edge widens the result instead of
    // cutting off a column. With width 320, no origins, rectScale 0.75 and S[0] = 4, edges 0 and
    // 320 become 40 and 280 in game pixels, then 160 and 1120 in the target.
    int32_t left = int32_t(floorf(((float(rect.left(true)) - cl) * rectScale + cl) * S[0]));
    int32_t right = int32_t(ceilf(((float(rect.right(true)) - cr) * rectScale + cr) * S[0]));
    const int32_t top = int32_t(roundAwayToLong(float(rect.top(true)) * S[1]));
    const int32_t bottom = int32_t(roundAwayToLong(float(rect.bottom(true)) * S[1]));
    // Anchored edges snap to the integer vertical scale; a scale that rounds to 0 snaps to 1.
    int32_t snap = int32_t(roundAwayToLong(S[1]));
    // A zero here would make the remainders below divide by zero.
    if (snap == 0) {
        snap = 1;
    }
    // The remainder truncates toward zero, so with a snap of 3 an edge at 100 moves to 99 and one
    // at -5 moves to -3. The misalignment comes off after snapping, so the final edge need not be
    // a multiple of the snap.
    if (leftOrigin < noOrigin) {
        left = left - (left % snap) - misalignment;
    }
    if (rightOrigin < noOrigin) {
        right = right - (right % snap) - misalignment;
    }
    return {left, top, right, bottom};
}

// Appends one framebuffer pair to the shared instructions and renderIndices lists and notes in the
// pair's run which instructions belong to it. Views, pipelines and descriptors are set up first,
// then the draws are walked in order, because the depth-test state carries from one draw to the
// next.
void FramebufferRenderer::recordFramebuffer(const RecordParams& p) {
    // Pair set-up.
    pairCount += 1;
    // The list only grows here, so a slot used before keeps its buffer and descriptor sets.
    // Growing can move the elements, which is why the reference below is taken afterwards and must
    // not be held across calls.
    if (pairData.size() < pairCount) {
        pairData.resize(pairCount);
    }
    PairData& d = pairData[pairCount - 1];
    // Runs on a slot's first use, and again on later uses for as long as buffer creation returns
    // null.
    if (d.fbParamsBuffer == nullptr) {
        facet::RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = facet::RenderHeapType::UPLOAD;
        desc.flags = facet::RenderBufferFlag::CONSTANT;
        d.fbParamsBuffer = device->createBuffer(desc);
        d.depthSet = std::make_unique<RasterFramebufferDescriptorSet>(device);
        d.noDepthSet = std::make_unique<RasterFramebufferDescriptorSet>(device);
    }
    const float* S = p.resolutionScale;
    const float fbW = float(p.fbWidth);
    if (d.fbParamsBuffer != nullptr) {
        if (void* mapped = d.fbParamsBuffer->map()) {
            // The target size is divided by the scale to give it in game pixels. These five floats
            // fill 20 bytes, the size bound to FbParams below; the two must change together.
            const float params[5] = {float(p.targetWidth) / S[0], float(p.targetHeight) / S[1], S[0], S[1],
                                     p.horizontalMisalignment};
            std::memcpy(mapped, params, sizeof(params));
            d.fbParamsBuffer->unmap();
        }
    }
    FramebufferStorage* storage = p.storage;
    RenderTarget* colorTarget = storage != nullptr ? storage->colorTarget : nullptr;
    RenderTarget* depthTarget = storage != nullptr ? storage->depthTarget : nullptr;
    // The dummies are the starting choice so that the colour binding is filled even without a
    // colour target or before it has a resolved texture.
    const facet::RenderTexture* colorTexture = dummyColorTexture.get();
    const facet::RenderTextureView* colorView = dummyColorView.get();
    if (colorTarget != nullptr && colorTarget->getResolvedTexture() != nullptr) {
        colorTexture = colorTarget->getResolvedTexture();
        colorView = colorTarget->getResolvedTextureView();
    }
    for (RasterFramebufferDescriptorSet* set : {d.depthSet.get(), d.noDepthSet.get()}) {
        if (set == nullptr || set->get() == nullptr) {
            continue;
        }
        set->get()->setBuffer(set->FbParams, d.fbParamsBuffer.get(), 20);
        set->get()->setTexture(set->texture1, colorTexture, facet::RenderTextureLayout::SHADER_READ, colorView);
        // Both sets share parameters and colour, but only depthSet can expose the real depth
        // texture. noDepthSet gets the dummy in every case.
        const bool withDepth = set == d.depthSet.get() && depthTarget != nullptr && depthTarget->texture != nullptr;
        set->get()->setTexture(set->gBackgroundDepth, withDepth ? depthTarget->texture.get() : dummyDepthTexture.get(),
                               facet::RenderTextureLayout::DEPTH_READ,
                               withDepth ? depthTarget->textureView.get() : dummyDepthView.get());
    }
    uberPipelineLayout = p.pipelines->pipelineLayout();
    for (uint32_t i = 0; i < 3; i++) {
        postBlendPipelines[i] = p.pipelines->postBlendPipeline(i);
    }

    // Buffer views of this workload.
    const Workload& w = *p.workload;
    const DrawData& dd = w.drawData;
    WorkloadBuffers& b = *p.buffers;
    const uint32_t n = dd.vertexCount();
    // Raw positions hold four floats per vertex, so this is the raw vertex count. It also sizes
    // the texture coordinate and colour views, which must therefore describe the same number of
    // vertices.
    const uint32_t m = static_cast<uint32_t>(dd.triPosFloats.size() / 4);
    // Bytes per transformed vertex in the three raster buffers, in the same order as rasterBuffers
    // is indexed.
    const uint32_t strides[3] = {16, 8, 16};
    for (uint32_t i = 0; i < 3; i++) {
        transformedViews[i] = {{b.rasterBuffers[i].buffer.get(), 0}, n * strides[i]};
    }
    rawViews[0] = {{b.drawBuffers[DrawBufferPair::TriPosFloats].gpuBuffer.get(), 0}, m * 16};
    rawViews[1] = {{b.drawBuffers[DrawBufferPair::TriTcFloats].gpuBuffer.get(), 0}, m * 8};
    rawViews[2] = {{b.drawBuffers[DrawBufferPair::TriColFloats].gpuBuffer.get(), 0}, m * 16};
    faceIndexView = {{b.drawBuffers[DrawBufferPair::FaceIndices].gpuBuffer.get(), 0},
                     static_cast<uint32_t>((dd.faceIndices.size() * 4) & ~size_t(3)),
                     facet::RenderFormat::R32_UINT};
    const RasterBuffer& testZ = b.rasterBuffers[RasterBufferIndex::TestZIndices];
    testZBuffer = testZ.buffer.get();
    // The view covers the buffer's whole capacity, since the number of indices this pair needs is
    // only known once the draws below have been walked.
    testZIndexView = {{testZBuffer, 0}, static_cast<uint32_t>(testZ.capacity), facet::RenderFormat::R32_UINT};
    // The pair's run keeps its storage from the last frame.
    std::vector<uint32_t> run;
    if (!d.runs.empty()) {
        run = std::move(d.runs.front());
        run.clear();
    }
    // The old run has to be moved out before this, or its allocation would be freed along with the
    // list.
    d.runs.clear();
    d.runOrder.clear();
    d.storage = storage;

    // A pair index past the end still leaves the slot with valid bindings, but with no runs.
    if (p.pairIndex >= w.fbPairs.size()) {
        return;
    }
    const FramebufferPair& pair = w.fbPairs[p.pairIndex];

    // Frame geometry.
    const float O = p.extAspectPercentage;
    const float fbAspect = p.fbHeight != 0 ? fbW / float(p.fbHeight) : p.baseAspect;
    const int32_t scissorHeight = pair.scissorRect.height(false, true);
    // A scissor of zero height yields an aspect of 0, which fails the closeness test below and
    // leaves the rectangle scale at 1.
    const float scissorAspect =
        scissorHeight != 0 ? float(pair.scissorRect.width(false, true)) / float(scissorHeight) : 0.0f;
    // Shape correction applies only when the scissor's aspect is within 10% of the framebuffer's.
    // A 320x240 scissor on a 320x240 framebuffer with a 4:3 base and a 16:9 target gives 0.75; a
    // 320x200 scissor is 20% off and gives 1.
    const float aspectRectScale =
        std::fabs(scissorAspect / fbAspect - 1.0f) < 0.1f ? p.baseAspect / p.targetAspect : 1.0f;
    const float vw = S[0] * fbW;
    const float vh = float(p.targetHeight);
    d.viewport = {0.0f, 0.0f, vw, vh, 0.0f, 1.0f};
    // The viewport is two units wide in clip space, so 1/vw is half a pixel. The vertical term is
    // negative because clip space points up while rows count down.
    const float pixelOffset[2] = {1.0f / vw, -1.0f / vh};
    // M is the margin on each side when the image keeps its shape. With a width of 320, S[0] = 4
    // and S[1] = 3, vw is 1280, M is 640 - 480 = 160 and aspectScreenScale is 960 / 1280 = 0.75.
    const float M = vw / 2.0f - S[1] * fbW / 2.0f;
    const float aspectScreenScale = S[1] * fbW / vw;

    // Position in instructions of the open VertexTestZ, or -1 for none. It is an index rather than
    // a pointer because instructions grows while the test is open. Like runningTestZ it lives
    // outside the projection loop, so an open test carries over into the next projection.
    int64_t activeTestZ = -1;
    uint32_t runningTestZ = 0;
    // Counts draw calls across all projections against drawCallLimit, clears and depth-test
    // markers included. Calls in skipped projections are not counted.
    uint32_t processed = 0;
    // The process-wide counters take this pair's counts at the end, one update each, unless a
    // trace prints them as they go.
    const bool trace = traceEnabled();
    int nullPipelinesHere = 0;
    int uberFallbacksHere = 0;
    const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
    for (uint32_t j = 0; j < projectionCount && processed < p.drawCallLimit; j++) {
        const Projection& proj = pair.projections[j];
        if (proj.scissor.isNull()) {
            continue;
        }
        float rectScale = aspectRectScale;
        float sx = 1.0f;
        float ox = pixelOffset[0];
        float projMin[2] = {-1e30f, -1e30f};
        float projMax[2] = {1e30f, 1e30f};
        if (proj.isTransformed()) {
            const uint32_t v = uint32_t(proj.transformIndex);
            if (v >= dd.rspViewports.size()) {
                continue; // no viewport for this transform: nothing can be placed
            }
            const RSPViewport& vp = dd.rspViewports[v];
            // The fallback ratios place the viewport at translate plus and minus scale.
            const std::array<int16_t, 4> clip =
                v < dd.viewportClipRatios.size() ? dd.viewportClipRatios[v] : std::array<int16_t, 4>{1, 1, -1, -1};
            const uint16_t g = v < dd.viewportOrigins.size() ? dd.viewportOrigins[v] : noOrigin;
            // Multiplying by 4 converts to the quarter-pixel units of FixedRect. A translate and
            // scale of 160 with ratios 1 and -1 give edges 0 and 1280, that is 0 to 320 pixels.
            const int32_t x0 = int32_t(roundAwayToLong((vp.translate.x - clip[0] * vp.scale.x) * 4.0f));
            const int32_t y0 = int32_t(roundAwayToLong((vp.translate.y - clip[1] * vp.scale.y) * 4.0f));
            const int32_t x1 = int32_t(roundAwayToLong((vp.translate.x - clip[2] * vp.scale.x) * 4.0f));
            const int32_t y1 = int32_t(roundAwayToLong((vp.translate.y - clip[3] * vp.scale.y) * 4.0f));
            // The corners are sorted because a negative scale or unusual clip ratios can swap
            // them.
            const FixedRect vpRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
            const FixedRect inter = vpRect.intersection(proj.scissor);
            // The viewport is first cut to its projection's scissor, so it counts as full width
            // only if the visible part reaches both sides of the pair's scissor.
            const bool fullWidth =
                !inter.isEmpty() && inter.ulx <= pair.scissorRect.ulx && inter.lrx >= pair.scissorRect.lrx;
            const bool landscape = inter.width(true, true) > inter.height(true, true);
            // Only a full-width landscape view without an origin fills the wider target. Others
            // are narrowed by aspectScreenScale to keep their shape and, if they have an origin,
            // shifted toward it.
            if (g == noOrigin && fullWidth && landscape) {
                rectScale = 1.0f;
                sx = 1.0f;
            } else {
                sx = aspectScreenScale;
                if (g < noOrigin) {
                    // Shifts the narrowed view by up to one margin. With M = 160, vw = 1280 and O
                    // = 1, origin 1024 gives (320 - 160) / 640 = 0.25, so a view spanning -0.75 to
                    // 0.75 ends at 1.0, the right edge. Origin 0 gives -0.25, and O = 0 gives no
                    // shift.
                    ox = ((float(g) * M / 512.0f * O + M * (1.0f - O)) - M) / (vw / 2.0f) + pixelOffset[0];
                }
            }
            const float c = originCentre(p.fbWidth, g, O);
            float L = roundAway(((float(vpRect.left(true)) - c) * rectScale + c) * S[0]);
            float R = roundAway(((float(vpRect.right(true)) - c) * rectScale + c) * S[0]);
            if (g < noOrigin) {
                L -= fmodf(L, S[1]);
                R -= fmodf(R, S[1]);
            }
            const float T = roundAway(float(vpRect.top(true)) * S[1]);
            const float B = roundAway(float(vpRect.bottom(true)) * S[1]);
            // Snapping to a fractional scale can leave a fraction: with S[1] = 1.5, 101 becomes
            // 100.5. Rounding outward keeps the partly covered pixels inside the bounds.
            projMin[0] = floorf(L);
            projMin[1] = floorf(T);
            projMax[0] = ceilf(R);
            projMax[1] = ceilf(B);
        }

        for (uint32_t k = 0; k < proj.drawCalls.size() && processed < p.drawCallLimit; k++) {
            const DrawCall& call = proj.drawCalls[k];
            processed += 1;
            // Pushed for every call, clears and depth-test markers included, so that both lists
            // stay the same length.
            renderIndices.push_back({call.drawIndex, call.faceIndicesStart, call.tileIndex, call.tileCount, 0});
            // Built in place: instruction k pairs with render index k.
            run.push_back(static_cast<uint32_t>(instructions.size()));
            Instruction& ins = instructions.emplace_back();
            ins.renderParams = call.renderParams;
            const uint32_t cycleType = (call.omH >> 20) & 3;
            // The fill cycle is checked first, so such a call becomes a clear whatever its
            // vertexTestZ says.
            if (cycleType == 3) {
                ins.type = Clear;
                float4 value;
                // Without a colour target the fill is taken as a depth clear, and the low 16 bits
                // are converted to a depth value. Otherwise size 3 means a 32-bit colour, and
                // other sizes use the low 16 bits as a 16-bit colour.
                if (colorTarget == nullptr) {
                    value = {depthToFloat(uint16_t(call.fillColor & 0xFFFF)), 0.0f, 0.0f, 0.0f};
                } else if (pair.colorImage.siz == 3) {
                    value = rgba32ToFloat4(call.fillColor);
                } else {
                    value = rgba16ToFloat4(uint16_t(call.fillColor & 0xFFFF));
                }
                ins.clearValue[0] = value.x;
                ins.clearValue[1] = value.y;
                ins.clearValue[2] = value.z;
                ins.clearValue[3] = value.w;
                // A fill across the whole scissor is left at scale 1 so that it covers the widened
                // target. A narrower one is scaled like other 2D elements and stays lined up with
                // them.
                const bool spans = spansScissorWidth(call.rect, pair.scissorRect);
                const auto r = targetRect(call.rect, S, p.fbWidth, spans ? 1.0f : aspectRectScale, O,
                                          spans ? 0 : int32_t(p.horizontalMisalignment), call.rectLeftOrigin,
                                          call.rectRightOrigin);
                // A fill may reach past the image; only the image is cleared. An empty result
                // stays in the list (instruction k pairs with render index k) and records nothing.
                ins.clearRect[0] = std::clamp(r[0], 0, int32_t(p.targetWidth));
                ins.clearRect[1] = std::clamp(r[1], 0, int32_t(p.targetHeight));
                // The clamped left edge is the lower bound, so the width cannot go negative: edges
                // -20 and -5 both become 0. The left and top must be clamped first, which also
                // keeps each lower bound within its upper one.
                ins.clearRect[2] = std::clamp(r[2], ins.clearRect[0], int32_t(p.targetWidth));
                ins.clearRect[3] = std::clamp(r[3], ins.clearRect[1], int32_t(p.targetHeight));
            } else if (call.vertexTestZ == 1) {
                ins.type = VertexTestZ;
                // Source indices start three past the call's own first index, and the output
                // starts at the first free slot of this pair. The count begins at 0 and grows as
                // later transformed draws join the test. One start and one count describe them
                // all, so their indices must be consecutive.
                ins.testZ = {{S[0], S[1]}, call.vertexTestIndex, call.faceIndicesStart + 3, runningTestZ, 0};
                activeTestZ = int64_t(instructions.size() - 1);
            } else if (call.vertexTestZ == 2) {
                ins.type = EndTestZ;
                // runningTestZ is deliberately left as it is, so the next test writes after this
                // one's indices instead of over them.
                activeTestZ = -1;
            } else {
                // Pipeline: the specialised shader when it is built, else the ubershader.
                const facet::RenderPipeline* pipeline = nullptr;
                if (!p.ubershadersOnly) {
                    pipeline = p.pipelines->specializedPipeline(call.renderParams);
                }
                if (pipeline == nullptr) {
                    const RenderParams& rp = call.renderParams;
                    bool depthTest = false;
                    bool depthWrite = false;
                    // Cycle type 2 gets neither depth test nor depth write. In other types bit 5
                    // of omL enables the write and bit 4 the test, unless the two bits from bit 10
                    // hold 3, which turns the test off.
                    if (((rp.omH >> 20) & 3) != 2) {
                        depthWrite = (rp.omL >> 5) & 1;
                        depthTest = ((rp.omL >> 4) & 1) && ((rp.omL >> 10) & 3) != 3;
                    }
                    pipeline = p.pipelines->uberPipeline(depthTest, depthWrite, (rp.omL >> 8) & 1);
                    // Counts every draw given the ubershader, including those sent here by
                    // ubershadersOnly.
                    uberFallbacksHere++;
                }
                // The instruction is still recorded with a null pipeline, since dropping it would
                // break the pairing with renderIndices.
                if (pipeline == nullptr) {
                    nullPipelinesHere++;
                }
                if (trace) {
                    // The local counts are flushed before printing so that the trace shows current
                    // totals, then zeroed so that the update at the end does not add them twice.
                    nullPipelineCount += nullPipelinesHere;
                    uberFallbackCount += uberFallbacksHere;
                    nullPipelinesHere = uberFallbacksHere = 0;
                    const int t = drawTraceCount++;
                    if (t % 500 == 0) {
                        std::fprintf(stderr, "[jtn][drawcall#%d] nullPipelines=%d uberFallbacks=%d\n", t + 1,
                                     nullPipelineCount.load(), uberFallbackCount.load());
                    }
                }
                ins.pipeline = pipeline;
                ins.flags = activeTestZ >= 0 ? UseTestZIndices : 0;
                float scissorScale = rectScale;
                int32_t scissorMisalignment = 0;
                if (proj.isTransformed()) {
                    ins.type = IndexedTriangles;
                    // During a test the draw reads the test's output, so its start is an offset
                    // into that buffer rather than into the face indices.
                    ins.start = activeTestZ >= 0 ? runningTestZ : call.faceIndicesStart;
                    ins.screenScale[0] = sx;
                    ins.screenOffset[0] = ox;
                    ins.screenOffset[1] = pixelOffset[1];
                } else if (proj.type == Projection::Rectangle) {
                    ins.type = Rectangles;
                    ins.start = call.rawVertexStart;
                    bool tileCopy = false;
                    for (uint32_t t = 0; t < call.tileCount; t++) {
                        const size_t ti = size_t(call.tileIndex) + t;
                        if (ti < dd.callTiles.size() && dd.callTiles[ti].tileCopyUsed) {
                            tileCopy = true;
                        }
                    }
                    // An edge with an origin rules this out, even when the rectangle covers the
                    // whole scissor.
                    const bool wide = call.rectLeftOrigin == noOrigin && call.rectRightOrigin == noOrigin &&
                                      spansScissorWidth(call.rect, pair.scissorRect);
                    const uint8_t override = call.rectExtension;
                    // An extension of 2 forces the aspect scale and 1 forbids it. Otherwise it
                    // applies unless the rectangle copies tiles or is wide; those keep scale 1 and
                    // take no misalignment.
                    const bool stretched = override == 2 || (!tileCopy && !wide && override != 1);
                    const float rs = stretched ? aspectRectScale : 1.0f;
                    const float mis = stretched ? p.horizontalMisalignment : 0.0f;
                    const float cL = originCentre(p.fbWidth, call.rectLeftOrigin, O);
                    const float cR = originCentre(p.fbWidth, call.rectRightOrigin, O);
                    float L = roundAway(((float(call.rect.left(true)) - cL) * rs + cL) * S[0]);
                    float R = roundAway(((float(call.rect.right(true)) - cR) * rs + cR) * S[0]);
                    if (call.rectLeftOrigin < noOrigin) {
                        L = L - fmodf(L, S[1]) - mis;
                    }
                    if (call.rectRightOrigin < noOrigin) {
                        R = R - fmodf(R, S[1]) - mis;
                    }
                    const float T = roundAway(float(call.rect.top(true)) * S[1]);
                    const float B = roundAway(float(call.rect.bottom(true)) * S[1]);
                    // The edges become a scale and a centre offset in clip space. With vw = 1280,
                    // S[0] = 4, rs = 0.75 and no origins, a rectangle from 0 to 160 has L = 160
                    // and R = 640. That gives a scale of 0.375 and, before the half-pixel term, an
                    // offset of (160 + 240 - 640) / 640 = -0.375, so it covers -0.75 to 0.
                    ins.screenScale[0] = (R - L) / vw;
                    ins.screenScale[1] = (B - T) / vh;
                    ins.screenOffset[0] = (L + (R - L) / 2.0f - vw / 2.0f) / (vw / 2.0f) + pixelOffset[0];
                    ins.screenOffset[1] = (vh / 2.0f - (T + (B - T) / 2.0f)) / (vh / 2.0f) + pixelOffset[1];
                    // The mask 0x30 covers the depth test and depth write bits, so noise goes only
                    // to rectangles that use neither.
                    if (p.postBlendNoise && ((call.renderParams.omH >> 6) & 3) == 2 &&
                        (call.renderParams.omL & 0x30) == 0) {
                        ins.flags |= PostBlendNoise;
                    }
                    if (p.postBlendNoise && p.postBlendNoiseNegative) {
                        ins.flags |= PostBlendNegativeOnly;
                    }
                    // The scissor takes the rectangle's own scale and misalignment; with different
                    // ones it would cut into the rectangle or miss its edges.
                    scissorScale = rs;
                    scissorMisalignment = int32_t(mis);
                } else {
                    ins.type = RawTriangles;
                    ins.start = call.rawVertexStart;
                    ins.screenScale[0] = sx;
                    ins.screenOffset[0] = ox;
                    ins.screenOffset[1] = pixelOffset[1];
                    scissorScale = aspectRectScale;
                }
                const auto sc = targetRect(call.scissor, S, p.fbWidth, scissorScale, O, scissorMisalignment,
                                           call.scissorLeftOrigin, call.scissorRightOrigin);
                std::memcpy(ins.scissor, sc.data(), sizeof(ins.scissor));
                if (proj.isTransformed()) {
                    // Cuts the scissor to the viewport's pixel bounds. The limits of 2e9 keep the
                    // value within int32_t, because converting an out-of-range float is undefined.
                    ins.scissor[0] = std::max(ins.scissor[0], int32_t(std::max(projMin[0], -2e9f)));
                    ins.scissor[1] = std::max(ins.scissor[1], int32_t(std::max(projMin[1], -2e9f)));
                    ins.scissor[2] = std::min(ins.scissor[2], int32_t(std::min(projMax[0], 2e9f)));
                    ins.scissor[3] = std::min(ins.scissor[3], int32_t(std::min(projMax[1], 2e9f)));
                }
                ins.faceCount = call.triangleCount;
                if (proj.isTransformed() && activeTestZ >= 0) {
                    // Runs after ins.start has been taken, so each draw starts where the previous
                    // one ended. Draws of 10 and 4 triangles start at 0 and 30 and leave the test
                    // with 42 indices.
                    instructions[size_t(activeTestZ)].testZ.indexCount += 3 * call.triangleCount;
                    runningTestZ += 3 * call.triangleCount;
                }
            }
        }
    }
    nullPipelineCount += nullPipelinesHere;
    uberFallbackCount += uberFallbacksHere;
    // A pair that recorded nothing gets no run at all, so runs and runOrder hold either one entry
    // or none.
    if (!run.empty()) {
        d.runs.push_back(std::move(run));
        d.runOrder.push_back(static_cast<uint32_t>(d.runs.size() - 1));
    }
}

} // namespace Prism

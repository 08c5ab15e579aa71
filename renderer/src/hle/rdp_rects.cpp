// Scissor, fill and texture rectangles and screen-space triangles: each becomes draw data of the
// current workload, with the framebuffer pair's rectangles and the tiles' texel bounds widened.
#include "prism/hle/rdp.h"

#include "prism/hle/state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Prism {

namespace {

// Turns scissors, rectangles and screen-space triangles into vertices, draw-call fields and
// touched areas of the current workload. Rectangle calls apply their mode rules and meet in
// drawRect(), which places, clips and appends two triangles; drawTriangle() appends ready-made
// vertices. Both draw paths settle the framebuffer pair first, then flush on changed state, then
// append, so that data lands in the right pair and call. The scissor in effect limits the recorded
// colour and depth areas.
bool traceEnabled() {
    // The switch is read on the first call and the answer kept, so later changes to it have no
    // effect.
    static const bool enabled = platform::switch_set(HleSwitches::trace);
    return enabled;
}

// Counts a traced call; true for calls 1, every + 1, 2 x every + 1, ...
bool traceTurn(int& counter, int every) {
    // The counter moves only while tracing is on.
    if (!traceEnabled()) {
        return false;
    }
    const int n = ++counter;
    return (n - 1) % every == 0;
}

int32_t saturate(int64_t v) {
    // Callers add in 64 bits and narrow here, so an overflowing sum sticks at the int32_t limit
    // instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t clampTo(int64_t v, int32_t lo, int32_t hi) {
    // The upper limit is tested first, so the result is defined even if lo exceeds hi, which
    // std::clamp does not allow.
    if (v > hi)
        return hi;
    if (v < lo)
        return lo;
    return static_cast<int32_t>(v);
}

// Room for `count` more floats at the end of `v`: one size check per draw, not per value.
float* appendFloats(std::vector<float>& v, size_t count) {
    const size_t at = v.size();
    // New elements are zero, which drawRect() relies on for its colours. The returned pointer is
    // good only until the same vector grows again.
    v.resize(at + count);
    return v.data() + at;
}

} // namespace

// --- Scissor ------------------------------------------------------------------------------------

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissorAligned(mode, ulx, uly, lrx, lry, scissorAlign);
}

void RDP::setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                            const ExtendedAlignment& a) {
    static int counter = 0;
    if (traceTurn(counter, 200)) {
        std::fprintf(stderr, "[jtn][scissor#%d] mode=%d (%d,%d)-(%d,%d)\n", counter, mode, ulx >> 2, uly >> 2, lrx >> 2,
                     lry >> 2);
    }
    // Offset and origin shift are added before clamping, so the limits apply to the final
    // position. The shift uses the colour image width of this moment; a later setColorImage() does
    // not move a stored scissor.
    const int64_t left = static_cast<int64_t>(ulx) + a.ulxOffset + (movedFromOrigin(0, a.leftOrigin));
    const int64_t right = static_cast<int64_t>(lrx) + a.lrxOffset + (movedFromOrigin(0, a.rightOrigin));
    FixedRect& s = scissorStack[scissorDepth - 1];
    s.ulx = clampTo(left, a.minX, a.maxX);
    s.uly = clampTo(static_cast<int64_t>(uly) + a.ulyOffset, a.minY, a.maxY);
    s.lrx = clampTo(right, a.minX, a.maxX);
    s.lry = clampTo(static_cast<int64_t>(lry) + a.lryOffset, a.minY, a.maxY);
    scissorModeStack[scissorDepth - 1] = mode;
    scissorLeftOrigins[scissorDepth - 1] = a.leftOrigin;
    scissorRightOrigins[scissorDepth - 1] = a.rightOrigin;
    mark(static_cast<uint32_t>(DrawAttribute::Scissor));
}

void RDP::pushScissor() {
    if (scissorDepth >= stackSize) {
        return;
    }
    // Rectangle, mode and both origins share scissorDepth, so all four are copied before it moves.
    scissorStack[scissorDepth] = scissorStack[scissorDepth - 1];
    scissorModeStack[scissorDepth] = scissorModeStack[scissorDepth - 1];
    scissorLeftOrigins[scissorDepth] = scissorLeftOrigins[scissorDepth - 1];
    scissorRightOrigins[scissorDepth] = scissorRightOrigins[scissorDepth - 1];
    scissorDepth++;
}

void RDP::popScissor() {
    if (scissorDepth > 1) {
        scissorDepth--;
        mark(static_cast<uint32_t>(DrawAttribute::Scissor));
    }
}

// --- Rectangles ---------------------------------------------------------------------------------

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    fillRectAligned(ulx, uly, lrx, lry, rectAlign);
}

void RDP::fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& a) {
    static int counter = 0;
    if (traceTurn(counter, 120)) {
        std::fprintf(stderr, "[jtn][fillrect#%d] (%d,%d)-(%d,%d) fillColor=0x%08X\n", counter, ulx >> 2, uly >> 2,
                     lrx >> 2, lry >> 2, currentFillColor());
    }
    // Equal corners pass, because in copy or fill mode the lower-right one still grows: 40 becomes
    // 43.
    if (lrx < ulx || lry < uly) {
        return;
    }
    if (copyOrFillMode()) {
        // Extends the edge to the last quarter of its pixel, so 1276 (pixel 319) becomes 1279.
        // drawRect() rounds the upper-left corner down to match.
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, a);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip) {
    texRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                         int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a) {
    static int counter = 0;
    if (traceTurn(counter, 200)) {
        const LoadTile& d = tiles[tile & 7];
        const float4& prim = currentPrimColor();
        const uint64_t cc = currentCombine();
        std::fprintf(stderr,
                     "[jtn][texrect#%d] (%d,%d)-(%d,%d) tilefmt=%d tilesiz=%d tlut=0x%X prim=(%.2f,%.2f,%.2f,%.2f) "
                     "cc=0x%08X%08X\n",
                     counter, ulx >> 2, uly >> 2, lrx >> 2, lry >> 2, d.fmt, d.siz, otherModeH & 0xC000u, prim.x,
                     prim.y, prim.z, prim.w, static_cast<uint32_t>(cc >> 32), static_cast<uint32_t>(cc));
    }
    DrawCall& call = state->drawCall;
    tile &= 7;
    // The triangle path shares these fields, so they are compared first and the texture is marked
    // only on a real change.
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != 1) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = 1;
        mark(static_cast<uint32_t>(DrawAttribute::Texture));
    }
    if (cycleType() == 2) {
        lrx |= 3;
        lry |= 3;
        // Copy mode handles four pixels per step, so its s step is four times larger. 4096 becomes
        // 1024, which is one texel per pixel.
        dsdx = static_cast<int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, a);
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                   bool flip, const ExtendedAlignment& a) {
    if (copyOrFillMode()) {
        // Rounding comes before the alignment offsets, so an offset may still place the edge on a
        // fraction of a pixel.
        ulx &= ~3;
        uly &= ~3;
    }
    ulx = saturate(static_cast<int64_t>(ulx) + a.ulxOffset);
    uly = saturate(static_cast<int64_t>(uly) + a.ulyOffset);
    lrx = saturate(static_cast<int64_t>(lrx) + a.lrxOffset);
    lry = saturate(static_cast<int64_t>(lry) + a.lryOffset);
    const FixedRect& scissor = currentScissor();
    // Snaps a lower-right edge that lies within four quarter pixels of the scissor's onto it: 1276
    // against 1280 becomes 1280. The rectangle must start before that edge. The origin shift is
    // not yet included here.
    if (state->enhancementConfig().fixRectLR && !scissor.isNull()) {
        if (ulx < scissor.lrx && std::llabs(static_cast<int64_t>(lrx) - scissor.lrx) < 5) {
            lrx = scissor.lrx;
        }
        if (uly < scissor.lry && std::llabs(static_cast<int64_t>(lry) - scissor.lry) < 5) {
            lry = scissor.lry;
        }
    }
    // Origins shift x only; y has none.
    const FixedRect rect(saturate(static_cast<int64_t>(movedFromOrigin(0, a.leftOrigin)) + ulx), uly,
                         saturate(static_cast<int64_t>(movedFromOrigin(0, a.rightOrigin)) + lrx), lry);
    if (rect.isEmpty()) {
        return;
    }
    // This may open a new pair, so it has to come before the pair is fetched below.
    checkFramebufferPair();
    state->flush();

    Workload& w = state->currentWorkload();
    FramebufferPair& pair = w.currentFramebufferPair();
    if (!pair.findLastProjection(0, Projection::Rectangle)) {
        pair.addProjection(0, Projection::Rectangle);
    }
    FixedRect clipped;
    const bool hasScissor = !scissor.isNull();
    if (hasScissor) {
        // The scissor counts towards the pair even if the rectangle lies wholly outside it; the
        // drawn areas grow by the visible part alone.
        pair.scissorRect.merge(scissor);
        clipped = scissor.intersection(rect);
        if (!clipped.isNull()) {
            pair.drawColorRect.merge(clipped);
            if (otherModeL & 0x20u) {
                pair.drawDepthRect.merge(clipped);
            }
        }
    }

    // Runs before the call's fields are overwritten, so a flush still sees the old ones. The state
    // is captured after the new fields are in place.
    const bool changed = state->flushIfChanged();
    DrawCall& call = state->drawCall;
    call.minWorldMatrix = 0;
    call.maxWorldMatrix = 0;
    call.rect = rect;
    call.rectDsdx = static_cast<uint16_t>(dsdx);
    call.rectDtdy = static_cast<uint16_t>(dtdy);
    call.rectLeftOrigin = a.leftOrigin;
    call.rectRightOrigin = a.rightOrigin;
    call.rectExtension = rectExtension;
    if (changed) {
        state->captureDrawState();
    }

    DrawData& dd = w.drawData;
    // Corners span -1 to 1 and the real position travels in call.rect. The texcoord tables below
    // must keep this vertex order.
    static constexpr float quad[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
    float* position = appendFloats(dd.triPosFloats, 4 * 6);
    for (const auto& p : quad) {
        *position++ = p[0];
        *position++ = p[1];
        *position++ = 0.0f;
        *position++ = 1.0f;
    }
    appendFloats(dd.triColFloats, 4 * 6); // zeros
    // If the top edge is not on a whole pixel, t moves by the y step: a dtdy of 1024 gives 32 / 32
    // = 1 texel.
    const float h = (uly & 3) != 0 ? static_cast<float>(dtdy >> 5) / 32.0f : 0.0f;
    const int64_t wP = rect.width(true, true);
    const int64_t hP = rect.height(true, true);
    // When flipped, s runs along the height and t along the width.
    const int64_t ex = flip ? hP : wP;
    const int64_t ey = flip ? wP : hP;
    const auto texel = [](int64_t extent, int16_t step, int16_t origin) {
        // An extent of 16, a step of 1024 and an origin of 64 (2 texels) give (65536 + 8192) >> 7
        // = 576, and 576 / 32 = 18 texels.
        return static_cast<float>((extent * 4 * step + 128 * static_cast<int64_t>(origin)) >> 7) / 32.0f;
    };
    const float s0 = static_cast<float>(s) / 32.0f;
    const float t0 = static_cast<float>(t) / 32.0f + h;
    const float s1 = texel(ex, dsdx, s);
    const float t1 = texel(ey, dtdy, t) + h;
    const float plain[6][2] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}, {s1, t0}, {s0, t1}};
    const float flipped[6][2] = {{s0, t0}, {s0, t1}, {s1, t0}, {s1, t1}, {s0, t1}, {s1, t0}};
    float* texcoord = appendFloats(dd.triTcFloats, 2 * 6);
    for (const auto& c : flip ? flipped : plain) {
        *texcoord++ = c[0];
        *texcoord++ = c[1];
    }
    call.triangleCount += 2;

    // A rectangle that is cut off reports just the texels of its visible part, measured from its
    // own top-left corner. Two opposite corners are enough, as each axis is widened separately.
    if (!hasScissor || scissor.contains(rect)) {
        extendTileTexcoords(s0, t0);
        extendTileTexcoords(s1, t1);
    } else if (!clipped.isNull()) {
        int64_t dxB = clipped.left(true) - rect.left(true);
        int64_t dyB = clipped.top(true) - rect.top(true);
        int64_t dxA = clipped.right(true) - rect.left(true);
        int64_t dyA = clipped.bottom(true) - rect.top(true);
        // The distances were measured on screen, so a flipped rectangle swaps them to get s from y
        // and t from x.
        if (flip) {
            std::swap(dxB, dyB);
            std::swap(dxA, dyA);
        }
        extendTileTexcoords(texel(dxB, dsdx, s), texel(dyB, dtdy, t) + h);
        extendTileTexcoords(texel(dxA, dsdx, s), texel(dyA, dtdy, t) + h);
    }
}

// --- Screen-space triangles ---------------------------------------------------------------------

void RDP::drawTriangle(uint32_t count, const float4* positions, const float2* texcoords, const float4* colors,
                       uint8_t tile, uint8_t levelsMinusOne) {
    DrawCall& call = state->drawCall;
    // 0..7 becomes 1..8 levels.
    const uint8_t levels = static_cast<uint8_t>((levelsMinusOne & 7) + 1);
    tile &= 7;
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != levels) {
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = levels;
        mark(static_cast<uint32_t>(DrawAttribute::Texture));
    }
    checkFramebufferPair();
    Workload& w = state->currentWorkload();
    // The flush happens only when a new projection is needed, so consecutive triangles with
    // unchanged state can share a draw call, while drawRect() flushes each time.
    if (!w.currentFramebufferPair().findLastProjection(0, Projection::Triangle)) {
        state->flush();
        w.currentFramebufferPair().addProjection(0, Projection::Triangle);
    }
    const bool changed = state->flushIfChanged();
    call.minWorldMatrix = 0;
    call.maxWorldMatrix = 0;
    if (changed) {
        state->captureDrawState();
    }
    DrawData& dd = w.drawData;
    const uint32_t vertices = 3 * count;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // The three pointers refer to different vectors, so no append invalidates another.
    float* position = appendFloats(dd.triPosFloats, 4 * size_t(vertices));
    float* texcoord = appendFloats(dd.triTcFloats, 2 * size_t(vertices));
    float* color = appendFloats(dd.triColFloats, 4 * size_t(vertices));
    for (uint32_t i = 0; i < vertices; i++) {
        const float4& p = positions[i];
        *position++ = p.x;
        *position++ = p.y;
        *position++ = p.z;
        *position++ = p.w;
        *texcoord++ = texcoords[i].x;
        *texcoord++ = texcoords[i].y;
        *color++ = colors[i].x;
        *color++ = colors[i].y;
        *color++ = colors[i].z;
        *color++ = colors[i].w;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    call.triangleCount += count;

    const FixedRect& scissor = currentScissor();
    // Only the area tracking is skipped; the vertices are already stored. With no vertices the
    // bounds would still be infinite.
    if (scissor.isNull() || vertices == 0) {
        return;
    }
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.scissorRect.merge(scissor);
    const auto quarter = [](float v) {
        // Written as a negated comparison so that NaN also ends up at INT32_MIN. The two limits
        // keep v * 4 inside the int32_t range.
        if (!(v >= -536870912.0f))
            return INT32_MIN;
        if (v >= 536870880.0f)
            return INT32_MAX;
        return static_cast<int32_t>(v * 4.0f);
    };
    // The minimum keeps quarter precision and the maximum goes up to a whole pixel: 10.3 becomes
    // 41 quarters and 20.3 becomes 84.
    const FixedRect bounds(quarter(std::trunc(minX * 4.0f) / 4.0f), quarter(std::trunc(minY * 4.0f) / 4.0f),
                           quarter(std::ceil(maxX)), quarter(std::ceil(maxY)));
    const FixedRect clipped = bounds.intersection(scissor);
    if (!clipped.isNull()) {
        pair.drawColorRect.merge(clipped);
        if (otherModeL & 0x20u) {
            pair.drawDepthRect.merge(clipped);
        }
    }
}

} // namespace Prism

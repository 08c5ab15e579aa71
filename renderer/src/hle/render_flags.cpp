// The texel-use test of the colour combiner and the render flags of each draw call, with the
// blender fast-path test.
#include "prism/hle/render_flags.h"

namespace Prism {

namespace {

// The combiner's selector fields; cycle 0 is the first cycle, 1 the second.
struct Combiner {
    uint32_t a[2], b[2], c[2], d[2];
    uint32_t aa[2], ab[2], ac[2], ad[2];

    // The two words interleave both cycles, so the shifts follow no regular step. The first word
    // holds a and c of both cycles and the first cycle's aa and ac; all other selectors come from
    // the second word. Colour a and b are 4 bits wide, c is 5 bits, and d and the alpha selectors
    // are 3 bits.
    Combiner(uint32_t ccL, uint32_t ccH) {
        a[0] = (ccL >> 20) & 0xF;
        c[0] = (ccL >> 15) & 0x1F;
        aa[0] = (ccL >> 12) & 7;
        ac[0] = (ccL >> 9) & 7;
        a[1] = (ccL >> 5) & 0xF;
        c[1] = ccL & 0x1F;
        b[0] = (ccH >> 28) & 0xF;
        b[1] = (ccH >> 24) & 0xF;
        aa[1] = (ccH >> 21) & 7;
        ac[1] = (ccH >> 18) & 7;
        d[0] = (ccH >> 15) & 7;
        ab[0] = (ccH >> 12) & 7;
        ad[0] = (ccH >> 9) & 7;
        d[1] = (ccH >> 6) & 7;
        ab[1] = (ccH >> 3) & 7;
        ad[1] = ccH & 7;
    }
};

// Selectors 0 to 5 keep their number and higher ones move to 16 or above. Callers look for 1 or 2,
// so a remapped code can never pass for a texel.
uint32_t mapA(uint32_t v) {
    return v <= 5 ? v : (v == 6 ? 19 : (v == 7 ? 16 : 20));
}
uint32_t mapB(uint32_t v) {
    return v <= 5 ? v : (v == 7 ? 17 : 20);
}
uint32_t mapD(uint32_t v) {
    return v <= 5 ? v : (v == 6 ? 19 : 20);
}

// Works on unmapped selectors, so the answer is meaningful only for values with the same number in
// all four slots; callers pass 1 or 2.
bool rawAlphaEquals(const Combiner& k, int cycle, uint32_t value) {
    return k.aa[cycle] == value || k.ab[cycle] == value || k.ac[cycle] == value || k.ad[cycle] == value;
}

constexpr const char* blenderWarning =
    "Unable to provide a fast rendering path for blender with non-standard behavior. "
    "The render mode might not be intentional.";

// Bits 5 and 6 of the flags (0, 32 or 64); sets `warn` when the game editor should hear of it.
uint32_t blenderValue(uint32_t omL, uint32_t omH, bool& warn) {
    // Cleared first because most paths return without touching it.
    warn = false;
    const uint32_t cycle = (omH >> 20) & 3;
    const bool force = (omL & 0x4000u) != 0;
    uint32_t tested = 0;
    // Chooses how many blender stages matter: one-cycle mode tests one stage when forced and none
    // otherwise, two-cycle mode tests two when forced and one otherwise. Cycle types 2 and 3 keep
    // 0 and leave early.
    if (cycle == 0) {
        tested = force ? 1 : 0;
    } else if (cycle == 1) {
        tested = force ? 2 : 1;
    }
    if (tested == 0) {
        return 0;
    }
    // Each selector takes two bits, with the first stage's copy directly above the second's.
    const uint32_t P0 = (omL >> 30) & 3, P1 = (omL >> 28) & 3, A0 = (omL >> 26) & 3, A1 = (omL >> 24) & 3;
    const uint32_t M0 = (omL >> 22) & 3, M1 = (omL >> 20) & 3, B0 = (omL >> 18) & 3, B1 = (omL >> 16) & 3;
    const bool firstReads = P0 == 1 || M0 == 1;
    const bool secondReads = P1 == 1 || M1 == 1;
    const bool firstTrivial = B0 == 0 || B0 == 3 || A0 == 3;
    // With a single tested stage the result is 0 either way and only the warning varies. For
    // example P0=0, M0=1, A0=0 gives no warning with B0=0, but does with B0=1.
    if (tested == 1) {
        warn = firstReads && !firstTrivial;
        return 0;
    }
    const bool match = (secondReads && A1 != 3 && B1 != 0 && B1 != 3) || (firstReads && !firstTrivial);
    // Without a match, the only settings that get past this point have B0 equal to 0, A0 other
    // than 3, and exactly one of P0 and M0 equal to 1.
    if (!match && (B0 == 3 || A0 == 3 || (M0 == P0 && B0 == 0) || !firstReads)) {
        return 0;
    }
    // Must come before the next test, which accepts these same settings and would report them as a
    // memory blend.
    if (M0 == 1 && M1 == 1 && P0 == 0 && B0 == 0 && P1 == 0 && B1 == 0 && A0 == 0 && A1 == 0) {
        return RenderFlag::BlenderAlphaBlend;
    }
    // Here P0 may be 0, 2 or 3 and A1 is free. With M0=M1=1 and the rest 0, changing P0 to 2 or A1
    // to 1 moves the result from alpha blend to this one.
    if (M0 == 1 && M1 == 1 && B1 == 0 && P1 == 0 && B0 == 0 && P0 != 1) {
        return RenderFlag::BlenderMemoryBlend;
    }
    warn = true;
    return 0;
}

// Packs the wrap modes into bits 9 to 16 and the two samplers into bits 19 to 26. The masks stop
// an oversized value from spilling into neighbouring flags.
uint32_t tileFields(const RDPTile& first, const RDPTile& second) {
    return ((first.cms & 3u) << 9) | ((first.cmt & 3u) << 11) | ((second.cms & 3u) << 13) | ((second.cmt & 3u) << 15) |
           ((first.nativeSampler & 0xFu) << 19) | ((second.nativeSampler & 0xFu) << 23);
}

} // namespace

uint32_t alphaCombinerInput(uint32_t ccL, uint32_t ccH, uint32_t slot, bool secondCycle) {
    const Combiner k(ccL, ccH);
    const int c = secondCycle ? 1 : 0;
    const auto abd = [](uint32_t v) { return v <= 5 ? v : (v == 6 ? 8u : 9u); };
    switch (slot) {
    case 0: return abd(k.aa[c]);
    case 1: return abd(k.ab[c]);
    // Slot 2 numbers its inputs differently: its selector 0 becomes 6 so that it stays distinct
    // from 0 in the other slots. Selectors 1 to 5 mean the same code everywhere.
    case 2: {
        const uint32_t v = k.ac[c];
        return v == 0 ? 6u : (v <= 5 ? v : (v == 6 ? 7u : 9u));
    }
    case 3: return abd(k.ad[c]);
    default: return 9;
    }
}

bool combinerUsesTexel(uint32_t ccL, uint32_t ccH, uint64_t om, uint32_t texel, bool oneCycleAsShader) {
    const Combiner k(ccL, ccH);
    const uint32_t cycle = static_cast<uint32_t>(om >> 52) & 3u;
    const uint32_t want = texel + 1;
    if (cycle == 2) {
        return texel == 0;
    }
    if (cycle == 3) {
        return false;
    }
    // In this mode the two texels are merged: a reference to either selector counts as use of
    // texel 0, and texel 1 is reported unused.
    if (cycle == 0 && !oneCycleAsShader) {
        if (texel == 1) {
            return false;
        }
        const uint32_t c = k.c[1];
        if (c == 1 || c == 2 || c == 8 || c == 9)
            return true;
        for (uint32_t v : {mapA(k.a[1]), mapB(k.b[1]), mapD(k.d[1])}) {
            if (v == 1 || v == 2)
                return true;
        }
        for (uint32_t slot = 0; slot < 4; slot++) {
            const uint32_t v = alphaCombinerInput(ccL, ccH, slot, true);
            if (v == 1 || v == 2)
                return true;
        }
        return false;
    }
    // One-cycle mode is described by the second cycle's fields, so index 1 is read there and index
    // 0 in two-cycle mode.
    const int first = cycle == 0 ? 1 : 0;
    const uint32_t c = k.c[first];
    if (mapA(k.a[first]) == want || mapB(k.b[first]) == want)
        return true;
    // Slot c can name a texel in two ways: directly as 1 or 2, or through 8 and 9, which stand for
    // texels 0 and 1 here.
    if (c <= 5 ? c == want : ((c == 8 && texel == 0) || (c == 9 && texel == 1)))
        return true;
    if (mapD(k.d[first]) == want)
        return true;
    if (rawAlphaEquals(k, first, want))
        return true;
    if (cycle == 1) {
        // The texel numbers swap in the second cycle: texel 0 is looked for as selector 2 and
        // texel 1 as selector 1. The 8 and 9 test below is swapped likewise.
        const uint32_t other = 2 - texel;
        const uint32_t c1 = k.c[1];
        if (k.a[1] == other || mapB(k.b[1]) == other || mapD(k.d[1]) == other)
            return true;
        if (c1 <= 5 && c1 == other)
            return true;
        if ((c1 == 9 && texel == 0) || (c1 == 8 && texel == 1))
            return true;
        if (rawAlphaEquals(k, 1, other))
            return true;
    }
    return false;
}

void computeRenderParams(DrawCall& call, const Projection& projection, FramebufferPair& pair,
                         const std::vector<RDPTile>& rdpTiles, const std::vector<DrawCallTile>& callTiles,
                         const RenderFlagSettings& settings, const DrawCallPosition& position,
                         std::vector<WorkloadWarning>& warnings) {
    RenderParams& p = call.renderParams;
    p = {call.ccL, call.ccH, call.omL, call.omH, 0};
    uint32_t flags = 0;

    bool warn = false;
    const uint32_t blender = blenderValue(call.omL, call.omH, warn);
    if (warn && settings.developerMode) {
        WorkloadWarning w;
        w.kind = WorkloadWarning::DrawCall;
        w.text = blenderWarning;
        w.pairIndex = position.pairIndex;
        w.projectionIndex = position.projectionIndex;
        w.callIndex = position.callIndex;
        warnings.push_back(std::move(w));
    }

    const bool rectangle = projection.type == Projection::Rectangle;
    const uint32_t filterMode = (call.extendedFlags >> 1) & 3u;
    // Mode 2 forces linear. Mode 1 follows the draw's own filter bits while three-point filtering
    // is on. Modes 0 and 3 depend on the setting alone.
    bool linear;
    if (filterMode == 2) {
        linear = true;
    } else if (filterMode == 1) {
        linear = (call.omH & 0x3000u) == 0x2000u || !settings.threePointFiltering;
    } else {
        linear = !settings.threePointFiltering;
    }
    flags |= linear ? RenderFlag::LinearFiltering : 0;
    flags |= rectangle ? RenderFlag::Rectangle : 0;

    const uint64_t om = static_cast<uint64_t>(call.omL) | (static_cast<uint64_t>(call.omH) << 32);
    // True exactly when the cycle type is 0, so both calls below judge each texel separately and
    // never take the merged path.
    const bool oneCycle = ((call.omH >> 20) & 3u) == 0;
    flags |= combinerUsesTexel(call.ccL, call.ccH, om, 0, oneCycle) ? RenderFlag::UsesTexel0 : 0;
    flags |= combinerUsesTexel(call.ccL, call.ccH, om, 1, oneCycle) ? RenderFlag::UsesTexel1 : 0;
    flags |= blender;
    flags |= settings.hdr ? RenderFlag::HDR : 0;
    flags |= (settings.sampleCountShift & 3u) << 30;

    const bool lod = (call.omH & 0x10000u) != 0;
    if (lod && (settings.scaleLOD || (call.extendedFlags & 8u))) {
        flags |= RenderFlag::ScaleLOD;
    }

    bool upscale = true;
    // Only rectangles can lose upscaling. Setting 2 or the draw's own bit keeps it, setting 1
    // keeps it unless the rectangle counts as unscaled, and any other setting drops it.
    if (rectangle) {
        upscale = settings.upscale2D == 2 || (call.extendedFlags & 1u) ||
                  (settings.upscale2D == 1 && !isTexRectUnscaled(call));
    }
    flags |= upscale ? RenderFlag::Upscale : 0;

    if (projection.isTransformed()) {
        flags |= call.noN ? RenderFlag::NoN : 0;
        flags |= (call.geometryMode & call.cullBothMask) != 0 ? RenderFlag::Culling : 0;
        flags |= (call.geometryMode & call.shadingSmoothMask) != 0 ? RenderFlag::SmoothShade : 0;
    } else {
        flags |= RenderFlag::NoN | RenderFlag::SmoothShade;
    }

    // The sum is formed in 64 bits so that 32-bit values cannot wrap past the size checks. With
    // index 10, count 3 and 12 tiles, 13 exceeds 12 and the draw keeps only its flags without tile
    // bits.
    const uint64_t first = call.tileIndex;
    const uint64_t count = call.tileCount;
    if (count == 0 || first + count > rdpTiles.size() || first + count > callTiles.size()) {
        p.flags = flags;
        return;
    }
    for (uint64_t i = 0; i < count; i++) {
        const DrawCallTile& t = callTiles[first + i];
        if (t.rawTMEM) {
            flags |= RenderFlag::RawTMEM;
        }
        if (t.fromRDRAM && !t.tileCopyUsed) {
            // Only ever raised here, so one such tile is enough for the whole framebuffer pair.
            pair.syncRDRAM = 1;
        }
    }
    const RDPTile& tile0 = rdpTiles[first];
    // With detail levels in use, fixed tile bits are valid only if all tiles agree in wrap modes,
    // format and size.
    if (lod && count >= 2) {
        bool same = true;
        for (uint64_t i = 1; i < count; i++) {
            const RDPTile& t = rdpTiles[first + i];
            same = same && t.cms == tile0.cms && t.cmt == tile0.cmt && t.fmt == tile0.fmt && t.siz == tile0.siz;
        }
        flags |= same ? tileFields(tile0, tile0) : RenderFlag::DynamicTiles;
    } else {
        // A draw with one tile repeats it in the second set of fields.
        flags |= tileFields(tile0, count >= 2 ? rdpTiles[first + 1] : tile0);
    }
    p.flags = flags;
}

} // namespace Prism

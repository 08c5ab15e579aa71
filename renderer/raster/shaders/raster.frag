#version 450
#extension GL_GOOGLE_include_directive : require
// RasterPS: what the console's rasteriser does per pixel for one draw (culling, depth clip and
// decal test, combiner, alpha compare, coverage, blender), handing the blender's factor to the
// pipeline's dual-source blend. SMOOTH: no flat-colour input; MULTISAMPLED: multisampled
// background depth; SPECIALIZED: render parameters from specialisation constants.
#include "raster_interface.glsl"
#include "fb_common.glsl"
#include "dither.glsl"
#include "raster_random.glsl"
#include "raster_tmem.glsl"
#include "raster_texture.glsl"
#include "raster_blender.glsl"

layout(location = 0) in vec2 vertexUV;
layout(location = 1) in vec4 vertexSmoothColor;
#ifndef SMOOTH
layout(location = 2) flat in vec4 vertexFlatColor;
#endif

layout(location = 0, index = 0) out vec4 pixelColor;
layout(location = 0, index = 1) out vec4 pixelAlpha;

uint lcgNext(uint r) { return r * 1664525u + 1013904223u; }

float backgroundDepth(ivec2 p, RenderParams rp) {
#ifdef MULTISAMPLED
    uint count = 1u << (rp.flags >> 30);
    float sum = 0.0;
    [[unroll]] for (uint i = 0u; i < 8u; i++) {
        if (i < count) {
            sum += texelFetch(gBackgroundDepth, p, int(i)).r;
        }
    }
    return sum / float(count);
#else
    return texelFetch(gBackgroundDepth, p, 0).r;
#endif
}

void main() {
#ifdef SMOOTH
    vec4 flatColor = vertexSmoothColor;
#else
    vec4 flatColor = vertexFlatColor;
#endif
    RenderParams rp = getRenderParams();
    RenderIndices indices = getRenderIndices();
    RDPParams rdp = instanceRDPParams[indices.instanceIndex];
    uint L = rp.omL;
    uint H = rp.omH;
    uint cycle = cycleType(rp);
    float q = flagSet(rp, 29u) ? 65535.0 : 255.0;

    // Derivatives first, while every pixel of the quad is alive.
    TexelInput ti;
    ti.tc = vertexUV;
    ti.dx = dFdx(vertexUV);
    ti.dy = dFdy(vertexUV);
    float depthSlope = (abs(dFdx(gl_FragCoord.z)) + abs(dFdy(gl_FragCoord.z))) * FbParams.resolutionScale.y;
    ivec2 pixel = ivec2(floor(gl_FragCoord.xy));

    // 1. Culling (the ubershader's pipelines never cull).
#ifndef SPECIALIZED
    if (cycle != CycleCopy && flagSet(rp, 2u) && gl_FrontFacing) {
        discard;
    }
#endif

    // 2. Shade colour.
    vec4 shade = flagSet(rp, 3u) ? vertexSmoothColor : vec4(flatColor.rgb, vertexSmoothColor.a);

    // 3. Random value: frame, draw and pixel are combined so that none of them zeroes the seed.
    uint v = rasterRand(FrParams.frameCount + indices.instanceIndex * 0x9E3779B9u,
                      (uint(pixel.y) << 16) ^ uint(pixel.x));
    uint r1 = lcgNext(v);

    // 4. Depth clip.
    float z = gl_FragCoord.z;
    if (z > 1.0 || (!flagSet(rp, 1u) && z < 0.0)) {
        discard;
    }

    // 5. Decal depth test against the background depth.
    if (((L >> 10) & 3u) == 3u) {
        float bd = backgroundDepth(pixel, rp);
        float zz = flagSet(rp, 1u) ? max(z, 0.0) : z;
        uint bv = uint(roundEven(clamp(bd, 0.0, 1.0) * 262143.0));
        uint e = 0u;
        e += ((bv >> 17) & 1u);
        e += ((bv >> 17) & (bv >> 16) & 1u);
        e += ((bv >> 17) & (bv >> 16) & (bv >> 15) & 1u);
        e += ((bv >> 17) & (bv >> 16) & (bv >> 15) & (bv >> 14) & 1u);
        e += ((bv >> 17) & (bv >> 16) & (bv >> 15) & (bv >> 14) & (bv >> 13) & 1u);
        e += ((bv >> 17) & (bv >> 16) & (bv >> 15) & (bv >> 14) & (bv >> 13) & (bv >> 12) & 1u);
        e += ((bv >> 17) & (bv >> 16) & (bv >> 15) & (bv >> 14) & (bv >> 13) & (bv >> 12) & (bv >> 11) & 1u);
        float s = (((L >> 2) & 1u) != 0u) ? rdp.primDepth.y : depthSlope;
        float tolerance = max(0.0005 / exp2(float(min(e, 3u))), s);
        if (abs(zz - bd) > tolerance) {
            discard;
        }
    }

    // 6. Texels.
    ti.tcSnap = ti.tc;
    if (!flagSet(rp, 27u)) {
        float scale = FbParams.resolutionScale.y;
        vec2 rr = vec2(fmodTrunc(float(pixel.x) + FbParams.horizontalMisalignment, scale),
                       fmodTrunc(float(pixel.y), scale));
        ti.tcSnap = ti.tc - vec2(rr.x * ti.dx.x, rr.y * ti.dy.y);
    }
    vec4 texel0, texel1;
    float lodFrac;
    sampleTexels(rp, indices, rdp, ti, texel0, texel1, lodFrac);

    // 7. Combiner.
    CombinerInputs ci;
    ci.combined = vec4(0.0);
    ci.texel0 = texel0;
    ci.texel1 = texel1;
    ci.prim = rdp.primColor;
    ci.shade = shade;
    ci.env = rdp.envColor;
    ci.keyCenter = vec3(rdp.keyCenter[0], rdp.keyCenter[1], rdp.keyCenter[2]);
    ci.keyScale = vec3(rdp.keyScale[0], rdp.keyScale[1], rdp.keyScale[2]);
    ci.lodFrac = lodFrac;
    ci.primLodFrac = rdp.primLOD.x;
    ci.noise = float(r1 & 0xFFFFFFu) / 16777216.0;
    ci.k4 = float(rdp.convertK[4]) / 255.0;
    ci.k5 = float(rdp.convertK[5]) / 255.0;
    uint ccL = rp.ccL;
    uint ccH = rp.ccH;
    uvec4 colorSel1 = uvec4((ccL >> 20) & 15u, (ccH >> 28) & 15u, (ccL >> 15) & 31u, (ccH >> 15) & 7u);
    uvec4 alphaSel1 = uvec4((ccL >> 12) & 7u, (ccH >> 12) & 7u, (ccL >> 9) & 7u, (ccH >> 9) & 7u);
    uvec4 colorSel2 = uvec4((ccL >> 5) & 15u, (ccH >> 24) & 15u, ccL & 31u, (ccH >> 6) & 7u);
    uvec4 alphaSel2 = uvec4((ccH >> 21) & 7u, (ccH >> 3) & 7u, (ccH >> 18) & 7u, ccH & 7u);
    vec4 result;
    float firstAlpha;
    if (cycle == CycleCopy) {
        result = texel0;
        firstAlpha = clamp(wrapFinal(texel0).a, 0.0, 1.0);
    } else if (cycle == CycleTwo) {
        vec4 first = combinePass(colorSel1, alphaSel1, ci);
        firstAlpha = clamp(wrapFinal(first).a, 0.0, 1.0);
        vec4 wrapped = wrapFinal(first);
        if (colorSel2.z == 0u) {
            wrapped.r = wrapCombinedChannel(first.r);
            wrapped.g = wrapCombinedChannel(first.g);
            wrapped.b = wrapCombinedChannel(first.b);
        }
        ci.combined = wrapped;
        ci.texel0 = texel1;
        ci.texel1 = texel0;
        result = combinePass(colorSel2, alphaSel2, ci);
    } else {
        result = combinePass(colorSel2, alphaSel2, ci);
        firstAlpha = clamp(wrapFinal(result).a, 0.0, 1.0);
    }

    // 8. Final result.
    vec4 finalValue = (cycle == CycleCopy) ? result : clamp(wrapFinal(result), 0.0, 1.0);
    vec3 finalColor = finalValue.rgb;
    float finalAlpha = finalValue.a;

    // 9. Alpha compare.
    uint compareMode = L & 3u;
    if (compareMode == 1u && firstAlpha < rdp.blendColor.a) {
        discard;
    }
    if (compareMode == 3u && firstAlpha < float(lcgNext(r1) & 0xFFFFFFu) / 16777216.0) {
        discard;
    }

    // 10. Coverage.
    float coverage = 8.0 / q;
    if (((L >> 12) & 1u) != 0u) {
        coverage *= finalAlpha;
    }
    if (coverage < 1.0 / q) {
        discard;
    }

    // 11. Blender.
    BlendInputs bi;
    bi.finalColor = finalColor;
    bi.finalAlpha = finalAlpha;
    bi.shadeAlpha = shade.a;
    bi.blendColor = rdp.blendColor;
    bi.fogColor = rdp.fogColor;
    vec4 blended = blender(rp, bi);

    // 12. Coverage destination.
    uint cvgDest = (L >> 8) & 3u;
    float outAlpha = coverage;
    if (cvgDest == 0u) {
        outAlpha = min(coverage, 7.0 / q);
    } else if (cvgDest == 2u) {
        outAlpha = 7.0 / q;
    } else if (cvgDest == 3u) {
        outAlpha = 0.0;
    }
    vec4 outColor = vec4(blended.rgb, outAlpha);

    // 13. Highlight.
    if (indices.highlightColor != 0u) {
        uint hc = indices.highlightColor;
        vec4 h = vec4(float(hc >> 24), float((hc >> 16) & 255u), float((hc >> 8) & 255u), float(hc & 255u)) / 255.0;
        outColor = mix(outColor, h, h.a);
    }

    // 14. Ubershader draws can be tinted to tell them apart.
#ifndef SPECIALIZED
    if (FrParams.viewUbershaders != 0u) {
        outColor.rgb = mix(outColor.rgb, vec3(1.0, 0.0, 0.0), 0.5);
    }
#endif

    pixelColor = outColor;
    pixelAlpha = blendsWithMemory(L, H) ? vec4(1.0, 1.0, 1.0, blended.a) : vec4(1.0);
}

// Raster texture sampling: tile choice by texture LOD, the console's tile addressing (shift,
// corner, clamp, mirror, mask) and the three filters, over decoded textures or raw TMEM.

struct TexelInput {
    vec2 tc;       // interpolated texture coordinates
    vec2 tcSnap;   // the same, snapped to native pixels
    vec2 dx;       // ddx(tc)
    vec2 dy;       // ddy(tc)
};

vec4 sampleHardwareNearest(uint sampler_, uint slot, vec2 uv) {
    switch (sampler_) {
    case 1u: return textureLod(sampler2D(gTextures[slot], gNearestWrapWrapSampler), uv, 0.0);
    case 2u: return textureLod(sampler2D(gTextures[slot], gNearestWrapMirrorSampler), uv, 0.0);
    case 3u: return textureLod(sampler2D(gTextures[slot], gNearestWrapClampSampler), uv, 0.0);
    case 4u: return textureLod(sampler2D(gTextures[slot], gNearestMirrorWrapSampler), uv, 0.0);
    case 5u: return textureLod(sampler2D(gTextures[slot], gNearestMirrorMirrorSampler), uv, 0.0);
    case 6u: return textureLod(sampler2D(gTextures[slot], gNearestMirrorClampSampler), uv, 0.0);
    case 7u: return textureLod(sampler2D(gTextures[slot], gNearestClampWrapSampler), uv, 0.0);
    case 8u: return textureLod(sampler2D(gTextures[slot], gNearestClampMirrorSampler), uv, 0.0);
    default: return textureLod(sampler2D(gTextures[slot], gNearestClampClampSampler), uv, 0.0);
    }
}

vec4 sampleHardwareLinear(uint sampler_, uint slot, vec2 uv, vec2 gx, vec2 gy) {
    switch (sampler_) {
    case 1u: return textureGrad(sampler2D(gTextures[slot], gLinearWrapWrapSampler), uv, gx, gy);
    case 2u: return textureGrad(sampler2D(gTextures[slot], gLinearWrapMirrorSampler), uv, gx, gy);
    case 3u: return textureGrad(sampler2D(gTextures[slot], gLinearWrapClampSampler), uv, gx, gy);
    case 4u: return textureGrad(sampler2D(gTextures[slot], gLinearMirrorWrapSampler), uv, gx, gy);
    case 5u: return textureGrad(sampler2D(gTextures[slot], gLinearMirrorMirrorSampler), uv, gx, gy);
    case 6u: return textureGrad(sampler2D(gTextures[slot], gLinearMirrorClampSampler), uv, gx, gy);
    case 7u: return textureGrad(sampler2D(gTextures[slot], gLinearClampWrapSampler), uv, gx, gy);
    case 8u: return textureGrad(sampler2D(gTextures[slot], gLinearClampMirrorSampler), uv, gx, gy);
    default: return textureGrad(sampler2D(gTextures[slot], gLinearClampClampSampler), uv, gx, gy);
    }
}

// x - k * floor(x / k) on small integers.
int floorMod(int x, int k) { return x - k * int(floor(float(x) / float(k))); }

// One axis of the console's addressing: clamp, then mirror or mask.
int addressAxis(int x, int mode, int mask, float ul, float lr, float g) {
    if ((mode & 2) != 0) {
        float hi = roundEven(g * lr) / 4.0 - roundEven(g * ul) / 4.0 + roundEven(g - 1.0);
        x = int(clamp(float(x), 0.0, max(hi, 0.0)));
    }
    int k = int(roundEven(float(mask) * g));
    if ((mode & 1) != 0 && k > 0 && floorMod(x, 2 * k) >= k) {
        x = k - 1 - floorMod(x, k);
    } else if (k != 0) {
        x = floorMod(x, k);
    }
    return x;
}

vec4 readSample(RenderParams rp, RDPTile t, GPUTile g, ivec2 b, int level, vec2 scale, int cms, int cmt,
                uint nativeSampler, bool rawTMEM) {
    if (nativeSampler > 0u && !rawTMEM) {
        vec2 uv = (vec2(b) + 0.5) / vec2(g.textureWidth, g.textureHeight);
        return sampleHardwareNearest(nativeSampler, g.textureIndex, uv);
    }
    int x = addressAxis(b.x, cms, t.masks, t.uls, t.lrs, scale.x);
    int y = addressAxis(b.y, cmt, t.maskt, t.ult, t.lrt, scale.y);
    uint ux = (uint(x) & g.texelMaskX) + g.texelShiftX;
    uint uy = (uint(y) & g.texelMaskY) + g.texelShiftY;
    if (rawTMEM) {
        return tmemDecode(g.textureIndex, t, int(ux), int(uy), rp.omH & 0xC000u);
    }
    return texelFetch(gTextures[g.textureIndex], ivec2(ux, uy), level);
}

vec4 sampleLevel(RenderParams rp, RDPTile t, GPUTile g, vec2 c, int level, bool filtered, int cms, int cmt,
                 uint nativeSampler, bool rawTMEM) {
    float d = exp2(float(level));
    vec2 cL = c / d;
    vec2 scale = vec2(g.tcScaleX, g.tcScaleY) / d;
    vec2 bf = floor(cL);
    ivec2 b = ivec2(bf);
    vec2 f = cL - bf;
    vec4 s0 = readSample(rp, t, g, b, level, scale, cms, cmt, nativeSampler, rawTMEM);
    if (!filtered) {
        return s0;
    }
    vec4 s1 = readSample(rp, t, g, b + ivec2(0, 1), level, scale, cms, cmt, nativeSampler, rawTMEM);
    vec4 s2 = readSample(rp, t, g, b + ivec2(1, 0), level, scale, cms, cmt, nativeSampler, rawTMEM);
    vec4 s3 = readSample(rp, t, g, b + ivec2(1, 1), level, scale, cms, cmt, nativeSampler, rawTMEM);
    if (flagSet(rp, 4u)) {
        return mix(mix(s0, s2, f.x), mix(s1, s3, f.x), f.y);
    }
    if (((rp.omH >> 12) & 3u) == 3u && abs(f.x - 0.5) <= 1.0 / 128.0 && abs(f.y - 0.5) <= 1.0 / 128.0) {
        return (s0 + s1 + s2 + s3) * 0.25;
    }
    if (f.x + f.y < 1.0) {
        return s0 + (s2 - s0) * f.x + (s1 - s0) * f.y;
    }
    return s3 + (s1 - s3) * (1.0 - f.x) + (s2 - s3) * (1.0 - f.y);
}

// One texel from the tile at absolute index `tileIndex`; `second` marks texel 1.
vec4 sampleTexel(RenderParams rp, uint tileIndex, bool second, TexelInput ti) {
    RDPTile t = RDPTiles[tileIndex];
    GPUTile g = GPUTiles[tileIndex];
    bool oneCycle = cycleType(rp) == CycleOne;
    int cms, cmt;
    uint nativeSampler;
    if (flagSet(rp, 7u)) {
        cms = t.cms;
        cmt = t.cmt;
        nativeSampler = t.nativeSampler;
    } else if (!second || oneCycle) {
        cms = int((rp.flags >> 9) & 3u);
        cmt = int((rp.flags >> 11) & 3u);
        nativeSampler = (rp.flags >> 19) & 15u;
    } else {
        cms = int((rp.flags >> 13) & 3u);
        cmt = int((rp.flags >> 15) & 3u);
        nativeSampler = (rp.flags >> 23) & 15u;
    }
    bool highRes = (g.flags & 2u) != 0u;
    bool rawTMEM = flagSet(rp, 8u) && (g.flags & 8u) != 0u;
    vec2 base = highRes ? ti.tc : ti.tcSnap;
    if (((rp.omH >> 19) & 1u) == 0u && !flagSet(rp, 0u)) {
        base *= 0.5;
    }
    base *= vec2(t.shifts, t.shiftt);
    if (!highRes) {
        base = roundEven(base * 128.0) / 128.0;
    }
    if (second && oneCycle && flagSet(rp, 0u)) {
        base.x += 1.0;
    }
    if ((g.flags & 32u) != 0u) {
        base += 0.5;
    }
    vec2 tcScale = vec2(g.tcScaleX, g.tcScaleY);
    vec2 c = base * tcScale - vec2(t.uls, t.ult) * vec2(g.ulScaleX, g.ulScaleY) * 0.25;
    bool filtered = (((rp.omH >> 12) & 3u) != 0u && cycleType(rp) != CycleCopy) || flagSet(rp, 4u);
    if (!filtered && highRes) {
        c = roundEven(c * 8.0) / 8.0;
    }
    // Level 0, or the two levels around the LOD of a mip chain, read with one path each.
    bool mipmapped = (g.flags & 16u) != 0u;
    vec2 dims = vec2(g.textureWidth, g.textureHeight);
    if (mipmapped && nativeSampler > 0u) {
        return sampleHardwareLinear(nativeSampler, g.textureIndex, c / dims, ti.dx * tcScale / dims,
                                    ti.dy * tcScale / dims);
    }
    int l0 = 0;
    int l1 = 0;
    float lodMix = 0.0;
    if (mipmapped) {
        vec2 gx = ti.dx * tcScale;
        vec2 gy = ti.dy * tcScale;
        float l = 0.5 * log2(max(dot(gx, gx), dot(gy, gy))) - 0.25;
        int m = int(g.textureMips) - 1;
        int fl = int(floor(l));
        l0 = max(min(fl, m), 0);
        l1 = max(min(fl + 1, m), 0);
        lodMix = fract(l);
    }
    vec4 texel = sampleLevel(rp, t, g, c, l0, filtered, cms, cmt, nativeSampler, rawTMEM);
    if (mipmapped) {
        texel = mix(texel, sampleLevel(rp, t, g, c, l1, filtered, cms, cmt, nativeSampler, rawTMEM), lodMix);
    }
    if ((g.flags & 1u) != 0u) {
        float q = flagSet(rp, 29u) ? 65535.0 : 255.0;
        texel.a = ((uint(roundEven(texel.a * q)) & 4u) != 0u) ? 1.0 : 0.0;
    }
    return texel;
}

// Texel 0, texel 1 and the LOD fraction of a pixel.
void sampleTexels(RenderParams rp, RenderIndices indices, RDPParams rdp, TexelInput ti, out vec4 texel0,
                  out vec4 texel1, out float lodFrac) {
    int n = int(indices.rdpTileCount);
    int i0 = 0;
    int i1 = 1;
    lodFrac = 1.0;
    if (((rp.omH >> 16) & 1u) != 0u) {
        bool sharpen = ((rp.omH >> 17) & 1u) != 0u;
        bool detail = ((rp.omH >> 18) & 1u) != 0u;
        float s = flagSet(rp, 28u) ? 1.0 : FbParams.resolutionScale.y;
        float lod = max(abs(ti.dx.x), abs(ti.dy.y)) * s;
        if (sharpen || detail) {
            lod = max(lod, rdp.primLOD.y);
        }
        int level = int(floor(log2(lod)));
        float frac = lod / exp2(float(max(level, 0))) - 1.0;
        if (sharpen && lod < 1.0) {
            frac = lod - 1.0;
        }
        if (detail) {
            level += 1;
            if (frac < 0.0) {
                frac = lod;
            }
        } else if (level >= n - 1) {
            frac = 1.0;
        }
        if (sharpen || detail) {
            level = max(level, 0);
        } else {
            frac = max(frac, 0.0);
        }
        lodFrac = frac;
        i0 = clamp(level, 0, n - 1);
        i1 = clamp(level + 1, 0, n - 1);
    }
    // Never past the draw's own tiles.
    i0 = clamp(i0, 0, max(n - 1, 0));
    i1 = clamp(i1, 0, max(n - 1, 0));
    texel0 = vec4(0.0, 0.0, 0.0, 1.0);
    texel1 = vec4(0.0, 0.0, 0.0, 1.0);
    if (n <= 0) {
        return;
    }
    if (flagSet(rp, 17u)) {
        texel0 = sampleTexel(rp, indices.rdpTileIndex + uint(i0), false, ti);
    }
    if (flagSet(rp, 18u)) {
        uint tile = cycleType(rp) == CycleOne ? uint(i0) : uint(i1);
        texel1 = sampleTexel(rp, indices.rdpTileIndex + tile, true, ti);
    }
}

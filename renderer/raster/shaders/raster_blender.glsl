// The colour combiner's input tables and the blender of the raster pixel shader.

struct CombinerInputs {
    vec4 combined;
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    vec3 keyCenter;
    vec3 keyScale;
    float lodFrac;
    float primLodFrac;
    float noise;
    float k4;
    float k5;
};

vec3 commonColor(uint s, CombinerInputs c) {
    switch (s) {
    case 0u: return c.combined.rgb;
    case 1u: return c.texel0.rgb;
    case 2u: return c.texel1.rgb;
    case 3u: return c.prim.rgb;
    case 4u: return c.shade.rgb;
    default: return c.env.rgb;
    }
}

vec3 colorA(uint s, CombinerInputs c) {
    if (s <= 5u) return commonColor(s, c);
    if (s == 6u) return vec3(1.0);
    if (s == 7u) return vec3(c.noise);
    return vec3(0.0);
}

vec3 colorB(uint s, CombinerInputs c) {
    if (s <= 5u) return commonColor(s, c);
    if (s == 6u) return c.keyCenter;
    if (s == 7u) return vec3(c.k4);
    return vec3(0.0);
}

vec3 colorC(uint s, CombinerInputs c) {
    if (s <= 5u) return commonColor(s, c);
    switch (s) {
    case 6u: return c.keyScale;
    case 7u: return vec3(c.combined.a);
    case 8u: return vec3(c.texel0.a);
    case 9u: return vec3(c.texel1.a);
    case 10u: return vec3(c.prim.a);
    case 11u: return vec3(c.shade.a);
    case 12u: return vec3(c.env.a);
    case 13u: return vec3(c.lodFrac);
    case 14u: return vec3(c.primLodFrac);
    case 15u: return vec3(c.k5);
    default: return vec3(0.0);
    }
}

vec3 colorD(uint s, CombinerInputs c) {
    if (s <= 5u) return commonColor(s, c);
    if (s == 6u) return vec3(1.0);
    return vec3(0.0);
}

float alphaABD(uint s, CombinerInputs c) {
    switch (s) {
    case 0u: return c.combined.a;
    case 1u: return c.texel0.a;
    case 2u: return c.texel1.a;
    case 3u: return c.prim.a;
    case 4u: return c.shade.a;
    case 5u: return c.env.a;
    case 6u: return 1.0;
    default: return 0.0;
    }
}

float alphaC(uint s, CombinerInputs c) {
    if (s == 0u) return c.lodFrac;
    if (s == 6u) return c.primLodFrac;
    if (s == 7u) return 0.0;
    return alphaABD(s, c);
}

// (A - B) x C + D for colour and alpha with one cycle's selectors.
vec4 combinePass(uvec4 colorSel, uvec4 alphaSel, CombinerInputs c) {
    vec3 rgb = (colorA(colorSel.x, c) - colorB(colorSel.y, c)) * colorC(colorSel.z, c) + colorD(colorSel.w, c);
    float a = (alphaABD(alphaSel.x, c) - alphaABD(alphaSel.y, c)) * alphaC(alphaSel.z, c) + alphaABD(alphaSel.w, c);
    return vec4(rgb, a);
}

// The console's 9-bit wrap of a combiner result.
vec4 wrapFinal(vec4 v) {
    v += mix(vec4(0.0), vec4(512.0 / 255.0), lessThanEqual(v, vec4(-128.5 / 255.0)));
    v -= mix(vec4(0.0), vec4(512.0 / 255.0), greaterThanEqual(v, vec4(383.5 / 255.0)));
    return v;
}

float wrapCombinedChannel(float v) {
    if (v <= -256.0 / 255.0) v += 512.0 / 255.0;
    if (v >= 256.0 / 255.0) v -= 512.0 / 255.0;
    return v;
}

// Whether the blender reads the framebuffer colour.
bool blendsWithMemory(uint omL, uint omH) {
    uint c = (omH >> 20) & 3u;
    if (c == CycleCopy || c == CycleFill) return false;
    bool forceBlend = ((omL >> 14) & 1u) != 0u;
    uint p0 = (omL >> 30) & 3u, a0 = (omL >> 26) & 3u, m0 = (omL >> 22) & 3u, b0 = (omL >> 18) & 3u;
    uint p1 = (omL >> 28) & 3u, a1 = (omL >> 24) & 3u, m1 = (omL >> 20) & 3u, b1 = (omL >> 16) & 3u;
    if (c == CycleTwo) {
        if (forceBlend) {
            if ((p1 == 1u && a1 != 3u) || (m1 == 1u && b1 != 3u)) return true;
        } else if (p1 == 1u) {
            return true;
        }
    }
    if (forceBlend || c == CycleTwo) {
        return (p0 == 1u && a0 != 3u) || (m0 == 1u && b0 != 3u);
    }
    return p0 == 1u;
}

struct BlendInputs {
    vec3 finalColor;
    float finalAlpha;
    float shadeAlpha;
    vec4 blendColor;
    vec4 fogColor;
};

vec3 blenderColor(uint s, vec3 running, BlendInputs b) {
    if (s == 0u) return running;
    if (s == 1u) return vec3(1.0);
    if (s == 2u) return b.blendColor.rgb;
    return b.fogColor.rgb;
}

float blenderA(uint s, BlendInputs b) {
    if (s == 0u) return b.finalAlpha;
    if (s == 1u) return b.fogColor.a;
    if (s == 2u) return b.shadeAlpha;
    return 0.0;
}

float blenderB(uint s, float aValue) {
    if (s == 0u) return 1.0 - aValue;
    if (s == 3u) return 0.0;
    return 1.0;
}

vec3 generalBlend(uint p, uint a, uint m, uint bs, vec3 running, BlendInputs b) {
    float av = blenderA(a, b);
    float bv = blenderB(bs, av);
    vec3 v = fmodTrunc(blenderColor(p, running, b) * av + blenderColor(m, running, b) * bv, 263.0 / 255.0);
    return v / max(av + bv, 1.0 / 255.0);
}

// The blender's colour (rgb) and blend factor w (a).
vec4 blender(RenderParams rp, BlendInputs b) {
    uint L = rp.omL;
    uint c = cycleType(rp);
    bool forceBlend = ((L >> 14) & 1u) != 0u;
    uint p0 = (L >> 30) & 3u, a0 = (L >> 26) & 3u, m0 = (L >> 22) & 3u, b0 = (L >> 18) & 3u;
    uint p1 = (L >> 28) & 3u, a1 = (L >> 24) & 3u, m1 = (L >> 20) & 3u, b1 = (L >> 16) & 3u;
    if (c == CycleCopy) {
        return vec4(b.finalColor, b.finalAlpha);
    }
    uint special = (rp.flags >> 5) & 3u;
    if (special == 1u) return vec4(b.finalColor, b.finalAlpha * b.finalAlpha);
    if (special == 2u) return vec4(blenderColor(p0, b.finalColor, b), blenderA(a0, b) * blenderA(a1, b));
    if (special == 3u) return vec4(0.0);
    if (c == CycleFill) {
        return vec4(b.finalColor, 1.0);
    }

    // Cycle 1.
    vec4 first;
    bool deferred = false;
    uint d = 0u;
    bool simple0 = a0 == 3u || b0 == 3u || (p0 == m0 && b0 == 0u);
    bool touches0 = p0 == 1u || m0 == 1u;
    if (c == CycleOne && !forceBlend) {
        first = (p0 == 1u) ? vec4(0.0) : vec4(blenderColor(p0, b.finalColor, b), 1.0);
    } else if (simple0) {
        d = (a0 == 3u) ? m0 : p0;
        if (c == CycleTwo) {
            first = vec4(0.0);
            deferred = true;
        } else {
            first = touches0 ? vec4(0.0) : vec4(blenderColor(d, b.finalColor, b), 1.0);
        }
    } else if (touches0) {
        float av = blenderA(a0, b);
        first = (p0 == 1u) ? vec4(blenderColor(m0, b.finalColor, b), 1.0 - av)
                           : vec4(blenderColor(p0, b.finalColor, b), av);
    } else {
        first = vec4(generalBlend(p0, a0, m0, b0, b.finalColor, b), 1.0);
    }
    if (c != CycleTwo) {
        return first;
    }

    // Cycle 2.
    vec3 running = deferred ? b.finalColor : first.rgb;
    if (!forceBlend) {
        return (p1 == 1u) ? vec4(first.rgb, 0.0) : vec4(blenderColor(p1, running, b), 1.0);
    }
    bool simple1 = a1 == 3u || b1 == 3u || (p1 == m1 && b1 == 0u);
    bool touches1 = p1 == 1u || m1 == 1u;
    if (deferred) {
        if (p1 == 0u) {
            p1 = d;
            touches1 = touches1 || d == 1u;
        } else if (m1 == 0u) {
            m1 = d;
            touches1 = touches1 || d == 1u;
        }
    }
    if (simple1) {
        if (touches1) return vec4(first.rgb, 0.0);
        return vec4(blenderColor((a1 == 3u) ? m1 : p1, running, b), 1.0);
    }
    if (touches1) {
        float av = blenderA(a1, b);
        if (p1 == 1u) return vec4(blenderColor(m1, running, b), 1.0 - av);
        if (m1 == 1u) return vec4(blenderColor(p1, running, b), av);
        return first;
    }
    return vec4(generalBlend(p1, a1, m1, b1, running, b), 1.0);
}

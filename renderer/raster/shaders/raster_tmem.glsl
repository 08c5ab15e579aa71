// Decoding one texel straight from a draw's copy of TMEM (one byte per texel of gTMEM), for tiles
// that can sample more than TMEM holds.

uint tmemByte(uint slot, uint a) { return texelFetch(gTMEM[slot], int(a & 4095u), 0).r & 255u; }

// The byte of offset o in half h (0 or 2048), with the odd-row word exchange.
uint tmemTexelByte(uint slot, RDPTile t, int y, uint o, uint h, bool masked11) {
    uint a = uint(t.address) + o;
    if ((y & 1) != 0 && t.stride > 0) {
        uint stride = uint(t.stride);
        uint r = o - (o % stride);
        a = uint(t.address) + r + ((((o - r) >> 2) ^ 1u) * 4u) + (o & 3u);
    }
    a &= masked11 ? 2047u : 4095u;
    return tmemByte(slot, a | h);
}

vec4 tlutEntry(uint slot, uint index, uint tlut) {
    uint hi = tmemByte(slot, 2048u + 8u * index);
    uint lo = tmemByte(slot, 2048u + 8u * index + 1u);
    uint w = (hi << 8) | lo;
    if (tlut == 32768u) {
        return vec4(Widen5((w >> 11) & 31u), Widen5((w >> 6) & 31u), Widen5((w >> 1) & 31u), float(w & 1u));
    }
    if (tlut == 49152u) {
        return vec4(vec3(float(hi) / 255.0), float(lo) / 255.0);
    }
    return vec4(0.0, 0.0, 0.0, 1.0);
}

vec4 tmemDecode(uint slot, RDPTile t, int x, int y, uint tlut) {
    uint fmt = uint(t.fmt);
    uint siz = uint(t.siz);
    bool rgba32 = fmt == 0u && siz == 3u;
    bool masked11 = tlut > 0u || rgba32;
    uint s = rgba32 ? 2u : siz;
    uint o = uint(max(y, 0)) * uint(max(t.stride, 0)) + ((uint(max(x, 0)) << s) >> 1);
    uint b0 = tmemTexelByte(slot, t, y, o, 0u, masked11);
    uint b1 = tmemTexelByte(slot, t, y, o + 1u, 0u, masked11);
    uint n = ((x & 1) == 0) ? (b0 >> 4) : (b0 & 15u);
    if (tlut > 0u) {
        uint index = (siz == 0u) ? uint(t.palette) * 16u + n : b0;
        return tlutEntry(slot, index, tlut);
    }
    uint high = rgba32 ? o : o + 2u;
    uint half_ = rgba32 ? 2048u : 0u;
    uint b2 = tmemTexelByte(slot, t, y, high, half_, masked11);
    uint b3 = tmemTexelByte(slot, t, y, high + 1u, half_, masked11);
    vec4 r = vec4(0.0, 0.0, 0.0, 255.0);
    if (fmt == 1u) {
        r = vec4(0.0, 0.0, 0.0, 255.0);
    } else if (siz == 0u) {
        if (fmt == 0u || fmt == 4u) {
            r = vec4(float((n << 4) | n));
        } else if (fmt == 3u) {
            uint m = n & 14u;
            r = vec4(vec3(float((m << 4) | (m << 1) | (m >> 2))), (n & 1u) != 0u ? 255.0 : 0.0);
        } else if (fmt == 2u) {
            r = vec4(float(((uint(t.palette) << 4) | n) & 255u));
        }
    } else if (siz == 1u) {
        if (fmt == 3u) {
            uint hb = b0 >> 4;
            uint lb = b0 & 15u;
            r = vec4(vec3(float((hb << 4) | hb)), float((lb << 4) | lb));
        } else if (fmt == 0u || fmt == 2u || fmt == 4u) {
            r = vec4(float(b0));
        }
    } else if (siz == 2u) {
        if (fmt == 0u) {
            return RGBA16ToFloat4((b0 << 8) | b1);
        } else if (fmt == 3u) {
            r = vec4(vec3(float(b0)), float(b1));
        } else if (fmt == 2u || fmt == 4u) {
            r = vec4(float(b0), float(b1), float(b0), float(b1));
        }
    } else if (siz == 3u) {
        if (fmt == 0u) {
            r = vec4(float(b0), float(b1), float(b2), float(b3));
        } else if (fmt == 2u || fmt == 3u || fmt == 4u) {
            r = ((x & 1) != 0) ? vec4(float(b0), float(b1), float(b0), float(b1))
                               : vec4(float(b2), float(b3), float(b2), float(b3));
        }
    }
    return r / 255.0;
}

// Encodings and decodings between the console's framebuffer words and texel values.
uint EndianSwapUINT16(uint v) { return ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu); }
uint EndianSwapUINT32(uint v) {
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// Host order of a value as stored in RDRAM, by pixel-size code.
uint HostOrder(uint v, uint siz) {
    if (siz == 0u || siz == 1u) return v;
    if (siz == 2u) return EndianSwapUINT16(v) & 0xFFFFu;
    if (siz == 3u) return EndianSwapUINT32(v);
    return 0u;
}

float Depth16ToFloat(uint w) {
    uint e = (w >> 13) & 7u;
    uint m = (w >> 2) & 0x7FFu;
    uint v = (m << (6u - min(e, 6u))) + 262144u - (262144u >> e);
    return float(v) / 262143.0;
}

uint FloatToDepth16(float d) {
    uint v = uint(roundEven(clamp(d, 0.0, 1.0) * 262143.0));
    uint e = 0u;
    while (e < 7u && ((v >> (17u - e)) & 1u) != 0u) e++;
    uint m = (v >> (6u - min(e, 6u))) & 0x7FFu;
    return (e << 13) | (m << 2);
}

float Widen5(uint x) { return float((x << 3) | (x >> 2)) / 255.0; }

vec4 RGBA16ToFloat4(uint c) {
    return vec4(Widen5((c >> 11) & 31u), Widen5((c >> 6) & 31u), Widen5((c >> 1) & 31u), float(c & 1u));
}

vec4 RGBA32ToFloat4(uint c) {
    return vec4(float(c >> 24), float((c >> 16) & 255u), float((c >> 8) & 255u), float(c & 255u)) / 255.0;
}

vec4 I8ToFloat4(uint v) { return vec4(float(v & 255u) / 255.0); }

uint Channel8(float c) { return uint(roundEven(clamp(c, 0.0, 1.0) * 255.0)); }

// RGBA 5551 with the dither added to red, green and blue and the coverage's top bit as alpha.
uint Float4ToRGBA16(vec4 c, uint dither, bool usesHDR) {
    uint r = min(Channel8(c.r) + dither, 255u) >> 3;
    uint g = min(Channel8(c.g) + dither, 255u) >> 3;
    uint b = min(Channel8(c.b) + dither, 255u) >> 3;
    float cvgRange = usesHDR ? 65535.0 : 255.0;
    uint cvgModulo = uint(roundEven(clamp(c.a, 0.0, 1.0) * cvgRange)) % 8u;
    uint a = (cvgModulo >> 2) & 1u;
    return (r << 11) | (g << 6) | (b << 1) | a;
}

uint Float4ToRGBA32(vec4 c) {
    return (Channel8(c.r) << 24) | (Channel8(c.g) << 16) | (Channel8(c.b) << 8) | Channel8(c.a);
}

// 8-bit images hold red at even x and green at odd x.
uint Float4ToUINT8(vec4 c, uint x) { return Channel8((x & 1u) == 0u ? c.r : c.g); }

uint Float4ToUINT16(vec4 c, uint fmt, uint dither, bool usesHDR) {
    return fmt == 0u ? Float4ToRGBA16(c, dither, usesHDR) : 0u;
}

uint Float4ToUINT32(vec4 c, uint fmt) { return fmt == 0u ? Float4ToRGBA32(c) : 0u; }

vec4 DecodeColor(uint v, uint fmt, uint siz) {
    if (siz == 1u) return I8ToFloat4(v);
    if (siz == 2u && fmt == 0u) return RGBA16ToFloat4(v);
    if (siz == 3u && fmt == 0u) return RGBA32ToFloat4(v);
    return vec4(0.0);
}

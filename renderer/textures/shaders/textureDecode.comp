#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Decodes a copy of TMEM into an RGBA texture: one thread per texel of the tile, reading the
// RDP texel of format `fmt` and size `siz` at byte `address` with row `stride`, through the
// palette in the upper half of TMEM when `tlut` is set.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} gConstants;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2, rgba8) writeonly uniform image2D RGBA32;

const uint FormatRGBA = 0u;
const uint FormatYUV = 1u;
const uint FormatCI = 2u;
const uint FormatIA = 3u;
const uint FormatI = 4u;

// One TMEM byte; bytes past the end of the copy (an empty upload has a single texel) read as 0.
uint tmemByte(uint a) {
    a &= 4095u;
    if (int(a) >= textureSize(TMEM, 0)) {
        return 0u;
    }
    return texelFetch(TMEM, int(a), 0).r & 0xFFu;
}

// The byte at offset `o` of the texture in TMEM half `tmemHalf` (0 or 2048). Odd rows hold their
// 8-byte words with the two 32-bit halves exchanged.
uint texelByte(uint o, uint tmemHalf, uint y, bool halfMask) {
    uint a;
    if ((y & 1u) == 0u) {
        a = gConstants.address + o;
    } else {
        // With no stride the whole offset counts as one row.
        uint rowStart = gConstants.stride == 0u ? 0u : o - (o % gConstants.stride);
        a = gConstants.address + rowStart + ((((o - rowStart) >> 2) ^ 1u) << 2) + (o & 3u);
    }
    a &= halfMask ? 2047u : 4095u;
    return tmemByte(a | tmemHalf);
}

uint expand5(uint x) { return (x << 3) | (x >> 2); }

vec4 rgba5551(uint w) {
    return vec4(float(expand5((w >> 11) & 31u)) / 255.0, float(expand5((w >> 6) & 31u)) / 255.0,
                float(expand5((w >> 1) & 31u)) / 255.0, float(w & 1u));
}

vec4 bytes4(uint r, uint g, uint b, uint a) { return vec4(float(r), float(g), float(b), float(a)) / 255.0; }

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.Resolution))) {
        return;
    }
    uint x = p.x;
    uint y = p.y;
    uint fmt = gConstants.fmt;
    uint siz = gConstants.siz;
    bool isRGBA32 = fmt == FormatRGBA && siz == 3u;
    bool hasTLUT = gConstants.tlut > 0u;
    bool halfMask = hasTLUT || isRGBA32;
    uint s = isRGBA32 ? 2u : siz;
    uint o = y * gConstants.stride + ((x << s) >> 1);
    uint b0 = texelByte(o, 0u, y, halfMask);
    uint b1 = texelByte(o + 1u, 0u, y, halfMask);
    uint n = (x & 1u) == 0u ? (b0 >> 4) : (b0 & 15u);

    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    if (hasTLUT) {
        uint index = siz == 0u ? gConstants.palette * 16u + n : b0;
        uint entryAddress = 2048u + 8u * index;
        uint entry = (tmemByte(entryAddress) << 8) | tmemByte(entryAddress + 1u);
        if (gConstants.tlut == 32768u) {
            color = rgba5551(entry);
        } else if (gConstants.tlut == 49152u) {
            color = bytes4(entry >> 8, entry >> 8, entry >> 8, entry & 0xFFu);
        }
    } else if (fmt != FormatYUV) {
        uint b2 = isRGBA32 ? texelByte(o, 2048u, y, halfMask) : texelByte(o + 2u, 0u, y, halfMask);
        uint b3 = isRGBA32 ? texelByte(o + 1u, 2048u, y, halfMask) : texelByte(o + 3u, 0u, y, halfMask);
        if (siz == 0u) {
            if (fmt == FormatRGBA || fmt == FormatI) {
                uint v = (n << 4) | n;
                color = bytes4(v, v, v, v);
            } else if (fmt == FormatIA) {
                uint m = n & 14u;
                uint v = (m << 4) | (m << 1) | (m >> 2);
                color = vec4(vec3(float(v) / 255.0), float(n & 1u));
            } else if (fmt == FormatCI) {
                uint v = (gConstants.palette << 4) | n;
                color = bytes4(v, v, v, v);
            }
        } else if (siz == 1u) {
            if (fmt == FormatIA) {
                uint h = b0 >> 4;
                uint l = b0 & 15u;
                color = bytes4((h << 4) | h, (h << 4) | h, (h << 4) | h, (l << 4) | l);
            } else if (fmt == FormatRGBA || fmt == FormatCI || fmt == FormatI) {
                color = bytes4(b0, b0, b0, b0);
            }
        } else if (siz == 2u) {
            if (fmt == FormatRGBA) {
                color = rgba5551((b0 << 8) | b1);
            } else if (fmt == FormatIA) {
                color = bytes4(b0, b0, b0, b1);
            } else if (fmt == FormatCI || fmt == FormatI) {
                color = bytes4(b0, b1, b0, b1);
            }
        } else if (siz == 3u) {
            if (fmt == FormatRGBA) {
                color = bytes4(b0, b1, b2, b3);
            } else if (fmt == FormatCI || fmt == FormatIA || fmt == FormatI) {
                color = (x & 1u) != 0u ? bytes4(b0, b1, b0, b1) : bytes4(b2, b3, b2, b3);
            }
        }
    }
    imageStore(RGBA32, ivec2(p), color);
}

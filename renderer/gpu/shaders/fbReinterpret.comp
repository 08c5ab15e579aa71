#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Reads a framebuffer image as another pixel format, for textures that sample it.
#include "fb_common.glsl"
#include "dither.glsl"
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) writeonly uniform image2D gOutput;

uint TMEMByte(uint address) { return texelFetch(gInputTLUT, int(address % 4096u), 0).r & 0xFFu; }

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.resolution))) return;
    uvec2 s = uvec2(uint(floor(float(p.x) * gConstants.sampleScale)), p.y);
    vec4 c = texelFetch(gInputColor, ivec2(s), 0);
    vec4 result = c;
    if (gConstants.srcFmt == 0u && gConstants.srcSiz == 2u && gConstants.dstSiz == 1u && gConstants.tlutFormat > 0u) {
        uvec2 d = s + gConstants.ditherOffset;
        uint dither = DitherValueAt(gConstants.ditherPattern, d, gConstants.ditherRandomSeed,
                                    d.y * gConstants.resolution.x + d.x);
        uint w = Float4ToRGBA16(c, dither, gConstants.usesHDR != 0u);
        uint index = ((p.x & 1u) == 0u) ? (w >> 8) : (w & 0xFFu);
        uint address = 2048u + 8u * index;
        uint entry = (TMEMByte(address) << 8) | TMEMByte(address + 1u);
        uint palette = gConstants.tlutFormat - 1u;
        if (palette == 32768u) {
            result = RGBA16ToFloat4(entry);
        } else if (palette == 49152u) {
            result = vec4(vec3(float(entry >> 8) / 255.0), float(entry & 0xFFu) / 255.0);
        } else {
            result = vec4(0.0, 0.0, 0.0, 1.0);
        }
    } else if (gConstants.srcSiz == 1u && (gConstants.dstFmt == 2u || gConstants.dstFmt == 4u) && gConstants.dstSiz == 1u) {
        result = vec4(float(Float4ToUINT8(c, s.x)) / 255.0);
    } else if (gConstants.srcSiz == 1u && gConstants.dstFmt == 3u && gConstants.dstSiz == 1u) {
        uint v = Float4ToUINT8(c, s.x);
        uint h = v >> 4;
        uint l = v & 15u;
        result = vec4(vec3(float((h << 4) | h) / 255.0), float((l << 4) | l) / 255.0);
    } else if (gConstants.srcFmt == 0u && gConstants.srcSiz == 2u && gConstants.dstFmt == 3u && gConstants.dstSiz == 2u) {
        uvec4 q = uvec4(roundEven(clamp(c * 1023.0, 0.0, 1023.0)));
        uint w = (q.r << 22) | (q.g << 12) | (q.b << 2) | (q.a > 0u ? 3u : 0u);
        result = vec4(vec3(float(w >> 16) / 65535.0), float(w & 65535u) / 65535.0);
    }
    imageStore(gOutput, ivec2(p), result);
}

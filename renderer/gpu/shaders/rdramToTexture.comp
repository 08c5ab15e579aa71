#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Decodes framebuffer words from RDRAM into the change textures; with DIFF only the pixels
// whose new word differs from the current one are decoded, flagged and counted.
#include "fb_common.glsl"
#include "fb_common_cb.glsl"
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
#ifdef DIFF
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3) buffer OutputCount { uint gOutputCount[]; };
#endif
layout(set = 1, binding = 0) writeonly uniform image2D gOutputChangeColor;
layout(set = 1, binding = 1) writeonly uniform image2D gOutputChangeDepth;
layout(set = 1, binding = 2, r8ui) writeonly uniform uimage2D gOutputChangeBoolean;
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.resolution))) return;
    int index = int(p.y * gConstants.resolution.x + p.x);
    if (index >= textureSize(gNewInput)) return;
    ivec2 texel = ivec2(gConstants.offset + p);
    uint newValue = texelFetch(gNewInput, index).r;
#ifdef DIFF
    if (index >= textureSize(gCurInput)) return;
    if (newValue == texelFetch(gCurInput, index).r) {
        imageStore(gOutputChangeBoolean, texel, uvec4(0u));
        return;
    }
#endif
    uint host = HostOrder(newValue, gConstants.siz);
    if (gConstants.fmt == 5u) {
        imageStore(gOutputChangeDepth, texel, vec4(Depth16ToFloat(host & 0xFFFCu)));
    } else {
        imageStore(gOutputChangeColor, texel, DecodeColor(host, gConstants.fmt, gConstants.siz));
    }
    imageStore(gOutputChangeBoolean, texel, uvec4(1u));
#ifdef DIFF
    atomicAdd(gOutputCount[0], 1u);
#endif
}

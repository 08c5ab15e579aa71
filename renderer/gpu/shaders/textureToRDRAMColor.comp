#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Encodes rendered colour into framebuffer words in the console's byte order.
#include "fb_common.glsl"
#include "dither.glsl"
#include "fb_common_cb.glsl"
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.resolution))) return;
    uvec2 c = gConstants.offset + p;
    int index = int(c.y * gConstants.resolution.x + c.x);
    if (index >= imageSize(gOutput)) return;
    vec4 color = texelFetch(gInput, ivec2(c), 0);
    uint dither = DitherValueAt(gConstants.ditherPattern, c, gConstants.ditherRandomSeed, uint(index));
    uint word = 0u;
    if (gConstants.siz == 1u) {
        word = (gConstants.fmt == 2u || gConstants.fmt == 4u) ? Float4ToUINT8(color, c.x) : 0u;
    } else if (gConstants.siz == 2u) {
        word = EndianSwapUINT16(Float4ToUINT16(color, gConstants.fmt, dither, gConstants.usesHDR != 0u));
    } else if (gConstants.siz == 3u) {
        word = EndianSwapUINT32(Float4ToUINT32(color, gConstants.fmt));
    }
    imageStore(gOutput, index, uvec4(word));
}

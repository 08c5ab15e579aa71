#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Encodes depth into 16-bit depth words in the console's byte order; MS reads sample 0.
#include "fb_common.glsl"
#include "fb_common_cb.glsl"
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
#ifdef MS
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif
void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, gConstants.resolution))) return;
    uvec2 c = gConstants.offset + p;
    int index = int(c.y * gConstants.resolution.x + c.x);
    if (index >= imageSize(gOutput)) return;
#ifdef MS
    float depth = texelFetch(gInput, ivec2(c), 0).r;
#else
    float depth = texelFetch(gInput, ivec2(c), 0).r;
#endif
    imageStore(gOutput, index, uvec4(EndianSwapUINT16(FloatToDepth16(clamp(depth, 0.0, 1.0)))));
}
